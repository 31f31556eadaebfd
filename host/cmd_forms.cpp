// forms list | add NAME WIDTH HEIGHT [--area L,T,R,B] [--printer] | delete NAME | papers PRINTER
// Sizes are micrometres. `forms list` prints a header line, then one form a line, tab-separated:
//   NUMBER NAME WIDTH HEIGHT LEFT TOP RIGHT BOTTOM KIND    (KIND: builtin, user or printer)
// `forms papers PRINTER` prints the printer's paper list, the options of its "PaperSize" feature
// (the description's sizes that have a spooler form, the forms database's forms within the custom
// size limits, the custom size), a header line, then one a line, tab-separated:
//   OPTION KIND FORMID WIDTH LENGTH FORMNAME    (KIND: fixed, common, local or custom)
// WIDTH and LENGTH are "-" when the size cannot be had (the custom size without its margins).
#include <iostream>
#include <string>
#include <vector>

#include "framework/description/model/device_model_plug_in.h"
#include "host/command_registry.h"
#include "host/host_model.h"
#include "host/host_printer.h"
#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/registry/reg_text.h"
#include "platform/spooler/forms.h"

namespace {

const char* Kind(DWORD flags) {
  if (flags & FORM_BUILTIN) return "builtin";
  if (flags & FORM_PRINTER) return "printer";
  return "user";
}

std::string Explain(DWORD error, const std::string& name) {
  switch (error) {
    case ERROR_FILE_EXISTS: return "a form named \"" + name + "\" exists already (names ignore case)";
    case ERROR_INVALID_FORM_NAME: return "no form named \"" + name + "\"";
    case ERROR_INVALID_FORM_SIZE: return "the size or imageable area does not fit the form";
    case ERROR_INVALID_PARAMETER: return "\"" + name + "\" is a predefined form and cannot be changed";
    default: return "forms database: " + qv::registry::ErrorText(error);
  }
}

// One attribute of a paper option as raw bytes; empty when the feature does not answer it.
std::vector<BYTE> Attribute(Qvpf::CDeviceModelMgr& manager, const std::string& option, const char* keyword) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (manager.GetOptionAttribute("PaperSize", option.c_str(), keyword, &type, &data, &size) != S_OK || !data)
    return {};
  return std::vector<BYTE>(data, data + size);
}

void ListPapers(const std::string& name) {
  qvhost::PrinterModel model(name, PRINTER_ACCESS_USE);
  auto& manager = model.Manager();
  if (Qvpf::CDeviceModel* plugIn = manager.Models().GetModel(Qvpf::kPlugInModelId))
    plugIn->LoadSettings(model.Handle(), 0);
  if (!manager.FindFeature("PaperSize"))
    throw qvhost::CommandError{"printer \"" + name + "\" has no feature \"PaperSize\""};
  std::vector<std::string> options;
  manager.GetOptionNames("PaperSize", options, 0);
  static const char* const kKinds[] = {"fixed", "common", "local", "custom"};
  std::cout << "OPTION\tKIND\tFORMID\tWIDTH\tLENGTH\tFORMNAME\n";
  for (const auto& option : options) {
    const auto type = Attribute(manager, option, "FormType");
    const auto id = Attribute(manager, option, "FormID");
    const auto dimension = Attribute(manager, option, "PaperDimension");
    const auto formName = Attribute(manager, option, "FormName");
    const LONG kind = type.size() == 4 ? qv::LoadLE<LONG>(type.data()) : -1;
    std::u16string form;
    for (std::size_t i = 0; i + 1 < formName.size(); i += 2) form.push_back(qv::LoadLE<WORD>(formName.data() + i));
    std::cout << qvhost::Field(option) << '\t' << (kind >= 0 && kind <= 3 ? kKinds[kind] : "?") << '\t'
              << (id.size() == 4 ? std::to_string(qv::LoadLE<DWORD>(id.data())) : "-") << '\t'
              << (dimension.size() == 8 ? std::to_string(qv::LoadLE<LONG>(dimension.data())) : "-") << '\t'
              << (dimension.size() == 8 ? std::to_string(qv::LoadLE<LONG>(dimension.data() + 4)) : "-") << '\t'
              << qvhost::Field(form) << '\n';
  }
}

struct AddArgs {
  std::string name;
  LONG width = 0, height = 0;
  std::vector<LONG> area;
  bool printer = false;
};

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* forms = app.add_subcommand("forms", "the forms database")->require_subcommand(1);
  forms->add_subcommand("list", "predefined forms, then added ones")->callback([] {
    std::vector<qv::spooler::FormRecord> all;
    if (DWORD error = qv::spooler::ListForms(all)) throw qvhost::CommandError{Explain(error, "")};
    std::cout << "NUMBER\tNAME\tWIDTH\tHEIGHT\tLEFT\tTOP\tRIGHT\tBOTTOM\tKIND\n";
    for (std::size_t i = 0; i < all.size(); ++i) {
      const auto& f = all[i];
      std::cout << i + 1 << '\t' << qvhost::Field(f.name) << '\t' << f.size.cx << '\t' << f.size.cy << '\t'
                << f.imageableArea.left << '\t' << f.imageableArea.top << '\t' << f.imageableArea.right << '\t'
                << f.imageableArea.bottom << '\t' << Kind(f.flags) << '\n';
    }
  });

  static AddArgs add;
  auto* addCmd = forms->add_subcommand("add", "add a form (sizes in micrometres)");
  addCmd->add_option("name", add.name, "form name")->required();
  addCmd->add_option("width", add.width, "width")->required();
  addCmd->add_option("height", add.height, "height")->required();
  addCmd->add_option("--area", add.area, "imageable area LEFT,TOP,RIGHT,BOTTOM (default: the whole sheet)")
      ->delimiter(',')
      ->expected(4);
  addCmd->add_flag("--printer", add.printer, "mark it a printer form (FORM_PRINTER)");
  addCmd->callback([] {
    qv::spooler::FormRecord form;
    form.name = qvhost::NewName("the form name", add.name);
    if (form.name.empty()) throw qvhost::CommandError{"the form name is empty"};
    if (form.name.size() > qv::spooler::kMaxFormName)
      throw qvhost::CommandError{"the form name is too long: " + std::to_string(form.name.size()) +
                                 " characters, at most " + std::to_string(qv::spooler::kMaxFormName)};
    form.flags = add.printer ? FORM_PRINTER : FORM_USER;
    form.size = SIZEL{add.width, add.height};
    form.imageableArea = add.area.empty() ? RECTL{0, 0, add.width, add.height}
                                          : RECTL{add.area[0], add.area[1], add.area[2], add.area[3]};
    if (DWORD error = qv::spooler::AddForm(form)) throw qvhost::CommandError{Explain(error, add.name)};
  });

  static std::string papersPrinter;
  auto* papersCmd = forms->add_subcommand("papers", "the paper list of a printer, with sizes");
  papersCmd->add_option("printer", papersPrinter, "printer name")->required();
  papersCmd->callback([] { ListPapers(papersPrinter); });

  static std::string deleteName;
  auto* deleteCmd = forms->add_subcommand("delete", "delete an added form");
  deleteCmd->add_option("name", deleteName, "form name")->required();
  deleteCmd->callback([] {
    std::u16string name;
    if (!qv::TryUtf8ToUtf16(deleteName, name)) throw qvhost::CommandError{"the form name is not UTF-8"};
    if (DWORD error = qv::spooler::DeleteForm(name)) throw qvhost::CommandError{Explain(error, deleteName)};
  });
});

}  // namespace
