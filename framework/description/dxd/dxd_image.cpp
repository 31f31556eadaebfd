#include "framework/description/dxd/dxd_image.h"

#include <bit>
#include <cstring>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/description/support/qv_file.h"
#include "platform/base/byte_order.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"

using Qvpf::DxdHash;
using Qvpf::GetFileSizeByName;

namespace {

// Field access for the image format. Callers check bounds first (Validate, or the accessors below
// against the validated header).
// On a little-endian machine a field is one load, which the image checks make for every entry.
template <typename T>
T GetLE(const std::uint8_t* p) {
  if constexpr (std::endian::native == std::endian::little) {
    T value;
    std::memcpy(&value, p, sizeof value);
    return value;
  } else {
    return qv::LoadLE<T>(p);
  }
}
std::uint16_t Get16(const std::uint8_t* p) { return GetLE<std::uint16_t>(p); }
std::uint32_t Get32(const std::uint8_t* p) { return GetLE<std::uint32_t>(p); }
void Put16(std::uint8_t* p, std::uint16_t v) { qv::StoreLE(p, v); }
void Put32(std::uint8_t* p, std::uint32_t v) { qv::StoreLE(p, v); }

DxdImageHeader ReadHeader(const std::uint8_t* p) {
  DxdImageHeader h;
  h.marker = Get32(p + 0);
  std::memcpy(h.magic, p + 4, 4);
  h.cacheKey = Get32(p + 8);
  h.version = Get16(p + 12);
  h.headerSize = Get16(p + 14);
  h.totalSize = Get32(p + 16);
  h.nodeEntries = Get32(p + 20);
  h.strings = Get16(p + 24);
  h.reserved = Get16(p + 26);
  h.poolSize = Get32(p + 28);
  h.nodeTableOffset = Get32(p + 32);
  h.stringIndexOffset = Get32(p + 36);
  h.stringPoolOffset = Get32(p + 40);
  return h;
}

void WriteHeader(std::uint8_t* p, const DxdImageHeader& h) {
  Put32(p + 0, h.marker);
  std::memcpy(p + 4, h.magic, 4);
  Put32(p + 8, h.cacheKey);
  Put16(p + 12, h.version);
  Put16(p + 14, h.headerSize);
  Put32(p + 16, h.totalSize);
  Put32(p + 20, h.nodeEntries);
  Put16(p + 24, h.strings);
  Put16(p + 26, h.reserved);
  Put32(p + 28, h.poolSize);
  Put32(p + 32, h.nodeTableOffset);
  Put32(p + 36, h.stringIndexOffset);
  Put32(p + 40, h.stringPoolOffset);
}

DxdImageNode ReadNode(const std::uint8_t* p) {
  DxdImageNode n;
  n.keywordId = Get16(p + 0);
  n.valueId = Get16(p + 2);
  n.keywordHash = Get16(p + 4);
  n.valueHash = Get16(p + 6);
  n.child = Get32(p + 8);
  return n;
}

void WriteNode(std::uint8_t* p, const DxdImageNode& n) {
  Put16(p + 0, n.keywordId);
  Put16(p + 2, n.valueId);
  Put16(p + 4, n.keywordHash);
  Put16(p + 6, n.valueHash);
  Put32(p + 8, n.child);
}

// The NUL bytes in `size` bytes from `p`, eight at a time: in a word, the top bit of
// ~(((w & 0x7F..) + 0x7F..) | w | 0x7F..) is set exactly in the bytes that are 0; moved down to
// the low bit of each byte, a multiplication sums them into the top byte.
std::size_t CountNuls(const char* p, std::size_t size) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  std::size_t count = 0;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, p + i, 8);
    const std::uint64_t zeros = ~(((w & kLow7) + kLow7) | w | kLow7) >> 7;
    count += static_cast<std::size_t>((zeros * 0x0101010101010101ull) >> 56);
  }
  for (; i < size; ++i) count += p[i] == '\0';
  return count;
}

// The string index and pool as the packer lays them out, checked in one pass with the hash of every
// text noted in `hashes`: text k runs from offset k up to the NUL just before offset k + 1 (the pool
// size for the last), offsets rise from 0, the pool holds no other NUL, and the texts ascend.
// That is what the text by text check in Validate asks, with each text's length taken from the
// index instead of searched for. False when any of it fails.
bool CheckStringsQuickly(const std::uint8_t* index, std::uint32_t strings, const char* pool, std::uint32_t poolSize,
                         std::uint16_t* hashes) {
  if (strings < 2) return false;
  if (Get32(index + 4) != 0) return false;
  // NUL bytes of the pool: exactly one ending each text.
  const std::size_t nuls = CountNuls(pool, poolSize);
  if (nuls != strings - 1) return false;
  std::string_view previous;
  std::uint32_t offset = 0;
  for (std::uint32_t id = 1; id < strings; ++id) {
    const std::uint32_t next = id + 1 < strings ? Get32(index + 4 * (std::size_t{id} + 1)) : poolSize;
    if (next <= offset || next > poolSize || pool[next - 1] != '\0') return false;
    const std::string_view text(pool + offset, next - 1 - offset);
    if (id > 1 && !(previous < text)) return false;
    hashes[id] = DxdHash(text);
    previous = text;
    offset = next;
  }
  return true;
}

DxdImageHeader EmptyHeader() {
  DxdImageHeader h;
  std::memset(h.magic, 0, sizeof h.magic);
  h.version = 0;
  h.headerSize = 0;
  h.cacheKey = kDxdEmptyImageKey;
  h.totalSize = kDxdHeaderSize;
  return h;
}

[[gnu::cold, gnu::noinline]] bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

}  // namespace

std::uint16_t Qvpf::DxdHash(std::string_view text) {
  // h = h * 137 + c, four bytes a step: h * 137^4 + c0 * 137^3 + c1 * 137^2 + c2 * 137 + c3, the
  // same value modulo 2^32 with the four products independent of each other.
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(text[i])));
  };
  constexpr std::uint32_t k1 = 137u, k2 = k1 * k1, k3 = k2 * k1, k4 = k3 * k1;
  std::uint32_t h = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  if (text.size() >= 16) {
    // Only the low 16 bits are kept, so eight 16-bit lanes can take the bytes eight at a time:
    // lane j sums the bytes j, j + 8, j + 16, ... by h = h * 137^8 + c, and the lanes then join
    // with the weights 137^7 .. 137^0.
    const auto power = [](int e) {
      std::uint32_t p = 1;
      while (e-- > 0) p *= k1;
      return static_cast<short>(static_cast<std::uint16_t>(p));
    };
    const __m128i k8 = _mm_set1_epi16(power(8));
    __m128i lanes = _mm_setzero_si128();
    for (; i + 8 <= text.size(); i += 8) {
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text.data() + i));
      const __m128i wide = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);  // sign-extended
      lanes = _mm_add_epi16(_mm_mullo_epi16(lanes, k8), wide);
    }
    __m128i sum = _mm_mullo_epi16(
        lanes, _mm_setr_epi16(power(7), power(6), power(5), power(4), power(3), power(2), power(1), power(0)));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 4));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 2));
    h = static_cast<std::uint16_t>(_mm_cvtsi128_si32(sum));
  }
#endif
  for (; i + 4 <= text.size(); i += 4) h = h * k4 + byte(i) * k3 + byte(i + 1) * k2 + byte(i + 2) * k1 + byte(i + 3);
  for (; i < text.size(); ++i) h = h * k1 + byte(i);
  return static_cast<std::uint16_t>(h);
}

CDxdImage::CDxdImage() : header_(EmptyHeader()) {}

bool CDxdImage::Validate(std::span<const std::uint8_t> bytes, std::string* why) {
  const std::uint64_t size = bytes.size();
  if (size <= kDxdHeaderSize) return Fail(why, "shorter than an image");
  const std::uint8_t* p = bytes.data();
  const DxdImageHeader h = ReadHeader(p);
  if (h.marker != 0 || h.headerSize != kDxdHeaderSize || h.reserved != 0) return Fail(why, "bad header");
  // "BDXD" as packed, "CDXD" once stamped with a cache key.
  if (std::memcmp(h.magic, "BDXD", 4) != 0 && std::memcmp(h.magic, "CDXD", 4) != 0) return Fail(why, "bad magic");
  if (h.version != 1) return Fail(why, "unsupported version");
  if (h.nodeTableOffset != kDxdHeaderSize) return Fail(why, "bad node-table offset");
  if (h.nodeEntries < 2) return Fail(why, "too few node entries");
  if (h.strings < 1) return Fail(why, "no string index");
  const std::uint64_t indexOffset = std::uint64_t{h.nodeTableOffset} + std::uint64_t{h.nodeEntries} * kDxdNodeSize;
  if (h.stringIndexOffset != indexOffset) return Fail(why, "bad string-index offset");
  const std::uint64_t poolOffset = indexOffset + std::uint64_t{h.strings} * 4;
  if (h.stringPoolOffset != poolOffset) return Fail(why, "bad string-pool offset");
  if (h.totalSize != poolOffset + h.poolSize || h.totalSize != size) return Fail(why, "bad total size");

  const DxdImageNode first = ReadNode(p + kDxdHeaderSize);
  if (first.keywordId || first.valueId || first.keywordHash || first.valueHash || first.child != h.nodeEntries)
    return Fail(why, "bad entry 0");

  // String index and pool: offsets follow each other, every text ends inside the pool, and the
  // texts are distinct and in ascending byte order, as the packer lays them out.
  const std::uint8_t* index = p + h.stringIndexOffset;
  const char* pool = reinterpret_cast<const char*>(p + h.stringPoolOffset);
  if (Get32(index) != h.strings) return Fail(why, "bad string count");
  std::vector<std::uint16_t> hashes(h.strings, 0);
  if (!CheckStringsQuickly(index, h.strings, pool, h.poolSize, hashes.data())) {
    // The text by text check names the fault (and decides: the quick one may refuse what it
    // does not cover).
    std::uint64_t expected = 0;
    std::string_view previous;
    for (std::uint32_t id = 1; id < h.strings; ++id) {
      const std::uint32_t offset = Get32(index + 4 * id);
      if (offset != expected || offset >= h.poolSize) return Fail(why, "bad string offset");
      const void* end = std::memchr(pool + offset, 0, h.poolSize - offset);
      if (!end) return Fail(why, "unterminated string");
      const std::string_view text(pool + offset, static_cast<const char*>(end) - (pool + offset));
      if (id > 1 && !(previous < text)) return Fail(why, "strings out of order");
      hashes[id] = DxdHash(text);
      previous = text;
      expected = std::uint64_t{offset} + text.size() + 1;
    }
    if (expected != h.poolSize) return Fail(why, "bad pool size");
  }

  // Node runs, breadth first: each run must start right after the previous run's terminator, in
  // the order its owners were met, so the runs tile the table without overlap or cycles.
  std::vector<std::uint8_t> used(h.strings, 0);
  std::vector<std::uint32_t> runs{1};
  std::uint32_t nextFree = 1;
  const std::uint8_t* table = p + kDxdHeaderSize;
  const std::uint32_t entries = h.nodeEntries;
  const std::uint32_t strings = h.strings;
  const std::uint16_t* hashOf = hashes.data();
  std::uint8_t* usedOf = used.data();
  for (std::size_t head = 0; head < runs.size(); ++head) {
    const std::uint32_t start = runs[head];
    if (start != nextFree) return Fail(why, "misplaced child run");
    std::uint32_t e = start;
    for (;; ++e) {
      if (e >= entries) return Fail(why, "unterminated run");
      const std::uint8_t* n = table + std::size_t{e} * kDxdNodeSize;
      const std::uint16_t keywordId = Get16(n);
      const std::uint16_t valueId = Get16(n + 2);
      const std::uint16_t keywordHash = Get16(n + 4);
      const std::uint16_t valueHash = Get16(n + 6);
      const std::uint32_t child = Get32(n + 8);
      if (keywordId == 0) {
        if (valueId || keywordHash || valueHash || child) return Fail(why, "bad terminator");
        break;
      }
      if (keywordId >= strings || valueId == 0 || valueId >= strings) return Fail(why, "bad string id");
      if (keywordHash != hashOf[keywordId] || valueHash != hashOf[valueId]) return Fail(why, "bad hash");
      usedOf[keywordId] = usedOf[valueId] = 1;
      if (child != 0) runs.push_back(child);
    }
    nextFree = e + 1;
  }
  if (nextFree != h.nodeEntries) return Fail(why, "entries outside every run");
  for (std::uint32_t id = 1; id < h.strings; ++id)
    if (!used[id]) return Fail(why, "unused string");
  return true;
}

CDxdImage CDxdImage::FromBytes(std::vector<std::uint8_t> bytes) {
  CDxdImage image;
  if (!Validate(bytes)) return image;
  image.bytes_ = std::move(bytes);
  image.DecodeHeader();
  return image;
}

void CDxdImage::DecodeHeader() { header_ = bytes_.empty() ? EmptyHeader() : ReadHeader(bytes_.data()); }

DxdImageNode CDxdImage::Node(std::uint32_t index) const {
  if (index >= header_.nodeEntries) return {};
  return ReadNode(bytes_.data() + kDxdHeaderSize + std::size_t{index} * kDxdNodeSize);
}

const char* CDxdImage::String(std::uint32_t id) const {
  if (id == 0 || id >= header_.strings) return "";
  const std::uint32_t offset = Get32(bytes_.data() + header_.stringIndexOffset + 4 * std::size_t{id});
  return reinterpret_cast<const char*>(bytes_.data() + header_.stringPoolOffset + offset);
}

std::uint32_t CDxdImage::StringLength(std::uint32_t id) const {
  if (id == 0 || id >= header_.strings) return 0;
  const std::uint8_t* index = bytes_.data() + header_.stringIndexOffset;
  const std::uint32_t offset = Get32(index + 4 * std::size_t{id});
  const std::uint32_t end = id + 1 < header_.strings ? Get32(index + 4 * std::size_t{id + 1}) : header_.poolSize;
  return end - offset - 1;
}

std::uint16_t CDxdImage::GetStringId(std::string_view text) const {
  // The pool is sorted, so a binary search over the ids finds a text.
  std::uint32_t lo = 1, hi = header_.strings;
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    const std::string_view probe(String(mid), StringLength(mid));
    if (probe == text) return static_cast<std::uint16_t>(mid);
    if (probe < text) lo = mid + 1;
    else hi = mid;
  }
  return 0;
}

CDxdImage::CDxdImage(const DxdImageLayout& layout) : header_(EmptyHeader()) {
  // String ids run from 1; the index's entry 0 holds the count, which must fit 16 bits.
  if (layout.texts.size() >= 0xFFFFu) throw std::invalid_argument("too many distinct texts in the description");
  std::uint64_t poolSize = 0;
  for (std::string_view text : layout.texts) poolSize += text.size() + 1;
  const auto strings = static_cast<std::uint16_t>(layout.texts.size() + 1);
  const std::vector<DxdImageNode>& nodes = layout.nodes;

  DxdImageHeader h;
  h.nodeEntries = static_cast<std::uint32_t>(nodes.size());
  h.strings = strings;
  h.nodeTableOffset = kDxdHeaderSize;
  const std::uint64_t indexOffset = kDxdHeaderSize + std::uint64_t{h.nodeEntries} * kDxdNodeSize;
  const std::uint64_t poolOffset = indexOffset + std::uint64_t{strings} * 4;
  const std::uint64_t total = poolOffset + poolSize;
  if (total > 0xFFFFFFFFu) throw std::invalid_argument("the description is too large to pack");
  h.poolSize = static_cast<std::uint32_t>(poolSize);
  h.stringIndexOffset = static_cast<std::uint32_t>(indexOffset);
  h.stringPoolOffset = static_cast<std::uint32_t>(poolOffset);
  h.totalSize = static_cast<std::uint32_t>(total);

  bytes_.assign(h.totalSize, 0);
  std::uint8_t* p = bytes_.data();
  WriteHeader(p, h);
  for (std::size_t i = 0; i < nodes.size(); ++i) WriteNode(p + kDxdHeaderSize + i * kDxdNodeSize, nodes[i]);
  std::uint8_t* index = p + h.stringIndexOffset;
  std::uint8_t* pool = p + h.stringPoolOffset;
  Put32(index, strings);
  std::uint32_t offset = 0;
  for (std::size_t i = 0; i < layout.texts.size(); ++i) {
    const std::string_view text = layout.texts[i];
    Put32(index + 4 * (i + 1), offset);
    std::memcpy(pool + offset, text.data(), text.size());
    offset += static_cast<std::uint32_t>(text.size()) + 1;
  }
  header_ = h;
}

namespace {
// No cache file of a real description comes near this; a bigger file is not read into memory.
constexpr DWORD kMaxImageFileSize = 512u << 20;

bool GetLastWriteTime(const std::u16string& path, FILETIME* time) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
  *time = data.ftLastWriteTime;
  return true;
}

void SetLastWriteTime(const std::u16string& path, const FILETIME& time) {
  HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SetFileTime(file, nullptr, nullptr, &time);
  CloseHandle(file);
}
}  // namespace

CDxdImage::CDxdImage(std::u16string_view path) : header_(EmptyHeader()) {
  const std::u16string file(path);
  const DWORD size = GetFileSizeByName(file);
  if (size <= kDxdHeaderSize || size > kMaxImageFileSize) return;
  CQvFile reader;
  if (!reader.Open(file, CQvFile::kModeRead)) return;
  std::vector<std::uint8_t> bytes(size, 0);
  if (reader.Read(bytes.data(), size) != size) return;
  *this = FromBytes(std::move(bytes));
}

void CDxdImage::Stamp(std::uint32_t cacheKey) {
  if (bytes_.empty()) return;
  std::memcpy(bytes_.data() + 4, "CDXD", 4);
  Put32(bytes_.data() + 8, cacheKey);
  DecodeHeader();
}

bool CDxdImage::Save(std::u16string_view path, std::uint32_t cacheKey) {
  if (bytes_.empty()) return false;
  Stamp(cacheKey);
  return WriteImageFile(path);
}

bool CDxdImage::WriteImageFile(std::u16string_view path) const {
  if (bytes_.empty()) return false;
  const std::u16string file(path);
  FILETIME before{};
  const bool existed = GetLastWriteTime(file, &before);
  CQvFile writer;
  if (!writer.Open(file, CQvFile::kModeWrite)) return false;
  const DWORD written = writer.Write(bytes_.data(), static_cast<DWORD>(bytes_.size()));
  writer.Close();
  // The cache file keeps the time it had, so that rewriting it does not look like a change.
  if (existed) SetLastWriteTime(file, before);
  return written == bytes_.size();
}
