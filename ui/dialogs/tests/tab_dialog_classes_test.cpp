// The tab and dialog classes the display factory makes, over a scripted data manager: which class
// each layout name gets, and the open-state values and resets they keep in the model.
#include "ui/dialogs/tab_dialog_classes.h"
#include "ui/dialogs/favorite_edit_dialog.h"
#include "ui/dialogs/favorite_save_dialog.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/message_box.h"
#include "platform/user/recorder.h"
#include "ui/core/data/bidi_reg_key.h"
#include "ui/core/pages/dsp_creator.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/core/tests/scripted_sheet_data.h"
#include "ui/dialogs/accounting_dialogs.h"
#include "ui/dialogs/dialog_classes.h"
#include "ui/dialogs/watermark_tabs.h"

namespace Qvpf {
namespace {

// A data manager whose settings count as loaded (no opening work) and whose layout entries name
// their features.
class CDetailsData : public test::CScriptedSheetData {
 public:
  std::map<std::string, std::vector<std::string>> entryFeatures;
  bool IsSettingsLoaded() override { return true; }
  using CScriptedSheetData::EnumOptions;
  HRESULT EnumOptions(const std::string&, std::vector<std::string>&, int) override { return E_FAIL; }
  bool EnumLayoutFeatures(const std::string& name, std::vector<std::string>& features) override {
    auto it = entryFeatures.find(name);
    // As the layout handler answers a name the description never declares.
    if (it == entryFeatures.end()) throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
    features = it->second;
    return true;
  }
};

class TabDialogClassesTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The watermark stores are the printer's: the editor needs an installed one.
    ASSERT_EQ(qv::spooler::InstallPrinter({u"QV", u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv}),
              ERROR_SUCCESS);
    // Full access: the bidirectional start writes the printer's per-user values.
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"QV", &printer_, &access));
    data_.printer = printer_;
    RegisterDialogClasses();
    data_.layouts["TAB_T001_Configuration"] = {1, {}, {}, ""};
  }

  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }

  HANDLE printer_ = nullptr;
  CDetailsData data_;
  CDspCreator creator_;
};

// Every layout name of the tabs and dialogs gets its own class: a misspelt name would quietly give
// the generic tab or dialog; names that share a class share it exactly.
TEST_F(TabDialogClassesTest, EachLayoutNameGetsItsClass) {
  const std::pair<const char*, const std::type_info*> tabs[] = {
      {"TAB_T003_PaperOutput", &typeid(CTabPaperOutput)},     {"TAB_T013_Basic", &typeid(CTabBasic)},
      {"TAB_T006_LayoutWatermark", &typeid(CTabLayoutWatermark)}, {"TAB_T014_WatermarkForm", &typeid(CTabWatermarkForm)},
      {"TAB_T016_TrayOutput", &typeid(CTabTrayOutput)},       {"TAB_T012_Fax", &typeid(CTabFax)},
      {"TAB_T001_Configuration", &typeid(CTabConfiguration)},
  };
  for (const auto& [name, type] : tabs) {
    SCOPED_TRACE(name);
    auto tab = creator_.CreateTab(nullptr, &data_, true, name);
    ASSERT_NE(tab, nullptr);
    EXPECT_EQ(typeid(*tab), *type);
    EXPECT_EQ(tab->GetLayoutName(), name);
  }
  const std::pair<const char*, const std::type_info*> dialogs[] = {
      {"DLG_D066_AdvancedTraySelection", &typeid(CDlgAdvancedTraySelection)},
      {"DLG_D008_SeparatorsCovers", &typeid(CDlgSeparatorsCovers)},
      {"DLG_D009_TransparencySeparators", &typeid(CDlgTransparencySeparators)},
      {"DLG_D060_TransparencySeparators", &typeid(CDlgTransparencySeparators)},
      {"DLG_D010_MixedSizeSettings", &typeid(CDlgMixedSizeSettings)},
      {"DLG_D010_MixedSizeSettings_Second", &typeid(CDlgMixedSizeSettings)},
      {"DLG_D014_Folding", &typeid(CDlgFolding)},
      {"DLG_D014_FoldingWithTrimmer", &typeid(CDlgFolding)},
      {"DLG_D016_BookletCreation", &typeid(CDlgBookletCreation)},
      {"DLG_D025_BookletFinishing", &typeid(CDlgBookletCreation)},
      {"DLG_D018_SaveSetting", &typeid(CDlgSaveSetting)},
      {"DLG_D019_LoadSetting", &typeid(CDlgLoadSetting)},
      {"DLG_D026_EditWatermark", &typeid(CDlgEditWatermark)},
      {"DLG_D030_EnterUserDetails", &typeid(CDlgEnterUserDetails)},
      {"DLG_D048_EditSetting", &typeid(CDlgEditSetting)},
      {"DLG_D058_SaveSetting", &typeid(CDlgFavoriteSaveSetting)},
      {"DLG_D059_TrimmerSquareFold", &typeid(CDlgTrimmerSquareFold)},
      {"DLG_D061_PosterBooklet", &typeid(CDlgPosterBooklet)},
      {"DLG_D061_PosterBookletWithTrimmer", &typeid(CDlgPosterBooklet)},
      {"DLG_D061_PosterBooklet_Creep", &typeid(CDlgPosterBooklet)},
      {"DLG_D061_PosterBookletWithTrimmer_Creep", &typeid(CDlgPosterBooklet)},
      {"DLG_D001_Accounting", &typeid(CDlgAccounting)},
      {"DLG_D002_SecurePrint", &typeid(CDlgSecurePrint)},
      {"DLG_D003_SamplePrint", &typeid(CDlgSamplePrint)},
  };
  for (const auto& [name, type] : dialogs) {
    SCOPED_TRACE(name);
    auto dialog = creator_.CreateDlg(nullptr, &data_, true, name);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(typeid(*dialog), *type);
    EXPECT_EQ(dialog->GetLayoutName(), name);
  }
}

// The seven dialogs that close their open state do it when they go, however they ended; the others
// leave the model alone.
TEST_F(TabDialogClassesTest, ClosingDialogsWriteFalseWhenTheyGoWhateverEndedThem) {
  const std::pair<const char*, const char*> cases[] = {
      {"DLG_D014_Folding", "IsOpenFoldingDialog"},
      {"DLG_D014_FoldingWithTrimmer", "IsOpenFoldingDialog"},
      {"DLG_D008_SeparatorsCovers", "IsOpenSeparatorsCoversDialog"},
      {"DLG_D060_TransparencySeparators", "IsOpenTransparencySeparatorsDialog"},
      {"DLG_D025_BookletFinishing", "IsOpenBookletCreationDialog"},
      {"DLG_D059_TrimmerSquareFold", "IsOpenTrimmerSquareFoldDialog"},
      {"DLG_D061_PosterBooklet_Creep", "IsOpenPosterBookletDialog"},
      {"DLG_D066_AdvancedTraySelection", "IsOpenAdvancedTraySelection"},
  };
  for (const auto& [name, state] : cases) {
    for (const INT end : {IDOK, IDCANCEL}) {
      SCOPED_TRACE(std::string(name) + (end == IDOK ? " OK" : " Cancel"));
      data_.values[state] = "True";
      auto dialog = creator_.CreateDlg(nullptr, &data_, true, name);
      ASSERT_NE(dialog, nullptr);
      CMsgInfo command(WM_COMMAND, end, 0, nullptr);
      dialog->OnCommand(&command);
      EXPECT_EQ(data_.values[state], "True");
      dialog.reset();
      EXPECT_EQ(data_.values[state], "False");
    }
  }
  data_.setCalls.clear();
  creator_.CreateDlg(nullptr, &data_, true, "DLG_D010_MixedSizeSettings").reset();
  creator_.CreateDlg(nullptr, &data_, true, "DLG_D001_Accounting").reset();
  EXPECT_TRUE(data_.setCalls.empty());
}

// The fax tab is open from its activation until the page is really left: a page the base keeps
// (a control that does not validate) stays open.
TEST_F(TabDialogClassesTest, TheFaxTabClosesOnlyWhenThePageIsLeft) {
  class CHeldFax : public CTabFax {
   public:
    using CTabFax::CTabFax;
    bool valid = true;
    bool Validate() override { return valid; }
  };
  CHeldFax tab(nullptr, &data_, "TAB_T012_Fax", true);
  CMsgInfo message(WM_NOTIFY, 0, 0, nullptr);
  tab.OnSetActive(&message);
  EXPECT_EQ(data_.values["IsOpenFaxTab"], "True");
  tab.valid = false;
  EXPECT_NE(tab.OnKillActive(&message), 0);
  EXPECT_EQ(data_.values["IsOpenFaxTab"], "True");
  tab.valid = true;
  EXPECT_EQ(tab.OnKillActive(&message), 0);
  EXPECT_EQ(data_.values["IsOpenFaxTab"], "False");
}

// Switching whether previous account settings show resets the user-details settings whose default
// is one value, and saves at once; an apply without a switch, or a default of two values, keeps
// what the user typed.
TEST_F(TabDialogClassesTest, ConfigurationApplyResetsUserDetailsOnlyAfterASwitch) {
  data_.layouts["DLG_D030_EnterUserDetails"] = {2, {}, {"EDT_D030_Owner", "EDT_D030_Billing", "CMB_D030_Mode"}, ""};
  data_.entryFeatures = {{"EDT_D030_Owner", {"JobOwnerName_Popup"}},
                         {"EDT_D030_Billing", {"BillingID_Popup"}},
                         {"CMB_D030_Mode", {"UserMode"}}};
  data_.defaults = {{"JobOwnerName_Popup", {""}}, {"BillingID_Popup", {"0000"}}, {"UserMode", {"A", "B"}}};
  data_.values = {{"DisplayPreviousAccountSettings_Admin", "True"},
                  {"DisplayPreviousAccountSettings_User", "False"},
                  {"JobOwnerName_Popup", "ann"},
                  {"BillingID_Popup", "4711"},
                  {"UserMode", "B"}};
  CTabConfiguration tab(nullptr, &data_, "TAB_T001_Configuration", true);
  CMsgInfo message(WM_NOTIFY, 0, 0, nullptr);
  tab.OnInitPage(&message);

  tab.OnApply(&message);
  EXPECT_EQ(data_.values["JobOwnerName_Popup"], "ann");
  EXPECT_EQ(data_.values["BillingID_Popup"], "4711");
  EXPECT_TRUE(data_.savedKinds.empty());

  data_.values["DisplayPreviousAccountSettings_User"] = "True";
  tab.OnApply(&message);
  EXPECT_EQ(data_.values["JobOwnerName_Popup"], "");
  EXPECT_EQ(data_.values["BillingID_Popup"], "0000");
  EXPECT_EQ(data_.values["UserMode"], "B");
  EXPECT_EQ(data_.savedKinds, std::vector<int>{4});
  EXPECT_EQ(data_.valuesAtLastSave["BillingID_Popup"], "0000");

  // The new values are remembered: the next apply resets nothing again.
  data_.values["BillingID_Popup"] = "4712";
  tab.OnApply(&message);
  EXPECT_EQ(data_.values["BillingID_Popup"], "4712");
  EXPECT_EQ(data_.savedKinds.size(), 1u);
}

// A description without the user-details dialog still applies the page and saves the switch; a
// dialog naming an entry it never declares still resets the entries after it.
TEST_F(TabDialogClassesTest, ConfigurationApplyWithoutTheUserDetailsLayoutStillSaves) {
  data_.values = {{"DisplayPreviousAccountSettings_Admin", "True"}};
  data_.layouts.erase("DLG_D030_EnterUserDetails");
  CTabConfiguration tab(nullptr, &data_, "TAB_T001_Configuration", true);
  CMsgInfo message(WM_NOTIFY, 0, 0, nullptr);
  tab.OnInitPage(&message);
  data_.values["DisplayPreviousAccountSettings_Admin"] = "False";
  tab.OnApply(&message);
  EXPECT_EQ(data_.savedKinds, std::vector<int>{4});

  data_.layouts["DLG_D030_EnterUserDetails"] = {2, {}, {"EDT_D030_Undeclared", "EDT_D030_Billing"}, ""};
  data_.entryFeatures = {{"EDT_D030_Billing", {"BillingID_Popup"}}};
  data_.defaults = {{"BillingID_Popup", {"0000"}}};
  data_.values["BillingID_Popup"] = "4711";
  data_.values["DisplayPreviousAccountSettings_Admin"] = "True";
  tab.OnApply(&message);
  EXPECT_EQ(data_.values["BillingID_Popup"], "0000");
  EXPECT_EQ(data_.savedKinds, (std::vector<int>{4, 4}));
}

// The bidirectional program starts from a tab's initialisation only when the base initialised the
// page, the sheets start the device's communication and the feature set is "MN"; starting writes
// the program's values first and runs it without the uninstall switch. Both tabs do it.
TEST_F(TabDialogClassesTest, TheTabsStartTheBidiProgramOnlyUnderAutoStartAndTheMNSet) {
  data_.globals = {{"*BidiDAT:", "qvbidi.dat"}, {"*DeviceDLL:", "qvdev.dll"}, {"*BidiEXE:", "qvbidi.exe"}};
  auto started = [&] {
    std::vector<std::u16string> runs;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "ShellExecuteW") runs.push_back(call.texts.at(2));
    return runs;
  };
  auto interval = [&] {
    DWORD value = 0;
    return ReadPerUserDword(printer_, kBidiKeyName, u"PollingInterval", value) ? value : 0xFFFFFFFF;
  };
  struct Case {
    const char* name;
    LRESULT base;
    const char* set;
    const char* query;  // the set's device-query value
    const char* protectedProcess;
    LRESULT answer;
    bool starts;
  };
  const Case cases[] = {
      {"MN, auto-start on", 1, "MN", "On", "False", 1, true},
      {"the base kept the page uninitialised", 0, "MN", "On", "False", 0, false},
      {"another feature set", 1, "QV", "On", "False", 1, false},
      {"the device query off", 1, "MN", "Off", "False", 1, false},
      {"a browser's protected mode", 1, "MN", "On", "True", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeletePerUserValue(printer_, kBidiKeyName, u"PollingInterval");
    data_.values = {{"pfsst_FeatureSet", c.set},
                    {"BiDirectionalCommunication", c.query},
                    {"GetTrayInfomation", c.query},
                    {"IsIEProtectedProcess", c.protectedProcess},
                    {"NetworkAddress", "192.0.2.7"},
                    {"CommunityName", "public"}};
    qv::user::Recorder::Clear();
    CBidiADCInitializer bidi(&data_);
    EXPECT_EQ(StartBidiAfterInit(c.base, &data_, bidi), c.answer);
    EXPECT_EQ(started(), c.starts ? std::vector<std::u16string>{u"\"QV\""} : std::vector<std::u16string>{});
    EXPECT_EQ(interval(), c.starts ? 10u : 0xFFFFFFFF);
  }

  // Values the program would read stale keep it from starting.
  data_.values.erase("NetworkAddress");
  data_.values["IsIEProtectedProcess"] = "False";
  qv::user::Recorder::Clear();
  CBidiADCInitializer bidi(&data_);
  EXPECT_FALSE(bidi.Start());
  EXPECT_TRUE(started().empty());

  data_.values["NetworkAddress"] = "192.0.2.7";
  for (const char* layout : {"TAB_T003_PaperOutput", "TAB_T013_Basic"}) {
    SCOPED_TRACE(layout);
    data_.layouts[layout] = {1, {}, {}, ""};
    auto tab = creator_.CreateTab(nullptr, &data_, true, layout);
    ASSERT_NE(tab, nullptr);
    qv::user::Recorder::Clear();
    CMsgInfo message(WM_NOTIFY, 0, 0, nullptr);
    EXPECT_EQ(static_cast<CDspTab&>(*tab).OnInitPage(&message), 1);
    EXPECT_EQ(started(), std::vector<std::u16string>{u"\"QV\""});
  }
  EXPECT_EQ(dynamic_cast<CTabPaperOutput*>(creator_.CreateTab(nullptr, &data_, true, "TAB_T013_Basic").get()),
            nullptr)
      << "a Paper/Output hook must not catch the Basic tab";
}

// The watermark editor remembers the name it edits before the user changes it and marks itself
// open; every editor shares the one list.
TEST_F(TabDialogClassesTest, TheWatermarkEditorRemembersTheEditedName) {
  class CWideData : public CDetailsData {
   public:
    std::map<std::string, std::u16string> wide;
    HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& value) override {
      auto it = wide.find(feature);
      if (it == wide.end()) return E_FAIL;
      value = it->second;
      return S_OK;
    }
    HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& value) override {
      wide[feature] = value;
      return S_OK;
    }
  } data;
  data.printer = printer_;
  data.wide["wmName"] = u"Entwurf";
  auto editor = creator_.CreateDlg(nullptr, &data, true, "DLG_D026_EditWatermark");
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(data.wide["wmOldName"], u"Entwurf");
  EXPECT_EQ(data.values["IsOpenWatermarkDialog"], "True");
  auto second = creator_.CreateDlg(nullptr, &data_, true, "DLG_D026_EditWatermark");
  EXPECT_EQ(static_cast<CDlgEditWatermark&>(*editor).GetList(), static_cast<CDlgEditWatermark&>(*second).GetList());
  editor.reset();
  EXPECT_EQ(data.values["IsOpenWatermarkDialog"], "True");
}

// The sample printer's configuration tab over the sample's own user-details dialog: the reset finds
// the dialog's edit boxes through the layout and puts their settings back to the description's
// defaults only after a switch.
class SampleConfigurationTest : public test::SampleDataMgrTest {
 protected:
  std::string Value(const char* feature) {
    std::string value;
    EXPECT_EQ(data_.GetValue(feature, value), S_OK) << feature;
    return value;
  }
};

TEST_F(SampleConfigurationTest, ASwitchResetsTheUserDetailsTheSampleDialogHolds) {
  ASSERT_EQ(data_.SetValue("JobOwnerName_Popup", "ann"), S_OK);
  ASSERT_EQ(data_.SetValue("BillingID_Popup", "4711"), S_OK);
  CTabConfiguration tab(nullptr, &data_, "TAB_T001_Configuration", true);
  CMsgInfo message(WM_NOTIFY, 0, 0, nullptr);
  tab.OnInitPage(&message);
  tab.OnApply(&message);
  EXPECT_EQ(Value("JobOwnerName_Popup"), "ann");
  EXPECT_EQ(Value("BillingID_Popup"), "4711");

  ASSERT_EQ(data_.SetValue("DisplayPreviousAccountSettings_User", "True"), S_OK);
  tab.OnApply(&message);
  EXPECT_EQ(Value("JobOwnerName_Popup"), "");
  EXPECT_EQ(Value("BillingID_Popup"), "");
  // A setting outside the dialog keeps its value.
  EXPECT_EQ(Value("DisplayPreviousAccountSettings_User"), "True");
}

}  // namespace
}  // namespace Qvpf

namespace Qvpf {
namespace {

// The mixed-size dialog is closed by its OK and its Cancel, not by going.
TEST_F(TabDialogClassesTest, TheMixedSizeDialogClosesOnOkAndCancel) {
  for (const INT end : {IDOK, IDCANCEL}) {
    data_.values["IsOpenMixSizeDialog"] = "True";
    auto dialog = creator_.CreateDlg(nullptr, &data_, true, "DLG_D010_MixedSizeSettings");
    ASSERT_NE(dynamic_cast<CDlgMixedSizeSettings*>(dialog.get()), nullptr);
    CMsgInfo command(WM_COMMAND, end, 0, nullptr);
    dialog->OnCommand(&command);
    EXPECT_EQ(data_.values["IsOpenMixSizeDialog"], "False") << (end == IDOK ? "OK" : "Cancel");
  }
}

// The finishing dialogs mark themselves open as they initialise; the mixed-size one through the
// rules (a change the constraints see), the others with a plain write.
TEST_F(TabDialogClassesTest, TheFinishingDialogsAreOpenFromTheirInitialisation) {
  class CRuleData : public CDetailsData {
   public:
    using CDataMgr::ChangeOption;
    bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler*, HWND) override {
      ruleChanges.push_back(feature + "=" + option);
      values[feature] = option;
      return true;
    }
    std::vector<std::string> ruleChanges;
  } data;
  const struct {
    const char* layout;
    const char* flag;
    bool throughRules;
  } cases[] = {
      {"DLG_D008_SeparatorsCovers", "IsOpenSeparatorsCoversDialog", false},
      {"DLG_D009_TransparencySeparators", "IsOpenTransparencySeparatorsDialog", false},
      {"DLG_D016_BookletCreation", "IsOpenBookletCreationDialog", false},
      {"DLG_D014_Folding", "IsOpenFoldingDialog", false},
      {"DLG_D010_MixedSizeSettings", "IsOpenMixSizeDialog", true},
  };
  for (const auto& c : cases) {
    data.values[c.flag] = "False";
    data.layouts[c.layout] = {2, {}, {}, ""};
    data.entryFeatures[c.layout] = {};
    data.ruleChanges.clear();
    auto dialog = creator_.CreateDlg(nullptr, &data, true, c.layout);
    ASSERT_NE(dialog, nullptr) << c.layout;
    EXPECT_EQ(data.values[c.flag], "False") << c.layout << ": not before it initialises";
    dialog->OnInitDialog(nullptr);
    EXPECT_EQ(data.values[c.flag], "True") << c.layout;
    const std::vector<std::string> expected =
        c.throughRules ? std::vector<std::string>{std::string(c.flag) + "=True"} : std::vector<std::string>{};
    EXPECT_EQ(data.ruleChanges, expected) << c.layout;
  }
}

// The transparency separators' tips: always on QNT, else as the user chose.
TEST_F(TabDialogClassesTest, TransparencySeparatorTipsAreAlwaysOnForQnt) {
  auto dialog = creator_.CreateDlg(nullptr, &data_, true, "DLG_D009_TransparencySeparators");
  auto* separators = dynamic_cast<CDlgTransparencySeparators*>(dialog.get());
  ASSERT_NE(separators, nullptr);
  const struct {
    const char* pdl;
    const char* tips;
    bool on;
  } cases[] = {{"QNT", "Off", true}, {"PCL", "Off", false}, {"PS", "Off", false}, {"PCL", "On", true}};
  for (const auto& c : cases) {
    data_.values["PDLKind"] = c.pdl;
    data_.values["pfsst_UseToolTip"] = c.tips;
    EXPECT_EQ(separators->IsToolTipOn(), c.on) << c.pdl << " " << c.tips;
  }
}

}  // namespace
}  // namespace Qvpf
