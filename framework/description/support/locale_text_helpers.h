// Small answers from the locale, the environment and the machine, and text utilities that both
// plug-ins use: measurement system and country, form-name checksums, accelerator keys, text
// variants, the size text of a form, and names of the computer and the user with their fallbacks.
// None of them keeps state.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/win_types.h"

class CDeviceDescription_PlugIn;

namespace Qvpf {

// The user's measurement system is not metric.
bool IsInchMeasurement();
// The user's country is one whose default paper is Letter.
bool IsLetterPaperCountry();
bool IsCountryRussiaGreeceBulgaria();

// A 16-bit CRC (polynomial 0x1021, most significant bit first, register starting at 0, no final
// XOR) over the bytes with each byte's bit order reversed. "abc" gives 0xB788.
WORD FormNameChecksum(const BYTE* bytes, std::size_t length);

// The virtual-key code of the character's key: digits and letters (either case); 0 for every other
// character and for D and H, which the dialogs keep for their own buttons.
WORD GetAcceleratorCode(WCHAR character);
bool ContainsAcceleratorCode(const std::string& text, WORD keyCode);
bool LacksPaperFromTray(const std::string& text);
// U+0020 or U+3000, the blanks of the texts a user names things with.
bool IsBlankCharacter(char16_t ch);
// Empty, or only blank characters.
bool IsBlankText(const std::u16string& text);
// Drops trailing characters while the text is longer than the limit in bytes of the code page (a
// surrogate pair goes as one character). True when anything was dropped.
bool TruncateToByteLength(std::u16string& text, UINT codePage, std::size_t byteLimit);
// The text is a lead part, then key/variant pairs, all separated by CR. The variant of the first key
// equal to `key`; else the variant of the first empty key when not empty; else the lead part.
std::u16string SelectTextVariant(const std::string& key, const std::u16string& text);
// "<form name> <width> x <length>" as the description's string tables shape it, in inches (tenths)
// when the user measures in inches, else in whole millimetres; sizes in micrometres.
std::u16string FormatSizeText(CDeviceDescription_PlugIn* description, const std::u16string& formName, long width,
                              long length, const std::u16string& decimalSeparator);

// The first of %TMP%\, %TEMP%\, %windir%\ that expands without a user token, that is from the
// machine's (system) variables: "C:\Windows\TEMP\" by default; false when none does.
bool GetUserTempFolder(std::u16string& folder);
// The computer name, or "UnknownHost". Always true.
bool GetComputerNameOrUnknown(std::u16string& name);
// "DefaultUserName" of the Winlogon key, when it holds 1 to 256 bytes.
bool GetWinlogonDefaultUserName(std::u16string& name);
// The user name; for "SYSTEM" (or no name) the Winlogon default user; "UnknownUser" when neither is
// usable or the name is blank. Always true.
bool GetUserNameOrUnknown(std::u16string& name);

}  // namespace Qvpf
