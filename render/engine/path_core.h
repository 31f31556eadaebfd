// The path core of the three path entries: a path becomes an ellipse ('Cc'), a rectangle ('CG') or
// a general path ('BA' .. 'BD') under its clip, line attributes and brushes.
#pragma once

#include "platform/gdi/ddi.h"

inline constexpr int kPathStroke = 1;
inline constexpr int kPathFill = 2;
inline constexpr int kPathStrokeAndFill = 3;

// 1 on success (and without output while drawing is suppressed); 0 when the clip, a brush or the
// output failed; -1 for a record that is not valid (error 87), a job in error, or a failed page
// start or image write.
int DrawPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke, LINEATTRS* attrs,
             BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options, int operation);
