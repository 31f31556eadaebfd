// Stand-in of the outside job-monitor client library: the client id from the knob
// "standin.dorrik.client" (default "QVCLIENT01"), job ids "J0001" upwards counted on the machine
// (knob "standin.dorrik.lastjob"), and the texts of each job record set, recorded with the call.
#include "platform/outside/dorrik/dorrik.h"

#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/base/byte_order.h"
#include "platform/outside/standin_knobs.h"
#include "platform/outside/support/standin.h"

namespace {

using namespace qv::outside;

const qvout::Library kLibrary{"Dorrik32.dll", "dorrik"};

// What one handle remembers between calls: Dorrik_Init fills the monitor and the client id,
// Dorrik_GetJobIdW the job id, and Dorrik_SetW raises the flag that Dorrik_Send needs and lowers
// again.
struct Context {
  DWORD monitor = 0;
  std::u16string clientId;
  std::u16string jobId;
  bool set = false;
};

// The table is a function-local static, built on first use and shared by the exported calls.
qvout::HandleTable<Context>& Contexts() {
  static qvout::HandleTable<Context> table;
  return table;
}

// One callback for the whole library, not one per context. It may be null, so it is tested before
// the call.
DorrikLogProc g_log = nullptr;

// Four digits are the least width, not a limit: 7 gives "J0007" and 12345 gives "J12345". The 24
// bytes hold the letter, any 64-bit number and the NUL.
std::u16string JobId(std::int64_t number) {
  char id[24];
  std::snprintf(id, sizeof id, "J%04lld", static_cast<long long>(number));
  return qvout::Utf8ToUtf16(id);
}

// A UTF-16 field of `units` units, up to its first NUL.
std::u16string Field(const BYTE* record, std::size_t offset, std::size_t units) {
  // The loader counts bytes, two per unit: the 257 units of the printer name at offset 4 end at 4
  // + 514 = 518, where the port begins.
  return qv::LoadUtf16LE(record + offset, 2 * units);
}

// Copied with memcpy because a record given as bytes need not be aligned for a 32-bit read.
std::uint32_t Word(const BYTE* record, std::size_t offset) {
  std::uint32_t value = 0;
  std::memcpy(&value, record + offset, sizeof value);
  return value;
}

}  // namespace

QV_STANDIN_ATTACH

QV_STANDIN_EXPORT void Dorrik_SetLogMethodW(DorrikLogProc log) {
  qvout::Call call(kLibrary, "Dorrik_SetLogMethodW", 0);
  call.Arg("log", reinterpret_cast<const void*>(log));
  // A failure ordered by the knob leaves the former callback in place. The number is dropped,
  // since this entry returns nothing.
  if (call.Failed()) return (void)call.Fail<int>();
  g_log = log;
  call.Return(0);
}

QV_STANDIN_EXPORT DWORD Dorrik_Init(DWORD monitor) {
  qvout::Call call(kLibrary, "Dorrik_Init", 0);
  call.Arg("monitor", monitor);
  if (call.Failed()) return call.Fail<DWORD>();
  // Monitors 0 and 1 exist; for a higher number the caller gets handle 0.
  if (monitor > 1) return call.Return(DWORD{0});
  auto context = std::make_unique<Context>();
  context->monitor = monitor;
  // The knob is read once per context, so changing it later affects only contexts made afterwards.
  context->clientId = qvout::Utf8ToUtf16(qvout::KnobText(kMonitorClientKnob).value_or("QVCLIENT01"));
  if (g_log) g_log(u"Dorrik_Init");
  return call.Return(Contexts().Add(std::move(context)));
}

// A handle that is not in the table, such as one already removed, gives FALSE.
QV_STANDIN_EXPORT BOOL Dorrik_Uninit(DWORD context) {
  qvout::Call call(kLibrary, "Dorrik_Uninit", FALSE);
  call.Arg("context", context);
  if (call.Failed()) return call.Fail<BOOL>();
  return call.Return(Contexts().Remove(context) ? TRUE : FALSE);
}

QV_STANDIN_EXPORT LPCWSTR Dorrik_GetClientIdW(DWORD context) {
  qvout::Call call(kLibrary, "Dorrik_GetClientIdW", 0);
  call.Arg("context", context);
  if (call.Failed()) {
    call.Fail<std::int64_t>();  // a text entry fails with null, whatever the knob's number
    return nullptr;
  }
  Context* c = Contexts().Find(context);
  if (!c || c->clientId.empty()) {
    call.Return(0);
    return nullptr;
  }
  call.Arg("id", c->clientId.c_str());
  call.Return(1);
  // The text belongs to the context: the caller must not free it, nor use it after Dorrik_Uninit.
  return c->clientId.c_str();
}

// The size counts UTF-16 units with room for the NUL, so "J0001" needs at least 6.
QV_STANDIN_EXPORT BOOL Dorrik_GetJobIdW(DWORD context, LPWSTR buffer, DWORD size) {
  qvout::Call call(kLibrary, "Dorrik_GetJobIdW", FALSE);
  call.Arg("context", context).Arg("size", size);
  if (call.Failed()) return call.Fail<BOOL>();
  Context* c = Contexts().Find(context);
  const QvStandInHost* host = qvout::Host();
  if (!c || !buffer || !host) return call.Return(FALSE);
  // Numbers are the machine's, so that every load and every process hands out new ones. A buffer
  // too short for the next id takes no number.
  auto last = qvout::ParseInteger(qvout::KnobText(kMonitorLastJobKnob).value_or("0"));
  // This only looks at the next id and draws nothing. After 9999 the next is "J10000", which needs
  // 7 units.
  if (!last || *last < 0 || size <= JobId(*last + 1).size()) return call.Return(FALSE);
  std::int64_t number = host->next_number(kMonitorLastJobKnob);
  std::u16string jobId = number > 0 ? JobId(number) : std::u16string();
  // The length is tested again because another process may draw a number after the look above.
  // With 6 units, "J9999" would have fitted, but the "J10000" drawn instead does not.
  if (jobId.empty() || size <= jobId.size()) {
    call.Note("problem", "knob " + std::string(kMonitorLastJobKnob) + " gives no next number");
    return call.Return(FALSE);
  }
  std::memcpy(buffer, jobId.c_str(), (jobId.size() + 1) * sizeof(char16_t));
  c->jobId = jobId;
  call.Arg("id", jobId.c_str());
  return call.Return(TRUE);
}

// Nothing is read from either record beyond its first word until that word matches the expected
// size. The texts go into the call's record only; the context keeps just the flag.
QV_STANDIN_EXPORT BOOL Dorrik_SetW(DWORD context, const BYTE* recordA) {
  qvout::Call call(kLibrary, "Dorrik_SetW", FALSE);
  call.Arg("context", context);
  if (call.Failed()) return call.Fail<BOOL>();
  Context* c = Contexts().Find(context);
  const QvStandInHost* host = qvout::Host();
  if (!c || !recordA || !host || Word(recordA, 0) != kDorrikRecordASize) return call.Return(FALSE);
  // Record A has a 32-bit token in its last four bytes, which the host turns into a pointer to
  // record B.
  auto recordB = static_cast<const BYTE*>(host->pointer_of(Word(recordA, kDorrikARecordB)));
  if (!recordB || Word(recordB, 0) != kDorrikRecordBSize) {
    call.Note("problem", "record B does not resolve");
    return call.Return(FALSE);
  }
  call.Arg("printer", Field(recordA, kDorrikAPrinter, 257).c_str());
  call.Arg("port", Field(recordA, kDorrikAPort, 261).c_str());
  call.Arg("user", Field(recordA, kDorrikAUser, 65).c_str());
  call.Arg("job", Field(recordB, kDorrikBJobId, 65).c_str());
  call.Arg("document", Field(recordB, kDorrikBDocument, 261).c_str());
  call.Arg("destination", Field(recordB, kDorrikBDestination, 81).c_str());
  // Going through int32 keeps the sign: 0xFFFFFFFF is recorded as -1. The delay below stays
  // unsigned.
  call.Arg("type", static_cast<std::int64_t>(static_cast<std::int32_t>(Word(recordB, kDorrikBJobType))));
  call.Arg("delay", static_cast<std::int64_t>(Word(recordB, kDorrikBDelay)));
  call.Arg("port2", Field(recordB, kDorrikBPort, 261).c_str());
  c->set = true;
  return call.Return(TRUE);
}

QV_STANDIN_EXPORT BOOL Dorrik_Send(DWORD context) {
  qvout::Call call(kLibrary, "Dorrik_Send", FALSE);
  call.Arg("context", context);
  if (call.Failed()) return call.Fail<BOOL>();
  Context* c = Contexts().Find(context);
  if (!c || !c->set) return call.Return(FALSE);
  // Each send uses up one Dorrik_SetW, so a second send without a new one returns FALSE. A failure
  // ordered by the knob returns earlier and leaves the flag raised.
  c->set = false;
  // This is the id last handed out by Dorrik_GetJobIdW on this context, not the one in record B.
  call.Arg("job", c->jobId.c_str());
  return call.Return(TRUE);
}

// Callers cast what GetProcAddress gives them, which the compiler cannot check, so a signature
// that drifts from the header has to fail here.
static_assert(std::is_same_v<decltype(&Dorrik_SetLogMethodW), DorrikSetLogMethodWProc>);
static_assert(std::is_same_v<decltype(&Dorrik_Init), DorrikInitProc>);
static_assert(std::is_same_v<decltype(&Dorrik_Uninit), DorrikUninitProc>);
static_assert(std::is_same_v<decltype(&Dorrik_GetClientIdW), DorrikGetClientIdWProc>);
static_assert(std::is_same_v<decltype(&Dorrik_GetJobIdW), DorrikGetJobIdWProc>);
static_assert(std::is_same_v<decltype(&Dorrik_SetW), DorrikSetWProc>);
static_assert(std::is_same_v<decltype(&Dorrik_Send), DorrikSendProc>);
