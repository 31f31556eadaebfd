// Test support: a fresh machine with the printer "Office" installed from a driver folder made on the
// fly, and a handle to it opened with full access for the length of the test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace qv::test {

class InstalledPrinterTest : public MachineTest {
 protected:
  // The files of the driver folder (name -> content) and the driver's name; tests may choose others.
  virtual std::map<std::string, std::string> DriverFiles() const { return {{"office.gpd", "*GPD"}}; }
  virtual std::u16string DriverName() const { return u"QV Office"; }

  void SetUp() override {
    MachineTest::SetUp();
    const auto folder = Root() / "drivers" / "office";
    std::filesystem::create_directories(folder);
    for (const auto& [name, content] : DriverFiles()) std::ofstream(folder / name, std::ios::binary) << content;
    ASSERT_EQ(spooler::InstallPrinter({u"Office", DriverName(), folder, spooler::CoreKind::Unidrv}), ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Office", &printer_, &defaults));
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }

  HANDLE printer_ = nullptr;
};

}  // namespace qv::test
