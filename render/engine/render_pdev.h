// RenderPdev: the render engine's record of one device context, allocated zero-filled from a private
// heap made for it and tagged 'QNTD' in its first and last words. The blocks the page renderer owns
// are structs of this folder and are copied whole when a reset carries a job over.
//
// The plug-in's per-PDEV object is the DEVOBJ's pdevOEM; the engine sees only its RenderPdevOwner
// part (the record pointer), so the plug-in hands the host that part's address.
#pragma once

#include <cstddef>

#include "platform/base/devmode.h"
#include "platform/base/win_types.h"
#include "platform/gdi/ddi.h"
#include "render/engine/record/job_settings.h"
#include "render/engine/record/render_device.h"

struct RenderPdev;

struct RenderPdevOwner;

// The plug-in's services the engine calls back through the owner.
struct RenderOwnerServices {
  // The job-control block (ticket and header, or the trailer) in a new buffer; 1 or 0.
  BOOL (*buildJobHeaderBlock)(RenderPdevOwner* owner, BYTE** buffer, DWORD* size, BOOL header, LONG bookletNumber);
  BOOL (*freeJobHeaderBlock)(BYTE* buffer);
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
// The job's first page has been started: its job-control header was due then.
inline constexpr DWORD kJobHeaderDue = 0x100;
// The job-control header went to the spooler, so the job ends with the trailer.
inline constexpr DWORD kJobHeaderWritten = 0x200;
inline constexpr DWORD kJobAborted = 0x8000;

// Record flag word bits.
// Set by the page renderer while a document is under way: a reset carries the job over.
inline constexpr DWORD kRecordInsideDocument = 0x4;
inline constexpr DWORD kRecordCarriedOver = 0x100000;
inline constexpr DWORD kRecordHandedOver = 0x80000000;
// The record flag bits a carried-over record takes from the old one.
inline constexpr DWORD kRecordCarryMask = 0x1094104;

inline constexpr std::size_t kRenderWorkBufferSize = 6148;
inline constexpr std::size_t kRenderHeapInitialSize = 8192;
inline constexpr std::size_t kAccountRecordSize = 850;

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

// Lock bit of the plug-in part's flag byte: the job-information escapes change nothing.
inline constexpr BYTE kJobSettingsInfoLocked = 0x10;

// What the plug-in's escape handlers keep in the record beside the engine's job settings.
struct RenderPluginPart {
  BYTE infoFlags;  // kJobSettingsInfoLocked
  // What the user-information record answers besides its parts: a value and one presence word per
  // part (-1 marks an absent part).
  DWORD userInfoValue;
  SHORT userInfoPresence[6];
};
struct RenderPageGeometry {
  // Device pixels per inch across and down; 0 until the page renderer sets the page up.
  LONG resolutionX;
  LONG resolutionY;
  // The step (0.1 mm) the device wants a best-fitted printable area aligned to; 0 or 1 for none.
  LONG alignmentStep;
  LONG values[45];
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
struct RenderJobPageState {
  DWORD flags;
  BOOL sheetDrawingOn;
  BOOL restorePending;
  WORD escape500DValue;  // answered by escapes 0x500D and 0x5006
  void* currentFont;
  WORD faceCounter;         // counted up when a sheet face is completed
  WORD logicalPageCounter;  // counted up per logical page of the page-area query
  DWORD countSuppressed;    // read and set by escape 0x5044
};
struct RenderDirectFax {
  DWORD deviceMode;
  DWORD directFax;
};
struct RenderPrivateEscapeState {
  DWORD values[16];
  // Escapes 0x5028 and 0x5029: a 32-bit value, a 16-bit value and a second 32-bit value.
  DWORD replayFirst;
  WORD replayShort;
  DWORD replaySecond;
  BYTE accountRecord[kAccountRecordSize];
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
struct RenderOutputFields {
  void* sink;
  void* writer;
  DWORD values[9];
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
  HPALETTE palette;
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
  qv::render::JobSettings jobSettings;
  RenderPluginPart pluginPart;
  RenderPageGeometry pageGeometry;
  RenderJobPageState state;
  RenderDirectFax directFax;
  DWORD singleWords[2];
  RenderPrivateEscapeState privateEscapes;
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
  DWORD jobMonitorHandle;  // cleared when the host callback takes the job id
  DWORD tailTag;
};

// Not null and tagged at both ends.
bool IsValidRenderPdev(const RenderPdev* record);
// A zeroed record in a heap of its own (kRenderHeapInitialSize to start), tagged at both ends, with
// its owner and its work buffer; null when memory runs out. FreeRenderPdev takes it back.
RenderPdev* NewRenderPdev(RenderPdevOwner* owner);
// Releases what the record owns (the font substitution table, the device data and the paper
// objects of the page and the output) and destroys its heap, the record with it. Null is ignored.
void FreeRenderPdev(RenderPdev* record);
// Frees the user-information record with its parts (GlobalFree). Null is ignored.
void FreeUserInfoRecord(RenderPdev* record);
// A surface's driver device handle (the core PDEV, whose DEVOBJ comes first) -> the plug-in's
// per-PDEV object -> its record; null when any link is missing.
RenderPdev* GetRenderPdev(DHPDEV pdev);
// The same from the surface itself.
RenderPdev* GetRenderPdev(SURFOBJ* surface);
// The record of a DEVOBJ; null when it or its per-PDEV object is missing.
RenderPdev* GetRenderPdevOfDevobj(const DEVOBJ* devobj);
