/*
 * Follows GDI objects from creation to deletion: fonts, pens and brushes are made, read back
 * through GetObjectW, selected into contexts and deleted. Live counts reveal leaks and deletes
 * that went wrong. A font cannot be deleted while any context has it selected, and a deleted
 * handle is refused afterwards. Stock objects stand outside this: they are not counted, and
 * deleting them changes nothing.
 */
#include "platform/gdi/gdi_objects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/testing/machine_fixture.h"

namespace {

using GdiObjectsTest = qv::test::MachineTest;

// The copy leaves out the terminator and relies on the zeroed structure for it, so face must be
// shorter than LF_FACESIZE.
LOGFONTW Font(const char16_t* face, LONG height, LONG weight) {
  LOGFONTW lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  std::char_traits<char16_t>::copy(lf.lfFaceName, face, std::char_traits<char16_t>::length(face));
  return lf;
}

TEST_F(GdiObjectsTest, FontsAreCountedUntilDeletedAndRefusedAfterwards) {
  LOGFONTW caption = Font(u"MS Shell Dlg", -11, FW_BOLD);
  HFONT a = CreateFontIndirectW(&caption);
  // An identical description still makes a second object with its own handle and its own place in
  // the count.
  HFONT b = CreateFontIndirectW(&caption);
  ASSERT_TRUE(a && b);
  EXPECT_NE(a, b);
  EXPECT_EQ(qv::gdi::LiveObjectCount(), 2u);
  EXPECT_TRUE(DeleteObject(a));
  EXPECT_EQ(qv::gdi::LiveObjectCount(), 1u);

  SetLastError(0);
  EXPECT_FALSE(DeleteObject(a));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  LOGFONTW out{};
  EXPECT_EQ(GetObjectW(a, sizeof(out), &out), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // The font a later CreateFontIndirectW hands out never takes a deleted one's handle.
  HFONT c = CreateFontIndirectW(&caption);
  EXPECT_NE(c, a);
  DeleteObject(b);
  DeleteObject(c);
  EXPECT_EQ(qv::gdi::LiveObjectCount(), 0u);
}

TEST_F(GdiObjectsTest, GetObjectCopiesTheLogFontBySize) {
  LOGFONTW in = Font(u"Arial", -16, FW_NORMAL);
  in.lfItalic = 1;
  in.lfCharSet = 128;
  HFONT font = CreateFontIndirectW(&in);
  // With no buffer the call answers the size needed: five 4-byte fields, eight single bytes and 32
  // two-byte characters, 20 + 8 + 64 = 92.
  EXPECT_EQ(GetObjectW(font, 0, nullptr), 92);
  LOGFONTW out{};
  EXPECT_EQ(GetObjectW(font, sizeof(out), &out), 92);
  EXPECT_EQ(std::memcmp(&in, &out, sizeof(out)), 0);
  // A short buffer gets what fits and nothing more.
  unsigned char small[24];
  // The filler makes a stray write visible: after 20 bytes are copied, byte 20 must still be 0xEE.
  std::memset(small, 0xEE, sizeof(small));
  EXPECT_EQ(GetObjectW(font, 20, small), 20);
  EXPECT_EQ(small[20], 0xEE);
  EXPECT_EQ(GetObjectW(font, -1, small), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  DeleteObject(font);
  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

TEST_F(GdiObjectsTest, AFaceNameWithoutItsNulIsCut) {
  LOGFONTW in{};
  // Fills all 32 units, leaving no room for a terminator. The stored copy has to give up the last
  // one, which leaves 31.
  for (auto& c : in.lfFaceName) c = u'x';
  HFONT font = CreateFontIndirectW(&in);
  LOGFONTW out{};
  GetObjectW(font, sizeof(out), &out);
  EXPECT_EQ(std::u16string(out.lfFaceName), std::u16string(31, u'x'));
  DeleteObject(font);
}

TEST_F(GdiObjectsTest, StockFontsAreNeitherCountedNorDeleted) {
  HGDIOBJ gui = GetStockObject(DEFAULT_GUI_FONT);
  ASSERT_NE(gui, nullptr);
  LOGFONTW lf{};
  ASSERT_EQ(GetObjectW(gui, sizeof(lf), &lf), 92);
  EXPECT_EQ(lf.lfHeight, -11);
  EXPECT_EQ(std::u16string(lf.lfFaceName), u"MS Shell Dlg");
  // Deleting a stock font reports success but does nothing, as the read that follows shows.
  EXPECT_TRUE(DeleteObject(gui));
  EXPECT_EQ(GetObjectW(gui, sizeof(lf), &lf), 92);
  EXPECT_EQ(qv::gdi::LiveObjectCount(), 0u);
  EXPECT_EQ(GetStockObject(12345), nullptr);
}

TEST_F(GdiObjectsTest, AFontSelectedIntoADcIsNotDeletedUntilDeselected) {
  HDC dc = CreateICW(u"DISPLAY", nullptr, nullptr, nullptr);
  HDC second = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  LOGFONTW in = Font(u"Arial", -20, FW_NORMAL);
  HFONT font = CreateFontIndirectW(&in);
  HGDIOBJ previous = SelectObject(dc, font);
  // A new context starts with the stock system font selected.
  EXPECT_EQ(previous, GetStockObject(SYSTEM_FONT));
  SelectObject(second, font);
  ASSERT_EQ(qv::gdi::LiveObjectCount(), 1u);
  // Selected into two DCs: refused, and the font stays live and usable.
  SetLastError(0);
  EXPECT_FALSE(DeleteObject(font));
  EXPECT_EQ(GetLastError(), ERROR_BUSY);
  EXPECT_EQ(qv::gdi::LiveObjectCount(), 1u);
  LOGFONTW out{};
  EXPECT_EQ(GetObjectW(font, sizeof(out), &out), 92);
  // The refused delete must leave the context's own view of the font intact too.
  EXPECT_EQ(qv::gdi::DcOf(dc)->font->logFont.lfHeight, -20);
  // Deselected from one DC, still in the other until that one is deleted.
  EXPECT_EQ(SelectObject(dc, previous), font);
  EXPECT_FALSE(DeleteObject(font));
  EXPECT_EQ(qv::gdi::LiveObjectCount(), 1u);
  // Deleting a context releases what it had selected, and with that the last hold on the font.
  EXPECT_TRUE(DeleteDC(second));
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_EQ(qv::gdi::LiveObjectCount(), 0u);
  EXPECT_EQ(SelectObject(dc, font), nullptr);  // the handle is refused from then on
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  // The same through SelectObject of the previous font, then DeleteDC.
  HFONT other = CreateFontIndirectW(&in);
  SelectObject(dc, other);
  EXPECT_FALSE(DeleteObject(other));
  // Here the font is never deselected; deleting the context is enough to free it for DeleteObject.
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(DeleteObject(other));
  EXPECT_EQ(qv::gdi::LiveObjectCount(), 0u);
}

}  // namespace

namespace {

// Hundreds of objects of each kind: every one keeps its own colour, none is a stock handle, and each
// DeleteObject frees exactly its object.
TEST_F(GdiObjectsTest, ManyObjectsOfOneKindNeverAliasStockObjects) {
  std::vector<HGDIOBJ> stock;
  for (int index : {WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH, WHITE_PEN,
                    BLACK_PEN, NULL_PEN, DC_BRUSH, DC_PEN, DEFAULT_GUI_FONT, SYSTEM_FONT})
    stock.push_back(GetStockObject(index));
  for (int i = 0; i < 31; ++i) stock.push_back(GetSysColorBrush(i));
  // Taken after the stock handles are fetched, so only the objects made below can move it.
  const std::size_t live = qv::gdi::LiveDrawObjectCount();
  std::vector<HGDIOBJ> made;
  for (int i = 0; i < 300; ++i) {
    // Red wraps at 256 and blue counts the wraps, so all 300 colours differ: i = 299 gives (43, 7,
    // 1).
    COLORREF color = RGB(i % 256, 7, i / 256);
    made.push_back(CreatePen(PS_SOLID, 1, color));
    made.push_back(CreateSolidBrush(color));
  }
  for (std::size_t i = 0; i < made.size(); ++i) {
    ASSERT_NE(made[i], nullptr);
    EXPECT_EQ(std::count(stock.begin(), stock.end(), made[i]), 0) << "object " << i;
    // Pens sit at even indices and brushes at odd ones, so i / 2 recovers the number the pair was
    // made from.
    COLORREF expected = RGB((i / 2) % 256, 7, (i / 2) / 256);
    if (i % 2 == 0) {
      LOGPEN pen{};
      ASSERT_EQ(GetObjectW(made[i], sizeof pen, &pen), static_cast<int>(sizeof pen));
      EXPECT_EQ(pen.lopnColor, expected) << "pen " << i / 2;
    } else {
      LOGBRUSH brush{};
      ASSERT_EQ(GetObjectW(made[i], sizeof brush, &brush), static_cast<int>(sizeof brush));
      EXPECT_EQ(brush.lbColor, expected) << "brush " << i / 2;
    }
  }
  // Two objects for each of 300 rounds add 600; the deletes then have to bring the count back
  // exactly.
  EXPECT_EQ(qv::gdi::LiveDrawObjectCount(), live + made.size());
  for (HGDIOBJ h : made) EXPECT_TRUE(DeleteObject(h));
  EXPECT_EQ(qv::gdi::LiveDrawObjectCount(), live);
}

}  // namespace
