// The page records of a recorded page group and its replay: the raw QNT bytes of the group are
// copied back into the job stream, and the framing calls the group recorded (begin page, end page,
// end sheet, page matrix, end-sheet clip reset) are executed again as the replay asks, with the
// colour mode, paper source and placement of the replay.
#pragma once

#include <cstdint>

#include "render/engine/imposition.h"
#include "render/engine/page_records.h"
#include "render/engine/render_pdev.h"

// Record mode bit of a group whose pages are placed when they are replayed (booklet faces, poster
// tiles): the page's own matrix is recorded, and its transform records carry the first flag. The sheet
// placement of the stamps sets the record mode's three placement bits (0x40, 0x80, 0x100) to its own
// for the matrix it records: 0x80 a stamp placed on the sheet while a restore is pending, 0x100 the
// sheet's own transform before a placement.
inline constexpr DWORD kRecordPlacedOnReplay = 0x0040;

// Replay flags: which recorded framing calls are executed again.
inline constexpr DWORD kReplayBeginPage = 0x01;
inline constexpr DWORD kReplayEndPage = 0x02;
inline constexpr DWORD kReplayEndSheet = 0x04;
inline constexpr DWORD kReplayTransform = 0x08;
inline constexpr DWORD kReplayEndSheetTransform = 0x10;
inline constexpr DWORD kReplayAll = 0x1F;

// Where the replay puts the pages: up to three placement matrices, chosen by the transform record's
// flags (the third when its third flag is set, else the second when its second is, else the first when
// its first is). The booklet and poster replays give the first as the page's place (from its own
// pixels to the sheet's points) and the second as the way of a matrix made for the whole sheet into
// that place; none gives a third, so the sheet's own transform stays on the sheet.
//
// Each placement is a whole matrix that the imposition computes for the cell. The recorded matrix is
// therefore not converted into the cell by a flip height and cell offsets, and the geometry keeps no
// layout selector for choosing them: the cell's paper block and orientation are already in the
// placement.
struct ReplayPlacement {
  const qv::render::Matrix* p[3] = {nullptr, nullptr, nullptr};
};

// The page matrix a transform record gives on replay: the recorded matrix, then the placement its
// flags choose; a matrix with no flag, or whose placement is not given, is sent as recorded. -1 for a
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
