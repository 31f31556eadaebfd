// One constraint rule of the device description and the array that holds it:
//
//   *ConstraintsArray: Name            (or *ForcedConstraintsArray:, evaluated first)
//   {
//       *Constraint: (TARGET, ACTION, SOLUTIONS, MESSAGEKEY)
//   }
//
// TARGET is a feature name, alone or followed by a target text (cst_target.h); ACTION a word giving
// the member's level (NORMAL 0 ... HIDE 9); SOLUTIONS "NONE", one "Feature.Option" or a LIST of them;
// MESSAGEKEY the key of the conflict message, possibly empty. A member fires when its target
// matches a change and every other member of its array holds on the current settings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_target.h"
#include "framework/description/dxd/dxd_access.h"

namespace Qvpf {

class CCstDMM;
class CWhyCstInfo;
class CCstFeaturesInfo;
class CCstOptionsInfo;

struct CstSolution {
  std::string feature;
  std::string option;
};

// The level of an ACTION word; an unknown word gives level 0 (the member never fires and only
// conditions the others). "DIMOUTNOTALLOW" is 5 when the description's "*DimoutNotAllowPolicy:" is
// "NOTALLOW", else 8.
int CstActionLevel(const std::string& word, CCstDMM* model);

class CConstraint {
 public:
  CConstraint(CDXDAccess* access, CCstDMM* model) : model_(model), access_(access) {}
  CConstraint(const CConstraint&) = delete;
  CConstraint& operator=(const CConstraint&) = delete;
  virtual ~CConstraint() = default;

  virtual int GetLevel() const { return level_; }
  virtual int GetKind() const { return kind_; }
  virtual const std::string& GetFeature() const { return feature_; }
  // The target's test of a text value (kind 3).
  virtual bool MatchesValue(const std::u16string& value);
  // The member is hit by a change of `feature` to `option`.
  virtual bool MatchesOption(const std::string& feature, const std::string& option);
  // Every option of the target (without "SameAsPaperSize" for the not-same-as-paper-size form)
  // with the member's level and message key.
  virtual void CollectConstrainedOptions(CCstOptionsInfo& info);
  // The feature, its current option and the member's level as a reason.
  virtual void AddReason(CWhyCstInfo& why);
  // The level (the higher one stays), the message key and the solutions of a firing member.
  virtual void ApplyTo(CWhyCstInfo& why);
  // Every macro switch recorded while the change was tested, with the member's level.
  virtual void RecordMacroSwitches(CWhyCstInfo& why);
  // Reads and parses the node's value; false when the member is refused.
  virtual bool Load(const DxdNodeHandle& node);

  // Parses one member value. False, and the member refused, when its parentheses do not balance or
  // it has fewer than three fields.
  bool ParseValue(const std::string& value);
  // The member's target holds on the current (tentative first) settings: 1 holds, 0 fails, -1 the
  // value cannot be read and the feature is not available, so the member is no condition.
  int HoldsOnCurrent();

  CTarget* GetTarget() const { return target_.get(); }
  const std::vector<CstSolution>& GetSolutions() const { return solutions_; }
  const std::string& GetMessageKey() const { return messageKey_; }
  bool IsNotSameAsPaperSize() const { return notSameAsPaperSize_; }

 private:
  bool ParseTarget(const std::string& field);
  void ParseAction(const std::string& field);
  void ParseSolutions(const std::string& field);
  void ParseSolution(const std::string& item);
  // The target matches the option; the not-same-as-paper-size form never matches "SameAsPaperSize".
  bool TargetMatches(const std::string& option);

  CCstDMM* model_;
  CDXDAccess* access_;
  int level_ = 0;
  int kind_ = kCstKindFeature;
  std::string feature_;
  std::unique_ptr<CTarget> target_;
  std::vector<CstSolution> solutions_;
  std::string messageKey_;
  bool notSameAsPaperSize_ = false;
};

class CConstraintsArray {
 public:
  CConstraintsArray(CDXDAccess* access, CCstDMM* model) : access_(access), model_(model) {}
  CConstraintsArray(const CConstraintsArray&) = delete;
  CConstraintsArray& operator=(const CConstraintsArray&) = delete;
  virtual ~CConstraintsArray() = default;

  // (feature, level) of every bare-feature member whose others hold.
  virtual void CollectFeatureStates(CCstFeaturesInfo& info);
  // The options of every member of `feature` (level above 0, not a trigger) whose others hold.
  virtual void CollectOptionStates(const std::string& feature, CCstOptionsInfo& info);
  // Fires every member the change hits whose others hold, into `why`.
  virtual void EvaluateChange(const std::string& feature, const std::string& option, CWhyCstInfo& why);
  // One member per "*Constraint:" child in description order; refused members are left out.
  virtual bool Load(const DxdNodeHandle& node);
  // Every other member that is a condition (kind neither 0 nor 6) holds.
  virtual bool OthersHold(const CConstraint* member);
  // Each member but the triggers adds its macro switch.
  virtual void RecordMacroSwitches(CWhyCstInfo& why);

  // Parses `value` as a member and appends it; false when it is refused.
  bool AddMember(const std::string& value);
  const std::vector<std::unique_ptr<CConstraint>>& GetMembers() const { return members_; }

 private:
  void AddReasons(const CConstraint* fired, CWhyCstInfo& why);

  CDXDAccess* access_;
  CCstDMM* model_;
  std::vector<std::unique_ptr<CConstraint>> members_;
};

CConstraintsArray* CreateConstraintsArray(CDXDAccess* access, CCstDMM* model, const DxdNodeHandle& node);
// Null when the member is refused.
CConstraint* CreateConstraint(CDXDAccess* access, CCstDMM* model, const DxdNodeHandle& node);

}  // namespace Qvpf
