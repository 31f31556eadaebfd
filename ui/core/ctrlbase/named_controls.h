// The controls and menu entries the control factory makes by name: every class the control
// catalogue and the named menus give, and the one step that constructs a class from its name with
// the arguments its row asks for.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "ui/core/ctrlbase/ctrl_catalogue.h"
#include "ui/core/ctrlbase/named_bitmaps.h"
#include "ui/core/ctrlbase/named_buttons.h"
#include "ui/core/ctrlbase/named_choice_controls.h"
#include "ui/core/ctrlbase/named_combo_boxes.h"
#include "ui/core/ctrlbase/named_edit_boxes.h"
#include "ui/core/ctrlbase/named_menus.h"
#include "ui/core/ctrlbase/named_static_texts.h"

namespace Qvpf {

// The control context that the saved-settings dialogs set: the two objects their name box, name
// list and delete button share. The dialog owns it; the factory only reads the two members.
class CFavoriteDlgContext {
 public:
  virtual ~CFavoriteDlgContext() = default;

  void* firstObject = nullptr;
  void* secondObject = nullptr;
};

// What the page gives the factory for one control.
struct NamedCtrlArgs {
  CSystemUIInfo* context = nullptr;
  IDataMgr_UI* dataMgr = nullptr;
  HWND parent = nullptr;
  std::string layoutName;
  std::string pageLayout;          // the layout of the page or dialog that makes the control
  void* controlContext = nullptr;  // the page's control context, null when it has none
};

// The control of class `className` for the catalogue row, built with the row's extras: the target
// layout of buttons and static texts is the page's own layout unless the row names one, buttons get
// no suffix string, a saved-settings row of the saved-settings dialogs takes the two objects of a
// `CFavoriteDlgContext`. Null for a class name that is not a named control class.
std::unique_ptr<CCtrlBase> MakeNamedControl(std::string_view className, const CtrlCatalogueEntry& entry,
                                            const NamedCtrlArgs& args);

}  // namespace Qvpf
