// The drawing state of a DC: its surface, the selected bitmap, brush and pen, colours, modes,
// mapping and clipping, with SaveDC's stack. Each DC of the table (device_context.h) holds one;
// the drawing calls (bitmaps.h, blits.h, clipping.h, dc_attributes.h) work on it under one lock.
// - A memory DC starts with the stock 1 x 1 monochrome bitmap; screen and display DCs draw on the
//   desktop surface; window DCs on their window's surface (platform/user sets it); information
//   and printer DCs have no surface here: drawing calls fail on information DCs
//   (ERROR_NOT_SUPPORTED) and become DDI calls on printer DCs (printer_drawing.h).
// - Logical to device: the world transform, then window to viewport (MM_TEXT, MM_ISOTROPIC,
//   MM_ANISOTROPIC); device to surface: the DC's origin on the surface.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/raster/blit.h"
#include "platform/gdi/region.h"

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr int R2_BLACK = 1;
inline constexpr int R2_NOTMERGEPEN = 2;
inline constexpr int R2_MASKNOTPEN = 3;
inline constexpr int R2_NOTCOPYPEN = 4;
inline constexpr int R2_MASKPENNOT = 5;
inline constexpr int R2_NOT = 6;
inline constexpr int R2_XORPEN = 7;
inline constexpr int R2_NOTMASKPEN = 8;
inline constexpr int R2_MASKPEN = 9;
inline constexpr int R2_NOTXORPEN = 10;
inline constexpr int R2_NOP = 11;
inline constexpr int R2_MERGENOTPEN = 12;
inline constexpr int R2_COPYPEN = 13;
inline constexpr int R2_MERGEPENNOT = 14;
inline constexpr int R2_MERGEPEN = 15;
inline constexpr int R2_WHITE = 16;

inline constexpr int BLACKONWHITE = 1;
inline constexpr int WHITEONBLACK = 2;
inline constexpr int COLORONCOLOR = 3;
inline constexpr int HALFTONE = 4;

inline constexpr int MM_TEXT = 1;
inline constexpr int MM_ISOTROPIC = 7;
inline constexpr int MM_ANISOTROPIC = 8;

inline constexpr BYTE PT_CLOSEFIGURE = 0x01;
inline constexpr BYTE PT_LINETO = 0x02;
inline constexpr BYTE PT_BEZIERTO = 0x04;
inline constexpr BYTE PT_MOVETO = 0x06;

struct XFORM {
  FLOAT eM11, eM12, eM21, eM22, eDx, eDy;
};

namespace qv::gdi {

// One selected object, counted in the object while held so that DeleteObject refuses it.
class Selection {
 public:
  Selection() = default;
  Selection(HGDIOBJ handle, std::shared_ptr<DrawObject> object);
  Selection(const Selection& other);
  Selection& operator=(const Selection& other);
  ~Selection();
  HGDIOBJ handle() const { return handle_; }
  const std::shared_ptr<DrawObject>& object() const { return object_; }

 private:
  HGDIOBJ handle_ = nullptr;
  std::shared_ptr<DrawObject> object_;
};

// The DC's path: points in device pixels (unrounded) with their PT_ kinds.
struct PathState {
  enum class Status { kNone, kOpen, kClosed };
  Status status = Status::kNone;
  std::vector<double> x, y;
  std::vector<BYTE> types;
  bool figureOpen = false;  // a move-to starts each figure; lines after a close start another

  void MoveTo(double px, double py);
  void LineTo(double px, double py);
  // Three points: two controls and the end.
  void BezierTo(const double* px, const double* py);
  void Close();
  void Clear() { *this = PathState(); }
  bool Open() const { return status == Status::kOpen; }
};

struct DcAttributes {
  Selection bitmap, brush, pen, palette;
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  COLORREF dcBrushColor = 0xFFFFFF;
  COLORREF dcPenColor = 0x000000;
  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  int polyFillMode = ALTERNATE;
  int mapMode = MM_TEXT;
  UINT textAlign = 0;  // TA_LEFT | TA_TOP
  POINT brushOrigin{0, 0};
  POINT windowOrigin{0, 0};
  POINT viewportOrigin{0, 0};
  SIZE windowExtent{1, 1};
  SIZE viewportExtent{1, 1};
  XFORM world{1, 0, 0, 1, 0, 0};
  POINT position{0, 0};
  std::optional<Region> clip;  // device pixels; none: the whole surface
  PathState path;
};

class RealisedFont;
struct DeviceFaces;

struct DrawState {
  ~DrawState();
  // A printer DC's realised font, kept while the selected font and its text matrix stay: the face is
  // chosen once a selection, as the device realises it.
  struct RealisedText {
    std::weak_ptr<const Font> font;
    double matrix[4] = {0, 0, 0, 0};
    int graphicsMode = 0;
    std::shared_ptr<RealisedFont> realised;
  };
  RealisedText printerFont;
  // What a printer driver realised of the one-colour brushes of pens and text, kept with the DC.
  RealisedBrushes printerSolids;
  // The fonts a printer DC's driver offers (printer_fonts.h), asked for at its first text.
  std::shared_ptr<DeviceFaces> deviceFaces;
  bool memory = false;
  std::shared_ptr<raster::Surface> surface;
  POINT origin{0, 0};            // the DC's device (0, 0) on the surface
  std::optional<Region> visible;  // the part of the surface the DC reaches (surface pixels)
  DcAttributes a;
  std::vector<DcAttributes> saved;

  // Logical to device pixels, unrounded.
  void ToDeviceExact(double x, double y, double& dx, double& dy) const;
  // Logical to device pixels, rounded.
  POINT ToDevice(double x, double y) const;
  POINT ToDevice(POINT p) const { return ToDevice(p.x, p.y); }
  // A logical rectangle as ordered device pixels (right and bottom exclusive).
  RECT ToDevice(const RECT& r) const;
  // Device back to logical (for answers such as GetClipBox); nullopt for a singular mapping.
  std::optional<POINT> ToLogical(POINT device) const;
  // The surface rectangles drawing may touch, or null when the whole surface is open.
  const raster::ClipRects* Clip(raster::ClipRects& storage) const;
  // The selected brush realised for the surface; null for a hollow brush.
  std::optional<raster::Pattern> BrushPattern() const;
  std::optional<raster::Pattern> PatternOf(const Brush& brush) const;
  // Colour rules with this DC as destination and `source` as source.
  raster::ColourRules Rules(const DrawState* source) const;
  // A COLORREF as this surface stores it (nearest of black and white on a monochrome surface).
  std::uint32_t DeviceColour(COLORREF c) const;
};

// The 8 rows of a standard hatch (HS_HORIZONTAL .. HS_DIAGCROSS), one byte a row, high bit leftmost.
const std::uint8_t* HatchRows(ULONG_PTR style);
// The one lock every drawing call holds.
std::recursive_mutex& DrawMutex();
// A fresh state: a memory DC's holds the stock bitmap; a screen DC's the desktop surface.
std::shared_ptr<DrawState> NewDrawState(bool memory, bool screen);
// SelectObject for bitmaps, brushes, pens and regions: the previous object (a region answers its
// kind as the handle value), or null with ERROR_INVALID_HANDLE for an unknown or deleted object,
// ERROR_INVALID_PARAMETER for a bitmap in a DC that is not a memory DC, ERROR_BUSY for a bitmap
// selected into another DC.
HGDIOBJ SelectDrawObject(DrawState& state, HGDIOBJ h);
// The object of a kind currently selected.
HGDIOBJ CurrentObject(const DrawState& state, UINT type);
// The desktop: 32 bits, 1024 x 768, shared by screen DCs.
std::shared_ptr<raster::Surface> DesktopSurface();

}  // namespace qv::gdi
