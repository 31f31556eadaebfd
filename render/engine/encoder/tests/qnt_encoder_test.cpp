#include "render/engine/encoder/qnt_encoder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "render/engine/encoder/tests/byte_sinks.h"
#include "render/engine/encoder/tests/qnt_samples.h"

namespace qv::render {
namespace {

using test::RefusingSink;
using test::VectorSink;
using Bytes = std::vector<uint8_t>;

Bytes Written(const std::function<int32_t(ByteSink&)>& write, int32_t expectedResult = 0) {
  VectorSink sink;
  EXPECT_EQ(write(sink), expectedResult);
  return sink.bytes;
}

struct Golden {
  const char* name;
  std::function<int32_t(ByteSink&)> write;
  Bytes bytes;
  size_t parts;  // writes: the letters, one per operand value, one per run of raw bytes
};

TEST(QntEncoder, WritesTheDocumentedBytes) {
  static const QntDelta kOnePoint[] = {{5, -100}};
  static const float kSquare[6] = {1, 0, 0, 1, 0, 0};
  const std::string longText(300, 'x');
  Bytes comment = {0x45, 0x50, 0xFF};
  comment.insert(comment.end(), 255, 'x');
  const Golden cases[] = {
      {"AB rectangle",
       [](ByteSink& s) { return QntWriteAB(s, 0, 0, 100, 200); },
       {0x41, 0x42, 0x00, 0x00, 0x00, 0x00, 0x00, 0x64, 0x00, 0xC8},
       5},
      {"Ab rectangle as four floats",
       [](ByteSink& s) { return QntWriteAb(s, 0, 0, 32768, 1); },
       {0x41, 0x62, 0, 0, 0, 0, 0, 0, 0, 0, 0x47, 0x00, 0x00, 0x00, 0x3F, 0x80, 0x00, 0x00},
       5},
      {"B0 one point",
       [](ByteSink& s) { return QntWriteB0(s, kOnePoint); },
       {0x42, 0x30, 0x00, 0x01, 0x05, 0xC0, 0x64},
       4},
      {"AM RGB",
       [](ByteSink& s) {
         return QntWriteAM(s, 2, {kQntSpaceRgb, {0x10, 0x20, 0x30}});
       },
       {0x41, 0x4D, 0x02, 0x04, 0x10, 0x20, 0x30},
       6},
      {"AM grey",
       [](ByteSink& s) {
         return QntWriteAM(s, 2, {kQntSpaceGrey, {0x80}});
       },
       {0x41, 0x4D, 0x02, 0x03, 0x80},
       4},
      {"An grey as a float",
       [](ByteSink& s) {
         return QntWriteAn(s, 0, 0, 1, {kQntSpaceGrey, {255}}, 2);
       },
       {0x41, 0x6E, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x03, 0x3F, 0x80, 0x00, 0x00, 0x02},
       7},
      {"EP 300 bytes given length 0", [&](ByteSink& s) { return QntWriteEP(s, longText.c_str(), 0); }, comment, 3},
      {"EP given length over 255", [&](ByteSink& s) { return QntWriteEP(s, longText.c_str(), 300); }, comment, 3},
      {"EP given length", [](ByteSink& s) { return QntWriteEP(s, "abc", 2); }, {0x45, 0x50, 0x02, 'a', 'b'}, 3},
      {"AA code 1",
       [](ByteSink& s) { return QntWriteAA(s, 1); },
       {0x41, 0x41, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00},
       7},
      {"FH sides 1", [](ByteSink& s) { return QntWriteFH(s, 1); }, {0x46, 0x48, 0x00, 0x02}, 3},
      {"FH sides 2", [](ByteSink& s) { return QntWriteFH(s, 2); }, {0x46, 0x48, 0x01, 0x02}, 3},
      {"FH sides 3", [](ByteSink& s) { return QntWriteFH(s, 3); }, {0x46, 0x48, 0x01, 0x01}, 3},
      {"Ec custom size",
       [](ByteSink& s) { return QntWriteEc(s, 2, 1, 'Q', 215.94, 297); },
       {0x45, 0x63, 0x02, 0x01, 0x51, 0x43, 0x57, 0xE6, 0x66, 0x43, 0x94, 0x80, 0x00},
       6},
      {"Ec named size",
       [](ByteSink& s) { return QntWriteEc(s, 2, 1, 5, 215.94, 297); },
       {0x45, 0x63, 0x02, 0x01, 0x05},
       4},
      {"FF both flags", [](ByteSink& s) { return QntWriteFF(s, 1, 1); }, {0x46, 0x46, 0x05}, 2},
      {"FF unsent flags", [](ByteSink& s) { return QntWriteFF(s, -1, -1); }, {0x46, 0x46, 0x00}, 2},
      {"DE integer form",
       [](ByteSink& s) { return QntWriteDE(s, -1, 32767); },
       {0x44, 0x45, 0xFF, 0xFF, 0x7F, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x01},
       6},
      {"DE float form past 16 bits",
       [](ByteSink& s) { return QntWriteDE(s, 32768, 0); },
       {0x44, 0x45, 0x47, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0x00, 0x01},
       6},
      {"DL offset in 64-byte units", [](ByteSink& s) { return QntWriteDL(s, 0x1000); }, {0x44, 0x4C, 0x00, 0x40}, 2},
      {"Cp header",
       [](ByteSink& s) { return QntWriteCp(s, 0, 0, 8, 1, 1, kSquare, 1); },
       {0x43, 0x70, 0, 0, 0, 0,    0,    0, 0, 0, 0x00, 0x08, 0x00, 0x01, 0x01, 0x3F, 0x80, 0,    0,    0,    0,   0,
        0,    0,    0, 0, 0, 0x3F, 0x80, 0, 0, 0, 0,    0,    0,    0,    0,    0,    0,    0x00, 0x00, 0x00, 0x01},
       13},
  };
  for (const Golden& c : cases) {
    EXPECT_EQ(Written(c.write), c.bytes) << c.name;
    RefusingSink counted;
    c.write(counted);
    EXPECT_EQ(counted.taken.size(), c.parts) << c.name;
  }
}

TEST(QntEncoder, WritesVariableLengthIntegers) {
  const struct {
    int32_t value;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}},
      {63, {0x3F}},
      {-63, {0x7F}},
      {64, {0x80, 0x40}},
      {100, {0x80, 0x64}},
      {-100, {0xC0, 0x64}},
      {-5, {0x45}},
      {8191, {0xBF, 0x7F}},
      {-8191, {0xFF, 0x7F}},
      {8192, {0x80, 0xC0, 0x00}},
      {0xFFFFF, {0xBF, 0xFF, 0x7F}},
      {0x100000, {0x80, 0xC0, 0x80, 0x00}},
      {0x7FFFFFF, {0xBF, 0xFF, 0xFF, 0x7F}},
      {0x8000000, {0x80, 0xC0, 0x80, 0x80, 0x00}},
      {INT32_MIN, {0xC8, 0x80, 0x80, 0x80, 0x00}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Written([&](ByteSink& s) { return QntWriteVarInt(s, c.value); }), c.bytes) << c.value;
}

// A polyline is its count and then each step's two numbers as QntWriteVarInt writes them, however
// the sink lends its room and wherever long numbers fall among the short ones.
TEST(QntEncoder, WritesAPolylineAsTheVariableLengthIntegersOfItsSteps) {
  std::vector<QntDelta> deltas;
  for (int32_t v : {0, 1, -1, 63, -63, 64, -64, 127, -128, 8191, -8191, 8192, -8192, 0xFFFFF, 0x100000, -0x7FFFFFF,
                    0x8000000, INT32_MAX, INT32_MIN})
    deltas.push_back({v, static_cast<int32_t>(0u - static_cast<uint32_t>(v))});
  // Mostly short steps, now and then a long one, at every place in a group of four.
  uint32_t seed = 76;
  for (int i = 0; i < 997; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const int32_t shortStep = static_cast<int32_t>(seed >> 16) % 16383 - 8191;
    const int32_t longStep = static_cast<int32_t>(seed);
    deltas.push_back({i % 13 == 5 ? longStep : shortStep % 200, i % 29 == 3 ? longStep : shortStep});
  }
  Bytes expected = {0x42, 0x30, static_cast<uint8_t>(deltas.size() >> 8), static_cast<uint8_t>(deltas.size())};
  for (const QntDelta& d : deltas)
    for (int32_t v : {d.dx, d.dy}) {
      const Bytes number = Written([&](ByteSink& s) { return QntWriteVarInt(s, v); });
      expected.insert(expected.end(), number.begin(), number.end());
    }
  EXPECT_EQ(Written([&](ByteSink& s) { return QntWriteB0(s, deltas); }), expected) << "write by write";
  for (size_t window : {1, 9, 10, 15, 16, 17, 25, 40, 4096, 20000}) {
    test::WindowedSink sink(window);
    EXPECT_EQ(QntWriteB0(sink, deltas), 0) << window;
    EXPECT_EQ(sink.Bytes(), expected) << "window of " << window;
  }
}

TEST(QntEncoder, WritesEachTypedValueInItsWidth) {
  const uint32_t long24 = 0x00ABCDEF;
  const uint8_t byte = 0x7E;
  const float one = 1.0f;
  const uint16_t word = 0x1234;
  const uint32_t long32 = 0x01020304;
  const uint8_t raw[3] = {9, 8, 7};
  const struct {
    std::set<uint32_t> types;
    const void* value;
    Bytes bytes;
  } cases[] = {
      {{0, 1}, &long24, {0xAB, 0xCD, 0xEF}},
      {{2, 6, 7, 12}, &byte, {0x7E}},
      {{3, 11}, &one, {0x3F, 0x80, 0x00, 0x00}},
      {{4, 5, 9, 10, 13}, &word, {0x12, 0x34}},
      {{8}, raw, {9, 8, 7}},
      {{14}, &long32, {1, 2, 3, 4}},
  };
  for (const auto& c : cases)
    for (uint32_t type : c.types) {
      EXPECT_EQ(Written([&](ByteSink& s) { return QntWriteTypedValue(s, type, c.value, 3); }), c.bytes) << type;
      EXPECT_EQ(QntTypedValueWidth(type, 3), c.bytes.size()) << type;
    }
  EXPECT_TRUE(Written([&](ByteSink& s) { return QntWriteTypedValue(s, 15, &long32, 4); }, -1).empty());
  EXPECT_TRUE(Written([&](ByteSink& s) { return QntWriteTypedValue(s, 2, nullptr, 1); }, -1).empty());
  EXPECT_TRUE(Written([&](ByteSink& s) { return QntWriteTypedValue(s, 8, nullptr, 0); }, 0).empty());
}

TEST(QntEncoder, RefusesOperandsItsFieldsCannotHoldBeforeWritingAnything) {
  static const std::vector<int16_t> kDashes(256, 1);
  static const std::vector<float> kDashesF(256, 1.0f);
  static const std::vector<QntPoint16> kPoints(65536);
  static const std::vector<QntDelta> kDeltas(65536);
  static const QntPoint16 kTwoPoints[2] = {};
  static const float kUnit[6] = {1, 0, 0, 1, 0, 0};
  static const std::u16string kLongName(65536, u'n');
  const struct {
    const char* name;
    std::function<int32_t(ByteSink&)> write;
  } cases[] = {
      {"AA code 0", [](ByteSink& s) { return QntWriteAA(s, 0); }},
      {"AA code 5", [](ByteSink& s) { return QntWriteAA(s, 5); }},
      {"FH sides 0", [](ByteSink& s) { return QntWriteFH(s, 0); }},
      {"AH 256 lengths", [](ByteSink& s) { return QntWriteAH(s, 6, 0, kDashes); }},
      {"Ah 256 lengths", [](ByteSink& s) { return QntWriteAh(s, 0, kDashesF); }},
      {"BP 65536 points", [](ByteSink& s) { return QntWriteBP(s, kPoints); }},
      {"B0 65536 points", [](ByteSink& s) { return QntWriteB0(s, kDeltas); }},
      {"BU points not in threes", [](ByteSink& s) { return QntWriteBU(s, kTwoPoints); }},
      {"EE name over 65535 bytes", [](ByteSink& s) { return QntWriteEE(s, kLongName); }},
      {"EH name over 65535 bytes", [](ByteSink& s) { return QntWriteEH(s, kLongName); }},
      {"Eg name over 65535 bytes", [](ByteSink& s) { return QntWriteEg(s, kLongName, kUnit, 1, 0, 0, 0); }},
      {"DL offset not in 64-byte units", [](ByteSink& s) { return QntWriteDL(s, 100); }},
      {"DM offset past 16 bits of units", [](ByteSink& s) { return QntWriteDM(s, 0, 0, 64 * 65536); }},
      {"Cq compressed without samples",
       [](ByteSink& s) {
         QntImageHeader h;
         h.method = 8;
         return QntWriteCq(s, h);
       }},
      {"Cq bad mask flag",
       [](ByteSink& s) {
         QntImageHeader h;
         h.maskFlag = 3;
         return QntWriteCq(s, h);
       }},
      {"AO bits missing",
       [](ByteSink& s) {
         return QntWriteAO(s, 0, 0, 1, {3, {0}}, 8, 1, nullptr);
       }},
  };
  for (const auto& c : cases) EXPECT_TRUE(Written(c.write, -1).empty()) << c.name;
}

TEST(QntEncoder, BadColourSpaceFailsAfterTheSpaceByte) {
  const QntColour bad{5, {1, 2, 3}};
  const struct {
    const char* name;
    std::function<int32_t(ByteSink&)> write;
    Bytes bytes;
  } cases[] = {
      {"AM", [&](ByteSink& s) { return QntWriteAM(s, 2, bad); }, {0x41, 0x4D, 0x02, 0x05}},
      {"AQ", [&](ByteSink& s) { return QntWriteAQ(s, 2, 1, bad); }, {0x41, 0x51, 0x02, 0x01, 0x05}},
      {"AN", [&](ByteSink& s) { return QntWriteAN(s, 1, 2, 2, bad, 3); }, {0x41, 0x4E, 0, 1, 0, 2, 0x02, 0x05}},
      {"AO",
       [&](ByteSink& s) { return QntWriteAO(s, 1, 2, 2, bad, 0, 0, nullptr); },
       {0x41, 0x4F, 0, 1, 0, 2, 0x02, 0x05}},
  };
  for (const auto& c : cases) EXPECT_EQ(Written(c.write, -1), c.bytes) << c.name;
}

// An operator's parts as the routine hands them to the sink, one write each.
std::vector<Bytes> Parts(const test::QntSample& sample) {
  RefusingSink sink;
  EXPECT_EQ(sample.write(sink), 0);
  std::vector<Bytes> parts;
  size_t at = 0;
  for (uint32_t length : sink.taken) {
    parts.emplace_back(sink.bytes.begin() + at, sink.bytes.begin() + at + length);
    at += length;
  }
  return parts;
}

// Whichever write the sink refuses, a routine that stops at the first failure has sent just the
// parts before it, and one that writes all its parts has sent every other part; both answer -1.
TEST(QntEncoder, FollowsItsRowsFailureRuleWhicheverWriteTheSinkRefuses) {
  for (const test::QntSample& sample : test::QntSamples()) {
    const QntOpRow& row = QntOpInfo(sample.op);
    const std::vector<Bytes> parts = Parts(sample);
    ASSERT_FALSE(parts.empty()) << row.letters;
    EXPECT_EQ(parts[0], Bytes(row.letters, row.letters + 2)) << "the letters are a write of their own";
    for (size_t refused = 1; refused <= parts.size(); ++refused) {
      RefusingSink sink({static_cast<int>(refused)});
      EXPECT_EQ(sample.write(sink), -1) << row.letters << " write " << refused;
      Bytes expected;
      for (size_t i = 1; i <= parts.size(); ++i) {
        if (i == refused && row.onFailure == QntOnFailure::kStop) break;
        if (i != refused) expected.insert(expected.end(), parts[i - 1].begin(), parts[i - 1].end());
      }
      EXPECT_EQ(sink.bytes, expected) << row.letters << " write " << refused;
    }
  }
}

// The same rule when the writes land in the sink's window: a sink with room for some of the
// operator takes whole parts only, and the routine answers -1.
TEST(QntEncoder, WritesWholePartsIntoASinkThatRunsOutOfRoom) {
  for (const test::QntSample& sample : test::QntSamples()) {
    const QntOpRow& row = QntOpInfo(sample.op);
    const std::vector<Bytes> parts = Parts(sample);
    size_t total = 0;
    for (const Bytes& part : parts) total += part.size();
    for (size_t room = 0; room <= total; ++room) {
      test::BoundedSink sink(room);
      EXPECT_EQ(sample.write(sink), room == total ? 0 : -1) << row.letters << " room " << room;
      Bytes expected;
      size_t left = room;
      for (const Bytes& part : parts) {
        if (part.size() <= left) {
          expected.insert(expected.end(), part.begin(), part.end());
          left -= part.size();
        } else if (row.onFailure == QntOnFailure::kStop) {
          break;
        }
      }
      EXPECT_EQ(sink.Bytes(), expected) << row.letters << " room " << room;
    }
  }
}

TEST(QntEncoder, WriteAllRoutinesAreTheDocumentedOnes) {
  std::set<std::string> writeAll;
  std::set<std::string> letters;
  for (const QntOpRow& row : QntOpTable()) {
    letters.insert(row.letters);
    if (row.onFailure == QntOnFailure::kWriteAll) writeAll.insert(row.letters);
  }
  EXPECT_EQ(letters.size(), QntOpTable().size());
  EXPECT_EQ(writeAll, (std::set<std::string>{"AA", "Aa", "AB", "Ab", "AV", "EA", "Ec", "EP", "FA", "FF", "Db", "DI",
                                             "Di", "DM", "Dm"}));
  std::set<QntOp> sampled;
  for (const test::QntSample& sample : test::QntSamples()) sampled.insert(sample.op);
  EXPECT_EQ(sampled.size(), QntOpTable().size()) << "every operator has a sample";
}

TEST(QntEncoder, ChoosesThePaperSizeOperandsOfEc) {
  const struct {
    const char* name;
    QntPaperFacts paper;
    int32_t width, height;
    int32_t result;
    QntPaperSize size;
  } cases[] = {
      {"no flag word", {false, 5, {2100, 2970}, {2100, 2970}}, 2159, 2794, 0, {'Q', 2159, 2794}},
      {"fixed size with a code", {true, 5, {2100, 2970}, {2100, 2970}}, 2100, 2970, 0, {5, 0, 0}},
      {"fixed size with Q", {true, 'Q', {1000, 1000}, {1000, 1000}}, 1000, 1000, 0, {'Q', 1000, 1000}},
      {"range with Q", {true, 'Q', {900, 1270}, {3200, 4572}}, 1000, 2000, 0, {'Q', 1000, 2000}},
      {"range with another code", {true, 5, {900, 1270}, {3200, 4572}}, 1000, 2000, -1, {5, 1000, 2000}},
      {"A4 in a range", {true, 'Q', {900, 1270}, {3200, 4572}}, 2100, 2970, 0, {5, 0, 0}},
  };
  for (const auto& c : cases) {
    QntPaperSize size;
    EXPECT_EQ(ChooseQntPaperSize(c.paper, c.width, c.height, &size), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(size.code, c.size.code) << c.name;
      EXPECT_EQ(size.width, c.size.width) << c.name;
      EXPECT_EQ(size.height, c.size.height) << c.name;
    }
  }
}

}  // namespace
}  // namespace qv::render
