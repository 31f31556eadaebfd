// Decisions and drawings for whole sheets: whether a logical page's images are turned a quarter
// turn, how a poster's tiles are laid out and placed, and the cut marks of a poster sheet.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "render/engine/imposition.h"
#include "render/engine/render_pdev.h"
#include "render/engine/writer/qnt_writer.h"

namespace qv::render {

// What the rotation decision reads of the page.
struct ImageRotationFacts {
  int orientation;    // the geometry's orientation flag
  int paperCode;
  int paperSource;
  int attribute438;   // device attribute 438
  int pagesPerSheet;  // 2 for booklets
  int bindingA, bindingB;
};
// The paper feed the binding codes give (1 or 2), or 0.
int BindingFeed(int binding, int paperCode);
// The page's feed (0: none decided) and the feed its layout wants.
void ImageFeeds(const ImageRotationFacts& facts, std::optional<int> sourceValue, int* feed, int* layoutFeed);
// 1 when the images must be turned. `sourceValue` is the device data's value for the page's paper
// source and paper (the source number when no entry names the paper); none when the device data
// cannot be read, and attribute 438 stands in.
int NeedsImageRotation(const ImageRotationFacts& facts, std::optional<int> sourceValue);

// What the duplex decision reads: the device data's duplex bytes of the source's and the paper
// type's options (none for an option without one or a feature that cannot be read).
struct DuplexFacts {
  int source;
  int paperType;  // device attribute 266; 0 for none
  std::optional<int> sourceByte, typeByte;
  // The paper-size record does not forbid printing the size on both sides.
  bool sizeDuplexable;
  // The bypass tray's paper type with duplex (`CanSelectPaperTypeWithDuplex`), when it can be read.
  std::optional<bool> bypassTypeDuplex;
};
// 1 when the sheet may be printed on both sides from that source with that paper type, else 0.
int IsDuplexAllowed(const DuplexFacts& facts);

// A poster's tiles: the enlarged page's matrix and how the tiles walk the grid.
struct TileGrid {
  float matrix[6];
  float tileWidth, tileHeight;  // points
  int16_t columns, rows;
  int16_t rowMajor;
  int16_t firstColumn, lastColumn, firstRow, lastRow;
  int16_t columnStep, rowStep;  // 1 or -1
};
// The traversal of an enlarged page's matrix; -1 unless exactly one of a and b and one of c and d
// is non-zero, or for an empty grid.
int TileGridFromMatrix(const Matrix& matrix, int columns, int rows, float tileWidth, float tileHeight,
                       TileGrid* grid);
// The grid of a poster geometry (its poster columns and rows). 0 or -1.
int BuildTileGrid(const PageJobState* state, const RenderPageGeometry& geometry, TileGrid* grid);
// The grid column and row of tile `k`; -1 for a tile outside the grid.
int TilePosition(const TileGrid& grid, int k, int* column, int* row);
// The matrix of tile `k`; -1 for a tile outside the grid.
int PlaceTile(Matrix* out, const TileGrid& grid, int k);

// The cut marks of a sheet in device pixels.
struct CutMarks {
  int lineWidth;
  int halfX, halfY;
  int lengthX, lengthY;
  int dashOn, dashOff;
  std::array<std::array<int, 4>, 12> lines;  // x1 y1 x2 y2
};
// Paper `width` x `height` pixels at the resolutions (600 for 0); `deviceDpi` is attribute 20.
CutMarks ComputeCutMarks(int width, int height, int resolutionX, int resolutionY, int deviceDpi);
// The pen and the twelve lines; the cache comparisons come back and the matrix is the identity
// afterwards, whatever failed. 0 or -1.
int DrawCutMarks(QntWriter* writer, const CutMarks& marks);

}  // namespace qv::render

// The record's forms of the decisions above.
qv::render::CutMarks CutMarksOf(const RenderPdev* record);
// The sheet's own pixels (from the paper's top-left corner, y down, at the resolutions CutMarksOf
// takes) into the device's points: where the cut marks are drawn. 0, or -1 without a paper size.
int ComputeSheetTransform(const RenderPdev* record, qv::render::Matrix* out);
int DrawCutMarks(RenderPdev* record);
qv::render::ImageRotationFacts ImageRotationFactsOf(const RenderPdev* record);
// What the device data says of feeding paper `paperCode` from `source`: the value of the first
// entry of the source's record that names the paper, else the source number; none without device
// data.
std::optional<int> SourceFeedValue(RenderPdev* record, WORD source, int paperCode);
// The facts of the record's device data and attributes for `source`; `paper` is the paper record
// whose size is asked about (its device-data object may mark the size one-sided).
qv::render::DuplexFacts DuplexFactsOf(RenderPdev* record, const RenderPaperRecord* paper, WORD source);
int IsDuplexAllowed(RenderPdev* record, const RenderPaperRecord* paper, WORD source);
