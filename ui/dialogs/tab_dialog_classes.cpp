/*
 * Adds the special behaviour of particular tabs and dialogs around the generic handlers, and tells
 * the display factory which class to make for which layout name. The handlers share state through
 * named values in the data manager rather than by calling each other. Whether such a write comes
 * before or after the base call matters, because the base handler runs with the old or the new
 * value accordingly. Direct calls on the data manager are guarded against a null pointer.
 */
#include "ui/dialogs/tab_dialog_classes.h"

#include <list>
#include <stdexcept>
#include <mutex>
#include <vector>

#include "ui/core/data/bidi_reg_key.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/pages/dsp_makers.h"
#include "ui/dialogs/favorite_selector.h"
#include "ui/dialogs/watermark_list.h"

namespace Qvpf {

namespace {

constexpr DWORD kBidiPollingInterval = 10;
constexpr int kUserDetailsStoreKind = 4;
constexpr char kUserDetailsLayout[] = "DLG_D030_EnterUserDetails";

// Answers an empty string both without a data manager and after a failed read, so callers cannot
// tell an unreadable value from an empty one.
std::string ValueOf(IDataMgr_UI* dataMgr, const char* feature) {
  std::string value;
  if (!dataMgr || FAILED(dataMgr->GetValue(feature, value))) value.clear();
  return value;
}

}  // namespace

bool CBidiADCInitializer::Start() {
  if (!dataMgr_) return false;
  CBidiRegKey key(dataMgr_->GetPrinterHandle());
  if (!key.WriteBidiSettings(dataMgr_, kBidiPollingInterval)) return false;
  CBidiExe program;
  // Run is skipped when Init fails, and the program object lives only until this return.
  return program.Init(dataMgr_) && program.Run(false);
}

LRESULT StartBidiAfterInit(LRESULT baseAnswer, IDataMgr_UI* dataMgr, CBidiADCInitializer& bidi) {
  if (baseAnswer == 0) return 0;
  // The result of Start is dropped: a program that does not start leaves the page's initialisation
  // successful. A base answer of 5 still becomes 1.
  if (IsBidiAutoStart(dataMgr) && ValueOf(dataMgr, "pfsst_FeatureSet") == "MN") bidi.Start();
  return 1;
}

LRESULT CTabWithBidiStart::OnInitPage(CMsgInfo* message) {
  // The base call is an argument, so the page is initialised before the auto-start test reads the
  // model.
  return StartBidiAfterInit(CDspTab::OnInitPage(message), dataMgr_, bidi_);
}

LRESULT CTabWithBidiStart::OnApply(CMsgInfo* message) {
  // Runs whatever the generic apply then answers.
  SavePreviousSettings(dataMgr_);
  return CDspTab::OnApply(message);
}

LRESULT CTabFax::OnSetActive(CMsgInfo* message) {
  if (dataMgr_) dataMgr_->SetValue("IsOpenFaxTab", "True");
  return CDspTab::OnSetActive(message);
}

LRESULT CTabFax::OnKillActive(CMsgInfo* message) {
  // A non-zero answer means the page stays active, so it is passed on and the value remains
  // "True".
  if (LRESULT kept = CDspTab::OnKillActive(message)) return kept;
  if (dataMgr_) dataMgr_->SetValue("IsOpenFaxTab", "False");
  return 0;
}

LRESULT CTabConfiguration::OnInitPage(CMsgInfo* message) {
  // Read before the base initialises the page, as the baseline that OnApply compares with.
  adminShown_ = ValueOf(dataMgr_, "DisplayPreviousAccountSettings_Admin");
  userShown_ = ValueOf(dataMgr_, "DisplayPreviousAccountSettings_User");
  return CDspTab::OnInitPage(message);
}

void ResetOneValueDefaults(IDataMgr_UI* dataMgr, const std::string& layout) {
  if (!dataMgr) return;
  // The layout handler refuses a name the description does not declare by throwing
  // std::invalid_argument: a description without the dialog, or a dialog naming an entry it never
  // declares, resets what it can and the caller goes on.
  std::list<std::string> entries;
  try {
    dataMgr->EnumLayout(layout, entries, false);
  } catch (const std::invalid_argument&) {
    return;
  }
  for (const auto& entry : entries) {
    std::vector<std::string> features;
    try {
      // An entry that answers false is skipped like one that throws; the entries after it are
      // still handled.
      if (!dataMgr->EnumLayoutFeatures(entry, features)) continue;
    } catch (const std::invalid_argument&) {
      continue;
    }
    for (const auto& feature : features) {
      std::vector<std::string> defaults;
      // One default such as {"Off"} is written; an empty list or {"A", "B"} leaves the feature as
      // it is, since neither names a single value.
      if (dataMgr->GetFeatureKeyword(feature, "DefaultOption", defaults) == S_OK && defaults.size() == 1)
        dataMgr->SetValue(feature, defaults.front());
    }
  }
}

void CTabConfiguration::ResetUserDetails() { ResetOneValueDefaults(dataMgr_, kUserDetailsLayout); }

LRESULT CTabConfiguration::OnApply(CMsgInfo* message) {
  const std::string admin = ValueOf(dataMgr_, "DisplayPreviousAccountSettings_Admin");
  const std::string user = ValueOf(dataMgr_, "DisplayPreviousAccountSettings_User");
  // Either value differing is enough. If the page opened with admin "A" and finds "B", it resets,
  // saves and remembers "B"; a second apply with "B" skips all this and keeps what the user has
  // entered since.
  if (dataMgr_ && (admin != adminShown_ || user != userShown_)) {
    ResetUserDetails();
    // The reset must come first so that the save includes it. Without a context the printer passed
    // is null.
    dataMgr_->SaveSettings(context_ ? context_->Printer() : nullptr, kUserDetailsStoreKind);
    adminShown_ = admin;
    userShown_ = user;
  }
  return CDspTab::OnApply(message);
}

// The data manager must outlive the dialog, because this still writes through it.
CDspDlg_OpenState::~CDspDlg_OpenState() { SetOpenState("False"); }

void CDspDlg_OpenState::SetOpenState(const char* value) {
  if (dataMgr_) dataMgr_->SetValue(openState_, value);
}

LRESULT CDspDlg_OpenStateOnInit::OnInitDialog(CMsgInfo* message) {
  // Written before the base call, so the generic initialisation already runs with the dialog
  // marked open.
  SetOpenState("True");
  return CDspDlg_OpenState::OnInitDialog(message);
}

// The list is fetched before the null check, so GetWaterMarkList also receives a null data
// manager.
CDlgEditWatermark::CDlgEditWatermark(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName,
                                     bool mayModify)
    : CDspDlg(context, dataMgr, std::move(layoutName), mayModify), list_(GetWaterMarkList(dataMgr)) {
  if (!dataMgr) return;
  std::u16string name;
  // Without a readable name, "wmOldName" keeps whatever it held before.
  if (dataMgr->GetCurrentOptionW("wmName", name) == S_OK) dataMgr->SetCurrentOptionW("wmOldName", name);
  dataMgr->SetValue("IsOpenWatermarkDialog", "True");
}

// The names are the lookup keys, so a layout needs its own row even when it shares a class: both
// DLG_D010 layouts make CDlgMixedSizeSettings. Tabs are made as CDspBase and dialogs as CDspDlg,
// hence two tables.
void RegisterTabDialogClasses() {
  const std::pair<const char*, TabMaker> tabs[] = {
      {"TAB_T003_PaperOutput", &MakeDisplay<CDspBase, CTabPaperOutput>},
      {"TAB_T013_Basic", &MakeDisplay<CDspBase, CTabBasic>},
      {"TAB_T016_TrayOutput", &MakeDisplay<CDspBase, CTabTrayOutput>},
      {"TAB_T012_Fax", &MakeDisplay<CDspBase, CTabFax>},
      {"TAB_T001_Configuration", &MakeDisplay<CDspBase, CTabConfiguration>},
  };
  for (const auto& [name, maker] : tabs) RegisterTabMaker(name, maker);
  const std::pair<const char*, DlgMaker> dialogs[] = {
      {"DLG_D066_AdvancedTraySelection", &MakeDisplay<CDspDlg, CDlgAdvancedTraySelection>},
      {"DLG_D008_SeparatorsCovers", &MakeDisplay<CDspDlg, CDlgSeparatorsCovers>},
      {"DLG_D009_TransparencySeparators", &MakeDisplay<CDspDlg, CDlgTransparencySeparators>},
      {"DLG_D060_TransparencySeparators", &MakeDisplay<CDspDlg, CDlgTransparencySeparators>},
      {"DLG_D010_MixedSizeSettings", &MakeDisplay<CDspDlg, CDlgMixedSizeSettings>},
      {"DLG_D010_MixedSizeSettings_Second", &MakeDisplay<CDspDlg, CDlgMixedSizeSettings>},
      {"DLG_D014_Folding", &MakeDisplay<CDspDlg, CDlgFolding>},
      {"DLG_D014_FoldingWithTrimmer", &MakeDisplay<CDspDlg, CDlgFolding>},
      {"DLG_D016_BookletCreation", &MakeDisplay<CDspDlg, CDlgBookletCreation>},
      {"DLG_D025_BookletFinishing", &MakeDisplay<CDspDlg, CDlgBookletCreation>},
      {"DLG_D018_SaveSetting", &MakeDisplay<CDspDlg, CDlgSaveSetting>},
      {"DLG_D019_LoadSetting", &MakeDisplay<CDspDlg, CDlgLoadSetting>},
      {"DLG_D026_EditWatermark", &MakeDisplay<CDspDlg, CDlgEditWatermark>},
      {"DLG_D059_TrimmerSquareFold", &MakeDisplay<CDspDlg, CDlgTrimmerSquareFold>},
      {"DLG_D061_PosterBooklet", &MakeDisplay<CDspDlg, CDlgPosterBooklet>},
      {"DLG_D061_PosterBookletWithTrimmer", &MakeDisplay<CDspDlg, CDlgPosterBooklet>},
      {"DLG_D061_PosterBooklet_Creep", &MakeDisplay<CDspDlg, CDlgPosterBooklet>},
      {"DLG_D061_PosterBookletWithTrimmer_Creep", &MakeDisplay<CDspDlg, CDlgPosterBooklet>},
  };
  for (const auto& [name, maker] : dialogs) RegisterDlgMaker(name, maker);
}

}  // namespace Qvpf
