#include "framework/settings/stores/held_settings.h"

#include <gtest/gtest.h>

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

}  // namespace
