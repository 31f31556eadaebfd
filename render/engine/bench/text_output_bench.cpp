// Text into QNT per glyph: the office page's 41 lines of 61 or 62 glyphs through DrvTextOutImpl,
// once on a first page (each distinct glyph downloaded) and then as a later page draws them (every
// glyph by offset); and the glyph memory's look-up and placement with 2,000 resident glyphs.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/glyph_cache.h"
#include "render/engine/bench/bench_page.h"
#include "render/engine/writer/glyph_memory.h"

namespace {

using namespace qv::render;
using namespace qv::render::bench;

// The office page: Helvetica at 14 points (an em of 117 pixels at 600 dpi), 18 points apart.
struct OfficePage {
  std::shared_ptr<qv::gdi::RealisedFont> realised;
  std::unique_ptr<qv::gdi::EngTextFont> font;
  std::vector<std::u16string> lines;
  std::vector<std::unique_ptr<qv::gdi::EngText>> texts;
  std::size_t glyphs = 0;

  OfficePage() {
    LOGFONTW lf{};
    lf.lfHeight = -117;
    lf.lfWeight = 400;
    std::char_traits<char16_t>::copy(lf.lfFaceName, u"Helvetica", 10);
    realised = qv::gdi::Realise(qv::gdi::FontRequest{lf, -117});
    font = std::make_unique<qv::gdi::EngTextFont>(realised, lf, SIZE{600, 600});
    for (int line = 0; line < 41; ++line) {
      const std::string text = "The quick brown fox jumps over the lazy dog 0123456789 line " + std::to_string(line);
      lines.emplace_back(text.begin(), text.end());
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::vector<GLYPHPOS> positions;
      LONG x = 417;
      const LONG y = 350 + static_cast<LONG>(i) * 150;
      for (char16_t c : lines[i]) {
        const unsigned index = realised->IndexOf(c);
        positions.push_back({index, nullptr, POINTL{x, y}});
        x += realised->Advance(index);
      }
      glyphs += positions.size();
      const RECTL box{417, y - 117, x, y + 30};
      texts.push_back(std::make_unique<qv::gdi::EngText>(positions, SO_HORIZONTAL, 0, box, lines[i].data()));
    }
  }

  bool Draw(Page& page) {
    BRUSHOBJ black{0, nullptr, 0};
    for (auto& text : texts)
      if (!DrvTextOutImpl(&page.surface, text->Get(), font->Get(), nullptr, nullptr, nullptr, &black, nullptr, nullptr,
                          0x0D0D))
        return false;
    return true;
  }
};

void GiveGlyphMemory(Page& page) {
  page.record->output.writer->glyphMemorySize = 2097152;
  QntOpenGlyphMemory(page.record->output.writer);
}

// Bitmap glyphs (the sample's), each distinct one downloaded: the memory starts empty every page.
void BM_OfficePageFirstPage(benchmark::State& state) {
  OfficePage office;
  Page page({{21, 600}, {1335, 1}});
  GiveGlyphMemory(page);
  for (auto _ : state) {
    QntRestartGlyphMemory(page.record->output.writer);
    if (!office.Draw(page)) {
      state.SkipWithError("the text failed");
      break;
    }
  }
  state.counters["ns/glyph"] = benchmark::Counter(static_cast<double>(office.glyphs) * state.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OfficePageFirstPage)->Unit(benchmark::kMicrosecond);

// Every glyph already resident: one 'DM' each.
void BM_OfficePageLaterPage(benchmark::State& state) {
  OfficePage office;
  Page page({{21, 600}, {1335, 1}});
  GiveGlyphMemory(page);
  office.Draw(page);
  for (auto _ : state)
    if (!office.Draw(page)) {
      state.SkipWithError("the text failed");
      break;
    }
  state.counters["ns/glyph"] = benchmark::Counter(static_cast<double>(office.glyphs) * state.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_OfficePageLaterPage)->Unit(benchmark::kMicrosecond);

// 2,000 glyphs of 1 KiB records resident in a 4 MiB memory.
std::unique_ptr<GlyphMemory> ResidentGlyphs() {
  auto memory = std::make_unique<GlyphMemory>(4u << 20);
  for (int i = 0; i < 2000; ++i) memory->Place({static_cast<int16_t>(i), 7, 33}, 1000, true);
  return memory;
}

void BM_FindAmong2000Glyphs(benchmark::State& state) {
  auto memory = ResidentGlyphs();
  int16_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(memory->Find({next, 7, 33}));
    next = static_cast<int16_t>((next + 997) % 2000);
  }
}
BENCHMARK(BM_FindAmong2000Glyphs);

// A new glyph each time, evicting the least recently used (the memory stays full).
void BM_PlaceAmong2000Glyphs(benchmark::State& state) {
  auto memory = ResidentGlyphs();
  int16_t next = 2000;
  for (auto _ : state) {
    benchmark::DoNotOptimize(memory->Place({next, 7, 33}, 1000, true));
    next = static_cast<int16_t>(next == 32000 ? 2000 : next + 1);
  }
}
BENCHMARK(BM_PlaceAmong2000Glyphs);

}  // namespace
