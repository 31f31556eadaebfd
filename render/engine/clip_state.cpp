#include "render/engine/clip_state.h"

#include <algorithm>
#include <cstring>

#include "platform/base/memory.h"
#include "platform/gdi/ddi_objects.h"
#include "render/engine/sheet_draw_state.h"

namespace {

using qv::render::QntWriter;

bool Inside(const RECTL& inner, const RECTL& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// A clip already sent is reset first; 0 when the reset failed.
int ResetSentClip(RenderPdev* record) {
  RenderClipState& clip = record->clip;
  if (clip.clipState == kClipNone) return 1;
  if (QntResetClip(record->output.writer) != 0) return 0;
  clip.clipState = kClipNone;
  return 1;
}

std::size_t BlockBytes(const PreparedPath& path) {
  return path.records.size() * sizeof(PathRecord) + path.points.size() * sizeof(POINTFIX);
}

bool SameAsRemembered(const RenderClipState& clip, const PreparedPath& path) {
  if (!clip.clipPath || static_cast<std::size_t>(clip.clipPathBytes) != BlockBytes(path) ||
      static_cast<std::size_t>(clip.clipPathRecords) != path.records.size())
    return false;
  const BYTE* block = static_cast<const BYTE*>(clip.clipPath);
  const std::size_t recordBytes = path.records.size() * sizeof(PathRecord);
  return std::memcmp(block, path.records.data(), recordBytes) == 0 &&
         std::memcmp(block + recordBytes, path.points.data(), path.points.size() * sizeof(POINTFIX)) == 0;
}

// Keeps a copy of the path in the record's heap; without memory nothing is kept, and the path is
// sent again next time.
void Remember(RenderPdev* record, const PreparedPath& path) {
  RenderClipState& clip = record->clip;
  if (clip.clipPath) HeapFree(record->heap, 0, clip.clipPath);
  clip.clipPath = nullptr;
  clip.clipPathBytes = clip.clipPathRecords = 0;
  const std::size_t bytes = BlockBytes(path);
  BYTE* block = record->heap ? static_cast<BYTE*>(HeapAlloc(record->heap, 0, bytes)) : nullptr;
  if (!block) return;
  const std::size_t recordBytes = path.records.size() * sizeof(PathRecord);
  std::memcpy(block, path.records.data(), recordBytes);
  std::memcpy(block + recordBytes, path.points.data(), path.points.size() * sizeof(POINTFIX));
  clip.clipPath = block;
  clip.clipPathBytes = static_cast<LONG>(bytes);
  clip.clipPathRecords = static_cast<LONG>(path.records.size());
}

int SetComplexClip(RenderPdev* record, CLIPOBJ* clip, PATHOBJ* path, const PreparedPath* prepared) {
  PreparedPath read;
  if (!prepared) {
    PATHOBJ* fromClip = path ? nullptr : CLIPOBJ_ppoGetPath(clip);
    PATHOBJ* source = path ? path : fromClip;
    if (!source) return 0;
    const bool ok = ReadPath(source, &read);
    if (fromClip) EngDeletePath(fromClip);
    if (!ok) return 0;
    prepared = &read;
  }
  if (prepared->records.empty()) return 0;
  RenderClipState& state = record->clip;
  if (state.clipState == kClipPath && SameAsRemembered(state, *prepared)) return 1;
  Remember(record, *prepared);
  QntWriter* w = record->output.writer;
  if (!ResetSentClip(record) || WritePath(record, *prepared) < 0 || QntSetPaintOp(w, 2) != 0 ||
      QntClipToPath(w) != 0) {
    // What reached the device is unknown: the next clip starts with a reset and is sent whole.
    state.clipState = kClipResetPending;
    return 0;
  }
  state.clipState = kClipPath;
  return 1;
}

}  // namespace

RECTL OrderedRect(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

int SetClipPath(RenderPdev* record, CLIPOBJ* clip, const RECTL* bounds, PATHOBJ* path, const PreparedPath* prepared) {
  if (!IsValidRenderPdev(record) || !record->output.writer) return 0;
  if (KeepsPageStampClip(record)) return 1;
  RenderClipState& state = record->clip;
  if (state.clipState == kClipResetPending) {
    if (QntResetClip(record->output.writer) != 0) return 0;
    state.clipState = kClipNone;
  }
  if (!clip && !path && !prepared) return ResetSentClip(record);
  const BYTE complexity = clip ? clip->iDComplexity : DC_COMPLEX;
  if (complexity == DC_TRIVIAL) return ResetSentClip(record);
  if (complexity == DC_COMPLEX) return SetComplexClip(record, clip, path, prepared);
  if (complexity != DC_RECT) return 0;
  const RECTL rect = OrderedRect(clip->rclBounds);
  if (bounds && Inside(OrderedRect(*bounds), rect)) return ResetSentClip(record);
  const RECTL sent{state.clipRect[0], state.clipRect[1], state.clipRect[2], state.clipRect[3]};
  if (state.clipState == kClipRect && sent.left == rect.left && sent.top == rect.top &&
      sent.right == rect.right && sent.bottom == rect.bottom) return 1;
  if (state.clipState == kClipPath || (state.clipState == kClipRect && !Inside(rect, sent)))
    if (!ResetSentClip(record)) return 0;
  if (QntSetClipRect(record->output.writer, rect.left, rect.top, rect.right, rect.bottom) != 0) return 0;
  state.clipRect[0] = rect.left, state.clipRect[1] = rect.top;
  state.clipRect[2] = rect.right, state.clipRect[3] = rect.bottom;
  state.clipState = kClipRect;
  return 1;
}

int SetClip(RenderPdev* record, CLIPOBJ* clip, const RECTL* bounds) {
  return SetClipPath(record, clip, bounds, nullptr, nullptr);
}
