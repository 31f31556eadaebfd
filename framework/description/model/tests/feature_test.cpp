#include "framework/description/model/feature.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/model/cst_macro_evaluator.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/os_helpers.h"
#include "framework/description/support/scrambler.h"
#include "platform/coredriver/core_driver.h"
#include "platform/machine/knobs.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/testing/machine_fixture.h"

namespace {

using qv::coredriver::CoreDriver;
using qv::coredriver::CoreKind;
using Qvpf::CDeviceModelMgr;
using Qvpf::CFeature;
using Qvpf::CFeature_PlugIn;

// The constraint engine's macro evaluation as a test scripts it: the macros it knows and their
// option lists; every question is noted.
class ScriptedMacros : public Qvpf::ICstMacroEvaluator {
 public:
  bool EvaluateMacro(const std::string& macro, const std::string& feature, std::vector<std::string>& options) override {
    asked.push_back(macro + "|" + feature);
    auto it = macros.find(macro);
    if (it == macros.end()) return false;
    options.insert(options.end(), it->second.begin(), it->second.end());
    return true;
  }
  std::map<std::string, std::vector<std::string>> macros;
  std::vector<std::string> asked;
};

// Managers with the real plug-in model over a test description and the sample printer's core
// driver (Unidrv or PScript5), working in the core's current DEVMODE.
class FeatureTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Qvpf::ResetDeviceModelMgrStateForTest();
  }
  void TearDown() override {
    managers_.clear();
    for (auto* helper : helpers_) helper->Release();
    cores_.clear();
    Qvpf::ResetDeviceModelMgrStateForTest();
    MachineTest::TearDown();
  }

  // Over the sample printer's core driver of the kind, or over `core` when given.
  CDeviceModelMgr* Open(CoreKind kind, const std::string& text, std::shared_ptr<CoreDriver> core = nullptr) {
    const std::u16string printer = kind == CoreKind::Unidrv ? u"Office Uni" : u"Office PS";
    if (!core && installed_.insert(printer).second) {
      qv::spooler::PrinterInstall install;
      install.printerName = printer;
      install.driverFolder = SamplesBuildDir() / "driver";
      install.core = kind;
      EXPECT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    }
    core_ = core ? core : CoreDriver::ForPrinter(printer);
    cores_.push_back(core_);
    descriptions_.push_back(std::make_unique<CDeviceDescription_PlugIn_bin>(qv::test::PackText(text)));
    IPrintCoreHelper* helper = core_->CreateHelper();
    helpers_.push_back(helper);
    managers_.push_back(std::make_unique<CDeviceModelMgr>());
    CDeviceModelMgr* manager = managers_.back().get();
    if (kind == CoreKind::Unidrv) manager->SetGpdHelper(static_cast<IPrintCoreHelperUni*>(helper));
    else manager->SetPpdHelper(static_cast<IPrintCoreHelperPS*>(helper));
    manager->SetDescription(descriptions_.back().get());
    manager->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(core_->MutableCurrentDevmode().data()));
    EXPECT_EQ(manager->Initialize(1), S_OK);
    return manager;
  }

  static std::string Current(CDeviceModelMgr* manager, const std::string& feature) {
    std::string option;
    return manager->GetCurrentOption(feature, option) == S_OK ? option : "<failed>";
  }
  // What model 0 keeps for the feature (its setting store), without the feature object.
  static std::string Stored(CDeviceModelMgr* manager, const char* feature) {
    LPCSTR option = nullptr;
    return manager->Models().GetModel(Qvpf::kPlugInModelId)->GetOption(feature, &option) == S_OK && option ? option
                                                                                                           : "<none>";
  }
  std::string CoreOption(const char* feature) {
    IPrintCoreHelper* helper = core_->CreateHelper();
    LPCSTR option = nullptr;
    std::string text = helper->GetOption(nullptr, 0, feature, &option) == S_OK && option ? option : "<none>";
    helper->Release();
    return text;
  }
  static std::vector<std::string> Options(CDeviceModelMgr* manager, const std::string& feature) {
    std::vector<std::string> names;
    EXPECT_EQ(manager->GetOptionNames(feature, names, 0), S_OK) << feature;
    return names;
  }

  std::shared_ptr<CoreDriver> core_;

 private:
  std::set<std::u16string> installed_;
  std::vector<std::shared_ptr<CoreDriver>> cores_;
  std::vector<std::unique_ptr<CDeviceDescription_PlugIn_bin>> descriptions_;
  std::vector<IPrintCoreHelper*> helpers_;
  std::vector<std::unique_ptr<CDeviceModelMgr>> managers_;
};

TEST_F(FeatureTest, ScopeAndInputTypeForEachDescriptionCombination) {
  struct Case {
    const char* featureType;  // null: no "*Featuretype:"
    const char* inputType;    // null: no "*InputType:"
    bool action;
    int scope;
    int input;
  };
  const std::vector<Case> cases = {
      {nullptr, nullptr, false, 1, 6},
      {"PRINTER_PROPERTY", nullptr, false, 2, 6},
      {"DOC_PROPERTY", "PickOne", false, 1, 6},
      {"POPUP", "Text", false, 1, 7},
      {"printer_property", "Integer", false, 1, 2},  // only the exact word is the printer's
      {"Garbage!?", "pickone", false, 1, 6},         // any other word is a document setting
      {"PRINTER_PROPERTYX", "String", false, 1, 6},
      {nullptr, nullptr, true, 1, 8},  // an action without an input type
      {nullptr, "Integer", true, 1, 2},
      {"PRINTER_PROPERTY", "Nonsense", true, 2, 6},
  };
  std::string text;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    text += "*Feature: F" + std::to_string(i) + "\n{\n    *OEMDataType: TEMPORARY\n";
    if (cases[i].featureType) text += std::string("    *Featuretype: ") + cases[i].featureType + "\n";
    if (cases[i].inputType) text += std::string("    *InputType: ") + cases[i].inputType + "\n";
    if (cases[i].action) text += "    *Action: OpenDialog\n";
    text += "    *Option: A\n}\n";
  }
  for (CoreKind kind : {CoreKind::Unidrv, CoreKind::PostScript}) {
    CDeviceModelMgr* manager = Open(kind, text);
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const std::string name = "F" + std::to_string(i);
      SCOPED_TRACE(name);
      ASSERT_NE(dynamic_cast<CFeature_PlugIn*>(manager->FindFeature(name)), nullptr);
      EXPECT_EQ(manager->GetFeatureScope(name), cases[i].scope);
      EXPECT_EQ(manager->GetFeatureInputType(name), cases[i].input);
    }
  }
}

// "Paper" stands for the core's "MediaType" under other names. Its second "Heavy" repeats a name,
// which the description merges into the first option; "Glossy" names a core option that does not
// exist. "Source" is mapped on
// Unidrv only; "Sides" has no options of its own; "Ghost" names a core feature that does not exist.
constexpr const char* kMapped = R"(*Feature: Paper
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *GPDKeywordMap: MediaType
    *PPDKeywordMap: MediaType
    *DefaultOption: Plain
    *Option: Plain { *Name: "Plain Paper" }
    *Option: Heavy
    {
        *GPDKeywordMap: Thick
        *PPDKeywordMap: Thick
    }
    *Option: Glossy
    {
        *GPDKeywordMap: NoSuchMedia
        *PPDKeywordMap: NoSuchMedia
    }
    *Option: Labels
    *Option: Heavy { *Name: "Heavy Paper" }
}
*Feature: Source
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *GPDKeywordMap: InputBin
    *DefaultOption: Upper
    *Option: Auto { *GPDKeywordMap: AUTO }
    *Option: Upper { *GPDKeywordMap: UPPER }
}
*Feature: Sides
{
    *GPDKeywordMap: Duplex
    *PPDKeywordMap: Duplex
}
*Feature: Ghost
{
    *OEMDataType: TEMPORARY
    *GPDKeywordMap: NoSuchFeature
    *PPDKeywordMap: NoSuchFeature
    *Option: A
}
)";

TEST_F(FeatureTest, MappedFeaturesUseTheDescriptionsNamesOverTheCoresOptions) {
  struct Case {
    CoreKind kind;
    std::string sourceCore;  // "" when "Source" is not mapped
    std::vector<std::string> sourceOptions, sidesOptions;
    std::string sourceCurrent;
  };
  const std::vector<Case> cases = {
      {CoreKind::Unidrv, "InputBin", {"Auto", "Upper"}, {"NONE", "VERTICAL", "HORIZONTAL"}, "Auto"},
      // "*GPDKeywordMap:" is not read on PScript5: "Source" keeps its own value.
      {CoreKind::PostScript, "", {"Auto", "Upper"}, {"None", "DuplexNoTumble", "DuplexTumble"}, "Upper"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sourceCore);
    CDeviceModelMgr* manager = Open(c.kind, kMapped);
    auto* paper = dynamic_cast<CFeature_PlugIn*>(manager->FindFeature("Paper"));
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->GetCoreFeatureName(), "MediaType");
    std::string core;
    EXPECT_TRUE(paper->MapToCoreOption("Heavy", core));
    EXPECT_EQ(core, "Thick");
    EXPECT_FALSE(paper->MapToCoreOption("Labels", core));
    EXPECT_EQ(core, "Labels");
    // The own options the core has, each once.
    EXPECT_EQ(Options(manager, "Paper"), (std::vector<std::string>{"Plain", "Heavy", "Labels"}));
    EXPECT_EQ(Options(manager, "Source"), c.sourceOptions);
    EXPECT_EQ(Options(manager, "Sides"), c.sidesOptions);
    auto* source = dynamic_cast<CFeature_PlugIn*>(manager->FindFeature("Source"));
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->GetCoreFeatureName(), c.sourceCore);
    EXPECT_EQ(Current(manager, "Source"), c.sourceCurrent);
    // A map to a core feature that does not exist leaves the feature out.
    EXPECT_EQ(manager->FindFeature("Ghost"), nullptr);
    EXPECT_EQ(manager->SetCurrentOption("Ghost", "A"), E_FAIL);

    // Reads and writes go to the core under its names and come back under the description's.
    EXPECT_EQ(Current(manager, "Paper"), "Plain");
    ASSERT_EQ(manager->SetCurrentOption("Paper", "Heavy"), S_OK);
    EXPECT_EQ(CoreOption("MediaType"), "Thick");
    EXPECT_EQ(Current(manager, "Paper"), "Heavy");
    EXPECT_EQ(Stored(manager, "Paper"), "Plain") << "the core keeps the value, the store is not written";
    EXPECT_TRUE(paper->IsCurrentOption("Paper", "Heavy"));
    EXPECT_FALSE(paper->IsCurrentOption("Paper", "Thick"));
    ASSERT_EQ(manager->SetCurrentOption("Paper", "Labels"), S_OK);
    EXPECT_EQ(CoreOption("MediaType"), "Labels");
    EXPECT_EQ(Current(manager, "Paper"), "Labels");

    // The same through a DEVMODE of the caller's.
    std::vector<BYTE> copy = core_->MutableCurrentDevmode();
    auto* devmode = reinterpret_cast<DEVMODEW*>(copy.data());
    const auto size = static_cast<DWORD>(copy.size());
    ASSERT_EQ(manager->SetOptionInDevmode(devmode, size, "Paper", "Heavy"), S_OK);
    LPCSTR read = nullptr;
    ASSERT_EQ(manager->GetOptionFromDevmode(devmode, size, "Paper", &read), S_OK);
    EXPECT_STREQ(read, "Heavy");
    EXPECT_EQ(Current(manager, "Paper"), "Labels") << "the model's own DEVMODE is left alone";

    // An option attribute the description lacks comes from the core under the mapped name.
    std::u16string display;
    ASSERT_TRUE(manager->GetOptionDisplayName(std::string("Paper"), std::string("Plain"), display));
    EXPECT_EQ(display, u"Plain Paper");
    ASSERT_TRUE(manager->GetOptionDisplayName(std::string("Paper"), std::string("Heavy"), display));
    EXPECT_EQ(display, u"Heavy Paper");
  }
}

// A mapped write the core does not take: on Unidrv the feature's own option goes to its store
// (the core keeps its value, which is what the feature reads); on PScript5 the core's failure is
// the answer and nothing is written anywhere.
TEST_F(FeatureTest, AWriteTheCoreRefusesFallsBackOnUnidrvAndFailsOnPostScript) {
  struct Case {
    CoreKind kind;
    const char* option;
    bool refuseThick;  // the core refuses an option it has
    bool taken;
  };
  const std::vector<Case> cases = {
      {CoreKind::Unidrv, "Glossy", false, true},
      {CoreKind::Unidrv, "Heavy", true, true},
      {CoreKind::PostScript, "Glossy", false, false},
      {CoreKind::PostScript, "Heavy", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind == CoreKind::Unidrv ? "unidrv " : "ps ") + c.option);
    CDeviceModelMgr* manager = Open(c.kind, kMapped);
    if (c.refuseThick) core_->RefuseOption("MediaType", "Thick");
    const std::vector<BYTE> before = core_->MutableCurrentDevmode();
    const std::string stored = Stored(manager, "Paper");
    DWORD result = 0;
    const HRESULT hr = manager->SetCurrentOptionA("Paper", c.option, &result);
    EXPECT_EQ(core_->MutableCurrentDevmode(), before);
    EXPECT_EQ(Current(manager, "Paper"), "Plain");
    if (c.taken) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(Stored(manager, "Paper"), c.option);
    } else {
      EXPECT_TRUE(FAILED(hr));
      EXPECT_EQ(Stored(manager, "Paper"), stored);
    }
  }
}

TEST_F(FeatureTest, OptionListsAreFilteredByTheDeviceMacro) {
  constexpr const char* kText = R"(*Feature: Tray
{
    *OEMDataType: TEMPORARY
    *Option: A
    *Option: B
    *Option: C
    *Option: D
}
*Feature: Closed
{
    *OEMDataType: TEMPORARY
    *Option: A
}
*Feature: Free
{
    *OEMDataType: TEMPORARY
    *Option: A
    *Option: B
}
)";
  ScriptedMacros engine;
  engine.macros["@CM_Tray"] = {"D", "B", "X"};
  engine.macros["@CM_Closed"] = {};
  engine.macros["@CM_OSType"] = {"WindowsXP", "Windows10OrLater"};
  engine.macros["@CM_PluginType"] = {"UniDrv"};
  engine.macros["@CM_Pair"] = {"C", "A"};

  CDeviceModelMgr* unfiltered = Open(CoreKind::Unidrv, kText);
  EXPECT_EQ(Options(unfiltered, "Tray"), (std::vector<std::string>{"A", "B", "C", "D"}))
      << "without an evaluator no macro can be evaluated";

  CDeviceModelMgr* manager = Open(CoreKind::Unidrv, kText);
  manager->SetCstMacroEvaluator(&engine);
  struct Case {
    const char* feature;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases = {
      {"Tray", {"B", "D"}},  // the listed names, in the feature's order
      {"Closed", {}},
      {"Free", {"A", "B"}},  // no such macro
      {"OSType", {"WindowsXP", "Windows10OrLater"}},
      {"PluginType", {"PScript", "UniDrv"}},  // never filtered
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.feature);
    EXPECT_EQ(Options(manager, c.feature), c.options);
  }
  EXPECT_EQ(engine.asked,
            (std::vector<std::string>{"@CM_Tray|Tray", "@CM_Closed|Closed", "@CM_Free|Free", "@CM_OSType|OSType"}));
  // A found list is kept; an empty one is asked for again.
  Options(manager, "Tray");
  Options(manager, "Closed");
  EXPECT_EQ(engine.asked.size(), 5u);

  CFeature* tray = manager->FindFeature("Tray");
  std::vector<LPCSTR> names = {"A", "B", "C", "D"};
  ASSERT_EQ(tray->RemoveMacroOptions("Pair", names), S_OK);
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), (std::vector<std::string>{"A", "C"}));
  ASSERT_EQ(tray->RemoveMacroOptions("Unknown", names), S_OK);
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(engine.asked.back(), "@CM_Unknown|Tray");
}

// The customised fixture on a customised build and on one that is not (the same features without
// the product id): only the customised build locks "Tone" to "Dark" and presets "Shade".
TEST_F(FeatureTest, ALockedFeatureAnswersItsCustomisedDefaultAndRefusesOthers) {
  const std::filesystem::path fixture = SourceFileDir(__FILE__) / "data" / "customised.dxd";
  std::ifstream in(fixture, std::ios::binary);
  ASSERT_TRUE(in) << fixture;
  const std::string customised((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string plain = customised;
  plain.erase(plain.find("*PDCTID:"), plain.find('\n', plain.find("*PDCTID:")) + 1 - plain.find("*PDCTID:"));

  for (bool isCustomised : {true, false}) {
    SCOPED_TRACE(isCustomised ? "customised build" : "plain build");
    CDeviceModelMgr* manager = Open(CoreKind::Unidrv, isCustomised ? customised : plain);
    ASSERT_EQ(manager->IsCustomizedDriver(), isCustomised);
    CFeature* tone = manager->FindFeature("Tone");
    ASSERT_NE(tone, nullptr);
    EXPECT_EQ(tone->IsLocked(), isCustomised);
    std::vector<std::string> flag;
    ASSERT_EQ(manager->GetFeatureAttributeValues("Tone", "*CustomizeFlag:", flag), S_OK);
    EXPECT_EQ(flag, std::vector<std::string>{isCustomised ? "NotChange" : "None"});

    ASSERT_EQ(Stored(manager, "Tone"), "Light");
    EXPECT_EQ(Current(manager, "Tone"), isCustomised ? "Dark" : "Light") << "the store holds Light";
    std::vector<BYTE> copy = core_->MutableCurrentDevmode();
    auto* devmode = reinterpret_cast<DEVMODEW*>(copy.data());
    LPCSTR read = nullptr;
    ASSERT_EQ(manager->GetOptionFromDevmode(devmode, static_cast<DWORD>(copy.size()), "Tone", &read), S_OK);
    EXPECT_STREQ(read, isCustomised ? "Dark" : "Light");

    // Another option is refused with 1 and nothing is written; the customised default is taken.
    DWORD result = 0;
    EXPECT_EQ(manager->SetCurrentOptionA("Tone", "Light", &result), isCustomised ? 1 : S_OK);
    EXPECT_EQ(manager->SetOptionInDevmode(devmode, static_cast<DWORD>(copy.size()), "Tone", "Light"),
              isCustomised ? 1 : S_OK);
    EXPECT_EQ(Stored(manager, "Tone"), "Light");
    if (isCustomised) {
      const BYTE bytes[] = {1};
      EXPECT_EQ(manager->SetFeatureData("Tone", bytes, 1), E_FAIL) << "data writes of a locked feature";
      EXPECT_EQ(Stored(manager, "Tone"), "Light");
    }
    ASSERT_EQ(manager->SetCurrentOptionA("Tone", "Dark", &result), S_OK);
    EXPECT_EQ(Stored(manager, "Tone"), "Dark");

    // A preset default is no lock: "Shade" takes any option; its default is the preset one, while
    // "*FactoryDefault:" is the description's own.
    std::vector<std::string> defaults, factory;
    ASSERT_EQ(manager->GetFeatureAttributeValues("Shade", "DefaultOption", defaults), S_OK);
    ASSERT_EQ(manager->GetFeatureAttributeValues("Shade", "*FactoryDefault:", factory), S_OK);
    EXPECT_EQ(defaults, std::vector<std::string>{isCustomised ? "Deep" : "Pale"});
    EXPECT_EQ(factory, std::vector<std::string>{"Pale"});
    ASSERT_EQ(manager->SetCurrentOptionA("Shade", "Pale", &result), S_OK);
    EXPECT_EQ(Current(manager, "Shade"), "Pale");

    // A feature the description does not flag is "None" on either build, and free.
    flag.clear();
    ASSERT_EQ(manager->GetFeatureAttributeValues("Plain", "*CustomizeFlag:", flag), S_OK);
    EXPECT_EQ(flag, std::vector<std::string>{"None"});
    EXPECT_FALSE(manager->FindFeature("Plain")->IsLocked());
    ASSERT_EQ(manager->SetCurrentOptionA("Plain", "B", &result), S_OK);
    EXPECT_EQ(Current(manager, "Plain"), "B");
  }
}

// A customised default kept scrambled ("*Security: Encrypt") is read as its plain option: the
// feature locks to it, answers it as its default and takes it, and refuses the scrambled text.
TEST_F(FeatureTest, AnEncryptedCustomisedDefaultIsReadUnscrambled) {
  const std::string scrambled = Qvpf::ScrambleSettingValue("Shaded");
  ASSERT_FALSE(scrambled.empty());
  ASSERT_NE(scrambled, "Shaded");
  ASSERT_EQ(Qvpf::UnscrambleSettingValue(scrambled), "Shaded");
  const std::string text =
      "*PDCTID: \"QVC4500X\"\n"
      "*Feature: Secret\n{\n    *OEMDataType: TEMPORARY\n    *InputType: PickOne\n    *Security: Encrypt\n"
      "    *CustomizeFlag: NotChange\n    *CustomizedDefault: \"" +
      scrambled +
      "\"\n    *DefaultOption: Bright\n    *Option: Bright\n    *Option: Shaded\n}\n"
      "*Feature: Open\n{\n    *OEMDataType: TEMPORARY\n    *InputType: PickOne\n"
      "    *CustomizeFlag: NotChange\n    *CustomizedDefault: \"" +
      scrambled + "\"\n    *Option: Bright\n    *Option: Shaded\n}\n";
  CDeviceModelMgr* manager = Open(CoreKind::Unidrv, text);
  ASSERT_TRUE(manager->IsCustomizedDriver());
  ASSERT_TRUE(manager->FindFeature("Secret")->IsLocked());
  EXPECT_EQ(Current(manager, "Secret"), "Shaded");
  std::vector<std::string> defaults;
  ASSERT_EQ(manager->GetFeatureAttributeValues("Secret", "DefaultOption", defaults), S_OK);
  EXPECT_EQ(defaults, std::vector<std::string>{"Shaded"});
  DWORD result = 0;
  EXPECT_EQ(manager->SetCurrentOptionA("Secret", scrambled.c_str(), &result), 1);
  EXPECT_EQ(manager->SetCurrentOptionA("Secret", "Shaded", &result), S_OK);
  EXPECT_EQ(Stored(manager, "Secret"), "Shaded");
  // Without "*Security: Encrypt" the text is taken as it stands.
  EXPECT_EQ(Current(manager, "Open"), scrambled);
}

// A core driver that lists an option name twice: the feature offers it once.
TEST_F(FeatureTest, AnOptionNamedTwiceIsOfferedOnce) {
  qv::coredriver::CoreDescription description;
  description.kind = CoreKind::Unidrv;
  qv::coredriver::CoreFeature feature;
  feature.name = "Stapling";
  feature.defaultOption = "None";
  feature.options = {{"None", u"None", {}, {}, "", {}, {}},
                     {"Corner", u"Corner", {}, {}, "", {}, {}},
                     {"None", u"Again", {}, {}, "", {}, {}}};
  description.features.push_back(feature);
  CDeviceModelMgr* manager =
      Open(CoreKind::Unidrv, "*Feature: A\n{\n    *Option: X\n}\n", CoreDriver::FromDescription(description, u"Test"));
  EXPECT_EQ(Options(manager, "Stapling"), (std::vector<std::string>{"None", "Corner"}));
  EXPECT_EQ(manager->GetOptionIndex("Stapling", "Corner"), 1);
}

// The system features answer from the running system, on either core, and take no writes.
TEST_F(FeatureTest, SystemFeaturesAnswerFromTheRunningSystemAndAreReadOnly) {
  struct Case {
    const char* version;
    const char* processor;
    CoreKind kind;
    const char* os;   // null: no answer
    const char* cpu;  // null: no answer
    const char* plugin;
  };
  const std::vector<Case> cases = {
      {"5.0.2195", "x86", CoreKind::Unidrv, "Windows2000", "Intelx86", "UniDrv"},
      {"5.1.2600", "amd64", CoreKind::PostScript, "WindowsXP", "AMD64", "PScript"},
      {"5.2.3790", "x86", CoreKind::PostScript, "Windows2003", "Intelx86", "PScript"},
      {"6.1.7601", "amd64", CoreKind::Unidrv, "WindowsVista", "AMD64", "UniDrv"},
      {"10.0.19045", "amd64", CoreKind::Unidrv, "Windows10OrLater", "AMD64", "UniDrv"},
      {"4.0.1381", "x86", CoreKind::PostScript, nullptr, "Intelx86", "PScript"},  // older than any option
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.processor);
    machine().SetKnob(qv::knob::kWindowsVersion, c.version);
    machine().SetKnob(qv::knob::kProcessor, c.processor);
    Qvpf::ResetOsVersionCacheForTest();
    CDeviceModelMgr* manager = Open(c.kind, "*Feature: A\n{\n    *Option: X\n}\n");
    EXPECT_EQ(Current(manager, "OSType"), c.os ? c.os : "<failed>");
    EXPECT_EQ(Current(manager, "CPUType"), c.cpu ? c.cpu : "<failed>");
    EXPECT_EQ(Current(manager, "PluginType"), c.plugin);
    std::vector<BYTE> copy = core_->MutableCurrentDevmode();
    LPCSTR read = nullptr;
    ASSERT_EQ(manager->GetOptionFromDevmode(reinterpret_cast<DEVMODEW*>(copy.data()), static_cast<DWORD>(copy.size()),
                                            "PluginType", &read),
              S_OK);
    EXPECT_STREQ(read, c.plugin);
  }
  machine().SetKnob(qv::knob::kWindowsVersion, "10.0.19045");
  Qvpf::ResetOsVersionCacheForTest();

  CDeviceModelMgr* manager = Open(CoreKind::Unidrv, "*Feature: A\n{\n    *Option: X\n}\n");
  std::vector<BYTE> copy = core_->MutableCurrentDevmode();
  auto* devmode = reinterpret_cast<DEVMODEW*>(copy.data());
  const auto size = static_cast<DWORD>(copy.size());
  for (const char* name : {"OSType", "CPUType", "PluginType"}) {
    SCOPED_TRACE(name);
    CFeature* feature = manager->FindFeature(name);
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(manager->GetFeatureScope(name), 0);
    EXPECT_EQ(manager->GetFeatureInputType(name), 11);
    const std::string before = Current(manager, name);
    const std::vector<std::string> options = Options(manager, name);
    ASSERT_GE(options.size(), 2u);
    const std::string other = options.front() == before ? options.back() : options.front();
    LPCSTR first = other.c_str();
    DWORD result = 0;
    EXPECT_EQ(manager->SetCurrentOptionA(name, first, &result), E_FAIL);
    EXPECT_EQ(manager->SetOptionInDevmode(devmode, size, name, first), E_FAIL);
    const BYTE data[] = {1};
    EXPECT_EQ(manager->SetFeatureData(name, data, 1), E_FAIL);
    BYTE buffer[4] = {};
    EXPECT_EQ(manager->GetFeatureData(name, buffer, sizeof buffer), E_FAIL);
    EXPECT_EQ(Current(manager, name), before);
    DWORD type = 0, attributeSize = 0;
    BYTE* answer = nullptr;
    EXPECT_EQ(feature->GetFeatureAttribute("DisplayName", &type, &answer, &attributeSize), E_FAIL);
    EXPECT_EQ(feature->GetOptionAttribute(first, "DisplayName", &type, &answer, &attributeSize), E_FAIL);
    std::vector<std::string> values;
    EXPECT_EQ(manager->GetFeatureAttributeValues(name, "*CustomizeFlag:", values), S_OK);
    EXPECT_EQ(values, std::vector<std::string>{"None"}) << "only the customisation answers";
  }
}

// The options a number feature lists are examples: another number is written (here to the public
// DEVMODE field of the name) and read back. A feature that picks one of its options still refuses
// any other, and the public field still takes numbers only.
TEST_F(FeatureTest, ANumberFeatureTakesNumbersItDoesNotList) {
  constexpr const char* kText = R"(*Feature: Copies
{
    *OEMDataType: PUBDM
    *InputType: Integer
    *DefaultOption: 1
    *Option: 1
}
*Feature: AppZoomValue
{
    *OEMDataType: PUBDM
    *DefaultOption: 100
    *Option: 100
}
)";
  for (CoreKind kind : {CoreKind::Unidrv, CoreKind::PostScript}) {
    SCOPED_TRACE(kind == CoreKind::Unidrv ? "unidrv" : "ps");
    CDeviceModelMgr* manager = Open(kind, kText);
    ASSERT_EQ(manager->SetCurrentOption("Copies", "5"), S_OK);
    EXPECT_EQ(Current(manager, "Copies"), "5");
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(core_->MutableCurrentDevmode().data())->dmCopies, 5);
    const std::vector<BYTE> before = core_->MutableCurrentDevmode();
    for (const char* refused : {"Many", "40000", ""}) {
      SCOPED_TRACE(refused);
      EXPECT_EQ(manager->SetCurrentOption("Copies", refused), E_FAIL);
    }
    // "AppZoomValue" lists 100 as its one option: 50 is no option of it, though the public field of
    // that name would take it.
    EXPECT_EQ(manager->SetCurrentOption("AppZoomValue", "50"), E_FAIL);
    EXPECT_EQ(core_->MutableCurrentDevmode(), before);
    EXPECT_EQ(Current(manager, "Copies"), "5");
  }
}

// The paper-size family asks its callers to refresh its options; every other feature does not.
TEST_F(FeatureTest, OnlyThePaperSizeFamilyNeedsOptionUpdates) {
  std::string text;
  for (const char* name : {"PaperSize", "MarginsEntry3_PaperSize", "SPPaperSize2nd", "wmPreviewPaperSize",
                           "CustomPageWidth", "InputBin", "Other"})
    text += std::string("*Feature: ") + name + "\n{\n    *OEMDataType: TEMPORARY\n    *Option: X\n}\n";
  for (CoreKind kind : {CoreKind::Unidrv, CoreKind::PostScript}) {
    CDeviceModelMgr* manager = Open(kind, text);
    for (const auto& [name, expected] : std::vector<std::pair<const char*, BOOL>>{{"PaperSize", TRUE},
                                                                                  {"MarginsEntry3_PaperSize", TRUE},
                                                                                  {"SPPaperSize2nd", TRUE},
                                                                                  {"wmPreviewPaperSize", TRUE},
                                                                                  {"CustomPageWidth", FALSE},
                                                                                  {"InputBin", FALSE},
                                                                                  {"Other", FALSE}}) {
      SCOPED_TRACE(name);
      DWORD type = 0, size = 0;
      BYTE* data = nullptr;
      ASSERT_EQ(manager->GetFeatureAttribute(name, "NeedOptionUpdate", &type, &data, &size), S_OK);
      EXPECT_EQ(type, static_cast<DWORD>(kADT_BOOL));
      EXPECT_EQ(size, 1u);
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(*reinterpret_cast<const BOOL*>(data), expected);
    }
  }
}

TEST_F(FeatureTest, DmFieldsAreReadFromThePublicDevmode) {
  CDeviceModelMgr* manager = Open(CoreKind::Unidrv, "*Feature: A\n{\n    *Option: X\n}\n");
  std::vector<BYTE> copy = core_->MutableCurrentDevmode();
  auto* devmode = reinterpret_cast<DEVMODEW*>(copy.data());
  devmode->dmFields = DM_ORIENTATION | DM_COPIES;
  const auto size = static_cast<DWORD>(copy.size());
  CFeature* feature = manager->FindFeature("A");
  EXPECT_TRUE(feature->TestDmFields(devmode, size, DM_COPIES | DM_DUPLEX));
  EXPECT_FALSE(feature->TestDmFields(devmode, size, DM_DUPLEX));
  EXPECT_FALSE(feature->TestDmFields(devmode, 4, DM_COPIES)) << "a DEVMODE too short for its fields";
}

}  // namespace
