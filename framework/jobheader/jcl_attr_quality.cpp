/*
 * Turns the print-quality options into device keywords: colour mode, toner, smoothing, colour
 * balance, screens, colour processing and resolution. Simple features are rule objects handed to
 * the shared keyword maker. Screens, colour processing and resolution depend on several options at
 * once, so each option becomes a word with at most one bit set, and the words are held against the
 * mask rows of a table chosen by the device's imager type. The first row that fits supplies the
 * numbers to send. The order of the words built in a maker must equal the order of the masks in
 * its tables, and the bit values tie all tables together.
 */
#include "framework/jobheader/jcl_attr_quality.h"

#include <string_view>

#include "framework/description/model/device_model_mgr.h"

namespace Qvpf {
namespace {

// "Auto" is sent as COLOR, so the device is not left to choose between colour and grey.
constexpr JclKeyword kOutputColors[] = {{"Auto", "COLOR"}, {"Gray", "GRAYSCALE"}};
constexpr JclKeyword kTonerSaves[] = {
    {"On", "ON"}, {"Off", "OFF"}, {"Light", "MODE1"}, {"Lighter", "MODE2"}, {"Lightest", "MODE3"}};
constexpr JclKeyword kOnOff[] = {{"On", "ON"}, {"Off", "OFF"}};
// "Off" is missing on purpose: the rules that use this table name OFF as the value for every other
// readable option.
constexpr JclKeyword kOn[] = {{"On", "ON"}};
constexpr JclKeyword kTransparencies[] = {{"Standard", "NORMAL"}, {"ROP", "ROP"}, {"Automatic", "BOTH"}};
// CJclAttrGRGU::Make also sends its forced "Off" through this table, so that row must stay.
constexpr JclKeyword kGrayGuarantees[] = {
    {"Off", "OFF"}, {"TextOnly", "TEXT"}, {"GraphicOnly", "GRAPHICS"}, {"TextGraphic", "TEXTGRAPHICS"}};

// The bits of the setting words.
constexpr JclSettingBit kAdjustmentBits[] = {
    {"ICMAdjustment", 2}, {"CMSAdjustment", 4}, {"ComplementaryColorConversion", 8}};
// These bits meet the second mask of the screen and colour-process tables and the second mask of
// the resolution tables.
constexpr JclSettingBit kColorBits[] = {{"Auto", 1}, {"Gray", 2}};
// Single bits let one mask cover several qualities. 0xB is 1 + 2 + 8, that is everything but
// "HighResolution", and 3 covers "Standard" and "HighQuality".
constexpr JclSettingBit kQualityBits[] = {{"Standard", 1}, {"HighQuality", 2}, {"HighResolution", 4}, {"HalfSpeed", 8}};
// "Off" has a bit of its own, 64 or 0x40 in the tables, so that rows can answer it; it is not the
// same as an unreadable image type, which gives 0.
constexpr JclSettingBit kImageTypeBits[] = {{"Standard", 1}, {"Photo", 2}, {"Presentation", 4}, {"Web", 8},
                                            {"CAD", 16},     {"POP", 32},  {"Off", 64}};
// Masks in the tables combine these: 5 is "Auto" or "Standard", 0xD adds "Gradation", and 0xF
// takes all four.
constexpr JclSettingBit kScreenBits[] = {{"Auto", 1}, {"Fineness", 2}, {"Standard", 4}, {"Gradation", 8}};
// "Off" is 2 rather than 0, because 0 is kept for an option that is unreadable or unknown and
// matches no row.
constexpr JclSettingBit kOnOffBits[] = {{"On", 1}, {"Off", 2}};

// Returns 0 for an option without a row. A zero word shares no bit with any mask, not even 0xFF,
// so one unknown option is enough to leave a whole table without a match.
std::uint16_t BitOf(std::span<const JclSettingBit> bits, const std::string& option) {
  for (const JclSettingBit& bit : bits)
    if (option == bit.option) return bit.bit;
  return 0;
}

// The tuning tables keep one row to a line.
// clang-format off
// Table D ("Mono").
constexpr JclScreenRow kScreensD[] = {
    {{1, 2, 0xB, 0xFF, 2, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 2, 0xB, 0xFF, 8, 0xFF, 0xFF}, {1, 1, 1}},
    {{1, 2, 4, 0xFF, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 2, 4, 0xFF, 2, 0xFF, 0xFF}, {11, 11, 11}},
};

// Table A ("Orrin", "WYRLED").
constexpr JclScreenRow kScreensA[] = {
    {{1, 2, 0xB, 0xFF, 5, 2, 0xFF}, {5, 5, 5}},
    {{1, 2, 0xB, 0xFF, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 2, 0xB, 0xFF, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 2, 4, 0xFF, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 2, 4, 0xFF, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 1, 5, 2, 0xFF}, {5, 5, 5}},
    {{1, 1, 0xB, 1, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 1, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 1, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 1, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 1, 4, 1, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 2, 5, 2, 0xFF}, {7, 7, 7}},
    {{1, 1, 0xB, 2, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 2, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 2, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 2, 0xD, 0xFF, 0xFF}, {7, 7, 7}},
    {{1, 1, 4, 2, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 4, 5, 2, 0xFF}, {5, 5, 5}},
    {{1, 1, 0xB, 4, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 4, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 4, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 4, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 1, 4, 4, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 8, 5, 2, 0xFF}, {5, 5, 5}},
    {{1, 1, 0xB, 8, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 8, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 8, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 8, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 1, 4, 8, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 0x10, 5, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 0xB, 0x10, 2, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 0xB, 0x10, 8, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 1, 0x10, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 0x10, 0xD, 0xFF, 0xFF}, {4, 4, 4}},
    {{1, 1, 4, 0x10, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 0x20, 5, 2, 0xFF}, {8, 8, 8}},
    {{1, 1, 0xB, 0x20, 2, 2, 0xFF}, {8, 8, 8}},
    {{1, 1, 0xB, 0x20, 8, 2, 0xFF}, {8, 8, 8}},
    {{1, 1, 1, 0x20, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 0x20, 0xD, 0xFF, 0xFF}, {8, 8, 8}},
    {{1, 1, 4, 0x20, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 0x40, 5, 2, 0xFF}, {9, 9, 9}},
    {{1, 1, 0xB, 0x40, 2, 2, 0xFF}, {9, 9, 9}},
    {{1, 1, 0xB, 0x40, 8, 2, 0xFF}, {9, 9, 9}},
    {{1, 1, 1, 0x40, 0xFF, 1, 0xFF}, {9, 9, 9}},
    {{1, 1, 4, 0x40, 0xF, 0xFF, 0xFF}, {9, 9, 9}},
    {{2, 2, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{2, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{2, 2, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{2, 1, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{2, 1, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{2, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{4, 2, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{4, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{4, 2, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{4, 1, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{4, 1, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{4, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{8, 2, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{8, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{8, 2, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{8, 1, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{8, 1, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{8, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
};
// The seven masks stand for adjustment, colour, quality, image type, screen, guarantee and
// halftone, in the order CJclAttrTSCR::Make builds its words; the three values go to TSCR, GSCR
// and ISCR. The count guards against a row lost while editing.
static_assert(std::size(kScreensA) == 65);

// Table B ("WYRLaser").
constexpr JclScreenRow kScreensB[] = {
    {{1, 2, 0xB, 0xFF, 5, 2, 0xFF}, {4, 4, 4}},
    {{1, 2, 0xB, 0xFF, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 2, 0xB, 0xFF, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 2, 4, 0xFF, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 2, 4, 0xFF, 2, 0xFF, 0xFF}, {10, 10, 10}},
    {{1, 1, 0xB, 1, 5, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 0xB, 1, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 1, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 1, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 1, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 1, 4, 1, 2, 0xFF, 0xFF}, {10, 10, 10}},
    {{1, 1, 0xB, 2, 5, 2, 0xFF}, {7, 7, 7}},
    {{1, 1, 0xB, 2, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 2, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 2, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 2, 0xD, 0xFF, 0xFF}, {7, 7, 7}},
    {{1, 1, 4, 2, 2, 0xFF, 0xFF}, {10, 10, 10}},
    {{1, 1, 0xB, 4, 5, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 0xB, 4, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 4, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 4, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 4, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 1, 4, 4, 2, 0xFF, 0xFF}, {10, 10, 10}},
    {{1, 1, 0xB, 8, 5, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 0xB, 8, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 8, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 8, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 8, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 1, 4, 8, 2, 0xFF, 0xFF}, {10, 10, 10}},
    {{1, 1, 0xB, 0x10, 5, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 0xB, 0x10, 2, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 0xB, 0x10, 8, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 1, 0x10, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 0x10, 0xD, 0xFF, 0xFF}, {4, 4, 4}},
    {{1, 1, 4, 0x10, 2, 0xFF, 0xFF}, {10, 10, 10}},
    {{1, 1, 0xB, 0x20, 5, 2, 0xFF}, {8, 8, 8}},
    {{1, 1, 0xB, 0x20, 2, 2, 0xFF}, {8, 8, 8}},
    {{1, 1, 0xB, 0x20, 8, 2, 0xFF}, {8, 8, 8}},
    {{1, 1, 1, 0x20, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 0x20, 0xD, 0xFF, 0xFF}, {8, 8, 8}},
    {{1, 1, 4, 0x20, 2, 0xFF, 0xFF}, {10, 10, 10}},
    {{1, 1, 0xB, 0x40, 5, 2, 0xFF}, {9, 9, 9}},
    {{1, 1, 0xB, 0x40, 2, 2, 0xFF}, {9, 9, 9}},
    {{1, 1, 0xB, 0x40, 8, 2, 0xFF}, {9, 9, 9}},
    {{1, 1, 1, 0x40, 0xFF, 1, 0xFF}, {9, 9, 9}},
    {{1, 1, 4, 0x40, 0xF, 0xFF, 0xFF}, {9, 9, 9}},
    {{2, 2, 0xB, 0xFF, 0xFF, 2, 0xFF}, {4, 4, 4}},
    {{2, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{2, 2, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{2, 1, 0xB, 0xFF, 0xFF, 2, 0xFF}, {4, 4, 4}},
    {{2, 1, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{2, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{4, 2, 0xB, 0xFF, 0xFF, 2, 0xFF}, {4, 4, 4}},
    {{4, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{4, 2, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{4, 1, 0xB, 0xFF, 0xFF, 2, 0xFF}, {4, 4, 4}},
    {{4, 1, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{4, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{8, 2, 0xB, 0xFF, 0xFF, 2, 0xFF}, {4, 4, 4}},
    {{8, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{8, 2, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{8, 1, 0xB, 0xFF, 0xFF, 2, 0xFF}, {4, 4, 4}},
    {{8, 1, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{8, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
};
// Masks are the same as in table A, row for row. The values differ in two ways: where A answers 5
// this table answers 4, and where A answers 11 it answers 10. A change to the masks of one table
// probably concerns the other as well.
static_assert(std::size(kScreensB) == 65);

// Table C ("ZERO"): one more grey row, the first three for halftone printing on.
constexpr JclScreenRow kScreensC[] = {
    {{1, 2, 0xB, 0xFF, 5, 2, 1}, {5, 5, 5}},
    {{1, 2, 0xB, 0xFF, 2, 2, 1}, {3, 3, 3}},
    {{1, 2, 0xB, 0xFF, 8, 2, 1}, {6, 6, 6}},
    {{1, 2, 0xB, 0xFF, 0xF, 2, 2}, {7, 7, 7}},
    {{1, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 2, 4, 0xFF, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 2, 4, 0xFF, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 1, 5, 2, 0xFF}, {5, 5, 5}},
    {{1, 1, 0xB, 1, 2, 2, 0xFF}, {3, 6, 5}},
    {{1, 1, 0xB, 1, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 1, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 1, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 1, 4, 1, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 2, 5, 2, 0xFF}, {7, 7, 7}},
    {{1, 1, 0xB, 2, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 2, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 2, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 2, 0xD, 0xFF, 0xFF}, {7, 7, 7}},
    {{1, 1, 4, 2, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 4, 5, 2, 0xFF}, {5, 5, 5}},
    {{1, 1, 0xB, 4, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 4, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 4, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 4, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 1, 4, 4, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 8, 5, 2, 0xFF}, {5, 5, 5}},
    {{1, 1, 0xB, 8, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 8, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 8, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 8, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 1, 4, 8, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 0x10, 5, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 0xB, 0x10, 2, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 0xB, 0x10, 8, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 1, 0x10, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 0x10, 0xD, 0xFF, 0xFF}, {4, 4, 4}},
    {{1, 1, 4, 0x10, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 0x20, 5, 2, 0xFF}, {8, 8, 8}},
    {{1, 1, 0xB, 0x20, 2, 2, 0xFF}, {8, 8, 8}},
    {{1, 1, 0xB, 0x20, 8, 2, 0xFF}, {8, 8, 8}},
    {{1, 1, 1, 0x20, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 0x20, 0xD, 0xFF, 0xFF}, {8, 8, 8}},
    {{1, 1, 4, 0x20, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 0x40, 5, 2, 0xFF}, {9, 9, 9}},
    {{1, 1, 0xB, 0x40, 2, 2, 0xFF}, {9, 9, 9}},
    {{1, 1, 0xB, 0x40, 8, 2, 0xFF}, {9, 9, 9}},
    {{1, 1, 1, 0x40, 0xFF, 1, 0xFF}, {9, 9, 9}},
    {{1, 1, 4, 0x40, 0xF, 0xFF, 0xFF}, {9, 9, 9}},
    {{2, 2, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{2, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{2, 2, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{2, 1, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{2, 1, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{2, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{4, 2, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{4, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{4, 2, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{4, 1, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{4, 1, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{4, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{8, 2, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{8, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{8, 2, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{8, 1, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{8, 1, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{8, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
};
// The halftone word splits the grey rows here: with "HalftonePrint" on, the screen picks 5, 3 or
// 6; with it off, any screen gives 7. One row holds three different values, 3, 6 and 5, so the
// three codes cannot be assumed equal.
static_assert(std::size(kScreensC) == 66);

// Table E ("OrrinV2").
constexpr JclScreenRow kScreensE[] = {
    {{1, 2, 0xB, 0xFF, 5, 2, 0xFF}, {5, 5, 5}},
    {{1, 2, 0xB, 0xFF, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 2, 0xB, 0xFF, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 2, 4, 0xFF, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 2, 4, 0xFF, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 1, 5, 2, 0xFF}, {5, 5, 5}},
    {{1, 1, 0xB, 1, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 1, 8, 2, 0xFF}, {3, 6, 5}},
    {{1, 1, 1, 1, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 1, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 1, 4, 1, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 2, 5, 2, 0xFF}, {7, 7, 7}},
    {{1, 1, 0xB, 2, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 2, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 2, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 2, 0xD, 0xFF, 0xFF}, {7, 7, 7}},
    {{1, 1, 4, 2, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 4, 5, 2, 0xFF}, {5, 5, 5}},
    {{1, 1, 0xB, 4, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 4, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 4, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 4, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 1, 4, 4, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 8, 5, 2, 0xFF}, {5, 5, 5}},
    {{1, 1, 0xB, 8, 2, 2, 0xFF}, {3, 3, 3}},
    {{1, 1, 0xB, 8, 8, 2, 0xFF}, {6, 6, 6}},
    {{1, 1, 1, 8, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 8, 0xD, 0xFF, 0xFF}, {2, 2, 2}},
    {{1, 1, 4, 8, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 0x10, 5, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 0xB, 0x10, 2, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 0xB, 0x10, 8, 2, 0xFF}, {4, 4, 4}},
    {{1, 1, 1, 0x10, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 0x10, 0xD, 0xFF, 0xFF}, {4, 4, 4}},
    {{1, 1, 4, 0x10, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 0x20, 5, 2, 0xFF}, {8, 8, 8}},
    {{1, 1, 0xB, 0x20, 2, 2, 0xFF}, {8, 8, 8}},
    {{1, 1, 0xB, 0x20, 8, 2, 0xFF}, {8, 8, 8}},
    {{1, 1, 1, 0x20, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{1, 1, 4, 0x20, 0xD, 0xFF, 0xFF}, {8, 8, 8}},
    {{1, 1, 4, 0x20, 2, 0xFF, 0xFF}, {11, 11, 11}},
    {{1, 1, 0xB, 0x40, 5, 2, 0xFF}, {9, 9, 9}},
    {{1, 1, 0xB, 0x40, 2, 2, 0xFF}, {9, 9, 9}},
    {{1, 1, 0xB, 0x40, 8, 2, 0xFF}, {9, 9, 9}},
    {{1, 1, 1, 0x40, 0xFF, 1, 0xFF}, {9, 9, 9}},
    {{1, 1, 4, 0x40, 0xF, 0xFF, 0xFF}, {9, 9, 9}},
    {{2, 2, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{2, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{2, 2, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{2, 1, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{2, 1, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{2, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{4, 2, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{4, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{4, 2, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{4, 1, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{4, 1, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{4, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{8, 2, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{8, 2, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{8, 2, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
    {{8, 1, 0xB, 0xFF, 0xFF, 2, 0xFF}, {5, 5, 5}},
    {{8, 1, 1, 0xFF, 0xFF, 1, 0xFF}, {1, 1, 1}},
    {{8, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}, {2, 2, 2}},
};
// Equal to table A except for one row: colour output of the "Standard" image type with the
// "Gradation" screen gives 3, 6 and 5 where A gives 6 three times.
static_assert(std::size(kScreensE) == 65);

// Table P ("Orrin", "WYRLED", "WYRLaser", "OrrinV2").
constexpr JclColorProcessRow kColorProcessP[] = {
    {{1, 1, 0xB, 1, 2}, {24, 24, 25, 24, 24, 25}},
    {{1, 1, 0xB, 4, 2}, {26, 26, 27, 26, 26, 27}},
    {{1, 1, 0xB, 2, 2}, {22, 22, 22, 22, 22, 22}},
    {{1, 1, 0xB, 8, 2}, {23, 23, 23, 23, 23, 23}},
    {{1, 1, 0xB, 0x20, 2}, {32, 32, 32, 32, 32, 32}},
    {{1, 1, 0xB, 0x10, 2}, {36, 36, 36, 36, 36, 36}},
    {{1, 1, 1, 1, 1}, {3, 3, 4, 0, 0, 0}},
    {{1, 1, 1, 4, 1}, {5, 5, 6, 0, 0, 0}},
    {{1, 1, 1, 2, 1}, {1, 1, 1, 0, 0, 0}},
    {{1, 1, 1, 8, 1}, {2, 2, 2, 0, 0, 0}},
    {{1, 1, 1, 0x20, 1}, {11, 11, 11, 0, 0, 0}},
    {{1, 1, 1, 0x10, 1}, {13, 13, 13, 0, 0, 0}},
    {{1, 1, 4, 1, 0xFF}, {3, 3, 4, 0, 0, 0}},
    {{1, 1, 4, 4, 0xFF}, {5, 5, 6, 0, 0, 0}},
    {{1, 1, 4, 2, 0xFF}, {1, 1, 1, 0, 0, 0}},
    {{1, 1, 4, 8, 0xFF}, {2, 2, 2, 0, 0, 0}},
    {{1, 1, 4, 0x20, 0xFF}, {11, 11, 11, 0, 0, 0}},
    {{1, 1, 4, 0x10, 0xFF}, {13, 13, 13, 0, 0, 0}},
    {{2, 1, 3, 0xFF, 2}, {29, 29, 22, 29, 29, 22}},
    {{2, 1, 1, 0xFF, 1}, {8, 8, 1, 0, 0, 0}},
    {{2, 1, 4, 0xFF, 0xFF}, {8, 8, 1, 0, 0, 0}},
    {{4, 1, 3, 0xFF, 2}, {29, 29, 22, 29, 29, 22}},
    {{4, 1, 1, 0xFF, 1}, {8, 8, 1, 0, 0, 0}},
    {{4, 1, 4, 0xFF, 0xFF}, {8, 8, 1, 0, 0, 0}},
    {{8, 1, 3, 0xFF, 2}, {28, 28, 28, 28, 28, 28}},
    {{8, 1, 1, 0xFF, 1}, {7, 7, 7, 0, 0, 0}},
    {{8, 1, 4, 0xFF, 0xFF}, {7, 7, 7, 0, 0, 0}},
};
// The masks stand for adjustment, colour, quality, image type and guarantee; the values go to
// TCPR, GCPR, ICPR, TUCR, GUCR and IUCR. The colour mask is 1 in every row, so grey output never
// matches. A value of 0 means no line for that code, which is how rows for guaranteed printing or
// "HighResolution" leave out the last three codes.
static_assert(std::size(kColorProcessP) == 27);

// Table Q ("ZERO").
constexpr JclColorProcessRow kColorProcessQ[] = {
    {{1, 1, 0xB, 1, 2}, {3, 3, 4, 3, 3, 4}},
    {{1, 1, 0xB, 4, 2}, {5, 5, 6, 5, 5, 6}},
    {{1, 1, 0xB, 2, 2}, {1, 1, 1, 1, 1, 1}},
    {{1, 1, 0xB, 8, 2}, {2, 2, 2, 2, 2, 2}},
    {{1, 1, 0xB, 0x20, 2}, {11, 11, 11, 11, 11, 11}},
    {{1, 1, 0xB, 0x10, 2}, {13, 13, 13, 13, 13, 13}},
    {{1, 1, 1, 1, 1}, {3, 3, 4, 0, 0, 0}},
    {{1, 1, 1, 4, 1}, {5, 5, 6, 0, 0, 0}},
    {{1, 1, 1, 2, 1}, {1, 1, 1, 0, 0, 0}},
    {{1, 1, 1, 8, 1}, {2, 2, 2, 0, 0, 0}},
    {{1, 1, 1, 0x20, 1}, {11, 11, 11, 0, 0, 0}},
    {{1, 1, 1, 0x10, 1}, {13, 13, 13, 0, 0, 0}},
    {{1, 1, 4, 1, 0xFF}, {3, 3, 4, 0, 0, 0}},
    {{1, 1, 4, 4, 0xFF}, {5, 5, 6, 0, 0, 0}},
    {{1, 1, 4, 2, 0xFF}, {1, 1, 1, 0, 0, 0}},
    {{1, 1, 4, 8, 0xFF}, {2, 2, 2, 0, 0, 0}},
    {{1, 1, 4, 0x20, 0xFF}, {11, 11, 11, 0, 0, 0}},
    {{1, 1, 4, 0x10, 0xFF}, {13, 13, 13, 0, 0, 0}},
    {{2, 1, 3, 0xFF, 2}, {8, 8, 1, 8, 8, 1}},
    {{2, 1, 1, 0xFF, 1}, {8, 8, 1, 0, 0, 0}},
    {{2, 1, 4, 0xFF, 0xFF}, {8, 8, 1, 0, 0, 0}},
    {{4, 1, 3, 0xFF, 2}, {8, 8, 1, 8, 8, 1}},
    {{4, 1, 1, 0xFF, 1}, {8, 8, 1, 0, 0, 0}},
    {{4, 1, 4, 0xFF, 0xFF}, {8, 8, 1, 0, 0, 0}},
    {{8, 1, 3, 0xFF, 2}, {7, 7, 7, 7, 7, 7}},
    {{8, 1, 1, 0xFF, 1}, {7, 7, 7, 0, 0, 0}},
    {{8, 1, 4, 0xFF, 0xFF}, {7, 7, 7, 0, 0, 0}},
};
// Rows with a guarantee mask of 1 or 0xFF agree with table P. The rows for guarantee off repeat
// the same small numbers in both halves, such as 3, 3, 4, 3, 3, 4, where P has numbers of its own.
static_assert(std::size(kColorProcessQ) == 27);

// The masks stand for quality, colour, halftone and guarantee; then come resolution, bits per
// pixel, mode and quality level. Standard colour with the guarantee off gives 600 at 8 bits, and
// with it on 600 at 1 bit. "HalfSpeed" has no row here, so it sends nothing.
constexpr JclResolutionRow kResolutionOrrin[] = {
    {{1, 1, 0xFF, 2}, 600, 8, 1, 0},   {{1, 1, 0xFF, 1}, 600, 1, 1, 0},    {{1, 2, 1, 2}, 600, 8, 1, 0},
    {{1, 2, 1, 1}, 600, 1, 1, 0},      {{1, 2, 2, 2}, 600, 8, 1, 0},       {{1, 2, 2, 1}, 600, 1, 1, 0},
    {{2, 0xFF, 0xFF, 0xFF}, 600, 8, 1, 0}, {{4, 0xFF, 0xFF, 0xFF}, 1200, 1, 1, 0},
};
// Standard quality without the guarantee drops to 300 at 8 bits in mode 2, and "HighQuality" uses
// mode 4 at the same figures. These are the rows that lead to WYRFAST and WYRQUALITY.
constexpr JclResolutionRow kResolutionWyr[] = {
    {{1, 1, 0xFF, 2}, 300, 8, 2, 0},   {{1, 1, 0xFF, 1}, 600, 1, 1, 0},    {{1, 2, 1, 2}, 300, 8, 2, 0},
    {{1, 2, 1, 1}, 600, 1, 1, 0},      {{1, 2, 2, 2}, 300, 8, 2, 0},       {{1, 2, 2, 1}, 600, 1, 1, 0},
    {{2, 0xFF, 0xFF, 0xFF}, 300, 8, 4, 0}, {{4, 0xFF, 0xFF, 0xFF}, 1200, 1, 1, 0},
};
// The last number is never 0 in this table, so a DDQM line follows each match. "HalfSpeed" has a
// row of its own with level 2, HIGHQUALITY.
constexpr JclResolutionRow kResolutionZero[] = {
    {{1, 1, 0xFF, 2}, 600, 8, 1, 1},   {{1, 1, 0xFF, 1}, 600, 1, 1, 1},    {{1, 2, 1, 2}, 600, 8, 1, 1},
    {{1, 2, 1, 1}, 600, 1, 1, 1},      {{1, 2, 2, 2}, 600, 1, 1, 1},       {{1, 2, 2, 1}, 600, 1, 1, 1},
    {{2, 0xFF, 0xFF, 0xFF}, 600, 8, 1, 1}, {{4, 0xFF, 0xFF, 0xFF}, 1200, 1, 1, 1}, {{8, 0xFF, 0xFF, 0xFF}, 600, 8, 1, 2},
};
// Differs from the table above in one row: grey with halftone and guarantee both off gets 8 bits
// per pixel here instead of 1.
constexpr JclResolutionRow kResolutionOrrinV2[] = {
    {{1, 1, 0xFF, 2}, 600, 8, 1, 1},   {{1, 1, 0xFF, 1}, 600, 1, 1, 1},    {{1, 2, 1, 2}, 600, 8, 1, 1},
    {{1, 2, 1, 1}, 600, 1, 1, 1},      {{1, 2, 2, 2}, 600, 8, 1, 1},       {{1, 2, 2, 1}, 600, 1, 1, 1},
    {{2, 0xFF, 0xFF, 0xFF}, 600, 8, 1, 1}, {{4, 0xFF, 0xFF, 0xFF}, 1200, 1, 1, 1}, {{8, 0xFF, 0xFF, 0xFF}, 600, 8, 1, 2},
};
// Has no colour rows and none for "HighQuality". A device without a readable "OutputColor" still
// matches, because the maker then assumes the grey word 2.
constexpr JclResolutionRow kResolutionMono[] = {
    {{1, 2, 1, 2}, 600, 1, 1, 0}, {{1, 2, 1, 1}, 600, 1, 1, 0}, {{1, 2, 2, 2}, 600, 1, 1, 0},
    {{1, 2, 2, 1}, 600, 1, 1, 0}, {{4, 0xFF, 0xFF, 0xFF}, 1200, 1, 1, 0},
};

// clang-format on

// The first row whose every mask shares a bit with its word.
template <class Row, std::size_t N>
const Row* FirstMatch(std::span<const Row> table, const std::uint16_t (&words)[N]) {
  // Words hold one bit or none, while masks may hold several, so a shared bit means that the
  // option is among those the row accepts. Mask 0xB accepts quality 8 but refuses quality 4. Order
  // would decide between overlapping rows, so a new broad row belongs below the specific ones.
  for (const Row& row : table) {
    bool all = true;
    // Stops at the first mask that fails. The array length N comes from the words, so the row type
    // needs at least that many masks.
    for (std::size_t i = 0; i < N && all; ++i) all = (row.masks[i] & words[i]) != 0;
    if (all) return &row;
  }
  // Null tells the callers to send nothing, leaving the device at its own setting.
  return nullptr;
}

// Paired by position with kBalanceFeatures: code i carries the level of feature i. The two arrays
// must be reordered or extended together, with the black codes kept last.
constexpr const char* kBalanceCodes[] = {"AJCH", "AJCM", "AJCL", "AJMH", "AJMM", "AJML",
                                         "AJYH", "AJYM", "AJYL", "AJKH", "AJKM", "AJKL"};
// Three densities per colour, high, middle, low, in the same order as the last letter of the
// codes.
constexpr const char* kBalanceFeatures[] = {"HighDensity_Cyan",    "MiddleDensity_Cyan",    "LowDensity_Cyan",
                                            "HighDensity_Magenta", "MiddleDensity_Magenta", "LowDensity_Magenta",
                                            "HighDensity_Yellow",  "MiddleDensity_Yellow",  "LowDensity_Yellow",
                                            "HighDensity_Black",   "MiddleDensity_Black",   "LowDensity_Black"};
// Cyan, magenta and yellow take 3 rows each, so black starts at index 9 with AJKH. A row added
// before black must move this number.
constexpr std::size_t kFirstBlackRow = 9;

}  // namespace

// The last argument is the value for an unreadable feature: a device that offers no colour choice
// is told GRAYSCALE.
const JclKeywordRule kJclRuleRENDERMODE{"OutputColor", "RENDERMODE", true, 0, kOutputColors, nullptr, "GRAYSCALE"};
const JclKeywordRule kJclRuleECONOMODE{"TonerSave", "ECONOMODE", true, 0, kTonerSaves};
// The closing true ties ON to the constraints: an "On" that is dimmed or hidden goes out as OFF.
const JclKeywordRule kJclRuleRET{"ImageEnhancement", "RET", true, 0, kOnOff, nullptr, nullptr, true};
// Uses the one-row table, so a readable option other than "On" becomes OFF; ON also needs the
// feature to be selectable.
const JclKeywordRule kJclRuleIREC{"BitmapSmoothing", "IREC", false, 0, kOn, "OFF", nullptr, true};
const JclKeywordRule kJclRuleTRAP{"Trapping", "TRAP", false, 0, kOnOff};
const JclKeywordRule kJclRuleDSHP{"MTFCorrection", "DSHP", false, 0, kOnOff};
const JclKeywordRule kJclRuleTGRT{"TextSmoothing", "TGRT", false, 0, kOnOff};
const JclKeywordRule kJclRuleGGRT{"LineSmoothing", "GGRT", false, 0, kOnOff};
// Unlike the smoothing rules above, this one holds for fax jobs as well.
const JclKeywordRule kJclRuleSBKP{"SkipBlankPages", "SBKP", false, kKeywordForFax, kOn, "OFF"};
const JclKeywordRule kJclRuleAOTB{"BarcodeMode", "AOTB", false, 0, kOnOff};
// Limited to QNT devices, and ON is sent only while the constraints leave the feature selectable.
const JclKeywordRule kJclRulePBLK{"PrintAsGray", "PBLK", false, kKeywordQntOnly, kOnOff, nullptr, nullptr, true};
// The three flags limit this to QNT devices but open it to fax and form jobs too, which the other
// rules here do not do together.
const JclKeywordRule kJclRuleEMOD{"LeafsavePrint", "EMOD", false, kKeywordQntOnly | kKeywordForFax | kKeywordForForm,
                                  kOnOff};
const JclKeywordRule kJclRuleFSCM{"TransparentProcessing", "FSCM", false, kKeywordForFax, kTransparencies};

// Returns a view of a constant table, so nothing is copied and the span stays valid for the whole
// run. An imager type without a table gives an empty span, which CJclAttrTSCR::Make takes as a
// reason to send nothing. Names compare exactly, so "OrrinV2" is not caught by the test for
// "Orrin".
std::span<const JclScreenRow> JclScreenTable(const std::string& engine) {
  if (engine == "Orrin" || engine == "WYRLED") return kScreensA;
  if (engine == "WYRLaser") return kScreensB;
  if (engine == "ZERO") return kScreensC;
  // This table answers grey output with the recommended adjustment alone; below "HighResolution"
  // it covers just the "Fineness" and "Gradation" screens. Other choices match no row and send no
  // screen lines.
  if (engine == "Mono") return kScreensD;
  if (engine == "OrrinV2") return kScreensE;
  return {};
}

// "Mono" is absent, so such a device gets no colour-processing lines outside barcode mode.
std::span<const JclColorProcessRow> JclColorProcessTable(const std::string& engine) {
  if (engine == "Orrin" || engine == "WYRLED" || engine == "WYRLaser" || engine == "OrrinV2") return kColorProcessP;
  if (engine == "ZERO") return kColorProcessQ;
  return {};
}

// The grouping differs from the other two lookups: "WYRLED" shares the resolutions of "WYRLaser"
// here, though it takes its screens from the table of "Orrin". A new imager type has to be entered
// in each lookup separately.
std::span<const JclResolutionRow> JclResolutionTable(const std::string& engine) {
  if (engine == "Orrin") return kResolutionOrrin;
  if (engine == "WYRLED" || engine == "WYRLaser") return kResolutionWyr;
  if (engine == "ZERO") return kResolutionZero;
  if (engine == "OrrinV2") return kResolutionOrrinV2;
  if (engine == "Mono") return kResolutionMono;
  return {};
}

// --- setting words --------------------------------------------------------------------------

bool CJclAttrQualityBase::Option(const char* feature, bool withDefault, std::string& option) {
  // Screens and colour processing ask with the default allowed, resolution with the current option
  // alone. The same feature can therefore give a usable word to one maker and 0 to another.
  return withDefault ? GetOptionOrDefault(feature, option) : CurrentOption(feature, option);
}

// An unreadable feature and an unknown option both end as 0, and callers cannot tell them apart.
std::uint16_t CJclAttrQualityBase::Word(const char* feature, bool withDefault, std::span<const JclSettingBit> bits) {
  std::string option;
  if (!Option(feature, withDefault, option)) return 0;
  return BitOf(bits, option);
}

// Bit 1 stands for the recommended setting, which the device kinds express differently. On QNT it
// is "GraphicsMode" at "General", and only "Expert" looks at the adjustment mode; elsewhere the
// mode itself says "Recommended". Example: QNT with "Expert" and "CMSAdjustment" gives 4. A
// "GraphicsMode" other than these two gives 0, so no row matches.
std::uint16_t CJclAttrQualityBase::AdjustmentWord(bool withDefault) {
  std::string option;
  if (pdlKind_ == kPdlQnt) {
    if (!Option("GraphicsMode", withDefault, option)) return 0;
    if (option == "General") return 1;
    if (option != "Expert") return 0;
    return Word("ImageAdjustmentMode", withDefault, kAdjustmentBits);
  }
  if (!Option("ImageAdjustmentMode", withDefault, option)) return 0;
  if (option == "Recommended") return 1;
  return Word("ImageAdjustmentMode", withDefault, kAdjustmentBits);
}

// The fallback covers an unreadable feature only; a readable option other than "Auto" or "Gray"
// still gives 0. Callers pass 2 to treat such a device as grey, or 0 to let no row match.
std::uint16_t CJclAttrQualityBase::ColorWord(bool withDefault, std::uint16_t fallback) {
  std::string option;
  if (!Option("OutputColor", withDefault, option)) return fallback;
  return BitOf(kColorBits, option);
}

std::uint16_t CJclAttrQualityBase::QualityWord(bool withDefault) {
  return Word("ImageQuality", withDefault, kQualityBits);
}

std::uint16_t CJclAttrQualityBase::ImageTypeWord(bool withDefault) {
  return Word("ImageType", withDefault, kImageTypeBits);
}

// Only an automatic screen is replaced; one chosen by hand keeps its bit. In table A a standard
// colour page then moves from the row with screen mask 5 to the one with mask 2, and its value
// from 5 to 3.
std::uint16_t CJclAttrQualityBase::ScreenWord(bool withDefault) {
  const std::uint16_t word = Word("Screen", withDefault, kScreenBits);
  std::string leafsave;
  // Leaf-save printing takes the fine screen in place of the automatic one.
  if (word == 1 && Option("LeafsavePrint", withDefault, leafsave) && leafsave == "On") return 2;
  return word;
}

std::uint16_t CJclAttrQualityBase::GuaranteeWord(bool withDefault) {
  return Word("GuaranteePrint", withDefault, kOnOffBits);
}

// Of the screen tables only the one for "ZERO" distinguishes on from off; the others hold 0xFF in
// this column. That still needs a word other than 0, so an unreadable feature matches no row.
std::uint16_t CJclAttrQualityBase::HalftoneWord(bool withDefault) {
  return Word("HalftonePrint", withDefault, kOnOffBits);
}

// --- colour balance, GRGU, GREN -------------------------------------------------------------

void CJclAttrAJCH::Make(std::string& output) {
  // Fax jobs are let through, so the shared fax-or-form gate is not used; the type is kept because
  // the loop needs it again.
  const JobType type = GetJobType();
  if (!IsNonPostScript() || type == kJobForm || !Reads("AdjustColorBalance", "On")) return;
  // In mono the loop starts at index 9 and sends AJKH, AJKM and AJKL; otherwise all twelve codes
  // go out, as long as the levels are in range.
  const std::size_t first = Reads("ColorSwitch", "Mono") ? kFirstBlackRow : 0;
  for (std::size_t row = first; row < std::size(kBalanceCodes); ++row) {
    LONG level = 0;
    // A fax is sent in black: its colour rows stay at the middle level.
    if (type != kJobFax || row >= kFirstBlackRow) OptionNumber(kBalanceFeatures[row], level);
    // A level outside the range ends the method, not just this row; lines already appended stay in
    // the output.
    if (level < -3 || level > 3) return;
    // Shifts the user's range of -3 to 3 onto 0 to 6 for the device. Level -2 is sent as 1, and
    // the untouched middle level 0 as 3, which is also what the colour rows of a fax carry.
    AppendJobAttr(output, kBalanceCodes[row], std::to_string(level + 3));
  }
}

// Starts from the user's choice and may override it with "Off" for certain imager types. The
// override is still sent, as GRGU OFF; silence is left for an unreadable feature or an option the
// table lacks.
void CJclAttrGRGU::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  std::string guarantee;
  if (!CurrentOption("GrayGuaranteed", guarantee)) return;
  std::string engine;
  // The result is not checked: the imager type serves only to find overrides, and a type outside
  // the names below leaves the user's choice as it is.
  CurrentOption("pfsst_ImagerType", engine);
  if (engine == "Orrin" || engine == "OrrinV2" || engine == "ZERO" || engine == "WYRLED") {
    // This imager type gives up the grey guarantee for "HighQuality", and for "Standard" when
    // "GuaranteePrint" is "Off". The other three types in the list are affected by grey output
    // alone.
    if (engine == "WYRLED" &&
        (Reads("ImageQuality", "HighQuality") || (Reads("ImageQuality", "Standard") && Reads("GuaranteePrint", "Off"))))
      guarantee = "Off";
    // Applies to all four types in the list. "WYRLaser" and "Mono" are not among them and keep the
    // chosen value even for grey output.
    if (Reads("OutputColor", "Gray")) guarantee = "Off";
  }
  if (const char* value = FindJclKeyword(kGrayGuarantees, guarantee)) AppendJobAttr(output, "GRGU", value);
}

void CJclAttrGREN::Make(std::string& output) {
  if (!IsNonPostScript() || GetJobType() == kJobForm) return;
  std::string engine;
  // A known imager type other than these two ends the method, but one that cannot be read lets it
  // continue.
  if (CurrentOption("pfsst_ImagerType", engine) && engine != "Orrin" && engine != "OrrinV2") return;
  // Decided before the correction option is read, so OFF is sent even on a device where
  // "GradationCorrection" cannot be read.
  if (Reads("GuaranteePrint", "On") || Reads("ImageQuality", "HighResolution")) {
    AppendJobAttr(output, "GREN", "OFF");
    return;
  }
  std::string correction;
  if (!CurrentOption("GradationCorrection", correction)) return;
  // Any readable option but "On" counts as off; unlike the table-driven makers, this one does not
  // stay silent on an unknown option.
  AppendJobAttr(output, "GREN", correction == "On" ? "ON" : "OFF");
}

// --- screens, colour processing, resolution -------------------------------------------------

void CJclAttrTSCR::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  static constexpr const char* kCodes[] = {"TSCR", "GSCR", "ISCR"};
  // Barcode mode comes before the imager type is read, so all three codes get 12 on every engine,
  // including one without a screen table.
  if (Reads("BarcodeMode", "On")) {
    for (const char* code : kCodes) AppendJobAttr(output, code, "12");
    return;
  }
  std::string engine;
  if (!CurrentOption("pfsst_ImagerType", engine)) return;
  const auto table = JclScreenTable(engine);
  if (table.empty()) return;
  // Kept in a variable because it serves twice: as the third word and to decide the guarantee
  // word.
  const std::uint16_t quality = QualityWord(true);
  // Order must follow the masks of the screen tables. Example for "Orrin": recommended adjustment,
  // colour, standard quality, "Photo", automatic screen without leaf-save, guarantee off and
  // halftone on give 1, 1, 1, 2, 1, 2, 1. The row with masks 1, 1, 0xB, 2, 5, 2, 0xFF fits and
  // sends 7 for all three codes. An unreadable "OutputColor" counts as grey through the fallback
  // 2.
  const std::uint16_t words[7] = {
      AdjustmentWord(true), ColorWord(true, 2), quality, ImageTypeWord(true), ScreenWord(true),
      // The finest qualities are never guaranteed for screens.
      quality == 2 || quality == 4 ? std::uint16_t{2} : GuaranteeWord(true), HalftoneWord(true)};
  const JclScreenRow* row = FirstMatch(table, words);
  if (!row) return;
  // The values stand in the order of the codes; a 0 in a row would suppress that code's line.
  for (std::size_t i = 0; i < 3; ++i)
    if (row->values[i] != 0) AppendJobAttr(output, kCodes[i], std::to_string(row->values[i]));
}

void CJclAttrTCPR::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  static constexpr const char* kCodes[] = {"TCPR", "GCPR", "ICPR", "TUCR", "GUCR", "IUCR"};
  // Barcode mode sends 14 for the first three codes, and for colour output only: grey sends
  // nothing at all, and so does an "OutputColor" that yields no option. The last three codes are
  // not sent in either case.
  if (Reads("BarcodeMode", "On")) {
    std::string color;
    if (GetOptionOrDefault("OutputColor", color) && color != "Gray")
      for (std::size_t i = 0; i < 3; ++i) AppendJobAttr(output, kCodes[i], "14");
    return;
  }
  std::string engine;
  if (!CurrentOption("pfsst_ImagerType", engine)) return;
  const auto table = JclColorProcessTable(engine);
  if (table.empty()) return;
  // The fallback for an unreadable colour is 0 here, not 2 as for screens, so such a device
  // matches no row. Example for "Orrin": 1, 1, 1, 2, 2 (standard "Photo", guarantee off) sends 22
  // for all six codes; with the guarantee on the last word is 1, and three codes get 1.
  const std::uint16_t words[5] = {AdjustmentWord(true), ColorWord(true, 0), QualityWord(true), ImageTypeWord(true),
                                  GuaranteeWord(true)};
  const JclColorProcessRow* row = FirstMatch(table, words);
  if (!row) return;
  // Skips the zeros that rows use for codes which do not apply, so a match may send three lines or
  // six.
  for (std::size_t i = 0; i < 6; ++i)
    if (row->values[i] != 0) AppendJobAttr(output, kCodes[i], std::to_string(row->values[i]));
}

void CJclAttrRESOLUTION::Make(std::string& output) {
  if (!IsNonPostScript() || IsFaxOrForm()) return;
  std::string engine;
  // Read before the barcode test, the other way round from CJclAttrTSCR::Make, because that branch
  // also depends on the imager type. An unreadable type therefore silences barcode mode here as
  // well.
  if (!CurrentOption("pfsst_ImagerType", engine)) return;
  // Barcodes get fixed settings of 600 at 1 bit per pixel, and quality, colour and the tables are
  // not consulted.
  if (Reads("BarcodeMode", "On")) {
    AppendSet(output, "RESOLUTION", "600", false);
    AppendSet(output, "BITSPERPIXEL", "1", false);
    AppendSet(output, "IMAGEADAPT", "ON", false);
    AppendJobAttr(output, "DRDM", "RASTER");
    // The same two imager types whose resolution tables hold a nonzero quality level; for the
    // others DDQM is left out in both paths.
    if (engine == "ZERO" || engine == "OrrinV2") AppendJobAttr(output, "DDQM", "STANDARD");
    return;
  }
  const auto table = JclResolutionTable(engine);
  if (table.empty()) return;
  // Both words are kept because they also decide IMAGEADAPT below, apart from the matched row.
  // Defaults are not allowed here, so an unreadable "ImageQuality" or "GuaranteePrint" gives 0 and
  // ends the method at the lookup.
  const std::uint16_t quality = QualityWord(false);
  const std::uint16_t guarantee = GuaranteeWord(false);
  // Order must follow the masks of the resolution tables, which differs from that of the screen
  // tables. Example for "WYRLED": standard quality, colour, halftone on and guarantee off give 1,
  // 1, 1, 2; the first row fits and sends 300 at 8 bits, IMAGEADAPT ON and DRDM WYRFAST, with no
  // DDQM.
  const std::uint16_t words[4] = {quality, ColorWord(false, 2), HalftoneWord(false), guarantee};
  const JclResolutionRow* row = FirstMatch(table, words);
  if (!row) return;
  if (row->resolution != 0) AppendSet(output, "RESOLUTION", std::to_string(row->resolution), false);
  if (row->bitsPerPixel != 0) AppendSet(output, "BITSPERPIXEL", std::to_string(row->bitsPerPixel), false);
  // "HighQuality" turns adaptation on whatever the guarantee says; for other qualities it is the
  // opposite of the guarantee. One of the three branches is bound to run, since a match is
  // impossible with a guarantee word of 0.
  if (quality == 2) AppendSet(output, "IMAGEADAPT", "ON", false);
  else if (guarantee == 1) AppendSet(output, "IMAGEADAPT", "OFF", false);
  else if (guarantee == 2) AppendSet(output, "IMAGEADAPT", "ON", false);
  // Row numbers are turned into text so that the ordinary keyword lookup can serve them too.
  static constexpr JclKeyword kModes[] = {{"1", "RASTER"}, {"2", "WYRFAST"}, {"4", "WYRQUALITY"}};
  static constexpr JclKeyword kQualities[] = {{"1", "STANDARD"}, {"2", "HIGHQUALITY"}};
  if (const char* mode = FindJclKeyword(kModes, std::to_string(row->mode))) AppendJobAttr(output, "DRDM", mode);
  // Level 0 has no entry, which is how the tables without quality levels avoid a DDQM line.
  if (const char* level = FindJclKeyword(kQualities, std::to_string(row->quality)))
    AppendJobAttr(output, "DDQM", level);
}

}  // namespace Qvpf
