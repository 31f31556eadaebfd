// The watermark list and its display info over the sample printer's stores, and what a tab's
// activation does with a watermark the stores hold differently or not at all.
#include "ui/dialogs/watermark_controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/menu.h"
#include "platform/user/recorder.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/dialogs/watermark_list.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace Qvpf {
namespace {

class WatermarkControlsTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    ResetWaterMarkListForTest();
    SampleDataMgrTest::SetUp();
    if (HasFatalFailure()) return;
    list_ = GetWaterMarkList(&data_);
    ASSERT_NE(list_, nullptr);
    ASSERT_EQ(list_->GetNames(predefined_), S_OK);
  }
  void TearDown() override {
    ResetWaterMarkListForTest();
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
  int Boxes() {
    int shown = 0;
    for (const auto& call : qv::user::Recorder::Calls()) shown += call.function == "MessageBoxW";
    return shown;
  }

  CWaterMarkList* list_ = nullptr;
  std::vector<std::u16string> predefined_;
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
  // A name no store knows selects the entry for no watermark.
  SetWide(kWmName, u"Vanished");
  EXPECT_TRUE(info.LoadValue());
  EXPECT_EQ(info.GetCurrentIndex(), 0u);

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

  SetWide(kWmText, u"edited");
  qv::user::Recorder::SetMessageBoxScript("IDCANCEL");
  ReconcileCurrentWatermark(&data_, nullptr);
  EXPECT_EQ(Boxes(), 1);
  EXPECT_EQ(Wide(kWmText), u"stored");

  SetWide(kWmText, u"edited");
  qv::user::Recorder::SetMessageBoxScript("IDOK");
  ReconcileCurrentWatermark(&data_, nullptr);
  EXPECT_EQ(Boxes(), 2);
  EXPECT_FALSE(list_->IsModified(&data_));

  // A watermark no store knows joins the user's list while there is room.
  SetWide(kWmName, u"Stranger");
  ReconcileCurrentWatermark(&data_, nullptr);
  EXPECT_EQ(Boxes(), 3);
  EXPECT_TRUE(list_->IsUserDefined(u"Stranger"));

  // Full: the stranger's settings are reset instead, and nothing is stored.
  for (int i = 2; list_->GetCount() < list_->GetCapacity(&data_); ++i)
    ASSERT_EQ(list_->Save(&data_, u"Filler" + std::u16string(1, static_cast<char16_t>(u'A' + i))), S_OK);
  SetWide(kWmName, u"Latecomer");
  const int before = list_->GetCount();
  ReconcileCurrentWatermark(&data_, nullptr);
  EXPECT_EQ(Boxes(), 4);
  EXPECT_EQ(list_->GetCount(), before);
  EXPECT_FALSE(list_->Exists(u"Latecomer"));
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
  // Nothing of the user's is current now: the deletion fails and says so.
  qv::user::Recorder::SetMessageBoxScript("IDOK");
  EXPECT_FALSE(remove.OnMenuCommand(kFirst + 1));
  EXPECT_FALSE(remove.OnMenuCommand(kFirst + 7));  // not its command

  for (int i = 0; list_->GetCount() < list_->GetCapacity(&data_); ++i)
    ASSERT_EQ(list_->Save(&data_, u"Filler" + std::u16string(1, static_cast<char16_t>(u'A' + i))), S_OK);
  data_.SetValue("IsNewWatermark", "False");
  const int before = Boxes();
  EXPECT_TRUE(create.OnMenuCommand(kFirst));
  EXPECT_EQ(Boxes(), before + 1);
  std::string isNew;
  data_.GetValue("IsNewWatermark", isNew);
  EXPECT_NE(isNew, "True");
}

}  // namespace
}  // namespace Qvpf
