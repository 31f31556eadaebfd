// Writes the sample printer's special pages as a "SpecialPagesSummary" value: a front cover only,
// of thick blue A4 printed on the front, two yellow Letter label sheets inserted after page 3, and
// pages 5 to 6 on white plain A4 printed on both sides, all in millimetres. The codes are the
// "*Value:" numbers of the sample description's options.
#include <cstdio>
#include <fstream>

#include "ui/specialpages/summary/tools/special_pages_summary_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  using Qvpf::sp::Media;
  const Media thickBlueA4{9, 2, 3, 0, 1, 0, 0};
  const Media yellowLabelsLetter{1, 3, 4, 0, 1, 0, 0};
  const Media whitePlainA4{9, 1, 1, 0, 1, 0, 0};
  const auto bytes = Qvpf::sp::SummaryBuilder()
                         .Cover(Qvpf::kSpecialPageFrontCover, 1, 1, thickBlueA4)
                         .Insert(2, 3, 1, yellowLabelsLetter)
                         .Insert(2, 3, 1, yellowLabelsLetter)
                         .Exception(5, 6, 2, whitePlainA4)
                         .Bytes();
  std::ofstream out(argv[1], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out ? 0 : 1;
}
