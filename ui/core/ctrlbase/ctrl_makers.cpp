#include "ui/core/ctrlbase/ctrl_makers.h"

#include "ui/core/ctrlbase/maker_table.h"

namespace Qvpf {

namespace {

CMakerTable<ControlMaker>& Controls() {
  static CMakerTable<ControlMaker> table;
  return table;
}

CMakerTable<MenuMaker>& Menus() {
  static CMakerTable<MenuMaker> table;
  return table;
}

CMakerTable<ContextMenuMaker>& ContextMenus() {
  static CMakerTable<ContextMenuMaker> table;
  return table;
}

constexpr std::string_view kContextMenuClass = "CContextMenu";

}  // namespace

void RegisterControlMaker(std::string_view className, ControlMaker maker) { Controls().Register(className, maker); }
void RegisterMenuMaker(std::string_view className, MenuMaker maker) { Menus().Register(className, maker); }

ControlMaker FindControlMaker(std::string_view className) { return Controls().Find(className); }
MenuMaker FindMenuMaker(std::string_view className) { return Menus().Find(className); }
void RegisterContextMenuMaker(ContextMenuMaker maker) { ContextMenus().Register(kContextMenuClass, maker); }
ContextMenuMaker FindContextMenuMaker() { return ContextMenus().Find(kContextMenuClass); }

}  // namespace Qvpf
