#include "platform/coredriver/core_driver.h"

#include <stdexcept>

#include "platform/base/utf.h"
#include "platform/kernel/win_path.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printers.h"

namespace qv::coredriver {
namespace {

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
  std::u16string terminated(printerName);
  HANDLE printer = nullptr;
  if (!OpenPrinterW(terminated.c_str(), &printer, nullptr)) throw std::invalid_argument("no printer named " + name);
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  bool ok = needed > 0 && GetPrinterDriverW(printer, nullptr, 3, buffer.data(), needed, &needed);
  ClosePrinter(printer);
  if (!ok) throw std::invalid_argument("the driver of printer " + name + " cannot be read");
  const auto* info = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data());
  if (!info->pDataFile || !*info->pDataFile) throw std::invalid_argument("printer " + name + " has no data file");
  auto host = HostPathFromWindows(info->pDataFile);
  if (!host) throw std::invalid_argument("the data file of printer " + name + " is not on the machine");
  return host->string();
}

}  // namespace

CoreDriver::CoreDriver(CoreDescription description, std::u16string deviceName)
    : description_(std::move(description)), deviceName_(std::move(deviceName)) {
  current_ = BuildDefaultDevmode(description_, deviceName_, pluginSize_);
  // The usual substitutions of TrueType fonts by printer-resident fonts.
  fontSubstitutions_ = {{u"Arial", u"Helvetica"}, {u"Times New Roman", u"Times"}, {u"Courier New", u"Courier"}};
}

std::shared_ptr<CoreDriver> CoreDriver::FromDescription(CoreDescription description, std::u16string deviceName) {
  return std::shared_ptr<CoreDriver>(new CoreDriver(std::move(description), std::move(deviceName)));
}

std::shared_ptr<CoreDriver> CoreDriver::ForPrinter(std::u16string_view printerName) {
  std::string file = DataFileOf(printerName);
  CoreDescription description;
  if (EndsWithIgnoreCase(file, ".ppd")) description = ReadPpd(file);
  else if (EndsWithIgnoreCase(file, ".gpd")) description = ReadGpd(file);
  else throw std::invalid_argument(file + ": neither a GPD nor a PPD");
  return FromDescription(std::move(description), std::u16string(printerName));
}

void CoreDriver::SetPluginSize(WORD size) {
  pluginSize_ = size;
  current_ = BuildDefaultDevmode(description_, deviceName_, pluginSize_);
}

std::vector<BYTE> CoreDriver::DefaultDevmode() const {
  return BuildDefaultDevmode(description_, deviceName_, pluginSize_);
}

bool CoreDriver::SetCurrentDevmode(std::vector<BYTE> devmode) {
  if (!ReadOptionIndexes(description_, devmode)) return false;
  current_ = std::move(devmode);
  return true;
}

std::vector<std::string> CoreDriver::Calls() const {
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
  return refused_.count({feature, option}) > 0;
}

void CoreDriver::MaybeCrash(const std::string& method) const {
  std::lock_guard lock(mutex_);
  if (crashing_.count(method)) throw AccessViolation("core driver " + method);
}

std::vector<CoreDriver::CoreUiSetOptionsCall> CoreDriver::CoreUiSetOptionsCalls() const {
  std::lock_guard lock(mutex_);
  return coreUiSetOptions_;
}

void CoreDriver::AnswerCoreUiSetOptions(HRESULT hr, DWORD result) {
  std::lock_guard lock(mutex_);
  coreUiAnswer_ = hr;
  coreUiResult_ = result;
}

HRESULT CoreDriver::CoreUiSetOptionsAnswer(DWORD* result) const {
  std::lock_guard lock(mutex_);
  if (result) *result = coreUiResult_;
  return coreUiAnswer_;
}

void CoreDriver::RecordCoreUiSetOptions(CoreUiSetOptionsCall call) {
  std::lock_guard lock(mutex_);
  coreUiSetOptions_.push_back(std::move(call));
}

}  // namespace qv::coredriver
