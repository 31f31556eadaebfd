#include "ui/controls/coloradjust/color_adjust_matrix.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Matrix = std::array<int32_t, kColorAdjustMatrixEntries>;

Matrix Build(SHORT l, SHORT s, SHORT c) {
  Matrix m{};
  EXPECT_EQ(BuildColorAdjustMatrix(m.data(), l, s, c), 0);
  return m;
}

Matrix Rows(std::array<int32_t, 9> rows, int32_t offset) {
  Matrix m{};
  for (int i = 0; i < 9; ++i) m[i] = rows[i];
  m[9] = m[10] = m[11] = offset;
  return m;
}

TEST(ColorAdjustMatrixTest, TheSettingsGiveTheirMatricesToTheUnit) {
  const struct {
    SHORT l, s, c;
    Matrix want;
  } cases[] = {
      {0, 0, 0, Rows({65536, 0, 0, 0, 65536, 0, 0, 0, 65536}, 0)},
      {100, 0, 0, Rows({65536, 0, 0, 0, 65536, 0, 0, 0, 65536}, 3276800)},
      {0, 0, 100, Rows({71434, 11599, 2162, 5898, 77135, 2162, 5898, 11599, 67698}, -5013504)},
      {0, -100, 0, Rows({42598, 19333, 3604, 9830, 52101, 3604, 9830, 19333, 36372}, 0)},
      {0, 100, 0, Rows({111411, -38666, -7208, -19660, 92405, -7208, -19660, -38666, 123863}, 0)},
      // Out of range values count as the nearest limit.
      {0, 0, 150, Rows({71434, 11599, 2162, 5898, 77135, 2162, 5898, 11599, 67698}, -5013504)},
      {300, -150, 0, Build(100, -100, 0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.l << "," << c.s << "," << c.c);
    EXPECT_EQ(Build(c.l, c.s, c.c), c.want);
  }
}

TEST(ColorAdjustMatrixTest, EveryRowSumsToTheContrastSoGreysStayGrey) {
  for (SHORT s : {-100, -37, 0, 55, 100}) {
    for (SHORT c : {-100, -20, 0, 70, 100}) {
      const Matrix m = Build(0, s, c);
      const double want = (1 + 0.003 * c) * 65536;
      for (int row = 0; row < 3; ++row) {
        const int64_t sum = int64_t{m[row * 3]} + m[row * 3 + 1] + m[row * 3 + 2];
        EXPECT_NEAR(static_cast<double>(sum), want, 3.0) << "s " << s << " c " << c << " row " << row;
      }
    }
  }
}

TEST(ColorAdjustMatrixTest, NullOutputIsRefused) { EXPECT_EQ(BuildColorAdjustMatrix(nullptr, 10, 20, 30), -1); }

}  // namespace
