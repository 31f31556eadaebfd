#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

class RenderAttrCliTest : public qvhost::test::SamplePrinterCliTest {};

TEST_F(RenderAttrCliTest, SourcesValuesAndPresetsOfTheSamplePrinter) {
  auto result = Run({"render", "attr", "QV Office MFP C4500", "20", "21", "270", "292", "346", "1333", "320", "392"});
  ASSERT_EQ(result.status, 0) << result.err;
  // The cached ids come from the cache loaded first; "ColorMode.default=gray" and "staple.default=2" of
  // qvsample.cfg preset 270 and 320, and the preset stands in for 320's built-in default, which the
  // model does not hold; 392 does not apply while 270 reads 1.
  EXPECT_EQ(result.out,
            "20 source cache type 2 value 600 effective 600 preset none\n"
            "21 source cache type 2 value 600 effective 600 preset none\n"
            "270 source cache type 8 value 1 effective 1 preset 1 (default)\n"
            "292 source cache type 8 value 1 effective 1 preset none\n"
            "346 source cache type 8 value 1 effective 1 preset none\n"
            "1333 source model type 1 value 1 effective 1 preset none\n"
            "320 source preset type 3 value 2 effective 2 preset 2 (default)\n"
            "392 source fallback type 1 value 0 effective 0 preset none\n");
}

// Duplex reaches the engine from the model (the Duplex feature names id 16), so the job's duplex
// follows the setting, and so does the paper source ("InputBin" names id 13); the default resolution
// comes from the sample's defaults.
TEST_F(RenderAttrCliTest, DuplexFollowsTheSetting) {
  auto shown = Run({"render", "attr", "QV Office MFP C4500", "16", "13", "348"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "16 source model type 3 value 2 effective 2 preset none\n"
            "13 source model type 3 value 7 effective 7 preset none\n"
            "348 source default type 3 value 600 effective 600 preset none\n");
  ASSERT_EQ(Run({"model", "set", "QV Office MFP C4500", "Duplex=DuplexShortEdge"}).status, 0);
  shown = Run({"render", "attr", "QV Office MFP C4500", "16"});
  EXPECT_EQ(shown.out, "16 source model type 3 value 3 effective 3 preset none\n");
}

TEST_F(RenderAttrCliTest, BadIdsAndPrinters) {
  for (const char* id : {"0", "65536", "x1", ""}) {
    auto result = Run({"render", "attr", "QV Office MFP C4500", id});
    EXPECT_EQ(result.status, 2) << id;
    EXPECT_NE(result.err.find("expected an attribute id"), std::string::npos) << result.err;
    EXPECT_TRUE(result.out.empty());
  }
  EXPECT_NE(Run({"render", "attr", "Nope", "20"}).status, 0);
}

}  // namespace
