#include "platform/kernel/clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/base/win_errors.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace {

class ClockTest : public qv::test::MachineTest {};

SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0) {
  SYSTEMTIME t{};
  t.wYear = y;
  t.wMonth = mo;
  t.wDay = d;
  t.wHour = h;
  t.wMinute = mi;
  t.wSecond = s;
  t.wMilliseconds = ms;
  return t;
}

ULONGLONG Ticks(const FILETIME& ft) { return qv::FromFileTime(ft); }

TEST_F(ClockTest, FixedClockMakesReadingsDeterministicAndSteps) {
  qv::SetFixedClock(Time(2024, 2, 29, 23, 59, 59, 500), 250);
  SYSTEMTIME now;
  GetSystemTime(&now);
  EXPECT_EQ(qv::FormatClockText(now), "2024-02-29T23:59:59.500");
  EXPECT_EQ(now.wDayOfWeek, 4) << "a Thursday";
  GetLocalTime(&now);
  EXPECT_EQ(qv::FormatClockText(now), "2024-02-29T23:59:59.750") << "local time is UTC, one step later";
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  FileTimeToSystemTime(&ft, &now);
  EXPECT_EQ(qv::FormatClockText(now), "2024-03-01T00:00:00.000");
  DWORD t1 = GetTickCount();
  DWORD t2 = GetTickCount();
  EXPECT_EQ(t2 - t1, 250u);

  machine().SetKnob(qv::knob::kClock, "2001-01-01T00:00:00");
  machine().ClearKnob(qv::knob::kClockStep);
  GetSystemTime(&now);
  EXPECT_EQ(qv::FormatClockText(now), "2001-01-01T00:00:00.000") << "a new knob value starts again";
  GetSystemTime(&now);
  EXPECT_EQ(qv::FormatClockText(now), "2001-01-01T00:00:00.000") << "no step: the clock stands still";
}

TEST_F(ClockTest, RealClockIsTheDefaultAndAfterBadKnobs) {
  auto hostNow = std::chrono::system_clock::now();
  for (const char* knob : {static_cast<const char*>(nullptr), "real", "2024-13-01T00:00:00", "yesterday"}) {
    if (knob) machine().SetKnob(qv::knob::kClock, knob);
    SYSTEMTIME now;
    GetSystemTime(&now);
    auto year = static_cast<int>(std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(hostNow)).year());
    EXPECT_NEAR(now.wYear, year, 1) << (knob ? knob : "(unset)");
  }
  qv::SetFixedClock(Time(2010, 5, 6));
  qv::UseRealClock();
  SYSTEMTIME now;
  GetSystemTime(&now);
  EXPECT_GT(now.wYear, 2020);
}

TEST_F(ClockTest, ConversionsRoundTripAndRejectBadFields) {
  struct Case {
    SYSTEMTIME time;
    ULONGLONG ticks;
  } cases[] = {
      {Time(1601, 1, 1), 0},
      {Time(1970, 1, 1), 116444736000000000ULL},
      {Time(2000, 2, 29, 12, 30, 15, 123), 125963010151230000ULL},
  };
  for (const Case& c : cases) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&c.time, &ft));
    EXPECT_EQ(Ticks(ft), c.ticks);
    SYSTEMTIME back;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
    EXPECT_EQ(qv::FormatClockText(back), qv::FormatClockText(c.time));
  }
  SYSTEMTIME bad[] = {
      Time(1600, 12, 31), Time(2023, 2, 29),    Time(2024, 4, 31),       Time(2024, 0, 1),
      Time(2024, 1, 0),   Time(2024, 1, 1, 24), Time(2024, 1, 1, 0, 60), Time(2024, 1, 1, 0, 0, 0, 1000)};
  for (const SYSTEMTIME& t : bad) {
    FILETIME ft{1, 2};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&t, &ft)) << qv::FormatClockText(t);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(ft.dwLowDateTime, 1u) << "output untouched";
  }
  FILETIME tooBig{0, 0x80000000u};
  SYSTEMTIME out;
  EXPECT_FALSE(FileTimeToSystemTime(&tooBig, &out));
  EXPECT_FALSE(FileTimeToSystemTime(nullptr, &out));
  EXPECT_FALSE(SystemTimeToFileTime(nullptr, &tooBig));

  FILETIME a{5, 1}, b{4, 2}, local;
  EXPECT_EQ(CompareFileTime(&a, &b), -1) << "the high part decides first";
  EXPECT_EQ(CompareFileTime(&b, &a), 1);
  EXPECT_EQ(CompareFileTime(&a, &a), 0);
  ASSERT_TRUE(FileTimeToLocalFileTime(&a, &local));
  EXPECT_EQ(CompareFileTime(&a, &local), 0);
}

TEST_F(ClockTest, ClockTextParsingIsStrict) {
  EXPECT_TRUE(qv::ParseClockText("2024-01-02T03:04:05"));
  EXPECT_TRUE(qv::ParseClockText("2024-01-02T03:04:05.006"));
  for (const char* bad : {"", "2024-01-02 03:04:05", "2024-01-02T03:04", "2024-01-02T03:04:05.6", "2024-1-02T03:04:05",
                          "2024-02-30T00:00:00", "2024-01-02T03:04:05.0067", "20x4-01-02T03:04:05"})
    EXPECT_FALSE(qv::ParseClockText(bad)) << bad;
}

}  // namespace
