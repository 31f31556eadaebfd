// The shared ground of the makers that turn current options of the device model into device
// keywords: small reads ("feature X reads V"), the job-type and device-kind gates, option -> keyword
// tables, and the one-feature makers that are nothing but such a table (CJclAttrKeyword, configured
// by a JclKeywordRule and named after its attribute through an alias, e.g. CJclAttrTRCH).
//
// Two answers come from the constraint engine. The option list a device macro ("@CM_...") yields is
// asked of the device model (`QueryDeviceMacro`), which has the engine evaluate it; a macro that
// cannot be evaluated gives no list, which restricts nothing. Whether a feature is selectable
// (neither dimmed nor hidden) is the display state of a constraint handler made over the device
// model's description; when no handler can be made the feature counts as selectable.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/jobheader/jcl_attr_maker.h"
#include "platform/base/win_types.h"

namespace Qvpf {

// One row of an option -> keyword table.
struct JclKeyword {
  const char* option;
  const char* value;
};

// The value of `option` in `table`, or null when the table has no row for it.
const char* FindJclKeyword(std::span<const JclKeyword> table, const std::string& option);

class CJclAttrOptionMaker : public CJclAttrMaker {
 public:
  using CJclAttrMaker::CJclAttrMaker;

  // True when the constraint engine shows the feature neither dimmed nor hidden. Virtual so that a
  // maker can be asked with other answers.
  virtual bool FeatureSelectable(const std::string& feature);

 protected:
  // The option names the device macro yields, through the device model; false when it cannot be
  // evaluated.
  bool DeviceMacroList(const std::string& macro, const std::string& option, std::vector<std::string>& list);

  // The feature can be read and its current option is exactly `value`.
  bool Reads(const char* feature, const char* value);
  // The current option as a number (leading digits); false when the feature cannot be read.
  bool OptionNumber(const char* feature, LONG& value);
  bool IsNonPostScript() const { return pdlKind_ != kPdlPostScript; }
  bool IsFaxOrForm() const;
  // The number of a tray option ("Tray3HC" gives "3", "Tray6A3" "6"), or empty for an option of
  // no numbered tray. Trays 5 and 8 are not in the table: only SPRT names them.
  static std::string TrayNumber(const std::string& option);
};

// Where a one-feature maker sends its line.
enum JclKeywordScope : std::uint8_t {
  kKeywordOnPostScript = 0x1,  // also on a PostScript device (else PCL and QNT only)
  kKeywordForFax = 0x2,        // also for a fax job
  kKeywordForForm = 0x4,       // also for a form job
  kKeywordQntOnly = 0x8,       // only on a QNT device
};

// A maker that maps one feature's current option to one keyword.
struct JclKeywordRule {
  const char* feature;
  const char* code;  // attribute code, or the plain variable's name
  bool plain;        // "@PJL SET code=value" instead of a JOBATTR line
  std::uint8_t scope;
  std::span<const JclKeyword> table;
  const char* otherReadable = nullptr;  // value of a readable option the table lacks
  const char* unreadable = nullptr;     // value when the feature cannot be read
  // "ON" only while the feature is selectable; "OFF" when the constraints dim or hide it.
  bool onNeedsSelectable = false;
};

class CJclAttrKeyword : public CJclAttrOptionMaker {
 public:
  CJclAttrKeyword(CDeviceModelMgr* manager, CJobInfo* jobInfo, const JclKeywordRule& rule)
      : CJclAttrOptionMaker(manager, jobInfo), rule_(rule) {}
  void Make(std::string& output) override;
  const JclKeywordRule& Rule() const { return rule_; }

 private:
  const JclKeywordRule& rule_;
};

template <const JclKeywordRule& kRule>
class CJclAttrKeywordOf : public CJclAttrKeyword {
 public:
  CJclAttrKeywordOf(CDeviceModelMgr* manager, CJobInfo* jobInfo) : CJclAttrKeyword(manager, jobInfo, kRule) {}
};

}  // namespace Qvpf
