#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

class HeaderCliTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    root_ = machine().Root();
    qv::Machine::Close();  // qvhost opens the machine root itself
    const std::string driver = (SamplesBuildDir() / "driver").string();
    const qvhost::test::RunResult added =
        qvhost::test::InstallPrinters(QvhostPath(), root_, {{"printer", "add", "Office", "--driver", driver}});
    ASSERT_EQ(added.status, 0) << added.err;
    ASSERT_EQ(Run({"machine", "set", "clock=2026-12-12T10:30:15"}).status, 0);
  }
  void TearDown() override {
    qv::Machine::Open(root_);
    MachineTest::TearDown();
  }
  qvhost::test::RunResult Run(std::vector<std::string> args) {
    return qvhost::test::RunQvhost(QvhostPath(), root_, args);
  }
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::filesystem::path root_;
};

TEST_F(HeaderCliTest, ShowsEveryByteOfTheHeaderAndTrailerOneLineEach) {
  auto shown = Run({"header", "Office", "--item", "5=QVPC", "--item", "21=jo\x7f\\x\"y\""});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const auto lines = Lines(shown.out);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines.front(), "header");
  // The universal exit's escape byte is shown, and the job mode follows it on the same line.
  EXPECT_EQ(lines[1].rfind("\\x1b%-12345X@PJL ", 0), 0u) << lines[1];
  // Every line of the job text shows its own line end; a backslash cannot pass for an escape.
  const std::string end = lines[1].substr(lines[1].size() - 4) == "\\r\\n" ? "\\r\\n" : "\\n";
  std::size_t trailer = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i] == "trailer") {
      trailer = i;
      continue;
    }
    EXPECT_EQ(lines[i].substr(lines[i].size() - end.size()), end) << lines[i];
  }
  ASSERT_EQ(trailer, lines.size() - 2);
  EXPECT_EQ(lines.back(), "\\x1b%-12345X@PJL EOJ" + end);
  EXPECT_NE(shown.out.find("@PJL SET JOBATTR=\"@CNAM=QVPC\"" + end + "\n"), std::string::npos);
  EXPECT_NE(shown.out.find("@PJL SET JOBATTR=\"@JCRQ=jo\\x7f\\\\x\"y\"\"" + end + "\n"), std::string::npos);
}

TEST_F(HeaderCliTest, ALineBreakInANameSendsNoLineForIt) {
  auto clean = Run({"header", "Office", "--item", "21=jo@example.com"});
  ASSERT_EQ(clean.status, 0) << clean.err;
  auto broken = Run({"header", "Office", "--item", "21=jo@example.com\r\n@PJL SET HOLD=STORE"});
  ASSERT_EQ(broken.status, 0) << broken.err;
  EXPECT_NE(clean.out.find("@JCRQ=jo@example.com"), std::string::npos);
  EXPECT_EQ(broken.out.find("JCRQ"), std::string::npos);
  EXPECT_EQ(broken.out.find("HOLD=STORE"), std::string::npos);
  // Everything else is as it was.
  std::string expected = clean.out;
  const auto at = expected.find("@PJL SET JOBATTR=\"@JCRQ=");
  expected.erase(at, expected.find('\n', at) + 1 - at);
  EXPECT_EQ(broken.out, expected);
}

TEST_F(HeaderCliTest, PagesPerSheetChangeOnlyTheirOwnLine) {
  auto one = Run({"header", "Office"});
  ASSERT_EQ(one.status, 0) << one.err;
  auto four = Run({"header", "Office", "--item", "8=4"});
  ASSERT_EQ(four.status, 0) << four.err;
  const std::string oneUp = "@PJL SET JOBATTR=\"@NLPP=1\"\\n\n";
  const auto at = one.out.find(oneUp);
  ASSERT_NE(at, std::string::npos) << one.out;
  std::string expected = one.out;
  expected.replace(at, oneUp.size(), "@PJL SET JOBATTR=\"@NLPP=N4\"\\n\n");
  EXPECT_EQ(four.out, expected);
}

// The whole header a job on the sample printer carries: its QNT form (no date and time comments, the
// emulation line before the language is entered), the long-edge duplex the sample's ".cfg" presets,
// the settings its stores hold for a job (the stored "Finisher", the site default of "TonerSave", the
// accounting of a machine without the accounting tool ("Standard", kept in printer data), the
// standard "Margins" and the normal "PageLayout", the staple and punch settings, the folding and the
// booklet trim of the DEVMODE's private part), and nothing for features the description does not have.
TEST_F(HeaderCliTest, TheSamplePrintersHeaderIsWhatItsSettingsSay) {
  auto shown = Run({"header", "Office"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "header\n"
            "\\x1b%-12345X@PJL JOB MODE=PRINTER\\n\n"
            "@PJL SET JOBATTR=\"@LUNA=User\"\\n\n"
            "@PJL SET JOBATTR=\"@TRCH=ON\"\\n\n"
            "@PJL SET DUPLEX=ON\\n\n"
            "@PJL SET BINDING=LONGEDGE\\n\n"
            "@PJL SET JOBATTR=\"@MSIP=NORMAL\"\\n\n"
            "@PJL SET JOBATTR=\"@APSP=NORMAL\"\\n\n"
            "@PJL SET RENDERMODE=GRAYSCALE\\n\n"
            "@PJL SET ECONOMODE=ON\\n\n"
            "@PJL SET JOBATTR=\"@IEXT=STANDARD\"\\n\n"
            "@PJL SET JOBATTR=\"@JOEP=\"\\n\n"
            "@PJL SET JOBATTR=\"@DAID=\"\\n\n"
            "@PJL SET JOBATTR=\"@SBKP=OFF\"\\n\n"
            "@PJL SET JOBATTR=\"@BANR=DEVICE\"\\n\n"
            "@PJL SET JOBATTR=\"@NLPP=1\"\\n\n"
            "@PJL SET JOBATTR=\"@JOAU=User\"\\n\n"
            "@PJL SET JOBATTR=\"@CNAM=QVPC\"\\n\n"
            "@PJL SET FINISH=NONE\\n\n"
            "@PJL SET STAPLE=NONE\\n\n"
            "@PJL SET PUNCH=NONE\\n\n"
            "@PJL SET JOBATTR=\"@FOLD=OFF\"\\n\n"
            "@PJL SET JOBATTR=\"@BKLT=OFF\"\\n\n"
            "@PJL SET JOBATTR=\"@TRMR=0\"\\n\n"
            "@PJL SET JOBOFFSET=OFF\\n\n"
            "@PJL SET JOBATTR=\"@OCSN=0\"\\n\n"
            "@PJL SET SLIPSHEET=OFF\\n\n"
            "@PJL SET JOBATTR=\"@EMOD=OFF\"\\n\n"
            "@PJL SET JOBATTR=\"@TABS=OFF\"\\n\n"
            "@PJL SET JOBATTR=\"@MDOC=1\"\\n\n"
            "@PJL SET JOBATTR=\"@TABD=OFF\"\\n\n"
            "@PJL ENTER LANGUAGE=QNT\\n\n"
            "trailer\n"
            "\\x1b%-12345X@PJL EOJ\\n\n");
}

// Each setting given changes only its own lines: the duplex its DUPLEX line, and the staple kept in
// the DEVMODE's private part the FINISH and STAPLE lines.
TEST_F(HeaderCliTest, DuplexAndStapleChangeOnlyTheirOwnLines) {
  auto simplex = Run({"header", "Office", "--set", "Duplex=None"});
  ASSERT_EQ(simplex.status, 0) << simplex.err;
  auto duplex = Run({"header", "Office", "--set", "Duplex=DuplexLongEdge"});
  ASSERT_EQ(duplex.status, 0) << duplex.err;
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from << " in " << text;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  };
  EXPECT_EQ(duplex.out, replaced(simplex.out, "@PJL SET DUPLEX=OFF\\n\n", "@PJL SET DUPLEX=ON\\n\n"));
  // Stapling asks for the finisher, which the sample printer has only once it is installed.
  auto stapled = Run({"header", "Office", "--set", "Duplex=DuplexLongEdge", "--set", "Finisher=Installed", "--set",
                      "StapleInMenu=Staple1"});
  ASSERT_EQ(stapled.status, 0) << stapled.err;
  EXPECT_EQ(stapled.out, replaced(replaced(duplex.out, "@PJL SET FINISH=NONE\\n\n", "@PJL SET FINISH=ON\\n\n"),
                                  "@PJL SET STAPLE=NONE\\n\n", "@PJL SET STAPLE=TOPLEFT\\n\n"));
}

TEST_F(HeaderCliTest, NamesGoOutInTheAnsiCodePageAsAJobCarriesThem) {
  ASSERT_EQ(Run({"machine", "set", "user=J\u00f6rg"}).status, 0);
  auto shown =
      Run({"header", "Office", "--set", "PDLKind=PS", "--document", "Caf\u00e9", "--item", "21=J\u00f6rg@example.com"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_NE(shown.out.find("@PJL SET JOBATTR=\"@LUNA=J\\xf6rg\"\\r\\n\n"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("@PJL SET JOBATTR=\"@JCRQ=J\\xf6rg@example.com\"\\r\\n\n"), std::string::npos) << shown.out;
  // The document name is held to the device's code page (932 on the sample), which has no "\u00e9":
  // it is left out rather than sent as something else.
  EXPECT_EQ(shown.out.find("ACNA"), std::string::npos) << shown.out;
}

// As a job starts, the constraints of its settings are resolved: a job type the administrator
// enforces comes back whatever the job asked for, so the header holds the job.
TEST_F(HeaderCliTest, AnEnforcedJobTypeComesBackAsTheJobStarts) {
  auto plain = Run({"header", "Office", "--set", "JobType=NormalPrint"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out.find("HOLD="), std::string::npos) << plain.out;

  // The same driver again, its ".cfg" enforcing secure printing.
  const std::filesystem::path driver = root_ / "secure-driver";
  std::filesystem::copy(SamplesBuildDir() / "driver", driver);
  const std::filesystem::path config = driver / "qvsample.cfg";
  std::ifstream in(config, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto section = text.find("[DEFAULT]");
  ASSERT_NE(section, std::string::npos);
  const auto lineEnd = text.find('\n', section);
  ASSERT_NE(lineEnd, std::string::npos);
  text.insert(lineEnd + 1, "SECURE_PRINT=1\r\n");
  std::ofstream(config, std::ios::binary | std::ios::trunc) << text;
  ASSERT_EQ(Run({"printer", "add", "Secure", "--driver", driver.string()}).status, 0);

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"header", "Secure"}, {"header", "Secure", "--set", "JobType=NormalPrint"}}) {
    auto shown = Run(args);
    ASSERT_EQ(shown.status, 0) << shown.err;
    EXPECT_NE(shown.out.find("@PJL SET HOLD=STORE\\n\n"), std::string::npos) << shown.out;
  }
}

TEST_F(HeaderCliTest, BadRequestsAreRefused) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"header", "Office", "--set", "Nope=1"}, 2, "error: the device model did not take Nope=1\n"},
      {{"header", "Office", "--set", "PaperSize"}, 2, "error: expected FEATURE=OPTION, got \"PaperSize\"\n"},
      {{"header", "Office", "--item", "34=x"}, 2, "error: expected ITEM=VALUE with ITEM 1 to 33, got \"34=x\"\n"},
      {{"header", "Office", "--item", "x"}, 2, "error: expected ITEM=VALUE with ITEM 1 to 33, got \"x\"\n"},
      {{"header", "Office", "--item", "16=x"}, 2, "error: item 16 is a block of bytes; it cannot be given here\n"},
      {{"header", "Office", "--item", "26=12x"}, 2, "error: item 26 takes a number, got \"12x\"\n"},
      {{"header", "Office", "--item", "8=70000"},
       2,
       "error: item 8 does not hold \"70000\" (out of the item's range)\n"},
      {{"header", "Office", "--item", "17=" + std::string(65, 'x')},
       2,
       "error: item 17 does not hold \"" + std::string(65, 'x') + "\" (longer than the item)\n"},
      {{"header", "Office", "--document", std::string(521, 'd')},
       2,
       "error: the document name is longer than a job's document name can be\n"},
      {{"header", "Office", "--document", "bad\xff"}, 2, "error: the document name is not UTF-8 text: \"bad\xff\"\n"},
      {{"header", "Office", "--item", "21=a\xc3"}, 2, "error: item 21 is not UTF-8 text: \"a\xc3\"\n"},
      {{"header", "Nobody"}, 1, "error: printer \"Nobody\": no such printer, or an invalid printer name (1801)\n"},
  };
  for (const auto& c : cases) {
    auto result = Run(c.args);
    EXPECT_EQ(result.status, c.status) << c.args.back();
    EXPECT_EQ(result.err, c.err) << c.args.back();
    EXPECT_EQ(result.out, "") << c.args.back();
  }
  // A setting the model takes builds the header.
  EXPECT_EQ(Run({"header", "Office", "--set", "PaperSize=A4", "--item", "26=0x7f", "--item", "8=4"}).status, 0);
}

}  // namespace
