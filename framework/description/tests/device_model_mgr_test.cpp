/*
 * Runs the device model manager against real core drivers of both kinds and a small plug-in
 * description. The fixture resets the manager's shared state and registers a factory that supplies
 * DescriptionModel as model 0. A test then installs or builds a core and passes it to Manager(),
 * which wires helper, description and DEVMODE parts into a new manager and normally initializes
 * it. Model index 0 means the plug-in, 1 the core and 2 the public DEVMODE. Checks go through the
 * manager's own calls, the core's call log and the captured plug-in model.
 */
#include "framework/description/device_model_mgr.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/device_model_gpd_ppd.h"
#include "framework/description/tests/dxd_image_support.h"
#include "platform/base/byte_order.h"
#include "platform/coredriver/core_driver.h"
#include "platform/spooler/drivers.h"
#include "platform/testing/machine_fixture.h"

namespace {

using qv::coredriver::CoreDriver;
using qv::coredriver::CoreKind;
using Qvpf::CDeviceModel;
using Qvpf::CDeviceModelMgr;
using Qvpf::CFeature;

// A description with a mapped feature, an unmapped one whose name the core also uses, one that
// maps to a core feature no core has, and one that takes a public-DEVMODE name.
constexpr const char* kDescription = R"(*Feature: Orientation
{
    *GPDKeywordMap: Orientation
    *PPDKeywordMap: Orientation
    *DefaultOption: Portrait
    *Option: Portrait
    *Option: Landscape
}
*Feature: Collate
{
    *DefaultOption: On
    *Option: Off
    *Option: On
}
*Feature: Stapler
{
    *GPDKeywordMap: Stapling
    *PPDKeywordMap: Stapling
    *Option: None
}
*Feature: TonerSave
{
    *DefaultOption: Off
    *Option: Off
    *Option: On
}
*Feature: Copies
{
    *DefaultOption: 1
    *Option: 1
}
)";

// Model 0 for these tests: features, options and keyword values from the description, current
// options kept in memory.
class DescriptionModel : public CDeviceModel {
 public:
  // The description is borrowed and must outlive the model; the fixture passes its own member.
  explicit DescriptionModel(CDeviceDescription_PlugIn* description) : description_(description) {}

  HRESULT GetFeatureEntries(std::vector<DxdNodeHandle>& entries) override {
    return description_->EnumNodes(nullptr, "*Feature:", entries);
  }
  HRESULT GetFeatureEntryAttribute(const DxdNodeHandle& entry, LPCSTR attribute, DWORD* type, BYTE** data,
                                   DWORD* size) override {
    // The pointer that FindValue yields is handed on without a copy, so callers must treat the
    // data as read-only although its type allows writing.
    const char* value = nullptr;
    if (description_->FindValue(&entry, &value, size, attribute, 0) != S_OK) return E_FAIL;
    *type = kADT_ASCII;
    *data = reinterpret_cast<BYTE*>(const_cast<char*>(value));
    return S_OK;
  }
  HRESULT EnumOptions(LPCSTR feature, LPCSTR** names, DWORD* count) override {
    DxdNodeHandle node;
    if (description_->FindNodeByValue(nullptr, &node, "*Feature:", feature) != S_OK) return E_FAIL;
    const char* const* values = nullptr;
    if (description_->GetValueArray(&node, &values, count, "*Option:", false) != S_OK) return E_FAIL;
    *names = const_cast<LPCSTR*>(values);
    return S_OK;
  }
  // The first read copies the description's default into current_, so "Collate" starts as "On". A
  // feature without a default, such as "Stapler", fails until an option is set. The returned
  // pointer lies inside the map's string and is good only until that option changes.
  HRESULT GetOption(LPCSTR feature, LPCSTR* option) override {
    auto it = current_.find(feature);
    if (it == current_.end()) {
      DxdNodeHandle node;
      const char* value = nullptr;
      DWORD size = 0;
      if (description_->FindNodeByValue(nullptr, &node, "*Feature:", feature) != S_OK ||
          description_->FindValue(&node, &value, &size, "*DefaultOption:", 0) != S_OK)
        return E_FAIL;
      it = current_.emplace(feature, value).first;
    }
    *option = it->second.c_str();
    return S_OK;
  }
  // Accepts only options that the description lists for the feature, so a wrong name leaves the
  // current option as it was. `result` is written on success alone.
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override {
    LPCSTR* names = nullptr;
    DWORD count = 0;
    if (EnumOptions(pair->pszFeature, &names, &count) != S_OK) return E_FAIL;
    if (std::find_if(names, names + count, [&](LPCSTR name) { return std::string(name) == pair->pszOption; }) ==
        names + count)
      return E_INVALIDARG;
    current_[pair->pszFeature] = pair->pszOption;
    if (result) *result = 0;
    return S_OK;
  }
  // Knows no base attribute, so the manager has to go on to the next model for an answer.
  HRESULT GetBaseAttribute(LPCSTR, DWORD*, BYTE**, DWORD*) override { return E_FAIL; }
  void SetPrivateDevmode(BYTE* part) override { privatePart_ = part; }

  // Public so that a test can check which private part the manager passed on last.
  BYTE* privatePart_ = nullptr;

 private:
  CDeviceDescription_PlugIn* description_;
  std::map<std::string, std::string> current_;
};

class DeviceModelMgrTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // State outside the manager objects, such as the core kind flag, would otherwise carry over
    // from an earlier test.
    Qvpf::ResetDeviceModelMgrStateForTest();
    // The factory must be in place before the first Initialize. It also notes the newest model in
    // plugInModel_, which the fixture uses for checks and never deletes.
    Qvpf::SetPlugInModelFactory([this](CDeviceDescription_PlugIn* description, BYTE*, HANDLE) {
      plugInModel_ = new DescriptionModel(description);
      return plugInModel_;
    });
  }
  void TearDown() override {
    // The managers hold raw pointers to the helpers, so they are destroyed before the helpers are
    // released.
    managers_.clear();
    for (auto* helper : helpers_) helper->Release();
    Qvpf::ResetDeviceModelMgrStateForTest();
    MachineTest::TearDown();
  }

  // Each kind gets its own printer name, so one test can install both. The spooler and the core
  // driver have separate CoreKind enums, which is why the kind is translated for the install.
  std::shared_ptr<CoreDriver> InstallCore(CoreKind kind) {
    qv::spooler::PrinterInstall install;
    install.printerName = kind == CoreKind::Unidrv ? u"Office Uni" : u"Office PS";
    install.driverFolder = SamplesBuildDir() / "driver";
    install.core = kind == CoreKind::Unidrv ? qv::spooler::CoreKind::Unidrv : qv::spooler::CoreKind::PostScript;
    EXPECT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    return CoreDriver::ForPrinter(install.printerName);
  }

  // A manager over the test description, the core's helper and the core's default DEVMODE.
  CDeviceModelMgr* Manager(const std::shared_ptr<CoreDriver>& core, bool initialize = true) {
    // Keeping the core in the fixture lets tests read its call log. This member and devmode_ are
    // replaced by each call, so they belong to the latest manager.
    core_ = core;
    devmode_ = core->DefaultDevmode();
    IPrintCoreHelper* helper = core->CreateHelper();
    helpers_.push_back(helper);
    managers_.push_back(std::make_unique<CDeviceModelMgr>());
    CDeviceModelMgr* manager = managers_.back().get();
    // The manager has one setter per helper interface, so the base pointer is cast down according
    // to the core's kind. A cast that disagrees with Kind() would be undefined behaviour.
    if (core->Kind() == CoreKind::Unidrv) manager->SetGpdHelper(static_cast<IPrintCoreHelperUni*>(helper));
    else manager->SetPpdHelper(static_cast<IPrintCoreHelperPS*>(helper));
    manager->SetDescription(&description_);
    manager->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmode_.data()));
    manager->SetPrivateDevmode(&privatePart_);
    // Passing false leaves the first Initialize to the test, which can then take a part away and
    // watch it fail.
    if (initialize) {
      EXPECT_EQ(manager->Initialize(1), S_OK);
    }
    return manager;
  }

  static std::vector<std::string> List(CDeviceModelMgr* manager) {
    std::vector<std::string> names;
    EXPECT_EQ(manager->GetFeatureNames(names), S_OK);
    return names;
  }

  // The marker "<failed>" keeps a failed read apart from an empty option, so one comparison covers
  // both the status and the text.
  static std::string Current(CDeviceModelMgr* manager, const std::string& feature) {
    std::string option;
    return manager->GetCurrentOption(feature, option) == S_OK ? option : "<failed>";
  }

  // Managers keep a pointer to this object. It is declared before managers_, so it is also
  // destroyed after them.
  CDeviceDescription_PlugIn_bin description_{qv::test::PackText(kDescription)};
  BYTE privatePart_ = 0x5A;
  std::vector<BYTE> devmode_;
  std::shared_ptr<CoreDriver> core_;
  DescriptionModel* plugInModel_ = nullptr;
  std::vector<IPrintCoreHelper*> helpers_;
  std::vector<std::unique_ptr<CDeviceModelMgr>> managers_;
};

TEST_F(DeviceModelMgrTest, ListsPlugInFeaturesThenTheCoreFeaturesNoneOfThemMaps) {
  // One row per core kind, with the whole expected list in order, since the order of the names is
  // part of what is checked.
  struct Case {
    CoreKind kind;
    DWORD kindFlag;
    std::vector<std::string> list;
    int orientationModel;  // the PPD has no "Orientation": the public field's object takes the name
  };
  // "Collate" appears twice because the plug-in's feature has no keyword map and so does not hide
  // the core's. "Orientation" does map to the Unidrv core's feature, which is therefore missing
  // from the core's part. The PostScript core has no feature of that name, so there the plug-in's
  // entry is dropped, just as "Stapler" is on both.
  const std::vector<Case> cases = {
      {CoreKind::Unidrv,
       0,
       {"Orientation", "Collate", "TonerSave", "Copies",  // plug-in; "Stapler" maps to nothing
        "InputBin", "PaperSize", "MediaType", "Duplex", "ColorMode", "Resolution", "OutputBin", "Collate"},
       0},
      {CoreKind::PostScript,
       1,
       {"Collate", "TonerSave", "Copies", "OptionalTray", "FinisherUnit", "PageSize", "PageRegion", "InputSlot",
        "MediaType", "Duplex", "ColorModel", "Resolution", "OutputBin", "Collate"},
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kindFlag);
    // True only before the first case: later ones would see the kind that the previous manager
    // left behind.
    if (managers_.empty()) {
      EXPECT_EQ(Qvpf::GetCoreDriverKindFlag(), Qvpf::kCoreDriverKindUnknown);
    }
    CDeviceModelMgr* manager = Manager(InstallCore(c.kind));
    EXPECT_EQ(Qvpf::GetCoreDriverKindFlag(), c.kindFlag);
    EXPECT_EQ(List(manager), c.list);
    EXPECT_TRUE(manager->IsInitialized());

    struct Object {
      const char* name;
      int modelIndex;  // -1: not registered
    };
    // Being listed and having an object are separate things: "DMFields" has an object but is not
    // in the lists above. "Copies" stays with model 0, so a plug-in feature wins over the public
    // field of the same name.
    const std::vector<Object> objects = {
        {"Stapler", -1}, {"%PageOrder", -1}, {"Orientation", c.orientationModel}, {"Collate", 0}, {"Copies", 0},
        {"Duplex", 1},   {"MediaType", 1},   {"DMFields", 2}, {"PluginType", 0}, {"OSType", 0}, {"CPUType", 0},
    };
    for (const auto& o : objects) {
      SCOPED_TRACE(o.name);
      CFeature* feature = manager->FindFeature(o.name);
      if (o.modelIndex < 0) {
        EXPECT_EQ(feature, nullptr);
      } else {
        ASSERT_NE(feature, nullptr);
        EXPECT_EQ(feature->ModelIndex(), o.modelIndex);
      }
    }
    // The core's Collate shares the plug-in feature's object.
    EXPECT_EQ(Current(manager, "Collate"), "On");
    // This value follows the core's kind although the object belongs to model 0.
    EXPECT_EQ(Current(manager, "PluginType"), c.kind == CoreKind::Unidrv ? "UniDrv" : "PScript");
  }
}

TEST_F(DeviceModelMgrTest, CoreFeaturesNamedRESDLLOrWithPercentAreNeitherListedNorRegistered) {
  qv::coredriver::CoreDescription description;
  description.kind = CoreKind::Unidrv;
  // Two names that must be filtered out and one ordinary name that must stay, which shows that the
  // filter does not drop the whole core.
  for (const char* name : {"RESDLL", "%Private", "Duplex"}) {
    qv::coredriver::CoreFeature feature;
    feature.name = name;
    feature.defaultOption = "A";
    feature.options = {{"A", u"A", {}, {}, ""}, {"B", u"B", {}, {}, ""}};
    description.features.push_back(feature);
  }
  CDeviceModelMgr* manager = Manager(CoreDriver::FromDescription(description, u"Test"));
  // "Orientation" maps to a core feature this core does not have.
  EXPECT_EQ(List(manager), (std::vector<std::string>{"Collate", "TonerSave", "Copies", "Duplex"}));
  EXPECT_EQ(manager->FindFeature("RESDLL"), nullptr);
  EXPECT_EQ(manager->FindFeature("%Private"), nullptr);
  // On Unidrv a feature without an object is not asked of the core.
  EXPECT_EQ(Current(manager, "%Private"), "<failed>");
  DWORD result = 0;
  // "B" is a valid option of that core feature, so the failure comes from the missing feature
  // object and not from the option.
  EXPECT_EQ(manager->SetCurrentOptionA("%Private", "B", &result), E_FAIL);
}

// Here a name without a feature object still reaches the core for reading, writing and attributes,
// unlike on Unidrv, where the same calls fail.
TEST_F(DeviceModelMgrTest, PercentFeaturesOfPostScriptAreReachedThroughTheCoreModel) {
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::PostScript));
  EXPECT_EQ(Current(manager, "%PageOrder"), "FrontToBack");
  DWORD result = 9;
  ASSERT_EQ(manager->SetCurrentOptionA("%PageOrder", "BackToFront", &result), S_OK);
  // The call log proves that the write arrived at the core and was not merely remembered by the
  // manager.
  EXPECT_EQ(core_->Calls().back(), "SetOptions resolve=1 %PageOrder=BackToFront");
  EXPECT_EQ(Current(manager, "%PageOrder"), "BackToFront");
  LPCWSTR raw = nullptr;
  EXPECT_EQ(manager->GetFeatureDisplayName("%PageOrder", &raw), E_FAIL) << "display names need a feature object";
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  ASSERT_EQ(manager->GetFeatureAttribute("%PageOrder", "DisplayName", &type, &data, &size), S_OK);
  // The display name comes back as UTF-16 bytes, hence the cast. For this feature it equals the
  // keyword.
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), u"%PageOrder");
}

TEST_F(DeviceModelMgrTest, OptionIndexesScopesAndInputTypes) {
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::PostScript));
  struct Case {
    const char* feature;
    const char* option;
    int index;
    int scope;
    int inputType;
  };
  // Scope is 0 for plug-in or unknown features, 1 for core features and 2 for installable ones. A
  // missing option yields the option count: "Duplex" has three, so "Sideways" gives 3, while
  // "Unknown" has none and gives 0.
  const std::vector<Case> cases = {
      {"Duplex", "DuplexNoTumble", 1, 1, 6},
      {"Duplex", "Sideways", 3, 1, 6},  // not an option: the number of options
      {"FinisherUnit", "None", 0, 2, 6},  // an installable option
      {"TonerSave", "On", 1, 0, 11},      // plain plug-in feature
      {"Unknown", "x", 0, 0, 11},
      {"Stapler", "None", 0, 0, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "/" + c.option);
    EXPECT_EQ(manager->GetOptionIndex(std::string(c.feature), std::string(c.option)), c.index);
    EXPECT_EQ(manager->GetFeatureScope(std::string(c.feature)), c.scope);
    EXPECT_EQ(manager->GetFeatureInputType(c.feature), c.inputType);
  }
  // A prefilled entry shows that GetOptionNames appends instead of replacing; the failing call
  // below must leave all three entries alone.
  std::vector<std::string> options = {"kept"};
  ASSERT_EQ(manager->GetOptionNames("Orientation", options, 0), S_OK);
  EXPECT_EQ(options, (std::vector<std::string>{"kept", "Portrait", "Landscape"}));
  EXPECT_EQ(manager->GetOptionNames("Unknown", options, 0), E_FAIL);
  EXPECT_EQ(options.size(), 3u);
}

TEST_F(DeviceModelMgrTest, CapturedOptionsComeBackAfterChanges) {
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::Unidrv));
  // The caller owns the captured map, so it goes straight into a unique_ptr.
  std::unique_ptr<std::map<std::string, std::string>> captured(manager->CaptureCurrentOptions());
  EXPECT_EQ(captured->count("DMFields"), 0u) << "registered but not listed";
  EXPECT_EQ(captured->count("OSType"), 0u);
  EXPECT_EQ(captured->at("Duplex"), "NONE");
  EXPECT_EQ(captured->at("Orientation"), "Portrait");

  ASSERT_EQ(manager->SetCurrentOption("Duplex", "VERTICAL"), S_OK);
  ASSERT_EQ(manager->SetCurrentOption("TonerSave", "On"), S_OK);
  // The model refuses with E_INVALIDARG, but the manager reports E_FAIL. The option stays "On", so
  // there is still a change to restore.
  EXPECT_EQ(manager->SetCurrentOption("TonerSave", "Sideways"), E_FAIL);
  EXPECT_EQ(Current(manager, "Duplex"), "VERTICAL");

  // Drops the log of the "Duplex" write above, so that the count below covers the restore alone.
  core_->ClearCalls();
  manager->RestoreOptions(*captured);
  EXPECT_EQ(Current(manager, "Duplex"), "NONE");
  EXPECT_EQ(Current(manager, "TonerSave"), "Off");
  // Only what changed is written back.
  int writes = 0;
  for (const auto& call : core_->Calls()) writes += call.starts_with("SetOptions");
  // Two features are restored but only "Duplex" belongs to the core. "TonerSave" goes back through
  // the plug-in model, which does not write to this log.
  EXPECT_EQ(writes, 1);
}

TEST_F(DeviceModelMgrTest, SecondInitializeRebindsWithoutRebuilding) {
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::PostScript));
  // These pointers are compared after the second Initialize: objects must survive it, because code
  // may still hold them.
  CFeature* paperSize = manager->FindFeature("dmPaperSize");
  CFeature* duplex = manager->FindFeature("Duplex");
  ASSERT_NE(paperSize, nullptr);
  const auto list = List(manager);
  EXPECT_EQ(Current(manager, "dmPaperSize"), std::to_string(DMPAPER_LETTER));

  // A copy that differs in the paper size alone, so a new answer can only come from reading the
  // new DEVMODE.
  std::vector<BYTE> other = devmode_;
  qv::StoreLE<SHORT>(other.data() + offsetof(DEVMODEW, dmPaperSize), DMPAPER_A5);
  BYTE otherPart = 7;
  manager->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(other.data()));
  manager->SetPrivateDevmode(&otherPart);
  // A different mode from the first call shows that the mode is updated even though the feature
  // objects are kept.
  ASSERT_EQ(manager->Initialize(0), S_OK);
  EXPECT_EQ(manager->GetInitMode(), 0);
  EXPECT_EQ(manager->FindFeature("dmPaperSize"), paperSize);
  EXPECT_EQ(manager->FindFeature("Duplex"), duplex);
  EXPECT_EQ(List(manager), list);
  EXPECT_EQ(Current(manager, "dmPaperSize"), std::to_string(DMPAPER_A5));
  EXPECT_EQ(plugInModel_->privatePart_, &otherPart);
  // Succeeds because the manager was built earlier; the next test shows the same call failing on a
  // manager that was not.
  EXPECT_EQ(manager->Reinitialize(1), S_OK);
}

TEST_F(DeviceModelMgrTest, FirstInitializeNeedsDescriptionAndCoreHelper) {
  auto core = InstallCore(CoreKind::Unidrv);
  CDeviceModelMgr* manager = Manager(core, false);
  EXPECT_EQ(manager->Reinitialize(1), E_FAIL) << "nothing built yet";
  // The core helper is still set here, so the description is the only thing missing.
  manager->SetDescription(nullptr);
  EXPECT_EQ(manager->Initialize(1), E_FAIL);
  EXPECT_FALSE(manager->IsInitialized());

  // The opposite case: a description but no helper of either kind. Queries on such a manager fail
  // with E_FAIL.
  CDeviceModelMgr bare;
  bare.SetDescription(&description_);
  EXPECT_EQ(bare.Initialize(1), E_FAIL);
  std::string option;
  EXPECT_EQ(bare.GetCurrentOption("Duplex", option), E_FAIL);
  EXPECT_EQ(option, "");
}

TEST_F(DeviceModelMgrTest, RegisteredFeatureClassesReplaceThePlainOne) {
  class TonerFeature : public CFeature {
   public:
    using CFeature::CFeature;
    // Differs from the 11 that a plain plug-in feature answers, so the result shows which class
    // was asked.
    int GetInputType() override { return 2; }
  };
  // Registration has to come before Manager(), since Initialize creates the feature objects. It
  // goes by name, so "Collate" keeps the plain class.
  Qvpf::RegisterFeatureClass("TonerSave", [](CDeviceModelMgr* manager, Qvpf::CDeviceModelContainer* container,
                                             const DxdNodeHandle&, const char* name) -> CFeature* {
    return new TonerFeature(manager, container, name, Qvpf::kPlugInModelId, FALSE);
  });
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::Unidrv));
  EXPECT_NE(dynamic_cast<TonerFeature*>(manager->FindFeature("TonerSave")), nullptr);
  EXPECT_EQ(manager->GetFeatureInputType("TonerSave"), 2);
  EXPECT_EQ(dynamic_cast<TonerFeature*>(manager->FindFeature("Collate")), nullptr);
}

TEST_F(DeviceModelMgrTest, DeviceAttributesComeFromTheFirstModelThatKnowsThem) {
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::PostScript));
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  ASSERT_EQ(manager->GetDeviceBaseAttribute("LanguageLevel", &type, &data, &size), S_OK);
  EXPECT_EQ(type, kADT_DWORD);
  // The attribute arrives as little-endian bytes, so it is loaded through LoadLE and not through a
  // cast pointer.
  EXPECT_EQ(qv::LoadLE<DWORD>(data), 3u);
  // Model 2 answers E_FAIL for every base attribute: the last answer.
  EXPECT_EQ(manager->GetDeviceBaseAttribute("NoSuchAttribute", &type, &data, &size), E_FAIL);

  // A second manager of the other kind, whose core knows neither of these attributes. The first
  // one must go on answering through its own helper afterwards.
  CDeviceModelMgr* uni = Manager(InstallCore(CoreKind::Unidrv));
  EXPECT_EQ(uni->GetDeviceBaseAttribute("LanguageLevel", &type, &data, &size), E_FAIL);
  EXPECT_EQ(uni->GetFeatureAttribute("Duplex", "DisplayName", &type, &data, &size), E_FAIL);
  ASSERT_EQ(manager->GetFeatureAttribute("Duplex", "DisplayName", &type, &data, &size), S_OK);
  std::u16string display;
  // This overload answers true on success. The one that takes a raw pointer returns an HRESULT,
  // where success is 0.
  EXPECT_TRUE(manager->GetFeatureDisplayName(std::string("Duplex"), display));
  EXPECT_EQ(display, u"Two-Sided Printing");
}

}  // namespace
