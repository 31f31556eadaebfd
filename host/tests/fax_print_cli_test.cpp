// qvhost print --fax on the sample's direct-fax variant: one job per destination, each with its
// prologue, cover page (cover drawing and text block), the recorded pages and its own trailer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

constexpr char kFax[] = "QV Office MFP C4500 Fax";
// The cover's text block on the fax variant: one 'Dd' a line.
const std::string kCoverText = [] {
  std::string text;
  for (int i = 0; i < 18; ++i) text += "Dd ";
  return text;
}();

class FaxPrintCliTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    root_ = machine().Root();
    qv::Machine::Close();  // qvhost opens the machine root itself
    const qvhost::test::RunResult added = qvhost::test::InstallPrinters(
        QvhostPath(), root_,
        {{"printer", "add", kFax, "--driver", (SamplesBuildDir() / "driver-fax").string()}});
    ASSERT_EQ(added.status, 0) << added.err;
    // A fax job opens the fax library's dialog at its start: the user sends it.
    ASSERT_EQ(Run({"machine", "set", "standin.qvfax.send=Office:0311111111"}).status, 0);
  }
  void TearDown() override {
    qv::Machine::Open(root_);
    MachineTest::TearDown();
  }
  qvhost::test::RunResult Run(const std::vector<std::string>& args) {
    return qvhost::test::RunQvhost(QvhostPath(), root_, args);
  }
  // The job's records as the printer reads them, each without its offset: the operator, a tab and
  // its fields.
  std::vector<std::string> Records(int job) {
    const auto ops = Run({"jobs", "ops", std::to_string(job)});
    EXPECT_EQ(ops.status, 0) << ops.err;
    std::vector<std::string> records;
    for (const std::string& line : qvhost::test::Lines(ops.out)) {
      const std::size_t tab = line.find('\t');
      records.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    }
    return records;
  }
  // The job's operators of interest, one a word: 'Ec', the cover drawing's first path ('Bp'), the
  // text block's 'Dd', end page, and the trailer's job type, page counts and sheet estimate.
  std::string Outline(int job) {
    std::string out;
    bool inCover = false;
    for (const std::string& rest : Records(job)) {
      const std::string kind = rest.substr(0, rest.find('\t'));
      if (kind == "Ec") out += "Ec ", inCover = true;
      else if (kind == "Bp" && inCover) out += "drawing ", inCover = false;
      else if (kind == "Dd") out += "Dd ";
      else if (kind == "FB") out += "FB ", inCover = false;
      for (const std::string item : {"QVJOBINFO JOBTYPE=", "QVJOBINFO PHYSICALPAGES=", "QVJOBINFO LOGICALPAGES=",
                                     "QVJOBINFO ESTIMATEDSHEETS="})
        if (const std::size_t at = rest.find(item); at != std::string::npos)
          out += rest.substr(at + 10, rest.size() - at - 11) + " ";
    }
    return out;
  }

  std::filesystem::path root_;
};

TEST_F(FaxPrintCliTest, EachDestinationGetsAJobWithItsCoverPage) {
  const auto printed = Run({"print", kFax, "--pages", "2", "--document", "Quote", "--fax",
                            "0311111111:Office,0322222222:Branch,0333333333:Depot"});
  ASSERT_EQ(printed.status, 0) << printed.err << printed.out;
  EXPECT_NE(printed.out.find("fax: 1\n"), std::string::npos) << printed.out;
  const auto list = Run({"jobs", "list"});
  const auto lines = qvhost::test::Lines(list.out);
  ASSERT_EQ(lines.size(), 4u) << list.out;  // the header and three jobs named after the document
  for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NE(lines[i].find("\tQuote\t"), std::string::npos) << lines[i];
  // The cover's text block: its labels, the destination's name, number and prefixed name, and the
  // cover settings' fields.
  const std::string job = "Ec drawing " + kCoverText + "FB Ec FB Ec FB JOBTYPE=DIRECTFAX PHYSICALPAGES=3 "
                          "LOGICALPAGES=2 ESTIMATEDSHEETS=2 ";
  for (int id = 1; id <= 3; ++id) {
    EXPECT_EQ(Outline(id), job) << "job " << id;
    const std::string data = Run({"jobs", "show", std::to_string(id), "--data"}).out;
    // The fax variant's job type is Fax: the header sends the job as a fax.
    EXPECT_NE(data.find("@PJL JOB MODE=DIRECTFAX"), std::string::npos) << "job " << id;
    EXPECT_EQ(data.find("MODE=PRINTER"), std::string::npos) << "job " << id;
    for (const char* field : {"Memo", "Routine", "Please reply", "Sales Desk", "555-0100", "555-0199"})
      EXPECT_NE(data.find(field), std::string::npos) << "job " << id << ": " << field;
  }
  const auto third = Run({"jobs", "show", "3", "--data"});
  EXPECT_NE(third.out.find("Depot"), std::string::npos);
  EXPECT_EQ(third.out.find("Office"), std::string::npos);
}

// The job's own cover settings reach its cover page.
TEST_F(FaxPrintCliTest, TheJobsCoverSettingsReachItsCoverPage) {
  const auto printed = Run({"print", kFax, "--fax", "0311111111:Office", "--set", "FaxCoverUrgency=Urgent",
                            "--set", "FaxCoverReply=NoReplyNeeded"});
  ASSERT_EQ(printed.status, 0) << printed.err << printed.out;
  const std::string data = Run({"jobs", "show", "1", "--data"}).out;
  for (const char* field : {"Urgent", "No reply needed"}) EXPECT_NE(data.find(field), std::string::npos) << field;
  for (const char* field : {"Routine", "Please reply"}) EXPECT_EQ(data.find(field), std::string::npos) << field;
}

// The cover drawing goes on the job's paper (Letter here); a cover form the device keeps goes on the
// device data's cover paper (A4, size code 9) as a reference to the form, for every destination.
TEST_F(FaxPrintCliTest, ACoverFormGoesOnTheCoverPaperAndTheDrawingOnTheJobsPaper) {
  auto sheets = [&](int job) {
    std::string out;
    for (const std::string& rest : Records(job))
      if (rest.rfind("Ec\t", 0) == 0 || rest.rfind("Eg\t", 0) == 0) out += rest.substr(3) + "; ";
    return out;
  };
  ASSERT_EQ(Run({"print", kFax, "--fax", "0311:Office,0322:Branch"}).status, 0);
  for (int id = 1; id <= 2; ++id)
    EXPECT_EQ(sheets(id), "mode=1 source=0 size=1; mode=1 source=0 size=1; ") << "job " << id;
  ASSERT_EQ(Run({"print", kFax, "--fax", "0311:Office,0322:Branch", "--set", "FaxCoverForm=C:\\Forms\\COVER1.frm"})
                .status,
            0);
  for (int id = 3; id <= 4; ++id)
    EXPECT_EQ(sheets(id), "mode=1 source=0 size=9; name=\"COVER1\" matrix=1,0,0,1,0,0 k1=0; mode=1 source=0 size=1; ")
        << "job " << id;
}

// With the fax job type the header carries the destinations: each job names its own one only, or
// a device would send every job to every destination.
TEST_F(FaxPrintCliTest, EachJobsHeaderNamesOnlyItsOwnDestination) {
  const auto printed = Run({"print", kFax, "--pages", "1", "--set", "JobType=Fax", "--fax",
                            "0311111111:Office,0322222222:Branch,0333333333"});
  ASSERT_EQ(printed.status, 0) << printed.err << printed.out;
  const std::string expected[] = {"@DESE=0311111111 @DENA=Office ", "@DESE=0322222222 @DENA=Branch ",
                                  "@DESE=0333333333 "};
  for (int id = 1; id <= 3; ++id) {
    const auto data = Run({"jobs", "show", std::to_string(id), "--data"});
    std::string named;
    for (std::size_t at = data.out.find("JOBATTR=\"@DE"); at != std::string::npos;
         at = data.out.find("JOBATTR=\"@DE", at + 1)) {
      const std::size_t from = at + 9;
      named += data.out.substr(from, data.out.find('"', from) - from) + " ";
    }
    EXPECT_EQ(named, expected[id - 1]) << "job " << id;
  }
}

// A name the cover's font has no glyph for still sends the fax: the character prints as '?'.
TEST_F(FaxPrintCliTest, ANameTheCoverFontCannotDrawStillSendsTheFax) {
  for (const char* fax : {"0311:M\u00fcller", "0311:M\u00fcller,0322:Branch"}) {
    const auto printed = Run({"print", kFax, "--fax", fax});
    ASSERT_EQ(printed.status, 0) << fax << printed.err << printed.out;
  }
  const auto lines = qvhost::test::Lines(Run({"jobs", "list"}).out);
  ASSERT_EQ(lines.size(), 4u);
  for (int id = 1; id <= 3; ++id) {
    EXPECT_NE(Run({"jobs", "show", std::to_string(id), "--data"}).out.find(id < 3 ? "M?ller" : "Branch"),
              std::string::npos)
        << "job " << id;
    EXPECT_NE(Outline(id).find("JOBTYPE=DIRECTFAX"), std::string::npos) << "job " << id;
  }
}

// Text in a TrueType font prints in the printer font the substitution table names once the settings
// ask for it (the fax variant's fonts have the glyph tables to print it); by default it is downloaded.
TEST_F(FaxPrintCliTest, ATrueTypeFontPrintsInTheDeviceFontTheTableNames) {
  const std::filesystem::path script = root_ / "text.qvs";
  {
    std::ofstream out(script);
    out << "paper Letter\nfont \"Arial\" 12\ntext 72 100 \"Hello\"\nfont \"Courier New\" 12\ntext 72 130 \"Mono\"\n";
  }
  // The device-font operators of each job: the font chosen ('DA'), and the strings in it.
  auto deviceText = [&](int job) {
    std::string out;
    for (const std::string& rest : Records(job))
      if (rest.rfind("DA\t", 0) == 0 || rest.rfind("DD\t", 0) == 0 || rest.rfind("DC\t", 0) == 0)
        out += rest.substr(0, rest.find_first_of("\t ", 3)) + " ";
    return out;
  };
  // Each job starts with the cover page of the destination the fax dialog gave, its text in font 3.
  ASSERT_EQ(Run({"print", kFax, "--script", script.string()}).status, 0);
  EXPECT_EQ(deviceText(1), "DA\tfont=3 ");
  ASSERT_EQ(Run({"settings", "set", kFax, "TrueTypeFontOutput=Substitute", "DeviceFontChoice=Table"}).status, 0);
  const auto printed = Run({"print", kFax, "--script", script.string()});
  ASSERT_EQ(printed.status, 0) << printed.err;
  // "QV Sans" (font 1) for Arial, "QV Mono" (font 3: its number with bit 1 set) for Courier New.
  EXPECT_EQ(deviceText(2), "DA\tfont=3 DA\tfont=1 DD\tx=501 DA\tfont=3 DC\tx=501 ");
}

TEST_F(FaxPrintCliTest, OneDestinationIsOneJobAndBadDestinationsAreRefused) {
  const auto printed = Run({"print", kFax, "--fax", "0311111111:Office"});
  ASSERT_EQ(printed.status, 0) << printed.err << printed.out;
  EXPECT_EQ(qvhost::test::Lines(Run({"jobs", "list"}).out).size(), 2u);
  EXPECT_EQ(Outline(1), "Ec drawing " + kCoverText + "FB Ec FB JOBTYPE=DIRECTFAX PHYSICALPAGES=2 "
                        "LOGICALPAGES=1 ESTIMATEDSHEETS=2 ");

  std::string tooMany;
  for (int i = 0; i <= 100; ++i) tooMany += (i ? "," : "") + std::to_string(1000 + i);
  // Each refusal names the option and the fault, never the page layout.
  const struct {
    std::string list;
    std::string why;
  } bad[] = {
      {"0311111111,:Nobody", "a destination without a number"},
      {"12:a\"b", "cannot be written in a fax line"},
      {std::string(130, '1'), "a number longer than 129 characters"},
      {"12:" + std::string(130, 'n'), "a name longer than 129 characters"},
      {tooMany, "more than 100 destinations"},
  };
  for (const auto& b : bad) {
    const auto refused = Run({"print", kFax, "--fax", b.list});
    EXPECT_NE(refused.status, 0) << b.why << refused.out;
    EXPECT_NE(refused.err.find("--fax"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find(b.why), std::string::npos) << refused.err;
  }
  EXPECT_EQ(qvhost::test::Lines(Run({"jobs", "list"}).out).size(), 2u);
}

}  // namespace
