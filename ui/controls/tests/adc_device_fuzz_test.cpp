// The bounded run of the adc device fuzz target: its seeds and fixed mutations of them.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "ui/controls/fuzz/adc_device_fuzz.cpp"
#include "platform/testing/fuzz_rounds.h"

namespace Qvpf {
namespace {

class AdcDeviceFuzzTest : public qv::test::MachineTest {};

TEST_F(AdcDeviceFuzzTest, SeedsAndBoundedMutationsMakeOnlyKnownEntriesAndBoundedTrays) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzAdcDevice, 8, 1000, 1204);
}

}  // namespace
}  // namespace Qvpf
