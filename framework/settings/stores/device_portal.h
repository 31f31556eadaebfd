// CDevicePortal: mirrors the account settings of the printer-data store into two printer-data values
// at the root of "PrinterDriverData" that outside tools read and write: the REG_DWORD
// "OEMJobAccountMode" (1 "User", anything else "Administrator") and the REG_MULTI_SZ
// "OEMJobAccountInfo" ("Flags=<n>" for five switches, then "key=value" lines for five texts). Texts
// are kept as the store hands them over, so values the description marks "Encrypt" stay scrambled.
#pragma once

#include <map>
#include <string>

#include "platform/base/win_types.h"

namespace Qvpf {

class CDevicePortal {
 public:
  CDevicePortal() = default;
  virtual ~CDevicePortal() = default;

  // False unless the name is a portal setting that holds a value.
  virtual bool GetPortalValue(const std::u16string& name, std::u16string& value);
  // False unless the name is a portal setting; replaces its value.
  virtual bool SetPortalValue(const std::u16string& name, const std::u16string& value);
  // "OEMJobAccountMode", then, only when that write succeeded, "OEMJobAccountInfo"; the result is
  // that of the last write made.
  virtual bool SavePortalValues(HANDLE printer);
  // Takes what printer data holds; settings it does not hold keep their values. Always true.
  virtual bool LoadPortalValues(HANDLE printer);

  static bool IsPortalSetting(const std::u16string& name);

 private:
  std::map<std::u16string, std::u16string> values_;
};

}  // namespace Qvpf
