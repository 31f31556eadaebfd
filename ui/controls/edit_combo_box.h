// The editable combo boxes: a combo box whose text the user may type, over a feature's options.
//
// CEditComboBox: the combo box's list (entries not in state 7), and the feature's current text in the
// edit field with the caret at its end. Typed text is not taken here: OnEditUpdate and
// OnEditKillFocus only report handled, for the subclasses that take it.
// - The edit field (the combo's last child window) is taken over on the first refresh so that hot
//   keys reach CHotKeyEvent first; the destructor gives the field its procedure back.
// - A focus loss is to be validated unless the focus went to Cancel (items 2, 3110, 3033 of the
//   page, or the sheet's item 2) or the page was left (state bit 2, cleared as the page becomes
//   active again).
//
// CEditComboBox_Favorite: a saved-setting name. Its subclasses give the limits; a name fits when the
// feature's character rules take it and its bytes in the description's code page are within the
// maximum; a valid name also has a length (in characters) within both limits and, strictly, is not
// all white space. CBN_SELENDOK sets the selection-ended flag, which the next CBN_EDITUPDATE,
// CBN_CLOSEUP or CBN_SELENDCANCEL clears: a list closed after a choice reloads from the model, one
// closed without takes the typed text.
#pragma once

#include <memory>
#include <string>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"
#include "ui/controls/combo_box.h"
#include "ui/core/ctrlbase/sub_class.h"

namespace Qvpf {

class CCheckStringCode;

// The state bit of a page that was left.
inline constexpr BYTE kEditComboPageLeft = 0x2;

class CEditComboBox : public CComboBox, public CSubclassedControl {
 public:
  using CComboBox::CComboBox;
  // Gives the edit field its procedure back.
  ~CEditComboBox() override;

  // Sets state bit 2; 0.
  LRESULT OnPageDeactivate(CMsgInfo* message) override;
  // Clears the state bits, then the combo box's activation.
  LRESULT OnPageActivate(CMsgInfo* message) override;
  // The base refresh, then the edit field taken over.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  // CBN_KILLFOCUS and CBN_EDITUPDATE; the others as the combo box.
  LRESULT OnCommand(CMsgInfo* message) override;
  // The display info's text (in the layout's variant) into the edit field, then the show state.
  void UpdateState() override;
  // Bit 1 or 4: the list refilled; after any change the current option selected when it is
  // listed; then the caption, the state and the tip.
  void Refresh(UINT flags, bool valueChanged) override;
  LRESULT WindowProc(CMsgInfo* message) override { return EditWindowProc(message); }

  // The box's text (any length).
  virtual std::u16string GetEditText();
  // The box's text, the caret at its end without selection.
  virtual void SetEditText(const std::u16string& text);
  virtual LRESULT OnEditUpdate(CMsgInfo*) { return 1; }
  virtual LRESULT OnEditKillFocus(CMsgInfo*) { return 1; }
  virtual bool ShouldValidateOnKillFocus(CMsgInfo* message);
  virtual void SubclassEdit();
  // A hot key (CHotKeyEvent) answers what it answered; other messages go to the previous procedure
  // (E_FAIL without one).
  virtual LRESULT EditWindowProc(CMsgInfo* message);

  HWND GetEditWindow() const { return edit_; }
  BYTE GetStateBits() const { return stateBits_; }

 protected:
  // The message to the edit field's procedure before it was taken over (E_FAIL without one).
  LRESULT CallPreviousEditProc(CMsgInfo* message);

 private:
  WNDPROC previousProc_ = nullptr;
  HWND edit_ = nullptr;
  BYTE stateBits_ = 0;
};

class CEditComboBox_Favorite : public CEditComboBox {
 public:
  CEditComboBox_Favorite(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);
  ~CEditComboBox_Favorite() override;

  // CBN_EDITUPDATE, CBN_CLOSEUP, CBN_SELENDOK and CBN_SELENDCANCEL (see the file comment); the others
  // as the edit combo box.
  LRESULT OnCommand(CMsgInfo* message) override;

  virtual LRESULT OnCloseUp(CMsgInfo* message);
  virtual bool IsValidName(const std::u16string& text, bool strict);
  virtual bool FitsMaxLength(const std::u16string& text);
  // In bytes of the description's code page (of UTF-8 when that page cannot convert) for
  // FitsMaxLength and TrimToMaxLength, in characters for IsValidName.
  virtual unsigned GetMaxLength() = 0;
  virtual unsigned GetMinLength() = 0;

  // CB_LIMITTEXT to the maximum and new character rules of the feature.
  void ApplyInputRules();
  // Characters off the end until the text's bytes in the description's code page fit the maximum;
  // true when any was removed.
  bool TrimToMaxLength(std::u16string& text);

  bool IsSelectionEnded() const { return selectionEnded_ != 0; }
  CCheckStringCode* GetInputRules() const { return rules_.get(); }

 protected:
  // The display info's limits (the feature's "*MaxLength:" and "*MinLength:"), 0 without one.
  unsigned FeatureMaxLength() const;
  unsigned FeatureMinLength() const;

 private:
  // The text's bytes in the description's code page; -1 when it cannot be converted.
  long long CodePageLength(const std::u16string& text);

  std::unique_ptr<CCheckStringCode> rules_;
  BYTE selectionEnded_ = 0;
};

}  // namespace Qvpf
