// The direct-fax destination table and the cover sheet's text items, with the labels of the sample
// resource library: the copy of one destination, the size and place rules of the layout, the
// rows the own-destination mark leaves out, and line wrapping that keeps double-byte characters
// whole.
#include "render/plugin/support/fax_cover_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "platform/kernel/modules.h"
#include "platform/machine/knobs.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"
#include "render/plugin/support/plugin_environment.h"
#include "render/plugin/support/plugin_state.h"
#include "render/plugin/support/printer_info.h"
#include "render/plugin/support/resource_string_library.h"

namespace qv::test {
namespace {

// Gives each test a printer "Fax" with the sample driver installed, and the resource module loaded
// from that driver's folder, so that the labels in the expected texts come from real resources.
// Tests build a settings and a destination record, change a field or two, pass both through Lay
// and look at the items that come back.
class FaxCoverLayoutTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetRenderPluginForTest();
    // The order matters: the driver folder can be asked for only through a handle of an installed
    // printer, and the module is loaded from that folder. The folder text ends in a backslash, so
    // the file name is simply appended.
    spooler::PrinterInstall install;
    install.printerName = u"Fax";
    install.driverFolder = SamplesBuildDir() / "driver";
    ASSERT_EQ(spooler::InstallPrinter(install), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(u"Fax", &printer_, nullptr));
    LPWSTR path = GetDriverDllFolder(printer_);
    ASSERT_NE(path, nullptr);
    const std::u16string folder(path);
    GlobalFree(path);
    module_ = LoadLibraryExW((folder + u"qvres.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module_, nullptr);
    SetPluginModule(module_);
    ASSERT_EQ(LoadResourceStringLibrary(printer_), 0);
  }
  // Runs even when an ASSERT in SetUp stopped half way, hence the checks for null. The plugin
  // state is reset and its module pointer cleared before FreeLibrary, so nothing is left pointing
  // into an unloaded module.
  void TearDown() override {
    ResetRenderPluginForTest();
    SetPluginModule(nullptr);
    if (module_) FreeLibrary(module_);
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }

  // Copies the items into a vector and frees the block at once, so callers own plain values. The
  // prefix for selector 2 is passed before the one for selector 1. A failed build is reported here
  // and gives an empty vector, because block and count start at null and 0.
  std::vector<AnnotationTextItem> Lay(const FaxDestinationRecord& destination, const FaxSettingsRecord& settings) {
    AnnotationTextItem* block = nullptr;
    DWORD count = 0;
    EXPECT_TRUE(BuildAnnotationTextLines(&destination, &settings, u"P2:", u"P1:", &block, &count));
    std::vector<AnnotationTextItem> items(block, block + count);
    EXPECT_LE(count, kAnnotationItemLimit);
    GlobalFree(block);
    return items;
  }

  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;
};

// Clears the whole slot first, so nothing of a longer earlier text stays behind, then copies at
// most N - 1 characters: a text set this way always has its terminator. Tests that need an
// unterminated slot fill the array themselves.
template <std::size_t N>
void Set(WCHAR (&slot)[N], const std::u16string& text) {
  std::fill(std::begin(slot), std::end(slot), u'\0');
  std::copy_n(text.data(), std::min(text.size(), N - 1), slot);
}

// Matches the whole text and answers the first item that has it, or null. This counts for
// "Accounts", which is laid out twice: the first one, at y 669, is found. The pointer is into the
// caller's vector and lasts only as long as that does.
const AnnotationTextItem* Find(const std::vector<AnnotationTextItem>& items, const std::u16string& text) {
  for (const auto& item : items)
    if (text == item.text) return &item;
  return nullptr;
}

// The fields not set here are zero: first variant, no own-destination mark, no prefix. The texts
// differ from each other and from those of Destination, so a match in Find tells which field an
// item came from.
FaxSettingsRecord Settings() {
  FaxSettingsRecord s{};
  s.choice1 = 1;
  s.choice2 = 2;
  Set(s.mainText, u"2026-12-12");
  Set(s.destinationText, u"Own destination");
  Set(s.textA, u"Sender");
  Set(s.textB, u"Sender company");
  Set(s.textC, u"555-0100");
  Set(s.textD, u"555-0199");
  return s;
}

// The prefix selector alone adds nothing to the name; the prefix shows only once the settings'
// prefixSwitch is set as well.
FaxDestinationRecord Destination() {
  FaxDestinationRecord d{};
  Set(d.name, u"Accounts");
  Set(d.number, u"555-0123");
  Set(d.headerText1, u"Quarterly report");
  Set(d.headerText2, u"Please see attached.");
  d.prefixSelector = 1;
  return d;
}

// Positions are in tenths of a millimetre and sizes in tenths of a point. A right-aligned text
// starts at the right edge less its width, counted as half the point size for each byte: "FAX" is
// 3 x 5 x 0.35277 x 10 = 52.9, cut to 52, and the 15 bytes of "No reply needed" at 9 points are 15
// x 4.5 x 0.35277 x 10 = 238.1, cut to 238.
TEST_F(FaxCoverLayoutTest, LaysOutEveryTableWithItsLabels) {
  const auto items = Lay(Destination(), Settings());
  const struct {
    const char16_t* text;
    SHORT x, y;
    WORD size;
  } expected[] = {
      {u"FAX", 1750 - 52, 518, 100},      // right aligned: 3 bytes at 10 points
      {u"2026-12-12", 1397 - 176, 518, 100},  // a right-aligned 10-point text of 10 bytes
      {u"To:", 350, 680, 110},
      {u"Accounts", 680, 669, 145},
      {u"Urgent", 1708, 676, 120},
      {u"555-0123", 680, 762, 90},
      {u"No reply needed", 1750 - 238, 762, 90},
      {u"Destination:", 350, 870, 90},
      {u"From:", 350, 1021, 110},
      {u"Sender", 680, 1010, 145},
      {u"Sender company", 680, 1101, 90},
      {u"555-0100", 680, 1323, 140},
      {u"Subject:", 350, 1650, 100},
      {u"Quarterly report", 680, 1640, 130},
      {u"Please see attached.", 680, 1744, 110},
  };
  for (const auto& e : expected) {
    const AnnotationTextItem* item = Find(items, e.text);
    ASSERT_NE(item, nullptr) << std::string(e.text, e.text + std::char_traits<char16_t>::length(e.text));
    EXPECT_EQ(item->x, e.x);
    EXPECT_EQ(item->y, e.y);
    EXPECT_EQ(item->size, e.size);
    EXPECT_EQ(item->fontCode, 1);
  }
  // The second variant takes the other labels.
  FaxSettingsRecord second = Settings();
  // The date keeps its width of 176 here but hangs from another right edge, 1715 in place of 1397.
  second.variant = 1;
  const auto other = Lay(Destination(), second);
  EXPECT_NE(Find(other, u"FACSIMILE"), nullptr);
  EXPECT_NE(Find(other, u"Recipient:"), nullptr);
  EXPECT_EQ(Find(other, u"Urgent"), nullptr);  // no choice row in the second variant
  EXPECT_EQ(Find(other, u"2026-12-12")->x, 1715 - 176);
}

// The name row at y 864 has 107 mm to fill, from x 680 to 1750. A text of 52 bytes gets the size
// at which it just fits, while one of 51 bytes keeps the row's 120, although the same formula
// would give 118: the byte count decides whether to shrink, not the computed width.
TEST_F(FaxCoverLayoutTest, ALongNumberLineShrinksToFit) {
  FaxSettingsRecord settings = Settings();
  settings.prefixSwitch = 1;
  FaxDestinationRecord destination = Destination();
  const std::u16string name(49, u'9');  // 52 bytes with the prefix "P1:"
  Set(destination.name, name);
  const auto items = Lay(destination, settings);
  const AnnotationTextItem* item = Find(items, u"P1:" + name);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->size, 116);  // 107 / 52 x 2 / 0.35277777777777775 x 10, truncated
  EXPECT_EQ(item->y, 864);
  // With the switch off the selector has no effect, so the 51 digits are the whole text. The row
  // is found by its y, as the loop needs only the size.
  destination.prefixSelector = 2;
  settings.prefixSwitch = 0;
  Set(destination.name, std::u16string(51, u'9'));
  const auto plain = Lay(destination, settings);
  std::size_t sized = 0;
  for (const auto& i : plain)
    if (i.y == 864) sized = i.size;
  EXPECT_EQ(sized, 120u);  // 51 bytes: the row's own size
}

// Each break starts a new item 49 lower at the same x, so the four lines stand at 1744, 1793, 1842
// and 1891. The break characters themselves are not part of a text, or the exact match in Find
// would fail.
TEST_F(FaxCoverLayoutTest, MessageLinesBreakAtCarriageReturnLineFeed) {
  FaxDestinationRecord destination = Destination();
  Set(destination.headerText2, u"one\r\ntwo\r\nthree\r\nfour");
  const auto items = Lay(destination, Settings());
  const char16_t* lines[] = {u"one", u"two", u"three", u"four"};
  for (int i = 0; i < 4; ++i) {
    const AnnotationTextItem* item = Find(items, lines[i]);
    ASSERT_NE(item, nullptr) << i;
    EXPECT_EQ(item->y, 1744 + 49 * i);
    EXPECT_EQ(item->x, 680);
  }
}

TEST_F(FaxCoverLayoutTest, TheOwnDestinationMarkLeavesOutTheDestinationRows) {
  FaxSettingsRecord settings = Settings();
  const auto all = Lay(Destination(), settings);
  settings.ownDestination = 1;
  const auto own = Lay(Destination(), settings);
  // Picks the rows of the destination table by height: 669 is its highest item, the name, and 870
  // its lowest, the "Destination:" label. The texts stay in the order in which the items were
  // built, so the comparisons below check that order too.
  auto rowsOfTable2 = [](const std::vector<AnnotationTextItem>& items) {
    std::vector<std::u16string> texts;
    for (const auto& i : items)
      if (i.y >= 669 && i.y <= 870) texts.emplace_back(i.text);
    return texts;
  };
  EXPECT_EQ(rowsOfTable2(all),
            (std::vector<std::u16string>{u"To:", u"Accounts", u"Urgent", u"555-0123", u"No reply needed",
                                         u"Destination:", u"Accounts"}));
  // Rows 3, 4, 5, 7 and 8 give nothing; row 2 takes the settings' own destination.
  EXPECT_EQ(rowsOfTable2(own), (std::vector<std::u16string>{u"To:", u"Own destination"}));

  // A single destination leaves out rows 7 and 8 only.
  settings.ownDestination = 0;
  FaxDestinationRecord single = Destination();
  single.singleDestination = 1;
  EXPECT_EQ(rowsOfTable2(Lay(single, settings)),
            (std::vector<std::u16string>{u"To:", u"Accounts", u"Urgent", u"555-0123", u"No reply needed"}));
}

// A line holds 40 bytes of the ANSI code page, not 40 characters. In page 932 the kana takes two
// bytes, 40 and 41, so the first line stops at 39 and the whole character moves to the second
// line, 40 lower.
TEST_F(FaxCoverLayoutTest, WrappingNeverSplitsADoubleByteCharacter) {
  machine().SetKnob(knob::kAnsiCodePage, "932");
  FaxDestinationRecord destination = Destination();
  // 39 single bytes, then a double-byte character that would end at byte 41.
  const std::u16string first(39, u'a');
  Set(destination.number, first + u"\u3042" + u"bc");
  const auto items = Lay(destination, Settings());
  const AnnotationTextItem* line1 = Find(items, first);
  const AnnotationTextItem* line2 = Find(items, u"\u3042bc");
  ASSERT_NE(line1, nullptr);
  ASSERT_NE(line2, nullptr);
  EXPECT_EQ(line1->y, 762);
  EXPECT_EQ(line2->y, 802);
  // Two lines at most: the rest of a longer text is dropped.
  Set(destination.number, std::u16string(100, u'x'));
  // Of the 100 characters two lines take 40 each, and the last 20 appear nowhere.
  const auto cut = Lay(destination, Settings());
  EXPECT_NE(Find(cut, std::u16string(40, u'x')), nullptr);
  std::size_t rows = 0;
  for (const auto& i : cut)
    if (i.x == 680 && (i.y == 762 || i.y == 802)) ++rows;
  EXPECT_EQ(rows, 2u);
}

// The builder has to stop at the end of the settings array here, as there is no terminator to
// find. The exact match proves that 128 characters were kept, and the check of text[128] that the
// item is still terminated.
TEST_F(FaxCoverLayoutTest, ATextLongerThanAnItemIsCutAt128Characters) {
  FaxSettingsRecord settings = Settings();
  // Text A fills its whole array with no terminator; its row makes one line of it.
  std::fill(std::begin(settings.textA), std::end(settings.textA), u'a');
  const auto items = Lay(Destination(), settings);
  const AnnotationTextItem* item = Find(items, std::u16string(128, u'a'));
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->y, 1010);
  EXPECT_EQ(item->text[128], 0);
}

// Makes a zeroed table with room for the given number of entries. The stored count is separate
// from that room, so a table can claim more entries than it holds. Only the low byte of the count
// is written; a count above 255 needs its high byte set by the caller.
std::vector<BYTE> Table(WORD count, std::size_t entries) {
  std::vector<BYTE> table(kFaxTableHeaderSize + entries * kFaxEntrySize, 0);
  table[kFaxTableCountOffset] = static_cast<BYTE>(count);
  return table;
}
// Writes the characters without a terminator. A shorter text is ended by the zeros already in the
// table; one that fills its slot runs straight into the next field, which the tests use on
// purpose.
void PutText(std::vector<BYTE>& table, std::size_t offset, const std::u16string& text) {
  std::memcpy(table.data() + offset, text.data(), text.size() * 2);
}

// The header texts belong to the whole table and are copied into each record, while the name,
// number, mark and prefix come from the entry at the index. A slot filled to its last character
// must still give a terminated text in the record.
TEST_F(FaxCoverLayoutTest, DestinationsAreCopiedWithinTheirSlots) {
  std::vector<BYTE> table = Table(2, 2);
  PutText(table, kFaxTableText1Offset, u"Cover");
  PutText(table, kFaxTableText2Offset, u"Message");
  const std::size_t second = kFaxTableHeaderSize + kFaxEntrySize;
  table[second] = 1;
  // A name that fills its slot with no terminator, followed by the number.
  PutText(table, second + kFaxEntryNameOffset, std::u16string(kFaxNameUnits, u'N'));
  PutText(table, second + kFaxEntryNumberOffset, u"555-0100");
  table[second + kFaxEntryPrefixOffset] = 2;
  FaxDestinationRecord record{};
  ASSERT_TRUE(CopyFaxDestinationRecord(table.data(), static_cast<DWORD>(table.size()), 1, &record));
  EXPECT_EQ(std::u16string(record.name), std::u16string(kFaxNameUnits, u'N'));
  EXPECT_EQ(std::u16string(record.number), u"555-0100");
  EXPECT_EQ(std::u16string(record.headerText1), u"Cover");
  EXPECT_EQ(std::u16string(record.headerText2), u"Message");
  EXPECT_EQ(record.singleDestination, 1);
  EXPECT_EQ(record.prefixSelector, 2);
  EXPECT_EQ(record.trailingWord, 0);  // the table ends after the entry

  // A first header text that runs into the second is cut at its slot.
  PutText(table, kFaxTableText1Offset, std::u16string(60, u'T'));
  ASSERT_TRUE(CopyFaxDestinationRecord(table.data(), static_cast<DWORD>(table.size()), 0, &record));
  EXPECT_EQ(std::u16string(record.headerText1), std::u16string(kFaxText1Units, u'T'));

  // An index must be below the stored count, and its entry must also lie inside the given size.
  // The second and fourth cases pass the first rule and fail the second: index 2 is below a count
  // of 3, but only two entries are there.
  const struct {
    const char* name;
    WORD count;
    std::size_t entries;
    DWORD index;
  } refused[] = {{"index at the count", 2, 2, 2}, {"entry beyond the table", 3, 2, 2}, {"no entries", 0, 0, 0},
                 {"huge index", 0xFFFF, 1, 0xFFFE}};
  for (const auto& r : refused) {
    std::vector<BYTE> t = Table(r.count, r.entries);
    t[kFaxTableCountOffset + 1] = static_cast<BYTE>(r.count >> 8);
    EXPECT_FALSE(CopyFaxDestinationRecord(t.data(), static_cast<DWORD>(t.size()), r.index, &record)) << r.name;
  }
  // A null table is refused whatever size comes with it. In the next call the table is long
  // enough, but the size passed is not, and the size is what counts.
  EXPECT_FALSE(CopyFaxDestinationRecord(nullptr, 5000, 0, &record));
  EXPECT_FALSE(CopyFaxDestinationRecord(table.data(), 100, 0, &record));
}

}  // namespace
}  // namespace qv::test
