// Direct-fax jobs: the destination table built from the job's fax lines, the cover data read from
// the device attributes, the cover page of one destination, and the job sent once per destination
// (the host's own job for the first, a second raw job of the same printer for each further one).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"
#include "render/engine/render_pdev.h"
#include "render/plugin/support/fax_cover_layout.h"

// The most destinations one job is sent to; a longer list is refused whole.
inline constexpr DWORD kFaxDestinationLimit = 100;

// The table of the fax lines the fax library writes into the job information (each closed by a line
// feed; `@PJL SET JOBATTR="@DESE=NUMBER"` opens a destination, `@PJL SET JOBATTR="@DENA=NAME"` names
// the one just opened; other lines are not ours and are passed over). One entry per destination:
// type 0, the name and the number in UTF-16 from `codePage`; the header's texts stay empty. Empty
// on success with `*table` filled (no destination gives no table), else why the lines are refused:
// a line without its closing quote or line feed, a name before any number, a text longer than its
// field, more than kFaxDestinationLimit destinations. `*table` is then empty.
std::string BuildFaxDestinationTable(std::string_view lines, UINT codePage, std::vector<BYTE>* table);

// The fax lines as destination `n`'s own job carries them in its header: the other destinations'
// number and name lines left out, every other line kept as it is.
std::string FaxLinesForDestination(std::string_view lines, DWORD n);

// The cover-sheet record (texts terminated within their fields, cut to them otherwise).
struct FaxCoverSheetRecord {
  WORD flags;         // attribute 1804
  WORD destinations;  // attribute 379 for two destinations or more, else 0
  WORD variant;       // 1807
  WORD choice1;       // 1808
  WORD choice2;       // 1809
  WCHAR mark[5];                 // 1805
  WCHAR sender[29];              // 1806
  WCHAR ownDestination[41];      // 1820
  WCHAR comment[209];            // 1821
  WCHAR senderDetails1[31];      // 1822
  WCHAR senderDetails2[31];      // 1823
};
// The fax header record.
struct FaxHeaderRecord {
  WORD prefixOn;        // attribute 4111
  WCHAR prefix2[6];     // 5141: before a destination of prefix selector 2
  WORD value5142;
  WCHAR prefix1[6];     // 5143: before a destination of prefix selector 1
  WORD value5144;
  WORD value5145;
};
void ReadFaxCoverSheetRecord(const RenderPdev* record, DWORD destinationCount, FaxCoverSheetRecord* out);
void ReadFaxHeaderRecord(const RenderPdev* record, FaxHeaderRecord* out);
// The layout's settings from the two records (one mapping table in fax_jobs.cpp).
void FaxSettingsFromRecords(const FaxCoverSheetRecord& cover, const FaxHeaderRecord& header,
                            FaxSettingsRecord* settings);

// The destination table the job holds, built at output start from the job's fax lines (only on a
// direct-fax device): 0, or -1 for lines it refuses (why into `*reason`, the last error
// ERROR_INVALID_DATA). The job's resources free it.
int TakeFaxDestinations(RenderPdev* record, std::string* reason);
void FreeFaxDestinations(RenderPdev* record);
// Destinations in the job's table; 0 without one.
DWORD FaxDestinationCount(const RenderPdev* record);
// The job goes to two destinations or more: its pages are recorded and sent once per destination.
bool IsSeveralFaxDestinations(const RenderPdev* record);
// Keeps the current paper (its block, size code and custom size) for the covers of such a job.
int SaveFaxPaper(RenderPdev* record);

// The fax work file of a direct-fax job (attribute 375) goes with the job. It is deleted only where
// work files live, in the temporary folder (a bare name is taken there); a path elsewhere or one
// climbing out with ".." is left alone. Nothing happens for another job.
void DeleteFaxWorkFile(const RenderPdev* record);

// The steps of the job sequencing a fax job takes (that layer calls this one).
enum class FaxPageEvent { kStartPage, kEndLogicalPage, kEndPhysicalPage };
struct FaxJobSteps {
  int (*writePrologue)(RenderPdev* record, int destination);
  int (*finishStream)(RenderPdev* record);
  int (*logPageEvent)(RenderPdev* record, FaxPageEvent event);
};

// What the cover page draws besides its text block: 0 nothing (no cover page), 1 the device data's
// cover file copied raw, 2 the overlay form of attribute 1830.
int FaxCoverKind(const RenderPdev* record);
// The cover page of destination `n` (on paper id 9 of the device data in fax mode 1 or for cover
// kind 2, on the saved fax paper for a several-destination job, else on the current paper); the
// page geometry is restored afterwards. 0 (also when the job has no cover page) or -1.
int WriteFaxCoverPage(RenderPdev* record, DWORD n, const FaxJobSteps& steps);
// The recorded job sent once per destination; the job is closed here for every destination but the
// host's own. 0 or -1 (the caller aborts the job).
int WriteFaxJobs(RenderPdev* record, const FaxJobSteps& steps);
