// CMenuCreator: makes the menu entries of buttons, summary boxes and menus from the layout: the named
// menus first (the catalogue's), else by type a menu, a list of options or an action, a separator;
// nothing for an item whose feature the rules hide. A stack object that owns nothing.
//
// A layout name the layout interpreter does not know throws std::invalid_argument.
#pragma once

#include <memory>
#include <string>

#include "platform/base/win_types.h"
#include "ui/core/ctrlbase/menu_entry.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr_UI;

// Layout type ids of the menu entries.
inline constexpr int kLayoutTypeMenu = 24;
inline constexpr int kLayoutTypeMenuItem = 25;
inline constexpr int kLayoutTypeMenuSeparator = 26;

class CMenuCreator : public IMenuEntryMaker {
 public:
  CMenuCreator(CSystemUIInfo* context, IDataMgr_UI* dataMgr) : context_(context), dataMgr_(dataMgr) {}

  // A menu entry, named first, then by type, prepared before it is returned; none for a type that is
  // no menu entry.
  std::unique_ptr<CMenuEntry> CreateMenu(HWND owner, int typeId, const std::string& item,
                                         UINT firstCommandId) override;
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
