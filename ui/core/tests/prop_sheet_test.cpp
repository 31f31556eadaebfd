// The property-sheet objects: the reason dispatch, the tab list of a sheet, the apply and the
// bidirectional program's shared values, over a scripted data manager and a recording common sheet;
// the store kind of the UI context by the window the pages sit in.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/qv_file.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/find_file.h"
#include "platform/kernel/win_path.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/recorder.h"
#include "platform/user/shell_execute.h"
#include "platform/user/window.h"
#include "ui/core/data/bidi_reg_key.h"
#include "ui/core/devcaps/dev_caps_handler.h"
#include "ui/core/pages/dsp_creator.h"
#include "ui/core/pages/dsp_makers.h"
#include "ui/core/pages/dsp_tree_tab.h"
#include "ui/core/pages/prop_sheet.h"
#include "ui/core/tests/scripted_sheet_data.h"

namespace Qvpf {
namespace {

using test::CScriptedSheetData;
using test::HostCalls;

// A sheet whose output-bin answer and capability handlers the test sees.
class CTestSheet : public CPropSheet {
 public:
  // The null second argument leaves the sheet without what CPropSheet takes there, and
  // RecordingComPropSheet logs each host call into HostCalls().
  CTestSheet(IDataMgr_UI* data, OEMUIPSPARAM* params, int sheetKind = kDocumentSheet)
      : CPropSheet(data, nullptr, params, test::RecordingComPropSheet, sheetKind) {}
  // Feature and option pairs that ResolveOutputBin will report as its answer; empty means there is
  // nothing to change.
  std::vector<std::pair<std::string, std::string>> outputBins;
  std::vector<std::string> refreshes;  // "device|settings stamp=N mode=M"

  // Replaces the real refresh with a log line. log_ points at the sheet's refreshes vector, so the
  // handler must not outlive the sheet.
  class CRecordingCaps : public CDevCaps_Handler {
   public:
    CRecordingCaps(CDeviceModelMgr* model, HANDLE printer, bool stamp, std::string kind, std::vector<std::string>* log)
        : CDevCaps_Handler(model, false, printer, stamp), kind_(kind + " stamp=" + (stamp ? "1" : "0")), log_(log) {}
    void Refresh(const WORD*, DWORD count, int mode, bool changedOnly) override {
      // The finished line reads like "settings stamp=1 mode=2 count=6 notice=1". The list of
      // capabilities is recorded by its length alone.
      log_->push_back(kind_ + " mode=" + std::to_string(mode) + " count=" + std::to_string(count) +
                      " notice=" + (changedOnly ? "1" : "0"));
    }

   private:
    std::string kind_;
    std::vector<std::string>* log_;
  };

 protected:
  // The base is not called, so the solutions hold just what the test put into outputBins.
  void ResolveOutputBin(CFinalSolutionsInfo& solutions) override {
    for (const auto& [feature, option] : outputBins) solutions.SetSolution(feature, option);
  }
  // forDevice and stamp are chosen by the sheet's apply code; writing them into the log is how the
  // tests see that choice.
  std::unique_ptr<CDevCaps_Handler> MakeCapsHandler(CDeviceModelMgr* manager, bool forDevice, bool stamp) override {
    return std::make_unique<CRecordingCaps>(manager, context_.Printer(), stamp, forDevice ? "device" : "settings",
                                            &refreshes);
  }
};

class PropSheetTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The printer has to be installed before it can be opened, and the later tests read and write
    // its per-user registry keys.
    ASSERT_EQ(qv::spooler::InstallPrinter({u"QV", u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv}),
              ERROR_SUCCESS);
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"QV"), &printer_, &access));
    params_.hPrinter = printer_;
    // Points into name_, which therefore must stay unchanged and alive as long as params_ is used.
    params_.pPrinterName = name_.data();
    data_.printer = printer_;
    // A name counts as defined when it has an entry here. TAB_T098_Undefined gets none on purpose.
    data_.layouts["TAB_T013_Basic"] = {1, {{"Resource", 110}}, {}, ""};
    data_.layouts["TAB_T099_Extra"] = {1, {{"Resource", 111}}, {}, ""};
    data_.layouts["DLG_D099_Extra"] = {2, {{"Resource", 101}}, {}, ""};
    // A tree tab declared by whatever keyword, with an empty option tree.
    data_.layouts["TAB_T007_Advanced"] = {3, {}, {"TREE_T007_Advanced"}, ""};
    data_.layouts["TREE_T007_Advanced"] = {27, {}, {}, ""};
    // The call log outlives a single test, so entries of an earlier one must go.
    HostCalls().clear();
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }
  PROPSHEETUI_INFO Info(WORD reason, WORD version = PROPSHEETUI_INFO_VERSION) {
    PROPSHEETUI_INFO info{};
    info.cbSize = sizeof info;
    info.Version = version;
    info.Reason = reason;
    // An arbitrary start value: a refused call leaves 12345 behind, an accepted one replaces it.
    info.Result = 12345;
    return info;
  }
  std::size_t PagesAdded() const {
    std::size_t pages = 0;
    // Counts the ordinary pages; tree tabs reach the host through another function and are counted
    // where they matter.
    for (const auto& call : HostCalls()) pages += call.function == CPSFUNC_ADD_PROPSHEETPAGEW;
    return pages;
  }
  DWORD ReferenceCounter() {
    DWORD count = 0;
    // A missing value reads as 0xFFFFFFFF, which keeps "never written" apart from a counter that
    // has gone back to 0.
    return ReadPerUserDword(printer_, kBidiKeyName, u"ReferenceCounter", count) ? count : 0xFFFFFFFF;
  }

  HANDLE printer_ = nullptr;
  std::u16string name_ = u"QV";
  OEMUIPSPARAM params_{};
  CScriptedSheetData data_;
};

TEST_F(PropSheetTest, ABadInfoIsRefusedWithNothingStored) {
  CDevicePropSheet sheet(&data_, nullptr, &params_, test::RecordingComPropSheet);
  // Clearing the error first proves that the checked code was set by this Dispatch and not by an
  // earlier call.
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(sheet.Dispatch(nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // The structure is complete except for its version, so the refusal comes from the version check.
  PROPSHEETUI_INFO other = Info(PROPSHEETUI_REASON_INIT, 0x0101);
  SetLastError(ERROR_SUCCESS);
  EXPECT_EQ(sheet.Dispatch(&other, 0), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(other.Result, 12345u);
  EXPECT_TRUE(HostCalls().empty());
}

TEST_F(PropSheetTest, TheInfoHeaderIsTitledOemUiPage) {
  CDevicePropSheet sheet(&data_, nullptr, &params_, test::RecordingComPropSheet);
  PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_GET_INFO_HEADER);
  PROPSHEETUI_INFO_HEADER header{};
  EXPECT_EQ(sheet.Dispatch(&info, reinterpret_cast<LPARAM>(&header)), 0);
  EXPECT_EQ(std::u16string(header.pTitle), u"OEM UI Page");
  // The 12345 put there by Info has been replaced, unlike in the refused calls.
  EXPECT_EQ(info.Result, 0u);
}

// The product's tree tabs are registered by the dialogs library; the core only knows the base.
class CPlainTreeTab : public CDspTreeTab {
 public:
  using CDspTreeTab::CDspTreeTab;
  // Attaches a plain subclass to the page and hands its ownership to the caller.
  std::unique_ptr<CTreeTabSubClass> CreateTabSubclass(HWND page) override {
    auto subclass = std::make_unique<CTreeTabSubClass>();
    subclass->Attach(page);
    return subclass;
  }
};

TEST_F(PropSheetTest, InitMakesOneTabPerKnownNameAndSkipsTheRest) {
  // The maker must be registered before INIT, which looks up the tab's class by this name.
  RegisterTabMaker("TAB_T007_Advanced", &MakeDisplay<CDspBase, CPlainTreeTab>);
  struct Case {
    const char* name;
    std::list<std::string> names;
    bool hasHierarchy;
    std::size_t tabs;
  } cases[] = {
      {"named and generic tabs", {"TAB_T013_Basic", "TAB_T099_Extra"}, true, 2},
      {"a dialog is no tab", {"DLG_D099_Extra", "TAB_T099_Extra"}, true, 1},
      {"a tree tab adds an option tree", {"TAB_T007_Advanced"}, true, 1},
      {"a tab without definition is left out", {"TAB_T098_Undefined", "TAB_T099_Extra"}, true, 1},
      {"no tabs", {}, true, 0},
      {"no hierarchy", {}, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostCalls().clear();
    data_.tabs.clear();
    // An absent DEVPROP entry and one with an empty list are different inputs; both must give a
    // sheet without tabs and a return of 0.
    if (c.hasHierarchy) data_.tabs["DEVPROP"] = c.names;
    CDevicePropSheet sheet(&data_, nullptr, &params_, test::RecordingComPropSheet);
    PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT);
    EXPECT_EQ(sheet.Dispatch(&info, 0), 0);
    EXPECT_EQ(sheet.Tabs().size(), c.tabs);
    // A tree tab is added as a nested property-sheet UI and not as a page, so the two kinds of
    // call are counted apart and must add up to the number of tabs.
    std::size_t trees = 0;
    for (const auto& call : HostCalls()) {
      if (call.function == CPSFUNC_ADD_PCOMPROPSHEETUIW) {
        ++trees;
        EXPECT_EQ(reinterpret_cast<const COMPROPSHEETUI*>(call.a)->cbSize, COMPROPSHEETUI_TAG);
      } else {
        EXPECT_EQ(call.pageSize, 56u);
      }
    }
    EXPECT_EQ(PagesAdded() + trees, c.tabs);
  }
}

TEST_F(PropSheetTest, CreateTabThrowsOnlyForANameOfNoRowMissingFromTheIndex) {
  CSystemUIInfo context(nullptr, &params_, test::RecordingComPropSheet, kDocumentSheet);
  CDspCreator creator;
  auto generic = creator.CreateTab(&context, &data_, true, "TAB_T099_Extra");
  ASSERT_NE(generic, nullptr);
  EXPECT_NE(dynamic_cast<CDspTab*>(generic.get()), nullptr);
  // The cast above would also accept a derived class; typeid shows that the generic name gets
  // exactly CDspTab.
  EXPECT_EQ(typeid(*generic), typeid(CDspTab));
  // A name of the maker table is made without asking the index.
  struct CRegisteredTab : CDspTab {
    using CDspTab::CDspTab;
  };
  RegisterTabMaker("TAB_T097_Registered", &MakeDisplay<CDspBase, CRegisteredTab>);
  auto named = creator.CreateTab(&context, &data_, true, "TAB_T097_Registered");
  EXPECT_NE(dynamic_cast<CRegisteredTab*>(named.get()), nullptr);
  // This name has neither a maker nor a layout, which is the one combination that throws. A
  // defined dialog is known but is no tab, so it answers null.
  EXPECT_THROW(creator.CreateTab(&context, &data_, true, "TAB_T098_Undefined"), std::invalid_argument);
  EXPECT_EQ(creator.CreateTab(&context, &data_, true, "DLG_D099_Extra"), nullptr);
}

TEST_F(PropSheetTest, DestroyAndSetResultWithoutTabsAreHarmless) {
  data_.tabs["DOCPROP"] = {"TAB_T099_Extra"};
  CDocumentPropSheet sheet(&data_, nullptr, &params_, test::RecordingComPropSheet);
  // No INIT has been sent, so the sheet has no tabs even though a tab name is listed under
  // DOCPROP.
  PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_SET_RESULT);
  SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, nullptr, CPSUI_OK};
  EXPECT_EQ(sheet.Dispatch(&info, reinterpret_cast<LPARAM>(&result)), 0);
  info = Info(PROPSHEETUI_REASON_DESTROY);
  EXPECT_EQ(sheet.Dispatch(&info, 0), 0);
  // The second DESTROY finds nothing left to release and must still return 0.
  EXPECT_EQ(sheet.Dispatch(&info, 0), 0);
  EXPECT_TRUE(sheet.Tabs().empty());
}

TEST_F(PropSheetTest, InAProtectedBrowserTheDocumentSheetClearsTheUsersStoredData) {
  // A stored value to be wiped. Without it the check at the end could not tell clearing from a key
  // that never existed.
  ASSERT_TRUE(WritePerUserString(printer_, u"UserInfo", u"Kept", u"yes"));
  const auto library = qv::HostPathFromWindows(u"C:\\Windows\\System32\\ieframe.dll");
  ASSERT_TRUE(library);
  std::filesystem::create_directories(library->parent_path());
  std::filesystem::copy_file(QV_FAKE_IEFRAME, *library, std::filesystem::copy_options::overwrite_existing);
  data_.tabs["DOCPROP"] = {};
  CDocumentPropSheet sheet(&data_, nullptr, &params_, test::RecordingComPropSheet);
  PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT);
  sheet.Dispatch(&info, 0);
  EXPECT_EQ(data_.values["IsIEProtectedProcess"], "True");
  std::u16string kept;
  EXPECT_FALSE(ReadPerUserString(printer_, u"UserInfo", u"Kept", kept));
  // The sheet's own reference is present after the clearing, so clearing the user's data does not
  // cost the sheet its count.
  EXPECT_EQ(ReferenceCounter(), 1u);
}

TEST_F(PropSheetTest, TheDocumentSheetCountsItselfFromInitToDestroy) {
  data_.tabs["DOCPROP"] = {};
  {
    CDocumentPropSheet sheet(&data_, nullptr, &params_, test::RecordingComPropSheet);
    PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT);
    sheet.Dispatch(&info, 0);
    EXPECT_EQ(ReferenceCounter(), 1u);
    EXPECT_EQ(data_.values["IsIEProtectedProcess"], "False");
    info = Info(PROPSHEETUI_REASON_DESTROY);
    sheet.Dispatch(&info, 0);
    // The value stays in the registry at 0 and is not deleted; a missing one would read as
    // 0xFFFFFFFF.
    EXPECT_EQ(ReferenceCounter(), 0u);
    // A repeated DESTROY must not release a second time. From 0 an unchecked decrement would wrap
    // to 0xFFFFFFFF.
    sheet.Dispatch(&info, 0);
    EXPECT_EQ(ReferenceCounter(), 0u);
  }
  {
    // A sheet destroyed without DESTROY still gives its reference back.
    CDocumentPropSheet sheet(&data_, nullptr, &params_, test::RecordingComPropSheet);
    PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_INIT);
    sheet.Dispatch(&info, 0);
    EXPECT_EQ(ReferenceCounter(), 1u);
  }
  EXPECT_EQ(ReferenceCounter(), 0u);
  CBidiRegKey key(printer_);
  // With no reference left, ReleaseReference reports false and leaves the counter at 0.
  EXPECT_FALSE(key.ReleaseReference());
  EXPECT_EQ(ReferenceCounter(), 0u);
}

// The store kind the context computes, as the apply then uses it: made once for the window the
// pages sit in (a page under its frame, owned by the caller's window).
class HostWindows {
 public:
  explicit HostWindows(const std::u16string& frameTitle) {
    owner_ = CreateWindowExW(0, u"Static", u"Caller", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // A popup created with a parent argument is owned by that window, while the page below it is a
    // true child. This gives the chain from page to frame to owner that the store kind is worked
    // out from.
    frame_ = CreateWindowExW(0, u"Static", frameTitle.c_str(), WS_POPUP, 0, 0, 10, 10, owner_, nullptr, nullptr,
                             nullptr);
    page_ = CreateWindowExW(0, u"Static", u"Page", WS_CHILD, 0, 0, 10, 10, frame_, nullptr, nullptr, nullptr);
  }
  // Destroying the owner takes the owned frame with it, and the frame its child page, so one call
  // releases the three windows.
  ~HostWindows() { DestroyWindow(owner_); }
  HWND Page() const { return page_; }

 private:
  HWND owner_, frame_, page_;
};

// DM_USER_DEFAULT makes the frame's title count: "QV Printing Defaults" gives kind 1, another
// title kind 2. Without the flag the same title gives kind 3. The device sheet is kind 0, and a
// context without parameters is kind 4.
TEST_F(PropSheetTest, TheStoreKindFollowsTheSheetAndItsWindow) {
  struct Case {
    const char* name;
    bool device;
    bool withParams;
    DWORD flags;
    const char16_t* frame;
    int kind;
    int detail;
  } cases[] = {
      {"printing preferences under the system's title", false, true, DM_USER_DEFAULT, u"QV Printing Defaults", 1, 2},
      {"the user's defaults elsewhere", false, true, DM_USER_DEFAULT, u"QV Options", 2, 1},
      {"an application's document", false, true, 0, u"QV Printing Defaults", 3, 0},
      {"the device sheet", true, true, 0, u"QV Properties", 0, 0},
      {"no sheet parameters", false, false, 0, u"QV Printing Defaults", 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    params_.dwFlags = c.flags;
    CSystemUIInfo context(nullptr, c.withParams ? &params_ : nullptr, test::RecordingComPropSheet,
                          c.device ? kDeviceSheet : kDocumentSheet);
    EXPECT_EQ(context.StoreKind(), kStoreKindNotComputed);
    HostWindows windows(c.frame);
    // Starts at a value no case expects, so a detail that was not written would be noticed.
    int detail = -1;
    EXPECT_EQ(context.GetHostKind(windows.Page(), &detail), c.kind);
    EXPECT_EQ(detail, c.detail);
    // Computed once: another window changes neither.
    HostWindows other(u"Elsewhere");
    // In the first case a new computation for a frame titled "Elsewhere" would give kind 2 instead
    // of 1, so this catches a lost cached answer.
    EXPECT_EQ(context.GetHostKind(other.Page(), &detail), c.kind);
    EXPECT_EQ(detail, c.detail);
  }
}

TEST_F(PropSheetTest, PermissionComesFromTheSheetsFlag) {
  struct Case {
    int sheet;
    DWORD flags;
    bool permission;
  } cases[] = {{kDocumentSheet, 0, true},           {kDocumentSheet, DM_NOPERMISSION, false},
               {kDocumentSheet, DPS_NOPERMISSION, true}, {kDeviceSheet, DPS_NOPERMISSION, false},
               {kDeviceSheet, DM_NOPERMISSION, true}};
  for (const Case& c : cases) {
    params_.dwFlags = c.flags;
    CSystemUIInfo context(nullptr, &params_, test::RecordingComPropSheet, c.sheet);
    EXPECT_EQ(context.Permission(), c.permission) << c.sheet << " " << c.flags;
  }
  // Without parameters there is no host to call: permission is denied, and adding a page or
  // setting a result returns 0. With parameters but no callback, SetResult returns -1 instead.
  CSystemUIInfo none(nullptr, nullptr, test::RecordingComPropSheet, kDocumentSheet);
  EXPECT_FALSE(none.Permission());
  EXPECT_EQ(none.AddPropSheetPage(nullptr), 0);
  EXPECT_EQ(none.SetResult(100), 0);
  CSystemUIInfo noCallback(nullptr, &params_, nullptr, kDocumentSheet);
  EXPECT_EQ(noCallback.SetResult(100), -1);
  EXPECT_TRUE(HostCalls().empty());
}

class ApplyTest : public PropSheetTest {
 protected:
  // A sheet whose store kind is computed for its pages under `frame`.
  std::unique_ptr<CTestSheet> SheetOfKind(DWORD flags, const std::u16string& frame, int sheetKind = kDocumentSheet) {
    params_.dwFlags = flags;
    auto sheet = std::make_unique<CTestSheet>(&data_, &params_, sheetKind);
    HostWindows windows(frame);
    sheet->Context().GetHostKind(windows.Page(), nullptr);
    return sheet;
  }
  // Sends the result message with CPSUI_OK, the way the host reports that the user confirmed the
  // sheet. No INIT comes before it, so the apply runs without tabs, and Dispatch's return value
  // tells whether it worked.
  LONG Apply(CPropSheet& sheet) {
    PROPSHEETUI_INFO info = Info(PROPSHEETUI_REASON_SET_RESULT);
    SETRESULT_INFO result{sizeof(SETRESULT_INFO), 0, nullptr, CPSUI_OK};
    return sheet.Dispatch(&info, reinterpret_cast<LPARAM>(&result));
  }
  CDeviceModelMgr manager_;
};

TEST_F(ApplyTest, StoreKindTwoMarksThePrinterPreferenceAndKindOneDoesNot) {
  data_.SetModelMgr(&manager_);
  auto kind2 = SheetOfKind(DM_USER_DEFAULT, u"QV Options");
  ASSERT_EQ(kind2->Context().StoreKind(), 2);
  EXPECT_EQ(Apply(*kind2), 0);
  // valuesAtLastSave is the state of the values at the moment of saving, so a preference set after
  // the save would be missing from it.
  EXPECT_EQ(data_.valuesAtLastSave["PrinterPreference"], "True") << "set before the settings are saved";
  EXPECT_EQ(data_.savedKinds, std::vector<int>{2});
  // Kind 2 refreshes with the stamp and mode 2, while kind 1 below refreshes without the stamp and
  // in mode 1. Both go to the settings handler, not to the device's.
  EXPECT_EQ(kind2->refreshes, std::vector<std::string>{"settings stamp=1 mode=2 count=6 notice=1"});

  // Values and saved kinds are shared with the sheet before, and PrinterPreference left over from
  // it would make the next check fail.
  data_.values.clear();
  data_.savedKinds.clear();
  auto kind1 = SheetOfKind(DM_USER_DEFAULT, u"QV Printing Defaults");
  ASSERT_EQ(kind1->Context().StoreKind(), 1);
  EXPECT_EQ(Apply(*kind1), 0);
  EXPECT_EQ(data_.values.count("PrinterPreference"), 0u);
  EXPECT_EQ(data_.savedKinds, std::vector<int>{1});
  EXPECT_EQ(kind1->refreshes, std::vector<std::string>{"settings stamp=0 mode=1 count=6 notice=1"});

  // An application's document settings refresh nothing.
  auto kind3 = SheetOfKind(0, u"Document");
  EXPECT_EQ(Apply(*kind3), 0);
  EXPECT_TRUE(kind3->refreshes.empty());
}

// A model whose settings say the printer's capability answers changed.
class CCapsChangedModel : public CDeviceModelMgr {
 public:
  // Answers "On" for this one feature and fails for others, so a refresh can be traced to this
  // setting.
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (feature != "CapsOtherChanged") return E_FAIL;
    option = "On";
    return S_OK;
  }
};

// The settings of kind 0 are saved in both cases; permission decides just whether the device's
// capability answers are refreshed afterwards.
TEST_F(ApplyTest, TheDeviceSheetRefreshesTheDevicesAnswersOnlyWithPermission) {
  CCapsChangedModel model;
  data_.SetModelMgr(&model);
  struct Case {
    const char* name;
    DWORD flags;
    std::vector<std::string> refreshes;
  } cases[] = {
      {"with permission", 0, {"device stamp=1 mode=1 count=6 notice=1"}},
      {"without permission", DPS_NOPERMISSION, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.savedKinds.clear();
    auto sheet = SheetOfKind(c.flags, u"QV Properties", kDeviceSheet);
    ASSERT_EQ(sheet->Context().StoreKind(), 0);
    EXPECT_EQ(Apply(*sheet), 0);
    EXPECT_EQ(data_.savedKinds, std::vector<int>{0});
    EXPECT_EQ(sheet->refreshes, c.refreshes);
  }
  // The model is local to this test while data_ belongs to the fixture and lives on, so the
  // pointer is taken back before the model goes.
  data_.SetModelMgr(nullptr);
}

TEST_F(ApplyTest, OneOutputBinIsSetAndTwoSaveNothing) {
  data_.SetModelMgr(&manager_);
  auto one = SheetOfKind(DM_USER_DEFAULT, u"QV Printing Defaults");
  one->outputBins = {{"OutputBin", "FaceUp"}};
  EXPECT_EQ(Apply(*one), 0);
  // The resolved option has to be among the values when they are saved, or the store would keep
  // the old bin.
  EXPECT_EQ(data_.valuesAtLastSave["OutputBin"], "FaceUp") << "set before the settings are saved";
  EXPECT_EQ(data_.savedKinds.size(), 1u);

  data_.savedKinds.clear();
  auto two = SheetOfKind(DM_USER_DEFAULT, u"QV Printing Defaults");
  two->outputBins = {{"OutputBin", "FaceUp"}, {"Staple", "Off"}};
  // A second solution makes the apply fail with E_FAIL before anything is saved, and no capability
  // refresh follows.
  EXPECT_EQ(Apply(*two), static_cast<LONG>(E_FAIL));
  EXPECT_TRUE(data_.savedKinds.empty());
  EXPECT_TRUE(two->refreshes.empty());
}

TEST_F(ApplyTest, AnApplicationsDocumentGetsAPropertyFileOnlyWhenItNamesNoneThatExists) {
  data_.SetModelMgr(&manager_);
  // The settings answer only a file of the user's temporary folder (a name elsewhere reads as none,
  // see the setting stores' tests).
  const std::u16string existing = u"C:\\Users\\User\\AppData\\Local\\Temp\\kept.ini";
  // CreateDirectoryW makes one level at a time, so the folders are listed from the outermost
  // inwards.
  for (const char16_t* folder : {u"C:\\Users", u"C:\\Users\\User", u"C:\\Users\\User\\AppData",
                                 u"C:\\Users\\User\\AppData\\Local", u"C:\\Users\\User\\AppData\\Local\\Temp"})
    CreateDirectoryW(folder, nullptr);
  HANDLE file = CreateFileW(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  struct Case {
    const char* name;
    DWORD flags;
    std::optional<std::string> before;  // none: the description has no such setting
    bool made;
  } cases[] = {
      {"none named", 0, "", true},
      {"a missing file", 0, "C:\\gone.ini", true},
      {"an existing file", 0, WideToUtf8(existing), false},
      {"the user's defaults", DM_USER_DEFAULT, "", false},
      {"no such setting", 0, std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.values.clear();
    // With nullopt the entry stays absent, which is not the same as an empty file name: an empty
    // name is replaced by a new file, an absent setting is left alone.
    if (c.before) data_.values["DocPropFileName"] = *c.before;
    auto sheet = SheetOfKind(c.flags, u"Document");
    EXPECT_EQ(Apply(*sheet), 0);
    // This has to come before the next line, because operator[] adds the entry it looks up.
    EXPECT_EQ(data_.values.count("DocPropFileName") != 0, c.before.has_value());
    const std::string after = data_.values["DocPropFileName"];
    // A new file shows as a changed name, so "C:\gone.ini" must have been replaced while an
    // existing file keeps its name.
    EXPECT_EQ(after != c.before.value_or(""), c.made) << after;
    EXPECT_EQ(data_.valuesAtLastSave["DocPropFileName"], after) << "named before the settings are saved";
    WIN32_FIND_DATAW found{};
    // New files begin with "qv", so kept.ini does not match the pattern. The search sees just this
    // case's file because the loop deletes each one at its end.
    HANDLE search = FindFirstFileW(u"C:\\Users\\User\\AppData\\Local\\Temp\\qv*", &found);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    // Every file made is the one the setting names: none is made for nothing.
    if (!c.made) {
      EXPECT_EQ(search, INVALID_HANDLE_VALUE);
      continue;
    }
    // rfind with position 0 can match at the start alone, so this tests for the prefix.
    EXPECT_EQ(after.rfind("C:\\Users\\User\\AppData\\Local\\Temp\\qv", 0), 0u) << after;
    EXPECT_TRUE(PathExists(qv::Utf8ToUtf16(after)));
    // Listed under the user's key of the driver, with the sheet's window as its owner.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\QV\\QV Office MFP C4500\\TempFile", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueExW(key, qv::Utf8ToUtf16(after).c_str(), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    // The data itself is not compared, since it depends on the window; its presence and its size
    // of eight bytes are.
    EXPECT_EQ(size, 8u);
    RegCloseKey(key);
    DeleteFileW(qv::Utf8ToUtf16(after).c_str());
  }
}

TEST_F(PropSheetTest, AContextWithoutSheetNamesThePrinterAndFindsItsHelpFile) {
  // Built from a printer handle alone, the context answers as a document sheet with permission,
  // yet IsValid is false. A CSystemUIInfo without sheet parameters denies permission instead.
  CPrintingUIInfo context(printer_);
  EXPECT_EQ(context.PrinterName(), u"QV");
  EXPECT_TRUE(context.Permission());
  EXPECT_EQ(context.SheetKind(), kDocumentSheet);
  EXPECT_FALSE(context.IsValid());
  std::u16string help;
  ASSERT_TRUE(context.GetHelpFile(help));
  // The folder depends on where the driver was installed, so the comparison covers the part after
  // the last backslash.
  EXPECT_EQ(help.substr(help.rfind(u'\\') + 1), u"qvsample.chm");
}

TEST_F(PropSheetTest, TheBidiSettingsAreWrittenInOrderUntilOneIsMissing) {
  data_.values = {{"NetworkAddress", "192.0.2.7"}, {"CommunityName", "public"}};
  data_.globals = {{"*BidiDAT:", "qvbidi.dat"}, {"*DeviceDLL:", "qvdev.dll"}};
  CBidiRegKey key(printer_);
  // The second argument becomes PollingInterval, written along with the address, the community
  // name, the two file names and the help entry.
  ASSERT_TRUE(key.WriteBidiSettings(&data_, 10));
  const std::pair<const char16_t*, const char16_t*> written[] = {{u"DeviceAddress", u"192.0.2.7"},
                                                                 {u"SNMPCNString", u"public"},
                                                                 {u"DataFileName", u"qvbidi.dat"},
                                                                 {u"TalvexFileName", u"qvdev.dll"},
                                                                 {u"HelpFileID", u"qvsample.chm,11250"}};
  for (const auto& [name, value] : written) {
    std::u16string text;
    EXPECT_TRUE(ReadPerUserString(printer_, kBidiKeyName, name, text));
    EXPECT_EQ(text, value);
  }
  DWORD interval = 0;
  EXPECT_TRUE(ReadPerUserDword(printer_, kBidiKeyName, u"PollingInterval", interval));
  EXPECT_EQ(interval, 10u);
  // Writing the settings does not create the device link, so it still reads 0.
  EXPECT_EQ(key.GetBidiLink(), 0u);

  // A missing description value ends the chain before anything after it.
  data_.globals.erase("*DeviceDLL:");
  data_.values["NetworkAddress"] = "192.0.2.8";
  EXPECT_FALSE(key.WriteBidiSettings(&data_, 20));
  std::u16string address;
  ReadPerUserString(printer_, kBidiKeyName, u"DeviceAddress", address);
  EXPECT_EQ(address, u"192.0.2.8");
  ReadPerUserDword(printer_, kBidiKeyName, u"PollingInterval", interval);
  EXPECT_EQ(interval, 10u);
}

// Only the device program's own REG_DWORD says the device answers; a value of another type or size
// that happens to hold 1 in its first four bytes does not.
TEST_F(PropSheetTest, TheDeviceLinkIsReadOnlyFromAFourByteDword) {
  // The value is written straight into the registry below, so its full path is put together from
  // the printer's per-user key and the name of the bidirectional key.
  std::u16string printerKey;
  ASSERT_TRUE(GetPerUserPrinterKeyPath(printer_, printerKey));
  const std::u16string path = printerKey + u"\\" + kBidiKeyName;
  struct Case {
    const char* name;
    DWORD type;
    std::vector<BYTE> data;
    DWORD link;
  };
  // The bytes are little-endian, so {1, 0, 0, 0} is the number 1. Four of the rows begin with such
  // a 1 or with the digit but have the wrong type or length, and must read as 0.
  const Case cases[] = {
      {"a dword 1", REG_DWORD, {1, 0, 0, 0}, 1},
      {"a dword 2", REG_DWORD, {2, 0, 0, 0}, 2},
      {"four binary bytes", REG_BINARY, {1, 0, 0, 0}, 0},
      {"the text \"1\" with its terminator", REG_SZ, {'1', 0, 0, 0}, 0},
      {"a short dword", REG_DWORD, {1, 0}, 0},
      {"a long dword", REG_DWORD, {1, 0, 0, 0, 0, 0, 0, 0}, 0},
  };
  CBidiRegKey key(printer_);
  EXPECT_EQ(key.GetBidiLink(), 0u) << "no key yet";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HKEY handle = nullptr;
    // Creates the key for the first case and opens the existing one afterwards; each case then
    // overwrites BidiLink with its own type and data.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &handle,
                              nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(handle, u"BidiLink", 0, c.type, c.data.data(), static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS);
    RegCloseKey(handle);
    EXPECT_EQ(key.GetBidiLink(), c.link);
  }
}

TEST_F(PropSheetTest, TheBidiProgramGetsTheQuotedPrinterNameAndTheUninstallSwitch) {
  CBidiExe missing;
  // Without a program name in the description there is nothing to start, so Init fails.
  EXPECT_FALSE(missing.Init(&data_));
  data_.globals["*BidiEXE:"] = "qvbidi.exe";
  CBidiExe exe;
  ASSERT_TRUE(exe.Init(&data_));
  // The name is 10 characters long, 11 with its backslash. The folder in front of it is not
  // checked.
  EXPECT_EQ(exe.ProgramPath().substr(exe.ProgramPath().size() - 11), u"\\qvbidi.exe");
  qv::user::Recorder::Clear();
  // One result for each coming call. ShellExecuteW reports success by a value above 32, so 42
  // succeeds twice and 2 makes the third run fail.
  qv::user::Recorder::SetShellExecuteScript("42,42,2");
  EXPECT_TRUE(exe.Run(false));
  EXPECT_TRUE(exe.Run(true));
  EXPECT_FALSE(exe.Run(false));
  std::vector<std::u16string> parameters;
  for (const auto& call : qv::user::Recorder::Calls())
    if (call.function == "ShellExecuteW") {
      // In a recorded call text 1 is the program and text 2 its parameters.
      parameters.push_back(call.texts.at(2));
      EXPECT_EQ(call.texts.at(1), exe.ProgramPath());
      EXPECT_EQ(call.flags, SW_SHOW);
    }
  // The failed third run is recorded as well, which is why the plain quoted name appears twice.
  EXPECT_EQ(parameters, (std::vector<std::u16string>{u"\"QV\"", u"\"QV\" -u", u"\"QV\""}));
}

TEST_F(PropSheetTest, APrinterNameWithAQuoteStaysOneArgumentOfTheBidiProgram) {
  const std::u16string name = u"Team \"B\" 2";
  ASSERT_EQ(qv::spooler::InstallPrinter({name, u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv}),
            ERROR_SUCCESS);
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer, &access));
  // The program's printer name comes from the data manager's handle, so that handle is exchanged
  // for the duration of this test.
  data_.printer = printer;
  data_.globals["*BidiEXE:"] = "qvbidi.exe";
  CBidiExe exe;
  ASSERT_TRUE(exe.Init(&data_));
  qv::user::Recorder::Clear();
  qv::user::Recorder::SetShellExecuteScript("42");
  EXPECT_TRUE(exe.Run(true));
  ClosePrinter(printer);
  // The handle just closed must not stay behind in data_.
  data_.printer = printer_;
  std::u16string parameters;
  for (const auto& call : qv::user::Recorder::Calls())
    if (call.function == "ShellExecuteW") parameters = call.texts.at(2);
  // The inner quotes are escaped with backslashes: Team "B" 2 becomes "Team \"B\" 2". The usual
  // Windows argument splitting then gives the name back as one argument and -u as the next.
  EXPECT_EQ(parameters, u"\"Team \\\"B\\\" 2\" -u");
}

}  // namespace
}  // namespace Qvpf
