// Menus: how a menu tidies its separators and hands out command ids, what the option, action, help
// and version items show and do, the tray menu's texts and choice, the drop-down's padding, and the
// layouts that must not break a menu.
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "platform/base/utf.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_model.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/menu.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/menu_items.h"
#include "ui/controls/menu_paper_in_device.h"
#include "ui/core/ctrlbase/ctr_creator.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

// The table data with the number, silent and rule roads the menus write through.
class CMenuData : public test::CControlData {
 public:
  std::map<std::string, LONG> numbers;
  std::vector<std::string> changes;  // "FEATURE=OPTION", silent ones marked "(silent)"
  std::string failSilently;          // a feature whose silent change fails
  std::string failNumber;            // a feature whose number cannot be stored

  using CControlData::ChangeOption;
  bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler*,
                    CCstMessageCreator*) override {
    changes.push_back(feature + "=" + option);
    values[feature] = option;
    return true;
  }
  bool ChangeOptionSilently(const std::string& feature, const std::string& option, ICstHandler*) override {
    if (feature == failSilently) return false;
    changes.push_back(feature + "=" + option + " (silent)");
    values[feature] = option;
    return true;
  }
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    auto it = numbers.find(feature);
    if (it == numbers.end()) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT SetCurrentOptionInt(const std::string& feature, int value) override {
    if (feature == failNumber) return E_INVALIDARG;
    numbers[feature] = value;
    changes.push_back(feature + "=" + std::to_string(value));
    return S_OK;
  }
};

// Records the dialogs an action opens.
class CRecordingOpener : public IDialogOpener {
 public:
  std::vector<std::string> opened;
  int OpenActionDialog(CSystemUIInfo*, IDataMgr_UI*, const ActionDialog& request) override {
    opened.push_back(request.layout);
    return 1;
  }
};

// A context whose help file the test names.
class CHelpContext : public CSystemUIInfo {
 public:
  explicit CHelpContext(OEMUIPSPARAM* params) : CSystemUIInfo(nullptr, params, nullptr, kDocumentSheet) {}
  std::u16string helpFile;
  bool GetHelpFile(std::u16string& path) override {
    path = helpFile;
    return !path.empty();
  }
};

class MenuEntryTest : public qv::test::MachineTest {
 protected:
  MenuEntryTest() {
    RegisterControlClasses();
    data_.strings[4] = u"...";
    data_.features["Duplex"] = {u"&Two-Sided", {}, {{"None", u"Off"}, {"Long", u"Long Edge"}, {"Short", u"Short Edge"}}};
    data_.values["Duplex"] = "Long";
  }

  // A menu item over `feature` named `item`.
  void Item(const std::string& item, const std::string& feature) {
    data_.layouts[item] = {25, {}, {}, ""};
    data_.itemFeatures[item] = feature;
  }
  void Separator(const std::string& item) { data_.layouts[item] = {26, {}, {}, ""}; }
  void Menu(const std::string& item, std::list<std::string> children, const std::string& feature = "Duplex") {
    data_.layouts[item] = {24, {}, std::move(children), ""};
    data_.itemFeatures[item] = feature;
  }

  std::unique_ptr<CMenuEntry> Make(int type, const std::string& item, UINT first = 1) {
    return CCtrCreator(&context_, &data_).CreateMenu(nullptr, type, item, first);
  }

  // Each item of the entry as "ID TEXT [flags]" or "ID -".
  static std::vector<std::string> Items(const CMenuEntry& entry) {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < entry.GetMenuItems().size(); ++i) {
      const MENUITEMINFOW& item = entry.GetMenuItems()[i];
      std::string line = std::to_string(item.wID) + " ";
      if (item.fType == MFT_SEPARATOR) {
        lines.push_back(line + "-");
        continue;
      }
      line += qv::Utf16ToUtf8(entry.GetMenuItemText(i));
      if (item.fState & MFS_CHECKED) line += " [checked]";
      if (item.fState & MFS_GRAYED) line += " [greyed]";
      lines.push_back(line);
    }
    return lines;
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CMenuData data_;
};

TEST_F(MenuEntryTest, SeparatorsAreTidiedAndIdsRunInBuildOrderFromTheMenusOwnItem) {
  Item("MI_Duplex", "Duplex");
  data_.features["About"] = {u"&About", {{"*Action:", {"OpenDialog", "DLG_About"}}}, {}};
  Item("MI_About", "About");
  for (const char* name : {"S1", "S2", "S3", "S4"}) Separator(name);
  Menu("MN_Quick", {"S1", "MI_Duplex", "S2", "S3", "MI_About", "S4"});
  auto entry = Make(24, "MN_Quick");
  auto* menu = dynamic_cast<CMenu*>(entry.get());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->GetChildren().size(), 3u) << "item, separator, item";
  EXPECT_EQ(Items(*menu), (std::vector<std::string>{"1 &Two-Sided"}));
  EXPECT_EQ(Items(*menu->GetChildren()[0]),
            (std::vector<std::string>{"2 Off", "3 Long Edge [checked]", "4 Short Edge"}));
  EXPECT_EQ(Items(*menu->GetChildren()[1]), (std::vector<std::string>{"5 -"}));
  EXPECT_EQ(Items(*menu->GetChildren()[2]), (std::vector<std::string>{"6 &About..."}));
  EXPECT_EQ(menu->GetNextCommandId(), 7u) << "the trailing separator's id is put back";

  // A child that adds no item (here a hidden sub-menu) leaves the separators around it as they were.
  Menu("MN_Hidden", {"MI_Duplex"}, "NotThere");
  struct Case {
    std::list<std::string> children;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {{"MI_About", "S1", "MN_Hidden", "S2", "MI_About"}, {"2 &About...", "3 -", "4 &About..."}},
      {{"MI_About", "S1", "MN_Hidden"}, {"2 &About..."}},
      {{"MN_Hidden", "S1", "MI_About"}, {"2 &About..."}},
  };
  for (const Case& c : cases) {
    Menu("MN_Case", c.children);
    auto built = Make(24, "MN_Case");
    auto* tidied = dynamic_cast<CMenu*>(built.get());
    ASSERT_NE(tidied, nullptr);
    std::vector<std::string> shown;
    for (const auto& child : tidied->GetChildren())
      for (const auto& line : Items(*child)) shown.push_back(line);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(tidied->GetNextCommandId(), 2u + c.shown.size());
  }

  // A sub-menu continues the ids and shows its items under its own item; the ids of the tree stay
  // unique when the menu is shown.
  Menu("MN_Sub", {"MI_Duplex"});
  data_.layouts["MN_Sub"].resources["Name"] = 900;
  data_.strings[900] = u"&More";
  Menu("MN_Outer", {"MI_About", "MN_Sub", "MI_About"});
  auto outer = Make(24, "MN_Outer");
  auto* tree = dynamic_cast<CMenu*>(outer.get());
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->GetChildren().size(), 3u);
  EXPECT_EQ(Items(*tree->GetChildren()[1]), (std::vector<std::string>{"3 &More"}));
  EXPECT_EQ(Items(*tree->GetChildren()[2]), (std::vector<std::string>{"7 &About..."}));
  qv::user::Recorder::Clear();
  qv::user::SetMenuScript("none");
  HWND owner = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  CMenu shown(&context_, &data_, owner, "MN_Outer", 1);
  shown.BuildMenu();
  EXPECT_FALSE(shown.TrackPopup(POINT{0, 0}));
  const auto calls = qv::user::Recorder::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].flags, TPM_RETURNCMD | TPM_NONOTIFY);
  EXPECT_EQ(calls[0].texts.at(2),
            u"2 &About...\n3 &More\n  4 Off\n  5 Long Edge [checked]\n  6 Short Edge\n7 &About...\n");
  DestroyWindow(owner);
}

TEST_F(MenuEntryTest, LayoutsThatMustNotBreakAMenu) {
  Item("MI_Duplex", "Duplex");
  Separator("S1");
  Separator("S2");
  struct Case {
    const char* name;
    std::list<std::string> children;
    std::size_t kept;
  };
  const Case cases[] = {
      {"only separators", {"S1", "S2", "S1"}, 0},
      {"a menu that holds itself", {"MN_Case", "MI_Duplex"}, 1},
      {"a name the layout does not know", {"MI_Missing", "MI_Duplex"}, 1},
      {"an item of another kind", {"TXT_Static", "MI_Duplex"}, 1},
  };
  data_.layouts["TXT_Static"] = {5, {}, {}, ""};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Menu("MN_Case", c.children);
    auto entry = Make(24, "MN_Case");
    auto* menu = dynamic_cast<CMenu*>(entry.get());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetChildren().size(), c.kept);
    EXPECT_EQ(menu->GetNextCommandId(), c.kept == 0 ? 2u : 5u);
  }
  // A menu whose feature is missing is hidden and builds nothing.
  Menu("MN_Case", {"MI_Duplex"}, "NotThere");
  auto hidden = Make(24, "MN_Case");
  EXPECT_TRUE(hidden->GetMenuItems().empty());
  EXPECT_EQ(hidden->BuildMenu(), 7);
}

TEST_F(MenuEntryTest, AnOptionListChecksTheCurrentOptionAndGreysByPermissionAndState) {
  Item("MI_Duplex", "Duplex");
  auto entry = Make(25, "MI_Duplex", 10);
  EXPECT_EQ(Items(*entry), (std::vector<std::string>{"10 Off", "11 Long Edge [checked]", "12 Short Edge"}));

  context_.SetPermission(false);
  entry = Make(25, "MI_Duplex", 10);
  EXPECT_EQ(Items(*entry),
            (std::vector<std::string>{"10 Off [greyed]", "11 Long Edge [checked]", "12 Short Edge [greyed]"}));
  context_.SetPermission(true);

  // Hidden entries are left out and the ids count the listed ones; a dimmed feature greys all.
  auto items = std::make_unique<CMenuItems>(&context_, &data_, nullptr, "MI_Duplex", 10);
  class CFixedInfo : public CDspInfo_Select {
   public:
    CFixedInfo(IDataMgr_UI* data, int state) : CDspInfo_Select(data, nullptr) {
      feature_ = "Duplex";
      options_ = {{"None", u"Off", 7}, {"Long", u"Long Edge", 0}, {"Short", u"Short Edge", 0}};
      current_ = 1;
      state_ = state;
    }
    bool LoadValue() override { return false; }
  };
  items->SetDspInfo(std::make_unique<CFixedInfo>(&data_, 6));
  items->BuildMenu();
  EXPECT_EQ(Items(*items), (std::vector<std::string>{"10 Long Edge [checked] [greyed]", "11 Short Edge [greyed]"}));
}

TEST_F(MenuEntryTest, ChoosingAnOptionSelectsTheListedPositionAndRunsItsAction) {
  Item("MI_Duplex", "Duplex");
  CRecordingOpener opener;
  context_.SetDialogOpener(&opener);
  data_.optionKeywords[{"Duplex", "Short"}] = {"OpenDialog", "DLG_Short"};
  auto entry = Make(25, "MI_Duplex", 10);
  EXPECT_FALSE(entry->OnMenuCommand(9));
  EXPECT_FALSE(entry->OnMenuCommand(13)) << "past the entry's range";
  EXPECT_TRUE(entry->OnMenuCommand(12));
  EXPECT_EQ(data_.changes, (std::vector<std::string>{"Duplex=Short"}));
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"DLG_Short"}));
  EXPECT_TRUE(entry->OnMenuCommand(10));
  EXPECT_EQ(data_.values["Duplex"], "None");
  EXPECT_EQ(opener.opened.size(), 1u) << "an option without an action opens nothing";
  context_.SetDialogOpener(nullptr);
}

TEST_F(MenuEntryTest, ActionHelpAndVersionItems) {
  CRecordingOpener opener;
  context_.SetDialogOpener(&opener);
  data_.features["About"] = {u"&About", {{"*Action:", {"OpenDialog", "DLG_About"}}}, {}};
  data_.features["Quick"] = {u"&Quick", {{"*Action:", {"OpenMenu", "MN_Quick"}}}, {}};
  data_.features["Plain"] = {u"&Plain", {{"*Action:", {"Default"}}}, {}};
  data_.features["Help"] = {u"&Help", {}, {}};
  data_.features["OpenVersions"] = {u"&Versions", {{"*Action:", {"OpenDialog", "DLG_About"}}}, {}};
  for (const char* f : {"About", "Quick", "Plain", "Help", "OpenVersions"}) Item(std::string("MI_") + f, f);
  Separator("S1");

  struct Case {
    const char* item;
    const char* shown;
  };
  for (const Case& c : {Case{"MI_About", "1 &About..."}, Case{"MI_Quick", "1 &Quick..."}, Case{"MI_Plain", "1 &Plain"}}) {
    SCOPED_TRACE(c.item);
    EXPECT_EQ(Items(*Make(25, c.item)), std::vector<std::string>{c.shown});
  }
  auto about = Make(25, "MI_About", 3);
  EXPECT_TRUE(about->OnMenuCommand(3));
  EXPECT_FALSE(about->OnMenuCommand(4));
  EXPECT_EQ(opener.opened, (std::vector<std::string>{"DLG_About"}));

  // The context menu: help, one separator of two, the version item without the suffix.
  data_.layouts["MN_ContextMenu"] = {24, {}, {"S1", "MI_Help", "S1", "S1", "MI_OpenVersions"}, ""};
  auto withTopic = CMenuCreator(&context_, &data_).CreateContextMenu(nullptr, "MN_ContextMenu", "2010");
  ASSERT_NE(withTopic, nullptr);
  std::vector<std::string> lines;
  for (const auto& child : withTopic->GetChildren())
    for (const auto& line : Items(*child)) lines.push_back(line);
  EXPECT_EQ(lines, (std::vector<std::string>{"1 -", "2 &Help", "3 -", "4 &Versions"}));
  EXPECT_TRUE(withTopic->OnMenuCommand(4));
  EXPECT_EQ(opener.opened.size(), 2u);

  // The help item shows the help file at the topic; an empty topic shows nothing.
  CHelpContext helped(&params_);
  helped.helpFile = u"C:\\drivers\\qvsample.chm";
  for (const char* topic : {"", "2010"}) {
    SCOPED_TRACE(topic);
    qv::user::Recorder::Clear();
    auto menu = CMenuCreator(&helped, &data_).CreateContextMenu(nullptr, "MN_ContextMenu", topic);
    EXPECT_TRUE(menu->OnMenuCommand(2));
    std::vector<std::u16string> shown;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "HtmlHelpW") shown.push_back(call.texts.at(0));
    if (*topic) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_EQ(shown[0], u"C:\\drivers\\qvsample.chm::2010");
    } else {
      EXPECT_TRUE(shown.empty());
    }
  }
  context_.SetDialogOpener(nullptr);
}

// The tray menu over a device that reports trays 1 and 2 (and the manual feed).
class TrayMenuEntryTest : public MenuEntryTest {
 protected:
  TrayMenuEntryTest() {
    data_.values["pfsst_FeatureSet"] = "QV";
    data_.values["GetTrayInfomation"] = "On";
    data_.features["InputBin"] = {u"Source", {}, {{"Auto", u"Auto"}, {"Tray1", u"Tray 1"}, {"Bypass", u"Bypass"},
                                                  {"Tray2", u"Tray 2"}, {"Tray3", u"Tray 3"}}};
    data_.features["PaperSize"] = {u"Size", {}, {{"A4", u"A4 (210 x 297 mm)"}, {"SpecifySize", u"Custom"}}};
    data_.features["PaperType"] = {u"Type", {}, {{"Plain", u"Plain [80 g]"}, {"Thick", u"Thick [106-220 g]"}}};
    data_.features["PaperColor"] = {u"Colour", {}, {{"White", u"White (bright)"}}};
    // The customised default, as the model answers it; the raw keyword says otherwise.
    data_.features["Units"] = {u"Units", {{"DefaultOption", {"Millimeter"}}, {"*DefaultOption:", {"Inches"}}}, {}};
    data_.strings[35091] = u"()";
    data_.strings[35092] = u"[]";
    Tray(1, "A4", "White", "Plain");
    Tray(3, "*Size:210000,297000", "White", "Thick");
    Tray(4, "*Undefined", "White", "Plain");
    Item("MI_PaperInDevice", "PaperSize");
  }
  void Tray(int n, const std::string& size, const std::string& colour, const std::string& type) {
    const std::string number = std::to_string(n);
    data_.values["PaperSize_Tray" + number] = size;
    data_.values["PaperColor_Tray" + number] = colour;
    data_.values["PaperType_Tray" + number] = type;
  }
  std::unique_ptr<CMenuEntry> MakeTrays() { return Make(25, "MI_PaperInDevice", 5); }
};

TEST_F(TrayMenuEntryTest, TraysReadAsTheDeviceReportsThem) {
  auto entry = MakeTrays();
  ASSERT_EQ(typeid(*entry), typeid(CMenuItems_PaperInDevice));
  // Tray 1, the manual feed counted as 2, tray 2 read as 3; tray 3 (number 4) is undefined.
  EXPECT_EQ(Items(*entry), (std::vector<std::string>{"5 A4, White (bright), Plain", "6 210x297mm, White (bright), Thick"}));

  data_.features["Units"].keywords["DefaultOption"] = {"Inches"};
  EXPECT_EQ(Items(*MakeTrays())[1], "6 8.2x11.6\", White (bright), Thick");

  // Without the device query nothing is listed.
  data_.values["GetTrayInfomation"] = "Off";
  EXPECT_TRUE(MakeTrays()->GetMenuItems().empty());
}

TEST_F(TrayMenuEntryTest, BrokenOrRepeatedTraysAreDropped) {
  struct Case {
    const char* name;
    const char* size;
    const char* colour;
    std::vector<std::string> listed;
  };
  const Case cases[] = {
      {"the same texts twice", "A4", "White", {"5 A4, White (bright), Plain"}},
      {"no comma", "*Size:210000297000", "White", {"5 A4, White (bright), Plain"}},
      {"no width digits", "*Size:,297000", "White", {"5 A4, White (bright), Plain"}},
      {"no length digits", "*Size:210000,", "White", {"5 A4, White (bright), Plain"}},
      {"letters in the width", "*Size:21x000,297000", "White", {"5 A4, White (bright), Plain"}},
      {"a zero size", "*Size:0,0", "White", {"5 A4, White (bright), Plain"}},
      {"a zero width", "*Size:0,297000", "White", {"5 A4, White (bright), Plain"}},
      {"a custom size without numbers", "SpecifySize", "White", {"5 A4, White (bright), Plain"}},
      {"an empty colour", "*Size:210000,297000", "", {"5 A4, White (bright), Plain"}},
      {"an undefined colour", "*Size:210000,297000", "*Undefined", {"5 A4, White (bright), Plain"}},
      {"a colour the model lacks", "*Size:100000,148000", "Pink", {"5 A4, White (bright), Plain", "6 100x148mm, Plain"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tray(3, c.size, c.colour, "Plain");
    EXPECT_EQ(Items(*MakeTrays()), c.listed);
  }
  // Marks of fewer than two characters strip nothing.
  data_.strings[35091] = u"(";
  Tray(3, "A4", "White", "Thick");
  EXPECT_EQ(Items(*MakeTrays())[0], "5 A4 (210 x 297 mm), White (bright), Plain");
}

TEST_F(TrayMenuEntryTest, ChoosingATrayWritesItsPaperSilentlyUntilAFailure) {
  data_.values["PaperSize"] = "A4";
  data_.values["PaperType"] = "Plain";
  data_.values["PaperColor"] = "White";
  auto entry = MakeTrays();
  EXPECT_EQ(Items(*entry)[0], "5 A4, White (bright), Plain [checked]");
  EXPECT_TRUE(entry->OnMenuCommand(6));
  EXPECT_EQ(data_.changes, (std::vector<std::string>{"CustomPageWidth=2100", "CustomPageLength=2970",
                                                     "PaperSize=SpecifySize (silent)", "PaperType=Thick (silent)",
                                                     "PaperColor=White (silent)"}));
  EXPECT_EQ(Items(*MakeTrays())[1], "6 210x297mm, White (bright), Thick [checked]");
  // The custom size is current only with its width and length.
  data_.numbers["CustomPageWidth"] = 2000;
  EXPECT_EQ(Items(*MakeTrays())[1], "6 210x297mm, White (bright), Thick");

  data_.changes.clear();
  data_.failSilently = "PaperType";
  EXPECT_TRUE(entry->OnMenuCommand(5));
  EXPECT_EQ(data_.changes, (std::vector<std::string>{"PaperSize=A4 (silent)"}));
  EXPECT_FALSE(entry->OnMenuCommand(7));
}

TEST_F(TrayMenuEntryTest, ARefusedCustomTrayLeavesTheStoredSizeAsItWas) {
  struct Case {
    const char* name;
    const char* failSilently;
    const char* failNumber;
  };
  const Case cases[] = {
      {"the custom size refused", "PaperSize", ""},
      {"the width not stored", "", "CustomPageWidth"},
      {"the length not stored", "", "CustomPageLength"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.values["PaperSize"] = "A4";
    data_.numbers["CustomPageWidth"] = 1000;
    data_.numbers["CustomPageLength"] = 1500;
    data_.failSilently = c.failSilently;
    data_.failNumber = c.failNumber;
    auto entry = MakeTrays();
    EXPECT_TRUE(entry->OnMenuCommand(6));
    EXPECT_EQ(data_.values["PaperSize"], "A4");
    EXPECT_EQ(data_.numbers["CustomPageWidth"], 1000);
    EXPECT_EQ(data_.numbers["CustomPageLength"], 1500);
    for (const auto& change : data_.changes) EXPECT_EQ(change.find("PaperType"), std::string::npos) << change;
    data_.changes.clear();
  }
}

TEST_F(MenuEntryTest, ADropDownNarrowerThanItsButtonIsPaddedToIt) {
  HWND owner = CreateWindowExW(0, u"Static", u"", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr, nullptr);
  Item("MI_Duplex", "Duplex");
  CMenuItems items(&context_, &data_, owner, "MI_Duplex", 1);
  EXPECT_FALSE(items.PadFirstItem(owner, 200)) << "no items yet";
  items.BuildMenu();

  // The menu font's widths, measured apart from the menu.
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof(metrics);
  ASSERT_TRUE(SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0));
  HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
  HDC dc = GetDC(owner);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE space{}, text{};
  GetTextExtentPoint32W(dc, u" ", 1, &space);
  GetTextExtentPoint32W(dc, u"Off", 3, &text);
  SelectObject(dc, old);
  ReleaseDC(owner, dc);
  DeleteObject(font);
  ASSERT_GT(space.cx, 0);

  EXPECT_TRUE(items.PadFirstItem(owner, 200));
  const int spaces = (200 - 5 * GetSystemMetrics(SM_CXMENUCHECK) - text.cx) / space.cx;
  EXPECT_EQ(items.GetMenuItemText(0), u"Off" + std::u16string(static_cast<std::size_t>(spaces), u' '));
  EXPECT_EQ(items.GetMenuItemText(1), u"Long Edge") << "only the first item";

  // A button narrower than the text leaves it as it is.
  CMenuItems narrow(&context_, &data_, owner, "MI_Duplex", 1);
  narrow.BuildMenu();
  EXPECT_TRUE(narrow.PadFirstItem(owner, 40));
  EXPECT_EQ(narrow.GetMenuItemText(0), u"Off");
  DestroyWindow(owner);
}

}  // namespace
}  // namespace Qvpf
