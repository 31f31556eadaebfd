// The texts the paper summary, the tray menu and the tray combo boxes show for a tray's paper, read
// from the model through the data manager (they never change a setting). Each answers false and
// leaves `text` alone when it has nothing to show: a value that cannot be read, an option without a
// display name or named "unknown".
//
// - Paper size of a size feature ("PaperSize_Tray1"...): an option name of "PaperSize" shows its
//   display name without the bracketed part (string 35091); the free twin (`fromBaseName`) reads
//   the option's "DisplayNameBase" instead. A custom size "*Size:WIDTH,LENGTH" in micrometres
//   shows "210x297mm", or "8.2x11.6"" when "Units" defaults to "Inches" (tenths truncated); one
//   with a separator missing, the comma first, or a side that is no decimal number shows nothing.
// - Colour and type: a "Custom..." value with a user's name shows that name; else the option's
//   display name in "PaperColor" or "PaperType", the type without its bracketed part (35092) and
//   with its tab number ("Tab1"..."Tab4": the brackets of "Parentheses_Left"/"_Right" around
//   "NumberInSequence").
// - Feed direction: "LEF" string 35090 when "pfsst_FeedDirection" is "FB", else 35089; "SEF" the
//   other way round; any other value nothing.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

class CDspInfo;
class IDataMgr_UI;

inline constexpr UINT kSizeBracketsText = 35091;
inline constexpr UINT kTypeBracketsText = 35092;

// `text` without its bracketed part: the first two characters of string `stringId` are the opening
// and closing marks; when both occur, the opening one first, the text becomes what stands before the
// opening mark (less one trailing space) and after the closing one. Unchanged when the string has
// fewer than two characters.
std::u16string StripBracketedPart(IDataMgr_UI* dataMgr, const std::u16string& text, UINT stringId);

// "*Size:WIDTH,LENGTH": both sides decimal digits within int; false for anything else.
bool ParseCustomSize(const std::string& value, int& width, int& length);
// "210x297mm" or "8.2x11.6"" by the default of "Units"; false when that cannot be read.
bool GetCustomSizeText(IDataMgr_UI* dataMgr, long width, long length, std::u16string& text);
std::u16string FormatCustomSize(bool inches, long width, long length);

// The "DisplayNameBase" of the "PaperSize" option `paper`; false for none, an empty one or "unknown".
bool GetPaperBaseName(IDataMgr_UI* dataMgr, const std::string& paper, std::u16string& text);

bool GetPaperSizeText(IDataMgr_UI* dataMgr, const std::string& sizeFeature, std::u16string& text,
                      bool fromBaseName = false);
bool GetTrayPaperColorText(IDataMgr_UI* dataMgr, const std::string& colourFeature, std::u16string& text);
bool GetTrayPaperTypeText(IDataMgr_UI* dataMgr, const std::string& typeFeature, std::u16string& text);
bool GetTrayPaperDirectionText(IDataMgr_UI* dataMgr, const std::string& directionFeature, std::u16string& text);
// Appends the tab number for the tab papers; true when something was appended.
bool AppendTabStockNumber(IDataMgr_UI* dataMgr, const std::string& paperType, std::u16string& text);
// The display name of the feature's current option; false for none or "unknown".
bool GetCurrentOptionDisplayName(IDataMgr_UI* dataMgr, const std::string& feature, std::u16string& text);

// "Auto" or "Auto_Type_Color": a bin the device picks, no tray of its own.
bool IsAutoBin(const std::string& bin);

// The partner size of mixed-size printing: A3/A4, B4/B5, Tabloid/Letter, 8KAI/16KAI and
// 8KAI_GCO/16KAI_GCO, both ways; false and empty for other sizes.
bool GetMixedSizePartnerPaper(const std::string& paperSize, std::string& partner);

// The tray number behind a listed input bin: its position among the bins the display info does not
// hide, less one when "Auto_Type_Color" is a bin, mapped by the tray composition; 0 when the option
// is not a bin.
int TrayNumberOfBin(IDataMgr_UI* dataMgr, const CDspInfo& bins, unsigned index);

// The details of tray `n`, joined by ", ": size (the base-name twin), feed direction, type and
// colour of "PaperSize_Tray"n... Empty when none is present.
std::u16string GetTrayMenuDetails(IDataMgr_UI* dataMgr, int tray);

}  // namespace Qvpf
