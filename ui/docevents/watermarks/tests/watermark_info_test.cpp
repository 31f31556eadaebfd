/*
 * Checks how CWatermarkInfo turns named watermark settings into a WatermarkRecord and back. Most
 * tests change one entry of an in-memory model, read a record from it and look at the numbers and
 * texts, or at the read's failure. Some also write the record back and compare what was stored or
 * read again. One test does the same round trip through the sample printer's data manager. The
 * time stamp tests first fix the clock and the LC_ALL variable, because the text they expect
 * depends on both.
 */
#include "ui/docevents/watermarks/watermark_info.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

#include "framework/description/model/device_model_mgr.h"
#include "platform/base/utf.h"
#include "platform/kernel/clock.h"
#include "platform/testing/machine_fixture.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/docevents/watermarks/tests/watermark_settings_model.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace {

using Qvpf::CWatermarkInfo;
using Qvpf::WatermarkRecord;

// A model of only the watermark settings, kept as texts (the font as its bytes).
class WatermarkModel : public Qvpf::test::WatermarkSettingsModel {
 public:
  WatermarkModel() : WatermarkSettingsModel(72) {
    // A complete set that reads without error, so a test that spoils one entry knows which one
    // made the read fail. The font is not here: it lives in font_.
    values_ = {{"wmName", "Stamp"},    {"wmType", "Text"},      {"wmText", "DRAFT"},       {"wmBitmap", ""},
               {"wmTimeFormat", "Date"}, {"wmColor", "255"},     {"wmAngle", "45"},         {"wmScale", "100"},
               {"wmDensity", "50"},      {"wmPosition", "Center"}, {"wmHorizontal", "-20"}, {"wmVertical", "30"},
               {"wmRepeatOnWholePage", "Off"}, {"wmBorder", "Circle"}};
  }
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    values_[feature] = option;
    // A narrow write drops the wide copy, or an older wide text would stay beside the newer value.
    wide_.erase(feature);
    return S_OK;
  }
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) override {
    // The UTF-8 form lets tests compare plain strings; the wide map keeps the exact UTF-16 units.
    values_[feature] = qv::Utf16ToUtf8(option);
    wide_[feature] = option;
    return S_OK;
  }
  HRESULT SetCurrentOptionInt(const std::string& feature, int value) override {
    return SetCurrentOption(feature, std::to_string(value));
  }
  HRESULT SetFeatureData(const std::string& feature, const void* data, DWORD size) override {
    // Name and size are checked before the copy, so a refused call leaves font_ unchanged and
    // memcpy never runs past it.
    if (feature != "wmLogfont" || size != sizeof font_) return E_FAIL;
    std::memcpy(&font_, data, sizeof font_);
    return S_OK;
  }
};

class WatermarkInfoTest : public qv::test::MachineTest {
 protected:
  bool Read(WatermarkRecord& record) { return CWatermarkInfo(&model_).GetRecord(record); }
  WatermarkModel model_;
};

TEST_F(WatermarkInfoTest, TheRecordHoldsTheSettingsAsNumbers) {
  WatermarkRecord record{};
  ASSERT_TRUE(Read(record));
  EXPECT_EQ(record.type, 0u);
  EXPECT_EQ(std::u16string(record.text), u"DRAFT");
  EXPECT_EQ(record.font.lfWeight, 700);
  EXPECT_EQ(record.color, 255u);
  EXPECT_EQ(record.angle, 45);
  EXPECT_EQ(record.density, 50);
  // Positions are numbers from a table: "Center" is 4.
  EXPECT_EQ(record.position, 4u);
  EXPECT_EQ(record.horizontal, -20);
  EXPECT_EQ(record.vertical, 30);
  EXPECT_EQ(record.border, 1u);
  // A text type keeps the time format it had.
  EXPECT_EQ(record.timeFormat, 0u);

  // Written back into fresh settings, the record reads the same.
  WatermarkModel other;
  // With the default texts gone, a setting that SetRecord left out would be missing and fail the
  // read below.
  other.values_.clear();
  ASSERT_TRUE(CWatermarkInfo(&other).SetRecord(record));
  WatermarkRecord again{};
  ASSERT_TRUE(CWatermarkInfo(&other).GetRecord(again));
  // Comparing bytes also covers the units behind each text's end, so both records start zeroed.
  EXPECT_EQ(std::memcmp(&record, &again, sizeof record), 0);
  // The first model said "Date", but reading a text type left the record's 0 in place, and 0 is
  // written as "DateAndTime".
  EXPECT_EQ(other.values_["wmTimeFormat"], "DateAndTime");
}

TEST_F(WatermarkInfoTest, RepeatReadsTrueAsOnAndIsWrittenOnOrOff) {
  // Names match by exact case: "On" reads as 1 while "on" fails. "True" is accepted but comes back
  // as "On". Rows that fail the read leave the last two columns unused.
  const struct {
    const char* stored;
    bool read;
    int repeat;
    const char* written;
  } cases[] = {{"True", true, 1, "On"},   {"On", true, 1, "On"},    {"False", true, 0, "Off"},
               {"Off", true, 0, "Off"},   {"Yes", false, 0, ""},    {"on", false, 0, ""}};
  for (const auto& c : cases) {
    model_.values_["wmRepeatOnWholePage"] = c.stored;
    WatermarkRecord record{};
    EXPECT_EQ(Read(record), c.read) << c.stored;
    if (!c.read) continue;
    EXPECT_EQ(record.repeatOnWholePage, c.repeat) << c.stored;
    ASSERT_TRUE(CWatermarkInfo(&model_).SetRecord(record));
    EXPECT_EQ(model_.values_["wmRepeatOnWholePage"], c.written) << c.stored;
  }
}

TEST_F(WatermarkInfoTest, ANameOutsideItsTableFailsTheRead) {
  const struct {
    const char* setting;
    const char* value;
  } cases[] = {{"wmType", "Picture"}, {"wmPosition", "Middle"}, {"wmBorder", "Oval"},
               {"wmPosition", "center"}, {"wmBorder", ""}};
  for (const auto& c : cases) {
    // A fresh model for each row keeps an earlier bad name from causing the failure.
    WatermarkModel model;
    model.values_[c.setting] = c.value;
    WatermarkRecord record{};
    EXPECT_FALSE(CWatermarkInfo(&model).GetRecord(record)) << c.setting << "=" << c.value;
  }
  // A time format is only looked up for a time stamp.
  model_.values_["wmTimeFormat"] = "Sometime";
  WatermarkRecord record{};
  EXPECT_TRUE(Read(record));
  model_.values_["wmType"] = "TimeStamp";
  EXPECT_FALSE(Read(record));
  // A missing setting fails too.
  model_.values_.erase("wmVertical");
  // The bad time format is still stored, so the type goes back to "Text"; the failure can then
  // only come from the erased setting.
  model_.values_["wmType"] = "Text";
  EXPECT_FALSE(Read(record));
}

TEST_F(WatermarkInfoTest, TextsBeyondTheRecordAreCutOrDropped) {
  WatermarkRecord record{};
  model_.SetCurrentOptionW("wmText", std::u16string(70, u'x'));
  ASSERT_TRUE(Read(record));
  // Of the 70 units the first 64 stay.
  EXPECT_EQ(std::u16string(record.text), std::u16string(64, u'x'));
  // A cut that would split a surrogate pair keeps neither half.
  model_.SetCurrentOptionW("wmText", std::u16string(63, u'x') + u"\U0001F600" + u"y");
  ASSERT_TRUE(Read(record));
  // The emoji takes units 64 and 65, so a plain cut at 64 would keep its first half; the text ends
  // at 63 instead.
  EXPECT_EQ(std::u16string(record.text), std::u16string(63, u'x'));
  // A path is never cut: one too long names no file.
  model_.SetCurrentOptionW("wmBitmap", std::u16string(260, u'p'));
  ASSERT_TRUE(Read(record));
  // 260 units still fit whole; one more gives an empty path, yet the read succeeds.
  EXPECT_EQ(std::u16string(record.bitmapPath).size(), 260u);
  model_.SetCurrentOptionW("wmBitmap", std::u16string(261, u'p'));
  ASSERT_TRUE(Read(record));
  EXPECT_EQ(std::u16string(record.bitmapPath), u"");
}

// The sample printer's own settings take a record and give it back, empty texts included (its model
// takes no empty wide text).
class SampleRecordTest : public Qvpf::test::SampleDataMgrTest {};

TEST_F(SampleRecordTest, ARecordWrittenToThePrinterSettingsReadsBack) {
  WatermarkRecord record{};
  CWatermarkInfo::CopyText(record.text, Qvpf::kWatermarkTextUnits, u"WORDS");
  // The type stays 0, a text, but the path must survive the round trip as well.
  CWatermarkInfo::CopyText(record.bitmapPath, Qvpf::kWatermarkPathUnits, u"C:\\picture.bmp");
  record.font.lfHeight = 40;
  record.color = 0x123456;
  record.angle = 300;
  record.scale = 150;
  record.density = 70;
  record.position = 8;
  record.horizontal = -150;
  record.vertical = 75;
  record.border = 2;
  record.repeatOnWholePage = 1;
  ASSERT_TRUE(CWatermarkInfo(&Manager()).SetRecord(record));
  WatermarkRecord back{};
  ASSERT_TRUE(CWatermarkInfo(&Manager()).GetRecord(back));
  EXPECT_EQ(std::memcmp(&record, &back, sizeof record), 0);
  // Emptied texts are written too.
  record.text[0] = u'\0';
  record.bitmapPath[0] = u'\0';
  ASSERT_TRUE(CWatermarkInfo(&Manager()).SetRecord(record));
  // Both the settings and `back` still held the earlier texts, so empty results show that each was
  // overwritten.
  ASSERT_TRUE(CWatermarkInfo(&Manager()).GetRecord(back));
  EXPECT_EQ(std::u16string(back.text), u"");
  EXPECT_EQ(std::u16string(back.bitmapPath), u"");
}

// The user's locale comes from the environment; these tests name the plain one.
class TimeStampTest : public WatermarkInfoTest {
 protected:
  void SetUp() override {
    WatermarkInfoTest::SetUp();
    const char* saved = std::getenv("LC_ALL");
    // The value is copied because setenv may invalidate the pointer from getenv. An empty optional
    // means the variable was not set, which differs from set but empty.
    savedLcAll_ = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("LC_ALL", "C.UTF-8", 1);
    // The third field is the weekday counted from Sunday as 0, so 4 is Thursday; the fourth is the
    // day of the month.
    SYSTEMTIME time{2026, 3, 4, 5, 14, 7, 9, 0};  // Thursday 5 March 2026
    qv::SetFixedClock(time);
  }
  void TearDown() override {
    if (savedLcAll_) setenv("LC_ALL", savedLcAll_->c_str(), 1);
    else unsetenv("LC_ALL");
    WatermarkInfoTest::TearDown();
  }
  std::optional<std::string> savedLcAll_;
};

TEST_F(TimeStampTest, TimeStampsFormatTheClockByTheirFormat) {
  // The plain locale writes month/day/year, so 5 March 2026 is 03/05/26.
  const struct {
    const char* format;
    const char16_t* text;
  } cases[] = {{"DateAndTime", u"03/05/26 14:07:09"}, {"Date", u"03/05/26"},
               {"WeekdayDateAndTime", u"Thu 03/05/26 14:07:09"}, {"TimeAndTimeZone", u"14:07:09 UTC"}};
  model_.values_["wmType"] = "TimeStamp";
  for (const auto& c : cases) {
    model_.values_["wmTimeFormat"] = c.format;
    WatermarkRecord record{};
    ASSERT_TRUE(Read(record)) << c.format;
    // The formatted clock takes the place of the stored "DRAFT".
    EXPECT_EQ(std::u16string(record.text), c.text) << c.format;
    EXPECT_EQ(record.type, 2u);
  }
}

TEST_F(TimeStampTest, FormattingLeavesTheProcessLocaleAlone) {
  // Starting from a known locale makes a change left behind by the read visible.
  ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
  model_.values_["wmType"] = "TimeStamp";
  WatermarkRecord record{};
  ASSERT_TRUE(Read(record));
  // A null name only asks for the current locale.
  EXPECT_STREQ(std::setlocale(LC_ALL, nullptr), "C");
  char number[16];
  // printf takes its decimal point from the locale in effect, including a per-thread one that
  // setlocale does not report.
  std::snprintf(number, sizeof number, "%.1f", 1.5);
  EXPECT_STREQ(number, "1.5");
}

}  // namespace
