// A stand-in rendering plug-in for the Unidrv host's tests: it records every call it receives,
// hooks a few DDI functions (DrvBitBlt, DrvTextOut and DrvStrokePath in its table; HOOK_BITBLT,
// HOOK_TEXTOUT and HOOK_FILLPATH, which has no table entry, in its DriverDMS mask), writes bytes
// and answers escapes:
// - 0x7001 writes its input through IPrintOemDriverUni::DrvWriteSpoolBuf, 0x7002 through
//   WritePrinter on the DEVOBJ's printer handle; both answer the bytes taken;
// - 0x7003 answers 42 and writes "OK" when the output holds 2 bytes;
// - 0x7004 writes "<held>/<dc>" into the output: the Duplex option its core helper (held since
//   PublishDriverInterface) answers for the core's own DEVMODE and for the DC's DEVMODE;
// - QUERYESCSUPPORT answers 1 for 0x7001 to 0x7003.
// Each PDEV it enables is numbered from 1; ResetPDEV and DisablePDEV name the numbers. It keeps
// what GetPDEVAdjustment was sent (FakeRenderAdjustment).
// Environment variables: QV_FAKE_RENDER_FAIL_ENABLEPDEV makes EnablePDEV fail; QV_FAKE_RENDER_STAY
// makes DllCanUnloadNow answer S_FALSE; QV_FAKE_RENDER_NO_CLASS makes DllGetClassObject fail;
// QV_FAKE_RENDER_FAIL_RESETPDEV makes ResetPDEV fail;
// QV_FAKE_RENDER_PAPER="W,H" makes GetPDEVAdjustment 16 set that paper size, QV_FAKE_RENDER_PRINTABLE
// "L,T,W,H" GetPDEVAdjustment 8 that printable area.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/coredriver/core_helper.h"
#include "platform/coredriver/oem_uni.h"
#include "platform/spooler/jobs.h"

namespace {

std::mutex g_mutex;
std::vector<std::string> g_calls;
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};
IPrintOemDriverUni* g_host = nullptr;
IPrintCoreHelperUni* g_helper = nullptr;
int g_nextPdev = 0;
// What GetPDEVAdjustment was sent last, for types 8 and 16: size and four values.
struct Adjustment {
  DWORD size = 0;
  LONG values[4] = {};
};
Adjustment g_adjust[2];

void Record(std::string call) {
  std::lock_guard lock(g_mutex);
  g_calls.push_back(std::move(call));
}

DEVOBJ* DevobjOf(SURFOBJ* pso) { return pso ? static_cast<DEVOBJ*>(pso->dhpdev) : nullptr; }

BOOL FakeBitBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
  Record("DrvBitBlt");
  return TRUE;
}
BOOL FakeTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX) {
  Record("DrvTextOut");
  return TRUE;
}
BOOL FakeStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  Record("DrvStrokePath");
  return TRUE;
}
BOOL FakeStartDoc(SURFOBJ*, LPWSTR, DWORD jobId) {
  Record("DrvStartDoc " + std::to_string(jobId));
  return TRUE;
}
BOOL FakeStartPage(SURFOBJ*) {
  Record("DrvStartPage");
  return TRUE;
}
BOOL FakeSendPage(SURFOBJ*) {
  Record("DrvSendPage");
  return TRUE;
}
BOOL FakeEndDoc(SURFOBJ*, FLONG flags) {
  Record("DrvEndDoc " + std::to_string(flags));
  return TRUE;
}
ULONG FakeEscape(SURFOBJ* pso, ULONG code, ULONG cjIn, PVOID in, ULONG cjOut, PVOID out) {
  Record("DrvEscape " + std::to_string(code) + " in " + std::to_string(cjIn) + (in ? "" : " null") + " out " +
         std::to_string(cjOut) + (out ? "" : " null"));
  DEVOBJ* devobj = DevobjOf(pso);
  switch (code) {
    case QUERYESCSUPPORT: {
      if (!in || cjIn < 4) return 0;
      DWORD asked = 0;
      std::memcpy(&asked, in, 4);
      return asked == 0x7001 || asked == 0x7002 || asked == 0x7003 ? 1 : 0;
    }
    case 0x7004: {
      LPCSTR held = nullptr, mine = nullptr;
      if (g_helper) {
        g_helper->GetOption(nullptr, 0, "Duplex", &held);
        const DEVMODEW* dm = devobj ? devobj->pPublicDM : nullptr;
        if (dm) g_helper->GetOption(dm, DWORD{dm->dmSize} + dm->dmDriverExtra, "Duplex", &mine);
      }
      std::string text = std::string(held ? held : "-") + "/" + (mine ? mine : "-");
      if (!out || cjOut < text.size() + 1) return 0;
      std::memcpy(out, text.c_str(), text.size() + 1);
      return 1;
    }
    case 0x7001: {
      DWORD written = 0;
      if (g_host) g_host->DrvWriteSpoolBuf(devobj, in, cjIn, &written);
      return written;
    }
    case 0x7002: {
      DWORD written = 0;
      WritePrinter(devobj ? devobj->hPrinter : nullptr, in, cjIn, &written);
      return written;
    }
    case 0x7003:
      if (out && cjOut == 2) std::memcpy(out, "OK", 2);
      return 42;
    default: return 0;
  }
}

DRVFN g_table[] = {
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(&FakeBitBlt)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(&FakeTextOut)},
    {INDEX_DrvStrokePath, reinterpret_cast<PFN>(&FakeStrokePath)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&FakeStartDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(&FakeStartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(&FakeSendPage)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&FakeEndDoc)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(&FakeEscape)},
};

class FakeOem final : public IPrintOemUni3 {
 public:
  FakeOem() { ++g_objects; }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IPrintOemUni3)) return E_NOINTERFACE;
    *ppv = static_cast<IPrintOemUni3*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) {
      Record("Release 0");
      delete this;
    }
    return left;
  }
  HRESULT GetInfo(DWORD mode, PVOID buffer, DWORD size, DWORD* needed) override {
    Record("GetInfo " + std::to_string(mode));
    if (!needed) return E_FAIL;
    *needed = 4;
    if (!buffer || size < 4) return E_FAIL;
    DWORD value = mode == OEMGI_GETSIGNATURE ? 0x5156464B : mode == OEMGI_GETREQUESTEDHELPERINTERFACES ? 1 : 0x10000;
    std::memcpy(buffer, &value, 4);
    return S_OK;
  }
  HRESULT DevMode(DWORD mode, OEMDMPARAM* param) override {
    Record("DevMode " + std::to_string(mode));
    if (!param) return E_INVALIDARG;
    if (mode == OEMDM_SIZE) {
      param->cbBufSize = 16;
      return S_OK;
    }
    if (!param->pOEMDMOut || param->cbBufSize < 16) return E_INVALIDARG;
    if (mode == OEMDM_DEFAULT) {
      OEM_DMEXTRAHEADER header{16, 0x454B4146, 1};
      std::memcpy(param->pOEMDMOut, &header, sizeof header);
      return S_OK;
    }
    if (mode == OEMDM_MERGE && param->pOEMDMIn) std::memcpy(param->pOEMDMOut, param->pOEMDMIn, 16);
    return S_OK;
  }
  HRESULT EnableDriver(DWORD, DWORD, DRVENABLEDATA* ded) override {
    Record("EnableDriver");
    ded->iDriverVersion = 0x10000;
    ded->c = sizeof g_table / sizeof g_table[0];
    ded->pdrvfn = g_table;
    return S_OK;
  }
  HRESULT DisableDriver() override {
    Record("DisableDriver");
    if (g_host) g_host->Release();
    g_host = nullptr;
    return S_OK;
  }
  HRESULT EnablePDEV(PDEVOBJ devobj, LPWSTR, ULONG cPatterns, HSURF*, ULONG cjGdi, GDIINFO* gdi, ULONG cjDev,
                     DEVINFO* dev, DRVENABLEDATA*, PDEVOEM* out) override {
    Record("EnablePDEV gdi " + std::to_string(cjGdi) + " dev " + std::to_string(cjDev) + " res " +
           std::to_string(gdi ? gdi->ulLogPixelsX : 0) + "x" + std::to_string(gdi ? gdi->ulLogPixelsY : 0) + " ht " +
           std::to_string(gdi ? gdi->ulHTOutputFormat : 0) + " patterns " + std::to_string(cPatterns) +
           (devobj && devobj->pOEMDM ? " oemdm" : ""));
    if (std::getenv("QV_FAKE_RENDER_FAIL_ENABLEPDEV")) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return E_FAIL;
    }
    if (dev) dev->cFonts = 0;
    *out = new int(++g_nextPdev);
    return S_OK;
  }
  HRESULT DisablePDEV(PDEVOBJ devobj) override {
    Record("DisablePDEV " + Number(devobj));
    delete static_cast<int*>(devobj->pdevOEM);
    devobj->pdevOEM = nullptr;
    return S_OK;
  }
  HRESULT ResetPDEV(PDEVOBJ oldDevobj, PDEVOBJ newDevobj) override {
    Record("ResetPDEV " + Number(oldDevobj) + " -> " + Number(newDevobj));
    return std::getenv("QV_FAKE_RENDER_FAIL_RESETPDEV") ? E_FAIL : S_OK;
  }
  HRESULT PublishDriverInterface(IUnknown* host) override {
    Record("PublishDriverInterface");
    IPrintCoreHelperUni* helper = nullptr;
    if (!g_helper && SUCCEEDED(host->QueryInterface(IID_IPrintCoreHelperUni, reinterpret_cast<void**>(&helper))) &&
        helper) {
      Record("core helper");
      g_helper = helper;
    }
    IPrintCoreHelper* base = nullptr;
    if (SUCCEEDED(host->QueryInterface(IID_IPrintCoreHelper, reinterpret_cast<void**>(&base))) && base) {
      Record("core helper base");
      base->Release();
    }
    if (g_host) return S_OK;
    return host->QueryInterface(IID_IPrintOemDriverUni, reinterpret_cast<void**>(&g_host));
  }
  HRESULT GetImplementedMethod(LPSTR) override { return S_FALSE; }
  HRESULT DriverDMS(PVOID, PVOID buffer, DWORD size, DWORD* needed) override {
    Record("DriverDMS");
    if (needed) *needed = 4;
    if (!buffer || size < 4) return E_NOTIMPL;
    DWORD mask = HOOK_BITBLT | HOOK_TEXTOUT | HOOK_FILLPATH;
    std::memcpy(buffer, &mask, 4);
    return S_OK;
  }
  HRESULT CommandCallback(PDEVOBJ, DWORD, DWORD, DWORD*, INT*) override { return E_NOTIMPL; }
  HRESULT ImageProcessing(PDEVOBJ, BYTE*, BITMAPINFOHEADER*, BYTE*, DWORD, IPPARAMS*, BYTE**) override {
    return E_NOTIMPL;
  }
  HRESULT FilterGraphics(PDEVOBJ, BYTE*, DWORD) override { return E_NOTIMPL; }
  HRESULT Compression(PDEVOBJ, BYTE*, BYTE*, DWORD, DWORD, INT*) override { return E_NOTIMPL; }
  HRESULT HalftonePattern(PDEVOBJ, BYTE*, DWORD, DWORD, DWORD, DWORD, BYTE*, DWORD) override { return E_NOTIMPL; }
  HRESULT MemoryUsage(PDEVOBJ, OEMMEMORYUSAGE*) override { return E_NOTIMPL; }
  HRESULT TTYGetInfo(PDEVOBJ, DWORD, PVOID, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT DownloadFontHeader(PDEVOBJ, UNIFONTOBJ*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DownloadCharGlyph(PDEVOBJ, UNIFONTOBJ*, HGLYPH, DWORD*, DWORD*) override { return E_NOTIMPL; }
  HRESULT TTDownloadMethod(PDEVOBJ, UNIFONTOBJ*, DWORD*) override { return E_NOTIMPL; }
  HRESULT OutputCharStr(PDEVOBJ, UNIFONTOBJ*, DWORD, DWORD, PVOID) override { return E_NOTIMPL; }
  HRESULT SendFontCmd(PDEVOBJ, UNIFONTOBJ*, FINVOCATION*) override { return E_NOTIMPL; }
  HRESULT TextOutAsBitmap(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                          MIX) override {
    return E_NOTIMPL;
  }
  HRESULT WritePrinter(PDEVOBJ, PVOID, DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT DownloadPattern(PDEVOBJ, SURFOBJ*, LONG) override { return E_NOTIMPL; }
  HRESULT GetPDEVAdjustment(PDEVOBJ, DWORD type, PVOID buffer, DWORD size, BOOL* done) override {
    Record("GetPDEVAdjustment " + std::to_string(type));
    if ((type != 8 && type != 16) || !buffer || !done || size < sizeof(Adjustment::values)) return S_FALSE;
    Adjustment& kept = g_adjust[type == 8 ? 0 : 1];
    kept.size = size;
    std::memcpy(kept.values, buffer, sizeof kept.values);
    const char* paper = std::getenv("QV_FAKE_RENDER_PAPER");
    LONG width = 0, height = 0;
    if (type == 16 && paper && std::sscanf(paper, "%d,%d", &width, &height) == 2) {
      LONG values[4] = {width, height, 0, 0};
      std::memcpy(buffer, values, sizeof values);
      *done = TRUE;
    }
    const char* printable = std::getenv("QV_FAKE_RENDER_PRINTABLE");
    LONG left = 0, top = 0;
    if (type == 8 && printable && std::sscanf(printable, "%d,%d,%d,%d", &left, &top, &width, &height) == 4) {
      LONG values[4] = {left, top, width, height};
      std::memcpy(buffer, values, sizeof values);
      *done = TRUE;
    }
    return S_OK;
  }
  HRESULT SetBandSize(PDEVOBJ, DWORD, DWORD, DWORD, DWORD*, DWORD*) override { return E_NOTIMPL; }

 private:
  ~FakeOem() {
    if (g_helper) g_helper->Release();
    g_helper = nullptr;
    --g_objects;
  }
  static std::string Number(PDEVOBJ devobj) {
    return devobj && devobj->pdevOEM ? std::to_string(*static_cast<int*>(devobj->pdevOEM)) : "?";
  }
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
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    Record("CreateInstance");
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new FakeOem();
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    lock ? ++g_locks : --g_locks;
    return S_OK;
  }

 private:
  ~FakeFactory() = default;
  std::atomic<ULONG> refs_{1};
};

}  // namespace

extern "C" {

HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  Record("DllGetClassObject");
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (std::getenv("QV_FAKE_RENDER_NO_CLASS")) return CLASS_E_CLASSNOTAVAILABLE;
  if (!IsEqualCLSID(clsid, CLSID_OEMRENDER)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new FakeFactory();
  HRESULT hr = factory->QueryInterface(riid, ppv);
  factory->Release();
  return hr;
}

HRESULT DllCanUnloadNow() {
  if (std::getenv("QV_FAKE_RENDER_STAY")) return S_FALSE;
  return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE;
}

// The recorded calls, one a line; answers the length the text needs.
std::size_t FakeRenderCalls(char* buffer, std::size_t size) {
  std::lock_guard lock(g_mutex);
  std::string text;
  for (const auto& call : g_calls) text += call + "\n";
  if (buffer && size) {
    std::size_t n = std::min(size - 1, text.size());
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return text.size() + 1;
}

// What GetPDEVAdjustment of `type` (8 or 16) was last sent: false when it was not called.
bool FakeRenderAdjustment(DWORD type, DWORD* size, LONG* values) {
  const Adjustment& kept = g_adjust[type == 8 ? 0 : 1];
  if (kept.size == 0) return false;
  *size = kept.size;
  std::memcpy(values, kept.values, sizeof kept.values);
  return true;
}

void FakeRenderClearCalls() {
  std::lock_guard lock(g_mutex);
  g_calls.clear();
}
}
