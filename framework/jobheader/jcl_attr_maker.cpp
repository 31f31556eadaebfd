/*
 * Turns option values and job texts into PJL lines appended to one output string. Run stores the
 * output form, the page-description kind and the booklet pointer before it calls the virtual Make,
 * and the Append functions that write lines meet in AppendLine, which adds the line end. The kind
 * must be set before a line is appended, because it picks that line end. The length rules are a
 * private copy per maker, so a replaced maximum affects no other maker.
 */
#include "framework/jobheader/jcl_attr_maker.h"

#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "framework/jobheader/check_input_string.h"
#include "framework/jobheader/job_info.h"
#include "platform/kernel/codepage.h"

namespace Qvpf {
namespace {

constexpr std::size_t kLineBuffer = 1024;

// The row with key 0 ends the table. FindRule walks until it meets that row, so it must stay last.
constexpr LengthRule kLengthRules[] = {
    {kRuleHostName, 0, 0x8000F, 0, 0, 32},     {kRuleJobOwner, 0, 0xC000F, 0, 0, 32},
    {kRuleAcnaName, 0, 0xE000F, 0, 0, 64},     {kRuleJobName, 0, 0xE000F, 0, 0, 64},
    {kRuleCommentName, 0, 0xE000F, 0, 0, 260}, {0, 0, 0, 0, 0, 0},
};
// Six rows of 16 bytes, the closing row included; a new row has to change this number too.
static_assert(sizeof(kLengthRules) == 96);

// The order must follow JobType, because GetJobType casts the index: "SamplePrint" at index 2
// becomes kJobSamplePrint.
constexpr const char* kJobTypeNames[] = {"NormalPrint", "SecurePrint",   "SamplePrint", "DelayedPrint",
                                         "Fax",         "SaveToMailBox", "Form"};

}  // namespace

bool IsSafeJclValue(const std::string& value) { return value.find_first_of("\r\n\x1b") == std::string::npos; }

CJclAttrMaker::CJclAttrMaker(CDeviceModelMgr* manager, CJobInfo* jobInfo) : manager_(manager), jobInfo_(jobInfo) {
  CopyLengthRules();
}

CJclAttrMaker::~CJclAttrMaker() = default;

void CJclAttrMaker::Make(std::string&) {}

// Keeps the kind and booklet pointer of an earlier call, or the PostScript default.
std::string CJclAttrMaker::Run(int outputForm) {
  outputForm_ = outputForm;
  std::string output;
  Make(output);
  return output;
}

std::string CJclAttrMaker::Run(int outputForm, std::int32_t pdlKind) {
  SetPdlKind(pdlKind);
  return Run(outputForm);
}

// Only the pointer is stored, and it stays set after the call, so the number must outlive any
// later Make that uses it.
std::string CJclAttrMaker::Run(int outputForm, std::int32_t pdlKind, std::int32_t* bookletNumber) {
  bookletNumber_ = bookletNumber;
  return Run(outputForm, pdlKind);
}

void CJclAttrMaker::SetPdlKind(std::int32_t kind) {
  pdlKind_ = kind;
  lineEnd_ = kind == kPdlPostScript ? "\r\n" : "\n";
}

// A missing record or an unknown text counts as normal print; the comparison is exact, case
// included.
JobType CJclAttrMaker::GetJobType() const {
  if (!jobInfo_) return kJobNormalPrint;
  const std::string text = jobInfo_->GetStringA(kJobInfoJobType);
  for (std::size_t i = 0; i < std::size(kJobTypeNames); ++i)
    if (text == kJobTypeNames[i]) return static_cast<JobType>(i);
  return kJobNormalPrint;
}

void CJclAttrMaker::AppendLine(std::string& output, const std::string& line) {
  // An overlong line is dropped whole, since a cut one would lose its closing quote. The size
  // excludes the line end.
  if (line.size() >= kLineBuffer) return;
  output += line;
  output += lineEnd_;
}

void CJclAttrMaker::AppendSet(std::string& output, const char* name, const std::string& value, bool quoted) {
  if (!IsSafeJclValue(value)) return;
  AppendLine(output, std::string("@PJL SET ") + name + "=" + (quoted ? "\"" + value + "\"" : value));
}

// The safety check runs on the converted bytes, which are the ones sent. A failed conversion gives
// an empty value, and the line still goes out as NAME= with nothing after it.
void CJclAttrMaker::AppendSetW(std::string& output, const char* name, const std::u16string& value, bool quoted) {
  AppendSet(output, name, NarrowForLine(value), quoted);
}

void CJclAttrMaker::AppendJobAttr(std::string& output, const char* code, const std::string& value) {
  if (!IsSafeJclValue(value)) return;
  AppendLine(output, std::string("@PJL SET JOBATTR=\"@") + code + "=" + value + "\"");
}

void CJclAttrMaker::AppendJobAttrW(std::string& output, const char* code, const std::u16string& value) {
  AppendJobAttr(output, code, NarrowForLine(value));
}

// The text brings its own "@CODE=" part, unlike the value given to AppendJobAttr.
void CJclAttrMaker::AppendJobAttrRaw(std::string& output, const std::string& text) {
  if (text.empty() || !IsSafeJclValue(text)) return;
  AppendLine(output, "@PJL SET JOBATTR=\"" + text + "\"");
}

std::string CJclAttrMaker::NarrowForLine(const std::u16string& value) {
  if (value.empty()) return {};
  auto narrow = qv::WideToMultiByte(CP_ACP, value);
  return narrow ? *narrow : std::string();
}

// The name is recorded before the read, so failed reads are noted too. On failure the option is
// emptied, leaving no partial text behind.
bool CJclAttrMaker::CurrentOption(const char* feature, std::string& option) {
  option.clear();
  if (readFeatures_ && feature) readFeatures_->insert(feature);
  if (!manager_ || manager_->GetCurrentOption(feature, option) != S_OK) {
    option.clear();
    return false;
  }
  return true;
}

std::string CJclAttrMaker::CurrentOptionOrEmpty(const char* feature) {
  std::string option;
  CurrentOption(feature, option);
  return option;
}

bool CJclAttrMaker::GetOptionOrDefault(const std::string& feature, std::string& option) {
  if (CurrentOption(feature.c_str(), option)) return true;
  std::vector<std::string> values;
  if (!manager_ || manager_->GetFeatureAttributeValues(feature, "DefaultOption", values) != S_OK || values.empty())
    return false;
  option = values.front();
  return true;
}

// Copies the closing row as well, which FindRule relies on. A further call discards every maximum
// set so far.
bool CJclAttrMaker::CopyLengthRules() {
  rules_ = std::make_unique<LengthRule[]>(std::size(kLengthRules));
  for (std::size_t i = 0; i < std::size(kLengthRules); ++i) rules_[i] = kLengthRules[i];
  return true;
}

// The pointer leads into this maker's own table and dangles once CopyLengthRules runs again.
LengthRule* CJclAttrMaker::FindRule(std::uint16_t key) {
  if (!rules_ || key == 0) return nullptr;
  for (LengthRule* rule = rules_.get(); rule->key != 0; ++rule)
    if (rule->key == key) return rule;
  return nullptr;
}

bool CJclAttrMaker::SetRuleMaxLength(std::uint16_t key, std::uint16_t maximum) {
  LengthRule* rule = FindRule(key);
  if (!rule) return false;
  rule->maximum = maximum;
  return true;
}

// The text is passed on by reference, so the caller's string may come back changed. The error
// class is dropped; callers learn only pass or fail.
bool CJclAttrMaker::CheckRuleA(std::uint16_t key, std::string& text) {
  const LengthRule* rule = FindRule(key);
  if (!rule) return false;
  int errorClass = 0;
  return CheckInputString(text, rule->flags, rule->minimum, rule->maximum, &errorClass) != 0;
}

bool CJclAttrMaker::CheckRuleW(std::uint16_t key, std::u16string& text) {
  const LengthRule* rule = FindRule(key);
  if (!rule) return false;
  int errorClass = 0;
  return CheckInputStringW(text, rule->flags, rule->minimum, rule->maximum, &errorClass) != 0;
}

}  // namespace Qvpf
