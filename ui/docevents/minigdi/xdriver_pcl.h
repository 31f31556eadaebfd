// CXDriverPCL: PCL XL binary operators for the mini-GDI, drawing operators only (the stream's
// framing belongs to the caller). Numbers little-endian; coordinates keep their low 16 bits.
// - A fill or stroke: SetColorSpace RGB, SetPenWidth, SetPenSource (RGB colour or NullPen),
//   SetBrushSource (RGB colour or NullBrush), NewPath, the elements (SetCursor, LinePath,
//   BezierPath, CloseSubPath), PaintPath. Hatch brushes print solid: only their colour is used.
// - StrokePath writes the path without a brush and still answers false; DrawBitmap writes nothing
//   and answers false (PCL XL output carries no bitmaps).
// - The resolution is the DEVMODE's print quality, as for PostScript.
#pragma once

#include <string>

#include "ui/docevents/minigdi/xdriver.h"

namespace Qvpf {

class CXDriverPCL : public CXDriver {
 public:
  bool GetResolution(const XOutputContext* context, int* x, int* y) override;
  bool End() override { return true; }
  bool StrokePath(const XOutputContext* context, const void* reserved, const std::vector<XPathPoint>* points,
                  const XBrushInfo* penColor, const XPenInfo* pen) override;
  bool FillStrokePath(const XOutputContext* context, const void* reserved, const std::vector<XPathPoint>* points,
                      const XBrushInfo* penColor, const XPenInfo* pen, const XBrushInfo* brush) override;
  bool FillPath(const XOutputContext* context, const void* reserved, const std::vector<XPathPoint>* points,
                const XBrushInfo* brush) override;
  bool DrawBitmap(const XOutputContext* context, const void* reserved, const RECT* target,
                  const BITMAPINFOHEADER* header, const BYTE* pixels, int unused, DWORD rop) override;
};

}  // namespace Qvpf
