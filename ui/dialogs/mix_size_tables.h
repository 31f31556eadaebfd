// The fixed tables of the mixed-size previews. Each table is made once from the rules written beside
// it in mix_size_tables.cpp; the pictures of the resource library carry the same ids.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/controls/bitmap_ctrl.h"

namespace Qvpf {

// The plain page when mixed sizes are off or a setting has no picture.
inline constexpr int kMixPortraitBitmap = 56568;
inline constexpr int kMixLandscapeBitmap = 56569;
inline constexpr int kSecondSheetPortraitBitmap = 27264;
inline constexpr int kSecondSheetLandscapeBitmap = 27265;
// The index of a layer that draws nothing.
inline constexpr int kMixNoImage = 0x7FFF;
// Every entry of the preview's tables is drawn with these flags.
inline constexpr int kMixImageFlags = 3;

// The main preview's digit of a feature's option and the digit's shift (the 30-row table); false
// when the pair has no row.
bool FindMixSettingDigit(const std::string& feature, const std::string& option, int& digit, int& shift);
// The features of that table, in its order.
const std::vector<std::string>& MixSettingFeatures();

// Settings code -> bitmap id: 768 codes of the digits with bit 10 or 11 set, then 4096 and 4097.
const std::vector<std::pair<int, int>>& MixBitmapCodeTable();
// Second-sheet code -> bitmap id: 96 rows.
const std::vector<std::pair<int, int>>& MixSecondSheetTable();

// The page-description preview's codes: the 61 paper names and the orientation, on/off, staple and
// punch names; `fallback` for a name it does not hold.
int MixNameCode(const std::string& name, int fallback);
// "ImageRotation": "Off" 0, "Landscape" 1, "Portrait" 2, "All" 3; -1 for anything else.
int MixRotationCode(const std::string& option);
// The family of a paper code: 0 A, 1 B, 2 letter, 3 8K/16K; -1 unknown.
int MixPaperFamily(int paperCode);
// A3, B4, Tabloid, 8KAI, 8KAI_GCO and every unknown size.
bool IsMixBigPaper(int paperCode);
// The short name of a paper code in composed picture names ("A3", "L11", "LT", "8K" ...); empty for
// a paper outside the ten pairs.
std::string MixShortSizeName(int paperCode);

// The layers' entries by their index; an index outside a table (kMixNoImage included) gives id 0.
BitmapImageEntry MixFoldEntry(int c0);
BitmapImageEntry MixStapleEntry(int c3);
BitmapImageEntry MixPunchEntry(int c4);
BitmapImageEntry MixBigZFoldEntry(int c2);
enum class MixSheetLayer { kPartner, kExtra, kCurrent };
BitmapImageEntry MixSheetEntry(MixSheetLayer layer, int c1);

// The 105 named entries of the Z-fold pictures, in table order.
const std::vector<std::pair<std::string, BitmapImageEntry>>& MixNameMap();
// The entry of a composed name; false when the map does not hold it.
bool FindMixNamedImage(const std::string& name, BitmapImageEntry& entry);

}  // namespace Qvpf
