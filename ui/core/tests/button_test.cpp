// Push buttons: what a click does by the button's "*Action:", the suffix string and the permission
// rule, the taken-over window with the press-and-drag protocol of the reset buttons, and help.
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_script.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/sub_class.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/dsp_base.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

using test::CControlData;

constexpr UINT kButtonItem = 1101;
constexpr UINT kEditItem = 1018;
constexpr UINT kSummaryItem = 1102;
constexpr const char* kPage = "TAB_T001_Page";

class CHelpContext : public CSystemUIInfo {
 public:
  explicit CHelpContext(OEMUIPSPARAM* params) : CSystemUIInfo(nullptr, params, nullptr, kDocumentSheet) {}
  std::u16string helpFile;
  bool GetHelpFile(std::u16string& path) override {
    path = helpFile;
    return !path.empty();
  }
};

// The page hands the button's WM_COMMAND to the button, as a page does; the test counts the clicks.
CButton* g_clicked = nullptr;
int g_clicks = 0;
WNDPROC g_pageProc = nullptr;

LRESULT PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND && g_clicked && g_clicked->IsCtrlWindow(reinterpret_cast<HWND>(lParam))) {
    ++g_clicks;
    CMsgInfo info(message, wParam, lParam, window);
    return g_clicked->OnCommand(&info);
  }
  return CallWindowProcW(g_pageProc, window, message, wParam, lParam);
}

// The page reset reads the features each layout item binds and changes them without messages.
class CButtonData : public CControlData {
 public:
  bool EnumLayoutFeatures(const std::string& name, std::vector<std::string>& bound) override {
    auto it = itemFeatures.find(name);
    if (it != itemFeatures.end()) bound.push_back(it->second);
    return true;
  }
  using CControlData::EnumFeatures;
  HRESULT EnumFeatures(std::list<std::string>& names) override {
    for (const auto& [name, row] : features) names.push_back(name);
    return S_OK;
  }
  bool ChangeOptionSilently(const std::string& feature, const std::string& option, ICstHandler*) override {
    return SetValue(feature, option) == S_OK;
  }
};

class ButtonTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // As a sheet's pages would: the buttons open their dialogs through the pages.
    context_.SetDialogOpener(&PagesDialogOpener());
    data_.strings[4] = u"...";
    data_.layouts[kPage] = {1, {}, {"CMB_T001_Duplex", "BTN_T001_Button"}, "1013"};
    data_.layouts["CMB_T001_Duplex"] = {9, {{"Resource", kEditItem}}, {}, ""};
    data_.itemFeatures["CMB_T001_Duplex"] = "Duplex";
    data_.features["Duplex"] = {
        u"Duplex", {{"DefaultOption", {"None"}}, {"*OEMDataType:", {"PUBDM"}}}, {{"None", u"Off"}, {"Short", u"Short"}}};
    data_.values["Duplex"] = "Short";
    data_.layouts["BTN_T001_Button"] = {14, {{"Resource", kButtonItem}}, {}, "2020"};
    page_ = std::make_unique<test::CTestPage>();
    button_ = page_->Add(u"Button", kButtonItem, u"");
    edit_ = page_->Add(u"Edit", kEditItem, u"");
    g_pageProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(page_->Window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PageProc)));
    g_clicks = 0;
  }
  void TearDown() override {
    g_clicked = nullptr;
    page_.reset();
    if (library_) FreeLibrary(library_);
    MachineTest::TearDown();
  }
  // The button bound to `feature` with `action` as its "*Action:" (none when empty), refreshed once
  // so that it shows its text and has taken its window over.
  template <class T = CButton>
  std::unique_ptr<T> Make(const std::string& feature, std::vector<std::string> action = {}) {
    data_.itemFeatures["BTN_T001_Button"] = feature;
    data_.features[feature].display = u"&" + std::u16string(feature.begin(), feature.end());
    if (!action.empty()) data_.features[feature].keywords["*Action:"] = std::move(action);
    auto button = std::make_unique<T>(&context_, &data_, page_->Window(), "BTN_T001_Button", kPage, 0);
    EXPECT_TRUE(button->Initialize(nullptr));
    button->UpdateFromDspInfo(nullptr);
    g_clicked = button.get();
    return button;
  }
  std::u16string ButtonText() {
    WCHAR text[64] = {};
    GetWindowTextW(button_, text, 64);
    return text;
  }
  // The posted messages `message` waiting for the page, taken off the queue.
  std::vector<WPARAM> Posted(UINT message) {
    std::vector<WPARAM> found;
    MSG msg{};
    while (PeekMessageW(&msg, page_->Window(), message, message, PM_REMOVE)) found.push_back(msg.wParam);
    return found;
  }
  // The sample driver's resource library, from the driver folder of a printer installed for it;
  // freed at the end of the test.
  HMODULE SampleLibrary() {
    if (qv::spooler::InstallPrinter({u"QV", u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv}) !=
        ERROR_SUCCESS)
      return nullptr;
    library_ = LoadLibraryExW(u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvres.dll", nullptr,
                              DONT_RESOLVE_DLL_REFERENCES);
    return library_;
  }
  LRESULT Click(CButton& button) {
    CMsgInfo info(WM_COMMAND, MAKEWPARAM(kButtonItem, BN_CLICKED), reinterpret_cast<LPARAM>(button_), page_->Window());
    return button.OnCommand(&info);
  }

  OEMUIPSPARAM params_{};
  CHelpContext context_{&params_};
  CButtonData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND button_ = nullptr;
  HWND edit_ = nullptr;
  HMODULE library_ = nullptr;
};

struct TextCase {
  const char* feature;
  std::vector<std::string> action;
  bool dot;
  const char16_t* text;
};

TEST_F(ButtonTest, ButtonsThatOpenSomethingShowTheSuffixStringInTheirOwnWindow) {
  const std::vector<TextCase> cases = {
      {"About", {"OpenDialog", "DLG_D029_About"}, false, u"&About..."},
      {"Layout", {"OpenMenu", "MN_Layout"}, false, u"&Layout..."},
      {"OpenVersions", {"OpenDialog", "DLG_D029_About"}, false, u"&OpenVersions"},
      {"Defaults", {"Default"}, false, u"&Defaults"},
      {"Plain", {}, false, u"&Plain"},
      {"Dotted", {}, true, u"&Dotted..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feature);
    std::unique_ptr<CButton> button = c.dot ? std::unique_ptr<CButton>(Make<CButton_DOT>(c.feature, c.action))
                                            : Make(c.feature, c.action);
    EXPECT_EQ(ButtonText(), c.text);
  }
}

TEST_F(ButtonTest, WithoutPermissionOnlyResetButtonsAreDisabled) {
  context_.SetPermission(false);
  const std::vector<std::pair<std::string, bool>> cases = {
      {"OK", true}, {"Cancel", true}, {"Help", true}, {"About", true}, {"Defaults", false}, {"DefaultAll", false}};
  for (const auto& [feature, enabled] : cases) {
    SCOPED_TRACE(feature);
    auto button = Make(feature, feature == "About" ? std::vector<std::string>{"OpenDialog", "DLG_X"}
                                                   : std::vector<std::string>{});
    EXPECT_EQ(IsWindowEnabled(button_) != FALSE, enabled);
  }
}

TEST_F(ButtonTest, DragOutOfAResetButtonHandsTheDeferredEditBack) {
  auto button = Make("Defaults", {"Default"});
  ASSERT_EQ(GetWindowLongPtrW(button_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&ControlSubclassProc));

  // The edit control lost the focus to the pressed button and left its end-of-edit to it.
  SendMessageW(button_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(data_.values["IsDefultCancelBtnDown"], "True");
  EXPECT_EQ(SendMessageW(button_, kMsgDeferCommand, 0, kEditItem), 1);
  EXPECT_EQ(button->GetPendingCommandID(), kEditItem);
  SendMessageW(button_, WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-20), 5));
  EXPECT_EQ(data_.values["IsDefultCancelBtnDown"], "False");

  EXPECT_EQ(Posted(WM_COMMAND), (std::vector<WPARAM>{(0x200u << 16) | kEditItem}));
  EXPECT_EQ(button->GetPendingCommandID(), 0u);
  EXPECT_EQ(g_clicks, 0) << "released outside: no click";
  EXPECT_EQ(data_.values["Duplex"], "Short");
  EXPECT_TRUE(Posted(kMsgRefreshControls).empty());
}

TEST_F(ButtonTest, PressAndReleaseInsideClicksOnceAndKeepsTheDeferredEdit) {
  auto button = Make("Defaults", {"Default"});
  SendMessageW(button_, kMsgDeferCommand, 0, kEditItem);
  SendMessageW(button_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  SendMessageW(button_, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));

  EXPECT_EQ(g_clicks, 1);
  EXPECT_EQ(data_.values["Duplex"], "None") << "the page's features went back to their defaults";
  EXPECT_TRUE(Posted(WM_COMMAND).empty());
  EXPECT_EQ(Posted(kMsgRefreshControls).size(), 1u);
  EXPECT_EQ(button->GetPendingCommandID(), kEditItem) << "kept until a release outside the button";
  EXPECT_EQ(GetFocus(), button_);
}

TEST_F(ButtonTest, OnlyResetAndCancelButtonsMarkTheirPress) {
  auto button = Make("About", {"OpenDialog", "DLG_X"});
  SendMessageW(button_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  EXPECT_EQ(data_.values.count("IsDefultCancelBtnDown"), 0u);
  // Without a deferred edit a release outside posts nothing.
  SendMessageW(button_, WM_LBUTTONUP, 0, MAKELPARAM(500, 500));
  EXPECT_TRUE(Posted(WM_COMMAND).empty());
}

TEST_F(ButtonTest, ThePressMarkFollowsTheButtonsFeature) {
  const std::vector<std::pair<std::string, bool>> cases = {{"Defaults", true}, {"DefaultAll", true}, {"Cancel", true},
                                                           {"OK", false},      {"Help", false},      {"Reset", false}};
  for (const auto& [feature, marks] : cases) {
    SCOPED_TRACE(feature);
    data_.values.erase("IsDefultCancelBtnDown");
    auto button = Make(feature);
    SendMessageW(button_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(data_.values.count("IsDefultCancelBtnDown") ? data_.values["IsDefultCancelBtnDown"] : "-",
              marks ? "True" : "-");
    SendMessageW(button_, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(data_.values.count("IsDefultCancelBtnDown") ? data_.values["IsDefultCancelBtnDown"] : "-",
              marks ? "False" : "-");
  }
  Posted(WM_COMMAND);
}

TEST_F(ButtonTest, TheWindowGetsItsProcedureBackWhenTheButtonGoes) {
  const LONG_PTR classProc = GetWindowLongPtrW(button_, GWLP_WNDPROC);
  auto button = Make("Defaults", {"Default"});
  button->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(button->GetPreviousWindowProc(), reinterpret_cast<WNDPROC>(classProc)) << "taken over once";
  button.reset();
  g_clicked = nullptr;
  EXPECT_EQ(GetWindowLongPtrW(button_, GWLP_WNDPROC), classProc);
  EXPECT_EQ(GetWindowLongPtrW(button_, GWLP_USERDATA), 0);
  // The window still works as a button.
  SendMessageW(button_, BM_CLICK, 0, 0);
  EXPECT_EQ(g_clicks, 0);
}

TEST_F(ButtonTest, AButtonWhoseWindowIsDestroyedFirstGoesQuietly) {
  auto button = Make("Defaults", {"Default"});
  DestroyWindow(button_);
  button.reset();
  EXPECT_FALSE(IsWindow(button_));
}

struct ClickCase {
  const char* name;
  std::vector<std::string> action;  // {"-"}: no keyword at all
  LRESULT answer;
  std::size_t refreshes;
  const char* duplex;
};

TEST_F(ButtonTest, TheClickFollowsTheAction) {
  const std::vector<ClickCase> cases = {
      {"reset the page", {"Default"}, 1, 1, "None"},
      {"reset everything", {"DefaultAll"}, 1, 1, "None"},
      {"an unknown action refreshes only", {"Toggle"}, 1, 1, "Short"},
      {"a menu name missing", {"OpenMenu"}, 1, 1, "Short"},
      {"no keyword", {"-"}, 1, 0, "Short"},
      {"a keyword without values", {}, 1, 0, "Short"},
      {"a menu the layout lacks", {"OpenMenu", "MN_Missing"}, 1, 1, "Short"},
      {"a dialog the layout lacks", {"OpenDialog", "DLG_Missing"}, 1, 0, "Short"},
      {"a known menu", {"OpenMenu", "MN_Menu"}, 1, 1, "Short"},
  };
  data_.layouts["MN_Menu"] = {24, {}, {}, ""};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    data_.values["Duplex"] = "Short";
    data_.features.erase("Action");
    auto button = Make("Action");
    if (c.action != std::vector<std::string>{"-"}) data_.features["Action"].keywords["*Action:"] = c.action;
    LRESULT answer = 0;
    EXPECT_NO_THROW(answer = Click(*button));
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(Posted(kMsgRefreshControls).size(), c.refreshes);
    EXPECT_EQ(data_.values["Duplex"], c.duplex);
  }
  // The known menu lists nothing, so nothing is tracked under the button.
  auto button = Make("Action");
  data_.features["Action"].keywords["*Action:"] = {"OpenMenu", "MN_Menu"};
  qv::user::Recorder::Clear();
  Click(*button);
  for (const auto& call : qv::user::Recorder::Calls()) EXPECT_NE(call.function, "TrackPopupMenu");
}

TEST_F(ButtonTest, TheHelpButtonOpensItsPageTopicUnlessTheHelpKeyWasJustPressed) {
  context_.helpFile = u"C:\\drivers\\qvsample.chm";
  auto button = Make("Help");
  qv::user::Recorder::Clear();
  data_.values["IsHelpHotKeyDown"] = "True";
  EXPECT_EQ(Click(*button), 0);
  EXPECT_EQ(data_.values["IsHelpHotKeyDown"], "False");
  EXPECT_TRUE(qv::user::Recorder::Calls().empty());

  EXPECT_EQ(Click(*button), 0);
  const auto calls = qv::user::Recorder::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "HtmlHelpW");
  EXPECT_EQ(calls[0].texts.at(0), u"C:\\drivers\\qvsample.chm::1013") << "the page's topic, not the button's";
  EXPECT_EQ(GetFocus(), button_);
  EXPECT_TRUE(Posted(kMsgRefreshControls).empty());
}

TEST_F(ButtonTest, TheSummaryButtonAnchorsItsMenuAtTheSummaryBox) {
  HWND summary = page_->Add(u"Edit", kSummaryItem, u"");
  data_.layouts["EDT_T001_Summary"] = {12, {{"Resource", kSummaryItem}}, {}, ""};
  data_.layouts["EDT_T001_Bare"] = {12, {}, {}, ""};
  data_.itemFeatures["BTN_T001_Button"] = "Paper";
  data_.features["Paper"] = {u"Paper", {{"*Action:", {"OpenMenu", "MN_Paper"}}}, {}};
  CButtonSummary anchored(&context_, &data_, page_->Window(), "BTN_T001_Button", kPage, "EDT_T001_Summary", 0);
  EXPECT_EQ(anchored.MenuAnchor(), summary);
  CButtonSummary bare(&context_, &data_, page_->Window(), "BTN_T001_Button", kPage, "EDT_T001_Bare", 0);
  EXPECT_EQ(bare.MenuAnchor(), button_);
  CButtonSummary unknown(&context_, &data_, page_->Window(), "BTN_T001_Button", kPage, "EDT_T001_Unknown", 0);
  EXPECT_EQ(unknown.MenuAnchor(), button_);

  // Without the icon's library the button has no image, and still refreshes.
  ASSERT_TRUE(bare.Initialize(nullptr));
  bare.OnPageActivate(nullptr);
  EXPECT_EQ(SendMessageW(button_, BM_GETIMAGE, IMAGE_ICON, 0), 0);
  EXPECT_EQ(ButtonText(), u"Paper...");
}

// A third "*Action:" value names the page a nested sheet opens on; a plain dialog ignores it.
class CSheetButtonData : public CButtonData {
 public:
  std::map<std::string, std::list<std::string>> children;
  bool EnumChildren(const std::string& name, std::list<std::string>& out, bool) override {
    auto it = children.find(name);
    if (it == children.end()) return false;
    out = it->second;
    return true;
  }
};

TEST_F(ButtonTest, AThirdActionValueOpensTheNestedSheetOnThatPage) {
  HMODULE module = SampleLibrary();
  ASSERT_NE(module, nullptr);
  struct Case {
    std::vector<std::string> action;
    const char16_t* start;
  } cases[] = {
      {{"OpenDialog", "DLG_D097_Sheet", "CTAB_C002_Second"}, u"start=1"},
      {{"OpenDialog", "DLG_D097_Sheet"}, u"start=0"},
      {{"OpenDialog", "DLG_D097_Sheet", "CTAB_C002_Second", "Extra"}, u"start=0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action.size());
    CSheetButtonData data;
    data.module = module;
    data.layouts = data_.layouts;
    data.layouts["DLG_D097_Sheet"] = {3, {{"Resource", 100}}, {}, ""};
    data.layouts["CTAB_C001_First"] = {4, {{"Resource", 110}}, {}, ""};
    data.layouts["CTAB_C002_Second"] = {4, {{"Resource", 111}}, {}, ""};
    data.children["DLG_D097_Sheet"] = {"CTAB_C001_First", "CTAB_C002_Second"};
    data.itemFeatures["BTN_T001_Button"] = "Nested";
    data.features["Nested"] = {u"Nested", {{"*Action:", c.action}}, {}};
    CButton button(&context_, &data, page_->Window(), "BTN_T001_Button", kPage, 0);
    ASSERT_TRUE(button.Initialize(nullptr));
    button.UpdateFromDspInfo(nullptr);
    qv::user::SetDialogScripts("ok");
    qv::user::Recorder::Clear();
    EXPECT_EQ(Click(button), 1);
    std::vector<std::u16string> starts;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "PropertySheetW" && call.texts.size() >= 5) starts.push_back(call.texts[4]);
    EXPECT_EQ(starts, std::vector<std::u16string>{c.start});
  }
}

// The summary button's icon comes from the layout library as group icon 3045; a library named for
// another kind, or a module without that icon, leaves the button without an image.
class CIconData : public CButtonData {
 public:
  std::u16string layoutLibrary = u"qvres.dll";
  std::vector<std::pair<UINT, ULONG_PTR>> asked;  // (id, type) of each module asked for
  HRESULT GetResourceDllName(const std::u16string& kind, std::u16string& name) override {
    if (kind != u"Layout") return E_FAIL;
    name = layoutLibrary;
    return S_OK;
  }
  HMODULE LoadResourceDll(const std::u16string& libraries, UINT id, LPCWSTR type) override {
    asked.emplace_back(id, reinterpret_cast<ULONG_PTR>(type));
    return libraries == u"qvres.dll" ? module : nullptr;
  }
};

TEST_F(ButtonTest, TheSummaryButtonShowsTheLayoutLibrarysIcon) {
  HMODULE module = SampleLibrary();
  ASSERT_NE(module, nullptr);
  struct Case {
    const char16_t* library;
    bool image;
  } cases[] = {{u"qvres.dll", true}, {u"other.dll", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(qv::Utf16ToUtf8(c.library));
    CIconData data;
    data.layouts = data_.layouts;
    data.layouts["EDT_T001_Summary"] = {12, {}, {}, ""};
    data.itemFeatures["BTN_T001_Button"] = "Paper";
    data.features["Paper"] = {u"Paper", {{"*Action:", {"OpenMenu", "MN_Paper"}}}, {}};
    data.strings[4] = u"...";
    data.module = module;
    data.layoutLibrary = c.library;
    SendMessageW(button_, BM_SETIMAGE, IMAGE_ICON, 0);
    CButtonSummary button(&context_, &data, page_->Window(), "BTN_T001_Button", kPage, "EDT_T001_Summary", 0);
    ASSERT_TRUE(button.Initialize(nullptr));
    button.OnPageActivate(nullptr);
    EXPECT_EQ(SendMessageW(button_, BM_GETIMAGE, IMAGE_ICON, 0) != 0, c.image);
    EXPECT_EQ(data.asked, (std::vector<std::pair<UINT, ULONG_PTR>>{{3045u, 14u}}));
    EXPECT_EQ(ButtonText(), u"Paper...");
  }
}

}  // namespace
}  // namespace Qvpf
