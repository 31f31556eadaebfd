// COemPDEVBase / COemPDEVUni: the rendering plug-in's per-PDEV object, one per device context that
// Unidrv enables. It owns the private-DEVMODE copy, the device model over the job's DEVMODE, the
// render engine's record (through its RenderPdevOwner part, which is what the host holds as the
// DEVOBJ's pdevOEM), the job state of the private escapes and, while a document is open, its
// document information. At ResetPDEV the new object takes these over from the old one.
#pragma once

#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/description/support/qv_file.h"
#include "platform/base/win_types.h"
#include "platform/coredriver/core_helper.h"
#include "platform/gdi/ddi.h"
#include "render/engine/render_pdev.h"
#include "render/plugin/entry/document_info.h"
#include "render/engine/record/render_device.h"

class CDeviceDescription_PlugIn;

namespace Qvpf {

class CDeviceModelMgrDdm;

// Job state of the private escapes.
inline constexpr DWORD kJobStateNone = 0;
inline constexpr DWORD kJobStateAnnounced = 1;
inline constexpr DWORD kJobStateStartedAfterAnnouncement = 2;
inline constexpr DWORD kJobStateStartedPlain = 3;

class COemPDEVBase {
 public:
  COemPDEVBase() = default;
  COemPDEVBase(const COemPDEVBase&) = delete;
  COemPDEVBase& operator=(const COemPDEVBase&) = delete;
  virtual ~COemPDEVBase();

  const BYTE* GetPrivateDevmodeCopy() const { return privateCopy_.empty() ? nullptr : privateCopy_.data(); }
  DWORD GetPrivateDevmodeCopySize() const { return static_cast<DWORD>(privateCopy_.size()); }
  // The copy as the model reads it; it keeps its size while the PDEV lives.
  std::span<BYTE> PrivateDevmodeCopy() { return privateCopy_; }
  DocumentInfoUni* GetDocumentInfo() const { return documentInfo_.get(); }
  // Inside a document, takes the older object's document information, private-DEVMODE copy,
  // constraint handler, job state and job-made-by-document-event flag, and reloads the model with
  // the document's settings block. Between documents nothing is taken. False only when the model
  // cannot be reinitialised.
  virtual BOOL TakeOver(COemPDEVBase* older);
  // Copies the private part (its size as the printer's handler gives it) under the framework DEVMODE
  // lock. Null, a part shorter than its header or a failed allocation fail; the old copy stays.
  virtual BOOL SetPrivateDevmodeCopy(const BYTE* part);
  // The device model; the base has none and answers null.
  virtual CDeviceModelMgrDdm* GetDeviceModel() { return nullptr; }
  // Moves the older object's constraint handler into this object's model; the base cannot.
  virtual BOOL TakeConstraintHandler(COemPDEVBase* older);
  // Copies the other object's private part when both parts pass the private-DEVMODE check.
  virtual BOOL CopyPrivateDevmodeFrom(const BYTE* otherPart);

  void NewDocumentInfo() { documentInfo_ = std::make_unique<DocumentInfoUni>(); }
  void DeleteDocumentInfo() { documentInfo_.reset(); }

  HANDLE printer = nullptr;
  CDeviceDescription_PlugIn* description = nullptr;
  DWORD jobState = kJobStateNone;
  DWORD jobMadeByDocumentEvent = 0;
  // The job-data file a job made by the document event writes its package into; null otherwise.
  std::unique_ptr<CQvFile> jobDataFile;

 protected:
  std::unique_ptr<DocumentInfoUni> documentInfo_;
  std::vector<BYTE> privateCopy_;
};

// The plug-in's answer to the render engine's device seam: the numbered attributes, capabilities,
// print type and feature values of the job's device, over the plug-in's own functions
// (render_device_bridge.cpp) and the per-PDEV object it belongs to.
class CRenderDeviceBridge : public qv::render::IRenderDevice {
 public:
  explicit CRenderDeviceBridge(RenderPdevOwner* owner) : owner_(owner) {}

  int32_t GetEffectiveDeviceAttribute(uint16_t id, uint16_t type, uint16_t size) override;
  uint32_t GetDeviceAttributeByType(uint16_t id, uint16_t type) override;
  std::u16string GetDeviceAttributeText(uint16_t id) override;
  bool IsCapSupported(uint32_t capability) override;
  std::optional<std::string> GetJobPrintType() override;
  std::optional<std::string> GetJobFaxLines() override;
  bool GetJobUserItem(uint32_t size, uint8_t* out) override;
  std::optional<qv::render::DocumentBlocks> GetDocumentBlocks() override;
  std::optional<qv::render::JobUserStrings> GetJobUserStrings() override;
  bool StoreJobUserStrings(const qv::render::JobUserStrings& strings) override;
  std::optional<uint16_t> MapExternalIdToAttribute(uint32_t id, uint32_t version) override;
  std::optional<std::string> GetFeatureValue(std::string_view feature) override;
  std::optional<uint32_t> GetDeviceKeywordNumber(std::string_view keyword) override;
  std::optional<std::pair<int32_t, int32_t>> GetFeatureLimits(std::string_view feature) override;
  std::optional<bool> CanSelectPaperTypeWithDuplex() override;
  std::optional<std::string> GetFeatureKeyword(std::string_view feature, std::string_view keyword) override;
  std::optional<uint32_t> GetItemMaxLength(std::string_view group, std::string_view item) override;
  bool SetDeviceAttribute(uint16_t id, int32_t value) override;
  void ClearDeviceAttribute(uint16_t id) override;

 private:
  RenderPdevOwner* owner_;
  std::map<uint16_t, int32_t> overrides_;
};

class COemPDEVUni : public COemPDEVBase, public RenderPdevOwner {
 public:
  // The job services the engine calls back through this owner (render_job_services.h gives the
  // plug-in's); the per-PDEV object is below them, so its maker hands them in.
  explicit COemPDEVUni(const RenderOwnerServices* jobServices);
  ~COemPDEVUni() override;

  CDeviceModelMgrDdm* GetDeviceModel() override { return model_.get(); }
  BOOL TakeConstraintHandler(COemPDEVBase* older) override;

  // Makes the device model when there is none; returns it.
  CDeviceModelMgrDdm* EnsureDeviceModel();
  RenderPdev* Record() const { return renderPdev; }

  // What the host holds as the DEVOBJ's pdevOEM, and back.
  PVOID AsHostPdev() { return static_cast<RenderPdevOwner*>(this); }
  static COemPDEVUni* FromHostPdev(PVOID pdev) {
    return pdev ? static_cast<COemPDEVUni*>(static_cast<RenderPdevOwner*>(pdev)) : nullptr;
  }
  static COemPDEVUni* FromDevobj(const DEVOBJ* devobj) { return devobj ? FromHostPdev(devobj->pdevOEM) : nullptr; }
  // Surface -> core PDEV -> DEVOBJ -> per-PDEV object.
  static DEVOBJ* DevobjOf(SURFOBJ* surface) {
    return surface && surface->dhpdev ? static_cast<DEVOBJ*>(surface->dhpdev) : nullptr;
  }
  static COemPDEVUni* FromSurface(SURFOBJ* surface) { return FromDevobj(DevobjOf(surface)); }

  // "OutputColor" as the application chose it, captured at EnablePDEV; empty when none.
  std::string applicationColor;

  // The core's helper bound to this PDEV's DEVMODE (`devmode`, which must outlive the object), for
  // the device model; null without a core helper. A second call replaces the first binding.
  IPrintCoreHelperUni* BindCoreHelper(IPrintCoreHelperUni* core, DEVMODEW* devmode);

 private:
  struct HelperRelease {
    void operator()(IPrintCoreHelperUni* helper) const;
  };
  // Declared before the model, so that it goes after it: the model calls it to the end.
  std::unique_ptr<IPrintCoreHelperUni, HelperRelease> dcHelper_;
  std::unique_ptr<CDeviceModelMgrDdm> model_;
  // The device seam the engine reaches through this owner.
  CRenderDeviceBridge deviceBridge_{this};
};

// The job services the render engine reaches through its record's back pointer.
// The five job strings into the engine's 2112-byte block: 1, or 0 without document information.
int CopyJobUserStrings(RenderPdevOwner* owner, BYTE* block);
// The same block handed back to the job information (items 5, 2, 6, 3 and 4): 1, or 0 without it.
int StoreJobUserStrings(RenderPdevOwner* owner, const BYTE* block);
// The 850-byte account record into the document's job record: 1, or 0 without document
// information or for a record of another size.
int StoreAccountRecord(RenderPdevOwner* owner, DWORD size, const BYTE* record);

// The private-DEVMODE check: present, signature 'QVPF', this driver's version and the size the
// printer's handler gives.
BOOL IsValidPrivateDevmode(HANDLE printer, const BYTE* part);

}  // namespace Qvpf
