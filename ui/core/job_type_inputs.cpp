#include "ui/core/job_type_inputs.h"

namespace Qvpf {

bool CheckJobTypeInputs(IDataMgr_UI*, CSystemUIInfo*, HWND*) { return true; }

}  // namespace Qvpf
