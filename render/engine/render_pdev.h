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

struct RenderPdev;

// What the engine reaches of the plug-in's per-PDEV object.
struct RenderPdevOwner {
  RenderPdev* renderPdev = nullptr;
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

struct RenderJobSettings {
  DWORD values[64];
};
struct RenderPageGeometry {
  // Device pixels per inch across and down; 0 until the page renderer sets the page up.
  LONG resolutionX;
  LONG resolutionY;
  // The step (0.1 mm) the device wants a best-fitted printable area aligned to; 0 or 1 for none.
  LONG alignmentStep;
  LONG values[45];
};
struct RenderJobPageState {
  DWORD flags;
  BOOL sheetDrawingOn;
  BOOL restorePending;
  WORD escape500DValue;
  void* currentFont;
};
struct RenderDirectFax {
  DWORD deviceMode;
  DWORD directFax;
};
struct RenderPrivateEscapeState {
  DWORD values[16];
  BYTE accountRecord[kAccountRecordSize];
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
  RenderJobSettings jobSettings;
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
  DWORD tailTag;
};

// Not null and tagged at both ends.
bool IsValidRenderPdev(const RenderPdev* record);
// Releases what the record owns (the font substitution table, the device data and the paper
// objects of the page and the output) and destroys its heap, the record with it. Null is ignored.
void FreeRenderPdev(RenderPdev* record);
// A surface's driver device handle (the core PDEV, whose DEVOBJ comes first) -> the plug-in's
// per-PDEV object -> its record; null when any link is missing.
RenderPdev* GetRenderPdev(DHPDEV pdev);
// The same from the surface itself.
RenderPdev* GetRenderPdev(SURFOBJ* surface);
// The record of a DEVOBJ; null when it or its per-PDEV object is missing.
RenderPdev* GetRenderPdevOfDevobj(const DEVOBJ* devobj);
