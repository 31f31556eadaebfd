// The bounded run of the settings exchange's fuzz target: its seeds (open, load and save, value
// lists read and written back, the DEVMODE with its property file, font pairs, watermark names,
// margins, the marking block and supported ids, declared sizes that lie, the auto-configuration
// address) and fixed mutations of them, on the sample printer.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/docevents/fuzz/ddm_exchange_fuzz.cpp"

namespace Qvpf {
namespace {

class DdmExchangeFuzzTest : public test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    OpenSamplePrinter(&all);
    if (HasFatalFailure()) return;
    PRINTER_INFO_8W global{reinterpret_cast<DEVMODEW*>(devmode_.data())};
    ASSERT_TRUE(SetPrinterW(printer_, 8, reinterpret_cast<LPBYTE>(&global), 0));
    SetDdmFuzzPrinter(printer_, helper_);
  }
  void TearDown() override {
    SetDdmFuzzPrinter(nullptr, nullptr);
    SamplePrinterTest::TearDown();
  }
};

TEST_F(DdmExchangeFuzzTest, SeedsAndBoundedMutationsStayInsideTheDeclaredBlocks) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzDdmExchange, 10, 12, 1200);
}

}  // namespace
}  // namespace Qvpf
