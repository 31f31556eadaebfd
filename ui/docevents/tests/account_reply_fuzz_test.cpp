// The bounded run of the account reply fuzz target: its seeds and fixed mutations of them.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/docevents/fuzz/account_reply_fuzz.cpp"

namespace Qvpf {
namespace {

class AccountReplyFuzzTest : public qv::test::MachineTest {};

TEST_F(AccountReplyFuzzTest, SeedsAndBoundedMutationsFillEachSlotOnlyWithAValueThatFits) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzAccountReply, 6, 300, 1341);
}

}  // namespace
}  // namespace Qvpf
