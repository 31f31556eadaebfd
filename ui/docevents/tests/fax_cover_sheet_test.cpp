/*
 * Renders fax cover sheets and checks both the finished print stream and the list of texts the
 * painter reports. A page takes one path: the language goes into the model's PDLKind option, the
 * test's fields become a send information block, and the generator turns that block and the
 * printer's DEVMODE into bytes in a CXSpooler. PostScript is compared as text and PCL as bytes, at
 * the head and at the end of the stream. Two outside influences are tried as well: a numeric
 * locale with a decimal comma, and a drawing already in progress elsewhere. The option has to be
 * set before the generator runs, since the language is not one of its arguments.
 */
#include "ui/docevents/fax_cover_sheet.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/tests/sample_printer_fixture.h"
#include "platform/base/byte_order.h"
#include "ui/controls/outside/fax_send_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/docevents/minigdi/xspooler.h"
#include "ui/docevents/tests/busy_graphics.h"

namespace Qvpf {
namespace {

// Ties the sample printer, its model manager and a CDataMgr together, so that a test only has to
// choose a language and the fields to send.
class FaxCoverSheetTest : public test::SamplePrinterTest {
 protected:
  // A fatal failure inside OpenSamplePrinter returns only from that helper, so it is checked here
  // before the manager and the printer handle are used.
  void SetUp() override {
    SamplePrinterTest::SetUp();
    OpenSamplePrinter(nullptr, SamplesBuildDir() / "driver", qv::spooler::CoreKind::Unidrv);
    if (HasFatalFailure()) return;
    data_.SetModelMgr(&Manager());
    data_.SetPrinterHandle(printer_);
  }
  // The page of `fields` in `pdl`; whether it is to be sent, with what the painter drew.
  bool Generate(const std::string& pdl, const FaxSendFields& fields, CXSpooler& output,
                std::vector<std::u16string>* drawn = nullptr) {
    // The language reaches the generator only through the model manager that data_ was given in
    // SetUp.
    EXPECT_EQ(Manager().SetCurrentOption("PDLKind", pdl), S_OK);
    const auto info = MakeFaxSendInfo(fields);
    // ASSERT macros need a function returning void, so a missing block is recorded as a failure
    // and then answered with false by hand.
    EXPECT_NE(info, nullptr);
    if (!info) return false;
    return CFaxCoverSheetJobGenerator<CDeviceModelMgr>().Generate(
        &data_, printer_, *info, reinterpret_cast<const DEVMODEW*>(devmode_.data()), output, drawn);
  }
  static FaxSendFields Everything() {
    FaxSendFields fields;
    fields.senderWanted = 1;
    // The empty third entry must leave no line behind: the expected drawing goes straight from the
    // second entry to the telephone number.
    fields.sender = {u"Ann Example", u"Example Ltd", u""};
    fields.tel = u"0123";
    fields.fax = u"0456";
    fields.recipients = {u"Bob", u"Carol"};
    fields.comment = u"Three pages follow.";
    return fields;
  }
  CDataMgr data_;
};

// The C library's numbers in a locale with a decimal comma, built with localedef when the machine
// has none installed; the previous numeric locale comes back at the end.
class DecimalCommaNumbers {
 public:
  // Passing nullptr only asks for the current locale. The answer is copied into a string because a
  // later setlocale call may overwrite the C library's buffer.
  DecimalCommaNumbers() : previous_(std::setlocale(LC_NUMERIC, nullptr)) {
    // Installed locales are tried first; a folder is made only when none of the four gives a
    // comma.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
      if (Use(name)) return;
    // The process id keeps test processes that run at the same time out of one another's folder.
    folder_ = std::filesystem::temp_directory_path() / ("qv-comma-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + (folder_ / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) > 1) return;  // 1 is a warning; the locale is still written
    ::setenv("LOCPATH", folder_.c_str(), 1);
    // The C library looks at LOCPATH when setlocale is called, so the variable has to be set
    // before this attempt. If it fails, active_ stays false and the test is skipped.
    Use("de_DE.UTF-8");
  }
  ~DecimalCommaNumbers() {
    // The old locale comes back before the folder that may hold the current one is deleted.
    std::setlocale(LC_NUMERIC, previous_.c_str());
    // folder_ is still empty when an installed locale was enough, and then there is nothing to
    // delete.
    if (!folder_.empty()) {
      ::unsetenv("LOCPATH");
      // With an error_code, remove_all reports a failure to delete instead of throwing out of the
      // destructor.
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
  }
  bool Active() const { return active_; }

 private:
  // Loading a locale is not enough: 1.5 is printed and must read "1,5". A locale that loads but
  // prints "1.5" answers false, and the constructor goes on to the next name.
  bool Use(const char* name) {
    if (!std::setlocale(LC_NUMERIC, name)) return false;
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    active_ = std::string(text) == "1,5";
    return active_;
  }
  std::string previous_;
  std::filesystem::path folder_;
  bool active_ = false;
};

// Copies only the used bytes, so the spare capacity of the spooler stays out of comparisons.
std::vector<BYTE> Bytes(const CXSpooler& output) {
  return std::vector<BYTE>(output.Data(), output.Data() + output.Size());
}

TEST_F(FaxCoverSheetTest, APostScriptPageIsFramedForItsPaperAndCarriesTheSections) {
  CXSpooler output;
  std::vector<std::u16string> drawn;
  ASSERT_TRUE(Generate("PS", Everything(), output, &drawn));
  const std::string_view page = output.View();
  // Paper 0 is A4, 595 by 842 points. Moving the origin up by 842 and turning the y axis over puts
  // it at the top left with y growing downwards. One unit is then 0.12 point, which is 1/600 inch.
  const std::string head =
      "%%DFax Cover Sheet\r\nsave\r\n<</PageSize [595 842]>>setpagedevice\r\n0 842 translate\r\n"
      "1.00 -1.00 scale\r\n0.12 0.12 scale\r\n";
  EXPECT_EQ(page.substr(0, head.size()), head);
  // The head is 116 bytes and the tail 19, so more than 140 bytes means that something was drawn
  // between them. It also keeps the subtraction below from wrapping.
  ASSERT_GT(page.size(), 140u);
  EXPECT_EQ(page.substr(page.size() - 19), "showpage\r\nrestore\r\n");
  // The block is the spooler's buffer: used length, capacity, the page, then zeros.
  const auto buffer = output.Buffer();
  // Two 4-byte lengths come before the page, and 4 more bytes follow the capacity, which makes 12.
  // The loop below checks those last 4 along with the unused capacity.
  EXPECT_EQ(buffer.size(), output.Capacity() + 12u);
  EXPECT_EQ(qv::LoadLE<std::uint32_t>(buffer.data()), output.Size());
  EXPECT_EQ(qv::LoadLE<std::uint32_t>(buffer.data() + 4), output.Capacity());
  for (std::size_t i = 8 + output.Size(); i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 0) << i;
  EXPECT_EQ(drawn, (std::vector<std::u16string>{u"Sender", u"Ann Example", u"Example Ltd", u"Tel: 0123", u"Fax: 0456",
                                                u"Recipients", u"Bob Carol", u"Comment", u"Three pages follow."}));

  // Letter: its own size in points.
  FaxSendFields letter = Everything();
  letter.paper = 1;
  ASSERT_TRUE(Generate("PS", letter, output));
  EXPECT_NE(output.View().find("<</PageSize [612 792]>>setpagedevice\r\n0 792 translate\r\n"), std::string_view::npos);

  // A paper byte that names no paper gives no page to set up, so no block.
  FaxSendFields unknown = Everything();
  // The spooler still holds the Letter page, so a size of 0 also shows that a refused page clears
  // what was there.
  unknown.paper = 2;
  EXPECT_FALSE(Generate("PS", unknown, output));
  EXPECT_EQ(output.Size(), 0u);
}

TEST_F(FaxCoverSheetTest, PostScriptNumbersKeepTheirFullStopUnderADecimalCommaLocale) {
  // Must live until the end of the test: its destructor puts the full stop back, and the page
  // would then be generated without the condition under test.
  const DecimalCommaNumbers comma;
  if (!comma.Active()) GTEST_SKIP() << "no locale with a decimal comma can be made here";
  CXSpooler output;
  ASSERT_TRUE(Generate("PS", Everything(), output));
  const std::string_view page = output.View();
  EXPECT_NE(page.find("\r\n1.00 -1.00 scale\r\n0.12 0.12 scale\r\n"), std::string_view::npos) << page.substr(0, 160);
  EXPECT_EQ(page.find("1,00"), std::string_view::npos);
}

TEST_F(FaxCoverSheetTest, ACoverPageWaitsForAPreviewsDrawingAndIsRefusedWhenItDoesNotEnd) {
  CXSpooler alone;
  // The undisturbed page is the reference: the one generated after a wait must equal it byte for
  // byte.
  ASSERT_TRUE(Generate("PS", Everything(), alone));
  {
    // The drawing is held for 300 ms and then let go, so the generator has to wait for it and
    // still succeed.
    test::BusyGraphics preview(std::chrono::milliseconds(300));
    ASSERT_TRUE(preview.Holding());
    CXSpooler raced;
    ASSERT_TRUE(Generate("PS", Everything(), raced));
    EXPECT_EQ(raced.View(), alone.View());
  }
  // Without a duration the drawing is held until Release, so the generator's wait runs out.
  test::BusyGraphics stuck;
  ASSERT_TRUE(stuck.Holding());
  EXPECT_EQ(Manager().SetCurrentOption("PDLKind", "PS"), S_OK);
  const auto info = MakeFaxSendInfo(Everything());
  ASSERT_NE(info, nullptr);
  // Built here rather than through the helper, because DrawingRefused is asked of the same object
  // after the call.
  CFaxCoverSheetJobGenerator<CDeviceModelMgr> generator;
  CXSpooler output;
  EXPECT_FALSE(generator.Generate(&data_, printer_, *info, reinterpret_cast<const DEVMODEW*>(devmode_.data()), output));
  EXPECT_TRUE(generator.DrawingRefused());
  EXPECT_EQ(output.Size(), 0u) << "no empty page is framed";
  stuck.Release();
  // The same generator is used again, to show that a later success takes back the refusal it had
  // recorded.
  EXPECT_TRUE(generator.Generate(&data_, printer_, *info, reinterpret_cast<const DEVMODEW*>(devmode_.data()), output));
  EXPECT_FALSE(generator.DrawingRefused());
}

TEST_F(FaxCoverSheetTest, APclXlPageNamesItsPaperAndAnotherPaperFramesNothing) {
  const struct {
    const char* name;
    BYTE paper;
    bool sent;
    std::vector<BYTE> head;
  } cases[] = {
      {"A4", 0, true, {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x26, 0x43, 0x61}},
      {"Letter", 1, true, {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x00, 0xF8, 0x25, 0xC0, 0x01, 0xF8, 0x26, 0x43, 0x61}},
      {"another paper byte", 7, false, {0xC0, 0x00, 0xF8, 0x28}},
  };
  // The two accepted heads differ only in their sixth byte, 0x02 for A4 and 0x00 for Letter. The
  // refused page keeps just the four bytes that both begin with.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FaxSendFields fields = Everything();
    fields.paper = c.paper;
    CXSpooler output;
    EXPECT_EQ(Generate("PCL", fields, output), c.sent);
    const std::vector<BYTE> bytes = Bytes(output);
    ASSERT_GE(bytes.size(), c.head.size());
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<long>(c.head.size())), c.head);
    if (c.sent) {
      EXPECT_GT(bytes.size(), c.head.size() + 2);
      EXPECT_EQ(std::vector<BYTE>(bytes.end() - 2, bytes.end()), (std::vector<BYTE>{0x60, 0x44}));
    } else {
      // Unlike a refused PostScript page, which leaves the spooler empty, this one leaves its
      // first four bytes. A caller must go by the returned answer and not by the size.
      EXPECT_EQ(bytes.size(), c.head.size());
    }
  }
  // A language without a framing makes no page.
  CXSpooler output;
  EXPECT_FALSE(Generate("QNT", Everything(), output));
  EXPECT_EQ(output.Size(), 0u);
}

// Which sections a page has follows the send information, in either language; odd values draw
// less, never fail.
TEST_F(FaxCoverSheetTest, TheSendInformationChoosesTheSections) {
  // Must come back as one string of 3000 characters, neither cut nor split into lines.
  const std::u16string longText(3000, u'w');
  using Texts = std::vector<std::u16string>;
  FaxSendFields recipientsOnly;
  recipientsOnly.recipients = {u"Bob", u"Carol", u"Dan"};
  FaxSendFields asText;
  asText.recipientForm = 2;
  asText.recipientText = u"All branch offices";
  // With form 2 the text is used and this list is passed over.
  asText.recipients = {u"ignored"};
  FaxSendFields unknownForm = asText;
  // Both the text and the list are filled, yet form 9 selects neither, so the recipients' heading
  // is left out too.
  unknownForm.recipientForm = 9;
  FaxSendFields emptySender;
  emptySender.senderWanted = 1;
  emptySender.comment = u"c";
  FaxSendFields senderNotWanted = Everything();
  senderNotWanted.senderWanted = 0;
  senderNotWanted.comment.clear();
  FaxSendFields longComment;
  longComment.comment = longText;
  FaxSendFields nothing;
  const struct {
    const char* name;
    FaxSendFields fields;
    Texts drawn;
  } cases[] = {
      {"no comment, no sender: recipients only", recipientsOnly, {u"Recipients", u"Bob Carol Dan"}},
      {"recipients as a text", asText, {u"Recipients", u"All branch offices"}},
      {"an unknown recipient form", unknownForm, {}},
      {"a sender section with nothing in it", emptySender, {u"Comment", u"c"}},
      {"the sender not wanted", senderNotWanted, {u"Recipients", u"Bob Carol"}},
      {"a very long comment", longComment, {u"Comment", longText}},
      {"nothing at all", nothing, {}},
  };
  for (const char* pdl : {"PS", "PCL"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(pdl) + ": " + c.name);
      CXSpooler output;
      Texts drawn;
      EXPECT_TRUE(Generate(pdl, c.fields, output, &drawn));
      EXPECT_EQ(drawn, c.drawn);
      // Going through std::string compares the characters and not the pointers. Even the page with
      // no sections must carry the closing bytes of its language.
      const std::string_view end = pdl == std::string("PS") ? "showpage\r\nrestore\r\n" : "\x60\x44";
      EXPECT_EQ(output.View().substr(output.Size() - end.size()), end);
    }
  }
}

}  // namespace
}  // namespace Qvpf
