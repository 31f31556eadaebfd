#include "ui/docevents/print_time_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/recorder.h"

namespace Qvpf {
namespace {

class AccountingPageTest : public qv::test::MachineTest {};

TEST_F(AccountingPageTest, TheAddressCarriesTheJobsUserAsUtf8) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "1252");
  const struct {
    const char* name;
    std::map<std::string, std::string> settings;
    std::u16string user;  // field 3
    std::u16string blockOwner;
    DWORD blockFlags;
    std::u16string expected;
  } cases[] = {
      {"an ANSI user name", {}, u"Caf\u00e9", u"", 0, u"http://acct/?qvid=Caf%C3%A9"},
      {"the pop-up's owner", {}, u"sys", u"pop", kAccountFlagPopup, u"http://acct/?qvid=pop"},
      {"an unknown user opens nothing", {}, u"UnknownUser", u"", 0, u""},
      {"no accounting", {{"AccountingSystem", "None"}}, u"bob", u"", 0, u""},
      {"billing ids", {{"AccountIDSelection", "BillingID"}}, u"bob", u"", 0, u""},
      {"blanks around the address", {{"SpecifyURL", "  http://acct/ "}}, u"bob", u"", 0,
       u"http://acct/?qvid=bob"},
      {"a blank inside the address", {{"SpecifyURL", "http://ac ct/"}}, u"bob", u"", 0, u""},
      {"a tab inside the address", {{"SpecifyURL", "http://acct/\tx"}}, u"bob", u"", 0, u""},
      {"a line end after the address", {{"SpecifyURL", "http://acct/\r\n"}}, u"bob", u"", 0, u""},
      {"a delete inside the address", {{"SpecifyURL", "http://ac\x7F/"}}, u"bob", u"", 0, u""},
      {"only blanks", {{"SpecifyURL", "   "}}, u"bob", u"", 0, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::CScriptedModelMgr model;
    model.current = {{"AccountingSystem", "Standard"}, {"AccountIDSelection", "UserID"}, {"SpecifyURL", "http://acct/"}};
    for (const auto& [feature, option] : c.settings) model.current[feature] = option;
    CJobInfo jobInfo;
    ASSERT_TRUE(jobInfo.SetStringW(kJobInfoUserName, c.user));
    AccountBlock block;
    block.flags = c.blockFlags;
    block.sets[1][AccountBlock::kOwner] = c.blockOwner;
    jobInfo.SetAccountBlock(block);
    EXPECT_EQ(AccountingPageAddress(model, jobInfo), c.expected);
  }
}

TEST_F(AccountingPageTest, ThePageOpensThroughTheShell) {
  test::CScriptedModelMgr model;
  model.current = {{"AccountingSystem", "Standard"}, {"AccountIDSelection", "UserID"}, {"SpecifyURL", "http://acct/"}};
  CJobInfo jobInfo;
  jobInfo.SetStringW(kJobInfoUserName, u"bob");
  qv::user::Recorder::Clear();
  EXPECT_TRUE(OpenAccountingPage(model, jobInfo));
  const auto calls = qv::user::Recorder::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "ShellExecuteW");
  EXPECT_EQ(calls[0].texts[1], u"http://acct/?qvid=bob");
  qv::user::Recorder::SetShellExecuteScript("2");
  EXPECT_FALSE(OpenAccountingPage(model, jobInfo));
}

TEST_F(AccountingPageTest, TheFaxAnswersFirstTwoLinesGoToTheirFieldsWithTallyLines) {
  CJobInfo jobInfo;
  StoreFaxAnswer(jobInfo, "one\ntwo\nrest 1\nrest 2\n", true);
  EXPECT_STREQ(jobInfo.GetStringA(kJobInfoFaxAnswer1), "one");
  EXPECT_STREQ(jobInfo.GetStringA(kJobInfoFaxAnswer2), "two");
  EXPECT_STREQ(jobInfo.GetStringA(kJobInfoFaxLines), "rest 1\nrest 2\n");
  // A first line longer than its field keeps its place among the others.
  CJobInfo longLine;
  const std::string destination = "@PJL SET JOBATTR=\"@DESE=0311111111\"\n";
  StoreFaxAnswer(longLine, destination + "two\n", true);
  EXPECT_EQ(longLine.GetValueSize(kJobInfoFaxAnswer1), 0u);
  EXPECT_EQ(std::string(longLine.GetStringA(kJobInfoFaxLines)), destination + "two\n");
  CJobInfo plain;
  StoreFaxAnswer(plain, "one\ntwo\n", false);
  EXPECT_STREQ(plain.GetStringA(kJobInfoFaxLines), "one\ntwo\n");
  EXPECT_EQ(plain.GetValueSize(kJobInfoFaxAnswer1), 0u);
}

}  // namespace
}  // namespace Qvpf
