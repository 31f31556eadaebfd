#include "ui/controls/zoom_info.h"

#include <algorithm>

#include "framework/constraints/cst_handler_interface.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/settings/devmode/paper_info.h"
#include "platform/base/utf.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog_items.h"
#include "platform/user/messages.h"
#include "platform/user/tooltip.h"
#include "ui/controls/text_placeholders.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr UINT kJoinerText = 13500;
constexpr UINT kLayoutScaleText = 13501;
constexpr UINT kZoomFormat = 13502;
constexpr std::size_t kZoomPartLimit = 9;
constexpr std::size_t kCustomTextLimit = 255;
constexpr const char* kCustomSizeOption = "SpecifySize";
// The custom-size dialog opens while the rules only warn or change other settings; above that
// they refuse.
constexpr int kCustomSizeDialogLevel = 3;

constexpr const char* kToolTipPages[] = {"TXT_T013_PaperSizeZoomInfo", "TXT_T016_PaperSizeZoomInfo",
                                         "TXT_D061_PaperSizeZoomInfo", "TXT_D060_PaperSizeZoomInfo"};

std::u16string Decimal(long value) { return qv::Utf8ToUtf16(std::to_string(value)); }

}  // namespace

// ---- the zoom text

LRESULT CStaticText_ZoomInfo_AdvancePaperSelection::UpdateFromDspInfo(CMsgInfo*) {
  GetStateFlags();
  infoText_ = Is("PDLKind", "QNT") ? BuildQntText() : BuildPlainText();
  SetDlgItemTextW(GetDlgWindow(), static_cast<int>(GetCtrlID()), infoText_.c_str());
  ShowByCurrentState();
  return 1;
}

std::u16string CStaticText_ZoomInfo_AdvancePaperSelection::BuildPlainText() {
  if (LayoutDecidesScale()) return ResourceText(kLayoutScaleText);
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::string paper, target;
  // Without a new paper to fit onto, the page keeps its own size: the paper onto itself.
  const char* targetFeature = Is("FitToNewPage", "On") ? "OutputPaperSize" : "PaperSize";
  if (!dataMgr || dataMgr->GetValue("PaperSize", paper) != S_OK || dataMgr->GetValue(targetFeature, target) != S_OK)
    return {};
  return Decimal(FitZoomPercent(paper, target)) + u"%";
}

std::u16string CStaticText_ZoomInfo_AdvancePaperSelection::BuildQntText() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::string paper, output;
  if (!dataMgr || dataMgr->GetValue("PaperSize", paper) != S_OK || dataMgr->GetValue("OutputPaperSize", output) != S_OK)
    return {};
  std::u16string text = ShortName("PaperSize", paper);
  if (output != "SameAsPaperSize") text += ResourceText(kJoinerText) + ShortName("OutputPaperSize", output);
  if (LayoutDecidesScale()) return text + ResourceText(kLayoutScaleText);
  LONG zoom = 0;
  if (Is("ApplicationZoom", "On")) {
    if (dataMgr->GetCurrentOptionValue("SpecifyZoomValue", &zoom) != S_OK) return text;
  } else {
    zoom = FitZoomPercent(paper, output);
  }
  std::u16string zoomPart = FillNumber(ResourceText(kZoomFormat), static_cast<int>(zoom));
  CutText(zoomPart, kZoomPartLimit);
  return text + zoomPart;
}

int CStaticText_ZoomInfo_AdvancePaperSelection::FitZoomPercent(const std::string& paper, const std::string& target) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  return CalcFitPaperZoomPercent(dataMgr ? dataMgr->GetModelMgr() : nullptr, paper, target);
}

bool CStaticText_ZoomInfo_AdvancePaperSelection::LayoutDecidesScale() {
  std::string multipleUp;
  IDataMgr_UI* dataMgr = GetDataMgr();
  const bool nUp = dataMgr && dataMgr->GetValue("MultipleUp", multipleUp) == S_OK && multipleUp != "None";
  return nUp || Is("PageLayout", "Booklet");
}

bool CStaticText_ZoomInfo_AdvancePaperSelection::Is(const char* feature, const char* value) {
  return IsFeatureValue(feature, value);
}

std::u16string CStaticText_ZoomInfo_AdvancePaperSelection::ResourceText(UINT id) {
  std::u16string text;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || !dataMgr->GetResourceString(id, text)) text.clear();
  return text;
}

std::u16string CStaticText_ZoomInfo_AdvancePaperSelection::ShortName(const std::string& feature,
                                                                     const std::string& option) {
  std::u16string name;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || !dataMgr->GetOptionDisplayName(feature, option, name)) return {};
  // A display name may hold variants for other layouts: this text's own one is shortened.
  name = FormatText(name);
  if (const std::size_t bracket = name.find(u'('); bracket != std::u16string::npos) name.erase(bracket);
  while (!name.empty() && (name.back() == u' ' || name.back() == u'\t')) name.pop_back();
  return name;
}

LRESULT CStaticText_ZoomInfo_AdvancePaperSelection::OnGetToolTipText(CMsgInfo* message) {
  auto* info = message ? reinterpret_cast<NMTTDISPINFOW*>(message->LParam()) : nullptr;
  if (!info) return 0;
  info->lpszText = infoText_.data();
  return 0;
}

bool CStaticText_ZoomInfo_AdvancePaperSelection::IsToolTipEnabled() {
  if (Is("PDLKind", "QNT") && std::any_of(std::begin(kToolTipPages), std::end(kToolTipPages),
                                          [this](const char* page) { return GetLayoutName() == page; }))
    return true;
  return CStaticText::IsToolTipEnabled();
}

// ---- the paper-size list

const std::u16string& CDspInfo_PaperSize::GetOptionDisplayName(unsigned index) const {
  const std::u16string& display = CDspInfo_Select::GetOptionDisplayName(index);
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (GetOptionName(index) != "SpecifySize" || !dataMgr) return display;
  // Tenths of a millimetre, shown as whole millimetres; a side that cannot be read shows 0.
  LONG width = 0, length = 0;
  if (dataMgr->GetCurrentOptionValue("CustomPageWidth", &width) != S_OK) width = 0;
  if (dataMgr->GetCurrentOptionValue("CustomPageLength", &length) != S_OK) length = 0;
  customText_ = FillStrings(display, {Decimal(width / 10), Decimal(length / 10)});
  CutText(customText_, kCustomTextLimit);
  return customText_;
}

bool CComboBox_PaperSize::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  SetDspInfo(std::make_unique<CDspInfo_PaperSize>(GetDataMgr(), nullptr));
  SetToolTip(toolTip);
  if (!IsFeatureAvailable()) {
    ShowByCurrentState();
    return false;
  }
  return true;
}

bool CComboBox_PaperSize::CustomSizeResolves() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  ICstHandler* handler = dataMgr ? dataMgr->GetCstHandler() : nullptr;
  CWhyCstInfo why;
  return handler && handler->WhyConstrained(0, 0, GetFeatureName(), kCustomSizeOption, why) &&
         why.GetLevel() <= kCustomSizeDialogLevel;
}

LRESULT CComboBox_PaperSize::ApplySelection(CMsgInfo* message) {
  unsigned visible = 0, index = 0;
  if (!GetPick(visible, index) || GetDspInfo()->GetOptionName(index) != kCustomSizeOption || !CustomSizeResolves())
    return CComboBox::ApplySelection(message);
  // The custom size is set by its dialog, never by the list.
  GetDspInfo()->SetCurrentIndex(index);
  RunAction(index);
  if (message) message->PostUpdate();
  return 1;
}

}  // namespace Qvpf
