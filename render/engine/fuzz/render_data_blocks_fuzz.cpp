// Any bytes as the blocks the renderer takes from the job and the device data: the fax lines of the
// job information (the destination table, each destination's cover lines and its text block in
// the device fonts that record 27 names), annotation records with a device-font record, the cover
// file name of device-data text 28, the "FontSubTable" printer data, and the options of device-data
// features 0x8002 and 0x8003 that decide a sheet's duplex.
//
// Input: a byte that picks the block (bits 0-1, or bit 4 for the device data) and the code page (bits
// 2-3), then the block's bytes; the device data is a 32-bit little-endian length, the main file of
// that length and the companion. For the text block
// and the annotation records, a 16-bit little-endian length and that many bytes of a device-font
// record (type 11) come first.
//
// What must hold: a destination table has the size its count says and every entry reads back; a
// text block fits the size announced for it, or is not written; the cover file opened is the one in
// the driver's folder and never a file outside it; a substitute found lies inside the table, and the
// font chosen for it is one of the device's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/fuzz_machine.h"
#include "render/engine/annotation_block.h"
#include "render/engine/device_font_info.h"
#include "render/engine/fax_jobs.h"
#include "render/engine/font_substitution.h"
#include "render/engine/record/tests/fake_device.h"
#include "render/engine/render_pdev.h"
#include "render/engine/sheet_layout.h"
#include "render/plugin/devicedata/ddd_file.h"
#include "render/plugin/devicedata/device_data_record.h"

namespace {

using Input = std::span<const uint8_t>;

void Check(bool sound) {
  if (!sound) __builtin_trap();
}

constexpr UINT kCodePages[] = {1252, 932, 936, 1250};

// The driver's folder with its cover file, and a file beside the folder that no name may reach.
constexpr char16_t kDriverFolder[] = u"C:\\fuzzdriver\\";
constexpr char kCoverBytes[] = "cover of the driver";
constexpr char kOutsideBytes[] = "not the driver's";

void WriteMachineFile(const std::u16string& path, const char* text) {
  const auto host = qv::HostPathFromWindows(path);
  if (!host) return;
  std::filesystem::create_directories(host->parent_path());
  std::ofstream(*host, std::ios::binary | std::ios::trunc) << text;
}

void PlaceDriverFiles() {
  WriteMachineFile(std::u16string(kDriverFolder) + u"cover.bin", kCoverBytes);
  WriteMachineFile(u"C:\\outside.bin", kOutsideBytes);
  WriteMachineFile(u"C:\\fuzzdriver\\sub\\inner.bin", kOutsideBytes);
}

std::u16string WideOf(Input in) {
  std::u16string text(in.size() / 2, u'\0');
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = qv::LoadLE<char16_t>(in.data() + 2 * i);
  return text;
}

// A device-font record from the input's head (its length first), parsed as the cover's fonts are.
struct FontOfInput {
  std::vector<BYTE> bytes;
  DeviceFontInfo info{};
  Input rest;
  explicit FontOfInput(Input in) {
    const std::size_t length = in.size() >= 2 ? std::min<std::size_t>(qv::LoadLE<WORD>(in.data()), in.size() - 2) : 0;
    bytes.assign(in.begin() + std::min<std::size_t>(2, in.size()),
                 in.begin() + std::min<std::size_t>(2 + length, in.size()));
    InitDeviceFontInfo(bytes.empty() ? nullptr : bytes.data(), &info, static_cast<DWORD>(bytes.size()));
    rest = in.subspan(std::min<std::size_t>(2 + length, in.size()));
  }
};

// The text block of `lines`, or nothing. The size announced beforehand holds it (a buffer of that size
// takes it): a double-byte character is announced as two single ones, so in a single-byte code page
// the two are equal.
void CheckTextBlock(std::span<const AnnotationLine> lines, const DeviceFontInfo& font, UINT codePage) {
  AnnotationContext context;
  context.codePage = codePage;
  context.fonts[0] = {7, &font};
  context.fonts[1] = {9, &font};
  const int32_t announced = AnnotationBlockSize(lines, context);
  std::vector<BYTE> block(3, 0xEE);
  const int32_t written = WriteAnnotationBlock(lines, context, &block);
  if (written < 0) {
    Check(block.empty());
    return;
  }
  Check(announced >= written && block.size() == static_cast<std::size_t>(written));
  Check(codePage != 1252 || announced == written);
}

void FaxLines(Input in, UINT codePage, const DeviceFontInfo& font) {
  const std::string lines(in.begin(), in.end());
  std::vector<BYTE> table(5, 0xEE);
  const std::string refused = BuildFaxDestinationTable(lines, codePage, &table);
  for (DWORD n = 0; n < 3; ++n) Check(FaxLinesForDestination(lines, n).size() <= lines.size());
  if (!refused.empty() || table.empty()) {
    Check(table.empty());
    return;
  }
  const DWORD count = qv::LoadLE<WORD>(table.data() + kFaxTableCountOffset);
  Check(count >= 1 && count <= kFaxDestinationLimit && table.size() == kFaxTableHeaderSize + count * kFaxEntrySize);
  FaxSettingsRecord settings{};
  settings.prefixSwitch = 1;
  std::u16string_view(u"Fax").copy(settings.mainText, 3);
  for (DWORD n = 0; n <= count; ++n) {
    FaxDestinationRecord destination{};
    const BOOL read = CopyFaxDestinationRecord(table.data(), static_cast<DWORD>(table.size()), n, &destination);
    Check((read != FALSE) == (n < count));
    if (!read || n > 1) continue;
    AnnotationTextItem* items = nullptr;
    DWORD made = 0;
    if (!BuildAnnotationTextLines(&destination, &settings, u"9", u"0", &items, &made)) continue;
    Check(made <= kAnnotationItemLimit);
    std::vector<AnnotationLine> cover;
    for (DWORD i = 0; i < made; ++i) cover.push_back(AnnotationLineOf(items[i]));
    GlobalFree(items);
    CheckTextBlock(cover, font, codePage);
  }
}

void AnnotationRecords(Input in, UINT codePage, const DeviceFontInfo& font) {
  // A copy of exactly the records' bytes, so that a read past them is seen.
  const std::vector<BYTE> records(in.begin(), in.end());
  const std::size_t whole = records.size() / kAnnotationLineSize;
  std::vector<AnnotationLine> lines;
  for (std::size_t n = 0; n <= whole; ++n) {
    AnnotationLine line;
    const bool read = ReadAnnotationLine(records, n, &line);
    Check(read == (n < whole));
    if (!read) continue;
    Check(line.text.size() <= kAnnotationTextUnits);
    lines.push_back(line);
  }
  CheckTextBlock(lines, font, codePage);
}

// Any name opens the driver's own cover file or nothing.
void CoverFileName(Input in, UINT codePage) {
  const std::u16string name = WideOf(in);
  HANDLE file = OpenDeviceDataFile(kDriverFolder, name);
  if (file != INVALID_HANDLE_VALUE) {
    BYTE bytes[64] = {};
    const DWORD read = ReadDeviceDataFile(&file, sizeof bytes, bytes);
    Check(read == 0 || (read == sizeof kCoverBytes - 1 && std::memcmp(bytes, kCoverBytes, read) == 0));
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  }
  std::vector<BYTE> block;
  const int32_t announced = OverlayNameBlockSize(name, codePage);
  const int32_t written = WriteOverlayNameBlock(name, codePage, &block);
  Check(announced == written && (written < 0 || block.size() == static_cast<std::size_t>(written)));
}

// The printer's substitution table as the renderer holds it, asked for a face it names and others.
void SubstitutionTable(Input in) {
  const std::size_t units = in.size() / 2;
  std::vector<char16_t> list(units);
  for (std::size_t i = 0; i < units; ++i) list[i] = qv::LoadLE<char16_t>(in.data() + 2 * i);
  const std::u16string firstName(list.begin(), std::find(list.begin(), list.end(), u'\0'));
  const std::vector<SubstitutionFont> fonts = {{u"Courier"}, {u"Helvetica", true}, {firstName, true, 0x20, 0, 700}};
  for (const std::u16string_view face :
       {std::u16string_view(firstName), std::u16string_view(u"Arial"), std::u16string_view(u"")}) {
    const std::u16string_view found = FindSubstitute(list.data(), units, face);
    Check(found.empty() || (found.data() >= list.data() && found.data() + found.size() <= list.data() + units));
    FontSubstitutionCache cache;
    cache.loaded = true;
    if (!in.empty()) {
      cache.table = GlobalAlloc(GMEM_FIXED, in.size());
      if (!cache.table) return;
      std::memcpy(cache.table, in.data(), in.size());
    }
    const TrueTypeFacts facts;
    WORD index = 0xFFFF;
    const WORD answer = SubstituteFontByMatch(&cache, &facts, face, nullptr, fonts, &index);
    Check(answer != kSubstituteChosen || index < fonts.size());
    FreeFontSubstitutionCache(&cache);
  }
}

// The printer's device data (a main file and its companion) as the sheet's feed facts read it: the
// duplex byte of a source's option (0x8002) and of a paper type's (0x8003), and a source's feed value
// for a paper. Whatever the files hold, each answer is a value or none.
void DeviceDataOptions(Input in) {
  if (in.size() < 5) return;
  const std::size_t mainSize = std::min<std::size_t>(qv::LoadLE<DWORD>(in.data()), in.size() - 4);
  const std::string main(in.begin() + 4, in.begin() + 4 + static_cast<std::ptrdiff_t>(mainSize));
  const std::string companion(in.begin() + 4 + static_cast<std::ptrdiff_t>(mainSize), in.end());
  for (const auto& [path, bytes] :
       {std::pair{u"C:\\fuzzdd\\pair.ddd", &main}, std::pair{u"C:\\fuzzdd\\pair.cdd", &companion}}) {
    const auto host = qv::HostPathFromWindows(path);
    if (!host) return;
    std::filesystem::create_directories(host->parent_path());
    std::ofstream(*host, std::ios::binary | std::ios::trunc) << *bytes;
  }
  DeviceDataRecord data{};
  if (DddOpenFilePair(u"C:\\fuzzdd\\pair.ddd", &data.main, &data.companion) != 0) return;
  RenderPdevOwner owner;
  qv::render::test::FakeDevice device(std::map<uint16_t, int64_t>{{266, 3}});
  owner.device = &device;
  const RenderPdevHolder record(NewRenderPdev(&owner));
  if (record) {
    record->deviceData = &data;
    for (const WORD source : {WORD{1}, WORD{2}, WORD{4}, WORD{0x100}, WORD{0xFFFF}}) {
      for (const int paper : {0, 9, 267}) SourceFeedValue(record.get(), source, paper);
      DuplexFactsOf(record.get(), nullptr, source);
    }
    record->deviceData = nullptr;
  }
  DddClosePair(&data.main, &data.companion);
}

}  // namespace

int FuzzRenderDataBlocks(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const bool placed = (PlaceDriverFiles(), true);
  (void)placed;
  const UINT codePage = kCodePages[(data[0] >> 2) % std::size(kCodePages)];
  const Input in(data + 1, size - 1);
  if (data[0] & 0x10) {
    DeviceDataOptions(in);
    return 0;
  }
  switch (data[0] % 4) {
    case 0: {
      const FontOfInput font(in);
      FaxLines(font.rest, codePage, font.info);
      break;
    }
    case 1: {
      const FontOfInput font(in);
      AnnotationRecords(font.rest, codePage, font.info);
      break;
    }
    case 2: CoverFileName(in, codePage); break;
    default: SubstitutionTable(in); break;
  }
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_render_data_blocks_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return FuzzRenderDataBlocks(data, size);
}
#endif
