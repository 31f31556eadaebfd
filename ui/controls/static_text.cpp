#include "ui/controls/static_text.h"

#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "platform/base/utf.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

struct UnitText {
  const char* unit;
  UINT stringId;
};
constexpr UnitText kUnitTexts[] = {{"Millimeter", 13093}, {"Inches", 13094}, {"Point", 35235}};

}  // namespace

LRESULT CStaticText::UpdateFromDspInfo(CMsgInfo*) {
  if (GetStateFlags() != 0) SetText();
  ShowByCurrentState();
  return 1;
}

UINT CStaticTextDescription::GetStateFlags() {
  UINT flags = CStaticText::GetStateFlags();
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string text;
  std::string option;
  std::vector<std::string> values;
  if (dataMgr && dataMgr->GetValue(GetFeatureName(), option) == S_OK &&
      dataMgr->GetOptionKeyword(GetFeatureName(), option, "*Description:", values) == S_OK && !values.empty() &&
      !qv::TryUtf8ToUtf16(values.front(), text))
    text.clear();
  if (text != description_) {
    description_ = std::move(text);
    flags |= kCtrlBindingChanged;
  }
  return flags;
}

LRESULT CStaticText_Units::UpdateFromDspInfo(CMsgInfo*) {
  GetStateFlags();
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::string unit;
  std::u16string text;
  if (dataMgr && dataMgr->GetValue("Units", unit) == S_OK) {
    for (const UnitText& known : kUnitTexts)
      if (unit == known.unit && !dataMgr->GetResourceString(known.stringId, text)) text.clear();
  }
  if (HWND item = GetTextWindow()) SetWindowTextW(item, text.c_str());
  ShowByCurrentState();
  return 1;
}

LRESULT CStaticControl::UpdateFromDspInfo(CMsgInfo*) {
  GetStateFlags();
  if (CDspInfo* info = GetDspInfo()) info->UpdateFeatureState();
  ShowByCurrentState();
  return 1;
}

}  // namespace Qvpf
