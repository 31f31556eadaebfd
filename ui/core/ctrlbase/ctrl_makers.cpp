#include "ui/core/ctrlbase/ctrl_makers.h"

#include <map>
#include <mutex>

namespace Qvpf {

namespace {

struct MakerTable {
  std::mutex mutex;
  std::map<std::string, ControlMaker, std::less<>> controls;
  std::map<std::string, MenuMaker, std::less<>> menus;
};

MakerTable& Table() {
  static MakerTable table;
  return table;
}

template <class Map>
typename Map::mapped_type Find(Map& map, std::string_view name) {
  std::lock_guard lock(Table().mutex);
  auto found = map.find(name);
  return found == map.end() ? nullptr : found->second;
}

}  // namespace

void RegisterControlMaker(std::string_view className, ControlMaker maker) {
  std::lock_guard lock(Table().mutex);
  Table().controls.insert_or_assign(std::string(className), maker);
}

void RegisterMenuMaker(std::string_view className, MenuMaker maker) {
  std::lock_guard lock(Table().mutex);
  Table().menus.insert_or_assign(std::string(className), maker);
}

ControlMaker FindControlMaker(std::string_view className) { return Find(Table().controls, className); }

MenuMaker FindMenuMaker(std::string_view className) { return Find(Table().menus, className); }

}  // namespace Qvpf
