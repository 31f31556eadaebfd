// Image compression: just before an image's header goes out, CompressImage chooses a method for its
// pixel bytes and replaces them in place when the result is smaller. Methods (the header's method
// byte): 1 none, 4 baseline JPEG through libjpeg, 7 the outside compression library the device
// description names, 8 the own run code (image_run_coder.h).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/base/win_types.h"
#include "render/engine/image_code_memo.h"
#include "render/engine/render_pdev.h"
#include "render/engine/sink/work_file.h"

inline constexpr uint8_t kImageMethodNone = 1, kImageMethodJpeg = 4, kImageMethodOutside = 7, kImageMethodRunCode = 8;
inline constexpr uint8_t kImageFormatGrey = 3, kImageFormatRgb = 4, kImageFormatJpeg = 5, kImageFormatGreyIndexed = 10,
                         kImageFormatRgbIndexed = 11;
// Images below this size stay as they are.
inline constexpr uint32_t kImageCompressMinimum = 1024;

// CompressImage's answers.
inline constexpr int kCompressCarriedOut = 0;  // the method byte, format and size tell what happened
inline constexpr int kCompressNotChosen = 1;   // uncompressed by choice, bad arguments or a failed compressor
inline constexpr int kCompressHardFailure = 4096;  // the image cannot be written

// The compressors' own codes; those with 0x1000 are hard failures.
inline constexpr int kCompressOk = 0, kCompressNoCoder = 2, kCompressNotSmaller = 3, kCompressNoBuffer = 4,
                     kCompressWorkFile = 5, kCompressBadArguments = 16, kCompressShortReadBack = 0x1005;

// The job's outside compression library: its module and the handle its qvcmp_LoadCompress gave.
struct OutsideCompressor {
  HMODULE module = nullptr;
  DWORD handle = 0;
};

struct ImageCompressRequest {
  uint32_t hasPixels = 0;  // 1 when the header carries samples
  uint8_t bitsPerPixel = 0;  // 24 for RGB, else the bits per sample
  uint16_t width = 0, height = 0;
  uint8_t* method = nullptr;  // the header's method byte
  uint8_t preferredMethod = kImageMethodNone;  // 8, 4 or 1
  uint8_t* format = nullptr;  // the header's format byte
  uint32_t* size = nullptr;   // in: raw bytes; out: stored bytes
  WorkFile* workFile = nullptr;  // scratch space of the job's image spool
  uint8_t ropKind = 2;
  uint32_t ropValue = 0xCC;
  const uint8_t* greyMap = nullptr;  // 256 grey levels by palette index (format 10)
  uint16_t paletteEntrySize = 0, paletteEntries = 0, paletteBytes = 0;
  OutsideCompressor outside;
  ImageCodeMemo* memo = nullptr;  // the job's last own-coded image, to code a repeated one once
};

// Chooses and carries out the compression of `data` (the request's raw size in bytes). Answers
// kCompressCarriedOut, kCompressNotChosen or kCompressHardFailure; the data are only ever replaced
// whole, by a complete smaller result.
int CompressImage(const ImageCompressRequest& request, uint8_t* data);

// The own coder's road when no output buffer as large as the image can be had: each line is coded
// into a window and stored in the work file, then read back. One of the compressors' codes.
int RunCodeThroughWorkFile(const ImageCompressRequest& request, uint8_t* data);

// Packs a glyph's rows (`height` rows of (width + 7) / 8 bytes) through the job's outside library.
// True with `packed` holding the result when the library packed them into no more bytes than the
// rows; false (the rows to go as they are) otherwise.
bool PackGlyphRows(const OutsideCompressor& library, const uint8_t* rows, uint16_t width, uint16_t height,
                   std::vector<uint8_t>* packed);

// Loads the outside library at `path` and starts its compressor. False, with the library released,
// when it cannot be loaded, lacks an entry point or gives no handle.
bool LoadOutsideCompressor(LPCWSTR path, OutsideCompressor* compressor);
// Ends the compressor and releases the library; an empty one is ignored.
void FreeOutsideCompressor(OutsideCompressor* compressor);

// The outside compression library of the job, when its level uses one: the library the owner's
// services name for kind 5, with its compressor started. A library that cannot be loaded, lacks an
// entry point or gives no compressor leaves the job without one. 0, or -1 without a record.
int LoadCompressionLibrary(RenderPdev* record);
// Ends the compressor and releases the library.
void FreeCompressionLibrary(RenderPdev* record);
