/*
 * Draws the loaded watermark record through the graphics object, either once at its position or as
 * a grid of copies over the page. Text is measured, boxed, rotated and placed, then its border and
 * letter outlines are filled as paths; a bitmap is sized, lightened and drawn into a target
 * rectangle. Both place themselves through SetTransform, which resets the matrix and so has to run
 * again for each copy. The record, the two zooms and the colour and pattern flags feed the
 * measuring as well as the drawing, so they must be set first. The sample, the extent and the
 * bounds share the measuring steps, so changing a step moves them all.
 */
#include "ui/docevents/watermarks/watermark_painter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_model.h"
#include "ui/docevents/minigdi/bitmap.h"
#include "ui/docevents/minigdi/device_units.h"
#include "ui/docevents/minigdi/gdi_object.h"
#include "ui/docevents/minigdi/graphics.h"
#include "ui/docevents/minigdi/path.h"

namespace Qvpf {

namespace {

constexpr float kMillimetresToInches = 0.03937008f;
constexpr float kSquareGrowth = 1.2f;
constexpr float kItalicSlant = 0.2679492f;  // tan 15 degrees
// Lies just below pi, so the cosine at 90 degrees comes out a hair above zero. With a value above
// pi, a 200 by 100 box turned by 90 degrees would get a width of 99.99999, which truncates to 99
// instead of 100.
constexpr float kPi = 3.1415925f;
constexpr COLORREF kSampleShadow = 0xC8C8C8;
// A COLORREF holds blue in its high byte, so this is pure blue. Like the shadow, it still passes
// through the density and the colour flag in GetTextColour.
constexpr COLORREF kSampleFace = 0xFF0000;

int Truncate(double value) { return TruncateToInt(value); }

// DrawTextWatermark skips a text made up of these, among them the no-break space (00A0) and the
// ideographic space (3000).
bool IsBlank(char16_t c) {
  return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\x00A0' || c == u'\x3000';
}

}  // namespace

// Border and text stay separate paths because they are filled by separate calls. A repeated
// watermark builds them once and fills them again for each copy under a new transform.
struct CWatermarkPainter::Paths {
  CPath border;
  CPath text;
  int corner = 0;  // the inner rectangle's corner, ⌊c + 0.5⌋
};

// The graphics object and the measuring context are borrowed: the painter keeps the raw handles,
// never releases them, and needs them alive while it works. A null graphics object still allows
// measuring, since the drawing entry points test for it and return false.
CWatermarkPainter::CWatermarkPainter(CGraphics* graphics, HDC measuringDc, int pageWidth, int pageHeight,
                                     int areaLeft, int areaTop, int areaRight, int areaBottom, int marginLeft,
                                     int marginTop, int marginRight, int marginBottom)
    : graphics_(graphics),
      measuringDc_(measuringDc),
      pageWidth_(pageWidth),
      pageHeight_(pageHeight),
      areaLeft_(areaLeft),
      areaTop_(areaTop),
      areaRight_(areaRight),
      areaBottom_(areaBottom),
      marginLeft_(marginLeft),
      marginTop_(marginTop),
      marginRight_(marginRight),
      marginBottom_(marginBottom),
      screen_(std::make_unique<GDIInfo>()) {}

CWatermarkPainter::~CWatermarkPainter() = default;

// The search stops after 64 units, so a text that fills the field is read correctly even without a
// terminator among them.
std::u16string CWatermarkPainter::Text() const {
  const auto* end = std::find(record_.text, record_.text + kWatermarkTextUnits, u'\0');
  return std::u16string(record_.text, end);
}

std::u16string CWatermarkPainter::BitmapPath() const {
  const auto* end = std::find(record_.bitmapPath, record_.bitmapPath + kWatermarkPathUnits, u'\0');
  return std::u16string(record_.bitmapPath, end);
}

bool CWatermarkPainter::SetWatermark(CWatermarkInfo& info) { return info.GetRecord(record_); }

bool CWatermarkPainter::Paint(CWatermarkInfo& info) { return SetWatermark(info) && PaintRecord(); }

bool CWatermarkPainter::PaintRecord() {
  if (record_.type == 1) return DrawBitmapWatermark();
  if (record_.type == 0 || record_.type == 2) return DrawTextWatermark();
  return false;
}

// The zoomed size is rounded to whole points before it becomes pixels. 25 points at a font zoom of
// 0.5 give 13 points, and at 96 dpi MulDiv makes that 17, returned as -17. The negative height
// asks GDI for the character height rather than the cell height. A width of 0 stays 0, which
// leaves the font its natural proportions.
LOGFONTW CWatermarkPainter::GetDeviceFont() const {
  LOGFONTW font = record_.font;
  font.lfHeight = -MulDiv(Truncate(static_cast<float>(record_.font.lfHeight) * fontZoom_ + 0.5f), screen_->GetDpiY(), 72);
  font.lfWidth = -MulDiv(Truncate(static_cast<float>(record_.font.lfWidth) * fontZoom_ + 0.5f), screen_->GetDpiX(), 72);
  font.lfFaceName[LF_FACESIZE - 1] = u'\0';
  return font;
}

// DT_CALCRECT measures without drawing, and DT_NOPREFIX makes an ampersand count as a character
// instead of as an underline mark. When the font cannot be created the size is 0 by 0.
SIZE CWatermarkPainter::MeasureText() const {
  const std::u16string text = Text();
  const LOGFONTW logFont = GetDeviceFont();
  HFONT font = CreateFontIndirectW(&logFont);
  if (!font) return {0, 0};
  HGDIOBJ old = SelectObject(measuringDc_, font);
  RECT rect{0, 0, 0, 0};
  DrawTextW(measuringDc_, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
  // The font must be out of the context before it is deleted, because GDI does not delete a
  // selected object.
  if (old) SelectObject(measuringDc_, old);
  DeleteObject(font);
  SIZE size{rect.right - rect.left, rect.bottom - rect.top};
  // Slanted letters reach past the measured width. At a height of 64 this adds 64 * 0.268, cut to
  // 17 pixels.
  if (record_.font.lfItalic == 1) size.cx += Truncate(static_cast<float>(size.cy) * kItalicSlant);
  return size;
}

// Depends on the font and the drawing zoom, not on whether a border is chosen: a text without one
// still gets a width here, and GetPosition keeps half of it as distance from the edge. A font 64
// pixels high gives 4.48 at weight 700 and 3.84 otherwise. Bitmaps get 0.
float CWatermarkPainter::GetBorderWidth() const {
  if (record_.type == 1) return 0.0f;
  const float factor = record_.font.lfWeight == FW_BOLD ? 0.07f : 0.06f;
  return drawZoom_ * static_cast<float>(std::abs(GetDeviceFont().lfHeight)) * factor;
}

// With a border of 4, a text of 200 by 50 gets a square box of 244 by 64. A text of 30 by 40 has a
// diagonal of 50, so its circle gets a side of 54. Without a border shape the text size is
// returned and `border` is ignored.
SIZE CWatermarkPainter::GetBoxSize(SIZE text, float border) const {
  switch (record_.border) {
    case 2:
      return {Truncate(static_cast<float>(text.cx) * kSquareGrowth + border),
              Truncate(border + static_cast<float>(text.cy) * kSquareGrowth)};
    case 1: {
      const double diagonal = std::sqrt(static_cast<double>(text.cx) * text.cx + static_cast<double>(text.cy) * text.cy);
      const int side = Truncate(diagonal + border);
      return {side, side};
    }
    default: return text;
  }
}

// A circle covers the same extent at each angle. For the rest the angle is folded into 0 to 90
// degrees, where sine and cosine are not negative: -30 becomes 330 and then 30, and 150 and 210
// become 30 too. A box of 200 by 100 at 90 degrees gives 100 by 200.
SIZE CWatermarkPainter::GetRotatedExtent(SIZE box) const {
  if (record_.border == 1) return box;
  int a = record_.angle % 360;
  if (a < 0) a += 360;
  const int folded = a <= 90 ? a : a <= 180 ? 180 - a : a <= 270 ? a - 180 : 360 - a;
  const float r = static_cast<float>(folded) / 180.0f * kPi;
  const float w = static_cast<float>(box.cx), h = static_cast<float>(box.cy);
  return {Truncate(w * std::cos(r) + h * std::sin(r)), Truncate(w * std::sin(r) + h * std::cos(r))};
}

// A resolution of 0 is replaced by 3780 pixels per metre, about 96 dpi, which also avoids dividing
// by zero. 378 pixels at 3780 per metre are 100 mm, or 377.95 pixels on a 96 dpi screen; a scale
// of 50 makes that 189.
SIZE CWatermarkPainter::GetBitmapSize(LONG width, LONG height, LONG xPelsPerMeter, LONG yPelsPerMeter) const {
  const float xPels = static_cast<float>(xPelsPerMeter ? xPelsPerMeter : 3780);
  const float yPels = static_cast<float>(yPelsPerMeter ? yPelsPerMeter : 3780);
  const float scale = record_.scale;
  const float w = static_cast<float>(width) / xPels * 1000.0f * kMillimetresToInches * static_cast<float>(screen_->GetDpiX());
  const float h = static_cast<float>(height) / yPels * 1000.0f * kMillimetresToInches * static_cast<float>(screen_->GetDpiY());
  return {Truncate(scale * w / 100.0f + 0.5f), Truncate(scale * h / 100.0f + 0.5f)};
}

// The position number is row * 3 + column, rows counted from the top. Just the size of the area
// counts, centred on the page centre, not where it lies on the page. In an area of 800 by 1000
// without margins or offsets, an extent of 200 by 100 with a border width of 4 at position 0 gets
// x = 100 + 2 - 400 = -298 and y = 500 - 50 - 2 = 448. A number above 8 leaves the offsets alone,
// measured from the centre.
POINT CWatermarkPainter::GetPosition(SIZE extent) const {
  const float ox = static_cast<float>(record_.horizontal) * kMillimetresToInches * static_cast<float>(screen_->GetDpiX()) / 10.0f;
  const float oy = static_cast<float>(record_.vertical) * kMillimetresToInches * static_cast<float>(screen_->GetDpiY()) / 10.0f;
  if (record_.position > 8) return {Truncate(ox), Truncate(oy)};
  const float t = GetBorderWidth() / 2.0f;
  const int halfW = (areaRight_ - areaLeft_) / 2, halfH = (areaBottom_ - areaTop_) / 2;
  const int w2 = extent.cx / 2, h2 = extent.cy / 2;
  float x = 0, y = 0;
  switch (record_.position % 3) {
    case 0: x = static_cast<float>(w2) + ox + t - static_cast<float>(halfW) + static_cast<float>(marginLeft_); break;
    case 1: x = static_cast<float>(marginLeft_) + ox - static_cast<float>(marginRight_); break;
    default: x = static_cast<float>(halfW - marginRight_) + ox - static_cast<float>(w2) - t; break;
  }
  switch (record_.position / 3) {
    case 0: y = static_cast<float>(halfH - marginTop_) + oy - static_cast<float>(h2) - t; break;
    case 1: y = static_cast<float>(marginBottom_) + oy - static_cast<float>(marginTop_); break;
    default: y = static_cast<float>(h2) + oy + t - static_cast<float>(halfH) + static_cast<float>(marginBottom_); break;
  }
  return {Truncate(x), Truncate(y)};
}

bool CWatermarkPainter::SetTransform(float originX, float originY, float x, float y, float angle) {
  if (!graphics_) return false;
  int resolutionX = 0, resolutionY = 0;
  if (!graphics_->GetResolution(&resolutionX, &resolutionY)) return false;
  // The steps act on a point in the order written: the origin shift brings the box centre to zero,
  // the first flip makes y run up for the rotation, and the second flip returns to y down before
  // the page centre is added. On a page of 800 by 1000, a centre of (10, 20) lands at (410, 480),
  // and the last step scales that by 6.25 for 600 dpi output on a 96 dpi screen. A failing step
  // ends the chain with the matrix half built, so callers must not draw after false.
  return graphics_->ResetTransform() && graphics_->Translate(originX, originY) && graphics_->Scale(1, -1) &&
         graphics_->Rotate(angle) && graphics_->Scale(drawZoom_, drawZoom_) && graphics_->Translate(x, y) &&
         graphics_->Scale(1, -1) &&
         graphics_->Translate(static_cast<float>(pageWidth_ / 2), static_cast<float>(pageHeight_ / 2)) &&
         graphics_->Scale(static_cast<float>(resolutionX) / static_cast<float>(screen_->GetDpiX()),
                          static_cast<float>(resolutionY) / static_cast<float>(screen_->GetDpiY()));
}

COLORREF CWatermarkPainter::GetTextColour() const {
  // `k` is the share of white mixed in, and the clamp keeps a channel within 0 to 255. Black at
  // density 25 gives 255 * 75 / 100 = 191, density 100 leaves the colour unchanged and density 0
  // gives white.
  const int k = 100 - std::clamp<int>(record_.density, 0, 100);
  auto lighten = [k](int v) { return v + (255 - v) * k / 100; };
  const int red = lighten(GetRValue(record_.color)), green = lighten(GetGValue(record_.color)),
            blue = lighten(GetBValue(record_.color));
  if (color_) return RGB(red, green, blue);
  const int grey = Truncate(0.3f * static_cast<float>(red) + 0.6f * static_cast<float>(green) + 0.1f * static_cast<float>(blue));
  return RGB(grey, grey, grey);
}

std::vector<POINT> CWatermarkPainter::GetRepeatGrid(int cellWidth, int cellHeight) const {
  std::vector<POINT> points;
  // A cell of no size would never step on.
  if (cellWidth <= 0 || cellHeight <= 0 || pageWidth_ <= 0 || pageHeight_ <= 0) return points;
  // Tested before the loop so that a tiny cell cannot fill the vector with a huge number of
  // points. The empty result looks like a cell of no size, so the drawing methods call
  // TooManyCopies themselves to report a failure.
  if (TooManyCopies(cellWidth, cellHeight)) return points;
  // The last column and row may reach past the page edge, so no strip stays bare. A page of 800 by
  // 1000 with cells of 300 by 400 starts columns at 0, 300 and 600 and rows at 0, 400 and 800.
  for (int x = 0; x < pageWidth_; x += cellWidth)
    for (int y = 0; y < pageHeight_; y += cellHeight) points.push_back({x, y});
  return points;
}

bool CWatermarkPainter::TooManyCopies(int cellWidth, int cellHeight) const {
  if (cellWidth <= 0 || cellHeight <= 0 || pageWidth_ <= 0 || pageHeight_ <= 0) return false;
  // Rounds up, to match the loops of GetRepeatGrid: 800 over 300 gives 3 columns. The sums and the
  // product are 64-bit because they can exceed an int.
  const long long columns = (pageWidth_ + static_cast<long long>(cellWidth) - 1) / cellWidth;
  const long long rows = (pageHeight_ + static_cast<long long>(cellHeight) - 1) / cellHeight;
  return columns * rows > kMaxRepeatCopies;
}

// `fit` brings the source pixels of all copies together to the cap, and `r` brings them to those
// of 15 copies, for example 0.5 for 60 copies. A bitmap of 1000 by 1000 already exceeds the cap
// with 15 copies, so 50 copies give sqrt(13791008 / 50000000), about 0.525. The order of the tests
// decides which one applies.
double CWatermarkPainter::GetRepeatResampleFactor(LONG width, LONG height, std::size_t copies) const {
  if (copies == 0 || width <= 0 || height <= 0) return 1.0;
  const double w = width, h = height, n = static_cast<double>(copies), s = record_.scale;
  const double r = std::sqrt(15.0 / n);
  const double m = n * (w * 0.0039f * 200 * s / 100) * (h * 0.0039f * 200 * s / 100);
  const double capped = std::min(m, kResamplePixelCap);
  const double fit = std::sqrt(kResamplePixelCap / w / h / n);
  if (15 * w * h > kResamplePixelCap) return fit;
  if (15 * w * h >= capped) return r;
  if (w * h * n <= kResamplePixelCap) return 1.0;
  return m < kResamplePixelCap ? r : fit;
}

// Takes the colour at the time of the call, so a brush made before the record's colour changes
// keeps the old one.
std::unique_ptr<CBrush> CWatermarkPainter::MakeBrush() const {
  if (pattern_) return std::make_unique<CHatchBrush>(GetTextColour(), 1);
  return std::make_unique<CSolidBrush>(GetTextColour());
}

bool CWatermarkPainter::BuildPaths(SIZE box, bool repeated, Paths& paths) const {
  const CFont font(GetDeviceFont());
  const float t = GetBorderWidth(), c = t / 2.0f;
  const SIZE text = MeasureText();
  const int w = box.cx, h = box.cy;
  const RECT inner{Truncate(c + 0.5f), Truncate(c + 0.5f), Truncate(static_cast<float>(w) - c + 0.5f),
                   Truncate(static_cast<float>(h) - c + 0.5f)};
  // The box edge is the middle of the border line, with half its width on either side. For a box
  // of 100 by 60 and a border of 4, `inner` is (2, 2, 98, 58) and `outer` is (-1, -1, 102, 62):
  // -1.5 truncates toward zero to -1.
  const RECT outer{Truncate(-c + 0.5f), Truncate(-c + 0.5f), Truncate(static_cast<float>(w) + c + 0.5f),
                   Truncate(static_cast<float>(h) + c + 0.5f)};
  paths.corner = Truncate(c + 0.5f);
  if (record_.border == 2) {
    paths.border.AddRectangle(outer);
    // Turns the outer outline round so that the two run in opposite directions. They then cancel
    // inside the inner one, and just the ring between them is filled.
    paths.border.Reverse();
    paths.border.AddRectangle(inner);
  } else if (record_.border == 1) {
    paths.border.AddEllipse(outer);
    paths.border.Reverse();
    paths.border.AddEllipse(inner);
  }
  return paths.text.AddText(Text(), font, TextOrigin(box, text, t, repeated));
}

POINT CWatermarkPainter::TextOrigin(SIZE box, SIZE text, float border, bool repeated) const {
  const float c = border / 2.0f;
  if (record_.border == 2) {
    const float half = repeated ? 0.0f : 0.5f;
    // A text 205 wide with a border of 4 starts at 20.5 + 4 = 24.5, which gives 24 when repeated
    // and 25 for a single watermark.
    return {Truncate(static_cast<float>(text.cx) * (kSquareGrowth - 1) * 0.5f + border + half),
            Truncate(border + static_cast<float>(text.cy) * (kSquareGrowth - 1) * 0.5f + half)};
  }
  if (record_.border == 1)
    return {Truncate(static_cast<float>((box.cx - text.cx) / 2) + c + 0.5f),
            Truncate(static_cast<float>((box.cy - text.cy) / 2) + c + 0.5f)};
  return {0, 0};
}

// The caller must have built `bitmap` from BitmapPath(), since the empty path is tested on the
// record. Measuring passes `prepare` as false, because the pixels do not affect the size.
bool CWatermarkPainter::LoadBitmap(CBitmap& bitmap, bool prepare, SIZE& size) const {
  if (BitmapPath().empty() || !bitmap.Load()) return false;
  if (prepare) {
    bitmap.ApplyDensity(record_.density);
    if (!color_) bitmap.MakeGrey();
  }
  // The height of a top-down bitmap is negative, hence the absolute value.
  size = GetBitmapSize(bitmap.GetWidth(), std::abs(bitmap.GetHeight()), bitmap.GetXPelsPerMeter(),
                       bitmap.GetYPelsPerMeter());
  return true;
}

bool CWatermarkPainter::FillPaths(const CBrush& brush, const Paths& paths) {
  bool done = true;
  // The fill stands before `&& done`, so the text is still filled after the border has failed, and
  // the failure is kept in the result.
  if (!paths.border.Points().empty()) done = graphics_->FillPath(brush, paths.border) && done;
  if (!paths.text.Points().empty()) done = graphics_->FillPath(brush, paths.text) && done;
  return done;
}

bool CWatermarkPainter::DrawTextWatermark() {
  if (!graphics_) return false;
  // Blanks have no outline to fill: like an empty text, nothing to draw and nothing wrong.
  const std::u16string text = Text();
  if (std::all_of(text.begin(), text.end(), IsBlank)) return true;
  const SIZE box = GetBoxSize(MeasureText(), GetBorderWidth());
  if (record_.repeatOnWholePage) return DrawRepeatedText(box);
  // The position is found with the rotated extent, so that the turned box stays inside the area.
  // The transform below takes the unrotated box, because the rotation runs about its centre.
  const POINT centre = GetPosition(GetRotatedExtent(box));
  if (!SetTransform(static_cast<float>(-box.cx / 2), static_cast<float>(-box.cy / 2), static_cast<float>(centre.x),
                    static_cast<float>(centre.y), record_.angle))
    return false;
  Paths paths;
  return BuildPaths(box, false, paths) && FillPaths(*MakeBrush(), paths);
}

bool CWatermarkPainter::DrawRepeatedText(SIZE box) {
  const SIZE cell = GetRotatedExtent(box);
  // Reported as a failure here, since the empty grid would otherwise end in success with nothing
  // drawn.
  if (TooManyCopies(cell.cx, cell.cy)) return false;
  Paths paths;
  if (!BuildPaths(box, true, paths)) return false;
  const auto brush = MakeBrush();
  const int halfW = (areaRight_ - areaLeft_) / 2, halfH = (areaBottom_ - areaTop_) / 2;
  bool done = true;
  for (const POINT& point : GetRepeatGrid(cell.cx, cell.cy)) {
    // Turns a cell's top-left corner, measured from the page corner, into a centre relative to the
    // page centre with y up. For an area of 800 by 1000, a cell of 200 by 100 at (0, 0) and a
    // corner of 2, x is -298 and y is 448.
    const int x = cell.cx / 2 + point.x + paths.corner - halfW;
    const int y = halfH - point.y - cell.cy / 2 - paths.corner;
    done = SetTransform(static_cast<float>(-box.cx / 2), static_cast<float>(-box.cy / 2), static_cast<float>(x),
                        static_cast<float>(y), record_.angle) &&
           FillPaths(*brush, paths) && done;
  }
  return done;
}

bool CWatermarkPainter::DrawBitmapWatermark() {
  if (!graphics_) return false;
  CBitmap bitmap(BitmapPath());
  SIZE size{};
  // No path, a file that does not load and a scale of 0 draw nothing, which is no error.
  if (!LoadBitmap(bitmap, true, size) || record_.scale == 0) return true;
  const LONG width = bitmap.GetWidth(), height = std::abs(bitmap.GetHeight());
  const RECT target{0, 0, size.cx, size.cy};
  if (!record_.repeatOnWholePage) {
    const POINT centre = GetPosition(size);
    return SetTransform(static_cast<float>(-size.cx / 2), static_cast<float>(-size.cy / 2),
                        static_cast<float>(centre.x), static_cast<float>(centre.y), 0) &&
           graphics_->DrawBitmap(bitmap, target);
  }
  if (TooManyCopies(size.cx, size.cy)) return false;
  const std::vector<POINT> grid = GetRepeatGrid(size.cx, size.cy);
  // Resampled once, before the loop, with the source size taken earlier. `target` was computed
  // from that size too, so fewer pixels do not make the copies smaller on the page.
  bitmap.Resample(GetRepeatResampleFactor(width, height, grid.size()));
  const int halfW = (areaRight_ - areaLeft_) / 2, halfH = (areaBottom_ - areaTop_) / 2;
  bool done = true;
  for (const POINT& point : grid) {
    const int x = size.cx / 2 + point.x - halfW;
    const int y = halfH - point.y - size.cy / 2;
    done = SetTransform(static_cast<float>(-size.cx / 2), static_cast<float>(-size.cy / 2), static_cast<float>(x),
                        static_cast<float>(y), 0) &&
           graphics_->DrawBitmap(bitmap, target) && done;
  }
  return done;
}

bool CWatermarkPainter::DrawTextAndBorderStroked(SIZE box) {
  const float t = GetBorderWidth();
  const SIZE text = MeasureText();
  const auto brush = MakeBrush();
  int resolutionX = 0, resolutionY = 0;
  if (!graphics_->GetResolution(&resolutionX, &resolutionY)) return false;
  // The pen width is given in output pixels: a border of 4.48 at 600 dpi against a 96 dpi screen
  // is 28.
  const float deviceBorder = static_cast<float>(resolutionY) * t / static_cast<float>(screen_->GetDpiY());
  CPen pen(GetTextColour(), Truncate(deviceBorder + 0.5f));
  pen.SetBrush(*brush);
  const RECT whole{0, 0, box.cx, box.cy};
  bool done = true;
  if (record_.border == 2)
    done = graphics_->StrokeRectangle(pen, whole);
  else if (record_.border == 1)
    done = graphics_->StrokeEllipse(pen, whole);
  return graphics_->FillText(Text(), CFont(GetDeviceFont()), TextOrigin(box, text, t, false), *brush) && done;
}

// Paints the text twice, first the grey shadow and then the face over it. The record's colour is
// overwritten on the way and stays at the face colour, so the record must be loaded again before
// it is painted in its own colour. A drawing zoom of exactly 1 is refused.
bool CWatermarkPainter::DrawSample() {
  if (drawZoom_ == 1.0f || !graphics_) return false;
  if (record_.type != 1) {
    if (!Text().empty()) {
      const SIZE box = GetBoxSize(MeasureText(), GetBorderWidth());
      // GetBorderWidth contains the drawing zoom, and dividing takes it out again. With y up, (d,
      // -d) moves the shadow right and down.
      const float d = GetBorderWidth() / drawZoom_;
      const float originX = static_cast<float>(-box.cx / 2), originY = static_cast<float>(-box.cy / 2);
      SetTransform(originX, originY, d, -d, record_.angle);
      record_.color = kSampleShadow;
      DrawTextAndBorderStroked(box);
      SetTransform(originX, originY, 0, 0, record_.angle);
      record_.color = kSampleFace;
      DrawTextAndBorderStroked(box);
    }
    return true;
  }
  if (BitmapPath().empty()) return true;
  CBitmap bitmap(BitmapPath());
  SIZE size{};
  if (!LoadBitmap(bitmap, true, size)) return false;
  SetTransform(static_cast<float>(-size.cx / 2), static_cast<float>(-size.cy / 2), 0, 0, 0);
  graphics_->DrawBitmap(bitmap, RECT{0, 0, size.cx, size.cy});
  return true;
}

bool CWatermarkPainter::GetExtent(RECT& rect) {
  SIZE extent{};
  if (record_.type == 1) {
    CBitmap bitmap(BitmapPath());
    if (!LoadBitmap(bitmap, false, extent)) return false;
  } else {
    if (Text().empty()) return false;
    extent = GetRotatedExtent(GetBoxSize(MeasureText(), GetBorderWidth()));
  }
  rect = {0, 0, extent.cx, extent.cy};
  return true;
}

// Gives bounds just for a single watermark moved by an offset. On a page of 800 by 1000 with the
// centre at (100, 50), an extent of 200 by 100 and a border of 4.48, left and top are 400, the
// margin `g` is 2, and the result is (398, 398, 602, 502).
bool CWatermarkPainter::GetBounds(RECT& rect) {
  if ((record_.horizontal == 0 && record_.vertical == 0) || record_.repeatOnWholePage) return false;
  RECT extentRect{};
  if (!GetExtent(extentRect)) return false;
  const SIZE extent{extentRect.right, extentRect.bottom};
  const POINT centre = GetPosition(extent);
  const int left = pageWidth_ / 2 + centre.x - extent.cx / 2;
  // The centre is measured with y up and the rectangle with y down, so y is subtracted here while
  // x is added above.
  const int top = pageHeight_ / 2 - centre.y - extent.cy / 2;
  const float g = static_cast<float>(Truncate(GetBorderWidth() * 0.5f + 0.5f));
  rect = {Truncate(static_cast<float>(left) - g), Truncate(static_cast<float>(top) - g),
          Truncate(g + static_cast<float>(extent.cx + left)), Truncate(g + static_cast<float>(extent.cy + top))};
  return true;
}

}  // namespace Qvpf
