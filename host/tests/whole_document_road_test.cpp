// A document printed as a user prints it, with everything switched on at once: a text watermark,
// a header and a footer, pages per sheet, duplex, a staple, a front cover and an insert, and the
// user's name for the job-monitor record, on the Unidrv core (the printer's picture of the sheets
// read on pixels) and on the PostScript core (Ghostscript draws the job). And saved settings
// carried from one printer of the driver to another: both print the same job header.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/tests/picture_files.h"
#include "host/tests/qvhost_runner.h"
#include "host/tests/watermark_pages_per_sheet.h"

namespace {

namespace fs = std::filesystem;
using qvhost::test::Lines;
using qvhost::test::Picture;

constexpr int kDocumentPagesPerSheet = qvhost::test::kWatermarkPagesPerSheet;

constexpr const char* kUnidrv = "QV Office MFP C4500";
constexpr const char* kPostScript = "QV Office MFP C4500 PS";

// The watermark's light red ("Confidential"), as the printer's picture and Ghostscript draw it.
bool WatermarkRed(const std::vector<int>& c) { return c.size() == 3 && c[0] > 200 && c[1] > 60 && c[1] < 200 && c[2] < 200; }

// A cell of the sheet: the part one page of the document is placed in.
struct Cell {
  int left, top, width, height;
};

std::vector<Cell> Cells(const Picture& sheet, int pagesPerSheet) {
  if (pagesPerSheet == 1) return {{0, 0, sheet.width, sheet.height}};
  // Two pages lie side by side on a sheet pictured as it reads; on a sheet pictured upright they lie
  // turned, one above the other, the first below (the sheet is turned clockwise to read them).
  if (sheet.width > sheet.height) {
    const int half = sheet.width / 2;
    return {{0, 0, half, sheet.height}, {half, 0, sheet.width - half, sheet.height}};
  }
  const int half = sheet.height / 2;
  return {{0, half, sheet.width, sheet.height - half}, {0, 0, sheet.width, half}};
}

// The watermark's box in a cell: around the cell's centre, within 45% of its shorter side.
bool InWatermarkBox(const Cell& cell, int x, int y) {
  const double reach = 0.45 * std::min(cell.width, cell.height);
  return std::abs(x - (cell.left + cell.width / 2.0)) <= reach && std::abs(y - (cell.top + cell.height / 2.0)) <= reach;
}

struct RedCount {
  std::vector<int> inBoxes;  // one a cell
  int outside = 0;
};

RedCount CountWatermarkRed(const Picture& sheet, int pagesPerSheet) {
  const std::vector<Cell> cells = Cells(sheet, pagesPerSheet);
  RedCount count{std::vector<int>(cells.size(), 0), 0};
  for (int y = 0; y < sheet.height; ++y)
    for (int x = 0; x < sheet.width; ++x) {
      if (!WatermarkRed(sheet.At(x, y))) continue;
      bool boxed = false;
      for (std::size_t i = 0; i < cells.size() && !boxed; ++i)
        if (InWatermarkBox(cells[i], x, y)) {
          ++count.inBoxes[i];
          boxed = true;
        }
      count.outside += !boxed;
    }
  return count;
}

class WholeDocumentRoadTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  void SetUp() override {
    SamplePrinterCliTest::SetUp();
    if (HasFatalFailure()) return;
    const std::string driver = (SamplesBuildDir() / "driver").string();
    ASSERT_EQ(Run({"printer", "add", kPostScript, "--driver", driver, "--core", "ps"}).status, 0);
    ASSERT_EQ(Run({"machine", "set", "user=jane"}).status, 0);
    for (const char* printer : {kUnidrv, kPostScript}) {
      ASSERT_EQ(Run({"model", "set", printer, "Finisher=Installed"}).status, 0);
      ASSERT_EQ(Run({"watermark", "select", printer, "Confidential"}).status, 0);
    }
  }
  // The document's settings on `printer`, with or without its header and footer.
  void ChooseDocumentSettings(const char* printer, bool headerFooter, int pagesPerSheet = kDocumentPagesPerSheet) {
    const std::string on = headerFooter ? "On" : "Off";
    const std::string up = pagesPerSheet == 1 ? "None" : std::to_string(pagesPerSheet) + "Up";
    const auto set = Run({"model", "set", printer, "HFUserNameToPrint=" + on, "HFUserNamePosition=Top",
                          "HFPageNumberToPrint=" + on, "HFPageNumberPosition=Bottom", "Duplex=DuplexLongEdge",
                          "StapleInMenu=Staple1", "MultipleUp=" + up, "pfsst_QPIF_SpecialPages=ON"});
    ASSERT_EQ(set.status, 0) << set.err;
    const auto pages =
        Run({"model", "set-data", printer, "SpecialPagesSummary", (SamplesBuildDir() / "sample.sps").string()});
    ASSERT_EQ(pages.status, 0) << pages.err;
  }
  // Prints the numbered pages (five) on the Unidrv printer; the job's id.
  std::string PrintDocument() {
    const auto printed = Run({"print", kUnidrv, "--script", (SamplesBuildDir() / "pages" / "numbered.qvs").string(),
                              "--document", "Quarterly"});
    EXPECT_EQ(printed.status, 0) << printed.err;
    const std::size_t at = printed.out.find("job: ");
    return at == std::string::npos ? "" : printed.out.substr(at + 5, printed.out.find('\n', at) - at - 5);
  }
  Picture SheetPicture(const std::string& job, int sheet, const std::string& name) {
    const fs::path png = root_ / (name + ".png");
    const auto drawn = Run({"jobs", "page", job, "--sheet", std::to_string(sheet), "--dpi", "50", "--png", png.string()});
    EXPECT_EQ(drawn.status, 0) << drawn.err;
    return qvhost::test::ReadPng(png);
  }
};

TEST_F(WholeDocumentRoadTest, TheUnidrvJobCarriesEverySettingAndItsSheetsShowTheStampsWhereTheSettingsPutThem) {
  ChooseDocumentSettings(kUnidrv, true);
  const std::string job = PrintDocument();
  ASSERT_FALSE(job.empty());

  // The job header: the user for the job-monitor record, the document, duplex and the staple.
  const auto data = Run({"jobs", "show", job, "--data"});
  ASSERT_EQ(data.status, 0) << data.err;
  // The staple goes at the document's top left: on a 2-up sheet, whose pages read across the turned
  // paper, that is the paper's bottom left.
  const char* staple = kDocumentPagesPerSheet == 1 ? "@PJL SET STAPLE=TOPLEFT" : "@PJL SET STAPLE=BOTTOMLEFT";
  for (const char* line : {"@PJL SET JOBATTR=\"@LUNA=jane\"", "@PJL SET JOBATTR=\"@ACNA=Quarterly\"",
                           "@PJL SET DUPLEX=ON", "@PJL SET BINDING=LONGEDGE", staple})
    EXPECT_NE(data.out.find(line), std::string::npos) << line;
  const auto listed = Run({"jobs", "list"});
  EXPECT_NE(listed.out.find("\tQuarterly\tjane\t"), std::string::npos) << listed.out;
  // The front cover and the insert travel in the special pages' ticket ahead of the header.
  const auto ticket = Run({"jobs", "ticket", job});
  ASSERT_EQ(ticket.status, 0) << ticket.err;
  EXPECT_EQ(ticket.out.rfind("cover-front type=print-front", 0), 0u) << ticket.out;
  EXPECT_NE(ticket.out.find("\ninsert after=3 count=1"), std::string::npos) << ticket.out;

  // Five pages, so many sheets (a duplex job's last back face is left to the printer).
  const auto ops = Run({"jobs", "ops", job});
  int sheets = 0;
  for (const std::string& line : Lines(ops.out)) sheets += line.find("\tEc\t") != std::string::npos || line.ends_with("\tEc");
  EXPECT_EQ(sheets, (5 + kDocumentPagesPerSheet - 1) / kDocumentPagesPerSheet) << ops.out;

  // Each page's watermark lies in its own box, and the watermark's red nowhere else.
  const Picture first = SheetPicture(job, 1, "with-header-footer");
  ASSERT_GT(first.width, 0);
  const RedCount red = CountWatermarkRed(first, kDocumentPagesPerSheet);
  for (std::size_t cell = 0; cell < red.inBoxes.size(); ++cell)
    EXPECT_GT(red.inBoxes[cell], 1000 / kDocumentPagesPerSheet) << "cell " << cell;
  EXPECT_EQ(red.outside, 0);

  // The header and the footer: what the same document without them lacks lies along the top and the
  // bottom edge of each page (the user's name above, the page number below), nowhere else.
  ChooseDocumentSettings(kUnidrv, false);
  const std::string plainJob = PrintDocument();
  const Picture plain = SheetPicture(plainJob, 1, "without-header-footer");
  ASSERT_EQ(plain.width, first.width);
  ASSERT_EQ(plain.height, first.height);
  const std::vector<Cell> cells = Cells(first, kDocumentPagesPerSheet);
  int header = 0, footer = 0, elsewhere = 0;
  for (int y = 0; y < first.height; ++y)
    for (int x = 0; x < first.width; ++x) {
      const auto a = first.At(x, y), b = plain.At(x, y);
      if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < 96) continue;
      bool placed = false;
      for (const Cell& cell : cells) {
        if (x < cell.left || x >= cell.left + cell.width || y < cell.top || y >= cell.top + cell.height) continue;
        // Half an inch at 50 dpi: the band the header and the footer print in.
        const int band = 25;
        if (kDocumentPagesPerSheet == 1) {
          if (y < cell.top + band) ++header, placed = true;
          else if (y >= cell.top + cell.height - band) ++footer, placed = true;
        } else if (x < cell.left + band || x >= cell.left + cell.width - band || y < cell.top + band ||
                   y >= cell.top + cell.height - band) {
          ++header, ++footer, placed = true;  // the page lies turned in its cell: any edge
        }
      }
      elsewhere += !placed;
    }
  EXPECT_GT(header, 0);
  EXPECT_GT(footer, 0);
  EXPECT_EQ(elsewhere, 0);
}

TEST_F(WholeDocumentRoadTest, ThePostScriptJobCarriesTheWatermarkThatGhostscriptDraws) {
  ChooseDocumentSettings(kPostScript, true);
  ASSERT_EQ(Run({"model", "set", kPostScript, "PDLKind=PS"}).status, 0);
  const fs::path ps = root_ / "document.ps";
  const auto printed = Run({"print", kPostScript, "--script", (SamplesBuildDir() / "pages" / "numbered.qvs").string(),
                            "--document", "Quarterly", "--ps-job", ps.string()});
  ASSERT_EQ(printed.status, 0) << printed.err;
  const std::string text = qvhost::test::ReadAll(ps);
  const int perSheet = kDocumentPagesPerSheet, sheets = (5 + perSheet - 1) / perSheet;
  EXPECT_NE(text.find("%%Pages: " + std::to_string(sheets) + "\n"), std::string::npos);
  const fs::path ppm = root_ / "page-%d.ppm";
  const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r50 -sOutputFile=" + ppm.string() +
                              " " + ps.string() + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "Ghostscript did not draw " << ps;
  // Each page's watermark in its own cell of the sheet (the last sheet's second cell holds no page).
  for (int sheet = 1; sheet <= sheets; ++sheet) {
    SCOPED_TRACE(sheet);
    const Picture drawn = qvhost::test::ReadPpm(root_ / ("page-" + std::to_string(sheet) + ".ppm"));
    ASSERT_GT(drawn.width, 0);
    const RedCount red = CountWatermarkRed(drawn, perSheet);
    const int pages = std::min(perSheet, 5 - (sheet - 1) * perSheet);
    for (int cell = 0; cell < perSheet; ++cell) {
      if (cell < pages) EXPECT_GT(red.inBoxes[cell], 1000 / perSheet) << "cell " << cell;
      else EXPECT_EQ(red.inBoxes[cell], 0) << "cell " << cell;
    }
    EXPECT_EQ(red.outside, 0);
  }
}

// A setting saved on one printer, exported, imported on another printer of the same driver and
// loaded there: both print the same job header.
TEST_F(WholeDocumentRoadTest, SavedSettingsCarriedToASecondPrinterGiveTheSameJobHeader) {
  constexpr const char* kSecond = "QV Office MFP C4500 Second";
  ASSERT_EQ(Run({"printer", "add", kSecond, "--driver", (SamplesBuildDir() / "driver").string(), "--driver-name",
                 kUnidrv})
                .status,
            0);
  ASSERT_EQ(Run({"model", "set", kSecond, "Finisher=Installed"}).status, 0);
  ASSERT_EQ(Run({"model", "set", kUnidrv, "Duplex=DuplexShortEdge", "PaperSize=A4", "OutputColor=Color",
                 "Resolution=DPI1200", "StapleInMenu=Staple1", "TonerSave=Off", "HFDocNameToPrint=On"})
                .status,
            0);
  const std::string file = "C:\\Users\\Public\\Documents\\road";
  for (const std::vector<std::string>& step :
       {std::vector<std::string>{"ui", "favorites", kUnidrv, "--save", "Road"},
        {"ui", "favorites", kUnidrv, "--export", "Road=" + file},
        {"ui", "favorites", kSecond, "--import", file + ".vqj"},
        {"ui", "favorites", kSecond, "--load", "Road"}}) {
    const auto ran = Run(step);
    ASSERT_EQ(ran.status, 0) << step[3] << ": " << ran.err;
    EXPECT_EQ(ran.out.find("-> false"), std::string::npos) << ran.out;
  }
  const auto first = Run({"header", kUnidrv}), second = Run({"header", kSecond});
  ASSERT_EQ(first.status, 0) << first.err;
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(second.out, first.out);
  // The second printer's header did change: it is not its default any more.
  EXPECT_NE(second.out.find("@PJL SET BINDING=SHORTEDGE"), std::string::npos) << second.out;
}

}  // namespace
