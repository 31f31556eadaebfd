/*
 * Compares two resource ids: ordinals by number, texts unit by unit with only a-z folded to upper
 * case, so an ordinal 5 and a text "5" differ.
 */
#include "platform/kernel/res_id.h"

namespace qv {
namespace {

char16_t AsciiUpper(char16_t c) { return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c; }

}  // namespace

bool ResId::Matches(const ResId& other) const {
  if (isOrdinal != other.isOrdinal) return false;
  if (isOrdinal) return ordinal == other.ordinal;
  if (name.size() != other.name.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (AsciiUpper(name[i]) != AsciiUpper(other.name[i])) return false;
  return true;
}

}  // namespace qv
