/*
 * Checks the sink that sends the plugin's output to a printer as a second, raw job. A job is
 * opened from an existing printer handle, filled through a writer that splits large data into
 * pieces, and then either closed, which leaves it queued, or aborted, which deletes it. The
 * splitting is tested alone with a scripted writer, and the rest against the spooler's job list
 * and spool files.
 */
#include "render/plugin/support/printer_job_sink.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/description/support/tests/installed_printer_fixture.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printers.h"
#include "platform/spooler/spool_files.h"
#include "render/plugin/support/tests/render_plugin_fixture.h"

namespace {

// A WritePrinter stand-in that takes what its script says, piece by piece.
struct ScriptedWriter {
  // Static because the writer is passed as a plain function pointer and has no object to keep
  // state in. It carries over from call to call, so Reset must come before each new script.
  static inline std::vector<DWORD> pieces;
  static inline int shortAt = -1;  // this piece is taken one byte short
  static inline int failAt = -1;   // this piece fails
  // The piece is recorded before its outcome is decided, so a failed or short piece still counts
  // in the list. A short piece answers TRUE with one byte less, which the caller can notice only
  // by comparing the count.
  static BOOL Write(HANDLE, LPVOID, DWORD size, LPDWORD taken) {
    const int index = static_cast<int>(pieces.size());
    pieces.push_back(size);
    if (index == failAt) {
      *taken = 0;
      return FALSE;
    }
    *taken = index == shortAt ? size - 1 : size;
    return TRUE;
  }
  static void Reset(int shortPiece = -1, int failPiece = -1) {
    pieces.clear();
    shortAt = shortPiece;
    failAt = failPiece;
  }
};

// 2500000 bytes go out as 1000000, 1000000 and 500000. The first piece that fails or comes back
// short ends the call, and written is then 0 even if earlier pieces were taken: the count is the
// full size or nothing.
TEST(WriteChunkedTest, PiecesOfAtMostAMillionBytes) {
  const std::vector<BYTE> data(2500000, 0x5A);
  struct Case {
    int shortPiece, failPiece;
    bool ok;
    std::vector<DWORD> pieces;
  } cases[] = {
      {-1, -1, true, {1000000, 1000000, 500000}}, {0, -1, false, {1000000}},  // a short first piece stops the call
      {2, -1, false, {1000000, 1000000, 500000}},                             // so does a short last one
      {-1, 1, false, {1000000, 1000000}},         {-1, 2, false, {1000000, 1000000, 500000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.shortPiece) + "/" + std::to_string(c.failPiece));
    ScriptedWriter::Reset(c.shortPiece, c.failPiece);
    DWORD written = 77;
    EXPECT_EQ(WriteChunkedWith(&ScriptedWriter::Write, nullptr, data.data(), 2500000, &written) != FALSE, c.ok);
    EXPECT_EQ(written, c.ok ? 2500000u : 0u);
    EXPECT_EQ(ScriptedWriter::pieces, c.pieces);
  }
  // Exactly one million bytes make one piece, with no empty piece after it. Null data is accepted
  // for a size of 0 only.
  ScriptedWriter::Reset();
  DWORD written = 5;
  EXPECT_TRUE(WriteChunkedWith(&ScriptedWriter::Write, nullptr, data.data(), 1000000, &written));
  EXPECT_EQ(ScriptedWriter::pieces, std::vector<DWORD>{1000000});
  EXPECT_TRUE(WriteChunkedWith(&ScriptedWriter::Write, nullptr, nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(WriteChunkedWith(&ScriptedWriter::Write, nullptr, nullptr, 10, &written));
}

class PrinterJobSinkTest : public qv::test::InstalledPrinterTest {};

TEST_F(PrinterJobSinkTest, SecondRawJobCarriesTheBytes) {
  const std::u16string longName(300, u'd');
  HANDLE sink = SinkOpenPrinterJob(printer_, longName.c_str());
  ASSERT_TRUE(SinkIsOpen(sink));
  std::vector<BYTE> data(2500000);
  // The pattern repeats after 256 bytes, which does not divide a million: the second piece starts
  // with 192 and the third with 128, not 0. A piece sent twice or out of order would therefore
  // show in the comparison with the spool file.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<BYTE>(i * 7);
  DWORD written = 0;
  EXPECT_TRUE(WritePrinterChunked(sink, data.data(), static_cast<DWORD>(data.size()), &written));
  EXPECT_EQ(written, 2500000u);
  EXPECT_TRUE(SinkClosePrinterJob(sink));

  const auto jobs = qv::spooler::ListJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].datatype, u"RAW");
  // The document name of 300 characters is cut to 255.
  EXPECT_EQ(jobs[0].document, std::u16string(255, u'd'));
  const std::string spooled = qv::test::ReadHostFile(qv::spooler::SpoolFilePath(jobs[0].id));
  EXPECT_EQ(spooled, std::string(data.begin(), data.end()));
}

// A job that failed half way is deleted, not sent: nothing of it stays in the queue.
TEST_F(PrinterJobSinkTest, AnAbortedJobLeavesNothingQueued) {
  HANDLE sink = SinkOpenPrinterJob(printer_, u"half");
  ASSERT_TRUE(SinkIsOpen(sink));
  DWORD written = 0;
  EXPECT_TRUE(WritePrinterChunked(sink, "prologue", 8, &written));
  // The job is seen in the queue before the abort, so the empty list afterwards shows that it was
  // deleted and not that it never existed.
  ASSERT_EQ(qv::spooler::ListJobs().size(), 1u);
  EXPECT_TRUE(SinkAbortPrinterJob(sink));
  EXPECT_TRUE(qv::spooler::ListJobs().empty());
  EXPECT_FALSE(SinkAbortPrinterJob(nullptr));
}

TEST_F(PrinterJobSinkTest, JobThatCannotStartLeavesNothingOpen) {
  // A file where the spool folder should be: StartDocPrinterW cannot make the job's spool file.
  std::filesystem::remove_all(machine().SpoolDir());
  std::ofstream(machine().SpoolDir()) << "not a folder";
  // Printer handles are numbered in steps of 4: the sink's own handle is the one between two probes.
  HANDLE before = nullptr, after = nullptr;
  // The handles are before, before + 4 for the sink and before + 8 for after. The step of 8 proves
  // that the sink did open a handle of its own, without which the check that it is closed again
  // would mean nothing.
  ASSERT_TRUE(OpenPrinterW(u"Office", &before, nullptr));
  EXPECT_EQ(SinkOpenPrinterJob(printer_, u"doc"), nullptr);
  ASSERT_TRUE(OpenPrinterW(u"Office", &after, nullptr));
  const auto step = reinterpret_cast<std::uintptr_t>(after) - reinterpret_cast<std::uintptr_t>(before);
  ASSERT_EQ(step, 8u) << "the sink did not open exactly one printer handle";
  const HANDLE sink = reinterpret_cast<HANDLE>(reinterpret_cast<std::uintptr_t>(before) + 4);
  std::u16string name;
  EXPECT_EQ(qv::spooler::PrinterNameOfHandle(sink, name), static_cast<DWORD>(ERROR_INVALID_HANDLE))
      << "the sink's handle is still open";
  EXPECT_TRUE(qv::spooler::ListJobs().empty());
  ClosePrinter(before);
  ClosePrinter(after);
}

// Null is refused by open and close alike. SinkOpenHostHandle hands back the very handle it was
// given, and a write on a printer handle with no document started fails and sets written to 0.
TEST_F(PrinterJobSinkTest, NothingOpensOnABadHandle) {
  EXPECT_EQ(SinkOpenPrinterJob(nullptr, u"doc"), nullptr);
  EXPECT_FALSE(SinkIsOpen(nullptr));
  EXPECT_FALSE(SinkClosePrinterJob(nullptr));
  EXPECT_EQ(SinkOpenHostHandle(printer_), printer_);
  DWORD written = 9;
  EXPECT_FALSE(WritePrinterChunked(printer_, "x", 1, &written));  // no document started
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(qv::spooler::ListJobs().empty());
}

}  // namespace
