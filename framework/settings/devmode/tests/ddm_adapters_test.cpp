// The field and feature adapters, through the manager's id table as callers reach them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/description/support/scrambler.h"
#include "framework/settings/devmode/ddm_field_adapters.h"
#include "framework/settings/devmode/tests/scripted_ddm_test.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

using test::CScriptedDdmMgr;

// Adds text access by id to the scripted fixture. Both helpers pass `dm_` with its full size, so
// tests of size limits or of a missing DEVMODE call the manager directly. Tables of cases mostly
// build a new CScriptedDdmMgr per row and fill in its options, keywords and model id before
// EnsureAdapters, so no row sees what an earlier one wrote.
class DdmAdaptersTest : public test::ScriptedDdmTest {
 protected:
  // A failed read is reported with the id in hex, and "<null>" comes back in place of a null
  // pointer so that the comparison in the test can still run. The result is a copy of the text the
  // manager hands out.
  std::u16string Text(WORD id) {
    LPCWSTR text = nullptr;
    EXPECT_EQ(m_.DdmGetStringRef(&dm_, sizeof(dm_), id, &text), S_OK) << std::hex << id;
    return text ? text : u"<null>";
  }
  // The length is passed without the terminator, so the capacity checks in the tests below count
  // visible characters.
  HRESULT SetText(WORD id, const std::string& text) {
    return m_.DdmSetStringA(&dm_, sizeof(dm_), id, text.c_str(), static_cast<DWORD>(text.size()));
  }
};

// The quality is the upper half and the Y resolution is added as a signed number, not merged as a
// bit pattern: -1 and -1 give -65536 - 1 = -65537.
TEST_F(DdmAdaptersTest, PrintQualityPacksQualityAndYResolution) {
  Make();
  const struct {
    SHORT quality, y;
    LONG packed;
  } reads[] = {{-4, 0, -4 * 65536}, {600, 300, 600 * 65536 + 300}, {-1, -1, -65537}};
  for (const auto& r : reads) {
    dm_.dmPrintQuality = r.quality;
    dm_.dmYResolution = r.y;
    EXPECT_EQ(Read(0xE), r.packed) << r.quality << "/" << r.y;
  }
  // 150 differs from the 300 in the written value, which shows that a write takes the quality only
  // and leaves the Y resolution.
  dm_.dmYResolution = 150;
  EXPECT_EQ(Set(0xE, 600 * 65536 + 300), S_OK);
  EXPECT_EQ(dm_.dmPrintQuality, 600);
  EXPECT_EQ(dm_.dmYResolution, 150);
  EXPECT_EQ(Set(0xE, -3 * 65536), S_OK);
  EXPECT_EQ(dm_.dmPrintQuality, -3);
}

// The values are chosen for their top bits. dmFields 0x80000001 has to come through as the same 32
// bits although LONG is signed, and the driver version 0xF600 has to read as 62976, not
// sign-extended to -2560.
TEST_F(DdmAdaptersTest, PublicFieldsReadAndWriteTheirDevmodeField) {
  Make();
  dm_.dmFields = 0x80000001;
  dm_.dmPaperWidth = 2100;
  dm_.dmPaperLength = 2970;
  dm_.dmPrintQuality = -3;
  dm_.dmYResolution = 600;
  dm_.dmDriverVersion = 0xF600;
  dm_.dmSpecVersion = 0x401;
  const struct {
    WORD id;
    LONG value;
  } reads[] = {
      {6, static_cast<LONG>(0x80000001)}, {0xA, 2100}, {9, 2970}, {0x14, -3}, {0x15, 600}, {3, 0xF600}, {2, 0x401}};
  for (const auto& r : reads) EXPECT_EQ(Read(r.id), r.value) << std::hex << r.id;
  // 16-bit fields take the low half; read-only fields answer S_OK and stay.
  EXPECT_EQ(Set(0xA, 0x12345), S_OK);
  EXPECT_EQ(dm_.dmPaperWidth, 0x2345);
  EXPECT_EQ(Set(6, 0x10), S_OK);
  EXPECT_EQ(dm_.dmFields, 0x10u);
  EXPECT_EQ(Set(3, 1), S_OK);
  EXPECT_EQ(Set(2, 1), S_OK);
  EXPECT_EQ(dm_.dmDriverVersion, 0xF600);
  EXPECT_EQ(dm_.dmSpecVersion, 0x401);
}

TEST_F(DdmAdaptersTest, FieldsOutsideTheGivenDevmodeSizeAreNeitherReadNorWritten) {
  Make();
  dm_.dmPaperWidth = 2100;
  // One byte into the field: a size that covers only part of it must be refused for reading and
  // writing alike.
  const DWORD shortSize = offsetof(DEVMODEW, dmPaperWidth) + 1;
  LONG value = 5;
  EXPECT_EQ(m_.DdmGetValue(&dm_, shortSize, 0xA, &value), E_FAIL);
  // The 5 set before the call shows that a failed read does not touch the caller's value.
  EXPECT_EQ(value, 5);
  EXPECT_EQ(m_.DdmSetValue(&dm_, shortSize, 0xA, 1), E_FAIL);
  EXPECT_EQ(dm_.dmPaperWidth, 2100);
  // The size ends 10 bytes into the form name. "A4" and its terminator take only 6 bytes, yet the
  // write fails: the whole field has to lie within the size, not just the text.
  EXPECT_EQ(m_.DdmSetStringA(&dm_, offsetof(DEVMODEW, dmFormName) + 10, 0x13, "A4", 2), E_FAIL);
  EXPECT_EQ(dm_.dmFormName[0], 0);
  // Without a DEVMODE of the caller's or the manager's there is nothing to read.
  EXPECT_EQ(m_.DdmGetValue(nullptr, 0, 6, &value), E_FAIL);
  // The manager's public DEVMODE stands in for a missing one, within its own size.
  DEVMODEW own{};
  // For the manager's own DEVMODE the limit is dmSize, as the caller passes no size with a null
  // pointer.
  own.dmSize = sizeof(DEVMODEW);
  own.dmPaperWidth = 1480;
  m_.SetPublicDevmode(&own);
  EXPECT_EQ(m_.DdmGetValue(nullptr, 0, 0xA, &value), S_OK);
  EXPECT_EQ(value, 1480);
  // The size is reduced after SetPublicDevmode and still takes effect, so the manager works on
  // this very structure. It must outlive the calls that use it.
  own.dmSize = offsetof(DEVMODEW, dmPaperWidth);
  EXPECT_EQ(m_.DdmSetValue(nullptr, 0, 0xA, 1), E_FAIL);
  EXPECT_EQ(own.dmPaperWidth, 1480);
}

TEST_F(DdmAdaptersTest, FormNameHoldsThirtyOneCharactersAndATerminator) {
  Make();
  EXPECT_EQ(SetText(0x13, "Letter"), S_OK);
  EXPECT_EQ(Text(0x13), u"Letter");
  // dmFormName has 32 characters, so 31 is the longest text that leaves room for the terminator.
  const std::string longest(31, 'F');
  EXPECT_EQ(SetText(0x13, longest), S_OK);
  EXPECT_EQ(dm_.dmFormName[30], u'F');
  EXPECT_EQ(dm_.dmFormName[31], 0);
  // 32 characters fit the capacity count but not the field with its terminator: refused, kept.
  EXPECT_EQ(SetText(0x13, std::string(32, 'G')), E_FAIL);
  EXPECT_EQ(Text(0x13), std::u16string(31, u'F'));
  EXPECT_EQ(SetText(0x13, std::string(40, 'G')), E_FAIL);
  // The device name is read only.
  std::u16string name = u"Office";
  std::copy(name.begin(), name.end(), dm_.dmDeviceName);
  // A write to a read-only text answers S_OK and changes nothing, so a caller cannot learn from
  // the result whether it took effect.
  EXPECT_EQ(SetText(1, "Other"), S_OK);
  EXPECT_EQ(Text(1), u"Office");
}

// The same number is read on all four ids, and a write is accepted without changing it. The last
// check ties that literal to PackDriverVersion(6, 4, 19); a different version means changing the
// literals here with it.
TEST_F(DdmAdaptersTest, DriverVersionOnItsFourIds) {
  Make();
  for (WORD id : {0x102, 0x101, 0x200C, 0x701}) {
    EXPECT_EQ(Read(id), 0x6113) << std::hex << id;
    EXPECT_EQ(Set(id, 1), S_OK);
    EXPECT_EQ(Read(id), 0x6113);
  }
  EXPECT_EQ(PackDriverVersion(6, 4, 19), 0x6113);
}

TEST_F(DdmAdaptersTest, ModelIdAndStampAliases) {
  // The model id is hex text among the device attributes and is put in place before Make.
  m_.deviceAttributes["*ModelID:"] = "0x7B3";
  Make({{"wmScale", "15"}});
  EXPECT_EQ(Read(0x1411), 0x7B3);
  // 0x12D stands for 0x73F and 0x12A for 0x129; neither is served here.
  LONG value = 0;
  EXPECT_EQ(Get(0x12D, &value), E_FAIL);
  // A failed read of 0x129 leaves no text.
  LPCWSTR text = nullptr;
  EXPECT_EQ(m_.DdmGetStringRef(&dm_, sizeof(dm_), 0x12A, &text), E_FAIL);
  // The option counts in tens: "15" reads as 150. Writing 87 stores "8", so the division drops the
  // remainder and does not round.
  EXPECT_EQ(Read(0x740), 150);
  EXPECT_EQ(Set(0x740, 87), S_OK);
  EXPECT_EQ(m_.Option("wmScale"), "8");
}

// The counterpart of the failing aliases above: here two features claim the target ids through
// "*DdmMap:". They are added before Make, and reads and writes through the alias ids then land in
// the options of those features.
TEST_F(DdmAdaptersTest, StampAliasesReachTheIdsTheyStandFor) {
  m_.AddFeature("StampColor", {{"*DdmMap:", "0x73F"}, {"*InputType:", "Integer"}});
  m_.AddFeature("StampName", {{"*DdmMap:", "0x129"}, {"*InputType:", "Text"}, {"*DataType:", "STR(32)"}});
  Make({{"StampColor", "3"}, {"StampName", "Draft"}});
  EXPECT_EQ(Read(0x12D), 3);
  EXPECT_EQ(Set(0x12D, 4), S_OK);
  EXPECT_EQ(m_.Option("StampColor"), "4");
  EXPECT_EQ(Text(0x12A), u"Draft");
  EXPECT_EQ(SetText(0x12A, "Copy"), S_OK);
  EXPECT_EQ(m_.Option("StampName"), "Copy");
}

// The plain size is the maximum length plus a terminator. The scrambled sizes fit four characters
// for each started group of three, plus a terminator: 8 gives 3 * 4 + 1 = 13 and 12 gives 4 * 4 +
// 1 = 17. Without a maximum length only the terminator is left, so both are 1.
TEST_F(DdmAdaptersTest, PasswordSizesFollowMaxLength) {
  const struct {
    const char* maxLength;  // null: none
    DWORD scrambled;        // characters of 0x1427
    DWORD plain;            // characters of 0x7202
  } cases[] = {{"8", 13, 9}, {"1", 5, 2}, {"12", 17, 13}, {nullptr, 1, 1}};
  for (const auto& c : cases) {
    CScriptedDdmMgr m;
    m.options["PDLKind"] = "PCL";
    if (c.maxLength) m.featureKeywords[{"SecurePrintPasscode", "*MaxLength:"}] = c.maxLength;
    m.EnsureAdapters();
    // Starts at -1 so that the class check passes only if the call stores one.
    int valueClass = -1;
    EXPECT_EQ(m.DdmGetValueSize(0x1427, &valueClass), c.scrambled) << (c.maxLength ? c.maxLength : "none");
    EXPECT_EQ(valueClass, kDdmClassText);
    EXPECT_EQ(m.DdmGetValueSize(0x7202, &valueClass), c.plain);
  }
}

TEST_F(DdmAdaptersTest, PasswordsGoOutScrambledAndComeInEitherWay) {
  m_.featureKeywords[{"MailboxPassword", "*MaxLength:"}] = "8";
  Make({{"MailboxPassword", "1234"}});
  // The expected text comes from the same ScrambleSettingValue, so the test holds the adapter to
  // that function and does not fix the scrambled form itself.
  const std::string scrambled = ScrambleSettingValue("1234");
  EXPECT_EQ(Text(0x742), std::u16string(scrambled.begin(), scrambled.end()));
  const std::string next = ScrambleSettingValue("98765");
  // The option holds the plain password: scrambled text written through 0x742 is stored
  // unscrambled.
  EXPECT_EQ(SetText(0x742, next), S_OK);
  EXPECT_EQ(m_.Option("MailboxPassword"), "98765");
  // The plain form is written as given and never read back.
  EXPECT_EQ(SetText(0x7201, "4321"), S_OK);
  EXPECT_EQ(m_.Option("MailboxPassword"), "4321");
  EXPECT_EQ(Text(0x7201), u"");
  // Cleared so that the last check covers just the two writes that follow. The empty text answers
  // S_OK but writes nothing, while ten characters exceed the 8 + 1 allowed and fail.
  m_.writes.clear();
  EXPECT_EQ(SetText(0x7201, ""), S_OK);
  EXPECT_EQ(SetText(0x7201, "1234567890"), E_FAIL);  // over "*MaxLength:" and its terminator
  EXPECT_TRUE(m_.writes.empty());
}

// Two ids share the one "NetworkAddress" option. The id of the other address form answers an empty
// text with S_OK, not a failure.
TEST_F(DdmAdaptersTest, NetworkAddressSplitsByAddressForm) {
  const struct {
    const char* address;
    std::u16string v4, v6;
  } cases[] = {{"192.168.0.10", u"192.168.0.10", u""}, {"fe80::1", u"", u"fe80::1"}};
  for (const auto& c : cases) {
    CScriptedDdmMgr m;
    m.options = {{"PDLKind", "PCL"}, {"NetworkAddress", c.address}};
    m.EnsureAdapters();
    // These ids read model options, so the calls work with a null DEVMODE and size 0.
    LPCWSTR text = nullptr;
    ASSERT_EQ(m.DdmGetStringRef(nullptr, 0, 0x2011, &text), S_OK);
    EXPECT_EQ(std::u16string(text), c.v4);
    ASSERT_EQ(m.DdmGetStringRef(nullptr, 0, 0x2015, &text), S_OK);
    EXPECT_EQ(std::u16string(text), c.v6);
  }
  Make({{"NetworkAddress", "10.0.0.1"}});
  // An empty text for one form is accepted without erasing the address; otherwise a caller writing
  // back both ids would lose it. A real address written through either id replaces the option,
  // whichever form it had.
  EXPECT_EQ(SetText(0x2011, ""), S_OK);
  EXPECT_EQ(m_.Option("NetworkAddress"), "10.0.0.1");
  EXPECT_EQ(SetText(0x2015, "::1"), S_OK);
  EXPECT_EQ(m_.Option("NetworkAddress"), "::1");
}

// The model name is the printer's driver name, read only, and none when it is over 42 characters.
TEST_F(DdmAdaptersTest, ModelNameIsThePrintersDriverName) {
  const std::filesystem::path folder = Root() / "driver";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "qvsample.dxd") << "*%\n";
  std::ofstream(folder / "qvsample.gpd") << "*GPD\n";
  const std::u16string longName(43, u'D');
  // The names have 9, 42 and 43 characters: an ordinary one, the longest accepted and the first
  // one refused.
  for (const std::u16string& driver : {std::u16string(u"QV Office"), std::u16string(42, u'D'), longName}) {
    qv::spooler::PrinterInstall install;
    // The last digit of the length makes the printer names differ: P9, P2 and P3.
    install.printerName = u"P" + std::u16string(1, static_cast<char16_t>(u'0' + driver.size() % 10));
    install.driverName = driver;
    install.driverFolder = folder;
    ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    HANDLE printer = nullptr;
    ASSERT_TRUE(OpenPrinterW(install.printerName.c_str(), &printer, nullptr));
    CScriptedDdmMgr m;
    m.options = {{"PDLKind", "PCL"}};
    // The handle is set before EnsureAdapters, as the options are.
    m.SetPrinterHandle(printer);
    m.EnsureAdapters();
    LPCWSTR text = nullptr;
    if (driver == longName) {
      // A name that is too long fails the whole read; it is not cut to 42 characters.
      EXPECT_EQ(m.DdmGetStringRef(nullptr, 0, 0x103, &text), E_FAIL);
    } else {
      ASSERT_EQ(m.DdmGetStringRef(nullptr, 0, 0x103, &text), S_OK);
      EXPECT_EQ(std::u16string(text), driver);
      EXPECT_EQ(m.DdmSetStringA(nullptr, 0, 0x103, "X", 1), S_OK);  // read only: nothing changes
      ASSERT_EQ(m.DdmGetStringRef(nullptr, 0, 0x103, &text), S_OK);
      EXPECT_EQ(std::u16string(text), driver);
    }
    ClosePrinter(printer);
  }
  CScriptedDdmMgr none;  // no printer
  none.options = {{"PDLKind", "PCL"}};
  none.EnsureAdapters();
  LPCWSTR text = nullptr;
  EXPECT_EQ(none.DdmGetStringRef(nullptr, 0, 0x103, &text), E_FAIL);
}

// The mailbox number is a text of at most five characters; an empty one is written too.
TEST_F(DdmAdaptersTest, KnowledgeBoxNumberIsTheMailboxNumberText) {
  Make({{"MailboxNumber", "042"}});
  EXPECT_EQ(Text(0x1B3), u"042");
  int valueClass = -1;
  EXPECT_EQ(m_.DdmGetValueSize(0x1B3, &valueClass), 5u);
  EXPECT_EQ(valueClass, kDdmClassText);
  char buffer[8] = "xxxxxxx";
  // "042" and its terminator would fit into 4, but the call measures the buffer against the
  // capacity of 5, refuses, and returns the needed count in `length`.
  DWORD length = 4;
  EXPECT_EQ(m_.DdmGetStringA(&dm_, sizeof(dm_), 0x1B3, buffer, &length), E_FAIL);
  EXPECT_EQ(length, 5u);
  length = sizeof buffer;
  EXPECT_EQ(m_.DdmGetStringA(&dm_, sizeof(dm_), 0x1B3, buffer, &length), S_OK);
  EXPECT_STREQ(buffer, "042");
  EXPECT_EQ(SetText(0x1B3, "12345"), S_OK);
  EXPECT_EQ(m_.Option("MailboxNumber"), "12345");
  EXPECT_EQ(SetText(0x1B3, "123456"), E_FAIL);  // longer than the capacity
  EXPECT_EQ(m_.Option("MailboxNumber"), "12345");
  EXPECT_EQ(SetText(0x1B3, ""), S_OK);
  EXPECT_EQ(m_.Option("MailboxNumber"), "");
  // An absent option is not the same as an empty one: with nothing stored the read fails.
  m_.options.erase("MailboxNumber");
  LPCWSTR text = nullptr;
  EXPECT_EQ(m_.DdmGetStringRef(&dm_, sizeof(dm_), 0x1B3, &text), E_FAIL);
}

TEST_F(DdmAdaptersTest, DelayedPrintTimeHoldsHourAndMinute) {
  // Both texts are the same number, so the stored time may be decimal or hex. The hour is the
  // upper byte and the minute the lower one.
  for (const char* stored : {"2590", "0xA1E"}) {  // 10 x 256 + 30
    CScriptedDdmMgr m;
    m.options = {{"PDLKind", "PCL"}, {"DelayedPrintTime", stored}};
    m.EnsureAdapters();
    LONG hour = 0, minute = 0;
    EXPECT_EQ(m.DdmGetValue(nullptr, 0, 0x1C3, &hour), S_OK);
    EXPECT_EQ(m.DdmGetValue(nullptr, 0, 0x1C4, &minute), S_OK);
    EXPECT_EQ(hour, 10) << stored;
    EXPECT_EQ(minute, 30) << stored;
    // Each id replaces its own part and keeps the other: 10 * 256 + 45 = 2605, then 0x117 cut to
    // 0x17 = 23 gives 23 * 256 + 45 = 5933. The new value is stored in decimal, whatever form was
    // read.
    EXPECT_EQ(m.DdmSetValue(nullptr, 0, 0x1C4, 45), S_OK);
    EXPECT_EQ(m.Option("DelayedPrintTime"), std::to_string(10 * 256 + 45));
    EXPECT_EQ(m.DdmSetValue(nullptr, 0, 0x1C3, 0x117), S_OK);  // the low 8 bits of the hour
    EXPECT_EQ(m.Option("DelayedPrintTime"), std::to_string(0x17 * 256 + 45));
  }
  Make();
  // Writing one part needs the other one from the stored time, so without a stored time the write
  // fails and does not invent a minute.
  EXPECT_EQ(Set(0x1C3, 1), E_FAIL);  // nothing to read
}

// A level from -3 to 3 becomes the single bit 1 << (level + 3), moved up by 0, 8 or 16 bits for
// the low, middle and high density. "-2" in the middle range is bit 1, so 2 << 8. A level outside
// the range, such as "9", reads like level 0.
TEST_F(DdmAdaptersTest, FixedQualityMapsDensityLevelsToShiftedBits) {
  const struct {
    WORD id;
    const char* feature;
    const char* level;
    LONG value;
  } reads[] = {{0x188, "LowDensity_Cyan", "-3", 1},        {0x189, "MiddleDensity_Cyan", "-2", 2 << 8},
               {0x18A, "HighDensity_Cyan", "3", 64 << 16}, {0x191, "LowDensity_Black", "0", 8},
               {0x193, "HighDensity_Black", "9", 8 << 16}, {0x18E, "LowDensity_Yellow", "1", 16}};
  for (const auto& r : reads) {
    CScriptedDdmMgr m;
    m.options = {{"PDLKind", "PCL"}, {r.feature, r.level}};
    m.EnsureAdapters();
    LONG value = 0;
    EXPECT_EQ(m.DdmGetValue(nullptr, 0, r.id, &value), S_OK) << r.feature;
    EXPECT_EQ(value, r.value) << r.feature;
  }
  Make({{"HighDensity_Magenta", "0"}});
  const struct {
    LONG value;
    const char* level;
  } writes[] = {{32 << 16, "2"}, {4 << 16, "-1"}, {8 << 16, "0"}, {3 << 16, "0"}, {32, "0"}};
  // The last two values are not one of the seven bits in the high range: 3 << 16 has two bits set
  // and 32 lies in the low range. Both are accepted and end at level 0.
  for (const auto& w : writes) {
    EXPECT_EQ(Set(0x18D, w.value), S_OK);
    EXPECT_EQ(m_.Option("HighDensity_Magenta"), w.level) << w.value;
  }
  std::vector<LONG> list;
  EXPECT_TRUE(m_.DdmGetValueList(0x18C, list));
  // The middle density's list holds all seven levels in order from -3 to 3, already shifted by 8.
  EXPECT_EQ(list, (std::vector<LONG>{1 << 8, 2 << 8, 4 << 8, 8 << 8, 16 << 8, 32 << 8, 64 << 8}));
}

// One number stands for the page count and the order together, with separate values for two pages
// and for the larger counts: "Converse_Horz" is 2 with "2Up" but 5 with "6Up".
TEST_F(DdmAdaptersTest, NupTypeReadsBothFeaturesAndWritesOnlyTheOrder) {
  const struct {
    const char* nup;
    const char* order;
    LONG value;
  } reads[] = {{"None", "Regular_Horz", 0}, {"2Up", "Regular_Horz", 1}, {"2Up", "Converse_Horz", 2},
               {"4Up", "Regular_Horz", 3},  {"4Up", "Regular_Vert", 4}, {"6Up", "Converse_Horz", 5},
               {"9Up", "Converse_Vert", 6}};
  for (const auto& r : reads) {
    CScriptedDdmMgr m;
    m.options = {{"PDLKind", "PCL"}, {"MultipleUp", r.nup}, {"ImageOrder", r.order}};
    m.EnsureAdapters();
    LONG value = -1;
    EXPECT_EQ(m.DdmGetValue(nullptr, 0, 0x108, &value), S_OK);
    EXPECT_EQ(value, r.value) << r.nup << " " << r.order;
  }
  Make({{"MultipleUp", "4Up"}, {"ImageOrder", "Converse_Vert"}});
  // 0 to 6 are the values the reads can give; the numbers just outside are refused and the order
  // stays.
  EXPECT_EQ(Set(0x108, 7), E_FAIL);
  EXPECT_EQ(Set(0x108, -1), E_FAIL);
  EXPECT_EQ(m_.Option("ImageOrder"), "Converse_Vert");
  // 1 is the value of a two-page layout, but only its order is taken. The count stays "4Up", so by
  // the table above a read would now give 3 and not the 1 just written.
  EXPECT_EQ(Set(0x108, 1), S_OK);
  EXPECT_EQ(m_.Option("ImageOrder"), "Regular_Horz");
  EXPECT_EQ(m_.Option("MultipleUp"), "4Up");
  EXPECT_EQ(Set(0x108, 6), S_OK);
  EXPECT_EQ(m_.Option("ImageOrder"), "Converse_Vert");
}

TEST_F(DdmAdaptersTest, FoldingTypeMovesBetweenKindAndSide) {
  // An option name joins the kind of fold and the side. 0x1C0 replaces the kind and keeps the
  // side, 0x1C2 does the reverse with 0 for inside and 1 for outside. Kind 0 is "Off", which has
  // no side to keep.
  const struct {
    const char* current;
    WORD id;
    LONG value;
    HRESULT result;
    const char* after;
  } cases[] = {
      {"CTriFoldSingleOutside", 0x1C0, 2, S_OK, "ZTriFoldSingleOutside"},
      {"CTriFoldSingleInside", 0x1C0, 4, S_OK, "BiFoldSingleInside"},
      {"BiFoldSingleOutside", 0x1C0, 0, S_OK, "Off"},
      {"ZTriFoldSingleInside", 0x1C2, 1, S_OK, "ZTriFoldSingleOutside"},
      {"CTriFoldSingleOutside", 0x1C2, 0, S_OK, "CTriFoldSingleInside"},
      {"Off", 0x1C2, 1, S_OK, "Off"},  // no single fold: the side alone changes nothing
      // Only 0 and 1 are sides: anything else would leave the kind's rows.
      {"ZTriFoldSingleOutside", 0x1C2, 2, E_FAIL, "ZTriFoldSingleOutside"},
      {"BiFoldSingleInside", 0x1C2, -1, E_FAIL, "BiFoldSingleInside"},
      {"Off", 0x1C0, 9, E_FAIL, "Off"},
      {"Unknown", 0x1C0, 2, E_FAIL, "Unknown"},
  };
  for (const auto& c : cases) {
    CScriptedDdmMgr m;
    m.options = {{"PDLKind", "PCL"}, {"FoldingType", c.current}};
    m.EnsureAdapters();
    EXPECT_EQ(m.DdmSetValue(nullptr, 0, c.id, c.value), c.result) << c.current << " " << c.value;
    // Checked for refused writes as well: a failure has to leave the option as it was, including
    // one the table does not know.
    EXPECT_EQ(m.Option("FoldingType"), c.after) << c.current << " " << std::hex << c.id << " " << c.value;
  }
}

TEST_F(DdmAdaptersTest, MultiIdFeaturesReadEachIdFromTheCurrentRow) {
  // Each option is a row with one number for each of the feature's two ids, so a single option
  // answers both: "OffsetPerCollate" is 0 on 0x14B and 2 on 0x1DA.
  const struct {
    const char* feature;
    const char* option;
    WORD first, second;
    LONG firstValue, secondValue;
  } cases[] = {{"OffsetStacking", "OffsetPerCollate", 0x14B, 0x1DA, 0, 2},
               {"WatermarkOptions", "Transparency", 0x507, 0x53A, 1, 0},
               {"AccountingSystem", "UseTool", 0x1453, 0x1442, 1, 1},
               {"SeparatorOptions", "Printed", 0x521, 0x1B9, 1, 1},
               {"CenterMargin", "On", 0x50B, 0x50C, 1, 0},
               {"ProfileInputImage", "FileName", 0x518, 0x519, 1, 0}};
  for (const auto& c : cases) {
    CScriptedDdmMgr m;
    m.options = {{"PDLKind", "PCL"}, {c.feature, c.option}};
    m.EnsureAdapters();
    LONG value = -1;
    EXPECT_EQ(m.DdmGetValue(nullptr, 0, c.first, &value), S_OK) << c.feature;
    EXPECT_EQ(value, c.firstValue) << c.feature;
    EXPECT_EQ(m.DdmGetValue(nullptr, 0, c.second, &value), S_OK) << c.feature;
    EXPECT_EQ(value, c.secondValue) << c.feature;
  }
  Make({{"OffsetStacking", "OffsetPerJob"}});
  // "OffsetPerJob" already has 1 on this id, so the option stays.
  EXPECT_EQ(Set(0x1DA, 1), S_OK);
  EXPECT_EQ(m_.Option("OffsetStacking"), "OffsetPerJob");
  EXPECT_EQ(Set(0x14B, 0), S_OK);
  EXPECT_EQ(Set(0x1DA, 2), S_OK);
  EXPECT_EQ(m_.Option("OffsetStacking"), "OffsetPerCollate");
  std::vector<LONG> list;
  EXPECT_TRUE(m_.DdmGetValueList(0x14B, list));
  // The list follows the order of the feature's rows and is not sorted.
  EXPECT_EQ(list, (std::vector<LONG>{0, 2, 1}));
}

TEST_F(DdmAdaptersTest, MultiIdWritesFollowTheirRules) {
  // A write first respects the current option: when that already has the wanted number it stays,
  // so 1 on 0x1453 keeps "UseTool" but moves "None" to "Standard". What happens to an unknown
  // number depends on the feature: 2 on 0x1442 fails, while 5 on 0x50B answers S_OK and changes
  // nothing.
  const struct {
    const char* feature;
    const char* current;
    WORD id;
    LONG value;
    HRESULT result;
    const char* after;
  } cases[] = {
      {"AccountingSystem", "None", 0x1453, 1, S_OK, "Standard"},
      {"AccountingSystem", "UseTool", 0x1453, 1, S_OK, "UseTool"},
      {"AccountingSystem", "UseTool", 0x1442, 0, S_OK, "Standard"},
      {"AccountingSystem", "None", 0x1442, 2, E_FAIL, "None"},
      {"ProfileInputImage", "None", 0x519, 1, S_OK, "Monitor"},
      {"ProfileInputImage", "Monitor", 0x519, 0, S_OK, "FileName"},
      {"ProfileInputImage", "FileName", 0x518, 1, S_OK, "FileName"},
      {"SeparatorOptions", "Blank", 0x521, 1, S_OK, "Blank"},
      {"SeparatorOptions", "None", 0x1B9, 1, S_OK, "Printed"},
      {"CenterMargin", "On", 0x50B, 5, S_OK, "On"},
      {"CenterMargin", "Auto", 0x50C, 0, S_OK, "Off"},
      {"WatermarkOptions", "Foreground", 0x507, 1, S_OK, "Transparency"},
  };
  for (const auto& c : cases) {
    CScriptedDdmMgr m;
    m.options = {{"PDLKind", "PCL"}, {c.feature, c.current}};
    m.EnsureAdapters();
    EXPECT_EQ(m.DdmSetValue(nullptr, 0, c.id, c.value), c.result) << c.feature << " " << c.current;
    EXPECT_EQ(m.Option(c.feature), c.after) << c.feature << " " << c.current << " " << std::hex << c.id;
  }
  // A background watermark is set only where the feature offers it.
  Make({{"WatermarkOptions", "Foreground"}});
  m_.optionNames["WatermarkOptions"] = {"Foreground", "Transparency"};
  EXPECT_EQ(Set(0x53A, 1), S_OK);
  EXPECT_EQ(m_.Option("WatermarkOptions"), "Foreground");
  // The offered options may change after Make; the next write sees the added one. Before that the
  // same write answered S_OK without effect.
  m_.optionNames["WatermarkOptions"].push_back("Background");
  EXPECT_EQ(Set(0x53A, 1), S_OK);
  EXPECT_EQ(m_.Option("WatermarkOptions"), "Background");
}

TEST_F(DdmAdaptersTest, OptionTablesMapOptionsToNumbers) {
  // The expected value matters in the failing rows too. -9 is what the loop puts in before the
  // call, so it marks an untouched output; the unreadable feature set is the row where the output
  // becomes 0 despite the failure.
  const struct {
    std::map<std::string, std::string> options;
    WORD id;
    HRESULT result;
    LONG value;
  } reads[] = {
      {{{"ProColorTemperature", "6500K"}}, 0x11F, S_OK, 1},
      {{{"ProColorTemperature", "7000K"}}, 0x11F, E_FAIL, -9},
      {{{"ProGammaCorrection", "Darkest"}}, 0x120, S_OK, 4},
      {{{"pfsst_FeatureSet", "MN"}, {"BiDirectionalCommunication", "On"}}, 0x144F, S_OK, 1},
      {{{"pfsst_FeatureSet", "XX"}, {"GetTrayInfomation", "Auto"}}, 0x144F, S_OK, 0},
      {{{"GetTrayInfomation", "On"}}, 0x144F, E_FAIL, 0},  // the feature set is unreadable
      {{{"JobType", "SaveToMailBox"}}, 0x14E, S_OK, 3},
      {{{"JobType", "Form"}}, 0x14E, S_OK, 0},
      {{{"JobType", "Form"}}, 0x150, S_OK, 1},
      {{{"JobType", "Other"}}, 0x14E, E_FAIL, -9},
      {{{"PageLayout", "Booklet"}}, 0x141, S_OK, 2},
      {{{"PageLayout", "Poster"}}, 0x141, S_OK, 1},
      {{{"TonerSave", "Lightest"}}, 0x720F, S_OK, 3},
      {{{"TonerSave", "On"}}, 0x720F, S_OK, 2},
      {{{"TonerSave", "Light"}}, 0x528, S_OK, 1},
      {{{"FontSetupNotAppFontSize", "10.5"}}, 0x181, S_OK, 105},
      {{{"HFFontSize", "12"}}, 0x167, S_OK, 12},
      {{{"HFFontSize", "twelve"}}, 0x167, E_FAIL, -9},
  };
  for (const auto& r : reads) {
    CScriptedDdmMgr m;
    m.options = r.options;
    // Added to the row's own options so that every manager has a page-description language before
    // its adapters are made.
    m.options["PDLKind"] = "PCL";
    m.EnsureAdapters();
    LONG value = -9;
    EXPECT_EQ(m.DdmGetValue(nullptr, 0, r.id, &value), r.result) << std::hex << r.id;
    EXPECT_EQ(value, r.value) << std::hex << r.id << " " << r.options.begin()->second;
  }
  Make({{"ProColorTemperature", "5000K"}, {"JobType", "NormalPrint"}, {"FontSetupNotAppFontSize", "9"}});
  EXPECT_EQ(Set(0x11F, 2), S_OK);
  EXPECT_EQ(m_.Option("ProColorTemperature"), "9300K");
  // One past the last known temperature: a table without a row for the number refuses the write.
  EXPECT_EQ(Set(0x11F, 3), E_FAIL);
  EXPECT_EQ(Set(0x14E, 1), S_OK);
  EXPECT_EQ(m_.Option("JobType"), "SecurePrint");
  EXPECT_EQ(Set(0x14E, 9), E_FAIL);
  // This font size is kept in tenths, so 105 stands for "10.5"; the size behind 0x167 is a whole
  // number.
  EXPECT_EQ(Set(0x181, 105), S_OK);
  EXPECT_EQ(m_.Option("FontSetupNotAppFontSize"), "10.5");
  EXPECT_EQ(Set(0x144F, 2), E_FAIL);
  // The read of 0x144F can take its answer from either of two features, depending on the feature
  // set. Here that set is absent, and the write goes to "GetTrayInfomation".
  EXPECT_EQ(Set(0x144F, 0), S_OK);
  EXPECT_EQ(m_.Option("GetTrayInfomation"), "Off");
}

TEST_F(DdmAdaptersTest, DeviceGroupsDecideWhatOnAndLandscapeStandFor) {
  // The model id decides what the numbers mean. For 0x7B3 "On" is 0 and "Landscape" is 0; for
  // 0x123 they are 1 and 2. Without a model id the options still read, but the list of
  // orientations is empty.
  const struct {
    const char* modelId;  // null: none
    const char* gradation;
    LONG gradationValue;
    const char* orientation;
    LONG orientationValue;
    std::vector<LONG> orientations;
  } cases[] = {{"0x7B3", "On", 0, "Landscape", 0, {0, 1}},
               {"0x7B3", "Off", 1, "Portrait", 1, {0, 1}},
               {"0x123", "On", 1, "Landscape", 2, {2, 1}},
               {nullptr, "Off", 0, "Portrait", 1, {}}};
  for (const auto& c : cases) {
    CScriptedDdmMgr m;
    if (c.modelId) m.deviceAttributes["*ModelID:"] = c.modelId;
    m.options = {{"PDLKind", "PCL"}, {"GradationCorrection", c.gradation}, {"MixPageOrientation", c.orientation}};
    m.EnsureAdapters();
    LONG value = -1;
    EXPECT_EQ(m.DdmGetValue(nullptr, 0, 0x556, &value), S_OK);
    EXPECT_EQ(value, c.gradationValue) << (c.modelId ? c.modelId : "none") << " " << c.gradation;
    EXPECT_EQ(m.DdmGetValue(nullptr, 0, 0x148, &value), S_OK);
    EXPECT_EQ(value, c.orientationValue) << (c.modelId ? c.modelId : "none") << " " << c.orientation;
    std::vector<LONG> list;
    EXPECT_TRUE(m.DdmGetValueList(0x148, list));
    EXPECT_EQ(list, c.orientations);
  }
  CScriptedDdmMgr inGroup;
  inGroup.deviceAttributes["*ModelID:"] = "0x860";
  inGroup.options = {{"PDLKind", "PCL"}, {"GradationCorrection", "Off"}, {"MixPageOrientation", "Portrait"}};
  inGroup.EnsureAdapters();
  EXPECT_EQ(inGroup.DdmSetValue(nullptr, 0, 0x556, 0), S_OK);
  EXPECT_EQ(inGroup.Option("GradationCorrection"), "On");
  // 2 means landscape only outside the group. Inside it the write answers S_OK and the orientation
  // stays, while 0 sets "Landscape".
  EXPECT_EQ(inGroup.DdmSetValue(nullptr, 0, 0x148, 2), S_OK);
  EXPECT_EQ(inGroup.Option("MixPageOrientation"), "Portrait");
  EXPECT_EQ(inGroup.DdmSetValue(nullptr, 0, 0x148, 0), S_OK);
  EXPECT_EQ(inGroup.Option("MixPageOrientation"), "Landscape");
}

TEST_F(DdmAdaptersTest, ComputedAnswersReadOtherIds) {
  // 0x111 sums which adjustment groups hold a value when 0x522 is 1; else 7 when any of 0x112,
  // 0x116, 0x11A does.
  const struct {
    // The first row gives 1 + 4 = 5: 0x117 fills the group worth 1 and 0x11D the group worth 4. In
    // the second row 0x114 alone gives 2. Those rows leave out some ids, such as 0x11B in the
    // first, and still succeed because an earlier id of the same group already holds a value.
    std::map<WORD, std::string> ids;
    HRESULT result;
    LONG value;
  } cases[] = {
      {{{0x522, "1"},
        {0x113, "0"},
        {0x117, "3"},
        {0x114, "0"},
        {0x118, "0"},
        {0x11C, "0"},
        {0x115, "0"},
        {0x119, "0"},
        {0x11D, "2"}},
       S_OK,
       5},
      {{{0x522, "1"}, {0x113, "0"}, {0x117, "0"}, {0x11B, "0"}, {0x114, "1"}, {0x115, "0"}, {0x119, "0"}, {0x11D, "0"}},
       S_OK,
       2},
      {{{0x522, "0"}, {0x112, "0"}, {0x116, "0"}, {0x11A, "4"}}, S_OK, 7},
      {{{0x522, "0"}, {0x112, "0"}, {0x116, "0"}, {0x11A, "0"}}, S_OK, 0},
      {{{0x522, "0"}, {0x112, "0"}}, E_FAIL, -1},  // 0x116 cannot be read
      {{}, E_FAIL, -1},
  };
  for (const auto& c : cases) {
    CScriptedDdmMgr m;
    m.options["PDLKind"] = "QNT";
    for (const auto& [id, text] : c.ids) {
      // Each id gets a feature of its own, tied to it through "*DdmMap:" in decimal, so an id left
      // out of the row is one that cannot be read.
      const std::string feature = "Adjust" + std::to_string(id);
      m.AddFeature(feature, {{"*DdmMap:", std::to_string(id)}, {"*InputType:", "Integer"}});
      m.options[feature] = text;
    }
    m.EnsureAdapters();
    LONG value = -1;
    EXPECT_EQ(m.DdmGetValue(nullptr, 0, 0x111, &value), c.result) << c.ids.size();
    EXPECT_EQ(value, c.value) << c.ids.size();
  }
  // Fixed answers: 0x1406 is 0x204; 0x1421 is 1 unless the language is PCL.
  for (const char* pdl : {"QNT", "PCL"}) {
    CScriptedDdmMgr m;
    m.options["PDLKind"] = pdl;
    m.EnsureAdapters();
    LONG value = -1;
    EXPECT_EQ(m.DdmGetValue(nullptr, 0, 0x1406, &value), S_OK);
    EXPECT_EQ(value, 0x204);
    EXPECT_EQ(m.DdmGetValue(nullptr, 0, 0x1421, &value), S_OK);
    EXPECT_EQ(value, std::string(pdl) == "PCL" ? 0 : 1);
    // The answer is computed, not stored, so the write is accepted and has nothing to change.
    EXPECT_EQ(m.DdmSetValue(nullptr, 0, 0x1421, 5), S_OK);
  }
}

TEST_F(DdmAdaptersTest, WritesThatTouchTwoFeatures) {
  // `after` lists the features to compare once the write is done. Booklet layout follows the page
  // layout both ways, and an unknown layout number such as 7 means "None". Toner saving depends on
  // "pfsst_TonerSave": when it is "On", 1 turns "Off" into "Lighter" but keeps a level already
  // chosen, and 0x720F takes effect; when it is "Off", 1 gives plain "On" and 0x720F changes
  // nothing.
  const struct {
    std::map<std::string, std::string> options;
    WORD id;
    LONG value;
    HRESULT result;
    std::map<std::string, std::string> after;
  } cases[] = {
      {{{"PageLayout", "None"}, {"BookletLayout", "Off"}},
       0x141,
       2,
       S_OK,
       {{"PageLayout", "Booklet"}, {"BookletLayout", "On"}}},
      {{{"PageLayout", "Booklet"}, {"BookletLayout", "On"}},
       0x141,
       1,
       S_OK,
       {{"PageLayout", "Poster"}, {"BookletLayout", "Off"}}},
      {{{"PageLayout", "Booklet"}, {"BookletLayout", "On"}},
       0x141,
       7,
       S_OK,
       {{"PageLayout", "None"}, {"BookletLayout", "Off"}}},
      {{{"GraphicsMode", "General"}, {"ImageAdjustmentMode", "CMSAdjustment"}},
       0x125,
       3,
       S_OK,
       {{"GraphicsMode", "Expert"}, {"ImageAdjustmentMode", "ICMAdjustment"}}},
      {{{"GraphicsMode", "Expert"}, {"ImageAdjustmentMode", "CMSAdjustment"}},
       0x125,
       2,
       S_OK,
       {{"GraphicsMode", "General"}, {"ImageAdjustmentMode", "CMSAdjustment"}}},
      {{{"TonerSave", "On"}, {"pfsst_TonerSave", "Off"}}, 0x528, 0, S_OK, {{"TonerSave", "Off"}}},
      {{{"TonerSave", "Off"}, {"pfsst_TonerSave", "Off"}}, 0x528, 1, S_OK, {{"TonerSave", "On"}}},
      {{{"TonerSave", "Off"}, {"pfsst_TonerSave", "On"}}, 0x528, 1, S_OK, {{"TonerSave", "Lighter"}}},
      {{{"TonerSave", "Light"}, {"pfsst_TonerSave", "On"}}, 0x528, 1, S_OK, {{"TonerSave", "Light"}}},
      {{{"TonerSave", "Light"}, {"pfsst_TonerSave", "On"}}, 0x720F, 3, S_OK, {{"TonerSave", "Lightest"}}},
      {{{"TonerSave", "Light"}, {"pfsst_TonerSave", "Off"}}, 0x720F, 3, S_OK, {{"TonerSave", "Light"}}},
  };
  for (const auto& c : cases) {
    CScriptedDdmMgr m;
    m.options = c.options;
    // A language other than "PS", without which the poster row could not succeed.
    m.options["PDLKind"] = "QNT";
    m.EnsureAdapters();
    EXPECT_EQ(m.DdmSetValue(nullptr, 0, c.id, c.value), c.result) << std::hex << c.id << " " << c.value;
    for (const auto& [feature, option] : c.after)
      EXPECT_EQ(m.Option(feature), option) << std::hex << c.id << " " << std::dec << c.value;
  }
  // A poster needs a language other than PostScript.
  CScriptedDdmMgr ps;
  ps.options = {{"PDLKind", "PS"}, {"PageLayout", "None"}};
  ps.EnsureAdapters();
  // The refusal comes with no partial write: the page layout is still "None".
  EXPECT_EQ(ps.DdmSetValue(nullptr, 0, 0x141, 1), E_FAIL);
  EXPECT_EQ(ps.Option("PageLayout"), "None");
}

}  // namespace
}  // namespace Qvpf
