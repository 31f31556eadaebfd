// RenderPdev: the render engine's record of one device context, allocated zero-filled from a private
// heap made for it and tagged 'QNTD' in its first and last words. The blocks the page renderer owns
// are structs of this folder and are copied whole when a reset carries a job over.
//
// The plug-in's per-PDEV object is the DEVOBJ's pdevOEM; the engine sees only its RenderPdevOwner
// part (the record pointer), so the plug-in hands the host that part's address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "platform/gdi/ddi.h"
#include "render/engine/private_escape_state.h"
#include "render/engine/record/job_settings.h"
#include "render/engine/record/render_device.h"
#include "render/engine/sink/output_sink.h"
#include "render/engine/writer/qnt_writer.h"

struct RenderPdev;

struct RenderPdevOwner;
struct JobInfoSummary;
struct ImageSpool;
struct ImageRotationBuffer;
struct ColourPipeline;

// The plug-in's services the engine calls back through the owner.
struct RenderOwnerServices {
  // The job-control block (ticket and header, or the trailer) in a new buffer; 1 or 0.
  BOOL (*buildJobHeaderBlock)(RenderPdevOwner* owner, BYTE** buffer, DWORD* size, BOOL header, LONG bookletNumber);
  BOOL (*freeJobHeaderBlock)(BYTE* buffer);
  // Reloads the device-attribute cache with the job's settings; may be null.
  void (*loadAttributeCache)(RenderPdevOwner* owner);
  // The full path of the driver library of `kind` (5: the outside compression library, "*RMMMRDLL:")
  // as a new wide text (GlobalFree), or null; may be null.
  LPWSTR (*buildDriverLibraryPath)(RenderPdevOwner* owner, DWORD kind);
};

// What the engine reaches of the plug-in's per-PDEV object.
struct RenderPdevOwner {
  RenderPdev* renderPdev = nullptr;
  // Null when the owner offers none.
  const RenderOwnerServices* services = nullptr;
  // The job's device as the plug-in answers for it; null when the owner offers none.
  qv::render::IRenderDevice* device = nullptr;
};

inline constexpr DWORD kRenderPdevTag = 0x514E5444;  // 'QNTD'

// Job/page state flag word bits.
inline constexpr DWORD kJobOpen = 0x1;
inline constexpr DWORD kOutputStarted = 0x2;
inline constexpr DWORD kSheetOpen = 0x4;
inline constexpr DWORD kLogicalPageOpen = 0x8;
inline constexpr DWORD kSetupPendingAfterReset = 0x40;
inline constexpr DWORD kPageHasDrawing = 0x80;
inline constexpr DWORD kJobAborted = 0x8000;

// Record mode bits of the deferred-page recording.
inline constexpr DWORD kRecordRangeOpen = 0x8000;
inline constexpr DWORD kRecordGroupOpen = 0x0001;
inline constexpr DWORD kRecordBeginPage = 0x0004;
inline constexpr DWORD kRecordEndPage = 0x0008;
inline constexpr DWORD kRecordEndSheet = 0x0010;
inline constexpr DWORD kRecordTransform = 0x0020;

// Record flag word bits.
// Set by the page renderer while a document is under way: a reset carries the job over.
inline constexpr DWORD kRecordInsideDocument = 0x4;
inline constexpr DWORD kRecordCarriedOver = 0x100000;
inline constexpr DWORD kRecordHandedOver = 0x80000000;
// The record flag bits a carried-over record takes from the old one.
inline constexpr DWORD kRecordCarryMask = 0x1094104;

inline constexpr std::size_t kRenderWorkBufferSize = 6148;
inline constexpr std::size_t kRenderHeapInitialSize = 8192;

struct RenderPaperRecord {
  WCHAR formName[32];
  char keyword[32];
  LONG imageable[4];  // left, top, right, bottom in 1/18432 inch
  LONG width;
  LONG height;
  BOOL rotated;
  BOOL defaultPaper;
  void* paperObject;
};

// DDI-layer flag word bits of the document and page entries.
inline constexpr DWORD kDdiJobError = 0x8;
inline constexpr DWORD kDdiOutputStarted = 0x4000;
inline constexpr DWORD kDdiInsidePage = 0x8000;
inline constexpr DWORD kDdiStartHandled = 0x100000;
inline constexpr DWORD kDdiDrawingSuppressed = 0x200000;

// Lock bit of the plug-in part's flag byte: the job-information escapes change nothing.
inline constexpr BYTE kJobSettingsInfoLocked = 0x10;

// What the plug-in's escape handlers keep in the record beside the engine's job settings.
struct RenderPluginPart {
  BYTE infoFlags;  // kJobSettingsInfoLocked
  // What the user-information record answers besides its parts: a value and one presence word per
  // part (-1 marks an absent part).
  DWORD userInfoValue;
  SHORT userInfoPresence[6];
  WORD escape500DValue;  // answered by escapes 0x500D and 0x5006
  void* currentFont;
};
// The paper block of a page (tenths of a millimetre), as page slots and transform records store it:
// little-endian words in this order, the flag at byte 28.
struct PaperBlock {
  WORD paperId;
  WORD width, length;
  WORD imageableWidth, imageableLength;
  WORD leftOffset, topOffset;
  WORD zero[2];
  WORD marginLeft, marginRight, marginTop, marginBottom;
  WORD reserved;
  DWORD flag;  // 1 for the page's own block
};
static_assert(sizeof(PaperBlock) == 32);
static_assert(offsetof(PaperBlock, marginBottom) == 24 && offsetof(PaperBlock, flag) == 28);

// RenderPageGeometry::duplexBinding, as the imposition keeps it.
inline constexpr int kBindingSimplex = 0;
inline constexpr int kBindingShortEdge = 1;
inline constexpr int kBindingLongEdge = 2;

struct RenderPageGeometry {
  // Device pixels per inch across and down; 0 until the page renderer sets the page up.
  LONG resolutionX;
  LONG resolutionY;
  // The step (0.1 mm) the device wants a best-fitted printable area aligned to; 0 or 1 for none.
  LONG alignmentStep;
  // The imposition of the job (imposition.h fills it at the job's set-up). Lengths in tenths of a
  // millimetre; the page's block has width and length swapped for landscape.
  PaperBlock paper;
  PaperBlock savedPaper;
  LONG orientation;  // 0 portrait, 1 landscape
  LONG rotate180Rule;  // 0 never, 1 landscape pages, 2 portrait pages, 3 always
  LONG duplexBinding;  // 0 simplex, 1 short edge, 2 long edge
  LONG bindingPosition;  // 0 none, 1 left, 2 right, 3 bottom, 4 top
  LONG bindingMargin[2];  // front and back face
  LONG zoomMode;
  LONG zoomPercent;
  LONG separateScales;
  LONG scaleX, scaleY;  // hundredths of a percent
  LONG fitToPage;
  LONG pageOrder;
  LONG pagesPerSheet;
  LONG gridColumns, gridRows;
  LONG gridTurned;
  LONG nupOrientation;
  LONG effectiveNupOrientation;
  LONG alignment;
  LONG shiftMode;
  LONG shiftX, shiftY;
  LONG customMarginsFlag;
  LONG imageableAreaFlag;
  LONG posterColumns, posterRows;
  LONG quarterTurn;  // 1 or 2 only in a 2 x 1 poster's tile geometry
  LONG booklet;
  LONG gutterOn, gutterWidth;
  LONG creepMarginOn, creepMargin;
  LONG bookletBindingSide;  // 1 or 2
  LONG bookletNup;
  LONG creepOn, creepSize;
  // A booklet face's sheet within its set and the set's last sheet (creep grows with the sheets
  // outside a face): set in the geometry copy the booklet replay places its pages with.
  LONG bookletSheet, bookletLastSheet;
  // Rectangles in the internal unit: the page's (left, top, right, bottom) and the second one.
  LONG pageRect[4];
  LONG secondRect[4];
  // Margins (left, top, right, bottom), upright and rotated.
  LONG margins[2][4];
  BOOL rotated;
  BOOL transformFlag;  // the page transform moves the sheet's origin
  // The sheet's two sizes in tenths of a millimetre.
  LONG sheetSize[2];
  // The imposition's answers to the sheet-drawing escapes: its kind (non-zero while pages are
  // imposed), one logical page per sheet side, margins in force, and the restore path of the
  // sheet placement (non-zero: taken).
  DWORD impositionValue;
  BOOL singlePageFlag;
  BOOL marginFlag;
  DWORD restorePathFlags;
};
// The distinct colours of a page group for two-colour printing (76 bytes in a page slot).
struct PageColourSet {
  DWORD collecting;
  WORD count;
  WORD capacity;  // at most 15
  DWORD mode;     // 0 white ignored, 1 white and black ignored, 2 white ignored and every grey black
  DWORD colours[16];  // 0x00RRGGBB, 0xFFFFFF while unused
};
static_assert(sizeof(PageColourSet) == kSlotColourSetSize);

// The job and page state of the job sequencing, zeroed when a document starts.
// What a blank back face repeats of the sheet it backs, kept when that sheet began: a reset of the
// device context or a tray change before the next sheet must not give the blank another paper.
struct KeptSheet {
  BOOL valid;
  WORD source;
  BYTE sizeCode;
  LONG width;
  LONG height;
  LONG orientationCode;
  BOOL takesBackFace;  // that paper from that tray can be printed on both sides
};

struct PageJobState {
  DWORD flags;       // kJobOpen ... kJobAborted
  DWORD recordMode;  // kRecordRangeOpen ...
  LONG pageColourMode;  // 0 automatic, 1 monochrome, 2 colour, 3 the device decides
  PageColourSet twoColourState;
  DWORD sheetCount;         // completed sheets, one more at the job's end
  WORD faceCount;           // sheet faces ended; stops at 0xFFFF
  WORD logicalPageCount;    // stops at 0xFFFF, `logicalPageCountValid` then 0
  WORD pagesOnSheet;
  WORD facesOnSheet;
  WORD emptyPageFlag;
  WORD rangeFirst, rangeCount;
  // Sheet-level drawing of the sheet-draw escapes: the mode is on, and the drawing stays on the
  // sheet until its placement is restored.
  DWORD sheetDrawMode;
  DWORD sheetDrawActive;
  DWORD rotateImages;
  DWORD escapeColourSet;
  WORD colourCount;
  WORD paperSourceId;
  WORD firstSheetSource;  // booklets and N-up keep it for every sheet
  // The document's booklet sheets already printed (earlier sets, in the copy being replayed): the
  // configured inserts of the next set count its sheets on from there.
  WORD replayedSheets;
  LONG pageContent;  // 0 inserted empty page, 1 inserted page on an older level, 2 ordinary
  LONG orientationCode;
  LONG duplexState;  // 1 simplex, 2 long edge, 3 short edge
  WORD sideNumber;
  DWORD countSuppressed;  // escape 0x5044: ended logical pages are not counted
  DWORD logicalPageCountValid;
  KeptSheet lastSheet;
};

// The clip last sent on the page.
inline constexpr LONG kClipNone = 0, kClipRect = 1, kClipPath = 2, kClipResetPending = 3;
struct RenderClipState {
  LONG clipState;
  LONG clipRect[4];
  void* clipPath;  // from the record's heap
  LONG clipPathBytes;
  LONG clipPathRecords;
};

struct RenderDirectFax {
  DWORD deviceMode;
  DWORD directFax;
  // 1 when the fax is held for sending later: the job information then calls the job a delayed one.
  // Like `deviceMode`, part of the direct-fax data the device context is given; the engine only reads it.
  DWORD delayed;
  // The job's destination table (GlobalAlloc; fax_cover_layout.h gives its layout), null without
  // destinations; the job's resources free it.
  BYTE* destinations;
  DWORD destinationsSize;
  // Taken with the table: how many destinations it holds, and whether the job goes to them one
  // job each (then every job is for one destination).
  DWORD destinationCount;
  BOOL severalDestinations;
  // The paper of a several-destination job's covers, kept at output start.
  BOOL savedPaperValid;
  PaperBlock savedPaper;
  LONG savedSheetSize[2];
  BYTE savedSizeCode;
  LONG savedCustomSize[2];
  // 1 + the destination whose own job's header is being made; 0 while the header is for all of them.
  DWORD headerDestination;
};
// The user-information record of escapes 0x5006 and 0x5007: five parts, each allocated (GlobalAlloc,
// zero-filled) on first use, and the word after part 3.
inline constexpr std::size_t kUserInfoPart1Size = 128;
inline constexpr std::size_t kUserInfoPart2Size = 64;
inline constexpr std::size_t kUserInfoPart3Size = 522;  // 520 bytes and a 16-bit word
inline constexpr std::size_t kUserInfoPart4Size = 22;   // 20 bytes and a 16-bit word
inline constexpr std::size_t kUserInfoPart5Size = 12;
struct RenderUserInfo {
  BYTE* parts[5];
  WORD wordAfterPart3;
};
// What the job owns while it runs; a reset carries it to the new record whole.
struct RenderOutputFields {
  OutputSink* sink;
  qv::render::QntWriter* writer;
  JobInfoSummary* jobInfo;
  ImageSpool* imageSpool;
  ImageRotationBuffer* rotationBuffer;  // while the job's images may be turned
  ColourPipeline* colourPipeline;       // built at the job's start
  DWORD jobLogStartTick;
  HMODULE compressionLibrary;  // null while none is loaded
  DWORD compressionHandle;     // its compressor (qvcmp_LoadCompress)
  // The sheet of the last 'FC': its paper block and sides code.
  BOOL lastSheetValid;
  BYTE lastSheetPaper[32];
  LONG lastSheetSides;
};
struct RenderUserMargins {
  SHORT dmPaperSize;
  SHORT paperId;
  SHORT left, right, top, bottom;
};
static_assert(sizeof(RenderUserMargins) == 12);

// One entry of the device-attribute cache; the list ends with id 0.
struct AttributeCacheEntry {
  DWORD valid;
  WORD id;
  WORD type;
  DWORD value;
};
static_assert(sizeof(AttributeCacheEntry) == 12);
inline constexpr std::size_t kAttributeCacheEntries = 13;

inline constexpr std::size_t kPresetMonitorIdEntryBytes = 68;
inline constexpr std::size_t kPresetMonitorIdOffset = 4;

struct RenderPdev {
  DWORD tag;
  DWORD docField;
  const DEVMODEW* currentDevmode;
  BYTE* workBuffer;
  HANDLE heap;
  HANDLE printer;
  DWORD constant256;
  DWORD logicalDpi;
  DWORD attribute12;
  HDEV hdev;
  HENGPALETTE palette;
  DWORD flags;
  DWORD jobLevel;
  RenderPaperRecord pagePaper;
  RenderPaperRecord outputPaper;
  void* deviceData;
  HANDLE deviceDataFiles[2];
  DWORD deviceFontCount;
  void* deviceFontIds;
  void* deviceFontFaces;
  void* fontSubstitution;
  void* substitutionFonts;  // the device fonts as the substitution scores them, listed once per job
  qv::render::JobSettings jobSettings;
  RenderPluginPart pluginPart;
  RenderPageGeometry pageGeometry;
  PageJobState state;
  RenderDirectFax directFax;
  DWORD singleWords[2];
  PrivateEscapeState privateEscapes;
  JobInfoStrings jobInfoStrings;
  BYTE block16[16];
  BYTE block212[212];
  BYTE block24[24];
  RenderUserMargins userMargins;
  DWORD preConfiguredOutputColor;
  RenderOutputFields output;
  BYTE devmodeCopy[5880];
  AttributeCacheEntry attributeCache[kAttributeCacheEntries];
  RenderPdevOwner* owner;
  const WCHAR* defaultFaceName;
  BYTE qntVersion;
  DWORD hostCallback;
  BOOL holdsStringLibrary;  // this record took a load of the resource-string library
  RenderUserInfo* userInfo;
  // The data block answered by escape 0x502E.
  DWORD variableBlockSize;
  BYTE* variableBlock;
  // The six transform values saved when sheet drawing starts, and a seventh cleared with them.
  LONG sheetTransform[7];
  // The writer's matrix before a stamp's first placement, put back when the stamp ends, so that
  // what the page draws after the stamp keeps its own place; held while `placedFromHeld` is set.
  // The stamp's end only owes it (`placedFromOwed`): it goes out before the page draws again, and
  // not at all when the page ends first, as it does after its last stamp.
  float placedFrom[6];
  BOOL placedFromHeld;
  BOOL placedFromOwed;
  DWORD jobMonitorHandle;  // cleared when the host callback takes the job id
  // The job user strings taken at the job's set-up (security marking hands them back before it runs).
  qv::render::JobUserStrings jobUserStrings;
  // The spool file of a security-marking job while it exists; empty otherwise.
  char16_t markingSpoolFile[260];
  // Job-monitor ids made before the job, one entry of kPresetMonitorIdEntryBytes per output (the id text
  // kPresetMonitorIdOffset bytes in), or none. Whoever sets them keeps them: an output only reads its entry.
  const BYTE* presetMonitorIds;
  DWORD presetMonitorIdCount;
  RenderClipState clip;
  DWORD tailTag;
};

// The job is a direct-fax job: its direct-fax data is active, whatever its fax mode.
inline bool DirectFaxActive(const RenderPdev* record) { return record && record->directFax.directFax != 0; }

// Not null and tagged at both ends.
bool IsValidRenderPdev(const RenderPdev* record);
// A zeroed record in a heap of its own (kRenderHeapInitialSize to start), tagged at both ends, with
// its owner and its work buffer; null when memory runs out. FreeRenderPdev takes it back.
RenderPdev* NewRenderPdev(RenderPdevOwner* owner);
// Releases what the record owns (the font substitution table and font list, the device data and the paper
// objects of the page and the output) and destroys its heap, the record with it. Null is ignored.
void FreeRenderPdev(RenderPdev* record);
// A record of NewRenderPdev that FreeRenderPdev takes back when it goes.
struct RenderPdevDeleter {
  void operator()(RenderPdev* record) const { FreeRenderPdev(record); }
};
using RenderPdevHolder = std::unique_ptr<RenderPdev, RenderPdevDeleter>;
// Frees the user-information record with its parts (GlobalFree). Null is ignored.
void FreeUserInfoRecord(RenderPdev* record);
// A surface's driver device handle (the core PDEV, whose DEVOBJ comes first) -> the plug-in's
// per-PDEV object -> its record; null when any link is missing.
RenderPdev* GetRenderPdev(DHPDEV pdev);
// The same from the surface itself.
RenderPdev* GetRenderPdev(SURFOBJ* surface);
// The record of a DEVOBJ; null when it or its per-PDEV object is missing.
RenderPdev* GetRenderPdevOfDevobj(const DEVOBJ* devobj);
// The device attribute as the job reads it; -1 when it cannot be read or without a device.
int32_t EngineAttribute(const RenderPdev* record, uint16_t id, uint16_t type, uint16_t size);
std::u16string EngineAttributeText(const RenderPdev* record, uint16_t id);
