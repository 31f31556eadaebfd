// Opening a device-data pair, its header and version, the cursor, the global fields, the directory
// and indexes, and files whose offsets, counts or lengths point outside them.
#include <array>
#include <string>
#include <vector>

#include "render/plugin/devicedata/tests/ddd_test_fixture.h"

namespace qv::test {
namespace {

using S = dw::CountedString;

// Overwrites two bytes in place, low byte first, without growing the string: both positions must
// already exist. 0x1234 is stored as 34 12.
void PutWord(std::string& bytes, std::size_t at, std::uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}
// Same byte order for four bytes; each cast keeps the low eight bits of the shifted value, so
// 0xFFFFFFFE is stored as FE FF FF FF.
void PutDword(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
}

// A refused or closed file must show neither an image nor a cache, so that nothing can be reached
// through stale pointers.
void ExpectClosed(const DddFile& file) {
  EXPECT_FALSE(file.open);
  EXPECT_EQ(file.image, nullptr);
  EXPECT_EQ(file.cache, nullptr);
}

TEST_F(DddTest, APairOpensWithItsHeaderCheckedAndTheCompanionNamed) {
  dw::DddPairWriter writer;
  writer.format = 1280;
  writer.version = "QVDATA:3.14.1592";
  ASSERT_EQ(Open(writer), ddd::kOk);
  EXPECT_TRUE(main_.open);
  EXPECT_EQ(main_.role, ddd::kRoleMain);
  // Opening reads the header and leaves the cursor on the first byte after it.
  EXPECT_EQ(main_.cursor, ddd::kHeaderSize);
  // Major, minor and build packed into 8, 8 and 16 bits: 3 is 03, 14 is 0E and 1592 is 0638.
  EXPECT_EQ(main_.version, 0x030E0638u);
  EXPECT_EQ(main_.format, 1280u);
  EXPECT_EQ(companion_.parent, &main_);
  // The two files share one cache object, which is why the companion cannot outlive the main
  // file's cache.
  EXPECT_EQ(companion_.cache, main_.cache);
  EXPECT_EQ(companion_.format, 1280u);
  EXPECT_EQ(std::u16string(main_.companionName), u"QVDATA.cdd");
  EXPECT_EQ(std::u16string(companion_.companionName), u"QVDATA.cdd");
  EXPECT_EQ(DddLastMainFormat(), 1280u);
  EXPECT_TRUE(main_.cache->resourceSwitch);

  DddHeaderObject* header = nullptr;
  ASSERT_EQ(DddReadHeaderObject(&main_, &header), ddd::kOk);
  EXPECT_EQ(header->head.type, 1);
  EXPECT_EQ(std::u16string(header->firstName), u"QV device data");
  EXPECT_EQ(std::u16string(header->secondName), u"QV");
  EXPECT_EQ(std::u16string(header->companionName), u"QVDATA.cdd");
  EXPECT_EQ(header->major, 3);
  EXPECT_EQ(header->minor, 14);
  EXPECT_EQ(header->build, 1592);
  EXPECT_EQ(header->format, 1280u);
  // Releases what the read allocated for the object; the pair itself stays open.
  DddFreeObjectBody(&header->head);

  // The last format is kept outside the file objects, so it takes this reset, not a new DddFile,
  // to bring it back to 0.
  ResetRenderPluginForTest();
  EXPECT_EQ(DddLastMainFormat(), 0u);
}

TEST_F(DddTest, PathsWithoutTheMainExtensionAreRefused) {
  // A good pair exists at the regular path, so the calls with a null output below cannot fail for
  // want of a file.
  WritePair(dw::DddPairWriter().Build());
  // Valid main images are stored under two of the wrong names, so it must be the extension that
  // gets them refused and not a missing or bad file.
  WriteMachineFile(kDriverFolder + u"QVDATA", dw::DddPairWriter().Build().main);
  WriteMachineFile(kDriverFolder + u"QVDATA.cdd.ddx", dw::DddPairWriter().Build().main);
  for (const std::u16string& path : {kDriverFolder + u"QVDATA", kDriverFolder + u"QVDATA.cdd.ddx",
                                     kDriverFolder + u"QVDATA.dd", kDriverFolder + u"QVDATA.dddd", std::u16string()}) {
    SCOPED_TRACE(std::string(path.begin(), path.end()));
    EXPECT_EQ(DddOpenFilePair(path.c_str(), &main_, &companion_), ddd::kBad);
    ExpectClosed(main_);
    ExpectClosed(companion_);
  }
  // Each of the three pointers is required; leaving out either output fails as well as leaving out
  // the path.
  EXPECT_EQ(DddOpenFilePair(nullptr, &main_, &companion_), ddd::kBad);
  EXPECT_EQ(DddOpenFilePair(kPairPath.c_str(), nullptr, &companion_), ddd::kBad);
  EXPECT_EQ(DddOpenFilePair(kPairPath.c_str(), &main_, nullptr), ddd::kBad);
  // None of the refused calls may record a format.
  EXPECT_EQ(DddLastMainFormat(), 0u);
}

TEST_F(DddTest, AFaultyCompanionLeavesNeitherFileOpen) {
  struct Case {
    const char* what;
    bool writeCompanion;
    std::uint32_t companionFormat;
    // Stored as the wanted size plus one, because 0 already means uncut: 100 leaves 99 bytes and 1
    // leaves an empty file.
    std::size_t companionSize;  // 0: whole
  };
  for (const Case& c : {Case{"missing", false, 8192, 0}, Case{"another format", true, 1024, 0},
                        Case{"cut in its header", true, 8192, 100}, Case{"empty", true, 8192, 1}}) {
    SCOPED_TRACE(c.what);
    dw::DddPairWriter writer;
    // The main file keeps its format, so the row with 1024 differs from it in this one number and
    // fails on the comparison.
    writer.companionFormat = c.companionFormat;
    dw::PairImage pair = writer.Build();
    if (c.companionSize) pair.companion.resize(c.companionSize - 1);
    WriteMachineFile(kPairPath, pair.main);
    if (c.writeCompanion) WriteMachineFile(kCompanionPath, pair.companion);
    else std::filesystem::remove(*HostPathFromWindows(kCompanionPath));
    EXPECT_EQ(DddOpenFilePair(kPairPath.c_str(), &main_, &companion_), ddd::kBad);
    // The main file is valid in each row and could be opened alone, so it has to be closed again
    // once its companion fails.
    ExpectClosed(main_);
    ExpectClosed(companion_);
    // The format is not recorded for a main file whose pair failed, even though its own header was
    // good.
    EXPECT_EQ(DddLastMainFormat(), 0u);
  }
}

// The companion resolves its strings through the main file's cache: the main file cannot be
// closed under it, and closes once the companion has.
TEST_F(DddTest, AMainFileStaysOpenWhileItsCompanionIs) {
  dw::DddPairWriter writer;
  writer.SetGlobalTexts(13, {S::Text("thirteen")});
  ASSERT_EQ(Open(writer), ddd::kOk);
  // Counts the companions that use the cache: at 1 the main file refuses to unmap, at 0 it lets
  // go.
  EXPECT_EQ(main_.cache->companions, 1u);
  EXPECT_EQ(DddUnmapFile(&main_), ddd::kBad);
  ASSERT_TRUE(main_.open);
  // The refused unmap must leave the cache in place, as the companion reads its string through it
  // next.
  ASSERT_EQ(companion_.cache, main_.cache);
  ASSERT_EQ(DddSeekGlobal(&companion_, 13), ddd::kOk);
  DddString text{};
  ASSERT_EQ(DddReadCountedString(&companion_, &text), ddd::kOk);
  ExpectText(text, "thirteen");
  DddFreeString(&text);
  // Closing order matters: the companion goes first and lowers the count, and the same call on the
  // main file then succeeds.
  EXPECT_EQ(DddUnmapFile(&companion_), ddd::kOk);
  ExpectClosed(companion_);
  EXPECT_EQ(main_.cache->companions, 0u);
  EXPECT_EQ(DddUnmapFile(&main_), ddd::kOk);
  ExpectClosed(main_);
  EXPECT_EQ(DddUnmapFile(&main_), ddd::kBad);  // not open
}

TEST_F(DddTest, VersionTexts) {
  struct Case {
    std::string version;
    // Text that does not have the expected shape gives kBad, while well-formed numbers too large
    // for their bits give kBadVersion.
    WORD status;
    // Major in the top byte, minor in the next and build in the low 16 bits, so 1.2.3 gives
    // 0x01020003 and 255.255.65535 sets every bit.
    DWORD versionWord;
  };
  for (const Case& c : std::vector<Case>{
           {":255.255.65535", ddd::kOk, 0xFFFFFFFF},
           {"QV:1.2.3", ddd::kOk, 0x01020003},
           {"a:b:7-8_9", ddd::kBad, 0},  // the digits must follow the first ':'
           {"QV:0/0 0", ddd::kOk, 0},    // any one character separates
           {"QV 1.2.3", ddd::kBad, 0},   // no ':'
           {":1.2", ddd::kBad, 0},       // ends before the build
           {":1.2.", ddd::kBad, 0},
           {":", ddd::kBad, 0},
           {":256.0.0", ddd::kBadVersion, 0},
           {":1.256.0", ddd::kBadVersion, 0},
           {":1.0.65536", ddd::kBadVersion, 0},
           {":9999999999.0.0", ddd::kBadVersion, 0},
       }) {
    SCOPED_TRACE(c.version);
    dw::DddPairWriter writer;
    writer.version = c.version;
    EXPECT_EQ(Open(writer), c.status);
    if (c.status == ddd::kOk) {
      EXPECT_EQ(main_.version, c.versionWord);
    } else {
      ExpectClosed(main_);
      ExpectClosed(companion_);
    }
    // Runs for refused versions too, where both files are already closed.
    DddClosePair(&main_, &companion_);
  }
}

TEST_F(DddTest, FormatNumbersHoldSevenBitsPerByte) {
  struct Case {
    // Most significant byte first, seven bits from each: 00 00 40 00 is 0x40 * 128 = 8192, and 00
    // 00 3F 7F is 63 * 128 + 127 = 8191. Four bytes of 7F give the 28-bit maximum.
    std::array<std::uint8_t, 4> bytes;
    WORD status;
    DWORD format;
  };
  for (const Case& c : std::vector<Case>{
           {{0x00, 0x00, 0x40, 0x00}, ddd::kOk, 8192},
           {{0x00, 0x00, 0x3F, 0x7F}, ddd::kOk, 8191},
           {{0x00, 0x00, 0x03, 0x7F}, ddd::kOk, 511},
           {{0x00, 0x00, 0x20, 0x00}, ddd::kOk, 4096},
           {{0x7F, 0x7F, 0x7F, 0x7F}, ddd::kOk, 0x0FFFFFFF},
           {{0x00, 0x00, 0x00, 0x80}, ddd::kBad, 0},  // a byte of 0x80 or more
           {{0x80, 0x00, 0x00, 0x00}, ddd::kBad, 0},
           {{0x00, 0xFF, 0x00, 0x01}, ddd::kBad, 0},
       }) {
    SCOPED_TRACE(c.format);
    dw::DddPairWriter writer;
    writer.format = c.format;
    // Puts the row's exact bytes into the header, which is how values with the top bit set get
    // there.
    writer.formatBytes = c.bytes;
    // Taken anew for each row, since a row that opens changes it. A fixed expectation would hold
    // for the first failing row at most.
    const DWORD before = DddLastMainFormat();
    EXPECT_EQ(Open(writer), c.status);
    // Failing rows expect 0 here: the file object does not keep a format it could not decode.
    EXPECT_EQ(main_.format, c.format);
    // A pair that fails to open leaves the last opened main file's format as it was.
    EXPECT_EQ(DddLastMainFormat(), c.status == ddd::kOk ? c.format : before);
    if (c.status != ddd::kOk) ExpectClosed(main_);
    DddClosePair(&main_, &companion_);
  }
}

TEST_F(DddTest, ParseVersionStopsAtTheFieldEnd) {
  DWORD version = 7;
  const char text[] = ":1.2.3456789";
  // The length argument ends the number in the middle of its digits: the build is read as 34, or
  // 0x22, although more digits follow in memory.
  EXPECT_EQ(DddParseVersion(text, 7, &version), ddd::kOk);  // ":1.2.34"
  EXPECT_EQ(version, 0x01020022u);
  // Four characters are ":1.2", which stops before the build. The version is then set to 0 and
  // does not keep the result of the call above.
  EXPECT_EQ(DddParseVersion(text, 4, &version), ddd::kBad);
  EXPECT_EQ(version, 0u);
  EXPECT_EQ(DddParseVersion(nullptr, 4, &version), ddd::kBad);
}

TEST_F(DddTest, CursorPrimitivesStayInsideTheImage) {
  dw::DddPairWriter writer;
  ASSERT_EQ(Open(writer), ddd::kOk);
  const DWORD size = main_.size;
  BYTE byte = 0;
  WORD word = 0;
  DWORD dword = 0;
  // The position just past the last byte is a valid place for the cursor, though nothing can be
  // read there.
  EXPECT_EQ(DddSeek(&main_, size), ddd::kOk);
  EXPECT_EQ(DddReadByte(&main_, &byte), ddd::kBad);
  EXPECT_EQ(DddSeek(&main_, size + 1), ddd::kBad);
  // Three bytes remain, one too few for the dword but enough for the word read after it.
  EXPECT_EQ(DddSeek(&main_, size - 3), ddd::kOk);
  EXPECT_EQ(DddReadDword(&main_, &dword), ddd::kBad);
  EXPECT_EQ(main_.cursor, size - 3);  // a failed read does not move the cursor
  EXPECT_EQ(DddReadWord(&main_, &word), ddd::kOk);
  // The word moved the cursor to size - 1, so two more would be size + 1, one beyond the permitted
  // end.
  EXPECT_EQ(DddSeekRelative(&main_, 2), ddd::kBad);
  // The refused step left the cursor at size - 1, which is why going back by exactly that much
  // arrives at 0.
  EXPECT_EQ(DddSeekRelative(&main_, -static_cast<LONG>(size - 1)), ddd::kOk);
  EXPECT_EQ(main_.cursor, 0u);
  EXPECT_EQ(DddSeekRelative(&main_, -1), ddd::kBad);
  EXPECT_EQ(DddStepBack(&main_, 1), ddd::kBad);
  // A read of no bytes counts as a bad call, not as an empty success.
  EXPECT_EQ(DddReadBytes(&main_, &dword, 0), ddd::kBad);
  EXPECT_EQ(DddSeek(&main_, ddd::kFormatOffset), ddd::kOk);
  EXPECT_EQ(DddReadDword(&main_, &dword), ddd::kOk);
  EXPECT_EQ(dword, 0x00400000u);  // 8192 stored 00 00 40 00, read little-endian
  EXPECT_EQ(DddStepBack(&main_, 4), ddd::kOk);
  EXPECT_EQ(main_.cursor, ddd::kFormatOffset);

  // A zeroed object stands for a file that was not opened; the cursor calls must refuse it before
  // touching its null image.
  DddFile closed{};
  EXPECT_EQ(DddSeek(&closed, 0), ddd::kBad);
  EXPECT_EQ(DddReadByte(&closed, &byte), ddd::kBad);
  EXPECT_EQ(DddUnmapFile(&closed), ddd::kBad);
  // The companion can be unmapped on its own while the main file stays open; the second attempt
  // finds it closed.
  EXPECT_EQ(DddUnmapFile(&companion_), ddd::kOk);
  EXPECT_EQ(DddUnmapFile(&companion_), ddd::kBad);
}

class DddGlobalsTest : public DddTest {
 protected:
  void SetUp() override {
    // The base fixture has to be set up before a pair can be opened in it.
    DddTest::SetUp();
    writer_.SetGlobalNumbers(3, {0x1111, 0x2222});
    writer_.SetGlobalNumbers(7, {0xAB});
    writer_.SetGlobalTexts(13, {S::Text("thirteen")});
    // A list without elements, to tell a stored count of 0 from an index past the count.
    writer_.SetGlobalNumbers(14, {});
    writer_.SetGlobalNumbers(26, {0x00400000});
    writer_.SetGlobalNumbers(27, {5, 6, 7});
    writer_.SetGlobalTexts(28, {S::Text("qvfonts.bin"), S::Text("")});
    writer_.SetGlobalTexts(35, {S::Text("dddstr1.dll"), S::Text("dddstr2.dll")});
    writer_.SetGlobalNumbers(39, {0xDEADBEEF});
    writer_.SetGlobalNumbers(41, {0x4141});
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests below can rely on
    // an open pair.
    ASSERT_EQ(Open(writer_), ddd::kOk);
  }
  dw::DddPairWriter writer_;
};

TEST_F(DddGlobalsTest, NumericReads) {
  struct Case {
    // Four values of the same type in a row: a swapped pair in a table line would still compile.
    WORD field, size, index, status;
    // Also what the output must hold after a failure, which is 0 in each failing row.
    DWORD value;
  };
  for (const Case& c : std::vector<Case>{
           {0, 4, 0, ddd::kOk, 0},  // the block length; checked below
           {3, 2, 1, ddd::kOk, 0x2222},
           {7, 1, 0, ddd::kOk, 0xAB},
           {7, 1, 5, ddd::kOk, 0xAB},  // past a count of 1: element 0
           {26, 4, 0, ddd::kOk, 0x00400000},
           {27, 2, 0, ddd::kOk, 5},
           {27, 2, 2, ddd::kOk, 7},
           {27, 2, 3, ddd::kOk, 5},  // past the count: element 0
           {39, 4, 0, ddd::kOk, 0xDEADBEEF},
           {41, 2, 0, ddd::kOk, 0x4141},
           {14, 1, 0, ddd::kNotFound, 0},  // a stored count of 0 has no element
           {42, 2, 0, ddd::kBad, 0},
           {7, 3, 0, ddd::kBad, 0},
       }) {
    SCOPED_TRACE(std::to_string(c.field) + "/" + std::to_string(c.index));
    // Starts at 99, so a failing read has to clear it and cannot pass by leaving it alone.
    DWORD value = 99;
    EXPECT_EQ(DddReadGlobalNumber(&main_, c.field, c.size, c.index, &value), c.status);
    if (c.field != 0) {
      EXPECT_EQ(value, c.value);
    }
  }
  DWORD length = 0;
  ASSERT_EQ(DddReadGlobalNumber(&main_, 0, 4, 0, &length), ddd::kOk);
  // The stored length counts neither its own four bytes nor the gap: length field, block and gap
  // together end exactly where the directory begins.
  EXPECT_EQ(ddd::kGlobalLengthOffset + 4 + length + ddd::kDirectoryGap, image_.directoryOffset);
}

TEST_F(DddGlobalsTest, TextReads) {
  struct Case {
    WORD field, index, status;
    const char* text;
  };
  // Unlike numbers, texts do not fall back to element 0: index 2 in the two names of field 35 is
  // refused.
  for (const Case& c : std::vector<Case>{
           {28, 0, ddd::kOk, "qvfonts.bin"},
           {28, 1, ddd::kOk, ""},
           {35, 1, ddd::kOk, "dddstr2.dll"},
           {35, 2, ddd::kBad, ""},
           {13, 0, ddd::kOk, "thirteen"},
           {17, 0, ddd::kOk, ""},  // a field of one element, stored empty
           {7, 0, ddd::kBad, ""},  // fixed-size elements are no texts
           {42, 0, ddd::kBad, ""},
       }) {
    SCOPED_TRACE(std::to_string(c.field) + "/" + std::to_string(c.index));
    DddString text{};
    EXPECT_EQ(DddReadGlobalString(&main_, c.field, c.index, &text), c.status);
    // Failing rows expect an empty text, so the output must be usable, and freeable, whatever the
    // status.
    ExpectText(text, c.text);
    DddFreeString(&text);
  }
  EXPECT_EQ(DddScratchInUse(&main_), 0u);
}

TEST_F(DddTest, DirectoryAndIndexLookups) {
  dw::DddPairWriter writer;
  writer.Add(17, 5, dw::SizeObject{});
  writer.Add(17, 6, dw::SizeObject{});
  // A different object under the same id, so returning it in place of the first would show in the
  // body offset.
  writer.Add(17, 5, dw::SizeObject{{{{1, 1}, {1, 1}}}});  // a second id 5: the first one wins
  ASSERT_EQ(Open(writer), ddd::kOk);
  WORD count = 0;
  EXPECT_EQ(DddTypeCount(&main_, 17, &count), ddd::kOk);
  // Counts index entries, not distinct ids, so both objects with id 5 are included.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(DddTypeCount(&main_, 25, &count), ddd::kOk);
  EXPECT_EQ(count, 0);
  struct Case {
    const char* what;
    // A row with position 0 is looked up by id, any other by position. Positions start at 1, so
    // position 2 means the second entry.
    WORD type, id, position, status;
    std::uint32_t bodyOffset;
  };
  const std::uint32_t first = image_.placements[0].bodyOffset;
  const std::uint32_t second = image_.placements[1].bodyOffset;
  for (const Case& c : std::vector<Case>{
           {"by id", 17, 6, 0, ddd::kOk, second},
           {"first of two ids", 17, 5, 0, ddd::kOk, first},
           {"absent id", 17, 7, 0, ddd::kNotFound, 0},
           {"type 26", 26, 5, 0, ddd::kNotFound, 0},
           {"type 1", 1, 5, 0, ddd::kNotFound, 0},
           {"type 2", 2, 5, 0, ddd::kNotFound, 0},
           {"by position", 17, 0, 2, ddd::kOk, second},
           {"position past the count", 17, 0, 4, ddd::kNotFound, 0},
           {"position 65535", 17, 0, 0xFFFF, ddd::kNotFound, 0},
           {"empty type", 25, 0, 1, ddd::kNotFound, 0},
       }) {
    SCOPED_TRACE(c.what);
    DddFile* file = &main_;
    // Both outputs start with values other than the cleared ones, so a failed lookup must reset
    // them to null and 0.
    BYTE selector = 9;
    const WORD status = c.position ? DddLocateByPosition(&main_, &companion_, c.type, c.position, &file, &selector)
                                   : DddLocateById(&main_, &companion_, c.type, c.id, &file, &selector);
    EXPECT_EQ(status, c.status);
    if (status == ddd::kOk) {
      EXPECT_EQ(file, &main_);
      EXPECT_EQ(selector, ddd::kSelectorMain);
      // A successful lookup leaves the cursor on the object's body, ready for the read that
      // follows.
      EXPECT_EQ(main_.cursor, c.bodyOffset);
    } else {
      EXPECT_EQ(file, nullptr);
      EXPECT_EQ(selector, 0);
    }
  }
  DddFile* file = nullptr;
  BYTE selector = 0;
  // Position 0 is a bad argument, whereas a position beyond the count is merely not found.
  EXPECT_EQ(DddLocateByPosition(&main_, &companion_, 17, 0, &file, &selector), ddd::kBad);
  // Type 25 above is known but empty and gives a count of 0; type 26 has no count at all and gives
  // a status instead.
  EXPECT_EQ(DddTypeCount(&main_, 26, &count), ddd::kNotFound);
  // The directory is read from the main file only.
  EXPECT_EQ(DddLocateById(&companion_, &main_, 17, 5, &file, &selector), ddd::kBad);
}

// Files whose offsets, counts or lengths point outside them: status 1, nothing left allocated.
TEST_F(DddTest, MalformedFilesFailWithOne) {
  dw::DddPairWriter writer;
  writer.SetGlobalTexts(35, {S::Text("dddstr1.dll")});
  writer.Add(18, 1, dw::DataObject{"data"});
  writer.Add(25, 2, dw::NamePair{S::Text("n"), S::Text("s")});
  // The choice list's text is one byte long, and the list count case below computes its offset
  // from that; a longer text here would move the count.
  writer.Add(3, 3, dw::ChoiceList{S::Text("c"), 0, 1, 0, {1, 2}, {}, {}, 0, S::Text("")});
  // The last argument puts the body into the companion, while its index entry stays in the main
  // file.
  writer.Add(18, 4, dw::DataObject{"in companion"}, true);
  // Built once; each case damages a copy, so the offsets taken from here are valid for every case.
  const dw::PairImage good = writer.Build();
  const std::uint32_t directory = good.directoryOffset;
  const auto& placements = good.placements;
  const std::size_t typeOf18 = static_cast<std::size_t>(ddd::TypePosition(18));

  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; what they need is
    // passed in, and the generic parameters take their types from this signature.
    void (*mutate)(dw::PairImage&, std::uint32_t directory, const std::vector<dw::Placement>&, std::size_t typeOf18);
    WORD type, id;
  };
  const Case cases[] = {
      {"index offset past the end",
       [](dw::PairImage& p, std::uint32_t d, const auto&, std::size_t t) {
         // A directory entry takes seven bytes and holds the offset of its type's index three
         // bytes in. The size itself is a position where nothing can be read.
         PutDword(p.main, d + 7 * t + 3, static_cast<std::uint32_t>(p.main.size()));
       },
       18, 1},
      {"index offset near 4 GiB",
       [](dw::PairImage& p, std::uint32_t d, const auto&, std::size_t t) {
         // Two more bytes would wrap a 32-bit sum to 0, so a bounds check that adds first and
         // compares afterwards would let this offset pass.
         PutDword(p.main, d + 7 * t + 3, 0xFFFFFFFE);
       },
       18, 1},
      {"body offset past the end",
       [](dw::PairImage& p, std::uint32_t, const auto& pl, std::size_t) {
         // The body offset sits three bytes into the index entry. One past the size is used
         // because a seek to the size itself would succeed.
         PutDword(p.main, pl[0].entryOffset + 3, static_cast<std::uint32_t>(p.main.size() + 1));
       },
       18, 1},
      {"companion body offset past its end",
       [](dw::PairImage& p, std::uint32_t, const auto& pl, std::size_t) {
         // Changed in the main file, where the entry is stored, but measured against the
         // companion, whose size is the limit for this body.
         PutDword(p.main, pl[3].entryOffset + 3, static_cast<std::uint32_t>(p.companion.size() + 10));
       },
       18, 4},
      {"index count of 65535",
       [](dw::PairImage& p, std::uint32_t, const auto& pl, std::size_t) {
         // The count is the word just in front of the first entry. Id 0xBEEF is not in the index,
         // so the search runs past the real entries, and running out of the image must end it with
         // kBad and not with kNotFound.
         PutWord(p.main, pl[0].entryOffset - 2, 0xFFFF);
       },
       18, 0xBEEF},
      {"data longer than the image",
       [](dw::PairImage& p, std::uint32_t, const auto& pl, std::size_t) {
         // The length word of the data lies six bytes into the body.
         PutWord(p.main, pl[0].bodyOffset + 6, 0xFFFF);
       },
       18, 1},
      {"string longer than the image",
       [](dw::PairImage& p, std::uint32_t, const auto& pl, std::size_t) {
         PutWord(p.main, pl[1].bodyOffset + 6, 0xFFFF);
       },
       25, 2},
      {"list count of 65535",
       [](dw::PairImage& p, std::uint32_t, const auto& pl, std::size_t) {
         // Starts behind the same six bytes; the 3 is the text "c" with its length word, and the
         // remaining terms lead over the fixed values to the count, 18 bytes into the body.
         PutWord(p.main, pl[2].bodyOffset + 6 + 3 + 1 + 2 + 2 + 4, 0xFFFF);
       },
       3, 3},
      {"global block length past the end",
       [](dw::PairImage& p, std::uint32_t, const auto&, std::size_t) {
         // The directory is located by adding this length to fixed offsets, so a value this close
         // to 4 GiB can wrap a 32-bit sum back into the file.
         PutDword(p.main, ddd::kGlobalLengthOffset, 0xFFFFFFF0);
       },
       18, 1},
      {"cut after the globals",
       [](dw::PairImage& p, std::uint32_t d, const auto&, std::size_t) { p.main.resize(d + 10); }, 18, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dw::PairImage pair = good;
    c.mutate(pair, directory, placements, typeOf18);
    // The header is intact in each case, so opening succeeds and the damage must be noticed by the
    // lookup or the read.
    ASSERT_EQ(OpenImage(pair), ddd::kOk);
    DddFile* file = nullptr;
    BYTE selector = 0;
    DddObject* object = nullptr;
    WORD status = DddLocateById(&main_, &companion_, c.type, c.id, &file, &selector);
    // Some cases fail in the lookup and others in the body; the second call is made only when the
    // first has supplied a file and a selector.
    if (status == ddd::kOk) status = DddReadObjectBody(file, c.type, TRUE, selector, &object);
    EXPECT_EQ(status, ddd::kBad);
    EXPECT_EQ(object, nullptr);
    // A read that gives up halfway still has to hand back the scratch buffers it took.
    EXPECT_EQ(DddScratchInUse(&main_), 0u);
    DddClosePair(&main_, &companion_);
  }

  // A body in the companion needs the companion.
  ASSERT_EQ(OpenImage(good), ddd::kOk);
  DddFile* file = nullptr;
  BYTE selector = 0;
  // Without the companion the entry is found but cannot be followed, so the status is kBad and not
  // kNotFound.
  EXPECT_EQ(DddLocateById(&main_, nullptr, 18, 4, &file, &selector), ddd::kBad);
  EXPECT_EQ(DddLocateById(&main_, &companion_, 18, 4, &file, &selector), ddd::kOk);
  EXPECT_EQ(file, &companion_);
}

TEST_F(DddTest, AGlobalFieldCountOf65535MakesLaterFieldsUnreadable) {
  dw::DddPairWriter writer;
  // A count of 65535 with a single element behind it, a text of length 1. The explicit 5 keeps the
  // zero byte within the string.
  writer.SetGlobalRaw(28, std::string("\xFF\xFF\x01\x00\x41", 5));
  writer.SetGlobalNumbers(39, {1});
  ASSERT_EQ(Open(writer), ddd::kOk);
  DWORD value = 5;
  // Field 39 itself is well formed, but reaching it means stepping over the elements of field 28,
  // and those run out of the image.
  EXPECT_EQ(DddReadGlobalNumber(&main_, 39, 4, 0, &value), ddd::kBad);
  EXPECT_EQ(value, 0u);
  DddString text{};
  // Field 35 lies behind field 28 too and fails in the same way through the text reader.
  EXPECT_EQ(DddReadGlobalString(&main_, 35, 0, &text), ddd::kBad);
  EXPECT_EQ(text.text, nullptr);
}

TEST_F(DddTest, AHeaderOnlyMainFileOpensButAnswersNothing) {
  dw::DddPairWriter writer;
  dw::PairImage pair = writer.Build();
  // The header is complete, so opening has what it needs, but the global fields and the directory
  // are gone.
  pair.main.resize(ddd::kHeaderSize);
  ASSERT_EQ(OpenImage(pair), ddd::kOk);
  WORD count = 0;
  EXPECT_EQ(DddTypeCount(&main_, 3, &count), ddd::kBad);
  DWORD value = 0;
  EXPECT_EQ(DddReadGlobalNumber(&main_, 7, 1, 0, &value), ddd::kBad);
  DddClosePair(&main_, &companion_);
  // One byte less than the header is the point at which opening itself fails.
  pair.main.resize(ddd::kHeaderSize - 1);
  EXPECT_EQ(OpenImage(pair), ddd::kBad);
  ExpectClosed(main_);
}

}  // namespace
}  // namespace qv::test
