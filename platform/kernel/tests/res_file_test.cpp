#include "platform/kernel/res_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/base/win_errors.h"
#include "platform/kernel/tests/res_builder.h"
#include "platform/testing/machine_fixture.h"

namespace {

using qv::ResFile;
using qv::ResId;
using qv::test::ResBuilder;

class ResFileTest : public qv::test::MachineTest {
 protected:
  static std::vector<std::uint8_t> SampleBytes() {
    std::ifstream in(SamplesBuildDir() / "driver" / "qvres.dll", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The sample library cut at its last entry boundary within 64 KiB: every kind of entry it holds comes
  // before its pictures, and the tests that try each byte of a file stay linear in time.
  static std::vector<std::uint8_t> BoundedSampleBytes() {
    auto bytes = SampleBytes();
    DWORD error = 0;
    const auto full = ResFile::Parse(bytes, &error);
    if (!full) return bytes;
    std::size_t cut = qv::kResSignatureSize;
    for (const auto& e : full->Entries()) {
      const std::size_t end = (e.dataOffset + e.dataSize + 3) & ~std::size_t{3};
      if (end <= 64 * 1024 && end <= bytes.size() && end > cut) cut = end;
    }
    bytes.resize(cut);
    return bytes;
  }
};

// Every entry's data must lie inside the file it was parsed from.
void ExpectInside(const ResFile& file, std::size_t size) {
  for (const auto& e : file.Entries()) {
    EXPECT_LE(e.dataOffset, size);
    EXPECT_LE(e.dataSize, size - e.dataOffset);
  }
}

TEST_F(ResFileTest, ReadsEveryKindOfEntryOfTheSampleLibrary) {
  auto bytes = SampleBytes();
  ASSERT_GT(bytes.size(), qv::kResSignatureSize) << "build qv_sample_driver first";
  DWORD error = 0;
  auto file = ResFile::Parse(bytes, &error);
  ASSERT_TRUE(file);
  struct Case {
    WORD type, name;
  };
  // String blocks 63 (ids 992-1007) and 188 (2992-3007), two dialogs, two bitmaps, an icon and
  // its group, raw data and the version.
  for (Case c : {Case{6, 63}, Case{6, 188}, Case{5, 100}, Case{5, 101}, Case{2, 200}, Case{2, 201}, Case{3, 1},
                 Case{14, 300}, Case{10, 400}, Case{16, 1}}) {
    const auto* e = file->Find(ResId::Ordinal(c.type), ResId::Ordinal(c.name), std::nullopt);
    ASSERT_NE(e, nullptr) << c.type << "/" << c.name;
    EXPECT_EQ(e->language, 0x0409);
    EXPECT_GT(e->dataSize, 0u);
  }
  auto data = file->Find(ResId::Ordinal(10), ResId::Ordinal(400), 0x0409);
  ASSERT_NE(data, nullptr);
  std::vector<std::uint8_t> expected = {'Q', 'V', 'R', 'S', 0x02, 0x01, 0x04, 0x03, 0x00, 0x00};
  auto got = file->Data(*data);
  EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), expected);
  EXPECT_EQ(file->Find(ResId::Ordinal(10), ResId::Ordinal(400), 0x0407), nullptr);
}

TEST_F(ResFileTest, MatchesNamedTypesAndNamesWithoutRegardToCase) {
  ResBuilder b;
  b.Add(std::u16string(u"MYTYPE"), std::u16string(u"ODD"), {1, 2, 3})  // odd name length exercises padding
      .Add(std::u16string(u"MYTYPE"), std::u16string(u"EVEN"), {4, 5}, 0)
      .Add(std::uint16_t{10}, std::uint16_t{7}, {6});
  DWORD error = 0;
  auto file = ResFile::Parse(b.Bytes(), &error);
  ASSERT_TRUE(file);
  ASSERT_EQ(file->Entries().size(), 3u);
  auto odd = file->Find(ResId::Named(u"mytype"), ResId::Named(u"odd"), std::nullopt);
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(file->Data(*odd).size(), 3u);
  EXPECT_EQ(file->Data(*odd)[2], 3);
  // The neutral-language entry is preferred when no language is asked for.
  auto even = file->Find(ResId::Named(u"MyType"), ResId::Named(u"Even"), std::nullopt);
  ASSERT_NE(even, nullptr);
  EXPECT_EQ(even->language, 0);
  EXPECT_EQ(file->Find(ResId::Named(u"MYTYPE"), ResId::Ordinal(7), std::nullopt), nullptr);
  EXPECT_EQ(file->Find(ResId::Ordinal(10), ResId::Named(u"7"), std::nullopt), nullptr);
  EXPECT_TRUE(file->HasType(ResId::Ordinal(10)));
  EXPECT_FALSE(file->HasType(ResId::Ordinal(6)));
}

// Lookups go through an index of the entries by type and name: ids whose texts join alike, a name
// that reads like an ordinal, and the language preference among entries of one type and name.
TEST_F(ResFileTest, LooksUpEachTypeAndNameApartAndPrefersLanguagesInOrder) {
  ResBuilder b;
  b.Add(std::u16string(u"AB"), std::u16string(u"C"), {1})
      .Add(std::u16string(u"A"), std::u16string(u"BC"), {2})
      .Add(std::u16string(u"A"), std::u16string(u"\x0007"), {3})
      .Add(std::uint16_t{10}, std::uint16_t{7}, {4}, 0x0407)
      .Add(std::uint16_t{10}, std::uint16_t{7}, {5}, 0x0409)
      .Add(std::uint16_t{10}, std::uint16_t{7}, {6}, 0x040C);
  DWORD error = 0;
  auto file = ResFile::Parse(b.Bytes(), &error);
  ASSERT_TRUE(file);
  struct Case {
    ResId type, name;
    std::optional<WORD> language;
    WORD preferred;
    int data;  // the first data byte of the entry found; 0 for none
  };
  const Case cases[] = {
      {ResId::Named(u"ab"), ResId::Named(u"c"), std::nullopt, 0x0409, 1},
      {ResId::Named(u"a"), ResId::Named(u"bc"), std::nullopt, 0x0409, 2},
      {ResId::Named(u"A"), ResId::Named(u"B"), std::nullopt, 0x0409, 0},
      {ResId::Named(u"ABC"), ResId::Named(u""), std::nullopt, 0x0409, 0},
      {ResId::Named(u"A"), ResId::Named(u"\x0007"), std::nullopt, 0x0409, 3},
      {ResId::Named(u"A"), ResId::Ordinal(7), std::nullopt, 0x0409, 0},
      {ResId::Ordinal(10), ResId::Ordinal(7), std::nullopt, 0x040C, 6},  // the user's language
      {ResId::Ordinal(10), ResId::Ordinal(7), std::nullopt, 0x0411, 5},  // else US English
      {ResId::Ordinal(10), ResId::Ordinal(7), WORD{0x0407}, 0x0409, 4},  // or the one asked for
      {ResId::Ordinal(10), ResId::Ordinal(7), WORD{0x0411}, 0x0409, 0},
      {ResId::Ordinal(10), ResId::Ordinal(8), std::nullopt, 0x0409, 0},
  };
  // The overload that asks for the interface language finds the same entries, and asks only where
  // the name has entries in several languages to choose from.
  static WORD asked;
  static int asks;
  for (const Case& c : cases) {
    const auto* e = file->Find(c.type, c.name, c.language, c.preferred);
    EXPECT_EQ(e ? file->Data(*e)[0] : 0, c.data) << &c - cases;
    asked = c.preferred;
    asks = 0;
    e = file->Find(c.type, c.name, c.language, +[]() -> WORD {
      ++asks;
      return asked;
    });
    EXPECT_EQ(e ? file->Data(*e)[0] : 0, c.data) << &c - cases;
    const bool choice = !c.language && c.type.isOrdinal && c.name.isOrdinal && c.name.ordinal == 7;
    EXPECT_EQ(asks, choice ? 1 : 0) << &c - cases;
  }
  for (const ResId& type : {ResId::Named(u"ab"), ResId::Named(u"A"), ResId::Ordinal(10)}) EXPECT_TRUE(file->HasType(type));
  for (const ResId& type : {ResId::Named(u"B"), ResId::Named(u"ABC"), ResId::Ordinal(0x41)}) EXPECT_FALSE(file->HasType(type));
}

TEST_F(ResFileTest, LanguagesOfOneResourceScatteredThroughTheFileFollowThePreference) {
  ResBuilder b;
  b.Add(std::uint16_t{6}, std::uint16_t{1}, {1}, 0x0407)
      .Add(std::uint16_t{6}, std::uint16_t{2}, {2}, 0x0409)
      .Add(std::uint16_t{6}, std::uint16_t{1}, {3}, 0x040C)
      .Add(std::u16string(u"B"), std::uint16_t{1}, {4}, 0x0409)
      .Add(std::uint16_t{5}, std::uint16_t{1}, {5}, 0x0409)
      .Add(std::uint16_t{6}, std::uint16_t{1}, {6}, 0x0411)
      .Add(std::u16string(u"a"), std::uint16_t{1}, {7}, 0x0409);
  DWORD error = 0;
  auto file = ResFile::Parse(b.Bytes(), &error);
  ASSERT_TRUE(file);
  struct Case {
    ResId type;
    std::optional<WORD> language;
    WORD preferred;
    int data;  // the first data byte of the entry found; 0 for none
  };
  const Case cases[] = {
      {ResId::Ordinal(6), std::nullopt, 0x040C, 3},  // the preferred language
      {ResId::Ordinal(6), std::nullopt, 0x0409, 1},  // no US English: the first in the file
      {ResId::Ordinal(6), WORD{0x0411}, 0x0409, 6},  // the language asked for
      {ResId::Ordinal(6), WORD{0x0409}, 0x0409, 0},
      {ResId::Ordinal(5), std::nullopt, 0x0407, 5},
      {ResId::Named(u"A"), std::nullopt, 0x0409, 7},
      {ResId::Named(u"b"), std::nullopt, 0x0409, 4},
      {ResId::Ordinal(7), std::nullopt, 0x0409, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type.ordinal << " " << c.preferred);
    const auto* found = file->Find(c.type, ResId::Ordinal(1), c.language, c.preferred);
    EXPECT_EQ(found ? file->Data(*found)[0] : 0, c.data);
  }
  for (const ResId& type : {ResId::Ordinal(5), ResId::Ordinal(6), ResId::Named(u"A"), ResId::Named(u"b")})
    EXPECT_TRUE(file->HasType(type));
  EXPECT_FALSE(file->HasType(ResId::Named(u"C")));
  EXPECT_FALSE(file->HasType(ResId::Ordinal(7)));
}

TEST_F(ResFileTest, TruncationIsRefusedExceptAtAnEntryBoundary) {
  auto bytes = BoundedSampleBytes();
  DWORD error = 0;
  auto full = ResFile::Parse(bytes, &error);
  ASSERT_TRUE(full);
  std::set<std::size_t> boundaries = {qv::kResSignatureSize};
  // An entry ends at its data's end; the padding after the last one may be missing.
  for (const auto& e : full->Entries()) {
    for (std::size_t end = e.dataOffset + e.dataSize; end <= ((e.dataOffset + e.dataSize + 3) & ~std::size_t{3}); ++end)
      boundaries.insert(end);
  }
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    error = 0;
    auto file = ResFile::Parse(cut, &error);
    if (boundaries.count(length)) {
      ASSERT_TRUE(file) << "length " << length;
      ExpectInside(*file, length);
    } else {
      ASSERT_FALSE(file) << "length " << length;
      EXPECT_EQ(error, ERROR_BAD_FORMAT);
    }
  }
}

TEST_F(ResFileTest, FlippedBytesNeverLeadOutsideTheFile) {
  auto bytes = BoundedSampleBytes();
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    for (std::uint8_t mask : {std::uint8_t{0xFF}, std::uint8_t{0x80}}) {
      auto copy = bytes;
      copy[i] ^= mask;
      DWORD error = 0;
      auto file = ResFile::Parse(copy, &error);
      if (file) {
        ExpectInside(*file, copy.size());
      } else {
        EXPECT_EQ(error, ERROR_BAD_FORMAT) << "byte " << i;
      }
      if (i < qv::kResSignatureSize) {
        EXPECT_FALSE(file) << "signature byte " << i;
      }
    }
  }
}

TEST_F(ResFileTest, RefusesHeadersWhoseSizesPointOutside) {
  ResBuilder b;
  b.Add(std::uint16_t{10}, std::uint16_t{1}, {1, 2, 3, 4});
  const auto good = b.Bytes();
  const std::size_t entry = qv::kResSignatureSize;
  auto put = [](std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) v[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  struct Case {
    const char* what;
    std::size_t at;
    std::uint32_t value;
  } cases[] = {
      {"data size beyond the end", entry, 5 + 4},
      {"data size near 4 GiB", entry, 0xFFFFFFFF},
      {"header size beyond the end", entry + 4, 0x1000},
      {"header size near 4 GiB", entry + 4, 0xFFFFFFFC},
      {"header size below the fixed fields", entry + 4, 16},
      {"header size not DWORD-aligned", entry + 4, 34},
      {"header size past the fixed fields", entry + 4, 36},
  };
  for (const auto& c : cases) {
    auto bad = good;
    put(bad, c.at, c.value);
    DWORD error = 0;
    EXPECT_FALSE(ResFile::Parse(bad, &error)) << c.what;
    EXPECT_EQ(error, ERROR_BAD_FORMAT) << c.what;
  }
  // A text name with no terminator before the end of the file.
  std::vector<std::uint8_t> unterminated(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(entry));
  for (int byte : {0, 0, 0, 0, 0x20, 0, 0, 0, int{'A'}, 0, int{'B'}, 0})
    unterminated.push_back(static_cast<std::uint8_t>(byte));
  DWORD error = 0;
  EXPECT_FALSE(ResFile::Parse(unterminated, &error));
  EXPECT_EQ(error, ERROR_BAD_FORMAT);
  EXPECT_TRUE(ResFile::Parse(good, &error));
}

TEST_F(ResFileTest, LoadReportsAMissingFile) {
  DWORD error = 0;
  EXPECT_FALSE(ResFile::Load("/nonexistent/qvres.dll", &error));
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
}

// A file on disk is read whole, at the size it has when opened. Each file it cannot use is
// refused with its own error, before anything is read past its end or a gigabyte is allocated.
TEST_F(ResFileTest, LoadRefusesEachFileItCannotUseWithItsError) {
  ResBuilder b;
  b.Add(std::uint16_t{10}, std::uint16_t{1}, {1, 2, 3, 4, 5, 6, 7, 8});
  const std::vector<std::uint8_t> good = b.Bytes();
  auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + size); };
  auto pastTheEnd = good;
  pastTheEnd[qv::kResSignatureSize] = 0x40;  // the entry's data size: 64 bytes where 8 follow
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    std::uint64_t size;  // the file's size, its bytes followed by a hole; 0 for just its bytes
    DWORD error;         // 0: loads
  } cases[] = {
      {"whole", good, 0, 0},
      {"empty", {}, 0, ERROR_BAD_FORMAT},
      {"cut inside the signature", cut(20), 0, ERROR_BAD_FORMAT},
      {"cut inside an entry's header", cut(qv::kResSignatureSize + 12), 0, ERROR_BAD_FORMAT},
      {"cut inside an entry's data", cut(good.size() - 3), 0, ERROR_BAD_FORMAT},
      {"an entry's data past the end", pastTheEnd, 0, ERROR_BAD_FORMAT},
      {"a gigabyte and a byte", good, (std::uint64_t{1} << 30) + 1, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path file = Root() / "qvres.dll";
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    }
    if (c.size) std::filesystem::resize_file(file, c.size);  // a hole: no disk written
    DWORD error = 0;
    const auto loaded = ResFile::Load(file.string(), &error);
    EXPECT_EQ(loaded.has_value(), c.error == 0);
    if (c.error) {
      EXPECT_EQ(error, c.error);
    }
    if (loaded) ExpectInside(*loaded, c.bytes.size());
  }
  DWORD error = 0;
  EXPECT_FALSE(ResFile::Load(Root().string(), &error));  // a folder
  EXPECT_EQ(error, ERROR_READ_FAULT);
}

// A file that ends before the size it had when opened (cut while being read) is a read fault, not
// bytes of a file that never was. A kernel attribute file stands in: its size is a page, its text
// a few bytes.
TEST_F(ResFileTest, AFileEndingBeforeItsSizeIsAReadFault) {
  const std::filesystem::path file = "/sys/devices/system/cpu/online";
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (ec || !std::filesystem::is_regular_file(file) || text.size() >= size) {
    GTEST_SKIP() << file << " does not end before its size here";
  }
  DWORD error = 0;
  EXPECT_FALSE(ResFile::Load(file.string(), &error));
  EXPECT_EQ(error, ERROR_READ_FAULT);
}

}  // namespace
