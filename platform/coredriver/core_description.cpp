#include "platform/coredriver/core_description.h"

namespace qv::coredriver {

int CoreFeature::FindOption(std::string_view option) const {
  for (std::size_t i = 0; i < options.size(); ++i)
    if (options[i].name == option) return static_cast<int>(i);
  return -1;
}

int CoreDescription::FindFeature(std::string_view feature) const {
  for (std::size_t i = 0; i < features.size(); ++i)
    if (features[i].name == feature) return static_cast<int>(i);
  return -1;
}

}  // namespace qv::coredriver
