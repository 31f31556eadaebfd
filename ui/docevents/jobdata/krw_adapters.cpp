/*
 * Reports the paper and output paper settings as numbers for the marking library. Each adapter
 * announces one id through GetIds and answers it in GetValue: one looks up the paper option's
 * mapping itself, the other adjusts what its base class reads.
 */
#include "ui/docevents/jobdata/krw_adapters.h"

#include <string>

#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/number_parse.h"

namespace Qvpf {

CDdmAdpt_PaperSizeForKRW::CDdmAdpt_PaperSizeForKRW(CDeviceModelMgr* manager) : CDdmAdapter(manager, kDdmTypeInteger) {}

void CDdmAdpt_PaperSizeForKRW::GetIds(std::vector<WORD>& ids) { ids.push_back(kKrwPaperSizeId); }

HRESULT CDdmAdpt_PaperSizeForKRW::GetValue(DEVMODEW* devmode, DWORD size, WORD, LONG* value) {
  if (!value) return E_FAIL;
  std::string paper;
  std::vector<std::string> numbers;
  // The order matters: the attribute lookup needs the option just read, and front() below needs a
  // non-empty list.
  if (ReadOption(devmode, size, "PaperSize", paper) != S_OK || paper == "SpecifySize" ||
      Manager()->GetOptionAttributeValues("PaperSize", paper, "*DdmMap:", numbers) != S_OK || numbers.empty()) {
    *value = kKrwPaperSpecified;
    return S_OK;
  }
  int number = 0;
  // On this failure the caller's value stays unwritten.
  if (!TryParseNumberA(numbers.front().c_str(), &number)) return E_FAIL;
  *value = number;
  return S_OK;
}

CDdmAdpt_OutputPaperSizeForKRW::CDdmAdpt_OutputPaperSizeForKRW(CDeviceModelMgr* manager)
    : CDdmAdpt_OutputPaperSize(manager) {}

void CDdmAdpt_OutputPaperSizeForKRW::GetIds(std::vector<WORD>& ids) { ids.push_back(kKrwOutputPaperSizeId); }

HRESULT CDdmAdpt_OutputPaperSizeForKRW::GetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG* value) {
  const HRESULT hr = CDdmAdpt_OutputPaperSize::GetValue(devmode, size, id, value);
  // The result is tested first because a failed read may leave no usable number. 9999 passes
  // unchanged, 10000 becomes 262.
  if (hr == S_OK && *value > kKrwLargestPaperNumber) *value = kKrwOutputCustom;
  return hr;
}

HRESULT CDdmAdpt_OutputPaperSizeForKRW::SetValue(DEVMODEW* devmode, DWORD size, WORD id, LONG value) {
  // Names CDdmAdapter to bypass the direct base class, whose handling is wanted for reading only.
  return CDdmAdapter::SetValue(devmode, size, id, value);
}

bool CDdmAdpt_OutputPaperSizeForKRW::GetValueList(WORD id, std::vector<LONG>& values) {
  return CDdmAdapter::GetValueList(id, values);
}

}  // namespace Qvpf
