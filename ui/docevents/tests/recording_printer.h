// Test support: a 600-dpi printer DC whose device keeps every escape and drawing call and draws
// nothing, so that the stamping's GDI calls and escapes can be read back.
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/gdi/ddi_objects.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/printer_dc.h"
#include "ui/docevents/gdi_stamp_drawer.h"

namespace Qvpf::test {

struct Escape {
  int code;
  std::vector<BYTE> in;
};

// One text the device was asked to draw: its glyph origins and its colour (device format).
struct DrawnText {
  std::vector<POINTL> glyphs;
  ULONG color = 0;
};

// What the recording printer saw: its escapes, the drawing calls' log lines and the texts.
struct Seen {
  std::vector<Escape> escapes;
  std::vector<std::string> calls;
  std::vector<DrawnText> texts;
  int placementAnswer = 1;
  // The renderer's header and footer record for 0x5006; none refuses it.
  std::optional<std::vector<BYTE>> headerFooterRecord;
  // The 44-byte page record 0x5001 answers; none refuses it.
  std::optional<std::vector<BYTE>> pageRecord;
  // Escape codes answered with a value of their own (a refusal, say), before anything else.
  std::map<int, int> answers;
};
inline Seen g_seen;

inline BOOL RecordTextOut(SURFOBJ*, STROBJ* text, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ* fore, BRUSHOBJ*,
                          POINTL*, MIX) {
  DrawnText drawn;
  drawn.color = fore ? fore->iSolidColor : 0;
  STROBJ_vEnumStart(text);
  BOOL more = TRUE;
  while (more) {
    ULONG count = 0;
    GLYPHPOS* glyphs = nullptr;
    more = STROBJ_bEnum(text, &count, &glyphs);
    for (ULONG i = 0; glyphs && i < count; ++i) drawn.glyphs.push_back(glyphs[i].ptl);
  }
  g_seen.texts.push_back(std::move(drawn));
  return TRUE;
}

// A 600-dpi printer that keeps every escape and drawing call and draws nothing.
class RecordingDevice final : public qv::gdi::PrinterDevice {
 public:
  RecordingDevice() {
    surface_.hsurf = 0x78;
    surface_.iType = STYPE_DEVICE;
    surface_.iBitmapFormat = BMF_24BPP;
    surface_.sizlBitmap = SIZEL{4960, 7016};
  }
  int StartDoc(const DOCINFOW&) override { return 1; }
  int StartPage() override { return 1; }
  int EndPage() override { return 1; }
  int EndDoc() override { return 1; }
  int AbortDoc() override { return 1; }
  int Escape(int code, int cjIn, LPCSTR in, int cjOut, LPSTR out) override {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(in);
    g_seen.escapes.push_back({code, bytes ? std::vector<BYTE>(bytes, bytes + cjIn) : std::vector<BYTE>()});
    if (const auto answer = g_seen.answers.find(code); answer != g_seen.answers.end()) return answer->second;
    if (code == Qvpf::kEscapePageStampInfo) {
      if (!g_seen.pageRecord || cjOut < static_cast<int>(g_seen.pageRecord->size())) return -1;
      std::copy(g_seen.pageRecord->begin(), g_seen.pageRecord->end(), reinterpret_cast<BYTE*>(out));
      return 1;
    }
    if (code == 0x5006) {
      if (!g_seen.headerFooterRecord || cjOut < static_cast<int>(g_seen.headerFooterRecord->size())) return -1;
      std::copy(g_seen.headerFooterRecord->begin(), g_seen.headerFooterRecord->end(), reinterpret_cast<BYTE*>(out));
      return 1;
    }
    return code == Qvpf::kEscapePlacement ? g_seen.placementAnswer : 1;
  }
  bool Reset(const DEVMODEW*) override { return true; }
  void Close() override {}
  std::optional<int> DeviceCaps(int index) const override {
    if (index == LOGPIXELSX || index == LOGPIXELSY) return 600;
    return std::nullopt;
  }
  SURFOBJ* DeviceSurface() override { return &surface_; }
  PFN Route(ULONG index, FLONG, const char* label) override {
    g_seen.calls.push_back(label);
    return index == INDEX_DrvTextOut ? reinterpret_cast<PFN>(&RecordTextOut) : nullptr;
  }
  PFN Find(ULONG, FLONG) override { return nullptr; }
  void Note(const std::string& line) override { g_seen.calls.push_back(line); }
  ULONG PaletteFormat() const override { return PAL_BGR; }
  SIZE PrintableSize() const override { return SIZE{4960, 7016}; }
  ULONG DeviceFontCount() const override { return 0; }

 private:
  SURFOBJ surface_{};
};

inline std::shared_ptr<qv::gdi::PrinterDevice> MakeRecording(LPCWSTR, const DEVMODEW*) {
  return std::make_shared<RecordingDevice>();
}

inline Qvpf::PageStampInfo Page(float width, float height) {
  Qvpf::PageStampInfo page;
  page.rect1 = {0, 0, width, height};
  page.rect2 = {0, 0, width, height};
  return page;
}

inline std::vector<std::pair<long, long>> Placements() {
  std::vector<std::pair<long, long>> out;
  for (const Escape& e : g_seen.escapes)
    if (e.code == Qvpf::kEscapePlacement && e.in.size() == 8)
      out.emplace_back(qv::LoadLE<std::int32_t>(e.in.data()), qv::LoadLE<std::int32_t>(e.in.data() + 4));
  return out;
}

inline std::size_t CountCalls(std::string_view name) {
  std::size_t n = 0;
  for (const std::string& call : g_seen.calls)
    if (call.rfind(name, 0) == 0) ++n;
  return n;
}

}  // namespace Qvpf::test
