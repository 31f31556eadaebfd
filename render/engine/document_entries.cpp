// The document and page entries of the DDI: they run the job sequencing and keep the record's DDI
// flag word, so that a job in error only cleans up until the next document, and a reset record does
// not start the job again.
#include "platform/base/win_errors.h"
#include "render/engine/job_sequence.h"
#include "render/engine/page_framing.h"
#include "render/engine/raster_image.h"
#include "render/engine/render_engine.h"
#include "render/plugin/support/ddi_trace_log.h"

BOOL DrvEnableDriverImpl(ULONG, ULONG, DRVENABLEDATA*) { return TRUE; }

void StoreHostCallback(RenderPdev* record, DWORD callback) {
  if (!record) return;
  record->hostCallback = callback;
  record->jobMonitorHandle = 0;
}

namespace {

RenderPdev* ValidRecord(SURFOBJ* surface) {
  RenderPdev* record = GetRenderPdev(surface);
  if (IsValidRenderPdev(record)) return record;
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

bool JobStarted(const RenderPdev* record) {
  return (record->state.flags & (kJobOpen | kOutputStarted)) == (kJobOpen | kOutputStarted);
}

}  // namespace

BOOL DrvStartDocImpl(SURFOBJ* surface, LPWSTR documentName, DWORD jobId) {
  RenderPdev* record = ValidRecord(surface);
  if (!record) return FALSE;
  DdiTraceDevmode(kDdiTraceStartDoc, u"<INPUT  DEVMODE>", record->currentDevmode, FALSE);
  record->flags |= kRecordInsideDocument;
  if (jobId != 0) record->docField = jobId;
  if (record->flags & kDdiStartHandled) return TRUE;
  // A new document starts clean: an earlier one's failure must not leave the device context dead.
  record->flags &= ~kDdiJobError;
  bool failed = PrepareJobSettings(record, record->printer) != 0;
  if (BeginJobOutput(record, documentName, nullptr) != 0) failed = true;
  StoreHostCallback(record, jobId);
  record->jobLevel = 1;
  record->flags &= 0xFFB03FFF;
  if (failed) {
    record->flags |= kDdiJobError;
    return FALSE;
  }
  return TRUE;
}

BOOL DrvStartPageImpl(SURFOBJ* surface) {
  RenderPdev* record = ValidRecord(surface);
  if (!record) return FALSE;
  DdiTraceDevmode(kDdiTraceStartPage, u"<INPUT  DEVMODE>", record->currentDevmode, FALSE);
  if (record->flags & kDdiJobError) return FALSE;
  if (record->flags & 0x498000) return TRUE;
  if (!JobStarted(record)) record->flags |= kDdiOutputStarted;
  ResetPageClipState(record);
  const bool handled = record->flags & kDdiStartHandled;
  record->flags = (record->flags & ~kDdiDrawingSuppressed) | kDdiInsidePage;
  if (handled) record->flags &= 0xFF6FFFFF;
  return TRUE;
}

BOOL DrvSendPageImpl(SURFOBJ* surface) {
  RenderPdev* record = ValidRecord(surface);
  if (!record) return FALSE;
  bool ok = true;
  // An inserted image still short of pieces is ended before anything else reaches its page.
  if (EndRunningInsertImage(record) != 0) ok = false;
  if (!(record->state.flags & kJobAborted) && (record->state.flags & kOutputStarted))
    ok = FlushPendingImages(record, 1) == 0 && ok;
  if (EndPageOutput(record) != 0) ok = false;
  record->flags &= ~kDdiInsidePage;
  return ok ? TRUE : FALSE;
}

BOOL DrvEndDocImpl(SURFOBJ* surface, FLONG flags) {
  RenderPdev* record = ValidRecord(surface);
  if (!record) return FALSE;
  bool ok = true;
  if (flags & ED_ABORTDOC) AbortJobOutput(record);
  // An escape (a sheet placement, an inserted image) may have started the output before the first
  // StartPage set the flag: the stream it began is ended all the same, never left without its end.
  else if ((record->flags & kDdiOutputStarted) || JobStarted(record)) ok = EndJobOutput(record) == 0;
  // The clean-up must not hide why the job failed.
  const DWORD error = GetLastError();
  EndJobCleanup(record);
  record->flags &= 0xFFEEAFFB;
  if (!ok) {
    SetLastError(error);
    return FALSE;
  }
  return TRUE;
}
