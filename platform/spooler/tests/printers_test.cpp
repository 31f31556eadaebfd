/*
 * Tests how printers are opened, described, changed, listed and removed, with most attention to
 * the DEVMODE, the block of print settings that each printer can hold. Info fetches a structure
 * through the size query, and SetDevmode and Devmode build on it to store and read settings as
 * plain bytes. Level 8 is the printer's global default, level 9 the current user's own, and level
 * 2 shows the user's own if there is one and the global one otherwise. Knobs switch the current
 * user and the administrator right between calls on handles that stay open.
 */
#include "platform/spooler/printers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/machine/knobs.h"
#include "platform/registry/db_statement.h"
#include "platform/registry/registry.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/tests/spooler_printer_fixture.h"

namespace {

// A DEVMODE as bytes: dmSize and dmDriverExtra set, a marker in dmDeviceName and a private tail.
std::vector<BYTE> MakeDevmode(WORD size, WORD extra, BYTE marker) {
  std::vector<BYTE> dm(size + extra, 0);
  dm[0] = marker;
  // In the wide DEVMODE the 32-character device name takes 64 bytes and two version words follow,
  // which puts dmSize at 68 and dmDriverExtra at 70.
  std::memcpy(dm.data() + 68, &size, 2);
  std::memcpy(dm.data() + 70, &extra, 2);
  // The private part starts at dmSize, and each byte depends on its index, so a shifted copy is
  // noticed. With marker 0x11 and size 220 the first one is 0xED.
  for (std::size_t i = size; i < dm.size(); ++i) dm[i] = static_cast<BYTE>(marker + i);
  return dm;
}

// Copies the public and the private part, as long as the block itself says: size 220 with 16 extra
// bytes gives 236. No DEVMODE becomes an empty vector, which the tests use to mean none.
std::vector<BYTE> DevmodeBytes(const DEVMODEW* devmode) {
  if (!devmode) return {};
  const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
  WORD size = 0, extra = 0;
  std::memcpy(&size, bytes + 68, 2);
  std::memcpy(&extra, bytes + 70, 2);
  return std::vector<BYTE>(bytes, bytes + size + extra);
}

class PrintersTest : public qv::test::PrinterTest {
 protected:
  // GetPrinterW through the size query; checks that a buffer one byte short is refused.
  std::vector<BYTE> Info(HANDLE printer, DWORD level) {
    DWORD needed = 0;
    EXPECT_FALSE(GetPrinterW(printer, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(needed, 0xCD);
    // Kept apart from needed so that the size reported for the short buffer can be compared with
    // the first answer. The structure's pointers lead into this same block, so callers must keep
    // the returned vector alive while they use them.
    DWORD again = 0;
    EXPECT_FALSE(GetPrinterW(printer, level, buffer.data(), needed - 1, &again));
    EXPECT_EQ(again, needed);
    EXPECT_TRUE(GetPrinterW(printer, level, buffer.data(), needed, &again)) << GetLastError();
    return buffer;
  }
  void SetDevmode(HANDLE printer, DWORD level, std::vector<BYTE>& devmode, BOOL expected = TRUE) {
    // Levels 8 and 9 share one layout, a single DEVMODE pointer, so this structure serves for
    // both.
    PRINTER_INFO_8W info{reinterpret_cast<DEVMODEW*>(devmode.data())};
    EXPECT_EQ(SetPrinterW(printer, level, reinterpret_cast<LPBYTE>(&info), 0), expected) << GetLastError();
  }
  std::vector<BYTE> Devmode(HANDLE printer, DWORD level) {
    // The block is held in a local until DevmodeBytes has copied the settings out of it.
    auto info = Info(printer, level);
    if (level == 2) return DevmodeBytes(reinterpret_cast<PRINTER_INFO_2W*>(info.data())->pDevMode);
    return DevmodeBytes(reinterpret_cast<PRINTER_INFO_8W*>(info.data())->pDevMode);
  }
};

TEST_F(PrintersTest, OpensByNameWithoutRegardToCaseAndRefusesUnknownNames) {
  Install(u"Office Printer");
  // Starts as a non-null value to show that a failed open clears it.
  HANDLE handle = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenPrinterW(u"No Such Printer", &handle, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  EXPECT_EQ(handle, nullptr);
  EXPECT_FALSE(OpenPrinterW(u"", &handle, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  // Names compare as UTF-16: a lone surrogate is no other character.
  Install(u"Lab\uFFFD");
  // A conversion that replaced unpaired surrogates with U+FFFD would turn both names into that of
  // the printer just installed and wrongly open it.
  for (const char16_t* lone : {u"Lab\xD800", u"Lab\xDC00"}) {
    EXPECT_FALSE(OpenPrinterW(lone, &handle, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_NAME);
  }
  ASSERT_TRUE(OpenPrinterW(u"lab\uFFFD", &handle, nullptr));
  ClosePrinter(handle);
  ASSERT_TRUE(OpenPrinterW(u"OFFICE printer", &handle, nullptr));
  auto info = Info(handle, 4);
  // The handle was opened with other capitals, but the name given back is the one the printer was
  // installed with.
  EXPECT_EQ(std::u16string(reinterpret_cast<PRINTER_INFO_4W*>(info.data())->pPrinterName), u"Office Printer");
  EXPECT_TRUE(ClosePrinter(handle));
  // A closed handle is refused both for closing again and for queries.
  EXPECT_FALSE(ClosePrinter(handle));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(handle, 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST_F(PrintersTest, AdministratorAccessIsRefusedToOrdinaryUsers) {
  Install(u"P");
  struct Case {
    const char* admin;
    DWORD access;
    bool granted;
  };
  // Ordinary users may open for use, for reading or with no rights named, but not with a mask that
  // includes administering. The generic bit for all access counts as such a mask.
  const Case cases[] = {
      {"1", PRINTER_ALL_ACCESS, true},
      {"1", PRINTER_ACCESS_ADMINISTER, true},
      {"0", PRINTER_ALL_ACCESS, false},
      {"0", PRINTER_ACCESS_ADMINISTER, false},
      {"0", PRINTER_ACCESS_USE, true},
      {"0", PRINTER_READ, true},
      {"0", 0, true},
      {"0", 0x10000000u /* GENERIC_ALL */, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.admin) + " " + std::to_string(c.access));
    machine().SetKnob(qv::knob::kAdministrator, c.admin);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, c.access};
    HANDLE handle = nullptr;
    EXPECT_EQ(OpenPrinterW(u"P", &handle, &defaults), c.granted ? TRUE : FALSE);
    if (!c.granted) {
      EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    if (handle) ClosePrinter(handle);
  }
  // The knob is still "0" from the last row, so this shows that an ordinary user can open a
  // printer without passing any defaults.
  HANDLE handle = nullptr;
  EXPECT_TRUE(OpenPrinterW(u"P", &handle, nullptr));
  ClosePrinter(handle);
}

TEST_F(PrintersTest, InformationLevelsDescribeTheInstalledPrinter) {
  Install(u"Office");
  HANDLE printer = Open(u"Office", PRINTER_ACCESS_USE);
  auto b1 = Info(printer, 1);
  auto* i1 = reinterpret_cast<PRINTER_INFO_1W*>(b1.data());
  EXPECT_EQ(std::u16string(i1->pName), u"Office");
  auto b2 = Info(printer, 2);
  auto* i2 = reinterpret_cast<PRINTER_INFO_2W*>(b2.data());
  EXPECT_EQ(i2->pServerName, nullptr);
  EXPECT_EQ(std::u16string(i2->pPrinterName), u"Office");
  EXPECT_EQ(std::u16string(i2->pDriverName), u"QV Model 7");
  EXPECT_EQ(std::u16string(i2->pPortName), u"FILE:");
  // No settings have been stored yet, and level 2 reports that as a null pointer.
  EXPECT_EQ(i2->pDevMode, nullptr);
  EXPECT_EQ(i2->Attributes & PRINTER_ATTRIBUTE_LOCAL, PRINTER_ATTRIBUTE_LOCAL);
  auto b4 = Info(printer, 4);
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_4W*>(b4.data())->Attributes, PRINTER_ATTRIBUTE_LOCAL);
  auto b5 = Info(printer, 5);
  auto* i5 = reinterpret_cast<PRINTER_INFO_5W*>(b5.data());
  EXPECT_EQ(std::u16string(i5->pPortName), u"FILE:");
  EXPECT_EQ(std::u16string(i5->pPrinterName), u"Office");
  DWORD needed = 0;
  // Level 3 is refused as an invalid level, not as a buffer that is too small.
  EXPECT_FALSE(GetPrinterW(printer, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  ClosePrinter(printer);
}

TEST_F(PrintersTest, GlobalAndPerUserDevmodesAreKeptApart) {
  Install(u"Office");
  HANDLE admin = Open(u"Office");
  // Blocks of different sizes and markers are used for the global and the user's settings, so that
  // neither can be taken for the other: 236 bytes here, 160 for the user's own.
  auto global = MakeDevmode(220, 16, 0x11);
  SetDevmode(admin, 8, global);
  EXPECT_EQ(Devmode(admin, 8), global);
  // Storing the global default does not give the user settings of their own.
  EXPECT_TRUE(Devmode(admin, 9).empty());
  EXPECT_EQ(Devmode(admin, 2), global);

  machine().SetKnob(qv::knob::kAdministrator, "0");
  HANDLE user = Open(u"Office", PRINTER_ACCESS_USE);
  auto own = MakeDevmode(156, 4, 0x22);
  SetDevmode(user, 9, own);
  auto refused = MakeDevmode(220, 0, 0x33);
  // The same handle may store the user's own settings but not the printer's default, which the
  // checks below find unchanged.
  SetDevmode(user, 8, refused, FALSE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Devmode(user, 9), own);
  EXPECT_EQ(Devmode(user, 2), own);
  EXPECT_EQ(Devmode(user, 8), global);

  machine().SetKnob(qv::knob::kUser, "Another");
  // The handle is the same, but the current user is new and has stored nothing. Level 9 is
  // therefore empty and level 2 falls back to the global settings.
  EXPECT_TRUE(Devmode(user, 9).empty());
  EXPECT_EQ(Devmode(user, 2), global);

  // DEVMODEs whose size is not plausible are refused and change nothing.
  for (WORD size : {WORD{0}, WORD{20}, WORD{221}, WORD{0xFFFF}}) {
    // Only the size field is spoiled; the rest is a proper block. SetPrinterW is given no buffer
    // length, so it has to judge by this field before it copies anything: 0xFFFF would claim 65535
    // bytes where 220 exist.
    auto bad = MakeDevmode(220, 0, 0x44);
    std::memcpy(bad.data() + 68, &size, 2);
    SetDevmode(admin, 8, bad, FALSE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(Devmode(admin, 8), global);
  ClosePrinter(user);
  ClosePrinter(admin);
}

// Until a global default is set, level 8 answers what the printer's driver makes by default; a
// driver's answer that is no whole DEVMODE, and a question from inside the driver, get none.
TEST_F(PrintersTest, LevelEightAnswersTheDriversDefaultUntilOneIsSet) {
  // The sources set below refer to locals of this test. Clearing the source in a destructor also
  // covers an early return from a failed assertion, so that none is called after the test has
  // ended.
  struct ResetSource {
    ~ResetSource() { qv::spooler::SetDriverDefaultDevmodeSource(nullptr); }
  } reset;
  Install(u"Office");
  HANDLE admin = Open(u"Office");
  EXPECT_TRUE(Devmode(admin, 8).empty());
  struct Case {
    const char* what;
    std::vector<BYTE> made;
    bool given;
  } cases[] = {
      {"a whole DEVMODE", MakeDevmode(220, 12, 0x66), true},
      {"nothing", {}, false},
      {"sizes that claim more than was made", [] {
         // The size fields claim 220 + 12 = 232 bytes, but only 231 are handed over, so the answer
         // must be dropped.
         auto dm = MakeDevmode(220, 12, 0x66);
         dm.resize(220 + 11);
         return dm;
       }(), false},
  };
  std::vector<std::u16string> asked;
  for (const Case& c : cases) {
    qv::spooler::SetDriverDefaultDevmodeSource([&](std::u16string_view name) {
      asked.emplace_back(name);
      return c.made;
    });
    // Info calls GetPrinterW three times for one read, so the source may be asked more than once;
    // the test therefore looks only at the first name it was given.
    EXPECT_EQ(Devmode(admin, 8), c.given ? c.made : std::vector<BYTE>{}) << c.what;
  }
  EXPECT_FALSE(asked.empty());
  EXPECT_EQ(asked.front(), u"Office");
  // The driver reading its own printer while it makes the default is given none.
  bool innerHadNone = false;
  qv::spooler::SetDriverDefaultDevmodeSource([&](std::u16string_view) {
    // Asks for the same level from within the source. Without a stop on this inner question the
    // two would call each other without end.
    innerHadNone = Devmode(admin, 8).empty();
    return MakeDevmode(220, 0, 0x77);
  });
  EXPECT_EQ(Devmode(admin, 8), MakeDevmode(220, 0, 0x77));
  EXPECT_TRUE(innerHadNone);
  // A default that is set is answered, and the driver is not asked.
  auto global = MakeDevmode(220, 16, 0x11);
  SetDevmode(admin, 8, global);
  // Forgets the questions asked earlier, so that the list shows only what happens once a default
  // is stored.
  asked.clear();
  qv::spooler::SetDriverDefaultDevmodeSource([&](std::u16string_view name) {
    asked.emplace_back(name);
    return MakeDevmode(220, 0, 0x77);
  });
  EXPECT_EQ(Devmode(admin, 8), global);
  EXPECT_TRUE(asked.empty());
  ClosePrinter(admin);
}

TEST_F(PrintersTest, StoredDevmodesAreReadOnlyWhenTheyCouldBeWrittenBack) {
  // DEVMODEs stored by something other than SetPrinterW (an older release, a damaged database): what
  // GetPrinterW hands out, SetPrinterW takes back.
  Install(u"Office");
  HANDLE admin = Open(u"Office");
  auto own = MakeDevmode(156, 4, 0x22);
  // Creates the row for this user's settings; the UPDATE on spl_user_devmodes below would
  // otherwise have nothing to change.
  SetDevmode(admin, 9, own);
  for (WORD size : {WORD{221}, WORD{0x8000}, WORD{20}}) {
    SCOPED_TRACE(size);
    auto stored = MakeDevmode(220, 8, 0x55);
    std::memcpy(stored.data() + 68, &size, 2);
    // Makes the stored block at least as long as its size field claims, so that being cut short is
    // not what gives it away: 0x8000 becomes 32776 bytes, 221 becomes 229, and for 20 the block
    // stays at 228.
    stored.resize(std::max<std::size_t>(stored.size(), std::size_t{size} + 8));
    // The first table holds the printer's default and the second the users' own settings. Writing
    // to them directly goes round the checks in SetPrinterW.
    for (const char* sql : {"UPDATE spl_printers SET devmode = ?", "UPDATE spl_user_devmodes SET devmode = ?"}) {
      qv::DbStatement st(machine().Db(), sql);
      st.BindBlob(1, stored.data(), stored.size()).Run();
    }
    for (DWORD level : {2u, 8u, 9u}) {
      auto read = Devmode(admin, level);
      // Reading nothing is acceptable; whatever is read must be accepted again. Level 2 is only
      // used for reading here, so its block is stored through level 8.
      if (!read.empty()) SetDevmode(admin, level == 2 ? 8 : level, read);
    }
  }
  ClosePrinter(admin);
}

TEST_F(PrintersTest, NarrowLevelTwoConvertsTextsAndTheDevmode) {
  Install(u"B\u00fcro");
  HANDLE printer = Open(u"B\u00fcro");
  auto devmode = MakeDevmode(220, 6, 0x41);
  const char16_t device[] = u"B\u00fcro", form[] = u"A4";
  // The copied size includes the terminator, which hides the rest of the marker text. The form
  // name lies at offset 102 in the wide layout.
  std::memcpy(devmode.data(), device, sizeof device);
  std::memcpy(devmode.data() + 102, form, sizeof form);
  devmode[76] = 7;   // dmOrientation, first field after the device name
  devmode[166] = 9;  // dmLogPixels, first field after the form name
  SetDevmode(printer, 8, devmode);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterA(printer, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), needed, &needed));
  const auto* info = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  EXPECT_EQ(std::string(info->pPrinterName), "B\xfcro");
  EXPECT_EQ(std::string(info->pDriverName), "QV Model 7");
  EXPECT_EQ(std::string(info->pPortName), "FILE:");
  const auto* a = reinterpret_cast<const BYTE*>(info->pDevMode);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a)), "B\xfcro");
  WORD size = 0, extra = 0;
  // The 8-bit device name is 32 bytes shorter, so fields after it move down by 32: dmSize from 68
  // to 36, orientation from 76 to 44 and the form name from 102 to 70.
  std::memcpy(&size, a + 36, 2);
  std::memcpy(&extra, a + 38, 2);
  // Both names lose 32 bytes each, 220 - 64 = 156, while the private size is unchanged.
  EXPECT_EQ(size, 156);
  EXPECT_EQ(extra, 6);
  EXPECT_EQ(a[44], 7);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a + 70)), "A4");
  // Behind the form name the shift is 64 bytes, which takes this field from 166 to 102.
  EXPECT_EQ(a[102], 9);
  // The six private bytes are copied without conversion and now follow at 156 instead of 220.
  EXPECT_EQ(std::vector<BYTE>(a + 156, a + 162), std::vector<BYTE>(devmode.begin() + 220, devmode.end()));
  EXPECT_FALSE(GetPrinterA(printer, 4, buffer.data(), needed, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);

  // Older, shorter DEVMODEs shrink by the names they have; one that ends inside its form name has no
  // 8-bit form.
  struct Case {
    WORD sizeW;
    int sizeA;  // -1: no DEVMODE
  };
  // The form name covers bytes 102 to 165. Size 166 holds both names and loses 64, sizes 102 and
  // 76 hold only the device name and lose 32, and 120 and 156 end inside the form name, so the
  // pointer must be null.
  for (const Case& c : {Case{166, 102}, Case{102, 70}, Case{76, 44}, Case{120, -1}, Case{156, -1}}) {
    SCOPED_TRACE(c.sizeW);
    auto shorter = MakeDevmode(c.sizeW, 2, 0x41);
    SetDevmode(printer, 8, shorter);
    ASSERT_FALSE(GetPrinterA(printer, 2, nullptr, 0, &needed));
    buffer.assign(needed, 0);
    ASSERT_TRUE(GetPrinterA(printer, 2, buffer.data(), needed, &needed));
    const auto* dm = reinterpret_cast<const BYTE*>(reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data())->pDevMode);
    if (c.sizeA < 0) {
      EXPECT_EQ(dm, nullptr);
      continue;
    }
    ASSERT_NE(dm, nullptr);
    WORD sizeA = 0;
    std::memcpy(&sizeA, dm + 36, 2);
    EXPECT_EQ(sizeA, c.sizeA);
    // MakeDevmode gives the first private byte the value marker plus size; for 166 that is 0x41 +
    // 166 = 0xE7, expected here at offset 102.
    EXPECT_EQ(dm[sizeA], static_cast<BYTE>(0x41 + c.sizeW));  // the private part follows
  }
  ClosePrinter(printer);
}

TEST_F(PrintersTest, SetPrinterChangesPortCommentAndAttributesOnlyForAdministrators) {
  Install(u"Office");
  HANDLE admin = Open(u"Office");
  auto b2 = Info(admin, 2);
  // Copies only the structure. Its remaining text pointers still lead into b2, which must
  // therefore live until SetPrinterW has returned.
  auto info = *reinterpret_cast<PRINTER_INFO_2W*>(b2.data());
  std::u16string port = u"LPT1:", comment = u"second floor";
  info.pPortName = port.data();
  info.pComment = comment.data();
  info.Attributes |= PRINTER_ATTRIBUTE_RAW_ONLY;
  ASSERT_TRUE(SetPrinterW(admin, 2, reinterpret_cast<LPBYTE>(&info), 0));
  auto after = Info(admin, 2);
  auto* i2 = reinterpret_cast<PRINTER_INFO_2W*>(after.data());
  EXPECT_EQ(std::u16string(i2->pPortName), port);
  EXPECT_EQ(std::u16string(i2->pComment), comment);
  EXPECT_EQ(i2->Attributes, PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_RAW_ONLY);

  HANDLE user = Open(u"Office", PRINTER_ACCESS_USE);
  PRINTER_INFO_5W i5{};
  // Accepting this would clear both attribute bits, so the unchanged attributes below prove that
  // the refusal came before any change.
  i5.Attributes = 0;
  EXPECT_FALSE(SetPrinterW(user, 5, reinterpret_cast<LPBYTE>(&i5), 0));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  auto b5 = Info(user, 5);
  EXPECT_EQ(reinterpret_cast<PRINTER_INFO_5W*>(b5.data())->Attributes,
            PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_RAW_ONLY);
  ClosePrinter(user);
  ClosePrinter(admin);
}

TEST_F(PrintersTest, EnumerationListsLocalPrintersInInstallationOrder) {
  DWORD needed = 0, returned = 7;
  // With no printers there is nothing to store, so the size query succeeds with 0 bytes instead of
  // reporting a short buffer. The count starts at 7 to show that it is set.
  EXPECT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &returned));
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(returned, 0u);
  // These names are in neither ascending nor descending order, so a sorted list would fail.
  for (const char16_t* name : {u"Zulu", u"alpha", u"Mike"}) Install(name);
  for (DWORD level : {1u, 2u, 4u, 5u}) {
    SCOPED_TRACE(level);
    EXPECT_FALSE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, nullptr, 0, &needed, &returned));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(returned, 0u);
    std::vector<BYTE> buffer(needed);
    ASSERT_TRUE(EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, level, buffer.data(), needed, &needed, &returned));
    ASSERT_EQ(returned, 3u);
    std::vector<std::u16string> names;
    // The buffer starts with an array of the level's structure, so each level has to be indexed by
    // its own type to step by the right size.
    for (DWORD i = 0; i < returned; ++i) {
      if (level == 1) names.emplace_back(reinterpret_cast<PRINTER_INFO_1W*>(buffer.data())[i].pName);
      if (level == 2) names.emplace_back(reinterpret_cast<PRINTER_INFO_2W*>(buffer.data())[i].pPrinterName);
      if (level == 4) names.emplace_back(reinterpret_cast<PRINTER_INFO_4W*>(buffer.data())[i].pPrinterName);
      if (level == 5) names.emplace_back(reinterpret_cast<PRINTER_INFO_5W*>(buffer.data())[i].pPrinterName);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Zulu", u"alpha", u"Mike"}));
  }
}

TEST_F(PrintersTest, RemovingAPrinterDropsItsDataAndItsHandles) {
  Install(u"Gone");
  Install(u"Stays");
  HANDLE gone = Open(u"Gone");
  HANDLE stays = Open(u"Stays");
  const BYTE one[4] = {1, 0, 0, 0};
  ASSERT_EQ(SetPrinterDataExW(gone, u"PrinterDriverData", u"X", REG_DWORD, one, 4), ERROR_SUCCESS);
  ASSERT_EQ(SetPrinterDataExW(stays, u"PrinterDriverData", u"X", REG_DWORD, one, 4), ERROR_SUCCESS);
  // Removal ignores case as well, and the second attempt finds no printer under the name.
  EXPECT_EQ(qv::spooler::RemovePrinter(u"GONE"), ERROR_SUCCESS);
  EXPECT_EQ(qv::spooler::RemovePrinter(u"Gone"), ERROR_INVALID_PRINTER_NAME);

  DWORD needed = 0, type = 0;
  // The handle was not closed, but its printer is gone, so it no longer counts as valid.
  EXPECT_EQ(GetPrinterDataExW(gone, u"PrinterDriverData", u"X", &type, nullptr, 0, &needed), ERROR_INVALID_HANDLE);
  HKEY key = nullptr;
  // The printer's whole registry key must be gone, not just the value stored above.
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\Print\\Printers\\Gone", 0, KEY_READ,
                          &key),
            ERROR_FILE_NOT_FOUND);
  HANDLE again = nullptr;
  EXPECT_FALSE(OpenPrinterW(u"Gone", &again, nullptr));

  // A printer installed again under that name starts empty.
  Install(u"Gone");
  HANDLE fresh = Open(u"Gone");
  // The two errors tell the cases apart: the new printer has no such value, while the other one
  // still has its 4 bytes and only lacks a buffer.
  EXPECT_EQ(GetPrinterDataExW(fresh, u"PrinterDriverData", u"X", &type, nullptr, 0, &needed), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrinterDataExW(stays, u"PrinterDriverData", u"X", &type, nullptr, 0, &needed), ERROR_MORE_DATA);
  EXPECT_EQ(needed, 4u);
  ClosePrinter(fresh);
  ClosePrinter(stays);
  ClosePrinter(gone);
}

}  // namespace
