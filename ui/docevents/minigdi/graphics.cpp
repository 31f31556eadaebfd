/*
 * Carries out one drawing: it claims the drawing token, takes a driver from the context and hands
 * it paths and bitmaps in device units. Text, ellipses and rectangles are first made into a path
 * and then go through FillPath or StrokePath, which map the points by `transform_` before calling
 * the driver. The points, brush and pen passed on are members that the next call overwrites.
 */
#include "ui/docevents/minigdi/graphics.h"

#include <cmath>

#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/draw_objects.h"
#include "ui/docevents/minigdi/bitmap.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/gs_token.h"
#include "ui/docevents/minigdi/path.h"

namespace Qvpf {

namespace {

// The drivers take a context pointer they do not read; the window driver needs it set.
const int kReserved = 0;

}  // namespace

CGraphics::CGraphics(CDC& dc, std::chrono::milliseconds wait) : dc_(dc) {
  owner_ = CGSToken::Instance().Start(&dc, wait);
  // A refused drawing gets no driver and no context, and its destructor reports EndRefused instead
  // of Stop.
  if (!owner_) return;
  driver_ = dc.CreateDriver();
  context_ = XOutputContext{dc.GetModel(), dc.GetDevmode(), dc.GetHDC()};
  if (driver_) resolution_ = driver_->GetResolution(&context_, &resolutionX_, &resolutionY_);
}

CGraphics::~CGraphics() {
  // The driver finishes its output before the token is released, while the drawing is still the
  // current one.
  if (driver_) driver_->End();
  if (owner_)
    CGSToken::Instance().Stop(&dc_);
  else
    CGSToken::Instance().EndRefused();
}

bool CGraphics::GetResolution(int* x, int* y) const {
  if (!resolution_ || !x || !y) return false;
  *x = resolutionX_;
  *y = resolutionY_;
  return true;
}

bool CGraphics::Combine(const XFORM& step) {
  // A factor that is no number, or a product that overflows, would make no device point.
  XFORM combined{};
  // `transform_` applies first, then `step`: after Scale(2, 2) and Translate(10, 0), x = 5 lands
  // on 20; in the other order on 30. The result is kept apart until checked, so a refused step
  // changes nothing.
  if (!CombineTransform(&combined, &transform_, &step)) return false;
  for (float v : {combined.eM11, combined.eM12, combined.eM21, combined.eM22, combined.eDx, combined.eDy})
    if (!std::isfinite(v)) return false;
  transform_ = combined;
  return true;
}

bool CGraphics::ResetTransform() {
  transform_ = XFORM{1, 0, 0, 1, 0, 0};
  return true;
}

bool CGraphics::Translate(float dx, float dy) { return Combine(XFORM{1, 0, 0, 1, dx, dy}); }

bool CGraphics::Scale(float sx, float sy) {
  if (sx == 0 || sy == 0) return false;  // the non-finite ones Combine refuses
  return Combine(XFORM{sx, 0, 0, sy, 0, 0});
}

// Unlike Scale, lets a factor of 0 through.
bool CGraphics::ScaleRaw(float sx, float sy) { return Combine(XFORM{sx, 0, 0, sy, 0, 0}); }

bool CGraphics::Rotate(float degrees) {
  const float r = degrees / 180.0f * 3.1415925f;
  // 90 degrees takes (100, 0) to about (0, 100), a clockwise turn where y runs downward.
  return Combine(XFORM{std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0});
}

// Lets GDI do the mapping, so the context's own mapping mode and origins count as well as
// `transform_`.
bool CGraphics::TransformPoints(std::vector<POINT>& points) const {
  HDC hdc = dc_.GetHDC();
  // World transforms work only in the advanced mode. The saved transform is put back before the
  // mode, since GDI refuses to return to the compatible mode while a transform other than identity
  // is set.
  const int mode = SetGraphicsMode(hdc, GM_ADVANCED);
  if (!mode) return false;
  XFORM saved{};
  bool done = GetWorldTransform(hdc, &saved) && SetWorldTransform(hdc, &transform_);
  if (done) {
    done = points.empty() || LPtoDP(hdc, points.data(), static_cast<int>(points.size()));
    SetWorldTransform(hdc, &saved);
  }
  SetGraphicsMode(hdc, mode);
  return done;
}

// Only x and y are replaced, so each point keeps its type. On failure `points_` still holds
// logical points, and the callers return before the driver sees them.
bool CGraphics::ToDevice(const CPath& path) {
  points_ = path.Points();
  std::vector<POINT> device;
  device.reserve(points_.size());
  for (const XPathPoint& p : points_) device.push_back(POINT{p.x, p.y});
  if (!TransformPoints(device)) return false;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    points_[i].x = device[i].x;
    points_[i].y = device[i].y;
  }
  return true;
}

bool CGraphics::FillPath(const CBrush& brush, const CPath& path) {
  // Emptied before any check, so a call that draws nothing leaves no points of an earlier path.
  points_.clear();
  if (!CanDraw()) return false;
  brush.GetInfo(brush_);
  if (!ToDevice(path)) return false;
  return driver_->FillPath(&context_, &kReserved, &points_, &brush_);
}

bool CGraphics::StrokePath(const CPen& pen, const CPath& path) {
  points_.clear();
  if (!CanDraw()) return false;
  // The brush is a temporary; its description is copied into `penBrush_`, which outlives it for
  // the driver call.
  pen.CreateBrush()->GetInfo(penBrush_);
  pen_ = XPenInfo{0, pen.GetWidth()};
  if (!ToDevice(path)) return false;
  return driver_->StrokePath(&context_, &kReserved, &points_, &penBrush_, &pen_);
}

bool CGraphics::FillText(std::u16string_view text, const CFont& font, POINT origin, const CBrush& brush) {
  if (!CanDraw()) return false;
  CPath path;
  if (!path.AddText(text, font, origin)) return false;
  return FillPath(brush, path);
}

bool CGraphics::StrokeEllipse(const CPen& pen, const RECT& rect) {
  if (!CanDraw()) return false;
  CPath path;
  if (!path.AddEllipse(rect)) return false;
  return StrokePath(pen, path);
}

bool CGraphics::StrokeRectangle(const CPen& pen, const RECT& rect) {
  if (!CanDraw()) return false;
  CPath path;
  if (!path.AddRectangle(rect)) return false;
  return StrokePath(pen, path);
}

bool CGraphics::DrawBitmap(const CBitmap& bitmap, const RECT& rect) {
  if (!CanDraw()) return false;
  const BITMAPINFOHEADER* header = nullptr;
  const BYTE* pixels = nullptr;
  if (!bitmap.GetDIB(&header, &pixels)) return false;
  // Only two opposite corners are mapped, so the driver gets an upright box even after Rotate.
  // Under Scale(2, 2), a 50 x 30 rectangle at the origin becomes 100 x 60.
  std::vector<POINT> corners{{rect.left, rect.top}, {rect.right, rect.bottom}};
  if (!TransformPoints(corners)) return false;
  const RECT device{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
  return driver_->DrawBitmap(&context_, &kReserved, &device, header, pixels, 0, SRCCOPY);
}

}  // namespace Qvpf
