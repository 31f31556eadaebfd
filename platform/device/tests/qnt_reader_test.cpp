#include "platform/device/qnt_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace qv::device {
namespace {

std::string Dump(std::string_view bytes) {
  const QntReading reading = ReadQntJob(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  std::string out;
  for (const QntRecord& r : reading.records) out += FormatQntRecord(r) + '\n';
  out += "end ops=" + std::to_string(reading.operators) + " bytes=" + std::to_string(reading.bytes) +
         (reading.ok ? "" : " failed");
  return out;
}

using namespace std::string_literals;
const std::string kUel = "\x1B%-12345X";
const std::string kJob = kUel + "@PJL JOB NAME=\"a\\b\"\r\n@PJL SET JOBATTR=\"x\"\n@PJL ENTER LANGUAGE=QNT\n" +
                         "%QVQNT-1.2.19%\n%WINNT-6.1,QNTDRV-6419.1%\n" + "EA\x90"s + "EB" + kUel +
                         "@PJL COMMENT QVJOBINFO a\n@PJL EOJ\n";

struct Case {
  const char* name;
  std::string bytes;
  const char* dump;
};

TEST(QntReader, ReadsJobsAndRefusesWhatItCannotRead) {
  const Case cases[] = {
      {"whole job", kJob,
       "0\tuel\n"
       "9\tpjl\ttext=\"@PJL JOB NAME=\\\"a\\x5Cb\\\"\"\n"
       "30\tpjl\ttext=\"@PJL SET JOBATTR=\\\"x\\\"\"\n"
       "51\tpjl\ttext=\"@PJL ENTER LANGUAGE=QNT\"\n"
       "75\tversion\ttext=\"%QVQNT-1.2.19%\"\n"
       "90\tversion\ttext=\"%WINNT-6.1,QNTDRV-6419.1%\"\n"
       "116\tEA\tbyte=0x90\n"
       "119\tEB\n"
       "121\tuel\n"
       "130\tpjl\ttext=\"@PJL COMMENT QVJOBINFO a\"\n"
       "155\tpjl\ttext=\"@PJL EOJ\"\n"
       "end ops=2 bytes=164"},
      {"ticket in front",
       "<?xml version=\"1.0\"?>\r\n<t/>\r\n" + kUel + "@PJL ENTER LANGUAGE=QNT\n%V%\nEB" + kUel + "@PJL EOJ\n",
       "0\tqpif\tsize=29\n29\tuel\n38\tpjl\ttext=\"@PJL ENTER LANGUAGE=QNT\"\n62\tversion\ttext=\"%V%\"\n66\tEB\n"
       "68\tuel\n77\tpjl\ttext=\"@PJL EOJ\"\nend ops=1 bytes=86"},
      {"empty body before the trailer", kUel + "@PJL ENTER LANGUAGE=PCLXL\n" + kUel + "@PJL EOJ\n",
       "0\tuel\n9\tpjl\ttext=\"@PJL ENTER LANGUAGE=PCLXL\"\n35\tuel\n44\tpjl\ttext=\"@PJL EOJ\"\nend ops=0 bytes=53"},
      {"another language", kUel + "@PJL ENTER LANGUAGE = pclxl\n" + ") HP-PCL XL;",
       "0\tuel\n9\tpjl\ttext=\"@PJL ENTER LANGUAGE = pclxl\"\n37\terror\twhy=\"the job enters PCLXL, not QNT\"\n"
       "end ops=0 bytes=37 failed"},
      {"control block alone", kUel + "@PJL EOJ\n",
       "0\tuel\n9\tpjl\ttext=\"@PJL EOJ\"\n18\terror\twhy=\"job-control block does not enter the language\"\n"
       "end ops=0 bytes=18 failed"},
      {"universal exit alone", kUel,
       "0\tuel\n9\terror\twhy=\"job-control block does not enter the language\"\nend ops=0 bytes=9 failed"},
      {"bare stream",
       "%V%\nAD\xFF\xFE"
       "AG\xFB"
       "EB",
       "0\tversion\ttext=\"%V%\"\n4\tAD\twidth=-2\n8\tAG\tlimit=-5\n11\tEB\nend ops=3 bytes=13"},
      {"image without samples has no colour block, mask bytes follow",
       "%V%\nCq" + std::string(32, '\0') + "\x00\x08\x00\x01\x02\x00\x00\x00\x00\x01\x01"s + "\xAA" + "EB",
       "0\tversion\ttext=\"%V%\"\n4\tCq\tx=0 y=0 matrix=0,0,0,0,0,0 width=8 height=1 mask=2 maskSize=1 data=1\n"
       "50\tEB\nend ops=2 bytes=52"},
      {"empty input", "", "0\terror\twhy=\"empty input\"\nend ops=0 bytes=0 failed"},
      {"no version line", "EA\x90",
       "0\terror\twhy=\"no version line before the first operator\"\nend ops=0 bytes=0 failed"},
      {"language entered without a version line", kUel + "@PJL ENTER LANGUAGE=QNT\n",
       "0\tuel\n9\tpjl\ttext=\"@PJL ENTER LANGUAGE=QNT\"\n33\terror\twhy=\"no version line\"\nend ops=0 bytes=33 "
       "failed"},
      {"cut after a whole operator",
       "%V%\nEA\x90"
       "AR",
       "0\tversion\ttext=\"%V%\"\n4\tEA\tbyte=0x90\n7\tAR\n9\terror\twhy=\"the stream ends before 'EB'\"\n"
       "end ops=2 bytes=9 failed"},
      {"trailer before 'EB'", "%V%\nAR" + kUel + "@PJL EOJ\n",
       "0\tversion\ttext=\"%V%\"\n4\tAR\n6\terror\twhy=\"the stream ends before 'EB'\"\nend ops=1 bytes=6 failed"},
      {"trailer without its end of job", "%V%\nEB" + kUel + "@PJL COMMENT x\n",
       "0\tversion\ttext=\"%V%\"\n4\tEB\n6\tuel\n15\tpjl\ttext=\"@PJL COMMENT x\"\n"
       "30\terror\twhy=\"the job ends before its \\\"@PJL EOJ\\\" line\"\nend ops=1 bytes=30 failed"},
      {"unknown operator", "%V%\nZZ",
       "0\tversion\ttext=\"%V%\"\n4\terror\twhy=\"unknown operator 0x5A 0x5A\"\nend ops=0 bytes=4 failed"},
      {"truncated operand", "%V%\nAB\0\0\0"s,
       "0\tversion\ttext=\"%V%\"\n8\terror\twhy=\"truncated operands of 'AB'\"\nend ops=0 bytes=8 failed"},
      {"half an operator", "%V%\nE",
       "0\tversion\ttext=\"%V%\"\n4\terror\twhy=\"one byte where an operator should start\"\nend ops=0 bytes=4 failed"},
      {"data past the end", "%V%\nAV\x0B\x08\x00\x02\x00\x06\x01"s,
       "0\tversion\ttext=\"%V%\"\n4\tAV\tformat=11 depth=8 entries=2 length=6 data=6\n"
       "12\terror\twhy=\"data of 6 bytes after 'AV' runs past the end\"\nend ops=1 bytes=12 failed"},
      {"text past the end",
       "%V%\nEP\x05"
       "ab",
       "0\tversion\ttext=\"%V%\"\n7\terror\twhy=\"text of 'EP' runs past the end\"\nend ops=0 bytes=7 failed"},
      {"line without its end", kUel + "@PJL JOB",
       "0\tuel\n9\terror\twhy=\"job-control line without its line feed\"\nend ops=0 bytes=9 failed"},
      {"control block that never enters the language", kUel + "@PJL JOB\n%V%\n",
       "0\tuel\n9\tpjl\ttext=\"@PJL JOB\"\n18\terror\twhy=\"job-control block does not enter the language\"\n"
       "end ops=0 bytes=18 failed"},
      {"ticket alone", "<t/>",
       "0\terror\twhy=\"QPIF ticket without a job-control header after it\"\nend ops=0 bytes=0 failed"},
      {"bytes after the end of job", "%V%\nEBxy",
       "0\tversion\ttext=\"%V%\"\n4\tEB\n6\terror\twhy=\"unexpected bytes after 'EB'\"\nend ops=1 bytes=6 failed"},
      {"bad colour space", "%V%\nAM\x02\x05",
       "0\tversion\ttext=\"%V%\"\n7\terror\twhy=\"colour space 5 of 'AM'\"\nend ops=0 bytes=7 failed"},
      {"bad image data flag", "%V%\nCq" + std::string(32, '\0') + "\x00\x01\x00\x01\x01\x03"s,
       "0\tversion\ttext=\"%V%\"\n43\terror\twhy=\"data flag 3 of 'Cq'\"\nend ops=0 bytes=43 failed"},
      {"glyph record too small", "%V%\nDH\0\0\0\0\0\0\0\x02"s,
       "0\tversion\ttext=\"%V%\"\n10\terror\twhy=\"glyph record of 2 bytes\"\nend ops=0 bytes=10 failed"},
      {"glyph records",
       "%V%\nDL\0\1\0\x40\0\x14"s + std::string(8, '\0') + "\0\1\0\x08\1\1\xFF\x11"s +
           "DH\0\0\0\x40\0\0\0\x10\0\1\0\2\0\4\0\x08\x16\x22\x22\x22"s + "EB",
       "0\tversion\ttext=\"%V%\"\n4\tDL\toffset=64 record=bitmap size=20 flags=0x400000 data=20\n"
       "28\tDH\toffset=64 record=outline size=16 flags=0x0 points=1 commands=2 data=16\n50\tEB\nend ops=3 bytes=52"},
      {"external filter's outline record",
       "%V%\nDH\0\0\0\x40\0\x20\0\x38\0\5\0\x09"s + std::string(40, '\x41') + "\x15\x15\x12\x25\x60\x22\x22\x22"s +
           "EB",
       "0\tversion\ttext=\"%V%\"\n4\tDH\toffset=64 record=outline size=56 flags=0x200000 points=5 commands=9 data=56\n"
       "66\tEB\nend ops=2 bytes=68"},
      // Counted without the extra points' commands, its contents end a byte early: the filler is wrong.
      {"external filter's outline record short of two commands",
       "%V%\nDH\0\0\0\x40\0\x20\0\x38\0\5\0\x07"s + std::string(40, '\x41') + "\x15\x15\x12\x25\x60\x22\x22\x22"s +
           "EB",
       "0\tversion\ttext=\"%V%\"\n10\terror\twhy=\"glyph record filler is not 0x22\"\nend ops=0 bytes=10 failed"},
      {"glyph record with a wrong filler",
       "%V%\nDL\0\1\0\x40\0\x14"s + std::string(8, '\0') + "\0\1\0\x08\1\1\xFF\x22"s,
       "0\tversion\ttext=\"%V%\"\n8\terror\twhy=\"glyph record filler is not 0x11\"\nend ops=0 bytes=8 failed"},
      {"DE in neither form", "%V%\nDE\0\1\0\2\7\0\0\0\1\0\0\0\0\0"s,
       "0\tversion\ttext=\"%V%\"\n6\terror\twhy=\"operands of 'DE' match neither form\"\nend ops=0 bytes=6 failed"},
      {"variable integer of six bytes", "%V%\nB0\0\1\xFF\xFF\xFF\xFF\xFF\x7F\0"s,
       "0\tversion\ttext=\"%V%\"\n8\terror\twhy=\"truncated operands of 'B0'\"\nend ops=0 bytes=8 failed"},
  };
  for (const Case& c : cases) EXPECT_EQ(Dump(c.bytes), c.dump) << c.name;
}

// A job cut anywhere, at an operator's end too, reads as cut: one error record, last, never past the
// end; only the whole job reads clean.
TEST(QntReader, EveryCutOfAJobIsAnError) {
  const std::string job = kJob.substr(0, kJob.find("EB")) + "AB\0\1\0\2\0\3\0\4"s + "AO\0\0\0\0\2\3\x80\1\0\x09\0\2"s +
                          "\1\2\3\4" + kJob.substr(kJob.find("EB"));
  for (size_t n = 0; n <= job.size(); ++n) {
    const QntReading r = ReadQntJob(std::span(reinterpret_cast<const uint8_t*>(job.data()), n));
    int errors = 0;
    for (const QntRecord& record : r.records) errors += record.kind == "error";
    EXPECT_EQ(r.ok, n == job.size()) << n;
    EXPECT_EQ(errors, r.ok ? 0 : 1) << n;
    if (!r.ok) {
      EXPECT_EQ(r.records.back().kind, "error") << n;
    }
    EXPECT_LE(r.bytes, n) << n;
  }
}

}  // namespace
}  // namespace qv::device
