#include "platform/kernel/profile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/tests/drive_c_test_support.h"
#include "platform/machine/knobs.h"
#include "platform/testing/machine_fixture.h"

namespace {

class ProfileTest : public qv::test::DriveCTest {
 protected:
  static std::u16string Get(const char16_t* section, const char16_t* key, const char16_t* file,
                            const char16_t* fallback = u"<default>", DWORD size = 64) {
    std::vector<WCHAR> buffer(size + 1, u'#');
    DWORD n = GetPrivateProfileStringW(section, key, fallback, buffer.data(), size, file);
    return std::u16string(buffer.data(), n);
  }
  // A double-NUL list as its items, reading no further than the answer says plus its terminators.
  static std::vector<std::u16string> List(const WCHAR* buffer, DWORD answered) {
    std::vector<std::u16string> items;
    std::u16string current;
    for (DWORD i = 0; i < answered; ++i) {
      if (buffer[i] == 0) {
        items.push_back(current);
        current.clear();
      } else {
        current.push_back(buffer[i]);
      }
    }
    if (!current.empty()) items.push_back(current);
    return items;
  }
};

constexpr const char16_t* kCfg = u"C:\\Drivers\\qv.cfg";

const char kSample[] =
    "; driver settings\r\n"
    "[Log]\r\n"
    "  Log =  On  \r\n"
    "Quoted=\"  spaced  \"\r\n"
    "Single='x'\r\n"
    "Half=\"open\r\n"
    "log=second\r\n"
    "\r\n"
    "[ Paper ]\r\n"
    "Size=A4\r\n"
    "stray text without equals\r\n"
    "=novalue\r\n"
    "Empty=\r\n"
    "[Broken\r\n"
    "Hidden=1\r\n"
    "[log]\r\n"
    "Later=1\r\n"
    "[Tail]\n"
    "Unix=lf\r"
    "Mac=cr";

TEST_F(ProfileTest, ReadsValuesWithoutRegardToCaseAndSkipsBrokenLines) {
  Put("Drivers/qv.cfg", kSample);
  struct Case {
    const char16_t* section;
    const char16_t* key;
    std::u16string expected;
  } cases[] = {
      {u"Log", u"Log", u"On"},             // blanks around key and value go
      {u"LOG", u"lOg", u"On"},             // names without regard to case, the first key wins
      {u"Log", u"Quoted", u"  spaced  "},  // one pair of quotes goes, the blanks inside stay
      {u"Log", u"Single", u"x"},
      {u"Log", u"Half", u"\"open"},  // an unpaired quote stays
      {u"Paper", u"Size", u"A4"},    // section name trimmed
      {u"Paper", u"Empty", u""},
      {u"Paper", u"stray text without equals", u"<default>"},
      {u"Paper", u"", u"<default>"},
      {u"Paper", u"Hidden", u"<default>"},  // below an unterminated header: in no section
      {u"Broken", u"Hidden", u"<default>"},
      {u"Log", u"Later", u"<default>"},  // the first section of a name counts
      {u"Tail", u"Unix", u"lf"},
      {u"Tail", u"Mac", u"cr"},
      {u"Nowhere", u"Size", u"<default>"},
  };
  for (const auto& c : cases) EXPECT_EQ(Get(c.section, c.key, kCfg), c.expected);
}

// A file by its host path (one of a folder being installed) reads as through its Windows path.
TEST_F(ProfileTest, HostFileSectionsReadAsTheirValuesDo) {
  Put("Drivers/qv.cfg", kSample);
  const std::filesystem::path host = Host("Drivers/qv.cfg");
  using Entries = std::vector<std::pair<std::u16string, std::u16string>>;
  EXPECT_EQ(qv::ReadHostProfileSection(host, u"log"),
            (Entries{{u"Log", u"On"}, {u"Quoted", u"  spaced  "}, {u"Single", u"x"}, {u"Half", u"\"open"},
                     {u"log", u"second"}}));
  EXPECT_EQ(qv::ReadHostProfileSection(host, u" Paper "), (Entries{{u"Size", u"A4"}, {u"Empty", u""}}));
  EXPECT_EQ(qv::ReadHostProfileSection(host, u"Broken"), std::nullopt);
  EXPECT_EQ(qv::ReadHostProfileSection(host, u"Nowhere"), std::nullopt);
  EXPECT_EQ(qv::ReadHostProfileSection(Host("Drivers/none.cfg"), u"Log"), std::nullopt);
}

TEST_F(ProfileTest, MissingFileGivesTheDefaultAndEmptyLists) {
  SetLastError(0);
  EXPECT_EQ(Get(u"Log", u"Log", u"C:\\Drivers\\absent.cfg", u"Off  "), u"Off");  // trailing blanks of the default go
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(Get(u"Log", u"Log", u"C:\\Drivers\\absent.cfg", nullptr), u"");
  EXPECT_EQ(Get(u"Log", u"Log", u"C:\\Drivers\\absent.cfg", u"A long default", 7), u"A long");
  EXPECT_EQ(GetPrivateProfileIntW(u"Log", u"Level", 42, u"C:\\Drivers\\absent.cfg"), 42u);

  WCHAR buffer[8] = {u'#', u'#', u'#'};
  EXPECT_EQ(GetPrivateProfileSectionNamesW(buffer, 8, u"C:\\Drivers\\absent.cfg"), 0u);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_EQ(buffer[1], 0);
  EXPECT_EQ(GetPrivateProfileSectionW(u"Log", buffer, 8, u"C:\\Drivers\\absent.cfg"), 0u);
  EXPECT_EQ(buffer[0], 0);
  EXPECT_FALSE(std::filesystem::exists(Host("Drivers/absent.cfg")));
}

TEST_F(ProfileTest, ValueTruncationKeepsSizeMinusOneCharacters) {
  Put("Drivers/qv.cfg", "[S]\r\nKey=abcdef\r\n");
  struct Case {
    DWORD size;
    std::u16string expected;
  } cases[] = {{0, u""}, {1, u""}, {2, u"a"}, {6, u"abcde"}, {7, u"abcdef"}, {100, u"abcdef"}};
  for (const auto& c : cases) {
    std::vector<WCHAR> buffer(c.size + 2, u'#');
    DWORD n = GetPrivateProfileStringW(u"S", u"Key", u"", buffer.data(), c.size, kCfg);
    EXPECT_EQ(n, c.expected.size()) << c.size;
    EXPECT_EQ(std::u16string(buffer.data(), n), c.expected);
    if (c.size > 0) {
      EXPECT_EQ(buffer[n], 0) << c.size;
    }
    EXPECT_EQ(buffer[c.size], u'#') << "wrote past the buffer at size " << c.size;
  }
}

TEST_F(ProfileTest, ListsSectionsKeysAndLinesAndCutsThemToTheBuffer) {
  Put("Drivers/qv.cfg", kSample);
  WCHAR buffer[256];
  DWORD n = GetPrivateProfileSectionNamesW(buffer, 256, kCfg);
  EXPECT_EQ(List(buffer, n), (std::vector<std::u16string>{u"Log", u"Paper", u"Tail"}));
  EXPECT_EQ(buffer[n], 0);

  n = GetPrivateProfileStringW(u"log", nullptr, u"", buffer, 256, kCfg);
  EXPECT_EQ(List(buffer, n), (std::vector<std::u16string>{u"Log", u"Quoted", u"Single", u"Half"}));

  n = GetPrivateProfileSectionW(u"Paper", buffer, 256, kCfg);
  EXPECT_EQ(List(buffer, n), (std::vector<std::u16string>{u"Size=A4", u"Empty="}));

  // "Log\0Paper\0Tail\0\0" needs 16 characters; smaller buffers are cut and end with two NULs.
  struct Case {
    DWORD size;
    DWORD answer;
    std::vector<std::u16string> items;
  } cases[] = {
      {16, 15, {u"Log", u"Paper", u"Tail"}},
      {15, 13, {u"Log", u"Paper", u"Tai"}},
      {10, 8, {u"Log", u"Pape"}},
      {4, 2, {u"Lo"}},
      {2, 0, {}},
  };
  for (const auto& c : cases) {
    std::vector<WCHAR> cut(c.size + 1, u'#');
    DWORD answer = GetPrivateProfileSectionNamesW(cut.data(), c.size, kCfg);
    EXPECT_EQ(answer, c.answer) << c.size;
    EXPECT_EQ(List(cut.data(), answer), c.items) << c.size;
    EXPECT_EQ(cut[c.size - 1], 0) << c.size;
    EXPECT_EQ(cut[c.size - 2], 0) << c.size;
    EXPECT_EQ(cut[c.size], u'#') << c.size;
  }
}

TEST_F(ProfileTest, WritingCreatesFileAndSectionAndKeepsOtherLines) {
  const char16_t* file = u"C:\\Drivers\\new.ini";
  std::filesystem::create_directories(Host("Drivers"));
  ASSERT_TRUE(WritePrivateProfileStringW(u"First", u"A", u"1", file));
  ASSERT_TRUE(WritePrivateProfileStringW(u"Second", u"B", u"2", file));
  ASSERT_TRUE(WritePrivateProfileStringW(u"FIRST", u"c", u"3", file));    // joins the existing section
  ASSERT_TRUE(WritePrivateProfileStringW(u"first", u"a", u"one", file));  // replaces, keeps the stored key
  EXPECT_EQ(Bytes("Drivers/new.ini"), "[First]\r\nA=one\r\nc=3\r\n[Second]\r\nB=2\r\n");

  Put("Drivers/keep.ini", "; comment\n[S]\nx=1\nstray\n\n[T]\ny=2\n");
  const char16_t* keep = u"C:\\Drivers\\keep.ini";
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"z", u"9", keep));  // after the last line of the section
  EXPECT_EQ(Bytes("Drivers/keep.ini"), "; comment\n[S]\nx=1\nstray\nz=9\n\n[T]\ny=2\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"X", nullptr, keep));     // delete a key
  ASSERT_TRUE(WritePrivateProfileStringW(u"t", nullptr, nullptr, keep));  // delete a section
  EXPECT_EQ(Bytes("Drivers/keep.ini"), "; comment\n[S]\nstray\nz=9\n\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"Nope", u"k", nullptr, keep));  // deleting nothing succeeds
  ASSERT_TRUE(WritePrivateProfileStringW(u"Nope", nullptr, nullptr, u"C:\\Drivers\\none.ini"));
  EXPECT_FALSE(std::filesystem::exists(Host("Drivers/none.ini")));

  // A bare name lies in the Windows folder.
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k", u"v", u"bare.ini"));
  EXPECT_TRUE(std::filesystem::exists(Host("Windows/bare.ini")));
  EXPECT_EQ(Get(u"S", u"k", u"bare.ini"), u"v");
}

TEST_F(ProfileTest, RefusesTextThatWouldBreakTheFileAndLeavesItAlone) {
  Put("Drivers/qv.cfg", "[S]\r\nk=v\r\n");
  struct Case {
    const char16_t *section, *key, *value;
  } cases[] = {
      {u"S", u"k", u"two\r\nlines"}, {u"S", u"a=b", u"v"}, {u"S]x", u"k", u"v"}, {u"S", u"[T]", u"v"},
      {u"S", u";c", u"v"},           {u"S", u"  ", u"v"},  {u"S\n", u"k", u"v"}, {nullptr, u"k", u"v"},
  };
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, kCfg));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(Bytes("Drivers/qv.cfg"), "[S]\r\nk=v\r\n");
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"v", u"C:\\NoFolder\\x.ini"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(ProfileTest, ReadOnlyFileIsNotChanged) {
  Put("Drivers/qv.cfg", "[S]\r\nk=v\r\n");
  std::filesystem::permissions(Host("Drivers/qv.cfg"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"changed", kCfg));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(Get(u"S", u"k", kCfg), u"v");
}

TEST_F(ProfileTest, KeepsTheFilesEncoding) {
  // UTF-16LE with its mark, read and written back as such.
  std::u16string text = u"[Sect\u00e9]\r\nName=\u65e5\u672c\r\n";
  std::string utf16 = "\xFF\xFE";
  for (char16_t c : text) {
    utf16.push_back(static_cast<char>(c & 0xFF));
    utf16.push_back(static_cast<char>(c >> 8));
  }
  Put("Drivers/wide.ini", utf16);
  const char16_t* wide = u"C:\\Drivers\\wide.ini";
  EXPECT_EQ(Get(u"SECT\u00c9", u"name", wide), u"\u65e5\u672c");
  ASSERT_TRUE(WritePrivateProfileStringW(u"Sect\u00e9", u"More", u"\u00fc", wide));
  std::string bytes = Bytes("Drivers/wide.ini");
  ASSERT_GE(bytes.size(), 2u);
  EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(Get(u"Sect\u00e9", u"More", wide), u"\u00fc");
  EXPECT_EQ(Get(u"Sect\u00e9", u"Name", wide), u"\u65e5\u672c");

  // Without a mark: the ANSI code page (1252 here), in both directions.
  Put("Drivers/ansi.ini", "[S]\r\nk=caf\xE9\r\n");
  const char16_t* ansi = u"C:\\Drivers\\ansi.ini";
  EXPECT_EQ(Get(u"S", u"k", ansi), u"caf\u00e9");
  ASSERT_TRUE(WritePrivateProfileStringW(u"S", u"k2", u"\u00e0", ansi));
  EXPECT_EQ(Bytes("Drivers/ansi.ini"), "[S]\r\nk=caf\xE9\r\nk2=\xE0\r\n");

  // A truncated UTF-16 file (odd length) reads what is whole.
  Put("Drivers/odd.ini", utf16.substr(0, utf16.size() - 5));
  EXPECT_EQ(Get(u"Sect\u00e9", u"Name", u"C:\\Drivers\\odd.ini"), u"\u65e5");
}

TEST_F(ProfileTest, EightBitFilesUseTheMachinesCodePage) {
  machine().SetKnob(qv::knob::kAnsiCodePage, "932");
  // "\u65e5\u672c" in Shift-JIS; its second byte 0x7B is '{' in ASCII and must not split the character.
  Put("Drivers/sjis.ini", "[\x93\xFA\x96\x7B]\r\nKey=\x93\xFA\r\n");
  const char16_t* file = u"C:\\Drivers\\sjis.ini";
  EXPECT_EQ(Get(u"\u65e5\u672c", u"Key", file), u"\u65e5");
  ASSERT_TRUE(WritePrivateProfileStringW(u"\u65e5\u672c", u"New", u"\u672c", file));
  EXPECT_EQ(Bytes("Drivers/sjis.ini"), "[\x93\xFA\x96\x7B]\r\nKey=\x93\xFA\r\nNew=\x96\x7B\r\n");
}

TEST_F(ProfileTest, FilesTooLargeToReadAreRefusedAndLeftAlone) {
  Put("Drivers/huge.ini", "[S]\r\nk=v\r\n");
  std::filesystem::resize_file(Host("Drivers/huge.ini"), 65u << 20);  // sparse on the host
  const char16_t* file = u"C:\\Drivers\\huge.ini";
  EXPECT_EQ(Get(u"S", u"k", file), u"<default>");
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"k", u"w", file));
  EXPECT_EQ(std::filesystem::file_size(Host("Drivers/huge.ini")), 65u << 20);
}

TEST_F(ProfileTest, ReadsNumbers) {
  Put("Drivers/qv.cfg", "[N]\r\na=42\r\nb=-7\r\nc=0x1F\r\nd=12abc\r\ne=abc\r\nf=\r\ng=\"8\"\r\n");
  struct Case {
    const char16_t* key;
    UINT expected;
  } cases[] = {{u"a", 42},     {u"b", static_cast<UINT>(-7)}, {u"c", 31}, {u"d", 12}, {u"e", 0}, {u"f", 0}, {u"g", 8},
               {u"missing", 5}};
  for (const auto& c : cases) EXPECT_EQ(GetPrivateProfileIntW(u"N", c.key, 5, kCfg), c.expected);
}

TEST_F(ProfileTest, StructsCarryAChecksum) {
  std::filesystem::create_directories(Host("Drivers"));
  BYTE data[3] = {0x01, 0x02, 0xFF};
  ASSERT_TRUE(WritePrivateProfileStructW(u"KRWInfo", u"Blob", data, 3, kCfg));
  EXPECT_EQ(Get(u"KRWInfo", u"Blob", kCfg), u"0102FF02");
  BYTE back[3] = {};
  ASSERT_TRUE(GetPrivateProfileStructW(u"krwinfo", u"blob", back, 3, kCfg));
  EXPECT_EQ(std::vector<BYTE>(back, back + 3), std::vector<BYTE>(data, data + 3));

  BYTE untouched[4] = {9, 9, 9, 9};
  EXPECT_FALSE(GetPrivateProfileStructW(u"KRWInfo", u"Blob", untouched, 4, kCfg));  // wrong size
  EXPECT_FALSE(GetPrivateProfileStructW(u"KRWInfo", u"Blob", untouched, 2, kCfg));
  for (const char16_t* stored : {u"0102FF03", u"0102FG02", u"0102FF0", u""}) {
    ASSERT_TRUE(WritePrivateProfileStringW(u"KRWInfo", u"Blob", stored, kCfg));
    EXPECT_FALSE(GetPrivateProfileStructW(u"KRWInfo", u"Blob", untouched, 3, kCfg));
  }
  EXPECT_EQ(untouched[0], 9);
  ASSERT_TRUE(WritePrivateProfileStringW(u"KRWInfo", u"Blob", u"0102ff02", kCfg));  // either case reads
  EXPECT_TRUE(GetPrivateProfileStructW(u"KRWInfo", u"Blob", back, 3, kCfg));

  ASSERT_TRUE(WritePrivateProfileStructW(u"KRWInfo", u"Blob", nullptr, 0, kCfg));  // deletes
  EXPECT_EQ(Get(u"KRWInfo", u"Blob", kCfg), u"<default>");
}

TEST_F(ProfileTest, TwoProcessesWritingOneFileLoseNoUpdate) {
  // A UTF-16 file, so that neither process needs the machine's code page while they run.
  Put("Drivers/shared.ini", std::string("\xFF\xFE[\0S\0]\0\r\0\n\0", 12));
  const char16_t* file = u"C:\\Drivers\\shared.ini";
  constexpr int kKeys = 26;  // A to Z: names compare without regard to case
  auto writeKeys = [&](char16_t prefix) {
    for (int i = 0; i < kKeys; ++i) {
      std::u16string key = std::u16string(1, prefix) + static_cast<char16_t>(u'A' + i);
      if (!WritePrivateProfileStringW(u"S", key.c_str(), u"1", file)) return false;
    }
    return true;
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(writeKeys(u'c') ? 0 : 1);
  bool parentOk = writeKeys(u'p');
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(parentOk);
  WCHAR keys[1024];
  DWORD n = GetPrivateProfileStringW(u"S", nullptr, u"", keys, 1024, file);
  EXPECT_EQ(List(keys, n).size(), 2u * kKeys) << qv::Utf16ToUtf8(std::u16string(keys, n));
}

TEST_F(ProfileTest, ArbitraryBytesNeverBreakTheReader) {
  std::mt19937 random(1234);
  const char pieces[][8] = {"[", "]", "=", "\r", "\n", ";", " ", "\"", "a", "\xFF\xFE", "\x00", "\xEF\xBB\xBF"};
  for (int round = 0; round < 200; ++round) {
    std::string bytes;
    int count = static_cast<int>(random() % 60);
    for (int i = 0; i < count; ++i) {
      if (random() % 4 == 0) {
        bytes.push_back(static_cast<char>(random() & 0xFF));
      } else {
        const char* piece = pieces[random() % std::size(pieces)];
        bytes.append(piece, piece[0] == 0 ? 1 : std::char_traits<char>::length(piece));
      }
    }
    Put("Drivers/fuzz.ini", bytes);
    WCHAR buffer[32];
    GetPrivateProfileSectionNamesW(buffer, 32, u"C:\\Drivers\\fuzz.ini");
    GetPrivateProfileSectionW(u"a", buffer, 32, u"C:\\Drivers\\fuzz.ini");
    GetPrivateProfileStringW(u"a", u"a", u"", buffer, 32, u"C:\\Drivers\\fuzz.ini");
    ASSERT_TRUE(WritePrivateProfileStringW(u"a", u"a", u"b", u"C:\\Drivers\\fuzz.ini"));
    EXPECT_EQ(Get(u"a", u"a", u"C:\\Drivers\\fuzz.ini"), u"b") << "round " << round;
  }
}

}  // namespace
