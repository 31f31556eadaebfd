// The bounded run of the number-box fuzz target: its seeds and fixed mutations of them.
#include <gtest/gtest.h>

#define QV_FUZZ_IN_TESTS
#include "ui/controls/fuzz/number_text_fuzz.cpp"
#include "platform/testing/fuzz_rounds.h"

namespace Qvpf {
namespace {

TEST(NumberTextFuzzTest, SeedsAndBoundedMutationsTakeOnlyNumbersInRangeThatReadBack) {
  test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzNumberText, 8, 2000, 1201);
}

}  // namespace
}  // namespace Qvpf
