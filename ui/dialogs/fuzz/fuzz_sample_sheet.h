// What the saved-settings fuzz targets share: the sample printer installed on the current machine and
// opened through its model, its DEVMODE with the plug-in's private part, and a data manager over the
// model, its layout, its rules and its string library, as the saved-settings dialogs reach them.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/opened_printer.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "platform/coredriver/core_driver.h"
#include "platform/spooler/printer_install.h"
#include "platform/spooler/printers.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/layout_handler.h"

namespace Qvpf::test {

class CFuzzSampleSheet {
 public:
  // Installs `name` from the sample driver `folder` and opens it; Ready() tells whether it worked.
  CFuzzSampleSheet(const std::u16string& name, const std::filesystem::path& folder) {
    if (qv::spooler::InstallPrinter({name, u"", folder, qv::spooler::CoreKind::Unidrv}) != ERROR_SUCCESS) return;
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (!OpenPrinterW(name.c_str(), &printer_, &all)) return;
    const auto core = qv::coredriver::CoreDriver::ForPrinter(name);
    helper_ = core->CreateHelper();
    devmode_ = core->DefaultDevmode();
    opened_ = COpenedPrinter::Open(printer_, helper_, devmode_);
    if (!opened_) return;
    // The settings kept in the DEVMODE need the private part the plug-in's default builds.
    CDevmodeHandler handler(printer_, CDevmodeHandler::kUserInterface);
    const DWORD size = handler.GetPrivateDevmodeSize();
    if (size == 0 || size > 0xFFFF) return;
    core->SetPluginSize(static_cast<WORD>(size));
    std::vector<BYTE> withPart = core->DefaultDevmode();
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    param.hPrinter = printer_;
    param.pPublicDMIn = reinterpret_cast<DEVMODEW*>(devmode_.data());
    param.pPublicDMOut = reinterpret_cast<DEVMODEW*>(withPart.data());
    param.pOEMDMOut = withPart.data() + withPart.size() - size;
    param.cbBufSize = size;
    if (handler.BuildDefaultDevmode(&param, &opened_->Manager()) != S_OK) return;
    opened_.reset();
    devmode_ = std::move(withPart);
    opened_ = COpenedPrinter::Open(printer_, helper_, devmode_);
    if (!opened_) return;
    CDeviceModelMgr& manager = opened_->Manager();
    if (!layout_.Initialize(manager.GetDescription(), &manager)) return;
    rules_.reset(CreateCstHandler(manager.GetDescription(), &manager));
    resources_ = std::make_unique<::CResourceHandler>(manager.GetDescription()->GetFolder());
    data_.SetModelMgr(&manager);
    data_.SetLayoutHandler(&layout_);
    data_.SetCstHandler(rules_.get());
    data_.SetResourceHandler(resources_.get());
    data_.SetPrinterHandle(printer_);
  }
  CFuzzSampleSheet(const CFuzzSampleSheet&) = delete;
  CFuzzSampleSheet& operator=(const CFuzzSampleSheet&) = delete;
  ~CFuzzSampleSheet() {
    data_.SetResourceHandler(nullptr);
    data_.SetCstHandler(nullptr);
    rules_.reset();
    opened_.reset();
    if (helper_) helper_->Release();
    if (printer_) ClosePrinter(printer_);
  }

  bool Ready() const { return rules_ != nullptr; }
  CDataMgr& Data() { return data_; }
  HANDLE Printer() const { return printer_; }

 private:
  HANDLE printer_ = nullptr;
  IPrintCoreHelper* helper_ = nullptr;
  std::vector<BYTE> devmode_;
  std::unique_ptr<COpenedPrinter> opened_;
  CLayoutHandler layout_;
  std::unique_ptr<CCstHandler> rules_;
  std::unique_ptr<::CResourceHandler> resources_;
  CDataMgr data_;
};

}  // namespace Qvpf::test
