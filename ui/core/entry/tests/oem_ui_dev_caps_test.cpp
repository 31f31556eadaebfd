// IOemUI's DeviceCapabilities over the sample printer: what each host serves, the list status, and
// the printer entries that printer initialisation stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/model/opened_printer.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/oem_ui.h"
#include "platform/coredriver/spooler_sinks.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"
#include "platform/machine/state_mark.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "ui/core/devcaps/dev_caps.h"
#include "ui/core/devcaps/dev_caps_kept_answers.h"
#include "ui/core/devcaps/dev_caps_kept_set_ups.h"
#include "ui/core/entry/oem_ui.h"
#include "ui/core/entry/ui_dll_entry.h"
#include "ui/core/entry/ui_plugin_state.h"

namespace {

constexpr const char16_t* kPrinter = u"QV Office MFP C4500";

class OemUiDevCapsTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Qvpf::ResetUiPluginStateForTest();
  }
  void TearDown() override {
    for (IUnknown* object : held_) object->Release();
    held_.clear();
    if (printer_) ClosePrinter(printer_);
    Qvpf::ResetUiPluginStateForTest();
    MachineTest::TearDown();
  }
  // `access` 0 opens the printer with the default rights, as the host opens an application's handle.
  IPrintOemUI2* Open(qv::spooler::CoreKind kind, std::filesystem::path folder = {},
                     DWORD access = PRINTER_ALL_ACCESS) {
    if (folder.empty()) folder = SamplesBuildDir() / "driver";
    EXPECT_EQ(qv::spooler::InstallPrinter({kPrinter, u"", folder, kind}), ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    EXPECT_TRUE(OpenPrinterW(kPrinter, &printer_, access ? &defaults : nullptr));
    core_ = qv::coredriver::CoreDriver::ForPrinter(kPrinter);
    return NewObject();
  }
  // Another plug-in object over the open printer, as the core makes one for every question.
  IPrintOemUI2* NewObject() {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    void* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI2, &object), S_OK);
    factory->Release();
    auto* ui = static_cast<IPrintOemUI2*>(object);
    held_.push_back(ui);
    IUnknown* helper = core_->CreateHelper();
    held_.push_back(helper);
    EXPECT_EQ(ui->PublishDriverInterface(helper), S_OK);
    return ui;
  }

  // Questions answered by a model the process keeps set up, made or reused.
  static std::uint64_t ModelQuestions() {
    const auto& kept = Qvpf::CDevCapsKeptSetUps::Instance();
    return kept.Made() + kept.Reused();
  }

  // Every answer a model gives beside another (Qvpf::kKeptAlongside), each asked with a buffer of a
  // new object, with the kept answers forgotten so that a model answers: the result code, the count
  // or value and the entries written. `cold` forgets the kept models too, as a new process.
  std::vector<std::vector<BYTE>> ModelAnswers(DEVMODEW* devmode, bool cold) {
    std::u16string device = kPrinter;
    std::vector<std::vector<BYTE>> answers;
    for (WORD index : Qvpf::kKeptAlongside) {
      Qvpf::CDevCapsKeptAnswers::Instance().Forget();
      if (cold) Qvpf::CDevCapsKeptSetUps::Instance().Forget();
      std::vector<BYTE> buffer(64 * 1024, 0xEE);
      DWORD result = 0;
      const HRESULT hr =
          NewObject()->DeviceCapabilities(nullptr, printer_, device.data(), index, buffer.data(), devmode, nullptr, 0, &result);
      buffer.resize(FAILED(hr) ? 0 : std::min<std::size_t>(Qvpf::DevCapsEntrySize(index) * result, buffer.size()));
      for (DWORD word : {static_cast<DWORD>(hr), result})
        for (int shift : {0, 8, 16, 24}) buffer.push_back(static_cast<BYTE>(word >> shift));
      answers.push_back(std::move(buffer));
    }
    if (cold) Qvpf::CDevCapsKeptSetUps::Instance().Forget();
    return answers;
  }

  // The printer's settings with `feature` set to `option`, saved to the printer's data alone (as
  // printer initialisation saves them), so that the user's key of the printer stays missing.
  void SaveOption(const char* feature, const char* option) {
    std::vector<BYTE> devmode = core_->DefaultDevmode();
    IPrintCoreHelper* helper = core_->CreateHelper();
    auto opened = Qvpf::COpenedPrinter::Open(printer_, helper, devmode);
    helper->Release();
    Qvpf::CDeviceModelMgr& manager = opened->Manager();
    manager.LoadSettings(printer_, 0, true, false);
    ASSERT_EQ(manager.SetCurrentOption(feature, option), S_OK) << feature;
    ASSERT_EQ(manager.SaveSettings(printer_, 7), S_OK);
    std::u16string userKey;
    ASSERT_TRUE(Qvpf::GetPerUserPrinterKeyPath(printer_, userKey));
    ASSERT_FALSE(CCurrentUserRegAccess(userKey).KeyExists()) << "no answer would be kept";
  }

  // The host path of the printer's installed driver file with `extension`.
  std::filesystem::path InstalledFile(const char16_t* extension) {
    const auto path = qv::HostPathFromWindows(Qvpf::FindDriverFileByExtension(printer_, extension));
    EXPECT_TRUE(path.has_value());
    return path.value_or(std::filesystem::path());
  }

  HANDLE printer_ = nullptr;
  std::shared_ptr<qv::coredriver::CoreDriver> core_;
  std::vector<IUnknown*> held_;
};

// A copy of the sample's `driver` in `folder`, its ".cfg" mapping an application's bin 1 to the driver's `bin`, for
// the emulation table.
std::filesystem::path DriverWithBinMap(const std::filesystem::path& driver, const std::filesystem::path& folder,
                                       const char* bin) {
  std::filesystem::copy(driver, folder);
  std::ifstream in(folder / "qvsample.cfg", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string line = "bin.TRAY4=1";
  const auto at = text.find(line);
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) text.replace(at, line.size(), std::string("bin.") + bin + "=1");
  std::ofstream(folder / "qvsample.cfg", std::ios::binary | std::ios::trunc) << text;
  return folder;
}

TEST_F(OemUiDevCapsTest, UnidrvAnswersListsWithTheListStatusAndConstantsWithSOk) {
  IPrintOemUI2* ui = Open(qv::spooler::CoreKind::Unidrv);
  std::u16string device = kPrinter;
  DWORD count = 0;
  ASSERT_EQ(ui->DeviceCapabilities(nullptr, printer_, device.data(), Qvpf::kDcPapers, nullptr, nullptr, nullptr, 0,
                                   &count),
            Qvpf::kDevCapsListStatus);
  EXPECT_GT(count, 0u);
  std::vector<WORD> numbers(count + 1, 0xEEEE);
  DWORD again = 0;
  ASSERT_EQ(ui->DeviceCapabilities(nullptr, printer_, device.data(), Qvpf::kDcPapers, numbers.data(), nullptr,
                                   nullptr, 0, &again),
            Qvpf::kDevCapsListStatus);
  EXPECT_EQ(again, count);
  EXPECT_EQ(numbers[count], 0xEEEE);
  DWORD value = 0;
  EXPECT_EQ(ui->DeviceCapabilities(nullptr, printer_, device.data(), Qvpf::kDcOrientation, nullptr, nullptr, nullptr,
                                   0, &value),
            S_OK);
  EXPECT_EQ(value, 90u);
  EXPECT_EQ(ui->DeviceCapabilities(nullptr, printer_, device.data(), 1, nullptr, nullptr, nullptr, 0, &value),
            E_NOTIMPL);
}

// A bin that the setting rules hide is in neither DC_BINS nor DC_BINNAMES.
TEST_F(OemUiDevCapsTest, HiddenBinsAreLeftOut) {
  const auto folder = Root() / "hidden";
  std::filesystem::copy(SamplesBuildDir() / "driver", folder);
  std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::app)
      << "\r\n*ConstraintsArray: HideTray2\r\n{\r\n    *Constraint: (PaperTrays.OneTray, NORMAL, NONE)\r\n"
         "    *Constraint: (InputBin.Tray2, HIDE, NONE)\r\n}\r\n";
  IPrintOemUI2* ui = Open(qv::spooler::CoreKind::Unidrv, folder);
  std::u16string device = kPrinter;
  std::vector<WORD> numbers(8);
  DWORD count = 0;
  ASSERT_EQ(ui->DeviceCapabilities(nullptr, printer_, device.data(), Qvpf::kDcBins, numbers.data(), nullptr, nullptr,
                                   0, &count),
            Qvpf::kDevCapsListStatus);
  numbers.resize(count);
  EXPECT_EQ(numbers, (std::vector<WORD>{7, 0x0101, 4, 15, 264}));
  std::vector<char16_t> names(8 * 24);
  ASSERT_EQ(ui->DeviceCapabilities(nullptr, printer_, device.data(), Qvpf::kDcBinNames, names.data(), nullptr,
                                   nullptr, 0, &count),
            Qvpf::kDevCapsListStatus);
  EXPECT_EQ(count, 5u);
}

TEST_F(OemUiDevCapsTest, PScriptServesOnlyItsIndicesAndMakesNoHandlerForTheOthers) {
  IPrintOemUI2* ui = Open(qv::spooler::CoreKind::PostScript);
  std::u16string device = kPrinter;
  DWORD value = 0;
  for (WORD index : {4, 5, 6, 12, 13, 15, 17, 32, 33})
    EXPECT_EQ(ui->DeviceCapabilities(nullptr, printer_, device.data(), index, nullptr, nullptr, nullptr, 0, &value),
              E_NOTIMPL)
        << index;
  EXPECT_EQ(static_cast<Qvpf::IOemUI*>(ui)->DevCapsHandler(), nullptr);
}

TEST_F(OemUiDevCapsTest, PrinterInitialisationStoresThePrinterEntries) {
  qv::SetFixedClock(SYSTEMTIME{2026, 3, 0, 4, 10, 0, 0, 0}, 1000);
  IPrintOemUI2* ui = Open(qv::spooler::CoreKind::Unidrv);
  std::u16string name = kPrinter;
  ASSERT_EQ(ui->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0), S_OK);
  for (const char16_t* entry : {u"DC_PAPERS_LONGTIME", u"DC_BINS_LONGTIME", u"DC_MAXEXTENT_LONGTIME",
                                u"DC_MINEXTENT_LONGTIME", u"DC_ENUMRESOLUTIONS_LONGTIME"}) {
    DWORD result = 0;
    EXPECT_TRUE(Qvpf::GetPrinterDataDword(printer_, std::u16string(u"DriverSettings\\Capabilities\\") + entry,
                                          u"Result", &result))
        << std::string(entry, entry + std::char_traits<char16_t>::length(entry));
  }
}

// The device-level refresh answers from the printer's default DEVMODE, which the spooler takes from
// the driver while none is set: the stored papers are those an application is given, the custom
// size (256) last.
TEST_F(OemUiDevCapsTest, PrinterInitialisationStoresThePapersOfTheDefaultDevmode) {
  qv::coredriver::InstallDriverDefaultDevmodeSource();
  struct RemoveSource {
    ~RemoveSource() { qv::spooler::SetDriverDefaultDevmodeSource(nullptr); }
  } remove;
  qv::SetFixedClock(SYSTEMTIME{2026, 3, 0, 4, 10, 0, 0, 0}, 1000);
  IPrintOemUI2* ui = Open(qv::spooler::CoreKind::Unidrv);
  std::u16string name = kPrinter;
  ASSERT_EQ(ui->PrinterEvent(name.data(), PRINTER_EVENT_INITIALIZE, 0, 0), S_OK);
  std::vector<BYTE> stored;
  ASSERT_TRUE(Qvpf::GetPrinterDataBytes(printer_, u"DriverSettings\\Capabilities\\DC_PAPERS_LONGTIME", u"Data",
                                        &stored));
  // The sample's papers as an application is given them (DC_PAPERS over the default DEVMODE).
  const std::vector<WORD> papers{9, 8, 11, 13, 1, 5, 7, 20, 256};
  ASSERT_EQ(stored.size(), 2 * papers.size());
  EXPECT_EQ(std::memcmp(stored.data(), papers.data(), stored.size()), 0);
}

// The core makes a new plug-in object for every question: the answers of a model set up for one
// question (the one asked and those beside it) are given to the next objects without setting their
// models up, for the same printer and DEVMODE only and for as long as a short entry would be fresh.
TEST_F(OemUiDevCapsTest, ModelAnswersAreKeptForTheSameDevmodeWhileAShortEntryWouldBeFresh) {
  qv::SetFixedClock(SYSTEMTIME{2026, 3, 0, 4, 10, 0, 0, 0});
  std::u16string device = kPrinter;
  const auto ask = [&](IPrintOemUI2* ui, WORD index, DEVMODEW* devmode, bool countOnly = false) {
    std::vector<WORD> numbers(64, 0xEEEE);
    DWORD count = 0;
    EXPECT_EQ(ui->DeviceCapabilities(nullptr, printer_, device.data(), index, countOnly ? nullptr : numbers.data(),
                                     devmode, nullptr, 0, &count),
              Qvpf::kDevCapsListStatus);
    numbers.resize(countOnly ? 0 : std::min<std::size_t>(count, numbers.size()));
    return std::pair{count, numbers};
  };
  // Whether the object's question reached a model: its own or one the process keeps set up.
  auto modelSetUp = [&, questions = ModelQuestions()](IPrintOemUI2* ui) mutable {
    const std::uint64_t before = questions;
    questions = ModelQuestions();
    return questions != before || static_cast<Qvpf::IOemUI*>(ui)->ModelMgr().GetStoreKind() != 9;
  };
  IPrintOemUI2* first = Open(qv::spooler::CoreKind::Unidrv);
  const auto papers = ask(first, Qvpf::kDcPapers, nullptr);
  ASSERT_TRUE(modelSetUp(first));
  ASSERT_GT(papers.first, 0u);

  IPrintOemUI2* again = NewObject();
  EXPECT_EQ(ask(again, Qvpf::kDcPapers, nullptr), papers);
  EXPECT_FALSE(modelSetUp(again));
  IPrintOemUI2* countOnly = NewObject();
  EXPECT_EQ(ask(countOnly, Qvpf::kDcPapers, nullptr, true).first, papers.first);
  EXPECT_FALSE(modelSetUp(countOnly));
  IPrintOemUI2* binsBeside = NewObject();
  const auto bins = ask(binsBeside, Qvpf::kDcBins, nullptr);
  EXPECT_FALSE(modelSetUp(binsBeside));

  // Another DEVMODE is another question.
  DEVMODEW devmode{};
  devmode.dmSize = sizeof devmode;
  devmode.dmFields = DM_ORIENTATION;
  devmode.dmOrientation = DMORIENT_LANDSCAPE;
  IPrintOemUI2* withDevmode = NewObject();
  EXPECT_EQ(ask(withDevmode, Qvpf::kDcPapers, &devmode).first, papers.first);
  EXPECT_TRUE(modelSetUp(withDevmode));

  // Eleven seconds on, the model answers again, and as it answered before.
  qv::SetFixedClock(SYSTEMTIME{2026, 3, 0, 4, 10, 0, 11, 0});
  IPrintOemUI2* later = NewObject();
  EXPECT_EQ(ask(later, Qvpf::kDcBins, nullptr), bins);
  EXPECT_TRUE(modelSetUp(later));
  IPrintOemUI2* papersLater = NewObject();
  EXPECT_EQ(ask(papersLater, Qvpf::kDcPapers, nullptr), papers);
  EXPECT_FALSE(modelSetUp(papersLater));
}

}  // namespace

namespace {

// A model kept set up answers every question as a model set up anew for it would, for each host and
// DEVMODE, again and again: it is made once per printer and DEVMODE and then reused.
class OemUiKeptSetUpTest : public OemUiDevCapsTest, public ::testing::WithParamInterface<qv::spooler::CoreKind> {};

TEST_P(OemUiKeptSetUpTest, AnswersAsAModelSetUpAnewAndIsMadeOncePerDevmode) {
  Open(GetParam());
  DEVMODEW landscape{};
  landscape.dmSize = sizeof landscape;
  landscape.dmFields = DM_ORIENTATION;
  landscape.dmOrientation = DMORIENT_LANDSCAPE;
  auto& kept = Qvpf::CDevCapsKeptSetUps::Instance();
  for (DEVMODEW* devmode : {static_cast<DEVMODEW*>(nullptr), &landscape}) {
    SCOPED_TRACE(devmode ? "landscape DEVMODE" : "no DEVMODE");
    const auto anew = ModelAnswers(devmode, true);
    const std::uint64_t made = kept.Made(), reused = kept.Reused();
    for (int round = 0; round < 3; ++round) EXPECT_EQ(ModelAnswers(devmode, false), anew) << "round " << round;
    EXPECT_EQ(kept.Made(), made + 1);
    EXPECT_GT(kept.Reused(), reused + 2);
  }
  // Both DEVMODEs' models are kept side by side, and each serves its own questions only.
  ModelAnswers(nullptr, false);
  const std::uint64_t made = kept.Made();
  ModelAnswers(&landscape, false);
  ModelAnswers(nullptr, false);
  EXPECT_EQ(kept.Made(), made);
  EXPECT_EQ(kept.Count(), 2u);
}

// An application asks on a handle with the default rights: the kept model reads the printer's data
// but never writes it (the stores would refuse the asker's own handle), and it still answers.
TEST_P(OemUiKeptSetUpTest, AHandleWithDefaultRightsLeavesTheMachineAsItWas) {
  Open(GetParam(), {}, 0);
  const auto before = qv::CurrentMachineStateMark();
  ASSERT_TRUE(before);
  const auto answers = ModelAnswers(nullptr, true);
  EXPECT_EQ(qv::CurrentMachineStateMark(), before) << "a question wrote to the machine";
  // Each answer: the entries written, then the result code and the count. The PostScript core answers
  // its lists itself.
  if (GetParam() == qv::spooler::CoreKind::Unidrv) {
    EXPECT_TRUE(std::any_of(answers.begin(), answers.end(), [](const auto& a) { return a.size() > 2 * sizeof(DWORD); }))
        << "no list was answered";
  }
  // Kept although its writes would be refused, and answering as it did.
  const std::uint64_t made = Qvpf::CDevCapsKeptSetUps::Instance().Made();
  EXPECT_EQ(ModelAnswers(nullptr, false), answers);
  EXPECT_EQ(Qvpf::CDevCapsKeptSetUps::Instance().Made(), made + 1);
  EXPECT_EQ(ModelAnswers(nullptr, false), answers);
  EXPECT_EQ(Qvpf::CDevCapsKeptSetUps::Instance().Made(), made + 1);
}

INSTANTIATE_TEST_SUITE_P(BothCores, OemUiKeptSetUpTest,
                         ::testing::Values(qv::spooler::CoreKind::Unidrv, qv::spooler::CoreKind::PostScript),
                         [](const auto& info) {
                           return info.param == qv::spooler::CoreKind::Unidrv ? "Unidrv" : "PScript5";
                         });

// Whatever a kept model was made from changes: the next question sets a model up anew, and its
// answers are those of a model set up anew after the change. Each change shows in the answers (the
// bins), so that a model kept past it would answer differently.
struct KeptSetUpChange {
  const char* name;
  std::function<void(OemUiDevCapsTest&)> prepare;  // before the model is kept
  std::function<void(OemUiDevCapsTest&)> change;
  bool showsInAnswers = true;
};

class OemUiKeptSetUpChangeTest : public OemUiDevCapsTest, public ::testing::WithParamInterface<KeptSetUpChange> {
 public:
  using OemUiDevCapsTest::InstalledFile;
  using OemUiDevCapsTest::SaveOption;
  using OemUiDevCapsTest::Root;
  using OemUiDevCapsTest::SamplesBuildDir;
};

const KeptSetUpChange kKeptSetUpChanges[] = {
    {"SettingsSavedToThePrintersData", nullptr,
     [](OemUiDevCapsTest& t) {
       static_cast<OemUiKeptSetUpChangeTest&>(t).SaveOption("PaperTraySelectionMethod", "Printer");
     }},
    {"DriverCfgEdited", [](OemUiDevCapsTest& t) { static_cast<OemUiKeptSetUpChangeTest&>(t).SaveOption("DevmodeEmulation", "On"); },
     [](OemUiDevCapsTest& t) {
       // An administrator's edit: only the file changes, nothing the spooler or the registry holds.
       const auto cfg = static_cast<OemUiKeptSetUpChangeTest&>(t).InstalledFile(u".cfg");
       std::ifstream in(cfg, std::ios::binary);
       std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
       in.close();
       const auto at = text.find("bin.TRAY4=1");
       ASSERT_NE(at, std::string::npos);
       text.replace(at, 11, "bin.TRAY3=1");
       std::ofstream(cfg, std::ios::binary | std::ios::trunc) << text;
     }},
    {"DriverUpgraded", [](OemUiDevCapsTest& t) { static_cast<OemUiKeptSetUpChangeTest&>(t).SaveOption("DevmodeEmulation", "On"); },
     [](OemUiDevCapsTest& t) {
       // Another printer installed with the same driver name brings the driver's new files.
       auto& test = static_cast<OemUiKeptSetUpChangeTest&>(t);
       const auto folder = DriverWithBinMap(test.SamplesBuildDir() / "driver", test.Root() / "upgraded", "TRAY3");
       ASSERT_EQ(qv::spooler::InstallPrinter({u"QV Upgrade", kPrinter, folder, qv::spooler::CoreKind::Unidrv}),
                 ERROR_SUCCESS);
     }},
    {"DescriptionEditedAndLoadedAgain", nullptr,
     [](OemUiDevCapsTest& t) {
       std::ofstream(static_cast<OemUiKeptSetUpChangeTest&>(t).InstalledFile(u".dxd"), std::ios::binary | std::ios::app)
           << "\r\n*ConstraintsArray: HideTray2\r\n{\r\n    *Constraint: (PaperTrays.OneTray, NORMAL, NONE)\r\n"
              "    *Constraint: (InputBin.Tray2, HIDE, NONE)\r\n}\r\n";
       // As the plug-in's unload and load again: the process's description goes.
       Qvpf::ResetDescriptionCacheForTest();
     }},
    {"UserSwitched", nullptr, [](OemUiDevCapsTest&) { qv::Machine::Current().SetKnob(qv::knob::kUser, "Other"); },
     false},
    {"LocaleKnobSet", nullptr,
     [](OemUiDevCapsTest&) { qv::Machine::Current().SetKnob(qv::knob::kUserLocale, "1031"); }, false},
};

TEST_P(OemUiKeptSetUpChangeTest, TheNextQuestionSetsTheModelUpAnew) {
  const KeptSetUpChange& row = GetParam();
  Open(qv::spooler::CoreKind::Unidrv);
  if (row.prepare) row.prepare(*this);
  auto& kept = Qvpf::CDevCapsKeptSetUps::Instance();
  const auto before = ModelAnswers(nullptr, false);
  ASSERT_EQ(kept.Count(), 1u);
  row.change(*this);
  const std::uint64_t made = kept.Made();
  const auto after = ModelAnswers(nullptr, false);
  // The first model over a new description or driver may write the layouts it collects to the
  // printer's data, which is a change again: it is not kept, the next is.
  EXPECT_GT(kept.Made(), made) << "the model kept before the change was reused";
  const auto anew = ModelAnswers(nullptr, true);
  EXPECT_EQ(after, anew);
  if (row.showsInAnswers) {
    EXPECT_NE(anew, before) << "the change does not show in the answers";
  }
}

INSTANTIATE_TEST_SUITE_P(Changes, OemUiKeptSetUpChangeTest, ::testing::ValuesIn(kKeptSetUpChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
