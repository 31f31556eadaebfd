// The bounded run of the fax answer fuzz target: its seeds and fixed mutations of them.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/docevents/fuzz/fax_answer_fuzz.cpp"

namespace Qvpf {
namespace {

class FaxAnswerFuzzTest : public qv::test::MachineTest {};

TEST_F(FaxAnswerFuzzTest, SeedsAndBoundedMutationsLoseNoLineAndTakeOnlyFilesWithinTheBound) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzFaxAnswer, 6, 300, 1341);
}

}  // namespace
}  // namespace Qvpf
