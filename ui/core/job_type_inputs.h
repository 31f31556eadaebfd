// The job-type input check a tab runs after its queued objects (WM_APP+2): whether the inputs the
// chosen job type needs (mailbox number, document name, secure-print user id and passcode) are
// there, asking for them otherwise. The dialogs that ask are not built yet, so the check finds the
// inputs present.
//
// GetMinPasscodeDigits: the fewest characters a passcode must have, from "MinDigitPasscode".
#pragma once

#include "platform/base/win_types.h"

namespace Qvpf {

class CSystemUIInfo;
class IDataMgr;
class IDataMgr_UI;

// The number "MinDigitPasscode" holds when it is one of "1" to "12"; 0 (no minimum) when it cannot
// be read or holds anything else.
unsigned GetMinPasscodeDigits(IDataMgr* dataMgr);

bool CheckJobTypeInputs(IDataMgr_UI* dataMgr, CSystemUIInfo* context, HWND* page);

}  // namespace Qvpf
