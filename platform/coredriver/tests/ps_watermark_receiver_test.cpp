#include "platform/coredriver/ps_watermark_receiver.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qv::coredriver {
namespace {

// Where each logical page of one sheet is put: the first translate after its "save" line.
std::vector<std::pair<double, double>> CellOrigins(const std::string& job) {
  std::vector<std::pair<double, double>> origins;
  for (std::size_t at = job.find("\nsave\n"); at != std::string::npos; at = job.find("\nsave\n", at + 1)) {
    std::istringstream line(job.substr(at + 6, job.find('\n', at + 6) - at - 6));
    double x = 0, y = 0;
    std::string word;
    if (line >> x >> y >> word && word == "translate") origins.emplace_back(x, y);
  }
  return origins;
}

TEST(PsJobSheetTest, NUpPagesReadLeftToRightThenDownOnceTheSheetIsHeldToReadThem) {
  // A4 portrait; 2 and 6 pages per sheet are turned, so the sheet is read turned a quarter clockwise.
  PsJobPage page{210000, 297000, 4233, 4233, 205767, 292767, 600, false, 1};
  for (const int up : {2, 4, 6, 9, 16}) {
    SCOPED_TRACE(up);
    page.upCount = up;
    const std::vector<std::pair<double, double>> origins = CellOrigins(WritePsJob(PsWatermarkPieces(), page, up));
    ASSERT_EQ(origins.size(), static_cast<std::size_t>(up));
    const bool turned = up == 2 || up == 6;
    // Reading order key: the row from the top, then the place along it.
    auto key = [turned](const std::pair<double, double>& o) {
      return turned ? std::pair(o.first, o.second) : std::pair(-o.second, o.first);
    };
    for (int cell = 1; cell < up; ++cell) EXPECT_LT(key(origins[cell - 1]), key(origins[cell])) << "cell " << cell;
  }
}

}  // namespace
}  // namespace qv::coredriver
