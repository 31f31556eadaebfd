#include <gtest/gtest.h>

#include <fstream>

#include "host/tests/qvhost_runner.h"
#include "platform/registry/registry.h"

namespace {

using qvhost::test::Lines;

class RegCliTest : public qvhost::test::CliTest {};

TEST_F(RegCliTest, SetQueryAndExportEveryValueType) {
  struct Case {
    const char* name;
    const char* type;
    const char* value;
    const char* shown;
  };
  const Case cases[] = {
      {"Text", "REG_SZ", "hello world", "REG_SZ\thello world"},
      {"Path", "expand_sz", "%TEMP%\\qv", "REG_EXPAND_SZ\t%TEMP%\\qv"},
      {"Bytes", "REG_BINARY", "00ff10", "REG_BINARY\t00ff10"},
      {"Empty", "REG_BINARY", "", "REG_BINARY\t"},
      {"Count", "REG_DWORD", "42", "REG_DWORD\t0x0000002a"},
      {"List", "REG_MULTI_SZ", "one|two", "REG_MULTI_SZ\tone|two"},
  };
  for (const auto& c : cases) {
    auto r = Run({"reg", "set", "HKCU\\Software\\Qv", c.name, c.value, "--type", c.type});
    ASSERT_EQ(r.status, 0) << c.name << ": " << r.err;
  }
  for (const auto& c : cases) {
    auto r = Run({"reg", "query", "hkcu\\software\\QV", c.name});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(c.name) + "\t" + c.shown + "\n");
  }
  ASSERT_EQ(Run({"reg", "set", "HKCU\\Software\\Qv\\Sub", "", "default"}).status, 0);
  auto exported = Run({"reg", "export", "HKCU\\Software"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::vector<std::string> expected{"HKCU\\Software", "HKCU\\Software\\Qv"};
  for (const auto& c : cases) expected.push_back(std::string("HKCU\\Software\\Qv\t") + c.name + "\t" + c.shown);
  expected.push_back("HKCU\\Software\\Qv\\Sub");
  expected.push_back("HKCU\\Software\\Qv\\Sub\t\tREG_SZ\tdefault");
  EXPECT_EQ(Lines(exported.out), expected);
  // A second export is the same, byte for byte.
  EXPECT_EQ(Run({"reg", "export", "HKCU\\Software"}).out, exported.out);

  auto listed = Run({"reg", "query", "HKCU\\Software\\Qv"});
  EXPECT_EQ(Lines(listed.out).back(), "HKCU\\Software\\Qv\\Sub");
}

TEST_F(RegCliTest, SeesWhatTheProgramWroteAndTheProgramSeesItsWrites) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\KORVANEL\\Sigmark Basic", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char16_t path[] = u"C:\\x.dll";
  ASSERT_EQ(RegSetValueExW(key, u"DRVIFInstallPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path),
            ERROR_SUCCESS);
  auto r = Run({"reg", "query", "HKEY_LOCAL_MACHINE\\SOFTWARE\\KORVANEL\\Sigmark Basic", "drvifinstallpath"});
  EXPECT_EQ(r.out, "drvifinstallpath\tREG_SZ\tC:\\x.dll\n");

  ASSERT_EQ(Run({"reg", "set", "HKLM\\SOFTWARE\\KORVANEL\\Sigmark Basic", "Flag", "7", "--type", "dword"}).status, 0);
  DWORD value = 0, size = sizeof value, type = 0;
  EXPECT_EQ(RegQueryValueExW(key, u"Flag", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(value, 7u);

  ASSERT_EQ(Run({"reg", "delete", "HKLM\\SOFTWARE\\KORVANEL\\Sigmark Basic", "Flag"}).status, 0);
  EXPECT_EQ(RegQueryValueExW(key, u"Flag", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(Run({"reg", "delete", "HKLM\\SOFTWARE\\KORVANEL"}).status, 0);
  EXPECT_EQ(RegQueryValueExW(key, u"DRVIFInstallPath", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  RegCloseKey(key);
}

TEST_F(RegCliTest, BadInputGivesAClearErrorAndChangesNothing) {
  ASSERT_EQ(Run({"reg", "set", "HKCU\\Software\\Qv", "Kept", "1", "--type", "dword"}).status, 0);
  const std::vector<std::vector<std::string>> bad = {
      {"reg", "query", "HKXX\\Software"},
      {"reg", "query", "HKCU\\Software\\Missing"},
      {"reg", "query", "HKCU\\Software\\Qv", "Missing"},
      {"reg", "set", "HKCU\\Software\\Qv", "Kept", "4294967296", "--type", "dword"},
      {"reg", "set", "HKCU\\Software\\Qv", "Kept", "xyz", "--type", "binary"},
      {"reg", "set", "HKCU\\Software\\Qv", "Kept", "1", "--type", "REG_WHATEVER"},
      {"reg", "set", "HKCU\\\\Software", "Kept", "1"},
      {"reg", "delete", "HKCU\\Software\\Qv", "Missing"},
      {"reg", "delete", "HKCU"},
  };
  for (const auto& args : bad) {
    auto r = Run(args);
    EXPECT_NE(r.status, 0) << args[2];
    EXPECT_TRUE(r.out.empty()) << r.out;
    EXPECT_NE(r.err.find("error"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Run({"reg", "export", "HKCU"}).out,
            "HKCU\nHKCU\\Software\nHKCU\\Software\\Qv\n"
            "HKCU\\Software\\Qv\tKept\tREG_DWORD\t0x00000001\n");
}

TEST_F(RegCliTest, CorruptDatabaseOrUnusableRootIsReportedAndLeftAlone) {
  auto root = Root() / "corrupt";
  std::filesystem::create_directories(root);
  std::string garbage;
  for (int i = 0; i < 512; ++i) garbage += "not a database ";
  std::ofstream(root / "machine.db", std::ios::binary) << garbage;
  auto r = RunAt(root, {"reg", "query", "HKCU"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("machine.db"), std::string::npos) << r.err;
  EXPECT_EQ(qvhost::test::ReadAll(root / "machine.db"), garbage);

  std::ofstream(Root() / "plain-file") << "x";
  r = RunAt(Root() / "plain-file" / "machine", {"reg", "query", "HKCU"});
  EXPECT_NE(r.status, 0);
  EXPECT_FALSE(r.err.empty());
}

}  // namespace
