// The list view in report view and image lists: items, states, notifications, geometry, steps.
#include "platform/user/list_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/resources.h"
#include "platform/user/image_list.h"
#include "platform/user/tests/controls_dialog.h"
#include "platform/user/window_dump.h"

namespace {

// Control id of the view under test. It shows up as the second number in each recorded note and as
// "#1300" in the step strings, so those literals must change along with it.
constexpr int kView = 1300;

using ImageListDrawTest = qv::test::UserTest;

// Gives each test a report view of 200 x 120 with two columns (80 and 60 wide) and three rows,
// "Row 0" to "Row 2". Notifications reaching the dialog become strings in Notes(), so a test can
// compare a whole sequence, order included. Many expected numbers below derive from these sizes.
class ListViewTest : public qv::test::ControlsDialogTest {
 protected:
  // The order matters: the view is a child of dialog_, so the dialog is opened first; columns go
  // in before rows; and the notes are cleared last, so that whatever filling and focusing the view
  // sent does not appear in a test's expectations.
  void SetUp() override {
    ControlsDialogTest::SetUp();
    Open();
    view_ = CreateWindowExW(0, WC_LISTVIEWW, nullptr, WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, 0, 0, 200,
                            120, dialog_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kView)), nullptr, nullptr);
    ASSERT_NE(view_, nullptr);
    AddColumn(0, u"Name", 80);
    AddColumn(1, u"Value", 60);
    for (int i = 0; i < 3; ++i) AddRow(i, (u"Row " + std::u16string(1, static_cast<char16_t>(u'0' + i))).c_str());
    // Each note starts with the notification code as a signed number and the control id, then the
    // details that matter for that code. For example "-100 1300 item 1 0x0->0x3" is
    // LVN_ITEMCHANGING for row 1, gaining LVIS_FOCUSED (1) and LVIS_SELECTED (2).
    qv::test::g_controlNotes.onNotify = [this](NMHDR* h) -> LRESULT {
      std::string note = std::to_string(static_cast<int>(h->code)) + " " + std::to_string(h->idFrom);
      if (h->code == LVN_ITEMCHANGING || h->code == LVN_ITEMCHANGED) {
        auto* nm = reinterpret_cast<NMLISTVIEW*>(h);
        note += " item " + std::to_string(nm->iItem) + " " + Hex(nm->uOldState) + "->" + Hex(nm->uNewState);
      } else if (h->code == NM_CLICK || h->code == NM_DBLCLK) {
        note += " item " + std::to_string(reinterpret_cast<NMITEMACTIVATE*>(h)->iItem);
      } else if (h->code == LVN_COLUMNCLICK) {
        note += " column " + std::to_string(reinterpret_cast<NMLISTVIEW*>(h)->iSubItem);
      } else if (h->code == LVN_KEYDOWN) {
        note += " key " + std::to_string(reinterpret_cast<NMLVKEYDOWN*>(h)->wVKey);
      }
      Notes().push_back(note);
      // Only LVN_ITEMCHANGING gets veto_ as its answer, since a nonzero result there refuses the
      // change; the others are answered with 0.
      return h->code == LVN_ITEMCHANGING ? veto_ : 0;
    };
    SetFocus(view_);
    Notes().clear();
  }
  // Sixteen characters are enough: "0x", at most eight digits for a 32-bit value, and the
  // terminator.
  static std::string Hex(UINT v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
  }
  // Works on a copy because pszText is a non-const pointer. The ASSERT checks that the column
  // landed at the index asked for; on failure it leaves only this helper, so the calling test runs
  // on.
  void AddColumn(int at, const char16_t* text, int width) {
    std::u16string copy = text;
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = copy.data();
    col.cx = width;
    ASSERT_EQ(SendMessageW(view_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&col)), at);
  }
  void AddRow(int at, const char16_t* text) {
    std::u16string copy = text;
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = copy.data();
    // Gives each row an identity apart from its position: row 1 carries 101 and keeps it when rows
    // before it are deleted.
    item.lParam = 100 + at;
    ASSERT_EQ(SendMessageW(view_, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)), at);
  }
  // The default mask covers the low 16 bits, so focus, selection and the state image (the check
  // box, in bits 12 to 15) come back together; pass a narrower mask to look at just one of them.
  UINT State(int row, UINT mask = 0xFFFF) {
    return static_cast<UINT>(SendMessageW(view_, LVM_GETITEMSTATE, static_cast<WPARAM>(row), mask));
  }
  // Keeps the dump's first line, which describes the view itself. Without a newline find() gives
  // npos and the whole dump is returned.
  std::string LineOfView() {
    std::string dump = qv::user::DumpWindows(view_);
    return dump.substr(0, dump.find('\n'));
  }

  HWND view_ = nullptr;
  // What the parent answers to LVN_ITEMCHANGING: 0 allows the change, 1 refuses it.
  LRESULT veto_ = 0;
};

// Reads and writes texts through the messages, with the row in wParam and the sub-item, pointer
// and capacity in the structure, then checks which requests are refused and how deletion renumbers
// the rows.
TEST_F(ListViewTest, TextsOfItemsAndSubItemsAreBoundedByTheCallersBuffer) {
  LVITEMW set{};
  std::u16string value = u"Twelve";
  set.iSubItem = 1;
  set.pszText = value.data();
  ASSERT_TRUE(SendMessageW(view_, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&set)));
  // A text read: cch is the capacity passed in, terminator included, and length is the count
  // returned without it. With cch 4, "Twelve" is cut to "Twe" and 3 comes back.
  struct Case {
    int row, sub, cch;
    std::u16string expected;
    LRESULT length;
  };
  const Case cases[] = {
      {1, 1, 16, u"Twelve", 6}, {1, 1, 4, u"Twe", 3}, {1, 1, 1, u"", 0}, {0, 0, 16, u"Row 0", 5},
      {2, 1, 16, u"", 0},       // a sub-item never set is empty
      {1, 1, 0, u"xxxx", 0},    // nothing is written for cchTextMax 0
      {7, 0, 16, u"xxxx", 0},   // a row beyond the count changes nothing
  };
  for (const Case& c : cases) {
    // Filled beforehand so that a call which writes nothing can be told from one which writes an
    // empty string: cch 0 leaves "xxxx", while cch 1 leaves just the terminator.
    char16_t buffer[16] = u"xxxx";
    LVITEMW get{};
    get.iSubItem = c.sub;
    get.pszText = buffer;
    get.cchTextMax = c.cch;
    EXPECT_EQ(SendMessageW(view_, LVM_GETITEMTEXTW, static_cast<WPARAM>(c.row), reinterpret_cast<LPARAM>(&get)),
              c.length)
        << c.row << "/" << c.sub << "/" << c.cch;
    EXPECT_EQ(std::u16string(buffer), c.expected) << c.row << "/" << c.sub << "/" << c.cch;
  }
  // A sub-item beyond the columns, a callback text and a null structure are refused.
  set.iSubItem = 5;
  EXPECT_FALSE(SendMessageW(view_, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&set)));
  set.iSubItem = 0;
  set.pszText = LPSTR_TEXTCALLBACKW;
  EXPECT_FALSE(SendMessageW(view_, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&set)));
  EXPECT_FALSE(SendMessageW(view_, LVM_SETITEMTEXTW, 1, 0));
  EXPECT_EQ(SendMessageW(view_, LVM_INSERTITEMW, 0, 0), -1);
  // Deleting a row moves the later ones up; the count follows.
  ASSERT_TRUE(SendMessageW(view_, LVM_DELETEITEM, 0, 0));
  // Two rows are left by now, so index 5 is out of range and must leave the count alone.
  EXPECT_FALSE(SendMessageW(view_, LVM_DELETEITEM, 5, 0));
  EXPECT_EQ(SendMessageW(view_, LVM_GETITEMCOUNT, 0, 0), 2);
  LVITEMW param{};
  param.mask = LVIF_PARAM;
  param.iItem = 0;
  ASSERT_TRUE(SendMessageW(view_, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&param)));
  // The old row 1 now sits at index 0 and has brought its lParam, 100 + 1, with it.
  EXPECT_EQ(param.lParam, 101);
}

// Follows a selection through its notifications: for each row that changes, LVN_ITEMCHANGING
// (-100) comes before LVN_ITEMCHANGED (-101), and NM_CLICK (-2) closes the sequence. Later parts
// let the parent refuse and ask for rows that do not exist.
TEST_F(ListViewTest, AClickSelectsAndFocusesOneRowAsTheParentIsToldAndMayRefuse) {
  ASSERT_TRUE(Step("select:#1300=Row 1"));
  EXPECT_EQ(Notes(), (std::vector<std::string>{"-100 1300 item 1 0x0->0x3", "-101 1300 item 1 0x0->0x3",
                                               "-2 1300 item 1"}));
  EXPECT_EQ(SendMessageW(view_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
  EXPECT_EQ(SendMessageW(view_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 1);
  // The search starts after the given row, so from row 1 only row 2 is looked at, and it is not
  // selected.
  EXPECT_EQ(SendMessageW(view_, LVM_GETNEXTITEM, 1, LVNI_SELECTED), -1);
  // Another row: the first loses its states first.
  Notes().clear();
  ASSERT_TRUE(Step("select:#1300=#2"));
  EXPECT_EQ(Notes(), (std::vector<std::string>{"-100 1300 item 1 0x3->0x0", "-101 1300 item 1 0x3->0x0",
                                               "-100 1300 item 2 0x0->0x3", "-101 1300 item 2 0x0->0x3",
                                               "-2 1300 item 2"}));
  // A parent answering LVN_ITEMCHANGING with 1 keeps the old selection, and the step says so.
  veto_ = 1;
  Notes().clear();
  // The refusal already meets the first change, row 2 giving up its states, so row 2 stays
  // selected and row 0 never gains anything.
  EXPECT_FALSE(Step("select:#1300=#0"));
  EXPECT_EQ(State(2, LVIS_SELECTED), LVIS_SELECTED);
  EXPECT_EQ(State(0), 0u);
  EXPECT_EQ(Notes().front(), "-100 1300 item 2 0x3->0x0");
  EXPECT_EQ(LineOfView(), "1300 SysListView32 \"\" 0,0 200x120 focus rows 3 selected 2 columns \"Name\" \"Value\"");
  // A choice the view does not hold fails without a message.
  Notes().clear();
  // With three rows the last valid index is 2, so "#3" is just past the end.
  EXPECT_FALSE(Step("select:#1300=#3"));
  EXPECT_FALSE(Step("select:#1300=Nothing"));
  EXPECT_TRUE(Notes().empty());
}

// Check boxes take 16 pixels at the left of each row, and the header is as high as one row (h).
// Row n therefore spans (n + 1) * h to (n + 2) * h, which is where the rectangles and hit points
// below come from.
TEST_F(ListViewTest, CheckBoxesToggleByTheirBoxAndGeometryFollowsTheRowHeight) {
  // The first argument is the mask of styles to change, the second their new values.
  SendMessageW(view_, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT,
               LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  // State image 1 is the empty box and 2 the ticked one. They sit in bits 12 to 15, so an unticked
  // row reads 0x1000 and a ticked one 0x2000.
  EXPECT_EQ(State(0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  ASSERT_TRUE(Step("check:#1300=#2"));
  EXPECT_EQ(State(2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(2));
  EXPECT_EQ(State(2, LVIS_SELECTED), 0u);  // the box toggles; it does not select
  EXPECT_NE(LineOfView().find("checked 2"), std::string::npos) << LineOfView();
  ASSERT_TRUE(Step("check:#1300=#2"));
  EXPECT_EQ(State(2, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
  EXPECT_FALSE(Step("check:#1300=#9"));

  int h = qv::user::ListViewRowHeight(nullptr);
  struct Case {
    int code;
    RECT expected;
  };
  // All for row 1, hence top 2 * h. Bounds run across both columns, 80 + 60 = 140; the label
  // starts after the 16 pixel box and ends with column 0; the selection bounds skip the box but
  // cover the remaining columns.
  const Case rects[] = {{LVIR_BOUNDS, {0, 2 * h, 140, 3 * h}},
                        {LVIR_LABEL, {16, 2 * h, 80, 3 * h}},
                        {LVIR_SELECTBOUNDS, {16, 2 * h, 140, 3 * h}}};
  for (const Case& c : rects) {
    RECT r{};
    // LVM_GETITEMRECT takes the wanted part in r.left and then overwrites the rectangle, so the
    // code must be set again before each call.
    r.left = c.code;
    ASSERT_TRUE(SendMessageW(view_, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r)));
    EXPECT_EQ(r.left, c.expected.left) << c.code;
    EXPECT_EQ(r.top, c.expected.top) << c.code;
    EXPECT_EQ(r.right, c.expected.right) << c.code;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.code;
  }
  struct Hit {
    POINT pt;
    int item, sub;
    UINT flags;
  };
  // Points chosen around the edges: x 4 is in the box, x 90 is past column 0 (80 wide) and so in
  // sub-item 1, and x 150 is right of the last column's end at 140. In height, h + 2 falls in row
  // 0, 3 * h + 1 in row 2, and 4 * h + 1 just below the last row.
  const Hit hits[] = {{{4, h + 2}, 0, 0, LVHT_ONITEMSTATEICON},
                      {{90, 3 * h + 1}, 2, 1, LVHT_ONITEMLABEL},
                      {{4, 2}, -1, 0, LVHT_NOWHERE},  // the header
                      {{4, 4 * h + 1}, -1, 0, LVHT_NOWHERE},
                      {{150, h + 2}, -1, 0, LVHT_NOWHERE}};
  for (const Hit& c : hits) {
    LVHITTESTINFO info{};
    info.pt = c.pt;
    EXPECT_EQ(SendMessageW(view_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&info)), c.item);
    EXPECT_EQ(info.iSubItem, c.sub) << c.pt.x << "," << c.pt.y;
    EXPECT_EQ(info.flags, c.flags) << c.pt.x << "," << c.pt.y;
  }
  // The header sends LVN_COLUMNCLICK; keys LVN_KEYDOWN, the down arrow moving the selection.
  Notes().clear();
  // x 100 lies in column 1 (80 to 140) and y 2 in the header, so the click counts for the column
  // and not for a row.
  SendMessageW(view_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(100, 2));
  // 0x28 is VK_DOWN, noted as key 40. No row has the focus yet, so the arrow lands on row 0. Its
  // old state is 0x1000 and not 0 because the empty check box is part of the state.
  SendMessageW(view_, WM_KEYDOWN, 0x28, 0);
  EXPECT_EQ(Notes(), (std::vector<std::string>{"-108 1300 column 1", "-155 1300 key 40", "-100 1300 item 0 0x1000->0x1003",
                                               "-101 1300 item 0 0x1000->0x1003"}));
}

// Sets states directly by message, without a click. The change still passes through both
// notifications, but only the selected bit moves (0x0->0x2) and no NM_CLICK follows.
TEST_F(ListViewTest, StatesSetByMessagesNotifyAndBadIndexesChangeNothing) {
  LVITEMW item{};
  item.state = LVIS_SELECTED;
  item.stateMask = LVIS_SELECTED;
  ASSERT_TRUE(SendMessageW(view_, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(Notes(), (std::vector<std::string>{"-100 1300 item 0 0x0->0x2", "-101 1300 item 0 0x0->0x2"}));
  Notes().clear();
  // The first index past the end, one that turns negative if narrowed to int, and a negative one
  // next to -1, which has a meaning of its own for LVM_SETITEMSTATE.
  const WPARAM bad[] = {3, 0x80000000u, static_cast<WPARAM>(-2)};
  for (WPARAM index : bad) {
    EXPECT_FALSE(SendMessageW(view_, LVM_SETITEMSTATE, index, reinterpret_cast<LPARAM>(&item))) << index;
    EXPECT_EQ(SendMessageW(view_, LVM_GETITEMSTATE, index, 0xFFFF), 0) << index;
    EXPECT_FALSE(SendMessageW(view_, LVM_DELETEITEM, index, 0)) << index;
  }
  EXPECT_TRUE(Notes().empty());
  // Item -1 clears a state on every item.
  item.state = 0;
  // stateMask still names LVIS_SELECTED while state is now 0, so this clears the selection bit and
  // leaves the other states as they are.
  ASSERT_TRUE(SendMessageW(view_, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(SendMessageW(view_, LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

// A 24-bit bitmap file of the given size, all black, at a Windows path of the machine.
std::u16string WriteBitmap(const std::filesystem::path& file, int width, int height) {
  // Bitmap rows are padded to a multiple of four bytes. For width 48: 48 * 24 = 1152 bits, (1152 +
  // 31) / 32 = 36 words, 144 bytes.
  int stride = ((width * 24 + 31) / 32) * 4;
  // 54 bytes of headers (14 for the file, 40 for the bitmap), then the pixels. The vector starts
  // as zeros, which makes the pixels black and also serves for the header fields not set below,
  // such as the compression, where 0 means none.
  std::vector<std::uint8_t> bytes(54 + static_cast<std::size_t>(stride * height));
  // Writes the low `size` bytes of v, lowest first, as the format wants whatever the host's byte
  // order. The caller keeps at + size inside the vector.
  auto put = [&bytes](std::size_t at, std::uint32_t v, int size) {
    for (int i = 0; i < size; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  bytes[0] = 'B', bytes[1] = 'M';
  put(2, static_cast<std::uint32_t>(bytes.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the caller can load the file.
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
  // Only the file name is taken over, so the caller must have put the file into the Qv directory
  // of drive C for this path to find it.
  return u"C:\\Qv\\" + file.filename().u16string();
}

// A strip of 48 x 16 is cut into 48 / 16 = 3 images. Both ways of adding return the index of the
// first new image, so the second call gives 3 and the count becomes 6. The rest tries indexes at
// and beyond the count, removal, and a list destroyed twice.
TEST_F(ListViewTest, ImageListsCutBitmapsIntoImagesAndRefuseIndexesBeyondTheCount) {
  auto strip = WriteBitmap(machine().DriveC() / "Qv" / "strip.bmp", 48, 16);
  auto bitmap = static_cast<HBITMAP>(LoadImageW(nullptr, strip.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(bitmap, nullptr);
  HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 4);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(ImageList_Add(list, bitmap, nullptr), 0);       // three images of 16 pixels
  EXPECT_EQ(ImageList_AddMasked(list, bitmap, 0xFF00FF), 3);
  EXPECT_EQ(ImageList_GetImageCount(list), 6);
  int cx = 0, cy = 0;
  ASSERT_TRUE(ImageList_GetIconSize(list, &cx, &cy));
  EXPECT_EQ(cx, 16);
  EXPECT_EQ(cy, 16);
  HDC dc = GetDC(view_);
  EXPECT_TRUE(ImageList_Draw(list, 5, dc, 0, 0, ILD_NORMAL));
  EXPECT_FALSE(ImageList_Draw(list, 6, dc, 0, 0, ILD_NORMAL));
  ReleaseDC(view_, dc);
  EXPECT_FALSE(ImageList_Remove(list, 6));
  EXPECT_EQ(ImageList_ReplaceIcon(list, 9, nullptr), -1);
  EXPECT_EQ(ImageList_Add(list, nullptr, nullptr), -1);
  EXPECT_TRUE(ImageList_Remove(list, 0));
  EXPECT_EQ(ImageList_GetImageCount(list), 5);
  // The view keeps the small list; its rows then leave room for the image.
  EXPECT_EQ(SendMessageW(view_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(list)), 0);
  RECT r{};
  r.left = LVIR_LABEL;
  ASSERT_TRUE(SendMessageW(view_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(r.left, 16);
  // Index -1 removes every image but leaves the list itself alive, so it can still be asked for
  // its count and be destroyed.
  EXPECT_TRUE(ImageList_Remove(list, -1));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_TRUE(ImageList_Destroy(list));
  // The handle is no longer known after the first call, so a second destroy reports FALSE and the
  // count below reads 0.
  EXPECT_FALSE(ImageList_Destroy(list));
  EXPECT_EQ(ImageList_GetImageCount(list), 0);
  EXPECT_EQ(ImageList_Create(0, 16, ILC_COLOR32, 1, 1), nullptr);
  // Counts the lists still alive, so a list that was never destroyed would show up here.
  EXPECT_EQ(qv::user::LiveImageListCount(), 0u);
  DeleteObject(bitmap);
}

// Settles who owns an image list: without LVS_SHAREIMAGELISTS the view destroys those it holds
// when it is destroyed itself, while a list replaced earlier goes back to the caller.
TEST_F(ListViewTest, AViewDestroysTheImageListsItHoldsUnlessItShares) {
  struct Case {
    DWORD style;
    bool sameInTwoKinds;
    bool replaced;  // a second list set over the first: the first is the caller's again
    bool alive;     // the first list after the view is destroyed
  };
  const Case cases[] = {
      {0, false, false, false},
      {0, true, false, false},  // one list in two kinds is destroyed once
      {LVS_SHAREIMAGELISTS, false, false, true},
      {0, false, true, true},
  };
  for (const Case& c : cases) {
    HWND view = CreateWindowExW(0, WC_LISTVIEWW, nullptr, WS_CHILD | LVS_REPORT | c.style, 0, 0, 100, 60, dialog_,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(view, nullptr);
    HIMAGELIST first = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    HIMAGELIST second = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
    SendMessageW(view, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(first));
    if (c.sameInTwoKinds) SendMessageW(view, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(first));
    if (c.replaced) SendMessageW(view, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(second));
    DestroyWindow(view);
    EXPECT_EQ(qv::user::IsImageList(first), c.alive) << c.style << c.sameInTwoKinds << c.replaced;
    // The second list is handed over only when c.replaced is set, so it dies only then, and only
    // if the view does not share. In the other cases the view never saw it and it must survive.
    EXPECT_EQ(qv::user::IsImageList(second), !c.replaced || c.style) << c.style << c.sameInTwoKinds << c.replaced;
    // Destroys the survivors here, so that the final count of 0 holds for every case and shows a
    // leak if there is one.
    if (qv::user::IsImageList(first)) ImageList_Destroy(first);
    if (qv::user::IsImageList(second)) ImageList_Destroy(second);
  }
  EXPECT_EQ(qv::user::LiveImageListCount(), 0u);
}

// Expected widths are measured with the same text call a caller would use and compared within a
// margin, so the exact padding inside a column is not fixed by this test.
TEST_F(ListViewTest, AutoSizedColumnsFitTheirTextsAndTheLastFillsTheView) {
  std::u16string longer = u"A much longer row name";
  LVITEMW text{};
  text.pszText = longer.data();
  ASSERT_TRUE(SendMessageW(view_, LVM_SETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&text)));
  HDC dc = GetDC(view_);
  // The limits below make sense only if the view measures its texts in this font too.
  SelectObject(dc, GetStockObject(SYSTEM_FONT));
  auto measure = [dc](std::u16string_view text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  // Both texts are measured before the DC is released; the lambda holds the handle and must not be
  // called afterwards.
  const int rowText = measure(longer), header = measure(u"Value");
  ReleaseDC(view_, dc);
  auto width = [this](int column) { return static_cast<int>(SendMessageW(view_, LVM_GETCOLUMNWIDTH, column, 0)); };

  ASSERT_TRUE(SendMessageW(view_, LVM_SETCOLUMNWIDTH, 0, LVSCW_AUTOSIZE));
  EXPECT_GE(width(0), rowText + 4);  // the longest text shows whole
  EXPECT_LE(width(0), rowText + 24);
  // Sub-items are empty: AUTOSIZE leaves little, USEHEADER fits the title and, being the last, fills the view.
  ASSERT_TRUE(SendMessageW(view_, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE));
  EXPECT_LT(width(1), header);
  ASSERT_TRUE(SendMessageW(view_, LVM_SETCOLUMNWIDTH, 0, 60));
  ASSERT_TRUE(SendMessageW(view_, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER));
  // Column 0 takes 60 of the view's 200 pixels and the last column takes the other 140, more than
  // its title needs.
  EXPECT_EQ(width(1), 200 - 60);
  // Wider than the whole view, so nothing remains for the last column to fill.
  ASSERT_TRUE(SendMessageW(view_, LVM_SETCOLUMNWIDTH, 0, 300));
  ASSERT_TRUE(SendMessageW(view_, LVM_SETCOLUMNWIDTH, 1, LVSCW_AUTOSIZE_USEHEADER));
  EXPECT_GE(width(1), header + 12);  // no room left: the title still shows
  EXPECT_LE(width(1), header + 24);
}

// Square images side by side (4 x 4 unless told), top-down 32-bit pixels 0xAARRGGBB written as given.
HBITMAP Pictures(int images, const std::function<std::uint32_t(int image, int x, int y)>& colour, int size = 4) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = size * images;
  // A negative height stores the rows top-down, so y 0 is the first row in memory and colour() is
  // given coordinates as they appear on screen.
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  auto* pixels = static_cast<std::uint32_t*>(bits);
  // Each memory row runs across all the images, so x splits into an image and a column within it:
  // with two images of size 4, x 5 is image 1, column 1. Rows of 32-bit pixels need no padding.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size * images; ++x) pixels[y * size * images + x] = colour(x / size, x % size, y);
  // The bitmap belongs to the caller, who must delete it.
  return bitmap;
}

// A memory DC on a 4 x 4 picture filled green, the image drawn at its corner, then one pixel read.
COLORREF DrawnPixel(HIMAGELIST list, int index, UINT style, POINT at) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = 4;
  info.bmiHeader.biHeight = -4;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP canvas = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  // All 16 pixels of the 4 x 4 canvas. Green is a colour the test pictures do not use, so reading
  // it back means the image left that pixel untouched.
  std::fill_n(static_cast<std::uint32_t*>(bits), 16, 0x00FF00u);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, canvas);
  // CLR_INVALID stands for a refused draw, which keeps it apart from a draw that succeeded but was
  // transparent at this pixel.
  COLORREF c = ImageList_Draw(list, index, dc, 0, 0, style) ? GetPixel(dc, at.x, at.y) : CLR_INVALID;
  // The canvas must leave the DC before it is deleted, because GDI does not delete a bitmap that
  // is still selected.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(canvas);
  return c;
}

// Three lists are made from the same pictures: one masked by a key colour, one by a mask bitmap,
// and one with no mask at all. The table then reads single pixels to show which source decided
// transparency under each drawing style.
TEST_F(ImageListDrawTest, DrawsTheImageThroughItsMaskByStyleFromItsOwnCopy) {
  // Image 0 red with a magenta pixel at (1, 1), image 1 blue; the mask bitmap is white at (2, 2).
  HBITMAP pictures = Pictures(2, [](int image, int x, int y) -> std::uint32_t {
    // DIB pixels are 0xRRGGBB, while a COLORREF keeps red in the low byte; the expected values go
    // through RGB() for that reason.
    if (image == 1) return 0x0000FF;
    return x == 1 && y == 1 ? 0xFF00FF : 0xFF0000;
  });
  HBITMAP mask = Pictures(2, [](int, int x, int y) -> std::uint32_t { return x == 2 && y == 2 ? 0xFFFFFF : 0; });
  HIMAGELIST keyed = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 2);
  HIMAGELIST masked = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 2, 2);
  HIMAGELIST plain = ImageList_Create(4, 4, ILC_COLOR32, 2, 2);
  ASSERT_EQ(ImageList_AddMasked(keyed, pictures, RGB(255, 0, 255)), 0);
  ASSERT_EQ(ImageList_Add(masked, pictures, mask), 0);
  // A key colour is given to a list that has no mask to record it in, so the magenta pixel must
  // later be drawn like the others.
  ASSERT_EQ(ImageList_AddMasked(plain, pictures, RGB(255, 0, 255)), 0);
  // The lists keep copies: the caller may delete its bitmaps, as Windows lets it.
  DeleteObject(pictures);
  DeleteObject(mask);
  const COLORREF green = RGB(0, 255, 0), red = RGB(255, 0, 0);
  // Half the highlight (10, 36, 106) over red.
  const COLORREF selected = RGB((255 + 10) / 2, 36 / 2, 106 / 2);
  struct Case {
    const char* what;
    HIMAGELIST list;
    int index;
    UINT style;
    POINT at;
    COLORREF expected;
  };
  const Case cases[] = {
      {"the image shows", keyed, 0, ILD_NORMAL, {0, 0}, red},
      {"the key colour is transparent", keyed, 0, ILD_NORMAL, {1, 1}, green},
      {"so it is with ILD_TRANSPARENT", keyed, 0, ILD_TRANSPARENT, {1, 1}, green},
      {"ILD_IMAGE ignores the mask (the masked pixel is black)", keyed, 0, ILD_IMAGE, {1, 1}, RGB(0, 0, 0)},
      {"ILD_MASK draws the mask: black where the image shows", keyed, 0, ILD_MASK, {0, 0}, RGB(0, 0, 0)},
      {"... white where it is transparent", keyed, 0, ILD_MASK, {1, 1}, RGB(255, 255, 255)},
      {"ILD_SELECTED mixes in half the highlight", keyed, 0, ILD_SELECTED, {0, 0}, selected},
      {"the second image", keyed, 1, ILD_NORMAL, {1, 1}, RGB(0, 0, 255)},
      {"a mask bitmap's white pixel is transparent", masked, 0, ILD_NORMAL, {2, 2}, green},
      {"... its black one shows the key colour as any other", masked, 0, ILD_NORMAL, {1, 1}, RGB(255, 0, 255)},
      {"a list without ILC_MASK draws whole", plain, 0, ILD_NORMAL, {1, 1}, RGB(255, 0, 255)},
  };
  for (const Case& c : cases) EXPECT_EQ(DrawnPixel(c.list, c.index, c.style, c.at), c.expected) << c.what;
  EXPECT_EQ(DrawnPixel(keyed, 2, ILD_NORMAL, {0, 0}), CLR_INVALID);  // beyond the count: FALSE, nothing drawn
  EXPECT_FALSE(ImageList_Draw(keyed, 0, nullptr, 0, 0, ILD_NORMAL));
  for (HIMAGELIST list : {keyed, masked, plain}) ImageList_Destroy(list);
}

// Alpha 0x80 is 128 of 255. Over the green canvas red becomes 255 * 128 / 255 = 128 and green 255
// * 127 / 255 = 127, with blue staying 0. The tolerance of 2 leaves room for different rounding.
TEST_F(ImageListDrawTest, A32BitImageWithAlphaBlendsByIt) {
  HBITMAP half = Pictures(1, [](int, int, int) -> std::uint32_t { return 0x80FF0000u; });  // red at half alpha
  HIMAGELIST list = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 1, 1);
  ASSERT_EQ(ImageList_Add(list, half, nullptr), 0);
  DeleteObject(half);
  COLORREF c = DrawnPixel(list, 0, ILD_NORMAL, {2, 2});
  EXPECT_NEAR(GetRValue(c), 128, 2);
  EXPECT_NEAR(GetGValue(c), 127, 2);
  EXPECT_EQ(GetBValue(c), 0);
  ImageList_Destroy(list);
}

// Puts every visible feature into one view and samples single pixels. Row 2 is ticked, row 1
// selected and row 0 left plain, so the rows serve as each other's counterexample.
TEST_F(ListViewTest, PaintingShowsHeaderRowsSelectionImagesCheckBoxesAndGridLines) {
  HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 1, 1);
  // The top byte of these pixels is 0 throughout. The image must still come out solid red, so an
  // alpha channel that is entirely zero counts as no alpha.
  HBITMAP red = Pictures(
      1, [](int, int, int) -> std::uint32_t { return 0xFF0000; }, 16);
  ASSERT_EQ(ImageList_Add(images, red, nullptr), 0);
  DeleteObject(red);
  SendMessageW(view_, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
  // A mask of 0 means that all the extended styles are replaced by the given value.
  SendMessageW(view_, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES);
  ASSERT_TRUE(Step("check:#1300=#2"));
  ASSERT_TRUE(Step("select:#1300=#1"));
  // The selection takes the highlight colour only while the view has the focus, so the first
  // colour checks depend on this.
  ASSERT_EQ(GetFocus(), view_);
  auto rect = [this](int row, int code) {
    RECT r{};
    r.left = code;
    SendMessageW(view_, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return r;
  };
  Repaint(view_);
  const int h = qv::user::ListViewRowHeight(nullptr);
  const RECT label0 = rect(0, LVIR_LABEL), label1 = rect(1, LVIR_LABEL), icon0 = rect(0, LVIR_ICON);
  const RECT box2 = rect(2, LVIR_BOUNDS);
  // Column 0 is 80 wide, so x 79 is its last pixel.
  EXPECT_EQ(Pixel(view_, 79, 3), GetSysColor(COLOR_BTNSHADOW));  // the first header cell's right edge
  // Sampled near the top right corner of the label, short of the grid line on the column's last
  // pixel.
  EXPECT_EQ(Pixel(view_, label1.right - 3, label1.top + 1), GetSysColor(COLOR_HIGHLIGHT));  // the selection
  EXPECT_EQ(Pixel(view_, label0.right - 3, label0.top + 1), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(Pixel(view_, (icon0.left + icon0.right) / 2, (icon0.top + icon0.bottom) / 2), RGB(255, 0, 0));
  // The box is 13 pixels high and centred in the row. It starts at x 1, and the point 7 pixels in
  // and 7 down lies on the tick when there is one. One row height less gives the same point in row
  // 1.
  const int boxTop = box2.top + (h - 13) / 2;
  EXPECT_EQ(Pixel(view_, 1 + 7, boxTop + 7), GetSysColor(COLOR_WINDOWTEXT));  // row 2 ticked
  EXPECT_EQ(Pixel(view_, 1 + 7, boxTop - h + 7), GetSysColor(COLOR_WINDOW));  // row 1 not
  // Three rows end at 4 * h, so this point is in the empty area, where the column's line must
  // still continue.
  EXPECT_EQ(Pixel(view_, 79, 4 * h + 5), GetSysColor(COLOR_BTNFACE));         // a grid line below the rows
  // Without the focus the selection shows only with LVS_SHOWSELALWAYS, in the button face.
  SetFocus(dialog_);
  Repaint(view_);
  EXPECT_EQ(Pixel(view_, label1.right - 3, label1.top + 1), GetSysColor(COLOR_WINDOW));
  SetWindowLongPtrW(view_, GWL_STYLE, GetWindowLongW(view_, GWL_STYLE) | LVS_SHOWSELALWAYS);
  Repaint(view_);
  EXPECT_EQ(Pixel(view_, label1.right - 3, label1.top + 1), GetSysColor(COLOR_BTNFACE));
  // Takes the list back from the view before destroying it, since a view without
  // LVS_SHAREIMAGELISTS would otherwise go on holding it as its own.
  SendMessageW(view_, LVM_SETIMAGELIST, LVSIL_SMALL, 0);
  ImageList_Destroy(images);
}

// The border takes 2 pixels on each side, and item rectangles, hit tests and the header all shift
// by it: the row starts at 2, h lower comes the first row, and column 0 ends at 2 + 80 = 82.
TEST_F(ListViewTest, ABorderedViewLaysOutInsideItsEdge) {
  HWND framed = CreateWindowExW(0, WC_LISTVIEWW, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, 0, 0, 200,
                                120, dialog_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(1301)), nullptr, nullptr);
  std::u16string name = u"Name", row = u"Row";
  LVCOLUMNW col{};
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.pszText = name.data();
  col.cx = 80;
  SendMessageW(framed, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  item.pszText = row.data();
  SendMessageW(framed, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  const int h = qv::user::ListViewRowHeight(nullptr);
  RECT r{};
  r.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(framed, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
  EXPECT_EQ(r.left, 2);
  EXPECT_EQ(r.top, 2 + h);
  EXPECT_EQ(r.right, 82);
  LVHITTESTINFO hit{};
  // The right edge is exclusive: x 81 is the last pixel of the row and x 82 already misses it.
  hit.pt = POINT{81, 2 + h};
  EXPECT_EQ(SendMessageW(framed, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
  hit.pt = POINT{82, 2 + h};
  EXPECT_EQ(SendMessageW(framed, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
  Repaint(framed);
  EXPECT_EQ(Pixel(framed, 0, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(Pixel(framed, 2, 2), GetSysColor(COLOR_BTNHIGHLIGHT));  // the header's first cell starts inside
}

// Column positions are running sums of widths, and here the sum goes far beyond what a 32-bit int
// can hold. Hit testing, rectangles and painting must still give sensible answers.
TEST_F(ListViewTest, ColumnsOfAnyWidthNeitherOverflowNorStopPainting) {
  SendMessageW(view_, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(0x7FFF, 0));
  LVCOLUMNW col{};
  col.mask = LVCF_WIDTH;
  col.cx = 0x7FFFFFFF;
  // Inserting at 2 each time keeps "Name" and "Value" as columns 0 and 1, with the three huge
  // columns to their right.
  for (int i = 0; i < 3; ++i) SendMessageW(view_, LVM_INSERTCOLUMNW, 2, reinterpret_cast<LPARAM>(&col));
  LVHITTESTINFO hit{};
  // Column 0 now ends at 32767, so this x is 10 pixels into column 1, which is 60 wide.
  hit.pt = POINT{0x7FFF + 10, qv::user::ListViewRowHeight(nullptr) + 2};
  EXPECT_EQ(SendMessageW(view_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
  EXPECT_EQ(hit.iSubItem, 1);
  RECT r{};
  r.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(view_, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r)));
  // A wrapped sum could come out negative or small; the bounds must reach past column 0.
  EXPECT_GT(r.right, 0x7FFF);
  Repaint(view_);
  EXPECT_EQ(Pixel(view_, 100, 2), GetSysColor(COLOR_BTNFACE));              // the header still drawn
  EXPECT_EQ(ImageList_Create(0x7FFF, 0x7FFF, ILC_COLOR32, 1, 1), nullptr);  // 2^30 pixels an image
}

}  // namespace
