// The save and load dialogs of the PostScript host ("DLG_D018_SaveSetting", "DLG_D019_LoadSetting").
// Each owns, from construction to destruction, the printer's saved names and the name limits that
// its name box and delete button share (its control context).
//
// Save OK: the controls validate; an empty "SettingName" is refused (message 24); a saved name is
// overwritten only when the user agrees (30); a new name with the list full is refused (29, with
// the capacity); then the settings are saved under the name (store kind 5) and the dialog ends.
// Load OK: a name that is no saved setting is refused (24); the entry is loaded, locked printer
// features go back to their defaults (112), the rules' opening solutions are applied, and when they
// changed a user setting the changes are listed (59), OK saving the corrected entry. Every refusal
// keeps the dialog open with the focus on the name box.
#pragma once

#include <memory>
#include <string>

#include "ui/core/ctrlbase/favorite_ui_info.h"
#include "ui/core/pages/dsp_dlg.h"

namespace Qvpf {

// What both dialogs share: the favourite info made at construction for their name box.
class CDlgFavoriteBase_PS : public CDspDlg {
 public:
  CDlgFavoriteBase_PS(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify,
                      const char* nameBox);
  ~CDlgFavoriteBase_PS() override;

  // Frees the favourite info; the controls are gone or going.
  void ReleaseFavoriteInfo();
  CDspFavoriteInfo* GetFavoriteInfo() const { return favorite_.get(); }

 protected:
  HANDLE Printer() const;
  std::u16string SettingName() const;
  void FocusNameBox() const;

 private:
  std::unique_ptr<CDspFavoriteInfo> favorite_;
};

class CDlgSaveSetting : public CDlgFavoriteBase_PS {
 public:
  CDlgSaveSetting(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
      : CDlgFavoriteBase_PS(context, dataMgr, std::move(layoutName), mayModify, "CMB_D018_SaveSettingName") {}
  ~CDlgSaveSetting() override { ReleaseFavoriteInfo(); }

  LRESULT OnOK(CMsgInfo* message) override;
};

class CDlgLoadSetting : public CDlgFavoriteBase_PS {
 public:
  CDlgLoadSetting(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
      : CDlgFavoriteBase_PS(context, dataMgr, std::move(layoutName), mayModify, "CMB_D019_LoadSettingName") {}
  ~CDlgLoadSetting() override { ReleaseFavoriteInfo(); }

  LRESULT OnOK(CMsgInfo* message) override;
  // Every feature that is not a document property and that the customisation locks goes back to its
  // default; true when any was set.
  virtual bool ResetLockedDeviceFeatures();
};

}  // namespace Qvpf
