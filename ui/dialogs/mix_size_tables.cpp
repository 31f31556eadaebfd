// The mixed-size previews' tables. The rules below make every table once; the resource library's
// pictures (samples/res/make_images.py) are drawn from the same rules, each showing its own id.
//
// Main preview, code -> id (770 rows). A code is the sum of the digits of FindMixSettingDigit: punch
// (bit 0), Z-fold (bit 2), bits 3-9 (Z-fold side, mixed page orientation, orientation, rotation,
// staple) and the size bit (10 small, 11 big). The rows run the punch digit, then the Z-fold digit,
// then the size bit (10 before 11) as outer loops and bits 3-9 ascending inside, skipping staple
// digit 3, which no option gives; ids count up from 55800. So 1024 -> 55800, 1032 -> 55801, 1056 ->
// 55804, 2048 -> 55896. Two rows follow: 4096 -> 56568 and 4097 -> 56569, the plain pages.
//
// Second sheet, code -> id (96 rows). A code is size (1 small, 2 big) + orientation (0x10 portrait,
// 0x20) + mixed page orientation (0x100, 0x200) + rotation (0x1000 off, 0x2000 portrait, 0x4000
// landscape, 0x8000 all) + fit (0x20000 off, 0x110000 on with "Pattern1", 0x210000 on otherwise).
// Sizes and orientations make four blocks of 16 ids: 27200 + 16 * (2 * big + landscape). Inside a
// block the id is 4 * r + c: without fit, r is the rotation (0-3) and c 1 for a landscape mixed page,
// 2 for a portrait one; with fit only whether the page turns counts, r = 2 * (pattern not "Pattern1")
// + (rotation not off), c 0 for landscape, 3 for portrait. So 0x111211 -> 27200, 0x21211 -> 27201,
// 0x21111 -> 27202, and 64 ids serve the 96 codes.
//
// Page-description preview (positions on its 154 x 143 canvas):
// - sheet tables by c1 (256 rows): the partner sheet 24400 + c1 at (70, 41); the current sheet
//   24900 + c1 at (89, 53); the extra image of a big sheet without Z-fold 24700 + c1 at (52, 39),
//   only for those 64 codes (Z-fold bit 7 clear, big bit 4 set), the others draw nothing;
// - fold (8 rows by c0), staple (12 by c3), punch (16 by c4) and the big Z-folded sheet (one row by
//   c2) are fixed rows;
// - the name map (105 names): the fold names "b" from 26113 at (23, 44) and "s" from 26177 at (63,
//   31); the 64 sheet names from "lA3lpr" share one id per group of four sizes, 24040 + 2 * group;
//   "lpu", "llu", "rll", "lpl" 26100-26103 at (52, 39); the 32 sheet names from "lA4p" 24140 + 2 *
//   group; "rl" 26180 at (104, 41). A sheet name stands at (70, 41) for a big size and (89, 53) for a
//   small one, except the sixteen from "lA3lpr" to "lL11ll" and from "lA3lp" to "lL11llr", at (96, -1).
#include "ui/dialogs/mix_size_tables.h"

#include <array>
#include <cstring>
#include <unordered_map>

namespace Qvpf {

namespace {

struct DigitRow {
  const char* feature;
  const char* option;
  int digit;
  int shift;
};

constexpr DigitRow kDigitRows[] = {
    {"PunchHoleInMenu", "None", 0, 0},         {"PunchHoleInMenu", "2Hole", 1, 0},
    {"PunchHoleInMenu", "3Hole", 1, 0},        {"PunchHoleInMenu", "4Hole", 1, 0},
    {"ZFoldHalfSheet", "Off", 0, 2},           {"ZFoldHalfSheet", "On", 1, 2},
    {"ZFoldHalfSheetOrientation", "LeftBind", 0, 3}, {"ZFoldHalfSheetOrientation", "RightBind", 1, 3},
    {"MixPageOrientation", "Portrait", 0, 4},  {"MixPageOrientation", "Landscape", 1, 4},
    {"Orientation", "Portrait", 0, 5},         {"Orientation", "Landscape", 1, 5},
    {"ImageRotation", "Off", 0, 6},            {"ImageRotation", "Portrait", 1, 6},
    {"ImageRotation", "Landscape", 2, 6},      {"ImageRotation", "All", 3, 6},
    {"StapleInMenu", "Off", 0, 8},             {"StapleInMenu", "Staple1", 1, 8},
    {"StapleInMenu", "Staple2", 2, 8},         {"StapleInMenu", "Staple4", 2, 8},
    {"PaperSize", "A4", 1, 10},                {"PaperSize", "B5", 1, 10},
    {"PaperSize", "Letter", 1, 10},            {"PaperSize", "16KAI", 1, 10},
    {"PaperSize", "16KAI_GCO", 1, 10},         {"PaperSize", "A3", 1, 11},
    {"PaperSize", "B4", 1, 11},                {"PaperSize", "Tabloid", 1, 11},
    {"PaperSize", "8KAI", 1, 11},              {"PaperSize", "8KAI_GCO", 1, 11},
};
static_assert(std::size(kDigitRows) == 30);

constexpr int kMixFirstBitmap = 55800;
constexpr int kMixInnerCodes = 96;  // bits 3-9 without staple digit 3

// The ten paper codes of the mixed-size pairs, with their short names.
struct PaperRow {
  const char* name;
  int code;
  const char* shortName;
};
constexpr PaperRow kPairPapers[] = {
    {"Letter", 1, "LT"}, {"Tabloid", 3, "L11"}, {"A3", 8, "A3"},     {"A4", 9, "A4"},
    {"B4", 12, "B4"},    {"B5", 13, "B5"},      {"8KAI", 257, "8K"}, {"16KAI", 258, "16K"},
    {"8KAI_GCO", 282, "8K"}, {"16KAI_GCO", 283, "16K"},
};
// The other listed papers, coded 300 upwards in this order.
constexpr const char* kOtherPapers[] = {
    "Kanban_S",   "Kanban",          "Kanban_L",   "Tag",        "Tag_L",          "A1",         "A2",
    "A5",         "A6",              "B6",         "DT_S_A3",    "SRA3",           "S_A4",       "A4_Cover",
    "4x6",        "5x7",             "Statement",  "Executive",  "8x10",           "846x124",    "Folio",
    "Legal",      "Letter_Cover",    "10x11",      "11x15",      "12x18",          "12x19",      "126x192",
    "13x18",      "13x19",           "Postcard",   "Postcard_Double", "JEnv_Kaku2", "JEnv_Chou3", "JEnv_Chou3_YOU",
    "Env_YOU2",   "Env_YOU3",        "Env_YOU4",   "Env_C4",     "Env_C5",         "Env_COM10",  "Env_DL",
    "Env_MONARCH", "LONG",           "LONG_A",     "LONG_Ax3",   "LONG_Ax4",       "LONG_B",     "LONG_Bx3",
    "LONG_Bx4",   "SpecifySize",
};
static_assert(std::size(kPairPapers) + std::size(kOtherPapers) == 61);
constexpr int kOtherPaperFirstCode = 300;

constexpr std::array<BitmapImageEntry, 8> kFoldRows = {{{24034, 32, 31, 3}, {24035, 40, 19, 3}, {24036, 32, 31, 3},
                                                        {24037, 40, 19, 3}, {24038, 32, 31, 3}, {24039, 40, 19, 3},
                                                        {24036, 32, 31, 3}, {24037, 40, 19, 3}}};
constexpr std::array<BitmapImageEntry, 12> kStapleRows = {{{0, 0, 0, 3}, {23806, 29, 28, 3}, {23805, 29, 42, 3},
                                                           {0, 0, 0, 3}, {23806, 37, 16, 3}, {23807, 51, 16, 3},
                                                           {0, 0, 0, 3}, {23806, 30, 29, 3}, {23805, 32, 42, 3},
                                                           {0, 0, 0, 3}, {23806, 38, 17, 3}, {23807, 51, 19, 3}}};
constexpr std::array<BitmapImageEntry, 16> kPunchRows = {
    {{0, 0, 0, 3},       {23823, 30, 53, 3}, {23827, 30, 36, 3}, {23825, 30, 36, 3},
     {0, 0, 0, 3},       {23828, 62, 17, 3}, {23832, 45, 17, 3}, {23830, 45, 17, 3},
     {0, 0, 0, 3},       {23823, 34, 53, 3}, {23827, 34, 36, 3}, {23825, 34, 36, 3},
     {0, 0, 0, 3},       {23828, 62, 21, 3}, {23832, 45, 21, 3}, {23830, 45, 21, 3}}};
constexpr BitmapImageEntry kBigZFoldRow = {24156, 52, 39, 3};

constexpr const char* kNames[] = {
    "lbp",     "rbl",     "lsl",     "lsp",     "lA3lpr",  "lB4lpr",  "l8Klpr",  "lL11lpr", "lA3ll",   "lB4ll",
    "l8Kll",   "lL11ll",  "lA4plr",  "lB5plr",  "l16Kplr", "lLTplr",  "lA4pp",   "lB5pp",   "l16Kpp",  "lLTpp",
    "lA3ppr",  "lB4ppr",  "l8Kppr",  "lL11ppr", "lA3plr",  "lB4plr",  "l8Kplr",  "lL11plr", "rA4lpr",  "rB5lpr",
    "r16Klpr", "rLTlpr",  "rA4llr",  "rB5llr",  "r16Kllr", "rLTllr",  "lA3lp",   "lB4lp",   "l8Klp",   "lL11lp",
    "lA3llr",  "lB4llr",  "l8Kllr",  "lL11llr", "lA4pl",   "lB5pl",   "l16Kpl",  "lLTpl",   "lA4ppr",  "lB5ppr",
    "l16Kppr", "lLTppr",  "lA3pp",   "lB4pp",   "l8Kpp",   "lL11pp",  "lA3pl",   "lB4pl",   "l8Kpl",   "lL11pl",
    "rA4lp",   "rB5lp",   "r16Klp",  "rLTlp",   "rA4ll",   "rB5ll",   "r16Kll",  "rLTll",   "lpu",     "llu",
    "rll",     "lpl",     "lA4p",    "lB5p",    "l16Kp",   "lLTp",    "lA4pr",   "lB5pr",   "l16Kpr",  "lLTpr",
    "lA4l",    "lB5l",    "l16Kl",   "lLTl",    "lA4lr",   "lB5lr",   "l16Klr",  "lLTlr",   "rA3l",    "rB4l",
    "r8Kl",    "rL11l",   "rA3lr",   "rB4lr",   "r8Klr",   "rL11lr",  "lA3p",    "lB4p",    "l8Kp",    "lL11p",
    "lA3pr",   "lB4pr",   "l8Kpr",   "lL11pr",  "rl",
};
static_assert(std::size(kNames) == 105);

// The name map's index ranges (see the file comment).
constexpr int kFirstSheetName = 4;
constexpr int kFoldBindNames = 68;   // "lpu" .. "lpl"
constexpr int kSecondSheetName = 72;  // "lA4p"
constexpr int kLastName = 104;       // "rl"

bool IsBigShortName(const std::string& name) {
  for (const char* big : {"A3", "B4", "8K", "L11"})
    if (name.compare(1, std::strlen(big), big) == 0) return true;
  return false;
}

BitmapImageEntry NamedEntry(int index) {
  const std::string name = kNames[index];
  if (index < kFirstSheetName) {
    const bool big = name[1] == 'b';
    const int first = big ? 26113 : 26177;
    int order = 0;
    for (int i = 0; i < index; ++i) order += (kNames[i][1] == name[1]);
    return big ? BitmapImageEntry{first + order, 23, 44, kMixImageFlags}
               : BitmapImageEntry{first + order, 63, 31, kMixImageFlags};
  }
  if (index == kLastName) return {26180, 104, 41, kMixImageFlags};
  if (index >= kFoldBindNames && index < kSecondSheetName)
    return {26100 + index - kFoldBindNames, 52, 39, kMixImageFlags};
  const int id = index < kFoldBindNames ? 24040 + 2 * ((index - kFirstSheetName) / 4)
                                        : 24140 + 2 * ((index - kSecondSheetName) / 4);
  const bool raised = (index >= 4 && index <= 11) || (index >= 36 && index <= 43);
  if (raised) return {id, 96, -1, kMixImageFlags};
  return IsBigShortName(name) ? BitmapImageEntry{id, 70, 41, kMixImageFlags}
                              : BitmapImageEntry{id, 89, 53, kMixImageFlags};
}

template <std::size_t N>
BitmapImageEntry Row(const std::array<BitmapImageEntry, N>& rows, int index) {
  if (index < 0 || index >= static_cast<int>(N)) return {0, 0, 0, kMixImageFlags};
  return rows[static_cast<std::size_t>(index)];
}

}  // namespace

bool FindMixSettingDigit(const std::string& feature, const std::string& option, int& digit, int& shift) {
  for (const DigitRow& row : kDigitRows)
    if (feature == row.feature && option == row.option) {
      digit = row.digit;
      shift = row.shift;
      return true;
    }
  return false;
}

const std::vector<std::string>& MixSettingFeatures() {
  static const std::vector<std::string> features = {"PunchHoleInMenu", "ZFoldHalfSheet", "ZFoldHalfSheetOrientation",
                                                    "MixPageOrientation", "Orientation", "ImageRotation",
                                                    "StapleInMenu", "PaperSize"};
  return features;
}

const std::vector<std::pair<int, int>>& MixBitmapCodeTable() {
  static const std::vector<std::pair<int, int>> table = [] {
    std::vector<std::pair<int, int>> rows;
    int id = kMixFirstBitmap;
    for (int punch = 0; punch < 2; ++punch)
      for (int zfold = 0; zfold < 2; ++zfold)
        for (const int size : {1 << 10, 1 << 11})
          for (int inner = 0; inner < kMixInnerCodes; ++inner) rows.emplace_back(punch | zfold << 2 | inner << 3 | size, id++);
    rows.emplace_back(4096, kMixPortraitBitmap);
    rows.emplace_back(4097, kMixLandscapeBitmap);
    return rows;
  }();
  return table;
}

const std::vector<std::pair<int, int>>& MixSecondSheetTable() {
  static const std::vector<std::pair<int, int>> table = [] {
    std::vector<std::pair<int, int>> rows;
    constexpr int kFits[] = {0x20000, 0x110000, 0x210000};
    for (const int fit : kFits)
      for (int rotation = 0; rotation < 4; ++rotation)
        for (int mix = 0; mix < 2; ++mix)
          for (int landscape = 0; landscape < 2; ++landscape)
            for (int big = 0; big < 2; ++big) {
              const int code = fit + (0x1000 << rotation) + 0x100 * (mix + 1) + 0x10 * (landscape + 1) + big + 1;
              const int block = 27200 + 16 * (2 * big + landscape);
              int r = rotation, c = mix ? 1 : 2;
              if (fit != 0x20000) {
                r = 2 * (fit == 0x210000) + (rotation != 0);
                c = mix ? 0 : 3;
              }
              rows.emplace_back(code, block + 4 * r + c);
            }
    return rows;
  }();
  return table;
}

int MixNameCode(const std::string& name, int fallback) {
  static const std::unordered_map<std::string, int> codes = [] {
    std::unordered_map<std::string, int> map = {{"Portrait", 1}, {"Landscape", 2}, {"On", 1},    {"Off", 0},
                                                {"Staple1", 1},  {"Staple2", 2},   {"Staple4", 2}, {"2Hole", 0},
                                                {"3Hole", 2},    {"4Hole", 1}};
    for (const PaperRow& paper : kPairPapers) map.emplace(paper.name, paper.code);
    int code = kOtherPaperFirstCode;
    for (const char* paper : kOtherPapers) map.emplace(paper, code++);
    return map;
  }();
  const auto it = codes.find(name);
  return it == codes.end() ? fallback : it->second;
}

int MixRotationCode(const std::string& option) {
  if (option == "Off") return 0;
  if (option == "Landscape") return 1;
  if (option == "Portrait") return 2;
  if (option == "All") return 3;
  return -1;
}

int MixPaperFamily(int paperCode) {
  switch (paperCode) {
    case 8: case 9: return 0;
    case 12: case 13: return 1;
    case 1: case 3: return 2;
    case 257: case 258: case 282: case 283: return 3;
    default: return -1;
  }
}

bool IsMixBigPaper(int paperCode) {
  switch (paperCode) {
    case 9: case 13: case 1: case 258: case 283: return false;
    default: return true;
  }
}

std::string MixShortSizeName(int paperCode) {
  for (const PaperRow& paper : kPairPapers)
    if (paper.code == paperCode) return paper.shortName;
  return {};
}

BitmapImageEntry MixFoldEntry(int c0) { return Row(kFoldRows, c0); }
BitmapImageEntry MixStapleEntry(int c3) { return Row(kStapleRows, c3); }
BitmapImageEntry MixPunchEntry(int c4) { return Row(kPunchRows, c4); }
BitmapImageEntry MixBigZFoldEntry(int c2) { return c2 == 0 ? kBigZFoldRow : BitmapImageEntry{0, 0, 0, kMixImageFlags}; }

BitmapImageEntry MixSheetEntry(MixSheetLayer layer, int c1) {
  if (c1 < 0 || c1 > 255) return {0, 0, 0, kMixImageFlags};
  switch (layer) {
    case MixSheetLayer::kPartner: return {24400 + c1, 70, 41, kMixImageFlags};
    case MixSheetLayer::kCurrent: return {24900 + c1, 89, 53, kMixImageFlags};
    case MixSheetLayer::kExtra: break;
  }
  const bool zfold = (c1 & 0x80) != 0, big = (c1 & 0x10) != 0;
  if (zfold || !big) return {0, 0, 0, kMixImageFlags};
  return {24700 + c1, 52, 39, kMixImageFlags};
}

const std::vector<std::pair<std::string, BitmapImageEntry>>& MixNameMap() {
  static const std::vector<std::pair<std::string, BitmapImageEntry>> map = [] {
    std::vector<std::pair<std::string, BitmapImageEntry>> rows;
    for (int i = 0; i < static_cast<int>(std::size(kNames)); ++i) rows.emplace_back(kNames[i], NamedEntry(i));
    return rows;
  }();
  return map;
}

bool FindMixNamedImage(const std::string& name, BitmapImageEntry& entry) {
  static const std::unordered_map<std::string, BitmapImageEntry> index = [] {
    std::unordered_map<std::string, BitmapImageEntry> byName;
    for (const auto& [name, image] : MixNameMap()) byName.emplace(name, image);
    return byName;
  }();
  const auto it = index.find(name);
  if (it == index.end()) return false;
  entry = it->second;
  return true;
}

}  // namespace Qvpf
