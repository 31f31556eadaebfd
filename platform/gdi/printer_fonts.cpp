/*
 * Finds a device font for a requested face name by querying the printer driver, and keeps copies
 * of what the driver answers. DeviceFaceOf gets the face list through FacesOf, which caches it in
 * the drawing state under the current PDEV and admits just the faces that pass SoundMetrics. Glyph
 * sets are fetched later, on a face's first name match. Driver data is bounds-checked before it is
 * copied, and a face that fails is passed over.
 */
#include "platform/gdi/printer_fonts.h"

#include <cstring>

#include "platform/base/wtext.h"
#include "platform/gdi/ddi_calls.h"
#include "platform/gdi/draw_state.h"

namespace qv::gdi::printer {
namespace {

// More than any real face's metrics and names; a larger claim is taken as damage.
constexpr ULONG kMaxMetricsSize = 1u << 20;
// A glyph set of more runs than UTF-16 has characters is damaged.
constexpr ULONG kMaxRuns = 0x10000;

// The name at `offset` in the metrics' bytes, when it lies inside and ends there.
bool NameAt(const IFIMETRICS* ifi, PTRDIFF offset, std::u16string* name) {
  // An offset inside the fixed structure, an odd one, or one at or past cjThis cannot start a
  // name.
  if (offset < static_cast<PTRDIFF>(sizeof(IFIMETRICS)) || offset % 2 != 0 ||
      static_cast<std::size_t>(offset) >= ifi->cjThis)
    return false;
  const auto* bytes = reinterpret_cast<const BYTE*>(ifi);
  // Whole UTF-16 units left: cjThis 301 and offset 280 leave 21 bytes, so 10 units.
  const std::size_t units = (ifi->cjThis - static_cast<std::size_t>(offset)) / 2;
  std::u16string text;
  for (std::size_t i = 0; i < units; ++i) {
    char16_t c;
    std::memcpy(&c, bytes + offset + 2 * i, 2);
    if (c == 0) {
      if (name) *name = std::move(text);
      return true;
    }
    text.push_back(c);
  }
  return false;
}

// The face's glyph set copied out of the driver's answer; false when it is damaged.
bool ReadGlyphSet(const FD_GLYPHSET* set, DeviceFace& face) {
  if (!set || set->cRuns == 0 || set->cRuns > kMaxRuns ||
      set->cjThis < offsetof(FD_GLYPHSET, awcrun) + static_cast<std::size_t>(set->cRuns) * sizeof(WCRUN))
    return false;
  for (ULONG r = 0; r < set->cRuns; ++r) {
    const WCRUN& run = set->awcrun[r];
    // The run's last character must fit in 16 bits: wcLow 0xFFF0 with 16 glyphs ends at 0xFFFF and
    // passes, with 17 it fails. Runs read before a failure stay in the map, so the caller clears
    // it.
    if (static_cast<ULONG>(run.wcLow) + run.cGlyphs > 0x10000) return false;
    for (USHORT i = 0; i < run.cGlyphs; ++i) {
      const char16_t c = static_cast<char16_t>(run.wcLow + i);
      // Without a handle array the character code itself is the handle. If runs overlap, emplace
      // keeps the first handle.
      face.glyphs.emplace(c, run.phg ? run.phg[i] : static_cast<HGLYPH>(c));
    }
  }
  const IFIMETRICS& ifi = face.Metrics();
  for (char16_t c : {static_cast<char16_t>(ifi.wcDefaultChar), static_cast<char16_t>(ifi.wcBreakChar), u' '}) {
    auto it = face.glyphs.find(c);
    if (it != face.glyphs.end()) {
      face.fallback = it->second;
      break;
    }
  }
  return !face.glyphs.empty();
}

DHPDEV PdevOf(Target& t) { return t.device->DeviceSurface()->dhpdev; }

// The faces the device offers, asked for once per device set-up.
DeviceFaces& FacesOf(Target& t) {
  std::shared_ptr<DeviceFaces>& faces = t.state->deviceFaces;
  const DHPDEV pdev = PdevOf(t);
  // A different PDEV makes the cached list stale, and it is rebuilt.
  if (faces && faces->pdev == pdev) return *faces;
  faces = std::make_shared<DeviceFaces>();
  faces->pdev = pdev;
  const ULONG count = t.device->DeviceFontCount();
  for (ULONG index = 1; index <= count; ++index) {
    ULONG_PTR id = 0;
    const std::string label = "DrvQueryFont face=" + std::to_string(index);
    const IFIMETRICS* ifi =
        CallDdiLabelled<INDEX_DrvQueryFont>(*t.device, label.c_str(), pdev, ULONG_PTR{0}, index, &id);
    if (!SoundMetrics(ifi)) continue;  // damaged: not offered
    DeviceFace face;
    face.index = index;
    // The whole cjThis bytes are copied, since the names lie beyond the fixed structure.
    face.ifi.assign(reinterpret_cast<const BYTE*>(ifi), reinterpret_cast<const BYTE*>(ifi) + ifi->cjThis);
    NameAt(ifi, ifi->dpwszFaceName, &face.face);
    NameAt(ifi, ifi->dpwszFamilyName, &face.family);
    faces->faces.push_back(std::move(face));
  }
  return *faces;
}

}  // namespace

bool SoundMetrics(const IFIMETRICS* ifi) {
  if (!ifi || ifi->cjThis < sizeof(IFIMETRICS) || ifi->cjThis > kMaxMetricsSize) return false;
  if (!NameAt(ifi, ifi->dpwszFamilyName, nullptr) || !NameAt(ifi, ifi->dpwszFaceName, nullptr)) return false;
  return ifi->fwdUnitsPerEm > 0 && ifi->fwdWinAscender >= 0 && ifi->fwdWinDescender >= 0 &&
         ifi->fwdWinAscender + ifi->fwdWinDescender > 0;
}

DeviceFace* DeviceFaceOf(Target& t, const LOGFONTW& logFont) {
  // An empty name returns before any driver query.
  if (!logFont.lfFaceName[0] || t.device->DeviceFontCount() == 0) return nullptr;
  for (DeviceFace& face : FacesOf(t).faces) {
    if (lstrcmpiW(face.face.c_str(), logFont.lfFaceName) != 0 &&
        lstrcmpiW(face.family.c_str(), logFont.lfFaceName) != 0)
      continue;
    if (!face.glyphsAsked) {
      // Set before the call, so a failed query is not repeated; the empty map then marks the face
      // unusable.
      face.glyphsAsked = true;
      ULONG_PTR id = 0;
      const std::string label = "DrvQueryFontTree face=" + std::to_string(face.index) + " QFT_GLYPHSET";
      const auto* set = static_cast<const FD_GLYPHSET*>(CallDdiLabelled<INDEX_DrvQueryFontTree>(
          *t.device, label.c_str(), PdevOf(t), ULONG_PTR{0}, face.index, QFT_GLYPHSET, &id));
      if (!ReadGlyphSet(set, face)) face.glyphs.clear();
    }
    if (face.glyphs.empty()) continue;  // no sound glyph set: not offered
    // Points into the cached list, so it lasts only until FacesOf rebuilds that list.
    return &face;
  }
  return nullptr;
}

}  // namespace qv::gdi::printer
