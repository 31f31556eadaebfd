/*
 * Picks one fax destination out of a raw table and lays out the cover sheet's texts as positioned
 * items. CopyFaxDestinationRecord checks the entry and turns it into a record;
 * BuildAnnotationTextLines takes such a record with the settings and runs four constant row tables
 * through one Layout object. For each row, Source chooses the text and Row sizes, splits and
 * places it, and an empty text leaves no item. The tables share one item block and one running
 * count, so items come out in table order. Widths are estimated from ANSI byte counts, with one
 * byte taken as half an em.
 */
#include "render/plugin/support/fax_cover_layout.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/resources.h"
#include "render/plugin/support/resource_string_library.h"

namespace {

constexpr WORD kEndOfTable = 11;
constexpr int kLabelChars = 50;
constexpr std::size_t kItemChars = 128;
constexpr double kPointMm = 25.4 / 72;

// `source` is read together with the table's number, except 1, which is a label with string id
// `text` in any table. Positions and pitch are tenths of a millimetre, size is tenths of a point,
// and wrap counts ANSI bytes; wrap has no effect where `lines` is 1.
struct LayoutRow {
  WORD source, text, fontCode, rightAlign, baseline, size, x, y, wrap, lines, pitch;
};
static_assert(sizeof(LayoutRow) == 22);
constexpr LayoutRow kEnd{kEndOfTable, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The four tables, each in two variants (the settings' variant switch picks the second).
constexpr LayoutRow kTable1[2][3] = {
    {{1, 1774, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, {0, 0, 1, 1, 0, 100, 1397, 518, 0, 1, 0}, kEnd},
    {{1, 1775, 1, 1, 0, 100, 1750, 518, 0, 1, 0}, {0, 0, 1, 1, 0, 100, 1715, 518, 0, 1, 0}, kEnd},
};
// The second variant has no rows for sources 3 and 5, so its array ends in zero rows after kEnd.
// The walk must stop at kEnd, since a zero row would otherwise be read as source 0.
constexpr LayoutRow kTable2[2][8] = {
    {{1, 1776, 1, 0, 0, 110, 350, 680, 0, 1, 0},
     {2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
     {3, 0, 1, 0, 0, 120, 1708, 676, 0, 1, 0},
     {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},
     {5, 0, 1, 1, 0, 90, 1750, 762, 0, 1, 0},
     {7, 1778, 1, 0, 0, 90, 350, 870, 0, 1, 0},
     {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},
     kEnd},
    {{1, 1777, 1, 0, 0, 110, 350, 680, 0, 1, 0},
     {2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
     {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},
     {7, 1779, 1, 0, 0, 90, 350, 870, 0, 1, 0},
     {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},
     kEnd},
};
constexpr LayoutRow kTable3[2][8] = {
    {{1, 1780, 1, 0, 0, 110, 350, 1021, 0, 1, 0},
     {2, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
     {4, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},
     {1, 1782, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
     {6, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},
     {1, 1784, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
     {8, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0},
     kEnd},
    {{1, 1781, 1, 0, 0, 110, 350, 1021, 0, 1, 0},
     {2, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
     {4, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},
     {1, 1783, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
     {6, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},
     {1, 1785, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
     {8, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0},
     kEnd},
};
constexpr LayoutRow kTable4[2][5] = {
    {{1, 1786, 1, 0, 0, 100, 350, 1650, 0, 1, 0},
     {9, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
     {1, 1788, 1, 0, 0, 90, 350, 1744, 0, 1, 0},
     {10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49},
     kEnd},
    {{1, 1787, 1, 0, 0, 100, 350, 1650, 0, 1, 0},
     {9, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
     {1, 1789, 1, 0, 0, 90, 350, 1744, 0, 1, 0},
     {10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49},
     kEnd},
};

WORD ReadWord(const BYTE* bytes, DWORD offset) { return qv::LoadLE<WORD>(bytes + offset); }

// A UTF-16 text of at most `units` units from `offset`, cut at its first NUL; always terminated.
void CopySlot(const BYTE* bytes, DWORD offset, DWORD units, WCHAR* out) {
  // `out` needs units + 1 places: 130 units without a NUL put the terminator in out[130].
  DWORD n = 0;
  for (; n < units; ++n) {
    const WCHAR c = ReadWord(bytes, offset + 2 * n);
    if (!c) break;
    out[n] = c;
  }
  out[n] = 0;
}

// A text held in a fixed array: up to its first NUL or the array's end.
template <std::size_t N>
std::u16string Held(const WCHAR (&text)[N]) {
  std::size_t n = 0;
  while (n < N && text[n]) ++n;
  return std::u16string(text, n);
}

std::u16string Label(WORD id) {
  HMODULE library = GetResourceStringLibrary();
  if (!library || !id) return {};
  WCHAR buffer[kLabelChars + 1] = {};
  const int length = LoadStringW(library, id, buffer, kLabelChars + 1);
  return std::u16string(buffer, static_cast<std::size_t>(std::max(length, 0)));
}

std::string Narrow(const std::u16string& text) {
  if (text.empty()) return {};
  const int needed = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                         nullptr);
  if (needed <= 0) return {};
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), needed, nullptr, nullptr);
  return narrow;
}

std::u16string Wide(const std::string& narrow) {
  if (narrow.empty()) return {};
  std::u16string wide(narrow.size(), u'\0');
  const int written =
      MultiByteToWideChar(CP_ACP, 0, narrow.data(), static_cast<int>(narrow.size()), wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(std::max(written, 0)));
  return wide;
}

// Splits at CR LF and where the next character would pass the wrap width in bytes; a double-byte
// character is never split, and a lead byte without its trail byte at the end is dropped.
std::vector<std::u16string> SplitLines(const std::u16string& text, WORD wrap, WORD maxLines) {
  if (maxLines < 2) return {text};
  const std::string narrow = Narrow(text);
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < narrow.size();) {
    if (narrow[i] == '\r' && i + 1 < narrow.size() && narrow[i + 1] == '\n') {
      if (lines.size() == maxLines) break;
      lines.emplace_back();
      i += 2;
      continue;
    }
    const bool lead = IsDBCSLeadByte(static_cast<BYTE>(narrow[i]));
    if (lead && i + 1 >= narrow.size()) break;
    const std::size_t length = lead ? 2 : 1;
    // With wrap 40, a line of 39 bytes moves a double-byte character to the next line (41 > 40),
    // while 40 bytes followed by CR LF break once. The empty-line test keeps a character wider
    // than the wrap from leaving a blank line before it. Text that needs a line past maxLines is
    // dropped.
    if (lines.back().size() + length > wrap && !lines.back().empty()) {
      if (lines.size() == maxLines) break;
      lines.emplace_back();
    }
    lines.back().append(narrow, i, length);
    i += length;
  }
  std::vector<std::u16string> wide;
  for (const auto& line : lines) wide.push_back(Wide(line));
  return wide;
}

// Keeps references to the two records and writes into the caller's items, so they must outlive it;
// count_ runs on across Table calls.
class Layout {
 public:
  Layout(const FaxDestinationRecord& destination, const FaxSettingsRecord& settings, LPCWSTR prefix2, LPCWSTR prefix1,
         AnnotationTextItem* items)
      : d_(destination), s_(settings), prefix2_(prefix2), prefix1_(prefix1), items_(items) {}

  void Table(int table, const LayoutRow* rows) {
    for (const LayoutRow* row = rows; row->source != kEndOfTable; ++row) Row(*row, Source(table, *row));
  }
  DWORD Count() const { return count_; }

 private:
  std::u16string Source(int table, const LayoutRow& row) const {
    const bool own = s_.ownDestination == 1;
    const bool single = d_.singleDestination == 1;
    if (row.source == 1) return Label(row.text);
    switch (table) {
      case 1:
        return row.source == 0 ? Held(s_.mainText) : std::u16string();
      case 2:
        switch (row.source) {
          case 2: return own ? Held(s_.destinationText) : Held(d_.name);
          case 3:
            if (own) return {};
            // Values other than 1 and 2 give an empty text and so no item.
            return s_.choice1 == 1 ? Label(1770) : s_.choice1 == 2 ? Label(1771) : std::u16string();
          case 4: return own ? std::u16string() : Held(d_.number);
          case 5:
            if (own) return {};
            return s_.choice2 == 1 ? Label(1772) : s_.choice2 == 2 ? Label(1773) : std::u16string();
          // Sources 7 and 8 share one test, so label and name are left out together for a single
          // or own destination.
          case 7: return single || own ? std::u16string() : Label(row.text);
          case 8: {
            if (single || own) return {};
            std::u16string prefix;
            if (s_.prefixSwitch == 1) {
              LPCWSTR chosen = d_.prefixSelector == 2 ? prefix2_ : d_.prefixSelector == 1 ? prefix1_ : nullptr;
              if (chosen) prefix = chosen;
            }
            return prefix + Held(d_.name);
          }
          default: return {};
        }
      case 3:
        switch (row.source) {
          case 2: return Held(s_.textA);
          case 4: return Held(s_.textB);
          case 6: return Held(s_.textC);
          case 8: return Held(s_.textD);
          default: return {};
        }
      case 4:
        return row.source == 9 ? Held(d_.headerText1) : row.source == 10 ? Held(d_.headerText2) : std::u16string();
      default: return {};
    }
  }

  void Row(const LayoutRow& row, const std::u16string& text) {
    if (text.empty()) return;
    WORD size = row.size;
    // Source 8 occurs in tables 2 and 3, so long texts of both are shrunk. The new size depends on
    // the byte count alone: 60 bytes give 107 / 60 * 2 / 0.3528 * 10 = 101, that is 10.1 points,
    // in place of the row's 120 or 140.
    if (row.source == 8) {
      const std::size_t bytes = Narrow(text).size();
      // Shrunk to fit 107 mm at half an em per byte.
      if (bytes > 51) size = static_cast<WORD>(107.0 / static_cast<double>(bytes) * 2 / 0.35277777777777775 * 10);
    }
    LONG y = row.y;
    if (row.baseline == 2) y += static_cast<LONG>(size / 10.0 * kPointMm * 0.86 * 10);
    const auto lines = SplitLines(text, row.wrap, row.lines);
    // The first variants make at most 2 + 8 + 11 + 19 = 40 items, which just fills the block; a
    // further row or line would be cut off here.
    for (std::size_t i = 0; i < lines.size() && count_ < kAnnotationItemLimit; ++i) {
      AnnotationTextItem& item = items_[count_++];
      LONG x = row.x;
      // For these rows x is the right edge, and the estimated width is taken off for each line
      // anew. Size 100 with 20 bytes is 10 * 0.3528 * 10 = 35.2 mm, so x 1750 becomes 1398.
      if (row.rightAlign == 1) {
        const double bytes = static_cast<double>(Narrow(lines[i]).size());
        x -= static_cast<LONG>(size / 10.0 * kPointMm * (bytes * 0.5) * 10);
      }
      item.x = static_cast<SHORT>(x);
      // The line index sets y, so a blank line keeps its space: the third line of source 10 in
      // table 4 lies at 1744 + 2 * 49 = 1842.
      item.y = static_cast<SHORT>(y + static_cast<LONG>(row.pitch) * static_cast<LONG>(i));
      item.size = size;
      item.fontCode = row.fontCode;
      // Rows of one line are not wrapped and settings texts run to 256 units, so the cut to 128
      // keeps the text and its NUL inside the 129-unit array.
      const std::size_t n = std::min(lines[i].size(), kItemChars);
      std::copy_n(lines[i].data(), n, item.text);
      item.text[n] = 0;
    }
  }

  const FaxDestinationRecord& d_;
  const FaxSettingsRecord& s_;
  LPCWSTR prefix2_;
  LPCWSTR prefix1_;
  AnnotationTextItem* items_;
  DWORD count_ = 0;
};

}  // namespace

BOOL GetFaxDestinationRecord(const BYTE* table, DWORD size, DWORD n, BYTE* entry, WORD* trailingWord) {
  if (!table || !entry || size < kFaxTableHeaderSize) return FALSE;
  if (n >= ReadWord(table, kFaxTableCountOffset)) return FALSE;
  const unsigned long long start = kFaxTableHeaderSize + static_cast<unsigned long long>(n) * kFaxEntrySize;
  // Entry 2 starts at 1442 + 2 * 740 = 2922 and needs a table of at least 3662 bytes, so a count
  // larger than the data does not lead past its end.
  if (start + kFaxEntrySize > size) return FALSE;
  std::memcpy(entry, table + start, kFaxEntrySize);
  const unsigned long long after = start + kFaxEntrySize;
  if (trailingWord) *trailingWord = after + 2 <= size ? ReadWord(table, static_cast<DWORD>(after)) : 0;
  return TRUE;
}

BOOL CopyFaxDestinationRecord(const BYTE* table, DWORD size, DWORD n, FaxDestinationRecord* record) {
  if (!record) return FALSE;
  // Filled locally and copied at the end, so a failure leaves the caller's record untouched.
  FaxDestinationRecord copy{};
  if (!GetFaxDestinationRecord(table, size, n, copy.entry, &copy.trailingWord)) return FALSE;
  copy.singleDestination = ReadWord(copy.entry, 0);
  copy.prefixSelector = ReadWord(copy.entry, kFaxEntryPrefixOffset);
  CopySlot(copy.entry, kFaxEntryNameOffset, kFaxNameUnits, copy.name);
  CopySlot(copy.entry, kFaxEntryNumberOffset, kFaxNumberUnits, copy.number);
  // The successful entry copy has shown that the header is present, and both slots end inside it:
  // 18 + 2 * 41 = 100 and 100 + 2 * 671 = 1442.
  CopySlot(table, kFaxTableText1Offset, kFaxText1Units, copy.headerText1);
  CopySlot(table, kFaxTableText2Offset, kFaxText2Units, copy.headerText2);
  *record = copy;
  return TRUE;
}

BOOL BuildAnnotationTextLines(const FaxDestinationRecord* destination, const FaxSettingsRecord* settings,
                              LPCWSTR prefix2, LPCWSTR prefix1, AnnotationTextItem** block, DWORD* count) {
  if (block) *block = nullptr;
  if (count) *count = 0;
  if (!destination || !settings || !block || !count) return FALSE;
  // The caller has to free the block even when the count comes out as 0.
  auto* items = static_cast<AnnotationTextItem*>(GlobalAlloc(GPTR, kAnnotationBlockSize));
  if (!items) return FALSE;
  const int v = settings->variant == 0 ? 0 : 1;
  Layout layout(*destination, *settings, prefix2, prefix1, items);
  layout.Table(1, kTable1[v]);
  layout.Table(2, kTable2[v]);
  layout.Table(3, kTable3[v]);
  layout.Table(4, kTable4[v]);
  *block = items;
  *count = layout.Count();
  return TRUE;
}
