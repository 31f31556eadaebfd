#include "framework/description/support/printer_identity.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/description/support/driver_info.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/tests/installed_printer_fixture.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::FindDriverFileByExtension;
using Qvpf::GetCurrentUserName;
using Qvpf::GetPrinterDataString;
using Qvpf::GetPrinterDriverName;
using Qvpf::GetPrinterId;
using Qvpf::GetPrinterIdentity;
using Qvpf::SetPrinterId;

namespace {

class PrinterIdentityTest : public qv::test::InstalledPrinterTest {
 protected:
  std::map<std::string, std::string> DriverFiles() const override {
    return {{"office.gpd", "x"}, {"qvsample.dxd", "x"}, {"qvsample.DXDT", "x"}, {"qvsample.cfg", "x"}};
  }
  std::u16string DriverName() const override { return u"QV Office Driver"; }
};

TEST_F(PrinterIdentityTest, IdentityIsMadeOnceAndKept) {
  std::u16string first, second;
  ASSERT_TRUE(GetPrinterId(printer_, &first));
  const std::u16string prefix = u"QV Office Driver:";
  ASSERT_EQ(first.substr(0, prefix.size()), prefix);
  const std::u16string uuid = first.substr(prefix.size());
  ASSERT_EQ(uuid.size(), 36u);
  for (std::size_t i : {8u, 13u, 18u, 23u}) EXPECT_EQ(uuid[i], u'-');
  EXPECT_TRUE(GetPrinterIdentity(printer_, &second));
  EXPECT_EQ(second, first);
  std::u16string stored;
  EXPECT_TRUE(GetPrinterDataString(printer_, u"", u"PRNID", &stored));
  EXPECT_EQ(stored, first);
}

TEST_F(PrinterIdentityTest, NoIdentityWhenItCannotBeStored) {
  machine().SetKnob("fault.printerdata.write", "1");
  std::u16string id = u"untouched";
  EXPECT_FALSE(GetPrinterId(printer_, &id));
  EXPECT_EQ(id, u"untouched");
  machine().ClearKnob("fault.printerdata.write");
  // An identity stored by someone else is taken as it is.
  ASSERT_TRUE(SetPrinterId(printer_, u"Given:1234"));
  EXPECT_TRUE(GetPrinterId(printer_, &id));
  EXPECT_EQ(id, u"Given:1234");
}

TEST_F(PrinterIdentityTest, DriverNameFilesAndUser) {
  EXPECT_EQ(GetPrinterDriverName(printer_), u"QV Office Driver");
  const std::u16string cfg = FindDriverFileByExtension(printer_, u".CFG");
  EXPECT_EQ(cfg.substr(cfg.rfind(u'\\') + 1), u"qvsample.cfg");
  EXPECT_NE(FindDriverFileByExtension(printer_, u".dxdt"), u"");
  EXPECT_EQ(FindDriverFileByExtension(printer_, u".dxdc"), u"");
  EXPECT_EQ(GetPrinterDriverName(nullptr), u"");

  const CDriverInfo3 info(printer_);
  ASSERT_TRUE(info.IsLoaded());
  EXPECT_EQ(std::u16string(info.Get()->pName), u"QV Office Driver");

  machine().SetKnob("user", "alice");
  std::u16string user;
  EXPECT_TRUE(GetCurrentUserName(&user));
  EXPECT_EQ(user, u"alice");
}

TEST_F(PrinterIdentityTest, PrinterInfoBufferLoadsItsLevel) {
  CPrinterInfoBuffer info(printer_);
  EXPECT_EQ(info.Level(), 2u);
  EXPECT_EQ(info.Buffer(), nullptr);
  EXPECT_TRUE(info.Load());
  EXPECT_NE(info.Buffer(), nullptr);
  CPrinterInfoBuffer bad(nullptr, 5);
  EXPECT_FALSE(bad.Load());
  CJobInfoBuffer job(printer_, 12345, 1);
  EXPECT_FALSE(job.Load());
  EXPECT_EQ(job.Buffer(), nullptr);
}

}  // namespace
