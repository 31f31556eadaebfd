/*
 * Hands out 64-byte-aligned ranges of a fixed glyph area and remembers which glyph each range
 * holds. Block records sit in one vector and are linked by index into a list from least recently
 * used (head) to most recently used (tail), while an index maps keys to blocks. Find looks a glyph
 * up and refreshes its position; on a miss, Place picks a range, giving up older glyphs where
 * needed.
 */
#include "render/engine/writer/glyph_memory.h"

#include <algorithm>

namespace qv::render {

namespace {

constexpr uint32_t kBlockBytes = 64;

// Rounded up to 64; 0 for a size that would wrap.
uint64_t Rounded(uint32_t size) { return (static_cast<uint64_t>(size) + kBlockBytes - 1) / kBlockBytes * kBlockBytes; }

}  // namespace

// Rounds down to whole 64-byte units, so 1000 becomes 960; below 64 there are no blocks and Place
// returns -1.
GlyphMemory::GlyphMemory(uint32_t size) : capacity_(size / kBlockBytes * kBlockBytes) {
  if (capacity_ == 0) return;
  const int32_t whole = NewBlock(0, capacity_);
  PushTail(whole);
}

// Character code in bits 0-15, font in 16-31, kind from 32 up. The 16-bit casts keep a wide or
// negative value out of its neighbours' bits.
uint64_t GlyphMemory::KeyOf(GlyphKey key) {
  return static_cast<uint64_t>(static_cast<uint16_t>(key.charCode)) |
         static_cast<uint64_t>(static_cast<uint16_t>(key.fontId)) << 16 | static_cast<uint64_t>(key.kind) << 32;
}

// The new record is not yet on the list. Growing blocks_ can move it, so references into it don't
// survive this call.
int32_t GlyphMemory::NewBlock(uint32_t offset, uint32_t size) {
  if (live_ >= budget_) return -1;
  int32_t id;
  if (!free_.empty()) {
    id = free_.back();
    free_.pop_back();
  } else {
    blocks_.emplace_back();
    id = static_cast<int32_t>(blocks_.size() - 1);
  }
  blocks_[id] = Block{offset, size, {}, false, -1, -1};
  ++live_;
  return id;
}

// The block must be on the list: with both links at -1 it is taken for the sole entry, and head_
// and tail_ are cleared.
void GlyphMemory::Unlink(int32_t id) {
  Block& b = blocks_[id];
  (b.prev >= 0 ? blocks_[b.prev].next : head_) = b.next;
  (b.next >= 0 ? blocks_[b.next].prev : tail_) = b.prev;
  b.prev = b.next = -1;
}

void GlyphMemory::PushHead(int32_t id) {
  Block& b = blocks_[id];
  b.prev = -1;
  b.next = head_;
  (head_ >= 0 ? blocks_[head_].prev : tail_) = id;
  head_ = id;
}

void GlyphMemory::PushTail(int32_t id) {
  Block& b = blocks_[id];
  b.next = -1;
  b.prev = tail_;
  (tail_ >= 0 ? blocks_[tail_].next : head_) = id;
  tail_ = id;
}

void GlyphMemory::Forget(int32_t id) {
  Block& b = blocks_[id];
  // An unkeyed block must not erase, since the index may already point its old key at another
  // block.
  if (b.keyed) index_.erase(KeyOf(b.key));
  b.keyed = false;
}

void GlyphMemory::Assign(int32_t id, GlyphKey key) {
  Forget(id);
  // A key placed again (after a failed look-up elsewhere) leaves its old block keyless.
  if (const auto it = index_.find(KeyOf(key)); it != index_.end()) blocks_[it->second].keyed = false;
  blocks_[id].key = key;
  blocks_[id].keyed = true;
  index_[KeyOf(key)] = id;
}

int64_t GlyphMemory::Find(GlyphKey key) {
  const auto it = index_.find(KeyOf(key));
  if (it == index_.end()) return -1;
  Unlink(it->second);
  PushTail(it->second);
  return blocks_[it->second].offset;
}

int32_t GlyphMemory::Neighbour(uint32_t offset, uint32_t size, int32_t skip,
                               const std::vector<int32_t>& absorbed) const {
  for (int32_t id = head_; id >= 0; id = blocks_[id].next) {
    if (id == skip || std::find(absorbed.begin(), absorbed.end(), id) != absorbed.end()) continue;
    const Block& b = blocks_[id];
    if (b.offset == offset + size || b.offset + b.size == offset) return id;
  }
  return -1;
}

// Returns the offset, or -1. Without commit nothing changes, not even the order. A request equal
// to the whole capacity is refused.
int64_t GlyphMemory::Place(GlyphKey key, uint32_t size, bool commit) {
  const uint64_t request = Rounded(size);
  if (capacity_ == 0 || request >= capacity_) return -1;
  // 1. The first block from the least recently used end that is large enough.
  for (int32_t id = head_; id >= 0; id = blocks_[id].next) {
    // A copy, because NewBlock below may reallocate blocks_.
    const Block b = blocks_[id];
    if (b.size < request) continue;
    const auto taken = static_cast<uint32_t>(request);
    if (b.size == taken) {
      if (commit) {
        Assign(id, key);
        Unlink(id);
        PushTail(id);
      }
      return b.offset;
    }
    // Carved from the end: 100 bytes round to 128, so a 1024-byte block at 0 yields offset 896 and
    // keeps 0-895.
    const uint32_t at = b.offset + b.size - taken;
    if (!commit) return at;
    // Obtained before any change, so a refusal leaves the list and index intact.
    const int32_t block = NewBlock(at, taken);
    if (block < 0) return -1;
    Forget(id);
    blocks_[id].size -= taken;
    Unlink(id);
    // The remainder has lost its glyph, so it goes first in line for the next request.
    PushHead(id);
    Assign(block, key);
    PushTail(block);
    return at;
  }
  // 2. The least recently used block grows by its neighbours in device memory until it holds the
  // request; the glyph takes the start of the merged range.
  const int32_t grown = head_;
  uint32_t start = blocks_[grown].offset, total = blocks_[grown].size;
  std::vector<int32_t> absorbed;
  // A head of 64 at 128 needing 192 absorbs a neighbour of 128 at 0, giving start 0 and total 192.
  // Neighbours go however recently they were used.
  while (total < request) {
    const int32_t next = Neighbour(start, total, grown, absorbed);
    if (next < 0) return -1;
    absorbed.push_back(next);
    start = std::min(start, blocks_[next].offset);
    total += blocks_[next].size;
  }
  if (!commit) return start;
  const auto taken = static_cast<uint32_t>(request);
  // At least one block was absorbed (step 1 would have taken the head alone), so the
  // remainder's record comes from those freed.
  for (const int32_t id : absorbed) {
    Forget(id);
    Unlink(id);
    free_.push_back(id);
    --live_;
  }
  const int32_t rest = total > taken ? NewBlock(start + taken, total - taken) : -1;
  Forget(grown);
  blocks_[grown].offset = start;
  blocks_[grown].size = taken;
  Assign(grown, key);
  Unlink(grown);
  PushTail(grown);
  if (rest >= 0) PushHead(rest);
  return start;
}

// Listed from least to most recently used, not by offset.
std::vector<GlyphMemory::BlockView> GlyphMemory::Blocks() const {
  std::vector<BlockView> out;
  for (int32_t id = head_; id >= 0; id = blocks_[id].next)
    out.push_back({blocks_[id].offset, blocks_[id].size, blocks_[id].keyed, blocks_[id].key});
  return out;
}

}  // namespace qv::render
