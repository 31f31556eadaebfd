// The custom-form dialog ("DLG_D052_CustomForm"): the user's own paper forms, kept in the spooler's
// forms database (shared forms) or in the user's registry (local forms), one of them picked as the
// paper size, or the typed size used once as the custom paper size. The dialog's state lives in
// settings ("CustomFormName", "CustomFormWidth", "CustomFormLength" in tenths of a millimetre,
// "ShareCustomForm", "AddCustomForm", "CustomFormListView" with the selected form's key or "None",
// "CustomFormSizeInfo", "SaveCustomForm"); the forms are read and written only through CForm.
//
// - Forms are written at once by Save and Delete, whatever OK or Cancel do later; OK and Cancel
//   only decide which paper size the sheet keeps.
// - The store limits ("*MaxLocalForm:", "*MaxCommonForm:") are held by four constraint hooks and
//   the messages 99 and 100 of CCstMessageCreator_AddCustomForm; Save adds no form past them.
// - On the device sheet the dialog only manages forms: OK hidden, Cancel reads "Close" (4008), no
//   margin check on saving.
#pragma once

#include <string>

#include "framework/constraints/cst_handler_override.h"
#include "framework/description/model/form_record.h"
#include "platform/base/win_types.h"
#include "ui/core/pages/dsp_dlg.h"

namespace Qvpf {

class CForm;
class IDataMgr_UI;

inline constexpr const char* kCustomFormLayout = "DLG_D052_CustomForm";
inline constexpr UINT kDefaultFormNameId = 20504;
inline constexpr int kDefaultFormWidth = 2100;
inline constexpr int kDefaultFormLength = 2970;

// What the store rules weigh: the counts, the description's maxima and the access level of the
// spooler's database (1 no write access, 2 add only, 3 add and change).
struct CustomFormLimits {
  DWORD local = 0;
  DWORD shared = 0;
  DWORD maxLocal = 0;
  DWORD maxShared = 0;
  int access = 3;

  bool SharedFull() const { return shared >= maxShared; }
  bool LocalFull() const { return local >= maxLocal; }
};
CustomFormLimits ReadCustomFormLimits(IDataMgr_UI* dataMgr, CForm* forms);

// The dialog settings from a stored form; "SaveCustomForm" "Disable", "AddCustomForm" "Off".
void ShowCustomForm(IDataMgr_UI* dataMgr, const FormRecord& form);
// The dialog settings of no form: the default name and 2100 x 2970, shared, nothing selected.
void ClearCustomForm(IDataMgr_UI* dataMgr);
// The form the settings describe: user flags, micrometres, shared (kind 1) while "ShareCustomForm"
// is "On", else local, no key.
FormRecord BuildCustomForm(IDataMgr_UI* dataMgr);
// The form selected in "CustomFormListView"; false for "None" or a key no store holds.
bool FindSelectedForm(IDataMgr_UI* dataMgr, CForm* forms, FormRecord& form);
// A length shorter than the width: message 87 and the two swapped; true when it swapped (or the
// sizes cannot be read), so that nothing is saved.
bool SwapShorterLength(IDataMgr_UI* dataMgr, HWND owner);
// The size column of the list: what follows the size text's last "(", without the closing ")";
// empty without a "(".
std::u16string FormSizeColumn(const std::u16string& sizeText);

// The hooks' common part: the data manager and the forms object they weigh.
class CCstHandler_CustomForm : public CCstHandler_Override {
 public:
  CCstHandler_CustomForm(ICstHandler* inner, IDataMgr_UI* dataMgr, CForm* forms)
      : CCstHandler_Override(inner), dataMgr_(dataMgr), forms_(forms) {}

 protected:
  IDataMgr_UI* dataMgr_;
  CForm* forms_;
};

// Ticking "AddCustomForm" against the store limits (see the .cpp for the rules).
class CCstHandler_AddCustomForm : public CCstHandler_CustomForm {
 public:
  using CCstHandler_CustomForm::CCstHandler_CustomForm;
  bool WhyConstrained(int a, int b, const std::string& feature, const std::string& option, CWhyCstInfo& why) override;
  bool ResolveChange(int a, int b, const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& solutions) override;
};

// Dimmed (8) without write access to the spooler, or while a new form could go only locally.
class CCstHandler_ShareCustomForm : public CCstHandler_CustomForm {
 public:
  using CCstHandler_CustomForm::CCstHandler_CustomForm;
  int GetFeatureState(const std::string& feature) override;
};

// Dimmed (8) when the selected form is shared without write access, or a printer form (flags 2)
// where forms can only be added.
class CCstHandler_DeleteCustomForm : public CCstHandler_CustomForm {
 public:
  using CCstHandler_CustomForm::CCstHandler_CustomForm;
  int GetFeatureState(const std::string& feature) override;
};

// The size fields dimmed (8) while the selected form cannot be changed at the access level.
class CCstHandler_Decimal_CustomForm : public CCstHandler_CustomForm {
 public:
  using CCstHandler_CustomForm::CCstHandler_CustomForm;
  int GetFeatureState(const std::string& feature) override;
};

class CDlgCustomForm : public CDspDlg {
 public:
  CDlgCustomForm(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify);

  // The current paper's form, else the defaults; then the controls.
  LRESULT OnInitDialog(CMsgInfo* message) override;
  // The selected form as the paper size, or (after message 102) the typed size as the custom size.
  LRESULT OnOK(CMsgInfo* message) override;

  bool OnDocumentSheet() const;

 private:
  CForm* forms_;
};

}  // namespace Qvpf
