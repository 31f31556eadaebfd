#include "framework/description/model/device_model_gpd_ppd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/base/byte_order.h"
#include "platform/coredriver/core_driver.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::MakeFavoriteSubKey;
using Qvpf::ReadPerUserString;
using Qvpf::ResetDescriptionCacheForTest;

namespace {

using qv::coredriver::CoreDriver;
using qv::coredriver::CoreKind;
using Qvpf::CDeviceModel_Gpd;
using Qvpf::CDeviceModel_GpdPpd;
using Qvpf::CDeviceModel_Ppd;

std::u16string PrinterName(CoreKind kind) { return kind == CoreKind::Unidrv ? u"Office Uni" : u"Office PS"; }

class DeviceModelGpdPpdTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetDescriptionCacheForTest();
  }
  void TearDown() override {
    models_.clear();
    for (auto* helper : helpers_) helper->Release();
    for (HANDLE printer : printers_) ClosePrinter(printer);
    ResetDescriptionCacheForTest();
    MachineTest::TearDown();
  }

  // The sample printer on the given core, its core driver and a model over a fresh helper.
  CDeviceModel_GpdPpd* Model(CoreKind kind) {
    qv::spooler::PrinterInstall install;
    install.printerName = PrinterName(kind);
    install.driverName = u"QV Office MFP C4500";
    install.driverFolder = SamplesBuildDir() / "driver";
    install.core = kind;
    EXPECT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    core_ = CoreDriver::ForPrinter(install.printerName);
    IPrintCoreHelper* helper = core_->CreateHelper();
    helpers_.push_back(helper);
    if (kind == CoreKind::Unidrv)
      models_.push_back(std::make_unique<CDeviceModel_Gpd>(static_cast<IPrintCoreHelperUni*>(helper)));
    else models_.push_back(std::make_unique<CDeviceModel_Ppd>(static_cast<IPrintCoreHelperPS*>(helper)));
    return models_.back().get();
  }

  HANDLE Open(CoreKind kind) {
    PRINTER_DEFAULTSW defaults = {};
    defaults.DesiredAccess = PRINTER_ALL_ACCESS;
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(PrinterName(kind).c_str(), &printer, &defaults));
    printers_.push_back(printer);
    return printer;
  }

  std::string Current(CDeviceModel_GpdPpd* model, const char* feature) {
    LPCSTR option = nullptr;
    HRESULT hr = model->GetOption(feature, &option);
    return hr == S_OK ? std::string(option) : "<hr " + std::to_string(hr) + ">";
  }

  std::shared_ptr<CoreDriver> core_;
  std::vector<IPrintCoreHelper*> helpers_;
  std::vector<std::unique_ptr<CDeviceModel_GpdPpd>> models_;
  std::vector<HANDLE> printers_;
};

std::vector<std::string> Names(LPCSTR* list, DWORD count) { return {list, list + count}; }

TEST_F(DeviceModelGpdPpdTest, ListsTheCoreFeaturesAndOptions) {
  struct Case {
    CoreKind kind;
    std::vector<std::string> features;
    const char* feature;
    std::vector<std::string> options;
  };
  const std::vector<Case> cases = {
      {CoreKind::Unidrv,
       {"Orientation", "InputBin", "PaperSize", "MediaType", "Duplex", "ColorMode", "Resolution", "OutputBin",
        "Collate"},
       "Duplex",
       {"NONE", "VERTICAL", "HORIZONTAL"}},
      {CoreKind::PostScript,
       {"OptionalTray", "FinisherUnit", "PageSize", "PageRegion", "InputSlot", "MediaType", "Duplex", "ColorModel",
        "Resolution", "OutputBin", "Collate", "%Orientation", "%PagePerSheet", "%PageOrder"},
       "%PageOrder",
       {"FrontToBack", "BackToFront"}},
  };
  for (const auto& c : cases) {
    auto* model = Model(c.kind);
    LPCSTR* names = nullptr;
    DWORD count = 0;
    ASSERT_EQ(model->EnumFeatures(&names, &count), S_OK);
    EXPECT_EQ(Names(names, count), c.features);
    ASSERT_EQ(model->EnumOptions(c.feature, &names, &count), S_OK);
    EXPECT_EQ(Names(names, count), c.options);
    EXPECT_EQ(model->EnumOptions("Stapling", &names, &count), E_INVALIDARG) << "the helper's answer, unchanged";
  }
}

TEST_F(DeviceModelGpdPpdTest, SetOptionAsksTheCoreToResolveConflicts) {
  auto* model = Model(CoreKind::PostScript);
  PRINT_FEATURE_OPTION duplex = {"Duplex", "DuplexTumble"};
  DWORD result = 9;
  ASSERT_EQ(model->SetOption(&duplex, &result), S_OK);
  EXPECT_EQ(core_->Calls().back(), "SetOptions resolve=1 Duplex=DuplexTumble");
  // Transparencies cannot be printed on both sides: the core moves Duplex.
  PRINT_FEATURE_OPTION transparency = {"MediaType", "Transparency"};
  ASSERT_EQ(model->SetOption(&transparency, &result), S_OK);
  EXPECT_EQ(result, SETOPTIONS_RESULT_CONFLICT_RESOLVED);
  EXPECT_EQ(Current(model, "Duplex"), "None");
  EXPECT_EQ(Current(model, "%PagePerSheet"), "1");

  std::vector<BYTE> dm = core_->DefaultDevmode();
  PRINT_FEATURE_OPTION pairs[] = {{"PageSize", "A4"}, {"%PagePerSheet", "4"}};
  DWORD written = 0;
  ASSERT_EQ(model->SetOptions(reinterpret_cast<DEVMODEW*>(dm.data()), static_cast<DWORD>(dm.size()), FALSE, pairs, 2,
                              &written, &result),
            S_OK);
  EXPECT_EQ(written, 2u);
  LPCSTR option = nullptr;
  ASSERT_EQ(model->GetOptionFromDevmode(reinterpret_cast<DEVMODEW*>(dm.data()), static_cast<DWORD>(dm.size()),
                                        "%PagePerSheet", &option),
            S_OK);
  EXPECT_STREQ(option, "4");
  EXPECT_EQ(qv::LoadLE<SHORT>(dm.data() + offsetof(DEVMODEW, dmPaperSize)), DMPAPER_A4);
}

TEST_F(DeviceModelGpdPpdTest, PostScriptAttributesWithKeywordNamesForPercentFeatures) {
  auto* model = Model(CoreKind::PostScript);
  struct Case {
    const char* feature;
    const char* option;  // null: feature attribute; "" with null feature: base attribute
    const char* attribute;
    HRESULT hr;
    DWORD type;
    std::u16string wide;  // expected kADT_UNICODE text
    std::string ascii;    // expected kADT_ASCII text
  };
  const std::vector<Case> cases = {
      {"%PageOrder", nullptr, "DisplayName", S_OK, kADT_UNICODE, u"%PageOrder", ""},
      {"%PageOrder", nullptr, "DefaultOption", S_OK, kADT_ASCII, u"", "FrontToBack"},
      {"%PagePerSheet", "Booklet", "DisplayName", S_OK, kADT_UNICODE, u"Booklet", ""},
      {"PageSize", nullptr, "DisplayName", S_OK, kADT_UNICODE, u"Paper Size", ""},
      {"FinisherUnit", nullptr, "OpenGroupType", S_OK, kADT_ASCII, u"", "InstallableOptions"},
      {"Duplex", nullptr, "Nonsense", E_INVALIDARG, 0, u"", ""},
      {nullptr, "", "LanguageLevel", S_OK, kADT_DWORD, u"", ""},
      {nullptr, "", "NoSuchAttribute", E_INVALIDARG, 0, u"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.feature ? c.feature : "(base)") + " " + c.attribute);
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    HRESULT hr = !c.feature ? model->GetBaseAttribute(c.attribute, &type, &data, &size)
                 : c.option ? model->GetOptionAttribute(c.feature, c.option, c.attribute, &type, &data, &size)
                            : model->GetFeatureAttribute(c.feature, c.attribute, &type, &data, &size);
    ASSERT_EQ(hr, c.hr);
    if (hr != S_OK) continue;
    EXPECT_EQ(type, c.type);
    if (type == kADT_UNICODE) {
      EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(data)), c.wide);
      EXPECT_EQ(size, (c.wide.size() + 1) * 2);
    } else if (type == kADT_ASCII) {
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(data)), c.ascii);
    } else {
      EXPECT_EQ(qv::LoadLE<DWORD>(data), 3u);
    }
  }
  // The keyword answers do not ask the core.
  core_->ClearCalls();
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  ASSERT_EQ(model->GetFeatureAttribute("%Orientation", "DisplayName", &type, &data, &size), S_OK);
  EXPECT_TRUE(core_->Calls().empty());
}

TEST_F(DeviceModelGpdPpdTest, UnidrvAnswersNoAttributes) {
  auto* model = Model(CoreKind::Unidrv);
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  core_->ClearCalls();
  EXPECT_EQ(model->GetFeatureAttribute("Duplex", "DisplayName", &type, &data, &size), E_FAIL);
  EXPECT_EQ(model->GetFeatureAttribute("%Anything", "DisplayName", &type, &data, &size), E_FAIL);
  EXPECT_EQ(model->GetOptionAttribute("Duplex", "NONE", "DisplayName", &type, &data, &size), E_FAIL);
  EXPECT_EQ(model->GetBaseAttribute("LanguageLevel", &type, &data, &size), E_FAIL);
  EXPECT_TRUE(core_->Calls().empty());
}

TEST_F(DeviceModelGpdPpdTest, FavoriteNamesLeaveOutPublicFieldsAndInstallableOptions) {
  struct Case {
    CoreKind kind;
    std::vector<std::string> names;
  };
  const std::vector<Case> cases = {
      {CoreKind::Unidrv, {"PaperSize", "MediaType", "Resolution", "OutputBin"}},
      {CoreKind::PostScript,
       {"PageSize", "PageRegion", "InputSlot", "MediaType", "ColorModel", "Resolution", "OutputBin", "%Orientation",
        "%PagePerSheet", "%PageOrder"}},
  };
  for (const auto& c : cases) {
    auto* model = Model(c.kind);
    std::vector<std::string> names = {"stale"};
    ASSERT_TRUE(model->GetFavoriteFeatureNames(names));
    EXPECT_EQ(names, c.names);
  }
  core_->CrashIn("EnumFeatures");
  std::vector<std::string> names;
  EXPECT_FALSE(models_.back()->GetFavoriteFeatureNames(names));
  EXPECT_TRUE(names.empty());
}

TEST_F(DeviceModelGpdPpdTest, FavoritesRoundTripThroughTheCore) {
  for (CoreKind kind : {CoreKind::Unidrv, CoreKind::PostScript}) {
    SCOPED_TRACE(kind == CoreKind::Unidrv ? "Unidrv" : "PostScript");
    auto* model = Model(kind);
    HANDLE printer = Open(kind);
    const char* paper = kind == CoreKind::Unidrv ? "PaperSize" : "PageSize";
    const char* duplex = kind == CoreKind::Unidrv ? "VERTICAL" : "DuplexNoTumble";
    PRINT_FEATURE_OPTION a4 = {paper, "A4"};
    PRINT_FEATURE_OPTION twoSided = {"Duplex", duplex};
    ASSERT_EQ(model->SetOption(&a4, nullptr), S_OK);
    ASSERT_EQ(model->SetOption(&twoSided, nullptr), S_OK);
    model->SaveFavoriteOptions(printer, u"Two-sided A4");

    std::u16string stored;
    EXPECT_TRUE(ReadPerUserString(printer, MakeFavoriteSubKey(u"Two-sided A4"), u"MediaType", stored));
    EXPECT_FALSE(ReadPerUserString(printer, MakeFavoriteSubKey(u"Two-sided A4"), u"Duplex", stored))
        << "a public-DEVMODE name is the public model's to save";

    PRINT_FEATURE_OPTION letter = {paper, kind == CoreKind::Unidrv ? "LETTER" : "Letter"};
    ASSERT_EQ(model->SetOption(&letter, nullptr), S_OK);
    core_->ClearCalls();
    model->LoadFavoriteOptions(printer, u"Two-sided A4");
    EXPECT_EQ(Current(model, paper), "A4");
    EXPECT_EQ(core_->Calls().front().rfind("EnumFeatures", 0), 0u);
    for (const auto& call : core_->Calls()) {
      if (call.starts_with("SetOptions")) {
        EXPECT_TRUE(call.starts_with("SetOptions resolve=1 ")) << call;
      }
    }
  }
}

TEST_F(DeviceModelGpdPpdTest, RefusedAndCrashingCallsAnswerFailAndLeaveTheDevmode) {
  for (CoreKind kind : {CoreKind::Unidrv, CoreKind::PostScript}) {
    SCOPED_TRACE(kind == CoreKind::Unidrv ? "Unidrv" : "PostScript");
    auto* model = Model(kind);
    const char* paper = kind == CoreKind::Unidrv ? "PaperSize" : "PageSize";
    std::vector<BYTE> dm = core_->DefaultDevmode();
    const std::vector<BYTE> before = dm;
    const std::vector<BYTE> current = core_->CurrentDevmode();
    auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
    const DWORD size = static_cast<DWORD>(dm.size());
    PRINT_FEATURE_OPTION a4 = {paper, "A4"};
    DWORD written = 0, result = 0;

    core_->RefuseOption(paper, "A4");
    EXPECT_EQ(model->SetOptions(devmode, size, TRUE, &a4, 1, &written, &result), E_FAIL);
    EXPECT_EQ(model->SetOption(&a4, &result), E_FAIL);
    EXPECT_EQ(dm, before);
    EXPECT_EQ(core_->CurrentDevmode(), current);

    for (const char* method : {"SetOptions", "GetOption", "EnumFeatures", "EnumOptions", "GetFontSubstitution"})
      core_->CrashIn(method);
    LPCSTR option = nullptr;
    LPCSTR* names = nullptr;
    LPCWSTR font = nullptr;
    EXPECT_EQ(model->SetOptions(devmode, size, TRUE, &a4, 1, &written, &result), E_FAIL);
    EXPECT_EQ(model->SetOption(&a4, &result), E_FAIL);
    EXPECT_EQ(model->GetOption(paper, &option), E_FAIL);
    EXPECT_EQ(model->GetOptionFromDevmode(devmode, size, paper, &option), E_FAIL);
    EXPECT_EQ(model->EnumFeatures(&names, &written), E_FAIL);
    EXPECT_EQ(model->EnumOptions(paper, &names, &written), E_FAIL);
    EXPECT_EQ(model->GetFontSubstitution(u"Arial", &font), E_FAIL);
    EXPECT_EQ(dm, before);
    EXPECT_EQ(core_->CurrentDevmode(), current);
  }
}

TEST_F(DeviceModelGpdPpdTest, DevmodesTheCoreCannotTrustAreErrorsAndStayUnchanged) {
  for (CoreKind kind : {CoreKind::Unidrv, CoreKind::PostScript}) {
    SCOPED_TRACE(kind == CoreKind::Unidrv ? "Unidrv" : "PostScript");
    auto* model = Model(kind);
    const char* paper = kind == CoreKind::Unidrv ? "PaperSize" : "PageSize";
    const std::vector<BYTE> good = core_->DefaultDevmode();
    // Where the core keeps the plug-in area's offset inside the driver-extra bytes.
    const WORD offsetWordEnd = kind == CoreKind::Unidrv ? 10 : 116;
    struct Case {
      const char* what;
      std::size_t length;  // bytes actually held
      WORD driverExtra;
    };
    const std::vector<Case> cases = {
        {"shorter than dmSize claims", 200, qv::LoadLE<WORD>(good.data() + offsetof(DEVMODEW, dmDriverExtra))},
        {"shorter than its driver extra", good.size() - 1,
         qv::LoadLE<WORD>(good.data() + offsetof(DEVMODEW, dmDriverExtra))},
        {"driver extra without the offset word", sizeof(DEVMODEW) + offsetWordEnd - 1,
         static_cast<WORD>(offsetWordEnd - 1)},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      // Exactly `length` bytes, so that a read beyond them is caught.
      std::vector<BYTE> dm(good.begin(), good.begin() + std::min(c.length, good.size()));
      qv::StoreLE<WORD>(dm.data() + offsetof(DEVMODEW, dmDriverExtra), c.driverExtra);
      const std::vector<BYTE> before = dm;
      auto* devmode = reinterpret_cast<DEVMODEW*>(dm.data());
      const DWORD size = static_cast<DWORD>(dm.size());
      LPCSTR option = nullptr;
      EXPECT_TRUE(FAILED(model->GetOptionFromDevmode(devmode, size, paper, &option)));
      PRINT_FEATURE_OPTION a4 = {paper, "A4"};
      DWORD written = 0, result = 0;
      EXPECT_TRUE(FAILED(model->SetOptions(devmode, size, TRUE, &a4, 1, &written, &result)));
      EXPECT_EQ(dm, before);
    }
  }
}

TEST_F(DeviceModelGpdPpdTest, WithoutAHelperNothingIsCalled) {
  Model(CoreKind::PostScript);  // a core whose call record must stay empty
  core_->ClearCalls();
  CDeviceModel_Ppd ps(nullptr);
  CDeviceModel_Gpd uni(nullptr);
  for (CDeviceModel_GpdPpd* model : {static_cast<CDeviceModel_GpdPpd*>(&ps), static_cast<CDeviceModel_GpdPpd*>(&uni)}) {
    LPCSTR* names = nullptr;
    LPCSTR option = nullptr;
    LPCWSTR font = nullptr;
    DWORD count = 0, type = 0, size = 0;
    BYTE* data = nullptr;
    PRINT_FEATURE_OPTION pair = {"Duplex", "None"};
    EXPECT_EQ(model->EnumFeatures(&names, &count), E_FAIL);
    EXPECT_EQ(model->EnumOptions("Duplex", &names, &count), E_FAIL);
    EXPECT_EQ(model->GetOption("Duplex", &option), E_FAIL);
    EXPECT_EQ(model->GetOptionFromDevmode(nullptr, 0, "Duplex", &option), E_FAIL);
    EXPECT_EQ(model->SetOption(&pair, &count), E_FAIL);
    EXPECT_EQ(model->SetOptions(nullptr, 0, TRUE, &pair, 1, &count, &count), E_FAIL);
    EXPECT_EQ(model->GetFontSubstitution(u"Arial", &font), E_FAIL);
    EXPECT_EQ(model->SetFontSubstitution(u"Arial", u"Courier"), E_FAIL);
    EXPECT_EQ(model->GetFeatureAttribute("%PageOrder", "DisplayName", &type, &data, &size), E_FAIL);
    EXPECT_EQ(model->GetBaseAttribute("LanguageLevel", &type, &data, &size), E_FAIL);
    std::vector<std::string> favorites;
    EXPECT_FALSE(model->GetFavoriteFeatureNames(favorites));
  }
  EXPECT_TRUE(core_->Calls().empty());
}

TEST_F(DeviceModelGpdPpdTest, EachCoreModelTakesOnlyItsOwnKindOfHelper) {
  auto* uni = Model(CoreKind::Unidrv);
  auto* uniHelper = uni->Helper();
  auto* ps = Model(CoreKind::PostScript);
  auto* psHelper = ps->Helper();
  uni->SetPpdHelper(static_cast<IPrintCoreHelperPS*>(psHelper));
  ps->SetGpdHelper(static_cast<IPrintCoreHelperUni*>(uniHelper));
  EXPECT_EQ(uni->Helper(), uniHelper);
  EXPECT_EQ(ps->Helper(), psHelper);
  uni->SetGpdHelper(nullptr);
  ps->SetPpdHelper(nullptr);
  EXPECT_EQ(uni->Helper(), nullptr);
  EXPECT_EQ(ps->Helper(), nullptr);
}

}  // namespace
