// The controls and menu entries the control factory makes by name: the classes of the control
// catalogue and the named menus that the core itself holds, and the one step that constructs a class
// from its name with the arguments its row asks for. The combo and edit boxes, check boxes, lists,
// trees, radio buttons, static texts, sliders and bitmap controls live in ui/controls and come
// through the maker table, as do the named classes of the tabs and dialogs (ui/dialogs).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "ui/core/ctrlbase/ctrl_catalogue.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/named_buttons.h"
#include "ui/core/ctrlbase/named_menus.h"

namespace Qvpf {

// The control of class `className` for the catalogue row, built with the row's extras: the target
// layout of buttons and static texts is the page's own layout unless the row names one, buttons get
// no suffix string, a saved-settings row of the saved-settings dialogs takes the two objects of a
// `CFavoriteDlgContext`. The maker table (ctrl_makers.h) is asked first, then the classes of the
// core. Null for a class name that neither knows.
std::unique_ptr<CCtrlBase> MakeNamedControl(std::string_view className, const CtrlCatalogueEntry& entry,
                                            const NamedCtrlArgs& args);

}  // namespace Qvpf
