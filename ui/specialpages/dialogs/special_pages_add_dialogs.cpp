/*
 * Carries special-page choices both ways between the data manager's settings, which the dialog
 * controls use, and list 0 of the sheet's list map. On opening, the shared OnInitDialog calls
 * hooks the derived dialogs fill in: they decide whether list elements can seed the settings, and
 * load them one setting at a time through the rules. On OK, the list reads the settings back,
 * changes its elements and is serialised into one stored value. The settings must be complete
 * before the base class opens the dialog, and the list must be changed before StoreList runs.
 * Loading several elements reduces them to one set of values plus "NoChange" switches for what
 * differs.
 */
#include "ui/specialpages/dialogs/special_pages_add_dialogs.h"

#include <exception>
#include <string>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/constraints/cst_message_numbered.h"
#include "platform/base/utf.h"
#include "platform/user/dialog.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/data/ui_support.h"
#include "ui/specialpages/dialogs/ui_cmd_default_sp.h"
#include "ui/specialpages/special_pages_constraint_checker.h"
#include "ui/specialpages/special_pages_list_info.h"

namespace Qvpf {

namespace {

// Codes compared with the list's GetOpenDialog(). The edit code selects the list's Edit calls over
// its Add calls; the exceptions code only decides whether the selected pages are loaded.
constexpr int kOpenedForEdit = 4;
constexpr int kOpenedForExceptions = 3;

// The first value of a keyword of a setting; empty without one.
std::string FirstValue(IDataMgr_UI* dataMgr, const std::string& feature, const char* keyword) {
  std::vector<std::string> values;
  // A null manager, a failed lookup and a keyword without values all give an empty string, so
  // callers treat empty as "no default known".
  if (!dataMgr || dataMgr->GetFeatureKeyword(feature, keyword, values) != S_OK || values.empty()) return {};
  return values.front();
}

const char* OnOff(bool on) { return on ? "On" : "Off"; }

// The pointers are borrowed from the list and keep its order; use them only until the list is next
// changed. Order matters because the loaders take the first entry as the reference for all the
// others and load nothing if it is of another kind.
std::vector<const CSPElement*> Selected(const CSP_ListViewDisplayInfo* list) {
  std::vector<const CSPElement*> selected;
  if (!list) return selected;
  for (const auto& element : list->Elements())
    if (element->GetState() == kSPStateSelected) selected.push_back(element.get());
  return selected;
}

// What the selected elements of one kind share: a value that differs puts its "NoChange" setting on.
struct PaperMix {
  // Keeps a reference, so the first element must outlive the mix. The others are compared with it
  // alone, and a difference once found stays set.
  explicit PaperMix(const CSPElement& first) : first(first) {}
  void Add(const CSPElement& other) {
    // Custom dimensions count only when both sizes are "SpecifySize": two "Letter" elements with
    // different stored widths still share their size. Once the sizes differ, dimensions and units
    // are no longer looked at.
    if (!sizeDiffers) {
      if (other.GetPaperSize() != first.GetPaperSize()) {
        sizeDiffers = true;
      } else if (first.GetPaperSize() == "SpecifySize") {
        if (other.GetCustomLength() != first.GetCustomLength() || other.GetCustomWidth() != first.GetCustomWidth())
          sizeDiffers = true;
        else if (other.GetUnits() != first.GetUnits())
          mixedUnits = true;
      }
    }
    colorDiffers = colorDiffers || other.GetPaperColor() != first.GetPaperColor();
    typeDiffers = typeDiffers || other.GetPaperType() != first.GetPaperType();
    // Compared for inserts too, but only the exceptions dialog reads the result.
    duplexDiffers = duplexDiffers || other.GetExceptionDuplex() != first.GetExceptionDuplex();
  }
  // The shared value, or the setting's default where the elements differ.
  std::string Value(IDataMgr_UI* dataMgr, const char* feature, const std::string& own, bool differs) const {
    if (!differs) return own;
    const std::string fallback = FirstValue(dataMgr, feature, "DefaultOption");
    // Without a known default the first element's own value is used, so the setting is not given
    // an empty option.
    return fallback.empty() ? own : fallback;
  }
  std::string Units() const { return mixedUnits ? "Inches" : first.GetUnits(); }

  const CSPElement& first;
  bool sizeDiffers = false, colorDiffers = false, typeDiffers = false, duplexDiffers = false, mixedUnits = false;
};

// Builds the comma-separated page list: "3" and then "7" give "3, 7". An empty addition leaves no
// stray separator.
void AppendPages(std::string& pages, const std::string& more) {
  if (more.empty()) return;
  if (!pages.empty()) pages += ", ";
  pages += more;
}

}  // namespace

// ---- shared

CSP_ListViewDisplayInfo* CDlgAddSpecialPages::List() const { return GetSPListInfoMap()->GetListInfo(0); }

std::string CDlgAddSpecialPages::Read(const char* feature) const {
  std::string value;
  // A failed read gives an empty string, whatever the call may have left in the variable.
  if (!dataMgr_ || dataMgr_->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

void CDlgAddSpecialPages::SetWithSolutions(const std::string& feature, const std::string& option) {
  if (!dataMgr_) return;
  CFinalSolutionsInfo solutions;
  // Nothing is written if the rules cannot resolve the request. Otherwise just the pairs in the
  // solutions are set, and these may touch settings other than the one asked for, so the order of
  // successive calls matters.
  if (dataMgr_->ResolveAndCheckLocks(feature, option, solutions) != S_OK) return;
  for (const CstSettingRecord* entry : solutions.GetEntries())
    if (entry) dataMgr_->SetValue(entry->feature, entry->option);
}

void CDlgAddSpecialPages::SetIntWithSolutions(const std::string& feature, int value) {
  SetWithSolutions(feature, std::to_string(value));
}

bool CDlgAddSpecialPages::IsEditMode() { return List()->GetOpenDialog() == kOpenedForEdit; }

void CDlgAddSpecialPages::SetTitleFromResource(UINT id) {
  std::u16string title;
  // The title already held stays if the string is missing or empty.
  if (dataMgr_ && dataMgr_->GetResourceString(id, title) && !title.empty()) title_ = title;
}

void CDlgAddSpecialPages::RaiseFlag() {
  // Goes through the sheet's constraint handler, unlike the covers dialog's override, which sets
  // the value directly.
  if (dataMgr_) dataMgr_->ChangeOptionSilently(FlagFeature(), "True", dataMgr_->GetCstHandler());
}

void CDlgAddSpecialPages::ClearNoChange() {
  if (!dataMgr_) return;
  for (const char* feature : {"SPPaperSizeNoChange", "SPPaperColorNoChange", "SPPaperTypeNoChange"})
    dataMgr_->SetValue(feature, "Off");
}

void CDlgAddSpecialPages::StoreList() {
  DWORD size = 0;
  // If the list gives no value, the stored setting keeps its old bytes, but the owner is still
  // asked to refresh. The message is posted, so this call does not wait for the owner to handle
  // it.
  if (const BYTE* value = List()->Serialize(&size); value && dataMgr_)
    dataMgr_->SetFeatureData("SpecialPagesSummary", value, size);
  if (HWND owner = GetOwnerWindow()) PostMessageW(owner, kMsgRefreshControls, 0, 0);
}

LRESULT CDlgAddSpecialPages::OnInitDialog(CMsgInfo* message) {
  if (dataMgr_) {
    CFinalSolutionsInfo opening;
    if (dataMgr_->ResolveAndCheckLocks("DocProp", "OPEN", opening) == S_OK)
      for (const CstSettingRecord* entry : opening.GetEntries())
        if (entry) dataMgr_->SetValue(entry->feature, entry->option);
  }
  RaiseFlag();
  // The two ways are exclusive: no defaults are put under loaded elements, so a setting that
  // LoadFromList does not write keeps what it held before.
  if (HasElementToLoad()) {
    LoadFromList();
  } else {
    // Without a context the sheet kind passed is 0.
    CUICmd_Default_SP(dataMgr_, layoutName_, GetContext() ? GetContext()->SheetKind() : 0).Execute();
    ClearNoChange();
  }
  // The title is replaced before the base class handles the message.
  if (IsEditMode()) SetTitleFromResource(EditTitleId());
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgAddSpecialPages::OnCancel(CMsgInfo* message) {
  if (dataMgr_) dataMgr_->SetValue(FlagFeature(), "False");
  return CDspDlg::OnCancel(message);
}

// ---- covers

void CDlgAddCovers::RaiseFlag() {
  if (dataMgr_) dataMgr_->SetValue(FlagFeature(), "True");
}

LRESULT CDlgAddCovers::OnInitDialog(CMsgInfo* message) {
  // The owner page shows the list as it will be once the dialog opens.
  if (HWND owner = GetOwnerWindow()) PostMessageW(owner, kMsgRefreshControls, 0, 0);
  return CDlgAddSpecialPages::OnInitDialog(message);
}

bool CDlgAddCovers::HasElementToLoad() {
  const auto& elements = List()->Elements();
  // Covers are looked for at the two ends of the list, whatever is selected or being edited. The
  // empty test must come first, as front() and back() need an element.
  return !elements.empty() &&
         (elements.front()->GetKind() == kSPKindFrontCover || elements.back()->GetKind() == kSPKindBackCover);
}

void CDlgAddCovers::LoadFromList() {
  const auto& elements = List()->Elements();
  if (elements.empty()) return;
  // In a list of one element both ends are the same object; the kind tests then let it count as a
  // front or a back cover, not both.
  const CSPElement* front = elements.front()->GetKind() == kSPKindFrontCover ? elements.front().get() : nullptr;
  const CSPElement* back = elements.back()->GetKind() == kSPKindBackCover ? elements.back().get() : nullptr;
  if (front && back) {
    const std::string option = front->GetCoverOption();
    // With both covers present the front one's option decides. Any other text leaves
    // "CoverOptions" as it was.
    if (option == "BothDifferent" || option == "Both") SetWithSolutions("CoverOptions", option);
  } else if (front) {
    SetWithSolutions("CoverOptions", "FrontOnly");
  } else if (back) {
    SetWithSolutions("CoverOptions", "BackOnly");
  }
  if (front) {
    // Each call may also write settings named by its solutions, so a later line wins over an
    // earlier one. The custom width and length therefore follow the size and the units, whose
    // solutions could otherwise replace them.
    SetWithSolutions("SPPaperSize", front->GetPaperSize());
    SetWithSolutions("SPPaperColor", front->GetPaperColor());
    SetWithSolutions("SPPaperType", front->GetPaperType());
    SetWithSolutions("SPTray8Inserter", front->GetTray8Inserter());
    SetWithSolutions("CoverPrintingOptions", front->GetCoverPrintingOption());
    SetWithSolutions("Units", front->GetUnits());
    SetIntWithSolutions("SPCustomPageWidth", front->GetCustomWidth());
    SetIntWithSolutions("SPCustomPageLength", front->GetCustomLength());
  }
  if (back) {
    // A back cover's units are not taken: the dialog shows one unit, the front cover's.
    SetWithSolutions("SPPaperSize2nd", back->GetPaperSize());
    SetWithSolutions("SPPaperColor2nd", back->GetPaperColor());
    SetWithSolutions("SPPaperType2nd", back->GetPaperType());
    SetWithSolutions("SPTray8Inserter2nd", back->GetTray8Inserter());
    SetWithSolutions("BackCoverPrintingOptions", back->GetCoverPrintingOption());
    SetIntWithSolutions("SPCustomPageWidth2nd", back->GetCustomWidth());
    SetIntWithSolutions("SPCustomPageLength2nd", back->GetCustomLength());
  }
}

LRESULT CDlgAddCovers::OnOK(CMsgInfo*) {
  // A control that refuses its value keeps the dialog before anything reaches the list.
  if (!Validate()) return 0;
  if (dataMgr_) {
    dataMgr_->SetValue(FlagFeature(), "False");
    // Must run before StoreList, which serialises whatever the list then holds. Its result is not
    // examined.
    List()->ApplyCoverOptions(dataMgr_);
  }
  StoreList();
  EndDialog(window_, IDOK);
  return 0;
}

// ---- inserts and exceptions

LRESULT CDlgAddPages::OnOK(CMsgInfo*) {
  // A refused value leaves both the list and the raised flag untouched.
  if (!Validate()) return 0;
  if (dataMgr_) dataMgr_->SetValue(FlagFeature(), "False");
  const int result = ApplyToList();
  // Only a completed edit is stored and closes the dialog. The code that brings the message
  // depends on the dialog: a result of 3 shows it for exceptions but stays silent for inserts,
  // whose code is 1.
  if (result == kSPEditDone) {
    StoreList();
    EndDialog(window_, IDOK);
  } else if (result == RefusalShown()) {
    CCstMessage_90(dataMgr_, StringResourceLibrary(dataMgr_), window_, PagesFeature()).ShowWithArgs(4049, 4050);
  }
  return 0;
}

bool CDlgAddInserts::HasElementToLoad() {
  int count = 0;
  // GetSelectionKind fills the count before it is compared. Outside an edit exactly one insert
  // must be selected; with two, the dialog starts from its defaults.
  return IsEditMode() || (List()->GetSelectionKind(&count) == kSPKindInsert && count == 1);
}

void CDlgAddInserts::LoadFromList() {
  const std::vector<const CSPElement*> selected = Selected(List());
  if (selected.empty() || selected.front()->GetKind() != kSPKindInsert) return;
  const CSPElement& first = *selected.front();
  PaperMix mix(first);
  // A page of 0 or less is left out of the text. Inserts at pages 3, 0 and 7 give "3, 7".
  std::string pages = first.GetPage() > 0 ? std::to_string(first.GetPage()) : std::string();
  std::size_t inserterOn = first.GetTray8Inserter() == "On" ? 1 : 0;
  // Other elements selected beside the inserts have no inserter: only the inserts count.
  std::size_t inserts = 1;
  bool quantityUnknown = false;
  for (std::size_t i = 1; i < selected.size(); ++i) {
    const CSPElement& insert = *selected[i];
    if (insert.GetKind() != kSPKindInsert) continue;
    ++inserts;
    if (insert.GetPage() > 0) AppendPages(pages, std::to_string(insert.GetPage()));
    mix.Add(insert);
    if (insert.GetTray8Inserter() == "On") ++inserterOn;
    // Quantities are compared only if the first one is positive; otherwise the first insert's
    // number is used as it stands.
    if (first.GetQuantity() > 0 && insert.GetQuantity() != first.GetQuantity()) quantityUnknown = true;
  }
  SetWithSolutions("SPPaperSize", mix.Value(dataMgr_, "SPPaperSize", first.GetPaperSize(), mix.sizeDiffers));
  SetWithSolutions("SPPaperColor", mix.Value(dataMgr_, "SPPaperColor", first.GetPaperColor(), mix.colorDiffers));
  SetWithSolutions("SPPaperType", mix.Value(dataMgr_, "SPPaperType", first.GetPaperType(), mix.typeDiffers));
  SetWithSolutions("SPPaperSizeNoChange", OnOff(mix.sizeDiffers));
  SetWithSolutions("SPPaperColorNoChange", OnOff(mix.colorDiffers));
  SetWithSolutions("SPPaperTypeNoChange", OnOff(mix.typeDiffers));
  // "On" needs every selected insert to have it: with two of three on, 2 is not 3 and the setting
  // becomes "Off". There is no "NoChange" switch for this one.
  SetWithSolutions("SPTray8Inserter", OnOff(inserterOn == inserts));
  const std::string quantity = quantityUnknown ? FirstValue(dataMgr_, "InsertQuantity", "DefaultOption")
                                               : std::to_string(first.GetQuantity());
  // When the quantities differ and no default is known, the setting is left alone.
  if (!quantity.empty()) SetWithSolutions("InsertQuantity", quantity);
  // Empty text means that no selected insert has a positive page, and the position then becomes
  // "Before".
  SetWithSolutions("InsertOptions", pages.empty() ? "Before" : "After");
  SetWithSolutions("Units", mix.Units());
  SetWithSolutions("InsertPages", pages);
  // The dimensions come from the first insert even when the sizes differ.
  SetIntWithSolutions("SPCustomPageWidth", first.GetCustomWidth());
  SetIntWithSolutions("SPCustomPageLength", first.GetCustomLength());
}

int CDlgAddInserts::ApplyToList() {
  return IsEditMode() ? List()->EditInserts(dataMgr_) : List()->AddInserts(dataMgr_);
}

void CDlgAddExceptions::ClearNoChange() {
  // The shared OnInitDialog reaches this override after the defaults command, so the three common
  // switches and the duplex one are cleared together.
  CDlgAddSpecialPages::ClearNoChange();
  if (dataMgr_) dataMgr_->SetValue("ExceptionDuplexNoChange", "Off");
}

bool CDlgAddExceptions::HasElementToLoad() {
  int count = 0;
  return IsEditMode() || (List()->GetSelectionKind(&count) == kSPKindException && count == 1);
}

void CDlgAddExceptions::LoadFromList() {
  CSP_ListViewDisplayInfo* list = List();
  const std::vector<const CSPElement*> selected = Selected(list);
  if (selected.empty() || selected.front()->GetKind() != kSPKindException) return;
  const CSPElement& first = *selected.front();
  PaperMix mix(first);
  // The list gives page ranges as UTF-16 text, while settings take UTF-8 strings.
  std::string pages = qv::Utf16ToUtf8(list->GetPageRangeText(&first));
  for (std::size_t i = 1; i < selected.size(); ++i) {
    const CSPElement& exception = *selected[i];
    if (exception.GetKind() != kSPKindException) continue;
    AppendPages(pages, qv::Utf16ToUtf8(list->GetPageRangeText(&exception)));
    mix.Add(exception);
  }
  SetWithSolutions("SPPaperSize", mix.Value(dataMgr_, "SPPaperSize", first.GetPaperSize(), mix.sizeDiffers));
  SetWithSolutions("SPPaperColor", mix.Value(dataMgr_, "SPPaperColor", first.GetPaperColor(), mix.colorDiffers));
  SetWithSolutions("SPPaperType", mix.Value(dataMgr_, "SPPaperType", first.GetPaperType(), mix.typeDiffers));
  // Mixed duplex values fall back to the setting's default, as paper values do, and the matching
  // switch below is turned on.
  SetWithSolutions("ExceptionDuplex",
                   mix.Value(dataMgr_, "ExceptionDuplex", first.GetExceptionDuplex(), mix.duplexDiffers));
  SetWithSolutions("SPPaperSizeNoChange", OnOff(mix.sizeDiffers));
  SetWithSolutions("SPPaperColorNoChange", OnOff(mix.colorDiffers));
  SetWithSolutions("SPPaperTypeNoChange", OnOff(mix.typeDiffers));
  SetWithSolutions("ExceptionDuplexNoChange", OnOff(mix.duplexDiffers));
  SetWithSolutions("Units", mix.Units());
  if (list->GetOpenDialog() == kOpenedForExceptions) {
    // Adding beside a selected exception starts from its settings but not from its pages.
    const std::string fallback = FirstValue(dataMgr_, "ExceptionPages", "DefaultOption");
    // The rules are run only if the setting does not already hold its default. The page text
    // gathered above is not used here.
    if (Read("ExceptionPages") != fallback) SetWithSolutions("ExceptionPages", fallback);
  } else {
    SetWithSolutions("ExceptionPages", pages);
  }
  SetIntWithSolutions("SPCustomPageWidth", first.GetCustomWidth());
  SetIntWithSolutions("SPCustomPageLength", first.GetCustomLength());
}

int CDlgAddExceptions::ApplyToList() {
  return IsEditMode() ? List()->EditExceptions(dataMgr_) : List()->AddExceptions(dataMgr_);
}

// ---- the list as a dialog

LRESULT CDlgSepcialPage::OnInitDialog(CMsgInfo* message) {
  // The list is filled before the base class opens the dialog.
  GetSPListInfoMap()->GetListInfo(0)->LoadFromSettings(dataMgr_);
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgSepcialPage::OnOK(CMsgInfo* message) {
  // The flags must follow the list before the dialog closes, or the other pages' rules see the old one.
  try {
    CSPConstraintChecker(dataMgr_).CheckAllElements();
  } catch (const std::exception& error) {
    // A failed check is logged and does not keep the dialog open: the base class's OK runs either
    // way.
    LogUiFailure("CDlgSepcialPage::OnOK", error);
  }
  return CDspDlg::OnOK(message);
}

}  // namespace Qvpf
