#include "render/plugin/entry/render_job_services.h"

#include <cstring>
#include <string>

#include "framework/description/dxd/dxd_singleton.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/support/driver_info.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/scrambler.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "framework/jobheader/jcl_maker.h"
#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "platform/base/byte_order.h"
#include "platform/base/memory.h"
#include "platform/kernel/codepage.h"
#include "platform/spooler/jobs.h"
#include "platform/spooler/printers.h"
#include "render/engine/fax_jobs.h"
#include "render/plugin/entry/device_attributes.h"
#include "render/plugin/entry/oem_pdev.h"
#include "render/plugin/entry/render_keywords.h"
#include "render/plugin/entry/render_settings_bridge.h"
#include "render/plugin/support/qpif_maker.h"

namespace {

// The job type fields a record without a job information blob takes from the settings.
void FillJobTypeFields(Qvpf::CDeviceModelMgrDdm* model, Qvpf::CJobInfo& job) {
  job.Bind(model);
  job.SetJobTypeFields(1);
}

// The record of a document whose events sent no job information, filled from the printer, the
// spooler job and the settings: the document name of the spooler job, the user and computer names
// of this process, pages per sheet and the job type fields. False when the printer cannot be read.
bool FillJobRecord(HANDLE printer, Qvpf::CDeviceModelMgrDdm* model, Qvpf::CJobInfo& job) {
  DWORD needed = 0;
  GetPrinterW(printer, 5, nullptr, 0, &needed);
  std::vector<BYTE> info(std::max<DWORD>(needed, 1));
  if (needed == 0 || !GetPrinterW(printer, 5, info.data(), needed, &needed)) return false;
  CJobInfoBuffer spooled(printer, job.GetLong(Qvpf::kJobInfoJobId), 2);
  if (spooled.Load() && spooled.Buffer()) {
    const auto* entry = reinterpret_cast<const JOB_INFO_2W*>(spooled.Buffer());
    std::u16string document = entry->pDocument ? entry->pDocument : u"";
    // Cut between characters to the field's 260 bytes, so that a double-byte name is kept.
    Qvpf::TruncateToByteLength(document, GetACP(), 260);
    job.SetStringW(Qvpf::kJobInfoDocumentName, document);
  }
  std::u16string name;
  Qvpf::GetUserNameOrUnknown(name);
  job.SetStringW(Qvpf::kJobInfoUserName, name);
  Qvpf::GetComputerNameOrUnknown(name);
  job.SetStringW(Qvpf::kJobInfoHostName, name);
  job.SetShort(Qvpf::kJobInfoPagesPerSheet, Qvpf::PagesPerSheetOf(model));
  FillJobTypeFields(model, job);
  return true;
}

// Output method of the record (item 25) -> mailbox bin, and offset stacking off for a mailbox.
void PrepareJobSettings(Qvpf::CDeviceModelMgrDdm* model, Qvpf::CJobInfo& job) {
  std::string value;
  if (model->GetCurrentOption("PDLKind", value) != S_OK || value == "PS") return;
  if (Qvpf::ApplySystemMailboxBin(model, job.GetStringA(Qvpf::kJobInfoOutputMethod)))
    model->ResolveConstraintsAfterLoad();
  if (model->GetCurrentOption("OutputMethod", value) == S_OK && value.find("MailBin") != std::string::npos)
    model->SetCurrentOption("OffsetStacking", "None");
}

// The job-information texts the application's escapes gave replace the pop-ups' answers, so that
// they reach the header. Under the accounting tool the tool's answer stays the job's account: the
// header takes owner, passcodes, account id and "DAID" from the tool and not from these texts.
void ApplyEscapeJobTexts(const RenderPdev* record, Qvpf::CJobInfo& job) {
  if (!record || !record->jobInfoStrings.present) return;
  const JobInfoStrings& s = record->jobInfoStrings;
  const struct {
    WORD bit;
    const char* text;
    std::size_t size;
    int item;
  } kTexts[] = {{kJobInfoOwner, s.owner, sizeof s.owner, Qvpf::kJobInfoPopupOwner},
                {kJobInfoOwnerSecret, s.ownerSecret, sizeof s.ownerSecret, Qvpf::kJobInfoPopupOwnerPassword},
                {kJobInfoAccountId, s.accountId, sizeof s.accountId, Qvpf::kJobInfoPopupAccountId},
                {kJobInfoAccountSecret, s.accountSecret, sizeof s.accountSecret, Qvpf::kJobInfoPopupAccountPassword},
                {kJobInfoDaid, s.daid, sizeof s.daid, Qvpf::kJobInfoPopupDepartmentId},
                {kJobInfoLoginUser, s.loginUser, sizeof s.loginUser, Qvpf::kJobInfoPopupUserName},
                {kJobInfoAccountName, s.accountName, sizeof s.accountName, Qvpf::kJobInfoPopupAccountName}};
  auto flags = static_cast<WORD>(job.GetShort(Qvpf::kJobInfoAccountPopupFlags));
  for (const auto& t : kTexts) {
    if (!(s.present & t.bit)) continue;
    const std::u16string wide = Qvpf::AnsiToWide(std::string_view(t.text, strnlen(t.text, t.size)));
    if (!job.SetStringW(t.item, wide)) continue;
    flags |= static_cast<WORD>(1u << (t.item - Qvpf::kJobInfoPopupOwner));
  }
  job.SetShort(Qvpf::kJobInfoAccountPopupFlags, static_cast<SHORT>(flags));
}

}  // namespace

BOOL BuildJobHeaderBlock(RenderPdevOwner* owner, BYTE** buffer, DWORD* size, BOOL header, LONG bookletNumber) {
  Qvpf::COemPDEVUni* pdev = BridgePdev(owner);
  Qvpf::CDeviceModelMgrDdm* model = BridgeModel(owner);
  Qvpf::DocumentInfoUni* info = pdev ? pdev->GetDocumentInfo() : nullptr;
  if (!model || !info || !buffer || !size) return FALSE;
  Qvpf::CJobInfo& job = info->JobInfo();
  if (!info->JobInfoReceived() && !FillJobRecord(pdev->printer, model, job)) FillJobTypeFields(model, job);
  PrepareJobSettings(model, job);
  ApplyEscapeJobTexts(owner->renderPdev, job);
  // One destination's job: its header carries that destination's lines only; the job information
  // is put back for the next destination.
  const DWORD destination = header && owner->renderPdev ? owner->renderPdev->directFax.headerDestination : 0;
  const std::string allLines = destination != 0 ? job.GetStringA(Qvpf::kJobInfoFaxLines) : std::string();
  if (destination != 0 && !job.SetString(Qvpf::kJobInfoFaxLines, FaxLinesForDestination(allLines, destination - 1)))
    return FALSE;
  struct PutBack {
    Qvpf::CJobInfo& job;
    const std::string& lines;
    bool active;
    ~PutBack() {
      if (active) job.SetString(Qvpf::kJobInfoFaxLines, lines);
    }
  } putBack{job, allLines, destination != 0};
  // Both makers are asked for the same half: the ticket maker writes only in front of the header.
  std::string text;
  auto make = [&](Qvpf::CJclMakerBase& maker) { return header ? maker.MakeHeader(text) : maker.MakeTrailer(text); };
  if (Qvpf::IsQpifTicketWanted(model)) {
    Qvpf::CQPIFMaker ticket(model, &job);
    make(ticket);
  }
  std::int32_t booklet = bookletNumber;
  Qvpf::CJclMaker maker(model, &job, &booklet);
  const bool made = make(maker);
  if (!made || text.empty()) return FALSE;
  auto* block = static_cast<BYTE*>(GlobalAlloc(GPTR, text.size()));
  if (!block) return FALSE;
  std::memcpy(block, text.data(), text.size());
  *buffer = block;
  *size = static_cast<DWORD>(text.size());
  return TRUE;
}

BOOL FreeJobHeaderBlock(BYTE* buffer) {
  if (!buffer) return FALSE;
  GlobalFree(buffer);
  return TRUE;
}

namespace {
void LoadJobAttributeCache(RenderPdevOwner* owner) {
  if (owner) LoadDeviceAttributeCache(owner->renderPdev, TRUE);
}
LPWSTR BuildJobLibraryPath(RenderPdevOwner* owner, DWORD kind) {
  RenderPdev* record = owner ? owner->renderPdev : nullptr;
  return record ? BuildDriverDllPath(record, record->printer, kind) : nullptr;
}
}  // namespace

const RenderOwnerServices* JobBlockServices() {
  static const RenderOwnerServices services = {BuildJobHeaderBlock, FreeJobHeaderBlock, LoadJobAttributeCache,
                                               BuildJobLibraryPath};
  return &services;
}

BOOL GetJobPrintTypeText(RenderPdevOwner* owner, DWORD size, LPSTR buffer) {
  Qvpf::COemPDEVUni* pdev = BridgePdev(owner);
  Qvpf::DocumentInfoUni* info = pdev ? pdev->GetDocumentInfo() : nullptr;
  if (!info) return FALSE;
  return CopyWhole(std::string(info->JobInfo().GetStringA(Qvpf::kJobInfoJobType)), buffer, size);
}

BOOL ScrambleJobSecretText(LPCSTR text, LPSTR buffer, DWORD size) {
  if (!text || !buffer || size == 0) return FALSE;
  const std::string scrambled = Qvpf::ScrambleSettingValue(text);
  if (scrambled.empty()) {
    buffer[0] = '\0';
    return FALSE;
  }
  return CopyWhole(scrambled, buffer, size);
}

BOOL GetDocumentBlockSizes(RenderPdevOwner* owner, DWORD* sizeC, DWORD* sizeD) {
  Qvpf::COemPDEVUni* pdev = BridgePdev(owner);
  if (!BridgeModel(owner)) return FALSE;
  if (Qvpf::DocumentInfoUni* info = pdev->GetDocumentInfo()) {
    if (sizeC && !info->BlockC().Empty()) *sizeC = info->BlockC().Size();
    if (sizeD && !info->BlockD().Empty()) *sizeD = info->BlockD().Size();
  }
  return TRUE;
}

BOOL CopyDocumentBlocks(RenderPdevOwner* owner, DocumentBlocksRequest* request, DWORD pair[2]) {
  Qvpf::COemPDEVUni* pdev = BridgePdev(owner);
  Qvpf::DocumentInfoUni* info = pdev ? pdev->GetDocumentInfo() : nullptr;
  if (!info || !request) return TRUE;
  auto copy = [](const Qvpf::JobByteBlock& block, DWORD& size, BYTE* target) {
    // The caller sized its buffer for the block: one too small is left alone.
    if (block.Empty() || !target || size < block.Size()) return;
    std::memcpy(target, block.data.data(), block.Size());
    size = block.Size();
  };
  copy(info->BlockC(), request->sizeC, request->bufferC);
  copy(info->BlockD(), request->sizeD, request->bufferD);
  if (pair && (request->bufferC || request->bufferD)) {
    pair[0] = info->Block2007(0);
    pair[1] = info->Block2007(1);
  }
  return TRUE;
}
