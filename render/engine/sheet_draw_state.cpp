/*
 * Answers, from a record's state and job settings alone, whether sheet-level drawing is in force
 * and what it changes for clips, colours and stamps; each function is a read-only test that takes
 * a null record as a no or a 0.
 */
#include "render/engine/sheet_draw_state.h"

#include "render/engine/group_replay.h"
#include "render/engine/render_pdev.h"

BOOL IsSheetDrawActive(const RenderPdev* record) {
  if (!record) return FALSE;
  if (record->state.sheetDrawMode)
    return record->jobSettings.sheetDrawFront || record->jobSettings.sheetDrawBack ? TRUE : FALSE;
  return record->state.sheetDrawActive ? TRUE : FALSE;
}

BOOL SkipClipForSheetDraw(const RenderPdev* record) {
  if (!record) return FALSE;
  const qv::render::JobSettings& job = record->jobSettings;
  if (record->state.sheetDrawMode && !job.sheetDrawFront && !job.sheetDrawBack) return FALSE;
  // The active state is tested before the front word, so while it is set sheetDrawFlag alone
  // decides; the front word counts only without it.
  if (record->state.sheetDrawActive) return job.sheetDrawFlag ? FALSE : TRUE;
  return job.sheetDrawFront ? TRUE : FALSE;
}

DWORD GetSheetDrawValue(const RenderPdev* record) {
  if (!record || !record->state.sheetDrawMode) return 0;
  const qv::render::JobSettings& job = record->jobSettings;
  return job.sheetDrawFront || job.sheetDrawBack ? job.sheetDrawValue : 0;
}

BOOL PageStampsInPagePlace(const RenderPdev* record) {
  if (!record || record->jobSettings.sheetDrawFront) return FALSE;
  // A booklet face's page or a poster's page is recorded in its own pixels and placed on replay.
  if (record->state.recordMode & kRecordPlacedOnReplay) return TRUE;
  const RenderPageGeometry& g = record->pageGeometry;
  return g.pagesPerSheet > 1 && !g.booklet ? TRUE : FALSE;
}

BOOL KeepsPageStampClip(const RenderPdev* record) {
  // Outside sheet drawing no stamp is under way, so there is no clip to keep.
  return record && record->state.sheetDrawMode && PageStampsInPagePlace(record) ? TRUE : FALSE;
}
