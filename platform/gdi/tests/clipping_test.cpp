/*
 * Builds regions, combines them and reads them back as rectangles, then uses them to limit what
 * drawing and pixel reads reach. The region tests work on handles alone; the drawing test selects
 * a bitmap into a memory context, so that single pixels show what the clip let through. Clip state
 * belongs to the context and follows SaveDC and RestoreDC, while the regions stay separate objects
 * that the tests delete themselves.
 */
#include "platform/gdi/clipping.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/testing/machine_fixture.h"

namespace {

using ClippingTest = qv::test::MachineTest;

// The bands GetRegionData gives for A = (0,0,10,10) and B = (5,5,15,15) in each mode.
TEST_F(ClippingTest, CombinedRegionsReadBackAsTheirBands) {
  using Rects = std::vector<std::array<LONG, 4>>;
  // Bands run from top to bottom, and from left to right within the same rows. The comparison is
  // exact, so the same area cut into other rectangles fails.
  struct Case {
    int mode;
    Rects bands;
  };
  // For RGN_OR, rows 0-5 hold only A (0 to 10), rows 5-10 hold both (0 to 15) and rows 10-15 only
  // B (5 to 15). RGN_XOR drops the shared 5 to 10 from the middle rows, which splits them in two.
  const Case cases[] = {
      {RGN_OR, {{0, 0, 10, 5}, {0, 5, 15, 10}, {5, 10, 15, 15}}},
      {RGN_AND, {{5, 5, 10, 10}}},
      {RGN_XOR, {{0, 0, 10, 5}, {0, 5, 5, 10}, {10, 5, 15, 10}, {5, 10, 15, 15}}},
      {RGN_DIFF, {{0, 0, 10, 5}, {0, 5, 5, 10}}},
      {RGN_COPY, {{0, 0, 10, 10}}},
  };
  // CombineRgn needs an existing region to write to, so out starts empty and is overwritten by
  // each mode in turn.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
  for (const Case& c : cases) {
    ASSERT_NE(CombineRgn(out, a, b, c.mode), RGN_ERROR) << c.mode;
    // With a null buffer the call answers the byte count needed; the second call fills a buffer of
    // that size.
    std::vector<char> buffer(GetRegionData(out, 0, nullptr));
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    ASSERT_EQ(GetRegionData(out, static_cast<DWORD>(buffer.size()), data), buffer.size());
    Rects got;
    for (DWORD i = 0; i < data->rdh.nCount; ++i) {
      RECT r;
      std::memcpy(&r, data->Buffer + i * sizeof(RECT), sizeof r);
      got.push_back({r.left, r.top, r.right, r.bottom});
    }
    EXPECT_EQ(got, c.bands) << c.mode;
  }
  for (HRGN h : {a, b, out}) EXPECT_TRUE(DeleteObject(h));
}

TEST_F(ClippingTest, CombineRgnAnswersKindsAndRegionDataComesInBands) {
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), out = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(out, a, b, RGN_OR), COMPLEXREGION);
  DWORD size = GetRegionData(out, 0, nullptr);
  // The union has three bands, one rectangle each: a 32-byte header plus 3 * 16 bytes makes 80.
  ASSERT_EQ(size, sizeof(RGNDATAHEADER) + 3 * sizeof(RECT));
  // One byte short is refused outright, not filled in part. The temporary vector lives until the
  // whole statement ends, so the pointer holds during the call.
  EXPECT_EQ(GetRegionData(out, size - 1, reinterpret_cast<RGNDATA*>(std::vector<char>(size).data())), 0u);
  std::vector<char> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  EXPECT_EQ(GetRegionData(out, size, data), size);
  EXPECT_EQ(data->rdh.nCount, 3u);
  EXPECT_EQ(data->rdh.rcBound.right, 15);
  const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
  // The middle band, rows 5-10, where A and B together span 0 to 15.
  EXPECT_EQ(rects[1].left, 0);
  EXPECT_EQ(rects[1].right, 15);
  EXPECT_EQ(CombineRgn(out, a, b, RGN_AND), SIMPLEREGION);
  EXPECT_EQ(CombineRgn(a, a, a, RGN_DIFF), NULLREGION);  // a destination may be a source
  // Equality is about area, not handles: this is the rectangle RGN_AND left in out, and a shift by
  // one pixel ends the match.
  HRGN same = CreateRectRgn(5, 5, 10, 10);
  EXPECT_TRUE(EqualRgn(out, same));
  EXPECT_EQ(OffsetRgn(same, 1, 0), SIMPLEREGION);
  EXPECT_FALSE(EqualRgn(out, same));
  for (HRGN h : {a, b, out, same}) EXPECT_TRUE(DeleteObject(h));
}

TEST_F(ClippingTest, BadRegionsAndHandlesAreRefused) {
  struct Case {
    const char* what;
    // Lambdas without captures convert to plain function pointers, so each case makes and frees
    // its own objects.
    bool (*call)();  // true when the call failed
    DWORD error;
  };
  const Case cases[] = {
      {"a brush as a region",
       [] {
         HRGN r = CreateRectRgn(0, 0, 1, 1);
         HBRUSH brush = CreateSolidBrush(0);
         bool failed = CombineRgn(r, r, reinterpret_cast<HRGN>(brush), RGN_OR) == RGN_ERROR;
         // These deletes succeed after the failing call, yet the case still expects the error from
         // CombineRgn, so a successful DeleteObject must leave the last error alone.
         DeleteObject(brush);
         DeleteObject(r);
         return failed;
       },
       ERROR_INVALID_HANDLE},
      {"mode 9",
       [] {
         HRGN r = CreateRectRgn(0, 0, 1, 1);
         bool failed = CombineRgn(r, r, r, 9) == RGN_ERROR;
         DeleteObject(r);
         return failed;
       },
       ERROR_INVALID_PARAMETER},
      {"two points",
       [] {
         const POINT two[] = {{0, 0}, {1, 1}};
         return CreatePolygonRgn(two, 2, ALTERNATE) == nullptr;
       },
       ERROR_INVALID_PARAMETER},
      {"a polygon 2^27 rows tall",
       [] {
         // Three points are enough for a polygon, so this one is refused for its height alone.
         const POINT tall[] = {{0, 0}, {1, 0x7FFFFFF}, {2, 0}};
         return CreatePolygonRgn(tall, 3, ALTERNATE) == nullptr;
       },
       ERROR_NOT_ENOUGH_MEMORY},
      {"an ellipse 2^31 rows tall", [] { return CreateEllipticRgn(0, -0x40000000, 10, 0x40000000) == nullptr; },
       ERROR_NOT_ENOUGH_MEMORY},
      {"a deleted region",
       [] {
         HRGN r = CreateRectRgn(0, 0, 1, 1);
         DeleteObject(r);
         RECT box;
         return GetRgnBox(r, &box) == RGN_ERROR;
       },
       ERROR_INVALID_HANDLE},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so an error left by the one before cannot satisfy the check.
    SetLastError(0);
    EXPECT_TRUE(c.call()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_EQ(qv::gdi::LiveDrawObjectCount(), 0u);
}

TEST_F(ClippingTest, DrawingKeepsToTheClipAndSaveDcRestoresIt) {
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bm = CreateBitmap(10, 10, 1, 32, nullptr);
  SelectObject(dc, bm);
  HRGN ring = CreateEllipticRgn(0, 0, 10, 10);
  HRGN hole = CreateRectRgn(4, 4, 6, 6);
  // An ellipse without its 2 by 2 centre: (2,5) lies in the ring, (5,5) in the hole and (0,0) in
  // the corner outside the ellipse.
  CombineRgn(ring, ring, hole, RGN_DIFF);
  // Saved before the clip is selected, so restoring this level brings back the unclipped state.
  int saved = SaveDC(dc);
  EXPECT_EQ(SelectClipRgn(dc, ring), COMPLEXREGION);
  PatBlt(dc, 0, 0, 10, 10, WHITENESS);
  EXPECT_EQ(GetPixel(dc, 2, 5), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 5, 5), CLR_INVALID);  // outside the clip
  EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
  RECT box{};
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box.right, 10);
  ASSERT_TRUE(RestoreDC(dc, saved));
  // Readable again, and still black: the clip is gone, and PatBlt never reached these pixels.
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(0, 0, 0));
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0));
  EXPECT_FALSE(RestoreDC(dc, saved));  // gone once restored

  // IntersectClipRect takes logical units: with two device pixels a unit, (1,1)-(2,2) is (2,2)-(4,4).
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1, 1, nullptr);
  SetViewportExtEx(dc, 2, 2, nullptr);
  EXPECT_EQ(IntersectClipRect(dc, 1, 1, 2, 2), SIMPLEREGION);
  // The clip was stored in device pixels, so going back to MM_TEXT does not move it and (3,3) is
  // still inside.
  SetMapMode(dc, MM_TEXT);
  PatBlt(dc, 0, 0, 10, 10, WHITENESS);
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(255, 255, 255));
  // Taking one pixel out of the 2 by 2 clip leaves an L of three, which no single rectangle
  // describes.
  EXPECT_EQ(ExcludeClipRect(dc, 3, 3, 4, 4), COMPLEXREGION);
  EXPECT_EQ(SelectClipRgn(dc, nullptr), SIMPLEREGION);
  PatBlt(dc, 0, 0, 10, 10, BLACKNESS);
  EXPECT_EQ(GetPixel(dc, 9, 9), RGB(0, 0, 0));

  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // The right and bottom edges are excluded: (4,4)-(6,6) covers (5,5) but not (6,6).
  EXPECT_TRUE(FillRgn(dc, hole, red));
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 6, 6), RGB(0, 0, 0));
  // The bitmap is still selected here, so the context goes before the objects.
  DeleteDC(dc);
  for (HGDIOBJ h : std::initializer_list<HGDIOBJ>{bm, ring, hole, red}) EXPECT_TRUE(DeleteObject(h));
}

}  // namespace
