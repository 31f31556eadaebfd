// The packed description image: a 44-byte header, a table of 12-byte node entries in which every
// block's children are one consecutive run ended by an all-zero terminator, a string index and a
// pool of NUL-terminated strings. The ".dxdc" cache file holds these bytes followed by the cache's
// own stamp (see ReadWithTrailer).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/base/win_types.h"

// Header fields in the order and width they are stored (little-endian).
struct DxdImageHeader {
  std::uint32_t marker = 0;  // 0 marks a packed file among text description files
  char magic[4] = {'B', 'D', 'X', 'D'};
  std::uint32_t cacheKey = 0;
  std::uint16_t version = 1;
  std::uint16_t headerSize = 44;
  std::uint32_t totalSize = 0;
  std::uint32_t nodeEntries = 0;
  std::uint16_t strings = 0;
  std::uint16_t reserved = 0;
  std::uint32_t poolSize = 0;
  std::uint32_t nodeTableOffset = 0;
  std::uint32_t stringIndexOffset = 0;
  std::uint32_t stringPoolOffset = 0;
};
static_assert(sizeof(DxdImageHeader) == 44);
static_assert(offsetof(DxdImageHeader, cacheKey) == 8);
static_assert(offsetof(DxdImageHeader, version) == 12);
static_assert(offsetof(DxdImageHeader, totalSize) == 16);
static_assert(offsetof(DxdImageHeader, strings) == 24);
static_assert(offsetof(DxdImageHeader, poolSize) == 28);
static_assert(offsetof(DxdImageHeader, stringPoolOffset) == 40);

// One node entry as stored.
struct DxdImageNode {
  std::uint16_t keywordId = 0;
  std::uint16_t valueId = 0;
  std::uint16_t keywordHash = 0;
  std::uint16_t valueHash = 0;
  std::uint32_t child = 0;  // first entry of the children run, 0 without block; entry 0: entry count
};
static_assert(sizeof(DxdImageNode) == 12);
static_assert(offsetof(DxdImageNode, child) == 8);

inline constexpr std::uint32_t kDxdHeaderSize = 44;
inline constexpr std::uint32_t kDxdNodeSize = 12;
inline constexpr std::uint32_t kDxdEmptyImageKey = 0xFFFFFFFFu;

namespace Qvpf {

// The 16-bit text hash kept in every node: h = h * 137 + c over the bytes taken as signed 8-bit.
std::uint16_t DxdHash(std::string_view text);

}  // namespace Qvpf

// The content of an image before it is packed: for every node entry (entry 0 and the run
// terminators included) its keyword id in the low 16 bits and its value id in the high 16 bits (0:
// none); the child links, as (entry, first entry of its children run) in entry order, entry 0's
// (the entry count) first; and the distinct texts in ascending byte order, text i having string id
// i + 1. The parse tree lays it out (LayOutDxdImage in dxd_tree.h); the texts must stay valid while
// the image is made, which adds each entry's text hashes.
struct DxdImageLayout {
  std::vector<std::uint32_t> ids;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> children;
  std::vector<std::string_view> texts;
};

class CDxdImage {
 public:
  // The empty image: no nodes; every query on it finds nothing.
  CDxdImage();
  // Packs a laid-out image. Throws std::invalid_argument when it holds more distinct texts than a
  // 16-bit string id can name, or more bytes than a 32-bit size.
  explicit CDxdImage(const DxdImageLayout& layout);
  // Reads an image file; a missing, short, unreadable or damaged file gives the empty image.
  explicit CDxdImage(std::u16string_view path);
  // Reads a file that holds an image followed by other bytes (the description cache's stamp): the
  // image part, as far as its header's total size, is checked as an image file is, and the bytes
  // after it go to `trailer`. On any failure the result is the empty image and `trailer` is empty.
  static CDxdImage ReadWithTrailer(std::u16string_view path, std::vector<std::uint8_t>& trailer);

  // Takes the bytes of an image and keeps them only when every size, offset, index, run and
  // string in them is consistent; otherwise the result is the empty image.
  static CDxdImage FromBytes(std::vector<std::uint8_t> bytes);
  // The same check without keeping anything; false with a short reason in `why`.
  static bool Validate(std::span<const std::uint8_t> bytes, std::string* why = nullptr);
  // The same answer, found one text and one run at a time (Validate passes a sound image in a few
  // quick passes and asks this for the reason when they refuse).
  static bool ValidateStepByStep(std::span<const std::uint8_t> bytes, std::string* why = nullptr);

  CDxdImage(CDxdImage&&) noexcept = default;
  CDxdImage& operator=(CDxdImage&&) noexcept = default;
  CDxdImage(const CDxdImage&) = delete;
  CDxdImage& operator=(const CDxdImage&) = delete;

  bool IsEmpty() const { return header_.nodeEntries == 0; }
  const DxdImageHeader& Header() const { return header_; }
  std::uint32_t NodeCount() const { return header_.nodeEntries; }
  std::uint16_t StringCount() const { return header_.strings; }
  // The node entry at `index`; an index outside the table reads as an all-zero entry.
  DxdImageNode Node(std::uint32_t index) const;
  // The text of string `id`; id 0 and ids outside the index give "".
  const char* String(std::uint32_t id) const;
  std::uint32_t StringLength(std::uint32_t id) const;
  const char* Keyword(std::uint32_t node) const { return String(Node(node).keywordId); }
  const char* Value(std::uint32_t node) const { return String(Node(node).valueId); }
  // The image exactly as stored.
  std::span<const std::uint8_t> Bytes() const { return bytes_; }

  // The id of a text in the image (0 when the text is not in it).
  std::uint16_t GetStringId(std::string_view text) const;

  // Stamps the cache key and the magic "CDXD" into the header (not into the empty image).
  void Stamp(std::uint32_t cacheKey);
  // Stamps the image, then writes the file (the image, then `trailer`).
  bool Save(std::u16string_view path, std::uint32_t cacheKey, std::span<const std::uint8_t> trailer = {});
  // Writes the image and `trailer` after it to `path`; an existing file keeps its last-write time.
  // True when every byte was written.
  bool WriteImageFile(std::u16string_view path, std::span<const std::uint8_t> trailer = {}) const;

 private:
  // Storage whose growth leaves the new bytes as they are: a file read into it overwrites them all.
  template <typename T>
  struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
      using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <typename U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U* p) noexcept {
      ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
  };
  using Storage = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

  static bool Check(std::span<const std::uint8_t> bytes, std::string* why, bool quickly);
  void DecodeHeader();
  // Keeps `bytes_` when they pass Validate; otherwise the image becomes the empty image.
  void Adopt();

  Storage bytes_;  // the whole image; empty for the empty image
  DxdImageHeader header_;
};
