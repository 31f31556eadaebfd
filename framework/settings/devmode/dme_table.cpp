/*
 * Reads one section of a driver's ".cfg" file into a table of six entries, then uses that table to
 * translate DEVMODE values and adjust dmFields. LoadHead fills the entries from built-in rows, and
 * ApplySection lays the section's "row.key=number" lines over them. Lookup is the translation step
 * shared by MapWindowsValues and the collate decision in ComputeFields. The queries only read the
 * loaded table, so Load has to come first; without a table Lookup hands its input back and the
 * other queries answer kDmeMissingArgument.
 */
#include "framework/settings/devmode/dme_table.h"

#include <cstddef>
#include <cstdio>
#include <span>
#include <new>
#include <optional>

#include "framework/description/support/text_convert.h"
#include "platform/base/byte_order.h"
#include "platform/kernel/files.h"
#include "platform/kernel/find_file.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/profile.h"

namespace Qvpf {
namespace {

// A ".cfg" larger than this is not read for the table: its section buffers are twice its size.
constexpr DWORD kLargestConfigFile = 4 * 1024 * 1024;

struct NamedValue {
  const char* name;
  DWORD value;
};

// The numbers are dmFields bits, so ComputeFields can use a record's value directly as a mask to
// set or clear.
constexpr NamedValue kFieldNames[] = {
    {"ORIENTATION", 0x1},    {"PAPERSIZE", 0x2},       {"PAPERLENGTH", 0x4},       {"PAPERWIDTH", 0x8},
    {"SCALE", 0x10},         {"COPIES", 0x100},        {"DEFAULTSOURCE", 0x200},   {"PRINTQUALITY", 0x400},
    {"COLOR", 0x800},        {"DUPLEX", 0x1000},       {"YRESOLUTION", 0x2000},    {"TTOPTION", 0x4000},
    {"COLLATE", 0x8000},     {"FORMNAME", 0x10000},    {"ICMMETHOD", 0x800000},    {"ICMINTENT", 0x1000000},
    {"MEDIATYPE", 0x2000000}, {"DITHERTYPE", 0x4000000},
};
constexpr NamedValue kCollateNames[] = {{"COLLATE_TRUE", 1}, {"COLLATE_FALSE", 0}};
constexpr NamedValue kBinNames[] = {
    {"AUTO", 7},           {"TRAY1", 1},           {"TRAY2", 3},           {"TRAY3", 2},
    {"TRAY4", 257},        {"PRINTER", 259},       {"MANUAL", 4},          {"MANUAL_CONFIRM", 260},
    {"LARGECAPACITY", 11}, {"LARGECAPACITY2", 268}, {"TRAY3_LARGE", 261},  {"TRAY4_LARGE", 262},
    {"INTERPORSER", 264},  {"TRAY2-1", 265},       {"TRAY2-2", 266},       {"TRAY2-3", 267},
    {"TRAY1_LCASSETTE", 269}, {"TRAY2_LCASSETTE", 270}, {"TRAY1_LARGE", 272}, {"TRAY2_LARGE", 271},
};
constexpr NamedValue kMediaNames[] = {
    {"PAPER_NORMAL", 513},  {"PAPER_THICK", 514},   {"PAPER_SUPERTHICK", 515},
    {"PAPER_OHP", 516},     {"PAPER_DEFINE1", 526}, {"PAPER_DEFINE2", 527},
    {"PAPER_DEFINE3", 528}, {"PAPER_DEFINE4", 529}, {"PAPER_DEFINE5", 530},
};

// These pairs replace the identity records when the row's WindowsValue setting is 1. Several
// Windows values may lead to one bin: 14, 8 and 9 all give 1. Windows value 11 occurs twice, and
// Lookup prefers a pair whose two numbers differ, so 11 gives 4 and not 11.
constexpr DmeValuePair kBinWindowsValues[] = {
    {7, 7},     {1, 14},    {1, 8},     {1, 9},     {3, 3},     {2, 2},     {257, 257}, {259, 259}, {4, 4},
    {4, 5},     {4, 6},     {4, 11},    {4, 10},    {260, 260}, {11, 11},   {268, 268}, {261, 261}, {262, 262},
    {264, 264}, {265, 265}, {266, 266}, {267, 267}, {269, 269}, {270, 270}, {272, 272}, {271, 271},
};
// Order matters where a Windows value repeats: 2 stands beside both 515 and 516, and Lookup
// answers the first, 515.
constexpr DmeValuePair kMediaWindowsValues[] = {
    {513, 1}, {514, 3}, {515, 2}, {516, 2}, {526, 13}, {527, 14}, {528, 15}, {529, 16}, {530, 17},
};

// What a row starts with and what a section may change in it: `keys` masks the settings that are
// read, `names` lists the value names that are accepted, and `windowsList` is the optional
// replacement for the records.
struct RowInfo {
  WORD id;
  const char* name;
  WORD keys;
  SHORT merge, defaultValue, mode, windowsValue;
  std::span<const NamedValue> names;
  std::span<const DmeValuePair> windowsList;
};

// The position in this array is the entry index, so the order must agree with the kDme index
// constants. A setting of -1 marks one whose key is not in the row's mask, so no section line can
// change it.
const RowInfo kRows[kDmeEntryCount] = {
    {6, "fields", 0, -1, -1, -1, -1, kFieldNames, {}},
    {18, "collate", kDmeKeyMerge | kDmeKeyDefault, 1, 0, -1, -1, kCollateNames, {}},
    {14, "resolution", kDmeKeyMerge | kDmeKeyMode | kDmeKeyDefault, 1, 0, 0, -1, {}, {}},
    {13, "bin", kDmeKeyMerge | kDmeKeyDefault | kDmeKeyWindowsValue, 1, 0, -1, 0, kBinNames, kBinWindowsValues},
    {24, "media", kDmeKeyMerge | kDmeKeyDefault | kDmeKeyWindowsValue, 0, 0, -1, 0, kMediaNames,
     kMediaWindowsValues},
    {15, "color", kDmeKeyMode, -1, -1, 0, -1, {}, {}},
};

// A record is explicit when it changes the value. Lookup searches explicit records first, and
// GetWindowsValues lists nothing else.
DmeRecord Record(DWORD value, DWORD windowsValue) {
  return DmeRecord{value, windowsValue, static_cast<BYTE>(value != windowsValue ? 1 : 0)};
}

void InitEntry(DmeEntry& entry, const RowInfo& row, int index) {
  entry = DmeEntry{};
  entry.id = row.id;
  entry.merge = row.merge;
  entry.defaultValue = row.defaultValue;
  entry.mode = row.mode;
  entry.windowsValue = row.windowsValue;
  if (index == kDmeFields) {
    // For this entry windowsValue holds an action and not a Windows value: ComputeFields clears
    // the bit on 1 and sets it on 2, so the starting 0 leaves the caller's bit alone.
    for (const NamedValue& named : row.names) entry.records.push_back(DmeRecord{named.value, 0, 0});
  } else if (index == kDmeCollate) {
    entry.records = {Record(0, 0), Record(1, 1)};
  } else {
    // Identity records map each known number to itself. Rows without names, resolution and color,
    // get no records here.
    for (const NamedValue& named : row.names) entry.records.push_back(Record(named.value, named.value));
  }
}

// Folds ASCII letters only, so the result does not depend on the locale; any other character must
// match exactly.
bool EqualsIgnoreCase(std::u16string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i];
    char y = b[i];
    if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != static_cast<unsigned char>(y)) return false;
  }
  return true;
}

// Decimal digits, or "0x"/"0X" and hexadecimal digits; nothing else.
std::optional<DWORD> ParseNumber(std::u16string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned base = 10;
  // A bare "0x" is too short for this branch and is then refused as decimal because of the "x".
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  DWORD value = 0;
  for (char16_t c : text) {
    unsigned digit;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    else return std::nullopt;
    // Unsigned arithmetic wraps at 32 bits, so "4294967297" yields 1.
    value = value * base + digit;
  }
  return value;
}

// The section's lines.
using Lines = std::vector<std::u16string>;

// The numbers of the lines that begin with "row.key=" (without regard to case) and go on past it.
std::vector<DWORD> ValuesOf(const Lines& lines, std::string_view row, std::string_view key) {
  std::string prefix = std::string(row) + "." + std::string(key) + "=";
  std::vector<DWORD> values;
  for (const std::u16string& line : lines) {
    if (line.size() <= prefix.size() || !EqualsIgnoreCase(std::u16string_view(line).substr(0, prefix.size()), prefix))
      continue;
    if (auto number = ParseNumber(std::u16string_view(line).substr(prefix.size()))) values.push_back(*number);
  }
  return values;
}

// The number of the last line that begins with "row.key=" and goes on past it; none when there is
// no such line or the last one does not hold a number (an earlier line then does not count).
std::optional<DWORD> LastValueOf(const Lines& lines, std::string_view row, std::string_view key) {
  std::string prefix = std::string(row) + "." + std::string(key) + "=";
  const std::u16string* last = nullptr;
  for (const std::u16string& line : lines)
    if (line.size() > prefix.size() && EqualsIgnoreCase(std::u16string_view(line).substr(0, prefix.size()), prefix))
      last = &line;
  if (!last) return std::nullopt;
  return ParseNumber(std::u16string_view(*last).substr(prefix.size()));
}

// Lays the section over the built-in entries. Rows are handled in table order and, within a row,
// settings come before names, because the WindowsValue setting decides which records the named
// lines then modify.
void ApplySection(DmeTableHead& head, const Lines& lines) {
  static constexpr struct {
    WORD bit;
    const char* key;
  } kSettings[] = {{kDmeKeyMerge, "merge"}, {kDmeKeyMode, "mode"}, {kDmeKeyDefault, "default"},
                   {kDmeKeyWindowsValue, "WindowsValue"}};
  for (int index = 0; index < kDmeEntryCount; ++index) {
    const RowInfo& row = kRows[index];
    DmeEntry& entry = head.entries[index];
    for (const auto& setting : kSettings) {
      if (!(row.keys & setting.bit)) continue;
      const std::optional<DWORD> number = LastValueOf(lines, row.name, setting.key);
      // A missing or unreadable number keeps the built-in setting and does not mark the entry as
      // changed.
      if (!number) continue;
      // Only the low 16 bits count, read as signed: 65535 becomes -1.
      const SHORT value = static_cast<SHORT>(*number & 0xFFFF);
      switch (setting.bit) {
        case kDmeKeyMerge: entry.merge = value; break;
        case kDmeKeyMode: entry.mode = value; break;
        case kDmeKeyDefault: entry.defaultValue = value; break;
        default: entry.windowsValue = value; break;
      }
      entry.changed = true;
    }
    // This has to run before the named lines below; clearing the records afterwards would discard
    // what those lines had set.
    if (entry.windowsValue == 1 && !row.windowsList.empty()) {
      entry.records.clear();
      for (const DmeValuePair& pair : row.windowsList) entry.records.push_back(Record(pair.value, pair.windowsValue));
    }
    for (const NamedValue& named : row.names) {
      const std::vector<DWORD> values = ValuesOf(lines, row.name, named.name);
      if (values.empty()) continue;
      entry.changed = true;
      // These two rows hold one record per name, so the record is found by its own value and only
      // the last readable line counts. "collate.COLLATE_TRUE=0" turns the record 1/1 into 1/0.
      if (index == kDmeFields || index == kDmeCollate) {
        for (DmeRecord& record : entry.records)
          if (record.value == named.value) {
            record.windowsValue = values.back();
            if (index == kDmeCollate) record.isExplicit = record.value != record.windowsValue ? 1 : 0;
            break;
          }
        continue;
      }
      // Here every line counts, and the record is found by its Windows value. "bin.TRAY2=1" finds
      // the record 1/1 and makes it 3/1, so Windows value 1 now leads to bin 3. If two names claim
      // the same number, the one later in the name table wins, whatever the order in the file.
      for (DWORD n : values) {
        bool found = false;
        for (DmeRecord& record : entry.records)
          if (record.windowsValue == n) {
            record.value = named.value;
            record.isExplicit = named.value != n ? 1 : 0;
            found = true;
            break;
          }
        // A Windows value not yet in the records is added: "bin.TRAY1=15" appends 1/15.
        if (!found) entry.records.push_back(Record(named.value, n));
      }
    }
  }
  // Unlike the settings above, an unreadable last line is passed over here and an earlier readable
  // one still counts. Only the low byte is kept.
  const std::vector<DWORD> formDb = ValuesOf(lines, "formdb", "mode");
  if (!formDb.empty()) head.formDbMode = static_cast<WORD>(formDb.back() & 0xFF);
}

// A list of NUL-terminated texts ending with an empty one, as the profile functions answer.
Lines SplitList(const std::u16string& buffer, DWORD length) {
  Lines lines;
  std::size_t at = 0;
  // `length` bounds the scan as well as the empty text, so a list cut short by a full buffer still
  // ends within what was written.
  while (at < length && at < buffer.size() && buffer[at] != u'\0') {
    std::size_t end = buffer.find(u'\0', at);
    if (end == std::u16string::npos || end > length) end = length;
    lines.emplace_back(buffer, at, end - at);
    at = end + 1;
  }
  return lines;
}

// Null means an empty path, no such file, a file over the size limit or no memory for the head. A
// file without the section still gives a head, holding the built-in entries and sectionPresent 0.
// The caller owns the result.
DmeTableHead* LoadHead(const std::u16string& path, int section) {
  if (path.empty()) return nullptr;
  WIN32_FIND_DATAW found{};
  const HANDLE find = FindFirstFileW(path.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return nullptr;
  FindClose(find);
  if (found.nFileSizeHigh != 0 || found.nFileSizeLow > kLargestConfigFile) return nullptr;

  auto* head = new (std::nothrow) DmeTableHead;
  if (!head) return nullptr;
  for (int index = 0; index < kDmeEntryCount; ++index) InitEntry(head->entries[index], kRows[index], index);

  char name[32];
  std::snprintf(name, sizeof name, "%s,%d", "DME", section);
  const std::u16string sectionName = qv::Utf8ToUtf16(name);
  // The size limit above keeps this product far from overflowing a DWORD.
  const DWORD size = found.nFileSizeLow * 2 + 2;
  std::u16string buffer(size, u'\0');
  const DWORD namesLength = GetPrivateProfileSectionNamesW(buffer.data(), size, path.c_str());
  // The section is looked for by name because an empty section yields no lines, just as an absent
  // one does; an empty section counts as present.
  for (const std::u16string& candidate : SplitList(buffer, namesLength))
    if (EqualsIgnoreCase(candidate, name)) head->sectionPresent = 1;
  if (!head->sectionPresent) return head;

  std::fill(buffer.begin(), buffer.end(), u'\0');
  const DWORD sectionLength = GetPrivateProfileSectionW(sectionName.c_str(), buffer.data(), size, path.c_str());
  ApplySection(*head, SplitList(buffer, sectionLength));
  return head;
}

}  // namespace

// Stricter than CDmeTable::Load: a file without the section gives null and not a table of built-in
// entries. The caller releases the result with DmeFreeTable.
DmeTableHead* DmeLoadTable(const std::u16string& path, int section) {
  DmeTableHead* head = LoadHead(path, section);
  if (head && !head->sectionPresent) {
    delete head;
    return nullptr;
  }
  return head;
}

bool DmeFreeTable(DmeTableHead* table) {
  if (!table) return false;
  delete table;
  return true;
}

// The previous table is dropped even when loading fails; the object then behaves as one without a
// table.
void CDmeTable::Load(const std::u16string& path, int section) { head_.reset(LoadHead(path, section)); }

void CDmeTable::Free() { head_.reset(); }

int CDmeTable::GetMerge(int index, SHORT* out) const {
  if (!out || !head_) return kDmeMissingArgument;
  // The range check relies on collate, resolution, bin and media having adjacent indices. `out`
  // stays unwritten on failure.
  if (index < kDmeCollate || index > kDmeMedia) return kDmeIndexNotAllowed;
  *out = head_->entries[index].merge;
  return kDmeOk;
}

int CDmeTable::GetMode(int index, SHORT* out) const {
  if (!out || !head_) return kDmeMissingArgument;
  if (index != kDmeResolution && index != kDmeColor) return kDmeIndexNotAllowed;
  *out = head_->entries[index].mode;
  return kDmeOk;
}

// Tries explicit records, then any record, then the row's default, and finally returns the value
// unchanged. An unknown media value 999 gives 514 after "media.default=514", and 999 while the
// default is 0.
DWORD CDmeTable::Lookup(int index, DWORD windowsValue) const {
  if (!head_ || index < 0 || index >= kDmeEntryCount) return windowsValue;
  const DmeEntry& entry = head_->entries[index];
  // Without this first pass an identity record could hide a configured one: after
  // "collate.COLLATE_TRUE=0" the records are 0/0 and 1/0, and 0 must give 1.
  for (const DmeRecord& record : entry.records)
    if (record.isExplicit && record.windowsValue == windowsValue) return record.value;
  for (const DmeRecord& record : entry.records)
    if (record.windowsValue == windowsValue) return record.value;
  if (entry.defaultValue != 0) return static_cast<DWORD>(static_cast<LONG>(entry.defaultValue));
  return windowsValue;
}

// Translates collate, source and media type in place. dmFields is not consulted, so a value is
// mapped even when its bit is clear, and a field the view does not yield is skipped.
int CDmeTable::MapWindowsValues(DEVMODEW* devmode, std::size_t size) const {
  if (!devmode || !head_) return kDmeMissingArgument;
  qv::MutableDevmodeView view(devmode, size);
  if (auto collate = view.Short(offsetof(DEVMODEW, dmCollate)))
    view.SetShort(offsetof(DEVMODEW, dmCollate),
                  static_cast<SHORT>(Lookup(kDmeCollate, static_cast<DWORD>(static_cast<LONG>(*collate)))));
  if (auto source = view.Short(offsetof(DEVMODEW, dmDefaultSource)))
    view.SetShort(offsetof(DEVMODEW, dmDefaultSource),
                  static_cast<SHORT>(Lookup(kDmeBin, static_cast<DWORD>(static_cast<LONG>(*source)))));
  if (auto media = view.Dword(offsetof(DEVMODEW, dmMediaType)))
    view.SetDword(offsetof(DEVMODEW, dmMediaType), Lookup(kDmeMedia, *media));
  return kDmeOk;
}

// Works out a new dmFields without touching the DEVMODE. With the built-in entries 0x2000001
// becomes 0xA601: collate, both resolution bits and source are set, media type is cleared.
int CDmeTable::ComputeFields(DWORD dmFields, SHORT dmCollate, DWORD* out) const {
  if (!out || !head_) return kDmeMissingArgument;
  DWORD fields = dmFields;
  // The merge settings below are applied after these actions, so for resolution, source and media
  // type they override a "fields" line.
  for (const DmeRecord& record : head_->entries[kDmeFields].records) {
    if (record.windowsValue == 1) fields &= ~record.value;
    else if (record.windowsValue == 2) fields |= record.value;
  }
  constexpr DWORD kCollateBit = 0x8000;
  // Merge 2 decides by the translated dmCollate: zero sets the bit, anything else clears it.
  // Values other than 0, 1 and 2 keep the bit as it stands.
  switch (head_->entries[kDmeCollate].merge) {
    case 1: fields |= kCollateBit; break;
    case 0: fields &= ~kCollateBit; break;
    case 2:
      if (Lookup(kDmeCollate, static_cast<DWORD>(static_cast<LONG>(dmCollate))) != 0) fields &= ~kCollateBit;
      else fields |= kCollateBit;
      break;
    default: break;
  }
  const struct {
    int index;
    DWORD bits;
  } merged[] = {{kDmeResolution, 0x2400}, {kDmeBin, 0x200}, {kDmeMedia, 0x2000000}};
  for (const auto& m : merged) {
    if (head_->entries[m.index].merge == 1) fields |= m.bits;
    else fields &= ~m.bits;
  }
  *out = fields;
  return kDmeOk;
}

// Lists only the pairs that change a value. With the built-in Windows list for bins that is seven
// pairs, such as 1/14 and 4/5; with untouched identity records the list is empty and the count 0.
int CDmeTable::GetWindowsValues(int index, WORD* count, std::vector<DmeValuePair>* list) const {
  if (!count || !list || !head_) return kDmeMissingArgument;
  if (index != kDmeCollate && index != kDmeBin && index != kDmeMedia) return kDmeIndexNotAllowed;
  list->clear();
  for (const DmeRecord& record : head_->entries[index].records)
    if (record.isExplicit) list->push_back(DmeValuePair{record.value, record.windowsValue});
  *count = static_cast<WORD>(list->size());
  return kDmeOk;
}

}  // namespace Qvpf
