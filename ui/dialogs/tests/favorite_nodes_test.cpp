// The saved-settings value tree over a small description: the records as the tree control gets them
// (depth, marks, expansion, texts) for entries storing nothing, one margin, a colour, a font, a
// password and a scale; which layout items become nodes; the number formats; and entries or layouts
// that are broken.
#include "ui/dialogs/favorite_nodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/support/text_format.h"
#include "platform/testing/machine_fixture.h"
#include "framework/description/support/os_helpers.h"
#include "platform/user/tree_view.h"
#include "platform/user/window.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

// Numbers passed as a layout's type. Some tests also pass a bare 3 or 4 for a property sheet and
// its page, and a bare 5 for a text item.
constexpr int kTab = 1, kDialog = 2, kCombo = 9, kEdit = 12, kButton = 14, kSpin = 19, kBitmap = 20, kNode = 28;

// A description with the few layouts each test names, a "*FavoriteID:" table and sheet children.
class CTreeData : public test::CControlData {
 public:
  std::map<std::string, std::string> favoriteIds;  // target -> layout that names its branch

  std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) override {
    Row(name, "CLayoutHandler::GetInterpreter()");
    const auto found = favoriteIds.find(name);
    // Any other keyword, or a target missing from the map, answers with an empty string. With the
    // map empty, a branch takes its text from its own layout, so DLG_Margins shows string 101,
    // "Print Margins".
    return keyword == "*FavoriteID:" && found != favoriteIds.end() ? found->second : "";
  }
  // Hands back the items of the layout's row in their listed order, which is the order the tree
  // lines come out in. The last argument is ignored, and an empty list still counts as success.
  bool EnumChildren(const std::string& name, std::list<std::string>& names, bool) override {
    names = Row(name, "CLayoutHandler::GetInterpreter()").items;
    return true;
  }
};

// The entry: values it stores, the rest from the features' defaults.
class CEntryValues : public IFavoriteValues {
 public:
  explicit CEntryValues(CTreeData& data) : data_(data) {}
  std::map<std::string, std::u16string> stored;

  // A stored value wins over the default and reports usedDefault as false even when it is empty.
  // That is why an empty "DelayedPrintTime" in BrokenValuesShowAsNothing is still starred although
  // it shows no text.
  bool GetCurrentValue(const std::string& feature, std::u16string& value, bool& usedDefault) override {
    if (const auto found = stored.find(feature); found != stored.end()) {
      value = found->second;
      usedDefault = false;
      return true;
    }
    // The first "DefaultOption" stands in for a value that is not stored. A feature without that
    // keyword, such as "OpenHalf", yields an empty text and still returns true, hence the line "1
    // - Half : ".
    std::vector<std::string> defaults;
    data_.GetFeatureKeyword(feature, "DefaultOption", defaults);
    const std::string first = defaults.empty() ? "" : defaults.front();
    value.assign(first.begin(), first.end());
    usedDefault = true;
    return true;
  }

 private:
  CTreeData& data_;
};

// Widens byte by byte, which is enough for the hexadecimal digits passed to it; it does not decode
// UTF-8.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// A LOGFONT of 92 bytes as hexadecimal pairs.
std::string LogFontHex(std::int32_t height, std::int32_t weight, bool italic, const std::u16string& face) {
  // The zero fill matters: it ends any face name shorter than 32 characters and leaves the fields
  // not set below at 0.
  std::vector<BYTE> bytes(92, 0);
  // Writes the value low byte first, as the structure lies in memory: -20 is 0xFFFFFFEC and
  // becomes EC FF FF FF. The cast to unsigned keeps the shift of a negative number well defined.
  const auto put32 = [&](std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<BYTE>(static_cast<std::uint32_t>(v) >> (8 * i));
  };
  // Offsets follow LOGFONTW: height at 0, weight at 16, the italic byte at 20 and the face name
  // from 28. A negative height is a character height, so -20 is expected in the tree as "Size :
  // 20".
  put32(0, height);
  put32(16, weight);
  bytes[20] = italic ? 1 : 0;
  // At most 32 UTF-16 units fit, the last ending at byte 91. A face of exactly 32 fills the array
  // and leaves no terminator, which one of the broken-value cases relies on.
  for (std::size_t i = 0; i < face.size() && i < 32; ++i) {
    bytes[28 + i * 2] = static_cast<BYTE>(face[i] & 0xFF);
    bytes[29 + i * 2] = static_cast<BYTE>(face[i] >> 8);
  }
  return BytesToHexA(bytes.data(), bytes.size());
}

using Keywords = std::map<std::string, std::vector<std::string>>;
// Keywords of a setting that is kept in an entry. The three keys set here replace the same keys in
// `more`, so `more` is for additions such as "*Security:". "Preview" is written out by hand
// because its data type has to be "TEMPORARY".
Keywords Saved(const char* input, std::vector<std::string> defaults, Keywords more = {}) {
  more["*InputType:"] = {input};
  more["*OEMDataType:"] = {"OEMDM"};
  more["DefaultOption"] = std::move(defaults);
  return more;
}

class FavoriteNodesTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    context_.SetPermission(true);
    auto& f = data_.features;
    // Each row gives the display name, the keywords and the options with their display names. A
    // leaf shows the option's display name, so the default "None" reads "2-Sided : Off".
    f["Duplex"] = {u"2-Sided", Saved("PickOne", {"None"}), {{"None", u"Off"}, {"Long", u"Long Edge"}}};
    f["Preview"] = {u"Preview", {{"*InputType:", {"PickOne"}}, {"*OEMDataType:", {"TEMPORARY"}}}, {}};
    // An action with both a verb and a target makes a branch. Its text comes from the target's
    // layout, so this display name is not what the tree shows.
    f["OpenMargins"] = {u"&Margins...", {{"*Action:", {"OpenDialog", "DLG_Margins"}}}, {}};
    f["OpenMain"] = {u"Back", {{"*Action:", {"OpenDialog", "TAB_Main"}}}, {}};
    f["OpenHalf"] = {u"Half", {{"*Action:", {"OpenDialog"}}, {"*OEMDataType:", {"OEMDM"}}}, {}};
    f["OpenSaved"] = {u"Edit", {{"*Action:", {"OpenDialog", "DLG_D048_EditSetting"}}}, {}};
    f["OutputBin"] = {u"Output Bin", Saved("PickOne", {"Auto"}), {{"Auto", u"Auto"}}};
    f["JobPassword"] = {u"Password", Saved("Text", {""}, {{"*Security:", {"Encrypt"}}}), {}};
    // The placeholder and the bracketed unit are expected to be dropped from the label. The value
    // counts hundredths of a percent, so 10000 reads "Width : 100.00".
    f["ScaleHorizontal"] = {u"Width %s [%]", Saved("Integer", {"10000"}), {}};
    f["Margins_Left"] = {u"Left", Saved("Integer", {"0"}), {}};
    f["Units"] = {u"Units", Saved("PickOne", {"Millimeter"}), {{"Millimeter", u"mm"}, {"Inches", u"in"}}};
    f["wmColor"] = {u"Colour", Saved("Integer", {"0"}), {}};
    f["wmLogfont"] = {u"Font", Saved("ByteArray", {LogFontHex(-20, 400, false, u"Courier")}), {}};
    f["DelayedPrintTime"] = {u"Print At", Saved("Integer", {"0"}), {}};
    // Texts by resource number. 100 to 103 name layouts, and the ampersand of "&Main" does not
    // reach the tree; 20629 to 20635 label the parts and styles of a font.
    data_.strings = {{100, u"&Main"},    {101, u"Print Margins"}, {102, u"Left Margin"}, {103, u"Trimming"},
                     {20629, u"Font"},   {20630, u"Size"},        {20631, u"Style"},     {20632, u"Regular"},
                     {20633, u"Italic"}, {20634, u"Bold"},        {20635, u"Bold Italic"}};
    Layout("TAB_Main", kTab,
           {"CMB_Duplex", "BTN_Margins", "EDT_Password", "SPN_Scale", "CMB_Colour", "CMB_Font", "SPN_Time"});
    data_.layouts["TAB_Main"].resources["Name"] = 100;
    Item("CMB_Duplex", kCombo, "Duplex");
    Item("BTN_Margins", kButton, "OpenMargins");
    Item("EDT_Password", kEdit, "JobPassword");
    Item("SPN_Scale", kSpin, "ScaleHorizontal");
    Item("CMB_Colour", kCombo, "wmColor");
    Item("CMB_Font", kCombo, "wmLogfont");
    Item("SPN_Time", kSpin, "DelayedPrintTime");
    Layout("DLG_Margins", kDialog, {"SPN_Left", "BTN_Back"});
    data_.layouts["DLG_Margins"].resources["FavoriteName"] = 101;
    Item("SPN_Left", kSpin, "Margins_Left");
    data_.layouts["SPN_Left"].resources["FavoriteName"] = 102;
    // The margins dialog leads back to the tab it is opened from.
    Item("BTN_Back", kButton, "OpenMain");
    tree_ = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    // The environment keeps plain pointers to members of this fixture, so changes a test makes to
    // data_ or values_ take effect at the next Build without setting it up again.
    env_.context = &context_;
    env_.dataMgr = &data_;
    env_.tree = tree_;
    env_.values = &values_;
  }
  void TearDown() override {
    DestroyWindow(tree_);
    MachineTest::TearDown();
  }
  // Replaces the whole row, including resources set earlier. A test that lays out "TAB_Main" anew
  // must therefore set its "Name" again or the root loses its text.
  void Layout(const std::string& name, int type, std::list<std::string> items) {
    data_.layouts[name] = {type, {}, std::move(items), ""};
  }
  // Also empties the item list of an existing layout, so it must not be called on a group whose
  // children are to stay. A null feature leaves any feature tied to that name before as it was.
  void Item(const std::string& name, int type, const char* feature) {
    Layout(name, type, {});
    if (feature) data_.itemFeatures[name] = feature;
  }
  // The tree of a tab as the control gets it: "DEPTH FLAGS TEXT", FLAGS as qvhost prints them.
  std::vector<std::string> Build(const std::string& tab = "TAB_Main") {
    // Taken afresh from the description on each call, so a feature a test erases between two
    // builds is missing from the model as well.
    env_.features.clear();
    for (const auto& [name, row] : data_.features) env_.features.insert(name);
    // Tests build several times into the one control; the items of the previous build have to go
    // first.
    SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    CFavNodeCreator creator(&env_);
    auto root = creator.CreateNode({kTab, "", "", tab}, nullptr, 0);
    std::vector<std::string> lines;
    // A root that cannot be created or initialised gives no lines at all, so callers that index
    // into the result count on a tree with at least that many nodes.
    if (!root || !root->Initialize(nullptr)) return lines;
    root->InsertTreeItem(TVI_ROOT);
    std::vector<FavTreeRecord> records;
    root->AppendRecords(0, records);
    for (const auto& r : records) {
      std::string text;
      // Characters outside ASCII become a question mark, one for each UTF-16 unit, so that lines
      // compare as plain strings.
      for (char16_t c : r.text) text += c < 0x80 ? static_cast<char>(c) : '?';
      // "m" stands for marked, "e" for expanded, "me" for both and "-" for neither. A stored left
      // margin comes out as "2 m *Left Margin : 10.0"; the star belongs to the record's text, not
      // to the flags.
      const char* flags = r.marked && r.expanded ? "me" : r.marked ? "m" : r.expanded ? "e" : "-";
      lines.push_back(std::to_string(r.depth) + " " + flags + " " + text);
    }
    return lines;
  }

  // The order of these members matters: context_ takes the address of params_ and values_ a
  // reference to data_, so each must be declared after what it refers to.
  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CTreeData data_;
  CEntryValues values_{data_};
  FavNodeEnv env_;
  HWND tree_ = nullptr;
};

using Lines = std::vector<std::string>;

TEST_F(FavoriteNodesTest, AnEntryStoringNothingMarksAndExpandsNothing) {
  EXPECT_EQ(Build(), (Lines{"0 - Main", "1 - 2-Sided : Off", "1 - Print Margins", "2 - Left Margin : 0.0",
                            "1 - Password : ", "1 - Width : 100.00", "1 - Colour", "2 - R : 0", "2 - G : 0",
                            "2 - B : 0", "1 - Font", "2 - Font : Courier", "2 - Style : Regular", "2 - Size : 20",
                            "1 - Print At : 0:0"}));
}

TEST_F(FavoriteNodesTest, AStoredLeafIsStarredAndEveryBranchAboveItExpanded) {
  // Lengths of this kind are stored in tenths of a millimetre: 100 reads 10.0 in millimetres and
  // 100 / 254 = 0.39 in inches.
  values_.stored["Margins_Left"] = u"100";
  const Lines lines = Build();
  // Stops the test before begin() + 4 could run past the end of a shorter result.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4),
            (Lines{"0 me Main", "1 - 2-Sided : Off", "1 me Print Margins", "2 m *Left Margin : 10.0"}));
  // "Units" has no item on the tab, so storing it adds no line and the left margin stays at index
  // 3; it changes just the unit the length is shown in.
  values_.stored["Units"] = u"Inches";
  EXPECT_EQ(Build()[3], "2 m *Left Margin : 0.39");
}

TEST_F(FavoriteNodesTest, SettingsWithTextsOfTheirOwn) {
  // The colour holds red in its low byte, so 255 is R 255 with G and B at 0, and just the R line
  // differs from the default and is starred. The time packs hours above minutes: 3333 = 13 * 256 +
  // 5 reads "13:5", without a leading zero. The password shows one asterisk for each of its four
  // characters.
  values_.stored = {{"wmColor", u"255"},
                    {"wmLogfont", Wide(LogFontHex(-16, 700, true, u"Arial"))},
                    {"JobPassword", u"abcd"},
                    {"ScaleHorizontal", u"10050"},
                    {"DelayedPrintTime", u"3333"}};
  EXPECT_EQ(Build(), (Lines{"0 me Main", "1 - 2-Sided : Off", "1 - Print Margins", "2 - Left Margin : 0.0",
                            "1 m *Password : ****", "1 m *Width : 100.50", "1 me Colour", "2 m *R : 255",
                            "2 - G : 0", "2 - B : 0", "1 me Font", "2 m *Font : Arial", "2 m *Style : Bold Italic",
                            "2 m *Size : 16", "1 m *Print At : 13:5"}));
}

TEST_F(FavoriteNodesTest, BrokenValuesShowAsNothing) {
  struct Case {
    const char* feature;
    std::u16string value;
    std::string expected;
  };
  // Two ways to spoil the hexadecimal text: one digit too few, leaving 183 instead of 184, and a
  // character that is no digit. In both cases the parts of the font are expected empty and
  // unmarked.
  const std::string odd = LogFontHex(-16, 700, false, u"Arial").substr(1);
  std::string nonHex = LogFontHex(-16, 700, false, u"Arial");
  nonHex[10] = 'g';
  // Fills the face array to its end. Unlike the spoiled texts, this font can still be read, so its
  // name line is starred but left empty.
  std::u16string noTerminator(32, u'W');
  // 16777216 is 0x1000000, one more than the largest colour 0xFFFFFF; it and -1 leave the R line
  // empty and without a star. An option the feature lacks, or a number with a stray letter, keeps
  // the star and loses just its text.
  const Case cases[] = {
      {"Duplex", u"Sideways", "1 m *2-Sided : "},
      {"ScaleHorizontal", u"12a", "1 m *Width : "},
      {"DelayedPrintTime", u"", "1 m *Print At : "},
      {"wmColor", u"16777216", "2 - R : "},
      {"wmColor", u"-1", "2 - R : "},
      {"wmLogfont", Wide(odd), "2 - Font : "},
      {"wmLogfont", Wide(nonHex), "2 - Font : "},
      {"wmLogfont", Wide(LogFontHex(-16, 700, false, noTerminator)), "2 m *Font : "},
  };
  for (const Case& c : cases) {
    // Assigning the whole map drops the previous case's value, so each case breaks a single
    // setting.
    values_.stored = {{c.feature, c.value}};
    const Lines lines = Build();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.expected), lines.end()) << c.feature << " " << c.expected;
  }
}

TEST_F(FavoriteNodesTest, TheItemsThatBecomeNodes) {
  // Two controls of one setting, a picture, a setting kept for the session only, the saved-settings
  // dialog, the output-bin caption, an action without its dialog and a group.
  Layout("TAB_Main", kTab,
         {"CMB_Duplex", "CMB_Duplex2", "BMP_Logo", "CMB_Preview", "BTN_Saved", "TXT_T016_OutputBin", "BTN_Half",
          "CMB_Other", "ND_Group"});
  data_.layouts["TAB_Main"].resources["Name"] = 100;
  Item("CMB_Duplex2", kCombo, "Duplex");
  // Tied to a setting that does give nodes on another control, so it is the picture type that
  // keeps it out.
  Item("BMP_Logo", kBitmap, "wmColor");
  Item("CMB_Preview", kCombo, "Preview");
  Item("BTN_Saved", kButton, "OpenSaved");
  Item("TXT_T016_OutputBin", 5, "OutputBin");
  Item("BTN_Half", kButton, "OpenHalf");
  // An ordinary setting placed after the items that are left out; its line shows that skipping
  // them does not end the listing.
  data_.features["Other"] = {u"Other", Saved("PickOne", {"A"}), {{"A", u"A"}}};
  Item("CMB_Other", kCombo, "Other");
  // Holds the same box as the tab. A repeated setting is dropped among the items of one layout,
  // yet the group still lists it one level down.
  Layout("ND_Group", kNode, {"CMB_Duplex"});
  data_.layouts["ND_Group"].resources["Name"] = 103;
  EXPECT_EQ(Build(), (Lines{"0 - Main", "1 - 2-Sided : Off", "1 - Half : ", "1 - Other : A", "1 - Trimming",
                            "2 - 2-Sided : Off"}));
  // A setting the model lacks leaves no node; a group without any node goes with it.
  data_.features.erase("Other");
  data_.features.erase("Duplex");
  EXPECT_EQ(Build(), (Lines{"0 - Main", "1 - Half : "}));
}

TEST_F(FavoriteNodesTest, ItemsLeftOutOfTheTreeAndTheirNeighboursThatStay) {
  // Each case puts one item beside the 2-Sided box; a dialog or menu it opens holds the left margin.
  const auto opener = [&](const char* feature, const char* action, const char* target) {
    data_.features[feature] = {u"Open", {{"*Action:", {action, target}}}, {}};
    Layout(target, kDialog, {"SPN_Left"});
    return feature;
  };
  data_.features["Other"] = {u"Other", Saved("PickOne", {"A"}), {{"A", u"A"}}};
  data_.features["UseTallyglass"] = {u"Tallyglass", Saved("PickOne", {"A"}), {{"A", u"A"}}};
  data_.features["CheckBufferSize"] = {u"Buffer", Saved("PickOne", {"A"}), {{"A", u"A"}}};
  struct Case {
    const char* item;
    int type;
    const char* feature;
    std::map<std::string, std::u16string> stored;
    bool shown;
  };
  // The saved-settings dialogs are told by the target's name and the selector by the item's own:
  // "Other" is an ordinary setting that shows elsewhere. The same goes for the two "_Favorite"
  // groups, whose settings do show under a plain item name.
  const Case cases[] = {
      // The saved-settings dialogs and selector would show the tree inside itself.
      {"BTN_Save", kButton, opener("OpenSave", "OpenDialog", "DLG_D018_SaveSetting"), {}, false},
      {"BTN_Load", kButton, opener("OpenLoad", "OpenDialog", "DLG_D019_LoadSetting"), {}, false},
      {"BTN_Edit", kButton, opener("OpenEdit", "OpenDialog", "DLG_D048_EditSetting"), {}, false},
      {"BTN_Save2", kButton, opener("OpenSave2", "OpenDialog", "DLG_D058_SaveSetting"), {}, false},
      {"CMB_T003_SelectFavoriteName", kCombo, "Other", {}, false},
      {"BTN_Any", kButton, opener("OpenAny", "OpenDialog", "DLG_Other"), {}, true},
      // The watermark's own settings only while a watermark is chosen.
      {"BTN_Watermark", kButton, opener("OpenWatermark", "OpenMenu", "MN_SelectWatermark"), {}, false},
      {"BTN_Watermark", kButton, "OpenWatermark", {{"wmName", u"Draft"}}, true},
      {"ND_T014_OpenEditWatermark", kNode, nullptr, {}, false},
      {"ND_T014_OpenEditWatermark", kNode, nullptr, {{"wmName", u"Draft"}}, true},
      // The tool's setting without the tool; the buffer check on every system since Vista.
      {"ND_T007_UseTallyglass_Favorite", kNode, "UseTallyglass", {}, false},
      {"ND_UseTallyglass", kNode, "UseTallyglass", {}, true},
      {"ND_T007_CheckBufferSize_Favorite", kNode, "CheckBufferSize", {}, false},
      {"ND_CheckBufferSize", kNode, "CheckBufferSize", {}, true},
  };
  Layout("ND_T014_OpenEditWatermark", kNode, {"SPN_Left"});
  // The buffer check rows expect the result for Vista or later, so the test stops if the simulated
  // system is older.
  ASSERT_TRUE(IsOsVistaOrLater());
  for (const Case& c : cases) {
    // The watermark group got its child above; Item would replace that layout with an empty one,
    // and the group would vanish whatever the stored value.
    if (c.type != kNode || c.feature) Item(c.item, c.type, c.feature);
    data_.layouts["TAB_Main"].items = {"CMB_Duplex", c.item};
    values_.stored = c.stored;
    // The root and the 2-Sided box always make two lines, so a third means the item is shown. A
    // leaf adds one line; an opened dialog adds two, its branch and the left margin.
    EXPECT_EQ(Build().size() > 2, c.shown) << c.item << " " << ::testing::PrintToString(Build());
  }
}

TEST_F(FavoriteNodesTest, SettingsShownThroughOtherSettings) {
  auto& f = data_.features;
  f["SeparatorLocations"] = {u"Separators", Saved("Text", {""}), {}};
  f["PaperSize"] = {u"Paper", Saved("PickOne", {"A4"}), {{"A3", u"A3 (297 x 420)"}, {"A4", u"A4"}, {"Custom", u"unknown"}}};
  f["MixPageSize"] = {u"Mixed With", Saved("PickOne", {""}), {}};
  // An option whose display name is "unknown" is expected to show as an empty text, here and in
  // the paper size and margin entry rows.
  f["OutputPaperSize"] = {u"Output Size", Saved("PickOne", {"Same"}), {{"Same", u"Same"}, {"X", u"unknown"}}};
  f["MarginsEntry2_PaperSize"] = {u"Entry 2", Saved("PickOne", {"NotDefined"}), {{"A4", u"A4"}, {"X", u"unknown"}}};
  f["ProfileMonitor"] = {u"Monitor", Saved("PickOne", {"sRGB"}), {{"sRGB", u"sRGB"}, {"FileName", u"File"}}};
  f["ImageOrder"] = {u"Order", Saved("PickOne", {"Regular_Horz"}),
                     {{"Regular_Horz", u"Left to Right"}, {"Converse_Horz", u"Right to Left"}}};
  f["HFFont"] = {u"Header Font", Saved("Text", {""}), {}};
  // These two texts replace the option's own name while "MultipleUp" is "2Up"; with "4Up" the
  // order shows "Right to Left" from its option list again.
  data_.strings[13423] = u"Left then Right";
  data_.strings[13424] = u"Right then Left";
  data_.strings[20540] = u"None";
  struct Case {
    const char* feature;
    std::map<std::string, std::u16string> stored;
    const char* expected;  // the setting's line; nullptr: no line at all
  };
  // Several lines draw on another setting. The separators join the numbered locations and skip
  // zeros, so 3, 0 and 12 read "3,12". "MixPageSize" names the larger partner of the paper size,
  // A3 for A4, and is starred when the paper size is stored. A margin entry needs a defined size
  // and neither of the two "Specify" settings off. An empty header font reads "None" and stays
  // unstarred even when stored.
  const Case cases[] = {
      {"SeparatorLocations",
       {{"SeparatorLocation01", u"3"}, {"SeparatorLocation02", u"0"}, {"SeparatorLocation20", u"12"}},
       "1 m *Separators : 3,12"},
      {"SeparatorLocations", {}, "1 - Separators : "},
      {"MixPageSize", {{"PaperSize", u"A4"}}, "1 m *Mixed With : A3 (297 x 420)"},
      {"MixPageSize", {}, "1 - Mixed With : A3 (297 x 420)"},
      {"MixPageSize", {{"PaperSize", u"Custom"}}, "1 m *Mixed With : "},
      {"OutputPaperSize", {{"OutputPaperSize", u"X"}}, "1 m *Output Size : "},
      {"MarginsEntry2_PaperSize", {{"MarginsEntry2_PaperSize", u"A4"}}, "1 m *Entry 2 : A4"},
      {"MarginsEntry2_PaperSize", {{"MarginsEntry2_PaperSize", u"X"}}, "1 m *Entry 2 : "},
      {"MarginsEntry2_PaperSize", {}, nullptr},
      {"MarginsEntry2_PaperSize", {{"MarginsEntry2_PaperSize", u"A4"}, {"SpecifyMargins", u"Off"}}, nullptr},
      {"MarginsEntry2_PaperSize", {{"MarginsEntry2_PaperSize", u"A4"}, {"SpecifyMarginsPaperSize", u"Off"}}, nullptr},
      {"ProfileMonitor", {{"ProfileMonitor", u"FileName"}, {"MonitorICCSetting", u"mine.icm"}},
       "1 m *Monitor : mine.icm"},
      {"ProfileMonitor", {}, "1 - Monitor : sRGB"},
      {"ImageOrder", {{"MultipleUp", u"2Up"}}, "1 - Order : Left then Right"},
      {"ImageOrder", {{"MultipleUp", u"2Up"}, {"ImageOrder", u"Converse_Horz"}}, "1 m *Order : Right then Left"},
      {"ImageOrder", {{"MultipleUp", u"4Up"}, {"ImageOrder", u"Converse_Horz"}}, "1 m *Order : Right to Left"},
      {"HFFont", {}, "1 - Header Font : None"},
      {"HFFont", {{"HFFont", u""}}, "1 - Header Font : None"},
      {"HFFont", {{"HFFont", u"Arial"}}, "1 m *Header Font : Arial"},
  };
  for (const Case& c : cases) {
    Item("CMB_Setting", kCombo, c.feature);
    // The setting is the tab's sole item, so its line, if there is one, is at index 1.
    data_.layouts["TAB_Main"].items = {"CMB_Setting"};
    values_.stored = c.stored;
    const Lines lines = Build();
    // "(none)" stands for a missing line on both sides, which covers a root left alone as well as
    // a tree without any line.
    EXPECT_EQ(lines.size() > 1 ? lines[1] : std::string("(none)"), c.expected ? c.expected : "(none)")
        << c.feature << " " << ::testing::PrintToString(lines);
  }
}

TEST_F(FavoriteNodesTest, BranchesTakeTheirNamesFromTheLayout) {
  // A branch named by the layout its target's "*FavoriteID:" gives; a layout without any name keeps
  // its children under an empty text.
  data_.favoriteIds["DLG_Margins"] = "LBL_Trimming";
  Layout("LBL_Trimming", 5, {});
  data_.layouts["LBL_Trimming"].resources["FavoriteName"] = 103;
  // The layout named by the identifier wins over the dialog's own "FavoriteName", which would read
  // "Print Margins".
  EXPECT_EQ(Build()[2], "1 - Trimming");
  data_.favoriteIds.clear();
  // With neither an identifier nor a resource left, the branch keeps its place with an empty text;
  // the button's display name does not step in.
  data_.layouts["DLG_Margins"].resources.clear();
  const Lines lines = Build();
  EXPECT_EQ(lines[2], "1 - ");
  EXPECT_EQ(lines[3], "2 - Left Margin : 0.0");
}

TEST_F(FavoriteNodesTest, APropertySheetListsItsPagesAsBranches) {
  data_.features["OpenSheet"] = {u"Finishing", {{"*Action:", {"OpenDialog", "PS_Finishing"}}}, {}};
  Item("BTN_Sheet", kButton, "OpenSheet");
  // The sheet has no name resource, so its branch is expected with an empty text although the
  // button is called "Finishing". Its page becomes a branch one level below, named by its own
  // "Name".
  Layout("PS_Finishing", 3, {"PP_Staple"});
  Layout("PP_Staple", 4, {"CMB_Duplex"});
  data_.layouts["PP_Staple"].resources["Name"] = 103;
  data_.layouts["TAB_Main"].items = {"BTN_Sheet"};
  EXPECT_EQ(Build(), (Lines{"0 - Main", "1 - ", "2 - Trimming", "3 - 2-Sided : Off"}));
}

TEST(FavoriteNumberTest, LengthsScalesAndPlainNumbers) {
  struct Case {
    const char* feature;
    long long value;
    const char* units;
    std::u16string expected;
  };
  // Margins count tenths of a millimetre: 254 is 1.00 inch. Creep counts hundredths: 1234 is 12.34
  // mm and 2540 is 1.000 inch. The watermark position drops its fraction in millimetres, 254
  // giving "25". A length in a unit it does not know gives no text, while scales and plain numbers
  // ignore the unit. Margin entry 6 is formatted as a length, entry 7 as a plain number. The
  // INT64_MIN rows that expect digits need formatting that does not simply negate the value, since
  // its positive counterpart does not fit.
  const Case cases[] = {
      {"Margins_Left", 100, "Millimeter", u"10.0"},
      {"Margins_Left", 100, "Inches", u"0.39"},
      {"Margins_Left", -55, "Millimeter", u"-5.5"},
      {"MarginsEntry6_Bottom", 254, "Inches", u"1.00"},
      {"MarginsEntry7_Bottom", 254, "Inches", u"254"},
      {"LeftRightShift", 0, "Millimeter", u"0.0"},
      {"TabMarginShiftValue", 125, "Inches", u"12.5"},
      {"TabMarginShiftValue", 125, "Point", u"12.5"},
      {"wmHorizontal", 254, "Millimeter", u"25"},
      {"wmHorizontal", 254, "Inches", u"1.0"},
      {"CreepSize", 1234, "Millimeter", u"12.34"},
      {"CreepSize", 2540, "Inches", u"1.000"},
      {"Margins_Top", 100, "Point", u""},
      {"ScaleHorizontal", 10050, "Point", u"100.50"},
      {"ScaleVertical", 1005, "", u"10.05"},
      {"Copies", -7, "", u"-7"},
      {"Margins_Left", 99999999999LL, "Millimeter", u""},
      // Past any length a stored setting can hold: no text, and no overflow while converting.
      {"Margins_Left", 100000000000000000LL, "Millimeter", u""},
      {"Margins_Left", INT64_MAX, "Inches", u""},
      {"Margins_Left", INT64_MIN, "Millimeter", u""},
      {"wmHorizontal", INT64_MAX, "Millimeter", u""},
      {"CreepSize", INT64_MIN, "Inches", u""},
      {"CreepSize", 1000000000000000000LL, "Millimeter", u""},
      {"TrimWidth", INT64_MAX, "Millimeter", u""},
      {"ScaleHorizontal", INT64_MIN, "", u"-92233720368547758.08"},
      {"Copies", INT64_MIN, "", u"-9223372036854775808"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatFavoriteNumber(c.feature, c.value, c.units, nullptr), c.expected) << c.feature << " " << c.value;
}

}  // namespace
}  // namespace Qvpf
