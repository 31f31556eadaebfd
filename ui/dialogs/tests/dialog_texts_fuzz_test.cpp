// The bounded run of the dialog-texts fuzz target: its seeds and fixed mutations of them.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/dialogs/fuzz/dialog_texts_fuzz.cpp"

namespace Qvpf {
namespace {

class DialogTextsFuzzTest : public qv::test::MachineTest {};

TEST_F(DialogTextsFuzzTest, SeedsAndBoundedMutationsStayInTheirBuffersAndAcceptOnlyHosts) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzDialogTexts, 19, 1200, 1206);
  // The whole version resource and the icon references among the seeds were read, so their checks
  // saw answers and not only refusals.
  EXPECT_GE(g_productVersionsRead, 1);
  EXPECT_GE(g_iconsNamed, 3);
}

}  // namespace
}  // namespace Qvpf
