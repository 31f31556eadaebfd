/*
 * Draws a three-by-seven grid of density cells from the current option values, and adapts a spin
 * box and a combo box to their dialog. The indicator works in two phases. The first page
 * activation makes a memory surface and measures the cells. After that a display update draws the
 * bars on the surface and invalidates the window, and painting copies the surface to the screen
 * without reading option values.
 */
#include "ui/controls/density_controls.h"

#include <algorithm>
#include <string>

#include "framework/constraints/cst_message_creator.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/support/text_format.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/blits.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/shapes.h"
#include "platform/user/dialog_items.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

// A COLORREF keeps blue in its high byte and red in its low byte, so 0xFFFF00 in the table below
// is cyan and 0x00FFFF is yellow.
constexpr COLORREF kWhite = 0x00FFFFFF;

// By target (cyan, magenta, yellow, black), then low, middle and high.
constexpr COLORREF kCellColours[4][kDensityRows] = {
    {0xF9F9A4, 0xFFFF00, 0xCDCD30},
    {0xF9A4F9, 0xFF00FF, 0xCD1ECD},
    {0xA4F9F9, 0x00FFFF, 0x30CDCD},
    {0x787878, 0x464646, 0x000000},
};

// Same order as kCellColours: one pair of target and row picks both the option to read and the
// shade to fill with.
constexpr const char* kDensityFeatures[4][kDensityRows] = {
    {"LowDensity_Cyan", "MiddleDensity_Cyan", "HighDensity_Cyan"},
    {"LowDensity_Magenta", "MiddleDensity_Magenta", "HighDensity_Magenta"},
    {"LowDensity_Yellow", "MiddleDensity_Yellow", "HighDensity_Yellow"},
    {"LowDensity_Black", "MiddleDensity_Black", "HighDensity_Black"},
};

// The dialog items of the cells: "BMP_D023_<row>_<step>", rows low to high, steps -3 to +3.
constexpr const char* kCellRows[kDensityRows] = {"Low", "Mid", "High"};
// The index is the density value plus 3, so "Standard" at index 3 stands for the value 0.
constexpr const char* kCellSteps[kDensitySteps] = {"M3", "M2", "M1", "Standard", "P1", "P2", "P3"};

// The last cell a row fills (0 to 6); values beyond the steps fill every cell or none.
int FilledUpTo(IDataMgr_UI* dataMgr, const char* feature) {
  LONG value = 0;
  // A value that cannot be read counts as 0, which fills the first four cells of the row.
  if (!dataMgr || dataMgr->GetCurrentOptionValue(feature, &value) != S_OK) value = 0;
  // The clamp lets one value through on either side of the steps: -3 gives 0, 0 gives 3 and 3
  // gives 6, while -4 gives -1 (no cell filled) and 4 gives 7 (the whole row filled).
  return static_cast<int>(std::clamp<LONG>(value, -4, 4)) + 3;
}

void DrawCell(HDC dc, const RECT& cell, COLORREF fill) {
  HBRUSH brush = CreateSolidBrush(fill);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
  Rectangle(dc, cell.left, cell.top, cell.right, cell.bottom);
  // The old objects go back first: a brush must not be deleted while a device context still holds
  // it. The stock pen needs no deletion.
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(brush);
}

}  // namespace

int DensityTargetIndex(IDataMgr_UI* dataMgr) {
  std::string target;
  if (!dataMgr || dataMgr->GetValue("TargetColor", target) != S_OK) return 2;
  if (target == "Cyan") return 0;
  if (target == "Magenta") return 1;
  if (target == "Black") return 3;
  return 2;
}

COLORREF DensityCellColour(int target, int row) {
  // Indices outside the table answer white instead of reading past it.
  if (target < 0 || target > 3 || row < 0 || row >= kDensityRows) return kWhite;
  return kCellColours[target][row];
}

// ---- the indicator

CBitmapCtrl_Indicator::~CBitmapCtrl_Indicator() { FreeSurface(); }

// Also runs on a half-made surface: when the bitmap fails in Prepare, surface_ is set while the
// other two handles are still null.
void CBitmapCtrl_Indicator::FreeSurface() { FreeMemoryBitmap(surface_, surfaceBitmap_, surfaceOld_); }

LRESULT CBitmapCtrl_Indicator::OnPageActivate(CMsgInfo* message) {
  // prepared_ is set whether or not the surface could be made, so a failed attempt is not
  // repeated, and IsPrepared tells that the attempt was made, not that it succeeded.
  if (!prepared_) {
    Prepare();
    MeasureCells();
    prepared_ = true;
  }
  return CBitmapCtrl::OnPageActivate(message);
}

void CBitmapCtrl_Indicator::Prepare() {
  HWND window = GetCtrlWindow();
  HDC screen = GetDC(window);
  if (!screen) return;
  RECT client{};
  GetClientRect(window, &client);
  surface_ = CreateCompatibleDC(screen);
  // Made from the screen's context, not from surface_: a new memory context holds a one-pixel
  // monochrome bitmap, and a bitmap compatible with it would be monochrome too.
  surfaceBitmap_ = surface_ ? CreateCompatibleBitmap(screen, client.right, client.bottom) : nullptr;
  ReleaseDC(window, screen);
  if (!surfaceBitmap_) {
    FreeSurface();
    return;
  }
  surfaceOld_ = SelectObject(surface_, surfaceBitmap_);
  // A new bitmap has no defined content, so the whole area is painted white with a black frame
  // before the bars are drawn over it.
  DrawCell(surface_, client, kWhite);
}

void CBitmapCtrl_Indicator::MeasureCells() {
  HWND window = GetCtrlWindow();
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    // The cells lie row by row, as Cell() reads them. Index 10 is row 10 / 7 = 1 and step 10 % 7 =
    // 3, the item "BMP_D023_Mid_Standard".
    const std::string itemName =
        std::string("BMP_D023_") + kCellRows[i / kDensitySteps] + "_" + kCellSteps[i % kDensitySteps];
    const UINT id = LayoutResourceID(GetDataMgr(), itemName, "Resource");
    HWND item = id ? GetDlgItem(GetDlgWindow(), static_cast<int>(id)) : nullptr;
    RECT cell{};
    // The item's rectangle is in screen coordinates; it is mapped, as two points, to the client
    // area of this control, which the surface matches.
    if (item && GetWindowRect(item, &cell)) MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&cell), 2);
    else cell = RECT{};
    cells_[i] = cell;
  }
}

void CBitmapCtrl_Indicator::DrawBars() {
  if (!surface_) return;
  IDataMgr_UI* dataMgr = GetDataMgr();
  const int target = DensityTargetIndex(dataMgr);
  for (int row = 0; row < kDensityRows; ++row) {
    const int filledUpTo = FilledUpTo(dataMgr, kDensityFeatures[target][row]);
    // The white cells are drawn as well, so a lowered value wipes the cells that were filled
    // before.
    for (int step = 0; step < kDensitySteps; ++step)
      DrawCell(surface_, Cell(row, step), step <= filledUpTo ? DensityCellColour(target, row) : kWhite);
  }
}

LRESULT CBitmapCtrl_Indicator::UpdateFromDspInfo(CMsgInfo*) {
  GetStateFlags();
  // The bars are drawn before the window is invalidated, so the paint message that follows copies
  // the new picture.
  DrawBars();
  SubclassWindow();
  ShowByCurrentState();
  RedrawWindow(GetCtrlWindow(), nullptr, nullptr, RDW_INVALIDATE);
  return 1;
}

bool CBitmapCtrl_Indicator::Paint() {
  HWND window = GetCtrlWindow();
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(window, &paint);
  if (!dc) return true;
  if (surface_) {
    const RECT& part = paint.rcPaint;
    // Source and target use the same coordinates, because the surface was made with the size of
    // the client area.
    BitBlt(dc, part.left, part.top, part.right - part.left, part.bottom - part.top, surface_, part.left, part.top,
           SRCCOPY);
  }
  EndPaint(window, &paint);
  return true;
}

// ---- the density boxes

std::u16string CSpinEditBox_Density::RangeLabel() {
  // The cuts run in order: the first line, then leading blanks, then the text from "%s" on. "
  // Low: %s" followed by a second line becomes "Low: ", with its trailing blank kept.
  std::u16string label = StripAccelerator(GetFeatureDisplayName());
  if (const std::size_t end = label.find_first_of(u"\r\n"); end != std::u16string::npos) label.erase(end);
  const std::size_t first = label.find_first_not_of(u" \t");
  label.erase(0, first == std::u16string::npos ? label.size() : first);
  if (const std::size_t at = label.find(u"%s"); at != std::u16string::npos) label.erase(at);
  return label;
}

void CSpinEditBox_Density::ShowInputError() {
  std::u16string low, high;
  FormatRange(low, high);
  CCstMessage_01 message(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow());
  message.ShowWithArgs(RangeLabel(), low, high);
}

// ---- the colour correction

BOOL CComboBox_RGBColorCorrection::ShowByCurrentState() {
  if (IsFeatureValue("GraphicsMode", "General")) return ShowByState(6, nullptr);
  return CComboBox::ShowByCurrentState();
}

}  // namespace Qvpf
