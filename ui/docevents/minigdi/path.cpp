/*
 * Records text, ellipses and rectangles as GDI paths and appends what GDI kept to points_. The Add
 * methods hand Record a lambda holding one drawing call; Record selects the font, brackets the
 * call with BeginPath and EndPath, and leaves the reading to CollectPath.
 */
#include "ui/docevents/minigdi/path.h"

#include <algorithm>

#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_path.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_model.h"
#include "platform/gdi/text_out.h"

namespace Qvpf {

CPath::CPath(std::int32_t kind) : kind_(kind) {}

template <class Draw>
bool CPath::Record(const LOGFONTW* font, Draw draw) {
  HDC hdc = DrawingDC();
  if (!hdc) return false;
  HFONT created = nullptr;
  HGDIOBJ old = nullptr;
  if (font) {
    created = CreateFontIndirectW(font);
    if (!created) return false;
    old = SelectObject(hdc, created);
  }
  // With an opaque background, GDI would add the text's background box to the path beside the
  // outlines.
  SetBkMode(hdc, TRANSPARENT);
  bool done = BeginPath(hdc) && draw(hdc) && EndPath(hdc);
  if (done) {
    done = CollectPath(hdc);
  } else {
    // Ends the recording, so that later calls on this context draw again instead of adding to a
    // half-built path.
    AbortPath(hdc);
  }
  if (old) SelectObject(hdc, old);
  if (created) DeleteObject(created);
  return done;
}

bool CPath::AddText(std::u16string_view text, const CFont& font, POINT origin) {
  return Record(&font.GetLogFont(), [&](HDC hdc) {
    return TextOutW(hdc, origin.x, origin.y, text.data(), static_cast<int>(text.size())) != FALSE;
  });
}

bool CPath::AddTextInRect(std::u16string_view text, const CFont& font, const RECT& rect, UINT format, int* height) {
  return Record(&font.GetLogFont(), [&](HDC hdc) {
    RECT r = rect;
    const int h = DrawTextW(hdc, text.data(), static_cast<int>(text.size()), &r, format);
    // Set before the path is read: with DT_CALCRECT the caller gets the height although Record
    // then answers false for the empty path.
    if (height) *height = h;
    return h != 0;
  });
}

bool CPath::AddEllipse(const RECT& r) {
  return Record(nullptr, [&](HDC hdc) { return Ellipse(hdc, r.left, r.top, r.right, r.bottom) != FALSE; });
}

bool CPath::AddRectangle(const RECT& r) {
  return Record(nullptr, [&](HDC hdc) { return Rectangle(hdc, r.left, r.top, r.right, r.bottom) != FALSE; });
}

bool CPath::CollectPath() { return CollectPath(DrawingDC()); }

bool CPath::CollectPath(HDC hdc) {
  if (!hdc) return false;
  // A size of 0 asks for the count alone; an error (-1) and an empty path (0) both stop here.
  const int count = GetPath(hdc, nullptr, nullptr, 0);
  if (count < 1) return false;
  std::vector<POINT> points(static_cast<std::size_t>(count));
  std::vector<BYTE> types(static_cast<std::size_t>(count));
  if (GetPath(hdc, points.data(), types.data(), count) != count) return false;
  for (int i = 0; i < count; ++i) AddPoint(points[i], types[i]);
  return true;
}

void CPath::AddPoint(POINT point, BYTE type) { points_.push_back(XPathPoint{point.x, point.y, type}); }

void CPath::Reverse() {
  if (points_.size() < 2) return;
  std::reverse(points_.begin(), points_.end());
  points_.front().type = kPathMoveTo;
  // The old closing type has moved to the front and been overwritten: 6, 2, 2, 3 becomes 6, 2, 2,
  // 2.
  points_.back().type = points_[points_.size() - 2].type;
}

}  // namespace Qvpf
