// CDeviceModelMgr: the device model every part of both plug-ins asks for features, options,
// defaults, display names and current values. It owns the three models (in its container) and one
// feature object per feature name; a request that names a feature goes to that feature's object.
//
// The feature list hands out the plug-in features that survive the keyword maps, in description
// order, then the core features that no plug-in feature maps (neither "RESDLL" nor '%'-prefixed),
// in core order. Public-DEVMODE and system features are registered but not listed.
#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "framework/description/model/device_model_container.h"
#include "framework/description/model/device_model_mgr_interface.h"
#include "framework/settings/stores/krw_setting_reader.h"

struct DxdNodeHandle;
struct LOGFONTA;
struct LOGFONTW;

namespace Qvpf {

// Declared only: most includers of the manager never touch these, and their headers are heavy.
class CDeviceModelMgr;
class CDmeTable;
class CFeature;
class CKrwInfo;
class ICstMacroEvaluator;
class CFinalSolutionsInfo;
class ICstHandler;
class ICstModelHandler;

// Makes the feature object of a plug-in feature (manager, container, its "*Feature:" entry, its
// name); null when it cannot.
using FeatureClassFactory =
    std::function<CFeature*(CDeviceModelMgr*, CDeviceModelContainer*, const DxdNodeHandle&, const char*)>;
// Feature classes by feature name, in front of the feature factory (feature_factory.h). A name
// without a registered class gets the default class: the feature factory, until another default is
// set.
void RegisterFeatureClass(const std::string& featureName, FeatureClassFactory factory);
void SetDefaultFeatureClass(FeatureClassFactory factory);
// The maker of model 0 that every manager's container uses.
void SetPlugInModelFactory(CDeviceModelContainer::PlugInModelFactory factory);
// Back to a fresh process: kind flag 2, no registered classes, the feature factory as the default
// class, the real model-0 maker.
void ResetDeviceModelMgrStateForTest();

// The manager implements IDeviceModelMgr, and answers the security-marking block's read of
// "DocPropFileName" (IKrwSettingReader).
class CDeviceModelMgr : public IDeviceModelMgr, public IKrwSettingReader {
 public:
  CDeviceModelMgr();
  CDeviceModelMgr(const CDeviceModelMgr&) = delete;
  CDeviceModelMgr& operator=(const CDeviceModelMgr&) = delete;
  ~CDeviceModelMgr() override;

  void SetPpdHelper(IPrintCoreHelperPS* helper) override;
  void SetGpdHelper(IPrintCoreHelperUni* helper) override;
  void SetDescription(CDeviceDescription_PlugIn* description) override;
  void SetPublicDevmode(DEVMODEW* devmode) override;
  void SetPrivateDevmode(std::span<BYTE> privatePart) override;
  // Builds the model once; later calls only hand the models the current helpers and DEVMODEs.
  HRESULT Initialize(BYTE initMode) override;
  HRESULT GetFeatureData(const std::string& feature, void* buffer, DWORD size) override;
  HRESULT GetCurrentOptionW(const std::string& feature, std::u16string& option) override;
  // The current option read as atol reads it with a 32-bit long ("4294967295" gives 2147483647).
  HRESULT GetCurrentOptionValue(const std::string& feature, LONG* value) override;
  HRESULT GetCurrentOption(const std::string& feature, std::string& option) override;
  HRESULT GetCurrentOptionA(LPCSTR feature, LPCSTR* option) override;
  HRESULT GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR* option) override;
  HRESULT SetOptionsInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                              DWORD pairCount, DWORD* written, DWORD* result) override;
  HRESULT SetFeatureData(const std::string& feature, const void* data, DWORD size) override;
  HRESULT SetCurrentOptionW(const std::string& feature, const std::u16string& option) override;
  HRESULT SetCurrentOptionInt(const std::string& feature, int value) override;
  // Any answer other than S_OK (a refusal included) becomes E_FAIL.
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override;
  HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) override;
  // 1 when a lock refuses the option.
  HRESULT SetCurrentOptionA(LPCSTR feature, LPCSTR option, DWORD* result) override;
  HRESULT SetOptionInDevmode(DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR option) override;
  HRESULT GetFeatureNames(std::vector<std::string>& names) override;
  HRESULT GetFeatureNames(std::list<std::string>& names) override;
  HRESULT GetFeatureList(const char*** names, DWORD* count) override;
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& names, int flag) override;
  HRESULT GetOptionNames(const std::string& feature, std::list<std::string>& names, int flag) override;
  HRESULT GetOptionList(LPCSTR feature, LPCSTR** names, DWORD* count, int flag) override;
  // An 8-bit text attribute of the device, a '@' macro resolved to its first option.
  HRESULT GetDeviceAttributeText(const std::string& attribute, std::string& text) override;
  // Asks models 0, 1 and 2 in turn.
  HRESULT GetDeviceBaseAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;
  HRESULT GetRootKeywordBlock(LPCSTR keyword, CDDAttribute* block) override;
  // The list shapes append the answer as texts: "*Action:" with its target (and active page),
  // "*Bitmap:" as library and id, code-range keywords as their strings, the default of a BYTE-array
  // feature in hexadecimal. A failure appends nothing.
  HRESULT GetFeatureAttributeValues(const std::string& feature, const std::string& attribute,
                                    std::vector<std::string>& values) override;
  HRESULT GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;
  // "PaperDimension" as cx, cy; "ImageableArea" as top, bottom, right, left.
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override;
  HRESULT GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                             DWORD* size) override;
  // 1 document, 2 printer; 0 for an unknown feature.
  int GetFeatureScope(const std::string& feature) override;
  int GetFeatureScope(LPCSTR feature) override;
  // 11 for an unknown feature.
  int GetFeatureInputType(const std::string& feature) override;
  int GetFeatureInputType(LPCSTR feature) override;
  // The option's position in the option list; the list's length when it has no such option; 0 for
  // an unknown feature.
  int GetOptionIndex(const std::string& feature, const std::string& option) override;
  int GetOptionIndex(LPCSTR feature, LPCSTR option) override;
  bool GetFeatureDisplayName(const std::string& feature, std::u16string& name) override;
  HRESULT GetFeatureDisplayName(LPCSTR feature, LPCWSTR* name) override;
  bool GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) override;
  HRESULT GetOptionDisplayName(LPCSTR feature, LPCSTR option, LPCWSTR* name) override;
  // The current option of every listed feature; the caller deletes the map.
  std::map<std::string, std::string>* CaptureCurrentOptions() override;
  // Sets every feature of the map whose current option differs.
  void RestoreOptions(const std::map<std::string, std::string>& options) override;
  void SetPrinterHandle(HANDLE printer) override;
  HANDLE GetPrinterHandle() override;
  CDeviceDescription_PlugIn* GetDescription() override;
  bool IsSettingsLoaded() override;
  HRESULT GetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR* deviceFont) override;
  HRESULT SetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR deviceFont) override;
  DEVMODEW* GetPublicDevmode() override;
  HRESULT GetDeviceFontNames(std::vector<std::string>& names) override;
  // The texts of the device font's "*SubstFont:" block.
  HRESULT GetSubstituteFontNames(const std::string& font, std::vector<std::u16string>& names) override;
  HRESULT GetDeviceFontAttributeText(const std::string& font, const std::string& attribute,
                                     std::vector<std::string>& values) override;
  HRESULT GetDeviceFontAttribute(LPCSTR font, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) override;
  int GetStoreKind() override;
  BYTE GetInitMode() override;
  bool IsCustomizedDriver() override;
  // The security-marking block, made at the first successful build; null before.
  CKrwInfo* GetKrwInfo() override;
  // "DevmodeEmulation" not "Off" and the emulation table's form-database mode on.
  bool IsDevmodeEmulationOn() override;
  // The emulation table of the driver's ".cfg" (section "DME,1"), made at the first build.
  virtual CDmeTable* GetDmeTable();
  virtual HRESULT Reinitialize(BYTE initMode);
  virtual IPrintCoreHelperPS* GetPpdHelper();
  virtual IPrintCoreHelperUni* GetGpdHelper();
  virtual void SetRequestedPaperSize(SHORT paperSize, int value);
  virtual void GetRequestedPaperSize(SHORT* paperSize, int* value);
  virtual void SetStoreKind(int storeKind);
  // A value that begins with '@' names a constraint macro and becomes the macro's first option;
  // false, and the value unchanged, when the macro cannot be evaluated or gives no option.
  virtual bool ResolveMacroOption(std::string& value);
  virtual void AddPublicDevmodeFeatures();

  // Saving and loading by store kind. A save of kind 5 first has the public-DEVMODE and core models
  // save their features under the saved-settings entry that "SettingName" names; then model 0 saves
  // its stores. E_FAIL without model 0, or when a value could not be written (a store's problem, a
  // saved-settings value of the other models).
  HRESULT SaveSettings(HANDLE printer, int storeKind) override;
  // Kind 5 first sets the public-DEVMODE and core features from the saved-settings entry; then model
  // 0's stores are told where their values come from, the defaults the kind asks for are applied, and
  // the kind becomes the manager's store kind, which is returned.
  int LoadSettings(HANDLE printer, int storeKind, bool markLoaded, bool reset) override;
  // After a load: the store-defaults table (kinds 7, 8) or the paper reset list (kinds 1 to 3, or
  // any other kind with `reset`), then on a customised build the customised defaults (every feature
  // for kinds 7 and 8, else only the "TEMPORARY" ones).
  virtual void ApplyDefaultsAfterLoad(int storeKind, bool reset);
  virtual void ResetFeaturesForStore(int storeKind, bool reset);
  // The features of stores that `storeKind` loads from no medium and that hold no value (the store
  // was made for this manager and never given one) get their defaults.
  virtual void ResetFeaturesWithoutValue(int storeKind);
  virtual void ApplyCustomizationToAll();
  virtual void ApplyCustomizationToTemporary();
  // The feature's customised default, when it has one, becomes its current option.
  virtual void ApplyCustomization(const std::string& feature);
  // The feature's default (a customised one first) becomes its current option; a refusal (a locked
  // feature) is ignored, an unregistered feature is left alone.
  virtual void ResetToDefault(const std::string& feature);

  // The manager's constraint handler over the description the process-wide cache holds for the
  // printer: made once, kept until the manager goes. Each call re-evaluates the display state of
  // every feature; false when no handler can be made. The handler reads that description, which
  // the cache keeps until it is reset (the plug-in unloads): as with the description the manager
  // is given, no manager may outlive it.
  virtual bool EnsureConstraintHandler();
  // Neither dimmed nor hidden by the rules, by the display states of the last
  // EnsureConstraintHandler; true when no handler can be made.
  virtual bool IsFeatureSelectable(const std::string& feature);
  // 0: this manager never holds resolution back.
  virtual DWORD IsResolutionSuppressed();
  // The print-time pass: the output bin the finishing settings imply is set (more than one
  // solution fails the whole pass), then the rules' changes for "Printing"="START" go into
  // `solutions` for the caller to apply.
  virtual bool ComputeOutputBinSolutions(CFinalSolutionsInfo* solutions);
  // Sets every pair in order; refusals are ignored. Always true.
  virtual bool ApplySolutions(CFinalSolutionsInfo* solutions);
  // Loads with kind 4, then runs the print-time pass and applies its solutions.
  virtual bool ResolveConstraintsAfterLoad();
  // The handler made so far, or null.
  ICstModelHandler* GetCstHandler() const { return cstHandler_.get(); }
  // Moves this manager's constraint handler to `other`, rebound to it; this manager holds none
  // afterwards and `other`'s own handler is dropped. False (nothing moved) when this manager holds
  // none or `other` is null or this manager.
  bool MoveCstHandlerTo(CDeviceModelMgr* other);
  // Evaluates a device macro ("@CM_" + a name) for `feature` through the constraint engine (or the
  // evaluator set in its place) into the option names it gives. False when the macro cannot be
  // evaluated (the description has no such macro).
  bool QueryDeviceMacro(const std::string& macro, const std::string& feature,
                        std::vector<std::string>& options) override;
  // Settings by numeric id (DDM id; only the low 16 bits of an id count). This manager has no
  // adapters: the value, text and font operations answer E_FAIL, `DdmGetIds` lists nothing,
  // `DdmGetValueSize` answers 0 and `DdmGetValueList` false. `CDeviceModelMgrDdm` answers them.
  virtual HRESULT DdmSetValue(DEVMODEW* devmode, DWORD size, DWORD id, LONG value);
  virtual HRESULT DdmGetValue(DEVMODEW* devmode, DWORD size, DWORD id, LONG* value);
  virtual HRESULT DdmSetStringA(DEVMODEW* devmode, DWORD size, DWORD id, LPCSTR text, DWORD length);
  virtual HRESULT DdmGetStringRef(DEVMODEW* devmode, DWORD size, DWORD id, LPCWSTR* text);
  virtual HRESULT DdmGetStringA(DEVMODEW* devmode, DWORD size, DWORD id, LPSTR buffer, DWORD* length);
  virtual HRESULT DdmSetFontW(DWORD id, LOGFONTW font);
  virtual HRESULT DdmSetFontA(DWORD id, LOGFONTA font);
  virtual HRESULT DdmGetFontW(DWORD id, LOGFONTW* font);
  virtual HRESULT DdmGetFontA(DWORD id, LOGFONTA* font);
  virtual void DdmGetIds(std::vector<WORD>& ids);
  // The value's size (characters for a text, bytes for a font); its class (0 number, 1 text, 2 font)
  // in `valueClass` when given.
  virtual DWORD DdmGetValueSize(DWORD id, int* valueClass);
  virtual bool DdmGetValueList(DWORD id, std::vector<LONG>& values);

  // Replaces the constraint engine for QueryDeviceMacro (tests); not owned, null for the engine.
  void SetCstMacroEvaluator(ICstMacroEvaluator* evaluator) { macroEvaluator_ = evaluator; }
  ICstMacroEvaluator* GetCstMacroEvaluator() const { return macroEvaluator_; }

  // The registered feature object of the name, or null.
  CFeature* FindFeature(const std::string& feature) override;
  CDeviceModelContainer& Models() { return models_; }
  bool IsInitialized() const { return initialized_; }

 protected:
  // The printer's description as the process-wide description cache gives it; null when it cannot
  // be had.
  virtual CDeviceDescription_PlugIn* GetCachedDescription();
  // The handler of the print-time pass that derives the output bin, over the manager's handler;
  // null when it cannot be made.
  virtual std::unique_ptr<ICstHandler> MakeOutputBinHandler(ICstHandler* inner);

 private:
  HRESULT BuildFeatures();
  void Rebind();
  // Registers the object under the name unless the name has one; a refused object is deleted.
  void Register(const std::string& name, CFeature* feature);
  // The '%' features of PScript5 and other core features without an object are answered by the
  // core model after initialisation.
  CDeviceModel* CoreFallback();
  // ResetToDefault of the feature object registered under `name`.
  void ResetFeatureToDefault(const std::string& name, CFeature& feature);

  int storeKind_ = 9;
  HANDLE printer_ = nullptr;
  bool settingsLoaded_ = false;
  DEVMODEW* publicDevmode_ = nullptr;
  IPrintCoreHelperPS* ppdHelper_ = nullptr;
  IPrintCoreHelperUni* gpdHelper_ = nullptr;
  CDeviceDescription_PlugIn* description_ = nullptr;
  std::span<BYTE> privatePart_;
  CDeviceModelContainer models_;
  std::unordered_map<std::string, CFeature*> registry_;
  std::vector<const char*> featureList_;
  std::list<std::string> coreNames_;  // a list, so that the listed pointers stay put
  DWORD plugInFeatureCount_ = 0;
  SHORT requestedPaperSize_ = 0;
  int requestedPaperValue_ = 0;
  BYTE initMode_ = 0;
  bool initialized_ = false;
  bool customizedDriver_ = false;
  std::unique_ptr<CKrwInfo> krwInfo_;
  std::unique_ptr<CDmeTable> dmeTable_;
  ICstMacroEvaluator* macroEvaluator_ = nullptr;
  std::unique_ptr<ICstModelHandler> cstHandler_;
};

}  // namespace Qvpf
