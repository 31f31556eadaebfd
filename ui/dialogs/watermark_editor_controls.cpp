/*
 * Handles the input controls of the watermark editor: the name box, the position buttons, the
 * buttons that open the colour, font and file dialogs, and the reset to defaults. They share no
 * objects with each other but meet in the settings behind the data manager, where each reads its
 * starting value and writes its result. A dialog button's click runs its OpenCommonDialog and then
 * posts an update. Cancelled dialogs leave the settings as they were.
 * RegisterWatermarkEditorClasses makes the controls available by name.
 */
#include "ui/dialogs/watermark_editor_controls.h"

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/constraints/cst_message_creator.h"
#include "framework/constraints/cst_message_numbered.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/system_folders.h"
#include "platform/user/common_dialogs.h"
#include "platform/user/controls.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/controls/file_dialogs.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/dialogs/watermark_controls.h"
#include "ui/dialogs/watermark_list.h"
#include "ui/dialogs/watermark_preview.h"
#include "ui/docevents/minigdi/gdi_info.h"

namespace Qvpf {

namespace {

constexpr UINT kButtonSuffix = 4;
constexpr UINT kBitmapFilesText = 41137;
constexpr UINT kBitmapPattern = 41138;
constexpr UINT kNoFolderText = 41140;
constexpr UINT kDefaultWatermarkText = 21091;
// Used both for the directory buffer and as the longest bitmap path accepted.
constexpr std::size_t kMaxPathUnits = 260;
constexpr DWORD kFontDialogFlags = 0x42043;  // screen and printer fonts, from the LOGFONTW, sizes limited, TrueType
// The font setting is read and written as the raw bytes of this structure, so its size must not
// vary: five 4-byte numbers, eight single bytes and 32 two-byte units of face name give 20 + 8 +
// 64 = 92.
static_assert(sizeof(LOGFONTW) == 92);

// Reads the first value of a keyword as a decimal number. Trailing text is ignored, so "12pt"
// gives 12; a value with no leading number returns false.
bool Keyword(IDataMgr_UI* dataMgr, const char* feature, const char* keyword, long& number) {
  std::vector<std::string> values;
  if (!dataMgr || dataMgr->GetFeatureKeyword(feature, keyword, values) != S_OK || values.empty()) return false;
  char* end = nullptr;
  number = std::strtol(values.front().c_str(), &end, 10);
  return end != values.front().c_str();
}

}  // namespace

// Without a data manager the result is empty, so comparisons with a named value fail and number
// parsing gives 0.
std::string EditorSetting(IDataMgr_UI* dataMgr, const char* feature) {
  std::string value;
  if (dataMgr) dataMgr->GetValue(feature, value);
  return value;
}

std::u16string EditorText(IDataMgr_UI* dataMgr, UINT id) {
  std::u16string text;
  if (dataMgr) dataMgr->GetResourceString(id, text);
  return text;
}

// ---- the name box

LRESULT CEditBox_WmName::OnEditUpdate(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  std::u16string text;
  GetEditText(text);
  // A name of blanks or over the limits stays in the box until the focus leaves it, where it is
  // refused: storing it first would let the settings trim it to no name at all.
  if (info && text != info->GetText() && IsValidText(text)) {
    info->SetText(text);
    // An update is posted only when storing reports success, which spares the dialog a refresh for
    // text that went nowhere.
    if (info->StoreValue() && message) message->PostUpdate();
  }
  // Emptied after every edit, stored or not, so an undo cannot bring back an earlier text.
  if (HWND window = GetCtrlWindow()) SendMessageW(window, EM_EMPTYUNDOBUFFER, 0, 0);
  return 1;
}

LRESULT CEditBox_WmName::OnEditKillFocus(CMsgInfo* message) {
  if (!ShouldCheckOnKillFocus(message)) return 1;
  std::u16string text;
  GetEditText(text);
  if (!haveLastGood_) {
    // The name the editor opened with is the first good one.
    if (CDspInfo* info = GetDspInfo(); info && IsValidText(info->GetText())) lastGood_ = info->GetText();
    // Set even if that first name was not valid, so the opening name is looked at only once.
    haveLastGood_ = true;
  }
  if (IsValidText(text)) {
    lastGood_ = text;
    return 1;
  }
  // The message comes first, while the refused text is still visible; then the last good name
  // returns and the focus goes back to the box.
  ShowInputError();
  SetEditText(lastGood_);
  FocusBack();
  return 1;
}

bool CEditBox_WmName::IsValidText(const std::u16string& text) {
  if (!CEditBox::IsValidText(text)) return false;
  // An empty name passes here and is refused later by the editor's OK. Blanks alone are refused,
  // including the ideographic space U+3000, but " A" is accepted.
  return text.empty() || text.find_first_not_of(u" \t\r\n\u3000") != std::u16string::npos;
}

void CEditBox_WmName::ShowInputError() {
  // Nonzero just while the message is up, which itself takes the focus from the box.
  errorShown_ = 1;
  CCstMessage_96(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow()).ShowWithArgs(GetFeatureName());
  errorShown_ = 0;
}

// ---- the position buttons

LRESULT CRadioButtons_WmPosition::OnCommand(CMsgInfo* message) {
  const auto& buttons = GetButtons();
  CDspInfo* info = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    if (!buttons[i].window || SendMessageW(buttons[i].window, BM_GETCHECK, 0, 0) != BST_CHECKED) continue;
    // Offsets belong to their anchor: another anchor starts from it.
    if (info && dataMgr && i != info->GetCurrentIndex()) {
      dataMgr->SetCurrentOptionInt("wmHorizontal", 0);
      dataMgr->SetCurrentOptionInt("wmVertical", 0);
    }
    break;
  }
  return CRadioButtons::OnCommand(message);
}

// ---- the dialog buttons

LRESULT CButton_OpenCommonDialog::OnCommand(CMsgInfo* message) {
  if (!message || HIWORD(message->WParam()) != BN_CLICKED) return CButton::OnCommand(message);
  OpenCommonDialog();
  // Posted whatever the dialog returned, so a cancelled one causes an update too.
  message->PostUpdate();
  return 1;
}

std::u16string CButton_OpenCommonDialog::GetDisplayText() {
  SetTextID(kButtonSuffix);
  return CCtrlBase::GetDisplayText();
}

bool CButton_OpenStampColor::OpenCommonDialog() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  // The colour is stored as a decimal COLORREF with red in the lowest byte: "255" is pure red. An
  // empty setting gives 0, black.
  const auto colour = static_cast<COLORREF>(std::strtoul(EditorSetting(dataMgr, "wmColor").c_str(), nullptr, 10));
  // ChooseColorW needs an array of exactly 16 custom colours. The first offers the current colour
  // and the others are white; being local, they are not remembered for the next opening.
  COLORREF custom[16];
  for (COLORREF& c : custom) c = 0xFFFFFF;
  custom[0] = colour;
  CHOOSECOLORW choose{};
  choose.lStructSize = sizeof(choose);
  choose.hwndOwner = GetDlgWindow();
  choose.rgbResult = colour;
  choose.lpCustColors = custom;
  choose.Flags = CC_RGBINIT;
  // False for a cancel as well as for an error, and the setting is then not written.
  if (!ChooseColorW(&choose)) return false;
  return dataMgr->SetCurrentOptionInt("wmColor", static_cast<int>(choose.rgbResult)) == S_OK;
}

CButton_OpenStampFont::CButton_OpenStampFont(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                             std::string layoutName, std::string targetLayout)
    : CButton_OpenCommonDialog(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout)),
      screen_(std::make_unique<GDIInfo>()) {}

CButton_OpenStampFont::~CButton_OpenStampFont() = default;

// Turns the stored point sizes into the device units the font dialog expects. A negative height
// asks for character height rather than cell height: 12 points at 96 dpi become -16.
bool CButton_OpenStampFont::LoadLogFont(LOGFONTW& font) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr || dataMgr->GetFeatureData("wmLogfont", &font, sizeof(font)) != S_OK) return false;
  font.lfHeight = -MulDiv(font.lfHeight, screen_->GetDpiY(), 72);
  font.lfWidth = -MulDiv(font.lfWidth, screen_->GetDpiX(), 72);
  return true;
}

// The inverse of LoadLogFont, working on a copy so the caller's font stays in device units. MulDiv
// rounds to the nearest: 10 points at 96 dpi load as -13 and come back as 10.
bool CButton_OpenStampFont::StoreLogFont(const LOGFONTW& font) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  LOGFONTW points = font;
  points.lfHeight = -MulDiv(font.lfHeight, 72, screen_->GetDpiY());
  points.lfWidth = -MulDiv(font.lfWidth, 72, screen_->GetDpiX());
  return dataMgr->SetFeatureData("wmLogfont", &points, sizeof(points)) == S_OK;
}

bool CButton_OpenStampFont::OpenCommonDialog() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  LOGFONTW font{};
  long maximum = 0, minimum = 0;
  // The dialog needs a readable font and both size limits, with the minimum below the maximum;
  // otherwise it does not open.
  if (!LoadLogFont(font) || !Keyword(dataMgr, "wmLogfont", "*MaxValue:", maximum) ||
      !Keyword(dataMgr, "wmLogfont", "*MinValue:", minimum) || minimum >= maximum)
    return false;
  CHOOSEFONTW choose{};
  choose.lStructSize = sizeof(choose);
  choose.hwndOwner = GetDlgWindow();
  // The dialog writes the choice into this same structure, which is then stored.
  choose.lpLogFont = &font;
  choose.Flags = kFontDialogFlags;
  choose.rgbColors = static_cast<COLORREF>(std::strtoul(EditorSetting(dataMgr, "wmColor").c_str(), nullptr, 10));
  choose.nSizeMin = static_cast<INT>(minimum);
  choose.nSizeMax = static_cast<INT>(maximum);
  // Printer fonts are listed from a context: without one the dialog refuses to open at all.
  HDC screen = GetDC(nullptr);
  choose.hDC = screen;
  const BOOL chosen = ChooseFontW(&choose);
  // Released on both outcomes, before the result is looked at.
  if (screen) ReleaseDC(nullptr, screen);
  return chosen && StoreLogFont(font);
}

LRESULT CButton_OpenSelectBitmap::OnCommand(CMsgInfo* message) {
  const LRESULT answer = CButton_OpenCommonDialog::OnCommand(message);
  // The click that closes the file dialog may reach the preview: it must not move the watermark.
  if (message && HIWORD(message->WParam()) == BN_CLICKED) CBitmapCtrl_WatermarkPreview::IgnoreNextMouseEvent(true);
  return answer;
}

bool CButton_OpenSelectBitmap::OpenCommonDialog() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  CCommOpenFileDlg dialog(GetDlgWindow(), dataMgr, 0);
  dialog.AddFilter(EditorText(dataMgr, kBitmapFilesText), EditorText(dataMgr, kBitmapPattern));
  WCHAR current[kMaxPathUnits + 1] = {};
  const DWORD length = GetCurrentDirectoryW(kMaxPathUnits + 1, current);
  // GetCurrentDirectoryW returns 0 on failure and the needed size when the buffer is too small, so
  // both cases fall back to the resource text.
  dialog.SetInitialFolder(length == 0 || length > kMaxPathUnits ? EditorText(dataMgr, kNoFolderText)
                                                                : std::u16string(current, length));
  dialog.SetFlags(kFlags);
  std::u16string folder, file;
  if (!dialog.Show(folder, file)) return false;
  std::u16string path = folder;
  // A root such as "C:\" already ends in a backslash and gets no second one, while "C:\Pics" needs
  // it before the file name.
  if (!path.empty() && path.back() != u'\\') path += u'\\';
  path += file;
  // A path the setting cannot hold whole would name another file: it is refused, not cut.
  if (path.size() > kMaxPathUnits) return false;
  return dataMgr->SetCurrentOptionW("wmBitmap", path) == S_OK;
}

// ---- the defaults

int CButton_DefaultWatermark::ResetToDefault() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  CWaterMarkList* list = GetWaterMarkList(dataMgr);
  if (!dataMgr || !list) return 0;
  std::u16string oldName, keep;
  dataMgr->GetCurrentOptionW("wmOldName", oldName);
  // A predefined watermark being edited goes back to its own values. A new one, or one that is not
  // predefined, gets the general defaults, with the default text serving as its name too.
  if (!list->IsPreDefined(oldName) || EditorSetting(dataMgr, "IsNewWatermark") != "False") {
    list->Load(dataMgr, {});
    keep = EditorText(dataMgr, kDefaultWatermarkText);
    dataMgr->SetCurrentOptionW("wmText", keep);
  } else {
    // Read before Load and written back after it, so the name in the editor survives the reset.
    dataMgr->GetCurrentOptionW("wmName", keep);
    list->Load(dataMgr, oldName);
  }
  dataMgr->SetCurrentOptionW("wmName", keep);
  // The preview goes back to the job's paper and orientation and to its default colour, as the
  // editor opens with them.
  SetWatermarkPreviewDefaults(dataMgr);
  return 1;
}

// ---- registration

namespace {

// Maker for the dialog buttons, whose constructors also take the page layout. The catalogue entry
// is not needed.
template <class T>
std::unique_ptr<CCtrlBase> WithPage(const CtrlCatalogueEntry&, const NamedCtrlArgs& a) {
  return std::make_unique<T>(a.context, a.dataMgr, a.parent, a.layoutName, a.pageLayout);
}

}  // namespace

void RegisterWatermarkEditorClasses() {
  const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CEditBox_WmName", &MakePlain<CEditBox_WmName>},
      {"CRadioButtons_WmPosition", &MakePlain<CRadioButtons_WmPosition, 3>},
      {"CButton_OpenStampColor", &WithPage<CButton_OpenStampColor>},
      {"CButton_OpenStampFont", &WithPage<CButton_OpenStampFont>},
      {"CButton_OpenSelectBitmap", &WithPage<CButton_OpenSelectBitmap>},
      {"CButton_DefaultWatermark", &MakeWithPageLayout<CButton_DefaultWatermark, 0>},
  };
  // Each name is the key under which its maker is registered, so it has to be kept in step with
  // the class by hand.
  for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
}

}  // namespace Qvpf
