/*
 * Tests the settings whose current option, default or raw data is worked out at run time from
 * other settings, the locale, the registry, a pre-configuration or a COM class. The fixture's Open
 * installs a printer for the chosen core if needed and builds a fresh manager over a description
 * text; the tests then change settings through the manager and read the results back as options,
 * attributes, DEVMODE entries or bytes. Several defaults are computed once per feature, so the
 * locale and the pre-configuration are set before the Open that should see them. Close takes the
 * chain down again, the manager before the helper, printer, core and description it was given.
 */
#include "framework/description/model/feature_computed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/model/cst_macro_evaluator.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/printer_identity.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/devmode/paper_info.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/com/com.h"
#include "platform/coredriver/core_driver.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/win_path.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace {

using qv::coredriver::CoreDriver;
using qv::coredriver::CoreKind;
using Qvpf::CDeviceModelMgr;
using Qvpf::CFeature;

// The special features on the Unidrv core, with the settings they derive from. All live in the
// temporary store, so each manager starts from the description's defaults.
const std::string kText = R"(*DXDSpecVersion: "1.2"
*MasterUnits: (25400, 25400)
*Feature: PaperSize
{
    *GPDKeywordMap: PaperSize
    *DefaultOption: A4
    *Option: Letter
    {
        *GPDKeywordMap: LETTER
        *dmPaperSize: 1
        *DdmMap: 1
    }
    *Option: A4
    {
        *GPDKeywordMap: A4
        *dmPaperSize: 9
        *DdmMap: 9
    }
}
*Feature: CustomPageWidth
{
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 900
    *MaxValue: 2970
    *DefaultOption: 2100
}
*Feature: CustomPageLength
{
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 1480
    *MaxValue: 4320
    *DefaultOption: 2970
}
*Feature: OutputPaperSize
{
    *OEMDataType: TEMPORARY
    *DataType: CHAR(32)
    *DefaultOption: Letter
}
*Feature: SelectedOutputFormCRC
{
    *OEMDataType: TEMPORARY
    *DataType: SHORT
    *InputType: Integer
    *DefaultOption: 0
}
*Feature: PDLKind
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: PCL
    *Option: PS
    *Option: PCL
}
*Feature: pfsst_FeatureSet
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: QV
    *Option: QV
    *Option: QVX
    *Option: Other
}
*Feature: AccountingSystem
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: UseTool
    *Option: None
    *Option: UseTool
    *Option: Standard
}
*Feature: WarningDisplaying
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Show
    *Option: Show
    *Option: NotShow
}
*Feature: FunctionSettings
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: FS_Default
    *Option: FS_Default
}
*Feature: Stacker
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: False
    *Option: False
    *Option: True
}
*Feature: OffsetStacking
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: None
    *Option: None
    *Option: Job
}
*Feature: PunchHoleInMenu
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: None
    *Option: None
    *Option: 2Hole
}
*Feature: StapleInMenu
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Off
    *Option: Off
    *Option: On
}
*Feature: FoldingType
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: None
    *Option: None
    *Option: BiFoldAndStapleMultiple
    *Option: BiFoldSingleInside
    *Option: BiFoldSingleOutside
    *Option: BiFoldMutiple
    *Option: BiFoldMultiple
    *Option: CTriFoldSingleInside
    *Option: CTriFoldSingleOutside
    *Option: ZTriFoldSingleInside
    *Option: ZTriFoldSingleOutside
}
*Feature: AddFrontCover
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Off
    *Option: Off
    *Option: On
}
*Feature: FrontCoverTray
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Tray1
    *Option: Tray1
    *Option: Interposer
}
*Feature: AddBackCover
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Off
    *Option: Off
    *Option: On
}
*Feature: BackCoverTray
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Tray1
    *Option: Tray1
    *Option: Interposer
}
*Feature: InsertSeparators
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: False
    *Option: False
    *Option: True
}
*Feature: SeparatorTray
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Tray1
    *Option: Tray1
    *Option: Interposer
}
*Feature: TrueTypeFont
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: UsePrinterFont
    *Option: UseTrueTypeFont
    *Option: UseTrueTypeFontReplacePrinterFont
    *Option: UsePrinterFont
}
*Feature: TTOption
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Outline
    *Option: Bitmap
    *Option: SubDev
    *Option: Outline
}
*Feature: ApplicationZoom
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: On
    *Option: On
    *Option: Off
}
*Feature: SpecifyZoomValue
{
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *DefaultOption: 100
}
*Feature: IndependentScaling
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: On
    *Option: Off
    *Option: On
}
*Feature: ColorSwitch
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Color
    *Option: Color
    *Option: Mono
}
*Feature: OutputColor
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Color
    *Option: Color
    *Option: Gray
}
*Feature: wmPreviewInColor
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: On
    *Option: On
    *Option: Off
}
*Feature: Units
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Inches
    *Option: Millimeter
    *Option: Inches
}
*Feature: RegionalPaperSetting
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Inch
    *Option: Legal13
    *Option: Mm
    *Option: Kai
    *Option: Legal
    *Option: Inch
}
*Feature: SwitchPaperSize
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: GCO
    *Option: Taiwan
    *Option: GCO
}
*Feature: MarginShiftPosition
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: NoShift
    *Option: NoShift
    *Option: Portrait_Left
}
*Feature: DefaultSource
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Auto
    *Option: Auto
    *Option: Tray1
}
*Feature: SpecialPagesSummary
{
    *OEMDataType: TEMPORARY
    *DataType: BYTE(8283)
}
*Feature: wmLogfont
{
    *OEMDataType: TEMPORARY
    *DataType: CHAR(200)
    *InputType: Text
    *DefaultOption: 0
}
*Feature: FormFolder
{
    *OEMDataType: TEMPORARY
    *DataType: CHAR(260)
    *InputType: Text
}
)";

// On PScript5: the plug-in's paper source, each option standing for a slot of the core's
// "InputSlot" (Auto, Tray1, Tray2, ManualFeed). Two options stand for "Tray2"; none for "Auto".
const std::string kInputBinText = R"(*DXDSpecVersion: "1.2"
*Feature: InputBin
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Tray1
    *Option: Tray1 { *PPDKeywordMap: Tray1 }
    *Option: HCFTray2 { *PPDKeywordMap: Tray2 }
    *Option: Tray2 { *PPDKeywordMap: Tray2 }
    *Option: Bypass { *PPDKeywordMap: ManualFeed }
    *Option: Envelope
}
*Feature: TrueTypeFont
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: UsePrinterFont
    *Option: UseTrueTypeFont
    *Option: UsePrinterFont
}
*Feature: TTOption
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: Outline
    *Option: Bitmap
    *Option: SubDev
    *Option: Outline
}
*Feature: PDLKind
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: PCL
    *Option: PS
    *Option: PCL
}
)";

// Answers macro queries from a table the test fills. Open hands the same object to each manager it
// builds, and the table is looked up at the time of the query, so an entry added after Open still
// counts.
class Macros : public Qvpf::ICstMacroEvaluator {
 public:
  // The key is the full macro name with its leading "@"; the value lists the options that macro
  // yields.
  std::map<std::string, std::vector<std::string>> known;
  // Returns false for an unknown macro and leaves `options` as it was. The second argument is
  // ignored, so one entry answers for whatever context the manager passes.
  bool EvaluateMacro(const std::string& macro, const std::string&, std::vector<std::string>& options) override {
    auto it = known.find(macro);
    if (it == known.end()) return false;
    // Appends instead of assigning, so options the caller gathered earlier survive.
    options.insert(options.end(), it->second.begin(), it->second.end());
    return true;
  }
};

// --- a stand-in for the outside accounting tool's COM class ---

// Objects of the tool class. Release signals `released` once the last reference goes.
class ToolObject final : public IUnknown {
 public:
  // The count starts at zero, so whoever creates the object must take a reference before passing
  // it on. The event handle is borrowed from the factory, which closes it.
  explicit ToolObject(HANDLE released) : released_(released) {}
  // Hands out the same pointer for both interface ids, since the class has no methods beyond those
  // of IUnknown. As COM requires, success adds a reference and failure clears the out pointer.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, Qvpf::kAccountToolIid)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  // Deletes the object when the count reaches zero and signals only after that, so a waiter that
  // wakes up knows the object is gone.
  ULONG Release() override {
    const ULONG left = --refs_;
    if (left == 0) {
      // Copied to a local because the member can no longer be read after `delete this`.
      HANDLE released = released_;
      delete this;
      if (released) SetEvent(released);
    }
    // Returns the local copy for the same reason: `refs_` may already be destroyed here.
    return left;
  }

 private:
  // Atomic because the probe runs on a worker thread while the test thread watches.
  std::atomic<ULONG> refs_{0};
  HANDLE released_;
};

// Makes tool objects; with a gate, each creation first waits for the gate to open.
class ToolFactory : public IClassFactory {
 public:
  // Both events are manual-reset and start unset. Once set they stay set, so a wait that starts
  // late still succeeds, but they tell only that something happened at least once, not how often.
  ToolFactory()
      : entered_(CreateEventW(nullptr, TRUE, FALSE, nullptr)), released_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  // Tool objects keep a bare copy of `released_`, so they must be gone before the factory is
  // destroyed.
  ~ToolFactory() {
    CloseHandle(entered_);
    CloseHandle(released_);
  }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
      *ppv = this;
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  // Does not delete at zero: the fixture's unique_ptr owns the factory, and the count is kept just
  // to satisfy the interface.
  ULONG Release() override { return --refs; }
  // Counts the request, announces it, then waits at the gate. That order lets a test see that a
  // creation has begun while it is still being held back.
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    // An outer object would mean aggregation, which this class refuses with the standard COM code.
    if (outer) return CLASS_E_NOAGGREGATION;
    // Counted before the gate, so a creation that is still blocked already shows as made == 1.
    ++made;
    SetEvent(entered_);
    // There is no time limit here, so a test that sets a gate has to open it, or the worker never
    // returns.
    if (gate) WaitForSingleObject(gate, INFINITE);
    auto* object = new ToolObject(released_);
    // Holds a reference across the query: the count goes 0 to 1 here, to 2 in QueryInterface and
    // back to 1 in Release, which leaves the caller's. If the query fails, Release drops it to 0
    // and the object deletes itself.
    object->AddRef();
    const HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
  }
  // Locking has no effect, since the fixture alone decides how long the factory lives.
  HRESULT LockServer(BOOL) override { return S_OK; }
  // True once a creation was asked for.
  bool WaitEntered(DWORD ms) { return WaitForSingleObject(entered_, ms) == WAIT_OBJECT_0; }
  // True once an object made by the factory was released.
  bool WaitReleased(DWORD ms) { return WaitForSingleObject(released_, ms) == WAIT_OBJECT_0; }

  std::atomic<ULONG> refs{1};
  std::atomic<int> made{0};
  // Owned by the test and not closed here. It must be set before the probe starts; null lets
  // creations pass at once.
  HANDLE gate = nullptr;

 private:
  HANDLE entered_;
  HANDLE released_;
};

// Holds one printer handle, core, description, helper and manager at a time, together with what
// outlives a single model: the installed printers, the macro table and the registered tool class.
class SpecialFeatureTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The model manager keeps state outside its instances, so it is reset both before and after a
    // test to keep one test from colouring the next.
    Qvpf::ResetDeviceModelMgrStateForTest();
    // S_OK and not S_FALSE: the latter would mean that COM was already initialised on this thread,
    // a leftover from earlier code.
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  // The order matters. The manager goes first, then the class is revoked before its factory is
  // destroyed, because COM holds a pointer to the factory, and COM itself is shut down after that.
  // The base class ends last because the printer handle belongs to its machine.
  void TearDown() override {
    Close();
    if (cookie_) CoRevokeClassObject(cookie_);
    tool_.reset();
    CoUninitialize();
    Qvpf::ResetDeviceModelMgrStateForTest();
    MachineTest::TearDown();
  }
  // Can run repeatedly, since each pointer is cleared once released. `installed_`, `cfg_` and
  // `descriptionFolder_` are kept on purpose, so the next Open finds the same printer and folder.
  void Close() {
    if (manager_) manager_->SetCstMacroEvaluator(nullptr);
    manager_.reset();
    // Released after the manager is gone, because the manager was given this helper as a plain
    // pointer.
    if (helper_) helper_->Release();
    helper_ = nullptr;
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
    core_.reset();
    description_.reset();
  }

  // The driver folder the printers are installed from: the sample's, with `cfg` as its ".cfg"
  // pre-configuration when one is given.
  std::filesystem::path DriverFolder() {
    // With no pre-configuration the sample folder is used in place. Otherwise its files are copied
    // to a temporary folder, so that the shared build output is not changed by a test.
    if (cfg_.empty()) return SamplesBuildDir() / "driver";
    for (const auto& file : std::filesystem::directory_iterator(SamplesBuildDir() / "driver"))
      std::filesystem::copy_file(file.path(), folder_.Path() / file.path().filename());
    // Truncates, so a ".cfg" of this name copied from the sample is replaced and not extended.
    std::ofstream(folder_.Path() / "qvsample.cfg", std::ios::trunc) << cfg_;
    return folder_.Path();
  }

  // A fresh manager over `text`; the printer is installed on first use. `access` is the access the
  // printer is opened with.
  CDeviceModelMgr* Open(CoreKind kind = CoreKind::Unidrv, const std::string& text = kText,
                        DWORD access = PRINTER_ALL_ACCESS) {
    // Starting with Close lets a test call Open again in mid-test. The new manager has new feature
    // objects, which is how the tests get a once-only default computed again.
    Close();
    const std::u16string name = kind == CoreKind::Unidrv ? u"Office Uni" : u"Office PS";
    // Installation happens once per core kind, and `cfg_` is read just then. A test must therefore
    // fill `cfg_` before its first Open; a later change has to be made in the installed file
    // itself.
    if (!installed_[kind]) {
      installed_[kind] = true;
      qv::spooler::PrinterInstall install;
      install.printerName = name;
      install.driverFolder = DriverFolder();
      install.core = kind;
      EXPECT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    }
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(name.c_str()), &printer_, &defaults));
    core_ = CoreDriver::ForPrinter(name);
    // The manager receives this object as a raw pointer, so it must stay alive until the manager
    // is reset in Close.
    description_ = std::make_unique<CDeviceDescription_PlugIn_bin>(qv::test::PackText(text));
    if (!descriptionFolder_.empty()) description_->SetFolder(descriptionFolder_);
    helper_ = core_->CreateHelper();
    manager_ = std::make_unique<CDeviceModelMgr>();
    // The downcast relies on the core kind: a Unidrv core makes a helper of the Uni type and a
    // PScript5 core one of the PS type. Kind and setter must therefore stay paired.
    if (kind == CoreKind::Unidrv) manager_->SetGpdHelper(static_cast<IPrintCoreHelperUni*>(helper_));
    else manager_->SetPpdHelper(static_cast<IPrintCoreHelperPS*>(helper_));
    manager_->SetDescription(description_.get());
    manager_->SetPrinterHandle(printer_);
    // Points the manager at the core's own buffer, not at a copy, so a test that writes a field
    // through MutableCurrentDevmode changes what the manager reads next.
    manager_->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(core_->MutableCurrentDevmode().data()));
    EXPECT_EQ(manager_->Initialize(1), S_OK);
    manager_->SetCstMacroEvaluator(&macros_);
    return manager_.get();
  }

  // A failing read is reported with the feature's name and yields an empty string; the test goes
  // on, so the comparison in the caller fails as well.
  std::string Current(const char* feature) {
    std::string option;
    EXPECT_EQ(manager_->GetCurrentOption(feature, option), S_OK) << feature;
    return option;
  }
  // Returns the first value of the attribute, or an empty string when there is none. This is the
  // path on which computed defaults show, independent of any option stored since.
  std::string Default(const char* feature) {
    std::vector<std::string> values;
    EXPECT_EQ(manager_->GetFeatureAttributeValues(feature, "DefaultOption", values), S_OK) << feature;
    return values.empty() ? std::string() : values.front();
  }
  // The assertion leaves just this helper, not the calling test, so a refused write is reported
  // but the statements after the call still run.
  void Set(const char* feature, const char* option) {
    ASSERT_EQ(manager_->SetCurrentOption(feature, option), S_OK) << feature << "=" << option;
  }
  // Null means either that the feature does not exist or that it is of another class. A test that
  // expects null and needs to tell the two apart must also check that the name exists.
  template <class T>
  T* Feature(const char* name) {
    return dynamic_cast<T*>(manager_->FindFeature(name));
  }
  // Registers the tool class until the test ends.
  ToolFactory& RegisterTool() {
    tool_ = std::make_unique<ToolFactory>();
    // Multiple use keeps the registration valid after the first creation; the slow-tool test
    // creates from it twice. The cookie is what TearDown needs to revoke it.
    EXPECT_EQ(CoRegisterClassObject(Qvpf::kAccountToolClsid, tool_.get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                    &cookie_),
              S_OK);
    return *tool_;
  }

  Macros macros_;
  // Text of the ".cfg" file; empty means the sample folder is installed as it is.
  std::string cfg_;
  qv::test::TempDir folder_;
  // Indexing with a kind not seen yet inserts false, so no set-up is needed for either core.
  std::map<CoreKind, bool> installed_;
  std::unique_ptr<CDeviceModelMgr> manager_;
  std::shared_ptr<CoreDriver> core_;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  IPrintCoreHelper* helper_ = nullptr;
  HANDLE printer_ = nullptr;
  // Zero stands for no registration, and TearDown then skips the revoke.
  DWORD cookie_ = 0;
  std::unique_ptr<ToolFactory> tool_;
  // When empty, the description is given no folder, and the resource library it names cannot be
  // found through it.
  std::u16string descriptionFolder_;
};

// Checks the class of each object the manager built, by dynamic cast. The same feature name can
// give another class on another core, so both cores are opened.
TEST_F(SpecialFeatureTest, TheFactoryMakesEachSpecialClassTrueTypeFontOnlyOnUnidrv) {
  Open();
  EXPECT_NE(Feature<Qvpf::CFeature_AccountingSystem>("AccountingSystem"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_WarningDisplaying>("WarningDisplaying"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_FunctionSettings>("FunctionSettings"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_TrueTypeFont>("TrueTypeFont"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_TrueTypeFont>("TTOption"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_SpecifyZoomValue>("SpecifyZoomValue"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_IndependentScaling>("IndependentScaling"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_PreviewInColor>("wmPreviewInColor"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_Units>("Units"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_RegionalPaperSetting>("RegionalPaperSetting"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_SwitchPaperSize>("SwitchPaperSize"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_MarginShiftPosition>("MarginShiftPosition"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_DefaultSource>("DefaultSource"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_SpecialPageSummary>("SpecialPagesSummary"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_LogFont>("wmLogfont"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_FormFolder>("FormFolder"), nullptr);
  // The derived-from settings stay plain plug-in features.
  EXPECT_EQ(Feature<Qvpf::CFeature_FunctionSettings>("Stacker"), nullptr);

  Open(CoreKind::PostScript, kInputBinText);
  EXPECT_NE(Feature<Qvpf::CFeature_InputBin>("InputBin"), nullptr);
  // The null cast alone could also mean a missing feature; the next line shows that it exists as
  // an ordinary one.
  EXPECT_EQ(Feature<Qvpf::CFeature_TrueTypeFont>("TrueTypeFont"), nullptr);
  EXPECT_NE(Feature<CFeature>("TrueTypeFont"), nullptr);
  EXPECT_NE(Feature<Qvpf::CFeature_TrueTypeFont>("TTOption"), nullptr);
}

// The accounting default: "Standard" unless the feature set is exactly "QV" and the tool's class
// can be created; the tool is asked only for "QV", and only once per feature.
TEST_F(SpecialFeatureTest, AccountingDefaultFollowsTheFeatureSetAndTheTool) {
  ToolFactory& factory = RegisterTool();
  Open();
  auto* accounting = Feature<Qvpf::CFeature_AccountingSystem>("AccountingSystem");
  ASSERT_NE(accounting, nullptr);
  // The sets other than "QV" come first, while the probe count is still zero. After a probe the
  // counts below could not show that these sets do not ask the tool.
  for (const char* set : {"QVX", "Other"}) {
    Set("pfsst_FeatureSet", set);
    EXPECT_EQ(Default("AccountingSystem"), "Standard") << set;
  }
  EXPECT_EQ(accounting->ProbeCount(), 0);
  EXPECT_EQ(factory.made, 0);

  Set("pfsst_FeatureSet", "QV");
  // Asked twice: the second answer comes from the remembered result, so the probe count and the
  // factory's count both stay at 1.
  EXPECT_EQ(Default("AccountingSystem"), "UseTool");
  EXPECT_EQ(Default("AccountingSystem"), "UseTool");
  EXPECT_EQ(accounting->ProbeCount(), 1);
  EXPECT_EQ(factory.made, 1);
  EXPECT_TRUE(factory.WaitReleased(5000)) << "the probe releases what it made";
  // The answer's size counts the NUL of "Standard".
  Set("pfsst_FeatureSet", "Other");
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  // The remembered positive answer does not outlive the feature set: with "Other" the default is
  // "Standard" again although the tool was found.
  ASSERT_EQ(manager_->GetFeatureAttribute("AccountingSystem", "DefaultOption", &type, &data, &size), S_OK);
  EXPECT_EQ(size, 9u);
  EXPECT_STREQ(reinterpret_cast<const char*>(data), "Standard");
  // Other attributes are the description's.
  std::vector<std::string> input;
  // The attribute name is given here with its star and colon, while other calls pass it bare; the
  // manager accepts both spellings.
  ASSERT_EQ(manager_->GetFeatureAttributeValues("AccountingSystem", "*InputType:", input), S_OK);
  EXPECT_EQ(input, std::vector<std::string>{"PickOne"});
}

// No class is registered, so creation fails. The failed probe still counts as the one probe of
// this feature, and the free function gives the same answer when asked directly.
TEST_F(SpecialFeatureTest, AMissingToolGivesStandard) {
  Open();
  EXPECT_EQ(Default("AccountingSystem"), "Standard");
  EXPECT_EQ(Feature<Qvpf::CFeature_AccountingSystem>("AccountingSystem")->ProbeCount(), 1);
  EXPECT_FALSE(Qvpf::IsAccountToolAvailable(1000));
}

// A tool that does not answer in time counts as missing; its late answer changes nothing.
TEST_F(SpecialFeatureTest, ASlowToolTimesOutAndCountsAsMissing) {
  ToolFactory& factory = RegisterTool();
  // Starts closed, so the worker's creation hangs until the test opens it.
  factory.gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Open();
  auto* accounting = Feature<Qvpf::CFeature_AccountingSystem>("AccountingSystem");
  // Must come before the first read of the default, because that read runs the only probe this
  // feature makes.
  accounting->SetProbeWaitMs(50);
  EXPECT_EQ(Default("AccountingSystem"), "Standard");
  // The worker cannot finish before the gate opens, so the answer came from the time-out path. It
  // reaches the creation (on a busy machine perhaps only after the caller gave up) and waits there.
  ASSERT_TRUE(factory.WaitEntered(5000));
  EXPECT_EQ(factory.made, 1);
  // A zero wait just looks at the event: the worker is held at the gate, so no object has been
  // made, let alone released.
  EXPECT_FALSE(factory.WaitReleased(0));
  SetEvent(factory.gate);
  ASSERT_TRUE(factory.WaitReleased(5000));
  // The tool has answered by now, yet the time-out's result is kept and no second probe is made.
  EXPECT_EQ(Default("AccountingSystem"), "Standard");
  EXPECT_EQ(accounting->ProbeCount(), 1);
  // Without the gate the same class answers in time.
  ResetEvent(factory.gate);
  CloseHandle(factory.gate);
  // Cleared so that the next creation does not wait on a closed handle. The first worker is past
  // the gate already, since its object's release was awaited above.
  factory.gate = nullptr;
  // Shows that the class itself works, so the earlier "Standard" was due to the delay alone.
  EXPECT_TRUE(Qvpf::IsAccountToolAvailable(5000));
  Sleep(20);  // lets the workers leave CoUninitialize before the class goes
}

// The do-not-show-again mirror: the per-user value named by the printer's identity.
TEST_F(SpecialFeatureTest, WarningDisplayingMirrorsTheUsersDoNotShowAgainAnswer) {
  Open();
  std::u16string identity;
  ASSERT_TRUE(Qvpf::GetPrinterIdentity(printer_, &identity));
  // Values under this key are named by the printer's identity; the same name with "IsInitialized"
  // appended marks that a choice has been mirrored.
  CCurrentUserRegAccess shell(Qvpf::CFeature_WarningDisplaying::kShellKey);
  // Nothing mirrored yet: the stored value, here the default.
  EXPECT_EQ(Current("WarningDisplaying"), "Show");

  // Without the printer's per-user key the registry is left alone; the stores keep the choice.
  std::u16string printerKey;
  ASSERT_TRUE(Qvpf::GetPerUserPrinterKeyPath(printer_, printerKey));
  // A precondition of the next step: if the printer's own key already existed, the write below
  // would be mirrored and the check for an untouched registry would be meaningless.
  ASSERT_FALSE(CCurrentUserRegAccess(printerKey).KeyExists());
  Set("WarningDisplaying", "NotShow");
  std::u16string text;
  EXPECT_FALSE(shell.QueryStringValue(identity, text));
  EXPECT_FALSE(shell.QueryStringValue(identity + u"IsInitialized", text));
  EXPECT_EQ(Current("WarningDisplaying"), "NotShow");

  // From here on the per-user key exists, so the same write that left no trace above now reaches
  // the registry.
  ASSERT_TRUE(Qvpf::EnsurePerUserPrinterKey(printerKey, printer_));
  Set("WarningDisplaying", "NotShow");
  // "NotShow" is mirrored as "no". "Show" has no text of its own: writing it deletes the value, as
  // the check further down expects.
  ASSERT_TRUE(shell.QueryStringValue(identity, text));
  EXPECT_EQ(text, u"no");
  ASSERT_TRUE(shell.QueryStringValue(identity + u"IsInitialized", text));
  EXPECT_EQ(text, u"On");
  Set("WarningDisplaying", "Show");
  EXPECT_FALSE(shell.QueryStringValue(identity, text));
  EXPECT_EQ(Current("WarningDisplaying"), "Show");

  // A tick in a message box's check box writes the value; the feature reads it and stores it.
  ASSERT_TRUE(shell.SetStringValue(identity, u"no"));
  // The stores still hold "Show" from the write before, so "NotShow" proves that the registry
  // value is looked at first.
  EXPECT_EQ(Current("WarningDisplaying"), "NotShow");
  // The DEVMODE forms are the same operations and leave the DEVMODE alone.
  std::vector<BYTE> devmode = core_->DefaultDevmode();
  // A copy to compare with at the end: both the read and the write go to the registry and must not
  // change a single byte of the buffer.
  const std::vector<BYTE> before = devmode;
  LPCSTR option = nullptr;
  ASSERT_EQ(manager_->GetOptionFromDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()),
                                           static_cast<DWORD>(devmode.size()), "WarningDisplaying", &option),
            S_OK);
  EXPECT_STREQ(option, "NotShow");
  ASSERT_EQ(manager_->SetOptionInDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()),
                                         static_cast<DWORD>(devmode.size()), "WarningDisplaying", "Show"),
            S_OK);
  EXPECT_FALSE(shell.QueryStringValue(identity, text));
  EXPECT_EQ(devmode, before);
}

TEST_F(SpecialFeatureTest, WarningDisplayingWithoutAPrinterIdentityFails) {
  // Opened for use only, the printer cannot store an identity.
  Open(CoreKind::Unidrv, kText, PRINTER_ACCESS_USE);
  std::u16string identity;
  ASSERT_FALSE(Qvpf::GetPrinterIdentity(printer_, &identity));
  CFeature* feature = manager_->FindFeature("WarningDisplaying");
  LPCSTR option = nullptr;
  DWORD result = 0;
  // Called on the feature itself, so the checked codes are its own. Without an identity there is
  // no value name to read or write, and both directions fail instead of falling back to the stored
  // option.
  EXPECT_EQ(feature->ReadCurrentOption(&option), E_FAIL);
  EXPECT_EQ(feature->WriteCurrentOption("NotShow", &result), E_FAIL);
  // E_INVALIDARG and not E_FAIL, although the identity is missing here too: the null pointer is
  // checked before the identity.
  EXPECT_EQ(feature->ReadCurrentOption(nullptr), E_INVALIDARG);
}

// Derives one summary from many finishing settings by an ordered list of tests. Rows with two
// matching settings pin the order: staple with "BiFoldAndStapleMultiple" gives FS_Staple, not
// FS_SaddleStaple, and a Z fold with an interposer cover gives FS_ZFold. An interposer tray counts
// only while its cover or separator switch is on.
TEST_F(SpecialFeatureTest, FunctionSettingsSummarisesFinishingFirstTestWins) {
  // `settings` are applied in order on top of the description's defaults; an empty list checks the
  // defaults themselves.
  struct Case {
    std::vector<std::pair<const char*, const char*>> settings;
    const char* summary;
  };
  const Case cases[] = {
      {{}, "FS_Default"},
      {{{"Stacker", "True"}, {"StapleInMenu", "On"}}, "FS_HCStacker"},
      {{{"OffsetStacking", "Job"}, {"PunchHoleInMenu", "2Hole"}}, "FS_Punch_Offset"},
      {{{"OffsetStacking", "Job"}, {"StapleInMenu", "On"}}, "FS_Offset"},
      {{{"PunchHoleInMenu", "2Hole"}, {"StapleInMenu", "On"}}, "FS_Punch"},
      {{{"StapleInMenu", "On"}, {"FoldingType", "BiFoldAndStapleMultiple"}}, "FS_Staple"},
      {{{"FoldingType", "BiFoldAndStapleMultiple"}}, "FS_SaddleStaple"},
      {{{"FoldingType", "BiFoldSingleInside"}}, "FS_BiFold"},
      {{{"FoldingType", "BiFoldSingleOutside"}}, "FS_BiFold"},
      {{{"FoldingType", "BiFoldMutiple"}}, "FS_BiFold"},
      {{{"FoldingType", "BiFoldMultiple"}}, "FS_Default"},  // only the spelling the device uses
      {{{"FoldingType", "CTriFoldSingleOutside"}}, "FS_CFold"},
      {{{"FoldingType", "ZTriFoldSingleInside"}}, "FS_ZFold"},
      {{{"FoldingType", "ZTriFoldSingleInside"}, {"AddFrontCover", "On"}, {"FrontCoverTray", "Interposer"}},
       "FS_ZFold"},
      {{{"AddFrontCover", "On"}, {"FrontCoverTray", "Interposer"}}, "FS_Interposer"},
      {{{"AddFrontCover", "Off"}, {"FrontCoverTray", "Interposer"}}, "FS_Default"},
      {{{"AddBackCover", "On"}, {"BackCoverTray", "Interposer"}}, "FS_Interposer"},
      {{{"InsertSeparators", "True"}, {"SeparatorTray", "Interposer"}}, "FS_Interposer"},
      {{{"InsertSeparators", "True"}, {"SeparatorTray", "Tray1"}}, "FS_Default"},
  };
  for (const Case& c : cases) {
    // A fresh model per row. Without it "Stacker=True" from the second row would stay set and make
    // all later rows answer FS_HCStacker.
    Open();
    std::string label;
    for (const auto& [feature, option] : c.settings) {
      Set(feature, option);
      label += std::string(feature) + "=" + option + " ";
    }
    EXPECT_EQ(Current("FunctionSettings"), c.summary) << label;
  }
  // A feature that cannot be read fails its test: without "Stacker" the first test does not hold.
  std::string text = kText;
  // Renames the feature in the description, so the name the summary looks for no longer exists.
  // The summary must then go on to its remaining tests and end at the default, not return an
  // error.
  text.replace(text.find("*Feature: Stacker"), std::strlen("*Feature: Stacker"), "*Feature: StackerGone");
  Open(CoreKind::Unidrv, text);
  EXPECT_EQ(Current("FunctionSettings"), "FS_Default");
}

// The two features make the same choice under different names: "UseTrueTypeFont" goes with
// "Bitmap", and "UseTrueTypeFontReplacePrinterFont" with "SubDev". The country decides between the
// pairs, but only while PDLKind is "PCL", which is the default in both descriptions.
TEST_F(SpecialFeatureTest, TrueTypeDefaultsByLocaleAndPreConfigurationWhilePcl) {
  struct Case {
    const char* country;
    const char* trueType;
    const char* ttOption;
  };
  const Case cases[] = {
      {"7", "UseTrueTypeFont", "Bitmap"},
      {"30", "UseTrueTypeFont", "Bitmap"},
      {"359", "UseTrueTypeFont", "Bitmap"},
      {"1", "UseTrueTypeFontReplacePrinterFont", "SubDev"},
      {"49", "UseTrueTypeFontReplacePrinterFont", "SubDev"},
  };
  for (const Case& c : cases) {
    // Set before Open, because the first read of the default keeps its result for the life of the
    // feature.
    machine().SetKnob("locale.LOCALE_ICOUNTRY", c.country);
    Open();
    EXPECT_EQ(Default("TrueTypeFont"), c.trueType) << c.country;
    EXPECT_EQ(Default("TTOption"), c.ttOption) << c.country;
  }
  // Computed once per feature: a later change of country is not seen.
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "1");
  // The current model was built and read under "49", which gives "SubDev" just as "1" does. The
  // telling change is the next one: "7" would give "Bitmap" if the country were read again.
  EXPECT_EQ(Default("TTOption"), "SubDev");
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "7");
  EXPECT_EQ(Default("TTOption"), "SubDev");
  // Any other page-description language: the description's default.
  Set("PDLKind", "PS");
  // The language is checked on each call, unlike the country. The same feature objects that had
  // kept a locale result now give the description's own default.
  EXPECT_EQ(Default("TrueTypeFont"), "UsePrinterFont");
  EXPECT_EQ(Default("TTOption"), "Outline");

  // "TTOption" on PScript5 too; "TrueTypeFont" there is a plain feature.
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "30");
  Open(CoreKind::PostScript, kInputBinText);
  EXPECT_EQ(Default("TTOption"), "Bitmap");
  EXPECT_EQ(Default("TrueTypeFont"), "UsePrinterFont");
}

TEST_F(SpecialFeatureTest, PreConfigurationDefaultsComeBeforeTheLocale) {
  // Filled before the first Open, since the file is written when the printer is installed. Country
  // "49" would give the "Replace" and "SubDev" pair, so the other pair can come only from the
  // file.
  cfg_ =
      "[DEFAULT]\nFont_subst.enforced=2\nFont_subst.default=1\nPaper_Setting.enforced=2\n"
      "IndependentScaling.display=show\n";
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "49");
  Open();
  EXPECT_EQ(Default("TrueTypeFont"), "UseTrueTypeFont");  // "default" before "enforced"
  EXPECT_EQ(Default("TTOption"), "Bitmap");  // the same choice in its own names; the country says "SubDev"
  EXPECT_EQ(Default("RegionalPaperSetting"), "Kai");      // "enforced" when no "default"
  EXPECT_EQ(Default("SwitchPaperSize"), Qvpf::GetRegionalKaiType());  // by the country
  // Shown by the administrator, the stored value reads as usual.
  EXPECT_EQ(Current("IndependentScaling"), "On");
  // With the scaling shown, a written option is read back. The tests further down check the
  // opposite case, where the same write succeeds but "Off" is read.
  Set("IndependentScaling", "Off");
  EXPECT_EQ(Current("IndependentScaling"), "Off");
}

TEST_F(SpecialFeatureTest, RegionalDefaultsFollowTheCountryOnce) {
  struct Case {
    const char* country;
    std::string paper, kai;
  };
  // The blanks are filled from the product's own table, so a change of that table does not break
  // this test. "999" is expected to have no row and keeps the fallback given here, "Legal13" and
  // "Taiwan".
  std::vector<Case> cases = {{"1", "", ""}, {"81", "", ""}, {"886", "", ""}, {"999", "Legal13", "Taiwan"}};
  for (Case& c : cases) {
    // Null for a country without a row; the expectation written in the case then stands.
    const Qvpf::RegionalPaperRow* row = Qvpf::FindRegionalPaperRow(static_cast<DWORD>(std::stoul(c.country)));
    if (row) {
      c.paper = row->paperFamily;
      c.kai = row->kaiType;
    }
    machine().SetKnob("locale.LOCALE_ICOUNTRY", c.country);
    Open();
    EXPECT_EQ(Default("RegionalPaperSetting"), c.paper) << c.country;
    EXPECT_EQ(Default("SwitchPaperSize"), c.kai) << c.country;
  }
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "1");
  // The last model was read under "999", and no new one has been opened since the country changed,
  // so the earlier answer must still hold.
  EXPECT_EQ(Default("RegionalPaperSetting"), cases.back().paper);
}

// The description says "Inches", so "Millimeter" can only come from the locale. The second read,
// after the knob has changed, still gives the first answer, and a new model picks up the change.
TEST_F(SpecialFeatureTest, UnitsFollowTheMeasurementSystemOnce) {
  machine().SetKnob("locale.LOCALE_IMEASURE", "0");
  Open();
  EXPECT_EQ(Default("Units"), "Millimeter");
  machine().SetKnob("locale.LOCALE_IMEASURE", "1");
  EXPECT_EQ(Default("Units"), "Millimeter");
  Open();
  EXPECT_EQ(Default("Units"), "Inches");
}

// Unlike the locale defaults this one is not remembered, so a single Open serves all four rows.
// The answer is "On" only if both settings are "Color"; "Color" with "Gray" already turns it off.
TEST_F(SpecialFeatureTest, PreviewInColorDefaultFollowsTheColourSettingsOnEveryCall) {
  struct Case {
    const char* colorSwitch;
    const char* outputColor;
    const char* preview;
  };
  const Case cases[] = {
      {"Color", "Color", "On"},
      {"Color", "Gray", "Off"},
      {"Mono", "Color", "Off"},
      {"Mono", "Gray", "Off"},
  };
  Open();
  for (const Case& c : cases) {
    Set("ColorSwitch", c.colorSwitch);
    Set("OutputColor", c.outputColor);
    EXPECT_EQ(Default("wmPreviewInColor"), c.preview) << c.colorSwitch << "/" << c.outputColor;
  }
}

TEST_F(SpecialFeatureTest, ZoomIsTheFitZoomWhileApplicationZoomIsOff) {
  Open();
  // The output paper stays at its default, "Letter". That sheet is shorter than A4, about 279 mm
  // against 297 mm, so fitting one onto the other has to shrink the page.
  Set("PaperSize", "A4");
  EXPECT_EQ(Current("SpecifyZoomValue"), "100");  // "On": the stored value
  Set("SpecifyZoomValue", "150");
  EXPECT_EQ(Current("SpecifyZoomValue"), "150");
  Set("ApplicationZoom", "Off");
  const int fit = Qvpf::CalcFitPaperZoomPercent(manager_.get(), "A4", "Letter");
  // Keeps the fit zoom apart from the other values in play: were it 100 or 150, the comparison
  // below could not tell a computed zoom from a stored one.
  ASSERT_GT(fit, 0);
  ASSERT_LT(fit, 100);
  EXPECT_EQ(Current("SpecifyZoomValue"), std::to_string(fit));
  std::vector<BYTE> devmode = core_->DefaultDevmode();
  LPCSTR option = nullptr;
  ASSERT_EQ(manager_->GetOptionFromDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()),
                                           static_cast<DWORD>(devmode.size()), "SpecifyZoomValue", &option),
            S_OK);
  // The DEVMODE form gives the computed zoom as well, although this buffer is a fresh default that
  // had no zoom written to it.
  EXPECT_EQ(std::string(option), std::to_string(fit));
  // The same paper on both sides; the stored value is not touched.
  Set("OutputPaperSize", "A4");
  EXPECT_EQ(Current("SpecifyZoomValue"),
            std::to_string(Qvpf::CalcFitPaperZoomPercent(manager_.get(), "A4", "A4")));
  Set("ApplicationZoom", "On");
  // The 150 written before is back, so the fit zoom is worked out on reading and does not
  // overwrite the stored value.
  EXPECT_EQ(Current("SpecifyZoomValue"), "150");
}

TEST_F(SpecialFeatureTest, IndependentScalingWithoutPreConfigurationReadsOff) {
  cfg_ = "[DEFAULT]\nDuplex.default=duplex_long\n";  // a pre-configuration that does not show the scaling
  Open();
  EXPECT_EQ(Current("IndependentScaling"), "Off");  // the description says "On"
  // The write is accepted and reports S_OK, yet the next read still says "Off": the
  // pre-configuration masks the stored option on reading, it does not refuse the write.
  Set("IndependentScaling", "On");
  EXPECT_EQ(Current("IndependentScaling"), "Off");
  std::vector<BYTE> devmode = core_->DefaultDevmode();
  LPCSTR option = nullptr;
  ASSERT_EQ(manager_->GetOptionFromDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()),
                                           static_cast<DWORD>(devmode.size()), "IndependentScaling", &option),
            S_OK);
  EXPECT_STREQ(option, "Off");
}

// The pre-configuration is read once per model: an administrator's edit shows in the next one.
TEST_F(SpecialFeatureTest, IndependentScalingFollowsAnEditedPreConfigurationInTheNextModel) {
  cfg_ = "[DEFAULT]\nIndependentScaling.display=show\n";
  Open();
  Set("IndependentScaling", "On");
  EXPECT_EQ(Current("IndependentScaling"), "On");
  // Looks up the ".cfg" among the installed driver files. Changing `cfg_` would do nothing by now,
  // since the printer has already been installed from it.
  const auto cfg = qv::HostPathFromWindows(Qvpf::FindDriverFileByExtension(printer_, u".cfg"));
  ASSERT_TRUE(cfg);
  std::ofstream(*cfg, std::ios::trunc) << "[DEFAULT]\nIndependentScaling.display=hide\n";
  // A new model is needed for the edit to show, and the printer is not reinstalled, so the edited
  // file stays in place.
  Open();
  EXPECT_EQ(Current("IndependentScaling"), "Off");
  std::ofstream(*cfg, std::ios::trunc) << "[DEFAULT]\nIndependentScaling.display=show\n";
  Open();
  // The feature lives in the temporary store, which starts afresh with each manager, so the option
  // is written again instead of relying on the earlier write.
  Set("IndependentScaling", "On");
  EXPECT_EQ(Current("IndependentScaling"), "On");
}

TEST_F(SpecialFeatureTest, DefaultSourceReadsFormSourceFromTheDevmode) {
  Open();
  // This is the very buffer the manager uses as its public DEVMODE, so assigning a field here
  // changes the current option without any call to the manager.
  auto* devmode = reinterpret_cast<DEVMODEW*>(core_->MutableCurrentDevmode().data());
  const DWORD size = static_cast<DWORD>(core_->MutableCurrentDevmode().size());
  devmode->dmDefaultSource = DMBIN_FORMSOURCE;
  // Computed from the DEVMODE field: "FormSource" is not among the options the description lists
  // for this feature.
  EXPECT_EQ(Current("DefaultSource"), "FormSource");
  LPCSTR option = nullptr;
  ASSERT_EQ(manager_->GetOptionFromDevmode(devmode, size, "DefaultSource", &option), S_OK);
  EXPECT_STREQ(option, "FormSource");
  // A DEVMODE too short to hold the field is not read there.
  ASSERT_EQ(manager_->GetOptionFromDevmode(devmode, offsetof(DEVMODEW, dmDefaultSource) + 1, "DefaultSource", &option),
            S_OK);
  // The given size ends one byte into the two-byte field. The buffer still holds DMBIN_FORMSOURCE,
  // so "Auto" shows that the size is respected and the stored option is used.
  EXPECT_STREQ(option, "Auto");
  // A source other than DMBIN_FORMSOURCE does not affect the answer, which is the stored option:
  // first the default, then the written "Tray1".
  devmode->dmDefaultSource = 7;
  EXPECT_EQ(Current("DefaultSource"), "Auto");
  Set("DefaultSource", "Tray1");
  EXPECT_EQ(Current("DefaultSource"), "Tray1");
}

TEST_F(SpecialFeatureTest, MarginShiftIsNotHeldByACustomisationLock) {
  // Two features with the same customisation lock. "Other" is the control: it shows that the lock
  // is in force, so that the accepted write to MarginShiftPosition means something.
  const std::string text =
      "*PDCTID: \"QVC4500X\"\n"
      "*Feature: MarginShiftPosition\n{\n    *OEMDataType: TEMPORARY\n    *InputType: PickOne\n"
      "    *CustomizeFlag: NotChange\n    *CustomizedDefault: \"NoShift\"\n    *DefaultOption: NoShift\n"
      "    *Option: NoShift\n    *Option: Portrait_Left\n}\n"
      "*Feature: Other\n{\n    *OEMDataType: TEMPORARY\n    *InputType: PickOne\n"
      "    *CustomizeFlag: NotChange\n    *CustomizedDefault: \"A\"\n    *DefaultOption: A\n"
      "    *Option: A\n    *Option: B\n}\n";
  Open(CoreKind::Unidrv, text);
  ASSERT_TRUE(manager_->FindFeature("MarginShiftPosition")->IsLocked());
  DWORD result = 0;
  // 1 is S_FALSE, which counts as success for SUCCEEDED, so a refused write has to be told by its
  // exact value.
  EXPECT_EQ(manager_->SetCurrentOptionA("Other", "B", &result), 1);  // a plain locked feature
  EXPECT_EQ(manager_->SetCurrentOptionA("MarginShiftPosition", "Portrait_Left", &result), S_OK);
  EXPECT_EQ(Current("MarginShiftPosition"), "Portrait_Left");
  // The DEVMODE forms are still held.
  std::vector<BYTE> devmode = core_->DefaultDevmode();
  // Calls the feature directly, so the code checked is the feature's own. It answers 1 here,
  // although the plain write just above was let through.
  EXPECT_EQ(manager_->FindFeature("MarginShiftPosition")
                ->SetOptionInDevmode(reinterpret_cast<DEVMODEW*>(devmode.data()), static_cast<DWORD>(devmode.size()),
                                     FALSE, nullptr, 0, nullptr, nullptr),
            1);
}

// The size is taken from the number in "BYTE(n)" when that is a whole number from 1 to 65535. A
// missing, zero, malformed or larger number gives 8283: "BYTE(65535)" is used as it stands, while
// "BYTE(65536)" falls back.
TEST_F(SpecialFeatureTest, SpecialPagesBlobSizeComesFromTheDataType) {
  struct Case {
    const char* dataType;
    DWORD size;
  };
  const Case cases[] = {
      {"BYTE(100)", 100}, {"BYTE", 8283},   {"BYTE(0)", 8283},      {"BYTE(12x)", 8283},
      {"BYTE(65535)", 65535}, {"BYTE(65536)", 8283}, {"BYTE(99999999999)", 8283},
  };
  for (const Case& c : cases) {
    std::string text = kText;
    // Swaps the type in the description text before it is packed, so the size is read through the
    // same path as in a real description.
    text.replace(text.find("BYTE(8283)"), std::strlen("BYTE(8283)"), c.dataType);
    Open(CoreKind::Unidrv, text);
    auto* summary = Feature<Qvpf::CFeature_SpecialPageSummary>("SpecialPagesSummary");
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->BlobSize(), c.size) << c.dataType;
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    ASSERT_EQ(manager_->GetFeatureAttribute("SpecialPagesSummary", "DefaultOption", &type, &data, &size), S_OK);
    // The default is a block of zeros of that same size, so the size derived from the type also
    // decides how much a caller receives. It is asserted because the loop over the bytes below
    // relies on it.
    ASSERT_EQ(size, c.size);
    EXPECT_TRUE(std::all_of(data, data + size, [](BYTE b) { return b == 0; })) << c.dataType;
  }
}

// Without a resource library the default font has character set 0 and no face name.
TEST_F(SpecialFeatureTest, LogFontWithoutResourceStringsHasCharSetZeroAndNoFace) {
  Open();
  auto* font = Feature<Qvpf::CFeature_LogFont>("wmLogfont");
  ASSERT_NE(font, nullptr);
  const LOGFONTW& standard = font->DefaultFont();
  EXPECT_EQ(standard.lfHeight, 72);
  EXPECT_EQ(standard.lfWeight, 400);
  EXPECT_EQ(standard.lfQuality, 2);
  EXPECT_EQ(standard.lfCharSet, 0);
  EXPECT_EQ(standard.lfFaceName[0], 0);
  // The text is the structure in hexadecimal, two digits a byte. LOGFONTW has five LONGs (20
  // bytes), eight single bytes and 32 two-byte characters (64), which makes 92 bytes and 184
  // digits.
  EXPECT_EQ(font->DefaultFontText().size(), 184u);
  EXPECT_EQ(font->DefaultFontText(), Qvpf::BytesToHexA(&standard, sizeof(standard)));
}

// The font value is exactly 92 bytes: an all-zero one stands for the default font; any other size
// is refused without touching the buffer or the stores.
TEST_F(SpecialFeatureTest, LogFontDataIsNinetyTwoBytesAndZeroMeansTheDefault) {
  Open();
  auto* font = Feature<Qvpf::CFeature_LogFont>("wmLogfont");
  const LOGFONTW standard = font->DefaultFont();
  const std::string standardText = font->DefaultFontText();

  // Option texts: only zeros, or nothing, stand for the default font in both directions.
  for (const char* zero : {"", "0", "0000"}) {
    // The write succeeds for each of these and the read gives the full 184-digit text of the
    // default font, so a caller never gets the short zero text back.
    Set("wmLogfont", zero);
    EXPECT_EQ(Current("wmLogfont"), standardText) << '"' << zero << '"';
  }
  LOGFONTW other{};
  // One non-zero byte is enough to make it a real font: the text is then kept as written and not
  // replaced by the default.
  other.lfHeight = 10;
  other.lfFaceName[0] = u'X';
  const std::string otherText = Qvpf::BytesToHexA(&other, sizeof(other));
  Set("wmLogfont", otherText.c_str());
  EXPECT_EQ(Current("wmLogfont"), otherText);

  // The DEFAULT attribute is the 92 bytes of the default font.
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  ASSERT_EQ(manager_->GetFeatureAttribute("wmLogfont", "DefaultOption", &type, &data, &size), S_OK);
  ASSERT_EQ(size, 92u);
  EXPECT_EQ(std::memcmp(data, &standard, 92), 0);

  // Data: refused at other sizes, the caller's bytes untouched.
  std::vector<BYTE> big(200, 0xAB);
  EXPECT_EQ(font->ReadFeatureData(big.data(), 200), E_INVALIDARG);
  EXPECT_EQ(font->ReadFeatureData(big.data(), 91), E_INVALIDARG);
  EXPECT_TRUE(std::all_of(big.begin(), big.end(), [](BYTE b) { return b == 0xAB; }));
  EXPECT_EQ(font->WriteFeatureData(big.data(), 200), E_INVALIDARG);
  EXPECT_EQ(font->WriteFeatureData(big.data(), 0), E_INVALIDARG);
  // The size is right this time, so the refusal is due to the null pointer alone.
  EXPECT_EQ(font->ReadFeatureData(nullptr, 92), E_INVALIDARG);
}

// The sample printer's description with the font and form-folder features added, so their defaults
// come from the sample's string library.
class SampleSpecialFeatureTest : public SpecialFeatureTest {
 protected:
  // The base class closes the manager and description first; the string library is unloaded after
  // them. It stays loaded across models otherwise, and the next test would find this one's
  // strings.
  void TearDown() override {
    SpecialFeatureTest::TearDown();
    CResourceAccess::Unload();
  }
};

TEST_F(SampleSpecialFeatureTest, DefaultsFromTheResourceLibrary) {
  std::string text = kText;
  // Inserted ahead of the first feature. *DefaultStringDLL names an option of RESDLL, and that
  // option's *Name gives the library file, so both parts are needed to find the strings.
  text.insert(text.find("*Feature: PaperSize"),
              "*DefaultStringDLL: StringRes\n*Feature: RESDLL\n{\n    *Option: StringRes { *Name: \"qvres.dll\" }\n}\n");
  // This first model serves to install the printer and get a handle, from which the driver's
  // location can be asked. The description has no folder yet, so the model cannot find the
  // library.
  Open(CoreKind::Unidrv, text);
  DWORD needed = 0;
  // Expected to fail: with no buffer it just reports the size needed, which the second call then
  // uses.
  GetPrinterDriverW(printer_, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(GetPrinterDriverW(printer_, nullptr, 2, buffer.data(), needed, &needed));
  // pDriverPath points into `buffer`, so its text is copied to the member, where the next Open
  // picks it up.
  descriptionFolder_ = reinterpret_cast<DRIVER_INFO_2W*>(buffer.data())->pDriverPath;
  Close();
  CResourceAccess::Unload();  // forgets the library that the first model could not find
  Open(CoreKind::Unidrv, text);
  auto* font = Feature<Qvpf::CFeature_LogFont>("wmLogfont");
  const LOGFONTW& standard = font->DefaultFont();
  // Both values differ from the case without a library, where the character set is 0 and the face
  // name is empty, so they must come from the string library.
  EXPECT_EQ(standard.lfCharSet, 1);
  EXPECT_EQ(std::u16string(standard.lfFaceName), u"Arial");
  const std::string forms = Default("FormFolder");
  // Just the end of the path is compared, because what comes before depends on the machine. The
  // next check makes sure that something does come before it.
  EXPECT_TRUE(forms.ends_with("\\QV Office\\Forms")) << forms;
  EXPECT_GT(forms.size(), std::strlen("\\QV Office\\Forms"));
}

// An all-zero data write stores the default font; an empty stored font reads as the default font.
TEST_F(SpecialFeatureTest, LogFontAllZeroDataStoresAndReadsTheDefaultFont) {
  std::string text = kText;
  // Turns the font into a binary setting of 92 bytes, so that the manager's data calls can be used
  // on it instead of its option text.
  text.replace(text.find("*DataType: CHAR(200)\n    *InputType: Text"),
               std::strlen("*DataType: CHAR(200)\n    *InputType: Text"), "*DataType: BYTE(92)\n    *InputType: Integer");
  Open(CoreKind::Unidrv, text);
  auto* font = Feature<Qvpf::CFeature_LogFont>("wmLogfont");
  const LOGFONTW standard = font->DefaultFont();
  BYTE read[92];
  // Filled with a byte that the default font is not expected to consist of, so bytes left
  // unwritten would make the comparison fail. It is refilled before later reads for the same
  // reason.
  std::memset(read, 0xEE, sizeof(read));
  // Nothing stored yet.
  if (manager_->GetFeatureData("wmLogfont", read, 92) == S_OK) {
    // A read before any write may be refused; if it succeeds, it has to give the default font and
    // not zeros.
    EXPECT_EQ(std::memcmp(read, &standard, 92), 0);
  }
  const BYTE zero[92] = {};
  ASSERT_EQ(manager_->SetFeatureData("wmLogfont", zero, 92), S_OK);
  std::memset(read, 0xEE, sizeof(read));
  ASSERT_EQ(manager_->GetFeatureData("wmLogfont", read, 92), S_OK);
  EXPECT_EQ(std::memcmp(read, &standard, 92), 0);
  // What the stores hold is the default font itself.
  std::memset(read, 0xEE, sizeof(read));
  // The qualified call skips the font class's own override, so this is the raw stored value. It
  // shows that the zeros were replaced on writing and not just translated on reading.
  ASSERT_EQ(font->CFeature_PlugIn::ReadFeatureData(read, 92), S_OK);
  EXPECT_EQ(std::memcmp(read, &standard, 92), 0);
  LOGFONTW other{};
  other.lfHeight = 12;
  ASSERT_EQ(manager_->SetFeatureData("wmLogfont", &other, 92), S_OK);
  ASSERT_EQ(manager_->GetFeatureData("wmLogfont", read, 92), S_OK);
  EXPECT_EQ(std::memcmp(read, &other, 92), 0);
  // A wrong size never reaches the stores.
  EXPECT_EQ(manager_->SetFeatureData("wmLogfont", zero, 40), E_INVALIDARG);
  // The refused write was all zeros. Had it got through, this read would give the default font
  // instead of the font stored before.
  ASSERT_EQ(manager_->GetFeatureData("wmLogfont", read, 92), S_OK);
  EXPECT_EQ(std::memcmp(read, &other, 92), 0);
}

// --- "InputBin" on PScript5 ---

TEST_F(SpecialFeatureTest, InputBinAndInputSlotFollowEachOtherOnPScript) {
  Open(CoreKind::PostScript, kInputBinText);
  ASSERT_EQ(Current("InputSlot"), "Auto");
  // The stored "Tray1" and the core's "Auto" disagree; no bin stands for "Auto", so the core follows.
  EXPECT_EQ(Current("InputBin"), "Tray1");
  // The read just above has a side effect: asking for the bin moved the slot from "Auto" to
  // "Tray1". The order of the two checks therefore matters.
  EXPECT_EQ(Current("InputSlot"), "Tray1");
  // A written bin moves the slot; a bin without a slot leaves it.
  Set("InputBin", "Bypass");
  // "Bypass" carries *PPDKeywordMap: ManualFeed, and that name is what the slot is set to.
  EXPECT_EQ(Current("InputSlot"), "ManualFeed");
  Set("InputBin", "Envelope");
  EXPECT_EQ(Current("InputSlot"), "ManualFeed");
  // "Envelope" has no slot to compare with, so the unchanged "ManualFeed" is not taken as a
  // disagreement and the bin stays as written.
  EXPECT_EQ(Current("InputBin"), "Envelope");
  // The slot moved behind the feature's back: the first bin in map order that stands for it...
  Set("InputBin", "Tray1");
  Set("InputSlot", "Tray2");
  // "HCFTray2" and "Tray2" both map to the slot "Tray2". The stored bin "Tray1" does not, so the
  // bin is chosen anew from those two and returned by this same read.
  EXPECT_EQ(Current("InputBin"), "HCFTray2");
  EXPECT_EQ(Current("InputSlot"), "Tray2");
  // ...that the high-capacity macro does not exclude.
  Set("InputBin", "Tray1");
  // The bin was put back to "Tray1" first to make the two disagree again. "HCFTray2" already
  // matches this slot, so it would not have been chosen anew.
  Set("InputSlot", "Tray2");
  macros_.known["@CM_InputBin_CannotSelectWhen_HCFTray"] = {"HCFTray2"};
  EXPECT_EQ(Current("InputBin"), "Tray2");
}

TEST_F(SpecialFeatureTest, ADevmodeWhoseInputSlotDisagreesIsReconciled) {
  Open(CoreKind::PostScript, kInputBinText);
  std::vector<BYTE> bytes = core_->DefaultDevmode();
  auto* devmode = reinterpret_cast<DEVMODEW*>(bytes.data());
  const DWORD size = static_cast<DWORD>(bytes.size());
  // Reads the slot back from the DEVMODE buffer under test, not from the current settings. A null
  // answer becomes an empty string, so the comparison fails instead of crashing.
  auto slotOf = [&] {
    LPCSTR slot = nullptr;
    EXPECT_EQ(manager_->GetOptionFromDevmode(devmode, size, "InputSlot", &slot), S_OK);
    return std::string(slot ? slot : "");
  };
  // Writing the bin into the DEVMODE moves its slot.
  ASSERT_EQ(manager_->SetOptionInDevmode(devmode, size, "InputBin", "Bypass"), S_OK);
  EXPECT_EQ(slotOf(), "ManualFeed");

  // The DEVMODE's slot has a bin: that bin is written; the answer stays the option read.
  ASSERT_EQ(manager_->SetOptionInDevmode(devmode, size, "InputBin", "Tray1"), S_OK);
  ASSERT_EQ(manager_->SetOptionInDevmode(devmode, size, "InputSlot", "Tray2"), S_OK);
  LPCSTR option = nullptr;
  ASSERT_EQ(manager_->GetOptionFromDevmode(devmode, size, "InputBin", &option), S_OK);
  // Here the first read still answers with the old bin while it writes the new one into the
  // buffer, so it takes a second read to see "HCFTray2". The read of the current option above
  // gives the new bin at once.
  EXPECT_STREQ(option, "Tray1");
  ASSERT_EQ(manager_->GetOptionFromDevmode(devmode, size, "InputBin", &option), S_OK);
  EXPECT_STREQ(option, "HCFTray2");
  EXPECT_EQ(slotOf(), "Tray2");

  // No bin for the DEVMODE's slot: the slot follows the bin.
  ASSERT_EQ(manager_->SetOptionInDevmode(devmode, size, "InputSlot", "Auto"), S_OK);
  ASSERT_EQ(manager_->GetOptionFromDevmode(devmode, size, "InputBin", &option), S_OK);
  // The bin keeps its value, and its slot "Tray2" is written over "Auto", so the two agree again.
  EXPECT_STREQ(option, "HCFTray2");
  EXPECT_EQ(slotOf(), "Tray2");
}

// On Unidrv the feature is a plain plug-in feature: nothing follows.
TEST_F(SpecialFeatureTest, InputBinOnUnidrvIsPlain) {
  std::string text = kInputBinText;
  // Turns each PPDKeywordMap into GPDKeywordMap for the Unidrv core. Searching again from the same
  // place ends, since the replaced text no longer matches and has the same length.
  for (std::size_t at = text.find("PPDKeywordMap"); at != std::string::npos; at = text.find("PPDKeywordMap", at))
    text.replace(at, 3, "GPD");
  Open(CoreKind::Unidrv, text);
  // This description has no slot feature, so the option must be stored and read back without one.
  Set("InputBin", "Bypass");
  EXPECT_EQ(Current("InputBin"), "Bypass");
}

}  // namespace
