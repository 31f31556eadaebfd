#include "framework/settings/stores/current_user_reg_access.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "platform/testing/machine_fixture.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::u16string kPath = u"Software\\QV Test\\Printer";

class CurrentUserRegAccessTest : public qv::test::MachineTest {
 protected:
  // Raw value as the registry holds it.
  std::vector<BYTE> Raw(const std::u16string& name, DWORD& type) {
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kPath.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD size = 0;
    RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
    std::vector<BYTE> data(size);
    RegQueryValueExW(key, name.c_str(), nullptr, &type, data.data(), &size);
    RegCloseKey(key);
    return data;
  }
  void PutRaw(const std::u16string& name, DWORD type, const std::vector<BYTE>& data) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPath.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
    RegCloseKey(key);
  }

  CCurrentUserRegAccess access{kPath};
};

TEST_F(CurrentUserRegAccessTest, WritesCreateTheKeyAndStoreExactBytes) {
  EXPECT_FALSE(access.KeyExists());
  ASSERT_TRUE(access.SetStringValue(u"Text", u"Ab"));
  EXPECT_TRUE(access.KeyExists());
  ASSERT_TRUE(access.SetDwordValue(u"Number", 0x01020304));
  const BYTE blob[3] = {9, 8, 7};
  ASSERT_TRUE(access.SetBinaryValue(u"Blob", blob, 3));
  ASSERT_TRUE(access.SetMultiStringValue(u"List", {u"a", u"bc"}));
  ASSERT_TRUE(access.SetMultiStringValue(u"Empty", {}));

  struct Case {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> bytes;
  } cases[] = {
      {u"Text", REG_SZ, {'A', 0, 'b', 0, 0, 0}}, {u"Number", REG_DWORD, {4, 3, 2, 1}},
      {u"Blob", REG_BINARY, {9, 8, 7}},          {u"List", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 'c', 0, 0, 0, 0, 0}},
      {u"Empty", REG_MULTI_SZ, {0, 0}},
  };
  for (const auto& c : cases) {
    DWORD type = 0;
    EXPECT_EQ(Raw(c.name, type), c.bytes);
    EXPECT_EQ(type, c.type);
  }
}

TEST_F(CurrentUserRegAccessTest, ReadsRoundTripAndRejectOtherTypes) {
  ASSERT_TRUE(access.SetStringValue(u"Text", u"Gr\u00FC\u00DFe \u6A19"));
  ASSERT_TRUE(access.SetDwordValue(u"Number", 42));
  ASSERT_TRUE(access.SetMultiStringValue(u"List", {u"one", u"two"}));
  ASSERT_TRUE(access.SetStringValue(u"Blank", u""));

  std::u16string text;
  EXPECT_TRUE(access.QueryStringValue(u"Text", text));
  EXPECT_EQ(text, u"Gr\u00FC\u00DFe \u6A19");
  EXPECT_TRUE(access.QueryStringValue(u"Blank", text));
  EXPECT_EQ(text, u"");
  DWORD number = 0;
  EXPECT_TRUE(access.QueryDwordValue(u"Number", number));
  EXPECT_EQ(number, 42u);
  std::vector<std::u16string> list = {u"stale"};
  EXPECT_TRUE(access.QueryMultiStringValue(u"List", list));
  EXPECT_THAT(list, ElementsAre(u"one", u"two"));

  // A value of another type reads as missing and leaves the output alone.
  text = u"kept";
  EXPECT_FALSE(access.QueryStringValue(u"Number", text));
  EXPECT_FALSE(access.QueryStringValue(u"Missing", text));
  EXPECT_EQ(text, u"kept");
  list = {u"stale"};
  EXPECT_FALSE(access.QueryMultiStringValue(u"Text", list));
  EXPECT_THAT(list, IsEmpty());
  DWORD size = 0;
  EXPECT_FALSE(access.QueryBinaryValue(u"Text", nullptr, size));
  // Four bytes read whatever the type.
  PutRaw(u"FourBytes", REG_BINARY, {1, 0, 0, 0});
  EXPECT_TRUE(access.QueryDwordValue(u"FourBytes", number));
  EXPECT_EQ(number, 1u);
}

TEST_F(CurrentUserRegAccessTest, BinaryReadsOnlyWhatFitsAndReportsTheStoredSize) {
  std::vector<BYTE> twenty(20);
  for (BYTE i = 0; i < 20; ++i) twenty[i] = i;
  ASSERT_TRUE(access.SetBinaryValue(u"Twenty", twenty.data(), 20));
  ASSERT_TRUE(access.SetBinaryValue(u"Nothing", nullptr, 0));

  DWORD size = 0;
  EXPECT_TRUE(access.QueryBinaryValue(u"Twenty", nullptr, size));
  EXPECT_EQ(size, 20u);

  BYTE small[16] = {};
  size = sizeof small;
  EXPECT_FALSE(access.QueryBinaryValue(u"Twenty", small, size));
  EXPECT_EQ(size, 20u);
  EXPECT_EQ(small[1], 0) << "nothing read";

  BYTE large[32] = {};
  size = sizeof large;
  EXPECT_TRUE(access.QueryBinaryValue(u"Twenty", large, size));
  EXPECT_EQ(size, 20u);
  EXPECT_EQ(std::vector<BYTE>(large, large + 20), twenty);

  size = sizeof large;
  EXPECT_TRUE(access.QueryBinaryValue(u"Nothing", large, size));
  EXPECT_EQ(size, 0u);
}

TEST_F(CurrentUserRegAccessTest, DamagedStoredTextsReadSafely) {
  // An unterminated REG_SZ, an odd byte count, a multi-string without its final terminator.
  PutRaw(u"Open", REG_SZ, {'a', 0, 'b', 0});
  PutRaw(u"Odd", REG_SZ, {'a', 0, 'b'});
  PutRaw(u"OpenList", REG_MULTI_SZ, {'x', 0, 0, 0, 'y', 0});
  PutRaw(u"EmptyList", REG_MULTI_SZ, {});
  std::u16string text;
  EXPECT_TRUE(access.QueryStringValue(u"Open", text));
  EXPECT_EQ(text, u"ab");
  EXPECT_TRUE(access.QueryStringValue(u"Odd", text));
  EXPECT_EQ(text, u"a");
  std::vector<std::u16string> list;
  EXPECT_TRUE(access.QueryMultiStringValue(u"OpenList", list));
  EXPECT_THAT(list, ElementsAre(u"x", u"y"));
  EXPECT_FALSE(access.QueryMultiStringValue(u"EmptyList", list));
  EXPECT_THAT(list, IsEmpty());
}

TEST_F(CurrentUserRegAccessTest, EnumeratesAndDeletes) {
  std::vector<std::u16string> names = {u"stale"};
  EXPECT_FALSE(access.EnumSubKeys(names)) << "no key yet";
  EXPECT_THAT(names, IsEmpty());

  ASSERT_TRUE(access.SetStringValue(u"", u"default"));
  ASSERT_TRUE(access.SetStringValue(u"B", u"bee"));
  ASSERT_TRUE(access.SetDwordValue(u"A", 0x41));
  ASSERT_TRUE(CCurrentUserRegAccess(kPath + u"\\Child").SetDwordValue(u"x", 1));
  ASSERT_TRUE(CCurrentUserRegAccess(kPath + u"\\Nested\\Deeper").SetDwordValue(u"x", 1));

  EXPECT_TRUE(access.EnumSubKeys(names));
  EXPECT_THAT(names, ElementsAre(u"Child", u"Nested"));
  std::map<std::u16string, std::u16string> values;
  EXPECT_TRUE(access.EnumValues(values));
  // The unnamed value is skipped; data reads as text whatever its type ("A" + NUL + NUL + NUL).
  EXPECT_EQ(values, (std::map<std::u16string, std::u16string>{{u"A", u"A"}, {u"B", u"bee"}}));
  EXPECT_TRUE(access.EnumValueNames(names));
  EXPECT_THAT(names, ElementsAre(u"", u"B", u"A"));

  EXPECT_TRUE(access.DeleteValue(u"B"));
  EXPECT_FALSE(access.DeleteValue(u"B"));
  EXPECT_TRUE(access.DeleteSubKey(u"Child"));
  EXPECT_FALSE(access.DeleteSubKey(u"Nested")) << "a key with sub-keys stays";
  EXPECT_TRUE(access.EnumSubKeys(names));
  EXPECT_THAT(names, ElementsAre(u"Nested"));
}

}  // namespace
