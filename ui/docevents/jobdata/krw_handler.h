// CKrwHandler: the security-marking ("Sigmark") handler over one printer and its device model. The
// settings of the marking belong to an outside security-marking interface library (krw_library.h),
// installed on its own; callers ask `IsEnabled` before any other operation. Every operation that
// talks to the library creates a handle first and releases it before it returns.
//
// The library learns the driver's settings as a list of id records: it names the ids, the handler
// fills each with the value of the id's adapter (the two paper adapters of krw_adapters.h first,
// then the model manager's set without its output-paper adapter), read from the model's own
// settings. The first read that fails is written to the debugger output and leaves that record and
// all later ones at 0.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "platform/base/win_types.h"
#include "ui/docevents/jobdata/krw_library.h"

namespace Qvpf {

class CDdmAdapter;
class CDdmFeature;

inline constexpr UINT kKrwNumberString = 8308;
// ShowSettingsDialog's answer when nothing could be shown.
inline constexpr INT kKrwDialogFailed = 2;

class CKrwHandler {
 public:
  // Neither is owned.
  CKrwHandler(HANDLE printer, CDeviceModelMgr* model);
  CKrwHandler(const CKrwHandler&) = delete;
  CKrwHandler& operator=(const CKrwHandler&) = delete;
  virtual ~CKrwHandler();

  // The description's "*CapSupport_ENABLE_KRW_INTERACTION:" is "True", the library is installed and
  // the printer's driver is registered with it. Keeps the driver name (ANSI) for later operations.
  virtual bool IsEnabled();
  // The library's dialog: its answer, or 2 when the handle, the driver settings, the information
  // block or the library's settings are not to be had. An answer of 1 sets "Sigmark" by the
  // returned flag and keeps the returned bytes as the new information block.
  virtual INT ShowSettingsDialog(HWND owner);
  // 0 = the settings conflict (the caller must not go on); -1 = no handle or no information block;
  // 1 = no block stored; else the library's answer.
  virtual INT CheckConflict(HWND owner);
  // Hands both blocks to the library and asks the number of outputs; false when any step fails.
  virtual bool ApplySettings(const std::vector<BYTE>& block, const std::vector<BYTE>& second, INT* outputs);

  // A library handle for this printer (0 when any part is missing); the library stays loaded until
  // ReleaseHandle.
  DWORD CreateHandle();
  void ReleaseHandle(DWORD handle);
  // Asks the library's ids and fills their values; false (the list empty) when the library answers
  // a negative number of ids. A list the library did not fill is sent with every value 0.
  bool FillIdRecords(DWORD handle);

  const std::string& DriverName() const { return driverName_; }
  const std::string& PrinterName() const { return printerName_; }
  const std::vector<KrwIdRecord>& IdRecords() const { return records_; }

 private:
  void MakeAdapters();
  CDdmAdapter* FindAdapter(WORD id) const;
  // The number of string 8308 of the description's default string library; false when unreadable.
  bool ReadLibraryNumber(DWORD& number);

  HANDLE printer_;
  CDeviceModelMgr* model_;
  std::vector<KrwIdRecord> records_;
  std::unique_ptr<CDdmFeature> ddmFeature_;
  std::vector<std::unique_ptr<CDdmAdapter>> adapters_;
  std::unordered_map<WORD, CDdmAdapter*> idTable_;
  std::string driverName_;
  std::string printerName_;
};

}  // namespace Qvpf
