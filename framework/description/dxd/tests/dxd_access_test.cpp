#include "framework/description/dxd/dxd_access.h"

#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/tests/dxd_image_support.h"

namespace {

constexpr std::string_view kDescription = R"(*RegSubKey: "QV\Sample"
*Feature: Duplex
{
  *Name: "Two-sided"
  *Option: Off
  *Option: Long
  {
    *Name: "Long edge"
  }
  *OptionGroup: Extra
  *Default: Off
}
*Feature: Resolution
{
  *Option: 300
  *Option: 600
}
*Tab: Basic
{
  *ComboBox: Duplex
  *CheckBox: Collate
  *RadioButtons: Orientation
  *StaticText: Note
  *ListBox: Resolution
}
*Pair: same
*Other: x
)";

class DxdAccessTest : public ::testing::Test {
 protected:
  CDeviceDescription_PlugIn_bin description{qv::test::PackText(kDescription)};
  CDXDAccess access{&description};

  DxdNodeHandle Feature(const char* name) {
    DxdNodeHandle node;
    EXPECT_TRUE(access.FindNodeByValue(nullptr, "*Feature:", name, &node)) << name;
    return node;
  }
};

TEST_F(DxdAccessTest, FindsFeaturesByNameWhateverTheParent) {
  const DxdNodeHandle duplex = Feature("Duplex");
  DxdNodeHandle option;
  ASSERT_TRUE(access.FindNodeByValue(&duplex, "*Option:", "Long", &option));
  DxdNodeHandle again;
  ASSERT_TRUE(access.FindNodeByValue(&option, "*Feature:", "Resolution", &again));
  EXPECT_EQ(again.index, Feature("Resolution").index);
  EXPECT_EQ(description.FindNodeByValue(&option, &again, "*Feature:", "Missing"), E_FAIL);
  EXPECT_EQ(description.FindNodeByValue(&duplex, &again, "*Option:", "Missing"), E_INVALIDARG);
  EXPECT_EQ(description.FindNodeByValue(&duplex, &again, "", "Off"), E_INVALIDARG);
  EXPECT_EQ(description.FindNodeByValue(&duplex, nullptr, "*Option:", "Off"), E_FAIL);

  std::string name;
  ASSERT_TRUE(access.FindValue(&option, "*Name:", 0, name));
  EXPECT_EQ(name, "Long edge");
}

TEST_F(DxdAccessTest, FailedSearchesLeaveOutputsAsTheyWere) {
  const DxdNodeHandle duplex = Feature("Duplex");
  const DxdNodeHandle none{0, 0};
  std::string value = "kept";
  EXPECT_FALSE(access.FindValue(&duplex, "*Name:", 1, value));  // only one "*Name:" child
  EXPECT_FALSE(access.FindValue(&none, "*Name:", 0, value));
  EXPECT_FALSE(access.FindValue(&duplex, "", 0, value));
  EXPECT_FALSE(access.GetNodeValue(nullptr, value));
  EXPECT_EQ(value, "kept");
  DxdNodeHandle node{0, 77};
  EXPECT_FALSE(access.FindNode(&duplex, "*Option:", 2, &node));
  EXPECT_FALSE(access.FindNode(&none, "*Option:", 0, &node));
  EXPECT_EQ(node.index, 77u);
  std::vector<std::string> values{"a"};
  EXPECT_TRUE(access.GetValues(&none, "*Option:", values));
  EXPECT_EQ(values, std::vector<std::string>{"a"});
  // Handles that are not nodes of this description read as no node, never past the image.
  const DxdNodeHandle foreign{0, 100000};
  EXPECT_EQ(description.GetValueOf(&foreign), nullptr);
  EXPECT_FALSE(access.GetNodeValue(&foreign, value));
  EXPECT_TRUE(access.GetValues(&foreign, "*Option:", values));
  EXPECT_EQ(values.size(), 1u);
}

TEST_F(DxdAccessTest, ListsValuesByKeywordOrPrefixInDescriptionOrder) {
  const DxdNodeHandle duplex = Feature("Duplex");
  struct Case {
    const char* keyword;
    bool prefix;
    std::vector<std::string> values;
  } cases[] = {
      {"*Option:", false, {"Off", "Long"}},
      {"*Opt", true, {"Off", "Long", "Extra"}},
      {"*Opt", false, {}},
      {"*", true, {"Two-sided", "Off", "Long", "Extra", "Off"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> values;
    EXPECT_TRUE(access.GetValues(&duplex, c.keyword, values, c.prefix));
    EXPECT_EQ(values, c.values) << c.keyword;
    std::list<std::string> list;
    EXPECT_TRUE(access.GetValueList(&duplex, c.keyword, list, c.prefix));
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), c.values) << c.keyword;
  }
  std::vector<std::string> top;
  EXPECT_TRUE(access.GetValues(nullptr, "*Feature:", top));
  EXPECT_EQ(top, (std::vector<std::string>{"Duplex", "Resolution"}));
}

TEST_F(DxdAccessTest, CachesValueArraysPerParentKeywordAndPrefix) {
  const DxdNodeHandle duplex = Feature("Duplex");
  const char* const* first = nullptr;
  const char* const* second = nullptr;
  const char* const* prefixed = nullptr;
  DWORD count = 0;
  ASSERT_EQ(description.GetValueArray(&duplex, &first, &count, "*Option:", false), S_OK);
  EXPECT_EQ(count, 2u);
  EXPECT_STREQ(first[1], "Long");
  EXPECT_EQ(first[2], nullptr);
  ASSERT_EQ(description.GetValueArray(&duplex, &second, &count, "*Option:", false), S_OK);
  EXPECT_EQ(first, second);
  ASSERT_EQ(description.GetValueArray(&duplex, &prefixed, &count, "*Option:", true), S_OK);
  EXPECT_NE(prefixed, first);
  EXPECT_EQ(count, 2u);

  // Nothing found, or a parent that names no node: the shared empty array.
  const DxdNodeHandle none{0, 0};
  const char* const* empty1 = nullptr;
  const char* const* empty2 = nullptr;
  ASSERT_EQ(description.GetValueArray(&none, &empty1, &count, "*Option:", false), S_OK);
  EXPECT_EQ(count, 0u);
  ASSERT_EQ(description.GetValueArray(&duplex, &empty2, &count, "*Nothing:", false), S_OK);
  EXPECT_EQ(empty1, empty2);
  EXPECT_EQ(empty1[0], nullptr);
  EXPECT_EQ(description.GetValueArray(&duplex, &empty2, &count, nullptr, false), E_FAIL);
}

TEST_F(DxdAccessTest, NodesByValueRepeatTheFirstOfEqualValues) {
  // The block of "*M: a" stops the second "*M:" from merging into it; the third entry then
  // replaces the value of the second, so two "*M:" children both hold "a".
  CDeviceDescription_PlugIn_bin twice{qv::test::PackText("*M: a\n{\n*X: 1\n}\n*M: b\n*M: a\n")};
  CDXDAccess reader(&twice);
  std::vector<DxdNodeHandle> nodes;
  EXPECT_EQ(reader.GetNodes(nullptr, "*M:", nodes), 2);
  ASSERT_EQ(nodes.size(), 2u);
  EXPECT_EQ(nodes[0].index, 1u);
  EXPECT_EQ(nodes[1].index, 1u);
  std::list<DxdNodeHandle> list;
  EXPECT_EQ(reader.GetNodeList(nullptr, "*M:", list), 2);
  std::vector<DxdNodeHandle> enumerated;
  EXPECT_EQ(twice.EnumNodes(nullptr, "*M:", enumerated), S_OK);
  ASSERT_EQ(enumerated.size(), 2u);
  EXPECT_EQ(enumerated[1].index, 2u);
}

// Lookups by value answer what a walk over the children answers: the first child of the keyword
// with the value, within the parent's block only, whichever was asked first.
TEST(DxdValueLookupTest, AnswersTheFirstChildOfTheValueAsAWalkDoes) {
  std::string text = "*Feature: Big\n{\n";
  for (int i = 0; i < 300; ++i) text += "*Option: O" + std::to_string(i) + "\n*Other: O" + std::to_string(i + 1) + "\n";
  text += "}\n*Feature: Small\n{\n*Option: O5\n*Option: O0\n}\n*Option: O7\n";
  CDeviceDescription_PlugIn_bin description{qv::test::PackText(text)};
  DxdNodeHandle big, small;
  ASSERT_EQ(description.FindNodeByValue(nullptr, &big, "*Feature:", "Big"), S_OK);
  ASSERT_EQ(description.FindNodeByValue(nullptr, &small, "*Feature:", "Small"), S_OK);
  // What a walk finds: the first node of the keyword whose value is the one asked for.
  const auto walk = [&](const DxdNodeHandle* parent, const char* keyword, const std::string& value) {
    std::vector<DxdNodeHandle> nodes;
    description.EnumNodes(parent, keyword, nodes);
    for (const DxdNodeHandle& node : nodes)
      if (value == description.GetValueOf(&node)) return std::optional<DWORD>(node.index);
    return std::optional<DWORD>();
  };
  const struct {
    const DxdNodeHandle* parent;
    const char* keyword;
  } asked[] = {{&small, "*Option:"}, {&big, "*Option:"}, {&big, "*Other:"}, {nullptr, "*Option:"}, {&big, "*None:"}};
  for (const auto& a : asked) {
    for (const std::string value : {"O0", "O5", "O7", "O299", "O300", "O301", "", "o5"}) {
      SCOPED_TRACE(std::string(a.keyword) + " " + value);
      DxdNodeHandle found{0, 12345};
      const HRESULT result = description.FindNodeByValue(a.parent, &found, a.keyword, value.c_str());
      const std::optional<DWORD> expected = walk(a.parent, a.keyword, value);
      ASSERT_EQ(result == S_OK, expected.has_value());
      if (expected) EXPECT_EQ(found.index, *expected);
      else EXPECT_EQ(result, E_INVALIDARG);
    }
  }
  const DxdNodeHandle none{0, 0};
  DxdNodeHandle found;
  EXPECT_EQ(description.FindNodeByValue(&none, &found, "*Option:", "O0"), E_INVALIDARG);
  // Two options of one value: the first answers.
  CDeviceDescription_PlugIn_bin twice{qv::test::PackText("*Feature: F\n{\n*Option: A\n{\n*X: 1\n}\n*Option: B\n*Option: A\n}\n")};
  DxdNodeHandle feature, option;
  ASSERT_EQ(twice.FindNodeByValue(nullptr, &feature, "*Feature:", "F"), S_OK);
  ASSERT_EQ(twice.FindNodeByValue(&feature, &option, "*Option:", "A"), S_OK);
  EXPECT_EQ(option.index, twice.GetFirstChildIndex(&feature));
}

TEST_F(DxdAccessTest, WalksChildrenThroughHandles) {
  DxdNodeHandle top;
  ASSERT_TRUE(description.GetTopNode(&top));
  EXPECT_EQ(top.index, 1u);
  EXPECT_STREQ(description.GetValueOf(&top), "QV\\Sample");
  DxdNodeHandle child;
  EXPECT_FALSE(description.GetFirstChild(&top, &child));  // "*RegSubKey:" has no block
  const DxdNodeHandle duplex = Feature("Duplex");
  ASSERT_TRUE(description.GetFirstChild(&duplex, &child));
  EXPECT_EQ(child.index, description.GetFirstChildIndex(&duplex));
  EXPECT_STREQ(description.GetValueAt(child.index), "Two-sided");
  EXPECT_EQ(description.GetFirstChildIndex(nullptr), 1u);
  const DxdNodeHandle none{0, 0};
  EXPECT_EQ(description.GetFirstChildIndex(&none), 0u);
  const char* value = nullptr;
  DWORD size = 0;
  ASSERT_EQ(description.GetValue(&child, &value, &size), S_OK);
  EXPECT_EQ(size, 10u);
}

TEST(DxdSplitListTest, SplitsAtParenthesesAndCommas) {
  struct Case {
    const char* text;
    std::vector<std::string> items;
  } cases[] = {
      {"", {}},
      {"A, B,C", {"A", "B", "C"}},
      {"A,,B", {"A", ",", "B"}},
      {"(a, b)", {"(a, b)", "a", "b"}},
      {" \nA \n, B", {"A", "B"}},
      {"single", {"single"}},
  };
  CDeviceDescription_PlugIn_bin description{CDxdImage()};
  for (const auto& c : cases) {
    std::vector<std::string> items;
    EXPECT_TRUE(description.SplitList(c.text, items));
    EXPECT_EQ(items, c.items) << c.text;
  }
  std::vector<std::string> items;
  EXPECT_FALSE(description.SplitList(nullptr, items));
}

TEST_F(DxdAccessTest, LayoutQueriesFollowTableOrderOrDescriptionOrder) {
  DxdNodeHandle tab;
  ASSERT_TRUE(access.FindNode(nullptr, "*Tab:", 0, &tab));
  CDXDLayoutAccess layout(&description);
  std::list<std::string> controls;
  EXPECT_TRUE(layout.GetValuesOfKind(&tab, 3, controls, false, false));
  // Table order: "*StaticText:", "*ComboBox:", "*ListBox:", then "*CheckBox:".
  EXPECT_EQ(std::vector<std::string>(controls.begin(), controls.end()),
            (std::vector<std::string>{"Note", "Duplex", "Resolution", "Collate"}));
  std::list<std::string> ordered;
  EXPECT_TRUE(layout.GetValuesOfKind(&tab, 2, ordered, true, true));
  EXPECT_EQ(std::vector<std::string>(ordered.begin(), ordered.end()),
            (std::vector<std::string>{"Duplex", "Collate", "Orientation", "Note", "Resolution"}));
  std::list<DxdNodeHandle> pages;
  EXPECT_EQ(layout.GetNodesOfKind(nullptr, 1, pages, false), 1);
  EXPECT_EQ(pages.front().index, tab.index);
}

TEST_F(DxdAccessTest, ConcurrentFirstQueriesFillLazyTablesOnce) {
  std::vector<const char* const*> arrays(8);
  std::vector<DWORD> features(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      DxdNodeHandle node;
      if (description.FindNodeByValue(nullptr, &node, "*Feature:", "Resolution") == S_OK) features[t] = node.index;
      DWORD count = 0;
      description.GetValueArray(&node, &arrays[t], &count, "*Option:", false);
    });
  for (auto& thread : threads) thread.join();
  for (int t = 1; t < 8; ++t) {
    EXPECT_EQ(arrays[t], arrays[0]);
    EXPECT_EQ(features[t], features[0]);
  }
  EXPECT_STREQ(arrays[0][1], "600");
}

}  // namespace
