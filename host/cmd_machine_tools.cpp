// machine tools install marking|monitor|accounting|all [--printer NAME] | list |
// check [colour|compression|adc|fax|owner|marking|monitor|accounting|all] [--printer NAME]
//
// `install` copies the outside tools a machine may have on its own (the security-marking library,
// the job-monitor client and the accounting tool, built into samples/tools beside qvhost's build
// folder) under C:\Program Files\KORVANEL and writes the registry keys their users look for;
// with --printer, the security-marking library registers that printer (its driver name and its
// own name). `list` prints "TOOL<TAB>PATH" for each tool found through the registry, or
// "TOOL<TAB>not installed". `check` loads each library by the name the printer's description or
// the registry gives, runs a short sequence of its entries and prints "NAME<TAB>ENTRY<TAB>RESULT"
// lines, then "NAME ok" or "NAME failed at ENTRY" (with the library's reason when it gave one);
// the status is 1 when any check failed. Every call also lands in `qvhost calls list`.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_access.h"
#include "host/command_registry.h"
#include "host/host_dxd_files.h"
#include "host/host_printer.h"
#include "platform/base/guid.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/com/com.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/system_folders.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/call_log.h"
#include "platform/machine/machine.h"
#include "platform/outside/dorrik/dorrik.h"
#include "platform/outside/qvacct/account_tool.h"
#include "platform/outside/qvadc/qvadc.h"
#include "platform/outside/qvdh/qvdh.h"
#include "platform/outside/qvfax/qvfax.h"
#include "platform/outside/qvkrw/qvkrw.h"
#include "platform/outside/qvmmr/qvmmr.h"
#include "platform/outside/qvtavif/qvtavif.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printers.h"

namespace {

using namespace qv::outside;
namespace fs = std::filesystem;

constexpr const char16_t* kToolsFolder = u"C:\\Program Files\\KORVANEL";
const std::u16string kMarkingFolder = std::u16string(kToolsFolder) + u"\\Sigmark Basic\\";
const std::u16string kMonitorFolder = std::u16string(kToolsFolder) + u"\\Tallyglass\\";
const std::u16string kAccountingFolder = std::u16string(kToolsFolder) + u"\\Accounting\\";

std::u16string ClassKey() {
  return u"SOFTWARE\\Classes\\CLSID\\" + qv::GuidToString(kAccountToolClass) + u"\\InprocServer32";
}

// The folder the tools were built into: samples/tools of the build folder that holds qvhost.
fs::path BuiltTools() {
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  fs::path tools = self.parent_path().parent_path() / "samples" / "tools";
  if (error || !fs::is_directory(tools))
    throw qvhost::CommandError{"the built tools are not in " + tools.string() + " (build the target qv_outside_tools)"};
  return tools;
}

// A registry key opened or created, closed when it goes.
class Key {
 public:
  Key(HKEY root, const std::u16string& path, bool create) {
    LSTATUS rc = create ? RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr)
                        : RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key_);
    if (rc != ERROR_SUCCESS) {
      key_ = nullptr;
      if (create) qvhost::FailWithError("registry key " + qv::Utf16ToUtf8(path), static_cast<DWORD>(rc));
    }
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

  void Set(const std::u16string& name, const std::u16string& text) {
    LSTATUS rc = RegSetValueExW(key_, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>((text.size() + 1) * 2));
    if (rc != ERROR_SUCCESS) qvhost::FailWithError("registry value " + qv::Utf16ToUtf8(name), static_cast<DWORD>(rc));
  }
  std::optional<std::u16string> Text(const std::u16string& name) const {
    if (!key_) return std::nullopt;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
      return std::nullopt;
    std::u16string text(size / 2 + 1, u'\0');
    size = static_cast<DWORD>(text.size() * 2);
    if (RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS)
      return std::nullopt;
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
  }
  // Every REG_SZ value as name and text.
  std::vector<std::pair<std::u16string, std::u16string>> Texts() const {
    std::vector<std::pair<std::u16string, std::u16string>> values;
    for (DWORD index = 0; key_; ++index) {
      char16_t name[256];
      DWORD length = 256;
      if (RegEnumValueW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (auto text = Text(name)) values.emplace_back(name, *text);
    }
    return values;
  }

 private:
  HKEY key_ = nullptr;
};

void CopyTool(const fs::path& from, const std::u16string& folder, const std::u16string& file) {
  auto host = qv::HostPathAsSpelled(folder + file);
  if (!host) qvhost::FailWithError("the folder " + qv::Utf16ToUtf8(folder), GetLastError());
  std::error_code error;
  fs::create_directories(host->parent_path(), error);
  if (!error) fs::copy_file(from / qv::Utf16ToUtf8(file), *host, fs::copy_options::overwrite_existing, error);
  if (error) throw qvhost::CommandError{"cannot copy " + qv::Utf16ToUtf8(file) + ": " + error.message()};
}

// A "PRINTERS" value registers a name when its name holds "TYPE_" with a decimal digit as its sixth
// character, and its data hold the name in double quotes, not at the very start.
bool Registers(const std::u16string& valueName, const std::u16string& data, const std::u16string& name) {
  if (name.empty() || valueName.find(u"TYPE_") == std::u16string::npos || valueName.size() < 6 ||
      valueName[5] < u'0' || valueName[5] > u'9')
    return false;
  std::size_t at = data.find(name);
  return at != std::u16string::npos && at > 0 && data[at - 1] == u'"' && at + name.size() < data.size() &&
         data[at + name.size()] == u'"';
}

bool IsRegisteredForMarking(const std::u16string& name) {
  Key printers(HKEY_LOCAL_MACHINE, kMarkingPrintersKey, false);
  for (const auto& [valueName, data] : printers.Texts())
    if (Registers(valueName, data, name)) return true;
  return false;
}

struct PrinterNames {
  std::u16string printer, driver;
};

PrinterNames NamesOf(const std::string& printer) {
  qvhost::Printer p(printer, PRINTER_ACCESS_USE);
  DWORD needed = 0;
  GetPrinterW(p.get(), 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (!needed || !GetPrinterW(p.get(), 2, buffer.data(), needed, &needed))
    qvhost::FailWithError("printer \"" + qvhost::Field(printer) + "\"", GetLastError());
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  return {info->pPrinterName, info->pDriverName};
}

void RegisterPrinterForMarking(const std::string& printer) {
  PrinterNames names = NamesOf(printer);
  std::u16string data = u"QV";
  for (const auto& name : {names.driver, names.printer})
    if (!IsRegisteredForMarking(name) && data.find(u"\"" + name + u"\"") == std::u16string::npos)
      data += u" \"" + name + u"\"";
  if (data == u"QV") return;
  Key printers(HKEY_LOCAL_MACHINE, kMarkingPrintersKey, true);
  auto existing = printers.Texts();
  for (int n = 1;; ++n) {
    std::u16string valueName = u"TYPE_" + qv::Utf8ToUtf16(std::to_string(n));
    if (std::none_of(existing.begin(), existing.end(), [&](const auto& v) { return v.first == valueName; })) {
      printers.Set(valueName, data);
      return;
    }
  }
}

void Install(const std::string& which, const std::string& printer) {
  fs::path tools = BuiltTools();
  bool all = which == "all";
  if (all || which == "marking") {
    CopyTool(tools, kMarkingFolder, u"qvkrw.dll");
    Key(HKEY_LOCAL_MACHINE, kMarkingKey, true).Set(kMarkingPathValue, kMarkingFolder + u"qvkrw.dll");
    if (!printer.empty()) RegisterPrinterForMarking(printer);
  }
  if (all || which == "monitor") {
    CopyTool(tools, kMonitorFolder, kMonitorLibrary);
    Key(HKEY_CURRENT_USER, kTallyglassKey, true).Set(kTallyglassValue, kMonitorFolder);
  }
  if (all || which == "accounting") {
    CopyTool(tools, kAccountingFolder, u"qvacct.dll");
    Key server(HKEY_LOCAL_MACHINE, ClassKey(), true);
    server.Set(u"", kAccountingFolder + u"qvacct.dll");
    server.Set(u"ThreadingModel", u"Apartment");
  }
}

// Where the job monitor's client library is: the folder of the tool's registry value (a file's
// folder when it names a file), HKCU first.
std::optional<std::u16string> MonitorLibrary() {
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    auto folder = Key(root, kTallyglassKey, false).Text(kTallyglassValue);
    if (!folder || folder->empty()) continue;
    auto host = qv::HostPathFromWindows(*folder);
    if (!host) continue;
    std::u16string path = *folder;
    if (fs::is_regular_file(*host)) path = path.substr(0, path.rfind(u'\\') + 1);
    if (path.back() != u'\\') path += u'\\';
    return path + kMonitorLibrary;
  }
  return std::nullopt;
}

std::optional<std::u16string> MarkingLibrary() { return Key(HKEY_LOCAL_MACHINE, kMarkingKey, false).Text(kMarkingPathValue); }

std::optional<std::u16string> AccountingServer() { return Key(HKEY_LOCAL_MACHINE, ClassKey(), false).Text(u""); }

void List() {
  const std::pair<const char*, std::optional<std::u16string>> tools[] = {
      {"marking", MarkingLibrary()}, {"monitor", MonitorLibrary()}, {"accounting", AccountingServer()}};
  for (const auto& [name, path] : tools)
    std::cout << name << '\t' << (path ? qvhost::Field(*path) : std::string("not installed")) << '\n';
}

// One check: prints its steps and remembers the first failure.
class Check {
 public:
  explicit Check(const char* name) : name_(name) {}
  ~Check() {
    if (module_) FreeLibrary(module_);
  }
  Check(const Check&) = delete;
  Check& operator=(const Check&) = delete;

  bool Failed() const { return !failedAt_.empty(); }
  // Prints a step; `ok` false makes it the failure.
  bool Step(const std::string& entry, const std::string& result, bool ok) {
    if (Failed()) return false;
    std::cout << name_ << '\t' << entry << '\t' << result << '\n';
    if (!ok) failedAt_ = entry;
    return ok;
  }
  bool Step(const std::string& entry, std::int64_t result, bool ok) { return Step(entry, std::to_string(result), ok); }

  bool Load(const std::optional<std::u16string>& path, const std::string& from) {
    if (!path) return Step(from, "not found", false);
    module_ = LoadLibraryExW(path->c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return Step("LoadLibrary", qvhost::Field(*path) + (module_ ? "" : " (error " + std::to_string(GetLastError()) + ")"),
                module_ != nullptr);
  }
  template <class Proc>
  Proc Find(const char* entry) {
    if (Failed() || !module_) return nullptr;
    auto proc = reinterpret_cast<Proc>(GetProcAddress(module_, entry));
    if (!proc) Step(entry, "not found (error " + std::to_string(GetLastError()) + ")", false);
    return proc;
  }
  // Prints the outcome; false when the check failed.
  bool Finish() {
    if (!Failed()) {
      std::cout << name_ << " ok\n";
      return true;
    }
    std::cout << name_ << " failed at " << failedAt_ << Reason() << '\n';
    return false;
  }

 private:
  // The reason the library recorded with the failed call ("problem=..."), if any.
  std::string Reason() const {
    auto calls = qv::ProcessLoggedCalls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      if (it->function != failedAt_ || it->texts.size() < 2) continue;
      std::string arguments = qv::Utf16ToUtf8(it->texts[1]);
      std::size_t at = arguments.find("problem=");
      return at == std::string::npos ? std::string() : ": " + arguments.substr(at + 8);
    }
    return {};
  }
  const char* name_;
  std::string failedAt_;
  HMODULE module_ = nullptr;
};

// The printer named, else the only one installed, else none.
std::string OnlyPrinter(const std::string& named) {
  if (!named.empty()) return named;
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  if (needed && EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &count) && count == 1)
    return qv::Utf16ToUtf8(reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data())->pPrinterName);
  return {};
}

// The printer whose description a check reads.
std::string PrinterFor(const std::string& named) {
  std::string printer = OnlyPrinter(named);
  if (printer.empty()) throw qvhost::CommandError{"name the printer with --printer"};
  return printer;
}

// A library the printer's description names: the driver folder and the keyword's value.
std::optional<std::u16string> DescribedLibrary(const std::string& printer, const char* keyword) {
  qvhost::PrinterDescription description(printer);
  CDXDAccess access(description.Get());
  DxdNodeHandle node;
  std::string value;
  if (!access.FindNode(nullptr, keyword, 0, &node)) return std::nullopt;
  access.GetNodeValue(&node, value);
  if (value.empty()) return std::nullopt;
  qvhost::Printer p(printer, PRINTER_ACCESS_USE);
  DWORD needed = 0;
  GetPrinterDriverW(p.get(), nullptr, 3, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (!needed || !GetPrinterDriverW(p.get(), nullptr, 3, buffer.data(), needed, &needed)) return std::nullopt;
  std::u16string dataFile = reinterpret_cast<const DRIVER_INFO_3W*>(buffer.data())->pDataFile;
  return dataFile.substr(0, dataFile.rfind(u'\\') + 1) + qv::Utf8ToUtf16(value);
}

std::string DescribedText(const std::string& printer, const char* keyword) {
  qvhost::PrinterDescription description(printer);
  CDXDAccess access(description.Get());
  DxdNodeHandle node;
  std::string value;
  if (access.FindNode(nullptr, keyword, 0, &node)) access.GetNodeValue(&node, value);
  return value;
}

bool CheckColour(const std::string& printer) {
  Check c("colour");
  if (c.Load(DescribedLibrary(printer, "*RMTavIFDLL:"), "*RMTavIFDLL:")) {
    auto load = c.Find<TavLoadTAV32Proc>("TAV_LoadTAV32");
    auto release = c.Find<TavFreeTAV32Proc>("TAV_FreeTAV32");
    auto begin = c.Find<TavCreateParamBegin32Proc>("TAV_CreateParam_Begin32");
    auto param = c.Find<TavCreateParam32Proc>("TAV_CreateParam32");
    auto end = c.Find<TavCreateParamEnd32Proc>("TAV_CreateParam_End32");
    auto remove = c.Find<TavDeleteParam32Proc>("TAV_DeleteParam32");
    auto convert = c.Find<TavColorConvert32Proc>("TAV_ColorConvert32");
    auto engine = DescribedLibrary(printer, "*RMTavDLL:");
    if (!c.Failed() && c.Step("*RMTavDLL:", engine ? qvhost::Field(*engine) : "not found", engine.has_value())) {
      DWORD h = load(engine->c_str());
      BYTE pixels[6] = {0, 0, 255, 255, 0, 0}, out[6] = {};
      c.Step("TAV_LoadTAV32", h, h != 0) && c.Step("TAV_CreateParam_Begin32", begin(h, kTavPerceptual), true) &&
          c.Step("TAV_CreateParam32", param(h, pixels, 2, 1), true);
      if (!c.Failed()) {
        INT ended = end(h);
        c.Step("TAV_CreateParam_End32", ended, ended == 0) &&
            c.Step("TAV_ColorConvert32", convert(h, pixels, out, 2, 1), true) &&
            c.Step("TAV_DeleteParam32", remove(h), true);
      }
      if (h) c.Step("TAV_FreeTAV32", release(h), true);
    }
  }
  return c.Finish();
}

// A step whose result must be `good`.
void Expect(Check& check, const char* entry, std::int64_t result, std::int64_t good) {
  check.Step(entry, result, result == good);
}

bool CheckCompression(const std::string& printer) {
  Check c("compression");
  if (c.Load(DescribedLibrary(printer, "*RMMMRDLL:"), "*RMMMRDLL:")) {
    auto load = c.Find<QvcmpLoadCompressProc>("qvcmp_LoadCompress");
    auto init = c.Find<QvcmpInitBitmapProc>("qvcmp_InitBitmap");
    auto compress = c.Find<QvcmpCompressBitmapProc>("qvcmp_CompressBitmap");
    auto get = c.Find<QvcmpGetBitmapProc>("qvcmp_GetBitmap");
    auto finish = c.Find<QvcmpFinishBitmapProc>("qvcmp_FinishBitmap");
    auto release = c.Find<QvcmpFreeCompressProc>("qvcmp_FreeCompress");
    if (!c.Failed()) {
      DWORD h = load();
      BYTE bitmap[16] = {};
      DWORD size = 0;
      if (c.Step("qvcmp_LoadCompress", h, h != 0)) {
        Expect(c, "qvcmp_InitBitmap", init(h, kQvcmpModePackBits, 64, 2, 8), 0);
        if (!c.Failed()) Expect(c, "qvcmp_CompressBitmap", compress(h, bitmap, 2, &size), 0);
        if (!c.Failed()) Expect(c, "qvcmp_GetBitmap", get(h, bitmap), 0);
        if (!c.Failed()) Expect(c, "qvcmp_FinishBitmap", finish(h), 0);
        if (!c.Failed()) Expect(c, "qvcmp_FreeCompress", release(h), 0);
      }
    }
  }
  return c.Finish();
}

bool Answered(INT code) { return code == kAdcOk || code == kAdcAlsoOk; }

bool CheckAdc(const std::string& printer) {
  Check c("adc");
  if (c.Load(DescribedLibrary(printer, "*DriverADCDLL:"), "*DriverADCDLL:")) {
    auto open = c.Find<QvzadcOpenDeviceProc>("QVZADC_OpenDevice");
    auto close = c.Find<QvzadcCloseDeviceProc>("QVZADC_CloseDevice");
    auto select = c.Find<QvzadcSelectDeviceProc>("QVZADC_SelectDevice");
    auto setAttribute = c.Find<QvzadcSetAttributeProc>("QVZADC_SetAttribute");
    auto boolean = c.Find<QvzadcGetValueBooleanProc>("QVZADC_GetValueBoolean");
    auto integer = c.Find<QvzadcGetValueIntegerProc>("QVZADC_GetValueInteger");
    auto text = c.Find<QvzadcGetValueStringProc>("QVZADC_GetValueString");
    auto trays = c.Find<QvzadcGetNumberOfInputTrayInfoProc>("QVZADC_GetNumberOfInputTrayInfo");
    auto tray = c.Find<QvzadcGetInputTrayInfoProc>("QVZADC_GetInputTrayInfo");
    (void)boolean;
    (void)integer;
    if (!c.Failed()) {
      PrinterNames names = NamesOf(printer);
      auto narrow = [](const std::u16string& s) { return qv::WideToMultiByte(CP_ACP, s).value_or(""); };
      std::string resources = DescribedText(printer, "*AddResoDLL:"), device = DescribedText(printer, "*DeviceDLL:");
      std::string objectId = DescribedText(printer, "*SysObjectID:");
      DWORD h = open(resources.c_str(), device.c_str(), 0);
      if (c.Step("QVZADC_OpenDevice", h, h != 0)) {
        WORD mode = 1;
        Expect(c, "QVZADC_SetAttribute", setAttribute(h, "_QVZADC_Mode", &mode), kAdcOk);
        INT code = c.Failed() ? 0 : select(h, nullptr, "", narrow(names.driver).c_str(), objectId.c_str());
        c.Step("QVZADC_SelectDevice", code, Answered(code));
        char address[kAdcAddressBytes] = {};
        if (!c.Failed()) {
          code = text(h, "_QVZADC_NetworkAddress", 0, address);
          c.Step("QVZADC_GetValueString", std::to_string(code) + " " + address, Answered(code));
        }
        WORD count = 0;
        if (!c.Failed()) {
          code = trays(h, &count);
          c.Step("QVZADC_GetNumberOfInputTrayInfo", std::to_string(code) + " " + std::to_string(count), Answered(code));
        }
        BYTE record[kAdcTrayRecordSize];
        for (WORD i = 0; i < count && !c.Failed(); ++i) {
          code = tray(h, i, record);
          c.Step("QVZADC_GetInputTrayInfo", code, Answered(code));
        }
        c.Step("QVZADC_CloseDevice", close(h), true);
      }
    }
  }
  return c.Finish();
}

bool CheckFax(const std::string& printer) {
  Check c("fax");
  if (c.Load(DescribedLibrary(printer, "*DFaxDLL:"), "*DFaxDLL:")) {
    auto help = c.Find<SetHelpFaxProc>("SetHelpFax");
    auto phonebook = c.Find<UiPhonebookProc>("uiPhonebook");
    auto start = c.Find<StartDocFaxProc>("StartDocFax");
    auto startEx = c.Find<StartDocFaxExProc>("StartDocFaxEx");
    auto release = c.Find<FreeAllocatedMemoryFaxProc>("FreeAllocatedMemory_Fax");
    if (!c.Failed()) {
      std::vector<char16_t> text(kFaxTextBufferBytes / 2);
      BYTE record[kFaxSendInfoSize] = {};
      (void)start;
      Expect(c, "SetHelpFax", help(u""), 1);
      if (!c.Failed()) Expect(c, "uiPhonebook", phonebook(nullptr, u"Software\\QV\\Phonebook"), 1);
      INT result = c.Failed() ? 0 : startEx(0, nullptr, text.data(), 0x24, nullptr, record);
      // 0 is the user's cancel, an answer as good as a send.
      if (c.Step("StartDocFaxEx", result, result == 0 || result == 1) && result == 1)
        Expect(c, "FreeAllocatedMemory_Fax", release(record), 1);
    }
  }
  return c.Finish();
}

bool CheckOwner(const std::string& printer) {
  Check c("owner");
  if (c.Load(DescribedLibrary(printer, "*DHDLL:"), "*DHDLL:")) {
    auto valid = c.Find<DHIsValidJobOwnerStringCodeAndLengthWProc>("DHIsValidJobOwnerStringCodeAndLengthW");
    auto fromInput = c.Find<DHGetQJCLStringOfJobOwnerFromInputWProc>("DHGetQJCLStringOfJobOwnerFromInputW");
    auto fromUser =
        c.Find<DHGetQJCLStringOfJobOwnerStringFromUserHostNameProc>("DHGetQJCLStringOfJobOwnerStringFromUserHostName");
    auto address = c.Find<DHGetQJCLStringOfHostAddressProc>("DHGetQJCLStringOfHostAddress");
    auto nup = c.Find<DHGetQJCLStringOfNupProc>("DHGetQJCLStringOfNup");
    if (!c.Failed()) {
      char buffer[256] = {};
      DWORD size = sizeof buffer, length = 0;
      auto withText = [&](BOOL ok) { return std::to_string(ok) + (ok ? std::string(" ") + buffer : std::string()); };
      BOOL ok = valid(5, u"User");
      c.Step("DHIsValidJobOwnerStringCodeAndLengthW", ok, ok == TRUE);
      if (!c.Failed()) {
        ok = fromInput(5, u"User", 1, 0, buffer, &size, &length);
        c.Step("DHGetQJCLStringOfJobOwnerFromInputW", withText(ok), ok == TRUE);
      }
      if (!c.Failed()) {
        size = sizeof buffer;
        ok = fromUser(5, 1, 0, buffer, &size, &length);
        c.Step("DHGetQJCLStringOfJobOwnerStringFromUserHostName", withText(ok), ok == TRUE);
      }
      if (!c.Failed()) {
        size = sizeof buffer;
        length = 0;
        ok = address(buffer, &size, &length);
        c.Step("DHGetQJCLStringOfHostAddress", withText(ok), ok == TRUE);
      }
      if (!c.Failed()) {
        size = sizeof buffer;
        ok = nup(2, buffer, &size);
        c.Step("DHGetQJCLStringOfNup", withText(ok), ok == TRUE);
      }
    }
  }
  return c.Finish();
}

bool CheckMarking(const std::string& named) {
  Check c("marking");
  PrinterNames names;
  if (!named.empty()) {
    names = NamesOf(named);
    bool registered = IsRegisteredForMarking(names.driver) && IsRegisteredForMarking(names.printer);
    c.Step("PRINTERS", registered ? "registered" : "not registered", registered);
  }
  if (!c.Failed() && c.Load(MarkingLibrary(), "DRVIFInstallPath")) {
    auto create = c.Find<QvkrwCreateHandleProc>("QVKRW_CreateHandle");
    auto release = c.Find<QvkrwReleaseHandleProc>("QVKRW_ReleaseHandle");
    auto count = c.Find<QvkrwGetNumOfIDsProc>("QVKRW_GetNumOfIDs");
    auto ids = c.Find<QvkrwGetIDListProc>("QVKRW_GetIDList");
    auto setDriver = c.Find<QvkrwSetDriverSettingsProc>("QVKRW_SetDriverSettings");
    auto setSettings = c.Find<QvkrwSetKRWSettingsProc>("QVKRW_SetKRWSettings");
    auto conflict = c.Find<QvkrwCheckConflictProc>("QVKRW_CheckConflict");
    auto outputs = c.Find<QvkrwGetNumOfOutputsProc>("QVKRW_GetNumOfOutputs");
    auto jobInfo = c.Find<QvkrwSetJobInfoProc>("QVKRW_SetJobInfo");
    auto add = c.Find<QvkrwAddKRProc>("QVKRW_AddKR");
    if (!c.Failed()) {
      auto ansi = [](const std::u16string& s) { return qv::WideToMultiByte(CP_ACP, s).value_or(""); };
      DWORD h = create(ansi(names.printer).c_str(), ansi(names.driver).c_str(), "BRIVO", 0);
      if (c.Step("QVKRW_CreateHandle", h, h != 0)) {
        INT n = count(h);
        c.Step("QVKRW_GetNumOfIDs", n, n >= 0);
        std::vector<KrwIdRecord> records(static_cast<std::size_t>(std::max(n, 0)), KrwIdRecord{12, 0, 0, 0});
        if (!c.Failed()) Expect(c, "QVKRW_GetIDList", ids(h, records.data()), 1);
        if (!c.Failed()) Expect(c, "QVKRW_SetDriverSettings", setDriver(h, records.data()), 1);
        if (!c.Failed()) Expect(c, "QVKRW_SetKRWSettings", setSettings(h, nullptr, 0, nullptr, 0), 1);
        if (!c.Failed()) {
          INT answer = conflict(h, records.data(), nullptr, 0, nullptr);
          c.Step("QVKRW_CheckConflict", answer, answer == 0 || answer == 1);
        }
        INT outputCount = c.Failed() ? 0 : outputs(h);
        if (!c.Failed()) c.Step("QVKRW_GetNumOfOutputs", outputCount, outputCount >= 1);
        BYTE info[kKrwJobInfoSize] = {};
        info[0] = kKrwJobInfoSize & 0xFF;
        info[1] = kKrwJobInfoSize >> 8;
        if (!c.Failed()) Expect(c, "QVKRW_SetJobInfo", jobInfo(h, info), 1);
        if (!c.Failed()) {
          WCHAR temp[qv::kMaxPath] = {};
          DWORD length = GetTempPathW(qv::kMaxPath, temp);
          std::u16string folder(temp, length);
          auto host = qv::HostPathAsSpelled(folder + u"qvkrw_check.txt");
          if (host) {
            fs::create_directories(host->parent_path());
            std::ofstream(*host, std::ios::binary) << "@PJL JOB\nline two\nline three\n";
          }
          std::string source = ansi(folder + u"qvkrw_check.txt"), target = ansi(folder + u"qvkrw_check.out");
          Expect(c, "QVKRW_AddKR", add(h, source.c_str(), target.c_str(), nullptr, 1), 1);
          std::error_code ignored;
          if (host) {
            fs::remove(*host, ignored);
            fs::remove(host->parent_path() / "qvkrw_check.out", ignored);
          }
        }
        c.Step("QVKRW_ReleaseHandle", release(h), true);
      }
    }
  }
  return c.Finish();
}

bool CheckMonitor() {
  Check c("monitor");
  if (c.Load(MonitorLibrary(), "InstallDir")) {
    auto setLog = c.Find<DorrikSetLogMethodWProc>("Dorrik_SetLogMethodW");
    auto init = c.Find<DorrikInitProc>("Dorrik_Init");
    auto uninit = c.Find<DorrikUninitProc>("Dorrik_Uninit");
    auto client = c.Find<DorrikGetClientIdWProc>("Dorrik_GetClientIdW");
    auto jobId = c.Find<DorrikGetJobIdWProc>("Dorrik_GetJobIdW");
    auto set = c.Find<DorrikSetWProc>("Dorrik_SetW");
    auto send = c.Find<DorrikSendProc>("Dorrik_Send");
    if (!c.Failed()) {
      setLog(nullptr);
      DWORD context = init(1);
      if (c.Step("Dorrik_Init", context, context != 0)) {
        LPCWSTR id = client(context);
        c.Step("Dorrik_GetClientIdW", id ? qvhost::Field(std::u16string(id)) : "null", id != nullptr);
        char16_t job[65] = {};
        if (!c.Failed()) {
          BOOL ok = jobId(context, job, 65);
          c.Step("Dorrik_GetJobIdW", std::to_string(ok) + " " + qvhost::Field(std::u16string(job)), ok == TRUE);
        }
        std::vector<BYTE> a(kDorrikRecordASize), b(kDorrikRecordBSize);
        auto put32 = [](std::vector<BYTE>& r, std::size_t at, std::uint32_t v) { std::memcpy(r.data() + at, &v, 4); };
        put32(a, 0, kDorrikRecordASize);
        put32(b, 0, kDorrikRecordBSize);
        std::memcpy(b.data() + kDorrikBJobId, job, std::char_traits<char16_t>::length(job) * 2);
        std::memcpy(b.data() + kDorrikBDocument, u"check", 10);
        std::uint32_t token = qv::TokenOf(b.data());
        put32(a, kDorrikARecordB, token);
        if (!c.Failed()) Expect(c, "Dorrik_SetW", set(context, a.data()), TRUE);
        if (!c.Failed()) Expect(c, "Dorrik_Send", send(context), TRUE);
        qv::ReleaseToken(token);
        c.Step("Dorrik_Uninit", uninit(context), true);
      }
    }
  }
  return c.Finish();
}

std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

bool CheckAccounting() {
  Check c("accounting");
  auto server = AccountingServer();
  if (!c.Step("InprocServer32", server ? qvhost::Field(*server) : "not registered", server.has_value()))
    return c.Finish();
  CoInitialize(nullptr);
  IAccountTool* tool = nullptr;
  HRESULT hr = CoCreateInstance(kAccountToolClass, nullptr, CLSCTX_INPROC_SERVER, kAccountToolInterface,
                                reinterpret_cast<void**>(&tool));
  auto step = [&](const char* entry, HRESULT result, bool ok) { return c.Step(entry, Hex(result), ok); };
  if (step("CoCreateInstance", hr, hr == S_OK && tool)) {
    hr = tool->SetPrinterNumber(0);
    step("SetPrinterNumber", hr, hr == S_OK) && (hr = tool->Reserved(), step("Reserved", hr, hr == E_NOTIMPL));
    static const char kRules[] = "CodeRange=0x20-0x7e\0ValidLength=1-32\0NullValid=False\0";
    if (!c.Failed()) {
      hr = tool->SetFieldRules("UserID", kRules);
      step("SetFieldRules", hr, hr == S_OK);
    }
    char answer[kAccountAnswerBytes] = {};
    if (!c.Failed()) {
      hr = tool->Ask(nullptr, "UserID", answer);
      step("Ask", hr, hr == S_OK || hr == S_FALSE);
    }
    tool->Release();
  }
  CoUninitialize();
  return c.Finish();
}

struct ToolArgs {
  std::string what = "all";
  std::string printer;
};

const std::vector<std::string> kChecks = {"colour", "compression", "adc",     "fax",
                                          "owner",  "marking",     "monitor", "accounting"};

void RunChecks(const ToolArgs& args) {
  bool all = args.what == "all";
  int failed = 0;
  // The driver's libraries need a printer; the tools only a name to look for.
  auto printer = [&] { return PrinterFor(args.printer); };
  if (all || args.what == "colour") failed += CheckColour(printer()) ? 0 : 1;
  if (all || args.what == "compression") failed += CheckCompression(printer()) ? 0 : 1;
  if (all || args.what == "adc") failed += CheckAdc(printer()) ? 0 : 1;
  if (all || args.what == "fax") failed += CheckFax(printer()) ? 0 : 1;
  if (all || args.what == "owner") failed += CheckOwner(printer()) ? 0 : 1;
  if (all || args.what == "marking") failed += CheckMarking(OnlyPrinter(args.printer)) ? 0 : 1;
  if (all || args.what == "monitor") failed += CheckMonitor() ? 0 : 1;
  if (all || args.what == "accounting") failed += CheckAccounting() ? 0 : 1;
  if (failed) throw qvhost::CommandError{std::to_string(failed) + (failed == 1 ? " check" : " checks") + " failed"};
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* machine = qvhost::Subcommand(app, "machine", "machine root and its knobs");
  auto* tools = machine->add_subcommand("tools", "the outside tools a machine may have, and checks of every outside library")
                    ->require_subcommand(1);
  static ToolArgs args;
  auto* install = tools->add_subcommand("install", "copy tools under C:\\Program Files\\KORVANEL and register them");
  install->add_option("tool", args.what, "marking, monitor, accounting or all")
      ->required()
      ->check(CLI::IsMember({"marking", "monitor", "accounting", "all"}));
  install->add_option("--printer", args.printer, "a printer the security-marking library accepts");
  install->callback([] { Install(args.what, args.printer); });
  tools->add_subcommand("list", "each tool and where the registry finds it")->callback(List);
  auto* check = tools->add_subcommand("check", "load each library as its users do and run a few of its entries");
  std::vector<std::string> choices = kChecks;
  choices.push_back("all");
  check->add_option("library", args.what, "colour, compression, adc, fax, owner, marking, monitor, accounting or all")
      ->check(CLI::IsMember(choices));
  check->add_option("--printer", args.printer, "the printer whose description names the libraries");
  check->callback([] { RunChecks(args); });
});

}  // namespace
