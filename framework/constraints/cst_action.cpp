#include "framework/constraints/cst_action.h"

#include "framework/constraints/cst_handler_interface.h"
#include "framework/constraints/cst_message_creator.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"

namespace Qvpf {
namespace {

const std::vector<CstSettingRecord*>& Reasons(const CWhyCstInfo* why) {
  static const std::vector<CstSettingRecord*> none;
  return why ? why->GetReasons() : none;
}

std::string MessageKey(const CWhyCstInfo* why) { return why ? why->GetMessageKey() : std::string(); }

std::unique_ptr<CCstMessage> ByType(CCstMessageCreator* creator, int type, const CWhyCstInfo* why) {
  return creator ? creator->CreateByType(type, MessageKey(why)) : nullptr;
}

}  // namespace

bool CConstraintAction::ApplySolutions(CDeviceModelMgr* manager, const std::vector<CstSettingRecord*>& entries) {
  if (!manager) return true;
  for (const CstSettingRecord* entry : entries) {
    if (entry) manager->SetCurrentOption(entry->feature, entry->option);
  }
  return true;
}

bool CConstraintAction::ResolveAndApply(const std::string& feature, const std::string& option, CDeviceModelMgr* manager,
                                        ICstHandler* handler) {
  if (!manager || !handler) return false;
  CFinalSolutionsInfo solutions;
  if (handler->ResolveAndCheckLocks(0, 0, feature, option, solutions))
    return ApplySolutions(manager, solutions.GetEntries());
  if (solutions.PartialSolution) ApplySolutions(manager, solutions.GetEntries());
  return false;
}

bool CConstraintAction::Resolve(const std::string& feature, const std::string& option, CDeviceModelMgr* manager,
                                ICstHandler* handler, CCstMessageCreator* creator, CFinalSolutionsInfo& solutions) {
  if (!manager || !handler) return false;
  if (handler->ResolveAndCheckLocks(0, 0, feature, option, solutions)) return true;
  // Refused: only a substitute the lock check found is applied, then the lock is explained.
  if (solutions.PartialSolution) ApplySolutions(manager, solutions.GetEntries());
  if (solutions.GetWarning() && creator) {
    if (std::unique_ptr<CCstMessage> message =
            creator->CreateByKey(solutions.GetWarning115() ? "WARNING_115" : "WARNING_113"))
      message->Show();
  }
  return false;
}

bool CConstraintAction_Normal::Execute(const std::string& feature, const std::string& option, CDeviceModelMgr* manager,
                                       CWhyCstInfo*, ICstHandler*, CCstMessageCreator*) {
  return manager && manager->SetCurrentOption(feature, option) == S_OK;
}

bool CConstraintAction_Normal::ResolveAndApply(const std::string& feature, const std::string& option,
                                               CDeviceModelMgr* manager, ICstHandler*) {
  return manager && manager->SetCurrentOption(feature, option) == S_OK;
}

bool CConstraintAction_SilentChange::Execute(const std::string& feature, const std::string& option,
                                             CDeviceModelMgr* manager, CWhyCstInfo*, ICstHandler* handler,
                                             CCstMessageCreator* creator) {
  CFinalSolutionsInfo solutions;
  if (!Resolve(feature, option, manager, handler, creator, solutions)) return false;
  return ApplySolutions(manager, solutions.GetEntries());
}

bool CConstraintAction_Change::Execute(const std::string& feature, const std::string& option, CDeviceModelMgr* manager,
                                       CWhyCstInfo* why, ICstHandler* handler, CCstMessageCreator* creator) {
  CFinalSolutionsInfo solutions;
  if (!Resolve(feature, option, manager, handler, creator, solutions)) return false;
  if (IsWarningDisplayingShow(manager)) {
    // The user is only told; the change is made whatever the answer.
    if (std::unique_ptr<CCstMessage> message = ByType(creator, kCstMessageChange, why))
      message->ShowSolutions(feature, option, solutions.GetEntries());
  }
  return ApplySolutions(manager, solutions.GetEntries());
}

bool CConstraintAction_SelectionChange::Execute(const std::string& feature, const std::string& option,
                                                CDeviceModelMgr* manager, CWhyCstInfo* why, ICstHandler* handler,
                                                CCstMessageCreator* creator) {
  CFinalSolutionsInfo solutions;
  if (!Resolve(feature, option, manager, handler, creator, solutions)) return false;
  if (IsWarningDisplayingShow(manager)) {
    // Only a message that asks can give consent; any other answer to type 3 leaves the user
    // unasked, so the change is not made.
    std::unique_ptr<CCstMessage> message = ByType(creator, kCstMessageSelectionChange, why);
    auto* ask = dynamic_cast<CCstMessage_08*>(message.get());
    if (!ask || !ask->ShowSolutionsWithReasons(feature, option, Reasons(why), solutions.GetEntries())) return false;
  }
  return ApplySolutions(manager, solutions.GetEntries());
}

bool CConstraintAction_Selection::Execute(const std::string& feature, const std::string& option,
                                          CDeviceModelMgr* manager, CWhyCstInfo* why, ICstHandler* handler,
                                          CCstMessageCreator* creator) {
  CFinalSolutionsInfo solutions;
  if (!Resolve(feature, option, manager, handler, creator, solutions)) return false;
  std::unique_ptr<CCstMessage> message = ByType(creator, kCstMessageSelection, why);
  if (!message || !message->ShowSolutions(feature, option, solutions.GetEntries())) return false;
  return ApplySolutions(manager, solutions.GetEntries());
}

bool CConstraintAction_NotAllow::Execute(const std::string& feature, const std::string& option, CDeviceModelMgr*,
                                         CWhyCstInfo* why, ICstHandler*, CCstMessageCreator* creator) {
  if (std::unique_ptr<CCstMessage> message = ByType(creator, kCstMessageNotAllow, why))
    message->ShowSolutions(feature, option, Reasons(why));
  return false;
}

bool CConstraintAction_NotAllow::ResolveAndApply(const std::string&, const std::string&, CDeviceModelMgr*,
                                                 ICstHandler*) {
  return false;
}

bool CConstraintAction_NoSolution::Execute(const std::string&, const std::string&, CDeviceModelMgr*, CWhyCstInfo*,
                                           ICstHandler*, CCstMessageCreator*) {
  return false;
}

bool CConstraintAction_NoSolution::ResolveAndApply(const std::string&, const std::string&, CDeviceModelMgr*,
                                                   ICstHandler*) {
  return false;
}

std::unique_ptr<CConstraintAction> CreateCstAction(int level) {
  switch (level) {
    case kCstLevelNormal: return std::make_unique<CConstraintAction_Normal>(level);
    case kCstLevelSilentChange: return std::make_unique<CConstraintAction_SilentChange>(level);
    case kCstLevelChange: return std::make_unique<CConstraintAction_Change>(level);
    case kCstLevelSelectionChange: return std::make_unique<CConstraintAction_SelectionChange>(level);
    case kCstLevelSelection: return std::make_unique<CConstraintAction_Selection>(level);
    case kCstLevelNotAllow: return std::make_unique<CConstraintAction_NotAllow>(level);
    default: return std::make_unique<CConstraintAction_NoSolution>(level);
  }
}

}  // namespace Qvpf
