// The edit and spin boxes on a page window whose procedure hands them their notifications, as a
// page does: what a typed text stores or refuses, how numbers parse and show in each unit, what an
// up-down step writes, when focus loss is checked, the hot keys, and the bad inputs they survive.
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/dialog_items.h"
#include "platform/user/dialog_script.h"
#include "platform/user/messages.h"
#include "platform/user/recorder.h"
#include "platform/user/up_down.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/core/tests/recording_components.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/hot_key_event.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

constexpr UINT kEdit = 1014;
constexpr UINT kCaption = 1015;
constexpr UINT kUpDown = 1022;
constexpr UINT kOther = 1018;
constexpr const char* kLayout = "SPN_T013_Test";

// Numbers and texts the boxes write, kept as the model would keep them.
class CEditData : public test::CControlData {
 public:
  std::map<std::string, LONG> numbers;
  std::vector<std::string> writes;  // features written
  std::string related;              // the layout's "*RelatedCtrlID:"

  // A feature without a number fails instead of reading as 0, so a box bound to an unknown feature
  // is noticed.
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    auto it = numbers.find(feature);
    if (it == numbers.end() || !value) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT SetCurrentOptionInt(const std::string& feature, int value) override {
    // The name is noted even when the value does not change, so an empty list proves that nothing
    // was written.
    writes.push_back(feature);
    numbers[feature] = value;
    return S_OK;
  }
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& text) override {
    writes.push_back(feature);
    wideValues[feature] = text;
    return S_OK;
  }
  std::string GetLayoutAttrID(const std::string& keyword, const std::string& name) override {
    // The answer is given for the one layout under test; other keywords and layouts are looked up
    // in the base class.
    if (keyword == "*RelatedCtrlID:" && name == kLayout) return related;
    return test::CControlData::GetLayoutAttrID(keyword, name);
  }
  bool LoadStringFromDlls(const std::u16string& library, UINT id, std::u16string& text) override {
    // The number message's text shows its three inserts.
    if (id != 4031) return test::CControlData::LoadStringFromDlls(library, id, text);
    text = u"%1|%2|%3";
    return true;
  }
};

// W and N convert unit by unit without decoding, which is right for ASCII texts such as the ones
// used here.
std::u16string W(std::string_view text) { return std::u16string(text.begin(), text.end()); }
std::string N(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// The page: WM_COMMAND and WM_NOTIFY of its items go to the box, WM_APP+4 is counted.
CCtrlBase* g_box = nullptr;
// PageProc counts here how often a box asked the page to store its hot keys.
int g_hotKeyRequests = 0;
WNDPROC g_pageProc = nullptr;

// A message goes to the box only if it comes from one of the box's own items, up-down included.
// The rest, and everything while g_box is null, goes to the procedure the page had before. The
// hot-key request is counted and then passed on as well.
LRESULT PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  CMsgInfo info(message, wParam, lParam, window);
  if (message == WM_COMMAND && g_box && g_box->HasCtrlID(info.GetCtrlID())) return g_box->OnCommand(&info);
  if (message == WM_NOTIFY && g_box && g_box->HasCtrlID(info.GetCtrlID())) return g_box->OnDeltaPos(&info);
  if (message == kMsgStoreHotKeys) ++g_hotKeyRequests;
  return CallWindowProcW(g_pageProc, window, message, wParam, lParam);
}

class EditBoxTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    data_.layouts[kLayout] = {19, {{"Resource", kEdit}, {"Title", kCaption}, {"SubResource", kUpDown}}, {}, ""};
    data_.itemFeatures[kLayout] = "Copies";
    data_.features["Copies"] = {u"&Copies", {{"*MinValue:", {"1"}}, {"*MaxValue:", {"999"}}}, {}};
    data_.numbers["Copies"] = 5;
    data_.strings[3] = u":";
    page_ = std::make_unique<test::CTestPage>();
    // The procedure is exchanged before the items are added, so it sees their notifications from
    // the start. The old one is kept because PageProc still calls it.
    g_pageProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(page_->Window(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PageProc)));
    g_hotKeyRequests = 0;
    page_->Add(u"Static", kCaption, u"Caption");
    edit_ = page_->Add(u"Edit", kEdit, u"");
    upDown_ = page_->Add(UPDOWN_CLASSW, kUpDown, u"");
    other_ = page_->Add(u"Edit", kOther, u"");
  }
  void TearDown() override {
    // The box goes while its windows still exist, and g_box is cleared before the page is
    // destroyed, since the messages of that destruction still pass through PageProc.
    box_.reset();
    g_box = nullptr;
    page_.reset();
    MachineTest::TearDown();
  }
  // The box of class T bound to `feature` and shown, as the page opens it.
  template <class T, class... Extra>
  T& Open(const std::string& feature, Extra... extra) {
    // The binding is set before the box is made, so that the box finds its feature in the layout.
    data_.itemFeatures[kLayout] = feature;
    auto box = std::make_unique<T>(&context_, &data_, page_->Window(), kLayout, extra...);
    // The typed reference is taken before the pointer moves into box_, which knows the base class
    // alone. It holds until the next Open or TearDown.
    T& made = *box;
    box_ = std::move(box);
    g_box = box_.get();
    box_->Initialize(nullptr);
    CMsgInfo activate(WM_NOTIFY, 0, 0, page_->Window());
    box_->OnPageActivate(&activate);
    // Messages posted while opening are dispatched here, so a later Refreshes() counts what the
    // test itself caused.
    Drain();
    return made;
  }
  // A decimal feature with the range.
  void AddNumber(const std::string& feature, int minimum, int maximum, int current) {
    // The display text is "Shift" whatever the feature is called; a test that checks a caption
    // sets its own.
    data_.features[feature] = {
        u"Shift", {{"*MinValue:", {std::to_string(minimum)}}, {"*MaxValue:", {std::to_string(maximum)}}}, {}};
    data_.numbers[feature] = current;
  }
  bool Step(const std::string& text) {
    // One step is run, the first. A script that does not parse and a step that fails both answer
    // false.
    auto steps = qv::user::ParseDialogScript(text);
    return !steps.empty() && qv::user::RunDialogStep(page_->Window(), steps.front());
  }
  // Types `text` over the box's text, then moves the focus on.
  void TypeAndLeave(const std::string& text) {
    // The ids in the scripts are those of kEdit and kOther. A failed assertion leaves this helper
    // but not the test that called it.
    ASSERT_TRUE(Step("type:#1014=" + text));
    // The step fails when the box takes the focus back.
    Step("focus:#1018");
  }
  std::u16string Text(HWND window) {
    WCHAR buffer[2048] = {};
    GetWindowTextW(window, buffer, 2048);
    return buffer;
  }
  // Counting takes the messages out of the queue without dispatching them, so a second call right
  // after gives 0 and the box is not refreshed by it.
  int Refreshes() {
    int posted = 0;
    MSG msg{};
    while (PeekMessageW(&msg, page_->Window(), kMsgRefreshControls, kMsgRefreshControls, PM_REMOVE)) ++posted;
    return posted;
  }
  void Drain() {
    MSG msg{};
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
  }
  // The list grows through a test, so most tests remember its size and compare the difference.
  std::vector<std::vector<std::u16string>> Boxes() {
    std::vector<std::vector<std::u16string>> shown;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW") shown.push_back(call.texts);
    return shown;
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CEditData data_;
  std::unique_ptr<test::CTestPage> page_;
  std::unique_ptr<CCtrlBase> box_;
  HWND edit_ = nullptr;
  HWND upDown_ = nullptr;
  HWND other_ = nullptr;
};

// A refusal does four things at once: the model's number is shown again, one message appears,
// "IsDeltaPosActive" turns "False" and the focus returns to the box. An accepted number is stored,
// leaves that setting alone, lets the focus go and posts one refresh.
TEST_F(EditBoxTest, WholeNumbersStoreWhatIsValidAndPutTheModelsNumberBackOtherwise) {
  struct Case {
    const char* typed;
    LONG stored;
    const char16_t* shown;
  };
  const Case cases[] = {
      {"007", 7, u"7"},
      {"-0", 5, u"5"},
      {"-", 5, u"5"},
      {"", 5, u"5"},
      {"12a", 5, u"5"},
      {"1000", 5, u"5"},
      {"99999999999", 5, u"5"},
      // 2^32 + 7 wraps to 7 in 32 bits, which the range would take.
      {"4294967303", 5, u"5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    data_.numbers["Copies"] = 5;
    // It starts as "True" so that both outcomes can be seen: a refusal changes it and an accepted
    // number does not.
    data_.values["IsDeltaPosActive"] = "True";
    Open<CEditBox_Value>("Copies");
    const std::size_t before = Boxes().size();
    SetWindowTextW(edit_, W(c.typed).c_str());
    // The box needs the focus first, because the check hangs on losing it.
    SetFocus(edit_);
    SetFocus(other_);
    EXPECT_EQ(data_.numbers["Copies"], c.stored);
    EXPECT_EQ(Text(edit_), c.shown);
    // The model holds 5 before each case and no case types a plain 5, so seeing it again means
    // that the text was refused.
    const bool refused = std::u16string(c.shown) == u"5";
    EXPECT_EQ(Boxes().size() - before, refused ? 1u : 0u);
    EXPECT_EQ(data_.values["IsDeltaPosActive"], refused ? "False" : "True");
    EXPECT_EQ(GetFocus(), refused ? edit_ : other_);
    EXPECT_EQ(Refreshes(), refused ? 0 : 1);
  }
  // The message names the feature without its accelerator and the range.
  EXPECT_EQ(Boxes().back()[0], u"Copies|1|999");
}

TEST_F(EditBoxTest, MinusZeroIsNormalisedToAMinusAndLeadingZerosDisappear) {
  auto& box = Open<CEditBox_Value>("Copies");
  // The loop below copies each pair, because IsInvalidNumber rewrites the text it is given and the
  // table is constant.
  const std::pair<std::u16string, std::u16string> cases[] = {{u"-0", u"-"}, {u"007", u"7"}, {u"-", u"-"}};
  for (auto [text, normalised] : cases) {
    // The leading zeros of "-0" are dropped and the sign stays, so what remains is a lone "-".
    // That is why the test above sees "-0" refused. The result is not looked at here, only the
    // rewritten text.
    box.IsInvalidNumber(text);
    EXPECT_EQ(text, normalised);
  }
}

// With one decimal the value is the text times ten: "12.3" gives 123, "12" gives 120 and "-1.5"
// gives -15. A second decimal, a missing leading digit and a separator other than the one set are
// refused, not rounded or repaired.
TEST_F(EditBoxTest, DecimalTextsParseWithTheSeparatorAndTheDecimalsShown) {
  struct Case {
    const char16_t* separator;
    const char16_t* text;
    bool valid;
    int value;
  };
  const Case cases[] = {
      {u".", u"12.3", true, 123},
      {u".", u"12", true, 120},
      {u".", u"-1.5", true, -15},
      {u".", u"12.34", false, 0},
      {u".", u".5", false, 0},
      {u".", u"1.2.3", false, 0},
      {u".", u"-", false, 0},
      {u".", u"", false, 0},
      {u".", u"1a", false, 0},
      {u",", u"12,3", true, 123},
      {u",", u"12.3", false, 0},
      // An empty separator setting stands for ".".
      {u"", u"12.3", true, 123},
      // 429496730 x 10 wraps to 4 in 32 bits.
      {u".", u"429496730", false, 0},
      {u".", u"99999999999.5", false, 0},
  };
  AddNumber("Shift", -100000, 100000, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.text));
    data_.wideValues["DecimalComma"] = c.separator;
    // The box is opened again for each case, after the separator has been set.
    auto& box = Open<CEditBox_Decimal>("Shift", 1, 10, false);
    std::u16string text = c.text;
    EXPECT_EQ(!box.IsInvalidNumber(text), c.valid);
    // The value is compared for valid texts alone; the 0 in the other rows is a filler.
    if (c.valid) {
      EXPECT_EQ(box.GetEditValue(), c.value);
    }
  }
}

// The model counts tenths of a millimetre: 254 is 25.4 mm, one inch or 72 points. Inches show one
// decimal more than the box asks for, points show none, and "Centimeter" gives the same text as
// millimetres. Without decimals 255 shows as 26, but 499 as 49.
TEST_F(EditBoxTest, UnitAwareBoxesShowTheModelInTheChosenUnitRoundedForDisplay) {
  struct Case {
    const char* units;
    int decimals;
    LONG model;
    const char16_t* shown;
  };
  const Case cases[] = {
      {"Inches", 1, 254, u"1.00"},   {"Point", 1, 254, u"72"},      {"Millimeter", 1, 254, u"25.4"},
      {"Millimeter", 0, 254, u"25"}, {"Millimeter", 0, 255, u"26"}, {"Inches", 0, 254, u"1.0"},
      {"Point", 0, 254, u"72"},      {"Centimeter", 0, 255, u"26"}, {"Millimeter", 0, 0, u"0"},
      {"Millimeter", 0, 499, u"49"},
  };
  AddNumber("Side", 0, 500, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.units) + " " + std::to_string(c.decimals) + " " + std::to_string(c.model));
    // The unit and the number are set before opening, because the text is compared as soon as the
    // box is open.
    data_.values["Units"] = c.units;
    data_.numbers["Side"] = c.model;
    Open<CSpinEditBox_Decimal>("Side", c.decimals, 10, true);
    EXPECT_EQ(Text(edit_), c.shown);
  }
}

// Typing goes the other way: 25 mm is stored as 250 and 1.0 inch as 254. 51 mm would be 510, above
// the limit of 500, so the model keeps its 0.
TEST_F(EditBoxTest, ADecimalTypedInTheShownUnitStoresTenthsOfAMillimetre) {
  AddNumber("Side", 0, 500, 0);
  const std::tuple<const char*, const char*, LONG, const char16_t*> cases[] = {
      {"Millimeter", "25", 250, u"25"}, {"Inches", "1.0", 254, u"1.0"}, {"Millimeter", "51", 0, u"0"}};
  for (auto [units, typed, stored, shown] : cases) {
    SCOPED_TRACE(typed);
    data_.values["Units"] = units;
    data_.numbers["Side"] = 0;
    Open<CSpinEditBox_Decimal>("Side", 0, 10, true);
    TypeAndLeave(typed);
    // The refresh that an accepted text posts is delivered before the model is read.
    Drain();
    EXPECT_EQ(data_.numbers["Side"], stored);
    CMsgInfo refresh(kMsgRefreshControls, 0, 0, page_->Window());
    // The text is written anew from the stored number, so this checks that storing and showing fit
    // together.
    box_->UpdateFromDspInfo(&refresh);
    EXPECT_EQ(Text(edit_), shown);
  }
}

// The step is added to the shown number and the sum is scaled back: model 50 at scale 10 shows 5,
// one step up makes 6 and stores 60. At 990 five steps would give 104 * 10 = 1040, which is held
// at 999. The extreme deltas must end at the limits and not wrap round.
TEST_F(EditBoxTest, AnUpDownStepWritesTheShownValuePlusTheStepThroughTheScale) {
  struct Case {
    int scale;
    LONG model;
    int delta;
    int position;  // the shown value written into the notification and the up-down
    LONG stored;
  };
  const Case cases[] = {
      {1, 5, 1, 5, 6},       {10, 50, 1, 5, 60},      {10, 50, -1, 5, 40},
      {10, 990, 5, 99, 999}, {1, 5, INT_MAX, 5, 999}, {10, 50, INT_MIN, 5, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scale) + " " + std::to_string(c.delta));
    data_.numbers["Copies"] = c.model;
    auto& box = Open<CSpinEditBox>("Copies");
    box.SetScale(c.scale);
    // The scale was set after the box had filled in its text, so the shown number is computed
    // again before the step.
    box.Refresh(0, true);
    // The position is passed in as 0 on purpose: the box has to overwrite it with the number it
    // shows.
    NMUPDOWN change{{upDown_, kUpDown, UDN_DELTAPOS}, 0, c.delta};
    CMsgInfo message(WM_NOTIFY, kUpDown, reinterpret_cast<LPARAM>(&change), page_->Window());
    // A non-zero answer to UDN_DELTAPOS keeps the up-down from changing its position by itself;
    // the box does the storing.
    EXPECT_EQ(box.OnDeltaPos(&message), 1);
    EXPECT_EQ(change.iPos, c.position);
    // The up-down is set to the number from before the step, not to the new one.
    EXPECT_EQ(SendMessageW(upDown_, UDM_GETPOS32, 0, 0), c.position);
    EXPECT_EQ(data_.numbers["Copies"], c.stored);
    EXPECT_EQ(Refreshes(), 1);
  }
}

// A feature box with its own conversion: the step's model value is its ToModel, not shown x scale.
class CHalvingSpin : public CSpinEditBox {
 public:
  using CSpinEditBox::CSpinEditBox;
  // The two functions undo each other: model 11 shows as 5, and 5 goes back to 11. One step up is
  // 6 and is stored as 13, where a plain scale of 1 would store 6.
  int ToModel(int value) override { return value * 2 + 1; }
  int FromModel(int value) override { return (value - 1) / 2; }
};

TEST_F(EditBoxTest, TheStepGoesThroughTheBoxsConversionAndTheRangeNeverOverflows) {
  data_.numbers["Copies"] = 11;  // shown 5
  auto& box = Open<CHalvingSpin>("Copies");
  NMUPDOWN change{{upDown_, kUpDown, UDN_DELTAPOS}, 0, 1};
  CMsgInfo message(WM_NOTIFY, kUpDown, reinterpret_cast<LPARAM>(&change), page_->Window());
  box.OnDeltaPos(&message);
  EXPECT_EQ(change.iPos, 5);
  EXPECT_EQ(data_.numbers["Copies"], 13);
  // Limits whose scaled values leave 32 bits are held at its ends.
  data_.features["Big"] = {u"Big", {{"*MinValue:", {"-2000000000"}}, {"*MaxValue:", {"2000000000"}}}, {}};
  data_.numbers["Big"] = 0;
  auto& scaled = Open<CSpinEditBox>("Big");
  scaled.SetScale(10);
  int maximum = 0, minimum = 0;
  // The maximum comes first in this call. 2000000000 * 10 does not fit in 32 bits, so both ends
  // stop at the limits of an int.
  scaled.GetRange(maximum, minimum);
  EXPECT_EQ(maximum, INT_MAX);
  EXPECT_EQ(minimum, INT_MIN);
  scaled.Refresh(0, true);
  scaled.ShowInputError();
  // The message names the held limits, the same ones GetRange gives.
  EXPECT_EQ(Boxes().back()[0], u"Big|-2147483648|2147483647");
}

// One step is a whole millimetre, ten in the model. The steps build on each other: 250 + 10 = 260,
// then 260 - 30 = 230, then the two extreme deltas end at 500 and 0.
TEST_F(EditBoxTest, DecimalSpinStepsOneShownUnitAndClampsToTheRange) {
  AddNumber("Side", 0, 500, 250);
  auto& box = Open<CSpinEditBox_Decimal>("Side", 0, 10, true);
  int range[2] = {};
  // UDM_GETRANGE32 returns the low limit through wParam and the high one through lParam. The range
  // is in the model's tenths, not in the millimetres shown.
  SendMessageW(upDown_, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&range[0]), reinterpret_cast<LPARAM>(&range[1]));
  EXPECT_EQ(range[0], 0);
  EXPECT_EQ(range[1], 500);
  for (auto [delta, stored] : {std::pair{1, 260}, {-3, 230}, {INT_MAX, 500}, {INT_MIN, 0}}) {
    NMUPDOWN change{{upDown_, kUpDown, UDN_DELTAPOS}, 0, delta};
    CMsgInfo message(WM_NOTIFY, kUpDown, reinterpret_cast<LPARAM>(&change), page_->Window());
    box.OnDeltaPos(&message);
    // The box shows the stored number again before the next step, which starts from what is shown.
    box.Refresh(0, true);
    EXPECT_EQ(data_.numbers["Side"], stored);
  }
}

TEST_F(EditBoxTest, SpinBoxesStripThousandsSeparatorsAndKeepTheirLength) {
  // A maximum of 9999 has four digits, and four characters is what the box then keeps of a longer
  // text. "1,000" still fits, because its separator is taken out.
  data_.features["Copies"].keywords["*MaxValue:"] = {"9999"};
  Open<CSpinEditBox>("Copies");
  ASSERT_TRUE(Step("type:#1014=1,000"));
  EXPECT_EQ(Text(edit_), u"1000");
  ASSERT_TRUE(Step("type:#1014=123456"));
  EXPECT_EQ(Text(edit_), u"1234");
}

TEST_F(EditBoxTest, AnUnavailableFeatureHidesTheUpDownToo) {
  data_.itemFeatures[kLayout] = "Missing";
  // The box is made by hand because the answer of Initialize is wanted, which Open does not
  // return.
  CSpinEditBox box(&context_, &data_, page_->Window(), kLayout);
  EXPECT_FALSE(box.Initialize(nullptr));
  EXPECT_FALSE(IsWindowVisible(upDown_));
  EXPECT_FALSE(IsWindowVisible(edit_));
  // Although it could not start, the box still knows the up-down as its own by id and by window.
  EXPECT_TRUE(box.HasCtrlID(kUpDown));
  EXPECT_TRUE(box.IsCtrlWindow(upDown_));
}

TEST_F(EditBoxTest, FocusLossIsNotCheckedWhenTheFocusGoesToACancelOrTheRelatedItem) {
  data_.layouts["BTN_Related"] = {14, {{"Resource", kOther}}, {}, ""};
  HWND cancel = page_->Add(u"Button", 2, u"Cancel");
  struct Case {
    const char* name;
    // A pointer is kept so that null can stand for the cancel button, which is a local of this
    // test.
    HWND* to;
    const char* cancelDown;
    const char* related;
    bool checked;
    int refreshes;
  };
  const Case cases[] = {
      {"another item", &other_, "False", "", true, 0},
      {"the cancel button while pressed", nullptr, "True", "", false, 0},
      {"the cancel button by the keyboard", nullptr, "False", "", true, 0},
      {"the related item", &other_, "False", "BTN_Related", false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.values["IsDefultCancelBtnDown"] = c.cancelDown;
    // The related item and the cancel flag are set before the box is opened, so each case starts
    // with its own.
    data_.related = c.related;
    Open<CEditBox_Value>("Copies");
    const std::size_t before = Boxes().size();
    // 0 is below the minimum of 1, so a check that runs always shows a message.
    SetWindowTextW(edit_, u"0");
    SetFocus(edit_);
    SetFocus(c.to ? *c.to : cancel);
    EXPECT_EQ(Boxes().size() - before, c.checked ? 1u : 0u);
    EXPECT_EQ(Refreshes(), c.refreshes);
    // The pressed cancel button is told which box waits for its click.
    MSG deferred{};
    const bool posted = PeekMessageW(&deferred, cancel, WM_APP + 3, WM_APP + 3, PM_REMOVE);
    // The message goes to the button in the one case where the check was skipped because of it. It
    // carries the box's id in lParam, so the button can have the check made later.
    EXPECT_EQ(posted, !c.checked && !c.to);
    if (posted) {
      EXPECT_EQ(deferred.lParam, static_cast<LPARAM>(kEdit));
    }
    // Skipping the check does not mean accepting the text: the invalid 0 is not stored in any of
    // the cases.
    EXPECT_EQ(data_.numbers["Copies"], 5);
  }
}

TEST_F(EditBoxTest, LeavingByTheSheetsCancelDoesNotValidate) {
  // A sheet holding its Cancel button (item 2) and a page with the box.
  auto child = [](const char16_t* kind, HWND parent, UINT id) {
    return CreateWindowExW(0, kind, u"", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  };
  // The cancel button is a child of the sheet and not of the page here, so looking among the
  // page's items would not find it.
  HWND sheet = CreateWindowExW(0, u"Static", u"Sheet", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr,
                               nullptr, nullptr);
  HWND sheetCancel = child(u"Button", sheet, 2);
  HWND sheetOk = child(u"Button", sheet, 1);
  HWND page = child(u"Static", sheet, 100);
  HWND edit = child(u"Edit", page, kEdit);
  // This page gets the same procedure, so that the edit's focus notification reaches the box
  // through g_box.
  WNDPROC pageProc =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&PageProc)));
  {
    // The box lives in a block of its own, so that it is gone before its windows are destroyed.
    CEditBox_Value box(&context_, &data_, page, kLayout);
    g_box = &box;
    box.Initialize(nullptr);
    CMsgInfo activate(WM_NOTIFY, 0, 0, page);
    box.OnPageActivate(&activate);
    // No setting says that a button is pressed, yet moving to the sheet's Cancel skips the check
    // while moving to OK runs it.
    for (auto [to, checked] : {std::pair{sheetCancel, false}, {sheetOk, true}}) {
      const std::size_t before = Boxes().size();
      SetWindowTextW(edit, u"0");
      SetFocus(edit);
      SetFocus(to);
      EXPECT_EQ(Boxes().size() - before, checked ? 1u : 0u);
    }
    // The pointer is cleared before the local box ends, since the page's procedure would use it
    // for later messages.
    g_box = nullptr;
  }
  // The old procedure goes back before the windows are destroyed, so their last messages do not
  // pass through PageProc.
  SetWindowLongPtrW(page, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(pageProc));
  DestroyWindow(sheet);
}

// A dimmed or hidden box cannot be edited: a stored number its range no longer takes must not
// keep the page from closing, and must stay as it is; an enabled box still refuses it.
TEST_F(EditBoxTest, ADimmedOrHiddenBoxNeverRefusesTheNumberTheUserCannotChange) {
  struct Case {
    int level;  // constraint level: 8 shows the box dimmed, 9 hides it
    bool accepted;
  };
  // Level 0 leaves the box enabled and is the counter-case: there the same number is refused with
  // a message.
  for (const Case c : {Case{0, false}, Case{8, true}, Case{9, true}}) {
    SCOPED_TRACE(c.level);
    test::CallLog log;
    test::CRecordingCstHandler levels("cst", c.level, log);
    // The data is given the address of a handler that ends with this round, so it is taken back at
    // the end of the loop.
    data_.SetCstHandler(&levels);
    data_.numbers["Copies"] = 1000;  // outside 1-999, e.g. after the range moved under a constraint
    data_.writes.clear();
    auto& box = Open<CEditBox_Value>("Copies");
    box.UpdateFromDspInfo(nullptr);  // the refresh that reads the constraint level
    // The levels 8 and 9 become the display states 6 and 7. State 6 is the one that another test
    // sets directly to dim a box.
    ASSERT_EQ(box.GetDspState(), c.level == 0 ? 0 : c.level - 2);
    const std::size_t before = Boxes().size();
    EXPECT_EQ(box.Validate(), c.accepted);
    EXPECT_EQ(Boxes().size() - before, c.accepted ? 0u : 1u);
    // Accepting here means not looking at the number; it is neither corrected nor written back.
    EXPECT_EQ(data_.numbers["Copies"], 1000);
    EXPECT_TRUE(data_.writes.empty());
    data_.SetCstHandler(nullptr);
  }
}

TEST_F(EditBoxTest, ThePageLeftFlagStopsTheCheckUntilThePageIsActiveAgain) {
  auto& box = Open<CEditBox_Value>("Copies");
  CMsgInfo page(WM_NOTIFY, 0, 0, page_->Window());
  SetWindowTextW(edit_, u"0");
  // Leaving the page puts the model's number back into the box and sets the flag that stops later
  // checks.
  EXPECT_EQ(box.OnPageDeactivate(&page), 1);
  EXPECT_EQ(Text(edit_), u"5");
  SetWindowTextW(edit_, u"0");
  SetFocus(edit_);
  SetFocus(other_);
  EXPECT_TRUE(Boxes().empty());
  // Activation clears the flag, so the same invalid text is refused again below.
  box.OnPageActivate(&page);
  EXPECT_FALSE(box.IsPageLeft());
  SetWindowTextW(edit_, u"0");
  EXPECT_FALSE(box.Validate());
  EXPECT_EQ(Boxes().size(), 1u);
  // The error flag does not stay set once the message is over; if it did, a later check could take
  // the message for still open.
  EXPECT_FALSE(box.IsErrorShown());
}

TEST_F(EditBoxTest, TextBoxesKeepTheirLimitsAndUndoOnlyTheLastEdit) {
  data_.features["Name"] = {u"Name", {{"*MinLength:", {"2"}}, {"*MaxLength:", {"4"}}}, {}};
  data_.wideValues["Name"] = u"ab";
  // A plain text box refuses in silence: it undoes the typing without a message and lets the focus
  // go, unlike the rule boxes tested further down.
  Open<CEditBox>("Name");
  EXPECT_EQ(Text(edit_), u"ab");
  ASSERT_TRUE(Step("type:#1014=abc"));
  ASSERT_TRUE(Step("focus:#1018"));
  EXPECT_EQ(data_.wideValues["Name"], u"abc");
  EXPECT_EQ(Refreshes(), 1);
  // The same text again changes nothing and posts nothing.
  ASSERT_TRUE(Step("focus:#1014"));
  ASSERT_TRUE(Step("focus:#1018"));
  EXPECT_EQ(Refreshes(), 0);
  // One character typed is too short: the typing is undone, nothing is written.
  data_.writes.clear();
  ASSERT_TRUE(Step("type:#1014=x"));
  ASSERT_TRUE(Step("focus:#1018"));
  // The text goes back to the "abc" stored last and not to the "ab" the box was opened with.
  EXPECT_EQ(Text(edit_), u"abc");
  EXPECT_TRUE(data_.writes.empty());
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(EditBoxTest, LengthLimitsThatContradictThemselvesStillLetSomeTextPass) {
  struct Case {
    const char* minimum;
    const char* maximum;
    std::size_t length;
    bool valid;
  };
  // With a minimum of 10 above a maximum of 4 the maximum decides: 4 characters pass and 5 do not.
  // A maximum of 0, or one that is not a number, sets no upper limit, while a readable minimum
  // still holds.
  const Case cases[] = {
      {"10", "4", 4, true}, {"10", "4", 5, false}, {"0", "0", 300, true}, {"2", "x", 1, false}, {"2", "x", 2000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.minimum) + ".." + c.maximum + " " + std::to_string(c.length));
    data_.features["Name"] = {u"Name", {{"*MinLength:", {c.minimum}}, {"*MaxLength:", {c.maximum}}}, {}};
    auto& box = Open<CEditBoxSBCS>("Name");
    EXPECT_EQ(box.IsValidText(std::u16string(c.length, u'a')), c.valid);
  }
  // A text longer than the read buffer is cut, never overrun.
  auto& box = Open<CEditBoxSBCS>("Name");
  // The last case left the feature without an upper limit, so the window takes all 2000 characters
  // and the cut happens in the reading.
  SetWindowTextW(edit_, std::u16string(2000, u'a').c_str());
  std::u16string read;
  box.GetEditText(read);
  // 1023 characters and the closing NUL fill a buffer of 1024.
  EXPECT_EQ(read.size(), 1023u);
}

TEST_F(EditBoxTest, RuleBoxesRefuseWithTheirMessageAndBringTheLastAcceptedTextBack) {
  data_.features["Passcode"] = {u"Passcode", {{"*MinLength:", {"4"}}, {"*MaxLength:", {"8"}}}, {}};
  for (bool multiByte : {false, true}) {
    SCOPED_TRACE(multiByte);
    data_.wideValues["Passcode"] = u"1234";
    data_.values["IsDeltaPosActive"] = "True";
    // Clearing the recorder lets the second round count its messages from zero again.
    qv::user::Recorder::Clear();
    if (multiByte) Open<CEditBoxMBCS>("Passcode");
    else Open<CEditBoxSBCS>("Passcode");
    // Two characters are below the minimum of four: the box shows its message, brings "1234" back
    // and takes the focus.
    TypeAndLeave("12");
    EXPECT_EQ(Text(edit_), u"1234");
    EXPECT_EQ(GetFocus(), edit_);
    EXPECT_EQ(data_.values["IsDeltaPosActive"], "False");
    ASSERT_EQ(Boxes().size(), 1u);
    TypeAndLeave("98765");
    EXPECT_EQ(data_.wideValues["Passcode"], u"98765");
    // The single refresh belongs to "98765"; the refused text before it posted none.
    EXPECT_EQ(Refreshes(), 1);
    SetWindowTextW(edit_, u"1");
    EXPECT_FALSE(box_->Validate());
    // The accepted text has become the one to return to, so a later refusal no longer brings back
    // "1234".
    EXPECT_EQ(Text(edit_), u"98765");
    EXPECT_EQ(Boxes().size(), 2u);
  }
}

// A box dimmed while it holds the focus (a rule of another setting) cannot be typed into any more:
// losing the focus shows no message and does not take it back, whatever the box holds.
TEST_F(EditBoxTest, ADimmedBoxIsNotCheckedWhenItLosesTheFocus) {
  data_.features["Passcode"] = {u"Passcode", {{"*MinLength:", {"4"}}, {"*MaxLength:", {"8"}}}, {}};
  // The empty passcode and the number 0 break their limits from the start, so each box would be
  // refused if it were checked, and no typing is needed.
  data_.wideValues["Passcode"] = u"";
  data_.numbers["Copies"] = 0;
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    if (kind == 0) Open<CEditBoxSBCS>("Passcode");
    else if (kind == 1) Open<CEditBoxMBCS>("Passcode");
    else Open<CEditBox_Value>("Copies");
    const std::size_t before = Boxes().size();
    SetFocus(edit_);
    // The order matters: the box receives the focus while it is enabled and is dimmed afterwards.
    box_->ShowByState(6, nullptr);
    SetFocus(other_);
    EXPECT_EQ(Boxes().size(), before);
    EXPECT_EQ(GetFocus(), other_);
    // A refusal when the page is left does not trap the focus there either.
    box_->Validate();
    // The result of Validate is left open on purpose. What counts is that a refusal does not pull
    // the focus into a box that cannot be changed.
    EXPECT_EQ(GetFocus(), other_);
  }
}

TEST_F(EditBoxTest, TheDeviceTextIsCutToTheLimitInBytesNeverInsideACharacter) {
  data_.features["Name"] = {u"Name", {{"*MaxLength:", {"4"}}}, {}};
  // In the last case "a" and one character make 3 bytes and the next would need bytes 4 and 5, so
  // the text ends at 3 and one byte stays unused.
  const std::tuple<const char*, std::u16string, std::string> cases[] = {
      {"1252", u"abcdefgh", "abcd"},
      // Each of these takes two bytes in code page 932: the third would end past the limit.
      {"932", u"\u65E5\u672C\u8A9E", "\x93\xFA\x96\x7B"},
      {"932", u"a\u65E5\u672C", "a\x93\xFA"},
  };
  for (const auto& [codePage, text, expected] : cases) {
    // The code page is set before the box is opened and decides how many bytes a character takes.
    machine().SetKnob("acp", codePage);
    auto& box = Open<CEditBoxMBCS>("Name");
    // The text is put directly into the box's display data, so no limit of the edit window
    // shortens it first.
    box.GetDspInfo()->SetText(text);
    std::string device;
    box.ToDeviceText(device);
    EXPECT_EQ(device, expected) << codePage;
  }
}

TEST_F(EditBoxTest, LimitsThatAreNotNumbersLeaveOnlyZero) {
  // Neither limit reads as a number and both count as 0, which leaves the range 0 to 0. The "1e3"
  // is not taken for a thousand.
  data_.features["Odd"] = {u"Odd", {{"*MinValue:", {"low"}}, {"*MaxValue:", {"1e3"}}}, {}};
  data_.numbers["Odd"] = 0;
  auto& box = Open<CEditBox_Value>("Odd");
  for (const char16_t* text : {u"0", u"5", u"-1"}) {
    // The text is copied for each round because the check may rewrite it.
    std::u16string typed = text;
    EXPECT_EQ(box.IsInvalidNumber(typed), typed != u"0") << N(text);
  }
}

// The range text is filled first and then goes into the first "%s" of the caption. Other inserts
// such as "%d", and any further "%s", stay as they are. The range is cut to 128 units, and the
// closing ":" is the string 3 set up by the fixture.
TEST_F(EditBoxTest, TheRangeCaptionFillsOnlyItsOwnStringInserts) {
  struct Case {
    std::u16string caption;
    std::u16string range;
    std::u16string shown;
  };
  const Case cases[] = {
      {u"Side 1 %s", u"(%s-%s %s)", u"Side 1 (0.0-50.0 mm):"},
      // "%%" is one "%", as in the number texts; the insert is not read again.
      {u"Side %d %s %s", u"%s to %s %s %x%%", u"Side %d 0.0 to 50.0 mm %x% %s:"},
      {u"No range", u"(%s-%s %s)", u"No range:"},
      {u"%s", std::u16string(300, u'r'), std::u16string(128, u'r') + u":"},
      // A cut never leaves half of a surrogate pair.
      {u"%s", std::u16string(127, u'r') + u"\U0001F600", std::u16string(127, u'r') + u":"},
  };
  AddNumber("Side", 0, 500, 0);
  data_.features["Units_Millimeter"] = {u"mm", {}, {}};
  for (const Case& c : cases) {
    SCOPED_TRACE(N(c.caption));
    data_.features["Side"].display = c.caption;
    data_.features["InputRange"] = {c.range, {}, {}};
    // One decimal is asked for, so the limits 0 and 500 show as 0.0 and 50.0.
    Open<CSpinEditBox_Decimal>("Side", 1, 10, true);
    EXPECT_EQ(Text(GetDlgItem(page_->Window(), kCaption)), c.shown);
  }
  // The range still has 127 units from the last case, so 127 + 300 is cut to 256.
  data_.features["Side"].display = u"%s" + std::u16string(300, u'c');
  Open<CSpinEditBox_Decimal>("Side", 1, 10, true);
  EXPECT_EQ(box_->GetDisplayText().size(), 256u);
  // The range is the last case's 127 units: the pair would stand at units 256 and 257.
  data_.features["Side"].display = u"%s" + std::u16string(128, u'c') + u"\U0001F600";
  Open<CSpinEditBox_Decimal>("Side", 1, 10, true);
  // 127 + 128 is 255 units. The pair needs two more where one is left, so it is dropped whole.
  EXPECT_EQ(box_->GetDisplayText(), std::u16string(127, u'r') + std::u16string(128, u'c'));
}

TEST_F(EditBoxTest, HotKeysOfTheEditWindowBecomeSettings) {
  struct Case {
    const char* name;
    UINT message;
    WPARAM key;
    const char16_t* text;  // "5" is valid, "0" is not
    // A "-" is the starting value, so expecting it means that the key left the setting alone.
    std::map<std::string, std::string> settings;
    int hotKeyRequests;
    bool focusInBox;
  };
  const Case cases[] = {
      {"Alt+D down", WM_SYSKEYDOWN, 'D', u"5", {{"IsDefultCancelBtnDown", "True"}}, 0, false},
      {"Alt+D up", WM_SYSKEYUP, 'D', u"5", {{"IsDefultCancelBtnDown", "False"}}, 0, false},
      {"F1 valid", WM_KEYDOWN, VK_F1, u"5", {{"IsHelpHotKeyDown", "False"}}, 0, true},
      {"F1 invalid", WM_KEYDOWN, VK_F1, u"0", {{"IsHelpHotKeyDown", "True"}}, 0, true},
      {"Alt+H valid", WM_SYSKEYDOWN, 'H', u"5", {{"IsHelpHotKeyDown", "-"}}, 0, false},
      {"Alt+H invalid", WM_SYSKEYDOWN, 'H', u"0", {{"IsHelpHotKeyDown", "True"}}, 0, true},
      {"Alt+F mnemonic invalid", WM_SYSKEYDOWN, 'F', u"0", {}, 1, true},
      {"Alt+F mnemonic valid", WM_SYSKEYDOWN, 'F', u"5", {}, 1, false},
      {"Alt+G not a mnemonic", WM_SYSKEYDOWN, 'G', u"0", {}, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The table lists the letters the page knows as mnemonics, here F and Q. An Alt key outside it
    // is still reported to the page, but the box's text is not checked for it.
    data_.values = {{"HotKeyTable", "FQ"}, {"IsHelpHotKeyDown", "-"}};
    g_hotKeyRequests = 0;
    Open<CEditBox_Value>("Copies");
    // The focus is moved away before the text is changed. If it stands in the box afterwards, the
    // hot key put it there.
    SetFocus(other_);
    SetWindowTextW(edit_, c.text);
    // Bit 29 of lParam is the context code, which is set while Alt is held down.
    SendMessageW(edit_, c.message, c.key, 1 << 29);
    for (const auto& [feature, value] : c.settings) EXPECT_EQ(data_.values[feature], value) << feature;
    EXPECT_EQ(g_hotKeyRequests, c.hotKeyRequests);
    EXPECT_EQ(GetFocus() == edit_, c.focusInBox);
  }
}

TEST_F(EditBoxTest, OtherKeysReachTheEditAndTheDeleteActionKeepsTheFocus) {
  Open<CEditBox_Value>("Copies");
  // 0x74 is F5, which has no meaning here. The answer 0 lets the key go on to the edit window.
  CMsgInfo f5(WM_SYSKEYDOWN, 0x74, 0, page_->Window());
  CHotKeyEvent plain(&f5, &data_, box_.get(), edit_, page_->Window());
  EXPECT_EQ(plain.Handle(), 0);
  // 0x2F and 0x5B lie just outside the range from '0' to 'Z', and the wide values do not fit a
  // character, so a lookup in the table must not be tried with them.
  for (WPARAM key : {WPARAM{0}, WPARAM{0x2F}, WPARAM{0x5B}, WPARAM{0xFFFF}, ~WPARAM{0}}) {
    CMsgInfo odd(WM_SYSKEYDOWN, key, 0, page_->Window());
    EXPECT_EQ(CHotKeyEvent(&odd, &data_, box_.get(), edit_, page_->Window()).Handle(), 0);
  }
  // With the text invalid, Alt+D puts the focus back and leaves the button setting alone.
  SetWindowTextW(edit_, u"0");
  SetFocus(other_);
  data_.values.erase("IsDefultCancelBtnDown");
  CMsgInfo altD(WM_SYSKEYDOWN, 'D', 0, page_->Window());
  EXPECT_EQ(CHotKeyEvent_DeleteAction(&altD, &data_, box_.get(), edit_, page_->Window()).Handle(), 1);
  EXPECT_EQ(GetFocus(), edit_);
  // Counting is used because reading through the index operator would create the entry that must
  // not be there.
  EXPECT_EQ(data_.values.count("IsDefultCancelBtnDown"), 0u);
  // A table that is empty or not text finds no mnemonic.
  SetWindowTextW(edit_, u"5");
  SetFocus(other_);
  SetWindowTextW(edit_, u"0");
  for (const char* table : {"", "\xff\x01"}) {
    data_.values["HotKeyTable"] = table;
    CMsgInfo altF(WM_SYSKEYDOWN, 'F', 0, page_->Window());
    // The key still counts as handled, but without a match in the table no check runs and the
    // focus stays where it is.
    EXPECT_EQ(CHotKeyEvent(&altF, &data_, box_.get(), edit_, page_->Window()).Handle(), 1);
    EXPECT_EQ(GetFocus(), other_);
  }
}

// A box whose check fails without touching the focus: the hot keys' own focus moves are all there is.
class CRefusingBox : public CEditBox_Value {
 public:
  using CEditBox_Value::CEditBox_Value;
  // The answer is given without a message or a focus change, so a focus found in the box was moved
  // by the hot-key object.
  bool Validate() override { return false; }
};

TEST_F(EditBoxTest, AFailedRecheckOfAMnemonicOrAltDPutsTheFocusOnTheTarget) {
  struct Case {
    const char* name;
    WPARAM key;
    bool deleteAction;
    bool focusInBox;
  };
  const Case cases[] = {
      {"Alt+F, a mnemonic", 'F', false, true},
      {"Alt+G, no mnemonic", 'G', false, false},
      {"Alt+D with the delete action", 'D', true, true},
      {"Alt+D without it", 'D', false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.values = {{"HotKeyTable", "FQ"}};
    Open<CRefusingBox>("Copies");
    SetFocus(other_);
    CMsgInfo key(WM_SYSKEYDOWN, c.key, 1 << 29, page_->Window());
    // The two classes get the same key and the same box. For Alt+D the delete action moves the
    // focus back after the failed check, while the plain class leaves it.
    const LRESULT handled = c.deleteAction
                                ? CHotKeyEvent_DeleteAction(&key, &data_, box_.get(), edit_, page_->Window()).Handle()
                                : CHotKeyEvent(&key, &data_, box_.get(), edit_, page_->Window()).Handle();
    // All four keys count as handled, so the answer does not tell whether the check failed; the
    // focus does.
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(GetFocus() == edit_, c.focusInBox);
  }
}

TEST_F(EditBoxTest, EditUtilities) {
  // Values are cut towards zero to a multiple of 5 in the rows with divisor 10: 107 becomes 105
  // and -107 becomes -105. INT_MIN ends in 8, so it moves up by 3 and must not overflow on the
  // way. A divisor of 0 returns the value unchanged instead of dividing.
  const std::tuple<int, int, int, int> halfSteps[] = {
      {103, 10, 1, 100}, {107, 10, 1, 105},    {-107, 10, 1, -105},
      {105, 10, 1, 105}, {1287, 100, 2, 1287}, {INT_MIN, 10, 1, INT_MIN + 3},
      {7, 0, 1, 7},
  };
  for (auto [value, divisor, decimals, expected] : halfSteps)
    EXPECT_EQ(edit_text::TruncateToHalfStep(value, divisor, decimals), expected) << value;
  // An error code of 0 still becomes a failure, so a caller that reports a failed call cannot
  // report success by accident. A value that is already a failing HRESULT stays as it is, and of
  // 0x12345 the low 16 bits are kept.
  const std::pair<DWORD, HRESULT> errors[] = {{0, static_cast<HRESULT>(0x8007054F)},
                                              {5, static_cast<HRESULT>(0x80070005)},
                                              {0x80004005, static_cast<HRESULT>(0x80004005)},
                                              {0x12345, static_cast<HRESULT>(0x80072345)}};
  for (auto [error, expected] : errors) {
    // The error is set right before the call, since other calls in between could change it.
    SetLastError(error);
    EXPECT_EQ(edit_text::LastErrorToHResult(), expected) << error;
  }
  // An empty text is not blank: at least one character is needed and each has to be white space,
  // the ideographic space U+3000 included.
  EXPECT_FALSE(edit_text::IsBlankText(u""));
  EXPECT_TRUE(edit_text::IsBlankText(u" \t\x3000"));
  EXPECT_FALSE(edit_text::IsBlankText(u" a "));
  // A carriage return is put before each line feed without looking at what stands there, so an
  // existing "\r\n" becomes "\r\r\n". Text that already has Windows line ends should not go
  // through it.
  EXPECT_EQ(edit_text::ConvertLfToCrLf(u"a\nb\r\n\n"), u"a\r\nb\r\r\n\r\n");
}

}  // namespace
}  // namespace Qvpf
