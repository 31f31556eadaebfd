// CFeature: one setting of the driver as the device model manager sees it. A feature stores no
// value: it knows which model of the container answers for it and forwards each question there,
// or to the models 0, 1 and 2 in turn. CFeature_GpdPpd stands for one feature of the core
// driver's GPD or PPD; the system features answer from the running system.
#pragma once

#include <string>
#include <vector>

#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_model_container.h"

namespace Qvpf {

class CDeviceModelMgr;

class CFeature {
 public:
  CFeature(CDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name, int modelIndex,
           BOOL needUpdate);
  CFeature(const CFeature&) = delete;
  CFeature& operator=(const CFeature&) = delete;
  virtual ~CFeature();

  // The feature's options, read once and then kept. The third argument is not used here.
  virtual HRESULT GetOptionList(LPCSTR** names, DWORD* count, int flag);
  virtual HRESULT GetFeatureData(void* buffer, DWORD size);
  virtual HRESULT GetCurrentOption(LPCSTR* option);
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option);
  virtual HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                     const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written, DWORD* result);
  virtual HRESULT SetFeatureData(const void* data, DWORD size);
  virtual HRESULT SetCurrentOption(LPCSTR option, DWORD* result);
  // "*FactoryDefault:" means the description's own default; "*CustomizeFlag:" is "None" on a
  // driver that is not a customised build; "DefaultOption" of a feature with a customised default
  // is that default.
  virtual HRESULT GetAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetFeatureAttributeValues(LPCSTR keyword, CDDAttribute* block);
  virtual HRESULT GetOptionAttribute(LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetOptionAttributeValues(LPCSTR option, LPCSTR keyword, CDDAttribute* block);
  // 0 none, 1 document, 2 printer.
  virtual int GetScope();
  // 11: no input type.
  virtual int GetInputType();
  virtual LPCSTR GetName();
  virtual HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT ReadFeatureData(void* buffer, DWORD size);
  virtual HRESULT ReadCurrentOption(LPCSTR* option);
  virtual HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option);
  virtual HRESULT WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                       const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                       DWORD* result);
  virtual HRESULT WriteFeatureData(const void* data, DWORD size);
  virtual HRESULT WriteCurrentOption(LPCSTR option, DWORD* result);
  virtual HRESULT GetNeedOptionUpdate(DWORD* type, BYTE** data, DWORD* size);
  virtual HRESULT GetFeatureAttributeData(LPCSTR keyword, BYTE** data);
  virtual HRESULT ReadOptionNames(LPCSTR** names, DWORD* count);
  // True when the feature "DMFields" of the DEVMODE has any bit of the mask.
  virtual bool TestDmFields(const DEVMODEW* devmode, DWORD size, DWORD mask);

  int ModelIndex() const { return modelIndex_; }

 protected:
  // The model whose index the feature holds, or null.
  CDeviceModel* OwnModel() const;
  // Asks models 0, 1 and 2 in turn until one answers S_OK; the last answer, E_FAIL when none exists.
  template <class Call>
  HRESULT ModelsInTurn(Call&& call) const;
  // A write of the pairs through models 0, 1 and 2 in turn until one answers S_OK. A model that
  // lists options for a pair's feature and does not list the pair's option ends the write with
  // E_FAIL before it is called: the option names something else than that model's options, and a
  // later model taking the same name would store a value the first one never shows.
  template <class Call>
  HRESULT WriteThroughModels(const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, Call&& write) const;

  CDeviceModelContainer* container_;
  LPCSTR name_;
  int modelIndex_;
  CDeviceModelMgr* manager_;
  std::vector<LPCSTR> optionCache_;
  BOOL needUpdate_;

 private:
  // Reads "*CustomizeFlag:" and, for a feature with a customised default, "*CustomizedDefault:"
  // (unscrambled when the feature's "*Security:" is "Encrypt"); run once, at construction.
  void LoadCustomization();

  CCustomizeState customizeState_;
  std::string customizeFlag_;
  std::string customizedDefault_;
  DWORD customizedDefaultType_ = 0;
  DWORD customizedDefaultSize_ = 0;
};

// One feature of the core driver's GPD or PPD (model 1).
class CFeature_GpdPpd : public CFeature {
 public:
  CFeature_GpdPpd(CDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name);
  // 2 for the installable options of a PPD, otherwise 1.
  int GetScope() override;
  int GetInputType() override;
};

// Features whose options and current value come from the running system; read only.
class CFeature_System : public CFeature {
 public:
  CFeature_System(CDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                  std::vector<LPCSTR> options);
  HRESULT ReadOptionNames(LPCSTR** names, DWORD* count) override;
  HRESULT ReadCurrentOption(LPCSTR* option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) override;
  HRESULT WriteOptionInDevmode(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION*, DWORD, DWORD*, DWORD*) override;
  HRESULT WriteCurrentOption(LPCSTR option, DWORD* result) override;
  HRESULT ReadFeatureData(void* buffer, DWORD size) override;
  HRESULT WriteFeatureData(const void* data, DWORD size) override;
  HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetOptionAttribute(LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;

 protected:
  // Index into the options of the current one, or -1 when the system gives none.
  virtual int CurrentIndex() = 0;
  std::vector<LPCSTR> options_;
};

class CFeature_OSType : public CFeature_System {
 public:
  CFeature_OSType(CDeviceModelMgr* manager, CDeviceModelContainer* container);

 protected:
  int CurrentIndex() override;
};

class CFeature_CPUType : public CFeature_System {
 public:
  CFeature_CPUType(CDeviceModelMgr* manager, CDeviceModelContainer* container);

 protected:
  int CurrentIndex() override;
};

class CFeature_PluginType : public CFeature_System {
 public:
  CFeature_PluginType(CDeviceModelMgr* manager, CDeviceModelContainer* container);
  // Its fixed list, never filtered.
  HRESULT GetOptionList(LPCSTR** names, DWORD* count, int flag) override;

 protected:
  int CurrentIndex() override;
};

}  // namespace Qvpf
