// The PostScript watermark on a PScript5 install of the sample: the pieces qvhost lists, the
// packets a job sends, and the job Ghostscript draws.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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

}  // namespace
