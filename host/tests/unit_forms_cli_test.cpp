// The sample printer's shift, address and form dialogs and the fax tab's phone book button, as a
// user reaches them through qvhost: what each button does when clicked.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

class UnitFormsCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  static constexpr const char* kPrinter = "QV Office MFP C4500";
  std::string Out(const std::vector<std::string>& args) {
    const auto run = Run(args);
    EXPECT_EQ(run.status, 0) << run.err << run.out;
    return run.out;
  }
  static bool Has(const std::string& out, const std::string& text) { return out.find(text) != std::string::npos; }
};

// The Defaults button puts the adjustment and both shifts back; without it OK keeps what was typed.
TEST_F(UnitFormsCliTest, PrintPositionDefaultsPutTheShiftsBack) {
  const std::string typed = "click:#1388;type:#1389=0.5;type:#1393=0.25;";
  const std::string kept = Out({"ui", "dialog", kPrinter, "DLG_D024_PrintPosition", "--do", typed + "ok"});
  for (const char* line : {"changed PrintPosition \"NotAdjust\" -> \"Adjust\"",
                           "changed LeftRightShift \"0\" -> \"127\"", "changed UpDownShift \"0\" -> \"64\""})
    EXPECT_TRUE(Has(kept, line)) << line << "\n" << kept;

  const std::string reset = Out({"ui", "dialog", kPrinter, "DLG_D024_PrintPosition", "--do", typed + "click:#1403;ok"});
  EXPECT_TRUE(Has(reset, "answer 1\n")) << reset;
  for (const char* feature : {"PrintPosition", "LeftRightShift", "UpDownShift"})
    EXPECT_FALSE(Has(reset, std::string("changed ") + feature + " ")) << feature << "\n" << reset;
}

// OK and Cancel end the address dialogs when clicked (the script never has to cancel for them);
// OK stays greyed while no address is typed.
TEST_F(UnitFormsCliTest, AddressDialogsEndOnTheirButtons) {
  struct Case {
    const char* dialog;
    const char* steps;
    const char* answer;
    const char* changed;  // a line the answer leaves, or nullptr
  } cases[] = {
      {"DLG_D027_EMailJobConfirmation", "type:#1430=ann@example.com;click:#1", "answer 1\n",
       "changed EMailAddress \"\" -> \"ann@example.com\"\n"},
      {"DLG_D027_EMailJobConfirmation", "type:#1430=ann@example.com;click:#3604", "answer 2\n",
       "put back by the cancel\n"},
      {"DLG_D075_EnterURL", "type:#1433=http://pay.example/;click:#1", "answer 1\n",
       "changed SpecifyURL \"\" -> \"http://pay.example/\"\n"},
      {"DLG_D075_EnterURL", "type:#1433=http://pay.example/;click:#2", "answer 2\n", "put back by the cancel\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dialog) + " " + c.steps);
    const std::string out = Out({"ui", "dialog", kPrinter, c.dialog, "--do", c.steps});
    EXPECT_FALSE(Has(out, "script spent")) << "the dialog was still open\n" << out;
    EXPECT_TRUE(Has(out, c.answer)) << out;
    EXPECT_TRUE(Has(out, c.changed)) << out;
  }
  const auto empty = Run({"ui", "dialog", kPrinter, "DLG_D075_EnterURL", "--do", "click:#1"});
  EXPECT_EQ(empty.status, 2) << empty.out;
  EXPECT_TRUE(Has(empty.out, "click:#1 failed")) << empty.out;
}

// On a fresh machine the browse dialog starts in the shared forms folder, makes it, and the chosen
// file's name (cut at its last ".") lands in the form name box.
TEST_F(UnitFormsCliTest, BrowsingAFormOnAFreshMachine) {
  const std::filesystem::path forms = root_ / "drive_c" / "Users" / "Public" / "Documents" / "QV Office" / "Forms";
  ASSERT_FALSE(std::filesystem::exists(forms));
  Out({"machine", "set", "script.filedialog=C:\\Users\\Public\\Documents\\QV Office\\Forms\\Inv.v2.qvf"});
  const std::string out = Out({"ui", "sheet", kPrinter, "--do", "page:Paper/Output;click:#1381;ok", "--dialog",
                               "click:#1386;ok", "--controls"});
  EXPECT_TRUE(Has(out,
                  "DLG_D047_CreateBackgroundForm EDT_D047_FormName CEditBox_FormName FormName #1385: "
                  "1385 Edit \"Inv.v2\""))
      << out;
  EXPECT_TRUE(std::filesystem::is_directory(forms));
  const std::string calls = Out({"calls", "list"});
  EXPECT_TRUE(
      Has(calls, "GetOpenFileNameW\t2048\t1\t1\tChoose a Form File\tC:\\Users\\Public\\Documents\\QV Office\\Forms\t"))
      << calls;
}

TEST_F(UnitFormsCliTest, FaxButtonOpensThePhoneBook) {
  Out({"ui", "sheet", kPrinter, "--do", "page:Fax;click:#1460;cancel"});
  const std::string calls = Out({"calls", "list"});
  EXPECT_TRUE(Has(calls, "\nuiPhonebook\t0\t1\t1\tqvfax.dll\t")) << calls;
}

}  // namespace
