// A form-registration job: its one page is recorded while it is drawn and, at the job's end, sent to
// the device as a stored form between 'EE' and 'EF', with a copy of the stream in the form folder.
#pragma once

#include <string>

#include "render/engine/render_pdev.h"

// The copy file's name: the folder, a backslash unless it ends in a separator, the form name, "."
// and the extension (at most 3 characters). Empty for a name past 260 characters or a form name
// that could leave the folder (a separator, a drive or ".." in it, or no name at all).
std::u16string CopyToFolderFileName(std::u16string_view folder, std::u16string_view form,
                                    std::u16string_view extension);

// Makes the form folder (device attribute 1829) when missing and switches the sink to copy the
// output into the form's file. 0 also when a folder level could not be made and the user chose to
// go on without the copy; -1 when the user chose Cancel, for a bad name or when the file cannot be
// made. `path`, when given, gets the copy file's name (left as it is without a copy).
int OpenCopyToFolderFile(RenderPdev* record, std::u16string* path = nullptr);

// The job sequencing's own steps, handed in: the job's prologue and the end of its stream.
struct FormJobSteps {
  int (*writePrologue)(RenderPdev* record, int destination);
  int (*finishStream)(RenderPdev* record);
};

// At the job's end, with the page range open: the prologue, the recorded page (slot of the range's
// first group) in the job's colour mode, 'EF' and the job's end, with the folder copy around them
// unless the application suppressed it. 0 or -1.
int WriteFormRegistration(RenderPdev* record, const FormJobSteps& steps);
