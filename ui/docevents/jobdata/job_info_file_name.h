// ui/docevents/jobdata: the document events' pieces that both plug-ins link, the job-info file name
// and the security-marking enable check (krw_handler.h); they lie just above the framework.
//
// CJobInfoFileName: the name of a job's job-information file in the user's temporary folder. The
// user-interface plug-in writes the file at start of document and the rendering plug-in reads it at
// its own, so both derive the name from the spooler's level 1 record of the job alone: an 83-byte
// record (submission time, the last 20 characters of the user name, the first 15 of the machine
// name) written as 166 upper-case hexadecimal digits, followed by ".fif". The name carries no folder.
//
// Record layout (little-endian, packed):
//   0 u16 year | 2 month | 3 day | 4 hour | 5 minute | 6 second (low bytes) | 7 u16 milliseconds
//   9 user name, 21 UTF-16 units, NUL-terminated | 51 machine name, 16 UTF-16 units, NUL-terminated
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/spooler/jobs.h"

namespace Qvpf {

inline constexpr std::size_t kJobInfoFileRecordSize = 83;
inline constexpr std::size_t kJobInfoFileUserOffset = 9;
inline constexpr std::size_t kJobInfoFileUserUnits = 21;
inline constexpr std::size_t kJobInfoFileMachineOffset = 51;
inline constexpr std::size_t kJobInfoFileMachineUnits = 16;
static_assert(kJobInfoFileUserOffset + 2 * kJobInfoFileUserUnits == kJobInfoFileMachineOffset);
static_assert(kJobInfoFileMachineOffset + 2 * kJobInfoFileMachineUnits == kJobInfoFileRecordSize);
inline constexpr char16_t kJobInfoFileExtension[] = u".fif";
// The name's length: two hexadecimal digits a record byte, then the extension.
inline constexpr std::size_t kJobInfoFileNameLength = 2 * kJobInfoFileRecordSize + 4;
// The largest job-info file the renderer reads: the package's blocks are each bounded by what the
// document events accept from the renderer (16 MiB), and a package carries only a few of them. A
// larger file is no package the document events wrote.
inline constexpr DWORD kMaxJobInfoFileSize = 64u << 20;

// Whether `name` has the form GetFileName gives: 166 upper-case hexadecimal digits and ".fif".
bool IsJobInfoFileName(std::u16string_view name);

class CJobInfoFileName {
 public:
  CJobInfoFileName() = default;
  virtual ~CJobInfoFileName() = default;
  // E_FAIL before SetFromJob (the text is left as it was); otherwise the name and S_OK.
  virtual HRESULT GetFileName(std::u16string& name) const;
  // Fills the record from the job's submission time, user name and machine name; S_OK.
  virtual HRESULT SetFromJob(const JOB_INFO_1W& job);

  const std::array<BYTE, kJobInfoFileRecordSize>& Record() const { return record_; }

 private:
  std::array<BYTE, kJobInfoFileRecordSize> record_{};
  bool filled_ = false;
};

}  // namespace Qvpf
