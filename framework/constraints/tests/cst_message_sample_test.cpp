// The conflict messages on the sample printer: texts from its resource library, display names from
// its description, the do-not-show-again box kept per printer identity. Each box is compared byte
// for byte (caption, text, style) with what a user of the sample printer would read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/constraints/cst_action.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_message_creator.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/constraints/model_data_mgr.h"
#include "framework/constraints/tests/fake_data_mgr.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/opened_printer.h"
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/description/model/tests/scripted_model_mgr.h"
#include "framework/description/support/printer_identity.h"
#include "platform/coredriver/core_driver.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/message_box.h"
#include "platform/user/recorder.h"

namespace Qvpf {
namespace {

using qv::user::RecordedCall;
using qv::user::Recorder;

// A model whose features are named as they are spelled.
class CSpelledModelMgr : public test::CScriptedModelMgr {
 public:
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    name.assign(feature.begin(), feature.end());
    return true;
  }
};

// The sample data manager with the "ShareCustomForm" value a row sets; without one that value
// cannot be read.
class CSharingDataMgr : public CModelDataMgr {
 public:
  using CModelDataMgr::CModelDataMgr;
  std::optional<std::string> share;
  HRESULT GetValue(const std::string& feature, std::string& value) override {
    if (feature != "ShareCustomForm") return CModelDataMgr::GetValue(feature, value);
    if (!share) return E_FAIL;
    value = *share;
    return S_OK;
  }
};

class CstMessageSampleTest : public test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    // Full access, as the identity is made and stored on first use.
    const PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenSamplePrinter(&defaults, DriverFolder());
    if (HasFatalFailure()) return;
    ASSERT_NE(opened_, nullptr);
    handler_.reset(CreateCstHandler(Manager().GetDescription(), &Manager()));
    ASSERT_NE(handler_, nullptr);
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    data_ = std::make_unique<CSharingDataMgr>(&Manager(), handler_.get(), resources_.get());
    ASSERT_EQ(data_->GetResourceDllName(u"String", library_), S_OK);
    Recorder::Clear();
  }
  void TearDown() override {
    data_.reset();
    resources_.reset();
    handler_.reset();
    SamplePrinterTest::TearDown();
  }
  static void Install(const std::u16string& name) { InstallFrom(name, SamplesBuildDir() / "driver"); }
  static void InstallFrom(const std::u16string& name, const std::filesystem::path& folder) {
    ASSERT_EQ(qv::spooler::InstallPrinter({name, u"", folder, qv::spooler::CoreKind::Unidrv}), ERROR_SUCCESS);
  }
  // The driver files the printer is installed from.
  virtual std::filesystem::path DriverFolder() { return SamplesBuildDir() / "driver"; }
  static std::vector<CstSettingRecord*> Pointers(std::vector<CstSettingRecord>& records) {
    std::vector<CstSettingRecord*> pointers;
    for (CstSettingRecord& record : records) pointers.push_back(&record);
    return pointers;
  }

  std::unique_ptr<CCstHandler> handler_;
  std::unique_ptr<CResourceHandler> resources_;
  std::unique_ptr<CSharingDataMgr> data_;
  std::u16string library_;
};

TEST_F(CstMessageSampleTest, RecordedBoxesMatchByteForByte) {
  std::u16string identity;
  ASSERT_TRUE(GetPrinterIdentity(printer_, &identity));
  CCstMessageCreator creator(data_.get(), library_, nullptr);
  CCstMessageCreator_AddCustomForm forms(data_.get(), library_, nullptr);
  std::vector<CstSettingRecord> finisher{{"Finisher", "None", 5}};
  std::vector<CstSettingRecord> transparency{{"PaperType", "Transparency", 3}};
  std::vector<CstSettingRecord> stapleOff{{"StapleInMenu", "Off", 0}, {"PunchHoleInMenu", "None", 0}};
  std::vector<CstSettingRecord> labels{{"PaperType", "Labels", 0}, {"Duplex", "None", 0}};
  std::vector<CstSettingRecord> withToner{{"TonerSave", "On", 0}, {"Duplex", "None", 0}, {"TonerSave", "Off", 0}};

  const struct {
    const char* message;
    std::function<void()> show;
    const char* function;
    std::u16string caption, text;
    std::int64_t style;
  } rows[] = {
      {"07 (type 5)",
       [&] {
         creator.CreateByType(5, "MSG_StapleNeedsFinisher")
             ->ShowSolutions("StapleInMenu", "Staple1", Pointers(finisher));
       },
       "MessageBoxW", u"Setting Not Available",
       u"Staple: Top Left cannot be selected with the following settings:\n    Finisher: Not Installed", 48},
      {"08 (type 4)",
       [&] {
         auto message = creator.CreateByType(4, "MSG_FinishingMedia");
         dynamic_cast<CCstMessage_08&>(*message).ShowSolutionsWithReasons("StapleInMenu", "Staple1",
                                                                          Pointers(transparency), Pointers(stapleOff));
       },
       "MessageBoxW", u"Settings Conflict",
       u"Do you want to use Staple: Top Left? It conflicts with:\n    Paper Type: Transparency\n\n"
       u"These settings will be changed with it:\n    Punch: Off",
       68},
      {"08_WithCheck (type 3)",
       [&] {
         auto message = creator.CreateByType(3, "MSG_FinishingMedia");
         dynamic_cast<CCstMessage_08&>(*message).ShowSolutionsWithReasons("StapleInMenu", "Staple1",
                                                                          Pointers(transparency), Pointers(stapleOff));
       },
       "SHMessageBoxCheckW", u"Settings Conflict",
       u"Do you want to use Staple: Top Left? It conflicts with:\n    Paper Type: Transparency\n\n"
       u"These settings will be changed with it:\n    Punch: Off\n",
       68},
      {"16 (type 2)",
       [&] { creator.CreateByType(2, "MSG_DuplexMedia")->ShowSolutions("PaperType", "Labels", Pointers(labels)); },
       "MessageBoxW", u"Settings Changed",
       u"The following settings were changed to resolve a conflict:\n    Duplex: Off", 48},
      {"01, range cut at U+FF5E",
       [&] {
         CCstMessage_01(data_.get(), library_, nullptr).ShowWithArgs(u"Number of\nCopies[1\uFF5E999]", u"1", u"999");
       },
       "MessageBoxW", u"Value Out of Range", u"Enter a value from 1 to 999 for Number of Copies.", 48},
      {"01, another range kept",
       [&] { CCstMessage_01(data_.get(), library_, nullptr).ShowWithArgs(u"Copies [1\uFF5E99]", u"1", u"999"); },
       "MessageBoxW", u"Value Out of Range", u"Enter a value from 1 to 999 for Copies [1\uFF5E99].", 48},
      {"24, half length", [&] { CCstMessage_24(data_.get(), library_, nullptr, "SecurePrintPasscode").Show(); },
       "MessageBoxW", u"Text Too Long",
       u"Passcode must be 4 to 8 single-byte characters (4 double-byte characters) long, of characters the "
       u"printer accepts.",
       48},
      {"99 (WARNING_99)", [&] { forms.CreateByType(2, "WARNING_99")->ShowSolutions("", "", {}); }, "MessageBoxW",
       u"Custom Forms", u"No more than 30 shared forms can be registered. Continue?", 65},
      {"100 (WARNING_100), forms not shared",
       [&] {
         data_->share = "Off";
         forms.CreateByType(2, "WARNING_100")->ShowSolutions("", "", {});
       },
       "MessageBoxW", u"Custom Forms", u"No more than 20 forms can be registered.", 48},
      {"100 (WARNING_100), forms shared",
       [&] {
         data_->share = "On";
         forms.CreateByType(2, "WARNING_100")->ShowSolutions("", "", {});
       },
       "MessageBoxW", u"Custom Forms", u"No more than 30 forms can be registered.", 48},
      {"16, a feature the sample's \"@CM_NoConstraintMessageFeatures\" lists is left out",
       [&] { creator.CreateByType(2, "MSG_DuplexMedia")->ShowSolutions("PaperType", "Labels", Pointers(withToner)); },
       "MessageBoxW", u"Settings Changed",
       u"The following settings were changed to resolve a conflict:\n    Duplex: Off", 48},
      {"113 (WARNING_113)", [&] { creator.CreateByKey("WARNING_113")->Show(); }, "MessageBoxW", u"Setting Locked",
       u"This setting cannot be used because it would change a setting fixed by your administrator.", 48},
      {"115 (WARNING_115)", [&] { creator.CreateByKey("WARNING_115")->Show(); }, "MessageBoxW", u"Setting Locked",
       u"This setting cannot be used because it would change an installed option fixed by your administrator.", 48},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message);
    Recorder::Clear();
    row.show();
    const auto calls = Recorder::Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].function, row.function);
    std::vector<std::u16string> texts{row.text, row.caption};
    if (calls[0].function == "SHMessageBoxCheckW") texts.push_back(identity);
    EXPECT_EQ(calls[0].texts, texts);
    EXPECT_EQ(calls[0].flags, row.style);
  }

  // Without a readable "ShareCustomForm" message 100 cannot tell its limit and shows nothing.
  data_->share.reset();
  Recorder::Clear();
  EXPECT_FALSE(forms.CreateByType(2, "WARNING_100")->ShowSolutions("", "", {}));
  EXPECT_TRUE(Recorder::Calls().empty());
}

// The engine's own answer shows as the changes box: labels cannot be printed on both sides.
TEST_F(CstMessageSampleTest, TheChangesBoxListsWhatTheRulesChange) {
  ASSERT_EQ(Manager().SetCurrentOption("PaperType", "Labels"), S_OK);
  CWhyCstInfo why;
  handler_->CheckChange(0, 0, "Duplex", "DuplexLongEdge", why, true);
  CFinalSolutionsInfo solutions;
  handler_->ResolveChange(0, 0, "Duplex", "DuplexLongEdge", solutions);
  ASSERT_EQ(why.GetLevel(), 2);
  CCstMessageCreator creator(data_.get(), library_, nullptr);
  EXPECT_TRUE(
      creator.CreateByType(2, why.GetMessageKey())->ShowSolutions("Duplex", "DuplexLongEdge", solutions.GetEntries()));
  const auto calls = Recorder::Calls();
  ASSERT_EQ(calls.size(), 1u);
  // The requested long edge gives way to no duplex: that entry differs from the request and shows.
  EXPECT_EQ(calls[0].texts[0], u"The following settings were changed to resolve a conflict:\n    Duplex: Off");
}

// A ticked do-not-show-again box stays ticked for that printer's identity: later boxes answer at
// once without showing; another printer still shows its box.
TEST_F(CstMessageSampleTest, ATickedBoxSuppressesLaterBoxesOfThatPrinter) {
  std::vector<CstSettingRecord> transparency{{"PaperType", "Transparency", 3}};
  std::vector<CstSettingRecord> stapleOff{{"StapleInMenu", "Off", 0}};
  auto ask = [&](IDataMgr* data) {
    CCstMessage_08_WithCheck message(data, library_, nullptr, kCstStyleYesNo);
    return message.ShowSolutionsWithReasons("StapleInMenu", "Staple1", Pointers(transparency), Pointers(stapleOff));
  };
  Recorder::SetMessageBoxScript("IDYES+CHECK,IDNO");
  EXPECT_TRUE(ask(data_.get()));
  EXPECT_TRUE(ask(data_.get())) << "answered with the default, IDOK";
  EXPECT_TRUE(ask(data_.get()));
  auto calls = Recorder::Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_TRUE(calls[0].shown);
  EXPECT_FALSE(calls[1].shown);
  EXPECT_EQ(calls[1].result, IDOK);
  EXPECT_FALSE(calls[2].shown);

  std::u16string identity;
  ASSERT_TRUE(GetPrinterIdentity(printer_, &identity));
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, kDontShowAgainKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegQueryValueExW(key, identity.c_str(), nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  RegCloseKey(key);

  // Another printer of the same driver has its own identity, so its box shows (and is refused).
  Install(u"QV Sample 2");
  HANDLE second = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(u"QV Sample 2", &second, &defaults));
  CSpelledModelMgr model;
  test::CFakeDataMgr other(model, second);
  other.strings = {{{library_, 4014}, u"%1 %2"}};
  Recorder::Clear();
  EXPECT_FALSE(ask(&other));
  calls = Recorder::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].shown);
  EXPECT_EQ(calls[0].result, IDNO);

  // When the customised driver fixes "WarningDisplaying" to "Show", the box has no check box.
  model.featureAttributes[{"WarningDisplaying", "*CustomizeFlag:"}] = "NotChange";
  model.featureAttributes[{"WarningDisplaying", "DefaultOption"}] = "Show";
  Recorder::Clear();
  ask(&other);
  calls = Recorder::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "MessageBoxW");
  ClosePrinter(second);
}

// The sample printer with the warning switch of the settings pages ("WarningDisplaying", shown by
// default) and two more rules, one that informs and one that asks, whose solutions leave the
// requested change standing (the sample's own rules of those levels set the changed feature back,
// so the engine refuses them before any box).
class CstMessageSampleActionTest : public CstMessageSampleTest {
 protected:
  std::filesystem::path DriverFolder() override {
    for (const auto& file : std::filesystem::directory_iterator(SamplesBuildDir() / "driver"))
      std::filesystem::copy_file(file.path(), folder_.Path() / file.path().filename());
    std::ofstream(folder_.Path() / "zwarning.dxd") << R"(*Feature: WarningDisplaying
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Show
    *Option: Show
    *Option: NotShow
}
*ConstraintsArray: ThickBypass
{
    *Constraint: (PaperType.Thick, CHANGE, InputBin.Bypass, MSG_ThickBypass)
}
*ConstraintsArray: LabelsCollate
{
    *Constraint: (Collate.On, NORMAL, NONE)
    *Constraint: (PaperType.Labels, SELECTIONCHANGE, LIST(Collate.Off, Duplex.None), MSG_LabelsCollate)
}
)";
    return folder_.Path();
  }
  // The change made as the settings pages make it: the handler's action, executed with the real
  // creator over the sample's string library.
  bool Change(const std::string& feature, const std::string& option) {
    CWhyCstInfo why;
    std::unique_ptr<CConstraintAction> action = handler_->GetAction(feature, option, why);
    if (!action) return false;
    CCstMessageCreator creator(data_.get(), library_, nullptr);
    return action->Execute(feature, option, &Manager(), &why, handler_.get(), &creator);
  }
  std::string Current(const std::string& feature) {
    std::string option;
    Manager().GetCurrentOption(feature, option);
    return option;
  }

  qv::test::TempDir folder_;
};

// Each conflicting change shows the box its rule's level asks for, byte for byte, and is made or
// refused by the answer.
TEST_F(CstMessageSampleActionTest, ConflictingChangesShowTheBoxTheirLevelAsksFor) {
  std::u16string identity;
  ASSERT_TRUE(GetPrinterIdentity(printer_, &identity));
  ASSERT_EQ(Current("WarningDisplaying"), "Show");

  // CHANGE: thick paper comes from the manual feed; the user is told.
  Recorder::Clear();
  EXPECT_TRUE(Change("PaperType", "Thick"));
  auto calls = Recorder::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "MessageBoxW");
  EXPECT_EQ(calls[0].texts,
            (std::vector<std::u16string>{
                u"The following settings were changed to resolve a conflict:\n    Paper Source: Manual Feed",
                u"Settings Changed"}));
  EXPECT_EQ(calls[0].flags, 48);
  EXPECT_EQ(Current("PaperType"), "Thick");
  EXPECT_EQ(Current("InputBin"), "Bypass");

  // NOTALLOW (the sample's own rule): stapling needs the finisher; the box explains, nothing changes.
  ASSERT_EQ(Manager().SetCurrentOption("Finisher", "None"), S_OK);
  const std::string staple = Current("StapleInMenu");
  Recorder::Clear();
  EXPECT_FALSE(Change("StapleInMenu", "Staple1"));
  calls = Recorder::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].texts,
            (std::vector<std::u16string>{u"Staple: Top Left cannot be selected with the following settings:\n"
                                         u"    Finisher: Not Installed",
                                         u"Setting Not Available"}));
  EXPECT_EQ(calls[0].flags, 48);
  EXPECT_EQ(Current("StapleInMenu"), staple);

  // SELECTIONCHANGE: labels are not collated; the user is asked, with the check box kept under the
  // printer's identity. A refusal changes nothing; consent makes the change.
  ASSERT_EQ(Manager().SetCurrentOption("Collate", "On"), S_OK);
  ASSERT_EQ(Manager().SetCurrentOption("Duplex", "DuplexLongEdge"), S_OK);
  const std::u16string asked =
      u"Do you want to use Paper Type: Labels? It conflicts with:\n    Collate: Collated\n\n"
      u"These settings will be changed with it:\n    Collate: Uncollated\n    Duplex: Off\n";
  Recorder::SetMessageBoxScript("IDNO");
  Recorder::Clear();
  EXPECT_FALSE(Change("PaperType", "Labels"));
  calls = Recorder::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "SHMessageBoxCheckW");
  EXPECT_EQ(calls[0].texts, (std::vector<std::u16string>{asked, u"Settings Conflict", identity}));
  EXPECT_EQ(calls[0].flags, 68);
  EXPECT_EQ(Current("PaperType"), "Thick");
  EXPECT_EQ(Current("Collate"), "On");
  Recorder::SetMessageBoxScript("IDYES");
  Recorder::Clear();
  EXPECT_TRUE(Change("PaperType", "Labels"));
  EXPECT_EQ(Recorder::Calls().size(), 1u);
  EXPECT_EQ(Current("PaperType"), "Labels");
  EXPECT_EQ(Current("Collate"), "Off");
  EXPECT_EQ(Current("Duplex"), "None");

  // With the warnings hidden, the informing rule changes the settings without a box.
  ASSERT_EQ(Manager().SetCurrentOption("WarningDisplaying", "NotShow"), S_OK);
  ASSERT_EQ(Manager().SetCurrentOption("InputBin", "Auto"), S_OK);
  Recorder::Clear();
  EXPECT_TRUE(Change("PaperType", "Thick"));
  EXPECT_TRUE(Recorder::Calls().empty());
  EXPECT_EQ(Current("InputBin"), "Bypass");
}

}  // namespace
}  // namespace Qvpf
