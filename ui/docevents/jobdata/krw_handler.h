// CKrwHandler: the security-marking ("Sigmark") handler over one printer and its device model. The
// settings of the marking belong to an outside security-marking interface library, installed on its
// own; the handler asks whether it can be used at all before any other operation.
//
// The binding functions find the library through HKEY_LOCAL_MACHINE "SOFTWARE\KORVANEL\Sigmark Basic":
// its value "DRVIFInstallPath" names the library, and the values of its sub-key "PRINTERS" (those
// whose name holds "TYPE_" with a decimal digit as sixth character) list the supported drivers,
// each name in double quotes.
#pragma once

#include <string>

#include "framework/description/model/device_model_mgr.h"
#include "platform/base/win_types.h"

namespace Qvpf {

// "DRVIFInstallPath" can be read (at most 256 bytes) and names a file that opens for reading.
bool KrwLib_IsInstalled();
// Some qualifying value of "PRINTERS" holds the driver name with a double quote right before and
// right after its first occurrence (which is not at the very start of the data). False for an
// empty name, a missing key or a failed enumeration.
bool KrwLib_IsPrinterRegistered(const std::string& driverName);

class CKrwHandler {
 public:
  // Neither is owned.
  CKrwHandler(HANDLE printer, CDeviceModelMgr* model);
  CKrwHandler(const CKrwHandler&) = delete;
  CKrwHandler& operator=(const CKrwHandler&) = delete;
  virtual ~CKrwHandler() = default;

  // The description's "*CapSupport_ENABLE_KRW_INTERACTION:" is "True", the library is installed and
  // the printer's driver is registered with it. Keeps the driver name (ANSI) for later operations.
  virtual bool IsEnabled();

  const std::string& DriverName() const { return driverName_; }

 private:
  HANDLE printer_;
  CDeviceModelMgr* model_;
  std::string driverName_;
};

}  // namespace Qvpf
