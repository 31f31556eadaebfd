// The saved settings on the Paper/Output and Basic tabs over the sample printer's store: the
// "Previous" entry an apply writes, the selector's list and choice, its change mark, loading an
// entry with the messages that tell what the rules changed, the marked text of its edit field and
// the load button that dims without a saved setting.
#include "ui/dialogs/favorite_selector.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "platform/base/utf.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/icons.h"
#include "platform/gdi/text_model.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"
#include "platform/user/combo_box.h"
#include "platform/user/recorder.h"
#include "platform/user/window_paint.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/controls/tests/choice_test_data.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/dialogs/paper_output_controls.h"
#include "ui/dialogs/ui_cmd_favorite.h"

namespace Qvpf {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The sample's data manager whose opening rules answer what the test asks for.
class COpeningRulesDataMgr : public CDataMgr {
 public:
  std::vector<std::pair<std::string, std::string>> opening;
  HRESULT ResolveAndCheckLocks(const std::string& feature, const std::string& option,
                               CFinalSolutionsInfo& info) override {
    if (feature != "DocProp" || option != "OPEN") return CDataMgr::ResolveAndCheckLocks(feature, option, info);
    for (const auto& [f, o] : opening) info.SetSolution(f, o);
    return S_OK;
  }
  // The name's "*MaxLength:" as the test gives it; unset, the description's; empty, none.
  std::optional<std::vector<std::string>> nameMaxLength;
  HRESULT GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                            std::vector<std::string>& values) override {
    if (feature != "FavoriteCurrentSelName" || keyword != "*MaxLength:" || !nameMaxLength)
      return CDataMgr::GetFeatureKeyword(feature, keyword, values);
    values = *nameMaxLength;
    return values.empty() ? E_FAIL : S_OK;
  }
};

class FavoriteSelectorTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    ResetFavoriteSavedFeaturesForTest();
    SampleDataMgrTest::SetUp();
    if (HasFatalFailure()) return;
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    for (CDataMgr* data : {static_cast<CDataMgr*>(&data_), static_cast<CDataMgr*>(&rules_)}) {
      data->SetModelMgr(&Manager());
      data->SetLayoutHandler(&layout_);
      data->SetCstHandler(cst_.get());
      data->SetResourceHandler(resources_.get());
    }
    // The printer's settings as a sheet starts with them.
    rules_.LoadSettings(printer_, 0, true, false);
    qv::user::Recorder::Clear();
    selector_ =
        std::make_unique<CComboBox_SelectFavoriteName>(&context_, &rules_, nullptr, "CMB_T013_SelectFavoriteName");
    ASSERT_TRUE(selector_->Initialize(nullptr));
    store_ = selector_->Store();
    ASSERT_NE(store_, nullptr);
  }
  void TearDown() override {
    selector_.reset();
    data_.SetResourceHandler(nullptr);
    rules_.SetResourceHandler(nullptr);
    resources_.reset();
    ResetFavoriteSavedFeaturesForTest();
    SampleDataMgrTest::TearDown();
  }

  void Set(const std::string& feature, const std::string& value) {
    ASSERT_EQ(rules_.SetValue(feature, value), S_OK) << feature << "=" << value;
  }
  std::string Get(const std::string& feature) {
    std::string value;
    rules_.GetValue(feature, value);
    return value;
  }
  std::vector<std::string> Stored(const std::u16string& name) {
    std::vector<std::string> features;
    EXPECT_TRUE(store_->GetStoredFeatures(name, features));
    return features;
  }
  std::u16string EntryValue(const std::u16string& name, const std::string& feature) {
    std::u16string value;
    bool usedDefault = false;
    store_->GetEntryValue(name, feature, value, usedDefault);
    return usedDefault ? u"<default>" : value;
  }
  // A user entry holding the given values.
  void AddEntry(const std::u16string& name, const std::vector<std::pair<std::string, std::u16string>>& values) {
    ASSERT_TRUE(store_->AddEntry(name));
    ASSERT_TRUE(store_->SetComment(name, u""));
    for (const auto& [feature, value] : values) ASSERT_TRUE(store_->SetEntryValue(name, feature, value)) << feature;
  }
  // The texts of the message boxes shown since the last clear.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && !call.texts.empty()) texts.push_back(qv::Utf16ToUtf8(call.texts[0]));
    return texts;
  }
  // The first line of a numbered message's text, as the resource library words it.
  std::string MessageLead(UINT id) {
    std::u16string text;
    rules_.GetResourceString(id, text);
    return qv::Utf16ToUtf8(text.substr(0, text.find_first_of(u"%\r\n")));
  }

  std::unique_ptr<CResourceHandler> resources_;
  COpeningRulesDataMgr rules_;
  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  std::unique_ptr<CComboBox_SelectFavoriteName> selector_;
  CUICmd_Favorite* store_ = nullptr;
};

// An apply leaves in "Previous" exactly the settings that differ from their defaults; the
// PostScript sheet and a protected browser process leave it alone.
TEST_F(FavoriteSelectorTest, ApplyRewritesPreviousWithTheChangedSettingsOnly) {
  struct Case {
    const char* pdl;
    const char* protectedProcess;
    bool written;
  };
  const Case cases[] = {{"QNT", "False", true}, {"PCL", "False", true}, {"PS", "False", false}, {"QNT", "True", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pdl) + " protected " + c.protectedProcess);
    ASSERT_TRUE(store_->ClearEntryValues(u"Previous"));
    ASSERT_TRUE(store_->SetEntryValue(u"Previous", "Orientation", u"Landscape"));
    Set("Orientation", "Portrait");
    Set("Duplex", "DuplexShortEdge");
    Set("PDLKind", c.pdl);
    Set("IsIEProtectedProcess", c.protectedProcess);
    EXPECT_EQ(SavePreviousSettings(&rules_), c.written);
    if (c.written) {
      // Exactly the values that differ from their defaults, as they are now; the old value goes.
      std::vector<std::string> differing;
      for (const std::string& feature : store_->GetSavedFeatures()) {
        std::u16string current;
        rules_.GetCurrentOptionW(feature, current);
        if (current == store_->GetDefaultValue(feature)) continue;
        differing.push_back(feature);
        EXPECT_EQ(EntryValue(u"Previous", feature), current) << feature;
      }
      EXPECT_EQ(Stored(u"Previous"), differing);
      EXPECT_THAT(differing, ::testing::Contains("Duplex"));
      EXPECT_THAT(differing, ::testing::Not(::testing::Contains("Orientation")));
    } else {
      EXPECT_THAT(Stored(u"Previous"), ElementsAre("Orientation"));
    }
  }
}

// The list is the store's, predefined entries first; the choice is "FavoriteCurrentSelName", the
// default entry (then written there) when it is empty, the first entry when it names none.
TEST_F(FavoriteSelectorTest, TheListFollowsTheStoreAndTheChoiceFallsBackToTheDefault) {
  AddEntry(u"Mine", {});
  CMsgInfo refresh(WM_APP + 1, 0, 0, nullptr);
  selector_->UpdateFromDspInfo(&refresh);
  CDspInfo* info = selector_->GetDspInfo();
  std::vector<std::u16string> listed;
  for (unsigned i = 0; i < info->GetCount(); ++i) listed.push_back(info->GetOptionDisplayName(i));
  EXPECT_THAT(listed, ElementsAre(u"Standard", u"Previous", u"Duplex Short", u"Mine"));
  EXPECT_EQ(info->GetCurrentIndex(), 0u);
  std::u16string name;
  rules_.GetCurrentOptionW("FavoriteCurrentSelName", name);
  EXPECT_EQ(name, u"Standard");

  ASSERT_EQ(rules_.SetCurrentOptionW("FavoriteCurrentSelName", u"Mine"), S_OK);
  selector_->UpdateFromDspInfo(&refresh);
  EXPECT_EQ(info->GetCurrentIndex(), 3u);
  ASSERT_EQ(rules_.SetCurrentOptionW("FavoriteCurrentSelName", u"Gone"), S_OK);
  selector_->UpdateFromDspInfo(&refresh);
  EXPECT_EQ(info->GetCurrentIndex(), 0u);
  selector_->ApplyFavorite(u"Standard");
  selector_->UpdateFromDspInfo(&refresh);
  EXPECT_EQ(Get("IsFavoriteChanged"), "False")
      << "compared with the entry it shows: " << selector_->FindChangedFeature();

  ASSERT_TRUE(store_->DeleteEntry(u"Mine"));
  selector_->UpdateFromDspInfo(&refresh);
  EXPECT_EQ(info->GetCount(), 3u) << "rebuilt when the store changed";
}

// A refresh compares before it rebuilds the list: the first refresh, and the one after an entry was
// added and chosen, already compare with the chosen entry.
TEST_F(FavoriteSelectorTest, TheChangeMarkComparesWithTheChosenEntryBeforeTheListIsBuilt) {
  AddEntry(u"Mine", {{"Duplex", u"DuplexShortEdge"}});
  ASSERT_EQ(rules_.SetCurrentOptionW("FavoriteCurrentSelName", u"Mine"), S_OK);
  CMsgInfo refresh(WM_APP + 1, 0, 0, nullptr);
  selector_->UpdateFromDspInfo(&refresh);
  EXPECT_EQ(Get("IsFavoriteChanged"), "True") << "the settings are not Mine's";
  selector_->ApplyFavorite(u"Mine");
  AddEntry(u"Other", {{"Duplex", u"DuplexShortEdge"}});
  ASSERT_EQ(rules_.SetCurrentOptionW("FavoriteCurrentSelName", u"Other"), S_OK);
  selector_->UpdateFromDspInfo(&refresh);
  EXPECT_EQ(Get("IsFavoriteChanged"), "False") << "compared with Other, not with the first entry";
}

// The warning setting is saved on QNT and compared there, never on PCL.
TEST_F(FavoriteSelectorTest, TheWarningSettingIsNotComparedOnPcl) {
  ASSERT_THAT(store_->GetSavedFeatures(), ::testing::Contains("WarningDisplaying"));
  AddEntry(u"Mine", {});
  ASSERT_EQ(rules_.SetCurrentOptionW("FavoriteCurrentSelName", u"Mine"), S_OK);
  selector_->ApplyFavorite(u"Mine");
  // The sample has no such feature: an entry written elsewhere holds a value for it all the same.
  CCurrentUserRegAccess key(store_->KeyPath() + u"\\" + EncodeHexW(u"Mine"));
  ASSERT_TRUE(key.SetUnterminatedStringValue(u"WarningDisplaying", u"Off"));
  CMsgInfo refresh(WM_APP + 1, 0, 0, nullptr);
  for (const char* pdl : {"QNT", "PCL"}) {
    SCOPED_TRACE(pdl);
    Set("PDLKind", pdl);
    ASSERT_TRUE(store_->SetEntryValue(u"Mine", "PDLKind", qv::Utf8ToUtf16(pdl)));
    selector_->UpdateFromDspInfo(&refresh);
    EXPECT_EQ(selector_->FindChangedFeature(), std::string(pdl) == "PCL" ? "" : "WarningDisplaying");
  }
}

TEST_F(FavoriteSelectorTest, TheChangeMarkFollowsTheComparedSettings) {
  AddEntry(u"Mine", {{"Duplex", u"DuplexShortEdge"}, {"HFFont", u""}});
  ASSERT_EQ(rules_.SetCurrentOptionW("FavoriteCurrentSelName", u"Mine"), S_OK);
  CMsgInfo refresh(WM_APP + 1, 0, 0, nullptr);
  selector_->UpdateFromDspInfo(&refresh);
  const FavoriteLoadResult loaded = selector_->ApplyFavorite(u"Mine");
  EXPECT_TRUE(loaded.loaded);
  EXPECT_THAT(loaded.refusedFeatures, IsEmpty());
  EXPECT_EQ(Get("Duplex"), "DuplexShortEdge");

  struct Case {
    const char* name;
    const char* feature;
    std::u16string value;
    const char* changed;
  };
  const Case cases[] = {
      {"right after the load", nullptr, u"", "False"},
      {"an empty stored font against the default font", "HFFont", u"Arial", "False"},
      {"a resolution never counts", "Resolution", u"DPI1200", "False"},
      {"nor does the output bin", "OutputBin", u"FaceUpTray", "False"},
      {"another font", "HFFont", u"Courier", "True"},
      {"a compared setting", "Duplex", u"DuplexLongEdge", "True"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    selector_->ApplyFavorite(u"Mine");
    if (c.feature) { ASSERT_EQ(SetTextValue(&rules_, c.feature, c.value), S_OK); }
    selector_->UpdateFromDspInfo(&refresh);
    EXPECT_EQ(Get("IsFavoriteChanged"), c.changed) << selector_->FindChangedFeature();
  }
}

// A stored value the model refuses is not loaded, and the load says it was refused; the other
// values still load.
TEST_F(FavoriteSelectorTest, ARefusedStoredValueIsToldWithMessage112) {
  struct Case {
    const char* name;
    const char* feature;
    std::u16string stored;
  };
  const Case cases[] = {
      {"an option the feature lacks", "Duplex", u"FoldedTwice"},
      {"a text longer than the feature holds", "SecurePrintUserID", std::u16string(40, u'x')},
      {"a number over its range", "wmScale", u"100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::user::Recorder::Clear();
    Set("Orientation", "Portrait");
    const std::string before = Get(c.feature);
    store_->DeleteEntry(u"Broken");
    AddEntry(u"Broken", {{c.feature, c.stored}, {"Orientation", u"Landscape"}});
    const FavoriteLoadResult result = selector_->LoadFavorite(u"Broken");
    EXPECT_THAT(result.refusedFeatures, ElementsAre(c.feature));
    EXPECT_EQ(Get(c.feature), before);
    EXPECT_EQ(Get("Orientation"), "Landscape");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind(MessageLead(112), 0), 0u) << Messages()[0];
  }

  qv::user::Recorder::Clear();
  EXPECT_FALSE(selector_->LoadFavorite(u"Nobody").loaded);
  EXPECT_THAT(Messages(), IsEmpty());
}

// A customised build that locks the finisher out: the model would take a stored staple, the
// customisation alone refuses it (the rules tie it to the locked finisher); message 112 tells, the
// rest still loads.
class CustomisedFavoriteSelectorTest : public FavoriteSelectorTest {
 protected:
  std::filesystem::path DriverFolder() override { return CustomisedSampleDriver("custom-driver", "Finisher"); }
};

TEST_F(CustomisedFavoriteSelectorTest, AStoredValueTheCustomisationLocksIsToldWithMessage112) {
  Set("Orientation", "Portrait");
  ASSERT_EQ(Get("Finisher"), "None");
  AddEntry(u"Mine", {{"StapleInMenu", u"Staple1"}, {"Orientation", u"Landscape"}});
  qv::user::Recorder::Clear();
  const FavoriteLoadResult result = selector_->LoadFavorite(u"Mine");
  EXPECT_THAT(result.refusedFeatures, ElementsAre("StapleInMenu"));
  EXPECT_EQ(Get("StapleInMenu"), "Off");
  EXPECT_EQ(Get("Orientation"), "Landscape");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind(MessageLead(112), 0), 0u) << Messages()[0];
  EXPECT_EQ(rules_.SetValue("StapleInMenu", "Staple1"), S_OK) << "the model itself takes the value";
}

// The opening rules override a stored value: a user entry asks (OK writes the rules' values into
// it in place of the overridden ones), a predefined entry only tells. Either way the model holds
// the rules' values.
TEST_F(FavoriteSelectorTest, RulesThatOverrideALoadedEntryAreToldAndOkKeepsTheirValues) {
  AddEntry(u"Mine", {{"Duplex", u"DuplexShortEdge"}, {"Orientation", u"Landscape"}});
  struct Case {
    const char* name;
    std::u16string entry;
    const char* answer;
    UINT message;
    std::u16string duplexAfter;
  };
  const Case cases[] = {
      {"user entry, Cancel", u"Mine", "IDCANCEL", 4140, u"DuplexShortEdge"},
      {"user entry, OK", u"Mine", "IDOK", 4140, u"None"},
      {"predefined entry", u"Duplex Short", "IDOK", 4143, u"DuplexShortEdge"},
  };
  // The site settings make long-edge printing the default: one-sided is a value of its own.
  rules_.opening = {{"DocProp", "OPEN"}, {"Duplex", "None"}, {"NoSuchFeature", "On"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    qv::user::Recorder::Clear();
    qv::Machine::Current().SetKnob(qv::user::kMessageBoxScript, c.answer);
    const FavoriteLoadResult result = selector_->LoadFavorite(c.entry);
    EXPECT_THAT(result.refusedFeatures, IsEmpty());
    EXPECT_TRUE(result.adjusted);
    ASSERT_EQ(result.overridden.size(), 1u);
    EXPECT_EQ(result.overridden[0].feature, "Duplex");
    EXPECT_EQ(Get("Duplex"), "None");
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_NE(Messages()[0].find(MessageLead(c.message)), std::string::npos) << Messages()[0];
    EXPECT_EQ(Messages()[0].find("NoSuchFeature"), std::string::npos) << "a feature the model lacks is left out";
    if (c.entry == u"Mine") {
      EXPECT_EQ(EntryValue(u"Mine", "Duplex"), c.duplexAfter);
      EXPECT_EQ(EntryValue(u"Mine", "Orientation"), u"Landscape");
    }
  }
  std::vector<std::string> held = Stored(u"Mine");
  EXPECT_THAT(held, ::testing::UnorderedElementsAre("Duplex", "Orientation"))
      << "neither the opening event nor an unknown feature is written";
}

// The message lists every solution OK writes and OK writes nothing else: an overridden value, a
// setting the entry left at its default, the paper size with its form; neither a solution equal to
// the entry nor one for a feature that is not saved.
TEST_F(FavoriteSelectorTest, TheMessageListsExactlyWhatOkWrites) {
  const std::vector<std::string> saved = store_->GetSavedFeatures();
  ASSERT_THAT(saved, ::testing::Not(::testing::Contains("SecurityKit")));
  AddEntry(u"Mine", {{"Duplex", u"DuplexShortEdge"}, {"Copies", u"3"}});
  rules_.opening = {{"DocProp", "OPEN"}, {"Duplex", "None"},   {"Orientation", "Landscape"},
                    {"PaperSize", "A4"},   {"Copies", "3"},    {"SecurityKit", "NotInstalled"}};
  qv::Machine::Current().SetKnob(qv::user::kMessageBoxScript, "IDOK");
  const FavoriteLoadResult result = selector_->LoadFavorite(u"Mine");
  std::vector<std::string> changes;
  for (const CstSettingRecord& change : result.changes) changes.push_back(change.feature + "=" + change.option);
  EXPECT_THAT(changes, ElementsAre("Duplex=None", "Orientation=Landscape", "PaperSize=A4"));
  ASSERT_EQ(Messages().size(), 1u);
  const std::string told = Messages()[0];
  for (const char* shown : {"Duplex: Off", "Orientation: Landscape", "Paper Size: A4"}) EXPECT_NE(told.find(shown), std::string::npos) << told;
  EXPECT_EQ(told.find("Security Kit"), std::string::npos) << told;
  EXPECT_EQ(told.find("Copies"), std::string::npos) << told;

  EXPECT_THAT(Stored(u"Mine"), ::testing::UnorderedElementsAre("Duplex", "Copies", "Orientation", "PaperSize"));
  EXPECT_EQ(EntryValue(u"Mine", "Duplex"), u"None");
  EXPECT_EQ(EntryValue(u"Mine", "Orientation"), u"Landscape");
  EXPECT_EQ(EntryValue(u"Mine", "PaperSize"), u"A4");
  EXPECT_EQ(EntryValue(u"Mine", "Copies"), u"3");
  CCurrentUserRegAccess key(store_->KeyPath() + u"\\" + EncodeHexW(u"Mine"));
  std::u16string form;
  EXPECT_TRUE(key.QueryStringValue(u"SelectedFormName", form));
  EXPECT_EQ(form, u"A4");
}

// Rules that agree with everything an entry holds leave the load silent.
TEST_F(FavoriteSelectorTest, ALoadTheRulesKeepWholeShowsNothing) {
  AddEntry(u"Mine", {{"Duplex", u"DuplexShortEdge"}});
  rules_.opening = {{"DocProp", "OPEN"}};
  const FavoriteLoadResult result = selector_->LoadFavorite(u"Mine");
  EXPECT_THAT(result.refusedFeatures, IsEmpty());
  EXPECT_FALSE(result.adjusted);
  EXPECT_THAT(Messages(), IsEmpty());
}

// Rules that move a user setting the entry leaves at its default override nothing it holds, yet
// the user is told which setting moved; OK keeps the moved setting in the entry beside its own.
TEST_F(FavoriteSelectorTest, AMovedSettingTheEntryDoesNotHoldIsToldAndItsValuesStay) {
  AddEntry(u"Mine", {{"Duplex", u"DuplexShortEdge"}});
  rules_.opening = {{"DocProp", "OPEN"}, {"Orientation", "Landscape"}};
  const FavoriteLoadResult result = selector_->LoadFavorite(u"Mine");
  EXPECT_TRUE(result.adjusted);
  EXPECT_THAT(result.overridden, IsEmpty());
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("Landscape"), std::string::npos) << Messages()[0];
  EXPECT_EQ(Get("Orientation"), "Landscape");
  EXPECT_EQ(EntryValue(u"Mine", "Duplex"), u"DuplexShortEdge");
  EXPECT_EQ(EntryValue(u"Mine", "Orientation"), u"Landscape");
}

// While the settings differ the edit field shows the mark before the name, cut to the name's
// maximum in bytes of the ANSI code page and never inside a double-byte character; the list
// items stay plain.
TEST_F(FavoriteSelectorTest, TheEditFieldMarksAChangedSettingWithinTheNamesBytes) {
  qv::Machine::Current().SetKnob(qv::knob::kAnsiCodePage, "932");
  const std::u16string name(30, u'\u3042');  // 60 bytes in code page 932
  AddEntry(name, {});
  CMsgInfo refresh(WM_APP + 1, 0, 0, nullptr);
  selector_->UpdateFromDspInfo(&refresh);
  const unsigned index = 3;
  ASSERT_EQ(selector_->GetDspInfo()->GetOptionDisplayName(index), name);
  std::u16string prefix;
  ASSERT_TRUE(rules_.GetResourceString(kChangedFavoritePrefixString, prefix));
  ASSERT_EQ(prefix.size(), 10u);

  Set("IsFavoriteChanged", "False");
  EXPECT_EQ(selector_->ItemText(index, true), name);
  Set("IsFavoriteChanged", "True");
  // 63 bytes: the 10 of the mark and 26 whole characters; the 27th would take bytes 63 and 64.
  EXPECT_EQ(selector_->ItemText(index, true), prefix + std::u16string(26, u'\u3042'));
  EXPECT_EQ(selector_->ItemText(index, false), name);

  // A limit that is missing or cannot be read leaves the text whole: the box scrolls it.
  struct Limit {
    std::vector<std::string> values;
    std::size_t shown;
  };
  for (const Limit& limit : {Limit{{}, 30}, Limit{{"many"}, 30}, Limit{{"0"}, 30}, Limit{{"12x"}, 30}, Limit{{"20"}, 5}}) {
    SCOPED_TRACE(limit.values.empty() ? "none" : limit.values.front());
    rules_.nameMaxLength = limit.values;
    EXPECT_EQ(selector_->ItemText(index, true), prefix + std::u16string(limit.shown, u'\u3042'));
  }
}

// User entries show their own icon, a predefined one the icon its option names, none without one.
TEST_F(FavoriteSelectorTest, EachEntryHasTheIconItsKindGives) {
  AddEntry(u"Mine", {});
  CMsgInfo refresh(WM_APP + 1, 0, 0, nullptr);
  selector_->UpdateFromDspInfo(&refresh);
  EXPECT_EQ(selector_->ItemIconId(0), 0u) << "Standard names no icon";
  EXPECT_EQ(selector_->ItemIconId(2), 20643u);
  EXPECT_EQ(selector_->ItemIconId(3), kUserFavoriteIcon);
  EXPECT_EQ(selector_->ItemIconId(9), 0u);
}

// Every pixel of a surface, row by row.
std::vector<COLORREF> Pixels(const test::CSurface& surface, int width, int height) {
  std::vector<COLORREF> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(surface.Dc(), x, y));
  return pixels;
}

// An item draws its entry's full-size icon at its corner less one pixel and then its text after the
// icon, transparent, on one line, centred in the row, an ampersand shown as it is: the pixels equal
// those drawn by hand that way, and nothing else is drawn.
TEST_F(FavoriteSelectorTest, EachItemDrawsItsIconAndItsTextAfterIt) {
  AddEntry(u"R&D", {});
  CMsgInfo refresh(WM_APP + 1, 0, 0, nullptr);
  selector_->UpdateFromDspInfo(&refresh);
  std::u16string prefix, library;
  ASSERT_TRUE(rules_.GetResourceString(kChangedFavoritePrefixString, prefix));
  ASSERT_EQ(rules_.GetResourceDllName(u"Layout", library), S_OK);
  HMODULE icons = rules_.LoadResourceDll(library, kFavoriteIconGroup, RT_GROUP_ICON);
  ASSERT_NE(icons, nullptr);
  struct Case {
    const char* name;
    UINT position;
    UINT state;
    const char* changed;
    UINT icon;  // 0: none
    std::u16string text;
  };
  const Case cases[] = {
      {"a predefined entry without an icon", 0, 0, "False", 0, u"Standard"},
      {"a predefined entry with its own icon", 2, 0, "True", 20643, u"Duplex Short"},
      {"a user entry in the list", 3, 0, "True", kUserFavoriteIcon, u"R&D"},
      {"a user entry in the changed edit field", 3, ODS_COMBOBOXEDIT, "True", kUserFavoriteIcon, prefix + u"R&D"},
  };
  constexpr int kWidth = 220, kHeight = 40;
  const COLORREF background = RGB(0xC0, 0xC0, 0xC0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Set("IsFavoriteChanged", c.changed);
    test::CSurface drawn(kWidth, kHeight), expected(kWidth, kHeight);
    for (HDC dc : {drawn.Dc(), expected.Dc()}) {
      const RECT all{0, 0, kWidth, kHeight};
      HBRUSH grey = CreateSolidBrush(background);
      FillRect(dc, &all, grey);
      DeleteObject(grey);
    }
    DRAWITEMSTRUCT item{};
    item.CtlType = ODT_COMBOBOX;
    item.itemID = c.position;
    item.itemAction = ODA_DRAWENTIRE;
    item.itemState = c.state;
    item.hDC = drawn.Dc();
    item.rcItem = RECT{4, 3, kWidth - 4, kHeight - 3};
    selector_->DrawItemIcons(item);
    selector_->DrawItemText(item);

    if (c.icon) {
      auto icon = static_cast<HICON>(LoadImageW(icons, MAKEINTRESOURCEW(c.icon), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
      ASSERT_NE(icon, nullptr);
      DrawIconEx(expected.Dc(), 3, 2, icon, 32, 32, 0, nullptr, DI_NORMAL);
      DestroyIcon(icon);
    }
    SetBkMode(expected.Dc(), TRANSPARENT);
    RECT text{4 + 32 + 2, 3, kWidth - 4, kHeight - 3};
    DrawTextW(expected.Dc(), c.text.c_str(), static_cast<int>(c.text.size()), &text,
              DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    EXPECT_TRUE(Pixels(drawn, kWidth, kHeight) == Pixels(expected, kWidth, kHeight));
  }
}

// The rows are as tall as the icons they show, the edit field too; a refresh repaints the box.
TEST_F(FavoriteSelectorTest, TheRowsAreAsTallAsTheIconsAndARefreshRepaints) {
  HWND page = CreateWindowExW(0, u"STATIC", u"", WS_POPUP, 0, 0, 400, 200, nullptr, nullptr, nullptr, nullptr);
  HWND box = CreateWindowExW(0, u"COMBOBOX", u"", WS_CHILD | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             10, 10, 200, 80, page, reinterpret_cast<HMENU>(1094), nullptr, nullptr);
  ASSERT_NE(box, nullptr);
  CComboBox_SelectFavoriteName selector(&context_, &rules_, page, "CMB_T013_SelectFavoriteName");
  selector.SetItemHeights();
  EXPECT_EQ(SendMessageW(box, CB_GETITEMHEIGHT, 0, 0), 32);
  EXPECT_EQ(SendMessageW(box, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), 32);

  // Each refresh repaints the box: the edit field's mark may have changed with any setting.
  ASSERT_TRUE(selector.Initialize(nullptr));
  CMsgInfo refresh(WM_APP + 1, 0, 0, page);
  selector.UpdateFromDspInfo(&refresh);
  ValidateRect(box, nullptr);
  ASSERT_FALSE(GetUpdateRect(box, nullptr, FALSE));
  selector.UpdateFromDspInfo(&refresh);
  EXPECT_TRUE(GetUpdateRect(box, nullptr, FALSE));
  DestroyWindow(page);
}

// The load button dims while the printer's store has no entry; without a printer, or when the rules
// hide it, the rules decide.
TEST_F(FavoriteSelectorTest, TheLoadButtonDimsWithoutASavedSetting) {
  CCstHandler_OpenLoadSetting handler(cst_.get(), &rules_);
  const int inner = cst_->GetFeatureState("LoadSetting");
  EXPECT_EQ(handler.GetFeatureState("LoadSetting"), inner) << "the store holds the predefined entries";
  CCurrentUserRegAccess key(store_->KeyPath());
  std::vector<std::u16string> entries;
  ASSERT_TRUE(key.EnumSubKeys(entries));
  for (const auto& entry : entries) ASSERT_TRUE(key.DeleteSubKey(entry));
  EXPECT_EQ(handler.GetFeatureState("LoadSetting"), kCstLevelDimout);
  // A button the rules hide stays hidden.
  class CHidingHandler : public CCstHandler_Override {
   public:
    using CCstHandler_Override::CCstHandler_Override;
    int GetFeatureState(const std::string&) override { return kCstLevelHide; }
  } hiding(cst_.get());
  EXPECT_EQ(CCstHandler_OpenLoadSetting(&hiding, &rules_).GetFeatureState("LoadSetting"), kCstLevelHide);

  class CNoPrinterDataMgr : public CDataMgr {
   public:
    HANDLE GetPrinterHandle() override { return nullptr; }
  } noPrinter;
  noPrinter.SetModelMgr(&Manager());
  CCstHandler_OpenLoadSetting withoutPrinter(cst_.get(), &noPrinter);
  EXPECT_EQ(withoutPrinter.GetFeatureState("LoadSetting"), inner);
}

}  // namespace
}  // namespace Qvpf
