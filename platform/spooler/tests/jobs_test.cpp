/*
 * Drives print jobs from start to end and checks what they leave behind. A job is started on a
 * printer handle, filled with writes between page calls, then ended or aborted; the result is read
 * back through GetJobW, through the spooler's own job list and from the spool file on disk. A
 * handle carries one open job at a time, so tests that need two jobs spooling at once open a
 * second handle. Knobs set on the machine choose the current user and inject failures. The last
 * test covers only the parser of the write fault text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printers.h"
#include "platform/spooler/spool_files.h"
#include "platform/spooler/spooler_faults.h"
#include "platform/spooler/tests/spooler_printer_fixture.h"

namespace {

// Gives each test a machine with one installed printer and an open handle to it. The handle has
// use access only, so whatever succeeds through printer_ needs no right to administer the printer;
// tests that need that right open their own handle.
class JobsTest : public qv::test::PrinterTest {
 protected:
  void SetUp() override {
    PrinterTest::SetUp();
    Install(u"QV Printer");
    printer_ = Open(u"QV Printer", PRINTER_ACCESS_USE);
  }
  // The handle is closed before the base class tears down, the reverse of the order in SetUp,
  // where the base has to come first because Install and Open rely on it.
  void TearDown() override {
    ClosePrinter(printer_);
    PrinterTest::TearDown();
  }

  // Returns the new job's id, or 0 on failure with the reason in GetLastError. The casts are
  // needed because DOC_INFO_1W has non-const text pointers; the middle field, the output file,
  // stays null.
  DWORD Start(HANDLE printer, const char16_t* document, const char16_t* datatype = u"RAW") {
    DOC_INFO_1W doc{const_cast<LPWSTR>(document), nullptr, const_cast<LPWSTR>(datatype)};
    return StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
  }

  // True only if the call succeeds and reports every byte as taken, so a short write counts as a
  // failure. An empty string passes when the call succeeds and reports 0 bytes.
  bool Write(HANDLE printer, const std::string& bytes) {
    DWORD written = 0;
    BOOL ok = WritePrinter(printer, const_cast<char*>(bytes.data()), static_cast<DWORD>(bytes.size()), &written);
    return ok && written == bytes.size();
  }

  // GetJobW as the driver calls it: size query, then into a block of that size.
  std::vector<BYTE> GetJob(HANDLE printer, DWORD id, DWORD level) {
    // EXPECT is used instead of ASSERT because ASSERT returns without a value and so does not
    // compile in a function that returns one. Callers view the returned bytes as a JOB_INFO
    // structure, so the vector has to stay alive as long as that pointer is used.
    DWORD needed = 0;
    EXPECT_FALSE(GetJobW(printer, id, level, nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buffer(needed);
    EXPECT_TRUE(GetJobW(printer, id, level, buffer.data(), needed, &needed)) << GetLastError();
    return buffer;
  }

  // Binary mode keeps CR LF pairs and control bytes as they are on disk. A file that cannot be
  // opened reads as an empty string, so tests that expect a file to be absent ask the file system
  // instead.
  static std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  HANDLE printer_ = nullptr;
};

TEST_F(JobsTest, JobBytesLandByteForByteInTheSpoolFile) {
  machine().SetKnob(qv::knob::kUser, "alice");
  // The third field of SYSTEMTIME is the day of the week, so this is Thursday, 29 February 2024,
  // 12:34:56.789. The clock is fixed before the job starts because the Submitted time checked
  // below must match it to the millisecond.
  SYSTEMTIME submitted{2024, 2, 4, 29, 12, 34, 56, 789};
  qv::SetFixedClock(submitted);
  std::string all;
  // All 256 byte values, among them NUL, CR, LF and 0x1A, so that treating the data as text
  // anywhere on the way to the file would change it.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string big(300000, '\0');
  // A pattern that makes lost or reordered blocks visible: index 1 gives 7919 >> 3 = 989, stored
  // as 0xDD, and index 2 gives 1979, stored as 0xBB.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);

  DWORD id = Start(printer_, u"Report.txt");
  ASSERT_NE(id, 0u) << GetLastError();
  ASSERT_TRUE(StartPagePrinter(printer_));
  ASSERT_TRUE(Write(printer_, "\x1b%-12345X@PJL\r\n"));
  // A write of no bytes inside an open page must succeed and add nothing to the file or to the
  // job's size.
  ASSERT_TRUE(Write(printer_, ""));
  ASSERT_TRUE(Write(printer_, all));
  ASSERT_TRUE(EndPagePrinter(printer_));
  ASSERT_TRUE(StartPagePrinter(printer_));
  ASSERT_TRUE(Write(printer_, big));
  ASSERT_TRUE(EndPagePrinter(printer_));
  ASSERT_TRUE(EndDocPrinter(printer_));

  // The parts are 15, 256 and 300000 bytes, so the file and the reported size must both come to
  // 300271. No page marks or headers are expected between the two pages.
  std::string expected = "\x1b%-12345X@PJL\r\n" + all + big;
  auto file = qv::spooler::SpoolFilePath(id);
  // The literal name fits only the first job started on this machine; starting another one earlier
  // in the test would break this line.
  EXPECT_EQ(file.filename(), "00001.spl");
  EXPECT_EQ(file.parent_path(), machine().SpoolDir());
  // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print both strings, some
  // 300 KB of binary data each.
  EXPECT_TRUE(ReadFile(file) == expected);

  auto one = GetJob(printer_, id, 1);
  const auto* info1 = reinterpret_cast<const JOB_INFO_1W*>(one.data());
  EXPECT_EQ(info1->JobId, id);
  EXPECT_EQ(std::u16string(info1->pPrinterName), u"QV Printer");
  EXPECT_EQ(std::u16string(info1->pDocument), u"Report.txt");
  EXPECT_EQ(std::u16string(info1->pUserName), u"alice");
  EXPECT_EQ(std::u16string(info1->pMachineName), u"\\\\QVPC");
  EXPECT_EQ(std::u16string(info1->pDatatype), u"RAW");
  // Pages are counted by the start and end page calls, not by writes: the first page had three
  // writes and the second had one, which makes 2.
  EXPECT_EQ(info1->TotalPages, 2u);
  EXPECT_EQ(info1->Status, 0u);
  EXPECT_EQ(info1->Priority, DEF_PRIORITY);
  EXPECT_EQ(info1->Position, 1u);
  EXPECT_EQ(info1->Submitted.wYear, 2024);
  EXPECT_EQ(info1->Submitted.wMonth, 2);
  EXPECT_EQ(info1->Submitted.wDay, 29);
  EXPECT_EQ(info1->Submitted.wHour, 12);
  EXPECT_EQ(info1->Submitted.wMinute, 34);
  EXPECT_EQ(info1->Submitted.wSecond, 56);
  EXPECT_EQ(info1->Submitted.wMilliseconds, 789);

  auto two = GetJob(printer_, id, 2);
  const auto* info2 = reinterpret_cast<const JOB_INFO_2W*>(two.data());
  // Level 2 adds the byte size, which level 1 does not carry, so the size is checked here and
  // again in the spooler's own list.
  EXPECT_EQ(info2->Size, expected.size());
  EXPECT_EQ(std::u16string(info2->pDocument), u"Report.txt");
  EXPECT_EQ(std::u16string(info2->pPrintProcessor), u"winprint");
  EXPECT_EQ(info2->pDevMode, nullptr);
  EXPECT_EQ(info2->TotalPages, 2u);

  auto jobs = qv::spooler::ListJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].size, expected.size());
  EXPECT_EQ(jobs[0].document, u"Report.txt");
}

TEST_F(JobsTest, EachJobGetsItsOwnIdAndFileAndAbortRemovesOne) {
  // The name differs in case from the installed one but opens the same printer. Both handles
  // therefore share one queue, while each has its own current job.
  HANDLE second = Open(u"qv printer", PRINTER_ACCESS_USE);
  DWORD first = Start(printer_, u"One");
  // The data type is given in lower case; the record read back below shows it as RAW.
  DWORD other = Start(second, u"Two", u"raw");
  ASSERT_NE(first, 0u);
  ASSERT_NE(other, 0u);
  EXPECT_NE(first, other);
  // Both jobs are open while these writes go in, so each handle's bytes must reach its own job's
  // file and not that of the job started last.
  ASSERT_TRUE(Write(printer_, "first"));
  ASSERT_TRUE(Write(second, "second"));
  // While spooling, the record already shows the job.
  auto spooling = GetJob(printer_, other, 1);
  // The job belongs to the second handle but is read through the first: any handle on the same
  // printer can see it. Its status stays JOB_STATUS_SPOOLING until the job is ended.
  EXPECT_EQ(reinterpret_cast<const JOB_INFO_1W*>(spooling.data())->Status, JOB_STATUS_SPOOLING);
  EXPECT_EQ(std::u16string(reinterpret_cast<const JOB_INFO_1W*>(spooling.data())->pDatatype), u"RAW");

  // Aborting drops the record and the file of the second job while the first is still open, which
  // shows that the two do not depend on each other.
  ASSERT_TRUE(AbortPrinter(second));
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_EQ(ReadFile(qv::spooler::SpoolFilePath(first)), "first");
  EXPECT_FALSE(std::filesystem::exists(qv::spooler::SpoolFilePath(other)));
  auto jobs = qv::spooler::ListJobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].id, first);
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(printer_, other, 1, nullptr, 0, &needed));
  // An aborted job is answered like an id that does not exist. GetLastError must be read straight
  // after the failing call, before another call can replace it.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // The handle can start its next job once the last one ended.
  DWORD next = Start(second, u"Three");
  // The id of the aborted job is not handed out again. With ids 1 and 2 used above, the next one
  // must be 3 or more.
  EXPECT_GT(next, other);
  EXPECT_TRUE(EndDocPrinter(second));
  ClosePrinter(second);
}

TEST_F(JobsTest, CallsOutOfOrderOrWithBadArgumentsFailClearly) {
  // Starts at a value other than 0 so that the check after the refused write proves the call
  // itself cleared the count.
  DWORD written = 7;
  char byte = 'x';
  // Writing, starting a page and ending a document all need an open job, and without one they
  // share the same error code.
  EXPECT_FALSE(WritePrinter(printer_, &byte, 1, &written));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(StartPagePrinter(printer_));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);
  EXPECT_FALSE(EndDocPrinter(printer_));
  EXPECT_EQ(GetLastError(), ERROR_SPL_NO_STARTDOC);

  EXPECT_EQ(Start(printer_, u"Doc", u"PDF"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATATYPE);
  // 2000 characters are more than a document name may have. The job is refused rather than given a
  // shortened name.
  std::u16string longName(2000, u'n');
  EXPECT_EQ(Start(printer_, longName.c_str()), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(StartDocPrinterW(printer_, 1, nullptr), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The same structure is passed with an unsupported level here and with level 1 further down,
  // where it is accepted, so the first refusal can only come from the level.
  DOC_INFO_1W doc{const_cast<LPWSTR>(u"Doc"), nullptr, nullptr};
  EXPECT_EQ(StartDocPrinterW(printer_, 2, reinterpret_cast<LPBYTE>(&doc)), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
  // None of the refused starts may leave a record in the queue.
  EXPECT_EQ(qv::spooler::ListJobs().size(), 0u);

  // A null data type means RAW; a second StartDoc on the same handle is refused.
  DWORD id = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Start(printer_, u"Again"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_STATE);
  // A job is open now, so these refusals come from the arguments, a null buffer with a count of 4
  // and a null count pointer, and not from a missing StartDoc.
  EXPECT_FALSE(WritePrinter(printer_, nullptr, 4, &written));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(WritePrinter(printer_, &byte, 1, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  // A value that no open call returned in this test. It is checked even with a valid job id and a
  // valid level, so the handle alone decides the error.
  HANDLE bogus = reinterpret_cast<HANDLE>(0x4321);
  EXPECT_EQ(Start(bogus, u"Doc"), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(WritePrinter(bogus, &byte, 1, &written));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(bogus, id, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(GetJobW(printer_, id, 3, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);

  // A buffer one byte short is refused and left alone.
  ASSERT_FALSE(GetJobW(printer_, id, 2, nullptr, 0, &needed));
  // Eight bytes longer than the block needs and filled with 0xCD, so that both a partial answer
  // and a write past the stated size would show in the loop below.
  std::vector<BYTE> buffer(needed + 8, 0xCD);
  EXPECT_FALSE(GetJobW(printer_, id, 2, buffer.data(), needed - 1, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  for (BYTE b : buffer) ASSERT_EQ(b, 0xCD);
  EXPECT_TRUE(EndDocPrinter(printer_));
}

TEST_F(JobsTest, JobsOfAnotherPrinterAreNotReachedThroughThisHandle) {
  Install(u"Other Printer");
  HANDLE other = Open(u"Other Printer", PRINTER_ACCESS_USE);
  // The job is finished normally on its own printer, so it does exist; the refusals below come
  // only from asking through a handle to a different printer.
  DWORD id = Start(other, u"Elsewhere");
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(EndDocPrinter(other));
  DWORD needed = 0;
  EXPECT_FALSE(GetJobW(printer_, id, 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The zeroed structure leaves Position at 0, which is JOB_POSITION_UNSPECIFIED, and 50 is a
  // valid priority. The change itself would be accepted, which leaves the printer as the only
  // reason to refuse it.
  JOB_INFO_1W change{};
  change.Priority = 50;
  EXPECT_FALSE(SetJobW(printer_, id, 1, reinterpret_cast<LPBYTE>(&change), 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  ClosePrinter(other);
}

TEST_F(JobsTest, SetJobChangesPriorityPositionAndDocument) {
  DWORD ids[3];
  // Each job is ended before the next starts because they share one handle. Finished jobs stay in
  // the queue, which gives positions 1, 2 and 3.
  for (DWORD& id : ids) {
    id = Start(printer_, u"Queued");
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(EndDocPrinter(printer_));
  }
  auto info = GetJob(printer_, ids[2], 1);
  auto* job = reinterpret_cast<JOB_INFO_1W*>(info.data());
  EXPECT_EQ(job->Position, 3u);

  // Priority 99 with the position left unspecified, as the relay job does.
  job->Priority = MAX_PRIORITY;
  job->Position = JOB_POSITION_UNSPECIFIED;
  // A null document name means no change, so the job must still be called Queued afterwards.
  job->pDocument = nullptr;
  ASSERT_TRUE(SetJobW(printer_, ids[2], 1, info.data(), 0)) << GetLastError();
  auto after = GetJob(printer_, ids[2], 2);
  const auto* job2 = reinterpret_cast<const JOB_INFO_2W*>(after.data());
  EXPECT_EQ(job2->Priority, MAX_PRIORITY);
  EXPECT_EQ(job2->Position, 3u);
  EXPECT_EQ(std::u16string(job2->pDocument), u"Queued");

  // Level 2 with only three fields filled in; the other text pointers are null and the call must
  // accept that.
  JOB_INFO_2W move{};
  move.Priority = 10;
  move.Position = 1;
  move.pDocument = const_cast<LPWSTR>(u"Renamed");
  ASSERT_TRUE(SetJobW(printer_, ids[2], 2, reinterpret_cast<LPBYTE>(&move), 0)) << GetLastError();
  auto jobs = qv::spooler::ListJobs();
  ASSERT_EQ(jobs.size(), 3u);
  // The list keeps the order in which the jobs were started, and the place in the queue is a
  // separate field. Moving the third job to position 1 pushes the first to 2 and the second to 3.
  EXPECT_EQ(jobs[2].position, 1u);
  EXPECT_EQ(jobs[2].document, u"Renamed");
  EXPECT_EQ(jobs[0].position, 2u);
  EXPECT_EQ(jobs[1].position, 3u);

  // Each row has one thing wrong. Priorities 0 and 100 lie just outside the range of 1 to 99,
  // position 4 is past the end of a queue of three, level 3 is not supported, command 1 is not
  // carried out, and level 0 without a command asks for nothing.
  struct Case {
    DWORD priority, position, command, level, error;
  } bad[] = {
      {0, 0, 0, 1, ERROR_INVALID_PARAMETER}, {100, 0, 0, 1, ERROR_INVALID_PARAMETER},
      {5, 4, 0, 1, ERROR_INVALID_PARAMETER}, {5, 0, 0, 3, ERROR_INVALID_LEVEL},
      {5, 0, 1, 1, ERROR_NOT_SUPPORTED},     {5, 0, 0, 0, ERROR_INVALID_LEVEL},
  };
  for (const auto& c : bad) {
    JOB_INFO_1W change{};
    change.Priority = c.priority;
    change.Position = c.position;
    EXPECT_FALSE(SetJobW(printer_, ids[0], c.level, reinterpret_cast<LPBYTE>(&change), c.command));
    EXPECT_EQ(GetLastError(), c.error) << c.priority << " " << c.position;
  }
  // The first job was the target of every refused call and must still have the priority it started
  // with.
  EXPECT_EQ(qv::spooler::FindJob(ids[0])->priority, DEF_PRIORITY);
}

TEST_F(JobsTest, JobControlDeletesAJobWithItsSpoolFile) {
  machine().SetKnob(qv::knob::kUser, "alice");
  // Submits a complete job as whoever the current user is at that moment; the ownership check
  // further down depends on this.
  auto finished = [&] {
    const DWORD id = Start(printer_, u"Done");
    EXPECT_TRUE(Write(printer_, "bytes"));
    EXPECT_TRUE(EndDocPrinter(printer_));
    return id;
  };
  // A deleted job must lose both its record and its file; either one left behind makes this false.
  auto gone = [](DWORD id) {
    return !qv::spooler::FindJob(id) && !std::filesystem::exists(qv::spooler::SpoolFilePath(id));
  };
  for (DWORD command : {JOB_CONTROL_DELETE, JOB_CONTROL_CANCEL}) {
    const DWORD id = finished();
    ASSERT_TRUE(std::filesystem::exists(qv::spooler::SpoolFilePath(id)));
    EXPECT_TRUE(SetJobW(printer_, id, 0, nullptr, command)) << GetLastError();
    EXPECT_TRUE(gone(id)) << command;
    // Repeating the command on a job that is gone fails as for an unknown id.
    EXPECT_FALSE(SetJobW(printer_, id, 0, nullptr, command));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }

  // A job still being spooled is marked and goes when its writer ends it.
  const DWORD spooling = Start(printer_, u"Spooling");
  ASSERT_NE(spooling, 0u);
  EXPECT_TRUE(SetJobW(printer_, spooling, 0, nullptr, JOB_CONTROL_DELETE)) << GetLastError();
  // The record stays while the writer is active, with the deleting bit added to the spooling one.
  // Removal waits for EndDocPrinter, which still returns success to the writer.
  EXPECT_EQ(qv::spooler::FindJob(spooling)->status, JOB_STATUS_SPOOLING | JOB_STATUS_DELETING);
  EXPECT_TRUE(EndDocPrinter(printer_));
  EXPECT_TRUE(gone(spooling));

  // Another user's job needs a handle that administers the printer.
  const DWORD alices = finished();
  // Only the current user changes; the handle is the one used for the successful deletions above.
  // The refusal therefore depends on who is calling and who submitted the job.
  machine().SetKnob(qv::knob::kUser, "bob");
  EXPECT_FALSE(SetJobW(printer_, alices, 0, nullptr, JOB_CONTROL_DELETE));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(qv::spooler::FindJob(alices));
  HANDLE admin = Open(u"QV Printer", PRINTER_ALL_ACCESS);
  EXPECT_TRUE(SetJobW(admin, alices, 0, nullptr, JOB_CONTROL_DELETE)) << GetLastError();
  EXPECT_TRUE(gone(alices));
  ClosePrinter(admin);
}

// Removing a printer takes its queue with it: its finished jobs and their spool files go at once,
// a job still being spooled when its writer ends it; other printers keep theirs, and a printer
// added again under the name starts empty.
TEST_F(JobsTest, RemovingAPrinterRemovesItsJobsAndSpoolFiles) {
  Install(u"Other Printer");
  HANDLE other = Open(u"Other Printer", PRINTER_ACCESS_USE);
  const DWORD finished = Start(other, u"Finished");
  ASSERT_NE(finished, 0u);
  ASSERT_TRUE(Write(other, "bytes"));
  ASSERT_TRUE(EndDocPrinter(other));
  // A second handle to the same printer, kept with an open job, so that one finished and one
  // unfinished job exist when the printer is removed.
  HANDLE writer = Open(u"Other Printer", PRINTER_ACCESS_USE);
  const DWORD spooling = Start(writer, u"Spooling");
  ASSERT_NE(spooling, 0u);
  const DWORD kept = Start(printer_, u"Kept");
  ASSERT_TRUE(EndDocPrinter(printer_));

  ASSERT_EQ(qv::spooler::RemovePrinter(u"Other Printer"), ERROR_SUCCESS);
  EXPECT_FALSE(qv::spooler::FindJob(finished));
  EXPECT_FALSE(std::filesystem::exists(qv::spooler::SpoolFilePath(finished)));
  ASSERT_TRUE(qv::spooler::FindJob(spooling));
  // Only the deleting bit is tested, so other status bits may be set beside it.
  EXPECT_EQ(qv::spooler::FindJob(spooling)->status & JOB_STATUS_DELETING, JOB_STATUS_DELETING);
  // The result is not checked, since the printer is already gone; what matters is that the call
  // clears away the marked job and its file.
  EndDocPrinter(writer);
  EXPECT_FALSE(qv::spooler::FindJob(spooling));
  EXPECT_FALSE(std::filesystem::exists(qv::spooler::SpoolFilePath(spooling)));
  EXPECT_TRUE(qv::spooler::FindJob(kept));
  EXPECT_TRUE(std::filesystem::exists(qv::spooler::SpoolFilePath(kept)));
  ClosePrinter(writer);
  ClosePrinter(other);

  Install(u"Other Printer");
  // Jobs are listed with their printer's name, so a record left over from the removed printer
  // would show up here as belonging to the new one.
  for (const auto& job : qv::spooler::ListJobs()) EXPECT_NE(job.printer, u"Other Printer") << job.id;
}

// A job's writes stop being taken once its printer is gone, whether this process or another one
// removed it: the job's writes that went before are no proof that it is still there.
TEST_F(JobsTest, WritesFailOnceTheJobsPrinterIsRemovedHereOrElsewhere) {
  for (const bool elsewhere : {false, true}) {
    // Installed again on each pass because the pass before it removed the printer.
    Install(u"Other Printer");
    HANDLE writer = Open(u"Other Printer", PRINTER_ACCESS_USE);
    ASSERT_NE(Start(writer, u"Spooling"), 0u);
    ASSERT_TRUE(Write(writer, "first"));
    // The second write gives any remembered printer look-up a chance to be in use before the
    // printer goes away.
    ASSERT_TRUE(Write(writer, "second"));
    if (elsewhere) {
      // A separate connection to the same database file plays the other process. Deleting the row
      // directly bypasses RemovePrinter, so nothing in this process is told about it and the next
      // write has to notice the change itself.
      qv::MachineDb other(machine().Root() / "machine.db");
      other.Exec("DELETE FROM spl_printers WHERE name = 'Other Printer'");
    } else {
      ASSERT_EQ(qv::spooler::RemovePrinter(u"Other Printer"), ERROR_SUCCESS);
    }
    EXPECT_FALSE(Write(writer, "third")) << (elsewhere ? "elsewhere" : "here");
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EndDocPrinter(writer);
    ClosePrinter(writer);
  }
}

// A page's progress, written at every page's end, is read by no cache: it leaves the machine's data
// stamp where it was, so that the caches keyed on it (the printer look-up of every write, the font
// substitutes of every string) are not sent back to the database each page. The job's end moves it.
TEST_F(JobsTest, APagesProgressLeavesTheDataStampAndTheJobsEndMovesIt) {
  auto stamp = [this] {
    // The stamp is read with the database mutex held, and the lock is released when the lambda
    // returns.
    std::lock_guard lock(machine().Db().Mutex());
    return machine().Db().DataStamp();
  };
  ASSERT_NE(Start(printer_, u"Pages"), 0u);
  for (int page = 1; page <= 2; ++page) {
    ASSERT_TRUE(StartPagePrinter(printer_));
    ASSERT_TRUE(Write(printer_, "page"));
    // Taken after the page's write, so that only EndPagePrinter lies between the two readings.
    const auto before = stamp();
    ASSERT_TRUE(EndPagePrinter(printer_));
    EXPECT_EQ(stamp(), before) << "page " << page;
  }
  const auto before = stamp();
  ASSERT_TRUE(EndDocPrinter(printer_));
  EXPECT_NE(stamp(), before);
}

TEST_F(JobsTest, TheSpoolerFaultKnobRefusesTheCallsItNamesAndNoOthers) {
  // The first entry fails StartPagePrinter whenever it is called; the second fails GetPrinterW for
  // level 5 only. StartDocPrinterW is not named and still works.
  machine().SetKnob(qv::spooler::kFaultSpoolerKnob, "StartPagePrinter,GetPrinterW:5");
  const DWORD job = Start(printer_, u"doc");
  EXPECT_NE(job, 0u);
  EXPECT_FALSE(StartPagePrinter(printer_));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_STATE);
  DWORD needed = 0;
  EXPECT_FALSE(GetPrinterW(printer_, 5, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PRINTER_STATE);
  // Level 2 is not named, so the call gets as far as the ordinary size query and fails with that
  // error instead of the injected one.
  EXPECT_FALSE(GetPrinterW(printer_, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_TRUE(AbortPrinter(printer_));

  // The new text replaces the old list. The handle variable starts as 1 to show that a refused
  // open sets it to null.
  machine().SetKnob(qv::spooler::kFaultSpoolerKnob, "OpenPrinterW,StartDocPrinterW");
  HANDLE other = reinterpret_cast<HANDLE>(1);
  EXPECT_FALSE(OpenPrinterW(u"QV Printer", &other, nullptr));
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(Start(printer_, u"doc"), 0u);
  EXPECT_TRUE(qv::spooler::ListJobs().empty());

  // An empty text is valid and names no call. GetPrinterW needs a level after the colon, and 10 is
  // not accepted as one; a trailing comma and a call outside the known set also make the whole
  // text invalid.
  const struct {
    const char* text;
    bool valid;
  } texts[] = {{"", true}, {"OpenPrinterW", true}, {"GetPrinterW:2,StartDocPrinterW", true}, {"WritePrinter", false},
               {"GetPrinterW", false}, {"GetPrinterW:", false}, {"GetPrinterW:10", false}, {"OpenPrinterW,", false}};
  for (const auto& t : texts) EXPECT_EQ(qv::spooler::ParseSpoolerFaults(t.text).has_value(), t.valid) << t.text;
}

TEST(WriteFaultKnob, NamesOneWriteAndOptionallyItsByteCount) {
  struct Case {
    const char* text;
    DWORD nth;        // 0: not a valid knob text
    long long takes;  // -1: the write fails
  };
  // "3" makes the third write fail, "3:1" makes it take one byte, and "1:0" makes the first write
  // take none, which is not the same as failing. Writes count from 1, so "0" is invalid, and the
  // ten-digit number is refused although it would fit in a DWORD.
  const Case cases[] = {{"3", 3, -1}, {"3:1", 3, 1},        {"1:0", 1, 0}, {"0", 0, 0},
                        {"", 0, 0},   {"x", 0, 0},          {"3:", 0, 0},  {"3:x", 0, 0},
                        {"-1", 0, 0}, {"1234567890", 0, 0}, {":2", 0, 0},  {"2:3:4", 0, 0}};
  for (const auto& c : cases) {
    auto fault = qv::spooler::ParseWriteFault(c.text);
    if (c.nth == 0) {
      EXPECT_FALSE(fault) << c.text;
      continue;
    }
    ASSERT_TRUE(fault) << c.text;
    EXPECT_EQ(fault->nth, c.nth) << c.text;
    // A missing byte count is turned into -1 so that it can be told apart from a count of 0.
    EXPECT_EQ(fault->takes ? static_cast<long long>(*fault->takes) : -1, c.takes) << c.text;
  }
}

}  // namespace
