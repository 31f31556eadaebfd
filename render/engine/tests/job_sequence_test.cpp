// A job through the document and page entries, as the spooler receives it: the bytes handed to the
// printer are read back with the device's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/device/qnt_reader.h"
#include "platform/kernel/files.h"
#include "platform/kernel/modules.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/recorder.h"
#include "render/engine/font_substitution.h"
#include "render/engine/form_registration.h"
#include "render/engine/group_replay.h"
#include "render/engine/image_spool.h"
#include "render/engine/job_info.h"
#include "render/engine/job_sequence.h"
#include "render/engine/page_framing.h"
#include "render/engine/page_pipeline.h"
#include "render/engine/raster_image.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_engine.h"
#include "render/engine/sheet_layout.h"
#include "render/engine/sink/work_file.h"
#include "render/engine/tests/drawing_fixture.h"
#include "render/plugin/devicedata/ddd_body_reader.h"
#include "render/plugin/support/plugin_state.h"

namespace {

constexpr char kHeader[] = "\x1B%-12345X@PJL ENTER LANGUAGE=QNT\n";

// What reached the printer, and which of its writes fail (counted from 1; 0 for none, -1 for all).
struct Printer {
  std::string bytes;
  int calls = 0;
  int failing = 0;
};
Printer g_printer;

BOOL CapturePrinterWrite(HANDLE, LPVOID data, DWORD size, LPDWORD written) {
  ++g_printer.calls;
  if (g_printer.failing == -1 || g_printer.failing == g_printer.calls) {
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  g_printer.bytes.append(static_cast<const char*>(data), size);
  *written = size;
  return TRUE;
}

bool g_headerFails = false;  // the job-control header cannot be built
std::vector<LONG> g_headerBooklets;  // the booklet face count of each header built

BOOL BuildHeader(RenderPdevOwner*, BYTE** buffer, DWORD* size, BOOL, LONG booklet) {
  if (g_headerFails) return FALSE;
  g_headerBooklets.push_back(booklet);
  *size = sizeof kHeader - 1;
  *buffer = new BYTE[*size];
  std::copy(kHeader, kHeader + *size, *buffer);
  return TRUE;
}
BOOL FreeHeader(BYTE* buffer) {
  delete[] buffer;
  return TRUE;
}
const RenderOwnerServices kServices = {BuildHeader, FreeHeader, nullptr, nullptr};

int g_monitorSends = 0;
const JobMonitorOps kCountingMonitor = {[](DWORD) { return ++g_monitorSends, 1; }, [](DWORD) {}};

// The sample's Letter page at 600 dpi, duplex long edge, monochrome, automatic paper source.
struct Job {
  DEVOBJ devobj{};
  RenderPdevOwner owner;
  SURFOBJ surface{};
  qv::render::test::FakeDevice device{{{8205, 0x01020013}, {20, 600}, {348, 600}, {13, 7}, {16, 2}, {12, 1},
                                       {270, 1}, {295, 1}, {1293, 0}, {1294, 0}}};
  RenderPdev* record = nullptr;

  Job() {
    g_printer = Printer{};
    g_headerFails = false;
    g_headerBooklets.clear();
    g_monitorSends = 0;
    SetJobMonitorOps(&kCountingMonitor);
    devobj.pdevOEM = &owner;
    surface.dhpdev = &devobj;
    owner.device = &device;
    owner.services = &kServices;
    record = NewRenderPdev(&owner);
    owner.renderPdev = record;
    record->printer = reinterpret_cast<HANDLE>(0x5A);
    record->pagePaper.width = MicronsToInternalUnits(215900);
    record->pagePaper.height = MicronsToInternalUnits(279400);
    record->pagePaper.imageable[2] = record->pagePaper.width;
    record->pagePaper.imageable[3] = record->pagePaper.height;
  }
  ~Job() {
    DrvDisablePDEVImpl(record);
    SetJobMonitorOps(nullptr);
  }
  BOOL StartDoc(const char16_t* name = u"report") {
    const BOOL started = DrvStartDocImpl(&surface, const_cast<LPWSTR>(name), 3);
    if (record->output.sink) record->output.sink->printerWrite = CapturePrinterWrite;
    return started;
  }
  // A drawing that leaves the page as it is: it only starts the page.
  BOOL Draw() {
    RECTL rect{0, 0, 1, 1};
    return DrvBitBltImpl(&surface, 0, 0, 0, 0, &rect, 0, 0, 0, 0, 0xAAAA);
  }
  BOOL Page() { return DrvStartPageImpl(&surface) && DrvSendPageImpl(&surface); }
  BOOL EndDoc(FLONG flags = 0) { return DrvEndDocImpl(&surface, flags); }

  // The records after the header, "kind" or "EP text" for job-log comments (their times left out).
  static std::vector<std::string> Records() {
    const std::vector<uint8_t> bytes(g_printer.bytes.begin(), g_printer.bytes.end());
    const qv::device::QntReading reading = qv::device::ReadQntJob(bytes);
    std::vector<std::string> out;
    for (const qv::device::QntRecord& r : reading.records) {
      if (r.kind == "uel" || (r.kind == "pjl" && r.fields.find("QVJOBINFO") == std::string::npos)) continue;
      std::string line = r.kind;
      // Texts come as text="..."; the job log's own quotes inside are escaped.
      std::string text = r.fields.size() > 7 ? r.fields.substr(6, r.fields.size() - 7) : std::string();
      if (r.kind == "EP") {
        const std::size_t ms = text.find("ms]");
        line += " " + (ms == std::string::npos ? text : text.substr(ms + 3, text.size() - ms - 5));
      } else if (r.kind == "pjl") {
        line = text.substr(text.find("QVJOBINFO ") + 10);
      } else if (r.kind == "error") {
        line += " " + r.fields;
      }
      out.push_back(line);
    }
    if (!reading.ok) out.push_back("unreadable");
    return out;
  }
};

class JobSequenceTest : public qv::test::MachineTest {};

using Lines = std::vector<std::string>;

const Lines kPage = {"Ec", "AA", "EP StartPage", "Aa", "FF", "AI", "EP EndPage of Logical", "FB", "ED",
                     "EP EndPage of Physical"};

Lines Concat(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(JobSequenceTest, AJobComesOutBetweenItsPrologueAndItsTrailer) {
  Job job;
  ASSERT_TRUE(job.StartDoc());
  EXPECT_TRUE(g_printer.bytes.empty()) << "nothing goes out before the first page";
  ASSERT_TRUE(job.Page());
  ASSERT_TRUE(job.Page());
  ASSERT_TRUE(job.EndDoc());
  Lines records = Job::Records();
  ASSERT_GT(records.size(), 30u);
  // The job log opens with the time, the document and the port (none for this printer).
  EXPECT_NE(records[4].find("][report][]"), std::string::npos) << records[4];
  records[4] = "EP";
  EXPECT_EQ(Lines(records.begin(), records.begin() + 6),
            Lines({"version", "version", "EA", "FA", "EP", "EP [PF06041901][DRV-WIN2000]"}));
  EXPECT_EQ(Lines(records.begin() + 6, records.begin() + 26), Concat({kPage, kPage}));
  EXPECT_EQ(Lines(records.begin() + 26, records.begin() + 28), Lines({"EP EndJob", "EB"}));
  const Lines info(records.begin() + 28, records.end());
  EXPECT_EQ(info.front(), "VERSION=1.2.0");
  EXPECT_EQ(info.back(), "END");
  const std::string eoj = "\n@PJL EOJ\n";
  EXPECT_EQ(g_printer.bytes.rfind(eoj), g_printer.bytes.size() - eoj.size()) << "the trailer ends the job";
  EXPECT_NE(std::find(info.begin(), info.end(), "PAGEINFO=SIZE[*215.9X279.4]:MODE[MONOCHROME]:INTRAY[0]:DUPLEX[DUPLEX]"),
            info.end())
      << "a paper without a size code is a custom size";
  EXPECT_NE(std::find(info.begin(), info.end(), "ESTIMATEDSHEETS=1"), info.end()) << "two faces of one sheet";
  EXPECT_EQ(g_monitorSends, 0) << "no job-monitor record was set";
}

TEST_F(JobSequenceTest, HowTheJobEndsDecidesWhatFollowsItsPages) {
  const struct {
    const char* name;
    std::function<void(Job&)> script;
    Lines tail;  // the last records before the job information, or all of them
  } cases[] = {
      {"a job without pages writes nothing", [](Job& j) { j.EndDoc(); }, {}},
      {"an abort after one page ends before 'EB'",
       [](Job& j) { j.Page(), j.EndDoc(ED_ABORTDOC); },
       {"FB", "ED", "EP EndPage of Physical", "error why=\"the stream ends before 'EB'\"", "unreadable"}},
      {"EndDoc inside a page ends it first",
       [](Job& j) { DrvStartPageImpl(&j.surface), j.Draw(), j.EndDoc(); },
       {"EP EndJob without EndPage", "EP EndPage of Logical", "FB", "ED",
        "EP EndPage of Physical", "EP EndJob", "EB"}},
  };
  for (const auto& c : cases) {
    Job job;
    ASSERT_TRUE(job.StartDoc()) << c.name;
    c.script(job);
    Lines records = Job::Records();
    const auto eb = std::find(records.begin(), records.end(), "EB");
    if (eb != records.end()) records.erase(eb + 1, records.end());
    if (c.tail.empty()) {
      EXPECT_TRUE(g_printer.bytes.empty()) << c.name;
      continue;
    }
    ASSERT_GE(records.size(), c.tail.size()) << c.name;
    EXPECT_EQ(Lines(records.end() - static_cast<long>(c.tail.size()), records.end()), c.tail) << c.name;
  }
}

// No outside filter is ever there for an external-filter job (attribute 1343): its end fails, the
// job monitor is not told, and its output is not closed as a whole job (no trailer reaches the
// printer).
TEST_F(JobSequenceTest, AnExternalFilterJobEndsAsFailed) {
  for (const int filter : {0, 1}) {
    Job job;
    job.device.numbers[1343] = filter;
    ASSERT_TRUE(job.StartDoc());
    ASSERT_EQ(job.record->jobSettings.externalFilter != 0, filter == 1);
    job.record->jobMonitorHandle = 9;
    ASSERT_TRUE(job.Page());
    EXPECT_EQ(job.EndDoc(), filter == 0);
    if (filter == 1) { EXPECT_EQ(g_monitorSends, 0); }
    EXPECT_EQ(g_printer.bytes.find("@PJL EOJ") != std::string::npos, filter == 0) << g_printer.bytes.size();
  }
}

// A marking job is written into its spool file, never to the printer; when the marking cannot run
// (here the device lacks the capability) the job's end fails, and the spool file goes with the job.
TEST_F(JobSequenceTest, AMarkingJobThatCannotBeMarkedFailsAndLeavesNoSpoolFile) {
  Job job;
  job.device.numbers[1339] = 1;
  qv::render::DocumentBlocks blocks;
  blocks.first = {1, 2, 3, 4};
  blocks.second = {5, 6, 7, 8};
  blocks.values[0] = blocks.values[1] = 1;
  job.device.documentBlocks = blocks;
  job.device.userStrings = qv::render::JobUserStrings{};
  ASSERT_TRUE(job.StartDoc());
  ASSERT_TRUE(job.Page());
  ASSERT_TRUE(job.record->jobSettings.spoolToFile);
  job.record->jobMonitorHandle = 9;
  const std::filesystem::path temp = machine().DriveC() / "Users" / "User" / "AppData" / "Local" / "Temp";
  EXPECT_FALSE(job.EndDoc());
  EXPECT_TRUE(g_printer.bytes.empty()) << "the job's stream went into its spool file";
  EXPECT_EQ(g_monitorSends, 0);
  EXPECT_EQ(job.record->markingSpoolFile[0], 0);
  std::size_t left = 0;
  if (std::filesystem::exists(temp))
    for (const auto& entry : std::filesystem::directory_iterator(temp)) left += entry.is_regular_file();
  EXPECT_EQ(left, 0u);
}

TEST_F(JobSequenceTest, ALostTrailerFailsTheJobAndSendsNoNotification) {
  for (int failing : {0, 1}) {
    Job job;
    ASSERT_TRUE(job.StartDoc());
    job.record->jobMonitorHandle = 9;  // a record was set for this job
    g_printer.failing = failing;
    ASSERT_TRUE(job.Page());
    SetLastError(0);
    // The whole job fits the sink's buffer: its only write is the last one, at the sink's close.
    const BOOL ended = job.EndDoc();
    if (failing) {
      EXPECT_FALSE(ended);
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DISK_FULL));
      EXPECT_EQ(g_monitorSends, 0);
    } else {
      EXPECT_TRUE(ended);
      EXPECT_EQ(g_monitorSends, 1);
    }
  }
}

TEST_F(JobSequenceTest, ASinkRefusingEveryWriteAbortsTheJobOnce) {
  Job job;
  ASSERT_TRUE(job.StartDoc());
  g_printer.failing = -1;
  int pages = 0;
  for (; pages < 200 && job.Page(); ++pages) {
  }
  EXPECT_LT(pages, 200) << "a failed write ends the job";
  EXPECT_TRUE(job.record->state.flags & kJobAborted);
  EXPECT_FALSE(job.Draw());
  EXPECT_FALSE(job.EndDoc());
  EXPECT_LE(g_printer.calls, 3);
}

TEST_F(JobSequenceTest, CallsOutOfOrderAreRefusedWithoutHarm) {
  Job job;
  EXPECT_FALSE(DrvSendPageImpl(&job.surface)) << "a page before StartDoc";
  EXPECT_TRUE(job.EndDoc()) << "an EndDoc without a document only cleans up";
  ASSERT_TRUE(job.StartDoc(std::u16string(400, u'd').c_str()));
  EXPECT_EQ(std::u16string(job.record->jobSettings.documentName).size(), 260u);
  ASSERT_TRUE(job.Page());
  ASSERT_TRUE(job.EndDoc());
  const std::size_t written = g_printer.bytes.size();
  EXPECT_TRUE(job.EndDoc()) << "a second EndDoc";
  EXPECT_EQ(g_printer.bytes.size(), written);

  Job aborted;
  ASSERT_TRUE(aborted.StartDoc());
  ASSERT_TRUE(aborted.Page());
  ASSERT_TRUE(aborted.EndDoc(ED_ABORTDOC));
  EXPECT_FALSE(aborted.Draw()) << "drawing after the abort";

  // A reset inside a page is refused: the job stays whole with the old record and ends there.
  Job inside, other;
  ASSERT_TRUE(inside.StartDoc());
  ASSERT_TRUE(DrvStartPageImpl(&inside.surface));
  ASSERT_TRUE(inside.Draw());
  EXPECT_FALSE(DrvResetPDEVImpl(inside.record, other.record));
  EXPECT_EQ(other.record->output.sink, nullptr);
  EXPECT_TRUE(inside.EndDoc());
  EXPECT_NE(g_printer.bytes.find("EndJob without EndPage"), std::string::npos);
  EXPECT_TRUE(other.EndDoc());
}

// A reset between pages (an application turning its paper) lays the next page out on the new paper;
// the job's page counts go on across it.
TEST_F(JobSequenceTest, AResetBetweenPagesKeepsTheJobsCounts) {
  Job first, second;
  second.record->pagePaper.width = MicronsToInternalUnits(210000);
  second.record->pagePaper.height = MicronsToInternalUnits(297000);
  second.record->pagePaper.imageable[2] = second.record->pagePaper.width;
  second.record->pagePaper.imageable[3] = second.record->pagePaper.height;
  ASSERT_TRUE(first.StartDoc());
  ASSERT_TRUE(first.Page());
  ASSERT_TRUE(first.Page());
  ASSERT_TRUE(DrvResetPDEVImpl(first.record, second.record));
  ASSERT_TRUE(second.Page());
  ASSERT_TRUE(second.EndDoc());
  const Lines records = Job::Records();
  for (const char* line : {"PHYSICALPAGES=3", "LOGICALPAGES=3", "ESTIMATEDSHEETS=2",
                           "PAGEINFO=SIZE[*210.0X297.0]:MODE[MONOCHROME]:INTRAY[0]:DUPLEX[DUPLEX]"})
    EXPECT_NE(std::find(records.begin(), records.end(), line), records.end()) << line;
}

// The font equivalence groups: the 7-group set only for a device with the Heisei fonts and without
// the Ryobi ones.
TEST_F(JobSequenceTest, TheFontGroupSetFollowsTheDevicesFonts) {
  constexpr uint32_t kHeisei = 0x1000, kRyobi = 0x800;
  const struct {
    std::set<uint32_t> capabilities;
    int groups;  // 1 the 15-group set, 0 the 7-group set
  } cases[] = {{{}, 1}, {{kHeisei}, 0}, {{kRyobi}, 1}, {{kHeisei, kRyobi}, 1}};
  for (const auto& c : cases) {
    Job job;
    job.device.capabilities = c.capabilities;
    SelectFontGroups(1 - c.groups);
    ASSERT_TRUE(job.StartDoc());
    EXPECT_EQ(SelectedFontGroups(), c.groups) << c.capabilities.size() << " capabilities";
    job.EndDoc();
  }
  SelectFontGroups(1);
}

// Pending images go out before the page ends; images the page cannot write fail the page rather than
// vanish, and only once: the queue is empty afterwards.
TEST_F(JobSequenceTest, PendingImagesThatCannotBeWrittenFailThePage) {
  Job job;
  ASSERT_TRUE(job.StartDoc());
  ASSERT_TRUE(job.Draw());
  EXPECT_EQ(FlushPendingImages(job.record, 1), 0) << "an empty queue";
  PageImageQueue& queue = job.record->output.imageSpool->queue;
  auto* broken = new QueuedImage;
  broken->header.maskFlag = 9;  // a header no writer writes
  QueueImageAtTail(&queue, broken);
  QueueImageAtTail(&queue, new QueuedImage);
  EXPECT_FALSE(DrvSendPageImpl(&job.surface));
  EXPECT_EQ(queue.count, 0u);
  EXPECT_EQ(FlushPendingImages(job.record, 1), 0);
  job.EndDoc();
}

// A failed document leaves the device context usable: the next document on it starts clean.
TEST_F(JobSequenceTest, ADocumentAfterAFailedOneStartsClean) {
  const struct {
    const char* name;
    std::function<void(Job&)> fail;
  } cases[] = {
      {"its start refused (an unknown duplex value)",
       [](Job& j) {
         j.device.numbers[16] = 9;
         EXPECT_FALSE(j.StartDoc());
         j.device.numbers[16] = 2;
       }},
      {"its output start failed (no job-control header)",
       [](Job& j) {
         ASSERT_TRUE(j.StartDoc());
         g_headerFails = true;
         EXPECT_TRUE(DrvStartPageImpl(&j.surface));
         EXPECT_FALSE(j.Draw());
         g_headerFails = false;
       }},
  };
  for (const auto& c : cases) {
    Job job;
    c.fail(job);
    ASSERT_TRUE(job.record->flags & kDdiJobError) << c.name;
    job.EndDoc();
    g_printer = Printer{};
    ASSERT_TRUE(job.StartDoc()) << c.name;
    EXPECT_TRUE(job.Page()) << c.name;
    EXPECT_TRUE(job.EndDoc()) << c.name;
    const Lines records = Job::Records();
    EXPECT_EQ(std::count(records.begin(), records.end(), "EB"), 1) << c.name;
    EXPECT_EQ(records.back(), "END") << c.name;
  }
}

TEST_F(JobSequenceTest, TheVersionLineHoldsTheLevelWithinTheEnginesRange) {
  const struct {
    int64_t attribute;
    const char* line;
  } cases[] = {{0x01030000, "%QVQNT-2.0.19%"}, {0x01010000, "%QVQNT-1.5.1%"}, {0x01020006, "%QVQNT-2.0.6%"}};
  for (const auto& c : cases) {
    Job job;
    job.device.numbers[8205] = c.attribute;
    ASSERT_TRUE(job.StartDoc());
    ASSERT_TRUE(job.Page());
    ASSERT_TRUE(job.EndDoc());
    EXPECT_NE(g_printer.bytes.find(std::string(c.line) + "\n%WINNT-"), std::string::npos) << c.line;
  }
}

// The second version line names the Windows the job was made on, its numbers in hexadecimal; a version
// that cannot be read is written as the oldest the device knows, 5.0.
TEST_F(JobSequenceTest, TheWindowsLineNamesTheVersionOr50) {
  const struct {
    const char* windows;
    const char* line;
  } cases[] = {{"6.1.7601", "%WINNT-6.1,QNTDRV-6419.1%\n"},
               {"10.0.19045", "%WINNT-a.0,QNTDRV-6419.1%\n"},
               {"0.0.0", "%WINNT-5.0,QNTDRV-6419.1%\n"}};
  for (const auto& c : cases) {
    machine().SetKnob(qv::knob::kWindowsVersion, c.windows);
    Job job;
    ASSERT_TRUE(job.StartDoc());
    ASSERT_TRUE(job.Page());
    ASSERT_TRUE(job.EndDoc());
    EXPECT_NE(g_printer.bytes.find(c.line), std::string::npos) << c.windows;
  }
}

TEST_F(JobSequenceTest, ALongLogLineGoesOutInSeveralComments) {
  Job job;
  ASSERT_TRUE(job.StartDoc());
  ASSERT_TRUE(job.Draw());
  ASSERT_EQ(WriteJobLogComment(job.record, std::string(300, 'x'), kLogElapsed), 0);
  ASSERT_TRUE(DrvSendPageImpl(&job.surface));
  ASSERT_TRUE(job.EndDoc());
  const Lines records = Job::Records();
  std::size_t comments = 0;
  for (const std::string& r : records)
    if (r.rfind("EP", 0) == 0 && r.find("xxxx") != std::string::npos) ++comments;
  EXPECT_EQ(comments, 2u);
}

// On a double-byte code page a long log line is cut between characters, never inside one, both where
// the text is held to 260 bytes and where the line is split into comments: each comment scans as
// whole characters.
TEST_F(JobSequenceTest, ALongLogLineIsCutBetweenDoubleByteCharacters) {
  machine().SetKnob("acp", "932");
  machine().SetKnob("clock", "2026-12-13T07:00:00");  // "[0ms]": the cut falls inside a character once
  auto isLead = [](unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); };
  for (const char* lead : {"", "x"}) {
    Job job;
    ASSERT_TRUE(job.StartDoc());
    ASSERT_TRUE(job.Draw());
    std::string text = lead;
    for (int i = 0; i < 130; ++i) text += "\x82\xA0";  // a kana in code page 932
    ASSERT_EQ(WriteJobLogComment(job.record, text, kLogElapsed), 0);
    ASSERT_TRUE(job.EndDoc());
    const std::vector<uint8_t> bytes(g_printer.bytes.begin(), g_printer.bytes.end());
    int pieces = 0;
    for (const qv::device::QntRecord& r : qv::device::ReadQntJob(bytes).records) {
      if (r.kind != "EP" || r.fields.find("\\x82") == std::string::npos) continue;
      ++pieces;
      // The reader shows the bytes outside ASCII as \xNN.
      std::string raw;
      for (std::size_t i = 0; i < r.fields.size(); ++i) {
        if (r.fields.compare(i, 2, "\\x") == 0 && i + 4 <= r.fields.size()) {
          raw += static_cast<char>(std::stoi(r.fields.substr(i + 2, 2), nullptr, 16));
          i += 3;
        } else {
          raw += r.fields[i];
        }
      }
      raw.pop_back();  // the field's closing quote
      std::size_t at = 0;
      while (at < raw.size()) at += isLead(static_cast<unsigned char>(raw[at])) ? 2 : 1;
      EXPECT_EQ(at, raw.size()) << "lead \"" << lead << "\": a comment ends inside a character: " << r.fields;
    }
    EXPECT_EQ(pieces, 2) << lead;
  }
}

// The page matrix takes the application's pixels (y down from the imageable area's corner) to points
// on the paper, y up: the scale, the flip by the paper height and the move by the imageable offsets
// all in points. The imageable top lies the top offset below the paper's top edge, so pixel row 0 maps
// to the paper height less that offset, and the area stays centred on the sheet.
TEST_F(JobSequenceTest, ThePageMatrixMapsPixelsToPointsOnThePaper) {
  const struct {
    const char* name;
    int64_t dpi, orientation;
    LONG widthMicrons, heightMicrons, marginMicrons;
    float matrix[6];
  } cases[] = {
      {"Letter at 600 dpi without margins", 600, 1, 215900, 279400, 0, {0.12f, 0, 0, -0.12f, 0, 792.0f}},
      {"Letter at 600 dpi, 4.2 mm margins", 600, 1, 215900, 279400, 4200,
       {0.12f, 0, 0, -0.12f, 11.9055f, 780.0945f}},
      {"A4 landscape at 300 dpi, 5 mm margins", 300, 2, 210000, 297000, 5000,
       {0.24f, 0, 0, -0.24f, 14.1732f, 581.1024f}},
  };
  for (const auto& c : cases) {
    Job job;
    job.device.numbers[20] = c.dpi;
    job.device.numbers[7] = c.orientation;
    RenderPaperRecord& paper = job.record->pagePaper;
    paper.width = MicronsToInternalUnits(c.widthMicrons);
    paper.height = MicronsToInternalUnits(c.heightMicrons);
    paper.imageable[0] = paper.imageable[1] = MicronsToInternalUnits(c.marginMicrons);
    paper.imageable[2] = MicronsToInternalUnits(c.widthMicrons - c.marginMicrons);
    paper.imageable[3] = MicronsToInternalUnits(c.heightMicrons - c.marginMicrons);
    ASSERT_TRUE(job.StartDoc()) << c.name;
    ASSERT_TRUE(job.Page()) << c.name;
    ASSERT_TRUE(job.EndDoc()) << c.name;
    const std::vector<uint8_t> bytes(g_printer.bytes.begin(), g_printer.bytes.end());
    std::string fields;
    for (const qv::device::QntRecord& r : qv::device::ReadQntJob(bytes).records)
      if (r.kind == "Aa") fields = r.fields;
    float m[6] = {};
    ASSERT_EQ(std::sscanf(fields.c_str(), "matrix=%f,%f,%f,%f,%f,%f", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]), 6)
        << c.name << ": " << fields;
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(m[i], c.matrix[i], 0.002f) << c.name << ", value " << i << ": " << fields;
  }
}

// The page matrices the printer received ('Aa'), in order, and the number of sheet faces ('Ec').
std::vector<std::array<float, 6>> SentMatrices(int* faces) {
  const std::vector<uint8_t> bytes(g_printer.bytes.begin(), g_printer.bytes.end());
  std::vector<std::array<float, 6>> matrices;
  *faces = 0;
  for (const qv::device::QntRecord& r : qv::device::ReadQntJob(bytes).records) {
    if (r.kind == "Ec") ++*faces;
    if (r.kind != "Aa") continue;
    std::array<float, 6> m{};
    EXPECT_EQ(std::sscanf(r.fields.c_str(), "matrix=%f,%f,%f,%f,%f,%f", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]), 6)
        << r.fields;
    matrices.push_back(m);
  }
  return matrices;
}

TEST_F(JobSequenceTest, AnNupJobPutsEachPageInItsCellOfTheSheet) {
  Job job;
  job.device.numbers[295] = 4;
  job.device.numbers[16] = 1;
  ASSERT_TRUE(job.StartDoc());
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(job.Page()) << "page " << i;
  ASSERT_TRUE(job.EndDoc());
  int sheets = 0;
  const std::vector<std::array<float, 6>> matrices = SentMatrices(&sheets);
  EXPECT_EQ(sheets, 2);
  ASSERT_EQ(matrices.size(), 8u);
  // Letter without margins at 600 dpi: each page at half size (0.06 points per pixel); order 4 puts
  // cell 0 top left, then top right, bottom left, bottom right (y grows upwards in points).
  const float halfWidth = 306, halfHeight = 396;
  const float origins[4][2] = {{0, 792}, {halfWidth, 792}, {0, halfHeight}, {halfWidth, halfHeight}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(matrices[i][0], 0.06f, 1e-5f) << "page " << i;
    EXPECT_NEAR(matrices[i][3], -0.06f, 1e-5f) << "page " << i;
    EXPECT_NEAR(matrices[i][4], origins[i % 4][0], 0.01f) << "page " << i;
    EXPECT_NEAR(matrices[i][5], origins[i % 4][1], 0.01f) << "page " << i;
  }
}

TEST_F(JobSequenceTest, ALayoutValueOutsideItsListAbortsTheJobBeforeAnyPage) {
  for (const auto& [id, value] : std::vector<std::pair<uint16_t, int64_t>>{{264, 7}, {295, 3}, {263, 24}}) {
    Job job;
    job.device.numbers[id] = value;
    if (id == 263) job.device.numbers[1281] = 1;
    ASSERT_TRUE(job.StartDoc());
    EXPECT_FALSE(job.Page()) << "attribute " << id;
    EXPECT_TRUE(job.record->state.flags & kJobAborted) << "attribute " << id;
    EXPECT_FALSE(job.EndDoc()) << "attribute " << id;
    const Lines records = Job::Records();
    EXPECT_EQ(std::count(records.begin(), records.end(), "Ec"), 0) << "attribute " << id;
  }
}

// A job that stops before its first page tells the caller why: a layout the imposition cannot take,
// or the user's Cancel on the warning about a colour profile that cannot be used.
TEST_F(JobSequenceTest, AJobStoppedAtItsSetUpSaysWhyInTheLastError) {
  struct Case {
    const char* what;
    std::map<uint16_t, int64_t> numbers;
    std::map<uint16_t, std::u16string> texts;
    DWORD error;
  };
  const Case cases[] = {
      {"a layout value outside its list", {{264, 7}}, {}, ERROR_INVALID_DATA},
      {"Cancel on the first profile's warning", {{286, 2}, {1303, 1}}, {{1832, u"C:\\p\\none.icc"}}, ERROR_CANCELLED},
      {"Cancel on the second profile's warning",
       {{286, 2}, {1304, 1}, {1305, 0}},
       {{1833, u"C:\\p\\none.icc"}},
       ERROR_CANCELLED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Job job;
    for (const auto& [id, value] : c.numbers) job.device.numbers[id] = value;
    job.device.texts = c.texts;
    qv::user::Recorder::SetMessageBoxScript("IDCANCEL");
    ASSERT_TRUE(job.StartDoc());
    SetLastError(0);
    EXPECT_FALSE(job.Page());
    EXPECT_EQ(GetLastError(), c.error);
    EXPECT_TRUE(job.record->state.flags & kJobAborted);
  }
}

TEST_F(JobSequenceTest, APointIsPlacedByThePageMatrixOnlyOnceOneIsSent) {
  Job job;
  ASSERT_TRUE(job.StartDoc());
  float x = 100, y = 200;
  EXPECT_NE(CurrentPageTransformOps().ApplyPageTransform(job.record, &x, &y), 0) << "no page matrix yet";
  ASSERT_TRUE(job.Draw());
  ASSERT_EQ(CurrentPageTransformOps().ApplyPageTransform(job.record, &x, &y), 0);
  // Letter at 600 dpi, the whole sheet imageable: 0.12 points a pixel, y up from the bottom edge.
  EXPECT_NEAR(x, 12, 1e-3);
  EXPECT_NEAR(y, 792 - 24, 1e-2);
  ASSERT_TRUE(job.EndDoc());
}

TEST_F(JobSequenceTest, APlacementAtASheetOffsetSucceedsAndResetsOnlyAClipItFinds) {
  Job job;
  ASSERT_TRUE(job.StartDoc());
  ASSERT_TRUE(job.Draw());
  const PageTransformOps& ops = CurrentPageTransformOps();
  for (const LONG state : {kClipNone, kClipRect}) {
    job.record->clip.clipState = state;
    ASSERT_EQ(ops.ComputeOffsetPageTransform(job.record, 120, 240, 0), 0);
    EXPECT_EQ(ops.QntResetClip(job.record, FALSE), 0) << state;
    EXPECT_EQ(job.record->clip.clipState, kClipNone) << state;
  }
  EXPECT_EQ(ops.QntResetClip(job.record, TRUE), 0) << "sheet drawing's start resets no clip that is not set";
  ASSERT_TRUE(job.EndDoc());
  const Lines records = Job::Records();
  EXPECT_EQ(std::count(records.begin(), records.end(), "AR"), 1) << "only the clip that was set is reset";
}

// Sheet drawing on a 2-up sheet: a page's stamp is drawn in that page's cell, each placement moving
// it from the page's own origin; a sheet's stamp is drawn on the whole sheet. The writer's matrix from
// before comes back at the end.
TEST_F(JobSequenceTest, SheetDrawingOnATwoUpSheetPlacesThePageStampInItsCell) {
  const PageTransformOps& ops = CurrentPageTransformOps();
  auto writerMatrix = [](const Job& job) {
    qv::render::Matrix m;
    qv::render::QntGetMatrix(job.record->output.writer, m.data());
    return m;
  };
  auto through = [](const qv::render::Matrix& m, float x, float y) {
    return std::array<float, 2>{x * m[0] + y * m[2] + m[4], x * m[1] + y * m[3] + m[5]};
  };
  for (const bool sheetStamp : {false, true}) {
    SCOPED_TRACE(sheetStamp ? "the sheet's stamp" : "the page's stamp");
    Job job;
    job.device.numbers[295] = 2;
    job.device.numbers[16] = 1;
    ASSERT_TRUE(job.StartDoc());
    qv::render::JobSettings& settings = job.record->jobSettings;
    (sheetStamp ? settings.sheetDrawFront : settings.sheetDrawBack) = 1;
    qv::render::Matrix cells[2];
    for (int page = 0; page < 2; ++page) {
      ASSERT_TRUE(DrvStartPageImpl(&job.surface));
      ASSERT_TRUE(job.Draw());
      cells[page] = writerMatrix(job);
      LONG saved[6] = {};
      const float nan = std::numeric_limits<float>::quiet_NaN();
      EXPECT_NE(ops.SetPageTransform(job.record, nan, 1000, saved), 0) << "a size that is none";
      ASSERT_EQ(ops.SetPageTransform(job.record, 5100, 6600, saved), 0);
      ASSERT_EQ(ops.QntResetClip(job.record, TRUE), 0);
      job.record->state.sheetDrawMode = TRUE;
      for (int i = 0; i < 6; ++i) EXPECT_EQ(std::bit_cast<float>(saved[i]), cells[page][i]) << i;
      qv::render::Matrix sheet;
      ASSERT_EQ(ComputeOffsetPageTransform(job.record, &sheet, 0, 0, false), 0);
      EXPECT_EQ(writerMatrix(job), sheetStamp ? sheet : cells[page]);
      ASSERT_EQ(ops.ComputeOffsetPageTransform(job.record, 300, 400, 0), 0);
      // The placement's origin is where the stamp's space puts the offset.
      const auto origin = through(writerMatrix(job), 0, 0);
      const auto expected = through(sheetStamp ? sheet : cells[page], 300, 400);
      EXPECT_NEAR(origin[0], expected[0], 1e-3) << "page " << page;
      EXPECT_NEAR(origin[1], expected[1], 1e-3) << "page " << page;
      job.record->state.sheetDrawMode = FALSE;
      ASSERT_EQ(ops.QntSetMatrix(job.record, saved), 0);
      EXPECT_EQ(writerMatrix(job), cells[page]) << "the page's matrix back";
      ASSERT_TRUE(DrvSendPageImpl(&job.surface));
    }
    EXPECT_NE(cells[0], cells[1]);
    ASSERT_TRUE(job.EndDoc());
  }
}

// A stamp's end only owes the page its matrix; the writer keeps the stamp's last item's until the page
// draws. A stamp that starts before then (a watermark after a footer) keeps the page's matrix to put
// back at its end, not the footer's last placement.
TEST_F(JobSequenceTest, ASheetDrawingStartedWhileTheMatrixIsOwedKeepsThePagesMatrix) {
  const PageTransformOps& ops = CurrentPageTransformOps();
  Job job;
  ASSERT_TRUE(job.StartDoc());
  job.record->jobSettings.sheetDrawFront = 1;
  ASSERT_TRUE(DrvStartPageImpl(&job.surface));
  ASSERT_TRUE(job.Draw());
  qv::render::Matrix page;
  qv::render::QntGetMatrix(job.record->output.writer, page.data());
  LONG saved[6] = {};
  KeepMatrixBeforePlacement(job.record);
  ASSERT_EQ(ops.SetPageTransform(job.record, 5100, 6600, saved), 0);
  ASSERT_EQ(ops.ComputeOffsetPageTransform(job.record, 300, 400, 0), 0);
  ASSERT_EQ(PutBackMatrixAfterPlacement(job.record), 0);
  qv::render::Matrix placed;
  qv::render::QntGetMatrix(job.record->output.writer, placed.data());
  ASSERT_NE(placed, page) << "the footer's placement is still the writer's";
  ASSERT_EQ(ops.SetPageTransform(job.record, 5100, 6600, saved), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(std::bit_cast<float>(saved[i]), page[i]) << i;
  ASSERT_TRUE(DrvSendPageImpl(&job.surface));
  ASSERT_TRUE(job.EndDoc());
}

// A stamp placed on the sheet of a booklet page while a restore is pending is recorded with its
// placement's bit, and on replay goes where the page goes: its matrix is the page's, moved by the
// offset. The clip reset after it reaches the printer with it.
TEST_F(JobSequenceTest, AStampPlacedOnABookletPagesSheetIsReplayedWithThePage) {
  Job job;
  job.device.numbers[321] = 2;
  ASSERT_TRUE(job.StartDoc());
  const PageTransformOps& ops = CurrentPageTransformOps();
  for (int page = 0; page < 4; ++page) {
    ASSERT_TRUE(DrvStartPageImpl(&job.surface));
    ASSERT_TRUE(job.Draw());
    if (page == 0) {
      ASSERT_TRUE(job.record->state.recordMode & kRecordTransform) << "the booklet records its matrices";
      job.record->clip.clipState = kClipRect;  // a clip the page left
      ASSERT_EQ(ops.ComputeOffsetPageTransform(job.record, 100, 50, 0x80), 0);
      ASSERT_EQ(ops.QntResetClip(job.record, FALSE), 0);
      EXPECT_TRUE(job.record->state.recordMode & kRecordPlacedOnReplay) << "the group's own bit is kept";
    }
    ASSERT_TRUE(DrvSendPageImpl(&job.surface));
  }
  ASSERT_TRUE(job.EndDoc());
  int faces = 0;
  const std::vector<std::array<float, 6>> matrices = SentMatrices(&faces);
  const Lines records = Job::Records();
  bool found = false;
  size_t aa = 0;
  for (size_t i = 0; i < records.size() && !found; ++i) {
    if (records[i] != "Aa") continue;
    const size_t k = aa++;
    if (k == 0) continue;
    const auto& page = matrices[k - 1];
    const auto& stamp = matrices[k];
    const float e = 100 * page[0] + 50 * page[2] + page[4], f = 100 * page[1] + 50 * page[3] + page[5];
    if (stamp[0] != page[0] || stamp[3] != page[3] || std::abs(stamp[4] - e) > 1e-2 || std::abs(stamp[5] - f) > 1e-2)
      continue;
    found = true;
    EXPECT_EQ(i + 1 < records.size() ? records[i + 1] : "", "AR") << "the clip reset follows the placement";
  }
  EXPECT_TRUE(found) << "no replayed matrix is the page's moved by the offset";
}

// The clip reset that ends a sheet placement is kept as a record only where the replay re-executes the
// group's matrices; a sheet recorded for its colour alone is copied as it is, and keeps the reset in
// its bytes.
TEST_F(JobSequenceTest, AClipResetReachesThePrinterWhateverTheGroupRecords) {
  const struct {
    const char* name;
    std::map<uint32_t, int64_t> numbers;
  } cases[] = {
      {"a 2-up sheet recorded for its colour", {{270, 0}, {295, 2}}},
      {"a booklet placed on replay", {{321, 2}}},
  };
  for (const auto& c : cases) {
    Job job;
    for (const auto& [id, value] : c.numbers) job.device.numbers[id] = value;
    ASSERT_TRUE(job.StartDoc()) << c.name;
    ASSERT_TRUE(DrvStartPageImpl(&job.surface));
    ASSERT_TRUE(job.Draw());
    ASSERT_TRUE(job.record->state.recordMode & kRecordGroupOpen) << c.name;
    ASSERT_EQ(EndSheetTransform(job.record), 0) << c.name;
    ASSERT_TRUE(DrvSendPageImpl(&job.surface));
    ASSERT_TRUE(job.EndDoc()) << c.name;
    const Lines records = Job::Records();
    EXPECT_EQ(std::count(records.begin(), records.end(), "AR"), 1) << c.name;
  }
}

// Prints `pages` pages, each leaving "page k" in its stream, k counted from `first`.
void PrintNumberedPages(Job& job, int pages, int first = 0) {
  for (int k = first; k < first + pages; ++k) {
    ASSERT_TRUE(DrvStartPageImpl(&job.surface));
    ASSERT_TRUE(job.Draw());
    ASSERT_EQ(WriteJobLogComment(job.record, "page " + std::to_string(k), 0), 0);
    ASSERT_TRUE(DrvSendPageImpl(&job.surface));
  }
}

// The printed faces in order, each as its pages: "[3 4] [2] ...".
std::string PrintedFaces() {
  const std::vector<uint8_t> bytes(g_printer.bytes.begin(), g_printer.bytes.end());
  std::string out;
  bool open = false;
  for (const qv::device::QntRecord& r : qv::device::ReadQntJob(bytes).records) {
    if (r.kind == "Ec") {
      out += open ? "] [" : (out.empty() ? "[" : " [");
      open = true;
    }
    const std::size_t at = r.fields.find("page ");
    if (r.kind == "EP" && at != std::string::npos) {
      if (out.back() != '[') out += " ";
      out += r.fields.substr(at + 5, r.fields.find_first_not_of("0123456789", at + 5) - at - 5);
    }
  }
  return open ? out + "]" : out;
}

TEST_F(JobSequenceTest, ABookletPrintsItsPagesInSignatureOrder) {
  const struct {
    std::string name;
    std::set<uint32_t> capabilities;
    std::string faces;
  } cases[] = {
      {"stacked face down: the signature from its outer sheet", {}, "[0] [1] [2] [3 4]"},
      {"stacked face up", {qv::render::kCapBookletOrderFaceUp}, "[3 4] [2] [1] [0]"},
  };
  for (const auto& c : cases) {
    Job job;
    job.device.numbers[321] = 2;
    job.device.capabilities = c.capabilities;
    ASSERT_TRUE(job.StartDoc());
    PrintNumberedPages(job, 5);
    ASSERT_TRUE(job.EndDoc());
    EXPECT_EQ(PrintedFaces(), c.faces) << c.name;
  }
}

TEST_F(JobSequenceTest, TheTwoPagesOfABookletFaceLieInItsTwoHalves) {
  Job job;
  job.device.numbers[321] = 2;
  job.device.capabilities = {qv::render::kCapBookletOrderFaceUp};
  ASSERT_TRUE(job.StartDoc());
  PrintNumberedPages(job, 4);
  ASSERT_TRUE(job.EndDoc());
  ASSERT_EQ(PrintedFaces(), "[1 2] [3 0]");
  const std::vector<uint8_t> bytes(g_printer.bytes.begin(), g_printer.bytes.end());
  std::vector<std::string> matrices;
  for (const qv::device::QntRecord& r : qv::device::ReadQntJob(bytes).records)
    if (r.kind == "Aa") matrices.push_back(r.fields);
  ASSERT_EQ(matrices.size(), 4u);
  EXPECT_NE(matrices[0], matrices[1]);
  EXPECT_NE(matrices[2], matrices[3]);

}

TEST_F(JobSequenceTest, ReverseOrderWithCopiesMadeByTheDriverReplaysTheWholeJobEachTime) {
  // A DEVMODE's count below 1 still prints the job once, and the job is a good one.
  const struct {
    int copies;
    std::string faces;
  } cases[] = {{3, "[1] [0] [1] [0] [1] [0]"}, {0, "[1] [0]"}, {-1, "[1] [0]"}};
  for (const auto& c : cases) {
    Job job;
    job.device.numbers[16] = 1;
    job.device.numbers[1312] = 1;
    job.device.numbers[12] = c.copies;
    job.device.numbers[18] = 1;
    ASSERT_TRUE(job.StartDoc());
    ASSERT_TRUE(job.record->jobSettings.driverCopies) << c.copies;
    PrintNumberedPages(job, 2);
    EXPECT_TRUE(job.EndDoc()) << c.copies;
    EXPECT_EQ(PrintedFaces(), c.faces) << c.copies;
  }
}

TEST_F(JobSequenceTest, AnAutomaticColourPageCarriesTheColourItWasFoundToHave) {
  Job job;
  job.device.numbers[270] = 0;
  ASSERT_TRUE(job.StartDoc());
  ASSERT_EQ(job.record->jobSettings.colourMode, 0u);
  PrintNumberedPages(job, 1);
  ASSERT_TRUE(job.EndDoc());
  const std::vector<uint8_t> bytes(g_printer.bytes.begin(), g_printer.bytes.end());
  std::vector<std::string> sheets;
  for (const qv::device::QntRecord& r : qv::device::ReadQntJob(bytes).records)
    if (r.kind == "Ec") sheets.push_back(r.fields.substr(0, r.fields.find(' ')));
  // Nothing coloured was drawn: monochrome, where the device used to be left to decide.
  EXPECT_EQ(sheets, std::vector<std::string>{"mode=1"});
  EXPECT_EQ(PrintedFaces(), "[0]");
}

// Once a drawing found an automatic 2-up sheet's colour, the sheet's group goes out with that colour
// at the next drawing, and the rest of the sheet is written straight through; two-colour printing
// keeps the sheet recorded to its end.
TEST_F(JobSequenceTest, ASheetWhoseColourIsFoundGoesOutBeforeItEnds) {
  const struct {
    std::string name;
    bool twoColour;
    bool flushed;
  } cases[] = {{"automatic colour", false, true}, {"two-colour printing", true, false}};
  for (const auto& c : cases) {
    Job job;
    job.device.numbers[270] = 0;
    job.device.numbers[295] = 2;
    if (c.twoColour) job.device.numbers[4129] = job.device.numbers[5153] = 1;
    ASSERT_TRUE(job.StartDoc());
    ASSERT_TRUE(DrvStartPageImpl(&job.surface));
    ASSERT_TRUE(job.Draw());
    ASSERT_EQ(job.record->jobSettings.twoColour, c.twoColour ? 1u : 0u) << c.name;
    ASSERT_TRUE(job.record->state.recordMode & kRecordGroupOpen) << c.name;
    job.record->state.pageColourMode = 2;  // as a drawing that found colour leaves it
    ASSERT_TRUE(job.Draw());
    EXPECT_EQ((job.record->state.recordMode & kRecordGroupOpen) == 0, c.flushed) << c.name;
    ASSERT_EQ(WriteJobLogComment(job.record, "page 0", 0), 0);
    ASSERT_TRUE(DrvSendPageImpl(&job.surface));
    PrintNumberedPages(job, 1);
    ASSERT_TRUE(job.EndDoc()) << c.name;
    EXPECT_EQ(PrintedFaces(), "[0 0]") << c.name;
    const std::vector<uint8_t> bytes(g_printer.bytes.begin(), g_printer.bytes.end());
    std::vector<std::string> sheets;
    for (const qv::device::QntRecord& r : qv::device::ReadQntJob(bytes).records)
      if (r.kind == "Ec") sheets.push_back(r.fields.substr(0, r.fields.find(' ')));
    EXPECT_EQ(sheets, std::vector<std::string>{"mode=2"}) << c.name;
  }
}

// The tray each sheet face is fed from, and whether a printed front cover survives it.
TEST_F(JobSequenceTest, EachSheetTakesItsTrayByTheSourceRulesAndTheCoverTray) {
  constexpr int kCoverTray = 5;
  const struct {
    std::string name;
    std::map<uint16_t, int64_t> numbers;  // 457, 265 and 13
    int coverMode, sides, face, pagesPerSheet;
    bool separateCover;
    int source, coverAfter;
    bool coverChanged;
    bool trayPaperSize = false;
    bool changed = true;
  } cases[] = {
      {"457 = 2 takes 265", {{457, 2}, {265, 3}, {13, 2}}, 0, 1, 0, 1, false, 3, 0, false},
      {"457 = 2, 265 = 258 falls back to 13 and drops the printed cover",
       {{457, 2}, {265, 258}, {13, 2}}, 1, 1, 0, 1, false, 2, 0, true},
      {"13 = 15 takes 265", {{13, 15}, {265, 3}}, 0, 1, 0, 1, false, 3, 0, false},
      {"any other 13 drops the printed cover", {{13, 2}, {265, 3}}, 1, 2, 0, 1, false, 2, 0, true},
      {"a blank cover is not the sheet's business", {{13, 2}}, 2, 1, 0, 1, false, 2, 2, false},
      {"simplex: the first sheet from the cover tray", {{13, 15}, {265, 3}}, 1, 1, 0, 1, false, kCoverTray, 1, false},
      {"simplex: the second sheet ends the cover", {{13, 15}, {265, 3}}, 1, 1, 1, 1, false, 3, 0, true},
      {"duplex: the back face is the cover's too", {{13, 15}, {265, 3}}, 1, 2, 1, 1, false, kCoverTray, 1, false},
      {"duplex, separate cover: the back face leaves it", {{13, 15}, {265, 3}}, 1, 2, 1, 1, true, 3, 0, true},
      {"duplex: the second sheet ends the cover", {{13, 15}, {265, 3}}, 1, 2, 2, 1, false, 3, 0, true},
      {"N-up keeps the first sheet's tray", {{13, 2}}, 0, 1, 2, 2, false, 4, 0, false},
      {"the same tray again is no change", {{13, 9}}, 0, 1, 1, 1, false, 9, 0, false, false, false},
      {"tray-sized cover: the back face follows the automatic 265", {{13, 15}, {265, 7}}, 1, 2, 1, 1, false, 7, 1,
       true, true},
      {"tray-sized cover: its front face keeps the cover tray", {{13, 15}, {265, 7}}, 1, 2, 0, 1, false, kCoverTray,
       1, false, true},
  };
  for (const auto& c : cases) {
    Job job;
    for (const auto& [id, value] : c.numbers) job.device.numbers[id] = value;
    qv::render::JobSettings& settings = job.record->jobSettings;
    settings.coverMode = c.coverMode;
    settings.coverTray = kCoverTray;
    settings.sides = static_cast<int16_t>(c.sides);
    settings.pagesPerSheet = static_cast<uint16_t>(c.pagesPerSheet);
    settings.separateCover = c.separateCover;
    settings.trayPaperSize = c.trayPaperSize;
    job.record->state.faceCount = static_cast<WORD>(c.face);
    job.record->state.firstSheetSource = 4;
    job.record->state.paperSourceId = 9;
    bool changed = false, coverChanged = false, duplexChanged = false;
    ASSERT_EQ(CheckPageSetup(job.record, &changed, &coverChanged, &duplexChanged), 0) << c.name;
    EXPECT_EQ(job.record->state.paperSourceId, c.source) << c.name;
    EXPECT_EQ(changed, c.changed) << c.name;
    EXPECT_EQ(settings.coverMode, c.coverAfter) << c.name;
    EXPECT_EQ(coverChanged, c.coverChanged) << c.name;
    EXPECT_FALSE(duplexChanged) << c.name;
  }

  // A cover tray whose paper cannot take a back face (the bypass tray here) keeps the first page alone.
  Job job;
  job.device.numbers[13] = 15;
  job.device.numbers[265] = 3;
  job.device.bypassTypeDuplex = false;
  job.record->jobSettings.coverMode = 1;
  job.record->jobSettings.coverTray = 4;
  job.record->jobSettings.sides = 2;
  bool changed = false, coverChanged = false, duplexChanged = false;
  ASSERT_EQ(CheckPageSetup(job.record, &changed, &coverChanged, &duplexChanged), 0);
  EXPECT_EQ(job.record->state.paperSourceId, 4);
  EXPECT_EQ(job.record->jobSettings.separateCover, 1u);
  EXPECT_EQ(job.record->state.firstSheetSource, 3) << "the sheet's own tray is the one kept";

  // The job's set-up and a reset's apply the same rule: a tray that leaves no room drops the cover.
  for (const int64_t tray : {2, 15}) {
    Job setUp;
    setUp.device.numbers[13] = tray;
    setUp.record->jobSettings.coverMode = 1;
    ASSERT_EQ(SetUpPageGeometry(setUp.record), 0);
    EXPECT_EQ(setUp.record->jobSettings.coverMode, tray == 15 ? 1 : 0) << tray;
  }
}

// A tray-sized paper's saved block follows a changed page paper, only when the paper is one of the
// device's own records (one with a flag word).
TEST_F(JobSequenceTest, ATraySizedPaperRenewsItsSavedBlockFromADevicePaper) {
  const struct {
    std::string name;
    bool trayPaperSize;
    WORD paperFlags;
    bool renewed;
  } cases[] = {
      {"a device paper", true, 0, true},
      {"a stand-in without a flag word", true, 0xFFFF, false},
      {"a paper not sized by its tray", false, 0, false},
  };
  for (const auto& c : cases) {
    Job job;
    DddPaper paper{};
    paper.head.type = 10;
    paper.flags = c.paperFlags;
    job.record->pagePaper.paperObject = &paper;
    job.record->jobSettings.trayPaperSize = c.trayPaperSize;
    RenderPageGeometry& g = job.record->pageGeometry;
    g.paper = PaperBlock{};
    g.paper.paperId = 5;
    g.paper.width = 2100, g.paper.length = 2970;
    g.paper.leftOffset = g.paper.topOffset = 50;
    g.savedPaper = PaperBlock{};
    g.savedPaper.paperId = 1;
    bool changed = false, coverChanged = false, duplexChanged = false;
    ASSERT_EQ(CheckPageSetup(job.record, &changed, &coverChanged, &duplexChanged), 0) << c.name;
    EXPECT_EQ(g.savedPaper.paperId, c.renewed ? 5 : 1) << c.name;
    if (c.renewed) {
      EXPECT_EQ(g.savedPaper.width, 2100) << c.name;
      EXPECT_EQ(g.savedPaper.marginLeft, 50) << c.name << ": margins centred as the offsets";
      EXPECT_EQ(g.savedPaper.flag, 0u) << c.name;
    }
    job.record->pagePaper.paperObject = nullptr;
  }
}

// The saved block is the tray's paper that attribute 262 names (the output paper a document is
// scaled onto): the sheet-draw transform lays its page on it and the image-rotation decision reads
// its paper code; 267 (the page's own size) keeps the page's paper under that id.
TEST_F(JobSequenceTest, TheSavedBlockIsTheTrayPaperThatAttribute262Names) {
  const struct {
    std::string name;
    int64_t attribute262;
    bool landscape, outputFilled;
    WORD id, width, length, offset, flag;
    int paperCode;
  } cases[] = {
      {"the page's own size", 267, false, true, 267, 2159, 2794, 0, 0, 0},
      {"an A4 output paper", 9, false, true, 9, 2100, 2970, 42, 1, 9},
      {"an A4 output paper turned with the sheet", 9, true, true, 9, 2970, 2100, 42, 1, 9},
      {"an output paper that cannot be read keeps the page's", 9, false, false, 0, 2159, 2794, 0, 0, 0},
  };
  for (const auto& c : cases) {
    Job job;
    job.device.numbers[262] = c.attribute262;
    if (c.landscape) job.device.numbers[7] = 2;
    DddPaper object{};
    object.head.type = 10;
    object.flags = 9;
    RenderPaperRecord& output = job.record->outputPaper;
    if (c.outputFilled) {
      // The enable lays an output paper across the sheet for landscape.
      const LONG w = MicronsToInternalUnits(210000), h = MicronsToInternalUnits(297000);
      const LONG margin = MicronsToInternalUnits(4200);
      output.width = c.landscape ? h : w, output.height = c.landscape ? w : h;
      output.imageable[0] = output.imageable[1] = margin;
      output.imageable[2] = output.width - margin, output.imageable[3] = output.height - margin;
      output.rotated = c.landscape;
      output.paperObject = &object;
    }
    ASSERT_EQ(SetUpPageGeometry(job.record), 0) << c.name;
    const PaperBlock& saved = job.record->pageGeometry.savedPaper;
    EXPECT_EQ(saved.paperId, c.id) << c.name;
    EXPECT_EQ(saved.width, c.width) << c.name;
    EXPECT_EQ(saved.length, c.length) << c.name;
    EXPECT_EQ(saved.leftOffset, c.offset) << c.name;
    EXPECT_EQ(saved.marginRight, c.offset) << c.name << ": the margins repeat the offsets";
    EXPECT_EQ(saved.marginBottom, c.offset) << c.name;
    EXPECT_EQ(saved.flag, c.flag) << c.name;
    EXPECT_EQ(ImageRotationFactsOf(job.record).paperCode, c.paperCode) << c.name;
    // The sheet-draw page lies on the saved paper: its imageable corner at the top left of that paper.
    qv::render::Matrix m{};
    ASSERT_EQ(ComputeOffsetPageTransform(job.record, &m, 0, 0, false), 0) << c.name;
    EXPECT_NEAR(m[4], c.offset * 72.0f / 254.0f, 0.01f) << c.name;
    EXPECT_NEAR(m[5], (c.length - c.offset) * 72.0f / 254.0f, 0.01f) << c.name;
    output.paperObject = nullptr;
  }
}

TEST_F(JobSequenceTest, APerPageDuplexChangeIsReportedOnceAndSetsTheSides) {
  Job job;
  job.record->jobSettings.perPageDuplex = 1;
  job.record->jobSettings.sides = 1;
  job.record->state.duplexState = 1;
  job.device.numbers[16] = 3;
  bool changed = false, coverChanged = false, duplexChanged = false;
  ASSERT_EQ(CheckPageSetup(job.record, &changed, &coverChanged, &duplexChanged), 0);
  EXPECT_TRUE(duplexChanged);
  EXPECT_EQ(job.record->state.duplexState, 3);
  EXPECT_EQ(job.record->jobSettings.sides, 2);
  ASSERT_EQ(CheckPageSetup(job.record, &changed, &coverChanged, &duplexChanged), 0);
  EXPECT_FALSE(duplexChanged) << "the same state again is no change";
  job.device.numbers[16] = 9;  // anything else is simplex
  ASSERT_EQ(CheckPageSetup(job.record, &changed, &coverChanged, &duplexChanged), 0);
  EXPECT_TRUE(duplexChanged);
  EXPECT_EQ(job.record->jobSettings.sides, 1);
}

TEST_F(JobSequenceTest, OnlyASheetWithItsFrontFaceAloneNeedsABlankBack) {
  const struct {
    std::string name;
    int sides, facesOnSheet;
    bool reverse, driverCopies, booklet;
    int64_t level;
    int kind;
    bool needed;
  } cases[] = {
      {"reverse order", 2, 1, true, false, false, 0x01020013, 1, true},
      {"driver copies on an older level", 2, 1, false, true, false, 0x01010902, 1, true},
      {"driver copies with 'FC'", 2, 1, false, true, false, 0x01010903, 1, false},
      {"plain duplex", 2, 1, false, false, false, 0x01020013, 1, false},
      {"both faces used", 2, 2, true, false, false, 0x01020013, 1, false},
      {"a booklet", 2, 1, true, false, true, 0x01020013, 1, false},
      {"simplex", 1, 1, true, false, false, 0x01020013, 1, false},
      {"a cover whose paper takes duplex", 2, 0, false, false, false, 0x01020013, 2, true},
      {"a cover in a simplex job", 1, 0, false, false, false, 0x01020013, 2, false},
  };
  for (const auto& c : cases) {
    Job job;
    qv::render::JobSettings& settings = job.record->jobSettings;
    settings.sides = static_cast<int16_t>(c.sides);
    settings.reverseOrder = c.reverse;
    settings.driverCopies = c.driverCopies;
    settings.booklet = c.booklet;
    settings.qntVersion = static_cast<uint32_t>(c.level);
    job.record->state.facesOnSheet = static_cast<WORD>(c.facesOnSheet);
    job.record->state.paperSourceId = 1;
    EXPECT_EQ(NeedsBlankBackFace(job.record, c.kind), c.needed) << c.name;
  }
  // Paper that cannot be printed on both sides has no back face to keep blank.
  Job job;
  job.device.bypassTypeDuplex = false;
  job.record->jobSettings.sides = 2;
  job.record->jobSettings.reverseOrder = 1;
  job.record->jobSettings.coverTray = 4;
  job.record->state.facesOnSheet = 1;
  job.record->state.paperSourceId = 4;
  EXPECT_FALSE(NeedsBlankBackFace(job.record, 1));
  EXPECT_FALSE(NeedsBlankBackFace(job.record, 2));
}

// A duplex sheet left with its front face alone gets a blank back before the replay puts another
// sheet's page there: each copy starts on a sheet of its own, and a reversed job keeps its pairs.
TEST_F(JobSequenceTest, ALoneFrontFaceGetsItsBlankBackInTheReplay) {
  const struct {
    std::string name;
    int64_t level, copies;
    bool reverse;
    int pages;
    std::string faces;
    int skips, sheetChanges;
  } cases[] = {
      {"collated copies on an older level", 0x01010902, 2, false, 3, "[0] [1] [2] [] [0] [1] [2] []", 1, 0},
      {"collated copies with 'FC'", 0x01010903, 2, false, 3, "[0] [1] [2] [0] [1] [2]", 0, 1},
      {"reversed, odd page count", 0x01020013, 1, true, 3, "[] [2] [1] [0]", 1, 0},
      {"reversed copies, odd page count", 0x01010902, 2, true, 3, "[] [2] [1] [0] [] [2] [1] [0]", 1, 0},
      {"reversed, even page count", 0x01020013, 1, true, 4, "[3] [2] [1] [0]", 0, 0},
  };
  for (const auto& c : cases) {
    Job job;
    job.device.numbers[8205] = c.level;
    job.device.numbers[12] = c.copies;
    job.device.numbers[18] = 1;
    job.device.numbers[1312] = c.reverse ? 1 : 0;
    ASSERT_TRUE(job.StartDoc());
    ASSERT_EQ(job.record->jobSettings.sides, 2) << c.name;
    PrintNumberedPages(job, c.pages);
    ASSERT_TRUE(job.EndDoc()) << c.name;
    EXPECT_EQ(PrintedFaces(), c.faces) << c.name;
    const Lines records = Job::Records();
    EXPECT_EQ(std::count(records.begin(), records.end(), "EP skip backface of duplex"), c.skips) << c.name;
    EXPECT_EQ(std::count(records.begin(), records.end(), "FC"), c.sheetChanges) << c.name;
  }
}

// A reversed duplex poster: each page is its tiles, so only an odd tile count on an odd page count
// leaves the last tile's back face alone; that blank goes out once, before the reversed tiles.
TEST_F(JobSequenceTest, AReversedDuplexPosterKeepsABlankBackOnlyForALoneTile) {
  const struct {
    int64_t grid;
    int pages;
    std::string faces;
  } cases[] = {
      {259, 1, "[] [0] [0] [0]"},
      {259, 2, "[1] [1] [1] [0] [0] [0]"},
      {258, 1, "[0] [0]"},
  };
  for (const auto& c : cases) {
    Job job;
    job.device.numbers[321] = 1;
    job.device.numbers[296] = c.grid;
    job.device.numbers[1312] = 1;
    ASSERT_TRUE(job.StartDoc());
    ASSERT_TRUE(job.record->jobSettings.poster && job.record->jobSettings.deferredPages) << c.grid;
    PrintNumberedPages(job, c.pages);
    ASSERT_TRUE(job.EndDoc()) << c.grid;
    EXPECT_EQ(PrintedFaces(), c.faces) << c.grid << ", " << c.pages << " pages";
  }
}

// Each printed sheet's 'Ec' fields from `name` on, in order: "source" its tray alone, "size" its paper
// size code with a custom size's width and height.
std::vector<std::string> SheetFields(const std::string& name) {
  const std::vector<uint8_t> bytes(g_printer.bytes.begin(), g_printer.bytes.end());
  const std::string key = name + "=";
  std::vector<std::string> out;
  for (const qv::device::QntRecord& r : qv::device::ReadQntJob(bytes).records) {
    const std::size_t at = r.fields.find(key);
    if (r.kind != "Ec" || at == std::string::npos) continue;
    const std::size_t end = name == "source" ? r.fields.find(' ', at) : std::string::npos;
    out.push_back(r.fields.substr(at + key.size(), end == std::string::npos ? end : end - at - key.size()));
  }
  return out;
}
std::vector<std::string> SheetSources() { return SheetFields("source"); }

// A reversed duplex job whose tray changes after a sheet with its front face alone: that sheet's
// blank back comes from its own tray, and whether it needs one is asked of that tray's paper, so the
// replay keeps the lone page and its blank on one sheet. The tray changes by the device's settings
// or by a reset of the device context between pages; a reset that also turns to another paper
// leaves the blank the lone page's paper.
TEST_F(JobSequenceTest, ALoneFaceKeepsItsTrayForItsBlankBackWhenTheNextSheetChangesTray) {
  const struct {
    std::string name;
    int64_t newTray;
    bool byReset;
    bool newPaper = false;
  } cases[] = {
      {"to a tray that takes duplex", 3, false},
      {"to a one-sided tray", 4, false},
      {"to a one-sided tray by a reset", 4, true},
      {"to a one-sided tray and A4 by a reset", 4, true, true},
  };
  for (const auto& c : cases) {
    Job job, after;
    for (Job* j : {&job, &after}) {
      j->device.numbers[1312] = 1;
      j->device.numbers[13] = 2;
      j->device.bypassTypeDuplex = false;
    }
    after.device.numbers[13] = c.newTray;
    if (c.newPaper) {
      RenderPaperRecord& paper = after.record->pagePaper;
      paper.width = MicronsToInternalUnits(210000);
      paper.height = MicronsToInternalUnits(297000);
      paper.imageable[2] = paper.width;
      paper.imageable[3] = paper.height;
    }
    ASSERT_TRUE(job.StartDoc());
    PrintNumberedPages(job, 3);
    Job* rest = &job;
    if (c.byReset) {
      ASSERT_TRUE(DrvResetPDEVImpl(job.record, after.record));
      rest = &after;
    } else {
      job.device.numbers[13] = c.newTray;
    }
    PrintNumberedPages(*rest, 2, 3);
    ASSERT_TRUE(rest->EndDoc()) << c.name;
    EXPECT_EQ(PrintedFaces(), "[4] [3] [] [2] [1] [0]") << c.name;
    const std::string tray = std::to_string(c.newTray);
    EXPECT_EQ(SheetSources(), (std::vector<std::string>{tray, tray, "2", "2", "2", "2"})) << c.name;
    const std::vector<std::string> sizes = SheetFields("size");
    ASSERT_EQ(sizes.size(), 6u) << c.name;
    for (std::size_t k = 3; k < sizes.size(); ++k) EXPECT_EQ(sizes[k], sizes[2]) << c.name << ", sheet " << k;
    EXPECT_EQ(sizes[0] != sizes[2], c.newPaper) << c.name;
  }
}

TEST_F(JobSequenceTest, ConfiguredInsertsComeBeforeTheirSheetOnceEach) {
  const struct {
    std::string name;
    int64_t level, sides;
    bool deferred;
    std::string faces;
    std::vector<std::string> sources;
    int sheetChanges;
    int tray = 3;
    bool reverse = false, automaticColour = false;
    int pages = 3;
  } cases[] = {
      // The insert before sheet 2, and one before sheet 9 that never comes.
      {"simplex", 0x01020013, 1, false, "[0] [] [1] [2]", {"7", "3", "7", "7"}, 1},
      {"duplex with 'FC'", 0x01020013, 2, false, "[0] [1] [] [2]", {"7", "7", "3", "7"}, 1},
      {"duplex on an older level: a blank back", 0x01010902, 2, false, "[0] [1] [] [] [2]",
       {"7", "7", "3", "3", "7"}, 0},
      // The bypass tray's paper cannot take a back face here, whatever the cover tray's can.
      {"duplex on an older level, one-sided insert paper", 0x01010902, 2, false, "[0] [1] [] [2]",
       {"7", "7", "4", "7"}, 0, 4},
      {"copies made by the driver", 0x01020013, 1, true, "[0] [] [1] [2] [0] [] [1] [2]",
       {"7", "3", "7", "7", "7", "3", "7", "7"}, 3},
      // Printed last page first, the insert still lies between the first and second sheets.
      {"reverse order: after its sheet", 0x01020013, 1, false, "[2] [1] [] [0]", {"7", "7", "3", "7"}, 1, 3, true},
      // The insert opens the sheet's colour group and is replayed with it.
      {"automatic colour", 0x01020013, 1, false, "[0] [] [1] [2]", {"7", "3", "7", "7"}, 1, 3, false, true},
      // The back face of the sheet after the insert must not bring it again.
      {"duplex copies: once each per copy", 0x01020013, 2, true, "[0] [1] [] [2] [3] [0] [1] [] [2] [3]",
       {"7", "7", "3", "7", "7", "7", "7", "3", "7", "7"}, 3, 3, false, false, 4},
      // Reversed duplex: the insert follows the sheet it belongs before, that sheet's two faces kept.
      {"duplex, reverse order", 0x01020013, 2, false, "[3] [2] [] [1] [0]", {"7", "7", "3", "7", "7"}, 1, 3, true,
       false, 4},
  };
  for (const auto& c : cases) {
    Job job;
    job.device.capabilities = {qv::render::kCapInterposerByPdl};
    job.device.numbers[8205] = c.level;
    job.device.numbers[16] = c.sides == 2 ? 2 : 1;
    job.device.numbers[406] = 1;
    job.device.numbers[409] = c.tray;
    job.device.bypassTypeDuplex = false;
    job.device.numbers[1312] = c.reverse ? 1 : 0;
    if (c.automaticColour) job.device.numbers[270] = 0;
    job.device.numbers[1834] = 2;
    job.device.numbers[1835] = 9;
    if (c.deferred) {
      job.device.numbers[12] = 2;
      job.device.numbers[18] = 1;
    }
    ASSERT_TRUE(job.StartDoc());
    PrintNumberedPages(job, c.pages);
    ASSERT_TRUE(job.EndDoc()) << c.name;
    EXPECT_EQ(PrintedFaces(), c.faces) << c.name;
    EXPECT_EQ(SheetSources(), c.sources) << c.name;
    const Lines records = Job::Records();
    EXPECT_EQ(std::count(records.begin(), records.end(), "FC"), c.sheetChanges) << c.name;
  }
}

// An insert tray below 0 names no tray: the job stops at that sheet instead of feeding from a guess.
TEST_F(JobSequenceTest, AnInsertFromNoTrayStopsTheJob) {
  Job job;
  job.device.capabilities = {qv::render::kCapInterposerByPdl};
  job.device.numbers[406] = 1;
  job.device.numbers[409] = -1;
  job.device.numbers[1834] = 2;
  job.device.numbers[16] = 1;
  ASSERT_TRUE(job.StartDoc());
  ASSERT_TRUE(job.Page());
  EXPECT_FALSE(job.Page());
  EXPECT_FALSE(job.EndDoc());
  const Lines records = Job::Records();
  EXPECT_EQ(std::count(records.begin(), records.end(), "EB"), 0);
  EXPECT_EQ(SheetSources(), std::vector<std::string>{"7"});
}

// A device that feeds covers and inserts, with a case's attribute numbers and then the test's own.
void SetInterposerNumbers(Job& job, const std::map<uint32_t, int64_t>& numbers,
                          const std::map<uint32_t, int64_t>& common) {
  job.device.capabilities = {qv::render::kCapInterposerByPdl};
  for (const auto& table : {numbers, common})
    for (const auto& [id, value] : table) job.device.numbers[id] = value;
}

// A group left open before a sheet with an insert begins is out of order: the job stops rather than
// record the insert into it.
TEST_F(JobSequenceTest, AnInsertRefusesAGroupOpenedOutOfOrder) {
  const struct {
    std::string name;
    std::map<uint32_t, int64_t> numbers;
  } cases[] = {
      {"automatic colour", {{270, 0}}},
      {"a poster written sheet by sheet", {{321, 1}, {296, 258}}},
  };
  for (const auto& c : cases) {
    Job job;
    SetInterposerNumbers(job, c.numbers, {{16, 1}, {406, 1}, {409, 3}, {1834, 2}});
    ASSERT_TRUE(job.StartDoc());
    PrintNumberedPages(job, 1);
    ASSERT_EQ(job.record->state.recordMode, 0u) << c.name << ": the first sheet went out";
    ASSERT_EQ(BeginRange(job.record, 0, 1), 0);
    ASSERT_EQ(BeginGroup(job.record, 0x04), 0);
    if (job.record->jobSettings.poster) {
      // Nor does a poster's page go into a group it did not open when no other may open.
      bool opened = true;
      EXPECT_EQ(OpenPageGroupIfNeeded(job.record, &opened, false), -1) << c.name;
      EXPECT_FALSE(opened) << c.name;
    }
    ASSERT_TRUE(DrvStartPageImpl(&job.surface));
    EXPECT_FALSE(job.Draw()) << c.name;
    EXPECT_TRUE(job.record->state.flags & kJobAborted) << c.name;
    EXPECT_FALSE(job.EndDoc()) << c.name;
  }
}

// Sheets that exist only on replay (booklet faces, recorded poster tiles) get their inserts there:
// after a header held back to the job's end, before the sheet they name, with every copy.
TEST_F(JobSequenceTest, InsertsOfSheetsPlacedOnReplayComeWithThoseSheets) {
  const struct {
    std::string name;
    std::map<uint32_t, int64_t> numbers;
    int pages;
    std::string faces;
    int inserts;
  } cases[] = {
      {"a booklet counted in its header", {{321, 2}, {446, 1}, {1328, 1}}, 5, "[0] [1] [] [2] [3 4]", 1},
      {"booklet copies made by the driver", {{321, 2}, {12, 2}, {18, 1}}, 5,
       "[0] [1] [] [2] [3 4] [0] [1] [] [2] [3 4]", 2},
      {"poster copies made by the driver", {{321, 1}, {296, 258}, {12, 2}, {18, 1}, {16, 1}}, 2,
       "[0] [0] [] [1] [1] [0] [0] [] [1] [1]", 2},
      // Reverse order prints the document's sheets last to first: each insert comes right after the
      // sheet it belongs before, as in a plain reversed job, so the stack reads as without it.
      {"a reversed booklet of three sheets", {{321, 2}, {1312, 1}}, 9, "[5 6] [7 4] [3 8] [2] [] [1] [0]", 1},
      {"reversed booklet sets", {{321, 2}, {1312, 1}, {446, 1}, {4364, 1}, {12, 2}, {18, 1}}, 7,
       "[5 6] [4] [] [1 2] [3 0] [5 6] [4] [] [1 2] [3 0]", 2},
      {"reversed poster copies", {{321, 1}, {296, 258}, {12, 2}, {18, 1}, {16, 1}, {1312, 1}}, 3,
       "[2] [2] [1] [1] [] [0] [0] [2] [2] [1] [1] [] [0] [0]", 2},
      // The blank back of a lone tile is no page: no insert stands beside it, and none comes for a
      // second sheet the job does not have.
      {"a reversed duplex poster of one page in three tiles", {{321, 1}, {296, 259}, {1312, 1}}, 1, "[] [0] [0] [0]", 0},
      {"a reversed duplex poster of two pages in three tiles", {{321, 1}, {296, 259}, {1312, 1}}, 2,
       "[1] [1] [1] [] [0] [0] [0]", 1},
      // A separate cover printed first is a sheet of its own: the sheets are {cover} {1, 2 7} {6 3, 4 5},
      // and the insert before the second sheet never splits one.
      {"a booklet with a separate cover", {{321, 2}, {332, 1}, {333, 4}, {13, 15}, {265, 7}}, 8,
       "[0] [] [1] [2 7] [6 3] [4 5]", 1},
  };
  for (const auto& c : cases) {
    Job job;
    job.device.capabilities = {qv::render::kCapInterposerByPdl, qv::render::kCapQjclBookletCount};
    for (const auto& [id, value] : c.numbers) job.device.numbers[id] = value;
    job.device.numbers[406] = 1;
    job.device.numbers[409] = 3;
    job.device.numbers[1834] = 2;
    job.device.bypassTypeDuplex = false;
    ASSERT_TRUE(job.StartDoc()) << c.name;
    PrintNumberedPages(job, c.pages);
    ASSERT_TRUE(job.EndDoc()) << c.name;
    EXPECT_EQ(g_printer.bytes.find(kHeader), 0u) << c.name << ": the header opens the stream";
    EXPECT_EQ(PrintedFaces(), c.faces) << c.name;
    const std::vector<std::string> sources = SheetSources();
    EXPECT_EQ(std::count(sources.begin(), sources.end(), "3"), c.inserts) << c.name << ": from the insert tray";
  }
}

// A back cover follows the pages of a job written straight through, as it follows each copy of a
// recorded one.
TEST_F(JobSequenceTest, ABackCoverComesFromItsTrayAfterThePages) {
  const struct {
    std::string name;
    std::map<uint32_t, int64_t> numbers;
    std::string faces;
    std::vector<std::string> sources;
  } cases[] = {
      {"written straight through", {{16, 1}}, "[0] [1] []", {"7", "7", "3"}},
      {"a booklet", {{321, 2}}, "[0] [1] []", {"7", "7", "3"}},
      {"copies made by the driver", {{16, 1}, {12, 2}, {18, 1}}, "[0] [1] [] [0] [1] []",
       {"7", "7", "3", "7", "7", "3"}},
  };
  for (const auto& c : cases) {
    Job job;
    SetInterposerNumbers(job, c.numbers, {{405, 1}, {408, 3}});
    ASSERT_TRUE(job.StartDoc()) << c.name;
    ASSERT_EQ(job.record->jobSettings.backCover, 1) << c.name;
    PrintNumberedPages(job, 2);
    ASSERT_TRUE(job.EndDoc()) << c.name;
    EXPECT_EQ(PrintedFaces(), c.faces) << c.name;
    EXPECT_EQ(SheetSources(), c.sources) << c.name;
  }
}

// A printed cover on paper that cannot take a back face is a sheet of its own: the second page
// starts the next sheet; a cover paper that can keeps the second page on its back.
TEST_F(JobSequenceTest, APrintedDuplexCoverTakesOneOrTwoPagesByItsPaper) {
  const struct {
    std::string name;
    bool coverDuplex;
    std::vector<std::string> sources;
    int skips;
  } cases[] = {
      {"one-sided cover paper", false, {"4", "7", "7"}, 1},
      {"two-sided cover paper", true, {"4", "4", "7"}, 0},
  };
  for (const auto& c : cases) {
    Job job;
    job.device.numbers[332] = 1;
    job.device.numbers[333] = 4;
    job.device.numbers[13] = 15;
    job.device.numbers[265] = 7;
    job.device.bypassTypeDuplex = c.coverDuplex;
    ASSERT_TRUE(job.StartDoc());
    PrintNumberedPages(job, 3);
    EXPECT_EQ(job.record->jobSettings.separateCover, c.coverDuplex ? 0u : 1u) << c.name;
    ASSERT_TRUE(job.EndDoc()) << c.name;
    EXPECT_EQ(PrintedFaces(), "[0] [1] [2]") << c.name;
    EXPECT_EQ(SheetSources(), c.sources) << c.name;
    const Lines records = Job::Records();
    EXPECT_EQ(std::count(records.begin(), records.end(), "EP skip backface of duplex"), c.skips) << c.name;
  }
}

TEST_F(JobSequenceTest, ABlankFrontCoverComesFromItsTrayAtTheJobsFrontEnd) {
  const struct {
    std::string name;
    int64_t sides;
    bool reverse;
    std::string faces;
    std::vector<std::string> sources;
    int sheetChanges;
  } cases[] = {
      {"simplex, written straight through", 1, false, "[] [0] [1]", {"4", "7", "7"}, 1},
      {"duplex: the cover's back stays blank", 2, false, "[] [0] [1]", {"4", "7", "7"}, 1},
      {"reverse order: the cover is printed last", 1, true, "[1] [0] []", {"7", "7", "4"}, 1},
  };
  for (const auto& c : cases) {
    Job job;
    job.device.numbers[16] = c.sides == 2 ? 2 : 1;
    job.device.numbers[332] = 2;
    job.device.numbers[333] = 4;
    job.device.numbers[1312] = c.reverse ? 1 : 0;
    ASSERT_TRUE(job.StartDoc());
    PrintNumberedPages(job, 2);
    ASSERT_TRUE(job.EndDoc()) << c.name;
    EXPECT_EQ(PrintedFaces(), c.faces) << c.name;
    EXPECT_EQ(SheetSources(), c.sources) << c.name;
    const Lines records = Job::Records();
    EXPECT_EQ(std::count(records.begin(), records.end(), "FC"), c.sheetChanges) << c.name;
  }
}

TEST_F(JobSequenceTest, ABlankSheetEndsWithThePageMarkerFromLevel0x01020000) {
  const struct {
    int64_t level;
    Lines sheet;
  } cases[] = {
      {0x01020013, {"Ec", "AA", "Aa", "FE", "ED"}},
      {0x01020000, {"Ec", "Aa", "FE", "ED"}},
      {0x01010903, {"Ec", "Aa", "FB", "ED"}},
  };
  for (const auto& c : cases) {
    Job job;
    job.device.numbers[8205] = c.level;
    ASSERT_TRUE(job.StartDoc());
    PrintNumberedPages(job, 1);
    // The job so far, read as the device reads a stream that has not ended yet.
    auto kinds = [] {
      Lines out;
      const std::vector<uint8_t> bytes(g_printer.bytes.begin(), g_printer.bytes.end());
      for (const qv::device::QntRecord& r : qv::device::ReadQntJob(bytes).records)
        if (r.kind != "error") out.push_back(r.kind);
      return out;
    };
    ASSERT_EQ(SinkFlush(job.record->output.sink), 0);
    const std::size_t before = kinds().size();
    ASSERT_EQ(InsertBlankSheet(job.record, 7), 0);
    ASSERT_EQ(SinkFlush(job.record->output.sink), 0);
    const Lines all = kinds();
    const Lines sheet(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    EXPECT_EQ(sheet, c.sheet) << std::hex << c.level;
    ASSERT_TRUE(job.EndDoc());
  }
}

// Pages left uncounted (the document events' end page) never leave a job without its end: once the
// prologue went to the printer the stream is finished, on one sheet, on an N-up sheet ended with the
// job, or with no sheet at all (an escape started the output, no page followed); a job that sent
// nothing still ends without writing.
TEST_F(JobSequenceTest, AJobWhosePagesWentUncountedStillEndsItsStream) {
  const struct {
    const char* name;
    int64_t pagesPerSheet;
    int pages;
    bool outputOnly;  // the output is started without a page
    bool ends;        // 'EB' and the trailer are written; else nothing is
  } cases[] = {
      {"one sheet", 1, 1, false, true},
      {"two sheets", 1, 2, false, true},
      {"an N-up sheet ended with the job", 2, 1, false, true},
      {"the prologue alone", 1, 0, true, true},
      {"no page", 1, 0, false, false},
  };
  for (const auto& c : cases) {
    Job job;
    job.device.numbers[295] = c.pagesPerSheet;
    ASSERT_TRUE(job.StartDoc()) << c.name;
    job.record->state.countSuppressed = 1;
    if (c.outputOnly) { ASSERT_EQ(StartJobOutput(job.record), 0) << c.name; }
    for (int i = 0; i < c.pages; ++i) ASSERT_TRUE(job.Page()) << c.name;
    EXPECT_TRUE(job.EndDoc()) << c.name;
    const Lines records = Job::Records();
    if (!c.ends) {
      EXPECT_TRUE(g_printer.bytes.empty()) << c.name;
      continue;
    }
    EXPECT_EQ(std::count(records.begin(), records.end(), "EB"), 1) << c.name;
    EXPECT_EQ(std::count(records.begin(), records.end(), "unreadable"), 0) << c.name;
  }
}

// A recorded job whose work file was damaged, or whose replay cannot be written, is not reported as
// printed.
TEST_F(JobSequenceTest, ADamagedRecordingFailsTheJobRatherThanPrintingPartOfIt) {
  const struct {
    std::string name;
    uint16_t kind, length;
    bool printerFails;
    float width = 0;  // of a whole begin-page record
  } cases[] = {
      {"a begin-page record a byte short", 0, 59, false},
      {"a begin-page record of no size", 0, kBeginPageSize, false, std::numeric_limits<float>::quiet_NaN()},
      {"a begin-page record past any paper", 0, kBeginPageSize, false, 3.0e38f},
      {"a begin-page record of a negative size", 0, kBeginPageSize, false, -612},
      {"a transform record a byte short", 3, 71, false},
      {"an end-page record with data", 1, 4, false},
      {"a record kind the replay does not know", 7, 0, false},
      {"the printer refuses the replayed bytes", 1, 0, true},
  };
  for (const auto& c : cases) {
    Job job;
    job.device.numbers[1312] = 1;
    ASSERT_TRUE(job.StartDoc());
    PrintNumberedPages(job, 1);
    RenderPdev* r = job.record;
    ASSERT_TRUE(r->state.recordMode & kRecordRangeOpen) << "the reverse-order job is recorded";
    ASSERT_EQ(BeginGroup(r, 0x06), 0);
    EXPECT_EQ(BeginGroup(r, 0x06), -1) << "a group is open";
    EXPECT_EQ(EndRange(r), -1) << "a group is open";
    uint8_t data[80] = {};
    if (c.width != 0) {
      BeginPageRecord page;
      page.width = c.width;
      page.height = 792;
      StoreBeginPageRecord(data, page);
    }
    ASSERT_EQ(WritePageRecord(r->output.sink, c.kind, c.length, data), 0);
    ASSERT_EQ(EndGroup(r), 0);
    EXPECT_EQ(BeginRange(r, 0, 80), -1) << "the range is open";
    EXPECT_EQ(ReplayPageGroup(r, 1, kReplayAll, ReplayPlacement{}, 1, 0, -1), -1) << "a slot merged with itself";
    if (!c.printerFails) {
      const uint32_t cache = r->output.writer->cache.enabled;
      EXPECT_EQ(ReplayPageGroup(r, 1, kReplayAll, ReplayPlacement{}, -1, 0, -1), -1) << c.name;
      EXPECT_EQ(r->output.writer->cache.enabled, cache) << c.name;
    }
    if (c.printerFails) g_printer.failing = -1;
    EXPECT_FALSE(job.EndDoc()) << c.name;
    const Lines records = Job::Records();
    EXPECT_EQ(std::count(records.begin(), records.end(), "EB"), 0) << c.name;
  }
}

// The sheet still open at the job's end is replayed by the end itself: its failure is the job's.
TEST_F(JobSequenceTest, AReplayFailingAtTheJobsEndFailsTheJob) {
  const struct {
    std::string name;
    std::map<uint32_t, int64_t> numbers;
    bool pageSent;
  } cases[] = {
      {"a poster whose page was never ended", {{321, 1}, {296, 514}}, false},
      {"an automatic-colour 2-up sheet left half full", {{270, 0}, {295, 2}}, true},
      {"an automatic-colour 2-up page never ended", {{270, 0}, {295, 2}}, false},
  };
  for (const auto& c : cases) {
    Job job;
    for (const auto& [id, value] : c.numbers) job.device.numbers[id] = value;
    ASSERT_TRUE(job.StartDoc()) << c.name;
    ASSERT_TRUE(DrvStartPageImpl(&job.surface)) << c.name;
    ASSERT_TRUE(job.Draw()) << c.name;
    if (c.pageSent) { ASSERT_TRUE(DrvSendPageImpl(&job.surface)) << c.name; }
    RenderPdev* r = job.record;
    ASSERT_TRUE(r->state.recordMode & kRecordGroupOpen) << c.name << ": the sheet is recorded";
    const uint8_t data[4] = {};
    ASSERT_EQ(WritePageRecord(r->output.sink, 7, 0, data), 0) << c.name;
    EXPECT_FALSE(job.EndDoc()) << c.name;
    EXPECT_TRUE(r->state.flags & kJobAborted) << c.name;
    EXPECT_EQ(r->state.recordMode, 0u) << c.name << ": the work file went with the job";
    const Lines records = Job::Records();
    EXPECT_EQ(std::count(records.begin(), records.end(), "EB"), 0) << c.name;
    EXPECT_EQ(g_monitorSends, 0) << c.name;
  }
}

// A booklet whose face count goes into the job header holds its prologue back until its pages are known.
TEST_F(JobSequenceTest, ABookletCountedInTheHeaderGetsItsPrologueAtTheEnd) {
  Job job;
  job.device.numbers[321] = 2;
  job.device.numbers[446] = 1;
  job.device.numbers[1328] = 1;
  job.device.capabilities = {qv::render::kCapQjclBookletCount};
  ASSERT_TRUE(job.StartDoc());
  ASSERT_EQ(job.record->jobSettings.bookletCountInHeader, 1u);
  PrintNumberedPages(job, 5);
  EXPECT_TRUE(g_headerBooklets.empty()) << "no header before the pages are counted";
  ASSERT_TRUE(job.EndDoc());
  EXPECT_EQ(g_headerBooklets, std::vector<LONG>{4}) << "5 pages fold onto 4 faces";
  EXPECT_EQ(g_printer.bytes.find(kHeader), 0u) << "the header opens the stream";
  const Lines records = Job::Records();
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(Lines(records.begin(), records.begin() + 3), Lines({"version", "version", "EA"}));
  EXPECT_EQ(std::count(records.begin(), records.end(), "EA"), 1);
  EXPECT_EQ(PrintedFaces(), "[0] [1] [2] [3 4]");
}

// A blank front cover waits for a prologue held back to the end: the header still opens the stream.
TEST_F(JobSequenceTest, ABlankFrontCoverFollowsAPrologueHeldBackToTheEnd) {
  Job job;
  job.device.numbers[321] = 2;
  job.device.numbers[446] = 1;
  job.device.numbers[1328] = 1;
  job.device.numbers[332] = 2;
  job.device.numbers[333] = 4;
  job.device.capabilities = {qv::render::kCapQjclBookletCount};
  ASSERT_TRUE(job.StartDoc());
  PrintNumberedPages(job, 5);
  ASSERT_TRUE(job.EndDoc());
  EXPECT_EQ(g_printer.bytes.find(kHeader), 0u) << "the header opens the stream";
  const Lines records = Job::Records();
  ASSERT_GE(records.size(), 3u);
  EXPECT_EQ(Lines(records.begin(), records.begin() + 3), Lines({"version", "version", "EA"}));
  EXPECT_EQ(std::count(records.begin(), records.end(), "EA"), 1);
  const std::vector<std::string> sources = SheetSources();
  ASSERT_FALSE(sources.empty());
  EXPECT_EQ(sources.front(), "4") << "the cover's tray";
}

// The sheet drawn by the document events needs the pages recorded, however often the settings are filled.
TEST_F(JobSequenceTest, ASheetDrawRequestKeepsTheJobRecordedThroughTheOutputStart) {
  Job job;
  job.device.texts = {{297, u"front"}, {299, u"text"}};
  job.device.numbers[1288] = 1;
  job.device.numbers[1286] = 1;
  ASSERT_TRUE(job.StartDoc());
  ASSERT_EQ(job.record->jobSettings.deferredPages, 1u);
  ASSERT_TRUE(DrvStartPageImpl(&job.surface));
  ASSERT_TRUE(job.Draw());
  EXPECT_EQ(job.record->jobSettings.deferredPages, 1u);
  EXPECT_TRUE(job.record->state.recordMode & kRecordRangeOpen) << "the page goes to the work file";
  ASSERT_TRUE(DrvSendPageImpl(&job.surface));
  ASSERT_TRUE(job.EndDoc());
  const Lines records = Job::Records();
  EXPECT_EQ(std::count(records.begin(), records.end(), "Ec"), 1) << "the page is replayed once";
}

// A form registration job: the form's name, a folder for its copy and one recorded page.
struct FormJob : Job {
  FormJob() {
    device.numbers[336] = 1;
    device.texts = {{338, u"LOGO"}, {1829, u"C:\\Forms\\Stored"}};
  }
};

std::string ReadWholeFile(const char16_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "(missing)";
  std::string out;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) out.append(buffer, read);
  CloseHandle(file);
  return out;
}

// The page is held back until the job's end: then the form goes out between 'EE' and 'EF', in the
// job's colour mode, and the folder gets a copy of the very bytes the printer got.
TEST_F(JobSequenceTest, AFormRegistrationSendsItsRecordedPageAsTheFormAndCopiesIt) {
  FormJob job;
  ASSERT_TRUE(job.StartDoc());
  ASSERT_EQ(job.record->jobSettings.formRegistration, 1);
  ASSERT_TRUE(job.Page());
  EXPECT_EQ(job.record->jobSettings.deferredPages, 1u);
  EXPECT_TRUE(g_headerBooklets.empty()) << "no header before the job's end";
  // The replay forces the job's colour mode over the one the page was recorded with.
  job.record->jobSettings.colourMode = 2;
  job.record->jobMonitorHandle = 9;
  ASSERT_TRUE(job.EndDoc());
  const Lines records = Job::Records();
  // The form carries no resolution of its own; the page's end and sheet end come as recorded.
  const Lines expected = {"version", "version", "EA", "EE", "Ec", "AA", "EP StartPage", "Aa", "FF", "AI",
                          "EP EndPage of Logical", "ED", "EP EndPage of Physical", "EF", "EP EndJob", "EB"};
  Lines framing;
  for (const std::string& r : records)
    if (r.rfind("EP [", 0) != 0 && r.rfind("EP \\", 0) != 0) framing.push_back(r);
  ASSERT_GE(framing.size(), expected.size());
  EXPECT_EQ(Lines(framing.begin(), framing.begin() + expected.size()), expected);
  const std::vector<uint8_t> bytes(g_printer.bytes.begin(), g_printer.bytes.end());
  for (const qv::device::QntRecord& r : qv::device::ReadQntJob(bytes).records)
    if (r.kind == "Ec") { EXPECT_NE(r.fields.find("mode=2"), std::string::npos) << r.fields; }
  EXPECT_EQ(g_monitorSends, 1);
  EXPECT_EQ(ReadWholeFile(u"C:\\Forms\\Stored\\LOGO."), g_printer.bytes) << "the folder is made, the copy whole";
}

// How the copy's folder and name decide whether the form is registered.
TEST_F(JobSequenceTest, TheFormsFolderCopyIsMadeSkippedOrFailsTheJob) {
  HANDLE blocker = CreateFileW(u"C:\\file", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(blocker, INVALID_HANDLE_VALUE);
  CloseHandle(blocker);
  const std::u16string longFolder = u"C:\\" + std::u16string(240, u'f');  // a folder that can be made
  const struct {
    std::string name;
    std::u16string folder, form;
    bool suppressed;
    const char* answers;
    bool printed;
    const char16_t* copy;  // the file expected to hold the stream, or null
  } cases[] = {
      {"made", u"C:\\Forms", u"LOGO", false, "", true, u"C:\\Forms\\LOGO."},
      {"a folder ending in its separator", u"C:\\Forms\\", u"SEAL", false, "", true, u"C:\\Forms\\SEAL."},
      {"suppressed by the application", u"C:\\Quiet", u"LOGO", true, "", true, nullptr},
      {"no folder: OK prints without the copy", u"C:\\file\\x", u"LOGO", false, "IDOK", true, nullptr},
      {"no folder: Cancel stops the job", u"C:\\file\\x", u"LOGO", false, "IDCANCEL", false, nullptr},
      {"a name past 260 characters", longFolder, u"FORMNAMEOFTWENTYCHAR", false, "IDOK", false, nullptr},
      {"a form name leading out of the folder", u"C:\\Forms", u"..\\..\\x", false, "", false, nullptr},
  };
  for (const auto& c : cases) {
    qv::user::Recorder::Clear();
    qv::user::Recorder::SetMessageBoxScript(c.answers);
    FormJob job;
    job.device.texts = {{338, c.form}, {1829, c.folder}};
    ASSERT_TRUE(job.StartDoc()) << c.name;
    job.record->jobSettings.formCopySuppressed = c.suppressed ? 1 : 0;
    ASSERT_TRUE(job.Page()) << c.name;
    EXPECT_EQ(job.EndDoc() != FALSE, c.printed) << c.name;
    const Lines records = Job::Records();
    EXPECT_EQ(std::count(records.begin(), records.end(), "EF"), c.printed ? 1 : 0) << c.name;
    if (c.copy) { EXPECT_EQ(ReadWholeFile(c.copy), g_printer.bytes) << c.name; }
  }
  EXPECT_EQ(GetFileAttributesW(u"C:\\Quiet"), INVALID_FILE_ATTRIBUTES) << "a suppressed copy makes no folder";
}

// The installation's resource library loaded as the plug-in loads it, for the texts of the boxes.
class JobMessageBoxTest : public JobSequenceTest {
 protected:
  void SetUp() override {
    JobSequenceTest::SetUp();
    std::filesystem::create_directories(machine().DriveC() / "qv");
    std::filesystem::copy_file(SamplesBuildDir() / "driver" / "qvres.dll", machine().DriveC() / "qv" / "qvres.dll");
    qvrender::State().stringLibrary = LoadLibraryW(u"C:\\qv\\qvres.dll");
    ASSERT_NE(qvrender::State().stringLibrary, nullptr);
  }
  void TearDown() override {
    machine().ClearKnob(qv::kFaultWriteFileKnob);
    FreeLibrary(qvrender::State().stringLibrary);
    qvrender::State().stringLibrary = nullptr;
    JobSequenceTest::TearDown();
  }
  static std::vector<qv::user::RecordedCall> Boxes() {
    std::vector<qv::user::RecordedCall> boxes;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW") boxes.push_back(call);
    return boxes;
  }
};

// Whatever fails in a job, the box that asks the user says what and why in the installation's words:
// the folder for the form's copy, the copy itself, the page work file and the image work file.
TEST_F(JobMessageBoxTest, TheJobsBoxesSpeakTheInstallationsWords) {
  HANDLE blocker = CreateFileW(u"C:\\file", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(blocker, INVALID_HANDLE_VALUE);
  CloseHandle(blocker);
  const std::u16string workFileText =
      u"The print work file cannot be written.\nCheck that drive C has enough free space.\n\nClick OK to try "
      u"again, or Cancel to stop printing.";
  const struct {
    const char* name;
    const char16_t* folder;
    const char* fault;
    std::u16string text, caption;
    UINT style;
  } cases[] = {
      {"a form folder that cannot be made", u"C:\\file\\x", nullptr,
       u"The folder for the copy of this job cannot be created.\n\nClick OK to print without the copy, or Cancel "
       u"to stop printing.",
       u"Copy to Folder", 0x10031},
      {"a copy of the form that cannot be written", u"C:\\Forms", "LOGO*:1",
       u"The copy of this job cannot be written to its folder.\n\nClick OK to try again, or Cancel to stop "
       u"printing.",
       u"Print Output - the Job Cannot Be Written", 0x10041},
      {"a page work file that cannot be written", u"C:\\Forms", "QVP*.tmp:1", workFileText, u"Print Work File",
       0x10041},
  };
  for (const auto& c : cases) {
    qv::user::Recorder::Clear();
    qv::user::Recorder::SetMessageBoxScript("IDOK");
    FormJob job;
    job.device.texts[1829] = c.folder;
    if (c.fault) machine().SetKnob(qv::kFaultWriteFileKnob, c.fault);
    ASSERT_TRUE(job.StartDoc()) << c.name;
    ASSERT_TRUE(job.Page()) << c.name;
    EXPECT_TRUE(job.EndDoc()) << c.name << ": OK goes on";
    machine().ClearKnob(qv::kFaultWriteFileKnob);
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    EXPECT_EQ(boxes[0].texts[0], c.text) << c.name;
    EXPECT_EQ(boxes[0].texts[1], c.caption) << c.name;
    EXPECT_EQ(boxes[0].flags, c.style) << c.name;
  }
  // The compressors' work file is the image spool's.
  qv::user::Recorder::Clear();
  qv::user::Recorder::SetMessageBoxScript("IDCANCEL");
  Job job;
  ASSERT_TRUE(job.StartDoc());
  WorkFile* images = &job.record->output.imageSpool->workFile;
  machine().SetKnob(qv::kFaultWriteFileKnob, "QVP*.tmp:1");
  ASSERT_EQ(CreateWorkFile(images), 0);
  EXPECT_EQ(WriteWorkFileData(images, "rows", 4), -1);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].texts[0], workFileText);
  EXPECT_EQ(boxes[0].texts[1], u"Print Work File");
  job.EndDoc();
}

TEST_F(JobSequenceTest, TheCopyFileNameIsTheFolderTheFormAndAShortExtension) {
  const std::u16string folder250 = u"C:\\" + std::u16string(247, u'f');
  const struct {
    std::u16string folder, form, extension, name;
  } cases[] = {
      {u"C:\\Forms", u"LOGO", u"frm", u"C:\\Forms\\LOGO.frm"},
      {u"C:\\Forms\\", u"LOGO", u"frm", u"C:\\Forms\\LOGO.frm"},
      {u"C:/Forms/", u"LOGO", u"frm", u"C:/Forms/LOGO.frm"},
      {u"C:\\Forms", u"LOGO", u"form", u"C:\\Forms\\LOGO.for"},
      {u"C:\\Forms", u"LOGO", u"", u"C:\\Forms\\LOGO."},
      {folder250, u"AB", u"frm", folder250 + u"\\AB.frm"},   // 257 characters
      {folder250, u"ABCDE", u"frm", folder250 + u"\\ABCDE.frm"},  // 260
      {folder250, u"ABCDEF", u"frm", u""},                       // 261
      {u"C:\\Forms", u"", u"frm", u""},
      {u"C:\\Forms", u"..", u"frm", u""},
      {u"C:\\Forms", u"a/b", u"frm", u""},
      {u"C:\\Forms", u"D:x", u"frm", u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CopyToFolderFileName(c.folder, c.form, c.extension), c.name) << qv::Utf16ToUtf8(c.form);
}

// The device stores one sheet as the form: a job of more sheets is refused whole, with its reason,
// rather than registered with the other sheets left out.
TEST_F(JobSequenceTest, AFormOfSeveralPagesIsRefusedWithItsReason) {
  qv::user::Recorder::Clear();
  FormJob job;
  ASSERT_TRUE(job.StartDoc());
  ASSERT_TRUE(job.Page());
  ASSERT_TRUE(job.Page());
  job.record->jobMonitorHandle = 9;
  EXPECT_FALSE(job.EndDoc());
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  EXPECT_EQ(g_monitorSends, 0);
  const Lines records = Job::Records();
  EXPECT_EQ(std::count(records.begin(), records.end(), "EE"), 0) << "nothing is registered";
  EXPECT_EQ(GetFileAttributesW(u"C:\\Forms\\Stored\\LOGO."), INVALID_FILE_ATTRIBUTES);
  bool told = false;
  for (const auto& call : qv::user::Recorder::Calls())
    if (call.function == "OutputDebugStringW" && !call.texts.empty())
      told = told || call.texts[0] == u"qvrender: a registered form is one sheet; this job has 2 sheets\n";
  EXPECT_TRUE(told);
  // Two pages laid 2-up are one sheet: that is a form.
  FormJob twoUp;
  twoUp.device.numbers[295] = 2;
  ASSERT_TRUE(twoUp.StartDoc());
  ASSERT_EQ(twoUp.record->jobSettings.pagesPerSheet, 2u);
  ASSERT_TRUE(twoUp.Page());
  ASSERT_TRUE(twoUp.Page());
  EXPECT_TRUE(twoUp.EndDoc());
  EXPECT_NE(GetFileAttributesW(u"C:\\Forms\\Stored\\LOGO."), INVALID_FILE_ATTRIBUTES);
}

// A form without the stream's header is no form: the job fails instead of passing as printed, and
// leaves no copy that could be taken for the form.
TEST_F(JobSequenceTest, AFormWhosePrologueFailsFailsTheJobAndLeavesNoCopy) {
  FormJob job;
  ASSERT_TRUE(job.StartDoc());
  ASSERT_TRUE(job.Page());
  g_headerFails = true;
  job.record->jobMonitorHandle = 9;
  EXPECT_FALSE(job.EndDoc());
  EXPECT_EQ(g_monitorSends, 0);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Forms\\Stored"), FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Forms\\Stored\\LOGO."), INVALID_FILE_ATTRIBUTES);
}

TEST_F(JobSequenceTest, APosterPrintsEachPageOnItsOwnSheetsWhateverNUpIsKept) {
  Job job;
  job.device.numbers[321] = 1;
  job.device.numbers[296] = 514;
  job.device.numbers[295] = 4;  // 4-up, kept from before the poster was chosen
  ASSERT_TRUE(job.StartDoc());
  ASSERT_EQ(job.record->jobSettings.pagesPerSheet, 4u);
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(job.Page());
  ASSERT_TRUE(job.EndDoc());
  const Lines records = Job::Records();
  // Each page in its four tiles, each placed by its own matrix.
  EXPECT_EQ(std::count(records.begin(), records.end(), "Ec"), 16);
  EXPECT_EQ(std::count(records.begin(), records.end(), "Aa"), 16);
  const std::vector<uint8_t> bytes(g_printer.bytes.begin(), g_printer.bytes.end());
  std::set<std::string> matrices;
  for (const qv::device::QntRecord& r : qv::device::ReadQntJob(bytes).records)
    if (r.kind == "Aa") matrices.insert(r.fields);
  EXPECT_EQ(matrices.size(), 4u) << "four tiles, the same for every page";
}

TEST_F(JobSequenceTest, APosterSheetGetsItsCutMarksOnThePaper) {
  Job job;
  job.device.numbers[321] = 1;
  job.device.numbers[296] = 514;
  job.device.numbers[1285] = 1;
  // An imageable area 4.2 mm inside the paper: the page's matrix starts there, the sheet's does not.
  const LONG inset = MicronsToInternalUnits(4200);
  job.record->pagePaper.imageable[0] = job.record->pagePaper.imageable[1] = inset;
  job.record->pagePaper.imageable[2] -= inset;
  job.record->pagePaper.imageable[3] -= inset;
  ASSERT_TRUE(job.StartDoc());
  ASSERT_TRUE(job.Page());
  ASSERT_TRUE(job.EndDoc());
  Lines records = Job::Records();
  const auto logical = std::find(records.begin(), records.end(), "EP EndPage of Logical");
  const auto endPage = std::find(logical, records.end(), "FB");
  ASSERT_NE(endPage, records.end());
  const Lines marks(logical + 1, endPage);
  // The sheet's matrix, the pen, twelve strokes, and the identity.
  ASSERT_GT(marks.size(), 12u * 4);
  EXPECT_EQ(marks.front(), "Aa");
  EXPECT_EQ(marks[1], "AR");
  EXPECT_NE(std::find(marks.begin(), marks.end(), "AH"), marks.end()) << "the dash";
  EXPECT_EQ(std::count(marks.begin(), marks.end(), "BD"), 12);
  EXPECT_EQ(std::count(marks.begin(), marks.end(), "BB"), 12);
  EXPECT_EQ(marks.back(), "Aa");
  // Every end of every mark, through the matrix in force, lies on the Letter sheet (612 x 792 points).
  const std::vector<uint8_t> bytes(g_printer.bytes.begin(), g_printer.bytes.end());
  std::vector<float> m;
  float x = 0, y = 0;
  int ends = 0;
  auto onPaper = [&](float px, float py) {
    ASSERT_EQ(m.size(), 6u);
    const float X = px * m[0] + py * m[2] + m[4], Y = px * m[1] + py * m[3] + m[5];
    EXPECT_TRUE(X >= 0 && X <= 612 && Y >= 0 && Y <= 792) << px << "," << py << " -> " << X << "," << Y;
    ++ends;
  };
  bool inMarks = false;
  for (const qv::device::QntRecord& r : qv::device::ReadQntJob(bytes).records) {
    if (r.kind == "EP" && r.fields.find("EndPage of Logical") != std::string::npos) inMarks = true;
    if (!inMarks) continue;
    if (r.kind == "FB") break;
    if (r.kind == "Aa") m = qv::render::test::FieldNumbers(r.fields, "matrix");
    if (r.kind == "BB") {
      const std::vector<float> at = qv::render::test::FieldNumbers(r.fields, "x");
      x = at.at(0), y = qv::render::test::FieldNumbers(r.fields, "y").at(0);
      onPaper(x, y);
    }
    const std::vector<float> deltas = qv::render::test::FieldNumbers(r.fields, "deltas");
    for (std::size_t i = 0; i + 1 < deltas.size(); i += 2) {
      x += deltas[i], y += deltas[i + 1];
      onPaper(x, y);
    }
  }
  EXPECT_EQ(ends, 24);
}

// ---- the job-information comment ----

std::vector<std::string> Chunks(JobInfoSummary& summary) {
  std::vector<std::string> chunks;
  char buffer[kJobInfoChunkSize];
  int more = 1;
  for (int guard = 0; more && guard < 1000; ++guard) {
    const uint32_t length = WriteJobInfoChunk(&summary, buffer, sizeof buffer, &more);
    chunks.emplace_back(buffer, length);
  }
  return chunks;
}

TEST_F(JobSequenceTest, ManyPagesSpreadTheCommentOverChunksOfWholeLines) {
  JobInfoSummary summary;
  summary.present[1] = summary.present[2] = summary.present[26] = true;
  summary.pages.assign(1000, PageInfoEntry{2, 0, 0, 1, {}, "215.9X279.4"});
  const std::vector<std::string> chunks = Chunks(summary);
  ASSERT_GT(chunks.size(), 100u);
  std::string all;
  for (const std::string& chunk : chunks) {
    EXPECT_LE(chunk.size(), kJobInfoChunkSize);
    EXPECT_EQ(chunk.back(), '\n') << "a line is never split";
    all += chunk;
  }
  std::size_t pageLines = 0;
  for (std::size_t at = all.find("PAGEINFO=SIZE"); at != std::string::npos; at = all.find("PAGEINFO=SIZE", at + 1))
    ++pageLines;
  EXPECT_EQ(pageLines, 1000u);
  EXPECT_EQ(all.rfind("@PJL COMMENT QVJOBINFO END\n"), all.size() - 27);
  EXPECT_NE(all.find("PHYSICALPAGES=1000\n"), std::string::npos);
}

TEST_F(JobSequenceTest, ItemsShowWhatTheirTablesHold) {
  const struct {
    const char* name;
    std::function<void(JobInfoSummary&)> set;
    const char* present;  // a line that must be there, or null
    const char* absent;   // text no line may hold, or null
  } cases[] = {
      {"a booklet threshold of 0 drops the divided booklet",
       [](JobInfoSummary& s) { s.bookletType = 2, s.bookletThreshold = 0, s.present[11] = true; }, nullptr,
       "BOOKLETTYPE"},
      {"a divided booklet with its threshold",
       [](JobInfoSummary& s) { s.bookletType = 3, s.bookletThreshold = 4, s.present[11] = true; },
       "BOOKLETTYPE=TYPE[MANUALDIVIDE]:THRESHOLD[4]\n", nullptr},
      {"a value outside its table", [](JobInfoSummary& s) { s.tonerSave = 2, s.present[18] = true; }, nullptr,
       "TONERSAVE"},
      {"no pages, no page lines", [](JobInfoSummary&) {}, "END\n", "PAGEINFO"},
      {"a colour page shows its colours",
       [](JobInfoSummary& s) { s.pages.push_back(PageInfoEntry{1, 3, 201, 2, {}, ""}); },
       "PAGEINFO=MODE[COLOR]:COLORS[3]:INTRAY[201]:DUPLEX[TUMBLE]\n", "SIZE["},
  };
  for (const auto& c : cases) {
    JobInfoSummary summary;
    summary.present[1] = summary.present[2] = summary.present[26] = true;
    c.set(summary);
    std::string all;
    for (const std::string& chunk : Chunks(summary)) all += chunk;
    if (c.present) {
      EXPECT_NE(all.find(c.present), std::string::npos) << c.name << "\n" << all;
    }
    if (c.absent) {
      EXPECT_EQ(all.find(c.absent), std::string::npos) << c.name << "\n" << all;
    }
  }
}

// The comment's lines, without their prefix and line end.
Lines CommentLines(JobInfoSummary& summary) {
  std::string all;
  for (const std::string& chunk : Chunks(summary)) all += chunk;
  Lines lines;
  const std::string prefix = "@PJL COMMENT QVJOBINFO ";
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = all.find('\n', at);
    lines.push_back(all.substr(at + prefix.size(), end - at - prefix.size()));
    at = end + 1;
  }
  return lines;
}

// What the job was, as the device reads it from the job's settings, counts and fax data.
TEST_F(JobSequenceTest, TheJobsSummaryTellsWhatTheJobWas) {
  const struct {
    const char* name;
    std::function<void(RenderPdev&)> set;
    Lines lines;
  } cases[] = {
      {"a secure job", [](RenderPdev& r) { r.jobSettings.printType = 1; }, {"STOREDJOBTYPE=SECURITY"}},
      {"a sample job: its copies are the job's",
       [](RenderPdev& r) { r.jobSettings.printType = 2, r.jobSettings.copies = 3; },
       {"STOREDJOBTYPE=PROOF", "JOBCOPIES=3", "PAGECOPIES=1"}},
      {"a mailbox job", [](RenderPdev& r) { r.jobSettings.printType = 3; }, {"STOREDJOBTYPE=PERSONALBOX"}},
      {"a delayed job", [](RenderPdev& r) { r.jobSettings.printType = 5; }, {"STOREDJOBTYPE=DELAY"}},
      {"a type the line has no name for", [](RenderPdev& r) { r.jobSettings.printType = 4; },
       {"STOREDJOBTYPE=IMMEDIATE"}},
      {"a fax held for later", [](RenderPdev& r) { r.directFax.directFax = 1, r.directFax.delayed = 1; },
       {"JOBTYPE=DIRECTFAX", "STOREDJOBTYPE=DELAY"}},
      {"a fax sent now", [](RenderPdev& r) { r.directFax.directFax = 1; },
       {"JOBTYPE=DIRECTFAX", "STOREDJOBTYPE=IMMEDIATE"}},
      {"a delay flag without a fax", [](RenderPdev& r) { r.directFax.delayed = 1; },
       {"JOBTYPE=PRINT", "STOREDJOBTYPE=IMMEDIATE"}},
      {"collated copies", [](RenderPdev& r) { r.jobSettings.copies = 3, r.jobSettings.collate = 1; },
       {"JOBCOPIES=3", "PAGECOPIES=1", "ESTIMATEDSHEETS=6"}},
      {"copies page by page", [](RenderPdev& r) { r.jobSettings.copies = 3; },
       {"JOBCOPIES=1", "PAGECOPIES=3", "ESTIMATEDSHEETS=6"}},
      {"copies the driver makes",
       [](RenderPdev& r) { r.jobSettings.copies = 3, r.jobSettings.collate = 1, r.jobSettings.driverCopies = 1; },
       {"JOBCOPIES=1", "PAGECOPIES=1", "ESTIMATEDSHEETS=6"}},
      {"a booklet: four faces a sheet",
       [](RenderPdev& r) { r.jobSettings.booklet = 1, r.jobSettings.copies = 2, r.state.faceCount = 5; },
       {"DUPLEXTYPE=TUMBLE", "BOOKLETTYPE=TYPE[NONEDIVIDE]", "ESTIMATEDSHEETS=4"}},
      {"a poster of 2 by 3 tiles, N-up kept in the settings",
       [](RenderPdev& r) {
         r.jobSettings.poster = 1, r.jobSettings.posterColumns = 2, r.jobSettings.posterRows = 3;
         r.jobSettings.copies = 2, r.jobSettings.pagesPerSheet = 4, r.pageGeometry.pagesPerSheet = 1;
         r.state.sheetCount = 1;
       },
       {"NUP=1", "POSTER=6", "ESTIMATEDSHEETS=12"}},
      {"4-up", [](RenderPdev& r) { r.jobSettings.pagesPerSheet = 4, r.pageGeometry.pagesPerSheet = 4; }, {"NUP=4"}},
      {"a form registration", [](RenderPdev& r) { r.jobSettings.formRegistration = 1; },
       {"JOBTYPE=FORMREGISTRATION", "ESTIMATEDSHEETS=0"}},
      {"a fax to its destinations: its cover sheet counts",
       [](RenderPdev& r) {
         r.directFax.directFax = 1, r.jobSettings.copies = 3;
         r.directFax.destinations = static_cast<BYTE*>(GlobalAlloc(GPTR, 4));
       },
       {"ESTIMATEDSHEETS=3"}},
      {"a fax without destinations counts its copies",
       [](RenderPdev& r) { r.directFax.directFax = 1, r.jobSettings.copies = 3; }, {"ESTIMATEDSHEETS=6"}},
  };
  for (const auto& c : cases) {
    Job job;
    RenderPdev& r = *job.record;
    ASSERT_EQ(CreateJobInfo(&r), 0);
    r.jobSettings.copies = 1;
    r.jobSettings.qntVersion = 0x01020013;
    r.state.sheetCount = 2;
    r.state.logicalPageCountValid = 1;
    c.set(r);
    ASSERT_EQ(FillJobInfo(&r), 0) << c.name;
    const Lines lines = CommentLines(*r.output.jobInfo);
    for (const std::string& line : c.lines)
      EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << c.name << ": " << line;
    r.directFax = RenderDirectFax{};
  }
}

// Each physical page's line: its colour (an automatic-colour page by what it was found to hold) and
// the device's number for its tray.
TEST_F(JobSequenceTest, EachPageLineTellsItsColourAndTray) {
  const struct {
    uint32_t colourMode;
    LONG pageColour, content;
    WORD source;
    const char* mode;
    int tray;
  } pages[] = {
      {0, 2, 2, 7, "COLOR", 0},          {0, 1, 2, 272, "MONOCHROME", 1},  {0, 2, 1, 3, "MONOCHROME", 2},
      {0, 2, 0, 261, "EMPTY", 3},        {2, 1, 2, 262, "COLOR", 4},       {1, 2, 2, 277, "MONOCHROME", 5},
      {3, 2, 2, 283, "UNKNOWN", 6},      {0, 2, 2, 268, "COLOR", 7},       {0, 2, 2, 264, "COLOR", 8},
      {0, 2, 2, 265, "COLOR", 201},      {0, 2, 2, 266, "COLOR", 202},     {0, 2, 2, 267, "COLOR", 203},
      {0, 2, 2, 999, "COLOR", 32768},
  };
  Job job;
  RenderPdev& r = *job.record;
  ASSERT_EQ(CreateJobInfo(&r), 0);
  r.pageGeometry.sheetSize[0] = 2100;
  r.pageGeometry.sheetSize[1] = 2970;
  Lines expected;
  for (const auto& p : pages) {
    r.jobSettings.colourMode = p.colourMode;
    r.state.pageColourMode = p.pageColour;
    r.state.pageContent = p.content;
    r.state.paperSourceId = p.source;
    ASSERT_EQ(AddPageInfo(&r, false), 0);
    const std::string colours = std::string(p.mode) == "COLOR" ? "COLORS[0]:" : "";
    expected.push_back("PAGEINFO=SIZE[210.0X297.0]:MODE[" + std::string(p.mode) + "]:" + colours + "INTRAY[" +
                       std::to_string(p.tray) + "]:DUPLEX[SIMPLEX]");
  }
  Lines lines = CommentLines(*r.output.jobInfo);
  lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("PAGEINFO=", 0); }),
              lines.end());
  EXPECT_EQ(lines, expected);
}

TEST_F(JobSequenceTest, APageSizeIsWrittenSmallerSideFirst) {
  Job job;
  ASSERT_EQ(CreateJobInfo(job.record), 0);
  job.record->state.pageContent = 2;
  const struct {
    LONG width, height;
    bool custom;
    const char* size;
  } cases[] = {{2100, 2970, true, "*210.0X297.0"}, {2970, 2100, false, "210.0X297.0"}, {2159, 2794, false, "215.9X279.4"}};
  for (const auto& c : cases) {
    job.record->pageGeometry.sheetSize[0] = c.width;
    job.record->pageGeometry.sheetSize[1] = c.height;
    ASSERT_EQ(AddPageInfo(job.record, c.custom), 0);
    EXPECT_STREQ(job.record->output.jobInfo->pages.back().size, c.size);
  }
}

}  // namespace
