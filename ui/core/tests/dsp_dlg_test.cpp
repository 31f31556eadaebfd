// Modal dialogs, nested property sheets and their pages, and the factory of dialogs and pages, over
// the sample's resource library with a scripted data manager; the modal runs follow the
// "script.dialog" knob.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/spooler/drivers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/property_sheet.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "platform/user/window_dump.h"
#include "ui/core/pages/dsp_creator.h"
#include "ui/core/pages/dsp_dlg.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/scripted_sheet_data.h"
#include "ui/core/data/ui_support.h"

namespace Qvpf {
namespace {

using test::CScriptedSheetData;
using test::CTestControl;
using test::HostCalls;

// Resource ids of dialog templates in the sample's library. The layouts in SetUp carry them under
// "Resource", and several tests pass the same id straight to CreateDialogParamW, so the two uses
// must stay in step.
constexpr UINT kOptionsTemplate = 100;
constexpr UINT kBasicTemplate = 110;
constexpr UINT kPaperTemplate = 111;

// A dialog whose controls the test makes; `failInit` throws a layout error while it initialises.
class CTestDlg : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  // Read while the controls are made, so a test must fill it before the dialog opens.
  std::vector<bool> plan;  // one control each, valid or not
  // Borrowed pointers: the dialog owns the controls, so these are good only as long as it keeps
  // them.
  std::vector<CTestControl*> made;
  bool failInit = false;
  int deactivations = 0;
  std::string windows;  // the dialog's windows as made, when asked for
  bool dumpWindows = false;
  void CreateControls() override {
    // Taken before the throw and before the first control is made, so the dump shows the dialog as
    // its creation left it.
    if (dumpWindows) windows = qv::user::DumpWindows(window_);
    // Leaves in the middle of initialisation; Open() must turn this into -1 and not let the
    // exception reach its caller.
    if (failInit) throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
    for (bool valid : plan) {
      auto control = std::make_unique<CTestControl>(context_, dataMgr_, window_, "CMB_PaperSize");
      control->valid = valid;
      // The plain pointer is taken before the move, since `control` is empty afterwards.
      CTestControl* raw = control.get();
      // Only a control that the dialog accepts is noted. The count in `made` therefore shows that
      // a control with `valid` false is still added; validity matters later, at OK.
      if (AddControl(std::move(control))) made.push_back(raw);
    }
  }
  // Counts the call and passes the base's answer on unchanged, so the dialog behaves as it would
  // without the counter.
  bool DeactivateControls(CMsgInfo* message) override {
    ++deactivations;
    return CDspDlg::DeactivateControls(message);
  }
};

// A page with a single control whose validity the test chooses. `valid` is copied into the control
// when the page initialises, so setting it later has no effect on a control already made.
class CTestPage : public CDspPropPage {
 public:
  using CDspPropPage::CDspPropPage;
  bool valid = true;
  void CreateControls() override {
    auto control = std::make_unique<CTestControl>(context_, dataMgr_, window_, "CMB_PaperSize");
    control->valid = valid;
    AddControl(std::move(control));
  }
};

// Global because a window procedure is a plain function without access to the fixture; SetUp sets
// it back to zero for each test.
int g_changed = 0;
// Takes the place of the property sheet as parent window: it counts the PSM_CHANGED messages that
// pages or dialogs send to it, then gives every message, counted or not, the default handling.
LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) ++g_changed;
  return DefWindowProcW(window, message, wParam, lParam);
}

class DspDlgTest : public qv::test::MachineTest {
 protected:
  // Builds the layouts that the tests name. The first number is the layout's type: the factory
  // test gets a dialog for 2, a nested sheet for 3 and a page for 4, and no dialog for 1. "Name"
  // is a key into `data_.strings`: DLG_D099_Extra has 1, so its title is "Extra".
  void SetUp() override {
    MachineTest::SetUp();
    module_ = test::InstallSampleAndLoadLibrary(SamplesBuildDir());
    ASSERT_NE(module_, nullptr);
    data_.module = module_;
    data_.layouts["DLG_D099_Extra"] = {2, {{"Resource", kOptionsTemplate}, {"Name", 1}}, {}, ""};
    // Names no template on purpose, so that opening it has nothing to build a window from.
    data_.layouts["DLG_D098_NoTemplate"] = {2, {}, {}, ""};
    data_.layouts["DLG_D097_Sheet"] = {3, {{"Resource", kOptionsTemplate}, {"Name", 2}}, {}, ""};
    data_.layouts["CTAB_C001_First"] = {4, {{"Resource", kBasicTemplate}, {"Name", 3}}, {}, ""};
    data_.layouts["CTAB_C002_Second"] = {4, {{"Resource", kPaperTemplate}, {"Name", 4}}, {}, ""};
    data_.layouts["CTAB_C002_ProFileSettings"] = {4, {{"Resource", kPaperTemplate}}, {}, ""};
    data_.layouts["DLG_D034_SpecifyPaperSize"] = {2, {{"Resource", kOptionsTemplate}}, {}, ""};
    data_.layouts["D032_InstallableOptions"] = {2, {{"Resource", kOptionsTemplate}}, {}, ""};
    data_.layouts["TAB_T099_Extra"] = {1, {{"Resource", kBasicTemplate}}, {}, ""};
    data_.strings = {{1, u"Extra"}, {2, u"Nested"}, {3, u"First"}, {4, u"Second"}};
    frame_ = CreateWindowExW(0, u"Static", u"Frame", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    // Replaces the Static class's procedure for this one window. The old procedure is not kept,
    // which is why FrameProc ends in DefWindowProcW.
    SetWindowLongPtrW(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameProc));
    // The counter, the host calls and the recorder outlive a single test, so what an earlier one
    // left is dropped here, after the frame has been made.
    g_changed = 0;
    HostCalls().clear();
    qv::user::Recorder::Clear();
  }
  // Windows go before the library. The checks are needed because SetUp returns at its failed
  // assertion when the library does not load, which leaves both handles null.
  void TearDown() override {
    if (frame_) DestroyWindow(frame_);
    if (module_) FreeLibrary(module_);
    MachineTest::TearDown();
  }

  // The children that make a nested sheet's pages.
  class CSheetData : public CScriptedSheetData {
   public:
    std::map<std::string, std::list<std::string>> children;
    // A name without an entry answers false and leaves `out` alone; a name with an empty list
    // answers true and empties `out`. The nested-sheet test uses the second case for a sheet
    // without pages.
    bool EnumChildren(const std::string& name, std::list<std::string>& out, bool) override {
      auto it = children.find(name);
      if (it == children.end()) return false;
      out = it->second;
      return true;
    }
  };

  OEMUIPSPARAM params_{};
  // Holds the address of `params_`, so `params_` is declared first: members are built in order of
  // declaration and destroyed in reverse.
  CSystemUIInfo context_{nullptr, &params_, test::RecordingComPropSheet, kDocumentSheet};
  // Shared by address with every dialog and page of a test, so values written by one run are still
  // there for the next unless the test clears them.
  CSheetData data_;
  HMODULE module_ = nullptr;
  HWND frame_ = nullptr;
};

TEST_F(DspDlgTest, OkEndsTheDialogOnlyOnceEveryControlValidates) {
  struct Case {
    const char* name;
    bool valid;
    const char* script;
    INT_PTR answer;
    // Only the way out by Cancel deactivates the controls. An accepted OK counts 0, and a refused
    // OK followed by Cancel counts 1, the same as Cancel alone, so the refusal adds nothing.
    int deactivations;
  } cases[] = {
      {"valid, OK", true, "ok", IDOK, 0},
      {"invalid, OK then Cancel", false, "ok;cancel", IDCANCEL, 1},
      {"valid, Cancel", true, "cancel", IDCANCEL, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.values.clear();
    data_.defaults["Units"] = {"Millimeter"};
    // Starts away from the default so that a reset can be seen: after the run "Units" must be back
    // at "Millimeter", whether the dialog ended with OK or Cancel.
    data_.values["Units"] = "Inches";
    CTestDlg dialog(&context_, &data_, "DLG_D099_Extra", true);
    dialog.plan = {true, c.valid};
    dialog.SetOwnerWindow(frame_);
    qv::user::SetDialogScripts(c.script);
    // Read just before opening, because the count in `data_` keeps growing over the cases.
    const int refreshes = data_.refreshes;
    EXPECT_EQ(dialog.Open(), c.answer);
    EXPECT_EQ(dialog.deactivations, c.deactivations);
    EXPECT_EQ(data_.values["CurrentDisplay"], "DLG_D099_Extra");
    EXPECT_EQ(data_.values["Units"], "Millimeter");
    EXPECT_GE(data_.refreshes, refreshes + 1);
    ASSERT_EQ(dialog.made.size(), 2u);
  }
}

// Three different failures, one answer. The script holds an OK, so a dialog that did run would
// answer IDOK and not -1. The layout missing from the index also ends in -1 here, while the
// factory throws for such a name.
TEST_F(DspDlgTest, ADialogThatCannotBeShownAnswersMinusOne) {
  struct Case {
    const char* name;
    const char* layout;
    bool failInit;
  } cases[] = {
      {"no template", "DLG_D098_NoTemplate", false},
      {"a layout error while it initialises", "DLG_D099_Extra", true},
      {"a layout missing from the index", "DLG_D096_NotIndexed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CTestDlg dialog(&context_, &data_, c.layout, true);
    dialog.failInit = c.failInit;
    dialog.SetOwnerWindow(frame_);
    qv::user::SetDialogScripts("ok");
    EXPECT_EQ(dialog.Open(), -1);
  }
}

TEST_F(DspDlgTest, ADialogIsMadeWithThePluginsActivationContext) {
  // DONT_RESOLVE_DLL_REFERENCES maps the module without running its entry point or loading its
  // imports; the test needs only a module handle.
  HMODULE plugin = LoadLibraryExW(u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvui.dll", nullptr,
                                  DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(plugin, nullptr);
  // The null pass comes last, so the plug-in module is no longer set when the library is freed
  // below. The cast gives both list elements the same type, without which the loop would not
  // compile.
  for (HMODULE module : {plugin, static_cast<HMODULE>(nullptr)}) {
    SCOPED_TRACE(module ? "the plug-in's module" : "no module");
    SetUiPluginModule(module);
    CTestDlg dialog(&context_, &data_, "DLG_D099_Extra", true);
    dialog.dumpWindows = true;
    dialog.SetOwnerWindow(frame_);
    qv::user::SetDialogScripts("ok");
    EXPECT_EQ(dialog.Open(), IDOK);
    // Checks both directions: the dump mentions an activation context exactly when a module was
    // set.
    EXPECT_EQ(dialog.windows.find("actctx") != std::string::npos, module != nullptr) << dialog.windows;
  }
  FreeLibrary(plugin);
}

TEST_F(DspDlgTest, AChangeRefreshesADialogWithoutMarkingAnySheetChanged) {
  CTestDlg dialog(&context_, &data_, "DLG_D099_Extra", true);
  // Made without a modal loop, so the test can call the dialog procedure itself. An LPARAM loses
  // the pointer's type, hence the conversion to CDspBasic* first: the address of a base part may
  // differ from that of the whole object.
  HWND window = CreateDialogParamW(module_, MAKEINTRESOURCEW(kOptionsTemplate), frame_, DlgProc,
                                   reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(&dialog)));
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(dialog.GetWindow(), window);
  WCHAR title[32] = {};
  GetWindowTextW(window, title, 32);
  EXPECT_EQ(std::u16string(title), u"Extra");
  // Read after the window exists, so that refreshes made during creation do not count; the message
  // below must add exactly one.
  const int refreshes = data_.refreshes;
  DlgProc(window, WM_APP + 1, 0, 0);
  EXPECT_EQ(data_.refreshes, refreshes + 1);
  EXPECT_EQ(g_changed, 0);
  DestroyWindow(window);
}

// The title comes from the layout's "Name" string; a layout that names none (or whose string does
// not load) leaves the template's own caption, not an empty title bar.
TEST_F(DspDlgTest, ADialogWithoutATitleKeepsItsTemplatesCaption) {
  data_.layouts["DLG_D094_Untitled"] = {2, {{"Resource", kOptionsTemplate}}, {}, ""};
  // No string 99 exists: SetUp defines only 1 to 4.
  data_.layouts["DLG_D093_TitleMissing"] = {2, {{"Resource", kOptionsTemplate}, {"Name", 99}}, {}, ""};
  struct Case {
    const char* layout;
    const char16_t* caption;
  } cases[] = {
      {"DLG_D099_Extra", u"Extra"},
      {"DLG_D094_Untitled", u"Printing Options"},
      {"DLG_D093_TitleMissing", u"Printing Options"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    CTestDlg dialog(&context_, &data_, c.layout, true);
    HWND window = CreateDialogParamW(module_, MAKEINTRESOURCEW(kOptionsTemplate), frame_, DlgProc,
                                     reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(&dialog)));
    ASSERT_NE(window, nullptr);
    WCHAR title[32] = {};
    GetWindowTextW(window, title, 32);
    EXPECT_EQ(std::u16string(title), c.caption);
    DestroyWindow(window);
  }
}

TEST_F(DspDlgTest, ANestedSheetShowsItsChildrenFromTheNamedStartPage) {
  data_.children["DLG_D097_Sheet"] = {"CTAB_C001_First", "CTAB_C002_Second"};
  struct Case {
    const char* start;
    // Position of the start page among the sheet's children. A name that is not among them gives
    // the page count: with two pages, "CTAB_C009_Elsewhere" gives 2, one past the last, and that
    // number reaches PropertySheetW as it is.
    UINT index;
    const char* script;
    INT_PTR answer;
  } cases[] = {
      {"CTAB_C002_Second", 1, "ok", IDOK},
      {"CTAB_C001_First", 0, "cancel", IDCANCEL},
      {"CTAB_C009_Elsewhere", 2, "ok", IDOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    CDspPropSheet sheet(&context_, &data_, "DLG_D097_Sheet", true);
    // The pages exist as soon as the sheet is constructed, before Open() and before a start page
    // is named.
    ASSERT_EQ(sheet.Pages().size(), 2u);
    sheet.SetStartPage(c.start);
    EXPECT_EQ(sheet.StartPage(), c.index);
    sheet.SetOwnerWindow(frame_);
    qv::user::SetDialogScripts(c.script);
    qv::user::Recorder::Clear();
    EXPECT_EQ(sheet.Open(), c.answer);
    // Without this flag the loop would pass silently if PropertySheetW had never been called.
    bool recorded = false;
    for (const auto& call : qv::user::Recorder::Calls()) {
      if (call.function != "PropertySheetW") continue;
      recorded = true;
      // Stops the test before the lines below index up to `texts[4]`.
      ASSERT_GE(call.texts.size(), 5u);
      EXPECT_EQ(call.texts[0], u"dwSize=52");
      EXPECT_EQ(call.flags, 0x88);
      EXPECT_EQ(call.texts[2], u"caption=Nested");
      EXPECT_EQ(call.texts[3], u"pages=2");
      // Builds the text from a single digit, so it works for indexes 0 to 9; index 2 gives
      // "start=2".
      EXPECT_EQ(call.texts[4], u"start=" + std::u16string(1, static_cast<char16_t>(u'0' + c.index)));
    }
    EXPECT_TRUE(recorded);
  }
  // No page can be shown: the sheet's -1 counts as OK.
  CSheetData empty;
  empty.layouts = data_.layouts;
  // An entry with no children, not a missing entry: the enumeration succeeds and yields nothing.
  empty.children["DLG_D097_Sheet"] = {};
  CDspPropSheet none(&context_, &empty, "DLG_D097_Sheet", true);
  qv::user::SetDialogScripts("ok");
  EXPECT_EQ(none.Open(), IDOK);
}

TEST_F(DspDlgTest, ANestedPageAnswersApplyItselfAndNeverCallsTheHost) {
  struct Case {
    bool valid;
    LRESULT answer;
    // The answer to a notification is read from DWLP_MSGRESULT, not from the procedure's return
    // value, so both are checked. An invalid page must return nonzero and store PSNRET_INVALID
    // there; a valid one returns 0 and leaves the stored 0.
    LONG_PTR msgResult;
  } cases[] = {{true, PSNRET_NOERROR, 0}, {false, PSNRET_INVALID, PSNRET_INVALID}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.valid);
    CTestPage page(&context_, &data_, "CTAB_C001_First", true);
    page.valid = c.valid;
    PROPSHEETPAGEW record{};
    ASSERT_TRUE(page.FillPageHeader(record));
    EXPECT_EQ(record.dwSize, 56u);
    EXPECT_EQ(record.dwFlags, PSP_USETITLE);
    EXPECT_EQ(record.hActCtx, nullptr);
    // The window is created with no page attached, so PageProc first sees WM_INITDIALOG with a
    // null parameter. The next line sends it again with the page record, as a property sheet
    // would.
    HWND window = CreateDialogParamW(module_, MAKEINTRESOURCEW(kBasicTemplate), frame_, PageProc, 0);
    EXPECT_EQ(PageProc(window, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&record)), 1);
    NMHDR header{frame_, 0, PSN_APPLY};
    // Cleared so that the value read afterwards can come only from the handling of PSN_APPLY.
    SetWindowLongPtrW(window, DWLP_MSGRESULT, 0);
    EXPECT_EQ(PageProc(window, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header)), c.answer);
    EXPECT_EQ(GetWindowLongPtrW(window, DWLP_MSGRESULT), c.msgResult);
    // The message that makes a dialog refresh after a change; on a nested page it must neither
    // send PSM_CHANGED to the frame nor reach the host.
    PageProc(window, WM_APP + 1, 0, 0);
    EXPECT_EQ(g_changed, 0);
    EXPECT_TRUE(HostCalls().empty());
    // Destroyed while `page` still exists, since the window is tied to it and `page` ends with
    // this pass of the loop.
    DestroyWindow(window);
  }
}

TEST_F(DspDlgTest, TheFactoryMakesDialogsSheetsAndPagesByNameThenByLayoutType) {
  data_.children["DLG_D097_Sheet"] = {"CTAB_C001_First", "CTAB_C002_Second"};
  CDspCreator creator;
  auto generic = creator.CreateDlg(&context_, &data_, true, "DLG_D099_Extra");
  ASSERT_NE(generic, nullptr);
  // Compares the exact class; a dynamic_cast would also accept a class derived from CDspDlg.
  EXPECT_EQ(typeid(*generic), typeid(CDspDlg));
  auto sheet = creator.CreateDlg(&context_, &data_, true, "DLG_D097_Sheet");
  auto* nested = dynamic_cast<CDspPropSheet*>(sheet.get());
  ASSERT_NE(nested, nullptr);
  ASSERT_EQ(nested->Pages().size(), 2u);
  EXPECT_EQ(nested->Pages()[1]->GetLayoutName(), "CTAB_C002_Second");
  // The generic dialog's name declared as a nested sheet makes the sheet.
  CSheetData redeclared;
  redeclared.layouts = data_.layouts;
  // Only the type changes, from 2 to 3, and only in the copy, so the class made must follow the
  // layout and not the name.
  redeclared.layouts["DLG_D099_Extra"].type = 3;
  redeclared.children["DLG_D099_Extra"] = {"CTAB_C001_First"};
  auto asSheet = creator.CreateDlg(&context_, &redeclared, true, "DLG_D099_Extra");
  ASSERT_NE(asSheet, nullptr);
  EXPECT_EQ(typeid(*asSheet), typeid(CDspPropSheet));
  EXPECT_EQ(static_cast<CDspPropSheet&>(*asSheet).Pages().size(), 1u);
  auto paper = creator.CreateDlg(&context_, &data_, true, "DLG_D034_SpecifyPaperSize");
  auto options = creator.CreateDlg(&context_, &data_, true, "D032_InstallableOptions");
  ASSERT_NE(paper, nullptr);
  ASSERT_NE(options, nullptr);
  // Without the special pages' library the size dialogs are the generic dialog.
  EXPECT_EQ(typeid(*paper), typeid(CDspDlg));
  EXPECT_EQ(typeid(*options), typeid(CDspDlg));
  // A table name is made without a look into the layout index.
  EXPECT_NE(creator.CreateDlg(&context_, &data_, true, "DLG_D052_CustomForm"), nullptr);
  // A name that is indexed but has the wrong type gives null, while a name that is neither known
  // to the factory nor indexed throws, as the next line shows. Callers have to handle both.
  EXPECT_EQ(creator.CreateDlg(&context_, &data_, true, "TAB_T099_Extra"), nullptr);
  EXPECT_THROW(creator.CreateDlg(&context_, &data_, true, "DLG_D095_NotIndexed"), std::invalid_argument);

  auto profile = creator.CreatePropPage(&context_, &data_, true, "CTAB_C002_ProFileSettings");
  ASSERT_NE(profile, nullptr);
  // Without the dialogs' library the colour-profile page is the generic page.
  EXPECT_EQ(typeid(*profile), typeid(CDspPropPage));
  // A dialog's layout is refused as a page in the same way.
  EXPECT_EQ(creator.CreatePropPage(&context_, &data_, true, "DLG_D099_Extra"), nullptr);
  // SetUp adds no layout of this name, so the page factory throws.
  EXPECT_THROW(creator.CreatePropPage(&context_, &data_, true, "CTAB_C004_EdgeErase"), std::invalid_argument);
}

// Every name of the core's own rows, spelled as the descriptions spell them, gets its class without
// a look into the layout index: the special pages' and custom-form dialogs the generic one until
// their library registers them; the nested sheets' pages are generic until theirs does.
TEST_F(DspDlgTest, EveryNamedTabDialogAndPageGetsItsOwnClass) {
  CDspCreator creator;
  // Most of these names have no layout in SetUp, yet each must give a dialog where an unknown name
  // would throw. The types are held by address because a type_info cannot be copied.
  const std::pair<const char*, const std::type_info*> dialogs[] = {
      {"DLG_D035_AddCovers", &typeid(CDspDlg)},
      {"DLG_D036_AddInserts", &typeid(CDspDlg)},
      {"DLG_D037_AddExceptions", &typeid(CDspDlg)},
      {"DLG_D034_SpecifyPaperSize", &typeid(CDspDlg)},
      {"D032_InstallableOptions", &typeid(CDspDlg)},
      {"DLG_D045_SpecialPages", &typeid(CDspDlg)},
      {"DLG_D040_SPSpecifyPaperSize", &typeid(CDspDlg)},
      {"DLG_D040_SPSpecifyPaperSize2nd", &typeid(CDspDlg)},
      {"DLG_D052_CustomForm", &typeid(CDspDlg)},
  };
  for (const auto& [name, type] : dialogs) {
    SCOPED_TRACE(name);
    auto dialog = creator.CreateDlg(&context_, &data_, true, name);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(typeid(*dialog), *type);
    EXPECT_EQ(dialog->GetLayoutName(), name);
  }
  // Added here because the page factory throws for this name while no layout exists, as the test
  // before this one checks.
  data_.layouts["CTAB_C004_EdgeErase"] = {4, {{"Resource", kPaperTemplate}}, {}, ""};
  const std::pair<const char*, const std::type_info*> pages[] = {
      {"CTAB_C002_ProFileSettings", &typeid(CDspPropPage)},
      {"CTAB_C004_EdgeErase", &typeid(CDspPropPage)},
      {"CTAB_C001_First", &typeid(CDspPropPage)},
  };
  for (const auto& [name, type] : pages) {
    SCOPED_TRACE(name);
    auto page = creator.CreatePropPage(&context_, &data_, true, name);
    ASSERT_NE(page, nullptr);
    // CTAB_C001_First is an ordinary name made from its layout of type 4; it must give the same
    // class as the two named pages.
    EXPECT_EQ(typeid(*page), *type);
  }
}

}  // namespace
}  // namespace Qvpf
