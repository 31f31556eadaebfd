// Test support: a fresh machine with driver folders made on the fly and printers installed from them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace qv::test {

class PrinterTest : public MachineTest {
 protected:
  // Writes a driver folder holding `files` (name -> content) and answers its path.
  std::filesystem::path MakeDriverFolder(const std::string& folder, const std::map<std::string, std::string>& files) {
    auto dir = Root() / "drivers" / folder;
    std::filesystem::create_directories(dir);
    for (const auto& [name, content] : files) std::ofstream(dir / name, std::ios::binary) << content;
    return dir;
  }

  void Install(const std::u16string& name, spooler::CoreKind core = spooler::CoreKind::Unidrv,
               const std::u16string& driverName = u"QV Model 7") {
    auto folder = MakeDriverFolder("model7", {{"qv7.gpd", "*GPD"}, {"qvres.dll", "MZ"}, {"qv7.cfg", "[Log]"}});
    ASSERT_EQ(spooler::InstallPrinter({name, driverName, folder, core}), ERROR_SUCCESS);
  }

  HANDLE Open(const char16_t* name, DWORD access = PRINTER_ALL_ACCESS) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    HANDLE handle = nullptr;
    EXPECT_TRUE(OpenPrinterW(name, &handle, &defaults)) << GetLastError();
    return handle;
  }
};

}  // namespace qv::test
