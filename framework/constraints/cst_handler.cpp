/*
 * Works out what a change of one setting entails by running normal and forced rule arrays against
 * options held in the model view's overlay. CCstHandler loads the arrays and evaluates them;
 * ICstHandler builds the lock check on top through the virtual operations. The overlay is shared
 * by all of these steps: a check may leave options in it or empty it, so the order of calls and
 * the `clear` argument decide what the next rule sees. Initialize must succeed before a handler is
 * used.
 */
#include "framework/constraints/cst_handler.h"

#include <algorithm>

#include "framework/constraints/cst_action.h"
#include "framework/description/model/device_model_mgr.h"

namespace Qvpf {

namespace {

// Appends to `options` and leaves them untouched on failure. A target that is missing or of
// another kind makes the cast null, which counts as failure.
bool AppendMacroOptions(CDXDAccess* access, CCstDMM* model, const std::string& macro, const std::string& feature,
                        std::vector<std::string>& options) {
  std::unique_ptr<CTarget> target(CreateCstTarget(feature, macro, access, model));
  auto* macroTarget = dynamic_cast<CTarget_Macro*>(target.get());
  CstOptionSet result;
  if (!macroTarget || !macroTarget->GetOwnOptions(result)) return false;
  options.insert(options.end(), result.begin(), result.end());
  return true;
}

// Copies the records by value, so that callers can clear or refill the object the pointers came
// from and still use them.
std::vector<CstSettingRecord> Copy(const std::vector<CstSettingRecord*>& records) {
  std::vector<CstSettingRecord> copy;
  for (const CstSettingRecord* record : records) copy.push_back(*record);
  return copy;
}

// Features the forced pass adds come after the others; the list is handed on ordered by feature
// like the overlay it was copied from.
void SortByFeature(CFinalSolutionsInfo& solutions) {
  std::vector<CstSettingRecord> entries = Copy(solutions.GetEntries());
  std::stable_sort(entries.begin(), entries.end(),
                   [](const CstSettingRecord& a, const CstSettingRecord& b) { return a.feature < b.feature; });
  solutions.Clear();
  for (const CstSettingRecord& entry : entries) solutions.SetSolution(entry.feature, entry.option);
}

}  // namespace

// ---- ICstHandler: resolution with the customised driver's locks ----

bool ICstHandler::ResolveAndCheckLocks(int a, int b, const std::string& feature, const std::string& option,
                                       CFinalSolutionsInfo& solutions) {
  // A change the rules already refuse returns here, without a lock check or a warning.
  if (!ResolveChange(a, b, feature, option, solutions)) return false;
  const bool result = CheckCustomizedLocks(feature, option, solutions);
  // The lock check runs CheckChange without clearing, which leaves options in the overlay; left
  // there, they would hide the model's values from later reads.
  if (CCstDMM* model = GetCstDMM()) model->ClearTentativeOptions();
  return result;
}

// True means that no lock stands in the way, possibly after `solutions` was cut down. False means
// refusal, with the warning set and PartialSolution telling whether the list now holds a
// substitute.
bool ICstHandler::CheckCustomizedLocks(const std::string& feature, const std::string&, CFinalSolutionsInfo& solutions) {
  CCstDMM* model = GetCstDMM();
  if (!model || !model->IsCustomizedDriver()) return true;
  const std::vector<CstSettingRecord> entries = Copy(solutions.GetEntries());
  // This pair passes before the locks are looked at, so even a locked MarginShiftPosition does not
  // stop an orientation change.
  if (feature == "Orientation" &&
      std::any_of(entries.begin(), entries.end(), [](const auto& e) { return e.feature == "MarginShiftPosition"; }))
    return true;
  std::vector<CstSettingRecord> locked;
  std::vector<CstSettingRecord> unlocked;
  for (const CstSettingRecord& entry : entries)
    (model->IsNotChangeFeature(entry.feature) ? locked : unlocked).push_back(entry);
  if (locked.empty()) return true;
  // A locked ImageOrder need not block MultipleUp: if the remaining changes also work with the
  // locked features left as they are, all locked entries are dropped from the list and the change
  // goes through.
  if (feature == "MultipleUp" &&
      std::any_of(locked.begin(), locked.end(), [](const auto& e) { return e.feature == "ImageOrder"; }) &&
      ValidateUnlockedSolutions(locked, unlocked)) {
    solutions.Clear();
    for (const CstSettingRecord& entry : unlocked) solutions.SetSolution(entry.feature, entry.option);
    return true;
  }
  MarkWarningKind(locked, solutions);
  std::string substitute;
  // The requested size stays refused even when a substitute is found; the list then carries just
  // that substitute. Otherwise the resolved list is left in place.
  if (feature == "PaperSize" && FindAllowedPaperSize(substitute)) {
    solutions.Clear();
    solutions.SetSolution("PaperSize", substitute);
    solutions.PartialSolution = true;
  } else {
    solutions.PartialSolution = false;
  }
  return false;
}

bool ICstHandler::ValidateUnlockedSolutions(const std::vector<CstSettingRecord>& locked,
                                            const std::vector<CstSettingRecord>& unlocked) {
  CCstDMM* model = GetCstDMM();
  model->ClearTentativeOptions();
  // All unlocked changes are set before the first check, so each is judged together with the
  // others and not against the model's old values.
  for (const CstSettingRecord& entry : unlocked) model->SetTentativeOption(entry.feature, entry.option);
  bool valid = std::all_of(unlocked.begin(), unlocked.end(),
                           [&](const auto& entry) { return IsSettingValid(entry.feature, entry.option); });
  // The option proposed for a locked feature is ignored; its current one is tested. If ImageOrder
  // stays at its value and that value needs a MultipleUp other than the one in `unlocked`,
  // SolutionsAgree fails and so does the whole attempt.
  for (const CstSettingRecord& entry : locked) {
    if (!valid) break;
    std::string current;
    valid = model->GetCurrentOption(entry.feature, current) == S_OK && IsSettingValid(entry.feature, current) &&
            SolutionsAgree(entry.feature, current, unlocked);
  }
  model->ClearTentativeOptions();
  return valid;
}

void ICstHandler::MarkWarningKind(const std::vector<CstSettingRecord>& locked, CFinalSolutionsInfo& solutions) {
  solutions.SetWarning(true);
  std::vector<std::string> installable;
  GetCstDMM()->GetOptionNames("InstallableOptionList", installable, 0);
  // One locked feature found in the installable list is enough; with an empty list the flag is
  // false.
  solutions.SetWarning115(std::any_of(locked.begin(), locked.end(), [&](const auto& entry) {
    return std::find(installable.begin(), installable.end(), entry.feature) != installable.end();
  }));
}

bool ICstHandler::FindAllowedPaperSize(std::string& substitute) {
  CCstDMM* model = GetCstDMM();
  std::string committed;
  // A committed size that is still valid needs no substitute, so the search ends with false.
  if (model->GetCommittedOption("PaperSize", committed) == S_OK && IsSettingValid("PaperSize", committed)) return false;
  std::vector<std::string> defaults;
  if (model->GetFeatureAttributeValues("PaperSize", "DefaultOption", defaults) != S_OK) return false;
  // The default is preferred; after it the first valid size in the model's order wins. An empty
  // default list goes on to that scan, but a failed read of the attribute has already ended the
  // search.
  if (!defaults.empty() && IsSettingValid("PaperSize", defaults.front())) {
    substitute = defaults.front();
    return true;
  }
  std::vector<std::string> sizes;
  model->GetOptionNames("PaperSize", sizes, 0);
  for (const std::string& size : sizes) {
    if (IsSettingValid("PaperSize", size)) {
      substitute = size;
      return true;
    }
  }
  return false;
}

bool ICstHandler::IsOptionSelectable(const std::string& feature, const std::string& option) {
  CCstOptionsInfo info;
  GetOptionsInfo(0, 0, feature, info);
  // The first entry for the option decides, and an option without a state counts as selectable.
  for (const CstOptionState& state : info.GetEntries())
    if (state.option == option) return IsChangeAllowed(state.level);
  return true;
}

bool ICstHandler::IsSettingValid(const std::string& feature, const std::string& option) {
  if (!IsOptionSelectable(feature, option)) return false;
  CWhyCstInfo why;
  // Passing false for `clear` keeps the options ValidateUnlockedSolutions has set for its next
  // checks. The verdict comes from the states of the option and of the reasons, not from the level
  // in `why`.
  CheckChange(0, 0, feature, option, why, false);
  const std::vector<CstSettingRecord> reasons = Copy(why.GetReasons());
  return std::all_of(reasons.begin(), reasons.end(),
                     [&](const auto& reason) { return IsOptionSelectable(reason.feature, reason.option); });
}

bool ICstHandler::SolutionsAgree(const std::string& feature, const std::string& option,
                                 const std::vector<CstSettingRecord>& entries) {
  CWhyCstInfo why;
  CheckChange(0, 0, feature, option, why, false);
  // A conflict needs the same feature with a different option; solutions for features absent from
  // `entries` are passed over.
  for (const CstSettingRecord* solution : why.GetSolutions())
    for (const CstSettingRecord& entry : entries)
      if (entry.feature == solution->feature && entry.option != solution->option) return false;
  return true;
}

// ---- CCstHandler ----

bool CCstHandler::Initialize(CDeviceModelMgr* manager) {
  if (!description_ || !manager) return false;
  // Both objects must exist before the loading below, which hands their pointers to every array. A
  // keyword that cannot be enumerated leaves its list empty and does not fail Initialize.
  access_ = std::make_unique<CDXDAccess>(description_);
  model_ = std::make_unique<CCstDMM>(manager);
  LoadConstraintsArrays();
  LoadForcedConstraintsArrays();
  return true;
}

void CCstHandler::LoadArrays(const char* keyword, std::vector<std::unique_ptr<CConstraintsArray>>& arrays) {
  std::vector<DxdNodeHandle> nodes;
  // By node: arrays may share a name.
  if (description_->EnumNodes(nullptr, keyword, nodes) != S_OK) return;
  for (const DxdNodeHandle& node : nodes)
    arrays.emplace_back(CreateConstraintsArray(access_.get(), model_.get(), node));
}

void CCstHandler::LoadConstraintsArrays() { LoadArrays("*ConstraintsArray:", arrays_); }

void CCstHandler::LoadForcedConstraintsArrays() { LoadArrays("*ForcedConstraintsArray:", forcedArrays_); }

void CCstHandler::BindDeviceModel(CDeviceModelMgr* manager) {
  // The view object stays the same and just changes its manager, so the arrays made with its
  // pointer need no reload. The cached feature states remain those of the last
  // RefreshFeaturesInfo.
  if (model_) model_->BindDeviceModel(manager);
}

bool CCstHandler::EvaluateArrays(int, int, const std::string& feature, const std::string& option, CWhyCstInfo& why,
                                 bool forced, bool clear) {
  // Read before the trial option replaces it. With an empty overlay and A=1 in the model, trying
  // A=2 ends with A=1 in the overlay; a feature that had no readable option is erased instead.
  std::string previous;
  const bool hadPrevious = model_->GetCurrentOption(feature, previous) == S_OK;
  model_->SetTentativeOption(feature, option);
  for (const auto& array : forced ? forcedArrays_ : arrays_) array->EvaluateChange(feature, option, why);
  if (hadPrevious) {
    model_->SetTentativeOption(feature, previous);
  } else {
    model_->EraseTentativeOption(feature);
  }
  if (clear) model_->ClearTentativeOptions();
  return true;
}

bool CCstHandler::CheckChange(int a, int b, const std::string& feature, const std::string& option, CWhyCstInfo& why,
                              bool clear) {
  if (!model_) return true;
  // With `clear` set this pass already empties the overlay, so the normal pass sees the model plus
  // the tried option.
  EvaluateArrays(a, b, feature, option, why, true, clear);
  if (why.GetLevel() != 0) return true;
  EvaluateArrays(a, b, feature, option, why, false, clear);
  return true;
}

bool CCstHandler::CheckChangeWithSwitchMap(int a, int b, const std::string& feature, const std::string& option,
                                           CWhyCstInfo& why) {
  if (!model_) return true;
  CMacroSwitchMap map;
  model_->SetMacroSwitchMap(&map);
  EvaluateArrays(a, b, feature, option, why, true, true);
  EvaluateArrays(a, b, feature, option, why, false, true);
  // The map lives on this stack frame, so the view must let go of it before the return.
  model_->SetMacroSwitchMap(nullptr);
  return true;
}

bool CCstHandler::ApplyChange(int a, int b, const std::string& feature, const std::string& option, bool forced,
                              unsigned depth) {
  // Depths 0 to 19 are worked and 20 is refused, which stops rules that keep forcing each other to
  // different options.
  if (depth >= kMaxCstChangeDepth) return false;
  // A solution already in force ends its branch: if A=1 needs B=3 and B=3 needs A=1, the second
  // visit to A stops here. The request itself, at depth 0, is evaluated even when it is already
  // current.
  if (depth > 0) {
    std::string current;
    if (model_->GetCurrentOption(feature, current) == S_OK && current == option) return true;
  }
  CWhyCstInfo why;
  EvaluateArrays(a, b, feature, option, why, forced, false);
  if (!IsChangeAllowed(why.GetLevel())) return false;
  // EvaluateArrays has put the old option back, so the accepted one is set again, and before the
  // recursion, whose rules and cycle test must see it.
  model_->SetTentativeOption(feature, option);
  // Level 0 ends here, and so do levels such as 6 that are allowed but carry no solutions.
  if (!NeedsSolutions(why.GetLevel())) return true;
  const std::vector<CstSettingRecord> solutions = Copy(why.GetSolutions());
  for (const CstSettingRecord& solution : solutions)
    if (!ApplyChange(a, b, solution.feature, solution.option, forced, depth + 1)) return false;
  return true;
}

bool CCstHandler::ResolveChange(int a, int b, const std::string& feature, const std::string& option,
                                CFinalSolutionsInfo& solutions) {
  if (!model_) return false;
  // Starting empty makes the overlay afterwards hold the changes of this request alone.
  model_->ClearTentativeOptions();
  bool result = false;
  if (ApplyChange(a, b, feature, option, false, 0)) {
    for (const auto& [f, o] : model_->GetTentativeOptions()) solutions.SetSolution(f, o);
    // A rule further down the chain may have set the requested feature to something else. When
    // this fails, `solutions` still holds entries, so callers must go by the return value.
    result = solutions.Contains(feature, option);
    if (result) {
      // Makes a forced refusal visible. With A=1 in the model and A=2 requested, a refused A=2 now
      // leaves A=1 in the overlay for the second copy; without the erase, A=2 would be restored as
      // the previous option.
      model_->EraseTentativeOption(feature);
      const std::vector<CstSettingRecord> entries = Copy(solutions.GetEntries());
      for (const CstSettingRecord& entry : entries) ApplyChange(a, b, entry.feature, entry.option, true, 0);
      for (const auto& [f, o] : model_->GetTentativeOptions()) solutions.SetSolution(f, o);
      SortByFeature(solutions);
      result = solutions.Contains(feature, option);
    }
  }
  model_->ClearTentativeOptions();
  return result;
}

bool CCstHandler::GetFeaturesInfo(int, int, CCstFeaturesInfo& info) {
  CCstFeaturesInfo forced;
  for (const auto& array : arrays_) array->CollectFeatureStates(info);
  for (const auto& array : forcedArrays_) array->CollectFeatureStates(forced);
  info.Merge(forced);
  return true;
}

bool CCstHandler::GetOptionsInfo(int, int, const std::string& feature, CCstOptionsInfo& info) {
  CCstOptionsInfo forced;
  for (const auto& array : arrays_) array->CollectOptionStates(feature, info);
  for (const auto& array : forcedArrays_) array->CollectOptionStates(feature, forced);
  info.Merge(forced);
  return true;
}

void CCstHandler::RefreshFeaturesInfo() {
  // GetFeaturesInfo does not empty the list it is given, so the old states must go first.
  featureStates_.Clear();
  GetFeaturesInfo(0, 0, featureStates_);
  // A tree asks for every feature after each refresh: index the states once. The first entry of a
  // feature wins, as a scan of the list would find it.
  stateIndex_.clear();
  for (const CstFeatureState& state : featureStates_.GetEntries()) stateIndex_.emplace(state.feature, state.level);
}

int CCstHandler::GetFeatureState(const std::string& feature) {
  const auto it = stateIndex_.find(feature);
  return it == stateIndex_.end() ? 0 : it->second;
}

bool CCstHandler::EvaluateMacro(const std::string& macro, const std::string& feature,
                                std::vector<std::string>& options) {
  return AppendMacroOptions(access_.get(), model_.get(), macro, feature, options);
}

std::unique_ptr<CConstraintAction> CCstHandler::GetAction(const std::string& feature, const std::string& option,
                                                          CWhyCstInfo& why) {
  // This check empties the overlay, so tentative options set earlier are gone afterwards; `why`
  // stays filled for the caller.
  WhyConstrained(0, 0, feature, option, why);
  return CreateCstAction(why.GetLevel());
}

bool CCstHandler::IsChangeAllowed(int level) {
  return level != kCstLevelNotAllow && level != kCstLevelDimout && level != kCstLevelHide;
}

bool CCstHandler::NeedsSolutions(int level) { return level >= 1 && level <= 4; }

CCstHandler* CreateCstHandler(CDeviceDescription_PlugIn* description, CDeviceModelMgr* manager) {
  auto handler = std::make_unique<CCstHandler>(description);
  // On success the caller owns the raw pointer; on failure the handler is destroyed here.
  return handler->Initialize(manager) ? handler.release() : nullptr;
}

std::unique_ptr<ICstModelHandler> MakeCstModelHandler(CDeviceDescription_PlugIn* description,
                                                      CDeviceModelMgr* manager) {
  return std::unique_ptr<ICstModelHandler>(CreateCstHandler(description, manager));
}

bool EvaluateCstMacro(CDeviceDescription_PlugIn* description, CDeviceModelMgr* manager, const std::string& macro,
                      const std::string& feature, std::vector<std::string>& options) {
  if (!description || !manager) return false;
  CDXDAccess access(description);
  // A fresh view has an empty overlay, so the macro is evaluated on the manager's own options,
  // whereas CCstHandler::EvaluateMacro also sees tentative ones. No rule arrays are loaded for
  // this.
  CCstDMM model(manager);
  return AppendMacroOptions(&access, &model, macro, feature, options);
}

}  // namespace Qvpf
