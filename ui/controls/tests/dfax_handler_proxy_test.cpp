/*
 * Drives the fax proxy against two fax libraries and checks what it passes to them, what it takes
 * back and what it leaves in the registry and on the disk. The fixture copies a module and both
 * libraries into one folder and names that module as the place to look beside; the global
 * "*DFaxDLL:" picks the library, so a test changes it before it makes its proxy. Knobs steer the
 * answers of qvfax.dll and its calls are read from the process log, while fakefax.dll is asked
 * through exports of its own. The expected order is "SetHelpFax" first, then the phonebook key,
 * then the phonebook or the start, and after a successful Ex start one release of the record.
 */
#include "ui/controls/dfax_handler_proxy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/description/dxd/resource_handler.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/modules.h"
#include "platform/kernel/proc_faults.h"
#include "platform/machine/call_log.h"
#include "platform/registry/registry.h"
#include "platform/testing/machine_fixture.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/fax_image_type.h"
#include "ui/controls/outside/outside_library_path.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/scripted_sheet_data.h"

namespace Qvpf {
namespace {

class ScriptedResources : public IResourceHandler {
 public:
  // An id that is not in this map counts as a missing string: LoadString answers false and leaves
  // the caller's text as it was. Tests change the map to take a string away or to give another
  // one.
  std::map<UINT, std::u16string> strings;
  HMODULE GetModule(const std::u16string&, UINT, LPCWSTR) override { return nullptr; }
  void SetFolder(const std::u16string&) override {}
  bool LoadString(CDeviceDescription_PlugIn*, UINT id, std::u16string& text) override {
    auto it = strings.find(id);
    if (it == strings.end()) return false;
    text = it->second;
    return true;
  }
  bool LoadStringFromDlls(const std::u16string&, UINT, std::u16string&) override { return false; }
};

const std::u16string kKey = u"Software\\QV\\Fax\\Phonebook";
const std::u16string kShared = u"C:\\Users\\Public\\Documents\\QV Office";
// Built from kShared at start-up, which works because namespace-scope objects of one source file
// are initialised in the order they are written.
const std::u16string kFolder = kShared + u"\\Phonebook";

class DFaxHandlerProxyTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // The first two strings are the last two parts of kFolder and the third is the registry path
    // below HKEY_CURRENT_USER.
    resources_.strings = {{20836, u"QV Office"}, {26107, u"Phonebook"}, {20835, kKey}};
    data_.SetResourceHandler(&resources_);
    data_.globals["*DFaxDLL:"] = "qvfax.dll";
    // With these values and the paper Letter an Ex start gets the flags 0x2C, which the plug-in
    // test near the end relies on.
    data_.values = {{"PDLKind", "QNT"}, {"PhonebookExpansion", "False"}};
    data_.defaults["PaperSize"] = {"Letter"};
    // The plug-in's module file (any module serves) with the libraries beside it.
    const std::filesystem::path folder = machine().DriveC() / "qv";
    // The folder has to exist before the copies, and the copies before the module is loaded from
    // it.
    std::filesystem::create_directories(folder);
    const auto driver = SamplesBuildDir() / "driver";
    std::filesystem::copy_file(driver / "qvres.dll", folder / "qvui.dll");
    std::filesystem::copy_file(driver / "qvfax.dll", folder / "qvfax.dll");
    std::filesystem::copy_file(QV_FAKE_FAX, folder / "fakefax.dll");
    // DONT_RESOLVE_DLL_REFERENCES maps the file without running its entry point or loading its
    // imports. A module handle with a path in the right folder is enough here.
    own_ = LoadLibraryExW(u"C:\\qv\\qvui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    // A failed assertion ends SetUp, but the test framework still runs TearDown, which therefore
    // checks own_ before freeing it.
    ASSERT_NE(own_, nullptr);
    SetOutsideLibraryModule(own_);
  }
  void TearDown() override {
    // The registered handle is cleared first, so that it does not outlive the module it names.
    SetOutsideLibraryModule(nullptr);
    if (own_) FreeLibrary(own_);
    MachineTest::TearDown();
  }

  // The fax library's calls since the last look, as "ENTRY ARGUMENTS" lines.
  std::vector<std::string> TakeCalls() {
    std::vector<std::string> out;
    // The log holds the calls of other libraries too. The first text of an entry is the library's
    // name and the second its arguments, which are read only after the name has matched.
    for (const auto& call : qv::ProcessLoggedCalls())
      if (!call.texts.empty() && qv::Utf16ToUtf8(call.texts[0]) == "qvfax.dll")
        out.push_back(call.function + " " + qv::Utf16ToUtf8(call.texts[1]));
    // Clearing the log is what makes the next look start from here. It also drops the entries that
    // were filtered out.
    qv::ClearLoggedCalls();
    return out;
  }
  // The flags the last call of `entry` got.
  static std::string FlagsOf(const std::vector<std::string>& calls, const std::string& entry) {
    // The search runs backwards, so that the most recent call of the entry wins.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
      // The space after the name matters: without it "StartDocFax" would also match a
      // "StartDocFaxEx" line.
      if (it->rfind(entry + " ", 0) != 0) continue;
      const std::size_t at = it->find(" flags=");
      if (at == std::string::npos) return "none";
      char hex[16];
      // The 7 skips " flags=". The number is read as decimal and written as upper-case
      // hexadecimal, so " flags=44" comes back as "0x2C".
      std::snprintf(hex, sizeof hex, "0x%lX", std::stoul(it->substr(at + 7)));
      return hex;
    }
    // This differs from "none", which means that the entry was called but its line carried no
    // flags.
    return "not called";
  }
  static std::u16string StoredFolder() {
    HKEY key = nullptr;
    // The two failure texts tell a key that was not created from one without a default value.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return u"no key";
    char16_t value[300] = {};
    // One character is held back from the size given to the registry, so the zeroed buffer still
    // ends in a NUL if the stored text has none.
    DWORD size = sizeof value - sizeof(char16_t);
    // The null value name reads the key's default value, where the folder is stored.
    const LSTATUS status = RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? std::u16string(value) : u"no value";
  }

  ScriptedResources resources_;
  test::CScriptedSheetData data_;
  HMODULE own_ = nullptr;
};

// The rows differ in a way that shows each part. PS adds 0x10 and an expanded phonebook 0x02 to
// both starts; the Ex start adds 0x04, and 0x08 more when the default paper is Letter. For PS,
// True, Letter that is 0x20 + 0x10 + 0x02 = 0x32, and 0x32 + 0x04 + 0x08 = 0x3E.
TEST_F(DFaxHandlerProxyTest, StartFlagsFollowTheLanguageThePhonebookAndTheDefaultPaper) {
  struct Case {
    const char* pdl;
    const char* expansion;
    const char* paper;
    const char* plain;
    const char* ex;
  };
  const Case cases[] = {
      {"PCL", "False", "Letter", "0x20", "0x2C"},
      {"PS", "True", "Letter", "0x32", "0x3E"},
      {"PS", "False", "A4", "0x30", "0x34"},
  };
  // A cancelled send still reaches the library with its flags, so the flags can be checked without
  // a job.
  machine().SetKnob("standin.qvfax.send", "cancel");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdl + std::string(" ") + c.expansion + " " + c.paper);
    data_.values = {{"PDLKind", c.pdl}, {"PhonebookExpansion", c.expansion}};
    data_.defaults["PaperSize"] = {c.paper};
    CDFaxHandlerProxy proxy(nullptr, &data_);
    std::string text = "kept";
    bool cancelled = false;
    // The result 0 alone does not tell a cancel from a library that is not there; the cancelled
    // flag does.
    EXPECT_EQ(proxy.StartDocFax(nullptr, text, cancelled), 0);
    EXPECT_TRUE(cancelled);
    CFaxSendInfo info;
    // The flag is reset so that the second start has to set it itself.
    cancelled = false;
    EXPECT_EQ(proxy.StartDocFaxEx(nullptr, text, info, cancelled), 0);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(info.GetSize(), 0u);
    // One look takes the calls of both starts and empties the log for the next case.
    const auto calls = TakeCalls();
    EXPECT_EQ(FlagsOf(calls, "StartDocFax"), c.plain);
    EXPECT_EQ(FlagsOf(calls, "StartDocFaxEx"), c.ex);
    EXPECT_EQ(FlagsOf(calls, "FreeAllocatedMemory_Fax"), "not called") << "a cancelled start hands nothing back";
  }
}

TEST_F(DFaxHandlerProxyTest, WithoutTheLibraryOrItsHelpEntryEveryOperationAnswersZero) {
  // The steps act on the same data one after the other and nothing is put back between them, so
  // their order matters.
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"no *DFaxDLL:", [&] { data_.globals.erase("*DFaxDLL:"); }},
      {"a library that is not there", [&] { data_.globals["*DFaxDLL:"] = "nofax.dll"; }},
      // The cases before leave the description without the library: this one names it again.
      {"no \"SetHelpFax\"", [&] { data_.globals["*DFaxDLL:"] = "qvfax.dll";
                                  machine().SetKnob(qv::kFaultGetProcAddressKnob, "QVFAX.DLL:SetHelpFax"); }},
  };
  // The library is told to accept a send, so a zero below cannot come from a cancel or a refusal
  // on its side.
  machine().SetKnob("standin.qvfax.send", "Ann:123");
  for (const auto& [name, arrange] : cases) {
    SCOPED_TRACE(name);
    arrange();
    CDFaxHandlerProxy proxy(nullptr, &data_);
    std::string text;
    bool cancelled = false;
    CFaxSendInfo info;
    EXPECT_EQ(proxy.SetHelp(), 0);
    EXPECT_EQ(proxy.ShowPhonebook(nullptr), 0);
    EXPECT_EQ(proxy.StartDocFax(nullptr, text, cancelled), 0);
    EXPECT_EQ(proxy.StartDocFaxEx(nullptr, text, info, cancelled), 0);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(text, "");
    EXPECT_EQ(info.GetSize(), 0u);
    // With its help entry missing the library is not used at all, although its other entries are
    // there.
    EXPECT_EQ(TakeCalls(), std::vector<std::string>{});
    EXPECT_EQ(StoredFolder(), u"no key") << "nothing written";
  }
}

TEST_F(DFaxHandlerProxyTest, PhonebookKeyNamesTheFolderOnlyWhenTheFolderCanBeMade) {
  // Missing, the folder is made with its parents.
  {
    CDFaxHandlerProxy proxy(nullptr, &data_);
    std::u16string folder;
    // This call makes no entry in the fax library's log: the exact list expected after
    // ShowPhonebook further down would show one.
    EXPECT_EQ(proxy.BuildPhonebookKey(folder), kKey);
    EXPECT_EQ(folder, kFolder);
    EXPECT_NE(GetFileAttributesW(kFolder.c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_EQ(StoredFolder(), kFolder);
  }
  // The key goes while the folder stays, so the value read in the next block must have been
  // written by ShowPhonebook.
  ASSERT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, u"Software\\QV"), ERROR_SUCCESS);

  // There already: the key is written and handed over.
  {
    CDFaxHandlerProxy proxy(nullptr, &data_);
    EXPECT_EQ(proxy.ShowPhonebook(nullptr), 1);
    EXPECT_EQ(StoredFolder(), kFolder);
    // The help entry comes before the phonebook, and the key is passed as its path below
    // HKEY_CURRENT_USER, without the root.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetHelpFax help=\"\"",
                                                     "uiPhonebook owner=null key=\"Software\\QV\\Fax\\Phonebook\""}));
  }
  ASSERT_EQ(SHDeleteKeyW(HKEY_CURRENT_USER, u"Software\\QV"), ERROR_SUCCESS);
  // RemoveDirectoryW takes only an empty folder, so the inner one has to go first.
  ASSERT_TRUE(RemoveDirectoryW(kFolder.c_str()));
  ASSERT_TRUE(RemoveDirectoryW(kShared.c_str()));

  // A file where the shared folder belongs: the phonebook folder cannot be made below it.
  HANDLE file = CreateFileW(kShared.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Closing the handle leaves the file on the disk, where it keeps the name of the shared folder
  // taken.
  CloseHandle(file);
  machine().SetKnob("standin.qvfax.send", "Ann:123");
  CDFaxHandlerProxy proxy(nullptr, &data_);
  // The old content shows that a failure empties the folder text instead of leaving it alone.
  std::u16string folder = u"stale";
  EXPECT_EQ(proxy.BuildPhonebookKey(folder), u"");
  EXPECT_EQ(folder, u"");
  EXPECT_EQ(proxy.ShowPhonebook(nullptr), 0);
  std::string text;
  bool cancelled = false;
  CFaxSendInfo info;
  EXPECT_EQ(proxy.StartDocFaxEx(nullptr, text, info, cancelled), 0);
  EXPECT_EQ(StoredFolder(), u"no key");
  // There is one line from ShowPhonebook and one from StartDocFaxEx. Both call the help entry
  // first and stop when the key comes back empty.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetHelpFax help=\"\"", "SetHelpFax help=\"\""}))
      << "neither the phonebook nor the start is called";
}

TEST_F(DFaxHandlerProxyTest, StartedJobHandsOverItsLinesAndItsDestinations) {
  // The knob lists the receivers as name:number pairs. Each pair becomes two job lines, the number
  // before the name.
  machine().SetKnob("standin.qvfax.send", "Ann:123;Bob:456");
  CDFaxHandlerProxy proxy(nullptr, &data_);
  std::string text;
  bool cancelled = false;
  EXPECT_EQ(proxy.StartDocFax(nullptr, text, cancelled), 1);
  const std::string lines =
      "@PJL SET JOBATTR=\"@DESE=123\"\n@PJL SET JOBATTR=\"@DENA=Ann\"\n"
      "@PJL SET JOBATTR=\"@DESE=456\"\n@PJL SET JOBATTR=\"@DENA=Bob\"\n";
  EXPECT_EQ(text, lines);
  EXPECT_FALSE(cancelled);

  // Every token the library hands out during the start is released by the time it returns.
  int marker = 0;
  // Tokens are expected to count upwards, so a token taken before the start and one taken after it
  // enclose those handed out in between. With 10 before and 14 after, the tokens 11, 12 and 13
  // belong to the start. The marker's own tokens are released at once.
  const std::uint32_t before = qv::TokenOf(&marker);
  qv::ReleaseToken(before);
  CFaxSendInfo info;
  text.clear();
  EXPECT_EQ(proxy.StartDocFaxEx(nullptr, text, info, cancelled), 1);
  const std::uint32_t after = qv::TokenOf(&marker);
  qv::ReleaseToken(after);
  // Without this check the loop below could run zero times and prove nothing.
  ASSERT_GT(after, before + 1) << "the library handed out a token";
  for (std::uint32_t token = before + 1; token < after; ++token) EXPECT_EQ(qv::PointerOf(token), nullptr) << token;
  EXPECT_EQ(text, lines);
  std::vector<std::u16string> names;
  ASSERT_TRUE(info.GetList(names));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Ann", u"Bob"}));
  const auto calls = TakeCalls();
  // The log covers both starts, yet there is one release: the plain start receives no record to
  // give back.
  EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                          [](const std::string& call) { return call.starts_with("FreeAllocatedMemory_Fax "); }),
            1);

  // A failed start is no cancel and takes nothing over.
  machine().SetKnob("standin.qvfax.fail", "StartDocFaxEx=-1");
  // A new object is used because info already holds the record of the start that worked.
  CFaxSendInfo untouched;
  text = "kept";
  EXPECT_EQ(proxy.StartDocFaxEx(nullptr, text, untouched, cancelled), -1);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(untouched.GetSize(), 0u);
  // The failed start left no record behind, so there is nothing to release.
  EXPECT_EQ(FlagsOf(TakeCalls(), "FreeAllocatedMemory_Fax"), "not called");
}

// A press of the fax tool button opens the phonebook owned by the dialog the button sits on.
TEST_F(DFaxHandlerProxyTest, TheFaxToolButtonOpensThePhonebookOwnedByItsDialog) {
  // This library keeps the owner pointer it was given, so the test can compare it with the
  // dialog's handle.
  data_.globals["*DFaxDLL:"] = "fakefax.dll";
  HWND dialog = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  HWND item = CreateWindowExW(0, u"Button", u"Fax Tool", WS_CHILD | WS_VISIBLE, 4, 4, 80, 20, dialog,
                              reinterpret_cast<HMENU>(static_cast<UINT_PTR>(1303)), nullptr, nullptr);
  OEMUIPSPARAM params{};
  CSystemUIInfo context(nullptr, &params, nullptr, kDocumentSheet);
  CButton_FaxExeTool button(&context, &data_, dialog, "BTN_T012_FaxExeTool", "TAB_T012_Fax", 0);
  ASSERT_NE(button.GetFaxProxy(), nullptr);
  // The lookup below needs a loaded module. It goes through the proxy's own handle, so it reads
  // the variable that the proxy's call has set.
  ASSERT_EQ(button.GetFaxProxy()->Library().loaded, 1u);
  auto owner = reinterpret_cast<void* (*)()>(GetProcAddress(button.GetFaxProxy()->Library().module,
                                                             "FakeFaxPhonebookOwner"));
  ASSERT_NE(owner, nullptr);
  // No phonebook has been opened yet, so the owner seen afterwards can only come from the click.
  ASSERT_EQ(owner(), nullptr);
  // For WM_COMMAND the low word of wParam is the item's id and the high word the notification;
  // lParam is the item's window.
  CMsgInfo click(WM_COMMAND, MAKEWPARAM(1303, BN_CLICKED), reinterpret_cast<LPARAM>(item), dialog);
  button.OnCommand(&click);
  EXPECT_EQ(owner(), static_cast<void*>(dialog));
  DestroyWindow(dialog);
}

TEST_F(DFaxHandlerProxyTest, TextWithoutNulIsTakenToTheBufferEndAndTheRecordIsStillCopiedAndFreed) {
  data_.globals["*DFaxDLL:"] = "fakefax.dll";
  CDFaxHandlerProxy proxy(nullptr, &data_);
  ASSERT_EQ(proxy.Library().loaded, 1u);
  // The library writes 25712 bytes of 'A' with no NUL among them. The length must come from the
  // size of the buffer, since a search for the end of the text would run past it.
  const std::string whole(25712, 'A');
  std::string text;
  bool cancelled = false;
  EXPECT_EQ(proxy.StartDocFax(nullptr, text, cancelled), 1);
  EXPECT_EQ(text, whole);

  CFaxSendInfo info;
  text.clear();
  EXPECT_EQ(proxy.StartDocFaxEx(nullptr, text, info, cancelled), 1);
  EXPECT_EQ(text, whole);
  auto tokenOf = reinterpret_cast<std::uint32_t (*)(int)>(GetProcAddress(proxy.Library().module, "FakeFaxToken"));
  auto frees = reinterpret_cast<int (*)()>(GetProcAddress(proxy.Library().module, "FakeFaxFrees"));
  ASSERT_TRUE(tokenOf && frees);
  // The plain start before did not release anything, so the one release belongs to the Ex start.
  EXPECT_EQ(frees(), 1);
  for (int i = 0; i < 2; ++i) {
    ASSERT_NE(tokenOf(i), 0u);
    // The library remembers its token numbers after releasing them, which makes it possible to ask
    // whether they still lead anywhere.
    EXPECT_EQ(qv::PointerOf(tokenOf(i)), nullptr) << "the record's token " << i << " still resolves";
  }
  // The copy is the 40-byte record with its texts behind it: "Ann", "Bob" and the closing empty
  // text are 9 units or 18 bytes, and "To" with its NUL is 3 units or 6 bytes, 64 in all.
  EXPECT_EQ(info.GetSize(), 40u + 18u + 6u);
  INT number = 0;
  BYTE flag = 0;
  EXPECT_TRUE(info.GetNumber(number));
  EXPECT_EQ(number, 7);
  EXPECT_TRUE(info.GetFlag3(flag));
  EXPECT_EQ(flag, 3);
  std::vector<std::u16string> names;
  EXPECT_TRUE(info.GetList(names));
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Ann", u"Bob"}));
  std::u16string value = u"stale";
  EXPECT_TRUE(info.GetText1(value));
  EXPECT_EQ(value, u"To");
  // A null text in the record reads as an empty one and still counts as success; the value left
  // from text 1 has to be overwritten.
  EXPECT_TRUE(info.GetText3(value));
  EXPECT_EQ(value, u"");

  // A record the driver cannot copy: the job would go out without its cover-sheet data, so the
  // start answers as failed, takes no text over, and the record still goes back once.
  auto forge = reinterpret_cast<void (*)()>(GetProcAddress(proxy.Library().module, "FakeFaxForgeList"));
  ASSERT_TRUE(forge);
  // The forging stays on from here, so nothing after it in this test can expect a good record.
  forge();
  text = "kept";
  cancelled = false;
  EXPECT_EQ(proxy.StartDocFaxEx(nullptr, text, info, cancelled), -1);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(info.GetSize(), 0u) << "the earlier copy is gone with the failed one";
  EXPECT_EQ(frees(), 2);
}

// The library is handed the plug-in object of the context, and what each operation wrote is known
// to the caller: nothing when "SetHelpFax" stopped it.
TEST_F(DFaxHandlerProxyTest, StartHandsOverThePluginObjectAndKeepsWhatItWrote) {
  machine().SetKnob("standin.qvfax.send", "Ann:123");
  CPrintingUIInfo context(nullptr);
  int plugin = 0;
  // The address is all that matters: the library's log says whether a plug-in object was set.
  context.SetPluginObject(&plugin);
  CDFaxHandlerProxy proxy(&context, &data_);
  std::string text;
  bool cancelled = false;
  CFaxSendInfo info;
  ASSERT_EQ(proxy.StartDocFaxEx(nullptr, text, info, cancelled), 1);
  const auto calls = TakeCalls();
  // The three calls are the help entry, the start and the release, so the start is at index 1. The
  // assertion protects that access.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_NE(calls[1].find(" plugin=set "), std::string::npos) << calls[1];
  EXPECT_EQ(proxy.LastPhonebookKey(), kKey);
  EXPECT_EQ(proxy.LastPhonebookFolder(), kFolder);
  // The fixture's settings give 0x20 + 0x04 + 0x08, as in the first row of the flags test.
  EXPECT_EQ(proxy.LastStartFlags(), 0x2Cu);

  // The proxy still remembers the key, folder and flags of the good start. An operation stopped at
  // the help entry has to clear them, or the caller would take old values for new ones.
  machine().SetKnob("standin.qvfax.fail", "SetHelpFax=0");
  EXPECT_EQ(proxy.ShowPhonebook(nullptr), 0);
  EXPECT_EQ(proxy.LastPhonebookKey(), u"");
  EXPECT_EQ(proxy.LastPhonebookFolder(), u"");
  EXPECT_EQ(proxy.StartDocFax(nullptr, text, cancelled), 0);
  EXPECT_EQ(proxy.LastStartFlags(), 0u);
}

// The phonebook key is empty, and neither the phonebook nor a start is called, when the key's
// string is missing or the registry refuses it; the folder is made all the same.
TEST_F(DFaxHandlerProxyTest, AKeyTheRegistryRefusesLeavesThePhonebookClosed) {
  // The registry limits a key name to 255 characters, so the last path is one too long. An empty
  // optional stands for the string that is taken away.
  const std::pair<const char*, std::optional<std::u16string>> cases[] = {
      {"no string 20835", std::nullopt},
      {"a key path starting with a backslash", u"\\Software\\QV\\Fax"},
      {"a key name over 255 characters", u"Software\\" + std::u16string(256, u'k')},
  };
  machine().SetKnob("standin.qvfax.send", "Ann:123");
  for (const auto& [name, key] : cases) {
    SCOPED_TRACE(name);
    if (key) resources_.strings[20835] = *key;
    else resources_.strings.erase(20835);
    CDFaxHandlerProxy proxy(nullptr, &data_);
    std::u16string folder;
    EXPECT_EQ(proxy.BuildPhonebookKey(folder), u"");
    // The folder is still reported when the key fails, so a caller has to test the returned key
    // and not the folder.
    EXPECT_EQ(folder, kFolder);
    EXPECT_EQ(proxy.ShowPhonebook(nullptr), 0);
    std::string text;
    bool cancelled = false;
    EXPECT_EQ(proxy.StartDocFax(nullptr, text, cancelled), 0);
    // Both operations got as far as the help entry and stopped at the empty key.
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetHelpFax help=\"\"", "SetHelpFax help=\"\""}));
  }
}

// The fax tab's tool button opens the library's phone book, owned by its dialog, on a click.
TEST_F(DFaxHandlerProxyTest, TheFaxToolButtonOpensThePhonebook) {
  data_.layouts["BTN_T012_FaxExeTool"] = {8, {{"Resource", 1460}}, {}, ""};
  CButton_FaxExeTool button(nullptr, &data_, nullptr, "BTN_T012_FaxExeTool", "TAB_T012_Fax", 0);
  // This throws away whatever was logged while the button was made, so the list below holds the
  // click's calls.
  TakeCalls();
  CMsgInfo click(WM_COMMAND, MAKEWPARAM(1460, BN_CLICKED), 0, nullptr);
  button.OnCommand(&click);
  // The button was made without a dialog, so the library sees a null owner.
  EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetHelpFax help=\"\"",
                                                   "uiPhonebook owner=null key=\"Software\\QV\\Fax\\Phonebook\""}));
}

}  // namespace
}  // namespace Qvpf
