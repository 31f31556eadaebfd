// Registering a form: the user picks a form file (form_file.h) and its page data go to the printer as
// a job of the type "Form", between a job-control header of the driver's own and its trailer (none
// when the file brings its own). A registration that fails shows no message of its own; once the
// job is with the spooler, the user may take the file's name as the form-overlay name.
//
// - CUICmd_RegisterForm runs one registration: the printer of the sheet, the account (by
//   "AccountingSystem"), the job information record, the job, the job monitor, then the header, the
//   file's data and the trailer. Execute is true when the job was handed to the spooler.
// - CButton_OpenRegisterForm: the open dialog of "FormBrowseFilter" files in "FormFolder", the
//   registration, then the question whether to take the name ("FormOverlayName").
#pragma once

#include <string>

#include "framework/jobheader/job_info.h"
#include "platform/user/window_types.h"
#include "ui/core/ctrlbase/button.h"
#include "ui/core/ctrlbase/ui_command.h"
#include "ui/docevents/jobdata/job_info_sources.h"

namespace Qvpf {

class CQvFormFile;
class CFormPrinter;
class CDorrikJobRecord;

class CUICmd_RegisterForm : public CUICommand {
 public:
  CUICmd_RegisterForm(IDataMgr_UI* dataMgr, HWND owner, std::u16string path)
      : dataMgr_(dataMgr), owner_(owner), path_(std::move(path)) {}
  int Execute() override;

  const CJobInfo& GetJobInfo() const { return jobInfo_; }

 private:
  // Step by step; false ends the registration (the printer object aborts a started job).
  bool AskAccount();
  bool FillJobInfo(CFormPrinter& printer, const std::u16string& documentName);
  bool OpenJobMonitor(CDorrikJobRecord& record);
  bool SendJob(CFormPrinter& printer, CQvFormFile& file);

  IDataMgr_UI* dataMgr_;
  HWND owner_;
  std::u16string path_;
  bool accountFromTool_ = false;
  AccountToolAnswer toolAnswer_;
  CJobInfo jobInfo_;
};

class CButton_OpenRegisterForm : public CButton_DOT {
 public:
  using CButton_DOT::CButton_DOT;
  LRESULT OnCommand(CMsgInfo* message) override;

 protected:
  // The chosen file's folder and name; false when the dialog was cancelled.
  virtual bool ChooseFormFile(std::u16string& folder, std::u16string& fileName);
};

// The form-overlay name a registered file gives: its name up to its last ".".
std::u16string FormOverlayNameOf(const std::u16string& fileName);

void RegisterFormClasses();

}  // namespace Qvpf
