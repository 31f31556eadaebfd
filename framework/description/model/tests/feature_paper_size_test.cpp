#include "framework/description/model/feature_paper_size.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/model/cst_macro_evaluator.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/tests/scripted_model_mgr.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/devmode/form.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "platform/coredriver/core_driver.h"
#include "platform/machine/knobs.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/recorder.h"

namespace {

using qv::coredriver::CoreDriver;
using qv::coredriver::CoreKind;
using Qvpf::CDeviceModelMgr;
using Qvpf::CFeature_PaperSize;
using Qvpf::FormRecord;

// A paper-size feature over the sample cores' paper sizes: Letter, A4 and A3 have spooler forms
// (by "*dmPaperSize:" on Unidrv, by the PPD's display name on PScript5); "Tabloid" has none on
// Unidrv (no "*dmPaperSize:", no register name) but is the PPD's "Executive" on PScript5; and
// "SpecifySize" is the custom size with 4 mm origins and at most 200 mm of printable width.
const std::string kPaper = R"(*MaxCommonForm: 30
*MaxLocalForm: 30
*Feature: PaperSize
{
    *GPDKeywordMap: PaperSize
    *PPDKeywordMap: PageSize
    *DefaultOption: Letter
    *Option: Letter
    {
        *GPDKeywordMap: LETTER
        *PPDKeywordMap: Letter
        *dmPaperSize: 1
        *PageDimensions: (10200, 13200)
        *PrintableOrigin: (240, 120)
        *PrintableArea: (9720, 12960)
    }
    *Option: A4
    {
        *GPDKeywordMap: A4
        *PPDKeywordMap: A4
        *dmPaperSize: 9
        *PageDimensions: (9921, 14031)
        *PrintableOrigin: (240, 120)
        *PrintableArea: (9441, 13791)
    }
    *Option: A3
    {
        *GPDKeywordMap: A3
        *PPDKeywordMap: A3
        *dmPaperSize: 8
        *PageDimensions: (14031, 19843)
    }
    *Option: Tabloid
    {
        *GPDKeywordMap: EXECUTIVE
        *PPDKeywordMap: Executive
        *dmPaperSize: 0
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
    *Option: 2100
}
*Feature: CustomPageLength
{
    *OEMDataType: TEMPORARY
    *InputType: Integer
    *MinValue: 1480
    *MaxValue: 4320
    *DefaultOption: 2970
    *Option: 2970
}
*Feature: pfsst_DisplayUserSize
{
    *OEMDataType: TEMPORARY
    *InputType: PickOne
    *DefaultOption: On
    *Option: On
    *Option: Off
}
)";
const std::string kMasterUnits = "*MasterUnits: (1200, 1200)\n";
const std::string kVersion12 = "*DXDSpecVersion: \"1.2\"\n";

class PaperSizeTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Qvpf::ResetDeviceModelMgrStateForTest();
    Qvpf::CForm::ResetForTest();
  }
  void TearDown() override {
    Qvpf::CForm::ResetForTest();
    managers_.clear();
    for (auto* helper : helpers_) helper->Release();
    for (HANDLE printer : printers_) ClosePrinter(printer);
    cores_.clear();
    Qvpf::ResetDeviceModelMgrStateForTest();
    MachineTest::TearDown();
  }

  CDeviceModelMgr* Open(CoreKind kind, const std::string& text) {
    const std::u16string printer = kind == CoreKind::Unidrv ? u"Office Uni" : u"Office PS";
    if (installed_.insert(printer).second) {
      qv::spooler::PrinterInstall install;
      install.printerName = printer;
      install.driverFolder = SamplesBuildDir() / "driver";
      install.core = kind;
      EXPECT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    }
    HANDLE handle = nullptr;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
    EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(printer.c_str()), &handle, &defaults));
    printers_.push_back(handle);
    printer_ = handle;
    core_ = CoreDriver::ForPrinter(printer);
    cores_.push_back(core_);
    descriptions_.push_back(std::make_unique<CDeviceDescription_PlugIn_bin>(qv::test::PackText(text)));
    IPrintCoreHelper* helper = core_->CreateHelper();
    helpers_.push_back(helper);
    managers_.push_back(std::make_unique<CDeviceModelMgr>());
    CDeviceModelMgr* manager = managers_.back().get();
    if (kind == CoreKind::Unidrv) manager->SetGpdHelper(static_cast<IPrintCoreHelperUni*>(helper));
    else manager->SetPpdHelper(static_cast<IPrintCoreHelperPS*>(helper));
    manager->SetDescription(descriptions_.back().get());
    manager->SetPrinterHandle(handle);
    manager->SetPublicDevmode(reinterpret_cast<DEVMODEW*>(core_->MutableCurrentDevmode().data()));
    EXPECT_EQ(manager->Initialize(1), S_OK);
    return manager;
  }

  bool AddSpoolerForm(const char16_t* name, LONG cx, LONG cy) {
    FORM_INFO_1W info{FORM_USER, const_cast<LPWSTR>(name), SIZEL{cx, cy}, RECTL{0, 0, cx, cy}};
    return AddFormW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  }
  // A local form of the user, through the forms database.
  static bool AddLocalForm(CDeviceModelMgr* manager, const char16_t* name, LONG cx, LONG cy) {
    FormRecord record;
    record.FormType = Qvpf::kFormTypeLocal;
    record.FormName = name;
    record.Width = cx;
    record.Length = cy;
    return Qvpf::CForm::GetInstance(manager)->AddForm(record);
  }

  static CFeature_PaperSize* Paper(CDeviceModelMgr* manager) {
    return dynamic_cast<CFeature_PaperSize*>(manager->FindFeature("PaperSize"));
  }
  static std::vector<std::string> List(CDeviceModelMgr* manager, int flags) {
    std::vector<std::string> names;
    EXPECT_EQ(manager->GetOptionNames("PaperSize", names, flags), S_OK);
    return names;
  }
  template <class T>
  static std::vector<T> Values(CDeviceModelMgr* manager, const char* option, const char* keyword, HRESULT* hr = nullptr) {
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    HRESULT result = manager->GetOptionAttribute("PaperSize", option, keyword, &type, &data, &size);
    if (hr) *hr = result;
    std::vector<T> values;
    if (result != S_OK) return values;
    for (DWORD at = 0; at + sizeof(T) <= size; at += sizeof(T)) {
      T v;
      std::memcpy(&v, data + at, sizeof(T));
      values.push_back(v);
    }
    return values;
  }
  std::vector<BYTE> DevmodeCopy() const { return core_->MutableCurrentDevmode(); }

  std::shared_ptr<CoreDriver> core_;
  HANDLE printer_ = nullptr;

 private:
  std::set<std::u16string> installed_;
  std::vector<HANDLE> printers_;
  std::vector<std::shared_ptr<CoreDriver>> cores_;
  std::vector<std::unique_ptr<CDeviceDescription_PlugIn_bin>> descriptions_;
  std::vector<IPrintCoreHelper*> helpers_;
  std::vector<std::unique_ptr<CDeviceModelMgr>> managers_;
};

TEST_F(PaperSizeTest, TheFactoryMakesTheCoresPaperSizeAndTheCustomSizeFeatures) {
  for (CoreKind kind : {CoreKind::Unidrv, CoreKind::PostScript}) {
    CDeviceModelMgr* manager = Open(kind, kVersion12 + kPaper);
    CFeature_PaperSize* paper = Paper(manager);
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(dynamic_cast<Qvpf::CFeature_PaperSize_Uni*>(paper) != nullptr, kind == CoreKind::Unidrv);
    EXPECT_EQ(paper->GetCustomPaperId(), kind == CoreKind::Unidrv ? 256 : 0x7FFF);
    EXPECT_NE(dynamic_cast<Qvpf::CFeature_CustomSize*>(manager->FindFeature("CustomPageWidth")), nullptr);
    EXPECT_NE(dynamic_cast<Qvpf::CFeature_CustomSize*>(manager->FindFeature("CustomPageLength")), nullptr);
  }
}

TEST_F(PaperSizeTest, ListsByFlagsOverThePredefinedAndAddedForms) {
  struct Case {
    CoreKind kind;
    int flags;
    const char* displayUserSize;
    std::vector<std::string> expected;
  };
  // Added to the spooler: positions 119 "Big Poster" (outside the limits), 120 "Card" (inside).
  // The user's local forms: "QVL_1" inside, "QVL_2" too narrow.
  const std::vector<Case> cases = {
      {CoreKind::Unidrv, 0x21, "On", {"Letter", "A4", "A3"}},
      {CoreKind::Unidrv, 0x0C, "On", {"QVC_120", "QVL_1"}},
      {CoreKind::Unidrv, 0x0C, "Off", {"QVL_1"}},
      {CoreKind::Unidrv, 0, "On", {"Letter", "A4", "A3", "QVC_120", "QVL_1", "SpecifySize"}},
      {CoreKind::Unidrv, 0x02, "On", {"SpecifySize"}},
      // PScript5 matches by the PPD's names; "SpecifySize" has no core option there.
      {CoreKind::PostScript, 0x21, "On", {"Letter", "A4", "A3", "Tabloid"}},
      {CoreKind::PostScript, 0x0C, "On", {"QVC_120", "QVL_1"}},
      {CoreKind::PostScript, 0x0C, "Off", {"QVL_1"}},
      {CoreKind::PostScript, 0, "On", {"Letter", "A4", "A3", "Tabloid", "QVC_120", "QVL_1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.kind == CoreKind::Unidrv ? "Uni " : "PS ") << c.flags << " "
                                      << c.displayUserSize);
    Qvpf::CForm::ResetForTest();
    CDeviceModelMgr* manager = Open(c.kind, kVersion12 + kPaper);
    if (Qvpf::CForm::GetInstance(manager)->CountCommonForms() == 0) {
      AddSpoolerForm(u"Big Poster", 600000, 900000);
      AddSpoolerForm(u"Card", 100000, 150000);
      AddLocalForm(manager, u"Mine", 200000, 280000);
      AddLocalForm(manager, u"Strip", 50000, 280000);
      Qvpf::CForm::GetInstance(manager)->ReloadAll();
    }
    ASSERT_EQ(manager->SetCurrentOption("pfsst_DisplayUserSize", c.displayUserSize), S_OK);
    EXPECT_EQ(List(manager, c.flags), c.expected);
  }
}

TEST_F(PaperSizeTest, TheDevicesOwnMacroFiltersFixedOptionsUnlessAsked) {
  // The bit 0x20 leaves the list unfiltered; without an evaluator the macro cannot be evaluated and
  // the list stays whole either way, so this shows the bit through an option the macro would drop.
  class Macros : public Qvpf::ICstMacroEvaluator {
   public:
    bool EvaluateMacro(const std::string& macro, const std::string&, std::vector<std::string>& options) override {
      if (macro != "@CM_PaperSize") return false;
      options = {"A4", "SpecifySize"};
      return true;
    }
  } macros;
  CDeviceModelMgr* manager = Open(CoreKind::Unidrv, kVersion12 + kPaper);
  manager->SetCstMacroEvaluator(&macros);
  EXPECT_EQ(List(manager, 0x01), (std::vector<std::string>{"A4"}));
  EXPECT_EQ(List(manager, 0x21), (std::vector<std::string>{"Letter", "A4", "A3"}));
  manager->SetCstMacroEvaluator(nullptr);
}

TEST_F(PaperSizeTest, HiddenOversizedPaperLeavesOutWhatTheDeviceCannotOutput) {
  class Macros : public Qvpf::ICstMacroEvaluator {
   public:
    bool EvaluateMacro(const std::string& macro, const std::string&, std::vector<std::string>& options) override {
      if (macro != "@CM_PaperSize_Fixed_CannotOutput" || !known) return false;
      options = {"A3"};
      return true;
    }
    bool known = true;
  } macros;
  const std::string oversized =
      "*Feature: DisplayOversizedPaper\n{\n    *OEMDataType: TEMPORARY\n    *InputType: PickOne\n"
      "    *DefaultOption: Off\n    *Option: On\n    *Option: Off\n}\n";
  CDeviceModelMgr* manager = Open(CoreKind::Unidrv, kVersion12 + kPaper + oversized);
  manager->SetCstMacroEvaluator(&macros);
  EXPECT_EQ(List(manager, 0x21), (std::vector<std::string>{"Letter", "A4"}));
  // A macro that cannot be evaluated leaves no Fixed option; the other groups still come.
  macros.known = false;
  EXPECT_EQ(List(manager, 0x23), (std::vector<std::string>{"SpecifySize"}));
  ASSERT_EQ(manager->SetCurrentOption("DisplayOversizedPaper", "On"), S_OK);
  EXPECT_EQ(List(manager, 0x21), (std::vector<std::string>{"Letter", "A4", "A3"}));
  manager->SetCstMacroEvaluator(nullptr);
}

TEST_F(PaperSizeTest, RecordsOfDescriptionSizesComeFromTheSpoolersForms) {
  // Unidrv takes the form by "*dmPaperSize:"; PScript5 by the PPD's display name.
  for (CoreKind kind : {CoreKind::Unidrv, CoreKind::PostScript}) {
    CDeviceModelMgr* manager = Open(kind, kVersion12 + kPaper);
    const auto& forms = Paper(manager)->DescriptionForms();
    ASSERT_GE(forms.size(), 3u);
    EXPECT_EQ(forms[1].OptionName, "A4");
    EXPECT_EQ(forms[1].FormID, 9);
    EXPECT_EQ(forms[1].FormName, u"A4");
    EXPECT_EQ(forms[1].FormType, Qvpf::kFormTypeFixed);
    // The spooler's area (left 0, top 0, right 210000, bottom 297000) with top and bottom exchanged.
    EXPECT_EQ(forms[1].ImageableArea, (std::array<std::int32_t, 4>{0, 297000, 210000, 0}));
    if (kind == CoreKind::Unidrv) {
      // From "*PageDimensions:" in master units: 9921 × 254 / 12 and 14031 × 254 / 12.
      EXPECT_EQ(forms[1].Width, 209994);
      EXPECT_EQ(forms[1].Length, 296989);
      EXPECT_EQ(forms.back().OptionName, "SpecifySize");
      EXPECT_EQ(forms.back().FormID, 256);
      EXPECT_EQ(forms.back().FormType, Qvpf::kFormTypeCustom);
    } else {
      // The core's "PaperDimension" of the PPD's 595 × 842 points.
      EXPECT_EQ(forms[1].Width, 209903);
      EXPECT_EQ(forms[1].Length, 297039);
    }
    bool tabloid = false;
    for (const auto& record : forms) tabloid = tabloid || record.OptionName == "Tabloid";
    EXPECT_EQ(tabloid, kind == CoreKind::PostScript);
  }
}

// A form the user adds while the feature lives is found by the next look-up, whichever list was
// asked for in between.
TEST_F(PaperSizeTest, AFormAddedLaterIsFoundAfterAListOfDescriptionSizesOnly) {
  CDeviceModelMgr* manager = Open(CoreKind::Unidrv, kVersion12 + kPaper);
  AddLocalForm(manager, u"Mine", 200000, 280000);
  List(manager, 0);
  EXPECT_EQ(Values<LONG>(manager, "QVL_1", "PaperDimension"), (std::vector<LONG>{200000, 280000}));
  AddLocalForm(manager, u"Later", 210000, 297000);
  EXPECT_EQ(List(manager, 0x21), (std::vector<std::string>{"Letter", "A4", "A3"}));
  // The local forms are numbered in the order of their names.
  EXPECT_EQ(Values<LONG>(manager, "QVL_1", "PaperDimension"), (std::vector<LONG>{210000, 297000}));
  EXPECT_EQ(Values<LONG>(manager, "QVL_2", "PaperDimension"), (std::vector<LONG>{200000, 280000}));
}

TEST_F(PaperSizeTest, PostScriptFixedSizesAnswerTheirAreaInTheListOrderOfTheOthers) {
  // The PPD's A4 area "12 12 583 830" on 595 x 842 points: 12 points from the top, 830 down.
  CDeviceModelMgr* manager = Open(CoreKind::PostScript, kVersion12 + kPaper);
  std::vector<std::string> texts;
  ASSERT_EQ(manager->GetOptionAttributeValues("PaperSize", "A4", "ImageableArea", texts), S_OK);
  EXPECT_EQ(texts, (std::vector<std::string>{"292806", "4233", "205669", "4233"}));
}

TEST_F(PaperSizeTest, AttributesOfTheRecordsAndTheImageableAreaOrders) {
  CDeviceModelMgr* manager = Open(CoreKind::Unidrv, kVersion12 + kPaper);
  AddLocalForm(manager, u"Mine", 200000, 280000);
  // The user's forms live below the driver's per-user key (the printer's "*RegSubKey:"), shared by
  // all its printers.
  CCurrentUserRegAccess key(u"Software\\QV\\QV Office MFP C4500\\CustomForms\\" + Qvpf::EncodeHexW(u"Mine"));
  DWORD width = 0;
  EXPECT_TRUE(key.QueryDwordValue(u"FormWidth", width));
  EXPECT_EQ(width, 200000u);
  List(manager, 0);
  EXPECT_EQ(Values<LONG>(manager, "A4", "FormID"), (std::vector<LONG>{9}));
  EXPECT_EQ(Values<LONG>(manager, "QVL_1", "FormType"), (std::vector<LONG>{2}));
  EXPECT_EQ(Values<LONG>(manager, "QVL_1", "FormID"), (std::vector<LONG>{256}));
  EXPECT_EQ(Values<LONG>(manager, "QVL_1", "PaperDimension"), (std::vector<LONG>{200000, 280000}));
  EXPECT_EQ(Values<char16_t>(manager, "QVL_1", "FormName"), (std::vector<char16_t>{u'M', u'i', u'n', u'e'}));
  // Fixed on Unidrv: origin (240, 120) and area (9441, 13791) in 1/1200 inch:
  // x1 = ox, y1 = oy + ah, x2 = ox + aw, y2 = oy.
  EXPECT_EQ(Values<LONG>(manager, "A4", "ImageableArea"), (std::vector<LONG>{5080, 2540 + 291909, 5080 + 199834, 2540}));
  // A local form takes the custom rules: 4 mm origins (189 units), 200.003 mm at most printed
  // (9449 units), so a 200 mm wide form keeps the 4 mm margin.
  EXPECT_EQ(Values<LONG>(manager, "QVL_1", "ImageableArea"), (std::vector<LONG>{4000, 280000 - 4000, 200000 - 4000, 4000}));
  // The list shape answers the rectangle as top, bottom, right, left.
  std::vector<std::string> texts;
  ASSERT_EQ(manager->GetOptionAttributeValues("PaperSize", "A4", "ImageableArea", texts), S_OK);
  EXPECT_EQ(texts, (std::vector<std::string>{"294449", "2540", "204914", "5080"}));
  HRESULT hr = S_OK;
  Values<LONG>(manager, "Tabloid", "FormID", &hr);
  EXPECT_EQ(hr, E_FAIL);
}

TEST_F(PaperSizeTest, CustomSizeAreaOnUnidrvNarrowsToTheMaximumPrintableWidth) {
  CDeviceModelMgr* manager = Open(CoreKind::Unidrv, kVersion12 + kPaper);
  // 210 mm wide: 200.003 mm printable < 210 − 8, so the margin is (210 − 200.003) / 2 on each side.
  EXPECT_EQ(Values<LONG>(manager, "SpecifySize", "PaperDimension"), (std::vector<LONG>{210000, 297000}));
  EXPECT_EQ(Values<LONG>(manager, "SpecifySize", "ImageableArea"),
            (std::vector<LONG>{4998, 297000 - 4000, 205002, 4000}));
  // 150 mm wide: the printable width is not reached, the margin is the 4 mm origin.
  ASSERT_EQ(manager->SetCurrentOption("CustomPageWidth", "1500"), S_OK);
  EXPECT_EQ(Values<LONG>(manager, "SpecifySize", "ImageableArea"),
            (std::vector<LONG>{4000, 297000 - 4000, 150000 - 4000, 4000}));
}

TEST_F(PaperSizeTest, MissingCustomMarginsMakeTheCustomSizeUnanswerable) {
  std::string text = kVersion12 + kPaper;
  text.erase(text.find("        *MaxPrintableWidth: 9449\n"), std::strlen("        *MaxPrintableWidth: 9449\n"));
  CDeviceModelMgr* manager = Open(CoreKind::Unidrv, text);
  AddLocalForm(manager, u"Mine", 200000, 280000);
  List(manager, 0);
  HRESULT hr = S_OK;
  Values<LONG>(manager, "SpecifySize", "PaperDimension", &hr);
  EXPECT_EQ(hr, E_FAIL);
  Values<LONG>(manager, "SpecifySize", "ImageableArea", &hr);
  EXPECT_EQ(hr, E_FAIL);
  // Database forms take 0 for the missing maximum width: the margin becomes half the width.
  EXPECT_EQ(Values<LONG>(manager, "QVL_1", "ImageableArea"), (std::vector<LONG>{100000, 280000 - 4000, 100000, 4000}));
}

TEST_F(PaperSizeTest, CustomSizeLimitsByCore) {
  struct Case {
    CoreKind kind;
    std::string prefix;
    HRESULT hr;
    std::string min, max;
  };
  const std::vector<Case> cases = {
      {CoreKind::Unidrv, "", S_OK, "900", "2970"},
      {CoreKind::PostScript, kVersion12, S_OK, "900", "2970"},
      {CoreKind::PostScript, "*DXDSpecVersion: \"1.3\"\n", S_OK, "900", "2970"},
      // Older or unversioned descriptions take the PPD's custom page parameters, which the sample
      // PPD does not have.
      {CoreKind::PostScript, "*DXDSpecVersion: \"1.1\"\n", E_FAIL, "", ""},
      {CoreKind::PostScript, "", E_FAIL, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    CDeviceModelMgr* manager = Open(c.kind, c.prefix + kPaper);
    for (const auto& [keyword, expected] : {std::pair{"*MinValue:", c.min}, std::pair{"*MaxValue:", c.max}}) {
      DWORD type = 0, size = 0;
      BYTE* data = nullptr;
      ASSERT_EQ(manager->GetFeatureAttribute("CustomPageWidth", keyword, &type, &data, &size), c.hr);
      if (c.hr == S_OK) {
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), expected);
      }
    }
    Qvpf::CustomSizeLimits limits;
    EXPECT_EQ(Qvpf::GetCustomSizeLimits(manager, limits), c.hr == S_OK);
    if (c.hr == S_OK) {
      EXPECT_EQ(limits.minWidth, 90000);
      EXPECT_EQ(limits.maxWidth, 297000);
      EXPECT_EQ(limits.minLength, 148000);
      EXPECT_EQ(limits.maxLength, 432000);
    }
  }
}

TEST_F(PaperSizeTest, DatabaseFormsAreOfferedOnlyWithReadableLimits) {
  CDeviceModelMgr* manager = Open(CoreKind::PostScript, kPaper);  // no version: the PPD has no limits
  AddLocalForm(manager, u"Mine", 200000, 280000);
  EXPECT_EQ(List(manager, 0x0C), std::vector<std::string>{});
  EXPECT_EQ(List(manager, 0x01), (std::vector<std::string>{"Letter", "A4", "A3", "Tabloid"}));
}

// The PPD's custom page parameters: five records (order, minimum, maximum) in micrometres, for
// width, height, the two offsets and the orientation.
class CustomPageModel : public Qvpf::CDeviceModel {
 public:
  HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                             DWORD* size) override {
    if (std::string(feature) != "PageSize" || std::string(option) != "CustomPageSize" ||
        std::string(attribute) != "ParamCustomPageSize")
      return E_INVALIDARG;
    *type = kADT_BINARY;
    *data = reinterpret_cast<BYTE*>(params);
    *size = sizeof(params);
    return S_OK;
  }
  LONG params[15] = {1, 76200, 431800, 2, 127000, 1117600, 3, 0, 0, 4, 0, 0, 5, 0, 3};
};

TEST_F(PaperSizeTest, OlderPostScriptDescriptionsTakeTheLimitsFromThePpd) {
  struct Case {
    const char* version;  // null: no "*DXDSpecVersion:"
    const char* feature;
    std::string min, max;
  };
  for (const Case& c : {Case{"1.1", "CustomPageWidth", "762", "4318"}, Case{nullptr, "CustomPageLength", "1270", "11176"},
                        Case{"1.2", "CustomPageWidth", "", ""}}) {
    SCOPED_TRACE(c.feature);
    Qvpf::test::CScriptedModelMgr manager;
    if (c.version) manager.deviceAttributes["*DXDSpecVersion:"] = c.version;
    Qvpf::CDeviceModelContainer container;
    ASSERT_TRUE(container.AddModel(Qvpf::kCoreModelId, new CustomPageModel));
    Qvpf::CFeature_CustomSize feature(&manager, &container, c.feature, DxdNodeHandle{});
    for (const auto& [keyword, expected] : {std::pair{"*MinValue:", c.min}, std::pair{"*MaxValue:", c.max}}) {
      DWORD type = 0, size = 0;
      BYTE* data = nullptr;
      const HRESULT hr = feature.GetFeatureAttribute(keyword, &type, &data, &size);
      if (expected.empty()) {
        EXPECT_EQ(hr, E_FAIL) << "version 1.2 reads the description, which this feature does not have";
      } else {
        ASSERT_EQ(hr, S_OK);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), expected);
      }
    }
  }
}

// On PScript5 the custom rules take the hardware margins of "SpecifySize" as the feature answers
// them: from the PPD through the keyword map when the description has none. A description text in
// their place is no rectangle and leaves the area unchanged.
class PsPlugInModel : public Qvpf::CDeviceModel {
 public:
  HRESULT GetFeatureEntryAttribute(const DxdNodeHandle&, LPCSTR attribute, DWORD* type, BYTE** data,
                                   DWORD* size) override {
    if (std::string(attribute) != "*PPDKeywordMap:") return E_FAIL;
    return Text("PageSize", type, data, size);
  }
  HRESULT GetOptionEntries(const DxdNodeHandle&, LPCSTR** names, DWORD* count) override {
    *names = options;
    *count = 1;
    return S_OK;
  }
  HRESULT GetOptionEntryAttribute(const DxdNodeHandle&, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                                  DWORD* size) override {
    if (std::string(option) != "SpecifySize") return E_FAIL;
    if (std::string(attribute) == "*PPDKeywordMap:") return Text("CustomPageSize", type, data, size);
    if (std::string(attribute) == "HWMargins" && !marginsText.empty()) return Text(marginsText.c_str(), type, data, size);
    return E_FAIL;
  }
  std::string marginsText;

 private:
  static HRESULT Text(const char* text, DWORD* type, BYTE** data, DWORD* size) {
    *type = kADT_ASCII;
    *data = reinterpret_cast<BYTE*>(const_cast<char*>(text));
    *size = static_cast<DWORD>(std::strlen(text) + 1);
    return S_OK;
  }
  LPCSTR options[1] = {"SpecifySize"};
};

class PsCoreModel : public Qvpf::CDeviceModel {
 public:
  HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                             DWORD* size) override {
    if (std::string(feature) != "PageSize" || std::string(option) != "CustomPageSize" ||
        std::string(attribute) != "HWMargins")
      return E_INVALIDARG;
    *type = kADT_RECT;
    *data = reinterpret_cast<BYTE*>(margins);
    *size = sizeof(margins);
    return S_OK;
  }
  LONG margins[4] = {4000, 5000, 6000, 7000};
};

TEST_F(PaperSizeTest, PostScriptCustomAreaTakesTheHardwareMarginsAsTheFeatureAnswersThem) {
  for (const char* text : {"", "12345678901234567890"}) {
    SCOPED_TRACE(text);
    Qvpf::test::CScriptedModelMgr manager;
    Qvpf::CDeviceModelContainer container;
    auto* plugIn = new PsPlugInModel;
    plugIn->marginsText = text;
    ASSERT_TRUE(container.AddModel(Qvpf::kPlugInModelId, plugIn));
    ASSERT_TRUE(container.AddModel(Qvpf::kCoreModelId, new PsCoreModel));
    Qvpf::CFeature_PaperSize_PS feature(&manager, &container, "PaperSize", DxdNodeHandle{});
    FormRecord record;
    record.Width = 100000;
    record.Length = 150000;
    record.ImageableArea = {1, 2, 3, 4};
    EXPECT_TRUE(feature.ComputeCustomRecordArea(record));
    if (*text) {
      EXPECT_EQ(record.ImageableArea, (std::array<std::int32_t, 4>{1, 2, 3, 4}));
    } else {
      // x1 = h0, y1 = L - h3, x2 = W - h0, y2 = h3.
      EXPECT_EQ(record.ImageableArea, (std::array<std::int32_t, 4>{4000, 150000 - 7000, 100000 - 4000, 7000}));
    }
  }
}

// The bytes a write leaves in a DEVMODE, and what is read back from it. The forms database's forms
// and the custom size change exactly the paper fields and their bits; a description size is the
// core driver's own paper option.
TEST_F(PaperSizeTest, WritesEachKindIntoTheDevmodeAndReadsItBack) {
  struct Case {
    CoreKind kind;
    const char* option;
    short paperSize;
    short width, length;  // tenths of a millimetre; 0: left as they were
    DWORD fieldsSet, fieldsClear;
    bool exact;  // every other byte stays as it was
    const char* readBack;
  };
  const DWORD sizeBits = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH;
  const std::vector<Case> cases = {
      {CoreKind::Unidrv, "QVC_119", 119, 0, 0, DM_PAPERSIZE, DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME, true,
       "QVC_119"},
      {CoreKind::Unidrv, "QVL_1", 256, 2100, 2970, sizeBits, DM_FORMNAME, true, "QVL_1"},
      {CoreKind::Unidrv, "SpecifySize", 256, 2100, 2970, sizeBits, DM_FORMNAME, true,
       "QVL_1"},  // the same size as the local form, which comes first
      {CoreKind::Unidrv, "A4", 9, 0, 0, DM_PAPERSIZE, 0, false, "A4"},
      {CoreKind::PostScript, "QVC_119", 119, 0, 0, DM_PAPERSIZE, DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME, true,
       "QVC_119"},
      {CoreKind::PostScript, "QVL_1", 256, 2100, 2970, sizeBits, DM_FORMNAME, true, "QVL_1"},
      {CoreKind::PostScript, "A4", 9, 0, 0, DM_PAPERSIZE, 0, false, "A4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.kind == CoreKind::Unidrv ? "Uni " : "PS ") << c.option);
    Qvpf::CForm::ResetForTest();
    CDeviceModelMgr* manager = Open(c.kind, kVersion12 + kPaper);
    if (Qvpf::CForm::GetInstance(manager)->CountCommonForms() == 0) {
      AddSpoolerForm(u"A Long Name Of A Common Form Past Thirty-One Units", 150000, 200000);
      AddLocalForm(manager, u"Local A4", 210000, 297000);
      Qvpf::CForm::GetInstance(manager)->ReloadAll();
    }
    List(manager, 0);
    std::vector<BYTE> copy = DevmodeCopy();
    auto* devmode = reinterpret_cast<DEVMODEW*>(copy.data());
    devmode->dmFields |= DM_FORMNAME | DM_PAPERLENGTH | DM_PAPERWIDTH;
    devmode->dmPaperSize = 1;
    const std::vector<BYTE> before = copy;
    std::vector<BYTE> expected = before;
    auto* want = reinterpret_cast<DEVMODEW*>(expected.data());
    want->dmPaperSize = c.paperSize;
    if (c.width) {
      want->dmPaperWidth = c.width;
      want->dmPaperLength = c.length;
    }
    want->dmFields = (want->dmFields | c.fieldsSet) & ~c.fieldsClear;
    const auto size = static_cast<DWORD>(copy.size());
    const PRINT_FEATURE_OPTION pair = {"PaperSize", c.option};
    DWORD written = 0, result = 0;
    ASSERT_EQ(Paper(manager)->WriteOptionInDevmode(devmode, size, TRUE, &pair, 1, &written, &result), S_OK);
    if (c.exact) {
      // Among the untouched bytes dmFormName: the long form name never reaches it.
      EXPECT_EQ(copy, expected);
    } else {
      EXPECT_EQ(devmode->dmPaperSize, c.paperSize);
      EXPECT_EQ(devmode->dmFields & c.fieldsSet, c.fieldsSet);
    }

    manager->SetStoreKind(1);
    LPCSTR read = nullptr;
    ASSERT_EQ(Paper(manager)->ReadOptionFromDevmode(devmode, size, &read), S_OK);
    EXPECT_STREQ(read, c.readBack);
  }
}

// The description allows 900..2970 x 1480..4320 tenths of a millimetre.
TEST_F(PaperSizeTest, ASizeOutsideTheLimitsIsNeitherTakenFromTheDevmodeNorHeldSilently) {
  CDeviceModelMgr* manager = Open(CoreKind::Unidrv, kVersion12 + kPaper);
  auto* devmode = reinterpret_cast<DEVMODEW*>(core_->MutableCurrentDevmode().data());
  ASSERT_EQ(manager->Initialize(0), S_OK);
  const auto debugLines = [] {
    std::vector<std::u16string> lines;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "OutputDebugStringW" && !call.texts.empty()) lines.push_back(call.texts[0]);
    return lines;
  };
  struct Case {
    short width, length;
    bool taken;
  };
  const Case cases[] = {{2100, 2970, true}, {900, 4320, true}, {899, 2970, false}, {2100, 32767, false},
                        {-2100, 2970, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length));
    devmode->dmPaperWidth = c.width;
    devmode->dmPaperLength = c.length;
    qv::user::Recorder::Clear();
    HRESULT hr = S_OK;
    const std::vector<LONG> dimension = Values<LONG>(manager, "SpecifySize", "PaperDimension", &hr);
    if (c.taken) {
      EXPECT_EQ(dimension, (std::vector<LONG>{c.width * 100, c.length * 100}));
      EXPECT_EQ(debugLines(), std::vector<std::u16string>{});
    } else {
      EXPECT_NE(hr, S_OK);
      ASSERT_EQ(debugLines().size(), 1u);
      EXPECT_NE(debugLines()[0].find(u"outside the description's limits"), std::u16string::npos);
    }
  }

  // A stored width beyond the limit reads as the limit, and says so.
  auto* width = dynamic_cast<Qvpf::CFeature_PlugIn*>(manager->FindFeature("CustomPageWidth"));
  ASSERT_NE(width, nullptr);
  DWORD result = 0;
  ASSERT_EQ(width->CFeature_PlugIn::WriteCurrentOption("99999", &result), S_OK);
  qv::user::Recorder::Clear();
  std::string read;
  ASSERT_EQ(manager->GetCurrentOption("CustomPageWidth", read), S_OK);
  EXPECT_EQ(read, "2970");
  EXPECT_EQ(debugLines(), std::vector<std::u16string>{u"qv: the stored CustomPageWidth 99999 is outside 900..2970; 2970 is used"});
}

TEST_F(PaperSizeTest, AUserSizeNoFormMatchesReadsAsTheCustomSizeOnlyOnUnidrv) {
  for (CoreKind kind : {CoreKind::Unidrv, CoreKind::PostScript}) {
    Qvpf::CForm::ResetForTest();
    CDeviceModelMgr* manager = Open(kind, kVersion12 + kPaper);
    AddLocalForm(manager, u"Local A4", 210000, 297000);
    std::vector<BYTE> copy = DevmodeCopy();
    auto* devmode = reinterpret_cast<DEVMODEW*>(copy.data());
    const auto size = static_cast<DWORD>(copy.size());
    devmode->dmPaperSize = 256;
    devmode->dmPaperWidth = 1234;
    devmode->dmPaperLength = 2345;
    devmode->dmFields |= DM_PAPERSIZE | DM_PAPERWIDTH | DM_PAPERLENGTH;
    LPCSTR coreRead = nullptr;
    const HRESULT coreHr = Paper(manager)->CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, &coreRead);
    const std::string coreOption = coreHr == S_OK && coreRead ? coreRead : "";
    manager->SetStoreKind(1);
    LPCSTR read = nullptr;
    const HRESULT hr = Paper(manager)->ReadOptionFromDevmode(devmode, size, &read);
    if (kind == CoreKind::Unidrv) {
      ASSERT_EQ(hr, S_OK);
      EXPECT_STREQ(read, "SpecifySize");
    } else {
      // The custom record carries 0x7FFF: the core's own reading answers.
      EXPECT_EQ(hr, coreHr);
      if (hr == S_OK) {
        EXPECT_EQ(std::string(read), coreOption);
      }
    }
  }
}

// PScript5 hands the custom size to the core driver as its custom page size; a core that has no
// custom page size refuses it, and its answer is the write's.
TEST_F(PaperSizeTest, PostScriptWritesTheCustomSizeThroughTheCore) {
  CDeviceModelMgr* manager = Open(CoreKind::PostScript, kVersion12 + kPaper);
  std::vector<BYTE> copy = DevmodeCopy();
  const std::vector<BYTE> before = copy;
  core_->ClearCalls();
  DWORD result = 0;
  EXPECT_EQ(Paper(manager)->WriteCustomSizeInDevmode(reinterpret_cast<DEVMODEW*>(copy.data()),
                                                     static_cast<DWORD>(copy.size()), 210000, 297000, &result),
            E_INVALIDARG);
  const auto calls = core_->Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(),
                      "SetOptions resolve=1 PageSize=CustomPageSize %CustomPageSize=595 842 0 0 ShortEdge"),
            calls.end());
  EXPECT_EQ(copy, before);
}

TEST_F(PaperSizeTest, PostScriptCustomPageText) {
  struct Case {
    LONG width, length;
    const char* text;
  };
  for (const Case& c : {Case{210000, 297000, "595 842 0 0 ShortEdge"}, Case{215900, 279400, "612 792 0 0 ShortEdge"},
                        Case{100000, 148000, "283 420 0 0 ShortEdge"}})
    EXPECT_EQ(Qvpf::CustomPageSizeText(c.width, c.length), c.text);
  EXPECT_EQ(Qvpf::TenthsMmToPoints(-2100, 10, true), -595);
  EXPECT_EQ(Qvpf::TenthsMmToPoints(2100, 10, false), 595);
  EXPECT_EQ(Qvpf::PointsToTenthsMm(595, 10, true), 2099);
  EXPECT_EQ(Qvpf::PointsToTenthsMm(-72, 10, false), -254);
}

TEST_F(PaperSizeTest, LocaleDefaultByCountry) {
  struct Case {
    bool known;
    DWORD country;
    const char* paper;
  };
  for (const Case& c : {Case{true, 1, "Letter"}, Case{true, 2, "Letter"}, Case{true, 52, "Letter"},
                        Case{true, 55, "A4"}, Case{true, 593, "A4"}, Case{true, 592, "Letter"},
                        Case{true, 594, "Letter"}, Case{true, 49, "A4"}, Case{true, 600, "A4"}, Case{false, 1, "A4"}})
    EXPECT_STREQ(Qvpf::LocaleDefaultPaperForCountry(c.known, c.country), c.paper) << c.country << c.known;

  CDeviceModelMgr* manager = Open(CoreKind::Unidrv, kVersion12 + kPaper);
  for (const auto& [country, paper] : {std::pair{"1", "Letter"}, std::pair{"2", "Letter"}, std::pair{"55", "A4"},
                                       std::pair{"593", "A4"}}) {
    machine().SetKnob("locale.LOCALE_ICOUNTRY", country);
    std::vector<std::string> values;
    ASSERT_EQ(manager->GetFeatureAttributeValues("PaperSize", "DefaultOption", values), S_OK);
    EXPECT_EQ(values, std::vector<std::string>{paper}) << country;
  }
}

TEST_F(PaperSizeTest, MissingMasterUnitsCountAs1200) {
  for (const std::string& prefix : {std::string(), kMasterUnits}) {
    CDeviceModelMgr* manager = Open(CoreKind::Unidrv, prefix + kVersion12 + kPaper);
    auto* paper = dynamic_cast<Qvpf::CFeature_PaperSize_Uni*>(Paper(manager));
    ASSERT_NE(paper, nullptr);
    EXPECT_EQ(paper->GetMasterUnits(), 1200u);
    LONG width = 0, length = 0;
    ASSERT_EQ(paper->GetOptionPaperDimension("A4", width, length), S_OK);
    EXPECT_EQ(width, 209994);
    EXPECT_EQ(length, 296989);
  }
}

TEST_F(PaperSizeTest, SpoolerFormsSearchTheAddedFormsFirstOnUnidrvOnly) {
  std::string text = kVersion12 + kPaper;
  // Without "*dmPaperSize:" A4 is found by name: its register name on Unidrv.
  text.replace(text.find("        *dmPaperSize: 9\n"), std::strlen("        *dmPaperSize: 9\n"),
               "        *rcRegisterNameID: \"a4\"\n");
  CDeviceModelMgr* manager = Open(CoreKind::Unidrv, text);
  ASSERT_TRUE(AddSpoolerForm(u"Card", 100000, 150000));
  ASSERT_FALSE(AddSpoolerForm(u"A4", 100000, 150000)) << "the predefined name is taken";
  std::vector<Qvpf::SpoolerForm> forms;
  Qvpf::CFormDBAccess access(printer_);
  ASSERT_TRUE(Qvpf::ReadSpoolerForms(access, forms));
  forms[118].name = u"A4";  // as a spooler that lists an added form under a predefined name
  EXPECT_EQ(Paper(manager)->FindSpoolerForm("A4", forms, static_cast<DWORD>(forms.size())), 118u);
  EXPECT_EQ(Paper(manager)->FindSpoolerForm("Letter", forms, static_cast<DWORD>(forms.size())), 0u) << "by number";
  EXPECT_EQ(Paper(manager)->FindSpoolerForm("Tabloid", forms, static_cast<DWORD>(forms.size())), forms.size());
  // An option without a register name matches no form, not even one named as the model's
  // placeholder for a missing name.
  forms[0].name = u"Unknown";
  EXPECT_EQ(Paper(manager)->FindSpoolerForm("Tabloid", forms, static_cast<DWORD>(forms.size())), forms.size());
  std::u16string formName;
  EXPECT_FALSE(Paper(manager)->GetOptionFormName("SpecifySize", formName));

  CDeviceModelMgr* ps = Open(CoreKind::PostScript, kVersion12 + kPaper);
  EXPECT_EQ(Paper(ps)->FindSpoolerForm("A4", forms, static_cast<DWORD>(forms.size())), 8u);
  // A count larger than the list never reads past it.
  EXPECT_EQ(Paper(ps)->FindSpoolerForm("NoSuchOption", forms, 500u), 500u);
}

}  // namespace

// The form a write selected names the current option once a write has been made (or the settings
// came from elsewhere than the printer's properties or a pop-up); an option without a form name
// leaves no earlier form selected behind it.
const std::string kSelectedForm = R"(*Feature: SelectedFormName
{
    *OEMDataType: TEMPORARY
    *DataType: CHAR(64)
    *DefaultOption: ""
}
*Feature: SelectedFormType
{
    *OEMDataType: TEMPORARY
    *DataType: CHAR(16)
    *DefaultOption: ""
}
)";

TEST_F(PaperSizeTest, TheSelectedFormNamesTheCurrentOption) {
  CDeviceModelMgr* manager = Open(CoreKind::Unidrv, kVersion12 + kPaper + kSelectedForm);
  auto current = [&] {
    LPCSTR option = nullptr;
    return Paper(manager)->ReadCurrentOption(&option) == S_OK && option ? std::string(option) : std::string("<none>");
  };
  auto value = [&](const char* feature) {
    std::string text;
    return manager->GetCurrentOption(feature, text) == S_OK ? text : std::string("<none>");
  };
  // Settings of the printer's properties, nothing written yet: the DEVMODE's paper (Letter) counts,
  // not a form named before; settings of any other kind take the named form.
  ASSERT_EQ(manager->SetCurrentOption("SelectedFormName", "A3"), S_OK);
  ASSERT_EQ(manager->SetCurrentOption("SelectedFormType", "Fixed"), S_OK);
  manager->SetStoreKind(3);
  EXPECT_EQ(current(), "Letter");
  manager->SetStoreKind(1);
  EXPECT_EQ(current(), "A3");

  DWORD result = 0;
  ASSERT_EQ(Paper(manager)->WriteCurrentOption("A4", &result), S_OK);
  EXPECT_EQ(value("SelectedFormName"), "A4");
  EXPECT_EQ(value("SelectedFormType"), "Fixed");
  EXPECT_EQ(current(), "A4");
  // "SpecifySize" has no form name here: no form stays selected behind it.
  ASSERT_EQ(Paper(manager)->WriteCurrentOption("SpecifySize", &result), S_OK);
  EXPECT_EQ(value("SelectedFormName"), "");
  EXPECT_EQ(value("SelectedFormType"), "Custom");
  EXPECT_EQ(current(), "SpecifySize");
  // Written once, the named form counts also for settings of the printer's properties.
  ASSERT_EQ(Paper(manager)->WriteCurrentOption("A4", &result), S_OK);
  manager->SetStoreKind(3);
  EXPECT_EQ(current(), "A4");
}

// The selected form is the description's own bookkeeping: a description without it sends nothing
// of it to the core driver.
TEST_F(PaperSizeTest, WithoutTheSelectedFormFeaturesTheCoreHearsNothingOfThem) {
  for (CoreKind kind : {CoreKind::Unidrv, CoreKind::PostScript}) {
    SCOPED_TRACE(kind == CoreKind::Unidrv ? "Uni" : "PS");
    CDeviceModelMgr* manager = Open(kind, kVersion12 + kPaper);
    core_->ClearCalls();
    DWORD result = 0;
    ASSERT_EQ(Paper(manager)->WriteCurrentOption("A4", &result), S_OK);
    for (const std::string& call : core_->Calls()) EXPECT_EQ(call.find("SelectedForm"), std::string::npos) << call;
  }
}
