/*
 * Ties each drawing object to the drawing in progress when it is made, and converts between pens
 * and brushes.
 */
#include "ui/docevents/minigdi/gdi_object.h"

#include <algorithm>
#include <stdexcept>

#include "ui/docevents/minigdi/gs_token.h"

namespace Qvpf {

CGDIObject::CGDIObject() {
  if (!CGSToken::Instance().IsStarted()) throw std::runtime_error(kMiniGdiNotStarted);
  drawing_ = CGSToken::Instance().Join();
}

HDC CGDIObject::DrawingDC() const { return CGSToken::Instance().DrawingDC(drawing_); }

void CPen::SetBrush(const CBrush& brush) {
  XBrushInfo info;
  brush.GetInfo(info);
  kind_ = info.kind;
  color_ = info.color;
  // A solid brush leaves the old style in place; CreateBrush reads it only for kind 1.
  if (info.kind == 1) style_ = info.hatch;
}

std::unique_ptr<CBrush> CPen::CreateBrush() const {
  if (kind_ == 1) return std::make_unique<CHatchBrush>(color_, style_);
  return std::make_unique<CSolidBrush>(color_);
}

// The name array holds 32 characters, so this ends a name that came without a terminator.
CFont::CFont(const LOGFONTW& font) : font_(font) { font_.lfFaceName[31] = 0; }

CFont::CFont(std::u16string_view face, LONG height, LONG weight) {
  font_.lfHeight = height;
  font_.lfWeight = weight;
  const std::size_t n = std::min<std::size_t>(face.size(), 31);
  std::copy_n(face.begin(), n, font_.lfFaceName);
  font_.lfFaceName[n] = 0;
}

}  // namespace Qvpf
