/*
 * Builds a fixed-layout byte record about one print job and passes it to the job-monitor library
 * through the loader functions. SendToJobMonitor drives it: after the printer and user settings
 * allow it, one local record goes through Open, Fill, Set, Send and Close. The steps share the
 * record's bytes, so order matters: Fill reads back the ids Open stored, and Set reads the job
 * type and delayed time Fill stored. Words that stand for pointers hold tokens, which Clear must
 * release before the bytes are zeroed.
 */
#include "ui/docevents/jobdata/dorrik_job_record.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/description/model/device_model_mgr_interface.h"
#include "framework/description/support/number_parse.h"
#include "framework/jobheader/check_input_string.h"
#include "framework/jobheader/job_info.h"
#include "platform/base/byte_order.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/handles.h"
#include "ui/docevents/jobdata/dorrik_loader.h"

namespace Qvpf {
namespace {

// A FILETIME tick is 100 ns.
constexpr ULONGLONG kTicksPerSecond = 10000000;
// 1970-01-01 in FILETIME ticks.
constexpr ULONGLONG kUnixEpochTicks = 116444736000000000ULL;
// Field 10 holds "CLIENT.JOBID" only when it fits these many bytes.
constexpr std::size_t kMonitorKeyBytes = 127;
// Counts only at the very start of a line; DorrikJobTypeCode does not look for it further in.
constexpr std::string_view kFaxMarker = "@PJL SET JOBATTR=\"@DESE";

// A null text and one that cannot be converted both come out empty, so the record field is simply
// zeroed.
std::u16string FromAnsi(const char* text) {
  return qv::MultiByteToWide(CP_ACP, text ? text : "").value_or(std::u16string());
}

std::u16string FieldText(const CJobInfo& info, int item) { return FromAnsi(info.GetStringA(item)); }

std::string ModelOption(IDeviceModelMgr& model, const char* feature) {
  std::string option;
  if (model.GetCurrentOption(feature, option) != S_OK) option.clear();
  return option;
}

// A failed lookup is false whatever `expected` is, so an unreadable setting never counts as a
// match.
bool ReadsAs(IDeviceModelMgr& model, const char* feature, std::string_view expected) {
  std::string option;
  return model.GetCurrentOption(feature, option) == S_OK && option == expected;
}

}  // namespace

LONG DorrikJobTypeCode(std::string_view jobType, std::string_view faxLines) {
  if (jobType == "SecurePrint") return 2;
  if (jobType == "SamplePrint") return 3;
  if (jobType == "DelayedPrint") return 4;
  if (jobType == "Form") return 7;
  if (jobType == "SaveToMailBox") return 8;
  if (jobType != "Fax") return 0;
  // For "A\n@PJL SET JOBATTR=\"@DESE" the scan tries offset 0, finds the line feed at 1, then
  // matches at offset 2. With a closing line feed, `line` reaches the size and the loop ends.
  for (std::size_t line = 0; line < faxLines.size();) {
    if (faxLines.substr(line).starts_with(kFaxMarker)) return 5;
    const std::size_t end = faxLines.find('\n', line);
    if (end == std::string_view::npos) break;
    line = end + 1;
  }
  return 1;
}

void CDorrikJobRecord::PutWord(std::size_t offset, DWORD value) { qv::StoreLE<DWORD>(bytes_.data() + offset, value); }

DWORD CDorrikJobRecord::Word(std::size_t offset) const { return qv::LoadLE<DWORD>(bytes_.data() + offset); }

// The whole field is zeroed first, so a shorter text is terminated and nothing of an earlier,
// longer one remains.
void CDorrikJobRecord::PutText(std::size_t offset, std::size_t units, std::u16string_view text) {
  std::fill_n(bytes_.begin() + offset, 2 * units, BYTE{0});
  const std::size_t count = std::min(units, text.size());
  for (std::size_t i = 0; i < count; ++i) qv::StoreLE<std::uint16_t>(bytes_.data() + offset + 2 * i, text[i]);
}

HANDLE CDorrikJobRecord::Handle() const { return static_cast<HANDLE>(qv::PointerOf(Word(kHandle))); }

// Tokens go first: these two words are where the record keeps them, and zeroing would lose them.
void CDorrikJobRecord::Clear() {
  qv::ReleaseToken(Word(kHandle));
  qv::ReleaseToken(Word(kRecordBToken));
  bytes_.fill(0);
}

// The library is stopped before Clear, which wipes the token Handle() needs. A second call finds a
// zero word, so the destructor may follow an explicit Close.
void CDorrikJobRecord::Close() {
  if (HANDLE handle = Handle()) DorrikLoader_Uninit(handle);
  Clear();
}

bool CDorrikJobRecord::Open() {
  Close();
  HANDLE handle = DorrikLoader_Init(kDorrikTallyglassMonitor);
  if (!handle) return false;
  // Stored before the ids are fetched, so that Close on the failure path below can find the handle
  // and stop the library.
  PutWord(kHandle, qv::TokenOf(handle));
  LPCWSTR client = DorrikLoader_GetClientId(handle);
  const std::optional<std::string> clientAnsi =
      client ? qv::WideToMultiByte(CP_ACP, client) : std::optional<std::string>();
  // One unit longer than the size passed on, so the text is terminated even when all 65 units are
  // filled.
  char16_t jobId[kJobIdUnits + 1] = {};
  if (!clientAnsi || !DorrikLoader_GetJobId(handle, jobId, kJobIdUnits)) {
    Close();
    return false;
  }
  // A double-byte character that does not fit whole is left out, not halved.
  const std::size_t clientBytes = WholeCharacterCut(*clientAnsi, kClientIdBytes);
  // A 63-byte id leaves no terminator and runs up to the accepted flag, so readers must bound the
  // length as Fill does.
  std::memcpy(bytes_.data() + kClientId, clientAnsi->data(), clientBytes);
  PutText(kJobId, kJobIdUnits, std::u16string_view(jobId));
  return true;
}

// Needs a successful Open before it, for the ids, and must run before Set.
void CDorrikJobRecord::Fill(CJobInfo& info, IDeviceModelMgr& model) {
  PutWord(kRecordA, kRecordASize);
  PutWord(kFixedWords, 2);
  PutWord(kFixedWords + 4, 1);
  PutWord(kFixedWords + 8, 1);
  PutWord(kRecordB, kRecordBSize);
  PutText(kDocument, kDocumentUnits, FieldText(info, kJobInfoDocumentName));
  PutText(kPrinter, kPrinterUnits, FieldText(info, kJobInfoPrinterName));
  PutText(kUser, kUserUnits, FieldText(info, kJobInfoUserName));
  const std::u16string port = FieldText(info, kJobInfoPortName);
  PutText(kPort, kPortUnits, port);
  PutText(kPort2, kPortUnits, port);
  PutText(kDestination, kDestinationUnits, FieldText(info, kJobInfoOutputDestination));
  const std::string jobType = info.GetStringA(kJobInfoJobType);
  PutWord(kJobType, static_cast<DWORD>(DorrikJobTypeCode(jobType, info.GetStringA(kJobInfoFaxLines))));

  // The job's key for the monitor: "CLIENT.JOBID".
  const std::string client(reinterpret_cast<const char*>(bytes_.data() + kClientId),
                           strnlen(reinterpret_cast<const char*>(bytes_.data() + kClientId), kClientIdBytes));
  // Read back from the record, stopping at a zero unit or after 65 units, since a full field has
  // no terminator.
  std::u16string jobId;
  for (std::size_t i = 0; i < kJobIdUnits; ++i) {
    const char16_t unit = qv::LoadLE<std::uint16_t>(bytes_.data() + kJobId + 2 * i);
    if (!unit) break;
    jobId += unit;
  }
  // The dot counts too: 63 + 1 + 63 bytes is 127 and fits, one byte more does not, and `info` is
  // then left unchanged.
  const std::optional<std::string> jobIdAnsi = qv::WideToMultiByte(CP_ACP, jobId);
  if (!client.empty() && jobIdAnsi && !jobIdAnsi->empty() && client.size() + 1 + jobIdAnsi->size() <= kMonitorKeyBytes)
    info.SetString(kJobInfoMonitorJobId, client + "." + *jobIdAnsi);

  // Any readable option other than "Off" gives 1; a failed lookup gives 0.
  std::string staple;
  PutWord(kStaple, model.GetCurrentOption("StapleInMenu", staple) == S_OK && staple != "Off" ? 1 : 0);
  const std::string delayed = ModelOption(model, "DelayedPrintTime");
  qv::StoreLE<WORD>(bytes_.data() + kDelayedTime, static_cast<WORD>(delayed.empty() ? 0 : StringToNumberA(delayed)));
  if (jobType == "Fax") {
    PutText(kFaxLine1, kFaxLineUnits, FieldText(info, kJobInfoFaxAnswer1));
    PutText(kFaxLine2, kFaxLineUnits, FieldText(info, kJobInfoFaxAnswer2));
  }
}

bool CDorrikJobRecord::Set(std::time_t now) {
  PutWord(kSubmitted, static_cast<DWORD>(now));
  PutWord(kDelay, 0);
  // 4 is the "DelayedPrint" code. A stored time of 3358 (0x0D1E) splits into hour 13 and minute
  // 30.
  if (static_cast<LONG>(Word(kJobType)) == 4) {
    const WORD at = qv::LoadLE<WORD>(bytes_.data() + kDelayedTime);
    PutWord(kDelay, SecondsUntilTimeOfDay(now, at >> 8, at & 0xFF));
  }
  // Record B's token is made afresh for each hand-over.
  qv::ReleaseToken(Word(kRecordBToken));
  // The token stands for an address inside this object, so record B is not copied here and the
  // object must outlive the library's use of it.
  PutWord(kRecordBToken, qv::TokenOf(bytes_.data() + kRecordB));
  const bool accepted = DorrikLoader_Set(Handle(), bytes_.data() + kRecordA);
  bytes_[kAccepted] = accepted ? 1 : 0;
  return accepted;
}

bool CDorrikJobRecord::Send() { return DorrikLoader_Send(Handle()); }

// Finds the next occurrence in local time, then converts it back to UTC and subtracts there. At
// 22:00:00 local, a request for 6:30 gives 30600 seconds, barring a clock change overnight. A
// failed conversion also gives 0.
DWORD SecondsUntilTimeOfDay(std::time_t now, int hour, int minute) {
  const ULONGLONG nowTicks = kUnixEpochTicks + static_cast<ULONGLONG>(now) * kTicksPerSecond;
  const FILETIME nowUtc = qv::ToFileTime(nowTicks);
  FILETIME nowLocal{}, nextLocal{}, nextUtc{};
  SYSTEMTIME local{};
  if (!FileTimeToLocalFileTime(&nowUtc, &nowLocal) || !FileTimeToSystemTime(&nowLocal, &local)) return 0;
  // The minute goes before the hour here, the reverse of this function's own parameters.
  const std::optional<SYSTEMTIME> next = GetNextTimeOfDay(local, minute, hour);
  if (!next || !SystemTimeToFileTime(&*next, &nextLocal) || !LocalFileTimeToFileTime(&nextLocal, &nextUtc)) return 0;
  const ULONGLONG nextTicks = qv::FromFileTime(nextUtc);
  // The comparison keeps the unsigned subtraction from wrapping when the found time is not later
  // than now.
  return nextTicks > nowTicks ? static_cast<DWORD>((nextTicks - nowTicks) / kTicksPerSecond) : 0;
}

std::time_t JobMonitorNow() { return static_cast<std::time_t>((qv::ClockNow() - kUnixEpochTicks) / kTicksPerSecond); }

bool SendToJobMonitor(CJobInfo& info, IDeviceModelMgr& model) {
  std::string capability;
  if (model.GetDeviceAttributeText("*CapSupport_TALLYG:", capability) != S_OK || capability != "True") return false;
  // The settings come before the library: a job that does not want the monitor loads nothing.
  if (!ReadsAs(model, "UseTallyglass", "On")) return false;
  if (ReadsAs(model, "PDLKind", "PCL") && std::string_view(info.GetStringA(kJobInfoJobType)) == "Form") return false;
  // This probe starts the library and stops it again; Open then starts it anew for the record.
  if (!IsDorrikAvailable()) return false;
  CDorrikJobRecord record;
  if (!record.Open()) return false;
  record.Fill(info, model);
  // Send is skipped when Set is refused, while Close runs either way.
  const bool sent = record.Set(JobMonitorNow()) && record.Send();
  record.Close();
  return sent;
}

}  // namespace Qvpf
