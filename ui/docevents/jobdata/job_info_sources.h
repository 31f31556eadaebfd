// The parts of the job information record (framework/jobheader/job_info.h) that a print job and a
// form registration fill alike: the printer's names, and the accounting tool's answer over the
// account block.
#pragma once

#include <string>

#include "framework/jobheader/job_info.h"
#include "platform/base/win_types.h"

namespace Qvpf {

// PRINTER_INFO_5 of the printer gives the port name (7) and the printer name (4). False when the
// spooler does not give it.
bool FillFromPrinter(CJobInfo& record, HANDLE printer);

// The accounting tool's answer.
struct AccountToolAnswer {
  std::u16string userId;
  std::u16string accountId;
  std::u16string password;
};
// Before the fill: marks the account block as the tool's, so that the fill keeps the mark.
void MarkAccountFromTool(CJobInfo& record);
// After the fill: the tool's user id, account id and password into the first three slots, the
// billing id and billing password emptied, the mark set.
void MergeAccountToolAnswer(CJobInfo& record, const AccountToolAnswer& answer);

}  // namespace Qvpf
