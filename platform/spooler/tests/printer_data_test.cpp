/*
 * Checks the values that a printer keeps under named keys: writing, reading, listing and deleting
 * them through a printer handle, and their storage as registry values under the printer's key. The
 * fixture opens one administering handle, used for the writes, and individual tests open a handle
 * with use access to compare rights. Most reads go through Get, which asks for the size first and
 * then fetches exactly that many bytes. Two tests block writing, one by a fault knob and one by
 * making the database connection read-only, and check that the stored values survive.
 */
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printer_data_stats.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <vector>

#include "platform/base/utf.h"
#include "platform/machine/knobs.h"
#include "platform/registry/registry.h"
#include "platform/spooler/tests/spooler_printer_fixture.h"

namespace {

using Bytes = std::vector<BYTE>;

// Lays the text out as registry text data is stored: UTF-16 with the low byte first and a two-byte
// terminator. "A" becomes 41 00 00 00.
Bytes WideBytes(std::u16string_view text) {
  Bytes out;
  for (char16_t c : text) {
    out.push_back(static_cast<BYTE>(c & 0xFF));
    out.push_back(static_cast<BYTE>(c >> 8));
  }
  out.insert(out.end(), {0, 0});
  return out;
}

constexpr const char16_t* kData = u"PrinterDriverData";
// A backslash in the key name leads to a subkey, so these values lie one level below those of
// kData.
constexpr const char16_t* kSettings = u"PrinterDriverData\\DriverSettings";

class PrinterDataTest : public qv::test::PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    Install(u"Office");
    // Opened with the default access of Open, which is enough to write; tests that must be refused
    // open a second handle with PRINTER_ACCESS_USE.
    admin_ = Open(u"Office");
  }
  void TearDown() override {
    ClosePrinter(admin_);
    PrinterTest::TearDown();
  }
  // For empty data the size is 0 and data() may be null, so an empty value also tests that
  // combination.
  DWORD Set(HANDLE h, const char16_t* key, const char16_t* name, DWORD type, const Bytes& data) {
    return SetPrinterDataExW(h, key, name, type, data.data(), static_cast<DWORD>(data.size()));
  }
  Bytes Get(HANDLE h, const char16_t* key, const char16_t* name, DWORD* type = nullptr) {
    DWORD needed = 0;
    DWORD rc = GetPrinterDataExW(h, key, name, type, nullptr, 0, &needed);
    // A value with content answers the size query with ERROR_MORE_DATA. An empty value already
    // fits in no buffer at all, so there the query succeeds with a size of 0.
    EXPECT_TRUE(rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && needed == 0)) << rc;
    Bytes data(needed);
    EXPECT_EQ(GetPrinterDataExW(h, key, name, type, data.data(), needed, &needed), ERROR_SUCCESS);
    return data;
  }
  HANDLE admin_ = nullptr;
};

TEST_F(PrinterDataTest, RoundTripsEveryValueTypeInPrinterDriverDataAndItsSubKeys) {
  struct Case {
    const char16_t* key;
    const char16_t* name;
    DWORD type;
    Bytes data;
  };
  const Case cases[] = {
      {kData, u"PRNID", REG_SZ, WideBytes(u"QV Model 7:{0f1e}")},
      {kData, u"Path", REG_EXPAND_SZ, WideBytes(u"%TEMP%\\qv")},
      {kData, u"Default OEM Devmode", REG_BINARY, Bytes{1, 2, 3, 0, 255}},
      {kData, u"Empty", REG_BINARY, Bytes{}},
      {kSettings, u"FormDBTime", REG_BINARY, Bytes{1, 2, 3, 4, 5, 6, 7, 8}},
      {kSettings, u"EMFDespoolingSetting", REG_DWORD, Bytes{1, 0, 0, 0}},
      {kSettings, u"Trays", REG_MULTI_SZ, Bytes{'A', 0, 0, 0, 'B', 0, 0, 0, 0, 0}},
  };
  // Everything is written before anything is read, so a value that overwrote another one would be
  // noticed. The multi-string row is "A", "B" and the closing empty string, 10 bytes in all.
  for (const auto& c : cases) ASSERT_EQ(Set(admin_, c.key, c.name, c.type, c.data), ERROR_SUCCESS);
  // Reading needs only use access, unlike the writes above.
  HANDLE user = Open(u"Office", PRINTER_ACCESS_USE);
  for (const auto& c : cases) {
    SCOPED_TRACE(qv::Utf16ToUtf8(c.name));
    DWORD type = 0;
    EXPECT_EQ(Get(user, c.key, c.name, &type), c.data);
    EXPECT_EQ(type, c.type);
  }
  ClosePrinter(user);
  // The values are registry values under the printer's key.
  HKEY key = nullptr;
  ASSERT_EQ(
      RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                    u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Office\\PrinterDriverData\\DriverSettings",
                    0, KEY_READ, &key),
      ERROR_SUCCESS);
  // The size goes in as the room available, 4 bytes, and the stored bytes 1, 0, 0, 0 read as the
  // number 1.
  DWORD value = 0, size = 4;
  EXPECT_EQ(RegQueryValueExW(key, u"EMFDespoolingSetting", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
            ERROR_SUCCESS);
  EXPECT_EQ(value, 1u);
  RegCloseKey(key);
}

TEST_F(PrinterDataTest, NamesMatchWithoutRegardToCase) {
  ASSERT_EQ(Set(admin_, kData, u"Default OEM Devmode", REG_BINARY, Bytes{9, 8, 7}), ERROR_SUCCESS);
  EXPECT_EQ(Get(admin_, u"printerdriverdata", u"Default OEM DevMode"), (Bytes{9, 8, 7}));
  // Writing under another spelling must replace the value rather than add a second one; reading
  // with the first spelling then gives the new single byte.
  ASSERT_EQ(Set(admin_, u"PRINTERDRIVERDATA", u"DEFAULT OEM DEVMODE", REG_BINARY, Bytes{6}), ERROR_SUCCESS);
  EXPECT_EQ(Get(admin_, kData, u"Default OEM Devmode"), (Bytes{6}));
}

TEST_F(PrinterDataTest, SizeQueryAndTooSmallBufferReportTheSizeNeeded) {
  Bytes big(300);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<BYTE>(i * 3);
  ASSERT_EQ(Set(admin_, kData, u"Big", REG_BINARY, big), ERROR_SUCCESS);
  // The size query reports the type as well, although no data is copied.
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataExW(admin_, kData, u"Big", &type, nullptr, 0, &needed), ERROR_MORE_DATA);
  EXPECT_EQ(needed, 300u);
  EXPECT_EQ(type, REG_BINARY);
  Bytes small(100, 0xEE);
  // Cleared so that the 300 checked next comes from the call with the short buffer and not from
  // the query before it.
  needed = 0;
  EXPECT_EQ(GetPrinterDataExW(admin_, kData, u"Big", &type, small.data(), 100, &needed), ERROR_MORE_DATA);
  EXPECT_EQ(needed, 300u);
  // The 100 bytes keep their filling: a buffer that is too small receives no partial data.
  EXPECT_EQ(small, Bytes(100, 0xEE));
  Bytes exact(300);
  EXPECT_EQ(GetPrinterDataExW(admin_, kData, u"Big", &type, exact.data(), 300, &needed), ERROR_SUCCESS);
  EXPECT_EQ(exact, big);
}

// Every read counts, answered or refused, and writes do not.
TEST_F(PrinterDataTest, ReadsAreCounted) {
  // Only the difference is compared, so reads counted before this point do not matter.
  const std::uint64_t before = qv::spooler::PrinterDataReadCount();
  DWORD needed = 0;
  GetPrinterDataExW(admin_, kData, u"Missing", nullptr, nullptr, 0, &needed);
  // Refused for its null size pointer, yet counted. Together with the missing value above that
  // makes 2, and the successful write adds nothing.
  GetPrinterDataExW(admin_, kData, u"Missing", nullptr, nullptr, 0, nullptr);
  ASSERT_EQ(Set(admin_, kData, u"Written", REG_BINARY, Bytes{1}), ERROR_SUCCESS);
  EXPECT_EQ(qv::spooler::PrinterDataReadCount() - before, 2u);
}

TEST_F(PrinterDataTest, WritesNeedAdministeringHandleAndTheFaultKnobFailsThem) {
  ASSERT_EQ(Set(admin_, kData, u"Kept", REG_DWORD, Bytes{1, 0, 0, 0}), ERROR_SUCCESS);
  HANDLE user = Open(u"Office", PRINTER_ACCESS_USE);
  // Changing an existing value, adding a new one and deleting are each refused through a handle
  // that only has use access.
  EXPECT_EQ(Set(user, kData, u"Kept", REG_DWORD, Bytes{2, 0, 0, 0}), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Set(user, kData, u"New", REG_DWORD, Bytes{2, 0, 0, 0}), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeletePrinterDataExW(user, kData, u"Kept"), ERROR_ACCESS_DENIED);
  ClosePrinter(user);

  // With the knob on, even the administering handle cannot write, and the error is a write fault
  // instead of denied access.
  machine().SetKnob(qv::knob::kFaultPrinterDataWrite, "1");
  EXPECT_EQ(Set(admin_, kData, u"Kept", REG_DWORD, Bytes{3, 0, 0, 0}), ERROR_WRITE_FAULT);
  EXPECT_EQ(DeletePrinterDataExW(admin_, kData, u"Kept"), ERROR_WRITE_FAULT);
  // Still the first value, after refused attempts to store 2 and 3. The read also shows that the
  // knob does not affect reading.
  EXPECT_EQ(Get(admin_, kData, u"Kept"), (Bytes{1, 0, 0, 0}));
  DWORD needed = 0;
  EXPECT_EQ(GetPrinterDataExW(admin_, kData, u"New", nullptr, nullptr, 0, &needed), ERROR_FILE_NOT_FOUND);

  machine().SetKnob(qv::knob::kFaultPrinterDataWrite, "0");
  EXPECT_EQ(DeletePrinterDataExW(admin_, kData, u"Kept"), ERROR_SUCCESS);
  // The second deletion finds nothing, which confirms that the first one, with the knob off,
  // really took effect.
  EXPECT_EQ(DeletePrinterDataExW(admin_, kData, u"Kept"), ERROR_FILE_NOT_FOUND);
}

TEST_F(PrinterDataTest, EnumerationGivesValuesInWriteOrderWithTheSizeQuery) {
  // Written as b, A, c, an order that sorting by name would change.
  ASSERT_EQ(Set(admin_, kSettings, u"b", REG_DWORD, Bytes{1, 0, 0, 0}), ERROR_SUCCESS);
  ASSERT_EQ(Set(admin_, kSettings, u"A", REG_SZ, WideBytes(u"text")), ERROR_SUCCESS);
  ASSERT_EQ(Set(admin_, kSettings, u"c", REG_BINARY, Bytes{}), ERROR_SUCCESS);
  // The count starts at 9 to show that a call that returns no entries sets it to 0.
  DWORD needed = 0, count = 9;
  EXPECT_EQ(EnumPrinterDataExW(admin_, kSettings, nullptr, 0, &needed, &count), ERROR_MORE_DATA);
  EXPECT_EQ(count, 0u);
  Bytes buffer(needed);
  // One byte too few is refused as a whole. The size is reported again, so the next call can use
  // it unchanged.
  EXPECT_EQ(EnumPrinterDataExW(admin_, kSettings, buffer.data(), needed - 1, &needed, &count), ERROR_MORE_DATA);
  ASSERT_EQ(EnumPrinterDataExW(admin_, kSettings, buffer.data(), needed, &needed, &count), ERROR_SUCCESS);
  ASSERT_EQ(count, 3u);
  const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
  EXPECT_EQ(std::u16string(values[0].pValueName), u"b");
  // The name's size is in bytes and includes the terminator: "b" is two UTF-16 units, so 4.
  EXPECT_EQ(values[0].cbValueName, 4u);
  EXPECT_EQ(values[0].dwType, REG_DWORD);
  EXPECT_EQ(Bytes(values[0].pData, values[0].pData + values[0].cbData), (Bytes{1, 0, 0, 0}));
  EXPECT_EQ(std::u16string(values[1].pValueName), u"A");
  EXPECT_EQ(Bytes(values[1].pData, values[1].pData + values[1].cbData), WideBytes(u"text"));
  EXPECT_EQ(std::u16string(values[2].pValueName), u"c");
  EXPECT_EQ(values[2].cbData, 0u);
}

TEST_F(PrinterDataTest, ReadOnlyMachineAnswersReadsAndRefusesWrites) {
  ASSERT_EQ(Set(admin_, kData, u"Kept", REG_SZ, WideBytes(u"value")), ERROR_SUCCESS);
  // Closed before the machine is opened again; admin_ is then given a new handle, which is the one
  // TearDown closes.
  ClosePrinter(admin_);
  // A copy, because Machine::Open is handed the path while the machine it came from is being
  // replaced.
  const std::filesystem::path root = machine().Root();
  qv::Machine::Open(root);
  // With query_only set, SQLite rejects changes made through this connection but still answers
  // queries.
  ASSERT_EQ(sqlite3_exec(machine().Db().Handle(), "PRAGMA query_only = 1", nullptr, nullptr, nullptr), SQLITE_OK);
  admin_ = Open(u"Office");
  EXPECT_EQ(Get(admin_, kData, u"Kept"), WideBytes(u"value"));
  EXPECT_EQ(Set(admin_, kData, u"Kept", REG_SZ, WideBytes(u"changed")), ERROR_ACCESS_DENIED);
  // A write that would first have to create its subkey gets the same answer as one to an existing
  // value.
  EXPECT_EQ(Set(admin_, u"PrinterDriverData\\New", u"x", REG_SZ, WideBytes(u"x")), ERROR_ACCESS_DENIED);
  EXPECT_EQ(DeletePrinterDataExW(admin_, kData, u"Kept"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Get(admin_, kData, u"Kept"), WideBytes(u"value"));
  EXPECT_EQ(qv::spooler::RemovePrinter(u"Office"), ERROR_ACCESS_DENIED);
  std::vector<qv::spooler::PrinterSummary> printers;
  ASSERT_EQ(qv::spooler::ListPrinters(printers), ERROR_SUCCESS);
  // The refused removal must leave the printer in the list.
  EXPECT_EQ(printers.size(), 1u);
}

TEST_F(PrinterDataTest, UnknownKeysValuesAndHandlesGiveClearErrors) {
  DWORD needed = 0, count = 0;
  EXPECT_EQ(GetPrinterDataExW(admin_, u"PrinterDriverData\\Nowhere", u"x", nullptr, nullptr, 0, &needed),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrinterDataExW(admin_, kData, u"x", nullptr, nullptr, 0, &needed), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(EnumPrinterDataExW(admin_, u"PrinterDriverData\\Nowhere", nullptr, 0, &needed, &count),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DeletePrinterDataExW(admin_, u"PrinterDriverData\\Nowhere", u"x"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrinterDataExW(admin_, u"", u"x", nullptr, nullptr, 0, &needed), ERROR_INVALID_PARAMETER);
  // The value does not exist either, so this shows that the null size pointer is noticed before
  // the value is looked up.
  EXPECT_EQ(GetPrinterDataExW(admin_, kData, u"x", nullptr, nullptr, 0, nullptr), ERROR_INVALID_PARAMETER);
  // The handle is checked first: the value is missing too, but the error names the handle.
  HANDLE bogus = reinterpret_cast<HANDLE>(0x4242);
  EXPECT_EQ(GetPrinterDataExW(bogus, kData, u"x", nullptr, nullptr, 0, &needed), ERROR_INVALID_HANDLE);
  EXPECT_EQ(Set(bogus, kData, u"x", REG_DWORD, Bytes{1, 0, 0, 0}), ERROR_INVALID_HANDLE);
}

}  // namespace
