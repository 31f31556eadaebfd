#include "ui/controls/menu_paper_in_device.h"

#include <climits>
#include <utility>

#include "framework/constraints/cst_handler_interface.h"
#include "framework/constraints/cst_info.h"
#include "framework/description/model/device_job_helpers.h"
#include "platform/base/utf.h"
#include "ui/core/data/bidi_reg_key.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr char kCustomSize[] = "SpecifySize";
constexpr char kSizePrefix[] = "*Size:";

}  // namespace

CMenuItems_PaperInDevice::~CMenuItems_PaperInDevice() = default;

int CMenuItems_PaperInDevice::BuildMenu() {
  if (!IsBidiAutoStart(GetDataMgr())) return 0;
  SetTrayFeatureNames();
  CollectTrays();
  BuildItems();
  return 0;
}

void CMenuItems_PaperInDevice::SetTrayFeatureNames() {
  SetTrayFeatures("PaperSize", "PaperColor", "PaperType", "CustomPageWidth", "CustomPageLength");
}

void CMenuItems_PaperInDevice::SetTrayFeatures(std::string size, std::string colour, std::string type,
                                               std::string width, std::string length) {
  sizeFeature_ = std::move(size);
  colourFeature_ = std::move(colour);
  typeFeature_ = std::move(type);
  widthFeature_ = std::move(width);
  lengthFeature_ = std::move(length);
}

void CMenuItems_PaperInDevice::GetOptionsOfLevel(const std::string& feature, int level,
                                                 std::vector<std::string>& options) {
  options.clear();
  IDataMgr_UI* dataMgr = GetDataMgr();
  ICstHandler* handler = dataMgr ? dataMgr->GetCstHandler() : nullptr;
  if (!handler) return;
  CCstOptionsInfo info;
  handler->GetOptionsInfo(0, 0, feature, info);
  for (const CstOptionState& state : info.GetEntries())
    if (state.level == level) options.push_back(state.option);
}

bool CMenuItems_PaperInDevice::ListContains(const std::vector<std::string>& list, const std::string& option) {
  for (const auto& entry : list)
    if (entry == option) return true;
  return false;
}

bool CMenuItems_PaperInDevice::HasListedOption(const CTrayRecord& tray, const std::vector<std::string>& sizes,
                                               const std::vector<std::string>& types,
                                               const std::vector<std::string>& colours) {
  return ListContains(sizes, tray.size) || ListContains(types, tray.type) || ListContains(colours, tray.colour);
}

void CMenuItems_PaperInDevice::CollectTrays() {
  trays_.clear();
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return;
  std::vector<std::string> bins;
  if (FAILED(dataMgr->EnumOptions("InputBin", bins, 0))) return;
  std::vector<std::string> hiddenBins, hiddenSizes, hiddenTypes, hiddenColours;
  GetOptionsOfLevel("InputBin", kCstLevelHide, hiddenBins);
  GetOptionsOfLevel(sizeFeature_, kCstLevelHide, hiddenSizes);
  GetOptionsOfLevel(typeFeature_, kCstLevelHide, hiddenTypes);
  GetOptionsOfLevel(colourFeature_, kCstLevelHide, hiddenColours);
  int counter = 1;
  for (const auto& bin : bins) {
    if (bin == "Auto" || bin == "Auto_Type_Color" || ListContains(hiddenBins, bin)) continue;
    if (bin != "Bypass") {
      CTrayRecord tray;
      if (ReadTray(MapTrayNumberForComposition(dataMgr, counter), tray) &&
          !HasListedOption(tray, hiddenSizes, hiddenTypes, hiddenColours)) {
        bool known = false;
        for (const auto& kept : trays_) known = known || kept.text == tray.text;
        if (!known) trays_.push_back(std::move(tray));
      }
    }
    ++counter;
  }
}

std::string CMenuItems_PaperInDevice::MakeTrayFeatureName(const std::string& base, int number) {
  return base + std::to_string(number);
}

bool CMenuItems_PaperInDevice::ReadTray(int number, CTrayRecord& tray) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  auto read = [&](const char* base, std::string& value) {
    return dataMgr->GetValue(MakeTrayFeatureName(base, number), value) == S_OK && !value.empty();
  };
  if (!read("PaperSize_Tray", tray.size) || !read("PaperColor_Tray", tray.colour) ||
      !read("PaperType_Tray", tray.type))
    return false;
  if (tray.size.rfind(kSizePrefix, 0) == 0) {
    // A width or length without digits is as broken as a missing comma: no 0 x 0 tray.
    if (!ParseCustomSize(tray.size, tray.width, tray.length)) return false;
    tray.size = kCustomSize;
  }
  // A custom size needs both numbers: a bare "SpecifySize" or a zero side lists no tray.
  if (tray.size == kCustomSize && (tray.width <= 0 || tray.length <= 0)) return false;
  std::u16string text, part;
  auto append = [&text](const std::u16string& piece) {
    if (piece.empty()) return;
    if (!text.empty()) text += u", ";
    text += piece;
  };
  if (GetSizeText(tray, part)) append(part);
  if (part.clear(); GetColourText(tray.colour, part)) append(part);
  if (part.clear(); GetTypeText(tray.type, part)) append(part);
  tray.text = std::move(text);
  return IsTrayDefined(tray);
}

bool CMenuItems_PaperInDevice::OptionText(const std::string& feature, const std::string& option,
                                          std::u16string& text) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string name;
  if (!dataMgr || !dataMgr->GetOptionDisplayName(feature, option, name) || name.empty() || name == u"unknown")
    return false;
  text = std::move(name);
  return true;
}

bool CMenuItems_PaperInDevice::GetSizeText(const CTrayRecord& tray, std::u16string& text) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (tray.size == kCustomSize) {
    std::vector<std::string> unit;
    const bool inches = dataMgr && dataMgr->GetFeatureKeyword("Units", "DefaultOption", unit) == S_OK &&
                        !unit.empty() && unit.front() == "Inches";
    text = FormatCustomSize(inches, tray.width, tray.length);
    return true;
  }
  std::u16string name;
  if (!OptionText(sizeFeature_, tray.size, name)) return false;
  text = StripBracketedPart(dataMgr, name, kSizeBracketsText);
  return true;
}

bool CMenuItems_PaperInDevice::GetTypeText(const std::string& option, std::u16string& text) {
  if (option.rfind("Custom", 0) == 0 && GetCustomOptionName(GetDataMgr(), option, text)) return true;
  std::u16string name;
  if (!OptionText(typeFeature_, option, name)) return false;
  text = StripBracketedPart(GetDataMgr(), name, kTypeBracketsText);
  return true;
}

bool CMenuItems_PaperInDevice::GetColourText(const std::string& option, std::u16string& text) {
  if (option.rfind("Custom", 0) == 0 && GetCustomOptionName(GetDataMgr(), option, text)) return true;
  return OptionText(colourFeature_, option, text);
}

bool CMenuItems_PaperInDevice::IsTrayDefined(const CTrayRecord& tray) {
  return tray.size != "*Undefined" && tray.colour != "*Undefined" && tray.type != "*Undefined";
}

void CMenuItems_PaperInDevice::BuildItems() {
  std::vector<std::string> sizes, types, colours;
  GetOptionsOfLevel(sizeFeature_, kCstLevelDimout, sizes);
  GetOptionsOfLevel(typeFeature_, kCstLevelDimout, types);
  GetOptionsOfLevel(colourFeature_, kCstLevelDimout, colours);
  for (const auto& tray : trays_) {
    UINT flags = HasListedOption(tray, sizes, types, colours) ? MFS_GRAYED | MFS_DISABLED : 0;
    if (IsTrayCurrent(tray)) flags |= MFS_CHECKED;
    AddMenuItem(kMenuItemMask, MFT_STRING, flags, tray.text);
  }
}

bool CMenuItems_PaperInDevice::IsTrayCurrent(const CTrayRecord& tray) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  auto is = [dataMgr](const std::string& feature, const std::string& option) {
    std::string value;
    return dataMgr->GetValue(feature, value) == S_OK && value == option;
  };
  if (!is(sizeFeature_, tray.size) || !is(typeFeature_, tray.type) || !is(colourFeature_, tray.colour)) return false;
  if (tray.size != kCustomSize) return true;
  LONG width = 0, length = 0;
  return dataMgr->GetCurrentOptionValue(widthFeature_, &width) == S_OK && width == tray.width / 100 &&
         dataMgr->GetCurrentOptionValue(lengthFeature_, &length) == S_OK && length == tray.length / 100;
}

bool CMenuItems_PaperInDevice::OnMenuCommand(UINT commandId) {
  if (!OwnsCommand(commandId)) return false;
  const UINT index = commandId - GetFirstCommandId();
  if (index < trays_.size()) ApplyTray(trays_[index]);
  return true;
}

bool CMenuItems_PaperInDevice::ChangeSilently(const std::string& feature, const std::string& option) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  return dataMgr && dataMgr->ChangeOptionSilently(feature, option, dataMgr->GetCstHandler());
}

bool CMenuItems_PaperInDevice::ApplyTray(const CTrayRecord& tray) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  if (tray.size != kCustomSize)
    return ChangeSilently(sizeFeature_, tray.size) && ChangeSilently(typeFeature_, tray.type) &&
           ChangeSilently(colourFeature_, tray.colour);
  // The custom numbers go back when the size they belong to cannot be chosen, so that a refused
  // tray leaves no half-written paper behind.
  LONG oldWidth = 0, oldLength = 0;
  const bool hadWidth = dataMgr->GetCurrentOptionValue(widthFeature_, &oldWidth) == S_OK;
  const bool hadLength = dataMgr->GetCurrentOptionValue(lengthFeature_, &oldLength) == S_OK;
  auto restore = [&] {
    if (hadWidth) dataMgr->SetCurrentOptionInt(widthFeature_, oldWidth);
    if (hadLength) dataMgr->SetCurrentOptionInt(lengthFeature_, oldLength);
  };
  if (FAILED(dataMgr->SetCurrentOptionInt(widthFeature_, tray.width / 100)) ||
      FAILED(dataMgr->SetCurrentOptionInt(lengthFeature_, tray.length / 100)) ||
      !ChangeSilently(sizeFeature_, tray.size)) {
    restore();
    return false;
  }
  return ChangeSilently(typeFeature_, tray.type) && ChangeSilently(colourFeature_, tray.colour);
}

void RegisterPaperInDeviceMenu() {
  RegisterMenuMaker("CMenuItems_PaperInDevice",
                    [](CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND owner, const std::string& layoutName,
                       UINT firstCommandId) -> std::unique_ptr<CMenuEntry> {
                      return std::make_unique<CMenuItems_PaperInDevice>(context, dataMgr, owner, layoutName,
                                                                        firstCommandId);
                    });
}

}  // namespace Qvpf
