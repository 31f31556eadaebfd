// The control data of the tests, whose settings' numbers come from the same table as their options:
// what the data manager's integer getter answers. A text that is no whole number cannot be read.
#pragma once

#include <cstdlib>
#include <string>

#include "ui/core/tests/control_test_data.h"

namespace Qvpf::test {

class CNumericControlData : public CControlData {
 public:
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override {
    auto it = values.find(feature);
    if (it == values.end()) return E_FAIL;
    char* end = nullptr;
    const long number = std::strtol(it->second.c_str(), &end, 10);
    if (end == it->second.c_str() || *end != '\0') return E_FAIL;
    *value = number;
    return S_OK;
  }
};

}  // namespace Qvpf::test
