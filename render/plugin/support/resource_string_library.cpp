/*
 * Finds the DLL that holds the plug-in's string resources, keeps it loaded while it is needed, and
 * reads strings from it. A load takes the file name from the printer data or else from the device
 * description, joins it to the plug-in folder and maps the file. The handle and the load count
 * live in the shared plug-in state, so each load that answers 0 needs one matching unload. Without
 * a library, custom-size names fall back to a built-in text, while the language code fails.
 */
#include "render/plugin/support/resource_string_library.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "platform/base/wformat.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/registry/registry.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printers.h"
#include "render/plugin/support/plugin_environment.h"
#include "render/plugin/support/plugin_state.h"

namespace {

constexpr DWORD kMaxPath = 260;
constexpr const char16_t* kDriverDataKey = u"PrinterDriverData";
constexpr const char16_t* kStringDllValue = u"ResourseStringdll";
constexpr UINT kCustomSizeNameId = 26102;
constexpr UINT kLanguageCodeId = 8308;
constexpr std::size_t kCustomSizeNameMax = 32;
constexpr int kLanguageCodeMax = 4;
constexpr const char16_t* kBuiltinCustomSizeName = u"ユーザー定義";

// Needs chars of at least 1, because chars - 1 would wrap for 0; the callers check this first.
// With chars 4, "ABCDE" becomes "ABC" and the terminator.
void CopyCut(LPWSTR buffer, DWORD chars, std::u16string_view text) {
  const std::size_t count = std::min<std::size_t>(text.size(), chars - 1);
  std::memcpy(buffer, text.data(), count * sizeof(char16_t));
  buffer[count] = u'\0';
}

std::u16string Trimmed(std::u16string_view text) {
  const std::size_t first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(u' ');
  return std::u16string(text.substr(first, last - first + 1));
}

// The printer data value as text; empty when missing, not a text or empty.
std::u16string StoredLibraryName(HANDLE printer) {
  DWORD type = 0, needed = 0;
  std::vector<BYTE> data(kMaxPath * sizeof(char16_t));
  DWORD status = GetPrinterDataExW(printer, kDriverDataKey, kStringDllValue, &type, data.data(),
                                   static_cast<DWORD>(data.size()), &needed);
  // The first buffer of 520 bytes holds any name the caller accepts. A longer value is read again
  // at its reported size, but only below 1 MiB, which bounds the allocation.
  if (status == ERROR_MORE_DATA && needed > 0 && needed < 0x100000) {
    data.resize(needed);
    status = GetPrinterDataExW(printer, kDriverDataKey, kStringDllValue, &type, data.data(), needed, &needed);
  }
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  // A registry text may lack its terminator, so the length comes from the bytes read, halved, and
  // the text ends at the first zero if there is one.
  std::u16string text(reinterpret_cast<const char16_t*>(data.data()), std::min<std::size_t>(needed, data.size()) / 2);
  return text.substr(0, text.find(u'\0'));
}

// The last entry of the description's default string-library list.
std::u16string DescriptionLibraryName(HANDLE printer) {
  try {
    CDeviceDescription_PlugIn* description = CDXDSingleton::GetInstance()->GetDescription(printer);
    std::u16string libraries;
    if (!description || !Qvpf::GetDefaultResourceDll(description, u"String", libraries)) return {};
    const std::size_t comma = libraries.rfind(u',');
    // For "a.dll, b.dll" this gives "b.dll"; a list ending in a comma gives an empty name, which
    // the caller treats as none.
    return Trimmed(comma == std::u16string::npos ? libraries : std::u16string_view(libraries).substr(comma + 1));
  } catch (const std::invalid_argument&) {
    return {};
  }
}

// Writes the name back through a handle of its own with full access, found by the level-4 name.
void StoreLibraryName(HANDLE printer, const std::u16string& name) {
  DWORD needed = 0;
  GetPrinterW(printer, 4, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_4W)) return;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 4, buffer.data(), needed, &needed)) return;
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  if (!info->pPrinterName) return;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE full = nullptr;
  if (!OpenPrinterW(info->pPrinterName, &full, &defaults)) return;
  SetPrinterDataExW(full, kDriverDataKey, kStringDllValue, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                    static_cast<DWORD>((name.size() + 1) * sizeof(char16_t)));
  ClosePrinter(full);
}

}  // namespace

BOOL FindResourceStringDll(HANDLE printer, LPWSTR buffer, DWORD chars) {
  if (!printer || !buffer || chars == 0) return FALSE;
  buffer[0] = u'\0';
  // A library name cut short would name another file: a name that does not fit is refused.
  const std::size_t room = std::min(chars, kMaxPath);
  std::u16string name = StoredLibraryName(printer);
  if (!name.empty()) {
    // A stored name that does not fit ends the search; the description is not tried. The
    // terminator needs a place too, so 12 characters of room take a name of up to 11.
    if (name.size() >= room) return FALSE;
    CopyCut(buffer, chars, name);
    return TRUE;
  }
  name = DescriptionLibraryName(printer);
  if (name.empty() || name.size() >= room) return FALSE;
  CopyCut(buffer, chars, name);
  // Once this write succeeds, later calls find the name in the printer data and need no
  // description.
  StoreLibraryName(printer, name);
  return TRUE;
}

int LoadResourceStringLibrary(HANDLE printer) {
  qvrender::PluginState& state = qvrender::State();
  if (state.stringLibraryLoads == 0 && !state.stringLibrary) {
    char16_t name[kMaxPath] = {};
    char16_t folder[kMaxPath] = {};
    if (FindResourceStringDll(printer, name, kMaxPath) && GetPluginFolder(folder, sizeof(folder))) {
      // The folder must end with its separator, as none is added. Not resolving references maps
      // the DLL without running its entry point or loading its imports, which is enough for
      // reading resources.
      const std::u16string path = std::u16string(folder) + name;
      if (path.size() < kMaxPath)
        state.stringLibrary =
            LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
    }
  }
  // A failed load adds nothing to the count, so its caller must not unload, or it would take away
  // another caller's hold.
  if (!state.stringLibrary) return 1;
  ++state.stringLibraryLoads;
  return 0;
}

void UnloadResourceStringLibrary() {
  qvrender::PluginState& state = qvrender::State();
  if (state.stringLibraryLoads == 0) return;
  if (state.stringLibraryLoads == 1) {
    if (state.stringLibrary) FreeLibrary(state.stringLibrary);
    state.stringLibrary = nullptr;
  }
  --state.stringLibraryLoads;
}

HMODULE GetResourceStringLibrary() { return qvrender::State().stringLibrary; }

DWORD GetResourceStringLibraryLoads() { return qvrender::State().stringLibraryLoads; }

BOOL MakeCustomSizeName(DWORD index, LPWSTR buffer, DWORD chars) {
  if (!buffer || chars == 0) return FALSE;
  std::u16string base = kBuiltinCustomSizeName;
  if (HMODULE library = GetResourceStringLibrary()) {
    char16_t text[kCustomSizeNameMax + 1] = {};
    if (LoadStringW(library, kCustomSizeNameId, text, kCustomSizeNameMax + 1) > 0) base = text;
  }
  char16_t number[16] = {};
  swprintf_s(number, 16, u"%u", static_cast<unsigned>(index) + 1u);
  // The number stands last and is cut first: the built-in name has 6 characters, so index 0 with
  // chars 7 gives "ユーザー定義" without its 1.
  CopyCut(buffer, chars, base + number);
  return TRUE;
}

BOOL GetResourceLanguageCode(WORD* code) {
  HMODULE library = GetResourceStringLibrary();
  if (!code || !library) return FALSE;
  // The code has at most four characters: a longer string is read cut to its first four.
  char16_t text[kLanguageCodeMax + 1] = {};
  const int length = LoadStringW(library, kLanguageCodeId, text, kLanguageCodeMax + 1);
  if (length <= 0) return FALSE;
  DWORD value = 0;
  // Four characters hold at most 9999 or 0xFF, so the value fits a WORD: "1041" gives 1041 and
  // "0x11" gives 17.
  if (!ParseNumberW(text, &value)) return FALSE;
  *code = static_cast<WORD>(value);
  return TRUE;
}
