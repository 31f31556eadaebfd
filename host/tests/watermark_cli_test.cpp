#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "host/tests/picture_files.h"
#include "host/tests/qvhost_runner.h"

namespace {

using qvhost::test::Picture;

constexpr char kPrinter[] = "QV Office MFP C4500";

// Where the ink of one colour lies on a picture: how much, its centre and the direction of its
// longest axis in degrees (counter-clockwise on the page).
struct Ink {
  long count = 0;
  double x = 0, y = 0, angle = 0;
  long others = 0;  // pixels neither white nor the colour
};

Ink InkOf(const Picture& page, const std::vector<int>& colour) {
  Ink ink;
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  const std::vector<int> white{255, 255, 255};
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x) {
      const auto c = page.At(x, y);
      if (c == colour) {
        ++ink.count;
        sx += x;
        sy += y;
        sxx += double(x) * x;
        syy += double(y) * y;
        sxy += double(x) * y;
      } else if (c != white) {
        ++ink.others;
      }
    }
  if (!ink.count) return ink;
  ink.x = sx / ink.count;
  ink.y = sy / ink.count;
  const double vxx = sxx / ink.count - ink.x * ink.x, vyy = syy / ink.count - ink.y * ink.y,
               vxy = sxy / ink.count - ink.x * ink.y;
  // y runs down the picture: turn it up for the angle.
  ink.angle = -0.5 * std::atan2(2 * vxy, vxx - vyy) * 180 / M_PI;
  return ink;
}

class WatermarkCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  std::string Ok(std::vector<std::string> args) {
    const auto result = Run(args);
    EXPECT_EQ(result.status, 0) << args[1] << ": " << result.err;
    return result.out;
  }
  // The selected watermark painted as PostScript and rendered by Ghostscript at 72 dpi.
  Picture Rendered(std::vector<std::string> extra = {}) {
    const auto ps = root_ / "wm.ps", ppm = root_ / "wm.ppm";
    std::vector<std::string> args{"watermark", "paint", kPrinter, "--to", "ps", "-o", ps.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    Ok(args);
    const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r72 -sOutputFile=" + ppm.string() +
                                " " + ps.string() + " 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    return qvhost::test::ReadPpm(ppm);
  }
};

TEST_F(WatermarkCliTest, AUserListsSelectsStoresAndDeletesWatermarks) {
  EXPECT_EQ(Ok({"watermark", "list", kPrinter}),
            "predefined \"Confidential\"\npredefined \"Draft\"\npredefined \"Copy\"\npredefined \"Date\"\n"
            "predefined \"Logo\"\ncapacity 10\n");
  EXPECT_EQ(Ok({"watermark", "add", kPrinter, "Mine", "--from", "Draft", "--set", "wmText=MINE", "--set",
                "wmAngle=30"}),
            "stored \"Mine\" order 0\n");
  EXPECT_EQ(Ok({"watermark", "add", kPrinter, "Second"}), "stored \"Second\" order 1\n");
  EXPECT_NE(Ok({"watermark", "list", kPrinter}).find("user \"Mine\" order 0\nuser \"Second\" order 1\ncapacity 10\n"),
            std::string::npos);
  const std::string mine = Ok({"watermark", "show", kPrinter, "Mine"});
  for (const char* line : {"name \"Mine\"\n", "text \"MINE\"\n", "angle 30\n", "border Circle\n", "colour 0xFF0000\n"})
    EXPECT_NE(mine.find(line), std::string::npos) << line << " in\n" << mine;

  // Selecting saves the settings: a later show (another process) sees them.
  EXPECT_EQ(Ok({"watermark", "select", kPrinter, "Mine"}), "selected \"Mine\" user\n");
  EXPECT_EQ(Ok({"watermark", "show", kPrinter}).rfind("name \"Mine\"\ntype Text\ntext \"MINE\"\n", 0), 0u);
  // A user name that is also predefined is stored but selects the predefined one.
  EXPECT_EQ(Ok({"watermark", "add", kPrinter, "Draft", "--set", "wmText=MY DRAFT"}),
            "stored \"Draft\" order 2\nnote: \"Draft\" is also predefined; select takes the predefined one\n");
  EXPECT_EQ(Ok({"watermark", "select", kPrinter, "Draft"}), "selected \"Draft\" predefined\n");
  EXPECT_NE(Ok({"watermark", "show", kPrinter}).find("text \"DRAFT\"\n"), std::string::npos);

  EXPECT_EQ(Ok({"watermark", "delete", kPrinter, "Mine"}), "deleted \"Mine\"\n");
  EXPECT_NE(Ok({"watermark", "list", kPrinter}).find("user \"Second\" order 0\nuser \"Draft\" order 1\n"),
            std::string::npos);

  // Mistakes are refused with the names to choose from, and change nothing.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } refused[] = {
      {{"watermark", "delete", kPrinter, "Mine"}, "user watermarks: \"Second\", \"Draft\""},
      {{"watermark", "select", kPrinter, "Nope"}, "\"Confidential\", \"Draft\", \"Copy\", \"Date\", \"Logo\", \"Second\""},
      {{"watermark", "add", kPrinter, "X", "--set", "Duplex=None"}, "--set takes a watermark setting"},
      {{"watermark", "add", kPrinter, "X", "--set", "wmBorder=Oval"}, "wmBorder=Oval"},
      {{"watermark", "add", kPrinter, std::string(64, 'n')}, "1 to 63"},
      {{"watermark", "paint", kPrinter, "--to", "pdf", "-o", "x"}, "ps or window"},
  };
  for (const auto& r : refused) {
    const auto result = Run(r.args);
    EXPECT_EQ(result.status, 2) << r.args[1];
    EXPECT_NE(result.err.find(r.says), std::string::npos) << result.err;
  }
  EXPECT_NE(Ok({"watermark", "list", kPrinter}).find("user \"Second\" order 0\nuser \"Draft\" order 1\ncapacity 10\n"),
            std::string::npos);

  // The list holds at most 10: an eleventh is not stored, an old one is still rewritten.
  for (int i = 0; i < 8; ++i) Ok({"watermark", "add", kPrinter, "more" + std::to_string(i)});
  const auto full = Run({"watermark", "add", kPrinter, "eleventh"});
  EXPECT_NE(full.status, 0);
  EXPECT_NE(full.err.find("not stored: the list holds 10 user watermarks, its capacity 10"), std::string::npos)
      << full.err;
  EXPECT_EQ(Ok({"watermark", "add", kPrinter, "Second", "--set", "wmText=AGAIN"}), "stored \"Second\" order 0\n");

  // Another printer of the same description shares the user's watermarks.
  Ok({"printer", "add", "Second Office", "--driver", (SamplesBuildDir() / "driver").string()});
  EXPECT_NE(Ok({"watermark", "show", "Second Office", "Second"}).find("text \"AGAIN\"\n"), std::string::npos);
}

TEST_F(WatermarkCliTest, ConfidentialIsPaintedLightRedAt45DegreesThroughThePageCentre) {
  ASSERT_EQ(std::system("gs --version > /dev/null 2>&1"), 0)
      << "Ghostscript (gs) checks the PostScript output: install the Debian package ghostscript";
  Ok({"watermark", "select", kPrinter, "Confidential"});
  const Picture page = Rendered();
  ASSERT_EQ(page.width, 612);
  ASSERT_EQ(page.height, 792);
  const std::vector<int> lightRed{255, 127, 127};
  const Ink solid = InkOf(page, lightRed);
  EXPECT_GT(solid.count, 5000);
  EXPECT_EQ(solid.others, 0);
  EXPECT_NEAR(solid.x, 306, 8);
  EXPECT_NEAR(solid.y, 396, 8);
  EXPECT_NEAR(solid.angle, 45, 3);
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{609, 2}, std::pair{2, 789}, std::pair{609, 789}})
    EXPECT_EQ(page.At(x, y), (std::vector<int>{255, 255, 255})) << x << "," << y;

  // Transparent: the same word, hatched, so part of it shows the paper.
  const Ink hatched = InkOf(Rendered({"--transparent"}), lightRed);
  EXPECT_GT(hatched.count, solid.count / 10);
  EXPECT_LT(hatched.count, solid.count * 3 / 4);
  EXPECT_NEAR(hatched.angle, 45, 3);
  // Grey: 0.3 x 255 + 0.6 x 127 + 0.1 x 127.
  const Ink grey = InkOf(Rendered({"--grey"}), {165, 165, 165});
  EXPECT_EQ(grey.count, solid.count);

  // The preview window shows the same at the screen's 96 dpi.
  const auto png = root_ / "wm.png";
  Ok({"watermark", "paint", kPrinter, "--to", "window", "-o", png.string()});
  const Picture window = qvhost::test::ReadPng(png);
  ASSERT_EQ(window.width, 816);
  const Ink preview = InkOf(window, lightRed);
  EXPECT_NEAR(preview.x, 408, 10);
  EXPECT_NEAR(preview.y, 528, 10);
  EXPECT_NEAR(preview.angle, 45, 3);
}

TEST_F(WatermarkCliTest, CopyCoversThePage) {
  ASSERT_EQ(std::system("gs --version > /dev/null 2>&1"), 0);
  Ok({"watermark", "select", kPrinter, "Copy"});
  const Picture page = Rendered();
  // Grey 128 at density 40: 128 + 127 x 60 / 100.
  const std::vector<int> ink{204, 204, 204};
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column) {
      long count = 0;
      for (int y = row * 264; y < (row + 1) * 264; ++y)
        for (int x = column * 204; x < (column + 1) * 204; ++x) count += page.At(x, y) == ink;
      EXPECT_GT(count, 1000) << "part " << row << "," << column;
    }
}

// The box of everything not white on a picture.
RECT InkBox(const Picture& page) {
  RECT box{page.width, page.height, -1, -1};
  const std::vector<int> white{255, 255, 255};
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (page.At(x, y) != white) {
        box.left = std::min<LONG>(box.left, x);
        box.top = std::min<LONG>(box.top, y);
        box.right = std::max<LONG>(box.right, x + 1);
        box.bottom = std::max<LONG>(box.bottom, y + 1);
      }
  return box;
}

// The sample's Letter paper keeps 4.2 mm (16 screen pixels) round its imageable area, as `render pdev`
// gives it: the corner watermarks sit just inside it, on the turned page too.
TEST_F(WatermarkCliTest, CornerWatermarksSitInsideTheImageableAreaOfTheTurnedPage) {
  const auto png = root_ / "corner.png";
  auto painted = [&](const char* name) {
    Ok({"watermark", "select", kPrinter, name});
    const std::string said = Ok({"watermark", "paint", kPrinter, "--to", "window", "-o", png.string()});
    const Picture page = qvhost::test::ReadPng(png);
    return std::tuple{said, page, InkBox(page)};
  };
  {
    const auto [said, page, date] = painted("Date");
    EXPECT_NE(said.find("on a portrait page of 816 x 1056 pixels at 96 dpi, imageable 16 16 800 1040"),
              std::string::npos)
        << said;
    // The outer edge of the square border lies on the area's top-left corner.
    EXPECT_NEAR(date.left, 16, 1);
    EXPECT_NEAR(date.top, 16, 1);
    const auto [logoSaid, logoPage, logo] = painted("Logo");
    EXPECT_NEAR(logo.right, 800, 1);
    EXPECT_NEAR(logo.bottom, 1040, 1);
  }
  Ok({"model", "set", kPrinter, "Orientation=Landscape"});
  const auto [said, page, logo] = painted("Logo");
  EXPECT_NE(said.find("landscape page of 1056 x 816 pixels"), std::string::npos) << said;
  ASSERT_EQ(page.width, 1056);
  ASSERT_EQ(page.height, 816);
  EXPECT_NEAR(logo.right, 1040, 1);
  EXPECT_NEAR(logo.bottom, 800, 1);
  const auto ps = root_ / "turned.ps";
  Ok({"watermark", "paint", kPrinter, "-o", ps.string()});
  EXPECT_NE(qvhost::test::ReadAll(ps).find("%%BoundingBox: 0 0 792 612\r\n"), std::string::npos);
  EXPECT_NE(Ok({"watermark", "show", kPrinter}).find("\nbounds none (both offsets are 0"), std::string::npos);
}

TEST_F(WatermarkCliTest, AWatermarkThatDrawsNothingIsNotPainted) {
  const struct {
    std::vector<std::string> add;
    const char* says;
  } cases[] = {
      {{"Gone", "--from", "Logo", "--set", "wmBitmap=C:\\nowhere\\gone.bmp"}, "its bitmap \"C:\\nowhere\\gone.bmp\" does not load"},
      {{"Tiny", "--from", "Logo", "--set", "wmScale=0"}, "its scale 0 gives it no size"},
      {{"Blank", "--from", "Draft", "--set", "wmText="}, "it has no text"},
  };
  const auto file = root_ / "nothing.ps";
  for (const auto& c : cases) {
    std::vector<std::string> add{"watermark", "add", kPrinter};
    add.insert(add.end(), c.add.begin(), c.add.end());
    Ok(add);
    Ok({"watermark", "select", kPrinter, c.add[0]});
    for (const char* to : {"ps", "window"}) {
      const auto result = Run({"watermark", "paint", kPrinter, "--to", to, "-o", file.string()});
      EXPECT_EQ(result.status, 1) << c.add[0] << " " << to;
      EXPECT_EQ(result.out, "");
      EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
      EXPECT_FALSE(std::filesystem::exists(file));
    }
    EXPECT_NE(Ok({"watermark", "show", kPrinter}).find(std::string("extent none (nothing is drawn: ") + c.says + ")\n"
                                                      "bounds none (nothing is drawn)\n"),
              std::string::npos);
  }
}

TEST_F(WatermarkCliTest, ListWarnsOfAStoredWatermarkItCannotPlace) {
  for (const char* name : {"Ab", "Big", "Tile"}) Ok({"watermark", "add", kPrinter, name});
  const std::string key = "HKCU\\Software\\QV\\QV Office MFP C4500\\WaterMark\\00540069006c0065";
  Ok({"reg", "set", "--type", "REG_SZ", key, "Order", "2"});
  const auto listed = Run({"watermark", "list", kPrinter});
  EXPECT_EQ(listed.status, 0);
  EXPECT_NE(listed.out.find("user \"Ab\" order 0\nuser \"Big\" order 1\ncapacity 10\n"), std::string::npos)
      << listed.out;
  EXPECT_NE(listed.err.find("warning: the user watermark \"Tile\" is stored but not listed"), std::string::npos)
      << listed.err;
  // Stored again it takes the free place; deleted it goes, and nobody else moves.
  EXPECT_EQ(Ok({"watermark", "add", kPrinter, "Tile"}), "stored \"Tile\" order 2\n");
  Ok({"reg", "set", "--type", "REG_SZ", key, "Order", "2"});
  EXPECT_EQ(Ok({"watermark", "delete", kPrinter, "Tile"}), "deleted \"Tile\"\n");
  const auto after = Run({"watermark", "list", kPrinter});
  EXPECT_NE(after.out.find("user \"Ab\" order 0\nuser \"Big\" order 1\ncapacity 10\n"), std::string::npos);
  EXPECT_EQ(after.err, "");
}

// A stored watermark whose values were damaged in the registry: one of another type is left out of
// the selection, which says so by name; the record stays as it was stored, the other watermarks too.
TEST_F(WatermarkCliTest, SelectingAUserWatermarkWithAValueOfAnotherTypeNamesIt) {
  Ok({"watermark", "add", kPrinter, "Mine", "--from", "Draft", "--set", "wmText=MINE"});
  Ok({"watermark", "add", kPrinter, "Other"});
  const std::string key = "HKCU\\Software\\QV\\QV Office MFP C4500\\WaterMark\\004d0069006e0065";
  Ok({"reg", "set", "--type", "REG_DWORD", key, "wmText", "0x5"});
  Ok({"reg", "set", "--type", "REG_SZ", key, "wmAngle", "45"});
  const auto selected = Run({"watermark", "select", kPrinter, "Mine"});
  EXPECT_EQ(selected.status, 0) << selected.err;
  EXPECT_EQ(selected.out, "selected \"Mine\" user\n");
  EXPECT_EQ(selected.err,
            "warning: the user watermark \"Mine\" holds values the driver cannot read (wmText, wmAngle); those "
            "settings were left as they were\n");
  // A record without a value (an older writer's) is no damage.
  Ok({"reg", "delete", "HKCU\\Software\\QV\\QV Office MFP C4500\\WaterMark\\004f0074006800650072", "wmAngle"});
  EXPECT_EQ(Run({"watermark", "select", kPrinter, "Other"}).err, "");
  EXPECT_NE(Ok({"reg", "query", key}).find("wmText\tREG_DWORD\t0x00000005"), std::string::npos);
  EXPECT_NE(Ok({"watermark", "list", kPrinter}).find("user \"Mine\" order 0\nuser \"Other\" order 1\n"),
            std::string::npos);
}

}  // namespace
