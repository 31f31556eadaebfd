// CListBox: a list of a feature's options, suffix string 3. The list holds the display info's
// entries that are not hidden (state 7), in order; a list position and an option index convert
// through the display info.
// - A pick (LBN_SELCHANGE) changes the model through the rules with conflict messages and posts the
//   page's refresh (WM_APP+1) once. A pick of no entry (LB_GETCURSEL -1, or past the listed ones)
//   selects nothing: reading it as the first entry would change the setting behind the user's back.
// - The list is refilled only when the feature was rebound or its option states changed.
// - An owner-drawn list (LBS_OWNERDRAWFIXED) draws each entry with the warning icon for an entry
//   in state 4 (at the item's left + 1) and its text after the small-icon width + 1; its items are
//   as high as the font's text height less 3, scaled from 96 dpi to the list's resolution.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"
#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CListBox : public CCtrlBase {
 public:
  CListBox(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}

  // The caption and state as the page opens; the refreshes after changes keep them.
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
  // LBN_SELCHANGE; 0 for the others.
  LRESULT OnCommand(CMsgInfo* message) override;
  // WM_DRAWITEM of a listed entry (ODA_DRAWENTIRE or ODA_SELECT); 1 when drawn, 0 for anything else.
  LRESULT OnDrawItem(CMsgInfo* message) override;
  // LB_SETCURSEL to the current option's position, then the show state.
  void UpdateState() override;
  void Refresh(UINT flags, bool valueChanged) override;

  virtual LRESULT ApplySelection(CMsgInfo* message);
  virtual void SetItemTextColour(DRAWITEMSTRUCT& item, COLORREF& oldColour);
  virtual void FillItemBackground(DRAWITEMSTRUCT& item, COLORREF& oldColour);
  virtual void DrawItemIcon(DRAWITEMSTRUCT& item);
  virtual void DrawItemText(DRAWITEMSTRUCT& item);
  // The text listed and drawn for an option: its display name.
  virtual std::u16string ItemText(unsigned index);
  // MulDiv(text height - 3, vertical pixels per inch, 96) for every item; nothing without a context.
  virtual void SetItemHeights(HDC dc);

 protected:
  // The option index of a draw record's list position; false for a position no entry is listed at.
  bool OptionIndexOfItem(const DRAWITEMSTRUCT& item, unsigned& index) const;

 private:
  // The system's own shared icon: never destroyed here.
  HICON warningIcon_ = nullptr;
};

}  // namespace Qvpf
