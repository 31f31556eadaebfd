/*
 * Turns the text attributes of a "PaperSize" option into lengths and works out from them how much
 * of a sheet can be printed on. A geometry object is filled once, when it is created; the size
 * functions start from it and apply the current options for language, margins, shift and poster,
 * in that order, asking the model manager again at each call. The fit zoom sits on top and sets
 * the input paper's imageable size against the output paper's shifted one. The regional answers
 * come from a constant table and the user's locale, the folder paths from the shell and the
 * resource strings.
 */
#include "framework/settings/devmode/paper_info.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr_interface.h"
#include "platform/kernel/locale_info.h"
#include "platform/kernel/system_folders.h"

namespace Qvpf {
namespace {

const char kSameAsPaperSize[] = "SameAsPaperSize";
const char kPaperSize[] = "PaperSize";
// The folder buffer of SHGetFolderPathW: MAX_PATH characters.
constexpr std::size_t kMaxPath = 260;

// Decimal text to a number as atol reads it: leading blanks and a sign, then digits; anything else
// reads as 0.
LONG TextToLong(const std::string& text) {
  // strtoll leaves `end` at the start when it finds no digits, so "abc" gives 0 while "12abc"
  // gives 12. A number outside 32 bits also gives 0, not the nearest limit.
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str()) return 0;
  if (value > 0x7FFFFFFFLL || value < -0x7FFFFFFFLL - 1) return 0;
  return static_cast<LONG>(value);
}

// Sums and differences of values read from outside are taken in 64 bits and kept within 32.
LONG Clamp(long long value) {
  if (value > 0x7FFFFFFFLL) return 0x7FFFFFFF;
  if (value < -0x7FFFFFFFLL - 1) return static_cast<LONG>(-0x7FFFFFFFLL - 1);
  return static_cast<LONG>(value);
}

// "SameAsPaperSize" becomes the current "PaperSize" option (left as it is when that cannot be read).
std::string ResolvePaperName(IDeviceModelMgr* manager, const std::string& name) {
  // Any other name passes through without being looked up in the model.
  if (name != kSameAsPaperSize) return name;
  std::string current;
  if (manager->GetCurrentOption(kPaperSize, current) == S_OK && !current.empty()) return current;
  return name;
}

// Reads the first `count` numbers of an attribute. Extra values are ignored; too few make it fail
// before `out` is touched, so a caller never sees a half-filled list. A value that is not a number
// still counts as present and reads as 0.
bool ReadValues(IDeviceModelMgr* manager, const std::string& option, const char* attribute, std::size_t count,
                std::vector<LONG>& out) {
  std::vector<std::string> values;
  if (manager->GetOptionAttributeValues(kPaperSize, option, attribute, values) != S_OK || values.size() < count)
    return false;
  out.clear();
  for (std::size_t i = 0; i < count; ++i) out.push_back(TextToLong(values[i]));
  return true;
}

// The imageable width and height of an option from its "ImageableArea" (bottom, top, right, left).
bool ReadImageableSize(IDeviceModelMgr* manager, const std::string& option, LONG& width, LONG& height) {
  std::vector<LONG> area;
  // On failure the outputs keep what the caller put there; GetImageableSize depends on that for
  // its fallback.
  if (!ReadValues(manager, option, "ImageableArea", 4, area)) return false;
  // With the values 29000, 500, 20500, 500 the width is 20500 - 500 = 20000 and the height 29000 -
  // 500 = 28500.
  width = Clamp(static_cast<long long>(area[2]) - area[3]);
  height = Clamp(static_cast<long long>(area[0]) - area[1]);
  return true;
}

// Fetches one keyword of an option as text. Success without data counts as a missing keyword, and
// `text` is then left alone.
bool OptionText(IDeviceModelMgr* manager, const std::string& option, const char* keyword, std::string& text) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (manager->GetOptionAttribute(kPaperSize, option.c_str(), keyword, &type, &data, &size) != S_OK || !data)
    return false;
  const char* chars = reinterpret_cast<const char*>(data);
  // strnlen stops at a zero byte or at `size`, whichever comes first, so data without a terminator
  // is not read past its end.
  text.assign(chars, strnlen(chars, size));
  return true;
}

// 1/1200 inch to thousandths of a millimetre.
LONG OriginSigned(LONG value) { return Clamp(static_cast<long long>(value) * 254 / 12); }
// The product is taken before the division to keep precision: 100 gives 25400 / 12 = 2116, where
// dividing first would give 8 * 254 = 2032. The largest DWORD values exceed 32 bits once scaled
// and are held at the upper limit.
LONG OriginUnsigned(DWORD value) { return Clamp(static_cast<long long>(value) * 254 / 12); }

// strtoull accepts a minus sign and wraps, so "-5" becomes a huge 64-bit value and ends as 0
// through the same range test that refuses large numbers.
DWORD TextToDword(const std::string& text) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
  if (end == text.c_str() || value > 0xFFFFFFFFULL) return 0;
  return static_cast<DWORD>(value);
}

// The printable origin of an option: the custom origins of "SpecifySize" for custom forms, else the
// option's "*PrintableOrigin:" "(x, y)". A missing value leaves its part at 0.
void ReadPrintableOrigin(IDeviceModelMgr* manager, const std::string& option, LONG& x, LONG& y) {
  x = 0;
  y = 0;
  std::string text;
  // rfind with position 0 compares the start of the name only. For these forms the option's own
  // "*PrintableOrigin:" is not consulted, even when both custom origins are missing.
  if (option.rfind("QVC_", 0) == 0 || option.rfind("QVL_", 0) == 0) {
    if (OptionText(manager, "SpecifySize", "*CustPrintableOriginX:", text)) x = OriginUnsigned(TextToDword(text));
    if (OptionText(manager, "SpecifySize", "*CustPrintableOriginY:", text)) y = OriginUnsigned(TextToDword(text));
    return;
  }
  if (!OptionText(manager, option, "*PrintableOrigin:", text)) return;
  const std::size_t open = text.find('(');
  const std::size_t comma = text.find(',', open == std::string::npos ? 0 : open + 1);
  if (open == std::string::npos || comma == std::string::npos) return;
  const std::size_t close = text.find(')', comma + 1);
  x = OriginSigned(TextToLong(text.substr(open + 1, comma - open - 1)));
  // A missing closing parenthesis is tolerated: the rest of the text is then the second number.
  // "(300, 240)" gives x = 6350 and y = 5080; the blank after the comma is skipped by the number
  // reader.
  const std::string second = text.substr(comma + 1, close == std::string::npos ? std::string::npos : close - comma - 1);
  y = OriginSigned(TextToLong(second));
}

// Refuses signs, blanks and empty text. The limit of nine digits keeps a count below 10^9, so its
// product with a 32-bit length still fits in 64 bits.
bool DigitsOnly(const std::string& text) {
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// {country, paper family, Kai type}, by country code.
constexpr RegionalPaperRow kRegionalTable[] = {
    {1, "Inch", "Taiwan"},      {2, "Inch", "Taiwan"},      {7, "Legal13", "Taiwan"},   {20, "Legal13", "Taiwan"},
    {27, "Legal13", "Taiwan"},  {30, "Legal13", "Taiwan"},  {31, "Legal13", "Taiwan"},  {32, "Legal13", "Taiwan"},
    {33, "Legal13", "Taiwan"},  {34, "Legal13", "Taiwan"},  {36, "Legal13", "Taiwan"},  {39, "Legal13", "Taiwan"},
    {40, "Legal13", "Taiwan"},  {41, "Legal13", "Taiwan"},  {43, "Legal13", "Taiwan"},  {44, "Legal13", "Taiwan"},
    {45, "Legal13", "Taiwan"},  {46, "Legal13", "Taiwan"},  {47, "Legal13", "Taiwan"},  {48, "Legal13", "Taiwan"},
    {49, "Legal13", "Taiwan"},  {51, "Legal", "Taiwan"},    {52, "Legal", "Taiwan"},    {54, "Legal", "Taiwan"},
    {55, "Legal", "Taiwan"},    {56, "Legal", "Taiwan"},    {57, "Legal", "Taiwan"},    {58, "Legal", "Taiwan"},
    {60, "Kai", "Taiwan"},      {61, "Legal13", "Taiwan"},  {62, "Kai", "Taiwan"},      {63, "Kai", "Taiwan"},
    {64, "Legal13", "Taiwan"},  {65, "Kai", "Taiwan"},      {66, "Kai", "Taiwan"},      {81, "Mm", "Taiwan"},
    {82, "Kai", "Taiwan"},      {84, "Kai", "Taiwan"},      {86, "Kai", "GCO"},         {90, "Legal13", "Taiwan"},
    {91, "Legal13", "Taiwan"},  {92, "Legal13", "Taiwan"},  {212, "Legal13", "Taiwan"}, {213, "Legal13", "Taiwan"},
    {216, "Legal13", "Taiwan"}, {254, "Legal13", "Taiwan"}, {263, "Legal13", "Taiwan"}, {351, "Legal13", "Taiwan"},
    {353, "Legal13", "Taiwan"}, {358, "Legal13", "Taiwan"}, {359, "Legal13", "Taiwan"}, {420, "Legal13", "Taiwan"},
    {421, "Legal13", "Taiwan"}, {593, "Legal", "Taiwan"},   {852, "Kai", "GCO"},        {886, "Kai", "Taiwan"},
    {961, "Legal13", "Taiwan"}, {962, "Legal13", "Taiwan"}, {963, "Legal13", "Taiwan"}, {965, "Legal13", "Taiwan"},
    {966, "Legal13", "Taiwan"}, {967, "Legal13", "Taiwan"}, {968, "Legal13", "Taiwan"}, {971, "Legal13", "Taiwan"},
    {972, "Legal13", "Taiwan"}, {973, "Legal13", "Taiwan"}, {974, "Legal13", "Taiwan"}, {981, "Legal13", "Taiwan"},
};
// Ties the table to the row count the header states; a row added or removed stops the build until
// the number is changed.
static_assert(sizeof(kRegionalTable) / sizeof(kRegionalTable[0]) == 68);

// LOCALE_RETURN_NUMBER makes the call store a binary DWORD instead of text. The buffer size is
// still counted in WCHARs, hence 4 / 2 = 2. A failed call and a country outside the table both
// give null, which the callers turn into their defaults.
const RegionalPaperRow* UserRegionalRow() {
  DWORD country = 0;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&country),
                     sizeof(country) / sizeof(WCHAR)) == 0)
    return nullptr;
  return FindRegionalPaperRow(country);
}

}  // namespace

// --- CPaperInfo ---

CPaperInfo::CPaperInfo(IDeviceModelMgr* manager, std::string paperName)
    : manager_(manager), paperName_(std::move(paperName)) {}

// The name is resolved once, here, so the object keeps describing the same paper when the current
// option changes later. Unreadable attributes do not make creation fail; only a missing manager or
// lack of memory gives null.
CPaperInfo* CPaperInfo::Create(IDeviceModelMgr* manager, const std::string& paperName) {
  if (!manager) return nullptr;
  CPaperInfo* info = new (std::nothrow) CPaperInfo(manager, ResolvePaperName(manager, paperName));
  if (info) info->Load();
  return info;
}

// The dimensions have to be read before the area, because the right and bottom margins are
// measured from the paper's far edges: a width of 21000 and a right edge of 20500 leave a right
// margin of 500.
void CPaperInfo::Load() {
  std::vector<LONG> values;
  if (ReadValues(manager_, paperName_, "PaperDimension", 2, values)) {
    paperWidth_ = values[0];
    paperLength_ = values[1];
  }
  if (!ReadValues(manager_, paperName_, "ImageableArea", 4, values)) return;
  const LONG bottom = values[0], top = values[1], right = values[2], left = values[3];
  imageableWidth_ = Clamp(static_cast<long long>(right) - left);
  imageableHeight_ = Clamp(static_cast<long long>(bottom) - top);
  leftMargin_ = left;
  topMargin_ = top;
  rightMargin_ = Clamp(static_cast<long long>(paperWidth_) - right);
  bottomMargin_ = Clamp(static_cast<long long>(paperLength_) - bottom);
}

// --- printable areas ---

bool HasOption(IDeviceModelMgr* manager, const std::string& feature, const std::string& option) {
  // A feature that cannot be read answers false just like one with another option, so the
  // conditions built on this treat a feature the model lacks as not set.
  std::string current;
  return manager && manager->GetCurrentOption(feature, current) == S_OK && current == option;
}

bool GetPrintableSize(IDeviceModelMgr* manager, const std::string& paperName, const CPaperInfo& info, LONG& width,
                      LONG& height) {
  if (!manager) return false;
  const std::string name = ResolvePaperName(manager, paperName);
  const bool postScript = HasOption(manager, "PDLKind", "PS");
  // PostScript takes the described area as it is; neither the printable origin nor "Margins" is
  // looked at.
  if (postScript) return ReadImageableSize(manager, name, width, height);
  LONG x = 0, y = 0;
  ReadPrintableOrigin(manager, name, x, y);
  // The origin is the unprintable strip at one edge and is taken off both edges: an x of 423
  // leaves 21000 - 846 = 20154.
  width = Clamp(static_cast<long long>(info.PaperWidth()) - 2LL * x);
  height = Clamp(static_cast<long long>(info.PaperLength()) - 2LL * y);
  if (HasOption(manager, "Margins", "None")) {
    width = info.PaperWidth();
    height = info.PaperLength();
  }
  return true;
}

bool GetImageableSize(IDeviceModelMgr* manager, const std::string& paperName, LONG& width, LONG& height) {
  CPaperInfo* info = CPaperInfo::Create(manager, paperName);
  if (!info) return false;
  // A printable size that cannot be read leaves the option's own imageable size.
  width = info->ImageableWidth();
  height = info->ImageableHeight();
  GetPrintableSize(manager, paperName, *info, width, height);
  // All four options must match before the size found above is replaced. The margins come from the
  // same "ImageableArea", so unless a value was clamped the result is the option's own imageable
  // size: W - (W - right) - left = right - left.
  if (HasOption(manager, "ImageableAreaSetting", "On") && HasOption(manager, "SpecifyMargins", "On") &&
      HasOption(manager, "PDLKind", "QNT") && HasOption(manager, "Margins", "Standard")) {
    width = Clamp(static_cast<long long>(info->PaperWidth()) - info->RightMargin() - info->LeftMargin());
    height = Clamp(static_cast<long long>(info->PaperLength()) - info->BottomMargin() - info->TopMargin());
  }
  delete info;
  return true;
}

// The text is split at the first 'x', so in "2x2x" the second part is "2x" and the mode is
// refused.
bool ApplyPosterMode(const std::string& mode, LONG& width, LONG& height) {
  const std::size_t x = mode.find('x');
  if (x == std::string::npos) return false;
  const std::string columnsText = mode.substr(0, x), rowsText = mode.substr(x + 1);
  if (!DigitsOnly(columnsText) || !DigitsOnly(rowsText)) return false;
  const long long columns = std::atoll(columnsText.c_str()), rows = std::atoll(rowsText.c_str());
  // The one mode that swaps the sides: 20000 by 28500 becomes 28500 by 40000. Every other mode
  // multiplies in place, so "2x2" gives 40000 by 57000.
  if (columns == 1 && rows == 2) {
    const LONG w = width;
    width = height;
    height = Clamp(static_cast<long long>(w) * 2);
    return true;
  }
  const long long w = static_cast<long long>(width) * columns, h = static_cast<long long>(height) * rows;
  // Both products are tested before either is stored, so a refused mode never leaves one side
  // changed.
  if (w > 0x7FFFFFFFLL || w < -0x7FFFFFFFLL || h > 0x7FFFFFFFLL || h < -0x7FFFFFFFLL) return false;
  width = static_cast<LONG>(w);
  height = static_cast<LONG>(h);
  return true;
}

bool GetShiftedPrintableSize(IDeviceModelMgr* manager, const std::string& paperName, LONG& width, LONG& height) {
  CPaperInfo* info = CPaperInfo::Create(manager, paperName);
  if (!info) return false;
  width = info->ImageableWidth();
  height = info->ImageableHeight();
  GetPrintableSize(manager, ResolvePaperName(manager, paperName), *info, width, height);

  std::string position;
  if (HasOption(manager, "MarginShiftAutoFit", "On") &&
      manager->GetCurrentOption("MarginShiftPosition", position) == S_OK && position != "NoShift" &&
      !HasOption(manager, "PDLKind", "PS")) {
    LONG side = 0;
    if (manager->GetCurrentOptionValue("MarginShiftSide1", &side) != S_OK) side = 0;
    // Multiplying by 100 brings the option's value to the unit of the margins: 15 becomes 1500,
    // which is 1.5 mm.
    const long long shift = static_cast<long long>(side) * 100;
    const long long L = info->LeftMargin(), T = info->TopMargin(), R = info->RightMargin(), B = info->BottomMargin();
    const long long W = info->PaperWidth(), H = info->PaperLength();
    if (position == "Landscape_Left" || position == "Portrait_Bottom") {
      if (T < shift) height = Clamp(H - T - shift);
    } else if (position == "Landscape_Right" || position == "Portrait_Top") {
      // A bottom margin at least as wide as the shift leaves the height alone. With a height of
      // 29700, margins of 500 and a shift of 1500 it becomes 29700 - 500 - 1500 = 27700.
      if (B < shift) height = Clamp(H - T - shift);
    } else if (position == "Portrait_Left" || position == "Landscape_Top") {
      if (L < shift) width = Clamp(W - R - shift);
    } else if (position == "Portrait_Right" || position == "Landscape_Bottom") {
      if (B < shift) width = Clamp(W - L - shift);
    }
  }

  std::string poster;
  // The poster comes last so that it multiplies the size already reduced by the shift. A mode that
  // ApplyPosterMode refuses leaves that size, and the function still succeeds.
  if (HasOption(manager, "PageLayout", "Poster") && manager->GetCurrentOption("PosterMode", poster) == S_OK)
    ApplyPosterMode(poster, width, height);
  delete info;
  return true;
}

int FitZoomPercent(LONG inWidth, LONG inHeight, LONG outWidth, LONG outHeight) {
  // A side that is not positive has no zoom that fits it; 0, never a division by zero.
  if (inWidth <= 0 || inHeight <= 0 || outWidth <= 0 || outHeight <= 0) return 0;
  // 1000 * out / in is the zoom in tenths of a percent, and adding 5 before dividing by 10 rounds
  // it. Fitting 21000 by 29700 onto 14800 by 21000 gives 704 and 707, so 70 and 71, and the answer
  // is 70.
  const long long x = (1000LL * outWidth / inWidth + 5) / 10;
  const long long y = (1000LL * outHeight / inHeight + 5) / 10;
  const long long percent = x < y ? x : y;
  return percent > 0x7FFFFFFFLL ? 0x7FFFFFFF : static_cast<int>(percent);
}

// The shift and the poster count for the output paper only. A null manager gives no geometry
// object and so ends as 0 too.
int CalcFitPaperZoomPercent(IDeviceModelMgr* manager, const std::string& inputPaper, const std::string& outputPaper) {
  LONG inWidth = 0, inHeight = 0, outWidth = 0, outHeight = 0;
  if (!GetImageableSize(manager, inputPaper, inWidth, inHeight)) return 0;
  if (!GetShiftedPrintableSize(manager, outputPaper, outWidth, outHeight)) return 0;
  return FitZoomPercent(inWidth, inHeight, outWidth, outHeight);
}

// --- regional settings ---

const RegionalPaperRow* FindRegionalPaperRow(DWORD country) {
  // The pointer refers to the constant table, so it stays valid for the whole run and is not to be
  // deleted.
  for (const RegionalPaperRow& row : kRegionalTable)
    if (row.country == country) return &row;
  return nullptr;
}

std::size_t RegionalPaperRowCount() { return sizeof(kRegionalTable) / sizeof(kRegionalTable[0]); }

std::string GetRegionalPaperSetting() {
  const RegionalPaperRow* row = UserRegionalRow();
  return row ? row->paperFamily : "Legal13";
}

std::string GetRegionalKaiType() {
  const RegionalPaperRow* row = UserRegionalRow();
  return row ? row->kaiType : "Taiwan";
}

// --- folders ---

std::u16string GetMyDocumentsFolder() {
  WCHAR path[kMaxPath] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, path))) return u"";
  // SHGetFolderPathW is given no buffer size; the forced zero guarantees that the string built
  // from the array ends inside it.
  path[kMaxPath - 1] = 0;
  return std::u16string(path);
}

std::u16string BuildSharedDocumentsFolderPath(IResourceHandler& resources, CDeviceDescription_PlugIn* description,
                                              UINT stringId) {
  std::u16string path;
  // The separator goes in front of a part and only when something stands before it, so a path
  // never starts or ends with a backslash of its own making. Without the shell folder the path
  // begins with the first resource string found.
  auto append = [&path](const std::u16string& part) {
    if (part.empty()) return;
    if (!path.empty()) path += u'\\';
    path += part;
  };
  WCHAR common[kMaxPath] = {};
  if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_COMMON_DOCUMENTS, nullptr, SHGFP_TYPE_CURRENT, common))) {
    common[kMaxPath - 1] = 0;
    append(common);
  }
  std::u16string text;
  if (resources.LoadString(description, 20836, text)) append(text);
  text.clear();
  if (stringId != 0 && resources.LoadString(description, stringId, text)) append(text);
  return path;
}

}  // namespace Qvpf
