#include "framework/description/dxd/dxd_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "framework/description/dxd/dxd_tree.h"
#include "framework/description/dxd/dxd_tree_dump.h"
#include "framework/description/dxd/tests/dxd_image_support.h"
#include "framework/description/support/qv_file.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"
#include "platform/testing/machine_fixture.h"

using Qvpf::DxdHash;
using Qvpf::GetFileSizeByName;

namespace {

using qv::test::Le16;
using qv::test::Le32;
using qv::test::PackText;
using qv::test::PackTextBytes;
using qv::test::PutLe16;
using qv::test::PutLe32;

// Two top-level entries, the second with a block of one entry.
constexpr std::string_view kTiny = "*A: x\n*F: d\n{\n*O: y\n}\n";

TEST(DxdHashTest, HashesBytesAsSignedValues) {
  struct Case {
    std::string_view text;
    std::uint16_t hash;
  } cases[] = {
      {"", 0},
      {"x", 120},
      {"*A:", 10829},   // (42 * 137 + 65) * 137 + 58, mod 65536
      {"\xE9", 65513},  // 0xE9 counts as -23
      {"\x7F\x80", static_cast<std::uint16_t>(127 * 137 - 128)},
  };
  for (const auto& c : cases) EXPECT_EQ(DxdHash(c.text), c.hash) << c.text;
}

TEST(DxdHashTest, EveryLengthHashesAsTheBytesOneByOne) {
  // Long texts are hashed several bytes a step; the result must be the byte-by-byte value for every
  // length and every byte value.
  std::mt19937 random(58);
  for (std::size_t length = 0; length < 100; ++length) {
    std::string text(length, '\0');
    for (char& c : text) c = static_cast<char>(random());
    std::uint32_t expected = 0;
    for (char c : text) expected = expected * 137u + static_cast<std::uint32_t>(static_cast<std::int8_t>(c));
    EXPECT_EQ(DxdHash(text), static_cast<std::uint16_t>(expected)) << length;
  }
}

TEST(DxdImageTest, PacksTinyDescriptionToExactBytes) {
  const std::vector<std::uint8_t> expected = {
      // header: marker, "BDXD", key 0, version 1, header size 44, total 162, 6 entries, 7 strings,
      // reserved, pool 18, node table at 44, index at 116, pool at 144
      0, 0, 0, 0, 'B', 'D', 'X', 'D', 0, 0, 0, 0, 1, 0, 44, 0, 162, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 18, 0, 0, 0, 44, 0,
      0, 0, 116, 0, 0, 0, 144, 0, 0, 0,
      // entry 0: the entry count
      0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0,
      // entry 1: "*A:" (id 1) = "x" (id 5), hashes 0x2A4D and 0x78, no block
      1, 0, 5, 0, 0x4D, 0x2A, 0x78, 0, 0, 0, 0, 0,
      // entry 2: "*F:" (id 2) = "d" (id 4), hashes 0x2CFA and 0x64, block run at entry 4
      2, 0, 4, 0, 0xFA, 0x2C, 0x64, 0, 4, 0, 0, 0,
      // entry 3: top-level terminator
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      // entry 4: "*O:" (id 3) = "y" (id 6), hashes 0x31CB and 0x79
      3, 0, 6, 0, 0xCB, 0x31, 0x79, 0, 0, 0, 0, 0,
      // entry 5: terminator of the block run
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      // string index: count 7, then the pool offset of each string
      7, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 8, 0, 0, 0, 12, 0, 0, 0, 14, 0, 0, 0, 16, 0, 0, 0,
      // pool in ascending byte order
      '*', 'A', ':', 0, '*', 'F', ':', 0, '*', 'O', ':', 0, 'd', 0, 'x', 0, 'y', 0};
  EXPECT_EQ(PackTextBytes(kTiny), expected);
}

TEST(DxdImageTest, LaysOutNestedBlocksBreadthFirst) {
  // Top run: F1, F2, end. F1's run: O1 (with a block), O2, end. F2's run: only its terminator.
  // O1's run: K, end.
  const CDxdImage image = PackText("*F: 1\n{\n*O: 1\n{\n*K: v\n}\n*O: 2\n}\n*F: 2\n{\n}\n");
  struct Row {
    std::uint32_t index;
    const char* keyword;
    const char* value;
    std::uint32_t child;
  } rows[] = {
      {1, "*F:", "1", 4}, {2, "*F:", "2", 7}, {3, "", "", 0},     {4, "*O:", "1", 8}, {5, "*O:", "2", 0},
      {6, "", "", 0},     {7, "", "", 0},     {8, "*K:", "v", 0}, {9, "", "", 0},
  };
  ASSERT_EQ(image.NodeCount(), 10u);
  EXPECT_EQ(image.Node(0).child, 10u);
  for (const auto& row : rows) {
    EXPECT_STREQ(image.Keyword(row.index), row.keyword) << row.index;
    EXPECT_STREQ(image.Value(row.index), row.value) << row.index;
    EXPECT_EQ(image.Node(row.index).child, row.child) << row.index;
  }
}

TEST(DxdImageTest, CountsEntriesAndStringsOfTheSmallestDescriptions) {
  struct Case {
    std::string_view text;
    std::uint32_t nodes;
    std::uint16_t strings;
  } cases[] = {
      {"", 2, 1},            // entry 0 and the top-level terminator
      {"*A: x\n", 3, 3},     // entry 0, the entry, the terminator; index entry 0, keyword, value
      {"*A: \"\"\n", 3, 3},  // the empty value is a string of its own
      {"*A: AB\n*B: A\n", 4, 5},
  };
  for (const auto& c : cases) {
    const CDxdImage image = PackText(c.text);
    EXPECT_EQ(image.NodeCount(), c.nodes) << c.text;
    EXPECT_EQ(image.StringCount(), c.strings) << c.text;
    EXPECT_EQ(image.Node(0).child, c.nodes) << c.text;
    EXPECT_TRUE(CDxdImage::Validate(image.Bytes())) << c.text;
  }
  // A text that is a prefix of another gets the smaller id.
  const CDxdImage image = PackText("*A: AB\n*B: A\n");
  EXPECT_LT(image.GetStringId("A"), image.GetStringId("AB"));
  EXPECT_EQ(image.GetStringId("missing"), 0);
}

TEST(DxdImageTest, TextsSharingLongBeginningsGetIdsInByteOrder) {
  // Texts that agree on 8, 16 or more bytes, end inside or at the end of such a stretch, or differ
  // only in a byte above 0x7F, met out of order.
  const std::vector<std::string> values = {
      "RESDLL.StringRes.1170", "RESDLL.StringRes.117", "RESDLL.StringRes.1171", "RESDLL.StringRes",
      "RESDLL.StringRes.",     "RESDLL.S",             "RESDLL.",              "RESDLL.StringRes.1170.",
      "RESDLL.StringRes\xc3",  "RESDLL.StringRes~",    "RESDLL.BitmapRes.200", "RESDLL.StringRes.1170.1170.1170",
      "RESDLL.StringRes.1170.1170.117",                 "RESDLL.StringRes.1170.1170.1171", "R", "RESDLL.Sz",
  };
  // The same among hundreds of texts (which a description of any size has): short texts that are
  // beginnings of each other, and longer ones that share their first eight bytes.
  std::vector<std::string> many = values;
  for (int i = 0; i < 400; ++i) {
    std::string shortText;
    for (int digits = i; digits > 0; digits /= 3) shortText += "ab\xc3"[digits % 3];
    many.push_back(shortText.empty() ? "-" : shortText);
    many.push_back("RESDLL.StringRes." + std::to_string((i * 7919) % 1000));
  }
  for (const std::vector<std::string>* set : std::array<const std::vector<std::string>*, 2>{&values, &many}) {
    std::string text;
    for (std::size_t i = 0; i < set->size(); ++i) text += "*V" + std::to_string(i) + ": " + (*set)[i] + "\n";
    const CDxdImage image = PackText(text);
    ASSERT_TRUE(CDxdImage::Validate(image.Bytes()));
    for (std::uint32_t id = 1; id + 1 < image.StringCount(); ++id) {
      const std::string_view text1(image.String(id), image.StringLength(id));
      const std::string_view text2(image.String(id + 1), image.StringLength(id + 1));
      EXPECT_LT(text1, text2) << id;
    }
    for (const auto& value : *set) EXPECT_NE(image.GetStringId(value.c_str()), 0) << value;
  }
}

TEST(DxdImageTest, EveryEntryKeepsItsOwnTextsAmongThousandsOfDistinctOnes) {
  // Thousands of distinct texts (the look-up of texts grows many times over), values met again
  // later, values that spell a keyword of another entry, and every seventh entry with a block: each
  // entry must read back its own keyword and value, and each block its own entry.
  struct Entry {
    std::string keyword, value;
    bool block;
  };
  std::vector<Entry> entries;
  for (int i = 0; i < 6000; ++i) {
    std::string value = i % 3 == 0 ? "v" + std::to_string(i % 1500) : "RESDLL.StringRes." + std::to_string(i);
    if (i % 500 == 1) value = "*K" + std::to_string(i / 2) + ":";
    entries.push_back({"*K" + std::to_string(i) + ":", value, i % 7 == 0});
  }
  std::string text;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    text += entries[i].keyword + " " + entries[i].value + "\n";
    if (entries[i].block) text += "{\n*Child: c" + std::to_string(i % 2000) + "\n}\n";
  }
  const CDxdImage image = PackText(text);
  ASSERT_TRUE(CDxdImage::Validate(image.Bytes()));
  // The top-level run holds the entries in order; each block is a run of one entry and its end.
  ASSERT_EQ(image.NodeCount(), 1 + entries.size() + 1 + 2 * ((entries.size() + 6) / 7));
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    const std::uint32_t index = i + 1;
    ASSERT_STREQ(image.Keyword(index), entries[i].keyword.c_str());
    ASSERT_STREQ(image.Value(index), entries[i].value.c_str());
    const std::uint32_t child = image.Node(index).child;
    ASSERT_EQ(child != 0, entries[i].block);
    if (child == 0) continue;
    ASSERT_STREQ(image.Keyword(child), "*Child:");
    ASSERT_EQ(image.Value(child), "c" + std::to_string(i % 2000));
    ASSERT_EQ(image.Node(child + 1).keywordId, 0);
  }
}

TEST(DxdImageTest, RefusesMoreDistinctTextsThanStringIdsCanName) {
  std::string text;
  for (int i = 0; i < 65534; ++i) text += "*Feature: f" + std::to_string(i) + "\n";
  EXPECT_THROW(PackText(text), std::invalid_argument);  // 65534 values plus the keyword
  EXPECT_FALSE(PackText(text.substr(text.find('\n') + 1)).IsEmpty());
}

// The tables of a load and of a pack hash texts with a seed chosen once per process, and a load's
// entries with the address of its own copy of the keyword, so no two loads hash alike. Nothing the
// hashes decide may reach the tree or the image: two loads here give one tree and one image, and
// the image is the one every other process packed (its digest below). The description re-opens
// merged blocks and rewrites entries on levels long enough to be searched through their tables.
TEST(DxdImageTest, LoadsAndPacksDoNotDependOnTheirHashes) {
  std::string text;
  for (int i = 0; i < 400; ++i) {
    const std::string n = std::to_string(i);
    text += "*Feature: F" + std::to_string(i * 37 % 97) + "\n{\n*Option: RESDLL.StringRes." +
            std::to_string(i * 7919 % 1000) + "\n{\n*Cmd: c" + n + "\n}\n*DefaultOption: o" + std::to_string(i % 13) +
            "\n}\n*Key" + std::to_string(i % 61) + ": value." + n + "\n*Feature: Big\n{\n*Option: o" +
            std::to_string(i % 50) + "\n{\n*Cmd: \"" + n + "\"\n}\n*Shown: " + std::to_string(i % 3) + "\n}\n";
  }
  CDxdTree first, second;
  first.LoadText(text, u"C:\\drv\\test.dxd");
  second.LoadText(text, u"C:\\drv\\test.dxd");
  EXPECT_EQ(Qvpf::DumpDxdTree(first.GetRoot()), Qvpf::DumpDxdTree(second.GetRoot()));
  const CDxdImage image = Qvpf::PackDxdTree(first.GetRoot());
  const CDxdImage again = Qvpf::PackDxdTree(second.GetRoot());
  ASSERT_TRUE(std::ranges::equal(image.Bytes(), again.Bytes()));
  std::uint64_t digest = 0xCBF29CE484222325ull;  // FNV-1a
  for (const std::uint8_t byte : image.Bytes()) digest = (digest ^ byte) * 0x100000001B3ull;
  EXPECT_EQ(digest, 0x70FCAF5BC56F3804ull) << image.Bytes().size() << " bytes";
}

TEST(DxdImageValidationTest, RejectsEveryTruncationAndAnAppendedByte) {
  std::vector<std::uint8_t> bytes = PackTextBytes(kTiny);
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    const CDxdImage image = CDxdImage::FromBytes({bytes.begin(), bytes.begin() + length});
    EXPECT_TRUE(image.IsEmpty()) << length;
    EXPECT_EQ(image.Header().cacheKey, kDxdEmptyImageKey);
  }
  bytes.push_back(0);
  EXPECT_TRUE(CDxdImage::FromBytes(bytes).IsEmpty());
}

TEST(DxdImageValidationTest, RejectsEveryBitFlipOutsideTheCacheKey) {
  const std::vector<std::uint8_t> good = PackTextBytes(kTiny);
  ASSERT_TRUE(CDxdImage::Validate(good));
  for (std::size_t offset = 0; offset < good.size(); ++offset) {
    for (int bit = 0; bit < 8; ++bit) {
      // The magic (4..7), the key (8..11) and the version (12..13) are not read: any value is free.
      const bool free = offset >= 4 && offset < 14;
      std::vector<std::uint8_t> bytes = good;
      bytes[offset] ^= static_cast<std::uint8_t>(1 << bit);
      std::string why;
      EXPECT_EQ(CDxdImage::Validate(bytes, &why), free) << "byte " << offset << " bit " << bit << ": " << why;
    }
  }
}

TEST(DxdImageValidationTest, RejectsIndicesThatLeaveTheImageOrLoop) {
  const std::vector<std::uint8_t> good = PackTextBytes(kTiny);
  constexpr std::size_t kEntry2 = 44 + 2 * 12;
  constexpr std::size_t kEntry1 = 44 + 1 * 12;
  struct Case {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> damage;
  } cases[] = {
      {"child run loops back to the top run", [](auto& b) { PutLe32(b, kEntry2 + 8, 1); }},
      {"child run past the table", [](auto& b) { PutLe32(b, kEntry2 + 8, 1000); }},
      {"child run on its own terminator", [](auto& b) { PutLe32(b, kEntry2 + 8, 3); }},
      {"value id past the index", [](auto& b) { PutLe16(b, kEntry1 + 2, 7); }},
      {"keyword id past the index", [](auto& b) { PutLe16(b, kEntry1, 0xFFFF); }},
      {"string offset past the pool", [](auto& b) { PutLe32(b, 116 + 4 * 6, 0x7FFFFFFF); }},
      {"offsets that wrap around 32 bits",
       [](auto& b) {
         // 0x15555556 entries: 44 + n * 12 is 0x100000024 + 44, which wraps to a small number.
         const std::uint32_t n = 0x15555556u;
         const std::uint32_t index = static_cast<std::uint32_t>(44ull + n * 12ull);
         PutLe32(b, 20, n);
         PutLe32(b, 36, index);
         PutLe32(b, 40, index + 7 * 4);
         PutLe32(b, 16, index + 7 * 4 + 18);
       }},
      {"last string without its NUL", [](auto& b) { b.back() = 'z'; }},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = good;
    c.damage(bytes);
    EXPECT_FALSE(CDxdImage::Validate(bytes)) << c.name;
    EXPECT_TRUE(CDxdImage::FromBytes(bytes).IsEmpty()) << c.name;
  }
}

// A description whose image holds short and long texts (both sides of 32 bytes, prefixes of each
// other, bytes above 127, the empty text), nested and empty blocks and repeated keywords.
std::string MixedDescription() {
  std::string text = "*Top: \"\"\n*Name: \"caf\xc3\xa9 \xff\"\n";
  for (int f = 0; f < 6; ++f) {
    const std::string n = std::to_string(f);
    text += "*Feature: F" + n + "\n{\n*Default: Opt" + n + "\n";
    for (int o = 0; o < 5; ++o) {
      const std::string m = std::to_string(o);
      text += "*Option: Opt" + m + (f % 2 ? m : "") + "\n{\n*Cmd: \"" +
              std::string(static_cast<std::size_t>(27 + f + o), 'c') + "\"\n*Size: (" + m + "," + n + ")\n}\n";
    }
    text += "*Option: Empty\n{\n}\n}\n";
  }
  return text;
}

TEST(DxdImageValidationTest, QuickAndStepByStepChecksAgreeOnEveryDamage) {
  const std::vector<std::uint8_t> good = PackTextBytes(MixedDescription());
  ASSERT_TRUE(CDxdImage::Validate(good));
  ASSERT_TRUE(CDxdImage::ValidateStepByStep(good));
  const auto agree = [](const std::vector<std::uint8_t>& bytes) {
    return CDxdImage::Validate(bytes) == CDxdImage::ValidateStepByStep(bytes);
  };
  std::size_t refused = 0, tried = 0;
  for (std::size_t offset = 0; offset < good.size(); ++offset) {
    std::vector<std::uint8_t> bytes = good;
    for (const int value : {0x00, 0xFF, 0x01, 0x80, -1, -2, -3, -4, -5, -6, -7, -8}) {
      // Negative values flip bit -value - 1.
      bytes[offset] =
          value >= 0 ? static_cast<std::uint8_t>(value) : good[offset] ^ static_cast<std::uint8_t>(1 << (-value - 1));
      if (bytes[offset] == good[offset]) continue;
      ++tried;
      EXPECT_TRUE(agree(bytes)) << "byte " << offset << " set to " << int{bytes[offset]};
      refused += CDxdImage::Validate(bytes) ? 0 : 1;
    }
  }
  // Nearly every damage is refused (a changed cache key is not damage).
  EXPECT_GT(refused, tried * 9 / 10);
  // Several bytes at once, anywhere past the header.
  std::mt19937 random(58);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes = good;
    const int count = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i)
      bytes[kDxdHeaderSize + random() % (bytes.size() - kDxdHeaderSize)] = static_cast<std::uint8_t>(random());
    EXPECT_TRUE(agree(bytes)) << "round " << round;
  }
  // What a forger would write: entries whose ids name other strings with those strings' hashes,
  // child links to every entry, terminators moved.
  const CDxdImage image = CDxdImage::FromBytes(good);
  const std::uint32_t entries = image.NodeCount();
  for (std::uint32_t e = 1; e < entries; ++e) {
    const std::size_t at = kDxdHeaderSize + std::size_t{e} * kDxdNodeSize;
    for (std::uint32_t child = 0; child <= entries; ++child) {
      std::vector<std::uint8_t> bytes = good;
      PutLe32(bytes, at + 8, child);
      EXPECT_TRUE(agree(bytes)) << "entry " << e << " child " << child;
    }
    for (std::uint32_t id = 0; id <= image.StringCount(); ++id) {
      const std::uint16_t hash = DxdHash(std::string_view(image.String(id), image.StringLength(id)));
      for (const std::size_t field : {std::size_t{0}, std::size_t{2}}) {
        std::vector<std::uint8_t> bytes = good;
        PutLe16(bytes, at + field, static_cast<std::uint16_t>(id));
        PutLe16(bytes, at + field + 4, hash);
        EXPECT_TRUE(agree(bytes)) << "entry " << e << " field " << field << " id " << id;
      }
    }
    // The entry made a terminator, and the terminator after it made an entry.
    std::vector<std::uint8_t> bytes = good;
    for (std::size_t i = 0; i < kDxdNodeSize; ++i) bytes[at + i] = 0;
    EXPECT_TRUE(agree(bytes)) << "entry " << e << " ended its run";
  }
}

TEST(DxdImageValidationTest, EmptyImageAnswersNothing) {
  const CDxdImage image = CDxdImage::FromBytes({});
  EXPECT_TRUE(image.IsEmpty());
  EXPECT_EQ(image.Header().totalSize, 44u);
  EXPECT_EQ(image.Header().cacheKey, kDxdEmptyImageKey);
  EXPECT_EQ(image.Node(1).keywordId, 0);
  EXPECT_STREQ(image.Keyword(1), "");
  EXPECT_TRUE(image.Bytes().empty());
}

class DxdImageFileTest : public qv::test::MachineTest {};

TEST_F(DxdImageFileTest, SavesStampedImageAndReadsItBack) {
  CDxdImage image = PackText(kTiny);
  const std::u16string path = u"C:\\Windows\\Temp\\tiny.dxdc";
  ASSERT_TRUE(image.Save(path, 0x12345678u));
  EXPECT_EQ(std::string(image.Header().magic, 4), "CDXD");
  EXPECT_EQ(image.Header().cacheKey, 0x12345678u);

  const CDxdImage read(path);
  ASSERT_FALSE(read.IsEmpty());
  EXPECT_EQ(std::string(read.Header().magic, 4), "CDXD");
  EXPECT_EQ(read.Header().cacheKey, 0x12345678u);
  EXPECT_TRUE(std::equal(read.Bytes().begin(), read.Bytes().end(), image.Bytes().begin(), image.Bytes().end()));
  EXPECT_EQ(GetFileSizeByName(path), image.Bytes().size());
}

TEST_F(DxdImageFileTest, ReadsMissingShortOrTruncatedFilesAsEmpty) {
  CDxdImage image = PackText(kTiny);
  const std::u16string path = u"C:\\Windows\\Temp\\cut.dxdc";
  ASSERT_TRUE(image.Save(path, 7));
  std::vector<std::uint8_t> bytes(image.Bytes().begin(), image.Bytes().end());
  bytes.pop_back();
  CQvFile file;
  ASSERT_TRUE(file.Open(path, CQvFile::kModeWrite));
  ASSERT_EQ(file.Write(bytes.data(), static_cast<DWORD>(bytes.size())), bytes.size());
  file.Close();
  EXPECT_TRUE(CDxdImage(path).IsEmpty());
  EXPECT_TRUE(CDxdImage(u"C:\\Windows\\Temp\\missing.dxdc").IsEmpty());
  ASSERT_TRUE(file.Open(path, CQvFile::kModeWrite));
  ASSERT_EQ(file.Write(bytes.data(), 44), 44u);
  file.Close();
  EXPECT_TRUE(CDxdImage(path).IsEmpty());
}

TEST_F(DxdImageFileTest, RewritingCacheFileKeepsItsLastWriteTime) {
  CDxdImage image = PackText(kTiny);
  const std::u16string path = u"C:\\Windows\\Temp\\kept.dxdc";
  ASSERT_TRUE(image.Save(path, 1));
  // Give the file an old time, so that a write that forgot to restore it would show.
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const FILETIME old{0x89ABCDEFu, 0x01C00000u};
  ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &old));
  CloseHandle(file);

  CDxdImage other = PackText("*A: longer value\n");
  ASSERT_TRUE(other.Save(path, 2));
  WIN32_FILE_ATTRIBUTE_DATA after{};
  ASSERT_TRUE(GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &after));
  EXPECT_EQ(after.ftLastWriteTime.dwLowDateTime, old.dwLowDateTime);
  EXPECT_EQ(after.ftLastWriteTime.dwHighDateTime, old.dwHighDateTime);
  EXPECT_EQ(CDxdImage(path).Header().cacheKey, 2u);
  EXPECT_EQ(after.nFileSizeLow, other.Bytes().size());
}

TEST_F(DxdImageFileTest, AnotherMagicOrVersionIsReadLikeAnyImage) {
  // Only the sizes, offsets, runs and strings decide whether an image is sound; its magic and
  // version are not read. An image file with others is used as a cache file and merged as a
  // description file, not taken for an empty one.
  std::vector<std::uint8_t> bytes = PackTextBytes("*Feature: Duplex\n{\n*Option: Off\n}\n*Model: M1\n");
  bytes[4] = 'A';
  PutLe16(bytes, 12, 2);
  PutLe32(bytes, 8, 77);
  const CDxdImage image = CDxdImage::FromBytes(bytes);
  ASSERT_FALSE(image.IsEmpty());
  EXPECT_EQ(std::string(image.Header().magic, 4), "ADXD");
  EXPECT_EQ(image.Header().cacheKey, 77u);

  const std::u16string path = u"C:\\Windows\\Temp\\other.dxdb";
  CQvFile file;
  ASSERT_TRUE(file.Open(path, CQvFile::kModeWrite));
  ASSERT_EQ(file.Write(bytes.data(), static_cast<DWORD>(bytes.size())), bytes.size());
  file.Close();
  EXPECT_EQ(CDxdImage(path).Header().cacheKey, 77u);
  CDxdTree tree(path);
  const auto merged = Qvpf::PackDxdTree(tree.GetRoot());
  const auto expected = PackText("*Feature: Duplex\n{\n*Option: Off\n}\n*Model: M1\n");
  EXPECT_TRUE(
      std::equal(merged.Bytes().begin(), merged.Bytes().end(), expected.Bytes().begin(), expected.Bytes().end()));
}

TEST_F(DxdImageFileTest, MergesPackedImageFoundAmongDescriptionFiles) {
  // A packed file of the set is merged like text: the later text file adds to its feature.
  CDxdImage image = PackText("*Feature: Duplex\n{\n*Option: Off\n}\n*Model: M1\n");
  ASSERT_TRUE(image.Save(u"C:\\Windows\\Temp\\base.dxdb", 5));
  CQvFile file;
  const std::string text = "*Feature: Duplex\n{\n*Option: On\n}\n*Model: M2\n";
  ASSERT_TRUE(file.Open(u"C:\\Windows\\Temp\\more.dxdt", CQvFile::kModeWrite));
  ASSERT_EQ(file.Write(text.data(), static_cast<DWORD>(text.size())), text.size());
  file.Close();

  CDxdTree tree(u"C:\\Windows\\Temp\\base.dxdb");
  tree.LoadFile(u"C:\\Windows\\Temp\\more.dxdt");
  const auto merged = Qvpf::PackDxdTree(tree.GetRoot());
  const auto expected = PackText("*Feature: Duplex\n{\n*Option: Off\n*Option: On\n}\n*Model: M2\n");
  EXPECT_TRUE(
      std::equal(merged.Bytes().begin(), merged.Bytes().end(), expected.Bytes().begin(), expected.Bytes().end()));
}

}  // namespace
