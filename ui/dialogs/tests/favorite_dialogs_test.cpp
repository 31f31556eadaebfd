// The saved-settings edit and save dialogs over the sample printer, run as a user runs them: what the
// buttons and boxes allow for the current entry, what a duplicate name blocks, the export and import
// buttons, and the save dialog's name box.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "platform/base/utf.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/text_model.h"
#include "platform/user/list_box.h"
#include "platform/user/window.h"
#include "platform/machine/machine.h"
#include "platform/user/common_dialogs.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/recorder.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/open_dlg_command.h"
#include "ui/controls/tests/choice_test_data.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/dialogs/dialog_classes.h"
#include "ui/dialogs/favorite_data_cache.h"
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

TEST_F(FavoriteDialogsTest, AnEmptyListHasNothingToNameSoOkIsNotHeldBack) {
  // A description without predefined entries, its last user entry deleted: the boxes of an entry are
  // dimmed, so the name box's check (which would refuse "") never holds OK back.
  CFavoriteDataCache empty(&data_);
  ASSERT_EQ(empty.Count(), 0u);
  CCstHandler_EditSetting handler(nullptr, &data_, &empty);
  for (const char* feature : {"FavoriteNameEdit", "FavoriteCommentEdit", "FavoriteDelete", "OpenFavoriteFileSave"})
    EXPECT_EQ(handler.GetFeatureState(feature), kCstLevelDimout) << feature;
  EXPECT_EQ(handler.GetFeatureState("OpenFavoriteFileRead"), 0);
}

TEST_F(FavoriteDialogsTest, SavingOverAUserEntryReplacesItsValuesAndCommentInPlace) {
  AddUser(u"Mine");
  AddUser(u"Other");
  const Names before = Stored();
  ASSERT_EQ(data_.SetValue("Duplex", "DuplexLongEdge"), S_OK);
  EXPECT_EQ(Open("DLG_D058_SaveSetting", "type:#2220=Mine;type:#2222=second;ok"), IDOK);
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(Duplex(u"Mine"), u"DuplexLongEdge");
  std::u16string comment;
  store_->GetComment(u"Mine", comment);
  EXPECT_EQ(comment, u"second");
  EXPECT_EQ(Duplex(u"Other"), u"DuplexShortEdge");
}

TEST_F(FavoriteDialogsTest, TheSaveDialogStartsFromTheLastAppliedUserEntry) {
  AddUser(u"Mine");
  AddUser(u"Other");
  const Names before = Stored();
  std::u16string comment;
  // The user's entry applied last: its name and comment are there, so OK alone saves over it.
  ASSERT_EQ(data_.SetCurrentOptionW("FavoriteCurrentSelName", u"Mine"), S_OK);
  ASSERT_EQ(data_.SetValue("Duplex", "DuplexLongEdge"), S_OK);
  EXPECT_EQ(Open("DLG_D058_SaveSetting", "ok"), IDOK);
  EXPECT_EQ(Stored(), before);
  EXPECT_EQ(Duplex(u"Mine"), u"DuplexLongEdge");
  store_->GetComment(u"Mine", comment);
  EXPECT_EQ(comment, u"mine");
  // A predefined one is not offered: the box starts blank, and a blank name is refused.
  ASSERT_EQ(data_.SetCurrentOptionW("FavoriteCurrentSelName", u"Standard"), S_OK);
  EXPECT_EQ(Open("DLG_D058_SaveSetting", "ok"), IDCANCEL);
  EXPECT_EQ(Titles(), std::vector<std::u16string>{Text(4016)});
  EXPECT_EQ(Stored(), before);
  // Nor is its comment, which is the description's: a new name gets no comment from it.
  ASSERT_TRUE(store_->GetComment(u"Standard", comment));
  ASSERT_FALSE(comment.empty());
  EXPECT_EQ(Open("DLG_D058_SaveSetting", "type:#2220=Fresh;ok"), IDOK);
  ASSERT_TRUE(store_->GetComment(u"Fresh", comment));
  EXPECT_EQ(comment, u"");
  ASSERT_TRUE(store_->DeleteEntry(u"Fresh"));
  // The drop list holds the user's entries: a pick saves over that one.
  EXPECT_EQ(Open("DLG_D058_SaveSetting", "select:#2220=Other;ok"), IDOK);
  EXPECT_EQ(Duplex(u"Other"), u"DuplexLongEdge");
  EXPECT_EQ(Stored(), before);
}

TEST_F(FavoriteDialogsTest, TheSaveDialogsCommentKeepsToItsBytes) {
  // 200 characters of two bytes each in the device's code page: cut to the comment's 255 bytes, whole
  // characters only.
  std::string typed;
  for (int i = 0; i < 200; ++i) typed += "\xE3\x81\x82";
  EXPECT_EQ(Open("DLG_D058_SaveSetting", "type:#2220=Mine;type:#2222=" + typed + ";ok"), IDOK);
  std::u16string comment;
  ASSERT_TRUE(store_->GetComment(u"Mine", comment));
  EXPECT_EQ(comment, std::u16string(127, u'\u3042'));
}

TEST_F(FavoriteDialogsTest, DeleteAsksAboutTheEntryItDeletes) {
  // A name the name box would not take (too long, a double quote, outside the device code page), stored
  // by another path, is named whole; and the entry deleted, not the one applied last.
  const std::u16string longName = u"The \"quarterly\" reports, café crème, double-sided";
  ASSERT_GT(longName.size(), 30u);
  for (const std::u16string& name : {std::u16string(u"Mine"), longName}) {
    AddUser(name);
    ASSERT_TRUE(data_.SetCurrentOptionW("FavoriteCurrentSelName", u"Standard") == S_OK);
    EXPECT_EQ(Edit("select:#2202=#3;click:#2209;cancel", "IDCANCEL"), IDCANCEL);
    std::u16string asked;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && !call.texts.empty()) asked = call.texts[0];
    EXPECT_NE(asked.find(u"\"" + name + u"\""), std::u16string::npos) << qv::Utf16ToUtf8(asked);
    EXPECT_EQ(asked.find(u"Standard"), std::u16string::npos) << qv::Utf16ToUtf8(asked);
    EXPECT_TRUE(store_->Exists(name));
    ASSERT_TRUE(store_->DeleteEntry(name));
  }
}

TEST_F(FavoriteDialogsTest, TheListsLinesAreScaledFromTheTextHeight) {
  // The list's own heights, in whole pixels: a rounding MulDiv would give 20 at 144 dpi.
  const std::pair<int, int> cases[] = {{96, 13}, {144, 19}};
  for (const auto& [dpi, height] : cases) {
    SCOPED_TRACE(dpi);
    qv::Machine::Current().SetKnob(qv::gdi::kDisplayDpiKnob, std::to_string(dpi));
    HWND parent = CreateWindowExW(0, u"Static", u"", WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr, nullptr);
    HWND list = CreateWindowExW(0, u"ListBox", u"", WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, 0, 0,
                                200, 100, parent, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kList)), nullptr,
                                nullptr);
    ASSERT_NE(list, nullptr);
    CFavoriteDataCache cache(&data_);
    cache.Load();
    CFavoriteDlgContext controlContext;
    controlContext.firstObject = &cache;
    CListBox_FavoriteList box(&context_, &data_, parent, "LST_D048_FavoriteList", &controlContext);
    test::CSurface surface(10, 10);
    test::CSelectedFont font(surface.Dc(), 16);
    TEXTMETRICW metrics{};
    ASSERT_TRUE(GetTextMetricsW(surface.Dc(), &metrics));
    ASSERT_EQ(metrics.tmHeight, 16);
    box.SetItemHeights(surface.Dc());
    EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), height);
    DestroyWindow(parent);
  }
}

TEST_F(FavoriteDialogsTest, TheSaveDialogCutsTheTypedNameToItsBytes) {
  // The box takes 30 characters; the name is cut to 30 bytes of the device's code page (932 here).
  const struct {
    std::string typed;
    std::u16string saved;
  } cases[] = {{std::string(35, 'x'), std::u16string(30, u'x')},
               {[] {
                  std::string text;
                  for (int i = 0; i < 20; ++i) text += "\xE3\x81\x82";  // 20 x U+3042, two bytes each
                  return text;
                }(),
                std::u16string(15, u'\u3042')}};
  for (const auto& c : cases) {
    EXPECT_EQ(Open("DLG_D058_SaveSetting", "type:#2220=" + c.typed + ";type:#2222=note;ok"), IDOK);
    ASSERT_TRUE(store_->Exists(c.saved)) << qv::Utf16ToUtf8(c.saved);
    std::u16string comment;
    store_->GetComment(c.saved, comment);
    EXPECT_EQ(comment, u"note");
    std::u16string current;
    data_.GetCurrentOptionW("FavoriteCurrentSelName", current);
    EXPECT_EQ(current, c.saved);
  }
}

// A description that gives the saved-setting name no maximum length.
class FavoriteNameWithoutMaximumTest : public FavoriteDialogsTest {
 protected:
  std::filesystem::path DriverFolder() override {
    const std::filesystem::path copy = SampleDriverCopy("nomaximum");
    std::stringstream part;
    part << std::ifstream(copy / "qvsample_favoritedialogs.inc", std::ios::binary).rdbuf();
    std::string include = part.str();
    const std::string line = "    *MaxLength: 30\r\n";
    const std::size_t at = include.find(line);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) include.erase(at, line.size());
    std::ofstream(copy / "qvsample_favoritedialogs.inc", std::ios::binary | std::ios::trunc) << include;
    return copy;
  }
};

// Without a maximum a name is still typed and saved; it is cut to the longest name the store holds.
TEST_F(FavoriteNameWithoutMaximumTest, ANameIsTakenUpToTheLongestTheStoreHolds) {
  const struct {
    std::string typed;
    std::u16string saved;
  } cases[] = {{"Mine", u"Mine"}, {std::string(70, 'x'), std::u16string(kMaxFavoriteNameLength, u'x')}};
  for (const auto& c : cases) {
    EXPECT_EQ(Open("DLG_D058_SaveSetting", "type:#2220=" + c.typed + ";ok"), IDOK) << c.typed;
    EXPECT_EQ(Titles(), std::vector<std::u16string>{}) << c.typed;
    EXPECT_TRUE(store_->Exists(c.saved)) << c.typed;
  }
}

}  // namespace
}  // namespace Qvpf
