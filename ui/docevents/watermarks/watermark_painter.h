// CWatermarkPainter: one watermark record drawn on one page through a CGraphics. Geometry is in
// pixels at the screen resolution with the origin at the page's top-left corner; the placement
// transform scales to the output's resolution at its last step. Arithmetic follows the drawing
// rules exactly: single-precision constants, conversions that truncate toward zero (adding 0.5
// first where a value is rounded), halves of integers in integer division.
// - Text types (0 text, 2 time stamp): the text is measured on the measuring context with the
//   screen font, boxed (square or circle border of 0.07 of the font height at weight 700, else
//   0.06), rotated and placed at one of nine positions, or repeated over the page in cells of its
//   rotated extent; filled solid, or with hatch style 1 when the pattern flag is set, in the colour
//   lightened by the density (grey without the colour flag).
// - Bitmaps (type 1) are loaded from their path, lightened, sized by their pixels per metre and the
//   scale, never rotated; repeated copies are resampled first so that all of them together stay
//   near 13791008 pixels.
// - Empty text, empty path, a bitmap that does not load or a scale of 0 draw nothing, which is no
//   error (GetExtent tells them apart); without a graphics object, or when the text has no outline,
//   painting fails. A cell of 0 or less, or a page of 0 or less, gives an empty grid.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "ui/docevents/minigdi/gdi_info.h"
#include "ui/docevents/watermarks/watermark_info.h"

namespace Qvpf {

class CGraphics;
class CBitmap;
class CBrush;
class CPath;

class CWatermarkPainter {
 public:
  static constexpr double kResamplePixelCap = 13791008.0;
  // A cell of a pixel or two (a tiny font or picture at a small scale) would put hundreds of
  // thousands of copies on a page and take minutes to draw and print: such a watermark is refused.
  static constexpr long long kMaxRepeatCopies = 10000;

  CWatermarkPainter(CGraphics* graphics, HDC measuringDc, int pageWidth, int pageHeight, int areaLeft, int areaTop,
                    int areaRight, int areaBottom, int marginLeft, int marginTop, int marginRight, int marginBottom);
  virtual ~CWatermarkPainter();
  CWatermarkPainter(const CWatermarkPainter&) = delete;
  CWatermarkPainter& operator=(const CWatermarkPainter&) = delete;

  void SetColorFlag(bool color) { color_ = color; }
  void SetPatternFlag(bool pattern) { pattern_ = pattern; }
  void SetDrawingZoom(float zoom) { drawZoom_ = zoom; }
  void SetFontZoom(float zoom) { fontZoom_ = zoom; }

  bool SetWatermark(CWatermarkInfo& info);
  // Loads a record directly (the previews' copy).
  void SetRecord(const WatermarkRecord& record) { record_ = record; }
  const WatermarkRecord& GetRecord() const { return record_; }
  bool Paint(CWatermarkInfo& info);
  // Draws the loaded record (as Paint does after loading it).
  bool PaintRecord();
  bool DrawSample();
  bool GetExtent(RECT& rect);
  bool GetBounds(RECT& rect);

  // The steps, for the previews and the tests.
  LOGFONTW GetDeviceFont() const;
  SIZE MeasureText() const;
  float GetBorderWidth() const;
  SIZE GetBoxSize(SIZE text, float border) const;
  SIZE GetRotatedExtent(SIZE box) const;
  SIZE GetBitmapSize(LONG width, LONG height, LONG xPelsPerMeter, LONG yPelsPerMeter) const;
  // The centre relative to the page centre, y up.
  POINT GetPosition(SIZE extent) const;
  bool SetTransform(float originX, float originY, float x, float y, float angle);
  COLORREF GetTextColour() const;
  // The cells' top-left corners, column by column; none for a cell of no size or for more than
  // kMaxRepeatCopies cells.
  std::vector<POINT> GetRepeatGrid(int cellWidth, int cellHeight) const;
  // True when cells of this size would need more copies than a page is given.
  bool TooManyCopies(int cellWidth, int cellHeight) const;
  double GetRepeatResampleFactor(LONG width, LONG height, std::size_t copies) const;
  const GDIInfo& Screen() const { return *screen_; }

 private:
  struct Paths;
  std::u16string Text() const;
  std::u16string BitmapPath() const;
  std::unique_ptr<CBrush> MakeBrush() const;
  // The border and text paths of a box of (w, h); `repeated` takes the repeat's text origin.
  bool BuildPaths(SIZE box, bool repeated, Paths& paths) const;
  // Where the text starts in its box: inside the square border, centred in the circle, at the
  // corner without a border; `repeated` takes the square's origin without rounding.
  POINT TextOrigin(SIZE box, SIZE text, float border, bool repeated) const;
  // Loads the record's bitmap and gives its size on the page; false for an empty path or a file
  // that does not load. `prepare` lightens it by the density and greys it without the colour flag.
  bool LoadBitmap(CBitmap& bitmap, bool prepare, SIZE& size) const;
  bool FillPaths(const CBrush& brush, const Paths& paths);
  bool DrawTextWatermark();
  bool DrawRepeatedText(SIZE box);
  bool DrawBitmapWatermark();
  bool DrawTextAndBorderStroked(SIZE box);

  CGraphics* graphics_;
  WatermarkRecord record_{};
  HDC measuringDc_;
  int pageWidth_, pageHeight_;
  int areaLeft_, areaTop_, areaRight_, areaBottom_;
  int marginLeft_, marginTop_, marginRight_, marginBottom_;
  bool color_ = true;
  bool pattern_ = false;
  float drawZoom_ = 1.0f;
  float fontZoom_ = 1.0f;
  std::unique_ptr<GDIInfo> screen_;
};

}  // namespace Qvpf
