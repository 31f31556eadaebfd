#include "render/engine/image_spool.h"
#include "render/engine/job_sequence.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/sysinfo.h"
#include "platform/spooler/printers.h"
#include "platform/user/debug_output.h"
#include "render/engine/deleted_job_output.h"
#include "render/engine/fax_jobs.h"
#include "render/engine/font_substitution.h"
#include "render/engine/form_registration.h"
#include "render/engine/group_replay.h"
#include "render/engine/image_compress.h"
#include "render/engine/imposition.h"
#include "render/engine/job_info.h"
#include "render/engine/marking_spool_file.h"
#include "render/engine/page_framing.h"
#include "render/engine/page_pipeline.h"
#include "render/engine/printer_names.h"
#include "render/engine/render_engine.h"
#include "render/engine/security_marking.h"
#include "render/engine/sheet_layout.h"
#include "render/engine/sink/work_file_registry.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/plugin/support/resource_string_library.h"

using qv::render::JobSettings;

namespace {

constexpr size_t kJobTextLimit = 260;
constexpr size_t kLogTextLimit = 260;
constexpr size_t kCommentLimit = 255;
constexpr DWORD kAttributeCacheLoadedFlag = 0x1000;
// The device's font capabilities that choose the font equivalence groups.
constexpr DWORD kCapRyobiFont = 0x800;
constexpr DWORD kCapHeiseiFont = 0x1000;

bool Aborted(const RenderPdev* r) { return r->state.flags & kJobAborted; }
bool Open(const RenderPdev* r) { return r->state.flags & kJobOpen; }
bool Usable(const RenderPdev* r) { return r && Open(r) && !Aborted(r); }

std::string Ansi(std::u16string_view text) {
  return qv::WideToMultiByte(GetACP(), text).value_or(std::string());
}

void CopyJobText(char16_t* to, const char16_t* from) {
  size_t n = 0;
  if (from)
    for (; n < kJobTextLimit && from[n]; ++n) to[n] = from[n];
  to[n] = 0;
}

// The port of the record's printer; empty when it cannot be read.
std::string PortName(HANDLE printer) {
  std::u16string name, port;
  return ReadPrinterNames(printer, &name, &port) ? Ansi(port) : std::string();
}

const char* EventText(int event) {
  switch (event) {
    case kLogStartPage: return "StartPage";
    case kLogEndPhysical: return "EndPage of Physical";
    case kLogEndLogical: return "EndPage of Logical";
    case kLogEndJob: return "EndJob";
    case kLogEndJobInsidePage: return "EndJob without EndPage";
    case kLogEndJobLeftNup: return "EndJob with left Nup";
    case kLogSkipBackFace: return "skip backface of duplex";
    default: return nullptr;
  }
}

// The bytes of `text` from `at` that make whole characters of the ANSI code page, at most `limit`:
// a comment never ends between the two bytes of a double-byte character.
size_t WholeCharacters(std::string_view text, size_t at, size_t limit) {
  const size_t end = std::min(text.size(), at + limit);
  if (end == text.size()) return end - at;
  size_t i = at;
  while (i < end) {
    const size_t step = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size() ? 2 : 1;
    if (i + step > end) break;
    i += step;
  }
  return i > at ? i - at : end - at;
}

int WriteRawText(RenderPdev* record, const std::string& text) {
  return SendRaw(record, text.data(), static_cast<DWORD>(text.size()));
}

// The device-data line of the job-log header: the file name, the pair's version words, the
// Windows version and the device's QNT level. Empty without a file name that holds a backslash.
std::string DeviceDataLogText(RenderPdev* record) {
  LPWSTR path = FindDeviceDataFileName(record->printer);
  if (!path) return {};
  const std::u16string full(path);
  GlobalFree(path);
  const size_t slash = full.rfind(u'\\');
  if (slash == std::u16string::npos) return {};
  const auto* data = static_cast<const DeviceDataRecord*>(record->deviceData);
  OSVERSIONINFOW os{};
  os.dwOSVersionInfoSize = sizeof os;
  if (!GetVersionExW(&os)) os = OSVERSIONINFOW{};
  char text[512];
  std::snprintf(text, sizeof text, "[%s:%lx:%lx][%lx:%lx:%lx:%lx:%s][%lx]", Ansi(full.substr(slash + 1)).c_str(),
                static_cast<unsigned long>(data ? data->main.version : 0),
                static_cast<unsigned long>(data ? data->companion.version : 0),
                static_cast<unsigned long>(os.dwMajorVersion), static_cast<unsigned long>(os.dwMinorVersion),
                static_cast<unsigned long>(os.dwBuildNumber), static_cast<unsigned long>(os.dwPlatformId),
                Ansi(os.szCSDVersion).c_str(),
                static_cast<unsigned long>(EngineAttribute(record, 8205, qv::render::kAttrNumber, 4)));
  return text;
}

int WriteJobLogHeader(RenderPdev* record) {
  if (WriteJobLogComment(record, {}, kLogTimestamp) != 0) return -1;
  const std::string device = DeviceDataLogText(record);
  if (!device.empty() && WriteJobLogComment(record, device, kLogElapsed) != 0) return -1;
  return WriteJobLogComment(record, "[PF06041901][DRV-WIN2000]", kLogElapsed);
}

// The page colour of 'Ec': an automatic page without a group to find its colour lets the device
// decide.
BYTE SheetColourMode(const RenderPdev* record) {
  const LONG mode = record->state.pageColourMode;
  return mode == 1 || mode == 2 ? static_cast<BYTE>(mode) : 3;
}

// After a reset of the device context the page is laid out anew; the job's counts go on. The tray
// (and a per-page duplex state) stay the last sheet's: the next sheet's check must see them change,
// or its page lands on the back of a sheet from another tray.
int ApplyPendingPageSetup(RenderPdev* record) {
  PageJobState& state = record->state;
  if (!(state.flags & kSetupPendingAfterReset)) return 0;
  const WORD source = state.paperSourceId;
  const LONG duplex = state.duplexState;
  if (SetUpPageGeometry(record) != 0) return -1;
  if (state.faceCount != 0) {
    state.paperSourceId = source;
    if (record->jobSettings.perPageDuplex) state.duplexState = duplex;
  }
  return 0;
}

}  // namespace

int PrepareJobSettings(RenderPdev* record, HANDLE printer) {
  if (!record) return -1;
  qv::render::ClearJobSettings(record->jobSettings);
  // The alignment step belongs to the device context, set when it was enabled.
  const LONG alignmentStep = record->pageGeometry.alignmentStep;
  record->pageGeometry = RenderPageGeometry{};
  record->pageGeometry.alignmentStep = alignmentStep;
  record->state = PageJobState{};
  qv::render::IRenderDevice* device = record->owner ? record->owner->device : nullptr;
  int result = qv::render::FillJobSettings(record->jobSettings, device) == 0 ? 0 : -1;
  JobSettings& job = record->jobSettings;
  ForceDeferredForSheetDraw(job);
  job.hostHandle = printer;
  BOOL heisei = FALSE, ryobi = FALSE;
  HasCapability(record, kCapHeiseiFont, &heisei);
  HasCapability(record, kCapRyobiFont, &ryobi);
  SelectFontGroups(heisei && !ryobi ? 0 : 1);
  if (!record->output.sink) {
    // The installation's strings give the sink's and its work files' message boxes their words.
    record->output.sink = CreateOutputSink(GetResourceStringLibrary());
    if (!record->output.sink) result = -1;
  }
  return result;
}

int BeginJobOutput(RenderPdev* record, const char16_t* documentName, const char16_t* outputFileName) {
  if (!record) return -1;
  record->state.flags &= ~kJobAborted;
  JobSettings& job = record->jobSettings;
  bool failed = false;
  if (!record->output.sink) failed = true;
  qv::render::QntDestroyWriter(record->output.writer);
  qv::render::IRenderDevice* device = record->owner ? record->owner->device : nullptr;
  // A registered form stays on the device and is drawn later into whatever glyph memory that job
  // holds: its text must not draw by offset into this job's, so a form job has none.
  const uint32_t glyphMemorySize =
      device && job.formRegistration != 1 ? device->GetDeviceKeywordNumber("*RMFontStream:").value_or(0) : 0;
  record->output.writer = record->output.sink ? qv::render::QntCreateWriter(
                                                    record->output.sink, job.qntVersion,
                                                    static_cast<uint32_t>(EngineAttribute(record, 1343, 1, 4) > 0),
                                                    glyphMemorySize)
                                              : nullptr;
  if (!record->output.writer) failed = true;
  // Attribute 330 chooses the image compression the job prefers.
  const DWORD compression = static_cast<DWORD>(EngineAttribute(record, 330, qv::render::kAttrEnum, 2));
  if (!record->output.imageSpool &&
      CreateImageSpool(&record->output.imageSpool, compression, GetResourceStringLibrary()) != 0)
    failed = true;
  // Without it the page's images go out unturned.
  if (job.pageImagesEnabled && !record->output.rotationBuffer) CreateRotationBuffer(&record->output.rotationBuffer);
  // Work files of this job are registered under the driver's own key; without one the base stays.
  SetWorkFileRegistryBaseOf(record->printer);
  WriteJobLogComment(record, {}, kLogStartClock);
  if (job.qntVersion >= 0x01010801 && !job.externalFilter) LoadCompressionLibrary(record);
  record->state.flags = kJobOpen;
  record->state.recordMode = 0;
  CopyJobText(job.documentName, documentName);
  CopyJobText(job.outputFileName, outputFileName);
  if (CreateJobInfo(record) != 0) failed = true;
  if (failed) return -1;
  record->state.twoColourState = PageColourSet{};
  std::fill(std::begin(record->state.twoColourState.colours), std::end(record->state.twoColourState.colours),
            0xFFFFFFu);
  return OpenOutputSink(record->output.sink, record->printer) == 0 ? 0 : -1;
}

int EnsurePageStarted(RenderPdev* record) {
  if (!record) return -1;
  EndRunningInsertImage(record);
  return StartPageForDrawing(record);
}

int StartPageForDrawing(RenderPdev* record) {
  if (!record) return -1;
  if (Aborted(record)) return -1;
  if (!Open(record)) {
    record->flags |= kDdiJobError;
    return -1;
  }
  record->state.flags |= kPageHasDrawing;
  // What the page draws after a stamp is drawn in the page's own matrix again.
  if (PayOwedPageMatrix(record) != 0) {
    record->flags |= kDdiJobError;
    return -1;
  }
  if (record->state.sheetDrawActive || record->state.sheetDrawMode) return 0;
  if (!(record->state.flags & kLogicalPageOpen) && BeginPageIfNeeded(record) != 0) {
    record->flags |= kDdiJobError;
    return -1;
  }
  if (!(record->state.flags & kLogicalPageOpen)) return -1;
  // A sheet whose colour an earlier drawing found need not be recorded any longer.
  if (FlushColourGroupIfFound(record) != 0) {
    AbortJobOutput(record);
    record->flags |= kDdiJobError;
    return -1;
  }
  return 0;
}

int BeginPageIfNeeded(RenderPdev* record) {
  if (!Usable(record) || !record->output.writer || (record->state.flags & kLogicalPageOpen)) return -1;
  if (!(record->flags & kAttributeCacheLoadedFlag) && record->owner && record->owner->services &&
      record->owner->services->loadAttributeCache)
    record->owner->services->loadAttributeCache(record->owner);
  if (!(record->state.flags & kOutputStarted)) {
    StartJobOutput(record);
    if (Aborted(record)) return -1;
  }
  if (record->directFax.deviceMode == 1 && record->directFax.directFax) return 0;
  if (ApplyPendingPageSetup(record) != 0 ||
      (!(record->state.flags & kSheetOpen) && BeginPhysicalPage(record) != 0) || BeginLogicalPage(record) != 0) {
    AbortJobOutput(record);
    return -1;
  }
  return 0;
}

namespace {
const FaxJobSteps& FaxSteps();

// The blank back face of the sheet just ended, from its tray: a recorded job records it as a group
// of its own, so that every copy and a reversed replay keep the sheet's faces together. Booklet
// faces are placed on replay and have no sheet of their own to fill. A recorded poster's page is
// its tiles: only an odd count of them leaves the last tile's back face alone.
int WriteBlankBackFace(RenderPdev* record, WORD source) {
  const JobSettings& job = record->jobSettings;
  if (!job.deferredPages) return InsertBlankBackOfLastSheet(record, source);
  if (job.booklet) return 0;
  const RenderPageGeometry& g = record->pageGeometry;
  if (job.poster && (g.posterColumns * g.posterRows) % 2 == 0) return 0;
  if (BeginGroup(record, kRecordBeginPage | 0x02) != 0) return -1;
  const int written = InsertBlankBackOfLastSheet(record, source);
  const int closed = EndGroup(record);
  return written == 0 && closed == 0 ? 0 : -1;
}
int EndReplayedJobOutput(RenderPdev* record, bool fax);
int WriteHeldBackPrologue(RenderPdev* record);

// The blank front cover of a job written straight through (a recorded job gets one with each copy).
int WriteStraightFrontCover(RenderPdev* record) {
  const JobSettings& job = record->jobSettings;
  if (job.coverMode != 2 || job.deferredPages) return 0;
  return InsertBlankSheet(record, job.coverTray) != 0 || BlankBackFaceIfNeeded(record, job.coverTray, 2) != 0 ? -1 : 0;
}
}  // namespace

int StartJobOutput(RenderPdev* record) {
  if (!Usable(record) || (record->state.recordMode & kRecordGroupOpen)) return -1;
  record->state.flags |= kOutputStarted;
  int result = SetUpJobPages(record);
  // The caller is told why the job stopped: the user's Cancel, or settings the imposition cannot take.
  if (result != 0) SetLastError(result == kJobSetUpCancelled ? ERROR_CANCELLED : ERROR_INVALID_DATA);
  if (record->currentDevmode) {
    const size_t size = std::min<size_t>(sizeof record->devmodeCopy,
                                         record->currentDevmode->dmSize + record->currentDevmode->dmDriverExtra);
    std::memcpy(record->devmodeCopy, record->currentDevmode, size);
  }
  if (result == 0) result = ResetGraphicsState(record, TRUE);
  JobSettings& job = record->jobSettings;
  if (result == 0) {
    std::string reason;
    if (TakeFaxDestinations(record, &reason) != 0) {
      // The job goes to nobody rather than to destinations it was not meant for; the stream has
      // no header yet, so the reason goes to the debugger.
      const std::string text = "qvrender: fax destinations refused: " + reason + "\n";
      OutputDebugStringW(std::u16string(text.begin(), text.end()).c_str());
      // A code of its own: the caller must not take it for a page layout the imposition refused.
      SetLastError(ERROR_INVALID_PRINTER_COMMAND);
      result = -1;
    }
  }
  if (result == 0 && job.formRegistration == 1) {
    // The form's page is recorded: its prologue and the folder copy come with its replay at the end.
    job.deferredPages = 1;
  } else if (result == 0 && IsSeveralFaxDestinations(record)) {
    // Each destination gets the recorded pages behind its own prologue and cover page.
    result = SaveFaxPaper(record);
    job.deferredPages = 1;
  } else {
    // A prologue held back for the job's end takes the cover page with it: the cover must follow
    // the job's header, never open the stream before it.
    if (result == 0 && !job.prologueDeferred) result = WriteJobPrologue(record, 0);
    if (result == 0 && FaxDestinationCount(record) > 0) {
      if (!job.prologueDeferred) result = WriteFaxCoverPage(record, 0, FaxSteps());
      if (result == 0 && record->directFax.deviceMode == 1) ++record->state.logicalPageCount;
    }
    // A job written straight through gets its blank front cover now, or with a prologue held back
    // for the end right after it; a recorded one with each copy.
    if (result == 0 && !job.prologueDeferred && WriteStraightFrontCover(record) != 0) result = -1;
  }
  if (result != 0) {
    // The abort's clean-up must not hide why the job stopped.
    const DWORD error = GetLastError();
    AbortJobOutput(record);
    SetLastError(error);
  }
  return result;
}

int WriteJobPrologue(RenderPdev* record, int destination) {
  if (!record) return -1;
  const JobSettings& job = record->jobSettings;
  RenderPdevOwner* owner = record->owner;
  const RenderOwnerServices* services = owner ? owner->services : nullptr;
  if (!services || !services->buildJobHeaderBlock || !services->freeJobHeaderBlock) return -1;
  BYTE* block = nullptr;
  DWORD size = 0;
  // A deferred prologue is written with the range still open: the header counts the booklet's faces.
  const PageJobState& state = record->state;
  const LONG faces = job.bookletCountInHeader && (state.recordMode & kRecordRangeOpen)
                         ? BookletFaceCount(0, state.rangeCount - 1, job.separateCover != 0)
                         : 0;
  // A destination's own job names only that destination: a device honouring the header would
  // otherwise send every job to every destination.
  record->directFax.headerDestination = IsSeveralFaxDestinations(record) ? static_cast<DWORD>(destination) + 1 : 0;
  const BOOL built = services->buildJobHeaderBlock(owner, &block, &size, TRUE, faces);
  record->directFax.headerDestination = 0;
  if (!built) return -1;
  const int written = SendRaw(record, block, size);
  services->freeJobHeaderBlock(block);
  if (written != 0) return -1;

  const uint32_t v = qv::render::ClampQntVersion(
      static_cast<uint32_t>(EngineAttribute(record, 8205, qv::render::kAttrNumber, 4)));
  char line[128];
  std::snprintf(line, sizeof line, "%sQVQNT-%d.%d.%d%s%c", "%", static_cast<int>((v >> 16) & 0xFF),
                static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF), "%", '\n');
  if (WriteRawText(record, line) != 0) return -1;
  // The settings hold 0 for a version that could not be read: the device is then told 5.0.
  const bool versionKnown = job.osMajorVersion > 0;
  std::snprintf(line, sizeof line, "%s%s%x.%x,%s%d%d%02d.%d%s%c", "%", "WINNT-",
                versionKnown ? static_cast<unsigned>(job.osMajorVersion) : 5u,
                versionKnown ? static_cast<unsigned>(job.osMinorVersion) : 0u, "QNTDRV-", 6, 4, 19, 1, "%", '\n');
  if (WriteRawText(record, line) != 0) return -1;
  if (SendJobStart(record) != 0) return -1;
  if (job.formRegistration == 1 && SendFormRegistration(record) != 0) return -1;
  if (job.formOverlay == 1 && job.qntVersion >= 0x01010902 && SendFormOverlay(record) != 0) return -1;
  if (job.formRegistration != 1 &&
      SendResolutionValue(record, static_cast<SHORT>(GetDefaultResolution(record))) != 0)
    return -1;
  return WriteJobLogHeader(record);
}

int BeginPhysicalPage(RenderPdev* record) {
  if (!Usable(record)) return -1;
  PageJobState& state = record->state;
  JobSettings& job = record->jobSettings;
  state.flags |= kSheetOpen;
  state.escapeColourSet = 0;
  state.pageColourMode = static_cast<LONG>(job.colourMode);
  TakeEscapePageColour(record);
  if (ResetGraphicsState(record, FALSE) != 0) return -1;
  ComputeOrientationCode(record, false);
  // The sheet before keeps its own tray: a blank back face for it comes from there, not from the
  // tray the check below picks for this sheet.
  const WORD lastSheetSource = state.paperSourceId;
  bool changed = false, coverChanged = false, duplexChanged = false;
  if (CheckPageSetup(record, &changed, &coverChanged, &duplexChanged) != 0) return -1;
  const bool anyChange = changed || coverChanged || duplexChanged;
  // A reversed job keeps the lone face's back blank: its replay would put the page before on it.
  if (anyChange && job.sides == 2 &&
      SkipDuplexBackFaceFrom(record, NeedsBlankBackFace(record, 0, lastSheetSource), lastSheetSource) != 0)
    return -1;
  if (state.faceCount != 0 && (anyChange || state.facesOnSheet >= job.sides)) {
    ++state.sheetCount;
    if (state.facesOnSheet >= job.sides) state.facesOnSheet = 0;
  }
  // Inserted sheets come before the sheet; a reversed job places them after it (EndPhysicalPage).
  bool mayOpenGroup = true;
  if (job.sheetInserts && !job.reverseOrder && InsertConfiguredSheets(record, &mayOpenGroup) != 0) return -1;
  bool opened = false;
  if (OpenPageGroupIfNeeded(record, &opened, mayOpenGroup) != 0) return -1;
  if (job.externalFilter && job.qntVersion > 0x01010901) {
    job.qntVersion = 0x01010901;
    qv::render::QntSetVersion(record->output.writer, job.qntVersion);
  }
  if (job.perPageDuplex && !job.deferredPages && (state.paperSourceId == 7 || duplexChanged)) {
    if (record->output.writer->cache.duplexA != -1 && SendSheetChange(record) != 0) return -1;
    if (duplexChanged && SendSheetDuplex(record, state.duplexState) != 0) return -1;
  }
  BYTE sizeCode = 0, source = 0;
  LONG width = 0, height = 0;
  if (GetPaperSizeCode(record, &sizeCode, &width, &height) != 0) return -1;
  if (GetPaperSourceCode(record, state.paperSourceId, &source) != 0) source = static_cast<BYTE>(state.paperSourceId);
  if (RecordOrBeginSheet(record, SheetColourMode(record), source, sizeCode, width, height, state.orientationCode) != 0)
    return -1;
  KeepSheetForBlankBack(record);
  if (job.externalFilter) {
    if (ResetGraphicsState(record, FALSE) != 0) return -1;
    return SendResolutionValue(record, static_cast<SHORT>(GetDefaultResolution(record)));
  }
  return 0;
}

int LogicalPageMatrix(RenderPdev* record, qv::render::Matrix* out) {
  if (!record || !out) return -1;
  // A page placed when its group is replayed keeps its own matrix until then.
  *out = qv::render::kIdentityMatrix;
  if (record->state.recordMode & kRecordPlacedOnReplay) return 0;
  return qv::render::ComputePageTransform(&record->state, out, record->pageGeometry, record->state.pagesOnSheet,
                                          record->state.facesOnSheet % 2);
}

int BeginLogicalPage(RenderPdev* record) {
  if (!Usable(record)) return -1;
  record->state.flags |= kLogicalPageOpen;
  if (WriteJobLogEvent(record, kLogStartPage) != 0) return -1;
  const JobSettings& job = record->jobSettings;
  if (job.formOverlay && PlaceFormOverlay(record) != 0) return -1;
  qv::render::Matrix matrix;
  if (LogicalPageMatrix(record, &matrix) != 0 || SetPageTransform(record, matrix.data()) != 0) return -1;
  if (SendPageFlags(record) != 0) return -1;
  if (job.pageImagesEnabled == 1) record->state.rotateImages = NeedsImageRotation(record) ? 1 : 0;
  return 0;
}

int EndLogicalPage(RenderPdev* record) {
  if (!Usable(record)) return -1;
  // The page ends without drawing after its last stamp: the matrix owed back would go unused.
  SettleOwedPageMatrix(record);
  PageJobState& state = record->state;
  const JobSettings& job = record->jobSettings;
  if (!(state.flags & kLogicalPageOpen)) {
    if (job.skipBlankPages) {
      state.emptyPageFlag = 0;
      return 0;
    }
    // An empty page still prints: start it, without counting it as drawn on.
    const bool drawn = state.flags & kPageHasDrawing;
    if (BeginPageIfNeeded(record) != 0) return -1;
    if (!drawn) state.flags &= ~kPageHasDrawing;
  }
  if (WriteJobLogEvent(record, kLogEndLogical) != 0) return -1;
  state.flags &= ~(kLogicalPageOpen | kSetupPendingAfterReset);
  int result = 0;
  if (!state.countSuppressed) {
    if (state.logicalPageCount == 0xFFFF) state.logicalPageCountValid = 0;
    else ++state.logicalPageCount;
    ++state.pagesOnSheet;
    // The layout's count: a poster's page fills its sheets whatever N-up the settings keep. A
    // booklet's face holds two pages, but each is recorded on its own for the signature order.
    const int perSheet = job.booklet ? 1 : qv::render::PagesPerFace(record->pageGeometry);
    if (state.pagesOnSheet >= perSheet) result = EndPhysicalPage(record);
  }
  state.emptyPageFlag = 0;
  return result;
}

int EndPhysicalPage(RenderPdev* record) {
  if (!Usable(record) || (record->state.flags & kLogicalPageOpen)) return -1;
  PageJobState& state = record->state;
  const JobSettings& job = record->jobSettings;
  if (job.poster && job.posterMarks) {
    // The marks stay on each tile's sheet: they are not placed with the page.
    state.recordMode &= ~kRecordPlacedOnReplay;
    // The marks are drawn in the sheet's own pixels, not the page's: the page's start at its
    // imageable corner and would put the right and bottom marks past the paper.
    qv::render::Matrix sheet;
    if (ComputeSheetTransform(record, &sheet) != 0 || SetPageTransform(record, sheet.data()) != 0 ||
        DrawCutMarks(record) != 0)
      return -1;
  }
  if (job.formRegistration != 1 && RecordOrEndPage(record) != 0) return -1;
  if (RecordOrEndSheet(record) != 0) return -1;
  if (WriteJobLogEvent(record, kLogEndPhysical) != 0) return -1;
  bool mayOpenGroup = false;
  if (job.sheetInserts && job.reverseOrder && InsertConfiguredSheets(record, &mayOpenGroup) != 0) return -1;
  state.pagesOnSheet = 0;
  if (state.faceCount != 0xFFFF) ++state.faceCount;
  ++state.facesOnSheet;
  ++state.sideNumber;
  state.flags &= ~(kSheetOpen | kPageHasDrawing);
  return FinishSheetGroup(record);
}

int SkipDuplexBackFace(RenderPdev* record, bool force) {
  return record ? SkipDuplexBackFaceFrom(record, force, record->state.paperSourceId) : -1;
}

int SkipDuplexBackFaceFrom(RenderPdev* record, bool force, WORD source) {
  if (!Usable(record)) return -1;
  PageJobState& state = record->state;
  if (state.facesOnSheet != 1) return 0;
  const JobSettings& job = record->jobSettings;
  // A recorded job keeps its pages in the range: the blank face must be recorded there too, or the
  // replay pairs the lone front face with a page of another sheet.
  if (job.deferredPages && !(state.recordMode & kRecordRangeOpen)) return -1;
  if (force && WriteBlankBackFace(record, source) != 0) return -1;
  if (WriteJobLogEvent(record, kLogSkipBackFace) != 0) return -1;
  if (state.faceCount != 0xFFFF) ++state.faceCount;
  ++state.facesOnSheet;
  return 0;
}

int EndPageOutput(RenderPdev* record) {
  if (!Usable(record) || !record->output.writer) return -1;
  if (record->directFax.deviceMode == 1 && record->directFax.directFax) {
    if (record->state.logicalPageCount == 0 && !(record->state.flags & kOutputStarted)) return StartJobOutput(record);
    return 0;
  }
  if (EndLogicalPage(record) != 0) {
    AbortJobOutput(record);
    return -1;
  }
  return 0;
}

int FinishJobStream(RenderPdev* record) {
  if (WriteJobLogEvent(record, kLogEndJob) != 0 || SendEndJob(record) != 0) return -1;
  FillJobInfo(record);
  return WriteJobTrailer(record);
}

namespace {

int LogFaxPageEvent(RenderPdev* record, FaxPageEvent event) {
  switch (event) {
    case FaxPageEvent::kStartPage: return WriteJobLogEvent(record, kLogStartPage);
    case FaxPageEvent::kEndLogicalPage: return WriteJobLogEvent(record, kLogEndLogical);
    case FaxPageEvent::kEndPhysicalPage: return WriteJobLogEvent(record, kLogEndPhysical);
  }
  return -1;
}

const FaxJobSteps& FaxSteps() {
  static constexpr FaxJobSteps steps = {WriteJobPrologue, FinishJobStream, LogFaxPageEvent};
  return steps;
}

// The prologue held back until the job's end, and the cover pages that follow it.
int WriteHeldBackPrologue(RenderPdev* record) {
  if (WriteJobPrologue(record, 0) != 0) return -1;
  if (FaxDestinationCount(record) > 0 && WriteFaxCoverPage(record, 0, FaxSteps()) != 0) return -1;
  return WriteStraightFrontCover(record);
}

// A job whose recorded pages make their own streams at the end (one per fax destination, or the
// registered form): the last sheet is counted as on every other road, before any job information.
int EndReplayedJobOutput(RenderPdev* record, bool fax) {
  PageJobState& state = record->state;
  int sent = NeedsBlankBackFace(record, 1) && SkipDuplexBackFace(record, true) != 0 ? -1 : 0;
  ++state.sheetCount;
  if (sent == 0)
    sent = fax ? WriteFaxJobs(record, FaxSteps()) : WriteFormRegistration(record, {WriteJobPrologue, FinishJobStream});
  if (fax) DeleteFaxWorkFile(record);
  if (EndRange(record) != 0 || sent != 0) {
    const DWORD error = GetLastError();
    AbortJobOutput(record);
    SetLastError(error);
    return -1;
  }
  // The fax jobs were each closed and reported on their own; the form's trailer leaves the buffer
  // only here, and a lost one fails the job.
  bool failed = CloseOutputSink(record->output.sink) != 0 && !fax;
  if (!fax && !failed) SendJobMonitorRecord(record);
  ReleaseJobResources(record);
  state.flags &= ~(kJobOpen | kOutputStarted);
  return failed ? -1 : 0;
}

}  // namespace

int EndJobOutput(RenderPdev* record) {
  if (!Usable(record)) return -1;
  EndRunningInsertImage(record);
  PageJobState& state = record->state;
  // The page still open is finished here: when its replay fails, the job fails with it.
  if (state.flags & kLogicalPageOpen) {
    WriteJobLogEvent(record, kLogEndJobInsidePage);
    if (EndLogicalPage(record) != 0 || (state.flags & kLogicalPageOpen)) {
      AbortJobOutput(record);
      return -1;
    }
  }
  if (state.flags & kSheetOpen) {
    WriteJobLogEvent(record, kLogEndJobLeftNup);
    if (EndPhysicalPage(record) != 0 || (state.flags & kSheetOpen)) {
      AbortJobOutput(record);
      return -1;
    }
  }
  if (state.recordMode & kRecordRangeOpen) {
    if (IsSeveralFaxDestinations(record)) return EndReplayedJobOutput(record, true);
    if (record->jobSettings.formRegistration == 1) return EndReplayedJobOutput(record, false);
  }
  // The last sheet's blank back face first: a recorded job replays it with its pages.
  if (NeedsBlankBackFace(record, 1) && SkipDuplexBackFace(record, true) != 0) {
    AbortJobOutput(record);
    return -1;
  }
  // A marking job's stream goes into its spool file, which the marking library reads at the end.
  const bool marking = record->jobSettings.spoolToFile != 0;
  if (marking && qv::render::OpenMarkingSpoolFile(record) != 0) {
    AbortJobOutput(record);
    return -1;
  }
  // Recorded pages go out now; a job whose replay failed is not finished as if it were whole.
  if (FinishRecordedPages(record, WriteHeldBackPrologue) != 0) {
    AbortJobOutput(record);
    return -1;
  }
  bool failed = false;
  ++state.sheetCount;
  // A job that skips blank pages may have had nothing else: its output never started, so there is no
  // stream to end, and the job leaves no data rather than failing on an end it cannot write.
  const bool allPagesSkipped = record->jobSettings.skipBlankPages && !OutputStarted(record);
  // Pages left uncounted (the document events' end page, or none after an escape started the output)
  // still leave the prologue and any sheets in the stream: a begun stream is finished, or the
  // printer would get a job without its end. A fax document alone (direct-fax mode 1) counts no
  // pages and ends as it is.
  const bool faxDocumentOnly = record->directFax.deviceMode == 1 && record->directFax.directFax;
  const bool streamBegun = OutputStarted(record) && !faxDocumentOnly;
  if (!allPagesSkipped && (state.logicalPageCount > 0 || !state.logicalPageCountValid || streamBegun)) {
    // A recorded job's copies each bring their back cover; any other job gets it after its pages.
    if (!record->jobSettings.deferredPages && InsertBackCover(record) != 0) failed = true;
    if (FinishJobStream(record) != 0) failed = true;
    DeleteFaxWorkFile(record);
    // The spool file is closed before the library reads it; the marked outputs then go to the
    // job's own output or to raw jobs of their own.
    if (marking && (qv::render::CloseMarkingSpoolFile(record) != 0 || failed ||
                    qv::render::RunSecurityMarking(record) != 0))
      failed = true;
    // No outside filter is ever there to take an external-filter job's output: it ends as failed,
    // and what it wrote does not go on to print as a whole job.
    if (record->jobSettings.externalFilter) {
      failed = true;
      qv::render::DeleteJobOutput(record);
    }
    // The trailer's last bytes leave the buffer only here: a lost trailer is a failed job.
    if (CloseOutputSink(record->output.sink) != 0) failed = true;
    if (!failed) SendJobMonitorRecord(record);
  } else if (record->output.sink) {
    CloseOutputSink(record->output.sink);
  }
  ReleaseJobResources(record);
  state.flags &= ~(kJobOpen | kOutputStarted);
  return failed ? -1 : 0;
}

int AbortJobOutput(RenderPdev* record) {
  if (!Usable(record)) return -1;
  record->state.flags |= kJobAborted;
  ForgetRunningInsertImage(record);
  if (OutputSink* sink = record->output.sink) {
    // The page work file of a range still open goes with the job.
    if (record->state.recordMode & kRecordGroupOpen) EndPageGroup(sink);
    if (record->state.recordMode & kRecordRangeOpen) EndPageRange(sink);
    record->state.recordMode = 0;
    CloseOutputSink(sink);
  }
  ReleaseJobResources(record);
  record->state.flags &= ~(kJobOpen | kOutputStarted);
  return 0;
}

int EndJobCleanup(RenderPdev* record) {
  if (!record) return -1;
  record->jobSettings.hostHandle = nullptr;
  // An aborted job stays aborted until the next document begins.
  record->state.flags &= kJobAborted;
  record->state.recordMode = 0;
  DestroyOutputSink(record->output.sink);
  record->output.sink = nullptr;
  ReleaseJobResources(record);
  ResetPageClipState(record);
  ForgetRunningInsertImage(record);
  EndEscapeOverrides(record);
  record->jobLevel = 0;
  return 0;
}

int WriteJobLogEvent(RenderPdev* record, int event) {
  const char* text = EventText(event);
  if (!text) return -1;
  return WriteJobLogComment(record, text, kLogElapsed);
}

int WriteJobLogComment(RenderPdev* record, std::string_view text, DWORD flags) {
  if (!record) return -1;
  if (flags & kLogStartClock) {
    record->output.jobLogStartTick = GetTickCount();
    if (text.empty()) return 0;
  }
  std::string line = "\"";
  char part[64];
  if (flags & kLogTimestamp) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::snprintf(part, sizeof part, "[%04d,%02d/%02d,%02d:%02d:%02d]", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond);
    line += part;
    std::u16string document(record->jobSettings.documentName);
    if (document.size() > 64) document.resize(64);
    line += "[" + Ansi(document) + "][" + PortName(record->printer) + "]";
  }
  if (flags & kLogElapsed) {
    std::snprintf(part, sizeof part, "[%ldms]", static_cast<long>(GetTickCount() - record->output.jobLogStartTick));
    line += part;
  }
  line += text.substr(0, WholeCharacters(text, 0, kLogTextLimit));
  line += '"';
  for (size_t at = 0; at < line.size();) {
    const size_t length = WholeCharacters(line, at, kCommentLimit);
    if (!record->output.writer ||
        qv::render::QntComment(record->output.writer, line.data() + at, static_cast<uint32_t>(length)) != 0)
      return -1;
    at += length;
  }
  return 0;
}
