#include "framework/settings/stores/held_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Qvpf::HeldSetting;

const std::vector<HeldSetting> kHeld = {
    {"Finisher", 0x83, 1, 8, {'A', 'F', 'i', 'n', 0, 0, 0, 0}},
    {"Finisseur_\xC3\xA9", 0x02, 4, 2, {1, 0, 0, 0, 2, 0, 0, 0}},
};

TEST(HeldSettingsTest, RecordsReadBackAsWritten) {
  std::vector<HeldSetting> read;
  ASSERT_TRUE(Qvpf::ParseHeldSettings(Qvpf::HeldSettingsBytes(kHeld), read));
  EXPECT_EQ(read, kHeld);
  EXPECT_TRUE(Qvpf::ParseHeldSettings({}, read));
  EXPECT_TRUE(read.empty());
}

// Bytes that are not whole records give nothing rather than a record read past its end.
TEST(HeldSettingsTest, DamagedBytesGiveNoRecords) {
  const std::vector<BYTE> whole = Qvpf::HeldSettingsBytes(kHeld);
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  std::vector<BYTE> longValue = whole;
  longValue[2 + 8 + 2] = 0xFF;  // the first record's count claims more than is there
  const Case cases[] = {
      {"cut in the second value", std::vector<BYTE>(whole.begin(), whole.end() - 1)},
      {"cut in a name length", std::vector<BYTE>(whole.begin(), whole.begin() + 1)},
      {"an empty name", {0, 0, 1, 1, 1, 0, 7}},
      {"a count past the end", longValue},
  };
  for (const Case& c : cases) {
    std::vector<HeldSetting> read = {HeldSetting{}};
    EXPECT_FALSE(Qvpf::ParseHeldSettings(c.bytes, read)) << c.what;
    EXPECT_TRUE(read.empty()) << c.what;
  }
}

// A name too long for its length field is left out rather than written with a cut length (which
// would make the whole stored list unreadable); a list over its bounds loses its oldest records.
TEST(HeldSettingsTest, ListsStayReadableAndBounded) {
  std::vector<HeldSetting> withLongName = kHeld;
  withLongName.insert(withLongName.begin() + 1, HeldSetting{std::string(0x10000, 'N'), 0x83, 1, 1, {'x'}});
  std::vector<HeldSetting> read;
  ASSERT_TRUE(Qvpf::ParseHeldSettings(Qvpf::HeldSettingsBytes(withLongName), read));
  EXPECT_EQ(read, kHeld);

  struct Case {
    std::size_t count, valueSize, kept;
  };
  for (const Case& c : {Case{64, 8, 64}, Case{70, 8, 64}, Case{40, 4000, 16}}) {
    std::vector<HeldSetting> held;
    for (std::size_t i = 0; i < c.count; ++i)
      held.push_back(
          {"F" + std::to_string(i), 0x83, 1, static_cast<WORD>(c.valueSize), std::vector<BYTE>(c.valueSize)});
    const std::vector<std::string> dropped = Qvpf::BoundHeldSettings(held);
    ASSERT_EQ(held.size(), c.kept) << c.count;
    EXPECT_EQ(dropped.size(), c.count - c.kept);
    EXPECT_EQ(held.back().feature, "F" + std::to_string(c.count - 1));
    if (!dropped.empty()) EXPECT_EQ(dropped.front(), "F0");
  }
}

}  // namespace
