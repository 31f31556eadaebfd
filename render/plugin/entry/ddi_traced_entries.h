// The traced entry layer: the only way into the render engine's DDI implementations. Each entry
// writes "IN <<" with the DDI name, calls the engine with the same arguments, writes "OUT>>" with
// the result in its own format ("DrvBitBlt RetValue = %d") and answers the engine's result. With
// the trace off a line costs one test of the switch word.
#pragma once

#include "platform/base/devmode.h"
#include "platform/gdi/ddi.h"
#include "render/engine/render_pdev.h"

BOOL TraceDrvEnableDriver(ULONG version, ULONG size, DRVENABLEDATA* data);
// Reads the trace switch again first, so that a changed switch file counts for the next DC.
RenderPdev* TraceDrvEnablePDEV(const DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount, HSURF* patterns,
                               ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV hdev,
                               LPWSTR deviceName, HANDLE printer, RenderPdevOwner* owner);
BOOL TraceDrvResetPDEV(RenderPdev* oldRecord, RenderPdev* newRecord);
// Answers TRUE.
BOOL TraceDrvDisablePDEV(RenderPdev* record);
// The engine has no work here; answers TRUE.
BOOL TraceDrvDisableDriver();
BOOL TraceDrvCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint);
BOOL TraceDrvBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                    POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop);
BOOL TraceDrvStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                        COLORADJUSTMENT* adjust, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                        POINTL* maskPoint, ULONG mode);
BOOL TraceDrvStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                           COLORADJUSTMENT* adjust, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                           POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop);
BOOL TraceDrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                        POINTL* brushOrigin, LINEATTRS* attrs, MIX mix);
BOOL TraceDrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                      FLONG options);
BOOL TraceDrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                               LINEATTRS* attrs, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options);
BOOL TraceDrvAlphaBlend(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect,
                        BLENDOBJ* blend);
BOOL TraceDrvTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                            RECTL* srcRect, ULONG transparentColor, ULONG reserved);
BOOL TraceDrvTextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                     BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);
BOOL TraceDrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                          ULONG hatch);
// Answers FO_GLYPHBITS without the engine.
ULONG TraceDrvGetGlyphMode(DHPDEV pdev, FONTOBJ* font);
ULONG TraceDrvEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
BOOL TraceDrvStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
BOOL TraceDrvStartPage(SURFOBJ* surface);
BOOL TraceDrvSendPage(SURFOBJ* surface);
BOOL TraceDrvEndDoc(SURFOBJ* surface, FLONG flags);
IFIMETRICS* TraceDrvQueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
LONG TraceDrvQueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID buffer,
                           ULONG size);
PVOID TraceDrvQueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
BOOL TraceDrvQueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths, ULONG count);
BOOL TraceGetSurfaceSize(HDEV hdev, HANDLE printer, RenderPdevOwner* owner, LONG* a, LONG* b, LONG pair[2]);
