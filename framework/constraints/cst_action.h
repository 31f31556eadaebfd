// The constraint actions: what a change of one setting does once the rules have given it a level.
// A level-0 change is set directly; levels 1 to 4 resolve the change into its final solutions and
// apply them silently, after informing the user, after asking the user or after a confirmation;
// level 5 refuses with a message; levels 6 to 9 refuse without one. Actions are made per change by
// CreateCstAction (or ICstHandler::GetAction) and deleted by the caller after Execute.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"

namespace Qvpf {

class CDeviceModelMgr;
class ICstHandler;
class CCstMessageCreator;

// Level of each action kind.
constexpr int kCstLevelNormal = 0;
constexpr int kCstLevelSilentChange = 1;
constexpr int kCstLevelChange = 2;
constexpr int kCstLevelSelectionChange = 3;
constexpr int kCstLevelSelection = 4;

class CConstraintAction {
 public:
  explicit CConstraintAction(int level) : level_(level) {}
  CConstraintAction(const CConstraintAction&) = delete;
  CConstraintAction& operator=(const CConstraintAction&) = delete;
  virtual ~CConstraintAction() = default;

  // Makes the change of `feature` to `option` in `manager` as the level asks, with the messages of
  // `creator`; true when the change was made. `why` is what checking the change gave.
  virtual bool Execute(const std::string& feature, const std::string& option, CDeviceModelMgr* manager,
                       CWhyCstInfo* why, ICstHandler* handler, CCstMessageCreator* creator) = 0;
  // The change without any message: resolved through `handler` and applied.
  virtual bool ResolveAndApply(const std::string& feature, const std::string& option, CDeviceModelMgr* manager,
                               ICstHandler* handler);
  // Sets each entry in order; a setting the model refuses is passed over. Always true.
  virtual bool ApplySolutions(CDeviceModelMgr* manager, const std::vector<CstSettingRecord*>& entries);

  int GetLevel() const { return level_; }

 protected:
  // Resolves the change into `solutions`. On failure it applies a substitute the lock check found,
  // shows the lock warning the resolution asks for and answers false.
  bool Resolve(const std::string& feature, const std::string& option, CDeviceModelMgr* manager, ICstHandler* handler,
               CCstMessageCreator* creator, CFinalSolutionsInfo& solutions);

 private:
  int level_;
};

class CConstraintAction_Normal : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  bool Execute(const std::string& feature, const std::string& option, CDeviceModelMgr* manager, CWhyCstInfo* why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
  bool ResolveAndApply(const std::string& feature, const std::string& option, CDeviceModelMgr* manager,
                       ICstHandler* handler) override;
};

class CConstraintAction_SilentChange : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  bool Execute(const std::string& feature, const std::string& option, CDeviceModelMgr* manager, CWhyCstInfo* why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
};

// Informs the user of the changes made with the change when warnings are shown.
class CConstraintAction_Change : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  bool Execute(const std::string& feature, const std::string& option, CDeviceModelMgr* manager, CWhyCstInfo* why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
};

// Asks the user, with the reasons and the changes, when warnings are shown; a refusal changes
// nothing. A type-3 message that cannot ask (no message, or not one that asks) counts as a refusal.
class CConstraintAction_SelectionChange : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  bool Execute(const std::string& feature, const std::string& option, CDeviceModelMgr* manager, CWhyCstInfo* why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
};

// Confirms through the type-4 message whether or not warnings are shown; no message is a refusal.
class CConstraintAction_Selection : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  bool Execute(const std::string& feature, const std::string& option, CDeviceModelMgr* manager, CWhyCstInfo* why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
};

// Refuses with the type-5 message, which lists the reasons.
class CConstraintAction_NotAllow : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  bool Execute(const std::string& feature, const std::string& option, CDeviceModelMgr* manager, CWhyCstInfo* why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
  bool ResolveAndApply(const std::string& feature, const std::string& option, CDeviceModelMgr* manager,
                       ICstHandler* handler) override;
};

// Levels 6 to 9 (and any level outside 0 to 9): refused, nothing shown.
class CConstraintAction_NoSolution : public CConstraintAction {
 public:
  using CConstraintAction::CConstraintAction;
  bool Execute(const std::string& feature, const std::string& option, CDeviceModelMgr* manager, CWhyCstInfo* why,
               ICstHandler* handler, CCstMessageCreator* creator) override;
  bool ResolveAndApply(const std::string& feature, const std::string& option, CDeviceModelMgr* manager,
                       ICstHandler* handler) override;
};

// The action of a level; the caller owns it.
std::unique_ptr<CConstraintAction> CreateCstAction(int level);

}  // namespace Qvpf
