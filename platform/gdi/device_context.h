// Device contexts: one table for every kind of DC. The screen (GetDC of the desktop or a window, in
// platform/user) and the display's contexts live here; printer contexts (printer_dc.h) and printer
// information contexts (font_enum.h) join the same table through a DcExtension that answers their
// device capabilities. CreateDCW, CreateICW and DeleteDC, which choose among them, are dc_entry.h.
// - Handles are 32-bit, never reused: a deleted or released DC is refused (ERROR_INVALID_HANDLE).
// - A fresh DC has SYSTEM_FONT selected; SelectObject answers the font it replaces.
// - LOGPIXELSX/Y of display contexts come from the knob "display.dpi" (default 96).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>

#include "platform/base/win_types.h"
#include "platform/gdi/gdi_objects.h"

// GetDeviceCaps indexes.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;
inline constexpr int PHYSICALWIDTH = 110;
inline constexpr int PHYSICALHEIGHT = 111;
inline constexpr int PHYSICALOFFSETX = 112;
inline constexpr int PHYSICALOFFSETY = 113;

inline constexpr int GM_COMPATIBLE = 1;
inline constexpr int GM_ADVANCED = 2;
// Every DC starts in GM_COMPATIBLE; SetGraphicsMode answers the previous mode, 0 with
// ERROR_INVALID_HANDLE for an unknown DC or ERROR_INVALID_PARAMETER for another mode.
int SetGraphicsMode(HDC hdc, int iMode);
// Selects a font, bitmap, brush, pen or clip region into the DC and answers the previous object
// (draw_state.h); null with ERROR_INVALID_HANDLE for an unknown DC or object.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ h);
// 0 with ERROR_INVALID_HANDLE for an unknown DC; 0 for an index this stand-in does not answer.
int GetDeviceCaps(HDC hdc, int index);

namespace qv::gdi {

inline constexpr const char* kDisplayDpiKnob = "display.dpi";
inline constexpr int kDefaultDpi = 96;

enum class DcKind { kScreen, kWindow, kInformation, kDisplay, kPrinter, kMemory };

struct DrawState;  // draw_state.h

// What a kind of DC adds to the table's common part (printer contexts: their device and job).
class DcExtension {
 public:
  virtual ~DcExtension() = default;
  // The DC's answer to GetDeviceCaps(index), or nullopt to take the display's.
  virtual std::optional<int> DeviceCaps(int index) const = 0;
};

struct DeviceContext {
  DcKind kind = DcKind::kScreen;
  HWND window = nullptr;  // the window of a window DC
  HGDIOBJ fontHandle = nullptr;
  std::shared_ptr<const Font> font;  // the selected font (DeleteObject refuses it meanwhile)
  std::shared_ptr<DcExtension> extension;
  int graphicsMode = GM_COMPATIBLE;
  bool realFonts = false;  // a window or screen DC switched to the real faces (UseRealFonts)
  std::shared_ptr<DrawState> draw;  // shared by every copy of the DC's entry
};

// Adds a DC to the table with SYSTEM_FONT selected and a fresh drawing state; null (ERROR_NOT_ENOUGH_MEMORY) when handles ran out.
HDC RegisterDc(DcKind kind, HWND window, std::shared_ptr<DcExtension> extension = nullptr);
// A copy of the DC's state, or nullopt for a handle that is not open.
std::optional<DeviceContext> DcOf(HDC hdc);
// Makes a window or screen DC measure and draw text with the real faces, as memory and printer DCs
// do, for drawings whose boxes must fit the letters that print (the page previews); dialog layout
// keeps the fixed-metric model; `on` false switches back. False for a handle that is not open.
bool UseRealFonts(HDC hdc, bool on = true);
// Removes a DC; false for a handle that is not open.
bool UnregisterDc(HDC hdc);
// DCs open in this process (tests check that callers gave theirs back).
std::size_t OpenDcCount();
// The knob "display.dpi": a whole number from 24 to 960, else 96.
int DisplayDpi();
// Whether a driver name is "DISPLAY" (any case).
bool IsDisplayDriver(LPCWSTR driver);
// A display DC or information context; null (ERROR_INVALID_PARAMETER) for another driver name.
HDC CreateDisplayDc(LPCWSTR driver, DcKind kind);

}  // namespace qv::gdi
