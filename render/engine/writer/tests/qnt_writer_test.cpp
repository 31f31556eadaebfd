// The writer sends an attribute only when the device does not hold it yet, in the smallest form
// that carries the value; what it sent is read back with the device's reader.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/device/qnt_reader.h"
#include "render/engine/encoder/tests/byte_sinks.h"
#include "render/engine/writer/qnt_writer.h"

namespace qv::render {
namespace {

const std::string kVersion = "%QVQNT-2.0.19%\n";

struct Writer {
  explicit Writer(uint32_t version = 0x01020013, ByteSink* into = nullptr)
      : w(QntCreateWriter(into ? into : &sink, version, 0)) {}
  ~Writer() { QntDestroyWriter(w); }
  // The records written so far as "kind fields" lines. The reader takes whole streams only, so
  // the bytes are closed with an 'EB' that is not shown.
  std::string Records() const {
    std::vector<uint8_t> bytes(kVersion.begin(), kVersion.end());
    bytes.insert(bytes.end(), sink.bytes.begin(), sink.bytes.end());
    test::VectorSink end;
    QntWriteEB(end);
    bytes.insert(bytes.end(), end.bytes.begin(), end.bytes.end());
    const device::QntReading reading = device::ReadQntJob(bytes);
    std::string out;
    const std::size_t shown = reading.records.size() - (reading.ok ? 1 : 0);
    for (std::size_t i = 1; i < shown; ++i) {
      const device::QntRecord& r = reading.records[i];
      if (!out.empty()) out += '\n';
      out += r.kind + (r.fields.empty() ? "" : " " + r.fields);
    }
    return out;
  }
  test::VectorSink sink;
  QntWriter* w;
};

constexpr uint8_t kRed[3] = {0, 0, 255};
constexpr QntFix Px(int32_t x, int32_t y) { return {x * 16, y * 16}; }

TEST(QntWriter, SendsAnAttributeOnlyWhenItChangesInItsSmallestForm) {
  const struct {
    const char* name;
    std::function<void(QntWriter*)> calls;
    const char* kinds;  // the operators written, one a line, fields left out
  } cases[] = {
      {"the same line width twice", [](QntWriter* w) { QntSetLineWidth(w, 2.0f), QntSetLineWidth(w, 2.0f); }, "AD"},
      {"width 0 after a reset", [](QntWriter* w) { QntSetLineWidth(w, 3.0f), QntResetAttributes(w),
                                                  QntSetLineWidth(w, 0.0f); }, "AD"},
      {"a fractional width", [](QntWriter* w) { QntSetLineWidth(w, 2.5f); }, "Ad"},
      {"miter limits", [](QntWriter* w) { QntSetMiterLimit(w, 200.0f), QntSetMiterLimit(w, 10.0f); }, "Ag\nAG"},
      {"a raster operation forgets the colour",
       [](QntWriter* w) { QntSetColour(w, 2, kQntSpaceRgb, kRed), QntSetRop(w, 1, 13),
                          QntSetColour(w, 2, kQntSpaceRgb, kRed); }, "AM\nAL\nAM"},
      {"a user dash is always written, the style after it again",
       [](QntWriter* w) {
         const float dash[] = {4, 2};
         QntSetDash(w, 1, 0, {}), QntSetDash(w, 6, 0, dash), QntSetDash(w, 6, 0, dash), QntSetDash(w, 1, 0, {});
       }, "AH\nAH\nAH\nAH"},
      {"a fractional dash", [](QntWriter* w) { const float dash[] = {4.5f}; QntSetDash(w, 6, 0, dash); }, "Ah"},
      {"a line after a float move", [](QntWriter* w) { const QntFix to[] = {Px(5, 5)};
                                                       QntMoveTo(w, {8, 8}), QntLineTo(w, to); }, "Bb\nBP"},
      {"a line after an integer move", [](QntWriter* w) { const QntFix to[] = {Px(5, 5), Px(9, 1)};
                                                          QntMoveTo(w, Px(1, 1)), QntLineTo(w, to); }, "BB\nB0"},
      {"a step beyond 16 bits", [](QntWriter* w) { const QntFix to[] = {Px(32000, 0)};
                                                   QntMoveTo(w, Px(-32000, 0)), QntLineTo(w, to); }, "BB\nBP"},
      {"a right edge of 40000", [](QntWriter* w) { QntRect(w, 0, 0, 40000, 10), QntRect(w, 0, 0, 40, 10); },
       "Cg\nCG"},
      {"clip edges at the ends of 16 bits and one past them",
       [](QntWriter* w) {
         QntSetClipRect(w, -32768, 0, 32767, 10), QntSetClipRect(w, 0, 0, 32768, 10),
             QntSetClipRect(w, -32769, 0, 10, 10);
       },
       "AB\nAb\nAb"},
      {"a fixed rectangle off the pixel grid", [](QntWriter* w) { QntFixedRect(w, 0, 0, 8, 16); }, "Cg"},
      {"cache off writes every operator",
       [](QntWriter* w) { QntSetCacheEnabled(w, 0), QntSetLineWidth(w, 0.0f), QntSetLineWidth(w, 0.0f),
                          QntSetFillRule(w, 0); }, "AD\nAD\nAJ"},
      {"device values survive an attribute reset",
       [](QntWriter* w) { QntSetDeviceValue(w, 1, 600), QntResetAttributes(w), QntSetDeviceValue(w, 1, 600),
                          QntResetDeviceState(w), QntSetDeviceValue(w, 1, 600); }, "FA\nFA"},
      {"page flags", [](QntWriter* w) { QntSetPageFlags(w, 1, 0), QntSetPageFlags(w, 1, 0),
                                        QntSetPageFlagByte(w, 1), QntSetPageFlagByte(w, 1); }, "FF\nAI"},
      {"duplex by sides code", [](QntWriter* w) { QntSetDuplex(w, 2), QntSetDuplex(w, 2), QntSetDuplex(w, 1); },
       "FH\nFH"},
      {"a background is kept", [](QntWriter* w) { QntSetBrushBackground(w, 2, kQntSpaceRgb, 1, kRed),
                                                  QntSetBrushBackground(w, 2, kQntSpaceRgb, 1, kRed); }, "AQ"},
      {"a stipple colour", [](QntWriter* w) { QntSetStippleColour(w, 3, kRed); }, "AQ\nAO"},
  };
  for (const auto& c : cases) {
    Writer writer;
    c.calls(writer.w);
    std::string kinds;
    for (const std::string& line : [&] {
           std::vector<std::string> lines;
           std::string records = writer.Records(), line;
           for (char ch : records + "\n")
             if (ch == '\n') lines.push_back(line.substr(0, line.find(' '))), line.clear();
             else line += ch;
           return lines;
         }())
      kinds += (kinds.empty() ? "" : "\n") + line;
    EXPECT_EQ(kinds, c.kinds) << c.name << "\n" << writer.Records();
  }
}

TEST(QntWriter, SendsAPaletteOnceAndNamesTheTableSentInTheHeader) {
  Writer writer;
  const uint8_t palette[6] = {0, 0, 0, 255, 255, 255};
  const uint8_t samples[2] = {0x0F, 0xF0};
  QntImageHeader header;
  header.width = 8;
  header.height = 2;
  header.dataFlag = kQntSamples;
  header.format = 11;
  header.paletteEntries = 2;
  header.paletteLength = 6;
  header.palette = palette;
  header.bitsPerSample = 1;
  header.sampleLength = 2;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(QntImage(writer.w, header), 0);
    writer.sink.bytes.insert(writer.sink.bytes.end(), samples, samples + 2);
  }
  EXPECT_EQ(header.format, 11);
  const std::string records = writer.Records();
  EXPECT_EQ(records.find("AV"), records.rfind("AV")) << records;
  EXPECT_NE(records.find("AV"), std::string::npos) << records;
  EXPECT_EQ(records.find("format=11", records.find("Cq")), std::string::npos) << records;
  EXPECT_NE(records.find("format=15"), std::string::npos) << records;
}

TEST(QntWriter, RefusesWhatItsOperatorsCannotCarryWithoutWriting) {
  Writer writer;
  std::vector<float> dash(256, 1.0f);
  ASSERT_EQ(QntSetDash(writer.w, 1, 0, {}), 0);
  EXPECT_EQ(QntSetDash(writer.w, 6, 0, dash), -1);
  EXPECT_EQ(writer.w->cache.dashStyle, 255);  // the solid style is sent again next time
  EXPECT_EQ(QntDefineGlyph(writer.w, kQntMaxGlyphOffset64 + 64), -1);
  const QntFix two[] = {Px(1, 1), Px(2, 2)};
  EXPECT_EQ(QntBezierTo(writer.w, two), -1);
  EXPECT_EQ(writer.Records(), "AH style=1");
}

TEST(QntWriter, SendsAFailedAttributeAgain) {
  test::RefusingSink refusing({1});
  Writer writer(0x01020013, &refusing);
  EXPECT_EQ(QntSetLineWidth(writer.w, 2.0f), -1);
  EXPECT_EQ(QntSetLineWidth(writer.w, 2.0f), 0);
  EXPECT_FALSE(refusing.bytes.empty());
}

TEST(QntWriter, AStippleColourWhoseBackgroundIsRefusedFails) {
  test::RefusingSink refusing({1});
  Writer writer(0x01020013, &refusing);
  EXPECT_EQ(QntSetStippleColour(writer.w, 3, kRed), -1);
}

}  // namespace
}  // namespace qv::render
