// The Special Pages tab's controls: the summary list of the covers, inserts and exceptions, the
// buttons that edit, add, delete, move and undo them, and the pictures that open the add dialogs.
// They all work on the sheet's one special-pages list (list 0 of GetSPListInfoMap, which outlives
// them): they ask it whether an action is allowed, run it, set its last action, store its value
// under "SpecialPagesSummary" and ask the page to refresh.
//
// Last actions written after a press: 1 covers, 2 inserts, 3 exceptions, 4 edited, 5 deleted, 6 all
// deleted, 7 undone, 8 moved; an action the list refuses writes and stores nothing. While a dialog is
// open the list's open-dialog kind says which (1 covers, 2 inserts, 3 exceptions, 4 edit; 0 after).
// A dialog counts as confirmed only when it ends with 1 (IDOK); any other end puts the last action
// back as it was before the dialog.
//
// The move buttons draw their arrow over the button face after each paint: bitmap 54448 (up) or
// 54449 (down) while they are disabled or hidden, else the bitmap of the "*Bitmap:" values (library,
// id) of their feature, or of its current option when the feature has none; RGB(255, 0, 255) shows
// the face. A bitmap found in none of its libraries is looked up in the "Layout" library; a picture
// that cannot be had draws nothing.
#pragma once

#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"
#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/list_view.h"
#include "ui/core/ctrlbase/button.h"

namespace Qvpf {

class CSP_ListViewDisplayInfo;

// The sheet's list (list 0).
CSP_ListViewDisplayInfo* SheetSPList();
// Serialises the list and writes it under "SpecialPagesSummary"; false when nothing was written.
bool StoreSPList(IDataMgr_UI* dataMgr, CSP_ListViewDisplayInfo* list);
// The add or edit dialog of an element kind: 1 and 2 "DLG_D035_AddCovers", 3 "DLG_D036_AddInserts",
// 4 "DLG_D037_AddExceptions"; empty for any other.
std::string SPDialogForKind(int kind);
// Set when a move button lost its ability to move while it had the focus; the next move button shown
// enabled takes the focus and clears it. Process-wide, as the list is.
bool SPMoveFocusPending();
void SetSPMoveFocusPending(bool pending);

// The report list: columns 54432 (page), 54433 (kind), 54434 (summary), one row per element.
class CListView_SP_Summary : public CListView {
 public:
  // Report style, grid lines, whole-row selection; the three columns at 90 pixels, the third then
  // sized to its header.
  CListView_SP_Summary(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);
  // Gives the list window its procedure back and makes the list drop its elements, undo copy and
  // value: the tab loads it again when it is shown.
  ~CListView_SP_Summary() override;

  // The window taken over (once); disabled and empty in state 6; else a refill (an in-place rewrite
  // after a move) when the list asks for one or the list comes back from state 6, or the selection
  // copied between rows and elements; then the tab stop and focus mark.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // The rows' selection into the elements, the covers paired, the page refreshed.
  LRESULT OnClick(CMsgInfo* message) override;
  // The edit dialog of the selected kind; nothing for a mixed or empty selection.
  LRESULT OnDblClk(CMsgInfo* message) override;
  // A selection key (Space, Page Up/Down, End, Home, Up, Down) over a list with elements: the rows'
  // selection goes into the elements at the next refresh.
  LRESULT OnListKeyDown(CMsgInfo* message) override;

  // Every message of the taken-over list window: TTN_GETDISPINFOW gives the row's tooltip text, the
  // rest goes on.
  virtual LRESULT HandleListMessage(CMsgInfo* message);
  virtual void SubclassList();
  // The previous procedure's answer; 0 before the window was taken over.
  virtual LRESULT CallPrevListProc(CMsgInfo* message);
  // One row per element: page, kind, summary and the element's selection.
  virtual void Fill();
  // The texts and selection of every row, or of the rows whose element is on a tab paper; nothing
  // when the row count is not the element count.
  virtual void RewriteRows(bool tabPapersOnly);
  // The row under the cursor, hit-tested from the list's window rectangle: "<54432> <page>;  <kind>;
  //  <summary>"; false (the text untouched) over no row, or while the rows do not match the elements.
  virtual bool BuildToolTipText(std::u16string& text);

  const std::u16string& GetToolTipText() const { return toolTip_; }
  bool HasKeyboardSelection() const { return keyboardSelection_ != 0; }
  int GetLastDisplayState() const { return lastState_; }

 private:
  int RowCount() const;
  void SetRow(int row, int column, const std::u16string& text);
  bool RowSelected(int row) const;
  void SelectRow(int row, bool selected);
  void CopyRowsToElements();
  void CopyElementsToRows();

  WNDPROC previousProc_ = nullptr;
  std::u16string toolTip_;
  BYTE keyboardSelection_ = 0;
  int lastState_ = 0;
};

// The buttons show the display state, or 6 (disabled) while the list refuses their action.
class CButton_SP_Edit : public CButton_DOT {
 public:
  using CButton_DOT::CButton_DOT;
  BOOL ShowByCurrentState() override;
  LRESULT OnCommand(CMsgInfo* message) override;
  // The edit flow: edit kind 4 while the dialog is open; a confirmed dialog sets action 4 only when
  // the list changed.
  int OpenDialog(const std::string& dialogLayout) override;
};

// The add buttons open only their own dialog; a confirmed one sets their action (the covers' only
// when the list changed).
class CButton_SP_Add : public CButton {
 public:
  CButton_SP_Add(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                 std::string targetLayout, int editKind);
  BOOL ShowByCurrentState() override;
  LRESULT OnCommand(CMsgInfo* message) override;
  int OpenDialog(const std::string& dialogLayout) override;

  int GetEditKind() const { return editKind_; }
  // Covers always; inserts and exceptions below 250 of their kind.
  bool CanAdd() const;
  std::string OwnDialog() const;

 private:
  int editKind_;
};

class CButton_SP_AddCovers : public CButton_SP_Add {
 public:
  CButton_SP_AddCovers(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                       std::string targetLayout)
      : CButton_SP_Add(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 1) {}
};

class CButton_SP_AddInserts : public CButton_SP_Add {
 public:
  CButton_SP_AddInserts(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        std::string targetLayout)
      : CButton_SP_Add(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 2) {}
};

class CButton_SP_AddExceptions : public CButton_SP_Add {
 public:
  CButton_SP_AddExceptions(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                           std::string targetLayout)
      : CButton_SP_Add(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 3) {}
};

// Asks (4057/4058) before deleting the selected elements.
class CButton_SP_Delete : public CButton {
 public:
  using CButton::CButton;
  BOOL ShowByCurrentState() override;
  LRESULT OnCommand(CMsgInfo* message) override;
};

// Asks (4059/4060) before deleting every element.
class CButton_SP_DeleteAll : public CButton {
 public:
  using CButton::CButton;
  BOOL ShowByCurrentState() override;
  LRESULT OnCommand(CMsgInfo* message) override;
};

// Takes the focus while enabled after the last element was deleted, or all of them.
class CButton_SP_Undo : public CButton {
 public:
  using CButton::CButton;
  BOOL ShowByCurrentState() override;
  LRESULT OnCommand(CMsgInfo* message) override;
};

// Takes the focus once after an undo (until the last action changes).
class CButton_SP_Help : public CButton {
 public:
  using CButton::CButton;
  BOOL ShowByCurrentState() override;

  bool FocusGiven() const { return focusGiven_ != 0; }

 private:
  BYTE focusGiven_ = 0;
};

// Moves the selected elements: direction 0 toward the start of the list, 1 toward its end.
class CButton_SP_Move : public CButton {
 public:
  CButton_SP_Move(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                  std::string targetLayout, int direction)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0), direction_(direction) {}

  // The state flags and value reload, the state, the window taken over (once), and a redraw when
  // NeedsRedraw holds.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // Disabled while it cannot move; the arrow of the state chosen; an enabled button takes the
  // pending move focus.
  BOOL ShowByCurrentState() override;
  LRESULT OnCommand(CMsgInfo* message) override;

  // The button's own taking over (CButton::Subclass), whose procedure hands every message to
  // ButtonProc.
  virtual void SubclassButton();
  LRESULT WindowProc(CMsgInfo* message) override;
  // WM_PAINT paints the face, then the arrow; every other message goes on as a button's.
  virtual LRESULT ButtonProc(CMsgInfo* message);
  virtual LRESULT CallPrevButtonProc(CMsgInfo* message);
  // The arrow centred in the client area; false when there was none to draw.
  virtual bool PaintBitmap();
  // Invalidates, erases and paints the button window at once (RDW_INVALIDATE | RDW_ERASE |
  // RDW_UPDATENOW | RDW_FRAME).
  virtual bool Redraw();
  virtual bool NeedsRedraw(UINT a, bool b) { return a != 0 || b; }
  virtual bool CanMove();
  virtual bool Move();

  int GetDirection() const { return direction_; }
  // The arrow the last state chose; 0 for none.
  int GetBitmapId() const { return bitmapId_; }

 private:
  // The feature's "*Bitmap:", or its current option's.
  bool ReadBitmapKeyword(std::vector<std::string>& values);
  HMODULE FindBitmapModule(const std::vector<std::string>& values, int bitmapId);

  int direction_;
  int bitmapId_ = 0;
};

// The add pictures: an insert or exception picture ignores clicks, and shows the arrow cursor,
// while no more of its kind can be added. The covers picture is a plain action picture.
class CActionBitmap_SPAdd : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  LRESULT OnBitmapClick(CMsgInfo* message) override;
  LRESULT OnSetCursor() override;
  virtual bool CanAdd() const { return true; }
};

class CActionBitmap_Covers : public CActionBitmap_SPAdd {
 public:
  using CActionBitmap_SPAdd::CActionBitmap_SPAdd;
};

class CActionBitmap_Inserts : public CActionBitmap_SPAdd {
 public:
  using CActionBitmap_SPAdd::CActionBitmap_SPAdd;
  bool CanAdd() const override;
};

class CActionBitmap_Exceptions : public CActionBitmap_SPAdd {
 public:
  using CActionBitmap_SPAdd::CActionBitmap_SPAdd;
  bool CanAdd() const override;
};

}  // namespace Qvpf
