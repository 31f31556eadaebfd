// The watermark choice of the Layout/Watermark and Watermark/Form tabs.
//
// - CDspInfo_WaterMarkList: entry 0 is "no watermark" (the display name of "Watermark"'s default
//   option), then one entry per name of the watermark list; entries are matched by display name and
//   carry no option names. Loading the value selects the entry of "wmName"; a name the list lacks
//   selects entry 0 and, unless the user store could not be read whole, resets the watermark settings. Choosing an entry loads that watermark into
//   the settings and sets "Watermark" to "None" through the rules.
// - CMenuItems_Watermark: the menu of the list, its current entry checked.
// - CMenuAction_NewWM / _EditWM / _DelWM: New opens the editor for a new watermark while the list has
//   room, else message 29; Edit opens it for the current one; Delete asks (message 36) and deletes
//   the current user watermark. New and Delete are dimmed without permission to change settings,
//   Delete also while a predefined watermark is current.
// - CEditBox_WatermarkSummary: "wmName", or the no-watermark name; it opens "MN_SelectWatermark"
//   unless the page's "BTN_T006_Watermark" is disabled or missing.
// - ReconcileCurrentWatermark: on tab activation, a changed user watermark is stored or restored as
//   the user answers (message 31, asked at every activation while they differ); a watermark that no
//   store knows is saved to the user's list when there is room, else reset (message 32 either way).
#pragma once

#include <string>

#include "platform/user/window_types.h"
#include "ui/controls/menu_items.h"
#include "ui/controls/summary_edit_box.h"
#include "ui/core/ctrlbase/dsp_info.h"

namespace Qvpf {

class CWaterMarkList;

class CDspInfo_WaterMarkList : public CDspInfo_Select {
 public:
  CDspInfo_WaterMarkList(IDataMgr_UI* dataMgr, ICstHandler* handler, CWaterMarkList* list)
      : CDspInfo_Select(dataMgr, handler), list_(list) {}

  bool BindFeature(const std::string& feature) override;
  bool UpdateOptionStates() override;
  bool LoadValue() override;
  bool StoreValue() override { return false; }
  bool SelectIndex(CCstMessageCreator* creator, unsigned visible) override;

  virtual void RebuildEntries();

 private:
  CWaterMarkList* list_;
  std::string nameFeature_ = "wmName";
  // Whether the last reading of the names had the whole user store.
  bool namesComplete_ = true;
};

class CMenuItems_Watermark : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;
  int BuildMenu() override;
  // A watermark's name as the menu shows it: its "&" doubled, so "R&D" is no accelerator.
  std::u16string GetItemText(unsigned index) override;
};

class CMenuAction_NewWM : public CMenuAction {
 public:
  CMenuAction_NewWM(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName,
                    UINT firstCommandId);
  ~CMenuAction_NewWM() override;
  bool OnMenuCommand(UINT commandId) override;
  UINT GetItemState() override;

 protected:
  // The process's list, fetched on first use: making the entry never builds the stores.
  CWaterMarkList* List();

 private:
  CWaterMarkList* list_ = nullptr;
};

class CMenuAction_EditWM : public CMenuAction_NewWM {
 public:
  using CMenuAction_NewWM::CMenuAction_NewWM;
  ~CMenuAction_EditWM() override;
  bool OnMenuCommand(UINT commandId) override;
  UINT GetItemState() override { return CMenuAction::GetItemState(); }
};

class CMenuAction_DelWM : public CMenuAction_NewWM {
 public:
  using CMenuAction_NewWM::CMenuAction_NewWM;
  ~CMenuAction_DelWM() override;
  bool OnMenuCommand(UINT commandId) override;
  UINT GetItemState() override;
};

class CEditBox_WatermarkSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  std::string GetSummaryMenuName() override;
};

// New: while the list has room, "IsNewWatermark" becomes "True" and the answer is true (the caller
// opens the editor); a full list shows message 29 with the user capacity instead.
bool PrepareNewWatermark(IDataMgr_UI* dataMgr, CWaterMarkList* list, HWND owner);
// Delete: message 36 for "wmName", then the delete of that watermark; S_FALSE when the user
// declined, else the delete's result.
HRESULT AskAndDeleteWatermark(IDataMgr_UI* dataMgr, CWaterMarkList* list, HWND owner);
// Whether the chosen watermark cannot be deleted: none is chosen ("wmName" empty), or it is a
// predefined one, which belongs to the description.
bool IsNoUserWatermarkChosen(IDataMgr_UI* dataMgr, CWaterMarkList* list);

// The editor's preview follows the job: its colour default, the job's paper and orientation.
void SetWatermarkPreviewDefaults(IDataMgr_UI* dataMgr);
void ReconcileCurrentWatermark(IDataMgr_UI* dataMgr, HWND owner);

// Fills the maker tables with the classes above. Called by RegisterDialogClasses.
void RegisterWatermarkClasses();

}  // namespace Qvpf
