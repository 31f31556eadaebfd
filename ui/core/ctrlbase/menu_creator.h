// CMenuCreator: makes the menu entries of buttons, summary boxes and menus from the layout: the named
// menus first (the catalogue's), else by type a menu, a list of options or an action, a separator;
// nothing for an item whose feature the rules hide. Every entry comes back built (BuildMenu). The
// entries of features and the context menu are classes of ui/controls reached through the maker
// table (ctrl_makers.h): nothing comes of them while no library registered them. A stack object
// that owns nothing.
//
// A layout name the layout interpreter does not know throws std::invalid_argument.
//
// A control's context menu (CCtrlBase::OnContextMenu) and a menu's children (CMenu::MakeChild) come
// from here, and are defined with the factory: the menus it makes derive from those classes.
#pragma once

#include <memory>
#include <string>

#include "platform/base/win_types.h"
#include "ui/core/ctrlbase/menu_entry.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr_UI;

// The layout of the controls' context menu.
inline constexpr const char* kContextMenuLayout = "MN_ContextMenu";

class CMenuCreator {
 public:
  CMenuCreator(CSystemUIInfo* context, IDataMgr_UI* dataMgr) : context_(context), dataMgr_(dataMgr) {}

  virtual ~CMenuCreator() = default;

  // A menu entry, named first, then by type, built before it is returned; none for a type that is
  // no menu entry.
  virtual std::unique_ptr<CMenuEntry> CreateMenu(HWND owner, int typeId, const std::string& item,
                                                 UINT firstCommandId);
  // The built context menu over `layoutName` (kContextMenuLayout for controls) with first command
  // id 1, offering `helpTopic`; none while no library registered it.
  virtual std::unique_ptr<CMenu> CreateContextMenu(HWND owner, const std::string& layoutName,
                                                   const std::string& helpTopic);
  virtual std::unique_ptr<CMenuEntry> CreateMenuByType(HWND owner, int typeId, const std::string& item,
                                                       UINT firstCommandId);
  // The menu entries of particular names (pop-up menus and items); none for other names.
  virtual std::unique_ptr<CMenuEntry> CreateNamedMenu(HWND owner, int typeId, const std::string& item,
                                                      UINT firstCommandId);

 protected:
  // The feature the layout item binds; empty when none.
  std::string ItemFeature(const std::string& item);

  CSystemUIInfo* context_;
  IDataMgr_UI* dataMgr_;
};

}  // namespace Qvpf
