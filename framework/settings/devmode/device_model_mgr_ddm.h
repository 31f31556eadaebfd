// CDeviceModelMgrDdm: the device model manager that also answers settings by numeric id (DDM id).
// Its load of the settings makes the adapters, once: the description's "*DdmMap:" features first,
// then the fixed adapter classes in a fixed order, some only for a page-description language. The
// first adapter registered for an id keeps it; a later one that declares the same id is listed by
// `DdmGetIds` but never reached through it. Until the adapters are made no id is served.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "framework/description/model/device_model_mgr.h"
#include "framework/settings/devmode/ddm_adapter.h"
#include "framework/settings/devmode/ddm_feature.h"

namespace Qvpf {

// The fixed adapters over `manager`, handed to `add` in the order that decides which keeps an id:
// the "*DdmMap:" adapter over `feature` first, then the fixed classes, some only for a device group
// or a page-description language ("PDLKind" when the set is made). `withOutputPaperSize` false
// leaves out the output-paper adapter of hosts other than PostScript.
void MakeDdmAdapterSet(CDeviceModelMgr* manager, CDdmFeature* feature, bool withOutputPaperSize,
                       const std::function<void(std::unique_ptr<CDdmAdapter>)>& add);

class CDeviceModelMgrDdm : public CDeviceModelMgr {
 public:
  CDeviceModelMgrDdm();
  ~CDeviceModelMgrDdm() override;

  // Loads the settings of the store kind as the plain manager does, without its reset (the
  // caller's reset flag is not used), then makes the adapters.
  // Answers the store kind that was loaded.
  int LoadSettings(HANDLE printer, int storeKind, bool markLoaded, bool reset) override;

  HRESULT DdmSetValue(DEVMODEW* devmode, DWORD size, DWORD id, LONG value) override;
  HRESULT DdmGetValue(DEVMODEW* devmode, DWORD size, DWORD id, LONG* value) override;
  HRESULT DdmSetStringA(DEVMODEW* devmode, DWORD size, DWORD id, LPCSTR text, DWORD length) override;
  HRESULT DdmGetStringRef(DEVMODEW* devmode, DWORD size, DWORD id, LPCWSTR* text) override;
  HRESULT DdmGetStringA(DEVMODEW* devmode, DWORD size, DWORD id, LPSTR buffer, DWORD* length) override;
  HRESULT DdmSetFontW(DWORD id, LOGFONTW font) override;
  HRESULT DdmSetFontA(DWORD id, LOGFONTA font) override;
  HRESULT DdmGetFontW(DWORD id, LOGFONTW* font) override;
  HRESULT DdmGetFontA(DWORD id, LOGFONTA* font) override;
  // Every adapter's ids in registration order, also those another adapter keeps.
  void DdmGetIds(std::vector<WORD>& ids) override;
  DWORD DdmGetValueSize(DWORD id, int* valueClass) override;
  // Empties the list first.
  bool DdmGetValueList(DWORD id, std::vector<LONG>& values) override;

  // Makes the adapters once; later calls do nothing.
  virtual void EnsureAdapters();
  // The adapter that keeps the id (its low 16 bits), or null.
  CDdmAdapter* FindAdapter(DWORD id);
  CDdmFeature* GetDdmFeature() { return ddmFeature_.get(); }

 protected:
  virtual void CreateAdapters();
  void RegisterAdapter(std::unique_ptr<CDdmAdapter> adapter);

 private:
  std::unique_ptr<CDdmFeature> ddmFeature_;
  std::vector<std::unique_ptr<CDdmAdapter>> adapters_;
  std::unordered_map<WORD, CDdmAdapter*> idTable_;
  bool adaptersMade_ = false;
};

}  // namespace Qvpf
