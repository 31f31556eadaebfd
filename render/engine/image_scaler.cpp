/*
 * Picks a reduced size for an image and shrinks it row by row. SetupImageScaler only works out the
 * size; ImageScaler::Setup then builds the column and row spans, and FeedLine takes the source
 * rows in order. ReduceRow narrows each row, which waits in buffered_ until the last source row of
 * the current output row arrives and the held rows are averaged. The row counters only move
 * forward, so another image needs another Setup.
 */
#include "render/engine/image_scaler.h"

#include <algorithm>
#include <new>

#include "render/engine/colour_and_images.h"

// Carries an integer remainder from pixel to pixel, so rounding errors do not build up. For 5 into
// 2 the spans are pixels 0 to 2 weighted 256, 256, 128 and pixels 2 to 4 weighted 128, 256, 256.
// `out` must not be 0, since the final span is written unconditionally.
std::vector<ScalerSpan> MakeScalerSpans(uint32_t in, uint32_t out) {
  std::vector<ScalerSpan> spans(out);
  uint64_t accumulator = 0;
  uint32_t index = 0;
  for (uint32_t i = 0; i < out; ++i) {
    spans[i].first = index;
    spans[i].firstWeight = static_cast<uint32_t>(256 - accumulator * 256 / out);
    accumulator += in;
    while (accumulator >= out) accumulator -= out, ++index;
  }
  for (uint32_t i = 0; i + 1 < out; ++i) {
    const ScalerSpan& next = spans[i + 1];
    // When the next span starts on a whole pixel, this one ends before it; otherwise both share
    // that pixel and their weights for it add up to 256.
    spans[i].last = next.firstWeight == 256 ? next.first - 1 : next.first;
    spans[i].lastWeight = next.firstWeight == 256 ? 256 : 256 - next.firstWeight;
  }
  spans[out - 1].last = in - 1;
  spans[out - 1].lastWeight = 256;
  return spans;
}

uint32_t ReducedImageSize(uint32_t source, uint32_t destination, uint32_t deviceResolution, uint32_t target) {
  if (deviceResolution == 0) return source;
  uint64_t size = uint64_t{destination} * target / deviceResolution;
  if (size < 1) size = 1;
  // The 1 makes up for the division rounding down: 3000 pixels asked to become 150 would shrink 20
  // times, so the size becomes 3000 / 14 + 1 = 215.
  if (source / size > kImageScalerLimit) size = source / kImageScalerLimit + 1;
  return static_cast<uint32_t>(std::min<uint64_t>(source, size));
}

bool ImageScaler::Setup(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width, uint32_t height,
                        uint32_t bytesPerPixel) {
  // Cleared first, so that after a failed Setup FeedLine refuses rows instead of using the
  // previous image's spans.
  active_ = false;
  if (!sourceWidth || !sourceHeight || !width || !height || !bytesPerPixel) return false;
  if (width > sourceWidth || height > sourceHeight) return false;
  if (sourceWidth > uint64_t{width} * kImageScalerLimit || sourceHeight > uint64_t{height} * kImageScalerLimit)
    return false;
  sourceWidth_ = sourceWidth, sourceHeight_ = sourceHeight, width_ = width, height_ = height, bytes_ = bytesPerPixel;
  // Without memory for its spans the scaler refuses, as it does sizes it cannot take.
  try {
    columns_ = MakeScalerSpans(sourceWidth, width);
    rows_ = MakeScalerSpans(sourceHeight, height);
  } catch (const std::bad_alloc&) {
    return false;
  }
  buffered_.clear();
  nextOutputRow_ = nextSourceRow_ = 0;
  active_ = true;
  return true;
}

void ImageScaler::ReduceRow(const uint8_t* row, uint8_t* out) const {
  if (width_ == sourceWidth_) {
    std::copy(row, row + static_cast<std::size_t>(width_) * bytes_, out);
    return;
  }
  for (uint32_t x = 0; x < width_; ++x) {
    const ScalerSpan& s = columns_[x];
    for (uint32_t b = 0; b < bytes_; ++b) {
      uint64_t sum = uint64_t{row[s.first * bytes_ + b]} * s.firstWeight;
      uint64_t total = s.firstWeight;
      for (uint32_t i = s.first + 1; i < s.last; ++i) sum += uint64_t{row[i * bytes_ + b]} * 256, total += 256;
      // A span of a single pixel is already counted in full through firstWeight.
      if (s.last != s.first) sum += uint64_t{row[s.last * bytes_ + b]} * s.lastWeight, total += s.lastWeight;
      out[x * bytes_ + b] = static_cast<uint8_t>((sum + total / 2) / total);
    }
  }
}

// False means either a refused call or a row that was taken but completes nothing yet; `out` is
// untouched in both cases.
bool ImageScaler::FeedLine(const uint8_t* row, std::vector<uint8_t>* out) {
  if (!active_ || !row || !out || nextOutputRow_ >= height_ || nextSourceRow_ >= sourceHeight_) return false;
  const std::size_t outBytes = static_cast<std::size_t>(width_) * bytes_;
  std::vector<uint8_t> reduced(outBytes);
  ReduceRow(row, reduced.data());
  const uint32_t source = nextSourceRow_++;
  if (height_ == sourceHeight_) {
    *out = std::move(reduced);
    ++nextOutputRow_;
    return true;
  }
  buffered_.emplace_back(source, std::move(reduced));
  const ScalerSpan& s = rows_[nextOutputRow_];
  // The row is already buffered here, so returning early loses nothing.
  if (source < s.last) return false;
  out->assign(outBytes, 0);
  for (std::size_t p = 0; p < outBytes; ++p) {
    uint64_t sum = 0, total = 0;
    for (const auto& [index, line] : buffered_) {
      if (index < s.first || index > s.last) continue;
      const uint32_t weight = index == s.first ? s.firstWeight : index == s.last ? s.lastWeight : 256;
      sum += uint64_t{line[p]} * weight;
      total += weight;
    }
    (*out)[p] = static_cast<uint8_t>(total ? (sum + total / 2) / total : 0);
  }
  ++nextOutputRow_;
  // A last row shared with the next output row stays buffered as its first.
  const uint32_t keep = s.lastWeight < 256 ? s.last : s.last + 1;
  while (!buffered_.empty() && buffered_.front().first < keep) buffered_.pop_front();
  return true;
}

bool SetupImageScaler(RenderPdev* record, LONG sourceWidth, LONG sourceHeight, LONG destinationWidth,
                      LONG destinationHeight, LONG targetResolution, LONG* width, LONG* height) {
  if (!record || !width || !height || sourceWidth <= 0 || sourceHeight <= 0 || destinationWidth <= 0 ||
      destinationHeight <= 0 || targetResolution <= 0)
    return false;
  const LONG x = EngineAttribute(record, 20, qv::render::kAttrShort, 2);
  const LONG y = EngineAttribute(record, 21, qv::render::kAttrShort, 2);
  // A missing vertical resolution takes the horizontal one, and 600 stands in when that is missing
  // too.
  const uint32_t rx = static_cast<uint32_t>(x > 0 ? x : 600), ry = static_cast<uint32_t>(y > 0 ? y : rx);
  const uint32_t w = ReducedImageSize(static_cast<uint32_t>(sourceWidth), static_cast<uint32_t>(destinationWidth), rx,
                                      static_cast<uint32_t>(targetResolution));
  const uint32_t h = ReducedImageSize(static_cast<uint32_t>(sourceHeight), static_cast<uint32_t>(destinationHeight), ry,
                                      static_cast<uint32_t>(targetResolution));
  // False also when neither dimension shrinks; *width and *height are then not written.
  if (w == static_cast<uint32_t>(sourceWidth) && h == static_cast<uint32_t>(sourceHeight)) return false;
  *width = static_cast<LONG>(w);
  *height = static_cast<LONG>(h);
  return true;
}
