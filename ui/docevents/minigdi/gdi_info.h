// GDIInfo: the screen's resolution (LOGPIXELSX and LOGPIXELSY of the desktop context, the knob
// "display.dpi"), read once when made.
#pragma once

namespace Qvpf {

class GDIInfo {
 public:
  GDIInfo();
  virtual ~GDIInfo() = default;
  int GetDpiX() const { return dpiX_; }
  int GetDpiY() const { return dpiY_; }

 private:
  int dpiX_ = 96;
  int dpiY_ = 96;
};

}  // namespace Qvpf
