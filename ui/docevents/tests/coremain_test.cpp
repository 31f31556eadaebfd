#include "ui/docevents/jobdata/coremain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/description/support/printer_identity.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/system_folders.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

// The loader over the sample's string library (string 2 "qvsample") in C:\qvlib\, where the
// printer library may or may not lie.
class CoreMainTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    folder_ = *qv::HostPathFromWindows(u"C:\\qvlib");
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(SamplesBuildDir() / "driver" / "qvres.dll", folder_ / "qvres.dll");
    strings_ = LoadLibraryW(u"C:\\qvlib\\qvres.dll");
    ASSERT_NE(strings_, nullptr);
  }
  void TearDown() override {
    FreePrinterLibrary();
    SetCoreMainSettings({});
    if (strings_) FreeLibrary(strings_);
    MachineTest::TearDown();
  }
  void Configure(int threshold) { SetCoreMainSettings({u"C:\\qvlib\\", strings_, threshold, u"qvui"}); }
  void PutPrinterLibrary() {
    std::filesystem::copy_file(SamplesBuildDir() / "driver" / "qvsample.fpl", folder_ / "qvsample.fpl");
  }
  std::filesystem::path TraceFile() {
    char16_t temp[300] = {};
    const DWORD length = GetTempPathW(300, temp);
    return *qv::HostPathFromWindows(std::u16string(temp, length) + u"qvui.log");
  }
  std::string TraceText() {
    std::ifstream in(TraceFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path folder_;
  HMODULE strings_ = nullptr;
};

TEST_F(CoreMainTest, AFailedLoadIsTracedOnlyWhenTheThresholdLetsIt) {
  machine().SetKnob("clock", "2024-03-02T14:09:05");
  Configure(kTraceNone);
  EXPECT_EQ(GetPrinterLibrary(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(TraceFile()));

  Configure(kTraceError);
  EXPECT_FALSE(LoadPrinterLibrary());
  const std::string written = TraceText();
  EXPECT_EQ(written,
            "2024/03/02 14:09:05 QVPS[ERROR]: coremain(609): Cannot load the Printer DLL "
            "[name = C:\\qvlib\\qvsample.fpl, err = 126].\r\n");
  // Below the threshold nothing is added; without a format nothing is written either.
  EXPECT_EQ(TraceMessage(kTraceWarn, "coremain", 1, nullptr, "%s", "skipped"), 0);
  EXPECT_EQ(TraceMessage(kTraceError, nullptr, 0, nullptr, nullptr), -1);
  EXPECT_EQ(TraceText(), written);
}

TEST_F(CoreMainTest, TheLoadedLibraryKeepsItsNumberAndIsNotLoadedAgain) {
  PutPrinterLibrary();
  Configure(kTraceError);
  HMODULE library = GetPrinterLibrary();
  ASSERT_NE(library, nullptr);
  EXPECT_NE(GetPrinterLibraryExport(), nullptr);
  char16_t number[16] = {};
  ASSERT_EQ(LoadStringW(library, 8308, number, 16), 4);
  EXPECT_EQ(std::u16string(number), u"4500");
  // A second call keeps the module, also when the same driver's values are given again.
  Configure(kTraceError);
  EXPECT_TRUE(LoadPrinterLibrary());
  EXPECT_EQ(GetPrinterLibrary(), library);
  // Another driver's folder lets the library go: that driver's printer gets its own or none.
  SetCoreMainSettings({u"C:\\elsewhere\\", strings_, kTraceError, u"qvui"});
  EXPECT_EQ(GetPrinterLibraryExport(), nullptr);
  EXPECT_EQ(GetPrinterLibrary(), nullptr);
  // Without its name string nothing is loaded.
  FreePrinterLibrary();
  SetCoreMainSettings({u"C:\\qvlib\\", nullptr, kTraceError, u"qvui"});
  EXPECT_EQ(GetPrinterLibrary(), nullptr);
}

TEST_F(CoreMainTest, ALongTraceLineIsCutBetweenCharactersOfTheCodePage) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  machine().SetKnob("clock", "2024-03-02T14:09:05");
  Configure(kTraceInfo);
  // "QVPS[INFO]: " and "xx" are 14 bytes; the double-byte characters end at even counts, so the
  // 255th byte would be the first half of one.
  std::string message = "xx";
  for (int i = 0; i < 150; ++i) message += "\x82\xa0";
  ASSERT_EQ(TraceMessage(kTraceInfo, nullptr, 0, "", "%s", message.c_str()), 0);
  const std::string text = TraceText();
  ASSERT_EQ(text.size(), 20u + 254u + 2u);
  EXPECT_EQ(text.substr(20, 14), "QVPS[INFO]: xx");
  EXPECT_EQ(text.substr(text.size() - 4), "\x82\xa0\r\n");
}

// The values a job's printer gives the loader: its driver's folder and string library, the base name
// "qvui" and the threshold of the driver's ".cfg", 0 to 5 as written and anything else off.
class CoreMainModelTest : public test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    OpenSamplePrinter(nullptr);
  }
  void TearDown() override {
    FreePrinterLibrary();
    SetCoreMainSettings({});
    SamplePrinterTest::TearDown();
  }
};

TEST_F(CoreMainModelTest, TheSettingsComeFromTheJobsPrinterAndItsDriversTraceLevel) {
  CDeviceModelMgr bare;
  CoreMainSettings untouched{u"C:\\keep\\", nullptr, kTraceWarn, u"keep"};
  EXPECT_FALSE(CoreMainSettingsFor(bare, printer_, untouched)) << "no description";
  EXPECT_EQ(untouched.baseFolder, u"C:\\keep\\");
  EXPECT_EQ(untouched.traceThreshold, kTraceWarn);

  const auto config = qv::HostPathFromWindows(FindDriverFileByExtension(printer_, u".cfg"));
  ASSERT_TRUE(config);
  std::ifstream in(*config, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  in.close();
  const std::size_t trace = text.find("Trace=0");
  ASSERT_NE(trace, std::string::npos);
  const struct {
    const char* value;
    int threshold;
  } cases[] = {{"0", kTraceNone}, {"1", kTraceInfo}, {"5", kTraceAssert}, {"6", kTraceNone}, {"-1", kTraceNone},
               {"high", kTraceNone}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    std::string changed = text;
    changed.replace(trace, 7, std::string("Trace=") + c.value);
    std::ofstream(*config, std::ios::binary | std::ios::trunc) << changed;
    CoreMainSettings settings;
    ASSERT_TRUE(CoreMainSettingsFor(Manager(), printer_, settings));
    EXPECT_EQ(settings.traceThreshold, c.threshold);
    EXPECT_EQ(settings.baseFolder, Manager().GetDescription()->GetFolder());
    EXPECT_EQ(settings.baseFolder.back(), u'\\');
    EXPECT_NE(settings.resourceModule, nullptr);
    EXPECT_EQ(settings.traceBaseName, u"qvui");
    ASSERT_TRUE(ConfigureCoreMain(Manager(), printer_));
    EXPECT_EQ(GetCoreMainSettings().traceThreshold, c.threshold);
  }
  // The printer library the values lead to is the one whose number the accounting tool is told.
  std::u16string number;
  CoreMainSettings settings;
  ASSERT_TRUE(CoreMainSettingsFor(Manager(), printer_, settings));
  ASSERT_TRUE(ReadPrinterLibraryString(settings, 8308, number));
  EXPECT_EQ(number, u"4500");
}

}  // namespace
}  // namespace Qvpf
