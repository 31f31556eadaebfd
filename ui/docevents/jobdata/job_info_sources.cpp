/*
 * Copies the printer's names from the spooler into a job information record and lays the
 * accounting tool's answer over its account block. Both account functions take a copy of the
 * block, change it and store it back, so fields they do not touch keep their values.
 */
#include "ui/docevents/jobdata/job_info_sources.h"

#include "framework/description/support/driver_info.h"
#include "platform/spooler/printers.h"

namespace Qvpf {

namespace {

std::u16string Wide(const char16_t* text) { return text ? std::u16string(text) : std::u16string(); }

}  // namespace

bool FillFromPrinter(CJobInfo& record, HANDLE printer) {
  CPrinterInfoBuffer info(printer, 5);
  // Returning before the first SetStringW leaves the record's earlier names in place.
  if (!info.Load()) return false;
  const auto* printer5 = reinterpret_cast<const PRINTER_INFO_5W*>(info.Buffer());
  record.SetStringW(kJobInfoPortName, Wide(printer5->pPortName));
  record.SetStringW(kJobInfoPrinterName, Wide(printer5->pPrinterName));
  return true;
}

void MarkAccountFromTool(CJobInfo& record) {
  AccountBlock block = record.GetAccountBlock();
  block.flags |= kAccountFlagFromTool;
  record.SetAccountBlock(block);
}

void MergeAccountToolAnswer(CJobInfo& record, const AccountToolAnswer& answer) {
  AccountBlock block = record.GetAccountBlock();
  block.flags |= kAccountFlagFromTool;
  block.sets[0][AccountBlock::kOwner] = answer.userId;
  block.sets[0][AccountBlock::kAccountId] = answer.accountId;
  block.sets[0][AccountBlock::kOwnerPassword] = answer.password;
  // Billing values left by the fill must not stay beside the tool's account.
  block.sets[0][AccountBlock::kBillingId].clear();
  block.sets[0][AccountBlock::kBillingPassword].clear();
  record.SetAccountBlock(block);
}

}  // namespace Qvpf
