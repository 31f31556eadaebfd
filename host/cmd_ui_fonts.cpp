// ui fonts PRINTER [--reset] [--set "TRUETYPE=DEVICE"]... [--save] [--full]: the font substitution table of
// the settings plug-in for a printer, as its font pages see it. On Unidrv the stored table is loaded
// first; --reset builds the default table from the description (and stores it when it is not empty),
// each --set changes one font (DEVICE one of the device-font choices, the first of them meaning no
// substitution), --save stores the table (on PScript5 the core driver keeps it, and the core stand-in
// only for the run of the command). Prints "variant unidrv|ps", the TrueType fonts, the
// device-font choices, the table ("  TRUETYPE = DEVICE", fonts without a substitute left out) and
// the stored "FontSubTable" in hex (its first bytes and size unless --full) with "FontSubTableSize".
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/support/printer_driver_data.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_output.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/font_substitute.h"

namespace {


void Fonts(const std::string& name, bool reset, const std::vector<std::string>& sets, bool save) {
  // Printer data is written only through a handle with the administer right.
  qvhost::PrinterModel model(name, reset || save ? PRINTER_ALL_ACCESS : PRINTER_ACCESS_USE);
  Qvpf::CDataMgr data;
  data.SetModelMgr(&model.Manager());
  std::unique_ptr<Qvpf::CFontSubstitute> fonts(Qvpf::CreateFontSubstitute(&data, model.Handle()));
  const bool postScript = dynamic_cast<Qvpf::CFontSubstitutePS*>(fonts.get()) != nullptr;
  fonts->Load();
  if (reset) fonts->ResetDefaults();

  std::list<std::u16string> trueType;
  fonts->GetTrueTypeFonts(trueType);
  std::list<std::u16string> choices;
  const HRESULT listed = fonts->GetDeviceFontChoices(choices);
  for (const std::string& set : sets) {
    const std::size_t equals = set.find('=');
    if (equals == std::string::npos)
      throw qvhost::CommandError{"--set \"" + qvhost::Field(set) + "\": give TRUETYPE=DEVICE"};
    const std::u16string font = qvhost::Wide(set.substr(0, equals));
    const std::u16string device = qvhost::Wide(set.substr(equals + 1));
    if (std::find(trueType.begin(), trueType.end(), font) == trueType.end())
      throw qvhost::CommandError{"\"" + qvhost::Field(font) + "\" is not an installed TrueType font"};
    if (std::find(choices.begin(), choices.end(), device) == choices.end())
      throw qvhost::CommandError{"\"" + qvhost::Field(device) + "\" is not one of the device-font choices"};
    if (FAILED(fonts->SetSubstitution(font, device)))
      throw qvhost::CommandError{"the core driver refused the substitute of \"" + qvhost::Field(font) + "\""};
  }
  if (save) fonts->Save();

  std::cout << "variant " << (postScript ? "ps" : "unidrv") << "\n";
  std::cout << "truetype fonts: " << trueType.size() << "\n";
  for (const auto& font : trueType) std::cout << "  " << qvhost::Field(font) << "\n";
  std::cout << "device-font choices: " << choices.size() << (SUCCEEDED(listed) ? "" : " (incomplete)") << "\n";
  for (const auto& choice : choices) std::cout << "  " << qvhost::Field(choice) << "\n";
  // The PScript5 core owns the table; the core stand-in holds its substitutions in memory only.
  std::cout << "table:" << (postScript ? " (kept by the core driver, which keeps changes only while this command runs)" : "")
            << "\n";
  for (const auto& font : trueType) {
    std::u16string device;
    if (fonts->GetSubstitution(font, device) == S_OK && !device.empty())
      std::cout << "  " << qvhost::Field(font) << " = " << qvhost::Field(device) << "\n";
  }
  std::vector<BYTE> stored;
  DWORD size = 0;
  if (Qvpf::GetPrinterDataBytes(model.Handle(), u"", u"FontSubTable", &stored))
    std::cout << "FontSubTable: " << qvhost::BinaryText(stored) << "\n";
  else
    std::cout << "FontSubTable: none\n";
  if (Qvpf::GetPrinterDataDword(model.Handle(), u"", u"FontSubTableSize", &size))
    std::cout << "FontSubTableSize: " << size << "\n";
  else
    std::cout << "FontSubTableSize: none\n";
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* group = qvhost::Subcommand(app, "ui", "the settings plug-in's view of an installed printer");
  static std::string printer;
  static std::vector<std::string> sets;
  static bool reset = false, save = false;
  auto* fonts = group->add_subcommand("fonts", "the font substitution table: TrueType fonts, device fonts, table");
  fonts->add_option("PRINTER", printer, "installed printer")->required();
  fonts->add_flag("--reset", reset, "build the default table from the description and store it");
  fonts->add_option("--set", sets, "substitute a TrueType font: \"TRUETYPE=DEVICE\" (repeatable)");
  fonts->add_flag("--save", save, "store the table");
  qvhost::AddFullFlag(fonts);
  fonts->callback([] { Fonts(printer, reset, sets, save); });
});

}  // namespace
