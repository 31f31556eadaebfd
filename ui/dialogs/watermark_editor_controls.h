// The watermark editor's own controls.
// - CEditBox_WmName: the name box writes every change to "wmName" at once (the preview and the
//   list follow it) and keeps no undo; any character is allowed, but a name of blanks only is not,
//   and on leaving the box such a name, or one outside the length limits, brings message 96 and
//   the last good name back.
// - CRadioButtons_WmPosition: another anchor puts both offsets back to 0.
// - CButton_OpenStampColor / _OpenStampFont / _OpenSelectBitmap: the colour, font and picture
//   dialogs; a cancelled or failed dialog changes nothing. The font dialog shows only while
//   "wmLogfont" has "*MinValue:" below "*MaxValue:" and holds a whole LOGFONTW (92 bytes); sizes
//   are points in the setting and pixels in the dialog, whose printer fonts are listed from the
//   screen context (without a context it would not open). The picture path is refused, not cut, when
//   it would not fit the setting's 260 units. The picture dialog's closing click may land on the
//   preview: the preview ignores the next mouse message.
// - CButton_DefaultWatermark: the editor's defaults, or a predefined watermark's own values while
//   one is edited; the name is kept.
#pragma once

#include <memory>
#include <string>

#include "platform/gdi/gdi_objects.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/radio_buttons.h"
#include "ui/core/ctrlbase/button.h"

namespace Qvpf {

class GDIInfo;

class CEditBox_WmName : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;

  LRESULT OnEditUpdate(CMsgInfo* message) override;
  LRESULT OnEditKillFocus(CMsgInfo* message) override;
  bool IsValidText(const std::u16string& text) override;
  bool CheckCharacters(const std::u16string&) override { return true; }
  void ShowInputError() override;

 private:
  std::u16string lastGood_;
  bool haveLastGood_ = false;
};

class CRadioButtons_WmPosition : public CRadioButtons {
 public:
  using CRadioButtons::CRadioButtons;
  LRESULT OnCommand(CMsgInfo* message) override;
};

// The three buttons that open a common dialog: the caption carries string 4 after the name, and a
// click runs the dialog and refreshes the page.
class CButton_OpenCommonDialog : public CButton {
 public:
  CButton_OpenCommonDialog(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                           std::string targetLayout)
      : CButton(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
  LRESULT OnCommand(CMsgInfo* message) override;
  std::u16string GetDisplayText() override;
  // True when the dialog stored a choice.
  virtual bool OpenCommonDialog() = 0;
};

class CButton_OpenStampColor : public CButton_OpenCommonDialog {
 public:
  using CButton_OpenCommonDialog::CButton_OpenCommonDialog;
  bool OpenCommonDialog() override;
};

class CButton_OpenStampFont : public CButton_OpenCommonDialog {
 public:
  CButton_OpenStampFont(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                        std::string targetLayout);
  ~CButton_OpenStampFont() override;
  bool OpenCommonDialog() override;
  // "wmLogfont" with its sizes in pixels of the screen; false when it is no whole LOGFONTW.
  bool LoadLogFont(LOGFONTW& font);
  // The font with its sizes back in points, written to "wmLogfont".
  bool StoreLogFont(const LOGFONTW& font);

 private:
  std::unique_ptr<GDIInfo> screen_;
};

class CButton_OpenSelectBitmap : public CButton_OpenCommonDialog {
 public:
  static constexpr DWORD kFlags = 0x229804;
  using CButton_OpenCommonDialog::CButton_OpenCommonDialog;
  LRESULT OnCommand(CMsgInfo* message) override;
  bool OpenCommonDialog() override;
};

class CButton_DefaultWatermark : public CButton {
 public:
  using CButton::CButton;
  int ResetToDefault() override;
};

// The editor's reads: a setting's value ("" when it cannot be read) and a string of the resource
// library ("" when it cannot be loaded).
std::string EditorSetting(IDataMgr_UI* dataMgr, const char* feature);
std::u16string EditorText(IDataMgr_UI* dataMgr, UINT id);

// Fills the maker tables with the classes above. Called by RegisterDialogClasses.
void RegisterWatermarkEditorClasses();

}  // namespace Qvpf
