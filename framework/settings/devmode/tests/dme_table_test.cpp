/*
 * Drives the emulation table of a driver with small config files on the test machine's C: drive. A
 * test writes a file through Config(), opens a table on it with the number of a [DME,n] section,
 * and checks what the section does to values and to dmFields. Values travel from application to
 * driver through Lookup and MapWindowsValues, and GetWindowsValues lists the same pairs the other
 * way round. CDmeTable and the DmeLoadTable/DmeFreeTable pair are two ways in to the same data,
 * and they answer a missing file or section differently.
 */
#include "framework/settings/devmode/dme_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/devmode.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;

// Bits of DEVMODE's dmFields, with the values of the DM_ constants of wingdi.h, so that expected
// masks can be put together with |.
constexpr DWORD kCopies = 0x100;
constexpr DWORD kDefaultSource = 0x200;
constexpr DWORD kPrintQuality = 0x400;
constexpr DWORD kYResolution = 0x2000;
constexpr DWORD kCollate = 0x8000;
constexpr DWORD kFormName = 0x10000;
constexpr DWORD kMediaType = 0x2000000;

class DmeTableTest : public qv::test::MachineTest {
 protected:
  // The fixture (or `text`) as the file C:\dme\NAME, its Windows path.
  std::u16string Config(const std::string& name, const std::string* text = nullptr) {
    // The table takes a Windows path but the test writes with std::filesystem, so the folder is
    // first translated to where it lies on the host.
    const fs::path host = *qv::HostPathFromWindows(u"C:\\dme");
    fs::create_directories(host);
    // Binary mode keeps each \r\n of the text as written. The temporary stream closes at the end
    // of the statement, so the file is complete before its path is handed out.
    if (text) std::ofstream(host / name, std::ios::binary) << *text;
    else fs::copy_file(SourceFileDir(__FILE__) / "data" / "dme.cfg", host / name, fs::copy_options::overwrite_existing);
    // Widens the name char by char, which is right for ASCII names only.
    return u"C:\\dme\\" + std::u16string(name.begin(), name.end());
  }
};

TEST_F(DmeTableTest, FixtureMapsApplicationValuesAndDmFields) {
  CDmeTable table(Config("dme.cfg"), 1);
  ASSERT_TRUE(table.IsLoaded());
  EXPECT_EQ(table.HasSection(), 1);
  EXPECT_TRUE(table.IsFormDbModeOn());

  // Application values read as the driver's: TRAY1 written as 15, MANUAL as 0x1F; known values stay.
  const struct {
    int index;
    DWORD application;
    DWORD driver;
  } lookups[] = {{kDmeBin, 15, 1},   {kDmeBin, 31, 4},        {kDmeBin, 3, 3},      {kDmeBin, 99, 99},
                 {kDmeCollate, 7, 1}, {kDmeCollate, 0, 0},    {kDmeMedia, 40, 516}, {kDmeMedia, 513, 513}};
  for (const auto& l : lookups) EXPECT_EQ(table.Lookup(l.index, l.application), l.driver) << l.index << " " << l.application;

  DEVMODEW devmode{};
  // dmSize tells how much of the structure is valid; the call gets the same number again as the
  // buffer's length.
  devmode.dmSize = sizeof devmode;
  devmode.dmDefaultSource = 15;
  devmode.dmCollate = 7;
  devmode.dmMediaType = 40;
  ASSERT_EQ(table.MapWindowsValues(&devmode, sizeof devmode), kDmeOk);
  EXPECT_EQ(devmode.dmDefaultSource, 1);
  EXPECT_EQ(devmode.dmCollate, 1);
  EXPECT_EQ(devmode.dmMediaType, 516u);

  // COPIES cleared, FORMNAME set, SCALE ("abc") left; collate merge 2 clears DM_COLLATE for a
  // collated input and sets it otherwise; resolution merge 0 clears its bits, bin and media merge 1
  // set theirs (the bin merge line with a minus sign is ignored).
  DWORD fields = 0;
  // The second argument is the application's collate value: 7 reads as 1, collated, just as in the
  // lookups above. The input 0x2510 becomes 0x2010210, where 0x10 is DM_SCALE passing through
  // untouched.
  ASSERT_EQ(table.ComputeFields(kCopies | kPrintQuality | kYResolution | 0x10, 7, &fields), kDmeOk);
  EXPECT_EQ(fields, kFormName | kDefaultSource | kMediaType | 0x10);
  ASSERT_EQ(table.ComputeFields(0, 0, &fields), kDmeOk);
  EXPECT_EQ(fields, kFormName | kDefaultSource | kMediaType | kCollate);

  // Which settings have a merge and which a mode is fixed by index: bin has a merge but no mode,
  // color a mode, and the field list no merge.
  SHORT value = 0;
  EXPECT_EQ(table.GetMerge(kDmeBin, &value), kDmeOk);
  EXPECT_EQ(value, 1);
  EXPECT_EQ(table.GetMode(kDmeColor, &value), kDmeOk);
  EXPECT_EQ(value, 2);
  EXPECT_EQ(table.GetMerge(kDmeFields, &value), kDmeIndexNotAllowed);
  EXPECT_EQ(table.GetMode(kDmeBin, &value), kDmeIndexNotAllowed);
  EXPECT_EQ(table.GetMerge(kDmeBin, nullptr), kDmeMissingArgument);

  WORD count = 0;
  std::vector<DmeValuePair> pairs;
  ASSERT_EQ(table.GetWindowsValues(kDmeBin, &count, &pairs), kDmeOk);
  // An ASSERT, since the lines below index the vector. Only the two mapped sources have a pair; 3
  // and 99, which Lookup returns unchanged, have none.
  ASSERT_EQ(count, 2);
  EXPECT_EQ(pairs[0].value, 1u);
  EXPECT_EQ(pairs[0].windowsValue, 15u);
  EXPECT_EQ(pairs[1].value, 4u);
  EXPECT_EQ(pairs[1].windowsValue, 31u);
}

TEST_F(DmeTableTest, WindowsValueListReplacesTheBuiltInBinRecords) {
  CDmeTable table(Config("dme.cfg"), 2);
  ASSERT_TRUE(table.HasSection());
  // Several application values may share one driver value. The mapping comes from the section:
  // with the empty section of the next test, 14 stays 14.
  for (DWORD source : {14u, 8u, 9u}) EXPECT_EQ(table.Lookup(kDmeBin, source), 1u) << source;
  for (DWORD source : {5u, 6u, 10u, 11u}) EXPECT_EQ(table.Lookup(kDmeBin, source), 4u) << source;
  EXPECT_FALSE(table.IsFormDbModeOn());
}

TEST_F(DmeTableTest, AnEmptySectionMergesResolutionCollateAndBinButNotMedia) {
  const std::string text = "[DME,1]\r\n";
  CDmeTable table(Config("empty.cfg", &text), 1);
  // The header line alone is enough for a section to count as present.
  ASSERT_EQ(table.HasSection(), 1);
  DWORD fields = 0;
  // 0x2000100 becomes 0xA700: the media bit goes, copies stay, and the built-in merges add
  // collate, both resolution bits and bin.
  ASSERT_EQ(table.ComputeFields(kMediaType | kCopies, 0, &fields), kDmeOk);
  EXPECT_EQ(fields, kCopies | kCollate | kPrintQuality | kYResolution | kDefaultSource);
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  devmode.dmDefaultSource = 14;
  devmode.dmMediaType = 40;
  table.MapWindowsValues(&devmode, sizeof devmode);
  EXPECT_EQ(devmode.dmDefaultSource, 14);
  EXPECT_EQ(devmode.dmMediaType, 40u);
}

TEST_F(DmeTableTest, WithoutTheFileOrTheSectionThereIsNoEmulation) {
  // Section 12 begins with the digit of the section asked for, so a comparison of prefixes would
  // take it for section 1, and 15 would then read as 1.
  const std::string other = "[Log]\r\nLog=0\r\n[DME,12]\r\nbin.TRAY1=15\r\n";
  const std::u16string withoutSection = Config("other.cfg", &other);
  EXPECT_EQ(DmeLoadTable(withoutSection, 1), nullptr);
  CDmeTable table(withoutSection, 1);
  EXPECT_TRUE(table.IsLoaded());
  EXPECT_EQ(table.HasSection(), 0);
  EXPECT_EQ(table.Lookup(kDmeBin, 15), 15u);

  // DmeLoadTable returns null for a missing file as it does for a missing section; the class keeps
  // them apart, with IsLoaded false here and true above.
  EXPECT_EQ(DmeLoadTable(u"C:\\dme\\missing.cfg", 1), nullptr);
  EXPECT_FALSE(CDmeTable(u"C:\\dme\\missing.cfg", 1).IsLoaded());
  EXPECT_FALSE(CDmeTable(u"", 1).IsLoaded());

  // The raw table belongs to the caller, who gives it back with DmeFreeTable; that call reports
  // false for null.
  DmeTableHead* loaded = DmeLoadTable(Config("dme.cfg"), 1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->entries[kDmeBin].records.back().windowsValue, 31u);
  EXPECT_TRUE(DmeFreeTable(loaded));
  EXPECT_FALSE(DmeFreeTable(nullptr));
}

TEST_F(DmeTableTest, LinesThatAreNotPlainNumbersAreIgnored) {
  const std::string text =
      "[DME,1]\r\nbin.TRAY1=+15\r\nbin.TRAY2=1 5\r\nbin.TRAY3=\r\nbin.TRAY4=0x\r\nbin.AUTO=0XfF\r\n"
      "BIN.PRINTER=20\r\nmedia.merge=0x1g\r\nresolution.merge=0\r\nresolution.merge=-1\r\n";
  CDmeTable table(Config("bad.cfg", &text), 1);
  // A sign makes the line void, so TRAY1 has no pair and 15 comes back unchanged.
  EXPECT_EQ(table.Lookup(kDmeBin, 15), 15u);
  EXPECT_EQ(table.Lookup(kDmeBin, 255), 7u);  // hexadecimal digits in either case
  EXPECT_EQ(table.Lookup(kDmeBin, 20), 259u);  // key names compare without regard to case
  SHORT merge = 0;
  table.GetMerge(kDmeMedia, &merge);
  EXPECT_EQ(merge, 0);
  // The last line of a setting decides: a signed one leaves the built-in value, not the line before.
  table.GetMerge(kDmeResolution, &merge);
  // 1 is the built-in value that also sets the resolution bits for the empty section. Had the
  // earlier line counted, this would be 0.
  EXPECT_EQ(merge, 1);
}

}  // namespace
}  // namespace Qvpf
