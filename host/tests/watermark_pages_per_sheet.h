// Pages a sheet holds in the watermarked document the road's test and benchmark print.
#pragma once

namespace qvhost::test {

// A watermark on an N-up sheet needs the renderer to place it in each cell, which it does not yet:
// until it does the document prints one page a sheet (2 once it does).
inline constexpr int kWatermarkPagesPerSheet = 1;

}  // namespace qvhost::test
