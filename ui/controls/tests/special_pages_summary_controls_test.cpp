// The Special Pages tab's controls over the sheet's special-pages list: which buttons each list
// allows, the delete, undo, add, edit and move flows with the last action and value they leave, the
// summary list's refreshes and tooltip, and the move arrow on the button face.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/kernel/tests/res_builder.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/cursor.h"
#include "platform/user/dialog_script.h"
#include "platform/user/list_view.h"
#include "platform/user/message_box.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/tooltip.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/special_pages_summary_controls.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/named_controls.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/core/tests/recording_components.h"
#include "ui/specialpages/special_pages_list_info.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;

constexpr const char16_t kFolder[] = u"C:\\SpecialPages\\";
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// The tab's items: layout name, dialog item id, window class, feature.
struct Item {
  const char* layout;
  UINT id;
  const char16_t* windowClass;
  const char* feature;
};

constexpr Item kItems[] = {
    {"LST_T010_SpecialPagesSummary", 1590, WC_LISTVIEWW, "SpecialPagesSummary"},
    {"BTN_T010_SpecialPagesEdit", 1591, u"Button", "SPEdit"},
    {"BTN_T010_SpecialPagesDelete", 1592, u"Button", "SPDelete"},
    {"BTN_T010_SpecialPagesDeleteAll", 1593, u"Button", "SPDeleteAll"},
    {"BTN_T010_IncreasePageOrder", 1594, u"Button", "SPIncrease"},
    {"BTN_T010_DecreasePageOrder", 1595, u"Button", "SPDecrease"},
    {"BTN_T010_SpecialPagesUndo", 1596, u"Button", "SPUndo"},
    {"BTN_T010_AddCovers", 1597, u"Button", "SPAddCovers"},
    {"BTN_T010_AddInserts", 1598, u"Button", "SPAddInserts"},
    {"BTN_T010_AddExceptions", 1599, u"Button", "SPAddExceptions"},
    {"BTN_T010_SpecialPagesHelp", 1600, u"Button", "SPHelp"},
    {"BMP_T010_AddInserts", 1602, u"Static", "OpenAddInserts"},
};

enum : UINT {
  kList = 1590,
  kEdit,
  kDelete,
  kDeleteAll,
  kUp,
  kDown,
  kUndo,
  kAddCovers,
  kAddInserts,
  kAddExceptions,
  kHelp
};
constexpr UINT kInsertsPicture = 1602;

class CSPControlData : public test::CControlData {
 public:
  CSPControlData() : handler(kFolder) {}
  CResourceHandler handler;
  std::map<UINT, std::u16string> strings = {{54432, u"Page"},  {54433, u"Kind"},   {54434, u"Summary"},
                                            {54437, u"Cover"}, {54439, u"Insert"}, {54440, u"Exception"}};
  std::map<std::string, std::vector<BYTE>> stored;
  std::map<std::string, LONG> numbers = {{"NumberInSequence", 1}};

  bool GetResourceString(UINT id, std::u16string& text) override {
    auto found = strings.find(id);
    text = found == strings.end() ? std::u16string() : found->second;
    return found != strings.end();
  }
  HRESULT SetFeatureData(const std::string& feature, const void* bytes, DWORD size) override {
    const auto* at = static_cast<const BYTE*>(bytes);
    stored[feature].assign(at, at + size);
    return S_OK;
  }
  HRESULT GetFeatureData(const std::string& feature, void* bytes, DWORD size) override {
    auto found = stored.find(feature);
    if (found == stored.end()) return E_FAIL;
    std::memcpy(bytes, found->second.data(), std::min<std::size_t>(size, found->second.size()));
    return S_OK;
  }
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    auto found = numbers.find(feature);
    if (found == numbers.end()) return E_FAIL;
    *value = found->second;
    return S_OK;
  }
  HMODULE LoadResourceDll(const std::u16string& libraries, UINT id, LPCWSTR type) override {
    return handler.GetModule(libraries, id, type);
  }
  HRESULT GetResourceDllName(const std::u16string& kind, std::u16string& name) override {
    if (kind != u"Layout") return E_FAIL;
    name = u"L.dll";
    return S_OK;
  }
};

// Answers every dialog with `answer`, noting the layout and the list's open-dialog kind meanwhile;
// `whileOpen` runs as if the dialog changed the list.
class CAnsweringOpener : public IDialogOpener {
 public:
  int answer = IDOK;
  bool changesList = false;
  std::vector<std::string> opened;
  std::vector<int> kinds;
  int OpenActionDialog(CSystemUIInfo*, IDataMgr_UI*, const ActionDialog& request) override {
    opened.push_back(request.layout);
    kinds.push_back(SheetSPList()->GetOpenDialog());
    if (changesList) SheetSPList()->SetModified(true);
    return answer;
  }
};

std::unique_ptr<CSPElement> Insert(int page, bool selected = false, const char* paperType = "Plain") {
  auto element =
      std::make_unique<CSP_InsertElement>("After", "A4", "White", paperType, "Off", "Millimeter", 1, page, 0, 0);
  if (selected) element->SetState(kSPStateSelected);
  return element;
}

std::unique_ptr<CSPElement> Exception(int first, int last, bool selected = false) {
  auto element =
      std::make_unique<CSP_ExceptionElement>("A4", "White", "Plain", "None", "Millimeter", first, last, 0, 0);
  if (selected) element->SetState(kSPStateSelected);
  return element;
}

// A 24-bit bitmap resource, left half magenta, right half blue.
std::vector<std::uint8_t> HalfArrow(int size) {
  const int stride = (size * 3 + 3) & ~3;
  std::vector<std::uint8_t> bytes(40 + static_cast<std::size_t>(stride * size), 0);
  bytes[0] = 40;
  bytes[4] = static_cast<std::uint8_t>(size);
  bytes[8] = static_cast<std::uint8_t>(size);
  bytes[12] = 1;
  bytes[14] = 24;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const COLORREF c = x < size / 2 ? kMagenta : kBlue;
      const std::size_t at = 40 + static_cast<std::size_t>(y * stride + x * 3);
      bytes[at] = GetBValue(c);
      bytes[at + 1] = GetGValue(c);
      bytes[at + 2] = GetRValue(c);
    }
  return bytes;
}

class SPControlsTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    GetSPListInfoMap()->Clear();
    SetSPMoveFocusPending(false);
    qv::user::Recorder::Clear();
    page_ = std::make_unique<test::CTestPage>();
    int y = 0;
    for (const Item& item : kItems) {
      data_.layouts[item.layout] = {20, {{"Resource", item.id}}, {}, ""};
      data_.itemFeatures[item.layout] = item.feature;
      data_.features[item.feature].display = u"Item";
      const bool list = item.id == kList;
      windows_[item.id] = CreateWindowExW(0, item.windowClass, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, list ? 0 : 300,
                                          list ? 0 : y, list ? 280 : 60, list ? 200 : 24, page_->Window(),
                                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(item.id)), nullptr, nullptr);
      if (!list) y += 24;
    }
    data_.features["OpenAddInserts"].keywords["*Action:"] = {"OpenDialog", "DLG_D036_AddInserts"};
    data_.features["Parentheses_Left"].display = u"(";
    data_.features["Parentheses_Right"].display = u")";
    context_.SetDialogOpener(&opener_);
  }
  void TearDown() override {
    controls_.clear();
    page_.reset();
    context_.SetDialogOpener(nullptr);
    GetSPListInfoMap()->Clear();
    CResourceAccess::Unload();
    MachineTest::TearDown();
  }

  // Every control of the tab, made by the factory's makers as the page makes them.
  void MakeControls() {
    for (const Item& item : kItems) {
      const CtrlCatalogueEntry* row = FindNamedControl(item.layout);
      ASSERT_NE(row, nullptr) << item.layout;
      auto control = MakeNamedControl(
          row->className, *row, {&context_, &data_, page_->Window(), item.layout, "TAB_T010_SpecialPages", nullptr});
      ASSERT_NE(control, nullptr) << item.layout;
      control->Initialize(nullptr);
      controls_[item.id] = std::move(control);
    }
  }
  // One refresh of every control, in item order as the page runs it.
  void Refresh() {
    for (auto& [id, control] : controls_) control->UpdateFromDspInfo(nullptr);
    test::RefreshesPosted(page_->Window());
  }
  void SetList(std::vector<std::unique_ptr<CSPElement>> elements) {
    CSP_ListViewDisplayInfo* list = SheetSPList();
    list->Clear();
    for (auto& element : elements) list->Append(std::move(element));
    list->SetModified(true);
  }
  // A press of the button: WM_COMMAND as the page routes it; the refreshes it asked for.
  int Press(UINT id) {
    CMsgInfo info(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(windows_[id]), page_->Window());
    controls_.at(id)->OnCommand(&info);
    return test::RefreshesPosted(page_->Window());
  }
  template <class T>
  T& Control(UINT id) {
    return dynamic_cast<T&>(*controls_.at(id));
  }
  bool Enabled(UINT id) { return IsWindowEnabled(windows_[id]) != FALSE; }
  int Action() { return SheetSPList()->GetLastAction(); }
  int Rows() { return static_cast<int>(SendMessageW(windows_[kList], LVM_GETITEMCOUNT, 0, 0)); }
  std::u16string RowText(int row, int column) {
    WCHAR text[256] = {};
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = 256;
    SendMessageW(windows_[kList], LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return text;
  }
  void SelectRow(int row) {
    LVITEMW item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(windows_[kList], LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  std::vector<bool> ElementSelection() {
    std::vector<bool> selected;
    for (const auto& element : SheetSPList()->Elements()) selected.push_back(element->GetState() == kSPStateSelected);
    return selected;
  }
  int MessageBoxes() {
    int boxes = 0;
    for (const auto& call : qv::user::Recorder::Calls()) boxes += call.function == "MessageBoxW";
    return boxes;
  }
  // The element count the stored value starts with.
  int StoredCount() {
    const std::vector<BYTE>& value = data_.stored.at("SpecialPagesSummary");
    return value.size() < 4 ? -1 : value[0] | (value[1] << 8) | (value[2] << 16) | (value[3] << 24);
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CSPControlData data_;
  CAnsweringOpener opener_;
  std::unique_ptr<test::CTestPage> page_;
  std::map<UINT, HWND> windows_;
  std::map<UINT, std::unique_ptr<CCtrlBase>> controls_;
};

TEST_F(SPControlsTest, EachButtonIsEnabledWhileTheListAllowsItsAction) {
  struct Case {
    const char* what;
    std::vector<int> layout;  // 0 insert of page 3, 1 selected insert of page 3, 2 exception, 3 selected exception
    int inserts = 0;          // extra unselected inserts
    int exceptions = 0;       // extra unselected exceptions
    // Edit, Delete, Delete All, Up, Down, Add Inserts, Add Exceptions
    std::vector<bool> enabled;
  };
  const std::vector<Case> cases = {
      {"an empty list", {}, 0, 0, {false, false, false, false, false, true, true}},
      {"one selected insert", {1}, 0, 0, {true, true, true, false, false, true, true}},
      {"the first of two inserts of a page selected", {1, 0}, 0, 0, {true, true, true, false, true, true, true}},
      {"the second selected", {0, 1}, 0, 0, {true, true, true, true, false, true, true}},
      {"an insert and an exception selected", {1, 3}, 0, 0, {false, true, true, false, false, true, true}},
      {"250 inserts", {1}, 249, 0, {true, true, true, false, false, false, true}},
      {"250 exceptions", {3}, 0, 249, {true, true, true, false, false, true, false}},
  };
  MakeControls();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::unique_ptr<CSPElement>> elements;
    for (int kind : c.layout) {
      if (kind < 2) elements.push_back(Insert(3, kind == 1));
      else elements.push_back(Exception(20, 20, kind == 3));
    }
    for (int i = 0; i < c.inserts; ++i) elements.push_back(Insert(100 + i));
    for (int i = 0; i < c.exceptions; ++i) elements.push_back(Exception(400 + i, 400 + i));
    SetList(std::move(elements));
    Refresh();
    EXPECT_EQ(Rows(), static_cast<int>(SheetSPList()->Elements().size()));
    const std::vector<bool> enabled = {Enabled(kEdit), Enabled(kDelete),     Enabled(kDeleteAll),    Enabled(kUp),
                                       Enabled(kDown), Enabled(kAddInserts), Enabled(kAddExceptions)};
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_TRUE(Enabled(kAddCovers));
    // Nothing to undo in a list just loaded.
    EXPECT_FALSE(Enabled(kUndo));
  }

  // A stored value that does not parse loads as an empty list: only adding is left.
  data_.stored["SpecialPagesSummary"] = {0x05, 0x00, 0x00, 0x00, 0x09, 0x10, 0xFF};
  SheetSPList()->Clear();
  SheetSPList()->LoadFromSettings(&data_);
  Refresh();
  EXPECT_EQ(Rows(), 0);
  for (const UINT off : {kEdit, kDelete, kDeleteAll, kUp, kDown, kUndo}) EXPECT_FALSE(Enabled(off)) << off;
  for (const UINT on : {UINT{kAddCovers}, UINT{kAddInserts}, UINT{kAddExceptions}, kInsertsPicture})
    EXPECT_TRUE(Enabled(on)) << on;

  // With 250 inserts the picture ignores a click and shows the arrow; one fewer and it opens the
  // dialog under the hand.
  for (const bool full : {true, false}) {
    SCOPED_TRACE(full ? "full" : "room for one more");
    std::vector<std::unique_ptr<CSPElement>> elements;
    for (int i = 0; i < (full ? 250 : 249); ++i) elements.push_back(Insert(100 + i));
    SetList(std::move(elements));
    Refresh();
    opener_.opened.clear();
    qv::user::Recorder::Clear();
    ASSERT_TRUE(qv::user::RunDialogStep(page_->Window(), {"click:#1602", "click", u"#1602", std::nullopt}));
    EXPECT_EQ(opener_.opened, full ? std::vector<std::string>{} : std::vector<std::string>{"DLG_D036_AddInserts"});
    std::vector<std::u16string> cursors;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "SetCursor") cursors.push_back(call.texts.at(0));
    ASSERT_FALSE(cursors.empty());
    EXPECT_EQ(cursors.back(), full ? u"IDC_ARROW" : u"IDC_HAND");
  }
}

TEST_F(SPControlsTest, DeletingAsksFirstAndOnlyYesDeletesStoresAndRefreshes) {
  MakeControls();
  SetList({});
  SheetSPList()->Append(Insert(3, true));
  SheetSPList()->SetModified(true);
  Refresh();

  // No: nothing stored, no refresh, the focus back on Delete.
  qv::user::Recorder::SetMessageBoxScript("IDNO");
  EXPECT_EQ(Press(kDelete), 0);
  EXPECT_EQ(MessageBoxes(), 1);
  EXPECT_TRUE(data_.stored.empty());
  EXPECT_EQ(SheetSPList()->Elements().size(), 1u);
  EXPECT_EQ(GetFocus(), windows_[kDelete]);

  // Yes on the last element: deleted, the emptied value stored, Undo takes the focus.
  qv::user::Recorder::SetMessageBoxScript("IDYES");
  EXPECT_EQ(Press(kDelete), 1);
  EXPECT_EQ(Action(), kSPActionDeleteSelected);
  EXPECT_TRUE(SheetSPList()->Elements().empty());
  EXPECT_EQ(StoredCount(), 0);
  Refresh();
  EXPECT_EQ(Rows(), 0);
  EXPECT_FALSE(Enabled(kDelete));
  EXPECT_TRUE(Enabled(kUndo));
  EXPECT_EQ(GetFocus(), windows_[kUndo]);

  // Undo brings it back, and the help button takes the focus once.
  EXPECT_EQ(Press(kUndo), 1);
  EXPECT_EQ(Action(), kSPActionUndo);
  EXPECT_EQ(StoredCount(), 1);
  Refresh();
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(GetFocus(), windows_[kHelp]);
  SetFocus(windows_[kList]);
  Refresh();
  EXPECT_EQ(GetFocus(), windows_[kList]);

  // Delete all: one question, every element gone, action 6, Undo focused.
  SheetSPList()->Append(Insert(5));
  SheetSPList()->SetModified(true);
  Refresh();
  qv::user::Recorder::Clear();
  qv::user::Recorder::SetMessageBoxScript("IDYES");
  EXPECT_EQ(Press(kDeleteAll), 1);
  EXPECT_EQ(MessageBoxes(), 1);
  EXPECT_EQ(Action(), kSPActionDeleteAll);
  EXPECT_EQ(StoredCount(), 0);
  Refresh();
  EXPECT_EQ(GetFocus(), windows_[kUndo]);
}

// Delete All loads the list from the settings first when the tab has not: the stored pages go.
TEST_F(SPControlsTest, DeleteAllLoadsTheStoredPagesFirst) {
  MakeControls();
  SetList({});
  SheetSPList()->Append(Insert(3, true));
  SheetSPList()->Append(Insert(4));
  ASSERT_TRUE(StoreSPList(&data_, SheetSPList()));
  ASSERT_EQ(StoredCount(), 2);
  SheetSPList()->Clear();
  qv::user::Recorder::SetMessageBoxScript("IDYES");
  EXPECT_EQ(Press(kDeleteAll), 1);
  EXPECT_EQ(Action(), kSPActionDeleteAll);
  EXPECT_EQ(StoredCount(), 0);
}

TEST_F(SPControlsTest, ADialogSetsItsActionOnlyWhenConfirmedAndPutsTheOldOneBackOtherwise) {
  MakeControls();
  SetList({});
  SheetSPList()->Append(Insert(3, true));
  Refresh();
  const int previous = kSPActionDeleteAll;
  struct Case {
    const char* what;
    UINT button;  // 0: a double click in the list
    int answer;
    bool changesList;
    const char* dialog;
    int kindWhileOpen;
    int action;
  };
  const Case cases[] = {
      {"add covers, cancelled", kAddCovers, IDCANCEL, true, "DLG_D035_AddCovers", 1, previous},
      {"add covers, confirmed, no change", kAddCovers, IDOK, false, "DLG_D035_AddCovers", 1, previous},
      {"add covers, confirmed", kAddCovers, IDOK, true, "DLG_D035_AddCovers", 1, kSPActionCovers},
      {"add inserts, confirmed", kAddInserts, IDOK, false, "DLG_D036_AddInserts", 2, kSPActionInserts},
      {"add exceptions, cancelled", kAddExceptions, IDCANCEL, false, "DLG_D037_AddExceptions", 3, previous},
      {"edit, confirmed, no change", kEdit, IDOK, false, "DLG_D036_AddInserts", 4, previous},
      {"edit, confirmed", kEdit, IDOK, true, "DLG_D036_AddInserts", 4, kSPActionEdit},
      {"double click, confirmed, no change", 0, IDOK, false, "DLG_D036_AddInserts", 4, kSPActionEdit},
      {"double click, cancelled", 0, IDCANCEL, true, "DLG_D036_AddInserts", 4, previous},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetSPList()->SetLastAction(&previous);
    SheetSPList()->SetModified(false);
    opener_.answer = c.answer;
    opener_.changesList = c.changesList;
    opener_.opened.clear();
    opener_.kinds.clear();
    if (c.button != 0) {
      Press(c.button);
    } else {
      NMHDR header{windows_[kList], kList, NM_DBLCLK};
      CMsgInfo info(WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&header), page_->Window());
      controls_.at(kList)->OnDblClk(&info);
    }
    EXPECT_EQ(opener_.opened, std::vector<std::string>{c.dialog});
    EXPECT_EQ(opener_.kinds, std::vector<int>{c.kindWhileOpen});
    EXPECT_EQ(Action(), c.action);
    EXPECT_EQ(SheetSPList()->GetOpenDialog(), 0);
  }

  // An add button opens its own dialog only; a mixed selection opens nothing on a double click.
  opener_.opened.clear();
  EXPECT_EQ(Control<CButton_SP_AddInserts>(kAddInserts).OpenDialog("DLG_D035_AddCovers"), 0);
  SheetSPList()->Append(Exception(9, 9, true));
  controls_.at(kList)->OnDblClk(nullptr);
  EXPECT_TRUE(opener_.opened.empty());
}

// A confirmed dialog sets its action even when it changed nothing; a list just loaded still has no
// undo copy, so Undo stays off, and a press that reaches it anyway neither empties the list nor
// stores anything.
TEST_F(SPControlsTest, UndoStaysOffWithoutAnUndoCopy) {
  MakeControls();
  SetList({});
  SheetSPList()->Append(Insert(3, true));
  SheetSPList()->SetModified(true);
  Refresh();
  opener_.answer = IDOK;
  opener_.changesList = false;
  for (const UINT button : {UINT{kAddInserts}, UINT{kAddExceptions}, UINT{0}}) {
    SCOPED_TRACE(button);
    if (button != 0) Press(button);
    else controls_.at(kList)->OnDblClk(nullptr);
    EXPECT_NE(Action(), kSPActionNone);
    Refresh();
    EXPECT_FALSE(Enabled(kUndo));
    Press(kUndo);
    EXPECT_EQ(SheetSPList()->Elements().size(), 1u);
    EXPECT_TRUE(data_.stored.empty());
    Refresh();
    EXPECT_EQ(Rows(), 1);
  }
}

TEST_F(SPControlsTest, AMoveToTheEndOfItsRangeHandsTheFocusToTheOtherMoveButton) {
  MakeControls();
  SetList({});
  SheetSPList()->Append(Insert(3));
  SheetSPList()->Append(Insert(3, true));
  Refresh();
  ASSERT_TRUE(Enabled(kUp));
  SetFocus(windows_[kUp]);

  EXPECT_EQ(Press(kUp), 1);
  EXPECT_EQ(Action(), kSPActionMove);
  EXPECT_EQ(ElementSelection(), (std::vector<bool>{true, false}));
  EXPECT_EQ(StoredCount(), 2);
  EXPECT_TRUE(SPMoveFocusPending());
  Refresh();
  EXPECT_FALSE(Enabled(kUp));
  EXPECT_TRUE(Enabled(kDown));
  EXPECT_EQ(GetFocus(), windows_[kDown]);
  EXPECT_FALSE(SPMoveFocusPending());
  // The rows follow the move in place.
  EXPECT_EQ((SendMessageW(windows_[kList], LVM_GETITEMSTATE, 0, LVIS_SELECTED) & LVIS_SELECTED), LVIS_SELECTED);

  // A button that cannot move does nothing, whatever reaches it.
  const int none = kSPActionNone;
  SheetSPList()->SetLastAction(&none);
  data_.stored.clear();
  Press(kUp);
  EXPECT_EQ(Action(), none);
  EXPECT_TRUE(data_.stored.empty());
}

TEST_F(SPControlsTest, TheDisabledArrowShowsTheButtonFaceThroughItsMagentaPart) {
  qv::test::ResBuilder res;
  res.Add(std::uint16_t{2}, std::uint16_t{54448}, HalfArrow(8));
  auto host = qv::HostPathFromWindows(std::u16string(kFolder) + u"L.dll");
  fs::create_directories(host->parent_path());
  std::ofstream(*host, std::ios::binary)
      .write(reinterpret_cast<const char*>(res.Bytes().data()), static_cast<std::streamsize>(res.Bytes().size()));
  data_.features["SPIncrease"].keywords["*Bitmap:"] = {"Arrows.dll", "700"};
  MakeControls();
  SetList({});
  Refresh();
  ASSERT_FALSE(Enabled(kUp));
  EXPECT_EQ(Control<CButton_SP_Move>(kUp).GetBitmapId(), 54448);
  RedrawWindow(windows_[kUp], nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  HDC dc = GetDC(windows_[kUp]);
  // The 60 x 24 button holds the 8 x 8 arrow at (26, 8).
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(GetPixel(dc, 27, 11), face);
  EXPECT_EQ(GetPixel(dc, 32, 11), kBlue);
  ReleaseDC(windows_[kUp], dc);

  // The enabled arrow is the second value's id; one value, or a second that is no id, chooses none
  // and draws nothing.
  SheetSPList()->Append(Insert(3));
  SheetSPList()->Append(Insert(3, true));
  SheetSPList()->SetModified(true);
  const struct {
    std::vector<std::string> values;
    int id;
  } arrows[] = {{{"Arrows.dll", "700", "extra"}, 700},
                {{"Arrows.dll"}, 0},
                {{"Arrows.dll", "99999999999"}, 0},
                {{"Arrows.dll", "70000"}, 0}};
  for (const auto& arrow : arrows) {
    SCOPED_TRACE(arrow.values.back());
    data_.features["SPIncrease"].keywords["*Bitmap:"] = arrow.values;
    Refresh();
    ASSERT_TRUE(Enabled(kUp));
    EXPECT_EQ(Control<CButton_SP_Move>(kUp).GetBitmapId(), arrow.id);
    if (arrow.id == 0) {
      EXPECT_FALSE(Control<CButton_SP_Move>(kUp).PaintBitmap());
    }
  }
}

TEST_F(SPControlsTest, TheSummaryListCopiesSelectionsByWhoMovedItLast) {
  MakeControls();
  SetList({});
  SheetSPList()->Append(Insert(3, true));
  SheetSPList()->Append(Exception(7, 9));
  SheetSPList()->SetModified(true);
  Refresh();
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(RowText(0, 1), u"Insert");
  EXPECT_EQ(RowText(1, 0), u"7-9");
  EXPECT_FALSE(SheetSPList()->IsModified());

  // Without a key the elements' selection goes into the rows.
  SelectRow(1);
  Refresh();
  EXPECT_EQ(ElementSelection(), (std::vector<bool>{true, false}));
  EXPECT_EQ(SendMessageW(windows_[kList], LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);

  // After a selection key the rows' selection goes into the elements; another key does nothing.
  for (const WORD key : {WORD{0x28}, WORD{0x41}}) {
    NMLVKEYDOWN down{{windows_[kList], kList, static_cast<UINT>(LVN_KEYDOWN)}, key, 0};
    CMsgInfo info(WM_NOTIFY, kList, reinterpret_cast<LPARAM>(&down), page_->Window());
    controls_.at(kList)->OnListKeyDown(&info);
    EXPECT_EQ(test::RefreshesPosted(page_->Window()), key == 0x28 ? 1 : 0);
  }
  SelectRow(1);
  Refresh();
  EXPECT_EQ(ElementSelection(), (std::vector<bool>{false, true}));

  // A click copies the rows too, and asks for a refresh.
  SelectRow(0);
  CMsgInfo click(WM_NOTIFY, kList, 0, page_->Window());
  controls_.at(kList)->OnClick(&click);
  EXPECT_EQ(ElementSelection(), (std::vector<bool>{true, false}));
  EXPECT_EQ(test::RefreshesPosted(page_->Window()), 1);
}

TEST_F(SPControlsTest, ANewNumberInSequenceRewritesOnlyTheTabPaperRows) {
  MakeControls();
  SetList({});
  SheetSPList()->Append(Insert(3, false, "Tab1"));
  SheetSPList()->Append(Insert(4, false, "Plain"));
  SheetSPList()->SetModified(true);
  Refresh();
  EXPECT_NE(RowText(0, 2).find(u"(1)"), std::u16string::npos);
  for (int row : {0, 1}) {
    LVITEMW item{};
    item.iSubItem = 2;
    item.pszText = const_cast<LPWSTR>(u"stale");
    SendMessageW(windows_[kList], LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  data_.numbers["NumberInSequence"] = 2;
  Refresh();
  EXPECT_NE(RowText(0, 2), u"stale");
  EXPECT_NE(RowText(0, 2).find(u"(2)"), std::u16string::npos);
  EXPECT_EQ(RowText(1, 2), u"stale");

  // Rows that no longer match the elements are left for the next refill.
  SendMessageW(windows_[kList], LVM_DELETEITEM, 1, 0);
  data_.numbers["NumberInSequence"] = 3;
  Refresh();
  EXPECT_EQ(Rows(), 1);
  EXPECT_EQ(RowText(0, 2).find(u"(3)"), std::u16string::npos);
}

// The list empties its rows while disabled; whatever the last action, it fills them again when it is
// enabled once more (a move's in-place rewrite has no rows to rewrite then).
TEST_F(SPControlsTest, TheListRefillsWhenItComesBackFromDisabled) {
  MakeControls();
  SetList({});
  SheetSPList()->Append(Insert(3));
  SheetSPList()->Append(Insert(3, true));
  SheetSPList()->SetModified(true);
  Refresh();
  ASSERT_EQ(Press(kUp), 1);
  ASSERT_EQ(Action(), kSPActionMove);
  // Every feature disabled (8), then every one enabled again.
  test::CallLog log;
  for (const int level : {8, 0}) {
    SCOPED_TRACE(level);
    test::CRecordingCstHandler handler("cst", level, log);
    data_.SetCstHandler(&handler);
    Refresh();
    data_.SetCstHandler(nullptr);
    EXPECT_EQ(Enabled(kList), level == 0);
    EXPECT_EQ(Rows(), level == 0 ? 2 : 0);
  }
  EXPECT_EQ(RowText(1, 0), u"3");
}

TEST_F(SPControlsTest, TheTooltipNamesTheRowUnderTheCursorFromTheWindowCorner) {
  MakeControls();
  SetList({});
  SheetSPList()->Append(Insert(3));
  SheetSPList()->Append(Exception(7, 9));
  SheetSPList()->SetModified(true);
  Refresh();
  RECT window{};
  GetWindowRect(windows_[kList], &window);
  RECT second{};
  second.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(windows_[kList], LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));

  auto tip = [&](int x, int y) {
    SetCursorPos(window.left + x, window.top + y);
    NMTTDISPINFOW info{};
    info.hdr = {windows_[kList], 0, TTN_GETDISPINFOW};
    SendMessageW(windows_[kList], WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info));
    return info.lpszText ? std::u16string(info.lpszText) : std::u16string(u"(none)");
  };
  const CSPElement& exception = *SheetSPList()->Elements()[1];
  EXPECT_EQ(tip(second.left + 2, second.top + 2), u"Page 7-9;  Exception;  " + exception.GetSummaryText(&data_));
  EXPECT_EQ(tip(2, window.bottom - window.top - 2), u"(none)");

  // Rows that no longer match the elements name no element.
  SendMessageW(windows_[kList], LVM_DELETEITEM, 0, 0);
  RECT first{};
  first.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageW(windows_[kList], LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first)));
  EXPECT_EQ(tip(first.left + 2, first.top + 2), u"(none)");
}

TEST_F(SPControlsTest, TheListGoingAwayGivesItsWindowBackAndEmptiesTheSheetList) {
  MakeControls();
  const LONG_PTR before = GetWindowLongPtrW(windows_[kList], GWLP_WNDPROC);
  SetList({});
  SheetSPList()->Append(Insert(3));
  Refresh();
  EXPECT_NE(GetWindowLongPtrW(windows_[kList], GWLP_WNDPROC), before);
  controls_.erase(kList);
  EXPECT_EQ(GetWindowLongPtrW(windows_[kList], GWLP_WNDPROC), before);
  EXPECT_TRUE(SheetSPList()->Elements().empty());
  EXPECT_EQ(SheetSPList()->GetLastAction(), kSPActionNone);
}

}  // namespace
}  // namespace Qvpf
