#include "platform/kernel/modules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/res_file.h"
#include "platform/kernel/system_folders.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"
#include "platform/testing/machine_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3";
constexpr char16_t kVendorFolder[] = u"C:\\Program Files\\Vendor";

class ModulesTest : public qv::test::MachineTest {
 protected:
  // Copies a host file to a Windows path of the machine, creating its folders.
  static void Install(const fs::path& from, std::u16string_view to) {
    auto host = qv::HostPathFromWindows(to);
    ASSERT_TRUE(host);
    fs::create_directories(host->parent_path());
    fs::copy_file(from, *host, fs::copy_options::overwrite_existing);
  }
  static void Write(std::u16string_view to, const std::string& bytes) {
    auto host = qv::HostPathFromWindows(to);
    ASSERT_TRUE(host);
    fs::create_directories(host->parent_path());
    std::ofstream(*host, std::ios::binary) << bytes;
  }
  static std::string Prefix(const fs::path& file, std::size_t length) {
    std::ifstream in(file, std::ios::binary);
    std::string bytes(length, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(length));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
  }
  static fs::path SampleLibrary() { return SamplesBuildDir() / "driver" / "qvres.dll"; }
  static fs::path FakeModule() { return QV_FAKE_MODULE; }
  static std::u16string FileName(HMODULE module) {
    char16_t buffer[300] = {};
    DWORD n = GetModuleFileNameW(module, buffer, 300);
    return std::u16string(buffer, n);
  }
};

TEST_F(ModulesTest, FindsABareNameInTheSystemFolderAndCountsLoads) {
  std::u16string systemCopy = u"C:\\Windows\\System32\\qvres.dll";
  Install(SampleLibrary(), systemCopy);
  HMODULE first = LoadLibraryW(u"qvres.dll");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(FileName(first), systemCopy);
  // Other spellings of the same module give the same handle, each adding a reference.
  for (const char16_t* name :
       {u"QVRES.DLL", u"qvres", u"c:\\windows\\SYSTEM32\\QvRes.dll", u"C:/Windows/System32/qvres.dll"}) {
    EXPECT_EQ(LoadLibraryExW(name, nullptr, DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH), first)
        << qv::Utf16ToUtf8(name);
  }
  EXPECT_EQ(GetModuleHandleW(u"QVRES.dll"), first);  // no reference added
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(FreeLibrary(first)) << i;
  EXPECT_EQ(GetModuleHandleW(u"qvres.dll"), first);
  EXPECT_TRUE(FreeLibrary(first));
  // The last reference is gone: the handle no longer names a module.
  EXPECT_EQ(GetModuleHandleW(u"qvres.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// Where a bare name is found: the first folder of the documented order that holds it.
TEST_F(ModulesTest, ABareNameIsSearchedInTheDocumentedOrder) {
  constexpr char16_t kApp[] = u"C:\\Program Files\\App";
  constexpr char16_t kSystem[] = u"C:\\Windows\\System32";
  constexpr char16_t kSystem16[] = u"C:\\Windows\\System";
  constexpr char16_t kWindows[] = u"C:\\Windows";
  constexpr char16_t kCurrent[] = u"C:\\Work";
  constexpr char16_t kPath1[] = u"C:\\Tools";
  machine().SetKnob(qv::knob::kProcessCommandLine, "\"C:\\Program Files\\App\\app.exe\" /p");
  // Empty, foreign-drive and over-long folders of PATH are passed over.
  // A relative folder of PATH is taken from the current folder.
  machine().SetKnob("env.PATH", "C:\\Tools;;D:\\Missing;C:\\" + std::string(300, 'x') + ";C:\\More Tools\\;Rel Tools");
  ASSERT_TRUE(std::filesystem::create_directories(*qv::HostPathFromWindows(kCurrent)));
  ASSERT_TRUE(SetCurrentDirectoryW(kCurrent));
  struct Case {
    const char* name;
    std::vector<std::u16string> folders;  // where copies lie
    std::u16string found;                 // the folder loaded from; empty: not found
    std::u16string module = u"";          // the name asked for; empty: a fresh bare name
  } cases[] = {
      {"app folder before system", {kSystem, kApp}, kApp},
      {"system before 16-bit system", {kSystem16, kSystem}, kSystem},
      {"16-bit system before Windows", {kWindows, kSystem16}, kSystem16},
      {"Windows before current", {kCurrent, kWindows}, kWindows},
      {"current before PATH", {kPath1, kCurrent}, kCurrent},
      {"PATH in its order", {u"C:\\More Tools", kPath1}, kPath1},
      {"last PATH folder", {u"C:\\More Tools"}, u"C:\\More Tools"},
      {"driver folder is not searched", {kDriverFolder}, u""},
      {"a vendor folder is not searched", {kVendorFolder}, u""},
      {"relative PATH folder from the current folder",
       {u"C:\\Rel Tools", u"C:\\Work\\Rel Tools"},
       u"C:\\Work\\Rel Tools"},
      // A relative path with a folder part goes through the same search, not from the root.
      {"relative path beside the application", {u"C:", kApp}, kApp, u"sub\\rel1.dll"},
      {"relative path in the current folder", {u"C:", kCurrent}, kCurrent, u"sub\\rel2.dll"},
      // A known DLL comes from the system folder only.
      {"known DLL from the system folder", {kApp, kCurrent, kSystem}, kSystem, u"ws2_32.dll"},
      {"known DLL elsewhere is not found", {kApp, kCurrent}, u"", u"user32.dll"},
  };
  int index = 0;
  for (const auto& c : cases) {
    std::u16string name = u"order" + qv::Utf8ToUtf16(std::to_string(index++)) + u".dll";
    if (!c.module.empty()) name = c.module;
    for (const auto& folder : c.folders) Install(SampleLibrary(), folder + u"\\" + name);
    HMODULE module = LoadLibraryW(name.c_str());
    if (c.found.empty()) {
      EXPECT_EQ(module, nullptr) << c.name;
      EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << c.name;
      continue;
    }
    ASSERT_NE(module, nullptr) << c.name;
    EXPECT_EQ(FileName(module), c.found + u"\\" + name) << c.name;
    EXPECT_TRUE(FreeLibrary(module));
  }
  // A module already loaded under the same base name wins over the search, wherever it came from.
  Install(SampleLibrary(), std::u16string(kSystem) + u"\\dup.dll");
  Install(SampleLibrary(), std::u16string(kVendorFolder) + u"\\dup.dll");
  HMODULE vendor = LoadLibraryW((std::u16string(kVendorFolder) + u"\\dup.dll").c_str());
  ASSERT_NE(vendor, nullptr);
  EXPECT_EQ(LoadLibraryW(u"DUP.dll"), vendor);
  EXPECT_EQ(FileName(vendor), std::u16string(kVendorFolder) + u"\\dup.dll");
  EXPECT_TRUE(FreeLibrary(vendor));
  EXPECT_TRUE(FreeLibrary(vendor));
}

// LOAD_WITH_ALTERED_SEARCH_PATH with a full path looks for the module's imports in its own folder
// first, in place of the application's; without it they follow the standard order.
TEST_F(ModulesTest, AlteredSearchPathFindsImportsBesideTheModule) {
  constexpr char16_t kLib[] = u"C:\\Vendor\\Lib";
  const fs::path importer = fs::path(QV_FAKE_IMPORTER);
  const fs::path helper = fs::path(QV_FAKE_HELPER);
  const std::u16string importerPath = std::u16string(kLib) + u"\\importer.dll";
  Install(importer, importerPath);
  Install(helper, std::u16string(kLib) + u"\\fake_helper.dll");
  using ValueProc = int32_t (*)();
  struct Case {
    const char* name;
    bool altered;
    bool helperInSystem;
    std::u16string helperFrom;  // empty: the load fails
  } cases[] = {
      {"altered: beside the module", true, false, std::u16string(kLib) + u"\\fake_helper.dll"},
      {"standard: the module's folder is not searched", false, false, u""},
      {"altered: the module's folder before the system folder", true, true,
       std::u16string(kLib) + u"\\fake_helper.dll"},
      {"standard: the system folder", false, true, u"C:\\Windows\\System32\\fake_helper.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto systemCopy = qv::HostPathFromWindows(u"C:\\Windows\\System32\\fake_helper.dll");
    if (c.helperInSystem) Install(helper, u"C:\\Windows\\System32\\fake_helper.dll");
    else fs::remove(*systemCopy);
    SetLastError(0);
    HMODULE module = LoadLibraryExW(importerPath.c_str(), nullptr, c.altered ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
    if (c.helperFrom.empty()) {
      EXPECT_EQ(module, nullptr);
      EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
      EXPECT_EQ(GetModuleHandleW(u"fake_helper.dll"), nullptr);
      continue;
    }
    ASSERT_NE(module, nullptr) << GetLastError();
    HMODULE imported = GetModuleHandleW(u"fake_helper.dll");
    ASSERT_NE(imported, nullptr);
    EXPECT_EQ(FileName(imported), c.helperFrom);
    auto value = reinterpret_cast<ValueProc>(GetProcAddress(module, "FakeImportedValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 42);
    // The import goes with the module that needed it.
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(GetModuleHandleW(u"fake_helper.dll"), nullptr);
  }
}

// The imports of imports are searched from the altered folder too.
TEST_F(ModulesTest, AlteredSearchPathReachesTheImportsOfImports) {
  constexpr char16_t kLib[] = u"C:\\Vendor\\Lib";
  const fs::path built = fs::path(QV_KERNEL_TESTLIBS);
  const std::u16string top = std::u16string(kLib) + u"\\top.dll";
  Install(built / "fake_top.so", top);
  Install(built / "fake_middle.dll", std::u16string(kLib) + u"\\fake_middle.dll");
  Install(built / "fake_helper.dll", std::u16string(kLib) + u"\\fake_helper.dll");
  HMODULE module = LoadLibraryExW(top.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(FileName(GetModuleHandleW(u"fake_helper.dll")), std::u16string(kLib) + u"\\fake_helper.dll");
  auto value = reinterpret_cast<int32_t (*)()>(GetProcAddress(module, "FakeTopValue"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 80);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(GetModuleHandleW(u"fake_middle.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"fake_helper.dll"), nullptr);
}

// Without resolving references no other module is loaded; a later full load brings the imports.
TEST_F(ModulesTest, DontResolveReferencesLoadsNoImports) {
  constexpr char16_t kLib[] = u"C:\\Vendor\\Lib";
  const std::u16string importer = std::u16string(kLib) + u"\\importer.dll";
  Install(fs::path(QV_KERNEL_TESTLIBS) / "fake_importer.so", importer);
  Install(fs::path(QV_KERNEL_TESTLIBS) / "fake_helper.dll", std::u16string(kLib) + u"\\fake_helper.dll");
  HMODULE quiet =
      LoadLibraryExW(importer.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(quiet, nullptr) << GetLastError();
  EXPECT_EQ(GetModuleHandleW(u"fake_helper.dll"), nullptr);
  EXPECT_EQ(LoadLibraryExW(importer.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH), quiet);
  EXPECT_NE(GetModuleHandleW(u"fake_helper.dll"), nullptr);
  auto value = reinterpret_cast<int32_t (*)()>(GetProcAddress(quiet, "FakeImportedValue"));
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value(), 42);
  EXPECT_TRUE(FreeLibrary(quiet));
  EXPECT_TRUE(FreeLibrary(quiet));
  EXPECT_EQ(GetModuleHandleW(u"importer.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"fake_helper.dll"), nullptr);
}

// A library that imports itself, or two that import each other, end in an answer, not a loop.
TEST_F(ModulesTest, CyclesOfImportsDoNotLoop) {
  const fs::path built = fs::path(QV_KERNEL_TESTLIBS);
  Install(built / "fake_self.dll", u"C:\\Windows\\System32\\fake_self.dll");
  HMODULE self = LoadLibraryW(u"fake_self.dll");
  ASSERT_NE(self, nullptr) << GetLastError();
  EXPECT_NE(GetProcAddress(self, "FakeCycleValue"), nullptr);
  EXPECT_TRUE(FreeLibrary(self));
  EXPECT_EQ(GetModuleHandleW(u"fake_self.dll"), nullptr);

  Install(built / "fake_cycle_a.dll", u"C:\\Windows\\System32\\fake_cycle_a.dll");
  Install(built / "fake_cycle_b.dll", u"C:\\Windows\\System32\\fake_cycle_b.dll");
  HMODULE a = LoadLibraryW(u"fake_cycle_a.dll");
  // Two that import each other cannot be opened here (neither object is there for the other to
  // link against): the load fails cleanly and leaves neither loaded.
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
  EXPECT_EQ(GetModuleHandleW(u"fake_cycle_a.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"fake_cycle_b.dll"), nullptr);
  // Neither is the other way round.
  EXPECT_EQ(LoadLibraryW(u"fake_cycle_b.dll"), nullptr);
  EXPECT_EQ(GetModuleHandleW(u"fake_cycle_a.dll"), nullptr);
}

TEST_F(ModulesTest, TheCurrentFolderIsAnExistingFolderOfThisMachine) {
  WCHAR buffer[qv::kMaxPath] = {};
  EXPECT_EQ(GetCurrentDirectoryW(qv::kMaxPath, buffer), 3u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\");
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\NoSuchFolder"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  Write(u"C:\\Data\\file.txt", "x");
  EXPECT_FALSE(SetCurrentDirectoryW(u"C:\\Data\\file.txt"));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_TRUE(SetCurrentDirectoryW(u"c:\\data\\"));
  EXPECT_EQ(GetCurrentDirectoryW(qv::kMaxPath, buffer), 7u);
  EXPECT_EQ(std::u16string(buffer), u"C:\\Data");
  // A fresh machine starts at the drive root again.
  qv::Machine::Open(Root() / "another");
  EXPECT_EQ(GetCurrentDirectoryW(qv::kMaxPath, buffer), 3u);
}

TEST_F(ModulesTest, ReportsWhyAModuleCannotBeLoaded) {
  Write(u"C:\\Data\\notes.dll", "just some text, long enough to hold a header of either kind.....");
  Write(u"C:\\Data\\empty.dll", "");
  Write(u"C:\\Data\\cut.dll", Prefix(SampleLibrary(), 100));
  Write(u"C:\\Data\\cutelf.dll", Prefix(FakeModule(), 300));
  Write(u"C:\\Data\\sig.dll", Prefix(SampleLibrary(), 32) + "\x01");
  // A resource file over a gigabyte (a hole after its signature) is refused before it is read.
  Write(u"C:\\Data\\huge.dll", Prefix(SampleLibrary(), 32));
  fs::resize_file(*qv::HostPathFromWindows(u"C:\\Data\\huge.dll"), (std::uintmax_t{1} << 30) + 1);
  std::u16string longName = u"C:\\" + std::u16string(300, u'a') + u".dll";
  struct Case {
    std::u16string name;
    DWORD flags;
    DWORD error;
  } cases[] = {
      {u"nothere.dll", 0, ERROR_MOD_NOT_FOUND},
      {u"C:\\Windows\\System32\\nothere.dll", 0, ERROR_MOD_NOT_FOUND},
      {u"C:\\Data", 0, ERROR_MOD_NOT_FOUND},  // a folder is no module
      {u"D:\\qvres.dll", 0, ERROR_MOD_NOT_FOUND},
      {u"", 0, ERROR_MOD_NOT_FOUND},
      {longName, 0, ERROR_FILENAME_EXCED_RANGE},
      {u"C:\\Data\\notes.dll", 0, ERROR_BAD_EXE_FORMAT},
      {u"C:\\Data\\empty.dll", 0, ERROR_BAD_EXE_FORMAT},
      {u"C:\\Data\\cutelf.dll", 0, ERROR_BAD_EXE_FORMAT},
      {u"C:\\Data\\cut.dll", 0, ERROR_BAD_FORMAT},
      {u"C:\\Data\\sig.dll", 0, ERROR_BAD_FORMAT},
      {u"C:\\Data\\huge.dll", 0, ERROR_NOT_ENOUGH_MEMORY},
      {u"C:\\Data\\notes.dll", 0x00000002, ERROR_INVALID_PARAMETER},  // a flag the loader does not offer
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryExW(c.name.c_str(), nullptr, c.flags), nullptr) << qv::Utf16ToUtf8(c.name);
    EXPECT_EQ(GetLastError(), c.error) << qv::Utf16ToUtf8(c.name);
  }
  // Read as data (a version query) the resource files are refused alike.
  for (const auto& [name, error] :
       {std::pair{u"C:\\Data\\cut.dll", ERROR_BAD_FORMAT}, std::pair{u"C:\\Data\\huge.dll", ERROR_NOT_ENOUGH_MEMORY}}) {
    DWORD why = 0;
    EXPECT_EQ(qv::FileResources(name, &why), nullptr) << qv::Utf16ToUtf8(name);
    EXPECT_EQ(why, error) << qv::Utf16ToUtf8(name);
  }
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(0x7FFF0000), nullptr, 0), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ModulesTest, DataModuleHasResourcesButNoExports) {
  Install(SampleLibrary(), u"C:\\Windows\\System32\\qvres.dll");
  HMODULE module = LoadLibraryW(u"qvres.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetProcAddress(module, "DllMain"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  DWORD error = 0;
  auto resources = qv::ModuleResources(module, &error);
  ASSERT_TRUE(resources);
  EXPECT_FALSE(resources->Entries().empty());
  EXPECT_TRUE(FreeLibrary(module));
}

using FakeAddProc = int32_t (*)(int32_t, int32_t);
using FakeInstanceProc = HINSTANCE (*)();
using FakeCountProc = int32_t (*)();
using FakeSetCounterProc = void (*)(int*);
using FakeOwnPathProc = DWORD (*)(LPWSTR, DWORD);
using FakeLoadByNameProc = HMODULE (*)(LPCWSTR);

template <typename T>
T Proc(HMODULE module, const char* name) {
  return reinterpret_cast<T>(GetProcAddress(module, name));
}

TEST_F(ModulesTest, SharedObjectExportsEntryPointsAndKnowsItsOwnPath) {
  std::u16string path = std::u16string(kVendorFolder) + u"\\FakeColor.dll";
  Install(FakeModule(), path);
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(module) >> 32, 0u) << "module handles fit a 32-bit slot";

  auto add = Proc<FakeAddProc>(module, "FakeAdd");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(2, 3), 5);
  EXPECT_EQ(GetProcAddress(module, "FakeMissing"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
  EXPECT_EQ(GetProcAddress(module, reinterpret_cast<LPCSTR>(uintptr_t{1})), nullptr);  // by ordinal
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  // DllMain ran once and was given the handle the caller got.
  EXPECT_EQ(Proc<FakeInstanceProc>(module, "FakeInstance")(), module);
  EXPECT_EQ(Proc<FakeCountProc>(module, "FakeAttachCount")(), 1);
  EXPECT_EQ(qv::ModuleFromAddress(reinterpret_cast<const void*>(add)), module);
  EXPECT_EQ(qv::ModuleFromAddress(reinterpret_cast<const void*>(&LoadLibraryW)), nullptr);

  // The plug-in reads its own path through the handle it kept, as the caller does.
  char16_t own[260] = {};
  DWORD n = Proc<FakeOwnPathProc>(module, "FakeOwnPath")(own, 260);
  EXPECT_EQ(std::u16string(own, n), path);
  EXPECT_EQ(FileName(module), path);
  // A buffer too small gets what fits and a NUL.
  char16_t small[8];
  EXPECT_EQ(GetModuleFileNameW(module, small, 8), 8u);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(small), u"C:\\Prog");

  // A second load adds a reference without attaching again; the last free detaches once.
  int detached = 0;
  Proc<FakeSetCounterProc>(module, "FakeSetDetachCounter")(&detached);
  EXPECT_EQ(LoadLibraryW(path.c_str()), module);
  EXPECT_EQ(Proc<FakeCountProc>(module, "FakeAttachCount")(), 1);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(detached, 0);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(detached, 1);
  EXPECT_EQ(GetProcAddress(module, "FakeAdd"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(ModulesTest, DontResolveReferencesSkipsDllMainUntilANormalLoad) {
  std::u16string path = std::u16string(kVendorFolder) + u"\\fake.dll";
  Install(FakeModule(), path);
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(Proc<FakeCountProc>(module, "FakeAttachCount")(), 0);
  EXPECT_EQ(LoadLibraryW(path.c_str()), module);
  EXPECT_EQ(Proc<FakeCountProc>(module, "FakeAttachCount")(), 1);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModulesTest, ALibraryWhoseDllMainRefusesIsNotLoaded) {
  std::u16string path = std::u16string(kVendorFolder) + u"\\fake.dll";
  Install(FakeModule(), path);
  setenv("QV_FAKE_MODULE_REFUSE", "1", 1);
  EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  EXPECT_EQ(GetModuleHandleW(u"fake.dll"), nullptr);
  // Loaded without starting it, then asked to start: the refusal drops only that load's reference.
  HMODULE quiet = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(quiet, nullptr);
  EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  EXPECT_EQ(GetModuleHandleW(u"fake.dll"), quiet);
  unsetenv("QV_FAKE_MODULE_REFUSE");
  EXPECT_EQ(LoadLibraryW(path.c_str()), quiet);
  EXPECT_EQ(Proc<FakeCountProc>(quiet, "FakeAttachCount")(), 1);
  EXPECT_TRUE(FreeLibrary(quiet));
  EXPECT_TRUE(FreeLibrary(quiet));
  EXPECT_EQ(GetModuleHandleW(u"fake.dll"), nullptr);
}

// A plug-in that loads a library by bare name gets the process's search order, whichever thread
// it calls from and however the compiler arranged the call: its own folder is not searched.
TEST_F(ModulesTest, ABareNameFromInsideAPlugInFollowsTheProcessSearchOrder) {
  std::u16string plugin = std::u16string(kVendorFolder) + u"\\fake.dll";
  Install(FakeModule(), plugin);
  Install(SampleLibrary(), std::u16string(kVendorFolder) + u"\\vendorres.dll");
  HMODULE module = LoadLibraryW(plugin.c_str());
  ASSERT_NE(module, nullptr);
  auto loadByName = Proc<FakeLoadByNameProc>(module, "FakeLoadByName");
  auto loadOnThread = Proc<FakeLoadByNameProc>(module, "FakeLoadByNameOnThread");
  ASSERT_TRUE(loadByName && loadOnThread);
  for (auto load : {loadByName, loadOnThread}) {
    SetLastError(0);
    EXPECT_EQ(load(u"vendorres.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  }
  // Beside the application it is found, from the plug-in and from its worker thread alike.
  machine().SetKnob(qv::knob::kProcessCommandLine, "\"C:\\Program Files\\Vendor\\app.exe\"");
  for (auto load : {loadByName, loadOnThread}) {
    HMODULE res = load(u"vendorres.dll");
    ASSERT_NE(res, nullptr);
    EXPECT_EQ(FileName(res), std::u16string(kVendorFolder) + u"\\vendorres.dll");
    EXPECT_TRUE(FreeLibrary(res));
  }
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModulesTest, Kernel32HandsOutTheLoaderByName) {
  HMODULE kernel = GetModuleHandleA("KERNEL32");
  ASSERT_NE(kernel, nullptr);
  EXPECT_EQ(GetModuleHandleW(u"kernel32.dll"), kernel);
  EXPECT_EQ(LoadLibraryW(u"Kernel32.dll"), kernel);
  EXPECT_TRUE(FreeLibrary(kernel));
  EXPECT_EQ(GetModuleHandleA("KERNEL32"), kernel);  // always loaded

  using LoadExA = HMODULE (*)(LPCSTR, HANDLE, DWORD);
  using Free = BOOL (*)(HMODULE);
  using GetProc = FARPROC (*)(HMODULE, LPCSTR);
  auto loadLibraryExA = Proc<LoadExA>(kernel, "LoadLibraryExA");
  auto freeLibrary = Proc<Free>(kernel, "FreeLibrary");
  auto getProcAddress = Proc<GetProc>(kernel, "GetProcAddress");
  ASSERT_TRUE(loadLibraryExA && freeLibrary && getProcAddress);
  EXPECT_EQ(GetProcAddress(kernel, "NoSuchFunction"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  std::u16string path = std::u16string(kVendorFolder) + u"\\fake.dll";
  Install(FakeModule(), path);
  HMODULE module = loadLibraryExA("C:\\Program Files\\Vendor\\fake.dll", nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(module, nullptr);
  auto add = reinterpret_cast<FakeAddProc>(getProcAddress(module, "FakeAdd"));
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(40, 2), 42);
  EXPECT_TRUE(freeLibrary(module));
  EXPECT_EQ(GetModuleHandleA("fake.dll"), nullptr);
}

TEST_F(ModulesTest, AnsiNamesAreReadInTheMachineCodePage) {
  Install(SampleLibrary(), u"C:\\Vendor\\caf\u00e9.dll");
  HMODULE module = LoadLibraryExA("C:\\Vendor\\caf\xe9.dll", nullptr, 0);  // 0xE9 is e-acute in 1252
  ASSERT_NE(module, nullptr) << GetLastError();
  EXPECT_EQ(FileName(module), u"C:\\Vendor\\caf\u00e9.dll");
  EXPECT_EQ(GetModuleHandleA("caf\xe9"), module);
  EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(ModulesTest, ConcurrentLoadsAndFreesKeepTheCountRight) {
  Install(SampleLibrary(), u"C:\\Windows\\System32\\qvres.dll");
  HMODULE held = LoadLibraryW(u"qvres.dll");
  ASSERT_NE(held, nullptr);
  std::vector<std::thread> threads;
  std::atomic<int> mismatches{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        HMODULE m = LoadLibraryExW(u"qvres.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
        if (m != held) ++mismatches;
        if (!FreeLibrary(m)) ++mismatches;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
  EXPECT_EQ(GetModuleHandleW(u"qvres.dll"), held);
  EXPECT_TRUE(FreeLibrary(held));
  EXPECT_EQ(GetModuleHandleW(u"qvres.dll"), nullptr);
}

TEST(ModulesWithoutMachineTest, FileModulesAreNotFoundButBuiltinsAre) {
  ASSERT_FALSE(qv::Machine::IsOpen());
  EXPECT_EQ(LoadLibraryW(u"qvres.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_EQ(GetModuleHandleW(u"C:\\Windows\\System32\\qvres.dll"), nullptr);
  EXPECT_NE(LoadLibraryW(u"kernel32"), nullptr);
}

}  // namespace
