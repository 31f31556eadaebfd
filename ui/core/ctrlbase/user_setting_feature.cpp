/*
 * Compares the name with a fixed list of exact, case-sensitive names and reports a miss, so an
 * unknown or empty name also counts as a user setting.
 */
#include "ui/core/ctrlbase/user_setting_feature.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace Qvpf {

bool IsUserSettingFeature(const std::string& feature) {
  static constexpr std::string_view kPseudoFeatures[] = {"DocProp", "PrintPositionBitmap", "PJLOutputBin",
                                                         "OpenAdvancedPaperSelection", "PageLayout_Poster"};
  return std::find(std::begin(kPseudoFeatures), std::end(kPseudoFeatures), feature) == std::end(kPseudoFeatures);
}

}  // namespace Qvpf
