/*
 * Checks the life of a print work file: it is made in the temporary folder, registered under a
 * registry key named after its path, written and read at a tracked position, then deleted along
 * with its key. The key is what lets a later clean-up find a file that was left behind. The tests
 * therefore look at three things side by side: the return values, the files on the test machine's
 * drive and the keys below the current registry base. That base is shared state, so a test that
 * needs another one sets it before it registers anything.
 */
#include "render/engine/sink/work_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/base/utf.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/files.h"
#include "platform/registry/registry.h"
#include "render/engine/sink/retry_box.h"
#include "render/engine/sink/tests/sink_fixture.h"
#include "render/engine/sink/work_file_registry.h"

namespace qv::test {
namespace {

class WorkFileTest : public SinkTest {
 protected:
  // Any failure to open the key counts as absent, not only a missing key.
  static bool KeyExists(const std::u16string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
  }
  // Builds the key from the base in force at the time of the call, so a key registered under an
  // earlier base is not found.
  static std::u16string KeyOf(const char16_t* path) { return WorkFileRegistrationKey(GetWorkFileRegistryBase(), path); }
  // The handle is closed at once, so the file exists but nobody holds it; a test that wants it
  // locked opens it again.
  static void MakeFile(const char16_t* path) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << Utf16ToUtf8(path);
    CloseHandle(file);
  }
  // C:\Work becomes the temporary folder, where work files are made.
  void UseWorkFolder() {
    ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
    machine().SetKnob("env.TMP", "C:\\Work");
  }
};

TEST_F(WorkFileTest, KeepsPositionAndSizeAndIsRegisteredWhileItExists) {
  WorkFile file;
  ASSERT_EQ(InitWorkFile(&file, false, module_), 0);
  EXPECT_FALSE(IsWorkFileOpen(&file));
  ASSERT_EQ(CreateWorkFile(&file), 0);
  // Kept as a copy, because the second CreateWorkFile puts another path into the same record.
  const std::u16string path = file.path;
  EXPECT_EQ(path.substr(path.rfind(u'\\') + 1, 3), u"QVP");
  EXPECT_TRUE(KeyExists(KeyOf(file.path)));

  EXPECT_EQ(WriteWorkFileData(&file, "0123456789", 10), 10);
  EXPECT_EQ(GetWorkFileSize(&file), 10);
  EXPECT_EQ(SeekWorkFilePos(&file, 4), 4);
  EXPECT_EQ(WriteWorkFileData(&file, "ab", 2), 2);  // overwrites: the size stays
  EXPECT_EQ(GetWorkFileSize(&file), 10);
  char read[8] = {};
  // The file now holds "0123ab6789", so six bytes from offset 2 give "23ab67" and leave the
  // position at 8.
  EXPECT_EQ(SeekWorkFilePos(&file, 2), 2);
  EXPECT_EQ(ReadWorkFileData(&file, read, 6), 6);
  EXPECT_EQ(std::string(read, 6), "23ab67");
  EXPECT_EQ(ReadWorkFileData(&file, read, 3), -1);  // only two bytes are left below the size
  // This works only because the refused read before it took nothing and left the position at 8.
  EXPECT_EQ(ReadWorkFileData(&file, read, 2), 2);
  // The size, 10, is the last position a seek may reach; 11 would leave a gap.
  EXPECT_EQ(SeekWorkFilePos(&file, 11), -1);
  EXPECT_EQ(SeekWorkFilePos(&file, -1), -1);
  EXPECT_EQ(SeekWorkFileToEnd(&file), 10);

  // A second file replaces the first, which goes with its registration.
  ASSERT_EQ(CreateWorkFile(&file), 0);
  EXPECT_NE(std::u16string(file.path), path);
  EXPECT_FALSE(MachineFile(path));
  EXPECT_FALSE(KeyExists(KeyOf(path.c_str())));
  const std::u16string second = file.path;
  EXPECT_EQ(CloseAndDeleteWorkFile(&file), 0);
  EXPECT_FALSE(MachineFile(second));
  EXPECT_FALSE(KeyExists(KeyOf(second.c_str())));
  EXPECT_FALSE(IsWorkFileOpen(&file));
  EXPECT_EQ(file.path[0], u'\0');
}

// A work file that is gone, with its folder or without, leaves nothing to delete: its registration
// goes and the close succeeds.
TEST_F(WorkFileTest, AFileThatIsGoneIsUnregistered) {
  for (const char16_t* path : {u"C:\\Windows\\QVP1.tmp", u"C:\\Gone\\QVP2.tmp"}) {
    WorkFile file;
    InitWorkFile(&file, false, module_);
    // The path goes into the record by hand, so the record names a file that was never opened.
    // copy writes no terminator: the rest of the field must already be zero, and the limit keeps
    // its last character free.
    std::u16string(path).copy(file.path, kWorkFilePathChars - 1);
    ASSERT_EQ(RegisterWorkFile(path), 0);
    EXPECT_EQ(CloseAndDeleteWorkFile(&file), 0) << Utf16ToUtf8(path);
    EXPECT_FALSE(KeyExists(KeyOf(path))) << Utf16ToUtf8(path);
  }
}

// A work file whose path is too long for a registry key is still made, and the missing registration
// is reported rather than passed over.
TEST_F(WorkFileTest, AFileThatCannotBeRegisteredIsReported) {
  // The folder has 3 + 241 = 244 characters, short enough for CreateDirectoryW. A separator and a
  // name such as QVPFFFF.tmp add 12, which makes 256: one more than the 255 characters a registry
  // key name may have, yet below MAX_PATH.
  const std::u16string folder = u"C:\\" + std::u16string(241, u'w');
  ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
  machine().SetKnob("env.TMP", Utf16ToUtf8(folder));
  WorkFile file;
  InitWorkFile(&file, false, module_);
  ASSERT_EQ(CreateWorkFile(&file), 0);
  EXPECT_GT(std::u16string(file.path).size(), 255u);
  EXPECT_TRUE(IsWorkFileOpen(&file));
  EXPECT_TRUE(ListRegisteredWorkFiles(kDefaultWorkFileRegistryBase).empty());
  std::vector<std::u16string> lines;
  for (const auto& call : user::Recorder::Calls())
    if (call.function == "OutputDebugStringW") lines.push_back(call.texts[0]);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], u"qv: the work file " + std::u16string(file.path) +
                          u" could not be registered; a later job will not delete it if this one leaves it\n");
  const std::u16string path = file.path;
  // Closing succeeds with no key to remove, although UnregisterWorkFile by itself returns -1 for a
  // missing key.
  EXPECT_EQ(CloseAndDeleteWorkFile(&file), 0);
  EXPECT_FALSE(MachineFile(path));
}

// Bad calls return -1 and change nothing: the file keeps its four bytes and the user is not asked,
// since a retry could not help.
TEST_F(WorkFileTest, RefusesBadInputWithoutTouchingTheFile) {
  WorkFile closed;
  InitWorkFile(&closed, false, module_);
  WorkFile file;
  InitWorkFile(&file, false, module_);
  ASSERT_EQ(CreateWorkFile(&file), 0);
  ASSERT_EQ(WriteWorkFileData(&file, "abcd", 4), 4);
  char buffer[4] = {};
  struct Case {
    const char* what;
    int32_t result;
  };
  // The calls run while the array is built, in the order listed. The position is 4 by then, so
  // 0x7FFFFFFF more bytes would take the size past what an int32_t can hold, though that length
  // alone still fits.
  const Case cases[] = {
      {"write to a closed file", WriteWorkFileData(&closed, "x", 1)},
      {"read from a closed file", ReadWorkFileData(&closed, buffer, 1)},
      {"seek in a closed file", SeekWorkFilePos(&closed, 0)},
      {"size of a closed file", GetWorkFileSize(&closed)},
      {"null data", WriteWorkFileData(&file, nullptr, 1)},
      {"null buffer", ReadWorkFileData(&file, nullptr, 1)},
      {"more than 2 GB", WriteWorkFileData(&file, "x", 0x80000000u)},
      {"past the size from the end", WriteWorkFileData(&file, "x", 0x7FFFFFFFu)},
      {"null record", WriteWorkFileData(nullptr, "x", 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, -1) << c.what;
  // Writing no bytes is a success with the result 0, not a refusal.
  EXPECT_EQ(WriteWorkFileData(&file, "x", 0), 0);
  EXPECT_EQ(GetWorkFileSize(&file), 4);
  EXPECT_EQ(Boxes().size(), 0u);
  EXPECT_EQ(CloseAndDeleteWorkFile(&file), 0);
}

// The user's answer to a failed write decides: OK writes the rest again where the file stands, so
// the file holds every byte once; anything else leaves the file unusable for the job.
TEST_F(WorkFileTest, AFailedWriteAsksTheUserAndOkWritesTheRestAgain) {
  struct Case {
    const char* fault;
    const char* answers;
    bool written;
    const char* content;
    bool usable;
  };
  // The number after the pattern picks the write that fails, here the second, "efghij". A further
  // number is how many bytes that write still takes: with 3, "efg" reaches the file, so Cancel
  // leaves "abcdefg" and OK goes on with "hij".
  const Case cases[] = {
      {"QVP*.tmp:2", "IDCANCEL", false, "abcd", false},
      {"QVP*.tmp:2", "0", false, "abcd", false},  // the box could not be shown
      {"QVP*.tmp:2", "IDOK", true, "abcdefghij", true},
      {"QVP*.tmp:2:3", "IDOK", true, "abcdefghij", true},  // a short write: the rest follows after OK
      {"QVP*.tmp:2:3", "IDCANCEL", false, "abcdefg", false},
  };
  for (const auto& c : cases) {
    user::Recorder::Clear();
    machine().SetKnob(kFaultWriteFileKnob, c.fault);
    user::Recorder::SetMessageBoxScript(c.answers);
    WorkFile file;
    InitWorkFile(&file, false, module_);
    ASSERT_EQ(CreateWorkFile(&file), 0);
    const std::u16string path = file.path;
    ASSERT_EQ(WriteWorkFileData(&file, "abcd", 4), 4);
    // A write that is given up returns -1 even when some of its bytes reached the file, so the
    // result does not tell how much was written.
    EXPECT_EQ(WriteWorkFileData(&file, "efghij", 6), c.written ? 6 : -1) << c.fault << " " << c.answers;
    EXPECT_EQ(IsWorkFileOpen(&file), c.usable) << c.fault << " " << c.answers;
    if (!c.usable) {
      EXPECT_EQ(WriteWorkFileData(&file, "k", 1), -1);
    }
    // The content has to be looked at before the close, which deletes the file.
    EXPECT_EQ(MachineFile(path).value_or("?"), c.content) << c.fault << " " << c.answers;
    const auto boxes = Boxes();
    // One box per case: the fault strikes once, so the write after OK goes through.
    ASSERT_EQ(boxes.size(), 1u) << c.fault << " " << c.answers;
    EXPECT_EQ(boxes[0].texts[1], u"Print Work File");
    EXPECT_NE(boxes[0].texts[0].find(u"drive C has"), std::u16string::npos) << Utf16ToUtf8(boxes[0].texts[0]);
    EXPECT_EQ(boxes[0].flags, 0x10041);
    // A file given up after Cancel can still be closed and deleted like any other.
    EXPECT_EQ(CloseAndDeleteWorkFile(&file), 0);
  }
}

TEST_F(WorkFileTest, RegistrationKeyAndTimeFollowTheDriversBase) {
  SYSTEMTIME clock{};
  clock.wYear = 2026;
  clock.wMonth = 1;
  clock.wDay = 2;
  clock.wHour = 3;
  clock.wMinute = 4;
  clock.wSecond = 5;
  // The clock is fixed before the registration, because the key's value is the time at which it
  // was made.
  SetFixedClock(clock);
  ASSERT_TRUE(SetWorkFileRegistryBase(kSampleBase));
  ASSERT_EQ(RegisterWorkFile(u"C:\\Windows\\Temp\\QVP1.tmp"), 0);
  // A backslash separates keys in the registry, so those in the file's path become slashes and the
  // whole path stays one key name. The base keeps its own.
  const std::u16string key = u"Software\\QV\\QV Office MFP C4500\\TempFile\\C:/Windows/Temp/QVP1.tmp";
  EXPECT_EQ(KeyOf(u"C:\\Windows\\Temp\\QVP1.tmp"), key);
  HKEY handle = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle), ERROR_SUCCESS);
  char16_t value[64] = {};
  DWORD type = 0, bytes = sizeof(value);
  // The null value name reads the key's default value, where the time is stored.
  ASSERT_EQ(RegQueryValueExW(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes), ERROR_SUCCESS);
  RegCloseKey(handle);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::u16string(value), u"[2026,01/02,03:04:05]");
  ASSERT_EQ(UnregisterWorkFile(u"C:\\Windows\\Temp\\QVP1.tmp"), 0);
  EXPECT_FALSE(KeyExists(key));
  EXPECT_EQ(UnregisterWorkFile(u"C:\\Windows\\Temp\\QVP1.tmp"), -1);
}

TEST_F(WorkFileTest, BaseIsReplacedOnlyByAPathThatFits) {
  // "Software\" has 9 characters, and 9 + 117 + 1 = 127, the longest base that is taken; one more
  // character is refused.
  const std::u16string fits = u"Software\\" + std::u16string(117, u'x') + u"\\";  // 127 characters
  const std::u16string tooLong = fits + u"y";
  struct Case {
    const char16_t* path;
    bool taken;
  };
  const Case cases[] = {
      {kSampleBase, true}, {nullptr, false}, {u"", false}, {tooLong.c_str(), false}, {fits.c_str(), true}};
  // Starts from the default that SinkTest::SetUp puts back. After a refused path the expected base
  // is still the last one taken, so the three refusals must leave kSampleBase in force.
  std::u16string expected = kDefaultWorkFileRegistryBase;
  for (const auto& c : cases) {
    EXPECT_EQ(SetWorkFileRegistryBase(c.path), c.taken);
    if (c.taken) expected = c.path;
    EXPECT_EQ(GetWorkFileRegistryBase(), expected);
  }
}

// The clean-up removes what is gone or could be deleted, keeps what another job holds open, and
// never deletes a file that is not a work file, whatever name a key gives: all in one pass, whatever
// the order of the keys.
TEST_F(WorkFileTest, StaleCleanupDeletesOnlyWorkFilesNoOneHolds) {
  ASSERT_TRUE(SetWorkFileRegistryBase(kSampleBase));
  UseWorkFolder();
  for (const char16_t* folder : {u"C:\\Other", u"C:\\Other\\sub"}) ASSERT_TRUE(CreateDirectoryW(folder, nullptr));
  // The kind says what the test sets up for a key. kOutside is a full path to a file that exists
  // but is not a work file, by its name or by its folder.
  enum Kind { kMissing, kLocked, kDeletable, kNotAPath, kOutside };
  // Removed and dropped both delete the key. Dropped means the name was no usable path, so no file
  // was touched on its account; kept leaves both key and file.
  enum Outcome { kRemoved, kKept, kDropped };
  struct Case {
    const char16_t* name;  // the key's name, '\\' for '/'
    Kind kind;
    const char16_t* file;  // the file made beside it, when not the name itself
    Outcome outcome;
    bool fileKept;
  };
  // Names are matched without regard to case, as qvp3.TMP shows. QVPFFFF.tmp counts as a work file
  // while QVP12345.tmp, one digit longer, does not. QVP9.tmp has a fitting name but lies in the
  // wrong folder. QVP4.tmp is removed although its folder is no work folder, because a missing
  // file leaves nothing to protect.
  const Case cases[] = {
      {u"C:\\Work\\QVP1.tmp", kMissing, nullptr, kRemoved, false},
      {u"C:\\Work\\QVP2.tmp", kLocked, nullptr, kKept, true},
      {u"c:\\work\\qvp3.TMP", kDeletable, nullptr, kRemoved, false},
      {u"C:\\Gone\\QVP4.tmp", kMissing, nullptr, kRemoved, false},
      {u"C:\\Work\\e|not a path", kNotAPath, nullptr, kDropped, false},
      {u"C:\\Work\\QVPFFFF.tmp", kLocked, nullptr, kKept, true},
      {u"C:\\Work\\QVP7.tmp", kDeletable, nullptr, kRemoved, false},
      // Names that must cost no file: relative ones (they would resolve against the current
      // folder), a way out of a work folder, a device path, and files that are not work files.
      {u"rel.txt", kNotAPath, u"C:\\rel.txt", kDropped, true},
      {u"QVP5.tmp", kNotAPath, u"C:\\QVP5.tmp", kDropped, true},
      {u"C:\\Work\\..\\QVP6.tmp", kNotAPath, u"C:\\QVP6.tmp", kDropped, true},
      {u"\\\\?\\C:\\Work\\QVP8.tmp", kNotAPath, u"C:\\Work\\QVP8.tmp", kDropped, true},
      {u"C:\\Work\\data.txt", kOutside, nullptr, kKept, true},
      {u"C:\\Work\\QVP12345.tmp", kOutside, nullptr, kKept, true},
      {u"C:\\Other\\QVP9.tmp", kOutside, nullptr, kKept, true},
      {u"C:\\Other\\sub\\QVPA.tmp", kOutside, nullptr, kKept, true},
  };
  std::vector<HANDLE> held;
  for (const auto& c : cases) {
    const char16_t* file = c.file ? c.file : c.name;
    if (c.kind == kLocked || c.kind == kDeletable || c.kind == kOutside || c.file) MakeFile(file);
    ASSERT_EQ(RegisterWorkFile(c.name), 0) << Utf16ToUtf8(c.name);
    // Share mode 0 shuts out every other open, which is how a file held by another job looks to
    // the clean-up.
    if (c.kind == kLocked)
      held.push_back(CreateFileW(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  }
  const auto listed = ListRegisteredWorkFiles(kSampleBase);
  ASSERT_EQ(listed.size(), std::size(cases));
  StaleCleanupReport report;
  EXPECT_EQ(DeleteStaleWorkFiles(kSampleBase, &report), 0);
  for (const auto& c : cases) {
    const char16_t* file = c.file ? c.file : c.name;
    EXPECT_EQ(KeyExists(KeyOf(c.name)), c.outcome == kKept) << Utf16ToUtf8(c.name);
    EXPECT_EQ(MachineFile(file).has_value(), c.fileKept) << Utf16ToUtf8(c.name);
    const auto& list = c.outcome == kKept ? report.kept : c.outcome == kRemoved ? report.removed : report.dropped;
    EXPECT_NE(std::find(list.begin(), list.end(), std::u16string(c.name)), list.end()) << Utf16ToUtf8(c.name);
  }
  // Each name was found in its expected list, so a total of 15 (6 kept, 4 removed, 5 dropped)
  // shows that none is reported twice.
  EXPECT_EQ(report.kept.size() + report.removed.size() + report.dropped.size(), std::size(cases));
  for (HANDLE h : held) CloseHandle(h);
  // Once the other job let go, the next clean-up takes those too; files that are not work files stay
  // registered until they are gone.
  EXPECT_EQ(DeleteStaleWorkFiles(kSampleBase, nullptr), 0);
  // Of the six kept keys, the two locked files are now gone and the four kOutside ones remain.
  EXPECT_EQ(ListRegisteredWorkFiles(kSampleBase).size(), 4u);
  for (const char16_t* path :
       {u"C:\\Work\\data.txt", u"C:\\Work\\QVP12345.tmp", u"C:\\Other\\QVP9.tmp", u"C:\\Other\\sub\\QVPA.tmp"})
    ASSERT_TRUE(DeleteFileW(path));
  // With their files deleted by the test, these keys count as missing and go like any other.
  EXPECT_EQ(DeleteStaleWorkFiles(kSampleBase, nullptr), 0);
  EXPECT_TRUE(ListRegisteredWorkFiles(kSampleBase).empty());
}

TEST_F(WorkFileTest, ListingTellsEachFilesState) {
  UseWorkFolder();
  SetFixedClock(*ParseClockText("2026-03-04T05:06:07"));
  for (const char16_t* path : {u"C:\\Work\\QVP1.tmp", u"C:\\Work\\QVP2.tmp", u"C:\\Work\\notes.txt"}) MakeFile(path);
  for (const char16_t* name :
       {u"C:\\Work\\QVP1.tmp", u"C:\\Work\\QVP2.tmp", u"C:\\Work\\QVP3.tmp", u"C:\\Work\\notes.txt", u"notes.txt"})
    ASSERT_EQ(RegisterWorkFile(name), 0);
  // Opening for reading alone is enough to make the file locked, since nothing is shared. The
  // handle must stay open until the listing is done.
  HANDLE held = CreateFileW(u"C:\\Work\\QVP2.tmp", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  std::vector<std::string> lines;
  for (const auto& file : ListRegisteredWorkFiles(kDefaultWorkFileRegistryBase))
    lines.push_back(Utf16ToUtf8(file.path) + " " + Utf16ToUtf8(file.registered) + " " +
                    RegisteredFileStateName(file.state));
  CloseHandle(held);
  // The order is neither that of registration nor that of character codes: "notes.txt" comes
  // before "QVP1.tmp", as in a sort that ignores case.
  EXPECT_EQ(lines, (std::vector<std::string>{"C:\\Work\\notes.txt [2026,03/04,05:06:07] not a work file",
                                             "C:\\Work\\QVP1.tmp [2026,03/04,05:06:07] present",
                                             "C:\\Work\\QVP2.tmp [2026,03/04,05:06:07] locked",
                                             "C:\\Work\\QVP3.tmp [2026,03/04,05:06:07] missing",
                                             "notes.txt [2026,03/04,05:06:07] not a full path"}));
  // Registrations made under the default base do not show under another one.
  EXPECT_TRUE(ListRegisteredWorkFiles(kSampleBase).empty());
  EXPECT_EQ(DeleteStaleWorkFiles(kSampleBase, nullptr), 0);  // nothing registered there
}

// DeleteOrRegisterWorkFile tries to delete the file and registers it only when that fails. Neither
// file was registered beforehand, so the key for held.prn comes from this call.
TEST_F(WorkFileTest, AFileThatCannotBeDeletedStaysRegistered) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
  for (const char16_t* path : {u"C:\\Work\\held.prn", u"C:\\Work\\free.prn"}) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }
  HANDLE held = CreateFileW(u"C:\\Work\\held.prn", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  // The result is -1 although the registration worked: it reports that the file is still there.
  EXPECT_EQ(DeleteOrRegisterWorkFile(u"C:\\Work\\held.prn"), -1);
  EXPECT_EQ(DeleteOrRegisterWorkFile(u"C:\\Work\\free.prn"), 0);
  CloseHandle(held);
  EXPECT_TRUE(KeyExists(KeyOf(u"C:\\Work\\held.prn")));
  EXPECT_FALSE(KeyExists(KeyOf(u"C:\\Work\\free.prn")));
  EXPECT_FALSE(MachineFile(u"C:\\Work\\free.prn"));
}

}  // namespace
}  // namespace qv::test
