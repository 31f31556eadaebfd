#include "platform/device/image_data.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "platform/device/qnt_reader.h"
#include "platform/device/tests/allocation_limit.h"
#include "platform/device/tests/test_streams.h"

namespace qv::device::test_memory {
std::atomic<std::size_t> largestAllowed{0};
std::atomic<std::size_t> bytesHeld{0}, mostBytesHeld{0};
}  // namespace qv::device::test_memory

// While a test sets a limit, any single request above it fails as out of memory would.
void* operator new(std::size_t size) {
  namespace memory = qv::device::test_memory;
  const std::size_t limit = memory::largestAllowed.load();
  if (limit && size > limit) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) {
    const std::size_t held = memory::bytesHeld += malloc_usable_size(p);
    for (std::size_t most = memory::mostBytesHeld.load(); held > most;)
      if (memory::mostBytesHeld.compare_exchange_weak(most, held)) break;
    return p;
  }
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (p) qv::device::test_memory::bytesHeld -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace qv::device {
namespace {

using Bytes = std::vector<uint8_t>;
using test_memory::AllocationLimit;

// An 8 x 8 grey JPEG, progressive or not, whose frame header then claims `side` x `side`.
Bytes JpegClaiming(uint16_t side, bool progressive) {
  const std::string made = test_streams::EightByEightGreyJpeg({0, 30, 60, 90, 120, 150, 180, 210}, progressive);
  Bytes jpeg(made.begin(), made.end());
  for (std::size_t i = 0; i + 8 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      jpeg[i + 5] = jpeg[i + 7] = static_cast<uint8_t>(side >> 8);
      jpeg[i + 6] = jpeg[i + 8] = static_cast<uint8_t>(side);
      break;
    }
  }
  return jpeg;
}

// A job of one 'Cq' of `side` x `side` with the given format, method and sample bytes.
std::string OneImage(uint16_t side, uint8_t format, uint8_t method, const Bytes& data) {
  std::string job = "%QVQNT-2.0.19%\n%WINNT-6.1,QNTDRV-6419.1%\nCq" + std::string(32, '\0');
  const uint8_t hi = static_cast<uint8_t>(side >> 8), lo = static_cast<uint8_t>(side);
  for (uint8_t b : {hi, lo, hi, lo, uint8_t{1}, uint8_t{2}, format, uint8_t{1}, uint8_t{8}, method})
    job += static_cast<char>(b);
  const auto n = static_cast<uint32_t>(data.size());
  for (int shift : {24, 16, 8, 0}) job += static_cast<char>(n >> shift & 0xFF);
  job.append(data.begin(), data.end());
  return job;
}

TEST(ImageData, HugeClaimsOnShortStreamsAreRefusedWithoutAllocatingThem) {
  // 661 KB of longest runs can claim 65,535 x 65,535 pixels.
  const std::string runs = test_streams::LongestRuns(251800);
  const struct {
    const char* name;
    std::string job;
    const char* reason;
  } cases[] = {
      {"run code", OneImage(65535, 4, 8, {0x7E, 0x0A, 0xF7, 0xFF}), "decoded=\"run code of 4 bytes cannot hold"},
      {"run code unpacking to more than the reader allows", OneImage(65535, 4, 8, Bytes(runs.begin(), runs.end())),
       "decoded=\"image of 65535 x 65535 unpacks to 12884508675 bytes, more than 536870912\""},
      {"JPEG without a frame", OneImage(65535, 5, 4, {0xFF, 0xD8, 0xFF, 0xD9}), "decoded=\"JPEG: "},
      {"cut JPEG", OneImage(60000, 5, 4, JpegClaiming(60000, false)), "decoded=\"JPEG: "},
      // Small enough to unpack (144 MB), but its coefficients alone would take 288 MB.
      {"cut progressive JPEG", OneImage(12000, 5, 4, JpegClaiming(12000, true)),
       "decoded=\"JPEG: needs more than 256 MB to decode\""},
      {"JPEG unpacking to more than the reader allows", OneImage(60000, 5, 4, JpegClaiming(60000, true)),
       "decoded=\"JPEG: frame of 60000 x 60000 with 1 components unpacks to more than 536870912 bytes\""},
      {"JPEG of another size", OneImage(600, 5, 4, JpegClaiming(60000, false)),
       "decoded=\"JPEG: frame of 60000 x 60000 with 1 components in a header of 600 x 600\""},
  };
  AllocationLimit limit(64 << 20);
  for (const auto& c : cases) {
    QntReading reading;
    try {
      reading = ReadQntJob(std::span(reinterpret_cast<const uint8_t*>(c.job.data()), c.job.size()));
    } catch (const std::bad_alloc&) {
      ADD_FAILURE() << c.name << ": allocated for the claimed size";
      continue;
    }
    ASSERT_GE(reading.records.size(), 3u) << c.name;
    const std::string image = FormatQntRecord(reading.records[2]);
    EXPECT_NE(image.find(c.reason), std::string::npos) << c.name << ": " << image;
  }
}

// The bound on what a run-code stream can hold lets a stream of longest runs through whole.
TEST(ImageData, RunCodeOfLongestRunsStillDecodes) {
  // 8 bits a pixel, 17,057 x 2 pixels.
  const std::string runs = test_streams::LongestRuns(2);
  const Bytes data(runs.begin(), runs.end());
  const DecodedImage d = DecodeRunCode(data, 17057, 2, 8);
  ASSERT_TRUE(d.ok) << d.reason;
  EXPECT_EQ(d.pixels, Bytes(17057 * 2, 0));
}

}  // namespace
}  // namespace qv::device
