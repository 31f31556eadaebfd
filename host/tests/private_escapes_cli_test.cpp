// The application escapes of the renderer through qvhost print on the sample printer, as an
// application would send them: the private interface switched on, the identification, an N-up
// override, escapes before the document starts, and an image inserted in two pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

constexpr char kPrinter[] = "QV Office MFP C4500";
constexpr char kInterfaceOn[] = "0x1071:0800000001000000";

class PrivateEscapesCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // The job's operator names, one a record, from `qvhost jobs ops`.
  std::vector<std::string> Operators(const std::string& job) {
    const auto shown = Run({"jobs", "ops", job});
    EXPECT_EQ(shown.status, 0) << shown.err;
    std::vector<std::string> kinds;
    for (const std::string& line : qvhost::test::Lines(shown.out)) {
      const std::size_t tab = line.find('\t');
      if (tab != std::string::npos) kinds.push_back(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
    }
    return kinds;
  }
  static long Count(const std::vector<std::string>& kinds, const std::string& kind) {
    return std::count(kinds.begin(), kinds.end(), kind);
  }
  // The last job's id from `qvhost jobs list`.
  std::string LastJob() {
    const auto listed = qvhost::test::Lines(Run({"jobs", "list"}).out);
    EXPECT_FALSE(listed.empty());
    return listed.empty() ? "" : listed.back().substr(0, listed.back().find('\t'));
  }
  void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(root_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
};

// One piece of a JPEG for escape 0x1072: size word, parameter record, image record (at 40), bitmap
// header (at 72), then the piece's bytes.
std::vector<uint8_t> JpegPiece(uint32_t total, uint32_t offset, const std::vector<uint8_t>& data, uint16_t id) {
  std::vector<uint8_t> b(112, 0);
  auto put32 = [&](std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto put16 = [&](std::size_t at, uint16_t v) { b[at] = static_cast<uint8_t>(v), b[at + 1] = static_cast<uint8_t>(v >> 8); };
  put32(8, 40);
  put32(12, total);
  put32(16, offset);
  put32(20, static_cast<uint32_t>(data.size()));
  put16(24, id);
  put16(44, 100);  // x, y
  put16(46, 100);
  put16(56, 4);  // width, height
  put16(58, 2);
  put32(60, 112);
  put32(64, 72);
  put32(68, 0x00CC0020);
  put32(72, 40);
  put32(76, 4);
  put32(80, 2);
  put16(86, 24);
  put32(88, 4);  // JPEG
  b.insert(b.end(), data.begin(), data.end());
  put32(0, static_cast<uint32_t>(b.size()));
  return b;
}

// The identification answers 'QVPE', and a 4-up override sent after StartDoc gives 8 pages on 2
// sheets on a printer set to 1-up.
TEST_F(PrivateEscapesCliTest, TheIdentificationAndAnNupOverrideReachTheJob) {
  const auto printed = Run({"print", kPrinter, "--pages", "8", "--escape", kInterfaceOn, "--escape",
                            "0x1074:0800000004130400", "--escape", "0x1071:0800000085650000,4"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find("escape 0x1074: 1\n"), std::string::npos) << printed.out;
  EXPECT_NE(printed.out.find("escape 0x1071: 1\n  output: 45 50 56 51\n"), std::string::npos) << printed.out;
  EXPECT_EQ(Count(Operators(LastJob()), "Ec"), 2);

  // Before StartDoc the same escapes are answered too; an unknown sub-code is not. The sample is a
  // colour printer, so per-page colour is switched on there.
  const auto before = Run({"print", kPrinter, "--escape-before", kInterfaceOn, "--escape-before",
                           "0x1071:0800000009000000", "--escape-before", "0x1080:416c69636500",
                           "--escape-before", "0x1073:0112"});
  ASSERT_EQ(before.status, 0) << before.err;
  EXPECT_NE(before.out.find("escape 0x1071: -2\n"), std::string::npos) << before.out;
  EXPECT_NE(before.out.find("escape 0x1080: 1\n"), std::string::npos) << before.out << "an owner name";
  EXPECT_NE(before.out.find("escape 0x1073: 1\n"), std::string::npos) << before.out << "per-page colour on";
}

// A JPEG in two pieces from files is one image of the page while the escape lock is off, and is
// refused while it is on (the printer's default); the QNT level is answered as set.
TEST_F(PrivateEscapesCliTest, AJpegInTwoPiecesIsInsertedOnlyWithTheLockOff) {
  const auto attr = Run({"render", "attr", kPrinter, "1332", "1333"});
  ASSERT_EQ(attr.status, 0) << attr.err;
  EXPECT_NE(attr.out.find("1332 source default type 1 value 1 effective 1 "), std::string::npos) << attr.out;
  EXPECT_NE(attr.out.find("1333 source model type 1 value 1 effective 1 "), std::string::npos) << attr.out;
  WriteFile("first.bin", JpegPiece(10, 0, {0xFF, 0xD8, 1, 2, 3, 4}, 0));
  WriteFile("second.bin", JpegPiece(10, 6, {5, 6, 0xFF, 0xD9}, 1));
  {
    std::ofstream script(root_ / "insert.txt");
    script << "escape 0x1071 0800000001000000\nrect 10 10 20 20\nescape 0x1072 @first.bin\n"
              "escape 0x1072 @second.bin\n";
  }
  const std::string script = (root_ / "insert.txt").string();
  ASSERT_EQ(Run({"print", kPrinter, "--script", script}).status, 0);
  EXPECT_EQ(Count(Operators(LastJob()), "Cq"), 0) << "the lock is on";

  ASSERT_EQ(Run({"model", "set", kPrinter, "ApplicationEscapeLock=Off"}).status, 0);
  const auto printed = Run({"print", kPrinter, "--script", script});
  ASSERT_EQ(printed.status, 0) << printed.err;
  const std::string job = LastJob();
  EXPECT_EQ(Count(Operators(job), "Cq"), 1);
  const auto shown = Run({"jobs", "ops", job});
  EXPECT_NE(shown.out.find("size=10 "), std::string::npos) << shown.out;
}

}  // namespace
