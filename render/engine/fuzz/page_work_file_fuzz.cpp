// Any bytes as a recorded page group of a reverse-order job, read back by the replay: raw bytes and
// page records (any kind, length and data) are written into a group, the page work file is then
// damaged where the input says, and the group is replayed with the input's replay flags and colour,
// before the job ends and replays its range. Each replay answers 0 or -1 and leaves the writer's
// cache as it found it; a job reported printed from records alone (no raw bytes, no damage) reads
// whole; nothing reads outside the records or hangs.
//
// Input: a byte of replay flags (low five bits) and forced colour (the next two), then segments: a
// type byte (0 raw bytes, 1 a record whose first two bytes are its kind, 2 damage: a 32-bit offset
// into the work file and the bytes laid there), a 16-bit little-endian length and its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/device/qnt_reader.h"
#include "platform/testing/fuzz_machine.h"
#include "render/engine/group_replay.h"
#include "render/engine/page_framing.h"
#include "render/engine/page_pipeline.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_engine.h"
#include "render/engine/sink/output_sink.h"
#include "render/engine/tests/drawing_fixture.h"

namespace {

namespace test = qv::render::test;

void Check(bool sound) {
  if (!sound) __builtin_trap();
}

// A reverse-order Letter job at 600 dpi whose first page is printed: its range is open.
struct RecordedJob {
  DEVOBJ devobj{};
  RenderPdevOwner owner;
  SURFOBJ surface{};
  test::FakeDevice device{{{8205, 0x01020013},
                           {20, 600},
                           {348, 600},
                           {13, 7},
                           {16, 2},
                           {12, 1},
                           {270, 1},
                           {295, 1},
                           {1293, 0},
                           {1294, 0},
                           {1312, 1}}};
  RenderPdev* record = nullptr;
  bool ended = false;

  RecordedJob() {
    record = test::NewLetterRecord(devobj, surface, owner, device);
    test::StartLetterDocument(surface, record, u"replay");
    DrvStartPageImpl(&surface);
    RECTL rect{0, 0, 1, 1};
    DrvBitBltImpl(&surface, 0, 0, 0, 0, &rect, 0, 0, 0, 0, 0xAAAA);
    DrvSendPageImpl(&surface);
  }
  ~RecordedJob() {
    if (!ended) DrvEndDocImpl(&surface, ED_ABORTDOC);
    DrvDisablePDEVImpl(record);
  }
  RecordedJob(const RecordedJob&) = delete;
  RecordedJob& operator=(const RecordedJob&) = delete;
};

// Page placements: half size, a quarter turn, and one whose products overflow.
constexpr qv::render::Matrix kHalf = {0.5f, 0, 0, 0.5f, 100, 100};
constexpr qv::render::Matrix kTurn = {0, 1, -1, 0, 6600, 0};
constexpr qv::render::Matrix kHuge = {3.0e38f, 0, 0, 3.0e38f, 0, 0};

}  // namespace

int FuzzPageWorkFile(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  RecordedJob job;
  RenderPdev* r = job.record;
  if (!(r->state.recordMode & kRecordRangeOpen) || BeginGroup(r, 0x06) != 0) return 0;
  OutputSink* sink = r->output.sink;
  bool rawOrDamaged = false;
  std::vector<std::pair<uint32_t, std::span<const uint8_t>>> damage;
  for (std::size_t at = 1; at + 3 <= size;) {
    const uint8_t type = data[at] % 3;
    const std::size_t length = std::min<std::size_t>(qv::LoadLE<uint16_t>(data + at + 1), size - at - 3);
    const std::span<const uint8_t> bytes(data + at + 3, length);
    at += 3 + length;
    if (type == 0) {
      rawOrDamaged = true;
      if (!bytes.empty()) SendRaw(r, bytes.data(), static_cast<DWORD>(bytes.size()));
    } else if (type == 1) {
      // A copy of exactly the record's data, so that a read past it is seen.
      const uint16_t kind = bytes.size() >= 2 ? qv::LoadLE<uint16_t>(bytes.data()) % 8 : 0;
      const std::vector<uint8_t> record(bytes.begin() + std::min<std::size_t>(2, bytes.size()), bytes.end());
      WritePageRecord(sink, kind, static_cast<uint16_t>(record.size()), record.empty() ? nullptr : record.data());
    } else if (bytes.size() > 4) {
      rawOrDamaged = true;
      damage.emplace_back(qv::LoadLE<uint32_t>(bytes.data()), bytes.subspan(4));
    }
  }
  if (EndGroup(r) != 0) return 0;
  WorkFile& file = sink->pageWorkFile;
  for (const auto& [offset, bytes] : damage) {
    const int32_t fileSize = GetWorkFileSize(&file);
    if (fileSize <= 0) break;
    SeekWorkFilePos(&file, static_cast<int32_t>(offset % static_cast<uint32_t>(fileSize)));
    WriteWorkFileData(&file, bytes.data(), static_cast<uint32_t>(bytes.size()));
    SeekWorkFileToEnd(&file);
  }
  ReplayPlacement placement;
  placement.p[0] = &kHalf;
  placement.p[1] = &kTurn;
  placement.p[2] = &kHuge;
  const uint32_t cache = r->output.writer->cache.enabled;
  const int replayed = ReplayPageGroup(r, 1, data[0] & kReplayAll, placement, -1, (data[0] >> 5) & 3, -1);
  Check(replayed == 0 || replayed == -1);
  Check(r->output.writer->cache.enabled == cache);
  job.ended = true;
  const BOOL printed = DrvEndDocImpl(&job.surface, 0);
  if (printed && !rawOrDamaged) {
    const std::string& bytes = test::PrinterBytes();
    const qv::device::QntReading reading = qv::device::ReadQntJob(
        std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), [](qv::device::QntRecord&) {},
        qv::device::ImageSamples::kLeavePacked);
    Check(reading.ok);
  }
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_page_work_file_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) { return FuzzPageWorkFile(data, size); }
#endif
