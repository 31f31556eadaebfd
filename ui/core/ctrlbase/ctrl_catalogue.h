// The named controls and menus: the layout names that the control factory turns into
// feature-specific classes, kept as one ordered table instead of a chain of 55 creator functions.
//
// - Each row is (layout name, class, page creator position, construction extras). The rows stand in
//   chain order: the first row whose name equals the layout name wins, exactly as the first creator
//   of the chain that knows a name makes it.
// - Names are compared whole and case-sensitively: no prefix, no page id is read. A name that
//   differs in any byte (case, a trailing blank) is not named and takes the generic path.
// - A row may still answer "none" for a name it knows (the saved-settings dialogs without a control
//   context); the generic path then makes the control.
// - "BTN_T005_Defaults" is known to the print-position creator (8) and to the Graphics-tab creator
//   (14); the earlier one always wins, so the table keeps only its row.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace Qvpf {

class IDataMgr;

// What a named control gets beyond the construction arguments of its class's family.
enum class CtrlExtras : std::uint8_t {
  kNone,             // the family's own arguments only
  kSummary,          // target layout (`target`, or the page's own layout when empty) and summary layout
  kDirection,        // the special-pages order buttons: `value` 0 increase, 1 decrease
  kAutoEntry,        // the tray lists' "Auto" entry flag in `value`
  kDecimal,          // `places`, `factor` and `unitConversion` of a decimal spin box
  kControlContext,   // the page's control context, whole
  kContextObjects,   // the control context's first and second member objects; none without a context
  kOnlyWithContext,  // nothing from the control context, but made only when there is one
  kBySettings,       // the mixed-size bitmap: the class follows the current settings
};

struct CtrlCatalogueEntry {
  std::string_view name;
  std::string_view className;  // for kBySettings the class made when no setting selects another
  int position = 0;            // the page creator's place in the chain, 1 to 55
  CtrlExtras extras = CtrlExtras::kNone;
  std::string_view target;      // kSummary
  std::string_view summary;     // kSummary
  int value = 0;                // kDirection, kAutoEntry
  int places = 0;               // kDecimal
  int factor = 0;               // kDecimal
  bool unitConversion = false;  // kDecimal
};

inline constexpr int kCtrlCreatorCount = 55;

// Every named control, in chain order.
std::span<const CtrlCatalogueEntry> ControlCatalogue();
// The row the chain finds first for the layout name; null when no creator knows it.
const CtrlCatalogueEntry* FindNamedControl(std::string_view layoutName);

// The mixed-size bitmap's class: "pfsst_MixSizeSettingPattern" "Second" gives the second-pattern
// bitmap whatever "PDLKind" holds; otherwise "PDLKind" "QNT" the finishing-style bitmap, else the
// plain one.
std::string_view MixBitmapClass(std::string_view pattern, std::string_view pdlKind);

// The class the row makes now, or empty when its creator answers none (a saved-settings row without
// a control context). Only the mixed-size bitmap reads settings, through `dataMgr` (a setting that
// cannot be read counts as empty).
std::string_view ChooseNamedClass(const CtrlCatalogueEntry& entry, IDataMgr* dataMgr, bool hasControlContext);

// The row's extras as a person reads them, e.g. `target layout "TAB_T003_PaperOutput", summary
// layout "EDT_T003_PaperSummary"`; empty for kNone.
std::string DescribeExtras(const CtrlCatalogueEntry& entry);

// The menus made by name: pop-up menus (layout type 24) and menu items (type 25). Items are made
// only when their feature is not hidden; every other menu name is generic.
struct NamedMenuEntry {
  std::string_view name;
  int typeId = 0;
  std::string_view className;
};

std::span<const NamedMenuEntry> NamedMenus();
// The named menu of that layout type and name; null when the name is generic for that type.
const NamedMenuEntry* FindNamedMenu(int typeId, std::string_view layoutName);

}  // namespace Qvpf
