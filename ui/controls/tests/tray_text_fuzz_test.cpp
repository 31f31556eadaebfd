// The bounded run of the tray-text fuzz target: its seeds and fixed mutations of them.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "ui/controls/fuzz/tray_text_fuzz.cpp"
#include "platform/testing/fuzz_rounds.h"

namespace Qvpf {
namespace {

TEST(TrayTextFuzzTest, SeedsAndBoundedMutationsShowOnlyWholeSizesAndNamesLessOneStretch) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzTrayText, 8, 2000, 1202);
}

}  // namespace
}  // namespace Qvpf
