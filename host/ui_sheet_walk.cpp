#include "host/ui_sheet_walk.h"

#include <list>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/host_model.h"
#include "platform/base/utf.h"
#include "platform/user/recorder.h"
#include "ui/core/data/layout_handler.h"
#include "ui/core/pages/dsp_base.h"

namespace qvhost {

namespace {

// Deeper than the sample's deepest chain of dialogs (a tab, the special pages, an add dialog, its
// paper selection), and a bound on a description whose dialogs open each other.
constexpr int kMaxDialogDepth = 6;

class SheetWalkPlanner {
 public:
  SheetWalkPlanner(Qvpf::CLayoutHandler& handler, Qvpf::CDeviceModelMgr& manager)
      : handler_(handler), manager_(manager) {}

  SheetWalk Plan(const std::string& sheet) {
    SheetWalk walk;
    std::list<std::string> tabs;
    handler_.EnumTabs(sheet, tabs);
    int page = 0;
    for (const auto& tab : tabs) {
      walk.steps += "page:" + std::to_string(++page) + ";";
      opened_.insert(tab);
      // An option tree page has no template of its own: its items are the tree's, not windows.
      if (ResourceId(tab) != 0) walk.steps += Openers(tab, 1, walk.dialogs);
    }
    walk.steps += "cancel";
    return walk;
  }

 private:
  UINT ResourceId(const std::string& name) {
    std::u16string library;
    UINT id = 0;
    try {
      return handler_.GetResource(name, "Resource", library, id) ? id : 0;
    } catch (const std::invalid_argument&) {
      return 0;  // named but not indexed
    }
  }

  // The dialog a feature's "*Action:" opens; empty for none.
  std::string DialogOf(const std::string& feature) {
    std::vector<std::string> action;
    if (feature.empty() || manager_.GetFeatureAttributeValues(feature, "*Action:", action) != S_OK ||
        action.size() < 2 || action[0] != "OpenDialog")
      return {};
    try {
      handler_.GetLayoutTypeID(action[1]);
    } catch (const std::invalid_argument&) {
      return {};  // a target the description never lays out
    }
    return action[1];
  }

  // The clicks on `layout`'s openers of dialogs not opened yet; each dialog's script (and those of
  // the dialogs it opens in turn) appended to `dialogs` in the order they will open.
  std::string Openers(const std::string& layout, int depth, std::vector<std::string>& dialogs) {
    std::string steps;
    std::list<std::string> items;
    try {
      handler_.EnumLayout(layout, items, false);
    } catch (const std::invalid_argument&) {
      return steps;
    }
    for (const auto& item : items) {
      std::string feature;
      try {
        if (!handler_.GetFeature(item, feature)) continue;
      } catch (const std::invalid_argument&) {
        continue;
      }
      const std::string dialog = DialogOf(feature);
      const UINT id = ResourceId(item);
      if (dialog.empty() || id == 0 || opened_.count(dialog)) continue;
      opened_.insert(dialog);
      steps += "click:#" + std::to_string(id) + ";";
      const std::size_t at = dialogs.size();
      dialogs.emplace_back();
      dialogs[at] = DialogScript(dialog, depth, dialogs);
    }
    return steps;
  }

  // A dialog's own script: a nested sheet shows each of its pages, a dialog presses its openers
  // (when not too deep); both are then cancelled.
  std::string DialogScript(const std::string& dialog, int depth, std::vector<std::string>& dialogs) {
    std::list<std::string> pages;
    handler_.EnumChildren(dialog, pages, false);
    std::list<std::string> items;
    try {
      handler_.EnumLayout(dialog, items, false);
    } catch (const std::invalid_argument&) {
    }
    std::string steps;
    if (items.empty() && !pages.empty()) {
      for (std::size_t page = 1; page <= pages.size(); ++page) steps += "page:" + std::to_string(page) + ";";
      for (const auto& page : pages) opened_.insert(page);
    } else if (depth < kMaxDialogDepth) {
      steps = Openers(dialog, depth + 1, dialogs);
    }
    return steps + "cancel";
  }

  Qvpf::CLayoutHandler& handler_;
  Qvpf::CDeviceModelMgr& manager_;
  std::set<std::string> opened_;
};

}  // namespace

SheetWalk PlanSheetWalk(const std::string& printer, const std::string& sheet) {
  PrinterModel model(printer, PRINTER_ACCESS_USE);
  Qvpf::CLayoutHandler handler;
  handler.Initialize(model.Manager().GetDescription(), &model.Manager());
  return SheetWalkPlanner(handler, model.Manager()).Plan(sheet);
}

namespace {

// The "range LOW..HIGH" (up-down) or "range LOW-HIGH" (trackbar) of a window's record, as written:
// empty when the record shows none or the low end is not above the high end.
std::string ReversedRange(const std::string& window) {
  const std::size_t at = window.find(" range ");
  if (at == std::string::npos) return {};
  const char* start = window.c_str() + at + 7;
  char* end = nullptr;
  const long low = std::strtol(start, &end, 10);
  if (end == start) return {};
  const char* rest = *end == '.' && end[1] == '.' ? end + 2 : *end == '-' ? end + 1 : nullptr;
  if (!rest) return {};
  char* last = nullptr;
  const long high = std::strtol(rest, &last, 10);
  if (last == rest || low <= high) return {};
  return std::string(start, static_cast<const char*>(last));
}

}  // namespace

std::vector<std::string> ControlRecordProblems() {
  std::vector<std::string> problems;
  for (const auto& call : qv::user::Recorder::Calls()) {
    if (call.function != Qvpf::kControlRecordCall || call.texts.size() != 6) continue;
    const std::string where = Field(call.texts[0]) + " " + Field(call.texts[1]);
    const std::string window = qv::Utf16ToUtf8(call.texts[5]);
    const bool bound = call.texts[3] != u"-";
    const bool hidden = window.find(" hidden") != std::string::npos;
    if (!bound || hidden) continue;
    // A combo box that shows no text and holds no chosen item tells the user nothing of the setting;
    // an edit combo box holds a typed text, which may well be empty.
    const bool typed = call.texts[2].rfind(u"CEditComboBox", 0) == 0;
    const std::size_t kind = window.find(' ');
    if (!typed && kind != std::string::npos && window.compare(kind + 1, 11, "ComboBox \"\"") == 0 &&
        window.find(" *\"") == std::string::npos)
      problems.push_back(where + ": shows nothing");
    const std::string range = ReversedRange(window);
    if (!range.empty()) problems.push_back(where + ": range " + range);
  }
  return problems;
}

}  // namespace qvhost
