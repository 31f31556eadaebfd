/*
 * Checks what `qvhost render pdev` prints for the sample printer once its paper is A4, and that a
 * printer name it does not know gives an error with nothing on standard output.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

class RenderPdevCliTest : public qvhost::test::SamplePrinterCliTest {};

TEST_F(RenderPdevCliTest, TheSamplesA4At600DpiThroughTheHost) {
  // Setting and rendering are separate runs, so the paper reaches the second through the printer's
  // saved settings.
  ASSERT_EQ(Run({"model", "set", "QV Office MFP C4500", "PaperSize=A4"}).status, 0);
  auto result = Run({"render", "pdev", "QV Office MFP C4500"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The figures follow from 600 dpi: 210 mm is 4960.6 pixels, shown as 4961, 297 mm is 7016, and a
  // 4.2 mm margin is 99. The diagonal 848 is 600 times the square root of 2, cut to a whole
  // number.
  for (const char* line : {"gdiinfo version 0x00000400 technology 2\n", "  physoffset 99 99 physsize 4961 x 7016\n",
                           "  halftone pattern 7 format 0 flags 0x00000002\n", "surface printable 4762 x 6817 paper 4961 x 7016\n",
                           " aspect 600 600 848 stylestep 1 1 24\n", "devinfo graphicscaps 0x0000011F fonts 0 dither 5 palette made\n",
                           "user-margins none (\"SpecifyMargins\" is not \"On\", or a margin cannot be read)\n"})
    EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;
  // The current paper A4 with its model size (209994 x 296989 micrometres) and the margins of its
  // device-data paper.
  EXPECT_NE(result.out.find("page-paper keyword \"A4\" form \"A4\" size 152386 (2100) x 215515 (2970) imageable 3047 (42) 3047 (42)"),
            std::string::npos)
      << result.out;
}

TEST_F(RenderPdevCliTest, AnUnknownPrinterIsAClearError) {
  auto result = Run({"render", "pdev", "No Such Printer"});
  EXPECT_NE(result.status, 0);
  EXPECT_FALSE(result.err.empty());
  EXPECT_EQ(result.out, "");
}

}  // namespace
