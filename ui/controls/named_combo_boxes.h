// The named combo boxes with something of their own. The other names are rows of the maker table
// (control_classes.cpp), each making its family.
#pragma once

#include <string>

#include "ui/controls/combo_box.h"
#include "ui/controls/edit_combo_box.h"
#include "ui/controls/tray_combo_box.h"
#include "ui/core/ctrlbase/tool_tip.h"

namespace Qvpf {

// A saved-setting name box with its limits from the feature ("*MaxLength:", "*MinLength:"); the save
// dialog's box (favorite_save_dialog.h) builds on it.
class CEditComboBox_FavoriteLimits : public CEditComboBox_Favorite {
 public:
  using CEditComboBox_Favorite::CEditComboBox_Favorite;

  unsigned GetMaxLength() override { return FeatureMaxLength(); }
  unsigned GetMinLength() override { return FeatureMinLength(); }
};

// The saved-settings name box of the saved-settings dialogs, over the two objects of the dialog's
// control context (neither owned).
class CEditComboBox_Favorite_PS : public CEditComboBox_Favorite {
 public:
  CEditComboBox_Favorite_PS(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                            void* firstObject, void* secondObject)
      : CEditComboBox_Favorite(context, dataMgr, parent, std::move(layoutName)),
        firstObject_(firstObject),
        secondObject_(secondObject) {}

  unsigned GetMaxLength() override { return FeatureMaxLength(); }
  unsigned GetMinLength() override { return FeatureMinLength(); }

  void* GetFirstContextObject() const { return firstObject_; }
  void* GetSecondContextObject() const { return secondObject_; }

 private:
  void* firstObject_;
  void* secondObject_;
};

}  // namespace Qvpf
