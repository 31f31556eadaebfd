// CPreservation_Temp: the store of the "TEMPORARY" features. Their values live only in the store's
// own block for the life of the device model: the first read of a value gives its description
// default, and nothing is ever written anywhere.
#pragma once

#include <string>

#include "framework/settings/stores/preservation.h"

namespace Qvpf {

class CPreservation_Temp : public CPreservation {
 public:
  // Medium 0 answers true and writes nothing; every other medium false.
  bool StoreValue(int medium, const std::string& feature, const std::string& text) override;
  // Medium 7 (the store's medium from construction) gives the description default.
  bool FetchValue(int medium, const std::string& feature, std::string& text) override;
};

}  // namespace Qvpf
