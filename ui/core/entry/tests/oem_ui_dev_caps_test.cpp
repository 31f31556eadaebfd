// IOemUI's DeviceCapabilities over the sample printer: what each host serves, the list status, and
// the printer entries that printer initialisation stores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/support/printer_driver_data.h"
#include "platform/coredriver/core_driver.h"
#include "platform/coredriver/oem_ui.h"
#include "platform/coredriver/spooler_sinks.h"
#include "platform/kernel/clock.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "ui/core/devcaps/dev_caps.h"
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
  IPrintOemUI2* Open(qv::spooler::CoreKind kind, std::filesystem::path folder = {}) {
    if (folder.empty()) folder = SamplesBuildDir() / "driver";
    EXPECT_EQ(qv::spooler::InstallPrinter({kPrinter, u"", folder, kind}), ERROR_SUCCESS);
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW(kPrinter, &printer_, &defaults));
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

  HANDLE printer_ = nullptr;
  std::shared_ptr<qv::coredriver::CoreDriver> core_;
  std::vector<IUnknown*> held_;
};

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
  const auto modelSetUp = [](IPrintOemUI2* ui) {
    return static_cast<Qvpf::IOemUI*>(ui)->ModelMgr().GetStoreKind() != 9;  // settings were loaded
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
