// CFeature: one setting of the driver as the device model manager sees it. A feature stores no
// value: it knows which model of the container answers for it and forwards each question there,
// or to the models 0, 1 and 2 in turn, adding what is particular to features: the option list
// filtered by the feature's device macro, and the customised build's preset and fixed values.
// CFeature_PlugIn is a feature of the driver's own description, which may stand for a core-driver
// feature under other option names (its keyword map); CFeature_GpdPpd stands for one feature of the
// core driver's GPD or PPD; the system features answer from the running system.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_model_container.h"

namespace Qvpf {

class IDeviceModelMgr;

class CFeature {
 public:
  CFeature(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name, int modelIndex,
           BOOL needUpdate);
  CFeature(const CFeature&) = delete;
  CFeature& operator=(const CFeature&) = delete;
  virtual ~CFeature();

  // The feature's options, filtered by its device macro "@CM_" + name, read once and then kept (an
  // option named twice is listed once). The third argument is not used here.
  virtual HRESULT GetOptionList(LPCSTR** names, DWORD* count, int flag);
  virtual HRESULT GetFeatureData(void* buffer, DWORD size);
  // A locked feature (customised "NotChange") answers its customised default, whatever is stored.
  virtual HRESULT GetCurrentOption(LPCSTR* option);
  virtual HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option);
  // A locked feature refuses any option but its customised default with 1 and writes nothing.
  virtual HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                     const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written, DWORD* result);
  // E_FAIL for a locked feature.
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
  // Keeps, in place and in their order, only the names that the device macro "@CM_" + suffix
  // lists; leaves the names as they are when the macro cannot be evaluated.
  virtual HRESULT RemoveMacroOptions(const std::string& suffix, std::vector<LPCSTR>& names);
  // `out` becomes the names (in their order) that the feature's device macro "@CM_" + name lists,
  // or all of them when the macro cannot be evaluated.
  virtual HRESULT FilterOptionsByMacro(const LPCSTR* names, DWORD count, std::vector<LPCSTR>& out);
  // True when the feature "DMFields" of the DEVMODE has any bit of the mask.
  virtual bool TestDmFields(const DEVMODEW* devmode, DWORD size, DWORD mask);

  int ModelIndex() const { return modelIndex_; }
  // Locked to its customised default ("*CustomizeFlag:" "NotChange" on a customised build).
  bool IsLocked() const { return customizeState_.IsLocked(); }

 protected:
  // The model whose index the feature holds, or null.
  CDeviceModel* OwnModel() const;
  // Asks models 0, 1 and 2 in turn until one answers S_OK; the last answer, E_FAIL when none exists.
  template <class Call>
  HRESULT ModelsInTurn(Call&& call) const;
  // A write of the pairs through models 0, 1 and 2 in turn until one answers S_OK. A model that
  // lists options for a pair's feature and does not list the pair's option ends the write with
  // E_FAIL before it is called: the option names something else than that model's options, and a
  // later model taking the same name would store a value the first one never shows. The options
  // that the feature's own model lists for a number or text feature (input type 2 or 7) are sample
  // entries, not its values, and do not end the write.
  template <class Call>
  HRESULT WriteThroughModels(const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, Call&& write);

  CDeviceModelContainer* container_;
  LPCSTR name_;
  int modelIndex_;
  IDeviceModelMgr* manager_;
  std::vector<LPCSTR> optionCache_;
  BOOL needUpdate_;

 private:
  // Reads "*CustomizeFlag:" and, for a feature with a customised default, "*CustomizedDefault:"
  // (unscrambled when the feature's "*Security:" is "Encrypt"); run once, at construction.
  void LoadCustomization();
  // True when the feature is locked and `option` is not its customised default.
  bool RefusedByLock(LPCSTR option) const;
  // Keeps only the names the macro lists, when it can be evaluated.
  void KeepMacroOptions(const std::string& macro, std::vector<LPCSTR>& names);

  CCustomizeState customizeState_;
  std::string customizeFlag_;
  std::string customizedDefault_;
  DWORD customizedDefaultType_ = 0;
  DWORD customizedDefaultSize_ = 0;
};

// One feature of the core driver's GPD or PPD (model 1).
class CFeature_GpdPpd : public CFeature {
 public:
  CFeature_GpdPpd(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name);
  // 2 for the installable options of a PPD, otherwise 1.
  int GetScope() override;
  int GetInputType() override;
};

// A feature of the driver's own description (model 0). With a keyword map ("*GPDKeywordMap:" on
// the Unidrv core, "*PPDKeywordMap:" on PScript5) it stands for that core-driver feature: its
// options are those of its own that the core has (under their mapped names), its value is the
// core's option translated back to the description's name, and a write goes to the core first.
class CFeature_PlugIn : public CFeature {
 public:
  CFeature_PlugIn(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                  const DxdNodeHandle& entry, BOOL needUpdate);

  HRESULT GetFeatureAttributeValues(LPCSTR keyword, CDDAttribute* block) override;
  // The description's answer; for a mapped feature whose option the description cannot answer, the
  // core driver's answer for the mapped option.
  HRESULT GetOptionAttribute(LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetOptionAttributeValues(LPCSTR option, LPCSTR keyword, CDDAttribute* block) override;
  // 2 when "*Featuretype:" is exactly "PRINTER_PROPERTY", otherwise 1.
  int GetScope() override;
  // "*InputType:" "PickOne" 6, "Integer" 2, "Text" 7, anything else 6; without it 8 when the
  // feature has "*Action:", else 6.
  int GetInputType() override;
  HRESULT GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT ReadFeatureData(void* buffer, DWORD size) override;
  HRESULT ReadCurrentOption(LPCSTR* option) override;
  HRESULT ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) override;
  // Mapped: the translated option goes to the core. On PScript5 the core's answer is final; on
  // Unidrv a write the core refuses falls back to the plain write of the feature's own option.
  HRESULT WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                               DWORD pairCount, DWORD* written, DWORD* result) override;
  HRESULT WriteFeatureData(const void* data, DWORD size) override;
  HRESULT WriteCurrentOption(LPCSTR option, DWORD* result) override;
  HRESULT ReadOptionNames(LPCSTR** names, DWORD* count) override;

  // `text` becomes the option's core-driver name when the map has one (true); otherwise the option
  // itself (false).
  virtual bool MapToCoreOption(LPCSTR option, std::string& text);
  // The core-driver feature this feature stands for; empty when unmapped.
  virtual const std::string& GetCoreFeatureName();
  // Reads the option map of the core kind's keyword from the options of the feature's entry; an
  // option keeps its first value. The failure to list the options is returned.
  virtual HRESULT LoadKeywordMap(CDeviceModelContainer* container);
  // Own options whose core name the core feature has, in description order; all core options when
  // the feature has none of its own.
  virtual HRESULT ReadMappedOptionNames(LPCSTR** names, DWORD* count);
  virtual HRESULT ReadOwnOptionNames(LPCSTR** names, DWORD* count);

  // The plug-in option of the first map entry (in map order) whose core option is `option`; the
  // option unchanged when none is.
  LPCSTR MapFromCoreOption(LPCSTR option) const;
  // True when the manager's current option of `feature` is `text`.
  bool IsCurrentOption(const std::string& feature, const std::string& text);
  bool IsMapped() const { return !coreFeature_.empty(); }
  const DxdNodeHandle& Entry() const { return entry_; }

 protected:
  CDeviceModel* PlugInModel() const;
  CDeviceModel* CoreModel() const;
  // The keyword of the core kind's map.
  const char* MapKeyword() const;

  std::map<std::string, std::string> optionMap_;
  std::string coreFeature_;
  std::vector<LPCSTR> ownOptionCache_;
  DxdNodeHandle entry_;
};

// Features whose options and current value come from the running system; read only.
class CFeature_System : public CFeature {
 public:
  CFeature_System(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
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
  CFeature_OSType(IDeviceModelMgr* manager, CDeviceModelContainer* container);

 protected:
  int CurrentIndex() override;
};

class CFeature_CPUType : public CFeature_System {
 public:
  CFeature_CPUType(IDeviceModelMgr* manager, CDeviceModelContainer* container);

 protected:
  int CurrentIndex() override;
};

class CFeature_PluginType : public CFeature_System {
 public:
  CFeature_PluginType(IDeviceModelMgr* manager, CDeviceModelContainer* container);
  // Its fixed list, never filtered.
  HRESULT GetOptionList(LPCSTR** names, DWORD* count, int flag) override;

 protected:
  int CurrentIndex() override;
};

}  // namespace Qvpf
