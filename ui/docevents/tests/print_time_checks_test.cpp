#include "ui/docevents/print_time_checks.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/description/dxd/pre_config_info.h"
#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/base/utf.h"
#include "platform/kernel/win_path.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

// Records the messages shown and answers them from a script (OK when it runs out).
class RecordingMessages : public IPrintTimeMessages {
 public:
  std::vector<int> shown;
  std::vector<int> answers;
  std::string tooShortFeature;
  long tooShortMinimum = 0;

  int Show(int number) override {
    shown.push_back(number);
    if (answers.empty()) return 1;
    const int answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }
  int ShowTooShort(const std::string& feature, long minimum) override {
    tooShortFeature = feature;
    tooShortMinimum = minimum;
    return Show(55);
  }
};

using Settings = std::map<std::string, std::string>;

class PrintTimeChecksTest : public qv::test::MachineTest {
 protected:
  // A pre-configuration file of `lines` under "DEFAULT" (none: no file).
  std::u16string ConfigFile(const std::string& lines) {
    const std::u16string name = u"C:\\qv" + qv::Utf8ToUtf16(std::to_string(++files_)) + u".cfg";
    std::ofstream(*qv::HostPathFromWindows(name)) << "[DEFAULT]\r\n" << lines << "\r\n";
    return name;
  }
  int files_ = 0;
};

TEST_F(PrintTimeChecksTest, TheJobTypeIsEnforcedLockedOrDemotedByTheHardware) {
  const struct {
    const char* name;
    Settings settings;
    std::string config;
    bool notChange;
    std::string expected;
    bool locked;
  } cases[] = {
      {"enforced by the pre-configuration", {{"JobType", "NormalPrint"}}, "JobType.enforced=1", false, "SecurePrint",
       true},
      {"NotChange keeps even an unmet need", {{"JobType", "SaveToMailBox"}}, "", true, "SaveToMailBox", true},
      {"mailbox without a hard disk", {{"JobType", "SaveToMailBox"}, {"HardDisk", "False"}}, "", false,
       "NormalPrint", false},
      {"mailbox with a hard disk", {{"JobType", "SaveToMailBox"}, {"HardDisk", "True"}}, "", false, "SaveToMailBox",
       false},
      {"secure print on a RAM disk only", {{"JobType", "SecurePrint"}, {"HardDisk", "False"}, {"RamDisk", "True"}},
       "", false, "SecurePrint", false},
      {"sample print without any disk", {{"JobType", "SamplePrint"}}, "", false, "NormalPrint", false},
      {"fax with the second kit", {{"JobType", "Fax"}, {"FaxModule", "False"}, {"FaxKit2", "True"}}, "", false,
       "Fax", false},
      {"fax with neither", {{"JobType", "Fax"}, {"FaxModule", "False"}, {"FaxKit2", "False"}}, "", false,
       "NormalPrint", false},
      {"a type without needs", {{"JobType", "Form"}}, "", false, "Form", false},
      {"unreadable job type", {}, "", false, "NormalPrint", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::CScriptedModelMgr model;
    model.current = c.settings;
    if (c.notChange) model.featureAttributes[{"JobType", "*CustomizeFlag:"}] = "NotChange";
    CPreConfigInfo preConfig(nullptr, c.config.empty() ? std::optional<std::u16string>() : ConfigFile(c.config));
    bool locked = !c.locked;
    EXPECT_EQ(ResolveJobType(model, preConfig, locked), c.expected);
    EXPECT_EQ(locked, c.locked);
  }
}

TEST_F(PrintTimeChecksTest, SecureJobsNeedAUserIdAndAPasscodeOfTheMinimumLength) {
  const struct {
    const char* name;
    std::string jobType;
    Settings settings;
    bool locked;
    std::vector<int> answers;
    bool result;
    std::vector<int> shown;
    std::string finalType;
  } cases[] = {
      {"one digit short, OK prints it normally", "SecurePrint",
       {{"SecurePrintUserID", "u1"}, {"SecurePrintPasscode", "123"}, {"MinDigitPasscode", "4"}}, false, {1}, true,
       {78}, "NormalPrint"},
      {"one digit short, cancelled", "SecurePrint",
       {{"SecurePrintUserID", "u1"}, {"SecurePrintPasscode", "123"}, {"MinDigitPasscode", "4"}}, false, {2}, false,
       {78}, "SecurePrint"},
      {"one digit short, locked", "SecurePrint",
       {{"SecurePrintUserID", "u1"}, {"SecurePrintPasscode", "123"}, {"MinDigitPasscode", "4"}}, true, {}, false,
       {79}, "SecurePrint"},
      {"long enough", "SecurePrint",
       {{"SecurePrintUserID", "u1"}, {"SecurePrintPasscode", "1234"}, {"MinDigitPasscode", "4"}}, false, {}, true,
       {}, "SecurePrint"},
      {"empty user id", "SecurePrint", {{"SecurePrintUserID", ""}, {"SecurePrintPasscode", "1234"}}, false, {}, false,
       {107}, "SecurePrint"},
      {"sample print needs the id only", "SamplePrint", {{"SecurePrintUserID", "u1"}}, false, {}, true, {},
       "SamplePrint"},
      {"unreadable user id", "SamplePrint", {}, false, {}, false, {}, "SamplePrint"},
      {"unreadable passcode", "SecurePrint", {{"SecurePrintUserID", "u1"}}, false, {}, false, {}, "SecurePrint"},
      {"a normal job is not checked", "NormalPrint", {}, false, {}, true, {}, "NormalPrint"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::CScriptedModelMgr model;
    model.current = c.settings;
    CJobInfo jobInfo;
    jobInfo.SetString(kJobInfoJobType, c.jobType);
    RecordingMessages messages;
    messages.answers = c.answers;
    EXPECT_EQ(CheckSecurePrint(model, jobInfo, c.locked, messages), c.result);
    EXPECT_EQ(messages.shown, c.shown);
    EXPECT_EQ(std::string(jobInfo.GetStringA(kJobInfoJobType)), c.finalType);
  }
}

TEST_F(PrintTimeChecksTest, TheAccountPopupAsksOnlyWhenItsModeHasItOnAndAnIdIsWanted) {
  const Settings base = {{"AccountMode", "User"},
                         {"AccountPopup_User", "On"},
                         {"AccountPopup_Admin", "Off"},
                         {"AccountIDSelection", "UserID_AccountID"},
                         {"SelectAccountingID", "AccountID"}};
  const struct {
    const char* name;
    Settings changes;
    std::string jobType;
    bool needed;
  } cases[] = {
      {"user mode, popup on", {}, "NormalPrint", true},
      {"administrator mode reads its own popup", {{"AccountMode", "Administrator"}}, "NormalPrint", false},
      {"administrator popup on", {{"AccountMode", "Administrator"}, {"AccountPopup_Admin", "On"}}, "NormalPrint",
       true},
      {"user and account id with no accounting id", {{"SelectAccountingID", "None"}}, "NormalPrint", false},
      {"fax with a billing id", {{"AccountIDSelection", "BillingID"}}, "Fax", false},
      {"billing id for a print job", {{"AccountIDSelection", "BillingID"}}, "NormalPrint", true},
      {"fax with an accounting id", {}, "Fax", true},
      {"unreadable selection", {{"AccountIDSelection", ""}}, "NormalPrint", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::CScriptedModelMgr model;
    model.current = base;
    for (const auto& [feature, option] : c.changes) {
      if (option.empty()) model.current.erase(feature);
      else model.current[feature] = option;
    }
    EXPECT_EQ(IsAccountPopupNeeded(model, c.jobType), c.needed);
  }
}

TEST_F(PrintTimeChecksTest, IncompleteMailboxFormAndAccountSettingsAreRefusedWithTheirMessage) {
  const Settings base = {{"AccountMode", "User"},
                         {"AccountPopup_User", "Off"},
                         {"AccountIDSelection", "BillingID"},
                         {"SelectAccountingID", "AccountID"},
                         {"SpecifyJobOwnerName_User", "LoginName"},
                         {"JobOwnerName_LoginName", "alice"},
                         {"BillingID_User", "b1"},
                         {"BillingIDPassword_User", "12"},
                         {"MinDigitPasscode", "4"},
                         {"MailboxNumber", "1"},
                         {"RetrieveDocType", "Manual"},
                         {"RetrieveDocName", "doc"},
                         {"FormName", "letterhead"}};
  const struct {
    const char* name;
    std::string jobType;
    bool locked;
    Settings changes;
    INT result;
    std::vector<int> shown;
    const char* user = "alice";  // the login name
  } cases[] = {
      {"mailbox 0", "SaveToMailBox", false, {{"MailboxNumber", "0"}}, -1, {108}},
      {"manual retrieve without a name", "SaveToMailBox", false, {{"RetrieveDocName", ""}}, -1, {109}},
      {"locked form without a name", "Form", true, {{"FormName", ""}}, -1, {110}},
      {"unlocked form without a name", "Form", false, {{"FormName", ""}, {"BillingIDPassword_User", "1234"}}, 1, {}},
      {"popup on asks later", "NormalPrint", false, {{"AccountPopup_User", "On"}}, 1, {}},
      {"an empty login-name setting is the user's login name", "NormalPrint", false,
       {{"JobOwnerName_LoginName", ""}, {"AccountIDSelection", "UserID"}, {"SelectAccountingID", "UserID"},
        {"BillingIDPassword_User", "1234"}},
       1, {}},
      {"an empty login-name setting and a login name the code page cannot hold", "NormalPrint", false,
       {{"JobOwnerName_LoginName", ""}, {"AccountIDSelection", "UserID"}, {"SelectAccountingID", "UserID"},
        {"BillingIDPassword_User", "1234"}},
       -1, {75}, "\u3042lice"},
      {"empty entered owner name", "NormalPrint", false,
       {{"SpecifyJobOwnerName_User", "EnterName"}, {"JobOwnerName_User", ""}, {"AccountIDSelection", "UserID"},
        {"SelectAccountingID", "UserID"}},
       -1, {75}},
      {"empty entered owner name with an account id", "NormalPrint", false,
       {{"SpecifyJobOwnerName_User", "EnterName"}, {"JobOwnerName_User", ""}, {"AccountIDSelection", "UserID"},
        {"BillingIDPassword_User", "1234"}},
       1, {}},
      {"billing password short", "NormalPrint", false, {}, -1, {55}},
      {"billing password check off", "NormalPrint", false, {{"MinDigitPasscode", " 0"}}, 1, {}},
      {"billing password long enough", "NormalPrint", false, {{"BillingIDPassword_User", "1234"}}, 1, {}},
      {"no billing id", "NormalPrint", false, {{"BillingID_User", ""}}, 1, {}},
      {"user and account id", "NormalPrint", false, {{"AccountIDSelection", "UserID_AccountID"}}, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::CScriptedModelMgr model;
    model.current = base;
    for (const auto& [feature, option] : c.changes) model.current[feature] = option;
    machine().SetKnob(qv::knob::kUser, c.user);
    RecordingMessages messages;
    EXPECT_EQ(CheckPrintSettings(model, c.jobType, c.locked, messages), c.result);
    EXPECT_EQ(messages.shown, c.shown);
    if (c.shown == std::vector<int>{55}) {
      EXPECT_EQ(messages.tooShortFeature, "BillingIDPassword_User");
      EXPECT_EQ(messages.tooShortMinimum, 4);
    }
  }
}

TEST_F(PrintTimeChecksTest, AOneTimeFaxFileOfOneJobIsTakenAndDeleted) {
  const auto folder = *qv::HostPathFromWindows(u"C:\\qvfax");
  std::filesystem::create_directories(folder);
  const struct {
    const char* name;
    std::size_t bytes;  // npos: a folder
    bool used;
  } cases[] = {
      {"100 bytes", 100, true},
      {"the largest", kFaxJobFileMaxBytes, true},
      {"empty", 0, false},
      {"one byte too large", kFaxJobFileMaxBytes + 1, false},
      {"a folder", std::string::npos, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = folder / "job.txt";
    const std::string windowsPath = "C:\\qvfax\\job.txt";
    std::filesystem::remove_all(path);
    const std::string text(c.bytes == std::string::npos ? 0 : c.bytes, 'x');
    if (c.bytes == std::string::npos) std::filesystem::create_directory(path);
    else std::ofstream(path, std::ios::binary) << text;
    test::CScriptedModelMgr model;
    model.current["FileNameOneTime"] = windowsPath;
    CJobInfo jobInfo;
    EXPECT_EQ(ReadFaxJobFile(model, jobInfo), c.used);
    EXPECT_EQ(std::filesystem::exists(path), !c.used);
    EXPECT_EQ(std::string(jobInfo.GetStringA(kJobInfoFaxLines)), c.used ? text : "");
  }
  // A missing file and no name at all are not used.
  test::CScriptedModelMgr model;
  CJobInfo jobInfo;
  EXPECT_FALSE(ReadFaxJobFile(model, jobInfo));
  model.current["FileNameOneTime"] = "C:\\qvfax\\missing.txt";
  EXPECT_FALSE(ReadFaxJobFile(model, jobInfo));
}

}  // namespace
}  // namespace Qvpf
