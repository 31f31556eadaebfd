// UI commands over a scripted data manager: the dialog commands with their backup and the undo of
// a cancelled dialog, the page reset in two passes, the sheet-wide reset and their feature filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/text_convert.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/message_box.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/special_pages_list_access.h"
#include "ui/core/pages/dsp_dlg.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/core/tests/scripted_sheet_data.h"
#include "ui/core/ctrlbase/ui_command.h"
#include "ui/core/pages/open_dlg_command.h"

namespace Qvpf {
namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// A model that only answers its description, so that the commands can split data types.
class CDescriptionOnlyModel : public CDeviceModelMgr {
 public:
  CDeviceDescription_PlugIn* GetDescription() override { return &description_; }

 private:
  CDeviceDescription_PlugIn_bin description_{CDxdImage()};
};

// Settings, keywords and rules from tables. A change through the silent constraint road applies the
// rule of that (feature, option), when there is one, after the change.
class CCommandData : public test::CScriptedSheetData {
 public:
  std::vector<std::string> features;
  std::map<std::string, std::map<std::string, std::vector<std::string>>> keywords;
  std::map<std::string, Pairs> rules;      // "F=O" -> changes that follow
  std::map<std::string, Pairs> solutions;  // "F=O" -> final solutions
  std::map<std::string, std::vector<std::string>> bound;     // layout item -> features
  std::map<std::string, std::list<std::string>> children;  // layout -> children
  std::vector<std::string> calls;
  int captures = 0;
  CDescriptionOnlyModel model;

  CDeviceModelMgr* GetModelMgr() override { return &model; }
  HRESULT GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                            std::vector<std::string>& out) override {
    auto f = keywords.find(feature);
    if (f != keywords.end()) {
      auto k = f->second.find(keyword);
      if (k != f->second.end()) {
        out = k->second;
        return S_OK;
      }
    }
    return CScriptedSheetData::GetFeatureKeyword(feature, keyword, out);
  }
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& value) override {
    std::string narrow;
    if (GetValue(feature, narrow) != S_OK) return E_FAIL;
    value.assign(narrow.begin(), narrow.end());
    return S_OK;
  }
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& value) override {
    calls.push_back("text " + feature);
    values[feature] = std::string(value.begin(), value.end());
    return S_OK;
  }
  HRESULT SetFeatureData(const std::string& feature, const void*, DWORD) override {
    calls.push_back("data " + feature);
    return S_OK;
  }
  std::map<std::string, std::string>* CaptureCurrentOptions() override {
    ++captures;
    return new std::map<std::string, std::string>(values);
  }
  void RestoreOptions(const std::map<std::string, std::string>& options) override {
    for (const auto& [feature, option] : options) values[feature] = option;
  }
  bool ChangeOptionSilently(const std::string& feature, const std::string& option, ICstHandler*) override {
    calls.push_back("silent " + feature + "=" + option);
    values[feature] = option;
    auto rule = rules.find(feature + "=" + option);
    if (rule != rules.end())
      for (const auto& [f, o] : rule->second) values[f] = o;
    return true;
  }
  bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler*, HWND owner) override {
    calls.push_back("change " + feature + "=" + option + " owner=" + std::to_string(reinterpret_cast<std::uintptr_t>(owner)));
    values[feature] = option;
    return true;
  }
  HRESULT ResolveAndCheckLocks(const std::string& feature, const std::string& option,
                               CFinalSolutionsInfo& info) override {
    calls.push_back("resolve " + feature + "=" + option);
    auto found = solutions.find(feature + "=" + option);
    if (found == solutions.end()) return E_FAIL;
    for (const auto& [f, o] : found->second) info.SetSolution(f, o);
    return S_OK;
  }
  HRESULT SetValue(const std::string& feature, const std::string& option) override {
    calls.push_back("set " + feature + "=" + option);
    return CScriptedSheetData::SetValue(feature, option);
  }
  HRESULT EnumFeatures(std::list<std::string>& names) override {
    names.assign(features.begin(), features.end());
    return S_OK;
  }
  bool EnumLayoutFeatures(const std::string& name, std::vector<std::string>& out) override {
    auto it = bound.find(name);
    if (it != bound.end()) out = it->second;
    return true;
  }
  bool EnumChildren(const std::string& name, std::list<std::string>& out, bool) override {
    auto it = children.find(name);
    if (it == children.end()) return false;
    out = it->second;
    return true;
  }

  // A stored pick-one feature with its default.
  void Feature(const std::string& name, const std::string& def, const std::string& current,
               const std::string& store = "OEMDM", const std::string& type = "") {
    features.push_back(name);
    defaults[name] = {def};
    values[name] = current;
    keywords[name]["*OEMDataType:"] = {store};
    if (!type.empty()) keywords[name]["*Featuretype:"] = {type};
  }
};

// A dialog whose run changes settings and ends with a chosen code.
class CScriptedDialog : public CDspDlg {
 public:
  CScriptedDialog(CSystemUIInfo* context, CCommandData* data, Pairs changes, INT_PTR answer)
      : CDspDlg(context, data, "DLG_D099_Extra", true), data_(data), changes_(std::move(changes)), answer_(answer) {}
  INT_PTR Open() override {
    for (const auto& [feature, option] : changes_) data_->SetValue(feature, option);
    return answer_;
  }

 private:
  CCommandData* data_;
  Pairs changes_;
  INT_PTR answer_;
};

class UICommandTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    data_.layouts["DLG_D099_Extra"] = {2, {}, {}, ""};
    data_.values = {{"Duplex", "None"}, {"Copies", "1"}, {"OutputBin", "Auto"}, {"JobType", "NormalPrint"}};
  }
  CSystemUIInfo context_{nullptr, nullptr, nullptr, kDocumentSheet};
  CCommandData data_;
};

TEST_F(UICommandTest, CancelRestoresEverySettingTheDialogChangedAndOkKeepsThem) {
  const Pairs changes = {{"Duplex", "LongEdge"}, {"Copies", "3"}, {"OutputBin", "Tray2"}};
  struct Case {
    INT_PTR answer;
    std::map<std::string, std::string> after;
  } cases[] = {
      {IDCANCEL, {{"Duplex", "None"}, {"Copies", "1"}, {"OutputBin", "Auto"}}},
      {IDOK, {{"Duplex", "LongEdge"}, {"Copies", "3"}, {"OutputBin", "Tray2"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    data_.values = {{"Duplex", "None"}, {"Copies", "1"}, {"OutputBin", "Auto"}};
    CScriptedDialog dialog(&context_, &data_, changes, c.answer);
    CUICmd_OpenDlg command(&dialog, &data_);
    EXPECT_EQ(command.Execute(), c.answer);
    for (const auto& [feature, option] : c.after) EXPECT_EQ(data_.values[feature], option) << feature;
  }
}

TEST_F(UICommandTest, WithoutADialogNothingIsCapturedAndTheAnswerIs0) {
  CUICmd_OpenDlg open(nullptr, &data_);
  EXPECT_EQ(open.Execute(), 0);
  CUICmd_OpenDlg_JobType jobType(nullptr, &data_, "DLG_D002_SecurePrint");
  EXPECT_EQ(jobType.Execute(), 0);
  CUICmd_OpenPropSheet sheet(nullptr, &data_, "JobType");
  EXPECT_EQ(sheet.Execute(), 0);
  EXPECT_EQ(data_.captures, 0);
  EXPECT_TRUE(data_.calls.empty());
}

TEST_F(UICommandTest, ACancelledJobTypeDialogWithoutItsKeyInputFallsBackToNormalPrint) {
  struct Case {
    const char* layout;
    const char* keyFeature;
    const char* key;
    const char* jobType;
  } cases[] = {
      {"DLG_D002_SecurePrint", "SecurePrintUserID", "", "NormalPrint"},
      {"DLG_D002_SecurePrint", "SecurePrintUserID", "alice", "SecurePrint"},
      {"DLG_D003_SamplePrint", "SecurePrintUserID", "", "NormalPrint"},
      {"DLG_D047_CreateBackgroundForm", "FormName", "", "NormalPrint"},
      {"DLG_D047_CreateBackgroundForm", "FormName", "Letterhead", "SecurePrint"},
      {"DLG_D099_Extra", "SecurePrintUserID", "", "SecurePrint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " key '" + c.key + "'");
    data_.values = {{"JobType", "SecurePrint"}, {c.keyFeature, c.key}};
    CScriptedDialog dialog(&context_, &data_, {{"JobType", "SamplePrint"}}, IDCANCEL);
    CUICmd_OpenDlg_JobType command(&dialog, &data_, c.layout);
    EXPECT_EQ(command.Execute(), IDCANCEL);
    EXPECT_EQ(data_.values["JobType"], c.jobType);
  }
}

TEST_F(UICommandTest, ACancelledCustomSizeDialogPassesThePaperSettingsThroughTheRulesAgain) {
  data_.values = {{"PaperSize", "Custom"}, {"OutputPaperSize", "A4"}, {"IsCustomDlgReadyToClose", "False"}};
  HWND owner = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x1234));
  CScriptedDialog dialog(&context_, &data_, {{"PaperSize", "A3"}}, IDCANCEL);
  CUICmd_OpenDlg_CustomPaperSize command(&dialog, &data_, owner);
  EXPECT_EQ(command.Execute(), IDCANCEL);
  const std::vector<std::string> expected = {
      "set PaperSize=A3",
      "change PaperSize=Custom owner=4660",
      "change IsCustomDlgReadyToClose=True owner=4660",
      "set IsCustomDlgReadyToClose=False",
      "change OutputPaperSize=A4 owner=4660",
  };
  EXPECT_EQ(data_.calls, expected);
  EXPECT_EQ(data_.values["IsCustomDlgReadyToClose"], "False");
}

// A cancelled address dialog turns its switch off through the rules only when no address is
// stored; an OK keeps whatever the dialog left.
TEST_F(UICommandTest, ACancelledAddressDialogWithoutAnAddressAppliesTheSolutionsOfItsSwitchOff) {
  data_.solutions["MailNotify=Off"] = {{"MailNotify", "Off"}, {"MailNotifyTiming", "None"}};
  data_.solutions["LaunchWebBrowser=Off"] = {{"LaunchWebBrowser", "Off"}, {"MailNotifyTiming", "None"}};
  struct Case {
    bool url;
    const char* address;
    INT_PTR answer;
    const char* on;
  } cases[] = {{false, "", IDCANCEL, "Off"},           {false, "me@example.com", IDCANCEL, "On"},
               {true, "", IDCANCEL, "Off"},            {true, "http://example.com/", IDCANCEL, "On"},
               {true, "", IDOK, "On"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url ? "url " : "mail ") + c.address + " " + std::to_string(c.answer));
    const char* address = c.url ? "SpecifyURL" : "EMailAddress";
    const char* on = c.url ? "LaunchWebBrowser" : "MailNotify";
    data_.values = {{on, "On"}, {address, c.address}, {"MailNotifyTiming", "End"}};
    CScriptedDialog dialog(&context_, &data_, {}, c.answer);
    if (c.url) EXPECT_EQ(CUICmd_OpenDlg_SpecifyURL(&dialog, &data_).Execute(), c.answer);
    else EXPECT_EQ(CUICmd_OpenDlg_EmailJobConfirmation(&dialog, &data_).Execute(), c.answer);
    EXPECT_EQ(data_.values[on], c.on);
    EXPECT_EQ(data_.values["MailNotifyTiming"], std::string(c.on) == "Off" ? "None" : "End");
  }
}

// A nested sheet whose run records the page it starts on and changes a setting.
class CScriptedSheet : public CDspPropSheet {
 public:
  CScriptedSheet(CSystemUIInfo* context, CCommandData* data, INT_PTR answer)
      : CDspPropSheet(context, data, "DLG_D097_Sheet", true), data_(data), answer_(answer) {}
  UINT shownFrom = 99;
  INT_PTR Open() override {
    shownFrom = StartPage();
    data_->SetValue("Duplex", "LongEdge");
    return answer_;
  }

 private:
  CCommandData* data_;
  INT_PTR answer_;
};

TEST_F(UICommandTest, ANestedSheetOpensOnThePageItsButtonNamesInsideABackup) {
  data_.layouts["DLG_D097_Sheet"] = {3, {}, {}, ""};
  data_.layouts["CTAB_C001_First"] = {4, {}, {}, ""};
  data_.layouts["CTAB_C002_Second"] = {4, {}, {}, ""};
  data_.children["DLG_D097_Sheet"] = {"CTAB_C001_First", "CTAB_C002_Second"};
  struct Case {
    std::vector<std::string> action;
    INT_PTR answer;
    UINT start;
    const char* duplex;
  } cases[] = {
      {{"OpenPropSheet", "DLG_D097_Sheet", "CTAB_C002_Second"}, IDCANCEL, 1, "None"},
      {{"OpenPropSheet", "DLG_D097_Sheet", "CTAB_C002_Second"}, IDOK, 1, "LongEdge"},
      // Without a third value the sheet keeps its first page.
      {{"OpenPropSheet", "DLG_D097_Sheet"}, IDOK, 0, "LongEdge"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action.size());
    data_.values["Duplex"] = "None";
    data_.keywords["NestedButton"]["*Action:"] = c.action;
    CScriptedSheet sheet(&context_, &data_, c.answer);
    CUICmd_OpenPropSheet command(&sheet, &data_, "NestedButton");
    EXPECT_EQ(command.Execute(), c.answer);
    EXPECT_EQ(sheet.shownFrom, c.start);
    EXPECT_EQ(data_.values["Duplex"], c.duplex);
  }
}

// A page whose two controls bind A and B.
void AddPage(CCommandData& data, const std::string& page, const std::vector<std::string>& bound) {
  test::LayoutRow row{2, {}, {}, ""};
  for (const auto& feature : bound) {
    const std::string item = "CMB_" + feature;
    row.items.push_back(item);
    data.layouts[item] = {9, {}, {}, ""};
    data.bound[item] = {feature};
  }
  data.layouts[page] = row;
}

TEST_F(UICommandTest, APageResetResetsWhatItsFirstPassMovedButNoMore) {
  data_.values.clear();
  data_.Feature("A", "a0", "a1");
  data_.Feature("B", "b0", "b0");
  // Resetting A moves B away; resetting B then moves A away again.
  data_.rules["A=a0"] = {{"B", "b1"}};
  data_.rules["B=b0"] = {{"A", "a2"}};
  AddPage(data_, "DLG_D099_Page", {"A", "B"});
  CUICmd_Default command(&data_, kDocumentSheet, "DLG_D099_Page");
  EXPECT_EQ(command.Execute(), 1);
  const std::vector<std::string> expected = {"silent A=a0", "silent B=b0"};
  EXPECT_EQ(data_.calls, expected);
  EXPECT_EQ(data_.values["B"], "b0");
  EXPECT_EQ(data_.values["A"], "a2");
}

// Which features a page reset takes in: those bound inside the page's menus and trees too, the
// fixed extras of a few layouts, only the stored ones of the sheet's kind, and what the variants drop.
TEST_F(UICommandTest, APageResetTakesInItsMenusTreesAndFixedExtrasAndTheVariantsDropTheirs) {
  struct Case {
    const char* name;
    int sheet;
    std::string page;
    std::function<int(CCommandData&, int, const std::string&)> run;
    std::vector<std::string> reset;
  };
  const auto page = [](CCommandData& d, int sheet, const std::string& layout) {
    return CUICmd_Default(&d, sheet, layout).Execute();
  };
  const auto func = [](CCommandData& d, int sheet, const std::string& layout) {
    return CUICmd_Default_FuncID1646(&d, sheet, layout).Execute();
  };
  const auto position = [](CCommandData& d, int sheet, const std::string& layout) {
    return CUICmd_Default_PrintPosition(&d, sheet, layout).Execute();
  };
  const Case cases[] = {
      {"page", kDocumentSheet, "DLG_D099_Page", page,
       {"Plain", "MenuItem", "NodeItem", "External", "PrintPositionBitmap"}},
      {"device sheet", kDeviceSheet, "DLG_D099_Page", page, {"Printer"}},
      {"without external", kDocumentSheet, "DLG_D099_Page", func,
       {"Plain", "MenuItem", "NodeItem", "PrintPositionBitmap"}},
      {"print position", kDocumentSheet, "DLG_D099_Page", position, {"Plain", "MenuItem", "NodeItem", "External"}},
      {"watermark editor", kDocumentSheet, "DLG_D026_EditWatermark", page, {"wmLogfont", "wmColor"}},
      {"watermark tab", kDocumentSheet, "TAB_T014_WatermarkForm", page, {"wmName"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CCommandData data;
    for (const char* f : {"Plain", "MenuItem", "NodeItem", "PrintPositionBitmap", "wmLogfont", "wmColor", "wmName"})
      data.Feature(f, "d", "x");
    data.Feature("External", "d", "x", "EXTERNAL");
    data.Feature("Printer", "d", "x", "OEMDM", "PRINTER_PROPERTY");
    data.Feature("NoData", "d", "x", "NODATA");
    data.Feature("Elsewhere", "d", "x");
    AddPage(data, "DLG_D099_Page", {"Plain", "External", "Printer", "NoData", "PrintPositionBitmap"});
    data.layouts["DLG_D099_Page"].items.push_back("MN_Menu");
    data.layouts["DLG_D099_Page"].items.push_back("TV_Tree");
    data.layouts["MN_Menu"] = {24, {}, {"MI_Item"}, ""};
    data.layouts["MI_Item"] = {25, {}, {}, ""};
    data.bound["MI_Item"] = {"MenuItem"};
    data.layouts["TV_Tree"] = {27, {}, {"ND_Node"}, ""};
    data.layouts["ND_Node"] = {28, {}, {"SN_Sub"}, ""};
    data.layouts["SN_Sub"] = {29, {}, {}, ""};
    data.bound["SN_Sub"] = {"NodeItem"};
    AddPage(data, "DLG_D026_EditWatermark", {});
    AddPage(data, "TAB_T014_WatermarkForm", {});
    EXPECT_EQ(c.run(data, c.sheet, c.page), 1);
    std::vector<std::string> reset;
    for (const auto& feature : data.features)
      if (data.values[feature] == "d") reset.push_back(feature);
    std::vector<std::string> expected = c.reset;
    std::sort(expected.begin(), expected.end());
    std::sort(reset.begin(), reset.end());
    EXPECT_EQ(reset, expected);
  }
}

TEST_F(UICommandTest, HeaderAndFooterKeepTheirValuesWhileTheyMayBeChanged) {
  const std::vector<std::string> headerFooter = {
      "HFUserNameToPrint", "HFUserIDToPrint",  "HFDocNameToPrint",  "HFPageNumberToPrint", "HFDateToPrint",
      "HFTimeToPrint",     "HFUserNamePosition", "HFUserIDPosition", "HFDocNamePosition", "HFPageNumberPosition",
      "HFDatePosition",    "HFTimePosition",   "HFFont",            "HFFontSize",          "HFFontBold",
      "HFFontItalic",      "HFFontColor"};
  for (const char* changeable : {"True", "False"}) {
    SCOPED_TRACE(changeable);
    CCommandData data;
    for (const auto& feature : headerFooter) data.Feature(feature, "Off", "On");
    data.Feature("Duplex", "None", "LongEdge");
    data.values["IsEnableChangeHF"] = changeable;
    std::vector<std::string> pageFeatures = headerFooter;
    pageFeatures.push_back("Duplex");
    AddPage(data, "DLG_D099_Page", pageFeatures);
    CUICmd_Default page(&data, kDocumentSheet, "DLG_D099_Page");
    page.Execute();
    const std::string kept = std::string(changeable) == "True" ? "On" : "Off";
    for (const auto& feature : headerFooter) EXPECT_EQ(data.values[feature], kept) << "page reset " << feature;
    EXPECT_EQ(data.values["Duplex"], "None");

    for (const auto& feature : headerFooter) data.values[feature] = "On";
    CUICmd_DefaultAll all(&data, kDocumentSheet);
    all.Execute();
    for (const auto& feature : headerFooter) EXPECT_EQ(data.values[feature], kept) << "reset all " << feature;
  }
}

TEST_F(UICommandTest, TheSeparatorsDialogResetsItsTwentyLocationsWithoutControlsBindingThem) {
  data_.values.clear();
  for (int i = 1; i <= 21; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "SeparatorLocation%02d", i);
    data_.Feature(name, "0", "5");
  }
  AddPage(data_, "DLG_D008_SeparatorsCovers", {});
  CUICmd_Default command(&data_, kDocumentSheet, "DLG_D008_SeparatorsCovers");
  command.Execute();
  for (int i = 1; i <= 20; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "SeparatorLocation%02d", i);
    EXPECT_EQ(data_.values[name], "0") << name;
  }
  EXPECT_EQ(data_.values["SeparatorLocation21"], "5");
}

// The inserts dialog's reset also covers the advanced paper selection; a description without that
// dialog still gets the inserts dialog's own features reset.
TEST_F(UICommandTest, AResetCoversTheLayoutsItAddsOnlyWhenTheDescriptionHasThem) {
  for (bool withPaperSelection : {true, false}) {
    SCOPED_TRACE(withPaperSelection);
    CCommandData data;
    data.Feature("InsertTray", "Auto", "Tray2");
    data.Feature("InsertPaper", "Plain", "Thick");
    AddPage(data, "DLG_D036_AddInserts", {"InsertTray"});
    if (withPaperSelection) AddPage(data, "DLG_D039_SPAdvancedPaperSelection", {"InsertPaper"});
    CUICmd_Default command(&data, kDocumentSheet, "DLG_D036_AddInserts");
    EXPECT_EQ(command.Execute(), 1);
    EXPECT_EQ(data.values["InsertTray"], "Auto");
    EXPECT_EQ(data.values["InsertPaper"], withPaperSelection ? "Plain" : "Thick");
  }
}

TEST_F(UICommandTest, ResetAllKeepsToTheSheetsKindOfFeatures) {
  struct Case {
    int sheet;
    std::vector<std::string> reset;
    bool solutions;
  } cases[] = {
      {kDocumentSheet, {"Duplex", "Temporary", "Text"}, true},
      {kDeviceSheet, {"HardDisk"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sheet);
    CCommandData data;
    data.Feature("Duplex", "None", "LongEdge");
    data.Feature("HardDisk", "False", "True", "TEMPORARY", "PRINTER_PROPERTY");
    data.Feature("Temporary", "Off", "On", "TEMPORARY");
    data.Feature("NoData", "Off", "On", "NODATA");
    data.Feature("External", "Off", "On", "EXTERNAL");
    data.Feature("ExternalPrinter", "Off", "On", "EXTERNAL", "PRINTER_PROPERTY");
    data.Feature("JobType", "NormalPrint", "SecurePrint", "TEMPORARY");
    data.keywords["JobType"]["*InvocationFeature:"] = {"True"};
    data.Feature("DecimalComma", ".", ",", "TEMPORARY");
    data.Feature("Text", "Hello", "Bye", "OEMDM");
    data.keywords["Text"]["*DataType:"] = {"STR(64)"};
    data.solutions["DocProp=OPEN"] = {{"Staple", "Off"}};
    data.values["Staple"] = "On";
    CUICmd_DefaultAll command(&data, c.sheet);
    EXPECT_EQ(command.Execute(), 1);
    std::vector<std::string> reset;
    for (const auto& feature : data.features) {
      const auto& defaults = data.defaults[feature];
      if (data.values[feature] == defaults.front()) reset.push_back(feature);
    }
    EXPECT_EQ(reset, c.reset);
    EXPECT_EQ(data.values["Staple"], c.solutions ? "Off" : "On");
  }
}

TEST_F(UICommandTest, DataTypesNeedTheirCount) {
  struct Case {
    const char* dataType;
    bool text;
    bool bytes;
  } cases[] = {
      {"STR(64)", true, false}, {"STR", false, false},    {"BYTE(4)", false, true},
      {"BYTE", false, false},   {"CHAR(32)", false, false}, {"", false, false},
  };
  CUICmd_DefaultAll command(&data_, kDocumentSheet);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataType);
    data_.keywords["F"]["*DataType:"] = {c.dataType};
    EXPECT_EQ(command.IsStringFeature("F"), c.text);
    EXPECT_EQ(command.IsByteFeature("F"), c.bytes);
  }
  EXPECT_FALSE(command.IsStringFeature("Unknown"));
}

// A setting the model cannot read is not reset; a dialog's key input that cannot be read counts as
// empty when the dialog is cancelled.
TEST_F(UICommandTest, UnreadableSettingsAreNotResetAndUnreadableKeyInputsCountAsEmpty) {
  CCommandData data;
  data.defaults["Unreadable"] = {"Off"};
  data.keywords["Unreadable"]["*OEMDataType:"] = {"OEMDM"};
  for (bool silent : {true, false}) {
    CUICmd_DefaultAll reset(&data, kDocumentSheet);
    reset.ResetFeatures({"Unreadable"}, silent);
  }
  EXPECT_TRUE(data.calls.empty());

  struct Case {
    const char* name;
    std::function<int(CDspDlg*)> run;
    const char* changed;  // the setting the cancel changes
    const char* value;
  } cases[] = {
      {"secure print without a readable user id",
       [&](CDspDlg* dialog) { return CUICmd_OpenDlg_JobType(dialog, &data, "DLG_D002_SecurePrint").Execute(); },
       "JobType", "NormalPrint"},
      {"mail without a readable address",
       [&](CDspDlg* dialog) { return CUICmd_OpenDlg_EmailJobConfirmation(dialog, &data).Execute(); }, "MailNotify",
       "Off"},
  };
  data.solutions["MailNotify=Off"] = {{"MailNotify", "Off"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data.values = {{"JobType", "SecurePrint"}, {"MailNotify", "On"}};
    CScriptedDialog dialog(&context_, &data, {}, IDCANCEL);
    EXPECT_EQ(c.run(&dialog), IDCANCEL);
    EXPECT_EQ(data.values[c.changed], c.value);
  }
}

// The sheet's special-pages list as the reset reaches it, recording what the reset asks of it.
class CRecordingSPList : public ISPList {
 public:
  bool DeleteAll(IDataMgr_UI*) override {
    calls.push_back("delete-all");
    return held;
  }
  void SetLastAction(const int* action) override { calls.push_back("last-action " + std::to_string(*action)); }
  const BYTE* Serialize(DWORD* size) override {
    calls.push_back("serialize");
    *size = static_cast<DWORD>(value.size());
    return value.data();
  }

  bool held = true;
  std::vector<BYTE> value = std::vector<BYTE>(8283, 0);
  std::vector<std::string> calls;
};

CRecordingSPList* g_list = nullptr;

// A reset of "SpecialPagesSummary" empties the sheet's list (id 0), notes "all deleted" for undo and
// stores the emptied value; a list that held nothing, or none at all, stores nothing.
TEST_F(UICommandTest, TheSpecialPagesSummaryIsResetThroughTheSheetsList) {
  CRecordingSPList list;
  g_list = &list;
  struct Case {
    const char* name;
    bool registered;
    bool held;
    std::vector<std::string> listCalls;
    std::vector<std::string> dataCalls;
  } cases[] = {
      {"a list with elements", true, true, {"delete-all", "last-action 6", "serialize"}, {"data SpecialPagesSummary"}},
      {"an empty list", true, false, {"delete-all"}, {}},
      {"no list", false, true, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetSPListSource(c.registered ? +[](int id) -> ISPList* { return id == 0 ? g_list : nullptr; } : nullptr);
    list.held = c.held;
    list.calls.clear();
    data_.calls.clear();
    CUICmd_DefaultAll command(&data_, kDocumentSheet);
    command.ResetFeatures({"SpecialPagesSummary"}, true);
    EXPECT_EQ(list.calls, c.listCalls);
    EXPECT_EQ(data_.calls, c.dataCalls);
  }
  // Elements that do not fit give no value: nothing is stored.
  SetSPListSource(+[](int) -> ISPList* { return g_list; });
  list.held = true;
  list.value.clear();
  data_.calls.clear();
  CUICmd_DefaultAll(&data_, kDocumentSheet).ResetFeatures({"SpecialPagesSummary"}, true);
  EXPECT_TRUE(data_.calls.empty());
  SetSPListSource(nullptr);
  g_list = nullptr;
}

// Two descriptions whose sheets have different tabs: a tab's reset takes in its children only by
// its own description's tab list.
TEST_F(UICommandTest, APageResetLooksTabsUpInItsOwnDescription) {
  CCommandData first;
  first.tabs["DOCPROP"] = {"TAB_T001_First"};
  first.children["TAB_T001_First"] = {"DLG_D001_Child"};
  AddPage(first, "TAB_T001_First", {});
  AddPage(first, "DLG_D001_Child", {"A"});
  first.Feature("A", "a0", "a1");
  CUICmd_Default(&first, kDocumentSheet, "TAB_T001_First").Execute();
  EXPECT_EQ(first.values["A"], "a0");

  CCommandData second;
  second.tabs["DOCPROP"] = {"TAB_T002_Second"};
  second.children["TAB_T002_Second"] = {"DLG_D002_Child"};
  AddPage(second, "TAB_T002_Second", {});
  AddPage(second, "DLG_D002_Child", {"B"});
  second.Feature("B", "b0", "b1");
  CUICmd_Default(&second, kDocumentSheet, "TAB_T002_Second").Execute();
  EXPECT_EQ(second.values["B"], "b0");

  // A page language that keeps to the page itself: the tab's children are not taken in.
  CCommandData qnt;
  qnt.tabs["DOCPROP"] = {"TAB_T003_Qnt"};
  qnt.children["TAB_T003_Qnt"] = {"DLG_D003_Child"};
  AddPage(qnt, "TAB_T003_Qnt", {});
  AddPage(qnt, "DLG_D003_Child", {"C"});
  qnt.Feature("C", "c0", "c1");
  qnt.values["PDLKind"] = "QNT";
  CUICmd_Default(&qnt, kDocumentSheet, "TAB_T003_Qnt").Execute();
  EXPECT_EQ(qnt.values["C"], "c1");
}

// On the sample printer, through its own model and rules.
class UICommandSampleTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    SampleDataMgrTest::SetUp();
    if (!HasFatalFailure()) Manager().LoadSettings(printer_, 0, true, false);
  }
  std::string Value(const std::string& feature) {
    std::string value;
    data_.GetValue(feature, value);
    return value;
  }
  CSystemUIInfo context_{nullptr, nullptr, nullptr, kDocumentSheet};
};

// A dialog whose run changes settings of the real model and ends with a chosen code.
class CSampleDialog : public CDspDlg {
 public:
  CSampleDialog(CSystemUIInfo* context, IDataMgr_UI* data, std::string layout, Pairs changes, INT_PTR answer)
      : CDspDlg(context, data, std::move(layout), true), data_(data), changes_(std::move(changes)), answer_(answer) {}
  INT_PTR Open() override {
    for (const auto& [feature, option] : changes_) EXPECT_EQ(data_->SetValue(feature, option), S_OK) << feature;
    return answer_;
  }

 private:
  IDataMgr_UI* data_;
  Pairs changes_;
  INT_PTR answer_;
};

TEST_F(UICommandSampleTest, ACancelledSecurePrintDialogWithAnEmptyUserIdFallsBackToNormalPrint) {
  struct Case {
    const char* userId;
    const char* jobType;
  } cases[] = {{"", "NormalPrint"}, {"alice", "SecurePrint"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.userId);
    ASSERT_EQ(data_.SetValue("JobType", "SecurePrint"), S_OK);
    ASSERT_EQ(data_.SetValue("SecurePrintUserID", c.userId), S_OK);
    // The user types an id and cancels: the restore brings back the id the dialog opened with.
    CSampleDialog dialog(&context_, &data_, "DLG_D002_SecurePrint",
                         {{"Orientation", "Landscape"}, {"SecurePrintUserID", "bob"}}, IDCANCEL);
    EXPECT_EQ(CUICmd_OpenDlg_JobType(&dialog, &data_, "DLG_D002_SecurePrint").Execute(), IDCANCEL);
    EXPECT_EQ(Value("SecurePrintUserID"), c.userId);
    EXPECT_EQ(Value("Orientation"), "Portrait");
    EXPECT_EQ(Value("JobType"), c.jobType);
  }
}

// The Basic tab's reset takes in the job notification dialog below it (a device that is not QNT's);
// its address goes back to its empty default, as every reset text does.
TEST_F(UICommandSampleTest, ResetsPutTextsBackToTheirEmptyDefaults) {
  ASSERT_EQ(data_.SetValue("PDLKind", "PCL"), S_OK);
  const auto change = [&] {
    ASSERT_EQ(data_.SetValue("Orientation", "Landscape"), S_OK);
    ASSERT_EQ(data_.SetValue("MailNotify", "On"), S_OK);
    ASSERT_EQ(data_.SetCurrentOptionW("EMailAddress", u"me@example.com"), S_OK);
    ASSERT_EQ(data_.SetCurrentOptionW("SecurePrintUserID", u"alice"), S_OK);
  };
  change();
  EXPECT_EQ(CUICmd_Default(&data_, kDocumentSheet, "TAB_T013_Basic").Execute(), 1);
  EXPECT_EQ(Value("Orientation"), "Portrait");
  EXPECT_EQ(Value("MailNotify"), "Off");
  EXPECT_EQ(Value("EMailAddress"), "");
  EXPECT_EQ(Value("SecurePrintUserID"), "alice") << "on no page of the tab";

  change();
  EXPECT_EQ(CUICmd_DefaultAll(&data_, kDocumentSheet).Execute(), 1);
  EXPECT_EQ(Value("Orientation"), "Portrait");
  EXPECT_EQ(Value("MailNotify"), "Off");
  EXPECT_EQ(Value("EMailAddress"), "");
  EXPECT_EQ(Value("SecurePrintUserID"), "");
}

// The device sheet's reset of everything touches only the printer's properties; the document
// sheet's leaves them alone.
TEST_F(UICommandSampleTest, ResetAllKeepsToTheSheetsKind) {
  for (int sheet : {kDocumentSheet, kDeviceSheet}) {
    SCOPED_TRACE(sheet);
    ASSERT_EQ(data_.SetValue("Finisher", "Installed"), S_OK);
    ASSERT_EQ(data_.SetValue("HardDisk", "True"), S_OK);
    ASSERT_EQ(data_.SetValue("Orientation", "Landscape"), S_OK);
    EXPECT_EQ(CUICmd_DefaultAll(&data_, sheet).Execute(), 1);
    const bool device = sheet == kDeviceSheet;
    EXPECT_EQ(Value("Finisher"), device ? "None" : "Installed");
    EXPECT_EQ(Value("HardDisk"), device ? "False" : "True");
    EXPECT_EQ(Value("Orientation"), device ? "Landscape" : "Portrait");
  }
}

TEST_F(UICommandSampleTest, ACancelledMailDialogWithoutAnAddressTurnsTheNotificationOff) {
  struct Case {
    const char* address;
    const char* notify;
  } cases[] = {{"", "Off"}, {"me@example.com", "On"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    ASSERT_EQ(data_.SetValue("MailNotify", "On"), S_OK);
    ASSERT_EQ(data_.SetValue("EMailAddress", c.address), S_OK);
    CSampleDialog dialog(&context_, &data_, "DLG_D050_JobNotification", {}, IDCANCEL);
    EXPECT_EQ(CUICmd_OpenDlg_EmailJobConfirmation(&dialog, &data_).Execute(), IDCANCEL);
    EXPECT_EQ(Value("MailNotify"), c.notify);
  }
}

// The pseudo features that stand for an event or a view are no user setting; every other name is.
TEST(UserSettingFeatureTest, OnlyThePseudoFeaturesAreNoUserSetting) {
  for (const char* pseudo : {"DocProp", "PrintPositionBitmap", "PJLOutputBin", "OpenAdvancedPaperSelection",
                             "PageLayout_Poster"})
    EXPECT_FALSE(IsUserSettingFeature(pseudo)) << pseudo;
  for (const char* feature : {"Duplex", "PaperSize", "OutputBin", "PageLayout", "docprop", ""})
    EXPECT_TRUE(IsUserSettingFeature(feature)) << feature;
}

}  // namespace
}  // namespace Qvpf
