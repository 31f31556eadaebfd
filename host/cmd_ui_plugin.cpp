// The driver's user-interface plug-in (qvui.dll), loaded as the printer's core driver loads it.
//
// ui info PRINTER: the plug-in the INI names, every loading step ("call ..." lines: the library,
// the class object, the object, GetInfo 5, the helper and, as in a settings context, the core UI
// published, GetInfo 1 and 3), then the GetInfo answers of modes 1 to 5 one a line ("getinfo MODE
// RESULT value=... needed=... error=..."), the interfaces the object accepts ("accepts NAME yes|no"),
// what it took through PublishDriverInterface, and the core-driver kind that the helper it took
// sets (unidrv 0, ps 1; unknown 2 when it took none), marked as such. A driver without a plug-in, or a plug-in that
// does not load, prints its step and fails.
// ui jobattr PRINTER: QueryJobAttributes at level 3 with the printer's DEVMODE as the core makes it,
// on a record as the spooler fills it from that DEVMODE (one page a side, the DEVMODE's copies as
// both copy counts); prints the result and then the record, one field a line.
// printer upgrade PRINTER: UpgradePrinter(1, DRIVER_UPGRADE_INFO_1) of a newly made plug-in object,
// as the core does when the printer's driver is upgraded; prints the loading steps and the result.
#include <cstdio>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "platform/base/devmode.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/ui_plugin_host.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printers.h"

namespace {

using qv::coredriver::HresultText;
using qv::coredriver::UiPluginHost;

std::string Hex(DWORD value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// The printer, its core driver and its loaded UI plug-in; the steps are printed as "call" lines.
class LoadedPlugin {
 public:
  LoadedPlugin(const std::string& name, DWORD access, bool userInterface) : printer_(name, access) {
    try {
      core_ = qv::coredriver::CoreDriver::ForPrinter(qvhost::Wide(name));
    } catch (const std::invalid_argument& e) {
      throw qvhost::CommandError{e.what(), 2};
    }
    std::vector<std::string> log;
    host_ = UiPluginHost::Load(printer_.get(), core_->Offer(), userInterface, log);
    for (const auto& line : log) std::cout << "call " << line << "\n";
    if (!host_) throw qvhost::CommandError{"printer \"" + qvhost::Field(name) + "\": no UI plug-in loaded"};
  }
  ~LoadedPlugin() {
    host_.reset();  // before the core, whose helper the plug-in holds
  }
  LoadedPlugin(const LoadedPlugin&) = delete;
  LoadedPlugin& operator=(const LoadedPlugin&) = delete;

  IPrintOemUI2* Object() const { return host_->Object(); }
  const UiPluginHost& Host() const { return *host_; }
  qv::coredriver::CoreDriver& Core() { return *core_; }
  HANDLE Printer() const { return printer_.get(); }

 private:
  qvhost::Printer printer_;
  std::shared_ptr<qv::coredriver::CoreDriver> core_;
  std::unique_ptr<UiPluginHost> host_;
};

void Info(const std::string& name) {
  LoadedPlugin loaded(name, PRINTER_ACCESS_USE, true);
  std::cout << "plugin " << qvhost::Field(qv::Utf16ToUtf8(loaded.Host().Path())) << "\n";
  for (DWORD mode = 1; mode <= 5; ++mode) {
    DWORD value = 0;
    DWORD needed = 0;
    SetLastError(ERROR_SUCCESS);
    const HRESULT hr = loaded.Object()->GetInfo(mode, &value, sizeof value, &needed);
    const DWORD error = GetLastError();
    std::cout << "getinfo " << mode << " " << HresultText(hr);
    if (SUCCEEDED(hr)) std::cout << " value=" << Hex(value);
    std::cout << " needed=" << needed;
    if (FAILED(hr)) std::cout << " error=" << error;
    std::cout << "\n";
  }
  struct Named {
    const char* name;
    const IID& iid;
  };
  for (const Named& n : {Named{"IUnknown", IID_IUnknown}, Named{"IPrintOemUI", IID_IPrintOemUI},
                         Named{"IPrintOemUI2", IID_IPrintOemUI2}, Named{"IClassFactory", IID_IClassFactory},
                         Named{"IPrintOemUni3", IID_IPrintOemUni3}}) {
    void* out = nullptr;
    const HRESULT hr = loaded.Object()->QueryInterface(n.iid, &out);
    std::cout << "accepts " << n.name << " " << (hr == S_OK && out ? "yes" : "no") << "\n";
    if (out) static_cast<IUnknown*>(out)->Release();
  }
  const char* kind = "unknown 2";
  for (const auto& published : loaded.Host().PublishedInterfaces()) {
    std::cout << "published " << published.interfaceName << " " << HresultText(published.hr) << "\n";
    if (published.hr == S_OK && published.interfaceName == "IPrintCoreHelperUni") kind = "unidrv 0";
    if (published.hr == S_OK && published.interfaceName == "IPrintCoreHelperPS") kind = "ps 1";
  }
  // The plug-in keeps the kind in its own copy of the framework, out of reach: the kind shown is
  // the one that the helper it accepted sets.
  std::cout << "core-kind " << kind << " (from the helper it took)\n";
}

void JobAttributes(const std::string& name) {
  LoadedPlugin loaded(name, PRINTER_ACCESS_USE, false);
  std::vector<BYTE> devmode = loaded.Core().CurrentDevmode();
  const auto* public_ = reinterpret_cast<const DEVMODEW*>(devmode.data());
  const DWORD copies = public_->dmCopies > 0 ? static_cast<DWORD>(public_->dmCopies) : 1;
  ATTRIBUTE_INFO_3 info{};
  info.dwJobNumberOfPagesPerSide = 1;
  info.dwDrvNumberOfPagesPerSide = 1;
  info.dwJobNumberOfCopies = copies;
  info.dwDrvNumberOfCopies = copies;
  info.dmPrintQuality = public_->dmPrintQuality;
  info.dmYResolution = public_->dmYResolution;
  const HRESULT hr = loaded.Object()->QueryJobAttributes(loaded.Printer(), reinterpret_cast<DEVMODEW*>(devmode.data()),
                                                         3, reinterpret_cast<LPBYTE>(&info));
  std::cout << "QueryJobAttributes 3 " << HresultText(hr) << "\n"
            << "dwJobNumberOfPagesPerSide=" << info.dwJobNumberOfPagesPerSide << "\n"
            << "dwDrvNumberOfPagesPerSide=" << info.dwDrvNumberOfPagesPerSide << "\n"
            << "dwNupBorderFlags=" << info.dwNupBorderFlags << "\n"
            << "dwJobPageOrderFlags=" << info.dwJobPageOrderFlags << "\n"
            << "dwDrvPageOrderFlags=" << info.dwDrvPageOrderFlags << "\n"
            << "dwJobNumberOfCopies=" << info.dwJobNumberOfCopies << "\n"
            << "dwDrvNumberOfCopies=" << info.dwDrvNumberOfCopies << "\n"
            << "dwColorOptimization=" << info.dwColorOptimization << "\n"
            << "dmPrintQuality=" << info.dmPrintQuality << "\n"
            << "dmYResolution=" << info.dmYResolution << "\n";
}

void Upgrade(const std::string& name) {
  // The plug-in loads every store and saves it back: as the spooler does, no other change runs meanwhile.
  const auto lock = qvhost::LockSettingsForChange();
  LoadedPlugin loaded(name, PRINTER_ACCESS_USE, false);
  std::u16string printerName = qvhost::Wide(name);
  std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3";
  DRIVER_UPGRADE_INFO_1 upgrade{printerName.data(), folder.data()};
  const HRESULT hr = loaded.Object()->UpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade));
  std::cout << "UpgradePrinter 1 " << HresultText(hr) << "\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "ui", "the settings plug-in's view of an installed printer");
  static std::string printer;
  auto* info = group->add_subcommand("info", "load the printer's UI plug-in as the core does and show its answers");
  info->add_option("PRINTER", printer, "installed printer")->required();
  info->callback([] { Info(printer); });
  auto* jobattr = group->add_subcommand("jobattr", "the job attributes after the UI plug-in's QueryJobAttributes");
  jobattr->add_option("PRINTER", printer, "installed printer")->required();
  jobattr->callback([] { JobAttributes(printer); });

  auto* printerGroup = qvhost::Subcommand(app, "printer", "printers, their drivers and printer data");
  auto* upgrade = printerGroup->add_subcommand("upgrade", "tell the printer's UI plug-in that its driver was upgraded");
  upgrade->add_option("PRINTER", printer, "installed printer")->required();
  upgrade->callback([] { Upgrade(printer); });
});

}  // namespace
