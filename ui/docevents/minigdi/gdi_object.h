// The mini-GDI's drawing objects. They belong to the drawing in progress: making one while no
// CGraphics lives throws std::runtime_error "Mini-GDI module is not started!". One made on another
// thread, or while a refused second drawing lives, joins no drawing and reaches no context.
// - Brushes give their description to the drivers: kind 0 solid, 1 hatch (styles 0-3), colour.
// - A pen is solid, of a width in device units and a colour; SetBrush takes a brush's kind, colour
//   and hatch style, CreateBrush makes the brush that paints the pen's colour.
// - CFont holds a LOGFONTW (face names cut to 31 characters).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/gdi/gdi_objects.h"
#include "ui/docevents/minigdi/xdriver.h"

namespace Qvpf {

inline constexpr const char* kMiniGdiNotStarted = "Mini-GDI module is not started!";

class CGDIObject {
 public:
  CGDIObject();
  virtual ~CGDIObject() = default;

 protected:
  bool JoinedDrawing() const { return drawing_ != 0; }
  // The context of the drawing the object joined while that drawing lasts, else null.
  HDC DrawingDC() const;

 private:
  std::uint64_t drawing_ = 0;
};

class CBrush : public CGDIObject {
 public:
  virtual std::int32_t GetKind() const { return -1; }
  virtual void GetInfo(XBrushInfo& info) const = 0;
};

class CSolidBrush : public CBrush {
 public:
  explicit CSolidBrush(COLORREF color) : color_(color) {}
  std::int32_t GetKind() const override { return 0; }
  void GetInfo(XBrushInfo& info) const override { info = XBrushInfo{0, color_, -1}; }
  COLORREF GetColor() const { return color_; }

 private:
  COLORREF color_;
};

class CHatchBrush : public CBrush {
 public:
  CHatchBrush(COLORREF color, std::int32_t style) : color_(color), style_(style) {}
  std::int32_t GetKind() const override { return 1; }
  void GetInfo(XBrushInfo& info) const override { info = XBrushInfo{1, color_, style_}; }
  COLORREF GetColor() const { return color_; }
  std::int32_t GetStyle() const { return style_; }

 private:
  COLORREF color_;
  std::int32_t style_;
};

class CPen : public CGDIObject {
 public:
  CPen(COLORREF color, std::int32_t width) : width_(width), color_(color) {}
  void SetBrush(const CBrush& brush);
  std::unique_ptr<CBrush> CreateBrush() const;
  std::int32_t GetKind() const { return kind_; }
  std::int32_t GetWidth() const { return width_; }
  COLORREF GetColor() const { return color_; }
  std::int32_t GetStyle() const { return style_; }

 private:
  std::int32_t kind_ = 0;
  std::int32_t width_;
  COLORREF color_;
  std::int32_t style_ = -1;
};

class CFont : public CGDIObject {
 public:
  explicit CFont(const LOGFONTW& font);
  // A regular font of `height` (LOGFONT's sign rule) in the face `face`.
  CFont(std::u16string_view face, LONG height, LONG weight = 400);
  const LOGFONTW& GetLogFont() const { return font_; }

 private:
  LOGFONTW font_{};
};

}  // namespace Qvpf
