// ui/controls: the control families of the property pages above the core's control base; the
// factory of the core reaches them through its maker table (control_classes.h).
//
// CComboBox: an owner-drawn drop-down list of a feature's options, suffix string 3. The list holds
// the display info's entries that are not hidden (state 7), in order; a list position and an option
// index convert through the display info. Each listed option carries a state icon (states 2 and 3
// the system information icon, 4 the warning icon); an option in state 6 is drawn disabled.
// - Choosing (CBN_SELENDOK) changes the model through the rules with conflict messages, runs the
//   option's "OpenDialog" action when the model changed or the option was already the current one,
//   and always posts the page's refresh (WM_APP+1) once. A pick of no list position (CB_GETCURSEL
//   -1, or beyond the listed entries) selects nothing and runs nothing, but still posts the refresh.
// - The list is refilled only when the feature was rebound or its option states changed.
// - "pfsst_UseComboBoxExtension" "On" widens the dropped list to the widest text (with the state
//   icon and a scroll bar) and, when texts are wider than the box, shows the current option as the
//   tip; else, with "pfsst_UseToolTip" "On", the tip is the caption without its '&' marks. A
//   setting that cannot be read counts as not "On".
// - Pixel sizes are 96-dpi pixels scaled by the device context.
//
// CIconicComboBox adds a picture per option: the option's "*Icon:" (library, decimal id) as a group
// icon of the "Layout" resource library, beside the state icon, in taller items.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"
#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CComboBox : public CCtrlBase {
 public:
  CComboBox(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}
  // Destroys the state icons it loaded.
  ~CComboBox() override;

  // True at once when bound; otherwise the base binding and, on success, SetToolTip.
  bool Initialize(CToolTip* toolTip) override;
  // The control window or its drop-down list window.
  bool IsCtrlWindow(HWND window) const override;
  // SetItemHeights, then UpdateFromDspInfo.
  LRESULT OnPageActivate(CMsgInfo* message) override;
  // CBN_DROPDOWN, CBN_CLOSEUP and CBN_SELENDOK; 0 for the others.
  LRESULT OnCommand(CMsgInfo* message) override;
  // WM_DRAWITEM of a listed entry (ODA_DRAWENTIRE or ODA_SELECT); 1 when drawn, 0 for anything else.
  LRESULT OnDrawItem(CMsgInfo* message) override;
  // Either setting reads "On".
  bool IsToolTipEnabled() override;
  void Refresh(UINT flags, bool valueChanged) override;

  virtual LRESULT ApplySelection(CMsgInfo* message);
  // The row the list shows selected and the display info's entry of it; false without a pick the
  // list holds (no selection, or a row beyond the visible entries).
  bool GetPick(unsigned& visible, unsigned& index);
  virtual void SetItemTextColour(DRAWITEMSTRUCT& item, COLORREF& oldColour);
  virtual void FillItemBackground(DRAWITEMSTRUCT& item, COLORREF& oldColour);
  virtual void DrawItemIcons(DRAWITEMSTRUCT& item);
  virtual void DrawStateIcon(DRAWITEMSTRUCT& item);
  virtual void DrawOptionIcon(DRAWITEMSTRUCT&) {}
  virtual void DrawItemText(DRAWITEMSTRUCT& item);
  virtual void SetItemHeights();
  virtual void OffsetStateIcon(DRAWITEMSTRUCT&) {}
  virtual void OffsetOptionIcon(DRAWITEMSTRUCT& item) { item.rcItem.left += 1; }
  virtual void SetTextLeft(DRAWITEMSTRUCT& item);
  virtual int GetItemHeight(HDC dc) { return GetFontItemHeight(dc); }
  // (text height - 2) x vertical pixels per inch / 96; 0 without a context.
  virtual int GetFontItemHeight(HDC dc);
  // Registers the control window with `toolTip` (may be null) and keeps it.
  virtual void SetToolTip(CToolTip* toolTip);
  virtual CToolTip* GetToolTip() const { return toolTip_; }
  virtual void UpdateToolTip();
  // The display name of the feature's current option.
  virtual void GetCurrentOptionText(std::u16string& text);
  // The system icon at that size: LoadIconWithScaleDown of the common controls library on Vista or
  // later, else the shared system icon; null when it cannot be loaded.
  virtual HICON LoadStateIcon(UINT iconId, int width, int height);
  // Limits both to the font item height (less 1 on Vista or later).
  virtual void FitIconSize(int& width, int& height);
  // CB_SETDROPPEDWIDTH with the dropped width; 1.
  virtual LRESULT OnDropDown(CMsgInfo* message);
  virtual void ComputeDroppedWidth(int widestText);
  // The text's width in the dialog's font on the control window's context.
  virtual int MeasureText(const std::u16string& text);

  int GetDroppedWidth() const { return droppedWidth_; }
  bool HasWideTexts() const { return wideTexts_ != 0; }

 protected:
  // The option index of a draw record's list position; false for a position no entry is listed at.
  bool OptionIndexOfItem(const DRAWITEMSTRUCT& item, unsigned& index) const;
  // The setting reads "On".
  bool IsSettingOn(const char* setting);
  // The item height, or with `ofFont` the font item height, measured on the control window's context
  // with the dialog's font.
  int MeasuredItemHeight(bool ofFont = false);
  void SetDroppedWidth(int width, bool wideTexts) {
    droppedWidth_ = width;
    wideTexts_ = wideTexts ? 1 : 0;
  }

 private:
  std::int32_t droppedWidth_ = 0;
  BYTE wideTexts_ = 0;
  HICON warningIcon_ = nullptr;
  HICON informationIcon_ = nullptr;
  CToolTip* toolTip_ = nullptr;
};

class CIconicComboBox : public CComboBox {
 public:
  using CComboBox::CComboBox;

  // The combo box's refresh, then its client area redrawn with its frame and children.
  void Refresh(UINT flags, bool valueChanged) override;
  // The state icon on a copy of the record, then the option icon on the record.
  void DrawItemIcons(DRAWITEMSTRUCT& item) override;
  void DrawOptionIcon(DRAWITEMSTRUCT& item) override;
  void OffsetStateIcon(DRAWITEMSTRUCT& item) override;
  void OffsetOptionIcon(DRAWITEMSTRUCT& item) override;
  void SetTextLeft(DRAWITEMSTRUCT& item) override;
  int GetItemHeight(HDC dc) override;
};

}  // namespace Qvpf
