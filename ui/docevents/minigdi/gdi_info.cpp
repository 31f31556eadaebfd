/*
 * Asks a temporary display context for the screen's dots per inch, keeping 96 when none can be
 * opened.
 */
#include "ui/docevents/minigdi/gdi_info.h"

#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"

namespace Qvpf {

GDIInfo::GDIInfo() {
  HDC desktop = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  if (!desktop) return;
  dpiX_ = GetDeviceCaps(desktop, LOGPIXELSX);
  dpiY_ = GetDeviceCaps(desktop, LOGPIXELSY);
  DeleteDC(desktop);
}

}  // namespace Qvpf
