// ddm get PRINTER ID: the printer's setting of a numeric setting id (DDM id; decimal, or hexadecimal
// after "0x"; only its low 16 bits count), read through the driver's DEVMODE adapters from the
// printer's default DEVMODE: "ID: 0xHEX (DECIMAL)" for a number, "ID: no value" when the adapter
// answers without giving one, "ID: "TEXT"" for a text, "ID: font "FACE" height H weight W" for a
// font description.
// ddm set PRINTER ID VALUE: writes a number (decimal or "0x" hexadecimal, may be negative) or a text
// through the adapter of the id, prints the id as it reads back and saves the DEVMODE as the
// printer's default. An id no adapter serves, a value the adapter refuses, or a font id is an error
// and nothing is saved; so is a write that changes a feature kept in a setting store other than the
// DEVMODE's, which saving the DEVMODE would not keep ("settings set" saves those stores).
// When the saved DEVMODE still reads otherwise (a merge may drop a field that dmFields does not
// name), a "note:" line says what the printer's default reads.
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/description/support/number_parse.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/model/device_model_plug_in.h"
#include "framework/description/model/feature.h"
#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "framework/settings/stores/printer_driver_settings.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"

namespace {

using Qvpf::CDeviceModelMgrDdm;

std::string Hex(unsigned long value) {
  char text[16];
  std::snprintf(text, sizeof(text), "0x%lX", value);
  return text;
}

WORD ParseId(const std::string& text) {
  unsigned id = 0;
  if (!Qvpf::TryParseUnsignedNumberA(text.c_str(), &id) || text.empty())
    throw qvhost::CommandError{"expected a setting id (decimal or 0x hexadecimal), got \"" + qvhost::Field(text) + "\"",
                               2};
  return static_cast<WORD>(id & 0xFFFF);
}

struct DdmPrinter {
  explicit DdmPrinter(const std::string& printer, DWORD access)
      : model(printer, access, std::make_unique<CDeviceModelMgrDdm>()),
        manager(static_cast<CDeviceModelMgrDdm&>(model.Manager())) {
    manager.LoadSettings(model.Handle(), 0, false, false);
    devmode = manager.GetPublicDevmode();
    size = devmode ? static_cast<DWORD>(devmode->dmSize) + devmode->dmDriverExtra : 0;
  }
  qvhost::PrinterModel model;
  CDeviceModelMgrDdm& manager;
  DEVMODEW* devmode = nullptr;
  DWORD size = 0;
};

// The value class of the id; an error when no adapter serves it.
int ClassOf(DdmPrinter& printer, WORD id) {
  if (!printer.manager.FindAdapter(id)) throw qvhost::CommandError{"no DEVMODE adapter serves id " + Hex(id)};
  int valueClass = Qvpf::kDdmClassNumber;
  printer.manager.DdmGetValueSize(id, &valueClass);
  return valueClass;
}

// The line that shows the id's value.
std::string Shown(DdmPrinter& printer, WORD id) {
  const int valueClass = ClassOf(printer, id);
  const std::string name = Hex(id) + ": ";
  std::ostringstream out;
  if (valueClass == Qvpf::kDdmClassText) {
    LPCWSTR text = nullptr;
    if (printer.manager.DdmGetStringRef(printer.devmode, printer.size, id, &text) != S_OK || !text)
      throw qvhost::CommandError{"the text of id " + Hex(id) + " could not be read"};
    out << name << "\"" << qvhost::Field(std::u16string_view(text)) << "\"\n";
  } else if (valueClass == Qvpf::kDdmClassFont) {
    LOGFONTW font{};
    if (printer.manager.DdmGetFontW(id, &font) != S_OK)
      throw qvhost::CommandError{"the font of id " + Hex(id) + " could not be read"};
    std::size_t length = 0;
    while (length < LF_FACESIZE && font.lfFaceName[length]) ++length;
    out << name << "font \"" << qvhost::Field(std::u16string_view(font.lfFaceName, length)) << "\" height "
        << font.lfHeight << " weight " << font.lfWeight << "\n";
  } else {
    // Some adapters succeed without giving a value (a size whose feature the printer lacks): a
    // second read from another starting value shows whether the answer came from the driver.
    LONG value = 0, probe = -1;
    if (printer.manager.DdmGetValue(printer.devmode, printer.size, id, &value) != S_OK)
      throw qvhost::CommandError{"the value of id " + Hex(id) + " could not be read"};
    if (value == 0 && printer.manager.DdmGetValue(printer.devmode, printer.size, id, &probe) == S_OK && probe == -1)
      out << name << "no value\n";
    else
      out << name << Hex(static_cast<DWORD>(value)) << " (" << value << ")\n";
  }
  return out.str();
}

void Print(DdmPrinter& printer, WORD id) { std::cout << Shown(printer, id); }

// The current value of every feature of the driver's own description that a setting store other
// than the DEVMODE's keeps, by feature name with its store.
std::map<std::string, std::pair<int, std::string>> ValuesOutsideTheDevmode(CDeviceModelMgrDdm& manager) {
  std::map<std::string, std::pair<int, std::string>> values;
  auto* plugIn = dynamic_cast<Qvpf::CDeviceModel_PlugIn*>(manager.Models().GetModel(Qvpf::kPlugInModelId));
  Qvpf::CPrinterDriverSettings* settings = plugIn ? plugIn->Settings() : nullptr;
  if (!settings) return values;
  std::vector<std::string> features;
  manager.GetFeatureNames(features);
  for (const std::string& feature : features) {
    auto* object = dynamic_cast<Qvpf::CFeature_PlugIn*>(manager.FindFeature(feature));
    if (!object || object->IsMapped()) continue;
    const int store = settings->FindStoreOf(feature.c_str());
    if (store < 0 || store == Qvpf::CPrinterDriverSettings::kDevmodeStore) continue;
    std::string value;
    if (manager.GetCurrentOption(feature, value) != S_OK) value = "<none>";
    values[feature] = {store, value};
  }
  return values;
}

void Get(const std::string& name, const std::string& idText) {
  const WORD id = ParseId(idText);
  DdmPrinter printer(name, PRINTER_ACCESS_USE);
  Print(printer, id);
}

void Set(const std::string& name, const std::string& idText, const std::string& value) {
  const WORD id = ParseId(idText);
  DdmPrinter printer(name, PRINTER_ALL_ACCESS);
  const int valueClass = ClassOf(printer, id);
  const auto before = ValuesOutsideTheDevmode(printer.manager);
  HRESULT hr = E_FAIL;
  if (valueClass == Qvpf::kDdmClassText) {
    const std::string narrow = Qvpf::WideToAnsi(qv::Utf8ToUtf16(value));
    hr = printer.manager.DdmSetStringA(printer.devmode, printer.size, id, narrow.c_str(),
                                       static_cast<DWORD>(narrow.size()));
  } else if (valueClass == Qvpf::kDdmClassFont) {
    throw qvhost::CommandError{"id " + Hex(id) + " holds a font description, which qvhost does not set", 2};
  } else {
    int number = 0;
    if (value.empty() || !Qvpf::TryParseNumberA(value.c_str(), &number))
      throw qvhost::CommandError{"id " + Hex(id) + " takes a number, not \"" + qvhost::Field(value) + "\"", 2};
    hr = printer.manager.DdmSetValue(printer.devmode, printer.size, id, number);
  }
  if (hr != S_OK)
    throw qvhost::CommandError{"the driver did not take " + qvhost::Field(value) + " for id " + Hex(id) +
                               "; nothing was saved"};
  for (const auto& [feature, kept] : ValuesOutsideTheDevmode(printer.manager)) {
    const auto was = before.find(feature);
    if (was == before.end() || was->second.second == kept.second) continue;
    const Qvpf::StoreTableRow& row = Qvpf::CPrinterDriverSettings::StoreTable()[static_cast<std::size_t>(kept.first)];
    throw qvhost::CommandError{"id " + Hex(id) + " sets " + qvhost::Field(feature) + ", kept in setting store " +
                               std::to_string(kept.first) + " (" + row.oemDataType +
                               "), which is not saved with the DEVMODE; nothing was saved"};
  }
  const std::string shown = Shown(printer, id);
  std::cout << shown;
  printer.model.Save(name);
  // What the printer's default reads now: a setting kept outside the DEVMODE is gone with this run.
  std::string kept;
  try {
    DdmPrinter again(name, PRINTER_ACCESS_USE);
    kept = Shown(again, id);
  } catch (const qvhost::CommandError&) {
    kept = "no value that can be read\n";
  }
  if (kept != shown)
    std::cout << "note: id " << Hex(id) << " reads otherwise once saved; the printer's default reads " << kept;
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* ddm = qvhost::Subcommand(app, "ddm", "device data model: settings by numeric id, through the DEVMODE adapters");
  auto* get = ddm->add_subcommand("get", "print the value of a setting id in the printer's default DEVMODE");
  auto getPrinter = std::make_shared<std::string>();
  auto getId = std::make_shared<std::string>();
  get->add_option("PRINTER", *getPrinter, "the printer")->required();
  get->add_option("ID", *getId, "the setting id (decimal or 0x hexadecimal)")->required();
  get->callback([getPrinter, getId] { Get(*getPrinter, *getId); });

  auto* set = ddm->add_subcommand("set", "set a setting id and save the DEVMODE as the printer's default");
  auto setPrinter = std::make_shared<std::string>();
  auto setId = std::make_shared<std::string>();
  auto setValue = std::make_shared<std::string>();
  set->add_option("PRINTER", *setPrinter, "the printer")->required();
  set->add_option("ID", *setId, "the setting id (decimal or 0x hexadecimal)")->required();
  set->add_option("VALUE", *setValue, "a number (decimal or 0x hexadecimal) or a text")->required();
  set->callback([setPrinter, setId, setValue] { Set(*setPrinter, *setId, *setValue); });
});

}  // namespace
