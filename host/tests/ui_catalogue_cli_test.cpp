// qvhost ui catalogue: the class a layout name gets from the control factory, as a user asks for it.
#include <gtest/gtest.h>

#include <string>

#include "host/tests/qvhost_runner.h"

namespace {

using UiCatalogueCliTest = qvhost::test::CliTest;

TEST_F(UiCatalogueCliTest, NamesGetTheirClassExtrasOrTheGenericPath) {
  const auto shown = Run({"ui", "catalogue", "BTN_T005_Defaults", "BTN_D036_InsertSelectPaper", "CMB_D009_OHPPaperTray",
                          "SPN_D078_CreepSize", "cmb_D001_AccountingSystem", "MN_InsertSelectPaper", "MN_SelectPaper",
                          "BMP_D010_MixBitmap"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out,
            "BTN_T005_Defaults: CButton_PrintPosition_Default (page creator 8)\n"
            "BTN_D036_InsertSelectPaper: CButton_SPSelectPaper (page creator 22; target layout (the page's own "
            "layout), summary layout \"EDT_D036_InsertPaperSummary\")\n"
            "CMB_D009_OHPPaperTray: CComboBox_InputBinAndPaperInfo (page creator 50; Auto-entry flag 0)\n"
            "SPN_D078_CreepSize: CSpinEditBox_Decimal (page creator 55; decimal places 2, scale factor 100, unit "
            "conversion on)\n"
            "cmb_D001_AccountingSystem: not named; the generic control or menu entry of its layout type\n"
            "MN_InsertSelectPaper: CMenu_SPSelectPaper (named menu, layout type 24)\n"
            "MN_SelectPaper: not named; the generic control or menu entry of its layout type\n"
            "BMP_D010_MixBitmap: by the current settings (page creator 5; CBitmapCtrl_MixBitmap_Second when "
            "\"pfsst_MixSizeSettingPattern\" is \"Second\", else CBitmapCtrl_MixBitmap_QNT when \"PDLKind\" is "
            "\"QNT\", else CBitmapCtrl_MixBitmap)\n");
}

TEST_F(UiCatalogueCliTest, WholeTableListsEveryNameInChainOrder) {
  const auto shown = Run({"ui", "catalogue"});
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.rfind("named controls (362 names, 55 page creators in chain order)\n"
                            "  1\tCMB_D001_AccountingSystem\tCComboBox_AccountingSystem\n",
                            0),
            0u)
      << shown.out.substr(0, 300);
  EXPECT_NE(shown.out.find("  16\tCMB_D018_SaveSettingName\tCEditComboBox_Favorite_PS\tthe control context's two "
                           "objects; without a control context the generic control\n"),
            std::string::npos);
  EXPECT_NE(shown.out.find("\n  55\tSPN_D078_CreepMarginSize\tCSpinEditBox_CreepMarginSize\tdecimal places 0, scale "
                           "factor 10, unit conversion on\nnamed menus (31 names)\n"),
            std::string::npos);
  EXPECT_NE(shown.out.find("  25\tMI_DeleteWatermark\tCMenuAction_DelWM\n"), std::string::npos);
}

}  // namespace
