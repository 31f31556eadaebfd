// The dialogs that add and edit covers, inserts and exceptions. Their controls leave the user's
// choices in settings; OK hands those to the sheet's special-pages list (list 0), stores the list's
// value in "SpecialPagesSummary" and asks the owner page to refresh (WM_APP+1).
//
// Opening: the rules of the sheet's opening are applied, the dialog's flag ("IsOpenAdd...Dialog")
// reads "True", and the settings start from the elements being edited (LoadFromList) or from the
// dialog's defaults (CUICmd_Default_SP, every "NoChange" setting "Off"); an edit is titled by its
// own string (54103, 54122, 54144).
//
// OK of the inserts and exceptions dialogs: the controls validate first; the flag then reads
// "False" even when the list refuses and the dialog stays. The list's refusal of too many pages
// (inserts 1, exceptions 3) brings message 90 with the page list's name; any other refusal keeps the
// dialog silently. The covers dialog always closes. Cancel lowers the flag and leaves the list.
#pragma once

#include <string>

#include "ui/core/pages/dsp_dlg.h"

namespace Qvpf {

class CSP_ListViewDisplayInfo;

class CDlgAddSpecialPages : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;

  LRESULT OnInitDialog(CMsgInfo* message) override;
  LRESULT OnCancel(CMsgInfo* message) override;

  // The setting with the final solutions of the rules for it (each pair set plainly).
  virtual void SetWithSolutions(const std::string& feature, const std::string& option);
  virtual void SetIntWithSolutions(const std::string& feature, int value);
  // The sheet's list was opened for an edit (open dialog code 4).
  virtual bool IsEditMode();
  virtual bool HasElementToLoad() = 0;
  virtual void LoadFromList() = 0;
  virtual void SetTitleFromResource(UINT id);

 protected:
  virtual const char* FlagFeature() const = 0;
  virtual UINT EditTitleId() const = 0;
  // Raises the flag as the dialog requires (plainly or silently through the sheet's rules).
  virtual void RaiseFlag();
  // The "NoChange" settings the dialog's defaults put back to "Off".
  virtual void ClearNoChange();
  // Stores the list's value and asks the owner page to refresh.
  void StoreList();
  CSP_ListViewDisplayInfo* List() const;
  std::string Read(const char* feature) const;
};

class CDlgAddCovers : public CDlgAddSpecialPages {
 public:
  using CDlgAddSpecialPages::CDlgAddSpecialPages;
  LRESULT OnInitDialog(CMsgInfo* message) override;
  LRESULT OnOK(CMsgInfo* message) override;
  bool HasElementToLoad() override;
  void LoadFromList() override;

 protected:
  const char* FlagFeature() const override { return "IsOpenAddCoversDialog"; }
  UINT EditTitleId() const override { return 54103; }
  void RaiseFlag() override;
};

// The inserts' and exceptions' shared OK.
class CDlgAddPages : public CDlgAddSpecialPages {
 public:
  using CDlgAddSpecialPages::CDlgAddSpecialPages;
  LRESULT OnOK(CMsgInfo* message) override;

 protected:
  // The list's editing for the dialog; its result.
  virtual int ApplyToList() = 0;
  // The result that brings message 90, and the setting it names.
  virtual int RefusalShown() const = 0;
  virtual const char* PagesFeature() const = 0;
};

class CDlgAddInserts : public CDlgAddPages {
 public:
  using CDlgAddPages::CDlgAddPages;
  bool HasElementToLoad() override;
  void LoadFromList() override;

 protected:
  const char* FlagFeature() const override { return "IsOpenAddInsertsDialog"; }
  UINT EditTitleId() const override { return 54122; }
  int ApplyToList() override;
  int RefusalShown() const override { return 1; }
  const char* PagesFeature() const override { return "InsertPages"; }
};

class CDlgAddExceptions : public CDlgAddPages {
 public:
  using CDlgAddPages::CDlgAddPages;
  bool HasElementToLoad() override;
  void LoadFromList() override;

 protected:
  const char* FlagFeature() const override { return "IsOpenAddExceptionsDialog"; }
  UINT EditTitleId() const override { return 54144; }
  void ClearNoChange() override;
  int ApplyToList() override;
  int RefusalShown() const override { return 3; }
  const char* PagesFeature() const override { return "ExceptionPages"; }
};

// The special-pages list as a dialog: loaded from the settings when it opens, the special-pages
// flags written from it by a fresh checker on OK.
class CDlgSepcialPage : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;
  LRESULT OnInitDialog(CMsgInfo* message) override;
  LRESULT OnOK(CMsgInfo* message) override;
};

}  // namespace Qvpf
