#include "platform/kernel/standin_services.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include "platform/base/utf.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/proc_faults.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/call_log.h"
#include "platform/machine/knob_list.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"
#include "platform/outside/standin_host.h"

namespace qv {
namespace {

constexpr const char* kDefaultNetworkAddress = "192.0.2.10";

// The number must take up the whole text: "16" and "0x10" both give 16, while "16 " and a bare
// "0x" are refused. A value too large for T is refused too.
template <class T>
bool ParseNumber(std::string_view text, T& value) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

std::optional<std::string> KnobValue(std::string_view name) {
  if (!Machine::IsOpen()) return std::nullopt;
  return Machine::Current().Knob(name);
}

// Writes `text` with its NUL when it fits; answers its length either way.
int32_t Answer(std::string_view text, char* buffer, int32_t size) {
  if (text.size() >= 0x7FFFFFFF) return -1;
  auto length = static_cast<int32_t>(text.size());
  // Strictly less, because the NUL needs a byte: "abc" with size 3 writes nothing and still
  // answers 3, so the caller can retry with at least 4.
  if (buffer && length < size) {
    std::memcpy(buffer, text.data(), text.size());
    buffer[length] = '\0';
  }
  return length;
}

// The fail knob of one library key as last read, and the calls of each entry counted since then:
// a fresh machine, or a new text of the knob, counts from 1 again, whatever ran before.
struct FailCounts {
  std::optional<std::string> text;
  std::optional<std::vector<StandInFailure>> rules;
  std::map<std::string, std::uint64_t, std::less<>> calls;
};
// Guards both the generation and the map; the counts mean something only for the generation they
// were taken in.
std::mutex g_countMutex;
unsigned g_countGeneration = 0;
std::map<std::string, FailCounts, std::less<>> g_counts;

void Record(const char* library, const char* entry, const char* arguments, int64_t result) {
  if (!library || !entry) return;
  try {
    LogCall(LoggedCall{entry, {Utf8ToUtf16(library), Utf8ToUtf16(arguments ? arguments : "")}, 0, result, true});
  } catch (const std::exception&) {
    // A machine database that cannot be written loses the record, never the call.
  }
}

// Answers 1 with `*result` set when a rule matches, 0 when the call should go ahead, and -1 when
// the knob's text does not parse. With "Open#2=5" the first call of Open gets 0, the second gets 1
// and the result 5, the third 0 again.
int Failure(const char* key, const char* entry, int64_t* result) {
  if (!key || !entry || !result || !Machine::IsOpen()) return 0;
  Machine& machine = Machine::Current();
  std::optional<std::string> text;
  try {
    text = machine.Knob(std::string(kStandInKnobPrefix) + key + ".fail");
  } catch (const std::exception&) {
    return 0;
  }
  // Held to the end, since `counts` and its rules are references into the shared map.
  std::lock_guard lock(g_countMutex);
  if (g_countGeneration != machine.Generation()) {
    g_counts.clear();
    g_countGeneration = machine.Generation();
  }
  FailCounts& counts = g_counts[key];
  // The `empty()` test catches a key seen for the first time. Its text is nullopt, equal to that
  // of an absent knob, so comparing texts alone would leave `rules` unset and answer -1.
  if (counts.calls.empty() || counts.text != text) {
    counts.text = text;
    counts.rules = text ? ParseStandInFailures(*text) : std::vector<StandInFailure>{};
    counts.calls.clear();
  }
  auto call = counts.calls.find(std::string_view(entry));
  if (call == counts.calls.end()) call = counts.calls.emplace(entry, 0).first;
  std::uint64_t count = ++call->second;
  if (!counts.rules) return -1;
  // Rules are tried in order and the first match wins, so a plain "Open=1" hides a later
  // "Open#2=5".
  for (const auto& rule : *counts.rules) {
    if (rule.entry == entry && (rule.nth == 0 || rule.nth == count)) {
      *result = rule.result;
      return 1;
    }
  }
  return 0;
}

int32_t Knob(const char* name, char* buffer, int32_t size) {
  if (!name) return -1;
  auto value = KnobValue(name);
  return value ? Answer(*value, buffer, size) : -1;
}

int32_t HostPath(const void* windowsPath, int wide, char* buffer, int32_t size) {
  if (!windowsPath) return -1;
  std::optional<std::u16string> path;
  if (wide) path = std::u16string(static_cast<const char16_t*>(windowsPath));
  else path = MultiByteToWide(CP_ACP, static_cast<const char*>(windowsPath));
  if (!path || path->empty() || !Machine::IsOpen()) return -1;
  auto host = HostPathFromWindows(*path);
  return host ? Answer(host->string(), buffer, size) : -1;
}

int32_t SystemText(const char* what, char* buffer, int32_t size) {
  if (!what) return -1;
  std::u16string text;
  std::string_view name(what);
  WCHAR value[300] = {};
  DWORD length = 300;
  if (name == "user") {
    if (!GetUserNameW(value, &length)) return -1;
    text = value;
  } else if (name == "computer") {
    if (!GetComputerNameW(value, &length)) return -1;
    text = value;
  } else if (name == "address") {
    // The default serves both when the knob is absent and when no machine is open.
    return Answer(KnobValue(knob::kNetworkAddress).value_or(kDefaultNetworkAddress), buffer, size);
  } else {
    return -1;
  }
  return Answer(Utf16ToUtf8(text), buffer, size);
}

int32_t ToAnsi(const uint16_t* text, char* buffer, int32_t size) {
  if (!text) return -1;
  bool lossy = false;
  auto ansi = WideToMultiByte(CP_ACP, reinterpret_cast<const char16_t*>(text), &lossy);
  // Text the ANSI code page cannot hold exactly is refused rather than passed on altered.
  return ansi && !lossy ? Answer(*ansi, buffer, size) : -1;
}

// The knob holds the last number given out: absent gives 1, "41" stores "42" and answers 42.
// Negative or unparsable text answers -1 and is left as it was.
int64_t NextNumber(const char* name) {
  if (!name || !*name || !Machine::IsOpen()) return -1;
  try {
    Machine& machine = Machine::Current();
    Transaction tx(machine.Db());  // one writer at a time: two processes never get the same number
    std::int64_t value = 0;
    auto text = machine.Knob(name);
    if (text && (!ParseNumber(*text, value) || value < 0)) return -1;
    // Adding 1 here would overflow a signed integer.
    if (value == INT64_MAX) return -1;
    machine.SetKnob(name, std::to_string(value + 1));
    tx.Commit();
    return value + 1;
  } catch (const std::exception&) {
    return -1;  // no database to count in, or one this process may not write
  }
}

uint32_t TokenOfPointer(const void* pointer) { return TokenOf(pointer); }
void* PointerOfToken(uint32_t token) { return PointerOf(token); }
int Release(uint32_t token) { return ReleaseToken(token) ? 1 : 0; }

// The initialisers are positional, so their order must match the fields of `QvStandInHost`.
const QvStandInHost kHost = {sizeof(QvStandInHost), Record,         Failure, Knob,      HostPath, SystemText, ToAnsi,
                             TokenOfPointer,        PointerOfToken, Release, NextNumber};

// The comma expression exists for its side effect; the table has static storage, so the pointer
// stays valid after registration.
[[maybe_unused]] const bool kHostRegistered = (SetStandInHost(&kHost), true);

}  // namespace

// One bad item rejects the whole text. "Open#2 = 0x10" becomes entry "Open", nth 2, result 16.
std::optional<std::vector<StandInFailure>> ParseStandInFailures(std::string_view text) {
  std::vector<StandInFailure> rules;
  for (std::string_view item : SplitKnobList(text)) {
    std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    StandInFailure rule;
    std::string_view entry = item.substr(0, eq);
    while (!entry.empty() && entry.back() == ' ') entry.remove_suffix(1);
    if (std::size_t hash = entry.find('#'); hash != std::string_view::npos) {
      // An explicit "#0" is refused because 0 in `nth` already stands for every call.
      if (!ParseNumber(entry.substr(hash + 1), rule.nth) || rule.nth == 0) return std::nullopt;
      entry = entry.substr(0, hash);
    }
    std::string_view value = item.substr(eq + 1);
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    if (!IsEntryName(entry) || !ParseNumber(value, rule.result)) return std::nullopt;
    rule.entry = std::string(entry);
    rules.push_back(std::move(rule));
  }
  return rules;
}

}  // namespace qv
