// forms list | add NAME WIDTH HEIGHT [--area L,T,R,B] [--printer] | delete NAME
// Sizes are micrometres. `forms list` prints one form a line, tab-separated:
//   NUMBER NAME WIDTH HEIGHT LEFT TOP RIGHT BOTTOM KIND    (KIND: builtin, user or printer)
#include <iostream>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_printer.h"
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
