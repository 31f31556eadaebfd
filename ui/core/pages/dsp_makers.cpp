#include "ui/core/pages/dsp_makers.h"

#include <map>
#include <mutex>

namespace Qvpf {

namespace {

struct DisplayTable {
  std::mutex mutex;
  std::map<std::string, TabMaker, std::less<>> tabs;
  std::map<std::string, DlgMaker, std::less<>> dialogs;
  std::map<std::string, PropPageMaker, std::less<>> pages;
};

DisplayTable& Table() {
  static DisplayTable table;
  return table;
}

template <class Map>
void Register(Map& map, std::string_view name, typename Map::mapped_type maker) {
  std::lock_guard lock(Table().mutex);
  map.insert_or_assign(std::string(name), maker);
}

template <class Map>
typename Map::mapped_type Find(Map& map, std::string_view name) {
  std::lock_guard lock(Table().mutex);
  auto found = map.find(name);
  return found == map.end() ? nullptr : found->second;
}

}  // namespace

void RegisterTabMaker(std::string_view layoutName, TabMaker maker) { Register(Table().tabs, layoutName, maker); }
void RegisterDlgMaker(std::string_view layoutName, DlgMaker maker) { Register(Table().dialogs, layoutName, maker); }
void RegisterPropPageMaker(std::string_view layoutName, PropPageMaker maker) {
  Register(Table().pages, layoutName, maker);
}

TabMaker FindTabMaker(std::string_view layoutName) { return Find(Table().tabs, layoutName); }
DlgMaker FindDlgMaker(std::string_view layoutName) { return Find(Table().dialogs, layoutName); }
PropPageMaker FindPropPageMaker(std::string_view layoutName) { return Find(Table().pages, layoutName); }

}  // namespace Qvpf
