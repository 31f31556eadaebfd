// The bounded run of the ICC-header fuzz target: its seeds and fixed mutations of them.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/dialogs/fuzz/icc_header_fuzz.cpp"

namespace Qvpf {
namespace {

class IccHeaderFuzzTest : public qv::test::MachineTest {};

TEST_F(IccHeaderFuzzTest, SeedsAndBoundedMutationsGetTheSameVerdictFromTheHeaderAndTheFile) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzIccHeader, 10, 150, 1341, 1024);
  // The valid seeds were taken, so the checks saw valid files and not only refusals.
  EXPECT_GE(g_profilesAccepted, 3);
}

}  // namespace
}  // namespace Qvpf
