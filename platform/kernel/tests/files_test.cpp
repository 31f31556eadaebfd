#include "platform/kernel/files.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/kernel/find_file.h"
#include "platform/kernel/profile.h"
#include "platform/kernel/tests/drive_c_test_support.h"
#include "platform/testing/machine_fixture.h"

namespace {

class FilesTest : public qv::test::DriveCTest {
 protected:
  static HANDLE Open(const char16_t* path, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0) {
    return CreateFileW(path, access, share, nullptr, disposition, flags ? flags : FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  static std::string ReadAll(HANDLE h) {
    char buffer[256];
    DWORD n = 0;
    SetFilePointer(h, 0, nullptr, FILE_BEGIN);
    EXPECT_TRUE(ReadFile(h, buffer, sizeof(buffer), &n, nullptr));
    return std::string(buffer, n);
  }
};

constexpr const char16_t* kFile = u"C:\\Work\\data.bin";

TEST_F(FilesTest, DispositionsCreateTruncateOrRefuse) {
  struct Case {
    DWORD disposition;
    bool exists;
    bool opens;
    DWORD error;  // last error after the call
    std::string content;
  } cases[] = {
      {CREATE_NEW, false, true, ERROR_SUCCESS, ""},
      {CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
      {CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
      {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<none>"},
      {OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
      {OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
      {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
      {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, "<none>"},
      {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
  };
  std::filesystem::create_directories(Host("Work"));
  for (const auto& c : cases) {
    std::filesystem::remove(Host("Work/data.bin"));
    if (c.exists) Put("Work/data.bin", "old");
    SetLastError(12345);
    HANDLE h = Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
    EXPECT_EQ(GetLastError(), c.error) << c.disposition << " " << c.exists;
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.disposition << " " << c.exists;
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    std::string content = std::filesystem::exists(Host("Work/data.bin")) ? Bytes("Work/data.bin") : "<none>";
    EXPECT_EQ(content, c.content) << c.disposition << " " << c.exists;
  }
  // A missing folder is told apart from a missing file.
  EXPECT_EQ(Open(u"C:\\NoFolder\\x.bin", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Open(u"C:\\NoFolder\\x.bin", GENERIC_WRITE, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(Open(u"C:\\Work", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(qv::OpenHandleCount(), 0u);
}

TEST_F(FilesTest, SecondOpenMustBeSharedByTheFirstAndShareWhatTheFirstUses) {
  struct Case {
    DWORD access1, share1, access2, share2;
    bool secondOpens;
  } cases[] = {
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, FILE_SHARE_READ, false},
      {GENERIC_READ, 0, GENERIC_READ, FILE_SHARE_READ, false},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_READ, true},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_WRITE, false},  // must share read
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},                      // must share write
      {GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_WRITE, FILE_SHARE_WRITE, GENERIC_WRITE, FILE_SHARE_WRITE, true},
      {0, 0, GENERIC_READ | GENERIC_WRITE, 0, true},  // an attribute-only open conflicts with nothing
      {GENERIC_READ, FILE_SHARE_READ, DELETE, FILE_SHARE_READ, false},
      {GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, DELETE, FILE_SHARE_READ, true},
      {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, true},
      {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},  // must share write
      {GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, GENERIC_READ, kShareAll, false},       // reads are refused
      {DELETE, kShareAll, GENERIC_READ, FILE_SHARE_READ, false},                             // must share delete
      {DELETE, kShareAll, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, true},
      {GENERIC_READ, kShareAll, GENERIC_WRITE, FILE_SHARE_WRITE, false},  // must share read
  };
  Put("Work/data.bin", "x");
  for (const auto& c : cases) {
    HANDLE first = Open(kFile, c.access1, c.share1, OPEN_EXISTING);
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    // Another spelling of the same file is the same file.
    HANDLE second = Open(u"c:\\WORK\\Data.Bin", c.access2, c.share2, OPEN_EXISTING);
    EXPECT_EQ(second != INVALID_HANDLE_VALUE, c.secondOpens)
        << std::hex << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
    if (second != INVALID_HANDLE_VALUE) {
      CloseHandle(second);
    } else {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    CloseHandle(first);
    // Once the first handle is closed nothing stands in the way.
    second = Open(kFile, c.access2, c.share2, OPEN_EXISTING);
    EXPECT_NE(second, INVALID_HANDLE_VALUE);
    CloseHandle(second);
  }
}

TEST_F(FilesTest, AnExistingFileIsOpenedByAnySpellingOfItsName) {
  Put("Work/Mixed.Bin", "mixed");
  Put("Work/a.txt", "lower");
  Put("Work/A.txt", "upper");
  const struct {
    const char16_t* path;
    const char* content;  // nullptr: refused with `error`
    DWORD error;
  } cases[] = {
      {u"C:\\work\\MIXED.bin", "mixed", ERROR_SUCCESS},
      {u"C:\\WORK\\A.txt", "upper", ERROR_SUCCESS},  // both spellings exist: the exact one
      {u"C:\\Work\\a.txt", "lower", ERROR_SUCCESS},
      {u"C:\\WORK\\missing.txt", nullptr, ERROR_FILE_NOT_FOUND},
      {u"C:\\WORK\\NoSub\\y.txt", nullptr, ERROR_PATH_NOT_FOUND},
      {u"C:\\Work\\Mixed.Bin\\y.txt", nullptr, ERROR_PATH_NOT_FOUND},  // through a file
  };
  for (const auto& c : cases) {
    SetLastError(12345);
    HANDLE h = Open(c.path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    if (!c.content) {
      EXPECT_EQ(h, INVALID_HANDLE_VALUE);
      EXPECT_EQ(GetLastError(), c.error) << &c - cases;
      continue;
    }
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.content;
    EXPECT_EQ(ReadAll(h), c.content);
    CloseHandle(h);
  }
  EXPECT_EQ(qv::OpenHandleCount(), 0u);
}

// The attribute functions look at the path as spelled first and match names without regard to case
// only when nothing is there; their answers and errors are those of the name by name lookup.
TEST_F(FilesTest, AttributesAreFoundByAnySpellingOfTheName) {
  Put("Work/Mixed.Bin", "mixed");
  Put("Work/a.txt", "lower");
  Put("Work/A.txt", "UPPER-CASE");  // another size, so the answer shows which file was found
  const struct {
    const char16_t* path;
    DWORD attributes;  // INVALID_FILE_ATTRIBUTES: refused with `error`
    DWORD size;
    DWORD error;
  } cases[] = {
      {u"C:\\Work\\Mixed.Bin", FILE_ATTRIBUTE_ARCHIVE, 5, ERROR_SUCCESS},
      {u"C:\\work\\MIXED.bin", FILE_ATTRIBUTE_ARCHIVE, 5, ERROR_SUCCESS},
      {u"C:\\WORK", FILE_ATTRIBUTE_DIRECTORY, 0, ERROR_SUCCESS},
      {u"C:\\Work\\A.txt", FILE_ATTRIBUTE_ARCHIVE, 10, ERROR_SUCCESS},  // both spellings exist: the exact one
      {u"C:\\WORK\\a.txt", FILE_ATTRIBUTE_ARCHIVE, 5, ERROR_SUCCESS},
      {u"C:\\Work\\missing.txt", INVALID_FILE_ATTRIBUTES, 0, ERROR_FILE_NOT_FOUND},
      {u"C:\\WORK\\missing.txt", INVALID_FILE_ATTRIBUTES, 0, ERROR_FILE_NOT_FOUND},  // its folder exists
      {u"C:\\Work\\NoSub\\y.txt", INVALID_FILE_ATTRIBUTES, 0, ERROR_PATH_NOT_FOUND},
      {u"C:\\WORK\\NoSub\\y.txt", INVALID_FILE_ATTRIBUTES, 0, ERROR_PATH_NOT_FOUND},
      {u"C:\\Work\\Mixed.Bin\\y.txt", INVALID_FILE_ATTRIBUTES, 0, ERROR_PATH_NOT_FOUND},  // through a file
  };
  for (const auto& c : cases) {
    const auto row = &c - cases;
    SetLastError(12345);
    EXPECT_EQ(GetFileAttributesW(c.path), c.attributes) << row;
    if (c.attributes == INVALID_FILE_ATTRIBUTES) {
      EXPECT_EQ(GetLastError(), c.error) << row;
    }

    SetLastError(12345);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    const bool found = GetFileAttributesExW(c.path, GetFileExInfoStandard, &data);
    EXPECT_EQ(found, c.attributes != INVALID_FILE_ATTRIBUTES) << row;
    if (!found) {
      EXPECT_EQ(GetLastError(), c.error) << row;
      continue;
    }
    EXPECT_EQ(data.dwFileAttributes, c.attributes) << row;
    EXPECT_EQ(data.nFileSizeLow, c.size) << row;
    EXPECT_EQ(data.nFileSizeHigh, 0u) << row;
  }
}

TEST_F(FilesTest, OpenHandlesGuardDeletingTruncatingAndProfileAccess) {
  Put("Work/data.bin", "[S]\r\nk=v\r\n");
  HANDLE h = Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(DeleteFileW(kFile));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(Open(kFile, GENERIC_READ, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);  // would truncate
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"w", kFile));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  WCHAR value[8];
  GetPrivateProfileStringW(u"S", u"k", u"", value, 8, kFile);
  EXPECT_EQ(std::u16string(value), u"v");  // reading is shared
  CloseHandle(h);

  h = Open(kFile, GENERIC_READ, 0, OPEN_EXISTING);
  GetPrivateProfileStringW(u"S", u"k", u"none", value, 8, kFile);
  EXPECT_EQ(std::u16string(value), u"none");
  CloseHandle(h);

  h = Open(kFile, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, OPEN_EXISTING);
  EXPECT_TRUE(DeleteFileW(kFile));
  EXPECT_EQ(ReadAll(h), "[S]\r\nk=v\r\n");  // the open handle still reads
  CloseHandle(h);
  EXPECT_FALSE(DeleteFileW(kFile));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Another process of the same machine holding one open of a file: a forked child that opens it
// (at once, or when told with OpenThere, so that it inherits nothing of opens made after the fork),
// reports whether that worked, and then closes it when told or dies when killed.
class OtherProcess {
 public:
  enum When { kAtOnce, kWhenTold };
  OtherProcess(const char16_t* path, DWORD access, DWORD share, When when = kAtOnce) {
    int ready[2], command[2];
    if (::pipe(ready) != 0 || ::pipe(command) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(command[1]);
      char go = 0;
      if (when == kWhenTold && (::read(command[0], &go, 1) != 1 || go != 'o')) ::_exit(0);
      HANDLE h = CreateFileW(path, access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
      char answer = h != INVALID_HANDLE_VALUE ? 'y' : 'n';
      (void)!::write(ready[1], &answer, 1);
      char order = 0;
      if (::read(command[0], &order, 1) == 1 && order == 'c' && h != INVALID_HANDLE_VALUE) CloseHandle(h);
      (void)!::write(ready[1], &order, 1);
      ::pause();  // holds on until killed
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(command[0]);
    ready_ = ready[0];
    command_ = command[1];
    if (when == kAtOnce) Answer();
  }
  // Tells a child started kWhenTold to open the file now; whether that worked.
  bool OpenThere() {
    char order = 'o';
    (void)!::write(command_, &order, 1);
    Answer();
    return opened_;
  }
  ~OtherProcess() { Kill(); }
  bool Opened() const { return opened_; }
  // Closes the child's handle; the child lives on.
  void CloseHandleThere() {
    char order = 'c';
    (void)!::write(command_, &order, 1);
    (void)!::read(ready_, &order, 1);
  }
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    ::close(ready_);
    ::close(command_);
  }

 private:
  void Answer() {
    char answer = 0;
    opened_ = ::read(ready_, &answer, 1) == 1 && answer == 'y';
  }

  pid_t pid_ = -1;
  int ready_ = -1, command_ = -1;
  bool opened_ = false;
};

TEST_F(FilesTest, SharingHoldsAcrossProcessesUntilTheOtherClosesOrDies) {
  const std::string content = "[S]\r\nk=v\r\n";
  Put("Work/data.bin", content);
  struct Case {
    const char* name;
    DWORD theirAccess, theirShare, ourAccess, ourShare;
    bool conflicts;
    DWORD ourDisposition = OPEN_EXISTING;
  } cases[] = {
      {"a reader that shares only reading refuses a writer", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, kShareAll,
       true},
      {"two readers sharing reading", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, FILE_SHARE_READ, false},
      {"our reader must share their writing", GENERIC_WRITE, kShareAll, GENERIC_READ, FILE_SHARE_READ, true},
      {"an exclusive open refuses everything", GENERIC_READ | GENERIC_WRITE, 0, GENERIC_READ, kShareAll, true},
      {"an open for attributes takes no part", FILE_READ_ATTRIBUTES, 0, GENERIC_READ | GENERIC_WRITE, 0, false},
      {"a reader not sharing deletion refuses a deleter", GENERIC_READ, FILE_SHARE_READ, DELETE, kShareAll, true},
      {"a reader sharing deletion lets a deleter in", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, DELETE,
       kShareAll, false},
      {"a reader refuses a truncating CREATE_ALWAYS", GENERIC_READ, FILE_SHARE_READ, GENERIC_READ, kShareAll, true,
       CREATE_ALWAYS},
      {"a reader refuses TRUNCATE_EXISTING", GENERIC_READ, FILE_SHARE_READ, GENERIC_WRITE, kShareAll, true,
       TRUNCATE_EXISTING},
      {"executing reads the data", GENERIC_WRITE, FILE_SHARE_WRITE, FILE_EXECUTE, kShareAll, true},
      {"an executing open refuses a writer", FILE_EXECUTE, FILE_SHARE_READ, GENERIC_WRITE, kShareAll, true},
  };
  for (const auto& c : cases) {
    Put("Work/data.bin", content);
    OtherProcess other(kFile, c.theirAccess, c.theirShare);
    ASSERT_TRUE(other.Opened()) << c.name;
    HANDLE ours = Open(kFile, c.ourAccess, c.ourShare, c.ourDisposition);
    EXPECT_EQ(ours == INVALID_HANDLE_VALUE, c.conflicts) << c.name;
    if (ours == INVALID_HANDLE_VALUE) {
      EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION) << c.name;
      EXPECT_EQ(Bytes("Work/data.bin"), content) << c.name;  // a refused open changes nothing
    } else {
      CloseHandle(ours);
    }
    // Once their handle is closed (their process still running) nothing stands in the way.
    other.CloseHandleThere();
    ours = Open(kFile, c.ourAccess, c.ourShare, c.ourDisposition);
    EXPECT_NE(ours, INVALID_HANDLE_VALUE) << c.name;
    CloseHandle(ours);
  }
  Put("Work/data.bin", content);

  // Our open refuses theirs in the same way. Their processes start before our open, so they hold
  // no copy of it: only what the file itself carries can refuse them.
  {
    OtherProcess writer(kFile, GENERIC_WRITE, kShareAll, OtherProcess::kWhenTold);
    OtherProcess reader(kFile, GENERIC_READ, FILE_SHARE_READ, OtherProcess::kWhenTold);
    OtherProcess deleter(kFile, DELETE, kShareAll, OtherProcess::kWhenTold);
    HANDLE ours = Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(ours, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(writer.OpenThere());
    EXPECT_TRUE(reader.OpenThere());
    EXPECT_FALSE(deleter.OpenThere());
    CloseHandle(ours);
  }

  // A process that dies holding an exclusive open leaves the file free: deleting, profile writes
  // and exclusive opens work again.
  OtherProcess dying(kFile, GENERIC_READ | GENERIC_WRITE, 0);
  ASSERT_TRUE(dying.Opened());
  EXPECT_FALSE(DeleteFileW(kFile));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"w", kFile));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  dying.Kill();
  EXPECT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"w", kFile));
  HANDLE ours = Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, OPEN_EXISTING);
  ASSERT_NE(ours, INVALID_HANDLE_VALUE);
  CloseHandle(ours);
  EXPECT_TRUE(DeleteFileW(kFile));
}

// Opens racing to create the same file: every OPEN_ALWAYS and CREATE_ALWAYS open succeeds, whoever
// creates it; none reports that the file exists as a failure.
TEST_F(FilesTest, OpensRacingToCreateAllSucceed) {
  std::filesystem::create_directories(Host("Work"));
  constexpr int kThreads = 4;
  for (DWORD disposition : {OPEN_ALWAYS, CREATE_ALWAYS}) {
    int failures = 0;
    for (int round = 0; round < 200 && failures == 0; ++round) {
      std::filesystem::remove(Host("Work/data.bin"));
      std::atomic<int> waiting{kThreads};
      std::atomic<int> failed{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
          --waiting;
          while (waiting.load() > 0) {
          }
          HANDLE h = Open(kFile, GENERIC_READ | GENERIC_WRITE, kShareAll, disposition);
          if (h == INVALID_HANDLE_VALUE) ++failed;
          else CloseHandle(h);
        });
      }
      for (auto& thread : threads) thread.join();
      failures += failed;
    }
    EXPECT_EQ(failures, 0) << disposition;
  }
}

// A file replaced under an open on its way in: the open that returns holds the file the name now
// leads to, so its refusal to share reaches whoever opens that name next.
TEST_F(FilesTest, AnOpenHoldsTheFileTheNameLeadsTo) {
  Put("Work/data.bin", "[S]\r\nk=v\r\n");
  std::atomic<bool> stop{false};
  std::thread replacer([&] {
    while (!stop) WritePrivateProfileStringW(u"S", u"k", u"w", kFile);  // replaces the file whole
  });
  int unguarded = 0;
  for (int round = 0; round < 2000 && unguarded == 0; ++round) {
    HANDLE h = Open(kFile, GENERIC_READ, 0, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) continue;
    HANDLE again = Open(kFile, GENERIC_READ, kShareAll, OPEN_EXISTING);
    if (again != INVALID_HANDLE_VALUE) {
      // Only a replacement after our open returned may let this through; one before it may not.
      ++unguarded;
      CloseHandle(again);
    }
    CloseHandle(h);
  }
  stop = true;
  replacer.join();
  EXPECT_EQ(unguarded, 0);
}

TEST_F(FilesTest, ReadsWritesSeeksAndSizes) {
  std::filesystem::create_directories(Host("Work"));
  HANDLE h = Open(kFile, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
  EXPECT_EQ(n, 11u);
  EXPECT_EQ(GetFileSize(h, nullptr), 11u);

  EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
  char buffer[16] = {};
  ASSERT_TRUE(ReadFile(h, buffer, sizeof(buffer), &n, nullptr));
  EXPECT_EQ(std::string(buffer, n), "world");
  ASSERT_TRUE(ReadFile(h, buffer, sizeof(buffer), &n, nullptr));  // at the end: success, no bytes
  EXPECT_EQ(n, 0u);

  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 11u);  // the failed move left the position

  // Beyond the end: writing fills the gap with zeros.
  EXPECT_EQ(SetFilePointer(h, 13, nullptr, FILE_BEGIN), 13u);
  ASSERT_TRUE(WriteFile(h, "!", 1, &n, nullptr));
  EXPECT_EQ(ReadAll(h), std::string("hello world\0\0!", 14));

  SetFilePointer(h, 5, nullptr, FILE_BEGIN);
  ASSERT_TRUE(SetEndOfFile(h));
  LARGE_INTEGER size{};
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 5);
  EXPECT_TRUE(FlushFileBuffers(h));

  // Past 4 GiB the high part carries the rest (a sparse file on the host).
  LARGE_INTEGER far{};
  far.QuadPart = (1LL << 32) + 7;
  ASSERT_TRUE(SetFilePointerEx(h, far, nullptr, FILE_BEGIN));
  ASSERT_TRUE(SetEndOfFile(h));
  DWORD high = 0;
  EXPECT_EQ(GetFileSize(h, &high), 7u);
  EXPECT_EQ(high, 1u);
  LONG moveHigh = 0;
  EXPECT_EQ(SetFilePointer(h, 0, &moveHigh, FILE_END), 7u);
  EXPECT_EQ(moveHigh, 1);
  // Without a high part a position past 4 GiB cannot be answered: the move fails and the pointer stays.
  struct Case {
    LONGLONG from;
    LONG distance;
    DWORD method;
  } pastFourGiB[] = {{100, 0, FILE_END}, {100, -7, FILE_END}, {0xFFFFFF00LL, 0x100, FILE_CURRENT}};
  for (const auto& c : pastFourGiB) {
    LARGE_INTEGER from{};
    from.QuadPart = c.from;
    ASSERT_TRUE(SetFilePointerEx(h, from, nullptr, FILE_BEGIN));
    SetLastError(0);
    EXPECT_EQ(SetFilePointer(h, c.distance, nullptr, c.method), INVALID_SET_FILE_POINTER) << c.distance;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << c.distance;
    LARGE_INTEGER now{};
    ASSERT_TRUE(SetFilePointerEx(h, LARGE_INTEGER{}, &now, FILE_CURRENT));
    EXPECT_EQ(now.QuadPart, c.from);
  }
  ASSERT_TRUE(SetFilePointerEx(h, LARGE_INTEGER{}, nullptr, FILE_BEGIN));
  EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, nullptr, FILE_CURRENT), 0x7FFFFFFFu);
  EXPECT_EQ(SetFilePointer(h, 0x7FFFFFFF, nullptr, FILE_CURRENT), 0xFFFFFFFEu);   // past 2 GiB still fits
  EXPECT_EQ(SetFilePointer(h, -8, nullptr, FILE_END), INVALID_SET_FILE_POINTER);  // 4 GiB - 1 fits
  EXPECT_EQ(GetLastError(), NO_ERROR);
  CloseHandle(h);

  // Each handle does only what it was opened for.
  h = Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetEndOfFile(h));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
  h = Open(kFile, GENERIC_WRITE, 0, TRUNCATE_EXISTING);
  EXPECT_FALSE(ReadFile(h, buffer, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);

  // A closed handle is no handle.
  EXPECT_FALSE(ReadFile(h, buffer, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(h));
}

TEST_F(FilesTest, WriteCanPutTheLastWriteTimeBack) {
  Put("Work/data.bin", "before");
  FILETIME noted{};
  {
    FILETIME old{};
    old.dwHighDateTime = 0x01D00000;  // a day in 2014
    HANDLE h = Open(kFile, GENERIC_WRITE, 0, OPEN_EXISTING);
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &old));
    CloseHandle(h);
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(GetFileAttributesExW(kFile, GetFileExInfoStandard, &data));
    noted = data.ftLastWriteTime;
    EXPECT_EQ(noted.dwHighDateTime, old.dwHighDateTime);
    EXPECT_EQ(noted.dwLowDateTime, old.dwLowDateTime);
  }
  HANDLE h = Open(kFile, GENERIC_WRITE, 0, CREATE_ALWAYS);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "after", 5, &n, nullptr));
  FILETIME now{};
  ASSERT_TRUE(GetFileTime(h, nullptr, nullptr, &now));
  EXPECT_GT(now.dwHighDateTime, noted.dwHighDateTime);
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &noted));
  ASSERT_TRUE(WriteFile(h, "!", 1, &n, nullptr));  // later writes on this handle keep the time set
  CloseHandle(h);

  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(kFile, GetFileExInfoStandard, &data));
  EXPECT_EQ(data.ftLastWriteTime.dwHighDateTime, noted.dwHighDateTime);
  EXPECT_EQ(data.ftLastWriteTime.dwLowDateTime, noted.dwLowDateTime);
  EXPECT_EQ(data.nFileSizeLow, 6u);
  EXPECT_EQ(Bytes("Work/data.bin"), "after!");

  // Only a handle with write access may set times; the creation time cannot be moved.
  h = Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(SetFileTime(h, nullptr, nullptr, &noted));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(h);
  h = Open(kFile, GENERIC_WRITE, 0, OPEN_EXISTING);
  FILETIME created{};
  ASSERT_TRUE(GetFileTime(h, &created, nullptr, nullptr));
  EXPECT_TRUE(SetFileTime(h, &created, nullptr, nullptr));
  EXPECT_FALSE(SetFileTime(h, &noted, nullptr, nullptr));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  CloseHandle(h);
}

TEST_F(FilesTest, ReadOnlyAttributeIsHonoured) {
  Put("Work/data.bin", "keep");
  EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work"), FILE_ATTRIBUTE_DIRECTORY);
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributesW(kFile), FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);

  EXPECT_EQ(Open(kFile, GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open(kFile, GENERIC_READ, 0, OPEN_EXISTING, FILE_FLAG_DELETE_ON_CLOSE), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Open(kFile, GENERIC_READ, 0, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFileW(kFile));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE h = Open(kFile, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_EQ(ReadAll(h), "keep");
  CloseHandle(h);

  EXPECT_FALSE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_HIDDEN));
  EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
  ASSERT_TRUE(SetFileAttributesW(kFile, FILE_ATTRIBUTE_NORMAL));
  EXPECT_TRUE(DeleteFileW(kFile));

  // A file created read-only is writable through the handle that created it.
  h = Open(kFile, GENERIC_WRITE, 0, CREATE_NEW, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(WriteFile(h, "new", 3, &n, nullptr));
  CloseHandle(h);
  EXPECT_EQ(GetFileAttributesW(kFile) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(GetFileAttributesW(u"C:\\Work\\missing"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, DeleteOnCloseRemovesTheFile) {
  std::filesystem::create_directories(Host("Work"));
  HANDLE h = Open(kFile, GENERIC_WRITE, 0, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(std::filesystem::exists(Host("Work/data.bin")));
  CloseHandle(h);
  EXPECT_FALSE(std::filesystem::exists(Host("Work/data.bin")));
}

TEST_F(FilesTest, FoldersAreMadeAndRemoved) {
  EXPECT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
  EXPECT_FALSE(CreateDirectoryW(u"c:\\work", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_FALSE(CreateDirectoryW(u"C:\\Missing\\Child", nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  Put("Work/data.bin", "x");
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Work"));
  EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
  EXPECT_FALSE(RemoveDirectoryW(kFile));
  EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);
  EXPECT_FALSE(DeleteFileW(u"C:\\Work"));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_TRUE(DeleteFileW(kFile));
  EXPECT_TRUE(RemoveDirectoryW(u"C:\\WORK"));
  EXPECT_FALSE(RemoveDirectoryW(u"C:\\Work"));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(FilesTest, OverLongAndMalformedPathsFailWithAClearError) {
  static const std::u16string longPath = u"C:\\" + std::u16string(300, u'a');
  static const std::u16string longFolder = u"C:\\" + std::u16string(250, u'b');
  struct Case {
    const char* what;
    bool (*fails)();
    DWORD error;
  } cases[] = {
      {"open", [] { return Open(longPath.c_str(), GENERIC_READ, 0, OPEN_ALWAYS) == INVALID_HANDLE_VALUE; },
       ERROR_FILENAME_EXCED_RANGE},
      {"delete", [] { return !DeleteFileW(longPath.c_str()); }, ERROR_FILENAME_EXCED_RANGE},
      {"attributes", [] { return GetFileAttributesW(longPath.c_str()) == INVALID_FILE_ATTRIBUTES; },
       ERROR_FILENAME_EXCED_RANGE},
      {"attributes ex",
       [] {
         WIN32_FILE_ATTRIBUTE_DATA data;
         return !GetFileAttributesExW(longPath.c_str(), GetFileExInfoStandard, &data);
       },
       ERROR_FILENAME_EXCED_RANGE},
      {"folder", [] { return !CreateDirectoryW(longFolder.c_str(), nullptr); }, ERROR_FILENAME_EXCED_RANGE},
      {"find",
       [] {
         WIN32_FIND_DATAW find;
         return FindFirstFileW(longPath.c_str(), &find) == INVALID_HANDLE_VALUE;
       },
       ERROR_FILENAME_EXCED_RANGE},
      {"bad character", [] { return Open(u"C:\\Work\\a|b", GENERIC_WRITE, 0, CREATE_ALWAYS) == INVALID_HANDLE_VALUE; },
       ERROR_INVALID_NAME},
      {"other drive", [] { return Open(u"D:\\x", GENERIC_READ, 0, OPEN_EXISTING) == INVALID_HANDLE_VALUE; },
       ERROR_PATH_NOT_FOUND},
      {"network share",
       [] { return Open(u"\\\\srv\\share\\x", GENERIC_READ, 0, OPEN_EXISTING) == INVALID_HANDLE_VALUE; },
       ERROR_BAD_PATHNAME},
      {"overlapped",
       [] { return Open(kFile, GENERIC_READ, 0, OPEN_ALWAYS, FILE_FLAG_OVERLAPPED) == INVALID_HANDLE_VALUE; },
       ERROR_INVALID_PARAMETER},
      {"disposition", [] { return Open(kFile, GENERIC_READ, 0, 9) == INVALID_HANDLE_VALUE; }, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_TRUE(c.fails()) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
  EXPECT_EQ(qv::OpenHandleCount(), 0u);
}


// The knob names one write through each handle of the files its pattern matches; what it does not
// name is written as usual.
TEST_F(FilesTest, WriteFaultKnobFailsOrShortensTheNamedWrite) {
  struct Case {
    const char* knob;
    const char16_t* file;
    int faultyWrite;  // 0: no write fails
    DWORD takes;      // bytes the faulty write keeps
    DWORD error;
  };
  const Case cases[] = {
      {"qvp*.TMP:2", u"C:\\Work\\QVP1.tmp", 2, 0, ERROR_WRITE_FAULT},
      {"QVP?.tmp:1:3", u"C:\\Work\\qvp2.tmp", 1, 3, ERROR_DISK_FULL},
      {"*.tmp:3:0", u"C:\\Work\\a.tmp", 3, 0, ERROR_DISK_FULL},
      {"other.bin:1", u"C:\\Work\\QVP3.tmp", 0, 0, 0},
      {"Work:1", u"C:\\Work\\QVP4.tmp", 0, 0, 0},  // the folder's name is not the file's
      {"QVP5.tmp", u"C:\\Work\\QVP5.tmp", 0, 0, 0},  // no count: not a knob text
      {"QVP6.tmp:0", u"C:\\Work\\QVP6.tmp", 0, 0, 0},
      {":1", u"C:\\Work\\QVP7.tmp", 0, 0, 0},
  };
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
  for (const auto& c : cases) {
    machine().SetKnob(qv::kFaultWriteFileKnob, c.knob);
    // Each handle counts its own writes: the fault strikes both.
    for (int handle = 0; handle < 2; ++handle) {
      HANDLE h = Open(c.file, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
      ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.knob;
      std::string expected;
      for (int write = 1; write <= 3; ++write) {
        DWORD written = 99;
        SetLastError(0);
        const BOOL ok = WriteFile(h, "abcd", 4, &written, nullptr);
        const bool faulty = write == c.faultyWrite;
        EXPECT_EQ(ok, faulty ? FALSE : TRUE) << c.knob << " write " << write;
        EXPECT_EQ(written, faulty ? c.takes : 4u) << c.knob << " write " << write;
        if (faulty) {
          EXPECT_EQ(GetLastError(), c.error) << c.knob;
        }
        expected += std::string("abcd", faulty ? c.takes : 4);
      }
      EXPECT_EQ(ReadAll(h), expected) << c.knob;
      CloseHandle(h);
    }
  }
}

// The read knob names one read through each handle as the write knob names writes: it fails, or it
// hands over only the first bytes, as a file cut short does.
TEST_F(FilesTest, ReadFaultKnobFailsOrShortensTheNamedRead) {
  struct Case {
    const char* knob;
    int faultyRead;  // 0: no read fails
    BOOL ok;
    DWORD takes;
    const char* read;  // the three reads of 4 bytes
  };
  const Case cases[] = {
      {"qvp*.TMP:2", 2, FALSE, 0, "abcdefgh"},  // the failed read leaves the position
      {"QVP*.tmp:1:3", 1, TRUE, 3, "abcdefghijk"},
      {"other.bin:1", 0, TRUE, 0, "abcdefghijkl"},
  };
  ASSERT_TRUE(CreateDirectoryW(u"C:\\Work", nullptr));
  for (const auto& c : cases) {
    machine().SetKnob(qv::kFaultReadFileKnob, c.knob);
    HANDLE h = Open(u"C:\\Work\\QVP1.tmp", GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.knob;
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "abcdefghijkl", 12, &written, nullptr)) << c.knob;
    ASSERT_EQ(SetFilePointer(h, 0, nullptr, FILE_BEGIN), 0u);
    std::string read;
    for (int n = 1; n <= 3; ++n) {
      char part[4] = {};
      DWORD got = 99;
      SetLastError(0);
      const BOOL ok = ReadFile(h, part, 4, &got, nullptr);
      const bool faulty = n == c.faultyRead;
      EXPECT_EQ(ok, faulty ? c.ok : TRUE) << c.knob << " read " << n;
      EXPECT_EQ(got, faulty ? c.takes : 4u) << c.knob << " read " << n;
      if (faulty && !c.ok) {
        EXPECT_EQ(GetLastError(), ERROR_READ_FAULT) << c.knob;
      }
      read.append(part, got);
    }
    EXPECT_EQ(read, c.read) << c.knob;
    CloseHandle(h);
  }
}

}  // namespace
