// The bounded run of the stored-names fuzz target: its seeds and fixed mutations of them, on a
// fresh machine with the sample printer.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/dialogs/fuzz/stored_names_fuzz.cpp"

namespace Qvpf {
namespace {

class StoredNamesFuzzTest : public qv::test::MachineTest {
 protected:
  void TearDown() override {
    ReleaseStoredNamesPrinter();
    MachineTest::TearDown();
  }
};

TEST_F(StoredNamesFuzzTest, SeedsAndBoundedMutationsListOnlyStoredNamesOnce) {
  InstallStoredNamesPrinter(SamplesBuildDir() / "driver");
  ASSERT_NE(g_namesPrinter, nullptr);
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzStoredNames, 7, 60, 1207, 1024);
  // The well-formed seeds were listed, so the checks saw names and not only refusals.
  EXPECT_GE(g_watermarksListed, 4u);
  EXPECT_GE(g_favoritesListed, 2u);
}

}  // namespace
}  // namespace Qvpf
