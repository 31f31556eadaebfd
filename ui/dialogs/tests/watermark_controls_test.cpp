// The watermark list and its display info over the sample printer's stores, and what a tab's
// activation does with a watermark the stores hold differently or not at all.
#include "ui/dialogs/watermark_controls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "platform/base/utf.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/menu.h"
#include "platform/user/recorder.h"
#include "platform/user/window.h"
#include "ui/controls/control_classes.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/dialogs/tests/refusing_watermark_list.h"
#include "ui/dialogs/watermark_list.h"
#include "ui/dialogs/watermark_tabs.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace Qvpf {
namespace {

class WatermarkControlsTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    ResetWaterMarkListForTest();
    SampleDataMgrTest::SetUp();
    if (HasFatalFailure()) return;
    // The messages' texts come from the printer's resources: each box is told apart by them.
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    data_.SetResourceHandler(resources_.get());
    data_.SetPrinterHandle(printer_);
    std::vector<std::u16string> texts;
    for (UINT id : {kChanged, kSaved, kReset, kFull, kDelete}) texts.push_back(Text(id));
    for (std::size_t i = 0; i < texts.size(); ++i) {
      ASSERT_FALSE(texts[i].empty()) << i;
      for (std::size_t j = i + 1; j < texts.size(); ++j) ASSERT_NE(texts[i], texts[j]) << i << " " << j;
    }
    list_ = GetWaterMarkList(&data_);
    ASSERT_NE(list_, nullptr);
    ASSERT_EQ(list_->GetNames(predefined_), S_OK);
    defaults_ = WmSettings();
  }
  void TearDown() override {
    ResetWaterMarkListForTest();
    data_.SetResourceHandler(nullptr);
    SampleDataMgrTest::TearDown();
  }
  std::u16string Wide(const char* feature) {
    std::u16string value;
    data_.GetCurrentOptionW(feature, value);
    return value;
  }
  void SetWide(const char* feature, const std::u16string& text) {
    ASSERT_EQ(SetWideSetting<IDataMgr_UI>(data_, &IDataMgr_UI::SetValue, feature, text), S_OK);
  }
  int Boxes() { return static_cast<int>(Messages().size()); }
  std::u16string Text(UINT id) {
    std::u16string text;
    data_.LoadStringFromDlls(StringResourceLibrary(&data_), id, text);
    return text;
  }
  // The boxes shown so far, each named by the string that tells it apart: its text for the watermark
  // question and notices (their titles are alike), its title for the others; 0 for any other box.
  std::vector<UINT> Messages() {
    std::vector<UINT> ids;
    for (const auto& call : qv::user::Recorder::Calls()) {
      if (call.function != "MessageBoxW") continue;
      UINT id = 0;
      for (UINT text : {kChanged, kSaved, kReset})
        if (!Text(text).empty() && call.texts.size() > 0 && call.texts[0].find(Text(text)) != std::u16string::npos)
          id = text;
      for (UINT title : {kFull, kDelete})
        if (!Text(title).empty() && call.texts.size() > 1 && call.texts[1] == Text(title)) id = title;
      ids.push_back(id);
    }
    return ids;
  }

  // The strings that tell the messages apart: 31 (changed), 32 (saved / reset), 29 (full), 36 (delete).
  static constexpr UINT kChanged = 4062, kSaved = 4064, kReset = 4066, kFull = 4018, kDelete = 4022;
  // Every watermark setting as the settings hold it.
  std::vector<std::string> WmSettings() {
    std::vector<std::string> values;
    for (const char* feature : {kWmName, kWmText, kWmBitmap}) values.push_back(qv::Utf16ToUtf8(Wide(feature)));
    for (const WmSetting& setting : kWmStoredSettings) {
      std::string value;
      if (setting.kind == WmSettingKind::kFont) {
        std::vector<BYTE> bytes(sizeof(LOGFONTW));
        data_.GetFeatureData(setting.name, bytes.data(), static_cast<DWORD>(bytes.size()));
        value.assign(bytes.begin(), bytes.end());
      } else if (setting.kind != WmSettingKind::kWide) {
        data_.GetValue(setting.name, value);
      }
      values.push_back(setting.name + std::string("=") + value);
    }
    return values;
  }

  std::unique_ptr<CResourceHandler> resources_;
  CWaterMarkList* list_ = nullptr;
  std::vector<std::u16string> predefined_;
  std::vector<std::string> defaults_;
};

TEST_F(WatermarkControlsTest, ListHoldsPredefinedThenUserNamesWithinItsCapacity) {
  ASSERT_FALSE(predefined_.empty());
  const int predefinedCount = static_cast<int>(predefined_.size());
  EXPECT_EQ(list_->GetUserCapacity(&data_), 10);
  EXPECT_EQ(list_->GetCapacity(&data_), predefinedCount + 10);
  const std::u16string draft = predefined_.front();
  SetWide(kWmText, u"mine");
  EXPECT_EQ(list_->Save(&data_, u"Mine"), S_OK);
  // A predefined or empty name is never the user's.
  EXPECT_EQ(list_->Save(&data_, draft), E_FAIL);
  EXPECT_EQ(list_->Save(&data_, u""), E_FAIL);
  EXPECT_EQ(list_->Delete(&data_, draft), E_FAIL);
  std::vector<std::u16string> names;
  ASSERT_EQ(list_->GetNames(names), S_OK);
  ASSERT_EQ(names.size(), predefined_.size() + 1);
  EXPECT_EQ(names.back(), u"Mine");
  EXPECT_EQ(list_->GetCount(), predefinedCount + 1);
  EXPECT_TRUE(list_->IsUserDefined(u"Mine"));
  EXPECT_FALSE(list_->IsPreDefined(u"Mine"));
  EXPECT_EQ(list_->Load(&data_, u"Nowhere"), E_FAIL);
  EXPECT_EQ(list_->Delete(&data_, u"Mine"), S_OK);
  EXPECT_EQ(list_->Delete(&data_, u"Mine"), E_FAIL);
  EXPECT_EQ(list_->GetCount(), predefinedCount);

  // Deleting them all leaves the predefined ones, and nothing of the chosen one in the settings.
  ASSERT_EQ(list_->Save(&data_, u"One"), S_OK);
  ASSERT_EQ(list_->Save(&data_, u"Two"), S_OK);
  SetWide(kWmName, u"Two");
  EXPECT_EQ(list_->DeleteAll(&data_), S_OK);
  EXPECT_EQ(list_->GetCount(), predefinedCount);
  EXPECT_FALSE(list_->Exists(u"One"));
  EXPECT_EQ(WmSettings(), defaults_);
}

TEST_F(WatermarkControlsTest, EntriesFollowTheListAndTheCurrentName) {
  CDspInfo_WaterMarkList info(&data_, nullptr, list_);
  info.BindFeature("Watermark");
  ASSERT_EQ(info.GetCount(), predefined_.size() + 1);
  EXPECT_EQ(info.GetOptionDisplayName(0), u"None");
  EXPECT_EQ(info.GetOptionDisplayName(1), predefined_.front());
  EXPECT_FALSE(info.UpdateOptionStates());

  SetWide(kWmName, predefined_.back());
  EXPECT_TRUE(info.LoadValue());
  EXPECT_EQ(info.GetCurrentIndex(), predefined_.size());
  // A name no store knows selects the entry for no watermark, every watermark setting back at its
  // default (the editor binds only some of them).
  SetWide(kWmName, u"Vanished");
  EXPECT_TRUE(info.LoadValue());
  EXPECT_EQ(info.GetCurrentIndex(), 0u);
  EXPECT_EQ(WmSettings(), defaults_);

  SetWide(kWmText, u"mine");
  ASSERT_EQ(list_->Save(&data_, u"Mine"), S_OK);
  EXPECT_TRUE(info.UpdateOptionStates());
  EXPECT_EQ(info.GetOptionDisplayName(info.GetCount() - 1), u"Mine");

  // Choosing loads the whole watermark and leaves "Watermark" at "None".
  SetWide(kWmText, u"changed");
  EXPECT_TRUE(info.SelectIndex(nullptr, info.GetCount() - 1));
  EXPECT_EQ(Wide(kWmName), u"Mine");
  EXPECT_EQ(Wide(kWmText), u"mine");
  std::string watermark;
  data_.GetValue("Watermark", watermark);
  EXPECT_EQ(watermark, "None");
  EXPECT_FALSE(info.SelectIndex(nullptr, info.GetCount() - 1));
}

TEST_F(WatermarkControlsTest, ActivationStoresRestoresOrSavesTheCurrentWatermark) {
  SetWide(kWmText, u"stored");
  ASSERT_EQ(list_->Save(&data_, u"Mine"), S_OK);
  SetWide(kWmName, u"Mine");

  // Unchanged: nothing asked.
  ReconcileCurrentWatermark(&data_, nullptr);
  EXPECT_EQ(Boxes(), 0);
  std::vector<UINT> expected;

  SetWide(kWmText, u"edited");
  qv::user::Recorder::SetMessageBoxScript("IDCANCEL");
  ReconcileCurrentWatermark(&data_, nullptr);
  expected.push_back(kChanged);
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(Wide(kWmText), u"stored");

  SetWide(kWmText, u"edited");
  qv::user::Recorder::SetMessageBoxScript("IDOK");
  ReconcileCurrentWatermark(&data_, nullptr);
  expected.push_back(kChanged);
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(Wide(kWmText), u"edited");
  // OK stored the edit: loading the watermark again brings it back.
  SetWide(kWmText, u"other");
  ASSERT_EQ(list_->Load(&data_, u"Mine"), S_OK);
  EXPECT_EQ(Wide(kWmText), u"edited");

  // A watermark no store knows joins the user's list while there is room.
  SetWide(kWmName, u"Stranger");
  ReconcileCurrentWatermark(&data_, nullptr);
  expected.push_back(kSaved);
  EXPECT_EQ(Messages(), expected);
  EXPECT_TRUE(list_->IsUserDefined(u"Stranger"));
  EXPECT_EQ(Wide(kWmName), u"Stranger");

  // One the store cannot take is reset, and the user is not told it was saved.
  UseWaterMarkListForTest(std::make_unique<test::CRefusingWaterMarkList>(&data_, 1));
  list_ = GetWaterMarkList(&data_);
  SetWide(kWmName, u"Refused");
  ReconcileCurrentWatermark(&data_, nullptr);
  expected.push_back(kReset);
  EXPECT_EQ(Messages(), expected);
  EXPECT_FALSE(list_->Exists(u"Refused"));
  EXPECT_EQ(WmSettings(), defaults_);

  // Full: the stranger's settings are reset instead, and nothing is stored.
  for (int i = 2; list_->GetCount() < list_->GetCapacity(&data_); ++i)
    ASSERT_EQ(list_->Save(&data_, u"Filler" + std::u16string(1, static_cast<char16_t>(u'A' + i))), S_OK);
  SetWide(kWmName, u"Latecomer");
  SetWide(kWmText, u"late");
  const int before = list_->GetCount();
  ReconcileCurrentWatermark(&data_, nullptr);
  expected.push_back(kReset);
  EXPECT_EQ(Messages(), expected);
  EXPECT_EQ(list_->GetCount(), before);
  EXPECT_FALSE(list_->Exists(u"Latecomer"));
  EXPECT_EQ(WmSettings(), defaults_);
  // Cleared, it asks nothing at the next activation.
  ReconcileCurrentWatermark(&data_, nullptr);
  EXPECT_EQ(Messages(), expected);
}

TEST_F(WatermarkControlsTest, NewIsRefusedWhenFullAndDeleteSparesPredefinedWatermarks) {
  OEMUIPSPARAM params{};
  CSystemUIInfo context(nullptr, &params, nullptr, kDocumentSheet);
  context.SetPermission(true);
  constexpr UINT kFirst = 100;
  CMenuAction_NewWM create(&context, &data_, nullptr, "MI_NewWatermark", kFirst);
  CMenuAction_DelWM remove(&context, &data_, nullptr, "MI_DeleteWatermark", kFirst + 1);
  create.BuildMenu();
  remove.BuildMenu();
  const UINT dimmed = MFS_GRAYED | MFS_DISABLED;

  SetWide(kWmName, predefined_.front());
  EXPECT_EQ(remove.GetItemState(), dimmed);
  EXPECT_EQ(create.GetItemState(), 0u);
  SetWide(kWmText, u"mine");
  ASSERT_EQ(list_->Save(&data_, u"Mine"), S_OK);
  SetWide(kWmName, u"Mine");
  EXPECT_EQ(remove.GetItemState(), 0u);
  context.SetPermission(false);
  EXPECT_EQ(remove.GetItemState(), dimmed);
  EXPECT_EQ(create.GetItemState(), dimmed);
  context.SetPermission(true);

  // Delete asks first: Cancel keeps the watermark, OK deletes it and clears the settings' name.
  qv::user::Recorder::SetMessageBoxScript("IDCANCEL,IDOK");
  EXPECT_TRUE(remove.OnMenuCommand(kFirst + 1));
  EXPECT_TRUE(list_->IsUserDefined(u"Mine"));
  EXPECT_TRUE(remove.OnMenuCommand(kFirst + 1));
  EXPECT_FALSE(list_->IsUserDefined(u"Mine"));
  EXPECT_EQ(Messages(), (std::vector<UINT>{kDelete, kDelete}));
  // Nothing of it stays in the settings, so the next activation cannot save it back.
  EXPECT_EQ(WmSettings(), defaults_);
  ReconcileCurrentWatermark(&data_, nullptr);
  EXPECT_FALSE(list_->Exists(u"Mine"));
  // Nothing of the user's is current now: the deletion fails and says so.
  qv::user::Recorder::SetMessageBoxScript("IDOK");
  EXPECT_FALSE(remove.OnMenuCommand(kFirst + 1));
  EXPECT_FALSE(remove.OnMenuCommand(kFirst + 7));  // not its command

  for (int i = 0; list_->GetCount() < list_->GetCapacity(&data_); ++i)
    ASSERT_EQ(list_->Save(&data_, u"Filler" + std::u16string(1, static_cast<char16_t>(u'A' + i))), S_OK);
  const int before = Boxes();
  EXPECT_TRUE(create.OnMenuCommand(kFirst));
  EXPECT_EQ(Boxes(), before + 1);
  EXPECT_EQ(Messages().back(), kFull);
}

// New and Edit open the editor, telling it whether the watermark is a new one; New on a full list
// says so (message 29) and opens nothing. The menu's description is a small one of its own, the
// stores the sample printer's.
TEST_F(WatermarkControlsTest, NewAndEditOpenTheEditorTellingWhichOneItIs) {
  class CRecordingOpener : public IDialogOpener {
   public:
    std::vector<std::string> opened;
    int OpenActionDialog(CSystemUIInfo*, IDataMgr_UI*, const ActionDialog& request) override {
      opened.push_back(request.layout);
      return 1;
    }
  };
  struct Case {
    const char* item;
    int userRoom;         // user watermarks the description allows
    const char* isNew;    // "IsNewWatermark" after the command
    bool opens;
    const char* caption;  // the box shown, if any
  };
  const Case cases[] = {
      {"MI_NewWatermark", 10, "True", true, ""},
      {"MI_NewWatermark", 0, "Unset", false, "Full"},
      {"MI_EditWatermark", 10, "False", true, ""},
      {"MI_EditWatermark", 0, "False", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + std::to_string(c.userRoom));
    qv::user::Recorder::Clear();
    test::CControlData menu;
    std::vector<std::pair<std::string, std::u16string>> options{{"None", u"None"}};
    for (int i = 0; i < c.userRoom; ++i) options.push_back({"User" + std::to_string(i), u"User"});
    menu.features["Watermark"] = {u"Watermark", {{"DefaultOption", {"None"}}}, options};
    for (const char* feature : {"NewWatermark", "EditWatermark"}) {
      menu.features[feature] = {u"&Watermark", {{"*Action:", {"OpenDialog", "DLG_D026_EditWatermark"}}}, {}};
      const std::string item = std::string("MI_") + feature;
      menu.layouts[item] = {25, {}, {}, ""};
      menu.itemFeatures[item] = feature;
    }
    menu.strings[4018] = u"Full";
    menu.strings[4019] = u"%1: at most %2.";
    menu.values["IsNewWatermark"] = "Unset";
    OEMUIPSPARAM params{};
    CSystemUIInfo context(nullptr, &params, nullptr, kDocumentSheet);
    context.SetPermission(true);
    CRecordingOpener opener;
    context.SetDialogOpener(&opener);
    std::unique_ptr<CMenuAction> action;
    if (std::string(c.item) == "MI_NewWatermark")
      action = std::make_unique<CMenuAction_NewWM>(&context, &menu, nullptr, c.item, 100);
    else
      action = std::make_unique<CMenuAction_EditWM>(&context, &menu, nullptr, c.item, 100);
    action->BuildMenu();
    EXPECT_TRUE(action->OnMenuCommand(100));
    EXPECT_EQ(menu.values["IsNewWatermark"], c.isNew);
    EXPECT_EQ(opener.opened, c.opens ? std::vector<std::string>{"DLG_D026_EditWatermark"} : std::vector<std::string>{});
    std::vector<std::u16string> captions;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && call.texts.size() > 1) captions.push_back(call.texts[1]);
    EXPECT_EQ(captions, *c.caption ? std::vector<std::u16string>{qv::Utf8ToUtf16(c.caption)} : std::vector<std::u16string>{});
    context.SetDialogOpener(nullptr);
  }
  // Without a data manager there is no list to act on: nothing done, and not answered as done.
  OEMUIPSPARAM params{};
  CSystemUIInfo context(nullptr, &params, nullptr, kDocumentSheet);
  CMenuAction_NewWM orphan(&context, nullptr, nullptr, "MI_NewWatermark", 100);
  orphan.BuildMenu();
  ASSERT_TRUE(orphan.OwnsCommand(100));
  EXPECT_FALSE(orphan.OnMenuCommand(100));
}

TEST_F(WatermarkControlsTest, MenuListsEveryWatermarkWithItsAmpersandsShown) {
  SetWide(kWmText, u"mine");
  ASSERT_EQ(list_->Save(&data_, u"R&D"), S_OK);
  SetWide(kWmName, u"R&D");
  OEMUIPSPARAM params{};
  CSystemUIInfo context(nullptr, &params, nullptr, kDocumentSheet);
  CMenuItems_Watermark menu(&context, &data_, nullptr, "MI_Watermark", 100);
  menu.BuildMenu();
  ASSERT_NE(menu.GetDspInfo(), nullptr);
  const unsigned count = menu.GetDspInfo()->GetCount();
  ASSERT_EQ(count, predefined_.size() + 2);
  EXPECT_EQ(menu.GetDspInfo()->GetCurrentIndex(), count - 1);
  EXPECT_EQ(menu.GetItemText(count - 1), u"R&&D");
  EXPECT_EQ(menu.GetItemText(1), predefined_.front());
  // Building the menu changed nothing of the chosen watermark.
  EXPECT_EQ(Wide(kWmName), u"R&D");
  EXPECT_EQ(Wide(kWmText), u"mine");
}

// A user store one of whose watermarks cannot be read: it lists the others and fails.
class CUnreadableUserDef : public CWaterMarkUserDef {
 public:
  using CWaterMarkUserDef::CWaterMarkUserDef;
  std::u16string unreadable;
  HRESULT Enumerate(std::vector<std::u16string>& names) override {
    CWaterMarkUserDef::Enumerate(names);
    std::erase(names, unreadable);
    return E_FAIL;
  }
};

TEST_F(WatermarkControlsTest, BrokenOrShadowingUserWatermarksLeaveTheChoiceAlone) {
  SetWide(kWmText, u"mine");
  ASSERT_EQ(list_->Save(&data_, u"Mine"), S_OK);
  CUnreadableUserDef broken(&data_, u"WaterMark");
  broken.unreadable = u"Mine";
  CWaterMarkList list(GetWaterMarkPreDef(&data_), &broken);

  // The predefined names still come, and a chosen predefined or unreadable watermark stays chosen.
  std::vector<std::u16string> names;
  EXPECT_EQ(list.GetNames(names), E_FAIL);
  EXPECT_EQ(names, predefined_);
  CDspInfo_WaterMarkList info(&data_, nullptr, &list);
  info.BindFeature("Watermark");
  ASSERT_EQ(list.Load(&data_, predefined_.back()), S_OK);
  SetWide(kWmName, predefined_.back());
  const std::vector<std::string> chosen = WmSettings();
  info.LoadValue();
  EXPECT_EQ(info.GetCurrentIndex(), predefined_.size());
  EXPECT_EQ(WmSettings(), chosen);
  SetWide(kWmName, u"Mine");
  info.LoadValue();
  EXPECT_EQ(Wide(kWmName), u"Mine");
  EXPECT_EQ(Wide(kWmText), chosen.size() > 1 ? qv::Utf8ToUtf16(chosen[1]) : u"");

  // A user copy of a predefined name is shadowed: listed once, never compared nor written.
  CWaterMarkUserDef* store = GetWaterMarkUserDef(&data_);
  SetWide(kWmText, u"copy");
  ASSERT_EQ(store->Write(&data_, predefined_.front()), S_OK);
  ASSERT_EQ(list_->GetNames(names), S_OK);
  EXPECT_EQ(std::count(names.begin(), names.end(), predefined_.front()), 1);
  ASSERT_EQ(list_->Load(&data_, predefined_.front()), S_OK);
  SetWide(kWmName, predefined_.front());
  const std::vector<std::string> predefinedSettings = WmSettings();
  EXPECT_FALSE(list_->IsModified(&data_));
  EXPECT_EQ(list_->SyncUserWatermark(&data_, true), E_FAIL);
  ReconcileCurrentWatermark(&data_, nullptr);
  EXPECT_EQ(Boxes(), 0);
  EXPECT_EQ(WmSettings(), predefinedSettings);
}

// Either tab's activation reconciles the chosen watermark with the stores: one no store knows joins
// the user's list, with the notice that it did.
TEST_F(WatermarkControlsTest, EitherTabsActivationSavesAWatermarkNoStoreKnows) {
  CTabLayoutWatermark layout(nullptr, &data_, "TAB_T006_LayoutWatermark", true);
  CTabWatermarkForm form(nullptr, &data_, "TAB_T014_WatermarkForm", true);
  CMsgInfo message(WM_NOTIFY, 0, 0, nullptr);
  std::vector<UINT> expected;
  for (auto [tab, name] : {std::pair<CDspTab*, const char16_t*>{&layout, u"Stranger"}, {&form, u"Visitor"}}) {
    SetWide(kWmName, name);
    tab->OnSetActive(&message);
    expected.push_back(kSaved);
    EXPECT_EQ(Messages(), expected);
    EXPECT_TRUE(list_->IsUserDefined(name));
  }
}

class WatermarkSummaryTest : public qv::test::MachineTest {};

TEST_F(WatermarkSummaryTest, ShowsTheNameAndOpensTheMenuOnlyWhileItsButtonIsEnabled) {
  RegisterControlClasses();
  constexpr UINT kBox = 1230;
  constexpr UINT kButton = 1232;
  test::CControlData data;
  data.features["Watermark"] = {u"Watermark", {{"DefaultOption", {"None"}}}, {{"None", u"No Watermark"}}};
  data.layouts["EDT_T006_Watermark"] = {12, {{"Resource", kBox}}, {}, ""};
  data.itemFeatures["EDT_T006_Watermark"] = "Watermark";
  data.layouts["BTN_T006_Watermark"] = {13, {{"Resource", kButton}}, {}, ""};
  test::CTestPage page;
  HWND edit = page.Add(u"Edit", kBox, u"");
  OEMUIPSPARAM params{};
  CSystemUIInfo context(nullptr, &params, nullptr, kDocumentSheet);
  CEditBox_WatermarkSummary box(&context, &data, page.Window(), "EDT_T006_Watermark");
  box.Initialize(nullptr);
  CMsgInfo activate(WM_NOTIFY, 0, 0, page.Window());
  box.OnPageActivate(&activate);
  auto shown = [edit] {
    char16_t text[80] = {};
    GetWindowTextW(edit, text, 80);
    return std::u16string(text);
  };
  // No name: the default option's; its own procedure is in place, so the menu and keys reach it.
  EXPECT_EQ(shown(), u"No Watermark");
  EXPECT_NE(box.GetPreviousWindowProc(), nullptr);
  data.wideValues[kWmName] = u"Draft";
  box.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(shown(), u"Draft");

  // The button missing from the page, or disabled: no menu.
  EXPECT_EQ(box.GetSummaryMenuName(), "");
  HWND button = page.Add(u"Button", kButton, u"");
  EXPECT_EQ(box.GetSummaryMenuName(), "MN_SelectWatermark");
  EnableWindow(button, FALSE);
  EXPECT_EQ(box.GetSummaryMenuName(), "");

  // A "Watermark" without a default option has no name for "no watermark": the box goes empty.
  data.wideValues.erase(kWmName);
  data.features["Watermark"].keywords.clear();
  box.UpdateFromDspInfo(nullptr);
  EXPECT_EQ(shown(), u"");
}

TEST(WatermarkPreviewTest, TheEditorsPreviewTakesItsColourDefaultAndTheJobsPaper) {
  test::CControlData data;
  data.features["wmPreviewInColor"] = {u"Colour", {{"DefaultOption", {"On"}}}, {{"Off", u"Off"}, {"On", u"On"}}};
  data.values = {{"wmPreviewInColor", "Off"}, {"PaperSize", "A3"}, {"Orientation", "Landscape"}};
  SetWatermarkPreviewDefaults(&data);
  EXPECT_EQ(data.values["wmPreviewInColor"], "On");
  EXPECT_EQ(data.values["wmPreviewPaperSize"], "A3");
  EXPECT_EQ(data.values["wmPreviewOrientation"], "Landscape");
  // Settings the description lacks are left unwritten rather than written empty.
  test::CControlData bare;
  SetWatermarkPreviewDefaults(&bare);
  EXPECT_TRUE(bare.setCalls.empty());
  SetWatermarkPreviewDefaults(nullptr);
}

}  // namespace
}  // namespace Qvpf
