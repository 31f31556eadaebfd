// Paths and line attributes into QNT. A path is read once into its sub-path records (one per run
// of lines or of Béziers, as the engine enumerates them) and points; the same form is what the
// page's clip remembers of its last clip path.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/ddi.h"
#include "render/engine/render_pdev.h"

// One sub-path record: its PD_ flags, its point count and where its points start.
struct PathRecord {
  DWORD flags;
  DWORD count;
  DWORD firstPoint;
};
static_assert(sizeof(PathRecord) == 12);

struct PreparedPath {
  std::vector<PathRecord> records;
  std::vector<POINTFIX> points;
};

// The path's records and points (the path is enumerated from its start). False without memory.
bool ReadPath(PATHOBJ* path, PreparedPath* out);

inline constexpr std::size_t kMaxBezierRun = 65535;
// The most points one line run carries; longer runs go out as several.
inline constexpr std::size_t kMaxLineRun = 65535;

// 'BA', then per sub-path: a move to the first point of a starting one, its Béziers (in runs of at
// most 65535 points; a count that is not a multiple of 3 fails with error 87) or lines, and 'BC'
// for one that closes its figure and ends. 1 when a segment was written, 0 when none was, -1 on
// failure.
int WritePath(RenderPdev* record, const PreparedPath& path);

// A line with a dash: a style array, whether LA_STYLED comes with it or not (the engine sets the flag
// for geometric pens only).
bool IsStyledLine(const LINEATTRS* attrs);

// Line attributes of a stroke. `roundJoin` takes the join as rounded. 0, or -1 when a write failed
// or the dash has more than 255 entries.
int SetLineAttributes(RenderPdev* record, const LINEATTRS* attrs, bool roundJoin);
