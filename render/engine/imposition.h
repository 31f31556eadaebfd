// Imposition: where each logical page lands on the physical sheet. The job set-up fills the
// imposition fields of the page geometry from the device's attributes; before each page the
// geometry becomes a layout in device pixels, and the page transform composes the page matrix
// from it: base, binding margin, shift, rotate-180, the N-up cell with its fit or zoom, the
// alignment inside the cell, a poster quarter turn and the move into the device's points.
//
// Matrices are six single-precision floats (a, b, c, d, e, f) mapping a row vector (x, y, 1) to
// (x a + y c + e, x b + y d + f). Results are 0, or -1 for a refused input; a failed transform
// never leaves a NaN or an infinity in its output.
#pragma once

#include <array>

#include "render/engine/record/render_device.h"
#include "render/engine/render_pdev.h"

namespace qv::render {

using Matrix = std::array<float, 6>;

inline constexpr Matrix kIdentityMatrix = {1, 0, 0, 1, 0, 0};
// `first` applied first, then `second`.
Matrix MultiplyMatrix(const Matrix& first, const Matrix& second);
// Quarter turns of the rectangle (x0, y0)-(x1, y1) onto itself turned: by 90 degrees (x, y) ->
// (-y, x), by 270 degrees (x, y) -> (y, -x), each moved back onto the rectangle's corner.
Matrix Rotate90(float x0, float y0, float x1, float y1);
Matrix Rotate270(float x0, float y0, float x1, float y1);
// (-1, 0, 0, -1, x0 + x1, y0 + y1).
Matrix Rotate180(float x0, float y0, float x1, float y1);

// Tenths of a millimetre to points (x 72 / 254).
float TenthMmToPoints(LONG tenthMm);

// The N-up order number (0-7) of the pages per sheet, the page order (0-6) and the grid-turned
// flag.
int CellOrder(int pagesPerSheet, int pageOrder, bool turned);
// Column and row of cell `k` (taken modulo columns x rows) in order `order`; -1 for an order
// outside 0-7 or an empty grid.
int CellPosition(int order, int k, int columns, int rows, int* column, int* row);
// The alignment of a duplex back face; `binding` is the geometry's duplex binding.
int MirrorAlignment(int alignment, int binding, bool turned);
// The alignment of a booklet N-up cell on sheet `sheet`.
int CellAlignment(int sheet, bool turned, int alignment);
// The smaller of w / h and (h / 2) / w; 0 when either is not positive.
float ComputeFitScale(float w, float h);

// A rectangle in device pixels (left, top, right, bottom) and a size.
struct CellRect {
  float left, top, right, bottom;
};
// The half-sheet cell of a block at `resolution`: lengths of the block and the offsets and margins
// in tenths of a millimetre; margin a and margin b (gutter and creep margin) come off the cell's
// right edge and the sheet width after division by the fit scale. -1 for a zero resolution or an
// empty imageable area.
int ComputeNupCellLayout(LONG resolution, const PaperBlock& block, LONG leftOffset, LONG topOffset, LONG marginA,
                         LONG marginB, CellRect* cell, float sheet[2]);

// A booklet face in device pixels: the spread is the page's paper, folded between the two cells of a
// turned 2-up. Each half takes one scale, the fit of a page turned into half the imageable area; the
// gutter keeps each page that far from the fold, creep moves the pages of the outer sheets of a set
// away from the fold by the creep per sheet times (last sheet - sheet), and the creep margin keeps
// them off the outer edge.
struct BookletCellLayout {
  float paper[2];        // width, height
  float printable[4];    // x0, y0, x1, y1, y down
  float margins[4];      // left, right, top, bottom
  float gutter, creepPerSheet, creepMargin;
  int sheet, lastSheet;  // the face's sheet within its set and the set's last one
};
// The layout of a face on sheet `sheet` of a set ending at `lastSheet`. The geometry's creep size is
// in hundredths of a millimetre per sheet, the gutter and creep margin in tenths. -1 for a zero
// resolution, an empty imageable area, or sheets out of order.
int ComputeBookletCellLayout(const RenderPageGeometry& geometry, int sheet, int lastSheet, BookletCellLayout* out);

// The geometry in device pixels as a page transform reads it.
struct PageLayout {
  float paperWidth, paperHeight;
  float x0, y0, x1, y1;        // the imageable rectangle
  float area[4];               // the printable area (x0, y0, x1, y1), moved by binding and shift
  float margins[4];            // left, right, top, bottom
  float bindingMargin[2];      // front and back face
  float shiftX, shiftY;
  float zoomPercent;
  float scaleX, scaleY;        // hundredths of a percent
  LONG orientation, rotate180Rule, zoomMode, separateScales, duplexBinding, bindingPosition;
  LONG pageOrder, pagesPerSheet, gridTurned, columns, rows, nupOrientation, effectiveNupOrientation;
  LONG fitToPage, alignment, customMargins, imageableArea, shiftMode, quarterTurn;
  LONG resolutionX, resolutionY;
  // Step 8: into the device's points (off for sheet-draw pages).
  bool toPoints;
  // A booklet face: the pages go into the halves of `bookletCell` instead of the N-up grid.
  bool booklet;
  LONG bookletBindingSide;  // 1 left (or top), 2 right
  BookletCellLayout bookletCell;
};
// -1 for a zero or negative resolution, paper or imageable size. A booklet face is laid out for the
// geometry's booklet sheet of its set.
int BuildPageLayout(const RenderPageGeometry& geometry, PageLayout* layout);
// The quarter turn of a layout's pages on the sheet: 1 as (x, y) -> (-y, x) with y up (portrait pages
// in a turned grid), -1 the other way (landscape pages in a turned grid), 0 upright.
int PageQuarterTurn(const PageLayout& layout);
// The cell order a layout reads its cells in: the turned orders when its pages turn on the sheet.
int LayoutCellOrder(const PageLayout& layout);
// Column and row of cell `cell` on face `side` as the layout places it; -1 for a negative cell or an
// empty grid.
int LayoutCellPosition(const PageLayout& layout, int cell, int side, int* column, int* row);
// The matrix of cell `cell` (0-31) on face `side` (0 or 1) of a layout.
int ComputeLayoutTransform(const PageLayout& layout, int cell, int side, Matrix* out);
// The same from the geometry; `state` may be null. A booklet face is placed on the geometry's booklet
// sheet of its set (`bookletSheet`, `bookletLastSheet`).
int ComputePageTransform(const PageJobState* state, Matrix* out, const RenderPageGeometry& geometry, int cell,
                         int side);

// The room a booklet page has across its half of the face: the half of the printable area less the
// gutter, the creep margin and the creep of the set's sheets inside the face's.
float BookletRoom(const PageLayout& layout);
// Why the geometry's layout cannot be printed, or null: N-up cells inside a booklet's halves are
// not placed, and a booklet page left no room across its half is refused rather than drawn off the
// paper. A geometry that cannot be laid out at all gives null (the layout fails on its own).
const char* LayoutRefusal(const RenderPageGeometry& geometry);

// Logical pages that fill one face of a sheet: two for a booklet, else the pages per sheet.
int PagesPerFace(const RenderPageGeometry& geometry);

// The page's rotation flag for images and sheets; `state` (the sheet-draw flags) may be null.
int GetPageRotationFlag(const RenderPageGeometry& geometry, const PageJobState* state);

// The imposition fields of `geometry` from the page's paper record (internal units), its paper id
// and the device's attributes; with the job's custom margins, `margins` (the device record's margin
// block, null without one) gives the page's margins. -1 when a value lies outside its list (the
// set-up fails); `refusal`, when given, receives the reason of a layout that cannot be printed
// (LayoutRefusal's), else null.
int FillImposition(RenderPageGeometry& geometry, const RenderPaperRecord& paper, WORD paperId, const JobSettings& job,
                   IRenderDevice* device, const RenderUserMargins* margins = nullptr, const char** refusal = nullptr);

// The paper id of a paper sized by its tray (the output paper "the page's own size").
inline constexpr WORD kTrayPaperSizeId = 267;

// The saved block kept beside a page's block: the same paper, its margins centred as its offsets.
PaperBlock SavedPaperBlockOf(const PaperBlock& page);
// The saved block of the tray's paper record `paper` (internal units) under the id `paperId`: its
// imageable area centred, the margins repeating the offsets, the whole paper edge to edge, lying
// as the sheet does (a record not yet turned is turned for a landscape sheet); `flag` goes to
// byte 28. -1 for sizes that are not positive or do not fit.
int TrayPaperBlock(const RenderPaperRecord& paper, WORD paperId, bool landscape, bool edgeToEdge, DWORD flag,
                   PaperBlock* out);

// Internal units (1/18432 inch) to tenths of a millimetre, rounded down from a half.
LONG InternalUnitsToTenthMm(LONG units);
// The block's 32 bytes, little-endian.
void StorePaperBlock(const PaperBlock& block, BYTE out[32]);

// The transform of a one-page sheet of `geometry` (its saved paper, no zoom, shift, binding or rotate
// rule) whose origin is moved by a device offset, on face `side`: the sheet-draw escapes place their
// drawing on the physical sheet with it. `turned` exchanges the offsets (x by dy, y by -dx). A booklet
// is placed on the whole sheet, inside its N-up cell only while `sheetDrawWithoutRestore` is false;
// an upright booklet outside a cell, a right-bound booklet and a one-page sheet turned by its
// rotate-180 rule are moved by the printable offsets in points. -1 for a zero resolution or a
// result that is not finite.
int ComputeSheetOffsetTransform(const RenderPageGeometry& geometry, int side, LONG dx, LONG dy, bool turned,
                                bool sheetDrawWithoutRestore, Matrix* out);

// The inverse of `m`; false when it has none.
bool InvertMatrix(const Matrix& m, Matrix* out);
// The placement of a matrix made for the whole sheet of `geometry` (face `side`) into a page's place
// `cell`: back from the sheet's points into the page's own pixels, then through `cell`. A stamp
// placed on the sheet of a booklet page or a poster's page thus goes where its page goes.
int SheetToCellPlacement(const RenderPageGeometry& geometry, int side, const Matrix& cell, Matrix* out);

}  // namespace qv::render

// The same for the record's page on its current face; sheet-level drawing on without a restore pending
// keeps the offset out of a booklet's N-up cell.
int ComputeOffsetPageTransform(RenderPdev* record, qv::render::Matrix* out, LONG dx, LONG dy, bool turned);
