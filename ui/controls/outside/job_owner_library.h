// CJobOwnerLibrary: the proxy of the outside job-owner library that the device description names
// with "*DHDLL:". It makes the job owner's name and the host address, as the job-control header
// carries them (narrow text in the system code page). Made on the stack by its user, it loads the
// library on first use and frees it at Unload (or when it goes).
#pragma once

#include <array>

#include "framework/description/model/device_model_mgr.h"
#include "platform/base/win_types.h"
#include "platform/outside/qvdh/qvdh.h"

namespace Qvpf {

// The string code the owner entries are called with, whatever the string-code record holds.
inline constexpr DWORD kJobOwnerStringCode = 5;

// The string-code record of the job-control header makers: three 32-bit values.
using JobOwnerStringCode = std::array<DWORD, 3>;
// Fills it with 2, 0, 1.
void InitJobOwnerStringCode(JobOwnerStringCode& record);

class CJobOwnerLibrary {
 public:
  // Not owned. Nothing is loaded yet.
  explicit CJobOwnerLibrary(CDeviceModelMgr* model);
  CJobOwnerLibrary(const CJobOwnerLibrary&) = delete;
  CJobOwnerLibrary& operator=(const CJobOwnerLibrary&) = delete;
  ~CJobOwnerLibrary();

  // True when loaded already; else loads the library beside the plug-in's own module file
  // (OutsideLibraryPath) with LOAD_WITH_ALTERED_SEARCH_PATH and looks up its five entries, any of
  // which may be missing. False without "*DHDLL:", with a path that does not fit 259 characters or a
  // library that does not load.
  bool Load();
  // Frees the library when one is loaded.
  void Unload();
  bool IsLoaded() const { return module_ != nullptr; }

  // The owner by the mode: the current option of "SpecifyJobOwnerName_Admin", else (unreadable) of
  // "SpecifyJobOwnerName_User". "LoginName": the library's owner from the user and host names;
  // "EnterName": the library's owner from the wide value of "JobOwnerName_User" (false when that
  // cannot be read); any other mode empties the buffer and answers false. The library's answer
  // decides; a failed load or a missing entry gives false.
  bool GetJobOwnerString(LPSTR buffer, WORD size);
  // The library's host address; its third argument is 0 before the call.
  bool GetHostAddressString(LPSTR buffer, WORD size);

 private:
  CDeviceModelMgr* model_;
  HMODULE module_ = nullptr;
  qv::outside::DHIsValidJobOwnerStringCodeAndLengthWProc isValid_ = nullptr;
  qv::outside::DHGetQJCLStringOfJobOwnerFromInputWProc fromInput_ = nullptr;
  qv::outside::DHGetQJCLStringOfJobOwnerStringFromUserHostNameProc fromUserHost_ = nullptr;
  qv::outside::DHGetQJCLStringOfHostAddressProc hostAddress_ = nullptr;
  qv::outside::DHGetQJCLStringOfNupProc nup_ = nullptr;  // looked up, not called
};

}  // namespace Qvpf
