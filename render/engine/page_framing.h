// The framing of pages in the QNT stream: the physical-page header ('Ec', 'AA'), end page ('FB'),
// end sheet ('ED'), the end-sheet clip reset ('AR'), the page matrix, the job and form strings. While
// a page group records, the framing calls that the group asks for become page records in the page
// work file instead. Beside them: the device answers the framing needs, the image spool, and the
// release of everything a job holds.
//
// Every operation takes the record first and answers 0, or -1 on failure; those that write need
// the job's output started and fail without writing before.
#pragma once

#include <string>
#include <string_view>

#include "render/engine/render_pdev.h"

// The job's output has started and its writer and sink are there: the framing may write.
bool OutputStarted(const RenderPdev* record);

// The page work file's record kinds.
inline constexpr uint16_t kPageRecordBeginPage = 0;
inline constexpr uint16_t kPageRecordEndPage = 1;
inline constexpr uint16_t kPageRecordEndSheet = 2;
inline constexpr uint16_t kPageRecordTransform = 3;
inline constexpr uint16_t kPageRecordEndSheetTransform = 4;

// 'Ec' (with the custom size in tenths of a millimetre for size code 'Q'), 'AA' from level
// 0x01020006 for codes 1-4, and the page's job-information entry.
int BeginSheet(RenderPdev* record, LONG orientationCode, LONG width, LONG height, BYTE colourMode, BYTE source,
               BYTE sizeCode);
int RecordOrBeginSheet(RenderPdev* record, BYTE colourMode, BYTE source, BYTE sizeCode, LONG width, LONG height,
                       LONG orientationCode);
int RecordOrEndPage(RenderPdev* record);
int RecordOrEndSheet(RenderPdev* record);
// The clip reset of a sheet placement: a kind-4 record while the group records transform records,
// else 'AR'.
int EndSheetTransform(RenderPdev* record);
// Nothing (0) unless the job is open, its output started and a sheet is open.
int SetPageTransform(RenderPdev* record, const float matrix[6]);

int SendSheetDuplex(RenderPdev* record, LONG sidesCode);
int SendEndJob(RenderPdev* record);
int SendJobStart(RenderPdev* record);
int SendSheetChange(RenderPdev* record);
int SendPageMarker(RenderPdev* record, BYTE marker);
int SendResolutionValue(RenderPdev* record, SHORT value);
// 'FF' and 'AI' from the job's two page flags; nothing when either is -1.
int SendPageFlags(RenderPdev* record);
int SendFormOverlay(RenderPdev* record);
int SendFormRegistration(RenderPdev* record);
int SendEndFormRegistration(RenderPdev* record);
int PlaceFormOverlay(RenderPdev* record);
int SendPageMatrix(RenderPdev* record, const float matrix[6]);
// Raw bytes of the job stream.
int SendRaw(RenderPdev* record, const void* data, DWORD length);

// Attribute 14 when attribute 386 is 1, else attribute 348; 200 for 0 or without a record.
LONG GetDefaultResolution(const RenderPdev* record);
int HasCapability(const RenderPdev* record, DWORD capability, BOOL* out);
// The code byte of the device data's paper-source record (type 32770) for `sourceId`.
int GetPaperSourceCode(RenderPdev* record, WORD sourceId, BYTE* code);

// The paper size code of the page's paper record and, for the custom code 'Q', the size in tenths
// of a millimetre; -1 when the record has a size range but another code.
int GetPaperSizeCode(RenderPdev* record, BYTE* code, LONG* width, LONG* height);


// Frees the writer, the image spool, the job-information record and the compression library, and
// forgets the sheet of the last 'FC'; the job-monitor record, when one was set, is discarded.
int ReleaseJobResources(RenderPdev* record);

// The page's clip: nothing sent yet, and the first clip of the page resets the device's first.
void ResetPageClipState(RenderPdev* record);

// The job-monitor seam, the job-monitor library by default (job_monitor.h); a test may put its own
// in place. Without a record set (handle 0) neither call does anything.
struct JobMonitorOps {
  int (*send)(DWORD handle);     // 1 on success
  void (*discard)(DWORD handle);
};
const JobMonitorOps* SetJobMonitorOps(const JobMonitorOps* ops);
int SendJobMonitorRecord(RenderPdev* record);
void DiscardJobMonitorRecord(RenderPdev* record);
