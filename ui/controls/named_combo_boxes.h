// The named combo boxes with something of their own. The other names are rows of the maker table
// (control_classes.cpp), each making its family.
#pragma once

#include <string>

#include "framework/settings/stores/favorite_reg_info.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_combo_box.h"
#include "ui/controls/tray_combo_box.h"
#include "ui/core/ctrlbase/tool_tip.h"

namespace Qvpf {

class CFavoriteUIInfo;

// A saved-setting name box with its limits from the feature ("*MaxLength:", "*MinLength:"); the save
// dialog's box (favorite_save_dialog.h) builds on it.
class CEditComboBox_FavoriteLimits : public CEditComboBox_Favorite {
 public:
  using CEditComboBox_Favorite::CEditComboBox_Favorite;

  unsigned GetMaxLength() override { return FeatureMaxLength(); }
  unsigned GetMinLength() override { return FeatureMinLength(); }
};

// The name box of the PostScript host's save dialog, over the two objects of the dialog's control
// context (neither owned): the printer's saved names and the limits. Its list holds the saved names
// (at most the capacity) and one extra entry, the first entry of its display info, which stands for
// no name; the typed name goes to "SettingName" once it is valid (favorite_ps_combo.cpp).
class CEditComboBox_Favorite_PS : public CEditComboBox_Favorite {
 public:
  CEditComboBox_Favorite_PS(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                            void* firstObject, void* secondObject)
      : CEditComboBox_Favorite(context, dataMgr, parent, std::move(layoutName)),
        firstObject_(firstObject),
        secondObject_(secondObject) {}

  unsigned GetMaxLength() override;
  unsigned GetMinLength() override;

  // Without a display state of its own, the box's valid name (the extra entry's text counting as
  // none) into "SettingName"; an invalid one is answered with message 24 and the last valid name.
  bool Validate() override;
  // An empty box passes.
  bool Revalidate() override;
  LRESULT OnPageActivate(CMsgInfo* message) override;
  // 1 when the binding was renewed or the list refilled.
  UINT GetStateFlags() override;
  // The edit text from "SettingName".
  void UpdateText() override;
  void Refresh(UINT flags, bool valueChanged) override;
  LRESULT ApplySelection(CMsgInfo* message) override;
  // Every list position: a saved name or the extra entry.
  LRESULT OnDrawItem(CMsgInfo* message) override;
  void DrawItemText(DRAWITEMSTRUCT& item) override;
  LRESULT OnEditUpdate(CMsgInfo* message) override;
  LRESULT OnEditKillFocus(CMsgInfo* message) override;
  // Alt+D keeps the focus in the box while its name is not valid; other hot keys as any edit field.
  LRESULT EditWindowProc(CMsgInfo* message) override;

  // "SettingName" = the listed name at `index`, empty for the extra entry or beyond.
  virtual void SetSettingNameFromIndex(unsigned index);
  // The save button is enabled exactly while the box holds text.
  virtual void EnableSaveButton();

  void* GetFirstContextObject() const { return firstObject_; }
  void* GetSecondContextObject() const { return secondObject_; }
  unsigned GetListedCount() const { return listed_; }

 protected:
  CFavoriteRegInfo* Names() const { return static_cast<CFavoriteRegInfo*>(firstObject_); }
  CFavoriteUIInfo* Limits() const { return static_cast<CFavoriteUIInfo*>(secondObject_); }
  std::u16string SettingName();
  // The list position of `name`: its index among the listed names, else the extra entry's.
  unsigned ListIndexOf(const std::u16string& name) const;
  // Selects `index` in the display info when it holds that entry, with conflict messages.
  void SelectInDspInfo(unsigned index);
  void RefillList();
  // The save dialog's save button; null without one.
  virtual HWND SaveButton();

 private:
  void* firstObject_;
  void* secondObject_;
  unsigned listed_ = 0;
};

// The load dialog's name box: the same list, picked from; it opens on the saved setting named by
// "SettingName".
class CComboBox_Favorite_PS : public CEditComboBox_Favorite_PS {
 public:
  using CEditComboBox_Favorite_PS::CEditComboBox_Favorite_PS;

  LRESULT OnPageActivate(CMsgInfo* message) override;
  // The list's selection shows the name: no edit text to set.
  void UpdateText() override {}
  HWND SaveButton() override { return nullptr; }
};

}  // namespace Qvpf
