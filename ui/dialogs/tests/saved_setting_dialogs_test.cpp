// The save and load dialogs of the PostScript host over the sample printer, as a user runs them:
// what OK refuses and where the focus goes, what a name typed becomes, the list of saved names and
// the delete button, and what a load puts right.
#include "ui/dialogs/saved_setting_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/settings/stores/current_user_reg_access.h"
#include "framework/settings/stores/favorite_reg_info.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/base/utf.h"
#include "platform/machine/machine.h"
#include "platform/user/dialog_script.h"
#include "platform/user/recorder.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/open_dlg_command.h"
#include "ui/dialogs/tests/sample_dialog_fixture.h"
#include "ui/core/tests/scripted_sheet_data.h"
#include "ui/dialogs/dialog_classes.h"

namespace Qvpf {
namespace {

constexpr char kSave[] = "DLG_D018_SaveSetting";
constexpr char kLoad[] = "DLG_D019_LoadSetting";

class SavedSettingDialogsTest : public test::SampleDialogTest {
 protected:
  void SetUp() override {
    // The dialogs belong to the PostScript host.
    core_ = qv::spooler::CoreKind::PostScript;
    SampleDialogTest::SetUp();
    if (HasFatalFailure()) return;
    data_.SetPrinterHandle(printer_);
    qv::user::Recorder::SetWanted(qv::user::kDialogDumpCall);
    context_.SetPermission(true);
  }
  void TearDown() override {
    qv::user::Recorder::SetWanted("");
    SampleDialogTest::TearDown();
  }

  std::u16string Name() {
    std::u16string value;
    data_.GetCurrentOptionW("SettingName", value);
    return value;
  }
  std::u16string Text(UINT id) {
    std::u16string text;
    data_.GetResourceString(id, text);
    return text;
  }
  // Saves the settings in force under each name.
  void SaveAs(const std::vector<std::u16string>& names) {
    for (const auto& name : names) {
      ASSERT_EQ(SetTextValue(&data_, "SettingName", name), S_OK);
      ASSERT_EQ(data_.SaveSettings(printer_, 5), S_OK);
    }
    ASSERT_EQ(SetTextValue(&data_, "SettingName", u""), S_OK);
  }
  std::vector<std::u16string> Saved() {
    CFavoriteRegInfo names(printer_);
    std::vector<std::u16string> all;
    for (size_t i = 0; i < names.GetCount(); ++i) all.push_back(names.GetName(i));
    return all;
  }
  int Open(const char* dialog, const std::string& steps, const std::string& answers = "") {
    return Run(data_, dialog, steps, answers);
  }
  // Runs the dialog over `data`, which answers for the sample printer as the fixture's data does.
  int OpenOver(CDataMgr& data, const char* dialog, const std::string& steps, const std::string& answers = "") {
    data.SetModelMgr(&Manager());
    data.SetLayoutHandler(&layout_);
    data.SetCstHandler(cst_.get());
    data.SetResourceHandler(resources_.get());
    data.SetPrinterHandle(printer_);
    return Run(data, dialog, steps, answers);
  }
  int Run(IDataMgr_UI& data, const char* dialog, const std::string& steps, const std::string& answers) {
    qv::user::Recorder::Clear();
    qv::Machine::Current().SetKnob(qv::user::kDialogScript, steps);
    qv::user::Recorder::SetMessageBoxScript(answers);
    ActionDialog request;
    request.layout = dialog;
    return opener_.OpenActionDialog(&context_, &data, request);
  }
  // The message boxes shown, in order: title, then text.
  std::vector<std::pair<std::u16string, std::u16string>> Boxes() {
    std::vector<std::pair<std::u16string, std::u16string>> boxes;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && call.texts.size() > 1) boxes.emplace_back(call.texts[1], call.texts[0]);
    return boxes;
  }
  std::vector<std::u16string> Titles() {
    std::vector<std::u16string> titles;
    for (const auto& box : Boxes()) titles.push_back(box.first);
    return titles;
  }
  // The dialog's window dump as it ended.
  std::string Dump() {
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == qv::user::kDialogDumpCall && call.texts.size() == 2) return qv::Utf16ToUtf8(call.texts[1]);
    return {};
  }
  // The line of the dump about item `id`.
  std::string DumpLine(int id) {
    std::istringstream dump(Dump());
    const std::string key = std::to_string(id) + " ";
    for (std::string line; std::getline(dump, line);) {
      const auto start = line.find_first_not_of(' ');
      if (start != std::string::npos && line.compare(start, key.size(), key) == 0) return line;
    }
    return {};
  }
  int FocusAtEnd() {
    std::istringstream dump(Dump());
    for (std::string line; std::getline(dump, line);)
      if (line.find(" focus") != std::string::npos) return std::atoi(line.c_str() + line.find_first_not_of(' '));
    return 0;
  }

  CDspDialogOpener opener_;
};

// The limits as the description gives them; what is missing or unreadable limits to nothing.
class CLimitsData : public test::CScriptedSheetData {
 public:
  std::map<std::string, std::string> lengths;  // "*MaxLength:" / "*MinLength:" of "SettingName"
  std::vector<std::string> slots;              // the options of "SettingNameSelect"
  HRESULT GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                            std::vector<std::string>& out) override {
    auto it = lengths.find(keyword);
    if (feature != "SettingName" || it == lengths.end()) return E_FAIL;
    out = {it->second};
    return S_OK;
  }
  using CScriptedSheetData::EnumOptions;
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& names, int) override {
    if (feature != "SettingNameSelect") return E_FAIL;
    names = slots;
    return S_OK;
  }
};

TEST(FavoriteUIInfoTest, LimitsComeFromTheDescriptionAndMissingOnesAreZero) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> lengths;
    std::vector<std::string> slots;
    unsigned maxLength, minLength, capacity;
  };
  const Case cases[] = {
      {"the sample's", {{"*MaxLength:", "20"}, {"*MinLength:", "1"}}, {"N", "1", "2", "3", "4", "5"}, 20, 1, 5},
      // Without a usable maximum, the longest name a saved setting's key holds (63 characters).
      {"none given", {}, {}, 63, 0, 0},
      {"a zero maximum and one slot", {{"*MaxLength:", "0"}}, {"N"}, 63, 0, 0},
      {"texts that are no numbers", {{"*MaxLength:", "20x"}, {"*MinLength:", "-1"}}, {"N", "1"}, 63, 0, 1},
      {"a number past any text", {{"*MaxLength:", "99999999999"}}, {}, 63, 0, 0},
      {"more than a key holds", {{"*MaxLength:", "64"}}, {}, 63, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CLimitsData data;
    data.lengths = c.lengths;
    data.slots = c.slots;
    CFavoriteUIInfo limits(&data, 1532);
    EXPECT_EQ(limits.GetControlID(), 1532u);
    EXPECT_EQ(limits.GetMaxLength(), c.maxLength);
    EXPECT_EQ(limits.GetMinLength(), c.minLength);
    EXPECT_EQ(limits.GetCapacity(), c.capacity);
    EXPECT_TRUE(limits.NeedsRefill());
  }
}

std::vector<std::u16string> Numbered(int count) {
  std::vector<std::u16string> names;
  for (int i = 1; i <= count; ++i) names.push_back(u"Name " + qv::Utf8ToUtf16(std::to_string(i)));
  return names;
}

// Three ideographic spaces: blanks a script keeps (it trims its steps' ASCII blanks).
constexpr char kBlanks[] = "\u3000\u3000\u3000";
// The focus ends in the name box's edit field.
constexpr int kNameEdit = 1001;

TEST_F(SavedSettingDialogsTest, SaveRefusesWithItsMessageAndFocusOrSavesUnderTheName) {
  const std::u16string lengthTitle = Text(4016), fullTitle = Text(4018), overwriteTitle = Text(4020);
  ASSERT_FALSE(lengthTitle.empty());
  ASSERT_NE(fullTitle, overwriteTitle);
  struct Case {
    const char* what;
    std::vector<std::u16string> saved;
    std::string steps, answers;
    std::vector<std::u16string> titles;
    int answer;
    int focus;  // 0: not checked
    std::u16string savedAfter;  // empty: the list is unchanged
  };
  const std::vector<std::u16string> two = {u"One", u"Mine"};
  const std::string type = "type:#1532=";
  const Case cases[] = {
      {"nothing typed: the save button stays disabled", {}, "ok;cancel", "", {}, 2, 0, u""},
      {"blanks only", {}, type + kBlanks + ";ok;cancel", "", {lengthTitle}, 2, kNameEdit, u""},
      {"the no-name entry's text", {}, type + "<New Setting>;ok;cancel", "", {lengthTitle}, 2, kNameEdit, u""},
      {"a new name with room", two, type + "Fresh;ok", "", {}, 1, 0, u"Fresh"},
      {"a saved name, cancelled", two, type + "Mine;ok;cancel", "IDCANCEL", {overwriteTitle}, 2, kNameEdit, u""},
      {"a saved name, confirmed", two, type + "Mine;ok", "IDOK", {overwriteTitle}, 1, 0, u""},
      {"a new name with the list full", Numbered(5), type + "Sixth;ok;cancel", "", {fullTitle}, 2, kNameEdit, u""},
      {"a saved name with the list full", Numbered(5), type + "Name 3;ok", "IDOK", {overwriteTitle}, 1, 0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& name : Saved()) CFavoriteRegInfo(printer_).Delete(name);
    SaveAs(c.saved);
    EXPECT_EQ(Open(kSave, c.steps, c.answers), c.answer);
    EXPECT_EQ(Titles(), c.titles);
    if (c.focus) {
      EXPECT_EQ(FocusAtEnd(), c.focus);
    }
    std::vector<std::u16string> expected = c.saved;
    if (!c.savedAfter.empty()) expected.push_back(c.savedAfter);
    std::vector<std::u16string> saved = Saved();
    std::sort(saved.begin(), saved.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(saved, expected);
  }
  // The full list's message gives the capacity.
  for (const auto& name : Saved()) CFavoriteRegInfo(printer_).Delete(name);
  SaveAs(Numbered(5));
  Open(kSave, type + "Sixth;ok;cancel");
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].second.find(u"5"), std::u16string::npos) << qv::Utf16ToUtf8(Boxes()[0].second);
}

// An overwrite stores the settings in force under the name: a later load of it brings them back.
TEST_F(SavedSettingDialogsTest, AConfirmedOverwriteStoresTheSettingsInForce) {
  Set("StapleInMenu", "Staple1");
  SaveAs({u"Mine"});
  Set("StapleInMenu", "Off");
  EXPECT_EQ(Open(kSave, "type:#1532=Mine;ok", "IDOK"), 1);
  Set("StapleInMenu", "Staple1");
  ASSERT_EQ(SetTextValue(&data_, "SettingName", u"Mine"), S_OK);
  data_.LoadSettings(printer_, 5, false, false);
  EXPECT_EQ(Get("StapleInMenu"), "Off");
}

// A name typed is taken when the box is left: an invalid one is answered at once and the last valid
// name comes back; typing never goes past the maximum length.
TEST_F(SavedSettingDialogsTest, ATypedNameIsCheckedOnLeavingTheBoxAndCutToTheMaximum) {
  // Refused: blanks only, and characters outside the name's code range (a double quote, a
  // half-width katakana, which the device code page has as a single byte outside the range).
  for (const char* refused : {kBlanks, "\\ \\ \\ ", "Bad\"Name", "Half\uFF71"}) {
    SCOPED_TRACE(refused);
    for (const auto& name : Saved()) CFavoriteRegInfo(printer_).Delete(name);
    EXPECT_EQ(Open(kSave, "type:#1532=Valid;focus:#1;type:#1532=" + std::string(refused) + ";focus:#1;ok"), 1);
    EXPECT_EQ(Titles(), std::vector<std::u16string>{Text(4016)});
    EXPECT_EQ(Saved(), std::vector<std::u16string>{u"Valid"});
  }
  for (const auto& name : Saved()) CFavoriteRegInfo(printer_).Delete(name);

  // Eleven double-byte characters are 22 bytes in the device code page: typing stops at ten.
  std::string eleven;
  for (int i = 0; i < 11; ++i) eleven += "\u540D";
  EXPECT_EQ(Open(kSave, "type:#1532=" + eleven + ";ok"), 1);
  EXPECT_EQ(Titles(), std::vector<std::u16string>{});
  EXPECT_EQ(Saved(), std::vector<std::u16string>{std::u16string(10, u'\u540D')});
  for (const auto& name : Saved()) CFavoriteRegInfo(printer_).Delete(name);

  EXPECT_EQ(Open(kSave, "type:#1532=ABCDEFGHIJKLMNOPQRSTUVWXY;ok"), 1);
  EXPECT_EQ(Titles(), std::vector<std::u16string>{});
  size_t index = 0;
  EXPECT_TRUE(CFavoriteRegInfo(printer_).FindName(u"ABCDEFGHIJKLMNOPQRST", index));

  // Alt+D (the delete button's key) checks the typed name first and keeps the focus on a bad one.
  EXPECT_EQ(Open(kSave, "type:#1532=" + std::string(kBlanks) + ";key:#1532=Alt+D;cancel"), 2);
  EXPECT_EQ(Titles(), std::vector<std::u16string>{Text(4016)});
  EXPECT_EQ(FocusAtEnd(), kNameEdit);
}

TEST_F(SavedSettingDialogsTest, TheListHoldsTheCapacityOfNamesAndTheNoNameEntry) {
  SaveAs(Numbered(7));
  const std::vector<std::u16string> saved = Saved();
  ASSERT_EQ(saved.size(), 7u);
  std::string items = "items";
  for (size_t i = 0; i < 5; ++i) items += " \"" + qv::Utf16ToUtf8(saved[i]) + "\"";
  Open(kSave, "cancel");
  EXPECT_NE(DumpLine(1532).find(items + " \"<New Setting>\""), std::string::npos) << DumpLine(1532);
  // The save dialog starts without a name and with its save button disabled.
  EXPECT_NE(DumpLine(1).find("disabled"), std::string::npos) << DumpLine(1);

  // Picking a name names the setting, which the delete button may then delete; the no-name entry
  // empties the name.
  Open(kLoad, "select:#1536=#1;cancel");
  EXPECT_NE(DumpLine(1536).find("*\"" + qv::Utf16ToUtf8(saved[1]) + "\""), std::string::npos) << DumpLine(1536);
  EXPECT_EQ(DumpLine(1538).find("disabled"), std::string::npos) << DumpLine(1538);
  Open(kSave, "select:#1532=#1;select:#1532=#5;cancel");
  EXPECT_EQ(DumpLine(1532).find("1532 ComboBox \"\""), DumpLine(1532).find_first_not_of(' ')) << DumpLine(1532);
  EXPECT_NE(DumpLine(1535).find("disabled"), std::string::npos) << DumpLine(1535);
}

TEST_F(SavedSettingDialogsTest, DeleteWorksOnlyOnASavedNameAndRefillsTheList) {
  SaveAs(Numbered(6));
  const std::vector<std::u16string> saved = Saved();
  // A typed name that is not saved leaves the button disabled: a click asks nothing.
  Open(kSave, "type:#1532=Unsaved;focus:#1;click:#1535;cancel");
  EXPECT_EQ(Titles(), std::vector<std::u16string>{});
  EXPECT_NE(DumpLine(1535).find("disabled"), std::string::npos) << DumpLine(1535);
  EXPECT_EQ(Saved().size(), 6u);

  // Cancel on the question keeps the entry; OK removes its key and the list shows the others.
  Open(kSave, "select:#1532=#0;click:#1535;cancel", "IDCANCEL");
  EXPECT_EQ(Titles(), std::vector<std::u16string>{Text(4022)});
  EXPECT_EQ(Saved().size(), 6u);
  Open(kSave, "select:#1532=#0;click:#1535;cancel", "IDOK");
  EXPECT_EQ(Titles(), std::vector<std::u16string>{Text(4022)});
  const std::vector<std::u16string> left = Saved();
  ASSERT_EQ(left.size(), 5u);
  size_t index = 0;
  EXPECT_FALSE(CFavoriteRegInfo(printer_).FindName(saved[0], index));
  std::string items = "items";
  for (const auto& name : left) items += " \"" + qv::Utf16ToUtf8(name) + "\"";
  EXPECT_NE(DumpLine(1532).find(items + " *\"<New Setting>\""), std::string::npos) << DumpLine(1532);
}

// A customised build that locks the security kit, and whose opening rules take the staple off
// transparencies (as they take two-sided printing off): an entry saved with both loads with changes.
class SavedSettingLoadTest : public SavedSettingDialogsTest {
 protected:
  std::filesystem::path DriverFolder() override {
    const std::filesystem::path copy = CustomisedSampleDriver("customised", "SecurityKit");
    const std::filesystem::path description = copy / "qvsample.dxd";
    std::stringstream read;
    read << std::ifstream(description, std::ios::binary).rdbuf();
    std::string text = read.str();
    const std::string rule = "    *Constraint: (PaperType.Transparency, NORMAL, NONE)\r\n";
    const std::size_t at = text.find(rule);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
      text.insert(at + rule.size(), "    *Constraint: (DocProp:OPEN, SILENTCHANGE, StapleInMenu.Off)\r\n");
    // One more device setting locked by the build.
    Lock(text, "UniversalEmphasisPrint");
    std::ofstream(description, std::ios::binary | std::ios::trunc) << text;
    return copy;
  }
  static void Lock(std::string& text, const std::string& feature) {
    const std::string open = "*Feature: " + feature + "\r\n{\r\n";
    const std::size_t at = text.find(open);
    ASSERT_NE(at, std::string::npos) << feature;
    text.insert(at + open.size(), "    *CustomizeFlag: NotChange\r\n");
  }
  // Writes a value into a saved entry as another driver version might have left it.
  void WriteIntoEntry(const std::u16string& name, const std::u16string& feature, const std::u16string& value) {
    std::u16string path;
    ASSERT_TRUE(GetPerUserPrinterKeyPath(printer_, path));
    ASSERT_TRUE(CCurrentUserRegAccess(path + u"\\" + MakeFavoriteSubKey(name)).SetStringValue(feature, value));
  }
  std::u16string ReadFromEntry(const std::u16string& name, const std::u16string& feature) {
    std::u16string path, value;
    if (!GetPerUserPrinterKeyPath(printer_, path)) return u"(no key)";
    if (!CCurrentUserRegAccess(path + u"\\" + MakeFavoriteSubKey(name)).QueryStringValue(feature, value))
      return u"(no value)";
    return value;
  }
};

// The locked printer feature is set to its default first (112), then the change is listed (59);
// OK stores the corrected value in the entry, Cancel leaves the entry as it was.
TEST_F(SavedSettingLoadTest, LoadListsWhatTheRulesChangedAndOkSavesTheCorrection) {
  const std::u16string lockedTitle = Text(4166), changedTitle = Text(4139);
  ASSERT_NE(lockedTitle, changedTitle);
  std::u16string staple;
  ASSERT_TRUE(data_.GetFeatureDisplayName("StapleInMenu", staple));
  for (const char* answer : {"IDCANCEL", "IDOK"}) {
    SCOPED_TRACE(answer);
    for (const auto& name : Saved()) CFavoriteRegInfo(printer_).Delete(name);
    Set("PaperType", "Transparency");
    Set("StapleInMenu", "Staple1");
    SaveAs({u"Clash"});
    Set("PaperType", "Plain");
    WriteIntoEntry(u"Clash", u"UniversalEmphasisPrint", u"UnderlineRedText");
    EXPECT_EQ(Open(kLoad, "select:#1536=Clash;ok", std::string("IDOK,") + answer), 1);
    ASSERT_EQ(Titles(), (std::vector<std::u16string>{lockedTitle, changedTitle}));
    EXPECT_NE(Boxes()[1].second.find(u"Clash"), std::u16string::npos);
    EXPECT_NE(Boxes()[1].second.find(staple), std::u16string::npos) << qv::Utf16ToUtf8(Boxes()[1].second);
    // A setting the build locks keeps its default whatever the entry holds.
    EXPECT_EQ(Get("UniversalEmphasisPrint"), "None");
    EXPECT_EQ(Get("PaperType"), "Transparency");
    EXPECT_EQ(Get("StapleInMenu"), "Off");
    EXPECT_EQ(Name(), u"Clash");
    // What the entry's key holds now.
    EXPECT_EQ(ReadFromEntry(u"Clash", u"StapleInMenu"), std::string(answer) == "IDOK" ? u"Off" : u"Staple1");
  }
  // With nothing to put right, a load shows only the reset of the locked feature.
  for (const auto& name : Saved()) CFavoriteRegInfo(printer_).Delete(name);
  Set("PaperType", "Plain");
  SaveAs({u"Plain"});
  EXPECT_EQ(Open(kLoad, "select:#1536=Plain;ok"), 1);
  EXPECT_EQ(Titles(), std::vector<std::u16string>{lockedTitle});
}

// OK on the no-name entry loads nothing: the settings in force stay, and the dialog closes.
TEST_F(SavedSettingDialogsTest, LoadOnTheNoNameEntryKeepsTheSettingsInForce) {
  SaveAs({u"Mine"});
  Set("StapleInMenu", "Staple1");
  Set("Collate", "Off");
  EXPECT_EQ(Open(kLoad, "select:#1536=#1;ok"), 1);
  EXPECT_EQ(Titles(), std::vector<std::u16string>{});
  EXPECT_EQ(Get("StapleInMenu"), "Staple1");
  EXPECT_EQ(Get("Collate"), "Off");
  EXPECT_EQ(Name(), u"");
}

// An entry written under a name the rules now refuse is not loaded: the name is answered with the
// length message and the dialog stays.
TEST_F(SavedSettingDialogsTest, LoadRefusesAStoredNameTheRulesNowRefuse) {
  SaveAs({u"Bad\"Name"});
  EXPECT_EQ(Open(kLoad, "select:#1536=#0;ok;cancel"), 2);
  EXPECT_EQ(Titles(), std::vector<std::u16string>{Text(4016)});
}

// A description that gives the name no maximum length and the printer no room for saved settings.
class SavedSettingBareLimitsTest : public SavedSettingDialogsTest {
 protected:
  std::filesystem::path DriverFolder() override {
    const std::filesystem::path copy = SampleDriverCopy("bare");
    std::stringstream part;
    part << std::ifstream(copy / "qvsample_savedsettings.inc", std::ios::binary).rdbuf();
    std::string include = part.str();
    for (const std::string line : {"    *MaxLength: 20\r\n", "    *Option: Slot1 { *Name: \"1\" }\r\n",
                                   "    *Option: Slot2 { *Name: \"2\" }\r\n", "    *Option: Slot3 { *Name: \"3\" }\r\n",
                                   "    *Option: Slot4 { *Name: \"4\" }\r\n", "    *Option: Slot5 { *Name: \"5\" }\r\n"}) {
      const std::size_t at = include.find(line);
      EXPECT_NE(at, std::string::npos) << line;
      if (at != std::string::npos) include.erase(at, line.size());
    }
    std::ofstream(copy / "qvsample_savedsettings.inc", std::ios::binary | std::ios::trunc) << include;
    return copy;
  }
};

// Without a maximum a long name is still taken whole; without room every new name is refused with
// the full-list message giving 0.
TEST_F(SavedSettingBareLimitsTest, NoMaximumTakesLongNamesAndNoRoomRefusesNewOnes) {
  const std::string longName = "A name of thirty characters..";
  EXPECT_EQ(Open(kSave, "type:#1532=" + longName + "x;focus:#1;ok;cancel"), 2);
  ASSERT_EQ(Titles(), std::vector<std::u16string>{Text(4018)});
  EXPECT_NE(Boxes()[0].second.find(u"0"), std::u16string::npos) << qv::Utf16ToUtf8(Boxes()[0].second);
  EXPECT_NE(DumpLine(1532).find(longName + "x"), std::string::npos) << DumpLine(1532);
  EXPECT_EQ(Saved(), std::vector<std::u16string>{});
}

// A data manager whose saves fail, as they do when the user's registry cannot be written.
class CFailingSaveDataMgr : public CDataMgr {
 public:
  HRESULT SaveSettings(HANDLE, int) override { return E_FAIL; }
};

// A save that fails is told to the user, and the dialog stays for another try or Cancel.
TEST_F(SavedSettingDialogsTest, AFailedSaveIsToldAndTheDialogStays) {
  CFailingSaveDataMgr failing;
  EXPECT_EQ(OpenOver(failing, kSave, "type:#1532=Mine;ok;cancel"), 2);
  const std::u16string title = Text(4168);
  ASSERT_FALSE(title.empty());
  EXPECT_EQ(Titles(), std::vector<std::u16string>{title});
  EXPECT_EQ(FocusAtEnd(), kNameEdit);
}

// The no-name entry with settings the rules put right: they are corrected, and no save is offered,
// since there is no entry to save the correction under.
TEST_F(SavedSettingLoadTest, LoadOnTheNoNameEntryCorrectsWithoutOfferingASave) {
  SaveAs({u"Mine"});
  Set("PaperType", "Transparency");
  Set("StapleInMenu", "Staple1");
  EXPECT_EQ(Open(kLoad, "select:#1536=#1;ok", "IDOK,IDOK"), 1);
  EXPECT_EQ(Titles(), std::vector<std::u16string>{Text(4166)});
  EXPECT_EQ(Get("StapleInMenu"), "Off");
  EXPECT_EQ(Saved(), std::vector<std::u16string>{u"Mine"});
}

// The sample's data whose saved entry named by "SettingName" goes after its first load, as when
// another program of the user's deletes it while it is being read.
class CVanishingEntryDataMgr : public CDataMgr {
 public:
  int LoadSettings(HANDLE printer, int storeKind, bool markLoaded, bool reset) override {
    const int loaded = CDataMgr::LoadSettings(printer, storeKind, markLoaded, reset);
    std::u16string name;
    if (storeKind == 5 && GetCurrentOptionW("SettingName", name) == S_OK && !name.empty())
      CFavoriteRegInfo(printer).Delete(name);
    return loaded;
  }
};

// An entry gone since the list was read is not reported as loaded: the user is told, and the dialog
// stays on its list read again; its Cancel leaves the settings in force.
TEST_F(SavedSettingDialogsTest, AnEntryGoneSinceTheListWasReadIsToldAndLoadsNothing) {
  Set("StapleInMenu", "Staple1");
  SaveAs({u"Mine", u"Other"});
  Set("StapleInMenu", "Off");
  const std::u16string notLoaded = Text(4176);
  ASSERT_FALSE(notLoaded.empty());
  CVanishingEntryDataMgr vanishing;
  EXPECT_EQ(OpenOver(vanishing, kLoad, "select:#1536=Mine;ok;focus:#1536;cancel"), 2);
  EXPECT_EQ(Titles(), std::vector<std::u16string>{notLoaded});
  EXPECT_EQ(Get("StapleInMenu"), "Off");
  EXPECT_EQ(Saved(), std::vector<std::u16string>{u"Other"});
  EXPECT_EQ(Dump().find("Mine"), std::string::npos) << Dump();
}

// A correction the user agreed to save but that could not be written is told; the corrected
// settings stay in force, and the entry keeps what it held.
TEST_F(SavedSettingLoadTest, ACorrectionThatCannotBeSavedIsTold) {
  Set("PaperType", "Transparency");
  Set("StapleInMenu", "Staple1");
  SaveAs({u"Clash"});
  Set("PaperType", "Plain");
  CFailingSaveDataMgr failing;
  EXPECT_EQ(OpenOver(failing, kLoad, "select:#1536=Clash;ok", "IDOK,IDOK"), 1);
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{Text(4166), Text(4139), Text(4168)}));
  EXPECT_EQ(Get("StapleInMenu"), "Off");
  EXPECT_EQ(ReadFromEntry(u"Clash", u"StapleInMenu"), u"Staple1");
}

}  // namespace
}  // namespace Qvpf
