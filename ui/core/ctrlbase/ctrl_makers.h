// The maker table: the seam through which the control factory of the core reaches the control and
// menu classes of the libraries above it (ui/controls, ui/dialogs), by class name. Those libraries
// fill it once (RegisterControlClasses, called by the plug-in's entry and by test fixtures); the
// factory asks it before the few classes the core still makes itself, so no call runs upward.
//
// - A name registered again takes the new maker (the last registration wins).
// - The table is process-wide, guarded for registration from any thread.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "ui/core/ctrlbase/ctrl_base.h"
#include "ui/core/ctrlbase/ctrl_catalogue.h"
#include "ui/core/ctrlbase/menu_entry.h"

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

// A maker gets the catalogue row (an empty row for the generic classes) and the page's arguments;
// null when it makes nothing of them.
using ControlMaker = std::unique_ptr<CCtrlBase> (*)(const CtrlCatalogueEntry&, const NamedCtrlArgs&);
using MenuMaker = std::unique_ptr<CMenuEntry> (*)(CSystemUIInfo*, IDataMgr_UI*, HWND, const std::string&, UINT);
// The context menu: the menu entries' arguments and the help topic of the control that opens it.
using ContextMenuMaker = std::unique_ptr<CMenu> (*)(CSystemUIInfo*, IDataMgr_UI*, HWND, const std::string&, UINT,
                                                    const std::string&);

// The makers of the common constructor shapes: the family's four arguments; with the page's layout
// (the target layout of buttons and static texts); with the row's value
// (the tray lists' "Auto" entry flag); with the page's control context, whole; with the two objects
// of a `CFavoriteDlgContext` (none without a control context).
template <class T, auto... extra>
std::unique_ptr<CCtrlBase> MakePlain(const CtrlCatalogueEntry&, const NamedCtrlArgs& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, extra...);
}

template <class T, auto... extra>
std::unique_ptr<CCtrlBase> MakeWithPageLayout(const CtrlCatalogueEntry&, const NamedCtrlArgs& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, a.pageLayout, extra...);
}

template <class T, auto... extra>
std::unique_ptr<CCtrlBase> MakeWithValue(const CtrlCatalogueEntry& row, const NamedCtrlArgs& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, row.value, extra...);
}

template <class T, auto... extra>
std::unique_ptr<CCtrlBase> MakeWithControlContext(const CtrlCatalogueEntry&, const NamedCtrlArgs& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, a.controlContext, extra...);
}

template <class T, auto... extra>
std::unique_ptr<CCtrlBase> MakeWithContextObjects(const CtrlCatalogueEntry&, const NamedCtrlArgs& a) {
  auto* context = static_cast<CFavoriteDlgContext*>(a.controlContext);
  if (!context) return nullptr;
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, context->firstObject, context->secondObject, extra...);
}

// The maker of a menu entry class with the entries' own constructor.
template <class T>
std::unique_ptr<CMenuEntry> MakeMenuEntry(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND owner,
                                          const std::string& layoutName, UINT firstCommandId) {
  return std::make_unique<T>(context, dataMgr, owner, layoutName, firstCommandId);
}

void RegisterControlMaker(std::string_view className, ControlMaker maker);
void RegisterMenuMaker(std::string_view className, MenuMaker maker);
void RegisterContextMenuMaker(ContextMenuMaker maker);
// The registered maker of the class; null when none is.
ControlMaker FindControlMaker(std::string_view className);
MenuMaker FindMenuMaker(std::string_view className);
ContextMenuMaker FindContextMenuMaker();

}  // namespace Qvpf
