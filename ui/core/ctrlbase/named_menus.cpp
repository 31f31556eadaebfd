#include "ui/core/ctrlbase/named_menus.h"

#include "ui/core/ctrlbase/ctrl_makers.h"

namespace Qvpf {

std::unique_ptr<CMenuEntry> MakeNamedMenu(std::string_view className, CSystemUIInfo* context, IDataMgr_UI* dataMgr,
                                          HWND owner, const std::string& layoutName, UINT firstCommandId) {
  MenuMaker maker = FindMenuMaker(className);
  return maker ? maker(context, dataMgr, owner, layoutName, firstCommandId) : nullptr;
}

}  // namespace Qvpf
