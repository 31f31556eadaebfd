// CDeviceModelContainer: owns the device models of one device model manager and hands them out by
// id (0 plug-in model, 1 core-driver model, 2 public-DEVMODE model). It never chooses between
// models for a feature; the manager's feature objects do.
#pragma once

#include <functional>
#include <map>
#include <span>

#include "framework/description/model/device_model.h"

namespace Qvpf {

inline constexpr int kPlugInModelId = 0;
inline constexpr int kCoreModelId = 1;
inline constexpr int kPublicModelId = 2;

class CDeviceModelContainer {
 public:
  // Makes model 0 over the description, the private DEVMODE part and the printer handle; null when
  // it cannot be made.
  using PlugInModelFactory = std::function<CDeviceModel*(CDeviceDescription_PlugIn*, std::span<BYTE>, HANDLE)>;

  CDeviceModelContainer() = default;
  CDeviceModelContainer(const CDeviceModelContainer&) = delete;
  CDeviceModelContainer& operator=(const CDeviceModelContainer&) = delete;
  virtual ~CDeviceModelContainer();

  // Deletes every model.
  virtual void Clear();
  // Each Add makes its model only when the id has none.
  virtual void AddGpdModel(IPrintCoreHelperUni* helper);
  virtual void AddPpdModel(IPrintCoreHelperPS* helper);
  // Then hands model 0, new or old, the private part.
  virtual void AddPlugInModel(CDeviceDescription_PlugIn* description, std::span<BYTE> privatePart, HANDLE printer);
  virtual void AddPublicModel(DEVMODEW* devmode);
  // The model of the id, or null.
  virtual CDeviceModel* GetModel(int id);
  // Takes ownership of `model` when the id has none and answers true; otherwise the caller keeps it.
  virtual bool AddModel(int id, CDeviceModel* model);
  // True when model 1 is the Unidrv model.
  virtual bool IsGpd();
  virtual void UpdatePublicDevmode(DEVMODEW* devmode);
  virtual void UpdatePrivateDevmode(std::span<BYTE> privatePart);
  virtual void UpdatePpdHelper(IPrintCoreHelperPS* helper);
  virtual void UpdateGpdHelper(IPrintCoreHelperUni* helper);

  // The maker of model 0; without one AddPlugInModel makes nothing.
  void SetPlugInModelFactory(PlugInModelFactory factory) { plugInFactory_ = std::move(factory); }

 private:
  std::map<int, CDeviceModel*> models_;
  bool isGpd_ = false;
  PlugInModelFactory plugInFactory_;
};

}  // namespace Qvpf
