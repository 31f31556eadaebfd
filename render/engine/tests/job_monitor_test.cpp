// The job-monitor record of an extra output: its two records byte by byte, the checks of a request,
// and the record set, sent and discarded through the job-monitor library's stand-in.
#include "render/engine/job_monitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/proc_faults.h"
#include "render/engine/page_framing.h"
#include "render/engine/render_pdev.h"
#include "ui/docevents/jobdata/tests/monitor_library_fixture.h"

namespace qv::render {
namespace {

using Data = MonitorDataLayout;
using Set = MonitorSetLayout;

// Seconds since 1970 for a time of day on one fixed date, so the delay tests depend on no real
// clock: At(9, 0) is midnight plus 32400.
std::time_t At(int hour, int minute) {
  return static_cast<std::time_t>(1796688000 + hour * 3600 + minute * 60);  // 2026-12-08, UTC
}

// Reads a little-endian DWORD at a byte offset, independent of any struct declaration, so a field
// that moves in the record shows up as a wrong value.
DWORD Word(const BYTE* record, std::size_t offset) { return qv::LoadLE<DWORD>(record + offset); }

// The offset counts bytes but units counts 16-bit characters: 65 units from offset 4 end at 134,
// where the next text begins. Reading stops at the first zero or at the field's end, so an
// unterminated text never runs into its neighbour.
std::u16string Text(const BYTE* record, std::size_t offset, std::size_t units) {
  std::u16string text;
  for (std::size_t i = 0; i < units; ++i) {
    const char16_t unit = qv::LoadLE<char16_t>(record + offset + 2 * i);
    if (!unit) break;
    text += unit;
  }
  return text;
}

// A complete print request that the tests spoil one field at a time. Its texts are literals, so
// copies of the request keep valid pointers.
JobMonitorRequest PrintRequest() {
  JobMonitorRequest r;
  r.kind = kMonitorPrint;
  r.jobValue = 1;
  r.jobCode = 2;
  r.hostText = "IP_192.0.2.7";
  r.documentName = "report.txt";
  r.boxText = "Tray 1";
  r.furtherHostText = "QV Office";
  r.userName = "ann";
  return r;
}

// Built from the print request on purpose: jobValue stays 1, so a zero in the fax record's job
// value shows that the builder left it out. The box text may be null here, while a print request
// without one is refused.
JobMonitorRequest FaxRequest() {
  JobMonitorRequest r = PrintRequest();
  r.kind = kMonitorFax;
  r.jobCode = 1;
  r.boxText = nullptr;
  r.faxNumber = "0301234567";
  r.faxName = "Sales";
  return r;
}

// Every field of both records where the library reads it; the words the library expects fixed.
TEST(JobMonitorRecordsTest, APrintRecordPutsEachFieldAtItsOffset) {
  JobMonitorRequest request = PrintRequest();
  request.jobCode = kMonitorDelayedJob;
  request.delayHour = 8;
  request.delayMinute = 30;
  struct Case {
    std::time_t now;
    DWORD delay;
  };
  // The delay is the number of seconds until the next 8:30. At 9:00 that time has passed today, so
  // it is 23.5 hours away (84600); at 8:00 it is 30 minutes away (1800).
  for (const Case& c : {Case{At(9, 0), 84600}, Case{At(8, 0), 1800}}) {
    MonitorRecords records;
    ASSERT_EQ(BuildMonitorRecords(request, "QVCLIENT01.J0007", c.now, records), kMonitorDone);
    const BYTE* data = records.data.data();
    EXPECT_EQ(Word(data, 0), 1620u);
    EXPECT_EQ(Text(data, 4, 65), u"QVCLIENT01.J0007");
    EXPECT_EQ(Text(data, 134, 261), u"report.txt");
    EXPECT_EQ(Text(data, 656, 81), u"Tray 1");
    EXPECT_EQ(Text(data, 818, 33), u"");
    EXPECT_EQ(Word(data, 952), 4u);
    EXPECT_EQ(Word(data, 956), static_cast<DWORD>(c.now));
    EXPECT_EQ(Word(data, 960), c.delay);
    EXPECT_EQ(Word(data, 964), 1u);
    // The host text goes into both records, here at 968 and in the set record at 518, while
    // furtherHostText appears only in the set record, at 4.
    EXPECT_EQ(Text(data, 968, 261), u"IP_192.0.2.7");
    const BYTE* set = records.set.data();
    EXPECT_EQ(Word(set, 0), 1188u);
    EXPECT_EQ(Text(set, 4, 257), u"QV Office");
    EXPECT_EQ(Text(set, 518, 261), u"IP_192.0.2.7");
    EXPECT_EQ(Text(set, 1040, 65), u"ann");
    EXPECT_EQ(Word(set, 1172), 2u);
    EXPECT_EQ(Word(set, 1176), 1u);
    EXPECT_EQ(Word(set, 1180), 1u);
    EXPECT_EQ(Word(set, 1184), 0u) << "the connection puts the data record's token there";
  }
}

// A fax record carries the two fax texts and no job value; only job code 4 gets a delay.
TEST(JobMonitorRecordsTest, AFaxRecordCarriesItsTwoTextsAndNoJobValue) {
  MonitorRecords records;
  ASSERT_EQ(BuildMonitorRecords(FaxRequest(), "C.J", At(9, 0), records), kMonitorDone);
  const BYTE* data = records.data.data();
  EXPECT_EQ(Text(data, 818, 33), u"0301234567");
  EXPECT_EQ(Text(data, 884, 33), u"Sales");
  EXPECT_EQ(Text(data, 656, 81), u"");
  EXPECT_EQ(Word(data, 964), 0u);
  EXPECT_EQ(Word(data, 952), 1u);
  // The request's job code is 1, as offset 952 shows, so no delay is worked out.
  EXPECT_EQ(Word(data, 960), 0u);
}

class JobMonitorTest : public Qvpf::test::MonitorLibraryTest {
 protected:
  // Number of logged calls of one library entry. Comparing the counts of Dorrik_Init and
  // Dorrik_Uninit shows whether each start was matched by a stop.
  static std::size_t Count(const std::string& entry) { return CallsOf(entry).size(); }
};

// Each refusal by its number, checked before the library is loaded where the request is at fault.
TEST_F(JobMonitorTest, ARequestIsRefusedByItsNumber) {
  InstallMonitor();
  struct Case {
    const char* name;
    JobMonitorRequest request;
    int result;
  };
  std::vector<Case> cases;
  JobMonitorRequest r = PrintRequest();
  r.userName = nullptr;
  cases.push_back({"no user", r, kMonitorMissing});
  r = PrintRequest();
  r.boxText = nullptr;
  cases.push_back({"print without box text", r, kMonitorMissing});
  r = FaxRequest();
  r.faxName = nullptr;
  cases.push_back({"fax without name", r, kMonitorMissing});
  r = PrintRequest();
  // Neither the print nor the fax kind; all the texts are present, so only the kind can be the
  // reason for the refusal.
  r.kind = 2;
  cases.push_back({"kind 2", r, kMonitorBadKind});
  // These strings must outlive the cases, whose requests keep only pointers to them. A box field
  // of 81 units holds 80 characters and the terminator, so 80 passes and 81 does not. The host
  // limit is tighter than its field: 260 characters would fit 261 units, yet they are refused.
  const std::string box81(81, 'b'), box80(80, 'b'), user65(65, 'u'), host260(260, 'h');
  r = PrintRequest();
  r.boxText = box81.c_str();
  cases.push_back({"box text of 81", r, kMonitorTooLong});
  r = PrintRequest();
  r.userName = user65.c_str();
  cases.push_back({"user of 65", r, kMonitorTooLong});
  r = PrintRequest();
  r.hostText = host260.c_str();
  cases.push_back({"host text of 260", r, kMonitorTooLong});
  r = PrintRequest();
  r.boxText = box80.c_str();
  cases.push_back({"box text of 80", r, kMonitorDone});
  for (const Case& c : cases) {
    // Both outputs start with telltale values: a refusal must leave the id buffer alone but set
    // the connection to 0, so a caller never holds a stale token.
    char id[kMonitorIdBufferBytes] = "unchanged";
    DWORD connection = 99;
    EXPECT_EQ(SetJobMonitorRecord(c.request, id, &connection), c.result) << c.name;
    if (c.result != kMonitorDone) {
      EXPECT_EQ(connection, 0u) << c.name;
      EXPECT_STREQ(id, "unchanged") << c.name;
    }
    // Ends the accepted case's connection. For the refused ones the token is 0 and there is
    // nothing to discard.
    DiscardJobMonitorConnection(connection);
  }
  EXPECT_EQ(Count("Dorrik_Init"), 1u) << "only the sound request loads the library";
}

// The id is "client.job" and must stay below 48 characters; the caller's buffer receives it.
TEST_F(JobMonitorTest, TheIdReachesTheCallerAndMustStayBelow48Characters) {
  InstallMonitor();
  struct Case {
    std::size_t clientLength;
    int result;
  };
  // With 41 characters the id is 41 + 1 + 5 = 47, the longest accepted; 42 gives 48. At 65 the
  // answer changes to a library failure, so the client name itself could not be obtained and the
  // joined id's length was never the reason.
  for (const Case& c : {Case{41, kMonitorDone}, Case{42, kMonitorTooLong}, Case{64, kMonitorTooLong},
                        Case{65, kMonitorLibraryFailed}}) {
    const std::string client(c.clientLength, 'C');
    machine().SetKnob("standin.dorrik.client", client);
    char id[kMonitorIdBufferBytes] = {};
    DWORD connection = 0;
    // "J" and four digits: the client's length plus 6 characters.
    ASSERT_EQ(SetJobMonitorRecord(PrintRequest(), id, &connection), c.result) << c.clientLength;
    if (c.result == kMonitorDone) {
      EXPECT_EQ(std::string(id).size(), 47u);
      // Compares only up to the "J", leaving out the four digits of the job number.
      EXPECT_EQ(std::string(id).substr(0, c.clientLength + 2), client + ".J");
      EXPECT_NE(connection, 0u);
    } else {
      EXPECT_EQ(connection, 0u);
    }
    DiscardJobMonitorConnection(connection);
    // GetModuleHandleW takes no reference of its own, so null means the library is really
    // unloaded, after a refusal as well as after a discard.
    EXPECT_EQ(GetModuleHandleW(u"Dorrik32.dll"), nullptr) << c.clientLength;
  }
}

// Any failure of the library gives 3 and leaves nothing loaded.
TEST_F(JobMonitorTest, ALibraryFailureGives3) {
  InstallMonitor();
  // Each value makes one library call fail, so the clean-up is tried from a different depth:
  // before the start succeeded, between the two id calls, and with the record already built.
  for (const char* fail : {"Dorrik_Init=0", "Dorrik_GetClientIdW=0", "Dorrik_GetJobIdW=0", "Dorrik_SetW=0"}) {
    machine().SetKnob("standin.dorrik.fail", fail);
    char id[kMonitorIdBufferBytes] = {};
    DWORD connection = 0;
    EXPECT_EQ(SetJobMonitorRecord(PrintRequest(), id, &connection), kMonitorLibraryFailed) << fail;
    EXPECT_EQ(connection, 0u) << fail;
    EXPECT_EQ(GetModuleHandleW(u"Dorrik32.dll"), nullptr) << fail;
  }
  // The last value still fails Dorrik_SetW. Left in place, it would give the same result 3 and
  // hide whether the missing entry was noticed.
  machine().ClearKnob("standin.dorrik.fail");
  // A library without one of its entries.
  machine().SetKnob(qv::kFaultGetProcAddressKnob, "DORRIK32.DLL:Dorrik_SetW");
  char noEntryId[kMonitorIdBufferBytes] = {};
  DWORD noEntry = 0;
  EXPECT_EQ(SetJobMonitorRecord(PrintRequest(), noEntryId, &noEntry), kMonitorLibraryFailed);
  EXPECT_EQ(noEntry, 0u);
  // Cleared for the same reason: the next failure must come from the library's absence alone.
  machine().ClearKnob(qv::kFaultGetProcAddressKnob);
  // Without the library installed at all.
  SetValue(HKEY_CURRENT_USER, REG_SZ, u"C:\\Nowhere");
  char id[kMonitorIdBufferBytes] = {};
  DWORD connection = 0;
  EXPECT_EQ(SetJobMonitorRecord(PrintRequest(), id, &connection), kMonitorLibraryFailed);
  EXPECT_FALSE(IsJobMonitorAvailable());
}

// The library reads the record through the token; send sends once, discard never, and both stop it.
TEST_F(JobMonitorTest, ASetRecordIsSentOrDiscardedOnce) {
  InstallMonitor();
  EXPECT_TRUE(IsJobMonitorAvailable());
  // The availability check starts and stops the library itself, which adds one call of each to the
  // counts below.
  EXPECT_EQ(Count("Dorrik_Init"), 1u);
  EXPECT_EQ(Count("Dorrik_Uninit"), 1u);
  char id[kMonitorIdBufferBytes] = {};
  // Two connections are open at once, so ending the first must not disturb the second.
  DWORD sent = 0, discarded = 0;
  ASSERT_EQ(SetJobMonitorRecord(PrintRequest(), id, &sent), kMonitorDone);
  ASSERT_EQ(SetJobMonitorRecord(FaxRequest(), id, &discarded), kMonitorDone);
  const std::vector<std::string> sets = CallsOf("Dorrik_SetW");
  ASSERT_EQ(sets.size(), 2u);
  for (const char* expected :
       {"printer=\"QV Office\"", "port=\"IP_192.0.2.7\"", "user=\"ann\"", "job=\"QVCLIENT01.J0001\"",
        "document=\"report.txt\"", "destination=\"Tray 1\"", "type=2", "port2=\"IP_192.0.2.7\""})
    EXPECT_NE(sets[0].find(expected), std::string::npos) << expected << "\n" << sets[0];
  EXPECT_EQ(SendJobMonitorConnection(sent), kMonitorDone);
  EXPECT_EQ(SendJobMonitorConnection(sent), kMonitorMissing) << "a connection is sent once";
  DiscardJobMonitorConnection(discarded);
  EXPECT_EQ(SendJobMonitorConnection(discarded), kMonitorMissing);
  EXPECT_EQ(SendJobMonitorConnection(0), kMonitorMissing);
  // A token of anything else is never taken for a record.
  int other = 0;
  // A live token, but for an object that is no monitor record. Send must refuse it and discard
  // must leave it alone, which is why the test releases it itself.
  const DWORD foreign = qv::TokenOf(&other);
  EXPECT_EQ(SendJobMonitorConnection(foreign), kMonitorMissing);
  DiscardJobMonitorConnection(foreign);
  qv::ReleaseToken(foreign);
  const std::vector<std::string> sends = CallsOf("Dorrik_Send");
  ASSERT_EQ(sends.size(), 1u);
  EXPECT_NE(sends[0].find("job=\"J0001\""), std::string::npos);
  // One stop from the availability check, one from the send and one from the discard. The repeated
  // send, the zero token and the foreign token add none.
  EXPECT_EQ(Count("Dorrik_Uninit"), 3u);
  EXPECT_EQ(GetModuleHandleW(u"Dorrik32.dll"), nullptr);
}

// A failed send still stops the library, and answers 3.
TEST_F(JobMonitorTest, AFailedSendGives3AndStopsTheLibrary) {
  InstallMonitor();
  char id[kMonitorIdBufferBytes] = {};
  DWORD connection = 0;
  ASSERT_EQ(SetJobMonitorRecord(PrintRequest(), id, &connection), kMonitorDone);
  // Set only after the record exists, so the set-up succeeds and the send is the one call that
  // fails.
  machine().SetKnob("standin.dorrik.fail", "Dorrik_Send=0");
  EXPECT_EQ(SendJobMonitorConnection(connection), kMonitorLibraryFailed);
  EXPECT_EQ(GetModuleHandleW(u"Dorrik32.dll"), nullptr);
}

// The job's record: a successful end sends it, a release without a send discards it.
TEST_F(JobMonitorTest, TheJobSendsOrDiscardsItsRecord) {
  InstallMonitor();
  // Declared before the holder so that it is destroyed after the record, which was created with
  // its address.
  RenderPdevOwner owner;
  RenderPdevHolder record(NewRenderPdev(&owner));
  ASSERT_TRUE(record);
  char id[kMonitorIdBufferBytes] = {};
  // The token is written straight into the job's own field, where both the send and the release
  // look for it.
  ASSERT_EQ(SetJobMonitorRecord(PrintRequest(), id, &record->jobMonitorHandle), kMonitorDone);
  EXPECT_EQ(SendJobMonitorRecord(record.get()), kMonitorDone);
  // The field is cleared by the send, so a later release finds no record to discard a second time.
  EXPECT_EQ(record->jobMonitorHandle, 0u);
  ASSERT_EQ(SetJobMonitorRecord(PrintRequest(), id, &record->jobMonitorHandle), kMonitorDone);
  ReleaseJobResources(record.get());
  EXPECT_EQ(record->jobMonitorHandle, 0u);
  // Two records were set but one was sent; the release stopped the library for the other without
  // sending it, hence two stops.
  EXPECT_EQ(Count("Dorrik_Send"), 1u);
  EXPECT_EQ(Count("Dorrik_Uninit"), 2u);
  EXPECT_EQ(GetModuleHandleW(u"Dorrik32.dll"), nullptr);
}

}  // namespace
}  // namespace qv::render
