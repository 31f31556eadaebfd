#include "ui/docevents/wm_job_generator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "platform/base/utf.h"
#include "ui/docevents/tests/busy_graphics.h"
#include "ui/docevents/tests/recording_printer.h"
#include "ui/docevents/watermarks/tests/watermark_settings_model.h"
#include "ui/docevents/watermarks/watermark_info.h"

namespace Qvpf {
namespace {

// A model of plain texts: the current options, the options kept in the DEVMODE, and the paper
// attributes (micrometres, in the model's order: bottom, top, right, left).
class JobModel : public test::WatermarkSettingsModel {
 public:
  JobModel() : WatermarkSettingsModel(48) {
    values_ = {{"wmName", "Confidential"}, {"wmType", "Text"},          {"wmText", "Confidential"},
               {"wmBitmap", ""},           {"wmTimeFormat", "Date"},    {"wmColor", "255"},
               {"wmAngle", "45"},          {"wmScale", "100"},          {"wmDensity", "50"},
               {"wmPosition", "Center"},   {"wmHorizontal", "0"},       {"wmVertical", "0"},
               {"wmRepeatOnWholePage", "Off"}, {"wmBorder", "Off"},     {"PDLKind", "PS"},
               {"MultipleUp", "None"},     {"WatermarkOptions", "Foreground"}, {"WatermarkFirstPageOnly", "Off"},
               {"EnableMixSizePrint", "False"}, {"ImageRotation", "Off"}, {"MirroringImage", "False"},
               {"BookletLayout", "Off"},   {"FitToNewPage", "Off"}};
    stored_ = {{"PaperSize", "A4"}, {"OutputPaperSize", "A4"}};
    SetPaper("A4", 210000, 297000);
    SetPaper("A3", 297000, 420000);
  }
  void SetPaper(const std::string& name, LONG width, LONG length) {
    const LONG margin = 4233;
    for (const char* feature : {"PaperSize", "OutputPaperSize"}) {
      attributes_[{feature, name, "PaperDimension"}] = {std::to_string(width), std::to_string(length)};
      attributes_[{feature, name, "ImageableArea"}] = {std::to_string(length - margin), std::to_string(margin),
                                                       std::to_string(width - margin), std::to_string(margin)};
    }
  }
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD, LPCSTR feature, LPCSTR* option) override {
    const auto found = stored_.find(feature);
    if (!devmode || found == stored_.end()) return E_FAIL;
    *option = found->second.c_str();
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    const auto found = attributes_.find({feature, option, attribute});
    if (found == attributes_.end()) return E_FAIL;
    values = found->second;
    return S_OK;
  }

  std::map<std::string, std::string> stored_;
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<std::string>> attributes_;
};

constexpr WMArea kA4Area{4233, 4233, 205767, 292767};

struct Pieces {
  std::string background, procedure, foreground;
};

class WMJobGeneratorTest : public test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    OpenSamplePrinter(nullptr);
    // The drawing's printer DC only measures: a recording device spares loading the driver each time.
    previous_ = qv::gdi::SetPrinterDeviceMaker(&test::MakeRecording);
    dm_.dmSize = sizeof dm_;
    dm_.dmOrientation = DMORIENT_PORTRAIT;
    dm_.dmPaperLength = 2970;
    dm_.dmPaperWidth = 2100;
    dm_.dmPrintQuality = 600;
  }
  void TearDown() override {
    qv::gdi::SetPrinterDeviceMaker(previous_);
    SamplePrinterTest::TearDown();
  }
  void Set(std::initializer_list<std::pair<const char*, const char*>> settings) {
    for (const auto& [feature, option] : settings) model_.values_[feature] = option;
  }
  Pieces Page(std::uint16_t index, short quality = 600, bool* refused = nullptr) {
    CWMJobContext context;
    context.SetJobParameters(&model_, &dm_, printer_, dm_.dmOrientation, dm_.dmPaperLength,
                             dm_.dmPaperWidth, kA4Area, quality, index);
    Pieces pieces;
    context.MakeBackgroundPage(pieces.background);
    if (index == 0) context.MakeWatermarkProcedure(pieces.procedure);
    context.MakeForegroundPage(pieces.foreground);
    if (refused) *refused = context.DrawingRefused();
    return pieces;
  }
  static bool HasLine(const std::string& text, const std::string& line) {
    return text.rfind(line + "\r\n", 0) == 0 || text.find("\n" + line + "\r\n") != std::string::npos;
  }

  qv::gdi::PrinterDeviceMaker previous_ = nullptr;
  JobModel model_;
  DEVMODEW dm_{};
};

// Every line, the drawing's too, ends "\r\n".
void ExpectWellFormed(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "unterminated: " << text.substr(start, 80);
    ASSERT_EQ(text.substr(start, end - start).find('\n'), std::string::npos) << text.substr(start, 80);
    start = end + 2;
  }
}

TEST_F(WMJobGeneratorTest, SettingsChooseThePiecesAndTheirCoordinateLines) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> settings;
    short orientation;
    std::uint16_t page;
    // Which pieces hold text, and lines each must or must not hold.
    bool background, foreground;
    std::vector<std::string> lines, absent;
  };
  const std::vector<Case> cases = {
      {"background, 2-up, repeat, portrait: first logical page of the sheet",
       {{"WatermarkOptions", "Background"}, {"MultipleUp", "2Up"}, {"wmRepeatOnWholePage", "On"}},
       DMORIENT_PORTRAIT, 0, true, false,
       {"gsave", "initclip", "initmatrix", "90 rotate ", "0.12 -0.12 scale", "%%DrawWatermark", "grestore"},
       {"DrawWatermark"}},
      {"background, 2-up, repeat: second logical page has none",
       {{"WatermarkOptions", "Background"}, {"MultipleUp", "2Up"}, {"wmRepeatOnWholePage", "On"}},
       DMORIENT_PORTRAIT, 3, false, false, {}, {}},
      {"background, 2-up, repeat: the third sheet's first page",
       {{"WatermarkOptions", "Background"}, {"MultipleUp", "2Up"}, {"wmRepeatOnWholePage", "On"}},
       DMORIENT_PORTRAIT, 4, true, false, {"initclip", "90 rotate "}, {}},
      {"4-up landscape foreground without repeat: the quarter turn, no page-height translation",
       {{"MultipleUp", "4Up"}}, DMORIENT_LANDSCAPE, 1, false, true,
       {"gsave", "90 rotate ", "0.12 -0.12 scale", "DrawWatermark", "grestore"},
       {"0 595 translate ", "initclip", "initmatrix"}},
      {"4-up portrait: the page height instead",
       {{"MultipleUp", "4Up"}}, DMORIENT_PORTRAIT, 1, false, true,
       {"0 842 translate ", "0.12 -0.12 scale", "DrawWatermark"}, {"90 rotate "}},
      {"first page only, no N-up: nothing after the first page",
       {{"WatermarkFirstPageOnly", "On"}}, DMORIENT_PORTRAIT, 1, false, false, {}, {}},
      {"first page only, 2-up with repeat: the first sheet's pages get it",
       {{"WatermarkFirstPageOnly", "On"}, {"MultipleUp", "2Up"}, {"wmRepeatOnWholePage", "On"}},
       DMORIENT_PORTRAIT, 1, false, true, {"initclip"}, {}},
      {"first page only, 2-up with repeat: not the second sheet",
       {{"WatermarkFirstPageOnly", "On"}, {"MultipleUp", "2Up"}, {"wmRepeatOnWholePage", "On"}},
       DMORIENT_PORTRAIT, 2, false, false, {}, {}},
      {"landscape plain page: the quarter turn instead of the translation",
       {}, DMORIENT_LANDSCAPE, 1, false, true, {"90 rotate", "0.12 -0.12 scale"}, {"0 842 translate"}},
      {"image rotation \"Portrait\" on a landscape job: no half turn",
       {{"ImageRotation", "Portrait"}}, DMORIENT_LANDSCAPE, 1, false, true, {}, {"180 rotate"}},
      {"image rotation \"Landscape\" on a landscape job: the half turn about the paper",
       {{"ImageRotation", "Landscape"}}, DMORIENT_LANDSCAPE, 1, false, true, {"7016 4961 translate", "180 rotate"},
       {}},
      {"mirroring on a portrait job", {{"MirroringImage", "True"}}, DMORIENT_PORTRAIT, 1, false, true,
       {"4961 0 translate", "-1 1 scale"}, {}},
      {"mixed sizes: the sheet block with the margin translation, drawn inline",
       {{"EnableMixSizePrint", "True"}}, DMORIENT_PORTRAIT, 1, false, true,
       {"-100 -100 translate", "100 100 4761 6816 rectclip", "%%DrawWatermark"}, {"DrawWatermark", "initclip"}},
  };
  const JobModel defaults;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model_.values_ = defaults.values_;
    for (const auto& [feature, option] : c.settings) model_.values_[feature] = option;
    dm_.dmOrientation = c.orientation;
    const Pieces pieces = Page(c.page);
    EXPECT_EQ(!pieces.background.empty(), c.background) << pieces.background;
    EXPECT_EQ(!pieces.foreground.empty(), c.foreground) << pieces.foreground;
    const std::string& text = c.background ? pieces.background : pieces.foreground;
    ExpectWellFormed(text);
    for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(text, line)) << line << " in\n" << text.substr(0, 600);
    for (const std::string& line : c.absent) EXPECT_FALSE(HasLine(text, line)) << line << " in\n" << text.substr(0, 600);
  }
}

TEST_F(WMJobGeneratorTest, TheJobAndThePsJobReceiverCountPagesPerSheetFromOneTable) {
  // The receiver places cells by UpCountOf; the pieces must count the same pages per sheet.
  const std::pair<const char*, std::uint16_t> cases[] = {{"None", 1}, {"2Up", 2}, {"4Up", 4}, {"6Up", 6},
                                                         {"9Up", 9},  {"16Up", 16}, {"2up", 1}, {"", 1}, {"32Up", 1}};
  for (const auto& [name, count] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(UpCountOf(name), count);
    model_.values_["MultipleUp"] = name;
    CWMJobContext context;
    context.SetJobParameters(&model_, &dm_, printer_, dm_.dmOrientation, dm_.dmPaperLength, dm_.dmPaperWidth, kA4Area,
                             600, 0);
    EXPECT_EQ(context.UpCount(), count);
  }
}

TEST_F(WMJobGeneratorTest, APlainA4PageAndTheProcedureItCalls) {
  // Without N-up, a foreground text watermark with repeat off: the procedure on page 0 in global
  // VM, and each page's block calls it by name.
  const Pieces first = Page(0);
  EXPECT_EQ(first.background, "");
  EXPECT_EQ(first.foreground,
            "gsave\r\ninitclip\r\ninitmatrix\r\n0 842 translate\r\n0.12 -0.12 scale\r\n100 100 4761 6816 rectclip\r\n"
            "DrawWatermark\r\ngrestore\r\n");
  const std::string head = "\r\ncurrentglobal true setglobal globaldict /DrawWatermark {\r\ngsave\r\n";
  const std::string tail = "grestore} put setglobal\r\n";
  ASSERT_GT(first.procedure.size(), head.size() + tail.size());
  EXPECT_EQ(first.procedure.substr(0, head.size()), head);
  EXPECT_EQ(first.procedure.substr(first.procedure.size() - tail.size()), tail);
  // The drawing between them: a filled path in device pixels, in the watermark's colour.
  const std::string drawing = first.procedure.substr(head.size(), first.procedure.size() - head.size() - tail.size());
  EXPECT_NE(drawing.find("fill"), std::string::npos) << drawing.substr(0, 400);
  ExpectWellFormed(first.procedure);
  EXPECT_EQ(Page(5).foreground, first.foreground);

  // Repeat on: no procedure, the drawing inline after its comment line.
  Set({{"wmRepeatOnWholePage", "On"}});
  const Pieces repeated = Page(0);
  EXPECT_EQ(repeated.procedure, "");
  EXPECT_TRUE(HasLine(repeated.foreground, "%%DrawWatermark"));
  EXPECT_GT(repeated.foreground.size(), first.foreground.size() + drawing.size());

  // A bitmap never defines the procedure: its body is inline.
  Set({{"wmRepeatOnWholePage", "Off"}, {"wmType", "Bitmap"}});
  const Pieces bitmap = Page(0);
  EXPECT_EQ(bitmap.procedure, "");
  EXPECT_EQ(bitmap.foreground.find("DrawWatermark"), std::string::npos);
  EXPECT_TRUE(HasLine(bitmap.foreground, "100 100 4761 6816 rectclip"));
}

TEST_F(WMJobGeneratorTest, BookletOntoAnotherPaperTakesTheResizedBlock) {
  // A B5 document is no booklet size of its own: on this A3 device its booklet goes on A3.
  Set({{"BookletLayout", "On"}, {"BookletOutputPaperSize", "A3"}, {"OutputPaperSize", "A3"}});
  model_.SetPaper("B5", 182000, 257000);
  model_.stored_["PaperSize"] = "B5";
  CWMJobContext context;
  context.SetJobParameters(&model_, &dm_, printer_, DMORIENT_PORTRAIT, 2570, 1820,
                           {4233, 4233, 177767, 252767}, 600, 0);
  ASSERT_TRUE(context.IsPaperResized());
  const int zoom = context.GetFitZoomPercent();
  ASSERT_GT(zoom, 100);
  EXPECT_EQ(context.GetTargetPaperSize(), (WMSize{297000, 420000}));
  EXPECT_EQ(context.GetTargetImageableArea(), (WMArea{4233, 4233, 292767, 415767}));
  std::string off;
  context.MakeForegroundPage(off);
  EXPECT_TRUE(HasLine(off, "-100 -100 translate")) << off;
  EXPECT_TRUE(HasLine(off, "0 0 translate ")) << off;
  EXPECT_TRUE(HasLine(off, "DrawWatermark")) << off;
  EXPECT_EQ(off.find(" scale\r\n"), std::string::npos) << off;
  EXPECT_EQ(off.substr(0, 7), "gsave\r\n");

  Set({{"wmRepeatOnWholePage", "On"}});
  std::string on;
  context.MakeForegroundPage(on);
  char scale[64];
  std::snprintf(scale, sizeof scale, "%.2f %.2f scale", 100.0 / zoom, 100.0 / zoom);
  EXPECT_TRUE(HasLine(on, scale)) << on.substr(0, 400);
  EXPECT_EQ(on.find("DrawWatermark\r\n"), std::string::npos);

  // A target that cannot be read: not resized, the plain page.
  Set({{"wmRepeatOnWholePage", "Off"}});
  model_.values_.erase("BookletOutputPaperSize");
  EXPECT_FALSE(context.IsPaperResized());
  std::string plain;
  context.MakeForegroundPage(plain);
  EXPECT_TRUE(HasLine(plain, "0 729 translate"));
}

// A line that is the bare call of the procedure (not its "%%" comment).
bool CallsProcedure(const std::string& text) {
  return text.rfind("DrawWatermark\r\n", 0) == 0 || text.find("\nDrawWatermark\r\n") != std::string::npos;
}

TEST_F(WMJobGeneratorTest, APieceCallsTheProcedureOnlyWhereTheJobDefinedIt) {
  // Every combination of the settings that steer the body: a page-0 piece that calls
  // "DrawWatermark" by name comes with its definition, or the printer drops the job.
  model_.SetPaper("B5", 182000, 257000);
  const auto current = model_.values_;
  const auto stored = model_.stored_;
  int calls = 0, unused = 0;
  for (const char* type : {"Text", "Bitmap"})
    for (const char* mix : {"False", "True"})
      for (const char* repeat : {"On", "Off", ""})
        for (const char* layer : {"Foreground", "Background"})
          for (const char* up : {"None", "2Up"})
            for (bool booklet : {false, true}) {
              SCOPED_TRACE(std::string(type) + " mix " + mix + " repeat '" + repeat + "' " + layer + " " + up +
                           (booklet ? " booklet" : ""));
              model_.values_ = current;
              model_.stored_ = stored;
              Set({{"wmType", type}, {"EnableMixSizePrint", mix}, {"WatermarkOptions", layer}, {"MultipleUp", up}});
              if (*repeat)
                Set({{"wmRepeatOnWholePage", repeat}});
              else
                model_.values_.erase("wmRepeatOnWholePage");
              if (booklet) {
                Set({{"BookletLayout", "On"}, {"BookletOutputPaperSize", "A3"}, {"OutputPaperSize", "A3"}});
                model_.stored_["PaperSize"] = "B5";
              }
              const Pieces pieces = Page(0);
              const bool calling = CallsProcedure(pieces.background) || CallsProcedure(pieces.foreground);
              if (calling) {
                EXPECT_NE(pieces.procedure, "") << pieces.foreground.substr(0, 300);
              }
              calls += calling;
              unused += !calling && !pieces.procedure.empty();
            }
  EXPECT_GT(calls, 0);
  EXPECT_EQ(unused, 0) << "definitions no piece calls";
}

TEST_F(WMJobGeneratorTest, LaterPagesDrawInlineWhenTheFirstPageDefinedNothing) {
  // Mixed sizes with a booklet onto another paper: the resized block, drawn inline.
  Set({{"EnableMixSizePrint", "True"}, {"BookletLayout", "On"}, {"BookletOutputPaperSize", "A3"},
       {"OutputPaperSize", "A3"}});
  model_.SetPaper("B5", 182000, 257000);
  model_.stored_["PaperSize"] = "B5";
  const Pieces mixed = Page(1);
  EXPECT_FALSE(CallsProcedure(mixed.foreground)) << mixed.foreground.substr(0, 300);
  EXPECT_TRUE(HasLine(mixed.foreground, "%%DrawWatermark")) << mixed.foreground.substr(0, 300);

  // A first page printed at no usable quality defined nothing: the next page draws inline.
  model_.values_ = JobModel().values_;
  model_.stored_["PaperSize"] = "A4";
  EXPECT_EQ(Page(0, 0).procedure, "");
  CWMJobContext context;
  context.SetJobParameters(&model_, &dm_, printer_, DMORIENT_PORTRAIT, 2970, 2100, kA4Area, 600, 1);
  context.SetProcedureDefined(false);
  std::string text;
  context.MakeForegroundPage(text);
  EXPECT_FALSE(CallsProcedure(text));
  EXPECT_TRUE(HasLine(text, "%%DrawWatermark"));
  EXPECT_NE(text.find("fill"), std::string::npos);
  EXPECT_TRUE(CallsProcedure(Page(1).foreground));
}

TEST_F(WMJobGeneratorTest, UnreadableSettingsAndBadPagesGiveEmptyPiecesNeverACrash) {
  // "MultipleUp" readable from neither: up count 1 and every test fails, "None" too, so the plain
  // page block is not made.
  model_.values_.erase("MultipleUp");
  EXPECT_EQ(Page(0).foreground, "");
  // Stored in the DEVMODE only: the option tests see it, the up count does not.
  model_.stored_["MultipleUp"] = "4Up";
  {
    CWMJobContext context;
    context.SetJobParameters(&model_, &dm_, printer_, DMORIENT_PORTRAIT, 2970, 2100, kA4Area, 600, 0);
    EXPECT_EQ(context.UpCount(), 1);
    EXPECT_TRUE(context.IsOptionSelected("MultipleUp", "4Up"));
    EXPECT_FALSE(context.IsOptionSelected("MultipleUp", "None"));
  }
  model_.stored_.erase("MultipleUp");
  model_.values_["MultipleUp"] = "None";

  // A print quality that is no count of dots: every piece empty.
  for (short quality : {0, -1, -4}) {
    SCOPED_TRACE(quality);
    const Pieces pieces = Page(0, quality);
    EXPECT_EQ(pieces.background + pieces.procedure + pieces.foreground, "");
  }
  // No watermark name, or a record that cannot be read: empty.
  model_.values_["wmType"] = "Hologram";
  EXPECT_EQ(Page(0).foreground, "");
  model_.values_["wmType"] = "Text";
  model_.values_["wmName"] = "";
  EXPECT_EQ(Page(0).foreground, "");
  model_.values_["wmName"] = "Confidential";

  // No printer: the drawing is empty, the lines around it are written.
  {
    CWMJobContext context;
    context.SetJobParameters(&model_, &dm_, nullptr, DMORIENT_PORTRAIT, 2970, 2100, kA4Area, 600, 0);
    std::string procedure;
    context.MakeWatermarkProcedure(procedure);
    EXPECT_EQ(procedure, "\r\ncurrentglobal true setglobal globaldict /DrawWatermark {\r\ngsave\r\ngrestore} put "
                         "setglobal\r\n");
  }
  // A model of another kind draws nothing either.
  CWMJobGenerator<CDeviceModelMgr> generator;
  EXPECT_EQ(generator.RenderWatermarkPS(nullptr, {210000, 297000}, kA4Area, printer_, &dm_), "");

  // A paper of no or negative length or width is no page to place anything on: every piece empty.
  model_.values_["wmRepeatOnWholePage"] = "On";
  for (const auto& [length, width] : {std::pair<short, short>{0, 0}, {-1, -1}, {2970, 0}, {-1, 2100}}) {
    SCOPED_TRACE(std::to_string(length) + " x " + std::to_string(width));
    dm_.dmPaperLength = length;
    dm_.dmPaperWidth = width;
    const Pieces pieces = Page(0);
    EXPECT_EQ(pieces.background + pieces.procedure + pieces.foreground, "");
  }
}

// An imageable area at the ends of the range, at the highest print quality: its pixels are held
// at the 32-bit limits and the clip's width and height come out whole, never wrapped.
TEST_F(WMJobGeneratorTest, AnImageableAreaAtTheEndsOfTheRangeGivesAWholeClip) {
  model_.values_["wmRepeatOnWholePage"] = "On";
  const WMArea huge{-2147483647, -2147483647, 2147483647, 2147483647};
  CWMJobContext context;
  context.SetJobParameters(&model_, &dm_, printer_, DMORIENT_PORTRAIT, 2970, 2100, huge, 32767, 0);
  std::string background;
  context.MakeBackgroundPage(background);
  context.MakeForegroundPage(background);
  EXPECT_NE(background.find("-2147483648 -2147483648 4294967295 4294967295 rectclip"), std::string::npos)
      << background;
}

TEST_F(WMJobGeneratorTest, TheJobsPaperComesFromTheDevmodeElseItsPaperSizeOption) {
  struct Case {
    const char* name;
    short length, width;                   // in the DEVMODE
    std::vector<std::string> dimension;    // "PaperDimension" of "PaperSize" "Odd", micrometres
    bool read;
    short wantLength, wantWidth;
  };
  const Case cases[] = {
      {"the DEVMODE's own, whatever its flags say", 2970, 2100, {"1", "1"}, true, 2970, 2100},
      {"named by number only: the option's, rounded", 0, 0, {"209960", "297049"}, true, 2970, 2100},
      {"one side missing", 2970, -1, {"215900", "279400"}, true, 2794, 2159},
      {"no dimension to fall back on", 0, 0, {}, false, 0, 0},
      {"a dimension of no size", 0, 0, {"0", "297000"}, false, 0, 0},
      {"a dimension too long for the field", 0, 0, {"210000", "4000000"}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model_.attributes_.erase({"PaperSize", "Odd", "PaperDimension"});
    if (!c.dimension.empty()) model_.attributes_[{"PaperSize", "Odd", "PaperDimension"}] = c.dimension;
    dm_.dmFields = 0;
    dm_.dmPaperLength = c.length;
    dm_.dmPaperWidth = c.width;
    short length = 0, width = 0;
    EXPECT_EQ(ReadJobPaperTenths(&model_, &dm_, "Odd", length, width), c.read);
    EXPECT_EQ(length, c.wantLength);
    EXPECT_EQ(width, c.wantWidth);
  }
}

TEST_F(WMJobGeneratorTest, AJobPageWaitsForAPreviewsDrawingAndFailsWhenItDoesNotEnd) {
  bool refused = true;
  const Pieces alone = Page(0, 600, &refused);
  EXPECT_FALSE(refused);
  ASSERT_NE(alone.procedure.find("gsave\r\nnewpath"), std::string::npos) << alone.procedure;
  {
    // A preview painting for a moment: the page waits and gets its whole watermark.
    test::BusyGraphics preview(std::chrono::milliseconds(300));
    ASSERT_TRUE(preview.Holding());
    const Pieces raced = Page(0, 600, &refused);
    EXPECT_FALSE(refused);
    EXPECT_EQ(raced.procedure, alone.procedure);
  }
  // A preview that keeps the graphics past the wait: the page knows its drawing is missing.
  test::BusyGraphics stuck;
  ASSERT_TRUE(stuck.Holding());
  Page(0, 600, &refused);
  EXPECT_TRUE(refused);
  stuck.Release();
  Page(0, 600, &refused);
  EXPECT_FALSE(refused);
}

TEST_F(WMJobGeneratorTest, NumbersKeepTheirFullStopUnderADecimalComma) {
  machine().SetKnob("locale.LOCALE_SDECIMAL", ",");
  Set({{"MultipleUp", "2Up"}, {"wmRepeatOnWholePage", "On"}});
  const Pieces pieces = Page(0, 300);
  EXPECT_TRUE(HasLine(pieces.foreground, "0.24 -0.24 scale")) << pieces.foreground.substr(0, 300);
  EXPECT_EQ(pieces.foreground.find("0,"), std::string::npos);
}

}  // namespace
}  // namespace Qvpf
