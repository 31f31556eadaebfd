// The watermark editor's opening and OK (CDlgEditWatermark, declared with the other dialogs).
#include <map>
#include <string>
#include <vector>

#include "framework/constraints/cst_message_creator.h"
#include "framework/constraints/cst_message_numbered.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_items.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/dialogs/tab_dialog_classes.h"
#include "ui/dialogs/watermark_controls.h"
#include "ui/dialogs/watermark_editor_controls.h"
#include "ui/dialogs/watermark_list.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace Qvpf {

namespace {

constexpr UINT kNewWatermarkName = 21089;
constexpr UINT kDefaultWatermarkText = 21091;
constexpr int kAnswerOk = 1;
// String ids for message 32 when OnOK could not save the watermark.
constexpr UINT kNotStoredTitle = 4178;
constexpr UINT kNotStoredText = 4179;

// Gives an empty string without a data manager, which OnOK treats like a setting left blank.
std::u16string Wide(IDataMgr_UI* dataMgr, const char* feature) {
  std::u16string value;
  if (dataMgr) dataMgr->GetCurrentOptionW(feature, value);
  return value;
}

// The settings ClearUnusedSettings may change, as the user left them: when the list cannot store the
// watermark the editor stays open on what the user typed, not on the neutral values of another type.
class CClearedSettingsBackup {
 public:
  // The data manager must not be null here; OnOK has tested it before making the backup.
  explicit CClearedSettingsBackup(IDataMgr_UI* dataMgr) : dataMgr_(dataMgr) {
    // Only what was read is put back: an unreadable setting is left as the clearing leaves it.
    for (const char* feature : kOptions)
      if (std::string value; dataMgr_->GetValue(feature, value) == S_OK) options_[feature] = value;
    for (const char* feature : kTexts)
      if (std::u16string text; dataMgr_->GetCurrentOptionW(feature, text) == S_OK) texts_[feature] = text;
    fontRead_ = dataMgr_->GetFeatureData(kWmLogfont, &font_, sizeof(font_)) == S_OK;
  }
  // Can be called only after the constructor has read the values, and writes back exactly those it
  // managed to read.
  void Restore() {
    for (const auto& [feature, value] : options_) dataMgr_->SetValue(feature, value);
    for (const auto& [feature, text] : texts_) SetTextValue(dataMgr_, feature, text);
    if (fontRead_) dataMgr_->SetFeatureData(kWmLogfont, &font_, sizeof(font_));
  }

 private:
  // These two lists and the font must cover every setting that ClearUnusedSettings writes. One
  // added there but not here would keep its neutral value after a failed save.
  static constexpr const char* kOptions[] = {kWmScale, kWmTimeFormat, kWmBorder, kWmAngle, kWmColor};
  static constexpr const char* kTexts[] = {kWmText, kWmBitmap};

  IDataMgr_UI* dataMgr_;
  std::map<std::string, std::string> options_;
  std::map<std::string, std::u16string> texts_;
  // Kept apart from the maps because it is read and written as raw bytes, not as text.
  LOGFONTW font_{};
  bool fontRead_ = false;
};

}  // namespace

LRESULT CDlgEditWatermark::OnInitDialog(CMsgInfo* message) {
  if (dataMgr_ && EditorSetting(dataMgr_, "IsNewWatermark") == "True") {
    // Loading the empty name resets the settings, so it has to come before the default text and
    // name are written, or it would undo them.
    if (list_) list_->Load(dataMgr_, {});
    dataMgr_->SetCurrentOptionW("wmText", EditorText(dataMgr_, kDefaultWatermarkText));
    dataMgr_->SetCurrentOptionW("wmName", EditorText(dataMgr_, kNewWatermarkName));
  }
  SetWatermarkPreviewDefaults(dataMgr_);
  // The base handler runs last, when the settings the dialog opens with are complete.
  return CDspDlg::OnInitDialog(message);
}

// Checks everything before changing anything: each refusal returns with the dialog open and the
// settings untouched. Only the path that reaches EndDialog closes it.
LRESULT CDlgEditWatermark::OnOK(CMsgInfo*) {
  if (!dataMgr_ || !list_ || !Validate()) return 0;
  const std::u16string name = Wide(dataMgr_, "wmName");
  const std::u16string library = StringResourceLibrary(dataMgr_);
  auto focus = [this](int item) {
    if (HWND control = GetDlgItem(window_, item)) SetFocus(control);
  };
  // A watermark needs a name to be stored under.
  if (name.empty()) {
    CCstMessage_96(dataMgr_, library, window_).ShowWithArgs("wmName");
    focus(kNameItem);
    return 0;
  }
  if (list_->IsPreDefined(name)) {
    CCstMessage_81(dataMgr_, library, window_).Show();
    return 0;
  }
  // Anything but "False" counts as new, including a setting that could not be read.
  const bool isNew = EditorSetting(dataMgr_, "IsNewWatermark") != "False";
  const bool full = list_->GetCount() >= list_->GetCapacity(dataMgr_);
  const bool stored = list_->IsUserDefined(name);
  // A full list still takes changes to a watermark it already holds. With "Draft" stored, saving
  // "Draft" again passes, while renaming it to "Draft2" would need another place and gets message
  // 29.
  if (full && (isNew || (!name.empty() && !stored))) {
    CCstMessage_29(dataMgr_, library, window_, "Watermark", list_->GetUserCapacity(dataMgr_)).Show();
    // For an edited watermark another name can help, namely one already stored; for a new one no
    // name does.
    if (!isNew) focus(kNameItem);
    return 0;
  }
  // Asks before overwriting another entry. Editing "A" and saving it as "A" is the normal case and
  // raises no question; a new "A", or "B" renamed to "A", does.
  if (stored && (isNew || name != Wide(dataMgr_, "wmOldName"))) {
    if (CCstMessage_30(dataMgr_, library, window_, "Watermark", name).Show() != kAnswerOk) {
      focus(kNameItem);
      return 0;
    }
  }
  const std::string type = EditorSetting(dataMgr_, "wmType");
  if (type == "Bitmap" && Wide(dataMgr_, "wmBitmap").empty()) {
    CCstMessage_80(dataMgr_, library, window_).Show();
    focus(kPictureButton);
    return 0;
  }
  // The backup must be taken before the clearing, which overwrites what the user typed.
  CClearedSettingsBackup typed(dataMgr_);
  ClearUnusedSettings(type);
  // A watermark that could not be stored is not reported as stored: the user is told, and the editor
  // stays open with the values as they were typed.
  if (FAILED(list_->Save(dataMgr_, name))) {
    typed.Restore();
    CCstMessage_32(dataMgr_, library, window_).ShowWithArgs(kNotStoredTitle, kNotStoredText);
    focus(kNameItem);
    return 0;
  }
  CCstMessageCreator creator(dataMgr_, library, window_);
  // Done only after a successful save, so a failed one leaves the "Watermark" option as it was.
  dataMgr_->ChangeOption("Watermark", "None", dataMgr_->GetCstHandler(), &creator);
  // Applies to bitmaps alone; text and time stamp watermarks keep "Transparency".
  if (EditorSetting(dataMgr_, "PDLKind") == "PS" && EditorSetting(dataMgr_, "WatermarkOptions") == "Transparency" &&
      type == "Bitmap")
    dataMgr_->SetValue("WatermarkOptions", "Background");
  dataMgr_->SetValue("IsOpenWatermarkDialog", "False");
  SetWatermarkPreviewDefaults(dataMgr_);
  EndDialog(window_, IDOK);
  return 0;
}

// Sets what the given type does not use to neutral values, so that nothing left over from another
// type is stored with the watermark.
void CDlgEditWatermark::ClearUnusedSettings(const std::string& type) {
  if (type == "Text") {
    SetTextValue(dataMgr_, "wmBitmap", u"");
    dataMgr_->SetCurrentOptionInt("wmScale", 100);
    dataMgr_->SetValue("wmTimeFormat", "DateAndTime");
    return;
  }
  // From here on the type is not "Text", so the typed text is replaced by the default one.
  dataMgr_->SetCurrentOptionW("wmText", EditorText(dataMgr_, kDefaultWatermarkText));
  if (type == "TimeStamp") {
    SetTextValue(dataMgr_, "wmBitmap", u"");
    dataMgr_->SetCurrentOptionInt("wmScale", 100);
    return;
  }
  // Reached for "Bitmap" and for any type not named above. Border, angle, time format, colour and
  // font are neutralised, while the picture and its scale stay.
  dataMgr_->SetValue("wmBorder", "Off");
  dataMgr_->SetCurrentOptionInt("wmAngle", 0);
  dataMgr_->SetValue("wmTimeFormat", "DateAndTime");
  dataMgr_->SetCurrentOptionInt("wmColor", 0);
  std::vector<std::string> defaults;
  // Without a default the font is left as it is.
  if (dataMgr_->GetFeatureKeyword("wmLogfont", "DefaultOption", defaults) == S_OK && !defaults.empty())
    dataMgr_->SetValue("wmLogfont", defaults.front());
}

}  // namespace Qvpf
