#include "render/plugin/entry/device_fonts.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "platform/gdi/engine.h"
#include "platform/gdi/font_enum.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/resources.h"
#include "platform/user/window.h"
#include "render/engine/render_engine.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/font_face_block.h"
#include "render/plugin/entry/plugin_locks.h"
#include "render/plugin/support/printer_info.h"
#include "render/plugin/support/resource_string_library.h"

namespace {

constexpr WORD kGlyphRunResource = 6;
constexpr WORD kGlyphRunType = 260;
constexpr DWORD kLeadingFixedFlag = 0x10000000;

// The glyph-set lock exists once the DLL is attached; code linked without the attach runs unlocked.
struct GlyphSetLockGuard {
  GlyphSetLockGuard() : lock_(Qvpf::GlyphSetLock()) {
    if (lock_) EnterCriticalSection(lock_);
  }
  ~GlyphSetLockGuard() {
    if (lock_) LeaveCriticalSection(lock_);
  }
  CRITICAL_SECTION* lock_;
};

FD_GLYPHSET* g_sharedGlyphSet = nullptr;

// Resource 6 of type 260 (format beside the sample resource script): a WORD run count, then per run
// the first character, the glyph count and the first glyph handle, each a WORD; a run's glyphs are
// consecutive handles. Runs rise and do not overlap. Null for a resource that breaks these rules.
HGLOBAL BuildDoubleByteGlyphSet() {
  HMODULE module = GetResourceStringLibrary();
  if (!module) return nullptr;
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(kGlyphRunResource), MAKEINTRESOURCEW(kGlyphRunType));
  if (!found) return nullptr;
  const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  const DWORD size = SizeofResource(module, found);
  if (!data || size < 2) return nullptr;
  auto word = [&](DWORD at) { return qv::LoadLE<WORD>(data + at); };
  const DWORD runs = word(0);
  if (runs == 0 || size < 2 + 6 * runs) return nullptr;
  DWORD glyphs = 0;
  DWORD next = 0;
  for (DWORD r = 0; r < runs; ++r) {
    const DWORD low = word(2 + 6 * r), count = word(4 + 6 * r);
    if (count == 0 || low < next || low + count > 0x10000) return nullptr;
    next = low + count;
    glyphs += count;
  }
  const std::size_t header = offsetof(FD_GLYPHSET, awcrun) + runs * sizeof(WCRUN);
  const std::size_t total = header + glyphs * sizeof(HGLYPH);
  HGLOBAL block = GlobalAlloc(GPTR, total);
  if (!block) return nullptr;
  auto* set = static_cast<FD_GLYPHSET*>(block);
  auto* handles = reinterpret_cast<HGLYPH*>(static_cast<BYTE*>(block) + header);
  set->cjThis = static_cast<ULONG>(total);
  set->cGlyphsSupported = glyphs;
  set->cRuns = runs;
  for (DWORD r = 0; r < runs; ++r) {
    WCRUN& run = set->awcrun[r];
    run.wcLow = word(2 + 6 * r);
    run.cGlyphs = word(4 + 6 * r);
    run.phg = handles;
    for (USHORT i = 0; i < run.cGlyphs; ++i) *handles++ = static_cast<HGLYPH>(word(6 + 6 * r) + i);
  }
  return block;
}

PVOID GlyphSetOf(BYTE charSet) {
  GlyphSetLockGuard lock;
  if (charSet == 128) {
    if (!GlyphSetBuffer) GlyphSetBuffer = BuildDoubleByteGlyphSet();
    return GlyphSetBuffer;
  }
  if (!g_sharedGlyphSet) g_sharedGlyphSet = EngComputeGlyphSet(0, 0, 256);
  return g_sharedGlyphSet;
}

RenderPdev* ValidRecord(DHPDEV pdev) {
  RenderPdev* record = GetRenderPdev(pdev);
  return IsValidRenderPdev(record) ? record : nullptr;
}

// The scale of the font transform in 1/4096: the length of (4096, 0) transformed; 0 when it fails.
LONG FontScale(FONTOBJ* font) {
  XFORMOBJ* xform = font ? FONTOBJ_pxoGetXform(font) : nullptr;
  POINTL in{4096, 0}, out{};
  if (!xform || !XFORMOBJ_bApplyXform(xform, XF_LTOL, 1, &in, &out)) return 0;
  return IntHypotCeil(out.x, out.y);
}

LONG ScaleWidth(LONG scale, LONG width) {
  return static_cast<LONG>(((static_cast<long long>(scale) * width >> 12) + 8) & ~15LL);
}

// The 28.4 length of a font-space vector in device space; -1 when the transform fails.
LONG DeviceLength(XFORMOBJ* xform, LONG x, LONG y, POINTL* moved = nullptr) {
  POINTL in{x, y}, out{};
  if (!XFORMOBJ_bApplyXform(xform, XF_LTOFX, 1, &in, &out)) return -1;
  if (moved) *moved = out;
  return IntHypotCeil(out.x, out.y);
}

LONG MaxExtents(RenderPdev* record, FONTOBJ* font, const BYTE* face, FD_DEVICEMETRICS* out) {
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
  const LONG scale = FontScale(font);
  if (!xform || scale <= 0) return FD_ERROR;
  const IFIMETRICS& ifi = *FaceMetrics(face);
  FD_DEVICEMETRICS m{};
  POINTL base{}, side{};
  const LONG baseLength = DeviceLength(xform, 1000, 0, &base);
  const LONG sideLength = DeviceLength(xform, 0, -1000, &side);
  const LONG emFx = DeviceLength(xform, 0, ifi.fwdUnitsPerEm);
  if (baseLength <= 0 || sideLength <= 0 || emFx <= 0) return FD_ERROR;
  m.pteBase = {static_cast<FLOATL>(base.x) / baseLength, static_cast<FLOATL>(base.y) / baseLength};
  m.pteSide = {static_cast<FLOATL>(side.x) / sideLength, static_cast<FLOATL>(side.y) / sideLength};
  m.fxMaxAscender = (DeviceLength(xform, 0, ifi.fwdWinAscender) + 8) & ~15;
  m.fxMaxDescender = (DeviceLength(xform, 0, ifi.fwdWinDescender) + 8) & ~15;
  m.lNonLinearMaxCharWidth = ScaleWidth(scale, ifi.fwdMaxCharInc);
  m.lNonLinearAvgCharWidth = ScaleWidth(scale, ifi.fwdAveCharWidth);
  m.cxMax = static_cast<ULONG>(m.lNonLinearMaxCharWidth >> 4);
  m.cyMax = static_cast<ULONG>((m.fxMaxAscender + m.fxMaxDescender) >> 4);
  m.lD = m.lNonLinearMaxCharWidth;

  const bool fixed = (ifi.jWinPitchAndFamily & 0x3) == FIXED_PITCH;
  if (!fixed && !(ifi.flInfo & kLeadingFixedFlag)) {
    const LONG resolution = std::max<LONG>(GetDeviceAttributeLong(record, 21), 1);
    const LONG emPixels = emFx >> 4;
    const LONG em = ifi.fwdUnitsPerEm;
    const LONG points = static_cast<LONG>((static_cast<long long>(emPixels) * 72 + resolution / 2) / resolution);
    LONG leading;
    if (ifi.jWinPitchAndFamily & 0x10) leading = 2;
    else if (!(ifi.jWinPitchAndFamily & 0x20)) leading = static_cast<LONG>(static_cast<long long>(points) * 196 / em);
    else leading = points <= 12 ? 2 : points == 13 ? 3 : 4;
    const LONG leadingPixels = static_cast<LONG>((static_cast<long long>(leading) * resolution + 36) / 72);
    const LONG box = ifi.rclFontBox.top - em - ifi.rclFontBox.bottom;
    const LONG internal = std::max<LONG>(static_cast<LONG>(static_cast<long long>(box) * emPixels / em), 0);
    m.lNonLinearIntLeading = internal * 16;
    m.lNonLinearExtLeading = std::max<LONG>(leadingPixels - internal, 0) * 16;
  }
  *out = m;
  return sizeof(FD_DEVICEMETRICS);
}

int CollectTrueType(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM param) {
  if (type & TRUETYPE_FONTTYPE) reinterpret_cast<std::vector<std::u16string>*>(param)->push_back(font->lfFaceName);
  return 1;
}

void CopyFaceName(const WCHAR* name, WCHAR* out) {
  std::size_t n = 0;
  for (; name && name[n] && n + 1 < LF_FACESIZE; ++n) out[n] = name[n];
  out[n] = 0;
}

}  // namespace

bool InstalledTrueTypeNames(std::vector<std::u16string>* names) {
  if (!names) return false;
  names->clear();
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  const int answer = EnumFontFamiliesExW(screen, &wanted, &CollectTrueType, reinterpret_cast<LPARAM>(names), 0);
  ReleaseDC(nullptr, screen);
  return answer != 0;
}

int BuildDeviceFontTables(RenderPdev* record, const std::vector<std::u16string>* installed) {
  if (!IsValidRenderPdev(record)) return 0;
  record->deviceFontCount = 0;
  record->deviceFontFaces = nullptr;
  record->deviceFontIds = nullptr;
  record->defaultFaceName = u"Arial";
  std::vector<std::u16string> enumerated;
  if (!installed && InstalledTrueTypeNames(&enumerated)) installed = &enumerated;
  std::vector<WORD> usable, all;
  ListDeviceFontIds(record, installed, &usable, &all);
  usable.pop_back();
  all.pop_back();
  std::vector<WORD> order = usable;
  for (WORD id : all)
    if (std::find(usable.begin(), usable.end(), id) == usable.end()) order.push_back(id);
  if (order.empty()) return 1;

  HANDLE heap = record->heap;
  auto* table = static_cast<DeviceFontTable*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, sizeof(DeviceFontTable)));
  auto* ids = static_cast<WORD*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, order.size() * sizeof(WORD)));
  auto* faces = static_cast<BYTE**>(HeapAlloc(heap, HEAP_ZERO_MEMORY, order.size() * sizeof(BYTE*)));
  auto* entries = static_cast<FontFaceEntry**>(HeapAlloc(heap, HEAP_ZERO_MEMORY, order.size() * sizeof(void*)));
  if (!table || !ids || !faces || !entries) return 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    BYTE* data = nullptr;
    DWORD size = 0;
    if (LoadDeviceFontData(record, order[i], &data, &size) != 0) return 0;
    DeviceFontInfo info;
    InitDeviceFontInfo(data, &info, size);
    ids[i] = order[i];
    faces[i] = BuildFontFaceBlock(heap, info);
    entries[i] = CreateFontFaceEntry(record, info);
    FreeFontData(data);
    if (!faces[i] || !entries[i]) return 0;
  }
  *table = DeviceFontTable{static_cast<DWORD>(order.size()), static_cast<DWORD>(usable.size()), ids, faces, entries};
  record->deviceFontFaces = table;
  record->deviceFontIds = ids;
  record->deviceFontCount = table->available;
  return 1;
}

const DeviceFontTable* GetDeviceFontTable(const RenderPdev* record) {
  return IsValidRenderPdev(record) ? static_cast<const DeviceFontTable*>(record->deviceFontFaces) : nullptr;
}

const BYTE* DeviceFontFace(const RenderPdev* record, ULONG face) {
  const DeviceFontTable* table = GetDeviceFontTable(record);
  if (!table || face < 1 || face > record->deviceFontCount || face > table->total) return nullptr;
  return table->faces[face - 1];
}

BOOL FillDevInfoFonts(RenderPdev* record, DEVINFO* info) {
  const DeviceFontTable* table = GetDeviceFontTable(record);
  if (!info) return FALSE;
  if (!table || table->total == 0) return TRUE;
  const LONG id = GetDeviceAttributeLong(record, 384);
  for (DWORD i = 0; i < table->total; ++i) {
    if (table->ids[i] != id) continue;
    const FontFaceEntry& entry = *table->entries[i];
    LOGFONTW font{};
    const LONG resolution = GetDeviceAttributeLong(record, 20);
    font.lfHeight = -static_cast<LONG>(static_cast<long long>(GetDeviceAttributeLong(record, 385)) * resolution / 720);
    font.lfWeight = 400;
    font.lfCharSet = entry.charSet;
    font.lfPitchAndFamily = entry.pitchAndFamily;
    CopyFaceName(entry.faceName, font.lfFaceName);
    info->lfDefaultFont = font;
    font.lfPitchAndFamily = 34;
    CopyFaceName(u"Helvetica", font.lfFaceName);
    info->lfAnsiVarFont = font;
    font.lfPitchAndFamily = 49;
    CopyFaceName(u"Courier", font.lfFaceName);
    info->lfAnsiFixFont = font;
    return TRUE;
  }
  return FALSE;
}

LPCWSTR FindFontSubstitute(const BYTE* table, DWORD size, const char* name) {
  if (!table || !name || size < 2) return nullptr;
  // The list must end inside the table: a double NUL within its bytes.
  const auto* list = reinterpret_cast<const WCHAR*>(table);
  const DWORD units = size / 2;
  bool ended = false;
  for (DWORD i = 0; i < units; ++i) {
    if (list[i] == 0 && (i == 0 || list[i - 1] == 0)) {
      ended = true;
      break;
    }
  }
  if (!ended) return nullptr;
  const int length = static_cast<int>(std::strlen(name));
  std::u16string wide(static_cast<std::size_t>(length) + 1, u'\0');
  int written = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, name, length, wide.data(), length + 1);
  if (written <= 0) written = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, length, wide.data(), length + 1);
  if (written <= 0 && length > 0) return nullptr;
  wide.resize(static_cast<std::size_t>(std::max(written, 0)));
  if (wide.empty()) return nullptr;
  return MultiSzFindValue(list, wide.c_str());
}

void FreeDeviceFontGlyphSets() {
  GlyphSetLockGuard lock;
  if (g_sharedGlyphSet) EngFreeMem(g_sharedGlyphSet);
  g_sharedGlyphSet = nullptr;
  if (GlyphSetBuffer) GlobalFree(GlyphSetBuffer);
  GlyphSetBuffer = nullptr;
}

// ---- GDI's font queries ---------------------------------------------------------------------------

IFIMETRICS* DrvQueryFontImpl(DHPDEV pdev, ULONG_PTR, ULONG face, ULONG_PTR* id) {
  if (id) *id = 0;
  const BYTE* block = DeviceFontFace(ValidRecord(pdev), face);
  if (!block) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return const_cast<IFIMETRICS*>(FaceMetrics(block));
}

PVOID DrvQueryFontTreeImpl(DHPDEV pdev, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id) {
  if (id) *id = 0;
  const BYTE* block = DeviceFontFace(ValidRecord(pdev), face);
  if (block && mode == QFT_KERNPAIRS) return const_cast<FD_KERNINGPAIR*>(FaceKerningPairs(block));
  if (block && mode == QFT_GLYPHSET) return GlyphSetOf(FaceMetrics(block)->jWinCharSet);
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

LONG DrvQueryFontDataImpl(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data, PVOID buffer,
                          ULONG size) {
  RenderPdev* record = ValidRecord(pdev);
  if (!record) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return font ? FD_ERROR : 0;
  }
  const BYTE* block = font ? DeviceFontFace(record, font->iFace) : nullptr;
  if (!block) return FD_ERROR;
  if (mode == QFD_GLYPHANDBITMAP) {
    if (!data) return 0;
    XFORMOBJ* xform = FONTOBJ_pxoGetXform(font);
    const LONG scale = FontScale(font);
    if (!xform || scale <= 0) return FD_ERROR;
    const IFIMETRICS& ifi = *FaceMetrics(block);
    const LONG width = ScaleWidth(scale, glyph < kFaceWidthCount ? FaceGlyphWidth(block, glyph) : FaceDefaultWidth(block));
    *data = GLYPHDATA{};
    data->hg = glyph;
    data->fxD = width;
    data->fxAB = width;
    data->fxInkTop = (DeviceLength(xform, 0, ifi.fwdWinAscender) + 8) & ~15;
    data->fxInkBottom = -((DeviceLength(xform, 0, ifi.fwdWinDescender) + 8) & ~15);
    data->ptqD[0] = {static_cast<LONG>((width & 15) << 28), width >> 4};
    return 0;
  }
  if (mode == QFD_MAXEXTENTS) {
    if (!buffer) return sizeof(FD_DEVICEMETRICS);
    if (size < sizeof(FD_DEVICEMETRICS)) return FD_ERROR;
    FD_DEVICEMETRICS metrics{};
    const LONG answer = MaxExtents(record, font, block, &metrics);
    if (answer == FD_ERROR) return FD_ERROR;
    std::memcpy(buffer, &metrics, sizeof metrics);
    return answer;
  }
  return FD_ERROR;
}

BOOL DrvQueryAdvanceWidthsImpl(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs, PVOID widths, ULONG count) {
  RenderPdev* record = ValidRecord(pdev);
  if ((mode != 0 && mode != 1) || !record || !glyphs || !widths) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (count == 0) return TRUE;
  const BYTE* block = font ? DeviceFontFace(record, font->iFace) : nullptr;
  const LONG scale = FontScale(font);
  if (!block || scale <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const WORD defaultWidth = FaceDefaultWidth(block);
  auto* out = static_cast<USHORT*>(widths);
  for (ULONG i = 0; i < count; ++i) {
    const WORD width = glyphs[i] < kFaceWidthCount ? FaceGlyphWidth(block, glyphs[i]) : defaultWidth;
    out[i] = static_cast<USHORT>(ScaleWidth(scale, width));
  }
  return TRUE;
}
