// CCtrCreator: the control factory the pages ask for one control per layout item; the menu entries
// it makes as the menu creator (menu_creator.h) does. A stack object that owns nothing: every object it returns is new
// and the caller's.
//
// Named controls come first: a layout name of the control catalogue (ctrl_catalogue.h) gets its
// class with its row's extras, whatever keyword declares it and whichever page lists it. A name the
// catalogue does not know, or a saved-settings name without a control context, takes the generic
// path, which makes a control by the layout item's type id (5 to 30). Through the maker table
// (ctrl_makers.h; nothing while no library registered them): static texts with the page's layout as
// their target, static controls, combo boxes, edit boxes by the feature's "*InputType:" ("Text" a
// text box, "Integer" a number box, anything else or none nothing), radio-button groups, spin boxes,
// bitmaps (a click bitmap by the feature: an "*Action:" with two values acts, else options choose,
// else a plain click bitmap), date-time controls and sliders. Made here: list boxes, check boxes,
// push buttons acting on the page and trees. Single radio buttons, tree nodes and menu items listed
// on a page make nothing. Menus: the named menus, else by type a menu, a list of options or an action,
// a separator; nothing for an item whose feature the rules hide.
//
// A layout name the layout interpreter does not know throws std::invalid_argument out of the
// factory; names that come from the layout's own lists are always known.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "ui/core/ctrlbase/ctrl_base.h"
#include "ui/core/ctrlbase/menu_creator.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr_UI;

class CCtrCreator : public CMenuCreator {
 public:
  using CMenuCreator::CMenuCreator;

  // The control of the layout item on the page: the named controls first, then the generic path.
  virtual std::unique_ptr<CCtrlBase> CreateControl(const std::string& item, HWND page, const std::string& pageLayout,
                                                   void* controlContext);
  // The generic control of the item's layout type; the two last words are not read.
  virtual std::unique_ptr<CCtrlBase> CreateControlByType(const std::string& item, HWND page,
                                                         const std::string& pageLayout, UINT_PTR, UINT_PTR);
  // The class of the control the last call made (catalogue row, else the generic class of the
  // layout type); empty when it made nothing.
  const std::string& LastClassName() const { return lastClass_; }

 private:
  std::unique_ptr<CCtrlBase> MakeByType(const std::string& item, HWND page, const std::string& pageLayout,
                                        std::string_view& made);

  std::string lastClass_;
};

}  // namespace Qvpf
