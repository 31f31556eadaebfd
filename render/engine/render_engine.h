// render/engine: the page renderer that turns the DDI's drawing calls into the device's QNT stream:
// the record, the job and page sequence and the drawing entries, over its record, sink and writers.
//
// The render engine's entries that the rendering plug-in calls: the DDI implementations reached
// through the traced entry layer, the record's life cycle, the application escapes and the unit
// arithmetic. Every drawing, job and escape entry first checks the record (IsValidRenderPdev) and
// fails with last error 87 when it is not valid.
//
// The record is made at enable and sized for GetSurfaceSize by the rendering plug-in (it reads the
// device attributes and the settings), carried over at reset and freed at disable here. The blits,
// transparency, path and brush entries draw (blit_core, path_core, brush_qnt); the application
// escapes are private_escapes.cpp's, their inserted images escape_image.cpp's. The document and page
// entries run the job sequencing (job_sequence.h). The page transform of the sheet-draw escapes is
// reached through a table of operations (sheet_placement.cpp), which a test may replace. The
// device-font queries are the rendering plug-in's
// (render/plugin/entry/device_fonts).
#pragma once

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "platform/gdi/ddi.h"
#include "render/engine/render_pdev.h"

// ---- lifecycle (called through the traced layer) ----------------------------------------------
BOOL DrvEnableDriverImpl(ULONG version, ULONG size, DRVENABLEDATA* data);
// Null unless GDIINFO, DEVINFO, the engine handle and the printer handle are all given, and on any
// failure of the record's set-up (built in the rendering plug-in).
RenderPdev* DrvEnablePDEVImpl(const DEVMODEW* devmode, LPWSTR logAddress, ULONG patternCount, HSURF* patterns,
                              ULONG gdiInfoSize, GDIINFO* gdiInfo, ULONG devInfoSize, DEVINFO* devInfo, HDEV hdev,
                              LPWSTR deviceName, HANDLE printer, RenderPdevOwner* owner);
BOOL DrvResetPDEVImpl(RenderPdev* oldRecord, RenderPdev* newRecord);
void DrvDisablePDEVImpl(RenderPdev* record);
// a, b: printable width and height; pair: paper width and height; all in device pixels.
BOOL GetSurfaceSizeImpl(HDEV hdev, HANDLE printer, RenderPdevOwner* owner, LONG* a, LONG* b, LONG pair[2]);

// ---- drawing ------------------------------------------------------------------------------------
BOOL DrvCopyBitsImpl(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, POINTL* srcPoint);
BOOL DrvBitBltImpl(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                   POINTL* srcPoint, POINTL* maskPoint, BRUSHOBJ* brush, POINTL* brushOrigin, ROP4 rop);
BOOL DrvStretchBltImpl(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                       COLORADJUSTMENT* adjust, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                       POINTL* maskPoint, ULONG mode);
BOOL DrvStretchBltROPImpl(SURFOBJ* dst, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
                          COLORADJUSTMENT* adjust, POINTL* halftoneOrigin, RECTL* dstRect, RECTL* srcRect,
                          POINTL* maskPoint, ULONG mode, BRUSHOBJ* brush, ROP4 rop);
BOOL DrvStrokePathImpl(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* brush,
                       POINTL* brushOrigin, LINEATTRS* attrs, MIX mix);
BOOL DrvFillPathImpl(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush, POINTL* brushOrigin, MIX mix,
                     FLONG options);
BOOL DrvStrokeAndFillPathImpl(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* stroke,
                              LINEATTRS* attrs, BRUSHOBJ* fill, POINTL* brushOrigin, MIX mix, FLONG options);
BOOL DrvAlphaBlendImpl(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect, RECTL* srcRect,
                       BLENDOBJ* blend);
BOOL DrvTransparentBltImpl(SURFOBJ* dst, SURFOBJ* src, CLIPOBJ* clip, XLATEOBJ* xlate, RECTL* dstRect,
                           RECTL* srcRect, ULONG transparentColor, ULONG reserved);
BOOL DrvTextOutImpl(SURFOBJ* surface, STROBJ* text, FONTOBJ* font, CLIPOBJ* clip, RECTL* extra, RECTL* opaque,
                    BRUSHOBJ* fore, BRUSHOBJ* opaqueBrush, POINTL* origin, MIX mix);
BOOL DrvRealizeBrushImpl(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlate,
                         ULONG hatch);

// ---- job and page sequence ---------------------------------------------------------------------
BOOL DrvStartDocImpl(SURFOBJ* surface, LPWSTR documentName, DWORD jobId);
BOOL DrvStartPageImpl(SURFOBJ* surface);
BOOL DrvSendPageImpl(SURFOBJ* surface);
// ED_ABORTDOC in the flags ends the job as aborted.
BOOL DrvEndDocImpl(SURFOBJ* surface, FLONG flags);

// ---- escapes and device fonts -------------------------------------------------------------------
// Built in the rendering plug-in (its escape handler).
ULONG DrvEscapeImpl(SURFOBJ* surface, ULONG escape, ULONG inSize, PVOID in, ULONG outSize, PVOID out);
IFIMETRICS* DrvQueryFontImpl(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
LONG DrvQueryFontDataImpl(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID buffer,
                          ULONG size);
PVOID DrvQueryFontTreeImpl(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
BOOL DrvQueryAdvanceWidthsImpl(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths, ULONG count);

// ---- record life cycle helpers -------------------------------------------------------------------
// 0, or -1 without a record.
int InitPrivateEscapeState(RenderPdev* record);
// Lays the application's duplex, layout and colour overrides over the device attributes for this
// job, after dropping what an earlier job laid; the first step of the job's page set-up. 0, or -1
// when a step failed.
int ApplyEscapeOverrides(RenderPdev* record);
// Lays the overrides a job already applied over a new record's device: a reset carried the job
// over. 0, or -1.
int CarryEscapeOverrides(RenderPdev* record);
// The job is over: the device attributes read as the settings again.
void EndEscapeOverrides(RenderPdev* record);
// An inserted image still short of bytes is ended: zeros stand for the bytes its header declared
// and no piece brought, so the stream still reads. 0, or -1 when that write failed.
int EndRunningInsertImage(RenderPdev* record);
// The running inserted image is forgotten without writing (its stream is dropped).
void ForgetRunningInsertImage(RenderPdev* record);
// While the per-page colour escape is on, the sheet takes the colour it chose.
void TakeEscapePageColour(RenderPdev* record);
// Sets "set-up pending after reset" in the new record: 0; -1 when a record is missing, the old one
// was aborted or the new one was aborted or has a logical page open. The record the job leaves comes
// first, as in DrvResetPDEV and CopyDocFieldsOnReset; the one order for every reset operation, so
// that no caller marks the record the job left.
int FlagStateCarriedOver(RenderPdev* oldRecord, RenderPdev* newRecord);
// Copies the document field when the old record is inside a document. 1.
int CopyDocFieldsOnReset(RenderPdev* oldRecord, RenderPdev* newRecord);
// The job's last step: forgets the host printer handle, clears the state flags, destroys the sink
// and releases what the job held. 0, or -1 without a record.
int EndJobCleanup(RenderPdev* record);
int RmNoOpHook(RenderPdev* record);
// Keeps the spooler's job id in the record's job id holder and clears the job-monitor handle.
void StoreHostCallback(RenderPdev* record, DWORD callback);
// Starts the output (at the job's first page), the sheet and the logical page: 0, or -1 without a
// record, an open job or a writer, or with a logical page open; a failed start aborts the job.
int BeginPageIfNeeded(RenderPdev* record);
// Resets the QNT graphics state of a new page or drawing context: with `full` (or a form overlay)
// the device part too. 0, or -1 without a writer.
int ResetGraphicsState(RenderPdev* record, BOOL full);

// ---- application escapes ----------------------------------------------------------------------
// Each takes the record, the input size and input, the output size and output, and the query flag;
// with the flag set it answers QUERYESCSUPPORT for its code.
using ApplicationEscapeHandler = ULONG (*)(RenderPdev*, ULONG, PVOID, ULONG, PVOID, BOOL);
ULONG HandleEscapeCapabilityQuery(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out, BOOL query);
ULONG HandleInsertImageEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out, BOOL query);
ULONG HandleColourModeEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out, BOOL query);
ULONG HandleNupLayoutEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out, BOOL query);
ULONG HandleDataBlockEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out, BOOL query);
ULONG HandleJobOwnerNameEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out, BOOL query);
ULONG HandleDaidEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out, BOOL query);
ULONG HandleOwnerSecretEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out, BOOL query);
ULONG HandleAccountIdEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out, BOOL query);
ULONG HandleAccountSecretEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out, BOOL query);
ULONG HandleLoginUserNameEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out, BOOL query);
ULONG HandleAccountNameEscape(RenderPdev* record, ULONG inSize, PVOID in, ULONG outSize, PVOID out, BOOL query);

// ---- page transform of the sheet-drawing escapes ------------------------------------------------
// The page renderer's page placement, as the sheet-drawing escapes use it. Every operation answers
// 0 on success and a non-zero value on failure.
struct PageTransformOps {
  // Sheet drawing starts: `width` and `height` are the sheet's size in device pixels; the stamp's
  // space is set (the page's place for a page's stamp, else the whole sheet) and `transform`
  // receives the writer's matrix from before, as six 32-bit values.
  int (*SetPageTransform)(RenderPdev* record, float width, float height, LONG transform[6]);
  // Resets the writer's clip when one was set (a recording group keeps the reset as a record); with
  // `origin` at the start of sheet drawing, whose matrix has just been set.
  int (*QntResetClip)(RenderPdev* record, BOOL origin);
  // Sets the writer's matrix back to six saved values.
  int (*QntSetMatrix)(RenderPdev* record, const LONG transform[6]);
  // Sends the sheet's own transform with the placement bits (0x40, 0x80, 0x100) of the state word.
  int (*EndSheetTransform)(RenderPdev* record, DWORD rotationBits);
  // Places the output at a sheet position; `rotationBits` (0x40, 0x80) go into the transform record.
  int (*ComputeOffsetPageTransform)(RenderPdev* record, LONG x, LONG y, DWORD rotationBits);
  // Moves a point (device pixels) by the current page transform.
  int (*ApplyPageTransform)(RenderPdev* record, float* x, float* y);
};
// A stamp's placements move the page matrix: the matrix before the first of them is kept, and owed
// back when the stamp ends; the page pays it before it draws again (0 with nothing owed, or the
// writer's answer). A matrix set meanwhile, or the page's end, settles the debt without it.
// Forgetting drops the kept one when a new stamp begins from a matrix of its own.
void KeepMatrixBeforePlacement(RenderPdev* record);
int PutBackMatrixAfterPlacement(RenderPdev* record);
int PayOwedPageMatrix(RenderPdev* record);
void SettleOwedPageMatrix(RenderPdev* record);
void ForgetMatrixBeforePlacement(RenderPdev* record);
// The operations in use; never null.
const PageTransformOps& CurrentPageTransformOps();
// Puts other operations in place (null restores the page renderer's); answers the earlier ones.
const PageTransformOps* SetPageTransformOps(const PageTransformOps* ops);
// The QNT version the record is initialised with.
BYTE QntVersionByte();
// The page renderer's process-wide glyph-set buffer (GlobalAlloc), built under the glyph-set lock.
extern HGLOBAL GlyphSetBuffer;

// ---- units ----------------------------------------------------------------------------------------
// The internal length unit is 1/18432 inch.
LONG MicronsToInternalUnits(LONG microns);
LONG InternalUnitsToMicrons(LONG units);
LONG ScaleByInternalUnits(LONG a, LONG b);
// Tenths of a millimetre in device pixels of the geometry's resolution: the x resolution for axis
// 1, the y resolution otherwise. 0 and `out` set; 0 with `out` untouched when that resolution is 0;
// -1 without a geometry or an output.
int TenthMmToDevice(const RenderPageGeometry* geometry, float* out, LONG tenthMm, int axis);
// By the smaller resolution: below 180 → 3, 400 → 5, 900 → 7, 1200 → 9, 1800 → 11, 2400 → 13, else
// 15; two less with the flag.
ULONG PickHalftonePatternSize(ULONG xResolution, ULONG yResolution, BOOL smaller);
