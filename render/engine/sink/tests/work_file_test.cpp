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
  static bool KeyExists(const std::u16string& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
  }
  static std::u16string KeyOf(const char16_t* path) {
    return WorkFileRegistrationKey(GetWorkFileRegistryBase(), path);
  }
  // A file with a registration of its own, made outside the engine.
  static void PutRegistered(const std::u16string& path, bool makeFile) {
    if (makeFile) {
      HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE);
      CloseHandle(file);
    }
    ASSERT_EQ(RegisterWorkFile(path.c_str()), 0);
  }
};

TEST_F(WorkFileTest, KeepsPositionAndSizeAndIsRegisteredWhileItExists) {
  WorkFile file;
  ASSERT_EQ(InitWorkFile(&file, false, module_), 0);
  EXPECT_FALSE(IsWorkFileOpen(&file));
  ASSERT_EQ(CreateWorkFile(&file), 0);
  const std::u16string path = file.path;
  EXPECT_EQ(path.substr(path.rfind(u'\\') + 1, 3), u"QVP");
  EXPECT_TRUE(KeyExists(KeyOf(file.path)));

  EXPECT_EQ(WriteWorkFileData(&file, "0123456789", 10), 10);
  EXPECT_EQ(GetWorkFileSize(&file), 10);
  EXPECT_EQ(SeekWorkFilePos(&file, 4), 4);
  EXPECT_EQ(WriteWorkFileData(&file, "ab", 2), 2);  // overwrites: the size stays
  EXPECT_EQ(GetWorkFileSize(&file), 10);
  char read[8] = {};
  EXPECT_EQ(SeekWorkFilePos(&file, 2), 2);
  EXPECT_EQ(ReadWorkFileData(&file, read, 6), 6);
  EXPECT_EQ(std::string(read, 6), "23ab67");
  EXPECT_EQ(ReadWorkFileData(&file, read, 3), -1);  // only two bytes are left below the size
  EXPECT_EQ(ReadWorkFileData(&file, read, 2), 2);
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
    EXPECT_EQ(WriteWorkFileData(&file, "efghij", 6), c.written ? 6 : -1) << c.fault << " " << c.answers;
    EXPECT_EQ(IsWorkFileOpen(&file), c.usable) << c.fault << " " << c.answers;
    if (!c.usable) {
      EXPECT_EQ(WriteWorkFileData(&file, "k", 1), -1);
    }
    EXPECT_EQ(MachineFile(path).value_or("?"), c.content) << c.fault << " " << c.answers;
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u) << c.fault << " " << c.answers;
    EXPECT_EQ(boxes[0].texts[1], u"Print Work File");
    EXPECT_EQ(boxes[0].texts[0], WorkFileRetryText(module_, path.c_str()));
    EXPECT_NE(boxes[0].texts[0].find(u"drive C has"), std::u16string::npos) << Utf16ToUtf8(boxes[0].texts[0]);
    EXPECT_EQ(boxes[0].flags, 0x10041);
    EXPECT_EQ(CloseAndDeleteWorkFile(&file), 0);
  }
}

TEST_F(WorkFileTest, RetryTextNamesTheDriveOrABlank) {
  struct Case {
    bool withLibrary;
    const char16_t* path;
    const char16_t* expected;  // a part of the text
  };
  const Case cases[] = {
      {true, u"C:\\Windows\\Temp\\QVP1.tmp", u"Check that drive C has"},
      {true, u"d:\\t\\QVP1.tmp", u"Check that drive D has"},
      {true, u"\\\\server\\share\\QVP1.tmp", u"Check that drive   has"},
      {true, u"", u"Check that drive   has"},
      {false, u"e:\\QVP1.tmp", u"\nEドライブに十分な空き"},
      {false, u"QVP1.tmp", u"\n ドライブに十分な空き"},
  };
  for (const auto& c : cases) {
    const std::u16string text = WorkFileRetryText(c.withLibrary ? module_ : nullptr, c.path);
    EXPECT_NE(text.find(c.expected), std::u16string::npos) << Utf16ToUtf8(text);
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
  SetFixedClock(clock);
  ASSERT_TRUE(SetWorkFileRegistryBase(kSampleBase));
  ASSERT_EQ(RegisterWorkFile(u"C:\\Windows\\Temp\\QVP1.tmp"), 0);
  const std::u16string key = u"Software\\QV\\QV Office MFP C4500\\TempFile\\C:/Windows/Temp/QVP1.tmp";
  EXPECT_EQ(KeyOf(u"C:\\Windows\\Temp\\QVP1.tmp"), key);
  HKEY handle = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &handle), ERROR_SUCCESS);
  char16_t value[64] = {};
  DWORD type = 0, bytes = sizeof(value);
  ASSERT_EQ(RegQueryValueExW(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes), ERROR_SUCCESS);
  RegCloseKey(handle);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(std::u16string(value), u"[2026,01/02,03:04:05]");
  ASSERT_EQ(UnregisterWorkFile(u"C:\\Windows\\Temp\\QVP1.tmp"), 0);
  EXPECT_FALSE(KeyExists(key));
  EXPECT_EQ(UnregisterWorkFile(u"C:\\Windows\\Temp\\QVP1.tmp"), -1);
}

TEST_F(WorkFileTest, BaseIsReplacedOnlyByAPathThatFits) {
  const std::u16string fits = u"Software\\" + std::u16string(117, u'x') + u"\\";  // 127 characters
  const std::u16string tooLong = fits + u"y";
  struct Case {
    const char16_t* path;
    bool taken;
  };
  const Case cases[] = {{kSampleBase, true}, {nullptr, false}, {u"", false}, {tooLong.c_str(), false},
                        {fits.c_str(), true}};
  std::u16string expected = kDefaultWorkFileRegistryBase;
  for (const auto& c : cases) {
    EXPECT_EQ(SetWorkFileRegistryBase(c.path), c.taken);
    if (c.taken) expected = c.path;
    EXPECT_EQ(GetWorkFileRegistryBase(), expected);
  }
}

// The clean-up removes what is gone or could be deleted, and keeps what another job holds open or
// what names no file: all in one pass, whatever the order of the keys.
TEST_F(WorkFileTest, StaleCleanupKeepsWhatAnotherJobHolds) {
  ASSERT_TRUE(SetWorkFileRegistryBase(kSampleBase));
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
  struct Case {
    const char16_t* path;
    enum { kMissing, kLocked, kDeletable, kNotAPath } kind;
    bool keyKept;
    bool fileKept;
  };
  const Case cases[] = {
      {u"C:\\Work\\a-missing.tmp", Case::kMissing, false, false},
      {u"C:\\Work\\b-locked.tmp", Case::kLocked, true, true},
      {u"C:\\Work\\c-deletable.tmp", Case::kDeletable, false, false},
      {u"C:\\Gone\\d-folder-missing.tmp", Case::kMissing, false, false},
      {u"C:\\Work\\e|not a path", Case::kNotAPath, true, false},
      {u"C:\\Work\\f-locked.tmp", Case::kLocked, true, true},
      {u"C:\\Work\\g-deletable.tmp", Case::kDeletable, false, false},
  };
  std::vector<HANDLE> held;
  for (const auto& c : cases) {
    PutRegistered(c.path, c.kind == Case::kLocked || c.kind == Case::kDeletable);
    if (c.kind == Case::kLocked)
      held.push_back(CreateFileW(c.path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  }
  const auto listed = ListRegisteredWorkFiles(kSampleBase);
  ASSERT_EQ(listed.size(), std::size(cases));
  StaleCleanupReport report;
  EXPECT_EQ(DeleteStaleWorkFiles(kSampleBase, &report), 0);
  for (const auto& c : cases) {
    EXPECT_EQ(KeyExists(KeyOf(c.path)), c.keyKept) << Utf16ToUtf8(c.path);
    EXPECT_EQ(MachineFile(c.path).has_value(), c.fileKept) << Utf16ToUtf8(c.path);
    const auto& list = c.keyKept ? report.kept : report.removed;
    EXPECT_NE(std::find(list.begin(), list.end(), std::u16string(c.path)), list.end()) << Utf16ToUtf8(c.path);
  }
  EXPECT_EQ(report.kept.size() + report.removed.size(), std::size(cases));
  for (HANDLE h : held) CloseHandle(h);
  // Once the other job let go, the next clean-up takes them too.
  EXPECT_EQ(DeleteStaleWorkFiles(kSampleBase, nullptr), 0);
  EXPECT_EQ(ListRegisteredWorkFiles(kSampleBase).size(), 1u);  // the name that is no path stays
}

TEST_F(WorkFileTest, ListingTellsEachFilesState) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
  SetFixedClock(*ParseClockText("2026-03-04T05:06:07"));
  PutRegistered(u"C:\\Work\\present.tmp", true);
  PutRegistered(u"C:\\Work\\locked.tmp", true);
  PutRegistered(u"C:\\Work\\missing.tmp", false);
  HANDLE held = CreateFileW(u"C:\\Work\\locked.tmp", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  std::vector<std::string> lines;
  for (const auto& file : ListRegisteredWorkFiles(kDefaultWorkFileRegistryBase))
    lines.push_back(Utf16ToUtf8(file.path) + " " + Utf16ToUtf8(file.registered) + " " +
                    RegisteredFileStateName(file.state));
  CloseHandle(held);
  EXPECT_EQ(lines, (std::vector<std::string>{"C:\\Work\\locked.tmp [2026,03/04,05:06:07] locked",
                                             "C:\\Work\\missing.tmp [2026,03/04,05:06:07] missing",
                                             "C:\\Work\\present.tmp [2026,03/04,05:06:07] present"}));
  EXPECT_TRUE(ListRegisteredWorkFiles(kSampleBase).empty());
  EXPECT_EQ(DeleteStaleWorkFiles(kSampleBase, nullptr), 0);  // nothing registered there
}

TEST_F(WorkFileTest, AFileThatCannotBeDeletedStaysRegistered) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
  for (const char16_t* path : {u"C:\\Work\\held.prn", u"C:\\Work\\free.prn"}) {
    HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
  }
  HANDLE held = CreateFileW(u"C:\\Work\\held.prn", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(DeleteOrRegisterWorkFile(u"C:\\Work\\held.prn"), -1);
  EXPECT_EQ(DeleteOrRegisterWorkFile(u"C:\\Work\\free.prn"), 0);
  CloseHandle(held);
  EXPECT_TRUE(KeyExists(KeyOf(u"C:\\Work\\held.prn")));
  EXPECT_FALSE(KeyExists(KeyOf(u"C:\\Work\\free.prn")));
  EXPECT_FALSE(MachineFile(u"C:\\Work\\free.prn"));
}

}  // namespace
}  // namespace qv::test
