// The text path asks for a substitute once per TrueType font it meets: SubstituteFontByMatch over
// 100 device fonts, the table already in its cache (a loaded table is never read again), for a face
// the table does not name (so the scoring runs too) and for one it names. Target: at most 2
// microseconds a call.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/memory.h"
#include "render/engine/font_substitution.h"

namespace {

std::vector<SubstitutionFont> HundredFonts() {
  static const char16_t* const kNames[] = {u"Helvetica", u"Times-Roman", u"Courier", u"QV Gothic", u"Swiss"};
  std::vector<SubstitutionFont> fonts;
  for (int i = 0; i < 100; ++i) {
    SubstitutionFont f;
    f.name = std::u16string(kNames[i % 5]) + u" " + std::u16string(1, static_cast<char16_t>(u'A' + i / 5));
    f.proportional = i % 3 != 0;
    f.family = static_cast<BYTE>((i % 5) << 4);
    f.charSet = i % 7 == 0 ? 128 : 0;
    f.weight = static_cast<WORD>(100 * (1 + i % 9));
    f.italic = i % 4 == 0;
    fonts.push_back(std::move(f));
  }
  return fonts;
}

void BM_SubstituteFontByMatch(benchmark::State& state, const char16_t* face) {
  const std::vector<SubstitutionFont> fonts = HundredFonts();
  const std::u16string table(u"Arial\0Helvetica C\0Courier New\0Courier A\0\0", 41);
  FontSubstitutionCache cache{GlobalAlloc(GPTR, table.size() * 2), true};
  std::memcpy(cache.table, table.data(), table.size() * 2);
  const TrueTypeFacts facts{false, 0x20, 0, 400, false};
  for (auto _ : state) {
    WORD index = 0;
    benchmark::DoNotOptimize(SubstituteFontByMatch(&cache, &facts, face, nullptr, fonts, &index));
    benchmark::DoNotOptimize(index);
  }
  FreeFontSubstitutionCache(&cache);
}
BENCHMARK_CAPTURE(BM_SubstituteFontByMatch, scoring, u"Garamond");
BENCHMARK_CAPTURE(BM_SubstituteFontByMatch, table, u"Arial");

}  // namespace
