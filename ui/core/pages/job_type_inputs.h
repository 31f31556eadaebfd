// The job-type input check a tab runs after its queued objects (WM_APP+2): whether the inputs the
// chosen job type needs (mailbox number, document name, secure-print user id and passcode) are
// there, asking for them otherwise: a message names what is missing, then the job type's dialog
// opens with the focus on the missing field.
//
// GetMinPasscodeDigits: the fewest characters a passcode must have, from "MinDigitPasscode".
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr;
class IDataMgr_UI;

// The number "MinDigitPasscode" holds when it is one of "1" to "12"; 0 (no minimum) when it cannot
// be read or holds anything else.
unsigned GetMinPasscodeDigits(IDataMgr* dataMgr);

// True when the page may be left. Otherwise the message and the dialog asking for the missing input
// have been shown (owned by the page window) and the answer is false; a mailbox number that cannot
// be read keeps the page without a message.
bool CheckJobTypeInputs(IDataMgr_UI* dataMgr, CSystemUIInfo* context, HWND* page);

// Opens the named dialog of the sheet's layout over `owner` with the focus on `focusName`; nothing
// happens when the layout has no such dialog.
void OpenJobTypeDialog(IDataMgr_UI* dataMgr, CSystemUIInfo* context, HWND owner, const std::string& dialogName,
                       const std::string& focusName);

}  // namespace Qvpf
