#include "ui/docevents/minigdi/path.h"

#include <algorithm>

#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_path.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_model.h"
#include "platform/gdi/text_out.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/gs_token.h"

namespace Qvpf {

CPath::CPath(std::int32_t kind) : kind_(kind) {
  if (const CDC* dc = CGSToken::Instance().CurrentDC()) hdc_ = dc->GetHDC();
}

template <class Draw>
bool CPath::Record(const LOGFONTW* font, Draw draw) {
  HFONT created = nullptr;
  HGDIOBJ old = nullptr;
  if (font) {
    created = CreateFontIndirectW(font);
    if (!created) return false;
    old = SelectObject(hdc_, created);
  }
  SetBkMode(hdc_, TRANSPARENT);
  bool done = BeginPath(hdc_) && draw() && EndPath(hdc_);
  if (done) {
    done = CollectPath();
  } else {
    AbortPath(hdc_);
  }
  if (old) SelectObject(hdc_, old);
  if (created) DeleteObject(created);
  return done;
}

bool CPath::AddText(std::u16string_view text, const CFont& font, POINT origin) {
  return Record(&font.GetLogFont(), [&] {
    return TextOutW(hdc_, origin.x, origin.y, text.data(), static_cast<int>(text.size())) != FALSE;
  });
}

bool CPath::AddTextInRect(std::u16string_view text, const CFont& font, const RECT& rect, UINT format, int* height) {
  return Record(&font.GetLogFont(), [&] {
    RECT r = rect;
    const int h = DrawTextW(hdc_, text.data(), static_cast<int>(text.size()), &r, format);
    if (height) *height = h;
    return h != 0;
  });
}

bool CPath::AddEllipse(const RECT& r) {
  return Record(nullptr, [&] { return Ellipse(hdc_, r.left, r.top, r.right, r.bottom) != FALSE; });
}

bool CPath::AddRectangle(const RECT& r) {
  return Record(nullptr, [&] { return Rectangle(hdc_, r.left, r.top, r.right, r.bottom) != FALSE; });
}

bool CPath::CollectPath() {
  const int count = GetPath(hdc_, nullptr, nullptr, 0);
  if (count < 1) return false;
  std::vector<POINT> points(static_cast<std::size_t>(count));
  std::vector<BYTE> types(static_cast<std::size_t>(count));
  if (GetPath(hdc_, points.data(), types.data(), count) != count) return false;
  for (int i = 0; i < count; ++i) AddPoint(points[i], types[i]);
  return true;
}

void CPath::AddPoint(POINT point, BYTE type) { points_.push_back(XPathPoint{point.x, point.y, type}); }

void CPath::Reverse() {
  if (points_.size() < 2) return;
  std::reverse(points_.begin(), points_.end());
  points_.front().type = kPathMoveTo;
  points_.back().type = points_[points_.size() - 2].type;
}

}  // namespace Qvpf
