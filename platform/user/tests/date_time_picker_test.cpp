// The date-time picker: its value, what it refuses, and what a user's change tells the parent.
#include "platform/user/date_time_picker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/kernel/clock.h"
#include "platform/user/tests/controls_dialog.h"
#include "platform/user/window_dump.h"

namespace {

constexpr int kPicker = 1320;

class DateTimePickerTest : public qv::test::ControlsDialogTest {
 protected:
  void SetUp() override {
    ControlsDialogTest::SetUp();
    qv::SetFixedClock(SYSTEMTIME{2026, 12, 0, 13, 6, 30, 15, 0});
    Open();
    qv::test::g_controlNotes.onNotify = [](NMHDR* h) -> LRESULT {
      if (h->code == DTN_DATETIMECHANGE) {
        auto* nm = reinterpret_cast<NMDATETIMECHANGE*>(h);
        char text[80];
        std::snprintf(text, sizeof text, "DTN_DATETIMECHANGE %u %lu %04u-%02u-%02u %02u:%02u:%02u",
                      static_cast<unsigned>(h->idFrom), static_cast<unsigned long>(nm->dwFlags), nm->st.wYear,
                      nm->st.wMonth, nm->st.wDay, nm->st.wHour, nm->st.wMinute, nm->st.wSecond);
        qv::test::g_controlNotes.notes.push_back(text);
      }
      return 0;
    };
  }
  HWND Make(DWORD style) {
    return CreateWindowExW(0, DATETIMEPICK_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | style, 0, 0, 100, 20, dialog_,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPicker)), nullptr, nullptr);
  }
  std::string Line(HWND picker) {
    std::string dump = qv::user::DumpWindows(picker);
    return dump.substr(dump.find(" value"), dump.find('\n') - dump.find(" value"));
  }
};

TEST_F(DateTimePickerTest, ValidTimesAreKeptAndOthersRefusedWithTheValueUnchanged) {
  HWND picker = Make(DTS_SHORTDATEFORMAT);
  EXPECT_EQ(Line(picker), " value 2026-12-13");  // the local time at first
  struct Case {
    WPARAM flag;
    SYSTEMTIME time;
    BOOL accepted;
  };
  const Case cases[] = {
      {GDT_VALID, {2027, 3, 0, 4, 10, 20, 30, 0}, TRUE},
      {GDT_VALID, {2027, 2, 0, 30, 0, 0, 0, 0}, FALSE},   // no 30 February
      {GDT_VALID, {2027, 13, 0, 1, 0, 0, 0, 0}, FALSE},
      {GDT_VALID, {2027, 1, 0, 1, 24, 0, 0, 0}, FALSE},
      {GDT_VALID, {1600, 1, 0, 1, 0, 0, 0, 0}, FALSE},
      {GDT_NONE, {}, FALSE},                                // only with DTS_SHOWNONE
      {7, {2027, 3, 0, 5, 0, 0, 0, 0}, FALSE},
  };
  for (const Case& c : cases) {
    SYSTEMTIME time = c.time;
    EXPECT_EQ(SendMessageW(picker, DTM_SETSYSTEMTIME, c.flag, reinterpret_cast<LPARAM>(&time)), c.accepted)
        << time.wYear << "-" << time.wMonth << "-" << time.wDay << " " << time.wHour;
  }
  SYSTEMTIME got{};
  ASSERT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), GDT_VALID);
  EXPECT_EQ(got.wYear, 2027);
  EXPECT_EQ(got.wDay, 4);
  EXPECT_EQ(got.wDayOfWeek, 4);  // a Thursday
  EXPECT_EQ(SendMessageW(picker, DTM_GETSYSTEMTIME, 0, 0), GDT_ERROR);
  EXPECT_EQ(SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, 0), FALSE);
  EXPECT_TRUE(SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(u"yyyy'-'MM'-'dd")));
  EXPECT_TRUE(Notes().empty());  // messages notify nothing

  HWND none = Make(DTS_SHOWNONE | DTS_TIMEFORMAT);
  EXPECT_EQ(SendMessageW(none, DTM_SETSYSTEMTIME, GDT_NONE, 0), TRUE);
  EXPECT_EQ(SendMessageW(none, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&got)), GDT_NONE);
  EXPECT_EQ(Line(none), " value none");
}

TEST_F(DateTimePickerTest, DateAndTimeStepsChangeOnePartAndNotifyTheParent) {
  HWND picker = Make(DTS_TIMEFORMAT);
  ASSERT_TRUE(Step("date:#1320=2027-03-04"));
  ASSERT_TRUE(Step("time:#1320=09:05"));
  EXPECT_EQ(Notes(), (std::vector<std::string>{"DTN_DATETIMECHANGE 1320 0 2027-03-04 06:30:15",
                                               "DTN_DATETIMECHANGE 1320 0 2027-03-04 09:05:00"}));
  EXPECT_EQ(Line(picker), " value 2027-03-04 09:05:00");
  // Dates the calendar has not, and fields out of range, do not parse.
  for (const char* bad : {"date:#1320=2027-02-30", "date:#1320=27-3-4", "time:#1320=24:00", "time:#1320=9:5"})
    EXPECT_TRUE(qv::user::DialogScriptsProblem(bad).has_value()) << bad;
  EXPECT_FALSE(Step("date:#1200=2027-03-04"));  // not a picker
}

TEST(DateTimeFormatTest, PicturesShowTheirFields) {
  const SYSTEMTIME time{2027, 3, 4, 4, 15, 7, 9, 0};  // Thursday 4 March 2027, 15:07:09
  struct Case {
    const char16_t* picture;
    const char16_t* shown;
  };
  const Case cases[] = {
      {u"M/d/yyyy", u"3/4/2027"},
      {u"dd/MM/yy", u"04/03/27"},
      {u"dddd, MMMM d, yyyy", u"Thursday, March 4, 2027"},
      {u"ddd MMM y yyy", u"Thu Mar 7 2027"},
      {u"h:mm:ss tt", u"3:07:09 PM"},
      {u"HH'h'mm t", u"15h07 P"},
      {u"'It''s' d", u"It's 4"},                  // quoted text, two quotes being one
      {u"yyyy-MM-dd 'open", u"2027-03-04 open"},  // an unclosed quote runs to the end
      {u"", u""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qv::user::FormatDateTime(time, c.picture), c.shown) << qv::Utf16ToUtf8(c.picture);
  const SYSTEMTIME midnight{2027, 1, 5, 1, 0, 5, 0, 0};
  EXPECT_EQ(qv::user::FormatDateTime(midnight, u"h:mm tt"), u"12:05 AM");
}

TEST_F(DateTimePickerTest, PaintingShowsTheValueInItsFormatWithADropButton) {
  HWND picker = Make(DTS_SHORTDATEFORMAT);
  Repaint(picker);
  const int ink = CountOf(picker, GetSysColor(COLOR_WINDOWTEXT));
  EXPECT_GT(ink, 20);  // "12/13/2026"
  // A longer picture shows more ink; an up-down picker has two arrows instead of one.
  std::u16string format = u"dddd, MMMM d, yyyy";
  ASSERT_TRUE(SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(format.c_str())));
  Repaint(picker);
  EXPECT_GT(CountOf(picker, GetSysColor(COLOR_WINDOWTEXT)), ink);
  EXPECT_EQ(Pixel(picker, 100 - 3 - 8, 10), GetSysColor(COLOR_BTNTEXT));  // the drop arrow's middle
  HWND spin = Make(DTS_TIMEFORMAT);
  Repaint(spin);
  EXPECT_EQ(Pixel(spin, 100 - 3 - 8, 10), GetSysColor(COLOR_BTNHIGHLIGHT));  // between the two halves
  DestroyWindow(spin);
}

}  // namespace
