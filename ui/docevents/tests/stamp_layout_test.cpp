#include "ui/docevents/stamp_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Qvpf::BorderType;
using Qvpf::MakeStampBox;
using Qvpf::MakeStampLayout;

constexpr int kCenter = 0x202;
constexpr int kLeftTop = 0x101;

TEST(StampLayoutTest, CentredBoxSitsInTheMiddleFromTheWindowOrigin) {
  const auto box = MakeStampBox(400, 100, BorderType::kNone, -100, 400);
  const auto layout = MakeStampLayout(box, false, 0, kCenter, 4960, 7016, 0, 0, 30, 40);
  EXPECT_EQ(layout.itemCount, 1u);
  EXPECT_FLOAT_EQ(layout.originX, (4960 - 400) / 2.0 + 30);
  EXPECT_FLOAT_EQ(layout.originY, (7016 - 100) / 2.0 + 40);
  EXPECT_EQ(layout.columns, 0);
}

TEST(StampLayoutTest, QuarterTurnRunsUpFromTheLowerLeftCorner) {
  const auto box = MakeStampBox(400, 100, BorderType::kNone, -100, 400);
  const auto layout = MakeStampLayout(box, false, 90, kLeftTop, 4960, 7016, 0, 0, 0, 0);
  EXPECT_NEAR(layout.originX, 0, 1e-3);
  EXPECT_NEAR(layout.originY, 400, 1e-3);
  // The box's far corner lands at (box height, 0): the bounding box is 100 by 400.
  const auto corner = layout.Map(400, 100, 0);
  EXPECT_NEAR(corner.x, 100, 1e-3);
  EXPECT_NEAR(corner.y, 0, 1e-3);
}

TEST(StampLayoutTest, BorderPenAndBoxFollowTheFont) {
  const auto circle = MakeStampBox(300, 400, BorderType::kCircle, -200, 400);
  EXPECT_EQ(circle.pen, 12);  // 6 % of 200
  EXPECT_DOUBLE_EQ(circle.width, 500 + 24);
  EXPECT_DOUBLE_EQ(circle.textX, (524 - 300) / 2.0);
  EXPECT_EQ(MakeStampBox(300, 400, BorderType::kCircle, -200, 700).pen, 14);
  const auto square = MakeStampBox(300, 400, BorderType::kSquare, -200, 400);
  EXPECT_DOUBLE_EQ(square.width, 360 + 12);
  EXPECT_DOUBLE_EQ(square.height, 480 + 12);
  // A circle turns about its centre: the centre stays put.
  const auto turned = MakeStampLayout(circle, true, 30, kLeftTop, 4960, 7016, 0, 0, 0, 0);
  const auto centre = turned.Map(circle.width / 2, circle.height / 2, 0);
  EXPECT_NEAR(centre.x, circle.width / 2, 1e-2);
  EXPECT_NEAR(centre.y, circle.height / 2, 1e-2);
}

TEST(StampLayoutTest, RepeatCoversThePageInColumnsAndRows) {
  const auto box = MakeStampBox(1000, 500, BorderType::kNone, -100, 400);
  const auto layout = MakeStampLayout(box, false, 0, Qvpf::kRepeatOverPage, 4960, 7016, 0, 0, 0, 0);
  EXPECT_EQ(layout.columns, 5);
  EXPECT_EQ(layout.rows, 15);
  EXPECT_EQ(layout.itemCount, 75u);
  const auto last = layout.Map(0, 0, 74);
  EXPECT_FLOAT_EQ(last.x, 4000);
  EXPECT_FLOAT_EQ(last.y, 7000);
}

TEST(StampLayoutTest, BadPagesAndTinyBoxesPlaceNothing) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const auto box = MakeStampBox(1000, 500, BorderType::kNone, -100, 400);
  for (double bad : {kNaN, kInf, -10.0, 0.0}) {
    EXPECT_EQ(MakeStampLayout(box, false, 0, Qvpf::kRepeatOverPage, bad, 7016, 0, 0, 0, 0).itemCount, 0u) << bad;
    EXPECT_EQ(MakeStampLayout(box, false, 0, kCenter, 4960, bad, 0, 0, 0, 0).itemCount, 0u) << bad;
  }
  EXPECT_EQ(MakeStampLayout(box, false, 0, kCenter, 4960, 7016, kNaN, 0, 0, 0).itemCount, 0u);
  const auto tiny = MakeStampBox(0.001, 0.001, BorderType::kNone, -100, 400);
  EXPECT_EQ(MakeStampLayout(tiny, false, 0, Qvpf::kRepeatOverPage, 4960, 7016, 0, 0, 0, 0).itemCount, 0u);
  const auto empty = MakeStampBox(0, 100, BorderType::kNone, -100, 400);
  EXPECT_EQ(MakeStampLayout(empty, false, 0, Qvpf::kRepeatOverPage, 4960, 7016, 0, 0, 0, 0).itemCount, 0u);
}

}  // namespace
