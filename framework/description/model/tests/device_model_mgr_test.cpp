/*
 * Exercises the device model manager by packing small text descriptions, pairing them with a
 * Unidrv or PostScript core and a DEVMODE buffer, and checking what the manager answers. Requests
 * pass from the manager to feature objects and then to one of three models: 0 for the description,
 * 1 for the core, 2 for the public DEVMODE fields. DescriptionModel stands in as model 0 and keeps
 * its options in memory, so a test can tell which model took a write. The fixture resets the
 * manager's global state around a test, and factories or feature classes have to be set before
 * Initialize builds the objects.
 */
#include "framework/description/model/device_model_mgr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/description/dxd/dd_attribute.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_model_gpd_ppd.h"
#include "framework/description/model/device_model_plug_in.h"
#include "framework/description/model/dm_lite_access.h"
#include "framework/description/model/feature.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/settings/stores/krw_info.h"
#include "platform/base/byte_order.h"
#include "platform/coredriver/core_driver.h"
#include "platform/kernel/files.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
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
    *Option: Portrait { *GPDKeywordMap: PORTRAIT }
    *Option: Landscape { *GPDKeywordMap: LANDSCAPE_CC90 }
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
  explicit DescriptionModel(CDeviceDescription_PlugIn* description) : description_(description) {}

  // Enumerates from the root, so the entries are the top-level "*Feature:" nodes. The manager's
  // feature list is expected to start with these features in the order the description gives them.
  HRESULT GetFeatureEntries(std::vector<DxdNodeHandle>& entries) override {
    return description_->EnumNodes(nullptr, "*Feature:", entries);
  }
  // The entry forms that the description's features ask, as the by-name forms below answer them.
  HRESULT GetFeatureEntryAttribute(const DxdNodeHandle& entry, LPCSTR attribute, DWORD* type, BYTE** data,
                                   DWORD* size) override {
    // An entry's own value is the feature's name, for example "Collate" for "*Feature: Collate".
    // The default option goes through the by-name form, because that one turns "DefaultOption"
    // into the description's keyword and holds the binary answer for "Pattern". Another attribute
    // is looked up directly under the entry, with the text given back as kADT_ASCII.
    const char* name = description_->GetValueOf(&entry);
    if (name && std::string(attribute) == "DefaultOption")
      return GetFeatureAttribute(name, attribute, type, data, size);
    const char* value = nullptr;
    if (description_->FindValue(&entry, &value, size, attribute, 0) != S_OK) return E_FAIL;
    *type = kADT_ASCII;
    *data = reinterpret_cast<BYTE*>(const_cast<char*>(value));
    return S_OK;
  }
  // Passes on the array that the description returned, without a copy made here. The cast drops
  // const just to fit the interface, so a caller must not write through the names.
  HRESULT GetOptionEntries(const DxdNodeHandle& entry, LPCSTR** names, DWORD* count) override {
    const char* const* values = nullptr;
    if (description_->GetValueArray(&entry, &values, count, "*Option:", false) != S_OK) return E_FAIL;
    *names = const_cast<LPCSTR*>(values);
    return S_OK;
  }
  HRESULT GetOptionEntryAttribute(const DxdNodeHandle& entry, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                                  DWORD* size) override {
    // The entry is turned back into a name so that both forms share one answer, including the
    // fixed geometry values. An entry without a value has no name to look up and fails.
    const char* name = description_->GetValueOf(&entry);
    return name ? GetOptionAttribute(name, option, attribute, type, data, size) : E_FAIL;
  }
  HRESULT GetEntryKeywordBlock(const DxdNodeHandle& entry, LPCSTR keyword, CDDAttribute* block) override {
    return Bind(&entry, keyword, block);
  }
  HRESULT GetOptionEntryKeywordBlock(const DxdNodeHandle& entry, LPCSTR option, LPCSTR keyword,
                                     CDDAttribute* block) override {
    const char* name = description_->GetValueOf(&entry);
    return name ? GetOptionKeywordBlock(name, option, keyword, block) : E_FAIL;
  }
  HRESULT EnumOptions(LPCSTR feature, LPCSTR** names, DWORD* count) override {
    DxdNodeHandle node;
    // An unknown feature fails here, before the output pointers are touched. SetOption relies on
    // that to refuse a feature the description lacks.
    if (description_->FindNodeByValue(nullptr, &node, "*Feature:", feature) != S_OK) return E_FAIL;
    const char* const* values = nullptr;
    if (description_->GetValueArray(&node, &values, count, "*Option:", false) != S_OK) return E_FAIL;
    *names = const_cast<LPCSTR*>(values);
    return S_OK;
  }
  // Fills the cache on the first question: a feature that was never set takes its
  // "*DefaultOption:" text, so "TonerSave" reads "Off" until a write. A feature without a default,
  // such as "Stapler", fails and leaves nothing in the map. The returned pointer refers to the
  // string in the map and can become stale once SetOption assigns that feature a new value.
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
  // As the driver's own model, it keeps no value of a feature the description maps to the core's.
  HRESULT SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) override {
    // The checks run before anything is stored, so a refused write leaves the current option as it
    // was. An unknown feature gives E_FAIL and an unlisted option E_INVALIDARG.
    LPCSTR* names = nullptr;
    DWORD count = 0;
    if (EnumOptions(pair->pszFeature, &names, &count) != S_OK) return E_FAIL;
    DxdNodeHandle node;
    const char* mapped = nullptr;
    DWORD mappedSize = 0;
    // A "*GPDKeywordMap:" line directly under the feature marks it as the core's. "Orientation" is
    // refused here even for its listed options, while "TonerSave", which has no such line, goes on
    // to the option check.
    if (description_->FindNodeByValue(nullptr, &node, "*Feature:", pair->pszFeature) == S_OK &&
        description_->FindValue(&node, &mapped, &mappedSize, "*GPDKeywordMap:", 0) == S_OK)
      return E_FAIL;
    // The comparison is exact and case-sensitive: "On" matches the listed option, "Sideways" runs
    // to the end of the array and is refused.
    if (std::find_if(names, names + count, [&](LPCSTR name) { return std::string(name) == pair->pszOption; }) ==
        names + count)
      return E_INVALIDARG;
    current_[pair->pszFeature] = pair->pszOption;
    if (result) *result = 0;
    return S_OK;
  }
  // Applies the first pair and reports one written, whatever the pair count. The DEVMODE, its size
  // and the flag are not used, since this model's state lives in current_ and not in the buffer.
  HRESULT SetOptions(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                     DWORD* result) override {
    if (!pairs || pairCount == 0) return E_FAIL;
    const HRESULT hr = SetOption(&pairs[0], result);
    if (hr == S_OK && written) *written = 1;
    return hr;
  }
  // Root keywords of the description.
  HRESULT GetBaseAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override {
    return Text(nullptr, attribute, type, data, size);
  }
  HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override {
    DxdNodeHandle node;
    if (description_->FindNodeByValue(nullptr, &node, "*Feature:", feature) != S_OK) return E_FAIL;
    // Callers ask for "DefaultOption" without the asterisk and colon, while the description stores
    // "*DefaultOption:", so the name is translated before the lookup. "Pattern" is answered with
    // raw bytes instead of its text, which lets a test see how a kADT_BINARY value is rendered.
    // The feature has to exist before either answer is given.
    if (std::string(attribute) == "DefaultOption") {
      if (std::string(feature) == "Pattern")
        return Answer(kADT_BINARY, kPatternBytes, sizeof(kPatternBytes), type, data, size);
      attribute = "*DefaultOption:";
    }
    return Text(&node, attribute, type, data, size);
  }
  HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                             DWORD* size) override {
    // These attribute names are answered with fixed bytes before the feature or option is looked
    // up, so they apply to whichever option is asked. Other names are read as text under the
    // option's node, and an option that is not there fails.
    std::string name = attribute;
    if (name == "PaperDimension") return Answer(kADT_SIZE, kPaper, sizeof(kPaper), type, data, size);
    if (name == "ImageableArea") return Answer(kADT_RECT, kArea, sizeof(kArea), type, data, size);
    if (name == "Weight") return Answer(kADT_DWORD, kWeight, sizeof(kWeight), type, data, size);
    if (name == "Offset") return Answer(kADT_DWORD, kOffset, sizeof(kOffset), type, data, size);
    DxdNodeHandle node;
    return FindOption(feature, option, &node) ? Text(&node, attribute, type, data, size) : E_FAIL;
  }
  HRESULT GetFeatureKeywordBlock(LPCSTR feature, LPCSTR keyword, CDDAttribute* block) override {
    DxdNodeHandle node;
    if (description_->FindNodeByValue(nullptr, &node, "*Feature:", feature) != S_OK) return E_FAIL;
    return Bind(&node, keyword, block);
  }
  HRESULT GetOptionKeywordBlock(LPCSTR feature, LPCSTR option, LPCSTR keyword, CDDAttribute* block) override {
    DxdNodeHandle node;
    return FindOption(feature, option, &node) ? Bind(&node, keyword, block) : E_FAIL;
  }
  HRESULT EnumDeviceFonts(LPCSTR** names, DWORD* count) override {
    const char* const* values = nullptr;
    if (description_->GetValueArray(nullptr, &values, count, "*DeviceFont:", false) != S_OK) return E_FAIL;
    *names = const_cast<LPCSTR*>(values);
    return S_OK;
  }
  HRESULT GetDeviceFontAttribute(LPCSTR font, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override {
    DxdNodeHandle node;
    if (description_->FindNodeByValue(nullptr, &node, "*DeviceFont:", font) != S_OK) return E_FAIL;
    return Text(&node, attribute, type, data, size);
  }
  // Keeps the span and not its contents, so a test can compare the address and see that a rebind
  // passed the new private part on.
  void SetPrivateDevmode(std::span<BYTE> part) override { privatePart_ = part; }

  std::span<BYTE> privatePart_;

 private:
  // Expected as the text "010aff00": two lowercase hexadecimal digits for a byte, in storage
  // order.
  static constexpr BYTE kPatternBytes[] = {0x01, 0x0A, 0xFF, 0x00};
  static constexpr BYTE kPaper[] = {0x50, 0x34, 0x03, 0x00, 0x28, 0x88, 0x04, 0x00};  // 210000 x 297000
  // Little-endian left 10, top 20, right 30 and bottom 40. The four values differ so that a
  // changed order shows up; the option test expects 20, 40, 30, 10, which is top, bottom, right,
  // left.
  static constexpr BYTE kArea[] = {10, 0, 0, 0, 20, 0, 0, 0, 30, 0, 0, 0, 40, 0, 0, 0};
  static constexpr BYTE kWeight[] = {80, 0, 0, 0};
  // All bits set, so a signed reading gives -1 and an unsigned one 4294967295. The option test
  // expects "-1".
  static constexpr BYTE kOffset[] = {0xFF, 0xFF, 0xFF, 0xFF};

  // The arrays are static, so the pointer stays valid after the call. Const is cast away for the
  // interface's sake, and writing through the pointer would be undefined behaviour.
  static HRESULT Answer(DWORD kind, const BYTE* bytes, DWORD length, DWORD* type, BYTE** data, DWORD* size) {
    *type = kind;
    *data = const_cast<BYTE*>(bytes);
    *size = length;
    return S_OK;
  }
  // Answers with the description's own text and the size that FindValue reported. A null node
  // means the root, which is how base attributes are read. The type and data outputs are set after
  // a successful lookup only.
  HRESULT Text(const DxdNodeHandle* node, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
    const char* value = nullptr;
    if (description_->FindValue(node, &value, size, keyword, 0) != S_OK) return E_FAIL;
    *type = kADT_ASCII;
    *data = reinterpret_cast<BYTE*>(const_cast<char*>(value));
    return S_OK;
  }
  // Searches for the option below its feature and not from the root, because option names repeat:
  // "Off" belongs to both "Collate" and "TonerSave". The node is usable only when the result is
  // true.
  bool FindOption(LPCSTR feature, LPCSTR option, DxdNodeHandle* node) {
    DxdNodeHandle featureNode;
    return description_->FindNodeByValue(nullptr, &featureNode, "*Feature:", feature) == S_OK &&
           description_->FindNodeByValue(&featureNode, node, "*Option:", option) == S_OK;
  }
  // Points the block at the first keyword node found under the parent instead of copying values,
  // so the block depends on the description staying alive. If the keyword is absent the block is
  // left unattached.
  HRESULT Bind(const DxdNodeHandle* parent, LPCSTR keyword, CDDAttribute* block) {
    DxdNodeHandle child;
    if (description_->FindNode(parent, &child, keyword, 0) != S_OK) return E_FAIL;
    block->Attach(description_, child);
    return S_OK;
  }

  // Borrowed, not owned: the description has to outlive the model, because names and texts are
  // read from it on demand.
  CDeviceDescription_PlugIn* description_;
  // Current option by feature name, holding just the features that were read or written so far. A
  // missing key means the description's default still applies.
  std::map<std::string, std::string> current_;
};

// Shared setup for the manager tests. It owns the managers and the core helpers, keeps the DEVMODE
// buffer the newest manager is bound to, and installs DescriptionModel as model 0. The buffers and
// descriptions handed to a manager are passed by address, so they have to remain in place while it
// is in use.
class DeviceModelMgrTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Qvpf::ResetDeviceModelMgrStateForTest();
    // Set after the reset, which would otherwise come too late and could undo it. The factory runs
    // when a manager is built, and plugInModel_ then refers to the model made last, so with
    // several managers it shows the newest one's model.
    Qvpf::SetPlugInModelFactory([this](CDeviceDescription_PlugIn* description, std::span<BYTE>, HANDLE) {
      plugInModel_ = new DescriptionModel(description);
      return plugInModel_;
    });
  }
  void TearDown() override {
    // Managers go first because they were given the helpers; releasing a helper earlier would
    // leave a manager holding a pointer it may still use while being destroyed. The global state
    // is reset last, once no manager of the fixture is left, so that the next test starts with an
    // unknown core kind and no factory of this one.
    managers_.clear();
    for (auto* helper : helpers_) helper->Release();
    Qvpf::ResetDeviceModelMgrStateForTest();
    MachineTest::TearDown();
  }

  std::shared_ptr<CoreDriver> InstallCore(CoreKind kind) {
    qv::spooler::PrinterInstall install;
    // The two kinds get different printer names, so a test can install both side by side without
    // one taking the other's place.
    install.printerName = kind == CoreKind::Unidrv ? u"Office Uni" : u"Office PS";
    install.driverFolder = SamplesBuildDir() / "driver";
    install.core = kind;
    // EXPECT is used because ASSERT returns without a value and would not compile in a function
    // that returns a pointer.
    EXPECT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    return CoreDriver::ForPrinter(install.printerName);
  }

  // A manager over the test description, the core's helper and the core's default DEVMODE.
  CDeviceModelMgr* Manager(const std::shared_ptr<CoreDriver>& core, bool initialize = true,
                           CDeviceDescription_PlugIn* description = nullptr) {
    // Both members are replaced on each call, so core_->Calls() and devmode_ belong to the newest
    // manager. A test that works with two managers has to keep this in mind when it reads them.
    core_ = core;
    devmode_ = core->DefaultDevmode();
    // The fixture keeps the helper for the whole test and releases it in TearDown, so a test must
    // not release it itself.
    IPrintCoreHelper* helper = core->CreateHelper();
    helpers_.push_back(helper);
    managers_.push_back(std::make_unique<CDeviceModelMgr>());
    CDeviceModelMgr* manager = managers_.back().get();
    // The helper arrives as the common base interface and is cast to the one that fits the core's
    // kind. The kind decides the setter too, and Initialize needs one of the helpers to be set.
    if (core->Kind() == CoreKind::Unidrv) manager->SetGpdHelper(static_cast<IPrintCoreHelperUni*>(helper));
    else manager->SetPpdHelper(static_cast<IPrintCoreHelperPS*>(helper));
    manager->SetDescription(description ? description : &description_);
    manager->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(devmode_.data()));
    manager->SetPrivateDevmode({&privatePart_, 1});
    // Passing false leaves the manager configured but not built, which lets a test check the state
    // before the build or change an input first.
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

  // Turns a failed read into "<failed>", a text that none of the descriptions uses as an option,
  // so a failure can be compared like a value and is not mistaken for an empty option.
  static std::string Current(CDeviceModelMgr* manager, const std::string& feature) {
    std::string option;
    return manager->GetCurrentOption(feature, option) == S_OK ? option : "<failed>";
  }

  CDeviceDescription_PlugIn_bin description_{qv::test::PackText(kDescription)};
  BYTE privatePart_ = 0x5A;
  // The live public DEVMODE: the manager is given the address of these bytes, so comparing them
  // before and after a call shows whether a write reached the buffer.
  std::vector<BYTE> devmode_;
  std::shared_ptr<CoreDriver> core_;
  DescriptionModel* plugInModel_ = nullptr;
  std::vector<IPrintCoreHelper*> helpers_;
  std::vector<std::unique_ptr<CDeviceModelMgr>> managers_;
};

// The list is the description's features in order, without those mapped to a core feature that
// does not exist, followed by the core features that no plug-in feature maps. "Collate" appears
// twice because the plug-in one has no keyword map and so does not hide the core's. On PostScript
// "Orientation" drops out, as its mapping finds no PPD feature.
TEST_F(DeviceModelMgrTest, ListsPlugInFeaturesThenTheCoreFeaturesNoneOfThemMaps) {
  struct Case {
    CoreKind kind;
    DWORD kindFlag;
    std::vector<std::string> list;
    int orientationModel;  // the PPD has no "Orientation": the public field's object takes the name
  };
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
    // The unknown state can be seen on the first round only: the flag is global and keeps the
    // value set by the previous round's manager.
    if (managers_.empty()) {
      EXPECT_EQ(Qvpf::GetCoreDriverKindFlag(), Qvpf::kCoreDriverKindUnknown);
    }
    CDeviceModelMgr* manager = Manager(InstallCore(c.kind));
    EXPECT_EQ(Qvpf::GetCoreDriverKindFlag(), c.kindFlag);
    EXPECT_EQ(List(manager), c.list);
    EXPECT_TRUE(manager->IsInitialized());

    // Being registered and being listed are separate. "DMFields", "PluginType", "OSType" and
    // "CPUType" have objects although they are not in the list above, while "%PageOrder" and the
    // unmatched "Stapler" have none.
    struct Object {
      const char* name;
      int modelIndex;  // -1: not registered
    };
    const std::vector<Object> objects = {
        {"Stapler", -1},  {"%PageOrder", -1}, {"Orientation", c.orientationModel},
        {"Collate", 0},   {"Copies", 0},      {"Duplex", 1},
        {"MediaType", 1}, {"DMFields", 2},    {"PluginType", 0},
        {"OSType", 0},    {"CPUType", 0},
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
    EXPECT_EQ(Current(manager, "PluginType"), c.kind == CoreKind::Unidrv ? "UniDrv" : "PScript");
  }
}

// Holders of the manager (the job-header builder, the layout interpreters, the data manager) reach it
// through its interface alone.
TEST_F(DeviceModelMgrTest, HoldersReachTheManagerThroughItsInterface) {
  // Checked at compile time: the interface cannot be instantiated, so a holder depends on its
  // virtual methods and not on the manager's class.
  static_assert(std::is_abstract_v<Qvpf::IDeviceModelMgr>);
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::Unidrv));
  Qvpf::IDeviceModelMgr* holder = manager;
  std::vector<std::string> names;
  ASSERT_EQ(holder->GetFeatureNames(names), S_OK);
  EXPECT_EQ(names, List(manager));
  // "TonerSave" has no mapping, so the write ends in model 0's map. The read that follows shows
  // that both directions work through the interface pointer.
  ASSERT_EQ(holder->SetCurrentOption("TonerSave", "On"), S_OK);
  std::string option;
  ASSERT_EQ(holder->GetCurrentOption("TonerSave", option), S_OK);
  EXPECT_EQ(option, "On");
  EXPECT_EQ(holder->SetCurrentOption("TonerSave", "Sideways"), E_FAIL);
  EXPECT_EQ(holder->GetFeatureInputType("NoSuchFeature"), 11);
  EXPECT_EQ(holder->GetStoreKind(), 9);
  EXPECT_EQ(holder->GetKrwInfo(), manager->GetKrwInfo());
}

// The core is built from a description in memory, so its features are exactly the ones named here.
// Of the three, "Duplex" alone may reach the list; the plug-in's "Orientation" and "Stapler" are
// missing too, because this core has neither feature they map to.
TEST_F(DeviceModelMgrTest, CoreFeaturesNamedRESDLLOrWithPercentAreNeitherListedNorRegistered) {
  qv::coredriver::CoreDescription description;
  description.kind = CoreKind::Unidrv;
  for (const char* name : {"RESDLL", "%Private", "Duplex"}) {
    qv::coredriver::CoreFeature feature;
    feature.name = name;
    feature.defaultOption = "A";
    feature.options = {{"A", u"A", {}, {}, "", {}, {}}, {"B", u"B", {}, {}, "", {}, {}}};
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
  EXPECT_EQ(manager->SetCurrentOptionA("%Private", "B", &result), E_FAIL);
}

// Contrast with Unidrv: a name without a feature object is still passed to the core model on
// PostScript, for reads and for writes. "%PageOrder" therefore has a current option although
// FindFeature returns null for it.
TEST_F(DeviceModelMgrTest, PercentFeaturesOfPostScriptAreReachedThroughTheCoreModel) {
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::PostScript));
  EXPECT_EQ(Current(manager, "%PageOrder"), "FrontToBack");
  DWORD result = 9;
  ASSERT_EQ(manager->SetCurrentOptionA("%PageOrder", "BackToFront", &result), S_OK);
  // The recorded call proves that the write went to the core's helper, with conflict resolution
  // requested, and was not kept by another model.
  EXPECT_EQ(core_->Calls().back(), "SetOptions resolve=1 %PageOrder=BackToFront");
  EXPECT_EQ(Current(manager, "%PageOrder"), "BackToFront");
  LPCWSTR raw = nullptr;
  // The two routes to a display name differ. The dedicated method needs a feature object and
  // fails, while the attribute query falls through to the core model, which answers with the
  // feature's own name as UTF-16 text.
  EXPECT_EQ(manager->GetFeatureDisplayName("%PageOrder", &raw), E_FAIL) << "display names need a feature object";
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  ASSERT_EQ(manager->GetFeatureAttribute("%PageOrder", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), u"%PageOrder");
}

// Covers the answers for names that do not match. An unknown option gives the option count, so
// "Sideways" on "Duplex" with its three options gives 3, one past the last valid index. An unknown
// feature gives index 0, which equals a valid first index, so the scope of 0 or the input type of
// 11 is what tells the two apart.
TEST_F(DeviceModelMgrTest, OptionIndexesScopesAndInputTypes) {
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::PostScript));
  struct Case {
    const char* feature;
    const char* option;
    int index;
    int scope;
    int inputType;
  };
  const std::vector<Case> cases = {
      {"Duplex", "DuplexNoTumble", 1, 1, 6},
      {"Duplex", "Sideways", 3, 1, 6},    // not an option: the number of options
      {"FinisherUnit", "None", 0, 2, 6},  // an installable option
      {"TonerSave", "On", 1, 1, 6},       // plug-in feature without "*Featuretype:" and "*InputType:"
      {"Unknown", "x", 0, 0, 11},
      {"Stapler", "None", 0, 0, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "/" + c.option);
    EXPECT_EQ(manager->GetOptionIndex(std::string(c.feature), std::string(c.option)), c.index);
    EXPECT_EQ(manager->GetFeatureScope(std::string(c.feature)), c.scope);
    EXPECT_EQ(manager->GetFeatureInputType(c.feature), c.inputType);
  }
  // Names are appended to what the vector already holds: "kept" plus two options makes 3. A
  // failing call adds nothing, so the size stays at 3.
  std::vector<std::string> options = {"kept"};
  ASSERT_EQ(manager->GetOptionNames("Orientation", options, 0), S_OK);
  EXPECT_EQ(options, (std::vector<std::string>{"kept", "Portrait", "Landscape"}));
  EXPECT_EQ(manager->GetOptionNames("Unknown", options, 0), E_FAIL);
  EXPECT_EQ(options.size(), 3u);
}

TEST_F(DeviceModelMgrTest, CapturedOptionsComeBackAfterChanges) {
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::Unidrv));
  // The capture is returned as a raw pointer that the caller owns, hence the unique_ptr. It covers
  // the listed features, which is why the registered but unlisted "DMFields" and "OSType" are
  // missing from it.
  std::unique_ptr<std::map<std::string, std::string>> captured(manager->CaptureCurrentOptions());
  EXPECT_EQ(captured->count("DMFields"), 0u) << "registered but not listed";
  EXPECT_EQ(captured->count("OSType"), 0u);
  EXPECT_EQ(captured->at("Duplex"), "NONE");
  EXPECT_EQ(captured->at("Orientation"), "Portrait");

  // One change goes to the core and one to model 0, so the restore has to reach both. The refused
  // "Sideways" must not disturb the "On" set just before it.
  ASSERT_EQ(manager->SetCurrentOption("Duplex", "VERTICAL"), S_OK);
  ASSERT_EQ(manager->SetCurrentOption("TonerSave", "On"), S_OK);
  EXPECT_EQ(manager->SetCurrentOption("TonerSave", "Sideways"), E_FAIL);
  EXPECT_EQ(Current(manager, "Duplex"), "VERTICAL");

  // Clearing the log first keeps the test's own "Duplex" write out of the count. After the restore
  // one SetOptions call is expected, for "Duplex" going back to "NONE"; "TonerSave" returns to
  // "Off" inside model 0 and never shows up in the core's log.
  core_->ClearCalls();
  manager->RestoreOptions(*captured);
  EXPECT_EQ(Current(manager, "Duplex"), "NONE");
  EXPECT_EQ(Current(manager, "TonerSave"), "Off");
  // Only what changed is written back.
  int writes = 0;
  for (const auto& call : core_->Calls()) writes += call.starts_with("SetOptions");
  EXPECT_EQ(writes, 1);
}

TEST_F(DeviceModelMgrTest, AWriteNoModelHoldsAsTheNamedOptionFailsAndChangesNothing) {
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::Unidrv));
  // Model 0 lists "Copies" with the option 1 only, and the public field takes numbers only;
  // "ICMMethod" is a public field whose options are names. "Orientation" stands for the core's
  // feature, which has no "Sideways", and falls back to its own name: model 0 does not keep it, and
  // the core names no such option (its public field would take "Portrait" or "Landscape", which the
  // core never shows).
  const std::vector<std::pair<const char*, const char*>> refused = {
      {"Copies", "Many"}, {"ICMMethod", "Bogus"}, {"Orientation", "Sideways"}, {"Copies", "5"}};
  for (const auto& [feature, option] : refused) {
    SCOPED_TRACE(std::string(feature) + "=" + option);
    // A snapshot is taken for each pair, because the write has two targets to check:
    // SetCurrentOption works on the bound buffer, SetOptionInDevmode on a copy the caller
    // supplies. A refusal must leave both byte for byte as they were, and the current option too.
    const std::vector<BYTE> before = devmode_;
    const std::string current = Current(manager, feature);
    EXPECT_EQ(manager->SetCurrentOption(feature, option), E_FAIL);
    std::vector<BYTE> copy = devmode_;
    EXPECT_EQ(manager->SetOptionInDevmode(reinterpret_cast<DEVMODEW*>(copy.data()), static_cast<DWORD>(copy.size()),
                                          feature, option),
              E_FAIL);
    EXPECT_EQ(devmode_, before);
    EXPECT_EQ(copy, before);
    EXPECT_EQ(Current(manager, feature), current);
  }
  // Every pair of a write is checked, not only the first.
  const PRINT_FEATURE_OPTION pairs[] = {{"Duplex", "VERTICAL"}, {"Orientation", "Landscape"}};
  const std::vector<BYTE> before = devmode_;
  std::vector<BYTE> copy = devmode_;
  DWORD written = 0, result = 0;
  EXPECT_EQ(manager->SetOptionsInDevmode(reinterpret_cast<DEVMODEW*>(copy.data()), static_cast<DWORD>(copy.size()),
                                         FALSE, pairs, 2, &written, &result),
            E_FAIL);
  EXPECT_EQ(copy, before);
  EXPECT_EQ(Current(manager, "Duplex"), "NONE");

  // The counterpart to the refused "Bogus": a name that the public field does know is accepted and
  // read back as the same name.
  ASSERT_EQ(manager->SetCurrentOption("ICMMethod", "Device"), S_OK);
  EXPECT_EQ(Current(manager, "ICMMethod"), "Device");
}

TEST_F(DeviceModelMgrTest, OptionValuesAreReadAsThirtyTwoBitNumbers) {
  // "Count" has no keyword map, so model 0 stores any option listed here, including the odd ones,
  // and the test can then read them back as numbers.
  CDeviceDescription_PlugIn_bin numbers{
      qv::test::PackText("*Feature: Count\n{\n*DefaultOption: 7\n*Option: 7\n*Option: -1\n*Option: 4294967295\n"
                         "*Option: -4294967296\n*Option: 12abc\n}\n")};
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::Unidrv), true, &numbers);
  // As atol reads with a 32-bit long: beyond the range is the nearest end of it.
  const std::vector<std::pair<const char*, LONG>> cases = {
      {"7", 7}, {"-1", -1}, {"4294967295", 2147483647}, {"-4294967296", -2147483647 - 1}, {"12abc", 12}};
  for (const auto& [option, expected] : cases) {
    SCOPED_TRACE(option);
    ASSERT_EQ(manager->SetCurrentOption("Count", option), S_OK);
    LONG value = 0;
    ASSERT_EQ(manager->GetCurrentOptionValue("Count", &value), S_OK);
    EXPECT_EQ(value, expected);
  }
}

// A second Initialize keeps the feature objects and the list but takes up the new DEVMODE and
// private part. Pointers to features that callers hold therefore stay valid, while the values read
// through them change: "dmPaperSize" goes from "1" for Letter to "11" for A5.
TEST_F(DeviceModelMgrTest, SecondInitializeRebindsWithoutRebuilding) {
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::PostScript));
  CFeature* paperSize = manager->FindFeature("dmPaperSize");
  CFeature* duplex = manager->FindFeature("Duplex");
  ASSERT_NE(paperSize, nullptr);
  const auto list = List(manager);
  EXPECT_EQ(Current(manager, "dmPaperSize"), std::to_string(DMPAPER_LETTER));

  std::vector<BYTE> other = devmode_;
  // Writes the field at its place in the structure in little-endian order, so the test does not
  // depend on the byte order of the machine it runs on.
  qv::StoreLE<SHORT>(other.data() + offsetof(DEVMODEW, dmPaperSize), DMPAPER_A5);
  BYTE otherPart = 7;
  manager->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(other.data()));
  manager->SetPrivateDevmode({&otherPart, 1});
  ASSERT_EQ(manager->Initialize(0), S_OK);
  EXPECT_EQ(manager->GetInitMode(), 0);
  EXPECT_EQ(manager->FindFeature("dmPaperSize"), paperSize);
  EXPECT_EQ(manager->FindFeature("Duplex"), duplex);
  EXPECT_EQ(List(manager), list);
  EXPECT_EQ(Current(manager, "dmPaperSize"), std::to_string(DMPAPER_A5));
  // Comparing addresses shows that model 0 received the new span itself. Reinitialize succeeds
  // afterwards because a build has already been done; before one it fails.
  EXPECT_EQ(plugInModel_->privatePart_.data(), &otherPart);
  EXPECT_EQ(manager->Reinitialize(1), S_OK);
}

// The first build needs both inputs, and each part of the test leaves out one: first the
// description while the helper is set, then the helper while the description is set. Reads on a
// manager that was never built fail and leave the output string empty.
TEST_F(DeviceModelMgrTest, FirstInitializeNeedsDescriptionAndCoreHelper) {
  auto core = InstallCore(CoreKind::Unidrv);
  CDeviceModelMgr* manager = Manager(core, false);
  EXPECT_EQ(manager->Reinitialize(1), E_FAIL) << "nothing built yet";
  manager->SetDescription(nullptr);
  EXPECT_EQ(manager->Initialize(1), E_FAIL);
  EXPECT_FALSE(manager->IsInitialized());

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
    // A plain feature without an "*InputType:" gives 6, so 2 can only come from this class.
    int GetInputType() override { return 2; }
  };
  // Registered before Manager() runs, because the feature objects are created during Initialize.
  // The name has to match the description's feature; "Collate" is not registered and keeps the
  // plain class.
  Qvpf::RegisterFeatureClass("TonerSave",
                             [](CDeviceModelMgr* manager, Qvpf::CDeviceModelContainer* container, const DxdNodeHandle&,
                                const char* name) -> CFeature* {
                               return new TonerFeature(manager, container, name, Qvpf::kPlugInModelId, FALSE);
                             });
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::Unidrv));
  EXPECT_NE(dynamic_cast<TonerFeature*>(manager->FindFeature("TonerSave")), nullptr);
  EXPECT_EQ(manager->GetFeatureInputType("TonerSave"), 2);
  EXPECT_EQ(dynamic_cast<TonerFeature*>(manager->FindFeature("Collate")), nullptr);
}

// A "*PDCTID:" line makes the driver customised even next to "*CustomizedDriver: False". Without
// it the value has to be exactly "True", so "TRUE" does not count. In a build that is not
// customised the lock is hidden: the flag reads "None" although the description says "NotChange".
TEST_F(DeviceModelMgrTest, InitializeDecidesOnceWhetherTheDriverIsCustomised) {
  // Root keywords of the description; "TonerSave" is locked for customised builds only.
  const struct {
    const char* root;
    bool customized;
  } rows[] = {
      {"", false},
      {"*PDCTID: X1\n*CustomizedDriver: False\n", true},
      {"*CustomizedDriver: True\n", true},
      {"*CustomizedDriver: TRUE\n", false},
  };
  auto core = InstallCore(CoreKind::Unidrv);
  // Held through unique_ptr so that the objects keep their addresses while the vector grows, since
  // the managers are given plain pointers to them.
  std::vector<std::unique_ptr<CDeviceDescription_PlugIn_bin>> descriptions;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.root);
    std::string text = std::string(row.root) + kDescription;
    const std::string toner = "*Feature: TonerSave\n{\n";
    // Inserts the lock right behind the feature's opening brace, so it becomes a child of
    // "TonerSave" and not a root keyword.
    text.insert(text.find(toner) + toner.size(), "    *CustomizeFlag: NotChange\n");
    descriptions.push_back(std::make_unique<CDeviceDescription_PlugIn_bin>(qv::test::PackText(text)));
    CDeviceModelMgr* manager = Manager(core, false, descriptions.back().get());
    EXPECT_FALSE(manager->IsCustomizedDriver()) << "not decided before the build";
    ASSERT_EQ(manager->Initialize(1), S_OK);
    EXPECT_EQ(manager->IsCustomizedDriver(), row.customized);

    std::vector<std::string> flag;
    ASSERT_EQ(manager->GetFeatureAttributeValues("TonerSave", "*CustomizeFlag:", flag), S_OK);
    EXPECT_EQ(flag, std::vector<std::string>{row.customized ? "NotChange" : "None"});

    // Rebinding keeps what the build decided, whatever the description now says.
    manager->SetDescription(&description_);
    ASSERT_EQ(manager->Initialize(0), S_OK);
    EXPECT_EQ(manager->IsCustomizedDriver(), row.customized);
  }
}

// The same customising rules can be reached through a full manager or through the light accessor,
// which works on the description alone here. Both are put through one loop, so a difference
// between the two paths shows up as a failure naming the one that deviates.
TEST_F(DeviceModelMgrTest, ManagerAndLightAccessorAgreeOnCustomisedDefaults) {
  const std::filesystem::path fixture = SourceFileDir(__FILE__) / "data" / "customised.dxd";
  std::ifstream in(fixture, std::ios::binary);
  ASSERT_TRUE(in) << fixture;
  // The extra parentheses around the first iterator matter: without them the line would be parsed
  // as the declaration of a function and no text would be read.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  CDeviceDescription_PlugIn_bin customised{qv::test::PackText(text)};
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::Unidrv), true, &customised);
  ASSERT_TRUE(manager->IsCustomizedDriver());
  Qvpf::CDMLiteAccess access(nullptr, &customised, nullptr, nullptr, nullptr);
  ASSERT_TRUE(access.CollectCacheFeatures());
  ASSERT_TRUE(access.IsCustomizedDriver());

  Qvpf::CCustomizeInfo viaManager(manager);
  Qvpf::CCustomizeInfo viaAccessor(nullptr, &access);
  for (auto* info : {&viaManager, &viaAccessor}) {
    SCOPED_TRACE(info == &viaManager ? "manager" : "light accessor");
    const std::vector<std::pair<const char*, const char*>> defaults = {
        {"Tone", "Dark"}, {"Shade", "Deep"}, {"Plain", "A"}};
    for (const auto& [feature, expected] : defaults) {
      std::string option;
      EXPECT_TRUE(info->GetDefaultOption(feature, option)) << feature;
      EXPECT_EQ(option, expected) << feature;
    }
    // A locked feature and a preset one are told apart. "Tone" is fixed to "Dark", so asking about
    // "Light" gives false. "Shade" has a customised default of "Deep" but may still be changed, so
    // it is not fixed to any option even though its default was replaced.
    EXPECT_TRUE(info->IsFixedToOption("Tone", "Dark"));
    EXPECT_FALSE(info->IsFixedToOption("Tone", "Light")) << "the description's own default";
    EXPECT_FALSE(info->IsFixedToOption("Shade", "Deep")) << "preset, not locked";
    EXPECT_TRUE(info->HasCustomizedDefault("Shade"));
  }
  // Customising does not lose the description's own default: "Tone" now starts as "Dark", and
  // "Light" can still be read through "*FactoryDefault:".
  std::vector<std::string> factory;
  ASSERT_EQ(manager->GetFeatureAttributeValues("Tone", "*FactoryDefault:", factory), S_OK);
  EXPECT_EQ(factory, std::vector<std::string>{"Light"});
}

// Model 0 does not know "LanguageLevel", so its failure passes the question on to the core, which
// gives 3 on PostScript. On Unidrv no model knows it and the call fails. "DisplayName" as an
// attribute follows the same split between the two cores.
TEST_F(DeviceModelMgrTest, DeviceAttributesComeFromTheFirstModelThatKnowsThem) {
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::PostScript));
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  ASSERT_EQ(manager->GetDeviceBaseAttribute("LanguageLevel", &type, &data, &size), S_OK);
  EXPECT_EQ(type, kADT_DWORD);
  EXPECT_EQ(qv::LoadLE<DWORD>(data), 3u);
  // Model 2 answers E_FAIL for every base attribute: the last answer.
  EXPECT_EQ(manager->GetDeviceBaseAttribute("NoSuchAttribute", &type, &data, &size), E_FAIL);

  CDeviceModelMgr* uni = Manager(InstallCore(CoreKind::Unidrv));
  EXPECT_EQ(uni->GetDeviceBaseAttribute("LanguageLevel", &type, &data, &size), E_FAIL);
  EXPECT_EQ(uni->GetFeatureAttribute("Duplex", "DisplayName", &type, &data, &size), E_FAIL);
  ASSERT_EQ(manager->GetFeatureAttribute("Duplex", "DisplayName", &type, &data, &size), S_OK);
  std::u16string display;
  EXPECT_TRUE(manager->GetFeatureDisplayName(std::string("Duplex"), display));
  EXPECT_EQ(display, u"Two-Sided Printing");
}

// Attribute texts of a description with actions, bitmaps, a BYTE-array default and device fonts.
constexpr const char* kAttributeDescription = R"(*ModelName: QVTest
*DeviceFont: Courier
{
    *Pitch: Fixed
}
*DeviceFont: Gothic
{
    *FontID: 9
}
*Feature: Watermark
{
    *Action: OpenDialog
    {
        *Target: WatermarkDialog
        *ActivePage: Page2
    }
    *Bitmap: qvres.dll=120
    *DefaultOption: None
    *Option: None
    *Option: Custom
    {
        *Action: OpenDialog
        {
            *Target: CustomDialog
        }
    }
}
*Feature: Booklet
{
    *Action: OpenMenu
    {
        *Target: BookletMenu
    }
    *Bitmap: booklet
    *Option: Off
    {
        *Action: Toggle
    }
}
*Feature: Pattern
{
    *DataType: BYTE(4)
    *DefaultOption: 01
    *Option: 01
}
*Feature: Plain
{
    *DataType: BYTE
    *DefaultOption: 7
    *Option: 7
}
*Feature: MediaSize
{
    *Option: Big
}
*MacroName: @CM_Name
*Feature: Macro
{
    *Action: OpenDialog
    {
        *Target: @CM_Target
    }
    *Label: @CM_Label
    *Option: One
    {
        *Action: OpenMenu
        {
            *Target: @CM_Menu
        }
        *Label: @CM_OptionLabel
    }
}
)";

// A plug-in feature whose keyword blocks are bound by model 0.
class EntryFeature : public CFeature {
 public:
  // Passes the plug-in model's id to the base, so that OwnModel() in the two overrides is the
  // model holding the description.
  EntryFeature(CDeviceModelMgr* manager, Qvpf::CDeviceModelContainer* container, const char* name)
      : CFeature(manager, container, name, Qvpf::kPlugInModelId, FALSE) {}
  // Binds by feature name and attaches the block to the keyword's node, from which the manager
  // reads nested values such as "*Target:" under "*Action:". A keyword that is absent comes back
  // as E_FAIL from the model.
  HRESULT GetFeatureAttributeValues(LPCSTR keyword, CDDAttribute* block) override {
    return OwnModel()->GetFeatureKeywordBlock(name_, keyword, block);
  }
  HRESULT GetOptionAttributeValues(LPCSTR option, LPCSTR keyword, CDDAttribute* block) override {
    return OwnModel()->GetOptionKeywordBlock(name_, option, keyword, block);
  }
};

class DeviceModelMgrAttributeTest : public DeviceModelMgrTest {
 protected:
  void SetUp() override {
    // The order counts: the base setup resets the global state, then the default class is set, and
    // the manager is built last, because the build is what creates the objects from that class.
    DeviceModelMgrTest::SetUp();
    Qvpf::SetDefaultFeatureClass(
        [](CDeviceModelMgr* manager, Qvpf::CDeviceModelContainer* container, const DxdNodeHandle&,
           const char* name) -> CFeature* { return new EntryFeature(manager, container, name); });
    manager_ = Manager(InstallCore(CoreKind::PostScript), true, &attributes_);
  }
  CDeviceDescription_PlugIn_bin attributes_{qv::test::PackText(kAttributeDescription)};
  CDeviceModelMgr* manager_ = nullptr;
};

// The first value of an action is its kind, followed by the target and the active page if present,
// so "Booklet" gives two values and "Watermark" three. A bitmap is split at the equals sign into
// file and number; without one the same text fills both places, as with "booklet".
TEST_F(DeviceModelMgrAttributeTest, FeatureAttributesAsTexts) {
  struct Case {
    const char* feature;
    const char* attribute;
    HRESULT hr;
    std::vector<std::string> values;
  };
  const std::vector<Case> cases = {
      {"Watermark", "*Action:", S_OK, {"OpenDialog", "WatermarkDialog", "Page2"}},
      {"Booklet", "*Action:", S_OK, {"OpenMenu", "BookletMenu"}},  // no active page
      {"Watermark", "*Bitmap:", S_OK, {"qvres.dll", "120"}},
      {"Booklet", "*Bitmap:", S_OK, {"booklet", "booklet"}},
      {"Pattern", "DefaultOption", S_OK, {"010aff00"}},
      {"Plain", "DefaultOption", S_OK, {"7"}},
      {"Watermark", "*CustomizeFlag:", S_OK, {"None"}},
      {"Watermark", "*Missing:", E_FAIL, {}},
      {"%PageOrder", "DefaultOption", S_OK, {"FrontToBack"}},  // no object: the core model answers
      {"%PageOrder", "NoSuchAttribute", E_INVALIDARG, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + " " + c.attribute);
    // Starts with one entry to check two things at once: values are appended behind what is there,
    // and a failing query leaves the vector unchanged.
    std::vector<std::string> values = {"earlier"};
    EXPECT_EQ(manager_->GetFeatureAttributeValues(c.feature, c.attribute, values), c.hr);
    std::vector<std::string> expected = {"earlier"};
    expected.insert(expected.end(), c.values.begin(), c.values.end());
    EXPECT_EQ(values, expected);
  }
}

// A size gives two numbers and a rectangle four, in the order top, bottom, right, left. An option
// that exists but lacks the keyword fails, whereas an unknown feature succeeds with nothing added,
// so a caller must look at the values and not just at the result. "PageSize" is not in this
// description, and its answer comes from the core.
TEST_F(DeviceModelMgrAttributeTest, OptionAttributesAsTexts) {
  struct Case {
    const char* feature;
    const char* option;
    const char* attribute;
    HRESULT hr;
    std::vector<std::string> values;
  };
  const std::vector<Case> cases = {
      {"MediaSize", "Big", "PaperDimension", S_OK, {"210000", "297000"}},
      {"MediaSize", "Big", "ImageableArea", S_OK, {"20", "40", "30", "10"}},
      {"MediaSize", "Big", "Weight", S_OK, {"80"}},
      {"MediaSize", "Big", "Offset", S_OK, {"-1"}},  // a DWORD answer is a signed 32-bit number
      {"Watermark", "Custom", "*Action:", S_OK, {"OpenDialog", "CustomDialog"}},
      {"Booklet", "Off", "*Action:", S_OK, {"Toggle"}},
      {"Watermark", "None", "*Action:", E_FAIL, {}},
      {"Watermark", "None", "*DdmMap:", E_FAIL, {}},
      {"NoSuch", "x", "*Action:", S_OK, {}},
      {"NoSuch", "x", "*MinMaxSb:", S_OK, {}},
      {"PageSize", "A4", "PaperDimension", S_OK, {"209903", "297039"}},  // the core's answer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "/" + c.option + " " + c.attribute);
    std::vector<std::string> values = {"earlier"};
    EXPECT_EQ(manager_->GetOptionAttributeValues(c.feature, c.option, c.attribute, values), c.hr);
    std::vector<std::string> expected = {"earlier"};
    expected.insert(expected.end(), c.values.begin(), c.values.end());
    EXPECT_EQ(values, expected);
  }
}

// The driver's own model answers a "PageSize" option's "PaperDimension" with the description's
// text: the list shape reads numbers only from a size or a rectangle, never from the bytes of a
// text.
TEST_F(DeviceModelMgrTest, PaperGeometryGivenAsTextIsNoNumberList) {
  // Replaces the in-memory model with the driver's own one. It has to come after the fixture's
  // setup, which installed the other factory, and before Manager(), which calls it.
  Qvpf::SetPlugInModelFactory(Qvpf::MakePlugInDeviceModel);
  CDeviceDescription_PlugIn_bin description{qv::test::PackText(R"(*Feature: PageSize
{
    *DefaultOption: A4
    *Option: A4
    {
        *PaperDimension: (210000,297000)
    }
    *Option: CustomPageSize
}
)")};
  CDeviceModelMgr* manager = Manager(InstallCore(CoreKind::Unidrv), true, &description);
  // The text "(210000,297000)" looks like a size but arrives as kADT_ASCII, and taking its
  // characters for two 32-bit numbers would give nonsense, so the query fails. The custom size
  // arrives typed: its rectangle has top 0, bottom 297000, right 210000 and left 0.
  const struct {
    const char* feature;
    const char* option;
    const char* attribute;
    HRESULT hr;
    std::vector<std::string> values;
  } cases[] = {
      {"PageSize", "A4", "PaperDimension", E_FAIL, {}},
      // The fixed geometry of the custom size is a size and a rectangle.
      {"PageSize", "CustomPageSize", "PaperDimension", S_OK, {"210000", "297000"}},
      {"PageSize", "CustomPageSize", "ImageableArea", S_OK, {"0", "297000", "210000", "0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature) + "/" + c.option + " " + c.attribute);
    std::vector<std::string> values = {"earlier"};
    EXPECT_EQ(manager->GetOptionAttributeValues(c.feature, c.option, c.attribute, values), c.hr);
    std::vector<std::string> expected = {"earlier"};
    expected.insert(expected.end(), c.values.begin(), c.values.end());
    EXPECT_EQ(values, expected);
  }
}

TEST_F(DeviceModelMgrAttributeTest, ValuesNamingAMacroThatCannotBeResolvedAreFailures) {
  // Nothing resolves macros yet: the raw "@..." text must not come back as an answer.
  const struct {
    const char* name;
    std::function<HRESULT(std::vector<std::string>&)> ask;
  } cases[] = {
      {"feature action target", [&](auto& v) { return manager_->GetFeatureAttributeValues("Macro", "*Action:", v); }},
      {"feature attribute", [&](auto& v) { return manager_->GetFeatureAttributeValues("Macro", "*Label:", v); }},
      {"option action target",
       [&](auto& v) { return manager_->GetOptionAttributeValues("Macro", "One", "*Action:", v); }},
      {"option attribute", [&](auto& v) { return manager_->GetOptionAttributeValues("Macro", "One", "*Label:", v); }},
      {"device attribute",
       [&](auto& v) {
         // The device query fills one string and not a vector. The lambda copies the first entry
         // in and back out, so the shared check that "earlier" survived also covers this method.
         std::string text = v.front();
         HRESULT hr = manager_->GetDeviceAttributeText("*MacroName:", text);
         v.front() = text;
         return hr;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> values = {"earlier"};
    EXPECT_EQ(c.ask(values), E_FAIL);
    EXPECT_EQ(values, std::vector<std::string>{"earlier"});
  }
}

TEST_F(DeviceModelMgrAttributeTest, DeviceAttributesAndDeviceFonts) {
  std::string text;
  ASSERT_EQ(manager_->GetDeviceAttributeText("*ModelName:", text), S_OK);
  EXPECT_EQ(text, "QVTest");
  // A known attribute of the wrong type and an unknown one are kept apart: E_INVALIDARG says that
  // the value exists but is a number, E_FAIL that no model has it.
  EXPECT_EQ(manager_->GetDeviceAttributeText("LanguageLevel", text), E_INVALIDARG) << "a number, not a text";
  EXPECT_EQ(manager_->GetDeviceAttributeText("NoSuchAttribute", text), E_FAIL);

  std::vector<std::string> fonts = {"earlier"};
  ASSERT_EQ(manager_->GetDeviceFontNames(fonts), S_OK);
  EXPECT_EQ(fonts, (std::vector<std::string>{"earlier", "Courier", "Gothic"}));
  std::vector<std::string> values;
  ASSERT_EQ(manager_->GetDeviceFontAttributeText("Courier", "*Pitch:", values), S_OK);
  // "Gothic" exists but has no "*Pitch:", and "Nothing" is not a font at all; both give E_FAIL.
  // The vector is checked after the two failures to show that they added nothing to the "Fixed"
  // from the first call.
  EXPECT_EQ(manager_->GetDeviceFontAttributeText("Gothic", "*Pitch:", values), E_FAIL);
  EXPECT_EQ(manager_->GetDeviceFontAttributeText("Nothing", "*Pitch:", values), E_FAIL);
  EXPECT_EQ(values, (std::vector<std::string>{"Fixed"}));
  std::vector<std::u16string> substitutes;
  EXPECT_EQ(manager_->GetSubstituteFontNames("Courier", substitutes), E_FAIL) << "no *SubstFont: block";
}

}  // namespace

namespace {

// The block is absent before the build, made by the first successful Initialize and kept by later
// ones, so a pointer obtained from GetKrwInfo stays the same across a rebind. The manager serves
// as the block's setting reader, which is how the block learns the name of the file it saves to.
TEST_F(DeviceModelMgrTest, InitializeMakesTheSecurityMarkingBlockOnceAndItReadsTheDocPropFileName) {
  // A plug-in feature that names the doc-property file, as the user-interface plug-in keeps it.
  CDeviceDescription_PlugIn_bin withDocProp{qv::test::PackText(std::string(kDescription) + R"(*Feature: DocPropFileName
{
    *DefaultOption: C:\Temp\doc.ini
    *Option: C:\Temp\doc.ini
}
)")};
  // Doc-property files are taken only from the user's temporary folder.
  CreateDirectoryW(u"C:\\Temp", nullptr);
  // The temporary folder is set up before the block saves anything, so that the file name in the
  // description lies inside the folder from which such files are accepted.
  machine().SetKnob("env.TMP", "C:\\Temp");
  auto core = InstallCore(CoreKind::Unidrv);
  CDeviceModelMgr* manager = Manager(core, false, &withDocProp);
  EXPECT_EQ(manager->GetKrwInfo(), nullptr);
  ASSERT_EQ(manager->Initialize(1), S_OK);
  Qvpf::CKrwInfo* info = manager->GetKrwInfo();
  ASSERT_NE(info, nullptr);
  ASSERT_EQ(manager->Initialize(0), S_OK);
  EXPECT_EQ(manager->GetKrwInfo(), info) << "made at the first build only";

  // The block reaches the file the model names.
  Qvpf::IKrwSettingReader* reader = manager;
  std::u16string file;
  ASSERT_EQ(reader->GetCurrentOptionW("DocPropFileName", file), S_OK);
  EXPECT_EQ(file, u"C:\\Temp\\doc.ini");
  const BYTE bytes[] = {9, 8, 7};
  info->SetData(bytes, sizeof bytes);
  ASSERT_TRUE(info->Save(nullptr, Qvpf::kKrwMediumDocProp));
  // A second block with no data of its own reads through the same manager. Getting 9, 8, 7 back
  // shows that the bytes went through the file and were not just remembered by the first block.
  Qvpf::CKrwInfo other(manager);
  ASSERT_TRUE(other.Load(nullptr, Qvpf::kKrwMediumDocPropLoad));
  EXPECT_EQ(other.GetData(), std::vector<BYTE>(bytes, bytes + 3));

  // A build that fails makes no block.
  CDeviceModelMgr bare;
  bare.SetDescription(&description_);
  EXPECT_EQ(bare.Initialize(1), E_FAIL);
  EXPECT_EQ(bare.GetKrwInfo(), nullptr);
}

}  // namespace
