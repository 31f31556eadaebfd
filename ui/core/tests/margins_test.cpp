// The print-margins entries as read once from the settings, and their reset to the defaults.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ui/core/data/margins.h"
#include "ui/core/tests/scripted_sheet_data.h"

namespace Qvpf {
namespace {

// Feeds numeric settings from the scripted values map, so a test states each margin as text.
class CMarginsData : public test::CScriptedSheetData {
 public:
  // A setting missing from the map fails and leaves the output unwritten, which is how a test
  // makes one unreadable. Text is read as decimal, and text without a leading number gives 0.
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    auto it = values.find(feature);
    if (it == values.end()) return E_FAIL;
    *value = std::strtol(it->second.c_str(), nullptr, 10);
    return S_OK;
  }
};

// Lists the edges as left, top, right, bottom and drops the call's result, so tests that need the
// result call GetEntryMargins themselves.
std::vector<LONG> Edges(const CMargins& margins, int entry) {
  MarginsEdges edges;
  margins.GetEntryMargins(entry, edges);
  return {edges.left, edges.top, edges.right, edges.bottom};
}

TEST(MarginsTest, EntriesAreReadOnceWithTheGeneralEntryLast) {
  CMarginsData data;
  // Entry 1 is complete, entry 2 is marked free by the paper text "NotDefined", and entry 3 has no
  // settings. The general entry lacks top and right, which read as 0, hence {5, 0, 0, 6}.
  data.values = {{"MarginsEntry1_PaperSize", "A4"},
                 {"MarginsEntry1_Left", "10"},
                 {"MarginsEntry1_Top", "20"},
                 {"MarginsEntry1_Right", "30"},
                 {"MarginsEntry1_Bottom", "40"},
                 {"MarginsEntry2_PaperSize", "NotDefined"},
                 {"Margins_Left", "5"},
                 {"Margins_Bottom", "6"}};
  CMargins margins(&data);
  data.values["MarginsEntry1_Left"] = "99";  // later changes are not followed

  EXPECT_TRUE(margins.IsEntryDefined(1));
  EXPECT_EQ(margins.GetEntryPaperSize(1), "A4");
  EXPECT_EQ(Edges(margins, 1), (std::vector<LONG>{10, 20, 30, 40}));
  EXPECT_FALSE(margins.IsEntryDefined(2)) << "a free entry";
  // An entry whose settings cannot be read has no paper text and no margins.
  EXPECT_EQ(margins.GetEntryPaperSize(3), "");
  EXPECT_EQ(Edges(margins, 3), (std::vector<LONG>{0, 0, 0, 0}));
  // The general entry has a fixed paper text; no setting supplies it here.
  EXPECT_EQ(margins.GetEntryPaperSize(kGeneralMarginsEntry), "dummy");
  EXPECT_EQ(Edges(margins, kGeneralMarginsEntry), (std::vector<LONG>{5, 0, 0, 6}));
  for (int outside : {0, 8, -1}) {
    SCOPED_TRACE(outside);
    EXPECT_FALSE(margins.IsEntryDefined(outside));
    // Starts at 1 so that the zero sum proves the edges are cleared even though the call returns
    // false.
    MarginsEdges edges{1, 1, 1, 1};
    EXPECT_FALSE(margins.GetEntryMargins(outside, edges));
    EXPECT_EQ(edges.left + edges.top + edges.right + edges.bottom, 0);
  }
}

TEST(MarginsTest, AResetSetsEachMarginToItsFirstDefault) {
  CMarginsData data;
  // MarginsEntry4_Left has two defaults, 42 and 0, and the reset must write 42.
  data.defaults = {{"MarginsEntry4_Left", {"42", "0"}}, {"MarginsEntry4_Top", {"43"}}, {"MarginsEntry4_Right", {"44"}},
                   {"MarginsEntry4_Bottom", {"45"}},    {"Margins_Left", {"1"}},       {"Margins_Right", {"3"}}};
  CMargins margins(&data);
  EXPECT_TRUE(margins.ResetEntryToDefault(4));
  EXPECT_EQ(data.setCalls, (std::vector<std::string>{"MarginsEntry4_Left=42", "MarginsEntry4_Top=43",
                                                     "MarginsEntry4_Right=44", "MarginsEntry4_Bottom=45"}));
  // The general entry's settings lack two defaults: the others are still reset, and it says so.
  data.setCalls.clear();
  EXPECT_FALSE(margins.ResetEntryToDefault(kGeneralMarginsEntry));
  EXPECT_EQ(data.setCalls, (std::vector<std::string>{"Margins_Left=1", "Margins_Right=3"}));
  data.setCalls.clear();
  // An entry number out of range is refused before anything is written.
  EXPECT_FALSE(margins.ResetEntryToDefault(9));
  EXPECT_TRUE(data.setCalls.empty());
}

TEST(MarginsTest, WithoutADataManagerThereAreNoEntries) {
  // With a null manager, both calls answer false instead of using the pointer.
  CMargins margins(nullptr);
  EXPECT_FALSE(margins.IsEntryDefined(1));
  EXPECT_FALSE(margins.ResetEntryToDefault(1));
}

}  // namespace
}  // namespace Qvpf
