// Shrinking of deep images whose resolution lies far above what the device prints: each output
// pixel is the weighted mean of the source pixels it covers, weights in 1/256 of a pixel, first
// across each row and then down the buffered rows.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "render/engine/render_pdev.h"

// A shrink of more than this many times is refused.
inline constexpr uint32_t kImageScalerLimit = 14;

// One output pixel over the source: first and last source index and their weights (of 256).
struct ScalerSpan {
  uint32_t first;
  uint32_t firstWeight;
  uint32_t last;
  uint32_t lastWeight;
};
// The spans of `out` output pixels over `in` source pixels (in >= out >= 1).
std::vector<ScalerSpan> MakeScalerSpans(uint32_t in, uint32_t out);

// The output size of one dimension: `destination` device pixels at the target resolution, never
// more than 14 times smaller than the source, never larger than it.
uint32_t ReducedImageSize(uint32_t source, uint32_t destination, uint32_t deviceResolution, uint32_t target);

class ImageScaler {
 public:
  // False for a zero size, a dimension that would grow, or one shrunk more than 14 times.
  bool Setup(uint32_t sourceWidth, uint32_t sourceHeight, uint32_t width, uint32_t height, uint32_t bytesPerPixel);
  bool Active() const { return active_; }
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  // Takes the next source row (sourceWidth pixels); true when it completed an output row, which is
  // then in `out` (width pixels).
  bool FeedLine(const uint8_t* row, std::vector<uint8_t>* out);

 private:
  void ReduceRow(const uint8_t* row, uint8_t* out) const;

  bool active_ = false;
  uint32_t sourceWidth_ = 0, sourceHeight_ = 0, width_ = 0, height_ = 0, bytes_ = 0;
  std::vector<ScalerSpan> columns_, rows_;
  std::deque<std::pair<uint32_t, std::vector<uint8_t>>> buffered_;  // source row, reduced across
  uint32_t nextOutputRow_ = 0;
  uint32_t nextSourceRow_ = 0;
};
