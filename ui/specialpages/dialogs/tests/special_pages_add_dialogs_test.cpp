// The special pages' dialogs over the sample printer, opened as the list's buttons open them and
// driven by dialog scripts, or their OK called straight where only its decision matters: what they
// load from the sheet's list, what their OK hands to it, and what the user is told.
#include "ui/specialpages/dialogs/special_pages_add_dialogs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/base/utf.h"
#include "platform/machine/machine.h"
#include "platform/user/dialog_script.h"
#include "platform/user/message_box.h"
#include "platform/user/recorder.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/dsp_base.h"
#include "ui/core/pages/dsp_creator.h"
#include "ui/core/pages/dsp_makers.h"
#include "ui/core/pages/open_dlg_command.h"
#include "ui/specialpages/dialogs/special_pages_paper_controls.h"
#include "ui/specialpages/dialogs/special_pages_size_dialogs.h"
#include "ui/specialpages/dialogs/tests/special_pages_dialog_fixture.h"
#include "ui/specialpages/dialogs/ui_cmd_default_sp.h"
#include "ui/specialpages/special_pages_list_info.h"

namespace Qvpf {
namespace {

std::unique_ptr<CSPElement> Insert(int page, const std::string& size = "Letter", int quantity = 1) {
  return std::make_unique<CSP_InsertElement>(page == 0 ? "Before" : "After", size, "Yellow", "Labels", "Off",
                                             "Millimeter", quantity, page, 0, 0);
}
std::unique_ptr<CSPElement> Exception(int first, int last, const std::string& color = "White") {
  return std::make_unique<CSP_ExceptionElement>("A4", color, "Plain", "DuplexLongEdge", "Millimeter", first, last, 0,
                                                0);
}
std::unique_ptr<CSPElement> Cover(int kind, const std::string& option, const std::string& size,
                                  const std::string& color) {
  return std::make_unique<CSP_CoverElement>(kind, option, size, color, "Thick", kind == kSPKindFrontCover ? "Front" : "Blank",
                                            "Off", "Millimeter", 0, 0);
}

class SPDialogsTest : public test::SPDialogFixture {
 protected:
  void SetUp() override {
    SPDialogFixture::SetUp();
    context_.SetDialogOpener(&opener_);
  }

  void Select(std::size_t index) { list_->Elements()[index]->SetState(kSPStateSelected); }
  // Runs the dialog as the list's buttons do, with the open dialog code; its answer.
  int Open(const std::string& layout, int openCode, const std::string& steps) {
    list_->SetOpenDialog(&openCode);
    qv::Machine::Current().SetKnob(qv::user::kDialogScript, steps);
    ActionDialog request;
    request.layout = layout;
    const int answer = opener_.OpenActionDialog(&context_, &data_, request);
    const int none = 0;
    list_->SetOpenDialog(&none);
    return answer;
  }
  // Runs the dialog alone, without the opener's copy of the settings, whose Cancel would put back
  // what the dialog loaded; its answer.
  int Show(const std::string& layout, int openCode, const std::string& steps) {
    list_->SetOpenDialog(&openCode);
    qv::Machine::Current().SetKnob(qv::user::kDialogScript, steps);
    const int answer = static_cast<int>(Make(layout)->Open());
    const int none = 0;
    list_->SetOpenDialog(&none);
    return answer;
  }
  std::unique_ptr<CDspDlg> Make(const std::string& layout) {
    return CDspCreator().CreateDlg(&context_, &data_, true, layout);
  }
  // The window of a layout item as the dialog ended, as the window dump shows it.
  std::string ItemAtEnd(const std::string& item) {
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == kControlRecordCall && call.texts.size() == 6 && qv::Utf16ToUtf8(call.texts[1]) == item)
        return qv::Utf16ToUtf8(call.texts[5]);
    return "no record of " + item;
  }
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && !call.texts.empty()) texts.push_back(qv::Utf16ToUtf8(call.texts[0]));
    return texts;
  }
  std::string Pages() {
    std::string pages;
    for (const auto& element : list_->Elements())
      pages += std::to_string(element->GetKind()) + ":" + std::to_string(element->GetPage()) + " ";
    return pages;
  }

  CDspDialogOpener opener_;
};

TEST_F(SPDialogsTest, EachDialogNameGetsItsOwnClass) {
  const std::pair<const char*, const std::type_info*> dialogs[] = {
      {"DLG_D035_AddCovers", &typeid(CDlgAddCovers)},
      {"DLG_D036_AddInserts", &typeid(CDlgAddInserts)},
      {"DLG_D037_AddExceptions", &typeid(CDlgAddExceptions)},
      {"DLG_D034_SpecifyPaperSize", &typeid(CDlgSpecifyPaperSize)},
      {"D032_InstallableOptions", &typeid(CDspDlg)},
      {"DLG_D045_SpecialPages", &typeid(CDlgSepcialPage)},
      {"DLG_D040_SPSpecifyPaperSize", &typeid(CDlgSPSpecifyPaperSize)},
      {"DLG_D040_SPSpecifyPaperSize2nd", &typeid(CDlgSPSpecifyPaperSize2nd)},
  };
  for (const auto& [name, type] : dialogs) {
    SCOPED_TRACE(name);
    auto dialog = Make(name);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(typeid(*dialog), *type);
  }
}

TEST_F(SPDialogsTest, AddInsertsTypedThroughTheDialogReachTheList) {
  EXPECT_EQ(Open("DLG_D036_AddInserts", 2, "type:#1632=3, 7;type:#1634=2;ok"), IDOK);
  EXPECT_EQ(Pages(), "3:3 3:7 ");
  EXPECT_EQ(list_->Elements()[0]->GetQuantity(), 2);
  EXPECT_EQ(Get("IsOpenAddInsertsDialog"), "False");
  // The list's value is stored, so the sheet keeps what the dialog added.
  CSP_ListViewDisplayInfo stored;
  stored.LoadFromSettings(&data_);
  EXPECT_EQ(stored.Elements().size(), 2u);
}

// A refused page text is shown by the edit with the pair of its fault; the dialog stays and the
// list is untouched.
TEST_F(SPDialogsTest, ABadPageTextKeepsTheDialogWithItsMessage) {
  struct Case {
    const char* pages;
    const char* message;
  };
  const Case cases[] = {
      {"5-3", "A range of Insert After Pages ends before it starts."},
      {"-3 7-", "A group of Insert After Pages has more than one open end: separate them by a comma."},
      {"1000", "The page numbers for Insert After Pages are not valid or out of range."},
      {"18446744073709551617", "The page numbers for Insert After Pages are not valid or out of range."},
      {"abc", "The page numbers for Insert After Pages are not valid or out of range."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pages);
    qv::user::Recorder::Clear();
    EXPECT_EQ(Open("DLG_D036_AddInserts", 2, std::string("type:#1632=") + c.pages + ";ok"), IDCANCEL);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
    EXPECT_FALSE(list_->IsNotEmpty());
  }
}

// More than 250 inserts: message 90 names the page list, the flag is down although the dialog stays,
// and the list is as it was.
TEST_F(SPDialogsTest, TooManyInsertsBringMessage90AndKeepTheDialog) {
  list_->Append(Insert(1));
  Set("InsertOptions", "After");
  ASSERT_EQ(SetTextValue(&data_, "InsertPages", u"2-251"), S_OK);
  Set("IsOpenAddInsertsDialog", "True");
  auto dialog = Make("DLG_D036_AddInserts");
  ASSERT_NE(dialog, nullptr);
  dialog->OnOK(nullptr);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"The pages of Insert After Pages cannot be added: the list "
                                                     "keeps at most 250 of a kind, within its highest page."});
  EXPECT_EQ(Get("IsOpenAddInsertsDialog"), "False");
  EXPECT_EQ(list_->Elements().size(), 1u);

  // 250 in all is still taken.
  qv::user::Recorder::Clear();
  ASSERT_EQ(SetTextValue(&data_, "InsertPages", u"2-250"), S_OK);
  dialog->OnOK(nullptr);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(list_->CountInserts(), 250);
}

// Exceptions show the message only for too many exceptions; covers never refuse.
TEST_F(SPDialogsTest, TooManyExceptionsBringMessage90WithTheExceptionPages) {
  for (int page = 1; page <= 499; page += 2) list_->Append(Exception(page, page, "Blue"));
  Set("SPPaperColor", "White");
  ASSERT_EQ(SetTextValue(&data_, "ExceptionPages", u"2"), S_OK);
  auto dialog = Make("DLG_D037_AddExceptions");
  dialog->OnOK(nullptr);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"The pages of Exception Pages cannot be added: the list keeps at "
                                                     "most 250 of a kind, within its highest page."});
  EXPECT_EQ(list_->Elements().size(), 250u);
  EXPECT_EQ(Get("IsOpenAddExceptionsDialog"), "False");
}

// Other refusals keep the dialog without a word: an edit of exceptions over a selected insert.
TEST_F(SPDialogsTest, ARefusalWithoutItsOwnMessageIsSilent) {
  list_->Append(Insert(3));
  Select(0);
  const int edit = 4;
  list_->SetOpenDialog(&edit);
  ASSERT_EQ(SetTextValue(&data_, "ExceptionPages", u"2"), S_OK);
  Set("IsOpenAddExceptionsDialog", "True");
  Make("DLG_D037_AddExceptions")->OnOK(nullptr);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(Pages(), "3:3 ");
  EXPECT_EQ(Get("IsOpenAddExceptionsDialog"), "False");
}

TEST_F(SPDialogsTest, AddCoversPreloadsBothDifferentCoversIntoTheirOwnSettings) {
  list_->Append(Cover(kSPKindFrontCover, "BothDifferent", "A4", "Blue"));
  list_->Append(Insert(3));
  list_->Append(Cover(kSPKindBackCover, "BothDifferent", "Letter", "Yellow"));
  EXPECT_EQ(Show("DLG_D035_AddCovers", 1, "cancel"), IDCANCEL);
  EXPECT_EQ(Get("CoverOptions"), "BothDifferent");
  EXPECT_EQ(Get("SPPaperSize"), "A4");
  EXPECT_EQ(Get("SPPaperColor"), "Blue");
  EXPECT_EQ(Get("CoverPrintingOptions"), "Front");
  EXPECT_EQ(Get("SPPaperSize2nd"), "Letter");
  EXPECT_EQ(Get("SPPaperColor2nd"), "Yellow");
  EXPECT_EQ(Get("IsOpenAddCoversDialog"), "False");
  EXPECT_EQ(list_->Elements().size(), 3u) << "Cancel leaves the list";
}

TEST_F(SPDialogsTest, OneSelectedElementPreloadsItsSettingsButAnExceptionNotItsPages) {
  list_->Append(Insert(4, "A4", 3));
  list_->Append(Exception(6, 8, "Blue"));
  Select(0);
  Show("DLG_D036_AddInserts", 2, "cancel");
  EXPECT_EQ(Get("SPPaperSize"), "A4");
  EXPECT_EQ(Get("InsertQuantity"), "3");
  EXPECT_EQ(Get("InsertPages"), "4");
  EXPECT_EQ(Get("InsertOptions"), "After");

  list_->Elements()[0]->SetState(0);
  Select(1);
  ASSERT_EQ(SetTextValue(&data_, "ExceptionPages", u"1-2"), S_OK);
  Show("DLG_D037_AddExceptions", 3, "cancel");
  EXPECT_EQ(Get("SPPaperColor"), "Blue");
  EXPECT_EQ(Get("ExceptionPages"), "");
  // Opened to edit it, the exception's own pages come.
  Show("DLG_D037_AddExceptions", 4, "cancel");
  EXPECT_EQ(Get("ExceptionPages"), "6-8");
}

TEST_F(SPDialogsTest, EditingSeveralInsertsShowsTheirPagesAndWhatDiffers) {
  list_->Append(Insert(2, "A4"));
  list_->Append(Insert(5, "A3"));
  list_->Append(Insert(9, "A4"));
  for (std::size_t i = 0; i < 3; ++i) Select(i);
  Show("DLG_D036_AddInserts", 4, "cancel");
  EXPECT_EQ(Get("InsertPages"), "2, 5, 9");
  EXPECT_EQ(Get("SPPaperSizeNoChange"), "On");
  EXPECT_EQ(Get("SPPaperColorNoChange"), "Off");
  EXPECT_EQ(Get("SPPaperSize"), "Letter") << "the size's default";
  EXPECT_EQ(Get("SPPaperColor"), "Yellow");
}

// The inserter is on when every selected insert has it on; an exception selected beside them has
// none and does not count.
TEST_F(SPDialogsTest, EditedInsertsKeepTheInserterWhenEachHasIt) {
  for (int page : {2, 5})
    list_->Append(std::make_unique<CSP_InsertElement>("After", "A4", "White", "Plain", "On", "Millimeter", 1, page,
                                                      0, 0));
  list_->Append(Exception(7, 8));
  for (std::size_t i = 0; i < 3; ++i) Select(i);
  Set("SPTray8Inserter", "Off");
  Show("DLG_D036_AddInserts", 4, "cancel");
  EXPECT_EQ(Get("InsertPages"), "2, 5");
  EXPECT_EQ(Get("SPTray8Inserter"), "On");
}

// Without an element to load, the dialog starts from its defaults with nothing marked as kept.
TEST_F(SPDialogsTest, ANewDialogStartsFromItsDefaults) {
  Set("InsertOptions", "Before");
  Set("SPPaperSizeNoChange", "On");
  ASSERT_EQ(SetTextValue(&data_, "InsertPages", u"7"), S_OK);
  Show("DLG_D036_AddInserts", 2, "cancel");
  EXPECT_EQ(Get("InsertOptions"), "After");
  EXPECT_EQ(Get("SPPaperSizeNoChange"), "Off");
  EXPECT_EQ(Get("InsertPages"), "");
}

TEST_F(SPDialogsTest, TheDefaultsDropThePaperSelectionOpenersAndInMultiEditThePageLists) {
  for (bool multiEdit : {false, true}) {
    SCOPED_TRACE(multiEdit);
    list_->Clear();
    list_->Append(Insert(2));
    list_->Append(Insert(5));
    Select(0);
    if (multiEdit) Select(1);
    const int edit = 4;
    list_->SetOpenDialog(&edit);
    FeatureList features;
    CUICmd_Default_SP(&data_, "DLG_D036_AddInserts", kDocumentSheet).CollectFeatures(features);
    const auto has = [&](const char* feature) {
      return std::find(features.begin(), features.end(), feature) != features.end();
    };
    EXPECT_TRUE(has("InsertOptions"));
    EXPECT_EQ(has("InsertPages"), !multiEdit);
    EXPECT_FALSE(has("OpenSPAdvancedPaperSelection"));
    // The dialog holds the opener: the plain reset would take it.
    FeatureList plain;
    CUICmd_Default(&data_, kDocumentSheet, "DLG_D036_AddInserts").CollectFeatures(plain);
    EXPECT_NE(std::find(plain.begin(), plain.end(), "OpenSPAdvancedPaperSelection"), plain.end());
  }
}

// Opened to edit, each add dialog says so in its title; opened to add, it keeps its own.
TEST_F(SPDialogsTest, AnEditShowsTheEditTitle) {
  qv::user::Recorder::SetWanted(qv::user::kDialogDumpCall);
  list_->Append(Cover(kSPKindFrontCover, "FrontOnly", "A4", "Blue"));
  list_->Append(Insert(3));
  list_->Append(Exception(5, 6));
  struct Case {
    const char* layout;
    std::size_t selected;
    int openCode;
    const char* title;
  };
  const Case cases[] = {
      {"DLG_D035_AddCovers", 0, 4, "Edit Covers"},   {"DLG_D036_AddInserts", 1, 4, "Edit Inserts"},
      {"DLG_D037_AddExceptions", 2, 4, "Edit Exceptions"}, {"DLG_D036_AddInserts", 1, 2, "Add Inserts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.openCode));
    for (const auto& element : list_->Elements()) element->SetState(0);
    Select(c.selected);
    qv::user::Recorder::Clear();
    Show(c.layout, c.openCode, "cancel");
    std::string title = "no dump";
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == qv::user::kDialogDumpCall && !call.texts.empty()) title = qv::Utf16ToUtf8(call.texts[0]);
    EXPECT_EQ(title, c.title);
  }
  qv::user::Recorder::SetWanted("");
}

// Add Covers' OK hands the covers to the list, stores it and takes the flag down.
TEST_F(SPDialogsTest, AddCoversOkStoresTheCovers) {
  EXPECT_EQ(Open("DLG_D035_AddCovers", 1, "select:#1610=Different Front and Back Covers;ok"), IDOK);
  EXPECT_EQ(Pages(), "1:-1 2:-1 ");
  EXPECT_EQ(Get("IsOpenAddCoversDialog"), "False");
  CSP_ListViewDisplayInfo stored;
  stored.LoadFromSettings(&data_);
  EXPECT_EQ(stored.Elements().size(), 2u);
}

// Add Covers with a control that refuses its value: the dialog's check runs before anything is
// handed over.
class CRefusingAddCovers : public CDlgAddCovers {
 public:
  using CDlgAddCovers::CDlgAddCovers;
  bool Validate() override { return false; }
};

// A refused OK keeps the dialog, and neither the list nor the stored value gets the covers.
TEST_F(SPDialogsTest, AddCoversOkRefusedByAControlKeepsTheDialogAndStoresNothing) {
  const DlgMaker real = FindDlgMaker("DLG_D035_AddCovers");
  RegisterDlgMaker("DLG_D035_AddCovers", &MakeDisplay<CDspDlg, CRefusingAddCovers>);
  const int answer = Show("DLG_D035_AddCovers", 1, "select:#1610=Different Front and Back Covers;ok;cancel");
  RegisterDlgMaker("DLG_D035_AddCovers", real);
  EXPECT_EQ(answer, IDCANCEL);
  EXPECT_EQ(Pages(), "");
  CSP_ListViewDisplayInfo stored;
  stored.LoadFromSettings(&data_);
  EXPECT_TRUE(stored.Elements().empty());
}

// The Special Pages dialog shows the stored list and, on OK, raises the flags the list calls for.
TEST_F(SPDialogsTest, TheSpecialPagesDialogLoadsTheListAndRaisesItsFlagsOnOk) {
  ASSERT_EQ(Open("DLG_D036_AddInserts", 2, "type:#1632=3;ok"), IDOK);
  qv::user::Recorder::SetWanted(kControlRecordCall);
  for (const char* steps : {"cancel", "ok"}) {
    SCOPED_TRACE(steps);
    list_->Clear();
    Set("SP_CNST_7031", "False");
    qv::user::Recorder::Clear();
    Show("DLG_D045_SpecialPages", 0, steps);
    EXPECT_NE(ItemAtEnd("LST_D045_SpecialPagesSummary").find(" rows 1 "), std::string::npos)
        << ItemAtEnd("LST_D045_SpecialPagesSummary");
    EXPECT_EQ(Get("SP_CNST_7031"), std::string(steps) == "ok" ? "True" : "False");
  }
  qv::user::Recorder::SetWanted("");
}

// A size chosen in the paper-selection dialog turns the inserters off and, under "Both", is the
// back cover's too; the back cover's size goes to the front without touching the inserters.
TEST_F(SPDialogsTest, ThePaperSelectionListsCopyUnderBothAndSwitchTheInsertersOff) {
  struct Case {
    const char* steps;
    const char* size;
    const char* size2nd;
    const char* inserters;
  };
  const Case cases[] = {
      {"select:#1670=A3;ok", "A3", "A3", "Off"},
      {"select:#1680=Legal;ok", "Legal", "Legal", "On"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    Set("CoverOptions", "Both");
    Set("SPPaperSize", "A4");
    Set("SPPaperSize2nd", "A4");
    Set("SPTray8Inserter", "On");
    Set("SPTray8Inserter2nd", "On");
    Show("DLG_D039_SPAdvancedPaperSelection", 0, c.steps);
    EXPECT_EQ(Get("SPPaperSize"), c.size);
    EXPECT_EQ(Get("SPPaperSize2nd"), c.size2nd);
    EXPECT_EQ(Get("SPTray8Inserter"), c.inserters);
    EXPECT_EQ(Get("SPTray8Inserter2nd"), c.inserters);
  }
}

// The duplex picture: the option's own, and while each exception keeps its own the kept picture.
TEST_F(SPDialogsTest, TheDuplexPictureShowsTheOptionOrTheKeptPicture) {
  list_->Append(Exception(2, 3));
  list_->Append(Exception(5, 6));
  Set("ExceptionDuplex", "DuplexShortEdge");
  auto bitmapOf = [&] {
    CSelectOptionBitmap_NoChange picture(&context_, &data_, page_->Window(), "BMP_D037_ExceptionDuplex");
    picture.Initialize(nullptr);
    picture.GetStateFlags();
    if (CDspInfo* info = picture.GetDspInfo()) info->LoadValue();
    return picture.GetBitmapId();
  };
  EXPECT_EQ(bitmapOf(), 206);
  for (std::size_t i = 0; i < 2; ++i) Select(i);
  const int edit = 4;
  list_->SetOpenDialog(&edit);
  Set("ExceptionDuplexNoChange", "On");
  EXPECT_EQ(bitmapOf(), 54227);
  Set("ExceptionDuplexNoChange", "Off");
  EXPECT_EQ(bitmapOf(), 206);
}

TEST_F(SPDialogsTest, ASizeDialogMakesTheSizePortraitAndCopiesItUnderBoth) {
  struct Case {
    const char* layout;
    const char* width;
    const char* length;
    const char* otherWidth;
    const char* otherLength;
  };
  const Case cases[] = {
      {"DLG_D040_SPSpecifyPaperSize", "SPCustomPageWidth", "SPCustomPageLength", "SPCustomPageWidth2nd",
       "SPCustomPageLength2nd"},
      {"DLG_D040_SPSpecifyPaperSize2nd", "SPCustomPageWidth2nd", "SPCustomPageLength2nd", "SPCustomPageWidth",
       "SPCustomPageLength"},
  };
  for (const auto& c : cases) {
    for (const char* covers : {"Both", "BothDifferent"}) {
      SCOPED_TRACE(std::string(c.layout) + " " + covers);
      qv::user::Recorder::Clear();
      Set("CoverOptions", covers);
      ASSERT_EQ(data_.SetCurrentOptionInt(c.width, 2970), S_OK);
      ASSERT_EQ(data_.SetCurrentOptionInt(c.length, 2100), S_OK);
      ASSERT_EQ(data_.SetCurrentOptionInt(c.otherWidth, 1000), S_OK);
      ASSERT_EQ(data_.SetCurrentOptionInt(c.otherLength, 1500), S_OK);
      Make(c.layout)->OnOK(nullptr);
      EXPECT_EQ(MessageTexts(),
                std::vector<std::string>{"The length was shorter than the width: the two have been exchanged."});
      EXPECT_EQ(Get(c.width), "2100");
      EXPECT_EQ(Get(c.length), "2970");
      const bool both = std::string(covers) == "Both";
      EXPECT_EQ(Get(c.otherWidth), both ? "2100" : "1000");
      EXPECT_EQ(Get(c.otherLength), both ? "2970" : "1500");
    }
  }
  // A portrait size passes without a word.
  qv::user::Recorder::Clear();
  Make("DLG_D040_SPSpecifyPaperSize")->OnOK(nullptr);
  EXPECT_TRUE(MessageTexts().empty());
  // The document's own size dialog turns its size the same way and chooses the custom size.
  Set("PaperSize", "A4");
  ASSERT_EQ(data_.SetCurrentOptionInt("CustomPageWidth", 2000), S_OK);
  ASSERT_EQ(data_.SetCurrentOptionInt("CustomPageLength", 1500), S_OK);
  Make("DLG_D034_SpecifyPaperSize")->OnOK(nullptr);
  EXPECT_EQ(MessageTexts(),
            std::vector<std::string>{"The length was shorter than the width: the two have been exchanged."});
  EXPECT_EQ(Get("CustomPageWidth"), "1500");
  EXPECT_EQ(Get("CustomPageLength"), "2000");
  EXPECT_EQ(Get("PaperSize"), "SpecifySize");
}

// OK needs pages where pages are added after pages; typing enables it, "Before" needs none.
TEST_F(SPDialogsTest, TheInsertsOkFollowsThePageEdit) {
  qv::user::Recorder::SetWanted(kControlRecordCall);
  struct Case {
    const char* steps;
    bool enabled;
  };
  const Case cases[] = {
      {"cancel", false},
      {"type:#1632=4;cancel", true},
      {"select:#1630=Before the Page;cancel", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    qv::user::Recorder::Clear();
    Show("DLG_D036_AddInserts", 2, c.steps);
    EXPECT_EQ(ItemAtEnd("BTN_D036_OK").find(" disabled ") == std::string::npos, c.enabled) << ItemAtEnd("BTN_D036_OK");
  }
  qv::user::Recorder::SetWanted("");
}

// Several inserts edited at once keep their own pages and position: both controls are locked.
TEST_F(SPDialogsTest, EditingSeveralInsertsLocksTheirPositionAndPages) {
  qv::user::Recorder::SetWanted(kControlRecordCall);
  list_->Append(Insert(2, "A4"));
  list_->Append(Insert(5, "A3"));
  list_->Append(Insert(9, "Letter"));
  for (std::size_t i = 0; i < 3; ++i) Select(i);
  Show("DLG_D036_AddInserts", 4, "cancel");
  EXPECT_NE(ItemAtEnd("CMB_D036_InsertOptions").find(" disabled "), std::string::npos);
  EXPECT_NE(ItemAtEnd("EDT_D036_InsertPages").find(" disabled "), std::string::npos);
  // One insert edited is not locked.
  list_->Elements()[1]->SetState(0);
  list_->Elements()[2]->SetState(0);
  qv::user::Recorder::Clear();
  Show("DLG_D036_AddInserts", 4, "cancel");
  EXPECT_EQ(ItemAtEnd("EDT_D036_InsertPages").find(" disabled "), std::string::npos);
  qv::user::Recorder::SetWanted("");
}

}  // namespace
}  // namespace Qvpf
