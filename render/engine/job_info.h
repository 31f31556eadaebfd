// The job-information comment of the trailer: what the job was, told to the device as
// "@PJL COMMENT QVJOBINFO " lines after the last page. Page entries gather while the job runs (one
// per physical page header), the job items are filled just before the trailer, and the lines go out
// in chunks that never split a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render/engine/render_pdev.h"

inline constexpr uint32_t kJobInfoItems = 26;
inline constexpr uint32_t kJobInfoChunkSize = 513;
inline constexpr uint32_t kJobInfoFirstPages = 100;  // page entries made room for at the start

struct PageInfoEntry {
  int32_t mode;     // index into the page mode texts
  int32_t colours;  // shown only for COLOR
  int32_t inTray;
  int32_t duplex;
  int32_t unused[2];
  char size[16];  // "215.9X279.4"; "*" first for a custom size
};

// Item numbers 1-26 of the comment; 27-31 the page sub-items.
struct JobInfoSummary {
  std::vector<PageInfoEntry> pages;
  int32_t pdlIndex = 0;
  std::string pdlVersion;
  int32_t jobType = 0, storedJobType = 0, jobCopies = 0, pageCopies = 0, duplexType = 0, nup = 0, poster = 0,
          bookletType = 0, bookletThreshold = 0, pageOrder = 0, slipSheet = 0, tonerSave = 0;
  uint32_t physicalPages = 0, logicalPages = 0, estimatedSheets = 0;
  std::string lineEnd = "\n";
  bool present[34] = {};
  uint32_t nextItem = 0, nextPage = 0, pageCount = 0;
};

// Creates the record's summary, or empties the one it has: 0, or -1 without memory.
int CreateJobInfo(RenderPdev* record);
void FreeJobInfo(RenderPdev* record);
// A page entry for the physical page being begun; `customSize` when its size code is 'Q'. A
// form-registration job keeps only its first. -1 without a summary or memory.
int AddPageInfo(RenderPdev* record, bool customSize);
// The job items from the job's settings, geometry and counters.
int FillJobInfo(RenderPdev* record);
// As many whole lines as fit `capacity` bytes of `buffer`; their length. `outMore` is 1 while lines
// remain: the next call goes on with the line that did not fit.
uint32_t WriteJobInfoChunk(JobInfoSummary* summary, char* buffer, uint32_t capacity, int* outMore);
// After 'EB': the universal exit, the comment lines in chunks of at most 513 bytes, "@PJL EOJ" and
// a line feed. -1 on a failed write, or on a line that no chunk can hold.
int WriteJobTrailer(RenderPdev* record);
