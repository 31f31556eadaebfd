// machine tools install marking|monitor|accounting|all [--printer NAME] | list |
// check [colour|compression|adc|fax|owner|marking|monitor|accounting|all] [--printer NAME]
//
// `install` copies the outside tools a machine may have on its own (the security-marking library,
// the job-monitor client and the accounting tool, built into samples/tools beside qvhost's build
// folder) under C:\Program Files\KORVANEL and writes the registry keys their users look for (the
// job monitor for both monitors, Tallyglass and Relayfort); the security-marking library registers
// the printer named with --printer, else the only printer installed (its driver name and its own
// name). `list` prints "TOOL<TAB>PATH" for each tool found through the registry, or
// "TOOL<TAB>not installed". `check` loads each library by the name the printer's description or
// the registry gives, runs a short sequence of its entries, each answer held to what the entry
// promises, and prints "NAME<TAB>ENTRY<TAB>RESULT" lines, then "NAME ok" or "NAME failed at ENTRY"
// (with the library's reason when it gave one); the status is 1 when any check failed. Every call
// also lands in `qvhost calls list`.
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
#include "platform/kernel/proc_faults.h"
#include "platform/kernel/system_folders.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/call_log.h"
#include "platform/machine/machine.h"
#include "platform/outside/dorrik/dorrik.h"
#include "platform/outside/packbits/packbits.h"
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
#include "ui/docevents/jobdata/krw_handler.h"

// After the platform headers: it defines TRUE and FALSE as macros when they are not.
#include <lcms2.h>

namespace {

using namespace qv::outside;
namespace fs = std::filesystem;

// Root of the three tool folders. Each folder below ends in a backslash, because Install and
// CopyTool append a file name directly, as in kMarkingFolder + "qvkrw.dll".
constexpr const char16_t* kToolsFolder = u"C:\\Program Files\\KORVANEL";
const std::u16string kMarkingFolder = std::u16string(kToolsFolder) + u"\\Sigmark Basic\\";
const std::u16string kMonitorFolder = std::u16string(kToolsFolder) + u"\\Tallyglass\\";
const std::u16string kAccountingFolder = std::u16string(kToolsFolder) + u"\\Accounting\\";

// Built in one place so that Install, which writes the server's path under HKLM, and
// AccountingServer, which reads it back, use the same key.
std::u16string ClassKey() {
  return u"SOFTWARE\\Classes\\CLSID\\" + qv::GuidToString(kAccountToolClass) + u"\\InprocServer32";
}

// The folder the tools were built into: samples/tools of the build folder that holds qvhost.
fs::path BuiltTools() {
  // The link's error is not tested until after the path is built: a failed read gives an empty
  // path, and the test of `error` below rejects it before the relative "samples/tools" could be
  // taken for a real folder.
  std::error_code error;
  fs::path self = fs::read_symlink("/proc/self/exe", error);
  // Two parents up from the executable, then down: /b/host/qvhost gives /b, then /b/samples/tools.
  fs::path tools = self.parent_path().parent_path() / "samples" / "tools";
  if (error || !fs::is_directory(tools))
    throw qvhost::CommandError{"the built tools are not in " + tools.string() + " (build the target qv_outside_tools)"};
  return tools;
}

// A registry key opened or created, closed when it goes.
class Key {
 public:
  // With `create` a failure is reported at once. Without it a missing key is an ordinary answer:
  // the object stays empty, and Text and Texts then report no values, so callers can look a value
  // up in one expression without testing the key first.
  Key(HKEY root, const std::u16string& path, bool create) {
    // Writers ask for full access because they set and delete values. Readers ask for KEY_READ
    // alone, so `list` and the lookups need no right to change the key.
    LSTATUS rc = create ? RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr)
                        : RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key_);
    if (rc != ERROR_SUCCESS) {
      // A null handle is the mark of an empty Key, which the destructor, Text and Texts all test.
      key_ = nullptr;
      if (create) qvhost::FailWithError("registry key " + qv::Utf16ToUtf8(path), static_cast<DWORD>(rc));
    }
  }
  ~Key() {
    if (key_) RegCloseKey(key_);
  }
  // The object owns its handle, and a copy would close the same handle a second time.
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }

  // Writes a REG_SZ value. An empty name means the key's default value, which is where COM expects
  // the path of an in-process server. The size is in bytes and counts the terminating null: "ab"
  // is stored as (2 + 1) * 2 = 6 bytes.
  void Set(const std::u16string& name, const std::u16string& text) {
    LSTATUS rc = RegSetValueExW(key_, name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                                reinterpret_cast<const BYTE*>(text.c_str()), static_cast<DWORD>((text.size() + 1) * 2));
    if (rc != ERROR_SUCCESS) qvhost::FailWithError("registry value " + qv::Utf16ToUtf8(name), static_cast<DWORD>(rc));
  }
  // Reads in two calls, the first for type and size, the second for the data. An empty Key, a
  // missing value, a type other than REG_SZ and a value that outgrew the buffer between the calls
  // all give nullopt. A value that holds an empty string gives an empty string, which callers must
  // tell apart from nullopt.
  std::optional<std::u16string> Text(const std::u16string& name) const {
    if (!key_) return std::nullopt;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key_, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ)
      return std::nullopt;
    // One unit more than the stored size, zero-filled, because a registry string may have been
    // stored without its terminator. A 6-byte value gets 4 units, so the length search below finds
    // a null in either case.
    std::u16string text(size / 2 + 1, u'\0');
    size = static_cast<DWORD>(text.size() * 2);
    if (RegQueryValueExW(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS)
      return std::nullopt;
    // Drops the padding and the stored terminator, so that the result can be compared and joined
    // like any other string.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    return text;
  }
  // Every REG_SZ value as name and text.
  std::vector<std::pair<std::u16string, std::u16string>> Texts() const {
    std::vector<std::pair<std::u16string, std::u16string>> values;
    for (DWORD index = 0; key_; ++index) {
      char16_t name[256];
      // Set afresh on each turn, because RegEnumValueW replaces the capacity with the length of
      // the name it returned.
      DWORD length = 256;
      if (RegEnumValueW(key_, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      // The data are read through Text, so values of other types are left out while the index
      // still moves past them.
      if (auto text = Text(name)) values.emplace_back(name, *text);
    }
    return values;
  }

 private:
  HKEY key_ = nullptr;
};

// Copies one file under the same name, translating the Windows folder to the host path behind it.
// Missing folders are created and an older copy is overwritten, so installing again refreshes the
// tool.
void CopyTool(const fs::path& from, const std::u16string& folder, const std::u16string& file) {
  auto host = qv::HostPathAsSpelled(folder + file);
  if (!host) qvhost::FailWithError("the folder " + qv::Utf16ToUtf8(folder), GetLastError());
  std::error_code error;
  fs::create_directories(host->parent_path(), error);
  // Runs only if the folder could be made, so `error` still holds the first failure when it is
  // reported.
  if (!error) fs::copy_file(from / qv::Utf16ToUtf8(file), *host, fs::copy_options::overwrite_existing, error);
  if (error) throw qvhost::CommandError{"cannot copy " + qv::Utf16ToUtf8(file) + ": " + error.message()};
}

struct PrinterNames {
  std::u16string printer, driver;
};

// Asks for the buffer size first, then for the data. If the size call yields 0, the second call is
// skipped and the last error is reported.
PrinterNames NamesOf(const std::string& printer) {
  qvhost::Printer p(printer, PRINTER_ACCESS_USE);
  DWORD needed = 0;
  GetPrinterW(p.get(), 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (!needed || !GetPrinterW(p.get(), 2, buffer.data(), needed, &needed))
    qvhost::FailWithError("printer \"" + qvhost::Field(printer) + "\"", GetLastError());
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.data());
  // The two pointers lead into `buffer`, so the names are copied into strings before it is freed
  // on return.
  return {info->pPrinterName, info->pDriverName};
}

// A name as the security-marking library's users pass it: 8-bit, in the system code page.
std::optional<std::string> Ansi(const std::u16string& text) {
  bool lossy = false;
  auto ansi = qv::WideToMultiByte(CP_ACP, text, &lossy);
  if (!ansi || lossy) return std::nullopt;
  return ansi;
}

// Registered as the driver side (by its driver name) and the render side (by the printer name)
// test it.
bool IsRegisteredForMarking(const std::u16string& name) {
  auto ansi = Ansi(name);
  return ansi && Qvpf::KrwLib_IsPrinterRegistered(*ansi);
}

// Each name not registered yet gets a "PRINTERS" value of its own whose data are the name in
// double quotes, the one form in which its first occurrence is always the quoted one.
void RegisterPrinterForMarking(const std::string& printer) {
  PrinterNames names = NamesOf(printer);
  for (const auto& name : {names.driver, names.printer}) {
    if (!Ansi(name))
      throw qvhost::CommandError{"\"" + qvhost::Field(name) + "\" has no form in the system code page;" +
                                 " the security-marking library cannot register it"};
    if (IsRegisteredForMarking(name)) continue;
    Key printers(HKEY_LOCAL_MACHINE, kMarkingPrintersKey, true);
    // Read again for each name, so that the printer's turn sees the value just written for the
    // driver and picks another number.
    auto existing = printers.Texts();
    std::u16string valueName;
    // Takes the lowest free number: with TYPE_1 and TYPE_3 present the new value is TYPE_2.
    // Existing values are not renumbered or replaced.
    for (int n = 1; valueName.empty(); ++n) {
      std::u16string candidate = u"TYPE_" + qv::Utf8ToUtf16(std::to_string(n));
      if (std::none_of(existing.begin(), existing.end(), [&](const auto& v) { return v.first == candidate; }))
        valueName = candidate;
    }
    printers.Set(valueName, u"\"" + name + u"\"");
    // Asks the library's own test whether the new value works. If not, the value is taken out
    // again before the error is raised, so the failed attempt leaves no entry behind.
    if (!IsRegisteredForMarking(name)) {
      RegDeleteValueW(printers.get(), valueName.c_str());
      throw qvhost::CommandError{"the security-marking library cannot register \"" + qvhost::Field(name) + "\""};
    }
  }
}

// The printer named, else the only one installed, else none.
std::string OnlyPrinter(const std::string& named) {
  if (!named.empty()) return named;
  DWORD needed = 0, count = 0;
  EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  // A size of 0 skips the second call. That call sets `count` again, and the test uses this later
  // value, so the first record is read only when it is the sole one.
  if (needed && EnumPrintersW(PRINTER_ENUM_LOCAL, nullptr, 4, buffer.data(), needed, &needed, &count) && count == 1)
    return qv::Utf16ToUtf8(reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data())->pPrinterName);
  return {};
}

// Where each job monitor looks for its client library's folder.
struct Monitor {
  // Passed to Dorrik_Init, which is how one client library serves both monitors; key and value
  // only locate the library.
  DWORD number;
  const char16_t* key;
  const char16_t* value;
};
// The order matters to List, which reports the first entry's library and turns to the second only
// when the first has none.
constexpr Monitor kMonitors[] = {{1, kTallyglassKey, kTallyglassValue}, {0, kRelayfortKey, kRelayfortValue}};

// Each tool is copied before its registry entries are written, so a failed copy raises its error
// while the registry still says what it said before. With "all" the tools go in order, and an
// error stops the ones after it.
void Install(const std::string& which, const std::string& printer) {
  // Looked up before anything is changed: without the built tools, the command ends with no file
  // copied and no key touched.
  fs::path tools = BuiltTools();
  bool all = which == "all";
  if (all || which == "marking") {
    CopyTool(tools, kMarkingFolder, u"qvkrw.dll");
    // Its profiles (what the library answers) come with it, for the knob standin.qvkrw.profile.
    for (const auto& entry : fs::directory_iterator(tools))
      if (entry.path().extension() == ".profile") CopyTool(tools, kMarkingFolder, entry.path().filename().u16string());
    // The temporary Key closes at the end of the statement, so the value is written and its handle
    // gone before the printer is registered.
    Key(HKEY_LOCAL_MACHINE, kMarkingKey, true).Set(kMarkingPathValue, kMarkingFolder + u"qvkrw.dll");
    if (std::string registered = OnlyPrinter(printer); !registered.empty()) RegisterPrinterForMarking(registered);
  }
  if (all || which == "monitor") {
    CopyTool(tools, kMonitorFolder, kMonitorLibrary);
    // The user's key for the monitor the document events use, the machine's for the other.
    Key(HKEY_CURRENT_USER, kTallyglassKey, true).Set(kTallyglassValue, kMonitorFolder);
    Key(HKEY_LOCAL_MACHINE, kRelayfortKey, true).Set(kRelayfortValue, kMonitorFolder);
  }
  if (all || which == "accounting") {
    CopyTool(tools, kAccountingFolder, u"qvacct.dll");
    Key server(HKEY_LOCAL_MACHINE, ClassKey(), true);
    // The default value of InprocServer32 is the path COM loads. The Apartment model lets COM
    // create the object directly on the single-threaded apartment that CheckAccounting enters.
    server.Set(u"", kAccountingFolder + u"qvacct.dll");
    server.Set(u"ThreadingModel", u"Apartment");
  }
}

// Where a job monitor's client library is: the folder of the monitor's registry value (a file's
// folder when it names a file), HKCU first; a value that names no folder is passed over, as the
// monitor's users pass it over, and kept in `unusable` for the check to name.
struct MonitorLookup {
  std::optional<std::u16string> library;
  std::optional<std::u16string> unusable;
};

// The first root with a usable value wins. If HKCU holds a bad value and HKLM a good one, both
// fields are set, and callers must look at `library` first. If both are bad, `unusable` holds the
// later one, from HKLM.
MonitorLookup FindMonitor(const Monitor& monitor) {
  MonitorLookup found;
  for (HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
    auto path = Key(root, monitor.key, false).Text(monitor.value);
    if (!path) continue;
    auto host = qv::HostPathFromWindows(*path);
    std::error_code error;
    std::size_t slash = path->rfind(u'\\');
    // A value that names a file is cut after its last backslash: "C:\T\x.dll" becomes "C:\T\". A
    // file name without any backslash has no folder to keep, so it drops to the next branch and
    // counts as unusable.
    if (host && fs::is_regular_file(*host, error) && slash != std::u16string::npos) {
      path->resize(slash + 1);
    } else if (!host || !fs::is_directory(*host, error) || path->empty()) {
      found.unusable = *path;
      continue;
    }
    // "C:\T" and "C:\T\" must give the same library path, so the missing backslash is added before
    // the file name is joined.
    if (path->back() != u'\\') *path += u'\\';
    found.library = *path + kMonitorLibrary;
    return found;
  }
  return found;
}

// The value holds the full path of the DLL, unlike the monitors' values, which hold a folder.
std::optional<std::u16string> MarkingLibrary() {
  return Key(HKEY_LOCAL_MACHINE, kMarkingKey, false).Text(kMarkingPathValue);
}

std::optional<std::u16string> AccountingServer() { return Key(HKEY_LOCAL_MACHINE, ClassKey(), false).Text(u""); }

// Reports what the registry says. For the monitor that includes the folder test in FindMonitor,
// while the other two paths are printed without looking for the file.
void List() {
  auto monitor = FindMonitor(kMonitors[0]).library;
  if (!monitor) monitor = FindMonitor(kMonitors[1]).library;
  const std::pair<const char*, std::optional<std::u16string>> tools[] = {
      {"marking", MarkingLibrary()}, {"monitor", monitor}, {"accounting", AccountingServer()}};
  for (const auto& [name, path] : tools)
    std::cout << name << '\t' << (path ? qvhost::Field(*path) : std::string("not installed")) << '\n';
}

// One check: prints its steps and remembers the first failure; a step after it is neither called
// (Run) nor printed.
class Check {
 public:
  // Only the pointer is kept, so the name must outlive the object; the callers pass string
  // literals.
  explicit Check(const char* name) : name_(name) {}
  ~Check() {
    // Libraries stay loaded until the check ends, because the entry pointers from Find lead into
    // them. A check function's last calls and its Finish therefore come before any unload.
    for (HMODULE module : modules_) FreeLibrary(module);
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
  // A step whose result must be `good`; the entry was called whatever came before (a release).
  bool Expect(const std::string& entry, std::int64_t result, std::int64_t good) {
    return Step(entry, result, result == good);
  }
  // A step whose result must be `good`, called only while nothing failed.
  template <class Call>
  bool Run(const std::string& entry, Call call, std::int64_t good) {
    return !Failed() && Expect(entry, static_cast<std::int64_t>(call()), good);
  }

  // The lookup fault knob, which every load is subject to, must parse.
  bool KnobsParse() {
    auto text = qv::Machine::Current().Knob(qv::kFaultGetProcAddressKnob);
    return !text || qv::ParseProcFaults(*text) || Step(qv::kFaultGetProcAddressKnob, "does not parse", false);
  }
  // `from` names the keyword or registry value that should have supplied the path, and is used as
  // the step's name only when `path` is empty.
  bool Load(const std::optional<std::u16string>& path, const std::string& from) {
    if (Failed() || !KnobsParse()) return false;
    if (!path) return Step(from, "not found", false);
    // With this flag the DLLs the library itself needs are looked for in its own folder first,
    // instead of in the folder of qvhost.
    HMODULE module = LoadLibraryExW(path->c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module) modules_.push_back(module);
    return Step("LoadLibrary", qvhost::Field(*path) + (module ? "" : " (error " + std::to_string(GetLastError()) + ")"),
                module != nullptr);
  }
  // An entry of the library loaded last.
  template <class Proc>
  Proc Find(const char* entry) {
    if (Failed() || modules_.empty()) return nullptr;
    // Uses the newest module, which matters when one Check loads twice: CheckMonitors does so, and
    // each monitor's entries must come from its own load.
    auto proc = reinterpret_cast<Proc>(GetProcAddress(modules_.back(), entry));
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
      // Skips the 8 characters of "problem=" and keeps the rest: "size=3 problem=too small" gives
      // ": too small".
      return at == std::string::npos ? std::string() : ": " + arguments.substr(at + 8);
    }
    return {};
  }
  const char* name_;
  // Empty as long as every step has passed.
  std::string failedAt_;
  std::vector<HMODULE> modules_;
};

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
  // The driver folder is taken from the data file's path: "C:\d\p.dat" with the value "x.dll"
  // gives "C:\d\x.dll". Without a backslash rfind gives npos, npos + 1 wraps to 0, and the value
  // stands alone.
  return dataFile.substr(0, dataFile.rfind(u'\\') + 1) + qv::Utf8ToUtf16(value);
}

// Unlike DescribedLibrary this makes no difference between an absent keyword and an empty one:
// both give "", which CheckAdc passes on as it is.
std::string DescribedText(const std::string& printer, const char* keyword) {
  qvhost::PrinterDescription description(printer);
  CDXDAccess access(description.Get());
  DxdNodeHandle node;
  std::string value;
  if (access.FindNode(nullptr, keyword, 0, &node)) access.GetNodeValue(&node, value);
  return value;
}

// Two lowercase digits for each byte, without separators: 200, 120 gives "c878".
std::string Hex(const BYTE* bytes, std::size_t count) {
  std::string text;
  char pair[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
    text += pair;
  }
  return text;
}

// What the colour engine promises for BGR pixels: the sRGB image in the colours of the engine's
// profile, as LittleCMS converts it with the perceptual intent; nullopt when the profile cannot
// be read.
std::optional<std::vector<BYTE>> LittleCmsConversion(const std::u16string& engineFile, const BYTE* pixels,
                                                     std::size_t count) {
  auto host = qv::HostPathFromWindows(engineFile);
  // A path with no host form and a profile that does not open both end in nullopt, before anything
  // else has been allocated.
  cmsHPROFILE engine = host ? cmsOpenProfileFromFile(host->c_str(), "r") : nullptr;
  if (!engine) return std::nullopt;
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      srgb ? cmsCreateTransform(srgb, TYPE_BGR_8, engine, TYPE_BGR_8, INTENT_PERCEPTUAL, 0) : nullptr;
  std::optional<std::vector<BYTE>> converted;
  if (transform) {
    converted.emplace(count * 3);
    cmsDoTransform(transform, pixels, converted->data(), static_cast<cmsUInt32Number>(count));
    cmsDeleteTransform(transform);
  }
  // Reached whether or not the transform could be made, so both profiles are closed on every path
  // from here.
  if (srgb) cmsCloseProfile(srgb);
  cmsCloseProfile(engine);
  return converted;
}

// Follows the library's order: load the engine, begin a parameter set, feed it each image of the
// series, end it, convert, delete the set, free the engine. The conversion has to come after the
// end of the set and before its deletion.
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
    // The engine is a second file from the description. Its path is handed to the first library
    // and is not loaded here, and LittleCMS later opens the same file as a profile.
    auto engine = DescribedLibrary(printer, "*RMTavDLL:");
    if (!c.Failed() && c.Step("*RMTavDLL:", engine ? qvhost::Field(*engine) : "not found", engine.has_value())) {
      DWORD h = load(engine->c_str());
      // A grey image and a colour one: the series needs the conversion, whose bytes must be those
      // LittleCMS gives with the same profiles.
      BYTE grey[6] = {40, 40, 40, 200, 200, 200}, colour[6] = {200, 120, 60, 30, 160, 90}, out[6] = {};
      if (c.Step("TAV_LoadTAV32", h, h != 0)) {
        c.Run(
            "TAV_CreateParam_Begin32", [&] { return begin(h, kTavPerceptual); }, 0);
        c.Run(
            "TAV_CreateParam32", [&] { return param(h, grey, 2, 1); }, 0);
        c.Run(
            "TAV_CreateParam32", [&] { return param(h, colour, 2, 1); }, 0);
        c.Run(
            "TAV_CreateParam_End32", [&] { return end(h); }, 0);
        if (!c.Failed()) {
          // The raw return value and the bytes are printed together, and a mismatch adds the
          // expected bytes, so the output line alone shows which side differs.
          INT converted = convert(h, colour, out, 2, 1);
          auto expected = LittleCmsConversion(*engine, colour, 2);
          bool same = expected && std::equal(expected->begin(), expected->end(), out);
          std::string result = std::to_string(converted) + " " + Hex(out, sizeof out);
          if (!same)
            result += expected ? ", LittleCMS gives " + Hex(expected->data(), expected->size())
                               : ", LittleCMS cannot read the engine's profile";
          c.Step("TAV_ColorConvert32", result, converted == 0 && same);
        }
        c.Run(
            "TAV_DeleteParam32", [&] { return remove(h); }, 0);
        // Stands inside the branch where the handle is not 0, and runs even if a step between
        // failed.
        c.Expect("TAV_FreeTAV32", release(h), 0);
      }
    }
  }
  return c.Finish();
}

// Compresses a small bitmap and judges it by unpacking it again, so the library may choose any
// valid packing and is not held to exact bytes.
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
      // Two rows of 64 pixels, a run and a literal stretch: the packed bytes must unpack to them.
      const std::vector<BYTE> rows = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
      // `bitmap` is the source and later receives the packed bytes, so `rows` keeps an untouched
      // copy to compare with.
      std::vector<BYTE> bitmap = rows, unpacked;
      DWORD size = 0;
      if (c.Step("qvcmp_LoadCompress", h, h != 0)) {
        c.Run(
            "qvcmp_InitBitmap", [&] { return init(h, kQvcmpModePackBits, 64, 2, 8); }, 0);
        c.Run(
            "qvcmp_CompressBitmap", [&] { return compress(h, bitmap.data(), 2, &size); }, 0);
        if (!c.Failed()) {
          INT got = get(h, bitmap.data());
          // The size is checked before the span is made, because the span would otherwise reach
          // past the buffer if the library reported more than 16 bytes.
          bool unpacks = got == 0 && size <= bitmap.size() &&
                         qv::packbits::UnpackRows(std::span(bitmap.data(), size), 8, 2, unpacked) && unpacked == rows;
          c.Step("qvcmp_GetBitmap",
                 std::to_string(got) + ", " + std::to_string(size) + " bytes" +
                     (unpacks ? " that unpack to the rows" : " that do not unpack to the rows"),
                 unpacks);
        }
        c.Run(
            "qvcmp_FinishBitmap", [&] { return finish(h); }, 0);
        c.Expect("qvcmp_FreeCompress", release(h), 0);
      }
    }
  }
  return c.Finish();
}

// Either code means the device query was answered. Setting the mode and closing the device are
// held to kAdcOk alone.
bool Answered(INT code) { return code == kAdcOk || code == kAdcAlsoOk; }

// Opens the device with names from the description, sets the mode, selects the printer, and then
// reads one value of each kind and the trays. The handle from the open call is needed by all the
// others and is closed at the end whatever failed.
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
    if (!c.Failed()) {
      PrinterNames names = NamesOf(printer);
      std::string resources = DescribedText(printer, "*AddResoDLL:"), device = DescribedText(printer, "*DeviceDLL:");
      std::string objectId = DescribedText(printer, "*SysObjectID:");
      DWORD h = open(resources.c_str(), device.c_str(), 0);
      // A step answered with code 0 or 8, printed with what it gave.
      auto answered = [&](const char* entry, INT code, const std::string& value) {
        return c.Step(entry, std::to_string(code) + (Answered(code) ? value : std::string()), Answered(code));
      };
      if (c.Step("QVZADC_OpenDevice", h, h != 0)) {
        WORD mode = 1;
        c.Run(
            "QVZADC_SetAttribute", [&] { return setAttribute(h, "_QVZADC_Mode", &mode); }, kAdcOk);
        if (!c.Failed())
          answered("QVZADC_SelectDevice",
                   select(h, nullptr, "", Ansi(names.driver).value_or("").c_str(), objectId.c_str()), "");
        if (!c.Failed()) {
          char address[kAdcAddressBytes] = {};
          INT code = text(h, "_QVZADC_NetworkAddress", 0, address);
          answered("QVZADC_GetValueString", code, std::string(" ") + address);
        }
        if (!c.Failed()) {
          WORD present = 0;
          INT code = boolean(h, "HardDisk", 0, &present);
          answered("QVZADC_GetValueBoolean", code, " HardDisk=" + std::to_string(present));
        }
        if (!c.Failed()) {
          LONG megabytes = 0;
          INT code = integer(h, "MemorySizeInMByte", 0, &megabytes);
          answered("QVZADC_GetValueInteger", code, " MemorySizeInMByte=" + std::to_string(megabytes));
        }
        // Declared outside the block and set to 0, so the tray loop does nothing when an earlier
        // step failed.
        WORD count = 0;
        if (!c.Failed()) {
          INT code = trays(h, &count);
          answered("QVZADC_GetNumberOfInputTrayInfo", code, " " + std::to_string(count));
        }
        // One record is reused for all trays, since only the return code of each query is judged.
        BYTE record[kAdcTrayRecordSize];
        for (WORD i = 0; i < count && !c.Failed(); ++i) answered("QVZADC_GetInputTrayInfo", tray(h, i, record), "");
        c.Expect("QVZADC_CloseDevice", close(h), kAdcOk);
      }
    }
  }
  return c.Finish();
}

// The job's text a fax start call returned: one "@PJL SET JOBATTR=" line per destination field.
bool IsFaxJobText(const std::vector<char16_t>& buffer) {
  const auto* bytes = reinterpret_cast<const char*>(buffer.data());
  std::string text(bytes, strnlen(bytes, buffer.size() * sizeof(char16_t)));
  // The loop below relies on the final newline: without it find would give npos, npos + 1 would
  // wrap to 0, and the scan would start over without end.
  if (text.empty() || text.back() != '\n') return false;
  // `at` moves to the start of each line and equals the text's size after the last one. The prefix
  // is 17 characters long, and an empty line fails the comparison.
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1)
    if (text.compare(at, 17, "@PJL SET JOBATTR=") != 0) return false;
  return true;
}

// Runs the help, phonebook and both start calls, then tests how the memory behind the extended
// call's record is given back. The library keeps no handle between calls; only `text` and `record`
// carry state.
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
      c.Run(
          "SetHelpFax", [&] { return help(u""); }, 1);
      c.Run(
          "uiPhonebook", [&] { return phonebook(nullptr, u"Software\\QV\\Phonebook"); }, 1);
      // 0 is the user's cancel, an answer as good as a send; a send fills the job's text.
      for (bool extended : {false, true}) {
        if (c.Failed()) break;
        // Cleared before each start call, so that the text left by StartDocFax cannot pass for an
        // answer of StartDocFaxEx.
        std::fill(text.begin(), text.end(), u'\0');
        INT result =
            extended ? startEx(0, nullptr, text.data(), 0x24, nullptr, record) : start(0, nullptr, text.data(), 0x20);
        bool ok = result == 0 || (result == 1 && IsFaxJobText(text));
        c.Step(extended ? "StartDocFaxEx" : "StartDocFax",
               std::to_string(result) + (result == 1 && !ok ? ", no job text" : ""), ok);
      }
      // The record's memory goes back once: freed after a send, and a record with nothing to
      // free (after a cancel, or freed already) is refused.
      if (!c.Failed()) {
        std::uint32_t list = 0;
        // The record is a plain byte array, so the 32-bit field is copied out instead of being
        // read through a cast pointer. It stays 0 when the call stored no list.
        std::memcpy(&list, record + kFaxSendInfoList, sizeof list);
        if (list) {
          c.Expect("FreeAllocatedMemory_Fax", release(record), 1);
          // The token must stop resolving after the release; a return value of 1 alone would not
          // show that the memory is gone.
          c.Step("FreeAllocatedMemory_Fax", qv::PointerOf(list) ? "the list still resolves" : "the list is gone",
                 !qv::PointerOf(list));
        }
        // Uses the same record in both cases: after the release above it is the second attempt,
        // after a cancel the first. Either way the answer must be 0.
        c.Run(
            "FreeAllocatedMemory_Fax", [&] { return release(record); }, 0);
      }
    }
  }
  return c.Finish();
}

// These entries take no handle, so each step stands alone and there is nothing to release at the
// end. They share one buffer, which each successful call fills with its own string.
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
      // The text is shown only after success, since after a failed call the buffer may still hold
      // the string of the step before.
      auto withText = [&](BOOL ok) { return std::to_string(ok) + (ok ? std::string(" ") + buffer : std::string()); };
      BOOL ok = valid(5, u"User");
      c.Step("DHIsValidJobOwnerStringCodeAndLengthW", ok, ok == TRUE);
      if (!c.Failed()) {
        ok = fromInput(5, u"User", 1, 0, buffer, &size, &length);
        c.Step("DHGetQJCLStringOfJobOwnerFromInputW", withText(ok), ok == TRUE);
      }
      if (!c.Failed()) {
        // The entries receive a pointer to `size` and may change it, so the full capacity is
        // restored before each further call.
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

// The line QVKRW_AddKR put after the first line of a marked file, or "" when there is none.
std::string MarkLine(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string first, second;
  if (!std::getline(in, first) || !std::getline(in, second)) return {};
  if (!second.empty() && second.back() == '\r') second.pop_back();
  return second;
}

// `named` may be empty: the registration step is then skipped and the handle is created with empty
// names, so the library can be checked on a machine without a printer.
bool CheckMarking(const std::string& named) {
  Check c("marking");
  PrinterNames names;
  if (!named.empty()) {
    names = NamesOf(named);
    // Both names must be registered, since the driver side and the render side each test a
    // different one.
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
    auto settingsSize = c.Find<QvkrwGetSizeOfSettingsProc>("QVKRW_GetSizeOfSettings");
    auto display = c.Find<QvkrwDisplayUIProc>("QVKRW_DisplayUI");
    auto conflict = c.Find<QvkrwCheckConflictProc>("QVKRW_CheckConflict");
    auto outputs = c.Find<QvkrwGetNumOfOutputsProc>("QVKRW_GetNumOfOutputs");
    auto jobInfo = c.Find<QvkrwSetJobInfoProc>("QVKRW_SetJobInfo");
    auto add = c.Find<QvkrwAddKRProc>("QVKRW_AddKR");
    if (!c.Failed()) {
      DWORD h = create(Ansi(names.printer).value_or("").c_str(), Ansi(names.driver).value_or("").c_str(), "BRIVO", 0);
      if (c.Step("QVKRW_CreateHandle", h, h != 0)) {
        INT n = count(h);
        c.Step("QVKRW_GetNumOfIDs", n, n >= 0);
        // The size is held at 0 or more because this line runs even after a negative count has
        // failed the step above, and a negative number turned into a size would be huge.
        std::vector<KrwIdRecord> records(static_cast<std::size_t>(std::max(n, 0)), KrwIdRecord{12, 0, 0, 0});
        c.Run(
            "QVKRW_GetIDList", [&] { return ids(h, records.data()); }, 1);
        // Hands the list just filled by QVKRW_GetIDList back to the library, so the two entries
        // are tested against each other.
        c.Run(
            "QVKRW_SetDriverSettings", [&] { return setDriver(h, records.data()); }, 1);
        // The settings dialog of a printer whose block was never set: null and 0.
        c.Run(
            "QVKRW_SetKRWSettings", [&] { return setSettings(h, nullptr, 0, nullptr, 0); }, 1);
        INT size = c.Failed() ? 0 : settingsSize(h);
        if (!c.Failed()) c.Step("QVKRW_GetSizeOfSettings", size, size >= 0);
        if (!c.Failed()) {
          std::vector<BYTE> settings(static_cast<std::size_t>(std::max(size, 0)));
          DWORD on = 0;
          // A settings block of size 0 is passed as null explicitly, because data() of an empty
          // vector need not be null.
          INT answer = display(h, nullptr, settings.empty() ? nullptr : settings.data(),
                               static_cast<DWORD>(settings.size()), &on);
          // Only -1 counts as a failure, so closing the dialog without accepting passes too. `on`
          // is printed for answer 1 alone.
          c.Step("QVKRW_DisplayUI", std::to_string(answer) + (answer == 1 ? " on=" + std::to_string(on) : ""),
                 answer != -1);
        }
        if (!c.Failed()) {
          INT answer = conflict(h, records.data(), nullptr, 0, nullptr);
          c.Step("QVKRW_CheckConflict", answer, answer == 0 || answer == 1);
        }
        INT outputCount = c.Failed() ? 0 : outputs(h);
        if (!c.Failed()) c.Step("QVKRW_GetNumOfOutputs", outputCount, outputCount >= 1);
        BYTE info[kKrwJobInfoSize] = {};
        // The record starts with its own size as a 16-bit number, low byte first: a size of 0x0123
        // would be stored as 23 01.
        info[0] = kKrwJobInfoSize & 0xFF;
        info[1] = kKrwJobInfoSize >> 8;
        c.Run(
            "QVKRW_SetJobInfo", [&] { return jobInfo(h, info); }, 1);
        if (!c.Failed()) {
          WCHAR temp[qv::kMaxPath] = {};
          DWORD length = GetTempPathW(qv::kMaxPath, temp);
          // Built from the returned length. GetTempPathW ends the folder with a backslash, so the
          // file names are joined directly.
          std::u16string folder(temp, length);
          auto host = qv::HostPathAsSpelled(folder + u"qvkrw_check.txt");
          if (host) {
            fs::create_directories(host->parent_path());
            // The temporary stream is closed at the end of the statement, so the three lines are
            // in the file before QVKRW_AddKR opens it.
            std::ofstream(*host, std::ios::binary) << "@PJL JOB\nline two\nline three\n";
          }
          std::string source = Ansi(folder + u"qvkrw_check.txt").value_or("");
          std::string target = Ansi(folder + u"qvkrw_check.out").value_or("");
          INT added = add(h, source.c_str(), target.c_str(), nullptr, 1);
          std::string mark = host ? MarkLine(host->parent_path() / "qvkrw_check.out") : std::string();
          // Finding the mark at position 0 means the line starts with it. The return value must be
          // 1 as well, so a reported success without a mark fails, as does a mark with another
          // code.
          bool marked = added == 1 && mark.rfind("@PJL COMMENT QVKRW OUTPUT=1", 0) == 0;
          c.Step("QVKRW_AddKR", std::to_string(added) + (marked ? ", " + mark : ", no mark after the first line"),
                 marked);
          // Cleaning up must not throw: the output file may not exist when the call failed, and
          // the handle still has to be released below.
          std::error_code ignored;
          if (host) {
            fs::remove(*host, ignored);
            fs::remove(host->parent_path() / "qvkrw_check.out", ignored);
          }
        }
        // A failed release fails a marked job: it unloads the library.
        c.Expect("QVKRW_ReleaseHandle", release(h), 1);
      }
    }
  }
  return c.Finish();
}

// The sequence of one job monitor, reached through its own key.
void CheckMonitor(Check& c, const Monitor& monitor, const std::u16string& library) {
  // The empty step name cannot be used, because the library path is present here and Load needs
  // the name only for a missing one.
  if (!c.Load(library, "")) return;
  auto setLog = c.Find<DorrikSetLogMethodWProc>("Dorrik_SetLogMethodW");
  auto init = c.Find<DorrikInitProc>("Dorrik_Init");
  auto uninit = c.Find<DorrikUninitProc>("Dorrik_Uninit");
  auto client = c.Find<DorrikGetClientIdWProc>("Dorrik_GetClientIdW");
  auto jobId = c.Find<DorrikGetJobIdWProc>("Dorrik_GetJobIdW");
  auto set = c.Find<DorrikSetWProc>("Dorrik_SetW");
  auto send = c.Find<DorrikSendProc>("Dorrik_Send");
  if (c.Failed()) return;
  setLog(nullptr);
  DWORD context = init(monitor.number);
  // Returns at once on a context of 0, since there is then nothing to release.
  if (!c.Step("Dorrik_Init", std::to_string(monitor.number) + " " + std::to_string(context), context != 0)) return;
  LPCWSTR id = client(context);
  c.Step("Dorrik_GetClientIdW", id ? qvhost::Field(std::u16string(id)) : "null", id != nullptr);
  // Zero-filled with room for 64 characters and a null. If the entry is not called, it stays an
  // empty string and the copy into the record below adds nothing.
  char16_t job[65] = {};
  if (!c.Failed()) {
    BOOL ok = jobId(context, job, 65);
    c.Step("Dorrik_GetJobIdW", std::to_string(ok) + " " + qvhost::Field(std::u16string(job)), ok == TRUE);
  }
  std::vector<BYTE> a(kDorrikRecordASize), b(kDorrikRecordBSize);
  auto put32 = [](std::vector<BYTE>& r, std::size_t at, std::uint32_t v) { std::memcpy(r.data() + at, &v, 4); };
  // Each record begins with its own size. The vectors are zero-filled, so all fields not set here
  // are 0.
  put32(a, 0, kDorrikRecordASize);
  put32(b, 0, kDorrikRecordBSize);
  std::memcpy(b.data() + kDorrikBJobId, job, std::char_traits<char16_t>::length(job) * 2);
  // Copies the five characters, 5 * 2 = 10 bytes, without the terminator; the zeros already in the
  // record end the string. The job id above relies on the same.
  std::memcpy(b.data() + kDorrikBDocument, u"check", 10);
  // Record A refers to record B through a 32-bit field, too narrow for a 64-bit pointer, so a
  // token stands for the address. It must stay valid until Dorrik_Send has returned, and is
  // released only after that.
  std::uint32_t token = qv::TokenOf(b.data());
  put32(a, kDorrikARecordB, token);
  c.Run(
      "Dorrik_SetW", [&] { return set(context, a.data()); }, TRUE);
  c.Run(
      "Dorrik_Send", [&] { return send(context); }, TRUE);
  qv::ReleaseToken(token);
  c.Expect("Dorrik_Uninit", uninit(context), TRUE);
}

// Each monitor whose key is set; a key that names no folder fails.
bool CheckMonitors() {
  Check c("monitor");
  bool found = false;
  for (const Monitor& monitor : kMonitors) {
    MonitorLookup lookup = FindMonitor(monitor);
    // Tested before `unusable`, because a bad HKCU value may stand beside a good HKLM one, and
    // then the library is what the monitor's users get.
    if (lookup.library) {
      found = true;
      CheckMonitor(c, monitor, *lookup.library);
    } else if (lookup.unusable) {
      found = true;
      c.Step(qv::Utf16ToUtf8(monitor.value), "\"" + qvhost::Field(*lookup.unusable) + "\" names no folder", false);
    }
  }
  if (!found) c.Step(qv::Utf16ToUtf8(kTallyglassValue), "not found", false);
  return c.Finish();
}

// Overload for COM results, in the usual eight-digit form: E_NOTIMPL prints as 0x80004001.
std::string Hex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

// Goes through COM instead of Load: the class is created from its registry entry, so the entry,
// the server and the interface are all tested together.
bool CheckAccounting() {
  Check c("accounting");
  // Load normally makes this test. Here COM loads the library, so it is made by hand.
  if (!c.KnobsParse()) return c.Finish();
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
    // Reserved is called only if SetPrinterNumber passed, and it is expected to refuse: E_NOTIMPL
    // is the good answer here.
    step("SetPrinterNumber", hr, hr == S_OK) && (hr = tool->Reserved(), step("Reserved", hr, hr == E_NOTIMPL));
    // A list of null-terminated strings that ends with an empty one. The literal's own terminator
    // after the last \0 supplies that end.
    static const char kRules[] = "CodeRange=0x20-0x7e\0ValidLength=1-32\0NullValid=False\0";
    if (!c.Failed()) {
      hr = tool->SetFieldRules("UserID", kRules);
      step("SetFieldRules", hr, hr == S_OK);
    }
    char answer[kAccountAnswerBytes] = {};
    if (!c.Failed()) {
      hr = tool->Ask(nullptr, "UserID", answer);
      // S_FALSE is a success code too, so either answer shows that the entry works.
      step("Ask", hr, hr == S_OK || hr == S_FALSE);
    }
    // The object is released before CoUninitialize, which may unload the server whose code the
    // release runs in.
    tool->Release();
  }
  CoUninitialize();
  return c.Finish();
}

// Shared by `install` and `check`. The default "all" takes effect only for `check`, because
// `install` requires its argument.
struct ToolArgs {
  std::string what = "all";
  std::string printer;
};

// The names the command line accepts. RunChecks tests each name by itself, so a new check must be
// added in both places, or it would be accepted and do nothing.
const std::vector<std::string> kChecks = {"colour", "compression", "adc",     "fax",
                                          "owner",  "marking",     "monitor", "accounting"};

// Runs the chosen checks in order and counts the failures. The error that sets the exit status is
// raised after the last one, so a failed check does not hide the results of those behind it.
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
  // Uses OnlyPrinter rather than the lambda, because this check can also run with no printer at
  // all.
  if (all || args.what == "marking") failed += CheckMarking(OnlyPrinter(args.printer)) ? 0 : 1;
  if (all || args.what == "monitor") failed += CheckMonitors() ? 0 : 1;
  if (all || args.what == "accounting") failed += CheckAccounting() ? 0 : 1;
  if (failed) throw qvhost::CommandError{std::to_string(failed) + (failed == 1 ? " check" : " checks") + " failed"};
}

// The initializer runs while the program starts, and that is what adds these commands; the
// constant itself only gives the call a place.
const bool registered = qvhost::Register([](CLI::App& app) {
  auto* machine = qvhost::Subcommand(app, "machine", "machine root and its knobs");
  auto* tools =
      machine->add_subcommand("tools", "the outside tools a machine may have, and checks of every outside library")
          ->require_subcommand(1);
  // Static because the options store into it and the callbacks read it after this function has
  // returned.
  static ToolArgs args;
  auto* install = tools->add_subcommand("install", "copy tools under C:\\Program Files\\KORVANEL and register them");
  install->add_option("tool", args.what, "marking, monitor, accounting or all")
      ->required()
      ->check(CLI::IsMember({"marking", "monitor", "accounting", "all"}));
  install->add_option("--printer", args.printer,
                      "a printer the security-marking library accepts (default: the only printer)");
  install->callback([] { Install(args.what, args.printer); });
  tools->add_subcommand("list", "each tool and where the registry finds it")->callback(List);
  auto* check = tools->add_subcommand("check", "load each library as its users do and run a few of its entries");
  // Copied so that "all" can be added as a choice without becoming one of the checks.
  std::vector<std::string> choices = kChecks;
  choices.push_back("all");
  check->add_option("library", args.what, "colour, compression, adc, fax, owner, marking, monitor, accounting or all")
      ->check(CLI::IsMember(choices));
  check->add_option("--printer", args.printer, "the printer whose description names the libraries");
  check->callback([] { RunChecks(args); });
});

}  // namespace
