#include "framework/description/model/opened_printer.h"

#include "framework/description/dxd/dxd_file_info.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/settings/stores/private_devmode_part.h"

namespace Qvpf {
namespace {

// The interface `unknown` answers for `iid` (one reference), or null.
template <class Interface>
Interface* Query(IUnknown* unknown, REFIID iid) {
  void* found = nullptr;
  if (unknown->QueryInterface(iid, &found) != S_OK || !found) return nullptr;
  return static_cast<Interface*>(found);
}

}  // namespace

COpenedPrinter::COpenedPrinter(HANDLE printer, IPrintCoreHelperUni* unidrv, IPrintCoreHelperPS* pscript,
                               std::span<BYTE> devmode, std::unique_ptr<CDeviceModelMgr> manager)
    : printer_(printer),
      unidrv_(unidrv),
      pscript_(pscript),
      coreKind_(unidrv ? kCoreDriverKindUnidrv : kCoreDriverKindPScript),
      devmode_(devmode),
      manager_(manager ? std::move(manager) : std::make_unique<CDeviceModelMgr>()) {}

COpenedPrinter::~COpenedPrinter() {
  manager_.reset();
  if (unidrv_) unidrv_->Release();
  if (pscript_) pscript_->Release();
}

std::unique_ptr<COpenedPrinter> COpenedPrinter::Open(HANDLE printer, IUnknown* helper, std::span<BYTE> devmode,
                                                     BYTE initMode, std::unique_ptr<CDeviceModelMgr> ownManager) {
  CDeviceDescription_PlugIn* description = nullptr;
  try {
    if (CDxdFileInfo(printer).GetFileCount() == 0)
      throw Error(Failure::kNoDescriptionFile, "the printer's driver has no device description file");
    description = CDXDSingleton::GetInstance()->GetDescription(printer);
  } catch (const Error&) {
    throw;
  } catch (const std::invalid_argument& e) {
    throw Error(Failure::kBrokenDescription, e.what());
  }
  if (!description) throw Error(Failure::kNoDescription, "the printer has no device description");

  // The core kind is what the helper is, never what a caller says it is.
  IPrintCoreHelperUni* unidrv = helper ? Query<IPrintCoreHelperUni>(helper, IID_IPrintCoreHelperUni) : nullptr;
  IPrintCoreHelperPS* pscript = helper && !unidrv ? Query<IPrintCoreHelperPS>(helper, IID_IPrintCoreHelperPS) : nullptr;
  if (!unidrv && !pscript)
    throw Error(Failure::kNoCoreHelper,
                "the core driver's helper answers neither IPrintCoreHelperUni nor IPrintCoreHelperPS");
  std::unique_ptr<COpenedPrinter> opened(new COpenedPrinter(printer, unidrv, pscript, devmode, std::move(ownManager)));
  const DWORD coreKind = opened->coreKind_;
  CDeviceModelMgr& manager = *opened->manager_;
  if (unidrv) manager.SetGpdHelper(unidrv);
  else manager.SetPpdHelper(pscript);
  manager.SetDescription(description);
  manager.SetPrinterHandle(printer);
  const bool holdsPublicPart = devmode.size() >= qv::kDevmodeMinPublicSize;
  manager.SetPublicDevmode(holdsPublicPart ? reinterpret_cast<DEVMODEW*>(devmode.data()) : nullptr);
  manager.SetPrivateDevmode(GetPrivateDevmodeBlock(devmode, coreKind));
  if (manager.Initialize(initMode) != S_OK)
    throw Error(Failure::kNotInitialised, "the device model did not initialise");
  return opened;
}

}  // namespace Qvpf
