// Tabs: the page procedure and the page life cycle over a page window made from the sample's tab
// template, with test controls, a scripted data manager and a recording common sheet.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/stores/krw_info.h"
#include "platform/kernel/files.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/machine/call_log.h"
#include "platform/outside/standin_knobs.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/property_sheet.h"
#include "platform/user/tooltip.h"
#include "platform/user/tree_view.h"
#include "platform/user/up_down.h"
#include "platform/user/window.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/dsp_base.h"
#include "ui/core/tests/scripted_sheet_data.h"
#include "ui/docevents/jobdata/tests/marking_registry.h"

namespace Qvpf {
namespace {

using test::CScriptedSheetData;
using test::CTestControl;
using test::HostCalls;

// Sends page messages by hand to PageProc and checks three things: what it answers, what it leaves
// in DWLP_MSGRESULT, and what the tab tells the common sheet. The layout rows in data_ tie names
// to the template and its items. Open builds the tab first, then the window, then sends
// WM_INITDIALOG with a record carrying the tab's address; later messages find the tab through the
// window's DWLP_USER. Calls to the sheet collect in HostCalls(), and PSM_CHANGED is counted by the
// frame's own procedure. That list and those counters are shared by the tests, so SetUp clears
// them.
constexpr WORD kBasicTemplate = 110;
// Item ids inside the sample's template: the layouts name them under "Resource", and GetDlgItem
// finds the same windows by them.
constexpr UINT kPaperSizeItem = 1010;
constexpr UINT kCopiesItem = 1014;

// A tab whose controls the test makes.
class CTestTab : public CDspTab {
 public:
  using CDspTab::CDspTab;
  // Borrowed pointers in the order of the plan. The tab owns the controls, so a pointer taken from
  // here must not be used after tab_ is reset or replaced.
  std::vector<CTestControl*> made;
  // Has to be filled before WM_INITDIALOG, which is why Open sets it right after construction.
  std::vector<std::pair<std::string, bool>> plan;  // (layout, validates)
  bool addsTools = false;
  // Makes one control for each row of the plan, in that order. Everything a control needs is set
  // before AddControl, because AddControl initializes the control and takes it over.
  void CreateControls() override {
    for (const auto& [layout, valid] : plan) {
      auto control = std::make_unique<CTestControl>(context_, dataMgr_, window_, layout);
      control->valid = valid;
      control->addsTool = addsTools;
      // Widens the name one char at a time, which gives the right text for plain ASCII names such
      // as the ones used here.
      control->tip = u"tip of " + std::u16string(layout.begin(), layout.end());
      // Taken before the move, which leaves `control` empty. It is kept only when AddControl
      // accepts the control, since a rejected one is destroyed there.
      CTestControl* raw = control.get();
      if (AddControl(std::move(control))) made.push_back(raw);
    }
  }
};

// Handles nothing and stores nothing, so a dialog made with it has no object under DWLP_USER.
INT_PTR NoObjectProc(HWND, UINT, WPARAM, LPARAM) { return 0; }

// The frame the page sits in: it counts PSM_CHANGED and keeps the page it names.
int g_changed = 0;
// The whole wParam of the last PSM_CHANGED, which carries the window of the changed page.
WPARAM g_changedPage = 0;
// PSM_CHANGED is noted and then still passed on, so the frame otherwise behaves like an ordinary
// window.
LRESULT FrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) {
    ++g_changed;
    g_changedPage = wParam;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// Holds everything a tab points at: the printer parameters, the context, the scripted data and the
// module with the template. The tab keeps plain pointers to these, so they have to outlive it.
class DspTabTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    module_ = test::InstallSampleAndLoadLibrary(SamplesBuildDir());
    ASSERT_NE(module_, nullptr);
    data_.module = module_;
    // A row gives the layout's type, its resource ids by key, its items and a last text. For the
    // tab "Resource" is the dialog template, and "Name" 1 leads to data_.strings[1], the title
    // "Extra".
    data_.layouts["TAB_T099_Extra"] = {1, {{"Resource", kBasicTemplate}, {"Name", 1}}, {}, ""};
    data_.layouts["CMB_PaperSize"] = {9, {{"Resource", kPaperSizeItem}}, {}, ""};
    // A second layout on the same item as CMB_PaperSize, so that two controls can compete for one
    // window's messages.
    data_.layouts["CMB_PaperSize_Again"] = {9, {{"Resource", kPaperSizeItem}}, {}, ""};
    data_.layouts["SPN_Copies"] = {22, {{"Resource", kCopiesItem}}, {}, ""};
    // Has no "Resource" on purpose: it is a known layout that leads to no window.
    data_.layouts["TXT_NoResource"] = {5, {}, {}, ""};
    data_.strings[1] = u"Extra";
    frame_ = CreateWindowExW(0, u"Static", u"Frame", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    // Replaces the Static class's procedure for this one window, so the page's PSM_CHANGED to its
    // frame can be counted.
    SetWindowLongPtrW(frame_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&FrameProc));
    // These globals outlive a test, so each test has to start from zero.
    g_changed = 0;
    g_changedPage = 0;
    HostCalls().clear();
  }
  // The tab goes first, while its page window and the module still exist; the frame takes any
  // remaining page down with it, and only then is the module freed. The two checks cover a SetUp
  // that stopped early with null handles.
  void TearDown() override {
    tab_.reset();
    if (frame_) DestroyWindow(frame_);
    if (module_) FreeLibrary(module_);
    MachineTest::TearDown();
  }

  // Makes the tab (in `context`, else the document sheet's), its page window from the template and
  // sends WM_INITDIALOG with the page record.
  HWND Open(std::vector<std::pair<std::string, bool>> plan, CSystemUIInfo* context = nullptr, bool addsTools = false) {
    // The new tab is complete before the assignment deletes the previous one. Pointers a test kept
    // to the previous tab or its controls are dead from here on.
    tab_ = std::make_unique<CTestTab>(context ? context : &context_, &data_, "TAB_T099_Extra", true);
    tab_->plan = std::move(plan);
    tab_->addsTools = addsTools;
    // Stands in for Create(), which Open does not call. The same 100 is expected later as the
    // first argument of CPSFUNC_SET_RESULT.
    tab_->SetPageHandle(100);
    // The zero parameter means the WM_INITDIALOG sent during creation carries no record and
    // attaches nothing; the one sent below does the real set-up.
    HWND page = CreateDialogParamW(module_, MAKEINTRESOURCEW(kBasicTemplate), frame_, PageProc, 0);
    PROPSHEETPAGEW record{};
    record.dwSize = PROPSHEETPAGEW_V4_SIZE;
    // The address travels as an integer, so it must be cast to CDspBasic* first: the receiver
    // casts back to that type, and the address of a base need not equal that of the whole object.
    record.lParam = reinterpret_cast<LPARAM>(static_cast<CDspBasic*>(tab_.get()));
    EXPECT_EQ(PageProc(page, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&record)), 1);
    return page;
  }
  // Calls the procedure directly, so the result is its raw answer and not the DWLP_MSGRESULT value
  // that the dialog manager would hand to a sender.
  LRESULT Notify(HWND page, UINT code, UINT_PTR id = 0) {
    NMHDR header{frame_, id, code};
    // Cleared first, so a non-zero value found afterwards was written by this notification and not
    // by an earlier one.
    SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
    return PageProc(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
  }

  // Declared ahead of context_, whose initializer takes its address.
  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, test::RecordingComPropSheet, kDocumentSheet};
  CScriptedSheetData data_;
  HMODULE module_ = nullptr;
  HWND frame_ = nullptr;
  // The last member, so even without TearDown it would be destroyed before the data and the
  // context it points at.
  std::unique_ptr<CTestTab> tab_;
};

TEST_F(DspTabTest, CreateAddsAVersionFourPageWithTitleAndTemplate) {
  CDspTab tab(&context_, &data_, "TAB_T099_Extra", true);
  EXPECT_EQ(tab.GetTemplateId(), kBasicTemplate);
  EXPECT_EQ(tab.GetTitle(), u"Extra");
  // The recording sheet answers 100 to an added page; the tab returns that answer and keeps it as
  // its page handle.
  EXPECT_EQ(tab.Create(), 100);
  ASSERT_EQ(HostCalls().size(), 1u);
  EXPECT_EQ(HostCalls()[0].function, CPSFUNC_ADD_PROPSHEETPAGEW);
  // Fourteen members of four bytes each make 56, the version 4 record as a 32-bit build lays it
  // out.
  EXPECT_EQ(HostCalls()[0].pageSize, 56u);
  // Without the plug-in's module there is no manifest to make an activation context of.
  EXPECT_EQ(HostCalls()[0].pageFlags, PSP_USETITLE);
  EXPECT_EQ(tab.GetPageHandle(), 100);
}

// The tab's label is the layout's "Name" string; a layout that names none (or whose string does
// not load) lets the sheet take the template's caption rather than show an empty tab.
TEST_F(DspTabTest, ATabWithoutATitleTakesItsTemplatesCaption) {
  // The first way to have no title: the layout has no "Name" entry at all.
  data_.layouts["TAB_T098_Untitled"] = {1, {{"Resource", kBasicTemplate}}, {}, ""};
  // The second way: "Name" gives 99, but only string 1 is in the table, so loading it fails.
  data_.layouts["TAB_T097_TitleMissing"] = {1, {{"Resource", kBasicTemplate}, {"Name", 99}}, {}, ""};
  for (const char* layout : {"TAB_T098_Untitled", "TAB_T097_TitleMissing"}) {
    SCOPED_TRACE(layout);
    // Each round must see exactly one call, so the call of the round before has to go.
    HostCalls().clear();
    CDspTab tab(&context_, &data_, layout, true);
    EXPECT_EQ(tab.Create(), 100);
    ASSERT_EQ(HostCalls().size(), 1u);
    EXPECT_EQ(HostCalls()[0].pageSize, 56u);
    // Only this one bit is tested; other flags may be set without failing the case.
    EXPECT_EQ(HostCalls()[0].pageFlags & PSP_USETITLE, 0u);
  }
}

TEST_F(DspTabTest, TheFirstInitAttachesTheObjectAndMakesATopmostTooltip) {
  HWND page = Open({{"CMB_PaperSize", true}});
  EXPECT_EQ(tab_->GetWindow(), page);
  // Only WM_INITDIALOG brings the page record. Later messages have nothing but the window, so the
  // object's address must be stored there.
  EXPECT_EQ(GetWindowLongPtrW(page, DWLP_USER), reinterpret_cast<LONG_PTR>(static_cast<CDspBasic*>(tab_.get())));
  HWND tip = tab_->ToolTip().Window();
  ASSERT_NE(tip, nullptr);
  // A maximum width is what makes a tooltip break long text into several lines.
  EXPECT_EQ(SendMessageW(tip, TTM_GETMAXTIPWIDTH, 0, 0), 256);
  EXPECT_TRUE(GetWindowLongW(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
  // Masked down to the two styles of interest, and compared with both, so that one of them alone
  // does not pass.
  EXPECT_EQ(GetWindowLongW(tip, GWL_STYLE) & (TTS_ALWAYSTIP | TTS_NOPREFIX), static_cast<LONG>(TTS_ALWAYSTIP | TTS_NOPREFIX));
  ASSERT_EQ(tab_->made.size(), 1u);
  // The control gets the address of the page's own tooltip, not a second one.
  EXPECT_EQ(tab_->made[0]->toolTip, &tab_->ToolTip());
}

TEST_F(DspTabTest, ApplyReportsOkOnlyWhenEveryControlValidates) {
  struct Case {
    const char* name;
    bool secondValid;
    LRESULT answer;
    // Both rows expect PSNRET_INVALID here, yet only the second holds the page: with an answer of
    // 0 the host does not look at this value. So "all valid" gives 0 and one host call, and "one
    // invalid" gives 2 and none.
    LONG_PTR msgResult;
    std::size_t hostCalls;
  } cases[] = {
      {"all valid", true, 0, PSNRET_INVALID, 1},
      {"one invalid", false, 2, PSNRET_INVALID, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostCalls().clear();
    HWND page = Open({{"CMB_PaperSize", true}, {"SPN_Copies", c.secondValid}});
    EXPECT_EQ(Notify(page, PSN_APPLY), c.answer);
    // A non-zero answer hands the host DWLP_MSGRESULT; 0 is PSNRET_NOERROR.
    EXPECT_EQ(GetWindowLongPtrW(page, DWLP_MSGRESULT), c.msgResult);
    // Asserted, not just expected, because the lines below index the first call.
    ASSERT_EQ(HostCalls().size(), c.hostCalls);
    if (c.hostCalls) {
      EXPECT_EQ(HostCalls()[0].function, CPSFUNC_SET_RESULT);
      // The page handle that Open gave the tab, which tells the sheet whose result this is.
      EXPECT_EQ(HostCalls()[0].a, 100);
      EXPECT_EQ(HostCalls()[0].b, CPSUI_OK);
    }
    // The window goes while its tab still lives; the next Open then replaces the tab.
    DestroyWindow(page);
  }
}

// A model whose only answer is that the description enables the security marking.
class CMarkingModel : public CDeviceModelMgr {
 public:
  // Other attributes fail and leave `text` as it was.
  HRESULT GetDeviceAttributeText(const std::string& attribute, std::string& text) override {
    if (attribute != "*CapSupport_ENABLE_KRW_INTERACTION:") return E_FAIL;
    text = "True";
    return S_OK;
  }
};

// The sub key is glued straight onto the path, so it is either empty or brings its own leading
// backslash. An ASSERT in here only leaves this helper; the calling test carries on after a
// failure.
void SetMarkingValue(const std::u16string& subKey, const std::u16string& name, const std::u16string& data) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (u"SOFTWARE\\KORVANEL\\Sigmark Basic" + subKey).c_str(), 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The registry wants the size in bytes with the closing zero: a text of two characters gives (2
  // + 1) * 2 = 6.
  ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                           static_cast<DWORD>((data.size() + 1) * sizeof(char16_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// With the security marking in use the marking's library decides whether a document may be
// applied: only its answer "conflict" (0) holds the page. A library that cannot be asked (here a
// file that is no library) answers -1, which lets the page go; a device sheet's page never asks.
TEST_F(DspTabTest, WithTheSecurityMarkingInUseOnlyAConflictHoldsThePage) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"QV"), &printer, &access));
  CreateDirectoryW(u"C:\\Sigmark", nullptr);
  // CREATE_ALWAYS leaves an empty file, so the installed path exists but loading it as a library
  // fails.
  HANDLE library = CreateFileW(u"C:\\Sigmark\\drvif.dll", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(library, INVALID_HANDLE_VALUE);
  CloseHandle(library);
  SetMarkingValue(u"", u"DRVIFInstallPath", u"C:\\Sigmark\\drvif.dll");
  // The driver's name is stored inside quotation marks, under the key that lists the printers.
  SetMarkingValue(u"\\PRINTERS", u"TYPE_1", u"\"" + GetPrinterDriverName(printer) + u"\"");
  CMarkingModel model;
  // A plain pointer to a local, so it has to be taken back before the test returns.
  data_.SetModelMgr(&model);
  struct Case {
    const char* name;
    int sheet;
    LRESULT answer;
    LONG_PTR msgResult;
    std::size_t hostCalls;
  } cases[] = {
      {"device sheet", kDeviceSheet, 0, PSNRET_INVALID, 1},
      {"document sheet, the library not to be asked", kDocumentSheet, 0, PSNRET_INVALID, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OEMUIPSPARAM params{};
    params.hPrinter = printer;
    // Lives for one round only, while tab_ would live on into the next; that is why the tab is
    // reset at the end of the round.
    CSystemUIInfo context(nullptr, &params, test::RecordingComPropSheet, c.sheet);
    HostCalls().clear();
    HWND page = Open({{"CMB_PaperSize", true}}, &context);
    EXPECT_EQ(Notify(page, PSN_APPLY), c.answer);
    EXPECT_EQ(GetWindowLongPtrW(page, DWLP_MSGRESULT), c.msgResult);
    EXPECT_EQ(HostCalls().size(), c.hostCalls);
    DestroyWindow(page);
    tab_.reset();
  }
  data_.SetModelMgr(nullptr);
  ClosePrinter(printer);
}

// A marking model the library can be asked for: the sample's description (for the library's
// language number), a page-description language the library serves and a stored marking block.
class CAskingMarkingModel : public CMarkingModel {
 public:
  // The handle is borrowed; the test that opened the printer closes it, after the last use of the
  // model.
  explicit CAskingMarkingModel(HANDLE printer) : printer_(printer) {}
  void SetBlock() {
    const BYTE block[] = {'B'};
    marking_.SetData(block, sizeof block);
  }
  // "PDLKind" is the one feature answered. The answer that marking is enabled comes from the base
  // class.
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (feature != "PDLKind") return E_FAIL;
    option = "PCL";
    return S_OK;
  }
  CDeviceDescription_PlugIn* GetDescription() override {
    return CDXDSingleton::GetInstance()->GetDescription(printer_);
  }
  // Points into this model, so it is valid only as long as the model is.
  CKrwInfo* GetKrwInfo() override { return &marking_; }

 private:
  HANDLE printer_;
  CKrwInfo marking_{nullptr};
};

// The library's answer decides: a conflict (0) holds the page on the document sheet, where any other
// answer lets it go.
TEST_F(DspTabTest, AConflictTheMarkingLibraryReportsHoldsThePage) {
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ACCESS_USE};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"QV"), &printer, &access));
  test::InstallMarkingLibrary(machine().DriveC(), SamplesBuildDir(), GetPrinterDriverName(printer));
  const auto folder = machine().DriveC() / "Sigmark";
  // The knob takes the path as the simulated machine sees it, while `folder` is the same place on
  // the real disk. Both must lead to the same krw.ini.
  machine().SetKnob(qv::outside::kMarkingProfileKnob, "C:\\Sigmark\\krw.ini");
  CAskingMarkingModel model(printer);
  data_.SetModelMgr(&model);
  const struct {
    // Traced: "0" is a conflict, so the answer is 1 with PSNRET_INVALID_NOCHANGEPAGE; "1" and "-1"
    // both answer 0, and PSNRET_INVALID is then of no effect.
    const char* conflict;
    LRESULT answer;
    LONG_PTR msgResult;
  } cases[] = {
      {"0", 1, PSNRET_INVALID_NOCHANGEPAGE},
      {"1", 0, PSNRET_INVALID},
      {"-1", 0, PSNRET_INVALID},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.conflict);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // library reads it.
    std::ofstream(folder / "krw.ini") << "[marking]\nconflict=" << c.conflict << "\n";
    // Drops what earlier rounds logged, so the count below covers this round only.
    qv::ClearLoggedCalls();
    OEMUIPSPARAM params{};
    params.hPrinter = printer;
    CSystemUIInfo context(nullptr, &params, test::RecordingComPropSheet, kDocumentSheet);
    HWND page = Open({{"CMB_PaperSize", true}}, &context);
    model.SetBlock();  // after the page's set-up, which reads the stored block
    EXPECT_EQ(Notify(page, PSN_APPLY), c.answer);
    EXPECT_EQ(GetWindowLongPtrW(page, DWLP_MSGRESULT), c.msgResult);
    int asked = 0;
    for (const auto& call : qv::ProcessLoggedCalls()) asked += call.function == "QVKRW_CheckConflict";
    // Needed because an answer of 0 alone proves little: a page that never asked the library would
    // let the document go as well.
    EXPECT_EQ(asked, 1);
    DestroyWindow(page);
    // The tab points at this round's context, so it must go before the round ends.
    tab_.reset();
  }
  data_.SetModelMgr(nullptr);
  ClosePrinter(printer);
  // The description and the resources loaded for this printer are kept outside the fixture, so
  // they are dropped here for the tests that follow.
  ResetDescriptionCacheForTest();
  CResourceAccess::Unload();
}

// The page's controls register their items with its tooltip; the tooltip asks the page for the text
// of the item under the mouse, and the page asks that item's control. With tooltips switched off no
// control registers.
TEST_F(DspTabTest, TheTooltipAsksTheControlOfTheItemUnderTheMouse) {
  struct Case {
    const char* useToolTip;
    // One tool for each of the two controls when tooltips are on, none when they are off.
    LRESULT tools;
    const char16_t* shown;
  } cases[] = {{"On", 2, u"tip of SPN_Copies"}, {"Off", 0, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.useToolTip);
    data_.values["pfsst_UseToolTip"] = c.useToolTip;
    HWND page = Open({{"CMB_PaperSize", true}, {"SPN_Copies", true}}, nullptr, true);
    HWND tip = tab_->ToolTip().Window();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), c.tools);
    // The point (2, 2) lies within the copies item. Both controls have registered, so a mix-up
    // would show "tip of CMB_PaperSize" instead.
    SendMessageW(GetDlgItem(page, kCopiesItem), WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
    WCHAR text[64] = {};
    GetWindowTextW(tip, text, 64);
    EXPECT_EQ(std::u16string(text), c.shown);
    DestroyWindow(page);
  }
}

// A page that does not validate stays, untouched; one that does resets the units as it is left.
TEST_F(DspTabTest, AnInvalidControlKeepsThePageOnKillActive) {
  HWND page = Open({{"CMB_PaperSize", false}});
  // The default and the current value differ, so it can be seen whether the units were reset.
  data_.defaults["Units"] = {"Millimeter"};
  data_.values["Units"] = "Inches";
  // An answer of 1 together with TRUE in DWLP_MSGRESULT is what keeps the sheet on this page.
  EXPECT_EQ(Notify(page, PSN_KILLACTIVE), 1);
  EXPECT_EQ(GetWindowLongPtrW(page, DWLP_MSGRESULT), TRUE);
  EXPECT_EQ(data_.values["Units"], "Inches");
  // The same page is asked again, so nothing but the control's validity differs between the two
  // halves.
  tab_->made[0]->valid = true;
  EXPECT_EQ(Notify(page, PSN_KILLACTIVE), 0);
  EXPECT_EQ(GetWindowLongPtrW(page, DWLP_MSGRESULT), 0);
  EXPECT_EQ(data_.values["Units"], "Millimeter");
}

TEST_F(DspTabTest, AChangeStoresTheCurrentPageAndMarksTheSheetChanged) {
  HWND page = Open({});
  // Read after Open, since only the refresh caused by the change message is to be counted.
  const int refreshes = data_.refreshes;
  // The page's own message for a change: one of them stores the page's name, tells the frame and
  // refreshes the data once.
  PageProc(page, WM_APP + 1, 0, 0);
  EXPECT_EQ(data_.values["CurrentDisplay"], "TAB_T099_Extra");
  EXPECT_EQ(g_changed, 1);
  EXPECT_EQ(g_changedPage, reinterpret_cast<WPARAM>(page));
  EXPECT_EQ(data_.refreshes, refreshes + 1);
}

TEST_F(DspTabTest, SetActiveResetsTheUnitsAndStoresTheCurrentPage) {
  data_.defaults["Units"] = {"Millimeter"};
  data_.values["Units"] = "Inches";
  HWND page = Open({{"CMB_PaperSize", true}});
  Notify(page, PSN_SETACTIVE);
  EXPECT_EQ(data_.values["Units"], "Millimeter");
  EXPECT_EQ(data_.values["CurrentDisplay"], "TAB_T099_Extra");
  // Counted from the control's creation, so set-up and one PSN_SETACTIVE together may activate it
  // only once.
  EXPECT_EQ(tab_->made[0]->activations, 1);
}

// A disarmed notification only arms the flag and cancels the up-down's own step, through the
// dialog's message result as an up-down reads it.
TEST_F(DspTabTest, ADisarmedDeltaPositionOnlyArmsTheFlagAndCancelsTheStep) {
  HWND page = Open({{"SPN_Copies", true}});
  NMUPDOWN change{};
  change.hdr = {GetDlgItem(page, kCopiesItem), kCopiesItem, UDN_DELTAPOS};
  change.iDelta = 1;
  data_.values["IsDeltaPosActive"] = "False";
  SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
  // Goes through SendMessageW and not PageProc, so the dialog manager turns the message result
  // into the return value. A non-zero value is what cancels an up-down's step.
  EXPECT_NE(SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&change)), 0);
  EXPECT_EQ(data_.values["IsDeltaPosActive"], "True");
  EXPECT_EQ(tab_->made[0]->deltas, 0);
  // The same record again, now with the flag armed: it reaches the control, and the control's 7
  // comes back as the result.
  EXPECT_EQ(SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&change)), 7);
  EXPECT_EQ(tab_->made[0]->deltas, 1);
}

TEST_F(DspTabTest, ActivationMovesTheFocusOnlyToAnItemWithAResource) {
  struct Case {
    const char* focus;
    // 0 means the tab moved the focus itself, 1 that it left the focus alone.
    LRESULT answer;
  } cases[] = {{"TXT_NoResource", 1}, {"CMB_PaperSize", 0}, {"", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    HWND page = Open({});
    tab_->SetFocusItem(c.focus);
    CMsgInfo message(WM_NOTIFY, 0, 0, page);
    // Called directly, so the answer is the tab's own and not what PageProc makes of it.
    EXPECT_EQ(tab_->ActivateControls(&message), c.answer);
    if (c.answer == 0) {
      EXPECT_EQ(GetFocus(), GetDlgItem(page, kPaperSizeItem));
    }
    DestroyWindow(page);
  }
}

TEST_F(DspTabTest, OfTwoControlsOnOneItemTheFirstCreatedGetsTheMessage) {
  HWND page = Open({{"CMB_PaperSize", true}, {"CMB_PaperSize_Again", true}});
  ASSERT_EQ(tab_->made.size(), 2u);
  HWND item = GetDlgItem(page, kPaperSizeItem);
  PageProc(page, WM_COMMAND, MAKEWPARAM(kPaperSizeItem, 1), reinterpret_cast<LPARAM>(item));
  // No window in lParam this time, so the item's id alone must lead to the first control as well.
  PageProc(page, WM_COMMAND, MAKEWPARAM(kPaperSizeItem, 1), 0);
  EXPECT_EQ(tab_->made[0]->commands, 2);
  EXPECT_EQ(tab_->made[1]->commands, 0);
}

// A control that records which of its handlers the page called; each answers its own number.
class CRoutingControl : public CTestControl {
 public:
  using CTestControl::CTestControl;
  // Holds every handler called since it was last cleared, so an extra call shows up too: two calls
  // would read "draw help".
  std::string called;
  LRESULT Record(const char* handler, LRESULT answer) {
    called += (called.empty() ? "" : " ") + std::string(handler);
    return answer;
  }
  LRESULT OnDrawItem(CMsgInfo*) override { return Record("draw", 11); }
  LRESULT OnHelp(CMsgInfo*) override { return Record("help", 12); }
  LRESULT OnContextMenu(CMsgInfo*) override { return Record("menu", 13); }
  LRESULT OnCommand(CMsgInfo*) override { return Record("command", 14); }
  LRESULT OnHScroll(CMsgInfo*) override { return Record("scroll", 15); }
  LRESULT OnCtlColorStatic(CMsgInfo*) override { return Record("colour", 16); }
  LRESULT OnDateTimeChange(CMsgInfo*) override { return Record("datetime", 17); }
  LRESULT OnClick(CMsgInfo*) override { return Record("click", 18); }
  LRESULT OnDblClk(CMsgInfo*) override { return Record("dblclk", 19); }
  LRESULT OnItemChanged(CMsgInfo*) override { return Record("itemchanged", 20); }
  LRESULT OnListKeyDown(CMsgInfo*) override { return Record("keydown", 21); }
  LRESULT OnGetToolTipText(CMsgInfo*) override { return Record("tip", 22); }
  LRESULT UpdateFromDspInfo(CMsgInfo*) override { return Record("update", 0x40); }
  LRESULT OnPageDeactivate(CMsgInfo*) override { return Record("deactivate", 23); }
};

// Each window message reaches the handler of the control it names and answers what the page's
// dispatch says: the control's answer where the page passes it on, 0 where it does not.
TEST_F(DspTabTest, EachMessageReachesItsControlsHandler) {
  data_.layouts["CMB_Titled"] = {9, {{"Resource", kPaperSizeItem}, {"Title", 1011}}, {}, ""};
  // Opened with an empty plan, so the control added by hand below is the only one that can answer.
  HWND page = Open({});
  auto owned = std::make_unique<CRoutingControl>(&context_, &data_, page, "CMB_Titled");
  CRoutingControl* control = owned.get();
  ASSERT_TRUE(tab_->AddControl(std::move(owned)));
  HWND combo = GetDlgItem(page, kPaperSizeItem);
  HWND caption = GetDlgItem(page, 1011);
  ASSERT_NE(combo, nullptr);
  ASSERT_NE(caption, nullptr);
  HELPINFO onCombo{};
  onCombo.cbSize = sizeof onCombo;
  onCombo.hItemHandle = combo;
  HELPINFO onCaption = onCombo;
  onCaption.hItemHandle = caption;
  // The larger tooltip record serves every code here: it starts with the NMHDR, which is enough
  // for plain notifications, and leaves a tooltip handler room to write its text.
  auto notify = [&](UINT code, UINT_PTR id) {
    NMTTDISPINFOW record{};
    record.hdr = {combo, id, code};
    return PageProc(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&record));
  };
  // Most rows name the control by this id; the tooltip row passes the item's window instead, the
  // way a tool registered by window is named.
  const auto comboId = static_cast<UINT_PTR>(kPaperSizeItem);
  struct Case {
    const char* name;
    // Kept as a function so the message is sent inside the loop, after the record of calls has
    // been cleared.
    std::function<LRESULT()> send;
    const char* called;
    // Shows whether the page passes the control's answer on: draw item gives back the handler's
    // 11, while the context menu handler returns 13 and the page still answers 0.
    LRESULT answer;
  } cases[] = {
      {"draw item", [&] { return PageProc(page, WM_DRAWITEM, kPaperSizeItem, 0); }, "draw", 11},
      {"help on the control",
       [&] { return PageProc(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&onCombo)); }, "help", 12},
      {"help on its caption",
       [&] { return PageProc(page, WM_HELP, 0, reinterpret_cast<LPARAM>(&onCaption)); }, "help", 12},
      {"context menu", [&] { return PageProc(page, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(combo), 0); }, "menu", 0},
      {"command",
       [&] { return PageProc(page, WM_COMMAND, MAKEWPARAM(kPaperSizeItem, 1), reinterpret_cast<LPARAM>(combo)); },
       "command", 0},
      {"command of an item no control owns", [&] { return PageProc(page, WM_COMMAND, MAKEWPARAM(1012, 1), 0); }, "",
       0},
      {"scroll", [&] { return PageProc(page, WM_HSCROLL, 0, reinterpret_cast<LPARAM>(combo)); }, "scroll", 0},
      {"static colour",
       [&] { return PageProc(page, WM_CTLCOLORSTATIC, 0, reinterpret_cast<LPARAM>(combo)); }, "colour", 16},
      {"date-time change", [&] { return notify(kDtnDateTimeChange, comboId); }, "datetime", 17},
      {"click", [&] { return notify(kNmClick, comboId); }, "click", 18},
      {"double click", [&] { return notify(NM_DBLCLK, comboId); }, "dblclk", 19},
      {"list item changed", [&] { return notify(kLvnItemChanged, comboId); }, "itemchanged", 20},
      {"list key down", [&] { return notify(kLvnKeyDown, comboId); }, "keydown", 21},
      {"tooltip text", [&] { return notify(TTN_GETDISPINFOW, reinterpret_cast<UINT_PTR>(combo)); }, "tip", 22},
      {"another notification", [&] { return notify(NM_RCLICK, comboId); }, "", 0},
      {"palette", [&] { return PageProc(page, kWmQueryNewPalette, 0, 0); }, "update", 0x40},
      {"palette changed", [&] { return PageProc(page, kWmPaletteChanged, 0, 0); }, "update", 0x40},
      {"query cancel", [&] { return notify(PSN_QUERYCANCEL, 0); }, "deactivate", 0},
      {"reset", [&] { return notify(PSN_RESET, 0); }, "", 0},
      {"a message no one handles", [&] { return PageProc(page, 0x0113 /* WM_TIMER */, 1, 0); }, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    control->called.clear();
    EXPECT_EQ(c.send(), c.answer);
    EXPECT_EQ(control->called, c.called);
  }
}

TEST_F(DspTabTest, AControlThatDoesNotInitializeIsDropped) {
  tab_ = std::make_unique<CTestTab>(&context_, &data_, "TAB_T099_Extra", true);
  auto control = std::make_unique<CTestControl>(&context_, &data_, nullptr, "CMB_PaperSize");
  control->initializes = false;
  // Counted while the control exists, so destroying the rejected control must bring the number
  // down by exactly one.
  const LONG before = CCtrlBase::LiveControlCount();
  EXPECT_FALSE(tab_->AddControl(std::move(control)));
  EXPECT_TRUE(tab_->Controls().empty());
  EXPECT_EQ(CCtrlBase::LiveControlCount(), before - 1);
}

TEST_F(DspTabTest, TheHotKeyTableJoinsTheControlsLetters) {
  HWND page = Open({{"CMB_PaperSize", true}, {"SPN_Copies", true}});
  // Set after the page is open, so the table has to be put together when it is asked for. "P" and
  // "C", in order of creation, give "PC".
  tab_->made[0]->hotKeys = "P";
  tab_->made[1]->hotKeys = "C";
  CMsgInfo message(WM_COMMAND, 0, 0, page);
  message.SendHotKeyRequest();
  EXPECT_EQ(data_.values["HotKeyTable"], "PC");
}

TEST_F(DspTabTest, MessagesWithoutAnObjectAnswerZero) {
  // No object at all: the procedure never reaches one.
  HWND bare = CreateDialogParamW(module_, MAKEINTRESOURCEW(kBasicTemplate), frame_, NoObjectProc, 0);
  // A record that carries no object, as opposed to the missing record on the next line.
  PROPSHEETPAGEW empty{};
  EXPECT_EQ(PageProc(bare, WM_INITDIALOG, 0, 0), 0);
  EXPECT_EQ(PageProc(bare, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&empty)), 0);
  EXPECT_EQ(PageProc(bare, WM_APP + 1, 0, 0), 0);
  // The object deleted while its window lives: the window no longer points at it.
  HWND page = Open({{"CMB_PaperSize", true}});
  // Deleting the tab must also clear the window's pointer; otherwise the next message would use
  // freed memory.
  tab_.reset();
  EXPECT_EQ(GetWindowLongPtrW(page, DWLP_USER), 0);
  EXPECT_EQ(Notify(page, PSN_APPLY), 0);
  EXPECT_TRUE(HostCalls().empty());
}

TEST_F(DspTabTest, ALayoutErrorInAMessageAnswersZero) {
  HWND page = Open({});
  // No layout row has this name, so looking it up fails while the message is being handled.
  // PageProc has to end that error itself, since an exception must not leave a window procedure.
  tab_->SetFocusItem("CMB_NotIndexed");
  EXPECT_EQ(Notify(page, PSN_SETACTIVE), 0);
}

TEST_F(DspTabTest, QueuedObjectsRunOnceThenGo) {
  // Counts through a pointer to the test's own variable, because the queue owns the objects and
  // they are gone once they have run.
  struct Counting : CQueuedObject {
    int* runs;
    explicit Counting(int* r) : runs(r) {}
    void Run() override { ++*runs; }
  };
  HWND page = Open({});
  int runs = 0;
  tab_->Queue(std::make_unique<Counting>(&runs));
  tab_->Queue(std::make_unique<Counting>(&runs));
  // The message that runs the queue: both objects run on a single one, and the queue is empty
  // afterwards.
  EXPECT_EQ(PageProc(page, WM_APP + 2, 0, 0), 1);
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(tab_->QueuedCount(), 0u);
}

}  // namespace
}  // namespace Qvpf
