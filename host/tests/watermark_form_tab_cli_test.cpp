// The Watermark/Form tab of the installed sample printer as a user works it: registering the
// sample's form file (the job it leaves, the name it gives), and the watermark list's buttons.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

using qvhost::test::Lines;

// Drives the sample printer's property sheet through the command line and checks what each
// scripted visit leaves behind. A test first sets the answers that the file dialog and message
// boxes will give, then runs the sheet with its clicks. It then reads the outcome back with
// further commands: the job list, a feature's current value, the recorded calls or the sheet's
// control listing. Settings and jobs carry over from one command to the next within a test, so the
// order of the steps matters and job counts add up.
constexpr const char* kPrinter = "QV Office MFP C4500";
constexpr const char* kUel = "\x1B%-12345X";

class WatermarkFormTabCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // Opened as binary so that carriage returns, escapes and raw print data come back unchanged. A
  // file that cannot be opened gives an empty string.
  std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The sample form file as the printer's driver folder holds it, by its machine path and bytes.
  std::string FormPath() { return DriverFolder() + "\\invoice.frm"; }
  // Takes the text between the 15 characters of "driver folder: " and the host path that follows
  // it in brackets. Without such a line the result is empty.
  std::string DriverFolder() {
    for (const auto& line : Lines(Run({"printer", "show", kPrinter}).out))
      if (line.rfind("driver folder: ", 0) == 0) return line.substr(15, line.find(" (host: ") - 15);
    return {};
  }
  // Returns the text after "\tcurrent=" (9 characters) up to the next tab, or to the line's end if
  // there is none. "?" means the feature was not listed, which keeps it apart from a listed
  // feature whose value is empty; the tests compare with "" for the latter.
  std::string Current(const std::string& feature) {
    for (const auto& line : Lines(Run({"model", "show", kPrinter, feature}).out)) {
      const std::size_t at = line.find("\tcurrent=");
      if (line.rfind("feature " + feature + "\t", 0) == 0 && at != std::string::npos)
        return line.substr(at + 9, line.find('\t', at + 1) - at - 9);
    }
    return "?";
  }
  // Drops the first line, the list's heading, so that the size is the number of jobs.
  std::vector<std::string> Jobs() {
    std::vector<std::string> jobs = Lines(Run({"jobs", "list"}).out);
    if (!jobs.empty()) jobs.erase(jobs.begin());
    return jobs;
  }
  // The message boxes the last run showed, as "TEXT<TAB>TITLE".
  std::vector<std::string> MessageBoxes() {
    std::vector<std::string> boxes;
    for (const auto& line : Lines(Run({"calls", "list"}).out))
      if (line.rfind("MessageBoxW\t", 0) == 0 || line.rfind("SHMessageBoxCheckW\t", 0) == 0) {
        // Four steps from tab to tab pass the function name and the three fields after it, so the
        // rest begins at the box's text. A line with fewer tabs is kept whole, so it still counts
        // and shows up in a failed comparison.
        std::size_t at = 0;
        for (int field = 0; field < 4 && at != std::string::npos; ++field) at = line.find('\t', at + 1);
        boxes.push_back(at == std::string::npos ? line : line.substr(at + 1));
      }
    return boxes;
  }
  // The space after the item's name stops a longer name with the same beginning from matching. A
  // control that is not listed gives an empty string.
  std::string Control(const std::string& out, const std::string& item) {
    for (const auto& line : Lines(out))
      if (line.rfind("  TAB_T014_WatermarkForm " + item + " ", 0) == 0) return line;
    return "";
  }
  // Both answers have to be in place before the sheet runs, since the boxes open while its steps
  // are played. It returns void because gtest's ASSERT macros need that.
  void Answer(const std::string& file, const std::string& box) {
    ASSERT_EQ(Run({"machine", "set", "script.filedialog=" + file, "script.messagebox=" + box}).status, 0);
  }
  qvhost::test::RunResult Register() {
    return Run({"ui", "sheet", kPrinter, "--do", "page:Watermark/Form;click:#2148;ok"});
  }
};

TEST_F(WatermarkFormTabCliTest, RegisteringTheSampleFormSendsItsDataBetweenTheDriversHeaderAndTrailer) {
  Answer(FormPath(), "IDOK");
  auto sheet = Register();
  ASSERT_EQ(sheet.status, 0) << sheet.err << sheet.out;
  const std::vector<std::string> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u) << sheet.out;
  EXPECT_EQ(jobs[0].substr(0, jobs[0].find("\tUser")), "1\tQV Office MFP C4500\tinvoice");

  const std::string form = Bytes(root_ / "drive_c" / "Windows" / "System32" / "spool" / "drivers" / "W32X86" / "3" /
                                 "invoice.frm");
  const std::string start = "@PJL ENTER LANGUAGE=PCLXL\r\n";
  const std::size_t dataStart = form.find(start) + start.size();
  // The last exit sequence closes the data, so the search runs from the end; an earlier one would
  // cut the data short.
  const std::size_t dataEnd = form.rfind(kUel);
  // The checks below use this length as a plain 2000 to find where the data ends in the spool
  // file.
  ASSERT_EQ(dataEnd - dataStart, 2000u);
  const std::string spooled = Bytes(root_ / "spool" / "00001.spl");
  EXPECT_EQ(spooled.rfind(std::string(kUel) + "@PJL", 0), 0u);
  const std::size_t data = spooled.find(form.substr(dataStart, dataEnd - dataStart));
  // Must stop the test here: the offsets below are counted from this position and would lie
  // outside the string.
  ASSERT_NE(data, std::string::npos);
  // What precedes the data is the driver's own header (ending with its language switch); what follows
  // is exactly its trailer.
  EXPECT_EQ(spooled.substr(data - 24, 24), "@PJL ENTER LANGUAGE=QNT\n");
  EXPECT_EQ(spooled.substr(data + 2000), std::string(kUel) + "@PJL EOJ\n");
  // The same trailer as the header command reports it for a form. That command writes control
  // characters as escapes, hence the doubled backslashes in the expected text.
  const auto header = Lines(Run({"header", kPrinter, "--item", "17=Form"}).out);
  EXPECT_EQ(header.back(), "\\x1b%-12345X@PJL EOJ\\n");

  EXPECT_EQ(Current("FormOverlayName"), "invoice");
  const std::vector<std::string> boxes = MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "invoice.frm was sent to the printer. Use it as the form overlay?\tForm Registered");
}

TEST_F(WatermarkFormTabCliTest, CancelOnTheCompletionKeepsTheNameAndAFileThatIsNoFormSendsNothing) {
  Answer(FormPath(), "IDCANCEL");
  ASSERT_EQ(Register().status, 0);
  EXPECT_EQ(Jobs().size(), 1u);
  // The name was empty before, so keeping it means it is still empty, although the job was sent.
  EXPECT_EQ(Current("FormOverlayName"), "");
  EXPECT_EQ(MessageBoxes().size(), 1u);
  // A description file has no language switch: no job, no message of its own.
  Answer(DriverFolder() + "\\qvsample.ini", "IDOK");
  ASSERT_EQ(Register().status, 0);
  // Still the one job from the first registration.
  EXPECT_EQ(Jobs().size(), 1u);
  EXPECT_EQ(MessageBoxes().size(), 0u);
  // A write that fails halfway leaves no job behind.
  Answer(FormPath(), "IDOK");
  ASSERT_EQ(Run({"machine", "set", "fault.writeprinter=3"}).status, 0);
  ASSERT_EQ(Register().status, 0);
  EXPECT_EQ(Jobs().size(), 1u);
  // The box was scripted to answer IDOK, so the empty name comes from the failed write and not
  // from a cancel.
  EXPECT_EQ(Current("FormOverlayName"), "");
}

// The accounting tool is asked as for a print: its cancel sends no form, its answer is the form
// job's owner.
TEST_F(WatermarkFormTabCliTest, WithTheAccountingToolTheFormGoesWithTheToolsAccount) {
  ASSERT_EQ(Run({"machine", "tools", "install", "accounting"}).status, 0);
  ASSERT_EQ(Run({"model", "set", kPrinter, "AccountingSystem=UseTool"}).status, 0);
  ASSERT_EQ(Run({"machine", "set", "standin.qvacct.answer=cancel"}).status, 0);
  // The form's own boxes would all agree, so only the tool's cancel can hold the job back.
  Answer(FormPath(), "IDOK");
  ASSERT_EQ(Register().status, 0);
  EXPECT_TRUE(Jobs().empty());
  EXPECT_EQ(Current("FormOverlayName"), "");

  ASSERT_EQ(Run({"machine", "set", "standin.qvacct.answer=UserID=toolu;Password=pw12;AccountID=acc9"}).status, 0);
  Answer(FormPath(), "IDOK");
  ASSERT_EQ(Register().status, 0);
  EXPECT_EQ(Jobs().size(), 1u);
  EXPECT_EQ(Current("FormOverlayName"), "invoice");
  // The job is number 1, so the cancelled attempt before it used up no job number.
  const std::string spooled = Bytes(root_ / "spool" / "00001.spl");
  EXPECT_NE(spooled.find("@PJL SET JOBATTR=\"@JOAU=toolu\""), std::string::npos) << spooled.substr(0, 300);
}

TEST_F(WatermarkFormTabCliTest, TheListHoldsTheWatermarkNamesAndDeleteOnlyTakesTheUsersOwn) {
  ASSERT_EQ(Run({"watermark", "add", kPrinter, "Mine", "--set", "wmText=MINE"}).status, 0);
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:Watermark/Form;select:#2140=Draft;ok", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  // The star marks the chosen entry.
  EXPECT_NE(Control(sheet.out, "LST_T014_Watermark").find("items \"None\" \"Confidential\" *\"Draft\""),
            std::string::npos)
      << Control(sheet.out, "LST_T014_Watermark");
  EXPECT_NE(Control(sheet.out, "LST_T014_Watermark").find("\"Mine\""), std::string::npos);
  // Draft is chosen and is not the user's own, so the button is greyed.
  EXPECT_NE(Control(sheet.out, "BTN_T014_DeleteWatermark").find(" disabled "), std::string::npos);
  // Without the security-marking library its button stays hidden.
  EXPECT_NE(Control(sheet.out, "BTN_T014_OpenSigmarkSettings").find(" hidden "), std::string::npos);

  ASSERT_EQ(Run({"machine", "set", "script.messagebox=IDOK"}).status, 0);
  // Now the user's own entry is chosen, and the scripted IDOK confirms its deletion.
  sheet = Run({"ui", "sheet", kPrinter, "--do", "page:Watermark/Form;select:#2140=Mine;click:#2143;ok", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  EXPECT_EQ(Control(sheet.out, "LST_T014_Watermark").find("\"Mine\""), std::string::npos);
  const std::vector<std::string> boxes = MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Do you want to delete \"Mine\"?\tConfirm Delete");
}

TEST_F(WatermarkFormTabCliTest, WithTheSecurityMarkingLibraryItsButtonShowsAndOpensItsSettings) {
  ASSERT_EQ(Run({"machine", "tools", "install", "marking", "--printer", kPrinter}).status, 0);
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:Watermark/Form;click:#2149;ok", "--controls"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  const std::string button = Control(sheet.out, "BTN_T014_OpenSigmarkSettings");
  // An unlisted control would give an empty line, in which the two searches below would find
  // nothing and pass.
  EXPECT_NE(button, "");
  EXPECT_EQ(button.find(" hidden "), std::string::npos) << button;
  EXPECT_EQ(button.find(" disabled "), std::string::npos) << button;
  int dialogs = 0;
  // Each matching line adds one, so the single click must lead to exactly one call.
  for (const auto& line : Lines(Run({"calls", "list"}).out)) dialogs += line.find("QVKRW_DisplayUI") != std::string::npos;
  EXPECT_EQ(dialogs, 1);
}

TEST_F(WatermarkFormTabCliTest, AFullListRefusesNewAndTheEmphasisPrintIsAskedAbout) {
  // All ten additions succeed beside the built-in names, so only the user's own entries count
  // towards the limit.
  for (int i = 1; i <= 10; ++i)
    ASSERT_EQ(Run({"watermark", "add", kPrinter, "User " + std::to_string(i), "--set", "wmText=U"}).status, 0) << i;
  ASSERT_EQ(Run({"machine", "set", "script.messagebox=IDOK"}).status, 0);
  auto sheet = Run({"ui", "sheet", kPrinter, "--do", "page:Watermark/Form;click:#2141;ok", "--dump"});
  ASSERT_EQ(sheet.status, 0) << sheet.err;
  std::vector<std::string> boxes = MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "No more than 10 entries can be saved for Watermark.\tLimit Reached");
  // The refusal comes in place of the dialog, not after it.
  EXPECT_EQ(sheet.out.find("dialog DLG_D026"), std::string::npos);

  ASSERT_EQ(Run({"model", "set", kPrinter, "UniversalEmphasisPrint=ShadeRedTextDark"}).status, 0);
  // IDNO turns the watermark down: no name is set and the emphasis stays as it was.
  ASSERT_EQ(Run({"machine", "set", "script.messagebox=IDNO"}).status, 0);
  ASSERT_EQ(Run({"ui", "sheet", kPrinter, "--do", "page:Watermark/Form;select:#2140=Draft;ok"}).status, 0);
  boxes = MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("Emphasise Red Text: Dark Shading"), std::string::npos) << boxes[0];
  EXPECT_NE(boxes[0].find("\tSettings Conflict"), std::string::npos) << boxes[0];
  EXPECT_EQ(Current("wmName"), "");
  EXPECT_EQ(Current("UniversalEmphasisPrint"), "ShadeRedTextDark");
  // IDYES settles the same conflict the other way: Draft is set and the emphasis goes to None.
  ASSERT_EQ(Run({"machine", "set", "script.messagebox=IDYES"}).status, 0);
  ASSERT_EQ(Run({"ui", "sheet", kPrinter, "--do", "page:Watermark/Form;select:#2140=Draft;ok"}).status, 0);
  EXPECT_EQ(Current("wmName"), "Draft");
  EXPECT_EQ(Current("UniversalEmphasisPrint"), "None");
}

}  // namespace
