// The bounded run of the exchange-file fuzz target: its seeds and fixed mutations of them, on a fresh
// machine with the sample printer.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/dialogs/fuzz/vqj_file_fuzz.cpp"

namespace Qvpf {
namespace {

class VqjFileFuzzTest : public test::ModelStateTest {
 protected:
  void SetUp() override {
    ResetFavoriteSavedFeaturesForTest();
    ModelStateTest::SetUp();
  }
  void TearDown() override {
    ReleaseVqjPrinter();
    ResetFavoriteSavedFeaturesForTest();
    ModelStateTest::TearDown();
  }
};

TEST_F(VqjFileFuzzTest, SeedsAndBoundedMutationsChangeNeitherTheSheetNorTheStore) {
  ASSERT_TRUE(InstallVqjPrinter(SamplesBuildDir() / "driver"));
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzVqjFile, 16, 12, 1343, 8192);
  // The well-formed seeds were read, so the checks saw entries and not only refusals.
  EXPECT_GE(g_vqjImported, 8);
}

}  // namespace
}  // namespace Qvpf
