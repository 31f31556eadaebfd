// DrvQueryAdvanceWidths for 256 glyphs of a proportional device font at 1.5 times its size: the
// widths GDI asks for before every line of device-font text.
#include <benchmark/benchmark.h>

#include <numeric>
#include <vector>

#include "platform/base/memory.h"
#include "platform/gdi/engine.h"
#include "render/engine/render_engine.h"
#include "render/plugin/ddd_writer/ddd_font_record_builder.h"
#include "render/plugin/entry/device_fonts.h"
#include "render/plugin/entry/font_face_block.h"

namespace {

void BM_QueryAdvanceWidths(benchmark::State& state) {
  ddd::font::FontRecordFields fields;
  fields.face = fields.alternative = "QV Sans";
  fields.family = 0x20;
  fields.first = 32;
  fields.last = 126;
  // Gives 95 different widths, from 396 for character 32 to 678 for character 126, so the face is
  // truly proportional.
  for (int c = fields.first; c <= fields.last; ++c) fields.widths.push_back(static_cast<std::int16_t>(300 + c * 3));
  const std::string bytes = ddd::font::BuildFontRecord(fields);
  DeviceFontInfo info;
  InitDeviceFontInfo(reinterpret_cast<const BYTE*>(bytes.data()), &info, static_cast<DWORD>(bytes.size()));

  // A record as enable leaves it, with the one face available.
  RenderPdev* record = NewRenderPdev(nullptr);
  HANDLE heap = record->heap;
  WORD id = 1;
  BYTE* face = BuildFontFaceBlock(heap, info);
  FontFaceEntry* entry = CreateFontFaceEntry(record, info);
  // A table of one face whose id, block and entry arrays are the addresses of single locals. They
  // must stay in scope for as long as the record points at the table.
  DeviceFontTable table{1, 1, &id, &face, &entry};
  record->deviceFontFaces = &table;
  record->deviceFontCount = 1;
  RenderPdevOwner owner{record};
  DEVOBJ devobj{};
  // The query is given only the DEVOBJ, so the record has to be reachable through pdevOEM and its
  // owner.
  devobj.pdevOEM = &owner;

  qv::gdi::EngFont font(FD_XFORM{1.5f, 0, 0, 1.5f});
  font.Get()->iFace = 1;
  std::vector<HGLYPH> glyphs(256);
  // Glyph handles run from 0 to 255, more than the 95 characters the font record describes.
  std::iota(glyphs.begin(), glyphs.end(), 0);
  std::vector<USHORT> widths(256);
  for (auto _ : state) {
    BOOL ok = DrvQueryAdvanceWidthsImpl(&devobj, font.Get(), 0, glyphs.data(), widths.data(), 256);
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(widths.data());
  }
  // Destroying the heap frees every block allocated from it at once, the face block included, so
  // nothing from it may be used after this.
  HeapDestroy(heap);
}
BENCHMARK(BM_QueryAdvanceWidths)->Unit(benchmark::kMicrosecond);

}  // namespace
