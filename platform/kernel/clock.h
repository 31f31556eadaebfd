// The clock. Real by default; when the machine's knob "clock" holds a fixed UTC time
// "YYYY-MM-DDTHH:MM:SS.mmm" (milliseconds optional), every reading answers that time, moved
// forward by "clock.step" milliseconds per reading (the count of readings is kept in the process
// and starts again whenever the knob changes or another machine is opened). Any other value of
// the knob, or no open machine, means the real clock.
//
// The machine's local time zone is UTC: local times equal system times.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

using LPSYSTEMTIME = SYSTEMTIME*;
using LPFILETIME = FILETIME*;

void GetSystemTime(LPSYSTEMTIME lpSystemTime);
void GetLocalTime(LPSYSTEMTIME lpSystemTime);
void GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
// Milliseconds of the clock: since the host started for the real clock; for a fixed clock the
// reading's milliseconds since 1601, so that two readings differ by the step.
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// FALSE with ERROR_INVALID_PARAMETER for a null pointer, a FILETIME above 0x7FFFFFFFFFFFFFFF, or a
// SYSTEMTIME outside years 1601..30827 or with a field out of its range (wDayOfWeek is ignored).
BOOL FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
// -1, 0 or 1; a null pointer counts as time 0.
LONG CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

namespace qv {

// One reading of the clock in 100-nanosecond units since 1601-01-01 UTC (a FILETIME's value), for
// platform parts that stamp times (file times, registry write times).
ULONGLONG ClockNow();
FILETIME ToFileTime(ULONGLONG ticks);
ULONGLONG FromFileTime(const FILETIME& fileTime);

// "YYYY-MM-DDTHH:MM:SS.mmm" <-> SYSTEMTIME; parsing accepts the text without ".mmm".
std::string FormatClockText(const SYSTEMTIME& time);
std::optional<SYSTEMTIME> ParseClockText(std::string_view text);

// Test helpers: set the current machine's knobs and restart the count of readings.
void SetFixedClock(const SYSTEMTIME& utc, DWORD stepMilliseconds = 0);
void UseRealClock();

}  // namespace qv
