/*
 * Builds the tree that shows what a saved setting holds. Initialize gives a node its text, checks
 * that it should appear, collects its layout's items as records and has CFavNodeCreator make a
 * child for each; a child whose own Initialize fails is dropped. Leaf classes override
 * GetValueText to turn the stored text, read through env_->values, into what the user sees, and to
 * decide its mark. InsertTreeItem later carries marks up to the branches and expands them, and
 * AppendRecords lists the result. Nodes keep plain pointers to the environment and their parent,
 * so both must outlive them.
 */
#include "ui/dialogs/favorite_nodes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <exception>
#include <list>
#include <optional>
#include <vector>

#include "framework/description/dxd/pre_config_info.h"
#include "framework/description/support/os_helpers.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "platform/base/byte_order.h"
#include "platform/user/messages.h"
#include "ui/controls/tray_texts.h"
#include "ui/core/data/data_mgr.h"
#include "ui/dialogs/trimmer_square_fold.h"
#include "ui/docevents/jobdata/dorrik_loader.h"
#include "ui/specialpages/special_pages_list_info.h"
#include "ui/specialpages/summary/special_pages_stream_reader.h"
#include "ui/specialpages/units/length_unit.h"

namespace Qvpf {

namespace {

constexpr int kLayoutBitmap = 20;
constexpr int kLayoutClickBitmap = 21;
constexpr int kLayoutPropSheet = 3;

// The layout types that hold other items: tab, dialog, property sheet and page, menu, tree, node.
bool IsContainer(int type) { return (type >= 1 && type <= 4) || type == 24 || type == 27 || type == 28; }

// Widens each char by itself, which is right for ASCII alone; a UTF-8 sequence would be torn
// apart. The callers pass numbers they have formatted themselves.
std::u16string Ascii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// The whole text as a decimal integer, one leading '-' allowed; nothing for anything else.
std::optional<long long> ParseInteger(const std::string& text) {
  long long value = 0;
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  // from_chars stops at the first character it cannot use, so "12x" yields 12 with `at` short of
  // the end and is refused here. An empty text, a leading '+' or blank and a number too large for
  // long long are refused as well.
  if (text.empty() || error != std::errc() || at != end) return std::nullopt;
  return value;
}

// The length in micrometres as text with `decimals` decimals, in millimetres or (inches) inches.
std::u16string FormatLength(long long micrometres, int decimals, bool inches) {
  // The negation happens in unsigned arithmetic, so even the smallest long long has a magnitude;
  // negating the signed value would overflow.
  const unsigned long long magnitude = micrometres < 0 ? -static_cast<unsigned long long>(micrometres) : micrometres;
  // Beyond 32 bits the formatter's units overflow: such a value is no length a setting holds.
  if (magnitude > 0xFFFFFFFFull / 1000) return {};
  // The largest magnitude that gets here is 4294967 micrometres, just under 4.3 metres. The unit
  // class takes an unsigned value, so the sign is put in front afterwards.
  char out[CLengthUnit::kFormatSize] = {};
  CLengthUnit(static_cast<std::uint32_t>(magnitude), 0, '.').Format(out, decimals, inches ? 2 : 1);
  return (micrometres < 0 ? u"-" : u"") + Ascii(out);
}

bool IsIn(const std::string& feature, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* name) { return feature == name; });
}

// Lengths stored in tenths of a millimetre and shown with one decimal (inches two).
bool IsFineTenthLength(const std::string& feature) {
  if (IsIn(feature, {"LeftRightShift", "UpDownShift", "Margins_Left", "Margins_Right", "Margins_Top",
                     "Margins_Bottom", "TrimWidth", "TabMarginShiftValue"}))
    return true;
  // "MarginsEntry1_Left" to "MarginsEntry6_Bottom".
  if (feature.size() < 14 || feature.compare(0, 12, "MarginsEntry") != 0 || feature[12] < '1' || feature[12] > '6' ||
      feature[13] != '_')
    return false;
  // The size check above guarantees 14 characters, so substr cannot throw. "MarginsEntry3_Left"
  // leaves "Left" and is a length; "MarginsEntry3_PaperSize" leaves "PaperSize" and is not.
  const std::string side = feature.substr(14);
  return side == "Left" || side == "Right" || side == "Top" || side == "Bottom";
}

// The first "DefaultOption" of a feature; empty when none.
std::string DefaultOf(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::vector<std::string> values;
  if (!dataMgr || dataMgr->GetFeatureKeyword(feature, "DefaultOption", values) != S_OK || values.empty()) return {};
  return values.front();
}

std::string FirstKeyword(IDataMgr_UI* dataMgr, const std::string& feature, const char* keyword) {
  // No manager, a failed read and an empty list all look the same to the caller: an empty string,
  // which CollectChildItems takes as a keyword the feature does not have.
  std::vector<std::string> values;
  if (!dataMgr || dataMgr->GetFeatureKeyword(feature, keyword, values) != S_OK || values.empty()) return {};
  return values.front();
}

// A colour value 0 to 0xFFFFFF.
std::optional<std::uint32_t> ParseColour(const std::string& text) {
  const auto value = ParseInteger(text);
  // Three bytes, one for each colour component; a larger or negative number is refused whole and
  // not masked down to 24 bits.
  if (!value || *value < 0 || *value > 0xFFFFFF) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

// The fields of a stored LOGFONT the tree shows.
struct FontFields {
  // Kept with its sign as stored; the sign is dropped where the height is shown.
  std::int32_t height = 0;
  std::int32_t weight = 0;
  bool italic = false;
  std::optional<std::u16string> face;  // none without a terminator in its 32 units
};

// 28 bytes of fixed fields and a face name of 32 two-byte units: 28 + 64 = 92.
constexpr std::size_t kLogFontSize = 92;

std::optional<FontFields> ParseLogFont(const std::string& hex) {
  // Two hex digits for each byte, so exactly 184 characters. Checking this first means the decoded
  // data cannot outgrow the array.
  if (hex.size() != kLogFontSize * 2) return std::nullopt;
  std::array<BYTE, kLogFontSize> bytes{};
  DWORD size = kLogFontSize;
  // Each character must be a hex digit and the decoder must report all 92 bytes; otherwise the
  // whole font is refused and no half-filled fields get out.
  if (!std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }) ||
      HexToBytesA(hex, bytes.data(), &size) != S_OK || size != kLogFontSize)
    return std::nullopt;
  FontFields fields;
  fields.height = qv::LoadLE<std::int32_t>(&bytes[0]);
  fields.weight = qv::LoadLE<std::int32_t>(&bytes[16]);
  fields.italic = bytes[20] != 0;
  std::u16string face;
  // A zero in the first unit gives a face that is present but empty, while 32 units without a zero
  // leave the optional unset.
  for (std::size_t unit = 0; unit < 32; ++unit) {
    const char16_t c = qv::LoadLE<std::uint16_t>(&bytes[28 + unit * 2]);
    if (c == 0) {
      fields.face = face;
      break;
    }
    face += c;
  }
  return fields;
}

// The style's string id; 0 for a weight other than normal and bold.
UINT StyleStringId(const FontFields& font) {
  // Weight 0 is the "don't care" weight of a LOGFONT and counts as normal here. Weight 700 with
  // italic gives 20635; weight 600 gives 0, which the font node shows as an empty style.
  if (font.weight == 400 || font.weight == 0) return font.italic ? 20633 : 20632;
  if (font.weight == 700) return font.italic ? 20635 : 20634;
  return 0;
}

bool IsPaperSizeFeature(const std::string& feature) {
  return IsIn(feature, {"PaperSize", "OutputPaperSize", "BookletOutputPaperSize", "wmPreviewPaperSize", "SPPaperSize",
                        "SPPaperSize2nd"});
}

}  // namespace

// ---- numbers

std::u16string FormatFavoriteNumber(const std::string& feature, long long value, const std::string& units,
                                    IDataMgr_UI* dataMgr) {
  if (feature == "ScaleHorizontal" || feature == "ScaleVertical") {
    // The value is in hundredths: 12550 becomes "125.50" and -5 becomes "-0.05". The sign is
    // written separately because -5 / 100 is 0 and would lose it.
    const unsigned long long magnitude = value < 0 ? -static_cast<unsigned long long>(value) : value;
    char out[32];
    std::snprintf(out, sizeof out, "%s%llu%c%02llu", value < 0 ? "-" : "", magnitude / 100, '.', magnitude % 100);
    return Ascii(out);
  }
  // The feature's group decides how many decimals are shown and how many micrometres one stored
  // unit is worth. A CreepSize of 25 is 25 * 10 = 250 micrometres, shown with two decimals in
  // millimetres. A feature in none of the groups is no length and is returned as a plain integer.
  int tenthDecimals = -1;  // the millimetre decimals of a length; inches take one more
  long long micrometresPerUnit = 100;
  if (IsFineTenthLength(feature)) {
    tenthDecimals = 1;
  } else if (IsIn(feature, {"MarginShiftSide1", "MarginShiftSide2", "wmHorizontal", "wmVertical", "CenterMarginWidth",
                            "CreepMarginSize"})) {
    tenthDecimals = 0;
  } else if (IsIn(feature, {"NormalPaperCreepSize", "ThickPaperCreepSize", "CreepSize"})) {
    tenthDecimals = 2;
    micrometresPerUnit = 10;
  } else {
    return Ascii(std::to_string(value));
  }
  // A stored length past what a setting can hold shows nothing; checked before any conversion so a
  // hostile number cannot overflow.
  if (value > INT32_MAX || value < -INT32_MAX) return {};
  // The range check above makes the cast to int lossless, so it has to stay ahead of this line.
  if (feature == "TrimWidth") value = ConvertTrimWidth(static_cast<int>(value), dataMgr);
  const long long micrometres = value * micrometresPerUnit;
  // This one feature is shown in millimetres whatever units the entry holds.
  const bool alwaysMetric = feature == "TabMarginShiftValue";
  // A LeftRightShift of 125 is 12500 micrometres, "12.5" in millimetres; in inches it gets two
  // decimals. Any other units text, also an empty one from a failed read, gives an empty value.
  if (alwaysMetric || units == "Millimeter") return FormatLength(micrometres, tenthDecimals, false);
  if (units == "Inches") return FormatLength(micrometres, tenthDecimals + 1, true);
  return {};
}

// ---- the base node

CNodeItem_Favorite::CNodeItem_Favorite(FavNodeEnv* env, FavLayoutRecord record, const CNodeItem_Favorite* parent,
                                       int subItem, std::string captionLayout)
    : CNodeItem(env->context, env->dataMgr, env->owner, record.target.empty() ? record.item : record.target, env->tree,
                parent),
      env_(env),
      record_(std::move(record)),
      favParent_(parent),
      subItem_(subItem),
      captionLayout_(captionLayout.empty() ? GetLayoutName() : std::move(captionLayout)) {}

CNodeItem_Favorite::~CNodeItem_Favorite() = default;

// A node without a feature has nothing to look up and counts as available; a feature must be in
// the environment's set.
bool CNodeItem_Favorite::IsFeatureAvailable() {
  return record_.feature.empty() || env_->features.count(record_.feature) != 0;
}

// GetNodeText also sets the mark, so the call does more than fill the text. The two checks come
// before BuildChildren, so a hidden node does not walk its layout. The result tells the caller
// whether to keep the node: a setting stays without children, while a branch stays if a child
// survived or its class asks for it.
bool CNodeItem_Favorite::Initialize(CToolTip*) {
  std::u16string text;
  GetNodeText(text);
  SetNodeText(text);
  const bool hasFeature = !record_.feature.empty();
  if ((hasFeature && !IsFeatureAvailable()) || !IsShownForEntry()) return false;
  BuildChildren();
  return hasFeature || !favChildren_.empty() || KeepsWithoutChildren();
}

bool CNodeItem_Favorite::IsOnPath(const std::string& layout) const {
  for (const CNodeItem_Favorite* node = this; node; node = node->favParent_)
    if (node->GetLayoutName() == layout) return true;
  return false;
}

void CNodeItem_Favorite::AddFavoriteChild(std::unique_ptr<CNodeItem_Favorite> child) {
  // The pointer is taken before the move empties `child`. The node itself is handed to the base
  // class, and favChildren_ holds the same children under their own type, without owning them.
  favChildren_.push_back(child.get());
  AddChild(std::move(child));
}

void CNodeItem_Favorite::BuildChildren() {
  // The search starts at the parent because this node's own layout would match itself. If dialog A
  // opens B and B opens A again, the inner A gets no children, which ends the recursion.
  if (favParent_ && favParent_->IsOnPath(GetLayoutName())) return;
  std::vector<FavLayoutRecord> records;
  CollectChildItems(records);
  CFavNodeCreator creator(env_);
  for (const auto& record : records) {
    auto child = creator.CreateNode(record, this, 0);
    // The creator may return null, and a node that fails Initialize is destroyed at the end of
    // this pass, along with any children it had built.
    if (child && child->Initialize(nullptr)) AddFavoriteChild(std::move(child));
  }
}

void CNodeItem_Favorite::CollectChildItems(std::vector<FavLayoutRecord>& records) {
  IDataMgr_UI* dataMgr = env_->dataMgr;
  if (!dataMgr) return;
  const std::string& layout = GetLayoutName();
  std::list<std::string> items;
  bool sheet = false;
  try {
    // A property sheet lists its pages through EnumChildren, other layouts their items through
    // EnumLayout. If the listing fails, the records stay empty and the branch has no children.
    sheet = dataMgr->GetLayoutTypeID(layout) == kLayoutPropSheet;
    if (!(sheet ? dataMgr->EnumChildren(layout, items, false) : dataMgr->EnumLayout(layout, items, true))) return;
  } catch (const std::exception&) {
    return;  // a name the layout does not define
  }
  // These sets live for one layout, so a setting that also occurs under another branch gets a node
  // there as well.
  std::set<std::string> features, targets;
  bool scalingChecked = false;
  for (const std::string& item : items) {
    FavLayoutRecord record;
    record.item = item;
    try {
      record.typeId = dataMgr->GetLayoutTypeID(item);
      dataMgr->GetFeature(item, record.feature);
    } catch (const std::exception&) {
      // An undefined item costs just itself; the rest of the layout is still collected.
      continue;
    }
    if (sheet) {
      // A page is its own target, so the creator makes a branch for it and its layout name is the
      // page.
      record.target = item;
    } else if (!record.feature.empty()) {
      std::vector<std::string> action;
      // The keyword holds a verb and then a layout name. For "OpenDialog" and "OpenMenu" the name
      // becomes the target; with any other verb, or with no second value, the record stays a plain
      // setting.
      if (dataMgr->GetFeatureKeyword(record.feature, "*Action:", action) == S_OK && action.size() >= 2 &&
          (action[0] == "OpenDialog" || action[0] == "OpenMenu"))
        record.target = action[1];
    }
    // Bitmap items get no node even when they carry a feature or a target.
    if (record.typeId == kLayoutBitmap || record.typeId == kLayoutClickBitmap) continue;
    if (record.target.empty() && !record.feature.empty()) {
      const std::string& f = record.feature;
      std::string kind = FirstKeyword(dataMgr, f, "*OEMDataType:");
      // A setting that opens nothing needs a sign that it is stored: one of the three names, a GPD
      // or PPD keyword map, or a data type other than "NODATA" and "TEMPORARY". A feature with
      // "TEMPORARY" and no map is left out. A record with a target skips this test, as its node
      // stands for the layout behind it.
      const bool saved = f == "SeparatorLocations" || f == "MixPageSize" || f == "WarningDisplaying" ||
                         !FirstKeyword(dataMgr, f, "*GPDKeywordMap:").empty() ||
                         !FirstKeyword(dataMgr, f, "*PPDKeywordMap:").empty() ||
                         (!kind.empty() && kind != "NODATA" && kind != "TEMPORARY");
      if (!saved) continue;
    }
    // The first control in layout order wins, and its item is the one asked for a caption.
    // Containers are exempt, so they neither claim a feature or target nor lose their place to an
    // earlier control.
    if (!IsContainer(record.typeId)) {
      // One node per setting and per target, however many controls show it.
      if (!record.feature.empty() && !features.insert(record.feature).second) continue;
      if (!record.target.empty() && !targets.insert(record.target).second) continue;
    }
    if (record.feature == "IndependentScaling" && !scalingChecked) {
      scalingChecked = true;
      // The printer's configuration can hide this setting; it is looked up when the feature turns
      // up and not for each layout.
      if (!CPreConfigInfo(dataMgr->GetPrinterHandle()).IsDisplayShown("IndependentScaling")) continue;
    }
    records.push_back(std::move(record));
  }
}

void CNodeItem_Favorite::InsertTreeItem(HTREEITEM parent) {
  // The base call comes first because the expand message below needs this node's item to be in the
  // tree.
  CNodeItem::InsertTreeItem(parent);
  const bool anyMarked =
      std::any_of(favChildren_.begin(), favChildren_.end(), [](const CNodeItem_Favorite* c) { return c->IsMarked(); });
  if (!anyMarked) return;
  // A branch takes its mark from its children, so a marked leaf can be followed from the branches
  // above it. Branches without a marked child are left collapsed.
  SetMarked(true);
  if (HWND tree = GetTreeWindow(); tree && GetTreeItem())
    expanded_ = SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(GetTreeItem())) != 0;
}

void CNodeItem_Favorite::AppendRecords(int depth, std::vector<FavTreeRecord>& out) const {
  // The node goes ahead of its children, depth first, so the depths alone describe the tree: 0, 1,
  // 2, 1 is a root with two children, the first of which has one of its own.
  out.push_back({depth, marked_, expanded_, GetText()});
  for (const CNodeItem_Favorite* child : favChildren_) child->AppendRecords(depth + 1, out);
}

// ---- texts

std::u16string CNodeItem_Favorite::LayoutString(const std::string& layout, const char* attribute) {
  IDataMgr_UI* dataMgr = env_->dataMgr;
  std::u16string library, text;
  UINT id = 0;
  // An empty layout name, an attribute without a resource, a string that does not load and an
  // undefined layout all end in an empty text, which lets the callers try their next source.
  try {
    if (!dataMgr || layout.empty() || !dataMgr->GetResource(layout, attribute, library, id) ||
        !dataMgr->LoadStringFromDlls(library, id, text))
      return {};
  } catch (const std::exception&) {
    return {};
  }
  return StripAccelerator(FormatText(text));
}

std::u16string CNodeItem_Favorite::ResourceString(UINT id) {
  std::u16string text;
  if (!env_->dataMgr || !env_->dataMgr->GetResourceString(id, text)) return {};
  return StripAccelerator(text);
}

std::u16string CNodeItem_Favorite::Caption() {
  // The item's own "FavoriteName" is preferred, and the feature's display name is the fallback.
  // Both go through the same formatting and lose their accelerator mark.
  std::u16string caption = LayoutString(record_.item, "FavoriteName");
  if (caption.empty() && !record_.feature.empty() && env_->dataMgr &&
      env_->dataMgr->GetFeatureDisplayName(record_.feature, caption))
    caption = StripAccelerator(FormatText(caption));
  return caption;
}

std::u16string CNodeItem_Favorite::BranchCaption() {
  // captionLayout_ is the layout named by the target's "*FavoriteID:" when there is one, otherwise
  // the node's own. "FavoriteName" comes before the ordinary "Name".
  std::u16string caption = LayoutString(captionLayout_, "FavoriteName");
  return caption.empty() ? LayoutString(captionLayout_, "Name") : caption;
}

bool CNodeItem_Favorite::ReadValue(const std::string& feature, std::u16string& value, bool& usedDefault) {
  // Both outputs are set before the read, so a node without values reports an empty text that
  // counts as the default and stays unmarked.
  usedDefault = true;
  value.clear();
  return env_->values && env_->values->GetCurrentValue(feature, value, usedDefault);
}

std::string CNodeItem_Favorite::ReadNarrow(const std::string& feature, bool* usedDefault) {
  std::u16string value;
  bool byDefault = true;
  const bool read = ReadValue(feature, value, byDefault);
  if (usedDefault) *usedDefault = byDefault;
  // An unreadable value and an empty one give the same result. Tests such as != "Off" therefore
  // hold for both.
  return read ? WideToUtf8(value) : std::string();
}

std::u16string CNodeItem_Favorite::OptionName(const std::string& feature, const std::string& option) {
  std::u16string name;
  if (option.empty() || !env_->dataMgr || !env_->dataMgr->GetOptionDisplayName(feature, option, name)) return {};
  return StripAccelerator(name);
}

// False tells GetNodeText that this node is a branch, captioned without a value. Leaf classes
// return true even when their value is empty, so the caption still appears.
bool CNodeItem_Favorite::GetValueText(std::u16string&, bool&) { return false; }

void CNodeItem_Favorite::GetNodeText(std::u16string& text) {
  std::u16string value;
  bool marked = false;
  if (!GetValueText(value, marked)) {
    // A setting's own branch (colour, font) is captioned as its leaves would be.
    text = record_.feature.empty() ? BranchCaption() : Caption();
    return;
  }
  SetMarked(marked);
  const std::u16string caption = LeafCaption();
  // A marked leaf reads "*Caption : value", an unmarked one "Caption : value". Without a caption
  // the whole text stays empty and no bare value is shown.
  text = caption.empty() ? std::u16string() : (marked ? u"*" : u"") + caption + u" : " + value;
}

// ---- leaves

bool CNodeItem_Favorite_PickOne::GetValueText(std::u16string& value, bool& marked) {
  bool usedDefault = true;
  const std::string option = ReadNarrow(Record().feature, &usedDefault);
  marked = !usedDefault;
  value = OptionName(Record().feature, option);
  // For the paper-size features the option name "unknown" is shown as blank; for other features it
  // stays as it is.
  if (IsPaperSizeFeature(Record().feature) && value == u"unknown") value.clear();
  return true;
}

std::u16string CNodeItem_Favorite_Number::LeafCaption() {
  std::u16string caption = Caption();
  // Takes the range and unit placeholders out of a label meant for an edit field. "Shift [0 - %s]
  // %s" first loses both "%s", then the bracket, and after trimming "Shift" is left.
  for (std::size_t at; (at = caption.find(u"%s")) != std::u16string::npos;) caption.erase(at, 2);
  for (std::size_t open; (open = caption.find(u'[')) != std::u16string::npos;) {
    const std::size_t close = caption.find(u']', open);
    // A bracket that is not closed cuts the caption from there to its end, so each pass removes a
    // '[' and the loop ends.
    caption.erase(open, close == std::u16string::npos ? std::u16string::npos : close - open + 1);
  }
  // The blanks that stood around what was taken out.
  const std::size_t first = caption.find_first_not_of(u' ');
  if (first == std::u16string::npos) return {};
  return caption.substr(first, caption.find_last_not_of(u' ') - first + 1);
}

bool CNodeItem_Favorite_Number::GetValueText(std::u16string& value, bool& marked) {
  bool usedDefault = true;
  const auto number = ParseInteger(ReadNarrow(Record().feature, &usedDefault));
  marked = !usedDefault;
  // The units come from the same values as the number itself. Text that is no integer shows an
  // empty value, but the mark still tells whether the entry holds something of its own.
  value = number ? FormatFavoriteNumber(Record().feature, *number, ReadNarrow("Units"), Env()->dataMgr) : u"";
  return true;
}

bool CNodeItem_Favorite_Text::GetValueText(std::u16string& value, bool& marked) {
  bool usedDefault = true;
  // The return value needs no check: a failed read leaves the value empty and usedDefault true.
  ReadValue(Record().feature, value, usedDefault);
  marked = !usedDefault;
  // A password never shows, only how long it is.
  if (FirstKeyword(Env()->dataMgr, Record().feature, "*Security:") == "Encrypt") value.assign(value.size(), u'*');
  return true;
}

// Sub-items 1, 2 and 3 are red, green and blue; GetValueText derives the byte's position from that
// number, so the two must stay in step.
void CNodeItem_Favorite_Color::BuildChildren() { AddSubItems<CNodeItem_Favorite_Color>({1, 2, 3}); }

std::u16string CNodeItem_Favorite_Color::LeafCaption() {
  static constexpr const char16_t* kComponents[] = {u"R", u"G", u"B"};
  return SubItem() >= 1 && SubItem() <= 3 ? kComponents[SubItem() - 1] : Caption();
}

bool CNodeItem_Favorite_Color::GetValueText(std::u16string& value, bool& marked) {
  // Sub-item 0 is the branch over the three components and has no value of its own.
  if (SubItem() == 0) return false;
  bool usedDefault = true;
  const auto colour = ParseColour(ReadNarrow(Record().feature, &usedDefault));
  const auto fallback = ParseColour(DefaultOf(Env()->dataMgr, Record().feature)).value_or(0);
  // The lowest byte is red. A stored 16711680, which is 0xFF0000, shows 0 for R, 0 for G and,
  // shifted by 16, 255 for B.
  const int shift = (SubItem() - 1) * 8;
  marked = false;
  value.clear();
  if (colour) {
    const unsigned component = (*colour >> shift) & 0xFF;
    value = Ascii(std::to_string(component));
    // Each component is compared by itself: against a default of 0, a saved 255 marks R and leaves
    // G and B unmarked. A default that cannot be read counts as 0.
    marked = !usedDefault && component != ((fallback >> shift) & 0xFF);
  }
  return true;
}

// Shown as face, style, height. The numbers are not the display order: they choose the caption
// string, 20628 plus the number, and the case in GetValueText.
void CNodeItem_Favorite_Font::BuildChildren() { AddSubItems<CNodeItem_Favorite_Font>({1, 3, 2}); }

std::u16string CNodeItem_Favorite_Font::LeafCaption() {
  // Face, height and style, by sub-item.
  return SubItem() >= 1 && SubItem() <= 3 ? ResourceString(20628 + static_cast<UINT>(SubItem())) : Caption();
}

bool CNodeItem_Favorite_Font::GetValueText(std::u16string& value, bool& marked) {
  if (SubItem() == 0) return false;
  const auto font = ParseLogFont(ReadNarrow(Record().feature));
  const auto fallback = ParseLogFont(DefaultOf(Env()->dataMgr, Record().feature));
  // One conversion serves both the saved font and the default, so they are compared as the user
  // would read them; heights of -12 and 12 do not count as different.
  const auto text = [this](const std::optional<FontFields>& f) -> std::u16string {
    if (!f) return {};
    switch (SubItem()) {
      case 1: return f->face.value_or(u"");
      // Widened before the negation, because the smallest 32-bit height has no positive
      // counterpart in 32 bits.
      case 2: return Ascii(std::to_string(f->height < 0 ? -static_cast<long long>(f->height) : f->height));
      default: return StyleStringId(*f) ? ResourceString(StyleStringId(*f)) : u"";
    }
  };
  value = text(font);
  // A font that cannot be read is left unmarked. One that can be read while the default cannot is
  // marked, as there is nothing to compare it with.
  marked = font && (!fallback || value != text(fallback));
  return true;
}

bool CNodeItem_Favorite_DelayedPrintTime::GetValueText(std::u16string& value, bool& marked) {
  bool usedDefault = true;
  const auto time = ParseInteger(ReadNarrow(Record().feature, &usedDefault));
  marked = !usedDefault;
  value.clear();
  if (time) {
    char out[16];
    // Two numbers packed in one: bits 8 to 15 stand before the colon, bits 0 to 7 after it. A
    // stored 3614 is 14 * 256 + 30 and shows as "14:30".
    std::snprintf(out, sizeof out, "%d:%d", static_cast<int>((*time >> 8) & 0xFF), static_cast<int>(*time & 0xFF));
    value = Ascii(out);
  }
  return true;
}

bool CNodeItem_Favorite_SeparatorLocations::GetValueText(std::u16string& value, bool& marked) {
  value.clear();
  // The value is put together from 20 features, "SeparatorLocation01" to "SeparatorLocation20".
  // Zero and unreadable locations are skipped, so 10, 0 and 25 give "10,25".
  for (int index = 1; index <= 20; ++index) {
    char feature[32];
    std::snprintf(feature, sizeof feature, "SeparatorLocation%02d", index);
    const auto location = ParseInteger(ReadNarrow(feature));
    if (!location || *location == 0) continue;
    if (!value.empty()) value += u",";
    value += Ascii(std::to_string(*location));
  }
  // The mark follows the list itself and not the default flags of the single features: one
  // location is enough to set it.
  marked = !value.empty();
  return true;
}

void CNodeItem_Favorite_SpecialPages::BuildChildren() {
  // The children are of this same class and pass through Initialize too; returning here for them
  // stops the recursion after one level.
  if (SubItem() != 0) return;
  std::u16string hex;
  bool usedDefault = true;
  if (!ReadValue("SpecialPagesSummary", hex, usedDefault) || hex.empty()) return;
  // The value has a fixed size: a longer stored text is damaged, and never sizes an allocation.
  if (hex.size() > 2 * kSpecialPagesSummarySize) return;
  const std::string narrow = WideToUtf8(hex);
  // One byte more than the digit pairs need, so the buffer has at least one element even for a
  // single digit. `size` carries the capacity in and comes back as the length given to
  // LoadFromBuffer.
  std::vector<BYTE> bytes(narrow.size() / 2 + 1);
  DWORD size = static_cast<DWORD>(bytes.size());
  if (HexToBytesA(narrow, bytes.data(), &size) != S_OK) return;
  // A value that does not decode leaves the list empty: the branch then stands alone.
  CSP_ListViewDisplayInfo list;
  try {
    list.LoadFromBuffer(Env()->dataMgr, bytes.data(), size);
  } catch (const std::exception&) {
    return;
  }
  int index = 0;
  for (const auto& element : list.Elements()) {
    if (!element) continue;
    IDataMgr_UI* dataMgr = Env()->dataMgr;
    // The text is made here, while the list exists, and given to the child. Its parts are joined
    // with " : ", and an empty page or summary text leaves no separator behind.
    std::u16string text = element->GetKindText(dataMgr);
    for (const std::u16string& part : {element->GetPageText(dataMgr), element->GetSummaryText(dataMgr)})
      if (!part.empty()) text += u" : " + part;
    // Children are numbered from 1 because 0 means the branch, and an empty element uses up no
    // number.
    auto child = std::make_unique<CNodeItem_Favorite_SpecialPages>(Env(), Record(), this, ++index, std::move(text));
    if (child->Initialize(nullptr)) AddFavoriteChild(std::move(child));
  }
}

void CNodeItem_Favorite_SpecialPages::GetNodeText(std::u16string& text) {
  if (SubItem() == 0) {
    text = BranchCaption();
    return;
  }
  // Every element the entry lists is its own setting.
  SetMarked(true);
  text = u"*" + elementText_;
}

bool CNodeItem_Favorite_MixPageSize::GetValueText(std::u16string& value, bool& marked) {
  bool usedDefault = true;
  // Both the value and the mark come from "PaperSize": the setting shows the size that is paired
  // with the chosen paper. A paper without a partner gives an empty value.
  const std::string paper = ReadNarrow("PaperSize", &usedDefault);
  marked = !usedDefault;
  std::string partner;
  value = GetMixedSizePartnerPaper(paper, partner) ? OptionName("PaperSize", partner) : u"";
  return true;
}

bool CNodeItem_Favorite_MarginsEntry::IsShownForEntry() {
  // All three must hold for the node to appear. "Off" and "NotDefined" have to be stated outright:
  // a setting that cannot be read comes back empty and does not hide the node.
  return ReadNarrow("SpecifyMargins") != "Off" && ReadNarrow("SpecifyMarginsPaperSize") != "Off" &&
         ReadNarrow(Record().feature) != "NotDefined";
}

bool CNodeItem_Favorite_MarginsEntry::GetValueText(std::u16string& value, bool& marked) {
  bool usedDefault = true;
  const std::string option = ReadNarrow(Record().feature, &usedDefault);
  marked = !usedDefault;
  value = OptionName(Record().feature, option);
  if (value == u"unknown") value.clear();
  return true;
}

bool CNodeItem_Favorite_MarginsEntryOtherSize::IsShownForEntry() { return ReadNarrow("SpecifyMargins") != "Off"; }

void CNodeItem_Favorite_MarginsEntryOtherSize::GetNodeText(std::u16string& text) {
  // With margins per paper size these are the margins of the sizes no entry names.
  if (ReadNarrow("SpecifyMarginsPaperSize") == "On" && Env()->dataMgr &&
      Env()->dataMgr->GetFeatureDisplayName("MarginsEntry_OtherSize", text)) {
    text = StripAccelerator(FormatText(text));
    return;
  }
  text = BranchCaption();
}

bool CNodeItem_Favorite_ProfileName::GetValueText(std::u16string& value, bool& marked) {
  bool usedDefault = true;
  const std::string option = ReadNarrow(Record().feature, &usedDefault);
  marked = !usedDefault;
  // "FileName" says that the profile is named in a second feature, so its text is shown in place
  // of the option's name. The mark still follows the option, which is why the second read's flag
  // is ignored.
  if (option == "FileName") {
    bool unused = true;
    ReadValue(Record().feature == "ProfileMonitor" ? "MonitorICCSetting" : "InputImageICCSetting", value, unused);
  } else {
    value = OptionName(Record().feature, option);
  }
  return true;
}

bool CNodeItem_Favorite_ImageOrder::GetValueText(std::u16string& value, bool& marked) {
  bool usedDefault = true;
  const std::string option = ReadNarrow(Record().feature, &usedDefault);
  marked = !usedDefault;
  // With two pages on a sheet these two orders have texts of their own, 13423 and 13424. Other
  // combinations use the option's ordinary name, and the mark is the same either way.
  if (ReadNarrow("MultipleUp") == "2Up" && (option == "Regular_Horz" || option == "Converse_Horz"))
    value = ResourceString(option == "Regular_Horz" ? 13423 : 13424);
  else
    value = OptionName(Record().feature, option);
  return true;
}

bool CNodeItem_Favorite_HFFont::GetValueText(std::u16string& value, bool& marked) {
  bool usedDefault = true;
  ReadValue(Record().feature, value, usedDefault);
  const std::u16string none = ResourceString(20540);
  if (value.empty()) value = none;
  // An empty font shows the "none" string and stays unmarked even when the entry stores it; the
  // same goes for a stored text equal to that string.
  marked = !usedDefault && value != none;
  return true;
}

// ---- which node a record makes


namespace {

template <class Node>
std::unique_ptr<CNodeItem_Favorite> Make(FavNodeEnv* env, const FavLayoutRecord& record,
                                         const CNodeItem_Favorite* parent, int subItem = 0) {
  return std::make_unique<Node>(env, record, parent, subItem);
}

bool IsMarginsEntryPaperSize(const std::string& feature) {
  return feature.size() == 23 && feature.compare(0, 12, "MarginsEntry") == 0 && feature[12] >= '1' &&
         feature[12] <= '6' && feature.compare(13, 10, "_PaperSize") == 0;
}

}  // namespace

bool CFavNodeCreator::NoWatermarkChosen() {
  std::u16string name;
  bool usedDefault = true;
  return !env_->values || !env_->values->GetCurrentValue("wmName", name, usedDefault) || name.empty();
}

std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateNode(const FavLayoutRecord& record,
                                                                const CNodeItem_Favorite* parent, int subItem) {
  // The saved-settings dialogs would show the tree inside itself.
  for (const char* dialog : {"DLG_D018_SaveSetting", "DLG_D019_LoadSetting", "DLG_D048_EditSetting",
                             "DLG_D058_SaveSetting"})
    if (record.target == dialog) return nullptr;
  if (record.item == "CMB_T003_SelectFavoriteName" || record.item == "TXT_T016_OutputBin") return nullptr;
  if ((record.target == "MN_SelectWatermark" || record.item == "ND_T014_OpenEditWatermark") && NoWatermarkChosen())
    return nullptr;
  if (record.item == "ND_T007_UseTallyglass_Favorite" && record.feature == "UseTallyglass" && !IsDorrikAvailable())
    return nullptr;
  if (record.item == "ND_T007_CheckBufferSize_Favorite" && record.feature == "CheckBufferSize" && IsOsVistaOrLater())
    return nullptr;
  // A null from the special step means that no class of its own applies, and the generic step then
  // always supplies a node.
  auto node = CreateSpecialNode(record, parent, subItem);
  return node ? std::move(node) : CreateGenericNode(record, parent);
}

std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateSpecialNode(const FavLayoutRecord& record,
                                                                       const CNodeItem_Favorite* parent, int subItem) {
  const std::string& feature = record.feature;
  if (feature == "wmColor") return Make<CNodeItem_Favorite_Color>(env_, record, parent, subItem);
  if (feature == "wmLogfont") return Make<CNodeItem_Favorite_Font>(env_, record, parent, subItem);
  if (feature == "DelayedPrintTime") return Make<CNodeItem_Favorite_DelayedPrintTime>(env_, record, parent);
  if (feature == "SeparatorLocations") return Make<CNodeItem_Favorite_SeparatorLocations>(env_, record, parent);
  if (feature == "OutputPaperSize") return Make<CNodeItem_Favorite_PickOne>(env_, record, parent);
  if (record.target == "TAB_T010_SpecialPages" || record.target == "DLG_D045_SpecialPages")
    return std::make_unique<CNodeItem_Favorite_SpecialPages>(env_, record, parent, subItem);
  if (feature == "MixPageSize") return Make<CNodeItem_Favorite_MixPageSize>(env_, record, parent);
  if (IsMarginsEntryPaperSize(feature)) return Make<CNodeItem_Favorite_MarginsEntry>(env_, record, parent);
  if (record.item == "ND_D071_Margins_PaperSize")
    return Make<CNodeItem_Favorite_MarginsEntryOtherSize>(env_, record, parent);
  if (feature == "ProfileInputImage" || feature == "ProfileMonitor")
    return Make<CNodeItem_Favorite_ProfileName>(env_, record, parent);
  if (feature == "ImageOrder") return Make<CNodeItem_Favorite_ImageOrder>(env_, record, parent);
  if (feature == "HFFont") return Make<CNodeItem_Favorite_HFFont>(env_, record, parent);
  return nullptr;
}

std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateGenericNode(const FavLayoutRecord& record,
                                                                       const CNodeItem_Favorite* parent) {
  if (!record.target.empty()) {
    std::string named;
    try {
      if (env_->dataMgr) named = env_->dataMgr->GetLayoutAttrID("*FavoriteID:", record.target);
    } catch (const std::exception&) {
      named.clear();  // a target the layout does not define: its node finds no children
    }
    FavLayoutRecord branch = record;
    // With the feature gone, Initialize treats the node as a plain branch: it takes the layout's
    // caption and is dropped when no child survives, unless its class keeps it.
    branch.feature.clear();  // the branch stands for the target, not for the control that opens it
    return std::make_unique<CNodeItem_Favorite>(env_, std::move(branch), parent, 0, named);
  }
  if (record.feature.empty()) return Make<CNodeItem_Favorite>(env_, record, parent);
  std::vector<std::string> input;
  const bool typed = env_->dataMgr && env_->dataMgr->GetFeatureKeyword(record.feature, "*InputType:", input) == S_OK &&
                     !input.empty();
  if (typed && input.front() == "Integer") return Make<CNodeItem_Favorite_Number>(env_, record, parent);
  if (typed && input.front() == "PickOne") return Make<CNodeItem_Favorite_PickOne>(env_, record, parent);
  return Make<CNodeItem_Favorite_Text>(env_, record, parent);
}

}  // namespace Qvpf
