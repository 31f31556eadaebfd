// printer add NAME --driver DIR [--core unidrv|ps] [--driver-name TEXT] | list | show NAME | remove NAME
//   | preconfig NAME
// printer data list NAME KEY | get NAME KEY VALUE-NAME | set NAME KEY VALUE-NAME VALUE [VALUE-NAME VALUE ...]
//   [--type T] | delete NAME KEY VALUE-NAME
//
// `printer add` refuses a driver folder without the data file its core driver needs (the first
// "*.gpd", or "*.ppd" with `--core ps`), and one whose device description (its ".dxd", ".dxdb",
// ".dxdt" and ".dxds" files) does not parse, with the parser's error, unless `--force`. It says in one
// line what it added, then which installed files of the same name it replaced with other bytes and
// which printers run on them from now on. It warns on stderr when the driver's settings plug-in
// answers the new printer's initialisation with a failure; the printer stays installed.
// `printer remove` says in one line what it did.
// `printer list` prints a header line, then one printer a line, tab-separated: NAME DRIVER PORT
// ATTRIBUTES, the attributes as words joined by "," ("local"; a bit without a word as 0x%08x).
// `printer show` prints "key: value" lines: the printer's driver, core driver, the folder its driver
// files were installed into (with the host folder that holds it), data file, port, attributes and
// status (the spooler's status words, "ready" when none, and its jobs).
// `printer data list` and `get` print NAME TYPE DATA a line, as `reg query` does (DATA forms: see
// `reg --help`; a long binary value as its first bytes and size unless --full). KEY is a printer-data
// key: "PrinterDriverData" or one of its sub-keys ("PrinterDriverData\DriverSettings"). Writes open
// the printer for PRINTER_ALL_ACCESS, so they are refused when the machine's user is not an
// administrator; `set` writes each pair in its own call.
// `printer preconfig` prints the description text that the administrator's pre-configuration in the
// driver's ".cfg" (the section of the driver's name, else "DEFAULT") adds to the printer's
// description when it is loaded; nothing when the file holds no setting the driver knows.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/description/dxd/pre_config_info.h"
#include "host/command_registry.h"
#include "host/host_dxd_files.h"
#include "host/host_output.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/spooler_sinks.h"
#include "platform/kernel/win_path.h"
#include "platform/registry/reg_text.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"

namespace {

using qvhost::FailWithError;
using qvhost::Printer;
using qvhost::Wide;

std::string ValueLine(const std::u16string& name, DWORD type, const std::vector<std::uint8_t>& data) {
  return qvhost::Field(name) + '\t' + qv::registry::TypeName(type) + '\t' + qvhost::ValueText(type, data);
}

struct Word {
  DWORD bit;
  const char* word;
};

// The set bits of `flags` as words joined by ","; `none` when no bit is set.
std::string Words(DWORD flags, std::initializer_list<Word> words, const char* none) {
  std::string text;
  for (const Word& w : words) {
    if (!(flags & w.bit)) continue;
    text += (text.empty() ? "" : ",") + std::string(w.word);
    flags &= ~w.bit;
  }
  if (flags) {
    char rest[16];
    std::snprintf(rest, sizeof rest, "0x%08x", static_cast<unsigned>(flags));
    text += (text.empty() ? "" : ",") + std::string(rest);
  }
  return text.empty() ? none : text;
}

std::string AttributeWords(DWORD attributes) {
  return Words(attributes,
               {{PRINTER_ATTRIBUTE_QUEUED, "queued"},
                {PRINTER_ATTRIBUTE_DIRECT, "direct"},
                {PRINTER_ATTRIBUTE_DEFAULT, "default"},
                {PRINTER_ATTRIBUTE_SHARED, "shared"},
                {PRINTER_ATTRIBUTE_NETWORK, "network"},
                {PRINTER_ATTRIBUTE_HIDDEN, "hidden"},
                {PRINTER_ATTRIBUTE_LOCAL, "local"},
                {PRINTER_ATTRIBUTE_ENABLE_DEVQ, "enable-devq"},
                {PRINTER_ATTRIBUTE_KEEPPRINTEDJOBS, "keep-printed-jobs"},
                {PRINTER_ATTRIBUTE_DO_COMPLETE_FIRST, "complete-first"},
                {PRINTER_ATTRIBUTE_WORK_OFFLINE, "work-offline"},
                {PRINTER_ATTRIBUTE_ENABLE_BIDI, "bidi"},
                {PRINTER_ATTRIBUTE_RAW_ONLY, "raw-only"},
                {PRINTER_ATTRIBUTE_PUBLISHED, "published"}},
               "none");
}

// A spooler information record through the size-query protocol.
template <typename Call>
std::vector<BYTE> Info(const std::string& what, Call call) {
  DWORD needed = 0;
  std::vector<BYTE> buffer;
  while (!call(buffer.empty() ? nullptr : buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) {
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size()) FailWithError(what, GetLastError());
    buffer.resize(needed);
  }
  return buffer;
}

void Show(const std::string& name) {
  Printer p(name, PRINTER_ACCESS_USE);
  const std::string what = "printer \"" + qvhost::Field(name) + "\"";
  const auto printerInfo = Info(what, [&](LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetPrinterW(p.get(), 2, buffer, size, needed);
  });
  const auto driverInfo = Info(what + " driver", [&](LPBYTE buffer, DWORD size, LPDWORD needed) {
    return GetPrinterDriverW(p.get(), nullptr, 3, buffer, size, needed);
  });
  const auto* info = reinterpret_cast<const PRINTER_INFO_2W*>(printerInfo.data());
  const auto* driver = reinterpret_cast<const DRIVER_INFO_3W*>(driverInfo.data());
  const std::u16string dataFile = driver->pDataFile ? driver->pDataFile : u"";
  const std::u16string folder = dataFile.substr(0, dataFile.rfind(u'\\'));
  std::string hostFolder;
  if (auto host = qv::HostPathFromWindows(folder)) hostFolder = " (host: " + host->string() + ")";
  std::string core = "unknown";
  try {
    core = qv::Utf16ToUtf8(qv::spooler::CoreKindName(qv::coredriver::CoreDriver::ForPrinter(Wide(name))->Kind()));
  } catch (const std::invalid_argument&) {
  }
  std::size_t jobs = 0;
  for (const auto& job : qv::spooler::ListJobs())
    if (qv::registry::FoldName(job.printer) == qv::registry::FoldName(info->pPrinterName)) ++jobs;
  const std::string status = Words(info->Status,
                                   {{PRINTER_STATUS_PAUSED, "paused"},
                                    {PRINTER_STATUS_ERROR, "error"},
                                    {PRINTER_STATUS_PENDING_DELETION, "pending-deletion"}},
                                   "ready");
  std::cout << "name: " << qvhost::Field(info->pPrinterName) << "\n"
            << "driver: " << qvhost::Field(info->pDriverName) << "\n"
            << "core: " << core << "\n"
            << "driver folder: " << qvhost::Field(folder) << hostFolder << "\n"
            << "data file: " << qvhost::Field(dataFile) << "\n"
            << "port: " << qvhost::Field(info->pPortName) << "\n"
            << "attributes: " << AttributeWords(info->Attributes) << "\n"
            << "status: " << status << ", " << jobs << (jobs == 1 ? " job" : " jobs") << "\n";
}

struct PrinterArgs {
  std::string name;
  std::string driver;
  std::string driverName;
  std::string core = "unidrv";
  std::string key;
  std::string valueName;
  std::vector<std::string> pairs;
  std::string type = "REG_SZ";
  bool force = false;
};

// The files of a driver folder whose extension is one of `extensions` (any letter case), in name order.
std::vector<std::string> FilesEnding(const std::filesystem::path& folder, const std::vector<std::string>& extensions) {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  std::vector<std::string> found;
  for (const auto& file : files) {
    std::string extension = file.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end()) found.push_back(file.string());
  }
  return found;
}

// The device description files of a driver folder in the order a description load takes them.
std::vector<std::string> DescriptionFiles(const std::filesystem::path& folder) {
  std::vector<std::string> ordered;
  for (const auto& extensions : {std::vector<std::string>{".dxd", ".dxdb"}, {".dxdt"}, {".dxds"}})
    for (auto& file : FilesEnding(folder, extensions)) ordered.push_back(std::move(file));
  return ordered;
}

std::string NameList(const std::vector<std::u16string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "\"" : ", \"") + qvhost::Field(name) + "\"";
  return text;
}

const bool registered = qvhost::Register([](CLI::App& app) {
  static PrinterArgs args;
  auto* printer = qvhost::Subcommand(app, "printer", "printers, their drivers and printer data");

  auto* add = printer->add_subcommand("add", "install a printer from a driver folder");
  add->add_option("name", args.name, "printer name")->required();
  add->add_option("--driver", args.driver, "host folder holding the driver's files")->required();
  add->add_option("--core", args.core, "core driver: unidrv (default) or ps")->check(CLI::IsMember({"unidrv", "ps"}));
  add->add_option("--driver-name", args.driverName, "driver name (default: the printer name)");
  add->add_flag("--force", args.force, "install even when the driver's device description does not parse");
  add->callback([] {
    // Plug-ins without their device description would run on no settings at all (a job of defaults
    // in the wrong language), so such a folder is refused as one whose description does not parse.
    if (FilesEnding(args.driver, {".dxd", ".dxdb"}).empty() && !qv::spooler::NamedPluginFiles(args.driver).empty()) {
      const std::string lack = "the driver's plug-ins have no device description (*.dxd) in " + qvhost::Field(args.driver);
      if (!args.force) throw qvhost::CommandError{lack + "; nothing was installed (--force installs it)", 2};
      std::cerr << "warning: " << lack << "\n";
    }
    // A description that does not parse would replace the files other printers may run on.
    std::string parseError;
    if (const std::vector<std::string> files = DescriptionFiles(args.driver); !files.empty()) {
      try {
        qvhost::CHostDxdTree tree;
        qvhost::LoadHostSet(tree, files);
      } catch (const qvhost::CommandError& e) {
        if (!args.force)
          throw qvhost::CommandError{"the device description of " + qvhost::Field(args.driver) +
                                         " does not parse: " + e.message + "; nothing was installed (--force installs it)",
                                     2};
        std::cerr << "warning: the device description does not parse: " << e.message << "\n";
        parseError = e.message;
      }
    }
    qv::spooler::PrinterInstall install;
    install.printerName = qvhost::NewName("the printer name", args.name);
    install.driverName = qvhost::NewName("the driver name", args.driverName);
    install.driverFolder = std::filesystem::absolute(args.driver);
    install.core = args.core == "ps" ? qv::spooler::CoreKind::PostScript : qv::spooler::CoreKind::Unidrv;
    qv::coredriver::ClearPrinterEventLog();
    qv::spooler::InstallReport report;
    if (DWORD e = qv::spooler::InstallPrinter(install, &report)) {
      // The spooler refuses a driver without the core's data file or a plug-in file, and names it.
      if (!report.missingFile.empty()) {
        const bool dataFile = report.missingFile.starts_with(u"*.");
        const std::string what = !dataFile ? "a plug-in file its plug-in INI names"
                                 : install.core == qv::spooler::CoreKind::PostScript ? "a PostScript description"
                                                                                      : "a GPD description";
        throw qvhost::CommandError{"printer \"" + qvhost::Field(args.name) + "\" from " + qvhost::Field(args.driver) +
                                       ": the driver lacks " + what + " (" + qvhost::Field(report.missingFile) +
                                       "); nothing was installed",
                                   2};
      }
      FailWithError("printer \"" + qvhost::Field(args.name) + "\" from " + qvhost::Field(args.driver), e);
    }
    std::cout << "added printer \"" << qvhost::Field(args.name) << "\" (driver \""
              << qvhost::Field(args.driverName.empty() ? args.name : args.driverName) << "\", core " << args.core
              << ") from " << install.driverFolder.string() << "\n";
    if (!report.replacedFiles.empty())
      std::cout << "replaced the installed driver files " << NameList(report.replacedFiles)
                << " with other bytes; the printers " << NameList(report.affectedPrinters) << " run on the new files"
                << (parseError.empty() ? std::string()
                                       : ", whose description does not parse (" + parseError +
                                             "): they print nothing until a driver whose description parses "
                                             "is installed over it")
                << "\n";
    // The printer is installed either way; a plug-in that could not initialise it is said so.
    for (const std::string& line : qv::coredriver::PrinterEventLog())
      if (line.find(": PrinterEvent ") != std::string::npos && !line.ends_with(": S_OK"))
        std::cerr << "warning: the settings plug-in did not initialise the printer: " << line << '\n';
  });

  printer->add_subcommand("list", "installed printers, one a line after a header line")->callback([] {
    std::vector<qv::spooler::PrinterSummary> printers;
    if (DWORD e = qv::spooler::ListPrinters(printers)) FailWithError("printer list", e);
    std::cout << "NAME\tDRIVER\tPORT\tATTRIBUTES\n";
    for (const auto& p : printers)
      std::cout << qvhost::Field(p.name) << '\t' << qvhost::Field(p.driver) << '\t' << qvhost::Field(p.port) << '\t'
                << AttributeWords(p.attributes) << '\n';
  });

  auto* show = printer->add_subcommand("show", "a printer's driver, core, driver folder, data file and status");
  show->add_option("name", args.name, "printer name")->required();
  show->callback([] { Show(args.name); });

  auto* remove = printer->add_subcommand("remove", "remove a printer, its printer data and its jobs");
  remove->add_option("name", args.name, "printer name")->required();
  remove->callback([] {
    const std::u16string folded = qv::registry::FoldName(Wide(args.name));
    std::size_t jobs = 0;
    for (const auto& job : qv::spooler::ListJobs()) jobs += qv::registry::FoldName(job.printer) == folded;
    if (DWORD e = qv::spooler::RemovePrinter(Wide(args.name)))
      FailWithError("printer \"" + qvhost::Field(args.name) + "\"", e);
    std::cout << "removed printer \"" << qvhost::Field(args.name) << "\""
              << (jobs ? " and its " + std::to_string(jobs) + (jobs == 1 ? " job" : " jobs") : std::string()) << "\n";
  });

  auto* preconfig =
      printer->add_subcommand("preconfig", "the description text of the administrator's pre-configuration");
  preconfig->add_option("name", args.name, "printer name")->required();
  preconfig->callback([] {
    Printer p(args.name, PRINTER_ACCESS_USE);
    std::cout << Qvpf::CPreConfigInfo(p.get()).GenerateDescriptionText();
  });

  auto* data = printer->add_subcommand("data", "a printer's printer data")->require_subcommand(1);
  data->footer("KEY: \"PrinterDriverData\" or a sub-key such as \"PrinterDriverData\\DriverSettings\".");

  auto* list = data->add_subcommand("list", "the values of a printer-data key");
  list->add_option("name", args.name, "printer name")->required();
  list->add_option("key", args.key, "printer-data key")->required();
  qvhost::AddFullFlag(list);
  list->callback([] {
    Printer p(args.name, PRINTER_ACCESS_USE);
    std::u16string key = Wide(args.key);
    DWORD needed = 0, count = 0;
    DWORD e = EnumPrinterDataExW(p.get(), key.c_str(), nullptr, 0, &needed, &count);
    std::vector<std::uint8_t> buffer;
    while (e == ERROR_MORE_DATA) {
      buffer.resize(needed);
      e = EnumPrinterDataExW(p.get(), key.c_str(), buffer.data(), needed, &needed, &count);
    }
    if (e != ERROR_SUCCESS)
      FailWithError("printer \"" + qvhost::Field(args.name) + "\" key \"" + qvhost::Field(args.key) + "\"", e);
    const auto* values = reinterpret_cast<const PRINTER_ENUM_VALUESW*>(buffer.data());
    for (DWORD i = 0; i < count; ++i)
      std::cout << ValueLine(values[i].pValueName, values[i].dwType,
                             {values[i].pData, values[i].pData + values[i].cbData})
                << '\n';
  });

  auto* get = data->add_subcommand("get", "one printer-data value");
  get->add_option("name", args.name, "printer name")->required();
  get->add_option("key", args.key, "printer-data key")->required();
  get->add_option("value-name", args.valueName, "value name")->required();
  qvhost::AddFullFlag(get);
  get->callback([] {
    Printer p(args.name, PRINTER_ACCESS_USE);
    std::u16string key = Wide(args.key), name = Wide(args.valueName);
    DWORD type = 0, needed = 0;
    std::vector<std::uint8_t> value;
    DWORD e = GetPrinterDataExW(p.get(), key.c_str(), name.c_str(), &type, nullptr, 0, &needed);
    while (e == ERROR_MORE_DATA) {
      value.resize(needed);
      e = GetPrinterDataExW(p.get(), key.c_str(), name.c_str(), &type, value.data(), needed, &needed);
    }
    if (e != ERROR_SUCCESS)
      FailWithError("printer \"" + qvhost::Field(args.name) + "\" value \"" + qvhost::Field(args.valueName) + "\"", e);
    value.resize(needed);
    std::cout << ValueLine(name, type, value) << '\n';
  });

  auto* set = data->add_subcommand("set", "write printer-data values");
  set->add_option("name", args.name, "printer name")->required();
  set->add_option("key", args.key, "printer-data key")->required();
  set->add_option("pairs", args.pairs, "VALUE-NAME VALUE, one pair or more")->required()->expected(2, -1);
  set->add_option("--type", args.type, "value type of every pair (default REG_SZ)");
  set->callback([] {
    if (args.pairs.size() % 2) throw qvhost::CommandError{"values come in pairs: VALUE-NAME VALUE"};
    auto type = qv::registry::ParseTypeName(args.type);
    if (!type) throw qvhost::CommandError{"unknown value type: " + args.type};
    // Check every pair before writing any.
    std::vector<std::pair<std::u16string, std::vector<std::uint8_t>>> values;
    for (std::size_t i = 0; i < args.pairs.size(); i += 2) {
      std::string error;
      auto bytes = qv::registry::ParseValue(*type, args.pairs[i + 1], error);
      if (!bytes) throw qvhost::CommandError{"value \"" + args.pairs[i] + "\": " + error};
      values.emplace_back(qvhost::NewName("the value name", args.pairs[i]), std::move(*bytes));
    }
    std::u16string key = qvhost::NewName("the key", args.key);
    Printer p(args.name, PRINTER_ALL_ACCESS);
    for (const auto& [name, bytes] : values) {
      DWORD e =
          SetPrinterDataExW(p.get(), key.c_str(), name.c_str(), *type, bytes.data(), static_cast<DWORD>(bytes.size()));
      if (e != ERROR_SUCCESS)
        FailWithError("printer \"" + qvhost::Field(args.name) + "\" value \"" + qvhost::Field(name) + "\"", e);
    }
    std::string names;
    for (const auto& value : values) names += (names.empty() ? "" : ", ") + qvhost::Field(value.first);
    std::cout << "set " << names << " (" << qv::registry::TypeName(*type) << ") in printer data "
              << qvhost::Field(args.key) << " of \"" << qvhost::Field(args.name) << "\"\n";
  });

  auto* del = data->add_subcommand("delete", "delete a printer-data value");
  del->add_option("name", args.name, "printer name")->required();
  del->add_option("key", args.key, "printer-data key")->required();
  del->add_option("value-name", args.valueName, "value name")->required();
  del->callback([] {
    Printer p(args.name, PRINTER_ALL_ACCESS);
    std::u16string key = Wide(args.key), name = Wide(args.valueName);
    if (DWORD e = DeletePrinterDataExW(p.get(), key.c_str(), name.c_str()))
      FailWithError("printer \"" + qvhost::Field(args.name) + "\" value \"" + qvhost::Field(args.valueName) + "\"", e);
    std::cout << "deleted " << qvhost::Field(args.valueName) << " from printer data " << qvhost::Field(args.key)
              << " of \"" << qvhost::Field(args.name) << "\"\n";
  });
});

}  // namespace
