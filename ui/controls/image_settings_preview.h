// The pictures of the image-settings pages.
//
// CBitmapCtrl_ImageSettingsPreview shows the sample picture of its feature with the page's
// lightness, contrast and saturation applied. A 256-colour picture keeps image colours in palette
// entries 2-97, text colours in 98-113 and graphics colours in 114-127; "ElementSettingsMode" "All"
// applies the "...All" settings to entries 2-127, any other mode the "...Image", "...Text" and
// "...Graph" settings to their own ranges. While the output is monochrome ("ColorSwitch" "Mono" or
// "OutputColor" "Gray") saturation counts as 0 and the ranges are then made grey. Only the palette
// is recoloured, never the pixels; pictures of other depths are shown as they are. The picture
// repaints at the page refresh that follows a change of any of these settings.
//
// CBitmapCtrl_Lightness stretches its picture (a scale bar) over the control's whole width.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "ui/controls/bitmap_ctrl.h"

namespace Qvpf {

class IDataMgr_UI;

// Header and palette of a 256-colour picture, as the preview recolours them: 40 + 256 x 4 bytes.
inline constexpr std::size_t kIndexedHeaderBytes = 40;
inline constexpr std::size_t kIndexedPaletteEntries = 256;
inline constexpr std::size_t kIndexedImageInfoBytes = kIndexedHeaderBytes + kIndexedPaletteEntries * 4;

// What the preview's colours depend on: the element mode, monochrome output and the lightness,
// contrast and saturation of "All", "Image", "Text" and "Graph" (in that order), each held to
// -100..100; a setting that cannot be read counts as 0.
struct ImageSettings {
  struct Adjustment {
    SHORT lightness = 0;
    SHORT contrast = 0;
    SHORT saturation = 0;
    bool operator==(const Adjustment&) const = default;
  };
  bool allElements = false;
  bool monochrome = false;
  std::array<Adjustment, 4> elements{};

  static ImageSettings Read(IDataMgr_UI* dataMgr);
  bool operator==(const ImageSettings&) const = default;
};

// Applies the settings to a 256-entry palette (blue, green, red, reserved).
void ApplyImageSettingsToPalette(const ImageSettings& settings, uint8_t* palette);

// Where the pieces of a 256-colour bitmap resource lie. Check answers false for a resource that is
// not one (size, header size, bit count 8, no compression) or is shorter than its header, its full
// palette and its rows; a colour count of 0 means 256 entries.
struct IndexedBitmapLayout {
  int width = 0;
  int height = 0;  // rows; the header's sign says top-down or bottom-up
  std::size_t paletteEntries = 0;
  std::size_t bitsOffset = 0;

  // Whether the header claims 256 colours for indexed pixels (256 entries at 8 bits or fewer, or 0
  // entries at 8 bits).
  static bool ClaimsIndexed256(const uint8_t* resource, std::size_t size);
  bool Check(const uint8_t* resource, std::size_t size);
};

class CBitmapCtrl_ImageSettingsPreview : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;

  // A 256-colour picture recoloured by the settings, made device-dependent through its palette; a
  // resource that does not hold what its header claims gives no picture. Any other picture as
  // LoadBitmapW gives it.
  HBITMAP LoadBitmapImage(HMODULE module, int bitmapId) override;
  // Also true when the settings the picture shows changed since the last refresh.
  bool NeedsRedraw(UINT stateFlags, bool valueChanged) override;

 private:
  HBITMAP MakeRecoloredBitmap(const uint8_t* resource, const IndexedBitmapLayout& layout);

  std::optional<ImageSettings> shownSettings_;
};

class CBitmapCtrl_Lightness : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;

  // The client width of the control, whatever the value.
  int ScaleX(int value) const override;
};

}  // namespace Qvpf
