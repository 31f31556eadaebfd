// The slider and the time picker: the slider's range and step from the feature, page steps clamped
// and written plainly, the thumb through the rules, the codes it ignores; the picker's format, the
// time value hour x 256 + minute both ways, and the times and changes it refuses.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/machine_fixture.h"
#include "platform/user/date_time_picker.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/trackbar.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/time_ctrl.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

// What the control told its item that the item does not answer back.
std::u16string g_format;
WPARAM g_ticFrequency = 0;
WNDPROC g_itemProc = nullptr;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == DTM_SETFORMATW && lParam) g_format = reinterpret_cast<LPCWSTR>(lParam);
  if (msg == TBM_SETTICFREQ) g_ticFrequency = wParam;
  return CallWindowProcW(g_itemProc, hwnd, msg, wParam, lParam);
}

void Record(HWND item) {
  g_itemProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(item, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingProc)));
}

constexpr UINT kItem = 1090;
constexpr UINT kCaption = 1095;
constexpr const char* kLayout = "SLD_T001_Test";

// Number features: plain writes and changes through the rules kept apart.
class CNumberData : public test::CControlData {
 public:
  std::map<std::string, LONG> numbers;
  std::vector<std::string> plainWrites;  // "FEATURE=N"
  std::vector<std::string> ruleChanges;  // "FEATURE=N"

  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    auto it = numbers.find(feature);
    if (it == numbers.end() || !value) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT SetCurrentOptionInt(const std::string& feature, int value) override {
    plainWrites.push_back(feature + "=" + std::to_string(value));
    numbers[feature] = value;
    return S_OK;
  }
  using CControlData::ChangeOptionInt;
  bool ChangeOptionInt(const std::string& feature, int value, ICstHandler*, CCstMessageCreator*) override {
    ruleChanges.push_back(feature + "=" + std::to_string(value));
    numbers[feature] = value;
    return true;
  }
};

class NumberCtrlTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    test::DropRefreshes();
    RegisterControlClasses();
    context_.SetPermission(true);
    data_.layouts[kLayout] = {23, {{"Resource", kItem}, {"Title", kCaption}}, {}, ""};
    data_.itemFeatures[kLayout] = "F";
    data_.features["F"] = {u"&Zoom", {{"*MinValue:", {"25"}}, {"*MaxValue:", {"400"}}, {"*Frequency:", {"25"}}}, {}};
    data_.numbers["F"] = 100;
    data_.strings[3] = u":";
    page_ = std::make_unique<test::CTestPage>();
    page_->Add(u"Static", kCaption, u"Caption");
  }
  void TearDown() override {
    page_.reset();
    test::DropRefreshes();
    MachineTest::TearDown();
  }
  // The control over a new item of `itemClass`, bound and shown as the page opens.
  template <class Ctrl>
  std::unique_ptr<Ctrl> Open(const char16_t* itemClass, DWORD style = 0) {
    item_ = CreateWindowExW(0, itemClass, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 120, 20, page_->Window(),
                            reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kItem)), nullptr, nullptr);
    Record(item_);
    auto control = std::make_unique<Ctrl>(&context_, &data_, page_->Window(), kLayout);
    EXPECT_TRUE(control->Initialize(nullptr));
    control->OnPageActivate(nullptr);
    return control;
  }
  LRESULT Scroll(CSliderCtrl& slider, WORD code) {
    CMsgInfo message(WM_HSCROLL, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(item_), page_->Window());
    return slider.OnHScroll(&message);
  }
  LRESULT Position() { return SendMessageW(item_, TBM_GETPOS, 0, 0); }
  int RefreshesPosted() { return test::RefreshesPosted(page_->Window()); }
  SYSTEMTIME PickerTime() {
    SYSTEMTIME time{};
    EXPECT_EQ(SendMessageW(item_, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)), GDT_VALID);
    return time;
  }
  void SetPickerTime(WORD hour, WORD minute, WORD second) {
    SYSTEMTIME time{2027, 3, 0, 4, hour, minute, second, 0};
    ASSERT_TRUE(SendMessageW(item_, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time)));
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CNumberData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND item_ = nullptr;
};

TEST_F(NumberCtrlTest, TheSliderTakesItsRangeAndStepFromTheFeature) {
  auto slider = Open<CSliderCtrl>(TRACKBAR_CLASSW);
  EXPECT_EQ(SendMessageW(item_, TBM_GETRANGEMIN, 0, 0), 25);
  EXPECT_EQ(SendMessageW(item_, TBM_GETRANGEMAX, 0, 0), 400);
  EXPECT_EQ(SendMessageW(item_, TBM_GETPAGESIZE, 0, 0), 25);
  EXPECT_EQ(g_ticFrequency, 25u);
  EXPECT_EQ(Position(), 100);
  EXPECT_EQ(slider->GetFrequency(), 25);
  WCHAR caption[32] = {};
  GetWindowTextW(GetDlgItem(page_->Window(), kCaption), caption, 32);
  EXPECT_EQ(std::u16string(caption), u"&Zoom:");

  // Read again at each caption update; one that could stop or turn the steps keeps the last.
  const std::vector<std::pair<std::optional<std::vector<std::string>>, int>> frequencies = {
      {std::vector<std::string>{"10"}, 10}, {std::nullopt, 10}, {std::vector<std::string>{}, 10},
      {std::vector<std::string>{"0"}, 10},  {std::vector<std::string>{"-25"}, 10},
      {std::vector<std::string>{"ten"}, 10}, {std::vector<std::string>{"99999999999"}, 10},
      {std::vector<std::string>{"50"}, 50},
  };
  for (const auto& [values, expected] : frequencies) {
    SCOPED_TRACE(values && !values->empty() ? values->front() : "(none)");
    if (values) data_.features["F"].keywords["*Frequency:"] = *values;
    else data_.features["F"].keywords.erase("*Frequency:");
    g_ticFrequency = 0;
    slider->UpdateText();
    EXPECT_EQ(slider->GetFrequency(), expected);
    EXPECT_EQ(SendMessageW(item_, TBM_GETPAGESIZE, 0, 0), expected);
    EXPECT_EQ(g_ticFrequency, static_cast<WPARAM>(expected));
  }
}

TEST_F(NumberCtrlTest, WithoutAFrequencyTheSliderStepsByOne) {
  data_.features["F"].keywords.erase("*Frequency:");
  auto slider = Open<CSliderCtrl>(TRACKBAR_CLASSW);
  EXPECT_EQ(slider->GetFrequency(), 1);
  EXPECT_EQ(Scroll(*slider, TB_PAGEDOWN), 1);
  EXPECT_EQ(data_.plainWrites, std::vector<std::string>{"F=101"});
}

struct PageCase {
  int from;
  WORD code;
  int to;
  bool written;
};

TEST_F(NumberCtrlTest, APageStepIsClampedToTheRangeAndWrittenPlainly) {
  const std::vector<PageCase> cases = {
      {390, TB_PAGEDOWN, 400, true}, {30, TB_PAGEUP, 25, true},   {100, TB_PAGEUP, 75, true},
      {100, TB_PAGEDOWN, 125, true}, {400, TB_PAGEDOWN, 400, false}, {25, TB_PAGEUP, 25, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.code == TB_PAGEUP ? " up" : " down"));
    data_.numbers["F"] = c.from;
    data_.plainWrites.clear();
    auto slider = Open<CSliderCtrl>(TRACKBAR_CLASSW);
    EXPECT_EQ(Scroll(*slider, c.code), c.written ? 1 : 0);
    EXPECT_EQ(data_.numbers["F"], c.to);
    EXPECT_EQ(Position(), c.to);
    EXPECT_EQ(data_.plainWrites, c.written ? std::vector<std::string>{"F=" + std::to_string(c.to)}
                                           : std::vector<std::string>{});
    EXPECT_TRUE(data_.ruleChanges.empty());
    EXPECT_EQ(RefreshesPosted(), c.written ? 1 : 0);
    DestroyWindow(item_);
  }
}

TEST_F(NumberCtrlTest, TheThumbChangesTheModelThroughTheRulesAndLineStepsWaitForTheEndOfTrack) {
  auto slider = Open<CSliderCtrl>(TRACKBAR_CLASSW);
  // A drag: every track notification changes the model, the same position again changes nothing.
  for (int position : {120, 140, 140}) {
    SendMessageW(item_, TBM_SETPOS, TRUE, position);
    Scroll(*slider, TB_THUMBTRACK);
  }
  EXPECT_EQ(data_.ruleChanges, (std::vector<std::string>{"F=120", "F=140"}));
  EXPECT_EQ(RefreshesPosted(), 2);

  // A line step (the trackbar moved its thumb) and the other ignored codes write nothing...
  SendMessageW(item_, TBM_SETPOS, TRUE, 141);
  for (WORD code : {TB_LINEUP, TB_LINEDOWN, TB_TOP, TB_BOTTOM, WORD{9}, WORD{0xFFFF}})
    EXPECT_EQ(Scroll(*slider, code), 0) << code;
  EXPECT_EQ(data_.ruleChanges.size(), 2u);
  EXPECT_TRUE(data_.plainWrites.empty());
  // ...until the end of the track that follows.
  EXPECT_EQ(Scroll(*slider, TB_ENDTRACK), 1);
  EXPECT_EQ(data_.ruleChanges.back(), "F=141");

  // A trackbar that answers a position beyond the range counts as its end.
  SendMessageW(item_, TBM_SETRANGEMAX, TRUE, 1000);
  SendMessageW(item_, TBM_SETPOS, TRUE, 900);
  Scroll(*slider, TB_THUMBPOSITION);
  EXPECT_EQ(data_.ruleChanges.back(), "F=400");
}

TEST_F(NumberCtrlTest, TheZoomSliderShowsItsScaleLabelsWithIt) {
  std::vector<HWND> labels;
  for (UINT id = 10533; id <= 10537; ++id) labels.push_back(page_->Add(u"Static", id, u"%"));
  HWND beyond = page_->Add(u"Static", 10538, u"other");
  auto slider = Open<CSliderCtrl_AppZoomValue>(TRACKBAR_CLASSW);
  for (HWND label : labels) EXPECT_TRUE(IsWindowVisible(label));
  data_.itemFeatures[kLayout] = "NotInTheModel";
  slider->ShowByCurrentState();
  for (HWND label : labels) EXPECT_FALSE(IsWindowVisible(label));
  EXPECT_FALSE(IsWindowVisible(item_));
  EXPECT_TRUE(IsWindowVisible(beyond));
}

// ---- the time picker

class TimeCtrlTest : public NumberCtrlTest {
 protected:
  void SetUp() override {
    NumberCtrlTest::SetUp();
    data_.layouts[kLayout].type = 22;
    data_.features["F"] = {u"Print &At", {{"*MinValue:", {"0"}}, {"*MaxValue:", {"5947"}}}, {}};
    g_format.clear();
  }
  std::unique_ptr<CTimeCtrl> OpenPicker(WORD hour = 8, WORD minute = 30, WORD second = 42) {
    item_ = CreateWindowExW(0, DATETIMEPICK_CLASSW, u"", WS_CHILD | WS_VISIBLE | DTS_TIMEFORMAT, 0, 0, 80, 14,
                            page_->Window(), reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kItem)), nullptr, nullptr);
    Record(item_);
    SetPickerTime(hour, minute, second);
    auto picker = std::make_unique<CTimeCtrl>(&context_, &data_, page_->Window(), kLayout);
    EXPECT_TRUE(picker->Initialize(nullptr));
    picker->OnPageActivate(nullptr);
    return picker;
  }
  LRESULT Change(CTimeCtrl& picker, DWORD flags, WORD hour, WORD minute) {
    NMDATETIMECHANGE change{};
    change.nmhdr.hwndFrom = item_;
    change.nmhdr.idFrom = kItem;
    change.nmhdr.code = DTN_DATETIMECHANGE;
    change.dwFlags = flags;
    change.st = SYSTEMTIME{2027, 3, 0, 4, hour, minute, 42, 0};
    CMsgInfo message(WM_NOTIFY, kItem, reinterpret_cast<LPARAM>(&change), page_->Window());
    return picker.OnDateTimeChange(&message);
  }
};

struct ShownTime {
  LONG stored;
  WORD hour;  // as the picker shows it after the refresh (8:30 when it is left alone)
  WORD minute;
};

TEST_F(TimeCtrlTest, TheStoredTimeIsHourTimes256PlusMinuteAndOnlyATimeOfDayIsShown) {
  const std::vector<ShownTime> cases = {
      {3333, 13, 5},           {0, 0, 0},   {5947, 23, 59},   {24 * 256, 8, 30}, {60, 8, 30},
      {23 * 256 + 255, 8, 30}, {-1, 8, 30}, {0x10D05, 8, 30},  // 13:05 above 16 bits is no time either
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    data_.numbers["F"] = c.stored;
    auto picker = OpenPicker();
    const SYSTEMTIME shown = PickerTime();
    EXPECT_EQ(shown.wHour, c.hour);
    EXPECT_EQ(shown.wMinute, c.minute);
    EXPECT_EQ(shown.wSecond, 42) << "the picker's seconds are its own";
    EXPECT_EQ(shown.wYear, 2027);
    EXPECT_EQ(shown.wDay, 4);
    EXPECT_TRUE(data_.plainWrites.empty()) << "showing writes nothing back";
    DestroyWindow(item_);
  }
  EXPECT_EQ(g_format, u"' 'HH' : 'mm");
}

TEST_F(TimeCtrlTest, AUsersTimeIsWrittenPlainlyWithoutDateSecondsOrRefresh) {
  data_.numbers["F"] = 0;
  auto picker = OpenPicker();
  EXPECT_EQ(Change(*picker, GDT_VALID, 13, 5), 1);
  EXPECT_EQ(data_.plainWrites, std::vector<std::string>{"F=3333"});
  EXPECT_TRUE(data_.ruleChanges.empty());
  EXPECT_EQ(RefreshesPosted(), 0);

  // No time, or a time of no day, writes nothing.
  EXPECT_EQ(Change(*picker, GDT_NONE, 14, 0), 1);
  EXPECT_EQ(Change(*picker, GDT_VALID, 24, 0), 1);
  EXPECT_EQ(Change(*picker, GDT_VALID, 12, 60), 1);
  EXPECT_EQ(data_.plainWrites.size(), 1u);
  CMsgInfo empty(WM_NOTIFY, kItem, 0, page_->Window());
  EXPECT_EQ(picker->OnDateTimeChange(&empty), 1);
  EXPECT_EQ(data_.numbers["F"], 3333);
}

TEST_F(TimeCtrlTest, ThePickersLastChildCountsAsThePicker) {
  auto picker = OpenPicker();
  EXPECT_TRUE(picker->IsCtrlWindow(item_));
  EXPECT_EQ(picker->GetChildWindow(), nullptr);
  CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 10, 10, item_, nullptr, nullptr, nullptr);
  HWND last = CreateWindowExW(0, u"Static", u"", WS_CHILD, 0, 0, 10, 10, item_, nullptr, nullptr, nullptr);
  picker->UpdateState();
  EXPECT_EQ(picker->GetChildWindow(), last);
  EXPECT_TRUE(picker->IsCtrlWindow(last));
  EXPECT_FALSE(picker->IsCtrlWindow(nullptr));
  EXPECT_FALSE(picker->IsCtrlWindow(page_->Window()));
}

}  // namespace
}  // namespace Qvpf
