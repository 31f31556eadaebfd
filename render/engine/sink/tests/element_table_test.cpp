#include "render/engine/sink/element_table.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <limits>

#include "platform/testing/allocation_ceiling.h"

namespace {

// The ceiling of the replaced operator new: a request above it fails as it does when memory runs out.
std::atomic<std::size_t>& g_failAbove = qv::test::AllocationCeiling();

TEST(ElementTable, GrowsByItsStepKeepingWhatItHolds) {
  ElementTable table;
  ASSERT_EQ(CreateElementTable(&table, 4, 2), 0);
  EXPECT_EQ(ElementTableCapacity(&table), 2);
  EXPECT_EQ(ElementTableElementSize(&table), 4);
  const std::array<uint8_t, 4> a{1, 2, 3, 4}, b{5, 6, 7, 8};
  ASSERT_EQ(WriteElement(&table, 0, a.data(), 4), 0);
  ASSERT_EQ(WriteElement(&table, 1, b.data(), 4), 0);
  EXPECT_EQ(WriteElement(&table, 2, a.data(), 4), -1);  // beyond the capacity until it grows
  ASSERT_EQ(GrowElementTable(&table), 0);
  EXPECT_EQ(ElementTableCapacity(&table), 4);
  std::array<uint8_t, 4> out{};
  ASSERT_EQ(ReadElement(&table, 1, out.data(), 4), 0);
  EXPECT_EQ(out, b);
  ASSERT_EQ(ReadElement(&table, 3, out.data(), 4), 0);
  EXPECT_EQ(out, (std::array<uint8_t, 4>{}));  // new elements are zero
  ASSERT_EQ(ClearElement(&table, 0), 0);
  ASSERT_EQ(ReadElement(&table, 0, out.data(), 4), 0);
  EXPECT_EQ(out, (std::array<uint8_t, 4>{}));
  FreeElementTable(&table);
  EXPECT_EQ(ElementTableCapacity(&table), 0);
  EXPECT_EQ(GrowElementTable(&table), -1);
}

TEST(ElementTable, RefusesWhatLiesOutsideIt) {
  ElementTable table;
  EXPECT_EQ(CreateElementTable(&table, 0, 4), -1);
  EXPECT_EQ(CreateElementTable(&table, 4, 0), -1);
  ASSERT_EQ(CreateElementTable(&table, 4, 0x5555), 0);
  ASSERT_EQ(GrowElementTable(&table), 0);
  ASSERT_EQ(GrowElementTable(&table), 0);  // 65,535 is the most a table holds
  EXPECT_EQ(ElementTableCapacity(&table), 0xFFFF);
  EXPECT_EQ(GrowElementTable(&table), -1);  // the capacity stays
  EXPECT_EQ(ElementTableCapacity(&table), 0xFFFF);
  uint8_t bytes[8] = {};
  EXPECT_EQ(WriteElement(&table, 0xFFFF, bytes, 4), -1);
  EXPECT_EQ(ReadElement(&table, 0, bytes, 3), -1);
  EXPECT_EQ(ReadElement(&table, 0, bytes, 8), -1);
  EXPECT_EQ(WriteElement(&table, 0, nullptr, 4), -1);
  EXPECT_EQ(ClearElement(&table, 0x10000), -1);
  EXPECT_EQ(WriteElement(nullptr, 0, bytes, 4), -1);
}

// Without memory a table answers -1 and stays as it was; nothing is thrown at the sink.
TEST(ElementTable, AnswersMinusOneWithoutMemory) {
  ElementTable table;
  g_failAbove = 1000;
  EXPECT_EQ(CreateElementTable(&table, 116, 10), -1);
  EXPECT_EQ(ElementTableCapacity(&table), 0);
  g_failAbove = std::numeric_limits<std::size_t>::max();
  ASSERT_EQ(CreateElementTable(&table, 116, 8), 0);
  const std::array<uint8_t, 116> slot{7};
  ASSERT_EQ(WriteElement(&table, 7, slot.data(), 116), 0);
  g_failAbove = 1000;
  EXPECT_EQ(GrowElementTable(&table), -1);
  g_failAbove = std::numeric_limits<std::size_t>::max();
  EXPECT_EQ(ElementTableCapacity(&table), 8);
  std::array<uint8_t, 116> out{};
  ASSERT_EQ(ReadElement(&table, 7, out.data(), 116), 0);
  EXPECT_EQ(out, slot);
  FreeElementTable(&table);
}

}  // namespace
