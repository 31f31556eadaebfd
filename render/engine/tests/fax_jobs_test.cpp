// Direct-fax jobs: the destination table from the job's fax lines, the cover data of the device
// attributes, and whole jobs with their cover pages as the printer receives them.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/win_errors.h"
#include "platform/device/qnt_reader.h"
#include "platform/kernel/files.h"
#include "platform/kernel/system_folders.h"
#include "platform/testing/machine_fixture.h"
#include "render/engine/fax_jobs.h"
#include "render/engine/render_engine.h"
#include "render/engine/tests/device_data_pair.h"
#include "render/engine/tests/drawing_fixture.h"
#include "render/plugin/ddd_writer/ddd_font_record_builder.h"
#include "render/plugin/ddd_writer/ddd_pair_source.h"
#include "render/plugin/support/plugin_state.h"

namespace qv::test {
namespace {

std::string Line(const std::string& key, const std::string& value) {
  return "@PJL SET JOBATTR=\"@" + key + "=" + value + "\"\n";
}

std::u16string EntryText(const std::vector<BYTE>& table, std::size_t entry, DWORD offset) {
  std::u16string text;
  const BYTE* at = table.data() + kFaxTableHeaderSize + entry * kFaxEntrySize + offset;
  for (std::size_t i = 0; i < 130 && LoadLE<WORD>(at + 2 * i); ++i) text.push_back(LoadLE<WORD>(at + 2 * i));
  return text;
}

TEST(FaxDestinationTableTest, EachNumberOpensAnEntryAndItsNameFollows) {
  const std::string lines = "@PJL SET FAXNUMBER=\"9\"\n" + Line("DESE", "0311111111") + Line("DENA", "Office") +
                            Line("DESE", "0322222222") + "@PJL COMMENT other\r\n" + Line("DESE", "0333333333") +
                            Line("DENA", "D\xe9p\xf4t");
  std::vector<BYTE> table;
  ASSERT_EQ(BuildFaxDestinationTable(lines, 1252, &table), "");
  ASSERT_EQ(table.size(), kFaxTableHeaderSize + 3 * kFaxEntrySize);
  EXPECT_EQ(LoadLE<WORD>(table.data() + kFaxTableCountOffset), 3);
  EXPECT_EQ(EntryText(table, 0, kFaxEntryNumberOffset), u"0311111111");
  EXPECT_EQ(EntryText(table, 0, kFaxEntryNameOffset), u"Office");
  EXPECT_EQ(EntryText(table, 1, kFaxEntryNameOffset), u"");  // a number without a name
  EXPECT_EQ(EntryText(table, 2, kFaxEntryNameOffset), u"D\u00e9p\u00f4t");
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(LoadLE<WORD>(table.data() + kFaxTableHeaderSize + i * kFaxEntrySize), 0) << "type of entry " << i;
  // The header's texts stay empty, and the layout reads the entries back.
  FaxDestinationRecord record{};
  ASSERT_TRUE(CopyFaxDestinationRecord(table.data(), static_cast<DWORD>(table.size()), 2, &record));
  EXPECT_EQ(std::u16string(record.number), u"0333333333");
  EXPECT_EQ(record.headerText1[0], 0);

  EXPECT_EQ(BuildFaxDestinationTable("@PJL SET FAXNAME=\"x\"\n", 1252, &table), "");
  EXPECT_TRUE(table.empty());
}

TEST(FaxDestinationTableTest, MalformedLinesAreRefusedWithTheirReason) {
  std::string many;
  for (int i = 0; i <= static_cast<int>(kFaxDestinationLimit); ++i) many += Line("DESE", std::to_string(1000 + i));
  struct Case {
    std::string lines;
    std::string reason;
  } cases[] = {
      {Line("DESE", "1") + "@PJL SET JOBATTR=\"@DENA=Ann\"", "fax line 2 has no line feed"},
      {"@PJL SET JOBATTR=\"@DESE=123\n", "fax line 1 does not end in its closing quote"},
      {"@PJL SET JOBATTR=\"@DESE=1\"23\"\n", "fax line 1 does not end in its closing quote"},
      {Line("DENA", "Ann") + Line("DESE", "1"), "fax line 1: a name before any number"},
      {Line("DESE", "1") + Line("DENA", "Ann") + Line("DENA", "Bob"), "fax line 3: a second name for one number"},
      {Line("DESE", ""), "fax line 1: a destination without a number"},
      {Line("DESE", std::string(130, '1')), "fax line 1: the number is longer than 129 characters"},
      {Line("DESE", "1") + Line("DENA", std::string(200, 'n')), "fax line 2: the name is longer than 129 characters"},
      {many, "more than 100 destinations"},
  };
  for (const Case& c : cases) {
    std::vector<BYTE> table(4, 1);
    EXPECT_EQ(BuildFaxDestinationTable(c.lines, 1252, &table), c.reason) << c.lines.substr(0, 60);
    EXPECT_TRUE(table.empty());
  }
  // Exactly the limit is taken.
  std::vector<BYTE> table;
  EXPECT_EQ(BuildFaxDestinationTable(many.substr(0, many.rfind("@PJL")), 1252, &table), "");
  EXPECT_EQ(LoadLE<WORD>(table.data() + kFaxTableCountOffset), kFaxDestinationLimit);
}

// Each destination's header keeps its own number and name lines and every line that is not a
// destination's, in order and with its line end.
TEST(FaxDestinationTableTest, EachDestinationsHeaderKeepsOnlyItsOwnLines) {
  const std::string before = "@PJL SET FAXNUMBER=\"9\"\r\n";
  const std::string lines = before + Line("DESE", "031") + Line("DENA", "Office") + "@PJL COMMENT between\n" +
                            Line("DESE", "032") + Line("DESE", "033") + Line("DENA", "Depot") + "trailing";
  const struct {
    DWORD n;
    std::string expected;
  } cases[] = {
      {0, before + Line("DESE", "031") + Line("DENA", "Office") + "@PJL COMMENT between\n" + "trailing"},
      {1, before + "@PJL COMMENT between\n" + Line("DESE", "032") + "trailing"},
      {2, before + "@PJL COMMENT between\n" + Line("DESE", "033") + Line("DENA", "Depot") + "trailing"},
      {3, before + "@PJL COMMENT between\n" + "trailing"},
  };
  for (const auto& c : cases) EXPECT_EQ(FaxLinesForDestination(lines, c.n), c.expected) << "destination " << c.n;
}

// The two records from the device attributes, texts cut to their fields, and the layout's settings
// made of them.
TEST(FaxCoverDataTest, RecordsAreCutToTheirFieldsAndFeedTheLayout) {
  render::test::FakeDevice device(
      {{1804, 1}, {379, 3}, {1807, 1}, {1808, 2}, {1809, 1}, {4111, 1}, {5142, 7}, {5144, 8}, {5145, 9}}, {}, {},
      {{1805, u"12345678"},
       {1806, u"Sender"},
       {1820, u"Own"},
       {1821, std::u16string(300, u'c')},
       {1822, u"Phone"},
       // A surrogate pair across the field's end is not cut in half.
       {1823, std::u16string(29, u'x') + u"\U0001F4E0"},
       {5141, u"TO:"},
       {5143, u"ATTN-LONG"}});
  RenderPdevOwner owner;
  owner.device = &device;
  RenderPdev* record = NewRenderPdev(&owner);
  ASSERT_NE(record, nullptr);
  FaxCoverSheetRecord cover{};
  ReadFaxCoverSheetRecord(record, 3, &cover);
  EXPECT_EQ(cover.flags, 1);
  EXPECT_EQ(cover.destinations, 3);
  EXPECT_EQ(std::u16string(cover.mark), u"1234");
  EXPECT_EQ(std::u16string(cover.comment), std::u16string(208, u'c'));
  EXPECT_EQ(std::u16string(cover.senderDetails2), std::u16string(29, u'x'));
  ReadFaxCoverSheetRecord(record, 1, &cover);
  EXPECT_EQ(cover.destinations, 0);  // attribute 379 counts only for several destinations

  FaxHeaderRecord header{};
  ReadFaxHeaderRecord(record, &header);
  EXPECT_EQ(header.prefixOn, 1);
  EXPECT_EQ(std::u16string(header.prefix2), u"TO:");
  EXPECT_EQ(std::u16string(header.prefix1), u"ATTN-");
  EXPECT_EQ(header.value5142 + header.value5144 + header.value5145, 7 + 8 + 9);

  FaxSettingsRecord settings{};
  FaxSettingsFromRecords(cover, header, &settings);
  EXPECT_EQ(settings.variant, 1);
  EXPECT_EQ(settings.ownDestination, 0);
  EXPECT_EQ(settings.choice1, 2);
  EXPECT_EQ(settings.choice2, 1);
  EXPECT_EQ(settings.prefixSwitch, 1);
  EXPECT_EQ(std::u16string(settings.mainText), u"1234");
  EXPECT_EQ(std::u16string(settings.destinationText), u"Own");
  EXPECT_EQ(std::u16string(settings.textA), u"Sender");
  EXPECT_EQ(std::u16string(settings.textB), std::u16string(208, u'c'));
  EXPECT_EQ(std::u16string(settings.textC), u"Phone");
  FreeRenderPdev(record);
}

// A direct-fax job on a device data with a cover file, font 1 for the text block and paper id 9
// (A4), printed on Letter; everything the printer takes is kept.
class FaxJobTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::istringstream source(
        "global 27 1 0\n"
        "global 28 \"cover.raw\"\n"
        "size 1 2100 2970 2100 2970\n"
        "size 2 42 42 2058 2928\n"
        "size 3 42 42 42 42\n"
        "paper 9 \"A4\" a=1 b=3 c=2 flags=0x0009 companion\n");
    ::ddd::writer::DddPairWriter writer = ::ddd::writer::ParsePairSource(source);
    ::ddd::font::FontRecordFields fields;
    fields.face = "Helvetica";
    fields.alternative = "Helvetica";
    fields.widths.assign(95, 600);
    for (std::uint16_t g = 0; g < 95; ++g) fields.directGlyphs.push_back(g);
    fields.pitchWidth = 600;
    ::ddd::writer::DeviceFont body;
    body.name = ::ddd::writer::CountedString::Text("Helvetica");
    body.fontData = ::ddd::font::BuildFontRecord(fields);
    writer.Add(11, 1, body, false, 1);
    OpenPairImage(kFolder + u"fax.ddd", writer.Build(), &data_);
    WriteMachineFile(kFolder + u"cover.raw", kCover);
    qvrender::State().folder = kFolder;
  }
  void TearDown() override {
    qvrender::State().folder.clear();
    DddClosePair(&data_.main, &data_.companion);
    MachineTest::TearDown();
  }

  struct Result {
    BOOL ended = FALSE;
    DWORD error = 0;
    DWORD pageError = 0;  // the first failed page's
    std::vector<device::QntRecord> records;
    std::string bytes;
    // The framing and cover operators in order: 'Ec' and 'Eg' with their fields.
    std::string Outline() const {
      std::string out;
      for (const device::QntRecord& r : records) {
        if (r.kind == "Ec" || r.kind == "Eg") out += r.kind + "(" + r.fields + ") ";
        else if (r.kind == "Dd" || r.kind == "AC" || r.kind == "FB" || r.kind == "ED" || r.kind == "uel") out += r.kind + " ";
      }
      return out;
    }
  };

  // Prints `pages` pages with the job's fax lines and attributes.
  Result Print(const std::string& faxLines, int pages, std::map<uint16_t, int64_t> numbers = {},
               std::map<uint16_t, std::u16string> texts = {}, std::set<uint32_t> capabilities = {}) {
    std::map<uint16_t, int64_t> all = {{8205, 0x01020013}, {20, 600}, {348, 600}, {13, 7}, {16, 1}, {12, 1}, {270, 1}};
    for (const auto& [id, value] : numbers) all[id] = value;
    render::test::FakeDevice device(all, std::move(capabilities), {}, texts);
    device.faxLines = faxLines;
    DEVOBJ devobj{};
    RenderPdevOwner owner;
    SURFOBJ surface{};
    devobj.pdevOEM = &owner;
    surface.dhpdev = &devobj;
    surface.iType = STYPE_DEVICE;
    surface.sizlBitmap = {5100, 6600};
    owner.device = &device;
    owner.services = &render::test::kHeaderServices;
    RenderPdev* record = NewRenderPdev(&owner);
    owner.renderPdev = record;
    record->printer = reinterpret_cast<HANDLE>(0x5A);
    record->deviceData = &data_;
    record->directFax.directFax = 1;
    record->pagePaper.width = MicronsToInternalUnits(215900);
    record->pagePaper.height = MicronsToInternalUnits(279400);
    record->pagePaper.imageable[2] = record->pagePaper.width;
    record->pagePaper.imageable[3] = record->pagePaper.height;
    render::test::PrinterBytes().clear();
    Result result;
    DrvStartDocImpl(&surface, const_cast<LPWSTR>(u"fax"), 3);
    if (record->output.sink) record->output.sink->printerWrite = render::test::TakePrinterWrite;
    for (int i = 0; i < pages; ++i) {
      SetLastError(0);
      if ((!DrvStartPageImpl(&surface) || !DrvSendPageImpl(&surface)) && !result.pageError)
        result.pageError = GetLastError();
    }
    SetLastError(0);
    result.ended = DrvEndDocImpl(&surface, 0);
    result.error = GetLastError();
    record->deviceData = nullptr;
    DrvDisablePDEVImpl(record);
    result.bytes = render::test::PrinterBytes();
    result.records = device::ReadQntJob(std::span(reinterpret_cast<const uint8_t*>(result.bytes.data()),
                                                  result.bytes.size()))
                         .records;
    return result;
  }

  static std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }

  const std::u16string kFolder = u"C:\\drivers\\qvfax\\";
  const std::string kCover = "ACACAC";  // three operators without data
  DeviceDataRecord data_{};
};

constexpr const char* kLetter = "Ec(mode=1 source=7 size=81 width=215.9 height=279.4) ";
// The destination's name twice (table 2's own row and its prefixed row) and its number.
constexpr const char* kTextBlock = "Dd Dd Dd ";
std::string Page() { return std::string(kLetter) + "FB ED "; }

TEST_F(FaxJobTest, OneDestinationGetsItsCoverPageFirstInTheOneJob) {
  const Result r = Print(Line("DESE", "0311111111") + Line("DENA", "Office"), 2);
  EXPECT_TRUE(r.ended);
  // The cover on the job's own paper, the cover file, the text block; then the two pages.
  EXPECT_EQ(r.Outline(), "uel " + std::string(kLetter) + "AC AC AC " + kTextBlock + "FB ED " + Page() + Page() + "uel ");
  EXPECT_EQ(Count(r.bytes, "Office"), 2u);
  EXPECT_EQ(Count(r.bytes, "0311111111"), 1u);
  EXPECT_EQ(Count(r.bytes, "DIRECTFAX"), 1u);
}

TEST_F(FaxJobTest, AnOverlayCoverIsDrawnOnTheCoverPaper) {
  const Result r = Print(Line("DESE", "0311111111"), 1, {}, {{1830, u"C:\\Forms\\COVER1.frm"}});
  EXPECT_TRUE(r.ended);
  // Paper id 9 of the device data (A4, its size code 9), the form instead of the cover file; a
  // destination without a name shows only its number.
  EXPECT_EQ(r.Outline(), "uel Ec(mode=1 source=7 size=9) Eg(name=\"COVER1\" matrix=1,0,0,1,0,0 k1=0) Dd FB ED " +
                             Page() + "uel ");
  EXPECT_EQ(Count(r.bytes, kCover), 0u);
}

// A booklet whose face count goes into the job header holds its prologue back until the end: the
// cover page waits with it and follows the header, as in any other fax job.
TEST_F(FaxJobTest, ACoverPageFollowsAPrologueHeldBackToTheEnd) {
  const Result r = Print(Line("DESE", "0311111111") + Line("DENA", "Office"), 2, {{321, 2}, {446, 1}, {1328, 1}}, {},
                         {qv::render::kCapQjclBookletCount});
  EXPECT_TRUE(r.ended);
  const std::string outline = r.Outline();
  ASSERT_EQ(outline.rfind("uel " + std::string(kLetter) + "AC AC AC " + kTextBlock + "FB ED ", 0), 0u) << outline;
  EXPECT_EQ(Count(outline, "uel "), 2u) << outline;
  EXPECT_EQ(Count(r.bytes, "Office"), 2u);
}

// The fax work file named by attribute 375 goes with the job, from the temporary folder only: a bare
// name is taken there, any other place is left alone.
TEST_F(FaxJobTest, TheFaxWorkFileIsDeletedFromTheTemporaryFolderOnly) {
  char16_t temp[261] = {};
  ASSERT_GT(GetTempPathW(261, temp), 0u);
  const std::u16string folder(temp);
  const std::string lines = Line("DESE", "0311111111");
  const struct {
    std::u16string written, named;
    bool deleted;
  } cases[] = {
      {folder + u"fax1.tmp", folder + u"fax1.tmp", true},
      {folder + u"fax2.tmp", u"fax2.tmp", true},
      {kFolder + u"fax3.tmp", kFolder + u"fax3.tmp", false},
      {kFolder + u"fax4.tmp", folder + u"..\\qvfax\\fax4.tmp", false},
  };
  for (const auto& c : cases) {
    WriteMachineFile(c.written, "work");
    ASSERT_NE(GetFileAttributesW(c.written.c_str()), INVALID_FILE_ATTRIBUTES);
    for (const bool several : {false, true}) {
      if (GetFileAttributesW(c.written.c_str()) == INVALID_FILE_ATTRIBUTES) WriteMachineFile(c.written, "work");
      const Result r = Print(several ? lines + Line("DESE", "0322222222") : lines, 1, {}, {{375, c.named}});
      // The second destination's job cannot be opened here; the work file goes all the same.
      EXPECT_EQ(r.ended, !several);
      EXPECT_EQ(GetFileAttributesW(c.written.c_str()) == INVALID_FILE_ATTRIBUTES, c.deleted)
          << std::string(c.named.begin(), c.named.end()) << (several ? " (several)" : "");
    }
  }
}

// Several destinations: the pages are recorded and each destination gets a job of its own. Here
// the printer cannot open a second job: the first destination's job is whole, the job fails with
// the reason, and no half job follows.
TEST_F(FaxJobTest, SeveralDestinationsStopWhenASecondJobCannotBeOpened) {
  const Result r = Print(Line("DESE", "0311111111") + Line("DENA", "Office") + Line("DESE", "0322222222") +
                             Line("DENA", "Branch"),
                         2);
  EXPECT_FALSE(r.ended);
  EXPECT_NE(r.error, 0u);
  EXPECT_EQ(r.Outline(), "uel " + std::string(kLetter) + "AC AC AC " + kTextBlock + "FB ED " + Page() + Page() + "uel ");
  EXPECT_EQ(Count(r.bytes, "Office"), 2u);
  EXPECT_EQ(Count(r.bytes, "Branch"), 0u);
  EXPECT_EQ(Count(r.bytes, "DIRECTFAX"), 1u);
}

// Fax lines the job cannot trust, or a cover that cannot be drawn, stop the job before any page.
TEST_F(FaxJobTest, BadFaxLinesOrAMissingCoverFileAbortTheJob) {
  Result r = Print(Line("DESE", "1") + "@PJL SET JOBATTR=\"@DENA=Ann", 1);
  EXPECT_FALSE(r.ended);
  // Told apart from a page layout the imposition refused.
  EXPECT_EQ(r.pageError, static_cast<DWORD>(ERROR_INVALID_PRINTER_COMMAND));
  EXPECT_EQ(r.Outline().find("Ec"), std::string::npos);

  ASSERT_TRUE(DeleteFileW((kFolder + u"cover.raw").c_str()));
  r = Print(Line("DESE", "1"), 1);
  EXPECT_FALSE(r.ended);
  EXPECT_EQ(r.Outline().find("FB"), std::string::npos);
}

}  // namespace
}  // namespace qv::test
