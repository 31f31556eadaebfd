// The bounded run of the watermark bitmap file fuzz target: its seeds and fixed mutations of them.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/docevents/fuzz/watermark_bitmap_fuzz.cpp"

namespace Qvpf {
namespace {

class WatermarkBitmapFuzzTest : public qv::test::MachineTest {};

TEST_F(WatermarkBitmapFuzzTest, SeedsAndBoundedMutationsReadOnlyWhatTheFileHolds) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzWatermarkBitmap, 4, 60, 1342, 4096);
  EXPECT_GT(g_stampBitmapsRead, 4) << "the whole files among the seeds are read";
  EXPECT_GT(g_picturesLoaded, 4);
}

}  // namespace
}  // namespace Qvpf
