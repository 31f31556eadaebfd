/*
 * Draws paths and bitmaps straight onto the device context in XOutputContext, so the spooler is
 * not used here. The three path operations check the pen and brush they need and then share Paint,
 * which records the path in the context, selects temporary drawing objects, strokes or fills, and
 * puts the old objects back.
 */
#include "ui/docevents/minigdi/xdriver_disp.h"

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_path.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_out.h"
#include "ui/docevents/minigdi/gdi_info.h"

namespace Qvpf {

bool CXDriverDisp::GetResolution(const XOutputContext*, int* x, int* y) {
  if (!x || !y) return false;
  GDIInfo screen;
  *x = screen.GetDpiX();
  *y = screen.GetDpiY();
  return true;
}

bool CXDriverDisp::Paint(const XOutputContext* context, const void* reserved, const std::vector<XPathPoint>* points,
                         const XBrushInfo* penColor, const XPenInfo* pen, const XBrushInfo* brush) {
  // The reserved pointer is only tested, not read, yet a null one refuses the drawing. Checking
  // the list first means the walk below cannot stop halfway and leave part of a path.
  if (!context || !context->hdc || !reserved || !IsDrawablePath(points)) return false;
  HDC dc = context->hdc;
  // From here to EndPath the GDI calls are recorded instead of drawn. LineTo and PolyBezierTo
  // start at the current position, which the leading move-to sets.
  if (!BeginPath(dc)) return false;
  ForEachPathElement(*points, [&](BYTE type, const XPathPoint* p, std::size_t, bool closes) {
    if (type == kPathMoveTo) {
      MoveToEx(dc, p[0].x, p[0].y, nullptr);
    } else if (type == kPathLineTo) {
      LineTo(dc, p[0].x, p[0].y);
    } else {
      const POINT curve[3] = {{p[0].x, p[0].y}, {p[1].x, p[1].y}, {p[2].x, p[2].y}};
      PolyBezierTo(dc, curve, 3);
    }
    if (closes) CloseFigure(dc);
  });
  // Leaving here needs no cleanup, because no pen or brush has been selected yet.
  if (!EndPath(dc)) return false;
  HPEN newPen = nullptr;
  HGDIOBJ oldPen = nullptr, oldBrush = nullptr;
  if (pen) {
    newPen = CreatePen(pen->style, pen->width, penColor ? penColor->color : 0);
    if (newPen) oldPen = SelectObject(dc, newPen);
  }
  if (brush) {
    // DC_BRUSH is a stock object coloured through the context, so unlike the pen it is not created
    // or deleted here.
    oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
    SetDCBrushColor(dc, brush->color);
  }
  // The callers pass at least one of pen and brush, so the last case has a brush. The leading ::
  // is needed because the class's own StrokePath and FillPath hide the GDI functions.
  BOOL done = pen && brush ? ::StrokeAndFillPath(dc) : pen ? ::StrokePath(dc) : ::FillPath(dc);
  if (oldBrush) SelectObject(dc, oldBrush);
  // The old pen goes back before DeleteObject, since GDI does not delete a pen that is still
  // selected.
  if (oldPen) SelectObject(dc, oldPen);
  if (newPen) DeleteObject(newPen);
  return done != FALSE;
}

bool CXDriverDisp::StrokePath(const XOutputContext* context, const void* reserved,
                              const std::vector<XPathPoint>* points, const XBrushInfo* penColor, const XPenInfo* pen) {
  if (!penColor || !pen) return false;
  return Paint(context, reserved, points, penColor, pen, nullptr);
}

bool CXDriverDisp::FillStrokePath(const XOutputContext* context, const void* reserved,
                                  const std::vector<XPathPoint>* points, const XBrushInfo* penColor,
                                  const XPenInfo* pen, const XBrushInfo* brush) {
  if (!penColor || !pen || !brush) return false;
  return Paint(context, reserved, points, penColor, pen, brush);
}

bool CXDriverDisp::FillPath(const XOutputContext* context, const void* reserved,
                            const std::vector<XPathPoint>* points, const XBrushInfo* brush) {
  if (!brush) return false;
  return Paint(context, reserved, points, nullptr, nullptr, brush);
}

bool CXDriverDisp::DrawBitmap(const XOutputContext* context, const void* reserved, const RECT* target,
                              const BITMAPINFOHEADER* header, const BYTE* pixels, int, DWORD rop) {
  if (!context || !context->hdc || !reserved || !target || !header || !pixels) return false;
  // The source height is passed as a positive count of rows; the sign left in the header still
  // tells GDI whether the rows run top-down.
  const LONG height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  const int lines = StretchDIBits(context->hdc, target->left, target->top, target->right - target->left,
                                  target->bottom - target->top, 0, 0, header->biWidth, height, pixels,
                                  reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS, rop);
  return lines != 0 && lines != static_cast<int>(GDI_ERROR);
}

}  // namespace Qvpf
