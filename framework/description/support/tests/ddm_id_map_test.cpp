#include "framework/description/support/ddm_id_map.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace Qvpf {
namespace {

TEST(DdmIdMapTest, RangesHoldTheirPairCountsWithoutDuplicates) {
  const unsigned expected[] = {25, 47, 48, 48, 48, 33, 64, 20, 65, 256, 63, 32, 89, 275, 10, 65};
  const auto ranges = DdmIdRanges();
  ASSERT_EQ(ranges.size(), 16u);
  std::set<unsigned> interfaceIds, adapterIds;
  unsigned total = 0;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    unsigned pairs = 0;
    unsigned previous = 0;
    for (const DdmIdRun& run : ranges[i].runs) {
      EXPECT_LE(run.first, run.last);
      EXPECT_GE(run.first, ranges[i].low);
      EXPECT_LE(run.last, ranges[i].high);
      EXPECT_GT(run.first, previous) << "runs ascend within a range";
      previous = run.last;
      for (unsigned id = run.first; id <= run.last; ++id) {
        EXPECT_TRUE(interfaceIds.insert(id).second) << std::hex << id;
        EXPECT_TRUE(adapterIds.insert(run.target + (id - run.first)).second) << std::hex << id;
        ++pairs;
      }
    }
    EXPECT_EQ(pairs, expected[i]) << "range " << i;
    total += pairs;
  }
  EXPECT_EQ(total, 1188u);
}

TEST(DdmIdMapTest, MapsInterfaceIdsToAdapterIds) {
  const std::map<std::uint16_t, std::uint16_t> cases = {
      {0x0001, 0x0001},
      {0x0019, 0x0019},
      {0x0120, 0x0120},
      {0x0121, 0x0728},
      {0x0122, 0x0729},
      {0x0151, 0x0725},
      {0x015B, 0x0727},
      {0x017A, 0x0726},
      {0x019F, 0x072A},
      {0x01B2, 0x073D},
      {0x01B3, 0x01B3},
      {0x1001, 0x01C0},
      {0x1009, 0x01CA},
      {0x1021, 0x01E2},
      {0x01C1, 0x0501},
      {0x01CF, 0x1021},
      {0x01F4, 0x0537},
      {0x03D4, 0x0557},
      {0x0201, 0x0701},
      {0x0239, 0x0756},
      {0x023B, 0x0758},
      {0x0A00, 0x0A00},
      {0x0301, 0x1001},
      {0x033F, 0x1113},
      {0x0381, 0x1201},
      {0x0401, 0x1401},
      {0x0402, 0x0535},
      {0x0459, 0x1459},
      {0x0501, 0x2009},
      {0x068A, 0x2017},
      {0x9005, 0x7201},
      {0x900A, 0x720A},
      {0x2001, 0x720B},
      {0x2032, 0x724E},
      {0x2501, 0x7211},
      {0x2511, 0x724A},
      // No range, or a range without a pair for the id.
      {0x0000, 0},
      {0x001A, 0},
      {0x0100, 0},
      {0x023A, 0},
      {0x0502, 0},
      {0x05A0, 0},
      {0x0688 + 3, 0},
      {0x2030, 0},
      {0x2500, 0},
      {0x1022, 0},
      {0xFFFF, 0},
  };
  for (const auto& [interfaceId, adapterId] : cases) {
    EXPECT_EQ(MapDdmFunctionId(interfaceId), adapterId) << std::hex << interfaceId;
  }
}

TEST(DdmIdMapTest, AdapterIdsMapBackToTheirInterfaceIds) {
  for (unsigned id = 0; id <= 0xFFFF; ++id) {
    const std::uint16_t adapterId = MapDdmFunctionId(static_cast<std::uint16_t>(id));
    if (adapterId != 0) {
      EXPECT_EQ(MapDdmAdapterId(adapterId), id) << std::hex << id;
    }
  }
  EXPECT_EQ(MapDdmAdapterId(0x0001), 0x0001);
  EXPECT_EQ(MapDdmAdapterId(0x0728), 0x0121);
  EXPECT_EQ(MapDdmAdapterId(0x0121), 0);  // the interface id 0x0121 is no adapter id
  EXPECT_EQ(MapDdmAdapterId(0x0000), 0);
}

}  // namespace
}  // namespace Qvpf
