// The bounded run of the header and footer record fuzz target: its seeds and fixed mutations of them.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/docevents/fuzz/header_footer_record_fuzz.cpp"

namespace Qvpf {
namespace {

class HeaderFooterRecordFuzzTest : public qv::test::MachineTest {};

TEST_F(HeaderFooterRecordFuzzTest, SeedsAndBoundedMutationsDrawOnlyTheSixPlacesOnceAndCloseTheBracket) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzHeaderFooterRecord, 4, 40, 1341, 1024);
  EXPECT_GT(g_headerFooterTextsDrawn, 20u) << "the seeds' whole records reach the drawing";
}

}  // namespace
}  // namespace Qvpf
