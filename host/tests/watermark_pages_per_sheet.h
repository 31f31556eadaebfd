// Pages a sheet holds in the watermarked document the road's test and benchmark print.
#pragma once

namespace qvhost::test {

// Two pages a sheet, as a user's 2-up job: each page is stamped in its own cell.
inline constexpr int kWatermarkPagesPerSheet = 2;

}  // namespace qvhost::test
