// Bench support: the sample printer's data manager opened outside a test, with the sample's
// resources and printer handle, as the dialog benchmarks drive it.
#pragma once

#include <memory>

#include "framework/description/dxd/resource_handler.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/tests/sample_data_fixture.h"

namespace Qvpf::bench {

struct SampleData : Qvpf::test::SampleDataMgrTest {
  void TestBody() override {}
  void Open() {
    SetUp();
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    data_.SetResourceHandler(resources_.get());
    data_.SetPrinterHandle(printer_);
  }
  void Close() {
    data_.SetResourceHandler(nullptr);
    TearDown();
  }
  Qvpf::CDataMgr& Data() { return data_; }
  HANDLE Printer() const { return printer_; }
  std::unique_ptr<CResourceHandler> resources_;
};

}  // namespace Qvpf::bench
