// The manager's saving and loading by store kind, the defaults and customised values applied after a
// load, and its calls into the constraint engine, on an installed printer whose description keeps
// its features in the real setting stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_handler_output_bin.h"
#include "framework/constraints/cst_handler_override.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/model/answer_text.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/description/support/text_format.h"
#include "platform/coredriver/core_driver.h"
#include "platform/kernel/win_path.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;
using qv::coredriver::CoreDriver;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Every feature of the store-defaults table and of the paper reset list in the store that holds it,
// a feature of neither (TonerSave), the job type the ".cfg" can enforce and an output bin. Two
// features carry a customised default, one kept in memory only (TEMPORARY) and one in printer data.
// The table's features and "Units" have classes of their own that compute their defaults; they get
// the options those defaults come from, and the font and the forms folder are texts.
std::string Description(bool customised, bool settingName) {
  auto feature = [](const std::string& name, const std::string& store, const std::string& def, const std::string& other,
                    const std::string& extra = "", const std::string& more = "") {
    return "*Feature: " + name + "\n{\n    *OEMDataType: " + store + "\n    *InputType: PickOne\n" + extra +
           "    *DefaultOption: " + def + "\n    *Option: " + def + "\n    *Option: " + other + "\n" + more + "}\n";
  };
  auto text = [](const std::string& name, const std::string& store, int length, const std::string& def) {
    return "*Feature: " + name + "\n{\n    *OEMDataType: " + store + "\n    *DataType: CHAR(" +
           std::to_string(length) + ")\n    *InputType: Text\n    *DefaultOption: " + def + "\n}\n";
  };
  const std::string deviceOptions = "    *FeatureProperty: DEVICE_OPTIONS\n";
  return std::string(customised ? "*CustomizedDriver: True\n" : "") +
         feature("AccountingSystem", "PRINTERDATA", "Off", "On") + text("wmLogfont", "OEMDM", 200, "0") +
         text("FormFolder", "OEMDM", 260, "Shared") +
         feature("RegionalPaperSetting", "EXTERNAL_PRINTERDATA", "Mm", "Inch", deviceOptions,
                 "    *Option: Legal13\n    *Option: Kai\n    *Option: Legal\n") +
         feature("SwitchPaperSize", "EXTERNAL_PRINTERDATA", "Taiwan", "GCO", deviceOptions) +
         feature("SPPaperSize", "PRINTERDATA", "A4", "Letter") +
         feature("SPPaperSize2nd", "PRINTERDATA", "A4", "Letter") +
         feature("wmPreviewPaperSize", "PRINTERDATA", "A4", "Letter") +
         feature("Units", "PRINTERDATA", "Millimeter", "Inches") + feature("TonerSave", "PRINTERDATA", "Off", "On") +
         feature("Tone", "TEMPORARY", "Light", "Dark",
                 "    *CustomizeFlag: DefaultOption\n    *CustomizedDefault: Dark\n") +
         feature("Shade", "PRINTERDATA", "Pale", "Deep",
                 "    *CustomizeFlag: DefaultOption\n    *CustomizedDefault: Deep\n") +
         feature("JobType", "TEMPORARY", "NormalPrint", "SecurePrint") +
         feature("HardDisk", "TEMPORARY", "False", "True") + feature("OutputBin", "TEMPORARY", "Auto", "CenterTray") +
         (settingName ? feature("SettingName", "TEMPORARY", "Mine", "Other") : "");
}

using Names = std::vector<std::string>;
const Names kStoreDefaultsTable = {"AccountingSystem", "wmLogfont", "FormFolder", "RegionalPaperSetting",
                                   "SwitchPaperSize"};
const Names kPaperResetList = {"SPPaperSize", "SPPaperSize2nd", "wmPreviewPaperSize", "Units"};
// What each feature is saved with away from its default: the first choice that is not the default
// the feature computes (the regional settings and the units follow the test machine's locale). A
// font is its 92 bytes as hex. "wmPreviewPaperSize" offers the core driver's paper names here (the
// description has no "PaperSize"), so it is only reset, never saved away from its default.
const std::vector<std::pair<std::string, Names>> kSaveChoices = {
    {"AccountingSystem", {"On"}},
    {"wmLogfont", {std::string(184, 'a')}},
    {"FormFolder", {"Private"}},
    {"RegionalPaperSetting", {"Legal13", "Kai"}},
    {"SwitchPaperSize", {"Taiwan", "GCO"}},
    {"SPPaperSize", {"A4"}},
    {"SPPaperSize2nd", {"A4"}},
    {"Units", {"Millimeter", "Inches"}},
    {"TonerSave", {"On"}}};

// What the feature itself answers as its default, as its current option shows it: the text, or a
// binary value (the font) as hex.
std::string Default(CDeviceModelMgr& manager, const std::string& feature) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (manager.GetFeatureAttribute(feature.c_str(), "DefaultOption", &type, &data, &size) != S_OK || !data)
    return "<no default>";
  return type == kADT_ASCII ? AnswerText(data, size) : BytesToHexA(data, size);
}

// The current options a reset of these features sets, in order: each feature's own default. The
// font's default is a binary value, not an option, so the reset sets nothing for it; its store then
// answers the description's all-zero text, which the font reads as the default font.
Pairs ResetSets(CDeviceModelMgr& manager, const Names& features) {
  Pairs sets;
  for (const std::string& feature : features)
    if (feature != "wmLogfont") sets.emplace_back(feature, Default(manager, feature));
  return sets;
}

// A manager that notes every current option set through it.
class RecordingModelMgr : public CDeviceModelMgr {
 public:
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    sets.emplace_back(feature, option);
    return CDeviceModelMgr::SetCurrentOption(feature, option);
  }
  std::unique_ptr<ICstHandler> MakeOutputBinHandler(ICstHandler* inner) override {
    if (!scriptedBins) return CDeviceModelMgr::MakeOutputBinHandler(inner);
    return std::make_unique<ScriptedOutputBin>(inner, *scriptedBins);
  }

  // The output-bin pass answers these solutions instead of the derived one.
  struct ScriptedOutputBin : CCstHandler_Override {
    ScriptedOutputBin(ICstHandler* inner, std::vector<std::string> bins)
        : CCstHandler_Override(inner), bins(std::move(bins)) {}
    bool ResolveChange(int, int, const std::string&, const std::string&, CFinalSolutionsInfo& solutions) override {
      // Distinct features, as SetSolution would fold one feature's entries into one.
      for (std::size_t i = 0; i < bins.size(); ++i)
        solutions.SetSolution(i == 0 ? "OutputBin" : "OutputBin" + std::to_string(i), bins[i]);
      return true;
    }
    std::vector<std::string> bins;
  };

  Pairs sets;
  const std::vector<std::string>* scriptedBins = nullptr;
};

class DeviceModelSettingsTest : public test::ModelStateTest {
 protected:
  void TearDown() override {
    managers_.clear();
    for (auto* helper : helpers_) helper->Release();
    if (printer_) ClosePrinter(printer_);
    ModelStateTest::TearDown();
  }

  // Installs "Office" over the sample's core files, the test description and the ".cfg".
  void Install(bool customised, const std::string& config = "", bool settingName = true) {
    const fs::path folder = Root() / "settings-driver";
    fs::create_directories(folder);
    for (const char* name : {"qvsample.gpd", "qvsample_paper.gpi"}) {
      ASSERT_TRUE(fs::exists(SamplesBuildDir() / "driver" / name)) << "build the sample driver first";
      fs::copy_file(SamplesBuildDir() / "driver" / name, folder / name, fs::copy_options::overwrite_existing);
    }
    std::ofstream(folder / "qvtest.dxd", std::ios::binary) << Description(customised, settingName);
    std::ofstream(folder / "qvtest.cfg", std::ios::binary) << config;
    qv::spooler::PrinterInstall install;
    install.printerName = u"Office";
    install.driverName = u"QV Settings Test";
    install.driverFolder = folder;
    ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW(u"Office", &printer_, &defaults));
  }

  // A fresh manager over the printer, as a plug-in makes one for each setup (nothing loaded yet);
  // over the description the cache holds for the printer unless given another.
  RecordingModelMgr& Manager(CDeviceDescription_PlugIn* description = nullptr) {
    auto core = CoreDriver::ForPrinter(u"Office");
    devmodes_.push_back(core->DefaultDevmode());
    helpers_.push_back(core->CreateHelper());
    managers_.push_back(std::make_unique<RecordingModelMgr>());
    RecordingModelMgr& manager = *managers_.back();
    manager.SetGpdHelper(static_cast<IPrintCoreHelperUni*>(helpers_.back()));
    manager.SetDescription(description ? description : CDXDSingleton::GetInstance()->GetDescription(printer_));
    manager.SetPrinterHandle(printer_);
    manager.SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmodes_.back().data()));
    EXPECT_EQ(manager.Initialize(1), S_OK);
    return manager;
  }

  static std::string Current(CDeviceModelMgr& manager, const std::string& feature) {
    std::string option;
    return manager.GetCurrentOption(feature, option) == S_OK ? option : "<failed>";
  }

  // Every feature of the store-defaults table and the paper list set away from its default, the
  // control feature too, and saved with kind 0 (printer data, the device options also per user; the
  // OEMDM store is not saved by kind 0). Notes each saved value in `saved_`.
  void SaveNonDefaults() {
    RecordingModelMgr& manager = Manager();
    manager.LoadSettings(printer_, 0, true, false);
    for (const auto& [feature, choices] : kSaveChoices) {
      const std::string standard = Default(manager, feature);
      const auto away = std::find_if(choices.begin(), choices.end(), [&](const std::string& c) { return c != standard; });
      ASSERT_NE(away, choices.end()) << feature << " has no choice away from its default " << standard;
      ASSERT_EQ(manager.SetCurrentOption(feature, *away), S_OK) << feature << "=" << *away;
      ASSERT_EQ(Current(manager, feature), *away) << feature;
      saved_[feature] = *away;
    }
    ASSERT_EQ(manager.SaveSettings(printer_, 0), S_OK);
  }

  std::map<std::string, std::string> saved_;
  HANDLE printer_ = nullptr;
  std::unique_ptr<CDeviceDescription_PlugIn> ownDescription_;  // outlives the managers (TearDown)
  std::vector<std::vector<BYTE>> devmodes_;
  std::vector<IPrintCoreHelper*> helpers_;
  std::vector<std::unique_ptr<RecordingModelMgr>> managers_;
};

Pairs Join(Pairs a, const Pairs& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Which features a load puts back to their defaults, after every one of them was saved away from
// its default with kind 0.
TEST_F(DeviceModelSettingsTest, EachStoreKindResetsExactlyItsFeatures) {
  Install(false);
  SaveNonDefaults();
  const struct {
    int kind;
    bool reset;
    Names resets;
    Names kept;  // features that keep the saved value
  } cases[] = {
      {0, false, {}, {"SPPaperSize", "Units", "AccountingSystem", "TonerSave"}},
      {0, true, kPaperResetList, {"AccountingSystem", "SwitchPaperSize", "TonerSave"}},
      {1, false, kPaperResetList, {}},
      {3, false, kPaperResetList, {}},
      {4, false, {}, {"SPPaperSize", "TonerSave"}},
      // Kind 7 reads every store from the description's defaults, then sets the table's features.
      {7, false, kStoreDefaultsTable, {}},
      {7, true, kStoreDefaultsTable, {}},
      // Kind 8 reads printer data: the features kind 0 saved there keep their values; the OEMDM
      // store's, which kind 0 does not save, go back to their defaults.
      {8, false, {"wmLogfont", "FormFolder"}, {"AccountingSystem", "RegionalPaperSetting", "SwitchPaperSize", "Units"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + (c.reset ? " with reset" : ""));
    RecordingModelMgr& manager = Manager();
    EXPECT_FALSE(manager.IsSettingsLoaded());
    EXPECT_EQ(manager.GetStoreKind(), 9);
    EXPECT_EQ(manager.LoadSettings(printer_, c.kind, true, c.reset), c.kind);
    EXPECT_EQ(manager.sets, ResetSets(manager, c.resets));
    for (const std::string& feature : c.resets) {
      // The preview size's list holds the core driver's names here, so the locale's "Letter" that
      // the reset asks for (checked in `sets` above) is not one of its options.
      if (feature == "wmPreviewPaperSize") continue;
      EXPECT_NE(Default(manager, feature), saved_[feature]) << feature << ": a reset would not show";
      EXPECT_EQ(Current(manager, feature), Default(manager, feature)) << feature;
    }
    for (const std::string& feature : c.kept) EXPECT_EQ(Current(manager, feature), saved_[feature]) << feature;
    EXPECT_EQ(manager.GetStoreKind(), c.kind);
    EXPECT_TRUE(manager.IsSettingsLoaded());
  }
}

// A save whose stores cannot write printer data is no success, however often it is tried; once the
// medium takes the values again, the save succeeds.
TEST_F(DeviceModelSettingsTest, ASaveThatCouldNotWriteFails) {
  Install(false);
  RecordingModelMgr& manager = Manager();
  manager.LoadSettings(printer_, 0, true, false);
  ASSERT_EQ(manager.SetCurrentOption("AccountingSystem", "On"), S_OK);
  ASSERT_EQ(manager.SetCurrentOption("SwitchPaperSize", "GCO"), S_OK);
  machine().SetKnob("fault.printerdata.write", "1");
  EXPECT_EQ(manager.SaveSettings(printer_, 0), E_FAIL);
  EXPECT_EQ(manager.SaveSettings(printer_, 0), E_FAIL) << "the same problem again";
  machine().ClearKnob("fault.printerdata.write");
  EXPECT_EQ(manager.SaveSettings(printer_, 0), S_OK);
  RecordingModelMgr& next = Manager();
  next.LoadSettings(printer_, 0, false, false);
  EXPECT_EQ(Current(next, "AccountingSystem"), "On");
}

// An ordinary load of a store from no medium (the OEMDM store with kind 0) keeps what the store
// holds; a feature it never held a value for gets its default, as from a medium without the value,
// instead of no value at all.
TEST_F(DeviceModelSettingsTest, AFeatureNoStoreHeldReadsAsItsDefaultAfterAnOrdinaryLoad) {
  fs::create_directories(Root() / "settings-driver");
  std::ofstream(Root() / "settings-driver" / "zeconomy.dxd", std::ios::binary)
      << "*Feature: Economy\n{\n    *OEMDataType: OEMDM\n    *InputType: PickOne\n    *DefaultOption: On\n"
         "    *Option: Off\n    *Option: On\n}\n";
  Install(false);
  RecordingModelMgr& manager = Manager();
  manager.LoadSettings(printer_, 0, true, false);
  EXPECT_EQ(Current(manager, "Economy"), "On");
  ASSERT_EQ(manager.SetCurrentOption("Economy", "Off"), S_OK);
  manager.LoadSettings(printer_, 0, true, false);
  EXPECT_EQ(Current(manager, "Economy"), "Off");
  // The saved-settings entry sets nothing beside what it loads.
  RecordingModelMgr& fromEntry = Manager();
  fromEntry.LoadSettings(printer_, 5, false, false);
  EXPECT_TRUE(fromEntry.sets.empty());
}

// With nothing saved, a kind-8 load finds no value on any medium: the whole table goes back.
TEST_F(DeviceModelSettingsTest, KindEightWithNothingSavedResetsTheWholeTable) {
  Install(false);
  RecordingModelMgr& manager = Manager();
  manager.LoadSettings(printer_, 8, false, false);
  EXPECT_EQ(manager.sets, ResetSets(manager, kStoreDefaultsTable));
  EXPECT_EQ(Current(manager, "wmLogfont"), Default(manager, "wmLogfont"));
  EXPECT_FALSE(manager.IsSettingsLoaded()) << "asked not to mark the settings loaded";
}

// A customised build applies its customised defaults after a load: to the TEMPORARY features after
// an ordinary load, to every feature after kinds 7 and 8.
TEST_F(DeviceModelSettingsTest, CustomisedDefaultsAfterALoad) {
  Install(true);
  const struct {
    int kind;
    Pairs resets;
  } cases[] = {
      {4, {{"Tone", "Dark"}}},
      {0, {{"Tone", "Dark"}}},
      // Kinds 7 and 8 (nothing saved: no value on any medium) reset the table's features first.
      {7, {{"Shade", "Deep"}, {"Tone", "Dark"}}},
      {8, {{"Shade", "Deep"}, {"Tone", "Dark"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    RecordingModelMgr& manager = Manager();
    ASSERT_TRUE(manager.IsCustomizedDriver());
    manager.LoadSettings(printer_, c.kind, false, false);
    // The customisation pass goes through the registry, whose order is not the description's.
    Pairs sets = manager.sets;
    const bool everyFeature = c.kind == 7 || c.kind == 8;
    Pairs expected = Join(everyFeature ? ResetSets(manager, kStoreDefaultsTable) : Pairs{}, c.resets);
    const std::size_t table = everyFeature ? ResetSets(manager, kStoreDefaultsTable).size() : 0;
    ASSERT_GE(sets.size(), table);
    std::sort(sets.begin() + static_cast<std::ptrdiff_t>(table), sets.end());
    std::sort(expected.begin() + static_cast<std::ptrdiff_t>(table), expected.end());
    EXPECT_EQ(sets, expected);
    EXPECT_EQ(Current(manager, "Tone"), "Dark");
    EXPECT_EQ(Current(manager, "Shade"), everyFeature ? "Deep" : "Pale");
  }
}

// The administrator's SECURE_PRINT=1 makes SecurePrint the job type's default and enforces it: the
// manager's handler shows the feature disabled, refuses another job type, and the print-time pass
// puts SecurePrint back.
TEST_F(DeviceModelSettingsTest, SecurePrintIsTheDefaultAndCannotBeChanged) {
  Install(false, "[DEFAULT]\nSECURE_PRINT=1\n");
  RecordingModelMgr& manager = Manager();
  manager.LoadSettings(printer_, 4, false, false);
  EXPECT_EQ(Current(manager, "JobType"), "SecurePrint");
  EXPECT_TRUE(manager.EnsureConstraintHandler());
  EXPECT_FALSE(manager.IsFeatureSelectable("JobType"));
  EXPECT_TRUE(manager.IsFeatureSelectable("TonerSave"));

  CFinalSolutionsInfo solutions;
  EXPECT_FALSE(manager.GetCstHandler()->ResolveChange(0, 0, "JobType", "NormalPrint", solutions))
      << "the enforced job type was given up";

  // Set behind the rules' back, the job type comes back at print time.
  ASSERT_EQ(manager.SetCurrentOption("JobType", "NormalPrint"), S_OK);
  EXPECT_TRUE(manager.ResolveConstraintsAfterLoad());
  EXPECT_EQ(Current(manager, "JobType"), "SecurePrint");
}

// The output-bin pass: no derived bin leaves the bin alone, one is set, two fail the whole pass
// before the rules for printing are evaluated.
TEST_F(DeviceModelSettingsTest, OutputBinPassByNumberOfSolutions) {
  Install(false, "[DEFAULT]\nSECURE_PRINT=1\n");
  const struct {
    std::vector<std::string> bins;
    bool passes;
    std::string bin;
  } cases[] = {
      {{}, true, "Auto"},
      {{"CenterTray"}, true, "CenterTray"},
      {{"CenterTray", "CenterTray"}, false, "Auto"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bins.size()) + " solutions");
    RecordingModelMgr& manager = Manager();
    manager.LoadSettings(printer_, 4, false, false);
    manager.scriptedBins = &c.bins;
    ASSERT_EQ(manager.SetCurrentOption("JobType", "NormalPrint"), S_OK);
    CFinalSolutionsInfo solutions;
    EXPECT_EQ(manager.ComputeOutputBinSolutions(&solutions), c.passes);
    EXPECT_EQ(Current(manager, "OutputBin"), c.bin);
    // The rules for printing give the enforced job type back, only when they were evaluated.
    EXPECT_EQ(solutions.Contains("JobType", "SecurePrint"), c.passes);
    EXPECT_EQ(Current(manager, "JobType"), "NormalPrint") << "the pass itself applies only the bin";
    EXPECT_TRUE(manager.ApplySolutions(&solutions));
    EXPECT_EQ(Current(manager, "JobType"), c.passes ? "SecurePrint" : "NormalPrint");
  }
}

// The real derivation: the bin it derives from the settings is the bin after the pass.
TEST_F(DeviceModelSettingsTest, OutputBinPassSetsTheDerivedBin) {
  Install(false);
  RecordingModelMgr& manager = Manager();
  manager.LoadSettings(printer_, 4, false, false);
  ASSERT_TRUE(manager.EnsureConstraintHandler());
  CCstHandler_OutputBin derivation(manager.GetCstHandler(), &manager);
  const std::string derived = derivation.DeriveOutputBin(derivation.CollectOutputFacts());
  // The settings of this description derive the centre tray, which differs from the current bin.
  ASSERT_EQ(derived, "CenterTray");
  CFinalSolutionsInfo solutions;
  EXPECT_TRUE(manager.ComputeOutputBinSolutions(&solutions));
  EXPECT_EQ(Current(manager, "OutputBin"), "CenterTray");
}

// Without a description the cache can give, every constraint call answers false, and every feature
// counts as selectable.
TEST_F(DeviceModelSettingsTest, WithoutADescriptionTheConstraintCallsFail) {
  Install(false);
  // The installed description is broken, so the description cache cannot load it; the manager
  // works over a description of its own.
  const auto installed = qv::HostPathFromWindows(u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\qvtest.dxd");
  ASSERT_TRUE(installed);
  std::ofstream(*installed, std::ios::binary | std::ios::trunc) << "*Feature: Broken\n{\n";
  ownDescription_ = std::make_unique<CDeviceDescription_PlugIn_bin>(qv::test::PackText(Description(false, true)));
  RecordingModelMgr& manager = Manager(ownDescription_.get());
  EXPECT_FALSE(manager.EnsureConstraintHandler());
  EXPECT_TRUE(manager.IsFeatureSelectable("JobType"));
  CFinalSolutionsInfo solutions;
  EXPECT_FALSE(manager.ComputeOutputBinSolutions(&solutions));
  EXPECT_FALSE(manager.ResolveConstraintsAfterLoad());
  EXPECT_EQ(manager.GetCstHandler(), nullptr);
}

// Kind 5 keeps the core driver's and the public DEVMODE's settings under the saved-settings entry
// that "SettingName" names: a load of that entry sets them, a load of another entry leaves them.
TEST_F(DeviceModelSettingsTest, KindFiveKeepsCoreAndPublicSettingsUnderTheNamedEntry) {
  Install(false);
  RecordingModelMgr& saving = Manager();
  saving.LoadSettings(printer_, 0, false, false);
  ASSERT_EQ(saving.SetCurrentOption("MediaType", "Thick"), S_OK);
  ASSERT_EQ(saving.SetCurrentOption("Copies", "3"), S_OK);
  EXPECT_EQ(saving.SaveSettings(printer_, 5), S_OK);

  const struct {
    std::string entry;
    std::string mediaType, copies;
  } cases[] = {{"Mine", "Thick", "3"}, {"Other", "Plain", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    RecordingModelMgr& manager = Manager();
    ASSERT_EQ(manager.SetCurrentOption("SettingName", c.entry), S_OK);
    EXPECT_EQ(manager.LoadSettings(printer_, 5, false, false), 5);
    EXPECT_EQ(Current(manager, "MediaType"), c.mediaType);
    EXPECT_EQ(Current(manager, "Copies"), c.copies);
  }
}

// Without "SettingName" kind 5 does nothing beyond model 0's stores.
TEST_F(DeviceModelSettingsTest, KindFiveWithoutSettingNameLoadsOnlyTheStores) {
  Install(false, "", false);
  RecordingModelMgr& saving = Manager();
  ASSERT_EQ(saving.SetCurrentOption("MediaType", "Thick"), S_OK);
  EXPECT_EQ(saving.SaveSettings(printer_, 5), S_OK);
  RecordingModelMgr& manager = Manager();
  EXPECT_EQ(manager.LoadSettings(printer_, 5, false, false), 5);
  EXPECT_EQ(Current(manager, "MediaType"), "Plain");
  EXPECT_TRUE(manager.sets.empty());
}

}  // namespace
}  // namespace Qvpf
