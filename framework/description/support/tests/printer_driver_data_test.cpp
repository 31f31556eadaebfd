#include "framework/description/support/printer_driver_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/description/support/tests/installed_printer_fixture.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::DeletePrinterDataValue;
using Qvpf::GetPrinterDataAlloc;
using Qvpf::GetPrinterDataBinary;
using Qvpf::GetPrinterDataBytes;
using Qvpf::GetPrinterDataDword;
using Qvpf::GetPrinterDataMultiSz;
using Qvpf::GetPrinterDataString;
using Qvpf::SetDriverDataBinary;
using Qvpf::SetPrinterDataBinary;
using Qvpf::SetPrinterDataBytes;
using Qvpf::SetPrinterDataDword;
using Qvpf::SetPrinterDataMultiSz;
using Qvpf::SetPrinterDataString;

namespace {

class PrinterDriverDataTest : public qv::test::InstalledPrinterTest {
 protected:
  // Stores raw bytes of a given type, as another program could have left them.
  void PutRaw(const char16_t* key, const char16_t* name, DWORD type, const std::vector<BYTE>& bytes) {
    ASSERT_EQ(SetPrinterDataExW(printer_, key, name, type, bytes.data(), static_cast<DWORD>(bytes.size())),
              ERROR_SUCCESS);
  }
};

TEST_F(PrinterDriverDataTest, TypedValuesRoundTripUnderKeyAndSubkey) {
  for (const std::u16string subkey : {u"", u"DriverSettings"}) {
    const std::u16string longText(3000, u'\u00e9');  // beyond the 2048-byte first guess
    ASSERT_TRUE(SetPrinterDataString(printer_, subkey, u"Text", u"A4 \u4e2d"));
    ASSERT_TRUE(SetPrinterDataString(printer_, subkey, u"Long", longText));
    ASSERT_TRUE(SetPrinterDataDword(printer_, subkey, u"Number", 0xA1B2C3D4));
    ASSERT_TRUE(SetPrinterDataBytes(printer_, subkey, u"Bytes", {1, 0, 255}));
    ASSERT_TRUE(SetPrinterDataMultiSz(printer_, subkey, u"List", {u"one", u"two"}));

    std::u16string text;
    EXPECT_TRUE(GetPrinterDataString(printer_, subkey, u"Text", &text));
    EXPECT_EQ(text, u"A4 \u4e2d");
    EXPECT_TRUE(GetPrinterDataString(printer_, subkey, u"Long", &text));
    EXPECT_EQ(text, longText);
    DWORD number = 0;
    EXPECT_TRUE(GetPrinterDataDword(printer_, subkey, u"Number", &number));
    EXPECT_EQ(number, 0xA1B2C3D4u);
    std::vector<BYTE> bytes;
    EXPECT_TRUE(GetPrinterDataBytes(printer_, subkey, u"Bytes", &bytes));
    EXPECT_EQ(bytes, (std::vector<BYTE>{1, 0, 255}));
    std::vector<std::u16string> list;
    EXPECT_TRUE(GetPrinterDataMultiSz(printer_, subkey, u"List", &list));
    EXPECT_EQ(list, (std::vector<std::u16string>{u"one", u"two"}));
  }
  // The two keys are distinct.
  EXPECT_TRUE(SetPrinterDataDword(printer_, u"DriverSettings", u"Only", 1));
  DWORD number = 7;
  EXPECT_FALSE(GetPrinterDataDword(printer_, u"", u"Only", &number));
  EXPECT_EQ(number, 7u);
}

TEST_F(PrinterDriverDataTest, WrongTypeOrMissingValueLeavesOutputsUntouched) {
  ASSERT_TRUE(SetPrinterDataBytes(printer_, u"", u"Blob", {'h', 0, 'i', 0, 0, 0}));
  ASSERT_TRUE(SetPrinterDataString(printer_, u"", u"Text", u"x"));
  std::u16string text = u"kept";
  EXPECT_FALSE(GetPrinterDataString(printer_, u"", u"Blob", &text));
  EXPECT_FALSE(GetPrinterDataString(printer_, u"", u"Missing", &text));
  EXPECT_EQ(text, u"kept");
  std::vector<BYTE> bytes{9};
  EXPECT_FALSE(GetPrinterDataBytes(printer_, u"", u"Text", &bytes));
  EXPECT_EQ(bytes, std::vector<BYTE>{9});
  std::vector<std::u16string> list{u"kept"};
  EXPECT_FALSE(GetPrinterDataMultiSz(printer_, u"", u"Blob", &list));
  EXPECT_EQ(list, std::vector<std::u16string>{u"kept"});
  PutRaw(u"PrinterDriverData", u"Empty", REG_BINARY, {});
  EXPECT_FALSE(GetPrinterDataBytes(printer_, u"", u"Empty", &bytes));
  DWORD wide = 5;
  ASSERT_TRUE(SetPrinterDataBytes(printer_, u"", u"Eight", {1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_FALSE(GetPrinterDataDword(printer_, u"", u"Eight", &wide));
  EXPECT_EQ(wide, 5u);
}

TEST_F(PrinterDriverDataTest, StoredTextsWithoutTerminatorsEndAtTheirSize) {
  PutRaw(u"PrinterDriverData", u"Bare", REG_SZ, {'a', 0, 'b', 0});
  PutRaw(u"PrinterDriverData", u"BareList", REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0});
  PutRaw(u"PrinterDriverData", u"Odd", REG_SZ, {'a', 0, 'b'});
  std::u16string text;
  EXPECT_TRUE(GetPrinterDataString(printer_, u"", u"Bare", &text));
  EXPECT_EQ(text, u"ab");
  EXPECT_TRUE(GetPrinterDataString(printer_, u"", u"Odd", &text));
  EXPECT_EQ(text, u"a");
  std::vector<std::u16string> list;
  EXPECT_TRUE(GetPrinterDataMultiSz(printer_, u"", u"BareList", &list));
  EXPECT_EQ(list, (std::vector<std::u16string>{u"a", u"b"}));
  // An empty list is one terminator and reads back as no entries.
  ASSERT_TRUE(SetPrinterDataMultiSz(printer_, u"", u"None", {}));
  EXPECT_TRUE(GetPrinterDataMultiSz(printer_, u"", u"None", &list));
  EXPECT_TRUE(list.empty());
}

TEST_F(PrinterDriverDataTest, BinaryIntoCallerBufferReportsTheSizeItNeeds) {
  ASSERT_TRUE(SetPrinterDataBinary(printer_, u"Sub", u"Blob", reinterpret_cast<const BYTE*>("12345"), 5));
  BYTE buffer[8] = {};
  DWORD size = 3;
  EXPECT_FALSE(GetPrinterDataBinary(printer_, u"Sub", u"Blob", &size, buffer));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(buffer[0], 0);
  size = sizeof buffer;
  EXPECT_TRUE(GetPrinterDataBinary(printer_, u"Sub", u"Blob", &size, buffer));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 5), "12345");
}

TEST_F(PrinterDriverDataTest, WritesNeedNameBufferAndSizeAndReportRefusal) {
  const BYTE byte = 1;
  EXPECT_FALSE(SetPrinterDataBinary(printer_, u"", u"", &byte, 1));
  EXPECT_FALSE(SetPrinterDataBinary(printer_, u"", u"X", nullptr, 1));
  EXPECT_FALSE(SetPrinterDataBinary(printer_, u"", u"X", &byte, 0));
  EXPECT_FALSE(SetDriverDataBinary(printer_, u"", &byte, 1));
  EXPECT_FALSE(DeletePrinterDataValue(printer_, u"", u""));

  ASSERT_TRUE(SetPrinterDataDword(printer_, u"", u"Kept", 1));
  machine().SetKnob("fault.printerdata.write", "1");
  EXPECT_FALSE(SetPrinterDataDword(printer_, u"", u"Kept", 2));
  EXPECT_FALSE(DeletePrinterDataValue(printer_, u"", u"Kept"));
  machine().ClearKnob("fault.printerdata.write");
  DWORD value = 0;
  EXPECT_TRUE(GetPrinterDataDword(printer_, u"", u"Kept", &value));
  EXPECT_EQ(value, 1u);
  EXPECT_TRUE(DeletePrinterDataValue(printer_, u"", u"Kept"));
  EXPECT_FALSE(GetPrinterDataDword(printer_, u"", u"Kept", &value));
}

TEST_F(PrinterDriverDataTest, AllocatedReadOfDriverData) {
  const BYTE data[] = {'Q', 'V', 'P', 'F', 0, 1};
  ASSERT_TRUE(SetDriverDataBinary(printer_, u"DefaultPart", data, sizeof data));
  DWORD size = 0;
  BYTE* copy = GetPrinterDataAlloc(printer_, u"DefaultPart", &size);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(size, sizeof data);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(copy), size), std::string(reinterpret_cast<const char*>(data), 6));
  delete[] copy;
  size = 99;
  EXPECT_EQ(GetPrinterDataAlloc(printer_, u"Missing", &size), nullptr);
  EXPECT_EQ(size, 99u);
}

}  // namespace
