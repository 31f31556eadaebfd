/*
 * Answers questions about the device's current options and turns a keyword rule into at most one
 * PJL line. CJclAttrKeyword::Make first filters by page-description kind and job type, then looks
 * the current option up in the rule's table and hands the result to the base class's line
 * formatters.
 */
#include "framework/jobheader/jcl_attr_option.h"

#include "framework/description/model/device_model_mgr.h"

namespace Qvpf {
namespace {

// Variants of a tray share its number: "Tray3" and "Tray3HC" both give "3". An option without a
// row gives an empty text in TrayNumber.
constexpr JclKeyword kTrays[] = {
    {"Tray1", "1"},        {"Tray2", "2"}, {"Tray3", "3"},   {"Tray3HC", "3"},   {"Tray4", "4"},
    {"Tray4HC", "4"},      {"Tray6", "6"}, {"Tray6A3", "6"}, {"Tray6HCF2", "6"}, {"Tray6A3HCF35", "6"},
    {"Tray6A3HCF31", "6"}, {"Tray7", "7"}, {"Tray7A3", "7"},
};

}  // namespace

// The first exact match wins. Null means no row, which callers can tell from a row with an empty
// value.
const char* FindJclKeyword(std::span<const JclKeyword> table, const std::string& option) {
  for (const JclKeyword& row : table)
    if (option == row.option) return row.value;
  return nullptr;
}

bool CJclAttrOptionMaker::FeatureSelectable(const std::string& feature) {
  // The manager's constraint handler answers with the display states of its last refresh (the
  // header builder refreshes them first); without a manager every feature counts as selectable.
  return !manager_ || manager_->IsFeatureSelectable(feature);
}

bool CJclAttrOptionMaker::DeviceMacroList(const std::string& macro, const std::string& option,
                                          std::vector<std::string>& list) {
  list.clear();
  return manager_ && manager_->QueryDeviceMacro(macro, option, list);
}

// An unreadable option matches nothing, not even an empty value.
bool CJclAttrOptionMaker::Reads(const char* feature, const char* value) {
  std::string option;
  return CurrentOption(feature, option) && option == value;
}

// This read bypasses CurrentOption, so it has to record the feature name itself.
bool CJclAttrOptionMaker::OptionNumber(const char* feature, LONG& value) {
  value = 0;
  if (readFeatures_ && feature) readFeatures_->insert(feature);
  return manager_ && manager_->GetCurrentOptionValue(feature, &value) == S_OK;
}

bool CJclAttrOptionMaker::IsFaxOrForm() const {
  const JobType type = GetJobType();
  return type == kJobFax || type == kJobForm;
}

std::string CJclAttrOptionMaker::TrayNumber(const std::string& option) {
  const char* number = FindJclKeyword(kTrays, option);
  return number ? number : "";
}

void CJclAttrKeyword::Make(std::string& output) {
  const JobType type = GetJobType();
  if (!(rule_.scope & kKeywordOnPostScript) && !IsNonPostScript()) return;
  if ((rule_.scope & kKeywordQntOnly) && pdlKind_ != kPdlQnt) return;
  if (type == kJobFax && !(rule_.scope & kKeywordForFax)) return;
  if (type == kJobForm && !(rule_.scope & kKeywordForForm)) return;
  std::string option;
  const char* value = nullptr;
  // An unreadable option and a readable one without a table row have separate fallbacks; a null
  // fallback sends no line.
  if (!CurrentOption(rule_.feature, option)) {
    value = rule_.unreadable;
  } else {
    value = FindJclKeyword(rule_.table, option);
    if (!value) value = rule_.otherReadable;
  }
  if (!value) return;
  // Only "ON" depends on selectability: with the flag set and the feature not selectable, "ON"
  // goes out as "OFF", while other values stay.
  if (rule_.onNeedsSelectable && std::string(value) == "ON" && !FeatureSelectable(rule_.feature)) value = "OFF";
  if (rule_.plain) AppendSet(output, rule_.code, value, false);
  else AppendJobAttr(output, rule_.code, value);
}

}  // namespace Qvpf
