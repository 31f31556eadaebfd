/*
 * Runs an outside fax library for the driver. The constructor loads it; an operation then clears
 * the results of the last one, hands over the help file, builds the phonebook folder and its
 * registry key, and calls the library's entry. For a start call the key goes out in a text buffer
 * that the library overwrites with the job's lines. The Ex form adds a record whose strings are
 * copied before the library takes them back. An answer of 0 means either not run or cancelled, and
 * the `cancelled` flag tells the two apart.
 */
#include "ui/controls/dfax_handler_proxy.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/settings/devmode/paper_info.h"
#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/files.h"
#include "platform/kernel/modules.h"
#include "platform/registry/registry.h"
#include "ui/controls/outside/outside_library_path.h"

namespace Qvpf {
namespace {

// Makes `folder` with every missing parent. Only the last step's answer counts: a parent that
// could not be made shows there as a missing path.
DWORD CreateFolderWithParents(const std::u16string& folder) {
  // For C:\A\B\C the parents are C:, which is skipped, then C:\A and C:\A\B. The full path follows
  // after the loop.
  for (std::size_t slash = folder.find(u'\\'); slash != std::u16string::npos; slash = folder.find(u'\\', slash + 1)) {
    const std::u16string parent = folder.substr(0, slash);
    if (parent.empty() || parent.back() == u':') continue;  // a drive is no folder to make
    CreateDirectoryW(parent.c_str(), nullptr);
  }
  // A folder that already exists comes back as ERROR_ALREADY_EXISTS, which BuildPhonebookKey takes
  // as success.
  return CreateDirectoryW(folder.c_str(), nullptr) ? ERROR_SUCCESS : GetLastError();
}

bool WriteDefaultValue(const std::u16string& keyPath, const std::u16string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr,
                      &key, nullptr) != ERROR_SUCCESS)
    return false;
  // The null name addresses the key's default value. The size is in bytes and includes the closing
  // NUL: two characters make (2 + 1) * 2 = 6.
  const LSTATUS status = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                        static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
  RegCloseKey(key);
  return status == ERROR_SUCCESS;
}

// The narrow text the library left in the buffer: up to its first NUL byte, else all of it.
std::string NarrowText(const std::vector<char16_t>& buffer) {
  // The buffer went out holding UTF-16 but comes back holding narrow text, so the same memory is
  // read as bytes, two for each unit.
  return std::string(qv::NarrowTextIn(reinterpret_cast<const char*>(buffer.data()), buffer.size() * sizeof(char16_t)));
}

}  // namespace

CDFaxLibrary::~CDFaxLibrary() {
  // The entry pointers lead into this module, so they must not be called once it is freed.
  if (loaded && module) FreeLibrary(module);
  module = nullptr;
}

bool CDFaxLibrary::Load(const std::u16string& path) {
  if (path.empty()) return false;
  // With this flag and a full path, Windows looks for the library's own dependencies in the
  // library's folder instead of the program's.
  module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module) return false;
  using namespace qv::outside;
  // A missing entry does not fail the load; the operations test the pointer they need before they
  // call it.
  setHelpFax = OutsideEntry<SetHelpFaxProc>(module, "SetHelpFax");
  uiPhonebook = OutsideEntry<UiPhonebookProc>(module, "uiPhonebook");
  startDocFax = OutsideEntry<StartDocFaxProc>(module, "StartDocFax");
  startDocFaxEx = OutsideEntry<StartDocFaxExProc>(module, "StartDocFaxEx");
  freeAllocatedMemory = OutsideEntry<FreeAllocatedMemoryFaxProc>(module, "FreeAllocatedMemory_Fax");
  loaded = 1;
  return true;
}

CDFaxHandlerProxy::CDFaxHandlerProxy(CSystemUIInfo* context, IDataMgr_UI* dataMgr)
    : context_(context), dataMgr_(dataMgr) {
  std::string name;
  // The result of Load is not kept: a failure shows later as `loaded` still being 0, which makes
  // SetHelp answer 0.
  if (dataMgr_ && dataMgr_->GetGlobalKeyword("*DFaxDLL:", name) == S_OK && !name.empty())
    library_.Load(OutsideLibraryPath(qv::Utf8ToUtf16(name)));
}

CDFaxHandlerProxy::~CDFaxHandlerProxy() = default;

INT CDFaxHandlerProxy::SetHelp() {
  if (!library_.loaded || !library_.setHelpFax) return 0;
  std::u16string help;
  // Without a help file the library still gets a valid empty string, not a null pointer.
  if (!context_ || !context_->GetHelpFile(help)) help.clear();
  return library_.setHelpFax(std::u16string(help).c_str());
}

INT CDFaxHandlerProxy::ShowPhonebook(HWND owner) {
  // Cleared before SetHelp, so that an operation that stops early does not leave the key and
  // folder of the one before it on show.
  ForgetLast();
  if (SetHelp() == 0) return 0;
  const std::u16string key = PhonebookKey();
  if (key.empty() || !library_.uiPhonebook) return 0;
  return library_.uiPhonebook(owner, std::u16string(key).c_str());
}

std::u16string CDFaxHandlerProxy::BuildPhonebookKey(std::u16string& folder) {
  folder.clear();
  IResourceHandler* resources = dataMgr_ ? dataMgr_->GetResourceHandler() : nullptr;
  if (!resources) return {};
  CDeviceModelMgr* model = dataMgr_->GetModelMgr();
  CDeviceDescription_PlugIn* description = model ? model->GetDescription() : nullptr;
  // The folder must exist before the registry names it, so it is built and made first and the key
  // is written last. A failure at the key leaves the folder in place.
  folder = BuildSharedDocumentsFolderPath(*resources, description, kFaxPhonebookFolderString);
  if (folder.empty()) return {};
  const DWORD made = CreateFolderWithParents(folder);
  if (made != ERROR_SUCCESS && made != ERROR_ALREADY_EXISTS) {
    folder.clear();
    return {};
  }
  std::u16string key;
  if (!resources->LoadString(description, kFaxPhonebookKeyString, key) || key.empty()) return {};
  if (!WriteDefaultValue(key, folder)) return {};
  return key;
}

void CDFaxHandlerProxy::ForgetLast() {
  lastKey_.clear();
  lastFolder_.clear();
  lastFlags_ = 0;
}

std::u16string CDFaxHandlerProxy::PhonebookKey() {
  lastKey_ = BuildPhonebookKey(lastFolder_);
  return lastKey_;
}

DWORD CDFaxHandlerProxy::StartFlags(bool ex) {
  std::string value;
  // Each part has bits of its own, so the sums do not carry: "PS" with expansion and a Letter
  // default in the Ex form gives 0x30 + 0x2 + 0x4 + 0x8 = 0x3E.
  DWORD flags = dataMgr_ && dataMgr_->GetValue("PDLKind", value) == S_OK && value == "PS" ? 0x30 : 0x20;
  if (dataMgr_ && dataMgr_->GetValue("PhonebookExpansion", value) == S_OK && value == "True") flags += 0x2;
  if (!ex) return flags;
  flags += 0x4;
  std::vector<std::string> defaults;
  if (dataMgr_ && dataMgr_->GetFeatureKeyword("PaperSize", "DefaultOption", defaults) == S_OK && !defaults.empty() &&
      defaults.front() == "Letter")
    flags += 0x8;
  return flags;
}

INT CDFaxHandlerProxy::Start(HWND owner, std::string& text, bool& cancelled, BYTE* record, CFaxSendInfo* info) {
  const std::u16string key = PhonebookKey();
  if (key.empty()) return 0;
  using qv::outside::kFaxTextBufferUnits;
  std::vector<char16_t> buffer(kFaxTextBufferUnits, u'\0');
  // One unit is left over, so a key too long for the buffer is cut and still ends in a NUL.
  key.copy(buffer.data(), std::min(key.size(), kFaxTextBufferUnits - 1));
  INT result = 0;
  if (record) {
    // A missing entry answers 0 without setting `cancelled`, unlike a 0 from the library itself.
    if (!library_.startDocFaxEx) return 0;
    void* plugin = context_ ? context_->PluginObject() : nullptr;
    lastFlags_ = StartFlags(true);
    result = library_.startDocFaxEx(0, owner, buffer.data(), lastFlags_, plugin, record);
  } else {
    if (!library_.startDocFax) return 0;
    lastFlags_ = StartFlags(false);
    result = library_.startDocFax(0, owner, buffer.data(), lastFlags_);
  }
  // The flag is set here but not cleared, so the caller must start it as false.
  if (result == 0) cancelled = true;
  // Answers other than 1 end here, with `text` and `info` untouched and the record not handed
  // back.
  if (result != 1) return result;
  if (info) {
    // The library's strings go back to it once, whether or not they could be copied.
    const DWORD copied = info->Copy(record);
    if (library_.freeAllocatedMemory) library_.freeAllocatedMemory(record);
    if (copied == 0) return qv::outside::kFaxFailed;
  }
  text = NarrowText(buffer);
  return result;
}

INT CDFaxHandlerProxy::StartDocFax(HWND owner, std::string& text, bool& cancelled) {
  ForgetLast();
  if (SetHelp() == 0) return 0;
  return Start(owner, text, cancelled, nullptr, nullptr);
}

INT CDFaxHandlerProxy::StartDocFaxEx(HWND owner, std::string& text, CFaxSendInfo& info, bool& cancelled) {
  ForgetLast();
  if (SetHelp() == 0) return 0;
  // Zeroed, so fields the library leaves alone read as zero. This memory belongs to the driver and
  // is freed on return; the strings the library puts in it go back through its own entry. A failed
  // allocation gives null, not an exception.
  std::unique_ptr<BYTE[]> record(new (std::nothrow) BYTE[qv::outside::kFaxSendInfoSize]());
  if (!record) return 0;
  return Start(owner, text, cancelled, record.get(), &info);
}

}  // namespace Qvpf
