/*
 * Builds the texts of conflict messages from the data manager and puts them into message boxes.
 * AddSettingLine has FormatSettingLine turn a setting into a feature text and an option text, then
 * adds them to the box as one line. A missing option text still gives a line, but a missing
 * feature text or a feature excluded by macro drops it. ShowSimple covers boxes that need no
 * setting lines.
 */
#include "framework/constraints/cst_message.h"

#include <algorithm>

#include "framework/constraints/cst_message_box.h"
#include "framework/constraints/data_mgr_interface.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/text_format.h"
#include "platform/base/utf.h"

namespace Qvpf {
namespace {

// The first variant of a display text without its accelerator marks.
std::u16string Reduce(const std::u16string& text) { return StripAccelerator(SelectTextVariant("", text)); }

// These features show an empty option as "Off", using a text borrowed from another feature; see
// FormatSettingLine.
bool IsHeaderFooterPosition(const std::string& feature) {
  static const char* const kPositions[] = {"HFUserNamePosition",   "HFUserIDPosition", "HFDocNamePosition",
                                           "HFPageNumberPosition", "HFDatePosition",   "HFTimePosition"};
  return std::any_of(std::begin(kPositions), std::end(kPositions),
                     [&feature](const char* name) { return feature == name; });
}

}  // namespace

CMessage CCstMessage::MakeBox(UINT style) { return CMessage(dataMgr_, resourceName_, owner_, style); }

std::u16string CCstMessage::LoadText(UINT id) {
  std::u16string text;
  if (!dataMgr_ || !dataMgr_->LoadStringFromDlls(resourceName_, id, text)) text.clear();
  return text;
}

// `text` is overwritten even when the answer is false.
bool CCstMessage::GetFeatureText(const std::string& feature, std::u16string& text) {
  std::u16string name;
  if (!dataMgr_ || !dataMgr_->GetFeatureDisplayName(feature, name)) name.clear();
  text = Reduce(name);
  return !text.empty();
}

// If the macro cannot be evaluated, no feature is left out, so a conflict is still shown.
bool CCstMessage::IsLeftOutOfMessages(const std::string& feature) {
  std::vector<std::string> features;
  if (!dataMgr_ || FAILED(dataMgr_->EvaluateMacro("@CM_NoConstraintMessageFeatures", "", features))) return false;
  return std::find(features.begin(), features.end(), feature) != features.end();
}

bool CCstMessage::FormatSettingLine(const std::string& feature, const std::string& option,
                                    std::vector<std::u16string>& inserts) {
  std::u16string featureText;
  // This also covers a missing data manager, which leaves the feature name empty; the code below
  // uses dataMgr_ without a null test. An override of GetFeatureText must keep answering false in
  // that case.
  if (!GetFeatureText(feature, featureText)) return false;
  if (IsLeftOutOfMessages(feature)) return false;

  std::u16string optionText;
  if (feature == "wmName") {
    if (!option.empty()) {
      // For a named watermark the text comes from the current setting, not from `option`, which
      // only tells whether there is a name. An empty one is shown as the "None" choice of
      // "Watermark".
      if (FAILED(dataMgr_->GetCurrentOptionW("wmName", optionText))) optionText.clear();
    } else if (!dataMgr_->GetOptionDisplayName("Watermark", "None", optionText)) {
      optionText.clear();
    }
  } else if (IsHeaderFooterPosition(feature) && option.empty()) {
    if (!dataMgr_->GetOptionDisplayName("HFUserIDToPrint", "Off", optionText)) optionText.clear();
  } else if (feature == "HFFont") {
    // The option is itself the text to show, so it is converted without a display-name lookup.
    optionText = qv::Utf8ToUtf16(option);
  } else if (!dataMgr_->GetOptionDisplayName(feature, option, optionText)) {
    optionText.clear();
  }
  // Both inserts are added only after the last check that can fail, so a false result leaves the
  // list unchanged. Their order, feature then option, is what the line's format string receives.
  inserts.push_back(featureText);
  inserts.push_back(Reduce(optionText));
  return true;
}

// The minimum is written before the maximum is looked up, so it may have changed even when the
// answer is false.
bool CCstMessage::GetLengthLimitText(const std::string& feature, std::u16string& minimum, std::u16string& maximum) {
  if (!dataMgr_) return false;
  std::vector<std::string> values;
  if (FAILED(dataMgr_->GetFeatureKeyword(feature, "*MinLength:", values)) || values.empty()) {
    minimum.assign(1, u'0');
  } else {
    minimum = qv::Utf8ToUtf16(values.front());
  }
  // Emptied so that a minimum left from the first query cannot be taken for the maximum.
  values.clear();
  if (FAILED(dataMgr_->GetFeatureKeyword(feature, "*MaxLength:", values)) || values.empty()) return false;
  maximum = qv::Utf8ToUtf16(values.front());
  return true;
}

bool CCstMessage::AddSettingLine(CMessage& box, const std::string& feature, const std::string& option) {
  std::vector<std::u16string> inserts;
  if (!FormatSettingLine(feature, option, inserts)) return false;
  box.AddText(kCstSettingLineId, inserts);
  return true;
}

int CCstMessage::ShowSimple(UINT title, UINT text, UINT style, const std::vector<std::u16string>& inserts) {
  CMessage box = MakeBox(style);
  box.SetTitle(title);
  box.AddText(text, inserts);
  return box.Show();
}

}  // namespace Qvpf
