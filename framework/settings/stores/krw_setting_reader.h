// IKrwSettingReader: the one setting the security-marking block reads from the device model, the
// current value of "DocPropFileName" (the doc-property file of its third medium). The block lives
// with the setting stores, below the model; the device model manager implements this reader, so the
// block never includes the manager.
#pragma once

#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

class IKrwSettingReader {
 public:
  virtual ~IKrwSettingReader() = default;
  // The current option or value of `feature` as wide text; a failure leaves `value` empty.
  virtual HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& value) = 0;
};

}  // namespace Qvpf
