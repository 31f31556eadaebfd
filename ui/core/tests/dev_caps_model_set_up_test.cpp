// A question's DEVMODE copied as the host laid it out: the private part stays inside the public
// DEVMODE's driver extra where the core put it there, and follows the public bytes otherwise.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "ui/core/devcaps/dev_caps_model_set_up.h"

namespace {

using Qvpf::DevCapsDevmode;

constexpr WORD kExtra = 64;

struct CopyCase {
  const char* name;
  std::ptrdiff_t partAt;  // from the public DEVMODE's start; -1: in a buffer of its own
  std::size_t partSize;
  bool inside;
};

class DevCapsDevmodeTest : public ::testing::TestWithParam<CopyCase> {};

TEST_P(DevCapsDevmodeTest, KeepsTheHostsLayoutAndTheBytesOfBoth) {
  const CopyCase& c = GetParam();
  // The host's buffer runs on past the DEVMODE, as a part that overruns its driver extra needs.
  constexpr std::size_t kPublicSize = sizeof(DEVMODEW) + kExtra;
  std::vector<BYTE> host(kPublicSize + 32);
  for (std::size_t i = 0; i < host.size(); ++i) host[i] = static_cast<BYTE>(i * 7);
  auto* publicDevmode = reinterpret_cast<DEVMODEW*>(host.data());
  publicDevmode->dmSize = sizeof(DEVMODEW);
  publicDevmode->dmDriverExtra = kExtra;
  std::vector<BYTE> own(c.partSize, 0xA5);
  BYTE* part = c.partAt < 0 ? own.data() : host.data() + c.partAt;
  const std::vector<BYTE> partBytes(part, part + c.partSize);

  DevCapsDevmode copy = DevCapsDevmode::Copy(publicDevmode, {part, c.partSize});
  ASSERT_NE(copy.Public(), nullptr);
  ASSERT_EQ(copy.publicSize, kPublicSize);
  EXPECT_TRUE(std::equal(host.begin(), host.begin() + kPublicSize, copy.bytes.begin()));
  const std::span<BYTE> copied = copy.Private();
  EXPECT_EQ(std::vector<BYTE>(copied.begin(), copied.end()), partBytes);
  EXPECT_EQ(copy.bytes.size(), kPublicSize + (c.inside ? 0 : c.partSize));
  if (c.inside) {
    // The layout is part of what the copy is: the same bytes handed apart are another DEVMODE.
    std::vector<BYTE> apart = partBytes;
    EXPECT_FALSE(DevCapsDevmode::Copy(publicDevmode, apart) == copy);
  }
  // A write to the copied part shows in the copied public DEVMODE exactly where the host's would.
  copied[0] ^= 0xFF;
  const auto* copiedPublic = reinterpret_cast<const BYTE*>(copy.Public());
  if (c.inside) {
    EXPECT_EQ(copiedPublic[c.partAt], static_cast<BYTE>(host[c.partAt] ^ 0xFF));
  } else {
    EXPECT_TRUE(std::equal(host.begin(), host.begin() + kPublicSize, copiedPublic));
  }
}

const CopyCase kCopyCases[] = {
    {"InsideTheDriverExtra", sizeof(DEVMODEW) + 8, 32, true},
    {"FillingTheDriverExtra", sizeof(DEVMODEW), kExtra, true},
    {"RunningPastTheDriverExtra", sizeof(DEVMODEW) + 40, 32, false},
    {"InABufferOfItsOwn", -1, 32, false},
};

INSTANTIATE_TEST_SUITE_P(Layouts, DevCapsDevmodeTest, ::testing::ValuesIn(kCopyCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DevCapsDevmodeCopyTest, HoldsWhatWasGivenAndNothingElse) {
  std::vector<BYTE> part(16, 0x5A);
  DevCapsDevmode alone = DevCapsDevmode::Copy(nullptr, part);
  EXPECT_EQ(alone.Public(), nullptr);
  EXPECT_EQ(std::vector<BYTE>(alone.Private().begin(), alone.Private().end()), part);
  DevCapsDevmode none = DevCapsDevmode::Copy(nullptr, {});
  EXPECT_EQ(none.Public(), nullptr);
  EXPECT_TRUE(none.Private().empty());
  // A copy whose fields promise more than its bytes hold hands out only what it holds.
  DevCapsDevmode damaged{{1, 2, 3}, 200, 2, 50};
  EXPECT_EQ(damaged.Public(), nullptr);
  EXPECT_EQ(damaged.Private().size(), 1u);
}

}  // namespace
