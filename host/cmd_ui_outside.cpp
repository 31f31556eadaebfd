// ui fax PRINTER [--phonebook] [--start | --start-ex] and ui jobowner PRINTER: the outside fax and
// job-owner libraries as the settings plug-in's proxies call them, over the printer's default
// settings (loaded as `ui feature` loads them). The libraries are loaded beside the printer's
// settings plug-in, as the plug-in loads them beside itself; `calls list` shows what they were asked.
//
// ui fax prints "loaded 0|1 entries NAME..." (the entries the library has), then with --phonebook
// "phonebook key "KEY" folder "FOLDER" result N" (what the operation wrote: empty when it stopped
// before); with --start or --start-ex "start result N flags 0x.." (the flags the library got, left
// out when no start call was made), "cancelled" when the user cancelled, and one "text "LINE"" per
// line of the job's text; --start-ex adds the send information the driver copied: "number N flags
// A B C", "list "NAME"...", "text1 "TEXT"" to "text7". ui jobowner PRINTER [FEATURE=OPTION...] sets
// the settings in memory (the job-owner settings are never stored), then prints "owner RESULT
// "TEXT"" and "host RESULT "TEXT"". Texts are quoted with \" and \\ escaped; the narrow texts are
// read in the system code page.
#include <array>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_plugin_beside.h"
#include "host/host_printer.h"
#include "host/printer_data_mgr.h"
#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/coredriver/plugin_ini.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/modules.h"
#include "ui/controls/dfax_handler_proxy.h"
#include "ui/controls/outside/job_owner_library.h"
#include "ui/controls/outside/outside_library_path.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"

namespace {

using qvhost::Field;

std::string Quoted(std::u16string_view text) { return qvhost::QuotedField(text); }

std::string QuotedNarrow(std::string_view text) {
  return Quoted(qv::MultiByteToWide(CP_ACP, text).value_or(qv::Utf8ToUtf16(text)));
}

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%lX", static_cast<unsigned long>(value));
  return text;
}

void PrintSendInfo(const Qvpf::CFaxSendInfo& info) {
  INT number = 0;
  BYTE flags[3] = {};
  if (!info.GetNumber(number) || !info.GetFlag1(flags[0]) || !info.GetFlag2(flags[1]) || !info.GetFlag3(flags[2]))
    return;
  std::cout << "number " << number << " flags " << int{flags[0]} << " " << int{flags[1]} << " " << int{flags[2]}
            << "\n";
  std::vector<std::u16string> names;
  info.GetList(names);
  std::cout << "list";
  for (const auto& name : names) std::cout << " " << Quoted(name);
  std::cout << "\n";
  using Getter = bool (Qvpf::CFaxSendInfo::*)(std::u16string&) const;
  const std::array<Getter, 7> texts = {&Qvpf::CFaxSendInfo::GetText1, &Qvpf::CFaxSendInfo::GetText2,
                                       &Qvpf::CFaxSendInfo::GetText3, &Qvpf::CFaxSendInfo::GetText4,
                                       &Qvpf::CFaxSendInfo::GetText5, &Qvpf::CFaxSendInfo::GetText6,
                                       &Qvpf::CFaxSendInfo::GetText7};
  for (std::size_t i = 0; i < texts.size(); ++i) {
    std::u16string text;
    (info.*texts[i])(text);
    std::cout << "text" << i + 1 << " " << Quoted(text) << "\n";
  }
}

void Fax(const std::string& printer, bool phonebook, bool start, bool startEx) {
  qvhost::PrinterDataMgr printerData(printer);
  qvhost::PrinterModel& model = printerData.Model();
  Qvpf::CDataMgr& data = printerData.Data();
  Qvpf::CPrintingUIInfo context(model.Handle());
  qvhost::PluginBeside beside(model.Handle());

  Qvpf::CDFaxHandlerProxy proxy(&context, &data);
  const Qvpf::CDFaxLibrary& library = proxy.Library();
  std::string entries;
  const std::pair<const char*, bool> present[] = {{"SetHelpFax", library.setHelpFax != nullptr},
                                                  {"uiPhonebook", library.uiPhonebook != nullptr},
                                                  {"StartDocFax", library.startDocFax != nullptr},
                                                  {"StartDocFaxEx", library.startDocFaxEx != nullptr},
                                                  {"FreeAllocatedMemory_Fax", library.freeAllocatedMemory != nullptr}};
  for (const auto& [name, there] : present)
    if (there) entries += std::string(" ") + name;
  std::cout << "loaded " << library.loaded << " entries" << (entries.empty() ? " none" : entries) << "\n";

  if (phonebook) {
    // Only what the operation itself built and wrote: nothing when "SetHelpFax" stopped it.
    const INT result = proxy.ShowPhonebook(nullptr);
    std::cout << "phonebook key " << Quoted(proxy.LastPhonebookKey()) << " folder "
              << Quoted(proxy.LastPhonebookFolder()) << " result " << result << "\n";
  }
  if (!start && !startEx) return;
  std::string text;
  bool cancelled = false;
  Qvpf::CFaxSendInfo info;
  const INT result =
      startEx ? proxy.StartDocFaxEx(nullptr, text, info, cancelled) : proxy.StartDocFax(nullptr, text, cancelled);
  // The flags the library was handed; none when no start call was made.
  std::cout << "start result " << result;
  if (proxy.LastStartFlags() != 0) std::cout << " flags " << Hex(proxy.LastStartFlags());
  std::cout << "\n";
  if (cancelled) std::cout << "cancelled\n";
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::cout << "text " << QuotedNarrow(std::string_view(text).substr(at, end - at)) << "\n";
    at = end + 1;
  }
  if (startEx) PrintSendInfo(info);
}

void JobOwner(const std::string& printer, const std::vector<std::string>& settings) {
  qvhost::PrinterModel model(printer, PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  manager.LoadSettings(model.Handle(), 0, true, false);
  // The settings are set in memory only.
  qvhost::SetOptionPairs(manager, settings);
  qvhost::PluginBeside beside(model.Handle());
  Qvpf::CJobOwnerLibrary library(&manager);
  std::array<char, 256> buffer{};
  // The library may fill the whole buffer without a NUL: read no further than its end.
  const auto text = [&buffer] { return QuotedNarrow(qv::NarrowTextIn(buffer.data(), buffer.size())); };
  const bool owner = library.GetJobOwnerString(buffer.data(), static_cast<WORD>(buffer.size()));
  std::cout << "owner " << owner << " " << text() << "\n";
  buffer.fill('\0');
  const bool host = library.GetHostAddressString(buffer.data(), static_cast<WORD>(buffer.size()));
  std::cout << "host " << host << " " << text() << "\n";
  library.Unload();
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "ui", "the settings plug-in's view of an installed printer");
  static std::string printer;
  static bool phonebook = false, start = false, startEx = false;
  auto* fax = group->add_subcommand("fax", "the fax library through the fax proxy: entries, phonebook, a job's start");
  fax->add_option("PRINTER", printer, "installed printer")->required();
  fax->add_flag("--phonebook", phonebook, "write the phonebook key and open the phonebook");
  auto* plain = fax->add_flag("--start", start, "start a fax job (StartDocFax)");
  auto* ex = fax->add_flag("--start-ex", startEx, "start a fax job with its send information (StartDocFaxEx)");
  plain->excludes(ex);
  fax->callback([] { Fax(printer, phonebook, start, startEx); });

  static std::string ownerPrinter;
  static std::vector<std::string> ownerSettings;
  auto* owner = group->add_subcommand("jobowner", "the job owner and host address from the job-owner library");
  owner->add_option("PRINTER", ownerPrinter, "installed printer")->required();
  owner->add_option("SETTING", ownerSettings,
                    "FEATURE=OPTION for this call only (never stored)");
  owner->callback([] { JobOwner(ownerPrinter, ownerSettings); });
});

}  // namespace
