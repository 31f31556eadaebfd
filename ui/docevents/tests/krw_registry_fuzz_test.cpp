// The bounded run of the driver-registration check's fuzz target: its seeds (a listed driver, one
// listed under a name that does not count, a long value, a name past the longest the check reads,
// many values) and fixed mutations of them, on a fresh machine.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/docevents/jobdata/fuzz/krw_registry_fuzz.cpp"

namespace Qvpf {
namespace {

class KrwRegistryFuzzTest : public qv::test::MachineTest {};

TEST_F(KrwRegistryFuzzTest, SeedsAndBoundedMutationsAnswerAsTheRegistryHoldsTheValues) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzKrwRegistry, 5, 60, 1024, 20000);
}

}  // namespace
}  // namespace Qvpf
