// The DDI hook table that EnableDriver hands Unidrv, and the OEM hook functions behind it. Most
// hooks pass straight to their traced entry; the job hooks add the plug-in's document logic (the
// document information, the job state and the jobs a document event made, which draw nothing and
// end aborted).
#pragma once

#include "platform/gdi/ddi.h"

namespace Qvpf {

inline constexpr ULONG kNormalHookCount = 21;
inline constexpr ULONG kExtendedHookCount = 25;

// The 21-entry table, or the 25-entry one of the extended-hook hosts.
const DRVFN* GetHookTable(bool extended, ULONG* count);

BOOL OEMCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint);
BOOL OEMBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
               POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop);
BOOL OEMStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* adjust,
                   POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint, ULONG mode);
BOOL OEMStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                      COLORADJUSTMENT* adjust, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                      POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop);
BOOL OEMRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch);
BOOL OEMStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                   POINTL* brushOrigin, LINEATTRS* attrs, MIX mix);
BOOL OEMFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                 FLONG options);
BOOL OEMStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                          LINEATTRS* attrs, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options);
BOOL OEMTextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);
IFIMETRICS* OEMQueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
PVOID OEMQueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG OEMQueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID buffer, ULONG size);
BOOL OEMQueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths, ULONG count);
ULONG OEMGetGlyphMode(DHPDEV pdev, FONTOBJ* font);
// TRUE whatever the engine answered.
BOOL OEMAlphaBlend(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect,
                   BLENDOBJ* blend);
BOOL OEMTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect,
                       ULONG transparentColor, ULONG reserved);
// Extended table only: the GDI engine draws these itself; TRUE.
BOOL OEMPlgBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* adjust,
               POINTL* brushOrigin, POINTFIX* points, RECTL* srcRect, POINTL* maskPoint, ULONG mode);
BOOL OEMLineTo(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* bounds,
               MIX mix);
BOOL OEMGradientFill(SURFOBJ* surface, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG vertexCount,
                     PVOID mesh, ULONG meshCount, RECTL* bounds, POINTL* ditherOrigin, ULONG mode);
// DCR_SOLID.
ULONG OEMDitherColor(DHPDEV pdev, ULONG mode, ULONG rgb, ULONG* dither);
BOOL OEMStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
BOOL OEMStartPage(SURFOBJ* surface);
BOOL OEMSendPage(SURFOBJ* surface);
BOOL OEMEndDoc(SURFOBJ* surface, FLONG flags);
ULONG OEMEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);

}  // namespace Qvpf
