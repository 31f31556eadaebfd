#include "framework/description/dxd/dxd_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <stdexcept>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "framework/description/support/qv_file.h"
#include "platform/base/byte_order.h"
#include "platform/kernel/files.h"
#include "platform/kernel/handles.h"

using Qvpf::DxdHash;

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

// h = h * 137 + c over the bytes of `text` taken as signed 8-bit values, low 16 bits kept. With
// `kFindNul`, `nul` is set when the text holds a NUL byte (and left alone otherwise), noted from the
// loads the hash makes anyway.
template <bool kFindNul>
std::uint16_t HashText(std::string_view text, bool& nul) {
  // Four bytes a step: h * 137^4 + c0 * 137^3 + c1 * 137^2 + c2 * 137 + c3, the same value modulo
  // 2^32 with the four products independent of each other.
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
    const __m128i zero = _mm_setzero_si128();
    __m128i lanes = _mm_setzero_si128();
    unsigned zeros = 0;
    for (; i + 8 <= text.size(); i += 8) {
      const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text.data() + i));
      // The upper eight bytes of the register are 0 and compare equal; only the low eight count.
      if constexpr (kFindNul) zeros |= static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)));
      const __m128i wide = _mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8);  // sign-extended
      lanes = _mm_add_epi16(_mm_mullo_epi16(lanes, k8), wide);
    }
    if constexpr (kFindNul) {
      if (zeros & 0xFFu) nul = true;
    }
    __m128i sum = _mm_mullo_epi16(
        lanes, _mm_setr_epi16(power(7), power(6), power(5), power(4), power(3), power(2), power(1), power(0)));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 4));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 2));
    h = static_cast<std::uint16_t>(_mm_cvtsi128_si32(sum));
  }
#endif
  for (; i + 4 <= text.size(); i += 4) {
    if constexpr (kFindNul) {
      // A word has a zero byte exactly when (w - 0x01..) & ~w & 0x80.. is not 0.
      std::uint32_t w;
      std::memcpy(&w, text.data() + i, 4);
      if ((w - 0x01010101u) & ~w & 0x80808080u) nul = true;
    }
    h = h * k4 + byte(i) * k3 + byte(i + 1) * k2 + byte(i + 2) * k1 + byte(i + 3);
  }
  for (; i < text.size(); ++i) {
    if constexpr (kFindNul) {
      if (text[i] == '\0') nul = true;
    }
    h = h * k1 + byte(i);
  }
  return static_cast<std::uint16_t>(h);
}

// Eight bytes as a big-endian number: two such numbers compare as their bytes do, in order.
std::uint64_t LoadBE64(const char* p) {
  std::uint64_t value;
  std::memcpy(&value, p, sizeof value);
  if constexpr (std::endian::native == std::endian::little) value = __builtin_bswap64(value);
  return value;
}

// a < b in the byte order of std::string_view (bytes compared as unsigned), eight bytes a step and
// without a call, as the image check asks it of neighbouring texts.
bool Before(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 8 <= common; i += 8) {
    const std::uint64_t x = LoadBE64(a.data() + i);
    const std::uint64_t y = LoadBE64(b.data() + i);
    if (x != y) return x < y;
  }
  for (; i < common; ++i) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

#if defined(__SSE2__)
// Texts shorter than 32 bytes (nearly all of a description's) are checked and hashed from one
// 32-byte window without a loop, so that their varying lengths cost no mispredicted branches.

// kWindowWeights[m] = 137^(31 - m) (low 16 bits) for m < 32, 0 from 32 on: the 32 weights from
// kWindowWeights + 32 - length give the bytes of a text of that length their place in the hash, and
// the bytes after it none.
constexpr std::array<std::uint16_t, 64> kWindowWeights = [] {
  std::array<std::uint16_t, 64> weights{};
  std::uint32_t power = 1;
  for (int m = 31; m >= 0; --m) {
    weights[static_cast<std::size_t>(m)] = static_cast<std::uint16_t>(power);
    power *= 137u;
  }
  return weights;
}();

struct Window {
  __m128i low, high;
  explicit Window(const char* p)
      : low(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
        high(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16))) {}
  // Bit i set where byte i equals `other`'s byte i.
  std::uint32_t Same(const Window& other) const {
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, other.low))) |
           static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, other.high))) << 16;
  }
  // Bit i set where byte i is 0.
  std::uint32_t Nuls() const {
    const __m128i zero = _mm_setzero_si128();
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, zero))) |
           static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, zero))) << 16;
  }
  // DxdHash of the first `length` (at most 32) bytes.
  std::uint16_t Hash(std::uint32_t length) const {
    const auto* weights = reinterpret_cast<const __m128i*>(kWindowWeights.data() + (32 - length));
    const auto widen = [](__m128i half) { return _mm_srai_epi16(half, 8); };  // sign-extended bytes
    __m128i sum = _mm_add_epi16(_mm_mullo_epi16(widen(_mm_unpacklo_epi8(low, low)), _mm_loadu_si128(weights)),
                                _mm_mullo_epi16(widen(_mm_unpackhi_epi8(low, low)), _mm_loadu_si128(weights + 1)));
    // The weights of the upper sixteen bytes are 0 for a text shorter than sixteen.
    if (length >= 16)
      sum = _mm_add_epi16(
          sum, _mm_add_epi16(_mm_mullo_epi16(widen(_mm_unpacklo_epi8(high, high)), _mm_loadu_si128(weights + 2)),
                             _mm_mullo_epi16(widen(_mm_unpackhi_epi8(high, high)), _mm_loadu_si128(weights + 3))));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 4));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 2));
    return static_cast<std::uint16_t>(_mm_cvtsi128_si32(sum));
  }
};
#endif

// The string index and pool as the packer lays them out, checked in one pass over the pool with the
// hash of every text noted in `hashes`: text k runs from offset k up to the NUL just before offset
// k + 1 (the pool size for the last), offsets rise from 0, no text holds a NUL, and the texts
// ascend. That is what the text by text check of ValidateStepByStep asks, with each text's length
// taken from the index instead of searched for. False when any of it fails.
bool CheckStringsQuickly(const std::uint8_t* index, std::uint32_t strings, const char* pool, std::uint32_t poolSize,
                         std::uint16_t* hashes) {
  if (strings < 2) return false;
  if (Get32(index + 4) != 0) return false;
  std::uint32_t previousOffset = 0, previousLength = 0;
  std::uint32_t offset = 0;
  bool nul = false;
  for (std::uint32_t id = 1; id < strings; ++id) {
    const std::uint32_t next = id + 1 < strings ? Get32(index + 4 * (std::size_t{id} + 1)) : poolSize;
    // Wraps past 31 when `next` does not lie after `offset`.
    const std::uint32_t length = next - 1 - offset;
#if defined(__SSE2__)
    if (length < 32 && std::uint64_t{offset} + 32 <= poolSize) {
      // The window holds the text, its NUL and what follows, all inside the pool.
      const Window text(pool + offset);
      // The first NUL is the one that ends the text.
      if (static_cast<std::uint32_t>(std::countr_zero(text.Nuls())) != length) return false;
      if (id > 1) {
        // Compared with their NULs, the first byte where the texts differ orders them; texts that
        // agree up to the shorter one's NUL are equal.
        const Window previous(pool + previousOffset);
        const std::uint32_t upTo = std::min(previousLength, length);
        const std::uint64_t differ = ~std::uint64_t{text.Same(previous)} & ((std::uint64_t{2} << upTo) - 1);
        if (differ == 0) return false;
        const int at = std::countr_zero(differ);
        if (static_cast<unsigned char>(pool[offset + at]) < static_cast<unsigned char>(pool[previousOffset + at]))
          return false;
      }
      hashes[id] = text.Hash(length);
      previousOffset = offset;
      previousLength = length;
      offset = next;
      continue;
    }
#endif
    if (next <= offset || next > poolSize || pool[next - 1] != '\0') return false;
    const std::string_view text(pool + offset, length);
    if (id > 1 && !Before(std::string_view(pool + previousOffset, previousLength), text)) return false;
    hashes[id] = HashText<true>(text, nul);
    previousOffset = offset;
    previousLength = length;
    offset = next;
  }
  return !nul;
}

// A mark per string id. Not a character type, so that the compiler need not assume that storing
// one changes any other value of the check.
enum class Mark : std::uint8_t { kUnused = 0, kUsed = 1 };

// The node table as the packer lays it out, checked in one pass from entry 1 to the end: every
// entry names strings of the index with their hashes, every terminator is all zero, the last entry
// is a terminator, each terminator but the last is followed by the run that the next child link met
// in table order points at (the breadth-first order of the run by run check, which names what
// fails: a run's owner always lies in an earlier run), no child link is left over, and every string
// is named by some entry. Few instructions an entry; the branches that fail are never taken.
bool CheckNodesQuickly(const std::uint8_t* table, std::uint32_t entries, std::uint32_t strings,
                       const std::uint16_t* hashOf) {
  if (strings < 2 || entries < 2) return false;
  const auto used = std::make_unique<Mark[]>(strings);
  // The child links in the order met; there are fewer than entries.
  const auto children = std::make_unique_for_overwrite<std::uint32_t[]>(entries);
  std::uint32_t childCount = 0;
  std::uint32_t runsEnded = 0;
  std::uint32_t e = 1;
  const std::uint8_t* const end = table + std::size_t{entries} * kDxdNodeSize;
  for (const std::uint8_t* n = table + kDxdNodeSize; n != end; n += kDxdNodeSize, ++e) {
    // Keyword and value id, keyword and value hash, child: each pair from the lower half up.
    const std::uint32_t ids = Get32(n);
    const std::uint32_t hashes = Get32(n + 4);
    const std::uint32_t child = Get32(n + 8);
    const std::uint32_t keywordId = ids & 0xFFFFu;
    const std::uint32_t valueId = ids >> 16;
    if (keywordId == 0) {
      if ((ids | hashes | child) != 0) return false;
      // The run after it (but the last) must be the next child link's, met already.
      if (e + 1 != entries && (runsEnded >= childCount || children[runsEnded] != e + 1)) return false;
      ++runsEnded;
      continue;
    }
    if ((keywordId >= strings) | (valueId - 1 >= strings - 1)) return false;
    if ((hashOf[keywordId] | std::uint32_t{hashOf[valueId]} << 16) != hashes) return false;
    used[keywordId] = Mark::kUsed;
    used[valueId] = Mark::kUsed;
    if (child != 0) children[childCount++] = child;
  }
  // The last entry ends the last run, and every child link starts a run.
  if (Get16(end - kDxdNodeSize) != 0 || childCount + 1 != runsEnded) return false;
  static_assert(sizeof(Mark) == 1 && static_cast<unsigned char>(Mark::kUnused) == 0);
  return std::memchr(used.get() + 1, 0, strings - 1) == nullptr;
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
  bool unused = false;
  return HashText<false>(text, unused);
}

CDxdImage::CDxdImage() : header_(EmptyHeader()) {}

bool CDxdImage::Validate(std::span<const std::uint8_t> bytes, std::string* why) { return Check(bytes, why, true); }

bool CDxdImage::ValidateStepByStep(std::span<const std::uint8_t> bytes, std::string* why) {
  return Check(bytes, why, false);
}

bool CDxdImage::Check(std::span<const std::uint8_t> bytes, std::string* why, bool quickly) {
  const std::uint64_t size = bytes.size();
  if (size <= kDxdHeaderSize) return Fail(why, "shorter than an image");
  const std::uint8_t* p = bytes.data();
  const DxdImageHeader h = ReadHeader(p);
  // The magic ("BDXD" as packed, "CDXD" once stamped) and the version are not read: an image is
  // taken by its layout alone, so one stamped by another tool still serves.
  if (h.marker != 0 || h.headerSize != kDxdHeaderSize || h.reserved != 0) return Fail(why, "bad header");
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
  // Every text's hash is noted before any node asks for it (id 0 names no text).
  const auto hashes = std::make_unique_for_overwrite<std::uint16_t[]>(h.strings);
  hashes[0] = 0;
  const std::uint8_t* table = p + kDxdHeaderSize;
  // What a sound image passes in one pass over the pool and one over the node table.
  if (quickly && CheckStringsQuickly(index, h.strings, pool, h.poolSize, hashes.get()) &&
      CheckNodesQuickly(table, h.nodeEntries, h.strings, hashes.get()))
    return true;
  // The text by text and run by run checks name the fault, and decide: the quick ones may refuse
  // what they do not cover.
  {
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
  const std::uint32_t entries = h.nodeEntries;
  const std::uint32_t strings = h.strings;
  const std::uint16_t* hashOf = hashes.get();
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
  image.bytes_.assign(bytes.begin(), bytes.end());
  image.DecodeHeader();
  return image;
}

void CDxdImage::Adopt() {
  if (!Validate(bytes_)) {
    Storage().swap(bytes_);
    header_ = EmptyHeader();
    return;
  }
  DecodeHeader();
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

  DxdImageHeader h;
  h.nodeEntries = static_cast<std::uint32_t>(layout.ids.size());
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

  // Every byte is written below, the texts' terminators included: the storage is not cleared first.
  bytes_.resize(h.totalSize);
  std::uint8_t* p = bytes_.data();
  WriteHeader(p, h);
  std::uint8_t* index = p + h.stringIndexOffset;
  std::uint8_t* pool = p + h.stringPoolOffset;
  Put32(index, strings);
  // The texts first, so that each one's hash is known for the entries (id 0, no text, hashes to 0).
  std::vector<std::uint16_t> hashOf(strings);
  std::uint32_t offset = 0;
  for (std::size_t i = 0; i < layout.texts.size(); ++i) {
    const std::string_view text = layout.texts[i];
    Put32(index + 4 * (i + 1), offset);
    std::memcpy(pool + offset, text.data(), text.size());
    pool[offset + text.size()] = 0;
    offset += static_cast<std::uint32_t>(text.size()) + 1;
    hashOf[i + 1] = DxdHash(text);
  }
  auto link = layout.children.begin();
  for (std::uint32_t i = 0; i < h.nodeEntries; ++i) {
    DxdImageNode node;
    node.keywordId = static_cast<std::uint16_t>(layout.ids[i] & 0xFFFFu);
    node.valueId = static_cast<std::uint16_t>(layout.ids[i] >> 16);
    node.keywordHash = hashOf[node.keywordId];
    node.valueHash = hashOf[node.valueId];
    if (link != layout.children.end() && link->first == i) node.child = (link++)->second;
    WriteNode(p + kDxdHeaderSize + std::size_t{i} * kDxdNodeSize, node);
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
  // The size is the open file's, so that the bytes read and the size checked are of one file, and
  // the buffer is not cleared first: the one read must fill it whole.
  CQvFile reader;
  if (!reader.Open(std::u16string(path), CQvFile::kModeRead)) return;
  const DWORD size = reader.GetSize();
  if (size <= kDxdHeaderSize || size > kMaxImageFileSize) return;
  bytes_.resize(size);
  if (reader.Read(bytes_.data(), size) != size) {
    Storage().swap(bytes_);
    return;
  }
  reader.Close();
  Adopt();
}

CDxdImage CDxdImage::ReadWithTrailer(std::u16string_view path, std::vector<std::uint8_t>& trailer) {
  trailer.clear();
  CDxdImage image;
  CQvFile reader;
  if (!reader.Open(std::u16string(path), CQvFile::kModeRead)) return image;
  const DWORD size = reader.GetSize();
  if (size <= kDxdHeaderSize || size > kMaxImageFileSize) return image;
  image.bytes_.resize(size);
  if (reader.Read(image.bytes_.data(), size) != size) return CDxdImage();
  reader.Close();
  const std::uint32_t total = Get32(image.bytes_.data() + 16);
  if (total <= kDxdHeaderSize || total > size) return CDxdImage();
  trailer.assign(image.bytes_.begin() + total, image.bytes_.end());
  image.bytes_.resize(total);
  image.Adopt();
  if (image.IsEmpty()) trailer.clear();
  return image;
}

void CDxdImage::Stamp(std::uint32_t cacheKey) {
  if (bytes_.empty()) return;
  std::memcpy(bytes_.data() + 4, "CDXD", 4);
  Put32(bytes_.data() + 8, cacheKey);
  DecodeHeader();
}

bool CDxdImage::Save(std::u16string_view path, std::uint32_t cacheKey, std::span<const std::uint8_t> trailer) {
  if (bytes_.empty()) return false;
  Stamp(cacheKey);
  return WriteImageFile(path, trailer);
}

bool CDxdImage::WriteImageFile(std::u16string_view path, std::span<const std::uint8_t> trailer) const {
  if (bytes_.empty()) return false;
  const std::u16string file(path);
  FILETIME before{};
  const bool existed = GetLastWriteTime(file, &before);
  CQvFile writer;
  if (!writer.Open(file, CQvFile::kModeWrite)) return false;
  bool whole = writer.Write(bytes_.data(), static_cast<DWORD>(bytes_.size())) == bytes_.size();
  if (whole && !trailer.empty())
    whole = writer.Write(trailer.data(), static_cast<DWORD>(trailer.size())) == trailer.size();
  writer.Close();
  // The cache file keeps the time it had, so that rewriting it does not look like a change.
  if (existed) SetLastWriteTime(file, before);
  return whole;
}
