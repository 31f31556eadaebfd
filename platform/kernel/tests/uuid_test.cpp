#include "platform/kernel/uuid.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/base/utf.h"

namespace {

TEST(UuidTest, MakesDistinctVersionFourIdentifiers) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    UUID id{};
    ASSERT_EQ(UuidCreate(&id), RPC_S_OK);
    EXPECT_EQ(id.Data3 >> 12, 4);
    EXPECT_EQ(id.Data4[0] & 0xC0, 0x80);
    RPC_WSTR text = nullptr;
    ASSERT_EQ(UuidToStringW(&id, &text), RPC_S_OK);
    std::string narrow = qv::Utf16ToUtf8(text);
    EXPECT_THAT(narrow, testing::MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    EXPECT_EQ(RpcStringFreeW(&text), RPC_S_OK);
    EXPECT_EQ(text, nullptr);
    seen.insert(narrow);
  }
  EXPECT_EQ(seen.size(), 200u);
  EXPECT_EQ(UuidCreate(nullptr), RPC_S_INVALID_ARG);
}

TEST(UuidTest, TextFormIsLowerCaseWithoutBraces) {
  UUID id = qv::MakeGuid("F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7");
  RPC_WSTR text = nullptr;
  ASSERT_EQ(UuidToStringW(&id, &text), RPC_S_OK);
  EXPECT_EQ(std::u16string(text), u"f2a5aec9-686e-4c95-bd6d-dd58dd40e3a7");
  RpcStringFreeW(&text);
}

}  // namespace
