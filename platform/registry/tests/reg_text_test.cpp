#include "platform/registry/reg_text.h"

#include <gtest/gtest.h>

#include "platform/registry/registry.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(RegTextTest, TextFormsRoundTripForEveryType) {
  struct Case {
    DWORD type;
    const char* text;
    Bytes bytes;
  };
  const Case cases[] = {
      {REG_SZ, "abc", {'a', 0, 'b', 0, 'c', 0, 0, 0}},
      {REG_SZ, "", {0, 0}},
      {REG_EXPAND_SZ, "%TEMP%\\x", {'%', 0, 'T', 0, 'E', 0, 'M', 0, 'P', 0, '%', 0, '\\', 0, 'x', 0, 0, 0}},
      {REG_SZ, "\xc3\xa9", {0xE9, 0, 0, 0}},
      {REG_MULTI_SZ, "a|bc", {'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0}},
      {REG_MULTI_SZ, "", {0, 0}},
      {REG_DWORD, "0x0000002a", {42, 0, 0, 0}},
      {REG_QWORD, "0x0000000100000002", {2, 0, 0, 0, 1, 0, 0, 0}},
      {REG_BINARY, "00ff10", {0, 0xFF, 0x10}},
      {REG_BINARY, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    auto parsed = qv::registry::ParseValue(c.type, c.text, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(*parsed, c.bytes);
    EXPECT_EQ(qv::registry::FormatValue(c.type, c.bytes), c.text);
  }
}

TEST(RegTextTest, OutputStaysOnOneLineAndOddSizesShowAsHex) {
  EXPECT_EQ(qv::registry::FormatValue(REG_SZ, {'a', 0, '\n', 0, '\t', 0, 1, 0}), "a\\n\\t\\x01");
  EXPECT_EQ(qv::registry::FormatValue(REG_SZ, {'a', 0, 'b'}), "610062");
  EXPECT_EQ(qv::registry::FormatValue(REG_DWORD, {1, 2}), "0102");
  EXPECT_EQ(qv::registry::FormatValue(REG_SZ, {'a', 0, 'b', 0}), "ab");  // no terminator stored
}

TEST(RegTextTest, BadTextIsRefusedWithAReason) {
  struct Case {
    DWORD type;
    const char* text;
  };
  const Case cases[] = {{REG_DWORD, "4294967296"},
                        {REG_DWORD, "-1"},
                        {REG_DWORD, "12ab"},
                        {REG_DWORD, ""},
                        {REG_BINARY, "abc"},
                        {REG_BINARY, "zz"},
                        {REG_SZ, "\xff\xfe"},
                        // An empty string ends the list: it would read back without what follows.
                        {REG_MULTI_SZ, "a||b"},
                        {REG_MULTI_SZ, "a|"},
                        {REG_MULTI_SZ, "|a"},
                        {REG_MULTI_SZ, "|"}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(qv::registry::ParseValue(c.type, c.text, error)) << c.text;
    EXPECT_FALSE(error.empty());
  }
}

TEST(RegTextTest, TypeNamesParseWithOrWithoutPrefix) {
  EXPECT_EQ(qv::registry::ParseTypeName("REG_SZ"), REG_SZ);
  EXPECT_EQ(qv::registry::ParseTypeName("dword"), REG_DWORD);
  EXPECT_EQ(qv::registry::ParseTypeName("Multi_Sz"), REG_MULTI_SZ);
  EXPECT_EQ(qv::registry::ParseTypeName("REG_12"), 12u);
  EXPECT_FALSE(qv::registry::ParseTypeName("text"));
  EXPECT_EQ(qv::registry::TypeName(REG_EXPAND_SZ), "REG_EXPAND_SZ");
  EXPECT_EQ(qv::registry::TypeName(12), "REG_12");
}

}  // namespace
