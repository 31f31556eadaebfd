/*
 * Looks up keyword texts of the device description and settings of the model, and turns them into
 * numbers, flags, file names and paths for the renderer. Most functions go through ReadKeyword and
 * then ReadWord or ReadDecimal. The WORD functions return 0 for success and 1 for failure, and
 * write their output only on success, so a caller's preset default survives a failed read. Strings
 * they return are new global memory that the caller frees.
 */
#include "render/plugin/entry/render_keywords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "platform/base/memory.h"
#include "render/plugin/entry/render_settings_bridge.h"
#include "render/plugin/support/printer_info.h"
#include "render/plugin/support/system_queries.h"

namespace {

constexpr DWORD kKeywordBuffer = 256;
constexpr WORD kReadFailed = 1;

bool ReadKeyword(const RenderPdev* record, const char* keyword, std::string& text) {
  char buffer[kKeywordBuffer] = {};
  if (!GetDescriptionKeywordText(RecordOwner(record), keyword, sizeof buffer, buffer)) return false;
  text = buffer;
  return true;
}

struct Word {
  const char* word;
  DWORD value;
};

// The match is exact and case-sensitive: with the words of GetColorDeviceMode, "COLOR" gives 2,
// while "color" fails like a missing keyword.
template <std::size_t N>
WORD ReadWord(const RenderPdev* record, const char* keyword, const Word (&words)[N], DWORD* out) {
  std::string text;
  if (!out || !ReadKeyword(record, keyword, text)) return kReadFailed;
  for (const auto& word : words) {
    if (text == word.word) {
      *out = word.value;
      return 0;
    }
  }
  return kReadFailed;
}

// The number is cut to the width of T: "70000" read into a WORD gives 4464. A text without leading
// digits gives 0 and still counts as success.
template <typename T>
WORD ReadDecimal(const RenderPdev* record, const char* keyword, T* out) {
  std::string text;
  if (!out || !ReadKeyword(record, keyword, text)) return kReadFailed;
  *out = static_cast<T>(std::strtol(text.c_str(), nullptr, 10));
  return 0;
}

}  // namespace

WORD CanSelectPaperTypeWithDuplex(const RenderPdev* record, DWORD* result) {
  char option[kKeywordBuffer] = {};
  auto* model = BridgeModel(RecordOwner(record));
  if (!result || !model || !GetFeatureValueText(RecordOwner(record), "BypassPaperType", sizeof option, option))
    return kReadFailed;
  std::vector<std::string> options;
  // The macro fills the list of paper types that may go with duplex; the current option must equal
  // an entry exactly. An empty list gives 0, which is an answer and not a failure.
  model->QueryDeviceMacro("@CM_PaperType_CanSelectWhen_Duplex", "BypassPaperType", options);
  *result = std::find(options.begin(), options.end(), option) != options.end() ? 1 : 0;
  return 0;
}

WORD GetRenderLibraryFileName(const RenderPdev* record, DWORD kind, LPWSTR* name) {
  // Kinds other than 1, 4 and 5 have no keyword and fail before anything is looked up.
  const char* keyword = kind == 1 ? "*RMTavDLL:" : kind == 4 ? "*RMTavIFDLL:" : kind == 5 ? "*RMMMRDLL:" : nullptr;
  std::string text;
  if (!name || !keyword || !ReadKeyword(record, keyword, text)) return kReadFailed;
  DWORD count = 0;
  LPWSTR wide = MultiByteToWideAllocZ(0, text.c_str(), &count);
  if (!wide) return kReadFailed;
  *name = wide;
  return 0;
}

WORD GetColorDeviceMode(const RenderPdev* record, DWORD* mode) {
  static constexpr Word kWords[] = {{"BW", 1}, {"COLOR", 2}, {"COLORONLY", 18}};
  return ReadWord(record, "*RMColorDevice:", kWords, mode);
}

WORD GetUserPaperUnit(const RenderPdev* record, WORD* unit) { return ReadDecimal(record, "*RMUserPaperUnit:", unit); }

WORD GetDeviceModeSetting(const RenderPdev* record, DWORD* mode) {
  static constexpr Word kWords[] = {{"PRINTER", 0}, {"DIRECTFAX", 1}, {"PRINTER_MN", 2}, {"MF_MN", 3}};
  return ReadWord(record, "*RMDeviceMode:", kWords, mode);
}

WORD GetMaxCopies(const RenderPdev* record, WORD* copies) {
  char text[kKeywordBuffer] = {};
  if (!copies || !GetFeatureKeywordText(RecordOwner(record), "Copies", "*MaxValue:", sizeof text, text))
    return kReadFailed;
  *copies = static_cast<WORD>(std::strtol(text, nullptr, 10));
  return 0;
}

WORD GetFontStreamSetting(const RenderPdev* record, DWORD* setting) {
  return ReadDecimal(record, "*RMFontStream:", setting);
}

WORD GetDriverRegistryKeyPath(const RenderPdev* record, LPWSTR* path) {
  constexpr DWORD kChars = 512 / sizeof(WCHAR);
  WCHAR buffer[kChars] = {};
  if (!path || !record || !GetUserRegistryPath(RecordOwner(record), record->printer, kChars, buffer) || !buffer[0])
    return kReadFailed;
  const std::size_t length = std::char_traits<char16_t>::length(buffer);
  // One character more than the text, zeroed by GPTR, so the copy needs no terminator of its own:
  // three characters take 8 bytes, of which 6 are copied.
  auto* copy = static_cast<LPWSTR>(GlobalAlloc(GPTR, (length + 1) * sizeof(WCHAR)));
  if (!copy) return kReadFailed;
  std::memcpy(copy, buffer, length * sizeof(WCHAR));
  *path = copy;
  return 0;
}

WORD GetTextGrayPointMin(const RenderPdev* record, WORD* value) {
  return ReadDecimal(record, "*RMTextgrayPointMin:", value);
}
WORD GetTextGrayPointMax(const RenderPdev* record, WORD* value) {
  return ReadDecimal(record, "*RMTextgrayPointMax:", value);
}
WORD GetTextGraySegment(const RenderPdev* record, WORD* value) {
  return ReadDecimal(record, "*RMTextgraySegment:", value);
}

// Shifts the mode up by one to keep 0 for "not readable": "PRINTER" is mode 0 and gives 1, "MF_MN"
// is mode 3 and gives 4.
int GetDeviceModeClass(const RenderPdev* record) {
  DWORD mode = 0;
  if (GetDeviceModeSetting(record, &mode) != 0) return 0;
  return static_cast<int>(mode) + 1;
}

// Returns new memory that the caller frees with GlobalFree, or null when the name, the folder or
// the allocation fails. Folder and name are joined with nothing between them, so the separator
// must already be in one of the texts.
LPWSTR BuildDriverDllPath(const RenderPdev* record, HANDLE printer, DWORD kind) {
  LPWSTR name = nullptr;
  if (GetRenderLibraryFileName(record, kind, &name) != 0) return nullptr;
  LPWSTR folder = GetDriverDllFolder(printer);
  LPWSTR path = nullptr;
  if (folder) {
    const std::size_t a = std::char_traits<char16_t>::length(folder);
    const std::size_t b = std::char_traits<char16_t>::length(name);
    path = static_cast<LPWSTR>(GlobalAlloc(GPTR, (a + b + 1) * sizeof(WCHAR)));
    if (path) {
      std::memcpy(path, folder, a * sizeof(WCHAR));
      std::memcpy(path + a, name, b * sizeof(WCHAR));
    }
    GlobalFree(folder);
  }
  // Reached with or without a folder, so the name from GetRenderLibraryFileName is released even
  // when no path was built.
  GlobalFree(name);
  return path;
}
