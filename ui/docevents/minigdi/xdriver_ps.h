// CXDriverPS: PostScript text for the mini-GDI, drawing operators only (the job's framing belongs to
// the caller), lines ended by "\r\n", numbers as decimal integers.
// - Paths: "newpath", then "X Y moveto ", "X Y lineto ", "X1 Y1 X2 Y2 X3 Y3 curveto " per element,
//   "closepath" after a closing one and a line end after every twelfth.
// - Fills set the brush colour (DeviceRGB, or an 8 x 8 mask pattern for a hatch brush) after
//   "gsave initmatrix" and fill; strokes set the pen colour and width and stroke. PostScript output
//   fills only: FillStrokePath does not stroke.
// - DrawBitmap writes a 24-bit bitmap as ASCII85 rows read into an array and imaged into the target
//   rectangle; any other bit count is refused and nothing is written.
// - The resolution is the DEVMODE's print quality on both axes; none without a DEVMODE or for a
//   quality that is no count of dots (0 or the negative DMRES_ values).
#pragma once

#include <string>

#include "ui/docevents/minigdi/xdriver.h"

namespace Qvpf {

class CXDriverPS : public CXDriver {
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

  // The pieces, for the watermark job generator and the tests.
  static std::string PathText(const std::vector<XPathPoint>& points);
  static std::string ColorText(const XBrushInfo& brush);
  // Adobe's base-85 text of `length` bytes ("z" for a whole group of zeros, a last group of n bytes
  // as n + 1 characters), without the "~>" end.
  static std::string Ascii85(const BYTE* bytes, std::size_t length);
  static void AppendAscii85(std::string& text, const BYTE* bytes, std::size_t length);
};

}  // namespace Qvpf
