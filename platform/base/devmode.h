// DEVMODEW with its 32-bit Windows layout (220 bytes, printer fields of the first union, the N-up
// field of the second), its constants, the OEM private-part header, and bounds-checked access to
// a DEVMODE exchanged as bytes (public part of dmSize bytes followed by dmDriverExtra bytes).
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

#include "platform/base/win_types.h"

inline constexpr int CCHDEVICENAME = 32;
inline constexpr int CCHFORMNAME = 32;
inline constexpr WORD DM_SPECVERSION = 0x0401;

struct DEVMODEW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  SHORT dmOrientation;
  SHORT dmPaperSize;
  SHORT dmPaperLength;
  SHORT dmPaperWidth;
  SHORT dmScale;
  SHORT dmCopies;
  SHORT dmDefaultSource;
  SHORT dmPrintQuality;
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
};
using PDEVMODEW = DEVMODEW*;
using LPDEVMODEW = DEVMODEW*;
using DEVMODE = DEVMODEW;
using PDEVMODE = DEVMODEW*;

static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmDeviceName) == 0);
static_assert(offsetof(DEVMODEW, dmSpecVersion) == 64);
static_assert(offsetof(DEVMODEW, dmDriverVersion) == 66);
static_assert(offsetof(DEVMODEW, dmSize) == 68);
static_assert(offsetof(DEVMODEW, dmDriverExtra) == 70);
static_assert(offsetof(DEVMODEW, dmFields) == 72);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76);
static_assert(offsetof(DEVMODEW, dmPaperSize) == 78);
static_assert(offsetof(DEVMODEW, dmPaperLength) == 80);
static_assert(offsetof(DEVMODEW, dmPaperWidth) == 82);
static_assert(offsetof(DEVMODEW, dmScale) == 84);
static_assert(offsetof(DEVMODEW, dmCopies) == 86);
static_assert(offsetof(DEVMODEW, dmDefaultSource) == 88);
static_assert(offsetof(DEVMODEW, dmPrintQuality) == 90);
static_assert(offsetof(DEVMODEW, dmColor) == 92);
static_assert(offsetof(DEVMODEW, dmDuplex) == 94);
static_assert(offsetof(DEVMODEW, dmYResolution) == 96);
static_assert(offsetof(DEVMODEW, dmTTOption) == 98);
static_assert(offsetof(DEVMODEW, dmCollate) == 100);
static_assert(offsetof(DEVMODEW, dmFormName) == 102);
static_assert(offsetof(DEVMODEW, dmLogPixels) == 166);
static_assert(offsetof(DEVMODEW, dmBitsPerPel) == 168);
static_assert(offsetof(DEVMODEW, dmPelsWidth) == 172);
static_assert(offsetof(DEVMODEW, dmPelsHeight) == 176);
static_assert(offsetof(DEVMODEW, dmNup) == 180);
static_assert(offsetof(DEVMODEW, dmDisplayFlags) == 180);
static_assert(offsetof(DEVMODEW, dmDisplayFrequency) == 184);
static_assert(offsetof(DEVMODEW, dmICMMethod) == 188);
static_assert(offsetof(DEVMODEW, dmICMIntent) == 192);
static_assert(offsetof(DEVMODEW, dmMediaType) == 196);
static_assert(offsetof(DEVMODEW, dmDitherType) == 200);
static_assert(offsetof(DEVMODEW, dmReserved1) == 204);
static_assert(offsetof(DEVMODEW, dmReserved2) == 208);
static_assert(offsetof(DEVMODEW, dmPanningWidth) == 212);
static_assert(offsetof(DEVMODEW, dmPanningHeight) == 216);

// The header that starts a plug-in's private DEVMODE part.
struct OEM_DMEXTRAHEADER {
  DWORD dwSize;
  DWORD dwSignature;
  DWORD dwVersion;
};
using POEM_DMEXTRAHEADER = OEM_DMEXTRAHEADER*;
static_assert(sizeof(OEM_DMEXTRAHEADER) == 12);
static_assert(offsetof(OEM_DMEXTRAHEADER, dwSize) == 0);
static_assert(offsetof(OEM_DMEXTRAHEADER, dwSignature) == 4);
static_assert(offsetof(OEM_DMEXTRAHEADER, dwVersion) == 8);

// dmFields bits.
inline constexpr DWORD DM_ORIENTATION = 0x00000001;
inline constexpr DWORD DM_PAPERSIZE = 0x00000002;
inline constexpr DWORD DM_PAPERLENGTH = 0x00000004;
inline constexpr DWORD DM_PAPERWIDTH = 0x00000008;
inline constexpr DWORD DM_SCALE = 0x00000010;
inline constexpr DWORD DM_POSITION = 0x00000020;
inline constexpr DWORD DM_NUP = 0x00000040;
inline constexpr DWORD DM_DISPLAYORIENTATION = 0x00000080;
inline constexpr DWORD DM_COPIES = 0x00000100;
inline constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
inline constexpr DWORD DM_PRINTQUALITY = 0x00000400;
inline constexpr DWORD DM_COLOR = 0x00000800;
inline constexpr DWORD DM_DUPLEX = 0x00001000;
inline constexpr DWORD DM_YRESOLUTION = 0x00002000;
inline constexpr DWORD DM_TTOPTION = 0x00004000;
inline constexpr DWORD DM_COLLATE = 0x00008000;
inline constexpr DWORD DM_FORMNAME = 0x00010000;
inline constexpr DWORD DM_LOGPIXELS = 0x00020000;
inline constexpr DWORD DM_BITSPERPEL = 0x00040000;
inline constexpr DWORD DM_PELSWIDTH = 0x00080000;
inline constexpr DWORD DM_PELSHEIGHT = 0x00100000;
inline constexpr DWORD DM_DISPLAYFLAGS = 0x00200000;
inline constexpr DWORD DM_DISPLAYFREQUENCY = 0x00400000;
inline constexpr DWORD DM_ICMMETHOD = 0x00800000;
inline constexpr DWORD DM_ICMINTENT = 0x01000000;
inline constexpr DWORD DM_MEDIATYPE = 0x02000000;
inline constexpr DWORD DM_DITHERTYPE = 0x04000000;
inline constexpr DWORD DM_PANNINGWIDTH = 0x08000000;
inline constexpr DWORD DM_PANNINGHEIGHT = 0x10000000;
inline constexpr DWORD DM_DISPLAYFIXEDOUTPUT = 0x20000000;

// DocumentProperties modes.
inline constexpr DWORD DM_UPDATE = 1;
inline constexpr DWORD DM_COPY = 2;
inline constexpr DWORD DM_PROMPT = 4;
inline constexpr DWORD DM_MODIFY = 8;
inline constexpr DWORD DM_IN_BUFFER = DM_MODIFY;
inline constexpr DWORD DM_IN_PROMPT = DM_PROMPT;
inline constexpr DWORD DM_OUT_BUFFER = DM_COPY;
inline constexpr DWORD DM_OUT_DEFAULT = DM_UPDATE;

inline constexpr SHORT DMORIENT_PORTRAIT = 1;
inline constexpr SHORT DMORIENT_LANDSCAPE = 2;

inline constexpr SHORT DMPAPER_LETTER = 1;
inline constexpr SHORT DMPAPER_LETTERSMALL = 2;
inline constexpr SHORT DMPAPER_TABLOID = 3;
inline constexpr SHORT DMPAPER_LEDGER = 4;
inline constexpr SHORT DMPAPER_LEGAL = 5;
inline constexpr SHORT DMPAPER_STATEMENT = 6;
inline constexpr SHORT DMPAPER_EXECUTIVE = 7;
inline constexpr SHORT DMPAPER_A3 = 8;
inline constexpr SHORT DMPAPER_A4 = 9;
inline constexpr SHORT DMPAPER_A4SMALL = 10;
inline constexpr SHORT DMPAPER_A5 = 11;
inline constexpr SHORT DMPAPER_B4 = 12;
inline constexpr SHORT DMPAPER_B5 = 13;
inline constexpr SHORT DMPAPER_FOLIO = 14;
inline constexpr SHORT DMPAPER_QUARTO = 15;
inline constexpr SHORT DMPAPER_10X14 = 16;
inline constexpr SHORT DMPAPER_11X17 = 17;
inline constexpr SHORT DMPAPER_NOTE = 18;
inline constexpr SHORT DMPAPER_ENV_9 = 19;
inline constexpr SHORT DMPAPER_ENV_10 = 20;
inline constexpr SHORT DMPAPER_ENV_11 = 21;
inline constexpr SHORT DMPAPER_ENV_12 = 22;
inline constexpr SHORT DMPAPER_ENV_14 = 23;
inline constexpr SHORT DMPAPER_CSHEET = 24;
inline constexpr SHORT DMPAPER_DSHEET = 25;
inline constexpr SHORT DMPAPER_ESHEET = 26;
inline constexpr SHORT DMPAPER_ENV_DL = 27;
inline constexpr SHORT DMPAPER_ENV_C5 = 28;
inline constexpr SHORT DMPAPER_ENV_C3 = 29;
inline constexpr SHORT DMPAPER_ENV_C4 = 30;
inline constexpr SHORT DMPAPER_ENV_C6 = 31;
inline constexpr SHORT DMPAPER_ENV_C65 = 32;
inline constexpr SHORT DMPAPER_ENV_B4 = 33;
inline constexpr SHORT DMPAPER_ENV_B5 = 34;
inline constexpr SHORT DMPAPER_ENV_B6 = 35;
inline constexpr SHORT DMPAPER_ENV_ITALY = 36;
inline constexpr SHORT DMPAPER_ENV_MONARCH = 37;
inline constexpr SHORT DMPAPER_ENV_PERSONAL = 38;
inline constexpr SHORT DMPAPER_FANFOLD_US = 39;
inline constexpr SHORT DMPAPER_FANFOLD_STD_GERMAN = 40;
inline constexpr SHORT DMPAPER_FANFOLD_LGL_GERMAN = 41;
inline constexpr SHORT DMPAPER_ISO_B4 = 42;
inline constexpr SHORT DMPAPER_JAPANESE_POSTCARD = 43;
inline constexpr SHORT DMPAPER_9X11 = 44;
inline constexpr SHORT DMPAPER_10X11 = 45;
inline constexpr SHORT DMPAPER_15X11 = 46;
inline constexpr SHORT DMPAPER_ENV_INVITE = 47;
inline constexpr SHORT DMPAPER_RESERVED_48 = 48;
inline constexpr SHORT DMPAPER_RESERVED_49 = 49;
inline constexpr SHORT DMPAPER_LETTER_EXTRA = 50;
inline constexpr SHORT DMPAPER_LEGAL_EXTRA = 51;
inline constexpr SHORT DMPAPER_TABLOID_EXTRA = 52;
inline constexpr SHORT DMPAPER_A4_EXTRA = 53;
inline constexpr SHORT DMPAPER_LETTER_TRANSVERSE = 54;
inline constexpr SHORT DMPAPER_A4_TRANSVERSE = 55;
inline constexpr SHORT DMPAPER_LETTER_EXTRA_TRANSVERSE = 56;
inline constexpr SHORT DMPAPER_A_PLUS = 57;
inline constexpr SHORT DMPAPER_B_PLUS = 58;
inline constexpr SHORT DMPAPER_LETTER_PLUS = 59;
inline constexpr SHORT DMPAPER_A4_PLUS = 60;
inline constexpr SHORT DMPAPER_A5_TRANSVERSE = 61;
inline constexpr SHORT DMPAPER_B5_TRANSVERSE = 62;
inline constexpr SHORT DMPAPER_A3_EXTRA = 63;
inline constexpr SHORT DMPAPER_A5_EXTRA = 64;
inline constexpr SHORT DMPAPER_B5_EXTRA = 65;
inline constexpr SHORT DMPAPER_A2 = 66;
inline constexpr SHORT DMPAPER_A3_TRANSVERSE = 67;
inline constexpr SHORT DMPAPER_A3_EXTRA_TRANSVERSE = 68;
inline constexpr SHORT DMPAPER_DBL_JAPANESE_POSTCARD = 69;
inline constexpr SHORT DMPAPER_A6 = 70;
inline constexpr SHORT DMPAPER_JENV_KAKU2 = 71;
inline constexpr SHORT DMPAPER_JENV_KAKU3 = 72;
inline constexpr SHORT DMPAPER_JENV_CHOU3 = 73;
inline constexpr SHORT DMPAPER_JENV_CHOU4 = 74;
inline constexpr SHORT DMPAPER_LETTER_ROTATED = 75;
inline constexpr SHORT DMPAPER_A3_ROTATED = 76;
inline constexpr SHORT DMPAPER_A4_ROTATED = 77;
inline constexpr SHORT DMPAPER_A5_ROTATED = 78;
inline constexpr SHORT DMPAPER_B4_JIS_ROTATED = 79;
inline constexpr SHORT DMPAPER_B5_JIS_ROTATED = 80;
inline constexpr SHORT DMPAPER_JAPANESE_POSTCARD_ROTATED = 81;
inline constexpr SHORT DMPAPER_DBL_JAPANESE_POSTCARD_ROTATED = 82;
inline constexpr SHORT DMPAPER_A6_ROTATED = 83;
inline constexpr SHORT DMPAPER_JENV_KAKU2_ROTATED = 84;
inline constexpr SHORT DMPAPER_JENV_KAKU3_ROTATED = 85;
inline constexpr SHORT DMPAPER_JENV_CHOU3_ROTATED = 86;
inline constexpr SHORT DMPAPER_JENV_CHOU4_ROTATED = 87;
inline constexpr SHORT DMPAPER_B6_JIS = 88;
inline constexpr SHORT DMPAPER_B6_JIS_ROTATED = 89;
inline constexpr SHORT DMPAPER_12X11 = 90;
inline constexpr SHORT DMPAPER_JENV_YOU4 = 91;
inline constexpr SHORT DMPAPER_JENV_YOU4_ROTATED = 92;
inline constexpr SHORT DMPAPER_P16K = 93;
inline constexpr SHORT DMPAPER_P32K = 94;
inline constexpr SHORT DMPAPER_P32KBIG = 95;
inline constexpr SHORT DMPAPER_PENV_1 = 96;
inline constexpr SHORT DMPAPER_PENV_2 = 97;
inline constexpr SHORT DMPAPER_PENV_3 = 98;
inline constexpr SHORT DMPAPER_PENV_4 = 99;
inline constexpr SHORT DMPAPER_PENV_5 = 100;
inline constexpr SHORT DMPAPER_PENV_6 = 101;
inline constexpr SHORT DMPAPER_PENV_7 = 102;
inline constexpr SHORT DMPAPER_PENV_8 = 103;
inline constexpr SHORT DMPAPER_PENV_9 = 104;
inline constexpr SHORT DMPAPER_PENV_10 = 105;
inline constexpr SHORT DMPAPER_P16K_ROTATED = 106;
inline constexpr SHORT DMPAPER_P32K_ROTATED = 107;
inline constexpr SHORT DMPAPER_P32KBIG_ROTATED = 108;
inline constexpr SHORT DMPAPER_PENV_1_ROTATED = 109;
inline constexpr SHORT DMPAPER_PENV_2_ROTATED = 110;
inline constexpr SHORT DMPAPER_PENV_3_ROTATED = 111;
inline constexpr SHORT DMPAPER_PENV_4_ROTATED = 112;
inline constexpr SHORT DMPAPER_PENV_5_ROTATED = 113;
inline constexpr SHORT DMPAPER_PENV_6_ROTATED = 114;
inline constexpr SHORT DMPAPER_PENV_7_ROTATED = 115;
inline constexpr SHORT DMPAPER_PENV_8_ROTATED = 116;
inline constexpr SHORT DMPAPER_PENV_9_ROTATED = 117;
inline constexpr SHORT DMPAPER_PENV_10_ROTATED = 118;
inline constexpr SHORT DMPAPER_FIRST = DMPAPER_LETTER;
inline constexpr SHORT DMPAPER_LAST = DMPAPER_PENV_10_ROTATED;
inline constexpr SHORT DMPAPER_USER = 256;

inline constexpr SHORT DMBIN_FIRST = 1;
inline constexpr SHORT DMBIN_UPPER = 1;
inline constexpr SHORT DMBIN_ONLYONE = 1;
inline constexpr SHORT DMBIN_LOWER = 2;
inline constexpr SHORT DMBIN_MIDDLE = 3;
inline constexpr SHORT DMBIN_MANUAL = 4;
inline constexpr SHORT DMBIN_ENVELOPE = 5;
inline constexpr SHORT DMBIN_ENVMANUAL = 6;
inline constexpr SHORT DMBIN_AUTO = 7;
inline constexpr SHORT DMBIN_TRACTOR = 8;
inline constexpr SHORT DMBIN_SMALLFMT = 9;
inline constexpr SHORT DMBIN_LARGEFMT = 10;
inline constexpr SHORT DMBIN_LARGECAPACITY = 11;
inline constexpr SHORT DMBIN_CASSETTE = 14;
inline constexpr SHORT DMBIN_FORMSOURCE = 15;
inline constexpr SHORT DMBIN_LAST = DMBIN_FORMSOURCE;
inline constexpr SHORT DMBIN_USER = 256;

inline constexpr SHORT DMRES_DRAFT = -1;
inline constexpr SHORT DMRES_LOW = -2;
inline constexpr SHORT DMRES_MEDIUM = -3;
inline constexpr SHORT DMRES_HIGH = -4;

inline constexpr SHORT DMCOLOR_MONOCHROME = 1;
inline constexpr SHORT DMCOLOR_COLOR = 2;

inline constexpr SHORT DMDUP_SIMPLEX = 1;
inline constexpr SHORT DMDUP_VERTICAL = 2;
inline constexpr SHORT DMDUP_HORIZONTAL = 3;

inline constexpr SHORT DMTT_BITMAP = 1;
inline constexpr SHORT DMTT_DOWNLOAD = 2;
inline constexpr SHORT DMTT_SUBDEV = 3;
inline constexpr SHORT DMTT_DOWNLOAD_OUTLINE = 4;

inline constexpr SHORT DMCOLLATE_FALSE = 0;
inline constexpr SHORT DMCOLLATE_TRUE = 1;

inline constexpr DWORD DMNUP_SYSTEM = 1;
inline constexpr DWORD DMNUP_ONEUP = 2;

inline constexpr DWORD DMICMMETHOD_NONE = 1;
inline constexpr DWORD DMICMMETHOD_SYSTEM = 2;
inline constexpr DWORD DMICMMETHOD_DRIVER = 3;
inline constexpr DWORD DMICMMETHOD_DEVICE = 4;
inline constexpr DWORD DMICMMETHOD_USER = 256;

inline constexpr DWORD DMICM_SATURATE = 1;
inline constexpr DWORD DMICM_CONTRAST = 2;
inline constexpr DWORD DMICM_COLORIMETRIC = 3;
inline constexpr DWORD DMICM_ABS_COLORIMETRIC = 4;
inline constexpr DWORD DMICM_USER = 256;

inline constexpr DWORD DMMEDIA_STANDARD = 1;
inline constexpr DWORD DMMEDIA_TRANSPARENCY = 2;
inline constexpr DWORD DMMEDIA_GLOSSY = 3;
inline constexpr DWORD DMMEDIA_USER = 256;

inline constexpr DWORD DMDITHER_NONE = 1;
inline constexpr DWORD DMDITHER_COARSE = 2;
inline constexpr DWORD DMDITHER_FINE = 3;
inline constexpr DWORD DMDITHER_LINEART = 4;
inline constexpr DWORD DMDITHER_ERRORDIFFUSION = 5;
inline constexpr DWORD DMDITHER_GRAYSCALE = 10;
inline constexpr DWORD DMDITHER_USER = 256;

namespace qv {

// The smallest public part accepted from outside: up to and including dmFields.
inline constexpr std::size_t kDevmodeMinPublicSize = offsetof(DEVMODEW, dmFields) + sizeof(DWORD);

// Read-only, bounds-checked view of a DEVMODE held in `length` bytes. Valid when the buffer holds
// the size fields, dmSize is at least kDevmodeMinPublicSize and dmSize + dmDriverExtra fits in
// `length`. A public part shorter than DEVMODEW (an older version) simply lacks the later fields:
// reading one of them answers nullopt; a longer one (a newer version) keeps its extra public bytes
// out of the private part.
class DevmodeView {
 public:
  DevmodeView(const void* data, std::size_t length);
  DevmodeView(std::span<const BYTE> bytes) : DevmodeView(bytes.data(), bytes.size()) {}

  bool IsValid() const { return valid_; }
  // dmSize and dmDriverExtra (0 when the view is not valid).
  WORD PublicSize() const { return valid_ ? publicSize_ : 0; }
  WORD DriverExtra() const { return valid_ ? driverExtra_ : 0; }
  std::size_t TotalSize() const { return std::size_t{PublicSize()} + DriverExtra(); }

  // A field of the public part at `offset`: nullopt when the view is not valid or the field does
  // not lie wholly inside dmSize.
  std::optional<WORD> Word(std::size_t offset) const;
  std::optional<SHORT> Short(std::size_t offset) const;
  std::optional<DWORD> Dword(std::size_t offset) const;
  // dmDeviceName / dmFormName up to the first NUL (at most 32 characters); nullopt when outside dmSize.
  std::optional<std::u16string> DeviceName() const;
  std::optional<std::u16string> FormName() const;
  // The private part (dmDriverExtra bytes after the public part); empty when not valid.
  std::span<const BYTE> DriverExtraBytes() const;
  // The public part as a DEVMODEW; fields beyond dmSize read as zero. Zeroed when not valid.
  DEVMODEW Public() const;

 protected:
  std::optional<std::u16string> Text(std::size_t offset) const;
  const BYTE* data_;
  std::size_t length_;
  WORD publicSize_ = 0;
  WORD driverExtra_ = 0;
  bool valid_ = false;
};

// Writable view: the same checks; writes outside the public part fail and change nothing.
class MutableDevmodeView : public DevmodeView {
 public:
  MutableDevmodeView(void* data, std::size_t length) : DevmodeView(data, length) {}
  MutableDevmodeView(std::span<BYTE> bytes) : DevmodeView(bytes.data(), bytes.size()) {}

  bool SetWord(std::size_t offset, WORD value);
  bool SetShort(std::size_t offset, SHORT value) { return SetWord(offset, static_cast<WORD>(value)); }
  bool SetDword(std::size_t offset, DWORD value);
  // Copies at most 31 characters and pads with NULs.
  bool SetDeviceName(std::u16string_view name);
  bool SetFormName(std::u16string_view name);
  std::span<BYTE> DriverExtraBytes();

 private:
  bool SetText(std::size_t offset, std::u16string_view text);
  BYTE* Bytes() { return const_cast<BYTE*>(data_); }
};

// The length a caller's DEVMODE declares for itself: dmSize + dmDriverExtra, read from the two size
// fields alone (a caller's pointer has no length of its own; the caller decides whether to trust
// it). 0 for a null pointer.
std::size_t DeclaredDevmodeLength(const DEVMODEW* devmode);

// Writes the first `out.size()` bytes (at most sizeof(DEVMODEW)) of `devmode`'s stored form.
void StoreDevmode(const DEVMODEW& devmode, std::span<BYTE> out);

}  // namespace qv
