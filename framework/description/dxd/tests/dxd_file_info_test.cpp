#include "framework/description/dxd/dxd_file_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/description/support/text_format.h"
#include "platform/kernel/system_folders.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::HasExtensionW;

namespace {

namespace fs = std::filesystem;

constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\";

class DxdFileInfoTest : public qv::test::MachineTest {
 protected:
  HANDLE Install(const std::vector<std::string>& names) {
    const fs::path source = Root() / "source";
    fs::create_directories(source);
    for (const auto& name : names) std::ofstream(source / name) << "*X: 1\n";
    std::ofstream(source / "files.gpd") << "*GPD\n";  // the core's data file, without which no install
    qv::spooler::PrinterInstall install;
    install.printerName = u"QV Files";
    install.driverName = u"QV Files Driver";
    install.driverFolder = source;
    EXPECT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(u"QV Files", &printer, nullptr));
    return printer;
  }

  static std::u16string TempFolder() {
    std::vector<char16_t> buffer(8192);
    return std::u16string(buffer.data(), GetTempPathW(8192, buffer.data()));
  }
};

TEST_F(DxdFileInfoTest, OrdersMainThenTextThenSiteFilesAndNamesCacheAfterShippedCacheFile) {
  HANDLE printer = Install({"B.DXDS", "a.dxdt", "main.dxd", "extra.DXDB", "x.cfg", "notes.txt", "prebuilt.dxdc"});
  const CDxdFileInfo info(printer);
  // Expected: each group in the order of the dependent-file list.
  std::vector<std::u16string> expected;
  for (const auto* group : {u".dxd|.dxdb", u".dxdt", u".dxds"})
    for (const auto& file : info.GetDependentFiles()) {
      const std::u16string_view g(group);
      const bool main = g.find(u'|') != std::u16string_view::npos;
      if (main ? (HasExtensionW(file, u".dxd") || HasExtensionW(file, u".dxdb")) : HasExtensionW(file, g))
        expected.push_back(file);
    }
  ASSERT_EQ(info.GetFileCount(), 4);
  std::vector<std::u16string> files;
  for (int i = 0; i < info.GetFileCount(); ++i) files.push_back(info.GetFilePath(i));
  EXPECT_EQ(files, expected);
  EXPECT_TRUE(HasExtensionW(files[2], u".dxdt"));
  EXPECT_TRUE(HasExtensionW(files[3], u".dxds"));
  EXPECT_EQ(info.GetFilePath(-1), u"");
  EXPECT_EQ(info.GetFilePath(4), u"");
  EXPECT_EQ(info.GetDriverFolder(), kDriverFolder);

  EXPECT_EQ(info.GetCacheLocationCount(), 2);
  EXPECT_EQ(info.GetCachePath(0), std::u16string(kDriverFolder) + u"prebuilt.dxdc");
  EXPECT_EQ(info.GetCachePath(1), TempFolder() + u"prebuilt.dxdc");
  EXPECT_EQ(info.GetCachePath(2), u"C:\\temp\\prebuilt.dxdc");
  ClosePrinter(printer);
}

TEST_F(DxdFileInfoTest, NamesCacheAfterDriverWithoutShippedCacheFile) {
  HANDLE printer = Install({"main.dxd"});
  const CDxdFileInfo info(printer);
  EXPECT_EQ(info.GetCachePath(0), std::u16string(kDriverFolder) + u"QV Files Driver.dxdc");
  ClosePrinter(printer);
}

TEST_F(DxdFileInfoTest, ADriverWithMoreInformationThanTheFirstReadTakesKeepsEveryFile) {
  // Some 200 dependent files with long names: far more than the first read of the driver's
  // information takes, so every name must come from the second.
  std::vector<std::string> names;
  for (int i = 0; i < 200; ++i) names.push_back("site-settings-of-department-" + std::to_string(i) + ".dxds");
  names.push_back("main.dxd");
  HANDLE printer = Install(names);
  const CDxdFileInfo info(printer);
  ASSERT_EQ(info.GetFileCount(), 201);
  EXPECT_EQ(info.GetFilePath(0), std::u16string(kDriverFolder) + u"main.dxd");
  for (int i = 1; i < info.GetFileCount(); ++i) EXPECT_TRUE(HasExtensionW(info.GetFilePath(i), u".dxds")) << i;
  EXPECT_EQ(info.GetCachePath(0), std::u16string(kDriverFolder) + u"QV Files Driver.dxdc");
  ClosePrinter(printer);
}

TEST_F(DxdFileInfoTest, UnreadableDriverInformationThrows) {
  HANDLE printer = Install({"main.dxd"});
  ClosePrinter(printer);
  try {
    CDxdFileInfo info(printer);
    FAIL() << "no error for a closed printer handle";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "CDxdFileInfo");
  }
}

}  // namespace
