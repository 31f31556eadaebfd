#include "framework/settings/stores/preservation_temp.h"

#include "framework/description/support/text_convert.h"

namespace Qvpf {

bool CPreservation_Temp::StoreValue(int medium, const std::string&, const std::string&) {
  return medium == kMediumPrinterData;
}

bool CPreservation_Temp::FetchValue(int medium, const std::string& feature, std::string& text) {
  if (medium != kMediumNone) return false;
  std::u16string value;
  if (!ReadDefaultValue(qv::Utf8ToUtf16(feature), value)) return false;
  text = WideToUtf8(value);
  return true;
}

}  // namespace Qvpf
