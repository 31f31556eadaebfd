/*
 * Packs a job's submission time, user name and machine name into a fixed-size byte record and
 * spells that record out as a hexadecimal file name. SetFromJob must run before GetFileName, which
 * reads only the stored record. Equal job fields therefore give equal names.
 */
#include "ui/docevents/jobdata/job_info_file_name.h"

#include <algorithm>
#include <string_view>

#include "platform/base/byte_order.h"

namespace Qvpf {
namespace {

std::u16string_view TextOf(LPCWSTR text) { return text ? std::u16string_view(text) : std::u16string_view(); }

// At most `units - 1` characters of `text` at `at`, the rest of the field zero.
void PutText(BYTE* at, std::size_t units, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size() && i + 1 < units; ++i) qv::StoreLE<WORD>(at + 2 * i, text[i]);
}

}  // namespace

bool IsJobInfoFileName(std::u16string_view name) {
  if (name.size() != kJobInfoFileNameLength || !name.ends_with(kJobInfoFileExtension)) return false;
  // The size check above makes it sure that the four extension characters skipped here exist.
  return std::all_of(name.begin(), name.end() - 4,
                     [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'); });
}

HRESULT CJobInfoFileName::SetFromJob(const JOB_INFO_1W& job) {
  // PutText writes neither terminator nor padding, so without this a shorter name would keep the
  // tail of an earlier job's.
  record_.fill(0);
  const SYSTEMTIME& t = job.Submitted;
  BYTE* r = record_.data();
  qv::StoreLE<WORD>(r, t.wYear);
  r[2] = static_cast<BYTE>(t.wMonth);
  r[3] = static_cast<BYTE>(t.wDay);
  r[4] = static_cast<BYTE>(t.wHour);
  r[5] = static_cast<BYTE>(t.wMinute);
  r[6] = static_cast<BYTE>(t.wSecond);
  qv::StoreLE<WORD>(r + 7, t.wMilliseconds);
  std::u16string_view user = TextOf(job.pUserName);
  const std::size_t keep = kJobInfoFileUserUnits - 1;
  // A long user name loses its front: of 25 characters the first 5 go, while PutText cuts the
  // machine name at its end.
  if (user.size() > keep) user.remove_prefix(user.size() - keep);
  PutText(r + kJobInfoFileUserOffset, kJobInfoFileUserUnits, user);
  PutText(r + kJobInfoFileMachineOffset, kJobInfoFileMachineUnits, TextOf(job.pMachineName));
  filled_ = true;
  return S_OK;
}

HRESULT CJobInfoFileName::GetFileName(std::u16string& name) const {
  if (!filled_) return E_FAIL;
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  text.reserve(2 * record_.size() + 4);
  for (BYTE b : record_) {
    // High digit first, bytes in record order: the year 2024 (0x07E8) is stored low byte first and
    // reads "E807".
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  text += kJobInfoFileExtension;
  name = std::move(text);
  return S_OK;
}

}  // namespace Qvpf
