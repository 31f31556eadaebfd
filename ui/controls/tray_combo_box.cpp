#include "ui/controls/tray_combo_box.h"

#include <algorithm>
#include <cmath>

#include "framework/constraints/cst_handler_interface.h"
#include "framework/constraints/cst_info.h"
#include "framework/description/model/device_job_helpers.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/icons.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/resources.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog_items.h"
#include "platform/user/menu.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/controls/tray_texts.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

// The 14-pixel gap before the tray's icon, given in 96-dpi pixels like every size of the sheet.
int IconGap(HDC dc) {
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  return 14 * (dpi > 0 ? dpi : 96) / 96;
}

constexpr char kSequenceMacro[] = "@CM_InputBin_ADCSequence";
constexpr UINT kFeedIconA = 22720;
constexpr UINT kFeedIconB = 22721;
constexpr WORD kGroupIconType = 14;
constexpr int kUnlimitedTipWidth = 0x7FFFFFFF;
constexpr int kHiddenState = 7;
// DT_WORD_ELLIPSIS, which the text stand-in does not name.
constexpr UINT kWordEllipsis = 0x00040000;

}  // namespace

CComboBox_InputBinAndPaperInfo::~CComboBox_InputBinAndPaperInfo() = default;

std::string CComboBox_InputBinAndPaperInfo::Value(const char* feature) {
  std::string value;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || dataMgr->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

bool CComboBox_InputBinAndPaperInfo::IsExtensionOn() { return IsSettingOn("pfsst_UseComboBoxExtension"); }

bool CComboBox_InputBinAndPaperInfo::Initialize(CToolTip*) {
  if (HasDspInfo()) return true;
  if (!CCtrlBase::Initialize(nullptr)) return false;
  SetToolTip(&toolTip_);
  LoadValidTrays();
  return true;
}

void CComboBox_InputBinAndPaperInfo::SetToolTip(CToolTip*) {
  if (HWND box = GetCtrlWindow(); box && !toolTip_.Window()) toolTip_.Create(box, kUnlimitedTipWidth);
  CComboBox::SetToolTip(&toolTip_);
}

std::vector<std::string> CComboBox_InputBinAndPaperInfo::HiddenBins() {
  std::vector<std::string> hidden;
  IDataMgr_UI* dataMgr = GetDataMgr();
  ICstHandler* handler = dataMgr ? dataMgr->GetCstHandler() : nullptr;
  if (!handler) return hidden;
  CCstOptionsInfo info;
  handler->GetOptionsInfo(0, 0, "InputBin", info);
  for (const CstOptionState& state : info.GetEntries())
    if (state.level == kCstLevelHide) hidden.push_back(state.option);
  return hidden;
}

void CComboBox_InputBinAndPaperInfo::LoadValidTrays() {
  validTrays_.clear();
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return;
  std::vector<std::string> sequence;
  if (dataMgr->EvaluateMacro(kSequenceMacro, "InputBin", sequence) != S_OK) sequence.clear();
  const std::vector<std::string> hidden = HiddenBins();
  std::string value;
  for (const auto& tray : sequence)
    if (!tray.empty() && std::find(hidden.begin(), hidden.end(), tray) == hidden.end()) value += tray + "#";
  dataMgr->SetValue("ValidTray", value);
  std::string stored;
  if (dataMgr->GetValue("ValidTray", stored) != S_OK) return;
  std::size_t start = 0;
  while (start <= stored.size()) {
    const std::size_t end = std::min(stored.find('#', start), stored.size());
    if (end > start) validTrays_.push_back(stored.substr(start, end - start));
    start = end + 1;
  }
}

int CComboBox_InputBinAndPaperInfo::TrayNumberOf(unsigned listPosition) {
  CDspInfo* info = GetDspInfo();
  if (!info || listPosition >= info->CountVisible()) return 0;
  const std::string& name = info->GetOptionName(info->VisibleToIndex(listPosition));
  int bypass = 0;
  int counted = 0;
  for (unsigned i = 0; i < info->GetCount() && bypass == 0; ++i) {
    const std::string& option = info->GetOptionName(i);
    if (info->GetOptionState(i) == kHiddenState || IsAutoBin(option)) continue;
    ++counted;
    if (option == "Bypass") bypass = counted;
  }
  const auto found = std::find(validTrays_.begin(), validTrays_.end(), name);
  if (found == validTrays_.end()) return 0;
  const int position = static_cast<int>(found - validTrays_.begin()) + 1;
  return position + (bypass != 0 && position >= bypass ? 1 : 0);
}

bool CComboBox_InputBinAndPaperInfo::TypeText(const std::string& typeFeature, std::u16string& text) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::string type;
  if (!dataMgr || dataMgr->GetValue(typeFeature, type) != S_OK) return false;
  if (type == "OHP" && Value("PDLKind") == "QNT") {
    std::u16string name;
    if (!dataMgr->GetFeatureDisplayName("OHPPaperTypeDisplayName", name) || name.empty()) return false;
    text = std::move(name);
    return true;
  }
  return GetTrayPaperTypeText(dataMgr, typeFeature, text);
}

bool CComboBox_InputBinAndPaperInfo::BypassTypeText(std::u16string& text) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::string pdl;
  if (!dataMgr || dataMgr->GetValue("PDLKind", pdl) != S_OK) return false;
  std::string feature = "BypassPaperType";
  if (GetLayoutName() == "CMB_D009_OHPPaperTray" && pdl == "PS") {
    std::string bin;
    if (dataMgr->GetValue("InputBin", bin) != S_OK) return false;
    feature = bin == "Bypass" ? "PaperType" : "OHPPaperType";
  }
  std::string type;
  std::u16string name;
  if (dataMgr->GetValue(feature, type) != S_OK) return false;
  if (type == "OHP" && pdl == "QNT") {
    if (!dataMgr->GetFeatureDisplayName("OHPPaperTypeDisplayName", name)) return false;
  } else if (!GetCurrentOptionDisplayName(dataMgr, feature, name)) {
    return false;
  }
  text = StripBracketedPart(dataMgr, name, kTypeBracketsText);
  return !text.empty();
}

void CComboBox_InputBinAndPaperInfo::BuildTrayColumns() {
  trays_.clear();
  int widest[4] = {};
  CDspInfo* info = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (info && dataMgr) {
    for (unsigned position = 0; position < info->CountVisible(); ++position) {
      const unsigned index = info->VisibleToIndex(position);
      const std::string& option = info->GetOptionName(index);
      widest[0] = std::max(widest[0], MeasureText(FormatText(info->GetOptionDisplayName(index))));
      auto tray = std::make_unique<CTrayInfo>();
      if (option == "Auto") {
        if (!autoEntry_) continue;
        if (Value("PaperType") != "None") TypeText("PaperType", tray->type);
        GetCurrentOptionDisplayName(dataMgr, "PaperColor", tray->colour);
      } else if (option == "Bypass") {
        BypassTypeText(tray->type);
      } else if (option != "Interposer") {
        const int number = TrayNumberOf(position);
        if (number == 0) continue;
        const std::string n = std::to_string(MapTrayNumberForComposition(dataMgr, number));
        std::u16string direction;
        if (GetPaperSizeText(dataMgr, "PaperSize_Tray" + n, tray->size, true) &&
            GetTrayPaperDirectionText(dataMgr, "PaperDirection_Tray" + n, direction))
          tray->size += u" " + direction;
        TypeText("PaperType_Tray" + n, tray->type);
        GetTrayPaperColorText(dataMgr, "PaperColor_Tray" + n, tray->colour);
      }
      widest[1] = std::max(widest[1], MeasureText(tray->size));
      widest[2] = std::max(widest[2], MeasureText(tray->type));
      widest[3] = std::max(widest[3], MeasureText(tray->colour));
      trays_[option] = std::move(tray);
    }
  }
  RECT gap{0, 0, 8, 0};
  if (!GetDlgWindow() || !MapDialogRect(GetDlgWindow(), &gap)) gap.right = 0;
  totalWidth_ = 0;
  for (int i = 0; i < 4; ++i) {
    columns_[i] = gap.right + widest[i];
    totalWidth_ += columns_[i];
  }
  HWND box = GetCtrlWindow();
  HDC dc = box ? GetDC(box) : nullptr;
  totalWidth_ += IconGap(dc) + GetSystemMetrics(SM_CXSMICON) + 4;
  if (dc) ReleaseDC(box, dc);
}

const CTrayInfo* CComboBox_InputBinAndPaperInfo::TrayInfo(const std::string& option) const {
  auto it = trays_.find(option);
  return it == trays_.end() ? nullptr : it->second.get();
}

void CComboBox_InputBinAndPaperInfo::ComputeDroppedWidth(int) {
  if (!IsExtensionOn()) return;
  HWND box = GetCtrlWindow();
  COMBOBOXINFO info{};
  info.cbSize = sizeof(info);
  if (!box || !GetComboBoxInfo(box, &info)) return;
  const int width = info.rcButton.right - info.rcItem.left;
  if (width < totalWidth_) SetDroppedWidth(totalWidth_, true);
  else SetDroppedWidth(width, false);
}

void CComboBox_InputBinAndPaperInfo::Refresh(UINT flags, bool valueChanged) {
  CComboBox::Refresh(flags, valueChanged);
  BuildTrayColumns();
  ComputeDroppedWidth(0);
  UpdateToolTip();
}

LRESULT CComboBox_InputBinAndPaperInfo::UpdateFromDspInfo(CMsgInfo* message) {
  const LRESULT result = CCtrlBase::UpdateFromDspInfo(message);
  if (HWND box = GetCtrlWindow()) {
    InvalidateRect(box, nullptr, TRUE);
    UpdateWindow(box);
  }
  return result;
}

UINT CComboBox_InputBinAndPaperInfo::FeedIconId(const std::string& direction, const std::string& feed) {
  if (direction == "LEF") return feed == "FB" ? kFeedIconA : kFeedIconB;
  if (direction == "SEF") return feed == "FB" ? kFeedIconB : kFeedIconA;
  return 0;
}

void CComboBox_InputBinAndPaperInfo::DrawItemIcons(DRAWITEMSTRUCT& item) {
  DRAWITEMSTRUCT state = item;
  DrawStateIcon(state);
  unsigned index = 0;
  IDataMgr_UI* dataMgr = GetDataMgr();
  CDspInfo* info = GetDspInfo();
  if (!dataMgr || !info || !OptionIndexOfItem(item, index)) return;
  const int number = TrayNumberOf(info->GetVisiblePosition(index));
  if (number == 0) return;
  const std::string n = std::to_string(MapTrayNumberForComposition(dataMgr, number));
  std::string direction;
  if (dataMgr->GetValue("PaperDirection_Tray" + n, direction) != S_OK) return;
  const UINT id = FeedIconId(direction, Value("pfsst_FeedDirection"));
  std::u16string library;
  if (id == 0 || FAILED(dataMgr->GetResourceDllName(u"Layout", library))) return;
  HMODULE module = dataMgr->LoadResourceDll(library, id, MAKEINTRESOURCEW(kGroupIconType));
  auto icon = module ? static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, 0, 0, LR_SHARED))
                     : nullptr;
  if (!icon) return;
  int x = 0;
  if (IsExtensionOn()) {
    x = GetSystemMetrics(SM_CXSMICON) + columns_[0] + 4;
  } else {
    RECT units{71, 0, 0, 0};
    if (GetDlgWindow()) MapDialogRect(GetDlgWindow(), &units);
    x = units.left;
  }
  DrawIconEx(item.hDC, item.rcItem.left + x, item.rcItem.top, icon, 0, 0, 0, nullptr, DI_NORMAL);
  DestroyIcon(icon);
}

void CComboBox_InputBinAndPaperInfo::DrawItemText(DRAWITEMSTRUCT& item) {
  CComboBox::DrawItemText(item);
  unsigned index = 0;
  CDspInfo* info = GetDspInfo();
  if (!info || !OptionIndexOfItem(item, index)) return;
  const std::string& option = info->GetOptionName(index);
  const CTrayInfo* tray = TrayInfo(option);
  if (!tray) return;
  const int left = item.rcItem.left;
  const int right = item.rcItem.right;
  int size[2], type[2], colour[2];
  if (IsExtensionOn()) {
    size[0] = left + IconGap(item.hDC) + GetSystemMetrics(SM_CXSMICON) + columns_[0] + 4;
    size[1] = type[0] = size[0] + columns_[1];
    type[1] = colour[0] = type[0] + columns_[2];
    colour[1] = left + totalWidth_;
  } else {
    RECT units{71, 0, 123, 0};
    RECT more{164, 0, 0, 0};
    if (GetDlgWindow()) {
      MapDialogRect(GetDlgWindow(), &units);
      MapDialogRect(GetDlgWindow(), &more);
    }
    size[0] = left + units.left + IconGap(item.hDC);
    size[1] = type[0] = left + units.right;
    type[1] = colour[0] = left + more.left;
    colour[1] = right;
    if (tray->colour.empty()) type[1] = right;
  }
  const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
  auto draw = [&](const std::u16string& text, int from, int to) {
    if (text.empty() || to <= from) return;
    RECT rect{from, item.rcItem.top, to, item.rcItem.bottom};
    DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect,
              kWordEllipsis | DT_SINGLELINE | DT_VCENTER);
  };
  if (option == "Bypass") {
    draw(tray->type, type[0], right);
  } else {
    draw(tray->size, size[0], size[1]);
    draw(tray->type, type[0], type[1]);
    draw(tray->colour, colour[0], colour[1]);
  }
  SetBkMode(item.hDC, oldMode);
}

std::u16string CComboBox_InputBinAndPaperInfo::PadToColumn(const std::u16string& text, int textWidth, int column,
                                                           int spaceWidth) {
  // A space of no width or a text wider than its column would ask for no, or for negative, padding.
  if (spaceWidth <= 0 || textWidth >= column) return text;
  const auto spaces = static_cast<std::size_t>(std::lround(static_cast<double>(column - textWidth) / spaceWidth));
  return text + std::u16string(spaces, u' ');
}

void CComboBox_InputBinAndPaperInfo::GetCurrentOptionText(std::u16string& text) {
  CDspInfo* info = GetDspInfo();
  text.clear();
  if (!info || info->GetCount() == 0) return;
  const unsigned index = info->GetCurrentIndex();
  const std::u16string name = info->GetOptionDisplayName(index);
  const CTrayInfo* tray = TrayInfo(info->GetOptionName(index));
  if (!tray) {
    text = name;
    return;
  }
  const int space = MeasureText(u" ");
  text = PadToColumn(name, MeasureText(name), columns_[0], space) +
         PadToColumn(tray->size, MeasureText(tray->size), columns_[1], space) +
         PadToColumn(tray->type, MeasureText(tray->type), columns_[2], space) +
         PadToColumn(tray->colour, MeasureText(tray->colour), columns_[3], space);
}

}  // namespace Qvpf
