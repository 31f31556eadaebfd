#include "render/engine/sink/output_sink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/registry/registry.h"
#include "render/engine/sink/retry_box.h"
#include "render/engine/sink/tests/sink_fixture.h"
#include "render/engine/sink/work_file_registry.h"

namespace qv::test {
namespace {

// Every WritePrinter the sink makes, as the spooler would see it.
std::vector<std::string> g_printerWrites;

BOOL RecordingWrite(HANDLE, LPVOID data, DWORD size, LPDWORD written) {
  g_printerWrites.emplace_back(static_cast<const char*>(data), size);
  *written = size;
  return TRUE;
}

std::string Bytes(std::size_t count, char seed) {
  std::string bytes(count, '\0');
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>(seed + i % 23);
  return bytes;
}

struct SinkDeleter {
  void operator()(OutputSink* sink) const { DestroyOutputSink(sink); }
};
using SinkPtr = std::unique_ptr<OutputSink, SinkDeleter>;

class OutputSinkTest : public SinkTest {
 protected:
  SinkPtr OpenOnFakePrinter() {
    g_printerWrites.clear();
    SinkPtr sink(CreateOutputSink(module_));
    sink->printerWrite = &RecordingWrite;
    EXPECT_EQ(OpenOutputSink(sink.get(), reinterpret_cast<HANDLE>(0x1234)), 0);
    return sink;
  }
  SinkPtr OpenOnJob() {
    SinkPtr sink(CreateOutputSink(module_));
    EXPECT_EQ(OpenOutputSink(sink.get(), StartJob()), 0);
    return sink;
  }
  static int32_t Write(OutputSink* sink, const std::string& bytes) {
    return SinkWrite(sink, static_cast<uint32_t>(bytes.size()), bytes.data());
  }
  static std::vector<std::size_t> Sizes() {
    std::vector<std::size_t> sizes;
    for (const auto& write : g_printerWrites) sizes.push_back(write.size());
    return sizes;
  }
};

// Small writes wait in the buffer; one that does not fit flushes it and goes out whole, in pieces of
// at most 1,000,000 bytes, and nothing overtakes what was written before.
TEST_F(OutputSinkTest, BufferHoldsUpTo2048BytesAndLargerWritesGoOutDirectly) {
  struct Case {
    const char* what;
    std::vector<std::size_t> writes;
    std::vector<std::size_t> beforeFlush;  // WritePrinter sizes before the final flush
    std::vector<std::size_t> afterFlush;
  };
  const Case cases[] = {
      {"2,048 into an empty buffer", {2048}, {}, {2048}},
      {"2,049 into an empty buffer", {2049}, {2049}, {2049}},
      {"filling it exactly", {2000, 48}, {}, {2048}},
      {"one byte too many", {2000, 49}, {2000, 49}, {2000, 49}},
      {"small after large", {3000, 10}, {3000}, {3000, 10}},
      {"2.5 MB", {2500000}, {1000000, 1000000, 500000}, {1000000, 1000000, 500000}},
  };
  for (const auto& c : cases) {
    SinkPtr sink = OpenOnFakePrinter();
    std::string all;
    char seed = 'a';
    for (std::size_t size : c.writes) {
      const std::string bytes = Bytes(size, seed++);
      all += bytes;
      EXPECT_EQ(Write(sink.get(), bytes), static_cast<int32_t>(size)) << c.what;
    }
    EXPECT_EQ(Sizes(), c.beforeFlush) << c.what;
    EXPECT_EQ(SinkFlush(sink.get()), 0);
    EXPECT_EQ(Sizes(), c.afterFlush) << c.what;
    EXPECT_EQ(std::accumulate(g_printerWrites.begin(), g_printerWrites.end(), std::string()), all) << c.what;
    EXPECT_EQ(sink->fill, 0u);
  }
}

// The QNT writers' writes, inline into the buffer while it has room, keep their place among the
// sink's own writes; a closed sink takes none, and a recorded group's unsent bytes go with it.
TEST_F(OutputSinkTest, TheWritersInlineWritesKeepTheirOrderAndEndWithTheSink) {
  SinkPtr sink = OpenOnFakePrinter();
  render::ByteSink& writers = *sink;
  auto put = [&](const std::string& bytes) {
    return writers.WriteBytes(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
  };
  EXPECT_EQ(put("AB"), 0);
  EXPECT_EQ(put("CD"), 0);
  EXPECT_EQ(Write(sink.get(), "ef"), 2);
  EXPECT_EQ(put("GH"), 0);
  EXPECT_TRUE(g_printerWrites.empty());
  const std::string large = Bytes(3000, 'k');
  EXPECT_EQ(put(large), 0);
  EXPECT_EQ(put("IJ"), 0);
  EXPECT_EQ(SinkFlush(sink.get()), 0);
  EXPECT_EQ(g_printerWrites, (std::vector<std::string>{"ABCDefGH", large, "IJ"}));
  EXPECT_EQ(sink->fill, 0u);

  ASSERT_EQ(BeginPageRange(sink.get(), 1, 2), 0);
  ASSERT_EQ(BeginPageGroup(sink.get(), 1), 0);
  EXPECT_EQ(put("lost"), 0);
  EXPECT_EQ(EndPageRange(sink.get()), 0);
  EXPECT_EQ(put("MN"), 0);
  EXPECT_EQ(CloseOutputSink(sink.get()), 0);
  EXPECT_EQ(put("x"), -1);
  EXPECT_EQ(g_printerWrites, (std::vector<std::string>{"ABCDefGH", large, "IJ", "MN"}));
}

TEST_F(OutputSinkTest, AShortSpoolerWriteFailsTheFlushAndEmptiesTheBuffer) {
  machine().SetKnob(spooler::kFaultWritePrinterKnob, "2:2");
  SinkPtr sink = OpenOnJob();
  EXPECT_EQ(Write(sink.get(), Bytes(3000, 'a')), 3000);  // the first WritePrinter
  EXPECT_EQ(Write(sink.get(), "tail"), 4);
  EXPECT_EQ(SinkFlush(sink.get()), -1);  // the second WritePrinter takes 2 of the 4 bytes
  EXPECT_EQ(sink->fill, 0u);
  EXPECT_EQ(SinkFlush(sink.get()), 0);  // nothing left to send
  EXPECT_EQ(JobBytes(), Bytes(3000, 'a') + "ta");
}

// The job's last bytes (the trailer) sit in the buffer until the sink closes: a failed last flush
// must fail the close, or the job would count as good without them.
TEST_F(OutputSinkTest, CloseAnswersTheLastFlush) {
  struct Case {
    const char* fault;
    int32_t result;
  };
  for (const Case& c : {Case{"", 0}, Case{"1", -1}, Case{"1:3", -1}}) {
    machine().SetKnob(spooler::kFaultWritePrinterKnob, c.fault);
    SinkPtr sink = OpenOnJob();
    EXPECT_EQ(Write(sink.get(), "@PJL EOJ\r\n"), 10);
    EXPECT_EQ(CloseOutputSink(sink.get()), c.result) << c.fault;
    EXPECT_EQ(sink->mode, kSinkClosed);
    EXPECT_EQ(sink->handle, nullptr);
    EXPECT_EQ(Write(sink.get(), "x"), -1);  // closed
    EXPECT_EQ(CloseOutputSink(sink.get()), 0);
    EndDocPrinter(printer_);
    ClosePrinter(printer_);
    printer_ = nullptr;
  }
}

TEST_F(OutputSinkTest, RefusesBadInput) {
  SinkPtr closed(CreateOutputSink(module_));
  SinkPtr sink = OpenOnFakePrinter();
  struct Case {
    const char* what;
    int32_t result;
  };
  const Case cases[] = {
      {"a closed sink", SinkWrite(closed.get(), 4, "abcd")},
      {"no sink", SinkWrite(nullptr, 4, "abcd")},
      {"null data", SinkWrite(sink.get(), 4, nullptr)},
      {"more than 2 GB", SinkWrite(sink.get(), 0x80000001u, "abcd")},
      {"an unknown mode", SetSinkMode(sink.get(), 6)},
      {"a null host handle", OpenOutputSink(closed.get(), nullptr)},
      {"a file copy from a closed sink", SwitchToFileCopy(closed.get(), u"C:\\copy.prn")},
      {"ending a copy never begun", EndFileCopy(sink.get())},
      {"a slot outside any range", WritePageSlot(sink.get(), 0, kPageSlotSize, Bytes(116, 'a').data())},
      {"a group outside any range", BeginPageGroup(sink.get(), 0)},
      {"a record outside a group", WritePageRecord(sink.get(), 1, 0, nullptr)},
      {"reading a group of no range", BeginGroupRead(sink.get(), 0)},
      {"an empty range", BeginPageRange(sink.get(), 0, 0)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, -1) << c.what;
  EXPECT_EQ(SinkWrite(sink.get(), 0, nullptr), 0);
  EXPECT_EQ(sink->mode, kSinkPrinter);
  EXPECT_EQ(SinkFlush(sink.get()), 0);
  EXPECT_TRUE(g_printerWrites.empty());
}

TEST_F(OutputSinkTest, FileModesCopyOrDivertTheStream) {
  SinkPtr sink = OpenOnFakePrinter();
  ASSERT_EQ(Write(sink.get(), "head,"), 5);
  // A copy to a file: both get the bytes from here on.
  ASSERT_EQ(SwitchToFileCopy(sink.get(), u"C:\\copy.prn"), 0);
  EXPECT_EQ(sink->mode, kSinkPrinterAndFile);
  ASSERT_EQ(Write(sink.get(), "both,"), 5);
  ASSERT_EQ(Write(sink.get(), Bytes(3000, 'a')), 3000);
  ASSERT_EQ(EndFileCopy(sink.get()), 0);
  EXPECT_EQ(sink->mode, kSinkPrinter);
  EXPECT_EQ(SwitchToFileCopy(sink.get(), u"C:\\Missing\\copy.prn"), -1);
  // The file alone, appended to.
  uint32_t size = 0;
  ASSERT_EQ(OpenSinkFile(sink.get(), u"C:\\copy.prn", &size, false), 0);
  EXPECT_EQ(size, 3005u);
  EXPECT_EQ(SwitchToFileCopy(sink.get(), u"C:\\other.prn"), -1);  // only from mode 1
  ASSERT_EQ(Write(sink.get(), "only"), 4);
  ASSERT_EQ(CloseSinkFile(sink.get(), &size), 0);
  EXPECT_EQ(size, 3009u);
  ASSERT_EQ(Write(sink.get(), ",tail"), 5);
  ASSERT_EQ(SinkFlush(sink.get()), 0);
  EXPECT_EQ(MachineFile(u"C:\\copy.prn"), "both," + Bytes(3000, 'a') + "only");
  // Created anew, a file starts empty.
  ASSERT_EQ(OpenSinkFile(sink.get(), u"C:\\copy.prn", &size, true), 0);
  EXPECT_EQ(size, 0u);
  ASSERT_EQ(Write(sink.get(), "new"), 3);
  ASSERT_EQ(CloseOutputSink(sink.get()), 0);
  EXPECT_EQ(MachineFile(u"C:\\copy.prn"), "new");
  EXPECT_EQ(std::accumulate(g_printerWrites.begin(), g_printerWrites.end(), std::string()),
            "head,both," + Bytes(3000, 'a') + ",tail");
}

// A failed write to the copy file asks the user: OK writes the rest, Cancel or a box that cannot be
// shown fails the write, and nothing is written twice.
TEST_F(OutputSinkTest, AFailedFileWriteAsksTheUser) {
  struct Case {
    const char* fault;
    const char* answers;
    bool direct;  // a write past the buffer, else a flush
    int32_t result;
    std::size_t boxes;
  };
  const Case cases[] = {
      {"copy.prn:1", "IDOK", false, 0, 1},      {"copy.prn:1:2", "IDOK", false, 0, 1},
      {"copy.prn:1", "IDCANCEL", false, -1, 1}, {"copy.prn:1", "0", false, -1, 1},
      {"copy.prn:1", "IDOK,IDOK", true, 0, 1},  {"copy.prn:1:100", "IDCANCEL", true, -1, 1},
  };
  for (const auto& c : cases) {
    user::Recorder::Clear();
    user::Recorder::SetMessageBoxScript(c.answers);
    SinkPtr sink = OpenOnFakePrinter();
    machine().SetKnob(kFaultWriteFileKnob, c.fault);
    ASSERT_EQ(SwitchToFileCopy(sink.get(), u"C:\\copy.prn"), 0);
    sink->messageId = kCopyFileBoxTextId;
    const std::string bytes = c.direct ? Bytes(3000, 'a') : std::string("abcdef");
    int32_t result = Write(sink.get(), bytes);
    if (!c.direct) {
      ASSERT_EQ(result, 6);
      result = SinkFlush(sink.get());
    } else if (result > 0) {
      result = 0;
    }
    EXPECT_EQ(result, c.result) << c.fault << " " << c.answers;
    machine().ClearKnob(kFaultWriteFileKnob);
    CloseSinkFile(sink.get(), nullptr);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.boxes) << c.fault << " " << c.answers;
    EXPECT_EQ(boxes[0].texts[0],
              u"The copy of this job cannot be written to its folder.\n\nClick OK to try again, or "
              u"Cancel to stop printing.");
    // The caption is cut to 31 characters for a direct write, to 255 for a flush.
    EXPECT_EQ(boxes[0].texts[1],
              c.direct ? u"Print Output - the Job Cannot B" : u"Print Output - the Job Cannot Be Written");
    EXPECT_EQ(boxes[0].flags, 0x10041);
    const std::string file = MachineFile(u"C:\\copy.prn").value_or("?");
    if (c.result == 0) {
      EXPECT_EQ(file, bytes) << c.fault << " " << c.answers;
    }
    EXPECT_EQ(std::accumulate(g_printerWrites.begin(), g_printerWrites.end(), std::string()), bytes);
  }
}

TEST_F(OutputSinkTest, ASecondJobTakesTheBytesUntilItIsClosed) {
  SinkPtr sink = OpenOnJob();
  ASSERT_EQ(Write(sink.get(), "first"), 5);
  ASSERT_EQ(OpenSecondPrinterJob(sink.get(), printer_, u"Fax 1"), 0);
  ASSERT_EQ(Write(sink.get(), "second"), 6);
  ASSERT_EQ(CloseSecondPrinterJob(sink.get()), 0);
  EXPECT_EQ(sink->mode, kSinkClosed);
  EXPECT_EQ(JobBytes(), "first");
  const auto jobs = spooler::ListJobs();
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].document, u"Fax 1");
  std::ifstream in(spooler::SpoolFilePath(jobs[1].id), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "second");
  EXPECT_EQ(CloseSecondPrinterJob(sink.get()), -1);
}

// A recorded range: raw bytes and records of two groups come back byte for byte, a group without
// records reads as raw bytes only, and the tables grow past their first capacity.
TEST_F(OutputSinkTest, RecordedGroupsReadBackByteForByte) {
  SinkPtr sink = OpenOnFakePrinter();
  ASSERT_EQ(BeginPageRange(sink.get(), 5, 1), 0);
  const std::u16string workFile = sink->pageWorkFile.path;
  EXPECT_FALSE(ListRegisteredWorkFiles(kDefaultWorkFileRegistryBase).empty());
  const std::string begin = Bytes(60, 'b'), transform = Bytes(72, 't'), big = Bytes(2100, 'g');

  EXPECT_EQ(BeginPageGroup(sink.get(), 6), -1);  // not the range's next slot
  ASSERT_EQ(BeginPageGroup(sink.get(), 5), 0);
  EXPECT_EQ(sink->mode, kSinkPageWorkFile);
  ASSERT_EQ(Write(sink.get(), "raw0"), 4);
  ASSERT_EQ(WritePageRecord(sink.get(), 0, 60, begin.data()), 0);
  ASSERT_EQ(Write(sink.get(), big), 2100);
  ASSERT_EQ(WritePageRecord(sink.get(), 3, 72, transform.data()), 0);
  ASSERT_EQ(WritePageRecord(sink.get(), 1, 0, nullptr), 0);
  ASSERT_EQ(Write(sink.get(), "end"), 3);
  const std::string slot = Bytes(kPageSlotSize, 's');
  ASSERT_EQ(WritePageSlot(sink.get(), 5, kPageSlotSize, slot.data()), 0);
  EXPECT_EQ(WritePageSlot(sink.get(), 5, 115, slot.data()), -1);
  ASSERT_EQ(EndPageGroup(sink.get()), 0);
  EXPECT_EQ(sink->mode, kSinkPrinter);

  ASSERT_EQ(BeginPageGroup(sink.get(), 6), 0);  // beyond the first capacity: the tables grow
  ASSERT_EQ(Write(sink.get(), "only raw bytes"), 14);
  ASSERT_EQ(EndPageGroup(sink.get()), 0);
  EXPECT_TRUE(g_printerWrites.empty());  // all of it went to the page work file

  struct Piece {
    int kind;  // -1 raw bytes
    std::string bytes;
  };
  auto replay = [&](uint16_t slot) {
    std::vector<Piece> pieces;
    EXPECT_EQ(BeginGroupRead(sink.get(), slot), 0);
    for (int guard = 0; guard < 100; ++guard) {
      char buffer[1024];
      int32_t n;
      std::string raw;
      while ((n = ReadGroupBytes(sink.get(), sizeof(buffer), buffer)) > 0) raw.append(buffer, n);
      EXPECT_EQ(n, 0);
      if (!raw.empty()) pieces.push_back({-1, raw});
      PageWorkFileRecord header;
      const int32_t status = ReadRecordHeader(sink.get(), &header);
      if (status == kCursorGroupEnd) break;
      EXPECT_EQ(status, 0);
      if (status != 0) break;
      std::string data(header.length, '\0');
      // The transform record is followed by the next header at once: no read may pass it.
      if (header.kind == 3) {
        EXPECT_EQ(ReadRecordData(sink.get(), header.length + 1u, buffer), -1);
      }
      EXPECT_EQ(ReadRecordData(sink.get(), header.length, data.data()), header.length);
      pieces.push_back({header.kind, data});
    }
    return pieces;
  };
  const auto first = replay(5);
  ASSERT_EQ(first.size(), 6u);
  const std::vector<int> kinds = {-1, 0, -1, 3, 1, -1};
  const std::vector<std::string> bytes = {"raw0", begin, big, transform, "", "end"};
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].kind, kinds[i]) << i;
    EXPECT_EQ(first[i].bytes, bytes[i]) << i;
  }
  const auto second = replay(6);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].kind, -1);
  EXPECT_EQ(second[0].bytes, "only raw bytes");
  uint8_t group[kPageGroupEntrySize];
  ASSERT_EQ(ReadElement(&sink->groups, 1, group, kPageGroupEntrySize), 0);
  EXPECT_EQ(LoadLE<int32_t>(group + 8), -1);  // no first record

  std::string out(kPageSlotSize, '\0');
  ASSERT_EQ(ReadPageSlot(sink.get(), 5, kPageSlotSize, out.data()), 0);
  EXPECT_EQ(out, slot);
  ASSERT_EQ(ReadPageSlot(sink.get(), 6, kPageSlotSize, out.data()), 0);
  EXPECT_EQ(out, std::string(kPageSlotSize, '\0'));  // a new group's slot starts clear
  EXPECT_EQ(ReadPageSlot(sink.get(), 7, kPageSlotSize, out.data()), -1);
  EXPECT_EQ(ReadPageSlot(sink.get(), 4, kPageSlotSize, out.data()), -1);
  EXPECT_EQ(ReadPageSlot(sink.get(), 5, 115, out.data()), -1);
  EXPECT_EQ(BeginGroupRead(sink.get(), 7), -1);

  ASSERT_EQ(EndPageRange(sink.get()), 0);
  EXPECT_FALSE(MachineFile(workFile));
  EXPECT_TRUE(ListRegisteredWorkFiles(kDefaultWorkFileRegistryBase).empty());
  EXPECT_FALSE(IsPageWorkFileOpen(sink.get()));
}

// A sink destroyed in the middle of a range leaves its page work file registered, for the next
// job's clean-up; that clean-up runs at the first open of a sink.
TEST_F(OutputSinkTest, ALeftWorkFileIsRemovedByTheNextJob) {
  std::u16string left;
  {
    SinkPtr sink = OpenOnFakePrinter();
    ASSERT_EQ(BeginPageRange(sink.get(), 0, 2), 0);
    left = sink->pageWorkFile.path;
  }
  EXPECT_TRUE(MachineFile(left));
  ASSERT_EQ(ListRegisteredWorkFiles(kDefaultWorkFileRegistryBase).size(), 1u);
  SinkPtr next = OpenOnFakePrinter();
  EXPECT_FALSE(MachineFile(left));
  EXPECT_TRUE(ListRegisteredWorkFiles(kDefaultWorkFileRegistryBase).empty());
}

// Whatever the order of the calls, buffered bytes and an open file are never dropped: an open sink
// refuses a second open, a second job does not start from a file mode, and the close closes a file
// in any mode.
TEST_F(OutputSinkTest, NeitherBufferedBytesNorAFileAreDropped) {
  SinkPtr sink = OpenOnFakePrinter();
  ASSERT_EQ(Write(sink.get(), "kept,"), 5);
  EXPECT_EQ(OpenOutputSink(sink.get(), reinterpret_cast<HANDLE>(0x5678)), -1);
  EXPECT_EQ(sink->handle, reinterpret_cast<HANDLE>(0x1234));
  ASSERT_EQ(SwitchToFileCopy(sink.get(), u"C:\\copy.prn"), 0);
  ASSERT_EQ(Write(sink.get(), "copy"), 4);
  EXPECT_EQ(OpenSecondPrinterJob(sink.get(), reinterpret_cast<HANDLE>(0x9999), u"Fax 1"), -1);
  EXPECT_EQ(sink->mode, kSinkPrinterAndFile);
  EXPECT_EQ(OpenOutputSink(sink.get(), reinterpret_cast<HANDLE>(0x5678)), -1);
  ASSERT_EQ(SetSinkMode(sink.get(), kSinkClosed), 0);  // flushes; the file stays attached
  EXPECT_EQ(sink->mode, kSinkClosed);
  EXPECT_EQ(OpenOutputSink(sink.get(), reinterpret_cast<HANDLE>(0x5678)), -1);
  EXPECT_EQ(CloseOutputSink(sink.get()), 0);
  EXPECT_EQ(sink->fileHandle, INVALID_HANDLE_VALUE);
  EXPECT_EQ(MachineFile(u"C:\\copy.prn"), "copy");
  EXPECT_EQ(std::accumulate(g_printerWrites.begin(), g_printerWrites.end(), std::string()), "kept,copy");
  EXPECT_EQ(OpenOutputSink(sink.get(), reinterpret_cast<HANDLE>(0x5678)), 0);
}

// A second job is started only once the bytes before it went out: a caller told of a failure never
// has a job to close. Its close answers a failed last write.
TEST_F(OutputSinkTest, ASecondJobStartsOnlyAfterTheBytesBeforeIt) {
  machine().SetKnob(spooler::kFaultWritePrinterKnob, "1");
  SinkPtr sink = OpenOnJob();
  ASSERT_EQ(Write(sink.get(), "first"), 5);
  EXPECT_EQ(OpenSecondPrinterJob(sink.get(), printer_, u"Fax 1"), -1);
  EXPECT_EQ(spooler::ListJobs().size(), 1u);
  EXPECT_EQ(sink->handle, printer_);
  ASSERT_EQ(OpenSecondPrinterJob(sink.get(), printer_, u"Fax 2"), 0);  // nothing left to send
  EXPECT_EQ(spooler::ListJobs().size(), 2u);
  ASSERT_EQ(Write(sink.get(), "second"), 6);
  EXPECT_EQ(CloseSecondPrinterJob(sink.get()), -1);  // the second job's first write fails too
  EXPECT_EQ(sink->mode, kSinkClosed);
  EXPECT_EQ(sink->handle, nullptr);
}

// A group that cannot be closed properly still ends: later bytes go to the printer, not into the
// page work file; a range ended while a group is open drops the group's unflushed bytes.
TEST_F(OutputSinkTest, AGroupAlwaysEnds) {
  SinkPtr sink = OpenOnFakePrinter();
  ASSERT_EQ(BeginPageRange(sink.get(), 0, 2), 0);
  ASSERT_EQ(BeginPageGroup(sink.get(), 0), 0);
  ASSERT_EQ(Write(sink.get(), "group"), 5);
  FreeElementTable(&sink->groups);  // a damaged group table
  EXPECT_EQ(EndPageGroup(sink.get()), -1);
  EXPECT_EQ(sink->mode, kSinkPrinter);
  EXPECT_EQ(sink->recordWriter.state, 0);
  ASSERT_EQ(Write(sink.get(), "after,"), 6);
  ASSERT_EQ(SinkFlush(sink.get()), 0);

  ASSERT_EQ(BeginPageRange(sink.get(), 0, 2), 0);
  const std::u16string workFile = sink->pageWorkFile.path;
  ASSERT_EQ(BeginPageGroup(sink.get(), 0), 0);
  ASSERT_EQ(Write(sink.get(), "lost"), 4);
  EXPECT_EQ(EndPageRange(sink.get()), 0);
  EXPECT_EQ(sink->mode, kSinkPrinter);
  EXPECT_FALSE(MachineFile(workFile));
  ASSERT_EQ(Write(sink.get(), "printed"), 7);
  ASSERT_EQ(CloseOutputSink(sink.get()), 0);
  EXPECT_EQ(std::accumulate(g_printerWrites.begin(), g_printerWrites.end(), std::string()), "after,printed");
  EXPECT_TRUE(ListRegisteredWorkFiles(kDefaultWorkFileRegistryBase).empty());
}

// A sink opened again for the next job deletes the page work file of a range its last job left.
TEST_F(OutputSinkTest, OpeningAgainDeletesTheRangeLeftBehind) {
  SinkPtr sink = OpenOnFakePrinter();
  ASSERT_EQ(BeginPageRange(sink.get(), 0, 2), 0);
  const std::u16string left = sink->pageWorkFile.path;
  ASSERT_EQ(CloseOutputSink(sink.get()), 0);
  EXPECT_TRUE(MachineFile(left));
  ASSERT_EQ(OpenOutputSink(sink.get(), reinterpret_cast<HANDLE>(0x1234)), 0);
  EXPECT_FALSE(MachineFile(left));
  EXPECT_FALSE(IsPageWorkFileOpen(sink.get()));
  EXPECT_TRUE(ListRegisteredWorkFiles(kDefaultWorkFileRegistryBase).empty());
}

TEST_F(OutputSinkTest, PageSlotFieldsLieAtTheirOffsets) {
  PageSlot slot;
  for (uint32_t i = 0; i < kSlotPaperBlockSize; ++i) slot.paperBlock[i] = static_cast<uint8_t>(i + 1);
  slot.orientation = 0x01020304;
  for (uint32_t i = 0; i < kSlotColourSetSize; ++i) slot.colourSet[i] = static_cast<uint8_t>(0x80 + i);
  slot.colourMode = 2;
  uint8_t bytes[kPageSlotSize] = {};
  StorePageSlot(bytes, slot);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[31], 32);
  EXPECT_EQ(LoadLE<uint32_t>(bytes + 32), 0x01020304u);
  EXPECT_EQ(bytes[36], 0x80);
  EXPECT_EQ(bytes[111], 0x80 + 75);
  EXPECT_EQ(LoadLE<uint32_t>(bytes + 112), 2u);
  const PageSlot back = LoadPageSlot(bytes);
  EXPECT_EQ(std::memcmp(&back.paperBlock, &slot.paperBlock, kSlotPaperBlockSize), 0);
  EXPECT_EQ(std::memcmp(&back.colourSet, &slot.colourSet, kSlotColourSetSize), 0);
  EXPECT_EQ(back.orientation, slot.orientation);
  EXPECT_EQ(back.colourMode, slot.colourMode);
}

}  // namespace
}  // namespace qv::test
