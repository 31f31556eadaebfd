/*
 * Collects what a job printed into one summary on the record and turns it into the comment lines
 * and end-of-job mark that close the stream. The summary is created at the job's start, gains
 * entries as physical pages begin, and gets its job-wide values just before the trailer. Settings
 * are reduced to small numbers that index text tables, and a number outside its table drops the
 * line. Writing is resumable: the summary itself holds the position, so lines can leave through a
 * small fixed buffer.
 */
#include "render/engine/job_info.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "render/engine/render_pdev.h"

namespace {

constexpr const char* kPrefix = "@PJL COMMENT QVJOBINFO ";
// These two are arrays, not pointers, so that WriteJobTrailer can take their length as sizeof
// minus 1, without the closing NUL.
constexpr const char kUniversalExit[] = "\x1B%-12345X";
constexpr const char kEndOfJob[] = "@PJL EOJ\n";

constexpr const char* kPdl[] = {"UNKNOWN", "BRIVO", "POSTSCRIPT", "PCLXL"};
constexpr const char* kJobType[] = {"PRINT", "DIRECTFAX", "INTERNETFAX", "FORMREGISTRATION"};
constexpr const char* kStoredJobType[] = {"IMMEDIATE", "SECURITY", "PROOF", "DELAY", "QUICKCOPY", "PERSONALBOX"};
constexpr const char* kDuplex[] = {"SIMPLEX", "DUPLEX", "TUMBLE"};
constexpr const char* kBooklet[] = {"NOBOOKLET", "NONEDIVIDE", "AUTODIVIDE", "MANUALDIVIDE"};
constexpr const char* kPageOrder[] = {"1TON", "NTO1"};
constexpr const char* kSlipSheet[] = {"NOSLIPSHEET", "EMPTY", "COPY"};
constexpr const char* kTonerSave[] = {"OFF", "ON"};
constexpr const char* kPageMode[] = {"UNKNOWN", "COLOR", "MONOCHROME", "EMPTY"};

// Null for an index outside the table, which callers turn into no line at all: with the three
// duplex texts, 2 gives TUMBLE while 3 and -1 give null.
template <std::size_t N>
const char* Text(const char* const (&table)[N], int32_t index) {
  return index >= 0 && static_cast<std::size_t>(index) < N ? table[index] : nullptr;
}

// Must stay the position of EMPTY in kPageMode; WriteJobInfoChunk also uses it to leave such pages
// out of the physical count.
constexpr int32_t kModeEmpty = 3;

// The text of item `item` (page entry `page` for item 24); empty when the item makes no line.
std::string ItemText(const JobInfoSummary& s, uint32_t item, uint32_t page) {
  // snprintf cuts each formatted piece to 159 characters. The limit is per piece, since the buffer
  // is copied into a string before its next use; a page line joins several pieces.
  char text[160];
  auto format = [&](const char* pattern, auto... values) {
    std::snprintf(text, sizeof text, pattern, values...);
    return std::string(text);
  };
  auto named = [&](const char* pattern, const char* value) { return value ? format(pattern, value) : std::string(); };
  switch (item) {
    case 1: return "VERSION=1.2.0";
    case 2: return "BEGIN";
    case 3: return Text(kPdl, s.pdlIndex) ? format("PDLTYPE=PDL[%s]:VERSION[%s]", kPdl[s.pdlIndex], s.pdlVersion.c_str())
                                          : std::string();
    case 4: return named("JOBTYPE=%s", Text(kJobType, s.jobType));
    case 5: return named("STOREDJOBTYPE=%s", Text(kStoredJobType, s.storedJobType));
    case 6: return s.jobCopies >= 1 ? format("JOBCOPIES=%d", s.jobCopies) : std::string();
    case 7: return s.pageCopies >= 1 ? format("PAGECOPIES=%d", s.pageCopies) : std::string();
    case 8: return named("DUPLEXTYPE=%s", Text(kDuplex, s.duplexType));
    case 9: return s.nup >= 1 ? format("NUP=%d", s.nup) : std::string();
    case 10: return s.poster >= 1 ? format("POSTER=%d", s.poster) : std::string();
    case 11: {
      const char* type = Text(kBooklet, s.bookletType);
      if (!type) return {};
      if (s.bookletType < 2) return format("BOOKLETTYPE=TYPE[%s]", type);
      // A divided booklet needs its threshold.
      return s.bookletThreshold >= 1 ? format("BOOKLETTYPE=TYPE[%s]:THRESHOLD[%d]", type, s.bookletThreshold)
                                     : std::string();
    }
    case 13: return named("PAGEORDER=%s", Text(kPageOrder, s.pageOrder));
    case 17: return named("SLIPSHEET=%s", Text(kSlipSheet, s.slipSheet));
    case 18: return named("TONERSAVE=%s", Text(kTonerSave, s.tonerSave));
    case 19: return format("PHYSICALPAGES=%lu", static_cast<unsigned long>(s.physicalPages));
    case 20: return format("LOGICALPAGES=%lu", static_cast<unsigned long>(s.logicalPages));
    case 21: return format("ESTIMATEDSHEETS=%lu", static_cast<unsigned long>(s.estimatedSheets));
    case 23: return "PAGEINFOBEGIN";
    case 24: {
      // No range check here: WriteJobInfoChunk asks for item 24 only while the page number is
      // below its page count.
      const PageInfoEntry& e = s.pages[page];
      const char* mode = Text(kPageMode, e.mode);
      const char* duplex = Text(kDuplex, e.duplex);
      if (!mode || !duplex) return {};
      std::string line = "PAGEINFO=";
      if (e.size[0]) line += format("SIZE[%s]:", e.size);
      line += format("MODE[%s]:", mode);
      // A COLOR page of a job without the two-colour setting carries 0 and still prints COLORS[0];
      // only a negative count hides the field.
      if (e.mode == 1 && e.colours >= 0) line += format("COLORS[%d]:", e.colours);
      line += format("INTRAY[%u]:", static_cast<unsigned>(e.inTray));
      return line + format("DUPLEX[%s]", duplex);
    }
    case 25: return "PAGEINFOEND";
    case 26: return "END";
    default: return {};
  }
}

int32_t InputTray(WORD source) {
  switch (source) {
    case 7: return 0;
    case 1: case 272: return 1;
    case 3: case 271: return 2;
    case 2: case 261: return 3;
    case 257: case 262: return 4;
    case 4: case 260: case 277: return 5;
    case 273: case 274: case 275: case 283: return 6;
    case 268: case 276: return 7;
    case 264: return 8;
    case 265: return 201;
    case 266: return 202;
    case 267: return 203;
    default: return 32768;
  }
}

// The stored-job type line's index for a job type.
int32_t StoredJobType(int32_t printType) {
  switch (printType) {
    case qv::render::kPrintTypeSecure: return 1;
    case qv::render::kPrintTypeSample: return 2;
    case qv::render::kPrintTypeSaveToMailBox: return 5;
    case qv::render::kPrintTypeDelayed: return 3;
    default: return 0;
  }
}

}  // namespace

int CreateJobInfo(RenderPdev* record) {
  if (!record) return -1;
  if (record->output.jobInfo) {
    *record->output.jobInfo = JobInfoSummary{};
  } else {
    record->output.jobInfo = new (std::nothrow) JobInfoSummary;
    if (!record->output.jobInfo) return -1;
  }
  JobInfoSummary& s = *record->output.jobInfo;
  try {
    // On a failed reservation the summary stays attached to the record, so FreeJobInfo still has
    // to release it.
    s.pages.reserve(kJobInfoFirstPages);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  s.present[1] = s.present[2] = s.present[26] = true;
  return 0;
}

void FreeJobInfo(RenderPdev* record) {
  if (!record) return;
  delete record->output.jobInfo;
  record->output.jobInfo = nullptr;
}

int AddPageInfo(RenderPdev* record, bool customSize) {
  if (!record || !record->output.jobInfo) return -1;
  JobInfoSummary& s = *record->output.jobInfo;
  const qv::render::JobSettings& job = record->jobSettings;
  if (job.formRegistration == 1 && !s.pages.empty()) return 0;
  const PageJobState& state = record->state;
  PageInfoEntry e{};
  // Smaller side first, each as millimetres with one decimal.
  LONG a = record->pageGeometry.sheetSize[0], b = record->pageGeometry.sheetSize[1];
  if (a > b) std::swap(a, b);
  // The size is held in tenths: 2794 by 2159 is swapped to 2159 by 2794 and gives 215.9X279.4,
  // since 2159 / 10 is 215 and 2159 % 10 is 9.
  std::snprintf(e.size, sizeof e.size, customSize ? "*%d.%dX%d.%d" : "%d.%dX%d.%d", static_cast<int>(a / 10),
                static_cast<int>(a % 10), static_cast<int>(b / 10), static_cast<int>(b % 10));
  if (state.pageContent == 0) {
    e.mode = kModeEmpty;
  } else {
    switch (job.colourMode) {
      case 2: e.mode = 1; break;
      case 1: e.mode = 2; break;
      case 0: e.mode = state.pageColourMode == 2 && state.pageContent != 1 ? 1 : 2; break;
      default: e.mode = 0;
    }
  }
  e.colours = job.twoColour && e.mode == 1 ? state.colourCount : 0;
  e.inTray = InputTray(state.paperSourceId);
  // A booklet is TUMBLE whatever the page says. With per-page duplex, state 2 becomes 1 (DUPLEX),
  // 3 becomes 2 (TUMBLE) and anything else 0.
  if (job.booklet) e.duplex = 2;
  else if (job.perPageDuplex) e.duplex = state.duplexState == 2 ? 1 : state.duplexState == 3 ? 2 : 0;
  else {
    const LONG binding = record->pageGeometry.duplexBinding;
    e.duplex = binding == kBindingShortEdge ? 2 : binding == kBindingLongEdge ? 1 : 0;
  }
  // The entries grow by doubling: a fixed step of 100 copied every entry at each step, so each page
  // of a long job cost more than the one before.
  try {
    s.pages.push_back(e);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

// The sheet count must already include the last sheet: EndJobOutput and EndReplayedJobOutput add
// it before this runs. Values are assigned afresh, so a repeated call does not add up.
int FillJobInfo(RenderPdev* record) {
  if (!record || !record->output.jobInfo) return -1;
  JobInfoSummary& s = *record->output.jobInfo;
  const qv::render::JobSettings& job = record->jobSettings;
  const PageJobState& state = record->state;
  // Three bytes of the packed version are shown and the top one is dropped: 0x01010902 becomes
  // 1.9.2.
  const uint32_t v = job.qntVersion;
  char version[64];
  std::snprintf(version, sizeof version, "%d.%d.%d", static_cast<int>((v >> 16) & 0xFF),
                static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF));
  s.pdlIndex = 1;
  s.pdlVersion = version;
  const bool fax = DirectFaxActive(record);
  s.jobType = job.formRegistration == 1 ? 3 : fax && record->directFax.deviceMode != 1 ? 1 : 0;
  // A fax held for sending later is a delayed job, whatever the job type says.
  s.storedJobType = StoredJobType(fax && record->directFax.delayed ? qv::render::kPrintTypeDelayed : job.printType);
  // The copy count goes to one of the two lines and the other says 1. Three collated copies give
  // JOBCOPIES=3 and PAGECOPIES=1, uncollated ones the reverse unless the job is a sample print;
  // with driverCopies both are 1.
  const bool jobCopies = job.collate || job.printType == qv::render::kPrintTypeSample;
  s.jobCopies = !job.driverCopies && jobCopies ? job.copies : 1;
  s.pageCopies = !job.driverCopies && !jobCopies ? job.copies : 1;
  // Worked out once, by the page layout's set-up (simplex for posters, booklets and box prints).
  const LONG binding = record->pageGeometry.duplexBinding;
  s.duplexType = job.booklet || binding == kBindingShortEdge ? 2 : binding == kBindingLongEdge ? 1 : 0;
  // The sheet's own layout: a poster keeps the N-up setting but prints one page a sheet.
  s.nup = std::max<LONG>(record->pageGeometry.pagesPerSheet, 1);
  s.poster = job.poster ? job.posterColumns * job.posterRows : 1;
  // Bindings 0, 1 and 2 become types 1, 2 and 3, leaving 0 for no booklet. Another binding becomes
  // -1, which Text refuses, so BOOKLETTYPE is left out.
  if (!job.booklet) s.bookletType = 0;
  else s.bookletType = job.bookletBinding == 0 ? 1 : job.bookletBinding == 1 ? 2 : job.bookletBinding == 2 ? 3 : -1;
  s.bookletThreshold = job.bookletSheetsPerSet;
  s.pageOrder = job.reverseOrder ? 1 : 0;
  s.slipSheet = job.slipSheet == 1 || job.slipSheet == 2 ? job.slipSheet : 0;
  s.tonerSave = static_cast<int32_t>(job.tonerSave);
  s.logicalPages = state.logicalPageCount;
  // EndLogicalPage stops counting at 0xFFFF and clears the valid mark; LOGICALPAGES is then left
  // out rather than given too low.
  s.present[20] = state.logicalPageCountValid != 0;
  const uint32_t copies = job.copies > 0 ? static_cast<uint32_t>(job.copies) : 1;
  // Four booklet faces share a sheet, rounded up: 5 faces give (5 + 3) / 4 = 2 sheets, so 3 copies
  // give 6. A poster instead multiplies its sheets by the tiles.
  if (job.booklet) s.estimatedSheets = copies * ((state.faceCount + 3) / 4);
  else if (job.poster) s.estimatedSheets = copies * job.posterColumns * job.posterRows * state.sheetCount;
  else if (job.formRegistration == 1) s.estimatedSheets = 0;
  // The cover sheet goes with each fax the destinations make; without any, the job prints as a copy job.
  else if (fax && record->directFax.destinations && record->directFax.deviceMode != 1)
    s.estimatedSheets = state.sheetCount + 1;
  else s.estimatedSheets = copies * state.sheetCount;
  for (uint32_t item : {3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 13u, 17u, 18u, 21u}) s.present[item] = true;
  return 0;
}

uint32_t WriteJobInfoChunk(JobInfoSummary* s, char* buffer, uint32_t capacity, int* outMore) {
  if (outMore) *outMore = 0;
  if (!s || !buffer) return 0;
  // Position 0 means a fresh start. The page count is fixed here, so an entry added between two
  // chunks would not be written.
  if (s->nextItem == 0) {
    s->pageCount = static_cast<uint32_t>(s->pages.size());
    s->physicalPages = 0;
    for (const PageInfoEntry& e : s->pages)
      if (e.mode != kModeEmpty) ++s->physicalPages;
    const bool pages = s->pageCount > 0;
    // Without page entries the PHYSICALPAGES line and the whole page block, its begin and end
    // lines included, are left out.
    s->present[19] = s->present[23] = s->present[24] = s->present[25] = pages;
    s->nextItem = 1;
    s->nextPage = 0;
  }
  uint32_t used = 0;
  for (; s->nextItem <= kJobInfoItems; ++s->nextItem) {
    if (!s->present[s->nextItem]) continue;
    for (;;) {
      const bool pageLine = s->nextItem == 24;
      if (pageLine && s->nextPage >= s->pageCount) break;
      const std::string text = ItemText(*s, s->nextItem, s->nextPage);
      if (!text.empty()) {
        const std::string line = kPrefix + text + s->lineEnd;
        // The position is left on the line that does not fit: with 480 bytes used, a 40-byte line
        // makes 520, more than 513, so 480 is returned and the next call formats that line again.
        if (used + line.size() > capacity) {
          if (outMore) *outMore = 1;
          return used;
        }
        std::memcpy(buffer + used, line.data(), line.size());
        used += static_cast<uint32_t>(line.size());
      }
      if (!pageLine) break;
      ++s->nextPage;
    }
  }
  // Rewinding lets the same summary be written again from its first line, for another stream of
  // the job.
  s->nextItem = 0;
  s->nextPage = 0;
  return used;
}

int WriteJobTrailer(RenderPdev* record) {
  if (!record || !record->output.sink) return -1;
  OutputSink* sink = record->output.sink;
  if (SinkWrite(sink, sizeof kUniversalExit - 1, kUniversalExit) < 0) return -1;
  if (JobInfoSummary* s = record->output.jobInfo) {
    char chunk[kJobInfoChunkSize];
    int more = 1;
    while (more) {
      const uint32_t length = WriteJobInfoChunk(s, chunk, sizeof chunk, &more);
      // A line longer than a whole chunk would be asked for again and again.
      if (more && length == 0) {
        // Rewound so that a later call would begin at item 1, not at the line that did not fit.
        s->nextItem = s->nextPage = 0;
        return -1;
      }
      if (length && SinkWrite(sink, length, chunk) < 0) return -1;
    }
  }
  return SinkWrite(sink, sizeof kEndOfJob - 1, kEndOfJob) < 0 ? -1 : 0;
}
