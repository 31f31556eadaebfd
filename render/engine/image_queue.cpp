/*
 * Holds queued images in a doubly linked list, added at the tail and taken from the head, so they
 * leave in the order they came. Their bytes sit in self-freeing movable blocks.
 */
#include "render/engine/image_queue.h"

#include <algorithm>

ImageBlock& ImageBlock::operator=(ImageBlock&& other) noexcept {
  if (this != &other) {
    Free();
    handle_ = other.handle_;
    size_ = other.size_;
    other.handle_ = nullptr;
  }
  return *this;
}

bool ImageBlock::Allocate(uint32_t size) {
  Free();
  // At least one byte is asked for, because a movable request for zero bytes gives a handle
  // without usable memory; Size still reports 0.
  handle_ = GlobalAlloc(GHND, std::max<uint32_t>(size, 1));
  size_ = handle_ ? size : 0;
  return handle_ != nullptr;
}

void ImageBlock::Free() {
  if (handle_) GlobalFree(handle_);
  handle_ = nullptr;
  size_ = 0;
}

void QueueImageAtTail(PageImageQueue* queue, QueuedImage* image) {
  image->next = nullptr;
  image->previous = queue->tail;
  if (queue->tail) queue->tail->next = image;
  else queue->head = image;
  queue->tail = image;
  ++queue->count;
}

QueuedImage* TakeImageFromHead(PageImageQueue* queue) {
  QueuedImage* image = queue->head;
  if (!image) return nullptr;
  queue->head = image->next;
  // Taking the last entry must clear the tail too, or the next addition would link to an entry
  // already handed out.
  if (queue->head) queue->head->previous = nullptr;
  else queue->tail = nullptr;
  --queue->count;
  image->next = image->previous = nullptr;
  return image;
}

void DiscardImageQueue(PageImageQueue* queue) {
  if (!queue) return;
  while (QueuedImage* image = TakeImageFromHead(queue)) delete image;
}
