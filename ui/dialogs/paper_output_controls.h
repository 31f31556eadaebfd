// The controls of the Paper/Output and Basic tabs with rules of their own.
//
// - Coil-punch shift: on "QNT" with a finisher ("Finisher" not "None"), feature set "QV" and
//   "CoilPunch" "True", some controls move up by as many dialog units as string 24821 says (a
//   string that is no decimal number moves nothing): the output method and colour lists with their
//   captions, the colour picture and the saved-setting picture, title and buttons.
// - The finishing summary lists, joined by "\r\n": staple (with its position unless mixed sizes are
//   on), hole punch (with its edge, the "2Staple" position), folding ("title: option"), Z-fold of half
//   sheets (with its orientation unless mixed sizes are on) and always the collation. A fax job
//   shows nothing. A feature that cannot be read drops its part.
// - The two summary boxes open their menus only while their select button is enabled.
// - The paper-size menu's "SpecifySize" item shows the custom size in millimetres and opens its
//   dialog instead of being chosen.
// - The link picture polls the device's "BidiLink" on timer 1 (5 s) while "BiDirectionalCommunication"
//   is "On", showing itself only while the device is reachable (1); a click, like the status button,
//   starts the device's utility with " -u".
// - The defaults button leaves no saved setting current on "PCL" and "QNT" (the PostScript sheet
//   keeps its own); "PS" and "PCL" keep the values kept outside the DEVMODE.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "framework/constraints/cst_handler_override.h"
#include "ui/controls/bitmap_ctrl.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/menu_items.h"
#include "ui/controls/static_text.h"
#include "ui/controls/summary_edit_box.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/data/bidi_reg_key.h"

namespace Qvpf {

// The shift's string number is wider than the 16 bits a resource script gives a string id, so
// resource libraries hold the shift under its low 16 bits: string 24821 (352501 - 5 * 65536).
inline constexpr UINT kCoilPunchShiftString = 352501;
inline constexpr UINT kCoilPunchShiftStringId = kCoilPunchShiftString & 0xFFFF;
inline constexpr UINT_PTR kBidiLinkTimer = 1;
inline constexpr UINT kBidiLinkPeriod = 5000;

// The vertical shift in dialog-unit lines; false (no shift) unless the coil-punch finisher applies.
bool GetCoilPunchShift(IDataMgr_UI* dataMgr, int& lines);

class CEditBox_FinishingSummary : public CEditBox_Summary {
 public:
  using CEditBox_Summary::CEditBox_Summary;

  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  std::string GetSummaryMenuName() override;
  // The summary as it stands in the model now.
  std::u16string BuildSummary();

 private:
  std::string Value(const std::string& feature);
  // The variant of the option's display name; empty when it has none.
  std::u16string OptionText(const std::string& feature, const std::string& option);
  std::u16string FeatureText(const std::string& feature);
};

// Empty while the select button named by `buttonLayout` exists on the dialog and is disabled.
std::string SummaryMenuUnlessDisabled(IDataMgr_UI* dataMgr, HWND dialog, const std::string& buttonLayout,
                                      const std::string& menu);

class CButton_SelectPaper : public CButtonSummary {
 public:
  using CButtonSummary::CButtonSummary;

  void SetValue(DWORD value) { value_ = value; }
  DWORD GetValue() const { return value_; }

 private:
  DWORD value_ = 0;
};

class CMenuItems_PaperSize : public CMenuItems {
 public:
  using CMenuItems::CMenuItems;

  std::u16string GetItemText(unsigned index) override;
  bool OnMenuCommand(UINT commandId) override;
};

// The display text as a format of two "%s", width then length; every other '%' stays as it is.
std::u16string FormatCustomSizeText(const std::u16string& format, const std::u16string& width,
                                    const std::u16string& length);

class CMenuAction_SeparatorsCovers : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  UINT GetItemState() override;
};

class CMenuAction_TransparencySeparators : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  UINT GetItemState() override;
};

class CMenuAction_MixedSizeSettings : public CMenuAction {
 public:
  using CMenuAction::CMenuAction;
  UINT GetItemState() override;
};

class CActionBitmap_BidiLink : public CActionBitmap {
 public:
  using CActionBitmap::CActionBitmap;
  ~CActionBitmap_BidiLink() override;

  // With "BiDirectionalCommunication" "On": the registry holder and timer 1; then the base's.
  bool Initialize(CToolTip* toolTip) override;
  // The picture's refresh, then shown and enabled only while the device is reachable; 1.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // WM_TIMER re-reads the link and posts the page refresh (wParam: the control's id).
  LRESULT OnWindowMessage(CMsgInfo* message) override;
  LRESULT OnBitmapClick(CMsgInfo* message) override;

  DWORD LinkState() const { return linkState_; }
  bool HasRegKey() const { return regKey_ != nullptr; }

 private:
  std::unique_ptr<CBidiRegKey> regKey_;
  DWORD linkState_ = 0;
};

// A host name, an IPv4 address or a bracketed IPv6 address, each with an optional ":port" (1 to
// 65535): the only addresses the printer's web page opens at.
bool IsWebHostAddress(std::u16string_view address);

// Bound to "InvokeBidi" it starts the device's utility; bound to any other feature it opens the
// printer's web page, but only at an address the device really gave.
class CButton_PrinterStatus : public CButton {
 public:
  using CButton::CButton;
  // The utility or the web page, then the focus and the button's own command.
  LRESULT OnCommand(CMsgInfo* message) override;
  // The device's utility for the printer with " -u"; false when it cannot be found or started.
  virtual bool RunUtility();
  // The printer's network address as device auto-configuration (mode 2) reads it from the device;
  // false when the device does not answer or gives no address.
  virtual bool ReadWebAddress(std::u16string& address);
  // "http://" + address + "/" through the shell; false for an address that is no host[:port]
  // (IsWebHostAddress) or a refusal.
  virtual bool OpenWebPage(const std::u16string& address);
};

class CButton_DefaultPaperOutput : public CButton {
 public:
  using CButton::CButton;
  int ResetToDefault() override;
};

class CComboBox_OutputMethod : public CComboBox {
 public:
  using CComboBox::CComboBox;
  bool Initialize(CToolTip* toolTip) override;
};

class CComboBox_OutputColor : public CComboBox_OutputMethod {
 public:
  using CComboBox_OutputMethod::CComboBox_OutputMethod;
};

class CBitmapCtrl_OutputColor : public CSelectOptionBitmap {
 public:
  using CSelectOptionBitmap::CSelectOptionBitmap;
  bool Initialize(CToolTip* toolTip) override;
};

class CBitmapCtrl_Favorites : public CBitmapCtrl {
 public:
  using CBitmapCtrl::CBitmapCtrl;
  bool Initialize(CToolTip* toolTip) override;
};

class CStaticText_Favorites : public CStaticTextTitle {
 public:
  using CStaticTextTitle::CStaticTextTitle;
  bool Initialize(CToolTip* toolTip) override;
};

class CButton_OpenSaveSetting : public CButton {
 public:
  using CButton::CButton;
  bool Initialize(CToolTip* toolTip) override;
};

class CButton_OpenEditSetting : public CButton_OpenSaveSetting {
 public:
  using CButton_OpenSaveSetting::CButton_OpenSaveSetting;
};

// The load button dims (level 8) while the printer has no saved setting to load; without a
// printer, or when the rules hide it (level 9), the inner handler's level stands.
class CCstHandler_OpenLoadSetting : public CCstHandler_Override {
 public:
  CCstHandler_OpenLoadSetting(ICstHandler* inner, IDataMgr_UI* dataMgr)
      : CCstHandler_Override(inner), dataMgr_(dataMgr) {}

  int GetFeatureState(const std::string& feature) override;

 private:
  IDataMgr_UI* dataMgr_;
};

class CButton_OpenLoadSetting : public CButton {
 public:
  using CButton::CButton;
  bool Initialize(CToolTip* toolTip) override;

  CCstHandler_OpenLoadSetting* GetLoadHandler() const { return handler_.get(); }

 private:
  std::unique_ptr<CCstHandler_OpenLoadSetting> handler_;
};

// Fills the maker table with the classes above. Called by RegisterDialogClasses.
void RegisterPaperOutputClasses();

}  // namespace Qvpf
