#include "framework/description/model/master_units.h"

#include <cctype>

#include "framework/description/model/device_model_mgr_interface.h"

namespace Qvpf {
namespace {

bool ReadDecimal(const std::string& text, long* value) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  const std::size_t digits = at;
  long long number = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    if (number < 0x7FFFFFFF) number = number * 10 + (text[at] - '0');
    ++at;
  }
  if (at == digits) return false;
  if (number > 0x7FFFFFFF) number = 0x7FFFFFFF;
  *value = static_cast<long>(negative ? -number : number);
  return true;
}

}  // namespace

bool ParseNumberPair(const std::string& text, long* first, long* second) {
  const std::size_t open = text.find('(');
  if (open == std::string::npos) return false;
  const std::size_t comma = text.find(',', open + 1);
  if (comma == std::string::npos) return false;
  const std::size_t close = text.find(')', comma + 1);
  if (close == std::string::npos) return false;
  long a = 0, b = 0;
  if (!ReadDecimal(text.substr(open + 1, comma - open - 1), &a) ||
      !ReadDecimal(text.substr(comma + 1, close - comma - 1), &b)) {
    return false;
  }
  if (first) *first = a;
  if (second) *second = b;
  return true;
}

DWORD MasterUnitsToMicrometres(DWORD value, DWORD units) {
  if (units < 100) units = kDefaultMasterUnits;
  return value * 254u / (units / 100u);
}

DWORD ReadMasterUnits(IDeviceModelMgr* manager) {
  std::string text;
  long units = 0;
  if (!manager || manager->GetDeviceAttributeText("*MasterUnits:", text) != S_OK ||
      !ParseNumberPair(text, &units, nullptr) || units < 100) {
    return kDefaultMasterUnits;
  }
  return static_cast<DWORD>(units);
}

}  // namespace Qvpf
