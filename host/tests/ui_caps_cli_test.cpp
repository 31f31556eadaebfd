// qvhost ui caps: the settings plug-in's DeviceCapabilities answers on the sample printer, where
// they came from, and the stored entries they leave, value by value.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

class UiCapsCliTest : public qvhost::test::CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    // Every clock reading a second later, so that keys written are soon in the past.
    ASSERT_EQ(Run({"machine", "set", "clock=2026-03-04T10:00:00", "clock.step=1000"}).status, 0);
    ASSERT_EQ(Run({"printer", "add", kPrinter, "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
    const auto path = Run({"printer", "data", "get", kPrinter, "PrinterDriverData", "UserEntrySubPath"});
    ASSERT_EQ(path.status, 0) << path.err;
    userKey_ = "HKCU\\" + path.out.substr(path.out.rfind('\t') + 1);
    userKey_.pop_back();  // the line's end
  }
  std::string Values(const std::string& key) {
    const auto listed = Run({"reg", "query", key});
    EXPECT_EQ(listed.status, 0) << listed.err;
    return listed.out;
  }
  static constexpr const char* kPrinter = "QV Office MFP C4500";
  std::string userKey_;
};

TEST_F(UiCapsCliTest, AnswersAndTheEntriesTheyLeave) {
  // Printer initialisation stored the printer entries: bins come from there at once.
  const auto first = Run({"ui", "caps", kPrinter, "DC_BINS", "DC_ORIENTATION", "DC_NUP", "DC_BOGUS"});
  EXPECT_EQ(first.status, 2);
  EXPECT_EQ(first.err,
            "error: unknown capability \"DC_BOGUS\"; the capabilities: DC_PAPERS DC_PAPERSIZE DC_MINEXTENT "
            "DC_MAXEXTENT DC_BINS DC_DUPLEX DC_BINNAMES DC_ENUMRESOLUTIONS DC_TRUETYPE DC_PAPERNAMES DC_ORIENTATION "
            "DC_COLLATE DC_STAPLE DC_COLORDEVICE DC_NUP\n");
  EXPECT_EQ(first.out, "");
  const auto bins = Run({"ui", "caps", kPrinter, "DC_BINS", "DC_ORIENTATION", "DC_NUP"});
  ASSERT_EQ(bins.status, 0) << bins.err;
  EXPECT_EQ(bins.out,
            "DC_BINS result=6 status=list source=long-entry\n"
            "  entry 1 7\n  entry 2 257\n  entry 3 258\n  entry 4 4\n  entry 5 15\n  entry 6 264\n"
            "DC_ORIENTATION result=90 status=ok source=constant\n"
            "DC_NUP result=1 status=list source=constant\n");
  const auto printerEntry = Run({"printer", "data", "list", kPrinter,
                                 "PrinterDriverData\\DriverSettings\\Capabilities\\DC_BINS_LONGTIME"});
  ASSERT_EQ(printerEntry.status, 0) << printerEntry.err;
  const std::string printerStamp = printerEntry.out.substr(printerEntry.out.rfind('\t') + 1);
  EXPECT_EQ(printerEntry.out.substr(0, printerEntry.out.rfind('\t') + 1),
            "Data\tREG_BINARY\t07000101020104000f000801\nResult\tREG_DWORD\t0x00000006\nUpdateTime\tREG_BINARY\t");
  EXPECT_EQ(printerStamp.size(), 17u);  // eight bytes in hex and the line's end

  // With the user's key the answers leave the user's copies and short entries.
  ASSERT_EQ(Run({"reg", "set", userKey_, "Marker", "1", "--type", "REG_DWORD"}).status, 0);
  const auto asked = Run({"ui", "caps", kPrinter, "DC_PAPERS", "DC_BINS"});
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(asked.out.substr(0, asked.out.find('\n')), "DC_PAPERS result=9 status=list source=model");
  const std::string caps = userKey_ + "\\DriverSettings\\Capabilities\\";
  EXPECT_EQ(Values(caps + "DC_BINS_LONGTIME"), "Data\tREG_BINARY\t07000101020104000f000801\nResult\tREG_DWORD\t0x00000006\n"
                                               "UpdateTime\tREG_BINARY\t" + printerStamp);
  const std::string shortEntry = Values(caps + "DC_PAPERS");
  EXPECT_EQ(shortEntry.substr(0, shortEntry.rfind('\t') + 1),
            "Data\tREG_BINARY\t090008000b000d0001000500070014000001\nResult\tREG_DWORD\t0x00000009\n"
            "UpdateTime\tREG_BINARY\t");
  // A SYSTEMTIME of 2026-03-04 (a Wednesday) 10:00.
  EXPECT_EQ(shortEntry.substr(shortEntry.rfind('\t') + 1, 24), "ea070300030004000a000000");
  EXPECT_EQ(shortEntry.size() - shortEntry.rfind('\t') - 1, 33u);
  // The custom size's name carries variants for the sheet's paper menu: an application sees its plain text.
  const auto names = Run({"ui", "caps", kPrinter, "DC_PAPERNAMES"});
  ASSERT_EQ(names.status, 0) << names.err;
  EXPECT_NE(names.out.find("  entry 9 Custom Size\n"), std::string::npos) << names.out;
}

TEST_F(UiCapsCliTest, RefreshesWriteThePrinterOrTheUserEntries) {
  auto refreshed = Run({"ui", "caps", kPrinter, "--refresh"});
  ASSERT_EQ(refreshed.status, 0) << refreshed.err;
  EXPECT_EQ(refreshed.out, "refreshed printer entries (mode 1)\n");
  // The user's copies live below the user's key of the printer, which nothing has made yet.
  refreshed = Run({"ui", "caps", kPrinter, "--refresh", "--user"});
  ASSERT_EQ(refreshed.status, 0) << refreshed.err;
  EXPECT_EQ(refreshed.out, "no user entries written: the user's key of the printer, " + userKey_ +
                               ", does not exist\n");
  EXPECT_NE(Run({"reg", "query", userKey_}).status, 0);
  ASSERT_EQ(Run({"reg", "set", userKey_, "Marker", "1", "--type", "REG_DWORD"}).status, 0);
  refreshed = Run({"ui", "caps", kPrinter, "--refresh", "--user"});
  ASSERT_EQ(refreshed.status, 0) << refreshed.err;
  EXPECT_EQ(refreshed.out, "refreshed user entries (mode 2)\n");
  const std::string caps = userKey_ + "\\DriverSettings\\Capabilities\\";
  EXPECT_NE(Values(caps + "DC_BINS_LONGTIME").find("Result\tREG_DWORD\t0x00000006\n"), std::string::npos);
  EXPECT_NE(Run({"ui", "caps", "Nobody", "DC_PAPERS"}).status, 0);
}

// The single values tell what the printer has: a duplex unit and a colour imager, and no finisher
// until one is installed in the device options and the printer's entries are refreshed.
TEST_F(UiCapsCliTest, SingleValuesFollowTheDeviceOptions) {
  auto asked = Run({"ui", "caps", kPrinter, "DC_DUPLEX", "DC_STAPLE", "DC_COLORDEVICE", "DC_COLLATE"});
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(asked.out,
            "DC_DUPLEX result=1 status=ok source=long-entry\n"
            "DC_STAPLE result=0 status=ok source=long-entry\n"
            "DC_COLORDEVICE result=1 status=ok source=long-entry\n"
            "DC_COLLATE result=1 status=ok source=constant\n");
  const auto set = Run({"settings", "set", kPrinter, "Finisher=Installed"});
  ASSERT_EQ(set.status, 0) << set.err;
  ASSERT_EQ(Run({"ui", "caps", kPrinter, "--refresh"}).status, 0);
  // The per-user copy of the device options made the user's key: the answer is computed for the
  // user once, and the user's copy of the entry answers after that.
  asked = Run({"ui", "caps", kPrinter, "DC_STAPLE"});
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(asked.out, "DC_STAPLE result=1 status=ok source=model\n");
  asked = Run({"ui", "caps", kPrinter, "DC_STAPLE"});
  EXPECT_EQ(asked.out, "DC_STAPLE result=1 status=ok source=long-entry\n");
}

// The printer refresh writes the printer entries it says it wrote: removed values come back.
TEST_F(UiCapsCliTest, PrinterRefreshRewritesThePrinterEntries) {
  const std::string key = "PrinterDriverData\\DriverSettings\\Capabilities\\DC_BINS_LONGTIME";
  ASSERT_EQ(Run({"printer", "data", "delete", kPrinter, key, "Result"}).status, 0);
  ASSERT_EQ(Run({"printer", "data", "delete", kPrinter, key, "Data"}).status, 0);
  const auto refreshed = Run({"ui", "caps", kPrinter, "--refresh"});
  ASSERT_EQ(refreshed.status, 0) << refreshed.err;
  EXPECT_EQ(refreshed.out, "refreshed printer entries (mode 1)\n");
  const auto entry = Run({"printer", "data", "list", kPrinter, key});
  ASSERT_EQ(entry.status, 0) << entry.err;
  EXPECT_NE(entry.out.find("Data\tREG_BINARY\t07000101020104000f000801\nResult\tREG_DWORD\t0x00000006\n"), std::string::npos)
      << entry.out;
}

// The printer's set-up stores the papers of its default DEVMODE, the same list the model answers,
// custom size (256) included.
TEST_F(UiCapsCliTest, PrinterSetUpStoresThePapersTheModelAnswers) {
  const auto entry = Run({"printer", "data", "list", kPrinter,
                          "PrinterDriverData\\DriverSettings\\Capabilities\\DC_PAPERS_LONGTIME"});
  ASSERT_EQ(entry.status, 0) << entry.err;
  EXPECT_EQ(entry.out.substr(0, entry.out.find("UpdateTime")),
            "Data\tREG_BINARY\t090008000b000d0001000500070014000001\nResult\tREG_DWORD\t0x00000009\n");
  const auto model = Run({"ui", "caps", kPrinter, "DC_PAPERS", "--count-only"});
  ASSERT_EQ(model.status, 0) << model.err;
  EXPECT_EQ(model.out.substr(0, model.out.find(" status")), "DC_PAPERS result=9");
}

// A form added to the spooler's database makes the stored paper answers stale until the printer's
// entries are refreshed, which records the database's new time.
TEST_F(UiCapsCliTest, AnAddedFormHoldsBackThePaperEntriesUntilTheyAreRefreshed) {
  // Each command a minute later: the forms database's time is then in the past for the next one.
  int minute = 0;
  const auto run = [&](const std::vector<std::string>& args) {
    ++minute;
    const std::string clock = "clock=2026-03-04T10:" + std::string(minute < 10 ? "0" : "") + std::to_string(minute) + ":00";
    EXPECT_EQ(Run({"machine", "set", clock}).status, 0);
    const auto result = Run(args);
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  };
  const auto source = [&] {
    const std::string out = run({"ui", "caps", kPrinter, "DC_PAPERS", "--count-only"});
    return out.substr(out.find("source=") + 7);
  };
  run({"forms", "add", "Card 1", "100000", "150000"});
  EXPECT_EQ(source(), "model\n");
  run({"ui", "caps", kPrinter, "--refresh"});
  EXPECT_EQ(source(), "long-entry\n");
  run({"forms", "add", "Card 2", "110000", "160000"});
  EXPECT_EQ(source(), "model\n");
  run({"ui", "caps", kPrinter, "--refresh"});
  EXPECT_EQ(source(), "long-entry\n");
}

// Questions may come with an application's DEVMODE, merged as the core merges it; a file that holds
// no whole DEVMODE is refused.
TEST_F(UiCapsCliTest, QuestionsComeWithAnApplicationsDevmode) {
  const auto file = Root() / "app.devmode";
  std::vector<char> devmode(220, 0);
  devmode[68] = static_cast<char>(220);  // dmSize
  {
    std::ofstream out(file, std::ios::binary);
    out.write(devmode.data(), 10);
  }
  auto asked = Run({"ui", "caps", kPrinter, "DC_ORIENTATION", "--devmode", file.string()});
  EXPECT_EQ(asked.status, 2);
  EXPECT_NE(asked.err.find("does not hold a whole DEVMODE"), std::string::npos) << asked.err;
  asked = Run({"ui", "caps", kPrinter, "DC_ORIENTATION", "--devmode", (Root() / "missing").string()});
  EXPECT_EQ(asked.status, 2);
  EXPECT_NE(asked.err.find("cannot read"), std::string::npos) << asked.err;
  {
    std::ofstream out(file, std::ios::binary);
    out.write(devmode.data(), static_cast<std::streamsize>(devmode.size()));
  }
  // A public part alone: the core's defaults and the plug-in's default part fill in the rest. The
  // papers come from the model set up for the count question just before.
  asked = Run({"ui", "caps", kPrinter, "DC_PAPERS", "DC_DUPLEX", "--devmode", file.string()});
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(asked.out,
            "DC_PAPERS result=9 status=list source=kept\n"
            "  entry 1 9\n  entry 2 8\n  entry 3 11\n  entry 4 13\n  entry 5 1\n  entry 6 5\n  entry 7 7\n"
            "  entry 8 20\n  entry 9 256\n"
            "DC_DUPLEX result=1 status=ok source=long-entry\n");
  EXPECT_NE(Run({"ui", "caps", kPrinter, "--refresh", "--devmode", file.string()}).status, 0);
}

// What the PostScript core is not answered, with the E_NOTIMPL the core then gets, and the extents'
// result word read as width and length.
TEST_F(UiCapsCliTest, UnansweredIndicesAndExtentsAreShownAsTheCoreSeesThem) {
  ASSERT_EQ(Run({"printer", "add", "PS", "--core", "ps", "--driver", (SamplesBuildDir() / "driver").string()}).status,
            0);
  const auto ps = Run({"ui", "caps", "PS", "DC_BINS", "DC_COLORDEVICE"});
  ASSERT_EQ(ps.status, 0) << ps.err;
  EXPECT_EQ(ps.out,
            "DC_BINS not-answered status=not-implemented\nDC_COLORDEVICE not-answered status=not-implemented\n");
  const auto extents = Run({"ui", "caps", kPrinter, "DC_MINEXTENT", "DC_MAXEXTENT"});
  ASSERT_EQ(extents.status, 0) << extents.err;
  EXPECT_EQ(extents.out,
            "DC_MINEXTENT result=137626648 status=ok source=long-entry\n  width 1048 length 2100\n"
            "DC_MAXEXTENT result=275254170 status=ok source=long-entry\n  width 2970 length 4200\n");
}

// The paper sizes in tenths of a millimetre are those of the forms: the description's master units
// (A4 is 9921 x 14031 of 1/1200 inch) give a size a few micrometres short, which is not cut off.
TEST_F(UiCapsCliTest, PaperSizesAreTheFormsTenthsOfAMillimetre) {
  const auto sizes = Run({"ui", "caps", kPrinter, "DC_PAPERSIZE"});
  ASSERT_EQ(sizes.status, 0) << sizes.err;
  EXPECT_EQ(sizes.out,
            "DC_PAPERSIZE result=9 status=list source=kept\n"
            "  entry 1 2100 2970\n  entry 2 2970 4200\n  entry 3 1480 2100\n  entry 4 1820 2570\n"
            "  entry 5 2159 2794\n  entry 6 2159 3556\n  entry 7 1841 2667\n  entry 8 1048 2413\n"
            "  entry 9 2100 2970\n");
}

// Without names, every capability the plug-in serves on the printer's core is asked, in index order.
// The PostScript sample's description has no custom page size, so the plug-in leaves its paper
// questions to the core driver: those say not-answered, as they do when asked by name.
TEST_F(UiCapsCliTest, WithoutNamesEveryServedCapabilityIsAsked) {
  ASSERT_EQ(Run({"printer", "add", "PS", "--core", "ps", "--driver", (SamplesBuildDir() / "driver").string()}).status,
            0);
  struct Case {
    const char* printer;
    std::vector<std::string> answers;  // "NAME result" or "NAME not-answered", in the order asked
  } cases[] = {
      {kPrinter,
       {"DC_PAPERS result", "DC_PAPERSIZE result", "DC_MINEXTENT result", "DC_MAXEXTENT result", "DC_BINS result",
        "DC_DUPLEX result", "DC_BINNAMES result", "DC_ENUMRESOLUTIONS result", "DC_TRUETYPE result",
        "DC_PAPERNAMES result", "DC_ORIENTATION result", "DC_COLLATE result", "DC_STAPLE result",
        "DC_COLORDEVICE result", "DC_NUP result"}},
      {"PS",
       {"DC_PAPERS not-answered", "DC_PAPERSIZE not-answered", "DC_DUPLEX result", "DC_PAPERNAMES not-answered",
        "DC_COLLATE result", "DC_STAPLE result"}},
  };
  for (const auto& c : cases) {
    const auto all = Run({"ui", "caps", c.printer});
    ASSERT_EQ(all.status, 0) << all.err;
    std::vector<std::string> answers;
    for (const auto& line : qvhost::test::Lines(all.out)) {
      if (line.rfind("  ", 0) == 0) continue;
      const auto space = line.find(' ');
      const auto word = line.find_first_of(" =", space + 1);
      answers.push_back(line.substr(0, word));
    }
    EXPECT_EQ(answers, c.answers) << c.printer << ":\n" << all.out;
  }
  // A question left to the core is so whether asked alone or in the listing.
  const auto paper = Run({"ui", "caps", "PS", "DC_PAPERS"});
  ASSERT_EQ(paper.status, 0) << paper.err;
  EXPECT_EQ(paper.out, "DC_PAPERS not-answered status=not-implemented\n");
}

// A stored entry whose "Data" holds another number of entries than its "Result" says is not used,
// not even for the count: the count would size the buffer that the model then fills.
TEST_F(UiCapsCliTest, AnEntryWhoseDataDisagreesWithItsCountIsNotUsedForTheCount) {
  const std::string key = "PrinterDriverData\\DriverSettings\\Capabilities\\DC_BINS_LONGTIME";
  ASSERT_EQ(Run({"printer", "data", "set", kPrinter, key, "Result", "2", "--type", "REG_DWORD"}).status, 0);
  const auto counted = Run({"ui", "caps", kPrinter, "DC_BINS", "--count-only"});
  ASSERT_EQ(counted.status, 0) << counted.err;
  EXPECT_EQ(counted.out, "DC_BINS result=6 status=list source=model\n");
  // The question with a buffer gets what the model gave the count question just before.
  const auto asked = Run({"ui", "caps", kPrinter, "DC_BINS"});
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_EQ(asked.out,
            "DC_BINS result=6 status=list source=kept\n"
            "  entry 1 7\n  entry 2 257\n  entry 3 258\n  entry 4 4\n  entry 5 15\n  entry 6 264\n");
}

}  // namespace
