#include "platform/registry/registry.h"
#include "platform/machine/state_mark.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/kernel/clock.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"

namespace {

using Bytes = std::vector<BYTE>;

Bytes WideBytes(std::u16string_view text, bool terminator = true) {
  Bytes out;
  for (char16_t c : text) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  if (terminator) out.insert(out.end(), {0, 0});
  return out;
}

std::uint64_t AsU64(FILETIME t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

class RegistryTest : public qv::test::MachineTest {
 protected:
  HKEY Create(HKEY root, const char16_t* path, REGSAM sam = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, 0, sam, nullptr, &key, disposition), ERROR_SUCCESS);
    return key;
  }
  void Set(HKEY key, const char16_t* name, DWORD type, const Bytes& data) {
    ASSERT_EQ(RegSetValueExW(key, name, 0, type, data.data(), static_cast<DWORD>(data.size())), ERROR_SUCCESS);
  }
  Bytes Get(HKEY key, const char16_t* name, DWORD* type = nullptr) {
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, type, nullptr, &size), ERROR_SUCCESS);
    Bytes data(size);
    EXPECT_EQ(RegQueryValueExW(key, name, nullptr, type, data.data(), &size), ERROR_SUCCESS);
    data.resize(size);
    return data;
  }
  FILETIME LastWrite(HKEY root, const char16_t* path) {
    HKEY key = nullptr;
    FILETIME t{};
    EXPECT_EQ(RegOpenKeyExW(root, path, 0, KEY_READ, &key), ERROR_SUCCESS);
    EXPECT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, &t),
              ERROR_SUCCESS);
    RegCloseKey(key);
    return t;
  }
  std::vector<std::u16string> SubKeys(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      char16_t name[256];
      DWORD cch = 256;
      LSTATUS rc = RegEnumKeyExW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      names.emplace_back(name, cch);
    }
    return names;
  }
  std::vector<std::u16string> ValueNames(HKEY key) {
    std::vector<std::u16string> names;
    for (DWORD i = 0;; ++i) {
      char16_t name[256];
      DWORD cch = 256;
      LSTATUS rc = RegEnumValueW(key, i, name, &cch, nullptr, nullptr, nullptr, nullptr);
      if (rc == ERROR_NO_MORE_ITEMS) break;
      EXPECT_EQ(rc, ERROR_SUCCESS);
      names.emplace_back(name, cch);
    }
    return names;
  }
};

TEST_F(RegistryTest, RoundTripsEveryValueTypeAsExactBytes) {
  struct Case {
    const char16_t* name;
    DWORD type;
    Bytes data;
  };
  const Case cases[] = {
      {u"Text", REG_SZ, WideBytes(u"Hello \u00e9\u4e2d")},
      {u"Unterminated", REG_SZ, WideBytes(u"abc", false)},
      {u"Expand", REG_EXPAND_SZ, WideBytes(u"%SystemRoot%\\x")},
      {u"Empty", REG_BINARY, {}},
      {u"Blob", REG_BINARY, {0, 1, 2, 0xFF, 0, 0x80}},
      {u"Number", REG_DWORD, {0x78, 0x56, 0x34, 0x12}},
      {u"List", REG_MULTI_SZ, WideBytes(std::u16string_view(u"one\0two\0", 8))},
      {u"", REG_SZ, WideBytes(u"default value")},
  };
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Qv\\Types");
  for (const auto& c : cases) Set(key, c.name, c.type, c.data);
  RegCloseKey(key);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qv\\Types", 0, KEY_READ, &key), ERROR_SUCCESS);
  for (const auto& c : cases) {
    SCOPED_TRACE(qv::Utf16ToUtf8(c.name));
    DWORD type = 0;
    EXPECT_EQ(Get(key, c.name, &type), c.data);
    EXPECT_EQ(type, c.type);
  }
  DWORD value = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExW(key, u"Number", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(value, 0x12345678u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, SizeQueryAndTooSmallBufferReportTheSizeNeeded) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv");
  Bytes data(100);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i);
  Set(key, u"Big", REG_BINARY, data);

  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Big", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 100u);
  EXPECT_EQ(type, REG_BINARY);

  Bytes small(64, 0xEE);
  size = 10;
  EXPECT_EQ(RegQueryValueExW(key, u"Big", nullptr, &type, small.data(), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 100u);
  EXPECT_EQ(small, Bytes(64, 0xEE));  // nothing written into a buffer that is too small

  size = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExW(key, u"Big", nullptr, nullptr, small.data(), nullptr), ERROR_INVALID_PARAMETER);

  char16_t name[4];
  DWORD cch = 4;
  Set(key, u"LongerName", REG_DWORD, {1, 0, 0, 0});
  EXPECT_EQ(RegEnumValueW(key, 1, name, &cch, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  cch = 32;
  char16_t wide[32];
  size = 2;
  EXPECT_EQ(RegEnumValueW(key, 0, wide, &cch, nullptr, &type, small.data(), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 100u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, NamesAreFoundWithoutRegardToCaseAndKeepTheirCase) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\Print\\Printers\\\u00c4rger");
  Set(key, u"Default OEM Devmode", REG_BINARY, {1, 2, 3});
  Set(key, u"\u00e9t\u00e9", REG_DWORD, {7, 0, 0, 0});
  RegCloseKey(key);

  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"system\\PRINT\\printers\\\u00e4RGER", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  EXPECT_EQ(Get(key, u"Default OEM DevMode"), (Bytes{1, 2, 3}));
  EXPECT_EQ(Get(key, u"\u00c9T\u00c9"), (Bytes{7, 0, 0, 0}));
  // Rewriting through another spelling replaces the value and keeps the first spelling.
  HKEY writable = Create(HKEY_LOCAL_MACHINE, u"SYSTEM\\PRINT\\PRINTERS\\\u00c4RGER");
  Set(writable, u"DEFAULT OEM DEVMODE", REG_BINARY, {9});
  EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"Default OEM Devmode", u"\u00e9t\u00e9"}));
  EXPECT_EQ(Get(key, u"default oem devmode"), (Bytes{9}));
  RegCloseKey(key);
  RegCloseKey(writable);

  HKEY printers = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\Print\\Printers", 0, KEY_READ, &printers), ERROR_SUCCESS);
  EXPECT_EQ(SubKeys(printers), (std::vector<std::u16string>{u"\u00c4rger"}));
  RegCloseKey(printers);
}

TEST_F(RegistryTest, CreateMakesIntermediateKeysAndReportsWhetherItCreated) {
  DWORD disposition = 0;
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\A\\B\\C\\", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(key);
  key = Create(HKEY_CURRENT_USER, u"software\\a\\b\\c", KEY_READ | KEY_WOW64_64KEY, &disposition);
  EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
  RegCloseKey(key);
  for (const char16_t* path : {u"Software", u"Software\\A", u"Software\\A\\B"}) {
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // Relative to an opened key.
  HKEY a = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\A", 0, KEY_ALL_ACCESS, &a), ERROR_SUCCESS);
  HKEY d = Create(a, u"D", KEY_ALL_ACCESS, &disposition);
  EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
  RegCloseKey(d);
  EXPECT_EQ(SubKeys(a), (std::vector<std::u16string>{u"B", u"D"}));
  RegCloseKey(a);
}

TEST_F(RegistryTest, OpeningAMissingKeyFailsForEveryAccessMode) {
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Present"));
  for (REGSAM sam : {KEY_READ, KEY_WRITE, KEY_ALL_ACCESS, KEY_QUERY_VALUE, KEY_READ | KEY_WOW64_64KEY,
                     KEY_READ | KEY_WOW64_32KEY, REGSAM{0}}) {
    SCOPED_TRACE(sam);
    HKEY key = reinterpret_cast<HKEY>(1);
    EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Absent", 0, sam, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Present", 0, sam, &key), ERROR_FILE_NOT_FOUND);
  }
}

TEST_F(RegistryTest, DeleteKeyRefusesKeysWithSubKeysAndTreeDeleteRemovesAll) {
  HKEY c = Create(HKEY_CURRENT_USER, u"Software\\Qv\\WaterMark\\One");
  Set(c, u"Text", REG_SZ, WideBytes(u"x"));
  RegCloseKey(c);
  HKEY sibling = Create(HKEY_CURRENT_USER, u"Software\\Qv\\CustomForms");
  Set(sibling, u"Kept", REG_DWORD, {1, 0, 0, 0});
  RegCloseKey(sibling);

  HKEY qv = Create(HKEY_CURRENT_USER, u"Software\\Qv");
  EXPECT_EQ(RegDeleteKeyW(qv, u"WaterMark"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SubKeys(qv), (std::vector<std::u16string>{u"CustomForms", u"WaterMark"}));
  EXPECT_EQ(SHDeleteKeyW(qv, u"watermark"), ERROR_SUCCESS);
  EXPECT_EQ(SubKeys(qv), (std::vector<std::u16string>{u"CustomForms"}));
  EXPECT_EQ(SHDeleteKeyW(qv, u"WaterMark"), ERROR_FILE_NOT_FOUND);
  HKEY gone = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qv\\WaterMark\\One", 0, KEY_READ, &gone),
            ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qv\\CustomForms", 0, KEY_READ, &sibling), ERROR_SUCCESS);
  EXPECT_EQ(Get(sibling, u"Kept"), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(RegDeleteKeyW(qv, u"CustomForms"), ERROR_SUCCESS);
  // A handle to a deleted key no longer reads or writes.
  EXPECT_EQ(RegQueryValueExW(sibling, u"Kept", nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueExW(sibling, u"New", 0, REG_DWORD, nullptr, 0), ERROR_KEY_DELETED);
  RegCloseKey(sibling);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED);
  RegCloseKey(qv);
}

TEST_F(RegistryTest, EnumerationIsStableSubKeysByNameValuesByFirstWrite) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Enum");
  for (const char16_t* name : {u"zeta", u"Alpha", u"mid", u"Beta"}) RegCloseKey(Create(key, name));
  for (const char16_t* name : {u"z", u"A", u"m"}) Set(key, name, REG_DWORD, {0, 0, 0, 0});
  Set(key, u"z", REG_SZ, WideBytes(u"rewritten"));
  const std::vector<std::u16string> keys{u"Alpha", u"Beta", u"mid", u"zeta"};
  const std::vector<std::u16string> values{u"z", u"A", u"m"};
  EXPECT_EQ(SubKeys(key), keys);
  EXPECT_EQ(ValueNames(key), values);
  EXPECT_EQ(RegDeleteValueW(key, u"A"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueW(key, u"A"), ERROR_FILE_NOT_FOUND);
  Set(key, u"A", REG_DWORD, {0, 0, 0, 0});
  EXPECT_EQ(ValueNames(key), (std::vector<std::u16string>{u"z", u"m", u"A"}));
  RegCloseKey(key);
}

TEST_F(RegistryTest, QueryInfoGivesCountsAndLongestNamesAndData) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Info");
  RegCloseKey(Create(key, u"ab"));
  RegCloseKey(Create(key, u"abcdef"));
  Set(key, u"v", REG_BINARY, Bytes(40));
  Set(key, u"longer", REG_BINARY, Bytes(3));
  DWORD subKeys = 0, maxSubKey = 0, values = 0, maxValueName = 0, maxValue = 0;
  ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxValueName,
                             &maxValue, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subKeys, 2u);
  EXPECT_EQ(maxSubKey, 6u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(maxValueName, 6u);
  EXPECT_EQ(maxValue, 40u);
  RegCloseKey(key);
}

TEST_F(RegistryTest, LastWriteTimeMovesWithChangesBelowAKeyOnly) {
  qv::SetFixedClock(SYSTEMTIME{2024, 3, 0, 15, 10, 0, 0, 0}, 1000);
  HKEY b = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\T\\A\\B");
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\T\\Other"));
  auto time = [&](const char16_t* path) { return AsU64(LastWrite(HKEY_LOCAL_MACHINE, path)); };
  auto t0 = time(u"SOFTWARE\\T"), a0 = time(u"SOFTWARE\\T\\A"), b0 = time(u"SOFTWARE\\T\\A\\B"),
       o0 = time(u"SOFTWARE\\T\\Other");
  FILETIME start{};
  SYSTEMTIME at{2024, 3, 0, 15, 10, 0, 0, 0};
  ASSERT_TRUE(SystemTimeToFileTime(&at, &start));
  EXPECT_GE(b0, AsU64(start));

  // Reads, opening and re-creating an existing key change nothing.
  DWORD size = 0;
  RegQueryValueExW(b, u"x", nullptr, nullptr, nullptr, &size);
  DWORD disposition = 0;
  RegCloseKey(Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\T\\A\\B", KEY_READ, &disposition));
  EXPECT_EQ(time(u"SOFTWARE\\T"), t0);
  EXPECT_EQ(time(u"SOFTWARE\\T\\A\\B"), b0);

  Set(b, u"x", REG_DWORD, {1, 0, 0, 0});
  auto t1 = time(u"SOFTWARE\\T"), a1 = time(u"SOFTWARE\\T\\A"), b1 = time(u"SOFTWARE\\T\\A\\B");
  EXPECT_GT(t1, t0);
  EXPECT_GT(a1, a0);
  EXPECT_GT(b1, b0);
  EXPECT_EQ(time(u"SOFTWARE\\T\\Other"), o0);
  RegCloseKey(b);

  HKEY a = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\T\\A");
  EXPECT_EQ(SHDeleteKeyW(a, u"B"), ERROR_SUCCESS);
  RegCloseKey(a);
  EXPECT_GT(time(u"SOFTWARE\\T\\A"), a1);
  EXPECT_GT(time(u"SOFTWARE\\T"), t1);
  EXPECT_EQ(time(u"SOFTWARE\\T\\Other"), o0);
}

TEST_F(RegistryTest, HandlesKeepTheirAccessAndUnknownHandlesFail) {
  HKEY writable = Create(HKEY_CURRENT_USER, u"Software\\Access");
  Set(writable, u"v", REG_DWORD, {1, 0, 0, 0});
  HKEY readOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Access", 0, KEY_READ, &readOnly), ERROR_SUCCESS);
  const BYTE two[4] = {2, 0, 0, 0};
  EXPECT_EQ(RegSetValueExW(readOnly, u"v", 0, REG_DWORD, two, 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(readOnly, u"v"), ERROR_ACCESS_DENIED);
  HKEY sub = nullptr;
  EXPECT_EQ(RegCreateKeyExW(readOnly, u"Sub", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sub, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(Get(readOnly, u"v"), (Bytes{1, 0, 0, 0}));
  HKEY setOnly = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Access", 0, KEY_SET_VALUE, &setOnly), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(setOnly, u"v", nullptr, nullptr, nullptr, &*std::make_unique<DWORD>()),
            ERROR_ACCESS_DENIED);
  RegCloseKey(setOnly);
  RegCloseKey(readOnly);
  RegCloseKey(writable);
  EXPECT_EQ(RegCloseKey(writable), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(writable, u"v", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(0x12345), u"v", nullptr, nullptr, nullptr, nullptr),
            ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, BadPathsAndNamesAreRefusedAndCreateNothing) {
  const std::u16string longComponent(256, u'k');
  const std::u16string longValueName(16384, u'v');
  struct Case {
    std::u16string path;
    LSTATUS expected;
  };
  const Case cases[] = {
      {u"\\Software\\X", ERROR_BAD_PATHNAME},
      {u"Software\\\\X", ERROR_BAD_PATHNAME},
      {u"Software\\" + longComponent, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, c.path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              c.expected);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, c.path.c_str(), 0, KEY_READ, &key), c.expected);
  }
  HKEY software = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &software), ERROR_FILE_NOT_FOUND);
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Names");
  const BYTE one[4] = {1, 0, 0, 0};
  EXPECT_EQ(RegSetValueExW(key, longValueName.c_str(), 0, REG_DWORD, one, 4), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExW(key, u"NoData", 0, REG_BINARY, nullptr, 4), ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(ValueNames(key).empty());
  RegCloseKey(key);
}

TEST_F(RegistryTest, CurrentUserFollowsTheMachineUser) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Qv");
  Set(key, u"Who", REG_SZ, WideBytes(u"first"));
  RegCloseKey(key);
  machine().SetKnob(qv::knob::kUser, "Second");
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qv", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
  machine().ClearKnob(qv::knob::kUser);
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Qv", 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(Get(key, u"Who"), WideBytes(u"first"));
  RegCloseKey(key);
}

TEST_F(RegistryTest, HandlesDoNotOutliveTheirMachine) {
  HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Qv");
  qv::Machine::Open(Root() / "other");
  EXPECT_EQ(RegQueryValueExW(key, u"x", nullptr, nullptr, nullptr, nullptr), ERROR_INVALID_HANDLE);
  qv::Machine::Close();
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, &key), ERROR_CANTOPEN);
}

// What one machine's reads found is never the answer on another: two machines made alike hold their
// keys under the same ids and their databases look unchanged to a read, so only the switch of machine
// tells them apart.
TEST_F(RegistryTest, ReadsOnAnotherMachineDoNotAnswerFromTheFirstOnesReads) {
  const std::filesystem::path first = machine().Root(), second = Root() / "other";
  auto write = [&](const char16_t* value, const char16_t* onlyHere) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv");
    Set(key, u"Shared", REG_SZ, WideBytes(value));
    Set(key, onlyHere, REG_SZ, WideBytes(value));
    RegCloseKey(key);
  };
  write(u"first", u"OnlyFirst");
  qv::Machine::Open(second);
  write(u"second", u"OnlySecond");
  const struct {
    std::filesystem::path root;
    std::u16string value;
    const char16_t *present, *missing;
  } visits[] = {{first, u"first", u"OnlyFirst", u"OnlySecond"},
                {second, u"second", u"OnlySecond", u"OnlyFirst"},
                {first, u"first", u"OnlyFirst", u"OnlySecond"}};
  for (const auto& visit : visits) {
    SCOPED_TRACE(visit.root.string());
    qv::Machine::Open(visit.root);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv", 0, KEY_READ, &key), ERROR_SUCCESS);
    // The first read after the switch is the one a stale cache would answer; the second is answered
    // from this machine's own reads.
    for (int read = 0; read < 2; ++read) {
      EXPECT_EQ(Get(key, u"Shared"), WideBytes(visit.value));
      EXPECT_EQ(Get(key, visit.present), WideBytes(visit.value));
      EXPECT_EQ(RegQueryValueExW(key, visit.missing, nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    }
    RegCloseKey(key);
  }
}

TEST_F(RegistryTest, ReadOnlyDatabaseRefusesWritesAndKeepsData) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv");
  Set(key, u"Kept", REG_SZ, WideBytes(u"value"));
  RegCloseKey(key);
  // A process that opens the machine afterwards only reads it.
  const std::filesystem::path root = machine().Root();
  qv::Machine::Open(root);
  ASSERT_EQ(sqlite3_exec(machine().Db().Handle(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr), SQLITE_OK);
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  const BYTE one[4] = {1, 0, 0, 0};
  EXPECT_EQ(RegSetValueExW(key, u"Kept", 0, REG_DWORD, one, 4), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueW(key, u"Kept"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(SHDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE"), ERROR_ACCESS_DENIED);
  HKEY created = nullptr;
  EXPECT_EQ(
      RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
      ERROR_ACCESS_DENIED);
  DWORD type = 0;
  EXPECT_EQ(Get(key, u"Kept", &type), WideBytes(u"value"));
  EXPECT_EQ(type, REG_SZ);
  RegCloseKey(key);
}

// Reads are answered from what earlier reads found; what another process commits (a second
// connection to machine.db) is seen by the very next read all the same.
TEST_F(RegistryTest, ReadsSeeAnotherProcessesCommitsAtOnce) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv");
  Set(key, u"Shared", REG_SZ, WideBytes(u"old"));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((machine().Root() / "machine.db").c_str(), &other), SQLITE_OK);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(other, sqlite3_close);
  struct Step {
    const char* what;
    const char* sql;             // the other process's change
    const char16_t* value;       // then read through `key`
    LSTATUS expected;
    std::u16string expectedText;
  };
  const Step steps[] = {
      {"rewritten", "UPDATE reg_values SET data = X'6E00650077000000'", u"Shared", ERROR_SUCCESS, u"new"},
      // "Shared" renamed "Later": a name read as missing before is found, the old one is gone.
      {"renamed", "UPDATE reg_values SET name = X'4C0061007400650072', fold = X'004C0041005400450052'", u"Later",
       ERROR_SUCCESS, u"new"},
      {"renamed away", "", u"Shared", ERROR_FILE_NOT_FOUND, u""},
      {"deleted", "DELETE FROM reg_values", u"Later", ERROR_FILE_NOT_FOUND, u""},
      {"key deleted", "DELETE FROM reg_keys WHERE id > 3", u"Later", ERROR_KEY_DELETED, u""},
  };
  // Each name is read once before the change too, so that a stale answer would be at hand.
  EXPECT_EQ(Get(key, u"Shared"), WideBytes(u"old"));
  EXPECT_EQ(RegQueryValueExW(key, u"Later", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (*step.sql) {
      ASSERT_EQ(sqlite3_exec(other, step.sql, nullptr, nullptr, nullptr), SQLITE_OK);
    }
    BYTE data[64] = {};
    DWORD size = sizeof data;
    EXPECT_EQ(RegQueryValueExW(key, step.value, nullptr, nullptr, data, &size), step.expected);
    if (step.expected == ERROR_SUCCESS) {
      EXPECT_EQ(Bytes(data, data + size), WideBytes(step.expectedText));
    }
  }
  HKEY reopened = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv", 0, KEY_READ, &reopened), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

// The state mark stays while the machine is only read and moves with every change of what it stores,
// whoever makes it: a cache keyed on it must never take a changed registry for the one it read.
TEST_F(RegistryTest, TheStateMarkMovesWithEveryChangeAndOnlyThen) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv");
  Set(key, u"Shared", REG_SZ, WideBytes(u"old"));
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((machine().Root() / "machine.db").c_str(), &other), SQLITE_OK);
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(other, sqlite3_close);
  const std::filesystem::path root = machine().Root();
  const struct {
    const char* what;
    std::function<void()> change;
  } changes[] = {
      {"a value set", [&] { Set(key, u"Shared", REG_SZ, WideBytes(u"new")); }},
      {"a value deleted", [&] { EXPECT_EQ(RegDeleteValueW(key, u"Shared"), ERROR_SUCCESS); }},
      {"a key made", [&] { RegCloseKey(Create(HKEY_CURRENT_USER, u"Software\\Qv")); }},
      {"a knob set", [&] { machine().SetKnob(qv::knob::kUser, "someone"); }},
      {"another process's commit",
       [&] {
         ASSERT_EQ(sqlite3_exec(other, "INSERT INTO knobs (name, value) VALUES ('other', 'process')", nullptr, nullptr,
                                nullptr),
                   SQLITE_OK);
       }},
      {"a write rolled back", [&] {
         qv::Transaction tx(machine().Db());
         Set(key, u"Shared", REG_SZ, WideBytes(u"undone"));
       }},
      {"the machine opened again", [&] { qv::Machine::Open(root); }},
  };
  for (const auto& step : changes) {
    SCOPED_TRACE(step.what);
    const auto before = qv::CurrentMachineStateMark();
    ASSERT_TRUE(before.has_value());
    HKEY read = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv", 0, KEY_READ, &read), ERROR_SUCCESS);
    RegQueryValueExW(read, u"Shared", nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(read);
    EXPECT_EQ(qv::CurrentMachineStateMark(), before) << "reads change nothing";
    step.change();
    EXPECT_NE(qv::CurrentMachineStateMark(), before);
  }
  RegCloseKey(key);
  // A write transaction that changed nothing (refused before it wrote) leaves the mark.
  const auto unchanged = qv::CurrentMachineStateMark();
  { qv::Transaction refused(machine().Db()); }
  EXPECT_EQ(qv::CurrentMachineStateMark(), unchanged);
  qv::Machine::Close();
  EXPECT_FALSE(qv::CurrentMachineStateMark().has_value());
}

// A write undone by its transaction's rollback is not read afterwards, nor is a key it made.
TEST_F(RegistryTest, AWriteRolledBackIsNotReadAfterwards) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv");
  Set(key, u"Shared", REG_SZ, WideBytes(u"old"));
  {
    qv::Transaction tx(machine().Db());
    Set(key, u"Shared", REG_SZ, WideBytes(u"new"));
    HKEY made = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv\\Made");
    RegCloseKey(made);
    EXPECT_EQ(Get(key, u"Shared"), WideBytes(u"new"));
  }
  EXPECT_EQ(Get(key, u"Shared"), WideBytes(u"old"));
  HKEY made = nullptr;
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv\\Made", 0, KEY_READ, &made), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
}

TEST_F(RegistryTest, CorruptDatabaseGivesRegistryCorruptNotACrash) {
  HKEY key = Create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv");
  for (int i = 0; i < 200; ++i) {
    std::u16string name = u"Value" + qv::Utf8ToUtf16(std::to_string(i));
    Set(key, name.c_str(), REG_BINARY, Bytes(100, static_cast<BYTE>(i)));
  }
  RegCloseKey(key);
  auto file = machine().Root() / "machine.db";
  qv::Machine::Close();
  {
    // Keep the first page (header and schema), scramble every page after it.
    std::fstream db(file, std::ios::in | std::ios::out | std::ios::binary);
    db.seekg(0, std::ios::end);
    auto size = static_cast<std::size_t>(db.tellg());
    ASSERT_GT(size, 8192u);
    db.seekp(4096);
    std::vector<char> junk(size - 4096);
    for (std::size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(0xA5 ^ (i * 7));
    db.write(junk.data(), static_cast<std::streamsize>(junk.size()));
  }
  qv::Machine::Open(file.parent_path());
  LSTATUS open = RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv", 0, KEY_READ, &key);
  EXPECT_TRUE(open == ERROR_REGISTRY_CORRUPT || open == ERROR_BADDB) << open;
  const BYTE one[4] = {1, 0, 0, 0};
  HKEY created = nullptr;
  LSTATUS write = RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Qv\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &created, nullptr);
  EXPECT_TRUE(write == ERROR_REGISTRY_CORRUPT || write == ERROR_BADDB) << write;
  (void)one;
}

}  // namespace
