// ui/core/pages: the display objects (tabs, dialogs, tree tabs), the property sheets and the dialog
// commands; the pages open the controls' dialogs for them (data/dialog_opener.h).
//
// Display objects: the run-time twins of the page-level layouts. CDspBase holds what every display
// object has (context, data manager, layout name, permission, owner window, page handle, queued
// objects); CDspBasic adds the page window with its template, title, tooltip and controls, and
// routes each window message to the control it concerns; CDspTab is a tab of the host's sheet with
// the common sheet's page life cycle.
//
// Tab life cycle: the factory makes it and Create adds its page to the host's sheet. WM_INITDIALOG
// prepares the settings and creates the controls; PSN_SETACTIVE stores "CurrentDisplay", resets the
// units, refreshes the constraint states and activates the controls (focus item included);
// WM_APP+1 after a change marks the sheet changed and refreshes the controls; PSN_KILLACTIVE keeps
// the page while a control does not validate; PSN_APPLY reports CPSUI_OK for the page through the
// common sheet once every control validates; WM_APP+2 runs the queued objects and the job-type
// input check. The property-sheet object deletes the tab; its controls and activation context go
// with it, and a page window that outlives it no longer reaches it.
//
// A layout name the layout handler does not know throws std::invalid_argument out of the
// operations that look it up; the page procedure catches it and answers 0.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/user/property_sheet.h"
#include "platform/user/window_types.h"
#include "ui/core/ctrlbase/ctrl_base.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/tool_tip.h"

namespace Qvpf {

class IDialogOpener;

class CSystemUIInfo;
class IDataMgr_UI;

// The recorder call of RecordControls.
inline constexpr const char* kControlRecordCall = "ControlRecord";

// Notification codes the pages route that the window stand-in does not name.
inline constexpr UINT kDtnDateTimeChange = static_cast<UINT>(-759);
inline constexpr UINT kLvnKeyDown = static_cast<UINT>(-155);
inline constexpr UINT kLvnItemChanged = static_cast<UINT>(-101);
inline constexpr UINT kNmClick = static_cast<UINT>(-2);
inline constexpr UINT kWmQueryNewPalette = 0x030F;
inline constexpr UINT kWmPaletteChanged = 0x0311;

// Something a page runs once its window exists (WM_APP+2).
class CQueuedObject {
 public:
  virtual ~CQueuedObject() = default;
  virtual void Run() = 0;
};

// The poster check the opening runs (feature "DocProp", option "OPEN"): the dialogs' library
// registers it, the core only calls it. Process-wide; null registers none.
using PosterCheckHook = void (*)(IDataMgr_UI* dataMgr, HWND owner, const std::string& feature,
                                 const std::string& option);
void SetPosterCheckHook(PosterCheckHook hook);

// The device's auto-configuration the opening runs when bidirectional communication is on: the
// controls' library registers it, the core only calls it. Process-wide; null registers none.
using DeviceAutoConfigHook = void (*)(IDataMgr_UI* dataMgr, HWND owner);
void SetDeviceAutoConfigHook(DeviceAutoConfigHook hook);

class CDspBase {
 public:
  CDspBase(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify);
  CDspBase(const CDspBase&) = delete;
  CDspBase& operator=(const CDspBase&) = delete;
  virtual ~CDspBase();

  // Adds the page to the host's sheet; the host's page handle, 0 when refused.
  virtual LONG_PTR Create() = 0;
  virtual void SetOwnerWindow(HWND window) { owner_ = window; }
  virtual const std::string& GetLayoutName() const { return layoutName_; }
  virtual CSystemUIInfo* GetContext() const { return context_; }
  virtual IDataMgr_UI* GetDataMgr() const { return dataMgr_; }
  virtual HWND GetOwnerWindow() const { return owner_; }
  virtual bool CanModify() const { return mayModify_ != 0; }
  virtual LONG_PTR GetPageHandle() const { return pageHandle_; }
  virtual void SetPageHandle(LONG_PTR handle) { pageHandle_ = handle; }
  // The settings work of the first page to open (prepare_settings.cpp): with `checkLoaded` it does
  // nothing once the model's settings are loaded. Otherwise `window` becomes the context's window,
  // the context computes the store kind of the program that opened the sheet (its host kind), the
  // stale document-property files of the printer go, the settings and the security-marking block
  // of that kind are loaded, the opening adjustments below run, and the user's decimal separator
  // is stored as "DecimalComma".
  virtual void PrepareSettings(bool checkLoaded, HWND window);
  // False when "pfsst_UseToolTip" reads "Off".
  virtual bool IsToolTipOn();
  virtual void DeleteQueued() { queued_.clear(); }

  void Queue(std::unique_ptr<CQueuedObject> object) { queued_.push_back(std::move(object)); }
  std::size_t QueuedCount() const { return queued_.size(); }

  // ---- What the opening decides with (prepare_settings.cpp) ----
  // The value a feature returns to: its customised default; else the option the model derives from
  // the printer's own DEVMODE (PRINTER_INFO_2), no value when it derives none; else, for a printer
  // without one, its first "DefaultOption". False when there is no value.
  bool DefaultValueOf(const std::string& feature, std::string& value);
  // "PDLKind" "QNT", "JobType" "SamplePrint" and "Copies" "1".
  bool IsSampleWithOneCopy();
  // A sample or secure job on QNT without a user id, unless the customisation or the administrator
  // chose that job type: then the user id is asked for by its own dialog, not reset here.
  bool NeedsUserIdReset();
  // The feature's current value is held by a setting of a printer property (its "*Featuretype:"),
  // named among the reasons or macro switches of that value, other than an internal setting.
  bool ConflictInvolvesPrinterProperty(const std::string& feature);
  // Names the driver keeps for itself: "pfsst_..." and "PDLKind".
  static bool IsInternalName(const std::string& name);
  // The paper's width and length in tenths of a millimetre (rounded half up), the unit of the
  // margins settings; false when the paper has no size.
  bool PaperSizeInTenths(const std::string& paper, LONG& width, LONG& height);

 protected:
  // The device's auto-configuration for the owner window through the registered hook
  // (SetDeviceAutoConfigHook); nothing while no hook is registered.
  virtual void RunDeviceAutoConfiguration(HWND owner);
  // The poster check of the opened document through the registered hook (SetPosterCheckHook), with
  // the opening's message owner; nothing while no hook is registered.
  virtual void RunPosterCheck(const std::string& feature, const std::string& option);
  // The owner of the opening's messages: the owner window, else the context's window.
  HWND MessageOwner() const;
  // The steps of the opening, in the order PrepareSettings runs them.
  void ResetConstrainedAppSettings();
  void AdjustOpening();
  void AllowHeaderFooterChange();

  CSystemUIInfo* context_;
  IDataMgr_UI* dataMgr_;
  std::string layoutName_;
  BYTE mayModify_;
  HWND owner_ = nullptr;
  LONG_PTR pageHandle_ = 0;
  std::vector<std::unique_ptr<CQueuedObject>> queued_;
};

class CDspBasic : public CDspBase {
 public:
  // Reads the template id ("Resource"), the help topic and the title ("Name" string); references
  // that are missing, also for a layout the handler does not know, leave 0 or empty.
  CDspBasic(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify);
  // Deletes the controls; a page window still alive no longer points here.
  ~CDspBasic() override;

  virtual void SetFocusItem(const std::string& layout) { focusItem_ = layout; }
  virtual HWND GetWindow() const { return window_; }
  virtual UINT GetTemplateId() const { return templateId_; }
  virtual const std::u16string& GetTitle() const { return title_; }
  virtual void* GetControlContext() const { return controlContext_; }
  virtual void SetControlContext(void* context) { controlContext_ = context; }
  // Initializes the control with the page's tooltip (when it uses tooltips) and keeps it; a control
  // whose Initialize fails is deleted. True when kept.
  virtual bool AddControl(std::unique_ptr<CCtrlBase> control);
  // Keeps the window, points its DWLP_USER here and makes the page's tooltip (tips 256 wide).
  virtual void AttachWindow(HWND window);
  virtual LRESULT OnMessage(CMsgInfo* message);
  // RefreshFeaturesInfo, then every control's UpdateFromDspInfo; their answers OR-ed.
  virtual LRESULT RefreshControls(CMsgInfo* message);
  // Every control's hot-key letters in creation order, as "HotKeyTable".
  virtual void StoreHotKeyTable();
  virtual LRESULT OnInitDialog(CMsgInfo*) { return 0; }
  virtual LRESULT OnNotify(CMsgInfo* message);
  virtual LRESULT OnDrawItem(CMsgInfo* message);
  virtual LRESULT OnCommand(CMsgInfo* message);
  virtual LRESULT OnHScroll(CMsgInfo* message);
  virtual LRESULT OnDateTimeChange(CMsgInfo* message);
  // UDN_DELTAPOS: while "IsDeltaPosActive" is not "True" the step is cancelled and the flag stored
  // "True"; otherwise the control answers. The answer also goes to DWLP_MSGRESULT.
  virtual LRESULT OnDeltaPos(CMsgInfo* message);
  virtual bool IsDeltaPosActive();
  virtual LRESULT OnClick(CMsgInfo* message);
  virtual LRESULT OnDblClk(CMsgInfo* message);
  virtual LRESULT OnItemChanged(CMsgInfo* message);
  virtual LRESULT OnListKeyDown(CMsgInfo* message);
  virtual LRESULT OnGetToolTipText(CMsgInfo* message);
  virtual LRESULT OnCtlColorStatic(CMsgInfo* message);
  // Every control's OnPageActivate, then the focus to the focus item's dialog item: 0 when the
  // focus was set, else 1.
  virtual LRESULT ActivateControls(CMsgInfo* message);
  virtual LRESULT OnDestroy(CMsgInfo*) { return 0; }
  virtual LRESULT OnContextMenu(CMsgInfo* message);
  virtual LRESULT OnHelp(CMsgInfo* message);
  // Every control's Validate in creation order; the first false ends it.
  virtual bool ValidateControls();
  virtual bool Validate() { return ValidateControls(); }
  virtual bool DeactivateControls(CMsgInfo* message);
  // The first control, in creation order, whose window or else whose item id the message names.
  virtual CCtrlBase* FindControlByMsg(CMsgInfo* message);
  // The control the message is for handles it; 0 when no control owns its item.
  LRESULT RouteToControl(CMsgInfo* message, LRESULT (CCtrlBase::*handler)(CMsgInfo*)) {
    CCtrlBase* control = FindControlByMsg(message);
    return control ? (control->*handler)(message) : 0;
  }
  virtual CCtrlBase* FindControlByTitle(CMsgInfo* message);
  // One control per item of the layout, from the control factory.
  virtual void CreateControls();

  const std::vector<std::unique_ptr<CCtrlBase>>& Controls() const { return controls_; }
  // Each layout item with the class the factory made of it ("-" for nothing), in layout order.
  const std::vector<std::pair<std::string, std::string>>& MadeClasses() const { return madeClasses_; }
  // One "ControlRecord" call per layout item, for a host that asked for them (the recorder's
  // wanted list): the page's layout, the item, its class, its feature ("-" when none), "#ID" of
  // its dialog item and the item's window as the window dump shows it ("no window").
  void RecordControls();
  const std::string& GetHelpTopicOfPage() const { return helpTopic_; }
  CToolTip& ToolTip() { return toolTip_; }

 protected:
  // Sets "Units" back to its first default when it differs.
  void ResetUnits();

  UINT templateId_ = 0;
  HWND window_ = nullptr;
  std::string helpTopic_;
  std::u16string title_;
  CToolTip toolTip_;
  std::vector<std::unique_ptr<CCtrlBase>> controls_;
  std::vector<std::pair<std::string, std::string>> madeClasses_;
  void* controlContext_ = nullptr;
  std::string focusItem_;
};

class CDspTab : public CDspBasic {
 public:
  CDspTab(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify);
  // Releases the activation context.
  ~CDspTab() override;

  // Adds the page (a 56-byte PROPSHEETPAGEW with the title, the template from the resource
  // library and, when the plug-in's manifest gives one, its activation context) through the
  // context; the page handle.
  LONG_PTR Create() override;
  LRESULT OnMessage(CMsgInfo* message) override;
  // PrepareSettings, then the controls; 1.
  virtual LRESULT OnInitPage(CMsgInfo* message);
  virtual LRESULT OnUpdate(CMsgInfo* message);
  virtual LRESULT OnSetActive(CMsgInfo* message);
  virtual LRESULT OnApply(CMsgInfo* message);
  virtual LRESULT OnKillActive(CMsgInfo* message);
  virtual LRESULT OnReset(CMsgInfo*) { return 0; }
  virtual LRESULT OnQueryCancel(CMsgInfo* message);
  virtual LRESULT OnShowQueued(CMsgInfo* message);

  HANDLE ActivationContext() const { return actCtx_; }

 protected:
  // The security-marking check before apply: passes on the device sheet, and on a document sheet
  // while the marking is not in use. The marking's own conflict check is not built, so with the
  // marking in use a document page is held rather than applied unchecked.
  virtual bool PassesSecurityMarkingCheck();
  // The page's record (56-byte version): title (none without a "Name" string: the template's
  // caption labels the page), the template of the layout's resource library, the page procedure
  // and this object; no activation context.
  void FillPageRecord(PROPSHEETPAGEW& page);
  // The controls' validation, then the job type's inputs (CheckJobTypeInputs); when those are
  // missing the page posts itself the refresh message and answers false, so that it stays.
  bool ValidateWithJobTypeInputs();

 private:
  HANDLE actCtx_ = INVALID_HANDLE_VALUE;
};

// The window procedure of tabs: the object comes with WM_INITDIALOG's PROPSHEETPAGEW, then from
// DWLP_USER; without one every message answers 0.
INT_PTR PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The plug-in's common-controls activation context (its manifest, resource 2, of the plug-in's own
// module); INVALID_HANDLE_VALUE when there is none.
HANDLE CreatePluginActCtx();

// What the window procedures share: the object is `initial` on WM_INITDIALOG (attached to the
// window), afterwards the one in DWLP_USER; without one the message answers 0. A layout error is
// logged under `procedure` and answers 0; with `endOnInitFailure` it also ends a dialog that was
// initialising with -1, so that the dialog does not open.
INT_PTR RouteToDisplay(const char* procedure, CDspBasic* initial, bool endOnInitFailure, HWND window, UINT message,
                       WPARAM wParam, LPARAM lParam);

// The opener through which the pages open the dialogs of their controls' actions (CDspDialogOpener,
// open_dlg_command.h); every display object hands it to its context.
IDialogOpener& PagesDialogOpener();

}  // namespace Qvpf
