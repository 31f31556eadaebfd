#include "ui/controls/special_pages_summary_controls.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <vector>

#include "framework/constraints/cst_message_numbered.h"
#include "platform/base/utf.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/device_context.h"
#include "platform/kernel/resources.h"
#include "platform/user/cursor.h"
#include "platform/user/list_view.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/tooltip.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/sub_class.h"
#include "ui/core/data/data_mgr.h"
#include "ui/specialpages/special_pages_list_info.h"

namespace Qvpf {

namespace {

constexpr char kSummaryFeature[] = "SpecialPagesSummary";
constexpr UINT kPageHeader = 54432;
constexpr UINT kKindHeader = 54433;
constexpr UINT kSummaryHeader = 54434;
constexpr int kColumnWidth = 90;
constexpr int kUpArrow = 54448;
constexpr int kDownArrow = 54449;
constexpr int kEditKindNone = 0;
constexpr int kEditKindEdit = 4;

// The keys that move the selection of a list view.
constexpr WORD kSelectionKeys[] = {0x20, 0x21, 0x22, 0x23, 0x24, 0x26, 0x28};  // Space, PgUp, PgDn, End, Home, Up, Down

std::atomic<bool> g_moveFocusPending{false};

void SetAction(CSP_ListViewDisplayInfo* list, int action) { list->SetLastAction(&action); }
void SetEditKind(CSP_ListViewDisplayInfo* list, int kind) { list->SetOpenDialog(&kind); }

bool IsShown(int state) { return state != 6 && state != 7; }

// The resource id a value starts with, 1 to 65535; 0 for none.
int ResourceId(const std::string& text) {
  int id = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), id);
  return result.ec == std::errc() && id >= 1 && id <= 0xFFFF ? id : 0;
}

void Refocus(HWND window) {
  if (window) SetFocus(window);
}

void PostRefresh(CMsgInfo* message) {
  if (message) message->PostUpdate();
}

std::u16string ResourceText(IDataMgr_UI* dataMgr, UINT id) {
  std::u16string text;
  if (dataMgr) dataMgr->GetResourceString(id, text);
  return text;
}

// The element's three texts.
struct RowTexts {
  std::u16string page, kind, summary;
};

RowTexts TextsOf(const CSPElement& element, IDataMgr_UI* dataMgr) {
  return {element.GetPageText(dataMgr), element.GetKindText(dataMgr), element.GetSummaryText(dataMgr)};
}

// The dialog flow shared by the edit and add buttons and the list's double click: `editKind` while
// the dialog is open; a confirmed dialog sets `action` (when `onlyWhenChanged`, only when the list
// changed), any other end puts the last action back.
int RunSPDialog(CCtrlBase& control, const std::string& dialogLayout, int editKind, int action, bool onlyWhenChanged) {
  if (dialogLayout.empty()) return 0;
  CSP_ListViewDisplayInfo* list = SheetSPList();
  const int before = list->GetLastAction();
  SetEditKind(list, editKind);
  const int result = control.CCtrlBase::OpenDialog(dialogLayout);
  if (result == IDOK) {
    if (!onlyWhenChanged || list->IsModified()) SetAction(list, action);
  } else {
    SetAction(list, before);
  }
  SetEditKind(list, kEditKindNone);
  return result == IDOK ? 1 : 0;
}

// Asks the yes/no question of the two strings; true for Yes.
bool AskDelete(CCtrlBase& control, UINT title, UINT text) {
  IDataMgr_UI* dataMgr = control.GetDataMgr();
  CCstMessage_94 question(dataMgr, StringResourceLibrary(dataMgr), control.GetDlgWindow());
  return question.ShowWithArgs(title, text) == IDYES;
}

// The button's state: the display state, disabled while `allowed` is false.
BOOL ShowAllowed(CCtrlBase& control, bool allowed) {
  int state = control.GetDisplayState();
  if (IsShown(state) && !allowed) state = 6;
  return control.ShowByState(state, nullptr);
}

}  // namespace

CSP_ListViewDisplayInfo* SheetSPList() { return GetSPListInfoMap()->GetListInfo(0); }

bool StoreSPList(IDataMgr_UI* dataMgr, CSP_ListViewDisplayInfo* list) {
  DWORD size = 0;
  const BYTE* bytes = list->Serialize(&size);
  return dataMgr && bytes && size != 0 && SUCCEEDED(dataMgr->SetFeatureData(kSummaryFeature, bytes, size));
}

std::string SPDialogForKind(int kind) {
  switch (kind) {
    case kSPKindFrontCover:
    case kSPKindBackCover: return "DLG_D035_AddCovers";
    case kSPKindInsert: return "DLG_D036_AddInserts";
    case kSPKindException: return "DLG_D037_AddExceptions";
    default: return {};
  }
}

bool SPMoveFocusPending() { return g_moveFocusPending.load(); }
void SetSPMoveFocusPending(bool pending) { g_moveFocusPending.store(pending); }

// ---- the summary list

CListView_SP_Summary::CListView_SP_Summary(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                           std::string layoutName)
    : CListView(context, dataMgr, parent, std::move(layoutName)) {
  HWND view = GetCtrlWindow();
  if (!view) return;
  SetReportStyle();
  int column = 0;
  for (const UINT header : {kPageHeader, kKindHeader, kSummaryHeader}) {
    std::u16string title = ResourceText(dataMgr, header);
    LVCOLUMNW entry{};
    entry.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
    entry.fmt = 0;  // left aligned
    entry.cx = kColumnWidth;
    entry.pszText = title.data();
    SendMessageW(view, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column++), reinterpret_cast<LPARAM>(&entry));
  }
  SendMessageW(view, LVM_SETCOLUMNWIDTH, 2, LVSCW_AUTOSIZE_USEHEADER);
}

CListView_SP_Summary::~CListView_SP_Summary() {
  HWND view = GetCtrlWindow();
  if (previousProc_ && view && IsWindow(view)) {
    SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(previousProc_));
    if (GetWindowLongPtrW(view, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)))
      SetWindowLongPtrW(view, GWLP_USERDATA, 0);
  }
  SheetSPList()->Clear();
}

namespace {

// The list window's procedure once the summary took it over; the summary is its user data.
class CSummaryListProc {
 public:
  static LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* control = reinterpret_cast<CCtrlBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    auto* summary = dynamic_cast<CListView_SP_Summary*>(control);
    if (!summary) return DefWindowProcW(window, message, wParam, lParam);
    CMsgInfo info(message, wParam, lParam, summary->GetDlgWindow());
    return summary->HandleListMessage(&info);
  }
};

}  // namespace

void CListView_SP_Summary::SubclassList() {
  HWND view = GetCtrlWindow();
  if (previousProc_ || !view) return;
  SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(static_cast<CCtrlBase*>(this)));
  previousProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSummaryListProc::Proc)));
}

LRESULT CListView_SP_Summary::CallPrevListProc(CMsgInfo* message) {
  if (!previousProc_) return 0;
  return CallWindowProcW(previousProc_, GetCtrlWindow(), message->Message(), message->WParam(), message->LParam());
}

LRESULT CListView_SP_Summary::HandleListMessage(CMsgInfo* message) {
  if (message->Message() == WM_NOTIFY && message->LParam()) {
    auto* header = reinterpret_cast<NMHDR*>(message->LParam());
    if (header->code == TTN_GETDISPINFOW) {
      if (BuildToolTipText(toolTip_)) reinterpret_cast<NMTTDISPINFOW*>(header)->lpszText = toolTip_.data();
      return 0;
    }
  }
  return CallPrevListProc(message);
}

bool CListView_SP_Summary::BuildToolTipText(std::u16string& text) {
  HWND view = GetCtrlWindow();
  RECT rect{};
  POINT cursor{};
  if (!view || !GetCursorPos(&cursor) || !GetWindowRect(view, &rect)) return false;
  LVHITTESTINFO hit{};
  hit.pt = {cursor.x - rect.left, cursor.y - rect.top};
  const auto row = static_cast<int>(SendMessageW(view, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
  const SPElementList& elements = SheetSPList()->Elements();
  // Rows that do not match the elements (until the next refill) would name another element.
  if (row < 0 || row >= static_cast<int>(elements.size()) || RowCount() != static_cast<int>(elements.size()))
    return false;
  const RowTexts texts = TextsOf(*elements[static_cast<std::size_t>(row)], GetDataMgr());
  text = ResourceText(GetDataMgr(), kPageHeader) + u" " + texts.page + u";  " + texts.kind + u";  " + texts.summary;
  return true;
}

int CListView_SP_Summary::RowCount() const {
  HWND view = GetCtrlWindow();
  return view ? static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

void CListView_SP_Summary::SetRow(int row, int column, const std::u16string& text) {
  std::u16string copy = text;
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = copy.data();
  SendMessageW(GetCtrlWindow(), LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

bool CListView_SP_Summary::RowSelected(int row) const {
  return (SendMessageW(GetCtrlWindow(), LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) !=
         0;
}

void CListView_SP_Summary::SelectRow(int row, bool selected) {
  if (RowSelected(row) == selected) return;
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED;
  item.state = selected ? LVIS_SELECTED : 0;
  SendMessageW(GetCtrlWindow(), LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

void CListView_SP_Summary::Fill() {
  HWND view = GetCtrlWindow();
  if (!view) return;
  SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
  const SPElementList& elements = SheetSPList()->Elements();
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const RowTexts texts = TextsOf(*elements[i], GetDataMgr());
    std::u16string page = texts.page;
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = static_cast<int>(i);
    item.pszText = page.data();
    const auto row = static_cast<int>(SendMessageW(view, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
    if (row < 0) continue;
    SetRow(row, 1, texts.kind);
    SetRow(row, 2, texts.summary);
    SelectRow(row, elements[i]->GetState() == kSPStateSelected);
  }
}

void CListView_SP_Summary::RewriteRows(bool tabPapersOnly) {
  const SPElementList& elements = SheetSPList()->Elements();
  if (!GetCtrlWindow() || RowCount() != static_cast<int>(elements.size())) return;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const CSPElement& element = *elements[i];
    if (tabPapersOnly && !IsTabPaper(element.GetPaperType())) continue;
    const auto row = static_cast<int>(i);
    const RowTexts texts = TextsOf(element, GetDataMgr());
    if (!tabPapersOnly) {
      SetRow(row, 0, texts.page);
      SetRow(row, 1, texts.kind);
    }
    SetRow(row, 2, texts.summary);
    SelectRow(row, element.GetState() == kSPStateSelected);
  }
}

// Rows and elements beyond the shorter of the two are left alone: the next refill matches them.
void CListView_SP_Summary::CopyRowsToElements() {
  const SPElementList& elements = SheetSPList()->Elements();
  const int count = std::min(RowCount(), static_cast<int>(elements.size()));
  for (int row = 0; row < count; ++row)
    elements[static_cast<std::size_t>(row)]->SetState(RowSelected(row) ? kSPStateSelected : 0);
}

void CListView_SP_Summary::CopyElementsToRows() {
  const SPElementList& elements = SheetSPList()->Elements();
  const int count = std::min(RowCount(), static_cast<int>(elements.size()));
  for (int row = 0; row < count; ++row)
    SelectRow(row, elements[static_cast<std::size_t>(row)]->GetState() == kSPStateSelected);
}

LRESULT CListView_SP_Summary::UpdateFromDspInfo(CMsgInfo*) {
  GetStateFlags();
  if (CDspInfo* info = GetDspInfo()) info->LoadValue();
  // The first refresh of a new control fills it: its rows are empty whatever the list holds.
  const bool first = previousProc_ == nullptr;
  SubclassList();
  HWND view = GetCtrlWindow();
  if (!view) return 0;
  CSP_ListViewDisplayInfo* list = SheetSPList();
  const int state = GetDisplayState();
  if (state == 6) {
    SendMessageW(view, LVM_DELETEALLITEMS, 0, 0);
    ShowByState(6, nullptr);
    lastState_ = state;
    return 0;
  }
  // Back from state 6 the rows are gone (deleted above): only a refill brings them back, whatever the
  // last action.
  const bool back = lastState_ == 6;
  if (first || list->IsModified() || back) {
    if (!first && !back && list->IsModified() && list->GetLastAction() == kSPActionMove) RewriteRows(false);
    else Fill();
    list->SetModified(false);
  } else {
    if (keyboardSelection_) CopyRowsToElements();
    else CopyElementsToRows();
    keyboardSelection_ = 0;
    if (list->RefreshNumberInSequence(GetDataMgr())) RewriteRows(true);
  }
  if (list->IsNotEmpty()) SendMessageW(view, LVM_SETCOLUMNWIDTH, 2, LVSCW_AUTOSIZE);
  ShowByCurrentState();
  FinishRefill();
  lastState_ = state;
  return 0;
}

LRESULT CListView_SP_Summary::OnClick(CMsgInfo* message) {
  CopyRowsToElements();
  SheetSPList()->PairCoverSelection();
  PostRefresh(message);
  return 0;
}

LRESULT CListView_SP_Summary::OnDblClk(CMsgInfo* message) {
  int count = 0;
  const std::string dialog = SPDialogForKind(SheetSPList()->GetSelectionKind(&count));
  if (!dialog.empty()) {
    RunSPDialog(*this, dialog, kEditKindEdit, kSPActionEdit, false);
    PostRefresh(message);
  }
  return 0;
}

LRESULT CListView_SP_Summary::OnListKeyDown(CMsgInfo* message) {
  if (!message || !message->LParam() || !SheetSPList()->IsNotEmpty()) return 0;
  const WORD key = reinterpret_cast<const NMLVKEYDOWN*>(message->LParam())->wVKey;
  if (std::find(std::begin(kSelectionKeys), std::end(kSelectionKeys), key) == std::end(kSelectionKeys)) return 0;
  keyboardSelection_ = 1;
  PostRefresh(message);
  return 0;
}

// ---- the edit and add buttons

BOOL CButton_SP_Edit::ShowByCurrentState() { return ShowAllowed(*this, SheetSPList()->HasSelection()); }

LRESULT CButton_SP_Edit::OnCommand(CMsgInfo* message) {
  int count = 0;
  OpenDialog(SPDialogForKind(SheetSPList()->GetSelectionKind(&count)));
  Refocus(GetButtonWindow());
  PostRefresh(message);
  return 1;
}

int CButton_SP_Edit::OpenDialog(const std::string& dialogLayout) {
  return RunSPDialog(*this, dialogLayout, kEditKindEdit, kSPActionEdit, true);
}

CButton_SP_Add::CButton_SP_Add(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                               std::string targetLayout, int editKind)
    : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0), editKind_(editKind) {}

bool CButton_SP_Add::CanAdd() const {
  if (editKind_ == 2) return SheetSPList()->CanAddInsert();
  if (editKind_ == 3) return SheetSPList()->CanAddException();
  return true;
}

BOOL CButton_SP_Add::ShowByCurrentState() { return ShowAllowed(*this, CanAdd()); }

std::string CButton_SP_Add::OwnDialog() const {
  // The kinds in edit-kind order: covers, inserts, exceptions.
  static constexpr int kKindOf[] = {0, kSPKindFrontCover, kSPKindInsert, kSPKindException};
  return editKind_ >= 1 && editKind_ <= 3 ? SPDialogForKind(kKindOf[editKind_]) : std::string();
}

LRESULT CButton_SP_Add::OnCommand(CMsgInfo* message) {
  if (CanAdd()) OpenDialog(OwnDialog());
  Refocus(GetButtonWindow());
  PostRefresh(message);
  return 1;
}

int CButton_SP_Add::OpenDialog(const std::string& dialogLayout) {
  if (dialogLayout.empty() || dialogLayout != OwnDialog()) return 0;
  // Adding covers may replace equal ones: only a changed list counts as covers added.
  return RunSPDialog(*this, dialogLayout, editKind_, editKind_, editKind_ == 1);
}

// ---- delete, delete all, undo, help

BOOL CButton_SP_Delete::ShowByCurrentState() { return ShowAllowed(*this, SheetSPList()->AnySelected()); }

LRESULT CButton_SP_Delete::OnCommand(CMsgInfo* message) {
  if (AskDelete(*this, 4057, 4058)) {
    CSP_ListViewDisplayInfo* list = SheetSPList();
    if (list->DeleteSelected(GetDataMgr())) {
      SetAction(list, kSPActionDeleteSelected);
      StoreSPList(GetDataMgr(), list);
    }
    PostRefresh(message);
  }
  Refocus(GetButtonWindow());
  return 1;
}

BOOL CButton_SP_DeleteAll::ShowByCurrentState() { return ShowAllowed(*this, SheetSPList()->IsNotEmpty()); }

LRESULT CButton_SP_DeleteAll::OnCommand(CMsgInfo* message) {
  if (AskDelete(*this, 4059, 4060)) {
    CSP_ListViewDisplayInfo* list = SheetSPList();
    // DeleteAll loads the stored pages first when the list holds none yet.
    if (list->DeleteAll(GetDataMgr())) {
      SetAction(list, kSPActionDeleteAll);
      StoreSPList(GetDataMgr(), list);
    }
    PostRefresh(message);
  }
  Refocus(GetButtonWindow());
  return 1;
}

BOOL CButton_SP_Undo::ShowByCurrentState() {
  CSP_ListViewDisplayInfo* list = SheetSPList();
  const bool allowed = list->CanUndo(GetDataMgr());
  const BOOL shown = ShowAllowed(*this, allowed);
  const int action = list->GetLastAction();
  const bool emptied = (action == kSPActionDeleteSelected && !list->IsNotEmpty()) || action == kSPActionDeleteAll;
  if (allowed && IsShown(GetDisplayState()) && emptied) Refocus(GetButtonWindow());
  return shown;
}

LRESULT CButton_SP_Undo::OnCommand(CMsgInfo* message) {
  CSP_ListViewDisplayInfo* list = SheetSPList();
  // A press that reached a disabled button restores nothing.
  if (list->CanUndo(GetDataMgr()) && list->Undo(GetDataMgr())) {
    SetAction(list, kSPActionUndo);
    StoreSPList(GetDataMgr(), list);
  }
  PostRefresh(message);
  return 1;
}

BOOL CButton_SP_Help::ShowByCurrentState() {
  const BOOL shown = CButton::ShowByCurrentState();
  if (SheetSPList()->GetLastAction() != kSPActionUndo) {
    focusGiven_ = 0;
  } else if (!focusGiven_) {
    Refocus(GetButtonWindow());
    focusGiven_ = 1;
  }
  return shown;
}

// ---- the move buttons

LRESULT CButton_SP_Move::UpdateFromDspInfo(CMsgInfo*) {
  const int arrowBefore = bitmapId_;
  const UINT flags = GetStateFlags();
  CDspInfo* info = GetDspInfo();
  const bool valueChanged = info && info->LoadValue();
  Refresh(flags, valueChanged);
  SubclassButton();
  // A new arrow is drawn at once, as a new state is.
  if (NeedsRedraw(flags, valueChanged || bitmapId_ != arrowBefore)) Redraw();
  return 0;
}

bool CButton_SP_Move::CanMove() {
  CSP_ListViewDisplayInfo* list = SheetSPList();
  return direction_ == 0 ? list->CanMoveUp(GetDataMgr()) : list->CanMoveDown(GetDataMgr());
}

bool CButton_SP_Move::Move() {
  CSP_ListViewDisplayInfo* list = SheetSPList();
  return direction_ == 0 ? list->MoveUp() : list->MoveDown();
}

BOOL CButton_SP_Move::ShowByCurrentState() {
  int state = GetDisplayState();
  if (IsShown(state) && !CanMove()) state = 6;
  bitmapId_ = 0;
  if (!IsShown(state)) {
    bitmapId_ = direction_ == 0 ? kUpArrow : kDownArrow;
  } else if (std::vector<std::string> values; ReadBitmapKeyword(values) && values.size() >= 2) {
    bitmapId_ = ResourceId(values[1]);
  }
  const BOOL shown = ShowByState(state, nullptr);
  if (IsShown(state) && SPMoveFocusPending()) {
    Refocus(GetButtonWindow());
    SetSPMoveFocusPending(false);
  }
  return shown;
}

LRESULT CButton_SP_Move::OnCommand(CMsgInfo* message) {
  if (!CanMove()) return 1;
  if (Move()) {
    CSP_ListViewDisplayInfo* list = SheetSPList();
    SetAction(list, kSPActionMove);
    StoreSPList(GetDataMgr(), list);
    HWND button = GetButtonWindow();
    if (!CanMove() && button && GetFocus() == button) SetSPMoveFocusPending(true);
  }
  PostRefresh(message);
  return 1;
}

void CButton_SP_Move::SubclassButton() { Subclass(); }

LRESULT CButton_SP_Move::WindowProc(CMsgInfo* message) { return ButtonProc(message); }

LRESULT CButton_SP_Move::ButtonProc(CMsgInfo* message) {
  const LRESULT result = CallPrevButtonProc(message);
  if (message->Message() == WM_PAINT) PaintBitmap();
  return result;
}

LRESULT CButton_SP_Move::CallPrevButtonProc(CMsgInfo* message) { return CButton::WindowProc(message); }

bool CButton_SP_Move::ReadBitmapKeyword(std::vector<std::string>& values) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  const std::string& feature = GetFeatureName();
  if (dataMgr->GetFeatureKeyword(feature, "*Bitmap:", values) == S_OK) return true;
  CDspInfo* info = GetDspInfo();
  if (!info || info->GetCount() == 0) return false;
  return dataMgr->GetOptionKeyword(feature, info->GetOptionName(info->GetCurrentIndex()), "*Bitmap:", values) == S_OK;
}

HMODULE CButton_SP_Move::FindBitmapModule(const std::vector<std::string>& values, int bitmapId) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  const auto id = static_cast<UINT>(bitmapId);
  if (!values.empty())
    if (HMODULE module = dataMgr->LoadResourceDll(qv::Utf8ToUtf16(values.front()), id, RT_BITMAP)) return module;
  std::u16string layout;
  if (FAILED(dataMgr->GetResourceDllName(u"Layout", layout))) return nullptr;
  return dataMgr->LoadResourceDll(layout, id, RT_BITMAP);
}

bool CButton_SP_Move::PaintBitmap() {
  HWND button = GetButtonWindow();
  std::vector<std::string> values;
  if (!button || bitmapId_ <= 0 || bitmapId_ > 0xFFFF || !ReadBitmapKeyword(values)) return false;
  HMODULE module = FindBitmapModule(values, bitmapId_);
  MaskedImage record;
  if (module)
    record.picture = static_cast<HBITMAP>(
        LoadImageW(module, MAKEINTRESOURCEW(static_cast<WORD>(bitmapId_)), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  bool drawn = false;
  RECT client{};
  if (MaskPicture(record) && GetClientRect(button, &client)) {
    const int x = (client.right - client.left - record.width) / 2;
    const int y = (client.bottom - client.top - record.height) / 2;
    if (HDC dc = GetDC(button)) {
      BitBlt(dc, x, y, record.width, record.height, record.maskDc, 0, 0, SRCPAINT);
      BitBlt(dc, x, y, record.width, record.height, record.pictureDc, 0, 0, SRCAND);
      ReleaseDC(button, dc);
      drawn = true;
    }
  }
  FreeMaskedPicture(record);
  return drawn;
}

bool CButton_SP_Move::Redraw() {
  HWND button = GetButtonWindow();
  return button && RedrawWindow(button, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
}

// ---- the add pictures

LRESULT CActionBitmap_SPAdd::OnBitmapClick(CMsgInfo* message) {
  if (!CanAdd()) return 1;
  return CActionBitmap::OnBitmapClick(message);
}

LRESULT CActionBitmap_SPAdd::OnSetCursor() {
  HWND window = GetCtrlWindow();
  if (IsWindowEnabled(window) && IsWindowVisible(window))
    SetCursor(LoadCursorW(nullptr, CanAdd() ? IDC_HAND : IDC_ARROW));
  return 1;
}

bool CActionBitmap_Inserts::CanAdd() const { return SheetSPList()->CanAddInsert(); }
bool CActionBitmap_Exceptions::CanAdd() const { return SheetSPList()->CanAddException(); }

}  // namespace Qvpf
