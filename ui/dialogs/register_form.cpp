/*
 * Sends a form file to the printer as one spooler job and afterwards offers the file's name as the
 * overlay name. The button's command handler picks the path and runs a single registration
 * command, whose steps hand their results on through members. The account step therefore comes
 * before the job record is filled, and the record must be complete before the monitor or the job
 * header reads it. A step that fails or is cancelled ends the registration, whereas a job monitor
 * that cannot be used merely leaves the job unrecorded.
 */
#include "ui/dialogs/register_form.h"

#include <string_view>

#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/model/feature_computed.h"
#include "framework/description/support/driver_info.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/os_helpers.h"
#include "framework/jobheader/jcl_maker.h"
#include "platform/kernel/codepage.h"
#include "platform/spooler/printers.h"
#include "platform/user/dialog.h"
#include "ui/controls/file_dialogs.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"
#include "ui/dialogs/enter_user_details.h"
#include "ui/dialogs/form_file.h"
#include "ui/docevents/jobdata/dorrik_job_record.h"
#include "ui/docevents/jobdata/dorrik_loader.h"
#include "ui/docevents/jobdata/print_time_account.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace Qvpf {

namespace {

constexpr UINT kFilterText = 20413;  // "Form Files (%s)"
// The document name may take 260 bytes and its NUL.
constexpr std::size_t kDocumentNameBytes = 260;
constexpr int kAnswerOk = 1;

// An empty text counts as sent without a call to the printer, and a write that takes fewer bytes
// than asked counts as a failure.
bool SendWhole(CFormPrinter& printer, const std::string& bytes) {
  const auto count = static_cast<DWORD>(bytes.size());
  return count == 0 || printer.Write(bytes.data(), count) == count;
}

}  // namespace

// ---- the registration

int CUICmd_RegisterForm::Execute() {
  CDeviceModelMgr* model = dataMgr_ ? dataMgr_->GetModelMgr() : nullptr;
  if (!model) return 0;
  std::u16string filter;
  if (!model->GetFeatureDisplayName("FormBrowseFilter", filter)) filter.clear();
  // An unreadable file is found out by the scan, once the job has started.
  CQvFormFile file;
  // The pattern loses its first character, so "*.abc" is passed as ".abc". The empty pattern is
  // kept apart because substr(1) on an empty string throws.
  file.Open(path_, CQvFile::kModeRead, filter.empty() ? filter : filter.substr(1));

  CPrinterInfoBuffer info(dataMgr_->GetPrinterHandle(), 2);
  if (!info.Load()) return 0;
  const auto* printer2 = reinterpret_cast<const PRINTER_INFO_2W*>(info.Buffer());
  CFormPrinter printer;
  if (!printer2->pPrinterName || !printer.Open(printer2->pPrinterName)) return 0;

  // Asked before the document is started, so a cancelled account question leaves no job in the
  // spooler.
  if (!AskAccount()) return 0;
  std::u16string documentName = file.GetDocumentName();
  // The limit counts bytes in the system's ANSI code page, not UTF-16 units: where each character
  // takes two bytes, 260 bytes hold 130 characters.
  TruncateToByteLength(documentName, GetACP(), kDocumentNameBytes);
  if (!FillJobInfo(printer, documentName)) return 0;

  // The structure only points at the name, so documentName must live through StartDoc. Neither an
  // output file nor a data type is named, which leaves both to the printer's defaults.
  DOC_INFO_1W document{documentName.data(), nullptr, nullptr};
  if (printer.StartDoc(document) == 0) return 0;
  // Declared after the printer: on a failure it goes first, closed without being sent.
  CDorrikJobRecord monitor;
  const bool monitored = OpenJobMonitor(monitor);
  if (!SendJob(printer, file)) return 0;
  printer.EndDoc();
  printer.Close();
  // The record was filled before the data went out but is sent only now, so a job that broke off
  // in SendJob is not reported.
  if (monitored) monitor.Send();
  monitor.Close();
  return 1;
}

// The account is asked as a print job of the type "Form" asks it at its start of document.
bool CUICmd_RegisterForm::AskAccount() {
  std::string system;
  if (dataMgr_->GetValue("AccountingSystem", system) != S_OK) return true;
  CDeviceModelMgr* model = dataMgr_->GetModelMgr();
  // Without the tool the registration goes on with no account from it. Once the tool is there, any
  // answer but success ends the registration, and accountFromTool_ tells FillJobInfo whether
  // toolAnswer_ holds something.
  if (system == "UseTool") {
    if (!IsAccountToolAvailable(kAccountToolProbeMs)) return true;
    AccountToolAnswerBuffer answer{};
    bool cancelled = false;
    accountFromTool_ = AskAccountTool(*model, dataMgr_->GetPrinterHandle(), owner_, answer, cancelled);
    if (accountFromTool_) toolAnswer_ = AccountToolAnswerOf(answer);
    return accountFromTool_;
  }
  if (system == "Standard" && IsAccountPopupNeeded(*model, "Form"))
    return ShowEnterUserDetails(dataMgr_, dataMgr_->GetPrinterHandle(), owner_) != kUserDetailsCancelled;
  return true;
}

// Needs AskAccount to have run. The mark for a tool account is set before the printer's data are
// read, and the tool's answer is merged last, after the fixed fields of a form job. The shortened
// document name also serves as the output destination.
bool CUICmd_RegisterForm::FillJobInfo(CFormPrinter& printer, const std::u16string& documentName) {
  jobInfo_.Bind(dataMgr_->GetModelMgr());
  if (accountFromTool_) MarkAccountFromTool(jobInfo_);
  if (!FillFromPrinter(jobInfo_, printer.GetHandle())) return false;
  jobInfo_.SetStringW(kJobInfoOutputDestination, documentName);
  jobInfo_.SetStringW(kJobInfoDocumentName, documentName);
  jobInfo_.SetJobTypeFields(2);
  jobInfo_.SetJobOwnerStrings();
  jobInfo_.SetString(kJobInfoJobType, "Form");
  jobInfo_.SetShort(kJobInfoPagesPerSheet, 1);
  if (accountFromTool_) MergeAccountToolAnswer(jobInfo_, toolAnswer_);
  return true;
}

// False is no error here: the job is still sent, just without a record. Any readable
// "UseTallyglass" value other than "Off" counts as on. The record copies from jobInfo_, so
// FillJobInfo has to come first.
bool CUICmd_RegisterForm::OpenJobMonitor(CDorrikJobRecord& record) {
  CDeviceModelMgr* model = dataMgr_->GetModelMgr();
  std::string capability;
  std::string use;
  if (model->GetDeviceAttributeText("*CapSupport_TALLYG:", capability) != S_OK || capability != "True") return false;
  if (dataMgr_->GetValue("UseTallyglass", use) != S_OK || use == "Off") return false;
  if (!IsDorrikAvailable() || !record.Open()) return false;
  record.Fill(jobInfo_, *model);
  record.Set(JobMonitorNow());
  return true;
}

// Header and trailer come from one maker over the same job record. A file of the kind kOwnTrailer
// closes the job itself, so a second trailer is not added. After a false the caller returns
// without EndDoc.
bool CUICmd_RegisterForm::SendJob(CFormPrinter& printer, CQvFormFile& file) {
  CJclMaker maker(dataMgr_->GetModelMgr(), &jobInfo_);
  std::string header;
  maker.MakeHeader(header);
  if (!SendWhole(printer, header) || printer.SendFile(file) == 0) return false;
  if (file.GetKind() == CQvFormFile::kOwnTrailer) return true;
  std::string trailer;
  maker.MakeTrailer(trailer);
  return SendWhole(printer, trailer);
}

// ---- the button

bool CButton_OpenRegisterForm::ChooseFormFile(std::u16string& folder, std::u16string& fileName) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  CCommOpenFileDlg_SubmitForm dialog(GetDlgWindow(), dataMgr, 0);
  std::u16string pattern;
  if (!dataMgr->GetFeatureDisplayName("FormBrowseFilter", pattern)) pattern.clear();
  std::u16string description;
  if (dataMgr->GetResourceString(kFilterText, description)) {
    // Only the first "%s" is replaced: "Form Files (%s)" with the pattern "*.abc" reads "Form
    // Files (*.abc)". Without the string the filter is still added, with an empty description.
    if (const std::size_t at = description.find(u"%s"); at != std::u16string::npos)
      description.replace(at, 2, pattern);
  }
  dialog.AddFilter(description, pattern);
  std::u16string start;
  if (dataMgr->GetCurrentOptionW("FormFolder", start) == S_OK) dialog.SetInitialFolder(start);
  std::u16string title;
  if (dataMgr->GetFeatureDisplayName("FormBrowseTitle", title)) dialog.SetTitle(title);
  DWORD flags = OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  // Older systems would otherwise show the dialog's read-only check box, whose state is not used
  // here.
  if (!IsOsVistaOrLater()) flags |= OFN_HIDEREADONLY;
  dialog.SetFlags(flags);
  return dialog.Show(folder, fileName);
}

LRESULT CButton_OpenRegisterForm::OnCommand(CMsgInfo* message) {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string folder;
  std::u16string fileName;
  if (!dataMgr || !ChooseFormFile(folder, fileName)) return 1;
  // Folder and name are joined with nothing in between, so an override of ChooseFormFile must
  // deliver the folder with its closing separator.
  if (!CUICmd_RegisterForm(dataMgr, GetDlgWindow(), folder + fileName).Execute()) return 1;
  CCstMessage_Completed done(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow());
  if (done.ShowWithArgs(fileName) != kAnswerOk) return 1;
  SetWideSetting<IDataMgr_UI>(*dataMgr, &IDataMgr_UI::SetValue, "FormOverlayName", FormOverlayNameOf(fileName));
  if (message) message->PostUpdate();
  return 1;
}

std::u16string FormOverlayNameOf(const std::u16string& fileName) {
  const std::size_t dot = fileName.rfind(u'.');
  // Only the last extension goes: "a.b.frm" gives "a.b", "form" stays as it is, and ".frm" gives
  // an empty name.
  return dot == std::u16string::npos ? fileName : fileName.substr(0, dot);
}

void RegisterFormClasses() {
  RegisterControlMaker("CButton_OpenRegisterForm", &MakeWithPageLayout<CButton_OpenRegisterForm, 0>);
}

}  // namespace Qvpf
