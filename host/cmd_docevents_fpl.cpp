// docevents fpl PRINTER: loads the printer's printer library as the document events do before
// they ask the accounting tool, and prints "library PATH", "export OupmFunction yes|no" and
// "string 8308 "TEXT"". A library that does not load prints "not loaded: PATH" and the trace lines
// the load wrote (none while the ".cfg" leaves "Trace" at 0) and fails.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "host/command_registry.h"
#include "host/host_model.h"
#include "platform/base/utf.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/system_folders.h"
#include "platform/kernel/win_path.h"
#include "ui/docevents/jobdata/account_tool_client.h"
#include "ui/docevents/jobdata/coremain.h"

namespace qvhost {
namespace {

struct FplOptions {
  std::string printer;
};

std::string TraceFileText() {
  char16_t folder[300] = {};
  const DWORD length = GetTempPathW(300, folder);
  if (length == 0 || length >= 300) return {};
  const auto host = qv::HostPathFromWindows(std::u16string(folder, length) +
                                            Qvpf::GetCoreMainSettings().traceBaseName + u".log");
  if (!host) return {};
  std::ifstream in(*host, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void ShowPrinterLibrary(const FplOptions& o) {
  qvhost::PrinterModel model(o.printer, PRINTER_ACCESS_USE);
  if (!Qvpf::ConfigureCoreMain(model.Manager(), model.Handle()))
    throw CommandError{"printer \"" + Field(o.printer) + "\": its description cannot be read"};
  const Qvpf::CoreMainSettings& settings = Qvpf::GetCoreMainSettings();
  char16_t name[256] = {};
  const int nameLength = LoadStringW(settings.resourceModule, Qvpf::kPrinterLibraryNameString, name, 256);
  if (nameLength <= 0) throw CommandError{"the string library has no string 2 naming the printer library"};
  const std::string path = qv::Utf16ToUtf8(settings.baseFolder + std::u16string(name) + u".fpl");
  const std::string traceBefore = TraceFileText();
  HMODULE library = Qvpf::GetPrinterLibrary();
  if (!library) {
    std::cout << "not loaded: " << path << "\n";
    const std::string trace = TraceFileText();
    if (trace.size() > traceBefore.size()) std::cout << trace.substr(traceBefore.size());
    else std::cout << "trace: nothing written (threshold " << settings.traceThreshold << ")\n";
    throw CommandError{"the printer library does not load", 1};
  }
  std::cout << "library " << path << "\n";
  std::cout << "export " << Qvpf::kPrinterLibraryExport << " " << (Qvpf::GetPrinterLibraryExport() ? "yes" : "no")
            << "\n";
  char16_t number[64] = {};
  if (LoadStringW(library, Qvpf::kPrinterNumberString, number, 64) > 0)
    std::cout << "string " << Qvpf::kPrinterNumberString << " \"" << qv::Utf16ToUtf8(number) << "\"\n";
  else
    std::cout << "string " << Qvpf::kPrinterNumberString << " missing\n";
  Qvpf::FreePrinterLibrary();
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group =
      qvhost::Subcommand(app, "docevents", "the document events: the mini-GDI's test card, the page stamping");
  auto* fpl = group->add_subcommand("fpl", "load the printer library as the accounting tool's client does");
  static FplOptions options;
  fpl->add_option("PRINTER", options.printer, "installed printer")->required();
  fpl->callback([] { ShowPrinterLibrary(options); });
});

}  // namespace
}  // namespace qvhost
