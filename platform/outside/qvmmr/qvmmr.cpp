// Stand-in of the outside compression library.
#include "platform/outside/qvmmr/qvmmr.h"

#include <cstdint>
#include <type_traits>
#include <vector>

#include "platform/outside/packbits/packbits.h"
#include "platform/outside/support/standin.h"

namespace {

using namespace qv::outside;

// Packs a 1-bit bitmap row by row and keeps each handle's progress in a Compressor in a shared
// table. The calls on a handle go in order: load, init, compress, get, then finish to reuse the
// handle or free to drop it. Compressing stores the packed bytes in the handle and reports their
// number, so that the caller can fetch them with a separate call.
const qvout::Library kLibrary{"qvmmr.dll", "qvmmr"};

// Moves from fresh to initialised to compressed; `compressed` is true only while `initialised` is.
// The sizes mean nothing before init.
struct Compressor {
  bool initialised = false;
  int height = 0;
  std::size_t bytesPerLine = 0;
  bool compressed = false;
  std::vector<BYTE> packed;
};

qvout::HandleTable<Compressor>& Compressors() {
  static qvout::HandleTable<Compressor> table;
  return table;
}

}  // namespace

QV_STANDIN_ATTACH

QV_STANDIN_EXPORT DWORD qvcmp_LoadCompress() {
  qvout::Call call(kLibrary, "qvcmp_LoadCompress", 0);
  if (call.Failed()) return call.Fail<DWORD>();
  return call.Return(Compressors().Add(std::make_unique<Compressor>()));
}

// Rows must be whole bytes without further padding: width 17 needs (17 + 7) / 8 = 3 bytes, and 4
// is refused. A valid call works in any state and drops an earlier result, as the whole Compressor
// is replaced.
QV_STANDIN_EXPORT INT qvcmp_InitBitmap(DWORD handle, INT mode, INT width, INT height, INT bytesPerLine) {
  qvout::Call call(kLibrary, "qvcmp_InitBitmap", kQvcmpBadArgument);
  call.Arg("handle", handle).Arg("mode", mode).Arg("width", width).Arg("height", height).Arg("bytes", bytesPerLine);
  if (call.Failed()) return call.Fail<INT>();
  Compressor* c = Compressors().Find(handle);
  if (!c) return call.Return(kQvcmpBadHandle);
  // In 64 bits: near the largest width, (width + 7) / 8 would overflow and match a negative length.
  if (mode != kQvcmpModePackBits || width <= 0 || height <= 0 || bytesPerLine <= 0 ||
      bytesPerLine != (std::int64_t{width} + 7) / 8)
    return call.Return(kQvcmpBadArgument);
  *c = Compressor{true, height, static_cast<std::size_t>(bytesPerLine), false, {}};
  return call.Return(0);
}

QV_STANDIN_EXPORT INT qvcmp_CompressBitmap(DWORD handle, const BYTE* data, INT height, DWORD* compressedSize) {
  qvout::Call call(kLibrary, "qvcmp_CompressBitmap", kQvcmpBadArgument);
  call.Arg("handle", handle).Arg("data", data).Arg("height", height).Arg("size", compressedSize);
  if (call.Failed()) return call.Fail<INT>();
  Compressor* c = Compressors().Find(handle);
  if (!c) return call.Return(kQvcmpBadHandle);
  // Every row goes into the same `packed` vector, so a second run needs a new init to start from
  // an empty one.
  if (!c->initialised || c->compressed) return call.Return(kQvcmpWrongState);
  // The height must repeat the one given at init, and `data` must hold height times bytesPerLine
  // bytes, since the loop reads that many.
  if (!data || !compressedSize || height != c->height) return call.Return(kQvcmpBadArgument);
  // Offsets are computed in size_t: 40000 rows of 60000 bytes make 2400000000, more than an int
  // holds.
  for (int row = 0; row < height; ++row)
    qv::packbits::PackRow(std::span(data + static_cast<std::size_t>(row) * c->bytesPerLine, c->bytesPerLine),
                          c->packed);
  c->compressed = true;
  *compressedSize = static_cast<DWORD>(c->packed.size());
  call.Arg("compressed", static_cast<std::int64_t>(c->packed.size()));
  return call.Return(0);
}

// PackBits can grow its input: a one-byte row takes two bytes, so a bitmap 8 wide and 10 high
// packs to 20 bytes against 10 raw. Then the answer is kQvcmpNotSmaller and nothing is copied. The
// state does not change, so the result can be fetched again.
QV_STANDIN_EXPORT INT qvcmp_GetBitmap(DWORD handle, BYTE* data) {
  qvout::Call call(kLibrary, "qvcmp_GetBitmap", kQvcmpBadArgument);
  call.Arg("handle", handle).Arg("data", data);
  if (call.Failed()) return call.Fail<INT>();
  Compressor* c = Compressors().Find(handle);
  if (!c) return call.Return(kQvcmpBadHandle);
  if (!c->compressed) return call.Return(kQvcmpWrongState);
  if (!data) return call.Return(kQvcmpBadArgument);
  // The caller's buffer is known to hold the raw bitmap only.
  if (c->packed.size() > c->bytesPerLine * static_cast<std::size_t>(c->height)) return call.Return(kQvcmpNotSmaller);
  std::copy(c->packed.begin(), c->packed.end(), data);
  return call.Return(0);
}

// Returns the handle to its fresh state and drops the packed bytes; the handle stays valid for
// another init. It may follow init directly, but a second finish in a row is out of order.
QV_STANDIN_EXPORT INT qvcmp_FinishBitmap(DWORD handle) {
  qvout::Call call(kLibrary, "qvcmp_FinishBitmap", kQvcmpBadArgument);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  Compressor* c = Compressors().Find(handle);
  if (!c) return call.Return(kQvcmpBadHandle);
  if (!c->initialised) return call.Return(kQvcmpWrongState);
  *c = Compressor{};
  return call.Return(0);
}

QV_STANDIN_EXPORT INT qvcmp_FreeCompress(DWORD handle) {
  qvout::Call call(kLibrary, "qvcmp_FreeCompress", kQvcmpBadArgument);
  call.Arg("handle", handle);
  if (call.Failed()) return call.Fail<INT>();
  // Works in any state, so no finish is needed first.
  return call.Return(Compressors().Remove(handle) ? 0 : kQvcmpBadHandle);
}

// Callers look the entries up by name, where the compiler cannot check a signature; these lines
// tie each one to its pointer type.
static_assert(std::is_same_v<decltype(&qvcmp_LoadCompress), QvcmpLoadCompressProc>);
static_assert(std::is_same_v<decltype(&qvcmp_InitBitmap), QvcmpInitBitmapProc>);
static_assert(std::is_same_v<decltype(&qvcmp_CompressBitmap), QvcmpCompressBitmapProc>);
static_assert(std::is_same_v<decltype(&qvcmp_GetBitmap), QvcmpGetBitmapProc>);
static_assert(std::is_same_v<decltype(&qvcmp_FinishBitmap), QvcmpFinishBitmapProc>);
static_assert(std::is_same_v<decltype(&qvcmp_FreeCompress), QvcmpFreeCompressProc>);
