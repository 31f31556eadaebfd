// The GDI engine services a printer driver calls back (Eng* and the object services).
// - Palettes: EngCreatePalette takes PAL_BGR and PAL_RGB (no colour table); each live palette is
//   counted until EngDeletePalette, so tests can see that a device gives back its palette.
// - EngComputeGlyphSet(code page, first, count), counted: the bytes first .. first+count-1 mapped through the
//   code page (0 = the machine's ANSI code page); bytes the code page leaves undefined are left out,
//   also those its conversion carries through as the C1 control of the same value (0x81 in 1252).
//   Each glyph handle is its byte. The set is one block; EngFreeMem frees it.
// - EngBitBlt, EngPlgBlt, EngLineTo, EngGradientFill, EngAlphaBlend, EngTransparentBlt draw nothing:
//   they record the call (EngineCalls) and answer TRUE.
// - FONTOBJ_pxoGetXform answers the transform set by whoever made the FONTOBJ (qv::gdi::EngFont);
//   XFORMOBJ_bApplyXform applies that 2x2 matrix to points.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/ddi.h"

// 0 with ERROR_INVALID_PARAMETER for a mode other than PAL_BGR or PAL_RGB.
HENGPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen, FLONG flBlue);
// FALSE with ERROR_INVALID_HANDLE for a handle that is not a live palette.
BOOL EngDeletePalette(HENGPALETTE hpal);

// Null with ERROR_INVALID_PARAMETER for a count of 0 or a range beyond byte 255, or an unknown code page.
FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars);
PVOID EngAllocMem(ULONG fl, ULONG cjMemSize, ULONG ulTag);
void EngFreeMem(PVOID pv);

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4);
BOOL EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo, COLORADJUSTMENT* pca,
               POINTL* pptlBrushOrg, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl, ULONG iMode);
BOOL EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix);
BOOL EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID pMesh,
                     ULONG nMesh, RECTL* prclExtents, POINTL* pptlDitherOrg, ULONG ulMode);
BOOL EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                   BLENDOBJ* pBlendObj);
BOOL EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                       ULONG iTransColor, ULONG ulReserved);

// Null for a FONTOBJ not made by qv::gdi::EngFont.
XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo);
// Modes XF_LTOL and XF_LTOFX (result in 28.4) and their inverses; FALSE for another mode, an
// unknown object, null points or a singular matrix asked for its inverse.
BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);

namespace qv::gdi {

// How many times EngComputeGlyphSet was called in this process.
std::size_t ComputeGlyphSetCalls();
// Engine palettes made and not yet deleted.
std::size_t LivePaletteCount();
// The mode a live engine palette was made with (PAL_BGR or PAL_RGB); PAL_BGR for another handle.
ULONG PaletteModeOf(HENGPALETTE palette);
// The recorded Eng drawing calls ("EngLineTo", ...) in order, at most kMaxEngineCalls (the latest);
// ClearEngineCalls empties the list.
inline constexpr std::size_t kMaxEngineCalls = 1024;
std::vector<std::string> EngineCalls();
void ClearEngineCalls();
// Adds one call to that list, and hands it to the sink when one is set; answers TRUE.
BOOL RecordEngineCall(const char* name);
// Where recorded calls also go (the core driver's call log); null: nowhere.
void SetEngineCallSink(void (*sink)(const char* name));

// A FONTOBJ with its transform (font space to device space), as the engine makes one for a text
// call. Lives as long as this object.
class EngFont {
 public:
  explicit EngFont(const FD_XFORM& xform);
  ~EngFont();
  EngFont(const EngFont&) = delete;
  EngFont& operator=(const EngFont&) = delete;
  FONTOBJ* Get() { return &fontObj_; }

 private:
  FONTOBJ fontObj_{};
  XFORMOBJ xformObj_{};
  FD_XFORM xform_{};
  friend XFORMOBJ* ::FONTOBJ_pxoGetXform(FONTOBJ*);
  friend BOOL(::XFORMOBJ_bApplyXform)(XFORMOBJ*, ULONG, ULONG, PVOID, PVOID);
};

}  // namespace qv::gdi
