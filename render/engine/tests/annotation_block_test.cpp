// The cover page's data blocks: the annotation text block byte for byte, the overlay reference and
// the raw cover file of the device data.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/annotation_block.h"
#include "render/engine/job_sequence.h"
#include "render/engine/tests/device_data_pair.h"
#include "render/engine/tests/drawing_fixture.h"
#include "render/plugin/ddd_writer/ddd_font_record_builder.h"

namespace qv::test {
namespace {

namespace f = ddd::font;

std::vector<BYTE> Hex(const std::string& text) {
  std::vector<BYTE> out;
  for (std::size_t i = 0; i + 1 < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<BYTE>(std::stoi(text.substr(i, 2), nullptr, 16)));
    i += 2;
  }
  return out;
}

// A device font of widths 667 for 32-126 and, optionally, a two-byte code mapped outside the range.
// Without glyphs, its codes 32-126 have widths but nothing the device could draw.
struct Font {
  explicit Font(bool twoByte = false, bool glyphs = true) {
    f::FontRecordFields fields;
    fields.face = "Helvetica";
    fields.alternative = "Helvetica";
    fields.widths.assign(95, 667);
    if (glyphs)
      for (std::uint16_t g = 0; g < 95; ++g) fields.directGlyphs.push_back(g);
    fields.pitchWidth = 1000;
    if (twoByte) fields.pairs = {{0x82A0, 7}};
    bytes = f::BuildFontRecord(fields);
    EXPECT_TRUE(InitDeviceFontInfo(reinterpret_cast<const BYTE*>(bytes.data()), &info, bytes.size()));
  }
  std::string bytes;
  DeviceFontInfo info;
};

AnnotationContext ContextOf(const Font& font, UINT codePage = 1252) {
  AnnotationContext context;
  context.codePage = codePage;
  context.fonts[0] = {1, &font.info};
  context.fonts[1] = {2, &font.info};
  return context;
}

const char* const kHeader = "41 52 41 4b 02 41 4c 01 00 00 00 0d 41 4d 02 04 00 00 00";
const char* const kSize100 = "44 62 42 a6 aa ab 00 00 00 00 00 00 00 00 c2 a6 aa ab 00 00 00 00 00 00 00 00";
const char* const kLineAB =
    "44 64 44 16 00 00 44 16 00 00 02 00 02 42 5e 55 55 42 5e 55 55 00 02 41 42";

TEST(AnnotationBlockTest, OneLineIsWrittenByteForByteAndMatchesItsAnnouncedSize) {
  const Font font;
  const AnnotationLine line{254, 254, 100, 1, u"AB"};
  std::vector<BYTE> block;
  ASSERT_EQ(WriteAnnotationBlock({&line, 1}, ContextOf(font), &block), 74);
  const std::vector<BYTE> expected =
      Hex(std::string(kHeader) + " 44 41 00 03 " + kSize100 + " " + kLineAB);
  EXPECT_EQ(block, expected);
  EXPECT_EQ(AnnotationBlockSize({&line, 1}, ContextOf(font)), 74);
}

TEST(AnnotationBlockTest, FontAndSizeAreSentOnlyWhenTheyChange) {
  const Font font;
  struct Case {
    const char* what;
    std::vector<AnnotationLine> lines;
    std::string tail;  // what follows the first line's bytes
  } cases[] = {
      {"same font and size", {{254, 254, 100, 1, u"AB"}, {254, 254, 100, 1, u"AB"}}, kLineAB},
      {"second font", {{254, 254, 100, 1, u"AB"}, {254, 254, 100, 2, u"AB"}}, std::string("44 41 00 02 ") + kLineAB},
      {"second font and back to the first",
       {{254, 254, 100, 1, u"AB"}, {254, 254, 100, 2, u"AB"}, {254, 254, 100, 1, u"AB"}},
       std::string("44 41 00 02 ") + kLineAB + " 44 41 00 03 " + kLineAB},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> block;
    const int32_t written = WriteAnnotationBlock(c.lines, ContextOf(font), &block);
    const std::vector<BYTE> expected =
        Hex(std::string(kHeader) + " 44 41 00 03 " + kSize100 + " " + kLineAB + " " + c.tail);
    EXPECT_EQ(block, expected) << c.what;
    EXPECT_EQ(written, static_cast<int32_t>(expected.size())) << c.what;
    EXPECT_EQ(AnnotationBlockSize(c.lines, ContextOf(font)), written) << c.what;
  }
  // Only the size changes: the scale again, no font.
  const AnnotationLine resized[] = {{254, 254, 100, 1, u"AB"}, {254, 254, 200, 1, u"AB"}};
  std::vector<BYTE> block;
  const int32_t written = WriteAnnotationBlock(resized, ContextOf(font), &block);
  const std::vector<BYTE> first = Hex(std::string(kHeader) + " 44 41 00 03 " + kSize100 + " " + kLineAB);
  ASSERT_GT(block.size(), first.size() + 2);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), block.begin()));
  EXPECT_EQ(block[first.size()], 'D');
  EXPECT_EQ(block[first.size() + 1], 'b');
  EXPECT_EQ(AnnotationBlockSize(resized, ContextOf(font)), written);
}

TEST(AnnotationBlockTest, TwoByteCharactersTakeOneAdvance) {
  const Font font(true);
  const AnnotationLine line{0, 0, 100, 1, u"A\u3042"};  // 'A' and a two-byte hiragana in 932
  std::vector<BYTE> block;
  const int32_t written = WriteAnnotationBlock({&line, 1}, ContextOf(font, 932), &block);
  ASSERT_GT(written, 0);
  // 'Dd', x, y, 2, count 2, two advances, byte count 3 and the bytes.
  const std::vector<BYTE> tail(block.end() - 26, block.end());
  EXPECT_EQ(tail, Hex("44 64 00 00 00 00 00 00 00 00 02 00 02 42 5e 55 55 42 a6 aa aa 00 03 41 82 a0"));
  // The announced size counts bytes, so it holds the written block.
  EXPECT_GE(AnnotationBlockSize({&line, 1}, ContextOf(font, 932)), written);
}

TEST(AnnotationBlockTest, BadLinesFailTheWholeBlock) {
  const Font font;
  struct Case {
    const char* what;
    AnnotationLine line;
    bool sized;  // the size can still be announced
  } cases[] = {
      {"selector 3", {0, 0, 100, 3, u"AB"}, false},
      {"selector 0", {0, 0, 100, 0, u"AB"}, false},
  };
  for (const Case& c : cases) {
    const AnnotationLine lines[] = {{0, 0, 100, 1, u"AB"}, c.line};
    std::vector<BYTE> block{1, 2, 3};
    SetLastError(0);
    EXPECT_EQ(WriteAnnotationBlock(lines, ContextOf(font), &block), -1) << c.what;
    EXPECT_TRUE(block.empty()) << c.what;
    // A selector other than 1 and 2 is refused, and the caller can tell why.
    if (!c.sized) { EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER)) << c.what; }
    EXPECT_EQ(AnnotationBlockSize(lines, ContextOf(font)) > 0, c.sized) << c.what;
  }
  AnnotationContext noFont = ContextOf(font);
  noFont.fonts[1] = {};
  const AnnotationLine second{0, 0, 100, 2, u"AB"};
  std::vector<BYTE> block;
  EXPECT_EQ(WriteAnnotationBlock({&second, 1}, noFont, &block), -1);
  // Inside the font's character range but without a glyph: the width alone does not print it.
  const Font widthsOnly(false, false);
  const AnnotationLine inRange{0, 0, 100, 1, u"AB"};
  SetLastError(0);
  EXPECT_EQ(WriteAnnotationBlock({&inRange, 1}, ContextOf(widthsOnly), &block), -1);
  EXPECT_TRUE(block.empty());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
}

// A name the font has no glyph for still prints: each such character becomes '?', one byte and one
// advance, whether it was one byte or two in the code page.
TEST(AnnotationBlockTest, CharactersWithoutAGlyphAreDrawnAsAQuestionMark) {
  const Font font;
  const struct {
    const char* what;
    std::u16string text;
    UINT codePage;
  } cases[] = {
      {"accented letter past the font's range", u"A\u00e9", 1252},
      {"two-byte character the font does not map", u"A\u3042", 932},
  };
  const std::string lineAQuestion = std::string(kLineAB).substr(0, std::string(kLineAB).size() - 2) + "3f";
  for (const auto& c : cases) {
    const AnnotationLine line{254, 254, 100, 1, c.text};
    std::vector<BYTE> block;
    const int32_t written = WriteAnnotationBlock({&line, 1}, ContextOf(font, c.codePage), &block);
    EXPECT_EQ(block, Hex(std::string(kHeader) + " 44 41 00 03 " + kSize100 + " " + lineAQuestion)) << c.what;
    EXPECT_EQ(written, static_cast<int32_t>(block.size())) << c.what;
    EXPECT_GE(AnnotationBlockSize({&line, 1}, ContextOf(font, c.codePage)), written) << c.what;
  }
}

TEST(AnnotationBlockTest, RecordsAreReadWithinTheirFieldsAndTextsCutAtCharacters) {
  // Extreme positions and sizes, and a text filling all 129 units with no terminator.
  std::vector<BYTE> records(2 * kAnnotationLineSize, 0);
  auto put = [&](std::size_t at, WORD v) {
    records[at] = static_cast<BYTE>(v);
    records[at + 1] = static_cast<BYTE>(v >> 8);
  };
  put(0, 0x8000);
  put(2, 0x7FFF);
  put(4, 0xFFFF);
  put(6, 1);
  for (std::size_t i = 0; i < kAnnotationTextUnits; ++i) put(8 + 2 * i, u'A');
  AnnotationLine line;
  ASSERT_TRUE(ReadAnnotationLine(records, 0, &line));
  EXPECT_EQ(line.x, -32768);
  EXPECT_EQ(line.y, 32767);
  EXPECT_EQ(line.size, 0xFFFF);
  EXPECT_EQ(line.text.size(), kAnnotationTextUnits);
  EXPECT_TRUE(ReadAnnotationLine(records, 1, &line));
  EXPECT_FALSE(ReadAnnotationLine(records, 2, &line));
  EXPECT_FALSE(ReadAnnotationLine(std::span<const BYTE>(records).first(kAnnotationLineSize + 10), 1, &line));

  const Font font;
  ASSERT_TRUE(ReadAnnotationLine(records, 0, &line));
  std::vector<BYTE> block;
  EXPECT_EQ(WriteAnnotationBlock({&line, 1}, ContextOf(font), &block), 19 + 4 + 26 + 15 + 5 * 129);

  // 129 two-byte characters are 258 bytes; one more single byte in front leaves an odd budget,
  // and the cut drops the whole last character rather than its lead byte.
  AnnotationLine wide{0, 0, 100, 1, u"A" + std::u16string(128, u'\u3042')};
  const std::optional<std::string> bytes = AnnotationLineBytes(wide, 932);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->size(), 257u);
  EXPECT_EQ(static_cast<BYTE>(bytes->back()), 0xA0);
}

TEST(AnnotationBlockTest, OverlayReferenceNamesTheFormFile) {
  struct Case {
    std::u16string path;
    std::string name;  // empty: no block
  } cases[] = {
      {u"C:\\Forms\\COVER1.frm", "COVER1"},
      {u"COVER2", "COVER2"},
      {u"C:\\Forms\\", ""},
      {u"", ""},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> block;
    const int32_t size = OverlayNameBlockSize(c.path, 1252);
    EXPECT_EQ(WriteOverlayNameBlock(c.path, 1252, &block), size);
    if (c.name.empty()) {
      EXPECT_EQ(size, 0);
      EXPECT_TRUE(block.empty());
      continue;
    }
    std::vector<BYTE> expected = {'E', 'g', 0, static_cast<BYTE>(c.name.size())};
    expected.insert(expected.end(), c.name.begin(), c.name.end());
    const std::vector<BYTE> matrix = Hex("3f 80 00 00 00 00 00 00 00 00 00 00 3f 80 00 00 00 00 00 00 00 00 00 00 00");
    expected.insert(expected.end(), matrix.begin(), matrix.end());
    EXPECT_EQ(block, expected);
    EXPECT_EQ(size, 29 + static_cast<int32_t>(c.name.size()));
  }
  EXPECT_EQ(OverlayNameBlockSize(u"C:\\" + std::u16string(300, u'x') + u".frm", 1252), 29 + 256);
}

// The overlay reference of attribute 1830 reaches the job stream once its output is under way;
// without a form name nothing is written.
TEST(AnnotationBlockTest, OverlayNameDataComesFromAttribute1830) {
  render::test::DrawingJob job;
  job.device.texts[1830] = u"C:\\Forms\\COVER1.frm";
  EXPECT_EQ(WriteOverlayNameData(job.record), -1);  // nothing may go out before the output starts
  ASSERT_EQ(EnsurePageStarted(job.record), 0);
  EXPECT_EQ(WriteOverlayNameData(job.record), 0);
  job.device.texts.erase(1830);
  EXPECT_EQ(WriteOverlayNameData(job.record), 0);
  job.Ops();
  const std::string stream = render::test::PrinterBytes();
  std::vector<BYTE> expected;
  ASSERT_EQ(WriteOverlayNameBlock(u"COVER1", 1252, &expected), 35);
  const std::string block(expected.begin(), expected.end());
  const std::size_t at = stream.find(block);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(stream.find("Eg", at + 1), std::string::npos);  // once only
}

class DeviceDataFileTest : public MachineTest {};

TEST_F(DeviceDataFileTest, TheCoverFileIsReadInPiecesAndNamesNeverLeaveTheFolder) {
  const std::u16string folder = u"C:\\drivers\\qv\\";
  WriteMachineFile(folder + u"cover.raw", std::string(1300, 'q'));

  for (const char16_t* bad : {u"..\\cover.raw", u"..", u"sub/cover.raw", u"C:cover.raw", u""}) {
    EXPECT_EQ(OpenDeviceDataFile(folder, bad), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  }
  EXPECT_EQ(OpenDeviceDataFile(folder, u"missing.raw"), INVALID_HANDLE_VALUE);

  HANDLE file = OpenDeviceDataFile(folder, u"cover.raw");
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // No sharing while it is open.
  EXPECT_EQ(OpenDeviceDataFile(folder, u"cover.raw"), INVALID_HANDLE_VALUE);
  std::vector<BYTE> buffer(1024);
  EXPECT_EQ(ReadDeviceDataFile(&file, 1024, buffer.data()), 1024u);
  EXPECT_EQ(ReadDeviceDataFile(&file, 1024, buffer.data()), 276u);
  EXPECT_NE(file, INVALID_HANDLE_VALUE);
  EXPECT_EQ(ReadDeviceDataFile(&file, 1024, buffer.data()), 0u);
  EXPECT_EQ(file, INVALID_HANDLE_VALUE);  // closed by the empty read
  EXPECT_EQ(ReadDeviceDataFile(&file, 1024, buffer.data()), 0u);
}

// The writers into the job stream, over a device data whose record 27 names font 5 (and no second
// font), the first font object, and whose record 28 names the cover file.
class DataBlockWritersTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ::ddd::writer::DddPairWriter writer;
    writer.SetGlobalNumbers(27, {5, 0});
    writer.SetGlobalTexts(28, {::ddd::writer::CountedString::Text("cover.raw")});
    ::ddd::writer::DeviceFont body;
    body.name = ::ddd::writer::CountedString::Text("Helvetica");
    body.fontData = Font().bytes;
    writer.Add(11, 1, body, false, 5);  // numbered 5: found by its number, not by its place
    const ::ddd::writer::PairImage image = writer.Build();
    OpenPairImage(kFolder + u"cover.ddd", image, &data_);
  }
  void TearDown() override {
    DddClosePair(&data_.main, &data_.companion);
    MachineTest::TearDown();
  }
  static std::string Bytes(const std::vector<BYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

  const std::u16string kFolder = u"C:\\drivers\\qv\\";
  DeviceDataRecord data_{};
};

TEST_F(DataBlockWritersTest, TheTextBlockAndTheCoverFileReachTheStreamWhole) {
  // A cover file longer than one copy step, holding whole operations ('AR' repeated).
  std::string cover;
  while (cover.size() < 20000) cover += "AR";
  WriteMachineFile(kFolder + u"cover.raw", cover);
  render::test::DrawingJob job;
  job.record->deviceData = &data_;
  const AnnotationLine line{254, 254, 100, 1, u"AB"};
  // Raw data needs the page's output under way, as on the cover page.
  ASSERT_EQ(EnsurePageStarted(job.record), 0);
  EXPECT_EQ(WriteAnnotationData(job.record, {&line, 1}, 600, 600), 0);
  EXPECT_EQ(WriteDeviceDataFile(job.record, kFolder), 0);
  // Selector 2 has no font in record 27: the block fails and nothing of it is written.
  const AnnotationLine second{254, 254, 100, 2, u"AB"};
  EXPECT_EQ(WriteAnnotationData(job.record, {&second, 1}, 600, 600), -1);
  // A missing file fails; a name that would leave the folder never opens.
  EXPECT_EQ(WriteDeviceDataFile(job.record, u"C:\\elsewhere\\"), -1);
  job.Ops();
  job.record->deviceData = nullptr;
  const std::string stream = render::test::PrinterBytes();
  const std::string block =
      Bytes(Hex(std::string(kHeader) + " 44 41 00 07 " + kSize100 + " " + kLineAB));
  const std::size_t at = stream.find(block);
  ASSERT_NE(at, std::string::npos);
  EXPECT_EQ(stream.substr(at + block.size(), cover.size()), cover);
  EXPECT_EQ(stream.find(Bytes(Hex("44 41 00 02"))), std::string::npos);
}

// A cover file that is empty or whose reading fails is a failed cover, never a short or blank one
// reported as written. Reads go in pieces of 512 bytes, 32 to a copy step.
TEST_F(DataBlockWritersTest, AnEmptyOrUnreadableCoverFileFails) {
  struct Case {
    const char* what;
    std::size_t size;
    const char* readFault;  // the knob's text, or nullptr
    std::size_t reachesStream;
  } cases[] = {
      {"empty file", 0, nullptr, 0},
      {"first read fails", 4000, "cover.raw:1", 0},
      {"the fortieth read fails", 40000, "cover.raw:40", 39 * 512},
  };
  for (const Case& c : cases) {
    WriteMachineFile(kFolder + u"cover.raw", std::string(c.size, 'q'));
    if (c.readFault) machine().SetKnob(qv::kFaultReadFileKnob, c.readFault);
    render::test::DrawingJob job;
    job.record->deviceData = &data_;
    ASSERT_EQ(EnsurePageStarted(job.record), 0) << c.what;
    EXPECT_EQ(WriteDeviceDataFile(job.record, kFolder), -1) << c.what;
    EXPECT_NE(GetLastError(), 0u) << c.what;
    machine().ClearKnob(qv::kFaultReadFileKnob);
    job.Ops();
    job.record->deviceData = nullptr;
    const std::string stream = render::test::PrinterBytes();
    EXPECT_EQ(std::count(stream.begin(), stream.end(), 'q'), static_cast<std::ptrdiff_t>(c.reachesStream)) << c.what;
  }
}

// Device-data text 28 naming a file outside the driver's folder: nothing opens, nothing is written,
// even where such a file exists.
TEST_F(DataBlockWritersTest, ACoverNameLeavingTheFolderWritesNothing) {
  WriteMachineFile(u"C:\\drivers\\outside.raw", "secret");
  WriteMachineFile(kFolder + u"sub\\cover.raw", "secret");
  for (const char* bad : {"..\\outside.raw", "sub\\cover.raw", "C:outside.raw", "..", ""}) {
    ::ddd::writer::DddPairWriter writer;
    writer.SetGlobalTexts(28, {::ddd::writer::CountedString::Text(bad)});
    DeviceDataRecord data{};
    OpenPairImage(kFolder + u"bad.ddd", writer.Build(), &data);
    render::test::DrawingJob job;
    job.record->deviceData = &data;
    ASSERT_EQ(EnsurePageStarted(job.record), 0) << bad;
    EXPECT_EQ(WriteDeviceDataFile(job.record, kFolder), -1) << bad;
    job.Ops();
    job.record->deviceData = nullptr;
    DddClosePair(&data.main, &data.companion);
    EXPECT_EQ(render::test::PrinterBytes().find("secret"), std::string::npos) << bad;
  }
}

}  // namespace
}  // namespace qv::test
