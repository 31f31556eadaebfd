#include "platform/base/guid.h"

#include <gtest/gtest.h>

#include "platform/testing/machine_fixture.h"

#include <unordered_set>

namespace {

class GuidTest : public qv::test::MachineTest {};

constexpr GUID kAccounting = qv::MakeGuid("F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7");

TEST_F(GuidTest, LiteralMatchesFieldsAndBracedTextRoundTrips) {
  static_assert(kAccounting.Data1 == 0xF2A5AEC9u && kAccounting.Data2 == 0x686E && kAccounting.Data3 == 0x4C95);
  static_assert(kAccounting.Data4[0] == 0xBD && kAccounting.Data4[7] == 0xA7);
  EXPECT_EQ(qv::GuidToString(kAccounting), u"{F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}");
  EXPECT_EQ(qv::GuidToStringA(kAccounting), "{F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}");
  auto lower = qv::ParseGuid(std::string_view("f2a5aec9-686e-4c95-bd6d-dd58dd40e3a7"));
  ASSERT_TRUE(lower);
  EXPECT_TRUE(IsEqualGUID(*lower, kAccounting));
  EXPECT_FALSE(IsEqualGUID(kAccounting, GUID_NULL));
}

TEST_F(GuidTest, StringFromGuid2NeedsRoomForTerminator) {
  char16_t buffer[39];
  EXPECT_EQ(StringFromGUID2(kAccounting, buffer, 38), 0);
  EXPECT_EQ(StringFromGUID2(kAccounting, nullptr, 39), 0);
  ASSERT_EQ(StringFromGUID2(kAccounting, buffer, 39), 39);
  EXPECT_EQ(std::u16string(buffer), u"{F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}");
}

TEST_F(GuidTest, RejectsMalformedText) {
  const char16_t* bad[] = {
      u"",
      u"{F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7",             // missing close brace
      u"F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}",             // missing open brace
      u"{F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}x",           // trailing text
      u"{F2A5AEC9-686E-4C95+BD6D-DD58DD40E3A7}",            // wrong separator
      u"{F2A5AEC9-686E-4C95-BD6D-DD58DD40E3AG}",            // not a hex digit
      u"{F2A5AEC9-686E-4C95-BD6D-DD58DD40E3\u0661\u0662}",  // non-ASCII digits
      u"{F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A}",             // one digit short
  };
  for (const char16_t* text : bad) {
    GUID out = kAccounting;
    EXPECT_EQ(CLSIDFromString(text, &out), CO_E_CLASSSTRING) << qv::ParseGuid(std::u16string_view(text)).has_value();
    EXPECT_EQ(IIDFromString(text, &out), E_INVALIDARG);
    EXPECT_TRUE(IsEqualGUID(out, kAccounting)) << "output untouched on failure";
  }
  GUID out;
  EXPECT_EQ(CLSIDFromString(nullptr, &out), E_INVALIDARG);
  EXPECT_EQ(CLSIDFromString(u"{F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7}", nullptr), E_INVALIDARG);
  ASSERT_EQ(CLSIDFromString(u"{f2a5aec9-686e-4c95-bd6d-dd58dd40e3a7}", &out), S_OK);
  EXPECT_EQ(out, kAccounting);
}

TEST_F(GuidTest, StoredBytesPutLeadingFieldsLittleEndian) {
  auto bytes = qv::GuidToBytes(kAccounting);
  const BYTE expected[16] = {0xC9, 0xAE, 0xA5, 0xF2, 0x6E, 0x68, 0x95, 0x4C,
                             0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7};
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), expected));
  EXPECT_EQ(qv::GuidFromBytes(expected), kAccounting);
}

TEST_F(GuidTest, HashesDistinguishGuidsInSets) {
  std::unordered_set<GUID> set{kAccounting, GUID_NULL, qv::MakeGuid("F8CEAD2F-BF3E-4DA0-A961-297414CFCA4C")};
  EXPECT_EQ(set.size(), 3u);
  EXPECT_EQ(set.count(qv::MakeGuid("F2A5AEC9-686E-4C95-BD6D-DD58DD40E3A7")), 1u);
}

}  // namespace
