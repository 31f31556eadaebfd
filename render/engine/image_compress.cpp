/*
 * Replaces an image's pixel bytes with a smaller coded form in the same buffer. CompressImage
 * checks the request, lets Choose pick a road, and runs the own run coder, libjpeg or the outside
 * library; their codes are then folded into three answers. Each road builds its result elsewhere
 * first, in memory, in the job's work file or inside the library, and copies it over the pixels
 * once its size is known. The outside library must have been loaded into the record beforehand,
 * and its module and handle travel in the request.
 */
#include "render/engine/image_compress.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

#include "platform/base/memory.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/modules.h"
#include "platform/outside/qvmmr/qvmmr.h"
#include "render/engine/image_run_coder.h"

namespace {

using qv::render::ImageRunCoder;

constexpr std::size_t kJpegPiece = 4096;
constexpr int kJpegQuality = 83;

// The formats with one byte a pixel that the run coder takes. It compares and subtracts bytes
// without regard to their meaning, so palette indexes, colour ones included, are coded like grey
// levels.
bool IsGrey8(uint8_t format) {
  return format == kImageFormatGrey || format == kImageFormatGreyIndexed || format == kImageFormatRgbIndexed;
}

// Rows follow each other without padding, as SizeAgrees has checked. The division is exact because
// the run coder is chosen for 8 and 24 bits alone: 100 RGB pixels give 100 * 3 = 300 bytes.
std::size_t LineBytes(const ImageCompressRequest& r) { return static_cast<std::size_t>(r.width) * (r.bitsPerPixel / 8); }

// Opens the work file when it is not open and moves to `offset`; false when either fails.
bool WorkFileAt(WorkFile* file, int32_t offset) {
  if (!file) return false;
  if (!IsWorkFileOpen(file) && CreateWorkFile(file) != 0) return false;
  return SeekWorkFilePos(file, offset) == offset;
}

// Seeks before writing, so the caller's offset decides the place whatever the file position was. A
// short write counts as a failure.
bool WriteAt(WorkFile* file, int32_t offset, const void* data, uint32_t length) {
  return WorkFileAt(file, offset) && WriteWorkFileData(file, data, length) == static_cast<int32_t>(length);
}

// ---- own coder -------------------------------------------------------------------------------

// The outcome of the own coder on `data`: kCompressOk with the code over the data, or
// kCompressNotSmaller with the data untouched.
int UseRunCode(const ImageCompressRequest& r, uint8_t* data, const std::optional<std::vector<uint8_t>>& code) {
  if (!code) return kCompressNotSmaller;
  // The code fits over the pixels: Keep was given a code only when it was shorter than the raw
  // bytes, and Find has matched that same raw size.
  std::memcpy(data, code->data(), code->size());
  *r.size = static_cast<uint32_t>(code->size());
  *r.method = kImageMethodRunCode;
  return kCompressOk;
}

// Asks the memo first, then codes line by line into a second buffer, so the pixels stay whole
// until the complete code is known to be smaller. When that buffer cannot be had, the work file
// takes its place and the outcome is not kept in the memo.
int RunCodeInMemory(const ImageCompressRequest& r, uint8_t* data) {
  const uint32_t raw = *r.size;
  if (r.memo)
    if (auto known = r.memo->Find(r.width, r.height, data, raw)) return UseRunCode(r, data, *known);
  // As large as the raw image and no larger: code that overflows it could not have been smaller,
  // so a full window simply ends in notSmaller.
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[raw]);
  if (!out) return RunCodeThroughWorkFile(r, data);
  auto coder = ImageRunCoder::Create(r.width, r.height, r.bitsPerPixel);
  if (!coder) return kCompressNoCoder;
  auto notSmaller = [&] {
    // A fruitless attempt is remembered too, with no code, so that a repeat of this image skips
    // the coder. The pixels are still untouched here and can serve as the key.
    if (r.memo) r.memo->Keep(r.width, r.height, data, raw, nullptr, std::nullopt);
    return kCompressNotSmaller;
  };
  const std::size_t line = LineBytes(r);
  std::size_t used = 0;
  for (uint32_t y = 0; y < r.height; ++y) {
    const long n = coder->CodeLine(data + line * y, out.get() + used, raw - used);
    if (n < 0) return notSmaller();
    used += static_cast<std::size_t>(n);
  }
  const long n = coder->Finish(out.get() + used, raw - used);
  if (n < 0) return notSmaller();
  used += static_cast<std::size_t>(n);
  // Equal size is no gain: 3000 raw bytes need a code of at most 2999.
  if (used >= raw) return notSmaller();
  // Must come before the copy below, which overwrites the pixels that the memo compares by.
  if (r.memo) r.memo->Keep(r.width, r.height, data, raw, out.get(), used);
  std::memcpy(data, out.get(), used);
  *r.size = static_cast<uint32_t>(used);
  *r.method = kImageMethodRunCode;
  return kCompressOk;
}

// ---- JPEG ------------------------------------------------------------------------------------

// The destination manager: 4,096-byte pieces from the library's image pool written to the work file.
struct JpegWorkFileDest {
  // Has to stay the first member: libjpeg hands back a pointer to the manager, and the callbacks
  // cast it to the whole structure.
  jpeg_destination_mgr manager;
  uint32_t total;
  WorkFile* file;
  int32_t offset;
  JOCTET* buffer;
};

extern "C" void JpegDestInit(j_compress_ptr info) {
  auto* dest = reinterpret_cast<JpegWorkFileDest*>(info->dest);
  dest->buffer = static_cast<JOCTET*>((*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_IMAGE,
                                                                 kJpegPiece));
  dest->total = 0;
  dest->offset = 0;
  dest->manager.next_output_byte = dest->buffer;
  dest->manager.free_in_buffer = kJpegPiece;
}

extern "C" boolean JpegDestEmpty(j_compress_ptr info) {
  auto* dest = reinterpret_cast<JpegWorkFileDest*>(info->dest);
  // libjpeg calls this with the whole piece filled, and its free_in_buffer is not to be relied on
  // here, so the full 4096 bytes are written. ERREXIT does not return; it ends in the jump back to
  // JpegToWorkFile.
  if (!WriteAt(dest->file, dest->offset, dest->buffer, kJpegPiece)) ERREXIT(info, JERR_FILE_WRITE);
  dest->offset += static_cast<int32_t>(kJpegPiece);
  dest->total += kJpegPiece;
  dest->manager.next_output_byte = dest->buffer;
  dest->manager.free_in_buffer = kJpegPiece;
  return TRUE;
}

extern "C" void JpegDestTerm(j_compress_ptr info) {
  auto* dest = reinterpret_cast<JpegWorkFileDest*>(info->dest);
  // The last piece is usually part full: with 4000 bytes free, 96 are written. After one full
  // piece the total is then 4096 + 96 = 4192.
  const std::size_t left = kJpegPiece - dest->manager.free_in_buffer;
  if (left && !WriteAt(dest->file, dest->offset, dest->buffer, static_cast<uint32_t>(left)))
    ERREXIT(info, JERR_FILE_WRITE);
  dest->total += static_cast<uint32_t>(left);
}

// The manager comes first for the same reason as in the destination: JpegErrorExit gets a pointer
// to it and casts it back to reach the jump buffer.
struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf back;
};

// The standard error exit ends the process; here it jumps back to the compressing frame.
extern "C" void JpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->back, 1); }
// Drops the library's warnings and trace messages, which would otherwise go to its standard
// message output.
extern "C" void JpegNoMessage(j_common_ptr, int) {}

// The compression in one frame that holds nothing with a destructor, so that the error exit's jump
// leaves nothing undone. The bytes stored in the work file, or -1 after a library error.
long JpegToWorkFile(const uint8_t* data, uint32_t width, uint32_t height, int components, WorkFile* file) {
  jpeg_compress_struct info;
  JpegErrors errors;
  JpegWorkFileDest dest;
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = JpegErrorExit;
  errors.manager.emit_message = JpegNoMessage;
  // Set before the first library call that can fail. A jump lands here with a nonzero value, and
  // destroying the compressor releases its pools, the output piece among them.
  if (setjmp(errors.back)) {
    jpeg_destroy_compress(&info);
    return -1;
  }
  jpeg_create_compress(&info);
  dest.manager.init_destination = JpegDestInit;
  dest.manager.empty_output_buffer = JpegDestEmpty;
  dest.manager.term_destination = JpegDestTerm;
  dest.file = file;
  info.dest = &dest.manager;
  info.image_width = width;
  info.image_height = height;
  info.input_components = components;
  info.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
  // The defaults depend on the input colour space, so that is set before this call, and the
  // settings after it would be overwritten if they came earlier.
  jpeg_set_defaults(&info);
  // Has libjpeg compute Huffman tables fitted to this image, at the price of an extra pass over
  // its coefficients.
  info.optimize_coding = TRUE;
  jpeg_set_quality(&info, kJpegQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  const std::size_t stride = static_cast<std::size_t>(width) * components;
  while (info.next_scanline < info.image_height) {
    JSAMPROW line = const_cast<JSAMPROW>(data + stride * info.next_scanline);
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return static_cast<long>(dest.total);
}

void Invert(uint8_t* data, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(255 - data[i]);
}

// Prepares the samples in place, compresses them into the work file and reads the result back over
// them. Unlike the run coder it changes the caller's buffer before the outcome is known, so each
// change must be either undone or matched by the format byte.
int Jpeg(const ImageCompressRequest& r, uint8_t* data) {
  const uint32_t raw = *r.size;
  if (*r.format == kImageFormatGreyIndexed) {
    if (!r.greyMap) return kCompressBadArguments;
    // Turns palette indexes into grey levels. This is not undone if the JPEG turns out no smaller,
    // which is why the format byte changes to plain grey at once, to keep describing the bytes.
    for (uint32_t i = 0; i < raw; ++i) data[i] = r.greyMap[data[i]];
    *r.format = kImageFormatGrey;
  }
  // Grey bytes are darkness; JPEG keeps lightness.
  const bool grey = *r.format == kImageFormatGrey;
  if (grey) Invert(data, raw);
  const long total = JpegToWorkFile(data, r.width, r.height, grey ? 1 : 3, r.workFile);
  if (total < 0 || static_cast<uint64_t>(total) >= raw) {
    // Inverting twice gives the first value back: 40 becomes 215 and then 40 again. The image can
    // thus go out uncompressed as darkness.
    if (grey) Invert(data, raw);
    return total < 0 ? kCompressWorkFile : kCompressNotSmaller;
  }
  // From here on the pixels may be partly overwritten, or still inverted, so a failure cannot fall
  // back to the uncompressed image. The code returned carries the 0x1000 bit, which CompressImage
  // turns into a hard failure.
  if (SeekWorkFilePos(r.workFile, 0) != 0 ||
      ReadWorkFileData(r.workFile, data, static_cast<uint32_t>(total)) != total)
    return kCompressShortReadBack;
  *r.size = static_cast<uint32_t>(total);
  *r.format = kImageFormatJpeg;
  *r.method = kImageMethodJpeg;
  return kCompressOk;
}

// ---- outside library -------------------------------------------------------------------------

template <class Proc>
Proc Entry(HMODULE module, const char* name) {
  return reinterpret_cast<Proc>(GetProcAddress(module, name));
}

struct OutsideEntries {
  qv::outside::QvcmpInitBitmapProc init;
  qv::outside::QvcmpCompressBitmapProc compress;
  qv::outside::QvcmpGetBitmapProc get;
  qv::outside::QvcmpFinishBitmapProc finish;
};

// All four entries are needed for a pass, so one missing name makes the library unusable.
bool EntriesOf(HMODULE module, OutsideEntries* e) {
  using namespace qv::outside;
  e->init = Entry<QvcmpInitBitmapProc>(module, "qvcmp_InitBitmap");
  e->compress = Entry<QvcmpCompressBitmapProc>(module, "qvcmp_CompressBitmap");
  e->get = Entry<QvcmpGetBitmapProc>(module, "qvcmp_GetBitmap");
  e->finish = Entry<QvcmpFinishBitmapProc>(module, "qvcmp_FinishBitmap");
  return e->init && e->compress && e->get && e->finish;
}

// One pass of the library over `height` rows of (width + 7) / 8 bytes at `data` (`*size` bytes):
// kCompressOk with the packed bytes over the data and `*size` their count, kCompressNotSmaller when
// the result would be longer (the data untouched), kCompressNoCoder when the library failed.
int OutsidePack(const OutsideCompressor& library, uint16_t width, uint16_t height, uint8_t* data, uint32_t* size) {
  OutsideEntries e;
  if (!library.module || !library.handle || !EntriesOf(library.module, &e)) return kCompressNoCoder;
  const DWORD h = library.handle;
  // A failed init is not followed by finish; once init has succeeded, each way out calls it.
  if (e.init(h, qv::outside::kQvcmpModePackBits, width, height, (width + 7) / 8) != 0) return kCompressNoCoder;
  DWORD packed = 0;
  if (e.compress(h, data, height, &packed) != 0) {
    e.finish(h);
    return kCompressNoCoder;
  }
  // An equal count still passes as packed, unlike on the other two roads, which ask for a strictly
  // smaller result.
  if (packed > *size) {
    e.finish(h);
    return kCompressNotSmaller;
  }
  // The library copies the whole result or nothing, so the data stay raw until it answers.
  if (e.get(h, data) != 0) {
    e.finish(h);
    return kCompressNoCoder;
  }
  *size = packed;
  // A failing finish keeps the packed bytes: the data are already replaced, and calling them raw
  // would send packed bytes as pixels.
  e.finish(h);
  return kCompressOk;
}

// kCompressOk (compressed, or not smaller and left), or kCompressNoCoder when the library failed.
int Outside(const ImageCompressRequest& r, uint8_t* data) {
  const int code = OutsidePack(r.outside, r.width, r.height, data, r.size);
  if (code == kCompressOk) *r.method = kImageMethodOutside;
  // A result that is not smaller counts as success with the method byte left alone, so the header
  // goes on describing raw bytes.
  return code == kCompressNotSmaller ? kCompressOk : code;
}

enum class Road { None, RunCode, Jpeg, Outside };

// Both preferred methods lead past the first test, and the preference matters only for JPEG. An
// image that JPEG cannot take, such as an 8-bit kImageFormatRgbIndexed one, falls through to the
// run coder, and a 1-bit indexed one goes to the outside library.
Road Choose(const ImageCompressRequest& r) {
  if (r.hasPixels != 1 || (r.preferredMethod != kImageMethodRunCode && r.preferredMethod != kImageMethodJpeg) ||
      *r.size < kImageCompressMinimum)
    return Road::None;
  const uint8_t f = *r.format;
  const bool own = (f == kImageFormatRgb && r.bitsPerPixel == 24) || (IsGrey8(f) && r.bitsPerPixel == 8);
  const bool jpeg = ((f == kImageFormatRgb && r.bitsPerPixel == 24) ||
                     ((f == kImageFormatGrey || f == kImageFormatGreyIndexed) && r.bitsPerPixel == 8)) &&
                    r.ropKind == 2 && r.ropValue == 0xCC;
  const bool outside = (f == kImageFormatGreyIndexed || f == kImageFormatRgbIndexed) && r.bitsPerPixel == 1;
  if (r.preferredMethod == kImageMethodJpeg && jpeg) return Road::Jpeg;
  if (own) return Road::RunCode;
  return outside ? Road::Outside : Road::None;
}

// The raw size is what the header's size says the pixels need.
bool SizeAgrees(const ImageCompressRequest& r) {
  const uint64_t bits = r.bitsPerPixel;
  // Computed in 64 bits, since 65535 by 65535 RGB pixels pass the 32-bit range. A 1-bit image 10
  // wide and 2 high needs (10 + 7) / 8 = 2 bytes a row, 4 in all.
  return uint64_t{*r.size} == (uint64_t{r.width} * bits + 7) / 8 * r.height;
}

}  // namespace

// Gives the same code as the in-memory road with a window of about two lines. The pixels are read
// until the last line is coded, so nothing is copied over them before the total is known.
int RunCodeThroughWorkFile(const ImageCompressRequest& r, uint8_t* data) {
  const uint32_t raw = *r.size;
  auto coder = ImageRunCoder::Create(r.width, r.height, r.bitsPerPixel);
  if (!coder) return kCompressNoCoder;
  const std::size_t line = LineBytes(r);
  std::vector<uint8_t> window;
  try {
    // Room for the costliest literals: at 8 bits a pixel takes at most 2 bits of symbol and 11 of
    // difference, 13 in all, which is under two bytes.
    window.resize(line * 2 + 16);
  } catch (const std::bad_alloc&) {
    return kCompressNoBuffer;
  }
  if (!WorkFileAt(r.workFile, 0)) return kCompressWorkFile;
  uint32_t stored = 0;
  for (uint32_t y = 0; y < r.height; ++y) {
    const long n = coder->CodeLine(data + line * y, window.data(), window.size());
    if (n < 0) return kCompressNotSmaller;
    // A line can yield no bytes while a run stays open across it, and then there is nothing to
    // write. The writes follow each other from offset 0 without a seek.
    if (n > 0 && WriteWorkFileData(r.workFile, window.data(), static_cast<uint32_t>(n)) != n) return kCompressWorkFile;
    stored += static_cast<uint32_t>(n);
    if (stored >= raw) return kCompressNotSmaller;
  }
  // The tail stays in the window instead of going to the file; it is appended after the stored
  // part has been read back.
  const long tail = coder->Finish(window.data(), window.size());
  if (tail < 0 || stored + static_cast<uint32_t>(tail) >= raw) return kCompressNotSmaller;
  // With nothing stored, as when one run covers the image, the read is skipped and the tail is the
  // whole code. A failed read may have spoilt the pixels, hence the hard failure.
  if (SeekWorkFilePos(r.workFile, 0) != 0 ||
      (stored && ReadWorkFileData(r.workFile, data, stored) != static_cast<int32_t>(stored)))
    return kCompressShortReadBack;
  std::memcpy(data + stored, window.data(), static_cast<std::size_t>(tail));
  *r.size = stored + static_cast<uint32_t>(tail);
  *r.method = kImageMethodRunCode;
  return kCompressOk;
}

int CompressImage(const ImageCompressRequest& r, uint8_t* data) {
  // Choose reads through these pointers, so the test has to come first.
  if (!r.method || !r.format || !r.size || !data) return kCompressNotChosen;
  const Road road = Choose(r);
  if (road == Road::None) return kCompressNotChosen;
  if (r.width == 0 || r.height == 0 || !SizeAgrees(r)) return kCompressNotChosen;
  int code = kCompressBadArguments;
  switch (road) {
    case Road::RunCode: code = RunCodeInMemory(r, data); break;
    case Road::Jpeg: code = Jpeg(r, data); break;
    case Road::Outside: code = Outside(r, data); break;
    case Road::None: break;
  }
  // Only codes with this bit mean that the pixels may be lost. A plain failure such as
  // kCompressWorkFile (5) ends as kCompressNotChosen, and the image goes out uncompressed.
  if (code & 0x1000) return kCompressHardFailure;
  return code == kCompressOk || code == kCompressNotSmaller ? kCompressCarriedOut : kCompressNotChosen;
}

bool PackGlyphRows(const OutsideCompressor& library, const uint8_t* rows, uint16_t width, uint16_t height,
                   std::vector<uint8_t>* packed) {
  if (!rows || !packed || width == 0 || height == 0) return false;
  // A glyph 10 wide and 12 high has rows of 2 bytes, so 24 bytes are copied.
  uint32_t size = (width + 7u) / 8u * height;
  // The library writes its result over the rows it was given: a copy keeps the glyph's own.
  try {
    packed->assign(rows, rows + size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (OutsidePack(library, width, height, packed->data(), &size) != kCompressOk) return false;
  packed->resize(size);
  return true;
}

bool LoadOutsideCompressor(LPCWSTR path, OutsideCompressor* compressor) {
  if (!path || !compressor) return false;
  *compressor = OutsideCompressor{};
  HMODULE module = LoadLibraryW(path);
  if (!module) return false;
  OutsideEntries e;
  auto load = Entry<qv::outside::QvcmpLoadCompressProc>(module, "qvcmp_LoadCompress");
  auto release = Entry<qv::outside::QvcmpFreeCompressProc>(module, "qvcmp_FreeCompress");
  // The compressor is started only when its release entry is there as well, so a handle once
  // obtained can be given back. Zero stands for failure in both cases.
  const DWORD handle = load && release && EntriesOf(module, &e) ? load() : 0;
  if (handle == 0) {
    FreeLibrary(module);
    return false;
  }
  *compressor = OutsideCompressor{module, handle};
  return true;
}

void FreeOutsideCompressor(OutsideCompressor* compressor) {
  if (!compressor || !compressor->module) return;
  auto release = Entry<qv::outside::QvcmpFreeCompressProc>(compressor->module, "qvcmp_FreeCompress");
  // The compressor is ended before its module is unloaded, because the release code lives in that
  // module.
  if (release && compressor->handle) release(compressor->handle);
  FreeLibrary(compressor->module);
  *compressor = OutsideCompressor{};
}

namespace {

// The library's calls leave the job's last error as it was: a job that fails (a lost write at its
// end among them) reports its own reason.
class KeepLastError {
 public:
  KeepLastError() : error_(GetLastError()) {}
  ~KeepLastError() { SetLastError(error_); }
  KeepLastError(const KeepLastError&) = delete;
  KeepLastError& operator=(const KeepLastError&) = delete;

 private:
  DWORD error_;
};

}  // namespace

int LoadCompressionLibrary(RenderPdev* record) {
  if (!record) return -1;
  const KeepLastError kept;
  // Lets go of a library from an earlier call first, so loading again does not leak its module and
  // handle.
  FreeCompressionLibrary(record);
  RenderPdevOwner* owner = record->owner;
  if (!owner || !owner->services || !owner->services->buildDriverLibraryPath) return 0;
  LPWSTR path = owner->services->buildDriverLibraryPath(owner, 5);
  if (!path) return 0;
  // A library that cannot be used leaves the job without it: its images stay with the own coders.
  OutsideCompressor library;
  if (LoadOutsideCompressor(path, &library)) {
    record->output.compressionLibrary = library.module;
    record->output.compressionHandle = library.handle;
  }
  // The path belongs to this function once the service has returned it, and it is freed whether or
  // not the library loaded.
  GlobalFree(path);
  return 0;
}

void FreeCompressionLibrary(RenderPdev* record) {
  if (!record) return;
  const KeepLastError kept;
  OutsideCompressor library{record->output.compressionLibrary, record->output.compressionHandle};
  FreeOutsideCompressor(&library);
  // Clearing both fields makes a second call harmless, since an empty compressor is ignored.
  record->output.compressionLibrary = nullptr;
  record->output.compressionHandle = 0;
}
