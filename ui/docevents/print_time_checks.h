// The start-of-document decisions of a job: which job type it really gets, the one-time fax file an
// application may leave for it, and the checks that refuse a job whose settings cannot work. Each
// reads the job's own model; messages go through IPrintTimeMessages so that the owner window and
// the string library stay with the caller.
#pragma once

#include <string>

#include "framework/description/model/device_model_mgr.h"
#include "framework/jobheader/job_info.h"
#include "platform/base/win_types.h"
#include "ui/docevents/jobdata/print_time_account.h"

namespace Qvpf {

class CPreConfigInfo;

// The numbered messages of the checks; the box's answer (1 OK, 2 cancel).
class IPrintTimeMessages {
 public:
  virtual ~IPrintTimeMessages() = default;
  virtual int Show(int number) = 0;
  // Message 55: the setting is shorter than `minimum` characters.
  virtual int ShowTooShort(const std::string& feature, long minimum) = 0;
};

// The largest one-time fax file taken: the text and its NUL fill field 22.
inline constexpr DWORD kFaxJobFileMaxBytes = 25711;

// Whether the device keyword "*NAME:" reads "True".
bool IsCapabilitySupported(CDeviceModelMgr& model, const std::string& name);

// The job type the job gets: the enforced one (locked), a "NotChange" one (locked), else the
// setting demoted to "NormalPrint" when the printer lacks the hardware it needs. "NormalPrint"
// when nothing can be read.
std::string ResolveJobType(CDeviceModelMgr& model, const CPreConfigInfo& preConfig, bool& locked);

// The file "FileNameOneTime" names, when it holds 1 to kFaxJobFileMaxBytes bytes, goes to field 22
// and is deleted (it serves one job). False, the file left alone, otherwise.
bool ReadFaxJobFile(CDeviceModelMgr& model, CJobInfo& jobInfo);

// Secure and sample jobs need a user id; a secure job a passcode of the minimum length. A passcode
// too short may turn the job into a normal one (field 17) when the type is not locked.
bool CheckSecurePrint(CDeviceModelMgr& model, CJobInfo& jobInfo, bool jobTypeLocked, IPrintTimeMessages& messages);

// The mailbox, form and account completeness checks: 1 goes on, -1 refuses (after a message).
INT CheckPrintSettings(CDeviceModelMgr& model, const std::string& jobType, bool jobTypeLocked,
                       IPrintTimeMessages& messages);

}  // namespace Qvpf
