// A table of fixed-size elements that grows by a fixed step: the sink keeps its page slots and page
// groups in two of them. Indexes are checked against the capacity; nothing outside it is touched.
#pragma once

#include <cstdint>
#include <vector>

struct ElementTable {
  uint16_t capacity = 0;     // elements
  uint16_t elementSize = 0;  // bytes
  uint16_t growth = 0;       // elements added when the table grows
  std::vector<uint8_t> elements;
};

// A zeroed table of `growth` elements of `elementSize` bytes. -1 (and an empty table) for a size or
// growth of 0, or without memory.
int32_t CreateElementTable(ElementTable* table, uint16_t elementSize, uint16_t growth);
// Adds `growth` zeroed elements, keeping the contents. -1, and the table as it was, when the capacity
// would pass 65,535, the table was never created, or without memory.
int32_t GrowElementTable(ElementTable* table);
uint16_t ElementTableCapacity(const ElementTable* table);
uint16_t ElementTableElementSize(const ElementTable* table);
// Copy one element in or out (`size` must be the element size), or zero it; -1 for an index at or
// beyond the capacity, a wrong size or missing data.
int32_t WriteElement(ElementTable* table, uint32_t index, const void* data, uint32_t size);
int32_t ReadElement(const ElementTable* table, uint32_t index, void* data, uint32_t size);
int32_t ClearElement(ElementTable* table, uint32_t index);
// Releases the elements; the table is then as never created.
void FreeElementTable(ElementTable* table);
