// The engine objects a drawing call hands the driver, and the services the driver calls on them.
// Each object lives for one drawing call (the printer DC's call, printer_drawing.h) and is known
// to the services only while it lives: a service handed anything else answers as for no object
// (0, FALSE or null).
// - Sources (EngSurface): STYPE_BITMAP with their BMF_ format; pvScan0 is the top row, lDelta
//   negative for bottom-up rows.
// - Clipping (EngClip): DC_TRIVIAL when the call lies inside the visible area and any clip region's
//   one rectangle; DC_RECT for one rectangle (rclBounds); DC_COMPLEX otherwise (rclBounds the
//   region's box within what the call touches), enumerated as the region's rectangles (with bAll
//   FALSE only their parts the call touches; more than a non-zero cLimit: 0xFFFFFFFF).
//   CLIPOBJ_bEnum answers FALSE with the last rectangles, and past the end FALSE with none. CLIPOBJ_ppoGetPath's path
//   is the driver's to give back with EngDeletePath.
// - Paths (EngPath): points in 28.4 device units; one PATHDATA record per run of lines or of
//   Béziers (the first of a figure holds its start point and PD_BEGINSUBPATH, the last
//   PD_ENDSUBPATH and, for a closed figure, PD_CLOSEFIGURE).
// - Brushes (EngBrush): iSolidColor in the device palette's format, or 0xFFFFFFFF for hatches and
//   patterns. BRUSHOBJ_pvGetRbrush calls DrvRealizeBrush once per brush, surface and colours; its
//   BRUSHOBJ_pvAllocRbrush memory is kept with the GDI brush (as long as the brush lives), for the
//   one-colour brushes of pens and text with the DC. A refused realisation keeps nothing and
//   answers null.
// - Colour translation (EngXlate): XO_TABLE for palette sources (the palette in the device's
//   format); PAL_BITFIELDS sources have each channel taken through its mask and widened to 8 bits;
//   else XLATEOBJ_iXlate keeps the three low bytes (top byte 0) when both sides hold blue low, and
//   swaps red and blue when they differ.
// - Text (EngText, EngTextFont): glyph handles are the face's glyph indices; pgp is set for up to
//   64 glyphs, longer strings come through STROBJ_bEnum 64 at a time. FONTOBJ_pifi answers the
//   face's IFIMETRICS; FONTOBJ_cGetGlyphs gives one glyph's bits (FO_GLYPHBITS) or outline
//   (FO_PATHOBJ, 28.4 device units, closed figures of lines and cubic Béziers). The transform maps
//   the face's units to device pixels, turned and widened as the glyphs are; iUniq is the
//   realisation's own. A device font (printer_fonts.h) answers the driver's IFIMETRICS and no glyphs.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/ddi.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/engine.h"
#include "platform/gdi/region.h"

ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);
void EngDeletePath(PATHOBJ* ppo);
void PATHOBJ_vEnumStart(PATHOBJ* ppo);
BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
void PATHOBJ_vGetBounds(PATHOBJ* ppo, RECTFX* prectfx);
PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
void STROBJ_vEnumStart(STROBJ* pstro);
BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos);
IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo);
ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph);
// Recorded ("EngEraseSurface"); draws nothing.
BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

namespace qv::gdi {

class RealisedFont;

// A COLORREF in a device palette's format: PAL_BGR 0x00RRGGBB, PAL_RGB 0x00BBGGRR.
ULONG PaletteColour(COLORREF colour, ULONG paletteFormat);

// A source bitmap as a SURFOBJ (the surface must outlive it).
class EngSurface {
 public:
  explicit EngSurface(const raster::Surface& surface);
  SURFOBJ* Get() { return &so_; }

 private:
  SURFOBJ so_{};
};

class EngClip {
 public:
  // `clip`: the DC's clip region, or none; `visible`: the device's area; `bounds`: what the call
  // may touch. All in device pixels.
  EngClip(const std::optional<Region>& clip, const RECT& visible, const RECT& bounds);
  ~EngClip();
  EngClip(const EngClip&) = delete;
  EngClip& operator=(const EngClip&) = delete;
  CLIPOBJ* Get() { return &co_; }
  // Nothing of the call can show.
  bool Empty() const { return empty_; }
  const char* Name() const;

  CLIPOBJ co_{};
  Region area_;
  std::vector<RECTL> order_;
  std::size_t next_ = 0;
  bool empty_ = false;
  RECT bounds_{};
};

// One point of a figure: PT_MOVETO, PT_LINETO or PT_BEZIERTO (with PT_CLOSEFIGURE on a figure's last).
struct PathPoint {
  double x, y;  // device pixels
  BYTE type;
};

class EngPath {
 public:
  EngPath(const std::vector<PathPoint>& points, bool ellipse);
  ~EngPath();
  EngPath(const EngPath&) = delete;
  EngPath& operator=(const EngPath&) = delete;
  PATHOBJ* Get() { return &po_; }
  RECT DeviceBounds() const;  // the pixels the points reach

  PATHOBJ po_{};
  struct Record {
    FLONG flags;
    std::size_t first, count;
  };
  std::vector<POINTFIX> points_;
  std::vector<Record> records_;
  std::size_t next_ = 0;
  RECTFX bounds_{};
  bool owned_ = false;  // made for the driver (CLIPOBJ_ppoGetPath, FO_PATHOBJ): EngDeletePath frees it
};

// Calls the device's DrvRealizeBrush: (brush, target, pattern, mask, xlate, iHatch).
using RealizeBrushCall = std::function<BOOL(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG)>;

class EngXlate {
 public:
  // A source of RGB pixels (0x00RRGGBB words, BMF_24BPP/BMF_32BPP) to the device palette.
  explicit EngXlate(ULONG deviceFormat);
  // A palette source: each entry 0x00RRGGBB.
  EngXlate(const std::vector<std::uint32_t>& palette, ULONG deviceFormat);
  // A source of bit fields (16-bit pixels, or 32-bit ones with their own masks): red, green, blue.
  EngXlate(const std::uint32_t (&masks)[3], ULONG deviceFormat);
  ~EngXlate();
  EngXlate(const EngXlate&) = delete;
  EngXlate& operator=(const EngXlate&) = delete;
  XLATEOBJ* Get() { return &xo_; }

  XLATEOBJ xo_{};
  std::vector<ULONG> table_;
  std::uint32_t masks_[3] = {0, 0, 0};
};

class EngBrush {
 public:
  // A brush of one colour (a pen's, the text's); `realised` keeps what the driver realised of it.
  EngBrush(COLORREF colour, ULONG deviceFormat, SURFOBJ* target = nullptr, RealizeBrushCall realize = {},
           RealisedBrushes* realised = nullptr);
  // A GDI brush with the DC's colours (text and background for monochrome patterns, background for
  // hatches; `opaque`: hatches fill their gaps).
  EngBrush(std::shared_ptr<Brush> brush, COLORREF dcBrushColour, COLORREF textColour, COLORREF bkColour,
           ULONG deviceFormat, SURFOBJ* target, RealizeBrushCall realize);
  ~EngBrush();
  EngBrush(const EngBrush&) = delete;
  EngBrush& operator=(const EngBrush&) = delete;
  BRUSHOBJ* Get() { return &bo_; }
  // "solid:0x00FF0000", "hatch:4", "pattern:8x8".
  std::string Describe() const;

  BRUSHOBJ bo_{};
  std::shared_ptr<Brush> brush_;
  COLORREF text_ = 0, back_ = 0xFFFFFF;
  ULONG format_ = PAL_BGR;
  SURFOBJ* target_ = nullptr;
  RealizeBrushCall realize_;
  std::shared_ptr<std::vector<std::uint8_t>> pending_;  // BRUSHOBJ_pvAllocRbrush during DrvRealizeBrush
  RealisedBrushes* solids_ = nullptr;                   // where a one-colour brush's realisation is kept
  std::shared_ptr<std::vector<std::uint8_t>> own_;      // a one-colour brush's realisation without one
};

struct DeviceFace;

// A FONTOBJ of a TrueType face realised at one size for a device, or of one of the driver's fonts.
class EngTextFont {
 public:
  EngTextFont(std::shared_ptr<RealisedFont> font, const LOGFONTW& logFont, SIZE dpi);
  // A device font at `em` device pixels, `xform` from its units to device pixels; iUniq `uniq`.
  EngTextFont(const DeviceFace& face, double em, const FD_XFORM& xform, SIZE dpi, ULONG uniq);
  ~EngTextFont();
  EngTextFont(const EngTextFont&) = delete;
  EngTextFont& operator=(const EngTextFont&) = delete;
  FONTOBJ* Get() { return font_.Get(); }
  // "truetype:Arial:100" or "device:Courier:100" (the em in device pixels).
  std::string Describe() const;

  EngFont font_;
  std::shared_ptr<RealisedFont> realised_;  // null for a device font
  double em_ = 0;
  std::vector<BYTE> ifi_;  // IFIMETRICS and its names
  std::u16string face_;
  std::vector<BYTE> glyph_;  // the last FONTOBJ_cGetGlyphs answer's bits
  GLYPHDATA data_{};
  std::unique_ptr<EngPath> outline_;
};

// A string's glyphs: indices and their origins on the baseline (device pixels).
class EngText {
 public:
  EngText(std::vector<GLYPHPOS> glyphs, FLONG accel, ULONG charInc, const RECTL& background, LPWSTR original);
  ~EngText();
  EngText(const EngText&) = delete;
  EngText& operator=(const EngText&) = delete;
  STROBJ* Get() { return &so_; }

  STROBJ so_{};
  std::vector<GLYPHPOS> glyphs_;
  std::size_t next_ = 0;
};

inline constexpr ULONG kGlyphBatch = 64;

}  // namespace qv::gdi
