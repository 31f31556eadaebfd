/*
 * Checks the state a device context carries: how it maps logical points to device points, its
 * window origin, its drawing attributes and its stack of saved states. Points go through the world
 * transform and then the window-to-viewport scaling, and LPtoDP and DPtoLP make the result
 * visible. Setters are also given values they must refuse, and some calls are repeated on a
 * deleted context.
 */
#include "platform/gdi/dc_attributes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/testing/machine_fixture.h"

namespace {

using DcAttributesTest = qv::test::MachineTest;

TEST_F(DcAttributesTest, MappingAndWorldTransformsPlacePointsAndRefuseSingularOnes) {
  HDC dc = CreateCompatibleDC(nullptr);
  // 720 units an inch on a 96-dpi device: 7.5 units a pixel.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 720, 720, nullptr);
  SetViewportExtEx(dc, 96, 96, nullptr);
  // x is 720 * 96 / 720 = 96 and y is 360 * 96 / 720 = 48.
  POINT p{720, 360};
  ASSERT_TRUE(LPtoDP(dc, &p, 1));
  EXPECT_EQ(p.x, 96);
  EXPECT_EQ(p.y, 48);
  // A world transform needs GM_ADVANCED and an invertible matrix.
  const XFORM twice{2, 0, 0, 2, 0, 0}, flat{1, 2, 2, 4, 0, 0};
  SetLastError(0);
  // The matrix is fine; the context is still in its default graphics mode.
  EXPECT_FALSE(SetWorldTransform(dc, &twice));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  SetGraphicsMode(dc, GM_ADVANCED);
  EXPECT_TRUE(SetWorldTransform(dc, &twice));
  SetLastError(0);
  // The determinant is 1 * 4 - 2 * 2 = 0, so there is no inverse. The refusal must leave the
  // doubling in force: 720 * 2 * 96 / 720 = 192 below.
  EXPECT_FALSE(SetWorldTransform(dc, &flat));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  p = POINT{720, 360};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 192);
  ASSERT_TRUE(DPtoLP(dc, &p, 1));
  EXPECT_EQ(p.x, 720);
  EXPECT_EQ(p.y, 360);
  SetLastError(0);
  // A window extent is a divisor in the mapping, so zero is refused.
  EXPECT_FALSE(SetWindowExtEx(dc, 0, 10, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DeleteDC(dc);
}

TEST_F(DcAttributesTest, CombinedTransformsApplyTheFirstThenTheSecond) {
  // In the last case the quarter turn takes (10,0) to (0,10), and the flip gives y = -10 + 7 = -3.
  const struct {
    XFORM first, second;
    POINT in, out;
  } cases[] = {
      {{1, 0, 0, 1, 5, 0}, {2, 0, 0, 3, 0, 0}, {10, 10}, {30, 30}},   // translate, then scale
      {{2, 0, 0, 3, 0, 0}, {1, 0, 0, 1, 5, 0}, {10, 10}, {25, 30}},   // scale, then translate
      {{0, 1, -1, 0, 0, 0}, {1, 0, 0, -1, 0, 7}, {10, 0}, {0, -3}},   // quarter turn, then a flip
  };
  HDC dc = CreateCompatibleDC(nullptr);
  // SetWorldTransform needs this mode. The mapping mode stays at its default, so LPtoDP shows the
  // world transform alone.
  SetGraphicsMode(dc, GM_ADVANCED);
  for (const auto& c : cases) {
    XFORM both{};
    ASSERT_TRUE(CombineTransform(&both, &c.first, &c.second));
    ASSERT_TRUE(SetWorldTransform(dc, &both));
    POINT p = c.in;
    LPtoDP(dc, &p, 1);
    EXPECT_EQ(p.x, c.out.x);
    EXPECT_EQ(p.y, c.out.y);
    // The result may be one of the inputs.
    XFORM same = c.first;
    // With the result aliasing an input, every element has to be computed before the first is
    // stored.
    ASSERT_TRUE(CombineTransform(&same, &same, &c.second));
    EXPECT_EQ(std::memcmp(&same, &both, sizeof same), 0);
  }
  const XFORM one{1, 0, 0, 1, 0, 0};
  SetLastError(0);
  EXPECT_FALSE(CombineTransform(nullptr, &one, &one));
  // The cast only fits the parameter type; the null input is refused, so one must not be written.
  EXPECT_FALSE(CombineTransform(const_cast<XFORM*>(&one), nullptr, &one));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DeleteDC(dc);
}

TEST_F(DcAttributesTest, WindowOriginReadsBackWhatWasSet) {
  HDC dc = CreateCompatibleDC(nullptr);
  // Starts away from zero, so the zeros below have to come from the call.
  POINT origin{-1, -1};
  ASSERT_TRUE(GetWindowOrgEx(dc, &origin));
  EXPECT_EQ(origin.x, 0);
  EXPECT_EQ(origin.y, 0);
  ASSERT_TRUE(SetWindowOrgEx(dc, 120, -35, nullptr));
  ASSERT_TRUE(GetWindowOrgEx(dc, &origin));
  EXPECT_EQ(origin.x, 120);
  EXPECT_EQ(origin.y, -35);
  EXPECT_FALSE(GetWindowOrgEx(dc, nullptr));
  DeleteDC(dc);
  EXPECT_FALSE(GetWindowOrgEx(dc, &origin));
}

TEST_F(DcAttributesTest, SaveDcLevelsRestoreTheWholeStateOnce) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
  EXPECT_EQ(SaveDC(dc), 1);
  SetTextColor(dc, RGB(9, 9, 9));
  SelectObject(dc, brush);
  SetROP2(dc, R2_XORPEN);
  EXPECT_EQ(SaveDC(dc), 2);
  SetBkMode(dc, TRANSPARENT);
  ASSERT_TRUE(RestoreDC(dc, -1));  // back to level 2's state
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetROP2(dc), R2_XORPEN);
  // Level 1 was saved before any change, so the text colour and the brush both return to their
  // defaults.
  ASSERT_TRUE(RestoreDC(dc, 1));
  EXPECT_EQ(GetTextColor(dc), RGB(0, 0, 0));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_TRUE(DeleteObject(brush));  // no saved state holds it any more
  // The stack is empty by now: 1 and -1 name levels already used up, 0 and 5 name none.
  for (int level : {1, -1, 0, 5}) {
    SetLastError(0);
    EXPECT_FALSE(RestoreDC(dc, level)) << level;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << level;
  }
  struct Case {
    const char* what;
    int answer;
  };
  const Case refused[] = {{"bk mode 3", SetBkMode(dc, 3)}, {"mix 17", SetROP2(dc, 17)},
                          {"stretch mode 5", SetStretchBltMode(dc, 5)}, {"map mode 2", SetMapMode(dc, 2)}};
  for (const Case& c : refused) EXPECT_EQ(c.answer, 0) << c.what;
  DeleteDC(dc);
  // Failure is CLR_INVALID because 0 is a real colour, black.
  EXPECT_EQ(SetTextColor(dc, 0), CLR_INVALID);
}

}  // namespace
