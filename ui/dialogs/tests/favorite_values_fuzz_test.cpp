// The bounded run of the stored-values fuzz target: its seeds and fixed mutations of them, on a fresh
// machine with the sample printer.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/dialogs/fuzz/favorite_values_fuzz.cpp"

namespace Qvpf {
namespace {

class FavoriteValuesFuzzTest : public test::ModelStateTest {
 protected:
  void SetUp() override {
    ResetFavoriteSavedFeaturesForTest();
    ModelStateTest::SetUp();
  }
  void TearDown() override {
    ReleaseFavoriteValuesPrinter();
    ResetFavoriteSavedFeaturesForTest();
    ModelStateTest::TearDown();
  }
};

TEST_F(FavoriteValuesFuzzTest, SeedsAndBoundedMutationsReadWithinTheirBuffersAndKeepTheSheet) {
  ASSERT_TRUE(InstallFavoriteValuesPrinter(SamplesBuildDir() / "driver"));
  // Each input builds a whole tree (about a second): few mutations keep the run short.
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzFavoriteValues, 12, 2, 1344, 8192);
  // Every seed's tree was built with nodes, so the checks saw trees and not only failures.
  EXPECT_GE(g_valueTreesBuilt, 12);
}

}  // namespace
}  // namespace Qvpf
