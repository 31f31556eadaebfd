// Any bytes as the font data of a device-font object (type 11): the record is read, each of its
// glyph tables is asked for characters at and around the ones it names, and a record found sound
// gets its face entry. Every read stays inside the bytes (a copy of exactly them, so that a read past
// the end is seen), a glyph is -1 or a 16-bit number, and the names of a sound record end inside it.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/base/memory.h"
#include "render/engine/device_font_info.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_engine.h"

namespace {

// A device record for the face entries, which live on its heap.
struct FontContext {
  RenderPdevOwner owner;
  qv::render::test::FakeDevice device{{{8205, 0x01020013}}};
  RenderPdev* record = nullptr;
  FontContext() {
    owner.device = &device;
    record = NewRenderPdev(&owner);
    owner.renderPdev = record;
  }
};

// Characters outside every table, at the edges of the 16-bit codes and beyond them.
constexpr DWORD kFixedCharacters[] = {0, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0xFFFFFFFF};

void Check(bool sound) {
  if (!sound) __builtin_trap();
}

void CheckGlyph(const DeviceFontInfo& info, DWORD character) {
  const LONG glyph = MapCharToGlyph(&info, character);
  Check(glyph >= -1 && glyph <= 0xFFFF);
}

// A name of a sound record starts and ends inside it.
void CheckName(const DeviceFontInfo& info, const char* name) {
  if (!name) return;
  const auto* start = reinterpret_cast<const BYTE*>(name);
  Check(start >= info.record && start < info.record + info.size);
  Check(std::memchr(start, 0, static_cast<std::size_t>(info.record + info.size - start)) != nullptr);
}

// The characters a table names (its first entries) and their neighbours.
void CheckTableEdges(const DeviceFontInfo& info, DWORD offset, DWORD count, DWORD stride, int fields) {
  for (DWORD i = 0; offset && i < count && i < 8; ++i) {
    bool damaged = false;
    for (int f = 0; f < fields; ++f) {
      const WORD character = FontRecordWord(info.record, info.size, offset + stride * i + 2 * f, &damaged);
      if (damaged) return;
      for (const DWORD c : {character - 1u, DWORD{character}, character + 1u}) CheckGlyph(info, c);
    }
  }
}

}  // namespace

int FuzzDeviceFontRecord(const std::uint8_t* data, std::size_t size) {
  static FontContext context;
  const std::vector<BYTE> bytes(data, data + size);
  DeviceFontInfo info;
  const BOOL read = InitDeviceFontInfo(bytes.empty() ? nullptr : bytes.data(), &info, static_cast<DWORD>(size));
  Check((read != FALSE) == info.valid);
  for (const DWORD c : kFixedCharacters) CheckGlyph(info, c);
  for (DWORD c = info.firstChar; c <= info.lastChar; ++c) CheckGlyph(info, c);
  CheckTableEdges(info, info.pairOffset ? info.pairOffset + 2 : 0, info.pairCount, 4, 1);
  CheckTableEdges(info, info.rangeOffset ? info.rangeOffset + 2 : 0, info.rangeCount, 6, 2);
  CheckTableEdges(info, info.blockOffset ? info.blockOffset + 6 : 0, info.blockCount, 8, 2);
  if (!info.valid) {
    Check(CreateFontFaceEntry(context.record, info) == nullptr);
    return 0;
  }
  CheckName(info, info.faceName);
  CheckName(info, info.alternativeName);
  FontFaceEntry* entry = CreateFontFaceEntry(context.record, info);
  Check(entry != nullptr);
  Check(entry->faceName[32] == 0 && entry->lastChar == info.lastChar);
  HeapFree(context.record->heap, 0, entry);
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzDeviceFontRecord(data, size);
}
#endif
