#include "ui/controls/named_edit_boxes.h"

#include <string>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "platform/base/utf.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

std::u16string FeatureName(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::u16string name;
  if (!dataMgr->GetFeatureDisplayName(feature, name)) name.clear();
  return name;
}

}  // namespace

std::u16string CEditBox_ImageShiftSummary::FormatShift(int value, int decimals, bool inches) {
  long long v = value;
  if (inches) {
    const long long magnitude = ((v < 0 ? -v : v) * 1000 / 254 + 5) / 10;
    v = v < 0 ? -magnitude : magnitude;
  }
  long long scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const long long magnitude = v < 0 ? -v : v;
  std::string fraction = std::to_string(magnitude % scale);
  if (decimals > 1 && fraction.size() < static_cast<std::size_t>(decimals))
    fraction.insert(0, static_cast<std::size_t>(decimals) - fraction.size(), '0');
  return qv::Utf8ToUtf16((v < 0 ? "-" : "") + std::to_string(magnitude / scale) + "." + fraction);
}

std::u16string CEditBox_ImageShiftSummary::SummaryText() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return {};
  std::vector<std::string> units;
  const bool inches = dataMgr->GetFeatureKeyword("Units", "DefaultOption", units) == S_OK && !units.empty() &&
                      units.front() == "Inches";
  const int decimals = decimalPlaces_ + (inches ? 1 : 0);
  std::u16string text;
  std::string position;
  if (dataMgr->GetValue("SpecifyPrintPosition", position) == S_OK && !position.empty()) {
    std::u16string option;
    dataMgr->GetOptionDisplayName("SpecifyPrintPosition", position, option);
    text += FeatureName(dataMgr, "PrintPositionTitle") + u": " + option + u"\r\n";
  }
  std::string adjust;
  if (dataMgr->GetValue("PrintPosition", adjust) == S_OK && adjust == "Adjust") {
    LONG x = 0, y = 0;
    dataMgr->GetCurrentOptionValue("LeftRightShift", &x);
    dataMgr->GetCurrentOptionValue("UpDownShift", &y);
    const std::u16string unit = inches ? u"\"" : u"mm";
    text += FeatureName(dataMgr, "AdjustPrintPosition") + u": X:" + FormatShift(x, decimals, inches) + unit +
            u", Y:" + FormatShift(y, decimals, inches) + unit;
  }
  return text;
}

LRESULT CEditBox_ImageShiftSummary::UpdateFromDspInfo(CMsgInfo*) {
  if (GetStateFlags() & kCtrlBindingChanged) UpdateText();
  SubclassWindow();
  if (HWND window = GetCtrlWindow()) SetWindowTextW(window, SummaryText().c_str());
  ShowByCurrentState();
  return 0;
}

}  // namespace Qvpf
