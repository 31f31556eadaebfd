// COpenedPrinter: one printer's device model, opened the way every owner of a model needs it: the
// process's description of the printer, the core driver's helper handed to the manager as the
// interface it answers (IPrintCoreHelperUni on Unidrv, IPrintCoreHelperPS on PScript5), which also
// gives the core kind, the public DEVMODE and the private part found inside it, and the manager
// initialised over them. The models work in the caller's DEVMODE buffer, so that what they set is
// there when the caller stores it.
#pragma once

#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "framework/description/model/device_model_mgr.h"
#include "platform/base/win_types.h"
#include "platform/coredriver/core_helper.h"

namespace Qvpf {

class COpenedPrinter {
 public:
  enum class Failure {
    kNoDescriptionFile,  // the printer's driver names no description file
    kBrokenDescription,  // the description files do not load; what() is the load error
    kNoDescription,      // the description cache gives none
    kNotInitialised,     // the manager did not initialise
    kNoCoreHelper,       // the helper answers neither core driver's helper interface
  };
  class Error : public std::invalid_argument {
   public:
    Error(Failure failure, const std::string& text) : std::invalid_argument(text), failure_(failure) {}
    Failure GetFailure() const { return failure_; }

   private:
    Failure failure_;
  };

  // Opens the device model of `printer` (an open handle, not owned) over `devmode`, a whole DEVMODE
  // (dmSize + dmDriverExtra bytes) that outlives the object and that the models read and write.
  // `helper` is the core driver's helper object: it is asked for IPrintCoreHelperUni, then for
  // IPrintCoreHelperPS, and the one it answers gives the core kind (kCoreDriverKindUnidrv or
  // kCoreDriverKindPScript); the object holds that interface until it is destroyed. A DEVMODE
  // without the plug-ins' private part opens with none. `manager` is the manager to set up (a plain
  // `CDeviceModelMgr` when null). Throws Error when the model cannot be opened.
  static std::unique_ptr<COpenedPrinter> Open(HANDLE printer, IUnknown* helper, std::span<BYTE> devmode,
                                              BYTE initMode = 1, std::unique_ptr<CDeviceModelMgr> manager = nullptr);

  COpenedPrinter(const COpenedPrinter&) = delete;
  COpenedPrinter& operator=(const COpenedPrinter&) = delete;
  ~COpenedPrinter();

  CDeviceModelMgr& Manager() { return *manager_; }
  DWORD CoreKind() const { return coreKind_; }
  HANDLE Printer() const { return printer_; }
  // The DEVMODE the models work on (the caller's buffer).
  std::span<BYTE> Devmode() const { return devmode_; }

 private:
  // Takes over the one reference of whichever helper is set.
  COpenedPrinter(HANDLE printer, IPrintCoreHelperUni* unidrv, IPrintCoreHelperPS* pscript, std::span<BYTE> devmode,
                 std::unique_ptr<CDeviceModelMgr> manager);

  HANDLE printer_;
  IPrintCoreHelperUni* unidrv_;
  IPrintCoreHelperPS* pscript_;
  DWORD coreKind_;
  std::span<BYTE> devmode_;
  // Destroyed before the helpers are released.
  std::unique_ptr<CDeviceModelMgr> manager_;
};

}  // namespace Qvpf
