// The end of a job whose output must not print: one cut short, or one no filter will ever take.
#pragma once

struct RenderPdev;

namespace qv::render {

// Ends the job's own output as failed: what the sink still holds is dropped rather than sent, and the
// host's job (the spooler's job id the record was given) is deleted with the part already sent.
void DeleteJobOutput(RenderPdev* record);

}  // namespace qv::render
