// Jobs whose pages are recorded and printed later, through the sample printer: booklet faces in
// signature order and a poster page in its tiles. Each page of the numbered script fills a square
// with the colour k 0 0, so the fills on a sheet tell which pages it carries.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

class PageGroupsCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  const std::string printer_ = "QV Office MFP C4500";

  // The tab-separated fields of a job's records.
  std::vector<std::vector<std::string>> Ops(const std::string& job) {
    const auto shown = Run({"jobs", "ops", job});
    EXPECT_EQ(shown.status, 0) << shown.err;
    std::vector<std::vector<std::string>> out;
    for (const std::string& line : qvhost::test::Lines(shown.out)) {
      std::vector<std::string> fields;
      std::istringstream in(line);
      for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
      if (fields.size() >= 2) out.push_back(fields);
    }
    return out;
  }

  // "[1] [2 3]": per sheet face, the pages whose squares it fills, from the listing by sheet.
  std::string FacePages(const std::string& job) {
    const auto shown = Run({"jobs", "ops", job, "--sheets"});
    EXPECT_EQ(shown.status, 0) << shown.err;
    std::string out;
    for (const std::string& line : qvhost::test::Lines(shown.out)) {
      if (line.rfind("face ", 0) == 0) out += out.empty() ? "[" : "] [";
      const std::string page = "  page colour 0000";
      if (line.rfind(page, 0) == 0) {
        if (out.back() != '[') out += " ";
        out += std::to_string(std::stoi(line.substr(page.size(), 2), nullptr, 16));
      }
    }
    return out.empty() ? out : out + "]";
  }

  std::string Numbered() const { return (SamplesDir() / "pages" / "numbered.qvs").string(); }
};

// A file the job cannot write asks the user in the installation's words; OK goes on, and Cancel stops
// the job, the error quoting the box. A job that fails later for another reason does not blame a box
// the user answered OK, nor does a job stopped at its second box quote its first.
TEST_F(PageGroupsCliTest, AFileTheJobCannotWriteAsksAndCancelStopsTheJobSayingSo) {
  std::ofstream(root_ / "drive_c" / "file") << "x";
  const std::string workFile =
      "The print work file cannot be written.\\nCheck that drive C has enough free space.\\n\\nClick OK to try "
      "again, or Cancel to stop printing.";
  const std::string folder =
      "The folder for the copy of this job cannot be created.\\n\\nClick OK to print without the copy, or Cancel "
      "to stop printing.";
  const struct {
    const char* name;
    std::vector<std::string> print;
    const char* fault;
    const char* answer;
    std::string error;  // empty when the job prints
    std::string box;    // text and caption as `calls list` shows them
    const char* printerFault = "";  // "fault.writeprinter"
  } cases[] = {
      {"the page work file, OK", {"--pages", "2", "--set", "ReverseOrder=On"}, "QVP*.tmp:1", "IDOK", "",
       workFile + "\tPrint Work File"},
      {"the page work file, Cancel", {"--pages", "2", "--set", "ReverseOrder=On"}, "QVP*.tmp:1", "IDCANCEL",
       "error: page 1: the job stopped after the driver's message \"" + workFile + "\"\n",
       workFile + "\tPrint Work File"},
      {"the page work file, OK, then the spooler's write", {"--pages", "2", "--set", "ReverseOrder=On"},
       "QVP*.tmp:1", "IDOK", "error: EndDoc: write fault (29)\n", workFile + "\tPrint Work File", "2"},
      {"the form's folder, Cancel",
       {"--pages", "1", "--set", "FormRegistration=On", "--set", "FormRegistrationName=LOGO", "--set",
        "FormFolder=C:\\file\\x"},
       nullptr, "IDCANCEL", "error: EndDoc: the job stopped after the driver's message \"" + folder + "\"\n",
       folder + "\tCopy to Folder"},
      {"the page work file, OK, then the form's folder, Cancel",
       {"--pages", "1", "--set", "FormRegistration=On", "--set", "FormRegistrationName=LOGO", "--set",
        "FormFolder=C:\\file\\x"},
       "QVP*.tmp:1", "IDOK,IDCANCEL", "error: EndDoc: the job stopped after the driver's message \"" + folder + "\"\n",
       workFile + "\tPrint Work File\n" + folder + "\tCopy to Folder"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Run({"calls", "clear"}).status, 0);
    ASSERT_EQ(Run({"machine", "set", std::string("fault.writefile=") + (c.fault ? c.fault : ""),
                   std::string("fault.writeprinter=") + c.printerFault, std::string("script.messagebox=") + c.answer})
                  .status,
              0);
    std::vector<std::string> args = {"print", printer_};
    args.insert(args.end(), c.print.begin(), c.print.end());
    const auto printed = Run(args);
    EXPECT_EQ(printed.status, c.error.empty() ? 0 : 1) << c.name << "\n" << printed.err;
    EXPECT_EQ(printed.err, c.error) << c.name;
    std::string boxes;
    for (const std::string& line : qvhost::test::Lines(Run({"calls", "list"}).out)) {
      if (line.rfind("MessageBoxW\t", 0) != 0) continue;
      std::size_t at = 0;  // past the name, the style and the two counts
      for (int field = 0; field < 4; ++field) at = line.find('\t', at) + 1;
      boxes += line.substr(at) + "\n";
    }
    EXPECT_EQ(boxes, c.box + "\n") << c.name;
  }
}

TEST_F(PageGroupsCliTest, ABookletOfFivePagesPrintsFourFacesInTheSignatureOrder) {
  ASSERT_EQ(Run({"model", "set", printer_, "PageLayout=Booklet"}).status, 0);
  const auto printed = Run({"print", printer_, "--script", Numbered()});
  ASSERT_EQ(printed.status, 0) << printed.err;
  // The sample does not stack booklets face up: the signature comes from its outer sheet, the
  // cover's face first; the missing pages are blank.
  EXPECT_EQ(FacePages("1"), "[1] [2] [3] [4 5]");
  const auto sheets = qvhost::test::Lines(Run({"jobs", "ops", "1", "--sheets"}).out);
  ASSERT_FALSE(sheets.empty());
  EXPECT_EQ(sheets.front(), "face 1 ec mode 1 source 0 size 9") << "A4 from the automatic source, monochrome";
}

TEST_F(PageGroupsCliTest, APosterPageIsPrintedInItsFourTiles) {
  const auto script = root_ / "one.qvs";
  std::ofstream(script) << "paper A4\nbrush 1 0 0\nrect 80 60 30 30\n";
  ASSERT_EQ(Run({"model", "set", printer_, "PageLayout=Poster", "PosterMode=2x2"}).status, 0);
  const auto printed = Run({"print", printer_, "--script", script.string()});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(FacePages("1"), "[1] [1] [1] [1]");
  // Each tile moves the page by its own offset (e, f), whatever scale a pen asks for.
  std::set<std::string> placements;
  for (const auto& r : Ops("1")) {
    if (r[1] != "Aa") continue;
    const std::size_t e = r[2].rfind(',', r[2].rfind(',') - 1);
    placements.insert(r[2].substr(e + 1));
  }
  EXPECT_EQ(placements.size(), 4u);
}

// Collated copies made by the driver: the whole job again for each copy.
TEST_F(PageGroupsCliTest, CollatedCopiesRepeatTheRecordedJob) {
  ASSERT_EQ(Run({"model", "set", printer_, "Duplex=None", "Copies=3", "Collate=On"}).status, 0);
  const auto attributes = qvhost::test::Lines(Run({"render", "attr", printer_, "12", "18"}).out);
  ASSERT_EQ(attributes.size(), 2u);
  EXPECT_EQ(attributes[0].rfind("12 source model type 2 value 3", 0), 0u) << attributes[0];
  EXPECT_EQ(attributes[1].rfind("18 source model type 3 value 1", 0), 0u) << attributes[1];
  const auto script = root_ / "two.qvs";
  std::ofstream(script) << "paper A4\nbrush 1 0 0\nrect 80 60 30 30\npage\nbrush 2 0 0\nrect 80 60 30 30\n";
  const auto printed = Run({"print", printer_, "--script", script.string()});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(FacePages("1"), "[1] [2] [1] [2] [1] [2]");
}

// Reverse order and a blank cover sheet from its own tray, as the printer's settings ask for them.
TEST_F(PageGroupsCliTest, ReverseOrderAndABlankCoverSheetFollowThePrintersSettings) {
  const struct {
    std::vector<std::string> settings;
    std::string faces;
    std::string firstSource;  // the bypass tray the cover sheet comes from is source 1 of the device
  } cases[] = {
      {{"ReverseOrder=On", "Copies=3", "Collate=On"}, "[2] [1] [2] [1] [2] [1]", "source 0"},
      {{"ReverseOrder=Off", "Copies=1", "CoverSheet=Blank"}, "[] [1] [2]", "source 1"},
      {{"CoverSheet=Blank", "ReverseOrder=On"}, "[2] [1] []", "source 0"},
  };
  const auto script = root_ / "two.qvs";
  std::ofstream(script) << "paper A4\nbrush 1 0 0\nrect 80 60 30 30\npage\nbrush 2 0 0\nrect 80 60 30 30\n";
  int job = 0;
  for (const auto& c : cases) {
    std::vector<std::string> set = {"model", "set", printer_, "Duplex=None"};
    set.insert(set.end(), c.settings.begin(), c.settings.end());
    ASSERT_EQ(Run(set).status, 0) << c.faces;
    const auto printed = Run({"print", printer_, "--script", script.string()});
    ASSERT_EQ(printed.status, 0) << printed.err;
    const std::string id = std::to_string(++job);
    EXPECT_EQ(FacePages(id), c.faces);
    const auto sheets = qvhost::test::Lines(Run({"jobs", "ops", id, "--sheets"}).out);
    ASSERT_FALSE(sheets.empty());
    EXPECT_EQ(sheets[0], "face 1 ec mode 1 " + c.firstSource + " size 9") << c.faces;
  }
}

// A page sent without any drawing still prints as a blank face, unless blank pages are skipped.
TEST_F(PageGroupsCliTest, SkippedBlankPagesLeaveNoFace) {
  const auto script = root_ / "gap.qvs";
  std::ofstream(script) << "paper A4\nbrush 1 0 0\nrect 80 60 30 30\npage\npage\nbrush 3 0 0\nrect 80 60 30 30\n";
  int job = 0;
  for (const auto& [setting, faces] : {std::pair<std::string, std::string>{"SkipBlankPages=Off", "[1] [] [3]"},
                                       {"SkipBlankPages=On", "[1] [3]"}}) {
    ASSERT_EQ(Run({"model", "set", printer_, "Duplex=None", setting}).status, 0);
    const auto printed = Run({"print", printer_, "--script", script.string()});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(FacePages(std::to_string(++job)), faces) << setting;
  }
  // Only blank pages: nothing is left to send, and the job says so instead of failing at its end.
  const auto blank = root_ / "blank.qvs";
  std::ofstream(blank) << "paper A4\npage\n";
  const auto printed = Run({"print", printer_, "--script", blank.string()});
  EXPECT_EQ(printed.status, 1);
  EXPECT_EQ(printed.err.find("EndDoc"), std::string::npos) << printed.err;
  EXPECT_NE(printed.err.find("no data"), std::string::npos) << printed.err;
}

// A booklet of 10 pages in automatic sets of at most 2 sheets: a set of 2 sheets (pages 1-8), then
// one of 1 sheet (pages 9 and 10, the rest of its faces blank).
TEST_F(PageGroupsCliTest, ABookletInAutomaticSetsFoldsEachSetOnItsOwn) {
  ASSERT_EQ(Run({"model", "set", printer_, "PageLayout=Booklet", "BookletSets=Automatic", "BookletSetSheets=Sheets2"})
                .status,
            0);
  const auto script = root_ / "ten.qvs";
  std::ofstream out(script);
  out << "paper A4\n";
  for (int k = 1; k <= 10; ++k) out << (k > 1 ? "page\n" : "") << "brush " << k << " 0 0\nrect 80 60 30 30\n";
  out.close();
  const auto printed = Run({"print", printer_, "--script", script.string()});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(FacePages("1"), "[8 1] [2 7] [6 3] [4 5] [9] [10]");
}

// Creep moves the pages of the outer sheets further from the fold than those of the inner ones, as
// the booklet is folded, whichever end of it the printer takes first.
TEST_F(PageGroupsCliTest, BookletCreepGrowsTowardsTheOutsideInEitherPrintingOrder) {
  const auto script = root_ / "eight.qvs";
  std::ofstream out(script);
  out << "paper A4\n";
  for (int k = 1; k <= 8; ++k) out << (k > 1 ? "page\n" : "") << "brush " << k << " 0 0\nrect 80 60 30 30\n";
  out.close();
  int job = 0;
  for (const std::string order : {"ReverseOrder=Off", "ReverseOrder=On"}) {
    ASSERT_EQ(Run({"model", "set", printer_, "PageLayout=Booklet", "BookletCreep=On", order}).status, 0);
    const auto printed = Run({"print", printer_, "--script", script.string()});
    ASSERT_EQ(printed.status, 0) << printed.err;
    // Each page's 'Aa' offset along the paper's length, found by the colour of its square.
    std::map<int, double> along;
    double last = 0;
    for (const auto& r : Ops(std::to_string(++job))) {
      if (r[1] == "Aa") last = std::stod(r[2].substr(r[2].rfind(',') + 1));
      const std::string fill = "target=2 space=4 colour=0000";
      if (r[1] == "AM" && r.size() > 2 && r[2].rfind(fill, 0) == 0)
        along[std::stoi(r[2].substr(fill.size()), nullptr, 16)] = last;
    }
    ASSERT_EQ(along.size(), 8u) << order;
    // The two pages of a sheet's face lie either side of the fold: the further apart, the more creep.
    const auto spread = [&](int a, int b) { return std::abs(along[a] - along[b]); };
    EXPECT_GT(spread(1, 8), spread(4, 5) + 0.5) << order << ": the outer sheet against the inner";
    EXPECT_GT(spread(2, 7), spread(3, 6) + 0.5) << order;
    EXPECT_NEAR(spread(1, 8), spread(2, 7), 1e-3) << order << ": the two faces of one sheet";
  }
}

// A printed cover from its tray (when the device picks trays by paper size), a blank sheet inserted
// before the second sheet and a back cover, as the printer's settings ask for them; a reversed
// duplex job of an odd page count keeps each sheet's two faces together.
TEST_F(PageGroupsCliTest, CoversInsertsAndBlankBackFacesFollowThePrintersSettings) {
  // The trays' codes in 'Ec': 0 automatic, 1 Tray 1 and the bypass tray, 2 Tray 2.
  const struct {
    std::vector<std::string> settings;
    std::vector<std::string> attributes;
    std::string faces, sources;
  } cases[] = {
      {{"Duplex=None", "InputBin=FormSource", "CoverSheet=Printed", "CoverSheetTray=Tray2", "BackCoverSheet=On",
        "InsertSheets=On", "InsertBeforeSheet=Sheet2", "SecondInsertBeforeSheet=Sheet4"},
       {"13 source model type 3 value 15", "332 source model type 3 value 1", "333 source model type 3 value 258",
        "405 source model type 3 value 1", "406 source model type 3 value 1", "1834 source model type 3 value 2",
        "1835 source model type 3 value 4"},
       "[1] [] [2] [3] [] [4] [5] []", "2 1 1 1 1 1 1 1"},
      {{"InputBin=Auto", "CoverSheet=Blank"},
       {"13 source model type 3 value 7", "332 source model type 3 value 2"},
       "[] [1] [] [2] [3] [] [4] [5] []", "2 0 1 0 0 1 0 0 1"},
      {{"Duplex=DuplexLongEdge", "CoverSheet=None", "BackCoverSheet=Off", "InsertSheets=Off", "ReverseOrder=On"},
       {"16 source model type 3 value 2", "1312 source model type 3 value 1"},
       "[] [5] [4] [3] [2] [1]", "0 0 0 0 0 0"},
  };
  int job = 0;
  for (const auto& c : cases) {
    std::vector<std::string> set = {"model", "set", printer_};
    set.insert(set.end(), c.settings.begin(), c.settings.end());
    ASSERT_EQ(Run(set).status, 0) << c.faces;
    std::vector<std::string> attr = {"render", "attr", printer_};
    for (const std::string& a : c.attributes) attr.push_back(a.substr(0, a.find(' ')));
    const auto read = qvhost::test::Lines(Run(attr).out);
    ASSERT_EQ(read.size(), c.attributes.size());
    for (std::size_t i = 0; i < read.size(); ++i) EXPECT_EQ(read[i].rfind(c.attributes[i], 0), 0u) << read[i];
    const auto printed = Run({"print", printer_, "--script", Numbered()});
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_EQ(FacePages(std::to_string(++job)), c.faces);
    std::string sources;
    for (const std::string& line : qvhost::test::Lines(Run({"jobs", "ops", std::to_string(job), "--sheets"}).out)) {
      const std::size_t at = line.find(" source ");
      if (line.rfind("face ", 0) == 0 && at != std::string::npos)
        sources += (sources.empty() ? "" : " ") + line.substr(at + 8, line.find(' ', at + 8) - at - 8);
    }
    EXPECT_EQ(sources, c.sources) << c.faces;
  }
}

// Automatic colour: each 2-up sheet is sent in colour only when one of its pages has colour (here a
// photograph beside a grey square), and in monochrome when its pages are grey.
TEST_F(PageGroupsCliTest, AnAutomaticColourSheetIsSentInColourOnlyWhenItsPagesHaveColour) {
  ASSERT_EQ(Run({"model", "set", printer_, "OutputColor=Auto", "MultipleUp=2Up", "Duplex=None"}).status, 0);
  const auto attributes = qvhost::test::Lines(Run({"render", "attr", printer_, "270", "1289"}).out);
  ASSERT_EQ(attributes.size(), 2u);
  EXPECT_NE(attributes[0].find(" value 3 "), std::string::npos) << attributes[0];
  EXPECT_NE(attributes[1].find(" value 1 "), std::string::npos) << attributes[1];
  std::filesystem::copy_file(SamplesDir() / "pages" / "photo.jpg", root_ / "photo.jpg");
  const auto script = root_ / "auto.qvs";
  std::ofstream(script) << "paper A4\nbrush 128 128 128\nrect 80 60 30 30\npage\nimage photo.jpg 80 60 200 150\n"
                           "page\nbrush 100 100 100\nrect 80 60 30 30\npage\nbrush 50 50 50\nrect 80 60 30 30\n";
  const auto printed = Run({"print", printer_, "--script", script.string()});
  ASSERT_EQ(printed.status, 0) << printed.err;
  std::vector<std::string> faces;
  for (const std::string& line : qvhost::test::Lines(Run({"jobs", "ops", "1", "--sheets"}).out))
    if (line.rfind("face ", 0) == 0) faces.push_back(line);
  EXPECT_EQ(faces, (std::vector<std::string>{"face 1 ec mode 2 source 0 size 9", "face 2 ec mode 1 source 0 size 9"}));
}

// The script's paper joins the printer's settings: a 4-up job stays 4-up with a script.
TEST_F(PageGroupsCliTest, AScriptsJobKeepsThePrintersLayout) {
  ASSERT_EQ(Run({"model", "set", printer_, "MultipleUp=4Up"}).status, 0);
  const auto printed = Run({"print", printer_, "--script", Numbered()});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(FacePages("1"), "[1 2 3 4] [5]");
}

// A form registration: the page goes to the device as the named form, between its start and its end,
// and the folder gets a copy of the job under the form's name.
TEST_F(PageGroupsCliTest, AFormRegistrationSendsThePageAsTheFormAndCopiesItToTheFolder) {
  const auto script = root_ / "form.qvs";
  std::ofstream(script) << "paper A4\nbrush 1 0 0\nrect 80 60 30 30\n";
  ASSERT_EQ(Run({"model", "set", printer_, "FormRegistration=On", "FormRegistrationName=LOGO",
                 "FormFolder=C:\\Forms\\Stored"})
                .status,
            0);
  const auto printed = Run({"print", printer_, "--script", script.string()});
  ASSERT_EQ(printed.status, 0) << printed.err;
  std::vector<std::string> framing;
  for (const auto& r : Ops("1"))
    if (r[1] == "EE" || r[1] == "EF" || r[1] == "Ec" || r[1] == "EB")
      framing.push_back(r[1] + " " + (r.size() > 2 ? r[2] : ""));
  EXPECT_EQ(framing, std::vector<std::string>({"EE name=\"LOGO\"", "Ec mode=1 source=0 size=9", "EF ", "EB "}));
  EXPECT_EQ(FacePages("1"), "[1]");
  const auto copy = root_ / "drive_c" / "Forms" / "Stored" / "LOGO.frm";
  ASSERT_TRUE(std::filesystem::exists(copy));
  EXPECT_NE(printed.out.find("spool size: " + std::to_string(std::filesystem::file_size(copy))), std::string::npos)
      << "the copy is as long as the spooled job: " << printed.out;

  // A form is one page: a job of two is refused whole, saying why, and leaves no copy.
  std::filesystem::remove(copy);
  std::ofstream(script, std::ios::app) << "page\nbrush 2 0 0\nrect 80 60 30 30\n";
  const auto refused = Run({"print", printer_, "--script", script.string()});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("EndDoc: the driver refused the job: a registered form is one sheet; this job has 2 sheets"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(std::filesystem::exists(copy));
}

}  // namespace
