// adc device [KEY=VALUE]... [--tray N=W,L,TYPE,COLOUR[;code=N]]... [--clear]
// adc run PRINTER [--mode 1|2|3] [--address A --community C]
//
// `adc device` edits the machine's pretend device that the auto-configuration stand-in answers
// for (the file of the knob standin.qvadc.profile, made under C:\ProgramData\QV when the knob is
// unset; it starts from the device beside the installed library) and prints it as records:
// "device reachable yes", "device address "A" code N", "device community "C" code N", "device
// open N", "device select N", "attribute NAME bool|int|string VALUE code N" (strings quoted),
// "trays code N count N" and "tray N WIDTHxLENGTH type "T" colour "C" code N". KEY is
// SECTION.NAME of the device file (device.reachable, bool.HardDisk, int.FinisherType,
// string.NAME, trays.code, trays.count); --tray N is the device's 0-based tray index. A device file
// that does not parse is named with its bad line and nothing is written (--clear starts anew).
//
// `adc run` makes one request as its callers do, over the printer's stored settings: mode 1 as the
// get-printer-information button, 2 as the printer-status button (printing "url http://A/" on 0),
// 3 as the sheet's initialisation (with --address, as the settings exchange gives an address).
// It saves what the device sheet's OK would save and prints "result N", "address "A"" and one
// "changed FEATURE "OLD" -> "NEW"" per changed setting in the description's feature order.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/description/dxd/resource_handler.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/machine.h"
#include "platform/outside/qvadc/qvadc_device.h"
#include "platform/outside/standin_knobs.h"
#include "platform/spooler/drivers.h"
#include "ui/controls/adc_info_control.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/layout_handler.h"

namespace {

using qvhost::CommandError;
using qvhost::Field;

constexpr const char16_t* kOwnDevice = u"C:\\ProgramData\\QV\\qvadc-device.ini";

std::string Quoted(const std::string& text) {
  return qvhost::QuotedField(qv::MultiByteToWide(CP_ACP, text).value_or(qv::Utf8ToUtf16(text)));
}

std::filesystem::path HostFile(const std::u16string& windowsPath) {
  auto host = qv::HostPathFromWindows(windowsPath);
  if (!host) throw CommandError{"no such place on the machine: " + Field(windowsPath), 2};
  return *host;
}

// The file the stand-in reads when no knob names one: qvadc.ini beside the installed library.
std::filesystem::path InstalledDevice() {
  DWORD needed = 0;
  GetPrinterDriverDirectoryW(nullptr, nullptr, 1, nullptr, 0, &needed);
  std::u16string folder(needed / sizeof(char16_t), u'\0');
  if (needed == 0 || !GetPrinterDriverDirectoryW(nullptr, nullptr, 1, reinterpret_cast<LPBYTE>(folder.data()), needed,
                                                 &needed))
    return {};
  folder.resize(folder.find(u'\0'));
  auto host = qv::HostPathFromWindows(folder + u"\\3\\qvadc.ini");
  return host ? *host : std::filesystem::path();
}

std::string ReadAll(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void PrintDevice(const qv::outside::AdcPretendDevice& d) {
  std::cout << "device reachable " << (d.reachable ? "yes" : "no") << "\n";
  std::cout << "device address " << Quoted(d.address.value) << " code " << d.address.code << "\n";
  std::cout << "device community " << Quoted(d.community.value) << " code " << d.community.code << "\n";
  std::cout << "device open " << d.openCode << "\ndevice select " << d.selectCode << "\n";
  for (const auto& [name, answer] : d.booleans)
    std::cout << "attribute " << Field(name) << " bool " << answer.value << " code " << answer.code << "\n";
  for (const auto& [name, answer] : d.integers)
    std::cout << "attribute " << Field(name) << " int " << answer.value << " code " << answer.code << "\n";
  for (const auto& [name, answer] : d.strings)
    std::cout << "attribute " << Field(name) << " string " << Quoted(answer.value) << " code " << answer.code << "\n";
  std::cout << "trays code " << d.trayCountCode << " count " << d.TrayCount() << "\n";
  for (const auto& [index, tray] : d.trays)
    std::cout << "tray " << index << " " << tray.width << "x" << tray.length << " type " << Quoted(tray.type)
              << " colour " << Quoted(tray.colour) << " code " << tray.code << "\n";
}

struct DeviceArgs {
  std::vector<std::string> settings, trays;
  bool clear = false;
};

void EditDevice(const DeviceArgs& args) {
  qv::Machine& machine = qv::Machine::Current();
  const auto knob = machine.Knob(qv::outside::kAdcProfileKnob);
  const bool edits = args.clear || !args.settings.empty() || !args.trays.empty();
  std::filesystem::path source = knob ? HostFile(qv::Utf8ToUtf16(*knob)) : InstalledDevice();
  const std::string sourceName = knob ? *knob : "qvadc.ini beside the library";

  qv::outside::AdcPretendDevice device;
  if (!args.clear && !source.empty() && std::filesystem::exists(source)) {
    std::string problem;
    auto parsed = qv::outside::ParseAdcDevice(ReadAll(source), problem);
    if (!parsed) throw CommandError{"the pretend device " + Field(sourceName) + ": " + problem, 2};
    device = std::move(*parsed);
  }
  for (const std::string& setting : args.settings) {
    const std::size_t dot = setting.find('.'), eq = setting.find('=');
    if (dot == std::string::npos || eq == std::string::npos || dot > eq)
      throw CommandError{"expected SECTION.NAME=VALUE: " + Field(setting), 2};
    std::string problem;
    if (!qv::outside::SetAdcDeviceLine(device, setting.substr(0, dot), setting.substr(dot + 1, eq - dot - 1),
                                       std::string_view(setting).substr(eq + 1), problem))
      throw CommandError{problem, 2};
  }
  for (const std::string& tray : args.trays) {
    const std::size_t eq = tray.find('=');
    std::string problem;
    if (eq == std::string::npos ||
        !qv::outside::SetAdcDeviceLine(device, "trays", tray.substr(0, eq), std::string_view(tray).substr(eq + 1),
                                       problem))
      throw CommandError{eq == std::string::npos ? "expected --tray N=WIDTH,LENGTH,TYPE,COLOUR: " + Field(tray) : problem,
                         2};
  }
  if (edits) {
    std::u16string target = knob ? qv::Utf8ToUtf16(*knob) : std::u16string(kOwnDevice);
    const auto file = HostFile(target);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << qv::outside::FormatAdcDevice(device);
    if (!knob) machine.SetKnob(qv::outside::kAdcProfileKnob, qv::Utf16ToUtf8(target));
  }
  PrintDevice(device);
}

struct RunArgs {
  std::string printer, address, community;
  int mode = 1;
  bool addressGiven = false;
};

std::vector<std::pair<std::string, std::string>> Values(Qvpf::CDataMgr& data, const std::vector<std::string>& features) {
  std::vector<std::pair<std::string, std::string>> values;
  for (const auto& feature : features) {
    std::string value;
    if (data.GetValue(feature, value) != S_OK) value = "(none)";
    values.emplace_back(feature, value);
  }
  return values;
}

void Run(const RunArgs& args) {
  qvhost::PrinterModel model(args.printer, PRINTER_ALL_ACCESS);
  auto& manager = model.Manager();
  manager.LoadSettings(model.Handle(), 0, true, false);
  if (!manager.EnsureConstraintHandler() || !manager.GetCstHandler())
    throw CommandError{"the constraint rules of \"" + Field(args.printer) + "\" could not be loaded"};
  manager.GetCstHandler()->RefreshFeaturesInfo();
  Qvpf::CLayoutHandler layout;
  layout.Initialize(manager.GetDescription(), &manager);
  CResourceHandler resources(manager.GetDescription()->GetFolder());
  Qvpf::CDataMgr data;
  data.SetModelMgr(&manager);
  data.SetCstHandler(manager.GetCstHandler());
  data.SetLayoutHandler(&layout);
  data.SetResourceHandler(&resources);
  data.SetPrinterHandle(model.Handle());

  std::vector<std::string> features;
  manager.GetFeatureNames(features);
  const auto before = Values(data, features);

  Qvpf::CADCInfomationControl request(nullptr, &data);
  std::string address;
  INT result = 0;
  if (args.mode == 1) {
    request.GetPrinterInfo(address);
    result = request.LastResult();
  } else if (args.mode == 3 && args.addressGiven) {
    result = request.RunForAddress(args.address, args.community);
    data.GetValue("NetworkAddress", address);
  } else {
    result = request.Run(static_cast<WORD>(args.mode), address);
  }
  if (args.mode != 2) data.SaveSettings(model.Handle(), 0);

  std::cout << "result " << result << "\n";
  std::cout << "address " << Quoted(address) << "\n";
  if (args.mode == 2 && result == 0) std::cout << "url http://" << Field(address) << "/\n";
  const auto after = Values(data, features);
  for (std::size_t i = 0; i < features.size(); ++i)
    if (before[i].second != after[i].second)
      std::cout << "changed " << Field(features[i]) << " " << qvhost::QuotedField(qv::Utf8ToUtf16(before[i].second))
                << " -> " << qvhost::QuotedField(qv::Utf8ToUtf16(after[i].second)) << "\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "adc", "device auto-configuration: the pretend device and a request to it");
  static DeviceArgs device;
  auto* edit = group->add_subcommand("device", "edit and print the machine's pretend device");
  edit->add_option("SETTING", device.settings, "SECTION.NAME=VALUE[;code=N] (device, bool, int, string, trays)");
  edit->add_option("--tray", device.trays, "N=WIDTH,LENGTH,TYPE,COLOUR[;code=N], N the device's 0-based tray");
  edit->add_flag("--clear", device.clear, "start from an empty device");
  edit->callback([] { EditDevice(device); });

  static RunArgs run;
  auto* request = group->add_subcommand("run", "one auto-configuration request as its callers make it");
  request->add_option("PRINTER", run.printer, "installed printer")->required();
  request->add_option("--mode", run.mode, "1 printer information, 2 printer status, 3 sheet initialisation")
      ->check(CLI::Range(1, 3));
  static CLI::Option* address = request->add_option("--address", run.address, "the address given from outside (mode 3)");
  auto* community = request->add_option("--community", run.community, "its community (mode 3)");
  address->needs(community);
  community->needs(address);
  request->callback([] {
    run.addressGiven = address->count() > 0;
    if (run.addressGiven && run.mode != 3) throw CommandError{"--address goes with --mode 3", 2};
    Run(run);
  });
});

}  // namespace
