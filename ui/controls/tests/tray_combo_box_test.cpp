// The tray list: the valid trays it numbers by, the numbers of listed trays, the column texts, the
// feed icons and the padded tip.
#include "ui/controls/tray_combo_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/testing/machine_fixture.h"
#include "ui/controls/tests/tray_data.h"

namespace Qvpf {
namespace {

class CSequenceData : public test::CTrayData {
 public:
  std::vector<std::string> sequence;
  bool evaluates = true;
  std::string storedInstead;  // what the model keeps of "ValidTray", when the test says so
  bool replaceStored = false;

  HRESULT EvaluateMacro(const std::string& macro, const std::string& feature,
                        std::vector<std::string>& options) override {
    if (macro != "@CM_InputBin_ADCSequence" || feature != "InputBin" || !evaluates) return E_FAIL;
    options = sequence;
    return S_OK;
  }
  HRESULT SetValue(const std::string& feature, const std::string& option) override {
    return CTrayData::SetValue(feature, feature == "ValidTray" && replaceStored ? storedInstead : option);
  }
};

class CTestTrayBox : public CComboBox_InputBinAndPaperInfo {
 public:
  using CComboBox_InputBinAndPaperInfo::CComboBox_InputBinAndPaperInfo;
  std::vector<std::string> hidden;
  std::vector<std::string> HiddenBins() override { return hidden; }
};

class TrayComboBoxTest : public qv::test::MachineTest {
 protected:
  std::unique_ptr<CTestTrayBox> Box(std::vector<DspOptionEntry> bins, std::vector<std::string> hidden = {},
                                    int autoEntry = 1, const char* layout = "CMB_D066_InputBin") {
    auto box = std::make_unique<CTestTrayBox>(nullptr, &data_, nullptr, layout, autoEntry);
    box->hidden = std::move(hidden);
    box->SetDspInfo(std::make_unique<test::CFixedBins>(&data_, std::move(bins)));
    box->LoadValidTrays();
    return box;
  }
  static std::vector<int> Numbers(CTestTrayBox& box, unsigned listed) {
    std::vector<int> numbers;
    for (unsigned i = 0; i < listed; ++i) numbers.push_back(box.TrayNumberOf(i));
    return numbers;
  }

  CSequenceData data_;
};

DspOptionEntry Bin(const char* name, int state = 0) { return {name, std::u16string(name, name + std::strlen(name)), state}; }

TEST_F(TrayComboBoxTest, ValidTraysAreTheSequenceLessHiddenBinsAsTheModelKeepsThem) {
  data_.sequence = {"Tray1", "Tray2", "Tray3"};
  auto box = Box({Bin("Auto"), Bin("Tray1"), Bin("Tray2", 7), Bin("Tray3")}, {"Tray2"});
  EXPECT_EQ(data_.values["ValidTray"], "Tray1#Tray3#");
  EXPECT_EQ(box->ValidTrays(), (std::vector<std::string>{"Tray1", "Tray3"}));

  struct Case {
    const char* name;
    bool evaluates;
    const char* stored;
    std::vector<std::string> trays;
  };
  const Case cases[] = {
      {"a macro that evaluates to nothing", false, nullptr, {}},
      {"a value without '#'", true, "Tray2", {"Tray2"}},
      {"empty parts", true, "##Tray1###Tray3", {"Tray1", "Tray3"}},
      {"a value naming no option", true, "Drawer9#", {"Drawer9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.evaluates = c.evaluates;
    data_.replaceStored = c.stored != nullptr;
    data_.storedInstead = c.stored ? c.stored : "";
    auto other = Box({Bin("Auto"), Bin("Tray1"), Bin("Tray2"), Bin("Tray3")});
    EXPECT_EQ(other->ValidTrays(), c.trays);
    // A listed tray the valid trays do not name has no number.
    EXPECT_EQ(other->TrayNumberOf(1), c.trays.size() > 0 && c.trays[0] == "Tray1" ? 1 : 0);
  }
}

TEST_F(TrayComboBoxTest, TrayNumbersFollowTheValidTraysAndMoveUpAfterTheBypassTray) {
  struct Case {
    const char* name;
    std::vector<DspOptionEntry> bins;
    std::vector<std::string> hidden;
    std::vector<int> numbers;  // by listed position
  };
  const Case cases[] = {
      {"no bypass tray", {Bin("Auto"), Bin("Tray1"), Bin("Tray2"), Bin("Tray3")}, {}, {0, 1, 2, 3}},
      {"the bypass tray second",
       {Bin("Auto"), Bin("Tray1"), Bin("Bypass"), Bin("Tray2"), Bin("Tray3")},
       {},
       {0, 1, 0, 3, 4}},
      {"a hidden tray", {Bin("Auto"), Bin("Tray1", 7), Bin("Tray2"), Bin("Tray3")}, {"Tray1"}, {0, 1, 2}},
      {"a hidden bin before the bypass tray",
       {Bin("Auto"), Bin("Auto_Type_Color"), Bin("Tray1", 7), Bin("Bypass"), Bin("Tray2")},
       {"Tray1"},
       {0, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    data_.sequence = {"Tray1", "Tray2", "Tray3"};
    auto box = Box(c.bins, c.hidden);
    EXPECT_EQ(Numbers(*box, static_cast<unsigned>(c.numbers.size())), c.numbers);
  }
}

TEST_F(TrayComboBoxTest, ColumnsHoldEachTraysPaper) {
  data_.sequence = {"Tray1", "Tray2"};
  data_.values = {{"PaperType", "Plain"},         {"PaperColor", "Blue"},          {"PDLKind", "QNT"},
                  {"BypassPaperType", "Plain"},   {"PaperSize_Tray1", "A4"},       {"PaperDirection_Tray1", "LEF"},
                  {"pfsst_FeedDirection", "FB"},  {"PaperType_Tray1", "OHP"},      {"PaperColor_Tray1", "White"},
                  {"PaperSize_Tray2", "*Size:210000,297000"}, {"PaperType_Tray2", "Tab2"}, {"NumberInSequence", "4"}};
  data_.features["OHPPaperTypeDisplayName"] = {u"Transparency", {}, {}};
  const std::vector<DspOptionEntry> bins = {Bin("Auto"), Bin("Tray1"), Bin("Bypass"), Bin("Tray2"),
                                            Bin("Interposer"), Bin("Tray9")};
  auto box = Box(bins);
  box->BuildTrayColumns();
  ASSERT_NE(box->TrayInfo("Auto"), nullptr);
  EXPECT_EQ(box->TrayInfo("Auto")->type, u"Plain");
  EXPECT_EQ(box->TrayInfo("Auto")->colour, u"Blue");
  ASSERT_NE(box->TrayInfo("Tray1"), nullptr);
  EXPECT_EQ(box->TrayInfo("Tray1")->size, u"A4 Base Short Edge");
  EXPECT_EQ(box->TrayInfo("Tray1")->type, u"Transparency");
  EXPECT_EQ(box->TrayInfo("Tray1")->colour, u"White");
  ASSERT_NE(box->TrayInfo("Bypass"), nullptr);
  EXPECT_EQ(box->TrayInfo("Bypass")->type, u"Plain Bypass");
  ASSERT_NE(box->TrayInfo("Tray2"), nullptr);  // tray 3 after the bypass tray
  EXPECT_EQ(box->TrayInfo("Tray2")->size, u"");
  EXPECT_EQ(box->TrayInfo("Tray2")->type, u"");
  data_.values["PaperSize_Tray3"] = "*Size:210000,297000";
  data_.values["PaperType_Tray3"] = "Tab2";
  box->BuildTrayColumns();
  EXPECT_EQ(box->TrayInfo("Tray2")->size, u"210x297mm");
  EXPECT_EQ(box->TrayInfo("Tray2")->type, u"Tab 2(4)");
  ASSERT_NE(box->TrayInfo("Interposer"), nullptr);
  EXPECT_EQ(box->TrayInfo("Interposer")->type, u"");
  EXPECT_EQ(box->TrayInfo("Tray9"), nullptr) << "a tray without a number has no columns";

  auto transparencies = Box(bins, {}, 0, "CMB_D009_OHPPaperTray");
  transparencies->BuildTrayColumns();
  EXPECT_EQ(transparencies->TrayInfo("Auto"), nullptr);
  data_.values["PDLKind"] = "PS";
  data_.values["InputBin"] = "Tray1";
  data_.values["OHPPaperType"] = "Clear";
  transparencies->BuildTrayColumns();
  EXPECT_EQ(transparencies->TrayInfo("Bypass")->type, u"Clear Film");
}

TEST_F(TrayComboBoxTest, FeedIconsFollowTheDirectionAndTheFeed) {
  EXPECT_EQ(CComboBox_InputBinAndPaperInfo::FeedIconId("LEF", "FB"), 22720u);
  EXPECT_EQ(CComboBox_InputBinAndPaperInfo::FeedIconId("LEF", "LR"), 22721u);
  EXPECT_EQ(CComboBox_InputBinAndPaperInfo::FeedIconId("SEF", "FB"), 22721u);
  EXPECT_EQ(CComboBox_InputBinAndPaperInfo::FeedIconId("SEF", ""), 22720u);
  EXPECT_EQ(CComboBox_InputBinAndPaperInfo::FeedIconId("Rotated", "FB"), 0u);
}

TEST_F(TrayComboBoxTest, TipColumnsArePaddedWithRoundedSpaces) {
  struct Case {
    int text, column, space;
    std::size_t spaces;
  };
  const Case cases[] = {{10, 30, 4, 5}, {10, 31, 4, 5}, {10, 32, 4, 6}, {10, 30, 0, 0}, {40, 30, 4, 0}, {30, 30, 4, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << "/" << c.column << "/" << c.space);
    EXPECT_EQ(CComboBox_InputBinAndPaperInfo::PadToColumn(u"A4", c.text, c.column, c.space),
              u"A4" + std::u16string(c.spaces, u' '));
  }
}

}  // namespace
}  // namespace Qvpf
