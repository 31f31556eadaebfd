/*
 * Builds the two hook tables and implements the functions they point to, which stand between GDI's
 * drawing calls and the engine's traced entries. Drawing and font hooks mostly forward their
 * arguments as they are, and a few go to GDI's own Eng functions instead. The document hooks share
 * state on the per-PDEV object: StartDoc decides whether a document event made the job and records
 * how the job began, the page hooks act on that decision, and EndDoc aborts such a job and drops
 * the document information. StartPage also refreshes the record's settings before the engine sees
 * the page.
 */
#include "render/plugin/entry/ddi_hooks.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "framework/description/support/log.h"
#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "platform/base/byte_order.h"
#include "platform/gdi/engine.h"
#include "render/plugin/entry/ddi_traced_entries.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/engine_escape_handler.h"
#include "render/plugin/entry/escape_base.h"
#include "render/plugin/entry/oem_pdev.h"

namespace Qvpf {
namespace {

// The cast erases the hook's signature, so the compiler cannot notice a function paired with the
// wrong index. Each pair in the table has to be matched by hand.
template <class Fn>
DRVFN Entry(ULONG index, Fn fn) {
  return DRVFN{index, reinterpret_cast<PFN>(fn)};
}

// The normal table is derived from this one, so a hook added here reaches both unless it is also
// listed in kExtendedOnlyHooks. Too many entries for kExtendedHookCount fail to compile, but too
// few would leave zeroed entries at the end.
const DRVFN kExtendedHooks[kExtendedHookCount] = {
    Entry(INDEX_DrvAlphaBlend, &OEMAlphaBlend),
    Entry(INDEX_DrvBitBlt, &OEMBitBlt),
    Entry(INDEX_DrvCopyBits, &OEMCopyBits),
    Entry(INDEX_DrvDitherColor, &OEMDitherColor),
    Entry(INDEX_DrvFillPath, &OEMFillPath),
    Entry(INDEX_DrvGetGlyphMode, &OEMGetGlyphMode),
    Entry(INDEX_DrvGradientFill, &OEMGradientFill),
    Entry(INDEX_DrvLineTo, &OEMLineTo),
    Entry(INDEX_DrvPlgBlt, &OEMPlgBlt),
    Entry(INDEX_DrvQueryAdvanceWidths, &OEMQueryAdvanceWidths),
    Entry(INDEX_DrvQueryFont, &OEMQueryFont),
    Entry(INDEX_DrvQueryFontData, &OEMQueryFontData),
    Entry(INDEX_DrvQueryFontTree, &OEMQueryFontTree),
    Entry(INDEX_DrvRealizeBrush, &OEMRealizeBrush),
    Entry(INDEX_DrvStretchBlt, &OEMStretchBlt),
    Entry(INDEX_DrvStretchBltROP, &OEMStretchBltROP),
    Entry(INDEX_DrvStrokeAndFillPath, &OEMStrokeAndFillPath),
    Entry(INDEX_DrvStrokePath, &OEMStrokePath),
    Entry(INDEX_DrvTextOut, &OEMTextOut),
    Entry(INDEX_DrvTransparentBlt, &OEMTransparentBlt),
    Entry(INDEX_DrvStartDoc, &OEMStartDoc),
    Entry(INDEX_DrvEndDoc, &OEMEndDoc),
    Entry(INDEX_DrvStartPage, &OEMStartPage),
    Entry(INDEX_DrvSendPage, &OEMSendPage),
    Entry(INDEX_DrvEscape, &OEMEscape),
};

// The hooks that only the extended-hook hosts take; every other host gets the extended table without
// them, in the same order.
constexpr ULONG kExtendedOnlyHooks[] = {INDEX_DrvDitherColor, INDEX_DrvGradientFill, INDEX_DrvLineTo,
                                        INDEX_DrvPlgBlt};
// Here 21 + 4 = 25. The filter below fills its array exactly only while this sum holds and each
// extended-only index stands once in the extended table.
static_assert(kNormalHookCount + std::size(kExtendedOnlyHooks) == kExtendedHookCount);

// Copies the entries whose index is not extended-only and keeps their order. `n` moves on only for
// a copied entry, and at() throws rather than writing past the end if too many are left.
std::array<DRVFN, kNormalHookCount> NormalHooks() {
  std::array<DRVFN, kNormalHookCount> table{};
  std::size_t n = 0;
  for (const DRVFN& entry : kExtendedHooks)
    if (std::find(std::begin(kExtendedOnlyHooks), std::end(kExtendedOnlyHooks), entry.iFunc) ==
        std::end(kExtendedOnlyHooks))
      table.at(n++) = entry;
  return table;
}
// Must be defined after kExtendedHooks: objects in one source file are initialized in the order of
// their definitions, and this one reads that table.
const std::array<DRVFN, kNormalHookCount> kNormalHooks = NormalHooks();

// The debug-log trace of a job hook: the line, the public DEVMODE and the model's settings.
void LogJobHook(DWORD bit, const char* text, SURFOBJ* surface) {
  // Tested first, so that with the log bit off a hook pays nothing for the lookups and dumps.
  if (!IsLogOn(bit)) return;
  DEVOBJ* devobj = COemPDEVUni::DevobjOf(surface);
  COemPDEVUni* pdev = COemPDEVUni::FromDevobj(devobj);
  LogTrace(bit, text);
  LogPublicDevmodeDumps(devobj ? devobj->pPublicDM : nullptr);
  LogPrivateDump(pdev ? pdev->GetDeviceModel() : nullptr);
}

// A surface that leads to no per-PDEV object counts as an ordinary job, so its calls still reach
// the engine.
bool MadeByDocumentEvent(SURFOBJ* surface) {
  COemPDEVUni* pdev = COemPDEVUni::FromSurface(surface);
  return pdev && pdev->jobMadeByDocumentEvent == 1;
}

}  // namespace

// The count may be left out by passing null. The tables are static, so the caller must not free or
// change them.
const DRVFN* GetHookTable(bool extended, ULONG* count) {
  if (count) *count = extended ? kExtendedHookCount : kNormalHookCount;
  return extended ? kExtendedHooks : kNormalHooks.data();
}

// This hook and those down to OEMGetGlyphMode return the traced entry's answer unchanged, so a
// failure there reaches the caller.
BOOL OEMCopyBits(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint) {
  return TraceDrvCopyBits(dst, src, clip, xlate, dstRect, srcPoint);
}
BOOL OEMBitBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
               POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop) {
  return TraceDrvBitBlt(dst, src, mask, clip, xlate, dstRect, srcPoint, maskPoint, brush, brushOrigin, rop);
}
BOOL OEMStretchBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* adjust,
                   POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect, POINTL* maskPoint, ULONG mode) {
  return TraceDrvStretchBlt(dst, src, mask, clip, xlate, adjust, halftoneOrigin, dstRect, srcRect, maskPoint, mode);
}
BOOL OEMStretchBltROP(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                      COLORADJUSTMENT* adjust, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                      POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop) {
  return TraceDrvStretchBltROP(dst, src, mask, clip, xlate, adjust, halftoneOrigin, dstRect, srcRect, maskPoint, mode,
                               brush, rop);
}
BOOL OEMRealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch) {
  return TraceDrvRealizeBrush(brush, target, pattern, mask, xlate, hatch);
}
BOOL OEMStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                   POINTL* brushOrigin, LINEATTRS* attrs, MIX mix) {
  return TraceDrvStrokePath(surface, path, clip, xform, brush, brushOrigin, attrs, mix);
}
BOOL OEMFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                 FLONG options) {
  return TraceDrvFillPath(surface, path, clip, brush, brushOrigin, mix, options);
}
BOOL OEMStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                          LINEATTRS* attrs, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options) {
  return TraceDrvStrokeAndFillPath(surface, path, clip, xform, stroke, attrs, fill, brushOrigin, mix, options);
}
BOOL OEMTextOut(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix) {
  return TraceDrvTextOut(surface, text, font, clip, extra, opaque, fore, opaqueBrush, origin, mix);
}
IFIMETRICS* OEMQueryFont(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id) {
  return TraceDrvQueryFont(pdev, file, face, id);
}
PVOID OEMQueryFontTree(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id) {
  return TraceDrvQueryFontTree(pdev, file, face, mode, id);
}
LONG OEMQueryFontData(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID buffer,
                      ULONG size) {
  return TraceDrvQueryFontData(pdev, font, mode, glyph, data, buffer, size);
}
BOOL OEMQueryAdvanceWidths(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths, ULONG count) {
  return TraceDrvQueryAdvanceWidths(pdev, font, mode, glyphs, widths, count);
}
ULONG OEMGetGlyphMode(DHPDEV pdev, FONTOBJ* font) { return TraceDrvGetGlyphMode(pdev, font); }

// The traced entry's result is dropped, so a failed blend is not reported to the caller.
// OEMTransparentBlt does the same.
BOOL OEMAlphaBlend(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect,
                   BLENDOBJ* blend) {
  TraceDrvAlphaBlend(dst, src, clip, xlate, dstRect, srcRect, blend);
  return TRUE;
}
BOOL OEMTransparentBlt(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect,
                       ULONG transparentColor, ULONG reserved) {
  TraceDrvTransparentBlt(dst, src, clip, xlate, dstRect, srcRect, transparentColor, reserved);
  return TRUE;
}

// Goes straight to GDI's Eng function and not through a traced entry, as do OEMLineTo and
// OEMGradientFill. The result is dropped in all three.
BOOL OEMPlgBlt(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* adjust,
               POINTL* brushOrigin, POINTFIX* points, RECTL* srcRect, POINTL* maskPoint, ULONG mode) {
  EngPlgBlt(dst, src, mask, clip, xlate, adjust, brushOrigin, points, srcRect, maskPoint, mode);
  return TRUE;
}
BOOL OEMLineTo(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* bounds,
               MIX mix) {
  EngLineTo(surface, clip, brush, x1, y1, x2, y2, bounds, mix);
  return TRUE;
}
BOOL OEMGradientFill(SURFOBJ* surface, CLIPOBJ* clip, XLATEOBJ* xlate, TRIVERTEX* vertices, ULONG vertexCount,
                     PVOID mesh, ULONG meshCount, RECTL* bounds, POINTL* ditherOrigin, ULONG mode) {
  EngGradientFill(surface, clip, xlate, vertices, vertexCount, mesh, meshCount, bounds, ditherOrigin, mode);
  return TRUE;
}
// DCR_SOLID tells GDI to use the nearest solid color, so the dither buffer is left unwritten.
ULONG OEMDitherColor(DHPDEV, ULONG, ULONG, ULONG*) { return DCR_SOLID; }

BOOL OEMStartDoc(SURFOBJ* surface, LPWSTR documentName, DWORD jobId) {
  DEVOBJ* devobj = COemPDEVUni::DevobjOf(surface);
  COemPDEVUni* pdev = COemPDEVUni::FromDevobj(devobj);
  if (pdev) {
    // Logged before the constraints are resolved and again after the engine's StartDoc, so
    // comparing the two dumps shows what changed in between.
    LogJobHook(kLogUniStartDoc, "<UNI::OEMStartDoc> in", surface);
    CDeviceModelMgrDdm* model = pdev->GetDeviceModel();
    // Comes before the option is read, so that the value read below is one the constraints have
    // already settled.
    if (model) model->ResolveConstraintsAfterLoad();
    // Read at every StartDoc, a document without a job id included, so that a later document on
    // the same DC is not taken for one the document event made.
    LONG value = 0;
    // Becomes 1 only if there is a model, the read succeeds and the value is exactly 1. A missing
    // model, a failed read or another value such as 2 gives 0.
    pdev->jobMadeByDocumentEvent =
        model && model->GetCurrentOptionValue("DocEventCreateJobType", &value) == S_OK && value == 1 ? 1 : 0;
    // A job id of 0 leaves both the document information and the job state as they were.
    if (jobId != 0) {
      // The new information has to exist before the next line, which uses the pointer without a
      // null check.
      pdev->NewDocumentInfo();
      pdev->GetDocumentInfo()->JobInfo().SetLong(kJobInfoJobId, jobId);
      // Starting uses up the announcement: a second StartDoc on the same PDEV with no new
      // announcement finds another state and takes the plain branch.
      if (pdev->jobState == kJobStateAnnounced) {
        pdev->jobState = kJobStateStartedAfterAnnouncement;
      } else {
        pdev->jobState = kJobStateStartedPlain;
        // Not announced: the document events left the job's package in a job-information file.
        if (pdev->jobMadeByDocumentEvent != 1) CEscapeStreamData().BringInJobData(devobj, jobId, surface);
      }
    }
  }
  // The stamps number the document's pages from 1.
  if (pdev && IsValidRenderPdev(pdev->Record())) pdev->Record()->pluginPart.escape500DValue = 0;
  // Runs after the job state and document information are set, so the engine's StartDoc already
  // finds them in place.
  BOOL result = TraceDrvStartDoc(surface, documentName, jobId);
  if (pdev) LogJobHook(kLogUniStartDoc, "<UNI::OEMStartDoc> out", surface);
  return result;
}

BOOL OEMStartPage(SURFOBJ* surface) {
  LogJobHook(kLogUniStartPage, "<UNI::OEMStartPage>\tin", surface);
  COemPDEVUni* pdev = COemPDEVUni::FromSurface(surface);
  // TRUE lets the caller carry on as if the page had started. Leaving here keeps the page out of
  // the document information and the page count, and the engine never hears of it.
  if (pdev && pdev->jobMadeByDocumentEvent == 1) return TRUE;
  // There may be no document information, since StartDoc creates it only for a job id other than
  // 0.
  if (pdev && pdev->GetDocumentInfo()) pdev->GetDocumentInfo()->SetPageStarted();
  // The page's stamping asks for its number and for the header and footer as the page's settings
  // have them (a ResetDC between pages may change them).
  if (pdev && IsValidRenderPdev(pdev->Record())) {
    // StartDoc sets the page count back to 0, and jobs made by a document event have already
    // returned, so only pages that go to the engine are counted.
    CountStartedPage(pdev->Record());
    LoadHeaderFooterSettings(pdev->Record());
  }
  // The engine starts the job's output at its first page; by then the job's settings are all in
  // (an announced job's package comes by escape after StartDoc), and the attribute cache takes them.
  RenderPdev* record = pdev ? pdev->Record() : nullptr;
  // The validity test must stand first, as `record` may be null. With the job open and no output
  // begun the cache is loaded; once kOutputStarted is set, later pages keep the values the job
  // began with.
  if (IsValidRenderPdev(record) && (record->state.flags & kJobOpen) && !(record->state.flags & kOutputStarted))
    LoadDeviceAttributeCache(record, TRUE);
  return TraceDrvStartPage(surface);
}

BOOL OEMSendPage(SURFOBJ* surface) {
  // Matches OEMStartPage: the engine was not told of the page's start, so it must not be told to
  // send it.
  if (MadeByDocumentEvent(surface)) return TRUE;
  return TraceDrvSendPage(surface);
}

BOOL OEMEndDoc(SURFOBJ* surface, FLONG flags) {
  COemPDEVUni* pdev = COemPDEVUni::FromSurface(surface);
  // The engine did receive this job's StartDoc, so EndDoc is still forwarded, with the abort bit
  // added to the caller's flags.
  if (pdev && pdev->jobMadeByDocumentEvent == 1) flags |= ED_ABORTDOC;
  BOOL result = TraceDrvEndDoc(surface, flags);
  // Deleted only after the engine's EndDoc has returned, so the information is still there during
  // that call. It goes whether or not the call succeeded.
  if (pdev) pdev->DeleteDocumentInfo();
  return result;
}

ULONG OEMEscape(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out) {
  CEscapeBase preDispatcher;
  // A nonzero answer means the plug-in has dealt with the escape and ends the call, while 0 passes
  // it on to the engine with the same buffers. The dispatcher is made anew for each call, so it
  // keeps no members from one escape to the next.
  if (ULONG answer = preDispatcher.PreDispatch(surface, escape, inSize, in, outSize, out)) return answer;
  return TraceDrvEscape(surface, escape, inSize, in, outSize, out);
}

}  // namespace Qvpf
