// The job record handed to the job-monitor library, read back by the library stand-in, and the
// step of the document events that decides whether a job is reported.
#include "ui/docevents/jobdata/dorrik_job_record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "framework/jobheader/job_info.h"
#include "platform/base/byte_order.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/proc_faults.h"
#include "platform/machine/knobs.h"
#include "ui/docevents/jobdata/dorrik_loader.h"
#include "ui/docevents/jobdata/tests/monitor_library_fixture.h"

namespace Qvpf {
namespace {

using Record = CDorrikJobRecord;

class DorrikJobRecordTest : public test::MonitorLibraryTest {
 protected:
  void SetUp() override {
    MonitorLibraryTest::SetUp();
    info_.Reset();
    info_.SetString(kJobInfoDocumentName, "report.txt");
    info_.SetString(kJobInfoPrinterName, "QV Office");
    info_.SetString(kJobInfoUserName, "ann");
    info_.SetString(kJobInfoPortName, "IP_192.0.2.7");
    info_.SetString(kJobInfoOutputDestination, "Tray 1");
    info_.SetString(kJobInfoJobType, "NormalPrint");
    model_.deviceAttributes["*CapSupport_TALLYG:"] = "True";
    model_.current["UseTallyglass"] = "On";
    model_.current["StapleInMenu"] = "Staple1";
    model_.current["PDLKind"] = "PCL";
    model_.current["DelayedPrintTime"] = std::to_string(8 * 256 + 30);
  }
  static std::time_t At(int hour, int minute) {
    return static_cast<std::time_t>(1796688000 + hour * 3600 + minute * 60);  // 2026-12-08
  }
  // The record of the current job, opened, filled and set at `now`.
  bool SetRecord(Record& record, std::time_t now) {
    if (!record.Open()) return false;
    record.Fill(info_, model_);
    return record.Set(now);
  }
  static std::u16string Text(const Record& record, std::size_t offset, std::size_t units) {
    std::u16string text;
    for (std::size_t i = 0; i < units; ++i) {
      const char16_t unit = qv::LoadLE<std::uint16_t>(record.Bytes().data() + offset + 2 * i);
      if (!unit) break;
      text += unit;
    }
    return text;
  }
  static DWORD Word(const Record& record, std::size_t offset) { return qv::LoadLE<DWORD>(record.Bytes().data() + offset); }

  CJobInfo info_;
  test::CScriptedModelMgr model_;
};

// The library reads record A and, through its token, record B: each text where the library looks.
TEST_F(DorrikJobRecordTest, TheLibraryReadsEachFieldInItsFrame) {
  InstallMonitor();
  Record record;
  ASSERT_TRUE(SetRecord(record, At(9, 0)));
  const std::vector<std::string> sets = CallsOf("Dorrik_SetW");
  ASSERT_EQ(sets.size(), 1u);
  for (const char* expected : {"printer=\"QV Office\"", "port=\"IP_192.0.2.7\"", "user=\"ann\"", "job=\"J0001\"",
                               "document=\"report.txt\"", "destination=\"Tray 1\"", "type=0", "delay=0",
                               "port2=\"IP_192.0.2.7\""})
    EXPECT_NE(sets[0].find(expected), std::string::npos) << expected << "\n" << sets[0];
  // The record's own words: the handle and record B's address are tokens of this process.
  const auto* bytes = record.Bytes().data();
  EXPECT_NE(Word(record, Record::kHandle), 0u);
  EXPECT_NO_THROW(DorrikDll::Get(qv::PointerOf(Word(record, Record::kHandle))));
  EXPECT_EQ(qv::PointerOf(Word(record, Record::kRecordBToken)), bytes + Record::kRecordB);
  EXPECT_EQ(Word(record, 4), 1188u);
  EXPECT_EQ(Word(record, 1192), 1620u);
  EXPECT_EQ(Word(record, 1176), 2u);
  EXPECT_EQ(Word(record, 1180), 1u);
  EXPECT_EQ(Word(record, 1184), 1u);
  EXPECT_EQ(Word(record, Record::kSubmitted), static_cast<DWORD>(At(9, 0)));
  EXPECT_EQ(Word(record, Record::kStaple), 1u);
  EXPECT_EQ(qv::LoadLE<WORD>(bytes + Record::kDelayedTime), 8 * 256 + 30);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes + Record::kClientId)), "QVCLIENT01");
  EXPECT_EQ(bytes[Record::kAccepted], 1);
  // The job's key for the monitor goes into the job's record.
  EXPECT_STREQ(info_.GetStringA(kJobInfoMonitorJobId), "QVCLIENT01.J0001");
  ASSERT_TRUE(record.Send());
  EXPECT_NE(CallsOf("Dorrik_Send").back().find("job=\"J0001\""), std::string::npos);
  // Closing stops the library and forgets the tokens.
  const DWORD bToken = Word(record, Record::kRecordBToken);
  record.Close();
  EXPECT_EQ(qv::PointerOf(bToken), nullptr);
  EXPECT_EQ(Word(record, Record::kHandle), 0u);
  EXPECT_EQ(GetModuleHandleW(u"Dorrik32.dll"), nullptr);
}

// Texts longer than their field are cut to it, with no terminator; the next field stays whole.
TEST_F(DorrikJobRecordTest, LongTextsAreCutToTheirFields) {
  InstallMonitor();
  const std::string user(100, 'u');
  const std::string port(260, 'p');
  info_.SetString(kJobInfoUserName, user);
  info_.SetString(kJobInfoPortName, port);
  info_.SetString(kJobInfoOutputDestination, std::string(81, 'd'));
  Record record;
  ASSERT_TRUE(SetRecord(record, At(9, 0)));
  EXPECT_EQ(Text(record, Record::kUser, 65), std::u16string(65, u'u'));
  EXPECT_EQ(qv::LoadLE<WORD>(record.Bytes().data() + Record::kUser + 130), 0) << "the zero word after the user";
  EXPECT_EQ(Word(record, 1176), 2u);
  EXPECT_EQ(Text(record, Record::kPort, 261), std::u16string(260, u'p'));
  EXPECT_EQ(Text(record, Record::kPort2, 261), std::u16string(260, u'p'));
  EXPECT_EQ(Text(record, Record::kDestination, 81), std::u16string(81, u'd'));
  EXPECT_EQ(Text(record, Record::kFaxLine1, 33), u"") << "the destination keeps to its field";
}

// The client id is cut to its 63 bytes between characters of the code page: a double-byte one that
// would be halved stays out of the record and out of the job's key.
TEST_F(DorrikJobRecordTest, ALongClientIdIsCutBetweenCharacters) {
  InstallMonitor();
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  machine().SetKnob("standin.dorrik.client", std::string(62, 'c') + "\xE3\x81\x82");  // U+3042, 0x82 0xA0
  Record record;
  ASSERT_TRUE(SetRecord(record, At(9, 0)));
  const BYTE* client = record.Bytes().data() + Record::kClientId;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(client), 62), std::string(62, 'c'));
  EXPECT_EQ(client[62], 0);
  EXPECT_STREQ(info_.GetStringA(kJobInfoMonitorJobId), (std::string(62, 'c') + ".J0001").c_str());
}

// A delayed job carries the seconds until its next time of day; other jobs none.
TEST_F(DorrikJobRecordTest, ADelayedJobCarriesTheSecondsUntilItsTime) {
  InstallMonitor();
  struct Case {
    const char* type;
    std::time_t now;
    DWORD delay;
  };
  const Case cases[] = {
      {"DelayedPrint", At(9, 0), 84600},    // 08:30 tomorrow
      {"DelayedPrint", At(8, 0), 1800},     // 08:30 today
      {"DelayedPrint", At(8, 30), 0},       // this very minute
      {"DelayedPrint", At(8, 30) + 20, 0},  // its minute began: nothing left to wait, never a wrap-around
      {"SecurePrint", At(8, 0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " at " + std::to_string(c.now - At(0, 0)));
    info_.SetString(kJobInfoJobType, c.type);
    Record record;
    ASSERT_TRUE(SetRecord(record, c.now));
    EXPECT_EQ(Word(record, Record::kDelay), c.delay);
    EXPECT_NE(CallsOf("Dorrik_SetW").back().find("delay=" + std::to_string(c.delay) + " "), std::string::npos)
        << CallsOf("Dorrik_SetW").back();
  }
  // A time of day that is none leaves the delay 0.
  model_.current["DelayedPrintTime"] = std::to_string(24 * 256);
  info_.SetString(kJobInfoJobType, "DelayedPrint");
  Record record;
  ASSERT_TRUE(SetRecord(record, At(9, 0)));
  EXPECT_EQ(Word(record, Record::kDelay), 0u);
}

TEST_F(DorrikJobRecordTest, JobTypesHaveTheirCodesAndAFaxJobItsDestinationLine) {
  struct Case {
    const char* type;
    const char* fax;
    LONG code;
  };
  const Case cases[] = {
      {"NormalPrint", "", 0},
      {"SecurePrint", "", 2},
      {"SamplePrint", "", 3},
      {"DelayedPrint", "", 4},
      {"Form", "", 7},
      {"SaveToMailBox", "", 8},
      {"Other", "", 0},
      {"Fax", "", 1},
      {"Fax", "@PJL SET JOBATTR=\"@DESE=0123\"\n", 5},
      {"Fax", "@PJL SET JOBATTR=\"@DENA=Bob\"\n@PJL SET JOBATTR=\"@DESE=0123\"\n", 5},
      {"Fax", "@PJL SET JOBATTR=\"@DENA=Bob\"\n", 1},
      {"Fax", " @PJL SET JOBATTR=\"@DESE=0123\"\n", 1},   // not at the start of its line
      {"Fax", "@PJL SET JOBATTR=@DESE=0123\n", 1},        // no quote
      {"Fax", "x@PJL SET JOBATTR=\"@DESE", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(DorrikJobTypeCode(c.type, c.fax), c.code) << c.type << " " << c.fax;

  // The fax job's answer lines join the record; a fax code comes from the job's fax text.
  InstallMonitor();
  info_.SetString(kJobInfoJobType, "Fax");
  info_.SetString(kJobInfoFaxLines, "@PJL SET JOBATTR=\"@DESE=0123\"\n");
  info_.SetString(kJobInfoFaxAnswer1, "Bob");
  info_.SetString(kJobInfoFaxAnswer2, "0123");
  Record record;
  ASSERT_TRUE(SetRecord(record, At(9, 0)));
  EXPECT_EQ(Word(record, Record::kJobType), 5u);
  EXPECT_EQ(Text(record, Record::kFaxLine1, 33), u"Bob");
  EXPECT_EQ(Text(record, Record::kFaxLine2, 33), u"0123");
}

// The step reports a job only when the printer, the user's setting and the job allow it, and ends
// quietly whatever the library does; the job's record gets the key once the library gave both ids.
TEST_F(DorrikJobRecordTest, TheJobIsReportedOnlyWhenEverythingAllowsIt) {
  struct Case {
    const char* name;
    const char* capability;  // null: the printer has none
    const char* use;
    const char* jobType;
    const char* failKnob;   // "standin.dorrik.fail"
    const char* lookupFault;
    bool installed;
    bool set;
    bool sent;
  };
  const Case cases[] = {
      {"reported", "True", "On", "NormalPrint", nullptr, nullptr, true, true, true},
      {"no capability", nullptr, "On", "NormalPrint", nullptr, nullptr, true, false, false},
      {"capability False", "False", "On", "NormalPrint", nullptr, nullptr, true, false, false},
      {"switched off", "True", "Off", "NormalPrint", nullptr, nullptr, true, false, false},
      {"a PCL form job", "True", "On", "Form", nullptr, nullptr, true, false, false},
      {"no library", "True", "On", "NormalPrint", nullptr, nullptr, false, false, false},
      {"no client id", "True", "On", "NormalPrint", "Dorrik_GetClientIdW=0", nullptr, true, false, false},
      {"no job id", "True", "On", "NormalPrint", "Dorrik_GetJobIdW=0", nullptr, true, false, false},
      {"record refused", "True", "On", "NormalPrint", "Dorrik_SetW=0", nullptr, true, true, false},
      {"send failed", "True", "On", "NormalPrint", "Dorrik_Send=0", nullptr, true, true, false},
      {"no Send entry", "True", "On", "NormalPrint", nullptr, "DORRIK32.DLL:Dorrik_Send", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(machine().DriveC() / "Tools");
    if (c.installed) InstallMonitor();
    if (c.capability) model_.deviceAttributes["*CapSupport_TALLYG:"] = c.capability;
    else model_.deviceAttributes.erase("*CapSupport_TALLYG:");
    model_.current["UseTallyglass"] = c.use;
    info_.Reset();
    info_.SetString(kJobInfoJobType, c.jobType);
    if (c.failKnob) machine().SetKnob("standin.dorrik.fail", c.failKnob);
    if (c.lookupFault) machine().SetKnob(qv::kFaultGetProcAddressKnob, c.lookupFault);
    qv::ClearLoggedCalls();
    EXPECT_EQ(SendToJobMonitor(info_, model_), c.sent);
    machine().ClearKnob("standin.dorrik.fail");
    machine().ClearKnob(qv::kFaultGetProcAddressKnob);
    EXPECT_EQ(CallsOf("Dorrik_SetW").size(), c.set ? 1u : 0u);
    EXPECT_EQ(CallsOf("Dorrik_Send").empty(), !c.set || std::string(c.name) == "record refused");
    EXPECT_EQ(GetModuleHandleW(u"Dorrik32.dll"), nullptr) << "nothing stays loaded";
    EXPECT_EQ(info_.GetValueSize(kJobInfoMonitorJobId) != 0, c.set);
    if (c.lookupFault) {
      const auto traces = Traces();
      EXPECT_NE(std::find(traces.begin(), traces.end(), "DorrikDll::DorrikDll: GetProcAddress(Send) failed"),
                traces.end());
    }
  }
  // A PCL form job is reported on a printer of another language.
  model_.current["PDLKind"] = "PostScript";
  model_.current["UseTallyglass"] = "On";
  model_.deviceAttributes["*CapSupport_TALLYG:"] = "True";
  info_.SetString(kJobInfoJobType, "Form");
  EXPECT_TRUE(SendToJobMonitor(info_, model_));
}

}  // namespace
}  // namespace Qvpf
