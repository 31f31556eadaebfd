#include "framework/constraints/constraint.h"

#include <algorithm>

#include "framework/constraints/cst_dmm.h"
#include "framework/constraints/cst_info.h"

namespace Qvpf {

namespace {

struct ActionWord {
  const char* word;
  int level;
};

constexpr ActionWord kActionWords[] = {
    {"NORMAL", 0},   {"SILENTCHANGE", 1}, {"CHANGE", 2},  {"SELECTIONCHANGE", 3}, {"SELECTION", 4},
    {"NOTALLOW", 5}, {"SHOW", 6},         {"CHECKED", 7}, {"DIMOUT", 8},          {"HIDE", 9},
};

bool FirstFactoryDefault(CCstDMM* model, const std::string& feature, std::string& option) {
  std::vector<std::string> values;
  if (!model || model->GetFeatureAttributeValues(feature, "*FactoryDefault:", values) != S_OK || values.empty())
    return false;
  option = values.front();
  return true;
}

// Splits the member value into its top-level fields: they start after the first '(' and end before
// the final ')'. False when the parentheses of that text do not balance.
bool SplitFields(const std::string& value, std::vector<std::string>& fields) {
  const std::size_t open = value.find('(');
  const std::size_t start = open == std::string::npos ? 0 : open + 1;
  std::size_t end = value.size();
  if (open != std::string::npos) {
    if (value.empty() || value.back() != ')') return false;
    end = value.size() - 1;
  }
  if (end < start) return false;
  int depth = 0;
  std::size_t fieldStart = start;
  for (std::size_t pos = start; pos < end; ++pos) {
    const char c = value[pos];
    if (c == '(') ++depth;
    if (c == ')' && --depth < 0) return false;
    if (c == ',' && depth == 0) {
      fields.push_back(value.substr(fieldStart, pos - fieldStart));
      fieldStart = pos + 1;
    }
  }
  if (depth != 0) return false;
  fields.push_back(value.substr(fieldStart, end - fieldStart));
  return true;
}

}  // namespace

int CstActionLevel(const std::string& word, CCstDMM* model) {
  if (word == "DIMOUTNOTALLOW") {
    std::string policy;
    return model && model->GetDeviceAttributeText("*DimoutNotAllowPolicy:", policy) == S_OK && policy == "NOTALLOW" ? 5
                                                                                                                    : 8;
  }
  for (const ActionWord& action : kActionWords)
    if (word == action.word) return action.level;
  return 0;
}

// ---- CConstraint ----

bool CConstraint::Load(const DxdNodeHandle& node) {
  std::string value;
  if (!access_ || !access_->GetNodeValue(&node, value)) return false;
  return ParseValue(value);
}

bool CConstraint::ParseValue(const std::string& value) {
  std::vector<std::string> fields;
  if (!SplitFields(value, fields) || fields.size() < 3) return false;
  if (!ParseTarget(fields[0])) return false;
  ParseAction(fields[1]);
  ParseSolutions(fields[2]);
  messageKey_ = fields.size() > 3 ? fields[3] : std::string();
  return true;
}

bool CConstraint::ParseTarget(const std::string& field) {
  const std::size_t op = field.find_first_of(".#^$:&");
  feature_ = field.substr(0, op);
  if (feature_ == "OutputPaperSize_NotSameAsPaperSize") {
    feature_ = "OutputPaperSize";
    notSameAsPaperSize_ = true;
  }
  if (op == std::string::npos) {
    kind_ = kCstKindFeature;
    return true;
  }
  target_.reset(CreateCstTarget(feature_, field.substr(op), access_, model_));
  if (!target_) return false;
  kind_ = target_->GetKind();
  return true;
}

void CConstraint::ParseAction(const std::string& field) { level_ = CstActionLevel(field, model_); }

void CConstraint::ParseSolutions(const std::string& field) {
  const std::size_t list = field.find("LIST");
  const std::size_t open = list == std::string::npos ? std::string::npos : field.find('(', list);
  if (open == std::string::npos) {
    ParseSolution(field);
    return;
  }
  std::size_t start = open + 1;
  while (start <= field.size()) {
    const std::size_t end = field.find_first_of(",)", start);
    ParseSolution(field.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos || field[end] == ')') break;
    start = end + 1;
  }
}

void CConstraint::ParseSolution(const std::string& item) {
  if (item.empty() || item == "NONE") return;
  const std::size_t dot = item.find('.');
  CstSolution solution{item.substr(0, dot), dot == std::string::npos ? item : item.substr(dot + 1)};
  bool found = true;
  if (solution.option == "DEFAULT") {
    found = FirstFactoryDefault(model_, solution.feature, solution.option);
  } else if (solution.option == "CURRENT") {
    found = model_ && model_->GetCommittedOption(solution.feature, solution.option) == S_OK;
  } else if (solution.option == "DEFAULT_PAPERSIZE") {
    found = FirstFactoryDefault(model_, "PaperSize", solution.option);
  }
  if (found) solutions_.push_back(std::move(solution));
}

bool CConstraint::TargetMatches(const std::string& option) {
  if (!target_) return false;
  if (notSameAsPaperSize_ && option == "SameAsPaperSize") return false;
  return target_->MatchesOption(option);
}

bool CConstraint::MatchesValue(const std::u16string& value) { return target_ && target_->MatchesValue(value); }

bool CConstraint::MatchesOption(const std::string& feature, const std::string& option) {
  return kind_ != kCstKindFeature && feature == feature_ && TargetMatches(option);
}

int CConstraint::HoldsOnCurrent() {
  bool holds = false;
  bool read = false;
  if (kind_ == kCstKindString) {
    std::u16string value;
    read = model_ && model_->GetCurrentOptionW(feature_, value) == S_OK;
    holds = read && MatchesValue(value);
  } else {
    std::string option;
    read = model_ && model_->GetCurrentOption(feature_, option) == S_OK;
    holds = read && TargetMatches(option);
  }
  if (!read) return model_ && model_->IsFeatureAvailable(feature_) ? 0 : -1;
  return holds ? 1 : 0;
}

void CConstraint::CollectConstrainedOptions(CCstOptionsInfo& info) {
  if (!target_) return;
  CstOptionSet options;
  target_->ApplyToSet(options);
  for (const std::string& option : options) {
    if (notSameAsPaperSize_ && option == "SameAsPaperSize") continue;
    info.Add(option, level_, messageKey_);
  }
}

void CConstraint::AddReason(CWhyCstInfo& why) {
  std::string option;
  if (model_) model_->GetCurrentOption(feature_, option);
  why.AddReason(feature_, option, level_);
}

void CConstraint::ApplyTo(CWhyCstInfo& why) {
  if (level_ > why.GetLevel()) why.SetLevel(level_);
  why.SetMessageKey(messageKey_);
  for (const CstSolution& solution : solutions_) {
    std::string option;
    if (solution.option == "CURRENT_PAPERSIZE" || solution.option == "CURRENT_OUTPUTPAPERSIZE") {
      const char* source = solution.option == "CURRENT_PAPERSIZE" ? "PaperSize" : "OutputPaperSize";
      if (!model_ || model_->GetCurrentOption(source, option) != S_OK) continue;
    } else if (!solution.option.empty() && solution.option[0] == '@') {
      std::unique_ptr<CTarget> macro(CreateCstTarget(solution.feature, solution.option, access_, model_));
      CstOptionSet options;
      if (!dynamic_cast<CTarget_Macro*>(macro.get()) || !macro->GetOwnOptions(options) || options.empty()) continue;
      option = options.front();
    } else {
      option = solution.option;
    }
    why.AddSolution(solution.feature, option, level_);
  }
}

void CConstraint::RecordMacroSwitches(CWhyCstInfo& why) {
  CMacroSwitchMap* map = model_ ? model_->GetMacroSwitchMap() : nullptr;
  if (!map) return;
  // Every switch read while the change was tested, nested ones included: each decided the verdict.
  for (const auto& [feature, value] : map->GetEntries()) why.AddMacroSwitch(feature, value, level_);
}

// ---- CConstraintsArray ----

bool CConstraintsArray::Load(const DxdNodeHandle& node) {
  if (!access_ || !access_->Description()) return false;
  std::vector<DxdNodeHandle> nodes;
  // By node, not by value: two members with the same text are two members.
  if (access_->Description()->EnumNodes(&node, "*Constraint:", nodes) != S_OK) return false;
  for (const DxdNodeHandle& member : nodes)
    if (CConstraint* constraint = CreateConstraint(access_, model_, member)) members_.emplace_back(constraint);
  return true;
}

bool CConstraintsArray::AddMember(const std::string& value) {
  auto member = std::make_unique<CConstraint>(access_, model_);
  if (!member->ParseValue(value)) return false;
  members_.push_back(std::move(member));
  return true;
}

bool CConstraintsArray::OthersHold(const CConstraint* member) {
  for (const auto& other : members_) {
    if (other.get() == member || other->GetKind() == kCstKindFeature || other->GetKind() == kCstKindTrigger) continue;
    if (other->HoldsOnCurrent() == 0) return false;
  }
  return true;
}

void CConstraintsArray::AddReasons(const CConstraint* fired, CWhyCstInfo& why) {
  for (const auto& other : members_) {
    if (other.get() == fired || other->GetKind() == kCstKindFeature || other->GetKind() == kCstKindTrigger) continue;
    // A member over a feature the model lacks was no condition, so it is no reason either.
    if (other->HoldsOnCurrent() < 0) continue;
    other->AddReason(why);
  }
}

void CConstraintsArray::RecordMacroSwitches(CWhyCstInfo& why) {
  for (const auto& member : members_)
    if (member->GetKind() != kCstKindTrigger) member->RecordMacroSwitches(why);
}

void CConstraintsArray::EvaluateChange(const std::string& feature, const std::string& option, CWhyCstInfo& why) {
  for (const auto& member : members_) {
    if (member->GetLevel() == 0) continue;
    CMacroSwitchMap* map = model_ ? model_->GetMacroSwitchMap() : nullptr;
    if (map) map->Clear();
    if (!member->MatchesOption(feature, option) || !OthersHold(member.get())) continue;
    AddReasons(member.get(), why);
    member->ApplyTo(why);
    if (map) RecordMacroSwitches(why);
  }
}

void CConstraintsArray::CollectFeatureStates(CCstFeaturesInfo& info) {
  for (const auto& member : members_)
    if (member->GetKind() == kCstKindFeature && OthersHold(member.get()))
      info.Add(member->GetFeature(), member->GetLevel());
}

void CConstraintsArray::CollectOptionStates(const std::string& feature, CCstOptionsInfo& info) {
  for (const auto& member : members_) {
    if (member->GetFeature() != feature || member->GetLevel() == 0 || member->GetKind() == kCstKindFeature ||
        member->GetKind() == kCstKindTrigger || !OthersHold(member.get()))
      continue;
    member->CollectConstrainedOptions(info);
  }
}

CConstraintsArray* CreateConstraintsArray(CDXDAccess* access, CCstDMM* model, const DxdNodeHandle& node) {
  auto* array = new CConstraintsArray(access, model);
  array->Load(node);
  return array;
}

CConstraint* CreateConstraint(CDXDAccess* access, CCstDMM* model, const DxdNodeHandle& node) {
  auto member = std::make_unique<CConstraint>(access, model);
  return member->Load(node) ? member.release() : nullptr;
}

}  // namespace Qvpf
