#include "render/engine/page_records.h"

#include <cstring>

#include "platform/base/byte_order.h"

namespace {

void StoreFloat(uint8_t* out, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  qv::StoreLE<uint32_t>(out, bits);
}

float LoadFloat(const uint8_t* in) {
  const uint32_t bits = qv::LoadLE<uint32_t>(in);
  float value = 0;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

void StoreBeginPageRecord(uint8_t out[kBeginPageSize], const BeginPageRecord& r) {
  std::memset(out, 0, kBeginPageSize);
  out[0] = r.colourMode;
  out[1] = r.source;
  out[2] = r.sizeCode;
  StoreFloat(out + kBeginPageWidthOffset, r.width);
  StoreFloat(out + kBeginPageWidthOffset + 4, r.height);
  std::memcpy(out + kBeginPagePaperOffset, r.paperBlock, sizeof r.paperBlock);
  qv::StoreLE<uint16_t>(out + kBeginPageSourceIdOffset, r.paperSourceId);
  qv::StoreLE<int32_t>(out + kBeginPageContentOffset, r.pageContent);
  qv::StoreLE<int32_t>(out + kBeginPageOrientationOffset, r.orientationCode);
  qv::StoreLE<int32_t>(out + kBeginPageDuplexOffset, r.duplexState);
}

int LoadBeginPageRecord(const uint8_t* data, uint32_t length, BeginPageRecord* out) {
  if (!data || !out || length != kBeginPageSize) return -1;
  BeginPageRecord r;
  r.colourMode = data[0];
  r.source = data[1];
  r.sizeCode = data[2];
  r.width = LoadFloat(data + kBeginPageWidthOffset);
  r.height = LoadFloat(data + kBeginPageWidthOffset + 4);
  std::memcpy(r.paperBlock, data + kBeginPagePaperOffset, sizeof r.paperBlock);
  r.paperSourceId = qv::LoadLE<uint16_t>(data + kBeginPageSourceIdOffset);
  r.pageContent = qv::LoadLE<int32_t>(data + kBeginPageContentOffset);
  r.orientationCode = qv::LoadLE<int32_t>(data + kBeginPageOrientationOffset);
  r.duplexState = qv::LoadLE<int32_t>(data + kBeginPageDuplexOffset);
  *out = r;
  return 0;
}

void StoreTransformRecord(uint8_t out[kTransformSize], const TransformRecord& r) {
  for (int i = 0; i < 6; ++i) StoreFloat(out + 4 * i, r.matrix[i]);
  for (int i = 0; i < 3; ++i) qv::StoreLE<int32_t>(out + kTransformFlagsOffset + 4 * i, r.flags[i]);
  std::memcpy(out + kTransformPaperOffset, r.paperBlock, sizeof r.paperBlock);
  qv::StoreLE<int32_t>(out + kTransformOrientationOffset, r.orientation);
}

int LoadTransformRecord(const uint8_t* data, uint32_t length, TransformRecord* out) {
  if (!data || !out || length != kTransformSize) return -1;
  TransformRecord r;
  for (int i = 0; i < 6; ++i) r.matrix[i] = LoadFloat(data + 4 * i);
  for (int i = 0; i < 3; ++i) r.flags[i] = qv::LoadLE<int32_t>(data + kTransformFlagsOffset + 4 * i);
  std::memcpy(r.paperBlock, data + kTransformPaperOffset, sizeof r.paperBlock);
  r.orientation = qv::LoadLE<int32_t>(data + kTransformOrientationOffset);
  *out = r;
  return 0;
}

PaperBlock LoadPaperBlock(const uint8_t bytes[32]) {
  WORD w[14];
  for (int i = 0; i < 14; ++i) w[i] = qv::LoadLE<WORD>(bytes + 2 * i);
  PaperBlock b{};
  b.paperId = w[0], b.width = w[1], b.length = w[2], b.imageableWidth = w[3], b.imageableLength = w[4];
  b.leftOffset = w[5], b.topOffset = w[6], b.zero[0] = w[7], b.zero[1] = w[8];
  b.marginLeft = w[9], b.marginRight = w[10], b.marginTop = w[11], b.marginBottom = w[12], b.reserved = w[13];
  b.flag = qv::LoadLE<DWORD>(bytes + 28);
  return b;
}
