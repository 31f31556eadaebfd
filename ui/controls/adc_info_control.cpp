/*
 * Asks a printing device for its configuration through a library loaded at run time and writes the
 * answers into the driver's model. A request runs in one order: settings are collected from the
 * model and the spooler, a device handle is opened and given its attributes, the address may be
 * read back, options are applied, and the handle is closed. The mode decides which of the later
 * steps happen. Library calls go through one helper, which reports a missing library or entry
 * point as no result, turned into the failure code. The library path is shared by the whole
 * process, while the handle, mode and read values belong to the request object.
 */
#include "ui/controls/adc_info_control.h"

#include <charconv>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/kernel_loader.h"
#include "platform/base/utf.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/modules.h"
#include "platform/outside/qvadc/qvadc.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printers.h"

namespace Qvpf {
namespace {

using namespace qv::outside;

// ---- The process-wide binding: the library path of the first request, and KERNEL32's loader
// functions looked up once. Written without a lock, as the sheet's thread is the only caller.

struct Binding {
  // The extra byte holds the NUL, so a path of exactly kAdcMaxLibraryPath characters still fits.
  char path[kAdcMaxLibraryPath + 1] = {};
  bool pathFixed = false;
  KernelLoaderFunctions kernel;
};

Binding& TheBinding() {
  static Binding binding;
  return binding;
}

// The first path is kept; another one is refused, as is an empty or over-long one (never cut).
bool FixLibraryPath(const std::string& path) {
  Binding& b = TheBinding();
  if (path.empty() || path.size() > kAdcMaxLibraryPath) return false;
  if (!b.pathFixed) {
    std::memcpy(b.path, path.c_str(), path.size() + 1);
    b.pathFixed = true;
    return true;
  }
  // The comparison is exact, so the same file spelled in another letter case counts as a different
  // path and is refused.
  return path == b.path;
}

// Loads the fixed library, calls one entry point and frees the library again; nullopt when the
// loader, the library or the entry point is missing.
template <class Proc, class... Args>
auto CallEntry(const char* entry, Args... args) -> std::optional<decltype(std::declval<Proc>()(args...))> {
  Binding& b = TheBinding();
  if (!b.pathFixed || !b.kernel.Bind()) return std::nullopt;
  // With this flag Windows looks for the library's own dependencies in the library's folder rather
  // than in the program's.
  HMODULE library = b.kernel.load(b.path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!library) return std::nullopt;
  auto proc = reinterpret_cast<Proc>(b.kernel.find(library, entry));
  std::optional<decltype(std::declval<Proc>()(args...))> result;
  // A missing entry point leaves the result empty but still falls through to the free below, so
  // each successful load is matched by one release.
  if (proc) result = proc(args...);
  b.kernel.free(library);
  return result;
}

// Folds "could not be called" into the failure code, so callers test one INT and never the
// optional.
INT CodeOf(std::optional<INT> code) { return code ? *code : kAdcResultFailed; }

// The customisation's questions through the data manager where there is no model manager.
class DataMgrCustomizeReader : public ICustomizeReader {
 public:
  explicit DataMgrCustomizeReader(IDataMgr_UI* dataMgr) : dataMgr_(dataMgr) {}
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& keyword,
                                    std::vector<std::string>& values) override {
    // Only the default-option keyword changes its spelling on the way to the data manager; any
    // other keyword passes through as given.
    return dataMgr_->GetFeatureKeyword(feature, keyword == "*DefaultOption:" ? "DefaultOption" : keyword, values);
  }
  HRESULT GetRootKeywordValue(const std::string& keyword, std::string& value) override {
    return dataMgr_->GetGlobalKeyword(keyword, value);
  }

 private:
  IDataMgr_UI* dataMgr_;
};

// A failed read gives an empty string, even if the call had already written something, so callers
// cannot tell a failure from an empty setting.
std::string ModelValue(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::string value;
  if (dataMgr->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

std::string GlobalKeyword(IDataMgr_UI* dataMgr, const std::string& keyword) {
  std::string value;
  if (dataMgr->GetGlobalKeyword(keyword, value) != S_OK) value.clear();
  return value;
}

// Goes through UTF-16 with the system's ANSI code page; a text that cannot be converted becomes
// empty.
std::string AnsiToUtf8(const std::string& text) {
  return qv::Utf16ToUtf8(qv::MultiByteToWide(CP_ACP, text).value_or(u""));
}

}  // namespace

// Drops both the fixed path and the loader functions, so the next request may fix a different
// library.
void ForgetAdcLibraryBinding() { TheBinding() = Binding{}; }

void RunOpeningAutoConfiguration(IDataMgr_UI* dataMgr, HWND owner) {
  if (!dataMgr) return;
  std::string address;
  CADCInfomationControl(owner, dataMgr).Run(3, address);
}

// The rules' view of the open device.
class CADCInfomationControl::Answers : public IAdcAnswers {
 public:
  explicit Answers(CADCInfomationControl* request) : request_(request) {}
  INT GetBoolean(const char* name, WORD* value) override {
    return CodeOf(CallEntry<QvzadcGetValueBooleanProc>("QVZADC_GetValueBoolean", request_->handle_, name, DWORD{0},
                                                       value));
  }
  INT GetInteger(const char* name, LONG* value) override {
    return CodeOf(CallEntry<QvzadcGetValueIntegerProc>("QVZADC_GetValueInteger", request_->handle_, name, DWORD{0},
                                                       value));
  }
  INT GetTrayCount(WORD* count) override {
    return CodeOf(
        CallEntry<QvzadcGetNumberOfInputTrayInfoProc>("QVZADC_GetNumberOfInputTrayInfo", request_->handle_, count));
  }
  INT GetTray(DWORD index, BYTE* record) override {
    return CodeOf(CallEntry<QvzadcGetInputTrayInfoProc>("QVZADC_GetInputTrayInfo", request_->handle_, index, record));
  }

 private:
  CADCInfomationControl* request_;
};

CADCInfomationControl::CADCInfomationControl(HWND owner, IDataMgr_UI* dataMgr) : dataMgr_(dataMgr), owner_(owner) {}

// Fills the members that Open passes on. It must succeed first, because without the string
// library, the printer record or a library path there is nothing to open; the other values may
// stay empty.
bool CADCInfomationControl::Prepare() {
  if (!dataMgr_) return false;
  const std::u16string strings = StringResourceLibrary(dataMgr_);
  if (strings.empty()) return false;
  networkAddress_ = ModelValue(dataMgr_, "NetworkAddress");
  language_ = 0;
  std::u16string languageText;
  if (dataMgr_->LoadStringFromDlls(strings, kAdcLanguageString, languageText)) {
    const std::string text = qv::Utf16ToUtf8(languageText);
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a decimal number that fits a WORD: "1033" gives 1033, while "1033x"
    // and "70000" leave 0, which makes Open skip the language attribute.
    if (error == std::errc() && end == text.data() + text.size() && value <= 0xFFFF) language_ = static_cast<WORD>(value);
  }

  HANDLE printer = dataMgr_->GetPrinterHandle();
  DWORD needed = 0;
  // The first call has no buffer and only reports the size needed. If it reports nothing, needed
  // stays 0 and the check below ends the request.
  GetPrinterA(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2A)) return false;
  std::vector<BYTE> info(needed);
  if (!GetPrinterA(printer, 2, info.data(), needed, &needed)) return false;
  const auto* printerInfo = reinterpret_cast<const PRINTER_INFO_2A*>(info.data());
  // The record's strings lie in the same buffer, so they are copied into members before the buffer
  // goes away.
  driverName_ = printerInfo->pDriverName ? printerInfo->pDriverName : "";
  portName_ = printerInfo->pPortName ? printerInfo->pPortName : "";

  libraryPath_.clear();
  needed = 0;
  GetPrinterDriverA(printer, nullptr, 3, nullptr, 0, &needed);
  if (needed >= sizeof(DRIVER_INFO_3A)) {
    std::vector<BYTE> driver(needed);
    if (GetPrinterDriverA(printer, nullptr, 3, driver.data(), needed, &needed)) {
      const auto* driverInfo = reinterpret_cast<const DRIVER_INFO_3A*>(driver.data());
      // The dependent files are a list of NUL-separated names; building a string from the pointer
      // takes just the first.
      const std::string first = driverInfo->pDependentFiles ? driverInfo->pDependentFiles : "";
      const std::size_t slash = first.find_last_of('\\');
      const std::string library = GlobalKeyword(dataMgr_, "*DriverADCDLL:");
      // Without a dependent file or a named library there is nothing to load.
      if (slash != std::string::npos && !library.empty()) libraryPath_ = first.substr(0, slash + 1) + library;
    }
  }
  if (libraryPath_.empty()) return false;

  additionalResources_ = GlobalKeyword(dataMgr_, "*AddResoDLL:");
  deviceLibrary_ = GlobalKeyword(dataMgr_, "*DeviceDLL:");
  sysObjectId_ = GlobalKeyword(dataMgr_, "*SysObjectID:");
  communityName_ = ModelValue(dataMgr_, "CommunityName");
  return true;
}

// Opens a handle, sets the attributes and selects the device last. The first step without an
// answer closes the handle and returns its code; otherwise the code of the selection is returned,
// so an 8 from an earlier step is not passed on.
INT CADCInfomationControl::Open() {
  // Zero means no open device, which is what Close tests.
  handle_ = 0;
  if (!FixLibraryPath(libraryPath_)) return kAdcResultFailed;
  auto handle = CallEntry<QvzadcOpenDeviceProc>("QVZADC_OpenDevice", additionalResources_.c_str(),
                                                 deviceLibrary_.c_str(), DWORD{0});
  if (!handle || *handle == 0) return kAdcResultFailed;
  handle_ = *handle;
  std::vector<std::function<std::optional<INT>()>> steps;
  if (language_ != 0) {
    steps.push_back([this] {
      return CallEntry<QvzadcSetAttributeProc>("QVZADC_SetAttribute", handle_, "_QVZADC_LangId",
                                               static_cast<const void*>(&language_));
    });
  }
  steps.push_back([this] {
    return CallEntry<QvzadcSetAttributeProc>("QVZADC_SetAttribute", handle_, "_QVZADC_Mode",
                                             static_cast<const void*>(&mode_));
  });
  // Mode 1 does not offer the stored address to the library.
  if (mode_ != 1 && !networkAddress_.empty()) {
    steps.push_back([this] {
      return CallEntry<QvzadcSetAttributeProc>("QVZADC_SetAttribute", handle_, "_QVZADC_EWSTryAddress",
                                               static_cast<const void*>(networkAddress_.c_str()));
    });
  }
  steps.push_back([this] {
    return CallEntry<QvzadcSetAttributeProc>("QVZADC_SetAttribute", handle_, "_QVZADC_CommunityName",
                                             static_cast<const void*>(communityName_.c_str()));
  });
  steps.push_back([this] {
    return CallEntry<QvzadcSelectDeviceProc>("QVZADC_SelectDevice", handle_, owner_, portName_.c_str(),
                                             driverName_.c_str(), sysObjectId_.c_str());
  });
  INT last = kAdcResultOk;
  for (auto& step : steps) {
    last = CodeOf(step());
    if (!IsAdcAnswer(last)) {
      Close();
      return last;
    }
  }
  return last;
}

// May be called again without harm: a failed open or read-back has already closed the handle by
// the time Run closes it.
void CADCInfomationControl::Close() {
  if (handle_ == 0) return;
  CallEntry<QvzadcCloseDeviceProc>("QVZADC_CloseDevice", handle_);
  handle_ = 0;
}

// The library is not told the buffer size, so the caller's size must cover what it writes for this
// name. On failure the value is left untouched.
INT CADCInfomationControl::ReadString(const char* name, std::size_t size, std::string& value) {
  std::vector<char> buffer(size, '\0');
  INT code = CodeOf(CallEntry<QvzadcGetValueStringProc>("QVZADC_GetValueString", handle_, name, DWORD{0},
                                                        buffer.data()));
  if (!IsAdcAnswer(code)) return code;
  const std::size_t length = strnlen(buffer.data(), size);
  // A text that fills the buffer without its NUL is not the device's whole answer.
  if (length == size) return kAdcResultFailed;
  value.assign(buffer.data(), length);
  return code;
}

INT CADCInfomationControl::Run(WORD mode, std::string& address) {
  mode_ = mode;
  readBackCode_ = kAdcResultOk;
  INT result = Prepare() ? Open() : kAdcResultFailed;
  // Mode 3 without a supplied address skips the read-back and counts as done, so the address
  // handed back is the one Prepare took from the model.
  const bool done = (mode_ == 3 && !addressSupplied_) ? true : ReadBackAddress(result);
  if (done) {
    address = networkAddress_;
    // Options are applied only on kAdcResultOk; the other answer code still returns the address
    // but changes no options. A refused set of options turns success into failure.
    if (result == kAdcResultOk && mode_ != 2 && !ApplyInstallableOptions()) result = kAdcResultFailed;
  } else if (readBackCode_ != kAdcResultOk) {
    // The device was found but did not answer: that is not success, and nothing was read to apply.
    result = readBackCode_;
  }
  Close();
  lastResult_ = result;
  return result;
}

bool CADCInfomationControl::ReadBackAddress(INT openResult) {
  readBackCode_ = kAdcResultOk;
  // The read-back code is still kAdcResultOk here, so Run keeps the open's own result and leaves
  // the caller's address alone.
  if (mode_ == 2 && openResult != kAdcResultOk) return false;
  std::string address;
  // When the open failed in another mode, nothing is read and the address stays empty; mode 1 then
  // writes that empty address to the setting.
  if (IsAdcAnswer(openResult)) {
    INT code = ReadString("_QVZADC_NetworkAddress", kAdcAddressBytes, address);
    if (IsAdcAnswer(code) && mode_ == 1) {
      std::string community;
      // Reuses the same code variable, so one check below covers both reads: if the community name
      // fails, the address already read is not stored either.
      code = ReadString("_QVZADC_CommunityName", kAdcCommunityBytes, community);
      if (IsAdcAnswer(code) && community != communityName_) {
        communityName_ = community;
        dataMgr_->SetValue("CommunityName", AnsiToUtf8(community));
      }
    }
    if (!IsAdcAnswer(code)) {
      Close();
      readBackCode_ = code;
      return false;
    }
  }
  if (mode_ == 1) dataMgr_->SetValue("NetworkAddress", address);
  networkAddress_ = address;
  return true;
}

bool CADCInfomationControl::ApplyInstallableOptions() {
  std::vector<std::string> names;
  if (dataMgr_->EnumOptions("InstallableOptionList", names, 0) != S_OK) names.clear();
  map_.clear();
  Answers device(this);
  for (const std::string& name : names) FillInstallableOption(dataMgr_, device, name, map_);
  // Must come before the lock check and the writing, so that both see the values that will really
  // be set.
  FitToDescription(dataMgr_, map_);

  DataMgrCustomizeReader reader(dataMgr_);
  CCustomizeInfo customize(dataMgr_->GetModelMgr(), &reader);
  for (const auto& [feature, option] : map_) {
    // An empty entry is not applied (below), so it cannot change a locked feature either.
    if (option.empty()) continue;
    // A locked feature is acceptable when it is fixed to the very option the device reported.
    // Checking the whole map before the first write means one conflict leaves every setting
    // unchanged.
    if (customize.IsNotChangeFeature(feature) && !customize.IsFixedToOption(feature, option)) {
      const std::u16string strings = StringResourceLibrary(dataMgr_);
      if (!strings.empty()) CCstMessage_116(dataMgr_, strings, owner_).Show();
      map_.clear();
      return false;
    }
  }
  // An empty entry (a default that cannot be read) would only blank the setting.
  for (const auto& [feature, option] : map_)
    if (!option.empty()) dataMgr_->SetValue(feature, option);

  // The device's own tray layout wins; the model's value serves when the rules gave none or an
  // empty one.
  auto composition = map_.find("TrayComposition");
  const std::string layout = composition != map_.end() && !composition->second.empty()
                                 ? composition->second
                                 : ModelValue(dataMgr_, "TrayComposition");
  // The custom names are cleared only once every tray was read, not before the count: a device
  // that stops answering halfway leaves the trays' paper and its names as they were.
  AdcTrayEntries trays;
  if (GatherTrays(dataMgr_, device, layout == "4TrayHC", trays)) ApplyTrays(dataMgr_, trays);

  // Mode 1 alone has the constraints resolved over all properties, and the settings they return
  // are written last, over the device's answers.
  if (mode_ == 1) {
    CFinalSolutionsInfo solutions;
    if (dataMgr_->ResolveAndCheckLocks("AllProp", "OPEN", solutions) == S_OK)
      for (const CstSettingRecord* entry : solutions.GetEntries())
        if (entry) dataMgr_->SetValue(entry->feature, entry->option);
  }
  return true;
}

void CADCInfomationControl::GetPrinterInfo(std::string& address) {
  const INT result = Run(1, address);
  // Both answer codes switch the device query feature to "On", but only kAdcResultOk raises the
  // change flags and gives the "done" message.
  const char* text = result == kAdcResultOk || result == kAdcResultAlsoOk ? "On" : "Off";
  const UINT message = result == kAdcResultOk ? kAdcMessageDone : kAdcMessageOther;
  if (result == kAdcResultOk) {
    for (const char* flag : {"CapsOtherChanged", "CapsPapersChanged", "CapsInputBinsChanged", "CapsExtentChanged"})
      dataMgr_->SetValue(flag, "On");
  }
  std::string bidi;
  if (GetDeviceQueryFeatureName(dataMgr_, bidi) == S_OK) dataMgr_->SetValue(bidi, text);
  std::u16string outcome;
  if (dataMgr_->GetResourceString(message, outcome)) dataMgr_->SetCurrentOptionW("ADCResult", outcome);
}

// Prepare reads the address and community name from the model, so the supplied ones are placed
// there for the run and the old ones saved first. The flag makes mode 3 read the address back.
INT CADCInfomationControl::RunForAddress(const std::string& address, const std::string& community) {
  addressSupplied_ = true;
  const std::string oldAddress = ModelValue(dataMgr_, "NetworkAddress");
  const std::string oldCommunity = ModelValue(dataMgr_, "CommunityName");
  dataMgr_->SetValue("NetworkAddress", address);
  dataMgr_->SetValue("CommunityName", AnsiToUtf8(community));
  std::string answered = address;
  const INT result = Run(3, answered);
  // The answered address stays only on kAdcResultOk; any other code restores the old one. The
  // community name is restored in either case.
  dataMgr_->SetValue("NetworkAddress", result == kAdcResultOk ? answered : oldAddress);
  dataMgr_->SetValue("CommunityName", oldCommunity);
  addressSupplied_ = false;
  return result;
}

}  // namespace Qvpf
