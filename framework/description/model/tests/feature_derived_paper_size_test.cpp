#include "framework/description/model/feature_derived_paper_size.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/model/cst_macro_evaluator.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/settings/devmode/form.h"
#include "framework/settings/devmode/paper_info.h"
#include "platform/coredriver/core_driver.h"
#include "platform/kernel/tests/res_builder.h"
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
using Qvpf::FormRecord;

// Paper sizes on the Unidrv core: Letter, A4 and A3 have spooler forms by "*dmPaperSize:";
// "ChainA4" is matched by name to the form "Chain A4" the test adds, and both have an imageable
// area 5 mm in from every edge; the "*DdmMap:" of A4 and Executive are hexadecimal. The master units are
// micrometres. Then the derived features and the settings they use. The string library holds the
// size texts of forms and the display names of "SameAsPaperSize" and "NotDefined".
const std::string kText = R"(*DXDSpecVersion: "1.2"
*MasterUnits: (25400, 25400)
*MaxCommonForm: 30
*MaxLocalForm: 30
*DefaultStringDLL: Main
*Feature: RESDLL
{
    *Option: Main
    {
        *Name: "derived.dll"
    }
}
*Feature: PaperSize
{
    *GPDKeywordMap: PaperSize
    *DefaultOption: Letter
    *Option: Letter
    {
        *GPDKeywordMap: LETTER
        *dmPaperSize: 1
        *DdmMap: 1
        *PageDimensions: (10200, 13200)
    }
    *Option: A4
    {
        *GPDKeywordMap: A4
        *dmPaperSize: 9
        *DdmMap: 0x0009
        *PageDimensions: (9921, 14031)
    }
    *Option: A3
    {
        *GPDKeywordMap: A3
        *dmPaperSize: 8
        *DdmMap: 8
        *PageDimensions: (14031, 19843)
    }
    *Option: Executive
    {
        *GPDKeywordMap: EXECUTIVE
        *dmPaperSize: 7
        *DdmMap: 0x0007
    }
    *Option: ChainA4
    {
        *GPDKeywordMap: B5
        *rcRegisterNameID: "Chain A4"
        *PageDimensions: (210000, 297000)
        *PrintableOrigin: (5000, 5000)
        *PrintableArea: (200000, 287000)
        *DdmMap: 9
    }
    *Option: NoDdm
    {
        *GPDKeywordMap: A5
        *dmPaperSize: 11
    }
    *Option: SpecifySize
    {
        *GPDKeywordMap: CUSTOMSIZE
        *CustPrintableOriginX: 189
        *CustPrintableOriginY: 189
        *MaxPrintableWidth: 9449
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
*Feature: pfsst_DisplayUserSize
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: On
    *Option: On
    *Option: Off
}
*Feature: OutputPaperSize
{
    *OEMDataType: TEMPORARY
    *DataType: CHAR(32)
    *InheritFrom: ScaledPaperSize
    *FactoryDefault: SameAsPaperSize
    *DefaultOption: SameAsPaperSize
}
*Feature: ScaledPaperSize
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: INITIAL
    *Option: INITIAL
    *Option: A4
    *Option: A3
}
*Feature: SelectedOutputFormCRC
{
    *OEMDataType: TEMPORARY
    *DataType: SHORT
    *InputType: Integer
    *DefaultOption: 0
}
*Feature: SelectedLocalFormWidth
{
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *DefaultOption: 0
}
*Feature: SelectedLocalFormLength
{
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *DefaultOption: 0
}
*Feature: MarginsEntry1_PaperSize
{
    *OEMDataType: TEMPORARY
    *DataType: WORD
    *DefaultOption: 0
}
*Feature: MarginsEntry2_PaperSize
{
    *OEMDataType: TEMPORARY
    *DataType: WORD
    *DefaultOption: 0
}
*Feature: wmPreviewPaperSize
{
    *OEMDataType: TEMPORARY
    *DataType: CHAR(32)
    *DefaultOption: A4
}
*Feature: SPPaperSize
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: A4
    *Option: A4
    *Option: Letter
}
*Feature: BookletOutputPaperSize
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: A4
    *Option: A4
}
*Feature: SPPaperSize2nd
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: A4
    *Option: A4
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

// Device macros the test names; the others cannot be evaluated.
class Macros : public Qvpf::ICstMacroEvaluator {
 public:
  std::map<std::string, std::vector<std::string>> known;
  bool EvaluateMacro(const std::string& macro, const std::string&, std::vector<std::string>& options) override {
    auto it = known.find(macro);
    if (it == known.end()) return false;
    options.insert(options.end(), it->second.begin(), it->second.end());
    return true;
  }
};

class DerivedPaperSizeTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Qvpf::ResetDeviceModelMgrStateForTest();
    Qvpf::CForm::ResetForTest();
    CResourceAccess::Unload();
    // Form sizes in millimetres: "Card (100 x 150 mm)".
    machine().SetKnob("locale.LOCALE_IMEASURE", "0");
    std::vector<std::u16string> block1441(16), block2214(16), block3133(16), block3134(16);
    block1441[12] = u"Same as Paper Size";  // 23052
    block2214[1] = u"Not Defined";          // 35409
    block3133[14] = u"%1 (%2 x %3 mm)";     // 50126
    block3133[15] = u"%1 (%2 x %3 in)";     // 50127
    block3134[0] = u"%1.%2";                // 50128
    qv::test::ResBuilder res;
    res.Add(std::uint16_t{6}, std::uint16_t{1441}, qv::test::ResBuilder::StringBlock(block1441));
    res.Add(std::uint16_t{6}, std::uint16_t{2214}, qv::test::ResBuilder::StringBlock(block2214));
    res.Add(std::uint16_t{6}, std::uint16_t{3133}, qv::test::ResBuilder::StringBlock(block3133));
    res.Add(std::uint16_t{6}, std::uint16_t{3134}, qv::test::ResBuilder::StringBlock(block3134));
    const auto host = qv::HostPathFromWindows(u"C:\\drv\\derived.dll");
    ASSERT_TRUE(host);
    std::filesystem::create_directories(host->parent_path());
    std::ofstream(*host, std::ios::binary)
        .write(reinterpret_cast<const char*>(res.Bytes().data()), static_cast<std::streamsize>(res.Bytes().size()));
  }
  void TearDown() override {
    Close();
    Qvpf::ResetDeviceModelMgrStateForTest();
    CResourceAccess::Unload();
    MachineTest::TearDown();
  }
  void Close() {
    Qvpf::CForm::ResetForTest();
    if (manager_) manager_->SetCstMacroEvaluator(nullptr);
    manager_.reset();
    if (helper_) helper_->Release();
    helper_ = nullptr;
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
    core_.reset();
    description_.reset();
  }

  // The manager over the text on the Unidrv core, with the spooler form "Chain A4" and the common
  // forms "Card" (within the custom-size limits) and "Big Poster" (outside them).
  // A later call makes a fresh manager (and forms object) over the same printer.
  CDeviceModelMgr* Open(const std::string& text = kText, BYTE initMode = 1) {
    Close();
    if (!installed_) {
      installed_ = true;
      qv::spooler::PrinterInstall install;
      install.printerName = u"Office Uni";
      install.driverFolder = SamplesBuildDir() / "driver";
      install.core = CoreKind::Unidrv;
      EXPECT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    }
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(u"Office Uni"), &printer_, &defaults));
    if (!formsAdded_) {
      formsAdded_ = true;
      AddSpoolerForm(u"Chain A4", 210000, 297000, RECTL{5000, 5000, 205000, 292000});
      AddSpoolerForm(u"Card", 100000, 150000, RECTL{0, 0, 100000, 150000});
      AddSpoolerForm(u"Big Poster", 600000, 900000, RECTL{0, 0, 600000, 900000});
    }
    core_ = CoreDriver::ForPrinter(u"Office Uni");
    description_ = std::make_unique<CDeviceDescription_PlugIn_bin>(qv::test::PackText(text));
    description_->SetFolder(u"C:\\drv\\");
    helper_ = core_->CreateHelper();
    manager_ = std::make_unique<CDeviceModelMgr>();
    manager_->SetGpdHelper(static_cast<IPrintCoreHelperUni*>(helper_));
    manager_->SetDescription(description_.get());
    manager_->SetPrinterHandle(printer_);
    manager_->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(core_->MutableCurrentDevmode().data()));
    EXPECT_EQ(manager_->Initialize(initMode), S_OK);
    manager_->SetCstMacroEvaluator(&macros_);
    return manager_.get();
  }
  void AddSpoolerForm(const char16_t* name, LONG cx, LONG cy, RECTL area) {
    FORM_INFO_1W info{FORM_USER, const_cast<LPWSTR>(name), SIZEL{cx, cy}, area};
    EXPECT_TRUE(AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&info)));
  }
  std::vector<std::string> List(const char* feature) {
    std::vector<std::string> names;
    EXPECT_EQ(manager_->GetOptionNames(feature, names, 0), S_OK) << feature;
    return names;
  }
  std::string Current(const char* feature) {
    std::string option;
    EXPECT_EQ(manager_->GetCurrentOption(feature, option), S_OK) << feature;
    return option;
  }
  std::string Default(const char* feature) {
    std::vector<std::string> values;
    EXPECT_EQ(manager_->GetFeatureAttributeValues(feature, "DefaultOption", values), S_OK) << feature;
    return values.empty() ? std::string() : values.front();
  }
  // The common form's option name ("QVC_" and its spooler position) by form name.
  std::string CommonForm(const char16_t* name) {
    FormRecord record;
    EXPECT_TRUE(Qvpf::CForm::GetInstance(manager_.get())->FindByFormName(name, Qvpf::kFormTypeCommon, record));
    return record.OptionName;
  }

  Macros macros_;
  std::unique_ptr<CDeviceModelMgr> manager_;
  std::shared_ptr<CoreDriver> core_;
  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
  IPrintCoreHelper* helper_ = nullptr;
  HANDLE printer_ = nullptr;
  bool installed_ = false;
  bool formsAdded_ = false;
};

TEST_F(DerivedPaperSizeTest, TheFactoryMakesEachDerivedClass) {
  CDeviceModelMgr* manager = Open();
  EXPECT_NE(dynamic_cast<Qvpf::CFeature_OutputPaperSize*>(manager->FindFeature("OutputPaperSize")), nullptr);
  EXPECT_NE(dynamic_cast<Qvpf::CFeature_MarginsPaperSize*>(manager->FindFeature("MarginsEntry2_PaperSize")), nullptr);
  EXPECT_NE(dynamic_cast<Qvpf::CFeature_wmPreviewPaperSize*>(manager->FindFeature("wmPreviewPaperSize")), nullptr);
  for (const char* name : {"SPPaperSize", "SPPaperSize2nd", "BookletOutputPaperSize"}) {
    CFeature* feature = manager->FindFeature(name);
    EXPECT_NE(dynamic_cast<Qvpf::CFeature_PaperSize_Common*>(feature), nullptr) << name;
    EXPECT_EQ(dynamic_cast<Qvpf::CFeature_PaperSize*>(feature), nullptr) << name;
  }
  // Their own description options, and the locale's default.
  EXPECT_EQ(List("SPPaperSize"), (std::vector<std::string>{"A4", "Letter"}));
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "1");
  EXPECT_EQ(Default("SPPaperSize"), "Letter");
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "49");
  EXPECT_EQ(Default("SPPaperSize2nd"), "A4");
}

TEST_F(DerivedPaperSizeTest, OutputPaperSizeListsSameAsPaperSizeTheOutputSizesAndTheFormsWithinLimits) {
  Open();
  const std::string chain = CommonForm(u"Chain A4"), card = CommonForm(u"Card");
  ASSERT_EQ(card.rfind("QVC_", 0), 0u);
  // The added forms are also common forms of the driver; "Big Poster" lies outside the limits.
  EXPECT_EQ(List("OutputPaperSize"), (std::vector<std::string>{"SameAsPaperSize", "Letter", "A4", "A3", "Executive",
                                                               "ChainA4", "NoDdm", chain, card}));
  // What the device cannot output is left out, and its own macro keeps only what it names.
  macros_.known["@CM_PaperSize_Fixed_CannotOutput"] = {"A3", "NoDdm"};
  macros_.known["@CM_OutputPaperSize"] = {"SameAsPaperSize", "A4", "A3"};
  EXPECT_EQ(List("OutputPaperSize"), (std::vector<std::string>{"SameAsPaperSize", "A4", chain, card}));
  EXPECT_EQ(Default("OutputPaperSize"), "SameAsPaperSize");
  // A macro that does not name "SameAsPaperSize" removes it and the default is the locale's.
  macros_.known["@CM_OutputPaperSize"] = {"A4"};
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "1");
  EXPECT_EQ(List("OutputPaperSize"), (std::vector<std::string>{"A4", chain, card}));
  EXPECT_EQ(Default("OutputPaperSize"), "Letter");
  // Without the custom-size limits the list fails as a whole.
  std::string text = kText;
  text.replace(text.find("    *MinValue: 900\n"), std::strlen("    *MinValue: 900\n"), "");
  CDeviceModelMgr* noLimits = Open(text);
  LPCSTR* names = nullptr;
  DWORD count = 0;
  EXPECT_EQ(noLimits->GetOptionList("OutputPaperSize", &names, &count, 0), E_FAIL);
  EXPECT_EQ(noLimits->GetOptionList("MarginsEntry2_PaperSize", &names, &count, 0), E_FAIL);
}

TEST_F(DerivedPaperSizeTest, SameAsPaperSizeAnswersForTheCurrentPaperSize) {
  CDeviceModelMgr* manager = Open();
  ASSERT_EQ(manager->SetCurrentOption("PaperSize", "ChainA4"), S_OK);
  std::vector<std::string> values;
  ASSERT_EQ(manager->GetOptionAttributeValues("OutputPaperSize", "SameAsPaperSize", "PaperDimension", values), S_OK);
  EXPECT_EQ(values, (std::vector<std::string>{"210000", "297000"}));
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  ASSERT_EQ(manager->GetOptionAttribute("OutputPaperSize", "SameAsPaperSize", "FormName", &type, &data, &size), S_OK);
  EXPECT_EQ(type, static_cast<DWORD>(kADT_UNICODE));
  ASSERT_EQ(size, 2u);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data), 1), u"\\");
  // Other options are "PaperSize"'s own.
  values.clear();
  ASSERT_EQ(manager->GetOptionAttributeValues("OutputPaperSize", "A3", "PaperDimension", values), S_OK);
  EXPECT_EQ(values, (std::vector<std::string>{"14031", "19843"}));
  EXPECT_EQ(manager->GetOptionAttribute("OutputPaperSize", "Unknown", "PaperDimension", &type, &data, &size), E_FAIL);
}

TEST_F(DerivedPaperSizeTest, TheA4ChainFromTheFormsToThePaperGeometry) {
  CDeviceModelMgr* manager = Open();
  // The forms database keeps the spooler form's area (left 5000, top 5000, right 205000, bottom
  // 292000) as left, bottom, right, top ...
  FormRecord form;
  ASSERT_TRUE(Qvpf::CForm::GetInstance(manager)->FindByFormName(u"Chain A4", Qvpf::kFormTypeCommon, form));
  EXPECT_EQ(form.ImageableArea, (std::array<std::int32_t, 4>{5000, 292000, 205000, 5000}));
  // ... the paper-size option of the same area answers its edges as bottom, top, right, left ...
  std::vector<std::string> values;
  ASSERT_EQ(manager->GetOptionAttributeValues("PaperSize", "ChainA4", "ImageableArea", values), S_OK);
  EXPECT_EQ(values, (std::vector<std::string>{"292000", "5000", "205000", "5000"}));
  // ... and the paper geometry reads 200000 x 287000 with 5000 on every side, also for the
  // current paper size through "SameAsPaperSize".
  ASSERT_EQ(manager->SetCurrentOption("PaperSize", "ChainA4"), S_OK);
  ASSERT_EQ(Current("PaperSize"), "ChainA4");
  for (const char* name : {"ChainA4", "SameAsPaperSize"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<Qvpf::CPaperInfo> info(Qvpf::CPaperInfo::Create(manager, name));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->PaperWidth(), 210000);
    EXPECT_EQ(info->PaperLength(), 297000);
    EXPECT_EQ(info->ImageableWidth(), 200000);
    EXPECT_EQ(info->ImageableHeight(), 287000);
    for (LONG margin : {info->LeftMargin(), info->TopMargin(), info->RightMargin(), info->BottomMargin()})
      EXPECT_EQ(margin, 5000);
    ASSERT_EQ(manager->SetCurrentOption("PDLKind", "PS"), S_OK);
    LONG width = 0, height = 0;
    ASSERT_TRUE(Qvpf::GetImageableSize(manager, name, width, height));
    EXPECT_EQ(width, 200000);
    EXPECT_EQ(height, 287000);
    ASSERT_EQ(manager->SetCurrentOption("PDLKind", "PCL"), S_OK);
  }
  // The output paper size's "SameAsPaperSize" is the same paper.
  values.clear();
  ASSERT_EQ(manager->GetOptionAttributeValues("OutputPaperSize", "SameAsPaperSize", "ImageableArea", values), S_OK);
  EXPECT_EQ(values, (std::vector<std::string>{"292000", "5000", "205000", "5000"}));
}

TEST_F(DerivedPaperSizeTest, AValueChosenInTheInheritedFeatureMovesIntoOutputPaperSizeOnce) {
  CDeviceModelMgr* manager = Open();
  EXPECT_EQ(Current("OutputPaperSize"), "SameAsPaperSize");
  EXPECT_EQ(Current("ScaledPaperSize"), "INITIAL");
  ASSERT_EQ(manager->SetCurrentOption("ScaledPaperSize", "A4"), S_OK);
  EXPECT_EQ(Current("OutputPaperSize"), "A4");
  EXPECT_EQ(Current("ScaledPaperSize"), "INITIAL");
  // A later choice in the output paper size stays.
  ASSERT_EQ(manager->SetCurrentOption("OutputPaperSize", "A3"), S_OK);
  EXPECT_EQ(Current("OutputPaperSize"), "A3");
  // A later change of the source is carried over again.
  ASSERT_EQ(manager->SetCurrentOption("ScaledPaperSize", "A4"), S_OK);
  EXPECT_EQ(Current("OutputPaperSize"), "A4");
}

TEST_F(DerivedPaperSizeTest, AWriteKeepsTheFormChecksumAndAChangedFormFallsBackToTheFactoryDefault) {
  CDeviceModelMgr* manager = Open();
  ASSERT_EQ(manager->SetCurrentOption("OutputPaperSize", "ChainA4"), S_OK);
  const std::u16string form = u"Chain A4";
  const WORD crc = Qvpf::FormNameChecksum(reinterpret_cast<const BYTE*>(form.data()), form.size() * 2);
  LONG stored = 0;
  ASSERT_EQ(manager->GetCurrentOptionValue("SelectedOutputFormCRC", &stored), S_OK);
  EXPECT_EQ(stored, static_cast<std::int16_t>(crc));
  EXPECT_EQ(Current("OutputPaperSize"), "ChainA4");
  // The form behind the option is now another one: back to the factory default, which is the
  // feature's default ("SameAsPaperSize" while the device macro names it).
  macros_.known["@CM_OutputPaperSize"] = {"SameAsPaperSize", "A3", "ChainA4"};
  ASSERT_EQ(manager->SetCurrentOptionInt("SelectedOutputFormCRC", static_cast<std::int16_t>(crc ^ 0x5A5A)), S_OK);
  EXPECT_EQ(Current("OutputPaperSize"), "SameAsPaperSize");
  // A checksum of 0 is not checked.
  ASSERT_EQ(manager->SetCurrentOption("OutputPaperSize", "A3"), S_OK);
  ASSERT_EQ(manager->SetCurrentOptionInt("SelectedOutputFormCRC", 0), S_OK);
  EXPECT_EQ(Current("OutputPaperSize"), "A3");
  // A name that is no paper size is refused, by both writes, and the stored choice stays.
  for (const char* bogus : {"Bogus", ""}) {
    SCOPED_TRACE(bogus);
    EXPECT_NE(manager->SetCurrentOption("OutputPaperSize", bogus), S_OK);
    EXPECT_NE(manager->SetOptionInDevmode(nullptr, 0, "OutputPaperSize", bogus), S_OK);
    EXPECT_EQ(Current("OutputPaperSize"), "A3");
  }
}

TEST_F(DerivedPaperSizeTest, ALocalFormIsShownAsSpecifySizeWithItsOwnSize) {
  for (BYTE initMode : {BYTE{0}, BYTE{1}}) {
    SCOPED_TRACE(static_cast<int>(initMode));
    CDeviceModelMgr* manager = Open(kText, initMode);
    FormRecord local;
    local.FormType = Qvpf::kFormTypeLocal;
    local.FormName = u"Mine";
    local.Width = 200000;
    local.Length = 280000;
    ASSERT_TRUE(Qvpf::CForm::GetInstance(manager)->AddForm(local));
    ASSERT_TRUE(Qvpf::CForm::GetInstance(manager)->FindByFormName(u"Mine", Qvpf::kFormTypeLocal, local));
    const std::vector<std::string> list = List("OutputPaperSize");
    ASSERT_NE(std::find(list.begin(), list.end(), local.OptionName), list.end());
    ASSERT_EQ(manager->SetCurrentOption("OutputPaperSize", local.OptionName), S_OK);
    LONG width = 0, length = 0;
    ASSERT_EQ(manager->GetCurrentOptionValue("SelectedLocalFormWidth", &width), S_OK);
    ASSERT_EQ(manager->GetCurrentOptionValue("SelectedLocalFormLength", &length), S_OK);
    EXPECT_EQ(width, 200000);
    EXPECT_EQ(length, 280000);
    if (initMode == 0) {
      EXPECT_EQ(Current("OutputPaperSize"), "SpecifySize");
      std::vector<std::string> values;
      ASSERT_EQ(manager->GetOptionAttributeValues("OutputPaperSize", "SpecifySize", "PaperDimension", values), S_OK);
      EXPECT_EQ(values, (std::vector<std::string>{"200000", "280000"}));
    } else {
      EXPECT_EQ(Current("OutputPaperSize"), local.OptionName);
    }
  }
}

TEST_F(DerivedPaperSizeTest, MarginsEntriesDefaultAndList) {
  CDeviceModelMgr* manager = Open();
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "1");
  EXPECT_EQ(Default("MarginsEntry1_PaperSize"), "Letter");
  machine().SetKnob("locale.LOCALE_ICOUNTRY", "33");
  EXPECT_EQ(Default("MarginsEntry1_PaperSize"), "A4");
  EXPECT_EQ(Default("MarginsEntry2_PaperSize"), "NotDefined");
  EXPECT_EQ(Current("MarginsEntry2_PaperSize"), "NotDefined");
  const std::string chain = CommonForm(u"Chain A4"), card = CommonForm(u"Card");
  EXPECT_EQ(List("MarginsEntry2_PaperSize"), (std::vector<std::string>{"NotDefined", "Letter", "A4", "A3", "Executive",
                                                                       "ChainA4", "NoDdm", chain, card}));
  macros_.known["@CM_MarginsEntry2_PaperSize"] = {"A4", "ChainA4"};
  EXPECT_EQ(List("MarginsEntry2_PaperSize"), (std::vector<std::string>{"NotDefined", "A4", "ChainA4", chain, card}));
  // Common forms only while user sizes are shown.
  ASSERT_EQ(manager->SetCurrentOption("pfsst_DisplayUserSize", "Off"), S_OK);
  EXPECT_EQ(List("MarginsEntry2_PaperSize"), (std::vector<std::string>{"NotDefined", "A4", "ChainA4"}));
}

TEST_F(DerivedPaperSizeTest, MarginsEntriesStoreNumbersAndReadThemBack) {
  CDeviceModelMgr* manager = Open();
  struct Case {
    std::string option;
    std::string stored;
  };
  // "A4"'s "*DdmMap:" 0x0009 is stored as 9 and reads back as "A4"; "ChainA4"'s 9 reads back as the
  // first fixed size with 9, which is "A4" as well.
  for (const Case& c :
       {Case{"A3", "8"}, Case{"Executive", "7"}, Case{"A4", "9"}, Case{"ChainA4", "9"}, Case{"NotDefined", "0"}}) {
    SCOPED_TRACE(c.option);
    ASSERT_EQ(manager->SetCurrentOption("MarginsEntry2_PaperSize", c.option), S_OK);
    CFeature* feature = manager->FindFeature("MarginsEntry2_PaperSize");
    LPCSTR raw = nullptr;
    ASSERT_EQ(static_cast<Qvpf::CFeature_PlugIn*>(feature)->CFeature_PlugIn::ReadCurrentOption(&raw), S_OK);
    EXPECT_STREQ(raw, c.stored.c_str());
    EXPECT_EQ(Current("MarginsEntry2_PaperSize"), c.option == "ChainA4" ? "A4" : c.option);
  }
  // Hexadecimal "*DdmMap:" values compare as numbers.
  ASSERT_EQ(manager->SetCurrentOption("MarginsEntry2_PaperSize", "Executive"), S_OK);
  EXPECT_EQ(Current("MarginsEntry2_PaperSize"), "Executive");
  // An option it does not offer, or a fixed size without a number, is refused and the stored
  // choice stays: "Big Poster" is a common form outside the custom-size limits.
  for (const std::string& refused : {std::string("Bogus"), std::string("NoDdm"), std::string("SpecifySize"),
                                     std::string(), CommonForm(u"Big Poster")}) {
    EXPECT_NE(manager->SetCurrentOption("MarginsEntry2_PaperSize", refused), S_OK) << refused;
    EXPECT_EQ(Current("MarginsEntry2_PaperSize"), "Executive") << refused;
  }
  // A stored number that names no fixed size or form reads as "NotDefined" (the store keeps only
  // numbers of its type, so texts that are not numbers never reach it).
  for (const char* text : {"4242", "30000", "65535"}) {
    SCOPED_TRACE(text);
    CFeature* feature = manager->FindFeature("MarginsEntry2_PaperSize");
    DWORD result = 0;
    ASSERT_EQ(static_cast<Qvpf::CFeature_PlugIn*>(feature)->CFeature_PlugIn::WriteCurrentOption(text, &result), S_OK);
    EXPECT_EQ(Current("MarginsEntry2_PaperSize"), "NotDefined");
  }
  // A fixed size whose number lies where the ids of forms begin (20000) would read back as a form,
  // that is as "NotDefined": refused.
  for (const auto& [ddm, stored] : {std::pair{"19999", true}, std::pair{"0x4E20", false}, std::pair{"70000", false}}) {
    SCOPED_TRACE(ddm);
    std::string text = kText;
    const std::string noDdm = "        *dmPaperSize: 11\n";
    text.insert(text.find(noDdm) + noDdm.size(), std::string("        *DdmMap: ") + ddm + "\n");
    CDeviceModelMgr* numbered = Open(text);
    ASSERT_EQ(numbered->SetCurrentOption("MarginsEntry2_PaperSize", "A3"), S_OK);
    EXPECT_EQ(numbered->SetCurrentOption("MarginsEntry2_PaperSize", "NoDdm") == S_OK, stored);
    EXPECT_EQ(Current("MarginsEntry2_PaperSize"), stored ? "NoDdm" : "A3");
  }
}

// A common form is stored as the id of its display name "Card (100 x 150 mm)": the checksum of
// "Card " with its terminator, moved to 20000 and above; the id reads back as the same form, also
// after a DEVMODE write.
TEST_F(DerivedPaperSizeTest, MarginsEntriesStoreACommonFormByItsDisplayName) {
  CDeviceModelMgr* manager = Open();
  const std::string card = CommonForm(u"Card"), chain = CommonForm(u"Chain A4");
  std::u16string shown;
  ASSERT_TRUE(manager->GetOptionDisplayName("MarginsEntry2_PaperSize", card, shown));
  EXPECT_EQ(shown, u"Card (100 x 150 mm)");
  const std::u16string prefix = u"Card ";
  std::vector<BYTE> bytes(prefix.size() * 2 + 2, 0);
  for (std::size_t i = 0; i < prefix.size(); ++i) bytes[2 * i] = static_cast<BYTE>(prefix[i]);
  const DWORD checksum = Qvpf::FormNameChecksum(bytes.data(), bytes.size());
  const DWORD id = checksum >= 20000 ? checksum : checksum + 20000;
  ASSERT_EQ(Qvpf::CFeature_MarginsPaperSize::FormIdFromDisplayName(shown), id);

  for (const std::string& form : {card, chain}) {
    SCOPED_TRACE(form);
    ASSERT_EQ(manager->SetCurrentOption("MarginsEntry2_PaperSize", form), S_OK);
    EXPECT_EQ(Current("MarginsEntry2_PaperSize"), form);
  }
  ASSERT_EQ(manager->SetCurrentOption("MarginsEntry2_PaperSize", card), S_OK);
  CFeature* feature = manager->FindFeature("MarginsEntry2_PaperSize");
  LPCSTR raw = nullptr;
  ASSERT_EQ(static_cast<Qvpf::CFeature_PlugIn*>(feature)->CFeature_PlugIn::ReadCurrentOption(&raw), S_OK);
  EXPECT_EQ(std::string(raw), std::to_string(id));
  // Through a DEVMODE write as well.
  ASSERT_EQ(manager->SetCurrentOption("MarginsEntry2_PaperSize", "NotDefined"), S_OK);
  ASSERT_EQ(manager->SetOptionInDevmode(nullptr, 0, "MarginsEntry2_PaperSize", card.c_str()), S_OK);
  EXPECT_EQ(Current("MarginsEntry2_PaperSize"), card);
  // While user sizes are not shown the common forms are not offered: the number reads as
  // "NotDefined" and a common form is refused.
  ASSERT_EQ(manager->SetCurrentOption("pfsst_DisplayUserSize", "Off"), S_OK);
  EXPECT_EQ(Current("MarginsEntry2_PaperSize"), "NotDefined");
  EXPECT_NE(manager->SetCurrentOption("MarginsEntry2_PaperSize", card), S_OK);
}

// The display names of the options of their own come from the description's string library; the
// others are the paper size's.
TEST_F(DerivedPaperSizeTest, SameAsPaperSizeAndNotDefinedShowTheirLibraryTexts) {
  CDeviceModelMgr* manager = Open();
  std::u16string text;
  ASSERT_TRUE(manager->GetOptionDisplayName("OutputPaperSize", "SameAsPaperSize", text));
  EXPECT_EQ(text, u"Same as Paper Size");
  ASSERT_TRUE(manager->GetOptionDisplayName("MarginsEntry1_PaperSize", "NotDefined", text));
  EXPECT_EQ(text, u"Not Defined");
  const std::string card = CommonForm(u"Card");
  std::u16string paper;
  ASSERT_TRUE(manager->GetOptionDisplayName("PaperSize", card, paper));
  for (const char* feature : {"OutputPaperSize", "MarginsEntry1_PaperSize", "wmPreviewPaperSize"}) {
    ASSERT_TRUE(manager->GetOptionDisplayName(feature, card, text)) << feature;
    EXPECT_EQ(text, paper) << feature;
  }
}

// The DEVMODE writes (here of the current settings) store what the plain writes store.
TEST_F(DerivedPaperSizeTest, DevmodeWritesConvertAndKeepTheBookkeeping) {
  CDeviceModelMgr* manager = Open();
  ASSERT_EQ(manager->SetOptionInDevmode(nullptr, 0, "MarginsEntry2_PaperSize", "A3"), S_OK);
  EXPECT_EQ(Current("MarginsEntry2_PaperSize"), "A3");
  EXPECT_NE(manager->SetOptionInDevmode(nullptr, 0, "MarginsEntry2_PaperSize", "Bogus"), S_OK);
  EXPECT_EQ(Current("MarginsEntry2_PaperSize"), "A3");
  ASSERT_EQ(manager->SetOptionInDevmode(nullptr, 0, "OutputPaperSize", "ChainA4"), S_OK);
  EXPECT_EQ(Current("OutputPaperSize"), "ChainA4");
  const std::u16string form = u"Chain A4";
  LONG stored = 0;
  ASSERT_EQ(manager->GetCurrentOptionValue("SelectedOutputFormCRC", &stored), S_OK);
  EXPECT_EQ(stored, static_cast<std::int16_t>(
                        Qvpf::FormNameChecksum(reinterpret_cast<const BYTE*>(form.data()), form.size() * 2)));
}

TEST_F(DerivedPaperSizeTest, FormIdsAndDdmMapTexts) {
  using Qvpf::CFeature_MarginsPaperSize;
  struct IdCase {
    std::u16string name;
    std::u16string checked;  // the text the checksum covers (without its terminator); empty: id 0
  };
  for (const IdCase& c : {IdCase{u"Card (100 x 150 mm)", u"Card "}, IdCase{u"A (1) (2)", u"A (1) "},
                          IdCase{u"(100 x 150)", u""}, IdCase{u"Card", u""}, IdCase{u"", u""}}) {
    DWORD expected = 0;
    if (!c.checked.empty()) {
      std::u16string withNul = c.checked;
      withNul.push_back(0);
      const DWORD crc = Qvpf::FormNameChecksum(reinterpret_cast<const BYTE*>(withNul.data()), withNul.size() * 2);
      expected = crc >= 20000 ? crc : crc + 20000;
    }
    EXPECT_EQ(CFeature_MarginsPaperSize::FormIdFromDisplayName(c.name), expected);
  }
  for (const auto& [text, value] : {std::pair{"0x0009", 9u}, std::pair{"0X1A", 26u}, std::pair{"9", 9u},
                                    std::pair{"0x", 0u}, std::pair{"abc", 0u}, std::pair{"", 0u}})
    EXPECT_EQ(CFeature_MarginsPaperSize::ParseDdmMap(text), value) << text;
}

TEST_F(DerivedPaperSizeTest, WatermarkPreviewNeverOffersSpecifySize) {
  CDeviceModelMgr* manager = Open();
  std::vector<std::string> paper;
  ASSERT_EQ(manager->GetOptionNames("PaperSize", paper, 0), S_OK);
  ASSERT_NE(std::find(paper.begin(), paper.end(), "SpecifySize"), paper.end());
  const std::string chain = CommonForm(u"Chain A4"), card = CommonForm(u"Card");
  EXPECT_EQ(List("wmPreviewPaperSize"),
            (std::vector<std::string>{"Letter", "A4", "A3", "Executive", "ChainA4", "NoDdm", chain, card}));
  macros_.known["@CM_PaperSize_LONGX"] = {"A3", "SpecifySize"};
  EXPECT_EQ(List("wmPreviewPaperSize"),
            (std::vector<std::string>{"Letter", "A4", "Executive", "ChainA4", "NoDdm", chain, card}));
  // Attributes are "PaperSize"'s, its display name the base one.
  std::u16string name;
  ASSERT_TRUE(manager->GetOptionDisplayName("wmPreviewPaperSize", card, name));
  std::u16string paperName;
  ASSERT_TRUE(manager->GetOptionDisplayName("PaperSize", card, paperName));
  EXPECT_EQ(name, paperName);
  // Its choice is one of these; "SpecifySize" or a name that is no paper is refused by both writes
  // and the stored choice stays.
  ASSERT_EQ(manager->SetCurrentOption("wmPreviewPaperSize", card), S_OK);
  EXPECT_EQ(Current("wmPreviewPaperSize"), card);
  ASSERT_EQ(manager->SetOptionInDevmode(nullptr, 0, "wmPreviewPaperSize", "A3"), S_OK);
  EXPECT_EQ(Current("wmPreviewPaperSize"), "A3");
  for (const char* refused : {"SpecifySize", "Bogus", ""}) {
    SCOPED_TRACE(refused);
    EXPECT_NE(manager->SetCurrentOption("wmPreviewPaperSize", refused), S_OK);
    EXPECT_NE(manager->SetOptionInDevmode(nullptr, 0, "wmPreviewPaperSize", refused), S_OK);
    EXPECT_EQ(Current("wmPreviewPaperSize"), "A3");
  }
}

}  // namespace
