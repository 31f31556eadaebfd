#include "ui/docevents/job_info_fill.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "framework/description/model/tests/sample_printer_fixture.h"
#include "framework/description/model/tests/scripted_model_mgr.h"
#include "framework/description/support/core_driver_kind.h"
#include "platform/kernel/modules.h"
#include "platform/machine/knobs.h"
#include "platform/spooler/jobs.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

// The scripted model with display names of features and options.
class NamedModel : public test::CScriptedModelMgr {
 public:
  std::map<std::string, std::u16string> featureNames;
  std::map<std::pair<std::string, std::string>, std::u16string> optionNames;
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override {
    auto it = featureNames.find(feature);
    if (it == featureNames.end()) return false;
    name = it->second;
    return true;
  }
  bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) override {
    auto it = optionNames.find({feature, option});
    if (it == optionNames.end()) return false;
    name = it->second;
    return true;
  }
};

class JobInfoFillTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    machine().SetKnob(qv::knob::kUser, "user1");
    machine().SetKnob(qv::knob::kComputer, "QVPC");
    SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
  }
  void TearDown() override {
    SetCoreDriverKindFlag(kCoreDriverKindUnknown);
    MachineTest::TearDown();
  }
  // The settings' steps of the fill; without a printer the spooler's steps leave their fields.
  CJobInfo Filled(const std::map<std::string, std::string>& settings) {
    model_.current = settings;
    CJobInfo record;
    record.Bind(&model_);
    EXPECT_TRUE(FillFromJob(record, nullptr, 0));
    return record;
  }
  NamedModel model_;
};

TEST_F(JobInfoFillTest, PagesPerSheetFollowMultipleUpAndTheBooklet) {
  const struct {
    std::map<std::string, std::string> settings;
    SHORT pages;
  } cases[] = {
      {{}, 1},
      {{{"MultipleUp", "None"}}, 1},
      {{{"MultipleUp", "2Up"}}, 2},
      {{{"MultipleUp", "9Up"}}, 9},
      {{{"MultipleUp", "32Up"}}, 32},
      {{{"MultipleUp", "3Up"}}, 1},
      {{{"MultipleUp", "2Up"}, {"PageLayout", "Booklet"}}, 4},
      {{{"MultipleUp", "2Up"}, {"PageLayout", "Booklet"}, {"pfsst_Set_N_toNlpp", "Off"}}, 4},
      {{{"MultipleUp", "2Up"}, {"PageLayout", "Booklet"}, {"pfsst_Set_N_toNlpp", "On"}}, 2},
      {{{"MultipleUp", "4Up"}, {"PageLayout", "Poster"}}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.settings));
    const CJobInfo record = Filled(c.settings);
    EXPECT_EQ(record.GetShort(kJobInfoPagesPerSheet), c.pages);
    EXPECT_EQ(record.GetValueSize(kJobInfoPagesPerSheet), 2u);
  }
}

TEST_F(JobInfoFillTest, AccountBlockTakesTheSettingsOfTheAccountMode) {
  const std::map<std::string, std::string> both = {
      {"SpecifyJobOwnerName_User", "EnterName"}, {"AccountPopup_User", "Off"},
      {"JobOwnerName_User", "uowner"},           {"AccountID_User", "uacc"},
      {"JobOwnerNamePassword_User", "upw"},      {"BillingID_User", "ubill"},
      {"BillingIDPassword_User", "ubpw"},        {"SpecifyJobOwnerName_Admin", "LoginName"},
      {"AccountPopup_Admin", "On"},              {"JobOwnerName_Admin", "aowner"},
      {"AccountID_Admin", "aacc"},               {"JobOwnerNamePassword_Admin", "apw"},
      {"BillingID_Admin", "abill"},              {"BillingIDPassword_Admin", "abpw"},
      {"JobOwnerName_Popup", "powner"},          {"AccountID_Popup", "pacc"},
      {"JobOwnerNamePassword_Popup", "ppw"},     {"BillingID_Popup", "pbill"},
      {"BillingIDPassword_Popup", "pbpw"}};
  const struct {
    const char* mode;
    DWORD flags;
    const char16_t* set1[5];
    const char* owner;
    const char* password;
  } cases[] = {
      {"User", kAccountFlagEnterName, {u"uowner", u"uacc", u"upw", u"ubill", u"ubpw"}, "uowner", "upw"},
      {"Admin", kAccountFlagPopup, {u"aowner", u"aacc", u"apw", u"abill", u"abpw"}, "aowner", "apw"},
      {nullptr, kAccountFlagPopup, {u"aowner", u"aacc", u"apw", u"abill", u"abpw"}, "aowner", "apw"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode ? c.mode : "unset");
    auto settings = both;
    if (c.mode) settings["AccountMode"] = c.mode;
    const CJobInfo record = Filled(settings);
    const AccountBlock block = record.GetAccountBlock();
    EXPECT_EQ(block.flags, c.flags);
    for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(block.sets[0][slot], c.set1[slot]) << slot;
    const char16_t* popups[] = {u"powner", u"pacc", u"ppw", u"pbill", u"pbpw"};
    for (int slot = 0; slot < 5; ++slot) EXPECT_EQ(block.sets[1][slot], popups[slot]) << slot;
    EXPECT_STREQ(record.GetStringA(kJobInfoJobOwnerName), c.owner);
    EXPECT_STREQ(record.GetStringA(kJobInfoJobOwnerPassword), c.password);
  }
  // Nothing set: an empty block, no owner fields; the job type falls back.
  const CJobInfo none = Filled({});
  EXPECT_EQ(none.GetAccountBlock().flags, 0u);
  EXPECT_EQ(none.GetValueSize(kJobInfoAccountBlock), 536u);
  EXPECT_EQ(none.GetValueSize(kJobInfoJobOwnerName), 0u);
  EXPECT_STREQ(none.GetStringA(kJobInfoJobType), "NormalPrint");
  // Without the job-owner library neither of its fields is set.
  EXPECT_EQ(none.GetValueSize(kJobInfoJobOwnerString), 0u);
  EXPECT_EQ(none.GetValueSize(kJobInfoHostAddress), 0u);
}

TEST_F(JobInfoFillTest, TheToolsAnswerReplacesTheAccountAndSilencesThePopups) {
  model_.current = {{"AccountMode", "User"},      {"JobOwnerName_User", "uowner"}, {"AccountID_User", "uacc"},
                    {"BillingID_User", "ubill"},  {"BillingIDPassword_User", "ubpw"},
                    {"AccountPopup_User", "On"}};
  CJobInfo record;
  record.Bind(&model_);
  MarkAccountFromTool(record);
  ASSERT_TRUE(FillFromJob(record, nullptr, 0));
  // The mark survives the fill.
  EXPECT_EQ(record.GetAccountBlock().flags, kAccountFlagFromTool | kAccountFlagPopup);
  MergeAccountToolAnswer(record, {u"tooluser", u"toolacc", u"toolpw"});
  const AccountBlock block = record.GetAccountBlock();
  EXPECT_EQ(block.flags, kAccountFlagFromTool | kAccountFlagPopup);
  EXPECT_EQ(block.sets[0][0], u"tooluser");
  EXPECT_EQ(block.sets[0][1], u"toolacc");
  EXPECT_EQ(block.sets[0][2], u"toolpw");
  EXPECT_EQ(block.sets[0][3], u"");
  EXPECT_EQ(block.sets[0][4], u"");
  // Pop-up texts the renderer received stay hidden behind the tool's answer.
  ASSERT_TRUE(record.SetShort(kJobInfoAccountPopupFlags, 0x1));
  ASSERT_TRUE(record.SetString(kJobInfoPopupOwner, "popup"));
  std::u16string text;
  EXPECT_FALSE(record.GetAccountStringW(kJobInfoPopupOwner, text, 130));
}

// The security marking wants the host's IPv4 address in field 6; without it the IPv6 one goes there.
TEST_F(JobInfoFillTest, TheHostAddressFollowsTheSecurityMarking) {
  // No sockets library: nothing to say, the field stays unset.
  EXPECT_EQ(Filled({{"Sigmark", "On"}}).GetValueSize(kJobInfoHostIpAddress), 0u);
  const auto system32 = machine().DriveC() / "Windows" / "System32";
  std::filesystem::create_directories(system32);
  std::filesystem::copy_file(QV_FAKE_SOCKETS, system32 / "Ws2_32.dll");
  HMODULE sockets = LoadLibraryW(u"Ws2_32");  // held, so that its script stays set
  ASSERT_NE(sockets, nullptr);
  using ConfigureProc = void (*)(const char*, const char*, const char*);
  const auto configure = reinterpret_cast<ConfigureProc>(GetProcAddress(sockets, "FakeWs2Configure"));
  ASSERT_NE(configure, nullptr);
  const struct {
    const char* sigmark;
    const char* fail;
    const char* expected;  // nullptr: field 6 unset
  } cases[] = {
      {"On", "", "10.1.2.3"},
      {"Off", "", "20010db8000000000000000000000005"},
      {"On", "startup", nullptr},
      {"Off", "addrinfo", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.sigmark) + " " + c.fail);
    configure("10.1.2.3", "2001:db8::5", c.fail);
    const CJobInfo record = Filled({{"Sigmark", c.sigmark}});
    if (c.expected) EXPECT_STREQ(record.GetStringA(kJobInfoHostIpAddress), c.expected);
    else EXPECT_EQ(record.GetValueSize(kJobInfoHostIpAddress), 0u);
  }
  FreeLibrary(sockets);
}

TEST_F(JobInfoFillTest, OutputDestinationFollowsTheJobTypeAndTheCoreDriver) {
  model_.featureNames = {{"MailboxNumber", u"Mail&box"}};
  model_.optionNames = {{{"OutputBin", "Tray2"}, u"Tray 2"}, {{"OutputMethod", "Staple"}, u"Stapled Output"}};
  model_.current = {{"MailboxNumber", "3"}, {"FormName", "Letterhead"}, {"OutputBin", "Tray2"},
                    {"OutputMethod", "Staple"}, {"MailboxTray", "False"}};
  const struct {
    const char* jobType;
    DWORD core;
    const char* expected;
  } cases[] = {
      // No string library on this model: the mailbox name and number alone.
      {"SaveToMailBox", kCoreDriverKindUnidrv, "Mailbox3"},
      {"Form", kCoreDriverKindUnidrv, "Letterhead"},
      {"NormalPrint", kCoreDriverKindUnidrv, "Tray 2"},
      {"SecurePrint", kCoreDriverKindPScript, "Stapled Output"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.jobType);
    SetCoreDriverKindFlag(c.core);
    CJobInfo record;
    record.Bind(&model_);
    ASSERT_TRUE(record.SetString(kJobInfoJobType, c.jobType));
    EXPECT_TRUE(FillOutputDestination(record, nullptr));
    EXPECT_STREQ(record.GetStringA(kJobInfoOutputDestination), c.expected);
    EXPECT_EQ(record.GetValueSize(kJobInfoOutputMethod), 0u);
  }
  // An unreadable option leaves the text empty; nothing bound, nothing filled.
  SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
  model_.current.erase("OutputBin");
  CJobInfo record;
  record.Bind(&model_);
  EXPECT_TRUE(FillOutputDestination(record, nullptr));
  EXPECT_STREQ(record.GetStringA(kJobInfoOutputDestination), "");
  CJobInfo unbound;
  EXPECT_FALSE(FillOutputDestination(unbound, nullptr));
  EXPECT_EQ(unbound.GetValueSize(kJobInfoOutputDestination), 0u);
}

// The spooler's steps over the sample printer and a job of its own.
class JobInfoSpoolerTest : public test::SamplePrinterTest {
 protected:
  void SetUp() override {
    SamplePrinterTest::SetUp();
    machine().SetKnob(qv::knob::kUser, "user1");
    machine().SetKnob(qv::knob::kComputer, "QVPC");
    OpenSamplePrinter(nullptr);
  }
  DWORD StartJob(const std::u16string& document) {
    DOC_INFO_1W doc{const_cast<LPWSTR>(document.c_str()), nullptr, const_cast<LPWSTR>(u"RAW")};
    const DWORD job = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&doc));
    EXPECT_NE(job, 0u);
    EndDocPrinter(printer_);  // the job stays queued for the spooler's answers
    return job;
  }
};

TEST_F(JobInfoSpoolerTest, TheFillNamesThePrinterTheJobAndThisProcess) {
  SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
  const DWORD job = StartJob(u"Quarterly Report");
  machine().SetKnob(qv::knob::kUser, "printer-user");  // this process's user, after the job's
  CJobInfo record;
  record.Bind(&Manager());
  ASSERT_TRUE(FillFromJob(record, printer_, job));
  EXPECT_STREQ(record.GetStringA(kJobInfoPrinterName), "QV Sample");
  EXPECT_NE(record.GetValueSize(kJobInfoPortName), 0u);
  EXPECT_STREQ(record.GetStringA(kJobInfoDocumentName), "Quarterly Report");
  EXPECT_STREQ(record.GetStringA(kJobInfoUserName), "printer-user");
  EXPECT_STREQ(record.GetStringA(kJobInfoHostName), "QVPC");
  EXPECT_EQ(record.GetShort(kJobInfoPagesPerSheet), 1);
  EXPECT_STREQ(record.GetStringA(kJobInfoJobType), "NormalPrint");
  SetCoreDriverKindFlag(kCoreDriverKindUnknown);
}

// The model keeps texts in UTF-8; the job-type texts reach the record in the ANSI code page like the others.
TEST_F(JobInfoSpoolerTest, JobTypeTextsAreStoredInTheAnsiCodePage) {
  const struct {
    const char* codePage;
    const char* utf8;
    std::string ansi;
  } cases[] = {
      {"1252", "J\xC3\xBCrgen", "J\xFCrgen"},
      {"932", "\xE6\x97\xA5\xE6\x9C\xAC", "\x93\xFA\x96\x7B"},  // two kanji
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.codePage);
    machine().SetKnob(qv::knob::kAnsiCodePage, c.codePage);
    ASSERT_EQ(Manager().SetCurrentOption("SecurePrintUserID", c.utf8), S_OK);
    ASSERT_EQ(Manager().SetCurrentOption("SecurePrintPasscode", c.utf8), S_OK);
    ASSERT_EQ(Manager().SetCurrentOption("MailNotify", "On"), S_OK);
    ASSERT_EQ(Manager().SetCurrentOption("EMailAddress", c.utf8), S_OK);
    CJobInfo record;
    record.Bind(&Manager());
    ASSERT_TRUE(record.SetJobTypeFields(1));
    EXPECT_STREQ(record.GetStringA(kJobInfoJobType), "NormalPrint");
    for (int item : {kJobInfoSecureUserId, kJobInfoSecurePasscode, kJobInfoMailAddress}) {
      SCOPED_TRACE(item);
      EXPECT_EQ(std::string(record.GetStringA(item)), c.ansi);
    }
  }
  machine().SetKnob(qv::knob::kAnsiCodePage, "1252");
}

// With the mailbox tray on, field 25 is the output method of the user's default DEVMODE, not of the job.
TEST_F(JobInfoSpoolerTest, TheMailboxTrayTakesTheOutputMethodOfTheUsersDefault) {
  SetCoreDriverKindFlag(kCoreDriverKindUnidrv);
  ASSERT_EQ(Manager().SetCurrentOption("JobType", "NormalPrint"), S_OK);
  ASSERT_EQ(Manager().SetCurrentOption("MailboxTray", "True"), S_OK);
  // No per-user default yet: nothing to read.
  CJobInfo none;
  none.Bind(&Manager());
  EXPECT_TRUE(FillOutputDestination(none, printer_));
  EXPECT_EQ(none.GetValueSize(kJobInfoOutputMethod), 0u);
  ASSERT_EQ(Manager().SetCurrentOption("OutputMethod", "MailBin1"), S_OK);
  PRINTER_INFO_9W level9{reinterpret_cast<DEVMODEW*>(devmode_.data())};
  ASSERT_TRUE(SetPrinterW(printer_, 9, reinterpret_cast<LPBYTE>(&level9), 0));
  ASSERT_EQ(Manager().SetCurrentOption("OutputMethod", "Normal"), S_OK);  // the job's own does not count
  const struct {
    const char* tray;
    const char* expected;
  } cases[] = {{"True", "MailBin1"}, {"False", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tray);
    ASSERT_EQ(Manager().SetCurrentOption("MailboxTray", c.tray), S_OK);
    CJobInfo record;
    record.Bind(&Manager());
    EXPECT_TRUE(FillOutputDestination(record, printer_));
    if (c.expected) EXPECT_STREQ(record.GetStringA(kJobInfoOutputMethod), c.expected);
    else EXPECT_EQ(record.GetValueSize(kJobInfoOutputMethod), 0u);
  }
  SetCoreDriverKindFlag(kCoreDriverKindUnknown);
}

TEST_F(JobInfoSpoolerTest, TheSpoolersNamesAreCutOrRefusedByTheirFields) {
  const struct {
    const char* what;
    const char* codePage;
    std::u16string document;
    std::size_t storedBytes;
  } cases[] = {
      {"300 characters", "1252", std::u16string(300, u'R'), 260},
      {"200 double-byte characters", "932", std::u16string(200, u'\u65E5'), 260},
      {"a double-byte name that fits", "932", std::u16string(130, u'\u65E5'), 260},
      {"an odd cut point", "932", u"a" + std::u16string(200, u'\u65E5'), 259},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    machine().SetKnob(qv::knob::kAnsiCodePage, c.codePage);
    const DWORD job = StartJob(c.document);
    CJobInfo record;
    ASSERT_TRUE(FillFromSpoolerJob(record, printer_, job));
    EXPECT_EQ(std::string(record.GetStringA(kJobInfoDocumentName)).size(), c.storedBytes);
    std::u16string back;
    ASSERT_TRUE(record.GetStringW(kJobInfoDocumentName, back, 522));
    EXPECT_EQ(back, c.document.substr(0, back.size()));
  }
  machine().SetKnob(qv::knob::kAnsiCodePage, "1252");
  // One leading pair of backslashes goes from the machine name.
  machine().SetKnob(qv::knob::kComputer, "DESK");
  DWORD job = StartJob(u"doc");
  CJobInfo record;
  ASSERT_TRUE(FillFromSpoolerJob(record, printer_, job));
  EXPECT_STREQ(record.GetStringA(kJobInfoHostName), "DESK");
  // A user name past 256 bytes (200 double-byte characters) does not fit: field 3 keeps what it held.
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  std::string kana;
  for (int i = 0; i < 200; ++i) kana += "\xE3\x81\x82";  // U+3042 in UTF-8
  machine().SetKnob(qv::knob::kUser, kana);
  job = StartJob(u"doc");
  ASSERT_TRUE(record.SetString(kJobInfoUserName, "before"));
  ASSERT_TRUE(FillFromSpoolerJob(record, printer_, job));
  EXPECT_STREQ(record.GetStringA(kJobInfoUserName), "before");
  // A job the spooler does not know leaves everything.
  CJobInfo untouched;
  EXPECT_FALSE(FillFromSpoolerJob(untouched, printer_, job + 100));
  EXPECT_EQ(untouched.GetValueSize(kJobInfoDocumentName), 0u);
}

}  // namespace
}  // namespace Qvpf
