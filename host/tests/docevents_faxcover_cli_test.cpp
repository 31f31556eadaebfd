/*
 * Runs the `docevents faxcover` command and checks its exit status, its printed report and the
 * block it writes to a file. Block reads that file, compares its header with the report's first
 * line and hands back the page bytes alone. The PostScript tests pass these to Render, which has
 * Ghostscript turn them into a picture, and then count dark pixels in bands of rows with DarkIn.
 * The PCL test compares bytes at both ends of the page instead, so it needs no Ghostscript.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/picture_files.h"
#include "platform/base/byte_order.h"
#include "host/tests/qvhost_runner.h"

namespace {

using qvhost::test::Lines;
using qvhost::test::Picture;
using qvhost::test::ReadPpm;

constexpr char kPrinter[] = "QV Office MFP C4500";

// The helpers report problems with EXPECT because gtest's ASSERT macros work only in functions
// that return void. A test therefore runs on after a failed helper check.
class DoceventsFaxCoverCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // The block the command wrote, checked against its report line.
  std::string Block(const qvhost::test::RunResult& run, const std::filesystem::path& file) {
    const std::string block = qvhost::test::ReadAll(file);
    const std::vector<std::string> lines = Lines(run.out);
    EXPECT_FALSE(lines.empty());
    // The block opens with two little-endian 32-bit numbers, the used length and then the
    // capacity, so the page starts at byte 8.
    const std::uint32_t used = qv::LoadLE<std::uint32_t>(reinterpret_cast<const BYTE*>(block.data()));
    const std::uint32_t capacity = qv::LoadLE<std::uint32_t>(reinterpret_cast<const BYTE*>(block.data()) + 4);
    EXPECT_EQ(lines.empty() ? "" : lines[0], "block " + std::to_string(block.size()) + " used " +
                                                  std::to_string(used) + " capacity " + std::to_string(capacity));
    // The file holds the full capacity however little is used, plus 12 bytes: the 8 of the header
    // and 4 more.
    EXPECT_EQ(block.size(), capacity + 12u);
    return block.substr(8, used);
  }
  // The PostScript page rendered by Ghostscript at 72 dpi; an empty picture when gs fails.
  Picture Render(const std::string& page) {
    const auto ps = root_ / "cover.ps";
    // The page itself starts with a "%%" comment, so a "%!PS" line goes in front of it.
    std::ofstream(ps, std::ios::binary) << "%!PS\r\n" << page;
    const auto ppm = root_ / "cover.ppm";
    // A test may render several pages to this same path. Without the removal, a failed run would
    // leave the previous picture to be read as the new one.
    std::filesystem::remove(ppm);
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sOutputFile=" + ppm.string() +
                                " " + ps.string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return std::filesystem::exists(ppm) ? ReadPpm(ppm) : Picture{};
  }
  // Dark pixels of the rows [top, bottom) of a page.
  static int DarkIn(const Picture& page, int top, int bottom) {
    // At 72 dpi a row is one point, so 1.5 inches down is row 108. The first channel alone decides
    // what is dark, and `bottom` may lie past the page's end.
    int dark = 0;
    for (int y = top; y < bottom && y < page.height; ++y)
      for (int x = 0; x < page.width; ++x)
        if (page.At(x, y)[0] < 128) ++dark;
    return dark;
  }
};

// A PostScript cover page on A4, rendered by Ghostscript: the three sections under their headings
// from 1.5 inches down, and a long comment that ends with its 15-line box.
TEST_F(DoceventsFaxCoverCliTest, APostScriptCoverPageShowsItsSectionsInGhostscript) {
  ASSERT_EQ(std::system("gs --version > /dev/null 2>&1"), 0)
      << "Ghostscript (gs) checks the PostScript output: install the Debian package ghostscript";
  std::string comment = "Three pages follow.";
  // This makes 19 + 600 * 5 = 3019 characters, more than the 15-line box holds.
  for (int i = 0; i < 600; ++i) comment += " word";
  const auto file = root_ / "cover.bin";
  const auto run = Run({"docevents", "faxcover", kPrinter, "--pdl", "ps", "--paper", "A4", "--sender",
                        "Ann Example,Example Ltd", "--tel", "0123", "--fax", "0456", "--recipients", "Bob,Carol",
                        "--comment", comment, "-o", file.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  // The first line is the block's report, and the last, which follows the "Comment" heading, is
  // left out of the comparison.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end() - 1),
            (std::vector<std::string>{"drawn \"Sender\"", "drawn \"Ann Example\"", "drawn \"Example Ltd\"",
                                      "drawn \"Tel: 0123\"", "drawn \"Fax: 0456\"", "drawn \"Recipients\"",
                                      "drawn \"Bob Carol\"", "drawn \"Comment\""}));
  const std::string page = Block(run, file);
  // The flip puts the origin at the top left with y growing downwards, and 0.12 is 72 / 600, so
  // the page is drawn in 600ths of an inch.
  EXPECT_EQ(page.rfind("%%DFax Cover Sheet\r\nsave\r\n<</PageSize [595 842]>>setpagedevice\r\n0 842 translate\r\n"
                       "1.00 -1.00 scale\r\n0.12 0.12 scale\r\n",
                       0),
            0u);
  EXPECT_EQ(page.substr(page.size() - 19), "showpage\r\nrestore\r\n");
  const Picture picture = Render(page);
  // A wrong size must stop the test here: an empty picture has no dark pixels and would pass the
  // checks for blank rows.
  ASSERT_EQ(picture.width, 595);
  ASSERT_EQ(picture.height, 842);
  EXPECT_EQ(DarkIn(picture, 0, 105), 0) << "nothing above 1.5 inches";
  EXPECT_GT(DarkIn(picture, 105, 125), 30) << "the sender's heading";
  EXPECT_GT(DarkIn(picture, 600, 680), 300) << "the comment fills its box";
  EXPECT_EQ(DarkIn(picture, 700, 842), 0) << "and ends there, a word not cut by the box's edge";
}

// Where the screen's lines are tall for its resolution (72 dpi here) a long comment's box would run
// into the page's foot: the comment ends above 11.2 inches on A4 and 10.5 on Letter.
TEST_F(DoceventsFaxCoverCliTest, ALongCommentEndsAboveTheFootOfItsPaper) {
  ASSERT_EQ(std::system("gs --version > /dev/null 2>&1"), 0)
      << "Ghostscript (gs) checks the PostScript output: install the Debian package ghostscript";
  // The setting has to be stored before the command runs, as each Run below lays out its page with
  // it.
  ASSERT_EQ(Run({"machine", "set", "display.dpi=72"}).status, 0);
  std::string comment = "Start", recipients = "R0";
  for (int i = 0; i < 1500; ++i) comment += " word";
  for (int i = 1; i < 200; ++i) recipients += ",R" + std::to_string(i);
  // The feet are in rows at 72 dpi: 11.2 * 72 = 806.4, taken as 806, and 10.5 * 72 = 756.
  for (const auto& [paper, foot] : {std::pair<std::string, int>{"A4", 806}, {"Letter", 756}}) {
    SCOPED_TRACE(paper);
    const auto file = root_ / "cover.bin";
    const auto run = Run({"docevents", "faxcover", kPrinter, "--pdl", "ps", "--paper", paper, "--sender",
                          "Ann Example,Example Ltd,1 Street", "--tel", "0123", "--fax", "0456", "--recipients",
                          recipients, "--comment", comment, "-o", file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "drawn \"Comment\"");
    const Picture picture = Render(Block(run, file));
    // The half inch above the foot must hold ink, which also shows that the blank band below is
    // not just an empty picture.
    EXPECT_GT(DarkIn(picture, foot - 36, foot), 100) << "the comment reaches down to the cut";
    EXPECT_EQ(DarkIn(picture, foot, picture.height), 0) << "and stops there";
  }
}

TEST_F(DoceventsFaxCoverCliTest, APclXlCoverPageNamesItsPaperAndBadRequestsAreRefused) {
  const auto file = root_ / "cover.bin";
  for (const auto& [paper, size] : {std::pair<std::string, char>{"A4", '\x02'}, {"Letter", '\x00'}}) {
    SCOPED_TRACE(paper);
    const auto run = Run({"docevents", "faxcover", kPrinter, "--pdl", "pcl", "--paper", paper, "--recipient-text",
                          "All branch offices", "-o", file.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).back(), "drawn \"All branch offices\"");
    const std::string page = Block(run, file);
    // The sixth byte is the one that differs by paper. The lengths are given explicitly because
    // the literals may hold zero bytes, at which a plain C string would end.
    EXPECT_EQ(page.substr(0, 14), std::string("\xC0\x00\xF8\x28\xC0", 5) + size +
                                      std::string("\xF8\x25\xC0\x01\xF8\x26\x43\x61", 8));
    EXPECT_EQ(page.substr(page.size() - 2), "\x60\x44");
  }
  const struct {
    std::vector<std::string> args;
    const char* error;
  } bad[] = {
      {{"--pdl", "qnt", "--paper", "A4"}, "--pdl must be ps or pcl"},
      {{"--pdl", "ps", "--paper", "A3"}, "--paper must be A4 or Letter"},
      {{"--pdl", "ps", "--paper", "A4", "--sender", "a,b,c,d"}, "--sender takes at most three lines"},
  };
  // Each row is wrong in one option only, so the message can be tied to it; the last gives four
  // sender lines where three are allowed.
  for (const auto& b : bad) {
    std::vector<std::string> args{"docevents", "faxcover", kPrinter, "-o", file.string()};
    args.insert(args.end(), b.args.begin(), b.args.end());
    const auto run = Run(args);
    EXPECT_EQ(run.status, 2) << b.error;
    EXPECT_NE(run.err.find(b.error), std::string::npos) << run.err;
  }
}

}  // namespace
