/*
 * Carries a paper form between its stored record and the settings the dialog's controls show, and
 * decides when a form may be added, shared, resized or deleted. Opening the dialog fills the
 * settings from the current paper's form, or with defaults, and then hands over to the base class.
 * While it is open, the hook classes read the store's state afresh and combine it with the answer
 * of the rules they wrap. OK turns the settings into a paper size through the data manager's
 * rules. The settings are the shared state: the free functions keep nothing between calls.
 */
#include "ui/dialogs/custom_form.h"

#include <string>
#include <vector>

#include "framework/constraints/cst_action.h"
#include "framework/constraints/cst_info.h"
#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/settings/devmode/form.h"
#include "platform/user/dialog.h"
#include "platform/user/window.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/dialogs/poster_booklet.h"

namespace Qvpf {

namespace {

// A null data manager counts as a failed read, so callers can pass theirs on unchecked.
bool Read(IDataMgr_UI* dataMgr, const std::string& feature, std::string& value) {
  return dataMgr && dataMgr->GetValue(feature, value) == S_OK;
}

bool Is(IDataMgr_UI* dataMgr, const std::string& feature, const char* option) {
  std::string value;
  return Read(dataMgr, feature, value) && value == option;
}

// Falls back to an empty name when the resource cannot be read, dropping whatever a failed call
// may have left in the string.
std::u16string DefaultFormName(IDataMgr_UI* dataMgr) {
  std::u16string name;
  if (!dataMgr || !dataMgr->GetResourceString(kDefaultFormNameId, name)) name.clear();
  return name;
}

CForm* FormsOf(IDataMgr_UI* dataMgr) { return CForm::GetInstance(dataMgr ? dataMgr->GetModelMgr() : nullptr); }

}  // namespace

CustomFormLimits ReadCustomFormLimits(IDataMgr_UI* dataMgr, CForm* forms) {
  CustomFormLimits limits;
  // The defaults have counts and maxima of zero, so without a forms object both stores report full
  // (0 >= 0) and no form can be added.
  if (!forms) return limits;
  IDeviceModelMgr* manager = dataMgr ? dataMgr->GetModelMgr() : nullptr;
  limits.local = forms->CountLocalForms();
  limits.shared = forms->CountCommonForms();
  limits.maxLocal = forms->GetMaxLocalForm(manager);
  limits.maxShared = forms->GetMaxCommonForm(manager);
  limits.access = forms->TestDatabaseAccess();
  return limits;
}

void ShowCustomForm(IDataMgr_UI* dataMgr, const FormRecord& form) {
  if (!dataMgr) return;
  dataMgr->SetCurrentOptionW("CustomFormName", form.FormName);
  // Records hold micrometres and settings tenths of a millimetre: 210000 becomes 2100. The
  // division drops any remainder below a tenth.
  dataMgr->SetCurrentOptionInt("CustomFormWidth", form.Width / 100);
  dataMgr->SetCurrentOptionInt("CustomFormLength", form.Length / 100);
  dataMgr->SetValue("ShareCustomForm", form.FormType == kFormTypeCommon ? "On" : "Off");
  dataMgr->SetValue("CustomFormListView", form.OptionName);
  dataMgr->SetCurrentOptionW("CustomFormSizeInfo", form.DisplayText);
  dataMgr->SetValue("SaveCustomForm", "Disable");
  dataMgr->SetValue("AddCustomForm", "Off");
}

// Unlike ShowCustomForm this leaves "AddCustomForm" as it is, so the caller decides whether a new
// form is still being entered.
void ClearCustomForm(IDataMgr_UI* dataMgr) {
  if (!dataMgr) return;
  dataMgr->SetCurrentOptionW("CustomFormName", DefaultFormName(dataMgr));
  dataMgr->SetCurrentOptionInt("CustomFormWidth", kDefaultFormWidth);
  dataMgr->SetCurrentOptionInt("CustomFormLength", kDefaultFormLength);
  dataMgr->SetValue("ShareCustomForm", "On");
  dataMgr->SetValue("CustomFormListView", "None");
  dataMgr->SetCurrentOptionW("CustomFormSizeInfo", u"");
  dataMgr->SetValue("SaveCustomForm", "Disable");
}

FormRecord BuildCustomForm(IDataMgr_UI* dataMgr) {
  FormRecord form;
  if (!dataMgr) return form;
  LONG width = 0, length = 0;
  dataMgr->GetCurrentOptionValue("CustomFormWidth", &width);
  dataMgr->GetCurrentOptionValue("CustomFormLength", &length);
  form.Flags = FORM_USER;
  // The reverse of ShowCustomForm's division: 2100 tenths become 210000 micrometres.
  form.Width = static_cast<std::int32_t>(width) * 100;
  form.Length = static_cast<std::int32_t>(length) * 100;
  // Left, bottom, right, top, as the forms object keeps a spooler form's area.
  form.ImageableArea = {0, form.Length, form.Width, 0};
  form.FormType = Is(dataMgr, "ShareCustomForm", "On") ? kFormTypeCommon : kFormTypeLocal;
  dataMgr->GetCurrentOptionW("CustomFormName", form.FormName);
  return form;
}

bool FindSelectedForm(IDataMgr_UI* dataMgr, CForm* forms, FormRecord& form) {
  std::string key;
  // The tests run from left to right, so the lookup happens only with a forms object and a real
  // key. A true result therefore also tells the caller that forms is not null.
  return forms && Read(dataMgr, "CustomFormListView", key) && key != "None" && !key.empty() &&
         forms->FindByInternalName(key, form);
}

bool SwapShorterLength(IDataMgr_UI* dataMgr, HWND owner) {
  LONG width = 0, length = 0;
  if (!dataMgr || dataMgr->GetCurrentOptionValue("CustomFormWidth", &width) != S_OK ||
      dataMgr->GetCurrentOptionValue("CustomFormLength", &length) != S_OK)
    return true;
  // A square sheet passes. A width of 2970 with a length of 2100 brings the message and is stored
  // as 2100 x 2970.
  if (length >= width) return false;
  CCstMessage_87 message(dataMgr, StringResourceLibrary(dataMgr), owner);
  message.Show();
  dataMgr->SetCurrentOptionInt("CustomFormWidth", static_cast<int>(length));
  dataMgr->SetCurrentOptionInt("CustomFormLength", static_cast<int>(width));
  return true;
}

std::u16string FormSizeColumn(const std::u16string& sizeText) {
  // The last bracket is taken because the name in front may contain brackets itself: "Card (old)
  // (100 x 150 mm)" gives "100 x 150 mm".
  const std::size_t open = sizeText.rfind(u'(');
  if (open == std::u16string::npos) return {};
  std::u16string part = sizeText.substr(open + 1);
  if (!part.empty() && part.back() == u')') part.pop_back();
  return part;
}

// ---- the hooks

// 1. Shared store full, room locally, sharing on: ask (4) to share off ("WARNING_99").
// 2. Both full, sharing on: refused (5, "WARNING_100").
// 3. Room where the form goes: allowed; without write access to the spooler silently (1) with
//    sharing off.
// 4. Local store full, sharing off: refused (5, "WARNING_100").
bool CCstHandler_AddCustomForm::WhyConstrained(int a, int b, const std::string& feature, const std::string& option,
                                               CWhyCstInfo& why) {
  // When the wrapped rules see no constraint, that answer stands and the store limits are not
  // looked at.
  if (!CCstHandler_Override::WhyConstrained(a, b, feature, option, why)) return false;
  // The box is already ticked, so the base class's reasons are passed on without a store rule
  // added.
  if (Is(dataMgr_, "AddCustomForm", "On")) return true;
  const CustomFormLimits limits = ReadCustomFormLimits(dataMgr_, forms_);
  // If the read leaves this empty, it matches neither "On" nor "Off" and the request takes the
  // branch that allows the form.
  std::string share;
  Read(dataMgr_, "ShareCustomForm", share);
  // With 5 of 5 shared and 2 of 10 local forms, turning sharing off is offered. With 10 of 10
  // local forms as well, there is nowhere left to put the form and it is refused.
  if (limits.SharedFull() && share == "On") {
    if (!limits.LocalFull()) {
      why.SetLevel(kCstLevelSelection);
      why.AddSolution("ShareCustomForm", "Off", kCstLevelSelection);
      why.SetMessageKey("WARNING_99");
    } else {
      why.SetLevel(kCstLevelNotAllow);
      why.SetMessageKey("WARNING_100");
    }
  } else if (!limits.LocalFull() || share != "Off") {
    // At the other access levels nothing is added, and the reasons stay as the base class filled
    // them.
    if (limits.access == 1) {
      why.SetLevel(kCstLevelSilentChange);
      why.AddSolution("ShareCustomForm", "Off", kCstLevelSilentChange);
    }
  } else {
    why.SetLevel(kCstLevelNotAllow);
    why.SetMessageKey("WARNING_100");
  }
  return true;
}

bool CCstHandler_AddCustomForm::ResolveChange(int a, int b, const std::string& feature, const std::string& option,
                                              CFinalSolutionsInfo& solutions) {
  if (!CCstHandler_Override::ResolveChange(a, b, feature, option, solutions)) return false;
  const CustomFormLimits limits = ReadCustomFormLimits(dataMgr_, forms_);
  // Kept as the rules have it: a local store exactly full still gets the shared form turned off.
  if ((limits.SharedFull() && limits.local <= limits.maxLocal && Is(dataMgr_, "ShareCustomForm", "On")) ||
      limits.access == 1)
    solutions.SetSolution("ShareCustomForm", "Off");
  return true;
}

// The stricter of two states wins: the wrapped rules' state is kept when it is above dimmed and
// raised to dimmed when it is below. The other two state hooks combine their answers the same way.
int CCstHandler_ShareCustomForm::GetFeatureState(const std::string& feature) {
  const int inner = CCstHandler_Override::GetFeatureState(feature);
  const CustomFormLimits limits = ReadCustomFormLimits(dataMgr_, forms_);
  if (limits.access == 1 || (limits.SharedFull() && !limits.LocalFull() && Is(dataMgr_, "AddCustomForm", "On")))
    return inner > kCstLevelDimout ? inner : kCstLevelDimout;
  return inner;
}

int CCstHandler_DeleteCustomForm::GetFeatureState(const std::string& feature) {
  const int inner = CCstHandler_Override::GetFeatureState(feature);
  FormRecord form;
  // Without a selected form there is nothing to protect, so the wrapped state stands. Past this
  // line forms_ is known not to be null.
  if (!FindSelectedForm(dataMgr_, forms_, form)) return inner;
  const int access = forms_->TestDatabaseAccess();
  if ((access == 1 && form.FormType == kFormTypeCommon) || (access == 2 && form.Flags == FORM_PRINTER))
    return inner > kCstLevelDimout ? inner : kCstLevelDimout;
  return inner;
}

int CCstHandler_Decimal_CustomForm::GetFeatureState(const std::string& feature) {
  const int inner = CCstHandler_Override::GetFeatureState(feature);
  FormRecord form;
  // The lookup must come first: it rejects a null forms_ before the pointer is used for the access
  // test.
  if (FindSelectedForm(dataMgr_, forms_, form) && !forms_->IsChangeable(form, forms_->TestDatabaseAccess()))
    return inner > kCstLevelDimout ? inner : kCstLevelDimout;
  return inner;
}

// ---- the dialog

CDlgCustomForm::CDlgCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
    : CDspDlg(context, dataMgr, std::move(layoutName), mayModify), forms_(FormsOf(dataMgr)) {}

// A missing context counts as not being the document sheet.
bool CDlgCustomForm::OnDocumentSheet() const { return GetContext() && GetContext()->SheetKind() == 1; }

LRESULT CDlgCustomForm::OnInitDialog(CMsgInfo* message) {
  std::string paper;
  FormRecord form;
  // The paper key is kept outside the condition because the other branch still needs it when no
  // store holds such a form.
  if (dataMgr_ && Read(dataMgr_, "PaperSize", paper) && forms_ && forms_->FindByInternalName(paper, form)) {
    ShowCustomForm(dataMgr_, form);
  } else if (dataMgr_) {
    dataMgr_->SetCurrentOptionW("CustomFormName", DefaultFormName(dataMgr_));
    LONG width = kDefaultFormWidth, length = kDefaultFormLength;
    // The two sizes are taken as a pair: if either read fails, both go back to the defaults, so a
    // custom width is not combined with a default length.
    if (paper == "SpecifySize" && (dataMgr_->GetCurrentOptionValue("CustomPageWidth", &width) != S_OK ||
                                   dataMgr_->GetCurrentOptionValue("CustomPageLength", &length) != S_OK)) {
      width = kDefaultFormWidth;
      length = kDefaultFormLength;
    }
    dataMgr_->SetCurrentOptionInt("CustomFormWidth", static_cast<int>(width));
    dataMgr_->SetCurrentOptionInt("CustomFormLength", static_cast<int>(length));
    dataMgr_->SetValue("ShareCustomForm", "On");
    dataMgr_->SetValue("CustomFormListView", "None");
    dataMgr_->SetCurrentOptionW("CustomFormSizeInfo", u"");
    const CustomFormLimits limits = ReadCustomFormLimits(dataMgr_, forms_);
    const bool document = OnDocumentSheet();
    // The dialog opens ready for a new form only on the document sheet and while the shared store
    // has room, for example with 3 of 10 forms.
    dataMgr_->SetValue("AddCustomForm", document && limits.shared < limits.maxShared ? "On" : "Off");
    // This has to follow the "On" written above, which it overrides when the spooler's database
    // cannot be written.
    if (document && limits.access == 1) dataMgr_->SetValue("ShareCustomForm", "Off");
  }
  // The base class runs last, when the settings are complete.
  return CDspDlg::OnInitDialog(message);
}

LRESULT CDlgCustomForm::OnOK(CMsgInfo* message) {
  if (!Validate() || !dataMgr_) return 0;
  // After a swap the dialog stays open with the exchanged sizes shown, and the user has to press
  // OK again to accept them.
  if (SwapShorterLength(dataMgr_, window_)) {
    if (message) message->PostUpdate();
    return 0;
  }
  std::string key;
  if (!Read(dataMgr_, "CustomFormListView", key)) return 0;
  ICstHandler* rules = dataMgr_->GetCstHandler();
  if (key != "None") {
    std::vector<std::string> papers;
    // The paper size changes only if the list of papers really contains the selected key;
    // otherwise the current paper is kept.
    if (dataMgr_->EnumOptions("PaperSize", papers, 28) == S_OK)
      for (const std::string& paper : papers)
        if (paper == key) dataMgr_->ChangeOption("PaperSize", paper, rules, window_);
    // Raising the flag goes through the rules, while lowering it is a plain write that leaves it
    // "False" again.
    dataMgr_->ChangeOption("IsCustomDlgReadyToClose", "True", rules, window_);
    dataMgr_->SetValue("IsCustomDlgReadyToClose", "False");
    std::string output;
    // The output size is set to its own current value so that the rules weigh it again after the
    // paper has changed.
    if (Read(dataMgr_, "OutputPaperSize", output)) dataMgr_->ChangeOption("OutputPaperSize", output, rules, window_);
  } else {
    CCstMessage_102 question(dataMgr_, StringResourceLibrary(dataMgr_), window_);
    // Any answer but OK returns before EndDialog and leaves the dialog open with the typed sizes.
    if (question.ShowWithArgs(4085, 4086) != IDOK) return 0;
    LONG width = 0, length = 0;
    if (dataMgr_->GetCurrentOptionValue("CustomFormWidth", &width) == S_OK &&
        dataMgr_->GetCurrentOptionValue("CustomFormLength", &length) == S_OK) {
      // Both sizes are written before the paper size switches to "SpecifySize", so the rules that
      // run on the switch find the new sizes in place.
      dataMgr_->ChangeOptionInt("CustomPageWidth", static_cast<int>(width), rules, window_);
      dataMgr_->ChangeOptionInt("CustomPageLength", static_cast<int>(length), rules, window_);
      dataMgr_->ChangeOption("PaperSize", "SpecifySize", rules, window_);
    }
  }
  // The poster check only informs here: its answer never keeps the dialog open.
  CCstPosterChecker poster(dataMgr_, nullptr);
  if (poster.Prepare("PaperSize", "SpecifySize")) poster.Report("PaperSize", "SpecifySize");
  EndDialog(window_, IDOK);
  return 0;
}

}  // namespace Qvpf
