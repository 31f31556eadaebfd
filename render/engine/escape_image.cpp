#include "render/engine/escape_image.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "render/engine/clip_state.h"
#include "render/engine/page_framing.h"
#include "render/engine/raster_image.h"
#include "render/engine/writer/qnt_writer.h"

namespace {

constexpr PrivateFunctionEntry kFunctions[] = {
    {0x1101, 0x1071, 0x01010501, {0x7F8F, 0xFF00, 0xFF00}},
    {0x1102, 0x1072, 0x01010701, {0x30, 0, 0}},
    {0x1102, 0x1072, 0x01010601, {0x10, 0, 0}},
    {0x1102, 0x1072, 0x01010501, {0, 0, 0}},
    {0x1103, 0x1073, 0x01010601, {0x1F, 0, 0}},
    {0x1104, 0x1074, 0x01010501, {0x31F, 0x8B, 0}},
    {0x1108, 0x1078, 0x01010501, {1, 0, 0}},
    {0x1105, 0x1075, 0x01010501, {0, 0, 0}},
    {0x1106, 0x1077, 0x01010501, {0, 0, 0}},
    {0x1107, 0x1077, 0x01010501, {0, 0, 0}},
    {0x1110, 0x1080, 0x01010501, {1, 0, 0}},
    {0x1111, 0x1081, 0x01010501, {1, 0, 0}},
    {0x1112, 0x1082, 0x01010501, {1, 0, 0}},
    {0x1113, 0x1083, 0x01010501, {1, 0, 0}},
    {0x1114, 0x1084, 0x01010501, {1, 0, 0}},
    {0x1115, 0x1085, 0x01010501, {1, 0, 0}},
    {0x1116, 0x1086, 0x01010501, {1, 0, 0}},
};

qv::render::IRenderDevice* DeviceOf(const RenderPdev* record) {
  return record && record->owner ? record->owner->device : nullptr;
}

// Per-page colour needs a colour device whose colour the application may still choose.
bool PerPageColourRefused(const RenderPdev* record) {
  if (!record->privateEscapes.colourDevice) return true;
  if (EngineAttribute(record, 5202, qv::render::kAttrByte, 1) == 1) return true;
  qv::render::IRenderDevice* device = DeviceOf(record);
  if (device && device->GetFeatureKeyword("OutputColor", "*CustomizeFlag:") == "NotChange") return true;
  return record->preConfiguredOutputColor != 0;
}

bool Refused(const RenderPdev* record, WORD function) {
  if (function == 0x1102) return EngineAttribute(record, 1333, qv::render::kAttrFlags, 4) != 0;
  if (function == 0x1103) return PerPageColourRefused(record);
  if (function >= 0x1110 && function <= 0x1116) return IsOwnFeatureSet(DeviceOf(record)) == 0;
  return false;
}

// Offsets and sizes from the application, checked without overflow.
bool Inside(uint64_t offset, uint64_t size, uint64_t limit) { return offset <= limit && size <= limit - offset; }

// A part of the block, from its first byte to the one after its last.
struct Region {
  uint64_t begin, end;
  bool Overlaps(const Region& other) const {
    return begin < end && other.begin < other.end && begin < other.end && other.begin < end;
  }
};

constexpr DWORD kParameterOffset = 4, kParameterSize = 36;
constexpr DWORD kImageRecordSize = 32;
constexpr DWORD kBitmapHeaderSize = 40;

}  // namespace

std::span<const PrivateFunctionEntry> PrivateFunctionTable() { return kFunctions; }

int IsOwnFeatureSet(qv::render::IRenderDevice* device) {
  if (!device) return 0;
  return device->GetFeatureValue("pfsst_FeatureSet") == "QV" && device->GetFeatureValue("PDLKind") != "PS" ? 1 : 0;
}

int GetPrivateEscapeInfo(const RenderPdev* record, WORD function, PrivateFunctionEntry* entry) {
  if (!record) return -1;
  const DWORD version = record->privateEscapes.qntVersion;
  if (version < kPrivateLevelLowest || version > kPrivateLevelHighest) return -1;
  for (const PrivateFunctionEntry& candidate : kFunctions) {
    if (candidate.function != function || version < candidate.minimumVersion) continue;
    if (Refused(record, function)) continue;
    if (entry) {
      *entry = candidate;
      if (function == 0x1104 && record->privateEscapes.attribute4103 == 0) entry->capabilities[0] &= ~DWORD{0xC};
    }
    return 0;
  }
  return -1;
}

int ReadInsertImageBlock(const BYTE* input, ULONG inputSize, InsertImageBlock* block) {
  if (!input || !block || inputSize < kParameterOffset) return -5;
  const DWORD size = qv::LoadLE<DWORD>(input);
  if (size > inputSize || size < kParameterOffset + kParameterSize) return -5;
  const BYTE* p = input + kParameterOffset;
  InsertImageBlock b{};
  const DWORD recordAt = qv::LoadLE<DWORD>(p + 4);
  b.totalSize = qv::LoadLE<DWORD>(p + 8);
  b.partOffset = qv::LoadLE<DWORD>(p + 12);
  b.partSize = qv::LoadLE<DWORD>(p + 16);
  b.imageId = qv::LoadLE<WORD>(p + 20);
  b.rotation = qv::LoadLE<WORD>(p + 22);
  const DWORD clipAt = qv::LoadLE<DWORD>(p + 32);
  // A piece above the limit would leave the page short of what its header declared; a total above
  // its limit could not be made up with zeros when the image is cut short.
  if (b.totalSize == 0 || b.totalSize > kInsertTotalLimit || b.partSize == 0 || b.partSize > kInsertPieceLimit)
    return -5;
  if (b.rotation != 0 && b.rotation != 90 && b.rotation != 180 && b.rotation != 270) return -5;
  if (!Inside(recordAt, kImageRecordSize, size)) return -5;
  const BYTE* r = input + recordAt;
  b.x = qv::LoadLE<SHORT>(r + 4);
  b.y = qv::LoadLE<SHORT>(r + 6);
  b.destinationWidth = qv::LoadLE<WORD>(r + 8);
  b.destinationHeight = qv::LoadLE<WORD>(r + 10);
  if (qv::LoadLE<SHORT>(r + 12) != 0 || qv::LoadLE<SHORT>(r + 14) != 0) return -5;
  b.width = qv::LoadLE<WORD>(r + 16);
  b.height = qv::LoadLE<WORD>(r + 18);
  const DWORD dataAt = qv::LoadLE<DWORD>(r + 20);
  const DWORD headerAt = qv::LoadLE<DWORD>(r + 24);
  b.rasterOperation = qv::LoadLE<DWORD>(r + 28);
  if (b.width == 0 || b.height == 0) return -5;
  if (!Inside(dataAt, b.partSize, size)) return -5;
  b.data = input + dataAt;
  if (!Inside(headerAt, kBitmapHeaderSize, size)) return -5;
  const BYTE* h = input + headerAt;
  const DWORD headerSize = qv::LoadLE<DWORD>(h);
  if (headerSize < kBitmapHeaderSize || !Inside(headerAt, headerSize, size)) return -5;
  if (qv::LoadLE<int32_t>(h + 4) != b.width || qv::LoadLE<int32_t>(h + 8) != b.height) return -5;
  b.bitCount = qv::LoadLE<WORD>(h + 14);
  b.compression = qv::LoadLE<DWORD>(h + 16);
  if (b.compression != kInsertJpeg && b.compression != kInsertRunLength) return -3;
  if (b.compression == kInsertRunLength) {
    if (b.bitCount != 8 && b.bitCount != 24) return -5;
    if (b.bitCount == 8) {
      const DWORD used = qv::LoadLE<DWORD>(h + 32);
      b.paletteEntries = used == 0 || used > 255 ? 256 : used;
      if (!Inside(uint64_t{headerAt} + headerSize, uint64_t{b.paletteEntries} * 4, size)) return -5;
      b.colourTable = h + headerSize;
    }
  }
  if (clipAt != 0) {
    if (!Inside(clipAt, 8, size)) return -5;
    for (int i = 0; i < 4; ++i) b.clip[i] = qv::LoadLE<SHORT>(input + clipAt + 2 * i);
    if (b.clip[0] > b.clip[2] || b.clip[1] > b.clip[3]) return -5;
    b.hasClip = true;
  }
  // Each part has its own bytes: parts laid over one another are a broken block.
  const Region regions[] = {{0, kParameterOffset + kParameterSize},
                            {recordAt, uint64_t{recordAt} + kImageRecordSize},
                            {headerAt, uint64_t{headerAt} + headerSize + uint64_t{b.paletteEntries} * 4},
                            {dataAt, uint64_t{dataAt} + b.partSize},
                            {clipAt, clipAt != 0 ? uint64_t{clipAt} + 8 : clipAt}};
  for (std::size_t i = 0; i < std::size(regions); ++i)
    for (std::size_t j = i + 1; j < std::size(regions); ++j)
      if (regions[i].Overlaps(regions[j])) return -5;
  *block = b;
  return 0;
}

void InsertImageMatrix(const InsertImageBlock& b, float m[6]) {
  const float w = b.width, h = b.height;
  const float sx = b.destinationWidth && b.destinationHeight ? w / b.destinationWidth : 1.0f;
  const float sy = b.destinationWidth && b.destinationHeight ? h / b.destinationHeight : 1.0f;
  const float turns[4][6] = {{sx, 0, 0, sy, 0, 0}, {0, -sy, sx, 0, 0, h}, {-sx, 0, 0, -sy, w, h}, {0, sy, -sx, 0, w, 0}};
  std::copy(turns[b.rotation / 90], turns[b.rotation / 90] + 6, m);
}

int InsertEscapeImage(RenderPdev* record, const InsertImageBlock& b) {
  if (!record || !record->output.writer) return -1;
  qv::render::QntWriter* writer = record->output.writer;
  if (b.partOffset == 0) {
    CLIPOBJ clip{};
    clip.iDComplexity = DC_RECT;
    if (b.hasClip) {
      clip.rclBounds = {b.clip[0], b.clip[1], b.clip[2], b.clip[3]};
    } else {
      // The page's printable area from its origin, in device pixels.
      const RenderPageGeometry& g = record->pageGeometry;
      clip.rclBounds = {0, 0, g.paper.imageableWidth * g.resolutionX / 254,
                        g.paper.imageableLength * g.resolutionY / 254};
    }
    if (SetClip(record, &clip, nullptr) != 1) return -1;
    if (qv::render::QntSetRop(writer, 2, static_cast<int32_t>(b.rasterOperation >> 16)) != 0) return -1;
    qv::render::QntImageHeader header;
    header.x = b.x;
    header.y = b.y;
    InsertImageMatrix(b, header.matrix);
    header.width = b.width;
    header.height = b.height;
    header.dataFlag = qv::render::kQntSamples;
    header.bitsPerSample = 8;
    header.sampleLength = b.totalSize;
    std::vector<uint8_t> palette;
    if (b.compression == kInsertJpeg) {
      header.method = 4;
      header.format = 5;
    } else {
      header.method = 8;
      header.format = b.bitCount == 24 ? 4 : 11;
    }
    if (header.format == 11) {
      for (DWORD i = 0; i < b.paletteEntries; ++i)
        palette.insert(palette.end(), b.colourTable + 4 * i, b.colourTable + 4 * i + 3);
      header.paletteEntries = static_cast<uint16_t>(b.paletteEntries);
      header.paletteLength = static_cast<uint16_t>(palette.size());
      header.palette = palette.data();
    }
    if (qv::render::QntImage(writer, header) != 0) return -1;
  }
  if (qv::render::QntWriteRaw(writer, b.data, b.partSize) == 0) return 0;
  return b.partOffset == 0 ? kInsertHeaderOnly : -1;
}

int FlushImagesForEscape(RenderPdev* record) { return FlushPendingImages(record, 1) == 0 ? 1 : -1; }
