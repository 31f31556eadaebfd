// Test support: the sample printer opened through the device model, with a data manager over its
// model, its layout and its own constraint rules, as the settings pages reach them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "framework/constraints/cst_handler.h"
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/layout_handler.h"

namespace Qvpf::test {

class SampleDataMgrTest : public SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    const PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenSamplePrinter(&defaults, DriverFolder(), core_);
    if (HasFatalFailure()) return;
    ASSERT_NE(opened_, nullptr);
    ASSERT_TRUE(layout_.Initialize(Manager().GetDescription(), &Manager()));
    cst_.reset(CreateCstHandler(Manager().GetDescription(), &Manager()));
    ASSERT_NE(cst_, nullptr);
    data_.SetModelMgr(&Manager());
    data_.SetLayoutHandler(&layout_);
    data_.SetCstHandler(cst_.get());
  }
  void TearDown() override {
    cst_.reset();
    SamplePrinterTest::TearDown();
  }

  // The folder the printer is installed from: a fixture may give a changed copy of the sample's (the
  // machine's root exists when this is asked).
  virtual std::filesystem::path DriverFolder() { return SamplesBuildDir() / "driver"; }

  // A copy of the sample driver in FOLDER under the root, for a test to edit its files.
  std::filesystem::path SampleDriverCopy(const std::string& folder) {
    namespace fs = std::filesystem;
    const fs::path copy = Root() / folder;
    fs::create_directories(copy);
    for (const auto& entry : fs::directory_iterator(SamplesBuildDir() / "driver"))
      if (entry.is_regular_file() && entry.path().extension() != ".dxdc")
        fs::copy_file(entry.path(), copy / entry.path().filename());
    return copy;
  }

  // A copy of the sample driver in FOLDER under the root, made a customised build whose FEATURE the
  // customisation locks to its default (for fixtures that answer it from DriverFolder).
  std::filesystem::path CustomisedSampleDriver(const std::string& folder, const std::string& feature) {
    const std::filesystem::path copy = SampleDriverCopy(folder);
    std::stringstream read;
    read << std::ifstream(copy / "qvsample.dxd", std::ios::binary).rdbuf();
    std::string text = read.str();
    const std::string open = "*Feature: " + feature + "\r\n{\r\n";
    const std::size_t at = text.find(open);
    EXPECT_NE(at, std::string::npos) << feature;
    if (at != std::string::npos) text.insert(at + open.size(), "    *CustomizeFlag: NotChange\r\n");
    std::ofstream(copy / "qvsample.dxd", std::ios::binary | std::ios::trunc) << "*CustomizedDriver: True\r\n" << text;
    return copy;
  }

  // The core driver the printer is installed over; a fixture may choose PostScript before SetUp.
  qv::spooler::CoreKind core_ = qv::spooler::CoreKind::Unidrv;
  CLayoutHandler layout_;
  std::unique_ptr<CCstHandler> cst_;
  CDataMgr data_;
};

}  // namespace Qvpf::test
