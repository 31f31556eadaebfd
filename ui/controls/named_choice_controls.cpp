#include "ui/controls/named_choice_controls.h"

#include "framework/description/model/device_model_mgr.h"
#include "framework/settings/devmode/form.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

CForm* SharedForms(IDataMgr_UI* dataMgr) { return CForm::GetInstance(dataMgr ? dataMgr->GetModelMgr() : nullptr); }

}  // namespace

CCheckBox_AddCustomForm::CCheckBox_AddCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                 std::string layoutName)
    : CCheckBox(context, dataMgr, parent, std::move(layoutName), 0), forms_(SharedForms(dataMgr)) {}

CCheckBox_ShareCustomForm::CCheckBox_ShareCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                     std::string layoutName)
    : CCheckBox(context, dataMgr, parent, std::move(layoutName), 0), forms_(SharedForms(dataMgr)) {}

}  // namespace Qvpf
