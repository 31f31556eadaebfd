// CADCInfomationControl: one request to the printer through the outside auto-configuration
// library that "*DriverADCDLL:" names (beside the driver's first dependent file). It finds the
// device, reads its address back and, when asked, turns its answers into installable options and
// tray paper (adc_device_answers.h). Made on the heap for one request and deleted after it.
//
// Modes: 1 the get-printer-information button (GetPrinterInfo: address, options, trays, the
// outcome in "ADCResult" and the capability flags); 2 the printer-status button (the address
// only, nothing applied); 3 sheet initialisation and the settings exchange (RunForAddress).
//
// Codes: 0 success; 8 an answer every step goes on with; 1 a failure on this side (library, entry
// point or preparation missing, a locked option met); any other code is the library's own.
#pragma once

#include <string>

#include "platform/base/win_types.h"
#include "ui/controls/adc_device_answers.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

inline constexpr INT kAdcResultOk = 0;
inline constexpr INT kAdcResultAlsoOk = 8;
inline constexpr INT kAdcResultFailed = 1;
inline constexpr UINT kAdcLanguageString = 8308;
inline constexpr UINT kAdcMessageDone = 30107;   // the device answered and its options were applied
inline constexpr UINT kAdcMessageOther = 30108;  // anything else
// The library path is fixed for the process by its first request; it holds this many characters.
inline constexpr std::size_t kAdcMaxLibraryPath = 260;

class CADCInfomationControl final {
 public:
  CADCInfomationControl(HWND owner, IDataMgr_UI* dataMgr);
  CADCInfomationControl(const CADCInfomationControl&) = delete;
  CADCInfomationControl& operator=(const CADCInfomationControl&) = delete;

  // One request in `mode`; the device's address goes to `address` when it was read back (or, in
  // mode 3 at sheet initialisation, the stored one). The device is closed before it returns.
  virtual INT Run(WORD mode, std::string& address);
  // Mode 1, reporting the outcome in the settings.
  virtual void GetPrinterInfo(std::string& address);
  // Reads the device's address (and in mode 1 its community name) back after the opening whose
  // result is given. False when it cannot; the failing read's code is then the request's result.
  virtual bool ReadBackAddress(INT openResult);
  // Gathers the installable options and trays from the device and applies them; false (nothing
  // applied) when a feature the customisation locks would change.
  virtual bool ApplyInstallableOptions();

  // Mode 3 for an address (and community, in the system code page) given from outside: the
  // settings keep the address the device answered on success, their own otherwise.
  INT RunForAddress(const std::string& address, const std::string& community);

  // The result of the last Run (GetPrinterInfo reports it only in the settings).
  INT LastResult() const { return lastResult_; }
  // What the last ApplyInstallableOptions gathered (emptied when it refused).
  const AdcOptionMap& ResultMap() const { return map_; }

 private:
  class Answers;

  bool Prepare();
  INT Open();
  void Close();
  // A string attribute into a buffer of `size` bytes; 1 when the library leaves no NUL in it.
  INT ReadString(const char* name, std::size_t size, std::string& value);

  IDataMgr_UI* dataMgr_;
  DWORD handle_ = 0;
  HWND owner_;
  WORD language_ = 0;
  WORD mode_ = 0;
  std::string deviceLibrary_, sysObjectId_, libraryPath_, additionalResources_, driverName_, portName_,
      networkAddress_, communityName_;
  AdcOptionMap map_;
  bool addressSupplied_ = false;
  INT readBackCode_ = kAdcResultOk;
  INT lastResult_ = kAdcResultFailed;
};

// The opening's request when bidirectional communication is on (mode 3 at the address in the
// settings): the device's installable options and trays become settings when it answers.
// RegisterControlClasses registers it with the pages.
void RunOpeningAutoConfiguration(IDataMgr_UI* dataMgr, HWND owner);

// The process's fixed library path is cleared and the loader's functions forgotten, so that a test
// can start as a new process would.
void ForgetAdcLibraryBinding();

}  // namespace Qvpf
