/*
 * Chooses the picture id for the layout preview and the image-quality preview from the current
 * option values. The layout side spells the settings as a key of letters, or for booklets with
 * several pages as a number, and looks it up in tables that hand out ids by counting through the
 * combinations in a fixed order. The quality side joins option codes bit by bit and looks up the
 * sum. Key builders and table makers must therefore agree on letters and order, and a change in
 * the counting order moves the ids that follow. A combination without an entry gives 0.
 */
#include "ui/controls/preview_bitmaps.h"

#include <array>
#include <string_view>
#include <vector>

#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

// The 256 booklet keys take 40028 to 40283 and so end right before the two fold pictures. The 424
// keys for pages per sheet take 40300 to 40723.
constexpr int kFirstBookletName = 40028;
constexpr int kFirstNupName = 40300;
constexpr int kFirstPosterName = 21000;
constexpr int kFirstBookletNup = 14000;
constexpr int kBookletNupCount = 192;
constexpr int kFoldPicture = 40284;
constexpr int kFoldAndStaplePicture = 40285;

// Walks every combination of the letter sets, the last set varying fastest, and numbers the keys
// from `next`. `place` gives where each set's letter goes in the key (the nesting order is not the
// order of the letters in the key).
void AddCombinations(std::map<std::string, int>& table, const std::vector<std::vector<std::string>>& sets,
                     const std::vector<int>& place, int& next) {
  // Works like a counter with one wheel per set: at[i] is the letter now chosen from set i. No set
  // may be empty, because its first letter is read before any size is checked.
  std::vector<std::size_t> at(sets.size(), 0);
  for (;;) {
    std::vector<std::string> parts(sets.size());
    // The counting order and the spelling are separate: with place 0, 2, 1 the second set's letter
    // becomes the third part of the key.
    for (std::size_t i = 0; i < sets.size(); ++i) parts[place[i]] = sets[i][at[i]];
    std::string key;
    for (const auto& part : parts) key += part;
    // The number moves on even if the key is already there, in which case the first entry stays.
    table.emplace(std::move(key), next++);
    // Turns the last wheel and carries to the left whenever one has run through. A carry out of
    // the first set means that all combinations are done.
    std::size_t i = sets.size();
    while (i > 0 && ++at[i - 1] == sets[i - 1].size()) at[--i] = 0;
    if (i == 0) return;
  }
}

std::map<std::string, int> MakeNupBookletTable() {
  std::map<std::string, int> table;
  // The first keys are CBPLCNN with 40028, CBPLCNNB with 40029 and CBPLCNR with 40030.
  int next = kFirstBookletName;
  // Nesting: colour, orientation, finishing, bind edge, subsets, staple, rotation, outline suffix.
  AddCombinations(table,
                  {{"C", "M"}, {"P", "L"}, {"B", "H"}, {"L", "R"}, {"C", "S"}, {"N", "H"}, {"N", "R"}, {"", "B"}},
                  {0, 2, 1, 3, 4, 5, 6, 7}, next);
  next = kFirstNupName;
  for (const char* colour : {"C", "M"}) {
    for (const char* pages : {"1", "2", "4", "6", "8", "9", "A", "C"}) {
      const std::string_view n(pages);
      // A single page has no order or outline to choose, and two pages have only two orders.
      // NupKey has to keep to the same limits, or its key would not be found. For example, C4PCBN
      // is 40326: 4 ids for one page and 16 for two come first, then 6 within its group.
      const std::vector<std::string> orders = n == "1"   ? std::vector<std::string>{"N"}
                                              : n == "2" ? std::vector<std::string>{"N", "R"}
                                                         : std::vector<std::string>{"N", "C", "R", "Q"};
      const std::vector<std::string> outlines = n == "1" ? std::vector<std::string>{"N"} : std::vector<std::string>{"N", "B"};
      AddCombinations(table, {{colour}, {pages}, {"P", "L"}, orders, outlines, {"N", "R"}}, {0, 1, 2, 3, 4, 5}, next);
    }
  }
  return table;
}

std::map<std::string, int> MakePosterTable() {
  std::map<std::string, int> table;
  // Each pair of colour and orientation takes 20 ids, 16 for the first four tilings and 4 for the
  // last two, so the table runs from 21000 to 21079.
  int next = kFirstPosterName;
  for (const char* colour : {"CP", "MB"})
    for (const char* orientation : {"P", "L"}) {
      for (const char* tiles : {"2", "3", "4", "12"})
        AddCombinations(table, {{colour}, {orientation}, {tiles}, {"N", "C"}, {"N", "R"}}, {0, 1, 2, 3, 4}, next);
      // These two tilings have no entry with crop marks, so a key that asks for them finds
      // nothing.
      for (const char* tiles : {"13", "14"})
        AddCombinations(table, {{colour}, {orientation}, {tiles}, {"N"}, {"N", "R"}}, {0, 1, 2, 3, 4}, next);
    }
  return table;
}

std::array<int, kBookletNupCount> MakeBookletNupTable() {
  std::array<int, kBookletNupCount> table{};
  int next = kFirstBookletNup;
  for (int index = 0; index < kBookletNupCount; ++index) {
    // Picks indexes 12 to 23 and 36 to 47, which are 2Up with a vertical order. They get 0 and use
    // up no id, so index 24 has 14012 and index 48 has 14024.
    const bool twoUpVertical = index < 48 && ((index / 12) % 2 == 1);
    table[index] = twoUpVertical ? 0 : next++;
  }
  return table;
}

struct OptionCode {
  std::string_view option;
  int code;
};

// The code of an option among `table`'s; 0 for a feature that cannot be read or an option not listed.
template <std::size_t N>
int CodeOf(IDataMgr_UI* dataMgr, const char* feature, const OptionCode (&table)[N]) {
  std::string value;
  // Only S_OK counts as read; another success code gives 0 as well.
  if (!dataMgr || dataMgr->GetValue(feature, value) != S_OK) return 0;
  for (const auto& row : table)
    if (row.option == value) return row.code;
  return 0;
}

// One list serves several features, which works because no option name occurs twice. The codes of
// different features use separate bits and can be joined with OR: quality in bits 0 to 2, image
// type or colour correction in 3 to 5, graphics mode in 6, colour in 7 and adjustment in 8 and 9.
constexpr OptionCode kImageTypeCodes[] = {
    {"Gray", 0},          {"Auto", 128},           {"Standard", 0},        {"Photo", 8},
    {"Presentation", 16}, {"Web", 24},             {"CAD", 32},            {"POP", 40},
    {"HighSpeed", 1},     {"HighResolution", 2},   {"HighQuality", 3},     {"HalfSpeed", 4},
    {"General", 0},       {"Expert", 64},          {"Perceptual", 0},      {"Saturation", 8},
    {"RelativeColorimetric", 16},                  {"AbsoluteColorimetric", 24},
    {"Recommended", 0},   {"ICMAdjustment", 256},  {"CMSAdjustment", 512}, {"ComplementaryColorConversion", 768},
};

// One row per code base: the pictures of qualities 0-1, 2 and 3-4, for PostScript and for the others.
struct CodeRow {
  // A multiple of 8, which leaves the low three bits free for the quality.
  int base;
  std::array<int, 3> postScript;
  std::array<int, 3> other;
};

constexpr CodeRow kCodeRows[] = {
    {0, {59029, 59030, 59031}, {59029, 59030, 59031}},
    {128, {59026, 59027, 59028}, {59063, 59065, 59064}},
    {136, {59032, 59033, 59034}, {59066, 59068, 59067}},
    {144, {59035, 59036, 59037}, {59072, 59074, 59073}},
    {152, {59038, 59039, 59040}, {59078, 59080, 59079}},
    {160, {59041, 59042, 59043}, {59075, 59077, 59076}},
    {168, {59044, 59045, 59046}, {59069, 59071, 59070}},
    {192, {59038, 59039, 59040}, {59078, 59080, 59079}},
    {200, {59047, 59048, 59049}, {59047, 59048, 59049}},
    {208, {59032, 59033, 59034}, {59066, 59068, 59067}},
    {216, {59050, 59051, 59052}, {59050, 59051, 59052}},
};

// The adjustment modes drop the quality: one picture each.
constexpr std::pair<int, int> kAdjustmentCodes[] = {{384, 59054}, {640, 59053}, {896, 59055}};

std::map<int, int> MakeCodeTable(bool postScript) {
  std::map<int, int> table;
  // Quality 2 with base 136 gives code 138 and the middle picture: 59033 for PostScript, 59068 for
  // the others.
  constexpr int kColumnOfQuality[] = {0, 0, 1, 2, 2};
  for (const CodeRow& row : kCodeRows)
    for (int quality = 0; quality < 5; ++quality)
      table[row.base | quality] = (postScript ? row.postScript : row.other)[kColumnOfQuality[quality]];
  // The codes are the adjustment options' 256, 512 and 768, each with the colour bit 128 added.
  for (const auto& [code, id] : kAdjustmentCodes) table[code] = id;
  return table;
}

int Lookup(const std::map<std::string, int>& table, const std::string& key) {
  const auto it = table.find(key);
  return it == table.end() ? 0 : it->second;
}

}  // namespace

const std::map<std::string, int>& NupBookletNameTable() {
  // Built on the first call and unchanged afterwards, so the returned reference stays good for the
  // rest of the program.
  static const std::map<std::string, int> table = MakeNupBookletTable();
  return table;
}

const std::map<std::string, int>& PosterNameTable() {
  static const std::map<std::string, int> table = MakePosterTable();
  return table;
}

int BookletNupBitmapAt(int index) {
  static const std::array<int, kBookletNupCount> table = MakeBookletNupTable();
  // An index outside 0 to 191 gives 0, the same answer as an index without a picture.
  return index >= 0 && index < kBookletNupCount ? table[index] : 0;
}

int ImageTypeOptionCode(const std::string& option) {
  for (const auto& row : kImageTypeCodes)
    if (row.option == option) return row.code;
  return 0;
}

int ImageTypeBitmapOfCode(int code, bool postScript) {
  static const std::map<int, int> postScriptTable = MakeCodeTable(true);
  static const std::map<int, int> otherTable = MakeCodeTable(false);
  const auto& table = postScript ? postScriptTable : otherTable;
  const auto it = table.find(code);
  return it == table.end() ? 0 : it->second;
}

// ---- the layout preview

std::string CBitmapCtrl_NupBooklet::Value(const char* feature) {
  std::string value;
  // Clearing after a failed read makes sure that no partial text is taken for an option.
  if (!GetDataMgr() || GetDataMgr()->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

char CBitmapCtrl_NupBooklet::RotationLetter() {
  const std::string rotation = Value("ImageRotation");
  std::string orientation;
  // The orientation's read is checked on its own, since an empty text must not count as a match.
  // The letter is R when the rotation names the current orientation or is "All".
  const bool orientationRead = GetDataMgr() && GetDataMgr()->GetValue("Orientation", orientation) == S_OK;
  return (!rotation.empty() && orientationRead && rotation == orientation) || rotation == "All" ? 'R' : 'N';
}

// Spells colour, pages, orientation, order, outlines and rotation, in the order
// MakeNupBookletTable uses for these keys.
std::string CBitmapCtrl_NupBooklet::NupKey() {
  static constexpr std::pair<std::string_view, char> kPages[] = {{"None", '1'}, {"2Up", '2'}, {"4Up", '4'},
                                                                 {"6Up", '6'},  {"8Up", '8'}, {"9Up", '9'},
                                                                 {"16Up", 'A'}, {"32Up", 'C'}};
  std::string key(1, ColourLetter());
  const std::string multipleUp = Value("MultipleUp");
  // An option not listed adds no letter; the key is then one short and finds no picture.
  for (const auto& [option, letter] : kPages)
    if (option == multipleUp) key += letter;
  key += OrientationLetter();
  if (Is("MultipleUp", "None")) {
    // Order and outlines are fixed for a single page, whatever their settings say, because the
    // table has only N for both.
    key += "NN";
  } else {
    const std::string order = Value("ImageOrder");
    // Horizontal regular order and all orders not handled below stay N. For 2Up that includes the
    // vertical ones, which have no keys of their own.
    char orderLetter = 'N';
    if (order == "Converse_Horz") orderLetter = 'R';
    else if (!Is("MultipleUp", "2Up") && order == "Regular_Vert") orderLetter = 'C';
    else if (!Is("MultipleUp", "2Up") && order == "Converse_Vert") orderLetter = 'Q';
    key += orderLetter;
    key += Is("DrawOutlines", "On") ? 'B' : 'N';
  }
  key += RotationLetter();
  return key;
}

std::string CBitmapCtrl_NupBooklet::BookletKey() {
  std::string key(1, ColourLetter());
  // Finishing shows in two places: "Off" gives B here and N for the staple, "FoldAndStaple" gives
  // H in both, and other values give H and N.
  key += Is("BookletFinishing", "Off") ? 'B' : 'H';
  key += OrientationLetter();
  key += Is("BindEdge", "LeftTop") ? 'L' : 'R';
  key += Is("Divide", "NoSubsets") ? 'C' : 'S';
  key += Is("BookletFinishing", "FoldAndStaple") ? 'H' : 'N';
  key += RotationLetter();
  // Outlines are a suffix and not a fixed place, so the key has seven letters without them and
  // eight with them.
  if (Is("DrawOutlines", "On")) key += 'B';
  return key;
}

std::string CBitmapCtrl_NupBooklet::PosterKey() {
  static constexpr std::pair<std::string_view, std::string_view> kTiles[] = {
      {"1x2", "12"}, {"1x3", "13"}, {"1x4", "14"}, {"2x2", "2"}, {"3x3", "3"}};
  std::string key = Is("OutputColor", "Auto") ? "CP" : "MB";
  key += OrientationLetter();
  const std::string mode = Value("PosterMode");
  // A mode not in the list, or one that cannot be read, is drawn as tiling 4.
  std::string_view tiles = "4";
  for (const auto& [option, text] : kTiles)
    if (option == mode) tiles = text;
  key += tiles;
  key += Is("PosterCropMarks", "On") ? 'C' : 'N';
  key += RotationLetter();
  return key;
}

int CBitmapCtrl_NupBooklet::BookletIndex() {
  static constexpr OptionCode kMultipleUp[] = {{"2Up", 0}, {"4Up", 1}, {"6Up", 2}, {"8Up", 3}};
  static constexpr OptionCode kOrder[] = {
      {"Regular_Horz", 0}, {"Regular_Vert", 1}, {"Converse_Horz", 2}, {"Converse_Vert", 3}};
  static constexpr OptionCode kOrientation[] = {{"Portrait", 0}, {"Landscape", 1}};
  // "Fold" is 2 and "FoldAndStaple" 1: the pictures are numbered that way.
  static constexpr OptionCode kFinishing[] = {{"Off", 0}, {"Fold", 2}, {"FoldAndStaple", 1}};
  static constexpr OptionCode kOutlines[] = {{"Off", 0}, {"On", 1}};
  IDataMgr_UI* dataMgr = GetDataMgr();
  // Each factor is the number of combinations below it: 3 finishings by 2 outlines make 6, 2
  // orientations make 12, 4 orders make 48. 4Up, Converse_Horz, Landscape, Fold and outlines on
  // give 48 + 24 + 6 + 4 + 1 = 83, which is picture 14059. The highest index is 191, so the result
  // stays within the table.
  return 48 * CodeOf(dataMgr, "MultipleUp", kMultipleUp) + 12 * CodeOf(dataMgr, "ImageOrder", kOrder) +
         6 * CodeOf(dataMgr, "Orientation", kOrientation) + 2 * CodeOf(dataMgr, "BookletFinishing", kFinishing) +
         CodeOf(dataMgr, "DrawOutlines", kOutlines);
}

int CBitmapCtrl_NupBooklet::GetBitmapId() {
  if (Is("PageLayout", "None")) {
    // The fold pictures apply only while the booklet dialog is open with its layout off; with
    // other finishings the normal key decides.
    if (Is("IsOpenBookletCreationDialog", "True") && Is("BookletLayout", "Off")) {
      if (Is("BookletFinishing", "Fold")) return kFoldPicture;
      if (Is("BookletFinishing", "FoldAndStaple")) return kFoldAndStaplePicture;
    }
    return Lookup(NupBookletNameTable(), NupKey());
  }
  if (Is("PageLayout", "Booklet")) {
    // Only these four page counts have numbered booklet pictures. Other values go on to the
    // booklet's letter key.
    for (const char* pages : {"2Up", "4Up", "6Up", "8Up"})
      if (Is("MultipleUp", pages)) return BookletNupBitmapAt(BookletIndex());
    return Lookup(NupBookletNameTable(), BookletKey());
  }
  // Every remaining page layout is handled as a poster.
  return Lookup(PosterNameTable(), PosterKey());
}

// ---- the image-quality preview

int CBitmapCtrl_ImageTypePreview::Code(const char* feature) {
  std::string value;
  if (!GetDataMgr() || GetDataMgr()->GetValue(feature, value) != S_OK) return 0;
  return ImageTypeOptionCode(value);
}

// Joins the codes in the form MakeCodeTable uses, or gives -1 for a kind without preview, which
// includes a missing data manager. The minus one is needed because 0 is a valid code.
int CBitmapCtrl_ImageTypePreview::PreviewCode() {
  std::string kind;
  if (GetDataMgr()) GetDataMgr()->GetValue("PDLKind", kind);
  const bool postScript = kind == "PS";
  if (!postScript && kind != "QNT" && kind != "PCL") return -1;
  int code = Code("ImageQuality");
  // Gray, an unlisted colour option and an unreadable one all have code 0; the quality alone then
  // selects from the row with base 0.
  if (Code("OutputColor") == 0) return code;
  if (postScript) {
    // An adjustment replaces quality and image type, since its pictures exist once each:
    // ICMAdjustment gives 256 + 128 = 384 and picture 59054.
    if (const int adjustment = Code("ImageAdjustmentMode"); adjustment != 0) return adjustment | 128;
    return code | Code("ImageType") | 128;
  }
  // 192 is the colour bit with the graphics mode's 64. Expert with AbsoluteColorimetric and
  // quality 0 gives 24 + 192 = 216, picture 59050.
  if (Code("GraphicsMode") != 0) return code | Code("RGBColorCorrection") | 192;
  return code | Code("ImageType") | 128;
}

int CBitmapCtrl_ImageTypePreview::GetBitmapId() {
  const int code = PreviewCode();
  // Stops the -1 before the lookup and turns it into the usual answer for no picture.
  if (code < 0) return 0;
  return ImageTypeBitmapOfCode(code, IsFeatureValue("PDLKind", "PS"));
}

}  // namespace Qvpf
