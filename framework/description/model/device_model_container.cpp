/*
 * Keeps at most one model for each id in a map of owning raw pointers. The Add calls leave an
 * existing model in place, while the Update calls hand a new DEVMODE, private part or helper to
 * the model that is there. A pointer from GetModel stays good only until Clear or the destructor
 * deletes the model.
 */
#include "framework/description/model/device_model_container.h"

#include <new>

#include "framework/description/model/device_model_gpd_ppd.h"
#include "framework/description/model/device_model_public.h"

namespace Qvpf {

CDeviceModelContainer::~CDeviceModelContainer() { Clear(); }

// The map is emptied after the deletes, so the destructor finds nothing to delete twice after an
// explicit Clear. The factory and isGpd_ survive a Clear.
void CDeviceModelContainer::Clear() {
  for (auto& [id, model] : models_) delete model;
  models_.clear();
}

// The first core model wins: with a PScript5 model already under id 1 this returns early and
// isGpd_ stays false. The flag changes only once the new model is stored.
void CDeviceModelContainer::AddGpdModel(IPrintCoreHelperUni* helper) {
  if (GetModel(kCoreModelId)) return;
  auto* model = new (std::nothrow) CDeviceModel_Gpd(helper);
  if (!model) return;
  models_[kCoreModelId] = model;
  isGpd_ = true;
}

void CDeviceModelContainer::AddPpdModel(IPrintCoreHelperPS* helper) {
  if (GetModel(kCoreModelId)) return;
  auto* model = new (std::nothrow) CDeviceModel_Ppd(helper);
  if (!model) return;
  models_[kCoreModelId] = model;
  isGpd_ = false;
}

void CDeviceModelContainer::AddPlugInModel(CDeviceDescription_PlugIn* description, std::span<BYTE> privatePart,
                                           HANDLE printer) {
  // A null from the factory stores no entry, so a later call can try again.
  if (!GetModel(kPlugInModelId) && plugInFactory_) {
    if (CDeviceModel* model = plugInFactory_(description, privatePart, printer)) models_[kPlugInModelId] = model;
  }
  if (CDeviceModel* model = GetModel(kPlugInModelId)) model->SetPrivateDevmode(privatePart);
}

void CDeviceModelContainer::AddPublicModel(DEVMODEW* devmode) {
  if (GetModel(kPublicModelId)) return;
  if (auto* model = new (std::nothrow) CDeviceModel_public(devmode)) models_[kPublicModelId] = model;
}

CDeviceModel* CDeviceModelContainer::GetModel(int id) {
  auto it = models_.find(id);
  return it == models_.end() ? nullptr : it->second;
}

bool CDeviceModelContainer::AddModel(int id, CDeviceModel* model) {
  if (!model || GetModel(id)) return false;
  models_[id] = model;
  return true;
}

bool CDeviceModelContainer::IsGpd() { return isGpd_; }

void CDeviceModelContainer::UpdatePublicDevmode(DEVMODEW* devmode) {
  if (CDeviceModel* model = GetModel(kPublicModelId)) model->SetPublicDevmode(devmode);
  else AddPublicModel(devmode);
}

// Makes no model when there is none, because the plug-in factory also needs a description and a
// printer.
void CDeviceModelContainer::UpdatePrivateDevmode(std::span<BYTE> privatePart) {
  if (CDeviceModel* model = GetModel(kPlugInModelId)) model->SetPrivateDevmode(privatePart);
}

// A model 1 of the Unidrv kind does not override SetPpdHelper, so the call ends in the empty base
// body and its helper stays.
void CDeviceModelContainer::UpdatePpdHelper(IPrintCoreHelperPS* helper) {
  if (CDeviceModel* model = GetModel(kCoreModelId)) model->SetPpdHelper(helper);
  else AddPpdModel(helper);
}

void CDeviceModelContainer::UpdateGpdHelper(IPrintCoreHelperUni* helper) {
  if (CDeviceModel* model = GetModel(kCoreModelId)) model->SetGpdHelper(helper);
  else AddGpdModel(helper);
}

}  // namespace Qvpf
