#include "ui/docevents/jobdata/krw_library.h"

#include <algorithm>
#include <vector>

#include "framework/description/support/kernel_loader.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/open_files.h"
#include "platform/registry/registry.h"
#include "platform/user/message_box.h"

namespace Qvpf {

namespace {

using namespace qv::outside;

constexpr char kKrwKey[] = "SOFTWARE\\KORVANEL\\Sigmark Basic";
constexpr char kPrintersKey[] = "SOFTWARE\\KORVANEL\\Sigmark Basic\\PRINTERS";
constexpr char kInstallPathValue[] = "DRVIFInstallPath";
constexpr DWORD kInstallPathBytes = 256;
constexpr DWORD kMaxValueNameChars = 16383;
constexpr char16_t kWarningCaption[] = u"警告";
constexpr char16_t kWarningText[] = u"予期しないエラーが発生しました。\n[隠し印刷の設定]の変更は破棄されます。";

class CRegKey {
 public:
  explicit CRegKey(const char* path) {
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key_) != ERROR_SUCCESS) key_ = nullptr;
  }
  ~CRegKey() {
    if (key_) RegCloseKey(key_);
  }
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// A text value of at most 256 bytes; a longer value, or one of another type, is no path.
bool ReadInstallPath(std::string& path) {
  CRegKey key(kKrwKey);
  if (!key.get()) return false;
  char buffer[kInstallPathBytes + 1] = {};
  DWORD size = kInstallPathBytes;
  DWORD type = 0;
  if (RegQueryValueExA(key.get(), kInstallPathValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
      ERROR_SUCCESS) {
    return false;
  }
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  path.assign(buffer);  // up to the first terminator; the extra byte keeps one in place
  return !path.empty();
}

bool OpensForReading(const std::string& path) {
  const int units = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
  if (units <= 0) return false;
  std::u16string wide(static_cast<std::size_t>(units), u'\0');
  if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), units) != units) return false;
  HANDLE file =
      CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// A value of "PRINTERS" that lists drivers: its name holds "TYPE_" and its sixth character is a digit.
bool IsDriverListName(const std::string& name) {
  return name.find("TYPE_") != std::string::npos && name.size() > 5 && name[5] >= '0' && name[5] <= '9';
}

// The name in double quotes anywhere in the data: a longer quoted name that holds this one must not
// hide a later entry of exactly this name.
bool ListsDriver(const std::string& data, const std::string& driverName) {
  return data.find('"' + driverName + '"') != std::string::npos;
}

// ---- The process-wide loader state: KERNEL32's three functions and the library loaded last.

struct Binding {
  KernelLoaderFunctions kernel;
  HMODULE library = nullptr;
};

Binding& TheBinding() {
  static Binding binding;
  return binding;
}

void FreeLoaded() {
  Binding& b = TheBinding();
  if (b.library && b.kernel.free) b.kernel.free(b.library);
  b.library = nullptr;
}

template <class Proc>
Proc Export(const char* name) {
  Binding& b = TheBinding();
  return b.library && b.kernel.find ? reinterpret_cast<Proc>(b.kernel.find(b.library, name)) : nullptr;
}

// The library's export called with `args`, or `missing` when it is not there.
template <class Proc, class Result, class... Args>
Result CallOr(const char* name, Result missing, Args... args) {
  Proc proc = Export<Proc>(name);
  return proc ? static_cast<Result>(proc(args...)) : missing;
}

// Shown in wide text: the Japanese words stay readable whatever the machine's ANSI code page is.
void ShowWarning(HWND owner) {
  MessageBoxW(owner, kWarningText, kWarningCaption, MB_ICONWARNING);
}

}  // namespace

bool KrwLib_IsInstalled() {
  std::string path;
  return ReadInstallPath(path) && OpensForReading(path);
}

bool KrwLib_IsPrinterRegistered(const std::string& driverName) {
  if (driverName.empty()) return false;
  CRegKey key(kPrintersKey);
  if (!key.get()) return false;
  std::vector<char> name(kMaxValueNameChars + 1);
  std::vector<BYTE> data(1024);
  for (DWORD index = 0;;) {
    DWORD nameChars = static_cast<DWORD>(name.size());
    DWORD dataBytes = static_cast<DWORD>(data.size());
    DWORD type = 0;
    const LSTATUS status =
        RegEnumValueA(key.get(), index, name.data(), &nameChars, nullptr, &type, data.data(), &dataBytes);
    if (status == ERROR_MORE_DATA && dataBytes > data.size()) {
      data.resize(dataBytes);  // the same value again with room for its data
      continue;
    }
    if (status != ERROR_SUCCESS) return false;  // the end of the values, or a failed enumeration
    const std::string valueName(name.data(), std::min<std::size_t>(nameChars, name.size()));
    const std::string valueData(reinterpret_cast<const char*>(data.data()),
                                std::min<std::size_t>(dataBytes, data.size()));
    if (IsDriverListName(valueName) && ListsDriver(valueData, driverName)) return true;
    ++index;
  }
}

DWORD KrwLib_CreateHandle(const std::string& printer, const std::string& driver, const char* pdl, DWORD number) {
  std::string path;
  if (!ReadInstallPath(path) || !TheBinding().kernel.Bind()) return 0;
  FreeLoaded();  // a handle never released must not keep a second load
  Binding& b = TheBinding();
  b.library = b.kernel.load(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!b.library) return 0;
  const DWORD handle = CallOr<QvkrwCreateHandleProc>("QVKRW_CreateHandle", DWORD{0}, printer.c_str(),
                                                     driver.c_str(), pdl, number);
  if (handle == 0) FreeLoaded();
  return handle;
}

bool KrwLib_ReleaseHandle(DWORD handle) {
  const INT released = CallOr<QvkrwReleaseHandleProc>("QVKRW_ReleaseHandle", INT{0}, handle);
  FreeLoaded();
  return released != 0;
}

INT KrwLib_GetNumOfIDs(DWORD handle) { return CallOr<QvkrwGetNumOfIDsProc>("QVKRW_GetNumOfIDs", INT{-1}, handle); }

INT KrwLib_GetIDList(DWORD handle, KrwIdRecord* records) {
  return CallOr<QvkrwGetIDListProc>("QVKRW_GetIDList", INT{0}, handle, records);
}

INT KrwLib_SetDriverSettings(DWORD handle, const KrwIdRecord* records) {
  return CallOr<QvkrwSetDriverSettingsProc>("QVKRW_SetDriverSettings", INT{0}, handle, records);
}

INT KrwLib_SetKRWSettings(DWORD handle, const BYTE* block, DWORD size, const BYTE* second, DWORD secondSize) {
  return CallOr<QvkrwSetKRWSettingsProc>("QVKRW_SetKRWSettings", INT{0}, handle, block, size, second, secondSize);
}

INT KrwLib_GetSizeOfSettings(DWORD handle) {
  return CallOr<QvkrwGetSizeOfSettingsProc>("QVKRW_GetSizeOfSettings", INT{-1}, handle);
}

INT KrwLib_GetNumOfOutputs(DWORD handle) {
  return CallOr<QvkrwGetNumOfOutputsProc>("QVKRW_GetNumOfOutputs", INT{-1}, handle);
}

INT KrwLib_DisplayUI(DWORD handle, HWND owner, BYTE* buffer, DWORD size, DWORD* markingOn) {
  const INT result = CallOr<QvkrwDisplayUIProc>("QVKRW_DisplayUI", INT{-1}, handle, owner, buffer, size, markingOn);
  if (result != -1) return result;
  if (owner) ShowWarning(owner);
  return -1;
}

INT KrwLib_CheckConflict(DWORD handle, const KrwIdRecord* records, const BYTE* block, DWORD size, HWND owner) {
  const INT result =
      CallOr<QvkrwCheckConflictProc>("QVKRW_CheckConflict", INT{-1}, handle, records, block, size, owner);
  if (result != -1) return result;
  if (owner) ShowWarning(owner);
  return -1;
}

INT KrwLib_SetJobInfo(DWORD handle, const BYTE* jobInfo) {
  return CallOr<QvkrwSetJobInfoProc>("QVKRW_SetJobInfo", INT{0}, handle, jobInfo);
}

INT KrwLib_AddKR(DWORD handle, const char* source, const char* destination, const char* monitorId, DWORD output) {
  return CallOr<QvkrwAddKRProc>("QVKRW_AddKR", INT{0}, handle, source, destination, monitorId, output);
}

HMODULE KrwLib_LoadedModule() { return TheBinding().library; }

}  // namespace Qvpf
