// The parts of the record's life cycle that need nothing from the plug-in: carrying a job over to a
// new record at DrvResetPDEV, and the end of a record at DrvDisablePDEV.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/engine.h"
#include "render/engine/page_framing.h"
#include "render/engine/render_engine.h"
#include "render/engine/sink/output_sink.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/support/ddi_trace_log.h"
#include "render/plugin/support/resource_string_library.h"

// The QNT version byte a new record starts with.
BYTE QntVersionByte() { return 1; }

namespace {

// The new record takes the old record's output paper, which it owns from now on.
// A paper object is owned by one record: the page and output records of that record may share it.
void TakeOutputPaper(RenderPdev* oldRecord, RenderPdev* newRecord) {
  void* taken = oldRecord->outputPaper.paperObject;
  void* own = newRecord->outputPaper.paperObject;
  if (own && own != taken && own != newRecord->pagePaper.paperObject) {
    auto* object = static_cast<DddObject*>(own);
    DddFreeObject(&object, kDddOwnType);
  }
  newRecord->outputPaper = oldRecord->outputPaper;
  oldRecord->outputPaper.paperObject = nullptr;
  // The handed-over record keeps no pointer to the object the new one now frees.
  if (oldRecord->pagePaper.paperObject == taken) oldRecord->pagePaper.paperObject = nullptr;
}

}  // namespace

BOOL DrvResetPDEVImpl(RenderPdev* oldRecord, RenderPdev* newRecord) {
  if (!IsValidRenderPdev(oldRecord) || !IsValidRenderPdev(newRecord)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  CopyDocFieldsOnReset(oldRecord, newRecord);
  BOOL answer = TRUE;
  const bool insideDocument = (oldRecord->flags & kRecordInsideDocument) || oldRecord->jobLevel;
  // An aborted job, or one inside a logical page, is not carried: it stays whole with the old record.
  if (insideDocument && (oldRecord->state.flags & (kJobAborted | kLogicalPageOpen))) return FALSE;
  if (insideDocument) {
    // Output and job resources the new record held of its own are given back first: released after
    // the carry, they would take the job's own (its blocks, its fax table) with them.
    DestroyOutputSink(newRecord->output.sink);
    newRecord->output.sink = nullptr;
    ReleaseJobResources(newRecord);
    // A job is under way: the new record takes it over, and only it owns the output from now on.
    newRecord->docField = oldRecord->docField;
    newRecord->jobSettings = oldRecord->jobSettings;
    newRecord->pluginPart = oldRecord->pluginPart;
    newRecord->pageGeometry = oldRecord->pageGeometry;
    newRecord->state = oldRecord->state;
    newRecord->directFax = oldRecord->directFax;
    oldRecord->directFax.destinations = nullptr;  // the job's table goes with the job
    std::copy(std::begin(oldRecord->singleWords), std::end(oldRecord->singleWords), newRecord->singleWords);
    newRecord->privateEscapes = oldRecord->privateEscapes;
    // The new record owns the job's blocks now, and the job user strings go with them.
    oldRecord->privateEscapes.dataBlock = oldRecord->privateEscapes.firstDataBlock = nullptr;
    newRecord->jobUserStrings = oldRecord->jobUserStrings;
    // The header's trailer half may be built after the reset: the texts go with the job.
    newRecord->jobInfoStrings = oldRecord->jobInfoStrings;
    // The new device knows nothing of the overrides the job's set-up laid over the old one.
    if (CarryEscapeOverrides(newRecord) != 0) answer = FALSE;
    std::memcpy(newRecord->block16, oldRecord->block16, sizeof newRecord->block16);
    std::memcpy(newRecord->block212, oldRecord->block212, sizeof newRecord->block212);
    newRecord->output = oldRecord->output;
    oldRecord->output = RenderOutputFields{};
    std::memcpy(newRecord->block24, oldRecord->block24, sizeof newRecord->block24);
    if ((newRecord->state.flags & kJobOpen) && !oldRecord->pluginPart.currentFont) TakeOutputPaper(oldRecord, newRecord);
    newRecord->flags |= kRecordCarriedOver | (oldRecord->flags & kRecordCarryMask);
    oldRecord->flags |= kRecordHandedOver;
    if (FlagStateCarriedOver(oldRecord, newRecord) != 0) answer = FALSE;
    newRecord->jobLevel = oldRecord->jobLevel;
    newRecord->qntVersion = oldRecord->qntVersion;
  }
  if (!answer) return FALSE;
  std::memcpy(newRecord->devmodeCopy, oldRecord->devmodeCopy, sizeof newRecord->devmodeCopy);
  DdiTraceDevmode(kDdiTraceResetPdev, u"<OLD DEVMODE>", oldRecord->currentDevmode, FALSE);
  DdiTraceDevmode(kDdiTraceResetPdev, u"<NEW DEVMODE>", newRecord->currentDevmode, FALSE);
  return TRUE;
}

void DrvDisablePDEVImpl(RenderPdev* record) {
  if (!IsValidRenderPdev(record)) {
    // No record means no load of the resource-string library to give back: unloading here would
    // take another device context's load away.
    SetLastError(ERROR_INVALID_PARAMETER);
    return;
  }
  if (!(record->flags & kRecordHandedOver)) EndJobCleanup(record);
  if (record->palette) {
    EngDeletePalette(record->palette);
    record->palette = 0;
  }
  RmNoOpHook(record);
  const bool holdsLibrary = record->holdsStringLibrary;
  FreeRenderPdev(record);
  if (holdsLibrary) UnloadResourceStringLibrary();
}

int FlagStateCarriedOver(RenderPdev* oldRecord, RenderPdev* newRecord) {
  if (!newRecord || !oldRecord) return -1;
  if (oldRecord->state.flags & kJobAborted) return -1;
  if (newRecord->state.flags & (kJobAborted | kLogicalPageOpen)) return -1;
  newRecord->state.flags |= kSetupPendingAfterReset;
  return 0;
}

int CopyDocFieldsOnReset(RenderPdev* oldRecord, RenderPdev* newRecord) {
  if (oldRecord && newRecord && (oldRecord->flags & kRecordInsideDocument)) newRecord->docField = oldRecord->docField;
  return 1;
}

int RmNoOpHook(RenderPdev*) { return 1; }
