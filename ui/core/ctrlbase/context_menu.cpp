#include "ui/core/ctrlbase/context_menu.h"

namespace Qvpf {

CContextMenu::CContextMenu(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND owner, std::string layoutName,
                           UINT firstCommandId, std::string helpTopic)
    : context_(context),
      dataMgr_(dataMgr),
      owner_(owner),
      layoutName_(std::move(layoutName)),
      firstCommandId_(firstCommandId),
      helpTopic_(std::move(helpTopic)) {}

bool CContextMenu::Track(POINT) { return false; }

}  // namespace Qvpf
