/*
 * Tests the stamp that fills the header and footer record and draws its texts on a page.
 * MakeStartRecord builds the record from the settings, an escape hands it to the renderer inside
 * the document, and for each page the stamp takes a record back and draws the items that have a
 * place. The first tests use scripted settings alone, the next go through the sample printer's
 * real renderer, and the last draw on a recording device whose answers and calls sit in the global
 * g_seen. DrawHeaderFooter is checked by its result: 1 for done, 0 for a failure of the page
 * record or the drawing, -1 for a missing record or a refused bracket.
 */
#include "ui/docevents/header_footer_stamp.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/base/utf.h"
#include "platform/gdi/dc_entry.h"
#include "platform/gdi/font_enum.h"
#include "platform/gdi/printer_dc.h"
#include "platform/gdi/text_out.h"
#include "platform/kernel/clock.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/window.h"
#include "ui/docevents/tests/recording_printer.h"

namespace {

using Qvpf::CHeaderFooterStamp;
using Qvpf::HeaderFooterRecord;

// Reading passes no input and an output buffer of the record's size; setting passes the record's
// bytes as input and no output. Both answer 1 on success.
constexpr int kEscapeReadRecord = 0x5006;
constexpr int kEscapeSetRecord = 0x5007;

// The expected texts and the golden bytes depend on these values: user1, QVPC, month-first dates,
// and 14:05 on 2 March 2024. Changing one of them means changing the expectations in several
// fixtures.
void UseFixedMachine(qv::Machine& machine) {
  machine.SetKnob("user", "user1");
  machine.SetKnob("computer", "QVPC");
  machine.SetKnob("locale.LOCALE_IDATE", "0");
  qv::SetFixedClock(SYSTEMTIME{2024, 3, 6, 2, 14, 5, 0, 0});
}

class StartRecordTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    UseFixedMachine(machine());
  }
  // Binary mode keeps the bytes as they are. A file that can't be opened gives an empty vector,
  // which the caller's size check reports.
  static std::vector<BYTE> ReadData(const char* name) {
    std::ifstream in(SourceFileDir(__FILE__) / "data" / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // The stamp holds a pointer to this model, so a test may change a setting between two calls on
  // the same stamp and see the change take effect.
  Qvpf::test::CScriptedModelMgr model_;
};

TEST_F(StartRecordTest, FourItemsOnGiveTheGoldenRecord) {
  for (const char* item : {"HFUserNameToPrint", "HFUserIDToPrint", "HFDateToPrint", "HFTimeToPrint"})
    model_.current[item] = "On";
  model_.current["HFPageNumberToPrint"] = "Off";
  CHeaderFooterStamp stamp(&model_, nullptr, nullptr);
  ASSERT_EQ(stamp.MakeStartRecord(), 1);
  const auto bytes = stamp.Record().ToBytes();
  const std::vector<BYTE> golden = ReadData("start_record.bin");
  // The size must be settled first, because std::equal reads as many bytes from the golden data as
  // the record has.
  ASSERT_EQ(golden.size(), HeaderFooterRecord::kSize);
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), golden.begin()));
}

// Without accounting the id is the login name, a backslash and the computer name; with accounting
// it is a single name, typed or taken from the login. Only accounting with no name at all makes
// the call fail.
TEST_F(StartRecordTest, UserIdFollowsTheAccountSettings) {
  struct Case {
    const char* name;
    const char* user;
    bool accounting;
    std::map<std::string, std::string> settings;
    const char16_t* userId;
    int result;
  };
  // In the third row 40 letters and "\QVPC" make 45 characters, more than the 31 the field takes,
  // so the id becomes empty instead of being cut, and the call still succeeds. SYSTEM without a
  // Winlogon name leaves the part before the backslash empty.
  const std::vector<Case> cases = {
      {"login and computer", "user1", false, {}, u"user1\\QVPC", 1},
      {"as SYSTEM without a Winlogon name", "SYSTEM", false, {}, u"\\QVPC", 1},
      {"too long for the field", "abcdefghijklmnopqrstuvwxyzabcdefghijklmn", false, {}, u"", 1},
      {"accounting, login name", "user1", true, {}, u"user1", 1},
      {"accounting, typed name",
       "user1",
       true,
       {{"SpecifyJobOwnerName_User", "EnterName"}, {"JobOwnerName_User", "owner"}},
       u"owner",
       1},
      {"accounting, administrator's pop-up",
       "user1",
       true,
       {{"AccountMode", "Administrator"}, {"AccountPopup_Admin", "On"}, {"JobOwnerName_Popup", "popup"}},
       u"popup",
       1},
      {"accounting, empty typed name falls back",
       "user1",
       true,
       {{"SpecifyJobOwnerName_User", "EnterName"}, {"JobOwnerName_User", ""}},
       u"user1",
       1},
      {"accounting, no name at all", "SYSTEM", true, {}, u"", -1},
  };
  for (const Case& c : cases) {
    machine().SetKnob("user", c.user);
    // The whole map is replaced, so a name set for one case can't leak into the next; the user id
    // item must therefore be turned on again after it.
    model_.current = c.settings;
    model_.current["HFUserIDToPrint"] = "On";
    model_.deviceAttributes.clear();
    // This device attribute alone switches a case to the accounting rules.
    if (c.accounting) model_.deviceAttributes["*CapSupport_JBA:"] = "True";
    CHeaderFooterStamp stamp(&model_, nullptr, nullptr);
    EXPECT_EQ(stamp.MakeStartRecord(), c.result) << c.name;
    EXPECT_EQ(stamp.Record().userId, c.userId) << c.name;
    // The record is active even in the last case, where the result is -1: a caller must look at
    // the result and not only at this field.
    EXPECT_EQ(stamp.Record().active, 1u) << c.name;
  }
}

// An item that is on but has no text does not make the record active, and this is no error: the
// result stays 1. Once the name is set, the same stamp builds an active record, with 300
// characters cut to 260.
TEST_F(StartRecordTest, NothingOnOrAnEmptyDocumentNameLeavesTheRecordInactive) {
  model_.current["HFDocNameToPrint"] = "On";
  CHeaderFooterStamp stamp(&model_, nullptr, nullptr);
  EXPECT_EQ(stamp.MakeStartRecord(), 1);
  EXPECT_EQ(stamp.Record().active, 0u);
  stamp.SetDocumentName(std::u16string(300, u'r'));
  EXPECT_EQ(stamp.MakeStartRecord(), 1);
  EXPECT_EQ(stamp.Record().active, 1u);
  EXPECT_EQ(stamp.Record().documentName, std::u16string(260, u'r'));
}

// A failed ASSERT leaves this helper only; the calling test goes on after it.
void TurnOn(Qvpf::CDeviceModelMgr& manager, std::initializer_list<const char*> items) {
  for (const char* item : items) ASSERT_EQ(manager.SetCurrentOption(item, "On"), S_OK) << item;
}

// A DC on the sample printer inside a document whose renderer holds the stamp's start record, as
// the document events hand it over; null when a step fails.
HDC StartDocumentWithRecord(const DEVMODEW* devmode, CHeaderFooterStamp& stamp) {
  // On success the caller owns the DC with its document still open, and must end the document and
  // delete the DC.
  HDC dc = CreateDCW(u"WINSPOOL", u"QV Sample", nullptr, devmode);
  if (!dc) return nullptr;
  const DOCINFOW doc{sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
  // The order matters to the tests that use this: the record is built first, the document is
  // started, and the record is sent before the first StartPage, so page 1 already has it.
  if (stamp.MakeStartRecord() == 1 && StartDocW(dc, &doc) > 0) {
    const auto sent = stamp.Record().ToBytes();
    if (ExtEscape(dc, kEscapeSetRecord, static_cast<int>(sent.size()), reinterpret_cast<LPCSTR>(sent.data()), 0,
                  nullptr) == 1)
      return dc;
  }
  DeleteDC(dc);
  return nullptr;
}

// The sample printer's DC reaches the rendering plug-in, which keeps the record and answers it back.
class RecordThroughRendererTest : public Qvpf::test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    UseFixedMachine(machine());
    OpenSamplePrinter(nullptr);
    // A fatal failure inside OpenSamplePrinter returns only from that call, so SetUp has to stop
    // here itself before it uses the printer's DEVMODE.
    if (HasFatalFailure()) return;
    ASSERT_NE(opened_, nullptr);
    dc_ = CreateDCW(u"WINSPOOL", u"QV Sample", nullptr, reinterpret_cast<const DEVMODEW*>(devmode_.data()));
    ASSERT_NE(dc_, nullptr);
  }
  void TearDown() override {
    // TearDown also runs after a SetUp that stopped early, when there is no DC yet.
    if (dc_) DeleteDC(dc_);
    SamplePrinterTest::TearDown();
  }
  HDC dc_ = nullptr;
};

// The record goes to the renderer and straight back with no document started, so a difference in
// the texts comes from the escapes or the byte layout and not from the job.
TEST_F(RecordThroughRendererTest, StartRecordTextsComeBackUnchanged) {
  TurnOn(Manager(), {"HFUserNameToPrint", "HFUserIDToPrint", "HFDateToPrint", "HFTimeToPrint", "HFDocNameToPrint"});
  CHeaderFooterStamp stamp(&Manager(), nullptr, printer_);
  stamp.SetDocumentName(u"Quarterly report");
  ASSERT_EQ(stamp.MakeStartRecord(), 1);
  const auto sent = stamp.Record().ToBytes();
  ASSERT_EQ(ExtEscape(dc_, kEscapeSetRecord, static_cast<int>(sent.size()), reinterpret_cast<LPCSTR>(sent.data()), 0,
                      nullptr),
            1);
  std::array<BYTE, HeaderFooterRecord::kSize> back{};
  ASSERT_EQ(ExtEscape(dc_, kEscapeReadRecord, 0, nullptr, static_cast<int>(back.size()),
                      reinterpret_cast<LPSTR>(back.data())),
            1);
  const HeaderFooterRecord record = HeaderFooterRecord::FromBytes(back);
  EXPECT_EQ(record.userName, u"user1");
  // The bare login name, without the computer: the form the id takes under the accounting rules.
  EXPECT_EQ(record.userId, u"user1");
  EXPECT_EQ(record.documentName, u"Quarterly report");
  EXPECT_EQ(record.date, u"03/02/2024");
  EXPECT_EQ(record.time, u"14:05");
}

// With no start record made, the stamp reads the texts afresh for the page and takes the document
// name from the job's title. It therefore needs a started document, and the call before StartDocW
// fails.
TEST_F(RecordThroughRendererTest, WithoutAStartRecordThePageRecordComesFromTheJob) {
  TurnOn(Manager(), {"HFUserNameToPrint", "HFDocNameToPrint", "HFDateToPrint"});
  CHeaderFooterStamp stamp(&Manager(), nullptr, printer_);
  HeaderFooterRecord record;
  EXPECT_FALSE(stamp.MakePageRecord(dc_, record)) << "no job yet";

  const DOCINFOW doc{sizeof(DOCINFOW), u"Letter to the board", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc_, &doc), 0);
  ASSERT_GT(StartPage(dc_), 0);
  ASSERT_TRUE(stamp.MakePageRecord(dc_, record));
  EXPECT_EQ(record.userName, u"user1");
  EXPECT_EQ(record.documentName, u"Letter to the board");
  EXPECT_EQ(record.date, u"03/02/2024");
  // The sample's default position is the header's left.
  EXPECT_EQ(record.positions[HeaderFooterRecord::kUserName], 0x101);
  // -1 marks an item that is not drawn. Both items here are off in the settings.
  EXPECT_EQ(record.positions[HeaderFooterRecord::kUserId], -1);
  EXPECT_EQ(record.positions[HeaderFooterRecord::kPageNumber], -1);
  EXPECT_EQ(record.active, 1u);
  EndPage(dc_);
  EndDoc(dc_);
}

TEST_F(RecordThroughRendererTest, AnActiveStartRecordTakesItsPositionsFromTheSettings) {
  TurnOn(Manager(), {"HFUserNameToPrint", "HFPageNumberToPrint", "HFDocNameToPrint"});
  ASSERT_EQ(Manager().SetCurrentOption("HFUserNamePosition", "Bottom"), S_OK);
  ASSERT_EQ(Manager().SetCurrentOption("HFDocNamePosition", "Top"), S_OK);
  // The date gets a position but is never turned on, to show that the position alone does not
  // place it.
  ASSERT_EQ(Manager().SetCurrentOption("HFDatePosition", "RightTop"), S_OK);
  CHeaderFooterStamp stamp(&Manager(), nullptr, printer_);
  // This record stays inside the stamp; no escape sends it to the renderer. The job's title "Doc"
  // does not fill the empty document name either, because an active start record supplies the
  // texts.
  ASSERT_EQ(stamp.MakeStartRecord(), 1);
  const DOCINFOW doc{sizeof(DOCINFOW), u"Doc", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc_, &doc), 0);
  ASSERT_GT(StartPage(dc_), 0);
  HeaderFooterRecord record;
  ASSERT_TRUE(stamp.MakePageRecord(dc_, record));
  EXPECT_EQ(record.active, 1u);
  EXPECT_EQ(record.userName, u"user1");
  // The start record's positions are 0 (repeat over the page): each item that is on takes its own.
  EXPECT_EQ(record.positions[HeaderFooterRecord::kUserName], 0x203);
  EXPECT_EQ(record.positions[HeaderFooterRecord::kPageNumber], 0x101);
  EXPECT_EQ(record.positions[HeaderFooterRecord::kDate], -1) << "off, whatever its position";
  EXPECT_EQ(record.positions[HeaderFooterRecord::kDocumentName], -1) << "on, but the document has no name";
  EndPage(dc_);
  EndDoc(dc_);
}

// The renderer turns the start record into page records: it puts in the positions from the
// settings and counts the pages. The array runs in the order user name, user id, document name,
// page number, date, time, so Bottom gives 0x203 in the first slot and RightBottom 0x303 in the
// fourth.
TEST_F(RecordThroughRendererTest, TheRendererAnswersTheJobsPositionsAndEachPagesNumber) {
  TurnOn(Manager(), {"HFUserNameToPrint", "HFPageNumberToPrint", "HFDateToPrint"});
  ASSERT_EQ(Manager().SetCurrentOption("HFUserNamePosition", "Bottom"), S_OK);
  ASSERT_EQ(Manager().SetCurrentOption("HFPageNumberPosition", "RightBottom"), S_OK);
  ASSERT_EQ(Manager().SetCurrentOption("HFDocNamePosition", "Top"), S_OK);
  const DEVMODEW* devmode = Manager().GetPublicDevmode();
  ASSERT_NE(devmode, nullptr);
  CHeaderFooterStamp stamp(&Manager(), devmode, printer_);
  HDC dc = StartDocumentWithRecord(devmode, stamp);
  ASSERT_NE(dc, nullptr);
  for (std::uint16_t page = 1; page <= 2; ++page) {
    ASSERT_GT(StartPage(dc), 0);
    // A fresh zeroed buffer for each page, so that page 1's answer can't pass for page 2's.
    std::array<BYTE, HeaderFooterRecord::kSize> back{};
    ASSERT_EQ(ExtEscape(dc, kEscapeReadRecord, 0, nullptr, static_cast<int>(back.size()),
                        reinterpret_cast<LPSTR>(back.data())),
              1);
    const HeaderFooterRecord record = HeaderFooterRecord::FromBytes(back);
    EXPECT_EQ(record.active, 1u);
    // The document name is off, whatever its position; the date keeps the sample's default place.
    EXPECT_EQ(record.positions, (std::array<std::int16_t, 6>{0x203, -1, -1, 0x303, 0x101, -1}));
    EXPECT_EQ(record.pageNumber, page);
    EXPECT_EQ(record.userName, u"user1");
    EXPECT_EQ(record.date, u"03/02/2024");
    ASSERT_GT(EndPage(dc), 0);
  }
  EndDoc(dc);
  DeleteDC(dc);

  // A face the screen does not have takes the character set of the printer's resource library.
  LOGFONTW font{};
  // The expected 1 is DEFAULT_CHARSET; a stamp without a printer handle gets 0 for an unknown
  // face, as the font test further down shows.
  ASSERT_EQ(Manager().SetCurrentOption("HFFont", "No Such Face"), S_OK);
  ASSERT_TRUE(stamp.GetHeaderFooterFont(font, 600));
  EXPECT_EQ(font.lfCharSet, 1);
}

// The sample printer installed with a resource library whose page-number format is longer than the
// stamp takes (the sample's other files are linked in).
class LongPageFormatTest : public Qvpf::test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    UseFixedMachine(machine());
    const std::filesystem::path folder = Root() / "long_page_format_driver";
    std::filesystem::create_directories(folder);
    // The resource library is left out of the links because copy_file fails when its target
    // already exists.
    for (const auto& entry : std::filesystem::directory_iterator(SamplesBuildDir() / "driver"))
      if (entry.path().filename() != "qvres.dll")
        std::filesystem::create_symlink(entry.path(), folder / entry.path().filename());
    std::filesystem::copy_file(std::filesystem::path(QV_DOCEVENTS_TESTDATA) / "long_page_format.dll",
                               folder / "qvres.dll");
    // The folder must be complete before the printer is opened from it.
    OpenSamplePrinter(nullptr, folder);
  }
};

TEST_F(LongPageFormatTest, APageNumberFormatLongerThanNineCharactersIsCut) {
  TurnOn(Manager(), {"HFPageNumberToPrint"});
  ASSERT_EQ(Manager().SetCurrentOption("HFPageNumberPosition", "Bottom"), S_OK);
  const DEVMODEW* devmode = Manager().GetPublicDevmode();
  CHeaderFooterStamp stamp(&Manager(), devmode, printer_);
  HDC dc = StartDocumentWithRecord(devmode, stamp);
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(StartPage(dc), 0);
  ASSERT_TRUE(TextOutW(dc, 0, 0, u"x", 1));  // the sheet opens with the page's first drawing
  // The page's geometry comes from the renderer, asked with a 4-byte input of 0, the same value
  // that DrawHeaderFooter gets as its last argument.
  std::array<BYTE, Qvpf::PageStampInfo::kSize> bytes{};
  BYTE in[4] = {};
  ASSERT_EQ(ExtEscape(dc, Qvpf::kEscapePageStampInfo, sizeof in, reinterpret_cast<LPCSTR>(in),
                      static_cast<int>(bytes.size()), reinterpret_cast<LPSTR>(bytes.data())),
            1);
  EXPECT_EQ(stamp.DrawHeaderFooter(dc, Qvpf::PageStampInfo::FromBytes(bytes), 0), 1);
  ASSERT_EQ(stamp.Placed().size(), 1u);
  // The format has 12 characters; its first nine are "Blatt %d ", so the placeholder survives the
  // cut and the trailing blank stays in the text.
  EXPECT_EQ(stamp.Placed()[0].text, u"Blatt 1 ") << "\"Blatt %d von\" taken as \"Blatt %d \"";
  EndPage(dc);
  EndDoc(dc);
  DeleteDC(dc);
}

// The colour mode is read from and written to the DEVMODE bytes in place, so the stamp drawer made
// further down from the same pointer sees the changed mode.
TEST_F(RecordThroughRendererTest, TheSamplesDevmodeGivesTheStampItsColourModeAndPaper) {
  auto* devmode = reinterpret_cast<DEVMODEW*>(devmode_.data());
  const DWORD size = static_cast<DWORD>(devmode_.size());
  LPCSTR option = nullptr;
  ASSERT_EQ(Manager().GetOptionFromDevmode(devmode, size, "ColorMode", &option), S_OK);
  EXPECT_STREQ(option, "24bpp");
  // The core keeps the colour mode in the DEVMODE; its grey option is the name the stamp greys for.
  const PRINT_FEATURE_OPTION mono{"ColorMode", "Mono"};
  DWORD written = 0;
  DWORD result = 0;
  ASSERT_EQ(Manager().SetOptionsInDevmode(devmode, size, FALSE, &mono, 1, &written, &result), S_OK);
  ASSERT_EQ(Manager().GetOptionFromDevmode(devmode, size, "ColorMode", &option), S_OK);
  EXPECT_STREQ(option, "Mono");

  // Both offsets are zero unless the drawer finds the paper's size as well as these two settings,
  // so the test needs the sample's real description and not the scripted model.
  ASSERT_EQ(Manager().SetCurrentOption("wmHorizontal", "100"), S_OK);
  ASSERT_EQ(Manager().SetCurrentOption("wmVertical", "100"), S_OK);
  const Qvpf::StampOffsets offsets = Qvpf::CGdiStampDrawer(&Manager(), devmode, false).GetOffsets(4960, 7016);
  EXPECT_GT(offsets.dx, 0) << "the paper's imageable area scales the offsets";
  EXPECT_GT(offsets.dy, 0);
}

// The header and footer drawn on a recording printer, from a record the renderer answers.
class HeaderFooterDrawingTest : public StartRecordTest {
 protected:
  void SetUp() override {
    StartRecordTest::SetUp();
    // The maker must be replaced before CreateDCW, which is what asks it for a device; the former
    // one is kept for TearDown.
    coreMaker_ = qv::gdi::SetPrinterDeviceMaker(&Qvpf::test::MakeRecording);
    // The recorder's state is global and outlives a test, so each test starts from an empty one.
    Qvpf::test::g_seen = Qvpf::test::Seen{};
    dc_ = CreateDCW(u"WINSPOOL", u"Recorder", nullptr, nullptr);
    ASSERT_NE(dc_, nullptr);
    devmode_.dmSize = sizeof devmode_;
    devmode_.dmPrintQuality = 600;
    model_.current["HFFontSize"] = "10";
    model_.current["HFFont"] = "DejaVu Sans";
    page_.rect1 = {0, 0, 4960, 7016};
    page_.rect2 = {0, 0, 4960, 7016};
  }
  void TearDown() override {
    if (dc_) DeleteDC(dc_);
    // The maker is global too: left in place, it would give later tests in the same program a
    // recording device for their printer DCs.
    qv::gdi::SetPrinterDeviceMaker(coreMaker_);
    StartRecordTest::TearDown();
  }
  // An active record of the user name and the date at the positions given.
  static HeaderFooterRecord UserAndDate(const std::array<std::int16_t, HeaderFooterRecord::kItemCount>& positions) {
    HeaderFooterRecord record;
    record.active = 1;
    record.positions = positions;
    record.userName = u"user1";
    record.date = u"03/02/2024";
    return record;
  }
  void Answer(const HeaderFooterRecord& record) {
    // The answer is stored in g_seen, so resetting g_seen drops it; a test that resets must call
    // this again before it draws.
    const auto bytes = record.ToBytes();
    Qvpf::test::g_seen.headerFooterRecord = std::vector<BYTE>(bytes.begin(), bytes.end());
  }
  // The 0x5008 inputs in order.
  static std::vector<std::uint32_t> DrawBrackets() {
    // Input 1 opens the drawing and 0 closes it, so a complete stamping reads {1, 0}. Escapes with
    // an input of another size are left out.
    std::vector<std::uint32_t> out;
    for (const auto& e : Qvpf::test::g_seen.escapes)
      if (e.code == 0x5008 && e.in.size() == 4) out.push_back(qv::LoadLE<std::uint32_t>(e.in.data()));
    return out;
  }
  qv::gdi::PrinterDeviceMaker coreMaker_ = nullptr;
  HDC dc_ = nullptr;
  DEVMODEW devmode_{};
  Qvpf::PageStampInfo page_;
};

// Items that share a position are drawn with one text call and reported once, under the first
// item's index. "user1", " : " and the date make 5 + 3 + 10 = 18 glyphs.
TEST_F(HeaderFooterDrawingTest, ItemsAtOnePositionAreOneTextJoinedByColons) {
  HeaderFooterRecord record = UserAndDate({0x203, -1, -1, -1, 0x203, -1});
  Answer(record);
  CHeaderFooterStamp stamp(&model_, &devmode_, nullptr);
  EXPECT_EQ(stamp.DrawHeaderFooter(dc_, page_, 0), 1);
  ASSERT_EQ(stamp.Placed().size(), 1u);
  EXPECT_EQ(stamp.Placed()[0].position, 0x203);
  EXPECT_EQ(stamp.Placed()[0].item, HeaderFooterRecord::kUserName);
  EXPECT_EQ(stamp.PageRecord().active, 1u);
  EXPECT_EQ(stamp.Placed()[0].text, u"user1 : 03/02/2024");
  EXPECT_EQ(DrawBrackets(), (std::vector<std::uint32_t>{1, 0}));
  EXPECT_EQ(Qvpf::test::CountCalls("DrvTextOut glyphs=18"), 1u);

  // All six items now share the header's left. The empty user id is skipped together with its
  // separator, so no double colon appears.
  record.positions.fill(0x101);
  record.userId = u"";
  record.documentName = u"doc";
  record.pageNumber = 7;
  record.time = u"14:05";
  Answer(record);
  EXPECT_EQ(stamp.DrawHeaderFooter(dc_, page_, 0), 1);
  ASSERT_EQ(stamp.Placed().size(), 1u);
  EXPECT_EQ(stamp.Placed()[0].text, u"user1 : doc : Page 7 : 03/02/2024 : 14:05");
}

// The six codes accepted combine a high byte of 1 to 3, for left, middle and right, with a low
// byte of 1 for the header or 3 for the footer. 0x202 fails on its low byte, 0x401 on its high
// byte. The date at 0x303 is drawn each time, so a bad code drops its own item and not the
// stamping.
TEST_F(HeaderFooterDrawingTest, OnlyTheSixHeaderAndFooterPlacesOfTheRenderersRecordAreDrawn) {
  // 0 would repeat the text over the page (the start record's positions handed back unchanged);
  // the others name no header or footer place.
  for (const std::int16_t code : {0, 0x202, 0x401, 0x104, 0x0404, 0x7FFF, -2}) {
    Qvpf::test::g_seen = Qvpf::test::Seen{};
    Answer(UserAndDate({code, -1, -1, -1, 0x303, -1}));
    CHeaderFooterStamp stamp(&model_, &devmode_, nullptr);
    EXPECT_EQ(stamp.DrawHeaderFooter(dc_, page_, 0), 1) << code;
    ASSERT_EQ(stamp.Placed().size(), 1u) << code;
    EXPECT_EQ(stamp.Placed()[0].item, HeaderFooterRecord::kDate) << code;
    EXPECT_EQ(stamp.Placed()[0].position, 0x303);
    EXPECT_EQ(Qvpf::test::CountCalls("DrvTextOut"), 1u) << code;
  }
  // A setting that names no place (the account names share the table) places nothing either.
  Qvpf::test::g_seen = Qvpf::test::Seen{};
  model_.current["HFUserNameToPrint"] = "On";
  // The name is found in the table and has a code, so the lookup succeeds; the code must still be
  // tested for being a place.
  model_.current["HFUserNamePosition"] = "UseLoginName";
  CHeaderFooterStamp fromJob(&model_, &devmode_, nullptr);
  HeaderFooterRecord record;
  ASSERT_EQ(fromJob.MakeStartRecord(), 1);
  ASSERT_TRUE(fromJob.MakePageRecord(dc_, record));
  EXPECT_EQ(record.positions[HeaderFooterRecord::kUserName], -1);
}

// The three rectangles have no size at all, no width, and no height. Each gives 0 and not -1,
// since the record was read and the bracket opened before the geometry failed.
TEST_F(HeaderFooterDrawingTest, APageRecordWithoutASizePlacesNothingAndSaysSo) {
  const HeaderFooterRecord record = UserAndDate({0x203, -1, -1, -1, -1, -1});
  Answer(record);
  CHeaderFooterStamp stamp(&model_, &devmode_, nullptr);
  const std::array<float, 4> empty[] = {{0, 0, 0, 0}, {100, 100, 100, 900}, {0, 0, 4960, 0}};
  for (const auto& rect : empty) {
    page_.rect1 = rect;
    page_.rect2 = rect;
    EXPECT_EQ(stamp.DrawHeaderFooter(dc_, page_, 0), 0) << "a page-record failure";
    EXPECT_TRUE(stamp.Placed().empty());
  }
  EXPECT_EQ(Qvpf::test::CountCalls("DrvTextOut"), 0u);
  EXPECT_EQ(DrawBrackets(), (std::vector<std::uint32_t>{1, 0, 1, 0, 1, 0})) << "each bracket closes";

  // The same stamp draws again once the rectangles have a size: a failed call leaves nothing
  // behind that blocks the next.
  page_.rect1 = {0, 0, 4960, 7016};
  page_.rect2 = {0, 0, 4960, 7016};
  EXPECT_EQ(stamp.DrawHeaderFooter(dc_, page_, 0), 1);
  ASSERT_EQ(stamp.Placed().size(), 1u);
  EXPECT_EQ(stamp.Placed()[0].text, u"user1");
  EXPECT_EQ(Qvpf::test::CountCalls("DrvTextOut glyphs=5"), 1u);
}

// The layout decides how a text is positioned: normally through a placement escape to the
// renderer, but for a booklet with one page per side directly in the first rectangle.
TEST_F(HeaderFooterDrawingTest, BookletWithoutNupPlacesInTheFirstRectangleWithoutPlacement) {
  const HeaderFooterRecord record = UserAndDate({0x203, -1, -1, -1, -1, -1});
  Answer(record);
  CHeaderFooterStamp stamp(&model_, &devmode_, nullptr);
  ASSERT_EQ(stamp.DrawHeaderFooter(dc_, page_, 0), 1);
  EXPECT_EQ(Qvpf::test::Placements().size(), 1u) << "placed through the renderer's origin";
  // Only the recorded escapes are cleared; resetting all of g_seen would lose the record and make
  // the second drawing fail.
  Qvpf::test::g_seen.escapes.clear();
  model_.current["PageLayout"] = "Booklet";
  model_.current["MultipleUp"] = "None";
  ASSERT_EQ(stamp.DrawHeaderFooter(dc_, page_, 0), 1);
  EXPECT_TRUE(Qvpf::test::Placements().empty());
}

// In this layout the rectangles passed by the caller are not used for the texts: the stamp asks
// the renderer for the cell before each one. The halved cell makes the difference visible in the
// coordinates.
TEST_F(HeaderFooterDrawingTest, BookletWithNupAsksThePageRecordAgainForEachText) {
  HeaderFooterRecord record = UserAndDate({0x203, -1, -1, -1, 0x101, -1});
  Answer(record);
  model_.current["PageLayout"] = "Booklet";
  model_.current["MultipleUp"] = "2";
  // The cell the renderer answers is half the page the caller had: the texts go into it.
  std::vector<BYTE> cell(Qvpf::PageStampInfo::kSize, 0);
  const float rect[4] = {0, 0, 2480, 3508};
  for (int r = 0; r < 2; ++r)
    for (int i = 0; i < 4; ++i) {
      // The rectangles are floats stored as little-endian bit patterns from byte 12 on, 16 bytes
      // each: the first takes bytes 12 to 27, the second 28 to 43.
      std::uint32_t bits = 0;
      std::memcpy(&bits, &rect[i], sizeof bits);
      qv::StoreLE<std::uint32_t>(cell.data() + 12 + 16 * r + 4 * i, bits);
    }
  Qvpf::test::g_seen.pageRecord = cell;
  CHeaderFooterStamp stamp(&model_, &devmode_, nullptr);
  ASSERT_EQ(stamp.DrawHeaderFooter(dc_, page_, 1), 1);
  ASSERT_EQ(stamp.Placed().size(), 2u);
  std::vector<std::uint32_t> asked;
  for (const auto& e : Qvpf::test::g_seen.escapes)
    if (e.code == Qvpf::kEscapePageStampInfo) asked.push_back(qv::LoadLE<std::uint32_t>(e.in.data()));
  // Both inputs are 1 because DrawHeaderFooter was called with 1 as its last argument.
  EXPECT_EQ(asked, (std::vector<std::uint32_t>{1, 1})) << "once per text, with the stamping's own input";
  // Placed through the renderer's origin (N-up is not the single case), inside the answered cell.
  const auto placements = Qvpf::test::Placements();
  ASSERT_EQ(placements.size(), 2u);
  EXPECT_GT(placements[0].first, 0);
  // A text centred in the 2480 wide cell starts left of 1240. Measured against the caller's full
  // page it would be centred on 2480 instead.
  EXPECT_LT(placements[0].first, 2480 / 2);
  EXPECT_GT(placements[0].second, 3508 - 200) << "the footer sits at the cell's bottom";
  EXPECT_LT(placements[0].second, 3508);
  EXPECT_EQ(placements[1], std::make_pair(0L, 0L)) << "the header at the cell's top left";

  // A renderer that refuses the page record: a page-record failure, and the bracket still closes.
  Qvpf::test::g_seen = Qvpf::test::Seen{};
  Answer(record);
  EXPECT_EQ(stamp.DrawHeaderFooter(dc_, page_, 0), 0);
  EXPECT_TRUE(stamp.Placed().empty());
  EXPECT_EQ(Qvpf::test::CountCalls("DrvTextOut"), 0u);
  EXPECT_EQ(DrawBrackets(), (std::vector<std::uint32_t>{1, 0}));
}

TEST_F(HeaderFooterDrawingTest, ARefusedDrawingBracketOrAnUnreadableFontSizeDrawsNothing) {
  const HeaderFooterRecord record = UserAndDate({0x203, -1, -1, -1, -1, -1});
  Answer(record);
  CHeaderFooterStamp stamp(&model_, &devmode_, nullptr);
  // A negative answer to the bracket escape stops the stamping with -1, but the close goes out
  // regardless, so the renderer is not left in drawing mode.
  Qvpf::test::g_seen.answers[0x5008] = -1;
  EXPECT_EQ(stamp.DrawHeaderFooter(dc_, page_, 0), -1);
  EXPECT_EQ(DrawBrackets(), (std::vector<std::uint32_t>{1, 0})) << "the closing escape is sent all the same";

  Qvpf::test::g_seen = Qvpf::test::Seen{};
  Answer(record);
  // The size has no default: without the setting no font can be made, and the call ends with 0
  // after the bracket was opened. The reset above has already removed the refusal from g_seen.
  model_.current.erase("HFFontSize");
  EXPECT_EQ(stamp.DrawHeaderFooter(dc_, page_, 0), 0) << "a drawing failure";
  EXPECT_EQ(DrawBrackets(), (std::vector<std::uint32_t>{1, 0}));
  EXPECT_EQ(Qvpf::test::CountCalls("DrvTextOut"), 0u);
  EXPECT_TRUE(stamp.Placed().empty());
}

int FirstFace(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  *reinterpret_cast<LOGFONTW*>(data) = *font;
  // Returning 0 ends the enumeration, so the caller gets the first face and no later one
  // overwrites it.
  return 0;
}

// The first face of the screen serves as the known one, so the test does not depend on which fonts
// a machine has. A known face brings its own character set, quality and weight; an unknown one
// starts from fixed values. In both, bold and italic only add to what is there.
TEST_F(HeaderFooterDrawingTest, TheFontIsTheScreensFaceOrTheNamedOneAtTheSettingsSize) {
  LOGFONTW screenFace{};
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EnumFontFamiliesW(screen, nullptr, &FirstFace, reinterpret_cast<LPARAM>(&screenFace));
  ReleaseDC(nullptr, screen);
  // Checked after ReleaseDC, so that a failure here does not leave the screen DC unreleased.
  ASSERT_NE(screenFace.lfFaceName[0], 0) << "the machine has no screen font";
  const std::u16string known(screenFace.lfFaceName);

  struct Case {
    const char* name;
    std::u16string face;
    const char* bold;
    const char* italic;
    std::u16string expectedFace;
    bool enumerated;
  };
  // The long name loses 9 of its 40 characters, as lfFaceName has 32 units and the last holds the
  // terminator.
  const Case cases[] = {
      {"a face of the screen is copied whole", known, "Off", "Off", known, true},
      {"bold and italic over the screen's face", known, "On", "On", known, true},
      {"an unknown face keeps its name", u"No Such Face", "Off", "On", u"No Such Face", false},
      {"a long name is cut to the field", std::u16string(40, u'F'), "On", "Off", std::u16string(31, u'F'), false},
  };
  CHeaderFooterStamp stamp(&model_, &devmode_, nullptr);
  for (const Case& c : cases) {
    model_.current["HFFont"] = qv::Utf16ToUtf8(c.face);
    model_.current["HFFontBold"] = c.bold;
    model_.current["HFFontItalic"] = c.italic;
    LOGFONTW font{};
    ASSERT_TRUE(stamp.GetHeaderFooterFont(font, 600)) << c.name;
    EXPECT_EQ(std::u16string(font.lfFaceName), c.expectedFace) << c.name;
    // 10 * 600 / 72 is 83.3, cut to 83; the minus sign asks for the character height and not the
    // cell height.
    EXPECT_EQ(font.lfHeight, -83) << c.name << ": 10 points at 600 dpi";
    EXPECT_EQ(font.lfWidth, 0) << c.name;
    EXPECT_EQ(font.lfEscapement, 0) << c.name;
    const bool bold = std::string(c.bold) == "On";
    const bool italic = std::string(c.italic) == "On";
    if (c.enumerated) {
      EXPECT_EQ(font.lfCharSet, screenFace.lfCharSet) << c.name;
      EXPECT_EQ(font.lfQuality, screenFace.lfQuality) << c.name;
      // 700 is bold. With bold off the enumerated face keeps its own weight, and an unknown face
      // gets 0, which leaves the weight open.
      EXPECT_EQ(font.lfWeight, bold ? 700 : screenFace.lfWeight) << c.name;
      EXPECT_EQ(font.lfItalic, italic ? 1 : screenFace.lfItalic) << c.name;
    } else {
      // Without a resource library the character set is 0.
      EXPECT_EQ(font.lfCharSet, 0) << c.name;
      EXPECT_EQ(font.lfQuality, 2) << c.name << ": proof quality";
      EXPECT_EQ(font.lfWeight, bold ? 700 : 0) << c.name;
      EXPECT_EQ(font.lfItalic, italic ? 1 : 0) << c.name;
    }
  }
}

// A missing record and an inactive one differ: the first is a failure, -1, found before the
// bracket opens, so only the closing 0 is recorded; the second is a normal page with nothing to
// stamp, and gives 1.
TEST_F(HeaderFooterDrawingTest, WithoutARecordNothingIsDrawnAndTheBracketStillCloses) {
  CHeaderFooterStamp stamp(&model_, &devmode_, nullptr);
  EXPECT_EQ(stamp.DrawHeaderFooter(dc_, page_, 0), -1);
  EXPECT_EQ(DrawBrackets(), (std::vector<std::uint32_t>{0}));
  HeaderFooterRecord inactive;
  Answer(inactive);
  EXPECT_EQ(stamp.DrawHeaderFooter(dc_, page_, 0), 1);
  EXPECT_EQ(Qvpf::test::CountCalls("DrvTextOut"), 0u);
}

}  // namespace
