// The tree view: the nodes its layout gives in layout order, the ones left out (missing features,
// empty groups, unknown names, a layout nested inside itself), the items it inserts as the page
// shows, the rebuild after a new binding, and a description whose nodes all list each other.
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/machine_fixture.h"
#include "platform/user/messages.h"
#include "platform/user/tree_view.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/tree_view.h"
#include "ui/controls/tests/choice_test_data.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {
namespace {

constexpr UINT kTree = 1081;
constexpr const char* kLayout = "TREE_T001_Test";
constexpr int kNode = 28;

class TreeViewTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    context_.SetPermission(true);
    data_.features["Staple"] = {u"Staple", {}, {{"Off", u"Off"}}};
    data_.features["Punch"] = {u"Punch", {}, {{"None", u"None"}}};
    data_.strings[900] = u"Finishing";
    page_ = std::make_unique<test::CTestPage>();
    tree_ = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, page_->Window(),
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kTree)), nullptr, nullptr);
  }
  void TearDown() override {
    page_.reset();
    MachineTest::TearDown();
  }
  void Tree(std::list<std::string> children) { data_.layouts[kLayout] = {27, {{"Resource", kTree}}, std::move(children), ""}; }
  void Node(const std::string& name, const char* feature, std::list<std::string> children = {}, UINT nameId = 0) {
    data_.layouts[name] = {kNode, {}, std::move(children), ""};
    if (nameId) data_.layouts[name].resources["Name"] = nameId;
    if (feature) data_.itemFeatures[name] = feature;
  }
  // The items of the window, depth first, each indented by two spaces a level.
  std::vector<std::string> Items(HTREEITEM parent = nullptr, int depth = 0) {
    std::vector<std::string> lines;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(parent)));
    for (; item; item = reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
      WCHAR text[64] = {};
      TVITEMW read{};
      read.mask = TVIF_TEXT | TVIF_HANDLE;
      read.hItem = item;
      read.pszText = text;
      read.cchTextMax = 64;
      SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
      std::string line(static_cast<std::size_t>(depth) * 2, ' ');
      for (const WCHAR* c = text; *c; ++c) line += static_cast<char>(*c);
      lines.push_back(line);
      for (auto& child : Items(item, depth + 1)) lines.push_back(std::move(child));
    }
    return lines;
  }
  bool Shown() { return (static_cast<DWORD>(GetWindowLongW(tree_, GWL_STYLE)) & WS_VISIBLE) != 0; }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  test::CChoiceData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND tree_ = nullptr;
};

TEST_F(TreeViewTest, TheNodesFollowTheLayoutAndLeaveOutWhatCannotStand) {
  Tree({"ND_Group", "ND_Missing", "ND_Empty", "TXT_NotANode", "ND_Undefined", "ND_Loop", "ND_Unnamed", "ND_Staple"});
  Node("ND_Group", nullptr, {"ND_Staple", "ND_Punch"}, 900);
  Node("ND_Staple", "Staple");
  Node("ND_Punch", "Punch");
  Node("ND_Missing", "NoSuchFeature");
  Node("ND_Empty", nullptr, {}, 900);                   // a group without children
  data_.layouts["TXT_NotANode"] = {5, {}, {}, ""};      // a static text inside the tree
  Node("ND_Loop", nullptr, {"ND_Loop"}, 900);           // holds itself, nothing else
  Node("ND_Unnamed", nullptr, {"ND_StapleToo"}, 999);   // its name string is missing
  Node("ND_StapleToo", "Staple");                        // ND_Staple, listed again, is built once
  CTreeView tree(&context_, &data_, page_->Window(), kLayout);
  ASSERT_TRUE(tree.Initialize(nullptr));
  EXPECT_EQ(tree.OnPageActivate(nullptr), 1);
  EXPECT_EQ(Items(), (std::vector<std::string>{"Finishing", "  Staple", "  Punch", "", "  Staple"}));
  EXPECT_TRUE(Shown());

  // Showing the page again makes the same items, not a second set.
  tree.OnPageActivate(nullptr);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 5);
}

// Every node lists every node: building each layout once per path would make about 8! nodes.
TEST_F(TreeViewTest, NodesListingEachOtherGiveOneNodeALayout) {
  std::list<std::string> names;
  for (int i = 0; i < 8; ++i) names.push_back("ND_" + std::to_string(i));
  Tree(names);
  for (const std::string& name : names) Node(name, "Staple", names);
  CTreeView tree(&context_, &data_, page_->Window(), kLayout);
  ASSERT_TRUE(tree.Initialize(nullptr));
  tree.OnPageActivate(nullptr);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 8);
  EXPECT_EQ(tree.GetChildren().size(), 1u);  // the first node holds the others, depth first
}

TEST_F(TreeViewTest, ATreeWithoutNodesIsHiddenAndFailsItsInitialization) {
  const std::list<std::string> layouts[] = {{}, {"ND_Missing", "ND_Empty"}};
  for (const auto& children : layouts) {
    SCOPED_TRACE(children.size());
    Tree(children);
    Node("ND_Missing", "NoSuchFeature");
    Node("ND_Empty", nullptr, {}, 900);
    ShowWindow(tree_, SW_SHOW);
    CTreeView tree(&context_, &data_, page_->Window(), kLayout);
    EXPECT_FALSE(tree.Initialize(nullptr));
    EXPECT_FALSE(Shown());
    tree.OnPageActivate(nullptr);
    EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 0);
  }
}

TEST_F(TreeViewTest, ANewBindingRebuildsTheNodesAndTheItems) {
  data_.features["Tree"] = {u"Tree", {}, {{"A", u"A"}}};
  data_.features["Other"] = {u"Other", {}, {{"A", u"A"}}};
  data_.itemFeatures[kLayout] = "Tree";
  Tree({"ND_Staple"});
  Node("ND_Staple", "Staple");
  Node("ND_Punch", "Punch");
  CTreeView tree(&context_, &data_, page_->Window(), kLayout);
  ASSERT_TRUE(tree.Initialize(nullptr));
  tree.UpdateFromDspInfo(nullptr);  // the first binding
  EXPECT_EQ(Items(), std::vector<std::string>{"Staple"});

  Tree({"ND_Punch", "ND_Staple"});
  tree.UpdateFromDspInfo(nullptr);  // nothing changed: the tree stays as built
  EXPECT_EQ(Items(), std::vector<std::string>{"Staple"});

  data_.itemFeatures[kLayout] = "Other";
  tree.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(Items(), (std::vector<std::string>{"Punch", "Staple"}));
  ASSERT_EQ(tree.GetChildren().size(), 2u);
  EXPECT_NE(tree.GetChildren()[0]->GetTreeItem(), nullptr);

  Tree({});
  data_.itemFeatures[kLayout] = "Tree";
  tree.UpdateFromDspInfo(nullptr);
  EXPECT_TRUE(Items().empty());
  EXPECT_FALSE(Shown());
}

}  // namespace
}  // namespace Qvpf
