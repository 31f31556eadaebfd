// Image compression through qvhost: `render compress` on the sample pictures, and the office page's
// picture as the printer reads it from a print job.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"
#include "platform/gdi/raster/png_file.h"

namespace {

namespace fs = std::filesystem;

class RenderCompressCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  static std::string Picture(const char* name) { return (SamplesBuildDir() / "pages" / name).string(); }
  auto Compress(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"render", "compress"};
    all.insert(all.end(), args.begin(), args.end());
    return Run(all);
  }
  // Its one line matches `pattern`.
  void ExpectLine(const std::vector<std::string>& args, const std::string& pattern) {
    const auto run = Compress(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::regex_match(run.out, std::regex(pattern + "\n"))) << pattern << " / " << run.out;
  }
};

TEST_F(RenderCompressCliTest, CompressesAPictureAndReadsItBack) {
  struct Case {
    std::vector<std::string> args;
    const char* line;  // a pattern
  };
  const std::string gradient = Picture("gradient256.png");
  const std::vector<Case> cases = {
      {{gradient}, "method=8 format=4 raw=196608 stored=[0-9]+ maxdiff=0"},
      {{gradient, "--prefer", "4"}, "method=4 format=5 raw=196608 stored=[0-9]+ maxdiff=[0-9]"},
      {{gradient, "--prefer", "4", "--rop", "88"}, "method=8 format=4 raw=196608 stored=[0-9]+ maxdiff=0"},
      {{gradient, "--prefer", "1"}, "method=1 format=4 raw=196608 stored=196608 maxdiff=0"},
      {{gradient, "--format", "3"}, "method=8 format=3 raw=65536 stored=[0-9]+ maxdiff=0"},
      {{gradient, "--format", "10", "--prefer", "4"}, "method=4 format=5 raw=65536 stored=[0-9]+ maxdiff=[0-9]"},
      {{gradient, "--format", "11"}, "method=8 format=11 raw=65536 stored=[0-9]+ maxdiff=0"},
      {{Picture("photo.jpg"), "--prefer", "4"}, "method=4 format=5 raw=[0-9]+ stored=[0-9]+ maxdiff=[0-9]+"},
  };
  for (const Case& c : cases) {
    ExpectLine(c.args, c.line);
  }
  const struct {
    std::vector<std::string> args;
    const char* error;
  } refused[] = {
      {{Picture("photo.jpg"), "--format", "11"}, "more than 256 colours"},
      {{gradient, "--prefer", "5"}, "--prefer takes 8, 4 or 1"},
      {{gradient, "--rop", "XY"}, "--rop takes a hexadecimal byte"},
      {{(Root() / "none.png").string()}, "cannot read the picture"},
  };
  for (const auto& r : refused) {
    const auto run = Compress(r.args);
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find(r.error), std::string::npos) << run.err;
  }
}

// A grey picture is a deep source like any other: the job's image writer gives it format 4 (only the
// colour conversion turns an image grey), and so does the command unless --format asks for grey.
TEST_F(RenderCompressCliTest, AGreyPictureKeepsTheRgbFormatOfADeepSource) {
  auto picture = qv::raster::Surface::Make(64, 32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) picture->Set(x, y, 0x010101u * static_cast<uint32_t>((x * 4 + y) & 0xFF));
  const std::string path = (Root() / "grey.png").string();
  std::string error;
  ASSERT_TRUE(qv::raster::WritePng(*picture, path, &error)) << error;
  const struct {
    std::vector<std::string> args;
    const char* line;
  } cases[] = {
      {{path}, "method=8 format=4 raw=6144 stored=[0-9]+ maxdiff=0"},
      {{path, "--format", "3"}, "method=8 format=3 raw=2048 stored=[0-9]+ maxdiff=0"},
  };
  for (const auto& c : cases) {
    ExpectLine(c.args, c.line);
  }
}

// The sample prefers the own coder (attribute 330): the office page's 256 x 256 picture goes out
// compressed, and the printer unpacks it whole.
TEST_F(RenderCompressCliTest, TheOfficePagesPictureIsCompressedAndDecodes) {
  const auto printed =
      Run({"print", "QV Office MFP C4500", "--script", (SamplesBuildDir() / "pages" / "office-page.qvs").string()});
  ASSERT_EQ(printed.status, 0) << printed.err;
  const auto ops = Run({"jobs", "ops", "1"});
  ASSERT_EQ(ops.status, 0) << ops.err;
  std::vector<std::string> images;
  for (const std::string& line : qvhost::test::Lines(ops.out))
    if (line.find("\tCq\t") != std::string::npos) images.push_back(line);
  ASSERT_EQ(images.size(), 1u) << ops.out;
  // The sample prints in monochrome: the colour pipeline turns the picture grey (one byte a pixel).
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      images[0], m, std::regex("width=256 height=256 .* format=3 bits=8 method=8 size=([0-9]+) decoded=ok raw=65536$")))
      << images[0];
  EXPECT_LT(std::stoul(m[1]), 65536u / 20);
}

}  // namespace
