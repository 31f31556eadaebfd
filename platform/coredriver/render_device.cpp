#include "platform/coredriver/render_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <set>

#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/document_event_road.h"
#include "platform/coredriver/plugin_ini.h"
#include "platform/coredriver/ps_watermark_receiver.h"
#include "platform/gdi/engine.h"
#include "platform/kernel/modules.h"
#include "platform/spooler/document_events.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printers.h"

namespace qv::coredriver {
namespace {

constexpr ULONG kDefaultDpi = 600;
constexpr LONG kMicronsPerInch = 25400;
constexpr std::size_t kMaxDrvFn = 256;

// ---- call log -------------------------------------------------------------------------------

// A long-running process keeps only the first lines; tests and qvhost clear the log before a job.
constexpr std::size_t kMaxLogLines = 100000;
std::mutex g_logMutex;
std::vector<std::string> g_log;

void Log(std::string line) {
  std::lock_guard lock(g_logMutex);
  if (g_log.size() < kMaxLogLines) g_log.push_back(std::move(line));
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// ---- core PDEVs -----------------------------------------------------------------------------

class Device;

// The core's PDEV of one device set-up; the DEVOBJ comes first so that a surface's dhpdev leads
// to it.
struct CorePdev {
  DEVOBJ devobj{};
  Device* owner = nullptr;
  std::vector<BYTE> devmode;
  WORD pluginSize = 0;  // the plug-in's part at the end of `devmode`
  GDIINFO gdiInfo{};
  DEVINFO devInfo{};
  HENGPALETTE corePalette = 0;  // made by the core when the plug-in left DEVINFO without one
  FLONG hooks = 0;
  SURFOBJ surface{};
  bool surfaceEnabled = false;
  bool oemEnabled = false;
};
static_assert(offsetof(CorePdev, devobj) == 0);

std::mutex g_pdevMutex;
std::set<const DEVOBJ*> g_livePdevs;
ULONG g_nextEngineHandle = 0x0D000001;

HANDLE PrinterOfDevobj(const DEVOBJ* devobj) {
  std::lock_guard lock(g_pdevMutex);
  return g_livePdevs.count(devobj) ? devobj->hPrinter : nullptr;
}

ULONG NextEngineHandle() {
  std::lock_guard lock(g_pdevMutex);
  return g_nextEngineHandle++;
}

// ---- host object ----------------------------------------------------------------------------

// What the plug-in gets through PublishDriverInterface. Its core helpers work on a core of the
// printer that belongs to no DC: a helper outlives the DCs, and what one DC set up must not reach
// the next through it.
class HostObject final : public IPrintOemDriverUni {
 public:
  explicit HostObject(std::shared_ptr<CoreDriver> printerCore) : core_(std::move(printerCore)) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPrintOemDriverUni)) {
      AddRef();
      *ppv = static_cast<IPrintOemDriverUni*>(this);
      return S_OK;
    }
    if ((IsEqualIID(riid, IID_IPrintCoreHelperUni) || IsEqualIID(riid, IID_IPrintCoreHelper)) && core_ &&
        core_->Kind() == CoreKind::Unidrv) {
      *ppv = core_->CreateHelper();  // the new helper's one reference goes to the caller
      return *ppv ? S_OK : E_NOINTERFACE;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override {
    std::lock_guard lock(mutex_);
    return ++refs_;
  }
  ULONG Release() override {
    ULONG left;
    {
      std::lock_guard lock(mutex_);
      left = --refs_;
    }
    if (left == 0) delete this;
    return left;
  }

  HRESULT DrvWriteSpoolBuf(PDEVOBJ devobj, PVOID buffer, DWORD size, DWORD* written) override {
    if (written) *written = 0;
    HANDLE printer = PrinterOfDevobj(devobj);
    if (!printer || (!buffer && size)) return E_INVALIDARG;
    Log("DrvWriteSpoolBuf " + std::to_string(size));
    DWORD taken = 0;
    BOOL ok = WritePrinter(printer, buffer, size, &taken);
    if (written) *written = taken;
    return ok && taken == size ? S_OK : E_FAIL;
  }

 private:
  ~HostObject() = default;
  std::shared_ptr<CoreDriver> core_;
  std::mutex mutex_;
  ULONG refs_ = 1;
};

// ---- the loaded plug-in -----------------------------------------------------------------------

std::string NameOf(const std::u16string& path) { return Utf16ToUtf8(path.substr(path.find_last_of(u"\\") + 1)); }

class RenderPlugin {
 public:
  // Null with the last error set when any step fails; whatever was set up is undone, and the undoing
  // keeps the step's error.
  static std::shared_ptr<RenderPlugin> Load(const std::u16string& path, const std::u16string& printerName) {
    std::shared_ptr<RenderPlugin> plugin(new RenderPlugin());
    if (plugin->Start(path, printerName)) return plugin;
    DWORD error = GetLastError();
    plugin.reset();
    SetLastError(error ? error : ERROR_DLL_INIT_FAILED);
    return nullptr;
  }

  ~RenderPlugin() {
    if (oem_) {
      if (driverEnabled_) {
        Log("DisableDriver");
        oem_->DisableDriver();
      }
      Log("Release");
      oem_->Release();
    }
    if (!module_) return;
    if (!objectMade_) {
      // Nothing of the library is in use: a load that failed before the object gives it back.
      Log("FreeLibrary " + name_);
      FreeLibrary(module_);
      return;
    }
    auto canUnload = reinterpret_cast<LPFNCANUNLOADNOW>(GetProcAddress(module_, "DllCanUnloadNow"));
    HRESULT answer = canUnload ? canUnload() : S_FALSE;
    Log(std::string("DllCanUnloadNow ") + (answer == S_OK ? "S_OK" : "S_FALSE"));
    if (answer == S_OK) {
      Log("FreeLibrary " + name_);
      FreeLibrary(module_);
    }
  }

  IPrintOemUni3* Oem() const { return oem_; }
  HMODULE Module() const { return module_; }
  PFN Find(ULONG index) const {
    for (const DRVFN& fn : table_)
      if (fn.iFunc == index && fn.pfn) return fn.pfn;
    return nullptr;
  }

 private:
  RenderPlugin() = default;
  static bool Fail() {
    SetLastError(ERROR_DLL_INIT_FAILED);
    return false;
  }
  bool Start(const std::u16string& path, const std::u16string& printerName) {
    std::shared_ptr<CoreDriver> core;
    try {
      core = CoreDriver::ForPrinter(printerName);
    } catch (const std::invalid_argument&) {
      SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
      return false;
    }
    name_ = NameOf(path);
    Log("LoadLibraryExW " + name_);
    module_ = LoadLibraryExW(path.c_str(), nullptr, 0);
    if (!module_) return false;
    auto getClassObject = reinterpret_cast<LPFNGETCLASSOBJECT>(GetProcAddress(module_, "DllGetClassObject"));
    if (!getClassObject) {
      SetLastError(ERROR_PROC_NOT_FOUND);
      return false;
    }
    Log("DllGetClassObject CLSID_OEMRENDER");
    IClassFactory* factory = nullptr;
    objectMade_ = true;
    if (FAILED(getClassObject(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&factory))) || !factory)
      return Fail();
    Log("IClassFactory::CreateInstance IPrintOemUni3");
    void* object = nullptr;
    HRESULT hr = factory->CreateInstance(nullptr, IID_IPrintOemUni3, &object);
    factory->Release();
    if (FAILED(hr) || !object) return Fail();
    oem_ = static_cast<IPrintOemUni3*>(object);

    auto* host = new HostObject(std::move(core));
    Log("PublishDriverInterface");
    hr = oem_->PublishDriverInterface(host);
    host->Release();  // the plug-in keeps what it took
    if (FAILED(hr)) return Fail();
    for (DWORD mode : {OEMGI_GETSIGNATURE, OEMGI_GETVERSION, OEMGI_GETREQUESTEDHELPERINTERFACES}) {
      DWORD value = 0, needed = 0;
      Log("GetInfo " + std::to_string(mode));
      hr = oem_->GetInfo(mode, &value, sizeof value, &needed);
      if (mode == OEMGI_GETSIGNATURE && FAILED(hr)) return Fail();
    }
    DRVENABLEDATA ded{};
    Log("EnableDriver");
    if (FAILED(oem_->EnableDriver(DDI_DRIVER_VERSION_NT4, sizeof ded, &ded))) return Fail();
    driverEnabled_ = true;
    if (ded.c > kMaxDrvFn || (ded.c && !ded.pdrvfn)) return Fail();
    table_.assign(ded.pdrvfn, ded.pdrvfn + ded.c);
    return true;
  }

  std::string name_;
  HMODULE module_ = nullptr;
  IPrintOemUni3* oem_ = nullptr;
  bool driverEnabled_ = false;
  bool objectMade_ = false;  // DllGetClassObject was called: unload only when the library agrees
  std::vector<DRVFN> table_;
};

std::mutex g_pluginMutex;
std::map<std::u16string, std::weak_ptr<RenderPlugin>> g_plugins;

std::u16string Fold(std::u16string text) {
  for (char16_t& c : text)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return text;
}

// One plug-in object per printer and file while any DC uses it.
std::shared_ptr<RenderPlugin> PluginFor(const std::u16string& printer, const std::u16string& path) {
  std::lock_guard lock(g_pluginMutex);
  std::u16string key = Fold(printer) + u"|" + Fold(path);
  if (auto held = g_plugins[key].lock()) return held;
  auto plugin = RenderPlugin::Load(path, printer);
  if (plugin) g_plugins[key] = plugin;
  else g_plugins.erase(key);
  return plugin;
}

// ---- the device -------------------------------------------------------------------------------

// Page geometry of a DEVMODE in device pixels.
struct Geometry {
  ULONG dpiX = kDefaultDpi, dpiY = kDefaultDpi;
  LONG paperWidth = 0, paperHeight = 0;
  LONG left = 0, top = 0, printableWidth = 0, printableHeight = 0;
};

LONG ToPixels(LONG microns, ULONG dpi) {
  return static_cast<LONG>(static_cast<long long>(microns) * dpi / kMicronsPerInch);
}

// A resolution field of the DEVMODE when it is marked and holds a positive dpi the device can
// take; `fallback` otherwise (negative dmPrintQuality values name qualities, not resolutions).
ULONG DpiOf(const std::vector<BYTE>& devmode, DWORD bit, std::size_t offset, ULONG fallback) {
  constexpr SHORT kMaxDpi = 9600;
  DevmodeView view(devmode);
  if (!(view.Dword(offsetof(DEVMODEW, dmFields)).value_or(0) & bit)) return fallback;
  SHORT value = view.Short(offset).value_or(0);
  return value > 0 && value <= kMaxDpi ? static_cast<ULONG>(value) : fallback;
}

class Device final : public RenderDevice {
 public:
  static std::shared_ptr<qv::gdi::PrinterDevice> Make(LPCWSTR deviceName, const DEVMODEW* devmode) {
    auto device = std::make_shared<Device>();
    if (!device->Open(deviceName, devmode)) {
      DWORD error = GetLastError();
      device->Close();
      SetLastError(error ? error : ERROR_INVALID_FUNCTION);
      return nullptr;
    }
    return device;
  }

  ~Device() override { Close(); }

  SURFOBJ* Surface() override { return pdev_ ? &pdev_->surface : nullptr; }
  SURFOBJ* DeviceSurface() override { return Surface(); }
  DEVOBJ* DevObj() override { return pdev_ ? &pdev_->devobj : nullptr; }
  ULONG PaletteFormat() const override {
    return pdev_ ? qv::gdi::PaletteModeOf(pdev_->devInfo.hpalDefault) : PAL_BGR;
  }
  ULONG DeviceFontCount() const override { return pdev_ ? pdev_->devInfo.cFonts : 0; }
  SIZE PrintableSize() const override {
    if (!pdev_) return SIZE{0, 0};
    return SIZE{static_cast<LONG>(pdev_->gdiInfo.ulHorzRes), static_cast<LONG>(pdev_->gdiInfo.ulVertRes)};
  }

  PFN Route(ULONG index, FLONG hook, const char* name) override {
    PFN fn = Find(index, hook);
    Log(std::string(name) + (fn ? " -> plug-in" : " -> core"));
    return fn;
  }
  PFN Find(ULONG index, FLONG hook) override {
    PFN fn = plugin_ ? plugin_->Find(index) : nullptr;
    if (fn && hook && !(pdev_ && (pdev_->hooks & hook))) fn = nullptr;
    return fn;
  }
  void Note(const std::string& line) override { Log(line); }

  int StartDoc(const DOCINFOW& info) override {
    if (docOpen_) return Error(ERROR_INVALID_PARAMETER);
    // The event's input holds a pointer to the DOCINFOW, as for the other events that pass a structure.
    DOCINFOW eventInfo = info;
    const DOCINFOW* eventInput = &eventInfo;
    if (Event(DOCUMENTEVENT_STARTDOCPRE, sizeof eventInput, &eventInput) == DOCUMENTEVENT_FAILURE)
      return EventFailed();
    std::u16string docName = info.lpszDocName ? std::u16string(info.lpszDocName) : std::u16string();
    DOC_INFO_1W doc{docName.data(), const_cast<LPWSTR>(info.lpszOutput), const_cast<LPWSTR>(u"RAW")};
    DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    if (job == 0) return SP_ERROR;
    Log("StartDocPrinterW RAW -> job " + std::to_string(job));
    std::string label = "DrvStartDoc job " + std::to_string(job);
    SetLastError(ERROR_SUCCESS);
    if (!CallDdiLabelled<INDEX_DrvStartDoc>(*this, label.c_str(), Surface(), docName.data(), job)) {
      const DWORD why = GetLastError();
      AbortPrinter(printer_);
      return DriverError(why);
    }
    docOpen_ = true;
    jobId_ = job;
    DWORD eventJob = job;
    if (Event(DOCUMENTEVENT_STARTDOCPOST, sizeof eventJob, &eventJob) == DOCUMENTEVENT_FAILURE) {
      const DWORD why = GetLastError();
      AbortDoc();
      return DriverError(why);
    }
    return static_cast<int>(job);
  }

  int StartPage() override {
    if (!docOpen_ || pageOpen_) return Error(ERROR_INVALID_PARAMETER);
    if (Event(DOCUMENTEVENT_STARTPAGE, 0, nullptr) == DOCUMENTEVENT_FAILURE) return EventFailed();
    if (!StartPagePrinter(printer_)) return SP_ERROR;
    Log("StartPagePrinter");
    pageOpen_ = true;
    SetLastError(ERROR_SUCCESS);
    if (!CallDdi<INDEX_DrvStartPage>(*this, Surface())) return DriverError(GetLastError());
    return 1;
  }

  int EndPage() override {
    if (!pageOpen_) return Error(ERROR_INVALID_PARAMETER);
    if (Event(DOCUMENTEVENT_ENDPAGE, 0, nullptr) == DOCUMENTEVENT_FAILURE) return EventFailed();
    pageOpen_ = false;
    SetLastError(ERROR_SUCCESS);
    BOOL sent = CallDdi<INDEX_DrvSendPage>(*this, Surface());
    const DWORD why = GetLastError();
    if (!EndPagePrinter(printer_)) return SP_ERROR;
    Log("EndPagePrinter");
    return sent ? 1 : DriverError(why);
  }

  int EndDoc() override {
    if (!docOpen_) return Error(ERROR_INVALID_PARAMETER);
    if (Event(DOCUMENTEVENT_ENDDOCPRE, 0, nullptr) == DOCUMENTEVENT_FAILURE) return EventFailed();
    if (pageOpen_ && EndPage() == SP_ERROR) {
      AbortDoc();
      return SP_ERROR;
    }
    SetLastError(ERROR_SUCCESS);
    BOOL ended = CallDdi<INDEX_DrvEndDoc>(*this, Surface(), FLONG{0});
    const DWORD why = GetLastError();
    docOpen_ = false;
    if (!EndDocPrinter(printer_)) return SP_ERROR;
    Log("EndDocPrinter job " + std::to_string(jobId_));
    if (!ended) return DriverError(why);
    if (Event(DOCUMENTEVENT_ENDDOCPOST, 0, nullptr) == DOCUMENTEVENT_FAILURE) return EventFailed();
    return 1;
  }

  int AbortDoc() override {
    if (!docOpen_) return Error(ERROR_INVALID_PARAMETER);
    Event(DOCUMENTEVENT_ABORTDOC, 0, nullptr);
    pageOpen_ = false;
    docOpen_ = false;
    CallDdi<INDEX_DrvEndDoc>(*this, Surface(), ED_ABORTDOC);
    if (!AbortPrinter(printer_)) return SP_ERROR;
    Log("AbortPrinter job " + std::to_string(jobId_));
    return 1;
  }

  int Escape(int code, int cjIn, LPCSTR in, int cjOut, LPSTR out) override {
    DOCEVENT_ESCAPE escape{code, cjIn, const_cast<PVOID>(static_cast<const void*>(in))};
    if (Event(DOCUMENTEVENT_ESCAPE, sizeof escape, &escape) == DOCUMENTEVENT_FAILURE) {
      NoteDocEventEscape(code, cjIn, in, cjOut, DOCUMENTEVENT_FAILURE);
      return DOCUMENTEVENT_FAILURE;
    }
    // The PScript5 core keeps the settings plug-in's watermark packets itself, and answers its
    // question for the job's DEVMODE ('mKRS' {4}) with the one the DC was made or reset with: the
    // size, and the bytes when they fit (the core's own DEVMODE has no part of the plug-in's).
    if (core_ && core_->Kind() == CoreKind::PostScript && code == kEscapeWatermarkPacket) {
      const int taken = in && cjIn > 0 ? ReceivedPsWatermarkPieces().Take(std::span<const BYTE>(
                                             reinterpret_cast<const BYTE*>(in), static_cast<std::size_t>(cjIn)))
                                       : 0;
      NoteDocEventEscape(code, cjIn, in, cjOut, taken);
      return taken;
    }
    if (core_ && core_->Kind() == CoreKind::PostScript && code == kEscapeDevmodeQuery && in && cjIn >= 4 &&
        LoadLE<DWORD>(reinterpret_cast<const BYTE*>(in)) == 4) {
      const int size = static_cast<int>(jobDevmode_.size());
      if (out && cjOut >= size && size > 0) std::memcpy(out, jobDevmode_.data(), jobDevmode_.size());
      NoteDocEventEscape(code, cjIn, in, cjOut, size);
      return size;
    }
    // Passed on as given: the sizes are the caller's claims, the buffers its own.
    ULONG answer = CallDdi<INDEX_DrvEscape>(*this, Surface(), static_cast<ULONG>(code), static_cast<ULONG>(cjIn),
                                            const_cast<PVOID>(static_cast<const void*>(in)), static_cast<ULONG>(cjOut),
                                            static_cast<PVOID>(out));
    NoteDocEventEscape(code, cjIn, in, cjOut, static_cast<int>(answer));
    return static_cast<int>(answer);
  }

  // Nothing of the DC changes until the new set-up has been enabled and the plug-in took the reset.
  bool Reset(const DEVMODEW* devmode) override {
    // The device mode changes only at page boundaries.
    if (pageOpen_) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    if (devmode && !CallerDevmodeIsSound(*devmode)) return false;
    const DEVMODEW* asked = devmode;
    if (Event(DOCUMENTEVENT_RESETDCPRE, sizeof asked, &asked) == DOCUMENTEVENT_FAILURE) {
      EventFailed();
      return false;
    }
    std::vector<BYTE> built;
    WORD pluginSize = 0;
    if (!BuildDevmode(devmode, built, pluginSize)) return false;
    auto fresh = EnablePdev(std::move(built), pluginSize);
    if (!fresh) return false;
    if (plugin_ && pdev_->oemEnabled && fresh->oemEnabled) {
      Log("ResetPDEV");
      if (FAILED(plugin_->Oem()->ResetPDEV(&pdev_->devobj, &fresh->devobj))) {
        DisablePdev(std::move(fresh));
        SetLastError(ERROR_INVALID_FUNCTION);
        return false;
      }
    }
    DisablePdev(std::move(pdev_));
    pdev_ = std::move(fresh);
    Commit();
    EnableSurface(*pdev_);
    if (devmode) KeepJobDevmode(devmode);
    const DEVMODEW* now = reinterpret_cast<const DEVMODEW*>(pdev_->devmode.data());
    return Event(DOCUMENTEVENT_RESETDCPOST, sizeof now, &now) != DOCUMENTEVENT_FAILURE;
  }

  bool Attached(HDC hdc) override {
    hdc_ = hdc;
    const DEVMODEW* now = pdev_ ? reinterpret_cast<const DEVMODEW*>(pdev_->devmode.data()) : nullptr;
    return Event(DOCUMENTEVENT_CREATEDCPOST, sizeof now, &now) != DOCUMENTEVENT_FAILURE;
  }

  void Detaching(HDC) override {
    if (docOpen_) AbortDoc();
    SendDeleteDc();
  }

  void Close() override {
    if (closed_) return;
    closed_ = true;
    if (docOpen_) AbortDoc();
    SendDeleteDc();
    if (pdev_) DisablePdev(std::move(pdev_));
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
    plugin_.reset();
  }

  std::optional<int> DeviceCaps(int index) const override {
    if (!pdev_) return std::nullopt;
    const GDIINFO& g = pdev_->gdiInfo;
    switch (index) {
      case LOGPIXELSX: return static_cast<int>(g.ulLogPixelsX);
      case LOGPIXELSY: return static_cast<int>(g.ulLogPixelsY);
      case HORZRES: return static_cast<int>(g.ulHorzRes);
      case VERTRES: return static_cast<int>(g.ulVertRes);
      case PHYSICALWIDTH: return g.szlPhysSize.cx;
      case PHYSICALHEIGHT: return g.szlPhysSize.cy;
      case PHYSICALOFFSETX: return g.ptlPhysOffset.x;
      case PHYSICALOFFSETY: return g.ptlPhysOffset.y;
      default: return std::nullopt;
    }
  }

 private:
  static int Error(DWORD error) {
    SetLastError(error);
    return SP_ERROR;
  }
  // A document or page entry the driver refused: the caller learns the driver's reason (a failed
  // write's, say), and only a driver that gave none reads as an unsupported call.
  static int DriverError(DWORD error) { return Error(error != ERROR_SUCCESS ? error : ERROR_INVALID_FUNCTION); }

  // One document event to the user-interface plug-in (0 without one).
  INT Event(INT code, ULONG inSize, PVOID in) {
    return events_ ? events_->Send(hdc_, code, inSize, in, 0, nullptr) : DOCUMENTEVENT_UNSUPPORTED;
  }
  // A call that an event's -1 fails keeps the event's last error.
  static int EventFailed() { return DriverError(GetLastError()); }
  void SendDeleteDc() {
    if (!events_) return;
    Event(DOCUMENTEVENT_DELETEDC, 0, nullptr);
    events_.reset();
  }
  // The driver's name as the spooler has it for the printer.
  std::u16string DriverName() {
    const std::vector<BYTE> buffer = PrinterInfo2();
    if (buffer.empty()) return {};
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    return info->pDriverName ? std::u16string(info->pDriverName) : std::u16string();
  }

  // The caller's DEVMODE is looked at before anything is set up: a public part between the
  // smallest this host reads and the size it knows (ERROR_INVALID_PARAMETER otherwise).
  static bool CallerDevmodeIsSound(const DEVMODEW& devmode) {
    if (devmode.dmSize < kDevmodeMinPublicSize || devmode.dmSize > sizeof(DEVMODEW)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    return true;
  }

  bool Open(LPCWSTR deviceName, const DEVMODEW* devmode) {
    if (devmode && !CallerDevmodeIsSound(*devmode)) return false;
    printerName_ = deviceName;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    if (!OpenPrinterW(deviceName, &printer_, &defaults)) {
      printer_ = nullptr;
      return false;
    }
    try {
      core_ = CoreDriver::ForPrinter(printerName_);
    } catch (const std::invalid_argument&) {
      SetLastError(ERROR_UNKNOWN_PRINTER_DRIVER);
      return false;
    }
    if (core_->Kind() == CoreKind::Unidrv) {
      PluginFiles files;
      if (DWORD e = ReadPluginFiles(printer_, files)) {
        SetLastError(e);
        return false;
      }
      // Only the rendering plug-in's key matters here; a bad user-interface key is the UI's concern.
      if (files.renderPluginError) {
        SetLastError(files.renderPluginError);
        return false;
      }
      if (files.renderPlugin) {
        plugin_ = PluginFor(printerName_, *files.renderPlugin);
        if (!plugin_) return false;
      }
    }
    events_ = DocEventRoad::Load(printer_, *core_);
    if (events_) {
      std::vector<BYTE> fallback;
      if (!devmode) fallback = PrinterDefaultDevmode();
      std::u16string driver = DriverName();
      DOCEVENT_CREATEDCPRE pre{driver.data(), const_cast<LPWSTR>(deviceName),
                               const_cast<PDEVMODEW>(devmode ? devmode
                                                             : fallback.empty()
                                                                   ? nullptr
                                                                   : reinterpret_cast<const DEVMODEW*>(fallback.data())),
                               FALSE};
      KeepJobDevmode(pre.pdm);
      if (Event(DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre) == DOCUMENTEVENT_FAILURE) {
        EventFailed();
        return false;
      }
    }
    std::vector<BYTE> built;
    WORD pluginSize = 0;
    if (!BuildDevmode(devmode, built, pluginSize)) return false;
    pdev_ = EnablePdev(std::move(built), pluginSize);
    if (!pdev_) return false;
    Commit();
    EnableSurface(*pdev_);
    return true;
  }

  void KeepJobDevmode(const DEVMODEW* devmode) {
    if (!devmode) return;
    const auto* bytes = reinterpret_cast<const BYTE*>(devmode);
    jobDevmode_.assign(bytes, bytes + devmode->dmSize + devmode->dmDriverExtra);
  }

  // The enabled PDEV's DEVMODE becomes the one the DC's core works on.
  void Commit() {
    core_->SetPluginSize(pdev_->pluginSize);
    core_->SetCurrentDevmode(pdev_->devmode);
  }

  // The printer's level-2 DEVMODE (null when it has none).
  // The printer's PRINTER_INFO_2W with its strings (empty when the spooler does not give it).
  std::vector<BYTE> PrinterInfo2() {
    DWORD needed = 0;
    GetPrinterW(printer_, 2, nullptr, 0, &needed);
    if (needed == 0) return {};
    std::vector<BYTE> buffer(needed);
    if (!GetPrinterW(printer_, 2, buffer.data(), needed, &needed)) return {};
    return buffer;
  }

  std::vector<BYTE> PrinterDefaultDevmode() {
    std::vector<BYTE> buffer = PrinterInfo2();
    if (buffer.empty()) return {};
    const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
    if (!info->pDevMode) return {};
    std::size_t offset = reinterpret_cast<const BYTE*>(info->pDevMode) - buffer.data();
    DevmodeView view(buffer.data() + offset, buffer.size() - offset);
    if (!view.IsValid()) return {};
    const BYTE* start = buffer.data() + offset;
    return std::vector<BYTE>(start, start + view.TotalSize());
  }

  // The caller's DEVMODE (already checked) as bytes: the public part always, the private part only
  // when it has exactly the size this core's DEVMODE has.
  static std::vector<BYTE> CopyCallerDevmode(const DEVMODEW& devmode, std::size_t coreExtra) {
    const BYTE* bytes = reinterpret_cast<const BYTE*>(&devmode);
    const WORD extra = devmode.dmDriverExtra;
    std::vector<BYTE> out(bytes, bytes + devmode.dmSize + (extra == coreExtra ? extra : 0));
    if (extra != coreExtra) StoreLE<WORD>(out.data() + offsetof(DEVMODEW, dmDriverExtra), 0);
    return out;
  }

  // Builds the DEVMODE of a new set-up into `out` (the plug-in's part, `pluginSize` bytes, at its
  // end); the DC and its core are left as they are.
  bool BuildDevmode(const DEVMODEW* callerDevmode, std::vector<BYTE>& out, WORD& pluginSize) {
    pluginSize = 0;
    if (plugin_) {
      OEMDMPARAM param{};
      param.cbSize = sizeof param;
      param.hPrinter = printer_;
      param.hModule = plugin_->Module();
      Log("DevMode SIZE");
      if (FAILED(plugin_->Oem()->DevMode(OEMDM_SIZE, &param)) || param.cbBufSize > 0x8000) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
      }
      pluginSize = static_cast<WORD>(param.cbBufSize);
    }
    std::vector<BYTE> defaults = BuildDefaultDevmode(core_->Description(), printerName_, pluginSize);
    const std::size_t coreExtra = DevmodeView(defaults).DriverExtra();
    const std::size_t pluginOffset = defaults.size() - pluginSize;
    if (plugin_) {
      // The core's own DEVMODE without the plug-in area is the input the default is built over.
      std::vector<BYTE> base = BuildDefaultDevmode(core_->Description(), printerName_, 0);
      OEMDMPARAM param{};
      param.cbSize = sizeof param;
      param.hPrinter = printer_;
      param.hModule = plugin_->Module();
      param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(base.data());
      param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(defaults.data());
      param.pOEMDMOut = defaults.data() + pluginOffset;
      param.cbBufSize = pluginSize;
      Log("DevMode DEFAULT");
      if (FAILED(plugin_->Oem()->DevMode(OEMDM_DEFAULT, &param))) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
      }
    }

    std::vector<BYTE> input;
    if (callerDevmode) {
      input = CopyCallerDevmode(*callerDevmode, coreExtra);
    } else {
      input = PrinterDefaultDevmode();
      DevmodeView view(input);
      if (!view.IsValid() || view.PublicSize() > sizeof(DEVMODEW)) input = defaults;
      else if (view.DriverExtra() != coreExtra) {
        input.resize(view.PublicSize());
        StoreLE<WORD>(input.data() + offsetof(DEVMODEW, dmDriverExtra), 0);
      }
    }
    DevmodeView in(input);
    std::vector<BYTE> merged = MergePublicFields(defaults, input);
    bool privateGiven = in.DriverExtra() == coreExtra && coreExtra > 0;
    if (privateGiven) {
      std::vector<BYTE> candidate = merged;
      std::copy(input.begin() + in.PublicSize(), input.begin() + in.PublicSize() + (coreExtra - pluginSize),
                candidate.begin() + sizeof(DEVMODEW));
      if (ReadOptionIndexes(core_->Description(), candidate)) merged = std::move(candidate);
    }
    TakeNamedPublicFields(core_->Description(), merged, in.Dword(offsetof(DEVMODEW, dmFields)).value_or(0));
    if (plugin_) {
      OEMDMPARAM param{};
      param.cbSize = sizeof param;
      param.hPrinter = printer_;
      param.hModule = plugin_->Module();
      param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(input.data());
      param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(merged.data());
      param.pOEMDMIn =
          privateGiven ? input.data() + in.PublicSize() + (coreExtra - pluginSize) : defaults.data() + pluginOffset;
      param.pOEMDMOut = merged.data() + pluginOffset;
      param.cbBufSize = pluginSize;
      Log("DevMode MERGE");
      // A refused merge keeps the default plug-in area.
      if (FAILED(plugin_->Oem()->DevMode(OEMDM_MERGE, &param)))
        std::copy(defaults.begin() + pluginOffset, defaults.end(), merged.begin() + pluginOffset);
    }
    out = std::move(merged);
    return true;
  }

  Geometry GeometryOf(const std::vector<BYTE>& devmode) const {
    Geometry g;
    g.dpiX = DpiOf(devmode, DM_PRINTQUALITY, offsetof(DEVMODEW, dmPrintQuality), kDefaultDpi);
    g.dpiY = DpiOf(devmode, DM_YRESOLUTION, offsetof(DEVMODEW, dmYResolution), g.dpiX);
    SIZE paper{210000, 297000};  // A4 when the description gives no size
    RECT area{0, 0, paper.cx, paper.cy};
    const CoreDescription& d = core_->Description();
    int feature = d.FindFeature("PaperSize");
    if (auto indexes = ReadOptionIndexes(d, devmode);
        indexes && feature >= 0 && static_cast<std::size_t>(feature) < indexes->size()) {
      const auto& options = d.features[feature].options;
      BYTE option = (*indexes)[feature];
      if (option < options.size() && options[option].paperSize) {
        paper = *options[option].paperSize;
        area = options[option].imageableArea.value_or(RECT{0, 0, paper.cx, paper.cy});
      }
    }
    if (DevmodeView(devmode).Short(offsetof(DEVMODEW, dmOrientation)).value_or(DMORIENT_PORTRAIT) ==
        DMORIENT_LANDSCAPE) {
      // The page turns a quarter: the portrait bottom margin becomes the left one, the portrait left
      // margin the top one, the top margin the right one and the right margin the bottom one.
      const LONG height = paper.cy;
      area = RECT{height - area.bottom, area.left, height - area.top, area.right};
      std::swap(paper.cx, paper.cy);
    }
    g.paperWidth = ToPixels(paper.cx, g.dpiX);
    g.paperHeight = ToPixels(paper.cy, g.dpiY);
    g.left = ToPixels(area.left, g.dpiX);
    g.top = ToPixels(area.top, g.dpiY);
    g.printableWidth = std::max<LONG>(0, ToPixels(area.right - area.left, g.dpiX));
    g.printableHeight = std::max<LONG>(0, ToPixels(area.bottom - area.top, g.dpiY));
    return g;
  }

  void Adjust(CorePdev& pdev, Geometry& g) {
    if (!plugin_) return;
    LONG printable[4] = {g.left, g.top, g.printableWidth, g.printableHeight};
    LONG paper[4] = {g.paperWidth, g.paperHeight, 0, 0};
    BOOL done = FALSE;
    Log("GetPDEVAdjustment 8");
    if (plugin_->Oem()->GetPDEVAdjustment(&pdev.devobj, PDEV_ADJUST_PRINTABLE_TYPE, printable, sizeof printable,
                                          &done) == S_OK &&
        done && printable[2] > 0 && printable[3] > 0) {
      g.left = printable[0], g.top = printable[1], g.printableWidth = printable[2], g.printableHeight = printable[3];
      Log("  -> offset " + std::to_string(g.left) + " " + std::to_string(g.top) + " printable " +
          std::to_string(g.printableWidth) + " x " + std::to_string(g.printableHeight));
    }
    done = FALSE;
    Log("GetPDEVAdjustment 16");
    if (plugin_->Oem()->GetPDEVAdjustment(&pdev.devobj, PDEV_ADJUST_PAPER_TYPE, paper, sizeof paper, &done) == S_OK &&
        done && paper[0] > 0 && paper[1] > 0) {
      g.paperWidth = paper[0], g.paperHeight = paper[1];
      Log("  -> paper " + std::to_string(g.paperWidth) + " x " + std::to_string(g.paperHeight));
    }
  }

  static void FillGdiInfo(GDIINFO& gi, const Geometry& g) {
    gi = GDIINFO{};
    gi.ulVersion = GDI_DRIVER_VERSION;
    gi.ulTechnology = DT_RASPRINTER;
    gi.ulHorzSize = static_cast<ULONG>(static_cast<long long>(g.printableWidth) * 254 / (g.dpiX * 10));
    gi.ulVertSize = static_cast<ULONG>(static_cast<long long>(g.printableHeight) * 254 / (g.dpiY * 10));
    gi.ulHorzRes = static_cast<ULONG>(g.printableWidth);
    gi.ulVertRes = static_cast<ULONG>(g.printableHeight);
    gi.cBitsPixel = 24;
    gi.cPlanes = 1;
    gi.ulNumColors = 0xFFFFFF;
    gi.ulLogPixelsX = g.dpiX;
    gi.ulLogPixelsY = g.dpiY;
    // A pixel's relative width and height: the finer the other direction, the wider it is.
    gi.ulAspectX = g.dpiY;
    gi.ulAspectY = g.dpiX;
    gi.ulAspectXY = static_cast<ULONG>(std::lround(std::hypot(double(g.dpiX), double(g.dpiY))));
    gi.xStyleStep = gi.yStyleStep = 1;
    gi.denStyleStep = static_cast<LONG>(g.dpiX / 25);
    gi.ptlPhysOffset = POINTL{g.left, g.top};
    gi.szlPhysSize = SIZEL{g.paperWidth, g.paperHeight};
    gi.ulHTOutputFormat = HT_FORMAT_24BPP;
    gi.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
  }

  static void FillDevInfo(DEVINFO& di) {
    di = DEVINFO{};
    di.flGraphicsCaps = GCAPS_BEZIERS | GCAPS_GEOMETRICWIDE | GCAPS_ALTERNATEFILL | GCAPS_WINDINGFILL | GCAPS_HALFTONE |
                        GCAPS_OPAQUERECT;
    di.iDitherFormat = BMF_24BPP;
  }

  // Null with the last error set when the plug-in refuses.
  std::unique_ptr<CorePdev> EnablePdev(std::vector<BYTE> devmode, WORD pluginSize) {
    auto pdev = std::make_unique<CorePdev>();
    pdev->owner = this;
    pdev->devmode = std::move(devmode);
    pdev->pluginSize = pluginSize;
    DEVOBJ& d = pdev->devobj;
    d.dwSize = sizeof(DEVOBJ);
    d.hEngine = NextEngineHandle();
    d.hPrinter = printer_;
    d.hOEM = plugin_ ? plugin_->Module() : nullptr;
    d.pPublicDM = reinterpret_cast<DEVMODEW*>(pdev->devmode.data());
    d.pOEMDM = plugin_ ? pdev->devmode.data() + pdev->devmode.size() - pluginSize : nullptr;
    {
      std::lock_guard lock(g_pdevMutex);
      g_livePdevs.insert(&pdev->devobj);
    }
    Geometry g = GeometryOf(pdev->devmode);
    Adjust(*pdev, g);
    FillGdiInfo(pdev->gdiInfo, g);
    FillDevInfo(pdev->devInfo);
    if (plugin_) {
      // No standard hatch brushes are made: the plug-in gets HS_DDI_MAX empty handles. The core's
      // own DRVENABLEDATA is given empty (no DRVFN entries): a plug-in reaches the core's bodies
      // through the host's DDI dispatch, not through a table.
      HSURF patterns[HS_DDI_MAX] = {};
      DRVENABLEDATA coreTable{};
      coreTable.iDriverVersion = DDI_DRIVER_VERSION_NT4;
      PDEVOEM oemPdev = nullptr;
      Log("EnablePDEV");
      SetLastError(ERROR_SUCCESS);
      HRESULT hr = plugin_->Oem()->EnablePDEV(&d, printerName_.data(), HS_DDI_MAX, patterns, sizeof(GDIINFO),
                                              &pdev->gdiInfo, sizeof(DEVINFO), &pdev->devInfo, &coreTable, &oemPdev);
      if (FAILED(hr) || !oemPdev) {
        DWORD error = GetLastError();
        Forget(*pdev);
        SetLastError(error ? error : ERROR_INVALID_FUNCTION);
        return nullptr;
      }
      d.pdevOEM = oemPdev;
      pdev->oemEnabled = true;
    } else {
      Log("DrvEnablePDEV core");
    }
    if (pdev->devInfo.hpalDefault == 0) {
      pdev->corePalette = EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0);
      pdev->devInfo.hpalDefault = pdev->corePalette;
    }
    return pdev;
  }

  void EnableSurface(CorePdev& p) {
    p.hooks = 0;
    if (plugin_) {
      DWORD mask = 0, needed = 0;
      Log("DriverDMS");
      if (plugin_->Oem()->DriverDMS(&p.devobj, &mask, sizeof mask, &needed) == S_OK) p.hooks = mask;
    }
    p.surface = SURFOBJ{};
    p.surface.hsurf = NextEngineHandle();
    p.surface.dhpdev = &p;
    p.surface.hdev = p.devobj.hEngine;
    // (0, 0) is the printable area's corner: the surface is that area, not the paper.
    p.surface.sizlBitmap = SIZEL{static_cast<LONG>(p.gdiInfo.ulHorzRes), static_cast<LONG>(p.gdiInfo.ulVertRes)};
    p.surface.iBitmapFormat = BMF_24BPP;
    p.surface.iType = STYPE_DEVICE;
    p.surfaceEnabled = true;
    Log("DrvEnableSurface hooks " + Hex(p.hooks));
  }

  static void Forget(CorePdev& pdev) {
    std::lock_guard lock(g_pdevMutex);
    g_livePdevs.erase(&pdev.devobj);
  }

  // The surface goes first when it was enabled, then the PDEV.
  void DisablePdev(std::unique_ptr<CorePdev> pdev) {
    if (!pdev) return;
    if (pdev->surfaceEnabled) Log("DrvDisableSurface");
    if (pdev->oemEnabled) {
      Log("DisablePDEV");
      plugin_->Oem()->DisablePDEV(&pdev->devobj);
    } else {
      Log("DrvDisablePDEV core");
    }
    if (pdev->corePalette) EngDeletePalette(pdev->corePalette);
    Forget(*pdev);
  }

  std::u16string printerName_;
  HANDLE printer_ = nullptr;
  std::shared_ptr<CoreDriver> core_;
  std::shared_ptr<RenderPlugin> plugin_;
  std::unique_ptr<DocEventRoad> events_;
  // The DEVMODE the DC was made or last reset with, whole (PScript5: its answer to 'mKRS' {4}).
  std::vector<BYTE> jobDevmode_;
  HDC hdc_ = nullptr;
  std::unique_ptr<CorePdev> pdev_;
  DWORD jobId_ = 0;
  bool docOpen_ = false;
  bool pageOpen_ = false;
  bool closed_ = false;
};

[[maybe_unused]] const bool g_registered = [] {
  qv::gdi::SetPrinterDeviceMaker(&Device::Make);
  // What the engine does in the driver's stead shows in the call log.
  qv::gdi::SetEngineCallSink([](const char* name) { Log(name); });
  return true;
}();

}  // namespace

std::shared_ptr<RenderDevice> RenderDeviceOf(HDC hdc) {
  return std::dynamic_pointer_cast<RenderDevice>(qv::gdi::PrinterDeviceOf(hdc));
}

std::vector<std::string> RenderCalls() {
  std::lock_guard lock(g_logMutex);
  return g_log;
}

void ClearRenderCalls() {
  std::lock_guard lock(g_logMutex);
  g_log.clear();
}

}  // namespace qv::coredriver
