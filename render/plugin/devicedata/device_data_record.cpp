/*
 * Opens the device data that belongs to a printer's driver and serves the render engine from it.
 * The driver's dependent files lead to the data file pair, and the companion's name leads to an
 * optional ".cfg" file; all of it lives in one record that DddCloseDeviceData releases. Header
 * name, device byte and object copies are read through that record. Printer-data blocks come
 * straight from the spooler, and the font table tries such a block first, then opens a record of
 * its own to build the table from the device fonts.
 */
#include "render/plugin/devicedata/device_data_record.h"

#include <cstring>
#include <string>
#include <string_view>

#include "framework/settings/devmode/dme_table.h"
#include "platform/base/memory.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_data.h"
#include "render/plugin/devicedata/ddd_object.h"
#include "render/plugin/devicedata/ddd_typed_lookup.h"
#include "render/plugin/support/plugin_environment.h"
#include "render/plugin/support/printer_info.h"

namespace {

constexpr const char16_t* kDriverDataKey = u"PrinterDriverData";
constexpr WORD kDeviceFontType = 11;
constexpr std::size_t kFontTableFirst = 1279;
constexpr std::size_t kFontTableStep = 1280;

struct BlockNames {
  const char16_t* size;
  const char16_t* data;
};
// The order is part of the interface: the block constants in the header, from kFontSubTableBlock =
// 0 to kPaperMarginArrayBlock = 4, index this array directly.
constexpr BlockNames kBlocks[] = {{u"FontSubTableSize", u"FontSubTable"},
                                  {u"SysTTFontListSize", u"SysTTFontList"},
                                  {u"PrinterDataSize", u"PrinterData"},
                                  {u"UserSettingInfoSize", u"UserSettingInfo"},
                                  {u"PaperMarginArraySize", u"PaperMarginArray"}};

// Folds ASCII letters only, so the extension test does not depend on the user's locale.
char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

LPWSTR NewCopy(std::u16string_view text) {
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (text.size() + 1) * sizeof(char16_t)));
  if (copy) std::memcpy(copy, text.data(), text.size() * sizeof(char16_t));
  return copy;
}

bool ReadBlockSize(HANDLE printer, DWORD index, DWORD* stored) {
  DWORD type = 0, needed = 0, value = 0;
  // The stored size must be exactly four bytes and non-zero. A shorter value can succeed in the
  // call itself, which is why `needed` is compared too. On failure `stored` is left untouched.
  if (GetPrinterDataExW(printer, kDriverDataKey, kBlocks[index].size, &type, reinterpret_cast<LPBYTE>(&value),
                        sizeof value, &needed) != ERROR_SUCCESS ||
      needed != sizeof value || value == 0)
    return false;
  *stored = value;
  return true;
}

// Frees the record's memory but does not close the files, so DddCloseDeviceData must unmap them
// before it calls this.
void FreeRecord(DeviceDataRecord* record) {
  if (record->preConfig) FreeRenderPreConfig(record->preConfig);
  if (record->dmeTable) Qvpf::DmeFreeTable(record->dmeTable);
  GlobalFree(record);
}

// The ".cfg" beside the plug-in: its folder and the companion's name with the extension "cfg".
bool ConfigPath(const DddFile& companion, std::u16string& path) {
  WCHAR folder[260] = {};
  if (!companion.companionName || !GetPluginFolder(folder, sizeof folder)) return false;
  std::u16string name = companion.companionName;
  const std::size_t dot = name.rfind(u'.');
  if (dot == std::u16string::npos) return false;
  // The dot is kept and the rest replaced: "model.cdd" gives "model.cfg". No separator is added,
  // so the folder text has to end with one.
  path = std::u16string(folder) + name.substr(0, dot + 1) + u"cfg";
  return true;
}

LPBYTE BuildFontTableFromDeviceData(HANDLE printer, DWORD* size) {
  // This opens a second, short-lived record, so the locking rule of DddOpenDeviceData applies to
  // callers of this path as well.
  DeviceDataRecord* record = DddOpenDeviceData(printer);
  if (!record) return nullptr;
  std::u16string table;
  bool failed = false;
  // Font positions start at 1 and run until the first kNotFound, which is the normal end. Any
  // other failure drops the whole table rather than returning part of it.
  for (WORD position = 1; !failed; ++position) {
    DddObject* font = nullptr;
    const WORD status = DddLoadObject(TRUE, &record->main, &record->companion, kDeviceFontType, position, &font);
    if (status == ddd::kNotFound) break;
    if (status != ddd::kOk) {
      failed = true;
      break;
    }
    // The name is used by every pair below, so the font object is freed only after the inner loop.
    // A failure in that loop also passes through the release before the outer loop stops.
    const LPCWSTR name = DddObjectName(font);
    for (WORD n = 1;; ++n) {
      LPCWSTR text = nullptr;
      const WORD textStatus = DddDeviceFontName(font, n, &text);
      if (textStatus == ddd::kNotFound) break;
      if (textStatus != ddd::kOk || !text) {
        failed = true;
        break;
      }
      table.append(text).push_back(u'\0');
      table.append(name ? name : u"").push_back(u'\0');
    }
    DddFreeObject(&font, kDddOwnType);
    // After 0xFFFF the 16-bit counter would wrap to 0 and the loop could run on without end, so
    // reaching that position counts as failure.
    if (position == 0xFFFF) failed = true;
  }
  DddCloseDeviceData(record);
  if (failed) return nullptr;
  // One font with two texts gives text, name, text, name, each with its terminator, and this last
  // one closes the list. With no fonts the table is this terminator alone, 2 bytes long.
  table.push_back(u'\0');
  const std::size_t bytes = table.size() * sizeof(char16_t);
  // The table grows in steps of 1280 bytes from 1279.
  std::size_t capacity = kFontTableFirst;
  while (capacity < bytes) capacity += kFontTableStep;
  // The block is usually larger than its content: 2000 bytes of table need one step and get 1279 +
  // 1280 = 2559. The zero fill clears the rest, and `size` reports the 2000 bytes, not the
  // capacity.
  auto* block = static_cast<LPBYTE>(GlobalAlloc(GPTR, capacity));
  if (!block) return nullptr;
  std::memcpy(block, table.data(), bytes);
  if (size) *size = static_cast<DWORD>(bytes);
  return block;
}

}  // namespace

LPWSTR FindDeviceDataFileName(HANDLE printer) {
  auto* info = reinterpret_cast<DRIVER_INFO_3W*>(GetPrinterDriverInfoAlloc(printer, 3));
  if (!info) return nullptr;
  LPWSTR found = nullptr;
  // The dependent files are a list of terminated strings closed by an empty one. The step at the
  // end of the loop skips a path and its terminator, and an empty string or a found file stops the
  // walk.
  for (LPCWSTR file = info->pDependentFiles; file && *file && !found;) {
    const std::u16string_view path(file);
    const std::size_t dot = path.rfind(u'.');
    // The length from the dot must be exactly 4, which also makes the three reads after it stay
    // inside the path. For "x.ddd" that is 5 - 1 = 4.
    if (dot != std::u16string_view::npos && path.size() - dot == 4 && Fold(path[dot + 1]) == u'd' &&
        Fold(path[dot + 2]) == u'd' && Fold(path[dot + 3]) == u'd')
      found = NewCopy(path);
    file += path.size() + 1;
  }
  // The paths lie in the same block as `info`, so the match has to be copied before this.
  GlobalFree(info);
  return found;
}

DeviceDataRecord* DddOpenDeviceData(HANDLE printer) {
  auto* record = static_cast<DeviceDataRecord*>(GlobalAlloc(GPTR, sizeof(DeviceDataRecord)));
  if (!record) return nullptr;
  LPWSTR path = FindDeviceDataFileName(printer);
  if (!path) {
    GlobalFree(record);
    return nullptr;
  }
  const WORD status = DddOpenFilePair(path, &record->main, &record->companion);
  GlobalFree(path);
  if (status != ddd::kOk) {
    GlobalFree(record);
    return nullptr;
  }
  std::u16string cfg;
  // From here on nothing can fail the open: without a usable ".cfg" path both pointers keep the
  // null of the zero-filled record.
  if (ConfigPath(record->companion, cfg)) {
    WORD nameStatus = 0;
    // The model name is read from the main file, so this has to follow the successful open. It is
    // needed only for the pre-configuration lookup and is freed right after it.
    LPWSTR model = GetDeviceDataHeaderName(record, &nameStatus);
    record->preConfig = ReadRenderPreConfig(model, cfg.c_str());
    if (model) GlobalFree(model);
    record->dmeTable = Qvpf::DmeLoadTable(cfg, 1);
  }
  return record;
}

BOOL DddCloseDeviceData(DeviceDataRecord* record) {
  if (!record) return FALSE;
  // Both files are closed before either status is judged, so trouble with one does not leave the
  // other open. The record is freed in every case, and the caller must drop the pointer even when
  // the result is FALSE.
  const WORD companion = record->companion.open ? DddUnmapFile(&record->companion) : ddd::kOk;
  const WORD main = record->main.open ? DddUnmapFile(&record->main) : ddd::kOk;
  FreeRecord(record);
  return companion != ddd::kBad && main != ddd::kBad;
}

WORD MapDeviceDataStatus(WORD readerStatus) {
  switch (readerStatus) {
    case ddd::kOk: return 0;
    case ddd::kNotFound: return 2;
    case ddd::kNoMemory: return 3;
    default: return 1;
  }
}

LPWSTR GetDeviceDataHeaderName(DeviceDataRecord* record, WORD* status) {
  if (status) *status = 1;
  if (!record) return nullptr;
  WORD type = 0;
  void* name = nullptr;
  // Key 259 maps to the header type, whose result is a plain text rather than an object; that is
  // what makes the cast below valid.
  const WORD read = DddReadTypedValue(FALSE, &record->main, &record->companion, 259, 0, nullptr, &type, &name);
  if (status) *status = MapDeviceDataStatus(read);
  return read == ddd::kOk ? static_cast<LPWSTR>(name) : nullptr;
}

int GetDeviceDataDeviceByte(DeviceDataRecord* record) {
  DWORD value = 0;
  if (!record || DddReadGlobalNumber(&record->main, 7, 1, 0, &value) != ddd::kOk) return -1;
  // The cast keeps the result within 0 to 255, so a stored 0xFF is returned as 255 and can't be
  // confused with the -1 for failure.
  return static_cast<BYTE>(value);
}

WORD CopyDeviceDataObject(const DddObject* object, void** data, void** extra, WORD* count) {
  if (data) *data = nullptr;
  if (extra) *extra = nullptr;
  if (count) *count = 0;
  if (!object || !data || !extra || !count) return ddd::kBad;
  const WORD type = object->type;
  const bool choiceList = type == 3 || type == 4;
  const bool numbered = type == 5 || type == 6 || type == 10;
  const bool choiceValue = type == 13 || type == 14;
  if (!choiceList && !numbered && !choiceValue) return ddd::kBad;
  const LPCWSTR name = DddObjectName(object);
  LPWSTR nameCopy = NewCopy(name ? std::u16string_view(name) : std::u16string_view());
  if (!nameCopy) return ddd::kNoMemory;
  const void* source = nullptr;
  DWORD bytes = 0;
  WORD valueType = 0;
  if (numbered) {
    source = &object->record;
    bytes = sizeof object->record;
    valueType = 3;
  } else if (choiceValue) {
    const DddValue& typed = reinterpret_cast<const DddChoiceValue*>(object)->value;
    if (typed.data) {
      source = typed.data;
      bytes = typed.length;
    }
    // The type is reported even when the value has no bytes, so callers must test `extra` for null
    // and not rely on `count`.
    valueType = typed.type;
  }
  void* value = nullptr;
  if (source && bytes) {
    value = GlobalAlloc(GPTR, bytes);
    if (!value) {
      // The outputs are assigned only after both allocations succeed, so freeing the name here is
      // all the cleanup needed.
      GlobalFree(nameCopy);
      return ddd::kNoMemory;
    }
    std::memcpy(value, source, bytes);
  }
  *data = nameCopy;
  *extra = value;
  *count = valueType;
  return ddd::kOk;
}

BOOL ReadPrinterDataBlock(HANDLE printer, DWORD index, BYTE* buffer, DWORD* size) {
  if (!size) return FALSE;
  // The caller's size is saved before the output is cleared, so each early return below already
  // reports 0.
  const DWORD given = *size;
  *size = 0;
  DWORD stored = 0;
  if (!printer || index >= std::size(kBlocks) || !ReadBlockSize(printer, index, &stored)) return FALSE;
  if (!buffer) {
    *size = stored;
    return TRUE;
  }
  if (given < stored) return FALSE;
  DWORD type = 0, needed = 0;
  // Read with the caller's size: a data value larger than the buffer fails here rather than
  // overrunning it, whatever the size value says.
  if (GetPrinterDataExW(printer, kDriverDataKey, kBlocks[index].data, &type, buffer, given, &needed) !=
      ERROR_SUCCESS)
    return FALSE;
  *size = stored;
  return TRUE;
}

LPBYTE GetFontSubstitutionTable(HANDLE printer, DWORD* size) {
  if (size) *size = 0;
  if (!printer) return nullptr;
  DWORD stored = 0;
  // A size value beyond any table the settings write is broken data, never an allocation size.
  if (ReadPrinterDataBlock(printer, kFontSubTableBlock, nullptr, &stored) && stored &&
      stored <= kMaxFontSubTableBytes) {
    // A table value that does not match its size value (or is missing, or finds no memory) is no
    // table: the device data's table serves instead, so one broken printer-data value does not
    // stop printing.
    if (auto* block = static_cast<LPBYTE>(GlobalAlloc(GPTR, stored))) {
      // The second call reads the size value again. If it has grown since the first call, the
      // buffer is too small, the read fails and the table is built from the device data instead.
      DWORD got = stored;
      if (ReadPrinterDataBlock(printer, kFontSubTableBlock, block, &got)) {
        if (size) *size = got;
        return block;
      }
      GlobalFree(block);
    }
  }
  return BuildFontTableFromDeviceData(printer, size);
}
