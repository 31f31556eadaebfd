/*
 * Holds the elements back to back in one zero-filled byte vector and reaches them by index.
 * Writing, reading and clearing share one lookup that makes the bounds check, so a table that was
 * freed or never created, with capacity 0, refuses every index. The size fields change only once
 * the memory is there.
 */
#include "render/engine/sink/element_table.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The offset is index times element size: with 116-byte elements, index 2 starts at byte 232.
// Growing may move the storage, so a pointer from here must not be kept across it.
uint8_t* ElementAt(ElementTable* table, uint32_t index) {
  if (!table || index >= table->capacity) return nullptr;
  return table->elements.data() + static_cast<std::size_t>(index) * table->elementSize;
}

}  // namespace

int32_t CreateElementTable(ElementTable* table, uint16_t elementSize, uint16_t growth) {
  if (!table) return -1;
  FreeElementTable(table);
  if (elementSize == 0 || growth == 0) return -1;
  try {
    table->elements.assign(static_cast<std::size_t>(elementSize) * growth, 0);
  } catch (const std::bad_alloc&) {
    FreeElementTable(table);
    return -1;
  }
  table->capacity = growth;
  table->elementSize = elementSize;
  table->growth = growth;
  return 0;
}

int32_t GrowElementTable(ElementTable* table) {
  if (!table || table->growth == 0) return -1;
  // Summed in 32 bits so that it cannot wrap: 65,000 plus 1,000 is refused as 66,000, where 16
  // bits would give 464.
  const uint32_t capacity = uint32_t{table->capacity} + table->growth;
  if (capacity > 0xFFFF) return -1;
  try {
    table->elements.resize(static_cast<std::size_t>(capacity) * table->elementSize, 0);
  } catch (const std::bad_alloc&) {
    return -1;  // the table stays as it was
  }
  table->capacity = static_cast<uint16_t>(capacity);
  return 0;
}

uint16_t ElementTableCapacity(const ElementTable* table) { return table ? table->capacity : 0; }

uint16_t ElementTableElementSize(const ElementTable* table) { return table ? table->elementSize : 0; }

int32_t WriteElement(ElementTable* table, uint32_t index, const void* data, uint32_t size) {
  uint8_t* element = ElementAt(table, index);
  if (!element || !data || size != table->elementSize) return -1;
  std::memcpy(element, data, size);
  return 0;
}

int32_t ReadElement(const ElementTable* table, uint32_t index, void* data, uint32_t size) {
  // The cast only lets the const table use the shared lookup; nothing is written through the
  // pointer.
  const uint8_t* element = ElementAt(const_cast<ElementTable*>(table), index);
  if (!element || !data || size != table->elementSize) return -1;
  std::memcpy(data, element, size);
  return 0;
}

int32_t ClearElement(ElementTable* table, uint32_t index) {
  uint8_t* element = ElementAt(table, index);
  if (!element) return -1;
  std::fill_n(element, table->elementSize, uint8_t{0});
  return 0;
}

void FreeElementTable(ElementTable* table) {
  if (!table) return;
  table->elements.clear();
  // clear() alone would keep the vector's allocation.
  table->elements.shrink_to_fit();
  table->capacity = table->elementSize = table->growth = 0;
}
