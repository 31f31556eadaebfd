// The form file controls: the browse loop (cut at the last ".", each text against its own limit,
// message 48 and the dialog again, a cancel changing nothing), the filter text used as a plain
// format, and the name boxes.
#include "ui/controls/form_browse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/kernel/files.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/common_dialogs.h"
#include "platform/user/controls.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"

namespace Qvpf {
namespace {

// The id joins places that must agree: the window on the page, the "Resource" of both button
// layouts and the low word of the click in Browse. The name box takes the next id, kButton + 1.
constexpr UINT kButton = 1386;

class CFormData : public test::CControlData {
 public:
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& value) override {
    wideValues[feature] = value;
    return S_OK;
  }
};

class FormBrowseTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RegisterControlClasses();
    context_.SetPermission(true);
    page_ = std::make_unique<test::CTestPage>();
    page_->Add(u"Button", kButton, u"Browse...");
    for (const char* layout : {"BTN_D047_Browse", "BTN_D053_Browse"})
      data_.layouts[layout] = {8, {{"Resource", kButton}}, {}, ""};
    // The limits count characters: "Inv.v2" (6) and "Invoice" (7) fit the names' 8, "Invoice.v2"
    // (10) does not.
    data_.features["FormFolder"] = {u"Folder", {{"*MaxLength:", {"64"}}}, {}};
    data_.features["FormName"] = {u"Name", {{"*MaxLength:", {"8"}}}, {}};
    data_.features["FormOverlayName"] = {u"Overlay", {{"*MaxLength:", {"8"}}}, {}};
    data_.features["FormBrowseFilter"] = {u"*.qvf", {}, {}};
    data_.features["FormBrowseTitle"] = {u"Choose a form", {}, {}};
    // The filter feature's text replaces "%s"; the "%d" after it shows that a later format mark
    // comes through as plain text.
    data_.strings[20413] = u"Forms (%s) 100%d";
    data_.wideValues = {{"FormFolder", u"C:\\Forms"}, {"FormName", u"Old"}, {"FormOverlayName", u"Over"}};
    CreateDirectoryW(u"C:\\Forms", nullptr);
  }
  void TearDown() override {
    // Released by hand: as a member the page would otherwise live on until after the base
    // TearDown.
    page_.reset();
    MachineTest::TearDown();
  }
  // The button's click with the dialog's answers; the dialogs and messages it showed.
  void Browse(const char* layout, const std::string& answers) {
    // OnCommand runs the whole loop before it returns, so the answers are laid out beforehand: one
    // for each dialog, parted by ";", with "cancel" for a dismissed one.
    qv::user::SetFileDialogScript(answers);
    // Leaves the recorder with this click's calls alone, so a second Browse in the same test
    // counts from nothing.
    qv::user::Recorder::Clear();
    CButton_BrowseForm button(&context_, &data_, page_->Window(), layout, "", 0);
    CMsgInfo click(WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), 0, page_->Window());
    // A cancelled dialog gives 1 as well: the click counts as handled whatever the user answered.
    EXPECT_EQ(button.OnCommand(&click), 1);
    dialogs_.clear();
    messages_ = 0;
    for (const auto& call : qv::user::Recorder::Calls()) {
      if (call.function == "GetOpenFileNameW") dialogs_.push_back(call);
      if (call.function == "MessageBoxW") ++messages_;
    }
  }

  // Declared ahead of context_, which takes its address: members are initialised in this order, so
  // the structure is zeroed by then.
  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  CFormData data_;
  std::unique_ptr<test::CTestPage> page_;
  std::vector<qv::user::RecordedCall> dialogs_;
  int messages_ = 0;
};

TEST_F(FormBrowseTest, TheChosenFileIsStoredWithoutItsExtension) {
  // The file is not created here, since this button asks for an existing folder but not an
  // existing file. The path splits at its last backslash, and "Inv.v2.qvf" at its last ".", which
  // leaves a name of 6 characters.
  Browse("BTN_D047_Browse", "C:\\Forms\\Inv.v2.qvf");
  EXPECT_EQ(data_.wideValues["FormFolder"], u"C:\\Forms");
  EXPECT_EQ(data_.wideValues["FormName"], u"Inv.v2");
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(messages_, 0);
  EXPECT_EQ(dialogs_[0].texts[0], u"Choose a form");
  EXPECT_EQ(dialogs_[0].texts[1], u"C:\\Forms");
  // The filter text is a format for its first "%s" only.
  EXPECT_EQ(dialogs_[0].texts[2], u"Forms (*.qvf) 100%d|*.qvf");
  EXPECT_EQ(dialogs_[0].flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST), static_cast<DWORD>(OFN_PATHMUSTEXIST));

  // The overlay button needs the file too, and stores the overlay name.
  CreateFileW(u"C:\\Forms\\Logo.qvf", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  Browse("BTN_D053_Browse", "C:\\Forms\\Logo.qvf");
  EXPECT_EQ(data_.wideValues["FormOverlayName"], u"Logo");
  // Still the name from the first click: the overlay button leaves the form's own name alone.
  EXPECT_EQ(data_.wideValues["FormName"], u"Inv.v2");
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0].flags & (OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST),
            static_cast<DWORD>(OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST));
}

TEST_F(FormBrowseTest, ARefusedPairShowsMessage48AndTheDialogAgainUntilOneFitsOrTheUserCancels) {
  const std::u16string longFolder = u"C:\\" + std::u16string(67, u'f');  // 70 characters
  // The folder exists, so its length is what gets it refused: 70 against 64, while "Invoice" fits
  // its own limit.
  CreateDirectoryW(longFolder.c_str(), nullptr);
  const std::string longPath = "C:\\" + std::string(67, 'f') + "\\Invoice.qvf";
  struct Case {
    const char* name;
    std::string answers;
    // A refused answer costs one message and one more dialog: refused and then cancelled gives 2
    // dialogs and 1 message, a cancel at once 1 and 0.
    std::size_t dialogs;
    int messages;
    std::u16string folder, form;
  } cases[] = {
      {"a folder over its limit, then a cancel", longPath + ";cancel", 2, 1, u"C:\\Forms", u"Old"},
      {"a name over its limit, then one that fits", "C:\\Forms\\Invoice.v2.qvf;C:\\Forms\\Invoice.qvf", 2, 1,
       u"C:\\Forms", u"Invoice"},
      {"only an extension, then a cancel", "C:\\Forms\\.qvf;cancel", 2, 1, u"C:\\Forms", u"Old"},
      {"a cancel", "cancel", 1, 0, u"C:\\Forms", u"Old"},
      {"a character the name's rule refuses, then a name it takes", "C:\\Forms\\In-v.qvf;C:\\Forms\\In.v2.qvf", 2, 1,
       u"C:\\Forms", u"In.v2"},
  };
  // The name's characters: ".", digits and letters.
  test::CScriptedModelMgr model;
  // Pairs of hexadecimal character codes, lowest and highest: 2E to 2E, 30 to 39, 41 to 5A, 61 to
  // 7A. "-" is 2D, just below the first pair, so "In-v" is refused although its 4 characters fit
  // the length.
  model.featureAttributes[{"FormName", "*MinMaxSb:"}] = "2E,2E,30,39,41,5A,61,7A";
  data_.SetModelMgr(&model);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An accepted case overwrites the pair, so it is put back before every click.
    data_.wideValues = {{"FormFolder", u"C:\\Forms"}, {"FormName", u"Old"}};
    Browse("BTN_D047_Browse", c.answers);
    EXPECT_EQ(dialogs_.size(), c.dialogs);
    EXPECT_EQ(messages_, c.messages);
    EXPECT_EQ(data_.wideValues["FormFolder"], c.folder);
    EXPECT_EQ(data_.wideValues["FormName"], c.form);
  }
  // The model is a local and data_ outlives it, so the pointer is taken back before the body ends.
  data_.SetModelMgr(nullptr);
}

// Each text is checked against its own feature's limit: a folder feature without one limits neither
// the folder nor the name.
TEST_F(FormBrowseTest, EachTextHasItsOwnLimit) {
  CButton_BrowseForm button(&context_, &data_, page_->Window(), "BTN_D047_Browse", "", 0);
  const std::u16string longFolder = u"C:\\" + std::u16string(97, u'f');
  EXPECT_TRUE(button.CheckFormNames(u"", u""));
  EXPECT_TRUE(button.CheckFormNames(u"C:\\Forms", u"Invoice"));
  EXPECT_FALSE(button.CheckFormNames(longFolder, u"Invoice"));
  // The same button object answers differently from here on: the limit is looked up at the check,
  // not kept from construction.
  data_.features["FormFolder"].keywords.clear();
  EXPECT_TRUE(button.CheckFormNames(longFolder, u"Invoice"));
  EXPECT_FALSE(button.CheckFormNames(u"C:\\Forms", u"Invoice.v2"));
  // A limit that is not a number counts as no limit, so the 10-character name refused just above
  // now passes.
  data_.features["FormName"].keywords["*MaxLength:"] = {"eight"};
  EXPECT_TRUE(button.CheckFormNames(u"C:\\Forms", u"Invoice.v2"));
  // Another button has no name to check.
  CButton_BrowseForm other(&context_, &data_, page_->Window(), "BTN_T014_Browse", "", 0);
  EXPECT_TRUE(other.CheckFormNames(u"C:\\Forms", std::u16string(300, u'n')));
}

TEST_F(FormBrowseTest, TheTextHelpers) {
  EXPECT_EQ(form_files::InsertFirst(u"%s and %s 5%", u"*.qvf"), u"*.qvf and %s 5%");
  EXPECT_EQ(form_files::InsertFirst(u"Forms", u"*.qvf"), u"Forms");
  EXPECT_EQ(form_files::WithoutExtension(u"Inv.v2.qvf"), u"Inv.v2");
  EXPECT_EQ(form_files::WithoutExtension(u"Invoice"), u"Invoice");
  EXPECT_EQ(form_files::WithoutLastBackslash(u"C:\\Forms\\"), u"C:\\Forms");
  // The root keeps its backslash, because "C:" alone means the drive's current folder.
  EXPECT_EQ(form_files::WithoutLastBackslash(u"C:\\"), u"C:\\");
}

TEST_F(FormBrowseTest, AnEmptyFormNamePassesTheBox) {
  data_.layouts["EDT_D047_FormName"] = {19, {{"Resource", kButton + 1}}, {}, ""};
  data_.itemFeatures["EDT_D047_FormName"] = "FormName";
  page_->Add(u"Edit", kButton + 1, u"");
  CEditBox_FormName box(&context_, &data_, page_->Window(), "EDT_D047_FormName");
  ASSERT_TRUE(box.Initialize(nullptr));
  box.UpdateFromDspInfo(nullptr);
  EXPECT_TRUE(box.IsValidText(u""));
  EXPECT_TRUE(box.IsValidText(u"Invoice"));
  EXPECT_FALSE(box.IsValidText(u"Invoice.v2"));
}

}  // namespace
}  // namespace Qvpf
