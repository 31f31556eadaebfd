/*
 * Reads the administrator's settings from one section of an INI file into a heap record, and later
 * answers which value a device attribute must take. Reading walks fixed name tables, so lines with
 * unknown names are ignored, and puts each match in front of the earlier ones, which gives later
 * table rows priority. A lookup tries the switches that are on, then the feature entries, and
 * finally translates the configured number into the attribute's own value. The record comes from
 * ReadRenderPreConfig, is only read by the lookups and must be released with FreeRenderPreConfig.
 */
#include "render/plugin/support/render_pre_config.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/memory.h"
#include "platform/kernel/find_file.h"
#include "platform/kernel/profile.h"
#include "render/plugin/support/ddi_trace_log.h"

namespace {

// The name is the stem of an INI line, which ReadSection completes with ".enforced=", ".default="
// or ".display=". A key also needs a row in Translations, or its value is never handed out.
struct FeatureRow {
  const char16_t* name;
  WORD key;
};

// Read column by column as the administrators' documentation lists it: the left column, then the
// right one. "Option_Punch" (left) and "Option_Finisher" (right) both preset 4359; the later row
// wins, so with both lines present the finisher's value is taken.
constexpr FeatureRow kFeatures[] = {
    {u"Special1", 5153},
    {u"ColorMode", 270},
    {u"JobType", 334},
    {u"duplex", 16},
    {u"banner", 332},
    {u"BannerSheet", 458},
    {u"staple", 320},
    {u"punch", 341},
    {u"fonttype", 1335},
    {u"font_subst", 292},
    {u"AccountMode", 5163},
    {u"popup_admin", 5164},
    {u"popup_user", 5165},
    {u"Option_HiCapacityTray", 4362},
    {u"Option_SideTray", 4108},
    {u"Option_FoldedPaperTray", 4121},
    {u"Option_BookletTray", 4122},
    {u"Option_TrimmerSquareFold", 4143},
    {u"Option_Punch", 4359},
    {u"Option_Interposer", 4110},
    {u"Punch_Hole", 4363},
    {u"Option_Duplex", 4103},
    {u"Option_OCT", 4098},
    {u"Option_HardDisk", 4099},
    {u"Option_MemorySelect", 4355},
    {u"Option_FaxKit", 4125},
    {u"Paper_Setting", 4356},
    {u"Paper_Switch_8K16K", 4358},
    {u"Option_Glossy", 4127},
    {u"Option_Exit2", 4126},
    {u"Option_PBExp", 4113},
    {u"Option_InTray", 4357},
    {u"Option_Finisher", 4359},
    {u"Option_HCS", 4368},
    {u"Option_FaxCardType", 4369},
    {u"Option_GBCPuncher", 4144},
    {u"Option_SIPFax", 4142},
};
static_assert(std::size(kFeatures) == 37);

struct SpecialRow {
  const char16_t* name;
  WORD id;
};
constexpr SpecialRow kSpecials[] = {{u"USE_SPECIAL1", 0},      {u"MONOCOLOR_PRINT", 1},    {u"SECURE_PRINT", 2},
                                    {u"BANNER_PRINT", 3},      {u"DUPLEX_PRINT_LONG", 4}, {u"DUPLEX_PRINT_SHORT", 5},
                                    {u"LOG", 999}};

struct Preset {
  WORD key;
  DWORD value;
  WORD flags;
};
// Only the first `count` presets are valid; an unused slot is zero and must not be matched.
struct SpecialPresets {
  WORD id;
  Preset presets[2];
  int count;
};
// The last number combines the header's flags: 18 is enforced plus shown, 10 enforced plus dimmed,
// 2 enforced alone and 1 a default. The values are configured ones that still pass through
// Translations, so DUPLEX_PRINT_LONG gives key 16 the value 1, which becomes 2. The row for 999
// has no flags and so imposes nothing.
constexpr SpecialPresets kSpecialPresets[] = {
    {0, {{5153, 1, 18}}, 1},
    {1, {{270, 1, 10}, {4129, 0, 2}}, 2},
    {2, {{334, 1, 10}, {4099, 1, 2}}, 2},
    {3, {{458, 1, 10}}, 1},
    {4, {{16, 1, 10}, {4103, 1, 1}}, 2},
    {5, {{16, 2, 10}, {4103, 1, 1}}, 2},
    {999, {{0, 0, 0}}, 1},
};

struct ValueWord {
  const char16_t* word;
  DWORD value;
};
// One list serves all features, so a word is not tied to the feature it seems made for: "gray" on
// a staple line also reads as 1.
constexpr ValueWord kValueWords[] = {
    {u"on", 1},           {u"off", 0},           {u"true", 1},           {u"false", 0},
    {u"auto_color", 0},   {u"gray", 1},          {u"color", 2},          {u"hide", 0},
    {u"dimout", 1},       {u"show", 2},          {u"normal_print", 0},   {u"secure_print", 1},
    {u"sample_print", 2}, {u"box_print", 3},     {u"delay_print", 4},    {u"hole2", 0},
    {u"hole3", 1},        {u"ab13in_series", 0}, {u"ab_series", 1},      {u"ab8k16k_series", 2},
    {u"ab13in14in_series", 3}, {u"inch_series", 4}, {u"trad", 0},        {u"simp", 1},
    {u"option0", 0},      {u"option1", 1},       {u"option2", 2},        {u"option3", 3},
    {u"option4", 4},      {u"option5", 5},       {u"option6", 6},        {u"option7", 7},
    {u"option8", 8},      {u"option9", 9},       {u"LightFinisher", 1},  {u"FinisherA", 10},
    {u"FinisherB", 2},    {u"FinisherC", 3},     {u"FinisherD", 4},      {u"FinisherC_Booklet", 5},
    {u"FinisherD_CZFold", 6}, {u"FinisherSB", 7}, {u"None", 0},          {u"FaxMini", 1},
    {u"PCC", 2},
};

struct Translation {
  WORD key;
  std::vector<std::pair<DWORD, DWORD>> pairs;
};

std::vector<std::pair<DWORD, DWORD>> Identity(DWORD first, DWORD last) {
  std::vector<std::pair<DWORD, DWORD>> pairs;
  for (DWORD v = first; v <= last; ++v) pairs.emplace_back(v, v);
  return pairs;
}

// The parts keep their order. Pairs repeated across parts do no harm, since the lookup stops at
// the first match.
template <typename... Parts>
std::vector<std::pair<DWORD, DWORD>> Join(Parts... parts) {
  std::vector<std::pair<DWORD, DWORD>> all;
  (all.insert(all.end(), parts.begin(), parts.end()), ...);
  return all;
}

// Pre-configured value -> attribute value, per key; the first matching pair of a row wins.
const std::vector<Translation>& Translations() {
  // Built on the first call and then kept. Each key has a single row, because the lookup gives up
  // after the first row for its key. A value without a pair is refused: for 4359 the numbers 8 and
  // 9 have none.
  static const std::vector<Translation> table = [] {
    std::vector<Translation> rows;
    const auto onOff = std::vector<std::pair<DWORD, DWORD>>{{1, 1}, {0, 0}};
    for (WORD key : {5153, 4129, 1335, 4108, 4121, 4122, 4110, 4103, 4099, 4125, 4098, 4127, 4126, 4113, 4144, 4143,
                     4142})
      rows.push_back({key, onOff});
    rows.push_back({270, {{0, 0}, {2, 2}, {1, 1}}});
    rows.push_back({16, {{0, 1}, {1, 2}, {2, 3}}});
    for (WORD key : {332, 458, 4369}) rows.push_back({key, Identity(0, 2)});
    for (WORD key : {334, 4356}) rows.push_back({key, Identity(0, 4)});
    // 9 and 10 change places; the other values from 0 to 15 stay as they are.
    rows.push_back({320, Join(Identity(0, 8), std::vector<std::pair<DWORD, DWORD>>{{9, 10}, {10, 9}},
                              Identity(11, 15))});
    for (WORD key : {341, 4357}) rows.push_back({key, Identity(0, 5)});
    rows.push_back({292, {{0, 2}, {1, 1}, {2, 0}}});
    for (WORD key : {5163, 5164, 5165, 4358}) rows.push_back({key, Identity(0, 1)});
    for (WORD key : {4362, 4368}) rows.push_back({key, Join(Identity(0, 1), Identity(0, 1), Identity(2, 5))});
    rows.push_back({4363, Join(Identity(0, 1), Identity(0, 1), Identity(2, 3))});
    rows.push_back({4355, Identity(0, 9)});
    rows.push_back({4359, Join(Identity(0, 1), Identity(10, 10), Identity(2, 7))});
    return rows;
  }();
  return table;
}

// The longest prefix built from the tables has 34 characters, 24 for the name and 10 for
// ".enforced=", so the limit does not reach them.
constexpr std::size_t kMaxPrefix = 46;
// A value of 33 characters or more is cut to 31; up to 32 are kept whole.
constexpr std::size_t kValueCutFrom = 33;
constexpr std::size_t kValueCutTo = 31;

char16_t Fold(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

// The NUL-separated texts of a double-NUL list.
std::vector<std::u16string_view> SplitList(const std::u16string& list) {
  std::vector<std::u16string_view> items;
  std::size_t at = 0;
  // An empty entry ends the list, so no returned item is empty. The views point into `list`, which
  // must outlive them unchanged.
  while (at < list.size() && list[at] != u'\0') {
    const std::size_t end = list.find(u'\0', at);
    const std::size_t stop = end == std::u16string::npos ? list.size() : end;
    items.emplace_back(list.data() + at, stop - at);
    at = stop + 1;
  }
  return items;
}

// The rest of the first line longer than `prefix` that begins with it (without case).
std::optional<std::u16string> FindValue(const std::vector<std::u16string_view>& lines, const std::u16string& prefix) {
  if (prefix.size() > kMaxPrefix) return std::nullopt;
  for (const auto line : lines) {
    // A line with nothing after the prefix is passed over, so a later line with the same name can
    // still supply the value.
    if (line.size() <= prefix.size() || !EqualNoCase(line.substr(0, prefix.size()), prefix)) continue;
    std::u16string value(line.substr(prefix.size()));
    if (value.size() >= kValueCutFrom) value.resize(kValueCutTo);
    return value;
  }
  return std::nullopt;
}

// A value word, or the leading decimal digits.
std::optional<DWORD> ParseValue(const std::u16string& text) {
  // Words must match as a whole, while a number may have text after it: "2abc" gives 2, but
  // "option10" is neither a word nor a number.
  for (const auto& word : kValueWords)
    if (EqualNoCase(text, word.word)) return word.value;
  if (text.empty() || text[0] < u'0' || text[0] > u'9') return std::nullopt;
  DWORD value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + static_cast<DWORD>(c - u'0');
  }
  return value;
}

std::optional<DWORD> LineValue(const std::vector<std::u16string_view>& lines, const std::u16string& prefix) {
  const auto text = FindValue(lines, prefix);
  return text ? ParseValue(*text) : std::nullopt;
}

// Only the model name is rewritten, not the section names in the file: "X 1-2/3" looks for
// [X_1_2_3]. A null name gives an empty text, which matches no section and leads to "default".
std::u16string SectionName(LPCWSTR modelName) {
  std::u16string name = modelName ? modelName : u"";
  for (auto& c : name)
    if (c == u' ' || c == u'-' || c == u'/') c = u'_';
  return name;
}

// Null means either no items or a failed allocation; the caller tells them apart by the vector.
// The raw copy needs T to be a plain struct.
template <typename T>
T* GlobalCopy(const std::vector<T>& items) {
  if (items.empty()) return nullptr;
  auto* block = static_cast<T*>(GlobalAlloc(GPTR, items.size() * sizeof(T)));
  if (block) std::memcpy(block, items.data(), items.size() * sizeof(T));
  return block;
}

RenderPreConfig* ReadSection(LPCWSTR modelName, LPCWSTR cfgPath, DWORD fileSize) {
  // Both lists are at most the file's size in characters, plus their ending.
  const DWORD chars = fileSize + 2;
  std::u16string names(chars, u'\0');
  const DWORD namesLength = GetPrivateProfileSectionNamesW(names.data(), chars, cfgPath);
  names.resize(std::min<DWORD>(namesLength + 1, chars));
  std::u16string section = u"default";
  const std::u16string wanted = SectionName(modelName);
  for (const auto name : SplitList(names)) {
    if (EqualNoCase(name, wanted)) {
      section = std::u16string(name);
      break;
    }
  }
  std::u16string text(chars, u'\0');
  const DWORD textLength = GetPrivateProfileSectionW(section.c_str(), text.data(), chars, cfgPath);
  if (textLength == 0) return nullptr;
  text.resize(std::min<DWORD>(textLength + 1, chars));
  const auto lines = SplitList(text);

  std::vector<RenderPreConfigFeature> features;
  for (const auto& row : kFeatures) {
    const std::u16string name = row.name;
    WORD flags = 0;
    DWORD value = 0;
    // An enforced line counts only if its value can be read; otherwise the default line is tried.
    // When both are readable, the enforced one wins and the default flag stays unset.
    if (const auto enforced = LineValue(lines, name + u".enforced=")) {
      flags |= kPreConfigEnforced;
      value = *enforced;
    } else if (const auto preset = LineValue(lines, name + u".default=")) {
      flags |= kPreConfigDefault;
      value = *preset;
    }
    // Display is read independently of the value, so an entry may carry a display flag alone, with
    // value 0. A number above 2 sets no flag.
    if (const auto display = LineValue(lines, name + u".display=")) {
      if (*display == 0) flags |= kPreConfigHidden;
      else if (*display == 1) flags |= kPreConfigDimmed;
      else if (*display == 2) flags |= kPreConfigShown;
    }
    // Inserting in front reverses the table order, which puts Option_Finisher's entry for 4359
    // before Option_Punch's.
    if (flags) features.insert(features.begin(), RenderPreConfigFeature{row.key, value, flags});
  }
  std::vector<RenderPreConfigSpecial> specials;
  for (const auto& row : kSpecials) {
    // A switch that is off is stored too, with value 0, and is enough to yield a record.
    if (const auto value = LineValue(lines, std::u16string(row.name) + u"="))
      specials.insert(specials.begin(), RenderPreConfigSpecial{row.id, *value});
  }
  if (features.empty() && specials.empty()) return nullptr;

  // GPTR zeroes the block, so pointers are null and counts 0 until set, and FreeRenderPreConfig
  // can release a half-built record.
  auto* record = static_cast<RenderPreConfig*>(GlobalAlloc(GPTR, sizeof(RenderPreConfig)));
  if (!record) return nullptr;
  record->features = GlobalCopy(features);
  record->specials = GlobalCopy(specials);
  if ((!features.empty() && !record->features) || (!specials.empty() && !record->specials)) {
    FreeRenderPreConfig(record);
    return nullptr;
  }
  record->featureCount = static_cast<WORD>(features.size());
  record->specialCount = static_cast<WORD>(specials.size());
  return record;
}

}  // namespace

RenderPreConfig* ReadRenderPreConfig(LPCWSTR modelName, LPCWSTR cfgPath) {
  if (!cfgPath) return nullptr;
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(cfgPath, &found);
  if (search == INVALID_HANDLE_VALUE) return nullptr;
  FindClose(search);
  // An INI file beyond a few megabytes is no pre-configuration.
  constexpr DWORD kMaxFile = 16u << 20;
  RenderPreConfig* record = nullptr;
  // A nonzero high part means 4 GB or more. The cap also bounds the two buffers ReadSection
  // allocates, each with one character per byte of the file plus two.
  if (found.nFileSizeHigh == 0 && found.nFileSizeLow > 0 && found.nFileSizeLow <= kMaxFile)
    record = ReadSection(modelName, cfgPath, found.nFileSizeLow);
  LoadDdiTraceSwitch();
  return record;
}

void FreeRenderPreConfig(RenderPreConfig* record) {
  if (!record) return;
  if (record->features) GlobalFree(record->features);
  if (record->specials) GlobalFree(record->specials);
  GlobalFree(record);
}

BOOL GetPreConfigPreset(WORD key, const RenderPreConfig* record, DWORD* value, WORD* flags) {
  if (!record || !value) return FALSE;
  std::optional<Preset> found;
  // A switch counts only with the value 1. Switches are searched before features, so one overrides
  // even an enforced feature line. With both duplex switches on, the reversed order finds id 5
  // first: key 16 gets 2, which is translated to 3.
  for (WORD i = 0; i < record->specialCount && !found; ++i) {
    const auto& special = record->specials[i];
    if (special.value != 1) continue;
    for (const auto& row : kSpecialPresets) {
      if (row.id != special.id) continue;
      for (int p = 0; p < row.count; ++p) {
        if (row.presets[p].key == key) {
          found = row.presets[p];
          break;
        }
      }
    }
  }
  for (WORD i = 0; i < record->featureCount && !found; ++i) {
    const auto& feature = record->features[i];
    if (feature.key == key) found = Preset{feature.key, feature.value, feature.flags};
  }
  // An entry with display flags alone imposes no value, and no further entry is looked for.
  if (!found || !(found->flags & (kPreConfigDefault | kPreConfigEnforced))) return FALSE;
  for (const auto& row : Translations()) {
    if (row.key != key) continue;
    for (const auto& [from, to] : row.pairs) {
      if (from == found->value) {
        *value = to;
        if (flags) *flags = found->flags;
        return TRUE;
      }
    }
    return FALSE;
  }
  return FALSE;
}

WORD AttributeTypeSize(WORD type) {
  switch (type) {
    case 1: case 4: case 5: case 6: case 9: case 10: return 4;
    case 2: case 3: return 2;
    case 8: return 1;
    default: return 0;
  }
}

BOOL GetPreConfiguredAttributeValue(WORD key, const RenderPreConfig* record, void* value, WORD valueType) {
  // A preset is a number: a text slot would take it as an address and a paper record cannot be
  // stored at all, so types 6 and 9 take no preset.
  const WORD size = valueType == 6 || valueType == 9 ? 0 : AttributeTypeSize(valueType);
  DWORD preset = 0;
  if (!value || size == 0 || !GetPreConfigPreset(key, record, &preset, nullptr)) return FALSE;
  // Translated values reach 15 at most, so narrowing to two bytes or one loses nothing. Copying
  // bytes makes no demand on the alignment of `value`.
  if (size == 4) std::memcpy(value, &preset, 4);
  else if (size == 2) { const WORD v = static_cast<WORD>(preset); std::memcpy(value, &v, 2); }
  else { const BYTE v = static_cast<BYTE>(preset); std::memcpy(value, &v, 1); }
  return TRUE;
}
