// Which resident device font stands in for a TrueType font: by the printer's substitution table
// (TrueType face name -> device font name) or by scoring every device font against the TrueType
// font's properties, and the face-name groups that count as one design.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

struct DeviceFontInfo;
struct RenderPdev;
struct FONTOBJ;

// Answers of the two substitution calls.
inline constexpr WORD kSubstituteChosen = 2;
inline constexpr WORD kSubstituteNone = 1;
inline constexpr WORD kSubstituteNoMetrics = 4;
inline constexpr WORD kSubstituteFailed = 5;

// One device font as the scoring sees it.
struct SubstitutionFont {
  std::u16string name;
  bool proportional = false;
  BYTE family = 0;  // the high nibble of pitch-and-family (0x00-0xF0)
  BYTE charSet = 0;
  WORD weight = 400;
  bool italic = false;
  bool usable = true;  // false for a font that could not be read: it takes part in no scoring
};
// From a font record: pitch not 0 means proportional; a weight of 0 is 400; style bit 3 italic.
SubstitutionFont SubstitutionFontOf(const DeviceFontInfo& font);
// The record's device fonts in the order of its font list (`deviceFontIds`); a font that cannot
// be read keeps its place, marked unusable.
std::vector<SubstitutionFont> ListSubstitutionFonts(RenderPdev* record);
// The same list kept in the record for the job (built on first use, again only when the record's
// font list or device data changes); FreeRenderPdev releases it.
const std::vector<SubstitutionFont>& JobSubstitutionFonts(RenderPdev* record);

// The TrueType font's properties (from its metrics).
struct TrueTypeFacts {
  bool fixedPitch = false;
  BYTE family = 0;  // high nibble of pitch-and-family
  BYTE charSet = 0;
  WORD weight = 400;
  bool italic = false;  // by the metrics or simulated
};

// The substitution table of a job, loaded on first use: a GlobalAlloc block of terminated UTF-16
// name and value texts ended by an empty text. Only the block's own size is ever read.
struct FontSubstitutionCache {
  void* table = nullptr;  // owned; FreeFontSubstitutionCache frees it
  bool loaded = false;
};
void FreeFontSubstitutionCache(FontSubstitutionCache* cache);
// The value after the first name equal to `face` (ASCII letters without case) within `units` units
// of `list`; a name without its value, or a text running past the end, ends the search.
std::u16string_view FindSubstitute(const char16_t* list, std::size_t units, std::u16string_view face);

// Per-font scores after each rule, for a caller that shows the working (qvhost).
struct SubstitutionTrace {
  std::vector<std::string> rules;
  std::vector<std::vector<BYTE>> scores;  // one row per rule, one score per font
  bool usedTable = false;
};

// The table path: 2 and `*index` (0-based into `fonts`), or 1 when there is no table or it gives
// nothing usable, 4 without facts, 5 bad arguments. The table is read from the printer (its
// printer data, else the device data's) on first use into `cache`.
WORD SubstituteFontByTable(FontSubstitutionCache* cache, const TrueTypeFacts* font, std::u16string_view face,
                           HANDLE printer, std::span<const SubstitutionFont> fonts, WORD* index,
                           SubstitutionTrace* trace = nullptr);
// The table first; when it does not choose, the scoring by properties. 2 and `*index`, 1 when no
// font in `fonts` can be read, or 4, 5.
WORD SubstituteFontByMatch(FontSubstitutionCache* cache, const TrueTypeFacts* font, std::u16string_view face,
                           HANDLE printer, std::span<const SubstitutionFont> fonts, WORD* index,
                           SubstitutionTrace* trace = nullptr);

// The face-name groups: 1 selects the fifteen-group set, 0 the seven-group set (answers 1); any
// other value is refused (0, the choice unchanged). The choice holds for the whole process.
int SelectFontGroups(int set);
int SelectedFontGroups();
// The groups of the selected set.
std::span<const std::span<const std::u16string_view>> FontGroups();
// The 0-based group `face` falls into (compared over the shorter of the two names), or -1.
int FindFontGroup(std::u16string_view face);
// The same within `groups`, for a caller that must use one set for the lookup and the membership.
int FindFontGroup(std::span<const std::span<const std::u16string_view>> groups, std::u16string_view face);

// Which substitution the text path asks for, from device attributes 17 and 292.
enum class SubstitutionRoute { None, TableOnly, TableThenScoring, PrintTrueType };
SubstitutionRoute ChooseSubstitutionRoute(LONG attribute17, LONG attribute292);

// The text path's question for a TrueType font: the 0-based entry of the record's font list that
// prints it, by the route the job's attributes choose. 2 and `*index`, else the failure (the font
// is then drawn by the renderer). The record's table cell keeps the table for the job.
WORD SubstituteTrueTypeFont(RenderPdev* record, FONTOBJ* font, WORD* index);
