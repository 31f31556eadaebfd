#include "framework/description/dxd/data_cache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(DataCacheTest, KeepsCopiesReplacesByKeyAndIgnoresMissingBuffers) {
  CDataCache cache;
  DWORD type = 99;
  const BYTE* buffer = nullptr;
  DWORD size = 77;
  EXPECT_FALSE(cache.Get("missing", &type, &buffer, &size));
  EXPECT_EQ(type, 99u);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(size, 77u);

  std::string text = "first";
  cache.Set("k", 1, text.data(), static_cast<DWORD>(text.size() + 1));
  text[0] = 'X';  // the cache holds its own copy
  ASSERT_TRUE(cache.Get("k", &type, &buffer, &size));
  EXPECT_EQ(type, 1u);
  EXPECT_EQ(size, 6u);
  EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "first");

  const DWORD value = 0x01020304;
  cache.Set("k", 4, &value, sizeof value);
  cache.Set("k", 5, nullptr, 10);  // no buffer: nothing changes
  ASSERT_TRUE(cache.Get("k", &type, &buffer, &size));
  EXPECT_EQ(type, 4u);
  EXPECT_EQ(size, 4u);
  DWORD read = 0;
  std::memcpy(&read, buffer, sizeof read);
  EXPECT_EQ(read, value);
  EXPECT_FALSE(cache.Get("K", &type, &buffer, &size));  // keys are exact
}

}  // namespace
