// Form files and their registration on the sample printer: which files the scanner takes and where
// their data lie, the document name a file gives, and the job the registration leaves with the
// spooler (or the job it aborts).
#include "ui/dialogs/form_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "framework/description/support/driver_info.h"
#include "framework/jobheader/jcl_maker.h"
#include "platform/outside/tests/account_tool_install.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printers.h"
#include "platform/machine/call_log.h"
#include "platform/spooler/spool_files.h"
#include "platform/spooler/spooler_faults.h"
#include "platform/user/dialog_script.h"
#include "platform/user/recorder.h"
#include "platform/kernel/files.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/dialogs/dialog_classes.h"
#include "ui/dialogs/register_form.h"
#include "ui/docevents/jobdata/tests/monitor_library_fixture.h"

namespace Qvpf {
namespace {

// Builds small form files byte by byte and checks them at two levels: CQvFormFile alone, which
// must find the kind of file and the offsets of its data, and CUICmd_RegisterForm, which sends
// those data to a printer as a job. FormFileTest writes the files; FormRegistrationTest adds the
// means to read the result back, from the job list and from a header and trailer rebuilt out of
// the command's job info. A refused file or a failed step must return 0 and leave no job of its
// own. Faults are set through machine knobs, so a knob has to be changed or emptied before the
// next run can succeed.
const std::string kUel = "\x1B%-12345X";
// The expected offsets are sums of these two sizes: kUel is ESC and eight characters, 9 bytes, so
// kStart + "DATA" + kUel has its data at 22 to 26 and ends at 35.
const std::string kStart = "@PJL ENTER LANGUAGE=X\n";  // 22 bytes

class FormFileTest : public test::SampleDataMgrTest {
 protected:
  void SetUp() override {
    SampleDataMgrTest::SetUp();
    // A fatal failure in the base SetUp returns only from that function; without this check the
    // lines below would go on with a machine or printer that was not set up.
    if (HasFatalFailure()) return;
    std::filesystem::create_directories(machine().Root() / "drive_c" / "Forms");
    data_.SetPrinterHandle(printer_);
  }
  // Host and Path name the same file from two sides: Host for the test's own streams, Path for the
  // code under test, which sees the folder as C:\Forms. Path widens the name char by char, so
  // names have to be plain ASCII.
  std::filesystem::path Host(const std::string& name) { return machine().Root() / "drive_c" / "Forms" / name; }
  std::u16string Path(const std::string& name) { return u"C:\\Forms\\" + std::u16string(name.begin(), name.end()); }
  std::u16string Write(const std::string& name, const std::string& bytes) {
    // Binary mode keeps each LF a single byte, on which the expected offsets depend. The temporary
    // stream closes at the end of this statement, so the bytes are written before the path is
    // returned; an earlier file of the same name is replaced.
    std::ofstream(Host(name), std::ios::binary) << bytes;
    return Path(name);
  }
  static std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Gives bytes from 0x20 to 0x7E, so the data hold no LF, no NUL and no ESC that could begin a
  // UEL. The pattern repeats after 95 bytes and 512 is no multiple of 95, so two blocks of 512
  // sent in the wrong order would show in a comparison.
  static std::string Data(std::size_t size) {
    std::string data;
    for (std::size_t i = 0; i < size; ++i) data += static_cast<char>(0x20 + (i * 7) % 0x5f);
    return data;
  }
};

TEST_F(FormFileTest, TheScannerFindsTheDataBetweenTheStartLineAndTheLastUel) {
  struct Case {
    const char* name;
    std::string bytes;
    bool accepted;
    // 0 for a refused file, 1 when the data begin after the @PL> line, 2 when they begin after the
    // language line, 3 when the file brings its own trailer, which then counts as data up to the
    // end of the file.
    WORD kind;
    // Offsets from the start of the file, the end being one past the last data byte. In the first
    // case 9 + 6 + 11 bytes give the start 26; the language line that follows is still data, so 27
    // bytes of it and 4 of "DATA" give the end 57.
    DWORD start, end;
  };
  // The longest header line the scanner takes: 1024 bytes, an LF and the 22-byte start line put
  // the data at 1047. The case with CR LF is accepted too, so the CR does not count towards the
  // limit.
  const std::string line1024(1024, 'A');
  // The last UEL may begin at most 1024 bytes before the end of the file: 9 bytes of UEL and 1015
  // spaces are just taken, one more space is refused.
  const Case cases[] = {
      {"@PL> before the language line", kUel + "@PJL\r\n@PL>PCLXL\r\n@PJL ENTER LANGUAGE=PCLXL\r\nDATA" + kUel + "@PJL EOJ\r\n",
       true, 1, 26, 57},
      {"the language line", "@PJL\n" + kStart + "DATA" + kUel + "@PJL EOJ\n", true, 2, 27, 31},
      {"neither line", kUel + "@PJL\r\nDATA\r\n" + kUel + "@PJL EOJ\r\n", false, 0, 0, 0},
      {"a 1024-byte header line", line1024 + "\n" + kStart + "D" + kUel, true, 2, 1047, 1048},
      {"a 1024-byte header line and CR LF", line1024 + "\r\n" + kStart + "D" + kUel, true, 2, 1048, 1049},
      {"a 1025-byte header line", line1024 + "A\n" + kStart + "D" + kUel, false, 0, 0, 0},
      {"a binary header without LF", std::string(3000, '\x01') + kStart + "D" + kUel, false, 0, 0, 0},
      {"the last UEL 1024 bytes before the end", kStart + Data(2000) + kUel + std::string(1015, ' '), true, 2, 22,
       2022},
      {"the last UEL 1025 bytes before the end", kStart + Data(2000) + kUel + std::string(1016, ' '), false, 0, 0, 0},
      {"a NUL between the UEL and the end", kStart + "DATA" + kUel + "@PJL EOJ" + std::string(1, '\0') + "\n", false,
       0, 0, 0},
      {"a NUL in the data", kStart + "DA" + std::string(1, '\0') + "A" + kUel + "@PJL EOJ\n", true, 2, 22, 26},
      {"several UELs", kStart + "A" + kUel + "B" + kUel + "@PJL EOJ\n", true, 2, 22, 33},
      {"its own trailer after an LF", kStart + "DATA" + kUel + "@PJL EOJ\n@PJL COMMENT QVJOBINFO END\n", true, 3, 22,
       71},
      // Without an LF before it the marker is no line of its own: the driver's trailer replaces the tail.
      {"the trailer marker right after the UEL", kStart + "DATA" + kUel + "@PJL COMMENT QVJOBINFO END\r\n", true, 2,
       22, 26},
      {"a UEL right after the start line", kStart + kUel + "@PJL EOJ\n", true, 2, 22, 22},
      // The only UEL lies in the header: the data would end before they start.
      {"a UEL inside the header", kUel + "@PJL\n" + kStart + "DATA", false, 0, 0, 0},
      {"an empty file", "", false, 0, 0, 0},
      {"a start line without LF", "@PJL ENTER LANGUAGE=X", false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CQvFormFile file;
    ASSERT_TRUE(file.Open(Write("case.frm", c.bytes), CQvFile::kModeRead, u".frm")) << c.name;
    EXPECT_EQ(file.ScanHeader(), c.accepted) << c.name;
    // These checks run for refused files too: kind, start and end must then be zero, not values
    // found halfway through the scan.
    EXPECT_EQ(file.GetKind(), c.kind) << c.name;
    EXPECT_EQ(file.GetDataStart(), c.start) << c.name;
    EXPECT_EQ(file.GetDataEnd(), c.end) << c.name;
    EXPECT_EQ(file.GetDataLength(), c.end - c.start) << c.name;
    if (c.accepted) {
      EXPECT_EQ(file.GetFileSize(), c.bytes.size()) << c.name;
    }
  }
  CQvFormFile missing;
  EXPECT_FALSE(missing.Open(Path("missing.frm"), CQvFile::kModeRead, u".frm"));
  EXPECT_FALSE(missing.ScanHeader());
}

TEST_F(FormFileTest, AFileOfTwoGibibytesOrMoreIsRefusedRatherThanWrapped) {
  // The first size no longer fits a signed 32-bit number; the second, cut to 32 bits, would look
  // like a file of 64 bytes.
  for (const unsigned long long size : {0x80000000ull, 0x100000000ull + 64}) {
    const std::u16string path = Write("big.frm", kStart + "DATA");
    std::filesystem::resize_file(Host("big.frm"), size);
    {
      std::fstream tail(Host("big.frm"), std::ios::binary | std::ios::in | std::ios::out);
      // The UEL and the 9 bytes after it end exactly at the file's last byte, so the start line
      // and the tail are both in order and the size is the one thing left to refuse.
      tail.seekp(static_cast<std::streamoff>(size - kUel.size() - 9));
      tail << kUel << "@PJL EOJ\n";
    }
    CQvFormFile file;
    ASSERT_TRUE(file.Open(path, CQvFile::kModeRead, u".frm"));
    EXPECT_FALSE(file.ScanHeader()) << size;
    EXPECT_EQ(file.GetDataLength(), 0u) << size;
  }
}

TEST_F(FormFileTest, OnlyAFourCharacterExtensionLeavesTheDocumentName) {
  struct Case {
    std::u16string path, extension, name;
  };
  const Case cases[] = {
      {u"C:\\Forms\\Invoice.frm", u".frm", u"Invoice"},
      {u"C:\\Forms\\Invoice.prn2", u".prn2", u"Invoice.prn2"},
      {u"C:\\Forms\\Invoice.frm.frm", u".frm", u"Invoice.frm"},
      {u"C:\\Forms\\INVOICE.FRM", u".frm", u"INVOICE.FRM"},
      {u"C:\\Forms\\Invoice.frm", u"", u"Invoice.frm"},
      {u"Invoice", u".frm", u"Invoice"},
  };
  for (const Case& c : cases) {
    CQvFormFile file;
    // The result of Open is ignored: the test writes none of these files, and the name must come
    // from the path whether or not the file opens.
    file.Open(c.path, CQvFile::kModeRead, c.extension);
    EXPECT_EQ(file.GetDocumentName(), c.name);
  }
  // A file opened as any file gives its own name, not the one opened before.
  CQvFormFile file;
  file.Open(u"C:\\Forms\\Invoice.frm", CQvFile::kModeRead, u".frm");
  file.Close();
  // The base reference reaches the Open that takes no extension. Had the ".frm" of the first Open
  // been kept, the name below would come out as "Letter".
  CQvFile& plain = file;
  plain.Open(u"C:\\Forms\\Letter.frm", CQvFile::kModeRead);
  EXPECT_EQ(file.GetDocumentName(), u"Letter.frm");
}

class FormRegistrationTest : public FormFileTest {
 protected:
  // Header and Trailer rebuild the expected text with the same maker from the job info the command
  // filled in, so the comparisons check how a job is put together, not the wording of its lines.
  // The const_cast is there because the maker takes a pointer to non-const job info.
  std::string Header(const CJobInfo& info) {
    std::string header;
    CJclMaker(&Manager(), const_cast<CJobInfo*>(&info)).MakeHeader(header);
    return header;
  }
  std::string Trailer(const CJobInfo& info) {
    std::string trailer;
    CJclMaker(&Manager(), const_cast<CJobInfo*>(&info)).MakeTrailer(trailer);
    return trailer;
  }
  std::vector<qv::spooler::JobRecord> Jobs() { return qv::spooler::ListJobs(); }
};

TEST_F(FormRegistrationTest, TheJobCarriesTheHeaderTheDataAndTheTrailerAsAFormJob) {
  const std::string data = Data(2000);
  const std::string form = "@PJL\r\n" + kStart + data + kUel + "@PJL EOJ\r\n";
  CUICmd_RegisterForm command(&data_, nullptr, Write("Invoice.frm", form));
  ASSERT_EQ(command.Execute(), 1);
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].document, u"Invoice");
  const CJobInfo& info = command.GetJobInfo();
  // The form's own start line, UEL and "@PJL EOJ" must be gone: only the 2000 data bytes lie
  // between the driver's header and trailer.
  EXPECT_EQ(Read(qv::spooler::SpoolFilePath(jobs[0].id)), Header(info) + data + Trailer(info));
  // Searching backwards from position 0 can match only at 0, so this asks whether the header
  // begins with the UEL.
  EXPECT_EQ(Header(info).rfind(kUel + "@PJL", 0), 0u);

  EXPECT_STREQ(info.GetStringA(kJobInfoJobType), "Form");
  EXPECT_EQ(info.GetShort(kJobInfoPagesPerSheet), 1);
  EXPECT_STREQ(info.GetStringA(kJobInfoDocumentName), "Invoice");
  EXPECT_STREQ(info.GetStringA(kJobInfoOutputDestination), "Invoice");
  CPrinterInfoBuffer printer5(printer_, 5);
  ASSERT_TRUE(printer5.Load());
  const auto* fields = reinterpret_cast<const PRINTER_INFO_5W*>(printer5.Buffer());
  // The job info holds narrow strings and the printer reports a wide one; narrowing char by char
  // is enough for an ASCII port name.
  std::u16string port(fields->pPortName);
  EXPECT_EQ(std::string(info.GetStringA(kJobInfoPortName)), std::string(port.begin(), port.end()));
  EXPECT_STREQ(info.GetStringA(kJobInfoPrinterName), "QV Sample");
}

TEST_F(FormRegistrationTest, AFileWithItsOwnTrailerIsSentToItsEndWithoutTheDriversTrailer) {
  const std::string tail = kUel + "@PJL EOJ\n@PJL COMMENT QVJOBINFO END\n";
  CUICmd_RegisterForm command(&data_, nullptr, Write("Own.frm", kStart + "DATA" + tail));
  ASSERT_EQ(command.Execute(), 1);
  const auto jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  // Such a file's data run to its end, so its UEL and trailer go out as data and nothing may
  // follow them.
  EXPECT_EQ(Read(qv::spooler::SpoolFilePath(jobs[0].id)), Header(command.GetJobInfo()) + "DATA" + tail);
}

TEST_F(FormRegistrationTest, TheDataGoInBlocksOf512AndAFailedWriteLeavesNoJob) {
  // Header, four blocks (512, 512, 512, 464), trailer: the sixth write is the trailer's.
  const std::u16string path = Write("Invoice.frm", kStart + Data(2000) + kUel + "@PJL EOJ\n");
  machine().SetKnob(qv::spooler::kFaultWritePrinterKnob, "6");
  EXPECT_EQ(CUICmd_RegisterForm(&data_, nullptr, path).Execute(), 0);
  EXPECT_TRUE(Jobs().empty());
  // The third write is the second data block, so this failure comes in the middle of the data.
  machine().SetKnob(qv::spooler::kFaultWritePrinterKnob, "3:100");
  EXPECT_EQ(CUICmd_RegisterForm(&data_, nullptr, path).Execute(), 0);
  EXPECT_TRUE(Jobs().empty());
  // Write 6 failed above and a fault on write 7 is never met, so together the two runs pin the
  // number of writes at six.
  machine().SetKnob(qv::spooler::kFaultWritePrinterKnob, "7");
  EXPECT_EQ(CUICmd_RegisterForm(&data_, nullptr, path).Execute(), 1);
  ASSERT_EQ(Jobs().size(), 1u);
  EXPECT_EQ(Jobs()[0].size, Read(qv::spooler::SpoolFilePath(Jobs()[0].id)).size());
}

TEST_F(FormRegistrationTest, AFileThatCannotBeSentStartsNoJobThatStays) {
  // The scanner accepts the first of these files, with start and end both 22; it is the
  // registration that refuses to send zero bytes. The others already fail in the scan.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty data", kStart + kUel + "@PJL EOJ\n"},
      {"no start line", "@PJL\nDATA" + kUel},
      {"a UEL inside the header", kUel + "@PJL\n" + kStart + "DATA"},
      {"an empty file", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CUICmd_RegisterForm(&data_, nullptr, Write("bad.frm", c.bytes)).Execute(), 0) << c.name;
    EXPECT_TRUE(Jobs().empty()) << c.name;
  }
  EXPECT_EQ(CUICmd_RegisterForm(&data_, nullptr, Path("missing.frm")).Execute(), 0);
  EXPECT_TRUE(Jobs().empty());
  // The file written next is a good one, so the missing printer handle is what must stop it.
  data_.SetPrinterHandle(nullptr);
  EXPECT_EQ(CUICmd_RegisterForm(&data_, nullptr, Write("good.frm", kStart + "DATA" + kUel)).Execute(), 0);
  EXPECT_TRUE(Jobs().empty());
}

TEST_F(FormRegistrationTest, APrinterThatRefusesAStepOrAFileThatCannotBeReadLeavesNoJob) {
  const std::u16string path = Write("Invoice.frm", kStart + Data(2000) + kUel + "@PJL EOJ\n");
  for (const char* call : {"OpenPrinterW", "GetPrinterW:5", "StartDocPrinterW", "StartPagePrinter"}) {
    machine().SetKnob(qv::spooler::kFaultSpoolerKnob, call);
    EXPECT_EQ(CUICmd_RegisterForm(&data_, nullptr, path).Execute(), 0) << call;
    EXPECT_TRUE(Jobs().empty()) << call;
  }
  // Without this the fault on StartPagePrinter would stay set and make the read cases below fail
  // for the wrong reason.
  machine().SetKnob(qv::spooler::kFaultSpoolerKnob, "");
  // The reads: the header's block, the tail's, then the data's 512-byte blocks.
  for (const char* fault : {"Invoice.frm:1", "Invoice.frm:2", "Invoice.frm:4", "Invoice.frm:5:100"}) {
    machine().SetKnob(qv::kFaultReadFileKnob, fault);
    EXPECT_EQ(CUICmd_RegisterForm(&data_, nullptr, path).Execute(), 0) << fault;
    EXPECT_TRUE(Jobs().empty()) << fault;
  }
  machine().SetKnob(qv::kFaultReadFileKnob, "");
  // The same file goes through once the faults are gone, which shows that they caused the refusals
  // above.
  EXPECT_EQ(CUICmd_RegisterForm(&data_, nullptr, path).Execute(), 1);
  EXPECT_EQ(Jobs().size(), 1u);
}

TEST_F(FormRegistrationTest, TheJobMonitorHearsOnlyOfAFormThatWasSent) {
  test::CopyMonitorLibrary(SamplesBuildDir(), machine().Root() / "drive_c" / "Tools");
  test::SetMonitorFolderValue(HKEY_CURRENT_USER, REG_SZ, u"C:\\Tools");
  ASSERT_EQ(data_.SetValue("UseTallyglass", "On"), S_OK);
  // Counts over the whole log of the process, so the numbers after the second registration include
  // those of the first.
  const auto calls = [](const char* entry) {
    int count = 0;
    for (const auto& call : qv::ProcessLoggedCalls()) count += call.function == entry;
    return count;
  };
  const std::u16string path = Write("Invoice.frm", kStart + Data(600) + kUel);
  ASSERT_EQ(CUICmd_RegisterForm(&data_, nullptr, path).Execute(), 1);
  EXPECT_EQ(calls("Dorrik_SetW"), 1);
  EXPECT_EQ(calls("Dorrik_Send"), 1);
  // A write that fails aborts the job; the monitor's record is let go without being sent.
  machine().SetKnob(qv::spooler::kFaultWritePrinterKnob, "2");
  EXPECT_EQ(CUICmd_RegisterForm(&data_, nullptr, path).Execute(), 0);
  EXPECT_EQ(calls("Dorrik_SetW"), 2);
  EXPECT_EQ(calls("Dorrik_Send"), 1);
  EXPECT_EQ(calls("Dorrik_Uninit"), calls("Dorrik_Init"));
  // The one job left is that of the first registration.
  EXPECT_EQ(Jobs().size(), 1u);
}

// On a printer whose account popup asks, a registration asks as a print job does before anything
// goes out: cancelled, message 76 and no job; confirmed, the account is kept and the form is sent.
TEST_F(FormRegistrationTest, OnAnAccountPopupPrinterTheRegistrationAsksForTheAccountFirst) {
  // The first element is spelled std::pair so that the type of the list can be deduced; the bare
  // braces after it convert to that type.
  for (const auto& [feature, option] : {std::pair{"AccountingSystem", "Standard"}, {"AccountMode", "User"},
                                        {"AccountPopup_User", "On"}, {"SelectAccountingID", "UserID"}})
    ASSERT_EQ(data_.SetValue(feature, option), S_OK) << feature;
  // The sheet's data manager has the description's strings, and the dialog classes are known.
  RegisterDialogClasses();
  CResourceHandler resources(Manager().GetDescription()->GetFolder());
  data_.SetResourceHandler(&resources);
  const std::u16string path = Write("Invoice.frm", kStart + Data(600) + kUel);
  const auto messages = [] {
    std::vector<std::u16string> texts;
    for (const auto& call : qv::user::Recorder::Calls())
      if (call.function == "MessageBoxW" && !call.texts.empty()) texts.push_back(call.texts[0]);
    return texts;
  };
  qv::user::Recorder::Clear();
  qv::user::SetDialogScripts("cancel");
  EXPECT_EQ(CUICmd_RegisterForm(&data_, nullptr, path).Execute(), 0);
  EXPECT_TRUE(Jobs().empty());
  EXPECT_EQ(messages(), std::vector<std::u16string>{u"The job was cancelled: the user details were not entered."});
  // An empty knob proves that a dialog really came up and used the script; a registration refused
  // earlier would have left it there.
  EXPECT_EQ(machine().Knob(qv::user::kDialogScript).value_or(""), "") << "the dialog took its script";

  qv::user::Recorder::Clear();
  qv::user::SetDialogScripts("type:#1216=alice;ok");
  EXPECT_EQ(CUICmd_RegisterForm(&data_, nullptr, path).Execute(), 1);
  EXPECT_EQ(Jobs().size(), 1u);
  EXPECT_TRUE(messages().empty());
  std::u16string owner;
  ASSERT_EQ(data_.GetCurrentOptionW("JobOwnerName_Popup", owner), S_OK);
  EXPECT_EQ(owner, u"alice");
  // data_ belongs to the fixture and outlives the local handler, so the pointer is taken back
  // before the handler goes out of scope.
  data_.SetResourceHandler(nullptr);
}

// With "UseTool" and the tool installed, a registration asks the tool as a print does: its answer
// becomes the job's account (marked as the tool's); a cancel in the tool sends nothing.
TEST_F(FormRegistrationTest, WithTheAccountingToolTheRegistrationTakesTheToolsAnswer) {
  qv::test::InstallAccountTool(machine().DriveC(), SamplesBuildDir());
  ASSERT_EQ(data_.SetValue("AccountingSystem", "UseTool"), S_OK);
  const std::u16string form = Write("Invoice.frm", kStart + Data(600) + kUel);

  // The form and the settings are the same in both runs, so only the tool's answer decides whether
  // a job is made.
  machine().SetKnob("standin.qvacct.answer", "cancel");
  EXPECT_EQ(CUICmd_RegisterForm(&data_, nullptr, form).Execute(), 0);
  EXPECT_TRUE(Jobs().empty());

  machine().SetKnob("standin.qvacct.answer", "UserID=toolu;Password=pw12;AccountID=acc9");
  CUICmd_RegisterForm command(&data_, nullptr, form);
  ASSERT_EQ(command.Execute(), 1);
  EXPECT_EQ(Jobs().size(), 1u);
  const AccountBlock block = command.GetJobInfo().GetAccountBlock();
  EXPECT_NE(block.flags & kAccountFlagFromTool, 0u);
  EXPECT_EQ(block.sets[0][AccountBlock::kOwner], u"toolu");
  EXPECT_EQ(block.sets[0][1], u"acc9");
  // The answer "pw12" has four characters and the block holds eight, so it was not copied as it
  // stands.
  EXPECT_EQ(block.sets[0][2].size(), 8u) << "the password goes scrambled";
}

TEST(FormOverlayName, IsTheFileNameUpToItsLastDot) {
  // Here any extension is dropped, whatever its length or case, unlike GetDocumentName; a name
  // without a dot stays whole.
  EXPECT_EQ(FormOverlayNameOf(u"invoice.frm"), u"invoice");
  EXPECT_EQ(FormOverlayNameOf(u"a.b.frm"), u"a.b");
  EXPECT_EQ(FormOverlayNameOf(u"plain"), u"plain");
}

}  // namespace
}  // namespace Qvpf
