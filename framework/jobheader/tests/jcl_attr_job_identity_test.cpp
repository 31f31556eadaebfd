#include "framework/jobheader/jcl_attr_job_identity.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "framework/description/support/scrambler.h"
#include "platform/kernel/clock.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace Qvpf {
namespace {

class JclAttrJobIdentityTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The names' rules of a typical description.
    for (const char* code : {"CNAM", "JOAU", "ACNA", "JOBNAME"}) {
      manager_.optionAttributes[{"PJLInfo", code, "*MaxLength:"}] =
          std::string(code) == "CNAM" || std::string(code) == "JOAU" ? "32" : "64";
      manager_.optionAttributes[{"PJLInfo", code, "*MinMaxSb:"}] = "20,7E";
    }
  }
  template <class Maker>
  std::string Run(std::int32_t kind = kPdlQnt) {
    Maker maker(&manager_, &record_);
    return maker.Run(kJclOutputPjl, kind);
  }
  void Job(const char* type) { ASSERT_TRUE(record_.SetString(kJobInfoJobType, type)); }
  void Set(int item, const std::string& text) { ASSERT_TRUE(record_.SetString(item, text)); }
  void Account(const AccountBlock& block) {
    const auto bytes = block.Serialize();
    ASSERT_TRUE(record_.SetBlock(kJobInfoAccountBlock, bytes.data(), bytes.size()));
  }
  void Popups(DWORD flags) { ASSERT_TRUE(record_.SetShort(kJobInfoAccountPopupFlags, static_cast<SHORT>(flags))); }

  test::CScriptedModelMgr manager_;
  CJobInfo record_;
};

std::string Attr(const std::string& code, const std::string& value) {
  return "@PJL SET JOBATTR=\"@" + code + "=" + value + "\"\n";
}

TEST_F(JclAttrJobIdentityTest, UserNameAsLuna) {
  EXPECT_EQ(Run<CJclAttrLUNA>(), Attr("LUNA", "User"));  // the machine's user, as the record starts
  Set(kJobInfoUserName, "jdoe");
  EXPECT_EQ(Run<CJclAttrLUNA>(), Attr("LUNA", "jdoe"));
  Set(kJobInfoUserName, " \x81\x40 ");
  EXPECT_EQ(Run<CJclAttrLUNA>(), Attr("LUNA", "UnknownUser"));
  Set(kJobInfoUserName, "jdoe\r\n@PJL SET HOLD=STORE");
  EXPECT_EQ(Run<CJclAttrLUNA>(), "");
  Set(kJobInfoPopupUserName, "typed");
  EXPECT_EQ(Run<CJclAttrLUNA>(), "");  // the pop-up text needs its flag
  Popups(1u << 5);
  EXPECT_EQ(Run<CJclAttrLUNA>(), Attr("LUNA", "typed"));
  Job("Form");
  EXPECT_EQ(Run<CJclAttrLUNA>(), "");
}

TEST_F(JclAttrJobIdentityTest, HoldGroupByJobType) {
  Set(kJobInfoSecurePasscode, "1234");
  const std::string key = ScrambleSettingValue("1234");
  ASSERT_FALSE(key.empty());
  ASSERT_EQ(UnscrambleSettingValue(key), "1234");
  manager_.current["MailboxPassword"] = "9876";
  manager_.current["MailboxNumber"] = "12";
  const struct {
    const char* type;
    std::string lines;
  } rows[] = {
      {"NormalPrint", ""},
      {"Fax", ""},
      {"Form", ""},
      {"SamplePrint", "@PJL SET HOLD=PROOF\n"},
      {"SecurePrint", "@PJL SET HOLD=STORE\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET HOLDENCRYPTKEY=\"" + key + "\"\n"},
      {"SaveToMailBox", "@PJL SET HOLD=BOXSTORE\n@PJL SET HOLDTYPE=PRIVATE\n@PJL SET BOXENCRYPTKEY=\"" +
                            ScrambleSettingValue("9876") + "\"\n@PJL SET BOXNUMBER=12\n"},
  };
  for (const auto& r : rows) {
    Job(r.type);
    EXPECT_EQ(Run<CJclAttrHOLD>(), r.lines) << r.type;
  }
  // Without a passcode, or a mailbox password and number: the hold alone.
  Set(kJobInfoSecurePasscode, "");
  Job("SecurePrint");
  EXPECT_EQ(Run<CJclAttrHOLD>(), "@PJL SET HOLD=STORE\n");
  manager_.current.erase("MailboxPassword");
  manager_.current["MailboxNumber"] = "";
  Job("SaveToMailBox");
  EXPECT_EQ(Run<CJclAttrHOLD>(), "@PJL SET HOLD=BOXSTORE\n");
}

TEST_F(JclAttrJobIdentityTest, DelayedPrintTimeIsTodayOrTomorrow) {
  SYSTEMTIME now{};
  now.wYear = 2026;
  now.wMonth = 12;
  now.wDay = 31;
  now.wHour = 10;
  now.wMinute = 30;
  now.wSecond = 59;
  qv::SetFixedClock(now);
  Job("DelayedPrint");
  const struct {
    int hour, minute;
    const char* prtm;
  } rows[] = {
      {10, 30, "2026:12:31:10:30"},  // this very minute: today
      {10, 29, "2027:01:01:10:29"},  // a minute ago: tomorrow
      {23, 5, "2026:12:31:23:05"},
      {0, 0, "2027:01:01:00:00"},
  };
  for (const auto& r : rows) {
    manager_.current["DelayedPrintTime"] = std::to_string(r.hour * 256 + r.minute);
    EXPECT_EQ(Run<CJclAttrHOLD>(), Attr("PRTM", r.prtm)) << r.prtm;
  }
  manager_.current["DelayedPrintTime"] = std::to_string(24 * 256);  // no such time of day
  EXPECT_EQ(Run<CJclAttrHOLD>(), "");
  manager_.current.erase("DelayedPrintTime");
  EXPECT_EQ(Run<CJclAttrHOLD>(), "");
}

TEST_F(JclAttrJobIdentityTest, SecureUserNameForHeldJobsOnly) {
  Set(kJobInfoSecureUserId, "Jo \"JJ\"");
  for (const char* type : {"SecurePrint", "SamplePrint"}) {
    Job(type);
    EXPECT_EQ(Run<CJclAttrUSERNAME>(), "@PJL SET USERNAME=\"Jo \"JJ\"\"\n") << type;
  }
  Job("DelayedPrint");
  EXPECT_EQ(Run<CJclAttrUSERNAME>(), "");
  Job("SecurePrint");
  Set(kJobInfoSecureUserId, "");
  EXPECT_EQ(Run<CJclAttrUSERNAME>(), "");
}

TEST_F(JclAttrJobIdentityTest, JobNameIsTheDocumentNameHeldToItsRules) {
  Job("SecurePrint");
  const std::string longName(260, 'd');  // the most the record holds
  const struct {
    std::string document;
    const char* maxLength;  // nullptr: the keyword is missing
    std::string sent;       // empty: no line
  } rows[] = {
      {"Report", "64", "Report"},
      {longName, "64", std::string(64, 'd')},
      {longName, "10", std::string(10, 'd')},
      {longName, "300", longName},
      {"Report", nullptr, ""},
      {"   ", "64", ""},  // all blank
      {"a\r\nb", "64", ""},
  };
  for (const auto& r : rows) {
    Set(kJobInfoDocumentName, r.document);
    if (r.maxLength) manager_.optionAttributes[{"PJLInfo", "JOBNAME", "*MaxLength:"}] = r.maxLength;
    else manager_.optionAttributes.erase({"PJLInfo", "JOBNAME", "*MaxLength:"});
    EXPECT_EQ(Run<CJclAttrJOBNAME>(), r.sent.empty() ? "" : "@PJL SET JOBNAME=\"" + r.sent + "\"\n")
        << r.document.substr(0, 12) << " " << (r.maxLength ? r.maxLength : "none");
  }
  // The character rules count only for the "QV" feature set; CR and LF never go out.
  manager_.optionAttributes[{"PJLInfo", "JOBNAME", "*MaxLength:"}] = "64";
  manager_.current["pfsst_FeatureSet"] = "QV";
  Set(kJobInfoDocumentName, "Tab\there");
  EXPECT_EQ(Run<CJclAttrJOBNAME>(), "");
  manager_.current["pfsst_FeatureSet"] = "Other";
  EXPECT_EQ(Run<CJclAttrJOBNAME>(), "@PJL SET JOBNAME=\"Tab\there\"\n");
  Set(kJobInfoDocumentName, "a\r\nb");
  EXPECT_EQ(Run<CJclAttrJOBNAME>(), "");
  Set(kJobInfoDocumentName, std::string(70, 'd') + "\r\n@PJL SET HOLD=STORE");  // the break lies past the cut
  EXPECT_EQ(Run<CJclAttrJOBNAME>(), "");

  // A printer-only device takes its rules from "MFPJLInfo_Ponly".
  manager_.current["pfsst_DeviceType"] = "Printer";
  Set(kJobInfoDocumentName, longName);
  EXPECT_EQ(Run<CJclAttrJOBNAME>(), "");
  manager_.optionAttributes[{"MFPJLInfo_Ponly", "JOBNAME", "*MaxLength:"}] = "8";
  EXPECT_EQ(Run<CJclAttrJOBNAME>(), "@PJL SET JOBNAME=\"dddddddd\"\n");

  // Typed by hand.
  manager_.current["RetrieveDocType"] = "Manual";
  manager_.current["RetrieveDocName"] = "Box 7";
  EXPECT_EQ(Run<CJclAttrJOBNAME>(), "@PJL SET JOBNAME=\"Box 7\"\n");
  manager_.current["RetrieveDocName"] = "";
  EXPECT_EQ(Run<CJclAttrJOBNAME>(), "");

  for (const char* type : {"NormalPrint", "Fax", "Form"}) {
    Job(type);
    EXPECT_EQ(Run<CJclAttrJOBNAME>(), "") << type;
  }
}

TEST_F(JclAttrJobIdentityTest, DoubleByteDocumentNamesAreCutBetweenCharacters) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  Job("SecurePrint");
  std::string kanji;
  for (int i = 0; i < 129; ++i) kanji += "\x88\x9f";
  // 259 bytes, as much as the record holds: longer in bytes than the job name's limit, though not
  // in characters.
  Set(kJobInfoDocumentName, "a" + kanji);
  auto run = [](CJclAttrMaker&& maker, std::int32_t kind) { return maker.Run(kJclOutputPjl, kind); };
  const auto first = [&](std::size_t characters) { return "a" + kanji.substr(0, 2 * (characters - 1)); };
  // 64 bytes hold "a" and 31 characters; the lead byte of the 32nd is dropped with its character.
  EXPECT_EQ(run(CJclAttrJOBNAME(&manager_, &record_), kPdlQnt), "@PJL SET JOBNAME=\"" + first(32) + "\"\n");
  EXPECT_EQ(run(CJclAttrACNA(&manager_, &record_), kPdlQnt), Attr("ACNA", first(32)));
  manager_.optionAttributes.erase({"PJLInfo", "ACNA", "*MinMaxSb:"});
  EXPECT_EQ(run(CJclAttrDNAME(&manager_, &record_), kPdlPcl), "@PJL COMMENT DNAME=" + first(130) + "\n");
  EXPECT_EQ(std::string(record_.GetStringA(kJobInfoDocumentName)), first(130));
}

TEST_F(JclAttrJobIdentityTest, ClientJobIdIsSentOnlyWithAValue) {
  EXPECT_EQ(Run<CJclAttrJCID>(), "");  // neither source: no line with an empty value
  manager_.current["JobID"] = "";
  EXPECT_EQ(Run<CJclAttrJCID>(), "");
  manager_.current["JobID"] = "J-42";
  EXPECT_EQ(Run<CJclAttrJCID>(), Attr("JCID", "J-42"));
  Set(kJobInfoMonitorJobId, "M-7");
  EXPECT_EQ(Run<CJclAttrJCID>(), Attr("JCID", "J-42"));  // the monitoring tool is not on
  manager_.current["UseTallyglass"] = "Off";
  EXPECT_EQ(Run<CJclAttrJCID>(), Attr("JCID", "J-42"));
  manager_.current["UseTallyglass"] = "On";
  EXPECT_EQ(Run<CJclAttrJCID>(), Attr("JCID", "M-7"));
  Set(kJobInfoMonitorJobId, "");
  EXPECT_EQ(Run<CJclAttrJCID>(), Attr("JCID", "J-42"));
}

TEST_F(JclAttrJobIdentityTest, AccountLinesFromTheBlockAndThePopups) {
  AccountBlock block;
  block.sets[0] = {u"owner1", u"dept1", u"opw1", u"acct1", u"apw1"};
  block.sets[1] = {u"owner2", u"dept2", u"opw2", u"", u"apw2"};
  Account(block);
  // Accounting off: nothing.
  EXPECT_EQ(Run<CJclAttrJOEP>() + Run<CJclAttrDAID>() + Run<CJclAttrACID>(), "");
  manager_.current["AccountingSystem"] = "None";
  EXPECT_EQ(Run<CJclAttrJOEP>() + Run<CJclAttrDAID>() + Run<CJclAttrACID>(), "");

  manager_.current["AccountingSystem"] = "UseDevice";
  manager_.current["AccountIDSelection"] = "UserID";
  EXPECT_EQ(Run<CJclAttrJOEP>(), Attr("JOEP", "opw1"));
  EXPECT_EQ(Run<CJclAttrDAID>(), Attr("DAID", "dept1"));
  EXPECT_EQ(Run<CJclAttrACID>(), "");  // the account id needs the block selection
  manager_.current["AccountIDSelection"] = "UseAll";
  EXPECT_EQ(Run<CJclAttrACID>(), Attr("ACID", "acct1") + Attr("ACEP", "apw1"));
  manager_.current["AccountIDSelection"] = "BillingID";
  EXPECT_EQ(Run<CJclAttrJOEP>(), Attr("JOEP", ""));
  EXPECT_EQ(Run<CJclAttrDAID>(), Attr("DAID", ""));
  EXPECT_EQ(Run<CJclAttrACID>(), Attr("ACID", "acct1") + Attr("ACEP", "apw1"));
  manager_.current["AccountingSystem"] = "UseTool";
  EXPECT_EQ(Run<CJclAttrACID>(), "");
  manager_.current["AccountingSystem"] = "UseDevice";
  for (const char* type : {"Fax", "Form"}) {
    Job(type);
    EXPECT_EQ(Run<CJclAttrACID>(), "") << type;
  }
  Job("Form");
  EXPECT_EQ(Run<CJclAttrDAID>(), "");
  Job("NormalPrint");

  // The second set, whose account id is empty: no ACID and no ACEP.
  block.flags = 0x2;
  Account(block);
  manager_.current["AccountIDSelection"] = "UseAll";
  EXPECT_EQ(Run<CJclAttrJOEP>(), Attr("JOEP", "opw2"));
  EXPECT_EQ(Run<CJclAttrACID>(), "");

  // What the user typed at print time wins.
  Set(kJobInfoPopupOwnerPassword, "tpw");
  Set(kJobInfoPopupAccountId, "tacct");
  Set(kJobInfoPopupAccountPassword, "tapw");
  Set(kJobInfoPopupDepartmentId, "tdept");
  Popups(0x1E);
  EXPECT_EQ(Run<CJclAttrJOEP>(), Attr("JOEP", "tpw"));
  EXPECT_EQ(Run<CJclAttrDAID>(), Attr("DAID", "tdept"));
  EXPECT_EQ(Run<CJclAttrACID>(), Attr("ACID", "tacct") + Attr("ACEP", "tapw"));
}

TEST_F(JclAttrJobIdentityTest, AccountNameIsTheDocumentNameHeldToItsRules) {
  const std::string longName(260, 'n');
  const struct {
    std::string document;
    const char* maxLength;
    std::string sent;
  } rows[] = {
      {"Budget", "64", "Budget"},
      {longName, "64", std::string(64, 'n')},
      {longName, "20", std::string(20, 'n')},
      {"Budget", nullptr, ""},
      {"Bud\nget", "64", ""},
      {"Bud\rget", "64", ""},
      {"  ", "64", ""},
  };
  for (const auto& r : rows) {
    Set(kJobInfoDocumentName, r.document);
    if (r.maxLength) manager_.optionAttributes[{"PJLInfo", "ACNA", "*MaxLength:"}] = r.maxLength;
    else manager_.optionAttributes.erase({"PJLInfo", "ACNA", "*MaxLength:"});
    EXPECT_EQ(Run<CJclAttrACNA>(), r.sent.empty() ? "" : Attr("ACNA", r.sent)) << r.document.substr(0, 12);
  }
  manager_.optionAttributes[{"PJLInfo", "ACNA", "*MaxLength:"}] = "64";
  // A name the device's code page cannot hold is never sent.
  manager_.current["pfsst_FeatureSet"] = "QV";
  manager_.optionAttributes[{"pfsst_FeatureSet", "QV", "*CodePage:"}] = "1252";
  Set(kJobInfoDocumentName, "Caf\xe9");
  EXPECT_EQ(Run<CJclAttrACNA>(), "");  // outside 20-7E of the "QV" feature set's rules
  manager_.optionAttributes[{"PJLInfo", "ACNA", "*MinMaxSb:"}] = "20,7E,A0,FF";
  EXPECT_EQ(Run<CJclAttrACNA>(), Attr("ACNA", "Caf\xe9"));
  manager_.optionAttributes[{"pfsst_FeatureSet", "QV", "*CodePage:"}] = "932";
  EXPECT_EQ(Run<CJclAttrACNA>(), "");

  Set(kJobInfoPopupAccountName, "Typed Account");
  Popups(1u << 6);
  EXPECT_EQ(Run<CJclAttrACNA>(), Attr("ACNA", "Typed Account"));
  Job("Form");
  EXPECT_EQ(Run<CJclAttrACNA>(), "");
}

TEST_F(JclAttrJobIdentityTest, BannerSheet) {
  const struct {
    const char* type;
    const char* banner;
    std::string lines;
  } rows[] = {
      {"NormalPrint", "Printer", Attr("BANR", "DEVICE")},
      {"NormalPrint", "StartPage", Attr("BANR", "START")},
      {"NormalPrint", "None", Attr("BANR", "OFF")},
      {"NormalPrint", "Other", ""},
      {"NormalPrint", "", ""},
      {"SamplePrint", "StartPage", Attr("BANR", "START")},
      {"SecurePrint", "Printer", Attr("BANR", "OFF")},
      {"DelayedPrint", "StartPage", Attr("BANR", "OFF")},
      {"SaveToMailBox", "", Attr("BANR", "OFF")},
      {"Fax", "Printer", ""},
      {"Form", "Printer", ""},
  };
  for (const auto& r : rows) {
    Job(r.type);
    if (*r.banner) manager_.current["BannerSheet"] = r.banner;
    else manager_.current.erase("BannerSheet");
    EXPECT_EQ(Run<CJclAttrBANR>(), r.lines) << r.type << " " << r.banner;
  }
}

TEST_F(JclAttrJobIdentityTest, MailAddressAndHostAddressText) {
  EXPECT_EQ(Run<CJclAttrJCRQ>() + Run<CJclAttrHostAddress>(), "");
  Set(kJobInfoMailAddress, "jo@example.com");
  Set(kJobInfoHostAddress, "@HOAD=192.168.1.9");
  EXPECT_EQ(Run<CJclAttrJCRQ>(), Attr("JCRQ", "jo@example.com"));
  EXPECT_EQ(Run<CJclAttrHostAddress>(), "@PJL SET JOBATTR=\"@HOAD=192.168.1.9\"\n");
}

TEST_F(JclAttrJobIdentityTest, FaxGroup) {
  manager_.current["FaxResolution"] = "Superfine400dpi";
  manager_.current["FaxPrintReport"] = "OnError";
  manager_.current["FaxSendMarker"] = "Off";
  Set(kJobInfoFaxLines, "@PJL SET FAXNUMBER=\"0123\"\n@PJL SET FAXNAME=\"Jo\"\nleft over");
  EXPECT_EQ(Run<CJclAttrFARE>(), "");  // not a fax job
  Job("Fax");
  EXPECT_EQ(Run<CJclAttrFARE>(kPdlPostScript),
            "@PJL SET RESOLUTION=400\r\n@PJL SET JOBATTR=\"@FARE=SUPERFINE\"\r\n@PJL SET JOBATTR=\"@TRRE=ONERROR\"\r\n"
            "@PJL SET JOBATTR=\"@TXHE=OFF\"\r\n@PJL SET FAXNUMBER=\"0123\"\r\n@PJL SET FAXNAME=\"Jo\"\r\n");
  const struct {
    const char* resolution;
    const char* report;
    const char* marker;
    std::string lines;
  } rows[] = {
      {"Standard", "Always", "On",
       "@PJL SET RESOLUTION=200\n" + Attr("FARE", "NORMAL") + Attr("TRRE", "ON") + Attr("TXHE", "ON")},
      {"Fine", "NoReport", "", "@PJL SET RESOLUTION=200\n" + Attr("FARE", "FINE") + Attr("TRRE", "OFF")},
      {"Superfine600dpi", "", "", "@PJL SET RESOLUTION=600\n" + Attr("FARE", "ULTRAFINE")},
      {"Other", "Other", "Other", ""},
  };
  // A piece that would leave PJL or start another command, or that no line can hold, is not sent;
  // the pieces around it are.
  manager_.current["FaxResolution"] = "Other";
  Set(kJobInfoFaxLines, "@PJL SET FAXNUMBER=\"1\"\n\x1b%-12345X\n@PJL SET FAXNAME=\"a\r@PJL SET HOLD=STORE\"\n" +
                            std::string(1030, 'x') + "\n@PJL SET FAXNUMBER=\"2\"\n");
  EXPECT_EQ(Run<CJclAttrFARE>(),
            "@PJL SET JOBATTR=\"@TRRE=ONERROR\"\n@PJL SET JOBATTR=\"@TXHE=OFF\"\n"
            "@PJL SET FAXNUMBER=\"1\"\n@PJL SET FAXNUMBER=\"2\"\n");

  Set(kJobInfoFaxLines, "no line feed");
  for (const auto& r : rows) {
    manager_.current["FaxResolution"] = r.resolution;
    manager_.current["FaxPrintReport"] = r.report;
    manager_.current["FaxSendMarker"] = r.marker;
    EXPECT_EQ(Run<CJclAttrFARE>(), r.lines) << r.resolution;
  }
}

TEST_F(JclAttrJobIdentityTest, FaxLinesEndingInCrLfAreSent) {
  Job("Fax");
  // Lines closed by CR LF: the CR before each line feed ends the line with it and goes out as it
  // came, followed by the line end; a CR inside a line still keeps that line out.
  Set(kJobInfoFaxLines,
      "@PJL SET FAXNUMBER=\"0123\"\r\n@PJL SET FAXNAME=\"a\r@PJL SET HOLD=STORE\"\r\n@PJL SET FAXNAME=\"Jo\"\r\n");
  EXPECT_EQ(Run<CJclAttrFARE>(kPdlPcl), "@PJL SET FAXNUMBER=\"0123\"\r\n@PJL SET FAXNAME=\"Jo\"\r\n");
  EXPECT_EQ(Run<CJclAttrFARE>(kPdlPostScript),
            "@PJL SET FAXNUMBER=\"0123\"\r\r\n@PJL SET FAXNAME=\"Jo\"\r\r\n");
  // A piece that is only a CR, and one holding an ESC before its CR, send nothing harmful.
  Set(kJobInfoFaxLines, "\r\n@PJL SET FAXNUMBER=\"1\x1b\"\r\n");
  EXPECT_EQ(Run<CJclAttrFARE>(kPdlQnt), "\r\n");
}

TEST_F(JclAttrJobIdentityTest, JobOwnerLoginNameKeepsTheDefaultMaximum) {
  // Without "*MaxLength:" only the owner of the account block is refused; the login user name is
  // held to the rule's own maximum of 32.
  manager_.current["AccountingSystem"] = "UseDevice";
  manager_.current["AccountIDSelection"] = "UserID";
  manager_.optionAttributes.erase({"PJLInfo", "JOAU", "*MaxLength:"});
  Set(kJobInfoUserName, "jdoe");
  EXPECT_EQ(Run<CJclAttrJOAU>(), Attr("JOAU", "jdoe"));
  Set(kJobInfoUserName, std::string(33, 'u'));
  EXPECT_EQ(Run<CJclAttrJOAU>(), "");
}

TEST_F(JclAttrJobIdentityTest, JobOwner) {
  manager_.current["AccountingSystem"] = "UseDevice";
  AccountBlock block;
  block.sets[0][AccountBlock::kOwner] = u"blockowner";
  block.sets[1][AccountBlock::kOwner] = u"secondowner";
  const struct {
    DWORD flags;
    const char* user;
    const char* selection;
    const char* sent;  // nullptr: no line
  } rows[] = {
      {0x0, "jdoe", "UserID", "jdoe"},  // the login user name
      {0x0, "jdoe", "BillingID", "UnknownUser"},
      {0x0, "UnknownUser", "UserID", nullptr},
      {0x0, "", "UserID", nullptr},
      {0x0, "   ", "UserID", nullptr},  // all blank fails the rule
      {0x0, "a-name-that-is-longer-than-32-chars", "UserID", nullptr},
      {0x1, "jdoe", "UserID", "blockowner"},  // the first set's owner
      {0x80000000, "jdoe", "UserID", "blockowner"},
      {0x1, "jdoe", "BillingID", "UnknownUser"},
      {0x2, "jdoe", "UseAll", "secondowner"},
  };
  for (const auto& r : rows) {
    block.flags = r.flags;
    Account(block);
    Set(kJobInfoUserName, r.user);
    manager_.current["AccountIDSelection"] = r.selection;
    EXPECT_EQ(Run<CJclAttrJOAU>(), r.sent ? Attr("JOAU", r.sent) : "")
        << r.flags << " " << r.user << " " << r.selection;
  }
  // A block owner that breaks a rule becomes "UnknownUser"; without "*MaxLength:" nothing goes out.
  block.flags = 0x1;
  block.sets[0][AccountBlock::kOwner] = u"tab\towner";
  Account(block);
  manager_.current["AccountIDSelection"] = "UserID";
  EXPECT_EQ(Run<CJclAttrJOAU>(), Attr("JOAU", "UnknownUser"));
  manager_.optionAttributes.erase({"PJLInfo", "JOAU", "*MaxLength:"});
  EXPECT_EQ(Run<CJclAttrJOAU>(), "");
  // The pop-up owner, and accounting off.
  Set(kJobInfoPopupOwner, "typed");
  Popups(0x1);
  EXPECT_EQ(Run<CJclAttrJOAU>(), Attr("JOAU", "typed"));
  manager_.current["AccountingSystem"] = "None";
  EXPECT_EQ(Run<CJclAttrJOAU>(), "");
}

TEST_F(JclAttrJobIdentityTest, HostName) {
  const struct {
    std::string host;
    const char* maxLength;
    const char* sent;
  } rows[] = {
      {"QVPC", "32", "QVPC"},
      {std::string(15, 'h'), "14", "UnknownHost"},  // too long: never cut
      {std::string(15, 'h'), "15", nullptr},
      {"", "32", "UnknownHost"},
      {"PC\x01", "32", "UnknownHost"},
      {"PC\r\n@PJL", "32", "UnknownHost"},
      {"QVPC", nullptr, ""},
  };
  for (const auto& r : rows) {
    Set(kJobInfoHostName, r.host);
    if (r.maxLength) manager_.optionAttributes[{"PJLInfo", "CNAM", "*MaxLength:"}] = r.maxLength;
    else manager_.optionAttributes.erase({"PJLInfo", "CNAM", "*MaxLength:"});
    const std::string expected = !r.sent ? Attr("CNAM", r.host) : *r.sent ? Attr("CNAM", r.sent) : "";
    EXPECT_EQ(Run<CJclAttrCNAM>(), expected) << r.host;
  }
}

TEST_F(JclAttrJobIdentityTest, NumberInSequence) {
  EXPECT_EQ(Run<CJclAttrMDOC>(), "");
  manager_.current["NumberInSequence"] = "2";
  EXPECT_EQ(Run<CJclAttrMDOC>(), Attr("MDOC", "2"));
  Job("Fax");
  EXPECT_EQ(Run<CJclAttrMDOC>(), "");
}

TEST_F(JclAttrJobIdentityTest, CommentLinesOnPclOnly) {
  SYSTEMTIME now{};
  now.wYear = 2026;
  now.wMonth = 3;
  now.wDay = 7;
  now.wHour = 9;
  now.wMinute = 5;
  now.wSecond = 2;
  qv::SetFixedClock(now);
  EXPECT_EQ(Run<CJclAttrCOMMENT>(kPdlPcl), "@PJL COMMENT DATE=03/07/2026\n@PJL COMMENT TIME=09:05:02\n");
  EXPECT_EQ(Run<CJclAttrCOMMENT>(kPdlQnt), "");
  EXPECT_EQ(Run<CJclAttrCOMMENT>(kPdlPostScript), "");

  // The longest name the record holds goes out whole.
  const std::string longName(260, 'c');
  Set(kJobInfoDocumentName, longName);
  EXPECT_EQ(Run<CJclAttrDNAME>(kPdlQnt), "");
  EXPECT_EQ(record_.GetValueSize(kJobInfoDocumentName), 261u);
  EXPECT_EQ(Run<CJclAttrDNAME>(kPdlPcl), "@PJL COMMENT DNAME=" + longName + "\n");
  EXPECT_EQ(std::string(record_.GetStringA(kJobInfoDocumentName)), longName);
  // A line break keeps the name out, and the record keeps it for the makers that follow, which
  // refuse the name too.
  const std::string brokenLong = std::string(230, 'c') + "\r\n@PJL SET HOLD=STORE";
  Set(kJobInfoDocumentName, brokenLong);
  EXPECT_EQ(Run<CJclAttrDNAME>(kPdlPcl), "");
  EXPECT_EQ(std::string(record_.GetStringA(kJobInfoDocumentName)), brokenLong);
  EXPECT_EQ(Run<CJclAttrACNA>(kPdlPcl), "");
  const char* refused[] = {"   ", "a\r\nb", "a\tb"};
  for (const char* name : refused) {
    Set(kJobInfoDocumentName, name);
    EXPECT_EQ(Run<CJclAttrDNAME>(kPdlPcl), "") << name;
  }
  // Without character rules only CR, LF and ESC keep a name out.
  manager_.optionAttributes.erase({"PJLInfo", "ACNA", "*MinMaxSb:"});
  Set(kJobInfoDocumentName, "a\tb");
  EXPECT_EQ(Run<CJclAttrDNAME>(kPdlPcl), "@PJL COMMENT DNAME=a\tb\n");
  Set(kJobInfoDocumentName, "a\x1b%-12345Xb");
  EXPECT_EQ(Run<CJclAttrDNAME>(kPdlPcl), "");
}

}  // namespace
}  // namespace Qvpf
