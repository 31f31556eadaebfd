#include "platform/spooler/forms_names.h"

namespace qv::spooler::forms_names {

bool ReadName(const char16_t* text, std::size_t maxUnits, std::u16string& out) {
  if (!text) return false;
  std::size_t length = 0;
  while (length <= maxUnits && text[length] != 0) ++length;
  if (length == 0 || length > maxUnits) return false;
  out.assign(text, length);
  return true;
}

}  // namespace qv::spooler::forms_names
