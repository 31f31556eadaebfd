// The bounded run of the render data blocks' fuzz target: its seeds (fax lines of one and several
// destinations with the cover's text block, annotation records in a device font, cover file names
// plain and climbing out, substitution tables, the sample printer's device data), then a fixed set of
// mutations of each. The target traps on a table or block of another size than its own count or
// announcement says, and on a cover file read from outside the driver's folder.
#include <gtest/gtest.h>

#include "platform/testing/fuzz_rounds.h"
#include "platform/testing/machine_fixture.h"

#define QV_FUZZ_IN_TESTS
#include "render/engine/fuzz/render_data_blocks_fuzz.cpp"

namespace {

class RenderDataBlocksFuzzTest : public qv::test::MachineTest {};

TEST_F(RenderDataBlocksFuzzTest, SeedsAndBoundedMutationsKeepEveryBlockToItsSize) {
  Qvpf::test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzRenderDataBlocks, 10, 150, 27, 4096);
}

}  // namespace
