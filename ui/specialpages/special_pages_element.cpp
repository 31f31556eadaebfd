/*
 * Models covers, inserts and page exceptions as elements that describe, compare and copy
 * themselves. The base class holds the paper settings and builds the paper text; the derived
 * classes add their own settings and put the page, kind and summary texts together. Texts are
 * built anew at each call from names and strings of the data manager passed in, and one that
 * cannot be had becomes empty text instead of an error. Custom sizes stay in tenths of a
 * millimetre and are converted for display only, so comparisons do not depend on rounding.
 */
#include "ui/specialpages/special_pages_element.h"

#include <charconv>
#include <cstdlib>

#include "framework/description/support/length_units.h"
#include "platform/base/utf.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr UINT kIdsFrontCoverPage = 54435;
constexpr UINT kIdsBackCoverPage = 54436;
constexpr UINT kIdsCoverKind = 54437;
constexpr UINT kIdsInsertQuantity = 54438;
constexpr UINT kIdsInsertKind = 54439;
constexpr UINT kIdsExceptionKind = 54440;
constexpr UINT kIdsCustomColor = 54444;
constexpr UINT kIdsCustomType = 54445;
constexpr int kStateHidden = 9;

// Drops whatever a failed call may have left in the text, so callers join either the full string
// or nothing; OptionName and FeatureName do the same.
std::u16string Resource(IDataMgr_UI* dataMgr, UINT id) {
  std::u16string text;
  if (!dataMgr || !dataMgr->GetResourceString(id, text)) text.clear();
  return text;
}

std::u16string OptionName(IDataMgr_UI* dataMgr, const std::string& feature, const std::string& option) {
  std::u16string name;
  if (!dataMgr || !dataMgr->GetOptionDisplayName(feature, option, name)) name.clear();
  return name;
}

std::u16string FeatureName(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::u16string name;
  if (!dataMgr || !dataMgr->GetFeatureDisplayName(feature, name)) name.clear();
  return name;
}

std::u16string Number(long long value) { return qv::Utf8ToUtf16(std::to_string(value)); }

// The user's decimal separator; "." when the setting cannot be read or is empty.
std::u16string DecimalSeparator(IDataMgr_UI* dataMgr) {
  std::u16string value;
  if (!dataMgr || dataMgr->GetCurrentOptionW("DecimalComma", value) != S_OK || value.empty()) return u".";
  return value;
}

// Fixed-point text of `value` with `decimals` digits, always with "." whatever the C locale says.
std::u16string Fixed(double value, int decimals) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  // to_chars writes no terminating zero, so the length comes from result.ptr. The buffer is ample:
  // the longest millimetre text, for the smallest int, is -214748364.8 with 12 characters.
  return qv::Utf8ToUtf16(std::string_view(text, static_cast<std::size_t>(result.ptr - text)));
}

void ReplaceFirst(std::u16string& text, const std::u16string& by) {
  if (const auto at = text.find(u'.'); at != std::u16string::npos) text.replace(at, 1, by);
}

void ReplaceLast(std::u16string& text, const std::u16string& by) {
  if (const auto at = text.rfind(u'.'); at != std::u16string::npos) text.replace(at, 1, by);
}

}  // namespace

// Exact, case-sensitive match; any other keyword, the empty one included, is not tab paper and
// gets no number from GetTabNumberText.
bool IsTabPaper(const std::string& type) {
  return type == "Tab1" || type == "Tab2" || type == "Tab3" || type == "Tab4" || type == "Tab1Exception" ||
         type == "Tab2Exception";
}

CSPElement::CSPElement(int kind, std::string paperSize, std::string paperColor, std::string paperType,
                       std::string units, int customLength, int customWidth)
    : paperSize_(std::move(paperSize)),
      paperColor_(std::move(paperColor)),
      paperType_(std::move(paperType)),
      units_(std::move(units)),
      customLength_(customLength),
      customWidth_(customWidth),
      kind_(kind) {}

// A plain base element counts as different from everything, itself and null included; the derived
// classes replace this with a real comparison.
bool CSPElement::Differs(const CSPElement*) const { return true; }

// Compares the custom length, width and units even when the paper size is a named one, so two
// elements that print the same paper text can still differ by custom values that are not in use.
bool CSPElement::MediaDiffers(const CSPElement& other) const {
  return GetPaperSize() != other.GetPaperSize() || GetPaperColor() != other.GetPaperColor() ||
         GetPaperType() != other.GetPaperType() || GetUnits() != other.GetUnits() ||
         GetCustomLength() != other.GetCustomLength() || GetCustomWidth() != other.GetCustomWidth();
}

// Finds the word anywhere in the keyword, case-sensitively: "Custom1" matches, "custom1" does not.
bool CSPElement::IsCustomOption(const std::string& keyword) { return keyword.find("Custom") != std::string::npos; }

// Puts width before length. With "Millimeter" and a comma as separator, 2100 and 2970 are divided
// by 10 and give "210,0 x 297,0 mm". Inches go through hundredths, so 850 becomes 8.50; points are
// whole numbers, in which the separator steps find nothing to replace. Unknown units give empty
// text.
std::u16string CSPElement::FormatCustomSize(int width, int length, const std::string& units, IDataMgr_UI* dataMgr) {
  int decimals = 0;
  double divisor = 1;
  long long w = 0, l = 0;
  std::u16string unit;
  if (units == "Millimeter") {
    decimals = 1, divisor = 10, w = width, l = length, unit = u"mm";
  } else if (units == "Inches") {
    decimals = 2, divisor = 100, w = TenthMmToHundredthInch(width), l = TenthMmToHundredthInch(length);
    unit = u"Inches";
  } else if (units == "Point") {
    w = TenthMmToPoints(width), l = TenthMmToPoints(length), unit = u"Points";
  } else {
    return {};
  }
  const std::u16string separator = DecimalSeparator(dataMgr);
  std::u16string text = Fixed(static_cast<double>(w) / divisor, decimals);
  // Only the width is in the text yet, so the first point is its own. Once the length is appended,
  // its point is the last one, which is why that replacement has to wait until then.
  ReplaceFirst(text, separator);
  text += u" x " + Fixed(static_cast<double>(l) / divisor, decimals) + u" " + unit;
  ReplaceLast(text, separator);
  return text;
}

// The number is the data manager's current "NumberInSequence", not a value of this element, so the
// text follows that setting; a failed read shows 0. The brackets are display names of two
// features.
std::u16string CSPElement::GetTabNumberText(IDataMgr_UI* dataMgr) const {
  if (!IsTabPaper(GetPaperType()) || !dataMgr) return {};
  LONG number = 0;
  if (dataMgr->GetCurrentOptionValue("NumberInSequence", &number) != S_OK) number = 0;
  return FeatureName(dataMgr, "Parentheses_Left") + Number(number) + FeatureName(dataMgr, "Parentheses_Right");
}

// Joins size, colour and type with fixed commas. An empty name leaves its comma standing: with a
// named size and no data manager the result is ", , ". The custom prefixes go directly before the
// display name, so any space between them has to come from the strings themselves.
std::u16string CSPElement::PaperText(IDataMgr_UI* dataMgr) const {
  std::u16string text = GetPaperSize() == "SpecifySize"
                            ? FormatCustomSize(GetCustomWidth(), GetCustomLength(), GetUnits(), dataMgr)
                            : OptionName(dataMgr, "SPPaperSize", GetPaperSize());
  text += u", ";
  if (IsCustomOption(GetPaperColor())) text += Resource(dataMgr, kIdsCustomColor);
  text += OptionName(dataMgr, "SPPaperColor", GetPaperColor()) + u", ";
  if (IsCustomOption(GetPaperType())) text += Resource(dataMgr, kIdsCustomType);
  return text + OptionName(dataMgr, "SPPaperType", GetPaperType()) + GetTabNumberText(dataMgr);
}

std::u16string CSPElement::InserterOrPaperText(IDataMgr_UI* dataMgr) const {
  // An inserter that is "On" but whose feature is in state 9 is passed over, and the paper is
  // described instead. The state is asked for only after the null test.
  if (GetTray8Inserter() == "On" && dataMgr && dataMgr->GetFeatureState("SPTray8Inserter") != kStateHidden)
    return FeatureName(dataMgr, "SPTray8Inserter");
  return PaperText(dataMgr);
}

// ---- covers

CSP_CoverElement::CSP_CoverElement(int kind, std::string coverOption, std::string paperSize, std::string paperColor,
                                   std::string paperType, std::string coverPrinting, std::string tray8Inserter,
                                   std::string units, int customLength, int customWidth)
    : CSPElement(kind, std::move(paperSize), std::move(paperColor), std::move(paperType), std::move(units),
                 customLength, customWidth),
      coverOption_(std::move(coverOption)),
      coverPrinting_(std::move(coverPrinting)),
      tray8Inserter_(std::move(tray8Inserter)) {}

// Any kind other than the front cover gets the back cover text; the constructor does not check the
// kind it is given.
std::u16string CSP_CoverElement::GetPageText(IDataMgr_UI* dataMgr) const {
  return Resource(dataMgr, GetKind() == kSPKindFrontCover ? kIdsFrontCoverPage : kIdsBackCoverPage);
}

std::u16string CSP_CoverElement::GetKindText(IDataMgr_UI* dataMgr) const { return Resource(dataMgr, kIdsCoverKind); }

// The cover option is not part of this text although Differs compares it, so two covers with equal
// summaries can still differ.
std::u16string CSP_CoverElement::GetSummaryText(IDataMgr_UI* dataMgr) const {
  return OptionName(dataMgr, "CoverPrintingOptions", coverPrinting_) + u"; " + InserterOrPaperText(dataMgr);
}

// The kind comes first: a front and a back cover with equal settings differ, and only elements of
// the same kind have their cover settings compared.
bool CSP_CoverElement::Differs(const CSPElement* other) const {
  if (!other || other->GetKind() != GetKind()) return true;
  return coverOption_ != other->GetCoverOption() || coverPrinting_ != other->GetCoverPrintingOption() ||
         tray8Inserter_ != other->GetTray8Inserter() || MediaDiffers(*other);
}

std::unique_ptr<CSPElement> CSP_CoverElement::Clone() const { return std::make_unique<CSP_CoverElement>(*this); }

// ---- inserts

CSP_InsertElement::CSP_InsertElement(std::string insertOption, std::string paperSize, std::string paperColor,
                                     std::string paperType, std::string tray8Inserter, std::string units,
                                     int quantity, int page, int customLength, int customWidth)
    : CSPElement(kSPKindInsert, std::move(paperSize), std::move(paperColor), std::move(paperType), std::move(units),
                 customLength, customWidth),
      insertOption_(std::move(insertOption)),
      tray8Inserter_(std::move(tray8Inserter)),
      quantity_(quantity),
      page_(page) {}

// A page below 1 stands for the position before the first page: 0 gives the "Before" name, 3 gives
// "3".
std::u16string CSP_InsertElement::GetPageText(IDataMgr_UI* dataMgr) const {
  return page_ < 1 ? OptionName(dataMgr, "InsertOptions", "Before") : Number(page_);
}

std::u16string CSP_InsertElement::GetKindText(IDataMgr_UI* dataMgr) const {
  return Resource(dataMgr, kIdsInsertKind);
}

std::u16string CSP_InsertElement::GetSummaryText(IDataMgr_UI* dataMgr) const {
  // The quantity follows the resource string directly, so any space between them has to come from
  // that string.
  return Resource(dataMgr, kIdsInsertQuantity) + Number(quantity_) + u"; " + InserterOrPaperText(dataMgr);
}

bool CSP_InsertElement::Differs(const CSPElement* other) const {
  if (!other || other->GetKind() != GetKind()) return true;
  return insertOption_ != other->GetInsertOption() || tray8Inserter_ != other->GetTray8Inserter() ||
         quantity_ != other->GetQuantity() || page_ != other->GetPage() || MediaDiffers(*other);
}

std::unique_ptr<CSPElement> CSP_InsertElement::Clone() const { return std::make_unique<CSP_InsertElement>(*this); }

// ---- exceptions

CSP_ExceptionElement::CSP_ExceptionElement(std::string paperSize, std::string paperColor, std::string paperType,
                                           std::string duplex, std::string units, int firstPage, int lastPage,
                                           int customLength, int customWidth)
    : CSPElement(kSPKindException, std::move(paperSize), std::move(paperColor), std::move(paperType),
                 std::move(units), customLength, customWidth),
      duplex_(std::move(duplex)),
      firstPage_(firstPage),
      lastPage_(lastPage) {}

// Pages 2 to 5 give "2-5"; equal pages, or a last page below the first, give the first page alone.
std::u16string CSP_ExceptionElement::GetPageText(IDataMgr_UI*) const {
  return firstPage_ < lastPage_ ? Number(firstPage_) + u"-" + Number(lastPage_) : Number(firstPage_);
}

std::u16string CSP_ExceptionElement::GetKindText(IDataMgr_UI* dataMgr) const {
  return Resource(dataMgr, kIdsExceptionKind);
}

std::u16string CSP_ExceptionElement::GetSummaryText(IDataMgr_UI* dataMgr) const {
  std::u16string text;
  // Only the exact keyword "None" leaves the duplex part out. Exceptions then use PaperText
  // directly, without the inserter choice that covers and inserts have.
  if (duplex_ != "None") text = OptionName(dataMgr, "ExceptionDuplex", duplex_) + u"; ";
  return text + PaperText(dataMgr);
}

// Compares the stored pages, not their text: first 4 with last 4 and first 4 with last 0 both show
// "4" yet differ.
bool CSP_ExceptionElement::Differs(const CSPElement* other) const {
  if (!other || other->GetKind() != GetKind()) return true;
  return duplex_ != other->GetExceptionDuplex() || firstPage_ != other->GetFirstPage() ||
         lastPage_ != other->GetLastPage() || MediaDiffers(*other);
}

std::unique_ptr<CSPElement> CSP_ExceptionElement::Clone() const {
  return std::make_unique<CSP_ExceptionElement>(*this);
}

}  // namespace Qvpf
