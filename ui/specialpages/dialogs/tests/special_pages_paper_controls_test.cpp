// The special pages' paper controls over the sample printer: the custom size's text, the "NoChange"
// entry of multi-edit, the "Both" covers' copies, the defaults buttons and the paper summaries.
#include "ui/specialpages/dialogs/special_pages_paper_controls.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/constraints/cst_message_creator.h"
#include "platform/base/utf.h"
#include "platform/user/recorder.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/specialpages/dialogs/tests/special_pages_dialog_fixture.h"

namespace Qvpf {
namespace {

TEST(FillTwoTextsTest, OnlyTheFirstTwoTextPlaceholdersAreFilled) {
  struct Case {
    const char16_t* format;
    const char16_t* shown;
  };
  // Only "%s" takes a text: in "%d%n %s" the first two conversions stay as written and 210 goes to
  // the "%s" behind them. Once both texts are used, a third "%s" stays too, and a lone "%" at the
  // end must not be read past.
  const Case cases[] = {
      {u"Custom (%s x %s mm)", u"Custom (210 x 297 mm)"},
      {u"%d%n %s", u"%d%n 210"},
      {u"%s %s %s %%s", u"210 297 %s %%s"},
      {u"100% custom", u"100% custom"},
      {u"%", u"%"},
      {u"%s%s", u"210297"},
  };
  for (const auto& c : cases) EXPECT_EQ(FillTwoTexts(c.format, u"210", u"297"), c.shown) << qv::Utf16ToUtf8(c.format);
  // A filled text is not read again.
  EXPECT_EQ(FillTwoTexts(u"%s and %s", u"%s", u"x"), u"%s and x");
}

// The inserts differ in their page alone, so the two of a multi-edit share the same paper.
std::unique_ptr<CSPElement> Insert(int page) {
  return std::make_unique<CSP_InsertElement>("After", "A4", "White", "Plain", "Off", "Millimeter", 1, page, 0, 0);
}

class SPPaperControlsTest : public test::SPDialogFixture {
 protected:
  // Two inserts selected for an edit: the list's multi-edit.
  void EditTwoInserts() {
    // The list is the one the fixture clears before and after each case, so these inserts don't
    // reach the next test. Both must be selected before the dialog is opened on them.
    list_->Append(Insert(2));
    list_->Append(Insert(5));
    for (const auto& element : list_->Elements()) element->SetState(kSPStateSelected);
    const int edit = 4;
    list_->SetOpenDialog(&edit);
  }
};

TEST_F(SPPaperControlsTest, TheCustomSizeShowsItsOwnCoversMillimetres) {
  // Sizes are stored in tenths of a millimetre and shown in whole ones, cut and not rounded: 2100
  // shows as 210, while 1489 shows as 148. The four values differ enough to reveal a cover that
  // reads the other's settings.
  ASSERT_EQ(data_.SetCurrentOptionInt("SPCustomPageWidth", 2100), S_OK);
  ASSERT_EQ(data_.SetCurrentOptionInt("SPCustomPageLength", 2970), S_OK);
  ASSERT_EQ(data_.SetCurrentOptionInt("SPCustomPageWidth2nd", 1489), S_OK);
  ASSERT_EQ(data_.SetCurrentOptionInt("SPCustomPageLength2nd", 2100), S_OK);
  for (const auto& [feature, shown] : {std::pair<const char*, const char16_t*>{"SPPaperSize", u"Custom (210 x 297 mm)"},
                                       {"SPPaperSize2nd", u"Custom (148 x 210 mm)"}}) {
    SCOPED_TRACE(feature);
    CDspInfo_SPPaper info(&data_, nullptr);
    ASSERT_TRUE(info.BindFeature(feature));
    // The count stands for "not found", so the assertion after the loop stops the test before an
    // index past the end is used.
    unsigned custom = info.GetCount();
    for (unsigned i = 0; i < info.GetCount(); ++i)
      if (info.GetOptionName(i) == "SpecifySize") custom = i;
    ASSERT_LT(custom, info.GetCount());
    EXPECT_EQ(info.GetOptionDisplayName(custom), shown);
    // An ordinary paper keeps its plain name; only the custom entry is built from the stored size.
    EXPECT_EQ(info.GetOptionDisplayName(0), u"A4");
  }
}

TEST_F(SPPaperControlsTest, TheNoChangeEntryKeepsThePaperAndRaisesItsSetting) {
  Set("SPPaperSize", "A3");
  Set("SPPaperSizeNoChange", "On");
  CDspInfo_NoChange info(&data_, nullptr);
  // The kept entry is put in front of the printer's papers, which moves each of them up by one:
  // A4, at index 0 in a plain paper list, is at index 1 here.
  ASSERT_TRUE(info.BindFeature("SPPaperSize"));
  EXPECT_EQ(info.GetNoChangeFeature(), "SPPaperSizeNoChange");
  ASSERT_GT(info.GetCount(), 2u);
  EXPECT_EQ(info.GetOptionName(0), "NoChange");
  EXPECT_EQ(info.GetOptionDisplayName(0), u"(Each Keeps Its Own)");
  // The raised setting wins over the stored paper: A3 is still the value, yet entry 0 is the
  // current one.
  info.LoadValue();
  EXPECT_EQ(info.GetCurrentIndex(), 0u);
  // Committing the entry while kept changes nothing.
  EXPECT_FALSE(info.StoreValue());
  EXPECT_EQ(Get("SPPaperSize"), "A3");

  // Another paper lowers the setting and changes the paper through the rules.
  ASSERT_TRUE(info.SelectIndex(nullptr, 1));
  EXPECT_EQ(Get("SPPaperSizeNoChange"), "Off");
  EXPECT_EQ(Get("SPPaperSize"), "A4");
  info.LoadValue();
  EXPECT_EQ(info.GetOptionName(info.GetCurrentIndex()), "A4");
  EXPECT_FALSE(info.SelectIndex(nullptr, 1)) << "the current entry again";
  // The entry again raises it and leaves the paper.
  ASSERT_TRUE(info.SelectIndex(nullptr, 0));
  EXPECT_EQ(Get("SPPaperSizeNoChange"), "On");
  EXPECT_EQ(Get("SPPaperSize"), "A4");
}

TEST_F(SPPaperControlsTest, SwitchingToBothGivesTheBackCoverTheFrontPaperSilently) {
  // Front and back start with different papers, so that each value found on the back cover
  // afterwards can only have come from the copy.
  Set("CoverOptions", "BothDifferent");
  Set("SPPaperSize", "A3");
  Set("SPPaperColor", "Blue");
  Set("SPTray8Inserter", "On");
  Set("SPPaperSize2nd", "Letter");
  Set("SPPaperColor2nd", "Yellow");
  CCstHandler_CoverOptions hook(data_.GetCstHandler(), &data_);
  EXPECT_TRUE(hook.IsSwitchToBoth("CoverOptions", "Both"));
  EXPECT_FALSE(hook.IsSwitchToBoth("CoverOptions", "BothDifferent"));
  EXPECT_FALSE(hook.IsSwitchToBoth("SPPaperSize", "Both"));
  // The creator gives the change a way to show messages, which makes the empty recorder below a
  // real check that the copy is silent.
  CCstMessageCreator creator(&data_, StringResourceLibrary(&data_), nullptr);
  ASSERT_TRUE(data_.ChangeOption("CoverOptions", "Both", &hook, &creator));
  EXPECT_EQ(Get("CoverOptions"), "Both");
  EXPECT_EQ(Get("SPPaperSize2nd"), "A3");
  EXPECT_EQ(Get("SPPaperColor2nd"), "Blue");
  EXPECT_EQ(Get("SPTray8Inserter2nd"), "On");
  EXPECT_TRUE(qv::user::Recorder::Calls().empty()) << "no message";
  // From "None" nothing is copied.
  Set("CoverOptions", "None");
  // The first switch left A3 on the back cover. Without a different paper here, a wrong second
  // copy would go unseen.
  Set("SPPaperSize2nd", "Letter");
  ASSERT_TRUE(data_.ChangeOption("CoverOptions", "Both", &hook, &creator));
  EXPECT_EQ(Get("SPPaperSize2nd"), "Letter");
}

// The back cover's defaults button copies back to front under "Both", by either spelling of its
// name; the front's the other way; in multi-edit each paper is kept again.
TEST_F(SPPaperControlsTest, TheDefaultsButtonsCopyTheirCoverOrKeepEachPagesPaper) {
  // The sizes are those expected after the reset, which starts from A3 in front and Letter at the
  // back. Equal sizes mean a copy took place; the D035 button makes none, even under "Both".
  struct Case {
    const char* button;
    const char* size;
    const char* size2nd;
  };
  const Case cases[] = {
      {"BTN_D039_Defaults", "A3", "A3"},
      {"BTN_D039_Defaults2nd", "Letter", "Letter"},
      {"BTN_D039_Defaults_2nd", "Letter", "Letter"},
      {"BTN_D035_Defaults", "A3", "Letter"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    // Each round sets all three values again, because the button before it may have overwritten
    // one of the covers.
    Set("CoverOptions", "Both");
    Set("SPPaperSize", "A3");
    Set("SPPaperSize2nd", "Letter");
    // Over a dialog without paper settings, so that only the copy moves them.
    CButton_DefaultSPPaper button(&context_, &data_, nullptr, c.button, "DLG_D059_TrimmerSquareFold", 0);
    EXPECT_EQ(button.ResetToDefault(), 1);
    EXPECT_EQ(Get("SPPaperSize"), c.size);
    EXPECT_EQ(Get("SPPaperSize2nd"), c.size2nd);
  }
  // The multi-edit begins only after the loop, so the cover buttons above are tested without it.
  EditTwoInserts();
  // Lowered first, so that an "On" below can only come from the reset.
  for (const char* kept : {"SPPaperSizeNoChange", "SPPaperColorNoChange", "ExceptionDuplexNoChange"})
    Set(kept, "Off");
  CButton_DefaultSPPaper(&context_, &data_, nullptr, "BTN_D037_Defaults", "DLG_D037_AddExceptions", 0).ResetToDefault();
  EXPECT_EQ(Get("SPPaperSizeNoChange"), "On");
  EXPECT_EQ(Get("SPPaperColorNoChange"), "On");
  EXPECT_EQ(Get("ExceptionDuplexNoChange"), "On");
}

TEST_F(SPPaperControlsTest, ASummaryShowsThePaperOrTheInserterButTheExceptionsNeverTheInserter) {
  Set("SPPaperSize", "A4");
  Set("SPTray8Inserter", "On");
  // This setting decides whether the inserter may replace the paper: with "False" and the inserter
  // on, the summary is the inserter's name alone, although A4 is set.
  Set("IsOpenAddExceptionsDialog", "False");
  const std::u16string paper = u"Special Pages Paper Size: A4\r\nSpecial Pages Paper Colour: Not Specified\r\n"
                               u"Special Pages Paper Type: Plain Paper\r\n";
  CEditBox_SPPaperSummary inserts(&context_, &data_, nullptr, "EDT_D036_InsertPaperSummary");
  std::u16string inserter;
  ASSERT_TRUE(data_.GetFeatureDisplayName("SPTray8Inserter", inserter));
  EXPECT_EQ(inserts.SummaryText(), inserter);
  // The inserter stays on from above, so the paper lines show that the exceptions' summary passes
  // over it.
  Set("IsOpenAddExceptionsDialog", "True");
  CEditBox_SPPaperSummary exceptions(&context_, &data_, nullptr, "EDT_D037_ExceptionPaperSummary");
  EXPECT_EQ(exceptions.SummaryText(), paper);
  // Kept values have no line; nothing left shows the kept text.
  Set("SPPaperColorNoChange", "On");
  // The text is made anew from the settings at each call, so the same object now leaves out the
  // colour line without being refreshed.
  EXPECT_EQ(exceptions.SummaryText(),
            u"Special Pages Paper Size: A4\r\nSpecial Pages Paper Type: Plain Paper\r\n");
  // With the colour already kept, these two complete the three, and no paper line remains.
  Set("SPPaperSizeNoChange", "On");
  Set("SPPaperTypeNoChange", "On");
  EXPECT_EQ(exceptions.SummaryText(), u"(Each Keeps Its Own)");
}

}  // namespace
}  // namespace Qvpf
