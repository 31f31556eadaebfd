// The edit-box family, suffix string 3: a dialog edit item bound to a text or number feature.
//
// The change contract: the display info holds the value under edit; the model is written (the display
// info's plain write, no rules) only when the box loses the focus, the page validates or an up-down
// step is taken. After an accepted input the page refresh (WM_APP+1) is posted once: by the plain text
// box and the whole-number spin box's step only when the write changed the model, by the other boxes
// always, and never by Validate. A refused input sets "IsDeltaPosActive" "False" (the page then lets
// the next up-down notification only re-arm it), shows the family's message and restores the text.
//
// - CEditBox: free text. Every EN_UPDATE copies the window text into the display info; on focus loss
//   a text outside the length limits undoes the last edit. The edit window is taken over
//   (ControlSubclassProc) on the first refresh, so that hot keys reach CHotKeyEvent.
// - CEditBoxSBCS / CEditBoxMBCS: the device's character rules (CCheckStringCode), single-byte only or
//   double-byte allowed; a refused text brings message 54 / 24 and the last accepted text back.
// - CEditBox_Value: a whole number within the feature's limits (model = shown x scale); message 1.
// - CEditBox_Decimal: a fixed-point number with the user's decimal separator ("DecimalComma", "." when
//   empty), optionally shown in the unit "Units" selects while the model keeps tenths of a millimetre.
// - CSpinEditBox / CSpinEditBox_Decimal: the number boxes with their up-down control, the layout
//   item's "SubResource".
//
// Length limits: a "*MaxLength:" of 0 (or unreadable) sets no upper limit, and a minimum above the
// maximum counts as the maximum, so that some text always passes. Typed numbers that do not fit in
// 32 bits are refused; the arithmetic on them is done in 64 bits.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "ui/core/ctrlbase/ctrl_base.h"
#include "ui/core/ctrlbase/sub_class.h"

namespace Qvpf {

class CCheckStringCode;

class CEditBox : public CCtrlBase, public CSubclassedControl {
 public:
  CEditBox(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);
  // Gives the edit window its procedure back.
  ~CEditBox() override;

  // Sets the page-left flag; 1.
  LRESULT OnPageDeactivate(CMsgInfo* message) override;
  // Clears the page-left flag, then refreshes.
  LRESULT OnPageActivate(CMsgInfo* message) override;
  // The base refresh, then the edit window taken over.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // EN_KILLFOCUS and EN_UPDATE; others 0.
  LRESULT OnCommand(CMsgInfo* message) override;
  // The caption, EM_LIMITTEXT with the maximum length, new input rules for the feature.
  void UpdateText() override;
  // The window text from the display info, then the show state.
  void UpdateState() override;
  // Every message of the taken-over window.
  LRESULT WindowProc(CMsgInfo* message) override { return OnSubclassMessage(message); }

  virtual LRESULT OnEditUpdate(CMsgInfo* message);
  virtual LRESULT OnEditKillFocus(CMsgInfo* message);
  // CheckCharacters and minimum <= length <= maximum (UTF-16 units).
  virtual bool IsValidText(const std::u16string& text);
  virtual bool CheckCharacters(const std::u16string&) { return true; }
  // The item's text, at most 1023 characters (the rest is cut).
  virtual void GetEditText(std::u16string& text);
  // The item's text, the caret after its last character.
  virtual void SetEditText(const std::u16string& text);
  // True when the text is not a valid number; number boxes also normalise it in place.
  virtual bool IsInvalidNumber(std::u16string&) { return false; }
  virtual void ShowInputError() {}
  // Whether a focus loss is to be checked: see edit_box.cpp.
  virtual bool ShouldCheckOnKillFocus(CMsgInfo* message);
  // A hot key (CHotKeyEvent) answers 0; other messages go to the previous procedure (E_FAIL without).
  virtual LRESULT OnSubclassMessage(CMsgInfo* message);
  virtual void SubclassWindow();
  // The focus went to a Cancel-like button (items 2, 3110, 3033 while "IsDefultCancelBtnDown" is
  // "True": the button is posted WM_APP+3 with this box's id) or to the sheet's Cancel.
  virtual bool IsCancelFocus();

  // The input rules, made by UpdateText; null before.
  CCheckStringCode* GetInputRules() const { return rules_.get(); }
  bool IsErrorShown() const { return errorShown_ != 0; }
  bool IsPageLeft() const { return pageLeft_ != 0; }
  WNDPROC GetPreviousWindowProc() const { return previousProc_; }

 protected:
  // "IsDeltaPosActive" "False".
  void DisarmDeltaPos();
  // The display info's length limits as the checks use them (see the file comment).
  void GetLengthLimits(std::size_t& minimum, std::size_t& maximum) const;
  // The input rules, made when missing.
  CCheckStringCode& InputRules();
  // The focus back to the edit item.
  void FocusBack();
  // The character-rule boxes' operations over their last accepted text.
  LRESULT ActivateWithRules(CMsgInfo* message, std::u16string& lastAccepted);
  LRESULT KillFocusWithRules(CMsgInfo* message, std::u16string& lastAccepted);
  bool ValidateWithRules(std::u16string& lastAccepted);

  BYTE errorShown_ = 0;
  BYTE pageLeft_ = 0;

 private:
  std::unique_ptr<CCheckStringCode> rules_;
  WNDPROC previousProc_ = nullptr;
};

// Text under the device's character rules, single-byte only; the last accepted text comes back
// after a refusal.
class CEditBoxSBCS : public CEditBox {
 public:
  using CEditBox::CEditBox;
  // Frees the last accepted text before the edit box's destructor runs.
  ~CEditBoxSBCS() override = default;

  // True in a display state other than 0 or with a valid text (then written); else the message, the
  // last accepted text back and false.
  bool Validate() override { return ValidateWithRules(lastAccepted_); }
  // The activation, then the last accepted text from the model.
  LRESULT OnPageActivate(CMsgInfo* message) override { return ActivateWithRules(message, lastAccepted_); }
  LRESULT OnEditKillFocus(CMsgInfo* message) override { return KillFocusWithRules(message, lastAccepted_); }
  bool CheckCharacters(const std::u16string& text) override;
  // Message 54.
  void ShowInputError() override;

  const std::u16string& GetLastAcceptedText() const { return lastAccepted_; }

 private:
  std::u16string lastAccepted_;
};

// The same with double-byte characters allowed.
class CEditBoxMBCS : public CEditBox {
 public:
  using CEditBox::CEditBox;
  ~CEditBoxMBCS() override = default;

  bool Validate() override { return ValidateWithRules(lastAccepted_); }
  LRESULT OnPageActivate(CMsgInfo* message) override { return ActivateWithRules(message, lastAccepted_); }
  LRESULT OnEditKillFocus(CMsgInfo* message) override { return KillFocusWithRules(message, lastAccepted_); }
  bool CheckCharacters(const std::u16string& text) override;
  // Message 24.
  void ShowInputError() override;
  // The display info's text in the device code page, cut to the maximum length in bytes (never
  // inside a double-byte character).
  virtual void ToDeviceText(std::string& text);

  const std::u16string& GetLastAcceptedText() const { return lastAccepted_; }

 private:
  std::u16string lastAccepted_;
};

// A whole number shown as the model's number divided by the scale (1 unless set).
class CEditBox_Value : public CEditBox {
 public:
  using CEditBox::CEditBox;

  bool Validate() override;
  // The model's number shown again; the page-left flag set; 1.
  LRESULT OnPageDeactivate(CMsgInfo* message) override;
  // The caption (GetDisplayText) and EM_LIMITTEXT with the longer limit text.
  void UpdateText() override;
  void UpdateState() override;
  // Always UpdateText, then UpdateState.
  void Refresh(UINT flags, bool valueChanged) override;
  LRESULT OnEditUpdate(CMsgInfo*) override { return 0; }
  LRESULT OnEditKillFocus(CMsgInfo* message) override;
  // Empty, other than digits after an optional "-", "-" alone, "-0", a number outside 32 bits or
  // outside the limits: invalid. A valid text becomes "%d" of its number.
  bool IsInvalidNumber(std::u16string& text) override;
  // Message 1: caption, minimum and maximum.
  void ShowInputError() override;

  // Value x scale and value / scale, worked out in 64 bits and held within 32.
  virtual int ToModel(int value);
  virtual int FromModel(int value);
  virtual void ShowNumber(int value);
  virtual void SetScale(int scale) { scale_ = scale; }
  virtual int GetScale() const { return scale_; }
  virtual void GetRange(int& maximum, int& minimum);
  virtual void FormatNumber(int value, std::u16string& text);
  virtual int GetMinValue() const;
  virtual int GetMaxValue() const;

 protected:
  // The model number of the text IsInvalidNumber last accepted.
  virtual int AcceptedModelValue();
  // The model's number back in the box after a refusal.
  virtual void RestoreModelNumber();
  // The focus loss of the number boxes; `showAgain` shows the accepted number in the box's own form.
  LRESULT KillFocusWithNumber(CMsgInfo* message, bool showAgain);
  // The range's ends as FormatNumber writes them.
  void FormatRange(std::u16string& low, std::u16string& high);
  // The caption of message 1: the display name's variant without accelerators, cut at its first "%s",
  // trailing blanks trimmed.
  std::u16string MessageCaption();

  // The shown number of the text IsInvalidNumber last accepted.
  int parsed_ = 0;

 private:
  int scale_ = 1;
};

// A fixed-point number: `decimals` digits after the separator and the model `divisor` times the
// shown number; with `unitAware` it follows "Units" ("Inches" one more digit, "Point" one less).
class CEditBox_Decimal : public CEditBox_Value {
 public:
  CEditBox_Decimal(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName, int decimals,
                   int divisor, bool unitAware);
  ~CEditBox_Decimal() override = default;

  void UpdateState() override;
  // The caption; its "%s" replaced by the range text (see edit_box.cpp).
  std::u16string GetDisplayText() override;
  LRESULT OnEditKillFocus(CMsgInfo* message) override;
  bool IsInvalidNumber(std::u16string& text) override;
  int ToModel(int value) override;
  int FromModel(int value) override;
  void ShowNumber(int value) override;
  void GetRange(int& maximum, int& minimum) override;
  void FormatNumber(int value, std::u16string& text) override;

  // The scale, x10 for inches and /10 for points when unit-aware; at least 1.
  virtual int GetDivisor();
  // 0 millimetres, 1 inches ("Inches"), 2 points ("Point").
  int GetUnitsCode();
  // The decimals shown now: 0 to 3.
  int GetDecimalsShown();

  int GetEditValue() const { return editValue_; }
  int GetDecimalPlaces() const { return decimals_; }
  bool ConvertsUnits() const { return unitAware_ != 0; }
  const std::u16string& GetDecimalSeparator() const { return separator_; }

 protected:
  // The typed number in model units within the range; a text that still shows the model's number
  // keeps that number.
  int AcceptedModelValue() override;
  void RestoreModelNumber() override;

  std::int32_t editValue_ = 0;

 private:
  std::int16_t decimals_;
  std::u16string separator_;
  std::u16string caption_;
  std::int32_t unitAware_;
};

// The id of the layout item's "SubResource" (the buddy up-down control); 0 when it has none.
inline UINT SpinBuddyID(IDataMgr_UI* dataMgr, const std::string& layoutName) {
  return LayoutResourceID(dataMgr, layoutName, "SubResource");
}

class CSpinEditBox : public CEditBox_Value {
 public:
  CSpinEditBox(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);

  // The binding; an unavailable feature hides the up-down control too and answers false.
  bool Initialize(CToolTip* toolTip) override;
  BOOL ShowByCurrentState() override;
  bool HasCtrlID(UINT id) const override;
  bool IsCtrlWindow(HWND window) const override;
  // UDN_DELTAPOS: the shown number (the model's when the text is invalid) into iPos and the up-down;
  // the model gets ToModel (shown + iDelta) clamped to the limits; 1.
  LRESULT OnDeltaPos(CMsgInfo* message) override;
  // The number box's texts, then UDM_SETRANGE32 in shown units.
  void UpdateText() override;
  // Thousands separators removed; a text outside the length limits undoes the edit.
  LRESULT OnEditUpdate(CMsgInfo* message) override;

  virtual UINT GetUpDownID() const { return upDownId_; }

 private:
  UINT upDownId_;
};

class CSpinEditBox_Decimal : public CEditBox_Decimal {
 public:
  CSpinEditBox_Decimal(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName, int decimals,
                       int divisor, bool unitAware);

  bool Initialize(CToolTip* toolTip) override;
  BOOL ShowByCurrentState() override;
  bool HasCtrlID(UINT id) const override;
  bool IsCtrlWindow(HWND window) const override;
  // An invalid text: the model's number back, the message, the focus back, false. Else written.
  bool Validate() override;
  // The value being edited = StepValue; its model value written; the refresh posted; 1.
  LRESULT OnDeltaPos(CMsgInfo* message) override;
  void UpdateText() override;

  virtual UINT GetUpDownID() const { return upDownId_; }
  // The text's number (the value being edited when the text is invalid) plus one shown step per
  // iDelta, clamped to the range.
  virtual int StepValue(CMsgInfo* message);

 private:
  UINT upDownId_;
};

// Utilities of the edit boxes. IsBlankText differs from the framework's helper of that name: an
// empty text is not blank here.
namespace edit_text {

// Not empty, and every character white space.
bool IsBlankText(std::u16string_view text);
// Each "\n" as "\r\n".
std::u16string ConvertLfToCrLf(std::u16string_view text);
// The digit below the shown ones (unit = divisor / 10^decimals) moved to 0 (1-4) or 5 (6-9), toward
// zero; the sign kept.
int TruncateToHalfStep(int value, int divisor, int decimals);
// GetLastError as an HRESULT: negative unchanged, 0 as HRESULT_FROM_WIN32(ERROR_INTERNAL_ERROR),
// others 0x80070000 | low 16 bits.
HRESULT LastErrorToHResult();

}  // namespace edit_text

}  // namespace Qvpf
