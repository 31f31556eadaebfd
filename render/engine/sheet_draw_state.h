// Sheet-level drawing as every drawing entry reads it. While the sheet-draw escapes have the overlay
// draw on the physical sheet (or a restore is pending), brushes, text, paths and clips ask these, so
// that the fills and the text of one overlay agree on its clip and its colours.
#pragma once

#include "platform/base/win_types.h"

struct RenderPdev;

// With sheet drawing on: either job-settings mode word is set; otherwise a restore is pending.
BOOL IsSheetDrawActive(const RenderPdev* record);
// Whether the drawing entries set no clip while sheet-level drawing runs.
BOOL SkipClipForSheetDraw(const RenderPdev* record);
// The job's stamps belong to each page (not to the sheet) and the page has a place of its own on the
// sheet (a cell of an N-up grid, a booklet face's half, a poster's enlargement over its tiles): a
// page's stamp, each repeated item too, is then drawn in the page's own space and goes with the page
// into its place, as the page's drawing does.
BOOL PageStampsInPagePlace(const RenderPdev* record);
// While such a stamp is drawn (sheet drawing on), it stays inside the page's place: the sheet
// placement clips it there, and the drawing entries keep that clip instead of the stamp's own.
BOOL KeepsPageStampClip(const RenderPdev* record);
// The job settings' sheet-draw value while sheet drawing is on and a mode word is set; else 0. A
// non-zero value sends solid colours as the stipple colour.
DWORD GetSheetDrawValue(const RenderPdev* record);
