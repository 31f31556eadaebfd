// res strings MODULE-PATH: prints every string of a module's string tables as "id<TAB>text", read
// through the platform's loader exactly as the driver reads them.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "host/command_registry.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/res_file.h"
#include "platform/kernel/resources.h"

namespace {

void PrintStrings(const std::string& modulePath) {
  std::u16string path;
  if (!qv::TryUtf8ToUtf16(modulePath, path)) throw qvhost::CommandError{"the module path is not valid UTF-8"};
  HMODULE module = LoadLibraryExW(path.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES | LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!module)
    throw qvhost::CommandError{"cannot load " + modulePath + " (error " + std::to_string(GetLastError()) + ")"};
  DWORD error = 0;
  auto resources = qv::ModuleResources(module, &error);
  std::vector<UINT> ids;
  if (resources) {
    for (const auto& entry : resources->Entries()) {
      if (!entry.type.isOrdinal || entry.type.ordinal != 6 || !entry.name.isOrdinal || entry.name.ordinal == 0)
        continue;
      UINT first = (entry.name.ordinal - 1u) * 16u;
      for (UINT id = first; id < first + 16; ++id) ids.push_back(id);
    }
  }
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (UINT id : ids) {
    LPCWSTR text = nullptr;
    int length = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    if (length > 0)
      std::cout << id << '\t' << qvhost::Field(std::u16string_view(text, static_cast<std::size_t>(length))) << '\n';
  }
  FreeLibrary(module);
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* res = app.add_subcommand("res", "resources of a module")->require_subcommand(1);
  auto* strings = res->add_subcommand("strings", "print every string of a module as id<TAB>text");
  auto path = std::make_shared<std::string>();
  strings->add_option("module", *path, "Windows path of the module (C:\\...)")->required();
  strings->callback([path] { PrintStrings(*path); });
});

}  // namespace
