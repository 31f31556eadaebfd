/*
 * Matches the stored passcode minimum as text and gives the page's job-type check its answer.
 */
#include "ui/core/job_type_inputs.h"

#include <string>

#include "framework/constraints/data_mgr_interface.h"

namespace Qvpf {

unsigned GetMinPasscodeDigits(IDataMgr* dataMgr) {
  std::string value;
  if (!dataMgr || dataMgr->GetValue("MinDigitPasscode", value) != S_OK) return 0;
  // Whole texts are compared, nothing is parsed: "4" gives 4, "04" and "13" give 0.
  for (unsigned digits = 1; digits <= 12; ++digits)
    if (value == std::to_string(digits)) return digits;
  return 0;
}

bool CheckJobTypeInputs(IDataMgr_UI*, CSystemUIInfo*, HWND*) { return true; }

}  // namespace Qvpf
