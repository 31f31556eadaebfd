#include "ui/controls/named_edit_boxes.h"

#include "framework/description/model/device_model_mgr.h"
#include "framework/settings/devmode/form.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

CSpinEditBox_Decimal_CustomForm::CSpinEditBox_Decimal_CustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr,
                                                                 HWND parent, std::string layoutName, int decimalPlaces,
                                                                 int scaleFactor)
    : CSpinEditBox_Decimal(context, dataMgr, parent, std::move(layoutName), decimalPlaces, scaleFactor, true),
      forms_(CForm::GetInstance(dataMgr ? dataMgr->GetModelMgr() : nullptr)) {}

}  // namespace Qvpf
