#include "framework/description/model/device_job_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/constraints/tests/fake_data_mgr.h"
#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/kernel/codepage.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

class DeviceJobHelpersTest : public qv::test::MachineTest {
 protected:
  // Sets the features of a row; an empty value leaves the feature unreadable.
  void Use(std::initializer_list<std::pair<const char*, const char*>> values) {
    manager_.current.clear();
    for (const auto& [feature, option] : values) {
      if (*option) manager_.current[feature] = option;
    }
  }
  test::CScriptedModelMgr manager_;
  // The helpers that take the data manager read the same model through it.
  test::CFakeDataMgr data_{manager_, nullptr};
};

TEST_F(DeviceJobHelpersTest, TrayNumberFollowsTheComposition) {
  Use({{"TrayComposition", "4TrayHC"}});
  EXPECT_EQ(MapTrayNumberForComposition(&data_, 3), 5);
  Use({{"TrayComposition", "2Tray"}});
  EXPECT_EQ(MapTrayNumberForComposition(&data_, 3), 3);
  Use({});
  EXPECT_EQ(MapTrayNumberForComposition(&data_, 3), 3);
  EXPECT_EQ(MapTrayNumberForComposition(&data_, 5), 5);
}

TEST_F(DeviceJobHelpersTest, StaplePositionCodes) {
  const struct {
    const char* mixed;
    const char* staple;
    const char* folding;
    const char* one;
    const char* two;
    const char* orientation;
    const char* nup;
    int code;
  } rows[] = {
      {"False", "", "", "", "", "Portrait", "None", 0},
      {"False", "Staple2", "BiFoldAndStapleMultiple", "", "", "Portrait", "None", 11},
      {"True", "Off", "", "", "", "Portrait", "None", 0},
      {"True", "Staple1", "", "P_TL_L_TL", "", "Portrait", "None", 9},
      {"True", "Staple2", "", "", "P_L_L_T", "Portrait", "None", 10},
      {"", "Staple1", "", "P_TL_L_TL", "", "Portrait", "None", 9},  // unreadable counts as mixed
      {"False", "Off", "", "", "", "Portrait", "None", 0},
      {"False", "Staple1", "", "P_TL_L_TL", "", "Portrait", "None", 2},
      {"False", "Staple1", "", "P_TL_L_TL", "", "Landscape", "None", 2},
      {"False", "Staple1", "", "P_TL_L_TR", "", "Portrait", "None", 2},
      {"False", "Staple1", "", "P_TL_L_TR", "", "Landscape", "None", 4},
      {"False", "Staple1", "", "P_BL_L_TL", "", "Portrait", "None", 8},
      {"False", "Staple1", "", "P_BL_L_TL", "", "Landscape", "None", 2},
      {"False", "Staple1", "", "P_TR_L_BR", "", "Portrait", "None", 4},
      {"False", "Staple1", "", "P_TR_L_BR", "", "Landscape", "None", 6},
      {"False", "Staple1", "", "P_other", "", "Portrait", "None", 6},
      {"False", "Staple1", "", "", "", "Landscape", "None", 8},
      {"False", "Staple2", "", "", "P_L_L_T", "Portrait", "None", 1},
      {"False", "Staple2", "", "", "P_L_L_T", "Landscape", "None", 3},
      {"False", "Staple2", "", "", "P_T_L_R", "Portrait", "None", 3},
      {"False", "Staple2", "", "", "P_T_L_R", "Landscape", "None", 5},
      {"False", "Staple2", "", "", "P_B_L_L", "Portrait", "None", 7},
      {"False", "Staple2", "", "", "P_B_L_L", "Landscape", "None", 1},
      {"False", "Staple2", "", "", "", "Portrait", "None", 5},
      {"False", "Staple2", "", "", "", "Landscape", "None", 7},
      {"False", "Saddle", "", "", "P_L_L_T", "Portrait", "None", 12},
      {"False", "Saddle", "", "", "P_L_L_T", "Landscape", "None", 13},
      {"False", "Saddle", "", "", "P_T_L_R", "Portrait", "None", 13},
      {"False", "Saddle", "", "", "P_T_L_R", "Landscape", "None", 14},
      {"False", "Saddle", "", "", "P_B_L_L", "Portrait", "None", 15},
      {"False", "Saddle", "", "", "P_B_L_L", "Landscape", "None", 12},
      {"False", "Saddle", "", "", "", "Portrait", "None", 14},
      {"False", "Saddle", "", "", "", "Landscape", "None", 15},
      // Two pages per sheet turn the sheet: a portrait document staples as landscape.
      {"False", "Staple1", "", "P_TL_L_TR", "", "Portrait", "2Up", 4},
      {"False", "Staple2", "", "", "P_T_L_R", "Landscape", "6Up", 3},
  };
  for (const auto& r : rows) {
    Use({{"EnableMixSizePrint", r.mixed},
         {"StapleInMenu", r.staple},
         {"FoldingType", r.folding},
         {"1Staple", r.one},
         {"2Staple", r.two},
         {"Orientation", r.orientation},
         {"MultipleUp", r.nup}});
    EXPECT_EQ(GetStaplePositionCode(&manager_), r.code)
        << r.mixed << " " << r.staple << " " << r.folding << " " << r.one << " " << r.two << " " << r.orientation << " "
        << r.nup;
  }
}

TEST_F(DeviceJobHelpersTest, PunchPositionCodes) {
  const struct {
    const char* mixed;
    const char* holes;
    const char* two;
    const char* orientation;
    int code;
  } rows[] = {
      {"True", "", "P_L_L_T", "Portrait", 0},        {"True", "2Holes", "P_L_L_T", "Portrait", 5},
      {"True", "None", "P_L_L_T", "Portrait", 0},    {"False", "None", "", "Portrait", 0},
      {"", "2Holes", "P_L_L_T", "Portrait", 1},      {"False", "2Holes", "P_L_L_T", "Landscape", 2},
      {"False", "2Holes", "P_T_L_R", "Portrait", 2}, {"False", "2Holes", "P_T_L_R", "Landscape", 3},
      {"False", "2Holes", "P_B_L_L", "Portrait", 4}, {"False", "2Holes", "P_B_L_L", "Landscape", 1},
      {"False", "2Holes", "", "Portrait", 3},        {"False", "2Holes", "P_x", "Landscape", 4},
  };
  for (const auto& r : rows) {
    Use({{"EnableMixSizePrint", r.mixed},
         {"PunchHoleInMenu", r.holes},
         {"2Staple", r.two},
         {"Orientation", r.orientation},
         {"MultipleUp", "None"}});
    EXPECT_EQ(GetPunchPositionCode(&manager_), r.code) << r.mixed << " " << r.holes << " " << r.two;
  }
}

TEST_F(DeviceJobHelpersTest, FoldingPositionCodes) {
  const struct {
    const char* folding;
    const char* zfold;
    const char* mixed;
    int code;
  } rows[] = {
      {"Off", "", "", 0},
      {"BiFoldSingleInside", "", "", 4},
      {"BiFoldSingleOutside", "Off", "True", 4},
      {"BiFoldMutiple", "", "", 5},
      {"BiFoldMultiple", "", "", 0},  // only the product's own spelling counts
      {"BiFoldAndStapleMultiple", "", "", 5},
      {"CTriFoldSingleInside", "", "", 3},
      {"CTriFoldSingleOutside", "", "", 3},
      {"ZTriFoldSingleInside", "", "", 2},
      {"ZTriFoldSingleOutside", "", "", 2},
      {"", "", "", 0},
      {"Off", "On", "False", 1},
      {"CTriFoldSingleInside", "On", "", 1},
      {"Off", "On", "True", 6},
  };
  for (const auto& r : rows) {
    Use({{"FoldingType", r.folding}, {"ZFoldHalfSheet", r.zfold}, {"EnableMixSizePrint", r.mixed}});
    EXPECT_EQ(GetFoldingPositionCode(&manager_), r.code) << r.folding << " " << r.zfold << " " << r.mixed;
  }
}

TEST_F(DeviceJobHelpersTest, SettingsQuestions) {
  Use({});
  EXPECT_TRUE(IsA3Device(&manager_));
  EXPECT_FALSE(IsHeaderFooterOn(&manager_));
  EXPECT_FALSE(HasWatermarkName(&manager_));
  EXPECT_FALSE(IsWarningDisplayingShow(&manager_));
  std::string name = "unchanged";
  EXPECT_EQ(GetDeviceQueryFeatureName(&data_, name), E_FAIL);
  EXPECT_EQ(name, "unchanged");
  EXPECT_EQ(GetDeviceCodePage(&manager_), GetACP());

  Use({{"pfsst_A3Device", "False"},
       {"HFTimeToPrint", "On"},
       {"wmName", "Draft"},
       {"WarningDisplaying", "Show"},
       {"pfsst_FeatureSet", "MN"}});
  manager_.optionAttributes[{"pfsst_FeatureSet", "MN", "*CodePage:"}] = "932";
  EXPECT_FALSE(IsA3Device(&manager_));
  EXPECT_TRUE(IsHeaderFooterOn(&manager_));
  EXPECT_TRUE(HasWatermarkName(&manager_));
  EXPECT_TRUE(IsWarningDisplayingShow(&manager_));
  EXPECT_TRUE(IsCurrentOptionEqual(&data_, "wmName", "Draft"));
  EXPECT_FALSE(IsCurrentOptionEqual(&data_, "wmName", "draft"));
  EXPECT_FALSE(IsCurrentOptionEqual(&data_, "Missing", ""));
  EXPECT_EQ(GetDeviceQueryFeatureName(&data_, name), S_OK);
  EXPECT_EQ(name, "BiDirectionalCommunication");
  EXPECT_EQ(GetDeviceCodePage(&manager_), 932u);

  for (const char* set : {"QV", "IBG"}) {
    Use({{"pfsst_FeatureSet", set}});
    EXPECT_EQ(GetDeviceQueryFeatureName(&data_, name), S_OK);
    EXPECT_EQ(name, "GetTrayInfomation");
  }
  Use({{"wmName", ""}});
  manager_.current["wmName"] = "";
  EXPECT_FALSE(HasWatermarkName(&manager_));

  manager_.deviceAttributes["*Duplex:"] = "True";
  manager_.deviceAttributes["*Punch:"] = "true";
  EXPECT_TRUE(IsDeviceAttributeTrue(&manager_, "*Duplex:"));
  EXPECT_FALSE(IsDeviceAttributeTrue(&manager_, "*Punch:"));
  EXPECT_FALSE(IsDeviceAttributeTrue(&manager_, "*Missing:"));
}

TEST_F(DeviceJobHelpersTest, NupOrientation) {
  const struct {
    const char* orientation;
    const char* nup;
    const char* expected;
  } rows[] = {{"Portrait", "None", "Portrait"}, {"Landscape", "4Up", "Landscape"}, {"Portrait", "16Up", "Portrait"},
              {"Portrait", "2Up", "Landscape"}, {"Landscape", "6Up", "Portrait"},  {"", "9Up", "Landscape"},
              {"Portrait", "", "Landscape"}};
  for (const auto& r : rows) {
    Use({{"Orientation", r.orientation}, {"MultipleUp", r.nup}});
    std::string name;
    GetNupOrientationName(&manager_, name);
    EXPECT_EQ(name, r.expected) << r.orientation << " " << r.nup;
  }
}

TEST_F(DeviceJobHelpersTest, FeatureOptionBlockStaysInsideTheBlock) {
  const std::string text("Color\0Mono\0Duplex\0On\0\0Never\0Set\0", 33);
  const BYTE* block = reinterpret_cast<const BYTE*>(text.data());
  ApplyFeatureOptionBlock(&manager_, static_cast<DWORD>(text.size()), block);
  using Writes = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(manager_.writes, (Writes{{"Color", "Mono"}, {"Duplex", "On"}}));

  // Texts whose terminator lies beyond the size given are not read.
  const struct {
    DWORD size;
    Writes expected;
  } cuts[] = {
      {0, {}},
      {3, {}},
      {6, {}},
      {10, {}},
      {11, {{"Color", "Mono"}}},
      {18, {{"Color", "Mono"}}},
      {20, {{"Color", "Mono"}}},
      {21, {{"Color", "Mono"}, {"Duplex", "On"}}},
  };
  for (const auto& cut : cuts) {
    manager_.writes.clear();
    std::vector<BYTE> exact(block, block + cut.size);  // the block alone, so a read beyond it is caught
    ApplyFeatureOptionBlock(&manager_, cut.size, exact.data());
    EXPECT_EQ(manager_.writes, cut.expected) << cut.size;
  }
  manager_.writes.clear();
  ApplyFeatureOptionBlock(&manager_, 10, nullptr);
  EXPECT_TRUE(manager_.writes.empty());
}

TEST_F(DeviceJobHelpersTest, SystemMailboxBin) {
  const struct {
    const char* specify;
    const char* method;
    const char* bin;
    const char* option;
    bool applied;
  } rows[] = {
      {"System", "MailBin1", "Auto", "MailBin2", true},     {"System", "Staple", "TopTray", "MailBin2", true},
      {"System", "Staple", "CenterTray", "MailBin3", true}, {"System", "Staple", "Auto", "MailBin2", false},
      {"System", "MailBin2", "Auto", "MailBin2", false},    {"System", "MailBin1", "Auto", "Tray2", false},
      {"User", "MailBin1", "Auto", "MailBin2", false},      {"", "MailBin1", "Auto", "MailBin2", false},
  };
  for (const auto& r : rows) {
    Use({{"SpecifyMailboxBin", r.specify}, {"OutputMethod", r.method}, {"OutputBin", r.bin}});
    manager_.writes.clear();
    EXPECT_EQ(ApplySystemMailboxBin(&manager_, r.option), r.applied) << r.method << " " << r.bin << " " << r.option;
    if (r.applied) {
      EXPECT_EQ(manager_.current["OutputMethod"], r.option);
      std::string bin = r.option;
      bin[3] = 'n';
      EXPECT_EQ(manager_.current["OutputBin"], bin);
    } else {
      EXPECT_TRUE(manager_.writes.empty());
    }
  }
  Use({{"SpecifyMailboxBin", "System"}, {"OutputMethod", "MailBin1"}});
  manager_.refusedWrites = {"OutputBin"};
  EXPECT_FALSE(ApplySystemMailboxBin(&manager_, "MailBin2"));
  Use({{"SpecifyMailboxBin", "System"}, {"OutputMethod", "MailBin1"}});
  manager_.refusedWrites = {"OutputMethod"};
  manager_.writes.clear();
  EXPECT_FALSE(ApplySystemMailboxBin(&manager_, "MailBin2"));
  EXPECT_EQ(manager_.writes.size(), 1u);
}

TEST_F(DeviceJobHelpersTest, BookletSheetSizes) {
  const struct {
    const char* a3;
    const char* country;
    const char* fit;
    const char* paper;
    const char* requested;
    const char* sheet;
  } rows[] = {
      {"True", "49", "On", "A4", "A3", "A4"},   // a pair: the paper itself
      {"True", "49", "On", "A4", "B4", "B4"},   // not a pair: the requested size
      {"False", "49", "On", "A4", "A3", "A3"},  // A3 is no sheet of a small device
      {"True", "49", "On", "A4", "PaperFromTray1", "A4"},
      {"True", "49", "Off", "A5", "Letter", "A5"},  // first column
      {"True", "49", "Off", "Legal", "Letter", "A3"},
      {"False", "49", "Off", "Legal", "Letter", "A4"},
      {"True", "1", "Off", "Legal", "Letter", "Tabloid"},
      {"False", "1", "Off", "Legal", "Letter", "Letter"},
      {"False", "49", "Off", "B5", "A4", "A4"},                 // B5 pairs only on A3 devices
      {"True", "49", "", "Statement", "Tabloid", "Statement"},  // unreadable fit counts as on
  };
  for (const auto& r : rows) {
    machine().SetKnob("locale.LOCALE_ICOUNTRY", r.country);
    Use({{"pfsst_A3Device", r.a3}, {"BookletFitToNewPage", r.fit}});
    std::string sheet;
    EXPECT_TRUE(ChooseBookletSheetSize(&manager_, r.paper, r.requested, sheet));
    EXPECT_EQ(sheet, r.sheet) << r.a3 << " " << r.country << " " << r.fit << " " << r.paper << " " << r.requested;
  }

  Use({});
  EXPECT_TRUE(IsBookletSizePair(&manager_, "Statement", "Tabloid"));
  EXPECT_TRUE(IsBookletSourceSize(&manager_, "B5"));
  manager_.current["pfsst_A3Device"] = "False";
  EXPECT_FALSE(IsBookletSizePair(&manager_, "Statement", "Tabloid"));
  EXPECT_TRUE(IsBookletSizePair(&manager_, "Statement", "Letter"));
  EXPECT_FALSE(IsBookletSourceSize(&manager_, "B5"));
}

TEST_F(DeviceJobHelpersTest, SignatureSizeFallsBackToA4WhereTheDeviceCannotSign) {
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "1");
  Use({{"BookletFitToNewPage", "Off"}});
  std::string sheet;
  manager_.deviceAttributes["*CapSupport_PSSignatureSizeTabloid:"] = "False";
  EXPECT_TRUE(GetSignatureSizeSupport(&manager_, "Legal", "Letter", sheet));
  EXPECT_EQ(sheet, "A4");
  manager_.deviceAttributes["*CapSupport_PSSignatureSizeTabloid:"] = "True";
  EXPECT_TRUE(GetSignatureSizeSupport(&manager_, "Legal", "Letter", sheet));
  EXPECT_EQ(sheet, "Tabloid");
  manager_.deviceAttributes["*CapSupport_PSSignatureSizeLetter:"] = "False";
  EXPECT_TRUE(GetSignatureSizeSupport(&manager_, "Statement", "Letter", sheet));
  EXPECT_EQ(sheet, "A4");
  manager_.deviceAttributes.erase("*CapSupport_PSSignatureSizeLetter:");
  EXPECT_TRUE(GetSignatureSizeSupport(&manager_, "Statement", "Letter", sheet));
  EXPECT_EQ(sheet, "Statement");
}

class PaperNumberTest : public DeviceJobHelpersTest {
 protected:
  void SetUp() override {
    DeviceJobHelpersTest::SetUp();
    manager_.optionLists[{"PaperSize", 0x01}] = {"Letter", "A4", "Postcard", "Custom"};
    manager_.optionLists[{"PaperSize", 0x14}] = {"Common1", "Common2", "Common3"};
    manager_.optionLists[{"PaperSize", 0x08}] = {"Local1", "Local2"};
    manager_.optionAttributes[{"PaperSize", "Letter", "*DdmMap:"}] = "1";
    manager_.optionAttributes[{"PaperSize", "A4", "*DdmMap:"}] = "0x9";
    manager_.optionAttributes[{"PaperSize", "Postcard", "*DdmMap:"}] = "0x2B";
    manager_.optionAttributes[{"PaperSize", "Unlisted", "*DdmMap:"}] = "300";
  }
};

TEST_F(PaperNumberTest, OptionsRoundTripThroughPaperNumbers) {
  const struct {
    const char* option;
    const char* number;
    const char* back;  // the option the number gives back
  } rows[] = {
      {"NotDefined", "0", "NotDefined"}, {"Letter", "1", "Letter"},       {"A4", "9", "A4"},
      {"Postcard", "43", "Postcard"},    {"Common1", "20000", "Common1"}, {"Common3", "20002", "Common3"},
      {"Local1", "10000", "Local1"},     {"Local2", "10001", "Local2"},   {"Custom", "256", "NotDefined"},
      {"Unlisted", "300", "NotDefined"},
  };
  for (const auto& r : rows) {
    std::string number, option;
    GetDmPaperSizeForOption(number, &manager_, r.option);
    EXPECT_EQ(number, r.number) << r.option;
    GetPaperSizeOptionForDmCode(option, &manager_, number);
    EXPECT_EQ(option, r.back) << r.option;
  }
}

TEST_F(PaperNumberTest, PaperNumbersThatNameNoOption) {
  for (const char* text : {"0", "", "abc", "-1", "9x", " 9", "20003", "10002", "4294967296", "7"}) {
    std::string option = "unchanged";
    GetPaperSizeOptionForDmCode(option, &manager_, text);
    EXPECT_EQ(option, "NotDefined") << text;
  }
  // A form position beyond the list falls back to the device papers' maps.
  manager_.optionAttributes[{"PaperSize", "Custom", "*DdmMap:"}] = "20005";
  std::string option;
  GetPaperSizeOptionForDmCode(option, &manager_, "20005");
  EXPECT_EQ(option, "Custom");
}

TEST_F(PaperNumberTest, UnreadableListsGiveZeroAndNotDefined) {
  manager_.optionLists.erase({"PaperSize", 0x14});
  std::string number, option;
  GetDmPaperSizeForOption(number, &manager_, "A4");
  EXPECT_EQ(number, "9");  // found before the missing list is needed
  GetDmPaperSizeForOption(number, &manager_, "Local1");
  EXPECT_EQ(number, "0");
  GetPaperSizeOptionForDmCode(option, &manager_, "20000");
  EXPECT_EQ(option, "NotDefined");
  GetPaperSizeOptionForDmCode(option, &manager_, "10001");
  EXPECT_EQ(option, "Local2");
}

}  // namespace
}  // namespace Qvpf
