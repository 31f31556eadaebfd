#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/machine/knobs.h"
#include "platform/registry/registry.h"
#include "platform/testing/machine_fixture.h"

namespace {

class RegistryAnsiTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\KORVANEL\\Sigmark Basic\\PRINTERS", 0, nullptr, 0,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    SetString(key, u"TYPE_1", REG_SZ, u"\"QV Model 7\" \"Caf\u00e9\"");
    SetString(key, u"List", REG_MULTI_SZ, std::u16string(u"a\0\u00e9\0", 4));
    const BYTE bytes[3] = {1, 2, 3};
    ASSERT_EQ(RegSetValueExW(key, u"\u00c9t\u00e9", 0, REG_BINARY, bytes, 3), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  static void SetString(HKEY key, const char16_t* name, DWORD type, const std::u16string& text) {
    std::u16string stored = text + u'\0';
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, reinterpret_cast<const BYTE*>(stored.data()),
                             static_cast<DWORD>(stored.size() * 2)),
              ERROR_SUCCESS);
  }
};

TEST_F(RegistryAnsiTest, NarrowCallsConvertNamesAndStringsThroughTheAnsiCodePage) {
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "software\\korvanel\\SIGMARK BASIC\\Printers", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  ASSERT_EQ(RegQueryValueExA(key, "type_1", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  const std::string expected = "\"QV Model 7\" \"Caf\xe9\"";
  EXPECT_EQ(size, expected.size() + 1);
  std::vector<BYTE> small(4, 0xEE);
  DWORD smallSize = 4;
  EXPECT_EQ(RegQueryValueExA(key, "TYPE_1", nullptr, &type, small.data(), &smallSize), ERROR_MORE_DATA);
  EXPECT_EQ(smallSize, size);
  EXPECT_EQ(small, std::vector<BYTE>(4, 0xEE));
  std::vector<char> text(size);
  ASSERT_EQ(RegQueryValueExA(key, "TYPE_1", nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(std::string(text.data()), expected);
  EXPECT_EQ(type, REG_SZ);

  // Enumeration in write order; binary data is not converted, names are.
  std::vector<std::string> names;
  std::vector<std::vector<BYTE>> data;
  for (DWORD i = 0;; ++i) {
    char name[64];
    DWORD cch = sizeof name;
    BYTE buffer[64];
    DWORD bytes = sizeof buffer;
    LSTATUS rc = RegEnumValueA(key, i, name, &cch, nullptr, &type, buffer, &bytes);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(rc, ERROR_SUCCESS);
    names.emplace_back(name, cch);
    data.emplace_back(buffer, buffer + bytes);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"TYPE_1", "List", "\xc9t\xe9"}));
  EXPECT_EQ(data[1], (std::vector<BYTE>{'a', 0, 0xE9, 0, 0}));
  EXPECT_EQ(data[2], (std::vector<BYTE>{1, 2, 3}));
  char shortName[3];
  DWORD cch = sizeof shortName;
  EXPECT_EQ(RegEnumValueA(key, 0, shortName, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  RegCloseKey(key);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

}  // namespace
