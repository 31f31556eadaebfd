// The PostScript watermark on a PScript5 install of the sample: the pieces qvhost lists, the
// packets a job sends, and the job Ghostscript draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/picture_files.h"
#include "host/tests/qvhost_runner.h"

namespace {

using qvhost::test::Lines;
using qvhost::test::Picture;
using qvhost::test::ReadPng;

constexpr char kPs[] = "QV PS";

class DoceventsWmpsCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  void SetUp() override {
    SamplePrinterCliTest::SetUp();
    ASSERT_EQ(Run({"printer", "add", kPs, "--driver", (SamplesBuildDir() / "driver").string(), "--core", "ps"}).status,
              0);
    // The sample's family writes QNT; on the PostScript core the drawing layer writes PostScript.
    ASSERT_EQ(Run({"model", "set", kPs, "PDLKind=PS"}).status, 0);
    ASSERT_EQ(Run({"watermark", "select", kPs, "Confidential"}).status, 0);
  }
};

TEST_F(DoceventsWmpsCliTest, AJobCarriesThePiecesAndGhostscriptDrawsTheWordOnEveryPage) {
  // The pieces of a page: the procedure on page 0 only, and the foreground block calls it.
  const auto first = Run({"docevents", "wmps", kPs});
  ASSERT_EQ(first.status, 0) << first.err;
  const auto lines = Lines(first.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "piece 102 0");
  EXPECT_EQ(lines[1].rfind("piece 17 ", 0), 0u);
  EXPECT_NE(first.out.find("globaldict /DrawWatermark {\r\n"), std::string::npos);
  EXPECT_NE(first.out.find("\r\n0 792 translate\r\n0.12 -0.12 scale\r\n100 100 4900 6400 rectclip\r\nDrawWatermark\r\n"
                           "grestore\r\n"),
            std::string::npos)
      << first.out.substr(first.out.size() > 400 ? first.out.size() - 400 : 0);
  const auto later = Run({"docevents", "wmps", kPs, "--page", "2", "--set", "wmRepeatOnWholePage=On"});
  ASSERT_EQ(later.status, 0) << later.err;
  EXPECT_EQ(later.out.find("piece 17"), std::string::npos);
  EXPECT_NE(later.out.find("%%DrawWatermark\r\n"), std::string::npos);

  // The job: per page 102, on page 0 17, then 105, each one packet taken by the core.
  const auto wm = root_ / "wm.ps";
  const auto job = Run({"print", kPs, "--pages", "3", "--ps-job", wm.string(), "--events"});
  ASSERT_EQ(job.status, 0) << job.err;
  std::vector<std::string> packets;
  for (const std::string& line : Lines(job.out))
    if (line.find("escape 'oKRS'") != std::string::npos) packets.push_back(line.substr(line.find("escape")));
  ASSERT_EQ(packets.size(), 7u) << job.out;
  const char* expected[] = {"kind 102 page 0 continued 0 text 0", "kind 17 page 0", "kind 105 page 0",
                            "kind 102 page 1 continued 0 text 0", "kind 105 page 1",
                            "kind 102 page 2 continued 0 text 0", "kind 105 page 2"};
  for (std::size_t i = 0; i < packets.size(); ++i) {
    EXPECT_EQ(packets[i].rfind("escape 'oKRS' in 65548 out 0 -> 1 ", 0), 0u) << packets[i];
    EXPECT_NE(packets[i].find(expected[i]), std::string::npos) << packets[i];
  }
  const std::string text = qvhost::test::ReadAll(wm);
  EXPECT_EQ(text.rfind("%!PS-Adobe-3.0\n", 0), 0u);
  EXPECT_NE(text.find("%%Page: 3 3\n"), std::string::npos);

  ASSERT_EQ(std::system("gs --version > /dev/null 2>&1"), 0)
      << "Ghostscript (gs) checks the PostScript output: install the Debian package ghostscript";
  const std::string command = "gs -q -dSAFER -sDEVICE=png16m -r72 -o " + (root_ / "page%d.png").string() + " " +
                              wm.string() + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(n);
    const Picture page = ReadPng(root_ / ("page" + std::to_string(n) + ".png"));
    ASSERT_EQ(page.width, 612);
    ASSERT_EQ(page.height, 792);
    // The frame of the imageable area, 12 points in.
    EXPECT_EQ(page.At(12, 396), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(page.At(306, 12), (std::vector<int>{0, 0, 0}));
    // Light red along the rising diagonal through the centre, none on the falling one away from
    // the word's own thickness.
    auto red = [&](int dx, int dy, int from) {
      int count = 0;
      for (int d = -150; d <= 150; ++d) {
        if (d > -from && d < from) continue;
        const auto c = page.At(306 + d * dx, 396 + d * dy);
        if (c.size() == 3 && c[0] > 200 && c[1] < 200 && c[1] > 60 && c[2] < 200) ++count;
      }
      return count;
    };
    EXPECT_GT(red(1, -1, 0), 60);
    EXPECT_EQ(red(1, 1, 40), 0);
  }
}

bool LightRed(const std::vector<int>& c) { return c.size() == 3 && c[0] > 200 && c[1] < 200 && c[1] > 60 && c[2] < 200; }

// Light red pixels along the diagonal (dx, dy) through (x, y), |d| <= reach, leaving out |d| < from.
int RedAlong(const Picture& page, int x, int y, int dx, int dy, int reach, int from) {
  int count = 0;
  for (int d = -reach; d <= reach; ++d)
    if ((d <= -from || d >= from) && LightRed(page.At(x + d * dx, y + d * dy))) ++count;
  return count;
}

int RedIn(const Picture& page, int top, int bottom) {
  int count = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = 0; x < page.width; ++x) count += LightRed(page.At(x, y));
  return count;
}

TEST_F(DoceventsWmpsCliTest, TwoUpAndLandscapeSheetsShowTheWordWhereTheirPagesAre) {
  ASSERT_EQ(std::system("gs --version > /dev/null 2>&1"), 0)
      << "Ghostscript (gs) checks the PostScript output: install the Debian package ghostscript";
  // The one sheet of a job of `pages` pages printed with `settings`.
  auto sheet = [&](const std::string& name, const char* pages, const std::vector<std::string>& settings) {
    const auto wm = root_ / (name + ".ps");
    std::vector<std::string> args = {"print", kPs, "--pages", pages, "--ps-job", wm.string()};
    for (const std::string& setting : settings) args.insert(args.end(), {"--set", setting});
    const auto job = Run(args);
    EXPECT_EQ(job.status, 0) << job.err;
    const std::string command = "gs -q -dSAFER -sDEVICE=png16m -r72 -o " + (root_ / (name + "-%d.png")).string() +
                                " " + wm.string() + " > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists(root_ / (name + "-2.png"))) << "one sheet";
    return ReadPng(root_ / (name + "-1.png"));
  };
  auto nup = [&](const char* repeat) {
    return sheet(std::string("nup-") + repeat, "2", {"MultipleUp=2Up", std::string("wmRepeatOnWholePage=") + repeat,
                                                "Orientation=Portrait"});
  };
  // Each page turned a quarter into its half of the sheet at 0.647: the word through the half's
  // centre at its full length, rising on the page and so falling left to right on the sheet.
  const Picture off = nup("Off");
  ASSERT_EQ(off.width, 612);
  for (int centre : {198, 594}) {
    SCOPED_TRACE(centre);
    EXPECT_GT(RedAlong(off, 306, centre, 1, 1, 100, 0), 90);
    EXPECT_EQ(RedAlong(off, 306, centre, 1, -1, 100, 30), 0);
  }
  const int half = RedIn(off, 0, 396);
  EXPECT_EQ(RedIn(off, 396, 792), half);
  // Repeated over the whole sheet: the words cover both halves, well beyond one word each.
  const Picture on = nup("On");
  ASSERT_EQ(on.width, 612);
  EXPECT_GT(RedIn(on, 0, 396), 2 * half);
  EXPECT_GT(RedIn(on, 396, 792), 2 * half);
  // A landscape page is turned on the sheet: its background word, drawn in the page's own space,
  // rises on the page and so falls left to right through the sheet's centre.
  const Picture landscape = sheet("landscape", "1", {"Orientation=Landscape", "WatermarkOptions=Background"});
  ASSERT_EQ(landscape.width, 612);
  EXPECT_GT(RedAlong(landscape, 306, 396, 1, 1, 150, 0), 60);
  EXPECT_EQ(RedAlong(landscape, 306, 396, 1, -1, 150, 40), 0);
}

// A drawn job has as many pages as its script starts, whatever --pages would say, and each one
// carries the watermark pieces sent for it.
TEST_F(DoceventsWmpsCliTest, AScriptedJobWritesEveryPageTheScriptDrew) {
  const auto script = root_ / "three.qvs";
  std::ofstream(script) << "text 72 72 \"one\"\npage\ntext 72 72 \"two\"\npage\ntext 72 72 \"three\"\n";
  const auto wm = root_ / "three.ps";
  const auto job = Run({"print", kPs, "--script", script.string(), "--ps-job", wm.string()});
  ASSERT_EQ(job.status, 0) << job.err;
  const std::string text = qvhost::test::ReadAll(wm);
  EXPECT_NE(text.find("%%Pages: 3\n"), std::string::npos) << text.substr(0, 200);
  EXPECT_NE(text.find("%%Page: 3 3\n"), std::string::npos);
  EXPECT_EQ(text.find("%%Page: 4 4\n"), std::string::npos);
}

}  // namespace
