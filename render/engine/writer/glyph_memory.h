// The driver's model of the device's glyph memory: where each downloaded glyph lives, keyed by
// (character code, font id, kind), and which glyphs to evict, least recently used first.
//
// - The memory is `capacity` bytes (the size rounded down to 64) tiled by blocks of multiples of
//   64 bytes, kept in a list from least (head) to most recently used (tail). A fresh memory is one
//   keyless block.
// - Placing a glyph takes the first block from the least recently used end that is large enough
//   (a larger one gives up its end, its remainder losing its key and becoming least recently
//   used); when none is, the least recently used block absorbs its neighbours in device memory,
//   one at a time, until it is; the glyph then takes the lower part of the merged range.
// - A request of `capacity` bytes or more has no place. A query without commit answers the offset
//   the commit would take and changes nothing.
// - An index by key beside the list keeps a look-up from walking it; the list alone decides order.
// The writer holds one (QntOpenGlyphMemory and the calls beside it in qnt_writer.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace qv::render {

struct GlyphKey {
  int16_t charCode;
  int16_t fontId;
  uint8_t kind;
};

class GlyphMemory {
 public:
  explicit GlyphMemory(uint32_t size);

  uint32_t Capacity() const { return capacity_; }
  // The glyph's offset, made the most recently used; -1 when it is not resident.
  int64_t Find(GlyphKey key);
  // Where a record of `size` bytes goes (rounded up to 64); with `commit` the block is taken for
  // `key`. -1 when it has no place, or (with commit) when no block record is left.
  int64_t Place(GlyphKey key, uint32_t size, bool commit);
  // Block records the memory may hold; the device's own count of them, lowered by tests to
  // show a commit that fails.
  void SetRecordBudget(std::size_t budget) { budget_ = budget; }

  // The blocks from least to most recently used, for tests: offset, size and whether keyed.
  struct BlockView {
    uint32_t offset, size;
    bool keyed;
    GlyphKey key;
  };
  std::vector<BlockView> Blocks() const;

 private:
  struct Block {
    uint32_t offset = 0, size = 0;
    GlyphKey key{};
    bool keyed = false;
    int32_t prev = -1, next = -1;
  };
  static uint64_t KeyOf(GlyphKey key);
  int32_t NewBlock(uint32_t offset, uint32_t size);
  void Unlink(int32_t id);
  void PushHead(int32_t id);
  void PushTail(int32_t id);
  void Forget(int32_t id);
  void Assign(int32_t id, GlyphKey key);
  // The first neighbour in device memory of [offset, offset + size) from the head, skipping
  // `skip` and the blocks in `absorbed`; -1 when none.
  int32_t Neighbour(uint32_t offset, uint32_t size, int32_t skip, const std::vector<int32_t>& absorbed) const;

  uint32_t capacity_ = 0;
  std::vector<Block> blocks_;
  std::vector<int32_t> free_;
  std::size_t live_ = 0;
  std::size_t budget_ = SIZE_MAX;
  int32_t head_ = -1, tail_ = -1;
  std::unordered_map<uint64_t, int32_t> index_;
};

}  // namespace qv::render
