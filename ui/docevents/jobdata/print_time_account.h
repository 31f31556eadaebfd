// The account questions a job asks before it goes out, shared by a print's start of document and a
// form registration: whether the account popup asks for a job type, and the outside accounting
// tool asked for the printer's own driver. (The popup itself is a dialog of the settings plug-in:
// ShowEnterUserDetails in ui/dialogs.)
#pragma once

#include <string_view>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"
#include "ui/docevents/jobdata/account_tool_client.h"

namespace Qvpf {

class CDeviceModelMgr;

// How long the probe for the installed accounting tool may take.
inline constexpr DWORD kAccountToolProbeMs = 60000;

// Whether the account popup asks for a job of `jobType` (mode: administrator when "AccountMode" is
// "Administrator"): the mode's popup is "On", an account id is to be selected with a user id, and
// a fax job goes with an accounting id. False when anything cannot be read.
bool IsAccountPopupNeeded(CDeviceModelMgr& model, std::string_view jobType);

// Asks the accounting tool on its worker thread, telling it the number of the printer library of
// `printer`'s driver; true when the user answered (`answer` filled, the password scrambled).
// `cancelled` when the user cancelled.
bool AskAccountTool(CDeviceModelMgr& model, HANDLE printer, HWND owner, AccountToolAnswerBuffer& answer,
                    bool& cancelled);

}  // namespace Qvpf
