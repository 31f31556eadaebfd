// The account popup a job shows before it goes out, for a print's start of document and for a form
// registration alike: "DLG_D030_EnterUserDetails" owned by the caller's window.
#pragma once

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"

namespace Qvpf {

class IDataMgr_UI;

inline constexpr int kUserDetailsTaken = 1;
inline constexpr int kUserDetailsCancelled = 2;

// kUserDetailsTaken when the user confirmed (the settings kept for `printer` unless the process may
// not write them); kUserDetailsCancelled otherwise, after message 76. `dataMgr` carries the job's
// model, strings, layout and rules.
int ShowEnterUserDetails(IDataMgr_UI* dataMgr, HANDLE printer, HWND owner);

}  // namespace Qvpf
