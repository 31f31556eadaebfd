#include "ui/docevents/jobdata/coremain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

}  // namespace
}  // namespace Qvpf
