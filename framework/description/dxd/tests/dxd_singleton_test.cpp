/*
 * Checks how the process-wide printer description is loaded, cached on disk and judged stale,
 * using a printer installed on the test machine. The tests on the fixture rely mainly on two
 * signals: the option names under "Duplex", which show whose content was used, and the parse
 * counter, which shows whether a load parsed the text or took a cache file.
 * ResetDescriptionCacheForTest drops the description held in memory but leaves the cache files, so
 * it has to run before a load that is meant to look at the disk again. A cache file goes to the
 * driver folder or, when that is blocked, to the temporary folder. It holds a key in its header
 * and a stamp after the image, and the tests damage both. The hash test at the end needs no
 * machine.
 */
#include "framework/description/dxd/dxd_singleton.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/description/dxd/dxd_access.h"
#include "framework/description/dxd/dxd_file_info.h"
#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/my_hash.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/support/qv_file.h"
#include "platform/base/utf.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/system_folders.h"
#include "platform/machine/knobs.h"
#include "platform/spooler/drivers.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::DescriptionParseCount;
using Qvpf::GetFileSizeByName;
using Qvpf::GetUserRegistryBasePath;
using Qvpf::ResetDescriptionCacheForTest;

namespace {

namespace fs = std::filesystem;

// Ends in a backslash because DriverFile appends the bare file name to it, and because GetFolder
// is expected to answer in exactly this form.
constexpr char16_t kDriverFolder[] = u"C:\\Windows\\System32\\spool\\drivers\\W32X86\\3\\";

// Takes a host path, unlike the machine paths used below. Binary mode keeps each "\n" a single
// byte on every host.
void WriteHostFile(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Answers an empty vector when the open fails or the read comes up short, so a failure looks the
// same as an empty file. Tests that need real content check for that or compare with known bytes.
std::vector<std::uint8_t> ReadMachineFile(const std::u16string& path) {
  std::vector<std::uint8_t> bytes(GetFileSizeByName(path));
  CQvFile file;
  if (!file.Open(path, CQvFile::kModeRead) || file.Read(bytes.data(), static_cast<DWORD>(bytes.size())) != bytes.size())
    bytes.clear();
  return bytes;
}

// The assertions leave only this helper: after a failure the test is marked failed, but the
// calling test runs on.
void WriteMachineFile(const std::u16string& path, const std::vector<std::uint8_t>& bytes) {
  CQvFile file;
  ASSERT_TRUE(file.Open(path, CQvFile::kModeWrite));
  ASSERT_EQ(file.Write(bytes.data(), static_cast<DWORD>(bytes.size())), bytes.size());
}

// Sets a file's last-write time, as touching it would.
void Touch(const std::u16string& path, DWORD low) {
  // Attribute access is enough to set a time, and OPEN_EXISTING makes a misspelt name fail here
  // instead of creating a new file.
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // The high half is fixed, so callers tell times apart by the low half alone.
  const FILETIME time{low, 0x01D00000u};
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &time));
  CloseHandle(file);
}

// Gives each test an installed printer, an open handle to it and no description in memory. The
// description belongs to the process, not to the test, so it is reset both before and after each
// one.
class DxdSingletonTest : public qv::test::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ResetDescriptionCacheForTest();
    const fs::path source = Root() / "driver-source";
    fs::create_directories(source);
    // The two description files name the same feature, and their blocks merge in load order: "Off"
    // from this file, then "On" from qvtest.dxdt. That is why an undisturbed load answers {"Off",
    // "On"}.
    WriteHostFile(source / "qvtest.dxd", "*RegSubKey: \"QV\\Test\"\n*Feature: Duplex\n{\n*Option: Off\n}\n");
    WriteHostFile(source / "qvtest.dxdt", "*Feature: Duplex\n{\n*Option: On\n}\n*Feature: Staple\n");
    WriteHostFile(source / "qvtest.cfg", "[Settings]\nDebug=0\n");
    WriteHostFile(source / "qvtest.gpd", "*GPD\n");
    qv::spooler::PrinterInstall install;
    install.printerName = u"QV Test";
    install.driverName = u"QV Test Driver";
    install.driverFolder = source;
    // The source files must be written before this call, since the install takes them from that
    // folder. From here on the tests change the installed files through DriverFile, not these
    // sources.
    ASSERT_EQ(qv::spooler::InstallPrinter(install), ERROR_SUCCESS);
    ASSERT_TRUE(OpenPrinterW(u"QV Test", &printer_, nullptr));
  }

  void TearDown() override {
    // Undoes SetUp in reverse: the description goes first, while the printer handle and the
    // machine still exist.
    ResetDescriptionCacheForTest();
    ClosePrinter(printer_);
    MachineTest::TearDown();
  }

  static std::u16string DriverFile(std::u16string_view name) { return kDriverFolder + std::u16string(name); }

  // The file is named after the driver, not the printer. GetTempPathW answers a length without the
  // terminator and a path ending in a backslash, so the name can be appended directly.
  static std::u16string TempCache() {
    std::vector<char16_t> buffer(8192);
    const DWORD length = GetTempPathW(8192, buffer.data());
    return std::u16string(buffer.data(), length) + u"QV Test Driver.dxdc";
  }

  // The caller does not own the result. Tests copy what they need from it, such as the key, before
  // a reset and call Load again afterwards.
  CDeviceDescription_PlugIn* Load() { return CDXDSingleton::GetInstance()->GetDescription(printer_); }

  // The option names of "Duplex" as the loaded description answers them.
  std::vector<std::string> DuplexOptions() {
    // Loads first, so calling this is also what triggers the parse or cache read that the tests
    // count. Load errors pass through, and a description without the feature gives an empty list.
    CDXDAccess access(Load());
    DxdNodeHandle duplex;
    std::vector<std::string> options;
    if (access.FindNodeByValue(nullptr, "*Feature:", "Duplex", &duplex)) access.GetValues(&duplex, "*Option:", options);
    return options;
  }

  HANDLE printer_ = nullptr;
};

TEST_F(DxdSingletonTest, FirstLoadParsesAndWritesCacheThenLaterLoadsReadIt) {
  // The counter runs on for the whole process, so only the difference from a value taken
  // beforehand means anything.
  const unsigned parses = DescriptionParseCount();
  EXPECT_EQ(DuplexOptions(), (std::vector<std::string>{"Off", "On"}));
  EXPECT_EQ(DescriptionParseCount(), parses + 1);
  EXPECT_EQ(Load(), Load());  // one description for the process
  const DWORD key = Load()->GetCacheKey();
  EXPECT_EQ(Load()->GetFolder(), kDriverFolder);

  std::vector<std::uint8_t> stamp;
  const CDxdImage cached = CDxdImage::ReadWithTrailer(DriverFile(u"QV Test Driver.dxdc"), stamp);
  ASSERT_FALSE(cached.IsEmpty());
  EXPECT_FALSE(stamp.empty());
  EXPECT_EQ(std::string(cached.Header().magic, 4), "CDXD");
  // The header must carry the key of the description it was made from, since a cache file with
  // another key is not used.
  EXPECT_EQ(cached.Header().cacheKey, key);

  // Only the copy in memory goes. The next load finds the cache file just checked, so the count
  // stays at parses + 1 while options and key come out the same.
  ResetDescriptionCacheForTest();
  EXPECT_EQ(DuplexOptions(), (std::vector<std::string>{"Off", "On"}));
  EXPECT_EQ(DescriptionParseCount(), parses + 1);
  EXPECT_EQ(Load()->GetCacheKey(), key);
}

TEST_F(DxdSingletonTest, TouchingDescriptionOrConfigFileParsesAgain) {
  for (const char16_t* name : {u"qvtest.cfg", u"qvtest.dxdt", u"qvtest.dxd"}) {
    // Leaves a valid cache file behind, so that the touch below is the only reason left to parse
    // again.
    Load();
    const DWORD before = Load()->GetCacheKey();
    const unsigned parses = DescriptionParseCount();
    ResetDescriptionCacheForTest();
    // name[7] is the first letter after "qvtest.": 'c' gives 0x12340063 for the ".cfg" and 'd'
    // gives 0x12340064 for the other two. The content stays the same, so the new key can only come
    // from the time.
    Touch(DriverFile(name), 0x12340000u + name[7]);
    EXPECT_EQ(DuplexOptions().size(), 2u);
    EXPECT_EQ(DescriptionParseCount(), parses + 1) << qv::Utf16ToUtf8(name);
    EXPECT_NE(Load()->GetCacheKey(), before);
    ResetDescriptionCacheForTest();
    Load();
    EXPECT_EQ(DescriptionParseCount(), parses + 1) << "the rewritten cache serves the next load";
    ResetDescriptionCacheForTest();
  }
}

TEST_F(DxdSingletonTest, EditingAnIncludedFileAtAnyDepthParsesAgain) {
  // qvtest.dxd includes outer.inc, which includes inner.inc; qvtest.dxdt includes quoted.inc by a
  // quoted keyword with an escape, so its bytes never spell the keyword. Each edit must reach the
  // next load.
  WriteMachineFile(DriverFile(u"outer.inc"), {});
  WriteMachineFile(DriverFile(u"inner.inc"), {});
  // inner.inc and this file stay empty for the first load, but they have to exist because a
  // missing include fails the whole load.
  WriteMachineFile(DriverFile(u"quoted.inc"), {});
  const std::string main = "*Feature: Duplex\n{\n*Option: Off\n}\n*INCLUDE: outer.inc\n";
  WriteMachineFile(DriverFile(u"qvtest.dxd"), std::vector<std::uint8_t>(main.begin(), main.end()));
  const std::string outer = "#INCLUDE inner.inc\n";
  WriteMachineFile(DriverFile(u"outer.inc"), std::vector<std::uint8_t>(outer.begin(), outer.end()));
  const std::string merge = "*Feature: Duplex\n{\n*Option: On\n}\n\"*INC%LUDE:\" quoted.inc\n";
  ASSERT_EQ(merge.find("INCLUDE"), std::string::npos);
  WriteMachineFile(DriverFile(u"qvtest.dxdt"), std::vector<std::uint8_t>(merge.begin(), merge.end()));
  EXPECT_EQ(DuplexOptions(), (std::vector<std::string>{"Off", "On"}));
  // The edits build on each other. Included options come before "On" because qvtest.dxd is read in
  // full before qvtest.dxdt. Rewriting outer.inc also removes its include line, so "Inner"
  // disappears in the second round although inner.inc still holds it. "Quoted" comes last, as its
  // include follows "On".
  const struct {
    const char16_t* file;
    std::string text;
    std::vector<std::string> options;
  } edits[] = {
      {u"inner.inc", "*Feature: Duplex\n{\n*Option: Inner\n}\n", {"Off", "Inner", "On"}},
      {u"outer.inc", "*Feature: Duplex\n{\n*Option: Outer\n}\n", {"Off", "Outer", "On"}},
      {u"quoted.inc", "*Feature: Duplex\n{\n*Option: Quoted\n}\n", {"Off", "Outer", "On", "Quoted"}},
  };
  for (const auto& edit : edits) {
    SCOPED_TRACE(qv::Utf16ToUtf8(edit.file));
    ResetDescriptionCacheForTest();
    const unsigned parses = DescriptionParseCount();
    WriteMachineFile(DriverFile(edit.file), std::vector<std::uint8_t>(edit.text.begin(), edit.text.end()));
    EXPECT_EQ(DuplexOptions(), edit.options);
    EXPECT_EQ(DescriptionParseCount(), parses + 1);
  }
}

// The stamp after the image: magic, version, set-file count, included-file count, then per file its
// path (16-bit length, UTF-16 units), an existence byte and three 32-bit words. The offset of the
// entry `index` (set files first).
std::size_t StampEntryOffset(const std::vector<std::uint8_t>& stamp, std::size_t index) {
  // The fixed part is 4 bytes of magic, 2 of version, 2 for the set-file count and 4 for the
  // included count, 12 in all.
  std::size_t at = 12;
  // Entries vary in length, so the ones before must be walked. A path of 10 units takes 2 + 20 +
  // 13 = 35 bytes, which puts entry 1 at offset 47. The index must not exceed the number of
  // entries in the stamp.
  for (std::size_t i = 0; i < index; ++i) at += 2 + 2 * qv::test::Le16(stamp, at) + 13;
  return at;
}

class DxdSingletonIncludeTest : public DxdSingletonTest {
 protected:
  // Rewrites the installed files after the base fixture has set up the printer. Nothing is loaded
  // in between, so the first load of a test already sees the include and answers "Off", "Outer",
  // "On".
  void SetUp() override {
    DxdSingletonTest::SetUp();
    const std::string main = "*Feature: Duplex\n{\n*Option: Off\n}\n*INCLUDE: outer.inc\n";
    WriteMachineFile(DriverFile(u"qvtest.dxd"), std::vector<std::uint8_t>(main.begin(), main.end()));
    const std::string outer = "*Feature: Duplex\n{\n*Option: Outer\n}\n";
    WriteMachineFile(DriverFile(u"outer.inc"), std::vector<std::uint8_t>(outer.begin(), outer.end()));
  }
  // Set files come first in the stamp, so this is also the index of the first included file.
  static constexpr std::size_t kSetFiles = 3;  // qvtest.dxd, qvtest.dxdt and the ".cfg"
};

TEST_F(DxdSingletonIncludeTest, ACacheHitReadsNoDescriptionFile) {
  const std::vector<std::string> options{"Off", "Outer", "On"};
  // This first load parses and writes the cache file that the second one has to live on.
  EXPECT_EQ(DuplexOptions(), options);
  ResetDescriptionCacheForTest();
  const unsigned parses = DescriptionParseCount();
  // Held open without sharing, the included file cannot be read: the stamp alone must serve.
  HANDLE held = CreateFileW(DriverFile(u"outer.inc").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_EQ(DuplexOptions(), options);
  EXPECT_EQ(DescriptionParseCount(), parses);
  CloseHandle(held);
}

TEST_F(DxdSingletonIncludeTest, ACacheFileWhoseStampIsMissingDamagedOrLyingIsStale) {
  Load();
  const std::u16string cache = DriverFile(u"QV Test Driver.dxdc");
  const std::vector<std::uint8_t> good = ReadMachineFile(cache);
  std::vector<std::uint8_t> stamp;
  const CDxdImage image = CDxdImage::ReadWithTrailer(cache, stamp);
  ASSERT_FALSE(image.IsEmpty());
  const std::size_t imageSize = good.size() - stamp.size();
  ASSERT_EQ(qv::test::Le32(stamp, 8), 1u) << "one included file";
  const std::size_t included = StampEntryOffset(stamp, kSetFiles);
  // Skips the path length, the path and the existence byte to reach the three words of the entry.
  // The cases below change the one at +4 as part of the time and the one at +8 as the size.
  const std::size_t includedWords = included + 2 + 2 * qv::test::Le16(stamp, included) + 1;
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;  // on the stamp
  } cases[] = {
      {"no stamp (a cache file of the earlier format)", [](auto& b) { b.clear(); }},
      {"another stamp version", [](auto& b) { qv::test::PutLe16(b, 4, 2); }},
      {"cut short", [](auto& b) { b.pop_back(); }},
      {"a byte more", [](auto& b) { b.push_back(0); }},
      {"the included file left out",
       [&](auto& b) {
         // The included file is the last entry, so cutting here and setting the count to 0 leaves
         // a stamp that agrees with itself. The case therefore tests the absent file and not a
         // mere length mismatch.
         b.resize(included);
         qv::test::PutLe32(b, 8, 0);
       }},
      {"the included file's size lies", [&](auto& b) { qv::test::PutLe32(b, includedWords + 8, 1); }},
      {"the included file's time lies", [&](auto& b) { b[includedWords + 4] ^= 1; }},
      {"another included file", [&](auto& b) { b[included + 2] ^= 1; }},
      {"another main file", [&](auto& b) { b[StampEntryOffset(b, 0) + 2] ^= 1; }},
      {"an included count past the bound", [](auto& b) { qv::test::PutLe32(b, 8, 0x7FFFFFFF); }},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> damaged = stamp;
    c.damage(damaged);
    // The image part is copied unchanged with its right key, so only the stamp can make the file
    // stale.
    std::vector<std::uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(imageSize));
    bytes.insert(bytes.end(), damaged.begin(), damaged.end());
    WriteMachineFile(cache, bytes);
    ResetDescriptionCacheForTest();
    const unsigned parses = DescriptionParseCount();
    EXPECT_EQ(DuplexOptions(), (std::vector<std::string>{"Off", "Outer", "On"})) << c.name;
    EXPECT_EQ(DescriptionParseCount(), parses + 1) << c.name;
    // Equality byte by byte works because the description files did not change: parsing them again
    // gives the same image, key and stamp.
    EXPECT_EQ(ReadMachineFile(cache), good) << c.name << ": the cache file is written anew";
  }
}

TEST_F(DxdSingletonTest, ThreadsAskingAtOnceGetOneDescription) {
  const unsigned parses = DescriptionParseCount();
  // Each thread writes its own slot of a vector that never grows, so the results need no lock.
  // They are read only after every thread is joined.
  std::vector<CDeviceDescription_PlugIn*> got(6, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < got.size(); ++i)
    threads.emplace_back([&, i] { got[i] = CDXDSingleton::GetInstance()->GetDescription(printer_); });
  for (auto& thread : threads) thread.join();
  for (auto* description : got) EXPECT_EQ(description, got[0]);
  EXPECT_NE(got[0], nullptr);
  EXPECT_EQ(DescriptionParseCount(), parses + 1);
}

TEST_F(DxdSingletonTest, DamagedCacheFilesAreIgnoredAndRebuilt) {
  Load();
  const std::u16string cache = DriverFile(u"QV Test Driver.dxdc");
  const std::vector<std::uint8_t> good = ReadMachineFile(cache);
  ASSERT_FALSE(good.empty());
  // Offsets count from the start of the file: the key is at 8, the header size at 14, and the
  // header takes 44 bytes. Adding 12 skips the first table entry, so 44 + 12 + 8 = 64 is a child
  // index and 44 + 12 + 2 = 58 a string id. "Truncated" loses a byte of the stamp, which ends the
  // file, and 45 bytes is one more than the header alone.
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  } cases[] = {
      {"truncated", [](auto& b) { b.resize(b.size() - 1); }},
      {"wrong key", [](auto& b) { b[8] ^= 1; }},
      {"wrong marker", [](auto& b) { b[0] = 'Q'; }},
      {"wrong header size", [](auto& b) { qv::test::PutLe16(b, 14, 48); }},
      {"child index out of the table", [](auto& b) { qv::test::PutLe32(b, 44 + 12 + 8, 0x7FFFFFFF); }},
      {"string id out of the index", [](auto& b) { qv::test::PutLe16(b, 44 + 12 + 2, 0xFFFF); }},
      {"only a header", [](auto& b) { b.resize(45); }},
  };
  for (const auto& c : cases) {
    // Starts from the good bytes each time, so damage does not add up from case to case.
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    WriteMachineFile(cache, bytes);
    ResetDescriptionCacheForTest();
    const unsigned parses = DescriptionParseCount();
    EXPECT_EQ(DuplexOptions(), (std::vector<std::string>{"Off", "On"})) << c.name;
    EXPECT_EQ(DescriptionParseCount(), parses + 1) << c.name;
    EXPECT_EQ(ReadMachineFile(cache), good) << c.name << ": the cache file is written anew";
  }
}

TEST_F(DxdSingletonTest, ValidCacheInTempFolderServesWhenDriverFolderOneIsStale) {
  Load();
  const DWORD key = Load()->GetCacheKey();
  ResetDescriptionCacheForTest();
  // The driver folder holds a cache file of another key; the temporary folder a matching one with
  // different content, which must be the one used. Both carry the stamp of the real cache file.
  std::vector<std::uint8_t> stamp;
  // The stamp must come from the real cache file: a file without a matching one is stale whatever
  // its key.
  ASSERT_FALSE(CDxdImage::ReadWithTrailer(DriverFile(u"QV Test Driver.dxdc"), stamp).IsEmpty());
  CDxdImage stale = qv::test::PackText("*Feature: Stale\n");
  // This content has no "Duplex" feature, so using it by mistake would give an empty option list.
  ASSERT_TRUE(stale.Save(DriverFile(u"QV Test Driver.dxdc"), key + 1, stamp));
  CDxdImage fresh = qv::test::PackText("*Feature: Duplex\n{\n*Option: FromTemp\n}\n");
  ASSERT_TRUE(fresh.Save(TempCache(), key, stamp));
  const unsigned parses = DescriptionParseCount();
  // "FromTemp" is in none of the description files, so it can only come from the temporary folder,
  // and the unchanged counter confirms that nothing was parsed.
  EXPECT_EQ(DuplexOptions(), std::vector<std::string>{"FromTemp"});
  EXPECT_EQ(DescriptionParseCount(), parses);
}

TEST_F(DxdSingletonTest, UnwritableCacheLocationsStillGiveTheDescription) {
  // A folder where each cache file would go: nothing can be read or written there.
  ASSERT_TRUE(CreateDirectoryW(DriverFile(u"QV Test Driver.dxdc").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(TempCache().c_str(), nullptr));
  // The second round shows that the first left nothing to reuse: after the reset the load has to
  // parse again.
  for (int round = 0; round < 2; ++round) {
    const unsigned parses = DescriptionParseCount();
    EXPECT_EQ(DuplexOptions(), (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(DescriptionParseCount(), parses + 1);
    ResetDescriptionCacheForTest();
  }
  // With only the driver folder blocked, the cache goes to the temporary folder.
  ASSERT_TRUE(RemoveDirectoryW(TempCache().c_str()));
  Load();
  ResetDescriptionCacheForTest();
  const unsigned parses = DescriptionParseCount();
  Load();
  EXPECT_EQ(DescriptionParseCount(), parses);
  std::vector<std::uint8_t> stamp;
  // The unchanged counter shows that some cache file served, and this shows where it was and that
  // it has a stamp as well.
  EXPECT_FALSE(CDxdImage::ReadWithTrailer(TempCache(), stamp).IsEmpty());
  EXPECT_FALSE(stamp.empty());
}

TEST_F(DxdSingletonTest, WithoutATemporaryFolderNoCacheFileIsReadOrWrittenThere) {
  Load();
  const DWORD key = Load()->GetCacheKey();
  ResetDescriptionCacheForTest();
  // The driver folder is blocked, and a bare-named file with a matching key waits in the folder a
  // relative name would reach.
  ASSERT_TRUE(DeleteFileW(DriverFile(u"QV Test Driver.dxdc").c_str()));
  // The real cache file had to be deleted first, since a directory cannot be created where a file
  // of that name exists.
  ASSERT_TRUE(CreateDirectoryW(DriverFile(u"QV Test Driver.dxdc").c_str(), nullptr));
  const std::u16string bare = u"QV Test Driver.dxdc";
  CDxdImage planted = qv::test::PackText("*Feature: Duplex\n{\n*Option: Planted\n}\n");
  ASSERT_TRUE(planted.Save(bare, key));
  // Kept to show afterwards that the loads did not overwrite the file either.
  const std::vector<std::uint8_t> plantedBytes = ReadMachineFile(bare);
  ASSERT_FALSE(plantedBytes.empty());

  // Makes the temporary folder unavailable until the knob is cleared. With the driver folder
  // blocked too, each round has to parse.
  machine().SetKnob(qv::knob::kFaultTempPath, "1");
  const CDxdFileInfo files(printer_);
  EXPECT_EQ(files.GetCachePath(1), u"") << "no folder: no cache file";
  for (int round = 0; round < 2; ++round) {
    const unsigned parses = DescriptionParseCount();
    EXPECT_EQ(DuplexOptions(), (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(DescriptionParseCount(), parses + 1);
    ResetDescriptionCacheForTest();
  }
  machine().ClearKnob(qv::knob::kFaultTempPath);
  EXPECT_EQ(ReadMachineFile(bare), plantedBytes) << "the bare-named file is neither taken nor rewritten";
  // The same object answered an empty path while the knob was set, so the path is worked out on
  // each call and not stored at construction.
  EXPECT_NE(files.GetCachePath(1), u"");
}

TEST_F(DxdSingletonTest, LoadErrorsPropagateAndTheNextRequestTriesAgain) {
  // A close brace with no open block fails the parse.
  WriteMachineFile(DriverFile(u"qvtest.dxdt"), {'}', '\n'});
  try {
    Load();
    FAIL() << "no error";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "too many close braces");
  }
  const std::string fixed = "*Feature: Duplex\n{\n*Option: On\n}\n";
  WriteMachineFile(DriverFile(u"qvtest.dxdt"), std::vector<std::uint8_t>(fixed.begin(), fixed.end()));
  // No reset comes before this load: a failed load must leave nothing behind that would be handed
  // out here.
  EXPECT_EQ(DuplexOptions(), (std::vector<std::string>{"Off", "On"}));
}

TEST_F(DxdSingletonTest, UserRegistryBasePathComesFromRegSubKey) {
  EXPECT_EQ(GetUserRegistryBasePath(printer_), u"Software\\QV\\Test");
  // Without this the description already in memory would answer, and the rewritten file would not
  // be read.
  ResetDescriptionCacheForTest();
  // This set has no *RegSubKey entry, so the path falls back to the fixed default.
  WriteMachineFile(DriverFile(u"qvtest.dxd"), {'*', 'X', ':', ' ', '1', '\n'});
  EXPECT_EQ(GetUserRegistryBasePath(printer_), u"Software\\Undefined\\Print Driver Data");
}

// Each byte turns the value v into v * 137 + byte, starting from 0. Bytes 1 and 2 give 1 * 137 + 2
// = 139, and the word 0x0201 gives the same because its low byte goes first. The dword 0x01000000
// adds three zeros and then 1, which leaves 1. Text is added as 16-bit units, so "A" gives 0x41
// and then a zero byte: 65 * 137 = 8905.
TEST(DxdCacheKeyTest, HashesBytesWordsDwordsAndTextLowByteFirst) {
  struct Case {
    const char* name;
    std::function<void(CMyHash&)> add;
    DWORD value;
  } cases[] = {
      {"byte", [](CMyHash& h) { h.AddByte(7); }, 7},
      {"two bytes", [](CMyHash& h) { h.AddByte(1), h.AddByte(2); }, 137 + 2},
      {"word", [](CMyHash& h) { h.AddWord(0x0201); }, 137 + 2},
      {"dword", [](CMyHash& h) { h.AddDword(0x01000000); }, 1},
      {"text stops at NUL", [](CMyHash& h) { h.AddString(std::u16string(u"A\0B", 3)); }, 0x41 * 137},
      {"wraps modulo 2^32", [](CMyHash& h) { h.AddDword(0xFFFFFFFF), h.AddDword(0xFFFFFFFF); },
       [] {
         DWORD v = 0;
         // Two dwords of all ones are eight bytes of 0xFF. Unsigned arithmetic drops the overflow
         // here just as the hash must.
         for (int i = 0; i < 8; ++i) v = v * 137u + 0xFF;
         return v;
       }()},
  };
  for (const auto& c : cases) {
    // A fresh hash per case, because values add up within one object.
    CMyHash hash;
    c.add(hash);
    EXPECT_EQ(hash.GetValue(), c.value) << c.name;
  }
}

}  // namespace
