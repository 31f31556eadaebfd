// CCtrlBase: the base of every control object on the pages and dialogs. A control ties its dialog
// item (the layout item's "Resource") and an optional caption item ("Title") of its page to one
// feature of the device model.
//
// Declared here with the answers the base gives on its own: the item ids and windows resolved at
// construction, the show-and-enable by display state, the message handlers that do nothing, the
// field accessors and the tooltip switch. What needs a feature binding (Initialize, the refresh,
// tooltip text, hot keys, context menu and help) is left to the concrete controls: those slots are
// pure here, so a page holds only controls that implement them.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

namespace Qvpf {

class CMsgInfo;
class CSystemUIInfo;
class CToolTip;
class IDataMgr_UI;

class CCtrlBase {
 public:
  // Resolves the control item from the layout item's "Resource" and the caption item from its
  // "Title" (ids 0 and null windows when missing) and counts the live control.
  CCtrlBase(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName, int textId);
  CCtrlBase(const CCtrlBase&) = delete;
  CCtrlBase& operator=(const CCtrlBase&) = delete;
  virtual ~CCtrlBase();

  // Binds the control to its feature and registers it with the tooltip (may be null); false hides
  // it and the page drops it.
  virtual bool Initialize(CToolTip* toolTip) = 0;
  // SW_HIDE for state 7, SW_SHOW otherwise; enabled unless 6 or 7. On `window` alone, or on the
  // control item and then the caption item. The last EnableWindow's answer, 0 without a caption.
  virtual BOOL ShowByState(int state, HWND window);
  virtual bool HasCtrlID(UINT id) const { return id != 0 && id == ctrlId_; }
  virtual bool IsCtrlWindow(HWND window) const { return window && window == ctrlWindow_; }
  virtual bool IsTitleWindow(HWND window) const { return window && window == titleWindow_; }
  virtual bool Validate() { return true; }
  virtual bool Revalidate() { return Validate(); }
  virtual LRESULT OnPageDeactivate(CMsgInfo*) { return 0; }
  virtual LRESULT OnPageActivate(CMsgInfo*) { return 0; }
  virtual LRESULT UpdateFromDspInfo(CMsgInfo* message) = 0;
  virtual LRESULT OnCommand(CMsgInfo*) { return 0; }
  virtual LRESULT OnHScroll(CMsgInfo*) { return 0; }
  virtual LRESULT OnGetToolTipText(CMsgInfo* message) = 0;
  virtual LRESULT OnDateTimeChange(CMsgInfo*) { return 0; }
  virtual LRESULT OnDeltaPos(CMsgInfo*) { return 0; }
  virtual LRESULT OnDrawItem(CMsgInfo*) { return 0; }
  virtual LRESULT OnCtlColorStatic(CMsgInfo*) { return 0; }
  virtual LRESULT OnClick(CMsgInfo*) { return 0; }
  virtual LRESULT OnDblClk(CMsgInfo*) { return 0; }
  virtual LRESULT OnItemChanged(CMsgInfo*) { return 0; }
  virtual LRESULT OnListKeyDown(CMsgInfo*) { return 0; }
  virtual LRESULT OnContextMenu(CMsgInfo* message) = 0;
  virtual LRESULT OnHelp(CMsgInfo* message) = 0;
  // False only when the setting "pfsst_UseToolTip" reads "Off".
  virtual bool IsToolTipEnabled();
  virtual std::string GetHotKeys() = 0;

  CSystemUIInfo* GetContext() const { return context_; }
  IDataMgr_UI* GetDataMgr() const { return dataMgr_; }
  const std::string& GetLayoutName() const { return layoutName_; }
  HWND GetDlgWindow() const { return dialog_; }
  HWND GetCtrlWindow() const { return ctrlWindow_; }
  HWND GetTitleWindow() const { return titleWindow_; }
  UINT GetCtrlID() const { return ctrlId_; }
  UINT GetTitleID() const { return titleId_; }
  void SetTextID(int id) { textId_ = id; }
  int GetTextID() const { return textId_; }
  void SetCachedText(std::u16string text) { cachedText_ = std::move(text); }
  const std::u16string& GetCachedText() const { return cachedText_; }
  // The layout item's "*HelpTopic:", empty when absent.
  std::string GetHelpTopic();

  // Controls alive in the process.
  static LONG LiveControlCount();

 private:
  CSystemUIInfo* context_;
  IDataMgr_UI* dataMgr_;
  HWND dialog_;
  HWND titleWindow_ = nullptr;
  UINT titleId_ = 0;
  HWND ctrlWindow_ = nullptr;
  UINT ctrlId_ = 0;
  std::string layoutName_;
  std::u16string cachedText_;
  int textId_;
};

}  // namespace Qvpf
