// The page's clip in QNT: a clip rectangle ('AB') or a clip path ('BA' .. 'AK' 2, 'AC'), reset
// with 'AR'. What was sent last is kept in the record (RenderClipState), so that an unchanged clip
// goes out once per page: applications repeat the same complex clip for every object.
#pragma once

#include "platform/gdi/ddi.h"
#include "render/engine/path_output.h"
#include "render/engine/render_pdev.h"

// Sets the clip for a drawing whose pixels lie in `bounds` (none: unknown). No clip object or a
// trivial one resets a clip that was sent; a rectangle that holds the bounds is not needed. A new
// rectangle inside the one sent goes without a reset. 1, or 0 when a write failed (a failed reset
// included: the stream behind it is broken), for an empty clip path or another complexity.
int SetClip(RenderPdev* record, CLIPOBJ* clip, const RECTL* bounds);
// The same with the clip's path given: `prepared` records, else `path`, else the clip object's.
int SetClipPath(RenderPdev* record, CLIPOBJ* clip, const RECTL* bounds, PATHOBJ* path, const PreparedPath* prepared);

// The rectangle with left <= right and top <= bottom.
RECTL OrderedRect(const RECTL& rect);
