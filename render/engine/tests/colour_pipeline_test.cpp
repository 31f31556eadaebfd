/*
 * Tests the colour pipeline from the device attributes that switch its parts on to the converted
 * bytes of solid colours and pictures. ReadColourAdjustRequest turns a FakeDevice's numbers and
 * texts into flags; CreateColourPipeline builds the tables and loads the outside engine they ask
 * for. PreparePipelineImage re-reads attributes before a picture and picks its steps. Conversions
 * answer 1 for colour and 2 for grey, which is packed as one darkness byte a pixel. Expected bytes
 * are worked numbers or the result of running the same tables one by one in the order under test.
 */
#include "render/engine/colour_pipeline.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/kernel/modules.h"
#include "platform/machine/call_log.h"
#include "platform/machine/knobs.h"
#include "platform/outside/tests/standin_fixture.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/message_box.h"
#include "platform/user/recorder.h"
#include "render/engine/colour/icc_profile.h"
#include "render/engine/image_compress.h"
#include "render/engine/image_queue.h"
#include "render/engine/record/tests/fake_device.h"

namespace {

using qv::render::test::FakeDevice;
using Numbers = std::map<uint16_t, int64_t>;

// Reads the request from a throwaway device and keeps just the flags; the white point and gamma
// are not looked at here.
WORD Requests(std::map<uint16_t, int64_t> numbers, std::map<uint16_t, std::u16string> texts = {}) {
  FakeDevice device(std::move(numbers), {}, {}, std::move(texts));
  return ReadColourAdjustRequest(&device).flags;
}

TEST(ColourPipelineTest, RequestsFollowTheAttributes) {
  const std::u16string path = u"C:\\p.icc";
  // Attribute 273 is a mask of text (1), graphics (2) and images (4). In the second case 5 leaves
  // graphics out although 276 holds a value, so the result is 0x01 + 0x10 = 0x11. With one shared
  // set any of the three bits turns on 0x20 for everything, while a mask of 8 turns on nothing. A
  // part also needs a value other than zero: with mask 7 and just 276 set, 0x04 remains.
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
      {"a lightness of -1 is an adjustment", {{273, 1}, {274, -1}}, {}, 0x20},
      {"preset 5000 / 26", {{286, 1}, {287, 0}, {288, 4}}, {}, 0x80},
      {"preset white index 3", {{286, 1}, {287, 3}, {288, 0}}, {}, 0},
      {"preset tone index 5", {{286, 1}, {287, 1}, {288, 5}}, {}, 0},
      {"first profile", {{286, 2}, {1303, 1}}, {{1832, path}}, 0x100},
      {"first profile without its name", {{286, 2}, {1303, 1}}, {}, 0},
      {"second is the first", {{286, 2}, {1303, 1}, {1304, 1}, {1305, 1}}, {{1832, path}, {1833, path}}, 0x300},
      {"second is the first, but there is none", {{286, 2}, {1304, 1}, {1305, 1}}, {{1833, path}}, 0},
      {"second is the first, without a name of its own",
       {{286, 2}, {1303, 1}, {1304, 1}, {1305, 1}},
       {{1832, path}},
       0x300},
      {"second profile of its own", {{286, 2}, {1304, 1}, {1305, 0}}, {{1833, path}}, 0x200},
      {"second profile, mode out of range",
       {{286, 2}, {1303, 1}, {1304, 1}, {1305, 2}},
       {{1832, path}, {1833, path}},
       0x100},
      {"profiles under the preset kind", {{286, 1}, {287, 1}, {288, 0}, {1303, 1}}, {{1832, path}}, 0x80},
      {"outside engine", {{291, 2}}, {}, 0x400},
      // The switches are 16 bits wide: what lies above them is not part of the value.
      {"separate sets, a wide value", {{1314, 0x10001}, {273, 1}, {275, 10}}, {}, 0x01},
      {"second is the first, a wide value", {{286, 2}, {1303, 1}, {1304, 1}, {1305, 0x10001}}, {{1832, path}}, 0x300},
  };
  for (const auto& c : cases) EXPECT_EQ(Requests(c.numbers, c.texts), c.want) << c.what;
  // With 1305 readable as 0 the second profile would be taken by its own path. A failed read drops
  // that profile and leaves the first one standing.
  FakeDevice unreadable({{286, 2}, {1303, 1}, {1304, 1}, {1305, 0}}, {}, {}, {{1832, path}, {1833, path}});
  unreadable.unreadable.insert(1305);
  EXPECT_EQ(ReadColourAdjustRequest(&unreadable).flags, 0x100);
  // A governing attribute that cannot be read asks for nothing: not the engine, not every part.
  for (uint16_t id : {270, 1314, 273, 286, 1326, 1327, 291}) {
    FakeDevice failed({{273, 1}, {282, 20}, {1327, 1}, {286, 1}, {287, 1}, {288, 0}, {291, 2}});
    // The full request is 0x400 + 0x80 + 0x40 + 0x20. Checking it on the same device first ties
    // the later 0 to the one attribute that fails.
    EXPECT_EQ(ReadColourAdjustRequest(&failed).flags, 0x4E0);
    failed.unreadable.insert(id);
    EXPECT_EQ(ReadColourAdjustRequest(&failed).flags, 0) << id;
  }
}

TEST(ColourPipelineTest, GreyCurvesClampTheirValues) {
  EXPECT_EQ(BuildGreyCurve(0, 150).gain, 85196);
  EXPECT_EQ(BuildGreyCurve(0, 100).offset, -5013504);
  EXPECT_EQ(BuildGreyCurve(-300, 0).offset, -50 * 65536);
  EXPECT_EQ(BuildGreyCurve(0, 0).gain, 65536);
}

// Owns a device and the pipeline made from it, so a test gets the pipeline torn down on each way
// out. The context is empty: no engine and no string library. Creation is checked with EXPECT,
// since ASSERT cannot be used in a constructor.
struct Built {
  FakeDevice device;
  ColourPipeline pipeline;
  explicit Built(std::map<uint16_t, int64_t> numbers) : device(std::move(numbers)) {
    EXPECT_EQ(CreateColourPipeline(&pipeline, &device, {}), 0);
  }
  ~Built() { DestroyColourPipeline(&pipeline); }
  // Converts packed blue, green, red triples as text (kind 0) or graphics (kind 1). The output
  // starts as zeros and is as long as the input, so a grey result shows its darkness bytes at the
  // front and zeros behind them. The optional cell holds a colour result that can override the
  // test of the colours themselves.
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
  // The third colour is one step short of white in blue alone and still prints black, so the
  // exception is for exact white.
  EXPECT_EQ(mono.Convert({30, 20, 10, 255, 255, 255, 254, 255, 255}, 0, &result),
            (std::vector<BYTE>{0, 0, 0, 255, 255, 255, 0, 0, 0}));
  EXPECT_EQ(result, 1);
  EXPECT_EQ(mono.Convert({30, 20, 10}, 1, &result), (std::vector<BYTE>{30, 20, 10}));

  // Colour output, grey rule for graphics: greys go out as darkness.
  Built grey(Numbers{{455, 2}});
  // Two greys become two bytes, 255 - 0 and 255 - 200 = 55; the remaining four bytes are the
  // untouched zeros of the buffer.
  EXPECT_EQ(grey.Convert({0, 0, 0, 200, 200, 200}, 1, &result), (std::vector<BYTE>{255, 55, 0, 0, 0, 0}));
  EXPECT_EQ(result, 2);
  EXPECT_EQ(grey.Convert({1, 2, 3}, 1, &result), (std::vector<BYTE>{1, 2, 3}));
  EXPECT_EQ(result, 1);
  // The colour-result cell answers for the colours: grey (2) wins over the test, colour (1) only with detect.
  DWORD cell = 2;
  // Solid colours weigh 85, 86 and 85 for blue, green and red, unlike the 28, 151 and 77 of
  // pictures. Here (40 x 85 + 20 x 86) / 256 = 20, so the darkness is 235, where a picture's pixel
  // would give 234.
  EXPECT_EQ(grey.Convert({10, 20, 30}, 1, &result, &cell)[0], 255 - ((10 + 30) * 85 + 20 * 86) / 256);
  EXPECT_EQ(result, 2);
  cell = 1;
  // Equal components would test as grey, so the answer 1 comes from the cell. The same call
  // without detect falls back on the test and answers 2.
  grey.Convert({50, 50, 50}, 1, &result, &cell, TRUE);
  EXPECT_EQ(result, 1);
  grey.Convert({50, 50, 50}, 1, &result, &cell, FALSE);
  EXPECT_EQ(result, 2);

  // One call takes at most 65535 colours. The zeros are all black, so the largest allowed call
  // goes through the grey rule and answers 2, while one colour more is refused with -1.
  std::vector<BYTE> many(65536 * 3), out(65536 * 3);
  EXPECT_EQ(ConvertPipelineColours(&grey.pipeline, &grey.device, nullptr, many.data(), out.data(), 65536, 1, FALSE), -1);
  EXPECT_EQ(ConvertPipelineColours(&grey.pipeline, &grey.device, nullptr, many.data(), out.data(), 65535, 1, FALSE), 2);
}

TEST(ColourPipelineTest, AdjustmentsApplyToColoursAndImages) {
  // One set for all: contrast 100.
  Built adjusted(Numbers{{273, 7}, {282, 100}, {1326, 1}});
  // The contrast is a value of the shared set, so it gives the matrix flag 0x20, and 1326 adds the
  // curve 0x40.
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

  // Preparation has to come before the conversion, as it sets the steps that the conversion
  // carries out; here that is the matrix and nothing else.
  ASSERT_EQ(PreparePipelineImage(&adjusted.pipeline, &adjusted.device), 0);
  EXPECT_EQ(adjusted.pipeline.imageSteps, kImageStepMatrix);
  // The second pixel is pure red, its 255 in the third byte. The pixels are converted in place, so
  // the checks below read the results from the same vector.
  std::vector<BYTE> pixels = {128, 128, 128, 0, 0, 255};
  EXPECT_EQ(ConvertPipelineImage(&adjusted.pipeline, pixels.data(), 2, false), 1);
  EXPECT_EQ(pixels[0], 90);
  // Pure red: 1.09 x 255 - 76.5 for red, green and blue below zero.
  EXPECT_EQ(pixels[5], 202);
  EXPECT_EQ(pixels[4], 0);
  EXPECT_EQ(pixels[3], 0);
}

// Pictures in monochrome shrink inside their own buffer: three pixels leave three darkness bytes
// in front, and what lies behind them is no longer part of the picture.
TEST(ColourPipelineTest, MonochromeImagesBecomeDarkness) {
  Built mono(Numbers{{270, 1}});
  ASSERT_EQ(PreparePipelineImage(&mono.pipeline, &mono.device), 0);
  std::vector<BYTE> pixels = {10, 20, 30, 255, 255, 255, 0, 0, 0};
  EXPECT_EQ(ConvertPipelineImage(&mono.pipeline, pixels.data(), 3, false), 2);
  // (3020 + 280 + 2310) / 256 = 21, so the byte is 234. White and black land on 0 and 255, as the
  // weights add up to 256.
  EXPECT_EQ(pixels[0], 255 - ((20 * 151 + 10 * 28 + 30 * 77) / 256));
  EXPECT_EQ(pixels[1], 0);  // white
  EXPECT_EQ(pixels[2], 255);

  // Output that turns to colour mid-job (the page-colour escape) prints the next pictures in colour.
  mono.device.numbers[270] = 2;
  ASSERT_EQ(PreparePipelineImage(&mono.pipeline, &mono.device), 0);
  std::vector<BYTE> coloured = {10, 20, 30};
  // The pipeline was made while 270 said monochrome. The pixel stays as it was because preparation
  // read the new value, with no need to create the pipeline again.
  EXPECT_EQ(ConvertPipelineImage(&mono.pipeline, coloured.data(), 1, false), 1);
  EXPECT_EQ(coloured, (std::vector<BYTE>{10, 20, 30}));

  // In colour output, a black-and-white mark (which each later conversion passes on) turns its
  // picture grey; the next picture without it keeps its colours.
  Built colour(Numbers{});
  ASSERT_EQ(PreparePipelineImage(&colour.pipeline, &colour.device), 0);
  std::vector<BYTE> palette = {0, 0, 0, 255, 255, 255};
  // Black and white are both greys, yet the picture counts as colour until the mark is given: in
  // this state the conversion does not go by the pixels.
  EXPECT_EQ(ConvertPipelineImage(&colour.pipeline, palette.data(), 2, false), 1);
  EXPECT_EQ(ConvertPipelineImage(&colour.pipeline, palette.data(), 2, true), 2);
  // Preparing again starts a new picture, which is what lets the last conversion below answer 1
  // although the picture before it was marked.
  ASSERT_EQ(PreparePipelineImage(&colour.pipeline, &colour.device), 0);
  std::vector<BYTE> later = {0, 0, 0};
  EXPECT_EQ(ConvertPipelineImage(&colour.pipeline, later.data(), 1, true), 2);
  ASSERT_EQ(PreparePipelineImage(&colour.pipeline, &colour.device), 0);
  EXPECT_EQ(ConvertPipelineImage(&colour.pipeline, later.data(), 1, false), 1);

  FakeDevice unreadable;
  unreadable.unreadable.insert(270);
  // The output kind decides between grey and colour, so a picture cannot be prepared without it
  // and the failure is reported to the caller.
  EXPECT_EQ(PreparePipelineImage(&colour.pipeline, &unreadable), -1);
}

// A copy of a system profile under C:\p, its signature replaced ("ticc" asks for the step after the
// outside engine): the path as the attributes name it.
std::u16string ProfileOnMachine(const std::filesystem::path& driveC, const std::string& name,
                                const char* signature = "acsp") {
  // The folder is created on the fly, and an existing one is no error, so a test can call this for
  // several names.
  std::filesystem::create_directories(driveC / "p");
  std::ifstream in("/usr/share/color/icc/compatibleWithAdobeRGB1998.icc", std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_GT(bytes.size(), 40u);
  // An ICC header keeps its four byte file signature at bytes 36 to 39, which is why the file has
  // to be longer than 40 bytes. Apart from these bytes the copies are identical, so profiles with
  // different signatures still give the same colour table.
  std::copy(signature, signature + 4, bytes.begin() + 36);
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before its path is returned.
  std::ofstream(driveC / "p" / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return u"C:\\p\\" + std::u16string(name.begin(), name.end());
}

// The colours through one table after another, in that order.
std::vector<BYTE> Through(std::vector<BYTE> colours, std::initializer_list<const ColourLut*> luts) {
  // Input and output are the same buffer, so each table works on what the one before it left.
  for (const ColourLut* lut : luts)
    ApplyColourLut(lut, colours.data(), colours.data(), static_cast<DWORD>(colours.size() / 3));
  return colours;
}

// The machine gives these tests a drive C, where the profiles named by the attributes can really
// be opened.
class ColourPipelineProfileTest : public qv::test::MachineTest {};

// Solid colours go through the preset, then the monitor's profile, then the adjustment matrix: the
// settings give the preset or the profiles, and a pipeline holding all three keeps that order.
TEST_F(ColourPipelineProfileTest, SolidColoursTakeThePresetThenTheProfileThenTheMatrix) {
  const std::u16string profile = ProfileOnMachine(machine().DriveC(), "a.icc");
  ColourLut preset, icc;
  // Built by hand with the values that 287 = 1 and 288 = 0 stand for, a white point of 6500 and a
  // tone of 10, so that this table matches the one made from the attributes.
  ASSERT_EQ(BuildPresetLut(&preset, 6500, 10), 0);
  ASSERT_EQ(LoadIccProfileLut("C:\\p\\a.icc", &icc), 0);
  const std::vector<BYTE> colours = {50, 100, 200, 10, 200, 30};
  Built matrixOnly(Numbers{{273, 7}, {282, 50}});
  int result = 0;
  // Runs the matrix step alone, through a pipeline with the same contrast and no tables. The
  // expected values below are therefore put together from single steps.
  auto matrix = [&](const std::vector<BYTE>& c) { return matrixOnly.Convert(c, 0, &result); };
  const Numbers adjust = {{273, 7}, {282, 50}};
  Numbers withPreset = adjust, withProfile = adjust;
  withPreset.insert({{286, 1}, {287, 1}, {288, 0}});
  withProfile.insert({{286, 2}, {1303, 1}});
  FakeDevice presetDevice(withPreset), profileDevice(withProfile, {}, {}, {{1832, profile}});
  ColourPipeline byPreset, byProfile, all;
  ASSERT_EQ(CreateColourPipeline(&byPreset, &presetDevice, {}), 0);
  ASSERT_EQ(CreateColourPipeline(&byProfile, &profileDevice, {}), 0);
  ASSERT_EQ(byPreset.requests, kColourOneMatrix | kColourPreset);
  ASSERT_EQ(byProfile.requests, kColourOneMatrix | kColourFirstIcc);
  ASSERT_EQ(CreateColourPipeline(&all, &profileDevice, {}), 0);
  // Attribute 286 chooses between the preset and the profiles, so no settings give both. The
  // preset is put into the profile pipeline by hand, in a table slot of the pipeline itself.
  ASSERT_EQ(BuildPresetLut(&all.luts[0], 6500, 10), 0);
  all.preset = &all.luts[0];

  const struct {
    const char* what;
    ColourPipeline* pipeline;
    std::vector<BYTE> want;
  } cases[] = {
      {"preset", &byPreset, matrix(Through(colours, {&preset}))},
      {"profile", &byProfile, matrix(Through(colours, {&icc}))},
      {"preset and profile", &all, matrix(Through(colours, {&preset, &icc}))},
  };
  for (const auto& c : cases) {
    // Both kinds must agree, since the one matrix serves text and graphics alike.
    for (int kind : {0, 1}) {
      std::vector<BYTE> out(colours.size());
      // The profile device is passed even with the preset pipeline: the tables come from the
      // pipeline, not from the device given at conversion.
      EXPECT_EQ(ConvertPipelineColours(c.pipeline, &profileDevice, nullptr, colours.data(), out.data(), 2, kind, FALSE),
                1);
      EXPECT_EQ(out, c.want) << c.what << " " << kind;
    }
  }
  // The order shows: the tables the other way round give other colours.
  EXPECT_NE(Through(colours, {&icc, &preset}), Through(colours, {&preset, &icc}));
  // If table and matrix could be swapped without a difference, the cases above would prove nothing
  // about their order.
  EXPECT_NE(Through(matrix(colours), {&icc}), matrix(Through(colours, {&icc})));
  for (ColourPipeline* p : {&byPreset, &byProfile, &all}) DestroyColourPipeline(p);
  // These two tables were built by the test and belong to no pipeline, so destroying the pipelines
  // does not cover them.
  FreeColourLut(&preset);
  FreeColourLut(&icc);
}

// The input image's profile comes before the outside engine when its header says "acsp", after it for
// "ticc"; it is the monitor's own table when 1305 is 1, and each picture reads 1303-1305 afresh.
TEST_F(ColourPipelineProfileTest, ImagesTakeTheSecondProfileByItsHeader) {
  const std::u16string acsp = ProfileOnMachine(machine().DriveC(), "acsp.icc");
  const std::u16string ticc = ProfileOnMachine(machine().DriveC(), "ticc.icc", "ticc");
  // Where 1305 is 1 the signature that counts is the one in the first profile's file, as with the
  // third case's "ticc". The last case turns off 1303 alone and still loses the step, because the
  // picture's profile is then the monitor's.
  const struct {
    const char* what;
    Numbers numbers;
    std::map<uint16_t, std::u16string> texts;
    // These numbers replace the device's after creation, so they can act through the preparation
    // alone.
    Numbers later;  // changed after the job start
    WORD steps;
    bool firstTable;
  } cases[] = {
      {"own profile, acsp", {{286, 2}, {1304, 1}}, {{1833, acsp}}, {}, kImageStepIccBeforeEngine, false},
      {"own profile, ticc", {{286, 2}, {1304, 1}}, {{1833, ticc}}, {}, kImageStepIccAfterEngine, false},
      {"the monitor's",
       {{286, 2}, {1303, 1}, {1304, 1}, {1305, 1}},
       {{1832, ticc}},
       {},
       kImageStepIccAfterEngine,
       true},
      {"image profile turned off", {{286, 2}, {1304, 1}}, {{1833, acsp}}, {{1304, 0}}, 0, false},
      {"the monitor's, turned off", {{286, 2}, {1303, 1}, {1304, 1}, {1305, 1}}, {{1832, acsp}}, {{1303, 0}}, 0, true},
  };
  for (const auto& c : cases) {
    FakeDevice device(c.numbers, {}, {}, c.texts);
    ColourPipeline pipeline;
    ASSERT_EQ(CreateColourPipeline(&pipeline, &device, {}), 0) << c.what;
    // The table is loaded at creation and stays even where the later numbers switch it off;
    // preparation just leaves its step out.
    ASSERT_NE(pipeline.secondIcc, nullptr) << c.what;
    // Sharing is checked by pointer: with 1305 at 1 there is one table under two names, not a
    // second copy of it.
    EXPECT_EQ(pipeline.secondIcc == pipeline.firstIcc, c.firstTable) << c.what;
    for (const auto& [id, value] : c.later) device.numbers[id] = value;
    ASSERT_EQ(PreparePipelineImage(&pipeline, &device), 0);
    EXPECT_EQ(pipeline.imageSteps, c.steps) << c.what;
    DestroyColourPipeline(&pipeline);
  }
}

TEST_F(ColourPipelineProfileTest, AProfileThatCannotBeUsedAsksTheUser) {
  // The name contains %1, so a message formatter that treated the name as a pattern would garble
  // it.
  const std::u16string missing = u"C:\\profiles\\100%1 missing.icc";
  FakeDevice device({{286, 2}, {1303, 1}}, {}, {}, {{1832, missing}});
  ColourPipeline pipeline;
  qv::user::Recorder::Clear();
  qv::user::Recorder::SetMessageBoxScript("IDOK");
  // OK means going on without the profile: creation succeeds, the table stays null and its request
  // flag is dropped. Cancel, further down, ends creation with -3 for the first profile and -4 for
  // the second.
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
  // The path is 10 characters and 250 spaces, 260 in all. Win32 ignores trailing spaces in a file
  // name, so a path cut to the limit would open the profile that exists.
  FakeDevice longPath({{286, 2}, {1303, 1}}, {}, {}, {{1832, u"C:\\p\\s.icc" + std::u16string(250, u' ')}});
  qv::user::Recorder::SetMessageBoxScript("IDCANCEL");
  EXPECT_EQ(CreateColourPipeline(&pipeline, &longPath, {}), -3);
  // At 258 bytes the profile loads; one byte more fails, though its first 258 bytes name that profile.
  const std::string folder(258 - std::string("C:\\\\s.icc").size(), 'd');
  std::filesystem::create_directories(machine().DriveC() / folder);
  std::filesystem::copy_file(dir / "s.icc", machine().DriveC() / folder / "s.icc");
  const std::u16string atLimit = u"C:\\" + std::u16string(folder.begin(), folder.end()) + u"\\s.icc";
  ASSERT_EQ(atLimit.size(), 258u);
  FakeDevice limit({{286, 2}, {1303, 1}}, {}, {}, {{1832, atLimit}});
  EXPECT_EQ(CreateColourPipeline(&pipeline, &limit, {}), 0);
  EXPECT_NE(pipeline.firstIcc, nullptr);
  // The 259 character path differs from the loadable one by its last letter, so success here could
  // come from nothing but cutting.
  FakeDevice pastLimit({{286, 2}, {1303, 1}}, {}, {}, {{1832, atLimit + u"x"}});
  qv::user::Recorder::Clear();
  qv::user::Recorder::SetMessageBoxScript("IDCANCEL");
  EXPECT_EQ(CreateColourPipeline(&pipeline, &pastLimit, {}), -3);
  // One message box shows that the failure went through the usual warning and was not some other
  // error.
  EXPECT_EQ(qv::user::Recorder::Calls().size(), 1u);
  DestroyColourPipeline(&pipeline);
}

// A character of the path without an ANSI form of its own fails the profile: its look-alike would
// open another file that exists (a yen sign is a backslash under 932, a macron letter a plain one
// under 1252).
TEST_F(ColourPipelineProfileTest, APathNeverTurnsIntoAnotherFilesName) {
  // Each look-alike file is really created, so a best-fit conversion would find a valid profile
  // and no warning would appear.
  const struct {
    const char* codePage;
    std::filesystem::path lookAlike;  // the file best fit would open, under C:
    std::u16string path;
  } cases[] = {
      {"932", "p/Mine/s.icc", u"C:\\p\\Mine\u00A5s.icc"},
      {"1252", "p/A.icc", u"C:\\p\\\u0100.icc"},
  };
  for (const auto& c : cases) {
    machine().SetKnob(qv::knob::kAnsiCodePage, c.codePage);
    std::filesystem::create_directories((machine().DriveC() / c.lookAlike).parent_path());
    std::filesystem::copy_file("/usr/share/color/icc/sRGB.icc", machine().DriveC() / c.lookAlike,
                               std::filesystem::copy_options::overwrite_existing);
    for (uint16_t id : {uint16_t{1832}, uint16_t{1833}}) {
      // For 1832 the second profile is set to be the first, so the failure is the first one's, -3.
      // For 1833 the first has no path and is not asked for, so the second is tried under its own
      // path and fails with -4.
      FakeDevice device({{286, 2}, {1303, 1}, {1304, 1}, {1305, id == 1832 ? 1 : 0}}, {}, {}, {{id, c.path}});
      ColourPipeline pipeline;
      qv::user::Recorder::Clear();
      qv::user::Recorder::SetMessageBoxScript("IDCANCEL");
      EXPECT_EQ(CreateColourPipeline(&pipeline, &device, {}), id == 1832 ? -3 : -4) << c.codePage << " " << id;
      EXPECT_EQ(qv::user::Recorder::Calls().size(), 1u);
      DestroyColourPipeline(&pipeline);
    }
  }
}

// With the printer's texts the warning is caption 4089 and text 4090 naming the profile's file. In
// code page 932 the second byte of a character may be a backslash: the name is still the file's.
TEST_F(ColourPipelineProfileTest, TheWarningNamesTheProfilesFileInThePrintersTexts) {
  std::filesystem::copy_file(SamplesBuildDir() / "driver" / "qvres.dll", machine().DriveC() / "qvres.dll");
  // The library is wanted for its string resources, so it is mapped without running its code or
  // resolving its imports.
  HMODULE strings = LoadLibraryExW(u"C:\\qvres.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(strings, nullptr);
  ColourPipelineContext context;
  context.stringLibrary = strings;
  // The first name holds %1 and %2, which must come through the text's own substitution unchanged.
  // The Japanese names hold characters such as ソ and 表, whose second byte under 932 is 0x5C, the
  // backslash: looking for the last backslash byte by byte would cut the name in the middle of a
  // character. The last path has no folder, so the whole of it is the name.
  const struct {
    const char* codePage;
    std::u16string path, file;
  } cases[] = {
      {"1252", u"C:\\profiles\\100%1 %2.icc", u"100%1 %2.icc"},
      {"932", u"C:\\表示\\ソフト.icc", u"ソフト.icc"},
      {"932", u"予十.icc", u"予十.icc"},
  };
  for (const auto& c : cases) {
    machine().SetKnob(qv::knob::kAnsiCodePage, c.codePage);
    FakeDevice device({{286, 2}, {1303, 1}}, {}, {}, {{1832, c.path}});
    ColourPipeline pipeline;
    qv::user::Recorder::Clear();
    qv::user::Recorder::SetMessageBoxScript("IDOK");
    // The warning is answered with OK, so creation goes on and returns 0 in each round.
    EXPECT_EQ(CreateColourPipeline(&pipeline, &device, context), 0);
    const auto calls = qv::user::Recorder::Calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].texts.size(), 2u);
    EXPECT_EQ(calls[0].texts[0],
              u"The ICC profile \"" + c.file + u"\" cannot be used.\nThe job is printed without colour correction.");
    EXPECT_EQ(calls[0].texts[1], u"Colour Profile");
    DestroyColourPipeline(&pipeline);
  }
  // Released after the loop because every round's context uses the same handle.
  FreeLibrary(strings);
}

TEST(ColourPipelineTest, ImageSeriesFollowTheirSizes) {
  struct Step {
    LONG width, height;
    bool continues;
  };
  // A series holds on to one shared dimension. After 100 x 20 and 100 x 30 the width is fixed and
  // the height free, so 100 x 7 still belongs. After 100 x 20 and 80 x 20 the height is fixed, so
  // 80 x 33 starts a new series although its width is that of the image before. Equal sizes settle
  // nothing and simply go on.
  const struct {
    const char* what;
    bool joinAll;
    std::vector<Step> steps;
  } cases[] = {
      {"two bands of one picture, then another picture", false, {{100, 20, false}, {100, 30, true}, {50, 50, false}}},
      {"bands sharing the height", false, {{100, 20, false}, {80, 20, true}, {60, 20, true}, {60, 25, false}}},
      {"the same size again", false, {{100, 20, false}, {100, 20, true}, {100, 20, true}}},
      {"back to the first width after a free height", false, {{100, 20, false}, {100, 30, true}, {100, 7, true}}},
      {"the first height after the width moved on", false,
       {{100, 20, false}, {80, 20, true}, {80, 33, false}}},
      {"1862 joins every image", true, {{100, 20, false}, {7, 9, true}, {300, 1, true}}},
  };
  for (const auto& c : cases) {
    // Carries the sizes seen from one call to the next, so each case starts with a fresh one. The
    // first image never continues anything, even when all are joined.
    ImageSeries series;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      const Step& s = c.steps[i];
      EXPECT_EQ(ContinuesImageSeries(&series, c.joinAll, 24, s.width, s.height), s.continues) << c.what << ", image " << i;
    }
  }
}

// The colour engine's stand-in over a queue of images.
class ColourEngineTest : public qv::test::StandInTest {
 protected:
  // The base has to set up the machine before files can be put on it. The library handles are
  // released at once, which leaves the loading under test to the pipeline.
  void SetUp() override {
    StandInTest::SetUp();
    FreeLibrary(Load("qvtavif.dll"));
    FreeLibrary(Load("qvmmr.dll"));
    // The engine file is a profile, not a module.
    std::filesystem::copy_file(SamplesBuildDir() / "driver" / "qvtav.dll", machine().DriveC() / "qv" / "qvtav.dll");
  }
  // The pipeline and the queued images go before the base's own teardown, while the machine they
  // were made on still exists.
  void TearDown() override {
    DestroyColourPipeline(&pipeline);
    DiscardImageQueue(&queue);
    StandInTest::TearDown();
  }
  // Creates the fixture's pipeline with the given settings; device.texts is left alone, so profile
  // paths set before the call stay in force. The interface path is widened one character at a
  // time, which is right for ASCII paths.
  int Build(const char* interfaceLibrary = "C:\\qv\\qvtavif.dll", Numbers numbers = {{291, 2}}) {
    device.numbers = std::move(numbers);
    ColourPipelineContext context;
    for (const char* c = interfaceLibrary; *c; ++c) context.engineInterface += static_cast<char16_t>(*c);
    context.engineFile = u"C:\\qv\\qvtav.dll";
    return CreateColourPipeline(&pipeline, &device, context);
  }
  // Queues a w x h image of the colour (blue, green, red) at every pixel.
  void Queue(uint32_t w, uint32_t h, std::array<BYTE, 3> bgr) {
    // The queue takes the image over: nothing here deletes it, and DiscardImageQueue clears it
    // away in the test or in TearDown.
    auto* q = new QueuedImage;
    q->header.width = static_cast<uint16_t>(w);
    q->header.height = static_cast<uint16_t>(h);
    q->header.format = kImageFormatRgb;
    q->header.dataFlag = qv::render::kQntSamples;
    // The length has to match the allocation below: width x height x 3 bytes, without row padding.
    q->header.sampleLength = w * h * 3;
    ASSERT_TRUE(q->data.Allocate(w * h * 3));
    BYTE* data = q->data.Lock();
    for (uint32_t i = 0; i < w * h; ++i) std::copy(bgr.begin(), bgr.end(), data + 3 * i);
    q->data.Unlock();
    QueueImageAtTail(&queue, q);
  }
  std::vector<BYTE> Pixels(const QueuedImage* q) {
    // Locking changes the data object, hence the cast. The bytes are copied out before the unlock,
    // so the result does not depend on the memory staying in place.
    auto* image = const_cast<QueuedImage*>(q);
    const BYTE* data = image->data.Lock();
    std::vector<BYTE> bytes(data, data + image->data.Size());
    image->data.Unlock();
    return bytes;
  }
  // The engine's own answer, through its library, for one picture of w x h pixels (a series of one).
  std::vector<BYTE> EngineAnswer(const std::vector<BYTE>& pixels, uint32_t w, uint32_t h) {
    // Walks through the engine's protocol by hand: load, begin, one parameter call for the
    // picture, end, convert, then delete the parameters and free the engine. The handle is the
    // test's own, apart from the pipeline's.
    HMODULE library = LoadLibraryW(u"C:\\qv\\qvtavif.dll");
    auto load = Entry<qv::outside::TavLoadTAV32Proc>(library, "TAV_LoadTAV32");
    auto begin = Entry<qv::outside::TavCreateParamBegin32Proc>(library, "TAV_CreateParam_Begin32");
    auto param = Entry<qv::outside::TavCreateParam32Proc>(library, "TAV_CreateParam32");
    auto end = Entry<qv::outside::TavCreateParamEnd32Proc>(library, "TAV_CreateParam_End32");
    auto convert = Entry<qv::outside::TavColorConvert32Proc>(library, "TAV_ColorConvert32");
    auto remove = Entry<qv::outside::TavDeleteParam32Proc>(library, "TAV_DeleteParam32");
    auto release = Entry<qv::outside::TavFreeTAV32Proc>(library, "TAV_FreeTAV32");
    const DWORD handle = load(u"C:\\qv\\qvtav.dll");
    std::vector<BYTE> in = pixels, out(pixels.size());
    EXPECT_EQ(begin(handle, 2), 0);
    EXPECT_EQ(param(handle, in.data(), w, h), 0);
    EXPECT_EQ(end(handle), 0);
    EXPECT_EQ(convert(handle, in.data(), out.data(), w, h), 0);
    remove(handle);
    release(handle);
    FreeLibrary(library);
    return out;
  }
  // Keeps the logged calls whose name starts with TAV_, in the order they were made, so other
  // logged functions do not disturb the comparison.
  std::vector<std::string> EngineCalls() {
    std::vector<std::string> names;
    for (const auto& call : qv::ProcessLoggedCalls())
      if (call.function.rfind("TAV_", 0) == 0) names.push_back(call.function);
    return names;
  }

  FakeDevice device;
  ColourPipeline pipeline;
  PageImageQueue queue;
};

TEST_F(ColourEngineTest, ASeriesGoesThroughTheEngineInItsOrder) {
  ASSERT_EQ(Build(), 0);
  ASSERT_NE(pipeline.engineHandle, 0u);
  EXPECT_EQ(pipeline.requests, kColourEngine);
  Queue(4, 2, {40, 60, 200});
  Queue(4, 3, {200, 90, 10});
  // The step is set by hand, without a preparation, so that the engine is the one thing that can
  // change the pixels.
  pipeline.imageSteps = kImageStepEngine;
  // Building the pipeline has already called the engine's loader; clearing the log here leaves the
  // calls of the conversion alone.
  qv::ClearLoggedCalls();
  ASSERT_EQ(ConvertQueuedImages(&pipeline, &queue, TRUE), 0);
  // The two images share the width of 4 and so form one series: one begin and end, both parameter
  // calls ahead of the first conversion, and a single delete at the close.
  EXPECT_EQ(EngineCalls(), (std::vector<std::string>{"TAV_CreateParam_Begin32", "TAV_CreateParam32", "TAV_CreateParam32",
                                                     "TAV_CreateParam_End32", "TAV_ColorConvert32", "TAV_ColorConvert32",
                                                     "TAV_DeleteParam32"}));
  // The samples are the engine's answer for the same pixels.
  const std::vector<BYTE> red = {40, 60, 200};
  std::vector<BYTE> in(4 * 2 * 3);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = red[i % 3];
  // EngineAnswer logs TAV_ calls of its own, so it must not run before the list above has been
  // checked.
  EXPECT_EQ(Pixels(queue.head), EngineAnswer(in, 4, 2));
  EXPECT_NE(Pixels(queue.head), in) << "the engine changed the colours";
}

TEST_F(ColourEngineTest, EngineAnswersDecideTheSeries) {
  ASSERT_EQ(Build(), 0);
  // Grey images need no conversion: End answers 1 and the pixels stay.
  Queue(3, 3, {128, 128, 128});
  pipeline.imageSteps = kImageStepEngine;
  const std::vector<BYTE> grey = Pixels(queue.head);
  qv::ClearLoggedCalls();
  ASSERT_EQ(ConvertQueuedImages(&pipeline, &queue, TRUE), 0);
  EXPECT_EQ(Pixels(queue.head), grey);
  // The conversion call is missing, but the parameters are still deleted: begin is paired with
  // delete even when nothing is converted.
  EXPECT_EQ(EngineCalls(), (std::vector<std::string>{"TAV_CreateParam_Begin32", "TAV_CreateParam32",
                                                     "TAV_CreateParam_End32", "TAV_DeleteParam32"}));
  // A flush forced by low memory leaves the engine out.
  Queue(3, 3, {0, 0, 255});
  pipeline.imageSteps = kImageStepEngine;
  qv::ClearLoggedCalls();
  ASSERT_EQ(ConvertQueuedImages(&pipeline, &queue, FALSE), 0);
  EXPECT_TRUE(EngineCalls().empty());
  // The flush clears the step as well as skipping it, so the rounds below have to set it again.
  EXPECT_EQ(pipeline.imageSteps & kImageStepEngine, 0);
  // Failing entries give -6.
  // Failing entries give -6, and the parameters are deleted whatever step failed.
  for (const char* failing : {"TAV_CreateParam_Begin32=87", "TAV_CreateParam_End32=5", "TAV_ColorConvert32=1627"}) {
    // The knob names an entry point and the answer it gives, such as 5 from TAV_CreateParam_End32,
    // so each round breaks the series at a different stage.
    machine().SetKnob("standin.qvtavif.fail", failing);
    pipeline.imageSteps = kImageStepEngine;
    qv::ClearLoggedCalls();
    EXPECT_EQ(ConvertQueuedImages(&pipeline, &queue, TRUE), -6) << failing;
    const auto calls = EngineCalls();
    // Guards the back() below, which must not be called on an empty list.
    ASSERT_FALSE(calls.empty()) << failing;
    EXPECT_EQ(calls.back(), "TAV_DeleteParam32") << failing;
  }
}

// Queued pictures take the preset and an "acsp" input profile before the engine, a "ticc" profile and
// the adjustment matrix after it.
TEST_F(ColourEngineTest, QueuedImagesTakeTheirStepsAroundTheEngine) {
  const std::u16string acsp = ProfileOnMachine(machine().DriveC(), "acsp.icc");
  const std::u16string ticc = ProfileOnMachine(machine().DriveC(), "ticc.icc", "ticc");
  ColourLut preset, icc;
  ASSERT_EQ(BuildPresetLut(&preset, 6500, 10), 0);
  // Loaded from the "acsp" copy and used for the "ticc" case too, as the two files differ in their
  // signature alone.
  ASSERT_EQ(LoadIccProfileLut("C:\\p\\acsp.icc", &icc), 0);
  Built matrixOnly(Numbers{{273, 7}, {282, 50}});
  ASSERT_EQ(PreparePipelineImage(&matrixOnly.pipeline, &matrixOnly.device), 0);
  // Takes its pixels by value, so the in-place conversion works on a copy and the shared input
  // stays as it was for the next expectation.
  auto matrix = [&](std::vector<BYTE> pixels) {
    ConvertPipelineImage(&matrixOnly.pipeline, pixels.data(), static_cast<DWORD>(pixels.size() / 3), false);
    return pixels;
  };
  auto engine = [&](const std::vector<BYTE>& in) { return EngineAnswer(in, 4, 2); };
  std::vector<BYTE> pixels;
  // Eight pixels match the 4 x 2 image queued in each round and the size handed to the engine.
  for (int i = 0; i < 8; ++i) pixels.insert(pixels.end(), {40, 60, 200});

  const Numbers adjust = {{291, 2}, {273, 7}, {282, 50}};
  Numbers withPreset = adjust, withProfile = adjust;
  withPreset.insert({{286, 1}, {287, 1}, {288, 0}});
  // 1305 is left out, which reads as a profile of the picture's own, so the path comes from 1833.
  withProfile.insert({{286, 2}, {1304, 1}});
  const struct {
    const char* what;
    Numbers numbers;
    std::u16string profile;
    std::vector<BYTE> want;
  } cases[] = {
      {"preset", withPreset, u"", matrix(engine(Through(pixels, {&preset})))},
      {"acsp", withProfile, acsp, matrix(engine(Through(pixels, {&icc})))},
      {"ticc", withProfile, ticc, matrix(Through(engine(pixels), {&icc}))},
  };
  for (const auto& c : cases) {
    device.texts = {{1833, c.profile}};
    ASSERT_EQ(Build("C:\\qv\\qvtavif.dll", c.numbers), 0) << c.what;
    ASSERT_NE(pipeline.engineHandle, 0u);
    ASSERT_EQ(PreparePipelineImage(&pipeline, &device), 0);
    // Added to the steps the preparation chose, not assigned, so the profile and matrix steps
    // survive.
    pipeline.imageSteps |= kImageStepEngine;
    Queue(4, 2, {40, 60, 200});
    ASSERT_EQ(ConvertQueuedImages(&pipeline, &queue, TRUE), 0) << c.what;
    EXPECT_EQ(Pixels(queue.head), c.want) << c.what;
    // Empties the queue, so that its head in the next round is that round's image.
    DiscardImageQueue(&queue);
  }
  // Shows that this profile and the engine do not commute; otherwise the "acsp" and "ticc" cases
  // could both pass with the step in the wrong place.
  EXPECT_NE(Through(engine(pixels), {&icc}), engine(Through(pixels, {&icc})));
  FreeColourLut(&preset);
  FreeColourLut(&icc);
}

TEST_F(ColourEngineTest, AnEngineThatCannotLoadIsLeftOut) {
  // A library without the seven entry points, one that is missing, an engine that answers 0.
  EXPECT_EQ(Build("C:\\qv\\qvmmr.dll"), 0);
  EXPECT_EQ(pipeline.engineHandle, 0u);
  // The request flag goes along with the engine, and creation still succeeds without a message to
  // answer: the job simply prints without it.
  EXPECT_EQ(pipeline.requests, 0);
  EXPECT_EQ(Build("C:\\qv\\none.dll"), 0);
  EXPECT_EQ(pipeline.engineHandle, 0u);
  // The library loads and has its entry points this time, but the engine answers with handle 0,
  // which counts as not loaded.
  machine().SetKnob("standin.qvtavif.fail", "TAV_LoadTAV32=0");
  EXPECT_EQ(Build(), 0);
  EXPECT_EQ(pipeline.engineHandle, 0u);
  // Not asked for: nothing is loaded.
  machine().SetKnob("standin.qvtavif.fail", "");
  EXPECT_EQ(Build("C:\\qv\\qvtavif.dll", {}), 0);
  // Checks the library and not just the handle: with 291 absent the interface file must not even
  // be opened.
  EXPECT_EQ(pipeline.engine.library, nullptr);
}

}  // namespace
