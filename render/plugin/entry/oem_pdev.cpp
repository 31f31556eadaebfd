#include "render/plugin/entry/oem_pdev.h"

#include <cstring>
#include <new>
#include <span>

#include "framework/description/model/device_job_helpers.h"
#include "framework/settings/devmode/device_model_mgr_ddm.h"
#include "framework/settings/devmode/devmode_handler.h"
#include "render/plugin/entry/dc_core_helper.h"
#include "framework/settings/devmode/framework_devmode_lock.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "platform/base/byte_order.h"

namespace Qvpf {
namespace {

constexpr DWORD kHandlerForPdev = 2;

// The private part's size as the printer's handler gives it; 0 when it cannot be had.
DWORD HandlerPartSize(HANDLE printer) {
  try {
    CDevmodeHandler handler(printer, kHandlerForPdev);
    return handler.GetPrivateDevmodeSize();
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

BOOL IsValidPrivateDevmode(HANDLE printer, const BYTE* part) {
  if (!part) return FALSE;
  const DWORD size = HandlerPartSize(printer);
  // The header's three words are read only once the size says the part holds them.
  return size >= kPrivatePartHeaderSize && qv::LoadLE<DWORD>(part) == size &&
         qv::LoadLE<DWORD>(part + 4) == kPrivatePartSignature && qv::LoadLE<DWORD>(part + 8) == GetDriverVersionDword();
}

COemPDEVBase::~COemPDEVBase() = default;

BOOL COemPDEVBase::SetPrivateDevmodeCopy(const BYTE* part) {
  if (!part) return FALSE;
  CFrameworkDevmodeLockScope lock;
  // A part is trusted with the handler's size only when it says it has that size and is ours: the
  // host's buffer may be shorter than the handler's size otherwise.
  if (!IsValidPrivateDevmode(printer, part)) return FALSE;
  const DWORD size = qv::LoadLE<DWORD>(part);
  try {
    std::vector<BYTE> copy(part, part + size);
    privateCopy_.swap(copy);
  } catch (const std::bad_alloc&) {
    return FALSE;
  }
  return TRUE;
}

BOOL COemPDEVBase::CopyPrivateDevmodeFrom(const BYTE* otherPart) {
  if (!otherPart || privateCopy_.empty()) return FALSE;
  if (!IsValidPrivateDevmode(printer, otherPart) || !IsValidPrivateDevmode(printer, privateCopy_.data())) return FALSE;
  // Same size as this copy (both passed the check), so the model's pointer into it stays good.
  std::memcpy(privateCopy_.data(), otherPart, privateCopy_.size());
  return TRUE;
}

BOOL COemPDEVBase::TakeConstraintHandler(COemPDEVBase*) { return FALSE; }

BOOL COemPDEVBase::TakeOver(COemPDEVBase* older) {
  if (!older || !older->documentInfo_) return TRUE;
  documentInfo_ = std::move(older->documentInfo_);
  if (older->privateCopy_.empty()) return TRUE;
  CopyPrivateDevmodeFrom(older->privateCopy_.data());
  TakeConstraintHandler(older);
  CFrameworkDevmodeLockScope lock;
  CDeviceModelMgrDdm* model = GetDeviceModel();
  if (!model || model->Reinitialize(0) != S_OK) return FALSE;
  model->LoadSettings(printer, 4, false, false);
  const JobByteBlock& settings = documentInfo_->SettingsBlock();
  if (!settings.Empty()) ApplyFeatureOptionBlock(model, settings.Size(), settings.data.data());
  jobState = older->jobState;
  jobMadeByDocumentEvent = older->jobMadeByDocumentEvent;
  return TRUE;
}

COemPDEVUni::COemPDEVUni(const RenderOwnerServices* jobServices) {
  services = jobServices;
  device = &deviceBridge_;
}

COemPDEVUni::~COemPDEVUni() {
  // The model reads the private copy and the document's blocks: it goes first.
  model_.reset();
}

void COemPDEVUni::HelperRelease::operator()(IPrintCoreHelperUni* helper) const {
  if (helper) helper->Release();
}

IPrintCoreHelperUni* COemPDEVUni::BindCoreHelper(IPrintCoreHelperUni* core, DEVMODEW* devmode) {
  if (!core) return nullptr;
  auto* bound = new (std::nothrow) CDcCoreHelper(core, devmode);
  if (!bound) return nullptr;
  if (model_) {
    model_->SetGpdHelper(bound);
    // An initialised model hands the helper to its core model only when it binds again: it does so
    // now, before the binding it held is let go.
    if (model_->IsInitialized()) model_->Initialize(0);
  }
  dcHelper_.reset(bound);
  return bound;
}

CDeviceModelMgrDdm* COemPDEVUni::EnsureDeviceModel() {
  if (!model_) model_ = std::make_unique<CDeviceModelMgrDdm>();
  return model_.get();
}

BOOL COemPDEVUni::TakeConstraintHandler(COemPDEVBase* older) {
  CDeviceModelMgrDdm* olderModel = older ? older->GetDeviceModel() : nullptr;
  if (!olderModel || !model_) return FALSE;
  return olderModel->MoveCstHandlerTo(model_.get()) ? TRUE : FALSE;
}

namespace {

DocumentInfoUni* DocumentOf(RenderPdevOwner* owner) {
  return owner ? static_cast<COemPDEVUni*>(owner)->GetDocumentInfo() : nullptr;
}

}  // namespace

int CopyJobUserStrings(RenderPdevOwner* owner, BYTE* block) {
  DocumentInfoUni* info = DocumentOf(owner);
  if (!info || !block) return 0;
  info->CopyJobStrings(block);
  return 1;
}

int StoreJobUserStrings(RenderPdevOwner* owner, const BYTE* block) {
  DocumentInfoUni* info = DocumentOf(owner);
  if (!info || !block) return 0;
  info->StoreJobStrings(block);
  return 1;
}

int StoreAccountRecord(RenderPdevOwner* owner, DWORD size, const BYTE* record) {
  DocumentInfoUni* info = DocumentOf(owner);
  return info && info->StoreAccountRecord(size, record) ? 1 : 0;
}

}  // namespace Qvpf
