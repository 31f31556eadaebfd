// libFuzzer target: a "wmBitmap" file as a user may name any file (damaged headers, huge or negative
// sizes, short colour tables, a bits offset past the end, RLE, core headers), read by both readers:
// the Unidrv stamping's LoadBitmapFile and the mini-GDI picture of the previews and PostScript pages,
// which is then lightened, greyed and resampled as the painter does.
//
// LoadBitmapFile answers a block only for a file that holds what its header claims: the block holds
// the widened header, its colour table and the image size it states. A picture that loads has a
// width above 0, a height not 0 and at most CBitmap::kMaxPixels pixels.
//
// Input: byte 0 bit 0 grey; byte 1 the density (taken modulo 101); byte 2 the resample factor in
// tenths (1 to 50); the rest is the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/gdi/bitmaps.h"
#include "platform/gdi/dc_entry.h"
#include "platform/kernel/win_path.h"
#include "platform/testing/fuzz_machine.h"
#include "ui/docevents/gdi_stamp_drawer.h"
#include "ui/docevents/minigdi/bitmap.h"
#include "ui/docevents/minigdi/dc.h"
#include "ui/docevents/minigdi/graphics.h"

namespace {

constexpr char16_t kFile[] = u"C:\\fuzz\\watermark.bmp";
// The picture's 24-bit copy of a header that claims more pixels than this is not made here: the
// reader's own bound is 2^28 pixels, which would spend gigabytes on every such input.
constexpr std::uint64_t kPicturePixels = std::uint64_t{1} << 22;

bool WriteFile(const std::uint8_t* bytes, std::size_t size) {
  const auto host = qv::HostPathFromWindows(kFile);
  if (!host) return false;
  std::filesystem::create_directories(host->parent_path());
  std::ofstream out(*host, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

// The pixels the file's information header claims; 0 when it has none.
std::uint64_t ClaimedPixels(const std::uint8_t* file, std::size_t size) {
  if (size < 26) return 0;
  const std::int64_t width = qv::LoadLE<std::int32_t>(file + 18);
  const std::int64_t height = qv::LoadLE<std::int32_t>(file + 22);
  return static_cast<std::uint64_t>(std::llabs(width)) * static_cast<std::uint64_t>(std::llabs(height));
}

}  // namespace

// The files each reader took so far, so that a run can show the checks saw bitmaps.
int g_stampBitmapsRead = 0;
int g_picturesLoaded = 0;

int FuzzWatermarkBitmap(const std::uint8_t* bytes, std::size_t size) {
  if (size < 3 || size > (1u << 20)) return 0;
  const bool grey = bytes[0] & 1;
  const int density = bytes[1] % 101;
  const double factor = (1 + bytes[2] % 50) / 10.0;
  const std::uint8_t* file = bytes + 3;
  const std::size_t fileSize = size - 3;
  if (!WriteFile(file, fileSize)) return 0;

  if (HGLOBAL block = Qvpf::CGdiStampDrawer::LoadBitmapFile(kFile, grey, density)) {
    const auto* header = static_cast<const BYTE*>(GlobalLock(block));
    const std::int32_t width = qv::LoadLE<std::int32_t>(header + 4);
    const std::int32_t height = qv::LoadLE<std::int32_t>(header + 8);
    const std::uint32_t image = qv::LoadLE<std::uint32_t>(header + 20);
    const std::uint32_t colours = qv::LoadLE<std::uint32_t>(header + 32);
    if (qv::LoadLE<std::uint32_t>(header) != 40 || width <= 0 || height == 0 || colours > 256) __builtin_trap();
    if (GlobalSize(block) < 40 + 4 * static_cast<std::uint64_t>(colours) + image) __builtin_trap();
    if (image > fileSize) __builtin_trap();
    GlobalUnlock(block);
    GlobalFree(block);
    ++g_stampBitmapsRead;
  }

  if (ClaimedPixels(file, fileSize) > kPicturePixels) return 0;
  HDC memory = CreateCompatibleDC(nullptr);
  if (!memory) return 0;
  {
    Qvpf::CPrintDC dc(memory, nullptr, nullptr);
    Qvpf::CGraphics graphics(dc);
    Qvpf::CBitmap picture(kFile);
    if (picture.Load()) {
      const std::uint64_t pixels = static_cast<std::uint64_t>(picture.GetWidth()) *
                                   static_cast<std::uint64_t>(std::llabs(picture.GetHeight()));
      if (picture.GetWidth() <= 0 || picture.GetHeight() == 0 || pixels > Qvpf::CBitmap::kMaxPixels) __builtin_trap();
      ++g_picturesLoaded;
      picture.ApplyDensity(density);
      if (grey) picture.MakeGrey();
      picture.Resample(factor);
    }
  }
  DeleteDC(memory);
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_watermark_bitmap_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzWatermarkBitmap(data, size);
}
#endif
