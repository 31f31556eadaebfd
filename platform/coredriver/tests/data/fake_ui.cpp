// A stand-in user-interface plug-in for the core's plug-in host: its object answers GetInfo with a
// signature, a version and the helper request, and DevMode SIZE with 16 bytes (DEFAULT and the
// rest S_OK, the area left as the core filled it); every other slot answers E_NOTIMPL.
// Environment variables: QV_FAKE_UI_FAIL_GETINFO=N makes GetInfo mode N answer E_FAIL;
// QV_FAKE_UI_EVENT_LOG=FILE makes DocumentEvent handle every event, appending its code to FILE
// (STARTDOCPRE with the document's name), answering 1, 0 to the filter query, and -1 with
// ERROR_CANCELLED to the code named by QV_FAKE_UI_FAIL_EVENT.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/base/win_errors.h"
#include "platform/coredriver/oem_ui.h"
#include "platform/gdi/printer_dc.h"
#include "platform/spooler/document_events.h"

namespace {

bool Fails(DWORD mode) {
  const char* text = std::getenv("QV_FAKE_UI_FAIL_GETINFO");
  return text && std::to_string(mode) == text;
}

class FakeUi final : public IPrintOemUI2 {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IPrintOemUI) && !IsEqualIID(riid, IID_IPrintOemUI2))
      return E_NOINTERFACE;
    *ppv = static_cast<IPrintOemUI2*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) override {
    if (!needed || Fails(mode)) return E_FAIL;
    *needed = sizeof(DWORD);
    if (!buffer || size < sizeof(DWORD)) return E_FAIL;
    DWORD value = 0;
    switch (mode) {
      case OEMGI_GETSIGNATURE: value = 0x454B4146; break;  // 'FAKE'
      case OEMGI_GETVERSION: value = 0x00010000; break;
      case OEMGI_GETREQUESTEDHELPERINTERFACES: value = OEMPUBLISH_IPRINTCOREHELPER; break;
      default: return E_FAIL;
    }
    std::memcpy(buffer, &value, sizeof value);
    return S_OK;
  }
  HRESULT DevMode(DWORD mode, OEMDMPARAM* param) override {
    if (mode == OEMDM_SIZE && param) param->cbBufSize = 16;
    return S_OK;
  }
  HRESULT PublishDriverInterface(IUnknown*) override { return E_FAIL; }
  HRESULT CommonUIProp(DWORD, OEMCUIPPARAM*) override { return E_NOTIMPL; }
  HRESULT DocumentPropertySheets(PROPSHEETUI_INFO*, LPARAM) override { return E_NOTIMPL; }
  HRESULT DevicePropertySheets(PROPSHEETUI_INFO*, LPARAM) override { return E_NOTIMPL; }
  HRESULT DevQueryPrintEx(POEMUIOBJ, PVOID, DEVMODEW*, PVOID) override { return E_NOTIMPL; }
  HRESULT DeviceCapabilities(POEMUIOBJ, HANDLE, LPWSTR, WORD, PVOID, DEVMODEW*, PVOID, DWORD, DWORD*) override {
    return E_NOTIMPL;
  }
  HRESULT UpgradePrinter(DWORD, LPBYTE) override { return E_NOTIMPL; }
  HRESULT PrinterEvent(LPWSTR, INT, DWORD, LPARAM) override { return E_NOTIMPL; }
  HRESULT DriverEvent(DWORD, DWORD, LPBYTE, LPARAM) override { return E_NOTIMPL; }
  HRESULT QueryColorProfile(HANDLE, POEMUIOBJ, DEVMODEW*, PVOID, ULONG, void*, ULONG*, ULONG*) override {
    return E_NOTIMPL;
  }
  HRESULT FontInstallerDlgProc(HWND, UINT, WPARAM, LPARAM) override { return E_NOTIMPL; }
  HRESULT UpdateExternalFonts(HANDLE, HANDLE, LPWSTR) override { return E_NOTIMPL; }
  HRESULT QueryJobAttributes(HANDLE, DEVMODEW*, DWORD, LPBYTE) override { return E_NOTIMPL; }
  HRESULT HideStandardUI(DWORD) override { return S_OK; }
  HRESULT DocumentEvent(HANDLE, HDC, INT code, ULONG inSize, PVOID in, ULONG, PVOID, INT* result) override {
    const char* log = std::getenv("QV_FAKE_UI_EVENT_LOG");
    if (!log || !result) return E_NOTIMPL;
    std::string line = std::to_string(code);
    // STARTDOCPRE's input holds a pointer to the DOCINFOW.
    if (code == DOCUMENTEVENT_STARTDOCPRE && in && inSize >= sizeof(const DOCINFOW*)) {
      const DOCINFOW* info = *static_cast<const DOCINFOW* const*>(in);
      line += " ";
      if (info && info->lpszDocName)
        for (const char16_t* c = info->lpszDocName; *c; ++c) line += static_cast<char>(*c);
    }
    if (FILE* file = std::fopen(log, "a")) {
      std::fprintf(file, "%s\n", line.c_str());
      std::fclose(file);
    }
    const char* failing = std::getenv("QV_FAKE_UI_FAIL_EVENT");
    if (failing && std::to_string(code) == failing) {
      SetLastError(ERROR_CANCELLED);
      *result = -1;
    } else {
      *result = code == DOCUMENTEVENT_QUERYFILTER ? 0 : 1;  // an unanswered filter: every event comes
    }
    return S_OK;
  }

 private:
  ~FakeUi() = default;
  std::atomic<ULONG> refs_{1};
};

class FakeFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new FakeUi();
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }

 private:
  ~FakeFactory() = default;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!IsEqualCLSID(clsid, CLSID_OEMUI)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new FakeFactory();
  const HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

HRESULT DllCanUnloadNow() { return S_FALSE; }

}  // extern "C"
