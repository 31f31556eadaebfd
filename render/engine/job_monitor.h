// The job-monitor record of one extra output of a job: the job data record (1,620 bytes) and the
// set record (1,188 bytes) handed to the job-monitor library through its loader (Dorrik), and the
// connection that keeps them until the record is sent or discarded.
//
// A connection is known to the job by a 32-bit token (RenderPdev::jobMonitorHandle holds one), never
// by a host address; the set record's last word carries the data record's token the same way.
#pragma once

#include <array>
#include <cstddef>
#include <ctime>

#include "platform/base/win_types.h"

namespace qv::render {

// Job data record: UTF-16 texts of fixed units, little-endian words.
struct MonitorDataLayout {
  static constexpr std::size_t kSize = 1620;
  static constexpr std::size_t kId = 4;  // 65 units
  static constexpr std::size_t kIdUnits = 65;
  static constexpr std::size_t kDocument = 134;  // 261 units
  static constexpr std::size_t kDocumentUnits = 261;
  static constexpr std::size_t kBoxText = 656;  // 81 units
  static constexpr std::size_t kBoxTextUnits = 81;
  static constexpr std::size_t kFaxNumber = 818;  // 33 units
  static constexpr std::size_t kFaxName = 884;    // 33 units
  static constexpr std::size_t kFaxUnits = 33;
  static constexpr std::size_t kJobCode = 952;
  static constexpr std::size_t kSubmitted = 956;
  static constexpr std::size_t kDelay = 960;
  static constexpr std::size_t kJobValue = 964;
  static constexpr std::size_t kHostText = 968;  // 261 units
  static constexpr std::size_t kHostTextUnits = 261;
  static_assert(kId + 2 * kIdUnits == kDocument);
  static_assert(kDocument + 2 * kDocumentUnits == kBoxText);
  static_assert(kBoxText + 2 * kBoxTextUnits == kFaxNumber);
  static_assert(kFaxNumber + 2 * kFaxUnits == kFaxName);
  static_assert(kFaxName + 2 * kFaxUnits + 2 == kJobCode);
  static_assert(kHostText + 2 * kHostTextUnits + 130 == kSize);
};

// Set record.
struct MonitorSetLayout {
  static constexpr std::size_t kSize = 1188;
  static constexpr std::size_t kFurtherHost = 4;  // 257 units
  static constexpr std::size_t kFurtherHostUnits = 257;
  static constexpr std::size_t kHostText = 518;  // 261 units
  static constexpr std::size_t kHostTextUnits = 261;
  static constexpr std::size_t kUser = 1040;  // 65 units
  static constexpr std::size_t kUserUnits = 65;
  static constexpr std::size_t kFixedWords = 1172;  // 2, 1, 1
  static constexpr std::size_t kDataToken = 1184;
  static_assert(kFurtherHost + 2 * kFurtherHostUnits == kHostText);
  static_assert(kHostText + 2 * kHostTextUnits == kUser);
  static_assert(kUser + 2 * kUserUnits + 2 == kFixedWords);
  static_assert(kFixedWords + 12 == kDataToken && kDataToken + 4 == kSize);
};

// Kinds and job codes of a record.
inline constexpr int kMonitorPrint = 0;
inline constexpr int kMonitorFax = 1;
inline constexpr WORD kMonitorDelayedJob = 4;

// Text limits in characters; a text over its limit fails the record.
inline constexpr std::size_t kMonitorHostTextLimit = 259;
inline constexpr std::size_t kMonitorDocumentLimit = 259;
inline constexpr std::size_t kMonitorBoxTextLimit = 80;
inline constexpr std::size_t kMonitorFurtherHostLimit = 256;
inline constexpr std::size_t kMonitorUserLimit = 64;
inline constexpr std::size_t kMonitorFaxTextLimit = 32;
// The job-monitor id ("client.job") must stay below this many characters.
inline constexpr std::size_t kMonitorIdLimit = 48;
inline constexpr std::size_t kMonitorIdBufferBytes = 64;

// Results of SetJobMonitorRecord and SendJobMonitorRecord.
inline constexpr int kMonitorDone = 1;
inline constexpr int kMonitorLibraryFailed = 3;
inline constexpr int kMonitorTooLong = 5;
inline constexpr int kMonitorMissing = 6;
inline constexpr int kMonitorBadKind = 7;

// What one record says, texts in the machine's ANSI code page. A null text is missing; the box text
// is required of kind 0 only, the two fax texts of kind 1 only.
struct JobMonitorRequest {
  int kind = kMonitorPrint;
  DWORD jobValue = 0;
  WORD jobCode = 0;
  const char* hostText = nullptr;
  const char* documentName = nullptr;
  const char* boxText = nullptr;
  const char* furtherHostText = nullptr;
  const char* userName = nullptr;
  const char* faxNumber = nullptr;
  const char* faxName = nullptr;
  BYTE delayHour = 0;
  BYTE delayMinute = 0;
};

// The two records of a request, the id and the submission time given: the set record's last word
// is left 0 (the connection puts its token there).
struct MonitorRecords {
  std::array<BYTE, MonitorDataLayout::kSize> data{};
  std::array<BYTE, MonitorSetLayout::kSize> set{};
};
// 1, or 5 when a converted text does not fit its field (the request is checked first).
int BuildMonitorRecords(const JobMonitorRequest& request, const char* monitorId, std::time_t now, MonitorRecords& out);

// Checks the request (6 missing text, 7 other kind, 5 over a limit), starts the library, takes its
// ids, builds the records at the machine clock's time and hands them over. On 1 `idBuffer` (64
// bytes) holds the id as NUL-terminated ANSI text and `connection` the token of the live record;
// on failure nothing stays loaded and `connection` is 0.
int SetJobMonitorRecord(const JobMonitorRequest& request, char* idBuffer, DWORD* connection);
// Sends what was set and stops the library: 1 when both worked, 3 otherwise, 6 for token 0 or one
// that is not a live connection. The connection is gone afterwards in every case.
int SendJobMonitorConnection(DWORD connection);
// Stops the library without sending; token 0 is nothing to discard.
void DiscardJobMonitorConnection(DWORD connection);
// Whether the library starts and stops once.
bool IsJobMonitorAvailable();

}  // namespace qv::render
