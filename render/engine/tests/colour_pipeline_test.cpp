#include "render/engine/colour_pipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/testing/machine_fixture.h"
#include "platform/user/message_box.h"
#include "platform/user/recorder.h"
#include "render/engine/record/tests/fake_device.h"

namespace {

using qv::render::test::FakeDevice;
using Numbers = std::map<uint16_t, int64_t>;

WORD Requests(std::map<uint16_t, int64_t> numbers, std::map<uint16_t, std::u16string> texts = {}) {
  FakeDevice device(std::move(numbers), {}, {}, std::move(texts));
  return ColourRequests(&device);
}

TEST(ColourPipelineTest, RequestsFollowTheAttributes) {
  const std::u16string path = u"C:\\p.icc";
  const struct {
    const char* what;
    std::map<uint16_t, int64_t> numbers;
    std::map<uint16_t, std::u16string> texts;
    WORD want;
  } cases[] = {
      {"nothing set", {}, {}, 0},
      {"separate sets: text and images by the mask", {{1314, 1}, {273, 5}, {275, 10}, {277, -5}, {276, 3}}, {}, 0x11},
      {"a set whose values are all zero", {{1314, 1}, {273, 7}, {276, 3}}, {}, 0x04},
      {"text and graphics curves in colour", {{1314, 1}, {273, 3}, {275, 1}, {276, 1}, {1326, 1}, {1327, 1}}, {}, 0x0F},
      {"no curves in monochrome", {{270, 1}, {1314, 1}, {273, 3}, {275, 1}, {276, 1}, {1326, 1}, {1327, 1}}, {}, 0x05},
      {"one set for all", {{273, 1}, {282, 20}, {1327, 1}}, {}, 0x60},
      {"one set, mask bits above the three", {{273, 8}, {282, 20}}, {}, 0},
      {"preset 5000 / 26", {{286, 1}, {287, 0}, {288, 4}}, {}, 0x80},
      {"preset white index 3", {{286, 1}, {287, 3}, {288, 0}}, {}, 0},
      {"preset tone index 5", {{286, 1}, {287, 1}, {288, 5}}, {}, 0},
      {"first profile", {{286, 2}, {1303, 1}}, {{1832, path}}, 0x100},
      {"first profile without its name", {{286, 2}, {1303, 1}}, {}, 0},
      {"second is the first", {{286, 2}, {1303, 1}, {1304, 1}, {1305, 1}}, {{1832, path}, {1833, path}}, 0x300},
      {"second is the first, but there is none", {{286, 2}, {1304, 1}, {1305, 1}}, {{1833, path}}, 0},
      {"second profile of its own", {{286, 2}, {1304, 1}, {1305, 0}}, {{1833, path}}, 0x200},
      {"second profile, mode out of range", {{286, 2}, {1303, 1}, {1304, 1}, {1305, 2}}, {{1832, path}, {1833, path}}, 0x100},
      {"profiles under the preset kind", {{286, 1}, {287, 1}, {288, 0}, {1303, 1}}, {{1832, path}}, 0x80},
      {"outside engine", {{291, 2}}, {}, 0x400},
  };
  for (const auto& c : cases) EXPECT_EQ(Requests(c.numbers, c.texts), c.want) << c.what;
  FakeDevice unreadable({{286, 2}, {1303, 1}, {1304, 1}, {1305, 0}}, {}, {}, {{1832, path}, {1833, path}});
  unreadable.unreadable.insert(1305);
  EXPECT_EQ(ColourRequests(&unreadable), 0x100);
}

TEST(ColourPipelineTest, GreyCurvesClampTheirValues) {
  EXPECT_EQ(BuildGreyCurve(0, 150).gain, 85196);
  EXPECT_EQ(BuildGreyCurve(0, 100).offset, -5013504);
  EXPECT_EQ(BuildGreyCurve(-300, 0).offset, -50 * 65536);
  EXPECT_EQ(BuildGreyCurve(0, 0).gain, 65536);
}

struct Built {
  FakeDevice device;
  ColourPipeline pipeline;
  explicit Built(std::map<uint16_t, int64_t> numbers) : device(std::move(numbers)) {
    EXPECT_EQ(CreateColourPipeline(&pipeline, &device, {}), 0);
  }
  ~Built() { DestroyColourPipeline(&pipeline); }
  std::vector<BYTE> Convert(std::vector<BYTE> colours, int kind, int* result, DWORD* cell = nullptr, BOOL detect = FALSE) {
    std::vector<BYTE> out(colours.size());
    *result = ConvertPipelineColours(&pipeline, &device, cell, colours.data(), out.data(),
                                     static_cast<DWORD>(colours.size() / 3), kind, detect);
    return out;
  }
};

TEST(ColourPipelineTest, SolidColoursFollowTheBlackAndGreyRules) {
  int result = 0;
  // Monochrome, black rule for text: every text colour but white prints black; graphics keep theirs.
  Built mono(Numbers{{270, 1}, {454, 1}});
  EXPECT_EQ(mono.Convert({30, 20, 10, 255, 255, 255, 254, 255, 255}, 0, &result),
            (std::vector<BYTE>{0, 0, 0, 255, 255, 255, 0, 0, 0}));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(mono.Convert({30, 20, 10}, 1, &result), (std::vector<BYTE>{30, 20, 10}));

  // Colour output, grey rule for graphics: greys go out as darkness.
  Built grey(Numbers{{455, 2}});
  EXPECT_EQ(grey.Convert({0, 0, 0, 200, 200, 200}, 1, &result), (std::vector<BYTE>{255, 55, 0, 0, 0, 0}));
  EXPECT_EQ(result, 2);
  EXPECT_EQ(grey.Convert({1, 2, 3}, 1, &result), (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(result, 1);
  // The colour-result cell answers for the colours: grey (2) wins over the test, colour (1) only with detect.
  DWORD cell = 2;
  EXPECT_EQ(grey.Convert({10, 20, 30}, 1, &result, &cell)[0], 255 - ((10 + 30) * 85 + 20 * 86) / 256);
  EXPECT_EQ(result, 2);
  cell = 1;
  grey.Convert({50, 50, 50}, 1, &result, &cell, TRUE);
  EXPECT_EQ(result, 1);
  grey.Convert({50, 50, 50}, 1, &result, &cell, FALSE);
  EXPECT_EQ(result, 2);

  std::vector<BYTE> many(65536 * 3), out(65536 * 3);
  EXPECT_EQ(ConvertPipelineColours(&grey.pipeline, &grey.device, nullptr, many.data(), out.data(), 65536, 1, FALSE), -1);
  EXPECT_EQ(ConvertPipelineColours(&grey.pipeline, &grey.device, nullptr, many.data(), out.data(), 65535, 1, FALSE), 2);
}

TEST(ColourPipelineTest, AdjustmentsApplyToColoursAndImages) {
  // One set for all: contrast 100.
  Built adjusted(Numbers{{273, 7}, {282, 100}, {1326, 1}});
  ASSERT_EQ(adjusted.pipeline.requests, 0x60);
  int result = 0;
  // Greys stay grey: 128 x 1.3 - 76.5, in the fixed point of the matrix; white and black clamp.
  EXPECT_EQ(adjusted.Convert({128, 128, 128, 255, 255, 255, 0, 0, 0}, 0, &result),
            (std::vector<BYTE>{90, 90, 90, 255, 255, 255, 0, 0, 0}));
  EXPECT_EQ(result, 1);
  // A grey-rule grey goes through the curve instead: one darkness byte, 255 - 90.
  Built curve(Numbers{{273, 7}, {282, 100}, {1326, 1}, {455, 1}});
  EXPECT_EQ(curve.Convert({128, 128, 128}, 0, &result)[0], 165);
  EXPECT_EQ(result, 2);

  ASSERT_EQ(PreparePipelineImage(&adjusted.pipeline, &adjusted.device), 0);
  EXPECT_EQ(adjusted.pipeline.imageSteps, kImageStepMatrix);
  std::vector<BYTE> pixels = {128, 128, 128, 0, 0, 255};
  EXPECT_EQ(ConvertPipelineImage(&adjusted.pipeline, pixels.data(), 2, false), 1);
  EXPECT_EQ(pixels[0], 90);
  // Pure red: 1.09 x 255 - 76.5 for red, green and blue below zero.
  EXPECT_EQ(pixels[5], 202);
  EXPECT_EQ(pixels[4], 0);
  EXPECT_EQ(pixels[3], 0);
}

TEST(ColourPipelineTest, MonochromeImagesBecomeDarkness) {
  Built mono(Numbers{{270, 1}});
  ASSERT_EQ(PreparePipelineImage(&mono.pipeline, &mono.device), 0);
  std::vector<BYTE> pixels = {10, 20, 30, 255, 255, 255, 0, 0, 0};
  EXPECT_EQ(ConvertPipelineImage(&mono.pipeline, pixels.data(), 3, false), 2);
  EXPECT_EQ(pixels[0], 255 - ((20 * 151 + 10 * 28 + 30 * 77) / 256));
  EXPECT_EQ(pixels[1], 0);  // white
  EXPECT_EQ(pixels[2], 255);

  // In colour output, a black-and-white mark keeps the grey conversion for the rest of the job.
  Built colour(Numbers{});
  ASSERT_EQ(PreparePipelineImage(&colour.pipeline, &colour.device), 0);
  std::vector<BYTE> palette = {0, 0, 0, 255, 255, 255};
  EXPECT_EQ(ConvertPipelineImage(&colour.pipeline, palette.data(), 2, false), 1);
  EXPECT_EQ(ConvertPipelineImage(&colour.pipeline, palette.data(), 2, true), 2);
  ASSERT_EQ(PreparePipelineImage(&colour.pipeline, &colour.device), 0);
  std::vector<BYTE> later = {0, 0, 0};
  EXPECT_EQ(ConvertPipelineImage(&colour.pipeline, later.data(), 1, false), 2);

  FakeDevice unreadable;
  unreadable.unreadable.insert(270);
  EXPECT_EQ(PreparePipelineImage(&colour.pipeline, &unreadable), -1);
}

class ColourPipelineProfileTest : public qv::test::MachineTest {};

TEST_F(ColourPipelineProfileTest, AProfileThatCannotBeUsedAsksTheUser) {
  const std::u16string missing = u"C:\\profiles\\100%1 missing.icc";
  FakeDevice device({{286, 2}, {1303, 1}}, {}, {}, {{1832, missing}});
  ColourPipeline pipeline;
  qv::user::Recorder::Clear();
  qv::user::Recorder::SetMessageBoxScript("IDOK");
  EXPECT_EQ(CreateColourPipeline(&pipeline, &device, {}), 0);
  EXPECT_EQ(pipeline.firstIcc, nullptr);
  EXPECT_EQ(pipeline.requests, 0);
  auto calls = qv::user::Recorder::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "MessageBoxW");
  // Without the resource strings the built-in text shows.
  EXPECT_NE(calls[0].texts[0].find(u"ICCプロファイルが使用できません。"), std::u16string::npos);
  EXPECT_EQ(calls[0].flags, MB_OKCANCEL | MB_ICONINFORMATION);

  qv::user::Recorder::SetMessageBoxScript("IDCANCEL");
  EXPECT_EQ(CreateColourPipeline(&pipeline, &device, {}), -3);
  FakeDevice second({{286, 2}, {1304, 1}, {1305, 0}}, {}, {}, {{1833, missing}});
  qv::user::Recorder::SetMessageBoxScript("IDCANCEL");
  EXPECT_EQ(CreateColourPipeline(&pipeline, &second, {}), -4);

  // A path past 258 bytes fails as a profile, never cut to another file's name.
  const auto dir = machine().DriveC() / "p";
  std::filesystem::create_directories(dir);
  std::ifstream in("/usr/share/color/icc/sRGB.icc", std::ios::binary);
  std::ofstream(dir / "s.icc", std::ios::binary) << in.rdbuf();
  FakeDevice good({{286, 2}, {1303, 1}}, {}, {}, {{1832, u"C:\\p\\s.icc"}});
  EXPECT_EQ(CreateColourPipeline(&pipeline, &good, {}), 0);
  EXPECT_NE(pipeline.firstIcc, nullptr);
  FakeDevice longPath({{286, 2}, {1303, 1}}, {}, {}, {{1832, u"C:\\p\\s.icc" + std::u16string(250, u' ')}});
  qv::user::Recorder::SetMessageBoxScript("IDCANCEL");
  EXPECT_EQ(CreateColourPipeline(&pipeline, &longPath, {}), -3);
  DestroyColourPipeline(&pipeline);
}

}  // namespace
