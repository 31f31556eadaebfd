// The bounded run of the profile reader's fuzz target: its seeds (matrix profiles with gamma and
// table curves, grid profiles of 8 and 16 bits over XYZ and Lab, the colour engine's own signature),
// then a fixed set of mutations of each. The target traps on a code the reader does not give, a
// profile taken without a table, and a table left behind by a refused one.
#include <gtest/gtest.h>

#include "platform/testing/fuzz_rounds.h"

#define QV_FUZZ_IN_TESTS
#include "render/engine/colour/fuzz/icc_profile_fuzz.cpp"

namespace {

TEST(IccProfileFuzzTest, SeedsAndBoundedMutationsGiveATableOrACode) {
  Qvpf::test::RunFuzzSeedsAndMutations(QV_FUZZ_CORPUS, FuzzIccProfile, 5, 400, 146, 8192);
}

}  // namespace
