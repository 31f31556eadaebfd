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

std::uint32_t TokenAt(const BYTE* record, std::size_t offset) {
  std::uint32_t token = 0;
  std::memcpy(&token, record + offset, sizeof token);
  return token;
}

TEST_F(StandInsTest, CallsAreRecordedAndTheFailKnobCountsThem) {
  HMODULE module = Load("qvmmr.dll");
  auto load = Entry<QvcmpLoadCompressProc>(module, "qvcmp_LoadCompress");
  auto release = Entry<QvcmpFreeCompressProc>(module, "qvcmp_FreeCompress");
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
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[1].function, "qvcmp_LoadCompress");
  EXPECT_EQ(calls[1].result, 0);
  EXPECT_EQ(qv::Utf16ToUtf8(calls[1].texts[0]), "qvmmr.dll");
  EXPECT_EQ(calls[3].function, "qvcmp_FreeCompress");
  EXPECT_EQ(calls[3].result, 5);
  EXPECT_EQ(qv::Utf16ToUtf8(calls[3].texts[1]), "handle=" + std::to_string(first));

  machine().SetKnob("standin.qvmmr.fail", "qvcmp_FreeCompress=five");
  EXPECT_EQ(release(third), kQvcmpBadArgument) << "a knob that does not parse fails the call";
  EXPECT_NE(LastArguments("qvcmp_FreeCompress").find("standin.qvmmr.fail does not parse"), std::string::npos);
}

TEST_F(StandInsTest, LookupFaultAndReloadsKeepHandlesApart) {
  HMODULE module = Load("qvmmr.dll");
  machine().SetKnob(qv::kFaultGetProcAddressKnob, "QVMMR.DLL:qvcmp_GetBitmap");
  EXPECT_EQ(GetProcAddress(module, "qvcmp_GetBitmap"), nullptr);
  EXPECT_EQ(GetLastError(), 127u);  // ERROR_PROC_NOT_FOUND
  EXPECT_NE(GetProcAddress(module, "qvcmp_FinishBitmap"), nullptr);
  machine().ClearKnob(qv::kFaultGetProcAddressKnob);

  // Loaded twice: one library, one set of handles.
  HMODULE again = LoadLibraryW(u"C:\\qv\\qvmmr.dll");
  EXPECT_EQ(again, module);
  DWORD handle = Entry<QvcmpLoadCompressProc>(module, "qvcmp_LoadCompress")();
  EXPECT_EQ(Entry<QvcmpFinishBitmapProc>(again, "qvcmp_FinishBitmap")(handle), kQvcmpWrongState);
  // Freed while a handle is open, then loaded afresh: the old handle means nothing any more.
  ASSERT_TRUE(FreeLibrary(again));
  ASSERT_TRUE(FreeLibrary(module));
  HMODULE fresh = LoadLibraryW(u"C:\\qv\\qvmmr.dll");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Entry<QvcmpFreeCompressProc>(fresh, "qvcmp_FreeCompress")(handle), kQvcmpBadHandle);
  EXPECT_NE(Entry<QvcmpLoadCompressProc>(fresh, "qvcmp_LoadCompress")(), handle) << "handles never come back";
}

TEST_F(StandInsTest, FaxDestinationsComeBackAsLinesAndTokens) {
  HMODULE module = Load("qvfax.dll");
  auto start = Entry<StartDocFaxExProc>(module, "StartDocFaxEx");
  auto release = Entry<FreeAllocatedMemoryFaxProc>(module, "FreeAllocatedMemory_Fax");
  std::vector<char16_t> text(kFaxTextBufferBytes / 2);
  BYTE record[kFaxSendInfoSize] = {};

  EXPECT_EQ(start(0, nullptr, text.data(), 0x24, nullptr, record), 0) << "no knob: the user cancels";
  machine().SetKnob("standin.qvfax.send", "Ann:123;Bob:456");
  ASSERT_EQ(start(0, nullptr, text.data(), 0x24, nullptr, record), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.data())),
            "@PJL SET JOBATTR=\"@DESE=123\"\n@PJL SET JOBATTR=\"@DENA=Ann\"\n"
            "@PJL SET JOBATTR=\"@DESE=456\"\n@PJL SET JOBATTR=\"@DENA=Bob\"\n");
  std::uint32_t list = TokenAt(record, kFaxSendInfoList);
  auto* names = static_cast<const char16_t*>(qv::PointerOf(list));
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(std::u16string(names), u"Ann");
  EXPECT_EQ(std::u16string(names + 4), u"Bob");
  EXPECT_EQ(names[8], u'\0');
  EXPECT_EQ(TokenAt(record, kFaxSendInfoTexts), 0u) << "texts the library leaves null";

  EXPECT_EQ(release(record), 1);
  EXPECT_EQ(qv::PointerOf(list), nullptr);
  EXPECT_EQ(release(record), 0) << "a second free";
  BYTE forged[kFaxSendInfoSize] = {};
  std::uint32_t foreign = qv::TokenOf(record);
  std::memcpy(forged + kFaxSendInfoList, &foreign, 4);
  EXPECT_EQ(release(forged), 0) << "a token the library did not give";
  EXPECT_EQ(release(nullptr), 0);

  for (const char* bad : {"Ann", "Ann:;Bob:4", ":5"}) {
    machine().SetKnob("standin.qvfax.send", bad);
    EXPECT_EQ(start(0, nullptr, text.data(), 0x24, nullptr, record), kFaxFailed) << bad;
    EXPECT_NE(LastArguments("StartDocFaxEx").find("standin.qvfax.send"), std::string::npos) << bad;
  }
  EXPECT_EQ(start(0, nullptr, nullptr, 0x24, nullptr, record), kFaxFailed);
}

TEST_F(StandInsTest, JobOwnerTextsInTheSystemCodePage) {
  HMODULE module = Load("qvdh.dll");
  auto valid = Entry<DHIsValidJobOwnerStringCodeAndLengthWProc>(module, "DHIsValidJobOwnerStringCodeAndLengthW");
  auto fromInput = Entry<DHGetQJCLStringOfJobOwnerFromInputWProc>(module, "DHGetQJCLStringOfJobOwnerFromInputW");
  auto fromUser = Entry<DHGetQJCLStringOfJobOwnerStringFromUserHostNameProc>(
      module, "DHGetQJCLStringOfJobOwnerStringFromUserHostName");
  auto address = Entry<DHGetQJCLStringOfHostAddressProc>(module, "DHGetQJCLStringOfHostAddress");

  const std::pair<const char16_t*, BOOL> owners[] = {
      {u"A", TRUE}, {u"Jos\u00e9 M", TRUE}, {u"12345678901234567890123456789012", TRUE},
      {u"123456789012345678901234567890123", FALSE}, {u"", FALSE}, {u"tab\there", FALSE}, {nullptr, FALSE}};
  for (auto [owner, expected] : owners) EXPECT_EQ(valid(5, owner), expected) << (owner ? qv::Utf16ToUtf8(owner) : "null");

  char buffer[16];
  DWORD size = sizeof buffer, length = 0;
  ASSERT_TRUE(fromInput(5, u"Jos\u00e9", 1, 0, buffer, &size, &length));
  EXPECT_EQ(std::string(buffer), "Jos\xe9") << "code page 1252";
  EXPECT_EQ(length, 4u);
  EXPECT_FALSE(fromInput(5, u"", 1, 0, buffer, &size, &length));

  machine().SetKnob(qv::knob::kUser, "Alice");
  size = 5;
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_FALSE(fromUser(5, 1, 0, buffer, &size, &length));
  EXPECT_EQ(size, 11u) << "\"Alice@QVPC\" and its terminator";
  EXPECT_EQ(buffer[0], '#') << "nothing written into a short buffer";
  ASSERT_TRUE(fromUser(5, 1, 0, buffer, &size, &length));
  EXPECT_EQ(std::string(buffer), "Alice@QVPC");
  EXPECT_FALSE(fromUser(5, 1, 0, buffer, nullptr, &length));

  machine().SetKnob(qv::knob::kNetworkAddress, "10.1.2.3");
  size = sizeof buffer;
  ASSERT_TRUE(address(buffer, &size, &length));
  EXPECT_EQ(std::string(buffer), "10.1.2.3");
}

// Record A and record B of the job monitor, B reached through the token at A's byte 1184.
struct MonitorRecords {
  Bytes a = Bytes(kDorrikRecordASize), b = Bytes(kDorrikRecordBSize);
  MonitorRecords() {
    Put32(a, 0, kDorrikRecordASize);
    Put32(b, 0, kDorrikRecordBSize);
  }
  static void Put32(Bytes& r, std::size_t at, std::uint32_t v) { std::memcpy(r.data() + at, &v, 4); }
  static void Text(Bytes& r, std::size_t at, std::u16string_view t) { std::memcpy(r.data() + at, t.data(), t.size() * 2); }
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
  std::uint32_t token = qv::TokenOf(records.b.data());
  MonitorRecords::Put32(records.a, kDorrikARecordB, token);
  ASSERT_TRUE(set(context, records.a.data()));
  std::string recorded = LastArguments("Dorrik_SetW");
  EXPECT_NE(recorded.find("printer=\"Office\""), std::string::npos) << recorded;
  EXPECT_NE(recorded.find("document=\"doc\""), std::string::npos) << recorded;
  EXPECT_TRUE(send(context));
  EXPECT_TRUE(uninit(context));
  EXPECT_FALSE(uninit(context));
  EXPECT_EQ(client(context), nullptr);
  qv::ReleaseToken(token);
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
  std::vector<KrwIdRecord> records(3, KrwIdRecord{12, 0, 0, 0});
  ASSERT_EQ(ids(h, records.data()), 1);
  EXPECT_EQ(records[2].id, 5);
  records[1].size = 8;
  EXPECT_EQ(ids(h, records.data()), 0) << "a record of the wrong size";
  EXPECT_EQ(outputs(h), 2);

  std::string source = Put("qv/job.qnt", "@PJL JOB\r\nline two\r\nline three\r\n");
  ASSERT_EQ(add(h, source.c_str(), "C:\\qv\\out1.qnt", nullptr, 1), 1);
  EXPECT_EQ(Read("qv/out1.qnt"), "@PJL JOB\r\n@PJL COMMENT QVKRW OUTPUT=1\r\nline two\r\nline three\r\n");
  ASSERT_EQ(add(h, source.c_str(), "C:\\qv\\out2.qnt", "QVCLIENT01.J0001", 2), 1);
  EXPECT_EQ(Read("qv/out2.qnt"),
            "@PJL JOB\r\n@PJL COMMENT QVKRW OUTPUT=2 ID=QVCLIENT01.J0001\r\nline two\r\nline three\r\n");
  EXPECT_EQ(add(h, source.c_str(), "C:\\qv\\out3.qnt", nullptr, 3), 0) << "beyond the announced outputs";
  EXPECT_EQ(add(h, "C:\\qv\\missing.qnt", "C:\\qv\\out3.qnt", nullptr, 1), 0);
  std::string longId(64, 'x');
  EXPECT_EQ(add(h, source.c_str(), "C:\\qv\\out3.qnt", longId.c_str(), 1), 0) << "an id that fills its buffer";
  EXPECT_FALSE(std::filesystem::exists(machine().DriveC() / "qv" / "out3.qnt"));
  EXPECT_EQ(release(h), 1);
  EXPECT_EQ(count(h), -1) << "released";

  Put("qv/marking.ini", "[marking]\noutputs=many\n");
  EXPECT_EQ(create("Office", "QV", "BRIVO", 0), 0u);
  EXPECT_NE(LastArguments("QVKRW_CreateHandle").find("standin.qvkrw.profile"), std::string::npos);
}

}  // namespace
