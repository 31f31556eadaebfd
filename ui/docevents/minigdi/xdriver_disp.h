// CXDriverDisp: the mini-GDI drawn with GDI on a window context (the previews). Paths are replayed
// in a path bracket and stroked with a pen of the pen's width and colour, or filled with the DC brush
// in the brush colour; brushes are always solid here. Bitmaps are stretched into their rectangle.
// Each operation answers false without drawing when an argument is missing. The resolution is the
// screen's.
#pragma once

#include "ui/docevents/minigdi/xdriver.h"

namespace Qvpf {

class CXDriverDisp : public CXDriver {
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

 private:
  // Strokes (pen), fills (brush) or both, as given.
  bool Paint(const XOutputContext* context, const void* reserved, const std::vector<XPathPoint>* points,
             const XBrushInfo* penColor, const XPenInfo* pen, const XBrushInfo* brush);
};

}  // namespace Qvpf
