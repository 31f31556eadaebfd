#include "render/engine/deleted_job_output.h"

#include "platform/spooler/jobs.h"
#include "platform/user/debug_output.h"
#include "render/engine/render_pdev.h"

namespace qv::render {

void DeleteJobOutput(RenderPdev* record) {
  if (!record) return;
  DropOutputSink(record->output.sink);
  if (record->docField != 0 && !SetJobW(record->printer, record->docField, 0, nullptr, JOB_CONTROL_DELETE))
    OutputDebugStringW(u"qvrender: the job of a failed output could not be deleted\n");
}

}  // namespace qv::render
