// The job record the document events hand the job-monitor library at start of document, and the
// step that fills and sends it (SendToJobMonitor).
//
// The record is 2880 little-endian bytes: a 4-byte word, record A (1188 bytes from byte 4, what the
// library is given) and record B (1620 bytes from byte 1192), then the client id and the delayed
// time. Its two pointer-sized words hold 32-bit tokens (platform/kernel/handles.h), never host
// addresses: byte 0 the loader's handle, byte 1188 (record A's last word) record B. Texts are cut to
// their fixed UTF-16 fields, a text that fills its field without a terminator, as the library reads them.
#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <optional>
#include <string_view>

#include "platform/base/win_types.h"

namespace Qvpf {

class CJobInfo;
class IDeviceModelMgr;

class CDorrikJobRecord {
 public:
  static constexpr std::size_t kSize = 2880;
  static constexpr std::size_t kHandle = 0;
  static constexpr std::size_t kRecordA = 4;
  static constexpr std::size_t kRecordASize = 1188;
  static constexpr std::size_t kPrinter = 8;  // UTF-16 fields: offset, then units
  static constexpr std::size_t kPrinterUnits = 257;
  static constexpr std::size_t kPort = 522;
  static constexpr std::size_t kPortUnits = 261;
  static constexpr std::size_t kUser = 1044;
  static constexpr std::size_t kUserUnits = 65;
  static constexpr std::size_t kFixedWords = 1176;  // 2, 1, 1
  static constexpr std::size_t kRecordBToken = 1188;
  static constexpr std::size_t kRecordB = 1192;
  static constexpr std::size_t kRecordBSize = 1620;
  static constexpr std::size_t kJobId = 1196;
  static constexpr std::size_t kJobIdUnits = 65;
  static constexpr std::size_t kDocument = 1326;
  static constexpr std::size_t kDocumentUnits = 261;
  static constexpr std::size_t kDestination = 1848;
  static constexpr std::size_t kDestinationUnits = 81;
  static constexpr std::size_t kFaxLine1 = 2010;
  static constexpr std::size_t kFaxLine2 = 2076;
  static constexpr std::size_t kFaxLineUnits = 33;
  static constexpr std::size_t kJobType = 2144;
  static constexpr std::size_t kSubmitted = 2148;
  static constexpr std::size_t kDelay = 2152;
  static constexpr std::size_t kStaple = 2156;
  static constexpr std::size_t kPort2 = 2160;
  static constexpr std::size_t kClientId = 2812;
  static constexpr std::size_t kClientIdBytes = 63;
  static constexpr std::size_t kAccepted = 2875;
  static constexpr std::size_t kDelayedTime = 2876;  // low byte minute, high byte hour

  static_assert(kRecordA + kRecordASize == kRecordB);
  static_assert(kRecordBToken + 4 == kRecordB);
  static_assert(kRecordB + kRecordBSize == kSize - 68);
  static_assert(kUser + 2 * kUserUnits + 2 == kFixedWords);
  static_assert(kPort2 + 2 * kPortUnits + 130 == kClientId);
  static_assert(kClientId + kClientIdBytes == kAccepted);

  CDorrikJobRecord() = default;
  CDorrikJobRecord(const CDorrikJobRecord&) = delete;
  CDorrikJobRecord& operator=(const CDorrikJobRecord&) = delete;
  ~CDorrikJobRecord() { Close(); }

  // Every byte zero; tokens the record held are released.
  void Clear();
  // Starts the library for monitor 1 and takes its client id and the job's id; false (the record
  // closed) on any failure.
  bool Open();
  // The job's texts and numbers; field 10 of `info` becomes "CLIENT.JOBID" when both ids are there
  // and fit 127 bytes together.
  void Fill(CJobInfo& info, IDeviceModelMgr& model);
  // Stamps the submission time `now` (and for a delayed job the seconds until its time of day),
  // points record A at record B and hands record A to the library; the answer is kept at byte 2875.
  bool Set(std::time_t now);
  bool Send();
  // Stops the library and clears the record.
  void Close();

  const std::array<BYTE, kSize>& Bytes() const { return bytes_; }

 private:
  HANDLE Handle() const;
  void PutText(std::size_t offset, std::size_t units, std::u16string_view text);
  void PutWord(std::size_t offset, DWORD value);
  DWORD Word(std::size_t offset) const;

  std::array<BYTE, kSize> bytes_{};
};

// The job-monitor code of a job type text; a "Fax" job is 5 when its fax lines hold one that begins
// with @PJL SET JOBATTR="@DESE, else 1; an unknown type 0.
LONG DorrikJobTypeCode(std::string_view jobType, std::string_view faxLines);

// The seconds from `now` until the next local hour and minute (tomorrow's when today's have passed);
// 0 for a time of day that does not exist.
DWORD SecondsUntilTimeOfDay(std::time_t now, int hour, int minute);

// The submission time the monitor is told: seconds since 1970 by the machine's clock.
std::time_t JobMonitorNow();

// Reports the job to the job monitor when the printer has one ("CapSupport_TALLYG" "True"), the
// user switched it on ("UseTallyglass" "On"), the job is no PCL form job and the library is there;
// any failure ends the step quietly. True when the library took the job.
bool SendToJobMonitor(CJobInfo& info, IDeviceModelMgr& model);

}  // namespace Qvpf
