// What the start of a document shows inside the printing application: the numbered messages of
// the checks, the fax dialog of the fax library and the accounting web page. Each step builds its own data manager over the job's model and frees it at its end.
#pragma once

#include <memory>
#include <string>

#include "framework/constraints/cst_handler.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/jobheader/job_info.h"
#include "platform/base/win_types.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/layout_handler.h"
#include "ui/docevents/print_time_checks.h"

namespace Qvpf {

class CFaxSendInfo;

// The data manager of one step: the job's model, the description's string library and layout,
// and with `withConstraints` the description's rules.
class CPrintTimeDataMgr {
 public:
  CPrintTimeDataMgr(CDeviceModelMgr& model, HANDLE printer, bool withConstraints);
  CPrintTimeDataMgr(const CPrintTimeDataMgr&) = delete;
  CPrintTimeDataMgr& operator=(const CPrintTimeDataMgr&) = delete;

  CDataMgr& Data() { return data_; }
  bool HasConstraints() const { return constraints_ != nullptr; }

 private:
  std::unique_ptr<CResourceHandler> resources_;
  CLayoutHandler layout_;
  std::unique_ptr<CCstHandler> constraints_;
  CDataMgr data_;
};

// The numbered messages as message boxes owned by `owner`.
class CPrintTimeMessageBoxes : public IPrintTimeMessages {
 public:
  CPrintTimeMessageBoxes(IDataMgr* dataMgr, HWND owner) : dataMgr_(dataMgr), owner_(owner) {}
  int Show(int number) override;
  int ShowTooShort(const std::string& feature, long minimum) override;

 private:
  IDataMgr* dataMgr_;
  HWND owner_;
};

// The fax dialog's answer put into the record: with "CapSupport_TALLYG" the first two lines go to
// fields 23 and 24 (each without its line feed) while they fit there; the rest goes to field 22.
void StoreFaxAnswer(CJobInfo& jobInfo, std::string text, bool tallyLines);

// The fax library's dialog: 1 with the record filled (and `sendInfo` with the cover-sheet data
// when the printer makes cover sheets), else -1 with `cancelled` when the user cancelled.
INT RunFaxDialog(CDeviceModelMgr& model, HANDLE printer, HWND owner, CJobInfo& jobInfo,
                 std::shared_ptr<CFaxSendInfo>& sendInfo, bool& cancelled);

// The address of the accounting web page for the job, empty when none is opened: "SpecifyURL",
// "?qvid=" and the job's user (from the account block, else field 3) in UTF-8, %XX-encoded.
std::u16string AccountingPageAddress(CDeviceModelMgr& model, const CJobInfo& jobInfo);
// Opens it in the browser; true when the shell started it.
bool OpenAccountingPage(CDeviceModelMgr& model, const CJobInfo& jobInfo);

}  // namespace Qvpf
