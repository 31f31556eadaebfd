// The bounded run of the private escapes' fuzz target: its seeds (function queries, images in pieces
// and cut short, colour and layout overrides, job texts and the data block), then a fixed set of
// mutations of each. The target traps on an answer no escape gives and on a job that does not read
// whole; a read or write past an escape's buffers is a sanitizer report.
#include <gtest/gtest.h>

#include "platform/testing/fuzz_rounds.h"
#include "platform/testing/machine_fixture.h"

#define QV_FUZZ_IN_TESTS
#include "render/engine/fuzz/private_escape_fuzz.cpp"

namespace {

class PrivateEscapeFuzzTest : public qv::test::MachineTest {};

TEST_F(PrivateEscapeFuzzTest, SeedsAndBoundedMutationsAnswerEveryEscapeAndLeaveAJobThatReadsWhole) {
  Qvpf::test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzPrivateEscapes, 7, 60, 1071, 2048);
}

}  // namespace
