// qvhost ui dialog: one dialog of the layout opened over the installed sample printer's settings as
// the plug-in's callers open it, the user's steps, and what the dialog left changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/tests/qvhost_runner.h"

namespace {

constexpr const char* kPrinter = "QV Office MFP C4500";

class UiDialogCliTest : public qvhost::test::SamplePrinterCliTest {
 protected:
  // The text of the message boxes shown since the last call.
  std::vector<std::string> Messages() {
    std::vector<std::string> boxes;
    for (const auto& line : qvhost::test::Lines(Run({"calls", "list"}).out))
      if (line.rfind("MessageBoxW\t", 0) == 0) boxes.push_back(line);
    Run({"calls", "clear"});
    return boxes;
  }
};

TEST_F(UiDialogCliTest, TheUserDetailsDialogAsksForABillingIdAndItsPasscode) {
  ASSERT_EQ(Run({"model", "set", kPrinter, "MinDigitPasscode=6", "AccountIDSelection=UseAll",
                 "SelectAccountingID=None"})
                .status,
            0);
  Run({"calls", "clear"});
  const auto opened = Run({"ui", "dialog", kPrinter, "DLG_D030_EnterUserDetails", "--controls"});
  ASSERT_EQ(opened.status, 0) << opened.err;
  EXPECT_NE(opened.out.find("  DLG_D030_EnterUserDetails BTN_D030_OK CButton_EnterUserDetailsOk EnterUserDetailsOK "
                            "#1: 1 Button \"OK\" "),
            std::string::npos)
      << opened.out;
  EXPECT_NE(opened.out.find("\"OK\" 249,146 75x23 disabled"), std::string::npos) << opened.out;
  EXPECT_NE(opened.out.find("answer 2\n"), std::string::npos) << opened.out;
  EXPECT_NE(opened.out.find("changed AccountSpecify \"JobOwner\" -> \"BillingID\"\n"), std::string::npos) << opened.out;
  EXPECT_NE(opened.out.find("put back by the cancel\n"), std::string::npos) << opened.out;

  const auto typed =
      Run({"ui", "dialog", kPrinter, "DLG_D030_EnterUserDetails", "--do", "type:#1218=4711;type:#1220=12;ok;type:#1220=123456;ok"});
  ASSERT_EQ(typed.status, 0) << typed.err;
  EXPECT_NE(typed.out.find("answer 1\nchanged BillingID_Popup \"\" -> \"4711\"\n"), std::string::npos) << typed.out;
  EXPECT_EQ(typed.out.find("put back"), std::string::npos) << typed.out;
  EXPECT_EQ(Messages().size(), 1u);

  // Nothing was saved: the next dialog opens over the stored settings again.
  const auto again = Run({"ui", "dialog", kPrinter, "DLG_D030_EnterUserDetails", "--do", "ok"});
  EXPECT_EQ(again.status, 2) << "OK is disabled without a billing id\n" << again.out;
}

TEST_F(UiDialogCliTest, TheAccountingToolIsOfferedOnceItIsInstalled) {
  const auto without = Run({"ui", "dialog", kPrinter, "DLG_D001_Accounting", "--controls"});
  ASSERT_EQ(without.status, 0) << without.err;
  EXPECT_EQ(without.out.find("\"Accounting Tool\""), std::string::npos) << without.out;
  EXPECT_NE(without.out.find("EDT_D001_JobOwnerName CEditBox_JobOwnerName_Init JobOwnerName_LoginName #1204: 1204 Edit "
                             "\"User\" "),
            std::string::npos)
      << without.out;
  ASSERT_EQ(Run({"machine", "tools", "install", "accounting"}).status, 0);
  const auto with = Run({"ui", "dialog", kPrinter, "DLG_D001_Accounting", "--controls"});
  EXPECT_NE(with.out.find("\"Accounting Tool\""), std::string::npos) << with.out;
}

TEST_F(UiDialogCliTest, ANameThatIsNoDialogIsRefused) {
  for (const char* name : {"TAB_T013_Basic", "DLG_D999_Missing"}) {
    const auto refused = Run({"ui", "dialog", kPrinter, name});
    EXPECT_EQ(refused.status, 2) << name;
    EXPECT_NE(refused.err.find(name), std::string::npos) << refused.err;
  }
}

}  // namespace
