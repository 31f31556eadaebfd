// The bounded run of the escape entry's fuzz target: its seeds (sheet drawing on, placed and ended on
// a 2-up job, a sheet escape between the pieces of an inserted image, the record escapes with short
// and exact buffers), then a fixed set of mutations of each. The target traps on a job that does not
// read whole; a read or write past an escape's buffers is a sanitizer report.
#include <gtest/gtest.h>

#include "platform/testing/fuzz_rounds.h"
#include "platform/testing/machine_fixture.h"

#define QV_FUZZ_IN_TESTS
#include "render/plugin/entry/fuzz/engine_escape_fuzz.cpp"

namespace {

class EngineEscapeFuzzTest : public qv::test::MachineTest {};

TEST_F(EngineEscapeFuzzTest, SeedsAndBoundedMutationsLeaveAJobThatReadsWhole) {
  Qvpf::test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzEngineEscapes, 4, 60, 5003, 2048);
}

}  // namespace
