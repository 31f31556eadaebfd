// The bounded run of the form-file fuzz target: its seeds and fixed mutations of them, on a fresh
// machine with the sample printer.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "platform/testing/machine_fixture.h"
#include "platform/testing/fuzz_rounds.h"
#include "ui/dialogs/fuzz/form_file_fuzz.cpp"

namespace Qvpf {
namespace {

class FormFileFuzzTest : public qv::test::MachineTest {};

TEST_F(FormFileFuzzTest, SeedsAndBoundedMutationsFindTheDataTheLayoutGivesAndSendThemWhole) {
  ASSERT_EQ(InstallFormPrinter(SamplesBuildDir() / "driver"), static_cast<DWORD>(ERROR_SUCCESS));
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzFormFile, 15, 60, 1342, 4096);
  // The well-formed seeds reached the printer, so the checks saw data and not only refusals.
  EXPECT_GE(g_formsSent, 6);
}

}  // namespace
}  // namespace Qvpf
