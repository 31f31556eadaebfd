// The print-time account questions that a form registration asks as a print job would: whether the
// account dialog must be shown for a job type, the dialog itself, and the outside accounting tool.
//
// This driver has neither the account dialog nor the tool exchange yet, so the questions answer as
// a printer without them: no dialog is needed, the dialog is cancelled, and the tool is not there,
// so a job that would ask it goes on without an account from it.
#pragma once

#include <string_view>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"
#include "ui/docevents/jobdata/job_info_sources.h"

namespace Qvpf {

class CDeviceModelMgr;

inline constexpr int kAccountDialogCancelled = 2;

bool IsAccountPopupNeeded(CDeviceModelMgr* model, std::string_view jobType);
// The dialog's answer: 1 taken, kAccountDialogCancelled cancelled.
int ShowEnterUserDetails(CDeviceModelMgr* model, HWND owner);
enum class AccountToolResult {
  kAnswered,      // `answer` holds the tool's user id, account id and password
  kNoAnswer,      // the user cancelled (`cancelled`) or the tool refused
  kNotAvailable,  // there is no tool to ask
};
AccountToolResult RunAccountTool(HWND owner, AccountToolAnswer& answer, bool& cancelled);

}  // namespace Qvpf
