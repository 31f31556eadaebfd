// Test support: the sample printer opened through the device model, with a data manager over its
// model, its layout and its own constraint rules, as the settings pages reach them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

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

  // The folder the printer is installed from, asked once the machine root exists: a fixture may
  // answer a changed copy of the sample driver made there.
  virtual std::filesystem::path DriverFolder() { return SamplesBuildDir() / "driver"; }

  // The core driver the printer is installed over; a fixture may choose PostScript before SetUp.
  qv::spooler::CoreKind core_ = qv::spooler::CoreKind::Unidrv;
  CLayoutHandler layout_;
  std::unique_ptr<CCstHandler> cst_;
  CDataMgr data_;
};

}  // namespace Qvpf::test
