// The page pipeline: the job's page set-up, the page groups a sheet is recorded in, and the replay
// drivers that print the recorded pages in the order and places the job needs.
#include "render/engine/page_pipeline.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "platform/user/debug_output.h"
#include "render/engine/colour_pipeline.h"
#include "render/engine/group_replay.h"
#include "render/engine/page_framing.h"
#include "render/engine/paper_records.h"
#include "render/engine/render_engine.h"
#include "render/engine/sheet_layout.h"

void ForceDeferredForSheetDraw(qv::render::JobSettings& job) {
  if ((job.sheetDrawFront && job.sheetDrawFlag) || (job.sheetDrawBack && job.sheetDrawValue)) job.deferredPages = 1;
}

namespace {

// A GlobalAlloc copy of `bytes` into `*block` (null for none), the old one freed; false without memory.
bool ReplaceDataBlock(const std::vector<uint8_t>& bytes, BYTE** block, DWORD* size) {
  BYTE* copy = nullptr;
  if (!bytes.empty()) {
    copy = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, bytes.size()));
    if (!copy) return false;
    std::memcpy(copy, bytes.data(), bytes.size());
  }
  if (*block) GlobalFree(*block);
  *block = copy;
  *size = static_cast<DWORD>(bytes.size());
  return true;
}

}  // namespace

int TakeDocumentDataBlocks(RenderPdev* record) {
  if (!record) return -1;
  qv::render::IRenderDevice* device = record->owner ? record->owner->device : nullptr;
  const std::optional<qv::render::DocumentBlocks> blocks = device ? device->GetDocumentBlocks() : std::nullopt;
  // The job user strings come with the blocks; a security-marking job hands them back at its end.
  if (const auto strings = device ? device->GetJobUserStrings() : std::nullopt) record->jobUserStrings = *strings;
  // No document information: the record holds what the application gave by escape for this
  // document, or nothing (the end of the previous job let go of its blocks).
  if (!blocks) return 0;
  PrivateEscapeState& s = record->privateEscapes;
  // This document's blocks replace an earlier document's; the application's marking block stands.
  if (!ReplaceDataBlock(blocks->first, &s.firstDataBlock, &s.firstDataBlockSize)) return -1;
  if (!s.dataBlockFromApplication && !ReplaceDataBlock(blocks->second, &s.dataBlock, &s.dataBlockSize)) return -1;
  const bool anyBlock = !blocks->first.empty() || !blocks->second.empty();
  record->jobSettings.documentValueA = anyBlock ? blocks->values[0] : 0;
  record->jobSettings.documentValueB = anyBlock ? blocks->values[1] : 0;
  return 0;
}

int SetUpJobPages(RenderPdev* record) {
  if (!record) return -1;
  if (ApplyEscapeOverrides(record) != 0) return -1;
  qv::render::IRenderDevice* device = record->owner ? record->owner->device : nullptr;
  // The job's own job-user record, unless the application gave one by escape: that one stands.
  // Read whole into a buffer first, so a failed read leaves the record as it was.
  PrivateEscapeState& escapes = record->privateEscapes;
  BYTE jobUser[kAccountRecordSize];
  if (!escapes.jobUserStored && device && device->GetJobUserItem(kAccountRecordSize, jobUser))
    std::memcpy(escapes.jobUser, jobUser, kAccountRecordSize);
  if (TakeDocumentDataBlocks(record) != 0) return -1;
  // A marking block (the document's, or the application's by escape 0x1078) asks for the
  // security-marking pass: the settings are computed with attribute 1339 forced on, and the
  // attribute is given back after.
  const bool marking = record->privateEscapes.dataBlock != nullptr && device;
  if (marking && !device->SetDeviceAttribute(1339, 1)) return -1;
  const int32_t filled = qv::render::FillJobSettings(record->jobSettings, device);
  if (marking) device->ClearDeviceAttribute(1339);
  if (filled != 0) return -1;
  // The fill does not know the sheet-draw request: it is applied again over the new settings.
  ForceDeferredForSheetDraw(record->jobSettings);
  if (SetUpPageGeometry(record) != 0) return -1;
  PageJobState& state = record->state;
  state.pageContent = 2;
  state.sheetCount = 0;
  state.faceCount = 0;
  state.logicalPageCount = 0;
  state.sideNumber = 1;
  state.replayedSheets = 0;
  state.logicalPageCountValid = 1;
  if (ComputeOrientationCode(record, true) != 0) return -1;
  // Last, so the colour steps follow the colour mode the application's overrides chose. -3 and -4
  // are the user's Cancel on the profile warning, which is no failure of the job's settings.
  const int colour = CreateJobColourPipeline(record);
  if (colour == -3 || colour == -4) return kJobSetUpCancelled;
  return colour == 0 ? 0 : -1;
}

namespace {

// The sheet's tray by the device's source attributes; `cancelsCover` when that tray leaves no room
// for a printed front cover (only the automatic choice feeds covers from their own tray).
WORD SheetPaperSource(const RenderPdev* record, bool* cancelsCover) {
  *cancelsCover = false;
  int32_t source = 0;
  if (EngineAttribute(record, 457, qv::render::kAttrByte, 1) == 2) {
    source = EngineAttribute(record, 265, qv::render::kAttrShort, 2);
    if (source == 258) {
      source = EngineAttribute(record, 13, qv::render::kAttrShort, 2);
      *cancelsCover = true;
    }
  } else {
    source = EngineAttribute(record, 13, qv::render::kAttrShort, 2);
    if (source == 15) source = EngineAttribute(record, 265, qv::render::kAttrShort, 2);
    else *cancelsCover = true;
  }
  return static_cast<WORD>(source < 0 ? 7 : source);
}

// A paper sized by its tray: when the page's paper is no longer the one the saved block describes,
// the saved block follows it, provided the paper record is one of the device's own (it carries a
// flag word); a stand-in for the default paper keeps the block it had.
void RenewSavedPaper(RenderPdev* record) {
  RenderPageGeometry& g = record->pageGeometry;
  const PaperBlock renewed = qv::render::SavedPaperBlockOf(g.paper);
  if (std::memcmp(&renewed, &g.savedPaper, sizeof renewed) == 0) return;
  if (IsPaperFlagSet(static_cast<const DddObject*>(record->pagePaper.paperObject))) g.savedPaper = renewed;
}

// The job stops before any page is written, so the reason a layout was refused goes to the
// debugger, where the application's developer (and qvhost) reads it.
void SayLayoutRefusal(const char* reason) {
  if (!reason) return;
  const std::string text = std::string("qvrender: page layout refused: ") + reason + "\n";
  OutputDebugStringW(std::u16string(text.begin(), text.end()).c_str());
}

// The saved block is the tray's paper: the output paper that attribute 262 names (the document
// scaled onto it), or, with 262 saying "the page's own size" (267), the page's paper under that id,
// which the rotation decision then reads as the page's. The flag marks a fixed size of the device's
// own papers (a flag word, no size range). A tray paper whose sizes cannot be read leaves the page's.
void SetUpSavedPaper(RenderPdev* record, WORD pageId) {
  RenderPageGeometry& g = record->pageGeometry;
  const int32_t output = EngineAttribute(record, 262, qv::render::kAttrEnum, 2);
  const bool ownPaper = output > 0 && output != qv::render::kTrayPaperSizeId && output <= 0xFFFF;
  const RenderPaperRecord& tray = ownPaper ? record->outputPaper : record->pagePaper;
  const auto* object = static_cast<const DddObject*>(tray.paperObject);
  const DWORD flag = IsPaperFlagSet(object) && !IsPaperSizeRange(object) ? 1 : 0;
  const WORD id = output > 0 && output <= 0xFFFF ? static_cast<WORD>(output) : pageId;
  const bool edgeToEdge = record->jobSettings.edgeToEdge && id != 256;
  PaperBlock saved{};
  if (qv::render::TrayPaperBlock(tray, id, g.orientation != 0, edgeToEdge, flag, &saved) == 0) g.savedPaper = saved;
}

}  // namespace

int SetUpPageGeometry(RenderPdev* record) {
  if (!record) return -1;
  RenderPageGeometry& g = record->pageGeometry;
  const int32_t dpi = EngineAttribute(record, 20, qv::render::kAttrShort, 2);
  g.resolutionX = g.resolutionY = dpi < 1 ? 600 : dpi;
  const RenderPaperRecord& paper = record->pagePaper;
  if (paper.width <= 0 || paper.height <= 0) return -1;
  g.sheetSize[0] = qv::render::InternalUnitsToTenthMm(paper.width);
  g.sheetSize[1] = qv::render::InternalUnitsToTenthMm(paper.height);
  const WORD paperId = record->currentDevmode ? static_cast<WORD>(record->currentDevmode->dmPaperSize) : 0;
  // The margin block is there when the user's margins were read (they name their paper).
  const RenderUserMargins& margins = record->userMargins;
  const bool marginBlock = margins.paperId != 0 || margins.dmPaperSize != 0;
  const char* refusal = nullptr;
  if (qv::render::FillImposition(g, paper, paperId, record->jobSettings,
                                 record->owner ? record->owner->device : nullptr, marginBlock ? &margins : nullptr,
                                 &refusal) != 0) {
    SayLayoutRefusal(refusal);
    return -1;
  }
  SetUpSavedPaper(record, paperId);
  g.rotated = g.orientation ? TRUE : FALSE;
  // The stamps' page record: the printable area as the page's drawing sees it (the paper record is
  // upright, a landscape page is drawn across it), and the sheet's, whose pairs the page-area escape
  // exchanges for a turned page itself.
  const LONG printableWidth = paper.imageable[2] - paper.imageable[0];
  const LONG printableHeight = paper.imageable[3] - paper.imageable[1];
  const LONG pageRect[4] = {0, 0, g.rotated ? printableHeight : printableWidth,
                            g.rotated ? printableWidth : printableHeight};
  const LONG sheetRect[4] = {0, 0, printableWidth, printableHeight};
  std::copy(pageRect, pageRect + 4, g.pageRect);
  std::copy(sheetRect, sheetRect + 4, g.secondRect);
  PageJobState& state = record->state;
  bool cancelsCover = false;
  state.paperSourceId = SheetPaperSource(record, &cancelsCover);
  if (cancelsCover && record->jobSettings.coverMode == 1) record->jobSettings.coverMode = 0;
  const int32_t duplex = EngineAttribute(record, 16, qv::render::kAttrShort, 2);
  state.duplexState = duplex == 2 || duplex == 3 ? duplex : 1;
  return 0;
}

int OrientationCode(const RenderPageGeometry& g, int current, bool setUp) {
  if (g.booklet) {
    if (!setUp) return current;
    const bool landscape = (g.bookletNup ? g.effectiveNupOrientation : g.orientation) != 0;
    if (g.bookletBindingSide == 1) return landscape ? 2 : 3;
    if (g.bookletBindingSide == 2) return landscape ? 1 : 4;
    return 0;
  }
  if (g.pagesPerSheet <= 1) {
    if (g.posterColumns == 2 && g.posterRows == 1) return g.orientation ? 1 : 3;
    return g.orientation ? 3 : 1;
  }
  if (!setUp) return current;
  return g.effectiveNupOrientation ? 3 : 1;
}

int ComputeOrientationCode(RenderPdev* record, bool setUp) {
  if (!record) return -1;
  record->state.orientationCode = OrientationCode(record->pageGeometry, record->state.orientationCode, setUp);
  return 0;
}

int CheckPageSetup(RenderPdev* record, bool* changed, bool* coverChanged, bool* duplexChanged) {
  if (!record || !changed || !coverChanged || !duplexChanged) return -1;
  *changed = *coverChanged = *duplexChanged = false;
  PageJobState& state = record->state;
  qv::render::JobSettings& job = record->jobSettings;
  const int32_t coverBefore = job.coverMode;
  const bool firstSheet = state.faceCount == 0;
  bool cancelsCover = false;
  WORD source = SheetPaperSource(record, &cancelsCover);
  if (cancelsCover && job.coverMode == 1) job.coverMode = 0;
  if (firstSheet) {
    state.firstSheetSource = source;
    // A cover whose paper cannot take a back face leaves the first page alone on its sheet.
    if (job.coverMode == 1 && IsDuplexAllowed(record, &record->pagePaper, job.coverTray) != 1) job.separateCover = 1;
  } else if (job.booklet || job.pagesPerSheet > 1) {
    // Imposed sheets all come from the first sheet's tray.
    source = state.firstSheetSource;
  }
  if (job.coverMode == 1 && !job.booklet) {
    const WORD face = state.faceCount;
    const bool coverFace = job.sides == 2 ? face == 0 || (face == 1 && !job.separateCover) : face == 0;
    if (coverFace) source = job.coverTray;
    else job.coverMode = 0;
    // A tray-sized cover's back face follows the automatic tray when the device picks it.
    if (coverFace && job.trayPaperSize && job.sides == 2 && face == 1 &&
        EngineAttribute(record, 265, qv::render::kAttrShort, 2) == 7)
      source = 7;
  }
  if (job.trayPaperSize) RenewSavedPaper(record);
  *coverChanged = job.coverMode != coverBefore || (job.trayPaperSize && source == 7 && coverBefore == 1);
  *changed = source != state.paperSourceId;
  state.paperSourceId = source;
  if (job.perPageDuplex) {
    const int32_t value = EngineAttribute(record, 16, qv::render::kAttrShort, 2);
    const LONG duplex = value == 2 || value == 3 ? value : 1;
    if (duplex != state.duplexState) {
      state.duplexState = duplex;
      job.sides = duplex == 1 ? 1 : 2;
      *duplexChanged = true;
    }
  }
  return 0;
}

using qv::render::JobSettings;

namespace {

constexpr DWORD kGroupKinds = 0x3E;
constexpr DWORD kKeepOpenToSheetEnd = 0x02;
constexpr WORD kJobRangeCapacity = 80;

bool RangeOpen(const RenderPdev* record) { return record->state.recordMode & kRecordRangeOpen; }
bool GroupOpen(const RenderPdev* record) { return record->state.recordMode & kRecordGroupOpen; }

// The job's own range (deferred pages, booklets) is opened once, at its first group.
int EnsureJobRange(RenderPdev* record) {
  if (RangeOpen(record)) return 0;
  // A booklet printed set by set goes on with the page after the last set.
  const DWORD next = DWORD{record->state.rangeFirst} + record->state.rangeCount;
  if (next > 0xFFFF) return -1;
  return BeginRange(record, static_cast<WORD>(next), kJobRangeCapacity);
}

void StoreColourSet(const PageColourSet& set, uint8_t out[kSlotColourSetSize]) {
  qv::StoreLE<DWORD>(out, set.collecting);
  qv::StoreLE<WORD>(out + 4, set.count);
  qv::StoreLE<WORD>(out + 6, set.capacity);
  qv::StoreLE<DWORD>(out + 8, set.mode);
  for (int i = 0; i < 16; ++i) qv::StoreLE<DWORD>(out + 12 + 4 * i, set.colours[i]);
}

bool UsesNewSheetChange(const RenderPdev* record) { return record->jobSettings.qntVersion >= 0x01010903; }

}  // namespace

int BeginRange(RenderPdev* record, WORD firstSlot, WORD capacity) {
  if (!OutputStarted(record) || RangeOpen(record) || GroupOpen(record) || capacity == 0) return -1;
  if (BeginPageRange(record->output.sink, firstSlot, capacity) != 0) return -1;
  record->state.recordMode = kRecordRangeOpen;
  record->state.rangeFirst = firstSlot;
  record->state.rangeCount = 0;
  return 0;
}

int BeginGroup(RenderPdev* record, DWORD kinds) {
  if (!OutputStarted(record) || !RangeOpen(record) || GroupOpen(record)) return -1;
  PageJobState& state = record->state;
  const DWORD slot = DWORD{state.rangeFirst} + state.rangeCount;
  // Slots are 16-bit: a job past the last one cannot be recorded.
  if (slot > 0xFFFE || state.rangeCount == 0xFFFF) return -1;
  OutputSink* sink = record->output.sink;
  if (BeginPageGroup(sink, static_cast<uint16_t>(slot)) != 0) return -1;
  PageSlot page;
  qv::render::StorePaperBlock(record->pageGeometry.paper, page.paperBlock);
  page.orientation = record->pageGeometry.rotated ? 1 : 0;
  uint8_t bytes[kPageSlotSize];
  StorePageSlot(bytes, page);
  if (WritePageSlot(sink, static_cast<uint16_t>(slot), kPageSlotSize, bytes) != 0) {
    EndPageGroup(sink);
    return -1;
  }
  state.recordMode = kRecordRangeOpen | kRecordGroupOpen | (kinds & (kGroupKinds | kRecordPlacedOnReplay));
  return 0;
}

int EndGroup(RenderPdev* record) {
  if (!OutputStarted(record) || !GroupOpen(record)) return -1;
  PageJobState& state = record->state;
  const uint16_t slot = static_cast<uint16_t>(state.rangeFirst + state.rangeCount);
  OutputSink* sink = record->output.sink;
  state.recordMode = kRecordRangeOpen;
  uint8_t bytes[kPageSlotSize];
  if (EndPageGroup(sink) != 0 || ReadPageSlot(sink, slot, kPageSlotSize, bytes) != 0) return -1;
  PageSlot page = LoadPageSlot(bytes);
  StoreColourSet(state.twoColourState, page.colourSet);
  page.colourMode = static_cast<uint32_t>(state.pageColourMode);
  StorePageSlot(bytes, page);
  if (WritePageSlot(sink, slot, kPageSlotSize, bytes) != 0) return -1;
  ++state.rangeCount;
  return 0;
}

int EndRange(RenderPdev* record) {
  if (!record || !record->output.sink || !RangeOpen(record) || GroupOpen(record)) return -1;
  record->state.recordMode = 0;
  return EndPageRange(record->output.sink) == 0 ? 0 : -1;
}

int OpenJobGroupIfNeeded(RenderPdev* record, bool* opened) {
  if (!record || !opened) return -1;
  *opened = false;
  if (GroupOpen(record)) return -1;
  const JobSettings& job = record->jobSettings;
  const bool deferred = job.deferredPages != 0;
  DWORD kinds = 0;
  if (job.colourMode == 0 || job.twoColour) {
    if (deferred) {
      if (EnsureJobRange(record) != 0) return -1;
      kinds = 0x06;
    } else {
      if (BeginRange(record, 0, 1) != 0) return -1;
      kinds = 0x04;
    }
  } else if (deferred) {
    if (EnsureJobRange(record) != 0) return -1;
    kinds = 0x06;
  } else {
    return 0;
  }
  if (BeginGroup(record, kinds) != 0) return -1;
  *opened = true;
  return 0;
}

int OpenPageGroupIfNeeded(RenderPdev* record, bool* opened, bool jobGroupAllowed) {
  if (!record || !opened) return -1;
  *opened = false;
  JobSettings& job = record->jobSettings;
  // The group an inserted sheet opened records the sheet after it too; a poster or booklet page
  // never goes into a group it did not open.
  if (GroupOpen(record)) return jobGroupAllowed || job.poster || job.booklet ? -1 : 0;
  const bool deferred = job.deferredPages != 0;
  DWORD kinds = 0;
  if (job.poster) {
    if (deferred ? EnsureJobRange(record) != 0 : BeginRange(record, 0, 1) != 0) return -1;
    kinds = 0x26 | kRecordPlacedOnReplay;
  } else if (job.booklet) {
    if (!RangeOpen(record) && record->state.rangeCount == 0 && record->state.rangeFirst == 0) {
      // A device that does not stack its booklets face up takes the signature in reverse.
      BOOL faceUp = FALSE;
      HasCapability(record, qv::render::kCapBookletOrderFaceUp, &faceUp);
      job.bookletReverse = faceUp ? 0 : 1;
    }
    if (EnsureJobRange(record) != 0) return -1;
    kinds = 0x3E | kRecordPlacedOnReplay;
  } else {
    return jobGroupAllowed ? OpenJobGroupIfNeeded(record, opened) : 0;
  }
  if (BeginGroup(record, kinds) != 0) return -1;
  *opened = true;
  return 0;
}

int FinishSheetGroup(RenderPdev* record) {
  if (!record) return -1;
  if (!GroupOpen(record)) return 0;
  const JobSettings& job = record->jobSettings;
  if (EndGroup(record) != 0) return -1;
  if (job.deferredPages) return 0;
  if (job.booklet) {
    const PageJobState& state = record->state;
    if (job.bookletBinding != 2 ||
        !IsBookletRangeComplete(state.rangeCount, job.bookletSheetsPerSet, job.separateCover, state.rangeFirst == 0))
      return 0;
    // The work file goes whether or not the replay held.
    const int replayed = ReplayBookletRange(record);
    const int closed = EndRange(record);
    return replayed == 0 && closed == 0 ? 0 : -1;
  }
  if (job.poster) {
    const int slot = record->state.rangeFirst + record->state.rangeCount - 1;
    const int replayed = ReplayPosterTiles(record, slot);
    const int closed = EndRange(record);
    return replayed == 0 && closed == 0 ? 0 : -1;
  }
  return ReplayForColour(record);
}

int FinishRecordedPages(RenderPdev* record, int (*writePrologue)(RenderPdev* record)) {
  if (!record) return -1;
  if (!RangeOpen(record)) return 0;
  if (GroupOpen(record)) return -1;
  const JobSettings& job = record->jobSettings;
  // A prologue held back for the job's end goes in front of the replayed pages.
  int result = job.prologueDeferred ? writePrologue(record) : 0;
  if (result == 0 && job.deferredPages) result = ReplayDeferredPages(record);
  else if (result == 0 && job.booklet) result = ReplayBookletRange(record);
  // The work file goes in every case.
  if (EndRange(record) != 0) result = -1;
  return result;
}

int FlushColourGroupIfFound(RenderPdev* record) {
  if (!record) return -1;
  const PageJobState& state = record->state;
  // Only a colour group that may close before its sheet ends: poster, booklet and recorded jobs
  // keep theirs (0x02), and two-colour printing needs the whole sheet's colours.
  if (!(state.flags & kLogicalPageOpen) || !GroupOpen(record) || (state.recordMode & kKeepOpenToSheetEnd) ||
      !(state.recordMode & kRecordBeginPage) || record->jobSettings.twoColour || state.pageColourMode == 0)
    return 0;
  return ReplayForColour(record);
}

int ReplayForColour(RenderPdev* record) {
  if (!record) return -1;
  if (GroupOpen(record) && EndGroup(record) != 0) return -1;
  if (!RangeOpen(record) || record->state.rangeCount == 0) return -1;
  const int slot = record->state.rangeFirst + record->state.rangeCount - 1;
  const int replayed = ReplayPageGroup(record, slot, kReplayBeginPage, ReplayPlacement{}, -1, 0, -1);
  const int closed = EndRange(record);
  return replayed == 0 && closed == 0 ? 0 : -1;
}

namespace {

// A recorded poster's slot: a page goes out in its tiles; a blank back face recorded between pages
// is a sheet written whole (no records) and goes out once, as it was.
int ReplayPosterSlot(RenderPdev* record, int slot) {
  const int32_t records = GroupHasRecords(record->output.sink, static_cast<uint16_t>(slot));
  if (records < 0) return -1;
  return records ? ReplayPosterTiles(record, slot) : ReplayPageGroup(record, slot, 0, ReplayPlacement{}, -1, 0, -1);
}

// The document page (from 1) of each recorded poster slot; 0 for a blank back face recorded between
// pages, which configured inserts neither count nor stand beside.
int PosterPageNumbers(RenderPdev* record, int first, int count, std::vector<int>* pages) {
  pages->assign(static_cast<std::size_t>(count), 0);
  int page = 0;
  for (int k = 0; k < count; ++k) {
    const int32_t records = GroupHasRecords(record->output.sink, static_cast<uint16_t>(first + k));
    if (records < 0) return -1;
    if (records) (*pages)[static_cast<std::size_t>(k)] = ++page;
  }
  return 0;
}

}  // namespace

int ReplayDeferredPages(RenderPdev* record) {
  if (!OutputStarted(record) || !RangeOpen(record) || GroupOpen(record)) return -1;
  const JobSettings& job = record->jobSettings;
  // A DEVMODE may hold a count below 1: that still prints the job once.
  const int copies = job.driverCopies ? std::max<int>(job.copies, 1) : 1;
  const int first = record->state.rangeFirst, count = record->state.rangeCount;
  std::vector<int> posterPages;
  if (job.poster && PosterPageNumbers(record, first, count, &posterPages) != 0) return -1;
  for (int copy = 0; copy < copies; ++copy) {
    record->state.replayedSheets = 0;
    if (copy > 0 && BlankBackFaceIfNeeded(record, record->state.paperSourceId, 1) != 0) return -1;
    if (job.reverseOrder && job.backCover) {
      if (ResetGraphicsState(record, TRUE) != 0 || InsertBlankSheet(record, job.backCoverTray) != 0 ||
          BlankBackFaceIfNeeded(record, job.backCoverTray, 2) != 0)
        return -1;
    } else if (job.coverMode == 2 && !job.reverseOrder) {
      if (InsertBlankSheet(record, job.coverTray) != 0 || BlankBackFaceIfNeeded(record, job.coverTray, 2) != 0)
        return -1;
    }
    if (job.booklet) {
      if (ReplayBookletRange(record) != 0) return -1;
    } else {
      for (int k = 0; k < count; ++k) {
        const int slot = job.reverseOrder ? count - 1 - k : k;
        // A poster's inserts name its pages; a blank back face between them is no page.
        const int page = job.poster ? posterPages[slot] : 0;
        if (page && !job.reverseOrder && InsertSheetsAtReplayedSheet(record, page) != 0) return -1;
        const int replayed = job.poster ? ReplayPosterSlot(record, first + slot)
                                        : ReplayPageGroup(record, first + slot, kReplayBeginPage, ReplayPlacement{},
                                                          -1, 0, -1);
        if (replayed != 0) return -1;
        if (page && job.reverseOrder && InsertSheetsAtReplayedSheet(record, page) != 0) return -1;
      }
    }
    if (job.reverseOrder && job.coverMode == 2) {
      if (BlankBackFaceIfNeeded(record, job.coverTray, 2) != 0 || InsertBlankSheet(record, job.coverTray) != 0)
        return -1;
    } else if (!job.reverseOrder && InsertBackCover(record) != 0) {
      return -1;
    }
  }
  return 0;
}

int InsertBackCover(RenderPdev* record) {
  if (!OutputStarted(record)) return -1;
  const JobSettings& job = record->jobSettings;
  if (!job.backCover) return 0;
  if (ResetGraphicsState(record, TRUE) != 0) return -1;
  // From the last sheet's own tray the cover could land on that sheet's back face.
  if (job.backCoverTray == record->state.paperSourceId && BlankBackFaceIfNeeded(record, job.backCoverTray, 2) != 0)
    return -1;
  return InsertBlankSheet(record, job.backCoverTray);
}

int BookletFaceCount(int first, int last, bool separateCover) {
  if (last < first) return 0;
  if (separateCover && first == 0) return (last + 6) / 4 * 2 - 1;
  return (last - first + 4) / 4 * 2;
}

int BookletPage(int first, int last, int faces, int face, int position, int side, bool reversed, bool separateCover) {
  const bool sideOne = side == 1, second = position == 1;
  int page = 0;
  if (!reversed) {
    const int g = faces;
    const int coverShift = first == 0 && g == face + 1 && separateCover ? 1 : 0;
    const bool c = ((((face + coverShift) & 1) != 0) != sideOne) != second;
    page = first + g + (c ? -(face + 1) : face);
  } else {
    const int coverShift = first == 0 && separateCover && face != 0 ? 1 : 0;
    const bool c = ((((face + coverShift) & 1) != 0) != sideOne) != second;
    page = c ? first + 2 * faces - face - 1 : first + face;
  }
  return page > last || page < first ? kBlankBookletPage : page;
}

std::vector<std::pair<int, int>> DivideBookletRange(int first, int pages, int binding, int sheetsPerSet,
                                                    bool separateCover, bool deferred, bool reverseOrder) {
  std::vector<std::pair<int, int>> sets;
  if (pages <= 0) return sets;
  const int last = first + pages - 1;
  if (binding == 2 && deferred && sheetsPerSet > 0) {
    int at = first;
    int size = 4 * sheetsPerSet - (separateCover && first == 0 ? 2 : 0);
    while (at <= last) {
      sets.emplace_back(at, std::min(last, at + size - 1));
      at += size;
      size = 4 * sheetsPerSet;
    }
  } else if (binding == 1 && sheetsPerSet > 0) {
    const int sheets = (pages + 3) / 4;
    const int count = (sheets + sheetsPerSet - 1) / sheetsPerSet;
    int at = first;
    for (int k = 0; k < count; ++k) {
      const int size = 4 * (sheets / count + (k < sheets % count ? 1 : 0));
      sets.emplace_back(at, std::min(last, at + size - 1));
      at += size;
    }
  } else {
    sets.emplace_back(first, last);
  }
  if (reverseOrder) std::reverse(sets.begin(), sets.end());
  return sets;
}

bool IsBookletRangeComplete(int pages, int sheetsPerSet, bool separateCover, bool fromPageZero) {
  if (sheetsPerSet <= 0) return false;
  return pages >= 4 * sheetsPerSet - (separateCover && fromPageZero ? 2 : 0);
}

int ReplayBookletRange(RenderPdev* record) {
  if (!OutputStarted(record) || !RangeOpen(record) || GroupOpen(record)) return -1;
  const JobSettings& job = record->jobSettings;
  PageJobState& state = record->state;
  // Sets print last to first in reverse order; an insert still names the sheets in document order.
  const auto sets = DivideBookletRange(state.rangeFirst, state.rangeCount, job.bookletBinding, job.bookletSheetsPerSet,
                                       job.separateCover, job.deferredPages, false);
  std::vector<int> sheetsBefore;
  int sheets = state.replayedSheets;
  for (const auto& [first, last] : sets) {
    sheetsBefore.push_back(sheets);
    sheets += (BookletFaceCount(first, last, job.separateCover != 0) + 1) / 2;
  }
  if (sheets > 0xFFFF) return -1;
  const int count = static_cast<int>(sets.size());
  for (int k = 0; k < count; ++k) {
    const int set = job.reverseOrder ? count - 1 - k : k;
    if (ReplayBookletSet(record, sets[set].first, sets[set].second, sheetsBefore[set]) != 0) return -1;
  }
  // A booklet printed set by set counts on from here.
  state.replayedSheets = static_cast<WORD>(sheets);
  return 0;
}

int PlaceBookletPage(RenderPdev* record, int page, int otherPage, int position, int face, int sheet, int lastSheet,
                     DWORD flags, int forcedSource) {
  if (!record || page < 0 || page > 0xFFFE) return -1;
  RenderPageGeometry g = record->pageGeometry;
  uint8_t bytes[kPageSlotSize];
  if (ReadPageSlot(record->output.sink, static_cast<uint16_t>(page), kPageSlotSize, bytes) != 0) return -1;
  const PageSlot slot = LoadPageSlot(bytes);
  g.paper = LoadPaperBlock(slot.paperBlock);
  g.bookletSheet = sheet;
  g.bookletLastSheet = lastSheet;
  const int side = face & 1;
  // The imposition numbers a face's cells in reading order; the signature names them by place.
  const int cell = position ^ side ^ (g.bookletBindingSide == 2 ? 1 : 0);
  qv::render::Matrix m;
  if (qv::render::ComputePageTransform(&record->state, &m, g, cell, side) != 0) {
    // The creep of a long set can use up the room the set-up found; the job is refused whole.
    if (const char* reason = qv::render::LayoutRefusal(g)) {
      SayLayoutRefusal(reason);
      SetLastError(ERROR_NOT_SUPPORTED);
    }
    return -1;
  }
  qv::render::Matrix fromSheet;
  if (qv::render::SheetToCellPlacement(g, side, m, &fromSheet) != 0) return -1;
  ReplayPlacement placement;
  placement.p[0] = &m;
  placement.p[1] = &fromSheet;
  return ReplayPageGroup(record, page, flags, placement, otherPage, 0, forcedSource);
}

int ReplayBookletSet(RenderPdev* record, int first, int last, int sheetsBefore) {
  if (!record || first < 0 || last < first || sheetsBefore < 0) return -1;
  const JobSettings& job = record->jobSettings;
  const bool separate = job.separateCover != 0;
  const bool reversed = (job.bookletReverse != 0) != (job.reverseOrder != 0);
  const int side = record->pageGeometry.bookletBindingSide == 2 ? 2 : 1;
  const int faces = BookletFaceCount(first, last, separate);
  // Each set is folded on its own: creep counts the sheets of the set.
  const int lastSheet = (faces - 1) / 2;
  // The sheets as they leave the printer: two faces each, but a separate cover printed first stands
  // alone on its sheet, so the faces after it pair one later.
  const int coverShift = reversed && separate && first == 0 ? 1 : 0;
  const int lastPrintedSheet = (faces - 1 + coverShift) / 2;
  // Creep makes up for the inner sheets standing out of the fold, so it counts the sheets from the
  // outside of the set: a reversed set prints its outer sheet first, any other its centre spread.
  const auto sheetFromOutside = [&](int printed) { return reversed ? printed : lastPrintedSheet - printed; };
  // Reverse order turns the set's faces end for end: its sheets print in the document's order
  // backwards, and an insert follows the sheet it belongs before.
  const auto documentSheet = [&](int printed) {
    return sheetsBefore + (job.reverseOrder ? lastPrintedSheet - printed : printed) + 1;
  };
  for (int face = 0; face < faces; ++face) {
    const int a = BookletPage(first, last, faces, face, 0, side, reversed, separate);
    const int b = BookletPage(first, last, faces, face, 1, side, reversed, separate);
    const bool hasA = a != kBlankBookletPage, hasB = b != kBlankBookletPage;
    if ((hasA && (a < first || a > last)) || (hasB && (b < first || b > last))) return -1;
    const auto isCover = [&](int page) { return page == 0 || (page == 1 && !separate); };
    const bool coverFace = (hasA && isCover(a)) || (hasB && isCover(b));
    int source = -1;
    if (job.coverMode == 1 && coverFace) {
      BYTE code = 0;
      source = GetPaperSourceCode(record, job.coverTray, &code) == 0 ? code : job.coverTray;
    }
    const int printed = (face + coverShift) / 2;
    const int sheet = sheetFromOutside(printed);
    const bool loneCover = coverShift && face == 0;
    const bool opensSheet = loneCover || (face + coverShift) % 2 == 0;
    const bool endsSheet = loneCover || (face + coverShift) % 2 == 1 || face == faces - 1;
    if (!job.reverseOrder && opensSheet && InsertSheetsAtReplayedSheet(record, documentSheet(printed)) != 0) return -1;
    if (hasA && hasB) {
      if (PlaceBookletPage(record, a, b, 0, face, sheet, lastSheet, kReplayBeginPage | kReplayTransform, source) != 0 ||
          PlaceBookletPage(record, b, a, 1, face, sheet, lastSheet,
                           kReplayEndPage | kReplayEndSheet | kReplayTransform, source) != 0)
        return -1;
    } else if (hasA || hasB) {
      if (PlaceBookletPage(record, hasA ? a : b, -1, hasA ? 0 : 1, face, sheet, lastSheet, kReplayAll, source) != 0)
        return -1;
    } else if (!reversed && InsertBlankSheet(record, record->state.paperSourceId) != 0) {
      return -1;
    }
    if (job.reverseOrder && endsSheet && InsertSheetsAtReplayedSheet(record, documentSheet(printed)) != 0) return -1;
  }
  // An older level prints a one-page booklet of a driver-copies job with a blank page after it.
  if (last == first && job.driverCopies && !UsesNewSheetChange(record) &&
      InsertBlankSheet(record, record->state.paperSourceId) != 0)
    return -1;
  return 0;
}

int ReplayPosterTiles(RenderPdev* record, int slot) {
  if (!OutputStarted(record) || slot < 0 || slot > 0xFFFE) return -1;
  RenderPageGeometry g = record->pageGeometry;
  uint8_t bytes[kPageSlotSize];
  if (ReadPageSlot(record->output.sink, static_cast<uint16_t>(slot), kPageSlotSize, bytes) != 0) return -1;
  const PageSlot page = LoadPageSlot(bytes);
  g.paper = LoadPaperBlock(page.paperBlock);
  qv::render::TileGrid grid;
  if (qv::render::BuildTileGrid(&record->state, g, &grid) != 0) return -1;
  const int tiles = grid.columns * grid.rows;
  const JobSettings& job = record->jobSettings;
  for (int k = 0; k < tiles; ++k) {
    qv::render::Matrix m;
    qv::render::Matrix fromSheet;
    if (qv::render::PlaceTile(&m, grid, job.reverseOrder ? tiles - 1 - k : k) != 0 ||
        qv::render::SheetToCellPlacement(g, 0, m, &fromSheet) != 0)
      return -1;
    ReplayPlacement placement;
    placement.p[0] = &m;
    placement.p[1] = &fromSheet;
    if (ReplayPageGroup(record, slot, kReplayBeginPage | kReplayTransform, placement, -1,
                        static_cast<int>(job.colourMode), -1) != 0)
      return -1;
  }
  return qv::render::QntResetWriterState(record->output.writer) == 0 ? 0 : -1;
}

namespace {

// A blank sheet from `tray` in a duplex job keeps its back face blank when that paper can take one.
bool BlankSheetNeedsBlankBack(RenderPdev* record, WORD tray) {
  return record->jobSettings.sides == 2 && IsDuplexAllowed(record, &record->pagePaper, tray) == 1;
}

}  // namespace

bool NeedsBlankBackFace(RenderPdev* record, int kind) {
  return record && NeedsBlankBackFace(record, kind, record->state.paperSourceId);
}

bool NeedsBlankBackFace(RenderPdev* record, int kind, WORD faceSource) {
  if (!record) return false;
  const JobSettings& job = record->jobSettings;
  if (job.sides != 2) return false;
  if (kind == 2) return BlankSheetNeedsBlankBack(record, job.coverTray);
  const PageJobState& state = record->state;
  if (state.facesOnSheet != 1 || job.booklet) return false;
  // The sheet last begun was asked when it began: the paper may have changed since, by a reset.
  const KeptSheet& kept = state.lastSheet;
  const bool takesBackFace = kept.valid && kept.source == faceSource
                                 ? kept.takesBackFace != 0
                                 : IsDuplexAllowed(record, &record->pagePaper, faceSource) == 1;
  if (!takesBackFace) return false;
  // The sheet's back face would otherwise take the next page printed: the page before it in a
  // reversed job, or the first page of the next copy on a level without 'FC'.
  return job.reverseOrder || (kind == 1 && job.driverCopies && !UsesNewSheetChange(record));
}

namespace {

// One configured blank sheet from the insert tray, with its back face kept blank where the paper
// takes one. A tray below 0 names no tray: the job stops rather than feed from a guessed one.
int InsertConfiguredSheet(RenderPdev* record) {
  const JobSettings& job = record->jobSettings;
  if (job.insertTray < 0) {
    SetLastError(ERROR_INVALID_DATA);
    return -1;
  }
  const WORD tray = static_cast<WORD>(job.insertTray);
  if (ResetGraphicsState(record, FALSE) != 0 || InsertBlankSheet(record, tray) != 0 ||
      BlankBackFaceIfNeeded(record, tray, 2) != 0)
    return -1;
  return 0;
}

// Booklet faces and poster tiles are placed on replay: the sheets the job prints exist only then.
bool InsertsPlacedOnReplay(const JobSettings& job) { return job.booklet || (job.poster && job.deferredPages); }

}  // namespace

int InsertConfiguredSheets(RenderPdev* record, bool* mayOpenGroup) {
  if (!OutputStarted(record) || !mayOpenGroup) return -1;
  JobSettings& job = record->jobSettings;
  if (InsertsPlacedOnReplay(job)) return 0;
  PageJobState& state = record->state;
  const DWORD next = state.sheetCount + 1;
  for (uint16_t& entry : job.insertAfterSheet) {
    if (entry == 0 || entry != next) continue;
    // The sheets go into the group the page after them is recorded in, so copies and the colour
    // replay carry them too.
    if (*mayOpenGroup) {
      // A group already open before the sheet began is out of order: the insert must not land in it.
      if (GroupOpen(record)) return -1;
      bool opened = false;
      // A poster's own group records only its page: the sheet goes out before the tiles.
      if (!job.poster && OpenJobGroupIfNeeded(record, &opened) != 0) return -1;
      *mayOpenGroup = false;
    }
    if (InsertConfiguredSheet(record) != 0) return -1;
    entry = 0;
    state.flags |= kSheetOpen;
  }
  return 0;
}

int InsertSheetsAtReplayedSheet(RenderPdev* record, int documentSheet) {
  if (!OutputStarted(record) || documentSheet < 1 || documentSheet > 0xFFFF) return -1;
  const JobSettings& job = record->jobSettings;
  if (!job.sheetInserts || !InsertsPlacedOnReplay(job)) return 0;
  // Entries stay: every copy of the job gets its inserts.
  for (const uint16_t entry : job.insertAfterSheet)
    if (entry != 0 && entry == documentSheet && InsertConfiguredSheet(record) != 0) return -1;
  return 0;
}

namespace {

int WriteBlankSheet(RenderPdev* record, BYTE sourceCode, LONG orientation, BYTE sizeCode, LONG width, LONG height) {
  const bool marker = record->jobSettings.qntVersion >= 0x01020000;
  const LONG content = record->state.pageContent;
  record->state.pageContent = marker ? 0 : 1;
  static constexpr float kIdentity[6] = {1, 0, 0, 1, 0, 0};
  int result = BeginSheet(record, orientation, width, height, 1, sourceCode, sizeCode);
  if (result == 0) result = SendPageMatrix(record, kIdentity);
  if (result == 0)
    result = marker ? SendPageMarker(record, 17) : (qv::render::QntEndPage(record->output.writer) == 0 ? 0 : -1);
  if (result == 0) result = qv::render::QntEndSheet(record->output.writer) == 0 ? 0 : -1;
  record->state.pageContent = content;
  return result;
}

BYTE SourceCode(RenderPdev* record, WORD source) {
  BYTE code = 0;
  return GetPaperSourceCode(record, source, &code) == 0 ? code : static_cast<BYTE>(source);
}

}  // namespace

int InsertBlankSheet(RenderPdev* record, WORD source) {
  if (!OutputStarted(record)) return -1;
  BYTE sizeCode = 0;
  LONG width = 0, height = 0;
  if (GetPaperSizeCode(record, &sizeCode, &width, &height) != 0) return -1;
  return WriteBlankSheet(record, SourceCode(record, source), record->state.orientationCode, sizeCode, width, height);
}

int InsertBlankBackOfLastSheet(RenderPdev* record, WORD source) {
  if (!OutputStarted(record)) return -1;
  const KeptSheet& sheet = record->state.lastSheet;
  if (!sheet.valid) return InsertBlankSheet(record, source);
  return WriteBlankSheet(record, SourceCode(record, source), sheet.orientationCode, sheet.sizeCode, sheet.width,
                         sheet.height);
}

void KeepSheetForBlankBack(RenderPdev* record) {
  if (!record) return;
  KeptSheet& sheet = record->state.lastSheet;
  sheet = KeptSheet{};
  sheet.source = record->state.paperSourceId;
  sheet.orientationCode = record->state.orientationCode;
  sheet.takesBackFace = IsDuplexAllowed(record, &record->pagePaper, sheet.source) == 1;
  sheet.valid = GetPaperSizeCode(record, &sheet.sizeCode, &sheet.width, &sheet.height) == 0;
}

int BlankBackFaceIfNeeded(RenderPdev* record, WORD source, int kind) {
  if (!OutputStarted(record)) return -1;
  if (UsesNewSheetChange(record)) return SendSheetChange(record);
  // A blank sheet (cover, insert) is asked about its own tray's paper; between copies, the last
  // sheet of the copy before.
  const bool needed = kind == 2 ? BlankSheetNeedsBlankBack(record, source) : NeedsBlankBackFace(record, kind);
  return needed ? InsertBlankSheet(record, source) : 0;
}

int ComputePageTransform(RenderPdev* record, float matrix[6], int cell, int side) {
  if (!record || !matrix) return -1;
  qv::render::Matrix m;
  if (qv::render::ComputePageTransform(&record->state, &m, record->pageGeometry, cell, side) != 0) return -1;
  std::copy(m.begin(), m.end(), matrix);
  return 0;
}

bool NeedsImageRotation(RenderPdev* record) {
  if (!record) return false;
  const qv::render::ImageRotationFacts facts = ImageRotationFactsOf(record);
  return qv::render::NeedsImageRotation(facts, SourceFeedValue(record, record->state.paperSourceId, facts.paperCode)) ==
         1;
}
