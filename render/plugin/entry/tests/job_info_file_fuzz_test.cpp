// The bounded run of the job-info file fuzz target: its seeds and fixed mutations of them.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "render/plugin/entry/fuzz/job_info_file_fuzz.cpp"
#include "platform/testing/fuzz_rounds.h"

namespace Qvpf {
namespace {

class JobInfoFileFuzzTest : public qv::test::MachineTest {};

TEST_F(JobInfoFileFuzzTest, SeedsAndBoundedMutationsDeleteEveryFileAndTakeOnlyJobInfoNames) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzJobInfoFile, 6, 300, 1342);
}

}  // namespace
}  // namespace Qvpf
