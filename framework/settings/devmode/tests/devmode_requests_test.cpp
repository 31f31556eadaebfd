// The DevMode requests on the sample printer, driven by the core-driver stand-in through its DevMode
// hook as the settings plug-in answers them: building, storing and copying the default private
// part, converting application DEVMODEs and merging with the pushes into the core's own features.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/device_model_plug_in.h"
#include "framework/description/model/opened_printer.h"
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "platform/base/byte_order.h"
#include "platform/coredriver/core_driver.h"
#include "platform/kernel/win_path.h"
#include "platform/registry/registry.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_data.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<BYTE>;
using qv::coredriver::CoreDriver;
using qv::spooler::CoreKind;

constexpr DWORD kVersion = 0x64130000;

// One printer's core driver whose DevMode requests a user-interface handler answers.
struct HookedCore {
  std::shared_ptr<CoreDriver> core;
  IPrintCoreHelper* helper = nullptr;
  std::unique_ptr<CDevmodeHandler> handler;
  std::vector<DWORD> modes;
  ~HookedCore() {
    if (core) core->SetDevModeHook(nullptr);
    handler.reset();
    if (helper) helper->Release();
  }
  // The core's SetOptions calls since the last look, the build's (resolve=0) or the pushes (resolve=1).
  std::vector<std::string> Calls(const std::string& prefix) {
    std::vector<std::string> calls;
    for (const std::string& call : core->Calls())
      if (call.rfind(prefix, 0) == 0) calls.push_back(call);
    core->ClearCalls();
    return calls;
  }
};

class DevmodeRequestsTest : public test::ModelStateTest {
 protected:
  void SetUp() override {
    ModelStateTest::SetUp();
    CDevmodeHandler::ForgetModuleCheck();
  }
  void TearDown() override {
    for (HANDLE printer : printers_) ClosePrinter(printer);
    ModelStateTest::TearDown();
  }

  // A copy of the sample's driver folder, which a test may change before installing from it.
  fs::path DriverCopy(const std::string& name) {
    const fs::path folder = Root() / name;
    fs::create_directories(folder);
    for (const auto& entry : fs::directory_iterator(SamplesBuildDir() / "driver"))
      fs::copy(entry.path(), folder / entry.path().filename(), fs::copy_options::recursive);
    return folder;
  }
  HANDLE Install(const std::u16string& name, const fs::path& folder, CoreKind kind) {
    EXPECT_EQ(qv::spooler::InstallPrinter({name, u"", folder, kind}), ERROR_SUCCESS);
    HANDLE printer = nullptr;
    EXPECT_TRUE(OpenPrinterW(name.c_str(), &printer, nullptr));
    printers_.push_back(printer);
    return printer;
  }
  // The printer's core with the hook set (which builds the current DEVMODE through it).
  std::unique_ptr<HookedCore> Hook(const std::u16string& name, HANDLE printer) {
    auto hooked = std::make_unique<HookedCore>();
    hooked->core = CoreDriver::ForPrinter(name);
    hooked->helper = hooked->core->CreateHelper();
    hooked->handler = std::make_unique<CDevmodeHandler>(printer, CDevmodeHandler::kUserInterface);
    HookedCore* self = hooked.get();
    hooked->core->SetDevModeHook(
        [self](DWORD mode, OEMDMPARAM* param) {
          self->modes.push_back(mode);
          return AnswerDevModeRequestAsUserInterface(*self->handler, mode, param, self->helper);
        },
        printer);
    return hooked;
  }
  static Bytes PartOf(const Bytes& devmode, CoreKind kind) {
    const auto part = GetPrivateDevmodeBlock(std::span<const BYTE>(devmode), CoreDriverKindFlagOf(kind));
    return Bytes(part.begin(), part.end());
  }
  // A Unidrv printer installed from `folder`, as the current core, with the DEVMODE its core builds
  // through the hook and the size and place of the private part in it.
  struct UnidrvPrinter {
    HANDLE printer;
    Bytes defaults;
    std::size_t partSize;
    std::size_t partAt;
  };
  UnidrvPrinter InstallUnidrv(const std::u16string& name, const fs::path& folder) {
    HANDLE printer = Install(name, folder, CoreKind::Unidrv);
    SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
    Bytes defaults = Hook(name, printer)->core->CurrentDevmode();
    const std::size_t partSize = PartOf(defaults, CoreKind::Unidrv).size();
    const std::size_t partAt = defaults.size() - partSize;
    return {printer, std::move(defaults), partSize, partAt};
  }
  // The merge request from the input DEVMODE to the output one, whose private parts of `partSize`
  // bytes start at `partAt`.
  static OEMDMPARAM MergeParam(HANDLE printer, Bytes& in, Bytes& out, std::size_t partAt, std::size_t partSize) {
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer;
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(in.data());
    param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(out.data());
    param.pOEMDMIn = in.data() + partAt;
    param.pOEMDMOut = out.data() + partAt;
    param.cbBufSize = static_cast<DWORD>(partSize);
    return param;
  }
  static std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static Bytes StoredInPrinterData(HANDLE printer) {
    Bytes data(0x10000);
    DWORD type = 0;
    DWORD needed = 0;
    if (GetPrinterDataExW(printer, u"PrinterDriverData", u"Default OEM DevMode", &type, data.data(),
                          static_cast<DWORD>(data.size()), &needed) != ERROR_SUCCESS)
      return {};
    data.resize(needed);
    return data;
  }
  static Bytes ReadHost(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void SetKnob(const char* name, const char* value) { machine().SetKnob(name, value); }

  std::vector<HANDLE> printers_;
};

TEST_F(DevmodeRequestsTest, DefaultIsBuiltOnceAndStoredInPrinterDataAndTheDefaultFile) {
  const fs::path folder = DriverCopy("driver");
  // A ".dxdm" of another driver version: not used, but rewritten with its time kept.
  Bytes old(40, 0);
  qv::StoreLE<DWORD>(old.data(), 40);
  qv::StoreLE<DWORD>(old.data() + 4, kPrivatePartSignature);
  qv::StoreLE<DWORD>(old.data() + 8, 0x53000000);
  std::ofstream(folder / "qvsample.dxdm", std::ios::binary).write(reinterpret_cast<const char*>(old.data()), 40);
  HANDLE printer = Install(u"Office", folder, CoreKind::Unidrv);
  const fs::path installed = *qv::HostPathFromWindows(FindDriverFileByExtension(printer, u".dxdm"));
  // A whole second: file times keep 100-nanosecond steps.
  const auto packageTime = std::chrono::floor<std::chrono::seconds>(fs::file_time_type::clock::now() -
                                                                      std::chrono::hours(24 * 400));
  fs::last_write_time(installed, packageTime);

  auto first = Hook(u"Office", printer);
  EXPECT_EQ(first->modes, (std::vector<DWORD>{OEMDM_SIZE, OEMDM_DEFAULT}));
  EXPECT_FALSE(first->Calls("SetOptions resolve=0").empty()) << "the description's defaults were written";
  const Bytes part = PartOf(first->core->CurrentDevmode(), CoreKind::Unidrv);
  ASSERT_GE(part.size(), 29u);
  EXPECT_EQ(qv::LoadLE<DWORD>(part.data() + 8), kVersion);
  EXPECT_EQ(qv::LoadLE<DWORD>(part.data() + 16), kPrivatePartSignature);
  EXPECT_EQ(part[24], 1) << "a new default is fresh";
  EXPECT_EQ(part[25], 1) << "the machine's locale paper is Letter";

  EXPECT_EQ(StoredInPrinterData(printer), part);
  EXPECT_EQ(ReadHost(installed), part);
  EXPECT_EQ(fs::last_write_time(installed), packageTime);

  // A second handler copies the stored default: the same bytes, nothing built.
  auto second = Hook(u"Office", printer);
  EXPECT_EQ(second->modes, (std::vector<DWORD>{OEMDM_SIZE, OEMDM_DEFAULT}));
  EXPECT_TRUE(second->Calls("SetOptions").empty());
  EXPECT_EQ(PartOf(second->core->CurrentDevmode(), CoreKind::Unidrv), part);
  EXPECT_TRUE(second->handler->EnsureDefaultDevmode());
  const BYTE* stored = second->handler->GetStoredDefaultDevmode();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(Bytes(stored, stored + part.size()), part);
}

TEST_F(DevmodeRequestsTest, PrinterInitialisationPublishesTheFilesDefault) {
  // Without a file default there is nothing to publish.
  HANDLE plain = Install(u"Plain", DriverCopy("plain"), CoreKind::Unidrv);
  CDevmodeHandler plainHandler(plain, CDevmodeHandler::kUserInterface);
  EXPECT_FALSE(plainHandler.EnsureDefaultDevmode());

  // A file default of the size the description's part has is published as it is.
  const DWORD size = plainHandler.GetPrivateDevmodeSize();
  ASSERT_GT(size, 12u);
  const fs::path folder = DriverCopy("driver");
  Bytes fromFile(size, 0x33);
  qv::StoreLE<DWORD>(fromFile.data(), size);
  qv::StoreLE<DWORD>(fromFile.data() + 4, kPrivatePartSignature);
  qv::StoreLE<DWORD>(fromFile.data() + 8, kVersion);
  std::ofstream(folder / "qvsample.dxdm", std::ios::binary)
      .write(reinterpret_cast<const char*>(fromFile.data()), static_cast<std::streamsize>(fromFile.size()));
  HANDLE printer = Install(u"Office", folder, CoreKind::Unidrv);
  EXPECT_TRUE(StoredInPrinterData(printer).empty());
  CDevmodeHandler handler(printer, CDevmodeHandler::kUserInterface);
  EXPECT_TRUE(handler.EnsureDefaultDevmode());
  EXPECT_EQ(StoredInPrinterData(printer), fromFile);
}

TEST_F(DevmodeRequestsTest, ALocaleMismatchMakesOnlyAnAdministratorRebuild) {
  HANDLE printer = Install(u"Office", SamplesBuildDir() / "driver", CoreKind::Unidrv);
  { auto built = Hook(u"Office", printer); }  // a fresh default for Letter
  ASSERT_EQ(StoredInPrinterData(printer)[25], 1);
  SetKnob("locale.LOCALE_IPAPERSIZE", "9");  // the user now works with A4

  // Room for the sample's private part with its special-pages summary.
  Bytes out(0x4000);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.pOEMDMOut = out.data();
  param.cbBufSize = static_cast<DWORD>(out.size());
  SetKnob("admin", "0");
  CDevmodeHandler user(printer, CDevmodeHandler::kUserInterface);
  EXPECT_EQ(user.CopyDefaultDevmode(&param, true), S_OK) << "a user keeps the stored default";
  EXPECT_EQ(out[25], 1);
  auto asUser = Hook(u"Office", printer);
  EXPECT_TRUE(asUser->Calls("SetOptions").empty());
  EXPECT_EQ(StoredInPrinterData(printer)[25], 1);

  SetKnob("admin", "1");
  CDevmodeHandler admin(printer, CDevmodeHandler::kUserInterface);
  EXPECT_EQ(admin.CopyDefaultDevmode(&param, true), E_FAIL) << "an administrator gets one for A4";
  EXPECT_EQ(admin.CopyDefaultDevmode(&param, false), S_OK) << "the renderer never checks";
  auto asAdmin = Hook(u"Office", printer);
  EXPECT_FALSE(asAdmin->Calls("SetOptions resolve=0").empty());
  EXPECT_EQ(PartOf(asAdmin->core->CurrentDevmode(), CoreKind::Unidrv)[25], 0);
  EXPECT_EQ(StoredInPrinterData(printer)[25], 0);

  // A buffer smaller than the default is refused and left as it was.
  Bytes small(30, 0xEE);
  param.pOEMDMOut = small.data();
  param.cbBufSize = 30;
  EXPECT_EQ(admin.CopyDefaultDevmode(&param, false), E_OUTOFMEMORY);
  EXPECT_EQ(small, Bytes(30, 0xEE));
}

TEST_F(DevmodeRequestsTest, ACorruptStoredDefaultIsRebuiltNeverCopied) {
  HANDLE printer = Install(u"Office", SamplesBuildDir() / "driver", CoreKind::Unidrv);
  PRINTER_DEFAULTSW all{};
  all.DesiredAccess = PRINTER_ALL_ACCESS;
  HANDLE writer = nullptr;
  ASSERT_TRUE(OpenPrinterW(u"Office", &writer, &all));
  printers_.push_back(writer);
  const struct {
    const char* name;
    DWORD size;
    DWORD signature;
    DWORD storedBytes;
  } cases[] = {
      {"a size beyond the bytes stored", 0x7FFF, kPrivatePartSignature, 40},
      {"a size below the header", 12, kPrivatePartSignature, 40},
      {"a foreign signature", 40, 0x41414141, 40},
      {"too short", 28, kPrivatePartSignature, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes corrupt(c.storedBytes, 0xCC);
    qv::StoreLE<DWORD>(corrupt.data(), c.size);
    qv::StoreLE<DWORD>(corrupt.data() + 4, c.signature);
    qv::StoreLE<DWORD>(corrupt.data() + 8, kVersion);
    ASSERT_EQ(SetPrinterDataExW(writer, u"PrinterDriverData", u"Default OEM Devmode", REG_BINARY, corrupt.data(),
                                c.storedBytes),
              ERROR_SUCCESS);
    auto hooked = Hook(u"Office", printer);
    EXPECT_FALSE(hooked->Calls("SetOptions resolve=0").empty()) << "built anew";
    const Bytes part = PartOf(hooked->core->CurrentDevmode(), CoreKind::Unidrv);
    ASSERT_FALSE(part.empty());
    // No run of the stored filler: a lone 0xCC byte is honest data (a size field of 10444 bytes would read CC 28 00 00).
    const Bytes filler(8, 0xCC);
    EXPECT_EQ(std::search(part.begin(), part.end(), filler.begin(), filler.end()), part.end());
    EXPECT_EQ(StoredInPrinterData(printer), part);
  }
}

TEST_F(DevmodeRequestsTest, MergePushesAFreshPartsDefaultsOnceOnEachCore) {
  const struct {
    const char* name;
    CoreKind kind;
    const char* paper;
    std::vector<std::string> pushes;
    DWORD icmIntent;
  } cases[] = {
      // The sample's ".cfg" pre-configures long-edge duplex and the grey colour mode, which reach
      // the core under its own names.
      {"Unidrv, Letter", CoreKind::Unidrv, "1",
       {"SetOptions resolve=1 PaperSize=LETTER", "SetOptions resolve=1 Duplex=VERTICAL",
        "SetOptions resolve=1 ColorMode=Mono"}, 1},
      {"Unidrv, A4", CoreKind::Unidrv, "9",
       {"SetOptions resolve=1 PaperSize=A4", "SetOptions resolve=1 Duplex=VERTICAL",
        "SetOptions resolve=1 ColorMode=Mono"}, 1},
      {"PScript5, Letter", CoreKind::PostScript, "1",
       {"SetOptions resolve=1 PageSize=Letter", "SetOptions resolve=1 Duplex=DuplexNoTumble",
        "SetOptions resolve=1 ColorModel=Gray", "SetOptions resolve=1 %MetafileSpooling=False"}, 0},
      {"PScript5, A4", CoreKind::PostScript, "9",
       {"SetOptions resolve=1 PageSize=A4", "SetOptions resolve=1 Duplex=DuplexNoTumble",
        "SetOptions resolve=1 ColorModel=Gray", "SetOptions resolve=1 %MetafileSpooling=False"}, 0},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetKnob("locale.LOCALE_IPAPERSIZE", c.paper);
    const std::u16string name = u"Office " + std::u16string(1, static_cast<char16_t>(u'A' + n++));
    HANDLE printer = Install(name, SamplesBuildDir() / "driver", c.kind);
    auto hooked = Hook(name, printer);
    const Bytes defaults = hooked->core->CurrentDevmode();
    ASSERT_EQ(PartOf(defaults, c.kind)[24], 1);
    hooked->Calls("");
    hooked->modes.clear();

    const auto merged = hooked->core->MergeDevmode(defaults);
    ASSERT_TRUE(merged);
    EXPECT_EQ(hooked->modes, (std::vector<DWORD>{OEMDM_SIZE, OEMDM_DEFAULT, OEMDM_CONVERT, OEMDM_MERGE}));
    EXPECT_EQ(hooked->Calls("SetOptions"), c.pushes);
    const Bytes part = PartOf(*merged, c.kind);
    EXPECT_EQ(part[24], 0) << "the fresh flag is cleared";
    EXPECT_EQ(qv::DevmodeView(*merged).Dword(offsetof(DEVMODEW, dmICMIntent)), c.icmIntent);

    // The merged part is no longer fresh: a second merge pushes nothing.
    const auto again = hooked->core->MergeDevmode(*merged);
    ASSERT_TRUE(again);
    EXPECT_TRUE(hooked->Calls("SetOptions").empty());
    EXPECT_EQ(PartOf(*again, c.kind), part);

    // The renderer's merge of a plain build pushes nothing and answers false.
    Bytes rendered = defaults;
    CDevmodeHandler renderer(printer, CDevmodeHandler::kRenderer);
    EXPECT_FALSE(renderer.MergeDevmodeForRenderer(reinterpret_cast<DEVMODEW*>(rendered.data()),
                                                  rendered.data() + rendered.size() - part.size(), hooked->helper));
    EXPECT_TRUE(hooked->Calls("SetOptions").empty());
  }
}

// The pre-configured duplex and colour mode reach the core under the names the description's
// keyword maps give (an enforced value as a default one).
TEST_F(DevmodeRequestsTest, APreConfiguredDuplexAndColourModeArePushedByTheirCoreNames) {
  SetKnob("locale.LOCALE_IPAPERSIZE", "1");
  const struct {
    const char* name;
    const char* config;
    CoreKind kind;
    std::vector<std::string> pushes;
  } cases[] = {
      {"short edge, Unidrv", "[DEFAULT]\r\nDuplex.enforced=2\r\n", CoreKind::Unidrv,
       {"SetOptions resolve=1 PaperSize=LETTER", "SetOptions resolve=1 Duplex=HORIZONTAL"}},
      {"short edge, PScript5", "[DEFAULT]\r\nDuplex.enforced=duplex_short\r\n", CoreKind::PostScript,
       {"SetOptions resolve=1 PageSize=Letter", "SetOptions resolve=1 Duplex=DuplexTumble",
        "SetOptions resolve=1 %MetafileSpooling=False"}},
      {"none", "[DEFAULT]\r\nDuplex.default=0\r\n", CoreKind::Unidrv, {"SetOptions resolve=1 PaperSize=LETTER"}},
      {"no pre-configuration", "[Log]\r\nLog=0\r\n", CoreKind::PostScript,
       {"SetOptions resolve=1 PageSize=Letter", "SetOptions resolve=1 %MetafileSpooling=False"}},
      {"enforced grey, Unidrv", "[DEFAULT]\r\nColorMode.enforced=gray\r\n", CoreKind::Unidrv,
       {"SetOptions resolve=1 PaperSize=LETTER", "SetOptions resolve=1 ColorMode=Mono"}},
      {"colour, PScript5", "[DEFAULT]\r\nColorMode.default=color\r\n", CoreKind::PostScript,
       {"SetOptions resolve=1 PageSize=Letter", "SetOptions resolve=1 ColorModel=CMYK",
        "SetOptions resolve=1 %MetafileSpooling=False"}},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folderName = "preconfig" + std::to_string(n);
    const fs::path folder = DriverCopy(folderName);
    std::ofstream(folder / "qvsample.cfg", std::ios::binary | std::ios::trunc) << c.config;
    const std::u16string name = u"Preset " + std::u16string(1, static_cast<char16_t>(u'A' + n++));
    HANDLE printer = Install(name, folder, c.kind);
    auto hooked = Hook(name, printer);
    const Bytes defaults = hooked->core->CurrentDevmode();
    hooked->Calls("");
    const auto merged = hooked->core->MergeDevmode(defaults);
    ASSERT_TRUE(merged);
    EXPECT_EQ(hooked->Calls("SetOptions"), c.pushes);
  }
}

// A description whose colour feature names no core feature: the pre-configured grey is not pushed
// under a guessed core name.
TEST_F(DevmodeRequestsTest, APreConfiguredColourModeWithoutACoreFeaturePushesNothing) {
  SetKnob("locale.LOCALE_IPAPERSIZE", "1");
  const fs::path folder = DriverCopy("unmapped");
  std::ofstream(folder / "qvsample.cfg", std::ios::binary | std::ios::trunc) << "[DEFAULT]\r\nColorMode.default=gray\r\n";
  std::string text = ReadText(folder / "qvsample.dxd");
  const std::string map = "    *GPDKeywordMap: ColorMode\r\n";
  const auto at = text.find(map);
  ASSERT_NE(at, std::string::npos);
  text.erase(at, map.size());
  std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::trunc) << text;
  HANDLE printer = Install(u"Unmapped", folder, CoreKind::Unidrv);
  auto hooked = Hook(u"Unmapped", printer);
  const Bytes defaults = hooked->core->CurrentDevmode();
  hooked->Calls("");
  const auto merged = hooked->core->MergeDevmode(defaults);
  ASSERT_TRUE(merged);
  EXPECT_EQ(hooked->Calls("SetOptions"), std::vector<std::string>{"SetOptions resolve=1 PaperSize=LETTER"});
}

TEST_F(DevmodeRequestsTest, AFreshPartsTrueTypeSettingFollowsTheCountryUnlessPreConfigured) {
  // The merge reads "PDLKind" where a DEVMODE's settings live: the sample keeps it in printer data,
  // here made PCL by default (the country rule is PCL's); the public TrueType field is the
  // "TTOption" the merge sets.
  const struct {
    const char* name;
    const char* country;
    const char* config;
    std::optional<SHORT> ttOption;  // none: the default DEVMODE's value stays
  } cases[] = {
      {"country 7", "7", nullptr, DMTT_BITMAP},
      {"country 359", "359", nullptr, DMTT_BITMAP},
      {"country 1", "1", nullptr, DMTT_SUBDEV},
      {"pre-configured font substitution", "7", "[DEFAULT]\r\nFont_subst.default=1\r\n", std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetKnob("locale.LOCALE_ICOUNTRY", c.country);
    const fs::path folder = DriverCopy("truetype" + std::to_string(n));
    const std::string pdl = "*Feature: PDLKind\r\n{\r\n    *Name: \"Page Description Language\"\r\n    *OEMDataType: PRINTERDATA";
    std::string text = ReadText(folder / "qvsample.dxd");
    const std::size_t at = text.find(pdl);
    ASSERT_NE(at, std::string::npos);
    const std::string qnt = "*DefaultOption: QNT";
    const std::size_t option = text.find(qnt, at);
    ASSERT_NE(option, std::string::npos);
    text.replace(option, qnt.size(), "*DefaultOption: PCL");
    std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::trunc) << text;
    if (c.config) std::ofstream(folder / "qvsample.cfg", std::ios::binary | std::ios::trunc) << c.config;
    const std::u16string name = u"Fonts " + std::u16string(1, static_cast<char16_t>(u'A' + n++));
    HANDLE printer = Install(name, folder, CoreKind::Unidrv);
    auto hooked = Hook(name, printer);
    const Bytes defaults = hooked->core->CurrentDevmode();
    const auto merged = hooked->core->MergeDevmode(defaults);
    ASSERT_TRUE(merged);
    const auto before = qv::DevmodeView(defaults).Short(offsetof(DEVMODEW, dmTTOption));
    EXPECT_EQ(qv::DevmodeView(*merged).Short(offsetof(DEVMODEW, dmTTOption)), c.ttOption ? c.ttOption : before);
  }
}

TEST_F(DevmodeRequestsTest, CustomisedPushesReachTheCoreAndRestoreDmFields) {
  // The sample made a customised build: the duplex preset for new documents, the colour fixed.
  const fs::path folder = DriverCopy("customised");
  std::string text = ReadText(folder / "qvsample.dxd");
  const std::string duplex = "*Feature: Duplex\r\n{\r\n";
  const auto at = text.find(duplex);
  ASSERT_NE(at, std::string::npos);
  text.insert(at + duplex.size(), "    *CustomizeFlag: DefaultOption\r\n    *CustomizedDefault: DuplexShortEdge\r\n");
  text = "*PDCTID: \"QVC4500X\"\r\n" + text +
         "\r\n*Feature: ColorMode\r\n{\r\n    *OEMDataType: PUBDM\r\n    *GPDKeywordMap: ColorMode\r\n"
         "    *PPDKeywordMap: ColorModel\r\n    *CustomizeFlag: NotChange\r\n    *CustomizedDefault: Color\r\n"
         "    *DefaultOption: Mono\r\n    *Option: Mono\r\n    {\r\n        *GPDKeywordMap: Mono\r\n"
         "        *PPDKeywordMap: Gray\r\n    }\r\n    *Option: Color\r\n    {\r\n"
         "        *GPDKeywordMap: 24bpp\r\n        *PPDKeywordMap: CMYK\r\n    }\r\n}\r\n"
         // A PScript5 device setting the build presets.
         "\r\n*Feature: JobTimeOut\r\n{\r\n    *OEMDataType: PRINTERDATA\r\n    *InputType: PickOne\r\n"
         "    *CustomizeFlag: DefaultOption\r\n    *CustomizedDefault: T60\r\n    *DefaultOption: T0\r\n"
         "    *Option: T0\r\n    *Option: T60\r\n}\r\n";
  std::ofstream(folder / "qvsample.dxd", std::ios::binary) << text;

  const struct {
    const char* name;
    CoreKind kind;
    std::vector<std::string> fresh;
    std::vector<std::string> kept;
  } cases[] = {
      {"Unidrv", CoreKind::Unidrv,
       {"SetOptions resolve=1 PaperSize=LETTER", "SetOptions resolve=1 Duplex=VERTICAL",
        "SetOptions resolve=1 ColorMode=Mono", "SetOptions resolve=1 Duplex=HORIZONTAL",
        "SetOptions resolve=1 ColorMode=24bpp"},
       {"SetOptions resolve=1 ColorMode=24bpp"}},
      {"PScript5", CoreKind::PostScript,
       {"SetOptions resolve=1 PageSize=Letter", "SetOptions resolve=1 Duplex=DuplexNoTumble",
        "SetOptions resolve=1 ColorModel=Gray", "SetOptions resolve=1 %MetafileSpooling=False",
        "SetOptions resolve=1 Duplex=DuplexTumble", "SetOptions resolve=1 ColorModel=CMYK"},
       {"SetOptions resolve=1 ColorModel=CMYK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string name = c.kind == CoreKind::Unidrv ? u"Custom" : u"Custom PS";
    HANDLE printer = Install(name, folder, c.kind);
    auto hooked = Hook(name, printer);
    Bytes defaults = hooked->core->CurrentDevmode();
    hooked->Calls("");
    // The Unidrv core names dmColor for its colour option; the PostScript core keeps its colour
    // model apart from dmColor.
    const DWORD fieldsBefore = *qv::DevmodeView(defaults).Dword(offsetof(DEVMODEW, dmFields));
    ASSERT_EQ(fieldsBefore & DM_COLOR, c.kind == CoreKind::Unidrv ? DWORD{DM_COLOR} : 0u);

    const auto merged = hooked->core->MergeDevmode(defaults);
    ASSERT_TRUE(merged);
    EXPECT_EQ(hooked->Calls("SetOptions"), c.fresh);
    // The pushes changed the core's settings in the DEVMODE, but not the fields it names.
    LPCSTR option = nullptr;
    Bytes copy = *merged;
    ASSERT_EQ(hooked->helper->GetOption(reinterpret_cast<DEVMODEW*>(copy.data()), static_cast<DWORD>(copy.size()),
                                        c.kind == CoreKind::Unidrv ? "ColorMode" : "ColorModel", &option),
              S_OK);
    EXPECT_STREQ(option, c.kind == CoreKind::Unidrv ? "24bpp" : "CMYK");
    EXPECT_EQ(*qv::DevmodeView(*merged).Dword(offsetof(DEVMODEW, dmFields)), fieldsBefore);

    // Later merges push only what the build fixes.
    ASSERT_TRUE(hooked->core->MergeDevmode(*merged));
    EXPECT_EQ(hooked->Calls("SetOptions"), c.kept);

    // The renderer's merge pushes the same, whatever the part's fresh flag, and never clears it.
    Bytes rendered = defaults;
    const std::size_t partAt = rendered.size() - PartOf(rendered, c.kind).size();
    ASSERT_EQ(rendered[partAt + 24], 1);
    CDevmodeHandler renderer(printer, CDevmodeHandler::kRenderer);
    EXPECT_TRUE(renderer.MergeDevmodeForRenderer(reinterpret_cast<DEVMODEW*>(rendered.data()),
                                                 rendered.data() + partAt, hooked->helper));
    EXPECT_EQ(hooked->Calls("SetOptions"), c.kept);
    EXPECT_EQ(rendered[partAt + 24], 1);

    // At printer initialisation the build's device settings are set in the model, on PScript5 only.
    auto opened = COpenedPrinter::Open(printer, hooked->helper, rendered);
    ASSERT_EQ(opened->Manager().SetCurrentOption("JobTimeOut", "T0"), S_OK);
    CDevmodeHandler settings(printer, CDevmodeHandler::kUserInterface);
    EXPECT_TRUE(settings.ApplyCustomizedDeviceSettings(&opened->Manager()));
    std::string timeOut;
    ASSERT_EQ(opened->Manager().GetCurrentOption("JobTimeOut", timeOut), S_OK);
    EXPECT_EQ(timeOut, c.kind == CoreKind::Unidrv ? "T0" : "T60");
  }

}

TEST_F(DevmodeRequestsTest, ApplicationPartsAreConvertedOrRefusedByWhatTheirSizesSay) {
  HANDLE printer = Install(u"Office", SamplesBuildDir() / "driver", CoreKind::Unidrv);
  auto hooked = Hook(u"Office", printer);
  const Bytes defaults = hooked->core->CurrentDevmode();
  const Bytes defaultPart = PartOf(defaults, CoreKind::Unidrv);
  const std::size_t partAt = defaults.size() - defaultPart.size();
  const std::size_t size = defaultPart.size();

  // An older part: 12-byte header, content from byte 12 lands at byte 24 of the output.
  Bytes older = defaults;
  std::fill(older.begin() + static_cast<std::ptrdiff_t>(partAt), older.end(), BYTE{0});
  const DWORD olderSize = static_cast<DWORD>(size - 12);
  qv::StoreLE<DWORD>(older.data() + partAt, olderSize);
  qv::StoreLE<DWORD>(older.data() + partAt + 4, kPrivatePartSignature);
  qv::StoreLE<DWORD>(older.data() + partAt + 8, 0x5F000000);
  for (std::size_t i = 12; i < olderSize; ++i) older[partAt + i] = static_cast<BYTE>(0x40 + i);
  older[partAt + 12] = 0;  // its first content byte becomes the fresh flag: not fresh
  auto merged = hooked->core->MergeDevmode(older);
  ASSERT_TRUE(merged);
  Bytes part = PartOf(*merged, CoreKind::Unidrv);
  ASSERT_EQ(part.size(), size);
  EXPECT_EQ(qv::LoadLE<DWORD>(part.data() + 20), kVersion) << "the header is this driver's";
  for (std::size_t i = 25; i < size; ++i) EXPECT_EQ(part[i], static_cast<BYTE>(0x40 + i - 12)) << i;

  // Parts whose sizes lie: taken as foreign, the output keeps the default's feature bytes and is fresh
  // (so the merge pushes its defaults and clears the flag again).
  const struct {
    const char* name;
    DWORD size;
  } lies[] = {{"beyond the DEVMODE", 0x7FFF}, {"below a header", 8}, {"past the end by one", static_cast<DWORD>(size + 1)}};
  for (const auto& lie : lies) {
    SCOPED_TRACE(lie.name);
    Bytes lying = defaults;
    qv::StoreLE<DWORD>(lying.data() + partAt, lie.size);
    hooked->Calls("");
    merged = hooked->core->MergeDevmode(lying);
    ASSERT_TRUE(merged);
    part = PartOf(*merged, CoreKind::Unidrv);
    ASSERT_EQ(part.size(), size);
    EXPECT_EQ(Bytes(part.begin() + 28, part.end()), Bytes(defaultPart.begin() + 28, defaultPart.end()));
    EXPECT_EQ(hooked->Calls("SetOptions"),
              (std::vector<std::string>{"SetOptions resolve=1 PaperSize=LETTER", "SetOptions resolve=1 Duplex=VERTICAL",
                                        "SetOptions resolve=1 ColorMode=Mono"}));
    EXPECT_EQ(part[24], 0);
  }
}

TEST_F(DevmodeRequestsTest, EmulationMapsTheOutputDevmodeWhenTheDescriptionTurnsItOn) {
  const fs::path folder = DriverCopy("emulating");
  std::ofstream(folder / "qvsample.cfg", std::ios::binary)
      << "[Log]\r\nLog=0\r\n[DME,1]\r\nbin.TRAY1=15\r\nfields.COPIES=1\r\nformdb.mode=1\r\n";
  std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::app)
      << "\r\n*Feature: DevmodeEmulation\r\n{\r\n    *OEMDataType: PRINTERDATA\r\n    *InputType: PickOne\r\n"
         "    *DefaultOption: On\r\n    *Option: Off\r\n    *Option: On\r\n}\r\n";
  HANDLE printer = Install(u"Emulating", folder, CoreKind::Unidrv);

  auto core = CoreDriver::ForPrinter(u"Emulating");
  IPrintCoreHelper* helper = core->CreateHelper();
  {
    // The model manager loads the same table and reads the form-database switch through it.
    Bytes devmode = core->CurrentDevmode();
    auto opened = COpenedPrinter::Open(printer, helper, devmode);
    ASSERT_NE(opened->Manager().GetDmeTable(), nullptr);
    EXPECT_EQ(opened->Manager().GetDmeTable()->HasSection(), 1);
    EXPECT_TRUE(opened->Manager().IsDevmodeEmulationOn());
    // The paper sizes follow it: a fixed size shows its spooler form's name while emulation is on.
    auto text = [&](const char* attribute) {
      DWORD type = 0;
      BYTE* data = nullptr;
      DWORD size = 0;
      if (opened->Manager().GetOptionAttribute("PaperSize", "A4", attribute, &type, &data, &size) != S_OK || !data)
        return std::u16string(u"<none>");
      std::u16string value;
      for (DWORD i = 0; i + 1 < size; i += 2) value.push_back(static_cast<char16_t>(qv::LoadLE<WORD>(data + i)));
      return value;
    };
    const std::u16string formName = text("FormName");
    const std::u16string ownName = text("DisplayNameBase");
    ASSERT_NE(formName, ownName);
    EXPECT_EQ(text("DisplayName"), formName);
    ASSERT_EQ(opened->Manager().SetCurrentOption("DevmodeEmulation", "Off"), S_OK);
    EXPECT_FALSE(opened->Manager().IsDevmodeEmulationOn());
    EXPECT_EQ(text("DisplayName"), ownName);
  }
  helper->Release();

  CDevmodeHandler renderer(printer, CDevmodeHandler::kRenderer);
  Bytes out = core->CurrentDevmode();
  auto* publicOut = reinterpret_cast<DEVMODEW*>(out.data());
  publicOut->dmDefaultSource = 15;
  publicOut->dmFields = DM_COPIES | DM_DEFAULTSOURCE | DM_MEDIATYPE;
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.pPublicDMIn = publicOut;
  param.pPublicDMOut = publicOut;
  param.pOEMDMOut = nullptr;  // no plug-in area: the model reads its defaults
  EXPECT_EQ(renderer.ApplyDevmodeEmulation(&param), S_OK);
  EXPECT_EQ(publicOut->dmDefaultSource, 1);
  EXPECT_EQ(publicOut->dmFields, DM_DEFAULTSOURCE | DM_COLLATE | DM_PRINTQUALITY | DM_YRESOLUTION);
  EXPECT_EQ(renderer.ApplyDevmodeEmulation(nullptr), E_FAIL);

  // The sample's own ".cfg" has no emulation section: the output stays as it is.
  HANDLE plain = Install(u"Plain", SamplesBuildDir() / "driver", CoreKind::Unidrv);
  CDevmodeHandler plainRenderer(plain, CDevmodeHandler::kRenderer);
  publicOut->dmDefaultSource = 15;
  param.hPrinter = plain;
  EXPECT_EQ(plainRenderer.ApplyDevmodeEmulation(&param), S_OK);
  EXPECT_EQ(publicOut->dmDefaultSource, 15);
}

// An application's DEVMODE on its way to a job, on each core: the core merges it through the
// user-interface requests (the application's public fields come through, with the driver's private
// part), then the renderer's emulation step reads the values it wrote for another driver through the
// ".cfg" table; without the table they stay as the application wrote them.
TEST_F(DevmodeRequestsTest, AnApplicationsDevmodeIsMergedThenEmulatedWithTheTableOnly) {
  int n = 0;
  for (const CoreKind kind : {CoreKind::Unidrv, CoreKind::PostScript}) {
    for (const bool withTable : {true, false}) {
      SCOPED_TRACE(std::string(kind == CoreKind::Unidrv ? "Unidrv" : "PScript5") +
                   (withTable ? " with the table" : " without the table"));
      const fs::path folder = DriverCopy("driver" + std::to_string(n));
      if (withTable)
        std::ofstream(folder / "qvsample.cfg", std::ios::binary)
            << "[Log]\r\nLog=0\r\n[DME,1]\r\nbin.TRAY1=15\r\nfields.COPIES=1\r\n";
      std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::app)
          << "\r\n*Feature: DevmodeEmulation\r\n{\r\n    *OEMDataType: TEMPORARY\r\n    *InputType: PickOne\r\n"
             "    *DefaultOption: On\r\n    *Option: Off\r\n    *Option: On\r\n}\r\n";
      const std::u16string name = u"Application " + std::u16string(1, static_cast<char16_t>(u'A' + n++));
      HANDLE printer = Install(name, folder, kind);
      auto hooked = Hook(name, printer);

      Bytes application(hooked->core->CurrentDevmode().begin(),
                        hooked->core->CurrentDevmode().begin() + sizeof(DEVMODEW));
      qv::StoreLE<WORD>(application.data() + offsetof(DEVMODEW, dmDriverExtra), 0);
      qv::MutableDevmodeView view(application);
      view.SetDword(offsetof(DEVMODEW, dmFields), DM_ORIENTATION | DM_COPIES | DM_DEFAULTSOURCE);
      view.SetShort(offsetof(DEVMODEW, dmOrientation), DMORIENT_LANDSCAPE);
      view.SetShort(offsetof(DEVMODEW, dmCopies), 3);
      view.SetShort(offsetof(DEVMODEW, dmDefaultSource), 15);
      auto merged = hooked->core->MergeDevmode(application);
      ASSERT_TRUE(merged);
      EXPECT_EQ(qv::DevmodeView(*merged).Short(offsetof(DEVMODEW, dmOrientation)), DMORIENT_LANDSCAPE);
      EXPECT_EQ(qv::DevmodeView(*merged).Short(offsetof(DEVMODEW, dmCopies)), 3);
      ASSERT_FALSE(PartOf(*merged, kind).empty());

      CDevmodeHandler renderer(printer, CDevmodeHandler::kRenderer);
      auto* publicOut = reinterpret_cast<DEVMODEW*>(merged->data());
      OEMDMPARAM param{};
      param.cbSize = sizeof param;
      param.hPrinter = printer;
      param.pPublicDMIn = publicOut;
      param.pPublicDMOut = publicOut;
      param.pOEMDMOut = nullptr;  // the model reads the description's defaults
      EXPECT_EQ(renderer.ApplyDevmodeEmulation(&param), S_OK);
      const qv::DevmodeView out(*merged);
      EXPECT_EQ(out.Short(offsetof(DEVMODEW, dmDefaultSource)), withTable ? 1 : 15);
      EXPECT_EQ(out.Short(offsetof(DEVMODEW, dmOrientation)), DMORIENT_LANDSCAPE);
      EXPECT_EQ(out.Short(offsetof(DEVMODEW, dmCopies)), 3);
      EXPECT_EQ((*out.Dword(offsetof(DEVMODEW, dmFields)) & DM_COPIES) != 0, !withTable)
          << "the table clears the copies field";
    }
  }
}

}  // namespace
}  // namespace Qvpf

namespace Qvpf {
namespace {

// The first merge step on Unidrv brings the paper fields of the output in line with the spooler's
// forms: a size the input names by its form, a user size where no form fits; the renderer turns a
// user size wider than long into a landscape sheet.
TEST_F(DevmodeRequestsTest, TheMergeMatchesThePaperFieldsToTheForms) {
  const fs::path folder = DriverCopy("paper");
  std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::app)
      << "\r\n*Feature: ChangePaperInfoHandling\r\n{\r\n    *OEMDataType: TEMPORARY\r\n    *InputType: PickOne\r\n"
         "    *DefaultOption: Off\r\n    *Option: Off\r\n    *Option: On\r\n}\r\n";
  const auto [printer, defaults, partSize, partAt] = InstallUnidrv(u"Paper", folder);
  constexpr SHORT kA4Form = 9;  // the spooler's ninth form

  struct Case {
    const char* name;
    DWORD caller;
    SHORT inPaper;           // with DM_PAPERSIZE; 0 without
    SHORT outWidth, outLength;
    SHORT paper;             // the output's dmPaperSize afterwards
    DWORD fields;            // its paper bits afterwards
    SHORT width, length, orientation;
  };
  const DWORD sides = DM_PAPERLENGTH | DM_PAPERWIDTH;
  const Case cases[] = {
      {"a form within a millimetre", CDevmodeHandler::kUserInterface, kA4Form, 2100, 2970, kA4Form, DM_PAPERSIZE, 2100,
       2970, DMORIENT_PORTRAIT},
      {"turned", CDevmodeHandler::kUserInterface, kA4Form, 2975, 2095, kA4Form, DM_PAPERSIZE, 2100, 2970,
       DMORIENT_PORTRAIT},
      {"no form fits", CDevmodeHandler::kUserInterface, kA4Form, 2112, 2970, 256, DM_PAPERSIZE | sides, 2112, 2970,
       DMORIENT_PORTRAIT},
      {"the input names no size", CDevmodeHandler::kUserInterface, 0, 2100, 2970, 256, DM_PAPERSIZE | sides, 2100, 2970,
       DMORIENT_PORTRAIT},
      {"the renderer's landscape user size", CDevmodeHandler::kRenderer, 256, 2970, 2100, 256, DM_PAPERSIZE | sides,
       2100, 2970, DMORIENT_LANDSCAPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes in = defaults;
    Bytes out = defaults;
    auto* publicIn = reinterpret_cast<DEVMODEW*>(in.data());
    auto* publicOut = reinterpret_cast<DEVMODEW*>(out.data());
    publicIn->dmFields = c.inPaper ? (publicIn->dmFields | DM_PAPERSIZE) : (publicIn->dmFields & ~DM_PAPERSIZE);
    publicIn->dmPaperSize = c.inPaper;
    publicOut->dmFields = ((publicOut->dmFields | sides) & ~DM_PAPERSIZE) | DM_NUP;
    publicOut->dmPaperSize = 0;
    publicOut->dmPaperWidth = c.outWidth;
    publicOut->dmPaperLength = c.outLength;
    publicOut->dmOrientation = DMORIENT_PORTRAIT;
    CDevmodeHandler handler(printer, c.caller);
    OEMDMPARAM param = MergeParam(printer, in, out, partAt, partSize);
    ASSERT_EQ(handler.PrepareMerge(&param), S_OK);
    EXPECT_EQ(publicOut->dmPaperSize, c.paper);
    EXPECT_EQ(publicOut->dmFields & (DM_PAPERSIZE | sides), c.fields);
    EXPECT_EQ(publicOut->dmPaperWidth, c.width);
    EXPECT_EQ(publicOut->dmPaperLength, c.length);
    EXPECT_EQ(publicOut->dmOrientation, c.orientation);
    EXPECT_EQ(publicOut->dmFields & DM_NUP, 0u);
  }
}


// With "ChangePaperInfoHandling" on, the input's paper is copied over: a user size with its sides, a
// form with the form's sides (shorter one as the width).
TEST_F(DevmodeRequestsTest, WithChangePaperInfoHandlingTheInputsPaperIsCopied) {
  const fs::path folder = DriverCopy("paperOn");
  std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::app)
      << "\r\n*Feature: ChangePaperInfoHandling\r\n{\r\n    *OEMDataType: PRINTERDATA\r\n    *InputType: PickOne\r\n"
         "    *DefaultOption: On\r\n    *Option: Off\r\n    *Option: On\r\n}\r\n";
  const auto [printer, defaults, partSize, partAt] = InstallUnidrv(u"PaperOn", folder);
  const DWORD sides = DM_PAPERLENGTH | DM_PAPERWIDTH;
  struct Case {
    const char* name;
    SHORT inPaper, inWidth, inLength;
    SHORT paper;
    DWORD fields;
    SHORT width, length;
  };
  const Case cases[] = {
      {"a user size", 256, 1500, 2000, 256, DM_PAPERSIZE | sides, 1500, 2000},
      {"a form", 9, 0, 0, 9, DM_PAPERSIZE | sides, 2100, 2970},
      // A paper size of 0 is nothing to copy: the sizes are matched to the forms, and none is named.
      {"paper size 0", 0, 0, 0, 256, DM_PAPERSIZE | sides, 2100, 2970},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes in = defaults;
    Bytes out = defaults;
    auto* publicIn = reinterpret_cast<DEVMODEW*>(in.data());
    auto* publicOut = reinterpret_cast<DEVMODEW*>(out.data());
    publicIn->dmFields |= DM_PAPERSIZE;
    publicIn->dmPaperSize = c.inPaper;
    publicIn->dmPaperWidth = c.inWidth;
    publicIn->dmPaperLength = c.inLength;
    publicOut->dmFields = (publicOut->dmFields | sides) & ~DM_PAPERSIZE;
    publicOut->dmPaperSize = 0;
    publicOut->dmPaperWidth = 2100;
    publicOut->dmPaperLength = 2970;
    CDevmodeHandler handler(printer, CDevmodeHandler::kUserInterface);
    OEMDMPARAM param = MergeParam(printer, in, out, partAt, partSize);
    ASSERT_EQ(handler.PrepareMerge(&param), S_OK);
    EXPECT_EQ(publicOut->dmPaperSize, c.paper);
    EXPECT_EQ(publicOut->dmFields & (DM_PAPERSIZE | sides), c.fields);
    EXPECT_EQ(publicOut->dmPaperWidth, c.width);
    EXPECT_EQ(publicOut->dmPaperLength, c.length);
  }
}


// The renderer's emulation step beyond the table: a resolution merge of 0 takes the user's own
// default resolution, a colour mode sets "OutputColor" from the input's dmColor, and a media merge
// selects the "BypassPaperType" option whose "*DdmMap:" number plus 513 is the media type.
TEST_F(DevmodeRequestsTest, EmulationTakesResolutionColourAndMediaIntoTheModel) {
  const fs::path folder = DriverCopy("emulatingMedia");
  std::ofstream(folder / "qvsample.cfg", std::ios::binary)
      << "[Log]\r\nLog=0\r\n[DME,1]\r\nresolution.merge=0\r\nmedia.merge=1\r\n";
  std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::app)
      << "\r\n*Feature: DevmodeEmulation\r\n{\r\n    *OEMDataType: TEMPORARY\r\n    *InputType: PickOne\r\n"
         "    *DefaultOption: On\r\n    *Option: Off\r\n    *Option: On\r\n}\r\n"
         "*Feature: BypassPaperType\r\n{\r\n    *OEMDataType: OEMDM_MUST\r\n    *DataType: BYTE\r\n"
         "    *DMOrder: 30\r\n    *InputType: PickOne\r\n    *DefaultOption: Plain\r\n"
         "    *Option: Plain { *DdmMap: 0 }\r\n    *Option: Thick { *DdmMap: 1 }\r\n"
         "    *Option: Film { *DdmMap: 3 }\r\n}\r\n";
  const auto [printer, defaults, partSize, partAt] = InstallUnidrv(u"EmulatingMedia", folder);

  // The user's own default DEVMODE, whose resolution the output takes.
  Bytes user = defaults;
  reinterpret_cast<DEVMODEW*>(user.data())->dmPrintQuality = 300;
  reinterpret_cast<DEVMODEW*>(user.data())->dmYResolution = 300;
  PRINTER_INFO_9W info9{reinterpret_cast<DEVMODEW*>(user.data())};
  ASSERT_TRUE(SetPrinterW(printer, 9, reinterpret_cast<LPBYTE>(&info9), 0));

  Bytes out = defaults;
  auto* publicOut = reinterpret_cast<DEVMODEW*>(out.data());
  publicOut->dmFields |= DM_MEDIATYPE;
  publicOut->dmMediaType = 516;  // "Film": 3 + 513
  publicOut->dmPrintQuality = 600;
  publicOut->dmYResolution = 600;
  CDevmodeHandler renderer(printer, CDevmodeHandler::kRenderer);
  OEMDMPARAM param{};
  param.cbSize = sizeof param;
  param.hPrinter = printer;
  param.pPublicDMIn = publicOut;
  param.pPublicDMOut = publicOut;
  param.pOEMDMOut = out.data() + partAt;
  param.cbBufSize = static_cast<DWORD>(partSize);
  ASSERT_EQ(renderer.ApplyDevmodeEmulation(&param), S_OK);
  EXPECT_EQ(publicOut->dmPrintQuality, 300);
  EXPECT_EQ(publicOut->dmYResolution, 300);
  EXPECT_NE(publicOut->dmFields & DM_MEDIATYPE, 0u);
  CDeviceModel_PlugIn model(CDXDSingleton::GetInstance()->GetDescription(printer),
                            std::span<BYTE>(out).subspan(partAt, partSize), printer);
  model.LoadSettings(printer, 0);
  LPCSTR media = nullptr;
  ASSERT_EQ(model.GetOption("BypassPaperType", &media), S_OK);
  EXPECT_STREQ(media, "Film");
}


// A fresh part's locale paper reaches the core under the core's own option name: on Unidrv the
// description's "*GPDKeywordMap:" of the paper size ("LETTER"), which the core takes.
TEST_F(DevmodeRequestsTest, TheLocalePaperReachesTheCoreUnderItsOwnName) {
  const fs::path folder = DriverCopy("a4core");
  {
    std::string text = ReadText(folder / "qvsample_paper.gpi");
    const std::size_t at = text.find("*DefaultOption: LETTER");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 22, "*DefaultOption: A4");
    std::ofstream(folder / "qvsample_paper.gpi", std::ios::binary | std::ios::trunc) << text;
  }
  for (const char* paper : {"1", "9"}) {
    SCOPED_TRACE(paper);
    SetKnob("locale.LOCALE_IPAPERSIZE", paper);
    const std::u16string name = std::u16string(u"A4 core ") + (paper[0] == '1' ? u"Letter" : u"A4");
    HANDLE printer = Install(name, folder, CoreKind::Unidrv);
    auto hooked = Hook(name, printer);
    const auto merged = hooked->core->MergeDevmode(hooked->core->CurrentDevmode());
    ASSERT_TRUE(merged);
    EXPECT_EQ(reinterpret_cast<const DEVMODEW*>(merged->data())->dmPaperSize, paper[0] == '1' ? DMPAPER_LETTER : DMPAPER_A4);
  }
}


// A customised build's fixed resolution reaches the public resolution fields on the merge: PScript5
// by its "Resolution" options, Unidrv by "DriverResolution", whose "Auto" leaves them as they are.
TEST_F(DevmodeRequestsTest, ACustomisedResolutionSetsThePublicResolution) {
  const struct {
    const char* name;
    CoreKind kind;
    const char* extra;  // appended to the description
    SHORT dpi;          // dmPrintQuality and dmYResolution after the merge
  } cases[] = {
      {"Unidrv dpi300", CoreKind::Unidrv,
       "*Feature: DriverResolution\r\n{\r\n    *OEMDataType: PRINTERDATA\r\n    *InputType: PickOne\r\n"
       "    *CustomizeFlag: NotChange\r\n    *CustomizedDefault: dpi300\r\n    *DefaultOption: dpi300\r\n"
       "    *Option: Auto\r\n    *Option: dpi300\r\n    *Option: dpi600\r\n}\r\n",
       300},
      {"Unidrv Auto", CoreKind::Unidrv,
       "*Feature: DriverResolution\r\n{\r\n    *OEMDataType: PRINTERDATA\r\n    *InputType: PickOne\r\n"
       "    *CustomizeFlag: NotChange\r\n    *CustomizedDefault: Auto\r\n    *DefaultOption: Auto\r\n"
       "    *Option: Auto\r\n    *Option: dpi300\r\n    *Option: dpi600\r\n}\r\n",
       0},
      {"PScript5 DPI1200", CoreKind::PostScript, "", 1200},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case installs its own copy of the driver over the one before: the description is read anew.
    ResetDescriptionCacheForTest();
    const fs::path folder = DriverCopy("resolution" + std::to_string(n));
    std::string text = ReadText(folder / "qvsample.dxd");
    const std::string resolution = "*Feature: Resolution\r\n{\r\n";
    const auto at = text.find(resolution);
    ASSERT_NE(at, std::string::npos);
    if (c.kind == CoreKind::PostScript)
      text.insert(at + resolution.size(), "    *CustomizeFlag: NotChange\r\n    *CustomizedDefault: DPI1200\r\n");
    text = "*PDCTID: \"QVC4500X\"\r\n" + text + "\r\n" + c.extra;
    std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::trunc) << text;
    const std::u16string name = u"Resolution " + std::u16string(1, static_cast<char16_t>(u'A' + n++));
    HANDLE printer = Install(name, folder, c.kind);
    auto hooked = Hook(name, printer);
    Bytes defaults = hooked->core->CurrentDevmode();
    auto* dm = reinterpret_cast<DEVMODEW*>(defaults.data());
    dm->dmPrintQuality = 600;
    dm->dmYResolution = 600;
    const auto merged = hooked->core->MergeDevmode(defaults);
    ASSERT_TRUE(merged);
    const SHORT expected = c.dpi ? c.dpi : 600;
    EXPECT_EQ(qv::DevmodeView(*merged).Short(offsetof(DEVMODEW, dmPrintQuality)), expected);
    EXPECT_EQ(qv::DevmodeView(*merged).Short(offsetof(DEVMODEW, dmYResolution)), expected);
  }
}



// A customised build that fixes the tray an application selects: the core does not know the
// description's tray name, so the tray goes into dmDefaultSource by its "*DdmMap:" number, which a
// description may write in hexadecimal ("0x0101" is tray 257).
TEST_F(DevmodeRequestsTest, AFixedApplicationTrayIsWrittenByItsNumber) {
  const fs::path folder = DriverCopy("tray");
  {
    std::string text = ReadText(folder / "qvsample_media.inc");
    const std::string inputBin = "*Feature: InputBin\r\n{\r\n";
    const auto at = text.find(inputBin);
    ASSERT_NE(at, std::string::npos);
    text.insert(at + inputBin.size(), "    *CustomizeFlag: NotChange\r\n    *CustomizedDefault: Tray1\r\n");
    std::ofstream(folder / "qvsample_media.inc", std::ios::binary | std::ios::trunc) << text;
  }
  {
    std::string text = ReadText(folder / "qvsample.dxd");
    text = "*PDCTID: \"QVC4500X\"\r\n" + text +
           "\r\n*Feature: PaperTraySelectionMethod\r\n{\r\n    *OEMDataType: PRINTERDATA\r\n"
           "    *InputType: PickOne\r\n    *DefaultOption: Application\r\n    *Option: Printer\r\n"
           "    *Option: Application\r\n}\r\n";
    std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::trunc) << text;
  }
  HANDLE printer = Install(u"Tray", folder, CoreKind::Unidrv);
  auto hooked = Hook(u"Tray", printer);
  const auto merged = hooked->core->MergeDevmode(hooked->core->CurrentDevmode());
  ASSERT_TRUE(merged);
  EXPECT_EQ(qv::DevmodeView(*merged).Short(offsetof(DEVMODEW, dmDefaultSource)), 0x0101);
}

}  // namespace
}  // namespace Qvpf
