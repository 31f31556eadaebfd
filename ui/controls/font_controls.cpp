#include "ui/controls/font_controls.h"

#include <algorithm>
#include <list>
#include <memory>

#include "framework/constraints/cst_message_creator.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/support/text_format.h"
#include "platform/base/utf.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/draw_objects.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/shapes.h"
#include "platform/gdi/text_model.h"
#include "platform/user/combo_box.h"
#include "platform/user/controls.h"
#include "platform/user/list_box.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/format_decimal_value.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/font_substitute.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {

namespace {

constexpr UINT kDefaultHFFontText = 20540;
constexpr UINT kCaptionFaceText = 20555;
// More digits than any 32-bit size: a longer run is refused before it is read.
constexpr std::size_t kMaxDigits = 9;

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

bool ReadDigits(std::u16string_view digits, long long& value) {
  if (digits.empty() || digits.size() > kMaxDigits) return false;
  value = 0;
  for (char16_t c : digits) {
    if (!IsDigit(c)) return false;
    value = value * 10 + (c - u'0');
  }
  return true;
}

// The first value of a number keyword of the feature; false when it has none or it is no number.
bool FirstNumber(IDataMgr_UI* dataMgr, const std::string& feature, const char* keyword, std::int32_t& number) {
  std::vector<std::string> values;
  long long value = 0;
  if (!dataMgr || dataMgr->GetFeatureKeyword(feature, keyword, values) != S_OK || values.empty()) return false;
  const std::string& text = values.front();
  const bool negative = !text.empty() && text[0] == '-';
  if (!ReadDigits(std::u16string(text.begin() + (negative ? 1 : 0), text.end()), value)) return false;
  number = static_cast<std::int32_t>(negative ? -value : value);
  return true;
}

}  // namespace

namespace font_controls {

COLORREF SwatchColour(const std::string& option) {
  static const std::pair<const char*, COLORREF> kSwatches[] = {
      {"Black", RGB(0, 0, 0)},      {"Red", RGB(255, 51, 0)},    {"Orange", RGB(255, 153, 51)},
      {"Yellow", RGB(255, 204, 0)}, {"Green", RGB(99, 137, 101)}, {"Blue", RGB(51, 102, 204)},
      {"Purple", RGB(141, 81, 147)}};
  for (const auto& [name, colour] : kSwatches)
    if (option == name) return colour;
  return RGB(0, 0, 0);
}

UINT PositionStringId(const std::string& position) {
  static const char* const kPositions[] = {"LeftTop", "Top", "RightTop", "LeftBottom", "Bottom", "RightBottom"};
  for (UINT i = 0; i < std::size(kPositions); ++i)
    if (position == kPositions[i]) return 20521 + i;
  return 0;
}

bool ReadTenths(const std::u16string& text, const std::u16string& separator, long long& tenths) {
  const std::u16string& mark = separator.empty() ? u"." : separator;
  const std::size_t at = text.find(mark);
  long long whole = 0, fraction = 0;
  if (at == std::u16string::npos) {
    if (!ReadDigits(text, whole)) return false;
  } else {
    const std::u16string_view rest = std::u16string_view(text).substr(at + mark.size());
    if (rest.size() != 1 || !ReadDigits(std::u16string_view(text).substr(0, at), whole) || !ReadDigits(rest, fraction))
      return false;
  }
  tenths = whole * 10 + fraction;
  return tenths <= INT32_MAX;
}

}  // namespace font_controls

// ---- the size boxes

void CEditComboBox_Size::UpdateText() {
  CEditComboBox::UpdateText();
  CDspInfo* info = GetDspInfo();
  if (HWND box = GetCtrlWindow(); box && info) SendMessageW(box, CB_LIMITTEXT, info->GetMaxLength(), 0);
  hasMinimum_ = FirstNumber(GetDataMgr(), GetFeatureName(), "*MinValue:", minimum_);
  hasMaximum_ = FirstNumber(GetDataMgr(), GetFeatureName(), "*MaxValue:", maximum_);
}

bool CEditComboBox_Size::LengthFits(const std::u16string& text) const {
  CDspInfo* info = GetDspInfo();
  const std::size_t maximum = info && info->GetMaxLength() != 0 ? info->GetMaxLength() : SIZE_MAX;
  const std::size_t minimum = std::min<std::size_t>(info ? info->GetMinLength() : 0, maximum);
  return text.size() >= minimum && text.size() <= maximum;
}

bool CEditComboBox_Size::InRange(long long size, long long scale) const {
  return (!hasMinimum_ || size >= minimum_ * scale) && (!hasMaximum_ || size <= maximum_ * scale);
}

bool CEditComboBox_Size::Accept(long long size) {
  CDspInfo* info = GetDspInfo();
  if (!info) return false;
  const std::u16string stored = StoredText(size);
  info->SetText(stored);
  SetEditText(FormatText(stored));
  return info->StoreValue();
}

void CEditComboBox_Size::Refuse() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (CDspInfo* info = GetDspInfo()) SetEditText(FormatText(info->GetText()));
  CCstMessage_01(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow())
      .ShowWithArgs(StripAccelerator(GetFeatureDisplayName()), qv::Utf8ToUtf16(std::to_string(minimum_)),
                    qv::Utf8ToUtf16(std::to_string(maximum_)));
  if (HWND box = GetCtrlWindow()) SetFocus(box);
}

LRESULT CEditComboBox_Size::OnEditKillFocus(CMsgInfo* message) {
  long long size = 0;
  if (ReadSize(GetEditText(), size)) {
    if (Accept(size) && message) message->PostUpdate();
  } else if (ShouldValidateOnKillFocus(message)) {
    Refuse();
  }
  return 1;
}

bool CEditComboBox_Size::Validate() {
  if (GetDisplayState() != 0) return true;
  long long size = 0;
  if (ReadSize(GetEditText(), size)) {
    Accept(size);
    return true;
  }
  // The message takes the focus: the kill focus it causes must not show it a second time.
  if (refusing_) return false;
  refusing_ = true;
  Refuse();
  refusing_ = false;
  return false;
}

void CEditComboBox_FontSize::UpdateText() {
  CEditComboBox_Size::UpdateText();
  separator_.clear();
  Separator();
}

const std::u16string& CEditComboBox_FontSize::Separator() {
  if (separator_.empty()) {
    if (IDataMgr_UI* dataMgr = GetDataMgr(); !dataMgr || dataMgr->GetCurrentOptionW("DecimalComma", separator_) != S_OK)
      separator_.clear();
    // An empty separator would erase the decimal point from every size shown.
    if (separator_.empty()) separator_ = u".";
  }
  return separator_;
}

std::u16string CEditComboBox_FontSize::FormatText(const std::u16string& text) {
  std::u16string shown = CEditComboBox::FormatText(text);
  const std::u16string& separator = Separator();
  if (separator == u".") return shown;
  for (std::size_t at = shown.find(u'.'); at != std::u16string::npos; at = shown.find(u'.', at + separator.size()))
    shown.replace(at, 1, separator);
  return shown;
}

bool CEditComboBox_FontSize::ReadSize(const std::u16string& text, long long& size) {
  const std::u16string& separator = Separator();
  if (!LengthFits(text)) return false;
  for (char16_t c : text)
    if (!IsDigit(c) && separator.find(c) == std::u16string::npos) return false;
  return font_controls::ReadTenths(text, separator, size) && InRange(size, 10);
}

std::u16string CEditComboBox_FontSize::StoredText(long long size) {
  return FormatDecimalValue(edit_text::TruncateToHalfStep(static_cast<int>(size), 10, 1), 10, 1, u".");
}

bool CEditComboBox_HFFontSize::ReadSize(const std::u16string& text, long long& size) {
  return LengthFits(text) && ReadDigits(text, size) && size <= INT32_MAX && InRange(size, 1);
}

std::u16string CEditComboBox_HFFontSize::StoredText(long long size) { return qv::Utf8ToUtf16(std::to_string(size)); }

// ---- the header/footer font

std::u16string CDspInfo_HFFont::CurrentFontName() {
  std::u16string name;
  if (!dataMgr_ || dataMgr_->GetCurrentOptionW(feature_, name) != S_OK) name.clear();
  if (name.empty() && dataMgr_ && dataMgr_->GetResourceString(kDefaultHFFontText, name) && !name.empty())
    dataMgr_->SetCurrentOptionW(feature_, name);
  return name;
}

bool CDspInfo_HFFont::LoadOptions(std::vector<DspOptionEntry>& options) {
  if (!dataMgr_) return false;
  std::unique_ptr<CFontSubstitute> table(CreateFontSubstitute(dataMgr_, dataMgr_->GetPrinterHandle()));
  std::list<std::u16string> names;
  if (table) {
    table->GetDeviceFontChoices(names);
    // The first choice is the table's "no substitution", not a font.
    if (!names.empty()) names.pop_front();
    table->GetTrueTypeFonts(names);
  }
  for (const std::u16string& name : names) options.push_back({qv::Utf16ToUtf8(name), name, 0});
  CurrentFontName();
  return true;
}

bool CDspInfo_HFFont::LoadValue() {
  const std::u16string name = CurrentFontName();
  unsigned index = 0;
  for (unsigned i = 0; i < options_.size(); ++i)
    if (options_[i].displayName == name) {
      index = i;
      break;
    }
  if (index == current_) return false;
  current_ = index;
  return true;
}

bool CDspInfo_HFFont::SelectIndex(CCstMessageCreator*, unsigned visible) {
  if (options_.empty() || !dataMgr_) return false;
  const unsigned index = VisibleToIndex(visible);
  if (index == current_) return false;
  current_ = index;
  // A plain write: any installed font may be chosen, no rule is asked.
  dataMgr_->SetCurrentOptionW(feature_, options_[index].displayName);
  return true;
}

CComboBox_HFFont::~CComboBox_HFFont() = default;

bool CComboBox_HFFont::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  IDataMgr_UI* dataMgr = GetDataMgr();
  SetDspInfo(std::make_unique<CDspInfo_HFFont>(dataMgr, nullptr));
  if (toolTip) toolTip->AddToolCallback(GetCtrlWindow());
  SetToolTip(toolTip);
  if (!IsFeatureAvailable()) {
    ShowByCurrentState();
    return false;
  }
  return true;
}

void CComboBox_HFFont::GetCurrentOptionText(std::u16string& text) {
  auto* info = dynamic_cast<CDspInfo_HFFont*>(GetDspInfo());
  text = info ? info->CurrentFontName() : std::u16string();
}

// ---- bold and italic

CCheckBox_HFFontBoldItalic::~CCheckBox_HFFontBoldItalic() {
  if (font_) DeleteObject(font_);
}

LRESULT CCheckBox_HFFontBoldItalic::OnPageActivate(CMsgInfo* message) {
  HWND box = GetCtrlWindow();
  if (!font_ && box) {
    HDC dc = GetDC(GetDlgWindow());
    const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(GetDlgWindow(), dc);
    LOGFONTW logFont{};
    logFont.lfHeight = -(dpi * 10 / 72);
    logFont.lfWeight = 700;
    logFont.lfItalic = LayoutFeature() == "HFFontItalic" ? 1 : 0;
    std::u16string face;
    if (IDataMgr_UI* dataMgr = GetDataMgr(); dataMgr && dataMgr->GetResourceString(kCaptionFaceText, face))
      std::char_traits<char16_t>::copy(logFont.lfFaceName, face.c_str(),
                                       std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
    font_ = CreateFontIndirectW(&logFont);
    if (font_) SendMessageW(box, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
  }
  return UpdateFromDspInfo(message);
}

// ---- colour swatches

void CComboBox_HFFontColor::DrawItemIcons(DRAWITEMSTRUCT& item) {
  CDspInfo* info = GetDspInfo();
  unsigned index = 0;
  if (!info || !item.hDC || !OptionIndexOfItem(item, index)) return;
  TEXTMETRICW metrics{};
  if (!GetTextMetricsW(item.hDC, &metrics)) return;
  const int side = metrics.tmHeight;
  const int top = item.rcItem.top + (item.rcItem.bottom - item.rcItem.top - side) / 2;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HBRUSH brush = CreateSolidBrush(font_controls::SwatchColour(info->GetOptionName(index)));
  HGDIOBJ oldPen = SelectObject(item.hDC, pen);
  HGDIOBJ oldBrush = SelectObject(item.hDC, brush);
  Rectangle(item.hDC, item.rcItem.left, top, item.rcItem.left + side, top + side);
  SelectObject(item.hDC, oldBrush);
  SelectObject(item.hDC, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

// ---- printed items

LRESULT CListBox_HFPrintedItems::UpdateFromDspInfo(CMsgInfo* message) {
  const LRESULT answer = CListBox::UpdateFromDspInfo(message);
  // The rows show other settings than the list's own: each one may have changed.
  if (HWND list = GetCtrlWindow()) InvalidateRect(list, nullptr, TRUE);
  return answer;
}

LRESULT CListBox_HFPrintedItems::OnCommand(CMsgInfo* message) {
  if (message && HIWORD(message->WParam()) == LBN_DBLCLK) return OnItemDoubleClick(message) ? 1 : 0;
  return CListBox::OnCommand(message);
}

bool CListBox_HFPrintedItems::OnItemDoubleClick(CMsgInfo* message) {
  CSystemUIInfo* context = GetContext();
  CDspInfo* info = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!context || !context->Permission()) return true;
  if (!info || !dataMgr || info->GetCurrentIndex() >= info->GetCount()) return false;
  const std::string feature = "HF" + info->GetOptionName(info->GetCurrentIndex()) + "ToPrint";
  std::unique_ptr<CDspInfo> toPrint(CreateDspInfo(dataMgr, feature, nullptr));
  if (!toPrint) return false;
  toPrint->Update(feature);
  toPrint->LoadValue();
  if (toPrint->GetState() == 6) return false;
  CCstMessageCreator creator(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow());
  // The entry after the current one, wrapping, that may be chosen (state 0-3).
  const unsigned count = toPrint->GetCount();
  const unsigned current = toPrint->GetCurrentIndex() < count ? toPrint->GetCurrentIndex() : 0;
  unsigned next = current;
  for (unsigned step = 1; step < count && next == current; ++step) {
    const unsigned candidate = (current + step) % count;
    if (toPrint->GetOptionState(candidate) >= 0 && toPrint->GetOptionState(candidate) <= 3) next = candidate;
  }
  if (next == current || !toPrint->SelectIndex(&creator, toPrint->GetVisiblePosition(next))) return false;
  if (message) message->PostUpdate();
  if (HWND list = GetCtrlWindow()) InvalidateRect(list, nullptr, TRUE);
  return true;
}

std::vector<std::u16string> CListBox_HFPrintedItems::RowTexts(unsigned index) {
  std::vector<std::u16string> texts(3);
  CDspInfo* info = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!info || !dataMgr || index >= info->GetCount()) return texts;
  const std::string& item = info->GetOptionName(index);
  texts[0] = info->GetOptionDisplayName(index);
  const std::string toPrint = "HF" + item + "ToPrint";
  std::string printed;
  if (dataMgr->GetValue(toPrint, printed) != S_OK) return texts;
  if (!dataMgr->GetOptionDisplayName(toPrint, printed, texts[1])) texts[1].clear();
  std::string position;
  if (printed == "Off" || dataMgr->GetValue("HF" + item + "Position", position) != S_OK) return texts;
  const UINT id = font_controls::PositionStringId(position);
  if (id && dataMgr->GetResourceString(id, texts[2])) texts[2] = FormatText(texts[2]);
  else texts[2].clear();
  return texts;
}

void CListBox_HFPrintedItems::DrawItemText(DRAWITEMSTRUCT& item) {
  unsigned index = 0;
  if (!OptionIndexOfItem(item, index)) return;
  const std::vector<std::u16string> texts = RowTexts(index);
  const int width = item.rcItem.right - item.rcItem.left;
  const int starts[] = {1, width / 2 + 1, width * 2 / 3 + 1};
  const int ends[] = {width / 2, width * 2 / 3, width};
  const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
  for (std::size_t column = 0; column < texts.size(); ++column) {
    RECT rect = item.rcItem;
    rect.left = item.rcItem.left + starts[column];
    rect.right = item.rcItem.left + ends[column];
    DrawTextW(item.hDC, texts[column].c_str(), static_cast<int>(texts[column].size()), &rect,
              DT_END_ELLIPSIS | DT_SINGLELINE | DT_VCENTER);
  }
  SetBkMode(item.hDC, oldMode);
}

}  // namespace Qvpf
