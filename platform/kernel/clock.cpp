#include "platform/kernel/clock.h"

#include <chrono>
#include <cstdio>
#include <mutex>

#include "platform/base/win_errors.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"

namespace {

using namespace std::chrono;

constexpr ULONGLONG kTicksPerMs = 10000;
constexpr ULONGLONG kTicksPerDay = 864000000000ULL;
constexpr ULONGLONG kUnixEpochTicks = 116444736000000000ULL;  // 1970-01-01 in FILETIME ticks
constexpr ULONGLONG kMaxFileTime = 0x7FFFFFFFFFFFFFFFULL;
constexpr sys_days kEpoch = sys_days(year(1601) / January / 1);

std::optional<ULONGLONG> Ticks(const SYSTEMTIME& st) {
  if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wHour > 23 || st.wMinute > 59 ||
      st.wSecond > 59 || st.wMilliseconds > 999)
    return std::nullopt;
  year_month_day date{year(st.wYear), month(st.wMonth), day(st.wDay)};
  if (st.wDay < 1 || !date.ok()) return std::nullopt;
  auto days = static_cast<ULONGLONG>((sys_days(date) - kEpoch).count());
  ULONGLONG ms = ((static_cast<ULONGLONG>(st.wHour) * 60 + st.wMinute) * 60 + st.wSecond) * 1000 + st.wMilliseconds;
  return days * kTicksPerDay + ms * kTicksPerMs;
}

SYSTEMTIME FromTicks(ULONGLONG ticks) {
  auto days = static_cast<int>(ticks / kTicksPerDay);
  ULONGLONG ms = (ticks % kTicksPerDay) / kTicksPerMs;
  sys_days date = kEpoch + std::chrono::days(days);
  year_month_day ymd(date);
  SYSTEMTIME st{};
  st.wYear = static_cast<WORD>(static_cast<int>(ymd.year()));
  st.wMonth = static_cast<WORD>(static_cast<unsigned>(ymd.month()));
  st.wDay = static_cast<WORD>(static_cast<unsigned>(ymd.day()));
  st.wDayOfWeek = static_cast<WORD>(weekday(date).c_encoding());
  st.wHour = static_cast<WORD>(ms / 3600000);
  st.wMinute = static_cast<WORD>(ms / 60000 % 60);
  st.wSecond = static_cast<WORD>(ms / 1000 % 60);
  st.wMilliseconds = static_cast<WORD>(ms % 1000);
  return st;
}

ULONGLONG RealNow() {
  auto since = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
  return kUnixEpochTicks + static_cast<ULONGLONG>(since) * 10;
}

// The stepped fixed clock's state in this process.
struct FixedState {
  std::mutex mutex;
  unsigned generation = 0;
  std::string text;
  std::string step;
  ULONGLONG readings = 0;
};

FixedState& Fixed() {
  static auto* state = new FixedState;
  return *state;
}

// The fixed clock's reading, advancing it; nullopt when the clock is real.
std::optional<ULONGLONG> FixedReading() {
  if (!qv::Machine::IsOpen()) return std::nullopt;
  std::optional<std::string> text, step;
  unsigned generation;
  try {
    qv::Machine& machine = qv::Machine::Current();
    generation = machine.Generation();
    text = machine.Knob(qv::knob::kClock);
    if (!text) return std::nullopt;
    step = machine.Knob(qv::knob::kClockStep);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  auto start = qv::ParseClockText(*text);
  if (!start) return std::nullopt;
  ULONGLONG stepMs = 0;
  if (step) {
    for (char c : *step) {
      if (c < '0' || c > '9' || stepMs > 0xFFFFFFFFULL) {
        stepMs = 0;
        break;
      }
      stepMs = stepMs * 10 + static_cast<ULONGLONG>(c - '0');
    }
  }
  FixedState& state = Fixed();
  std::lock_guard lock(state.mutex);
  std::string stepText = step.value_or("");
  if (state.generation != generation || state.text != *text || state.step != stepText) {
    state.generation = generation;
    state.text = *text;
    state.step = stepText;
    state.readings = 0;
  }
  ULONGLONG reading = *Ticks(*start) + state.readings * stepMs * kTicksPerMs;
  ++state.readings;
  return reading > kMaxFileTime ? kMaxFileTime : reading;
}

BOOL Invalid() {
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

}  // namespace

namespace qv {

ULONGLONG ClockNow() {
  if (auto fixed = FixedReading()) return *fixed;
  return RealNow();
}

FILETIME ToFileTime(ULONGLONG ticks) {
  return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

ULONGLONG FromFileTime(const FILETIME& ft) {
  return static_cast<ULONGLONG>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
}

std::string FormatClockText(const SYSTEMTIME& t) {
  // Fields are WORDs; each is printed in full even when out of range, so the buffer holds the widest.
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03u", unsigned{t.wYear}, unsigned{t.wMonth},
                unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute}, unsigned{t.wSecond},
                unsigned{t.wMilliseconds});
  return text;
}

std::optional<SYSTEMTIME> ParseClockText(std::string_view text) {
  // Positions of the separators in "YYYY-MM-DDTHH:MM:SS.mmm".
  if (text.size() != 19 && text.size() != 23) return std::nullopt;
  auto number = [&](std::size_t at, std::size_t digits, WORD& out) {
    unsigned value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    out = static_cast<WORD>(value);
    return true;
  };
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
  SYSTEMTIME t{};
  if (!number(0, 4, t.wYear) || !number(5, 2, t.wMonth) || !number(8, 2, t.wDay) || !number(11, 2, t.wHour) ||
      !number(14, 2, t.wMinute) || !number(17, 2, t.wSecond))
    return std::nullopt;
  if (text.size() == 23 && (text[19] != '.' || !number(20, 3, t.wMilliseconds))) return std::nullopt;
  auto ticks = Ticks(t);
  if (!ticks) return std::nullopt;
  return FromTicks(*ticks);  // fills in the day of the week
}

void SetFixedClock(const SYSTEMTIME& utc, DWORD stepMilliseconds) {
  Machine& machine = Machine::Current();
  machine.SetKnob(knob::kClock, FormatClockText(utc));
  machine.SetKnob(knob::kClockStep, std::to_string(stepMilliseconds));
  std::lock_guard lock(Fixed().mutex);
  Fixed().text.clear();  // restart the count of readings even when the time is the same
}

void UseRealClock() {
  Machine& machine = Machine::Current();
  machine.SetKnob(knob::kClock, "real");
  machine.ClearKnob(knob::kClockStep);
}

}  // namespace qv

void GetSystemTime(LPSYSTEMTIME out) {
  if (out) *out = FromTicks(qv::ClockNow());
}

void GetLocalTime(LPSYSTEMTIME out) { GetSystemTime(out); }

void GetSystemTimeAsFileTime(LPFILETIME out) {
  if (out) *out = qv::ToFileTime(qv::ClockNow());
}

ULONGLONG GetTickCount64() {
  if (auto fixed = FixedReading()) return *fixed / kTicksPerMs;
  return static_cast<ULONGLONG>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DWORD GetTickCount() { return static_cast<DWORD>(GetTickCount64()); }

BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st) {
  if (!ft || !st) return Invalid();
  ULONGLONG ticks = qv::FromFileTime(*ft);
  if (ticks > kMaxFileTime) return Invalid();
  *st = FromTicks(ticks);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft) {
  if (!st || !ft) return Invalid();
  auto ticks = Ticks(*st);
  if (!ticks) return Invalid();
  *ft = qv::ToFileTime(*ticks);
  return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* in, LPFILETIME out) {
  if (!in || !out) return Invalid();
  *out = *in;
  return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* in, LPFILETIME out) { return FileTimeToLocalFileTime(in, out); }

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  ULONGLONG x = a ? qv::FromFileTime(*a) : 0;
  ULONGLONG y = b ? qv::FromFileTime(*b) : 0;
  return x < y ? -1 : (x > y ? 1 : 0);
}
