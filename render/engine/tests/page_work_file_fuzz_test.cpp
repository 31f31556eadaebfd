// The bounded run of the page work file's fuzz target: its seeds (sound groups with every record
// kind and placement flag, records of wrong sizes and kinds, begin pages of no real size, a damaged
// record distance), then a fixed set of mutations of each. The target traps on a replay answer other
// than 0 and -1, a writer cache left changed, and a job reported printed that does not read whole.
#include <gtest/gtest.h>

#include "platform/testing/fuzz_rounds.h"
#include "platform/testing/machine_fixture.h"

#define QV_FUZZ_IN_TESTS
#include "render/engine/fuzz/page_work_file_fuzz.cpp"

namespace {

class PageWorkFileFuzzTest : public qv::test::MachineTest {};

TEST_F(PageWorkFileFuzzTest, SeedsAndBoundedMutationsReplayOrFailTheJobWhole) {
  Qvpf::test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzPageWorkFile, 6, 40, 123, 1024);
}

}  // namespace
