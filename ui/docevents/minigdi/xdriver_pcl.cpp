/*
 * Encodes paths as PCL XL operators, in which the attributes come first and the operator that
 * consumes them follows. StrokePath and FillPath both go through FillStrokePath, with a null brush
 * or a null pen. It builds the whole sequence in a string, using Point and Source for the
 * attribute lists, and hands it to the spooler in a single Write.
 */
#include "ui/docevents/minigdi/xdriver_pcl.h"

#include "platform/gdi/draw_objects.h"

namespace Qvpf {

namespace {

// PCL XL data type tags, attribute ids and operators this driver writes.
constexpr BYTE kUByte = 0xC0, kUInt16 = 0xC1, kUByteArray = 0xC8, kSInt16Xy = 0xD3, kAttribute = 0xF8;
constexpr BYTE kColorSpaceAttr = 0x03, kNullBrushAttr = 0x04, kNullPenAttr = 0x05, kRgbColorAttr = 0x0B;
constexpr BYTE kEndPointAttr = 0x45, kPenWidthAttr = 0x4B, kPointAttr = 0x4C, kControlPoint1Attr = 0x51,
               kControlPoint2Attr = 0x52;
constexpr BYTE kCloseSubPath = 0x84, kNewPath = 0x85, kPaintPath = 0x86, kBezierPath = 0x93, kLinePath = 0x9B,
               kSetBrushSource = 0x63, kSetColorSpace = 0x6A, kSetCursor = 0x6B, kSetPenSource = 0x79,
               kSetPenWidth = 0x7A;
constexpr BYTE kRgb = 2;

// Appends one coordinate pair as type tag, x, y, attribute tag and attribute id. The cast to 16
// bits keeps two's complement, so x 300 and y -2 become D3 2C 01 FE FF F8 and then the id. The
// operator is left to the caller, because a Bézier needs three points before its operator.
void Point(std::string& out, const XPathPoint& p, BYTE attribute) {
  const auto x = static_cast<std::uint16_t>(p.x), y = static_cast<std::uint16_t>(p.y);
  out += static_cast<char>(kSInt16Xy);
  for (std::uint16_t v : {x, y}) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  }
  out += static_cast<char>(kAttribute);
  out += static_cast<char>(attribute);
}

// Writes a pen or brush source with its operator. A colour becomes a byte array whose length, 3,
// is itself a tagged byte: red gives C8 C0 03 FF 00 00 F8 0B and the operator. A null colour
// writes a zero byte under the null attribute instead, which turns that pen or brush off.
void Source(std::string& out, const XBrushInfo* color, BYTE nullAttribute, BYTE op) {
  if (color) {
    out += {static_cast<char>(kUByteArray), static_cast<char>(kUByte), 3, static_cast<char>(GetRValue(color->color)),
            static_cast<char>(GetGValue(color->color)), static_cast<char>(GetBValue(color->color)),
            static_cast<char>(kAttribute), static_cast<char>(kRgbColorAttr), static_cast<char>(op)};
  } else {
    out += {static_cast<char>(kUByte), 0, static_cast<char>(kAttribute), static_cast<char>(nullAttribute),
            static_cast<char>(op)};
  }
}

}  // namespace

bool CXDriverPCL::GetResolution(const XOutputContext* context, int* x, int* y) {
  return PrintQualityResolution(context, x, y);
}

bool CXDriverPCL::FillStrokePath(const XOutputContext*, const void*, const std::vector<XPathPoint>* points,
                                 const XBrushInfo* penColor, const XPenInfo* pen, const XBrushInfo* brush) {
  if (!IsDrawablePath(points)) return false;
  std::string out{static_cast<char>(kUByte), static_cast<char>(kRgb), static_cast<char>(kAttribute),
                  static_cast<char>(kColorSpaceAttr), static_cast<char>(kSetColorSpace)};
  // Without a pen the width is 2 units. Only the low 16 bits are kept, low byte first: 300 is
  // written as 2C 01.
  const auto width = static_cast<std::uint16_t>(pen ? pen->width : 2);
  out += {static_cast<char>(kUInt16), static_cast<char>(width & 0xFF), static_cast<char>(width >> 8),
          static_cast<char>(kAttribute), static_cast<char>(kPenWidthAttr), static_cast<char>(kSetPenWidth)};
  // Without a pen colour the outline takes the brush's colour, so a plain fill is also outlined in
  // its own colour, 2 units wide. The null pen is written only when both are missing.
  Source(out, penColor ? penColor : brush, kNullPenAttr, kSetPenSource);
  Source(out, brush, kNullBrushAttr, kSetBrushSource);
  out += static_cast<char>(kNewPath);
  // Every operator here continues from the cursor the previous one left, so the elements have to
  // stay in list order. The close operator follows the element that carries the flag.
  ForEachPathElement(*points, [&](BYTE type, const XPathPoint* p, std::size_t, bool closes) {
    if (type == kPathMoveTo) {
      Point(out, p[0], kPointAttr);
      out += static_cast<char>(kSetCursor);
    } else if (type == kPathLineTo) {
      Point(out, p[0], kEndPointAttr);
      out += static_cast<char>(kLinePath);
    } else {
      Point(out, p[0], kControlPoint1Attr);
      Point(out, p[1], kControlPoint2Attr);
      Point(out, p[2], kEndPointAttr);
      out += static_cast<char>(kBezierPath);
    }
    if (closes) out += static_cast<char>(kCloseSubPath);
  });
  // Painting uses the pen and brush sources set above, so they must come before this operator.
  out += static_cast<char>(kPaintPath);
  return Write(out.data(), out.size());
}

bool CXDriverPCL::StrokePath(const XOutputContext* context, const void* reserved,
                             const std::vector<XPathPoint>* points, const XBrushInfo* penColor, const XPenInfo* pen) {
  FillStrokePath(context, reserved, points, penColor, pen, nullptr);
  // Kept as the printers know it: a stroke answers false even when it wrote.
  return false;
}

bool CXDriverPCL::FillPath(const XOutputContext* context, const void* reserved,
                           const std::vector<XPathPoint>* points, const XBrushInfo* brush) {
  return FillStrokePath(context, reserved, points, nullptr, nullptr, brush);
}

bool CXDriverPCL::DrawBitmap(const XOutputContext*, const void*, const RECT*, const BITMAPINFOHEADER*, const BYTE*,
                             int, DWORD) {
  return false;
}

}  // namespace Qvpf
