/*
 * Keeps one process-wide record, guarded by a single mutex, of live palettes, drawing calls and
 * live fonts, and answers driver callbacks from it. The drawing entry points ignore their
 * arguments and pass their name to the log and to an optional sink. An EngFont registers its
 * FONTOBJ address while it lives, and the two transform services accept an object only if they
 * find it through that registry. Glyph sets are computed from the code page alone and touch no
 * shared state but a call counter.
 */
#include "platform/gdi/engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/base/win_errors.h"
#include "platform/kernel/codepage.h"

namespace qv::gdi {
namespace {

struct EngineState {
  std::mutex mutex;
  std::map<HENGPALETTE, ULONG> palettes;  // by handle: the mode
  HENGPALETTE nextPalette = 0x08000001;  // high byte tags engine palettes
  std::vector<std::string> calls;
  // Addresses of the fontObj_ members of live EngFonts; a driver's pointer is compared with these
  // before anything is read through it.
  std::set<const FONTOBJ*> fonts;
};

EngineState& State() {
  static EngineState state;
  return state;
}

std::atomic<void (*)(const char*)> g_sink{nullptr};

BOOL Record(const char* name) {
  EngineState& s = State();
  {
    std::lock_guard lock(s.mutex);
    // A full list loses its older half at once: at 1024 entries 512 go and the new one makes 513.
    // The limit holds without shifting the whole vector on each further call.
    if (s.calls.size() >= kMaxEngineCalls) s.calls.erase(s.calls.begin(), s.calls.begin() + kMaxEngineCalls / 2);
    s.calls.emplace_back(name);
  }
  // The sink runs after the lock is released, because the mutex is not recursive and a sink that
  // calls EngineCalls would otherwise deadlock. The pointer is loaded once, so clearing it
  // meanwhile cannot turn the call into a null one.
  if (auto sink = g_sink.load()) sink(name);
  return TRUE;
}

}  // namespace

std::size_t LivePaletteCount() {
  std::lock_guard lock(State().mutex);
  return State().palettes.size();
}

BOOL RecordEngineCall(const char* name) { return Record(name); }

void SetEngineCallSink(void (*sink)(const char*)) { g_sink = sink; }

ULONG PaletteModeOf(HENGPALETTE palette) {
  std::lock_guard lock(State().mutex);
  auto it = State().palettes.find(palette);
  return it == State().palettes.end() ? PAL_BGR : it->second;
}

std::vector<std::string> EngineCalls() {
  std::lock_guard lock(State().mutex);
  return State().calls;
}

void ClearEngineCalls() {
  std::lock_guard lock(State().mutex);
  State().calls.clear();
}

EngFont::EngFont(const FD_XFORM& xform) : xform_(xform) {
  // Registration comes last, when xform_ already holds the matrix, so a lookup under the lock
  // finds a complete font.
  std::lock_guard lock(State().mutex);
  State().fonts.insert(&fontObj_);
}

EngFont::~EngFont() {
  std::lock_guard lock(State().mutex);
  State().fonts.erase(&fontObj_);
}

}  // namespace qv::gdi

using qv::gdi::EngFont;

HENGPALETTE EngCreatePalette(ULONG iMode, ULONG, ULONG*, FLONG, FLONG, FLONG) {
  if (iMode != PAL_BGR && iMode != PAL_RGB) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto& s = qv::gdi::State();
  std::lock_guard lock(s.mutex);
  HENGPALETTE palette = s.nextPalette++;
  s.palettes.emplace(palette, iMode);
  return palette;
}

BOOL EngDeletePalette(HENGPALETTE hpal) {
  auto& s = qv::gdi::State();
  std::lock_guard lock(s.mutex);
  if (s.palettes.erase(hpal) == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

PVOID EngAllocMem(ULONG, ULONG cjMemSize, ULONG) {
  // Always zeroed: callers that pass FL_ZERO_MEMORY and those that do not both get defined bytes.
  return std::calloc(1, cjMemSize ? cjMemSize : 1);
}

void EngFreeMem(PVOID pv) { std::free(pv); }

namespace {
std::atomic<std::size_t> g_glyphSetCalls{0};
}  // namespace

std::size_t qv::gdi::ComputeGlyphSetCalls() { return g_glyphSetCalls.load(); }

FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
  ++g_glyphSetCalls;
  // Subtracting instead of adding first and count keeps a huge count from overflowing. First 250
  // with count 6 passes (6 <= 256 - 250); count 7 is refused.
  if (cChars <= 0 || nFirstChar < 0 || nFirstChar > 255 || cChars > 256 - nFirstChar) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  UINT codePage = nCodePage == 0 ? GetACP() : static_cast<UINT>(nCodePage);
  std::vector<std::pair<WCHAR, HGLYPH>> glyphs;
  for (int b = nFirstChar; b < nFirstChar + cChars; ++b) {
    char byte = static_cast<char>(b);
    WCHAR wide[2] = {};
    // Only a byte that converts alone to one UTF-16 unit counts. A lone lead byte of a double-byte
    // code page fails the conversion and is left out, while the loop goes on.
    if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &byte, 1, wide, 2) == 1) {
      // An undefined byte that the code page's table carries through as the C1 control of the same
      // value (the five of 1252) is no character of the code page.
      if (b >= 0x80 && b <= 0x9F && wide[0] == static_cast<WCHAR>(b)) continue;
      glyphs.emplace_back(wide[0], static_cast<HGLYPH>(b));
    } else if (GetLastError() == ERROR_INVALID_PARAMETER) {
      return nullptr;  // an unknown code page
    }
  }
  // Pairs sort by character, then by byte, so when two bytes map to one character the erase below
  // keeps the lower byte. The run search needs this ascending order without duplicates.
  std::sort(glyphs.begin(), glyphs.end());
  glyphs.erase(
      std::unique(glyphs.begin(), glyphs.end(), [](const auto& a, const auto& b) { return a.first == b.first; }),
      glyphs.end());
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // first glyph index, count
  // Consecutive characters share a run: 0x41, 0x42, 0x43, 0x61 give the runs (0, 3) and (3, 1).
  // The first glyph starts a run because the list is empty, which also keeps i - 1 from being read
  // at 0.
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    if (!runs.empty() && glyphs[i].first == glyphs[i - 1].first + 1) ++runs.back().second;
    else runs.emplace_back(i, 1);
  }
  // Room for one WCRUN stays even when no byte mapped; cRuns still reports 0 then.
  std::size_t runCount = std::max<std::size_t>(runs.size(), 1);
  std::size_t header = offsetof(FD_GLYPHSET, awcrun) + runCount * sizeof(WCRUN);
  std::size_t total = header + glyphs.size() * sizeof(HGLYPH);
  auto* set = static_cast<FD_GLYPHSET*>(EngAllocMem(0, static_cast<ULONG>(total), 0));
  if (!set) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The handles lie right behind the runs in the same block, and each phg points into it, so a
  // bytewise copy of the set would still refer to the original block.
  auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + header);
  set->cjThis = static_cast<ULONG>(total);
  set->cGlyphsSupported = static_cast<ULONG>(glyphs.size());
  set->cRuns = static_cast<ULONG>(runs.size());
  for (std::size_t i = 0; i < glyphs.size(); ++i) handles[i] = glyphs[i].second;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    set->awcrun[r].wcLow = glyphs[runs[r].first].first;
    set->awcrun[r].cGlyphs = static_cast<USHORT>(runs[r].second);
    // Character wcLow + k of the run has the handle phg[k], because handles keep the sorted order
    // of the characters.
    set->awcrun[r].phg = handles + runs[r].first;
  }
  return set;
}

BOOL EngBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
  return qv::gdi::Record("EngBitBlt");
}
BOOL EngPlgBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, POINTFIX*, RECTL*, POINTL*,
               ULONG) {
  return qv::gdi::Record("EngPlgBlt");
}
BOOL EngLineTo(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX) {
  return qv::gdi::Record("EngLineTo");
}
BOOL EngGradientFill(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG, RECTL*, POINTL*, ULONG) {
  return qv::gdi::Record("EngGradientFill");
}
BOOL EngAlphaBlend(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*) {
  return qv::gdi::Record("EngAlphaBlend");
}
BOOL EngTransparentBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG, ULONG) {
  return qv::gdi::Record("EngTransparentBlt");
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
  auto& s = qv::gdi::State();
  std::lock_guard lock(s.mutex);
  // The address is looked up before the cast, so a foreign pointer is never dereferenced. The
  // answer points into the EngFont and ends with it.
  if (!pfo || !s.fonts.count(pfo)) return nullptr;
  // fontObj_ is EngFont's first member.
  return &reinterpret_cast<EngFont*>(pfo)->xformObj_;
}

BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut) {
  // Null point arrays are accepted when cPoints is 0.
  if (!pxo || (cPoints && (!pvIn || !pvOut)) || iMode > XF_INV_FXTOL) return FALSE;
  FD_XFORM m{};
  {
    auto& s = qv::gdi::State();
    std::lock_guard lock(s.mutex);
    const EngFont* owner = nullptr;
    // The registry holds FONTOBJ addresses, so the owner of an XFORMOBJ is found by walking it.
    // The matrix is copied out under the lock, and the arithmetic then runs without it.
    for (const FONTOBJ* f : s.fonts) {
      auto* font = reinterpret_cast<const EngFont*>(f);
      if (&font->xformObj_ == pxo) owner = font;
    }
    if (!owner) return FALSE;
    m = owner->xform_;
  }
  double a = m.eXX, b = m.eXY, c = m.eYX, d = m.eYY;
  bool inverse = iMode == XF_INV_LTOL || iMode == XF_INV_FXTOL;
  if (inverse) {
    double det = a * d - b * c;
    if (det == 0) return FALSE;
    // The four results go to temporaries because each needs the old values. The matrix (2, 0, 0,
    // 4) has determinant 8 and inverts to (0.5, 0, 0, 0.25).
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    a = ia, b = ib, c = ic, d = id;
  }
  // 28.4 fixed point counts sixteenths. With a scale of 1.5, XF_LTOFX turns 3 into 4.5 * 16 = 72,
  // and XF_INV_FXTOL takes 72 / 16 = 4.5 back to 3.
  double inScale = iMode == XF_INV_FXTOL ? 1.0 / 16 : 1.0;
  double outScale = iMode == XF_LTOFX ? 16.0 : 1.0;
  const auto* in = static_cast<const POINTL*>(pvIn);
  auto* out = static_cast<POINTL*>(pvOut);
  for (ULONG i = 0; i < cPoints; ++i) {
    // Both coordinates are read before out[i] is written, so pvIn and pvOut may be the same array.
    double x = in[i].x * inScale, y = in[i].y * inScale;
    // Row vector times matrix, as the engine's transforms are written.
    double tx = (x * a + y * c) * outScale, ty = (x * b + y * d) * outScale;
    // The range is tested before narrowing to LONG. On failure the points before this one have
    // already been written.
    if (std::abs(tx) > 2147483647.0 || std::abs(ty) > 2147483647.0) return FALSE;
    out[i] = POINTL{static_cast<LONG>(std::lround(tx)), static_cast<LONG>(std::lround(ty))};
  }
  return TRUE;
}
