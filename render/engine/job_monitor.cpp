/*
 * Turns a job request into two fixed-layout records, hands them to the job-monitor library, and
 * keeps library and records alive until the caller sends or discards the result.
 * SetJobMonitorRecord checks the request before it starts the library, takes the id the library
 * gives, builds the records around it and files the connection under a token. Sending or
 * discarding takes the connection out of that table, so a token works once. A connection's
 * destructor does the clean-up, which also covers the early failures.
 */
#include "render/engine/job_monitor.h"

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/base/byte_order.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/handles.h"
#include "ui/docevents/jobdata/dorrik_job_record.h"
#include "ui/docevents/jobdata/dorrik_loader.h"

namespace qv::render {
namespace {

using Data = MonitorDataLayout;
using Set = MonitorSetLayout;

// The monitor the library is started for.
constexpr DWORD kMonitorVersion = 1;
// Each id the library gives must stay below this many characters.
constexpr std::size_t kLibraryIdLimit = 65;

std::optional<std::u16string> Wide(const char* text) { return qv::MultiByteToWide(CP_ACP, text ? text : ""); }

// Over the limit in characters, or not text of the code page at all.
bool TooLong(const char* text, std::size_t limit) {
  // Null passes here because CheckRequest has already refused a missing text that the kind needs.
  // The limit counts UTF-16 units after conversion, not bytes.
  if (!text) return false;
  const std::optional<std::u16string> wide = Wide(text);
  return !wide || wide->size() > limit;
}

bool PutText(BYTE* record, std::size_t offset, std::size_t units, const char* text) {
  const std::optional<std::u16string> wide = Wide(text);
  // At least one unit must stay free: a 65-unit field takes 64. The closing zero is not written
  // here but comes from BuildMonitorRecords clearing the record first.
  if (!wide || wide->size() >= units) return false;
  for (std::size_t i = 0; i < wide->size(); ++i) qv::StoreLE<char16_t>(record + offset + 2 * i, (*wide)[i]);
  return true;
}

int CheckRequest(const JobMonitorRequest& r) {
  // Missing texts are reported before a wrong kind, and a wrong kind before an overlong text; a
  // text that belongs only to the other kind may be null.
  if (!r.hostText || !r.documentName || !r.furtherHostText || !r.userName) return kMonitorMissing;
  if (r.kind == kMonitorPrint && !r.boxText) return kMonitorMissing;
  if (r.kind == kMonitorFax && (!r.faxNumber || !r.faxName)) return kMonitorMissing;
  if (r.kind != kMonitorPrint && r.kind != kMonitorFax) return kMonitorBadKind;
  const bool tooLong = TooLong(r.hostText, kMonitorHostTextLimit) || TooLong(r.documentName, kMonitorDocumentLimit) ||
                       TooLong(r.furtherHostText, kMonitorFurtherHostLimit) || TooLong(r.userName, kMonitorUserLimit) ||
                       (r.kind == kMonitorPrint && TooLong(r.boxText, kMonitorBoxTextLimit)) ||
                       (r.kind == kMonitorFax &&
                        (TooLong(r.faxNumber, kMonitorFaxTextLimit) || TooLong(r.faxName, kMonitorFaxTextLimit)));
  return tooLong ? kMonitorTooLong : kMonitorDone;
}

// The library's handle with the records it was handed: they stay while the library may read them.
struct Connection {
  HANDLE library = nullptr;
  // Held inside a heap object because the records must not move: the library gets the set record's
  // address, and the data token stands for the other's.
  MonitorRecords records;
  DWORD dataToken = 0;
  DWORD token = 0;

  // Runs on the early returns of SetJobMonitorRecord too. The body ends before the members are
  // destroyed, so the library is stopped while the records still exist.
  ~Connection() {
    qv::ReleaseToken(dataToken);
    qv::ReleaseToken(token);
    if (library) Qvpf::DorrikLoader_Uninit(library);
  }
};

// The connections alive, by token: a token of anything else (another job's word, a stale or foreign
// token) is never taken for one.
std::unordered_map<DWORD, Connection*>& LiveConnections() {
  static std::unordered_map<DWORD, Connection*> live;
  return live;
}

// The live connection of a token, now the caller's; null for any other token.
std::unique_ptr<Connection> TakeConnection(DWORD token) {
  auto& live = LiveConnections();
  const auto it = live.find(token);
  if (it == live.end()) return nullptr;
  std::unique_ptr<Connection> connection(it->second);
  live.erase(it);
  return connection;
}

// "client.job" from the library; 3 when an id is missing or too long for the library's fields, 5
// when the joined id is too long for the job header.
int MonitorId(HANDLE library, std::string& id) {
  LPCWSTR client = Qvpf::DorrikLoader_GetClientId(library);
  // One unit longer than the length given to the library and zeroed, so the text ends even when 65
  // units are filled.
  char16_t job[kLibraryIdLimit + 1] = {};
  if (!client || !Qvpf::DorrikLoader_GetJobId(library, job, kLibraryIdLimit)) return kMonitorLibraryFailed;
  const std::optional<std::string> clientAnsi = qv::WideToMultiByte(CP_ACP, client);
  const std::optional<std::string> jobAnsi = qv::WideToMultiByte(CP_ACP, job);
  if (!clientAnsi || !jobAnsi || clientAnsi->size() >= kLibraryIdLimit || jobAnsi->size() >= kLibraryIdLimit)
    return kMonitorLibraryFailed;
  id = *clientAnsi + "." + *jobAnsi;
  // Each part may be under 65 and the whole still too long: 40 and 10 characters with the dot make
  // 51, over the 47 allowed.
  return id.size() < kMonitorIdLimit ? kMonitorDone : kMonitorTooLong;
}

}  // namespace

int BuildMonitorRecords(const JobMonitorRequest& r, const char* monitorId, std::time_t now, MonitorRecords& out) {
  out = MonitorRecords{};
  BYTE* data = out.data.data();
  BYTE* set = out.set.data();
  qv::StoreLE<DWORD>(data, Data::kSize);
  // The first text that does not fit stops the later ones, while the number words are still
  // written; the records are usable only when the result is 1.
  bool fits = PutText(data, Data::kId, Data::kIdUnits, monitorId) &&
              PutText(data, Data::kDocument, Data::kDocumentUnits, r.documentName) &&
              PutText(data, Data::kHostText, Data::kHostTextUnits, r.hostText);
  if (r.kind == kMonitorFax) {
    fits = fits && PutText(data, Data::kFaxNumber, Data::kFaxUnits, r.faxNumber) &&
           PutText(data, Data::kFaxName, Data::kFaxUnits, r.faxName);
  } else {
    fits = fits && PutText(data, Data::kBoxText, Data::kBoxTextUnits, r.boxText);
    qv::StoreLE<DWORD>(data + Data::kJobValue, r.jobValue);
  }
  qv::StoreLE<DWORD>(data + Data::kJobCode, r.jobCode);
  qv::StoreLE<DWORD>(data + Data::kSubmitted, static_cast<DWORD>(now));
  if (r.jobCode == kMonitorDelayedJob)
    qv::StoreLE<DWORD>(data + Data::kDelay, Qvpf::SecondsUntilTimeOfDay(now, r.delayHour, r.delayMinute));

  qv::StoreLE<DWORD>(set, Set::kSize);
  fits = fits && PutText(set, Set::kFurtherHost, Set::kFurtherHostUnits, r.furtherHostText) &&
         PutText(set, Set::kHostText, Set::kHostTextUnits, r.hostText) &&
         PutText(set, Set::kUser, Set::kUserUnits, r.userName);
  qv::StoreLE<DWORD>(set + Set::kFixedWords, 2);
  qv::StoreLE<DWORD>(set + Set::kFixedWords + 4, 1);
  qv::StoreLE<DWORD>(set + Set::kFixedWords + 8, 1);
  return fits ? kMonitorDone : kMonitorTooLong;
}

int SetJobMonitorRecord(const JobMonitorRequest& request, char* idBuffer, DWORD* connectionToken) {
  if (connectionToken) *connectionToken = 0;
  if (!idBuffer || !connectionToken) return kMonitorMissing;
  if (const int checked = CheckRequest(request); checked != kMonitorDone) return checked;
  auto connection = std::make_unique<Connection>();
  connection->library = Qvpf::DorrikLoader_Init(kMonitorVersion);
  if (!connection->library) return kMonitorLibraryFailed;
  std::string id;
  if (const int named = MonitorId(connection->library, id); named != kMonitorDone) return named;
  const int built = BuildMonitorRecords(request, id.c_str(), Qvpf::JobMonitorNow(), connection->records);
  if (built != kMonitorDone) return built;
  connection->dataToken = qv::TokenOf(connection->records.data.data());
  // The set record must carry this token before DorrikLoader_Set receives it.
  qv::StoreLE<DWORD>(connection->records.set.data() + Set::kDataToken, connection->dataToken);
  if (!Qvpf::DorrikLoader_Set(connection->library, connection->records.set.data())) return kMonitorLibraryFailed;
  // The buffer is left alone until the library has accepted the records. The id is under 48
  // characters, so the 64 zeroed bytes leave it terminated.
  std::memset(idBuffer, 0, kMonitorIdBufferBytes);
  std::memcpy(idBuffer, id.data(), id.size());
  const DWORD token = qv::TokenOf(connection.get());
  connection->token = token;
  *connectionToken = token;
  LiveConnections()[token] = connection.release();  // the token owns it now
  return kMonitorDone;
}

int SendJobMonitorConnection(DWORD token) {
  std::unique_ptr<Connection> connection = TakeConnection(token);
  if (!connection) return kMonitorMissing;
  const bool sent = Qvpf::DorrikLoader_Send(connection->library);
  // Stopped even when sending failed; the handle is then cleared so the destructor does not stop
  // it a second time.
  const bool stopped = Qvpf::DorrikLoader_Uninit(connection->library);
  connection->library = nullptr;
  return sent && stopped ? kMonitorDone : kMonitorLibraryFailed;
}

// The connection returned is dropped at once, and its destructor stops the library.
void DiscardJobMonitorConnection(DWORD token) { TakeConnection(token); }

bool IsJobMonitorAvailable() {
  HANDLE library = Qvpf::DorrikLoader_Init(kMonitorVersion);
  return library && Qvpf::DorrikLoader_Uninit(library);
}

}  // namespace qv::render
