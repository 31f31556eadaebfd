// The bounded run of the renderer answers fuzz target: its seeds and fixed mutations of them.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/docevents/fuzz/renderer_answers_fuzz.cpp"

namespace Qvpf {
namespace {

class RendererAnswersFuzzTest : public qv::test::MachineTest {};

TEST_F(RendererAnswersFuzzTest, SeedsAndBoundedMutationsKeepOnlyWhatTheRendererNamedWithinTheBound) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzRendererAnswers, 6, 150, 1341);
}

}  // namespace
}  // namespace Qvpf
