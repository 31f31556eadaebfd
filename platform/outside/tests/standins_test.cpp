// The loader's services to the stand-ins (call record, fail knob, pointer tokens, the lookup
// fault) and the stand-ins of the fax, job-owner, job-monitor and security-marking libraries.
#include <cstring>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/proc_faults.h"
#include "platform/machine/knobs.h"
#include "platform/outside/dorrik/dorrik.h"
#include "platform/outside/qvdh/qvdh.h"
#include "platform/outside/qvfax/qvfax.h"
#include "platform/outside/qvkrw/qvkrw.h"
#include "platform/outside/qvmmr/qvmmr.h"
#include "platform/outside/tests/standin_fixture.h"

namespace {

using namespace qv::outside;
using Bytes = std::vector<BYTE>;

class StandInsTest : public qv::test::StandInTest {};

// Copies the four bytes out because a byte record promises no alignment for a 32-bit read. The
// offset is not checked, so the caller must keep offset + 4 within the record.
std::uint32_t TokenAt(const BYTE* record, std::size_t offset) {
  std::uint32_t token = 0;
  std::memcpy(&token, record + offset, sizeof token);
  return token;
}

TEST_F(StandInsTest, CallsAreRecordedAndTheFailKnobCountsThem) {
  HMODULE module = Load("qvmmr.dll");
  auto load = Entry<QvcmpLoadCompressProc>(module, "qvcmp_LoadCompress");
  auto release = Entry<QvcmpFreeCompressProc>(module, "qvcmp_FreeCompress");
  // Calls before the knob is set do not count towards its "#2".
  DWORD before = load();
  ASSERT_NE(before, 0u);
  ASSERT_EQ(release(before), 0);
  // An entry with #2 fails just the second call counted from now; one without a number fails each
  // call. The value after the equals sign becomes the return value.
  machine().SetKnob("standin.qvmmr.fail", "qvcmp_LoadCompress#2=0, qvcmp_FreeCompress=5");
  DWORD first = load();
  EXPECT_NE(first, 0u);
  EXPECT_EQ(load(), 0u) << "the second call fails";
  DWORD third = load();
  EXPECT_NE(third, 0u);
  EXPECT_EQ(release(first), 5) << "every call fails and does nothing";
  machine().ClearKnob("standin.qvmmr.fail");
  EXPECT_EQ(release(first), 0) << "the handle survived the failed call";

  auto calls = qv::MachineLoggedCalls();
  // The seven are two calls before the knob, three loads and two releases. Calls failed by the
  // knob are recorded too, so index 3 is the load that returned 0 and index 5 the release that
  // returned 5.
  ASSERT_EQ(calls.size(), 7u);
  EXPECT_EQ(calls[3].function, "qvcmp_LoadCompress");
  EXPECT_EQ(calls[3].result, 0);
  // The first recorded text names the library and the second holds the arguments.
  EXPECT_EQ(qv::Utf16ToUtf8(calls[3].texts[0]), "qvmmr.dll");
  EXPECT_EQ(calls[5].function, "qvcmp_FreeCompress");
  EXPECT_EQ(calls[5].result, 5);
  EXPECT_EQ(qv::Utf16ToUtf8(calls[5].texts[1]), "handle=" + std::to_string(first));

  // A new text counts afresh.
  machine().SetKnob("standin.qvmmr.fail", "qvcmp_LoadCompress#1=0");
  // Three loads were counted under the earlier text, yet this one is number 1 again.
  EXPECT_EQ(load(), 0u);

  machine().SetKnob("standin.qvmmr.fail", "qvcmp_FreeCompress=five");
  EXPECT_EQ(release(third), kQvcmpBadArgument) << "a knob that does not parse fails the call";
  EXPECT_NE(LastArguments("qvcmp_FreeCompress").find("standin.qvmmr.fail does not parse"), std::string::npos);
}

TEST_F(StandInsTest, LookupFaultAndReloadsKeepHandlesApart) {
  HMODULE module = Load("qvmmr.dll");
  // The module name is matched without regard to case, and the fault hits only the named entry:
  // the next lookup in the same module succeeds.
  machine().SetKnob(qv::kFaultGetProcAddressKnob, "QVMMR.DLL:qvcmp_GetBitmap");
  EXPECT_EQ(GetProcAddress(module, "qvcmp_GetBitmap"), nullptr);
  EXPECT_EQ(GetLastError(), 127u);  // ERROR_PROC_NOT_FOUND
  EXPECT_NE(GetProcAddress(module, "qvcmp_FinishBitmap"), nullptr);
  machine().ClearKnob(qv::kFaultGetProcAddressKnob);

  // Loaded twice: one library, one set of handles.
  HMODULE again = LoadLibraryW(u"C:\\qv\\qvmmr.dll");
  EXPECT_EQ(again, module);
  DWORD handle = Entry<QvcmpLoadCompressProc>(module, "qvcmp_LoadCompress")();
  // The wrong-state answer, as opposed to a bad-handle one, shows that the second module reference
  // knows the handle made through the first.
  EXPECT_EQ(Entry<QvcmpFinishBitmapProc>(again, "qvcmp_FinishBitmap")(handle), kQvcmpWrongState);
  // Freed while a handle is open, then loaded afresh: the old handle means nothing any more.
  ASSERT_TRUE(FreeLibrary(again));
  ASSERT_TRUE(FreeLibrary(module));
  HMODULE fresh = LoadLibraryW(u"C:\\qv\\qvmmr.dll");
  ASSERT_NE(fresh, nullptr);
  // The number is the same as before the unload, but the fresh library has no record of it.
  EXPECT_EQ(Entry<QvcmpFreeCompressProc>(fresh, "qvcmp_FreeCompress")(handle), kQvcmpBadHandle);
  EXPECT_NE(Entry<QvcmpLoadCompressProc>(fresh, "qvcmp_LoadCompress")(), handle) << "handles never come back";
}

TEST_F(StandInsTest, FaxDestinationsComeBackAsLinesAndTokens) {
  HMODULE module = Load("qvfax.dll");
  auto start = Entry<StartDocFaxExProc>(module, "StartDocFaxEx");
  auto release = Entry<FreeAllocatedMemoryFaxProc>(module, "FreeAllocatedMemory_Fax");
  // The buffer is declared in 16-bit units, while the library fills it with single-byte text,
  // which is why it is read back through a char pointer.
  std::vector<char16_t> text(kFaxTextBufferBytes / 2);
  BYTE record[kFaxSendInfoSize] = {};

  EXPECT_EQ(start(0, nullptr, text.data(), 0x24, nullptr, record), 0) << "no knob: the user cancels";
  machine().SetKnob("standin.qvfax.send", "Ann:123;Bob:456");
  ASSERT_EQ(start(0, nullptr, text.data(), 0x24, nullptr, record), 1);
  // Each destination gives two lines, the number first and then the name, in the order of the
  // knob.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data())),
            "@PJL SET JOBATTR=\"@DESE=123\"\n@PJL SET JOBATTR=\"@DENA=Ann\"\n"
            "@PJL SET JOBATTR=\"@DESE=456\"\n@PJL SET JOBATTR=\"@DENA=Bob\"\n");
  // The record stores a 32-bit token where a pointer would go; PointerOf turns it into the address
  // of the names.
  std::uint32_t list = TokenAt(record, kFaxSendInfoList);
  auto* names = static_cast<const char16_t*>(qv::PointerOf(list));
  ASSERT_NE(names, nullptr);
  // The names lie one after the other, each with its terminator: Ann takes units 0 to 3 and Bob 4
  // to 7. The extra zero at unit 8 closes the list.
  EXPECT_EQ(std::u16string(names), u"Ann");
  EXPECT_EQ(std::u16string(names + 4), u"Bob");
  EXPECT_EQ(names[8], u'\0');
  EXPECT_EQ(TokenAt(record, kFaxSendInfoTexts), 0u) << "texts the library leaves null";

  // Releasing retires the token, so it no longer resolves. The second release below is refused for
  // the same record.
  EXPECT_EQ(release(record), 1);
  EXPECT_EQ(qv::PointerOf(list), nullptr);
  EXPECT_EQ(release(record), 0) << "a second free";
  BYTE forged[kFaxSendInfoSize] = {};
  // This token is a real one that resolves, so the library must check that it gave the token out
  // itself and not merely that it leads somewhere.
  std::uint32_t foreign = qv::TokenOf(record);
  std::memcpy(forged + kFaxSendInfoList, &foreign, 4);
  EXPECT_EQ(release(forged), 0) << "a token the library did not give";
  EXPECT_EQ(release(nullptr), 0);

  // The three texts lack a colon, a number and a name. In the second, one bad destination refuses
  // the whole list although Bob is well formed.
  for (const char* bad : {"Ann", "Ann:;Bob:4", ":5"}) {
    machine().SetKnob("standin.qvfax.send", bad);
    EXPECT_EQ(start(0, nullptr, text.data(), 0x24, nullptr, record), kFaxFailed) << bad;
    EXPECT_NE(LastArguments("StartDocFaxEx").find("standin.qvfax.send"), std::string::npos) << bad;
  }
  EXPECT_EQ(start(0, nullptr, nullptr, 0x24, nullptr, record), kFaxFailed);

  // Each refusal says what is wrong with the destinations.
  const std::pair<std::string, std::string> refused[] = {
      {"Ann:123;\xe7\x94\xa8:456", "\"\xe7\x94\xa8:456\" has no form in the system code page"},
      {"Ann:" + std::string(kFaxTextBufferBytes, '1'), "do not fit the job's text"},
  };
  for (const auto& [knob, reason] : refused) {
    machine().SetKnob("standin.qvfax.send", knob);
    EXPECT_EQ(start(0, nullptr, text.data(), 0x24, nullptr, record), kFaxFailed) << reason;
    EXPECT_NE(LastArguments("StartDocFaxEx").find(reason), std::string::npos) << LastArguments("StartDocFaxEx");
  }
}

TEST_F(StandInsTest, JobOwnerTextsInTheSystemCodePage) {
  HMODULE module = Load("qvdh.dll");
  auto valid = Entry<DHIsValidJobOwnerStringCodeAndLengthWProc>(module, "DHIsValidJobOwnerStringCodeAndLengthW");
  auto fromInput = Entry<DHGetQJCLStringOfJobOwnerFromInputWProc>(module, "DHGetQJCLStringOfJobOwnerFromInputW");
  auto fromUser = Entry<DHGetQJCLStringOfJobOwnerStringFromUserHostNameProc>(
      module, "DHGetQJCLStringOfJobOwnerStringFromUserHostName");
  auto address = Entry<DHGetQJCLStringOfHostAddressProc>(module, "DHGetQJCLStringOfHostAddress");

  // An owner has 1 to 32 characters, where a surrogate pair counts as one. Control characters,
  // lone surrogates and noncharacters such as U+FFFF and U+FDD0 are refused.
  const std::pair<const char16_t*, BOOL> owners[] = {
      {u"A", TRUE},
      {u"Jos\u00e9 M", TRUE},
      {u"12345678901234567890123456789012", TRUE},
      {u"123456789012345678901234567890123", FALSE},
      {u"", FALSE},
      {u"tab\there", FALSE},
      {nullptr, FALSE},
      {u"1234567890123456789012345678901\U0001F5A8", TRUE},  // 32 characters in 33 units
      {u"lone \xD800 half", FALSE},
      {u"\xFFFF", FALSE},
      {u"\xFDD0", FALSE},
      {u"del\x7F", FALSE}};
  for (auto [owner, expected] : owners)
    EXPECT_EQ(valid(5, owner), expected) << (owner ? qv::Utf16ToUtf8(owner) : "null");

  char buffer[16];
  DWORD size = sizeof buffer, length = 0;
  // The accented letter is two bytes in UTF-8 but the single byte 0xE9 here, so the length is 4.
  // It leaves out the terminator.
  ASSERT_TRUE(fromInput(5, u"Jos\u00e9", 1, 0, buffer, &size, &length));
  EXPECT_EQ(std::string(buffer), "Jos\xe9") << "code page 1252";
  EXPECT_EQ(length, 4u);
  EXPECT_FALSE(fromInput(5, u"", 1, 0, buffer, &size, &length));

  machine().SetKnob(qv::knob::kUser, "Alice");
  // The size goes in as the room available and comes back as the room needed: ten characters and a
  // terminator make 11.
  size = 5;
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_FALSE(fromUser(5, 1, 0, buffer, &size, &length));
  EXPECT_EQ(size, 11u) << "\"Alice@QVPC\" and its terminator";
  EXPECT_EQ(buffer[0], '#') << "nothing written into a short buffer";
  // This call passes the 11 left by the refused one, the usual ask-then-fetch pair; the buffer
  // itself has 16 bytes.
  ASSERT_TRUE(fromUser(5, 1, 0, buffer, &size, &length));
  EXPECT_EQ(std::string(buffer), "Alice@QVPC");
  EXPECT_FALSE(fromUser(5, 1, 0, buffer, nullptr, &length));

  // The user-and-host form keeps to the owner rule and to the code page.
  const std::pair<const char*, const char*> users[] = {
      {"12345678901234567890", "QVPC-OFFICE-123"},  // 36 characters
      {"\xe7\x94\xa8\xe6\x88\xb7", "QVPC"},         // no form in code page 1252
  };
  for (auto [user, computer] : users) {
    machine().SetKnob(qv::knob::kUser, user);
    machine().SetKnob(qv::knob::kComputer, computer);
    // An earlier refusal may have changed the size, so it is set again for each pair.
    size = sizeof buffer;
    EXPECT_FALSE(fromUser(5, 1, 0, buffer, &size, &length)) << user;
    EXPECT_NE(LastArguments("DHGetQJCLStringOfJobOwnerStringFromUserHostName").find("problem="), std::string::npos);
  }
  // The owner check looks at characters and length only; it accepted a printer symbol above.
  // Having a form in the code page is decided here, at conversion.
  EXPECT_FALSE(fromInput(5, u"\u7528\u6237", 1, 0, buffer, &size, &length)) << "no form in code page 1252";

  machine().SetKnob(qv::knob::kNetworkAddress, "10.1.2.3");
  size = sizeof buffer;
  ASSERT_TRUE(address(buffer, &size, &length));
  EXPECT_EQ(std::string(buffer), "10.1.2.3");
}

// Record A and record B of the job monitor, B reached through the token at A's byte 1184.
struct MonitorRecords {
  Bytes a = Bytes(kDorrikRecordASize), b = Bytes(kDorrikRecordBSize);
  // Both records begin with their own size in the first four bytes, and the rest stays zero until
  // a test fills it.
  MonitorRecords() {
    Put32(a, 0, kDorrikRecordASize);
    Put32(b, 0, kDorrikRecordBSize);
  }
  static void Put32(Bytes& r, std::size_t at, std::uint32_t v) { std::memcpy(r.data() + at, &v, 4); }
  // Copies no terminator and relies on the zero-filled record to supply it, so the text must be
  // shorter than its field.
  static void Text(Bytes& r, std::size_t at, std::u16string_view t) {
    std::memcpy(r.data() + at, t.data(), t.size() * 2);
  }
};

TEST_F(StandInsTest, MonitorReadsRecordBThroughItsToken) {
  HMODULE module = Load("Dorrik32.dll");
  auto init = Entry<DorrikInitProc>(module, "Dorrik_Init");
  auto client = Entry<DorrikGetClientIdWProc>(module, "Dorrik_GetClientIdW");
  auto jobId = Entry<DorrikGetJobIdWProc>(module, "Dorrik_GetJobIdW");
  auto set = Entry<DorrikSetWProc>(module, "Dorrik_SetW");
  auto send = Entry<DorrikSendProc>(module, "Dorrik_Send");
  auto uninit = Entry<DorrikUninitProc>(module, "Dorrik_Uninit");

  EXPECT_EQ(init(2), 0u);
  DWORD context = init(1);
  ASSERT_NE(context, 0u);
  EXPECT_EQ(std::u16string(client(context)), u"QVCLIENT01");
  char16_t id[65];
  // J0001 needs six units with its terminator. The refused call uses up no number, since the next
  // one still gets J0001.
  EXPECT_FALSE(jobId(context, id, 5)) << "no room for the terminator";
  ASSERT_TRUE(jobId(context, id, 65));
  EXPECT_EQ(std::u16string(id), u"J0001");
  ASSERT_TRUE(jobId(context, id, 65));
  EXPECT_EQ(std::u16string(id), u"J0002");

  MonitorRecords records;
  MonitorRecords::Text(records.a, kDorrikAPrinter, u"Office");
  MonitorRecords::Text(records.b, kDorrikBDocument, u"doc");
  EXPECT_FALSE(send(context)) << "nothing set";
  MonitorRecords::Put32(records.a, kDorrikARecordB, 0x7FFFFFF0);
  EXPECT_FALSE(set(context, records.a.data())) << "a token that does not resolve";
  // The token stands for the address of record B's bytes, so the vector must be neither resized
  // nor destroyed while the token is in use.
  std::uint32_t token = qv::TokenOf(records.b.data());
  MonitorRecords::Put32(records.a, kDorrikARecordB, token);
  ASSERT_TRUE(set(context, records.a.data()));
  std::string recorded = LastArguments("Dorrik_SetW");
  // The printer name comes from record A and the document name from record B, so finding both
  // proves that the token was followed.
  EXPECT_NE(recorded.find("printer=\"Office\""), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("document=\"doc\""), std::string::npos) << recorded;
  EXPECT_TRUE(send(context));
  EXPECT_TRUE(uninit(context));
  EXPECT_FALSE(uninit(context));
  EXPECT_EQ(client(context), nullptr);
  // The test made this token, so the test gives it back, once the last call that could follow it
  // is done.
  qv::ReleaseToken(token);

  // Loaded afresh (the document events load it per job): the numbers go on.
  ASSERT_TRUE(FreeLibrary(module));
  module = Load("Dorrik32.dll");
  // The earlier function pointers belong to the unloaded module and must not be called again, so
  // each entry is looked up anew.
  context = Entry<DorrikInitProc>(module, "Dorrik_Init")(1);
  ASSERT_NE(context, 0u);
  jobId = Entry<DorrikGetJobIdWProc>(module, "Dorrik_GetJobIdW");
  ASSERT_TRUE(jobId(context, id, 65));
  // The count outlives the library: two numbers were given before the unload, and this is the
  // third.
  EXPECT_EQ(std::u16string(id), u"J0003");
  // The knob holds the last number used, so 9999 makes the next job 10000 and the id grows from
  // five characters to six.
  machine().SetKnob("standin.dorrik.lastjob", "9999");
  EXPECT_FALSE(jobId(context, id, 6)) << "J10000 needs seven units";
  // The call refused for lack of room did not advance the counter, so the same id is still next.
  ASSERT_TRUE(jobId(context, id, 7));
  EXPECT_EQ(std::u16string(id), u"J10000");
  machine().SetKnob("standin.dorrik.lastjob", "many");
  EXPECT_FALSE(jobId(context, id, 65)) << "a counter that is no number";
}

TEST_F(StandInsTest, MarkingAddsItsLineAfterTheFirstLine) {
  HMODULE module = Load("qvkrw.dll");
  auto create = Entry<QvkrwCreateHandleProc>(module, "QVKRW_CreateHandle");
  auto count = Entry<QvkrwGetNumOfIDsProc>(module, "QVKRW_GetNumOfIDs");
  auto ids = Entry<QvkrwGetIDListProc>(module, "QVKRW_GetIDList");
  auto outputs = Entry<QvkrwGetNumOfOutputsProc>(module, "QVKRW_GetNumOfOutputs");
  auto add = Entry<QvkrwAddKRProc>(module, "QVKRW_AddKR");
  auto release = Entry<QvkrwReleaseHandleProc>(module, "QVKRW_ReleaseHandle");

  std::string profile = Put("qv/marking.ini", "[marking]\nids=8,262,5\noutputs=2\n");
  machine().SetKnob("standin.qvkrw.profile", profile);
  DWORD h = create("Office", "QV Office MFP C4500", "BRIVO", 1041);
  ASSERT_NE(h, 0u);
  ASSERT_EQ(count(h), 3);
  // The caller must put the record size, 12, into each record before asking for the list; the
  // library checks it.
  std::vector<KrwIdRecord> records(3, KrwIdRecord{12, 0, 0, 0});
  ASSERT_EQ(ids(h, records.data()), 1);
  EXPECT_EQ(records[2].id, 5);
  // One wrong size among three is enough to refuse the whole call.
  records[1].size = 8;
  EXPECT_EQ(ids(h, records.data()), 0) << "a record of the wrong size";
  EXPECT_EQ(outputs(h), 2);

  std::string source = Put("qv/job.qnt", "@PJL JOB\r\nline two\r\nline three\r\n");
  // The marking line goes in after the first line break and the remaining lines follow unchanged.
  // With a null id the line carries only the output number.
  ASSERT_EQ(add(h, source.c_str(), "C:\\qv\\out1.qnt", nullptr, 1), 1);
  EXPECT_EQ(Read("qv/out1.qnt"), "@PJL JOB\r\n@PJL COMMENT QVKRW OUTPUT=1\r\nline two\r\nline three\r\n");
  ASSERT_EQ(add(h, source.c_str(), "C:\\qv\\out2.qnt", "QVCLIENT01.J0001", 2), 1);
  EXPECT_EQ(Read("qv/out2.qnt"),
            "@PJL JOB\r\n@PJL COMMENT QVKRW OUTPUT=2 ID=QVCLIENT01.J0001\r\nline two\r\nline three\r\n");
  // The profile announces two outputs, so 1 and 2 are accepted and 3 is not.
  EXPECT_EQ(add(h, source.c_str(), "C:\\qv\\out3.qnt", nullptr, 3), 0) << "beyond the announced outputs";
  EXPECT_EQ(add(h, "C:\\qv\\missing.qnt", "C:\\qv\\out3.qnt", nullptr, 1), 0);
  std::string longId(64, 'x');
  EXPECT_EQ(add(h, source.c_str(), "C:\\qv\\out3.qnt", longId.c_str(), 1), 0) << "an id that fills its buffer";
  // The three refused calls all named this target, and none of them may leave a file behind.
  EXPECT_FALSE(std::filesystem::exists(machine().DriveC() / "qv" / "out3.qnt"));
  EXPECT_EQ(release(h), 1);
  // The answer for an unknown handle is -1, which cannot be mistaken for a count.
  EXPECT_EQ(count(h), -1) << "released";

  Put("qv/marking.ini", "[marking]\noutputs=many\n");
  // The profile is read again when a handle is created, so the rewritten file takes effect here
  // and its unusable output count refuses the handle.
  EXPECT_EQ(create("Office", "QV", "BRIVO", 0), 0u);
  EXPECT_NE(LastArguments("QVKRW_CreateHandle").find("standin.qvkrw.profile"), std::string::npos);
}

// The id records as bytes: {u32 size 12, u32 value, u16 id, 2 bytes 0}. The library writes only the
// id and reads the value the driver put at byte 4.
TEST_F(StandInsTest, MarkingIdRecordsKeepTheirLayout) {
  HMODULE module = Load("qvkrw.dll");
  auto create = Entry<QvkrwCreateHandleProc>(module, "QVKRW_CreateHandle");
  auto ids = Entry<QvkrwGetIDListProc>(module, "QVKRW_GetIDList");
  auto setDriver = Entry<QvkrwSetDriverSettingsProc>(module, "QVKRW_SetDriverSettings");
  machine().SetKnob("standin.qvkrw.profile", Put("qv/marking.ini", "[marking]\nids=8,262\n"));
  DWORD h = create("Office", "QV", "BRIVO", 0);
  ASSERT_NE(h, 0u);

  // The values at byte 4 are distinct bytes, so a shift or a swap would show up in the comparison.
  Bytes bytes = {12, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 0, 0, 0, 0,  //
                 12, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0, 0, 0, 0};
  std::vector<KrwIdRecord> records(2);
  std::memcpy(records.data(), bytes.data(), bytes.size());
  ASSERT_EQ(ids(h, records.data()), 1);
  std::memcpy(bytes.data(), records.data(), bytes.size());
  // Only bytes 8 and 9 of each record change. 262 is 0x0106, stored low byte first as 0x06, 1.
  EXPECT_EQ(bytes, (Bytes{12, 0, 0, 0, 0xDD, 0xCC, 0xBB, 0xAA, 8,    0, 0, 0,  //
                          12, 0, 0, 0, 0x11, 0x22, 0x33, 0x44, 0x06, 1, 0, 0}));
  ASSERT_EQ(setDriver(h, records.data()), 1);
  // The same bytes read low byte first: DD CC BB AA is 0xAABBCCDD, or 2864434397, and 11 22 33 44
  // is 0x44332211, or 1144201745.
  EXPECT_EQ(LastArguments("QVKRW_SetDriverSettings"), "handle=" + std::to_string(h) + " 8=2864434397 262=1144201745");
}

// The settings dialog hands back the block the handler passed, cut or padded to the library's size
// (null and 0 when the printer's block was never set).
TEST_F(StandInsTest, MarkingDialogAnswersWithTheStoredBlock) {
  HMODULE module = Load("qvkrw.dll");
  auto create = Entry<QvkrwCreateHandleProc>(module, "QVKRW_CreateHandle");
  auto setSettings = Entry<QvkrwSetKRWSettingsProc>(module, "QVKRW_SetKRWSettings");
  auto sizeOf = Entry<QvkrwGetSizeOfSettingsProc>(module, "QVKRW_GetSizeOfSettings");
  auto display = Entry<QvkrwDisplayUIProc>(module, "QVKRW_DisplayUI");
  struct Case {
    const char* profile;
    std::string block;
    Bytes expected;
  };
  // Without a size line the settings take 16 bytes. ABC is padded with 13 zeros, a size of 4 cuts
  // eight letters to four, and a size of 0 drops the block altogether.
  const Case cases[] = {
      {"[marking]\n", "", Bytes(16, 0)},
      {"[marking]\n", "ABC", {'A', 'B', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"[marking]\nsize=4\n", "ABCDEFGH", {'A', 'B', 'C', 'D'}},
      {"[marking]\nsize=0\n", "", {}},
      {"[marking]\nsize=0\n", "ABC", {}},
  };
  for (const auto& c : cases) {
    machine().SetKnob("standin.qvkrw.profile", Put("qv/marking.ini", c.profile));
    DWORD h = create("Office", "QV", "BRIVO", 0);
    ASSERT_NE(h, 0u) << c.profile;
    const BYTE* block = c.block.empty() ? nullptr : reinterpret_cast<const BYTE*>(c.block.data());
    ASSERT_EQ(setSettings(h, block, static_cast<DWORD>(c.block.size()), nullptr, 0), 1);
    INT size = sizeOf(h);
    ASSERT_EQ(size, static_cast<INT>(c.expected.size())) << c.profile;
    // The filler is not zero, so the padding seen afterwards must have been written by the
    // library.
    Bytes buffer(c.expected.size(), 0xEE);
    // Starting from 7 shows that the 1 expected below was really written.
    DWORD on = 7;
    EXPECT_EQ(display(h, nullptr, buffer.empty() ? nullptr : buffer.data(), static_cast<DWORD>(size), &on), 1)
        << c.profile << c.block;
    EXPECT_EQ(buffer, c.expected) << c.profile << c.block;
    EXPECT_EQ(on, 1u);
  }
  // The knob still names the profile of the last case, whose settings size is 0.
  DWORD h = create("Office", "QV", "BRIVO", 0);
  BYTE small[2];
  DWORD on = 0;
  EXPECT_EQ(display(h, nullptr, small, 2, &on), 1) << "size=0: any buffer holds nothing";
  machine().ClearKnob("standin.qvkrw.profile");
  // With no profile set the settings are longer than two bytes, so the buffer accepted a moment
  // ago is now refused.
  h = create("Office", "QV", "BRIVO", 0);
  EXPECT_EQ(display(h, nullptr, small, 2, &on), -1) << "shorter than the settings";
  EXPECT_EQ(display(h, nullptr, nullptr, 16, &on), -1);
  BYTE buffer[16];
  EXPECT_EQ(display(h, nullptr, buffer, 16, nullptr), -1);
  EXPECT_EQ(display(h + 4, nullptr, buffer, 16, &on), -1) << "unknown handle";
}

}  // namespace
