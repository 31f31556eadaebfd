/*
 * Turns the current watermark settings into one drawing call on a CGdiStampDrawer for the page.
 * DrawOnPage first settles the resolution, the watermark record and the position, then branches on
 * the record's type: 1 is a bitmap, anything else is text. A required setting that cannot be read
 * answers false before anything is drawn, while a missing position, angle or border falls back to
 * a default.
 */
#include "ui/docevents/gdi_watermark_stamp.h"

#include <algorithm>
#include <string>

#include "framework/description/model/device_model_mgr_interface.h"
#include "platform/gdi/text_model.h"
#include "ui/docevents/watermarks/watermark_info.h"

namespace Qvpf {
namespace {

struct NamedPosition {
  std::string_view name;
  int code;
};
constexpr NamedPosition kPositions[] = {{"LeftTop", 0x101},    {"Top", 0x201},    {"RightTop", 0x301},
                                        {"Left", 0x102},       {"Center", 0x202}, {"Right", 0x302},
                                        {"LeftBottom", 0x103}, {"Bottom", 0x203}, {"RightBottom", 0x303}};

}  // namespace

int WatermarkPositionCode(std::string_view name) {
  for (const NamedPosition& p : kPositions)
    if (p.name == name) return p.code;
  return kRepeatOverPage;
}

CGdiWatermarkStamp::CGdiWatermarkStamp(IDeviceModelMgr* model, const DEVMODEW* devmode, HDC dc)
    : model_(model), devmode_(devmode), dc_(dc) {}

bool CGdiWatermarkStamp::DrawOnPage(const PageStampInfo& page) {
  if (!model_ || !devmode_) return false;
  const int resolution = devmode_->dmPrintQuality;
  if (resolution <= 0) return true;
  WatermarkRecord record;
  if (!CWatermarkInfo(model_).GetRecord(record)) return false;
  int position = kRepeatOverPage;
  bool single = false;
  if (!record.repeatOnWholePage) {
    std::string name;
    if (SUCCEEDED(model_->GetCurrentOption("wmPosition", name))) position = WatermarkPositionCode(name);
    single = true;
  }
  CGdiStampDrawer drawer(model_, devmode_, false);
  std::string options;
  if (record.type == 1) {
    std::u16string path;
    if (FAILED(model_->GetCurrentOptionW("wmBitmap", path))) return false;
    if (path.empty()) return true;
    LONG scale = 0;
    LPCSTR colorMode = nullptr;
    // The driver's private data follows the public part of the DEVMODE, so the readable size is
    // the sum of both.
    const DWORD size = static_cast<DWORD>(devmode_->dmSize) + devmode_->dmDriverExtra;
    if (FAILED(model_->GetCurrentOptionValue("wmScale", &scale)) ||
        FAILED(model_->GetCurrentOption("WatermarkOptions", options)) ||
        FAILED(model_->GetOptionFromDevmode(devmode_, size, "ColorMode", &colorMode)) || !colorMode || !*colorMode)
      return false;
    return drawer.DrawBitmapWatermark(dc_, page, resolution, position, path, options == "Transparency", scale, single,
                                      std::string_view(colorMode) == "Mono", record.density);
  }
  if (FAILED(model_->GetCurrentOption("WatermarkOptions", options))) return false;
  const int density = std::clamp<int>(record.density, 0, 100);
  // Moves a channel toward 255: at density 40, 55 becomes 55 + 200 * 60 / 100 = 175. The clamp
  // above keeps the result within one byte.
  auto lighten = [density](unsigned c) { return c + (255 - c) * (100 - density) / 100; };
  const COLORREF color = lighten(record.color & 0xFF) | lighten((record.color >> 8) & 0xFF) << 8 |
                         lighten((record.color >> 16) & 0xFF) << 16;
  LOGFONTW font = record.font;
  // The record's height is in points, and a negative height asks GDI for the character height
  // instead of the cell height: 36 points at 600 dpi give -300.
  font.lfHeight = -MulDiv(record.font.lfHeight, resolution, 72);
  font.lfWidth = -MulDiv(record.font.lfWidth, resolution, 72);
  LONG angle = 0;
  if (SUCCEEDED(model_->GetCurrentOptionValue("wmAngle", &angle))) {
    // Whole turns are dropped so that the tenths cannot overflow.
    font.lfEscapement = (angle % 360) * 10;
    // GDI counts in tenths of a degree, so 405 degrees become 450 here, and the glyphs turn
    // together with the baseline.
    font.lfOrientation = font.lfEscapement;
  } else {
    font.lfEscapement = 0;
  }
  std::string borderName;
  BorderType border = BorderType::kNone;
  // An unreadable setting leaves no border, but a name other than "Off" and "Circle" counts as a
  // square.
  if (SUCCEEDED(model_->GetCurrentOption("wmBorder", borderName)))
    border = borderName == "Off"      ? BorderType::kNone
             : borderName == "Circle" ? BorderType::kCircle
                                      : BorderType::kSquare;
  return drawer.DrawTextWatermark(dc_, page, position, font, record.text, color, border, single);
}

}  // namespace Qvpf
