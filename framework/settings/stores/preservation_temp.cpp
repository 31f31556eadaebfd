#include "framework/settings/stores/preservation_temp.h"

namespace Qvpf {

bool CPreservation_Temp::StoreValue(int medium, const std::string&, const std::string&) {
  return medium == kMediumPrinterData;
}

bool CPreservation_Temp::FetchValue(int medium, const std::string& feature, std::string& text) {
  if (medium != kMediumNone) return false;
  return ReadDefaultText(feature, text);
}

}  // namespace Qvpf
