// Opens a mutated device-data pair and walks everything the reader offers: every global field as
// numbers and texts, every type's index by position and by id, the items of every choice list, and
// every body in full and partial loads; then the object layer over it: every object loaded with its
// size blocks, its choice target and extra data, and the default values, searches and summaries of
// the keys the render engine reads. Nothing may read outside the files' images or leak.
//
// Input: a 32-bit little-endian length of the main file, the main file, then the companion. The
// seeds in corpus/ddd_pair_fuzz are pairs of the pair writer in formats 511 to 8192; the
// "_strings" seeds name the two string libraries in global field 35 and refer to them.
//
// The machine's C:\fuzz holds the pair, the plug-in module stand-in "qvrender.dll" (so the plug-in
// folder is C:\fuzz) and the tests' string libraries "dddstr1.dll" and "dddstr2.dll", so that
// string references reach the library loading.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/base/memory.h"
#include "platform/kernel/modules.h"
#include "platform/machine/machine.h"
#include "render/plugin/devicedata/ddd_body_reader.h"
#include "render/plugin/devicedata/ddd_encoding.h"
#include "render/plugin/devicedata/ddd_file.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/devicedata/ddd_typed_lookup.h"
#include "render/plugin/support/plugin_environment.h"

namespace {

constexpr char16_t kPath[] = u"C:\\fuzz\\pair.ddd";

void WriteFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void ReadBodies(WORD type, DddFile* file, BYTE selector, std::size_t& seen) {
  for (BOOL full : {TRUE, FALSE}) {
    const DWORD at = file->cursor;
    DddObject* object = nullptr;
    if (DddReadObjectBody(file, type, full, selector, &object) == ddd::kOk) {
      seen += object->record;
      DddFreeObjectBody(object);
    }
    DddSeek(file, at);
  }
}

void Walk(DddFile* main, DddFile* companion) {
  std::size_t seen = 0;
  for (WORD field = 0; field <= ddd::kGlobalEnd; ++field) {
    const WORD size = field < ddd::kGlobalEnd && ddd::kGlobalFields[field].size ? ddd::kGlobalFields[field].size : 2;
    for (WORD index : {0, 2}) {
      DWORD value = 0;
      DddReadGlobalNumber(main, field, size, index, &value);
      seen += value;
      DddString text{};
      if (DddReadGlobalString(main, field, index, &text) == ddd::kOk) seen += text.length;
      DddFreeString(&text);
    }
  }
  for (WORD type : {WORD{1}, WORD{2}, WORD{26}}) {
    WORD count = 0;
    DddTypeCount(main, type, &count);
  }
  for (WORD type : ddd::kTypeOrder) {
    WORD count = 0;
    if (DddTypeCount(main, type, &count) != ddd::kOk) continue;
    // Entries past the end of the main file cannot be read; stop there.
    const DWORD readable = (main->size - main->cursor) / ddd::kIndexEntrySize;
    const DWORD last = std::min<DWORD>(count, readable) + 1;
    for (DWORD walked = 1; walked <= last; ++walked) {
      const auto position = static_cast<WORD>(walked);
      DddFile* file = nullptr;
      BYTE selector = 0;
      if (DddLocateByPosition(main, companion, type, position, &file, &selector) != ddd::kOk) continue;
      // The id of this entry, for the lookups by id.
      WORD id = 0;
      DddSeekTypeIndex(main, type, 2 + ddd::kIndexEntrySize * (position - 1u) + 1);
      DddReadWord(main, &id);
      if (DddLocateById(main, companion, type, id, &file, &selector) == ddd::kOk)
        ReadBodies(type, file, selector, seen);
      if (DddLocateByPosition(main, companion, type, position, &file, &selector) == ddd::kOk)
        ReadBodies(type, file, selector, seen);
      if (type == 3 || type == 4) {
        for (WORD item = 0; item < 4; ++item) {
          if (DddLocateChoiceItem(main, companion, type, id, item, &file, &selector) == ddd::kOk)
            ReadBodies(type == 3 ? 13 : 14, file, selector, seen);
        }
      }
    }
  }
  DddHeaderObject* header = nullptr;
  if (DddReadHeaderObject(companion, &header) == ddd::kOk) DddFreeObjectBody(&header->head);
  if (DddScratchInUse(main) != 0) __builtin_trap();  // every string gives its buffer back
  (void)seen;
}

// Loads every object of every type by position with what hangs off it, and asks the typed lookups.
void WalkObjects(DddFile* main, DddFile* companion) {
  for (WORD type : ddd::kTypeOrder) {
    WORD count = 0;
    if (DddTypeCount(main, type, &count) != ddd::kOk) continue;
    const WORD last = static_cast<WORD>(std::min<DWORD>(count, 64) + 1);
    for (WORD position = 1; position <= last; ++position) {
      for (BOOL full : {TRUE, FALSE}) {
        DddObject* object = nullptr;
        if (DddLoadObject(full, main, companion, type, position, &object) != ddd::kOk) continue;
        DddObject* target = nullptr;
        WORD targetType = 0;
        if (DddLoadChoiceTarget(FALSE, main, companion, object, &targetType, &target) == ddd::kOk)
          DddFreeObject(&target, kDddOwnType);
        DddDataBlock* data = nullptr;
        if (DddLoadExtraData(main, companion, object, &data) == ddd::kOk) {
          DddDataBlock* copy = nullptr;
          if (DddCopyDataBlock(data, &copy) == ddd::kOk) {
            DddObject* copyObject = &copy->head;
            DddFreeObject(&copyObject, kDddTypeDataBlock);
          }
          DddObject* dataObject = &data->head;
          DddFreeObject(&dataObject, kDddTypeDataBlock);
        }
        DddFreeObject(&object, kDddOwnType);
      }
    }
  }
  const WORD word = 1;
  const DddValue match{3, 2, const_cast<WORD*>(&word), FALSE};
  for (WORD key : {WORD{8}, WORD{13}, WORD{16}, WORD{270}, WORD{327}, WORD{1804}, WORD{4103}, WORD{1}}) {
    void* value = nullptr;
    BYTE valueType = 0;
    if (DddGetDefaultValue(main, companion, key, &value, &valueType) == ddd::kOk) GlobalFree(value);
    WORD type = 0;
    void* result = nullptr;
    if (DddReadTypedValue(TRUE, main, companion, key, 0, &match, &type, &result) == ddd::kOk) {
      if (type == kDddTypeHeader) GlobalFree(result);
      else {
        auto* object = static_cast<DddObject*>(result);
        DddFreeObject(&object, kDddOwnType);
      }
    }
    for (WORD position : {WORD{0}, WORD{1}, WORD{2}}) {
      DddValueSummary* summary = nullptr;
      if (DddGetValueSummary(main, companion, key, 1, position, &summary) == ddd::kOk) {
        DddObject* object = &summary->head;
        DddFreeObject(&object, kDddTypeSummary);
      }
    }
  }
  if (DddScratchInUse(main) != 0) __builtin_trap();
}

std::filesystem::path& MachineRoot() {
  static std::filesystem::path root;
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  auto& root = MachineRoot();
  root = std::filesystem::temp_directory_path() / ("qv-ddd-fuzz-" + std::to_string(std::random_device()()));
  std::filesystem::remove_all(root);
  qv::Machine::Open(root);
  std::atexit([] {
    qv::Machine::Close();
    std::error_code ignored;
    std::filesystem::remove_all(MachineRoot(), ignored);
  });
  const auto folder = qv::Machine::Current().DriveC() / "fuzz";
  std::filesystem::create_directories(folder);
  const std::filesystem::path testdata(QV_RENDER_PLUGIN_TESTDATA);
  std::filesystem::copy_file(testdata / "qvrplain.dll", folder / "qvrender.dll");
  std::filesystem::copy_file(testdata / "dddstr1.dll", folder / "dddstr1.dll");
  std::filesystem::copy_file(testdata / "dddstr2.dll", folder / "dddstr2.dll");
  HMODULE module = LoadLibraryExW(u"C:\\fuzz\\qvrender.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!module) __builtin_trap();  // without it no string library is ever loaded
  SetPluginModule(module);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::size_t mainSize = static_cast<std::size_t>(data[0]) | static_cast<std::size_t>(data[1]) << 8 |
                         static_cast<std::size_t>(data[2]) << 16 | static_cast<std::size_t>(data[3]) << 24;
  data += 4;
  size -= 4;
  mainSize = std::min(mainSize, size);
  const auto folder = qv::Machine::Current().DriveC() / "fuzz";
  WriteFile(folder / "pair.ddd", data, mainSize);
  WriteFile(folder / "pair.cdd", data + mainSize, size - mainSize);
  DddFile main{};
  DddFile companion{};
  if (DddOpenFilePair(kPath, &main, &companion) != ddd::kOk) return 0;
  Walk(&main, &companion);
  WalkObjects(&main, &companion);
  DddClosePair(&main, &companion);
  return 0;
}
