// The spool file of a security-marking job: the whole job stream is written into it, and the
// marking library reads it at the job's end (security_marking.h).
#pragma once

struct RenderPdev;

namespace qv::render {

// The spool file a marking job is written into: made and opened in the sink (file mode) before the
// job's stream goes out. 0, or -1 when no file can be made or opened.
int OpenMarkingSpoolFile(RenderPdev* record);
// Closes it in the sink (back to the printer handle). 0, or -1 when the close lost bytes.
int CloseMarkingSpoolFile(RenderPdev* record);
// Deletes the spool file (registered for a later job's clean-up when it cannot be) and forgets it.
void DeleteMarkingSpoolFile(RenderPdev* record);

}  // namespace qv::render
