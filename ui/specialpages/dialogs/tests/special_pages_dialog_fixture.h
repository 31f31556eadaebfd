// Test support: the sample printer's dialogs with the special pages' classes registered, a sheet
// that may change settings and the sheet's special-pages list emptied before and after each case.
#pragma once

#include "ui/dialogs/tests/sample_dialog_fixture.h"
#include "ui/specialpages/dialogs/special_pages_dialog_classes.h"
#include "ui/specialpages/special_pages_list_info.h"

namespace Qvpf::test {

class SPDialogFixture : public SampleDialogTest {
 protected:
  void SetUp() override {
    SampleDialogTest::SetUp();
    if (HasFatalFailure()) return;
    RegisterSpecialPagesDialogClasses();
    context_.SetPermission(true);
    list_ = GetSPListInfoMap()->GetListInfo(0);
    list_->Clear();
    list_->BuildValueMaps(&data_);
  }
  void TearDown() override {
    if (list_) list_->Clear();
    SampleDialogTest::TearDown();
  }

  CSP_ListViewDisplayInfo* list_ = nullptr;
};

}  // namespace Qvpf::test
