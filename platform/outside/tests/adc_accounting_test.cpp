// The auto-configuration stand-in answering from its device profile, and the accounting tool
// reached as a COM class.
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/guid.h"
#include "platform/com/com.h"
#include "platform/outside/qvacct/account_tool.h"
#include "platform/outside/qvadc/qvadc.h"
#include "platform/outside/tests/standin_fixture.h"
#include "platform/registry/registry.h"

namespace {

using namespace qv::outside;

// Loads the library anew for each test. E looks an entry up by name and gives it the type named by
// the caller, so that type must match the entry.
class AdcTest : public qv::test::StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    module_ = Load("qvadc.dll");
  }
  template <class Proc>
  Proc E(const char* name) {
    return Entry<Proc>(module_, name);
  }
  HMODULE module_ = nullptr;
};

// Sample device for the first test. A ";code=N" suffix sets the code a query answers, and tray 1
// is left out on purpose to show what a gap looks like.
constexpr const char* kProfile =
    "[device]\nreachable=yes\naddress=192.0.2.50\ncommunity=public;code=8\n"
    "[bool]\nHardDisk=1\nFinisher=0;code=8\nRamDisk=1;code=3\n"
    "[int]\nFinisherType=4\nMemorySizeInMByte=512;code=8\n"
    "[string]\nModel=QV 9000;code=17\n"
    "[trays]\n0=210000,297000,stationery,white\n2=297000,420000,customPaper(Glossy A3),custom1;code=8\n";

TEST_F(AdcTest, AnswersFromTheDeviceProfile) {
  // Set before the device is opened, because opening is what reads the profile.
  machine().SetKnob("standin.qvadc.profile", Put("qv/device.ini", kProfile));
  auto open = E<QvzadcOpenDeviceProc>("QVZADC_OpenDevice");
  auto setAttribute = E<QvzadcSetAttributeProc>("QVZADC_SetAttribute");
  auto select = E<QvzadcSelectDeviceProc>("QVZADC_SelectDevice");
  auto boolean = E<QvzadcGetValueBooleanProc>("QVZADC_GetValueBoolean");
  auto integer = E<QvzadcGetValueIntegerProc>("QVZADC_GetValueInteger");
  auto text = E<QvzadcGetValueStringProc>("QVZADC_GetValueString");
  auto trays = E<QvzadcGetNumberOfInputTrayInfoProc>("QVZADC_GetNumberOfInputTrayInfo");
  auto tray = E<QvzadcGetInputTrayInfoProc>("QVZADC_GetInputTrayInfo");
  auto close = E<QvzadcCloseDeviceProc>("QVZADC_CloseDevice");

  DWORD h = open("", "qvdevice.dll", 0);
  ASSERT_NE(h, 0u);
  // 7 is neither 0 nor 1, so a flag that was not written can be told apart.
  WORD flag = 7;
  // A handle alone is not enough: values can be read only after a device was selected.
  EXPECT_EQ(boolean(h, "HardDisk", 0, &flag), kAdcNotSelected);
  WORD mode = 1;
  EXPECT_EQ(setAttribute(h, "_QVZADC_Mode", &mode), kAdcOk);
  EXPECT_EQ(setAttribute(h, "_QVZADC_Unknown", &mode), kAdcUnknownAttribute);
  EXPECT_EQ(setAttribute(h, "_QVZADC_EWSTryAddress", "192.0.2.99"), kAdcOk);
  EXPECT_EQ(select(h, nullptr, "IP_1", "QV", "1.3.6"), kAdcNoDevice) << "not at the address tried";
  EXPECT_EQ(setAttribute(h, "_QVZADC_EWSTryAddress", "192.0.2.50"), kAdcOk);
  // The address now matches, so the null argument is the only reason left for this refusal.
  EXPECT_EQ(select(h, nullptr, nullptr, "QV", "1.3.6"), kAdcBadArgument);
  ASSERT_EQ(select(h, nullptr, "IP_1", "QV", "1.3.6"), kAdcOk);

  struct Bool {
    const char* name;
    INT code;
    WORD value;
  };
  // RamDisk holds 1 in the profile, but its code 3 keeps the value back and the flag stays 7.
  // Stacker is not in the profile at all.
  for (auto [name, code, value] : {Bool{"HardDisk", 0, 1}, Bool{"Finisher", 8, 0}, Bool{"RamDisk", 3, 7},
                                   Bool{"Stacker", kAdcUnknownAttribute, 7}}) {
    // Reset on each turn, or the 0 written for Finisher would still be there for RamDisk.
    flag = 7;
    EXPECT_EQ(boolean(h, name, 0, &flag), code) << name;
    EXPECT_EQ(flag, value) << name << ": written only with code 0 or 8";
  }
  LONG number = 0;
  EXPECT_EQ(integer(h, "MemorySizeInMByte", 0, &number), 8);
  EXPECT_EQ(number, 512);
  EXPECT_EQ(integer(h, "FinisherType", 0, nullptr), kAdcBadArgument);
  char address[kAdcAddressBytes], community[kAdcCommunityBytes];
  ASSERT_EQ(text(h, "_QVZADC_NetworkAddress", 0, address), kAdcOk);
  EXPECT_STREQ(address, "192.0.2.50");
  // Code 8 comes with a value, here as with the flags and numbers, so the text is checked too. For
  // code 17 below, only the code is.
  ASSERT_EQ(text(h, "_QVZADC_CommunityName", 0, community), 8);
  EXPECT_STREQ(community, "public");
  EXPECT_EQ(text(h, "Model", 0, address), 17);

  WORD count = 0;
  ASSERT_EQ(trays(h, &count), kAdcOk);
  ASSERT_EQ(count, 3) << "the highest index + 1";
  BYTE record[kAdcTrayRecordSize];
  // Filled with a non-zero pattern, so the zeros found for tray 1 must have been written by the
  // call.
  std::memset(record, 0x55, sizeof record);
  ASSERT_EQ(tray(h, 1, record), kAdcOk) << "an index not described is an empty tray";
  EXPECT_EQ(record[kAdcTrayWidth], 0);
  EXPECT_EQ(record[kAdcTrayMediaType], 0);
  ASSERT_EQ(tray(h, 2, record), 8);
  // The record is plain bytes with fields at fixed offsets; copying avoids reading a 32-bit number
  // through a pointer that may not be aligned.
  std::int32_t width = 0, length = 0;
  std::memcpy(&width, record + kAdcTrayWidth, 4);
  std::memcpy(&length, record + kAdcTrayLength, 4);
  EXPECT_EQ(width, 297000);
  EXPECT_EQ(length, 420000);
  EXPECT_STREQ(reinterpret_cast<char*>(record + kAdcTrayMediaType), "customPaper(Glossy A3)");
  EXPECT_STREQ(reinterpret_cast<char*>(record + kAdcTrayMediaColour), "custom1");
  // Index 3 equals the count and is the first one past the end.
  EXPECT_EQ(tray(h, 3, record), kAdcBadArgument);
  EXPECT_EQ(close(h), kAdcOk);
  EXPECT_EQ(close(h), kAdcBadHandle);
}

// Answers at the edge of their buffers, the codes of the opening and of the tray count.
TEST_F(AdcTest, BuffersFilledWithoutTheirNul) {
  // Each text is exactly as long as its field, which leaves no room for a NUL.
  const std::string address(kAdcAddressBytes, 'a'), community(kAdcCommunityBytes, 'c'), type(kAdcTrayNameBytes, 't');
  // Here `code` and `count` belong to the tray count itself: 65535, the largest WORD, is answered
  // with code 8 although one tray is described. Tray 0 has no code of its own and answers kAdcOk.
  machine().SetKnob("standin.qvadc.profile",
                    Put("qv/device.ini", "[device]\naddress=" + address + "\ncommunity=" + community +
                                             "\n[trays]\ncode=8\ncount=65535\n0=-5,0," + type + ",white\n"));
  auto open = E<QvzadcOpenDeviceProc>("QVZADC_OpenDevice");
  auto select = E<QvzadcSelectDeviceProc>("QVZADC_SelectDevice");
  auto text = E<QvzadcGetValueStringProc>("QVZADC_GetValueString");
  auto trays = E<QvzadcGetNumberOfInputTrayInfoProc>("QVZADC_GetNumberOfInputTrayInfo");
  auto tray = E<QvzadcGetInputTrayInfoProc>("QVZADC_GetInputTrayInfo");
  DWORD h = open("", "", 0);
  ASSERT_NE(h, 0u);
  ASSERT_EQ(select(h, nullptr, "IP_1", "QV", ""), kAdcOk);
  // One byte more than the field, so a NUL written past its end would replace the last 'z'.
  std::vector<char> buffer(kAdcAddressBytes + 1, 'z');
  ASSERT_EQ(text(h, "_QVZADC_NetworkAddress", 0, buffer.data()), kAdcOk);
  // Compared by length, since the text is not terminated and a C string comparison would run on.
  EXPECT_EQ(std::string(buffer.data(), kAdcAddressBytes), address);
  EXPECT_EQ(buffer[kAdcAddressBytes], 'z') << "nothing written past the buffer";
  WORD count = 0;
  ASSERT_EQ(trays(h, &count), 8);
  EXPECT_EQ(count, 65535);
  BYTE record[kAdcTrayRecordSize];
  ASSERT_EQ(tray(h, 0, record), kAdcOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record + kAdcTrayMediaType), kAdcTrayNameBytes), type);
  // The colour still begins with the 'w' of "white", so the full type name did not spill into it.
  EXPECT_EQ(record[kAdcTrayMediaColour], 'w');

  // The first handle is still open, but the profile is read again at each opening, so the new knob
  // applies.
  machine().SetKnob("standin.qvadc.profile", Put("qv/device.ini", "[device]\nopen=5\n"));
  EXPECT_EQ(open("", "", 0), 0u) << "an opening that fails gives no handle";
}

TEST_F(AdcTest, ProfilesThatDoNotParseAreNamed) {
  auto open = E<QvzadcOpenDeviceProc>("QVZADC_OpenDevice");
  auto select = E<QvzadcSelectDeviceProc>("QVZADC_SelectDevice");
  struct Case {
    const char* profile;
    const char* problem;
  };
  // Each problem is searched for as a part of the recorded arguments, so some cases give the full
  // message and others only its start or a single word.
  const Case cases[] = {
      {"HardDisk=1\n", "line 1: expected KEY=VALUE inside a [SECTION]"},
      {"[bool]\nHardDisk=yes\n", "line 2: [bool] HardDisk: expected 0 or 1"},
      {"[int]\nFinisherType=4;code=x\n", "line 2: [int] FinisherType"},
      {"[trays]\n1=1,2,a\n", "line 2: [trays] 1"},
      {"[device]\nreachable=maybe\n", "reachable"},
      {"[boolean]\nHardDisk=1\n", "line 1: [boolean]"},
  };
  for (const auto& c : cases) {
    machine().SetKnob("standin.qvadc.profile", Put("qv/device.ini", c.profile));
    DWORD h = open("", "", 0);
    // A profile with errors still yields a handle. The fault shows in the record of the opening
    // and in the selection that finds no device.
    ASSERT_NE(h, 0u) << c.profile;
    std::string recorded = LastArguments("QVZADC_OpenDevice");
    EXPECT_NE(recorded.find("standin.qvadc.profile"), std::string::npos) << recorded;
    EXPECT_NE(recorded.find(c.problem), std::string::npos) << recorded;
    EXPECT_EQ(select(h, nullptr, "IP_1", "QV", ""), kAdcNoDevice) << "a bad device does not answer";
  }
  // A missing file differs from a faulty one: no handle is given at all.
  machine().SetKnob("standin.qvadc.profile", "C:\\qv\\none.ini");
  EXPECT_EQ(open("", "", 0), 0u);
  // Well formed, but the device is declared unreachable, so opening works and selecting does not.
  machine().SetKnob("standin.qvadc.profile", Put("qv/device.ini", "[device]\nreachable=no\n"));
  DWORD h = open("", "", 0);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(select(h, nullptr, "IP_1", "QV", ""), kAdcNoDevice);
}

// Registers the accounting tool as an in-process COM server, so that the test reaches it through
// CoCreateInstance like a client.
class AccountToolTest : public qv::test::StandInTest {
 protected:
  void SetUp() override {
    StandInTest::SetUp();
    // This load's reference is given up at once; the test uses the tool through the registered
    // path, not through this module.
    FreeLibrary(Load("qvacct.dll"));
    HKEY key = nullptr;
    std::u16string path = u"SOFTWARE\\Classes\\CLSID\\" + qv::GuidToString(kAccountToolClass) + u"\\InprocServer32";
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::u16string server = u"C:\\qv\\qvacct.dll";
    // The null name writes the key's default value, where COM looks for the server's path. The
    // size is in bytes and includes the NUL: 16 characters make (16 + 1) * 2 = 34.
    ASSERT_EQ(RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(server.c_str()),
                             static_cast<DWORD>((server.size() + 1) * 2)),
              ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
  }
  void TearDown() override {
    // Undoes CoInitialize before the base fixture is torn down, the reverse of SetUp.
    CoUninitialize();
    StandInTest::TearDown();
  }
};

TEST_F(AccountToolTest, TheFourMethodsAsTheDocumentEventsUseThem) {
  IAccountTool* tool = nullptr;
  ASSERT_EQ(CoCreateInstance(kAccountToolClass, nullptr, CLSCTX_INPROC_SERVER, kAccountToolInterface,
                             reinterpret_cast<void**>(&tool)),
            S_OK);
  ASSERT_NE(tool, nullptr);
  EXPECT_EQ(tool->SetPrinterNumber(1041), S_OK);
  EXPECT_EQ(tool->Reserved(), E_NOTIMPL);
  // A list of texts, each closed by a NUL. The literal adds one more after the last, and that
  // empty text ends the list.
  const char rules[] = "CodeRange=0x20-0x7e\0ValidLength=4-12\0NullValid=True\0";
  EXPECT_EQ(tool->SetFieldRules("Password", rules), S_OK);
  EXPECT_EQ(tool->SetFieldRules("Password", nullptr), E_INVALIDARG);
  // The tool's bound, not a guard: a list must be closed by its caller.
  std::string unclosed(2000, 'x');
  EXPECT_EQ(tool->SetFieldRules("UserID", unclosed.c_str()), E_INVALIDARG) << "not closed within 1024 bytes";

  char answer[kAccountAnswerBytes];
  // S_FALSE is a success code too, so a caller that tests only for failure would take a cancelled
  // dialog for an answer.
  EXPECT_EQ(tool->Ask(nullptr, "UserID", answer), S_FALSE) << "no knob: the user cancels";
  machine().SetKnob("standin.qvacct.answer", "UserID=u;Password=p;AccountID=a");
  ASSERT_EQ(tool->Ask(nullptr, "UserID", answer), S_OK);
  // The entries take 9 + 11 + 12 bytes with their NULs and the closing NUL makes 33. The length is
  // passed explicitly because the text would otherwise end at its first NUL.
  EXPECT_EQ(std::string(answer, 33), std::string("UserID=u\0Password=p\0AccountID=a\0\0", 33));
  // A field name without '=' is not a valid answer, so the tool reports failure rather than a
  // cancel.
  machine().SetKnob("standin.qvacct.answer", "UserID");
  EXPECT_EQ(tool->Ask(nullptr, "UserID", answer), E_FAIL);
  EXPECT_EQ(tool->Ask(nullptr, "UserID", nullptr), E_INVALIDARG);
  // Zero shows that the refused calls above left no extra reference behind.
  EXPECT_EQ(tool->Release(), 0u);
}

}  // namespace
