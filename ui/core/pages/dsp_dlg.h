// Modal dialogs, nested property sheets and their pages.
//
// CDspDlg: a modal dialog of the plug-in, opened by a control or a command over the sheet. Open
// shows it from its layout's template with the plug-in's common-controls context active and
// answers the end code (IDOK, IDCANCEL, -1 when it could not be shown: no template, a template
// that does not load, or a layout error while it initialises). WM_INITDIALOG stores
// "CurrentDisplay", resets the units, sets the title (the layout's "Name" string; without one the
// template's caption stays), makes the controls, refreshes the constraint
// states and activates the controls; OK ends it only when every control validates; Cancel
// deactivates the controls (where dialogs undo their own work) and ends it. A click on item
// kLibraryCancelItem counts as Cancel: the resource library gives some dialogs' Cancel button
// that fixed id rather than IDCANCEL (the e-mail address dialog's, which its box lets the focus
// reach unchecked). WM_APP+1 refreshes the
// controls; a dialog marks no sheet changed.
//
// CDspPropSheet: a dialog shown as a property sheet of its own (PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW)
// whose pages are the layout's hierarchy children, made when the sheet is made. Open answers 1
// after any non-zero sheet result (the sheet's -1 included) and 2 after 0.
//
// CDspPropPage: one page of such a sheet: a tab's life cycle, except that a change only refreshes
// the controls and PSN_APPLY answers the sheet itself (PSNRET_INVALID while a control does not
// validate) and never calls the host.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/core/pages/dsp_base.h"

namespace Qvpf {

// The Cancel button of the resource library's dialogs that does not carry IDCANCEL.
inline constexpr int kLibraryCancelItem = 3604;

class CDspDlg : public CDspBasic {
 public:
  CDspDlg(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify);
  ~CDspDlg() override;

  // Dialogs are not pages of the host's sheet: 0.
  LONG_PTR Create() override { return 0; }
  LRESULT OnMessage(CMsgInfo* message) override;
  LRESULT OnInitDialog(CMsgInfo* message) override;
  // IDOK to OnOK, IDCANCEL and a click on kLibraryCancelItem to OnCancel, other ids to their
  // control.
  LRESULT OnCommand(CMsgInfo* message) override;

  // The modal run; the dialog's end code.
  virtual INT_PTR Open();
  virtual LRESULT OnOK(CMsgInfo* message);
  virtual LRESULT OnCancel(CMsgInfo* message);
};

class CDspPropPage : public CDspTab {
 public:
  using CDspTab::CDspTab;

  LRESULT OnUpdate(CMsgInfo* message) override;
  LRESULT OnApply(CMsgInfo* message) override;
  // The page's record for the sheet (56-byte version: title, template of the page's resource
  // library, the page procedure, this object); no activation context. True.
  virtual bool FillPageHeader(PROPSHEETPAGEW& record);
};

// The page of a nested sheet: only for a "*PropPage:" layout (the class the page maker table holds
// for it, else the generic page); the type is read first, so a name missing from the layout index
// always throws.
std::unique_ptr<CDspPropPage> MakePropPage(CSystemUIInfo* context, IDataMgr_UI* dataMgr, bool mayModify,
                                           const std::string& name);

class CDspPropSheet : public CDspDlg {
 public:
  // Makes the pages (CreatePages); a page name missing from the layout index throws
  // std::invalid_argument out of the constructor.
  CDspPropSheet(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify);
  ~CDspPropSheet() override;

  INT_PTR Open() override;
  // The page shown first: the position of `name` among the sheet's children, their count when it
  // is none of them.
  virtual void SetStartPage(const std::string& name);
  virtual void CreatePages();

  const std::vector<std::unique_ptr<CDspPropPage>>& Pages() const { return pages_; }
  UINT StartPage() const { return startPage_; }

 protected:
  std::vector<std::unique_ptr<CDspPropPage>> pages_;
  UINT startPage_ = 0;
};

// The window procedure of modal dialogs: the object comes as WM_INITDIALOG's lParam, then from
// DWLP_USER; without one every message answers 0. A layout error while the dialog initialises
// ends it with -1.
INT_PTR DlgProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

}  // namespace Qvpf
