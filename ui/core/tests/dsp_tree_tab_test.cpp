// Tree tabs: the option tree a "*Tree:" layout becomes, the states it follows, and the common
// sheet's callback, over a data manager answered from tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/os_helpers.h"
#include "platform/base/utf.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/property_sheet.h"
#include "platform/user/tree_view.h"
#include "platform/user/window.h"
#include "ui/core/pages/dsp_creator.h"
#include "ui/core/pages/dsp_tree_tab.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/menu_entry.h"
#include "ui/core/ctrlbase/sub_class.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/scripted_sheet_data.h"

namespace Qvpf {
namespace {

using test::CScriptedSheetData;

// Builds tree tabs from tables and checks the option items they make, how those follow the model,
// and how the tab answers the common sheet. Fill writes the tables, Build makes a tab from them,
// and the tests then read the items as text lines or act as the host: they change an item and send
// a reason through TreeTabCallback, which finds the tab in UserData. Option changes and opened
// dialogs land in the data's events. Values and states changed after Build reach the items on a
// refresh, but a changed tree needs a new Build.
struct FeatureRow {
  std::vector<std::string> options;
  // Comes out as the type of the item: 6 a drop-down list, 2 a number with arrows, 8 a push
  // button.
  int inputType = 6;
  // The constraint state: 0 leaves the item free, 8 disables it and 9 hides it as well.
  int state = 0;
  // Only options with something to report are listed; an option without an entry has no mark.
  std::vector<CstOptionState> optionStates;
  std::map<std::string, std::vector<std::string>> keywords;  // "*Action:", "*MinValue:", ...
  std::map<std::string, std::vector<std::string>> optionActions;
  // Which kind of sheet the feature belongs to: on the document sheet used here type 1 counts and
  // type 2 does not.
  int featureType = 1;
};

FeatureRow Feature(std::vector<std::string> options, int inputType = 6, int featureType = 1) {
  FeatureRow row;
  row.options = std::move(options);
  row.inputType = inputType;
  row.featureType = featureType;
  return row;
}

// The model and the layout as tables: a feature's display name is its name in upper case.
class CTreeData : public CScriptedSheetData {
 public:
  // A sorted map, so features are enumerated in alphabetical order whatever order the tests add
  // them in.
  std::map<std::string, FeatureRow> features;
  std::map<std::string, std::string> layoutFeature;
  // Depth in the layout, not in the tree: a node two levels down in the layout becomes an item of
  // level 0.
  std::map<std::string, int> levels;
  std::map<std::string, std::list<std::string>> topLevels;
  std::vector<std::string> events;  // changes and dialogs in the order they happened
  // A refused change is still written to `events`, so a test can see that it was asked for.
  bool refuseChanges = false;
  bool throwOnHelpTopic = false;

  HRESULT EnumFeatures(std::vector<std::string>& names) override {
    names.clear();
    for (const auto& [name, row] : features) names.push_back(name);
    return S_OK;
  }
  HRESULT EnumOptions(const std::string& feature, std::vector<std::string>& names, int) override {
    auto it = features.find(feature);
    if (it == features.end()) return E_FAIL;
    names = it->second.options;
    return S_OK;
  }
  // An unknown feature answers 11, a type that no row in these tables uses.
  int GetInputType(const std::string& feature) override {
    auto it = features.find(feature);
    return it == features.end() ? 11 : it->second.inputType;
  }
  int GetFeatureType(const std::string& feature) override {
    auto it = features.find(feature);
    return it == features.end() ? 0 : it->second.featureType;
  }
  // Never fails, not even for an unknown feature. The cast to unsigned char is needed because
  // toupper is undefined for negative values.
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    std::string upper = feature;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    name = qv::Utf8ToUtf16(upper);
    return true;
  }
  // The angle brackets tell a display name from the option's own name, so "Gray" shows as <Gray>.
  bool GetOptionDisplayName(const std::string&, const std::string& option, std::u16string& name) override {
    name = u"<" + qv::Utf8ToUtf16(option) + u">";
    return true;
  }
  HRESULT GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                            std::vector<std::string>& out) override {
    // The default option comes from the base class, not from the row's keywords, so tests set it
    // in `defaults`.
    if (keyword == "DefaultOption") return CScriptedSheetData::GetFeatureKeyword(feature, keyword, out);
    auto it = features.find(feature);
    if (it == features.end()) return E_FAIL;
    auto kw = it->second.keywords.find(keyword);
    if (kw == it->second.keywords.end()) return E_FAIL;
    out = kw->second;
    return S_OK;
  }
  // Knows "*Action:" alone, and fails for an option that has no action.
  HRESULT GetOptionKeyword(const std::string& feature, const std::string& option, const std::string& keyword,
                           std::vector<std::string>& out) override {
    auto it = features.find(feature);
    if (keyword != "*Action:" || it == features.end()) return E_FAIL;
    auto action = it->second.optionActions.find(option);
    if (action == it->second.optionActions.end()) return E_FAIL;
    out = action->second;
    return S_OK;
  }
  // The stored text has to begin with a number: "12" gives 12, while std::stol throws for a text
  // such as "Gray".
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    auto it = values.find(feature);
    if (it == values.end()) return E_FAIL;
    *value = std::stol(it->second);
    return S_OK;
  }
  // The position in the feature's present list, so "Gray" is 2 in Auto, Color, Gray; -1 stands for
  // an unknown feature and an unknown option alike.
  int GetOptionIndex(const std::string& feature, const std::string& option) override {
    auto it = features.find(feature);
    if (it == features.end()) return -1;
    auto at = std::find(it->second.options.begin(), it->second.options.end(), option);
    return at == it->second.options.end() ? -1 : static_cast<int>(at - it->second.options.begin());
  }
  int GetFeatureState(const std::string& feature) override {
    auto it = features.find(feature);
    return it == features.end() ? 0 : it->second.state;
  }
  bool GetOptionsInfo(const std::string& feature, CCstOptionsInfo& info) override {
    auto it = features.find(feature);
    if (it == features.end()) return false;
    // Passes the listed entries as they are, even one whose option is no longer in the feature's
    // list.
    for (const auto& entry : it->second.optionStates) info.Add(entry.option, entry.level, "");
    return true;
  }
  // The attempt is logged before the refusal is looked at, and the value is written only when the
  // change is accepted.
  bool ChangeOption(const std::string& feature, const std::string& option, ICstHandler*, HWND) override {
    events.push_back("change " + feature + "=" + option);
    if (refuseChanges) return false;
    values[feature] = option;
    return true;
  }
  bool GetFeature(const std::string& name, std::string& feature) override {
    // The result is dropped: the call serves only to check that the layout exists before its
    // feature is looked up.
    Row(name, "CLayoutHandler::GetInterpreter()");
    auto it = layoutFeature.find(name);
    if (it == layoutFeature.end()) return false;
    feature = it->second;
    return true;
  }
  int GetLayoutLevel(const std::string& name) override {
    Row(name, "CLayoutHandler::GetInterpreter()");
    auto it = levels.find(name);
    return it == levels.end() ? 0 : it->second;
  }
  std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) override {
    // The same kind of error a missing layout causes, raised on demand so a test can have it
    // happen in the middle of a callback.
    if (throwOnHelpTopic) throw std::invalid_argument("CLayoutHandler::GetInterpreter()");
    return CScriptedSheetData::GetLayoutAttrID(keyword, name);
  }
  bool EnumTopLevels(const std::string& sheet, std::list<std::string>& names) override {
    // An unknown sheet gets an empty list and still counts as a success.
    names = topLevels[sheet];
    return true;
  }
  HRESULT GetResourceDllName(const std::u16string& kind, std::u16string& name) override {
    if (kind != u"Layout") return E_FAIL;
    name = u"qvres.dll";
    return S_OK;
  }
  bool GetResourceString(UINT id, std::u16string& text) override {
    auto it = strings.find(id);
    if (it == strings.end()) return false;
    text = it->second;
    return true;
  }

  // A layout with its level, feature and items.
  void Layout(const std::string& name, int type, int level, const std::string& feature,
              std::list<std::string> items = {}) {
    // Replaces the whole row, so resource ids have to be added after this call, as Fill does for
    // the names.
    layouts[name] = {type, {}, std::move(items), ""};
    levels[name] = level;
    // A layout without a feature gets no entry, and GetFeature then answers false for it. An entry
    // from an earlier call would stay.
    if (!feature.empty()) layoutFeature[name] = feature;
  }
};

// A tree tab whose dialogs the test answers.
class CTestTree : public CDspTreeTab {
 public:
  // The base class sees the data through its interface; the typed pointer is kept beside it so the
  // overrides can write to `events`.
  CTestTree(CSystemUIInfo* context, CTreeData* data) : CDspTreeTab(context, data, "TAB_T007_Advanced", true), data_(data) {}
  // Makes a bare subclass and attaches it to the page, so the tests can look for it in the
  // window's property.
  std::unique_ptr<CTreeTabSubClass> CreateTabSubclass(HWND page) override {
    auto subclass = std::make_unique<CTreeTabSubClass>();
    subclass->Attach(page);
    return subclass;
  }
  // No window is shown: the name is logged and the answer the test chose is returned at once.
  int OpenDialog(const std::string& dialog, HWND) override {
    data_->events.push_back("open " + dialog);
    return dialogAnswer;
  }
  // IDOK by default; a test sets IDCANCEL to play a user who backs out.
  int dialogAnswer = IDOK;

 private:
  CTreeData* data_;
};

// What the host says to CPSFUNC_SET_RESULT. It outlives a test, so SetUp puts it back to 1.
LONG_PTR g_setResultAnswer = 1;
// CPSFUNC_SET_RESULT is answered here and not recorded; other functions go to the recording sheet
// and show up in HostCalls().
LONG_PTR AnsweringComPropSheet(HANDLE sheet, UINT function, LPARAM a, LPARAM b) {
  if (function == CPSFUNC_SET_RESULT) return g_setResultAnswer;
  return test::RecordingComPropSheet(sheet, function, a, b);
}

// An item as one line: name, level, flags, selection, type and extension.
std::string Dump(const OPTITEM& item) {
  std::ostringstream out;
  // OPTIF_CHANGED is masked out, so a line does not depend on whether a refresh has just marked
  // the item. Level is a byte, and without the cast it would print as a character.
  out << qv::Utf16ToUtf8(item.pName ? std::u16string(item.pName) : u"") << " level " << int(item.Level) << " flags 0x"
      << std::hex << (item.Flags & ~OPTIF_CHANGED) << std::dec << " sel " << item.Sel;
  if (item.pOptType) {
    const OPTTYPE& type = *item.pOptType;
    out << " type " << int(type.Type) << " count " << type.Count;
    // An arrow item keeps its range in the second parameter: IconID holds the lowest value and
    // lParam the highest.
    if (type.Type == TVOT_UDARROW) out << " range " << type.pOptParam[1].IconID << ".." << type.pOptParam[1].lParam;
    if (type.Type == TVOT_COMBOBOX)
      for (WORD i = 0; i < type.Count; ++i) out << " " << qv::Utf16ToUtf8(type.pOptParam[i].pData);
    // A button works only when its parameter has the callback style and also points at
    // TreeTabCallback, so both are checked.
    if (type.Type == TVOT_PUSHBUTTON)
      out << (type.pOptParam[0].Style == PUSHBUTTON_TYPE_CALLBACK &&
                      type.pOptParam[0].pData == reinterpret_cast<LPWSTR>(&TreeTabCallback)
                  ? " callback"
                  : " no callback");
  }
  // The two extension pointers share one place in the record, and only this flag says which of
  // them is there. It has to be tested before either pointer is read.
  if (item.Flags & OPTIF_EXT_IS_EXTPUSH) {
    if (item.pExtPush) out << " push \"" << qv::Utf16ToUtf8(item.pExtPush->pTitle) << "\"";
  } else if (item.pExtChkBox) {
    out << " check \"" << qv::Utf16ToUtf8(item.pExtChkBox->pTitle) << "\" size " << item.pExtChkBox->cbSize;
  }
  return out.str();
}

class DspTreeTabTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    module_ = test::InstallSampleAndLoadLibrary(SamplesBuildDir());
    ASSERT_NE(module_, nullptr);
    Fill();
    g_setResultAnswer = 1;
    test::HostCalls().clear();
  }
  // Fresh tables: the tab holds its tree; the tree: a group with a choice (with an on/off
  // extension) and an item of a feature the model lacks (with a child), a number, a dialog button,
  // a choice whose extension opens a dialog, and a group without a name.
  void Fill() {
    // The tab holds a plain pointer to the data, so it must go before the data is replaced on the
    // next line.
    tab_.reset();
    data_ = std::make_unique<CTreeData>();
    data_->module = module_;
    data_->Layout("TAB_T007_Advanced", 1, 1, "", {"TREE"});
    // The tree sits at layout level 1, so its nodes at level 2 become items of level 0, and
    // ND_Color at level 3 an item of level 1.
    data_->Layout("TREE", 27, 1, "", {"ND_Group", "ND_Copies", "ND_About", "ND_Staple", "ND_Empty"});
    data_->layouts["TREE"].resources["Name"] = 1;
    data_->layouts["TAB_T007_Advanced"].resources["Name"] = 2;
    data_->strings[1] = u"Advanced Options";
    data_->strings[2] = u"Advanced";
    data_->strings[3] = u"Graphics";
    data_->Layout("ND_Group", 28, 2, "", {"ND_Color", "ND_Missing"});
    data_->layouts["ND_Group"].resources["Name"] = 3;
    data_->Layout("ND_Color", 28, 3, "Color", {"SND_Toner"});
    // Type 29 marks an extension: it is shown on its parent's item and gets no line of its own,
    // unlike the nodes of type 28.
    data_->Layout("SND_Toner", 29, 4, "Toner");
    // No row exists for the feature "Missing", so neither this node nor its child becomes an item,
    // although the child's own feature "Color" is known.
    data_->Layout("ND_Missing", 28, 3, "Missing", {"ND_UnderMissing"});
    data_->Layout("ND_UnderMissing", 28, 4, "Color");
    data_->Layout("ND_Copies", 28, 2, "Copies");
    data_->Layout("ND_About", 28, 2, "About");
    data_->Layout("ND_Staple", 28, 2, "Staple", {"SND_StapleSetup"});
    data_->Layout("SND_StapleSetup", 29, 3, "StapleSetup");
    data_->Layout("ND_Empty", 28, 2, "");
    data_->features["Color"] = Feature({"Auto", "Color", "Gray"});
    data_->features["Toner"] = Feature({"Off", "On"});
    data_->features["Copies"] = Feature({"1"}, 2);
    // Two values, of which only the first is used as the lower end: the item's range comes out as
    // 1..999.
    data_->features["Copies"].keywords["*MinValue:"] = {"1", "5"};
    data_->features["Copies"].keywords["*MaxValue:"] = {"999"};
    data_->features["About"] = Feature({}, 8);
    data_->features["About"].keywords["*Action:"] = {"OpenDialog", "DLG_D029_About"};
    // A feature that no layout names yet, which is why it turns up among the features without a
    // place.
    data_->features["Help"] = Feature({}, 8);
    data_->features["Staple"] = Feature({"None", "Left"});
    data_->features["StapleSetup"] = Feature({}, 8);
    data_->features["StapleSetup"].keywords["*Action:"] = {"OpenDialog", "DLG_D099_Staple"};
    // Each value differs from its default below, so a reset to the defaults shows in every one of
    // them.
    data_->values = {{"Color", "Color"}, {"Toner", "On"}, {"Copies", "3"}, {"Staple", "None"}};
    data_->defaults = {{"Color", {"Auto"}}, {"Toner", {"Off"}}, {"Copies", {"1"}}, {"Staple", {"Left"}}};
  }
  void TearDown() override {
    tab_.reset();
    if (module_) FreeLibrary(module_);
    MachineTest::TearDown();
  }

  // Makes a new tab from the present tables. References returned by Item belong to the old tab and
  // are dead after this.
  CTestTree& Build() {
    tab_ = std::make_unique<CTestTree>(&context_, data_.get());
    tab_->LoadCaptions();
    return *tab_;
  }
  // Finds the first item by its displayed name, which is the feature in upper case or the group's
  // text. The const is cast away because the tests write Sel and Flags the way the host does; a
  // wrong name throws and so fails the test.
  OPTITEM& Item(const std::string& name) {
    for (const auto& item : tab_->GetItems())
      if (item.pName && qv::Utf16ToUtf8(item.pName) == name) return const_cast<OPTITEM&>(item);
    throw std::out_of_range(name);
  }
  LONG Callback(WORD reason, OPTITEM* item, HWND page = nullptr) {
    CPSUICBPARAM param{};
    param.cbSize = sizeof param;
    param.Reason = reason;
    param.hDlg = page;
    param.pCurItem = item;
    // Cast to CDspTreeTab* first, the same type Create hands over as UserData, because the
    // callback turns the number back into that type.
    param.UserData = reinterpret_cast<ULONG_PTR>(static_cast<CDspTreeTab*>(tab_.get()));
    return TreeTabCallback(&param);
  }
  std::vector<std::string> Lines() {
    std::vector<std::string> lines;
    for (const auto& item : tab_->GetItems()) lines.push_back(Dump(item));
    return lines;
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, AnsweringComPropSheet, kDocumentSheet};
  std::unique_ptr<CTreeData> data_;
  HMODULE module_ = nullptr;
  // Declared after data_, so it is destroyed before the data it points at.
  std::unique_ptr<CTestTree> tab_;
};

TEST_F(DspTreeTabTest, NodesBecomeItemsByLevelWithTypesAndExtensions) {
  Build();
  EXPECT_EQ(tab_->GetTreeName(), "TREE");
  EXPECT_EQ(tab_->GetTabName(), u"Advanced");
  EXPECT_EQ(tab_->GetItemTreeName(), u"Advanced Options");
  // COLOR carries the check flag because "Toner" is "On", and STAPLE carries the flag of a push
  // extension. COPIES shows its value 3 directly, while COLOR's 1 is the index of the option
  // "Color".
  const std::vector<std::string> expected = {
      "Graphics level 0 flags 0x4 sel 64077",
      "COLOR level 1 flags 0x44 sel 1 type 6 count 3 <Auto> <Color> <Gray> check \"TONER\" size 36",
      "COPIES level 0 flags 0x4 sel 3 type 2 count 2 range 1..999",
      "ABOUT level 0 flags 0x4 sel 0 type 8 count 1 callback",
      "STAPLE level 0 flags 0x404 sel 0 type 6 count 2 <None> <Left> push \"STAPLESETUP\"",
      " level 0 flags 0x4 sel 64077",
  };
  EXPECT_EQ(Lines(), expected);
  for (const auto& item : tab_->GetItems()) {
    // The host reads the size at the head of each record to tell its layout, so it is checked on
    // items, types and parameters alike.
    EXPECT_EQ(item.cbSize, OPTITEM_TAG);
    if (item.pOptType) {
      EXPECT_EQ(item.pOptType->cbSize, OPTTYPE_TAG);
      for (WORD i = 0; i < item.pOptType->Count; ++i) EXPECT_EQ(item.pOptType->pOptParam[i].cbSize, OPTPARAM_TAG);
    }
  }
  const OPTITEM& staple = Item("STAPLE");
  ASSERT_NE(staple.pExtPush, nullptr);
  EXPECT_EQ(staple.pExtPush->cbSize, EXTPUSH_TAG);
  const EXTCHKBOX* check = Item("COLOR").pExtChkBox;
  ASSERT_NE(check, nullptr);
  // The separator is a resource id dressed up as a pointer, so it is compared as a pointer and
  // must not be read as text.
  EXPECT_EQ(check->pSeparator, MAKEINTRESOURCEW(kExtSeparatorTextId));
  EXPECT_EQ(std::u16string(check->pCheckedName), u"TONER");
}

// A model whose listed features a customisation locks.
class CLockedModel : public CDeviceModelMgr {
 public:
  std::vector<std::string> locked;
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override {
    // Fails for other attributes and for features not in the list, so only the listed ones count
    // as locked.
    if (attribute != "*CustomizeFlag:" || std::find(locked.begin(), locked.end(), feature) == locked.end())
      return E_FAIL;
    values = {"NotChange"};
    return S_OK;
  }
};

// A locked feature's dialog extension is not offered: the node's children become items instead,
// its "*SubNode:" too.
TEST_F(DspTreeTabTest, ALockedFeaturesDialogExtensionGivesWayToItsChildren) {
  CLockedModel model;
  model.locked = {"Staple", "Color"};
  data_->SetModelMgr(&model);
  // Reordered so the locked choice comes first, followed by the group that holds the check-box
  // extension.
  data_->layouts["TREE"].items = {"ND_Staple", "ND_Group"};
  Build();
  // Unlocked, STAPLE had flags 0x404 and a push extension. Locked, it is left with 0x4, and
  // SND_StapleSetup at layout level 3 becomes a button item of level 1.
  const std::vector<std::string> expected = {
      "STAPLE level 0 flags 0x4 sel 0 type 6 count 2 <None> <Left>",
      "STAPLESETUP level 1 flags 0x4 sel 0 type 8 count 1 callback",
      "Graphics level 0 flags 0x4 sel 64077",
      // A check-box extension stays, locked or not.
      "COLOR level 1 flags 0x44 sel 1 type 6 count 3 <Auto> <Color> <Gray> check \"TONER\" size 36",
  };
  EXPECT_EQ(Lines(), expected);
  // The tab goes first and the model pointer is cleared next, both while the local model still
  // exists.
  tab_.reset();
  data_->SetModelMgr(nullptr);
}

TEST_F(DspTreeTabTest, CreateHandsTheItemsToTheHostAsOneTreePage) {
  Build();
  // The recording sheet answers 1 to an added tree page, and the tab keeps that as its page
  // handle.
  ASSERT_EQ(tab_->Create(), 1);
  ASSERT_EQ(test::HostCalls().size(), 1u);
  const auto& call = test::HostCalls().front();
  EXPECT_EQ(call.function, CPSFUNC_ADD_PCOMPROPSHEETUIW);
  // Read after Create has returned, so the record and the page it points to must live on in the
  // tab.
  const auto* sheet = reinterpret_cast<const COMPROPSHEETUI*>(call.a);
  EXPECT_EQ(sheet->cbSize, COMPROPSHEETUI_TAG);
  EXPECT_EQ(sheet->Flags, CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK);
  EXPECT_EQ(sheet->UserData, reinterpret_cast<ULONG_PTR>(static_cast<CDspTreeTab*>(tab_.get())));
  EXPECT_EQ(sheet->pfnCallBack, &TreeTabCallback);
  EXPECT_EQ(sheet->cOptItem, tab_->GetItems().size());
  EXPECT_EQ(sheet->IconID, kTreeTabIconId);
  EXPECT_EQ(std::u16string(sheet->pOptItemName), u"Advanced Options");
  EXPECT_EQ(sheet->CallerVersion, 0x100);
  EXPECT_EQ(sheet->OptItemVersion, 0x100);
  ASSERT_EQ(sheet->cDlgPage, 1);
  EXPECT_EQ(sheet->pDlgPage->cbSize, DLGPAGE_TAG);
  EXPECT_EQ(sheet->pDlgPage->DlgTemplateID, DP_STD_TREEVIEWPAGE);
  EXPECT_EQ(std::u16string(sheet->pDlgPage->pTabName), u"Advanced");
  EXPECT_EQ(tab_->GetPageHandle(), 1);
}

TEST_F(DspTreeTabTest, BrokenTreesLeaveOutWhatTheyCannotPlace) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*change)(CTreeData&);
    std::vector<std::string> firstLines;
  } cases[] = {
      {"a tab without a tree has no items", [](CTreeData& d) { d.layouts["TAB_T007_Advanced"].items = {}; }, {}},
      {"a node deeper than a level byte is cut with its children",
       [](CTreeData& d) {
         d.layouts["TREE"].items = {"ND_Group"};
         // An item's level is one byte with 255 as its highest value. Forced into it, 300 would
         // wrap to 44, so the node is left out together with its children.
         d.levels["ND_Group"] = 300;
       },
       {}},
      {"a node above the tree's first level is no item",
       [](CTreeData& d) {
         d.layouts["TREE"].items = {"ND_Copies"};
         // The same level as the tree itself, one above its first nodes, so there is no item level
         // for it: 1 - 2 = -1.
         d.levels["ND_Copies"] = 1;
       },
       {}},
      {"only nodes are items of the tree",
       [](CTreeData& d) { d.layouts["TREE"].items = {"SND_Toner", "ND_Copies"}; },
       {"COPIES level 0 flags 0x4 sel 3 type 2 count 2 range 1..999"}},
      {"a feature without options has no choice",
       [](CTreeData& d) {
         d.layouts["TREE"].items = {"ND_Staple"};
         // Without options the item gets no type at all, yet its push extension stays, because
         // that belongs to another feature.
         d.features["Staple"].options.clear();
       },
       {"STAPLE level 0 flags 0x404 sel 0 push \"STAPLESETUP\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case edits the tables, so each has to start from fresh ones.
    Fill();
    c.change(*data_);
    Build();
    EXPECT_EQ(Lines(), c.firstLines);
  }
}

TEST_F(DspTreeTabTest, ItemStatesFollowTheConstraintsAndReportOnlyRealChanges) {
  Build();
  OPTITEM& color = Item("COLOR");
  struct Step {
    int state;
    int tonerState;
    DWORD flags;  // of OPTIF_DISABLED, OPTIF_HIDE, OPTIF_EXT_DISABLED, OPTIF_EXT_HIDE
    bool changed;
  } steps[] = {
      {8, 0, OPTIF_DISABLED, true},  {8, 0, OPTIF_DISABLED, true},  // the extension's state 0 always reports
      {9, 8, OPTIF_DISABLED | OPTIF_HIDE | OPTIF_EXT_DISABLED, true},
      {0, 9, OPTIF_EXT_DISABLED | OPTIF_EXT_HIDE, true},
      {0, 0, 0, true},
  };
  // Traced for the third step: 9 on Color disables and hides the item, and 8 on Toner disables
  // only the extension. In the fourth, Color is free again while 9 on Toner disables and hides the
  // extension.
  for (const Step& s : steps) {
    data_->features["Color"].state = s.state;
    data_->features["Toner"].state = s.tonerState;
    // Clears the mark as the host would, so each step starts without a pending change.
    color.Flags &= ~OPTIF_CHANGED;
    EXPECT_EQ(tab_->RefreshItems(), s.changed);
    EXPECT_EQ(color.Flags & (OPTIF_DISABLED | OPTIF_HIDE | OPTIF_EXT_DISABLED | OPTIF_EXT_HIDE), s.flags)
        << s.state << "/" << s.tonerState;
  }
  // Without an extension an unchanged state changes nothing; a real change is marked.
  OPTITEM& copies = Item("COPIES");
  copies.Flags &= ~OPTIF_CHANGED;
  EXPECT_FALSE(tab_->UpdateItemState(copies));
  EXPECT_EQ(copies.Flags & OPTIF_CHANGED, 0u);
  data_->features["Copies"].state = 9;
  EXPECT_TRUE(tab_->UpdateItemState(copies));
  // A real change of state sets OPTIF_CHANGED along with the new flag, so the host knows which
  // item to draw again.
  EXPECT_EQ(copies.Flags & (OPTIF_HIDE | OPTIF_CHANGED), OPTIF_HIDE | OPTIF_CHANGED);
  // Selections follow the model: a spin its number, a combo its option's index.
  data_->values["Copies"] = "12";
  data_->values["Color"] = "Gray";
  EXPECT_TRUE(tab_->RefreshItems());
  // A number item takes the value itself, 12, while the list item below takes a position: "Gray"
  // is the third option, so 2.
  EXPECT_EQ(copies.Sel, 12);
  EXPECT_EQ(color.Sel, 2);
  // The extension's check follows the sub-feature being "On" or "True".
  data_->values["Toner"] = "Off";
  tab_->RefreshItems();
  EXPECT_EQ(color.Flags & OPTIF_ECB_CHECKED, 0u);
  // "True" counts as checked although Toner's options are only Off and On: the value's text
  // decides, not the list.
  data_->values["Toner"] = "True";
  tab_->RefreshItems();
  EXPECT_EQ(color.Flags & OPTIF_ECB_CHECKED, OPTIF_ECB_CHECKED);
}

TEST_F(DspTreeTabTest, ComboParametersShowTheOptionStates) {
  Build();
  OPTITEM& color = Item("COLOR");
  // One parameter for each option, in the options' order: 0 is Auto and 2 is Gray.
  OPTPARAM* params = color.pOptType->pOptParam;
  struct Case {
    const char* name;
    int level;
    // Set by hand before each update to see what survives. At level 0, 0x30 stays and the hide
    // flag goes; at level 5, 0x10 with the hide flag ends as 0, because there the flags are
    // written anew.
    BYTE flagsBefore;
    BYTE flags;
    // True where IconID holds a loaded icon's handle and not a resource id; the flag
    // OPTPF_ICONID_AS_HICON tells the host which of the two it is.
    bool warningIcon;
    ULONG_PTR icon;
  } cases[] = {
      {"no state keeps only the parameter's own high bits", 0, 0x30 | OPTPF_HIDE | OPTPF_ICONID_AS_HICON, 0x30, false,
       kOptionIconId},
      {"a selectable mark without shown warnings keeps its high bits", 2, 0x80 | OPTPF_DISABLED, 0x80, false,
       kOptionIconId},
      {"a warning", 4, 0x10, OPTPF_ICONID_AS_HICON, true, 0},
      {"not allowed", 5, 0x10 | OPTPF_HIDE, 0, false, kNotAllowedIconId},
      {"disabled", 8, 0x20, OPTPF_DISABLED, false, kOptionIconId},
      {"hidden", 9, 0, OPTPF_HIDE, false, kOptionIconId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_->features["Color"].optionStates = {{"Gray", c.level, ""}};
    params[2].Flags = c.flagsBefore;
    // Auto has no entry, so its stale disabled flag must go while 0x40 stays.
    params[0].Flags = 0x40 | OPTPF_DISABLED;
    EXPECT_TRUE(tab_->UpdateComboParams(color));
    EXPECT_EQ(params[2].Flags, c.flags);
    if (c.warningIcon) {
      const UINT group = IsOsVistaOrLater() ? kWarningIconVista : kWarningIconLegacy;
      // A shared icon is loaded once, and later loads return the same handle. That makes the
      // comparison below possible, and the handle must not be destroyed.
      HANDLE shared = LoadImageW(module_, MAKEINTRESOURCEW(group), IMAGE_ICON, 0, 0, LR_SHARED);
      ASSERT_NE(shared, nullptr);
      EXPECT_EQ(params[2].IconID, reinterpret_cast<ULONG_PTR>(shared));
    } else {
      EXPECT_EQ(params[2].IconID, c.icon);
    }
    // The other options have no entry.
    EXPECT_EQ(params[0].Flags, 0x40);
    EXPECT_EQ(params[0].IconID, kOptionIconId);
  }
}

// A model in which the user has not turned the warnings off.
class CWarningModel : public CDeviceModelMgr {
 public:
  // Says "Show" for the one feature that controls the warnings and fails for everything else.
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override {
    if (feature != "WarningDisplaying") return E_FAIL;
    option = "Show";
    return S_OK;
  }
};

TEST_F(DspTreeTabTest, SelectableMarksShowTheWarningIconOnlyWhileWarningsAreShown) {
  Build();
  OPTITEM& color = Item("COLOR");
  OPTPARAM& gray = color.pOptType->pOptParam[2];
  CWarningModel model;
  for (int level : {2, 3}) {
    data_->features["Color"].optionStates = {{"Gray", level, ""}};
    // Without a model the warnings count as not shown, so levels 2 and 3 leave the plain option
    // icon.
    data_->SetModelMgr(nullptr);
    tab_->UpdateComboParams(color);
    EXPECT_EQ(gray.Flags, 0) << level;
    EXPECT_EQ(gray.IconID, kOptionIconId) << level;
    data_->SetModelMgr(&model);
    tab_->UpdateComboParams(color);
    EXPECT_EQ(gray.Flags, OPTPF_ICONID_AS_HICON) << level;
    EXPECT_NE(gray.IconID, kOptionIconId) << level;
    // Zero would mean that the icon could not be loaded, which the comparison above would not
    // catch.
    EXPECT_NE(gray.IconID, 0u) << level;
  }
  // The tab is dropped while the model it may ask is still there.
  tab_.reset();
  data_->SetModelMgr(nullptr);
}

TEST_F(DspTreeTabTest, OptionListsThatChangeAfterTheBuildAreReadWithinTheirItems) {
  Build();
  OPTITEM& color = Item("COLOR");
  // The model now has one option, while the item built before still has three parameters.
  data_->features["Color"].options = {"Auto"};
  data_->features["Color"].optionStates = {{"Gray", 9, ""}};
  EXPECT_TRUE(tab_->UpdateComboParams(color));
  // Gray is gone from the model's list, yet its parameter is updated: the item's own three entries
  // decide how far to read.
  EXPECT_EQ(color.pOptType->pOptParam[2].Flags, OPTPF_HIDE);
  // A selection beyond the options the item knows changes nothing in the model.
  color.Sel = 7;
  // Emptied first, so any change the callback asks for would be seen.
  data_->events.clear();
  Callback(CPSUICB_REASON_SEL_CHANGED, &color);
  EXPECT_TRUE(data_->events.empty());
  data_->values["Color"] = "Missing";
  tab_->RefreshItems();
  // A value that is no option of the feature leaves the item without a selection, not on an old or
  // wrong one.
  EXPECT_EQ(color.Sel, -1);
}

TEST_F(DspTreeTabTest, AReadOnlySheetDisablesEveryTypedItemButHelpAndDialogButtons) {
  data_->Layout("ND_Help", 28, 2, "Help");
  data_->Layout("ND_Other", 28, 2, "Other");
  data_->features["Other"] = Feature({}, 8);
  // A button whose action is not OpenDialog, to set it apart from ABOUT, which stays usable.
  data_->features["Other"].keywords["*Action:"] = {"OpenMenu", "MN_Other"};
  data_->layouts["TREE"].items = {"ND_Group", "ND_Copies", "ND_About", "ND_Help", "ND_Other"};
  // Set before Build, because the flags are checked straight after it, without a refresh.
  context_.SetPermission(false);
  Build();
  struct Case {
    const char* item;
    bool disabled;
  } cases[] = {
      {"Graphics", false}, {"COLOR", true}, {"COPIES", true}, {"ABOUT", false}, {"HELP", false}, {"OTHER", true},
  };
  // Graphics has no type and stays as it is. ABOUT opens a dialog and HELP is exempt, while OTHER
  // is a button as well but opens a menu, so it is disabled like the value items.
  for (const Case& c : cases) EXPECT_EQ((Item(c.item).Flags & OPTIF_DISABLED) != 0, c.disabled) << c.item;
  // The kept disabling is no change: a refresh with unchanged states marks nothing.
  OPTITEM& copies = Item("COPIES");
  copies.Flags &= ~OPTIF_CHANGED;
  EXPECT_FALSE(tab_->UpdateItemState(copies));
  EXPECT_FALSE(tab_->RefreshSelection(copies));
  EXPECT_EQ(copies.Flags & (OPTIF_CHANGED | OPTIF_DISABLED), OPTIF_DISABLED);
  // Hidden and higher states add nothing.
  EXPECT_EQ(tab_->ReadOnlyFlags("Copies", 7, TVOT_UDARROW), 0u);
  // A button without a feature is neither the help button nor one with a dialog, so it is
  // disabled.
  EXPECT_EQ(tab_->ReadOnlyFlags("", 0, TVOT_PUSHBUTTON), OPTIF_DISABLED);
}

TEST_F(DspTreeTabTest, AChoiceGoesThroughTheConstraintRoadAndThenOpensItsDialog) {
  // An action tied to a single option: the dialog opens when Gray is chosen, not for the other
  // options.
  data_->features["Color"].optionActions["Gray"] = {"OpenDialog", "DLG_D099_Gray"};
  Build();
  OPTITEM& color = Item("COLOR");
  // The host writes the new selection into the item before it calls back, so the test does the
  // same.
  color.Sel = 2;
  EXPECT_EQ(Callback(CPSUICB_REASON_SEL_CHANGED, &color), CPSUICB_ACTION_OPTIF_CHANGED);
  // The order matters: the change must be accepted before the option's dialog opens.
  EXPECT_EQ(data_->events, (std::vector<std::string>{"change Color=Gray", "open DLG_D099_Gray"}));
  // A spin's value goes as its decimal text.
  OPTITEM& copies = Item("COPIES");
  copies.Sel = 42;
  data_->events.clear();
  // 42 is sent as the text "42" and not looked up as an option, since the feature's only listed
  // option is "1".
  EXPECT_EQ(Callback(CPSUICB_REASON_SEL_CHANGED, &copies), CPSUICB_ACTION_OPTIF_CHANGED);
  EXPECT_EQ(data_->events, (std::vector<std::string>{"change Copies=42"}));
  // A refused change puts the item's selection back and opens nothing.
  data_->refuseChanges = true;
  data_->events.clear();
  color.Sel = 0;
  // The answer is the same as for an accepted change, because the host must draw the item again to
  // show the restored selection.
  EXPECT_EQ(Callback(CPSUICB_REASON_SEL_CHANGED, &color), CPSUICB_ACTION_OPTIF_CHANGED);
  // Back to 2, the index of Gray, which is still the model's value.
  EXPECT_EQ(color.Sel, 2);
  EXPECT_EQ(data_->events, (std::vector<std::string>{"change Color=Auto"}));
  EXPECT_EQ(data_->values["Color"], "Gray");
}

TEST_F(DspTreeTabTest, TheExtensionCheckBoxSetsTheLastOnOrOffOption) {
  struct Case {
    // The whole list is searched and the last match wins: with Off, On, True a checked box matches
    // On and then True, so True is set. Low and High match nothing.
    std::vector<std::string> options;
    bool checked;
    std::string set;  // empty: nothing set
  } cases[] = {
      {{"Off", "On", "True"}, true, "True"},
      {{"False", "Off", "On"}, false, "Off"},
      {{"Off", "On"}, true, "On"},
      {{"Low", "High"}, true, ""},
  };
  for (const Case& c : cases) {
    Fill();
    data_->features["Toner"].options = c.options;
    Build();
    OPTITEM& color = Item("COLOR");
    // The host flips this bit before it calls back, so the bit already holds the new state.
    color.Flags = c.checked ? (color.Flags | OPTIF_ECB_CHECKED) : (color.Flags & ~OPTIF_ECB_CHECKED);
    data_->setCalls.clear();
    EXPECT_EQ(Callback(CPSUICB_REASON_ECB_CHANGED, &color), c.set.empty() ? 0 : 1) << c.set;
    // The value shows up in setCalls and not in `events`: the check box sets the option directly,
    // without going through ChangeOption.
    EXPECT_EQ(data_->setCalls, c.set.empty() ? std::vector<std::string>{} : std::vector<std::string>{"Toner=" + c.set});
  }
}

// Only the test that uses this counter resets it; the fixture does not.
int g_changed = 0;
LRESULT CountingFrameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == PSM_CHANGED) ++g_changed;
  return DefWindowProcW(window, message, wParam, lParam);
}

TEST_F(DspTreeTabTest, PushButtonsOpenTheirDialogsAndResetTheDefaults) {
  Build();
  HWND frame = CreateWindowExW(0, u"Static", u"Frame", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  SetWindowLongPtrW(frame, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingFrameProc));
  // A child of the counting frame, so a PSM_CHANGED the tab sends to the page's parent is counted
  // there.
  HWND page = CreateWindowExW(0, u"Static", u"Page", WS_CHILD, 0, 0, 300, 200, frame, nullptr, nullptr, nullptr);
  g_changed = 0;
  // An accepted dialog of a button or an extension marks the sheet changed; the button's items are
  // shown again.
  EXPECT_EQ(Callback(CPSUICB_REASON_PUSHBUTTON, &Item("ABOUT"), page), CPSUICB_ACTION_OPTIF_CHANGED);
  // The extension's dialog was accepted too, yet the answer is 0; only the frame's counter shows
  // that the sheet was marked changed.
  EXPECT_EQ(Callback(CPSUICB_REASON_EXTPUSH, &Item("STAPLE"), page), 0);
  EXPECT_EQ(data_->events, (std::vector<std::string>{"open DLG_D029_About", "open DLG_D099_Staple"}));
  EXPECT_EQ(g_changed, 2);
  // A cancelled one changes nothing.
  tab_->dialogAnswer = IDCANCEL;
  EXPECT_EQ(Callback(CPSUICB_REASON_PUSHBUTTON, &Item("ABOUT"), page), 0);
  EXPECT_EQ(Callback(CPSUICB_REASON_EXTPUSH, &Item("STAPLE"), page), 0);
  // Still 2 from the accepted dialogs, so a cancelled one sends nothing to the frame.
  EXPECT_EQ(g_changed, 2);
  // "Defaults" sets every item's feature and sub-feature to its first default.
  data_->layoutFeature["ND_About"] = "Defaults";
  data_->features["Defaults"] = Feature({}, 8);
  // The item takes its feature from the layout when it is built, so the renamed button exists only
  // after a new Build.
  Build();
  data_->setCalls.clear();
  EXPECT_EQ(Callback(CPSUICB_REASON_PUSHBUTTON, &Item("DEFAULTS"), page), CPSUICB_ACTION_OPTIF_CHANGED);
  // Sorted in a copy, so the check does not depend on the order in which the items are reset.
  std::vector<std::string> sets = data_->setCalls;
  std::sort(sets.begin(), sets.end());
  // Toner has no item of its own and is reached through COLOR's extension. The buttons have no
  // default and set nothing.
  EXPECT_EQ(sets, (std::vector<std::string>{"Color=Auto", "Copies=1", "Staple=Left", "Toner=Off"}));
  // Takes the page with it, since the page is the frame's child.
  DestroyWindow(frame);
}

TEST_F(DspTreeTabTest, ApplyReportsWhatTheHostsResultAllows) {
  Build();
  struct Case {
    // Without permission to change anything the action is 0, even though the host's answer would
    // allow the apply.
    bool permission;
    LONG_PTR hostAnswer;
    LONG action;
  } cases[] = {{true, 1, CPSUICB_ACTION_ITEMS_APPLIED}, {true, -1, CPSUICB_ACTION_NO_APPLY_EXIT}, {false, 1, 0}};
  for (const Case& c : cases) {
    context_.SetPermission(c.permission);
    // A positive answer from the host leads to ITEMS_APPLIED; -1 leads to NO_APPLY_EXIT.
    g_setResultAnswer = c.hostAnswer;
    EXPECT_EQ(Callback(CPSUICB_REASON_APPLYNOW, nullptr), c.action) << c.hostAnswer;
  }
  // Reasons the tab does not handle, and a parameter without a tab, answer none.
  EXPECT_EQ(Callback(3, nullptr), 0);
  // UserData is zero here, so there is no tab to call; the null parameter below must be caught
  // before UserData is even read.
  CPSUICBPARAM empty{};
  EXPECT_EQ(TreeTabCallback(&empty), 0);
  EXPECT_EQ(TreeTabCallback(nullptr), 0);
}

TEST_F(DspTreeTabTest, LayoutAndFactoryErrorsInTheCallbackChangeNothing) {
  Build();
  data_->layoutFeature["ND_About"] = "Help";
  Build();
  // Switched on only after the tab is built, so the error strikes inside the callback and nowhere
  // earlier.
  data_->throwOnHelpTopic = true;
  // The caller is the host, which cannot handle a C++ exception, so the callback has to catch the
  // error and answer that nothing changed.
  EXPECT_EQ(Callback(CPSUICB_REASON_PUSHBUTTON, &Item("HELP")), 0);
  // A dialog name the layout does not know opens nothing.
  CTreeData& data = *data_;
  // Undoes the scripted dialog of CTestTree by calling the base class directly, so that the real
  // look-up of the dialog's layout runs.
  struct CRealDialogs : CTestTree {
    using CTestTree::CTestTree;
    int OpenDialog(const std::string& dialog, HWND owner) override { return CDspTreeTab::OpenDialog(dialog, owner); }
  };
  CRealDialogs real(&context_, &data);
  EXPECT_EQ(real.OpenDialog("DLG_D098_Missing", nullptr), 0);
}

TEST_F(DspTreeTabTest, FirstActivationPreparesTheSettingsAndFitsTheTreeWithEqualMargins) {
  // The last part of the help path expected further down, "::1007"; the part before the colons is
  // empty in this context.
  data_->layouts["TAB_T007_Advanced"].helpTopic = "1007";
  // The context menu's class comes through the maker table, which the controls' library fills; a
  // plain menu stands in for it here.
  RegisterContextMenuMaker([](CSystemUIInfo* context, IDataMgr_UI* data, HWND owner, const std::string& layout,
                              UINT first, const std::string&) -> std::unique_ptr<CMenu> {
    return std::make_unique<CMenu>(context, data, owner, layout, first);
  });
  Build();
  HWND frame = CreateWindowExW(0, u"Static", u"Frame", WS_OVERLAPPED, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
  HWND page = CreateWindowExW(0, u"Static", u"Page", WS_CHILD, 10, 20, 300, 200, frame, nullptr, nullptr, nullptr);
  // Off the corner by 6 and 4, and much too small for the page. These two offsets become the
  // margins.
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD, 6, 4, 100, 50, page, nullptr, nullptr, nullptr);
  ASSERT_NE(tree, nullptr);
  // The first activation does all the preparation: it finds the tree view below the page, stores
  // it in the context, sizes it and subclasses both windows.
  Callback(CPSUICB_REASON_SETACTIVE, nullptr, page);
  EXPECT_EQ(context_.Window(), tree);
  RECT client{}, placed{}, pageRect{};
  GetClientRect(page, &client);
  GetWindowRect(tree, &placed);
  GetWindowRect(page, &pageRect);
  EXPECT_EQ(placed.left - pageRect.left, 6);
  EXPECT_EQ(placed.top - pageRect.top, 4);
  // The left margin is repeated on the right: 300 - 2 * 6 = 288 wide. The height works the same
  // way, 200 - 2 * 4 = 192.
  EXPECT_EQ(placed.right - placed.left, client.right - 12);
  EXPECT_EQ(placed.bottom - placed.top, client.bottom - 8);
  // The page and the tree view are subclassed; the tab lets go of both when it goes.
  ASSERT_NE(tab_->GetTabSubclass(), nullptr);
  // The property on the window holds the address of its subclass object, so comparing pointers
  // proves which object is attached.
  EXPECT_EQ(GetPropW(page, kSubClassProperty), tab_->GetTabSubclass());
  EXPECT_EQ(GetPropW(tree, kSubClassProperty), tab_->GetTreeViewSubclass());
  ASSERT_NE(tab_->GetTreeViewSubclass()->GetMenu(), nullptr);
  EXPECT_EQ(tab_->GetTreeViewSubclass()->GetMenu()->GetLayoutName(), "MN_AdvancedContextMenu");
  // Help on the tree opens the tab's topic in the help file (the test's context has none).
  EXPECT_EQ(tab_->GetTreeViewSubclass()->GetHelpPath(), u"::1007");
  // Done while both windows still exist: the subclasses must take themselves off, or the windows
  // would keep calling into deleted objects.
  tab_.reset();
  EXPECT_EQ(GetPropW(page, kSubClassProperty), nullptr);
  EXPECT_EQ(GetPropW(tree, kSubClassProperty), nullptr);
  DestroyWindow(frame);
  // Without a page the preparation gets no window: another program's tree view is not taken.
  HWND stray = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_OVERLAPPED, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(stray, nullptr);
  Build();
  // Puts a foreign tree view into the context beforehand, so the test sees it replaced by null and
  // not merely left unset.
  context_.SetWindow(stray);
  Callback(CPSUICB_REASON_SETACTIVE, nullptr, nullptr);
  EXPECT_EQ(context_.Window(), nullptr);
  EXPECT_EQ(GetPropW(stray, kSubClassProperty), nullptr);
  DestroyWindow(stray);
}

TEST_F(DspTreeTabTest, TheTreeViewSubclassKeepsItsMenuUntilTheWindowGoes) {
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_OVERLAPPED, 0, 0, 100, 50, nullptr, nullptr, nullptr, nullptr);
  CTreeViewSubClass subclass;
  // The subclass takes ownership of the menu, here even before it is attached to a window.
  subclass.SetMenu(std::make_unique<CMenu>(nullptr, nullptr, tree, "MN_AdvancedContextMenu", 1), u"");
  ASSERT_TRUE(subclass.Attach(tree));
  EXPECT_EQ(SendMessageW(tree, WM_RBUTTONUP, 0, 0), 0);
  EXPECT_EQ(SendMessageW(tree, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(tree), 0), 0);
  // Neither a right click nor a context menu message may use the menu up, because the user can ask
  // for it again.
  EXPECT_NE(subclass.GetMenu(), nullptr);
  // Destroying the window makes the subclass let go of its menu, although the subclass object
  // itself lives on to the end of the test.
  DestroyWindow(tree);
  EXPECT_EQ(subclass.GetMenu(), nullptr);
}

TEST_F(DspTreeTabTest, TheButtonSubclassShowsItsCaption) {
  HWND button = CreateWindowExW(0, u"Button", u"About", WS_OVERLAPPED, 0, 0, 100, 20, nullptr, nullptr, nullptr, nullptr);
  CButtonSubClass subclass;
  ASSERT_TRUE(subclass.Attach(button));
  // With no caption set, the text passes through unchanged.
  SetWindowTextW(button, u"Plain");
  char16_t text[32] = {};
  GetWindowTextW(button, text, 32);
  EXPECT_EQ(std::u16string(text), u"Plain");
  subclass.SetCaption(u"About...");
  // The same text again, but now the subclass puts its caption in its place, so whoever relabels
  // the button cannot undo it.
  SetWindowTextW(button, u"Plain");
  GetWindowTextW(button, text, 32);
  EXPECT_EQ(std::u16string(text), u"About...");
  DestroyWindow(button);
  // The caption goes with the window, so the object would not carry it over to another button.
  EXPECT_TRUE(subclass.GetCaption().empty());
}

// A button narrower than its caption widens where it stands when it is shown; a wide enough one,
// or a move that shows nothing, keeps its size.
TEST_F(DspTreeTabTest, TheButtonSubclassWidensANarrowButtonWhenShown) {
  HWND page = CreateWindowExW(0, u"Static", u"Page", WS_OVERLAPPED, 50, 60, 400, 300, nullptr, nullptr, nullptr, nullptr);
  struct Case {
    int width;
    // Traced: 8 wide and shown becomes wider; 8 wide without SWP_SHOWWINDOW stays 8; 390 already
    // holds the caption and stays as well.
    UINT show;
    bool widened;
  } cases[] = {{8, SWP_SHOWWINDOW, true}, {8, 0, false}, {390, SWP_SHOWWINDOW, false}};
  for (const Case& c : cases) {
    HWND button = CreateWindowExW(0, u"Button", u"About", WS_CHILD, 10, 20, c.width, 20, page, nullptr, nullptr, nullptr);
    CButtonSubClass subclass;
    ASSERT_TRUE(subclass.Attach(button));
    subclass.SetCaption(u"A caption much wider than the button");
    // Position and size are both switched off in the flags, so any change of width comes from the
    // subclass.
    SetWindowPos(button, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | c.show);
    RECT placed{}, parent{};
    GetWindowRect(button, &placed);
    GetWindowRect(page, &parent);
    EXPECT_EQ(placed.right - placed.left > c.width, c.widened) << c.width << " " << c.show;
    // The left edge and the height stay, so the button grows to the right only.
    EXPECT_EQ(placed.left - parent.left, 10);
    EXPECT_EQ(placed.bottom - placed.top, 20);
    DestroyWindow(button);
  }
  DestroyWindow(page);
}

TEST_F(DspTreeTabTest, AFocusedButtonGetsItsCaptionWithTheButtonSuffix) {
  Build();
  // Added after Build, so the suffix has to be looked up when the button gets the focus.
  data_->strings[4] = u"...";
  Callback(CPSUICB_REASON_OPTITEM_SETFOCUS, &Item("ABOUT"));
  EXPECT_EQ(tab_->GetButtonSubclass()->GetCaption(), u"ABOUT...");
  // Items that are no push buttons leave it.
  Callback(CPSUICB_REASON_OPTITEM_SETFOCUS, &Item("COPIES"));
  // COPIES is a number item, so the caption of the last focused button is kept and not cleared.
  EXPECT_EQ(tab_->GetButtonSubclass()->GetCaption(), u"ABOUT...");
}

TEST_F(DspTreeTabTest, FeaturesWithoutAPlaceAreThoseOfTheSheetKindNoLayoutNames) {
  // A cycle of layouts that name each other ends.
  data_->Layout("TAB_Basic", 1, 1, "", {"CMB_Color", "DLG_Loop"});
  data_->Layout("CMB_Color", 9, 2, "Color");
  // Leads back to TAB_Basic, so a search that did not remember where it had been would never end.
  data_->Layout("DLG_Loop", 2, 2, "", {"TAB_Basic"});
  data_->topLevels["DOCPROP"] = {"TAB_Basic", "TAB_T007_Advanced"};
  // Type 2 belongs to the other kind of sheet, so "Device" must not be listed here although no
  // layout names it.
  data_->features["Device"] = Feature({"A"}, 6, 2);
  data_->features["Zeta"] = Feature({"A"});
  data_->features["Alpha"] = Feature({"A"});
  Build();
  std::vector<std::string> unplaced;
  tab_->CollectUnplacedFeatures(unplaced);
  // Help has a row but no layout in these tables, so it is listed with the two new ones. Color,
  // Staple and the rest are reached through the two tabs. The order is that of the sorted feature
  // map.
  EXPECT_EQ(unplaced, (std::vector<std::string>{"Alpha", "Help", "Zeta"}));
  // One item each, one level below the detail node.
  data_->Layout("ND_T007_Detail", 28, 3, "");
  const std::size_t before = tab_->GetItems().size();
  tab_->AddDetailItems({"Alpha", "Zeta"});
  ASSERT_EQ(tab_->GetItems().size(), before + 2);
  // The detail node has layout level 3, which is item level 1, so an item below it stands at 2.
  EXPECT_EQ(Dump(tab_->GetItems()[before]), "ALPHA level 2 flags 0x4 sel 0 type 6 count 1 <A>");
  // The record ties an item back to its feature, so the tab need not rely on the displayed name.
  EXPECT_EQ(CDspTreeTab::RecordOf(tab_->GetItems()[before + 1])->feature, "Zeta");
}

}  // namespace
}  // namespace Qvpf
