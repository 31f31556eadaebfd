// What only the window stand-in's own files see: the window objects behind HWND values and the
// process's window table. Procedures are never called with the table's lock held.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/raster/surface.h"
#include "platform/gdi/region.h"
#include "platform/user/window_types.h"

namespace qv::user::detail {

enum class ClassKind {
  kGeneric,
  kDialog,
  kButton,
  kStatic,
  kEdit,
  kComboBox,
  kComboList,
  kListBox,
  kUpDown,
  kTooltip,
  kTab,
  kTreeView,
  kListView,
  kTrackbar,
  kDateTime
};

struct ButtonState {
  UINT check = 0;       // BST_UNCHECKED / BST_CHECKED / BST_INDETERMINATE
  bool pushed = false;  // pressed and not yet released
  HANDLE image = nullptr;
  WPARAM imageType = 0;
};

struct StaticState {
  HANDLE image = nullptr;
  WPARAM imageType = 0;
};

struct EditState {
  std::size_t limit = 0x7FFF;
  std::size_t selStart = 0;
  std::size_t selEnd = 0;
  bool modified = false;
  // One level of undo: the text before the last change (a run of typing counts as one change).
  bool canUndo = false;
  bool typing = false;  // the last change was typed, so further typing joins it
  std::u16string undoText;
  // Shown for each character while the style has ES_PASSWORD.
  char16_t passwordChar = u'*';
};

// The items of a list box, or of a combo box (kept by the combo itself; its list window only shows them).
struct ListItem {
  std::u16string text;
  LONG_PTR data = 0;
  bool selected = false;  // multiple-selection list boxes
  int height = 0;         // a variable-height owner-drawn list's answer for this item; 0: the list's height
};

struct ListState {
  std::vector<ListItem> items;
  int current = -1;  // the selection (single selection) or the caret (multiple selection)
  int anchor = -1;
  int caret = -1;  // the caret of a single-selection list while nothing is selected (LB_SETCARETINDEX)
  int itemHeight = 0;
  bool measured = false;  // the owner gave the item height (WM_MEASUREITEM): a new font keeps it
};

struct ComboState {
  HWND list = nullptr;    // the drop-down list window ("ComboLBox")
  HWND edit = nullptr;    // the edit field of a CBS_DROPDOWN box
  int fieldHeight = 0;    // height of the selection field
  int droppedHeight = 0;  // the height given at creation: box and list together
  int droppedWidth = 0;   // the minimum width of the list (CB_SETDROPPEDWIDTH)
  int minVisible = 30;
  bool dropped = false;
  bool focused = false;    // the box or one of its parts has the focus (CBN_SETFOCUS was sent)
  bool quietEdit = false;  // the edit's text is being set from a selection: no CBN_EDIT* notifications
};

struct UpDownState {
  int low = 100;  // UDM_SETRANGE32's minimum and maximum; the minimum may lie above the maximum
  int high = 0;
  int pos = 0;
  HWND buddy = nullptr;
  bool stepped = false;  // a press moved the position: its release sends SB_ENDSCROLL
};

struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect{};
  HINSTANCE instance = nullptr;
  bool callback = false;
  std::uintptr_t resourceId = 0;  // a string resource of `instance`, when non-zero
  std::u16string text;
  LPARAM lParam = 0;
};

struct TooltipState {
  std::vector<Tool> tools;
  int maxWidth = -1;
  bool active = true;
  std::optional<std::size_t> shown;  // the tool whose tip shows
};

struct TabItem {
  std::u16string text;
  LPARAM lParam = 0;
};

struct TabState {
  std::vector<TabItem> items;
  int current = -1;
};

// A tree item; its HTREEITEM is its number, which a tree never gives twice.
struct TreeNode {
  std::uintptr_t parent = 0;  // 0 for a root item
  std::vector<std::uintptr_t> children;
  std::u16string text;
  UINT state = 0;
  LPARAM lParam = 0;
};

struct TreeState {
  std::map<std::uintptr_t, TreeNode> nodes;
  std::vector<std::uintptr_t> roots;
  std::uintptr_t caret = 0;
  std::uintptr_t next = 1;
};

struct ListViewColumn {
  std::u16string text;
  int width = 0;
  int fmt = 0;
  int subItem = 0;
};

struct ListViewItem {
  std::vector<std::u16string> texts;  // by column; missing ones are empty
  UINT state = 0;
  LPARAM lParam = 0;
  int image = 0;
};

struct ListViewState {
  std::vector<ListViewColumn> columns;
  std::vector<ListViewItem> items;
  DWORD exStyle = 0;
  void* images[3] = {};  // HIMAGELIST by LVSIL_ kind
};

struct TrackbarState {
  int low = 0;
  int high = 100;
  int pos = 0;
  int page = 20;
  int line = 1;
  int ticFrequency = 1;
  bool tracking = false;  // the thumb is held by the mouse
};

struct DateTimeState {
  SYSTEMTIME value{};
  bool none = false;  // DTS_SHOWNONE's box is cleared: no date
  std::u16string format;
};

struct DialogState {
  DLGPROC proc = nullptr;
  LRESULT msgResult = 0;
  LONG_PTR user = 0;
  bool ended = false;
  INT_PTR result = 0;
  HFONT ownFont = nullptr;  // made from the template, deleted with the dialog
  int baseX = 0;            // dialog base units of the dialog's font
  int baseY = 0;
  int defId = 0;  // the default push button's id, once DM_SETDEFID named one
  bool defIdSet = false;
};

struct Window {
  std::uint32_t handle = 0;
  HWND hwnd = nullptr;
  std::u16string className;
  ClassKind kind = ClassKind::kGeneric;
  WNDPROC proc = nullptr;
  HINSTANCE instance = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  LONG_PTR id = 0;
  LONG_PTR userData = 0;
  DWORD helpId = 0;
  HWND parent = nullptr;  // null for a top-level window
  HWND owner = nullptr;
  std::vector<HWND> children;  // in z-order, topmost first
  std::u16string text;
  RECT rect{};  // in the parent's client coordinates (screen coordinates for a top-level window)
  std::map<std::u16string, HANDLE> props;  // names folded to upper case
  std::map<UINT_PTR, std::pair<UINT, TIMERPROC>> timers;  // by id: period and procedure
  HFONT font = nullptr;
  std::thread::id thread;
  bool destroying = false;
  ButtonState button;
  StaticState statics;
  EditState edit;
  std::unique_ptr<DialogState> dialog;
  ListState list;
  ComboState combo;
  UpDownState updown;
  TooltipState tooltip;
  TabState tab;
  TreeState tree;
  ListViewState listView;
  TrackbarState trackbar;
  DateTimeState dateTime;
  // Tooltips that watch this window's mouse messages (TTF_SUBCLASS), and the procedure their
  // subclass passes messages on to.
  std::vector<HWND> tipRelays;
  int drawn = 0;  // WM_DRAWITEM messages sent for this owner-drawn control
  WNDPROC tipPrevious = nullptr;
  HANDLE actCtx = nullptr;  // the activation context active when the window was made
  // Painting (window_paint.h): what needs painting, in client coordinates, and whether its
  // background needs erasing; a top-level window's surface, shared by its children's DCs.
  qv::gdi::Region update;
  bool erase = false;
  std::shared_ptr<qv::raster::Surface> surface;
};

// The table lock; held only around reads and writes of window fields.
std::recursive_mutex& TableMutex();
// The window of a live handle of this process (kept alive by the caller for a call), or null.
std::shared_ptr<Window> Find(HWND hwnd);
// Like Find, but sets ERROR_INVALID_WINDOW_HANDLE when there is none.
std::shared_ptr<Window> FindOrFail(HWND hwnd);
// What `read` takes from a live window under the table lock (a copy, used after the lock is let go,
// as painting must); nullopt when the window is gone.
template <class Read>
auto ReadLocked(HWND hwnd, Read read) -> std::optional<decltype(read(std::declval<Window&>()))> {
  auto w = Find(hwnd);
  if (!w) return std::nullopt;
  std::lock_guard lock(TableMutex());
  return read(*w);
}
HWND HandleOf(std::uint32_t value);

struct CreateParams {
  DWORD exStyle = 0;
  std::u16string className;
  std::u16string text;
  DWORD style = 0;
  int x = 0, y = 0, cx = 0, cy = 0;
  HWND parent = nullptr;
  LONG_PTR id = 0;
  HINSTANCE instance = nullptr;
  std::unique_ptr<DialogState> dialog;  // a dialog's state; its class is then "#32770"
  bool comboPart = false;               // a combo box's own list window ("ComboLBox"), made by the combo only
};
// Makes a window without sending it anything; null with the last error set (an unknown class:
// ERROR_CANNOT_FIND_WND_CLASS; a parent that is not a live window: ERROR_INVALID_WINDOW_HANDLE).
HWND CreateWindowInternal(CreateParams params);
// Whether a class name is registered (window_table.h), with its kind.
bool KnownClass(const std::u16string& className, ClassKind* kind);

// SetWindowPos; ShowWindow, which has sent WM_SHOWWINDOW itself, asks for no second one.
BOOL MoveOrShow(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags, bool sendShowWindow);
// Gives the calling thread a message queue that goes away with the thread (messages.cpp).
void EnsureThreadQueue();

// Dialog templates for the property sheets (dialog.cpp): a named RT_DIALOG of a module, a template
// inside a loaded resource (empty with the last error when refused), a page made from a template
// as a hidden child of the sheet at `at` (no frame, WS_CHILD | DS_CONTROL), and a dialog from a
// template this stand-in built in memory. Null with the last error when nothing stays created.
std::span<const std::uint8_t> NamedTemplate(HINSTANCE instance, LPCWSTR name);
std::span<const std::uint8_t> IndirectTemplate(HINSTANCE instance, const void* tpl);
HWND CreatePageDialog(HINSTANCE instance, std::span<const std::uint8_t> bytes, HWND sheet, DLGPROC proc, LPARAM param,
                      POINT at);
HWND CreateDialogFromMemory(std::span<const std::uint8_t> bytes, HWND owner, DLGPROC proc, LPARAM param);

// Painting (window_paint.cpp): DefWindowProcW's WM_PAINT and WM_ERASEBKGND; a window DC's
// surface, origin and reach; and the WM_PAINT a pumping thread's windows are owed, one at a time
// (false when none is).
LRESULT DefaultPaint(HWND hwnd, UINT msg, WPARAM wParam);
void AttachWindowSurface(HDC hdc, HWND hwnd);
bool PaintOnePending();

// The text of the tip a tooltip of this process shows for that window (a TTF_IDISHWND tool), if any.
std::optional<std::u16string> TipShownFor(HWND tool);
// The text of the tip shown for a rectangle tool of `owner`, when one shows.
std::optional<std::u16string> TipShownInside(HWND owner);

// The activation context active on the calling thread (null for none).
HANDLE ActiveActCtx();
// Takes a reference on a live context for a window made under it; ReleaseActCtx gives it back as
// the window goes (after WM_NCDESTROY).
void AddRefActCtx(HANDLE context);

// The shared item list of list boxes and combo boxes. Indexes from outside are checked here.
namespace items {
// Adds at the end, or in order for a sorted list; answers the index.
int Add(ListState& list, std::u16string text, bool sorted);
// Inserts at `index` (-1: at the end); -1 when the index lies beyond the end.
int Insert(ListState& list, int index, std::u16string text);
// Removes an item; the count left, or -1 for a bad index.
int Remove(ListState& list, int index);
// An index from a message: -1 for (WPARAM)-1 or 0xFFFFFFFF, the value itself up to INT_MAX, and
// nullopt for anything else (such a message answers CB_ERR / LB_ERR).
std::optional<int> Index(WPARAM value);
// The first item after `start` (-1: from the first), searching round to the start; -1 when none.
// A list that keeps texts compares `key` as a text: an item whose text starts with it (any case), or
// equals it when `exact` (a null text finds nothing). A data-only list (owner-drawn without the
// has-strings style) finds the item whose item data equals `key`.
int Find(const ListState& list, int start, LPARAM key, bool exact, bool keepsTexts);
bool Valid(const ListState& list, WPARAM index);
// The height of a font's line in the text model (the system font for null).
int FontHeight(HFONT font);
// A list's item height: the one set, else the line of the window's font; called with the lock held.
int ItemHeight(Window& w);
// Whether an owner-drawn list keeps texts: without the has-strings style its items are data only.
bool KeepsTexts(DWORD style, DWORD ownerDrawMask, DWORD hasStrings);
// The length CB_GETLBTEXTLEN / LB_GETTEXTLEN answer: the text's, or for a data-only list the
// WCHARs its item data fills (sizeof(LONG_PTR) / 2); -1 for a bad index.
LRESULT TextLength(const ListState& list, WPARAM index, bool keepsTexts);
// Copies an item's text with its NUL into a caller's buffer (Windows trusts it to be large enough),
// or for a data-only list the item data (sizeof(LONG_PTR) bytes); the length, or -1 for a bad index.
LRESULT CopyText(const ListState& list, WPARAM index, LPARAM buffer, bool keepsTexts);
// Asks the owner of an owner-drawn fixed-height box for its item height (WM_MEASUREITEM, once, at
// creation) and keeps an answer of 1 to 255.
void MeasureFixed(HWND box, UINT ctlType);
// Asks the owner of an owner-drawn variable-height box for a new item's height (WM_MEASUREITEM with
// its index and item data) and keeps an answer of 1 to 255 as that item's height.
void MeasureVariable(HWND box, UINT ctlType, int index, LONG_PTR data);
// Item geometry, with the lock held: items lie one under the other from the top, each as high as
// its own height in a variable-height owner-drawn list (list or combo box), the list's otherwise.
bool Variable(const Window& w);
int HeightOf(Window& w, std::size_t index);
// The row of an item (index up to the count: the count gives the row below the last), as wide as `width`.
RECT ItemRect(Window& w, std::size_t index, LONG width);
// The item at a height, or -1 above the first and below the last.
int ItemAt(Window& w, int y);
}  // namespace items

// Sends WM_NOTIFY to the parent with the header's hwndFrom and idFrom filled in; 0 without a parent.
LRESULT NotifyParentOf(HWND hwnd, NMHDR& header);
// What a user's change of a date-time picker does: the value (or none) is set and DTN_DATETIMECHANGE
// goes to the parent. False for a window that is not a picker or a value it refuses.
bool UserSetsDateTime(HWND picker, const SYSTEMTIME* value);

// Owner drawing (owner_draw.cpp). DrawOwnerItem asks the control's parent to draw one item with
// WM_DRAWITEM through `dc` (a paint DC), or without one a DC of the window `painted` (the control, or
// a combo box's list), and counts it on the control. AskColours sends the parent the WM_CTLCOLOR*
// message with the DC and answers the brush it gave (null for none).
void DrawOwnerItem(HWND control, HWND painted, UINT ctlType, UINT itemID, UINT action, UINT state, RECT rcItem,
                   ULONG_PTR itemData, HDC dc = nullptr);
HBRUSH AskColours(HWND control, HDC dc, UINT message);
// Paints the items of a list box, or of a combo box's dropped list (`owner` the combo box), that lie
// within the window `painted`, through its paint DC: an owner-drawn list has each drawn by its owner
// (WM_DRAWITEM, ODA_DRAWENTIRE, ODS_SELECTED for the selected ones), another shows each text, the
// selected ones in the highlight colours, the others in `text`.
void PaintItems(HWND owner, HWND painted, HDC dc, COLORREF text);

// Sends a control's notification to its parent as WM_COMMAND(MAKEWPARAM(id, code), hwnd).
void NotifyParent(HWND hwnd, WORD code);
// The text without its '&' marks ("&&" gives one '&'), as scripts name items.
std::u16string WithoutAccelerators(const std::u16string& text);

}  // namespace qv::user::detail
