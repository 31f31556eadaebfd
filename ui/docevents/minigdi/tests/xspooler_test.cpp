#include "ui/docevents/minigdi/xspooler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using Qvpf::CXSpooler;

std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

TEST(XSpoolerTest, GrowsOnceByTheAppendRoundedDownPlusOneKilobyte) {
  struct Case {
    std::vector<std::size_t> appends;
    std::uint32_t capacity;
  } cases[] = {
      {{5000}, 1024 + 4096 + 1024},
      {{1023}, 1024},          // leaves room for the NUL
      {{1024}, 1024 + 1024 + 1024},
      {{1000, 24}, 1024 + 0 + 1024},
      {{0}, 1024},
  };
  for (const Case& c : cases) {
    CXSpooler spooler;
    std::size_t total = 0;
    for (std::size_t n : c.appends) {
      const std::string bytes(n, 'x');
      ASSERT_TRUE(spooler.Append(bytes.data(), bytes.size()));
      total += n;
    }
    EXPECT_EQ(spooler.Capacity(), c.capacity) << c.appends.front();
    EXPECT_EQ(spooler.Size(), total);
    EXPECT_EQ(spooler.Data()[total], '\0');
  }
}

TEST(XSpoolerTest, ManySmallAppendsKeepTheCapacityRuleWithoutMovingTheContentEachTime) {
  // A drawing's path text comes a few bytes at a time: 1000 appends of 100 bytes.
  CXSpooler spooler;
  std::vector<const char*> places;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(spooler.Append(std::string(100, static_cast<char>('a' + i % 26))));
    if (places.empty() || places.back() != spooler.Data()) places.push_back(spooler.Data());
  }
  // 1 KiB more each time the next 100 bytes would not leave room for the NUL.
  EXPECT_EQ(spooler.Capacity(), 100352u);
  EXPECT_EQ(spooler.Size(), 100000u);
  EXPECT_LE(places.size(), 10u);
  auto buffer = spooler.Buffer();
  ASSERT_EQ(buffer.size(), 100352u + 12u);
  EXPECT_EQ(Le32(buffer, 4), 100352u);
  EXPECT_EQ(spooler.View().substr(99900), std::string(100, static_cast<char>('a' + 999 % 26)));
  EXPECT_TRUE(std::all_of(buffer.begin() + 8 + 100000, buffer.end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(XSpoolerTest, TheWholeBufferCarriesItsSizesTheContentAndOnlyZerosBehind) {
  CXSpooler spooler;
  ASSERT_TRUE(spooler.Append(std::string(1500, 'a')));
  ASSERT_TRUE(spooler.Append(std::string_view("bc")));
  auto buffer = spooler.Buffer();
  ASSERT_EQ(buffer.size(), spooler.Capacity() + 12u);
  EXPECT_EQ(Le32(buffer, 0), 1502u);
  EXPECT_EQ(Le32(buffer, 4), spooler.Capacity());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()) + 8, 1502), std::string(1500, 'a') + "bc");
  // A fax cover sheet sends the whole buffer: nothing behind the content may come from old memory.
  EXPECT_TRUE(std::all_of(buffer.begin() + 8 + 1502, buffer.end(), [](std::uint8_t b) { return b == 0; }));
  spooler.Empty();
  EXPECT_EQ(spooler.Size(), 0u);
  EXPECT_EQ(Le32(spooler.Buffer(), 0), 0u);
  EXPECT_TRUE(std::all_of(spooler.Buffer().begin() + 8, spooler.Buffer().end(), [](std::uint8_t b) { return b == 0; }));
}

TEST(XSpoolerTest, CopiesAndSelfAppendsKeepTheContent) {
  CXSpooler text("abc");
  CXSpooler copy(text);
  ASSERT_TRUE(copy.Append(copy));
  EXPECT_EQ(copy.View(), "abcabc");
  ASSERT_TRUE(copy.Append(text));
  EXPECT_EQ(copy.View(), "abcabcabc");
  EXPECT_EQ(text.View(), "abc");
}

// A spooler on a machine short of memory: no buffer over `limit` content bytes can be had.
class ShortSpooler : public CXSpooler {
 public:
  std::size_t limit = SIZE_MAX;
  std::vector<std::size_t> asked;

 protected:
  std::unique_ptr<std::uint8_t[]> AllocateZeroed(std::size_t capacity, std::size_t from) override {
    asked.push_back(capacity);
    return capacity > limit ? nullptr : CXSpooler::AllocateZeroed(capacity, from);
  }
};

TEST(XSpoolerTest, WhenTwofoldMemoryCannotBeHadTheGrownCapacityAloneIsTaken) {
  ShortSpooler spooler;
  ASSERT_TRUE(spooler.Append(std::string(1000, 'a')));
  ASSERT_TRUE(spooler.Append(std::string(100, 'b')));  // capacity 2048, memory 2048
  ASSERT_EQ(spooler.Capacity(), 2048u);
  spooler.limit = 3072;
  spooler.asked.clear();
  // Twofold would be 4096; the rule asks only 3072.
  ASSERT_TRUE(spooler.Append(std::string(1000, 'c')));
  EXPECT_EQ(spooler.asked, (std::vector<std::size_t>{4096, 3072}));
  EXPECT_EQ(spooler.Capacity(), 3072u);
  EXPECT_EQ(spooler.View(), std::string(1000, 'a') + std::string(100, 'b') + std::string(1000, 'c'));
  // Not even the grown capacity: refused, the content kept.
  spooler.limit = 3500;
  EXPECT_FALSE(spooler.Append(std::string(2000, 'd')));
  EXPECT_EQ(spooler.Capacity(), 3072u);
  EXPECT_EQ(spooler.Size(), 2100u);
  EXPECT_EQ(spooler.Buffer().size(), 3072u + 12);
}

TEST(XSpoolerTest, AnAppendThatCannotGrowIsRefusedAndTheContentKept) {
  CXSpooler spooler("kept");
  // Past what 32-bit sizes hold: refused before a byte is read.
  const char one = 'x';
  EXPECT_FALSE(spooler.Append(&one, std::size_t{0xFFFFFFF0}));
  EXPECT_EQ(spooler.View(), "kept");
  EXPECT_EQ(spooler.Capacity(), 1024u);
  EXPECT_FALSE(spooler.Append(nullptr, 3));
  EXPECT_EQ(spooler.View(), "kept");
}

}  // namespace
