/*
 * Sends a marking job's stream through the sink into a temporary file. The name in the record is
 * the only state: an empty one means no file, so closing fails and deleting does nothing.
 */
#include "render/engine/marking_spool_file.h"

#include "render/engine/render_pdev.h"
#include "render/engine/sink/output_sink.h"
#include "render/engine/sink/work_file_registry.h"
#include "render/plugin/support/work_files.h"

namespace qv::render {

int OpenMarkingSpoolFile(RenderPdev* record) {
  if (!record || !record->output.sink) return -1;
  // The record holds one name, so a file left from before goes first or its name would be lost.
  DeleteMarkingSpoolFile(record);
  if (!CreateTempFileName(record->markingSpoolFile, 260)) return -1;
  if (OpenSinkFile(record->output.sink, record->markingSpoolFile, nullptr, true) != 0) {
    DeleteMarkingSpoolFile(record);
    return -1;
  }
  return 0;
}

int CloseMarkingSpoolFile(RenderPdev* record) {
  if (!record || !record->output.sink || !record->markingSpoolFile[0]) return -1;
  return CloseSinkFile(record->output.sink, nullptr) == 0 ? 0 : -1;
}

void DeleteMarkingSpoolFile(RenderPdev* record) {
  if (!record || !record->markingSpoolFile[0]) return;
  DeleteOrRegisterWorkFile(record->markingSpoolFile);
  record->markingSpoolFile[0] = 0;
}

}  // namespace qv::render
