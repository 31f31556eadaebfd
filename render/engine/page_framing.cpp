/*
 * Puts the framing of sheets, pages, jobs and forms into the QNT stream through the job's writer
 * or, while a page group records, into the page work file as typed records for the replay drivers.
 * The choice hangs on the record mode, which BeginGroup sets and EndGroup cuts back. The Send
 * calls that write the stream go straight to the writer whatever that mode is, after asking
 * OutputStarted. The device lookups supply the codes and sizes for the sheet header.
 * ReleaseJobResources drops the writer, and from then on OutputStarted is false.
 */
#include "render/engine/page_framing.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "render/engine/colour_pipeline.h"
#include "render/engine/image_compress.h"
#include "render/engine/image_spool.h"
#include "render/engine/imposition.h"
#include "render/engine/job_info.h"
#include "render/engine/job_monitor.h"
#include "render/engine/marking_spool_file.h"
#include "render/engine/page_records.h"
#include "render/engine/render_engine.h"
#include "render/plugin/devicedata/ddd_typed_lookup.h"
#include "render/plugin/devicedata/device_data_record.h"

using qv::render::QntWriter;

namespace {

constexpr DWORD kAttributeTypeNumber = qv::render::kAttrNumber;

// All of `bits` in the record mode: the group records that framing call.
bool Records(const RenderPdev* record, DWORD bits) { return (record->state.recordMode & bits) == bits; }

// Writer and sink errors lose their own codes here: whatever is not 0 becomes -1.
int Result(int32_t r) { return r == 0 ? 0 : -1; }

// The page's paper block, as the page records and slots carry it.
void StoreGeometryBlock(const RenderPdev* record, BYTE* out) {
  qv::render::StorePaperBlock(record->pageGeometry.paper, out);
}

const JobMonitorOps kLibraryJobMonitor = {qv::render::SendJobMonitorConnection,
                                          qv::render::DiscardJobMonitorConnection};
const JobMonitorOps* g_jobMonitor = &kLibraryJobMonitor;

}  // namespace

bool OutputStarted(const RenderPdev* record) {
  return record && (record->state.flags & kOutputStarted) && record->output.writer && record->output.sink;
}


int BeginSheet(RenderPdev* record, LONG orientationCode, LONG width, LONG height, BYTE colourMode, BYTE source,
               BYTE sizeCode) {
  if (!OutputStarted(record)) return -1;
  QntWriter* w = record->output.writer;
  if (record->jobSettings.externalFilter) {
    // The filter gets the sheet in device pixels.
    const LONG dpi = EngineAttribute(record, 20, qv::render::kAttrShort, 2);
    // The sheet size is in tenths of a millimetre and an inch has 254 of them. Multiplying first
    // keeps the precision: 2100 at 600 dpi gives 1260000 / 254 = 4960 pixels, rounded down.
    width = dpi * record->pageGeometry.sheetSize[0] / 254;
    height = dpi * record->pageGeometry.sheetSize[1] / 254;
    // The custom code is what makes the sheet header carry a size, so it replaces the paper's own
    // code; the page's job information is then entered as custom too.
    sizeCode = qv::render::kQntCustomSize;
  }
  if (qv::render::QntBeginSheet(w, colourMode, source, sizeCode, width, height) != 0) return -1;
  // A code outside 1 to 4 is no error. OrientationCode gives 0 for a booklet whose binding side is
  // neither 1 nor 2; the sheet then goes out without an orientation and still gets its page
  // information.
  if (record->jobSettings.qntVersion >= 0x01020006 && orientationCode >= 1 && orientationCode <= 4 &&
      qv::render::QntSetOrientation(w, orientationCode) != 0)
    return -1;
  return AddPageInfo(record, sizeCode == qv::render::kQntCustomSize);
}

int RecordOrBeginSheet(RenderPdev* record, BYTE colourMode, BYTE source, BYTE sizeCode, LONG width, LONG height,
                       LONG orientationCode) {
  if (!record) return -1;
  // All three bits must be set. In a group that did not ask for begin-page records the header is
  // written as plain bytes, which the replay copies unchanged.
  if (!Records(record, kRecordRangeOpen | kRecordGroupOpen | kRecordBeginPage))
    return BeginSheet(record, orientationCode, width, height, colourMode, source, sizeCode);
  BeginPageRecord r;
  r.colourMode = colourMode;
  r.source = source;
  r.sizeCode = sizeCode;
  r.width = static_cast<float>(width);
  r.height = static_cast<float>(height);
  StoreGeometryBlock(record, r.paperBlock);
  // The tray, content, orientation and duplex state are those of this moment: CheckPageSetup may
  // change them for later pages long before a deferred page is replayed. The orientation comes
  // from the job state here; the parameter serves the direct path only.
  r.paperSourceId = record->state.paperSourceId;
  r.pageContent = record->state.pageContent;
  r.orientationCode = record->state.orientationCode;
  r.duplexState = record->state.duplexState;
  BYTE data[kBeginPageSize];
  StoreBeginPageRecord(data, r);
  return Result(WritePageRecord(record->output.sink, kPageRecordBeginPage, sizeof data, data));
}

int RecordOrEndPage(RenderPdev* record) {
  if (!OutputStarted(record)) return -1;
  if (Records(record, kRecordRangeOpen | kRecordGroupOpen | kRecordEndPage))
    return Result(WritePageRecord(record->output.sink, kPageRecordEndPage, 0, nullptr));
  return Result(qv::render::QntEndPage(record->output.writer));
}

int RecordOrEndSheet(RenderPdev* record) {
  if (!OutputStarted(record)) return -1;
  if (Records(record, kRecordRangeOpen | kRecordGroupOpen | kRecordEndSheet))
    return Result(WritePageRecord(record->output.sink, kPageRecordEndSheet, 0, nullptr));
  return Result(qv::render::QntEndSheet(record->output.writer));
}

int EndSheetTransform(RenderPdev* record) {
  if (!OutputStarted(record)) return -1;
  // Only a group whose matrices are re-executed on replay keeps the reset as a record beside them;
  // in any other group the replay copies the bytes as they are, and a record would lose the reset.
  if (Records(record, kRecordRangeOpen | kRecordGroupOpen | kRecordTransform))
    return Result(WritePageRecord(record->output.sink, kPageRecordEndSheetTransform, 0, nullptr));
  return Result(qv::render::QntResetClip(record->output.writer));
}

int SetPageTransform(RenderPdev* record, const float matrix[6]) {
  if (!record || !matrix) return -1;
  // A matrix set now replaces one a stamp's end still owes the page.
  SettleOwedPageMatrix(record);
  // Outside an open sheet there is no page to place, so the call succeeds and writes nothing. The
  // owed matrix has been settled by then in either case.
  const DWORD open = kJobOpen | kOutputStarted | kSheetOpen;
  if ((record->state.flags & open) != open || !OutputStarted(record)) return 0;
  if (!Records(record, kRecordRangeOpen | kRecordGroupOpen | kRecordTransform))
    return Result(qv::render::QntSetMatrix(record->output.writer, matrix));
  TransformRecord r;
  std::copy(matrix, matrix + 6, r.matrix);
  const DWORD mode = record->state.recordMode;
  // Three bits of the record mode are kept as separate 0 or 1 flags, since the mode itself is gone
  // once the group ends. With only 0x80 of the three set, the flags are 0, 1, 0.
  r.flags[0] = mode & 0x40 ? 1 : 0;
  r.flags[1] = mode & 0x80 ? 1 : 0;
  r.flags[2] = mode & 0x100 ? 1 : 0;
  StoreGeometryBlock(record, r.paperBlock);
  r.orientation = record->pageGeometry.rotated ? 1 : 0;
  BYTE data[kTransformSize];
  StoreTransformRecord(data, r);
  if (WritePageRecord(record->output.sink, kPageRecordTransform, sizeof data, data) != 0) return -1;
  // The direct path gives the writer its matrix through QntSetMatrix; here it must be handed over
  // separately. It comes after the record, so a failed write leaves the writer with the matrix it
  // had.
  qv::render::QntStoreMatrix(record->output.writer, matrix);
  return 0;
}

int SendSheetDuplex(RenderPdev* record, LONG sidesCode) {
  if (!OutputStarted(record)) return -1;
  // Codes other than 1, 2 and 3 are passed over as success, leaving the device's duplex setting as
  // it is.
  if (sidesCode < 1 || sidesCode > 3) return 0;
  return Result(qv::render::QntSetDuplex(record->output.writer, sidesCode));
}

int SendEndJob(RenderPdev* record) {
  return OutputStarted(record) ? Result(qv::render::QntEndJob(record->output.writer)) : -1;
}

int SendJobStart(RenderPdev* record) {
  return OutputStarted(record) ? Result(qv::render::QntStartJob(record->output.writer, 2, 1, 0)) : -1;
}

int SendSheetChange(RenderPdev* record) {
  if (!OutputStarted(record)) return -1;
  // Cleared before the write, so the remembered sheet is forgotten even when the sheet change
  // fails.
  record->output.lastSheetValid = FALSE;
  return Result(qv::render::QntSheetChange(record->output.writer));
}

int SendPageMarker(RenderPdev* record, BYTE marker) {
  return OutputStarted(record) ? Result(qv::render::QntPageMarker(record->output.writer, marker)) : -1;
}

int SendResolutionValue(RenderPdev* record, SHORT value) {
  return OutputStarted(record) ? Result(qv::render::QntSetDeviceValue(record->output.writer, 1, value)) : -1;
}

int SendPageFlags(RenderPdev* record) {
  if (!OutputStarted(record)) return -1;
  const int32_t a = record->jobSettings.pageFlagA, b = record->jobSettings.pageFlagB;
  if (a == -1 || b == -1) return 0;
  if (qv::render::QntSetPageFlags(record->output.writer, a, b) != 0) return -1;
  // The byte is 1 only for a first flag of exactly 1: with flags 2 and 0, the pair goes out as 2
  // and 0 and the byte as 0.
  return Result(qv::render::QntSetPageFlagByte(record->output.writer, a == 1 ? 1 : 0));
}

namespace {
// A form name of the device, at most 9 characters.
std::u16string FormName(const RenderPdev* record, uint16_t id) {
  std::u16string name = EngineAttributeText(record, id);
  // Selecting, placing and registering a form all cut the name here, so equal names in attributes
  // 338 and 340 stay equal: "LETTERHEAD" becomes "LETTERHEA" in each.
  if (name.size() > 9) name.resize(9);
  return name;
}
constexpr float kIdentity[6] = {1, 0, 0, 1, 0, 0};
}  // namespace

int SendFormOverlay(RenderPdev* record) {
  return OutputStarted(record) ? Result(qv::render::QntSelectFormOverlay(record->output.writer, FormName(record, 340)))
                               : -1;
}

int SendFormRegistration(RenderPdev* record) {
  return OutputStarted(record) ? Result(qv::render::QntRegisterForm(record->output.writer, FormName(record, 338)))
                               : -1;
}

int SendEndFormRegistration(RenderPdev* record) {
  return OutputStarted(record) ? Result(qv::render::QntEndFormRegistration(record->output.writer)) : -1;
}

int PlaceFormOverlay(RenderPdev* record) {
  if (!OutputStarted(record)) return -1;
  return Result(qv::render::QntPlaceForm(record->output.writer, FormName(record, 340), kIdentity, 0));
}

// Unlike SetPageTransform, this makes no transform record and settles no owed matrix. Blank sheets
// use it, so that one recorded in a group stays plain bytes and is replayed whole.
int SendPageMatrix(RenderPdev* record, const float matrix[6]) {
  return OutputStarted(record) ? Result(qv::render::QntSetMatrix(record->output.writer, matrix)) : -1;
}

int SendRaw(RenderPdev* record, const void* data, DWORD length) {
  return OutputStarted(record) ? Result(qv::render::QntWriteRaw(record->output.writer, data, length)) : -1;
}

LONG GetDefaultResolution(const RenderPdev* record) {
  if (!record) return 200;
  const int32_t value = EngineAttribute(record, 386, kAttributeTypeNumber, 4) == 1
                            ? EngineAttribute(record, 14, qv::render::kAttrShort, 2)
                            : EngineAttribute(record, 348, qv::render::kAttrShort, 2);
  // A negative attribute falls back as well, so the answer is above 0 and may be divided by.
  return value <= 0 ? 200 : value;
}

// On failure `out` is left untouched, so a caller that ignores the answer must preset it, as
// OpenPageGroupIfNeeded does with FALSE.
int HasCapability(const RenderPdev* record, DWORD capability, BOOL* out) {
  qv::render::IRenderDevice* device = record && record->owner ? record->owner->device : nullptr;
  if (!device || !out) return -1;
  *out = device->IsCapSupported(capability) ? TRUE : FALSE;
  return 0;
}

int GetPaperSourceCode(RenderPdev* record, WORD sourceId, BYTE* code) {
  auto* data = record ? static_cast<DeviceDataRecord*>(record->deviceData) : nullptr;
  if (!data || !code) return -1;
  WORD type = 0;
  void* object = nullptr;
  if (DddReadTypedValue(TRUE, &data->main, &data->companion, 0x8002, sourceId, nullptr, &type, &object) != 0 ||
      !object)
    return -1;
  auto* feature = static_cast<DddObject*>(object);
  BYTE value = 0;
  const bool read = DddFeatureDataByte(feature, &value) == 0;
  // The lookup's object belongs to this function and is freed before the read is judged, so
  // neither outcome leaks it. `code` is set only on success; callers then fall back to the tray
  // number or another value of their own.
  DddFreeObject(&feature, kDddOwnType);
  if (!read) return -1;
  *code = value;
  return 0;
}

int GetPaperSizeCode(RenderPdev* record, BYTE* code, LONG* width, LONG* height) {
  if (!record || !code || !width || !height) return -1;
  // Without a paper record the facts keep their defaults, and the choice rests on the sheet size
  // alone.
  qv::render::QntPaperFacts facts;
  if (const auto* paper = static_cast<const DddObject*>(record->pagePaper.paperObject)) {
    const WORD flags = DddPaperFlags(paper);
    // 0xFFFF means that the paper has no flag word. The size code is the low byte, so 0x0151 gives
    // 0x51, 'Q'; for 0xFFFF the byte is meaningless, which is why hasFlagWord goes with it.
    facts.hasFlagWord = flags != 0xFFFF;
    facts.code = static_cast<uint8_t>(flags);
    const SHORT* min = DddPaperMinSize(paper);
    const SHORT* max = DddPaperMaxSize(paper);
    // The limits are taken as a pair: when either pointer is missing, neither the minimum nor the
    // maximum is filled in.
    for (int i = 0; i < 2 && min && max; ++i) facts.minSize[i] = min[i], facts.maxSize[i] = max[i];
  }
  qv::render::QntPaperSize size;
  if (qv::render::ChooseQntPaperSize(facts, record->pageGeometry.sheetSize[0], record->pageGeometry.sheetSize[1],
                                     &size) != 0)
    return -1;
  *code = size.code;
  *width = size.width;
  *height = size.height;
  return 0;
}

int ResetGraphicsState(RenderPdev* record, BOOL full) {
  if (!record || !record->output.writer) return -1;
  QntWriter* w = record->output.writer;
  const qv::render::JobSettings& job = record->jobSettings;
  // A job with a form overlay gets the device reset at each call, even when the caller asks only
  // for the writer's state, as InsertConfiguredSheet does. The writer's own state is reset in both
  // cases.
  if (full || job.formOverlay) {
    qv::render::QntResetDeviceState(w);
    w->resetMode = 1;
    // These jobs replay pages out of recorded order or, for poster tiles, several times over, so
    // what a page follows in the output is not what it followed when it was recorded.
    w->restartGlyphsOnReset = job.poster || job.booklet || job.reverseOrder ? 1 : 0;
  }
  return qv::render::QntResetWriterState(w);
}

int ReleaseJobResources(RenderPdev* record) {
  if (!record) return -1;
  DestroyImageSpool(record->output.imageSpool);
  record->output.imageSpool = nullptr;
  DestroyRotationBuffer(record->output.rotationBuffer);
  record->output.rotationBuffer = nullptr;
  DestroyJobColourPipeline(record);
  // A record already sent has left handle 0 behind, so this reaches only a job that ended without
  // sending one.
  DiscardJobMonitorRecord(record);
  // A marking job's spool file goes with the job, whatever became of it.
  qv::render::DeleteMarkingSpoolFile(record);
  qv::render::QntDestroyWriter(record->output.writer);
  // With the writer gone OutputStarted answers false, so a late framing call fails instead of
  // writing through a freed pointer.
  record->output.writer = nullptr;
  FreeCompressionLibrary(record);
  FreeJobInfo(record);
  // The document data blocks (the application's marking block too) and the job user strings belong
  // to this document: the next one on the device context brings its own or goes without.
  FreeDocumentDataBlocks(record->privateEscapes);
  record->jobUserStrings = qv::render::JobUserStrings{};
  // The direct-fax destination table is the job's; its count and flag go with it.
  if (record->directFax.destinations) GlobalFree(record->directFax.destinations);
  // Cleared together with its size and count, so a second release does not free the table again
  // and nothing counts entries in it.
  record->directFax.destinations = nullptr;
  record->directFax.destinationsSize = 0;
  record->directFax.destinationCount = 0;
  record->directFax.severalDestinations = FALSE;
  record->output.lastSheetValid = FALSE;
  return 0;
}

void ResetPageClipState(RenderPdev* record) {
  if (!record) return;
  RenderClipState& clip = record->clip;
  // The path is freed before the whole state is overwritten below, because that assignment drops
  // the only pointer to it held here.
  if (clip.clipPath && record->heap) HeapFree(record->heap, 0, clip.clipPath);
  clip = RenderClipState{};
  clip.clipState = kClipResetPending;
}

// The table is shared by all records and kept by pointer, so it must outlive its use. Null puts
// the library's back; the table returned lets the caller restore what was there.
const JobMonitorOps* SetJobMonitorOps(const JobMonitorOps* ops) {
  const JobMonitorOps* earlier = g_jobMonitor;
  g_jobMonitor = ops ? ops : &kLibraryJobMonitor;
  return earlier;
}

// Answers 1 when sent, 3 when the send failed and 6 when there was nothing to send, not the usual
// 0 or -1. The handle is cleared before the call, so it is used once: after a failed send, a later
// discard finds nothing.
int SendJobMonitorRecord(RenderPdev* record) {
  if (!record || record->jobMonitorHandle == 0) return 6;
  const DWORD handle = record->jobMonitorHandle;
  record->jobMonitorHandle = 0;
  return g_jobMonitor->send(handle) == 1 ? 1 : 3;
}

void DiscardJobMonitorRecord(RenderPdev* record) {
  if (!record || record->jobMonitorHandle == 0) return;
  const DWORD handle = record->jobMonitorHandle;
  // Cleared first here too, so a repeated release cannot discard the same handle twice.
  record->jobMonitorHandle = 0;
  g_jobMonitor->discard(handle);
}
