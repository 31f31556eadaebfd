// The tab and dialog classes the display factory makes by layout name (registered by
// RegisterDialogClasses), with what they keep beyond the generic tab and dialog.
//
// Open states: a dialog or tab tells the description's rules that it shows through a model value
// "IsOpen" + its name, written with SetValue (a failed write is ignored):
// - "True" from the initialisation of the trimmer/square-fold, poster-booklet and advanced tray
//   selection dialogs, and from the watermark editor's constructor; the separators/covers,
//   transparency-separators, folding and booklet dialogs set theirs in their own handlers.
// - "False" from the destructors of those seven dialogs (not the watermark editor's), before the
//   generic dialog goes, so that OK, Cancel and a dialog that never showed all end the same way.
// - "IsOpenFaxTab" follows the fax tab's activation: "True" on PSN_SETACTIVE; "False" only when the
//   page is really left (the base lets it go).
//
// The configuration tab remembers the two "DisplayPreviousAccountSettings_" values the page opened
// with; an apply that finds either changed resets every user-details setting whose "DefaultOption"
// has exactly one value, saves the settings (kind 4) and remembers the new values.
//
// The Paper/Output and Basic tabs start the device's bidirectional program on their initialisation
// when the sheets start it (IsBidiAutoStart) and "pfsst_FeatureSet" is "MN", and rewrite the saved
// setting "Previous" on every apply.
#pragma once

#include <string>

#include "ui/core/pages/dsp_base.h"
#include "ui/core/pages/dsp_dlg.h"
#include "ui/dialogs/saved_setting_dialogs.h"

namespace Qvpf {

class CWaterMarkList;

// Starts the device's bidirectional program for the printer the data manager works on: its
// per-user values first (polling interval 10), then the program; the program is not started when
// its values could not all be written, since it would read stale ones.
class CBidiADCInitializer {
 public:
  explicit CBidiADCInitializer(IDataMgr_UI* dataMgr) : dataMgr_(dataMgr) {}
  virtual ~CBidiADCInitializer() = default;

  // True when the program was started.
  virtual bool Start();

 private:
  IDataMgr_UI* dataMgr_;
};

// What the Paper/Output and Basic tabs answer to their initialisation, given the base's answer: 0
// stays 0 (nothing started); otherwise the program starts when the sheets start it and
// "pfsst_FeatureSet" is "MN", and the answer is 1.
LRESULT StartBidiAfterInit(LRESULT baseAnswer, IDataMgr_UI* dataMgr, CBidiADCInitializer& bidi);

// The Paper/Output and Basic tabs: the generic tab with the bidirectional start on initialisation
// and the job type's inputs checked on validation. Both derive from it apart, so neither is a kind
// of the other: a hook meant for one of them never catches the other.
class CTabWithBidiStart : public CDspTab {
 public:
  CTabWithBidiStart(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
      : CDspTab(context, dataMgr, std::move(layoutName), mayModify), bidi_(dataMgr) {}

  LRESULT OnInitPage(CMsgInfo* message) override;
  bool Validate() override { return ValidateWithJobTypeInputs(); }
  // The settings in force become the saved setting "Previous" (SavePreviousSettings), then the
  // generic apply.
  LRESULT OnApply(CMsgInfo* message) override;

 private:
  CBidiADCInitializer bidi_;
};

class CTabPaperOutput : public CTabWithBidiStart {
 public:
  using CTabWithBidiStart::CTabWithBidiStart;
};

class CTabBasic : public CTabWithBidiStart {
 public:
  using CTabWithBidiStart::CTabWithBidiStart;
};

class CTabTrayOutput : public CDspTab {
 public:
  using CDspTab::CDspTab;
};

class CTabFax : public CDspTab {
 public:
  using CDspTab::CDspTab;

  LRESULT OnSetActive(CMsgInfo* message) override;
  LRESULT OnKillActive(CMsgInfo* message) override;
};

class CTabConfiguration : public CDspTab {
 public:
  using CDspTab::CDspTab;

  LRESULT OnInitPage(CMsgInfo* message) override;
  LRESULT OnApply(CMsgInfo* message) override;

 private:
  // Sets every feature of the user-details dialog whose "DefaultOption" has one value to it.
  void ResetUserDetails();

  std::string adminShown_;
  std::string userShown_;
};

// A dialog whose destructor writes "False" to its open-state value.
class CDspDlg_OpenState : public CDspDlg {
 public:
  CDspDlg_OpenState(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify,
                    const char* openState)
      : CDspDlg(context, dataMgr, std::move(layoutName), mayModify), openState_(openState) {}
  ~CDspDlg_OpenState() override;

 protected:
  // Writes `value` to the open-state value.
  void SetOpenState(const char* value);

 private:
  const char* openState_;
};

// Also writes "True" when it initialises.
class CDspDlg_OpenStateOnInit : public CDspDlg_OpenState {
 public:
  using CDspDlg_OpenState::CDspDlg_OpenState;

  LRESULT OnInitDialog(CMsgInfo* message) override;
};

#define QV_OPEN_STATE_DLG(Name, Base, State)                                                    \
  class Name : public Base {                                                                    \
   public:                                                                                      \
    Name(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify) \
        : Base(context, dataMgr, std::move(layoutName), mayModify, State) {}                    \
  };
QV_OPEN_STATE_DLG(CDlgFolding, CDspDlg_OpenStateOnInit, "IsOpenFoldingDialog")
QV_OPEN_STATE_DLG(CDlgBookletCreation, CDspDlg_OpenStateOnInit, "IsOpenBookletCreationDialog")
QV_OPEN_STATE_DLG(CDlgPosterBooklet, CDspDlg_OpenStateOnInit, "IsOpenPosterBookletDialog")
QV_OPEN_STATE_DLG(CDlgAdvancedTraySelection, CDspDlg_OpenStateOnInit, "IsOpenAdvancedTraySelection")
#undef QV_OPEN_STATE_DLG

// The trimmer/square-fold dialog: its OK remembers the reference paper's long edge while trimming is
// on (trimmer_square_fold.h); without a readable "BookletTrim" the dialog stays open.
class CDlgTrimmerSquareFold : public CDspDlg_OpenStateOnInit {
 public:
  CDlgTrimmerSquareFold(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
      : CDspDlg_OpenStateOnInit(context, dataMgr, std::move(layoutName), mayModify, "IsOpenTrimmerSquareFoldDialog") {}

  LRESULT OnOK(CMsgInfo* message) override;
};

// The separators dialog: with "InsertSeparators" "On" its OK refuses an empty page list (message 68,
// the focus on the list) before the controls validate (separator_locations.cpp).
class CDlgSeparatorsCovers : public CDspDlg_OpenStateOnInit {
 public:
  CDlgSeparatorsCovers(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
      : CDspDlg_OpenStateOnInit(context, dataMgr, std::move(layoutName), mayModify, "IsOpenSeparatorsCoversDialog") {}

  LRESULT OnOK(CMsgInfo* message) override;
};

// The transparency separators: tooltips always on QNT, else as the user chose.
class CDlgTransparencySeparators : public CDspDlg_OpenStateOnInit {
 public:
  CDlgTransparencySeparators(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
      : CDspDlg_OpenStateOnInit(context, dataMgr, std::move(layoutName), mayModify,
                                "IsOpenTransparencySeparatorsDialog") {}

  bool IsToolTipOn() override;
};

// The mixed-size dialog: open ("IsOpenMixSizeDialog" "True", set through the rules so that those
// depending on the open dialog fire) from its initialisation to its OK or Cancel (mixed_size.cpp).
class CDlgMixedSizeSettings : public CDspDlg {
 public:
  using CDspDlg::CDspDlg;

  LRESULT OnInitDialog(CMsgInfo* message) override;
  // The controls validate first; a refusal keeps the dialog open.
  LRESULT OnOK(CMsgInfo* message) override;
  LRESULT OnCancel(CMsgInfo* message) override;
};

// The watermark editor: remembers the name being edited ("wmOldName" := "wmName") and marks itself
// open at construction. A new watermark opens with the editor's defaults, "wmText" string 21091 and
// "wmName" string 21089. OK refuses, keeping the dialog and the user's values: a predefined name
// (message 81); a full list (29: a new watermark, or a rename to a name not yet stored, the focus
// then on the name box); an overwrite of another user watermark the user does not confirm (30,
// focus on the name box); a picture watermark without a file (80, focus on the picture button).
// Otherwise it clears what the type does not use, stores the watermark in the user's list, sets
// "Watermark" to "None" through the rules and closes (watermark_editor.cpp).
class CDlgEditWatermark : public CDspDlg {
 public:
  static constexpr int kNameItem = 41002;
  static constexpr int kPictureButton = 41011;

  CDlgEditWatermark(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify);

  LRESULT OnInitDialog(CMsgInfo* message) override;
  LRESULT OnOK(CMsgInfo* message) override;

  CWaterMarkList* GetList() const { return list_; }

 private:
  // Before storing: the settings the chosen type does not use go back to their neutral values.
  void ClearUnusedSettings(const std::string& type);

  CWaterMarkList* list_;
};

// Sets every feature bound to an item of `layout` whose "DefaultOption" has exactly one value to it;
// a layout the description does not declare resets nothing.
void ResetOneValueDefaults(IDataMgr_UI* dataMgr, const std::string& layout);

// Fills the display maker table with the classes above. Called by RegisterDialogClasses.
void RegisterTabDialogClasses();

}  // namespace Qvpf
