// IOemUI's DeviceCapabilities over the sample printer: what each host serves, the list status, and
// the printer entries that printer initialisation stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <fstream>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/model/opened_printer.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/coredriver/core_devmode.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/oem_ui.h"
#include "platform/coredriver/spooler_sinks.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"
#include "platform/machine/state_mark.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/forms.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "ui/core/devcaps/dev_caps.h"
#include "ui/core/devcaps/dev_caps_handler.h"
#include "ui/core/devcaps/dev_caps_kept_answers.h"
#include "ui/core/devcaps/dev_caps_kept_set_ups.h"
#include "ui/core/devcaps/dev_caps_lists.h"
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
  // Another plug-in object over the open printer, as the core makes one for every question; given the
  // core's helper unless `helper` is false. Safe from several threads.
  IPrintOemUI2* NewObject(bool helper = true) {
    IClassFactory* factory = nullptr;
    EXPECT_EQ(DllGetClassObject(CLSID_OEMUI, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    void* object = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPrintOemUI2, &object), S_OK);
    factory->Release();
    auto* ui = static_cast<IPrintOemUI2*>(object);
    IUnknown* published = helper ? core_->CreateHelper() : nullptr;
    {
      std::lock_guard lock(heldMutex_);
      held_.push_back(ui);
      if (published) held_.push_back(published);
    }
    if (published) {
      EXPECT_EQ(ui->PublishDriverInterface(published), S_OK);
    }
    return ui;
  }

  // One question as the spooler asks it, with a buffer: the result code, the count or value, then the
  // entries written. `devmode` (none when empty) is copied first, as each question gets a DEVMODE of
  // its own, and the private part handed beside it lies in the copy's plug-in area.
  std::vector<BYTE> AnswerOf(IPrintOemUI2* ui, WORD index, const std::vector<BYTE>& devmode) {
    std::vector<BYTE> asked = devmode;
    auto* publicDevmode = asked.empty() ? nullptr : reinterpret_cast<DEVMODEW*>(asked.data());
    BYTE* privatePart = asked.empty() ? nullptr : qv::coredriver::PluginAreaOf(core_->Kind(), asked);
    std::u16string device = kPrinter;
    std::vector<BYTE> buffer(64 * 1024, 0xEE);
    DWORD result = 0;
    const HRESULT hr = ui->DeviceCapabilities(nullptr, printer_, device.data(), index, buffer.data(), publicDevmode,
                                              privatePart, 0, &result);
    std::vector<BYTE> answer;
    for (DWORD word : {static_cast<DWORD>(hr), result})
      for (int shift : {0, 8, 16, 24}) answer.push_back(static_cast<BYTE>(word >> shift));
    const std::size_t written =
        FAILED(hr) ? 0 : std::min<std::size_t>(Qvpf::DevCapsEntrySize(index) * result, buffer.size());
    answer.insert(answer.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(written));
    return answer;
  }

  // Every question an object with (or without) the core's helper serves on the printer's core.
  std::vector<WORD> ServedIndices(bool helper) const {
    const bool postScript = helper && core_->Kind() == qv::spooler::CoreKind::PostScript;
    std::vector<WORD> served;
    for (const std::string& name : Qvpf::DevCapsNames())
      if (Qvpf::IsDevCapsIndexServed(Qvpf::DevCapsIndexOfName(name), postScript))
        served.push_back(Qvpf::DevCapsIndexOfName(name));
    return served;
  }

  // Every served question, each from a new object with the kept answers forgotten, so that a model
  // answers it: the kept one, or the object's own while the kept ones are off.
  std::vector<std::vector<BYTE>> AnswersOfTheModel(const std::vector<BYTE>& devmode, bool helper = true) {
    std::vector<std::vector<BYTE>> answers;
    for (WORD index : ServedIndices(helper)) {
      Qvpf::CDevCapsKeptAnswers::Instance().Forget();
      answers.push_back(AnswerOf(NewObject(helper), index, devmode));
    }
    return answers;
  }

  // The answers of the asking objects' own models, as a kept model must give them.
  std::vector<std::vector<BYTE>> AnswersOfOwnModels(const std::vector<BYTE>& devmode, bool helper = true) {
    auto& kept = Qvpf::CDevCapsKeptSetUps::Instance();
    kept.SetOnForTest(false);
    const std::uint64_t made = kept.Made();
    auto answers = AnswersOfTheModel(devmode, helper);
    EXPECT_EQ(kept.Made(), made) << "a kept model answered";
    kept.SetOnForTest(true);
    return answers;
  }

  // The DEVMODE the spooler hands the plug-in for an application's landscape DEVMODE with `copies`:
  // merged by the core through the plug-in's DevMode, its private part inside the driver extra.
  std::vector<BYTE> CoreDevmode(short copies = 1) {
    IPrintOemUI2* ui = NewObject();
    core_->SetDevModeHook([ui](DWORD mode, OEMDMPARAM* param) { return ui->DevMode(mode, param); }, printer_);
    DEVMODEW application{};
    application.dmSize = sizeof application;
    application.dmFields = DM_ORIENTATION | DM_COPIES;
    application.dmOrientation = DMORIENT_LANDSCAPE;
    application.dmCopies = copies;
    const auto* bytes = reinterpret_cast<const BYTE*>(&application);
    auto merged = core_->MergeDevmode(std::span<const BYTE>(bytes, sizeof application));
    core_->SetDevModeHook(nullptr);
    EXPECT_TRUE(merged.has_value());
    if (!merged) return {};
    EXPECT_NE(qv::coredriver::PluginAreaOf(core_->Kind(), *merged), nullptr) << "no private part";
    return *merged;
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

  // A copy of the sample driver in `name` under the root, `text` added at the end of its description.
  std::filesystem::path SampleWithDescriptionAdded(const char* name, const std::string& text) {
    const auto folder = Root() / name;
    std::filesystem::copy(SamplesBuildDir() / "driver", folder);
    std::ofstream(folder / "qvsample.dxd", std::ios::binary | std::ios::app) << text;
    return folder;
  }

  // The host path of the printer's installed driver file with `extension`.
  std::filesystem::path InstalledFile(const char16_t* extension) {
    const auto path = qv::HostPathFromWindows(Qvpf::FindDriverFileByExtension(printer_, extension));
    EXPECT_TRUE(path.has_value());
    return path.value_or(std::filesystem::path());
  }

  HANDLE printer_ = nullptr;
  std::shared_ptr<qv::coredriver::CoreDriver> core_;
  std::mutex heldMutex_;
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
  const auto folder = SampleWithDescriptionAdded(
      "hidden", "\r\n*ConstraintsArray: HideTray2\r\n{\r\n    *Constraint: (PaperTrays.OneTray, NORMAL, NONE)\r\n"
                "    *Constraint: (InputBin.Tray2, HIDE, NONE)\r\n}\r\n");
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

// The kept models are bounded: a fifth DEVMODE drops the least recently used, whose next question
// sets a model up anew and is answered as before.
TEST_P(OemUiKeptSetUpTest, KeepsFourModelsAndDropsTheLeastRecentlyUsed) {
  Open(GetParam(), {}, 0);
  auto& kept = Qvpf::CDevCapsKeptSetUps::Instance();
  std::vector<std::vector<BYTE>> devmodes;
  std::vector<std::vector<std::vector<BYTE>>> answers;
  for (short copies = 1; copies <= 5; ++copies) devmodes.push_back(CoreDevmode(copies));
  for (const auto& devmode : devmodes) answers.push_back(AnswersOfTheModel(devmode));
  EXPECT_EQ(kept.Count(), Qvpf::CDevCapsKeptSetUps::kMaxKept);
  // Asked in turn: the second is kept (and now the most recently used), the first was dropped and
  // drops the third, the least recently used then.
  const struct {
    std::size_t devmode;
    bool setUpAnew;
  } asked[] = {{1, false}, {0, true}, {1, false}, {2, true}, {4, false}};
  for (const auto& a : asked) {
    const std::uint64_t made = kept.Made();
    EXPECT_EQ(AnswersOfTheModel(devmodes[a.devmode]), answers[a.devmode]) << "DEVMODE " << a.devmode;
    EXPECT_EQ(kept.Made(), made + (a.setUpAnew ? 1 : 0)) << "DEVMODE " << a.devmode;
  }
  EXPECT_EQ(kept.Count(), Qvpf::CDevCapsKeptSetUps::kMaxKept);
}

// Objects on two threads ask at once, over one DEVMODE or two: each answer is the one asked alone.
TEST_P(OemUiKeptSetUpTest, QuestionsOnTwoThreadsAtOnceGetTheAnswersAskedAlone) {
  Open(GetParam(), {}, 0);
  const std::vector<BYTE> devmodes[] = {CoreDevmode(1), CoreDevmode(2)};
  const std::vector<std::vector<BYTE>> alone[] = {AnswersOfOwnModels(devmodes[0]), AnswersOfOwnModels(devmodes[1])};
  const std::vector<WORD> indices = ServedIndices(true);
  for (bool sameDevmode : {true, false}) {
    SCOPED_TRACE(sameDevmode ? "one DEVMODE" : "two DEVMODEs");
    Qvpf::CDevCapsKeptSetUps::Instance().Forget();
    std::vector<std::vector<BYTE>> got[2];
    auto ask = [&](std::size_t thread) {
      const std::size_t devmode = sameDevmode ? 0 : thread;
      for (int round = 0; round < 3; ++round)
        for (WORD index : indices) {
          Qvpf::CDevCapsKeptAnswers::Instance().Forget();
          got[thread].push_back(AnswerOf(NewObject(), index, devmodes[devmode]));
        }
    };
    std::thread other(ask, 1);
    ask(0);
    other.join();
    for (std::size_t thread : {0, 1}) {
      const auto& expected = alone[sameDevmode ? 0 : thread];
      ASSERT_EQ(got[thread].size(), 3 * expected.size());
      for (std::size_t i = 0; i < got[thread].size(); ++i)
        EXPECT_EQ(got[thread][i], expected[i % expected.size()]) << "thread " << thread << " question " << i;
    }
  }
}

// A form added to the machine is in the next paper names, which a model set up anew gives. The
// sample lists the spooler's forms once the user's sizes are shown; the PostScript core answers its
// papers itself.
TEST_F(OemUiDevCapsTest, AFormAddedToTheMachineIsInTheNextAnswerOfAKeptModel) {
  const auto folder = SampleWithDescriptionAdded(
      "user-sizes",
      "\r\n*Feature: pfsst_DisplayUserSize\r\n{\r\n    *OEMDataType: TEMPORARY\r\n    *InputType: PickOne\r\n"
      "    *DefaultOption: On\r\n    *Option: On\r\n    *Option: Off\r\n}\r\n");
  Open(qv::spooler::CoreKind::Unidrv, folder, 0);
  const std::vector<BYTE> devmode = CoreDevmode();
  auto& kept = Qvpf::CDevCapsKeptSetUps::Instance();
  // The paper names a kept model gives, or with `ownModel` the asking object's own.
  const auto names = [&](bool ownModel = false) {
    Qvpf::CDevCapsKeptAnswers::Instance().Forget();
    kept.SetOnForTest(!ownModel);
    std::vector<BYTE> answer = AnswerOf(NewObject(), Qvpf::kDcPaperNames, devmode);
    kept.SetOnForTest(true);
    std::vector<std::u16string> listed;
    for (std::size_t at = 2 * sizeof(DWORD); at + 2 * Qvpf::kPaperNameChars <= answer.size();
         at += 2 * Qvpf::kPaperNameChars) {
      std::u16string name(Qvpf::kPaperNameChars, u'\0');
      std::memcpy(name.data(), answer.data() + at, 2 * Qvpf::kPaperNameChars);
      listed.push_back(name.c_str());
    }
    return listed;
  };
  const auto before = names();
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(names(), before);
  const std::uint64_t made = kept.Made();
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(kPrinter, &admin, &all));
  std::u16string formName = u"QV Kept Form";
  FORM_INFO_1W form{};
  form.pName = formName.data();
  form.Size = {150000, 200000};
  form.ImageableArea = {0, 0, 150000, 200000};
  const BOOL added = AddFormW(admin, 1, reinterpret_cast<LPBYTE>(&form));
  ClosePrinter(admin);
  ASSERT_TRUE(added);
  const auto after = names();
  // Listed with its size after the name.
  EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const auto& name) { return name.starts_with(formName); }))
      << "the new form is not listed";
  EXPECT_EQ(after.size(), before.size() + 1);
  EXPECT_EQ(kept.Made(), made + 1);
  EXPECT_EQ(after, names(true));
}

INSTANTIATE_TEST_SUITE_P(BothCores, OemUiKeptSetUpTest,
                         ::testing::Values(qv::spooler::CoreKind::Unidrv, qv::spooler::CoreKind::PostScript),
                         [](const auto& info) {
                           return info.param == qv::spooler::CoreKind::Unidrv ? "Unidrv" : "PScript5";
                         });

// A kept model answers every question the plug-in serves as the asking object's own model answers it,
// over the DEVMODE as the spooler hands it (the private part inside the public DEVMODE's driver
// extra), and only for askers like the one it was made for: with or without the core's helper.
enum class FirstAsker { None, WithHelper, WithoutHelper };

struct KeptModelRoad {
  const char* name;
  bool devmode;
  FirstAsker first;  // who asked every question before, so that a model was kept for them
  bool helper;       // whether the askers compared hold the core's helper
};

const KeptModelRoad kKeptModelRoads[] = {
    {"NoDevmode", false, FirstAsker::None, true},
    {"TheCoresDevmode", true, FirstAsker::None, true},
    {"AfterAnAskerWithoutTheHelper", true, FirstAsker::WithoutHelper, true},
    {"WithoutTheHelperAfterAnAskerWithIt", true, FirstAsker::WithHelper, false},
};

class OemUiKeptModelRoadTest
    : public OemUiDevCapsTest,
      public ::testing::WithParamInterface<std::tuple<qv::spooler::CoreKind, KeptModelRoad>> {};

TEST_P(OemUiKeptModelRoadTest, AnswersAsTheAskingObjectsOwnModel) {
  const auto& [kind, road] = GetParam();
  // As an application's handle: the questions leave the machine as it was, so a kept model stays.
  Open(kind, {}, 0);
  const std::vector<BYTE> devmode = road.devmode ? CoreDevmode() : std::vector<BYTE>();
  const auto own = AnswersOfOwnModels(devmode, road.helper);
  ASSERT_FALSE(own.empty());
  auto& kept = Qvpf::CDevCapsKeptSetUps::Instance();
  if (road.first != FirstAsker::None) AnswersOfTheModel(devmode, road.first == FirstAsker::WithHelper);
  const std::uint64_t made = kept.Made(), reused = kept.Reused();
  for (int round = 0; round < 2; ++round) {
    const auto answers = AnswersOfTheModel(devmode, road.helper);
    ASSERT_EQ(answers.size(), own.size());
    const auto indices = ServedIndices(road.helper);
    for (std::size_t i = 0; i < answers.size(); ++i)
      EXPECT_EQ(answers[i], own[i]) << "round " << round << " index " << indices[i];
  }
  // One model set up for these askers, then kept for them; none for askers without the helper, as
  // the model is built over the core's.
  EXPECT_EQ(kept.Made(), made + (road.helper ? 1 : 0));
  EXPECT_EQ(kept.Reused() > reused, road.helper);
}

INSTANTIATE_TEST_SUITE_P(
    BothCores, OemUiKeptModelRoadTest,
    ::testing::Combine(::testing::Values(qv::spooler::CoreKind::Unidrv, qv::spooler::CoreKind::PostScript),
                       ::testing::ValuesIn(kKeptModelRoads)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) == qv::spooler::CoreKind::Unidrv ? "Unidrv" : "PScript5") + "_" +
             std::get<1>(info.param).name;
    });

// UpgradePrinter carries the printer's settings over (and drops the device font table) on an object
// whose question set its model up, or would have but for an answer or a model the process keeps; a
// fresh object does nothing. The question's DEVMODE, when there is one, is freed after the question as
// the spooler frees it: the upgrade must not read it.
struct UpgradeAfter {
  const char* name;
  // null: none asked
  std::function<void(OemUiDevCapsTest&, IPrintOemUI2*, const std::vector<BYTE>& devmode)> question;
  bool upgrades;
};

class OemUiUpgradeAfterQuestionTest : public OemUiDevCapsTest,
                                      public ::testing::WithParamInterface<std::tuple<UpgradeAfter, bool>> {
 public:
  using OemUiDevCapsTest::AnswerOf;
  using OemUiDevCapsTest::NewObject;
};

// DC_PAPERS asked on `ui` after another object's question left a kept model and its answers; the kept
// answers forgotten first unless `keptAnswer`.
void AskAfterAnother(OemUiDevCapsTest& t, IPrintOemUI2* ui, const std::vector<BYTE>& devmode, bool keptAnswer) {
  auto& test = static_cast<OemUiUpgradeAfterQuestionTest&>(t);
  test.AnswerOf(test.NewObject(), Qvpf::kDcPapers, devmode);
  if (!keptAnswer) Qvpf::CDevCapsKeptAnswers::Instance().Forget();
  const std::uint64_t reused = Qvpf::CDevCapsKeptSetUps::Instance().Reused();
  test.AnswerOf(ui, Qvpf::kDcPapers, devmode);
  EXPECT_EQ(Qvpf::CDevCapsKeptSetUps::Instance().Reused(), reused + (keptAnswer ? 0 : 1));
  EXPECT_EQ(static_cast<Qvpf::IOemUI*>(ui)->ModelMgr().GetStoreKind(), 9) << "the object's own model answered";
}

const UpgradeAfter kUpgradesAfter[] = {
    {"NoQuestion", nullptr, false},
    {"AnAnswerOfItsOwnModel",
     [](OemUiDevCapsTest& t, IPrintOemUI2* ui, const std::vector<BYTE>& devmode) {
       Qvpf::CDevCapsKeptSetUps::Instance().SetOnForTest(false);
       static_cast<OemUiUpgradeAfterQuestionTest&>(t).AnswerOf(ui, Qvpf::kDcPapers, devmode);
       Qvpf::CDevCapsKeptSetUps::Instance().SetOnForTest(true);
       EXPECT_NE(static_cast<Qvpf::IOemUI*>(ui)->ModelMgr().GetStoreKind(), 9) << "its own model did not answer";
     },
     true},
    {"AnAnswerOfAKeptModel",
     [](OemUiDevCapsTest& t, IPrintOemUI2* ui, const std::vector<BYTE>& devmode) {
       AskAfterAnother(t, ui, devmode, false);
     },
     true},
    {"AKeptAnswer",
     [](OemUiDevCapsTest& t, IPrintOemUI2* ui, const std::vector<BYTE>& devmode) {
       AskAfterAnother(t, ui, devmode, true);
     },
     true},
};

TEST_P(OemUiUpgradeAfterQuestionTest, ReachesTheStoresWhenAQuestionWouldHaveSetTheModelUp) {
  const auto& [row, withDevmode] = GetParam();
  Open(qv::spooler::CoreKind::Unidrv);
  ASSERT_TRUE(Qvpf::SetPrinterDataString(printer_, u"", u"DeviceFontTable", u"fonts"));
  IPrintOemUI2* ui = NewObject();
  const std::vector<BYTE> devmode = withDevmode ? CoreDevmode() : std::vector<BYTE>{};
  if (row.question) row.question(*this, ui, devmode);
  std::u16string name = kPrinter;
  std::u16string folder = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3";
  DRIVER_UPGRADE_INFO_1 upgrade{name.data(), folder.data()};
  EXPECT_EQ(ui->UpgradePrinter(1, reinterpret_cast<LPBYTE>(&upgrade)), E_NOTIMPL);
  std::u16string table;
  EXPECT_EQ(Qvpf::GetPrinterDataString(printer_, u"", u"DeviceFontTable", &table), !row.upgrades);
  if (row.upgrades) {
    EXPECT_NE(static_cast<Qvpf::IOemUI*>(ui)->ModelMgr().GetStoreKind(), 9);
  }
}

INSTANTIATE_TEST_SUITE_P(Questions, OemUiUpgradeAfterQuestionTest,
                         ::testing::Combine(::testing::ValuesIn(kUpgradesAfter), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_WithTheCoresDevmode" : "_WithoutADevmode");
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
