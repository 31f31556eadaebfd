/*
 * Puts a log line before and after the engine call behind each display driver entry point. Control
 * runs straight through: the entry writes its IN line, passes its arguments on untouched, keeps
 * the engine's answer in a local, writes the OUT line and returns that local. Two entries, for
 * disabling the driver and for the glyph mode, have no engine call and answer a constant. The
 * switch that turns the lines on is shared by all entries and is loaded again only when a device
 * is enabled, so the other entries go by the state they find.
 */
#include "render/plugin/entry/ddi_traced_entries.h"

#include <cstdint>

#include "render/engine/render_engine.h"
#include "render/plugin/support/ddi_trace_log.h"

namespace {

// A pointer result as the 32-bit value the OUT line shows.
unsigned PointerValue(const void* pointer) {
  // The cast keeps the low 32 bits, so on a 64-bit system 0x00007FF612345678 is logged as
  // 0x12345678. The number serves the log only; callers still get the whole pointer.
  return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(pointer));
}

// The OUT line of an entry, formatted only when the trace writes it: the drawing entries run for
// every object of a page.
template <class... Args>
void TraceOut(LPCWSTR format, Args... args) {
  // The test saves the formatting, not the evaluation of the arguments, which happens in the
  // caller before this line. Keep arguments cheap and match them to the format by hand: the
  // entries pass a BOOL for %d, a long for %ld and an unsigned for %08X.
  if (DdiTraceLinesOn()) DdiTraceOut(format, args...);
}

}  // namespace

// Logged under whatever switch state is already there, because this entry does not load the switch
// itself.
BOOL TraceDrvEnableDriver(ULONG version, ULONG size, DRVENABLEDATA* data) {
  DdiTraceIn(u"DrvEnableDriver");
  BOOL result = DrvEnableDriverImpl(version, size, data);
  TraceOut(u"DrvEnableDriver RetValue = %d", result);
  return result;
}

RenderPdev* TraceDrvEnablePDEV(const DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount, HSURF* patterns,
                               ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV hdev,
                               LPWSTR deviceName, HANDLE printer, RenderPdevOwner* owner) {
  // Must stay ahead of the IN line, so that both lines of this call follow the newly loaded state.
  // Loaded later, the IN line would still go by the old one.
  LoadDdiTraceSwitch();
  DdiTraceIn(u"DrvEnablePDEV");
  RenderPdev* result = DrvEnablePDEVImpl(devmode, logAddress, patternCount, patterns, gdiInfoSize, gdiInfo,
                                         devInfoSize, devInfo, hdev, deviceName, printer, owner);
  // A null result shows as 0x00000000.
  TraceOut(u"DrvEnablePDEV RetValue = 0x%08X", PointerValue(result));
  return result;
}

BOOL TraceDrvResetPDEV(RenderPdev* oldRecord, RenderPdev* newRecord) {
  DdiTraceIn(u"DrvResetPDEV");
  BOOL result = DrvResetPDEVImpl(oldRecord, newRecord);
  TraceOut(u"DrvResetPDEV RetValue = %d", result);
  return result;
}

// The answer is TRUE whatever happens in the engine, so the OUT line carries no value.
BOOL TraceDrvDisablePDEV(RenderPdev* record) {
  DdiTraceIn(u"DrvDisablePDEV");
  DrvDisablePDEVImpl(record);
  TraceOut(u"DrvDisablePDEV");
  return TRUE;
}

// With no engine call between them, the two lines only record that the entry was reached.
BOOL TraceDrvDisableDriver() {
  DdiTraceIn(u"DrvDisableDriver");
  TraceOut(u"DrvDisableDriver");
  return TRUE;
}

// None of the pointers is checked in this layer. A null clip or xlate, which GDI allows, reaches
// the engine as null.
BOOL TraceDrvCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint) {
  DdiTraceIn(u"DrvCopyBits");
  BOOL result = DrvCopyBitsImpl(dst, src, clip, xlate, dstRect, srcPoint);
  TraceOut(u"DrvCopyBits RetValue = %d", result);
  return result;
}

// The OUT line comes after the engine has returned, so an IN line without its OUT line marks a
// call that did not come back normally.
BOOL TraceDrvBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                    POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop) {
  DdiTraceIn(u"DrvBitBlt");
  BOOL result = DrvBitBltImpl(dst, src, mask, clip, xlate, dstRect, srcPoint, maskPoint, brush, brushOrigin, rop);
  TraceOut(u"DrvBitBlt RetValue = %d", result);
  return result;
}

// dstRect and srcRect have the same type, as have dst, src and mask. A swapped pair would still
// compile, so the order in the engine call has to be kept by hand.
BOOL TraceDrvStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                        COLORADJUSTMENT* adjust, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                        POINTL* maskPoint, ULONG mode) {
  DdiTraceIn(u"DrvStretchBlt");
  BOOL result =
      DrvStretchBltImpl(dst, src, mask, clip, xlate, adjust, halftoneOrigin, dstRect, srcRect, maskPoint, mode);
  TraceOut(u"DrvStretchBlt RetValue = %d", result);
  return result;
}

// Takes the DrvStretchBlt arguments in the same order and adds brush and rop at the end.
BOOL TraceDrvStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                           COLORADJUSTMENT* adjust, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                           POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop) {
  DdiTraceIn(u"DrvStretchBltROP");
  BOOL result = DrvStretchBltROPImpl(dst, src, mask, clip, xlate, adjust, halftoneOrigin, dstRect, srcRect,
                                     maskPoint, mode, brush, rop);
  TraceOut(u"DrvStretchBltROP RetValue = %d", result);
  return result;
}

BOOL TraceDrvStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                        POINTL* brushOrigin, LINEATTRS* attrs, MIX mix) {
  DdiTraceIn(u"DrvStrokePath");
  BOOL result = DrvStrokePathImpl(surface, path, clip, xform, brush, brushOrigin, attrs, mix);
  TraceOut(u"DrvStrokePath RetValue = %d", result);
  return result;
}

BOOL TraceDrvFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                      FLONG options) {
  DdiTraceIn(u"DrvFillPath");
  BOOL result = DrvFillPathImpl(surface, path, clip, brush, brushOrigin, mix, options);
  TraceOut(u"DrvFillPath RetValue = %d", result);
  return result;
}

// The two brushes stand on either side of attrs, stroke first and fill second. Both are BRUSHOBJ
// pointers, so the compiler would not notice an exchange.
BOOL TraceDrvStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                               LINEATTRS* attrs, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options) {
  DdiTraceIn(u"DrvStrokeAndFillPath");
  BOOL result = DrvStrokeAndFillPathImpl(surface, path, clip, xform, stroke, attrs, fill, brushOrigin, mix, options);
  TraceOut(u"DrvStrokeAndFillPath RetValue = %d", result);
  return result;
}

BOOL TraceDrvAlphaBlend(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect,
                        BLENDOBJ* blend) {
  DdiTraceIn(u"DrvAlphaBlend");
  BOOL result = DrvAlphaBlendImpl(dst, src, clip, xlate, dstRect, srcRect, blend);
  TraceOut(u"DrvAlphaBlend RetValue = %d", result);
  return result;
}

// reserved is handed on as it came, without a test for a particular value.
BOOL TraceDrvTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                            RECTL* srcRect, ULONG transparentColor, ULONG reserved) {
  DdiTraceIn(u"DrvTransparentBlt");
  BOOL result = DrvTransparentBltImpl(dst, src, clip, xlate, dstRect, srcRect, transparentColor, reserved);
  TraceOut(u"DrvTransparentBlt RetValue = %d", result);
  return result;
}

// extra and opaque share one type, and so do fore and opaqueBrush; here too only their position
// tells them apart.
BOOL TraceDrvTextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                     BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix) {
  DdiTraceIn(u"DrvTextOut");
  BOOL result = DrvTextOutImpl(surface, text, font, clip, extra, opaque, fore, opaqueBrush, origin, mix);
  TraceOut(u"DrvTextOut RetValue = %d", result);
  return result;
}

BOOL TraceDrvRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                          ULONG hatch) {
  DdiTraceIn(u"DrvRealizeBrush");
  BOOL result = DrvRealizeBrushImpl(brush, target, pattern, mask, xlate, hatch);
  TraceOut(u"DrvRealizeBrush RetValue = %d", result);
  return result;
}

// The parameters have no names because the answer is the same for every device and font.
// FO_GLYPHBITS asks GDI for glyphs as bitmaps.
ULONG TraceDrvGetGlyphMode(DHPDEV, FONTOBJ*) {
  DdiTraceIn(u"DrvGetGlyphMode");
  const ULONG result = FO_GLYPHBITS;
  // The cast gives %ld the long it expects, whichever base type stands behind ULONG.
  TraceOut(u"DrvGetGlyphMode RetValue = %ld", static_cast<long>(result));
  return result;
}

// The buffers and their sizes go through unchecked, so judging inSize and outSize is left to the
// engine.
ULONG TraceDrvEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  DdiTraceIn(u"DrvEscape");
  ULONG result = DrvEscapeImpl(surface, escape, inSize, in, outSize, out);
  TraceOut(u"DrvEscape RetValue = %ld", static_cast<long>(result));
  return result;
}

// GDI calls the job entries in the order start of document, then start and send for each page,
// then end of document. This layer keeps no state and does not enforce that order.
BOOL TraceDrvStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId) {
  DdiTraceIn(u"DrvStartDoc");
  BOOL result = DrvStartDocImpl(surface, documentName, jobId);
  TraceOut(u"DrvStartDoc RetValue = %d", result);
  return result;
}

BOOL TraceDrvStartPage(SURFOBJ* surface) {
  DdiTraceIn(u"DrvStartPage");
  BOOL result = DrvStartPageImpl(surface);
  TraceOut(u"DrvStartPage RetValue = %d", result);
  return result;
}

BOOL TraceDrvSendPage(SURFOBJ* surface) {
  DdiTraceIn(u"DrvSendPage");
  BOOL result = DrvSendPageImpl(surface);
  TraceOut(u"DrvSendPage RetValue = %d", result);
  return result;
}

BOOL TraceDrvEndDoc(SURFOBJ* surface, FLONG flags) {
  DdiTraceIn(u"DrvEndDoc");
  BOOL result = DrvEndDocImpl(surface, flags);
  TraceOut(u"DrvEndDoc RetValue = %d", result);
  return result;
}

// What the engine stores through id goes straight to the caller and is not logged; the OUT line
// shows the returned pointer alone.
IFIMETRICS* TraceDrvQueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id) {
  DdiTraceIn(u"DrvQueryFont");
  IFIMETRICS* result = DrvQueryFontImpl(pdev, file, face, id);
  TraceOut(u"DrvQueryFont RetValue = 0x%08X", PointerValue(result));
  return result;
}

// The result is signed, so the DDI's error answer FD_ERROR appears in the log as -1.
LONG TraceDrvQueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID buffer,
                           ULONG size) {
  DdiTraceIn(u"DrvQueryFontData");
  LONG result = DrvQueryFontDataImpl(pdev, font, mode, glyph, data, buffer, size);
  TraceOut(u"DrvQueryFontData RetValue = %ld", static_cast<long>(result));
  return result;
}

PVOID TraceDrvQueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id) {
  DdiTraceIn(u"DrvQueryFontTree");
  PVOID result = DrvQueryFontTreeImpl(pdev, file, face, mode, id);
  TraceOut(u"DrvQueryFontTree RetValue = 0x%08X", PointerValue(result));
  return result;
}

BOOL TraceDrvQueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths, ULONG count) {
  DdiTraceIn(u"DrvQueryAdvanceWidths");
  BOOL result = DrvQueryAdvanceWidthsImpl(pdev, font, mode, glyphs, widths, count);
  TraceOut(u"DrvQueryAdvanceWidths RetValue = %d", result);
  return result;
}

// In spite of its brackets, pair is a plain pointer, so the compiler does not check that the
// caller's array has two elements.
BOOL TraceGetSurfaceSize(HDEV hdev, HANDLE printer, RenderPdevOwner* owner, LONG* a, LONG* b, LONG pair[2]) {
  DdiTraceIn(u"GetSurfaceSize");
  BOOL result = GetSurfaceSizeImpl(hdev, printer, owner, a, b, pair);
  TraceOut(u"GetSurfaceSize RetValue = %d", result);
  return result;
}
