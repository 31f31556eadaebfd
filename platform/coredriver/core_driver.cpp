#include "platform/coredriver/core_driver.h"

#include <stdexcept>

#include "platform/base/utf.h"
#include "platform/coredriver/ui_plugin_host.h"
#include "platform/gdi/font_enum.h"
#include "platform/kernel/win_path.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printers.h"

namespace qv::coredriver {
namespace {

// Only `text` is folded, and only A to Z, so `suffix` must be given in lower case: "X.PPD" matches
// ".ppd", but nothing matches ".PPD".
bool EndsWithIgnoreCase(const std::string& text, std::string_view suffix) {
  if (text.size() < suffix.size()) return false;
  for (std::size_t i = 0; i < suffix.size(); ++i) {
    char a = text[text.size() - suffix.size() + i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a + 32);
    if (a != suffix[i]) return false;
  }
  return true;
}

// The data file (GPD or PPD) of the printer's driver, as a host path.
std::string DataFileOf(std::u16string_view printerName) {
  std::string name = Utf16ToUtf8(printerName);
  // A string_view need not end in a null, which OpenPrinterW requires, hence the copy.
  std::u16string terminated(printerName);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(terminated.c_str(), &printer, nullptr)) throw std::invalid_argument("no printer named " + name);
  DWORD needed = 0;
  // With no buffer this call can only report the size in `needed`; the second call fetches the
  // data.
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  bool ok = needed > 0 && GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed);
  // Closed before the result is checked, so the throws below cannot leak the handle.
  ClosePrinter(printer);
  if (!ok) throw std::invalid_argument("the driver of printer " + name + " cannot be read");
  // The structure's string pointers are used while `buffer` is alive; the function returns a
  // separate string.
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  if (!info->pDataFile || !*info->pDataFile) throw std::invalid_argument("printer " + name + " has no data file");
  auto host = HostPathFromWindows(info->pDataFile);
  if (!host) throw std::invalid_argument("the data file of printer " + name + " is not on the machine");
  return host->string();
}

CoreDescription ReadDescriptionOf(std::u16string_view printerName) {
  std::string file = DataFileOf(printerName);
  if (EndsWithIgnoreCase(file, ".ppd")) return ReadPpd(file);
  if (EndsWithIgnoreCase(file, ".gpd")) return ReadGpd(file);
  throw std::invalid_argument(file + ": neither a GPD nor a PPD");
}

// A printer's information context enumerates the fonts the core knows of the printer: the PPD's
// on PScript5, none on Unidrv (its device fonts are the plug-in's).
std::optional<qv::gdi::PrinterFonts> PrinterFontsOf(LPCWSTR printerName) {
  try {
    CoreDescription description = ReadDescriptionOf(printerName);
    qv::gdi::PrinterFonts fonts;
    fonts.postScript = description.kind == CoreKind::PostScript;
    for (const auto& name : description.fonts) fonts.deviceFonts.push_back(Utf8ToUtf16(name));
    return fonts;
  } catch (const std::exception&) {
    // A printer whose description cannot be read gives no answer instead of an exception passing
    // into the font enumeration.
    return std::nullopt;
  }
}

// The variable exists for its initializer, which registers the lister during static
// initialization, before any CoreDriver is created.
[[maybe_unused]] const bool g_fontsRegistered = [] {
  qv::gdi::SetPrinterFontLister(&PrinterFontsOf);
  return true;
}();

}  // namespace

CoreDriver::CoreDriver(CoreDescription description, std::u16string deviceName)
    : description_(std::move(description)), deviceName_(std::move(deviceName)) {
  // pluginSize_ is still 0 here, so the first DEVMODE has no plug-in area.
  current_ = BuildDefaultDevmode(description_, deviceName_, pluginSize_);
  // The usual substitutions of TrueType fonts by printer-resident fonts, named as a PostScript
  // printer names them.
  fontSubstitutions_ = {{u"Arial", u"Helvetica"}, {u"Times New Roman", u"Times-Roman"}, {u"Courier New", u"Courier"}};
}

CoreDriver::~CoreDriver() {
  // The hook calls into the plug-in: it goes before the plug-in is released and unloaded.
  devModeHook_ = nullptr;
  uiPlugin_.reset();
}

void CoreDriver::UnloadUiPlugin() {
  if (!uiPlugin_) return;
  // The hook made by LoadUiPlugin holds a raw pointer to the plug-in's object, so it is cleared
  // before the reset. Clearing it also rebuilds the current DEVMODE from the defaults, which drops
  // options set since.
  if (uiPlugin_->TakesDevmodeWork()) SetDevModeHook(nullptr);
  uiPlugin_.reset();
}

bool CoreDriver::LoadUiPlugin(HANDLE printer, bool userInterface, bool setHook) {
  if (uiPlugin_) return true;  // the core loads its plug-in once
  std::vector<std::string> log;
  std::unique_ptr<UiPluginHost> host = UiPluginHost::Load(printer, Offer(), userInterface, log);
  // The log is kept before the result is tested, so a failed load still leaves its reasons in
  // UiPluginLog.
  uiPluginLog_.insert(uiPluginLog_.end(), log.begin(), log.end());
  if (!host) return false;
  uiPlugin_ = std::move(host);
  if (setHook && uiPlugin_->TakesDevmodeWork()) {
    IPrintOemUI2* object = uiPlugin_->Object();
    // The lambda takes no reference on `object`; uiPlugin_ keeps it alive for as long as the hook
    // is set.
    SetDevModeHook([object](DWORD mode, OEMDMPARAM* param) { return object->DevMode(mode, param); }, printer,
                   uiPlugin_->Module());
  }
  return true;
}

std::shared_ptr<CoreDriver> CoreDriver::FromDescription(CoreDescription description, std::u16string deviceName) {
  RegisterCoreVersionBlocks();
  // The constructor is private, so std::make_shared cannot reach it.
  return std::shared_ptr<CoreDriver>(new CoreDriver(std::move(description), std::move(deviceName)));
}

std::shared_ptr<CoreDriver> CoreDriver::ForPrinter(std::u16string_view printerName) {
  return FromDescription(ReadDescriptionOf(printerName), std::u16string(printerName));
}

void CoreDriver::SetPluginSize(WORD size) {
  pluginSize_ = size;
  current_ = BuildDefaultDevmode(description_, deviceName_, pluginSize_);
}

void CoreDriver::SetDevModeHook(DevModeHook hook, HANDLE printer, HANDLE module) {
  devModeHook_ = std::move(hook);
  hookPrinter_ = printer;
  hookModule_ = module;
  // DefaultDevmode reads the three hook fields, so they are assigned first. Any options held in
  // the old current DEVMODE are lost.
  current_ = DefaultDevmode();
}

std::vector<BYTE> CoreDriver::DefaultDevmode() const {
  if (!devModeHook_) return BuildDefaultDevmode(description_, deviceName_, pluginSize_);
  OEMDMPARAM size{};
  size.cbSize = sizeof size;
  size.hPrinter = hookPrinter_;
  size.hModule = hookModule_;
  // The limit is tested before the cast to WORD: a size of 0x10010 would otherwise be cut to 0x10.
  // Exactly 0x8000 is still accepted.
  const WORD pluginSize =
      SUCCEEDED(devModeHook_(OEMDM_SIZE, &size)) && size.cbBufSize <= 0x8000 ? static_cast<WORD>(size.cbBufSize) : 0;
  std::vector<BYTE> bytes = BuildDefaultDevmode(description_, deviceName_, pluginSize);
  if (pluginSize == 0) return bytes;
  std::vector<BYTE> base = BuildDefaultDevmode(description_, deviceName_, 0);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = hookPrinter_;
  param.hModule = hookModule_;
  param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(base.data());
  param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(bytes.data());
  // The plug-in area is the tail of the buffer: with 400 bytes in all and a 16-byte area it starts
  // at byte 384.
  param.pOEMDMOut = bytes.data() + bytes.size() - pluginSize;
  param.cbBufSize = pluginSize;
  // A failed call may have written part of the area, so all of it is cleared.
  if (FAILED(devModeHook_(OEMDM_DEFAULT, &param)))
    std::fill(bytes.end() - pluginSize, bytes.end(), BYTE{0});
  return bytes;
}

std::optional<std::vector<BYTE>> CoreDriver::MergeDevmode(std::span<const BYTE> input) const {
  DevmodeView view(input.data(), input.size());
  if (!view.IsValid()) return std::nullopt;
  // Bytes after the DEVMODE's own total size are dropped. The copy is also writable, as the hook's
  // parameters take non-const pointers.
  std::vector<BYTE> in(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(view.TotalSize()));
  const std::vector<BYTE> defaults = DefaultDevmode();
  const DevmodeView out(defaults);
  const std::size_t corePrivate = CorePrivateSize(Kind(), description_.features.size());
  // Taken from the built defaults, not pluginSize_, because a hook decides the size itself. With
  // 140 extra bytes and a 124-byte core part, 16 remain for the plug-in.
  const std::size_t pluginSize = out.DriverExtra() - corePrivate;
  std::vector<BYTE> merged = MergePublicFields(defaults, in);

  // The input's own core settings count when its driver extra starts with a valid part of this core.
  const DevmodeView inView(in);
  bool coreGiven = false;
  if (inView.DriverExtra() >= corePrivate) {
    // The input's core part is tried on a copy, so an invalid one leaves `merged` with the default
    // settings. It is read after the input's own public size, which may differ from
    // sizeof(DEVMODEW), where it is written.
    std::vector<BYTE> candidate = merged;
    std::copy_n(in.begin() + static_cast<std::ptrdiff_t>(inView.PublicSize()), corePrivate,
                candidate.begin() + sizeof(DEVMODEW));
    if (ReadOptionIndexes(description_, candidate)) {
      merged = std::move(candidate);
      coreGiven = true;
    }
  }
  // The public fields the application named set the core's own features, over its own part.
  TakeNamedPublicFields(description_, merged, inView.Dword(offsetof(DEVMODEW, dmFields)).value_or(0));
  if (!devModeHook_ || pluginSize == 0) return merged;

  // The extra must be longer than the core part; an equal length means the input has no plug-in
  // area.
  const bool pluginGiven = coreGiven && inView.DriverExtra() > corePrivate;
  BYTE* const outArea = merged.data() + merged.size() - pluginSize;
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = hookPrinter_;
  param.hModule = hookModule_;
  param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(in.data());
  param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(merged.data());
  // Kept apart from `merged`, whose area the hook may overwrite before it fails.
  std::vector<BYTE> defaultArea(defaults.end() - static_cast<std::ptrdiff_t>(pluginSize), defaults.end());
  param.pOEMDMIn = pluginGiven ? in.data() + inView.PublicSize() + corePrivate : defaultArea.data();
  param.pOEMDMOut = outArea;
  param.cbBufSize = static_cast<DWORD>(pluginSize);
  if (pluginGiven && FAILED(devModeHook_(OEMDM_CONVERT, &param)))
    std::copy(defaultArea.begin(), defaultArea.end(), outArea);
  // The merge runs whether or not a conversion took place or succeeded. Its failure also discards
  // a converted area.
  if (FAILED(devModeHook_(OEMDM_MERGE, &param))) std::copy(defaultArea.begin(), defaultArea.end(), outArea);
  return merged;
}

bool CoreDriver::SetCurrentDevmode(std::vector<BYTE> devmode) {
  // Checked before the move, so a refused DEVMODE leaves the current one as it was.
  if (!ReadOptionIndexes(description_, devmode)) return false;
  current_ = std::move(devmode);
  return true;
}

std::vector<std::string> CoreDriver::Calls() const {
  // The copy is made under the lock, so the caller can walk it while helpers go on recording.
  std::lock_guard lock(mutex_);
  return calls_;
}

void CoreDriver::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

void CoreDriver::RefuseOption(const std::string& feature, const std::string& option) {
  std::lock_guard lock(mutex_);
  refused_.insert({feature, option});
}

void CoreDriver::CrashIn(const std::string& method) {
  std::lock_guard lock(mutex_);
  crashing_.insert(method);
}

void CoreDriver::Record(std::string call) {
  std::lock_guard lock(mutex_);
  calls_.push_back(std::move(call));
}

bool CoreDriver::IsRefused(const std::string& feature, const std::string& option) const {
  std::lock_guard lock(mutex_);
  // The pair must match exactly, including case.
  return refused_.count({feature, option}) > 0;
}

void CoreDriver::MaybeCrash(const std::string& method) const {
  std::lock_guard lock(mutex_);
  // The lock is released as the exception unwinds, so later calls do not deadlock.
  if (crashing_.count(method)) throw AccessViolation("core driver " + method);
}

std::vector<CoreDriver::CoreUiSetOptionsCall> CoreDriver::CoreUiSetOptionsCalls() const {
  std::lock_guard lock(mutex_);
  return coreUiSetOptions_;
}

void CoreDriver::AnswerCoreUiSetOptions(HRESULT hr, DWORD result) {
  // Both values change under one lock, so CoreUiSetOptionsAnswer cannot return a new HRESULT with
  // an old result.
  std::lock_guard lock(mutex_);
  coreUiAnswer_ = hr;
  coreUiResult_ = result;
}

HRESULT CoreDriver::CoreUiSetOptionsAnswer(DWORD* result) const {
  std::lock_guard lock(mutex_);
  // `result` may be null when the caller wants only the HRESULT.
  if (result) *result = coreUiResult_;
  return coreUiAnswer_;
}

void CoreDriver::RecordCoreUiSetOptions(CoreUiSetOptionsCall call) {
  std::lock_guard lock(mutex_);
  coreUiSetOptions_.push_back(std::move(call));
}

}  // namespace qv::coredriver
