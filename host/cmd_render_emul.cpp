// render emul PRINTER ATTR [--check VALUE]: an attribute of the DEVMODE emulation as the render
// engine asks for it, over the printer's device data and its pre-configuration (read beside the
// driver folder's plug-in) and string library.
//
// Prints "attribute ID described" (a fixed value or handler of the directory), "attribute ID known"
// (a value the device data gives) or "attribute ID unknown"; then "value TYPE VALUE" (a text in
// double quotes; a paper record as its name and its seven numbers), "value none in the device data"
// or "value cannot be read". With --check, the
// handler's check of VALUE (a number, or a text for a text attribute) in the mode the driver's own
// checks use: "check VALUE accepted", "check VALUE refused" or "check VALUE not served"; a VALUE
// that is not a number for a number attribute is an error.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "host/command_registry.h"
#include "host/host_printer.h"
#include "host/host_render.h"
#include "platform/base/utf.h"
#include "platform/kernel/modules.h"
#include "render/plugin/devicedata/device_data_record.h"
#include "render/plugin/entry/emulation_attributes.h"
#include "render/plugin/support/plugin_state.h"
#include "render/plugin/support/resource_string_library.h"

namespace {

std::string ValueText(const EmulationValue& value) {
  if (value.type == 6) {
    const auto* text = reinterpret_cast<const char16_t*>(value.value);
    return "\"" + qvhost::Field(text ? std::u16string(text) : std::u16string()) + "\"";
  }
  if (value.type == 9 && value.value && value.size >= kEmulationPaperRecordSize) {
    // The name, then the seven numbers.
    const auto* bytes = reinterpret_cast<const BYTE*>(value.value);
    std::u16string name(reinterpret_cast<const char16_t*>(bytes));
    std::string text = "\"" + qvhost::Field(name) + "\"";
    for (std::size_t at = 64; at + 4 <= kEmulationPaperRecordSize; at += 4) {
      DWORD number = 0;
      std::memcpy(&number, bytes + at, sizeof number);
      text += " " + std::to_string(number);
    }
    return text;
  }
  if (value.type == 2 || value.type == 1 || value.type == 4 || value.type == 10)
    return std::to_string(value.type == 2 ? static_cast<SHORT>(value.value) : static_cast<LONG>(value.value));
  return std::to_string(static_cast<DWORD>(value.value));
}

void Emulate(const std::string& printerName, const std::string& idText, const std::optional<std::string>& check) {
  const WORD id = qvhost::ParseAttributeId(idText);
  std::optional<long long> number;
  if (check) {
    char* end = nullptr;
    const long long parsed = std::strtoll(check->c_str(), &end, 0);
    if (!check->empty() && *end == '\0') number = parsed;
  }
  qvhost::Printer printer(printerName, PRINTER_ACCESS_USE);
  qvhost::PluginLoad plugin = qvhost::LoadRenderPlugin(printer.get());
  const bool library = LoadResourceStringLibrary(printer.get()) == 0;
  DeviceDataRecord* data = DddOpenDeviceData(printer.get());
  const std::u16string deviceName = qv::Utf8ToUtf16(printerName);

  bool described = false;
  const bool known = FindEmulationAttribute(id, &described);
  EmulationValue value;
  const int read = GetEmulationValue(data, id, &value, deviceName.c_str());
  const WORD type = read == 1 || read == 2 ? value.type : WORD{3};
  auto release = [&] {
    FreeEmulationValue(id, &value);
    DddCloseDeviceData(data);
    if (library) UnloadResourceStringLibrary();
  };
  // A number attribute checks numbers only: another text is no value the handler could be asked about.
  if (check && known && type != 6 && !number) {
    release();
    throw qvhost::CommandError{
        "--check \"" + qvhost::Field(*check) + "\": attribute " + std::to_string(id) + " takes a number", 2};
  }
  std::cout << "attribute " << id << (known ? (described ? " described" : " known") : " unknown") << "\n";
  if (read == 1) std::cout << "value " << value.type << " " << ValueText(value) << "\n";
  else if (read == 2) std::cout << "value none in the device data\n";
  else std::cout << "value cannot be read\n";
  if (check) {
    EmulationValueRecord record;
    record.data = data;
    record.deviceName = deviceName.c_str();
    std::u16string text = qv::Utf8ToUtf16(*check);
    record.value.type = type;
    if (type == 6) record.value.value = reinterpret_cast<std::uintptr_t>(text.c_str());
    else if (number) record.value.value = static_cast<std::uintptr_t>(*number);
    int answer = CallEmulationHandler(id, kEmulationModeCheck, &record);
    if (answer < 0) answer = CallEmulationHandler(id, kEmulationModeCheckApplication, &record);
    std::cout << "check " << *check << (answer == 1 ? " accepted" : answer == 0 ? " refused" : " not served") << "\n";
  }
  release();
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* render = qvhost::Subcommand(app, "render", "the rendering plug-in's side");
  auto* emul = render->add_subcommand(
      "emul", "a DEVMODE-emulation attribute: its value, and its handler's check");
  auto printer = std::make_shared<std::string>();
  auto id = std::make_shared<std::string>();
  auto check = std::make_shared<std::string>();
  emul->add_option("printer", *printer, "installed printer")->required();
  emul->add_option("attr", *id, "attribute id (decimal or 0x hexadecimal)")->required();
  auto* checkOption = emul->add_option("--check", *check, "a value for the attribute's check");
  emul->callback([printer, id, check, checkOption] {
    Emulate(*printer, *id, checkOption->count() ? std::optional<std::string>(*check) : std::nullopt);
  });
});

}  // namespace
