#include "framework/settings/stores/device_portal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/scrambler.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/stores/tests/store_test_support.h"
#include "platform/registry/registry.h"
#include "platform/spooler/printer_data.h"

using Qvpf::CDevicePortal;
using Qvpf::GetPrinterDataDword;
using Qvpf::SetPrinterDataDword;
using Qvpf::SetPrinterDataMultiSz;

namespace {

using namespace std::string_literals;

// An ASCII text (NULs included) as the UTF-16LE bytes of the registry value, spelled out byte by byte.
std::vector<BYTE> Utf16Le(const std::string& text) {
  std::vector<BYTE> bytes;
  for (char c : text) {
    bytes.push_back(static_cast<BYTE>(c));
    bytes.push_back(0);
  }
  return bytes;
}

class DevicePortalTest : public qv::test::StorePrinterTest {
 protected:
  std::vector<BYTE> RawInfo() {
    DWORD type = 0;
    DWORD needed = 0;
    GetPrinterDataExW(printer_, u"PrinterDriverData", u"OEMJobAccountInfo", &type, nullptr, 0, &needed);
    std::vector<BYTE> bytes(needed);
    EXPECT_EQ(
        GetPrinterDataExW(printer_, u"PrinterDriverData", u"OEMJobAccountInfo", &type, bytes.data(), needed, &needed),
        ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_MULTI_SZ));
    return bytes;
  }

  static std::u16string Value(CDevicePortal& portal, const std::u16string& name) {
    std::u16string value;
    return portal.GetPortalValue(name, value) ? value : u"<none>";
  }
};

TEST_F(DevicePortalTest, TheAccountInfoRoundTripsByteForByte) {
  const std::u16string password = qv::Utf8ToUtf16(Qvpf::ScrambleSettingValue("pass"));
  const std::vector<std::u16string> lines = {u"Flags=27",          u"UserId=owner",
                                             u"AccountId=A-1",     u"Password=" + password,
                                             u"ChargeUserId=bill", u"ChargePassword=x y"};
  ASSERT_TRUE(SetPrinterDataMultiSz(printer_, u"", u"OEMJobAccountInfo", lines));
  ASSERT_TRUE(SetPrinterDataDword(printer_, u"", u"OEMJobAccountMode", 1));
  const std::vector<BYTE> before =
      Utf16Le("Flags=27\0UserId=owner\0AccountId=A-1\0Password="s + Qvpf::ScrambleSettingValue("pass") +
              "\0ChargeUserId=bill\0ChargePassword=x y\0\0"s);
  ASSERT_EQ(RawInfo(), before);

  CDevicePortal portal;
  EXPECT_TRUE(portal.LoadPortalValues(printer_));
  EXPECT_EQ(Value(portal, u"AccountMode"), u"User");
  EXPECT_EQ(Value(portal, u"JobOwnerNamePassword_Admin"), password) << "kept as handed over, still scrambled";
  EXPECT_EQ(Value(portal, u"SpecifyJobOwnerName_Admin"), u"EnterName");
  EXPECT_EQ(Value(portal, u"AccountPopup_Admin"), u"On");
  EXPECT_EQ(Value(portal, u"DisplayPreviousAccountSettings_Admin"), u"False");
  EXPECT_EQ(Value(portal, u"HideJobOwnerName_Admin"), u"True");
  EXPECT_EQ(Value(portal, u"HideAccountID_Admin"), u"True");

  ASSERT_TRUE(Qvpf::DeletePrinterDataValue(printer_, u"", u"OEMJobAccountInfo"));
  ASSERT_TRUE(portal.SavePortalValues(printer_));
  EXPECT_EQ(RawInfo(), before);
  DWORD mode = 0;
  ASSERT_TRUE(GetPrinterDataDword(printer_, u"", u"OEMJobAccountMode", &mode));
  EXPECT_EQ(mode, 1u);
}

TEST_F(DevicePortalTest, FlagsLinesWithoutEqualsAndUnknownKeys) {
  ASSERT_TRUE(SetPrinterDataMultiSz(printer_, u"", u"OEMJobAccountInfo",
                                    {u"Password", u"Flags=5", u"Other=1", u"UserId=a=b", u"UserId=second"}));
  ASSERT_TRUE(SetPrinterDataDword(printer_, u"", u"OEMJobAccountMode", 7));
  CDevicePortal portal;
  ASSERT_TRUE(portal.SetPortalValue(u"JobOwnerNamePassword_Admin", u"kept"));
  portal.LoadPortalValues(printer_);
  EXPECT_EQ(Value(portal, u"AccountMode"), u"Administrator");
  EXPECT_EQ(Value(portal, u"SpecifyJobOwnerName_Admin"), u"EnterName");
  EXPECT_EQ(Value(portal, u"AccountPopup_Admin"), u"Off");
  EXPECT_EQ(Value(portal, u"DisplayPreviousAccountSettings_Admin"), u"True");
  EXPECT_EQ(Value(portal, u"JobOwnerNamePassword_Admin"), u"kept") << "a line without '=' is skipped";
  EXPECT_EQ(Value(portal, u"JobOwnerName_Admin"), u"second") << "split at the first '='; the last line wins";
  EXPECT_EQ(Value(portal, u"Other"), u"<none>");
  EXPECT_FALSE(portal.SetPortalValue(u"Other", u"1"));
}

TEST_F(DevicePortalTest, SavingWithoutSwitchesWritesModeZeroAndFlagsZero) {
  CDevicePortal portal;
  ASSERT_TRUE(portal.SetPortalValue(u"AccountMode", u"Administrator"));
  ASSERT_TRUE(portal.SetPortalValue(u"AccountID_Admin", u"42"));
  ASSERT_TRUE(portal.SavePortalValues(printer_));
  DWORD mode = 9;
  ASSERT_TRUE(GetPrinterDataDword(printer_, u"", u"OEMJobAccountMode", &mode));
  EXPECT_EQ(mode, 0u);
  EXPECT_EQ(RawInfo(), Utf16Le("Flags=0\0AccountId=42\0\0"s));
  std::vector<std::u16string> lines;

  // Nothing in printer data: the portal keeps what it holds.
  CDevicePortal empty;
  ASSERT_TRUE(empty.SetPortalValue(u"AccountMode", u"User"));
  ASSERT_TRUE(Qvpf::DeletePrinterDataValue(printer_, u"", u"OEMJobAccountMode"));
  ASSERT_TRUE(Qvpf::DeletePrinterDataValue(printer_, u"", u"OEMJobAccountInfo"));
  EXPECT_TRUE(empty.LoadPortalValues(printer_));
  EXPECT_EQ(Value(empty, u"AccountMode"), u"User");

  // A failed mode write stops the save before the account lines.
  machine().SetKnob("fault.printerdata.write", "1");
  EXPECT_FALSE(portal.SavePortalValues(printer_));
  machine().ClearKnob("fault.printerdata.write");
  EXPECT_FALSE(Qvpf::GetPrinterDataMultiSz(printer_, u"", u"OEMJobAccountInfo", &lines));
}

}  // namespace
