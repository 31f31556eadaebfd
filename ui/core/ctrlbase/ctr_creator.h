// CCtrCreator: the control factory the pages ask for one control per layout item, and the buttons and
// menus for their menu entries. A stack object that owns nothing: every object it returns is new
// and the caller's.
//
// Named controls come first: a layout name of the control catalogue (ctrl_catalogue.h) gets its
// class with its row's extras, whatever keyword declares it and whichever page lists it. A name the
// catalogue does not know, or a saved-settings name without a control context, takes the generic
// path, which makes a control by the layout item's type id (5 to 30): static texts with the
// page's layout as their target, combo and list boxes, edit boxes by the feature's "*InputType:"
// ("Text" a text box, "Integer" a number box, anything else or none nothing), radio-button groups,
// check boxes, spin boxes, bitmaps (a click bitmap by the feature: an "*Action:" with two values acts,
// else options choose, else a plain click bitmap), date-time controls, sliders, push buttons acting
// on the page, trees and static controls. Single radio buttons, tree nodes and menu items listed on
// a page make nothing. Menus: the named menus, else by type a menu, a list of options or an action,
// a separator; nothing for an item whose feature the rules hide.
//
// A layout name the layout interpreter does not know throws std::invalid_argument out of the
// factory; names that come from the layout's own lists are always known.
#pragma once

#include <memory>
#include <string>

#include "platform/base/win_types.h"
#include "ui/core/ctrlbase/ctrl_base.h"
#include "ui/core/ctrlbase/menu_entry.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr_UI;

class CCtrCreator {
 public:
  CCtrCreator(CSystemUIInfo* context, IDataMgr_UI* dataMgr) : context_(context), dataMgr_(dataMgr) {}
  virtual ~CCtrCreator() = default;

  // The control of the layout item on the page: the named controls first, then the generic path.
  virtual std::unique_ptr<CCtrlBase> CreateControl(const std::string& item, HWND page, const std::string& pageLayout,
                                                   void* controlContext);
  // A menu entry, named first, then by type, prepared before it is returned; none for a type that is
  // no menu entry.
  virtual std::unique_ptr<CMenuEntry> CreateMenu(HWND owner, int typeId, const std::string& item, UINT firstCommandId);
  virtual std::unique_ptr<CMenuEntry> CreateMenuByType(HWND owner, int typeId, const std::string& item,
                                                       UINT firstCommandId);
  // The menu entries of particular names (pop-up menus and items); none for other names.
  virtual std::unique_ptr<CMenuEntry> CreateNamedMenu(HWND owner, int typeId, const std::string& item,
                                                      UINT firstCommandId);
  // The generic control of the item's layout type; the two last words are not read.
  virtual std::unique_ptr<CCtrlBase> CreateControlByType(const std::string& item, HWND page,
                                                         const std::string& pageLayout, UINT_PTR, UINT_PTR);

 protected:
  // The feature the layout item binds; empty when none.
  std::string ItemFeature(const std::string& item);

  CSystemUIInfo* context_;
  IDataMgr_UI* dataMgr_;
};

}  // namespace Qvpf
