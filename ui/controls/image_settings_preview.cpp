/*
 * Shows a bitmap resource with the page's lightness, contrast, saturation and grey settings
 * applied by changing its 256-entry colour table, not its pixels. LoadBitmapImage locks the
 * resource and asks IndexedBitmapLayout whether it fits; MakeRecoloredBitmap then copies header
 * and table, recolours the copy through ApplyImageSettingsToPalette and has GDI convert the
 * untouched rows with it. If that yields no bitmap, the plain load is tried. NeedsRedraw compares
 * the settings last seen with a fresh read, so a change on the page leads to a repaint.
 */
#include "ui/controls/image_settings_preview.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/palettes.h"
#include "platform/kernel/resources.h"
#include "platform/user/window.h"
#include "ui/controls/coloradjust/color_adjust_matrix.h"
#include "ui/controls/coloradjust/palette_recolor.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

struct PreviewElementRow {
  int element;
  const char* lightness;
  const char* contrast;
  const char* saturation;
  uint16_t first;
  uint16_t last;
};

// Row order matters: a row's index is also its index in ImageSettings::elements, and row 0 stands
// for all elements at once. Rows 1 to 3 split its range 2-127 without gap or overlap, so no entry
// is recoloured twice; entries 0, 1 and 128 upwards keep their colours.
constexpr PreviewElementRow kPreviewElements[] = {
    {0, "LightnessAll", "ContrastAll", "SaturationAll", 2, 127},
    {1, "LightnessImage", "ContrastImage", "SaturationImage", 2, 97},
    {2, "LightnessText", "ContrastText", "SaturationText", 98, 113},
    {3, "LightnessGraph", "ContrastGraph", "SaturationGraph", 114, 127},
};

bool IsValue(IDataMgr_UI* dataMgr, const char* feature, const char* option) {
  std::string value;
  return dataMgr->GetValue(feature, value) == S_OK && value == option;
}

// The setting's number held to what the matrix accepts; 0 when it cannot be read.
SHORT Setting(IDataMgr_UI* dataMgr, const char* feature) {
  LONG value = 0;
  if (dataMgr->GetCurrentOptionValue(feature, &value) != S_OK) return 0;
  // The clamp comes before the narrowing: 70000 gives 100, where a bare cast to SHORT would wrap
  // to 4464.
  return static_cast<SHORT>(std::clamp<LONG>(value, -100, 100));
}

void ApplyRow(const PreviewElementRow& row, const ImageSettings::Adjustment& adjustment, bool monochrome,
              uint8_t* palette) {
  if (row.last < row.first || row.last >= kIndexedPaletteEntries) return;
  const SHORT saturation = monochrome ? SHORT{0} : adjustment.saturation;
  uint8_t* first = palette + row.first * kPaletteEntryBytes;
  // `last` is inclusive, hence the 1: the row 98-113 covers 16 entries.
  const std::size_t count = row.last - row.first + 1u;
  if (adjustment.lightness != 0 || saturation != 0 || adjustment.contrast != 0) {
    int32_t matrix[kColorAdjustMatrixEntries];
    BuildColorAdjustMatrix(matrix, adjustment.lightness, saturation, adjustment.contrast);
    RecolorPalette(matrix, first, count);
  }
  // Grey comes after the matrix, so lightness and contrast still show in a monochrome preview;
  // saturation was set to 0 above.
  if (monochrome) ConvertPaletteToGrey(first, count);
}

uint32_t Read32(const uint8_t* at) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | at[i];
  return value;
}

uint16_t Read16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

}  // namespace

ImageSettings ImageSettings::Read(IDataMgr_UI* dataMgr) {
  ImageSettings settings;
  if (!dataMgr) return settings;
  settings.allElements = IsValue(dataMgr, "ElementSettingsMode", "All");
  settings.monochrome = IsValue(dataMgr, "ColorSwitch", "Mono") || IsValue(dataMgr, "OutputColor", "Gray");
  for (std::size_t i = 0; i < std::size(kPreviewElements); ++i) {
    const PreviewElementRow& row = kPreviewElements[i];
    settings.elements[i] = {Setting(dataMgr, row.lightness), Setting(dataMgr, row.contrast),
                            Setting(dataMgr, row.saturation)};
  }
  return settings;
}

void ApplyImageSettingsToPalette(const ImageSettings& settings, uint8_t* palette) {
  if (!palette) return;
  if (settings.allElements) {
    ApplyRow(kPreviewElements[0], settings.elements[0], settings.monochrome, palette);
    return;
  }
  for (std::size_t i = 1; i < std::size(kPreviewElements); ++i)
    ApplyRow(kPreviewElements[i], settings.elements[i], settings.monochrome, palette);
}

// ---- the resource

bool IndexedBitmapLayout::ClaimsIndexed256(const uint8_t* resource, std::size_t size) {
  // The size test must come before the reads below, which reach up to byte 35 of the header.
  if (!resource || size < kIndexedHeaderBytes) return false;
  // A deeper picture may carry a table of 256 colours too, but its pixels do not index it.
  const uint32_t colours = Read32(resource + 32);
  const uint16_t bits = Read16(resource + 14);
  return bits <= 8 && (colours == 256 || (colours == 0 && bits == 8));
}

// The fields may be used only after a true result: a failure at the size test leaves the palette
// fields written but width and height untouched.
bool IndexedBitmapLayout::Check(const uint8_t* resource, std::size_t size) {
  if (!ClaimsIndexed256(resource, size)) return false;
  // Only the plain 40-byte header with rows of one byte a pixel holds what the private copy expects.
  if (Read32(resource) != kIndexedHeaderBytes || Read16(resource + 14) != 8 || Read32(resource + 16) != 0) return false;
  const auto headerWidth = static_cast<int32_t>(Read32(resource + 4));
  const auto headerHeight = static_cast<int32_t>(Read32(resource + 8));
  // INT32_MIN has no positive counterpart in 32 bits, and MakeRecoloredBitmap negates a negative
  // height as an int.
  if (headerWidth <= 0 || headerHeight == 0 || headerHeight == INT32_MIN) return false;
  // A count of 0 at 8 bits is the full table: the rows follow all 256 entries, not the header.
  paletteEntries = kIndexedPaletteEntries;
  bitsOffset = kIndexedHeaderBytes + paletteEntries * 4;
  // Rows are padded to four bytes: a width of 5 gives (40 + 31) / 32 = 2 words, so 8 bytes. In 64
  // bits neither this nor the product with the row count can overflow.
  const uint64_t stride = ((static_cast<uint64_t>(headerWidth) * 8 + 31) / 32) * 4;
  const uint64_t rows = static_cast<uint64_t>(headerHeight < 0 ? -int64_t{headerHeight} : int64_t{headerHeight});
  if (bitsOffset + stride * rows > size) return false;
  width = headerWidth;
  height = headerHeight;
  return true;
}

// ---- the controls

HBITMAP CBitmapCtrl_ImageSettingsPreview::LoadBitmapImage(HMODULE module, int bitmapId) {
  // An integer resource name holds 16 bits, so a larger id would be cut down to that of another
  // resource.
  if (!module || bitmapId <= 0 || bitmapId > 0xFFFF) return nullptr;
  LPCWSTR name = MAKEINTRESOURCEW(static_cast<WORD>(bitmapId));
  HRSRC found = FindResourceW(module, name, RT_BITMAP);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  const auto* resource = loaded ? static_cast<const uint8_t*>(LockResource(loaded)) : nullptr;
  if (!resource) return nullptr;
  const std::size_t size = SizeofResource(module, found);
  HBITMAP bitmap = nullptr;
  if (IndexedBitmapLayout::ClaimsIndexed256(resource, size)) {
    IndexedBitmapLayout layout;
    if (layout.Check(resource, size)) bitmap = MakeRecoloredBitmap(resource, layout);
  }
  // A picture the private copy cannot recolour (another header, compressed rows) is still shown
  // as the library holds it; the plain load checks the resource on its own.
  if (!bitmap && size >= kIndexedHeaderBytes) bitmap = LoadBitmapW(module, name);
  // Both ways of making the bitmap read the resource before this point; the bitmap does not depend
  // on it afterwards.
  FreeResource(loaded);
  return bitmap;
}

HBITMAP CBitmapCtrl_ImageSettingsPreview::MakeRecoloredBitmap(const uint8_t* resource,
                                                              const IndexedBitmapLayout& layout) {
  // The private copy: the resource itself stays as the library holds it.
  std::array<uint8_t, kIndexedImageInfoBytes> info{};
  std::memcpy(info.data(), resource, info.size());
  ApplyImageSettingsToPalette(ImageSettings::Read(GetDataMgr()), info.data() + kIndexedHeaderBytes);

  // LOGPALETTE already contains one entry, so only the other 255 are added to its size.
  std::vector<uint8_t> paletteBlock(sizeof(LOGPALETTE) + (layout.paletteEntries - 1) * sizeof(PALETTEENTRY));
  auto* logical = reinterpret_cast<LOGPALETTE*>(paletteBlock.data());
  logical->palVersion = 0x300;
  logical->palNumEntries = static_cast<WORD>(layout.paletteEntries);
  for (std::size_t i = 0; i < layout.paletteEntries; ++i) {
    const uint8_t* entry = info.data() + kIndexedHeaderBytes + i * kPaletteEntryBytes;
    // The bitmap's table stores blue, green, red; PALETTEENTRY takes red, green, blue, so the
    // outer bytes swap.
    logical->palPalEntry[i] = PALETTEENTRY{entry[2], entry[1], entry[0], 0};
  }

  HWND window = GetCtrlWindow();
  HDC windowDc = GetDC(window);
  if (!windowDc) return nullptr;
  HBITMAP bitmap = nullptr;
  HDC memory = CreateCompatibleDC(windowDc);
  HPALETTE palette = CreatePalette(logical);
  if (memory && palette) {
    HPALETTE oldPalette = SelectPalette(memory, palette, FALSE);
    RealizePalette(memory);
    // A negative height marks rows stored top to bottom. GDI needs the positive size here, while
    // the copied header keeps the sign, so SetDIBits still puts the rows the right way up.
    bitmap = CreateCompatibleBitmap(windowDc, layout.width, layout.height < 0 ? -layout.height : layout.height);
    const UINT rows = static_cast<UINT>(layout.height < 0 ? -layout.height : layout.height);
    // DIB_RGB_COLORS makes GDI take the colours from the recoloured table in `info`. The target
    // bitmap must not be selected into a device context during this call, so it is never selected
    // into `memory`.
    if (bitmap && SetDIBits(memory, bitmap, 0, rows, resource + layout.bitsOffset,
                            reinterpret_cast<const BITMAPINFO*>(info.data()), DIB_RGB_COLORS) == 0) {
      DeleteObject(bitmap);
      bitmap = nullptr;
    }
    // The old palette goes back first, because a palette should not be deleted while a device
    // context still has it selected.
    if (oldPalette) SelectPalette(memory, oldPalette, FALSE);
  }
  if (palette) DeleteObject(palette);
  if (memory) DeleteDC(memory);
  ReleaseDC(window, windowDc);
  return bitmap;
}

bool CBitmapCtrl_ImageSettingsPreview::NeedsRedraw(UINT stateFlags, bool valueChanged) {
  // The picture's own feature has no options, so the settings it shows decide the repaint: a number
  // typed on the page must show before the page is closed.
  const ImageSettings now = ImageSettings::Read(GetDataMgr());
  // With nothing remembered yet the first call counts as changed. The new settings are stored
  // before the return, so the same change is reported once.
  const bool settingsChanged = !shownSettings_ || *shownSettings_ != now;
  shownSettings_ = now;
  return CBitmapCtrl::NeedsRedraw(stateFlags, valueChanged) || settingsChanged;
}

// Ignores its argument and answers the full client width, read on each call so that it follows the
// window's size; it is 0 if the rectangle cannot be read.
int CBitmapCtrl_Lightness::ScaleX(int) const {
  RECT client{};
  GetClientRect(GetCtrlWindow(), &client);
  return client.right - client.left;
}

}  // namespace Qvpf
