#include "render/engine/font_substitution.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>

#include "platform/base/memory.h"
#include "platform/gdi/ddi.h"
#include "platform/gdi/ddi_objects.h"
#include "platform/kernel/codepage.h"
#include "render/engine/device_font_info.h"
#include "render/engine/render_pdev.h"
#include "render/engine/render_pdev_cache.h"
#include "render/engine/record/render_device.h"
#include "render/plugin/devicedata/ddd_font_record.h"
#include "render/plugin/devicedata/device_data_record.h"

namespace {

using Group = std::span<const std::u16string_view>;

// Names kept unit for unit as the devices know them.
constexpr std::u16string_view kMincho[] = {u"QV \u30ea\u30e7\u30fc\u30d3 \u672c\u660e\u671d-L", u"\u5e73\u6210\u660e\u671d",
                                           u"\uff2d\uff33 \u660e\u671d"};
constexpr std::u16string_view kPMincho[] = {u"QV \u30ea\u30e7\u30fc\u30d3 P\u672c\u660e\u671d-L",
                                            u"\uff2d\uff33 \uff30\u660e\u671d"};
constexpr std::u16string_view kVMincho[] = {u"@QV \u30ea\u30e7\u30fc\u30d3 \u672c\u660e\u671d-L",
                                            u"@\u5e73\u6210\u660e\u671d", u"@\uff2d\uff33 \u660e\u671d"};
constexpr std::u16string_view kVPMincho[] = {u"@QV \u30ea\u30e7\u30fc\u30d3 P\u672c\u660e\u671d-L",
                                             u"@\uff2d\uff33 \uff30\u660e\u671d"};
constexpr std::u16string_view kGothic[] = {u"QV \u30ea\u30e7\u30fc\u30d3 \u30b4\u30b7\u30c3\u30af-B",
                                           u"\u5e73\u6210\u89d2\u30b4\u30b7\u30c3\u30af",
                                           u"\uff2d\uff33 \u30b4\u30b7\u30c3\u30af"};
constexpr std::u16string_view kPGothic[] = {u"QV \u30ea\u30e7\u30fc\u30d3 P\u30b4\u30b7\u30c3\u30af-B",
                                            u"\uff2d\uff33 \uff30\u30b4\u30b7\u30c3\u30af"};
constexpr std::u16string_view kVGothic[] = {u"@QV \u30ea\u30e7\u30fc\u30d3 \u30b4\u30b7\u30c3\u30af-B",
                                            u"@\u5e73\u6210\u89d2\u30b4\u30b7\u30c3\u30af",
                                            u"@\uff2d\uff33 \u30b4\u30b7\u30c3\u30af"};
constexpr std::u16string_view kVPGothic[] = {u"@QV \u30ea\u30e7\u30fc\u30d3 P\u30b4\u30b7\u30c3\u30af-B",
                                             u"@\uff2d\uff33 \uff30\u30b4\u30b7\u30c3\u30af"};
constexpr std::u16string_view kSwiss[] = {u"Arial", u"CS Triumvirate", u"Helv", u"Helvetica", u"Swiss"};
constexpr std::u16string_view kCourier[] = {u"Courier New", u"CS Courier", u"Courier"};
constexpr std::u16string_view kTimes[] = {u"Times New Roman", u"CS Times Roman", u"Tms Rmn", u"Times Roman",
                                          u"TimesRoman",      u"Times",          u"TmsRmn",  u"Varitimes",
                                          u"Dutch",           u"TimesNewRomanPS"};
constexpr std::u16string_view kBookman[] = {u"Bookman Old Style", u"ITC Bookman", u"Bookman"};
constexpr std::u16string_view kCentury[] = {u"Century", u"Classic"};
constexpr std::u16string_view kSchoolbook[] = {u"Century Schoolbook", u"NewCenturySchlbk", u"NewCenturySchoolBook",
                                               u"New Century SchoolBook", u"CenturySchoolBook"};
constexpr std::u16string_view kAntiqua[] = {u"Book Antiqua",     u"Modern",           u"Bookman Antiqua",
                                            u"Zapf Calligraphic", u"ZapfCalligraphic", u"Paratino"};

constexpr Group kFifteenGroups[] = {kMincho, kPMincho,  kVMincho, kVPMincho, kGothic,    kPGothic,
                                    kVGothic, kVPGothic, kSwiss,   kCourier,  kTimes,     kBookman,
                                    kCentury, kSchoolbook, kAntiqua};
constexpr Group kSevenGroups[] = {kMincho, kVMincho, kGothic, kVGothic, kSwiss, kCourier, kTimes};

std::atomic<int> g_fontGroups{1};

char16_t FoldAscii(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}
// Equal over the length of the shorter name ("Arial Black" matches "Arial").
bool PrefixMatch(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  return EqualNoCase(a.substr(0, n), b.substr(0, n));
}
bool InGroup(Group group, std::u16string_view name) {
  return std::any_of(group.begin(), group.end(), [&](std::u16string_view g) { return PrefixMatch(g, name); });
}

constexpr std::u16string_view kFamily10Faces[] = {u"Century", u"Century Gothic", u"Colonna MT", u"Footlight MT Light",
                                                  u"Garamond"};
constexpr std::u16string_view kFamily30Faces[] = {u"Arial", u"Arial Black", u"Arial Narrow", u"Arial Rounded MT Bold",
                                                  u"Kino MT"};
bool FaceIn(std::span<const std::u16string_view> list, std::u16string_view face) {
  return std::any_of(list.begin(), list.end(), [&](std::u16string_view n) { return EqualNoCase(n, face); });
}

int CharSetClass(BYTE set) { return set == 0 || set == 1 || set == 2 || set == 255 ? 0x100 : set; }

// The scores of one pass; a byte per font as the device driver has always kept them. A font that
// could not be read takes no points and never wins: the text path could not load it to print.
class Scores {
 public:
  Scores(std::span<const SubstitutionFont> fonts, SubstitutionTrace* trace)
      : score_(fonts.size(), 0), usable_(fonts.size(), 0), trace_(trace) {
    for (std::size_t i = 0; i < fonts.size(); ++i) usable_[i] = fonts[i].usable;
  }
  bool AnyUsable() const { return std::find(usable_.begin(), usable_.end(), 1) != usable_.end(); }
  // The best score of a usable font, kept as each pass adds its points.
  BYTE Best() const { return best_; }
  // Points to every font.
  template <class F>
  void AddAll(const char* rule, F points) {
    best_ = 0;
    for (std::size_t i = 0; i < score_.size(); ++i)
      if (usable_[i]) {
        score_[i] = static_cast<BYTE>(score_[i] + points(i));
        best_ = std::max(best_, score_[i]);
      }
    Record(rule);
  }
  // Points only to the fonts holding the best score.
  template <class F>
  void AddBest(const char* rule, F points) {
    const BYTE best = best_;
    best_ = 0;
    for (std::size_t i = 0; i < score_.size(); ++i)
      if (usable_[i]) {
        if (score_[i] == best) score_[i] = static_cast<BYTE>(score_[i] + points(i));
        best_ = std::max(best_, score_[i]);
      }
    Record(rule);
  }
  // The first usable font with the best score; call only when AnyUsable().
  WORD Winner() const {
    for (std::size_t i = 0; i < score_.size(); ++i)
      if (usable_[i] && score_[i] == best_) return static_cast<WORD>(i);
    return 0;
  }

 private:
  void Record(const char* rule) {
    if (!trace_) return;
    trace_->rules.emplace_back(rule);
    trace_->scores.push_back(score_);
  }
  std::vector<BYTE> score_;
  std::vector<BYTE> usable_;  // bytes, not bits: the passes read it once a font each
  BYTE best_ = 0;
  SubstitutionTrace* trace_;
};

int SlantAndWeight(const TrueTypeFacts& font, const SubstitutionFont& device) {
  int slant = 57;
  if (font.italic && !device.italic) slant = 45;
  if (!font.italic && device.italic) slant = 0;
  int points = slant + 40 - std::abs(static_cast<int>(font.weight) - static_cast<int>(device.weight)) / 100;
  if (device.weight > font.weight) points -= 30;
  return points;
}

// Once per job: a second call reads no printer data, whether the first found a table or not.
void LoadTable(FontSubstitutionCache* cache, HANDLE printer) {
  if (cache->loaded) return;
  cache->table = GetFontSubstitutionTable(printer, nullptr);
  cache->loaded = true;
}

WORD TablePass(FontSubstitutionCache* cache, const TrueTypeFacts& font, std::u16string_view face, HANDLE printer,
               std::span<const SubstitutionFont> fonts, WORD* index, SubstitutionTrace* trace) {
  LoadTable(cache, printer);
  if (trace) trace->usedTable = true;
  if (!cache->table) return kSubstituteNone;
  const std::size_t units = GlobalSize(cache->table) / sizeof(char16_t);
  const std::u16string_view substitute = FindSubstitute(static_cast<const char16_t*>(cache->table), units, face);
  if (substitute.empty()) return kSubstituteNone;
  Scores scores(fonts, trace);
  // The substitute is the device's own spelling: compared exactly.
  scores.AddAll("table", [&](std::size_t i) { return fonts[i].name == substitute ? 2 : 0; });
  if (scores.Best() == 0) return kSubstituteNone;
  const BYTE before = scores.Best();
  scores.AddBest("charset-class",
                 [&](std::size_t i) { return CharSetClass(fonts[i].charSet) == CharSetClass(font.charSet) ? 16 : 0; });
  if (scores.Best() == before) return kSubstituteNone;
  scores.AddBest("weight-slant", [&](std::size_t i) { return SlantAndWeight(font, fonts[i]); });
  *index = scores.Winner();
  return kSubstituteChosen;
}

WORD ScoringPass(const TrueTypeFacts& font, std::u16string_view face, std::span<const SubstitutionFont> fonts,
                 WORD* index, SubstitutionTrace* trace) {
  Scores scores(fonts, trace);
  if (!scores.AnyUsable()) return kSubstituteNone;
  scores.AddAll("charset", [&](std::size_t i) { return fonts[i].charSet == font.charSet ? 16 : 0; });
  bool skipPitch = false;
  if (!face.empty()) {
    const BYTE before = scores.Best();
    // One look at the process-wide set: another job may switch it while this one scores.
    const auto groups = FontGroups();
    const int group = FindFontGroup(groups, face);
    const bool faceVertical = face.front() == u'@';
    scores.AddAll("names", [&](std::size_t i) {
      const std::u16string_view name = fonts[i].name;
      if (name.empty()) return 0;
      if ((name.front() == u'@') != faceVertical) return 0;
      if (group >= 0 && InGroup(groups[group], name)) return 2;
      return EqualNoCase(name, face) ? 4 : 1;
    });
    skipPitch = scores.Best() >= before + 2;
  }
  if (!skipPitch) {
    scores.AddBest("pitch", [&](std::size_t i) { return fonts[i].proportional == !font.fixedPitch ? 16 : 0; });
    // The face's own lists are looked up once, not once a font.
    const bool inFamily10 = FaceIn(kFamily10Faces, face), inFamily30 = FaceIn(kFamily30Faces, face);
    scores.AddBest("family", [&](std::size_t i) {
      const BYTE device = fonts[i].family & 0xF0;
      int points = device == (font.family & 0xF0) ? 8 : 0;
      if ((font.family & 0xF0) == 0x20 && ((device == 0x10 && inFamily10) || (device == 0x30 && inFamily30)))
        points += 4;
      return points;
    });
  }
  scores.AddBest("weight-slant", [&](std::size_t i) { return SlantAndWeight(font, fonts[i]); });
  *index = scores.Winner();
  return kSubstituteChosen;
}

}  // namespace

SubstitutionFont SubstitutionFontOf(const DeviceFontInfo& info) {
  namespace f = ddd::font;
  SubstitutionFont font;
  font.usable = false;
  if (!info.valid || !info.record || info.size < f::kHeaderSize) return font;
  font.usable = true;
  if (info.faceName) {
    const std::string_view face(info.faceName, strnlen(info.faceName, 32));
    // Face names are ANSI texts; a name that does not convert stays empty and scores no name points.
    char16_t wide[33] = {};
    const int n = MultiByteToWideChar(CP_ACP, 0, face.data(), static_cast<int>(face.size()), wide, 32);
    if (n > 0) font.name.assign(wide, static_cast<std::size_t>(n));
  }
  const BYTE pitchAndFamily = info.record[f::kPitchAndFamily];
  font.proportional = (pitchAndFamily & 0x0F) != 0;
  font.family = pitchAndFamily & 0xF0;
  font.charSet = info.record[f::kCharSet];
  bool damaged = false;
  const WORD weight = FontRecordWord(info.record, info.size, f::kWeight, &damaged);
  font.weight = weight ? weight : 400;
  font.italic = info.style & 0x08;
  return font;
}

std::vector<SubstitutionFont> ListSubstitutionFonts(RenderPdev* record) {
  std::vector<SubstitutionFont> fonts;
  const auto* ids = record ? static_cast<const WORD*>(record->deviceFontIds) : nullptr;
  if (!ids) return fonts;
  for (DWORD i = 0; i < record->deviceFontCount; ++i) {
    BYTE* data = nullptr;
    DWORD size = 0;
    SubstitutionFont font;
    font.usable = false;
    if (LoadDeviceFontData(record, ids[i], &data, &size) == 0) {
      DeviceFontInfo info;
      if (InitDeviceFontInfo(data, &info, size)) font = SubstitutionFontOf(info);
      FreeFontData(data);
    }
    fonts.push_back(std::move(font));
  }
  return fonts;
}

namespace {
struct JobFonts : RenderPdevCache {
  const void* ids = nullptr;
  const void* deviceData = nullptr;
  DWORD count = 0;
  std::vector<SubstitutionFont> fonts;
};
}  // namespace

const std::vector<SubstitutionFont>& JobSubstitutionFonts(RenderPdev* record) {
  auto* job = static_cast<JobFonts*>(static_cast<RenderPdevCache*>(record->substitutionFonts));
  if (!job) {
    job = new JobFonts;
    job->count = ~DWORD{0};
    record->substitutionFonts = static_cast<RenderPdevCache*>(job);
  }
  if (job->ids != record->deviceFontIds || job->deviceData != record->deviceData ||
      job->count != record->deviceFontCount) {
    job->fonts = ListSubstitutionFonts(record);
    job->ids = record->deviceFontIds;
    job->deviceData = record->deviceData;
    job->count = record->deviceFontCount;
  }
  return job->fonts;
}

void FreeFontSubstitutionCache(FontSubstitutionCache* cache) {
  if (!cache) return;
  if (cache->table) GlobalFree(cache->table);
  cache->table = nullptr;
  cache->loaded = false;
}

std::u16string_view FindSubstitute(const char16_t* list, std::size_t units, std::u16string_view face) {
  if (!list) return {};
  std::size_t at = 0;
  // The text starting at `at`, or nothing when it runs past the end.
  auto text = [&](std::size_t from, std::u16string_view* out) {
    const char16_t* end = std::find(list + from, list + units, u'\0');
    if (end == list + units) return false;
    *out = std::u16string_view(list + from, static_cast<std::size_t>(end - (list + from)));
    return true;
  };
  while (at < units) {
    std::u16string_view name, value;
    if (!text(at, &name) || name.empty()) return {};
    const std::size_t valueAt = at + name.size() + 1;
    if (valueAt >= units || !text(valueAt, &value) || value.empty()) return {};
    if (EqualNoCase(name, face)) return value;
    at = valueAt + value.size() + 1;
  }
  return {};
}

WORD SubstituteFontByTable(FontSubstitutionCache* cache, const TrueTypeFacts* font, std::u16string_view face,
                           HANDLE printer, std::span<const SubstitutionFont> fonts, WORD* index,
                           SubstitutionTrace* trace) {
  if (!cache || !index) return kSubstituteFailed;
  if (!font) return kSubstituteNoMetrics;
  if (fonts.empty()) return kSubstituteNone;
  return TablePass(cache, *font, face, printer, fonts, index, trace);
}

WORD SubstituteFontByMatch(FontSubstitutionCache* cache, const TrueTypeFacts* font, std::u16string_view face,
                           HANDLE printer, std::span<const SubstitutionFont> fonts, WORD* index,
                           SubstitutionTrace* trace) {
  if (!cache || !index) return kSubstituteFailed;
  if (!font) return kSubstituteNoMetrics;
  if (fonts.empty()) return kSubstituteFailed;
  const WORD status = TablePass(cache, *font, face, printer, fonts, index, trace);
  if (status == kSubstituteChosen) return status;
  if (trace) *trace = SubstitutionTrace{};
  return ScoringPass(*font, face, fonts, index, trace);
}

int SelectFontGroups(int set) {
  if (set != 0 && set != 1) return 0;
  g_fontGroups = set;
  return 1;
}

int SelectedFontGroups() { return g_fontGroups; }

std::span<const Group> FontGroups() {
  if (g_fontGroups == 1) return kFifteenGroups;
  return kSevenGroups;
}

int FindFontGroup(std::u16string_view face) { return FindFontGroup(FontGroups(), face); }

int FindFontGroup(std::span<const std::span<const std::u16string_view>> groups, std::u16string_view face) {
  if (face.empty()) return -1;
  for (std::size_t g = 0; g < groups.size(); ++g)
    if (InGroup(groups[g], face)) return static_cast<int>(g);
  return -1;
}

SubstitutionRoute ChooseSubstitutionRoute(LONG attribute17, LONG attribute292) {
  if (attribute17 != 3) return SubstitutionRoute::None;
  switch (attribute292) {
    case 0:
      return SubstitutionRoute::TableThenScoring;
    case 1:
      return SubstitutionRoute::PrintTrueType;
    case 2:
      return SubstitutionRoute::TableOnly;
    default:
      return SubstitutionRoute::None;
  }
}

WORD SubstituteTrueTypeFont(RenderPdev* record, FONTOBJ* font, WORD* index) {
  if (!record || !font || !index) return kSubstituteFailed;
  const SubstitutionRoute route =
      ChooseSubstitutionRoute(EngineAttribute(record, 17, qv::render::kAttrShort, 2),
                              EngineAttribute(record, 292, qv::render::kAttrByte, 1));
  if (route != SubstitutionRoute::TableOnly && route != SubstitutionRoute::TableThenScoring) return kSubstituteNone;
  const IFIMETRICS* metrics = FONTOBJ_pifi(font);
  if (!metrics) return kSubstituteNoMetrics;
  TrueTypeFacts facts;
  facts.fixedPitch = (metrics->jWinPitchAndFamily & 0x03) == 1;  // FIXED_PITCH
  facts.family = metrics->jWinPitchAndFamily & 0xF0;
  facts.charSet = metrics->jWinCharSet;
  facts.weight = metrics->usWinWeight;
  facts.italic = (metrics->fsSelection & 0x01) || (font->flFontType & FO_SIM_ITALIC);
  std::u16string_view face;
  if (metrics->dpwszFaceName > 0 && static_cast<ULONG>(metrics->dpwszFaceName) < metrics->cjThis) {
    const auto* name = reinterpret_cast<const char16_t*>(reinterpret_cast<const BYTE*>(metrics) +
                                                         metrics->dpwszFaceName);
    const std::size_t room = (metrics->cjThis - static_cast<ULONG>(metrics->dpwszFaceName)) / sizeof(char16_t);
    face = std::u16string_view(name, std::find(name, name + room, u'\0') - name);
  }
  const std::vector<SubstitutionFont>& fonts = JobSubstitutionFonts(record);
  FontSubstitutionCache cache{record->fontSubstitution, record->fontSubstitution != nullptr};
  const WORD status = route == SubstitutionRoute::TableOnly
                          ? SubstituteFontByTable(&cache, &facts, face, record->printer, fonts, index)
                          : SubstituteFontByMatch(&cache, &facts, face, record->printer, fonts, index);
  record->fontSubstitution = cache.table;
  return status;
}
