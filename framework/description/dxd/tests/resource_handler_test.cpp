/*
 * Exercises resource lookup through comma-separated lists of libraries, given directly or taken
 * from a device description's defaults. The fixture unloads what earlier tests loaded and copies
 * two built libraries into one folder, then each test makes handlers for a folder and checks the
 * text, module or list that comes back. The order of calls matters because handlers share state:
 * the last folder set applies to all of them, and a library's load result, good or bad, is kept
 * until CResourceAccess::Unload.
 */
#include "framework/description/dxd/resource_handler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/win_path.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "samples/res/qvres_ids.h"

using Qvpf::GetDefaultResourceDll;
using Qvpf::ResetDescriptionCacheForTest;

namespace {

namespace fs = std::filesystem;

// A string id that qvextra.dll has and qvres.dll lacks, so finding it through a list that starts
// with qvres.dll proves the search moved on.
constexpr UINT kOnlyInSecond = 4242;
// Plays the same part for RT_RCDATA lookups through GetModule.
constexpr UINT kExtraData = 77;
// The trailing backslash is needed here: Install appends the file name directly.
const std::u16string kFolder = u"C:\\drv\\";

// Turns each UTF-16 unit into one char, which is right only for ASCII text such as the library
// lists in the trace messages.
std::string Narrow(const std::u16string& text) { return std::string(text.begin(), text.end()); }

class ResourceHandlerTest : public qv::test::MachineTest {
 protected:
  // Unloading here gives each test a load count that starts at zero and no library remembered as
  // missing.
  void SetUp() override {
    MachineTest::SetUp();
    CResourceAccess::Unload();
    Install(SamplesBuildDir() / "driver" / "qvres.dll", u"qvres.dll");
    Install(fs::path(QV_DESCRIPTION_TESTDATA) / "qvextra.dll", u"qvextra.dll");
  }
  void TearDown() override {
    CResourceAccess::Unload();
    MachineTest::TearDown();
  }

  // Copies a built file to the host path behind the Windows path. The installed name need not
  // match the built one: a later test puts qvextra.dll's content under the name missing.dll. A
  // path that can't be mapped ends only this function, and the caller goes on.
  static void Install(const fs::path& built, const std::u16string& name) {
    const auto host = qv::HostPathFromWindows(kFolder + name);
    ASSERT_TRUE(host);
    fs::create_directories(host->parent_path());
    fs::copy_file(built, *host, fs::copy_options::overwrite_existing);
  }
};

// Blanks around names and empty entries are ignored, and list order decides when both libraries
// have the id: the paper size string is "Paper Size" with qvres.dll first and "Extra Paper Size"
// with qvextra.dll first.
TEST_F(ResourceHandlerTest, LoadsEachStringFromTheFirstLibraryThatHasIt) {
  CResourceHandler handler(kFolder);
  struct Case {
    std::u16string libraries;
    UINT id;
    bool found;
    std::u16string text;
  } cases[] = {
      {u"  qvres.dll ,  qvextra.dll  ", kOnlyInSecond, true, u"Only in the second library"},
      {u"qvres.dll,qvextra.dll", IDS_FEATURE_PAPER_SIZE, true, u"Paper Size"},
      {u"qvextra.dll, qvres.dll", IDS_FEATURE_PAPER_SIZE, true, u"Extra Paper Size"},
      {u" , qvextra.dll,", kOnlyInSecond, true, u"Only in the second library"},
      {u"qvres.dll", kOnlyInSecond, false, u"untouched"},
      {u"", IDS_FEATURE_PAPER_SIZE, false, u"untouched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.libraries) + " #" + std::to_string(c.id));
    // Set afresh for each case, so a failed lookup that wrote to its output would show.
    std::u16string text = u"untouched";
    EXPECT_EQ(handler.LoadStringFromDlls(c.libraries, c.id, text), c.found);
    EXPECT_EQ(text, c.text);
  }
}

TEST_F(ResourceHandlerTest, MissingLibraryGivesFalseAndIsTriedOnce) {
  CResourceHandler handler(kFolder);
  std::u16string text = u"untouched";
  EXPECT_FALSE(handler.LoadStringFromDlls(u"missing.dll", IDS_FEATURE_PAPER_SIZE, text));
  EXPECT_EQ(handler.GetModule(u"missing.dll", 0, nullptr), nullptr);
  EXPECT_EQ(text, u"untouched");
  // A failed load counts too, and the two requests above made only one attempt.
  EXPECT_EQ(CResourceAccess::Instance().LoadCount(), 1u);

  // Once missing, a library stays missing for the process, even when it appears later.
  Install(fs::path(QV_DESCRIPTION_TESTDATA) / "qvextra.dll", u"missing.dll");
  EXPECT_FALSE(handler.LoadStringFromDlls(u"missing.dll", kOnlyInSecond, text));
  EXPECT_TRUE(handler.LoadStringFromDlls(u"missing.dll, qvextra.dll", kOnlyInSecond, text));
  EXPECT_EQ(text, u"Only in the second library");
  // One failed attempt for missing.dll plus one load of qvextra.dll; the file that appeared later
  // caused no retry.
  EXPECT_EQ(CResourceAccess::Instance().LoadCount(), 2u);
}

TEST_F(ResourceHandlerTest, ModuleForAResourceSkipsLibrariesWithoutIt) {
  CResourceHandler handler(kFolder);
  // Id 0 with a null type asks for no particular resource, so the first library that loads is the
  // answer.
  HMODULE first = handler.GetModule(u"qvres.dll, qvextra.dll", 0, nullptr);
  HMODULE second = handler.GetModule(u"qvextra.dll", 0, nullptr);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(handler.GetModule(u"qvres.dll, qvextra.dll", kExtraData, RT_RCDATA), second);
  EXPECT_EQ(handler.GetModule(u"qvres.dll, qvextra.dll", IDR_SAMPLE_DATA, RT_RCDATA), first);
  // Neither library has id 499, so the search runs off the end of the list and gives null.
  EXPECT_EQ(handler.GetModule(u"qvres.dll, qvextra.dll", 499, RT_RCDATA), nullptr);
  // A library that fails to load is passed over and does not end the search.
  EXPECT_EQ(handler.GetModule(u"missing.dll, qvextra.dll", kExtraData, RT_RCDATA), second);
}

TEST_F(ResourceHandlerTest, FolderIsSharedByEveryHandler) {
  CResourceHandler first(u"C:\\elsewhere\\");
  CResourceHandler second(kFolder);  // the last folder set wins
  std::u16string text;
  EXPECT_TRUE(first.LoadStringFromDlls(u"qvextra.dll", kOnlyInSecond, text));
  second.SetFolder(u"C:\\elsewhere");
  EXPECT_TRUE(first.LoadStringFromDlls(u"qvextra.dll", kOnlyInSecond, text)) << "already loaded";
  // Unlike qvextra.dll, qvres.dll was not requested before the folder changed, so it must be
  // loaded from a folder where nothing was installed.
  EXPECT_FALSE(first.LoadStringFromDlls(u"qvres.dll", IDS_FEATURE_PAPER_SIZE, text)) << "not in the new folder";
}

// Resolving a default takes three steps: the "*DefaultStringDLL:" value Main picks that option of
// RESDLL, whose "*Name:" holds the library list.
constexpr std::string_view kDescription = R"(*DefaultStringDLL: Main
*DefaultLayoutDLL: Layout
*Feature: RESDLL
{
  *Option: Main
  {
    *Name: " qvres.dll , qvextra.dll"
  }
  *Option: Layout
  {
    *Name: "qvextra.dll"
  }
}
)";

TEST_F(ResourceHandlerTest, LoadStringUsesTheDescriptionsDefaultLibraries) {
  CDeviceDescription_PlugIn_bin description{qv::test::PackText(kDescription)};
  CResourceHandler handler(kFolder);
  std::u16string text;
  ASSERT_TRUE(handler.LoadString(&description, kOnlyInSecond, text));
  EXPECT_EQ(text, u"Only in the second library");
  // The handler keeps its list: later calls do not need the description.
  ASSERT_TRUE(handler.LoadString(nullptr, IDS_FEATURE_PAPER_SIZE, text));
  EXPECT_EQ(text, u"Paper Size");

  std::u16string libraries;
  EXPECT_TRUE(GetDefaultResourceDll(&description, u"Layout", libraries));
  EXPECT_EQ(libraries, u"qvextra.dll");
  // The text has no default for "Bitmap", so the call fails and the output keeps the list from the
  // call before.
  EXPECT_FALSE(GetDefaultResourceDll(&description, u"Bitmap", libraries));
  EXPECT_EQ(libraries, u"qvextra.dll");
}

TEST_F(ResourceHandlerTest, DefaultLibrariesAreKeptPerDescription) {
  CDeviceDescription_PlugIn_bin description{qv::test::PackText(kDescription)};
  CDeviceDescription_PlugIn_bin other{qv::test::PackText(R"(*DefaultStringDLL: Other
*Feature: RESDLL
{
  *Option: Other
  {
    *Name: "qvres.dll"
  }
}
)")};
  std::u16string libraries;
  ASSERT_TRUE(GetDefaultResourceDll(&description, u"String", libraries));
  // The list comes back with its blanks intact; trimming happens when the names are looked up.
  EXPECT_EQ(libraries, u" qvres.dll , qvextra.dll");
  ASSERT_TRUE(GetDefaultResourceDll(&other, u"String", libraries));
  EXPECT_EQ(libraries, u"qvres.dll") << "a second description gets its own list";
  ASSERT_TRUE(GetDefaultResourceDll(&description, u"String", libraries));
  EXPECT_EQ(libraries, u" qvres.dll , qvextra.dll");
  EXPECT_FALSE(GetDefaultResourceDll(&other, u"Layout", libraries)) << "the other description has none";
  EXPECT_EQ(libraries, u" qvres.dll , qvextra.dll");
  // A description made where a freed one lived is a new description.
  auto first = std::make_unique<CDeviceDescription_PlugIn_bin>(qv::test::PackText(kDescription));
  ASSERT_TRUE(GetDefaultResourceDll(first.get(), u"Layout", libraries));
  EXPECT_EQ(libraries, u"qvextra.dll");
  first.reset();
  CDeviceDescription_PlugIn_bin later{qv::test::PackText("*DefaultLayoutDLL: Other\n")};
  EXPECT_FALSE(GetDefaultResourceDll(&later, u"Layout", libraries));
}

TEST_F(ResourceHandlerTest, BrokenDefaultLibraryReferencesGiveFalse) {
  const char* descriptions[] = {
      // The default names an option that "RESDLL" lacks.
      "*DefaultStringDLL: Missing\n*Feature: RESDLL\n{\n  *Option: Main\n  {\n    *Name: \"qvres.dll\"\n  }\n}\n",
      // No default at all.
      "*Feature: RESDLL\n{\n  *Option: Main\n  {\n    *Name: \"qvres.dll\"\n  }\n}\n",
      // No "RESDLL" feature.
      "*DefaultStringDLL: Main\n*Feature: Other\n{\n  *Option: Main\n}\n",
      // The option has no "*Name:".
      "*DefaultStringDLL: Main\n*Feature: RESDLL\n{\n  *Option: Main\n}\n",
  };
  for (const char* text : descriptions) {
    SCOPED_TRACE(text);
    CResourceAccess::Unload();
    CDeviceDescription_PlugIn_bin description{qv::test::PackText(text)};
    // A handler keeps the list it resolved, so each round gets a new one.
    CResourceHandler handler(kFolder);
    std::u16string out = u"untouched";
    EXPECT_FALSE(handler.LoadString(&description, IDS_FEATURE_PAPER_SIZE, out));
    EXPECT_EQ(out, u"untouched");
  }
}

// The sample printer, installed as a person would: its description names qvres.dll in the
// driver folder as the default string library.
TEST_F(ResourceHandlerTest, SamplePrintersTextsComeFromItsDriverFolder) {
  // Cleared at both ends of the test because the cache can outlast a single test.
  ResetDescriptionCacheForTest();
  qv::spooler::PrinterInstall install;
  install.printerName = u"Office";
  install.driverFolder = SamplesBuildDir() / "driver";
  ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
  HANDLE printer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Office", &printer, nullptr));
  CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer);
  ASSERT_NE(description, nullptr);

  // The folder comes from the description, so qvres.dll is looked for where the printer's driver
  // was installed and not in kFolder.
  CResourceHandler handler(description->GetFolder());
  std::u16string text;
  EXPECT_TRUE(handler.LoadString(description, IDS_FEATURE_PAPER_SIZE, text));
  EXPECT_EQ(text, u"Paper Size");
  std::u16string layout;
  EXPECT_TRUE(GetDefaultResourceDll(description, u"Layout", layout));
  EXPECT_EQ(layout, u"qvres.dll");
  ClosePrinter(printer);
  ResetDescriptionCacheForTest();
}

TEST_F(ResourceHandlerTest, ConcurrentFirstUseLoadsEachLibraryOnce) {
  CDeviceDescription_PlugIn_bin description{qv::test::PackText(kDescription)};
  constexpr int kThreads = 8;
  std::vector<std::u16string> texts(kThreads);
  std::vector<std::u16string> defaults(kThreads);
  // Holds int because std::vector<bool> packs flags into shared words, and threads writing
  // neighbouring flags would race.
  std::vector<int> ok(kThreads, 0);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // The index is captured by value since the loop changes it; each thread writes only its own
    // slots, so the vectors need no lock.
    threads.emplace_back([&, i] {
      CResourceHandler handler(kFolder);
      std::u16string libraries;
      const bool resolved = GetDefaultResourceDll(&description, u"String", libraries);
      defaults[i] = libraries;
      ok[i] = resolved && handler.LoadString(&description, kOnlyInSecond, texts[i]);
    });
  }
  // All threads must be joined before their slots are read.
  for (auto& thread : threads) thread.join();
  for (int i = 0; i < kThreads; ++i) {
    EXPECT_TRUE(ok[i]) << i;
    EXPECT_EQ(texts[i], u"Only in the second library") << i;
    EXPECT_EQ(defaults[i], u" qvres.dll , qvextra.dll") << i;
  }
  // The string is only in the second library, so both get loaded: two loads in total, not two for
  // each of the eight threads.
  EXPECT_EQ(CResourceAccess::Instance().LoadCount(), 2u);
}

}  // namespace
