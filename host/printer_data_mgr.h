// A printer's model with its stored settings loaded and a data manager over it that takes its texts
// from the description's string library: what a command needs to run a control's own code, or a
// library proxy, outside a sheet.
#pragma once

#include <memory>
#include <string>

#include "framework/description/dxd/resource_handler.h"
#include "host/host_model.h"
#include "ui/core/data/data_mgr.h"

namespace qvhost {

class PrinterDataMgr {
 public:
  explicit PrinterDataMgr(const std::string& printer) : model_(printer, PRINTER_ACCESS_USE) {
    Qvpf::CDeviceModelMgr& manager = model_.Manager();
    manager.LoadSettings(model_.Handle(), 0, true, false);
    resources_ = std::make_unique<CResourceHandler>(manager.GetDescription()->GetFolder());
    data_.SetModelMgr(&manager);
    data_.SetResourceHandler(resources_.get());
  }
  PrinterDataMgr(const PrinterDataMgr&) = delete;
  PrinterDataMgr& operator=(const PrinterDataMgr&) = delete;
  ~PrinterDataMgr() { data_.SetResourceHandler(nullptr); }

  PrinterModel& Model() { return model_; }
  Qvpf::CDataMgr& Data() { return data_; }

 private:
  PrinterModel model_;
  std::unique_ptr<CResourceHandler> resources_;
  Qvpf::CDataMgr data_;
};

}  // namespace qvhost
