// qvhost ui fonts: the font substitution table of the sample printer, from the default that the
// printer's set-up stores to changes a user makes, and stored tables that are damaged.
#include <gtest/gtest.h>

#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

class UiFontsCliTest : public qvhost::test::CliTest {
 protected:
  void Add(const char* core = "unidrv") {
    ASSERT_EQ(Run({"printer", "add", kPrinter, "--driver", (SamplesBuildDir() / "driver").string(), "--core", core})
                  .status,
              0);
  }
  std::string Fonts(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"ui", "fonts", kPrinter};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto run = Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }
  static std::string Section(const std::string& out, const std::string& from, const std::string& to) {
    const auto start = out.find(from);
    const auto end = out.find(to, start);
    return start == std::string::npos ? "<missing>" : out.substr(start, end - start);
  }
  static constexpr const char* kPrinter = "QV Office MFP C4500";
};

// "Arial" QV Sans, "Courier New" QV Mono, "Times New Roman" QVTMS (the device data's font names, or a
// font file the device data lacks), each UTF-16LE with its terminator, then the end mark: 114 bytes.
const std::string kDefaultHex =
    "41007200690061006c000000"                          // Arial
    "510056002000530061006e0073000000"                  // QV Sans
    "43006f007500720069006500720020004e00650077000000"  // Courier New
    "5100560020004d006f006e006f000000"                  // QV Mono
    "540069006d006500730020004e0065007700200052006f006d0061006e000000"  // Times New Roman
    "5100560054004d0053000000"                          // QVTMS
    "0000";

TEST_F(UiFontsCliTest, PrinterSetUpStoresTheDefaultTableAndTheCommandShowsIt) {
  Add();
  const auto size = Run({"printer", "data", "get", kPrinter, "PrinterDriverData", "FontSubTableSize"});
  ASSERT_EQ(size.status, 0) << size.err;
  EXPECT_NE(size.out.find("0x00000072"), std::string::npos) << size.out;
  const std::string out = Fonts();
  EXPECT_EQ(out.substr(0, out.find('\n')), "variant unidrv");
  EXPECT_EQ(Section(out, "device-font choices:", "table:"),
            "device-font choices: 4\n  Do Not Substitute\n  Courier (Printer)\n  Helvetica (Printer)\n"
            "  Times (Printer)\n");
  EXPECT_EQ(Section(out, "table:", "FontSubTable:"),
            "table:\n  Arial = Helvetica (Printer)\n  Courier New = Courier (Printer)\n"
            "  Times New Roman = Times (Printer)\n");
  EXPECT_NE(out.find("  Arial Bold\n"), std::string::npos) << "Unidrv lists full names";
  // Shortened unless --full, so that no line runs to hundreds of characters.
  EXPECT_NE(out.find("FontSubTable: " + kDefaultHex.substr(0, 32) + "... (114 bytes)\nFontSubTableSize: 114\n"),
            std::string::npos)
      << out;
  EXPECT_NE(Fonts({"--full"}).find("FontSubTable: " + kDefaultHex + "\nFontSubTableSize: 114\n"), std::string::npos);
}

TEST_F(UiFontsCliTest, ChangesAreCheckedAndSavedOnlyWhenAsked) {
  Add();
  // Not saved: the stored table stays.
  std::string out = Fonts({"--set", "Arial=Do Not Substitute"});
  EXPECT_EQ(Section(out, "table:", "FontSubTable:").find("Arial ="), std::string::npos);
  EXPECT_NE(out.find("FontSubTableSize: 114\n"), std::string::npos);
  out = Fonts({"--set", "Arial=Do Not Substitute", "--set", "Tahoma Bold=Courier (Printer)", "--save"});
  EXPECT_EQ(Section(out, "table:", "FontSubTable:"),
            "table:\n  Courier New = Courier (Printer)\n  Tahoma Bold = Courier (Printer)\n"
            "  Times New Roman = Times (Printer)\n");
  EXPECT_NE(out.find("FontSubTableSize: 126\n"), std::string::npos) << out;

  struct Bad {
    const char* set;
    const char* error;
  } bad[] = {{"Arial", "give TRUETYPE=DEVICE"},
             {"Wingdings=Courier (Printer)", "\"Wingdings\" is not an installed TrueType font"},
             {"Arial=Nobody", "\"Nobody\" is not one of the device-font choices"}};
  for (const auto& b : bad) {
    const auto run = Run({"ui", "fonts", kPrinter, "--set", b.set, "--save"});
    EXPECT_EQ(run.status, 1) << b.set;
    EXPECT_NE(run.err.find(b.error), std::string::npos) << run.err;
  }
  EXPECT_NE(Fonts().find("FontSubTableSize: 126\n"), std::string::npos) << "a refused change stores nothing";
  EXPECT_NE(Fonts({"--reset", "--full"}).find("FontSubTable: " + kDefaultHex + "\nFontSubTableSize: 114\n"),
            std::string::npos);
}

TEST_F(UiFontsCliTest, DamagedStoredTablesReadOnlyTheirWholeRecords) {
  Add();
  struct Row {
    const char* name;
    const char* hex;
    const char* table;
  } rows[] = {
      // "Arial" QV Sans, then "Tahoma" cut off inside its name.
      {"truncated", "41007200690061006c000000510056002000530061006e0073000000540061006800",
       "table:\n  Arial = Helvetica (Printer)\n"},
      {"odd", "41007200690061006c000000510056002000530061006e0073000000ff", "table:\n  Arial = Helvetica (Printer)\n"},
      {"unterminated", "41007200690061006c00", "table:\n"},
      // An unknown file name maps to an empty display name, which shows no substitute.
      {"unknown file", "41007200690061006c00000058000000", "table:\n"},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(Run({"printer", "data", "set", kPrinter, "PrinterDriverData", "FontSubTable", row.hex, "--type",
                   "REG_BINARY"})
                  .status,
              0)
        << row.name;
    EXPECT_EQ(Section(Fonts(), "table:", "FontSubTable:"), row.table) << row.name;
  }
}

TEST_F(UiFontsCliTest, PScriptAsksTheCoreAndListsThePrintersFonts) {
  Add("ps");
  const std::string out = Fonts();
  EXPECT_EQ(out.substr(0, out.find('\n')), "variant ps");
  EXPECT_EQ(Section(out, "device-font choices:", "table:"),
            "device-font choices: 4\n  Do Not Substitute\n  Courier\n  Helvetica\n  Times-Roman\n");
  EXPECT_EQ(out.find("  Arial Bold\n"), std::string::npos) << "PScript5 lists family names";
  // Every substitute the core answers is one of the printer's fonts listed above.
  EXPECT_EQ(Section(out, "table:", "FontSubTable:"),
            "table: (kept by the core driver, which keeps changes only while this command runs)\n"
            "  Arial = Helvetica\n  Courier New = Courier\n  Times New Roman = Times-Roman\n");
  EXPECT_NE(out.find("FontSubTable: none\n"), std::string::npos) << "the core owns the table";
}

}  // namespace
