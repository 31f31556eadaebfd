/*
 * Turns an open printer handle into a running plug-in object, or into null with the reason in the
 * caller's log. The host is filled in step by step, so a failure partway returns null and its
 * destructor gives back just what had been acquired. A missing signature or version is not such a
 * failure: the host is still returned, with DevMode work switched off. Apart from the host, the
 * loads share one process-wide set of modules, guarded by a mutex.
 */
#include "platform/coredriver/ui_plugin_host.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/coredriver/core_devmode.h"
#include "platform/coredriver/plugin_ini.h"
#include "platform/kernel/modules.h"
#include "platform/spooler/printers.h"

namespace qv::coredriver {

namespace {

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// The plug-ins this process loaded keep one reference each until the process ends: the core keeps a
// plug-in it once loaded, and the plug-in's process-wide state (its description cache, its locks)
// lives as long as the process.
std::mutex g_keptMutex;
std::set<HMODULE> g_kept;

// Takes the lasting reference by loading the same path a second time, once per module however many
// hosts use it. The caller must still hold its own reference, so the handle compared here stays
// valid.
void KeepLoaded(HMODULE module, const std::u16string& path) {
  std::lock_guard lock(g_keptMutex);
  if (g_kept.count(module)) return;
  if (LoadLibraryExW(path.c_str(), nullptr, 0) == module) g_kept.insert(module);
}

}  // namespace

std::string HresultText(HRESULT hr) {
  switch (hr) {
    case S_OK: return "S_OK";
    case S_FALSE: return "S_FALSE";
    case E_NOTIMPL: return "E_NOTIMPL";
    case E_FAIL: return "E_FAIL";
    case E_NOINTERFACE: return "E_NOINTERFACE";
    case E_OUTOFMEMORY: return "E_OUTOFMEMORY";
    case E_POINTER: return "E_POINTER";
    case E_INVALIDARG: return "E_INVALIDARG";
    case CLASS_E_CLASSNOTAVAILABLE: return "CLASS_E_CLASSNOTAVAILABLE";
    case CLASS_E_NOAGGREGATION: return "CLASS_E_NOAGGREGATION";
    // Codes without a name above keep their full value, so 0x80070005 is logged as "0x80070005".
    default: return Hex(static_cast<DWORD>(hr));
  }
}

std::unique_ptr<UiPluginHost> UiPluginHost::Load(HANDLE printer, const CoreOffer& core, bool userInterface,
                                                 std::vector<std::string>& log) {
  PluginFiles files;
  if (DWORD e = ReadPluginFiles(printer, files)) {
    log.push_back("plug-in INI: error " + std::to_string(e));
    return nullptr;
  }
  // Checked before the missing-plug-in case, so a refused entry is logged with its error and not
  // as "no UI plug-in".
  if (files.uiPluginError) {
    log.push_back("OEMConfigFile1 refused: error " + std::to_string(files.uiPluginError));
    return nullptr;
  }
  if (!files.uiPlugin) {
    log.push_back("no UI plug-in");
    return nullptr;
  }
  std::unique_ptr<UiPluginHost> host(new UiPluginHost());
  host->path_ = *files.uiPlugin;
  // Without a backslash find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
  // name.
  const std::string name = Utf16ToUtf8(host->path_.substr(host->path_.find_last_of(u'\\') + 1));
  host->module_ = LoadLibraryExW(host->path_.c_str(), nullptr, 0);
  if (!host->module_) {
    log.push_back("LoadLibraryExW " + name + ": error " + std::to_string(GetLastError()));
    return nullptr;
  }
  log.push_back("LoadLibraryExW " + name);
  // Done before the class object is asked for, so the module stays loaded even when a later step
  // fails.
  KeepLoaded(host->module_, host->path_);
  auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(host->module_, "DllGetClassObject"));
  if (!getClassObject) {
    log.push_back("GetProcAddress DllGetClassObject: error " + std::to_string(GetLastError()));
    return nullptr;
  }
  IClassFactory* factory = nullptr;
  HRESULT hr = getClassObject(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  log.push_back("DllGetClassObject CLSID_OEMUI IID_IClassFactory: " + HresultText(hr));
  if (FAILED(hr) || !factory) return nullptr;
  void* object = nullptr;
  hr = factory->CreateInstance(nullptr, IID_IPrintOemUI2, &object);
  // Released before the result is checked, so the factory does not leak when CreateInstance fails.
  factory->Release();
  log.push_back("CreateInstance IID_IPrintOemUI2: " + HresultText(hr));
  if (FAILED(hr) || !object) return nullptr;
  host->object_ = static_cast<IPrintOemUI2*>(object);

  auto getInfo = [&](DWORD mode) {
    InfoAnswer answer;
    answer.mode = mode;
    // Cleared first so that an error left by earlier work is not recorded as this call's.
    SetLastError(ERROR_SUCCESS);
    answer.hr = host->object_->GetInfo(mode, &answer.value, sizeof answer.value, &answer.needed);
    answer.lastError = GetLastError();
    log.push_back("GetInfo " + std::to_string(mode) + ": " + HresultText(answer.hr) +
                  (SUCCEEDED(answer.hr) ? " " + Hex(answer.value) : ""));
    host->info_.push_back(answer);
    return answer;
  };
  const InfoAnswer helpers = getInfo(OEMGI_GETREQUESTEDHELPERINTERFACES);
  // Only this bit is tested, so other requested helpers go unanswered.
  if (SUCCEEDED(helpers.hr) && (helpers.value & OEMPUBLISH_IPRINTCOREHELPER)) {
    host->helper_ = core.createHelper();
    const char* helperName = core.kind == qv::spooler::CoreKind::Unidrv ? "IPrintCoreHelperUni" : "IPrintCoreHelperPS";
    hr = host->object_->PublishDriverInterface(host->helper_);
    log.push_back(std::string("PublishDriverInterface ") + helperName + ": " + HresultText(hr));
    host->published_.push_back({helperName, hr});
  }
  if (userInterface) {
    host->coreUI_ = core.createCoreUI();
    hr = host->object_->PublishDriverInterface(host->coreUI_);
    log.push_back("PublishDriverInterface IPrintCoreUI2: " + HresultText(hr));
    host->published_.push_back({"IPrintCoreUI2", hr});
  }
  const InfoAnswer signature = getInfo(OEMGI_GETSIGNATURE);
  const InfoAnswer version = getInfo(OEMGI_GETVERSION);
  // A success code is not enough: a plug-in that answers S_OK with 4 bytes needed and value 0 has
  // no signature. The version has no such test, so a version of 0 counts.
  const bool hasSignature = SUCCEEDED(signature.hr) && signature.needed == sizeof(DWORD) && signature.value != 0;
  const bool hasVersion = SUCCEEDED(version.hr) && version.needed == sizeof(DWORD);
  host->signatureOk_ = hasSignature && hasVersion;
  if (!hasSignature) log.push_back("no signature: no DevMode requests");
  else if (!hasVersion) log.push_back("no version: no DevMode requests");
  return host;
}

// The plug-in's object goes first, while the helpers it may have been given still exist. The
// module goes last, because the object's Release runs code inside it.
UiPluginHost::~UiPluginHost() {
  if (object_) object_->Release();
  if (helper_) helper_->Release();
  if (coreUI_) coreUI_->Release();
  if (module_) FreeLibrary(module_);
}

}  // namespace qv::coredriver
