// Test support: the sample printer's data manager as a dialog's controls reach it, with the dialog
// classes registered, the printer's resource library for the messages' texts, a page window for
// the controls and the recorded calls cleared.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/description/dxd/resource_handler.h"
#include "platform/user/recorder.h"
#include "ui/core/ctrlbase/ctrl_catalogue.h"
#include "ui/core/ctrlbase/named_controls.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/tests/control_test_data.h"
#include "ui/core/tests/sample_data_fixture.h"
#include "ui/dialogs/dialog_classes.h"

namespace Qvpf::test {

class SampleDialogTest : public SampleDataMgrTest {
 protected:
  void SetUp() override {
    SampleDataMgrTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterDialogClasses();
    resources_ = std::make_unique<CResourceHandler>(Manager().GetDescription()->GetFolder());
    data_.SetResourceHandler(resources_.get());
    qv::user::Recorder::Clear();
    page_ = std::make_unique<CTestPage>();
  }
  void TearDown() override {
    page_.reset();
    data_.SetResourceHandler(nullptr);
    resources_.reset();
    SampleDataMgrTest::TearDown();
  }

  void Set(const std::string& feature, const std::string& value) {
    ASSERT_EQ(data_.SetValue(feature, value), S_OK) << feature << "=" << value;
  }
  std::string Get(const std::string& feature) {
    std::string value;
    data_.GetValue(feature, value);
    return value;
  }
  // The control the catalogue makes for the item `name` of `dialog` on the test page; null for a name
  // it does not hold.
  std::unique_ptr<CCtrlBase> MakeDialogControl(const char* name, const char* dialog) {
    const CtrlCatalogueEntry* entry = FindNamedControl(name);
    if (!entry) return nullptr;
    NamedCtrlArgs args{&context_, &data_, page_->Window(), name, dialog, nullptr};
    return MakeNamedControl(ChooseNamedClass(*entry, &data_, false), *entry, args);
  }

  OEMUIPSPARAM params_{};
  CSystemUIInfo context_{nullptr, &params_, nullptr, kDocumentSheet};
  std::unique_ptr<CTestPage> page_;
  std::unique_ptr<CResourceHandler> resources_;
};

}  // namespace Qvpf::test
