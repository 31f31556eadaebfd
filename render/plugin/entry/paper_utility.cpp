/*
 * Turns the text of the device model's options into the paper ids, sizes, form names and margins
 * that the engine asks for. The free functions at the end wrap the model found through the owner
 * in a short-lived CCWPaperUtility, which holds nothing but that pointer, so no answer is cached
 * between calls. Inside the class, CurrentOption gives the selected keyword, and OptionNumbers and
 * OptionText read an attribute of a keyword. The paper methods build on these and on the
 * null-model checks made there. Failure is reported as false or 0, except where a paper id falls
 * back to a fixed value.
 */
#include "render/plugin/entry/paper_utility.h"

#include <cstdlib>
#include <cstring>
#include <sstream>

#include "framework/description/dxd/pre_config_info.h"
#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "platform/base/utf.h"
#include "render/plugin/entry/render_settings_bridge.h"

namespace {

constexpr const char* kPaperSize = "PaperSize";
constexpr const char* kOutputPaperSize = "OutputPaperSize";
// The model answers a paper's size, printable area and form under these plain attribute names (the
// decorated "*PaperDimension:" form is only the description's own text, which the model does not
// hand out).
constexpr const char* kPaperDimension = "PaperDimension";
constexpr const char* kImageableArea = "ImageableArea";
constexpr const char* kFormName = "FormName";
constexpr const char* kFormType = "FormType";

// Accepts a number only when it takes up the whole text: "297" parses, while "297mm", "297 " and
// an empty string fail. On failure the caller's value is left untouched.
bool ParseLong(const std::string& text, LONG* value) {
  if (text.empty()) return false;
  char* end = nullptr;
  const long number = std::strtol(text.c_str(), &end, 10);
  if (!end || *end != '\0') return false;
  *value = static_cast<LONG>(number);
  return true;
}

// One margin feature's current option as a number.
bool MarginValue(const CCWPaperUtility& paper, const std::string& feature, SHORT* value) {
  std::string option;
  LONG number = 0;
  // The range is checked before narrowing to SHORT, since 40000 would otherwise wrap round to a
  // negative margin.
  if (!paper.CurrentOption(feature.c_str(), option) || !ParseLong(option, &number) || number < -32768 ||
      number > 32767)
    return false;
  *value = static_cast<SHORT>(number);
  return true;
}

}  // namespace

bool CCWPaperUtility::CurrentOption(const char* feature, std::string& option) const {
  return model_ && feature && model_->GetCurrentOption(feature, option) == S_OK;
}

bool CCWPaperUtility::OptionNumbers(const char* feature, const std::string& option, const char* attribute,
                                    std::vector<LONG>& numbers) const {
  std::vector<std::string> values;
  if (!model_ || model_->GetOptionAttributeValues(feature, option, attribute, values) != S_OK || values.empty())
    return false;
  numbers.clear();
  for (const std::string& value : values) {
    // Splitting each value on white space makes one value "210000 297000" and two values "210000"
    // and "297000" give the same list. A single word that is not a number fails the whole call,
    // and the list may then hold the numbers read before it, so callers use it only after true.
    std::istringstream words(value);
    std::string word;
    while (words >> word) {
      LONG number = 0;
      if (!ParseLong(word, &number)) return false;
      numbers.push_back(number);
    }
  }
  // True guarantees at least one number, even if the values held nothing but blanks. FormName
  // relies on this when it reads the first element unchecked.
  return !numbers.empty();
}

bool CCWPaperUtility::OptionText(const char* feature, const std::string& option, const char* attribute,
                                 std::string& text) const {
  std::vector<std::string> values;
  if (!model_ || model_->GetOptionAttributeValues(feature, option, attribute, values) != S_OK || values.empty())
    return false;
  text = values.front();
  return true;
}

WORD CCWPaperUtility::PaperIdOf(const std::string& keyword) const {
  // This keyword is answered before the model is consulted, so it yields the custom id even
  // without a model.
  if (keyword == "SpecifySize") return kCustomPaperId;
  std::vector<std::string> values;
  if (!model_ || model_->GetOptionAttributeValues(kPaperSize, keyword, "*DdmMap:", values) != S_OK ||
      values.empty())
    return kCustomPaperId;
  LONG id = 0;
  // An id outside the WORD range is refused instead of truncated: 65545 would otherwise turn into
  // 9, the id of another paper.
  if (!ParseLong(values.front(), &id) || id < 0 || id > 0xFFFF) return 0;
  return static_cast<WORD>(id);
}

WORD CCWPaperUtility::PaperId() const {
  std::string keyword;
  if (!CurrentOption(kPaperSize, keyword)) return 0;
  return PaperIdOf(keyword);
}

WORD CCWPaperUtility::OutputPaperId() const {
  std::string keyword;
  if (!CurrentOption(kOutputPaperSize, keyword)) return 0;
  // Must be tested before PaperIdOf, which would look the keyword up among the "PaperSize" options
  // and not recognise its special meaning.
  if (keyword == "INITIAL") return kInitialOutputPaperId;
  return PaperIdOf(keyword);
}

// The keyword is filled in on both paths, and the fallback keyword and id are set together so that
// they stay a pair.
WORD CCWPaperUtility::DefaultPaper(std::string& keyword) const {
  std::vector<std::string> values;
  if (!model_ || model_->GetFeatureAttributeValues(kPaperSize, "*DefaultOption:", values) != S_OK ||
      values.empty() || values.front().empty()) {
    keyword = "A4";
    return kFallbackPaperId;
  }
  keyword = values.front();
  return PaperIdOf(keyword);
}

WORD CCWPaperUtility::PaperIdForSize(LONG width, LONG height) const {
  std::vector<std::string> options;
  if (!model_ || model_->GetOptionNames(kPaperSize, options, 0) != S_OK) return 0;
  for (const std::string& option : options) {
    LONG w = 0, h = 0;
    if (!Dimension(option, &w, &h)) continue;
    // The comparison is strict and does not swap the sides. For a paper 210000 wide, a request of
    // 210999 matches and 211000 does not, and a request for 297000 x 210000 does not find a 210000
    // x 297000 paper.
    if (std::labs(static_cast<long>(w) - width) >= kPaperSizeTolerance ||
        std::labs(static_cast<long>(h) - height) >= kPaperSizeTolerance)
      continue;
    const WORD id = PaperIdOf(option);
    // A paper of the right size but without a usable id does not end the search. The first usable
    // match in the model's order wins, even if a later one is closer.
    if (id != 0 && id != kCustomPaperId) return id;
  }
  return 0;
}

bool CCWPaperUtility::Dimension(const std::string& keyword, LONG* width, LONG* height) const {
  std::vector<LONG> numbers;
  // A custom size not yet given is answered as 0 x 0: that is no dimension.
  if (!OptionNumbers(kPaperSize, keyword, kPaperDimension, numbers) || numbers.size() < 2 || numbers[0] <= 0 ||
      numbers[1] <= 0)
    return false;
  *width = numbers[0];
  *height = numbers[1];
  return true;
}

bool CCWPaperUtility::ImageableArea(const std::string& keyword, LONG* a, LONG* b, LONG* c, LONG* d) const {
  std::vector<LONG> numbers;
  if (!OptionNumbers(kPaperSize, keyword, kImageableArea, numbers) || numbers.size() < 4) return false;
  *a = numbers[3];
  *b = numbers[0];
  *c = numbers[2];
  *d = numbers[1];
  return true;
}

bool CCWPaperUtility::FormName(const std::string& keyword, std::u16string& name) const {
  std::vector<LONG> type;
  std::string text;
  if (!OptionNumbers(kPaperSize, keyword, kFormType, type) || (type[0] != 0 && type[0] != 1) ||
      !OptionText(kPaperSize, keyword, kFormName, text))
    return false;
  // The model's texts are UTF-8: a user's form may be named in any script.
  return qv::TryUtf8ToUtf16(text, name);
}

bool CCWPaperUtility::UserMargins(RenderUserMargins* margins) const {
  std::string on;
  // Leaving here keeps the caller's record as it was, whereas failures further down leave it
  // cleared.
  if (!margins || !CurrentOption("SpecifyMargins", on) || on != "On") return false;
  *margins = RenderUserMargins{};
  if (!MarginValue(*this, "dmPaperSize", &margins->dmPaperSize)) return false;
  margins->paperId = static_cast<SHORT>(PaperId());
  std::string prefix = "Margins";
  std::string perPaper, paper;
  if (CurrentOption("SpecifyMarginsPaperSize", perPaper) && perPaper == "On" && CurrentOption(kPaperSize, paper)) {
    for (int entry = 1; entry <= 6; ++entry) {
      const std::string name = "MarginsEntry" + std::to_string(entry);
      std::string size;
      // With "A4" current and MarginsEntry3_PaperSize the first to equal "A4", the prefix becomes
      // "MarginsEntry3" and the margins come from MarginsEntry3_Left and its siblings.
      if (CurrentOption((name + "_PaperSize").c_str(), size) && size != "NotDefined" && size == paper) {
        prefix = name;
        break;
      }
    }
  }
  // The current paper's id set above survives only if an entry matched, because the default
  // margins belong to no particular paper.
  if (prefix == "Margins") margins->paperId = static_cast<SHORT>(kCustomPaperId);
  // Reading stops at the first margin that fails, so the record may be half filled and has to be
  // reset.
  if (!MarginValue(*this, prefix + "_Left", &margins->left) || !MarginValue(*this, prefix + "_Right", &margins->right) ||
      !MarginValue(*this, prefix + "_Top", &margins->top) ||
      !MarginValue(*this, prefix + "_Bottom", &margins->bottom)) {
    *margins = RenderUserMargins{};
    return false;
  }
  return true;
}

WORD GetPaperId(RenderPdevOwner* owner) { return CCWPaperUtility(BridgeModel(owner)).PaperId(); }

WORD GetOutputPaperId(RenderPdevOwner* owner) { return CCWPaperUtility(BridgeModel(owner)).OutputPaperId(); }

WORD GetDefaultPaper(RenderPdevOwner* owner, LPSTR buffer, DWORD size) {
  auto* model = BridgeModel(owner);
  if (!model) return 0;
  std::string keyword;
  const WORD id = CCWPaperUtility(model).DefaultPaper(keyword);
  // The size must exceed the length to leave room for the terminator: "A4" needs 3 characters. The
  // id is returned whether or not the keyword was copied.
  if (buffer && size > keyword.size()) CopyWhole(keyword, buffer, size);
  return id;
}

WORD GetPaperIdForSize(RenderPdevOwner* owner, LONG width, LONG height) {
  return CCWPaperUtility(BridgeModel(owner)).PaperIdForSize(width, height);
}

BOOL GetPaperSizeKeyword(RenderPdevOwner* owner, LPSTR buffer, DWORD size) {
  std::string keyword;
  if (!CCWPaperUtility(BridgeModel(owner)).CurrentOption(kPaperSize, keyword)) return FALSE;
  return CopyWhole(keyword, buffer, size);
}

BOOL GetOutputPaperSizeKeyword(RenderPdevOwner* owner, LPSTR buffer, DWORD size) {
  CCWPaperUtility paper(BridgeModel(owner));
  std::string keyword;
  if (!paper.CurrentOption(kOutputPaperSize, keyword)) return FALSE;
  // The second lookup overwrites "INITIAL" with the current paper's keyword, so the copy below
  // serves both cases.
  if (keyword == "INITIAL" && !paper.CurrentOption(kPaperSize, keyword)) return FALSE;
  return CopyWhole(keyword, buffer, size);
}

BOOL GetPaperFormName(RenderPdevOwner* owner, LPCSTR keyword, LPWSTR buffer) {
  std::u16string name;
  if (!keyword || !CCWPaperUtility(BridgeModel(owner)).FormName(keyword, name)) return FALSE;
  return CopyWhole(name, buffer, 32);
}

BOOL GetPaperSizeDimension(RenderPdevOwner* owner, LPCSTR keyword, LONG* width, LONG* height) {
  if (!keyword || !width || !height) return FALSE;
  return CCWPaperUtility(BridgeModel(owner)).Dimension(keyword, width, height);
}

BOOL GetOutputPaperDimension(RenderPdevOwner* owner, LPCSTR keyword, LONG* width, LONG* height) {
  if (!keyword || !width || !height) return FALSE;
  CCWPaperUtility paper(BridgeModel(owner));
  std::vector<LONG> numbers;
  // Zero or negative sizes count as missing here, as they do in Dimension, and lead to the lookup
  // under "PaperSize" below.
  if (paper.OptionNumbers(kOutputPaperSize, keyword, kPaperDimension, numbers) && numbers.size() >= 2 &&
      numbers[0] > 0 && numbers[1] > 0) {
    *width = numbers[0];
    *height = numbers[1];
    return TRUE;
  }
  return paper.Dimension(keyword, width, height);
}

BOOL GetImageableArea(RenderPdevOwner* owner, LPCSTR keyword, LONG* a, LONG* b, LONG* c, LONG* d) {
  if (!keyword || !a || !b || !c || !d) return FALSE;
  return CCWPaperUtility(BridgeModel(owner)).ImageableArea(keyword, a, b, c, d);
}

BOOL GetUserMargins(RenderPdevOwner* owner, RenderUserMargins* margins) {
  return CCWPaperUtility(BridgeModel(owner)).UserMargins(margins);
}

// Asks the printer's pre-configuration, not the device model, hence the printer handle in place of
// the owner. The enforced value itself is dropped; only its presence is reported.
BOOL GetPreConfiguredOutputColor(HANDLE printer) {
  if (!printer) return FALSE;
  const Qvpf::CPreConfigInfo config(printer);
  std::string option;
  return config.GetEnforcedValue("OutputColor", option);
}
