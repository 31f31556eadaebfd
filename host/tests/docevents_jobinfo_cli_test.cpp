// `qvhost docevents jobinfo`, `package` and `jobfile` over the installed sample printer: the job
// information record a job's start of document fills, the render data package it sends, and the
// name of the job's job-info file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

namespace fs = std::filesystem;
using qvhost::test::Lines;

// Nineteen characters. The text lengths in the printed record count the terminating zero, so this
// name shows up below as "text 20".
const std::string kPrinter = "QV Office MFP C4500";

class DoceventsJobInfoCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // A spooled job of the printer; its id.
  std::string PrintJob(const std::string& document) {
    // Runs the print command and takes the id from the first line that starts with "job: ", whose
    // five characters are cut off. The checks are EXPECT and not ASSERT because a fatal assertion
    // cannot be used in a function that returns a value.
    const auto printed = Run({"print", kPrinter, "--document", document});
    EXPECT_EQ(printed.status, 0) << printed.err;
    for (const std::string& line : Lines(printed.out))
      if (line.rfind("job: ", 0) == 0) return line.substr(5);
    // With no job line the failure is recorded and an id is still returned, so the calling test
    // runs on with "0".
    ADD_FAILURE() << printed.out;
    return "0";
  }
  std::string Path(const std::string& name) { return (root_ / name).string(); }
  void Write(const std::string& name, const std::vector<unsigned char>& bytes) {
    // The stream is a temporary, so the file is flushed and closed at the end of this statement
    // and the next command reads it whole.
    std::ofstream(Path(name), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Matches at column zero only. A field line indented by two spaces inside a package listing is
  // therefore not found with the prefix "field ".
  static std::vector<std::string> Starting(const std::string& text, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& line : Lines(text))
      if (line.rfind(prefix, 0) == 0) found.push_back(line);
    return found;
  }
};

TEST_F(DoceventsJobInfoCliTest, TheRecordOfAJobAndItsPackage) {
  const std::string job = PrintJob("Quarterly Report");
  const auto shown = Run({"docevents", "jobinfo", kPrinter, "--job", job, "--package", Path("pkg.bin")});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const std::string& out = shown.out;
  // The id given to --job comes back as field 1. The text lengths that follow include the
  // terminating zero: "Quarterly Report" has 16 characters and is listed as 17, "NormalPrint" has
  // 11 and is listed as 12.
  EXPECT_NE(out.find("field 1 long 4 " + job + "\n"), std::string::npos) << out;
  EXPECT_NE(out.find("field 2 text 17 \"Quarterly Report\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("field 4 text 20 \"QV Office MFP C4500\"\n"), std::string::npos) << out;
  EXPECT_NE(out.find("field 8 short 2 1\n"), std::string::npos) << out;
  EXPECT_NE(out.find("field 11 text "), std::string::npos) << out;
  EXPECT_NE(out.find("field 16 block 536 flags=0x00000000\n"), std::string::npos) << out;
  EXPECT_NE(out.find("field 17 text 12 \"NormalPrint\"\n"), std::string::npos) << out;
  for (const char* field : {"field 3 text ", "field 5 text ", "field 7 text "})
    EXPECT_NE(out.find(field), std::string::npos) << field;
  const std::vector<std::string> package = Starting(out, "package ");
  ASSERT_EQ(package.size(), 1u) << out;
  // The size on disk is the reference for the three totals checked below: the package line, the
  // area in the start line and the end line.
  const auto bytes = fs::file_size(Path("pkg.bin"));
  EXPECT_EQ(package[0], "package " + Path("pkg.bin") + " " + std::to_string(bytes));

  // Read back: the same fields inside block 0x1002, the per-user settings in block 0x2001.
  const auto read = Run({"docevents", "package", Path("pkg.bin")});
  ASSERT_EQ(read.status, 0) << read.err;
  const std::vector<std::string> lines = Lines(read.out);
  ASSERT_GE(lines.size(), 4u);
  // 28 is the framing around the blocks: a start block of five 4-byte words, 20 bytes, and an end
  // block of two, 8 bytes. What remains is the area that holds the blocks.
  EXPECT_EQ(lines.front(), "start version 0x00010000 blocks 2 area " + std::to_string(bytes - 28));
  EXPECT_EQ(lines.back(), "end total " + std::to_string(bytes));
  const std::vector<std::string> blocks = Starting(read.out, "block ");
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].rfind("block 0x00001002 size ", 0), 0u);
  EXPECT_EQ(blocks[1].rfind("block 0x00002001 size ", 0), 0u);
  // Takes the field lines printed by jobinfo and looks for the same text two spaces deeper in the
  // package listing, so the record and the package cannot drift apart unnoticed.
  for (const std::string& field : Starting(out, "field "))
    EXPECT_NE(read.out.find("  " + field + "\n"), std::string::npos) << field;
  EXPECT_NE(read.out.find("  AccountMode=User\n"), std::string::npos) << read.out;

  // The renderer takes the package and gives its settings block back (longer than 256 bytes now
  // that the account settings travel in it).
  const auto printed =
      Run({"print", kPrinter, "--package", Path("pkg.bin"), "--escape", "0x53524B6D:0500000000000000,2048"});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find("package: 1\n"), std::string::npos) << printed.out;
  // "AccountMode" in hex, as the block lists it.
  EXPECT_NE(printed.out.find("41 63 63 6F 75 6E 74 4D 6F 64 65 00 55 73 65 72 00"), std::string::npos)
      << printed.out;
}

TEST_F(DoceventsJobInfoCliTest, SettingsShapeTheRecord) {
  const std::string job = PrintJob("Memo");
  // The settings of a case are applied together, and the line is what they must produce. Lengths
  // again count the zero: "Mailbox No. 3" is 13 characters and gives 14, "4711" gives 5.
  const struct {
    std::vector<std::string> sets;
    std::string line;
  } cases[] = {
      {{"JobType=SaveToMailBox", "MailboxNumber=3"}, "field 11 text 14 \"Mailbox No. 3\""},
      {{"JobType=Form", "FormName=Letterhead"}, "field 11 text 11 \"Letterhead\""},
      {{"MultipleUp=4Up"}, "field 8 short 2 4"},
      {{"AccountMode=Administrator", "AccountPopup_Admin=On", "JobOwnerName_Admin=Ann", "BillingID_Popup=B7"},
       "field 16 block 536 flags=0x00000002 owner=\"Ann\" popup-billing-id=\"B7\""},
      {{"JobType=SecurePrint", "SecurePrintUserID=ann", "SecurePrintPasscode=4711"},
       "field 19 text 5 \"4711\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"docevents", "jobinfo", kPrinter, "--job", job};
    // Adds the pair "--set" and "Name=Value" for each setting, in the order of the case.
    for (const std::string& set : c.sets) args.insert(args.end(), {"--set", set});
    const auto shown = Run(args);
    ASSERT_EQ(shown.status, 0) << shown.err;
    // The newline added to the expected text ties the match to the end of the line, so extra text
    // after the value fails the case.
    EXPECT_NE(shown.out.find(c.line + "\n"), std::string::npos) << c.line << "\n" << shown.out;
  }
  // Without a job the spooler's fields stay unset; a feature the printer lacks is refused.
  const auto alone = Run({"docevents", "jobinfo", kPrinter});
  ASSERT_EQ(alone.status, 0) << alone.err;
  EXPECT_EQ(alone.out.find("field 2 "), std::string::npos);
  EXPECT_NE(Run({"docevents", "jobinfo", kPrinter, "--set", "NoSuchFeature=On"}).status, 0);
}

TEST_F(DoceventsJobInfoCliTest, BrokenPackagesNameTheirFault) {
  // Appends a 32-bit value with its low byte first: 0x10000 becomes 00 00 01 00.
  auto word = [](std::vector<unsigned char>& out, unsigned value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
  };
  // The start block, 20 bytes. Its last word, 16, is the size of the area that follows: an 8-byte
  // block header and 8 bytes of contents.
  std::vector<unsigned char> start;
  for (unsigned v : {0xFFFFFFFEu, 12u, 0x10000u, 1u, 16u}) word(start, v);
  // Completes a valid package of 44 bytes: start block at 0 to 19, block header at 20 to 27,
  // contents at 28 to 35, end block at 36 to 43. The block gives its size as 5 yet takes 8 bytes,
  // so contents are padded.
  std::vector<unsigned char> whole = start;
  for (unsigned v : {0x2001u, 5u}) word(whole, v);
  for (int i = 0; i < 8; ++i) whole.push_back(0);
  for (unsigned v : {0xFFFFFFFFu, 0u}) word(whole, v);
  // The untouched package must be accepted first; otherwise the failures below would not prove
  // that the changes caused them. The comma operator writes the file before its path is handed to
  // the command.
  ASSERT_EQ(Run({"docevents", "package", (Write("ok.bin", whole), Path("ok.bin"))}).status, 0);

  std::vector<unsigned char> badStart = whole;
  // Alters the low byte of the first word, turning 0xFFFFFFFE into 0xFFFFFFFD.
  badStart[0] = 0xFD;
  std::vector<unsigned char> oldVersion = whole;
  // Byte 10 is the third byte of the version word at offset 8, so the version 0x10000 becomes 0.
  oldVersion[10] = 0;
  // The cuts use the offsets of the valid package: 12 bytes end within the start block, 30 end two
  // bytes into the block's contents, and 36 end exactly where the end block should begin.
  const struct {
    const char* name;
    std::vector<unsigned char> bytes;
    const char* fault;
  } cases[] = {
      {"short", std::vector<unsigned char>(whole.begin(), whole.begin() + 12), "shorter than a start block"},
      {"bad start", badStart, "bad start block"},
      {"old version", oldVersion, "bad start block"},
      {"inside a block", std::vector<unsigned char>(whole.begin(), whole.begin() + 30), "block 1 runs past the end"},
      {"no end", std::vector<unsigned char>(whole.begin(), whole.begin() + 36), "no end block"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Opening the file for writing truncates it, so a shorter case keeps no bytes from the one
    // before.
    Write("broken.bin", c.bytes);
    const auto read = Run({"docevents", "package", Path("broken.bin")});
    EXPECT_EQ(read.status, 1);
    EXPECT_NE(read.err.find(c.fault), std::string::npos) << read.err;
  }
  EXPECT_NE(Run({"docevents", "package", Path("missing.bin")}).status, 0);
}

TEST_F(DoceventsJobInfoCliTest, TheJobFileNameIsTheJobsOwn) {
  const std::string job = PrintJob("Memo");
  const auto shown = Run({"docevents", "jobfile", kPrinter, job});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const std::vector<std::string> lines = Lines(shown.out);
  ASSERT_EQ(lines.size(), 2u) << shown.out;
  ASSERT_EQ(lines[0].rfind("name ", 0), 0u);
  const std::string name = lines[0].substr(5);
  // Pins the full length of the name, extension included.
  EXPECT_EQ(name.size(), 170u);
  EXPECT_TRUE(name.ends_with(".fif"));
  EXPECT_EQ(lines[1].rfind("path ", 0), 0u);
  // The C++ literal is a single backslash. The last component of the path has to be the same name
  // that the first line prints.
  EXPECT_TRUE(lines[1].ends_with("\\" + name)) << lines[1];
  // This test has spooled a single job, so 999 names none and the command has to fail.
  EXPECT_NE(Run({"docevents", "jobfile", kPrinter, "999"}).status, 0);
}

}  // namespace
