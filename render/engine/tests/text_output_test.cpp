// Text into QNT: glyphs downloaded once and drawn by offset, drawn in place without a glyph memory
// or when it cannot take them, device-font strings, the text colour and the emphasis of red text.
#include "render/engine/text_output.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/gdi/ddi_objects.h"
#include "platform/gdi/device_face.h"
#include "platform/gdi/glyph_cache.h"
#include "platform/device/page_picture.h"
#include "platform/outside/tests/standin_fixture.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/encoder/tests/byte_sinks.h"
#include "render/engine/image_compress.h"
#include "render/engine/tests/device_data_pair.h"
#include "render/engine/tests/drawing_fixture.h"
#include "render/engine/writer/glyph_memory.h"
#include "render/plugin/ddd_writer/ddd_font_record_builder.h"
#include "render/plugin/ddd_writer/ddd_pair_writer.h"
#include "render/plugin/devicedata/ddd_file.h"
#include "render/plugin/devicedata/device_data_record.h"

namespace qv::render::test {
namespace {

// A string of a TrueType face at 100 pixels an em, one glyph every 60 pixels on one baseline.
struct Text {
  explicit Text(const std::u16string& characters, LONG x = 300, LONG y = 600, LONG step = 60) : chars(characters) {
    LOGFONTW lf{};
    lf.lfHeight = -100;
    lf.lfWeight = 400;
    std::char_traits<char16_t>::copy(lf.lfFaceName, u"Arial", 6);
    realised = qv::gdi::Realise(qv::gdi::FontRequest{lf, -100});
    font = std::make_unique<qv::gdi::EngTextFont>(realised, lf, SIZE{600, 600});
    std::vector<GLYPHPOS> glyphs;
    for (std::size_t i = 0; i < chars.size(); ++i)
      glyphs.push_back({realised->IndexOf(chars[i]), nullptr, POINTL{x + static_cast<LONG>(i) * step, y}});
    const RECTL box{x, y - 80, x + static_cast<LONG>(chars.size()) * step, y + 20};
    text = std::make_unique<qv::gdi::EngText>(glyphs, SO_HORIZONTAL, 0, box, chars.data());
  }
  std::u16string chars;
  std::shared_ptr<qv::gdi::RealisedFont> realised;
  std::unique_ptr<qv::gdi::EngTextFont> font;
  std::unique_ptr<qv::gdi::EngText> text;
};

using Attributes = std::map<uint16_t, int64_t>;

BOOL Draw(DrawingJob& job, Text& t, ULONG colour = 0, MIX mix = 0x0D0D) {
  BRUSHOBJ brush{colour, nullptr, 0};
  return DrvTextOutImpl(&job.surface, t.text->Get(), t.font->Get(), nullptr, nullptr, nullptr, &brush, nullptr,
                        nullptr, mix);
}

void GiveGlyphMemory(DrawingJob& job, uint32_t size) {
  QntWriter* w = job.record->output.writer;
  w->glyphMemorySize = size;
  ASSERT_EQ(QntOpenGlyphMemory(w), 0);
}

// The glyph operators only: their letters and, for records, the record's kind.
std::vector<std::string> GlyphOps(const std::vector<std::string>& ops) {
  std::vector<std::string> out;
  for (const std::string& op : ops) {
    if (op.size() < 2 || op[0] != 'D') continue;
    std::string line = op.substr(0, 2);
    const std::size_t at = op.find("record=");
    if (at != std::string::npos) line += " " + op.substr(at, op.find(' ', at) - at);
    out.push_back(line);
  }
  return out;
}

TEST(TextOutputTest, EachGlyphDownloadsOnceAndIsDrawnByOffset) {
  SeenColourAndImages colours;
  DrawingJob job(Attributes{{1335, 1}});  // bitmap glyphs
  GiveGlyphMemory(job, 2097152);
  Text first(u"abca"), second(u"ba", 300, 700);
  ASSERT_TRUE(Draw(job, first));
  ASSERT_TRUE(Draw(job, second));
  EXPECT_EQ(GlyphOps(job.Ops()),
            (std::vector<std::string>{"DL record=bitmap", "DM", "DL record=bitmap", "DM", "DL record=bitmap", "DM",
                                      "DM", "DM", "DM"}));
  // A repeated glyph costs its eight bytes of 'DM' alone.
  EXPECT_EQ(job.TailOf("DM", 8).substr(0, 2), "DM");
}

TEST(TextOutputTest, OutlinesAboveTheDevicesSizeAndGrayOutlinesInColourZero) {
  SeenColourAndImages colours;
  DrawingJob job(Attributes{{346, 8}, {21, 600}});  // outlines above 8 points: the 12-point text
  GiveGlyphMemory(job, 2097152);
  Text text(u"ab");
  ASSERT_TRUE(Draw(job, text));
  const auto ops = job.Ops();
  EXPECT_EQ(GlyphOps(ops), (std::vector<std::string>{"DL record=outline", "DM", "DL record=outline", "DM"}));
  for (const std::string& op : ops)
    if (op.rfind("DL", 0) == 0) { EXPECT_NE(op.find("flags=0x0 "), std::string::npos) << op; }

  // On a device that prints gray text, black text of 7 to 16 points in glyphs of many points is
  // marked so.
  SeenColourAndImages again;
  DrawingJob gray(Attributes{{346, 8}, {21, 600}, {1307, 1}});
  GiveGlyphMemory(gray, 2097152);
  Text at(u"@");
  ASSERT_TRUE(Draw(gray, at));
  std::string download;
  for (const std::string& op : gray.Ops())
    if (op.rfind("DL", 0) == 0) download = op;
  EXPECT_NE(download.find("record=outline size="), std::string::npos) << download;
  EXPECT_NE(download.find("flags=0x1000000 "), std::string::npos) << download;
}

// The device's glyph memory serves an ordinary job; a registered form is drawn later, into whatever
// glyphs that job holds, so its own text is drawn in place. (The form's page is recorded in a work file
// on the machine.)
class GlyphMemoryJobTest : public qv::test::MachineTest {};

TEST_F(GlyphMemoryJobTest, AFormDrawsItsTextInPlaceWhateverGlyphMemoryTheDeviceHas) {
  const std::map<std::string, uint32_t> memory = {{"*RMFontStream:", 2097152}};
  const struct {
    const char* name;
    Attributes attributes;
    std::vector<std::string> glyphs;
  } cases[] = {
      {"an ordinary job", {{1335, 1}}, {"DL record=bitmap", "DM", "DL record=bitmap", "DM"}},
      {"a form registration", {{1335, 1}, {336, 1}}, {"DE record=outline", "DE record=outline"}},
  };
  for (const auto& c : cases) {
    SeenColourAndImages colours;
    DrawingJob job(c.attributes, {{"TransparentProcessMethod", "Type2"}}, memory);
    job.device.texts = {{338, u"LOGO"}};
    Text text(u"ab");
    ASSERT_TRUE(Draw(job, text)) << c.name;
    EXPECT_EQ(GlyphOps(job.Ops()), c.glyphs) << c.name;
  }
}

// Pages that are replayed or reordered (poster tiles, booklet faces, reverse order) may reach the device
// in another order than they were drawn: a full reset of such a job forgets the downloaded glyphs, so
// the next text downloads them again rather than drawing by offsets the device may not hold. A form
// overlay makes every reset decide again; other resets keep what the job's first one decided.
TEST(TextOutputTest, AResetForgetsTheDownloadedGlyphsOnlyForReorderedPages) {
  const std::vector<std::string> drawnByOffset = {"DM", "DM"};
  const std::vector<std::string> downloadedAgain = {"DL record=bitmap", "DM", "DL record=bitmap", "DM"};
  const struct {
    const char* name;
    std::function<void(JobSettings&)> set;
    BOOL full;
    const std::vector<std::string>& second;
  } cases[] = {
      {"a plain job", [](JobSettings&) {}, TRUE, drawnByOffset},
      {"a poster", [](JobSettings& j) { j.poster = 1; }, TRUE, downloadedAgain},
      {"a booklet", [](JobSettings& j) { j.booklet = 1; }, TRUE, downloadedAgain},
      {"reverse order", [](JobSettings& j) { j.reverseOrder = 1; }, TRUE, downloadedAgain},
      {"a poster, a partial reset", [](JobSettings& j) { j.poster = 1; }, FALSE, drawnByOffset},
      {"a form overlay in reverse order, a partial reset",
       [](JobSettings& j) { j.formOverlay = 1, j.reverseOrder = 1; }, FALSE, downloadedAgain},
      {"a form overlay, a partial reset", [](JobSettings& j) { j.formOverlay = 1; }, FALSE, drawnByOffset},
  };
  for (const auto& c : cases) {
    SeenColourAndImages colours;
    DrawingJob job(Attributes{{1335, 1}});
    GiveGlyphMemory(job, 2097152);
    Text first(u"ab"), second(u"ab", 300, 700);
    ASSERT_TRUE(Draw(job, first)) << c.name;
    // Only the reset sees the job's kind: the page itself is ended as the plain job it is.
    const JobSettings plain = job.record->jobSettings;
    c.set(job.record->jobSettings);
    ASSERT_EQ(ResetGraphicsState(job.record, c.full), 0) << c.name;
    job.record->jobSettings = plain;
    ASSERT_TRUE(Draw(job, second)) << c.name;
    const std::vector<std::string> glyphs = GlyphOps(job.Ops());
    ASSERT_GE(glyphs.size(), 4u) << c.name;
    EXPECT_EQ(std::vector<std::string>(glyphs.begin() + 4, glyphs.end()), c.second) << c.name;
  }
}

TEST(TextOutputTest, WithoutGlyphMemoryEveryGlyphIsDrawnInPlace) {
  SeenColourAndImages colours;
  DrawingJob job(Attributes{{1335, 1}});
  Text text(u"aa");
  ASSERT_TRUE(Draw(job, text));
  // Fonts that are not raster fonts always go as outlines in place.
  EXPECT_EQ(GlyphOps(job.Ops()), (std::vector<std::string>{"DE record=outline", "DE record=outline"}));
}

TEST(TextOutputTest, AGlyphLargerThanTheMemoryIsDrawnInPlace) {
  SeenColourAndImages colours;
  DrawingJob job(Attributes{{1335, 1}});
  GiveGlyphMemory(job, 256);  // a 100-pixel glyph's bitmap does not fit
  Text text(u"W.");
  ASSERT_TRUE(Draw(job, text));
  EXPECT_EQ(GlyphOps(job.Ops()), (std::vector<std::string>{"DE record=bitmap", "DL record=bitmap", "DM"}));
}

TEST(TextOutputTest, ACommitThatFailsRestartsTheMemoryAndDrawsInPlace) {
  SeenColourAndImages colours;
  DrawingJob job(Attributes{{1335, 1}});
  GiveGlyphMemory(job, 2097152);
  job.record->output.writer->glyphMemory->SetRecordBudget(1);  // no record for the first split
  Text text(u"ab");
  ASSERT_TRUE(Draw(job, text));
  EXPECT_EQ(GlyphOps(job.Ops()),
            (std::vector<std::string>{"DL record=bitmap", "DE record=bitmap", "DL record=bitmap", "DM"}));
}

TEST(TextOutputTest, TextColourAndMix) {
  SeenColourAndImages colours;
  DrawingJob job(Attributes{{1335, 1}});
  GiveGlyphMemory(job, 2097152);
  Text black(u"a"), blue(u"b", 300, 700);
  ASSERT_TRUE(Draw(job, black, 0xFFFFFFFF, 0x0D0D));  // a brush without a solid colour: colour 0
  ASSERT_TRUE(Draw(job, blue, 0x0000FF, 0x0707));
  std::vector<std::string> state;
  for (const std::string& op : job.Ops())
    if (op.rfind("AK", 0) == 0 || op.rfind("AL", 0) == 0 || op.rfind("AM", 0) == 0) state.push_back(op);
  ASSERT_EQ(state.size(), 5u);
  EXPECT_EQ(state[0].substr(0, 2), "AK");
  EXPECT_EQ(state[1], "AL kind=1 value=13");
  EXPECT_NE(state[2].find("colour=000000"), std::string::npos) << state[2];
  EXPECT_EQ(state[3], "AL kind=1 value=7");
  EXPECT_NE(state[4].find("colour=FF0000"), std::string::npos) << state[4];  // blue first, as the device reads it
}

TEST(TextOutputTest, RedTextEmphasisOnMonochromeAndColourDevices) {
  for (const int mono : {1, 0}) {
    SeenColourAndImages colours;
    DrawingJob job(Attributes{{1335, 1}, {270, mono ? 1 : 2}},
                   {{"TransparentProcessMethod", "Type2"}, {"UniversalEmphasisPrint", "ShadeRedTextDark"}});
    GiveGlyphMemory(job, 2097152);
    Text text(u"ab");
    ASSERT_TRUE(Draw(job, text, 0xFF0000));  // hue 0, saturation 255, lightness 128
    const auto ops = job.Ops();
    const std::string colour = mono ? "000000" : "0000FF";
    std::string seen;
    for (const std::string& op : ops)
      if (op.rfind("AM", 0) == 0 || op.rfind("AQ", 0) == 0 || op.rfind("AO", 0) == 0 || op.rfind("FA", 0) == 0 ||
          op.rfind("CG", 0) == 0)
        seen += op + "\n";
    EXPECT_NE(seen.find("AM target=2 space=4 colour=" + colour), std::string::npos) << seen;
    EXPECT_NE(seen.find("AQ target=2 mode=2 space=4 colour=" + colour), std::string::npos) << seen;
    EXPECT_NE(seen.find("FA kind=1 value=300"), std::string::npos) << seen;
    EXPECT_NE(seen.find("AO x=0 y=0 target=2 space=4 colour=" + colour), std::string::npos) << seen;
    EXPECT_NE(seen.find("CG left=300 top=520 right=420 bottom=620"), std::string::npos) << seen;
  }
}

// Realisations are numbered across the process: two fonts 65,536 apart must not share glyphs.
TEST(TextOutputTest, FontsWhoseRealisationsAre65536ApartKeepTheirOwnGlyphs) {
  SeenColourAndImages colours;
  DrawingJob job(Attributes{{1335, 1}});
  GiveGlyphMemory(job, 2097152);
  Text first(u"a"), second(u"a", 300, 700);
  first.font->Get()->iUniq = 7;
  second.font->Get()->iUniq = 7 + 0x10000;
  ASSERT_TRUE(Draw(job, first));
  ASSERT_TRUE(Draw(job, second));
  EXPECT_EQ(GlyphOps(job.Ops()), (std::vector<std::string>{"DL record=bitmap", "DM", "DL record=bitmap", "DM"}));
}

// A glyph far past the 16-bit range is drawn in place with the float 'DE', also where a float of the
// position is past what a 32-bit integer holds.
TEST(TextOutputTest, GlyphsFarOffTheOriginUseTheFloatFormInPlace) {
  SeenColourAndImages colours;
  DrawingJob job(Attributes{{1335, 1}});
  Text far(u"a", 2147483600, 600, 1), near(u"a", 300, 600);
  ASSERT_TRUE(Draw(job, far));
  ASSERT_TRUE(Draw(job, near));
  std::vector<std::string> inPlace;
  for (const std::string& op : job.Ops())
    if (op.rfind("DE", 0) == 0) inPlace.push_back(op);
  ASSERT_EQ(inPlace.size(), 2u);
  EXPECT_EQ(FieldNumbers(inPlace[0], "x"), std::vector<float>{2147483648.0f}) << inPlace[0];
  EXPECT_EQ(inPlace[1].rfind("DE x=300 y=600 ", 0), 0u) << inPlace[1];
}

// A string with a character increment is laid out from its first glyph by the increment, forwards
// or (reversed) backwards.
TEST(TextOutputTest, ACharacterIncrementPlacesTheGlyphs) {
  const struct {
    FLONG accel;
    std::vector<std::string> draws;
  } cases[] = {
      {SO_HORIZONTAL, {"DM x=300 y=600", "DM x=350 y=600", "DM x=400 y=600"}},
      {SO_HORIZONTAL | SO_REVERSED, {"DM x=300 y=600", "DM x=250 y=600", "DM x=200 y=600"}},
      {SO_VERTICAL, {"DM x=300 y=600", "DM x=300 y=650", "DM x=300 y=700"}},
  };
  for (const auto& c : cases) {
    SeenColourAndImages colours;
    DrawingJob job(Attributes{{1335, 1}});
    GiveGlyphMemory(job, 2097152);
    Text laid(u"aaa");  // the engine's positions every 60 pixels
    qv::gdi::EngText text({laid.text->glyphs_.begin(), laid.text->glyphs_.end()}, c.accel, 50,
                          laid.text->so_.rclBkGround, laid.chars.data());
    BRUSHOBJ brush{0, nullptr, 0};
    ASSERT_TRUE(DrvTextOutImpl(&job.surface, text.Get(), laid.font->Get(), nullptr, nullptr, nullptr, &brush, nullptr,
                               nullptr, 0x0D0D));
    std::vector<std::string> draws;
    for (const std::string& op : job.Ops())
      if (op.rfind("DM", 0) == 0) draws.push_back(op.substr(0, op.find(" offset")));
    EXPECT_EQ(draws, c.draws) << c.accel;
  }
}

TEST(TextOutputTest, OpaqueAndExtraRectangles) {
  SeenColourAndImages colours;
  DrawingJob job(Attributes{{1335, 1}});
  GiveGlyphMemory(job, 2097152);
  Text text(u"a");
  BRUSHOBJ ink{0x0000FF, nullptr, 0}, back{0x00FF00, nullptr, 0};
  RECTL opaque{400, 640, 290, 500};  // given the wrong way round
  // The list ends at the first empty rectangle at 0, 0; one empty elsewhere does not end it.
  RECTL extra[] = {{300, 610, 360, 612}, {5, 5, 5, 5}, {300, 630, 330, 632}, {0, 0, 0, 0}, {1, 1, 9, 9}};
  ASSERT_TRUE(DrvTextOutImpl(&job.surface, text.text->Get(), text.font->Get(), nullptr, extra, &opaque, &ink, &back,
                             nullptr, 0x0D0D));
  std::vector<std::string> seen;
  for (const std::string& op : job.Ops())
    if (op.rfind("AJ", 0) == 0 || op.rfind("AK", 0) == 0 || op.rfind("AM", 0) == 0 || op.rfind("CG", 0) == 0 ||
        op.rfind("D", 0) == 0)
      seen.push_back(op.substr(0, op.find(" offset")));
  // The extra rectangles' fill rule is the opaque one's, already sent.
  const std::vector<std::string> expected = {
      "AM target=2 space=4 colour=00FF00",  // the opaque brush
      "AJ rule=1",
      "AK paint=2",
      "CG left=290 top=500 right=400 bottom=640",
      "AM target=2 space=4 colour=FF0000",  // the text colour
      "DL",
      "DM x=300 y=600",
      "CG left=300 top=610 right=360 bottom=612",
      "CG left=5 top=5 right=5 bottom=5",
      "CG left=300 top=630 right=330 bottom=632",
  };
  ASSERT_EQ(seen.size(), expected.size()) << ::testing::PrintToString(seen);
  for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].substr(0, expected[i].size()), expected[i]) << i;
}

// While the sheet-level overlay draws, the text colour is counted for the page and sent unconverted:
// as the stipple of the text's target 2 with a sheet-draw value, else plainly.
TEST(TextOutputTest, SheetLevelTextColour) {
  for (const bool stipple : {true, false}) {
    SeenColourAndImages colours;
    DrawingJob job(Attributes{{1335, 1}});
    GiveGlyphMemory(job, 2097152);
    Text page(u"a", 300, 300), text(u"a");
    ASSERT_TRUE(Draw(job, page));        // the page is under way before the overlay draws
    SeenColourAndImages::grey() = true;  // the colour engine would answer grey
    PageJobState& state = job.record->state;
    JobSettings& settings = job.record->jobSettings;
    if (stipple) {
      state.sheetDrawMode = 1;
      settings.sheetDrawFront = 1;
      settings.sheetDrawValue = 1;
    } else {
      state.sheetDrawActive = 1;
    }
    ASSERT_TRUE(Draw(job, text, 0x102030));
    state.sheetDrawMode = state.sheetDrawActive = 0;
    settings.sheetDrawFront = 0;
    std::string seen;
    const auto ops = job.Ops();
    const auto first =
        std::find_if(ops.begin(), ops.end(), [](const std::string& op) { return op.rfind("DM", 0) == 0; });
    ASSERT_NE(first, ops.end());
    for (std::size_t i = static_cast<std::size_t>(first - ops.begin()); i < ops.size(); ++i)
      if (ops[i].rfind("AM", 0) == 0 || ops[i].rfind("AQ", 0) == 0 || ops[i].rfind("AO", 0) == 0)
        seen += ops[i].substr(0, ops[i].find(" constant")) + "\n";
    EXPECT_EQ(seen, stipple ? "AQ target=2 mode=2 space=4 colour=302010\nAO x=0 y=0 target=2 space=4 colour=302010\n"
                            : "AM target=2 space=4 colour=302010\n");
    ASSERT_FALSE(SeenColourAndImages::counted().empty());
    EXPECT_EQ(SeenColourAndImages::counted().back(), 0x102030u);
  }
}

// The text sets its clip unless the sheet-level overlay runs unclipped, as fills and paths do.
TEST(TextOutputTest, TheTextClipFollowsTheSheetDrawState) {
  for (const SheetDrawCase& c : SheetDrawCases()) {
    SCOPED_TRACE(c.name);
    SeenColourAndImages colours;
    DrawingJob job;
    GiveGlyphMemory(job, 2097152);
    Text page(u"a", 300, 300), text(u"a");
    ASSERT_TRUE(Draw(job, page));  // the page and its first clip are under way
    c.Apply(job.record);
    CLIPOBJ clip = RectClip({320, 0, 2000, 2000});  // cuts the text's box
    BRUSHOBJ brush{0, nullptr, 0};
    ASSERT_TRUE(DrvTextOutImpl(&job.surface, text.text->Get(), text.font->Get(), &clip, nullptr, nullptr, &brush,
                               nullptr, nullptr, 0x0D0D));
    SheetDrawCase::Clear(job.record);
    const auto ops = job.Ops();
    EXPECT_EQ(CountOps(ops, "AB left=320 top=0 right=2000 bottom=2000"), c.clipped ? 1u : 0u)
        << ::testing::PrintToString(ops);
  }
}

TEST(TextOutputTest, EmphasisPatternsAndBar) {
  const struct {
    int mode;
    std::string expected;
  } cases[] = {
      {1, "AO x=0 y=0 target=2 space=4 colour=0000FF constant=1 width=8 height=8 data=8"},
      {2, "AO x=0 y=0 target=2 space=4 colour=0000FF constant=1 width=8 height=8 data=8"},
      {3, "CG left=300 top=617 right=420 bottom=622"},  // the box 100 high: f = 55, 620 - 2 - 1 to 620 + 2
  };
  const char* const kModes[] = {"ShadeRedTextLight", "ShadeRedTextDark", "UnderlineRedText"};
  for (const auto& c : cases) {
    SeenColourAndImages colours;
    DrawingJob job(Attributes{{1335, 1}, {270, 2}},
                   {{"TransparentProcessMethod", "Type2"}, {"UniversalEmphasisPrint", kModes[c.mode - 1]}});
    GiveGlyphMemory(job, 2097152);
    Text text(u"ab");
    ASSERT_TRUE(Draw(job, text, 0xFF0000));
    const auto ops = job.Ops();
    const std::string seen = ::testing::PrintToString(ops);
    EXPECT_NE(seen.find(c.expected), std::string::npos) << c.mode << seen;
    if (c.mode != 3) {
      static const std::vector<uint8_t> kRows[] = {{0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF},
                                                   {0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF, 0x55, 0xFF}};
      const std::string rows = job.TailOf("AO", 8);
      EXPECT_EQ(std::vector<uint8_t>(rows.begin(), rows.end()), kRows[c.mode - 1]) << c.mode;
    }
  }
}

TEST(TextOutputTest, BadInputFailsOrDrawsNothing) {
  SeenColourAndImages colours;
  DrawingJob job(Attributes{{1335, 1}});
  Text text(u"a");
  BRUSHOBJ brush{0, nullptr, 0};
  EXPECT_FALSE(DrvTextOutImpl(&job.surface, text.text->Get(), nullptr, nullptr, nullptr, nullptr, &brush, nullptr,
                              nullptr, 0x0D0D));
  EXPECT_FALSE(DrvTextOutImpl(&job.surface, text.text->Get(), text.font->Get(), nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, 0x0D0D));
  // A FONTOBJ without metrics has nothing to draw the glyphs with.
  qv::gdi::EngFont bare(FD_XFORM{1, 0, 0, 1});
  EXPECT_FALSE(DrvTextOutImpl(&job.surface, text.text->Get(), bare.Get(), nullptr, nullptr, nullptr, &brush, nullptr,
                              nullptr, 0x0D0D));
  // No glyphs, or glyphs without their array: nothing drawn, or a failure, never a crash.
  qv::gdi::EngText empty({}, 0, 0, RECTL{}, nullptr);
  EXPECT_TRUE(DrvTextOutImpl(&job.surface, empty.Get(), text.font->Get(), nullptr, nullptr, nullptr, &brush, nullptr,
                             nullptr, 0x0D0D));
  STROBJ broken{3, SO_HORIZONTAL, 0, RECTL{}, nullptr, nullptr};
  EXPECT_FALSE(DrvTextOutImpl(&job.surface, &broken, text.font->Get(), nullptr, nullptr, nullptr, &brush, nullptr,
                              nullptr, 0x0D0D));
  EXPECT_TRUE(GlyphOps(job.Ops()).empty());
}

// ---- device fonts ---------------------------------------------------------------------------------

std::vector<std::string> RunOps(WORD number, const std::vector<DWORD>& codes, const std::vector<POINTL>& at,
                                FLONG accel = 0) {
  VectorSink sink;
  QntWriter* w = QntCreateWriter(&sink, 0x01020013, 0);
  const float matrix[6] = {100, 0, 0, -100, 0, 0};
  EXPECT_EQ(WriteDeviceFontRun(w, number, matrix, codes.data(), at.data(), static_cast<ULONG>(codes.size()), accel), 0);
  QntDestroyWriter(w);
  const std::string version = "%QVQNT-2.0.19%\n";
  std::vector<uint8_t> bytes(version.begin(), version.end());
  bytes.insert(bytes.end(), sink.bytes.begin(), sink.bytes.end());
  bytes.push_back('E');
  bytes.push_back('B');
  std::vector<std::string> ops;
  for (const auto& r : qv::device::ReadQntJob(bytes).records)
    if (r.kind != "version" && r.kind != "EB") ops.push_back(r.kind + " " + r.fields);
  return ops;
}

TEST(TextOutputTest, DeviceFontStringsAndTheirLayout) {
  EXPECT_EQ(RunOps(0x20, {'A'}, {{100, 200}}),
            (std::vector<std::string>{"DA font=33", "Db matrix=100,0,0,-100,0,0",
                                      "DC x=100 y=200 kind=1 advance=0 length=2 data=2"}));
  EXPECT_EQ(RunOps(0x20, {'A', 'B', 'C'}, {{100, 200}, {150, 200}, {200, 200}})[2],
            "DC x=100 y=200 kind=1 advance=50 length=6 data=6");
  EXPECT_EQ(RunOps(0x20, {'A', 'B', 'C'}, {{100, 200}, {150, 200}, {210, 200}})[2],
            "DD x=100 y=200 kind=2 k=2 advances=50,60 length=6 data=6");
  // Vertical, or on no common line: one string a character.
  const auto vertical = RunOps(0x20, {'A', 'B'}, {{100, 200}, {100, 260}}, SO_VERTICAL);
  ASSERT_EQ(vertical.size(), 4u);
  EXPECT_EQ(vertical[3], "DC x=100 y=260 kind=1 advance=0 length=2 data=2");
  // Every code goes out as two bytes, high byte first.
  EXPECT_EQ(RunOps(0x20, {0x8140}, {{0, 0}})[2], "DC x=0 y=0 kind=1 advance=0 length=2 data=2");
}

TEST(TextOutputTest, DeviceFontCodesAreSixteenBitsHighByteFirst) {
  VectorSink sink;
  QntWriter* w = QntCreateWriter(&sink, 0x01020013, 0);
  const float matrix[6] = {100, 0, 0, -100, 0, 0};
  const DWORD codes[] = {'A', 0x8140};
  const POINTL at[] = {{100, 200}, {150, 200}};
  ASSERT_EQ(WriteDeviceFontRun(w, 0x20, matrix, codes, at, 2, 0), 0);
  QntDestroyWriter(w);
  const std::vector<uint8_t> tail = {0x00, 0x41, 0x81, 0x40};
  ASSERT_GE(sink.bytes.size(), tail.size());
  EXPECT_TRUE(std::equal(tail.begin(), tail.end(), sink.bytes.end() - static_cast<long>(tail.size())));
}

TEST(TextOutputTest, DeviceFontNumbersAndCodeFixes) {
  FontFacts font;
  const struct {
    FLONG type;
    bool italic, bold;
    WORD entry, number;
  } cases[] = {
      {0, false, false, 0x20, 0x20},        {FO_SIM_ITALIC, false, false, 0x20, 0x28},
      {0, true, true, 0x20, 0x58},          {FO_SIM_BOLD, false, false, 0xC2, 0xF2},
      {FO_SIM_BOLD, false, false, 0xD2, 0xF2},
  };
  for (const auto& c : cases) {
    font.type = c.type;
    font.italic = c.italic;
    font.bold = c.bold;
    EXPECT_EQ(DeviceFontNumber(c.entry, font), c.number) << std::hex << c.entry;
  }
  std::vector<DWORD> codes = {165, 160, 0x41, 0xF041};
  FixDeviceFontCodes(codes, 128);
  EXPECT_EQ(codes, (std::vector<DWORD>{92, 32, 0x41, 0xF041}));
  codes = {165, 0xF041, 0xEFFF};
  FixDeviceFontCodes(codes, 0);
  EXPECT_EQ(codes, (std::vector<DWORD>{165, 0x041, 0xEFFF}));
}

// The device-font road through DrvTextOut: a pair whose one device font, "QV Mono" (the first font
// object, numbered 12), prints codes 32 to 126, and a FONTOBJ of it at 100 pixels an em.
class DeviceFontTextTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ::ddd::writer::DddPairWriter writer;
    ::ddd::font::FontRecordFields fields;
    fields.face = "QV Mono";
    fields.alternative = "Mono";
    for (uint16_t c = fields.first; c <= fields.last; ++c) fields.directGlyphs.push_back(c);
    ::ddd::writer::DeviceFont body;
    body.name = ::ddd::writer::CountedString::Text("QV Mono");
    body.fontData = ::ddd::font::BuildFontRecord(fields);
    writer.Add(11, 1, body, false, 12);
    const ::ddd::writer::PairImage image = writer.Build();
    const std::u16string path = u"C:\\fonts\\text.ddd";
    qv::test::OpenPairImage(path, image, &data_);
  }
  void TearDown() override {
    DddClosePair(&data_.main, &data_.companion);
    MachineTest::TearDown();
  }
  // Lends the job the pair and its font list for as long as it lives.
  struct Lent {
    Lent(DrawingJob& job, DeviceDataRecord* data, WORD* ids) : record(job.record) {
      record->deviceData = data;
      record->deviceFontIds = ids;
      record->deviceFontCount = 1;
    }
    ~Lent() {
      record->deviceData = nullptr;
      record->deviceFontIds = nullptr;
      record->deviceFontCount = 0;
    }
    RenderPdev* record;
  };
  // The device font's FONTOBJ with IFIMETRICS of character set `charSet`.
  static std::unique_ptr<qv::gdi::EngTextFont> Font(BYTE charSet) {
    qv::gdi::DeviceFace face;
    face.index = 1;
    face.face = u"QV Mono";
    IFIMETRICS ifi{};
    ifi.cjThis = sizeof ifi;
    ifi.fwdUnitsPerEm = 1000;
    ifi.fwdMaxCharInc = 600;
    ifi.usWinWeight = 400;
    ifi.jWinCharSet = charSet;
    face.ifi.resize(sizeof ifi);
    std::memcpy(face.ifi.data(), &ifi, sizeof ifi);
    return std::make_unique<qv::gdi::EngTextFont>(face, 100.0, FD_XFORM{0.1f, 0, 0, 0.1f}, SIZE{600, 600}, 42);
  }
  // The operators of `characters` in the font, one every 60 pixels from 300, 600; what the call answered.
  std::vector<std::string> Print(std::u16string characters, BYTE charSet, bool withCharacters, BOOL* answer) {
    SeenColourAndImages colours;
    DrawingJob job;
    GiveGlyphMemory(job, 2097152);
    Lent lent(job, &data_, ids_);
    auto font = Font(charSet);
    std::vector<GLYPHPOS> glyphs;
    for (std::size_t i = 0; i < characters.size(); ++i)
      glyphs.push_back({characters[i], nullptr, POINTL{300 + static_cast<LONG>(i) * 60, 600}});
    qv::gdi::EngText text(glyphs, SO_HORIZONTAL, 0,
                          RECTL{300, 520, 300 + 60 * static_cast<LONG>(characters.size()), 620},
                          withCharacters ? characters.data() : nullptr);
    BRUSHOBJ brush{0, nullptr, 0};
    *answer = DrvTextOutImpl(&job.surface, text.Get(), font->Get(), nullptr, nullptr, nullptr, &brush, nullptr, nullptr,
                             0x0D0D);
    std::vector<std::string> ops;
    for (const std::string& op : job.Ops())
      if (op.rfind("D", 0) == 0) ops.push_back(op);
    return ops;
  }

  DeviceDataRecord data_{};
  WORD ids_[2] = {1, 0};
};

// A string goes out as its codes, in the ANSI page or, for a symbol font, as the bytes 0x20-0xFF of
// the symbol page that its characters U+F020-U+F0FF stand for.
TEST_F(DeviceFontTextTest, AStringInADeviceFontGoesOutAsItsCodes) {
  const struct {
    std::u16string characters;
    BYTE charSet;
  } cases[] = {{u"AB", 0}, {u"\uF041\uF07E", 2}};
  for (const auto& c : cases) {
    BOOL answer = FALSE;
    const auto ops = Print(c.characters, c.charSet, true, &answer);
    EXPECT_TRUE(answer);
    ASSERT_EQ(ops.size(), 3u) << ::testing::PrintToString(ops);
    EXPECT_EQ(ops[0], "DA font=13") << "the font's number 12, with 1 for a string";
    EXPECT_EQ(FieldNumbers(ops[1], "matrix").size(), 6u) << ops[1];
    EXPECT_EQ(ops[2], "DC x=300 y=600 kind=1 advance=60 length=4 data=4");
  }
}

// The codes come from the string's characters: without them the call fails rather than print zeros.
TEST_F(DeviceFontTextTest, WithoutItsCharactersADeviceFontStringFails) {
  BOOL answer = TRUE;
  const auto ops = Print(u"AB", 0, false, &answer);
  EXPECT_FALSE(answer);
  EXPECT_TRUE(ops.empty()) << ::testing::PrintToString(ops);
}

// A TrueType string goes to the device font that stands in for it only when attribute 17 asks
// for device fonts (3) and attribute 292 lets the scoring choose one (0); this printer has no
// substitution table, so the table alone finds nothing.
TEST_F(DeviceFontTextTest, ATrueTypeStringTakesItsSubstituteOnlyWhenTheJobAsks) {
  const struct {
    Attributes attributes;
    bool onDevice;
  } cases[] = {
      {{{17, 3}, {292, 0}}, true},
      {{{17, 3}, {292, 2}}, false},
      {{{17, 3}, {292, 1}}, false},
      {{{17, 2}, {292, 0}}, false},
  };
  for (const auto& c : cases) {
    DrawingJob job(c.attributes);
    GiveGlyphMemory(job, 2097152);
    Lent lent(job, &data_, ids_);
    Text t(u"AB");
    ASSERT_TRUE(Draw(job, t));
    bool device = false;
    for (const std::string& op : job.Ops()) device = device || op.rfind("DA ", 0) == 0;
    EXPECT_EQ(device, c.onDevice) << ::testing::PrintToString(c.attributes);
  }
  // The job lists its device fonts once: a later string still finds the substitute, and once the
  // font list goes away a string finds none rather than a stale entry.
  DrawingJob job(Attributes{{17, 3}, {292, 0}});
  GiveGlyphMemory(job, 2097152);
  {
    Lent lent(job, &data_, ids_);
    for (int i = 0; i < 2; ++i) {
      Text t(u"AB");
      ASSERT_TRUE(Draw(job, t)) << "string " << i;
    }
  }
  Text t(u"AB");
  ASSERT_TRUE(Draw(job, t));
  std::size_t onDevice = 0;
  for (const std::string& op : job.Ops()) onDevice += op.rfind("DC ", 0) == 0;
  EXPECT_EQ(onDevice, 2u);
}

// ---- glyph rows packed by the job's outside compression library ------------------------------

class PackedGlyphRowsTest : public qv::test::StandInTest {};

// The bitmap glyphs of "_l" drawn by a job, with or without the outside library loaded.
struct PackedJob {
  std::vector<std::string> downloads;  // the 'DL' operators
  std::vector<uint8_t> text;           // the picture's pixels around the text, three bytes each
  long long ink = 0;
};

PackedJob DrawWithPacker(bool packer) {
  PackedJob out;
  RenderOwnerServices services = kHeaderServices;
  services.buildDriverLibraryPath = CompressionLibraryPath;
  DrawingJob job(Attributes{{1335, 1}});  // bitmap glyphs
  job.owner.services = &services;
  if (packer) {
    EXPECT_EQ(LoadCompressionLibrary(job.record), 0);
    EXPECT_NE(job.record->output.compressionHandle, 0u);
  }
  GiveGlyphMemory(job, 2097152);
  Text text(u"_l", 300, 600, 120);
  EXPECT_TRUE(Draw(job, text));
  for (const std::string& op : job.Ops())
    if (op.rfind("DL", 0) == 0) out.downloads.push_back(op);
  qv::device::SheetRequest request;
  for (const qv::device::QntRecord& r : job.records)
    if (r.kind == "Ec") request.paper[static_cast<int>(FieldNumbers(r.fields, "size").at(0))] = {215.9, 279.4};
  const std::string& bytes = PrinterBytes();
  const qv::device::SheetPicture picture =
      qv::device::DrawQntSheet(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), request);
  EXPECT_TRUE(picture.ok) << picture.error;
  if (!picture.ok) return out;
  for (int y = 480; y < 640; ++y)
    for (int x = 280; x < 560; ++x) {
      const uint8_t* p = picture.Pixel(x, y);
      out.text.insert(out.text.end(), p, p + 3);
      out.ink += p[0] != 0xFF || p[1] != 0xFF || p[2] != 0xFF;
    }
  return out;
}

uint32_t RecordSize(const std::string& op) { return static_cast<uint32_t>(FieldNumbers(op, "size").at(0)); }

// With the library loaded, a glyph whose rows it packs shorter goes out packed (flag 0x2000000) in a
// smaller record, the glyph memory sized by it; a glyph it cannot shorten (the narrow "l", one
// literal run a row) keeps its raw rows. The printer's picture of the text is the same either way.
TEST_F(PackedGlyphRowsTest, PackedRowsAreFlaggedSizedAndDrawAlike) {
  Load("qvmmr.dll");
  SeenColourAndImages colours;
  const PackedJob raw = DrawWithPacker(false), packed = DrawWithPacker(true);
  ASSERT_EQ(raw.downloads.size(), 2u);
  ASSERT_EQ(packed.downloads.size(), 2u);
  for (const std::string& op : raw.downloads) EXPECT_NE(op.find("flags=0x400000 "), std::string::npos) << op;
  EXPECT_NE(packed.downloads[0].find("flags=0x2400000 "), std::string::npos) << packed.downloads[0];
  EXPECT_LT(RecordSize(packed.downloads[0]), RecordSize(raw.downloads[0]));
  EXPECT_NE(packed.downloads[1].find("flags=0x400000 "), std::string::npos) << packed.downloads[1];
  EXPECT_EQ(RecordSize(packed.downloads[1]), RecordSize(raw.downloads[1]));
  // The first glyph takes the top end of the memory, as much of it as its record needs in 64 bytes.
  for (const PackedJob* job : {&raw, &packed}) {
    const uint32_t size = RecordSize(job->downloads[0]);
    EXPECT_EQ(FieldNumbers(job->downloads[0], "offset").at(0), 2097152 - (size + 63) / 64 * 64) << job->downloads[0];
  }
  EXPECT_GT(raw.ink, 1000);
  EXPECT_EQ(packed.ink, raw.ink);
  EXPECT_TRUE(packed.text == raw.text) << "the packed glyphs draw other pixels";
}

TEST(TextOutputTest, RedAsEmphasisSeesIt) {
  const struct {
    ULONG colour;
    bool red;
  } cases[] = {
      {0xFF0000, true},  {0xF00000, true},  {0xFF0808, true}, {0x800000, false},  // too dark
      {0xFF8080, false},  // too pale
      {0xFF6000, false},  // orange
      {0x000000, false}, {0xFFFFFF, false}, {0x0000FF, false},
  };
  for (const auto& c : cases) EXPECT_EQ(CountsAsRed(c.colour), c.red) << std::hex << c.colour;
  const Hls red = ColourToHls(0xFF0000);
  EXPECT_EQ(red.hue, 0);
  EXPECT_EQ(red.saturation, 255);
  EXPECT_EQ(red.lightness, 128);
  EXPECT_EQ(ColourToHls(0x808080).hue, 170);
  LONG from, to;
  EmphasisBar(620, 100, &from, &to);  // f = 55
  EXPECT_EQ(from, 620 - 2 - 1);
  EXPECT_EQ(to, 622);
}

}  // namespace
}  // namespace qv::render::test
