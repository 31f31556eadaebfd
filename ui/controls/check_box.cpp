#include "ui/controls/check_box.h"

#include <initializer_list>

#include "framework/constraints/cst_message_creator.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

// The first option with one of the names; 0 when none has.
unsigned FirstOptionNamed(const CDspInfo* info, std::initializer_list<const char*> names) {
  if (!info) return 0;
  for (unsigned i = 0; i < info->GetCount(); ++i)
    for (const char* name : names)
      if (info->GetOptionName(i) == name) return i;
  return 0;
}

}  // namespace

unsigned CCheckBox::CheckedOption() const { return FirstOptionNamed(GetDspInfo(), {"On", "True"}); }
unsigned CCheckBox::UncheckedOption() const { return FirstOptionNamed(GetDspInfo(), {"Off", "False"}); }

void CCheckBox::UpdateState() {
  CDspInfo* info = GetDspInfo();
  if (HWND button = GetButtonWindow(); button && info) {
    const bool checked = info->GetCurrentIndex() == CheckedOption();
    SendMessageW(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  ShowByCurrentState();
}

LRESULT CCheckBox::OnCommand(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  HWND button = GetButtonWindow();
  if (info && button) {
    const bool checked = SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const unsigned index = checked ? CheckedOption() : UncheckedOption();
    // The display info chooses by list position: an option behind hidden ones has a smaller one,
    // and a hidden option cannot be chosen at all.
    const unsigned position = info->GetVisiblePosition(index);
    if (index < info->GetCount() && info->GetOptionState(index) != 7 && info->VisibleToIndex(position) == index) {
      CCstMessageCreator creator(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow());
      info->SelectIndex(&creator, position);
    }
  }
  if (message) message->PostUpdate();
  return 1;
}

}  // namespace Qvpf
