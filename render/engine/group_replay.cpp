#include "render/engine/group_replay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/base/byte_order.h"
#include "render/engine/colour_set.h"
#include "render/engine/page_framing.h"

namespace {

int Result(int32_t r) { return r == 0 ? 0 : -1; }

}  // namespace

int ReplayTransform(const TransformRecord& record, const ReplayPlacement& placement, qv::render::Matrix* out) {
  if (!out) return -1;
  qv::render::Matrix m;
  for (int i = 0; i < 6; ++i) m[i] = record.matrix[i];
  // The record's last flag set picks the placement. A matrix with no flag, or whose placement the
  // replay does not give, was made for the sheet it is replayed on and is sent as recorded.
  const qv::render::Matrix* p = record.flags[2] ? placement.p[2]
                                : record.flags[1] ? placement.p[1]
                                : record.flags[0] ? placement.p[0]
                                                  : nullptr;
  if (p) m = qv::render::MultiplyMatrix(m, *p);
  for (float v : m)
    if (!std::isfinite(v)) return -1;
  *out = m;
  return 0;
}

int ReplayColourMode(int firstMode, int secondMode, int forcedMode) {
  if (forcedMode == 1 || forcedMode == 2) return forcedMode;
  if (forcedMode != 0) return 3;
  int mode = 1;
  if (firstMode >= 0 && secondMode >= 0) {
    if ((firstMode != 0 && firstMode != 1 && firstMode != 2) || (secondMode != 0 && secondMode != 1 && secondMode != 2))
      return -1;
    mode = firstMode == 2 || secondMode == 2 ? 2 : 1;
  } else if (firstMode >= 0 || secondMode >= 0) {
    mode = firstMode >= 0 ? firstMode : secondMode;
  }
  if (mode == 0 || mode == 1) return 1;
  return mode == 2 ? 2 : -1;
}

int SheetChange(RenderPdev* record, const uint8_t paperBlock[32], LONG duplexState) {
  if (!OutputStarted(record) || !paperBlock) return -1;
  RenderOutputFields& out = record->output;
  if (std::memcmp(out.lastSheetPaper, paperBlock, sizeof out.lastSheetPaper) != 0) {
    if (out.lastSheetValid && SendSheetChange(record) != 0) return -1;
    std::memcpy(out.lastSheetPaper, paperBlock, sizeof out.lastSheetPaper);
    out.lastSheetValid = TRUE;
  }
  if (duplexState != out.lastSheetSides) {
    if (SendSheetDuplex(record, duplexState) != 0) return -1;
    out.lastSheetSides = duplexState;
  }
  return 0;
}

namespace {

PageSlot ReadSlot(OutputSink* sink, int slot, bool* ok) {
  uint8_t bytes[kPageSlotSize] = {};
  *ok = ReadPageSlot(sink, static_cast<uint16_t>(slot), kPageSlotSize, bytes) == 0;
  return LoadPageSlot(bytes);
}

PageColourSet LoadColourSet(const uint8_t bytes[kSlotColourSetSize]) {
  PageColourSet set{};
  set.collecting = qv::LoadLE<DWORD>(bytes);
  set.count = qv::LoadLE<WORD>(bytes + 4);
  set.capacity = qv::LoadLE<WORD>(bytes + 6);
  set.mode = qv::LoadLE<DWORD>(bytes + 8);
  for (int i = 0; i < 16; ++i) set.colours[i] = qv::LoadLE<DWORD>(bytes + 12 + 4 * i);
  return set;
}

// The begin-page record taken over into the page state and geometry, then 'Ec' for it.
int ReplayBeginPage(RenderPdev* record, const BeginPageRecord& r, int colourMode, int forcedSource) {
  // A size no paper has comes from a damaged work file: it never reaches 'Ec'.
  constexpr float kLargest = 1.0e9f;
  for (float v : {r.width, r.height})
    if (!std::isfinite(v) || v < 0 || v > kLargest) return -1;
  PageJobState& state = record->state;
  state.paperSourceId = r.paperSourceId;
  state.pageContent = r.pageContent;
  state.orientationCode = r.orientationCode;
  state.duplexState = r.duplexState;
  record->pageGeometry.paper = LoadPaperBlock(r.paperBlock);
  const qv::render::JobSettings& job = record->jobSettings;
  if (job.perPageDuplex && job.deferredPages && SheetChange(record, r.paperBlock, r.duplexState) != 0) return -1;
  const BYTE source = forcedSource >= 0 ? static_cast<BYTE>(forcedSource) : r.source;
  return BeginSheet(record, r.orientationCode, std::lround(r.width), std::lround(r.height),
                    static_cast<BYTE>(colourMode), source, r.sizeCode);
}

// Copies raw bytes and executes records until the group ends.
int ReplayRecords(RenderPdev* record, int slot, DWORD flags, const ReplayPlacement& placement, int colourMode,
                  int forcedSource) {
  OutputSink* sink = record->output.sink;
  if (BeginGroupRead(sink, static_cast<uint16_t>(slot)) != 0) return -1;
  // The work file is read in large runs (a read costs a seek and a file call), and each run goes
  // to the job in 1024-byte writes through the sink's buffer.
  constexpr uint32_t kRun = 64 * 1024, kWrite = 1024;
  std::vector<uint8_t> run(kRun);
  uint8_t data[kTransformSize];
  for (;;) {
    for (;;) {
      const int32_t n = ReadGroupBytes(sink, kRun, run.data());
      if (n < 0) return -1;
      if (n == 0) break;
      for (int32_t at = 0; at < n; at += static_cast<int32_t>(kWrite))
        if (SendRaw(record, run.data() + at, std::min<DWORD>(kWrite, static_cast<DWORD>(n - at))) != 0) return -1;
    }
    PageWorkFileRecord header;
    const int32_t read = ReadRecordHeader(sink, &header);
    if (read == 3) return 0;
    if (read != 0) return -1;
    switch (header.kind) {
      case kPageRecordBeginPage: {
        BeginPageRecord r;
        if (header.length != kBeginPageSize || ReadRecordData(sink, header.length, data) != static_cast<int32_t>(header.length) ||
            LoadBeginPageRecord(data, header.length, &r) != 0)
          return -1;
        if ((flags & kReplayBeginPage) && ReplayBeginPage(record, r, colourMode, forcedSource) != 0) return -1;
        break;
      }
      case kPageRecordTransform: {
        TransformRecord r;
        if (header.length != kTransformSize || ReadRecordData(sink, header.length, data) != static_cast<int32_t>(header.length) ||
            LoadTransformRecord(data, header.length, &r) != 0)
          return -1;
        qv::render::Matrix m;
        if ((flags & kReplayTransform) &&
            (ReplayTransform(r, placement, &m) != 0 || SendPageMatrix(record, m.data()) != 0))
          return -1;
        break;
      }
      case kPageRecordEndPage:
        if (header.length != 0) return -1;
        if ((flags & kReplayEndPage) && Result(qv::render::QntEndPage(record->output.writer)) != 0) return -1;
        break;
      case kPageRecordEndSheet:
        if (header.length != 0) return -1;
        if ((flags & kReplayEndSheet) && Result(qv::render::QntEndSheet(record->output.writer)) != 0) return -1;
        break;
      case kPageRecordEndSheetTransform:
        if (header.length != 0) return -1;
        // The reset follows the placement it ends: a replay that places the matrices again resets
        // the clip with them, or the page's last clip would cut the stamp placed after it.
        if ((flags & (kReplayEndSheetTransform | kReplayTransform)) &&
            Result(qv::render::QntResetClip(record->output.writer)) != 0)
          return -1;
        break;
      default:
        return -1;
    }
  }
}

}  // namespace

int ReplayPageGroup(RenderPdev* record, int slot, DWORD flags, const ReplayPlacement& placement, int secondSlot,
                    int forcedColour, int forcedSource) {
  if (!OutputStarted(record)) return -1;
  if (!(record->state.recordMode & kRecordRangeOpen)) return 0;
  if (slot >= 0 && slot == secondSlot) return -1;
  // Only a closed group is replayed: an open one is still being written.
  if (record->state.recordMode & kRecordGroupOpen) return -1;
  OutputSink* sink = record->output.sink;
  bool ok = true;
  PageSlot first, second;
  if (slot >= 0) first = ReadSlot(sink, slot, &ok);
  if (ok && secondSlot >= 0) second = ReadSlot(sink, secondSlot, &ok);
  if (!ok) return -1;
  const int mode = ReplayColourMode(slot >= 0 ? static_cast<int>(first.colourMode) : -1,
                                    secondSlot >= 0 ? static_cast<int>(second.colourMode) : -1, forcedColour);
  if (mode < 0) return -1;
  PageColourSet colours{};
  if (slot >= 0) colours = LoadColourSet(first.colourSet);
  if (secondSlot >= 0) {
    const PageColourSet other = LoadColourSet(second.colourSet);
    if (slot >= 0) MergePageColourSet(&colours, other);
    else colours = other;
  }
  record->state.twoColourState = colours;
  record->state.pageColourMode = mode;
  if (slot < 0) return 0;
  qv::render::QntWriter* writer = record->output.writer;
  const uint32_t cacheWas = qv::render::QntSetCacheEnabled(writer, 0);
  const int result = ReplayRecords(record, slot, flags, placement, mode, forcedSource);
  qv::render::QntSetCacheEnabled(writer, cacheWas);
  return result;
}
