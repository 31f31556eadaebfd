// The page's image queue: while the outside colour engine converts a page's images together, each
// image waits here (in movable memory, unlocked) with its destination, its clip and its header until
// the queue is flushed (raster_image.h).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/base/memory.h"
#include "platform/gdi/ddi.h"
#include "render/engine/writer/qnt_writer.h"

// The image header as the 'Cq' operator writes it, field for field.
using ImageHeader = qv::render::QntImageHeader;

// A movable memory block (GlobalAlloc) that frees itself.
class ImageBlock {
 public:
  ImageBlock() = default;
  ~ImageBlock() { Free(); }
  ImageBlock(ImageBlock&& other) noexcept : handle_(other.handle_), size_(other.size_) { other.handle_ = nullptr; }
  ImageBlock& operator=(ImageBlock&& other) noexcept;
  ImageBlock(const ImageBlock&) = delete;
  ImageBlock& operator=(const ImageBlock&) = delete;
  // A zero-filled block of `size` bytes; false without memory.
  bool Allocate(uint32_t size);
  void Free();
  uint32_t Size() const { return size_; }
  bool Empty() const { return handle_ == nullptr; }
  // The bytes while locked; null for no block.
  uint8_t* Lock() { return handle_ ? static_cast<uint8_t*>(GlobalLock(handle_)) : nullptr; }
  void Unlock() {
    if (handle_) GlobalUnlock(handle_);
  }

 private:
  HGLOBAL handle_ = nullptr;
  uint32_t size_ = 0;
};

// One queued image: where it goes, a copy of its clip (bounds, complexity and, for a complex clip,
// its outline as sub-path records of flags, count and first point), its header and its bytes.
struct QueuedImage {
  QueuedImage* previous = nullptr;
  QueuedImage* next = nullptr;
  RECTL destination{};
  bool clipped = false;  // a clip object came with the image
  RECTL clipBounds{};
  BYTE clipComplexity = 0;
  std::vector<std::array<DWORD, 3>> clipRecords;
  std::vector<POINTFIX> clipPoints;
  ImageHeader header;
  std::vector<uint8_t> palette;
  ImageBlock mask;
  ImageBlock data;
};

struct PageImageQueue {
  QueuedImage* head = nullptr;
  QueuedImage* tail = nullptr;
  DWORD count = 0;
};
// Adds at the tail; removes from the head (the caller then owns the entry).
void QueueImageAtTail(PageImageQueue* queue, QueuedImage* image);
QueuedImage* TakeImageFromHead(PageImageQueue* queue);
// Frees every entry.
void DiscardImageQueue(PageImageQueue* queue);
