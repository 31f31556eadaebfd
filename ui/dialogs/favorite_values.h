// Where the saved-settings tree reads the values of the entry it shows.
#pragma once

#include <string>

namespace Qvpf {

class IFavoriteValues {
 public:
  virtual ~IFavoriteValues() = default;
  // The entry's value; `usedDefault` false when the entry stores it. False without an entry.
  virtual bool GetCurrentValue(const std::string& feature, std::u16string& value, bool& usedDefault) = 0;
};

}  // namespace Qvpf
