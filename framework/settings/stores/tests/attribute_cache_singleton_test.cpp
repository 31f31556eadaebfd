#include "framework/settings/stores/attribute_cache_singleton.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/description/support/core_driver_kind.h"
#include "framework/settings/stores/tests/store_test_support.h"

namespace {

using qv::test::CountingDescription;
using qv::test::TestStore;
using Qvpf::CAttributeCache_Singleton;

// Two descriptions of the same shape: the same node indices, other values.
constexpr const char* kFirst = R"(*Feature: Size
{
    *OEMDataType: PRINTERDATA
    *DataType: WORD
    *Security: Encrypt
    *Option: 1
}
)";
constexpr const char* kSecond = R"(*Feature: Size
{
    *OEMDataType: PRINTERDATA
    *DataType: BYTE
    *Security: Plain
    *Option: 1
}
)";

class AttributeCacheTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    CAttributeCache_Singleton::GetInstance().Clear();
    Qvpf::SetCoreDriverKindFlag(Qvpf::kCoreDriverKindUnidrv);
  }
};

TEST_F(AttributeCacheTest, TwoDescriptionsInOneProcessAnswerFromTheirOwnNodes) {
  CountingDescription first(kFirst);
  CountingDescription second(kSecond);
  TestStore a;
  TestStore b;
  ASSERT_TRUE(a.Init(&first, nullptr, "PRINTERDATA", nullptr, nullptr, false));
  ASSERT_TRUE(b.Init(&second, nullptr, "PRINTERDATA", nullptr, nullptr, false));
  EXPECT_EQ(a.GetDataSize(), 2u);
  EXPECT_EQ(b.GetDataSize(), 1u);
  EXPECT_TRUE(a.FeatureValues().at("Size")->IsEncrypted());
  EXPECT_FALSE(b.FeatureValues().at("Size")->IsEncrypted());

  // The stores' answers are in the cache, each under its own description.
  DxdNodeHandle node;
  ASSERT_EQ(first.FindNodeByValue(nullptr, &node, "*Feature:", "Size"), S_OK);
  auto& cache = CAttributeCache_Singleton::GetInstance();
  EXPECT_STREQ(cache.Get(&first, node, "*DataType:"), "WORD");
  EXPECT_STREQ(cache.Get(&second, node, "*DataType:"), "BYTE");
  EXPECT_STREQ(cache.Get(&second, node, "*Security:"), "Plain");
}

TEST_F(AttributeCacheTest, KeepsTheFirstTextOfEachKnownKeyword) {
  CountingDescription description(kFirst);
  auto& cache = CAttributeCache_Singleton::GetInstance();
  const DxdNodeHandle node{0, 5};
  cache.Put(&description, node, "*GPDKeywordMap:", "Duplex");
  cache.Put(&description, node, "*GPDKeywordMap:", "Other");
  EXPECT_STREQ(cache.Get(&description, node, "*GPDKeywordMap:"), "Duplex");
  // The two keyword maps are kept apart: one feature may map to both core drivers.
  EXPECT_EQ(cache.Get(&description, node, "*PPDKeywordMap:"), nullptr);
  cache.Put(&description, node, "*PPDKeywordMap:", "Duplex2");
  EXPECT_STREQ(cache.Get(&description, node, "*PPDKeywordMap:"), "Duplex2");
  // Keywords outside the cache are never kept.
  cache.Put(&description, node, "*DefaultOption:", "On");
  EXPECT_EQ(cache.Get(&description, node, "*DefaultOption:"), nullptr);
  EXPECT_EQ(cache.Get(&description, DxdNodeHandle{0, 6}, "*GPDKeywordMap:"), nullptr);
  EXPECT_EQ(cache.Get(nullptr, node, "*GPDKeywordMap:"), nullptr);
}

}  // namespace
