// The document-property temporary files: made in the user's temporary folder, listed with their
// owner window under the user's key of the driver, and deleted only once their owner is gone and
// their last write is about five days old.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/description/support/qv_file.h"
#include "framework/description/support/text_convert.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/files.h"
#include "platform/kernel/find_file.h"
#include "platform/machine/knobs.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/window.h"
#include "framework/settings/stores/doc_prop_file.h"

namespace Qvpf {
namespace {

constexpr const char16_t* kListKey = u"Software\\Undefined\\Print Driver Data\\TempFile";
// One day in the high 32 bits of a FILETIME is about 201 units; 1000 units are about 4.97 days.
constexpr ULONGLONG kDay = 864000000000ULL;

DWORD HandleValue(HWND window) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(window)); }

constexpr const char16_t* kTemp = u"C:\\Temp\\";

// Without a printer the list key comes from no description: forget any a test before this one read.
class DocPropFileTest : public test::ModelStateTest {
 protected:
  void SetUp() override {
    ModelStateTest::SetUp();
    CreateDirectoryW(u"C:\\Temp", nullptr);
    machine().SetKnob("env.TMP", "C:\\Temp");
  }
  // The list value of `path`: its type and bytes; false when absent.
  bool ReadListValue(const std::u16string& path, DWORD& type, std::string& bytes) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kListKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    BYTE data[64] = {};
    DWORD size = sizeof data;
    const bool found = RegQueryValueExW(key, path.c_str(), nullptr, &type, data, &size) == ERROR_SUCCESS;
    RegCloseKey(key);
    bytes.assign(reinterpret_cast<const char*>(data), size);
    return found;
  }
  void WriteListValue(const std::u16string& path, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kListKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, path.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  // A file in the temporary folder last written `daysAgo` days before now.
  std::u16string MakeFile(const std::u16string& name, double daysAgo) {
    const std::u16string path = kTemp + name;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const FILETIME written = qv::ToFileTime(qv::FromFileTime(now) - static_cast<ULONGLONG>(daysAgo * kDay));
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &written));
    CloseHandle(file);
    return path;
  }
  void Register(const std::u16string& path, DWORD window, DWORD instance) {
    BYTE record[8];
    std::memcpy(record, &window, 4);
    std::memcpy(record + 4, &instance, 4);
    WriteListValue(path, REG_BINARY, record, 8);
  }
  HWND MakeWindow() {
    return CreateWindowExW(0, u"Static", u"Owner", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  }
};

TEST_F(DocPropFileTest, ANewFileIsListedWithItsTopLevelOwnerUnderTheUndefinedKeyWithoutRegSubKey) {
  HWND top = MakeWindow();
  HWND child = CreateWindowExW(0, u"Static", u"Page", WS_CHILD, 0, 0, 5, 5, top, nullptr, nullptr, nullptr);
  CDocPropFile files(nullptr);
  EXPECT_EQ(files.ListKey(), kListKey);
  std::u16string path;
  EXPECT_EQ(&files.CreateTempFile(path, child), &path);
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.rfind(std::u16string(kTemp) + u"qv", 0), 0u) << WideToUtf8(path);
  EXPECT_TRUE(PathExists(path));
  DWORD type = 0;
  std::string bytes;
  ASSERT_TRUE(ReadListValue(path, type, bytes));
  EXPECT_EQ(type, REG_BINARY);
  ASSERT_EQ(bytes.size(), 8u);
  DWORD window = 0, instance = 1;
  std::memcpy(&window, bytes.data(), 4);
  std::memcpy(&instance, bytes.data() + 4, 4);
  EXPECT_EQ(window, HandleValue(top));
  EXPECT_EQ(instance, static_cast<DWORD>(GetWindowLongW(top, GWL_HINSTANCE)));
  DestroyWindow(top);
}

// A printer's description names the user's base key of the driver ("*RegSubKey:"): the list lives
// below it, and a file made for that printer is listed there.
// The process keeps the description it reads: the fixture forgets it before and after.
class DocPropFilePrinterTest : public test::ModelStateTest {
 protected:
  void SetUp() override {
    ModelStateTest::SetUp();
    CreateDirectoryW(u"C:\\Temp", nullptr);
    machine().SetKnob("env.TMP", "C:\\Temp");
  }
};

TEST_F(DocPropFilePrinterTest, ThePrintersListLivesBelowTheKeyItsDescriptionNames) {
  ASSERT_EQ(qv::spooler::InstallPrinter({u"QV", u"", SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv}),
            ERROR_SUCCESS);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"QV", &printer, nullptr));
  CDocPropFile files(printer);
  EXPECT_EQ(files.ListKey(), u"Software\\QV\\QV Office MFP C4500\\TempFile");
  std::u16string path;
  files.CreateTempFile(path, nullptr);
  ASSERT_FALSE(path.empty());
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, files.ListKey().c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, path.c_str(), nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);
  ClosePrinter(printer);
}

TEST_F(DocPropFileTest, OnlyStaleFilesOfGoneOwnersAreDeleted) {
  HWND live = MakeWindow();
  HWND gone = MakeWindow();
  const DWORD goneHandle = HandleValue(gone);
  DestroyWindow(gone);
  const DWORD liveInstance = static_cast<DWORD>(GetWindowLongW(live, GWL_HINSTANCE));
  struct Case {
    const char16_t* name;
    double daysAgo;
    bool ownerLives;
    bool sameInstance;
    bool kept;
  } cases[] = {
      {u"qv1.tmp", 30, true, true, true},
      {u"qv2.tmp", 4.5, false, true, true},
      {u"qv3.tmp", 5.5, false, true, false},
      {u"qv4.tmp", 6, true, false, false},
      {u"qv5.tmp", -2, false, true, true},
  };
  for (const Case& c : cases) {
    const std::u16string path = MakeFile(c.name, c.daysAgo);
    Register(path, c.ownerLives ? HandleValue(live) : goneHandle, c.sameInstance ? liveInstance : liveInstance + 1);
  }
  CDocPropFile(nullptr).RemoveStaleFiles();
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.name));
    const std::u16string path = kTemp + std::u16string(c.name);
    DWORD type = 0;
    std::string bytes;
    EXPECT_EQ(PathExists(path), c.kept);
    EXPECT_EQ(ReadListValue(path, type, bytes), c.kept);
  }
  DestroyWindow(live);
}

TEST_F(DocPropFileTest, ValuesOfOtherShapesAreSkippedAndMissingFilesLeaveTheList) {
  // A name too long for a path comes first: the values after it are still read.
  const std::u16string tooLong = std::u16string(kTemp) + std::u16string(300, u'n');
  Register(tooLong, 0, 0);
  const std::u16string shortValue = MakeFile(u"qvA.tmp", 30);
  const std::u16string textValue = MakeFile(u"qvB.tmp", 30);
  const std::u16string missing = std::u16string(kTemp) + u"qvC.tmp";
  const std::u16string stale = MakeFile(u"qvD.tmp", 30);
  const BYTE four[4] = {1, 2, 3, 4};
  WriteListValue(shortValue, REG_BINARY, four, 4);
  WriteListValue(textValue, REG_SZ, u"12345678", 18);
  Register(missing, 0, 0);
  Register(stale, 0, 0);
  CDocPropFile(nullptr).RemoveStaleFiles();
  DWORD type = 0;
  std::string bytes;
  // Not ours: neither the file nor its value is touched.
  EXPECT_TRUE(ReadListValue(tooLong, type, bytes));
  EXPECT_TRUE(PathExists(shortValue));
  EXPECT_TRUE(ReadListValue(shortValue, type, bytes));
  EXPECT_TRUE(PathExists(textValue));
  EXPECT_TRUE(ReadListValue(textValue, type, bytes));
  EXPECT_FALSE(ReadListValue(missing, type, bytes));
  EXPECT_FALSE(PathExists(stale));
  EXPECT_FALSE(ReadListValue(stale, type, bytes));
}

TEST_F(DocPropFileTest, NoFileWithoutATemporaryFolderOrWithAFolderPathOf260Characters) {
  // A folder path of 259 characters (with its closing backslash) is asked for a name, which fails
  // there for a folder that does not exist; one of 260 is never asked.
  const std::u16string folder = u"C:\\" + std::u16string(255, u'd');
  struct Case {
    const char* name;
    std::u16string tmp;
    bool asked;
  } cases[] = {
      {"259 characters", folder, true},
      {"260 characters", folder + u"e", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine().SetKnob("env.TMP", WideToUtf8(c.tmp));
    std::u16string path = u"old";
    CDocPropFile(nullptr).CreateTempFile(path, nullptr);
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(GetLastError() == ERROR_DIRECTORY, c.asked);
  }
  machine().SetKnob(qv::knob::kFaultTempPath, "1");
  std::u16string path = u"old";
  CDocPropFile(nullptr).CreateTempFile(path, nullptr);
  EXPECT_TRUE(path.empty());
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, kListKey, 0, KEY_READ, &key), ERROR_SUCCESS);
}

class CUnlistable : public CDocPropFile {
 public:
  using CDocPropFile::CDocPropFile;

 protected:
  bool RegisterTempFile(const std::u16string&, HWND) override { return false; }
};

TEST_F(DocPropFileTest, AFileThatCannotBeListedIsDeletedAtOnce) {
  std::u16string path;
  CUnlistable(nullptr).CreateTempFile(path, nullptr);
  EXPECT_TRUE(path.empty());
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(u"C:\\Temp\\qv*", &found);
  EXPECT_EQ(search, INVALID_HANDLE_VALUE);
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
}

}  // namespace
}  // namespace Qvpf
