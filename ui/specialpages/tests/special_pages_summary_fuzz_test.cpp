// The bounded run of the summary value's fuzz target: its seeds (the five-element example, the
// sample's value, custom sizes and unknown codes, an unknown kind, length bytes of 0, 13 and 255, a
// value cut short, a full value and one longer than the value) and fixed mutations of them.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/specialpages/fuzz/special_pages_summary_fuzz.cpp"

namespace Qvpf {
namespace {

class SPSummaryFuzzTest : public qv::test::MachineTest {};

TEST_F(SPSummaryFuzzTest, SeedsAndBoundedMutationsReadWholeOrNotAtAllAndRoundTrip) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzSpecialPagesSummary, 12, 300, 8283,
                                 2 * kSpecialPagesSummarySize);
}

}  // namespace
}  // namespace Qvpf
