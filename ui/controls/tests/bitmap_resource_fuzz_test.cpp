// The bounded run of the bitmap-resource fuzz target: its seeds and fixed mutations of them, each
// written as a resource library on a fresh machine.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "ui/controls/fuzz/bitmap_resource_fuzz.cpp"
#include "platform/testing/fuzz_rounds.h"

namespace Qvpf {
namespace {

class BitmapResourceFuzzTest : public qv::test::MachineTest {};

TEST_F(BitmapResourceFuzzTest, SeedsAndBoundedMutationsMakeOnlyPicturesTheResourceHolds) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzBitmapResource, 6, 150, 1203);
  // The whole pictures among the seeds were loaded, so the checks saw pictures and not only refusals.
  EXPECT_GT(g_plainPicturesMade, 6);
  EXPECT_GT(g_previewPicturesMade, 6);
}

}  // namespace
}  // namespace Qvpf
