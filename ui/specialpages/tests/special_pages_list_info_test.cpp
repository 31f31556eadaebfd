/*
 * Checks the special pages list: how its elements become the fixed-size "SpecialPagesSummary"
 * value and are read back, and how selecting, deleting, moving and undoing change them. A first
 * group runs over the sample printer's description, the rest over CSPTestData, whose tables each
 * test can alter. Most tests build bytes with SummaryBuilder, load them into a
 * CSP_ListViewDisplayInfo and compare the result as a short string from Kinds. Elements appended
 * by hand need BuildValueMaps before they are written, because the codes come from those maps. The
 * undo tests also record the last action themselves, between the change and the undo.
 */
#include "ui/specialpages/special_pages_list_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "platform/base/utf.h"
#include "ui/core/ctrlbase/ui_command.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/specialpages/summary/tools/special_pages_summary_builder.h"
#include "ui/specialpages/tab_sepcial_page.h"
#include "ui/specialpages/tests/special_pages_test_data.h"

namespace Qvpf {
namespace {

using Bytes = std::vector<BYTE>;
using sp::Media;
using sp::SummaryBuilder;
using test::CSPTestData;

// Steps three characters at a time, two digits and one separator, so "05 10 " gives the two bytes
// 05 and 10. The separator is skipped without being looked at, and a digit left alone at the end
// is dropped.
Bytes Hex(const std::string& text) {
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < text.size(); i += 3) bytes.push_back(static_cast<BYTE>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

// The job of the golden: codes of the sample description.
std::unique_ptr<CSPElement> FrontCover() {
  return std::make_unique<CSP_CoverElement>(kSPKindFrontCover, "BothDifferent", "A4", "Blue", "Thick", "Front", "Off",
                                            "Millimeter", 0, 0);
}
std::unique_ptr<CSPElement> BackCover() {
  return std::make_unique<CSP_CoverElement>(kSPKindBackCover, "BothDifferent", "Letter", "Yellow", "Plain", "Blank",
                                            "Off", "Millimeter", 0, 0);
}
// The page comes first and the quantity second here, while the element's constructor takes them
// the other way round.
std::unique_ptr<CSPElement> Insert(int page, int quantity = 1) {
  return std::make_unique<CSP_InsertElement>("After", "Letter", "Yellow", "Labels", "Off", "Millimeter", quantity,
                                             page, 0, 0);
}
std::unique_ptr<CSPElement> Exception(int first, int last) {
  return std::make_unique<CSP_ExceptionElement>("A4", "White", "Plain", "DuplexLongEdge", "Millimeter", first, last,
                                                0, 0);
}

// Five elements of all four kinds, with the two inserts equal, so the golden also shows that
// duplicates are written twice and not merged. The maps are built first because the elements carry
// keywords such as "A4", which turn into codes only through them.
void Fill(CSP_ListViewDisplayInfo& list, IDataMgr_UI* data) {
  list.BuildValueMaps(data);
  list.Append(FrontCover());
  list.Append(Insert(3));
  list.Append(Insert(3));
  list.Append(Exception(5, 9));
  list.Append(BackCover());
}

// Copies the bytes out, so a result can be compared after the list has changed or been serialized
// again. A refused write, where Serialize returns null, comes back as an empty vector and fails
// every size check.
Bytes Serialized(CSP_ListViewDisplayInfo& list) {
  DWORD size = 0;
  const BYTE* value = list.Serialize(&size);
  return value ? Bytes(value, value + size) : Bytes();
}

Bytes RecordBytes(const SpecialPagesRecord& record) { return Bytes(record.bytes.begin(), record.bytes.end()); }

// One digit per element in list order, followed by a star if it is selected: a front cover and a
// selected insert give "13*". The digits are 1 front cover, 2 back cover, 3 insert and 4
// exception. The star needs the state to equal kSPStateSelected exactly.
std::string Kinds(const CSP_ListViewDisplayInfo& list) {
  std::string kinds;
  for (const auto& element : list.Elements())
    kinds += std::to_string(element->GetKind()) + (element->GetState() == kSPStateSelected ? "*" : "");
  return kinds;
}

// ---- over the sample printer's own description and strings

class SPListSampleTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    SampleDataMgrTest::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the next line would use a manager that may not be there.
    if (HasFatalFailure()) return;
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    // The data manager gets a plain pointer; the fixture keeps the ownership in resources_.
    data_.SetResourceHandler(resources_.get());
  }
  void TearDown() override {
    resources_.reset();
    SampleDataMgrTest::TearDown();
  }
  std::unique_ptr<CResourceHandler> resources_;
};

TEST_F(SPListSampleTest, WritesAndReadsTheSummaryValueWithTheSampleCodes) {
  CSP_ListViewDisplayInfo list;
  Fill(list, &data_);
  const Bytes value = Serialized(list);
  ASSERT_EQ(value.size(), kSpecialPagesSummarySize);
  // The value opens with a four-byte little-endian count, here 5. Each record then starts with its
  // kind and its length, and the length counts those two bytes as well: 0E is 14 for a cover, 11
  // is 17 for an insert, 10 is 16 for an exception.
  Bytes expected = Hex("05 00 00 00 01 0E 04 09 00 02 03 01 00 01 00 00 00 00 ");
  for (int i = 0; i < 2; ++i) {
    const Bytes insert = Hex("03 11 02 01 00 03 04 00 01 01 00 03 00 00 00 00 00 ");
    expected.insert(expected.end(), insert.begin(), insert.end());
  }
  // In the exception record the pages 5 and 9 stand as the little-endian pairs 05 00 and 09 00, at
  // offsets 8 and 10.
  for (const char* record : {"04 10 09 00 01 01 02 01 05 00 09 00 00 00 00 00 ", "02 0E 04 01 00 03 01 00 00 01 00 00 00 00 "}) {
    const Bytes bytes = Hex(record);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  }
  // 4 for the count, 14 for the front cover, 2 x 17 for the inserts, 16 for the exception and 14
  // for the back cover make 82.
  ASSERT_EQ(expected.size(), 82u);
  // The rest of the value must be zero. The first of these zeros stands where the next record's
  // kind would be and so ends the list.
  expected.resize(kSpecialPagesSummarySize, 0);
  EXPECT_EQ(value, expected);

  CSP_ListViewDisplayInfo loaded;
  ASSERT_TRUE(loaded.LoadFromBuffer(&data_, value.data(), static_cast<DWORD>(value.size())));
  const auto& records = loaded.Reader().Records();
  ASSERT_EQ(records.size(), 6u);
  // The reader keeps records in a layout of its own, 18 bytes for a cover and an exception alike
  // and without the length byte. The paper size code 09 is at offset 4 here but at offset 3 in the
  // stored cover, so offsets must not be carried from one layout to the other.
  EXPECT_EQ(RecordBytes(records[0]), Hex("01 04 01 00 09 00 00 00 00 00 03 02 00 00 01 00 00 00 "));
  EXPECT_EQ(RecordBytes(records[3]), Hex("04 00 09 00 00 00 00 00 01 01 00 01 02 01 05 00 09 00 "));
  ASSERT_EQ(loaded.Elements().size(), list.Elements().size());
  for (std::size_t i = 0; i < list.Elements().size(); ++i)
    EXPECT_FALSE(loaded.Elements()[i]->Differs(list.Elements()[i].get())) << i;
  // Writing the loaded list must give the same bytes, which shows that reading lost no keyword or
  // number that the value holds.
  EXPECT_EQ(Serialized(loaded), value);
  // The sample's strings name the columns.
  EXPECT_EQ(qv::Utf16ToUtf8(loaded.Elements()[0]->GetPageText(&data_)), "Front Cover");
  EXPECT_EQ(qv::Utf16ToUtf8(loaded.Elements()[3]->GetSummaryText(&data_)), "2-Sided, Long Edge; A4, White, Plain Paper");
}

// The sheet's reset empties list 0 and stores the emptied value; the covers setting follows.
TEST_F(SPListSampleTest, AResetEmptiesTheSheetsListAndStoresTheEmptyValue) {
  RegisterSpecialPagesClasses();
  CSP_ListViewDisplayInfo filled;
  Fill(filled, &data_);
  const Bytes value = Serialized(filled);
  ASSERT_EQ(data_.SetFeatureData("SpecialPagesSummary", value.data(), static_cast<DWORD>(value.size())), S_OK);
  CSP_ListViewDisplayInfo* sheet = GetSPListInfoMap()->GetListInfo(0);
  // The list is empty before the reset, so the five elements found in its undo copy afterwards
  // must have come from the value stored in the data manager, not from the list itself.
  sheet->Clear();
  CUICmd_DefaultAll(&data_, 1).ResetFeatures({"SpecialPagesSummary"}, true);
  EXPECT_FALSE(sheet->IsNotEmpty());
  EXPECT_EQ(sheet->UndoCopy().size(), 5u);
  EXPECT_EQ(sheet->GetLastAction(), kSPActionDeleteAll);
  // Filled with FF first, so that the zeros compared below must have been written by
  // GetFeatureData.
  Bytes stored(kSpecialPagesSummarySize, 0xFF);
  ASSERT_EQ(data_.GetFeatureData("SpecialPagesSummary", stored.data(), static_cast<DWORD>(stored.size())), S_OK);
  EXPECT_EQ(stored, Bytes(kSpecialPagesSummarySize, 0));
  std::string covers;
  data_.GetValue("CoverOptions", covers);
  EXPECT_EQ(covers, "None");
  // The map is reached through a global function and outlives the test, so its lists are dropped
  // here and the list source is unset for the tests that follow.
  GetSPListInfoMap()->Clear();
  SetSPListSource(nullptr);
}

// ---- over a table data manager

Bytes Value(const SummaryBuilder& builder, std::size_t size = kSpecialPagesSummarySize) { return builder.Bytes(size); }

// The first number is the paper size code, 9 for A4, and the second the paper colour code; the
// value map test below varies the second to 3 and 7.
const Media kA4{9, 1, 1, 0, 1, 0, 0};

// Every value that is not a list gives no element; the count is never read and a longer length byte
// is followed; a length byte below its kind's is refused.
TEST(SPListTest, LoadsOnlyWholeValues) {
  // The three covers differ in the length byte. 0E is the 14 bytes a cover takes; 10 announces 16
  // and is followed by two extra bytes, which the reader must step over to find the next record;
  // 0D announces 13, too few for a cover.
  const Bytes cover = Hex("01 0E 01 09 00 02 03 01 00 01 00 00 00 00 ");
  Bytes longCover = Hex("01 10 01 09 00 02 03 01 00 01 00 00 00 00 FF FF ");
  Bytes shortCover = Hex("01 0D 01 09 00 02 03 01 00 01 00 00 00 00 ");
  // The sizes are cut on purpose. An insert fills bytes 4 to 20, so a size of 4 + 17 ends just
  // where the zero kind byte would stand, and 4 + 16 loses the record's last byte. Either way the
  // whole value is refused, and so are good records followed by an unknown kind: no partial list
  // is kept.
  struct Case {
    const char* name;
    Bytes value;
    DWORD size;  // 0: the value's size
    const char* kinds;
  } cases[] = {
      {"a front cover, an insert and an exception",
       Value(SummaryBuilder().Raw(cover).Insert(2, 3, 1, kA4).Exception(5, 9, 2, kA4)), 0, "134"},
      {"four bytes", Value(SummaryBuilder(), 4), 0, ""},
      {"nothing", Bytes(), 0, ""},
      {"no end mark within the size", Value(SummaryBuilder().Insert(2, 3, 1, kA4)), 4 + 17, ""},
      {"a record past the size", Value(SummaryBuilder().Insert(2, 3, 1, kA4)), 4 + 16, ""},
      {"a kind byte at the size", Value(SummaryBuilder().Raw(cover)), 4 + 14, ""},
      {"count 3 over two records", [] {
         Bytes v = Value(SummaryBuilder().Insert(2, 3, 1, kA4).Insert(2, 4, 1, kA4));
         // Two records under a count of 3 still load as two elements, since the zero kind byte
         // decides where the list ends.
         v[0] = 3;
         return v;
       }(), 0, "33"},
      {"kind 5 after good records", Value(SummaryBuilder().Insert(2, 3, 1, kA4).Raw(Hex("05 10 "))), 0, ""},
      {"a longer length byte", Value(SummaryBuilder().Raw(longCover).Insert(2, 3, 1, kA4)), 0, "13"},
      {"a shorter length byte", Value(SummaryBuilder().Raw(shortCover).Insert(2, 3, 1, kA4)), 0, ""},
      {"a zero length byte", Value(SummaryBuilder().Raw(Hex("03 00 ")).Insert(2, 3, 1, kA4)), 0, ""},
      {"a back cover in the middle", Value(SummaryBuilder().Insert(2, 3, 1, kA4).Raw(cover).Insert(2, 4, 1, kA4)), 0,
       "313"},
      {"longer than the value: the first 8283 bytes", Value(SummaryBuilder().Insert(2, 3, 1, kA4), 9000), 0, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CSPTestData data;
    CSP_ListViewDisplayInfo list;
    const DWORD size = c.size ? c.size : static_cast<DWORD>(c.value.size());
    // An empty value goes in as a null pointer with size 0, so this row covers the null buffer
    // too. The return value is left alone because the kinds below tell whether anything was
    // loaded.
    list.LoadFromBuffer(&data, c.value.empty() ? nullptr : c.value.data(), size);
    EXPECT_EQ(Kinds(list), c.kinds);
    // Whatever was read, the list writes a whole value of its own.
    EXPECT_EQ(Serialized(list).size(), kSpecialPagesSummarySize);
  }
}

TEST(SPListTest, EqualBytesRebuildOnceAndKeepTheSelection) {
  CSPTestData data;
  data.data["SpecialPagesSummary"] = Value(SummaryBuilder().Insert(2, 3, 1, kA4).Exception(5, 6, 0, kA4));
  CSP_ListViewDisplayInfo list;
  EXPECT_TRUE(list.LoadFromSettings(&data));
  EXPECT_TRUE(list.IsModified());
  // LoadFromSettings selects the first element of a list it has just rebuilt. LoadFromBuffer
  // selects none, as the expected kinds of the previous test show, so the two are not
  // interchangeable.
  EXPECT_EQ(Kinds(list), "3*4");
  list.SetModified(false);
  list.Elements()[1]->SetState(kSPStateSelected);
  // Kept only to be compared: the same address after the second load shows that the elements were
  // left in place and not built anew.
  const CSPElement* first = list.Elements()[0].get();
  EXPECT_TRUE(list.LoadFromSettings(&data));
  EXPECT_FALSE(list.IsModified());
  EXPECT_EQ(list.Elements()[0].get(), first);
  EXPECT_EQ(Kinds(list), "3*4*");
  const Bytes same = data.data["SpecialPagesSummary"];
  // For equal bytes LoadFromBuffer returns false, meaning nothing was rebuilt, while
  // LoadFromSettings above returned true for the same bytes. Callers must not read the two results
  // alike.
  EXPECT_FALSE(list.LoadFromBuffer(&data, same.data(), static_cast<DWORD>(same.size())));
}

// The caller's buffer is copied, never kept or written: a 2-byte value loads nothing and the list
// then writes its own 8283 bytes.
TEST(SPListTest, ShortBuffersAreCopiedNotAdopted) {
  CSPTestData data;
  CSP_ListViewDisplayInfo list;
  const Bytes tiny = {7, 7};
  list.LoadFromBuffer(&data, tiny.data(), 2);
  list.BuildValueMaps(&data);
  list.Append(Insert(3));
  const Bytes value = Serialized(list);
  ASSERT_EQ(value.size(), kSpecialPagesSummarySize);
  // The count is 1 for the one insert appended; the 7 of the short buffer has left no trace.
  EXPECT_EQ(value[0], 1);
  EXPECT_EQ(tiny, (Bytes{7, 7}));
}

// A value no list of ours wrote may hold 517 exceptions; one more element must not be written past
// the value's end, and the list says it takes no more.
TEST(SPListTest, ElementsThatDoNotFitAreNotWritten) {
  CSPTestData data;
  SummaryBuilder builder;
  // 517 exceptions take 4 + 517 x 16 = 8276 of the 8283 bytes, leaving 7. Neither an insert of 17
  // bytes nor an exception of 16 fits in there.
  for (int i = 0; i < 517; ++i) builder.Exception(static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(i + 1), 0, kA4);
  const Bytes full = Value(builder);
  ASSERT_EQ(full.size(), kSpecialPagesSummarySize);
  CSP_ListViewDisplayInfo list;
  list.LoadFromBuffer(&data, full.data(), static_cast<DWORD>(full.size()));
  ASSERT_EQ(list.Elements().size(), 517u);
  // The list holds no insert at all, so the limit of 250 cannot be what refuses one here; the room
  // left in the value counts as well.
  EXPECT_FALSE(list.CanAddInsert());
  EXPECT_FALSE(list.CanAddException());
  EXPECT_EQ(Serialized(list), full);
  list.Append(Insert(600));
  // Starts at 1 so that the 0 expected below proves Serialize sets the size on failure too. It
  // gives up the whole value instead of writing the elements that would fit.
  DWORD size = 1;
  EXPECT_EQ(list.Serialize(&size), nullptr);
  EXPECT_EQ(size, 0u);
}

TEST(SPListTest, AddsUpTo250InsertsAndExceptions) {
  // The two limits are counted apart: 250 inserts still leave room for exceptions and the other
  // way round. The largest list fits exactly: 4 for the count, 250 x 17, 250 x 16, two covers of
  // 14 and the closing zero byte make 8283. The last row is one exception short of that and so
  // still takes one.
  struct Case {
    int inserts, exceptions;
    bool insert, exception;
  } cases[] = {{249, 0, true, true}, {250, 0, false, true}, {0, 250, true, false}, {250, 249, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.inserts) + " inserts, " + std::to_string(c.exceptions) + " exceptions");
    CSPTestData data;
    SummaryBuilder builder;
    for (int i = 0; i < c.inserts; ++i) builder.Insert(2, 1, 1, kA4);
    for (int i = 0; i < c.exceptions; ++i) builder.Exception(2, 2, 0, kA4);
    const Bytes value = Value(builder);
    CSP_ListViewDisplayInfo list;
    list.LoadFromBuffer(&data, value.data(), static_cast<DWORD>(value.size()));
    EXPECT_EQ(list.CanAddInsert(), c.insert);
    EXPECT_EQ(list.CanAddException(), c.exception);
  }
}

// Numbers outside 16 bits are written as 0: an unread quantity (-1) is no 65535 sheets, a custom
// size -1 no 6553.5 mm.
TEST(SPListTest, NumbersOutsideSixteenBitsAreWrittenAsZero) {
  CSPTestData data;
  CSP_ListViewDisplayInfo list;
  list.BuildValueMaps(&data);
  // The last four arguments are quantity, page and the two custom sizes. -1, 70000 and -1 do not
  // fit in 16 bits, while 65535 is the largest number that does.
  list.Append(std::make_unique<CSP_InsertElement>("After", "SpecifySize", "White", "Plain", "Off", "Millimeter", -1,
                                                  70000, -1, 65535));
  const Bytes value = Serialized(list);
  // The record begins behind the four-byte count and is 17 bytes long, hence 4 to 21. Its last
  // eight bytes are the four numbers: three pairs of 00 00, then FF FF for 65535. The pair 00 01
  // at offset 3 is the two-byte code 256 of "SpecifySize".
  EXPECT_EQ(Bytes(value.begin() + 4, value.begin() + 21),
            Hex("03 11 02 00 01 01 01 00 01 00 00 00 00 00 00 FF FF "));
}

// The maps come from each option's first "*Value:": digits after blanks up to the first other
// character, cut to the key's width, later options replacing earlier ones; an option without a
// number is not entered. Unknown keywords write 0, unknown codes read "".
TEST(SPListTest, ValueMapsFollowTheDescription) {
  CSPTestData data;
  // "Blanks" and "Later" both come to code 3, and the later one takes it over, so "Blanks" is then
  // written as 0 like an unknown colour. "Wide" is cut to one byte: 258 is 256 + 2, which leaves
  // 2.
  data.options["SPPaperColor"] = {{"NoValue", {}, u""}, {"Blanks", {"  3x"}, u""}, {"Letters", {"abc"}, u""},
                                  {"Wide", {"258"}, u""}, {"Later", {"3"}, u""}};
  // Emptied as well, so that the five options above are the only paper colours in this
  // description.
  data.options["SPPaperColor2nd"].clear();
  CSP_ListViewDisplayInfo list;
  list.BuildValueMaps(&data);
  struct Case {
    const char* colour;
    BYTE code;
  } cases[] = {{"NoValue", 0}, {"Blanks", 0}, {"Letters", 0}, {"Wide", 2}, {"Later", 3}, {"Unknown", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    BYTE record[kExceptionRecordLength] = {};
    list.WriteExceptionRecord(record, CSP_ExceptionElement("A4", c.colour, "Plain", "None", "Millimeter", 1, 1, 0, 0));
    // Offset 4 of an exception record is the paper colour and offset 5 the paper type, behind
    // kind, length and the two-byte size code.
    EXPECT_EQ(record[4], c.code);
  }
  // The same map read backwards: code 3 belongs to "Later", the last option to claim it, and no
  // option has code 7.
  const Bytes value = Value(SummaryBuilder().Exception(1, 1, 0, {9, 3, 1, 0, 1, 0, 0}).Exception(1, 1, 0, {9, 7, 1, 0, 1, 0, 0}));
  list.LoadFromBuffer(&data, value.data(), static_cast<DWORD>(value.size()));
  ASSERT_EQ(list.Elements().size(), 2u);
  EXPECT_EQ(list.Elements()[0]->GetPaperColor(), "Later");
  EXPECT_EQ(list.Elements()[1]->GetPaperColor(), "");
}

// Two descriptions in one process: the second's codes are its own, not the first's left over.
TEST(SPListTest, ValueMapsAreRebuiltForEachDescription) {
  CSPTestData first;
  CSPTestData second;
  // The second description knows only "Plain". If BuildValueMaps added to the maps instead of
  // replacing them, "Thick" would still find its code from the first one.
  second.options["SPPaperType"] = {{"Plain", {"1"}, u""}};
  second.options["SPPaperType2nd"] = second.options["SPPaperType"];
  CSP_ListViewDisplayInfo list;
  list.BuildValueMaps(&first);
  list.BuildValueMaps(&second);
  BYTE record[kExceptionRecordLength] = {};
  list.WriteExceptionRecord(record, CSP_ExceptionElement("A4", "White", "Thick", "None", "Millimeter", 1, 1, 0, 0));
  EXPECT_EQ(record[5], 0);
}

// Loads the builder's value and sets the selection from a pattern with one character per element.
// Elements beyond the end of the pattern are left unselected, so "" selects nothing.
std::unique_ptr<CSP_ListViewDisplayInfo> Loaded(CSPTestData& data, const SummaryBuilder& builder,
                                                const std::string& selected) {
  auto list = std::make_unique<CSP_ListViewDisplayInfo>();
  const Bytes value = Value(builder);
  list->LoadFromBuffer(&data, value.data(), static_cast<DWORD>(value.size()));
  for (std::size_t i = 0; i < list->Elements().size(); ++i)
    list->Elements()[i]->SetState(i < selected.size() && selected[i] == '*' ? kSPStateSelected : 0);
  return list;
}

// The job most tests share, "13342" in the form of Kinds. Its two inserts have the same page 3 and
// differ in quantity, 1 and 2, and both covers have option code 4, "BothDifferent".
SummaryBuilder Job() {
  return SummaryBuilder()
      .Cover(kSpecialPageFrontCover, 4, 1, kA4)
      .Insert(2, 3, 1, kA4)
      .Insert(2, 3, 2, kA4)
      .Exception(5, 9, 2, kA4)
      .Cover(kSpecialPageBackCover, 4, 0, kA4);
}

TEST(SPListTest, SelectionKindsAndCoverPairs) {
  // Kind 5 stands both for no selection and for a mixed one; only the count tells them apart, 0
  // against 2. Two selected covers are not mixed but report kind 1. PairCoverSelection selects the
  // other cover as soon as one is selected and leaves inserts and exceptions as they were.
  struct Case {
    const char* selected;  // '*' per selected element of the job
    int kind, count;
    bool hasSelection;
    const char* paired;
  } cases[] = {
      {"*---*", 1, 2, true, "1*3342*"},  {"*-*--", 5, 2, false, "1*33*42*"}, {"-----", 5, 0, false, "13342"},
      {"----*", 2, 1, true, "1*3342*"},  {"*----", 1, 1, true, "1*3342*"},   {"-**--", 3, 2, true, "13*3*42"},
      {"---**", 5, 2, false, "1*334*2*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    CSPTestData data;
    auto list = Loaded(data, Job(), c.selected);
    // Starts at -1, so that a count of 0 must really have been written by the call.
    int count = -1;
    EXPECT_EQ(list->GetSelectionKind(&count), c.kind);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(list->HasSelection(), c.hasSelection);
    list->PairCoverSelection();
    EXPECT_EQ(Kinds(*list), c.paired);
  }
}

TEST(SPListTest, DeletingSelectsTheNextElementAndUndoRestores) {
  struct Case {
    const char* selected;
    const char* after;
  } cases[] = {
      {"-*---", "13*42"},  // the next one takes the selection
      {"-**--", "14*2"},   // the next one not deleted
      {"----*", "1*334"},  // nothing after it: the first
      {"*****", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selected);
    CSPTestData data;
    auto list = Loaded(data, Job(), c.selected);
    ASSERT_TRUE(list->DeleteSelected(&data));
    EXPECT_EQ(Kinds(*list), c.after);
    const int deleted = kSPActionDeleteSelected;
    // CanUndo and Undo go by the last action as well as by the undo copy, so the test records the
    // deletion first, and further down the undo itself, after which a second undo is refused.
    list->SetLastAction(&deleted);
    ASSERT_TRUE(list->CanUndo(&data));
    ASSERT_TRUE(list->Undo(&data));
    // The elements come back with the states they had.
    auto before = Loaded(data, Job(), c.selected);
    // Covers come back as a pair: deleting only the back cover leaves "1*334", yet the undo gives
    // "1*3342*" with both covers selected. The other patterns either hold no cover or both, so
    // pairing changes nothing for them.
    before->PairCoverSelection();
    EXPECT_EQ(Kinds(*list), Kinds(*before));
    const int undone = kSPActionUndo;
    list->SetLastAction(&undone);
    EXPECT_FALSE(list->CanUndo(&data));
    EXPECT_FALSE(list->Undo(&data));
  }
  CSPTestData data;
  auto list = Loaded(data, Job(), "-----");
  // With nothing selected the deletion is refused, and the covers setting must stay as it was.
  EXPECT_FALSE(list->DeleteSelected(&data));
  EXPECT_EQ(data.values["CoverOptions"], "BothDifferent");
}

// After inserts were added, undo selects the element that stood just before the first of them.
TEST(SPListTest, UndoOfAddedInsertsSelectsWhereTheyWent) {
  // The restored selection follows the index of the first added insert. At index 1 element 0 is
  // selected; at index 2 element 1 is; at index 0 nothing stands before it, so the first element
  // is taken. All elements were selected when they went into the undo copy, so the undo must also
  // clear the others.
  struct Case {
    const char* name;
    SummaryBuilder before;
    SummaryBuilder after;
    const char* restored;
  } cases[] = {
      {"after the front cover", SummaryBuilder().Cover(kSpecialPageFrontCover, 1, 1, kA4).Exception(5, 5, 0, kA4),
       SummaryBuilder().Cover(kSpecialPageFrontCover, 1, 1, kA4).Insert(2, 3, 1, kA4).Insert(2, 3, 1, kA4).Exception(
           5, 5, 0, kA4),
       "1*4"},
      {"leading the list", SummaryBuilder().Exception(5, 5, 0, kA4).Exception(7, 7, 0, kA4),
       SummaryBuilder().Insert(2, 3, 1, kA4).Exception(5, 5, 0, kA4).Exception(7, 7, 0, kA4), "4*4"},
      {"at the end", SummaryBuilder().Exception(5, 5, 0, kA4).Exception(7, 7, 0, kA4),
       SummaryBuilder().Exception(5, 5, 0, kA4).Exception(7, 7, 0, kA4).Insert(2, 9, 1, kA4), "44*"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSPTestData data;
    // The list as the add dialog leaves it: the old elements, all selected, in the undo copy, and
    // the new list in place.
    auto list = Loaded(data, c.before, "**");
    ASSERT_TRUE(list->DeleteAllElements());
    const auto after = Loaded(data, c.after, "");
    // The second list owns its elements, so clones are appended and each list keeps its own.
    for (const auto& element : after->Elements()) list->Append(element->Clone());
    const int added = kSPActionInserts;
    list->SetLastAction(&added);
    ASSERT_TRUE(list->Undo(&data));
    EXPECT_EQ(Kinds(*list), c.restored);
    EXPECT_TRUE(list->UndoCopy().empty());
  }
}

// Each kind of element is guarded by its own add feature: an undo copy of one kind is refused only
// while that kind's feature is disabled (state 8).
TEST(SPListTest, UndoIsRefusedWhileItsElementsCannotBeAdded) {
  const SummaryBuilder covers =
      SummaryBuilder().Cover(kSpecialPageFrontCover, 4, 1, kA4).Cover(kSpecialPageBackCover, 4, 0, kA4);
  const SummaryBuilder inserts = SummaryBuilder().Insert(2, 3, 1, kA4).Insert(2, 4, 1, kA4);
  const SummaryBuilder exceptions = SummaryBuilder().Exception(5, 9, 2, kA4);
  struct Case {
    const char* name;
    // Only a reference is held, so the three builders above must live as long as the table.
    const SummaryBuilder& undone;
    const char* disabled;
    int state;
    bool canUndo;
  } cases[] = {
      {"covers, covers disabled", covers, "OpenAddCovers", 8, false},
      {"covers, covers hidden", covers, "OpenAddCovers", 9, true},
      {"covers, inserts disabled", covers, "OpenAddInserts", 8, true},
      {"covers, exceptions disabled", covers, "OpenAddExceptions", 8, true},
      {"inserts, inserts disabled", inserts, "OpenAddInserts", 8, false},
      {"inserts, covers disabled", inserts, "OpenAddCovers", 8, true},
      {"inserts, exceptions disabled", inserts, "OpenAddExceptions", 8, true},
      {"exceptions, exceptions disabled", exceptions, "OpenAddExceptions", 8, false},
      {"exceptions, covers disabled", exceptions, "OpenAddCovers", 8, true},
      {"exceptions, inserts disabled", exceptions, "OpenAddInserts", 8, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSPTestData data;
    // Just one feature is changed per row, which leaves the others at the defaults of CSPTestData.
    // State 9 does not block the undo; state 8 does.
    data.states[c.disabled] = c.state;
    auto list = Loaded(data, c.undone, "");
    ASSERT_TRUE(list->DeleteAllElements());
    const int all = kSPActionDeleteAll;
    list->SetLastAction(&all);
    EXPECT_EQ(list->CanUndo(&data), c.canUndo);
  }
}

// A load that rebuilds the elements drops the undo copy: there is nothing left to undo, and an undo
// must not empty the list.
TEST(SPListTest, AReloadLeavesNothingToUndo) {
  CSPTestData data;
  auto list = Loaded(data, Job(), "-*---");
  ASSERT_TRUE(list->DeleteSelected(&data));
  const int deleted = kSPActionDeleteSelected;
  list->SetLastAction(&deleted);
  // The bytes must differ from those loaded before: equal ones would rebuild nothing, and the undo
  // copy would stay.
  const Bytes other = Value(SummaryBuilder().Exception(5, 6, 0, kA4));
  ASSERT_TRUE(list->LoadFromBuffer(&data, other.data(), static_cast<DWORD>(other.size())));
  EXPECT_FALSE(list->CanUndo(&data));
  EXPECT_FALSE(list->Undo(&data));
  EXPECT_EQ(Kinds(*list), "4");
}

// Only inserts of one place move, and only among themselves.
TEST(SPListTest, MovesInsertsOfOnePage) {
  // A move needs the neighbour on that side of the selected run to be an insert of the same page.
  // Another page, an exception or the end of the list stops it, and so does an empty selection.
  struct Case {
    const char* name;
    SummaryBuilder job;
    const char* selected;
    bool up, down;
    const char* movedUp;
  } cases[] = {
      {"an insert after another of its page", SummaryBuilder().Insert(2, 4, 1, kA4).Insert(2, 4, 2, kA4), "-*", true,
       false, "3*3"},
      {"after an insert of page 3", SummaryBuilder().Insert(2, 3, 1, kA4).Insert(2, 4, 2, kA4), "-*", false, false, ""},
      {"after an exception", SummaryBuilder().Exception(4, 4, 0, kA4).Insert(2, 4, 2, kA4), "-*", false, false, ""},
      {"the first element", SummaryBuilder().Insert(2, 4, 1, kA4).Insert(2, 4, 2, kA4), "*-", false, true, ""},
      {"the first two of three", SummaryBuilder().Insert(2, 4, 1, kA4).Insert(2, 4, 2, kA4).Insert(2, 4, 3, kA4),
       "**-", false, true, ""},
      {"before an exception", SummaryBuilder().Insert(2, 4, 1, kA4).Exception(4, 4, 0, kA4), "*-", false, false, ""},
      {"nothing selected", SummaryBuilder().Insert(2, 4, 1, kA4).Insert(2, 4, 2, kA4), "--", false, false, ""},
      {"two of three", SummaryBuilder().Insert(2, 4, 1, kA4).Insert(2, 4, 2, kA4).Insert(2, 4, 3, kA4), "-**", true,
       false, "3*3*3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSPTestData data;
    auto list = Loaded(data, c.job, c.selected);
    EXPECT_EQ(list->CanMoveUp(&data), c.up);
    EXPECT_EQ(list->CanMoveDown(&data), c.down);
    if (c.down) {
      // The selected run moves one place back: the element behind it comes in front.
      auto moved = Loaded(data, c.job, c.selected);
      // For "**-" the last star is at 1, so the element behind is at 2, with quantity 3. After the
      // move the quantities read 3, 1, 2: that element is at index 0, where the run began, and
      // index 2 belongs to the run.
      const std::size_t behind = std::string(c.selected).rfind('*') + 1;
      const int quantity = moved->Elements()[behind]->GetQuantity();
      ASSERT_TRUE(moved->MoveDown());
      EXPECT_EQ(moved->Elements()[std::string(c.selected).find('*')]->GetQuantity(), quantity);
      EXPECT_EQ(moved->Elements()[behind]->GetState(), kSPStateSelected);
      // A move puts the complete former order into the undo copy, not just the elements that
      // changed places.
      EXPECT_EQ(moved->UndoCopy().size(), moved->Elements().size());
    }
    if (!c.up) continue;
    const int quantity = list->Elements()[0]->GetQuantity();
    ASSERT_TRUE(list->MoveUp());
    EXPECT_EQ(Kinds(*list), c.movedUp);
    // In the rows that can move up, the run reaches from index 1 to the end, so the element in
    // front of it lands at the back: quantities 1, 2, 3 become 2, 3, 1.
    EXPECT_EQ(list->Elements().back()->GetQuantity(), quantity);
    EXPECT_EQ(list->UndoCopy().size(), list->Elements().size());
  }
}

TEST(SPListTest, PageRangeTextIsAnExceptionsPages) {
  CSP_ListViewDisplayInfo list;
  // The temporary element lives until the end of the full expression, so passing its plain pointer
  // is enough. Equal first and last pages shrink to one number; for other kinds and for null the
  // text is empty.
  EXPECT_EQ(list.GetPageRangeText(Exception(7, 7).get()), u"7");
  EXPECT_EQ(list.GetPageRangeText(Exception(7, 9).get()), u"7-9");
  EXPECT_EQ(list.GetPageRangeText(Insert(7).get()), u"");
  EXPECT_EQ(list.GetPageRangeText(FrontCover().get()), u"");
  EXPECT_EQ(list.GetPageRangeText(nullptr), u"");
}

// Only a leading front cover of "FrontOnly" is taken away.
TEST(SPListTest, RemovesOnlyALeadingFrontOnlyCover) {
  // The second argument of Cover is the option code: 1 is "FrontOnly", 4 is "BothDifferent". The
  // back cover row has code 1 too, so the option alone must not be enough to remove a cover.
  struct Case {
    const char* name;
    SummaryBuilder job;
    bool removed;
    const char* left;
  } cases[] = {
      {"a FrontOnly front cover", SummaryBuilder().Cover(kSpecialPageFrontCover, 1, 1, kA4).Insert(2, 3, 1, kA4), true,
       "3"},
      {"a BothDifferent front cover", SummaryBuilder().Cover(kSpecialPageFrontCover, 4, 1, kA4).Insert(2, 3, 1, kA4),
       false, "13"},
      {"a FrontOnly back cover", SummaryBuilder().Insert(2, 3, 1, kA4).Cover(kSpecialPageBackCover, 1, 0, kA4), false,
       "32"},
      {"an empty list", SummaryBuilder(), false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CSPTestData data;
    auto list = Loaded(data, c.job, "");
    EXPECT_EQ(list->RemoveFrontOnlyCover(), c.removed);
    EXPECT_EQ(Kinds(*list), c.left);
  }
}

// An edit dialog edits several elements at once only for two or more inserts or exceptions.
TEST(SPListTest, MultiEditIsAnEditOfSeveralInsertsOrExceptions) {
  const SummaryBuilder job = SummaryBuilder()
                                 .Cover(kSpecialPageFrontCover, 4, 1, kA4)
                                 .Insert(2, 3, 1, kA4)
                                 .Insert(2, 3, 2, kA4)
                                 .Exception(5, 9, 2, kA4)
                                 .Exception(11, 12, 2, kA4)
                                 .Cover(kSpecialPageBackCover, 4, 0, kA4);
  // The same two inserts count as a multiple edit under dialog 4 but not under dialog 2, so the
  // open dialog matters as well as the selection. Two covers are one kind and a count of 2, and
  // still no multiple edit.
  struct Case {
    const char* selected;
    int dialog;
    bool multi;
  } cases[] = {
      {"-**---", 4, true},   {"---**-", 4, true},  {"-**---", 2, false},
      {"-*----", 4, false},  {"---*-*", 4, false},  // an exception and a cover
      {"*----*", 4, false},                         // the two covers
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.selected) + " dialog " + std::to_string(c.dialog));
    CSPTestData data;
    auto list = Loaded(data, job, c.selected);
    list->SetOpenDialog(&c.dialog);
    EXPECT_EQ(list->IsMultiEdit(), c.multi);
  }
}

TEST(SPListTest, NumberInSequenceReportsOnlyAChange) {
  CSPTestData data;
  CSP_ListViewDisplayInfo list;
  EXPECT_FALSE(list.RefreshNumberInSequence(&data)) << "1, as the list starts";
  data.numbers["NumberInSequence"] = 3;
  EXPECT_TRUE(list.RefreshNumberInSequence(&data));
  EXPECT_EQ(list.NumberInSequence(), 3);
  EXPECT_FALSE(list.RefreshNumberInSequence(&data));
  // Once the setting is gone the last number read, 3, has to stay; falling back to the initial 1
  // would report a change that nobody made.
  data.numbers.erase("NumberInSequence");
  EXPECT_FALSE(list.RefreshNumberInSequence(&data)) << "an unreadable setting changes nothing";
  EXPECT_EQ(list.NumberInSequence(), 3);
}

// The sheet's list (0) and the saved-settings preview's (1) are two lists, each kept by its id.
TEST(SPListTest, EachListIdHasItsOwnList) {
  CSPListInfoMap* map = GetSPListInfoMap();
  // Drops whatever earlier tests left in the shared map, so that both lists start out empty.
  map->Clear();
  CSP_ListViewDisplayInfo* sheet = map->GetListInfo(0);
  CSP_ListViewDisplayInfo* preview = map->GetListInfo(1);
  ASSERT_NE(sheet, nullptr);
  EXPECT_NE(sheet, preview);
  preview->Append(Exception(5, 6));
  // The map hands out the same list again for an id, so an element appended through one pointer is
  // seen through the next.
  EXPECT_EQ(map->GetListInfo(1), preview);
  EXPECT_EQ(map->GetListInfo(1)->Elements().size(), 1u);
  EXPECT_TRUE(map->GetListInfo(0)->Elements().empty());
  map->Clear();
}

// An undo that brings a cover back to the front sets "CoverOptions" to its option again.
TEST(SPListTest, UndoPutsTheCoverOptionBack) {
  CSPTestData data;
  auto list = Loaded(data, Job(), "");
  // DeleteAll takes the data manager because it also writes "CoverOptions"; DeleteAllElements,
  // used in the tests above, takes none and only moves the elements to the undo copy.
  ASSERT_TRUE(list->DeleteAll(&data));
  EXPECT_EQ(data.values["CoverOptions"], "None");
  const int all = kSPActionDeleteAll;
  list->SetLastAction(&all);
  ASSERT_TRUE(list->Undo(&data));
  // The option comes from the restored cover, whose code 4 is "BothDifferent".
  EXPECT_EQ(data.values["CoverOptions"], "BothDifferent");
}

}  // namespace
}  // namespace Qvpf
