/*
 * Checks how the device-model manager finds the adapter for a numeric id and what it answers when
 * there is none. Each test fills a scripted model with options and keywords, then has the adapters
 * made by EnsureAdapters or LoadSettings, and after that calls the manager by id. The order
 * matters, because the set of adapters is fixed by what the model holds at that moment and a
 * second call adds nothing. The last tests cover the debug print, whose output is read back from
 * the recorder.
 */
#include "framework/settings/devmode/device_model_mgr_ddm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "framework/settings/devmode/tests/scripted_ddm_mgr.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/recorder.h"

namespace Qvpf {
namespace {

using test::CScriptedDdmMgr;

class DdmManagerTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The language is set but the adapters are not made yet, so a test can still change the model
    // or see the manager without any.
    manager_.options["PDLKind"] = "PCL";
  }
  // Counts declarations, not service: an id that two adapters declare is counted twice, though one
  // of them answers for it.
  std::size_t Count(WORD id) {
    std::vector<WORD> ids;
    manager_.DdmGetIds(ids);
    return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), id));
  }
  DEVMODEW devmode_{};
  const DWORD size_ = sizeof(DEVMODEW);
  CScriptedDdmMgr manager_;
};

// Every operation as it answers for an id no adapter keeps.
void ExpectUnserved(CDeviceModelMgr& manager, DWORD id) {
  DEVMODEW devmode{};
  // A failed read must leave the caller's value alone, which 7 makes visible. The value list
  // further down is treated differently: it starts with entries and must come back empty.
  LONG value = 7;
  EXPECT_EQ(manager.DdmSetValue(&devmode, sizeof(devmode), id, 1), E_FAIL);
  EXPECT_EQ(manager.DdmGetValue(&devmode, sizeof(devmode), id, &value), E_FAIL);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(manager.DdmSetStringA(&devmode, sizeof(devmode), id, "a", 1), E_FAIL);
  LPCWSTR text = nullptr;
  EXPECT_EQ(manager.DdmGetStringRef(&devmode, sizeof(devmode), id, &text), E_FAIL);
  char buffer[64] = {};
  DWORD length = sizeof(buffer);
  EXPECT_EQ(manager.DdmGetStringA(&devmode, sizeof(devmode), id, buffer, &length), E_FAIL);
  EXPECT_EQ(manager.DdmSetFontW(id, LOGFONTW{}), E_FAIL);
  EXPECT_EQ(manager.DdmSetFontA(id, LOGFONTA{}), E_FAIL);
  LOGFONTW wide{};
  LOGFONTA narrow{};
  EXPECT_EQ(manager.DdmGetFontW(id, &wide), E_FAIL);
  EXPECT_EQ(manager.DdmGetFontA(id, &narrow), E_FAIL);
  int valueClass = -1;
  EXPECT_EQ(manager.DdmGetValueSize(id, &valueClass), 0u);
  std::vector<LONG> list = {1, 2};
  EXPECT_FALSE(manager.DdmGetValueList(id, list));
  EXPECT_TRUE(list.empty());
}

TEST_F(DdmManagerTest, NoIdIsServedBeforeTheAdaptersAreMadeAndAPlainManagerServesNone) {
  std::vector<WORD> ids;
  manager_.DdmGetIds(ids);
  EXPECT_TRUE(ids.empty());
  // 0x102 is served as soon as the adapters are made, so its failure here is due to the missing
  // set and not to the id.
  ExpectUnserved(manager_, 0x102);
  // The plain manager has no adapters at all.
  CDeviceModelMgr base;
  LONG value = 7;
  // The null DEVMODE does no harm because there is no adapter to pass it to.
  EXPECT_EQ(base.DdmGetValue(nullptr, 0, 0x102, &value), E_FAIL);
  EXPECT_EQ(base.DdmSetStringA(nullptr, 0, 0x13, "A4", 2), E_FAIL);
  EXPECT_EQ(base.DdmGetValueSize(0x102, nullptr), 0u);
  std::vector<LONG> list;
  EXPECT_FALSE(base.DdmGetValueList(0x102, list));
  base.DdmGetIds(ids);
  EXPECT_TRUE(ids.empty());
}

TEST_F(DdmManagerTest, AnIdNoAdapterServesFailsEveryOperation) {
  manager_.EnsureAdapters();
  ExpectUnserved(manager_, 0x9999);
  ExpectUnserved(manager_, 0);
}

TEST_F(DdmManagerTest, OnlyTheLowSixteenBitsOfAnIdCount) {
  manager_.EnsureAdapters();
  // 0x10102 and 0xFFFF0102 both leave 0x0102 once the upper half is cut off, so all three reach
  // the same adapter.
  for (DWORD id : {0x102u, 0x10102u, 0xFFFF0102u}) {
    LONG value = 0;
    EXPECT_EQ(manager_.DdmGetValue(&devmode_, size_, id, &value), S_OK) << std::hex << id;
    EXPECT_EQ(value, 0x6113);
  }
}

TEST_F(DdmManagerTest, TheFirstAdapterOfAnIdKeepsItAndLaterOnesAreStillListed) {
  // The description declares 0x102 itself: the simple map is registered first and keeps it.
  manager_.AddFeature("OwnVersion", {{"*DdmMap:", "0x102"}, {"*InputType:", "Integer"}});
  manager_.options["OwnVersion"] = "77";
  manager_.EnsureAdapters();
  LONG value = 0;
  EXPECT_EQ(manager_.DdmGetValue(&devmode_, size_, 0x102, &value), S_OK);
  // Without the model's own feature this id reads 0x6113, so 77 shows which of the two adapters
  // answered.
  EXPECT_EQ(value, 77);
  EXPECT_EQ(Count(0x102), 2u);
  // The adapters are made once.
  manager_.EnsureAdapters();
  EXPECT_EQ(Count(0x102), 2u);
  EXPECT_EQ(Count(0x101), 1u);
}

TEST_F(DdmManagerTest, LoadingTheSettingsMakesTheAdaptersAndAnswersTheStoreKind) {
  // EnsureAdapters is not called first: loading alone must make the set, as the count of 0x102
  // shows.
  EXPECT_EQ(manager_.LoadSettings(nullptr, 4, false, true), 4);
  EXPECT_EQ(manager_.GetStoreKind(), 4);
  EXPECT_FALSE(manager_.IsSettingsLoaded());
  EXPECT_EQ(Count(0x102), 1u);
  // The manager's own load runs underneath: it marks the settings loaded when asked to.
  EXPECT_EQ(manager_.LoadSettings(nullptr, 2, true, false), 2);
  EXPECT_TRUE(manager_.IsSettingsLoaded());
  EXPECT_EQ(manager_.GetStoreKind(), 2);
  EXPECT_EQ(Count(0x102), 1u);  // made once
}

TEST_F(DdmManagerTest, TheAdapterSetDependsOnThePageDescriptionLanguageWhenMade) {
  const struct {
    const char* pdl;
    // Ids are checked by whether an adapter is found, so no value has to be readable. 0x125, for
    // example, comes with "QNT" alone, while 0x521 is there for "PCL" and "PS".
    std::vector<WORD> served;
    std::vector<WORD> unserved;
  } cases[] = {
      {"PCL", {0x14E, 0x181, 0x521, 0x50B, 0x108, 8}, {0x721F, 0x125}},
      {"QNT", {0x14E, 0x125, 0x108}, {0x521, 0x721F}},
      {"PS", {0x521, 0x50B}, {0x14E, 0x181, 0x125, 0x108, 8}},
  };
  for (const auto& c : cases) {
    // Each row needs a new manager, since a set once made would not follow a change of language.
    CScriptedDdmMgr manager;
    manager.options["PDLKind"] = c.pdl;
    manager.EnsureAdapters();
    for (WORD id : c.served) EXPECT_NE(manager.FindAdapter(id), nullptr) << c.pdl << " " << std::hex << id;
    for (WORD id : c.unserved) EXPECT_EQ(manager.FindAdapter(id), nullptr) << c.pdl << " " << std::hex << id;
  }
}

TEST_F(DdmManagerTest, ConditionalIdsAreDeclaredByWhatTheModelHoldsWhenTheSetIsMade) {
  {  // PostScript: N-up only on "WindowsVista"; the negative image only on a monochrome imager.
    CScriptedDdmMgr manager;
    // Both conditions are met here and neither in the next block, which leaves the language as the
    // common factor.
    manager.options = {{"PDLKind", "PS"}, {"OSType", "WindowsVista"}, {"pfsst_ImagerType", "Mono"}};
    manager.EnsureAdapters();
    EXPECT_NE(manager.FindAdapter(0x108), nullptr);
    EXPECT_NE(manager.FindAdapter(0x721F), nullptr);
  }
  {
    CScriptedDdmMgr manager;
    manager.options = {{"PDLKind", "PS"}, {"OSType", "Windows7"}, {"pfsst_ImagerType", "Color"}};
    manager.EnsureAdapters();
    EXPECT_EQ(manager.FindAdapter(0x108), nullptr);
    EXPECT_EQ(manager.FindAdapter(0x721F), nullptr);
  }
  {  // No page-description language: no N-up id.
    CScriptedDdmMgr manager;
    manager.EnsureAdapters();
    EXPECT_EQ(manager.FindAdapter(0x108), nullptr);
  }
  {  // Every requisite feature declares its own id: the fixed answers are not registered.
    CScriptedDdmMgr manager;
    manager.options["PDLKind"] = "PCL";
    const char* requisites[] = {"ImageQuality", "PrintAsGray", "OutputColor", "PaperSize", "Margins", "BarcodeMode"};
    // All six share one number, because what matters is that the keyword is there, not what it
    // says.
    for (const char* feature : requisites) manager.featureKeywords[{feature, "*DdmMap:"}] = "0x3000";
    manager.EnsureAdapters();
    for (WORD id : {8, 0x10E, 0x10F, 0x17F, 0x526, 0x54B})
      EXPECT_EQ(manager.FindAdapter(id), nullptr) << std::hex << id;
  }
  {  // One feature without "*DdmMap:": only its id is answered.
    CScriptedDdmMgr manager;
    manager.options["PDLKind"] = "PCL";
    // "PaperSize" is the one left out, so id 8 gets its fixed answer 9, and a null DEVMODE shows
    // that the answer does not come from there.
    const char* mapped[] = {"ImageQuality", "PrintAsGray", "OutputColor", "Margins", "BarcodeMode"};
    for (const char* feature : mapped) manager.featureKeywords[{feature, "*DdmMap:"}] = "0x3000";
    manager.EnsureAdapters();
    LONG value = 0;
    EXPECT_EQ(manager.DdmGetValue(nullptr, 0, 8, &value), S_OK);
    EXPECT_EQ(value, 9);
    EXPECT_EQ(manager.FindAdapter(0x10E), nullptr);
  }
}

TEST_F(DdmManagerTest, DebugPrintCutsAtTwoHundredSixtyCharactersAndSaysSo) {
  EXPECT_TRUE(DdmDebugPrint("id 0x%X gave %d", 0x102, 24851));
  EXPECT_FALSE(DdmDebugPrint("%s", std::string(300, 'x').c_str()));
  // A null format fails and prints nothing, which is why two calls are recorded below and not
  // three.
  EXPECT_FALSE(DdmDebugPrint(nullptr));
  const auto calls = qv::user::Recorder::MachineCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].texts, (std::vector<std::u16string>{u"id 0x102 gave 24851"}));
  // The cut text is still printed: of 300 characters the first 260 arrive, and the false answer
  // reports the loss.
  EXPECT_EQ(calls[1].texts[0], std::u16string(260, u'x'));
}

TEST_F(DdmManagerTest, DebugPrintCountsWideCharactersInAMultibyteCodePage) {
  // Code page 932 has to be set before the print, as it decides that each pair of bytes below
  // becomes one wide character.
  machine().SetKnob("acp", "932");
  // 200 double-byte characters are 400 bytes but 200 wide characters: nothing is cut.
  std::string twoByte;
  for (int i = 0; i < 200; ++i) twoByte += "\x82\xA0";
  EXPECT_TRUE(DdmDebugPrint("%s", twoByte.c_str()));
  const auto calls = qv::user::Recorder::MachineCalls();
  ASSERT_EQ(calls.size(), 1u);
  // The limit of 260 applies after conversion. Counted in bytes, the 400 would have been cut.
  EXPECT_EQ(calls[0].texts[0].size(), 200u);
}

}  // namespace
}  // namespace Qvpf
