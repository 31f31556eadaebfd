// The spine of a render job: when the job opens, when output starts, when sheets and logical pages
// begin and end, the framing around the drawing, and how the job ends or is aborted. Nothing goes to
// the spooler before the first page really starts; then the job-control block, the version lines,
// 'EA', 'FA' and the job log come first, and the job ends with "EndJob", 'EB' and the trailer.
//
// Every operation takes the record and answers 0, or -1 on failure (a missing record, an aborted
// job or one that is not open included). A failed page start, page end or output start aborts the
// job: later page and drawing calls then fail at once and the job's end only cleans up.
#pragma once

#include <string_view>

#include "render/engine/imposition.h"
#include "render/engine/render_pdev.h"

// Job-log events of WriteJobLogEvent.
enum JobLogEvent : int {
  kLogStartPage = 1,
  kLogEndPhysical = 2,
  kLogEndLogical = 3,
  kLogEndJob = 4,
  kLogEndJobInsidePage = 6,
  kLogEndJobLeftNup = 7,
  kLogSkipBackFace = 8,
};
// Job-log comment flags.
inline constexpr DWORD kLogStartClock = 1;
inline constexpr DWORD kLogElapsed = 2;
inline constexpr DWORD kLogTimestamp = 4;

int PrepareJobSettings(RenderPdev* record, HANDLE printer);
int BeginJobOutput(RenderPdev* record, const char16_t* documentName, const char16_t* outputFileName);
// Every drawing entry's first step: ends an inserted image still waiting for pieces (what is drawn
// now would land inside its data), then starts the page when it is not open yet. 0, or -1.
int EnsurePageStarted(RenderPdev* record);
// EnsurePageStarted without ending the running inserted image: for the image's own pieces.
int StartPageForDrawing(RenderPdev* record);
int StartJobOutput(RenderPdev* record);
int WriteJobPrologue(RenderPdev* record, int destinationIndex);
int BeginPhysicalPage(RenderPdev* record);
int BeginLogicalPage(RenderPdev* record);
// The matrix of the logical page in its place on the sheet (its cell), or its own identity matrix
// when its group places it on replay.
int LogicalPageMatrix(RenderPdev* record, qv::render::Matrix* out);
int EndLogicalPage(RenderPdev* record);
int EndPhysicalPage(RenderPdev* record);
int SkipDuplexBackFace(RenderPdev* record, bool force);
// The same for a front face printed from `source` (the sheet before, when this one changes tray).
int SkipDuplexBackFaceFrom(RenderPdev* record, bool force, WORD source);
int EndPageOutput(RenderPdev* record);
// Ends the pages still open, finishes the stream and closes the sink. Past the open pages every
// step runs; -1 when any failed (the trailer or the sink's last bytes lost included), and then no
// job-monitor notification is sent.
int EndJobOutput(RenderPdev* record);
int AbortJobOutput(RenderPdev* record);
int FinishJobStream(RenderPdev* record);
int WriteJobLogEvent(RenderPdev* record, int event);
// `text` in the ANSI code page; at most 260 bytes of it are kept.
int WriteJobLogComment(RenderPdev* record, std::string_view text, DWORD flags);
