// The private functions an application may ask for through escape 0x1071 (which this device and
// job offer, and with which capabilities), and escape 0x1072: an image the application has already
// compressed (JPEG, or the renderer's own run-length code) goes into the page unchanged, in pieces.
#pragma once

#include <cstdint>
#include <span>

#include "platform/base/win_types.h"
#include "render/engine/record/render_device.h"
#include "render/engine/render_pdev.h"

// One function entry, handed to the caller as its 20 bytes.
struct PrivateFunctionEntry {
  WORD function;
  WORD escape;
  DWORD minimumVersion;
  DWORD capabilities[3];
};
static_assert(sizeof(PrivateFunctionEntry) == 20);

// The QNT levels the private functions know.
inline constexpr DWORD kPrivateLevelLowest = 0x01010101, kPrivateLevelHighest = 0x01020013;

// The function table in the order it is searched.
std::span<const PrivateFunctionEntry> PrivateFunctionTable();

// The first entry of `function` this device and job offer: 0 and the entry (when `entry` is given),
// or -1.
int GetPrivateEscapeInfo(const RenderPdev* record, WORD function, PrivateFunctionEntry* entry);
// 1 when the device uses the driver's own feature set ("pfsst_FeatureSet" "QV") and does not speak
// PostScript, else 0.
int IsOwnFeatureSet(qv::render::IRenderDevice* device);

// ---- inserted images --------------------------------------------------------------------------
inline constexpr DWORD kInsertPieceLimit = 65280;
// The largest image an application may announce (64 MiB).
inline constexpr DWORD kInsertTotalLimit = 0x4000000;
inline constexpr DWORD kInsertSourceCopy = 0x00CC0020;
inline constexpr DWORD kInsertJpeg = 4, kInsertRunLength = 5;

// One 0x1072 block as read and checked: every pointer lies inside the block.
struct InsertImageBlock {
  DWORD totalSize;
  DWORD partOffset;  // 0 for the first piece, which carries the image header
  DWORD partSize;
  WORD imageId;
  WORD rotation;  // 0, 90, 180 or 270
  SHORT x, y;
  WORD destinationWidth, destinationHeight;  // 0: no scaling
  WORD width, height;
  WORD bitCount;
  DWORD compression;
  DWORD rasterOperation;
  DWORD paletteEntries;  // run-length code of 8 bits: min(colours used, 256), 256 for 0
  const BYTE* colourTable;
  const BYTE* data;
  bool hasClip;
  SHORT clip[4];  // left, top, right, bottom
};

// Reads the block of an escape whose input holds `inputSize` bytes: 0; -5 when the block's size, an
// offset, a size or a value lies outside what it may be, or two of its parts overlap (nothing read
// past the input); -3 for a compression other than 4 and 5. A bottom-up bitmap header only: its
// height must equal the image record's.
int ReadInsertImageBlock(const BYTE* input, ULONG inputSize, InsertImageBlock* block);
// The image's matrix by its rotation: destination size to image size, turned about the image.
void InsertImageMatrix(const InsertImageBlock& block, float matrix[6]);
// Draws one piece on the open page: the first piece sets the clip, the raster operation and writes
// the image header; every piece then writes its bytes unchanged. 0; -1 when a write failed and
// nothing of the piece is in the stream; kInsertHeaderOnly when the header went out but the first
// piece's bytes were refused (the stream owes the whole declared size).
inline constexpr int kInsertHeaderOnly = -2;
int InsertEscapeImage(RenderPdev* record, const InsertImageBlock& block);
// Writes the page's pending images before an inserted one: 1, or -1.
int FlushImagesForEscape(RenderPdev* record);
