// The document events' fill of the job information record (framework/jobheader/job_info.h) at
// start of document, over the model the record is bound to:
//
//   FillOutputDestination  field 11 (and 25 on Unidrv), by the job type already in field 17
//   FillFromJob            fields 7, 4 (printer), 2, 3, 5 (spooler job), 3, 5 (this process),
//                          6 (host address), 8 (pages per sheet), 16, 12, 13 (account), 17-19, 21
//                          (job type), 14, 15 (job-owner library)
//
// The printer's names and the accounting tool's answer come from jobdata/job_info_sources.h, which
// the form registration shares.
//
// Every step reads what it can: a spooler or setting that does not answer leaves its fields as
// they were.
#pragma once

#include <string>

#include "framework/jobheader/job_info.h"
#include "ui/docevents/jobdata/job_info_sources.h"
#include "platform/base/win_types.h"

namespace Qvpf {

// Field 11 by the job type of field 17: "SaveToMailBox" the mailbox feature's name without
// accelerator marks, string 26100 and the mailbox number; "Form" the form name; otherwise the
// display name of the current "OutputMethod" (PScript5) or "OutputBin" (Unidrv, which first takes
// field 25 from the per-user default DEVMODE while "MailboxTray" is "True"). False without a
// bound model or when field 11 was not set.
bool FillOutputDestination(CJobInfo& record, HANDLE printer);

// The record of spooler job `jobId` on `printer`, steps 1 to 8. False without a bound model; the
// steps that cannot read their source leave their fields alone.
bool FillFromJob(CJobInfo& record, HANDLE printer, DWORD jobId);

// Step 2 alone: the spooler job's document name (cut to 260 bytes of the ANSI code page at a
// character boundary), user name and machine name (without one leading "\\"). False when the
// spooler does not give the job.
bool FillFromSpoolerJob(CJobInfo& record, HANDLE printer, DWORD jobId);

}  // namespace Qvpf
