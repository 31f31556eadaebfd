/*
 * Derives paper region, region class and region flag from the country code of the user's locale.
 * The getters keep results in the shared plugin state, where a reserved value in each field means
 * nothing has been computed yet. One table lookup fills class and flag together, so whichever of
 * those getters runs first also serves the other. The paper region is computed separately, from
 * code ranges.
 */
#include "render/plugin/support/region_info.h"

#include <cstdint>
#include <iterator>

#include "platform/kernel/locale_info.h"
#include "render/plugin/support/plugin_state.h"

namespace {

struct RegionEntry {
  WORD country;
  BYTE regionClass;
  BYTE flag;
};

// Country code, region class, region flag.
constexpr RegionEntry kRegions[] = {
    {1, 4, 0},   {2, 4, 0},   {51, 3, 0},  {52, 3, 0},  {54, 3, 0},  {55, 3, 0}, {56, 3, 0}, {57, 3, 0}, {58, 3, 0},
    {593, 3, 0}, {60, 2, 0},  {62, 2, 0},  {63, 2, 0},  {65, 2, 0},  {66, 2, 0}, {82, 2, 0}, {84, 2, 0}, {86, 2, 1},
    {852, 2, 1}, {886, 2, 0}, {81, 1, 0},  {7, 0, 0},   {20, 0, 0},  {27, 0, 0}, {30, 0, 0}, {31, 0, 0}, {32, 0, 0},
    {33, 0, 0},  {34, 0, 0},  {36, 0, 0},  {39, 0, 0},  {40, 0, 0},  {41, 0, 0}, {43, 0, 0}, {44, 0, 0}, {45, 0, 0},
    {46, 0, 0},  {47, 0, 0},  {48, 0, 0},  {49, 0, 0},  {61, 0, 0},  {64, 0, 0}, {90, 0, 0}, {91, 0, 0}, {212, 0, 0},
    {351, 0, 0}, {353, 0, 0}, {358, 0, 0}, {359, 0, 0}, {420, 0, 0},
};
static_assert(std::size(kRegions) == 50);

// The user's country code; false when the locale cannot be read or does not hold a number.
bool ReadCountry(DWORD& country) {
  char16_t text[16] = {};
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY, text, 16);
  // The returned length counts the closing NUL, so 0 means failure and 1 an empty text.
  if (length <= 1) return false;
  DWORD value = 0;
  for (int i = 0; i < length - 1; ++i) {
    // Testing the value before it is multiplied keeps the result at 999999 or below, so a DWORD
    // cannot overflow.
    if (text[i] < u'0' || text[i] > u'9' || value > 99999) return false;
    value = value * 10 + (text[i] - u'0');
  }
  country = value;
  return true;
}

void ComputeRegion(qvrender::PluginState& state) {
  DWORD country = 0;
  if (!ReadCountry(country)) {
    state.regionClass = qvrender::kRegionUnreadable;
    state.regionFlag = qvrender::kRegionUnreadable;
    return;
  }
  state.regionClass = 0;
  state.regionFlag = 0;
  for (const RegionEntry& entry : kRegions) {
    if (entry.country == country) {
      state.regionClass = entry.regionClass;
      state.regionFlag = entry.flag;
      return;
    }
  }
}

// Codes 55 and 593 fall between these ranges and are left out, though the region table lists both.
bool IsLetterPaperCountry(DWORD c) {
  return c == 1 || c == 2 || (c >= 50 && c <= 54) || (c >= 56 && c <= 59) || (c >= 500 && c <= 592) ||
         (c >= 594 && c <= 599);
}

}  // namespace

WORD GetPaperRegion(BOOL flag) {
  if (!flag) return 2;
  qvrender::PluginState& state = qvrender::State();
  if (state.paperRegion == 0) {
    DWORD country = 0;
    // The condition covers both calls, so an unreadable locale also stores 2 and is not tried
    // again.
    state.paperRegion = ReadCountry(country) && IsLetterPaperCountry(country) ? 1 : 2;
  }
  return state.paperRegion;
}

BYTE GetRegionClass(BOOL flag) {
  qvrender::PluginState& state = qvrender::State();
  if (state.regionClass == qvrender::kRegionUnknown) ComputeRegion(state);
  const BYTE raw = state.regionClass;
  // Only the answer changes, not the cache: country 82 has class 2 and answers 1 with the flag, 2
  // without.
  if (flag && raw == 2) return 1;
  if (flag && raw == 3) return 0;
  return raw;
}

BYTE GetRegionFlag() {
  qvrender::PluginState& state = qvrender::State();
  if (state.regionFlag == qvrender::kRegionUnknown) ComputeRegion(state);
  return state.regionFlag;
}
