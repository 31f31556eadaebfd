// CJclAttrMaker: the base of the makers that each add one attribute (or one small group of lines)
// to the job-control header. A maker reads the device model's current options and the job
// information record and appends PJL lines: plain variables ("@PJL SET NAME=VALUE"), attribute
// lines ("@PJL SET JOBATTR=" with "@CODE=VALUE" in double quotes) and ready-made attribute texts.
// Each maker holds its own copy of the length rules, whose maximum it may replace with the
// description's "*MaxLength:".
//
// Values go out as they are, quotes included, with one exception: a value holding a carriage
// return, a line feed or an escape byte would end the PJL line early (or the PJL part of the job)
// and let the rest of the value act as commands, so such a line is left out entirely.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

class CDeviceModelMgr;
class CJobInfo;

// The page-description language of the device (feature "PDLKind").
enum PdlKind : std::int32_t { kPdlPostScript = 0, kPdlPcl = 1, kPdlQnt = 2 };

// The job type of job-information item 17.
enum JobType : std::uint8_t {
  kJobNormalPrint = 0,
  kJobSecurePrint = 1,
  kJobSamplePrint = 2,
  kJobDelayedPrint = 3,
  kJobFax = 4,
  kJobSaveToMailBox = 5,
  kJobForm = 6,
};

// The only output form: PJL with JOBATTR lines.
inline constexpr int kJclOutputPjl = 3;

// One row of the length rules: {u16 key, u16 0, u32 check flags, u32 0, u16 minimum, u16 maximum}.
struct LengthRule {
  std::uint16_t key;
  std::uint16_t reserved1;
  std::uint32_t flags;
  std::uint32_t reserved2;
  std::uint16_t minimum;
  std::uint16_t maximum;
};
static_assert(sizeof(LengthRule) == 16);
static_assert(offsetof(LengthRule, flags) == 4 && offsetof(LengthRule, minimum) == 12 &&
              offsetof(LengthRule, maximum) == 14);

// Keys of the length rules.
enum LengthRuleKey : std::uint16_t {
  kRuleHostName = 1,     // CNAM
  kRuleJobOwner = 2,     // JOAU
  kRuleAcnaName = 7,     // document name as ACNA
  kRuleJobName = 8,      // document name as JOBNAME
  kRuleCommentName = 9,  // document name as COMMENT DNAME
};

// Whether a value may go into a PJL line: false when it holds CR, LF or ESC.
bool IsSafeJclValue(const std::string& value);

class CJclAttrMaker {
 public:
  CJclAttrMaker(CDeviceModelMgr* manager, CJobInfo* jobInfo);
  CJclAttrMaker(const CJclAttrMaker&) = delete;
  CJclAttrMaker& operator=(const CJclAttrMaker&) = delete;
  virtual ~CJclAttrMaker();

  // Appends the maker's lines. The base appends nothing.
  virtual void Make(std::string& output);

  std::string Run(int outputForm);
  std::string Run(int outputForm, std::int32_t pdlKind);
  std::string Run(int outputForm, std::int32_t pdlKind, std::int32_t* bookletNumber);

  // "\r\n" for PostScript, "\n" for any other kind.
  void SetPdlKind(std::int32_t kind);
  JobType GetJobType() const;

  // The line formatters; each adds one line ending with the maker's line end, or nothing for an
  // unsafe value or a line longer than 1023 bytes.
  void AppendSet(std::string& output, const char* name, const std::string& value, bool quoted);
  void AppendSetW(std::string& output, const char* name, const std::u16string& value, bool quoted);
  void AppendJobAttr(std::string& output, const char* code, const std::string& value);
  void AppendJobAttrW(std::string& output, const char* code, const std::u16string& value);
  // Nothing at all for an empty text.
  void AppendJobAttrRaw(std::string& output, const std::string& text);
  // A whole line of the maker's own text.
  void AppendLine(std::string& output, const std::string& line);

  // The current option, else the first "DefaultOption" value of the feature.
  bool GetOptionOrDefault(const std::string& feature, std::string& option);

  bool CopyLengthRules();
  LengthRule* FindRule(std::uint16_t key);
  bool SetRuleMaxLength(std::uint16_t key, std::uint16_t maximum);
  // The text checked against the rule (and cut when the rule cuts); false for a missing rule.
  bool CheckRuleA(std::uint16_t key, std::string& text);
  bool CheckRuleW(std::uint16_t key, std::u16string& text);

  const std::string& LineEnd() const { return lineEnd_; }
  std::int32_t GetPdlKind() const { return pdlKind_; }
  // Every feature whose current option the maker asks for is added to `names` (null: none kept).
  void RecordReadsIn(std::set<std::string>* names) { readFeatures_ = names; }

 protected:
  // Small reads shared by the makers.
  bool CurrentOption(const char* feature, std::string& option);
  std::string CurrentOptionOrEmpty(const char* feature);
  // The wide text as the "%S" conversion gives it (ANSI code page, look-alikes allowed).
  static std::string NarrowForLine(const std::u16string& value);

  CDeviceModelMgr* manager_;
  CJobInfo* jobInfo_;
  int outputForm_ = kJclOutputPjl;
  std::int32_t pdlKind_ = kPdlPostScript;
  std::int32_t* bookletNumber_ = nullptr;
  std::string lineEnd_ = "\r\n";
  std::unique_ptr<LengthRule[]> rules_;
  std::set<std::string>* readFeatures_ = nullptr;
};

}  // namespace Qvpf
