#include "platform/com/com.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/base/win_errors.h"
#include "platform/kernel/modules.h"
#include "platform/registry/registry.h"

namespace {

struct Apartment {
  int count = 0;
  DWORD model = 0;
};
thread_local Apartment t_apartment;

struct RegisteredClass {
  CLSID clsid;
  IUnknown* factory;
};
std::mutex g_classesMutex;
std::map<DWORD, RegisteredClass> g_classes;
DWORD g_nextCookie = 1;

IUnknown* FindRegisteredFactory(REFCLSID rclsid) {
  std::lock_guard lock(g_classesMutex);
  for (auto& [cookie, entry] : g_classes)
    if (IsEqualGUID(entry.clsid, rclsid)) {
      entry.factory->AddRef();
      return entry.factory;
    }
  return nullptr;
}

// The module path registered for an in-process server, or empty.
std::u16string InprocServerPath(REFCLSID rclsid) {
  std::u16string key = u"SOFTWARE\\Classes\\CLSID\\" + qv::GuidToString(rclsid) + u"\\InprocServer32";
  HKEY hkey = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &hkey) != ERROR_SUCCESS) return {};
  DWORD type = 0, size = 0;
  std::u16string path;
  if (RegQueryValueExW(hkey, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
      (type == REG_SZ || type == REG_EXPAND_SZ) && size >= sizeof(char16_t)) {
    path.resize(size / sizeof(char16_t));
    if (RegQueryValueExW(hkey, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(path.data()), &size) != ERROR_SUCCESS)
      path.clear();
    path.resize(size / sizeof(char16_t));
    while (!path.empty() && path.back() == u'\0') path.pop_back();
  }
  RegCloseKey(hkey);
  return path;
}

}  // namespace

HRESULT CoInitializeEx(LPVOID, DWORD coInit) {
  if (t_apartment.count > 0) {
    if (t_apartment.model != coInit) return RPC_E_CHANGED_MODE;
    ++t_apartment.count;
    return S_FALSE;
  }
  t_apartment.count = 1;
  t_apartment.model = coInit;
  return S_OK;
}

HRESULT CoInitialize(LPVOID reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

void CoUninitialize() {
  if (t_apartment.count > 0) --t_apartment.count;
}

LPVOID CoTaskMemAlloc(SIZE_T size) { return std::malloc(size ? size : 1); }
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size) { return std::realloc(block, size ? size : 1); }
void CoTaskMemFree(LPVOID block) { std::free(block); }

HRESULT CoRegisterClassObject(REFCLSID rclsid, IUnknown* factory, DWORD, DWORD, LPDWORD cookie) {
  if (!factory || !cookie) return E_INVALIDARG;
  std::lock_guard lock(g_classesMutex);
  factory->AddRef();
  *cookie = g_nextCookie++;
  g_classes[*cookie] = {rclsid, factory};
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  IUnknown* factory = nullptr;
  {
    std::lock_guard lock(g_classesMutex);
    auto it = g_classes.find(cookie);
    if (it == g_classes.end()) return E_INVALIDARG;
    factory = it->second.factory;
    g_classes.erase(it);
  }
  factory->Release();
  return S_OK;
}

HRESULT CoGetClassObject(REFCLSID rclsid, DWORD clsContext, LPVOID, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (t_apartment.count == 0) return CO_E_NOTINITIALIZED;
  if (IUnknown* factory = FindRegisteredFactory(rclsid)) {
    HRESULT hr = factory->QueryInterface(riid, ppv);
    factory->Release();
    return hr;
  }
  if (!(clsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::u16string path = InprocServerPath(rclsid);
  if (path.empty()) return REGDB_E_CLASSNOTREG;
  // The server stays loaded for the life of the process, as COM keeps it until CoFreeUnusedLibraries.
  HMODULE module = LoadLibraryW(path.c_str());
  if (!module) return CO_E_DLLNOTFOUND;
  auto entry = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module, "DllGetClassObject"));
  if (!entry) return CO_E_ERRORINDLL;
  return entry(rclsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* outer, DWORD clsContext, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(rclsid, clsContext, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, ppv);
  factory->Release();
  return hr;
}

BSTR SysAllocStringLen(const char16_t* text, UINT length) {
  if (length > (0x7FFFFFFFu - sizeof(DWORD) - sizeof(char16_t)) / sizeof(char16_t)) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(DWORD) + (length + 1) * sizeof(char16_t)));
  if (!block) return nullptr;
  DWORD bytes = length * sizeof(char16_t);
  std::memcpy(block, &bytes, sizeof bytes);
  auto* chars = reinterpret_cast<char16_t*>(block + sizeof(DWORD));
  if (text) std::memcpy(chars, text, bytes);
  else std::memset(chars, 0, bytes);
  chars[length] = u'\0';
  return chars;
}

BSTR SysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  UINT length = 0;
  while (text[length]) ++length;
  return SysAllocStringLen(text, length);
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(DWORD));
}

UINT SysStringByteLen(BSTR text) {
  if (!text) return 0;
  DWORD bytes;
  std::memcpy(&bytes, reinterpret_cast<unsigned char*>(text) - sizeof(DWORD), sizeof bytes);
  return bytes;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(char16_t); }

void VariantInit(VARIANT* v) {
  if (!v) return;
  v->vt = VT_EMPTY;
  v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
  v->bstrVal = nullptr;
}

HRESULT VariantClear(VARIANT* v) {
  if (!v) return E_INVALIDARG;
  if (v->vt == VT_BSTR) SysFreeString(v->bstrVal);
  VariantInit(v);
  return S_OK;
}
