// The zoom information beside the paper sizes: the QNT and the plain texts from the settings, the
// resource texts used as formats, the tooltip switch, and the paper-size list whose custom entry
// shows the custom size.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/settings/devmode/tests/geometry_model_mgr.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/dialog_items.h"
#include "platform/user/tooltip.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/controls/tests/numeric_control_data.h"
#include "ui/controls/text_placeholders.h"
#include "ui/controls/zoom_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {
namespace {

constexpr UINT kText = 1364;
constexpr UINT kCombo = 1366;
constexpr const char* kBasicTab = "TXT_T013_PaperSizeZoomInfo";
constexpr const char* kDialog = "TXT_D007_ZoomInfo";
constexpr const char* kCombo7 = "CMB_D007_PaperSize";

// The fit of one paper onto another as the page geometry would give it; the pairs it was asked.
class CFakeZoomText : public CStaticText_ZoomInfo_AdvancePaperSelection {
 public:
  using CStaticText_ZoomInfo_AdvancePaperSelection::CStaticText_ZoomInfo_AdvancePaperSelection;
  std::vector<std::pair<std::string, std::string>> asked;
  int FitZoomPercent(const std::string& paper, const std::string& target) override {
    asked.emplace_back(paper, target);
    return paper == target ? 100 : target == "SameAsPaperSize" ? 100 : 71;
  }
};

class ZoomInfoTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    for (const char* layout : {kBasicTab, kDialog}) {
      data_.layouts[layout] = {5, {{"Resource", kText}}, {}, ""};
      data_.itemFeatures[layout] = "PaperSize";
    }
    data_.layouts[kCombo7] = {8, {{"Resource", kCombo}}, {}, ""};
    data_.itemFeatures[kCombo7] = "PaperSize";
    data_.features["PaperSize"] = {u"Paper Size",
                                   {},
                                   {{"A4", u"A4 (210 x 297 mm)"},
                                    {"A5", u"A5"},
                                    {"Blank", u"   "},
                                    {"Legal", u"Legal  "},
                                    {"Custom", u"Custom Size\rMI_PaperSize\rCustom Size for the menu"},
                                    {"SpecifySize", u"%s x %s mm"}}};
    data_.features["OutputPaperSize"] = {
        u"Output Size", {}, {{"SameAsPaperSize", u"Same as Paper Size"}, {"A5", u"A5 (148 x 210 mm)"}}};
    data_.strings[13500] = u" > ";
    data_.strings[13501] = u" (layout)";
    data_.strings[13502] = u" %d%%";
    page_ = std::make_unique<test::CTestPage>();
    page_->Add(u"Static", kText, u"");
  }
  void TearDown() override {
    page_.reset();
    MachineTest::TearDown();
  }
  std::unique_ptr<CFakeZoomText> Text(const char* layout = kBasicTab) {
    return std::make_unique<CFakeZoomText>(&context_, &data_, page_->Window(), layout, "T013", 3);
  }
  std::u16string Shown() {
    WCHAR buffer[128] = {};
    GetWindowTextW(GetDlgItem(page_->Window(), kText), buffer, 128);
    return buffer;
  }
  void Settings(std::map<std::string, std::string> settings) {
    data_.values = {{"PDLKind", "QNT"},      {"PaperSize", "A4"},        {"OutputPaperSize", "SameAsPaperSize"},
                    {"MultipleUp", "None"},  {"PageLayout", "Standard"}, {"ApplicationZoom", "Off"},
                    {"FitToNewPage", "Off"}, {"SpecifyZoomValue", "150"}};
    for (auto& [feature, value] : settings) {
      if (value.empty()) data_.values.erase(feature);
      else data_.values[feature] = value;
    }
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  test::CNumericControlData data_;
  std::unique_ptr<test::CTestPage> page_;
};

TEST_F(ZoomInfoTest, TheTextTellsHowThePageIsScaled) {
  const struct {
    const char* what;
    std::map<std::string, std::string> settings;  // "" removes the setting: it cannot be read
    std::u16string want;
  } cases[] = {
      {"QNT, same size", {}, u"A4 100%"},
      {"QNT, another output size", {{"OutputPaperSize", "A5"}}, u"A4 > A5 71%"},
      {"QNT, 2-up", {{"MultipleUp", "2Up"}}, u"A4 (layout)"},
      {"QNT, booklet", {{"PageLayout", "Booklet"}, {"OutputPaperSize", "A5"}}, u"A4 > A5 (layout)"},
      {"QNT, typed zoom", {{"ApplicationZoom", "On"}}, u"A4 150%"},
      {"QNT, typed zoom unreadable", {{"ApplicationZoom", "On"}, {"SpecifyZoomValue", "big"}}, u"A4"},
      {"QNT, name of blanks", {{"PaperSize", "Blank"}}, u" 100%"},
      {"QNT, name without bracket", {{"PaperSize", "Legal"}}, u"Legal 100%"},
      {"QNT, name with variants for other layouts", {{"PaperSize", "Custom"}}, u"Custom Size 100%"},
      {"QNT, output size unreadable", {{"OutputPaperSize", ""}}, u""},
      {"PCL, not fitted: the paper onto itself", {{"PDLKind", "PCL"}, {"OutputPaperSize", "A5"}}, u"100%"},
      {"PCL, fitted", {{"PDLKind", "PCL"}, {"OutputPaperSize", "A5"}, {"FitToNewPage", "On"}}, u"71%"},
      {"PCL, 2-up", {{"PDLKind", "PCL"}, {"MultipleUp", "2Up"}}, u" (layout)"},
      {"PCL, paper unreadable", {{"PDLKind", "PCL"}, {"PaperSize", ""}}, u""},
      {"no language", {{"PDLKind", ""}, {"FitToNewPage", "On"}, {"OutputPaperSize", ""}}, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings(c.settings);
    auto text = Text();
    EXPECT_EQ(text->UpdateFromDspInfo(nullptr), 1);
    EXPECT_EQ(text->GetInfoText(), c.want);
    EXPECT_EQ(Shown(), c.want);
  }
}

// The fit as the printer model's page geometry gives it, "SameAsPaperSize" resolved by the model.
TEST_F(ZoomInfoTest, TheFitZoomComesFromThePaperGeometry) {
  test::CGeometryModelMgr model;
  model.AddPaper("A4", 210000, 297000, "");
  model.AddPaper("A5", 148000, 210000, "");  // 70% of A4 across, 71% down
  data_.SetModelMgr(&model);
  const struct {
    const char* what;
    std::map<std::string, std::string> settings;
    std::u16string want;
  } cases[] = {
      {"QNT, same size", {}, u"A4 100%"},
      {"QNT, another output size", {{"OutputPaperSize", "A5"}}, u"A4 > A5 70%"},
      {"PCL, fitted", {{"PDLKind", "PCL"}, {"OutputPaperSize", "A5"}, {"FitToNewPage", "On"}}, u"70%"},
      {"PCL, fitted to the same size", {{"PDLKind", "PCL"}, {"FitToNewPage", "On"}}, u"100%"},
      {"PCL, not fitted", {{"PDLKind", "PCL"}, {"OutputPaperSize", "A5"}}, u"100%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Settings(c.settings);
    model.current = data_.values;
    CStaticText_ZoomInfo_AdvancePaperSelection text(&context_, &data_, page_->Window(), kBasicTab, "T013", 3);
    text.UpdateFromDspInfo(nullptr);
    EXPECT_EQ(text.GetInfoText(), c.want);
  }
  data_.SetModelMgr(nullptr);
}

TEST_F(ZoomInfoTest, TheFitIsAskedOfThePaperAndTheSizeItGoesOnto) {
  Settings({{"PDLKind", "PCL"}, {"OutputPaperSize", "A5"}});
  auto text = Text();
  text->UpdateFromDspInfo(nullptr);
  data_.values["FitToNewPage"] = "On";
  text->UpdateFromDspInfo(nullptr);
  data_.values["PDLKind"] = "QNT";
  text->UpdateFromDspInfo(nullptr);
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(text->asked, (std::vector<Pair>{{"A4", "A4"}, {"A4", "A5"}, {"A4", "A5"}}));
}

// The library's texts are formats of their own: only the number is put in, other "%" stay, the
// zoom part is cut to nine characters, and missing texts count as empty.
TEST_F(ZoomInfoTest, ResourceTextsAreFilledSafelyAndMayBeMissing) {
  Settings({{"OutputPaperSize", "A5"}});
  data_.strings[13502] = u" %s%x %d%% of the page";
  auto text = Text();
  text->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(text->GetInfoText(), u"A4 > A5 %s%x 71%");  // " of the page" cut
  for (UINT id : {13500u, 13501u, 13502u}) data_.strings.erase(id);
  text->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(text->GetInfoText(), u"A4A5");
  data_.values["MultipleUp"] = "4Up";
  text->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(text->GetInfoText(), u"A4A5");
}

TEST(TextPlaceholdersTest, OnlyTheExpectedPlaceholdersAreFilled) {
  EXPECT_EQ(FillNumber(u" %d%%", 100), u" 100%");
  EXPECT_EQ(FillNumber(u"%d and %d", -3), u"-3 and %d");
  EXPECT_EQ(FillNumber(u"%s %n %", 5), u"%s %n %");
  EXPECT_EQ(FillStrings(u"%s x %s mm", {u"215", u"279"}), u"215 x 279 mm");
  EXPECT_EQ(FillStrings(u"%s %d %s %s", {u"1", u"2"}), u"1 %d 2 %s");
  // "%%" is one "%" in both, and it never starts a placeholder; an insert is not read again.
  EXPECT_EQ(FillStrings(u"Custom (%s x %s) 100%%", {u"215", u"279"}), u"Custom (215 x 279) 100%");
  EXPECT_EQ(FillStrings(u"%%s %s %%", {u"1%%s"}), u"%s 1%%s %");
  EXPECT_EQ(FillStrings(u"50%% %", {}), u"50% %");
}

// A cut never leaves half of a character outside the basic plane.
TEST_F(ZoomInfoTest, CutTextsKeepWholeCharacters) {
  Settings({});
  data_.strings[13502] = u" %d%%xyz\U0001F5A8";  // the printer sign starts at the ninth unit
  auto text = Text();
  text->UpdateFromDspInfo(nullptr);
  EXPECT_EQ(text->GetInfoText(), u"A4 100%xyz");

  data_.features["PaperSize"].options.back().second = std::u16string(254, u'w') + u"\U0001F5A8";
  CDspInfo_PaperSize info(&data_, nullptr);
  info.BindFeature("PaperSize");
  EXPECT_EQ(info.GetOptionDisplayName(info.GetCount() - 1), std::u16string(254, u'w'));
}

TEST_F(ZoomInfoTest, TheTooltipShowsTheTextOnTheQntPaperPagesOnly) {
  Settings({{"OutputPaperSize", "A5"}});
  data_.values["pfsst_UseToolTip"] = "Off";
  auto basic = Text(kBasicTab);
  auto dialog = Text(kDialog);
  EXPECT_TRUE(basic->IsToolTipEnabled());
  EXPECT_FALSE(dialog->IsToolTipEnabled());
  data_.values["PDLKind"] = "PCL";
  EXPECT_FALSE(basic->IsToolTipEnabled());
  data_.values["pfsst_UseToolTip"] = "On";
  EXPECT_TRUE(dialog->IsToolTipEnabled());

  data_.values["PDLKind"] = "QNT";
  basic->UpdateFromDspInfo(nullptr);
  NMTTDISPINFOW tip{};
  CMsgInfo message(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&tip), page_->Window());
  basic->OnGetToolTipText(&message);
  ASSERT_NE(tip.lpszText, nullptr);
  EXPECT_EQ(std::u16string(tip.lpszText), u"A4 > A5 71%");
}

TEST_F(ZoomInfoTest, TheCustomEntryShowsTheCustomSizeInWholeMillimetres) {
  CDspInfo_PaperSize info(&data_, nullptr);
  info.BindFeature("PaperSize");
  unsigned custom = 0;
  while (custom < info.GetCount() && info.GetOptionName(custom) != "SpecifySize") ++custom;
  ASSERT_LT(custom, info.GetCount());
  data_.values["CustomPageWidth"] = "2159";
  data_.values["CustomPageLength"] = "2794";
  EXPECT_EQ(info.GetOptionDisplayName(custom), u"215 x 279 mm");
  EXPECT_EQ(info.GetOptionDisplayName(0), u"A4 (210 x 297 mm)");
  data_.values.erase("CustomPageLength");
  EXPECT_EQ(info.GetOptionDisplayName(custom), u"215 x 0 mm");

  // A description text with more placeholders, or longer than an entry may be.
  data_.features["PaperSize"].options.back().second = u"%s x %s %s %d mm " + std::u16string(300, u'w');
  CDspInfo_PaperSize longer(&data_, nullptr);
  longer.BindFeature("PaperSize");
  const std::u16string& text = longer.GetOptionDisplayName(custom);
  EXPECT_EQ(text.size(), 255u);
  EXPECT_EQ(text.substr(0, 18), u"215 x 0 %s %d mm w");
}

TEST_F(ZoomInfoTest, ThePaperSizeListBindsItsOwnDisplayInfo) {
  page_->Add(u"ComboBox", kCombo, u"");
  data_.values = {{"PaperSize", "A4"}};
  CComboBox_PaperSize combo(&context_, &data_, page_->Window(), kCombo7);
  EXPECT_TRUE(combo.Initialize(nullptr));
  EXPECT_NE(dynamic_cast<CDspInfo_PaperSize*>(combo.GetDspInfo()), nullptr);
  EXPECT_TRUE(combo.Initialize(nullptr));

  data_.features.erase("PaperSize");
  CComboBox_PaperSize missing(&context_, &data_, page_->Window(), kCombo7);
  EXPECT_FALSE(missing.Initialize(nullptr));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page_->Window(), kCombo)));
}

}  // namespace
}  // namespace Qvpf
