// The page records of a recorded page group and its replay: the raw QNT bytes of the group are
// copied back into the job stream, and the framing calls the group recorded (begin page, end page,
// end sheet, page matrix, end-sheet clip reset) are executed again as the replay asks, with the
// colour mode, paper source and placement of the replay.
#pragma once

#include <cstdint>

#include "render/engine/imposition.h"
#include "render/engine/render_pdev.h"

// A begin-page record (kind 0), 60 bytes little-endian in this order.
struct BeginPageRecord {
  uint8_t colourMode = 0;
  uint8_t source = 0;
  uint8_t sizeCode = 0;
  float width = 0, height = 0;  // as 'Ec' carries them
  uint8_t paperBlock[32] = {};
  uint16_t paperSourceId = 0;
  int32_t pageContent = 0;
  int32_t orientationCode = 0;
  int32_t duplexState = 0;
};
inline constexpr uint32_t kBeginPageWidthOffset = 4, kBeginPagePaperOffset = 12, kBeginPageSourceIdOffset = 44,
                          kBeginPageContentOffset = 48, kBeginPageOrientationOffset = 52,
                          kBeginPageDuplexOffset = 56, kBeginPageSize = 60;
static_assert(kBeginPagePaperOffset + 32 == kBeginPageSourceIdOffset && kBeginPageDuplexOffset + 4 == kBeginPageSize);

// A page-transform record (kind 3), 72 bytes little-endian in this order.
struct TransformRecord {
  float matrix[6] = {};
  int32_t flags[3] = {};  // 1 when the record mode had 0x40, 0x80, 0x100
  uint8_t paperBlock[32] = {};
  int32_t orientation = 0;
};
inline constexpr uint32_t kTransformFlagsOffset = 24, kTransformPaperOffset = 36, kTransformOrientationOffset = 68,
                          kTransformSize = 72;
static_assert(kTransformFlagsOffset + 12 == kTransformPaperOffset && kTransformOrientationOffset + 4 == kTransformSize);

void StoreBeginPageRecord(uint8_t out[kBeginPageSize], const BeginPageRecord& record);
// -1 unless `length` is exactly the record's size: a damaged work file is not read as if whole.
int LoadBeginPageRecord(const uint8_t* data, uint32_t length, BeginPageRecord* out);
void StoreTransformRecord(uint8_t out[kTransformSize], const TransformRecord& record);
int LoadTransformRecord(const uint8_t* data, uint32_t length, TransformRecord* out);
PaperBlock LoadPaperBlock(const uint8_t bytes[32]);

// Record mode bit of a group whose pages are placed when they are replayed (booklet faces, poster
// tiles): the page's own matrix is recorded, and its transform records carry the first flag.
inline constexpr DWORD kRecordPlacedOnReplay = 0x0040;

// Replay flags: which recorded framing calls are executed again.
inline constexpr DWORD kReplayBeginPage = 0x01;
inline constexpr DWORD kReplayEndPage = 0x02;
inline constexpr DWORD kReplayEndSheet = 0x04;
inline constexpr DWORD kReplayTransform = 0x08;
inline constexpr DWORD kReplayEndSheetTransform = 0x10;
inline constexpr DWORD kReplayAll = 0x1F;

// Where the replay puts the pages: up to three placement matrices, chosen by the transform record's
// flags (the third when its third flag is set, else the second when its second is, else the first).
struct ReplayPlacement {
  const qv::render::Matrix* p[3] = {nullptr, nullptr, nullptr};
};

// The page matrix a transform record gives on replay: a page placed on replay goes through the
// chosen placement (its recorded matrix first), any other matrix is sent as recorded. -1 for a
// result that is not finite.
int ReplayTransform(const TransformRecord& record, const ReplayPlacement& placement, qv::render::Matrix* out);

// The colour mode of a replayed sheet from the two slots' stored modes (-1: no such slot) and the
// forced mode (0: none). -1 for a stored mode that is none of 0, 1 and 2.
int ReplayColourMode(int firstMode, int secondMode, int forcedMode);

// Replays group `slot` (with `secondSlot`'s colour merged in when it is not -1). `forcedSource` -1
// keeps the recorded source. 0 when no range is open (nothing to replay); -1 before the output
// started, for a slot equal to the second slot, a damaged group, a record kind the replay does not
// know, or a failed write. The writer's cache is off during the replay and its state comes back
// on every path.
int ReplayPageGroup(RenderPdev* record, int slot, DWORD flags, const ReplayPlacement& placement, int secondSlot,
                    int forcedColour, int forcedSource);

// With per-page duplex in deferred jobs: 'FC' when the recorded paper block differs from the last
// 'FC' block (only while one is known), and 'FH' when the sides change.
int SheetChange(RenderPdev* record, const uint8_t paperBlock[32], LONG duplexState);
