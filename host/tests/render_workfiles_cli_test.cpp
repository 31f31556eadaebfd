/*
 * Tests how `qvhost render workfiles` lists and cleans up the temporary files registered under a
 * printer's registry key. The fixture adds the sample printer to a test machine; the tests then
 * write registrations and real files on its C: drive, run the command, and compare its whole
 * output and the files left behind. Further tests cover a printer description without a driver key
 * and an unknown printer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/tests/qvhost_runner.h"
#include "platform/kernel/files.h"

namespace {

namespace fs = std::filesystem;

// Each registration is a key below this one, named by the file's path. A registry key name cannot
// hold a backslash, so the tests register paths with forward slashes, which the listing shows as
// backslashes.
constexpr const char* kKey = "HKLM\\Software\\QV\\QV Office MFP C4500\\TempFile\\";

class RenderWorkfilesCliTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    root_ = machine().Root();
    // Has to exist before a test writes its files there, since opening an output stream creates no
    // directories.
    fs::create_directories(machine().DriveC() / "Windows/Temp");
    ASSERT_EQ(
        Run({"printer", "add", "QV Office MFP C4500", "--driver", (SamplesBuildDir() / "driver").string()}).status, 0);
  }
  qvhost::test::RunResult Run(std::vector<std::string> args) {
    return qvhost::test::RunQvhost(QvhostPath(), root_, args);
  }
  // The time goes into the key's unnamed value. A failed ASSERT here leaves only this helper, so
  // the calling test carries on.
  void Register(const std::string& path, const std::string& time) {
    auto result = Run({"reg", "set", kKey + path, "", time});
    ASSERT_EQ(result.status, 0) << result.err;
  }
  fs::path root_;
};

// A stale registration left by a crashed job is listed with its state, and the clean-up removes
// it, deletes a file no job holds, and keeps the one another job still has open. A key whose name is
// no full path is dropped and one that names a file other than a work file kept: neither costs a file.
TEST_F(RenderWorkfilesCliTest, ListsAndCleansTheRegisteredWorkFiles) {
  Register("C:/Windows/Temp/QVP9.tmp", "[2026,01/02,03:04:05]");
  Register("C:/Windows/Temp/QVPA.tmp", "[2026,01/02,03:04:06]");
  Register("C:/Windows/Temp/QVPB.tmp", "[2026,01/02,03:04:07]");
  Register("C:/Windows/Temp/notes.txt", "[2026,01/02,03:04:08]");
  Register("rel.txt", "[2026,01/02,03:04:09]");
  // QVP9.tmp is deliberately not created, which makes its registration the missing one. The other
  // four exist, so a wrong deletion would show.
  std::ofstream(machine().DriveC() / "Windows/Temp/QVPA.tmp") << "left";
  std::ofstream(machine().DriveC() / "Windows/Temp/QVPB.tmp") << "held";
  std::ofstream(machine().DriveC() / "Windows/Temp/notes.txt") << "mine";
  std::ofstream(machine().DriveC() / "rel.txt") << "mine";
  // Share mode 0 denies every other open while the handle lives, so the qvhost process finds the
  // file locked. The handle must stay open until the clean-up has run.
  HANDLE held = CreateFileW(u"C:\\Windows\\Temp\\QVPB.tmp", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  auto list = Run({"render", "workfiles", "QV Office MFP C4500"});
  ASSERT_EQ(list.status, 0) << list.err;
  // Comparing the whole text also fixes the order: notes.txt stands before QVP9.tmp, where a plain
  // byte comparison would put the capital Q first.
  EXPECT_EQ(list.out,
            "base Software\\QV\\QV Office MFP C4500\\\n"
            "C:\\Windows\\Temp\\notes.txt [2026,01/02,03:04:08] not a work file\n"
            "C:\\Windows\\Temp\\QVP9.tmp [2026,01/02,03:04:05] missing\n"
            "C:\\Windows\\Temp\\QVPA.tmp [2026,01/02,03:04:06] present\n"
            "C:\\Windows\\Temp\\QVPB.tmp [2026,01/02,03:04:07] locked\n"
            "rel.txt [2026,01/02,03:04:09] not a full path\n");
  // Without a printer name the command reads the default base, where none of the registrations
  // above were made.
  auto other = Run({"render", "workfiles"});
  EXPECT_EQ(other.out, "base Software\\KORVANEL\\Print Driver Data\\\nno registered work files\n");

  auto clean = Run({"render", "workfiles", "QV Office MFP C4500", "--clean"});
  ASSERT_EQ(clean.status, 0) << clean.err;
  // The removed and dropped entries are reported first and the kept ones after them, unlike the
  // listing's order.
  EXPECT_EQ(clean.out,
            "base Software\\QV\\QV Office MFP C4500\\\n"
            "removed C:\\Windows\\Temp\\QVP9.tmp (missing)\n"
            "removed C:\\Windows\\Temp\\QVPA.tmp (file deleted)\n"
            "dropped rel.txt (not a full path; nothing deleted)\n"
            "kept C:\\Windows\\Temp\\notes.txt (not a work file)\n"
            "kept C:\\Windows\\Temp\\QVPB.tmp (locked)\n");
  EXPECT_FALSE(fs::exists(machine().DriveC() / "Windows/Temp/QVPA.tmp"));
  EXPECT_TRUE(fs::exists(machine().DriveC() / "Windows/Temp/QVPB.tmp"));
  EXPECT_TRUE(fs::exists(machine().DriveC() / "Windows/Temp/notes.txt"));
  EXPECT_TRUE(fs::exists(machine().DriveC() / "rel.txt"));
  // Released only now, so that the next listing finds the same file present instead of locked, its
  // registration and time untouched by the clean-up.
  CloseHandle(held);

  auto after = Run({"render", "workfiles", "QV Office MFP C4500"});
  EXPECT_EQ(after.out,
            "base Software\\QV\\QV Office MFP C4500\\\n"
            "C:\\Windows\\Temp\\notes.txt [2026,01/02,03:04:08] not a work file\n"
            "C:\\Windows\\Temp\\QVPB.tmp [2026,01/02,03:04:07] present\n");
}

// A description without a usable driver key leaves the engine's default base, as a job would.
TEST_F(RenderWorkfilesCliTest, ADescriptionWithoutADriverKeyKeepsTheDefaultBase) {
  // The copy of the description that adding the printer put on the test machine, so the edits
  // below leave the sample itself alone.
  const fs::path description = machine().DriveC() / "Windows/System32/spool/drivers/W32X86/3/qvsample.dxd";
  std::ifstream in(description);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string line = "*RegSubKey: \"QV\\QV Office MFP C4500\"";
  const std::size_t at = text.find(line);
  // The text is cut at this position below, so the test stops if the line is not there.
  ASSERT_NE(at, std::string::npos);
  // Covers the line missing and the line with an empty value. Each round starts again from the
  // text read at first, so the edits do not add up.
  for (const std::string& replacement : {std::string(), std::string("*RegSubKey: \"\"")}) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before qvhost reads it.
    std::ofstream(description, std::ios::trunc) << text.substr(0, at) + replacement + text.substr(at + line.size());
    auto result = Run({"render", "workfiles", "QV Office MFP C4500"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "the description of printer \"QV Office MFP C4500\" gives no usable *RegSubKey: (missing, empty or too "
              "long): a job keeps the default base\n"
              "base Software\\KORVANEL\\Print Driver Data\\\n"
              "no registered work files\n")
        << replacement;
  }
}

// An unknown name fails and does not fall back to the default base, unlike a call with no printer
// name at all.
TEST_F(RenderWorkfilesCliTest, AnUnknownPrinterIsAClearError) {
  auto result = Run({"render", "workfiles", "Nope"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("printer \"Nope\""), std::string::npos) << result.err;
}

}  // namespace
