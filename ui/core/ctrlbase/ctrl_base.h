// ui/core/ctrlbase: the control base every control derives from, its display info, subclassing,
// tooltip and menu entries, and the factory with its catalogue of named controls.
//
// CCtrlBase: the base of every control and menu object on the pages and dialogs. A control ties its
// dialog item (the layout item's "Resource") and an optional caption item ("Title") of its page to
// one feature of the device model through a display info that it owns.
//
// What the base does:
// - Initialize makes the display info for the layout item's feature (unbound) and registers the
//   control item with the page's tooltip; a control whose feature the model lacks is hidden and
//   its Initialize answers false.
// - The refresh cycle (UpdateFromDspInfo): three state bits (the binding changed, the feature state
//   changed, an option state changed) and the value reload decide whether the caption text and the
//   show-and-enable state are applied again.
// - The display state: the display info's, made 6 (disabled) where the user may not change settings
//   (on the device sheet a feature kept outside the DEVMODE stays as it is), 7 (hidden) when the
//   feature is missing. 6 shows disabled, 7 hides, any other shows enabled.
// - Captions: the display name's variant for the layout name with the suffix string of the text id,
//   in the one bold caption font that all live controls share (made on first use from the caption's
//   own font with weight 700, deleted by the destructor of the last live control) unless the
//   description keeps captions non-bold.
// - Tooltip text, accelerator letters, the context menu and help of the layout item's help topic,
//   the "*Action:" roads that open dialogs, and moving or measuring an item.
//
// The layout interpreter's exceptions (a layout name it does not know) stay inside the control: a
// query that throws reads as "none" (no feature, no type, no topic, no resource).
#pragma once

#include <memory>
#include <string>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

namespace Qvpf {

class CDspInfo;
class CMsgInfo;
class CSystemUIInfo;
class CToolTip;
class IDataMgr_UI;

// The bits of GetStateFlags.
inline constexpr UINT kCtrlBindingChanged = 0x1;
inline constexpr UINT kCtrlFeatureStateChanged = 0x2;
inline constexpr UINT kCtrlOptionStatesChanged = 0x4;

class CCtrlBase {
 public:
  // Resolves the control item from the layout item's "Resource" and the caption item from its
  // "Title" (ids 0 and null windows when missing) and counts the live control. Binds nothing.
  CCtrlBase(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND dialog, std::string layoutName, int textId);
  CCtrlBase(const CCtrlBase&) = delete;
  CCtrlBase& operator=(const CCtrlBase&) = delete;
  // Deletes the display info; the last live control deletes the shared bold caption font.
  virtual ~CCtrlBase();

  // Makes the display info once (true at once when it exists) and registers the control item with
  // `toolTip` (may be null). False, the control hidden, when its feature is missing.
  virtual bool Initialize(CToolTip* toolTip);
  // SW_HIDE for state 7, SW_SHOW otherwise; enabled unless 6 or 7. On `window` alone, or on the
  // control item and then the caption item. The last EnableWindow's answer, 0 without a caption.
  virtual BOOL ShowByState(int state, HWND window);
  virtual BOOL ShowByCurrentState() { return ApplyState(nullptr); }
  virtual BOOL ApplyState(HWND window) { return ShowByState(GetDisplayState(), window); }
  virtual bool HasCtrlID(UINT id) const { return id != 0 && id == ctrlId_; }
  virtual bool IsCtrlWindow(HWND window) const { return window && window == ctrlWindow_; }
  virtual bool IsTitleWindow(HWND window) const { return window && window == titleWindow_; }
  virtual bool Validate() { return true; }
  virtual bool Revalidate() { return Validate(); }
  virtual LRESULT OnPageDeactivate(CMsgInfo*) { return 0; }
  virtual LRESULT OnPageActivate(CMsgInfo*) { return 0; }
  // GetStateFlags, the display info's LoadValue, then Refresh; 0.
  virtual LRESULT UpdateFromDspInfo(CMsgInfo* message);
  virtual LRESULT OnCommand(CMsgInfo*) { return 0; }
  virtual LRESULT OnHScroll(CMsgInfo*) { return 0; }
  // TTN_GETDISPINFOW: the tip text by layout type and feature, its variant for the layout name and
  // its accelerator marks removed, kept as the cached text that lpszText points at; 0.
  virtual LRESULT OnGetToolTipText(CMsgInfo* message);
  virtual LRESULT OnDateTimeChange(CMsgInfo*) { return 0; }
  virtual LRESULT OnDeltaPos(CMsgInfo*) { return 0; }
  virtual LRESULT OnDrawItem(CMsgInfo*) { return 0; }
  virtual LRESULT OnCtlColorStatic(CMsgInfo*) { return 0; }
  virtual LRESULT OnClick(CMsgInfo*) { return 0; }
  virtual LRESULT OnDblClk(CMsgInfo*) { return 0; }
  virtual LRESULT OnItemChanged(CMsgInfo*) { return 0; }
  virtual LRESULT OnListKeyDown(CMsgInfo*) { return 0; }
  // The context menu of the help topic at the message's screen point; false (0) without a topic or
  // when no item ran.
  virtual LRESULT OnContextMenu(CMsgInfo* message);
  // The help topic in the help file, unless the help hot key was just pressed ("IsHelpHotKeyDown"
  // "True"): then the setting goes back to "False" and the focus to the control item. 0.
  virtual LRESULT OnHelp(CMsgInfo* message);
  // False only when the setting "pfsst_UseToolTip" reads "Off".
  virtual bool IsToolTipEnabled();
  // The accelerator letters of the caption, or else of the choosable options in order up to the
  // first without one; empty without a display info or in state 6 or 7.
  virtual std::string GetHotKeys();
  // kCtrlBindingChanged | kCtrlFeatureStateChanged | kCtrlOptionStatesChanged as they happened, in
  // that order of asking.
  virtual UINT GetStateFlags();
  virtual void UpdateText() { SetText(); }
  virtual void UpdateState() { ShowByCurrentState(); }
  // UpdateText after a new binding; UpdateState after any change of state or value.
  virtual void Refresh(UINT flags, bool valueChanged);
  // Binds the display info to the layout item's feature (empty when none); true when that changed it.
  virtual bool BindDspInfo();
  // Whether the window's text (up to 256 characters) fits its client width.
  virtual bool IsTextFullyVisible(HWND window);
  virtual bool HasDspInfo() const { return dspInfo_ != nullptr; }
  // The display text into the caption item, then the bold caption font.
  virtual void SetText();
  // The first value of the bound feature's "*Action:" into `action`; true also when the keyword is
  // absent (`action` untouched), false when it is present without values.
  virtual bool GetAction(std::string& action);
  // "*Action:" is "OpenDialog" or "OpenMenu".
  virtual bool HasOpenAction();

  virtual CSystemUIInfo* GetContext() const { return context_; }
  virtual IDataMgr_UI* GetDataMgr() const { return dataMgr_; }
  virtual const std::string& GetLayoutName() const { return layoutName_; }
  // What the host's control listing adds after the window (empty: nothing), e.g. a picture's ids.
  virtual std::string RecordNote() const { return {}; }
  virtual CDspInfo* GetDspInfo() const { return dspInfo_.get(); }
  // Deletes the previous display info first.
  virtual void SetDspInfo(std::unique_ptr<CDspInfo> info);
  virtual HWND GetDlgWindow() const { return dialog_; }
  virtual HWND GetCtrlWindow() const { return ctrlWindow_; }
  virtual HWND GetTitleWindow() const { return titleWindow_; }
  virtual UINT GetCtrlID() const { return ctrlId_; }
  virtual UINT GetTitleID() const { return titleId_; }
  // The display info's feature name, state and display name (empty and 0 without one).
  virtual const std::string& GetFeatureName() const;
  virtual int GetDspState() const;
  virtual const std::u16string& GetFeatureDisplayName() const;
  virtual void SetTextID(int id) { textId_ = id; }
  virtual int GetTextID() const { return textId_; }
  virtual void SetCachedText(std::u16string text) { cachedText_ = std::move(text); }
  virtual const std::u16string& GetCachedText() const { return cachedText_; }
  // The display name's variant for the layout name followed by the text id's suffix string, kept as
  // the cached text; the plain display name when the suffix string cannot be loaded.
  virtual std::u16string GetDisplayText();
  // The model has features and the layout item's feature is one of them.
  virtual bool IsFeatureAvailable();
  // The variant of `text` for the layout name.
  virtual std::u16string FormatText(const std::u16string& text);
  // Moves `window` left by dx and up by dy dialog units of the dialog window's font.
  virtual BOOL MoveByDialogUnits(int dx, int dy, HWND window);
  // The layout item's "*HelpTopic:", empty when absent.
  virtual std::string GetHelpTopic();
  // The topic for a help or context-menu message; a control of several windows answers per window.
  virtual std::string GetHelpTopicFor(CMsgInfo*) { return GetHelpTopic(); }
  // After a user's choice: the option's "*Action:" "OpenDialog" opens its dialog; else 0.
  virtual int RunAction(unsigned optionIndex);
  // Runs the dialog of the layout name through its UI command; the dialog's end code, 0 when the
  // display factory makes no dialog of it.
  virtual int OpenDialog(const std::string& dialogLayout);
  virtual void SetBoldCaption();
  // True unless the global "*SetTitleFont_NonBold:" is "True".
  virtual bool UseBoldCaption();
  // The state where the user may not change settings: 6, except a state of 6 or 7, and on the device
  // sheet a feature kept outside the DEVMODE ("*OEMDataType:" "EXTERNAL", or "EXTERNAL_PRINTERDATA"
  // with "*FeatureProperty:" "DEVICE_COMMUNICATION").
  virtual int GetDataTypeState(int state);
  virtual int GetDisplayState();

  // The feature's current option equals `text`.
  bool IsFeatureValue(const std::string& feature, const std::string& text);

  // Controls alive in the process.
  static LONG LiveControlCount();
  // The shared bold caption font, null while none is made.
  static HFONT BoldCaptionFont();

 protected:
  // The layout item's feature; empty when it binds none or the layout is not known.
  std::string LayoutFeature();
  // The layout item's type id; 0 when the layout is not known.
  int LayoutTypeID();

 private:
  CSystemUIInfo* context_;
  IDataMgr_UI* dataMgr_;
  HWND dialog_;
  HWND titleWindow_ = nullptr;
  UINT titleId_ = 0;
  HWND ctrlWindow_ = nullptr;
  UINT ctrlId_ = 0;
  std::string layoutName_;
  std::unique_ptr<CDspInfo> dspInfo_;
  std::u16string cachedText_;
  int textId_;
};

// The id of the layout item's resource reference `attribute` ("Resource", "Title", "SubResource"); 0
// when it has none or the layout is not known.
UINT LayoutResourceID(IDataMgr_UI* dataMgr, const std::string& layoutName, const char* attribute);

// The user's own name of a custom option: the wide value of the feature `option` + "_CustomName";
// false when it cannot be read or is empty.
bool GetCustomOptionName(IDataMgr_UI* dataMgr, const std::string& option, std::u16string& text);

}  // namespace Qvpf
