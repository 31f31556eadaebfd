// The bounded run of the stored watermark values fuzz target: its seeds and fixed mutations of them,
// on a fresh machine with the sample printer.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/docevents/fuzz/watermark_values_fuzz.cpp"

namespace Qvpf {
namespace {

class WatermarkValuesFuzzTest : public qv::test::MachineTest {
 protected:
  void TearDown() override {
    CloseValuesPrinter();
    MachineTest::TearDown();
  }
};

TEST_F(WatermarkValuesFuzzTest, SeedsAndBoundedMutationsLoadAWholeDefinitionOrNothing) {
  ASSERT_TRUE(OpenValuesPrinter(SamplesBuildDir() / "driver"));
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzWatermarkValues, 4, 40, 1344, 1024);
  EXPECT_GT(g_valuesLoaded, 4) << "the seeds' definitions are loaded";
}

}  // namespace
}  // namespace Qvpf
