// The Watermark/Form tab's own controls over the sample printer's watermarks: the list's double click
// and its emphasis-print question, New within the user's capacity, Delete only for the user's own
// watermarks, and the defaults that reach the editor's settings.
#include "ui/dialogs/watermark_tab_controls.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "framework/description/support/os_helpers.h"
#include "platform/machine/knobs.h"
#include "platform/user/common_dialogs.h"
#include "platform/user/controls.h"
#include "platform/user/list_box.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/core/tests/scripted_sheet_data.h"
#include "ui/dialogs/register_form.h"
#include "ui/dialogs/watermark_list.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace Qvpf {
namespace {

// The tab layout handed to the buttons under test. The two control IDs below are given to windows
// of the page as well, because the double click test sends kListId and expects kEditId back.
constexpr char kTab[] = "TAB_T014_WatermarkForm";
constexpr UINT kListId = 2140, kEditId = 2142;

// Each test gets the sample printer's data, a watermark list built anew and a page with just the
// two windows the list control works with: its own list box and the Edit button.
class WatermarkTabControlsTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    // The watermark list is shared state that outlives a test, so it is dropped here and again in
    // TearDown; otherwise watermarks saved by an earlier test would change the counts and the
    // capacity.
    ResetWaterMarkListForTest();
    SampleDataMgrTest::SetUp();
    // A fatal failure in the base's SetUp returns from that function only, so without this check
    // the lines below would use a manager that may not be there.
    if (HasFatalFailure()) return;
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    data_.SetResourceHandler(resources_.get());
    data_.SetPrinterHandle(printer_);
    list_ = GetWaterMarkList(&data_);
    ASSERT_NE(list_, nullptr);
    page_ = std::make_unique<test::CTestPage>();
    // The windows must exist before MakeList runs, since the control is given this page as its
    // parent.
    listWindow_ = page_->Add(u"ListBox", kListId, u"");
    editWindow_ = page_->Add(u"Button", kEditId, u"Edit");
  }
  void TearDown() override {
    // The page goes first, then the shared list, and both go while the data still has its resource
    // handler. The handler is unhooked before the base tears down, because resources_ itself lives
    // on until the fixture is destroyed.
    page_.reset();
    ResetWaterMarkListForTest();
    data_.SetResourceHandler(nullptr);
    SampleDataMgrTest::TearDown();
  }
  std::u16string Wide(const char* feature) {
    std::u16string value;
    data_.GetCurrentOptionW(feature, value);
    return value;
  }
  std::string Value(const char* feature) {
    std::string value;
    data_.GetValue(feature, value);
    return value;
  }
  void SetWide(const char* feature, const std::u16string& text) {
    // ASSERT leaves just this helper when the write fails; the calling test is marked as failed
    // but goes on.
    ASSERT_EQ(SetWideSetting<IDataMgr_UI>(data_, &IDataMgr_UI::SetValue, feature, text), S_OK);
  }
  // The titles of the boxes shown so far.
  std::vector<std::u16string> BoxTitles() {
    // Both box functions count, in call order. The title is the second recorded text; a box
    // recorded without one still yields an empty title, so the size stays the number of boxes.
    std::vector<std::u16string> titles;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" || call.function == "SHMessageBoxCheckW")
        titles.push_back(call.texts.size() > 1 ? call.texts[1] : u"");
    return titles;
  }
  std::u16string Text(UINT id) {
    std::u16string text;
    data_.LoadStringFromDlls(StringResourceLibrary(&data_), id, text);
    return text;
  }
  // The WM_COMMANDs posted to the page, by their wParam.
  std::vector<WPARAM> PostedCommands() {
    // PM_REMOVE drains the queue, so a second call sees just what was posted since the first. The
    // filter leaves other messages, such as posted refreshes, where they are.
    std::vector<WPARAM> commands;
    MSG msg{};
    while (PeekMessageW(&msg, page_->Window(), WM_COMMAND, WM_COMMAND, PM_REMOVE)) commands.push_back(msg.wParam);
    return commands;
  }
  std::unique_ptr<CListBox_WaterMark> MakeList() {
    auto list = std::make_unique<CListBox_WaterMark>(nullptr, &data_, page_->Window(), "LST_T014_Watermark");
    // EXPECT is used because ASSERT cannot return from a function with a result.
    EXPECT_TRUE(list->Initialize(nullptr));
    return list;
  }

  std::unique_ptr<CResourceHandler> resources_;
  CWaterMarkList* list_ = nullptr;
  std::unique_ptr<test::CTestPage> page_;
  HWND listWindow_ = nullptr;
  HWND editWindow_ = nullptr;
};

TEST_F(WatermarkTabControlsTest, TheListShowsTheWatermarkNamesAndADoubleClickEditsOnlyWhileEditIsEnabled) {
  auto list = MakeList();
  CMsgInfo activate(WM_NOTIFY, 0, 0, page_->Window());
  list->OnPageActivate(&activate);
  std::vector<std::u16string> names;
  ASSERT_EQ(list_->GetNames(names), S_OK);
  // The box holds one row more than the list has names, so three watermarks would give four rows.
  ASSERT_EQ(SendMessageW(listWindow_, LB_GETCOUNT, 0, 0), static_cast<LRESULT>(names.size() + 1));

  // The low word of wParam carries the control ID and the high word the notification, as Windows
  // sends it for a list box.
  CMsgInfo doubleClick(WM_COMMAND, MAKEWPARAM(kListId, LBN_DBLCLK), reinterpret_cast<LPARAM>(listWindow_),
                       page_->Window());
  EnableWindow(editWindow_, FALSE);
  list->OnCommand(&doubleClick);
  // PostedCommands also empties the queue here, so the check after enabling Edit sees the second
  // double click alone.
  EXPECT_TRUE(PostedCommands().empty());
  EnableWindow(editWindow_, TRUE);
  list->OnCommand(&doubleClick);
  // The double click does not open the editor itself, it posts a click on Edit. BN_CLICKED is 0,
  // so the expected wParam is simply 2142.
  EXPECT_EQ(PostedCommands(), std::vector<WPARAM>{MAKEWPARAM(kEditId, BN_CLICKED)});
}

TEST_F(WatermarkTabControlsTest, AWatermarkWithTheEmphasisPrintIsAskedAbout) {
  std::vector<std::u16string> names;
  ASSERT_EQ(list_->GetNames(names), S_OK);
  // The emphasis print is set before the watermark is loaded, so that the refresh meets both at
  // once.
  ASSERT_EQ(data_.SetValue("UniversalEmphasisPrint", "ShadeRedTextDark"), S_OK);
  CMsgInfo refresh(kMsgRefreshControls, 0, 0, page_->Window());

  ASSERT_EQ(list_->Load(&data_, names.front()), S_OK);
  // The answer has to be scripted before the refresh, because the box is shown and answered inside
  // UpdateFromDspInfo.
  qv::user::Recorder::SetMessageBoxScript("IDNO");
  auto list = MakeList();
  list->UpdateFromDspInfo(&refresh);
  EXPECT_EQ(BoxTitles().size(), 1u);
  // No gives up the watermark and keeps the emphasis print; the page is asked once to refresh so
  // that its other controls follow.
  EXPECT_EQ(Wide(kWmName), u"");
  EXPECT_EQ(Value("UniversalEmphasisPrint"), "ShadeRedTextDark");
  EXPECT_EQ(test::RefreshesPosted(page_->Window()), 1);
  // Without a watermark there is nothing to ask.
  list->UpdateFromDspInfo(&refresh);
  EXPECT_EQ(BoxTitles().size(), 1u);

  // The No above emptied the watermark name, so the watermark is loaded again to bring the
  // conflict back.
  ASSERT_EQ(list_->Load(&data_, names.front()), S_OK);
  qv::user::Recorder::SetMessageBoxScript("IDYES");
  list->UpdateFromDspInfo(&refresh);
  EXPECT_EQ(BoxTitles().size(), 2u);
  // Yes is the mirror case: the watermark stays and the emphasis print falls back to "None".
  EXPECT_EQ(Wide(kWmName), names.front());
  EXPECT_EQ(Value("UniversalEmphasisPrint"), "None");
}

TEST_F(WatermarkTabControlsTest, NewStaysWithinTheUsersCapacityAndDeleteTakesOnlyTheUsersOwn) {
  CButton_NewWM newButton(nullptr, &data_, page_->Window(), "BTN_T014_NewWatermark", kTab, 0);
  CButton_DelWM deleteButton(nullptr, &data_, page_->Window(), "BTN_T014_DeleteWatermark", kTab, 0);
  ASSERT_TRUE(newButton.Initialize(nullptr));
  ASSERT_TRUE(deleteButton.Initialize(nullptr));
  CMsgInfo click(WM_COMMAND, 0, 0, page_->Window());

  // Nothing to delete while no watermark is chosen ("None"), nor while a predefined one is.
  SetWide(kWmName, u"");
  // The test takes 6 as the button's state while there is nothing it may delete, and checks the
  // deletable case just as "not 6".
  EXPECT_EQ(deleteButton.GetDisplayState(), 6);
  std::vector<std::u16string> names;
  ASSERT_EQ(list_->GetNames(names), S_OK);
  SetWide(kWmName, names.front());
  EXPECT_EQ(deleteButton.GetDisplayState(), 6);
  // Saving under a name that is not predefined makes a watermark of the user's own; choosing it is
  // what makes Delete available.
  SetWide(kWmText, u"mine");
  ASSERT_EQ(list_->Save(&data_, u"Mine"), S_OK);
  SetWide(kWmName, u"Mine");
  EXPECT_NE(deleteButton.GetDisplayState(), 6);

  // The flag is preset to the opposite of the expected outcome, so a click that did nothing could
  // not pass.
  data_.SetValue("IsNewWatermark", "False");
  newButton.OnCommand(&click);
  EXPECT_EQ(Value("IsNewWatermark"), "True");
  EXPECT_TRUE(BoxTitles().empty());
  // Fills the list up to the capacity with distinct names: i starts at 2, giving "User C", "User
  // D" and so on. A failed save ends the test, so the loop cannot spin on a count that stays put.
  for (int i = 2; list_->GetCount() < list_->GetCapacity(&data_); ++i)
    ASSERT_EQ(list_->Save(&data_, u"User " + std::u16string(1, static_cast<char16_t>(u'A' + i))), S_OK);
  data_.SetValue("IsNewWatermark", "False");
  newButton.OnCommand(&click);
  EXPECT_EQ(Value("IsNewWatermark"), "False");
  // The whole record is compared, so the refusal must be the single box shown so far in this test.
  EXPECT_EQ(BoxTitles(), std::vector<std::u16string>{Text(4018)});

  // Delete asks first, and the scripted OK lets it go on. "Mine" must be gone afterwards, and the
  // last box must carry the title of text 4022.
  qv::user::Recorder::SetMessageBoxScript("IDOK");
  EXPECT_EQ(deleteButton.OnCommand(&click), 1);
  EXPECT_FALSE(list_->Exists(u"Mine"));
  EXPECT_EQ(BoxTitles().back(), Text(4022));
}

TEST_F(WatermarkTabControlsTest, EditOpensTheEditorForTheChosenWatermarkNotForANewOne) {
  CButton_EditWM editButton(nullptr, &data_, page_->Window(), "BTN_T014_EditWatermark", kTab, 0);
  ASSERT_TRUE(editButton.Initialize(nullptr));
  // Starts as "True", as New would leave it, so that the test sees Edit turn it back.
  data_.SetValue("IsNewWatermark", "True");
  CMsgInfo click(WM_COMMAND, MAKEWPARAM(kEditId, BN_CLICKED), reinterpret_cast<LPARAM>(editWindow_), page_->Window());
  editButton.OnCommand(&click);
  EXPECT_EQ(Value("IsNewWatermark"), "False");
}

TEST_F(WatermarkTabControlsTest, TheFormDialogOffersTheFormFilesOfTheFormFolderUnderItsTitle) {
  CButton_OpenRegisterForm registerButton(nullptr, &data_, page_->Window(), "BTN_T014_RegisterForm", kTab, 0);
  ASSERT_TRUE(registerButton.Initialize(nullptr));
  CMsgInfo click(WM_COMMAND, 0, 0, page_->Window());
  // Made under the sample machine's drive_c so that the folder named by the "FormFolder" setting
  // below exists there.
  std::filesystem::create_directories(machine().Root() / "drive_c" / "Forms");
  SetWide("FormFolder", u"C:\\Forms");
  constexpr DWORD kFlags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_ENABLEHOOK;
  // Before Vista the read-only box is hidden as well.
  for (const auto& [version, flags] : {std::pair{"6.1.7601", kFlags}, std::pair{"5.1.2600", kFlags | OFN_HIDEREADONLY}}) {
    machine().SetKnob(qv::knob::kWindowsVersion, version);
    // The version is cached, so without this reset the second round would still run with the first
    // round's Windows version.
    ResetOsVersionCacheForTest();
    // The dialog is cancelled because just the arguments it was opened with matter. Clearing the
    // recorder keeps the first round's call out of the second round's count.
    qv::user::SetFileDialogScript("cancel");
    qv::user::Recorder::Clear();
    EXPECT_EQ(registerButton.OnCommand(&click), 1);
    std::vector<qv::user::RecordedCall> dialogs;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "GetOpenFileNameW") dialogs.push_back(call);
    // Fatal, because the lines below index the first call.
    ASSERT_EQ(dialogs.size(), 1u) << version;
    EXPECT_EQ(dialogs[0].flags, flags) << version;
    ASSERT_GE(dialogs[0].texts.size(), 3u);
    EXPECT_EQ(dialogs[0].texts[0], u"Choose a Form File");
    EXPECT_EQ(dialogs[0].texts[1], u"C:\\Forms");
    EXPECT_EQ(dialogs[0].texts[2], u"Form Files (*.frm)|*.frm");
  }
  // Drops the cached 5.1 so that a later test does not inherit it.
  ResetOsVersionCacheForTest();
}

TEST_F(WatermarkTabControlsTest, DefaultsResetTheEditorsSettingsToo) {
  std::u16string text;
  // The text of the untouched settings is taken as the expected default, so it must be read before
  // anything is changed.
  ASSERT_EQ(data_.GetCurrentOptionW(kWmText, text), S_OK);
  SetWide(kWmText, u"changed");
  // Changed together with the text to show that the tab's defaults also reach a setting that
  // belongs to the editor.
  ASSERT_EQ(data_.SetValue("wmBorder", "Circle"), S_OK);
  CButton_DefaultT014 defaults(nullptr, &data_, page_->Window(), "BTN_T014_Defaults", kTab, 0);
  defaults.ResetToDefault();
  EXPECT_EQ(Wide(kWmText), text);
  EXPECT_EQ(Value("wmBorder"), "Off");
}

// A layout hierarchy as the enumeration gives it: every name below a layout, at any depth.
class CHierarchyData : public test::CScriptedSheetData {
 public:
  std::map<std::string, std::list<std::string>> below;
  // Answers from the map instead of a description. It appends to the list it is given and returns
  // false for a layout without an entry, which is how the recursion meets a leaf.
  bool EnumChildren(const std::string& name, std::list<std::string>& names, bool) override {
    const auto found = below.find(name);
    if (found == below.end()) return false;
    names.insert(names.end(), found->second.begin(), found->second.end());
    return true;
  }
};

TEST(DefaultT014Layouts, EachLayoutBelowIsCollectedOnceEvenWhereTheHierarchyLoops) {
  CHierarchyData data;
  CUICmd_Default_T014 command(&data, 1, "DLG_D026_EditWatermark");
  // The start layout is part of the result even with nothing below it. In the last case A lists B,
  // D, C, D: D is taken at its first place and skipped at the second, giving A, B, D, C. In the
  // loop case A and B name each other and themselves, and each still appears once.
  const struct {
    const char* name;
    std::map<std::string, std::list<std::string>> below;
    FeatureList collected;
  } cases[] = {
      {"no layouts below", {}, {"A"}},
      {"three levels", {{"A", {"B", "C", "D"}}, {"B", {"C", "D"}}, {"C", {"D"}}}, {"A", "B", "C", "D"}},
      {"a loop back to the top", {{"A", {"B", "A"}}, {"B", {"A", "B"}}}, {"A", "B"}},
      {"a layout under two parents", {{"A", {"B", "D", "C", "D"}}}, {"A", "B", "D", "C"}},
  };
  for (const auto& c : cases) {
    data.below = c.below;
    // A new list for each case, as the result is compared as a whole and in order.
    FeatureList layouts;
    command.CollectLayouts("A", layouts);
    EXPECT_EQ(layouts, c.collected) << c.name;
  }
}

}  // namespace
}  // namespace Qvpf
