// The records of a page group in the page work file: what a recorded begin page and page matrix
// keep, in a fixed little-endian layout, for the framing that writes them and the replay that reads
// them back.
#pragma once

#include <cstdint>

#include "render/engine/render_pdev.h"

// A begin-page record (kind 0), 60 bytes little-endian in this order.
struct BeginPageRecord {
  uint8_t colourMode = 0;
  uint8_t source = 0;
  uint8_t sizeCode = 0;
  float width = 0, height = 0;  // as 'Ec' carries them
  uint8_t paperBlock[32] = {};
  uint16_t paperSourceId = 0;
  int32_t pageContent = 0;
  int32_t orientationCode = 0;
  int32_t duplexState = 0;
};
inline constexpr uint32_t kBeginPageWidthOffset = 4, kBeginPagePaperOffset = 12, kBeginPageSourceIdOffset = 44,
                          kBeginPageContentOffset = 48, kBeginPageOrientationOffset = 52,
                          kBeginPageDuplexOffset = 56, kBeginPageSize = 60;
static_assert(kBeginPagePaperOffset + 32 == kBeginPageSourceIdOffset && kBeginPageDuplexOffset + 4 == kBeginPageSize);

// A page-transform record (kind 3), 72 bytes little-endian in this order.
struct TransformRecord {
  float matrix[6] = {};
  int32_t flags[3] = {};  // 1 when the record mode had 0x40, 0x80, 0x100
  uint8_t paperBlock[32] = {};
  int32_t orientation = 0;
};
inline constexpr uint32_t kTransformFlagsOffset = 24, kTransformPaperOffset = 36, kTransformOrientationOffset = 68,
                          kTransformSize = 72;
static_assert(kTransformFlagsOffset + 12 == kTransformPaperOffset && kTransformOrientationOffset + 4 == kTransformSize);

void StoreBeginPageRecord(uint8_t out[kBeginPageSize], const BeginPageRecord& record);
// -1 unless `length` is exactly the record's size: a damaged work file is not read as if whole.
int LoadBeginPageRecord(const uint8_t* data, uint32_t length, BeginPageRecord* out);
void StoreTransformRecord(uint8_t out[kTransformSize], const TransformRecord& record);
int LoadTransformRecord(const uint8_t* data, uint32_t length, TransformRecord* out);
PaperBlock LoadPaperBlock(const uint8_t bytes[32]);
