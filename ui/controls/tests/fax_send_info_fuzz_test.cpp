// The bounded run of the fax send info fuzz target: its seeds and fixed mutations of them.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "ui/controls/fuzz/fax_send_info_fuzz.cpp"
#include "platform/testing/fuzz_rounds.h"

namespace Qvpf {
namespace {

class FaxSendInfoFuzzTest : public qv::test::MachineTest {};

TEST_F(FaxSendInfoFuzzTest, SeedsAndBoundedMutationsCopyExactlyTheTerminatedTextsOrNothing) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzFaxSendInfo, 6, 1000, 1205);
}

}  // namespace
}  // namespace Qvpf
