// ui/docevents/minigdi: the small drawing model of the document events (watermarks, cover pages):
// drawing objects over one device context, written as PostScript, PCL XL or to a window.
//
// CGraphics: the mini-GDI's front end for one drawing on one context. It starts the layer (drawing
// objects may be made until it goes), owns the context's output driver and a world transform, and
// hands the driver device-space paths with a pen or brush, or a bitmap with its rectangle.
// - Only one drawing exists in a process at a time: a CGraphics made while another lives (on any
//   thread) gets no driver, and its end leaves the other drawing alone. A drawing for a job waits
//   up to kJobDrawingWait for the other to end; Refused tells the caller it did not get its turn.
// - Transforms combine after the current one; Scale refuses a zero factor, ScaleRaw does not. A
//   factor or a result that is not finite is refused and the transform kept.
// - Each drawing call answers the driver's result; false, drawing nothing, without a driver or
//   without an output resolution (a print quality that is no count of dots).
#pragma once

#include <chrono>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/gdi/draw_state.h"
#include "ui/docevents/minigdi/xdriver.h"

namespace Qvpf {

class CDC;
class CBrush;
class CPen;
class CFont;
class CPath;
class CBitmap;

// How long a job's drawing waits for a preview's to end before the job's page fails.
inline constexpr std::chrono::milliseconds kJobDrawingWait{2000};

class CGraphics {
 public:
  explicit CGraphics(CDC& dc, std::chrono::milliseconds wait = {});
  virtual ~CGraphics();
  CGraphics(const CGraphics&) = delete;
  CGraphics& operator=(const CGraphics&) = delete;

  bool ResetTransform();
  bool Translate(float dx, float dy);
  bool Scale(float sx, float sy);
  bool ScaleRaw(float sx, float sy);
  bool Rotate(float degrees);
  const XFORM& GetTransform() const { return transform_; }

  bool FillPath(const CBrush& brush, const CPath& path);
  bool StrokePath(const CPen& pen, const CPath& path);
  bool FillText(std::u16string_view text, const CFont& font, POINT origin, const CBrush& brush);
  bool StrokeEllipse(const CPen& pen, const RECT& rect);
  bool StrokeRectangle(const CPen& pen, const RECT& rect);
  bool DrawBitmap(const CBitmap& bitmap, const RECT& rect);

  // Logical points to device points through the world transform, on the context's HDC.
  bool TransformPoints(std::vector<POINT>& points) const;

  bool HasDriver() const { return driver_ != nullptr; }
  // Whether another drawing held the process's graphics state, so this one draws nothing.
  bool Refused() const { return !owner_; }
  bool GetResolution(int* x, int* y) const;
  // The device points of the last path sent to the driver (none when the last call sent none).
  const std::vector<XPathPoint>& SentPoints() const { return points_; }

 private:
  bool Combine(const XFORM& step);
  bool CanDraw() const { return driver_ && resolution_; }
  bool ToDevice(const CPath& path);

  CDC& dc_;
  bool owner_ = false;
  std::unique_ptr<IXDriver> driver_;
  XOutputContext context_;
  XBrushInfo penBrush_;
  XPenInfo pen_;
  std::vector<XPathPoint> points_;
  XBrushInfo brush_;
  XFORM transform_{1, 0, 0, 1, 0, 0};
  bool resolution_ = false;
  int resolutionX_ = 0;
  int resolutionY_ = 0;
};

}  // namespace Qvpf
