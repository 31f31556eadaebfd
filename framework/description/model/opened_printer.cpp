#include "framework/description/model/opened_printer.h"

#include "framework/description/dxd/dxd_file_info.h"
#include "framework/description/dxd/dxd_singleton.h"
#include "framework/settings/stores/devmode_handler.h"

namespace Qvpf {

COpenedPrinter::COpenedPrinter(HANDLE printer, IPrintCoreHelper* helper, DWORD coreKind, std::span<BYTE> devmode)
    : printer_(printer),
      helper_(helper),
      coreKind_(coreKind),
      devmode_(devmode),
      manager_(std::make_unique<CDeviceModelMgr>()) {
  if (helper_) helper_->AddRef();
}

COpenedPrinter::~COpenedPrinter() {
  manager_.reset();
  if (helper_) helper_->Release();
}

std::unique_ptr<COpenedPrinter> COpenedPrinter::Open(HANDLE printer, IPrintCoreHelper* helper, DWORD coreKind,
                                                     std::span<BYTE> devmode, BYTE initMode) {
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

  std::unique_ptr<COpenedPrinter> opened(new COpenedPrinter(printer, helper, coreKind, devmode));
  CDeviceModelMgr& manager = *opened->manager_;
  if (coreKind == kCoreDriverKindUnidrv) manager.SetGpdHelper(static_cast<IPrintCoreHelperUni*>(helper));
  else manager.SetPpdHelper(static_cast<IPrintCoreHelperPS*>(helper));
  manager.SetDescription(description);
  manager.SetPrinterHandle(printer);
  const bool holdsPublicPart = devmode.size() >= qv::kDevmodeMinPublicSize;
  manager.SetPublicDevmode(holdsPublicPart ? reinterpret_cast<DEVMODEW*>(devmode.data()) : nullptr);
  std::span<BYTE> privatePart = GetPrivateDevmodeBlock(devmode, coreKind);
  manager.SetPrivateDevmode(privatePart.empty() ? nullptr : privatePart.data());
  if (manager.Initialize(initMode) != S_OK)
    throw Error(Failure::kNotInitialised, "the device model did not initialise");
  return opened;
}

}  // namespace Qvpf
