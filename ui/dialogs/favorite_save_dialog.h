// The save dialog of saved settings ("DLG_D058_SaveSetting"): the current settings saved under a new
// or existing user name with a comment.
//
// - The name box's text lives in its display info: empty when bound, "FavoriteCurrentSelName" when the
//   dialog opens (nothing for a predefined name), an entry picked from its list (the user entries),
//   and each typed text cut from its end to "*MaxLength:" bytes of the device code page. The store
//   holds names of at most 63 units: a description without a "*MaxLength:" (or with a larger one)
//   limits the name to that, so a name can still be typed and every name taken can be stored.
// - The comment box starts with the comment of "FavoriteCurrentSelName"; empty for a predefined
//   entry, as its name is: the description's comment of "Standard" would else be saved as the user's
//   own comment of a new entry.
// - OK refuses, keeping the focus in the name box: a name the rules refuse (message 24, the previous
//   text back), a predefined name (57), a new name while the user entries fill "SelectFavoriteName"
//   (29 with that number). After OK the dialog's end writes the entry: an existing one emptied of its
//   values (its place kept), else a new one at the end; then the comment, every saved feature's
//   current value, and "FavoriteCurrentSelName". An entry that could not be added gets nothing.
#pragma once

#include <memory>
#include <string>

#include "ui/controls/edit_box.h"
#include "ui/controls/named_combo_boxes.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/pages/dsp_dlg.h"

namespace Qvpf {

class CToolTip;
class CUICmd_Favorite;

class CDspInfo_SaveSettings_EditComboBox : public CDspInfo_SelectText {
 public:
  // `store` stays the caller's.
  CDspInfo_SaveSettings_EditComboBox(IDataMgr_UI* dataMgr, ICstHandler* handler, CUICmd_Favorite* store)
      : CDspInfo_SelectText(dataMgr, handler), store_(store) {}

  // The binding empties the text; the list is rebuilt from the store each time.
  bool BindFeature(const std::string& feature) override;
  bool LoadOptions(std::vector<DspOptionEntry>& options) override;
  // The index follows the held text (the entry count when no entry has it); the model is not read.
  bool LoadValue() override;

 private:
  CUICmd_Favorite* store_;
};

class CEditComboBox_Favoriate_PCLQNT : public CEditComboBox_FavoriteLimits {
 public:
  CEditComboBox_Favoriate_PCLQNT(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName);
  ~CEditComboBox_Favoriate_PCLQNT() override;

  bool Initialize(CToolTip* toolTip) override;
  // The feature's "*MaxLength:", at most the store's longest name; the longest name without one.
  unsigned GetMaxLength() override;
  // The name last applied, unless predefined.
  LRESULT OnPageActivate(CMsgInfo* message) override;
  LRESULT OnEditUpdate(CMsgInfo* message) override;
  LRESULT OnEditKillFocus(CMsgInfo* message) override;
  // A picked entry's name into the box.
  LRESULT ApplySelection(CMsgInfo* message) override;
  bool Validate() override;

  std::u16string GetText() const;
  CUICmd_Favorite* Store() const { return store_.get(); }

 private:
  void SetText(const std::u16string& text);
  void FocusBox();

  std::unique_ptr<CUICmd_Favorite> store_;
  std::u16string accepted_;
};

// The comment is kept to what the store takes, "*MaxLength:" bytes of the device code page, as it is typed.
class CEditBox_CommentSave : public CEditBoxMBCS {
 public:
  using CEditBoxMBCS::CEditBoxMBCS;
  LRESULT OnEditUpdate(CMsgInfo* message) override;
};

class CDlgFavoriteSaveSetting : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  // Writes the entry when the dialog was confirmed.
  ~CDlgFavoriteSaveSetting() override;

  // "FavoriteCommentSave" gets the comment of the entry last applied, then the dialog opens.
  LRESULT OnInitDialog(CMsgInfo* message) override;
  LRESULT OnOK(CMsgInfo* message) override;

  bool IsConfirmed() const { return confirmed_; }
  // The writing after OK; false when the entry could not be written whole.
  bool Commit();

 private:
  bool confirmed_ = false;
};

void RegisterFavoriteSaveClasses();

}  // namespace Qvpf
