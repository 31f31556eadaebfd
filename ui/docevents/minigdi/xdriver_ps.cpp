/*
 * Produces PostScript text for paths, colours and 24-bit bitmaps. Each drawing operation assembles
 * its complete text from PathText, ColorText or AppendAscii85 and passes it to WriteString once.
 * The order inside the text matters, because the interpreter runs it as it reads: colour and width
 * come before the painting operator, and a bitmap's procedures come before the data they read.
 */
#include "ui/docevents/minigdi/xdriver_ps.h"

#include <algorithm>
#include <cstdio>

#include "platform/gdi/draw_objects.h"

namespace Qvpf {

namespace {

constexpr const char* kEol = "\r\n";

// Returns at most 1023 characters; longer output is cut off there, so a format that grows must
// stay within the buffer. An encoding error gives an empty string.
std::string Format(const char* format, auto... values) {
  char buffer[1024];
  const int n = std::snprintf(buffer, sizeof buffer, format, values...);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

// Eight bytes in hex, one for each row of the 8 x 8 cell, where a set bit is painted. 11 and 88
// set 2 of 8 bits, AA and 55 set 4, EE and 77 set 6. Other styles, -1 included, fill the cell
// completely.
const char* HatchMask(std::int32_t style) {
  switch (style) {
    case 0: return "11 88 11 88 11 88 11 88";
    case 1: return "AA 55 AA 55 AA 55 AA 55";
    case 2: return "EE 77 EE 77 EE 77 EE 77";
    default: return "FF FF FF FF FF FF FF FF";
  }
}

}  // namespace

bool CXDriverPS::GetResolution(const XOutputContext* context, int* x, int* y) {
  return PrintQualityResolution(context, x, y);
}

std::string CXDriverPS::PathText(const std::vector<XPathPoint>& points) {
  std::string text = std::string("newpath") + kEol;
  int elements = 0;
  ForEachPathElement(points, [&](BYTE type, const XPathPoint* p, std::size_t, bool closes) {
    if (type == kPathBezierTo)
      text += Format("%d %d %d %d %d %d %s ", p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, "curveto");
    else
      text += Format("%d %d %s ", p[0].x, p[0].y, type == kPathMoveTo ? "moveto" : "lineto");
    if (closes) text += std::string("closepath") + kEol;
    // Move-tos count too, so the break comes after elements 12, 24 and so on, which keeps long
    // paths from becoming one endless line.
    if (++elements % 12 == 0) text += kEol;
  });
  return text;
}

std::string CXDriverPS::ColorText(const XBrushInfo& brush) {
  const int r = GetRValue(brush.color), g = GetGValue(brush.color), b = GetBValue(brush.color);
  // PaintType 2 makes an uncoloured pattern: the cell is only a mask, and setcolor takes the three
  // colour components before the pattern itself. That is why the colour space names DeviceRGB
  // beneath Pattern. Components are left as divisions for the interpreter, so 128 is written as
  // "128 255 div".
  if (brush.kind == 1) {
    return Format(
               "/specialpattern {<</PatternType 1/PaintType 2/TilingType 3/BBox [0 0 8 8] /XStep 8/YStep 8 "
               "/PaintProc{ pop 8 8 true [ 1 0 0 1 0 0] {< %s >} imagemask}\r\n>>matrix makepattern} def\r\n"
               "[/Pattern /DeviceRGB] setcolorspace\r\n",
               HatchMask(brush.hatch)) +
           Format("%d 255 div %d 255 div %d 255 div specialpattern setcolor\r\n", r, g, b);
  }
  return std::string(kEol) + "[/DeviceRGB] setcolorspace\r\n" +
         Format("%d 255 div %d 255 div %d 255 div setcolor\r\n", r, g, b);
}

bool CXDriverPS::StrokePath(const XOutputContext*, const void*, const std::vector<XPathPoint>* points,
                            const XBrushInfo* penColor, const XPenInfo* pen) {
  if (!IsDrawablePath(points)) return false;
  std::string text = "1 setlinejoin\r\n";
  // Without a pen colour or a pen, the stroke uses whatever colour or line width the graphics
  // state already holds.
  if (penColor) text += ColorText(*penColor);
  if (pen) text += Format("%d %s", pen->width, "setlinewidth") + kEol;
  text += PathText(*points) + "stroke" + kEol;
  return WriteString(text);
}

bool CXDriverPS::FillStrokePath(const XOutputContext*, const void*, const std::vector<XPathPoint>* points,
                                const XBrushInfo*, const XPenInfo*, const XBrushInfo* brush) {
  if (!IsDrawablePath(points)) return false;
  // The path is built before initmatrix because PostScript fixes its points in device space as
  // they are added. Resetting the matrix therefore does not move the shape, but it does set the
  // grid on which a hatch pattern is laid out. The closing grestore brings back the matrix and the
  // colour.
  std::string text = PathText(*points) + "gsave" + kEol + "initmatrix" + kEol;
  if (brush) text += ColorText(*brush);
  text += std::string("fill") + kEol + "grestore" + kEol;
  return WriteString(text);
}

bool CXDriverPS::FillPath(const XOutputContext* context, const void* reserved, const std::vector<XPathPoint>* points,
                          const XBrushInfo* brush) {
  return FillStrokePath(context, reserved, points, nullptr, nullptr, brush);
}

std::string CXDriverPS::Ascii85(const BYTE* bytes, std::size_t length) {
  std::string text;
  AppendAscii85(text, bytes, length);
  return text;
}

void CXDriverPS::AppendAscii85(std::string& text, const BYTE* bytes, std::size_t length) {
  for (std::size_t i = 0; i < length; i += 4) {
    const std::size_t n = std::min<std::size_t>(4, length - i);
    std::uint32_t value = 0;
    // A short last group is padded with zero bytes on the right, so its first n + 1 digits carry
    // the data: the single byte 2 gives "!W".
    for (std::size_t k = 0; k < 4; ++k) value = value << 8 | (k < n ? bytes[i + k] : 0);
    // The short form stands for four real zero bytes only; a padded group of zeros is written out
    // as "!" characters.
    if (n == 4 && value == 0) {
      text += 'z';
      continue;
    }
    char group[5];
    // Digits come out lowest first, so the group is filled from the back.
    for (int k = 4; k >= 0; --k) {
      group[k] = static_cast<char>('!' + value % 85);
      value /= 85;
    }
    text.append(group, n + 1);
  }
}

bool CXDriverPS::DrawBitmap(const XOutputContext*, const void*, const RECT* target, const BITMAPINFOHEADER* header,
                            const BYTE* pixels, int, DWORD) {
  if (!target || !header || !pixels || header->biBitCount != 24 || header->biWidth <= 0 || header->biHeight == 0)
    return false;
  const int w = header->biWidth;
  const bool topDown = header->biHeight < 0;
  const int h = topDown ? -header->biHeight : header->biHeight;
  // Stored rows are padded to a multiple of four bytes: a width of 5 has 15 bytes of pixels and a
  // stride of 16.
  const std::size_t stride = (3 * static_cast<std::size_t>(w) + 3) / 4 * 4;
  // Here loadimage runs at once and reads the rows that follow it in the stream, so nothing may
  // come between. It opens a new decode filter for each row, which is why each row below ends with
  // its own "~>".
  std::string text = Format(
      "%%%%DrawWatermark\r\ngsave\r\n/wmstrarray %d array def\r\n/loadimage { 0 1 %d 1 sub { /imageline exch def\r\n"
      "wmstrarray imageline\r\ncurrentfile /ASCII85Decode filter %d  string readstring pop put } for } bind def\r\n"
      "loadimage\r\n",
      h, h, 3 * w);
  std::vector<BYTE> row(3 * static_cast<std::size_t>(w));
  // Five characters for each full group, with 7 more covering a partial group of up to 4 and the
  // two-character end mark.
  text.reserve(text.size() + (row.size() / 4 * 5 + 7) * static_cast<std::size_t>(h) + 1024);
  for (int line = 0; line < h; ++line) {
    // The picture's top row first; each row from its rightmost pixel, in red, green, blue order.
    const BYTE* stored = pixels + stride * static_cast<std::size_t>(topDown ? line : h - 1 - line);
    // Reversing the bytes turns the stored blue, green, red into red, green, blue, and mirrors the
    // row as well: B0 G0 R0 B1 G1 R1 becomes R1 G1 B1 R0 G0 B0.
    for (std::size_t k = 0; k < row.size(); ++k) row[k] = stored[row.size() - 1 - k];
    AppendAscii85(text, row.data(), row.size());
    text += "~>";
  }
  text += kEol;
  // The origin is put at the target's right edge and x runs leftwards, which undoes the mirrored
  // rows: left 100 and right 300 give a translation to 300 and an x scale of -200. The imagedata
  // procedure hands out one stored row per call, then an empty string once all h are used. The
  // last grestore matches the gsave in the first part.
  text += Format(
      "/line 0 def /imagedata { line %d lt { wmstrarray line get line 1 add /line exch def } { () } ifelse } bind def\r\n"
      "/DeviceRGB setcolorspace\r\n%d %d translate %d %d scale\r\n/imageHeight %d def\r\n/imageWidth %d def\r\n"
      "/WMBmpDict 12 dict def\r\nWMBmpDict begin\r\n/ImageType 1 def\r\n/Height imageHeight def\r\n"
      "/Width imageWidth def\r\n/ImageMatrix [Width 0 0 Height 0 0] def\r\n/MultipleDataSources false def\r\n"
      "/DataSource { imagedata } cvx def\r\n/BitsPerComponent 8 def\r\n/Decode [0 1 0 1 0 1] def\r\n"
      "/Interpolate false def\r\nend\r\nWMBmpDict image grestore\r\n",
      // The x scale is negative for a rectangle left of right (written as one signed number, never "--").
      h, target->right, target->top, target->left - target->right, target->bottom - target->top, h, w);
  return WriteString(text);
}

}  // namespace Qvpf
