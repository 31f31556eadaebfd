// The static texts: a caption written into the text itself and never made bold, a description
// rewritten only when the current option's differs, the unit names of "Units", and the static
// control that follows the display state without touching its text.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/static_text.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

constexpr UINT kText = 1040;
constexpr const char* kLayout = "TXT_T001_Test";

class CTextData : public test::CControlData {
 public:
  std::map<std::string, std::vector<std::string>> descriptions;  // option -> "*Description:" values

  HRESULT GetOptionKeyword(const std::string& feature, const std::string& option, const std::string& keyword,
                           std::vector<std::string>& out) override {
    if (keyword != "*Description:") return CControlData::GetOptionKeyword(feature, option, keyword, out);
    auto it = descriptions.find(option);
    if (it == descriptions.end()) return E_FAIL;
    out = it->second;
    return S_OK;
  }
};

// A feature whose state the test sets; the model behind it never restates it, and rebinds it only
// when `unbound` (once, as a page's first refresh does).
class CFixedInfo : public CDspInfo {
 public:
  CFixedInfo(IDataMgr_UI* data, int state, bool unbound = false) : CDspInfo(data, nullptr), unbound_(unbound) {
    feature_ = "F";
    displayName_ = u"&Punch";
    state_ = state;
  }
  bool BindFeature(const std::string&) override { return std::exchange(unbound_, false); }
  bool UpdateFeatureState() override { return false; }

 private:
  bool unbound_;
};

int g_setTexts = 0;
WNDPROC g_staticProc = nullptr;

LRESULT CountingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SETTEXT) ++g_setTexts;
  return CallWindowProcW(g_staticProc, hwnd, msg, wParam, lParam);
}

class StaticTextTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    context_.SetPermission(true);
    // The caption item is the text itself, as the sample's static texts name it; a plain control
    // would make it bold and offer its help topic.
    data_.layouts[kLayout] = {5, {{"Resource", kText}, {"Title", kText}}, {}, "punch.htm"};
    data_.itemFeatures[kLayout] = "F";
    data_.features["F"] = {u"&Punch", {}, {{"Off", u"Off"}}};
    data_.strings[3] = u":";
    data_.strings[13093] = u"mm";
    data_.strings[13094] = u"inch";
    data_.strings[35235] = u"pt";
    page_ = std::make_unique<test::CTestPage>();
    text_ = page_->Add(u"Static", kText, u"Template");
    g_setTexts = 0;
    g_staticProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(text_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CountingProc)));
  }
  void TearDown() override {
    page_.reset();
    MachineTest::TearDown();
  }
  template <class Text, class... Extra>
  std::unique_ptr<Text> Make(int state, Extra... extra) {
    auto text = std::make_unique<Text>(&context_, &data_, page_->Window(), kLayout, extra...);
    text->SetDspInfo(std::make_unique<CFixedInfo>(&data_, state));
    return text;
  }
  std::u16string Text() {
    WCHAR text[64] = {};
    GetWindowTextW(text_, text, 64);
    return text;
  }
  LONG Weight() {
    auto* font = reinterpret_cast<HFONT>(SendMessageW(text_, WM_GETFONT, 0, 0));
    LOGFONTW logFont{};
    return GetObjectW(font, sizeof logFont, &logFont) ? logFont.lfWeight : -1;
  }
  std::string Look() { return !IsWindowVisible(text_) ? "hidden" : IsWindowEnabled(text_) ? "shown" : "dimmed"; }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CTextData data_;
  std::unique_ptr<test::CTestPage> page_;
  HWND text_ = nullptr;
};

TEST_F(StaticTextTest, AStaticTextIsItsOwnCaptionNeverBoldAndRewrittenOnlyOnAChange) {
  auto text = Make<CStaticText>(0, std::string("TAB_T001_Page"), 3);
  EXPECT_EQ(text->GetTitleID(), kText);
  EXPECT_EQ(text->GetTextWindow(), text_);
  EXPECT_EQ(text->GetTargetLayout(), "TAB_T001_Page");
  text->Refresh(kCtrlBindingChanged, true);
  EXPECT_EQ(Text(), u"&Punch:");
  EXPECT_EQ(Weight(), FW_NORMAL);

  // Nothing changed: the text is left alone; a hidden feature hides it.
  g_setTexts = 0;
  EXPECT_EQ(text->UpdateFromDspInfo(nullptr), 1);
  EXPECT_EQ(g_setTexts, 0);
  EXPECT_EQ(Look(), "shown");
  text->SetDspInfo(std::make_unique<CFixedInfo>(&data_, 7));
  text->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(Look(), "hidden");
}

struct DescriptionStep {
  const char* option;
  std::u16string text;
  int writes;
};

TEST_F(StaticTextTest, ADescriptionFollowsTheCurrentOptionAndIsWrittenOnlyWhenItDiffers) {
  data_.descriptions["Staple1"] = {"One staple."};
  data_.descriptions["Again"] = {"One staple."};
  data_.descriptions["Two"] = {"Two staples.", "a second value"};
  data_.descriptions["Empty"] = {""};
  data_.descriptions["NoValue"] = {};
  data_.descriptions["NotUtf8"] = {"\xff\xfe"};
  auto text = Make<CStaticTextDescription>(0, std::string("TAB_T001_Page"));
  const std::vector<DescriptionStep> steps = {
      {"Staple1", u"One staple.", 1}, {"Staple1", u"One staple.", 0}, {"Again", u"One staple.", 0},
      {"Two", u"Two staples.", 1},    {"Missing", u"", 1},            {"Empty", u"", 0},
      {"NoValue", u"", 0},            {"NotUtf8", u"", 0},            {"Staple1", u"One staple.", 1},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.option);
    data_.values["F"] = step.option;
    g_setTexts = 0;
    EXPECT_EQ(text->UpdateFromDspInfo(nullptr), 1);
    EXPECT_EQ(Text(), step.text);
    EXPECT_EQ(text->GetDisplayText(), step.text);
    EXPECT_EQ(g_setTexts, step.writes);
  }
  // A model without the feature's value describes nothing.
  data_.values.erase("F");
  text->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(Text(), u"");
  EXPECT_EQ(text->GetTextID(), 0);
}

TEST_F(StaticTextTest, AUnitsTextNamesTheUnitOfUnits) {
  const std::vector<std::pair<const char*, std::u16string>> cases = {
      {"Millimeter", u"mm"}, {"Inches", u"inch"}, {"Point", u"pt"}, {"Yard", u""}, {nullptr, u""},
  };
  auto text = Make<CStaticText_Units>(0, std::string("DLG_D028_MarginShift"), 0);
  for (const auto& [unit, expected] : cases) {
    SCOPED_TRACE(unit ? unit : "(none)");
    if (unit) data_.values["Units"] = unit;
    else data_.values.erase("Units");
    EXPECT_EQ(text->UpdateFromDspInfo(nullptr), 1);
    EXPECT_EQ(Text(), expected);
  }
  // A string the library lacks gives an empty text, not the one before.
  data_.values["Units"] = "Inches";
  text->UpdateFromDspInfo(nullptr);
  data_.strings.erase(13093);
  data_.values["Units"] = "Millimeter";
  text->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(Text(), u"");
}

TEST_F(StaticTextTest, AStaticControlFollowsTheDisplayStateAndKeepsItsText) {
  for (const auto& [state, look] : std::vector<std::pair<int, std::string>>{{0, "shown"}, {6, "dimmed"}, {7, "hidden"}}) {
    SCOPED_TRACE(state);
    // A first refresh that binds the feature would make a plain control write its caption.
    auto control = Make<CStaticControl>(state);
    control->SetDspInfo(std::make_unique<CFixedInfo>(&data_, state, true));
    g_setTexts = 0;
    EXPECT_EQ(control->OnPageActivate(nullptr), 1);
    EXPECT_EQ(Look(), look);
    EXPECT_EQ(Text(), u"Template");
    EXPECT_EQ(g_setTexts, 0);
    EXPECT_EQ(control->OnContextMenu(nullptr), 0);
  }
}

}  // namespace
}  // namespace Qvpf
