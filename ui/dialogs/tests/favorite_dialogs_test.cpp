// The saved-settings edit and save dialogs over the sample printer, run as a user runs them: what the
// buttons and boxes allow for the current entry, what a duplicate name blocks, the export and import
// buttons, and the save dialog's name box.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "platform/base/utf.h"
#include "platform/machine/machine.h"
#include "platform/user/common_dialogs.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/recorder.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/open_dlg_command.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/dialogs/dialog_classes.h"
#include "ui/dialogs/favorite_edit_dialog.h"
#include "ui/dialogs/ui_cmd_favorite.h"

namespace Qvpf {
namespace {

using Names = std::vector<std::u16string>;

class FavoriteDialogsTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    ResetFavoriteSavedFeaturesForTest();
    SampleDataMgrTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterDialogClasses();
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    data_.SetResourceHandler(resources_.get());
    data_.SetPrinterHandle(printer_);
    store_ = std::make_unique<CUICmd_Favorite>(&data_);
    qv::user::Recorder::SetWanted(qv::user::kDialogDumpCall);
    context_.SetPermission(true);
  }
  void TearDown() override {
    qv::user::Recorder::SetWanted("");
    store_.reset();
    data_.SetResourceHandler(nullptr);
    ResetFavoriteSavedFeaturesForTest();
    SampleDataMgrTest::TearDown();
  }

  void AddUser(const std::u16string& name, const std::u16string& duplex = u"DuplexShortEdge") {
    ASSERT_TRUE(store_->AddEntry(name));
    ASSERT_TRUE(store_->SetComment(name, u"mine"));
    ASSERT_TRUE(store_->SetEntryValue(name, "Duplex", duplex));
  }
  int Open(const char* layout, const std::string& steps, const std::string& answers = "") {
    qv::user::Recorder::Clear();
    qv::Machine::Current().SetKnob(qv::user::kDialogScript, steps);
    qv::user::Recorder::SetMessageBoxScript(answers);
    ActionDialog request;
    request.layout = layout;
    return opener_.OpenActionDialog(&context_, &data_, request);
  }
  int Edit(const std::string& steps, const std::string& answers = "") {
    return Open("DLG_D048_EditSetting", steps, answers);
  }
  std::vector<std::u16string> Titles() {
    std::vector<std::u16string> titles;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && call.texts.size() > 1) titles.push_back(call.texts[1]);
    return titles;
  }
  std::u16string Text(UINT id) {
    std::u16string text;
    data_.GetResourceString(id, text);
    return text;
  }
  // The dump line of an item of the dialog as it ended.
  std::string Item(int id) {
    for (const auto& call : qv::user::Recorder::Calls()) {
      if (call.function != qv::user::kDialogDumpCall || call.texts.size() != 2) continue;
      std::istringstream dump(qv::Utf16ToUtf8(call.texts[1]));
      for (std::string line; std::getline(dump, line);)
        if (line.find_first_not_of(' ') != std::string::npos &&
            line.compare(line.find_first_not_of(' '), std::to_string(id).size() + 1, std::to_string(id) + " ") == 0)
          return line;
    }
    return "<none>";
  }
  bool Greyed(int id) { return Item(id).find(" disabled") != std::string::npos; }
  Names Stored() {
    Names names;
    store_->EnumEntries(names);
    return names;
  }
  std::u16string Duplex(const std::u16string& name) {
    std::u16string value;
    bool usedDefault = false;
    store_->GetEntryValue(name, "Duplex", value, usedDefault);
    return value;
  }

  static constexpr int kList = 2202, kName = 2203, kUp = 2207, kDown = 2208, kDelete = 2209, kExport = 2210,
                       kImport = 2211;
  std::unique_ptr<CResourceHandler> resources_;
  std::unique_ptr<CUICmd_Favorite> store_;
  CSystemUIInfo context_{nullptr, nullptr, nullptr, kDocumentSheet};
  CDspDialogOpener opener_;
};

TEST_F(FavoriteDialogsTest, TheButtonsFollowTheCurrentEntry) {
  AddUser(u"Mine");
  // The first entry, predefined: no name, comment, delete, export, nor up.
  EXPECT_EQ(Edit("cancel"), IDCANCEL);
  for (int id : {kName, kDelete, kExport, kUp}) EXPECT_TRUE(Greyed(id)) << Item(id);
  EXPECT_FALSE(Greyed(kDown));
  EXPECT_FALSE(Greyed(kImport));
  // The last entry, the user's: all but down.
  Edit("select:#2202=#3;cancel");
  for (int id : {kName, kDelete, kExport, kUp, kImport}) EXPECT_FALSE(Greyed(id)) << Item(id);
  EXPECT_TRUE(Greyed(kDown));
  // Five user entries fill the list: nothing more to import.
  for (const char16_t* name : {u"B", u"C", u"D", u"E"}) AddUser(name);
  Edit("cancel");
  EXPECT_TRUE(Greyed(kImport));
}

TEST_F(FavoriteDialogsTest, AnImportedDuplicateBlocksMovesAndOkUntilRenamed) {
  AddUser(u"Mine");
  qv::Machine::Current().SetKnob(qv::user::kFileDialogScript, "C:\\mine.vqj");
  Edit("select:#2202=#3;click:#2210;cancel");
  const std::u16string nameInUse = Text(4099);
  ASSERT_FALSE(nameInUse.empty());
  const Names before = Stored();

  // Imported again: listed after the stored one and current; up, then OK, are refused.
  qv::Machine::Current().SetKnob(qv::user::kFileDialogScript, "C:\\mine.vqj");
  EXPECT_EQ(Edit("click:#2211;click:#2207;ok"), IDCANCEL);
  EXPECT_EQ(Titles(), (std::vector<std::u16string>{nameInUse, nameInUse}));
  EXPECT_NE(Item(kList).find("\"Mine\" *\"Mine\""), std::string::npos) << Item(kList);
  EXPECT_EQ(Stored(), before);

  // Its own name, and both are kept; the stored one untouched.
  ASSERT_TRUE(store_->SetEntryValue(u"Mine", "Duplex", u"DuplexLongEdge"));
  qv::Machine::Current().SetKnob(qv::user::kFileDialogScript, "C:\\mine.vqj");
  EXPECT_EQ(Edit("click:#2211;type:#2203=Copy;focus:#2202;ok"), IDOK);
  Names after = before;
  after.push_back(u"Copy");
  EXPECT_EQ(Stored(), after);
  EXPECT_EQ(Duplex(u"Mine"), u"DuplexLongEdge");
  EXPECT_EQ(Duplex(u"Copy"), u"DuplexShortEdge");
}

TEST_F(FavoriteDialogsTest, TheNameBoxKeepsNamesItsRulesAndTheListAllow) {
  AddUser(u"Mine");
  AddUser(u"Other");
  const std::u16string tooLong = Text(4016), nameInUse = Text(4099);
  // A name the rules refuse comes back as it was, so OK goes on; a taken one stays and OK refuses.
  struct Case {
    const char* typed;
    std::u16string title;
    int answer;
  } cases[] = {{"   ", tooLong, IDOK}, {"", tooLong, IDOK}, {"Other", nameInUse, IDCANCEL},
               {"Standard", nameInUse, IDCANCEL}};
  for (const auto& c : cases) {
    EXPECT_EQ(Edit(std::string("select:#2202=#3;type:#2203=") + c.typed + ";focus:#2202;ok"), c.answer) << c.typed;
    EXPECT_EQ(Titles().front(), c.title) << c.typed;
    EXPECT_TRUE(store_->Exists(u"Mine"));
  }
  // Delete, then cancel: it stays deleted, and the default entry is the current one.
  EXPECT_EQ(Edit("select:#2202=#3;click:#2209;cancel"), IDCANCEL);
  EXPECT_FALSE(store_->Exists(u"Mine"));
  EXPECT_NE(Item(kName).find("\"Standard\""), std::string::npos) << Item(kName);
}

TEST_F(FavoriteDialogsTest, TheListsLinesAreScaledFromTheTextHeight) {
  EXPECT_EQ(CListBox_FavoriteList::LineHeight(16, 96), 13);
  EXPECT_EQ(CListBox_FavoriteList::LineHeight(16, 144), 19);
}

TEST_F(FavoriteDialogsTest, TheSaveDialogCutsTheTypedNameToItsBytes) {
  const std::string typed(35, 'x');
  EXPECT_EQ(Open("DLG_D058_SaveSetting", "type:#2220=" + typed + ";type:#2222=note;ok"), IDOK);
  const std::u16string saved(30, u'x');
  ASSERT_TRUE(store_->Exists(saved));
  std::u16string comment;
  store_->GetComment(saved, comment);
  EXPECT_EQ(comment, u"note");
  std::u16string current;
  data_.GetCurrentOptionW("FavoriteCurrentSelName", current);
  EXPECT_EQ(current, saved);
}

}  // namespace
}  // namespace Qvpf
