// The bounded run of the watermark record fuzz target: its seeds and fixed mutations of them.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/docevents/fuzz/watermark_record_fuzz.cpp"

namespace Qvpf {
namespace {

class WatermarkRecordFuzzTest : public qv::test::MachineTest {};

TEST_F(WatermarkRecordFuzzTest, SeedsAndBoundedMutationsPaintPostScriptTextOrNothing) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzWatermarkRecord, 4, 30, 1343, 784);
  EXPECT_GT(g_recordsPainted, 4) << "the seeds' records are painted";
}

}  // namespace
}  // namespace Qvpf
