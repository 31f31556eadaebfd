/*
 * Checks how the plug-in finds, loads and uses a printer's string library. The name comes from the
 * printer's data, or else from the driver description, and is then written back to the printer's
 * data. Loading also needs the folder of the plug-in's own module, so tests that load call
 * InstallPluginModule first. The loaded library, its load count and the description cache outlive
 * a test, so set-up and tear-down both reset them.
 */
#include "render/plugin/support/resource_string_library.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/support/tests/installed_printer_fixture.h"
#include "platform/machine/knobs.h"
#include "platform/registry/registry.h"
#include "platform/spooler/printer_data.h"
#include "render/plugin/support/tests/render_plugin_fixture.h"

namespace {

using qv::test::ReadHostFile;
using qv::test::RenderTestData;

// The list names two libraries with a blank after the comma, so a test can see that the last one
// is taken and its blank dropped.
constexpr const char* kDescription =
    "*DefaultStringDLL: StringRes\n"
    "*Feature: RESDLL\n"
    "{\n"
    "    *Option: StringRes { *Name: \"qvrplain.dll, qvrstr.dll\" }\n"
    "}\n";

class ResourceStringLibraryTest : public qv::test::InstalledPrinterTest {
 protected:
  // Both libraries are installed, so either name can be loaded. They differ in content:
  // qvrplain.dll lacks the custom size text and holds another language code.
  std::map<std::string, std::string> DriverFiles() const override {
    return {{"office.gpd", "*GPD"},
            {"qvtest.dxd", kDescription},
            {"qvrstr.dll", ReadHostFile(RenderTestData("qvrstr.dll"))},
            {"qvrplain.dll", ReadHostFile(RenderTestData("qvrplain.dll"))}};
  }
  void SetUp() override {
    // The base class comes first, as it sets up the printer and driver files; the resets then drop
    // what an earlier test left in the process.
    InstalledPrinterTest::SetUp();
    ResetRenderPluginForTest();
    Qvpf::ResetDescriptionCacheForTest();
    CResourceAccess::Unload();
  }
  void TearDown() override {
    // The plug-in lets go of its state before the module it was given is freed, and the base class
    // takes the machine down last.
    ResetRenderPluginForTest();
    Qvpf::ResetDescriptionCacheForTest();
    CResourceAccess::Unload();
    if (module_) FreeLibrary(module_);
    InstalledPrinterTest::TearDown();
  }

  void InstallPluginModule() {
    // The module only has to lie in the driver folder. The load flag maps it without running its
    // entry point or loading the libraries it imports.
    module_ = LoadLibraryExW((qv::test::kDriverFolder + u"qvrplain.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module_, nullptr);
    SetPluginModule(module_);
  }

  void SetStoredName(const std::u16string& name) {
    ASSERT_EQ(SetPrinterDataExW(printer_, u"PrinterDriverData", u"ResourseStringdll", REG_SZ,
                                reinterpret_cast<const BYTE*>(name.c_str()),
                                static_cast<DWORD>((name.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
  }

  std::u16string StoredName() {
    char16_t buffer[400] = {};
    DWORD type = 0, needed = 0;
    if (GetPrinterDataExW(printer_, u"PrinterDriverData", u"ResourseStringdll", &type, reinterpret_cast<LPBYTE>(buffer),
                          sizeof(buffer) - 2, &needed) != ERROR_SUCCESS)
      return u"<none>";
    return buffer;
  }

  // `chars` is the size told to the function and must not exceed the 300 characters really there.
  std::u16string Found(DWORD chars = 260) {
    char16_t buffer[300] = {};
    if (!FindResourceStringDll(printer_, buffer, chars)) return u"<none>";
    return buffer;
  }

  std::u16string CustomSizeName(DWORD index, DWORD chars = 64) {
    char16_t buffer[64];
    // The marks show how far the function writes: with `chars` 4, places 0 to 3 may change and
    // place 4 must still be '#'.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_TRUE(MakeCustomSizeName(index, buffer, chars));
    if (chars < 64) {
      EXPECT_EQ(buffer[chars], u'#') << "wrote past the buffer";
    }
    return buffer;
  }

  HMODULE module_ = nullptr;
};

TEST_F(ResourceStringLibraryTest, WithoutPrinterDataTheDescriptionLibraryIsWrittenBack) {
  EXPECT_EQ(StoredName(), u"<none>");
  EXPECT_EQ(Found(), u"qvrstr.dll");  // the last of the list, without its blanks
  EXPECT_EQ(StoredName(), u"qvrstr.dll");
}

TEST_F(ResourceStringLibraryTest, PrinterDataComesFirst) {
  SetStoredName(u"qvrplain.dll");
  EXPECT_EQ(Found(), u"qvrplain.dll");
  SetStoredName(u"");
  EXPECT_EQ(Found(), u"qvrstr.dll");  // an empty value counts as none
}

// The write-back is made to fail in two ways, first by a missing right and then by a fault. It
// only saves a later search, so the name is still returned.
TEST_F(ResourceStringLibraryTest, RefusedWriteBackStillNamesTheLibrary) {
  machine().SetKnob(qv::knob::kAdministrator, "0");
  EXPECT_EQ(Found(), u"qvrstr.dll");
  EXPECT_EQ(StoredName(), u"<none>");
  machine().SetKnob(qv::knob::kAdministrator, "1");
  machine().SetKnob(qv::knob::kFaultPrinterDataWrite, "1");
  EXPECT_EQ(Found(), u"qvrstr.dll");
  EXPECT_EQ(StoredName(), u"<none>");
}

TEST_F(ResourceStringLibraryTest, NamesThatDoNotFitAreRefusedNotCut) {
  EXPECT_EQ(Found(10), u"<none>");  // "qvrstr.dll" needs 11 characters
  // A refused name is not written back either, so the next call starts from the same state.
  EXPECT_EQ(StoredName(), u"<none>");
  EXPECT_EQ(Found(11), u"qvrstr.dll");
  // Only 3 of the 4 characters are offered: the first becomes the end mark, and the fourth shows
  // that nothing went past the size.
  char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
  EXPECT_FALSE(FindResourceStringDll(printer_, buffer, 3));
  EXPECT_EQ(buffer[0], u'\0');
  EXPECT_EQ(buffer[3], u'#');

  SetStoredName(std::u16string(300, u'a'));
  EXPECT_EQ(Found(), u"<none>");
  // 259 letters and the end mark fill the 260 characters exactly, the longest name that Found
  // accepts by default.
  SetStoredName(std::u16string(259, u'a'));
  EXPECT_EQ(Found(), std::u16string(259, u'a'));
  InstallPluginModule();
  EXPECT_NE(LoadResourceStringLibrary(printer_), 0);  // the path would not fit
  EXPECT_EQ(GetResourceStringLibrary(), nullptr);
}

// The count goes 2, 1, 0, and the library stays usable until the last unload. An unload too many
// leaves the count at 0.
TEST_F(ResourceStringLibraryTest, TwoLoadsAndOneUnloadKeepTheLibrary) {
  InstallPluginModule();
  ASSERT_EQ(LoadResourceStringLibrary(printer_), 0);
  HMODULE library = GetResourceStringLibrary();
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(LoadResourceStringLibrary(printer_), 0);
  EXPECT_EQ(GetResourceStringLibrary(), library);
  EXPECT_EQ(GetResourceStringLibraryLoads(), 2u);
  UnloadResourceStringLibrary();
  EXPECT_EQ(GetResourceStringLibrary(), library);
  UnloadResourceStringLibrary();
  EXPECT_EQ(GetResourceStringLibrary(), nullptr);
  EXPECT_EQ(GetResourceStringLibraryLoads(), 0u);
  // Asks the system and not the plug-in, so a reference that was never released would show here.
  EXPECT_EQ(GetModuleHandleW((qv::test::kDriverFolder + u"qvrstr.dll").c_str()), nullptr);
  UnloadResourceStringLibrary();  // nothing left to unload
  EXPECT_EQ(GetResourceStringLibraryLoads(), 0u);
}

// A failed load does not count, so it needs no unload to match it.
TEST_F(ResourceStringLibraryTest, LoadFailsWithoutThePluginFolderOrTheFile) {
  EXPECT_NE(LoadResourceStringLibrary(printer_), 0);
  EXPECT_EQ(GetResourceStringLibraryLoads(), 0u);
  InstallPluginModule();
  SetStoredName(u"missing.dll");
  EXPECT_NE(LoadResourceStringLibrary(printer_), 0);
  EXPECT_EQ(GetResourceStringLibraryLoads(), 0u);
}

// The index starts at 0 and the name at 1, so index 2 gives "Custom3".
TEST_F(ResourceStringLibraryTest, CustomSizeNameFromTheLibraryOrBuiltIn) {
  EXPECT_EQ(CustomSizeName(2), u"ユーザー定義3");  // no library loaded
  InstallPluginModule();
  ASSERT_EQ(LoadResourceStringLibrary(printer_), 0);
  EXPECT_EQ(CustomSizeName(2), u"Custom3");
  EXPECT_EQ(CustomSizeName(0), u"Custom1");
  EXPECT_EQ(CustomSizeName(99), u"Custom100");
  // Unlike a library's name, this text is cut to fit: three letters and the end mark fill the 4
  // characters.
  EXPECT_EQ(CustomSizeName(2, 4), u"Cus");
  EXPECT_FALSE(MakeCustomSizeName(2, nullptr, 10));
  char16_t buffer[4] = {u'#'};
  // With a size of 0 there is no room even for an end mark, so the buffer must stay untouched.
  EXPECT_FALSE(MakeCustomSizeName(2, buffer, 0));
  EXPECT_EQ(buffer[0], u'#');
}

TEST_F(ResourceStringLibraryTest, CustomSizeNameFallsBackWhenTheLibraryLacksTheString) {
  SetStoredName(u"qvrplain.dll");
  InstallPluginModule();
  ASSERT_EQ(LoadResourceStringLibrary(printer_), 0);
  EXPECT_EQ(CustomSizeName(2), u"ユーザー定義3");
}

TEST_F(ResourceStringLibraryTest, LanguageCodeOfAtMostFourCharacters) {
  WORD code = 7;
  EXPECT_FALSE(GetResourceLanguageCode(&code));  // no library
  InstallPluginModule();
  ASSERT_EQ(LoadResourceStringLibrary(printer_), 0);
  EXPECT_TRUE(GetResourceLanguageCode(&code));
  EXPECT_EQ(code, 1041);
  // The first library has to go before the other one is loaded, so that the new name decides which
  // library answers.
  UnloadResourceStringLibrary();
  SetStoredName(u"qvrplain.dll");  // holds "0x0411": read as "0x04"
  ASSERT_EQ(LoadResourceStringLibrary(printer_), 0);
  // Set back to 7, so that the 4 below can only come from this call.
  code = 7;
  EXPECT_TRUE(GetResourceLanguageCode(&code));
  EXPECT_EQ(code, 4);
}

// Installs the printer without a description file, which takes away the second source of the name.
class ResourceStringWithoutDescriptionTest : public ResourceStringLibraryTest {
 protected:
  std::map<std::string, std::string> DriverFiles() const override { return {{"office.gpd", "*GPD"}}; }
};

TEST_F(ResourceStringWithoutDescriptionTest, NoNameWithoutPrinterDataOrDescription) {
  EXPECT_EQ(Found(), u"<none>");
  // With no name found, nothing may be written to the printer's data.
  EXPECT_EQ(StoredName(), u"<none>");
  char16_t buffer[8] = {};
  EXPECT_FALSE(FindResourceStringDll(nullptr, buffer, 8));
  EXPECT_FALSE(FindResourceStringDll(printer_, nullptr, 8));
}

}  // namespace
