// The least of the page pipeline and the font groups that a job needs: no
// page groups and no colour pipeline; the page set-up fills the imposition and the page matrix and
// image turning are the imposition's. The issues that build those parts replace this file.
#include <algorithm>
#include <atomic>
#include <optional>

#include "platform/base/win_errors.h"
#include "render/engine/page_framing.h"
#include "render/engine/page_pipeline.h"
#include "render/engine/render_engine.h"
#include "render/engine/sheet_layout.h"

namespace {

std::atomic<int> g_fontGroups{1};

}  // namespace

int SetUpJobPages(RenderPdev* record) {
  if (!record) return -1;
  qv::render::IRenderDevice* device = record->owner ? record->owner->device : nullptr;
  if (qv::render::FillJobSettings(record->jobSettings, device) != 0) return -1;
  if (SetUpPageGeometry(record) != 0) return -1;
  PageJobState& state = record->state;
  state.pageContent = 2;
  state.sheetCount = 0;
  state.faceCount = 0;
  state.logicalPageCount = 0;
  state.sideNumber = 1;
  state.logicalPageCountValid = 1;
  return ComputeOrientationCode(record, true);
}

int SetUpPageGeometry(RenderPdev* record) {
  if (!record) return -1;
  RenderPageGeometry& g = record->pageGeometry;
  const int32_t dpi = EngineAttribute(record, 20, qv::render::kAttrShort, 2);
  g.resolutionX = g.resolutionY = dpi < 1 ? 600 : dpi;
  const RenderPaperRecord& paper = record->pagePaper;
  if (paper.width <= 0 || paper.height <= 0) return -1;
  g.sheetSize[0] = qv::render::InternalUnitsToTenthMm(paper.width);
  g.sheetSize[1] = qv::render::InternalUnitsToTenthMm(paper.height);
  const WORD paperId = record->currentDevmode ? static_cast<WORD>(record->currentDevmode->dmPaperSize) : 0;
  // The margin block is there when the user's margins were read (they name their paper).
  const RenderUserMargins& margins = record->userMargins;
  const bool marginBlock = margins.paperId != 0 || margins.dmPaperSize != 0;
  if (qv::render::FillImposition(g, paper, paperId, record->jobSettings, record->owner ? record->owner->device : nullptr,
                                 marginBlock ? &margins : nullptr) != 0)
    return -1;
  g.rotated = g.orientation ? TRUE : FALSE;
  PageJobState& state = record->state;
  const int32_t source = EngineAttribute(record, 13, qv::render::kAttrShort, 2);
  state.paperSourceId = static_cast<WORD>(source < 0 ? 7 : source);
  const int32_t duplex = EngineAttribute(record, 16, qv::render::kAttrShort, 2);
  state.duplexState = duplex == 2 || duplex == 3 ? duplex : 1;
  return 0;
}

int ComputeOrientationCode(RenderPdev* record, bool) {
  if (!record) return -1;
  record->state.orientationCode = record->pageGeometry.rotated ? 3 : 1;
  return 0;
}

int CheckPageSetup(RenderPdev* record, bool* changed, bool* coverChanged, bool* duplexChanged) {
  if (!record || !changed || !coverChanged || !duplexChanged) return -1;
  *changed = *coverChanged = *duplexChanged = false;
  return 0;
}

int OpenPageGroupIfNeeded(RenderPdev* record, bool* opened) {
  if (!record || !opened) return -1;
  *opened = false;
  return 0;
}

bool NeedsBlankBackFace(RenderPdev*, int) { return false; }

int ComputePageTransform(RenderPdev* record, float matrix[6], int cell, int side) {
  if (!record || !matrix) return -1;
  qv::render::Matrix m;
  if (qv::render::ComputePageTransform(&record->state, &m, record->pageGeometry, cell, side) != 0) return -1;
  std::copy(m.begin(), m.end(), matrix);
  return 0;
}

bool NeedsImageRotation(RenderPdev* record) {
  if (!record) return false;
  const qv::render::ImageRotationFacts facts = ImageRotationFactsOf(record);
  return qv::render::NeedsImageRotation(facts, SourceFeedValue(record, record->state.paperSourceId, facts.paperCode)) ==
         1;
}

int SelectFontGroups(int set) {
  if (set != 0 && set != 1) return 0;
  g_fontGroups = set;
  return 1;
}

int SelectedFontGroups() { return g_fontGroups; }

