/*
 * Answers requests about settings, layout, constraints and resources by passing them to the model
 * manager, layout handler, constraint handler or resource handler. The forwarding methods fetch
 * their handler on each call and, when there is none, return a fixed fallback such as E_FAIL,
 * false, 0 or null. Three paths do more than forward. Option changes ask the constraint handler
 * for an action and run it against the model manager, bitmap and icon keywords are split and their
 * macros evaluated, and writes of the printer memory feature go to the core UI.
 */
#include "ui/core/data/data_mgr.h"

#include <cstring>
#include <memory>

#include "framework/constraints/cst_action.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_message_creator.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "ui/core/data/layout_handler.h"

namespace Qvpf {

namespace {

// The star and the colon are part of the compared text: a keyword passed without its colon misses
// these constants and is looked up as an ordinary attribute.
const std::string kBitmapKeyword = "*Bitmap:";
const std::string kIconKeyword = "*Icon:";

// The input type a model answers for a feature it does not know.
constexpr int kNoInputType = 11;

// strcmp must not be given null, so a null feature is answered with false and goes on to the model
// like any other name.
bool IsPSMemory(LPCSTR feature) { return feature && std::strcmp(feature, kUsedPSMemoryFeature) == 0; }

}  // namespace

// ---- The model manager's set-up ----

void CDataMgr::SetPpdHelper(IPrintCoreHelperPS* helper) {
  // Nothing is remembered here: a helper passed while there is no manager is dropped and has to be
  // set again once one exists. The same holds for the other setters of this group.
  if (CDeviceModelMgr* manager = GetModelMgr()) manager->SetPpdHelper(helper);
}

void CDataMgr::SetGpdHelper(IPrintCoreHelperUni* helper) {
  if (CDeviceModelMgr* manager = GetModelMgr()) manager->SetGpdHelper(helper);
}

void CDataMgr::SetDescription(CDeviceDescription_PlugIn* description) {
  if (CDeviceModelMgr* manager = GetModelMgr()) manager->SetDescription(description);
}

void CDataMgr::SetPublicDevmode(DEVMODEW* devmode) {
  if (CDeviceModelMgr* manager = GetModelMgr()) manager->SetPublicDevmode(devmode);
}

void CDataMgr::SetPrivateDevmode(std::span<BYTE> privatePart) {
  // The span carries the length together with the address, so the manager receives the bounds of
  // the private part in one argument.
  if (CDeviceModelMgr* manager = GetModelMgr()) manager->SetPrivateDevmode(privatePart);
}

// ---- Values ----

HRESULT CDataMgr::GetFeatureData(const std::string& feature, void* buffer, DWORD size) {
  CDeviceModelMgr* manager = GetModelMgr();
  // The size is forwarded as given, so it must be the real byte size of the caller's buffer.
  return manager ? manager->GetFeatureData(feature, buffer, size) : E_FAIL;
}

HRESULT CDataMgr::GetCurrentOptionW(const std::string& feature, std::u16string& value) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetCurrentOptionW(feature, value) : E_FAIL;
}

HRESULT CDataMgr::GetCurrentOptionValue(const std::string& feature, LONG* value) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetCurrentOptionValue(feature, value) : E_FAIL;
}

HRESULT CDataMgr::GetValue(const std::string& feature, std::string& value) {
  CDeviceModelMgr* manager = GetModelMgr();
  // This read goes to the model for the printer memory feature too; only writes of that feature
  // are diverted to SetPSMemory.
  return manager ? manager->GetCurrentOption(feature, value) : E_FAIL;
}

HRESULT CDataMgr::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR* option) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetOptionFromDevmode(devmode, size, feature, option) : E_FAIL;
}

HRESULT CDataMgr::SetOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                     const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                     DWORD* result) {
  // Only the first pair decides. If it names the printer memory feature, its option goes to the
  // core UI and the devmode is not touched. The test for pairs and a count above 0 must come
  // first, because it guards the access to pairs[0].
  if (pairs && pairCount > 0 && IsPSMemory(pairs[0].pszFeature)) return SetPSMemory(pairs[0].pszOption, result);
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->SetOptionsInDevmode(devmode, size, resolveConflicts, pairs, pairCount, written, result)
                 : E_FAIL;
}

HRESULT CDataMgr::SetFeatureData(const std::string& feature, const void* data, DWORD size) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->SetFeatureData(feature, data, size) : E_FAIL;
}

HRESULT CDataMgr::SetCurrentOptionW(const std::string& feature, const std::u16string& option) {
  CDeviceModelMgr* manager = GetModelMgr();
  // The wide, integer and raw-data setters go straight to the model. The diversion to SetPSMemory
  // exists only in the setters that take narrow option text.
  return manager ? manager->SetCurrentOptionW(feature, option) : E_FAIL;
}

HRESULT CDataMgr::SetCurrentOptionInt(const std::string& feature, int value) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->SetCurrentOptionInt(feature, value) : E_FAIL;
}

HRESULT CDataMgr::SetValue(const std::string& feature, const std::string& option) {
  // The feature is caught before the manager is fetched, so this write depends on the core UI and
  // works without a model manager.
  if (feature == kUsedPSMemoryFeature) {
    DWORD dropped = 0;
    // This signature has no way to hand back the core's result word, so it ends in a local; the
    // HRESULT alone tells the caller the outcome.
    return SetPSMemory(option.c_str(), &dropped);
  }
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->SetCurrentOption(feature, option) : E_FAIL;
}

HRESULT CDataMgr::SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  // A null pair is not dereferenced here but passed on to the manager. A pair with a null option
  // for the printer memory feature is refused by SetPSMemory with E_INVALIDARG.
  if (pair && IsPSMemory(pair->pszFeature)) return SetPSMemory(pair->pszOption, result);
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->SetCurrentOptionPair(pair, result) : E_FAIL;
}

HRESULT CDataMgr::SetCurrentOptionA(LPCSTR feature, LPCSTR option, DWORD* result) {
  if (IsPSMemory(feature)) return SetPSMemory(option, result);
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->SetCurrentOptionA(feature, option, result) : E_FAIL;
}

// ---- The ChangeOption road ----

bool CDataMgr::ChangeOptionInt(const std::string& feature, int value, ICstHandler* handler, HWND owner) {
  // The creator lives on this stack frame, so it is valid only until the change returns; an action
  // must not keep the pointer.
  CCstMessageCreator creator(this, StringResourceLibrary(this), owner);
  // Passing a CCstMessageCreator pointer instead of a window selects the overload below, so this
  // is not a recursion.
  return ChangeOptionInt(feature, value, handler, &creator);
}

bool CDataMgr::ChangeOptionInt(const std::string& feature, int value, ICstHandler* handler,
                               CCstMessageCreator* creator) {
  // The number becomes plain decimal text, 3 giving "3" and -1 giving "-1", and from there the
  // change follows the same path as a named option.
  return ChangeOption(feature, std::to_string(value), handler, creator);
}

bool CDataMgr::ChangeOption(const std::string& feature, const std::string& option, ICstHandler* handler,
                            HWND owner) {
  CCstMessageCreator creator(this, StringResourceLibrary(this), owner);
  return ChangeOption(feature, option, handler, &creator);
}

bool CDataMgr::ChangeOption(const std::string& feature, const std::string& option, ICstHandler* handler,
                            CCstMessageCreator* creator) {
  CDeviceModelMgr* manager = GetModelMgr();
  // Both are needed: the handler chooses the action, and the manager is what the action works on.
  if (!handler || !manager) return false;
  CWhyCstInfo why;
  // The handler decides how the change is to be made and receives why by reference. The same
  // record goes on to Execute, so what GetAction notes there is available to the action.
  std::unique_ptr<CConstraintAction> action = handler->GetAction(feature, option, why);
  // No action means no change: the model has not been touched by this method at that point, and
  // the caller gets false.
  if (!action) return false;
  return action->Execute(feature, option, manager, &why, handler, creator);
}

// Chooses the action exactly as ChangeOption does but runs ResolveAndApply, which receives neither
// a message creator nor the why record. The caller therefore supplies no owner window and has only
// the bool to go by.
bool CDataMgr::ChangeOptionSilently(const std::string& feature, const std::string& option, ICstHandler* handler) {
  CDeviceModelMgr* manager = GetModelMgr();
  if (!handler || !manager) return false;
  CWhyCstInfo why;
  std::unique_ptr<CConstraintAction> action = handler->GetAction(feature, option, why);
  if (!action) return false;
  return action->ResolveAndApply(feature, option, manager, handler);
}

// ---- Features, options and attributes ----

HRESULT CDataMgr::EnumFeatures(std::vector<std::string>& names) {
  CDeviceModelMgr* manager = GetModelMgr();
  // The vector and list overloads ask the manager the same question; they differ only in the
  // container the caller wants filled.
  return manager ? manager->GetFeatureNames(names) : E_FAIL;
}

HRESULT CDataMgr::EnumFeatures(std::list<std::string>& names) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetFeatureNames(names) : E_FAIL;
}

HRESULT CDataMgr::GetFeatureList(const char*** names, DWORD* count) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetFeatureList(names, count) : E_FAIL;
}

HRESULT CDataMgr::EnumOptions(const std::string& feature, std::vector<std::string>& names, int flag) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetOptionNames(feature, names, flag) : E_FAIL;
}

HRESULT CDataMgr::EnumOptions(const std::string& feature, std::list<std::string>& names, int flag) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetOptionNames(feature, names, flag) : E_FAIL;
}

HRESULT CDataMgr::GetGlobalKeyword(const std::string& keyword, std::string& value) {
  CDeviceModelMgr* manager = GetModelMgr();
  // The keyword is passed on in its full spelling, star and colon included, as in the "*BidiDAT:"
  // that CBidiRegKey asks for.
  return manager ? manager->GetDeviceAttributeText(keyword, value) : E_FAIL;
}

HRESULT CDataMgr::GetDeviceAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetDeviceBaseAttribute(attribute, type, data, size) : E_FAIL;
}

HRESULT CDataMgr::GetRootKeywordValue(LPCSTR keyword, CDDAttribute* block) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetRootKeywordBlock(keyword, block) : E_FAIL;
}

HRESULT CDataMgr::GetFeatureKeyword(const std::string& feature, const std::string& keyword,
                                    std::vector<std::string>& values) {
  // A bitmap keyword does not give the raw attribute values. The caller gets exactly two strings
  // appended, a name and a resource whose macro, if it had one, is already evaluated.
  if (keyword == kBitmapKeyword) return GetFeatureBitmap(feature, values);
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetFeatureAttributeValues(feature, keyword, values) : E_FAIL;
}

HRESULT CDataMgr::GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetFeatureAttribute(feature, attribute, type, data, size) : E_FAIL;
}

HRESULT CDataMgr::GetOptionKeyword(const std::string& feature, const std::string& option, const std::string& keyword,
                                   std::vector<std::string>& values) {
  // Options have two diverted keywords, bitmap and icon, while features have only the bitmap. The
  // keyword is passed along because one helper serves both.
  if (keyword == kBitmapKeyword || keyword == kIconKeyword) return GetOptionBitmap(feature, option, keyword, values);
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetOptionAttributeValues(feature, option, keyword, values) : E_FAIL;
}

HRESULT CDataMgr::GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type, BYTE** data,
                                     DWORD* size) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetOptionAttribute(feature, option, attribute, type, data, size) : E_FAIL;
}

int CDataMgr::GetFeatureType(const std::string& feature) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetFeatureScope(feature) : 0;
}

int CDataMgr::GetFeatureType(LPCSTR feature) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetFeatureScope(feature) : 0;
}

int CDataMgr::GetInputType(const std::string& feature) {
  CDeviceModelMgr* manager = GetModelMgr();
  // Without a manager the answer is the same 11 as for an unknown feature, so callers need only
  // one test for "no input type".
  return manager ? manager->GetFeatureInputType(feature) : kNoInputType;
}

int CDataMgr::GetInputType(LPCSTR feature) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetFeatureInputType(feature) : kNoInputType;
}

int CDataMgr::GetOptionIndex(const std::string& feature, const std::string& option) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetOptionIndex(feature, option) : 0;
}

int CDataMgr::GetOptionIndex(LPCSTR feature, LPCSTR option) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetOptionIndex(feature, option) : 0;
}

bool CDataMgr::GetFeatureDisplayName(const std::string& feature, std::u16string& name) {
  CDeviceModelMgr* manager = GetModelMgr();
  // False covers both a missing manager and a name the manager could not give; the && keeps the
  // manager from being called through null.
  return manager && manager->GetFeatureDisplayName(feature, name);
}

HRESULT CDataMgr::GetFeatureDisplayName(LPCSTR feature, LPCWSTR* name) {
  CDeviceModelMgr* manager = GetModelMgr();
  // This overload returns an HRESULT while the std::string one returns bool. S_OK is 0, so the
  // result has to be tested with SUCCEEDED or against S_OK, not used directly as a condition. The
  // option pair below differs in the same way.
  return manager ? manager->GetFeatureDisplayName(feature, name) : E_FAIL;
}

bool CDataMgr::GetOptionDisplayName(const std::string& feature, const std::string& option, std::u16string& name) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager && manager->GetOptionDisplayName(feature, option, name);
}

HRESULT CDataMgr::GetOptionDisplayName(LPCSTR feature, LPCSTR option, LPCWSTR* name) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetOptionDisplayName(feature, option, name) : E_FAIL;
}

// ---- Settings as a whole ----

std::map<std::string, std::string>* CDataMgr::CaptureCurrentOptions() {
  CDeviceModelMgr* manager = GetModelMgr();
  // Null means there was no manager. RestoreOptions takes a reference, so the caller must check
  // the pointer before passing its target back.
  return manager ? manager->CaptureCurrentOptions() : nullptr;
}

void CDataMgr::RestoreOptions(const std::map<std::string, std::string>& options) {
  // Without a manager the restore is skipped and, as the method returns nothing, the caller is not
  // told.
  if (CDeviceModelMgr* manager = GetModelMgr()) manager->RestoreOptions(options);
}

HRESULT CDataMgr::SaveSettings(HANDLE printer, int storeKind) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->SaveSettings(printer, storeKind) : E_FAIL;
}

int CDataMgr::LoadSettings(HANDLE printer, int storeKind, bool markLoaded, bool reset) {
  CDeviceModelMgr* manager = GetModelMgr();
  // Without a manager nothing is loaded: the store kind stays "not yet computed".
  return manager ? manager->LoadSettings(printer, storeKind, markLoaded, reset) : 9;
}

void CDataMgr::SetPrinterHandle(HANDLE printer) {
  if (CDeviceModelMgr* manager = GetModelMgr()) manager->SetPrinterHandle(printer);
}

HANDLE CDataMgr::GetPrinterHandle() {
  CDeviceModelMgr* manager = GetModelMgr();
  // Null stands for "no printer"; CBidiExe::Init relies on this and stops when it gets it.
  return manager ? manager->GetPrinterHandle() : nullptr;
}

bool CDataMgr::IsSettingsLoaded() {
  CDeviceModelMgr* manager = GetModelMgr();
  // A missing manager reads as "not loaded".
  return manager && manager->IsSettingsLoaded();
}

HRESULT CDataMgr::GetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR* deviceFont) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}

HRESULT CDataMgr::SetFontSubstitution(LPCWSTR trueTypeFont, LPCWSTR deviceFont) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->SetFontSubstitution(trueTypeFont, deviceFont) : E_FAIL;
}

DEVMODEW* CDataMgr::GetPublicDevmode() {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetPublicDevmode() : nullptr;
}

HRESULT CDataMgr::GetDeviceFontNames(std::vector<std::string>& names) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetDeviceFontNames(names) : E_FAIL;
}

HRESULT CDataMgr::GetSubstituteFontNames(const std::string& font, std::vector<std::u16string>& names) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetSubstituteFontNames(font, names) : E_FAIL;
}

HRESULT CDataMgr::GetDeviceFontAttribute(const std::string& font, const std::string& attribute,
                                         std::vector<std::string>& values) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetDeviceFontAttributeText(font, attribute, values) : E_FAIL;
}

HRESULT CDataMgr::GetDeviceFontValue(LPCSTR font, LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) {
  CDeviceModelMgr* manager = GetModelMgr();
  return manager ? manager->GetDeviceFontAttribute(font, attribute, type, data, size) : E_FAIL;
}

// ---- The layout handler ----

bool CDataMgr::EnumResourceDlls(std::list<std::string>& libraries) {
  ILayoutHandler* layout = GetLayoutHandler();
  // In this group false can mean that there is no layout handler or that the handler itself said
  // no; the two are not told apart.
  return layout && layout->EnumResourceDlls(libraries);
}

HRESULT CDataMgr::GetResourceDllName(const std::u16string& kind, std::u16string& name) {
  ILayoutHandler* layout = GetLayoutHandler();
  // The && binds tighter than the conditional, so S_OK needs both a handler and a successful
  // lookup. Every other case becomes E_FAIL.
  return layout && layout->GetDefaultResourceDll(kind, name) ? S_OK : E_FAIL;
}

bool CDataMgr::EnumTopLevels(const std::string& sheet, std::list<std::string>& names) {
  ILayoutHandler* layout = GetLayoutHandler();
  return layout && layout->EnumTopLevels(sheet, names);
}

bool CDataMgr::EnumTabs(const std::string& sheet, std::list<std::string>& names) {
  ILayoutHandler* layout = GetLayoutHandler();
  return layout && layout->EnumTabs(sheet, names);
}

bool CDataMgr::EnumChildren(const std::string& name, std::list<std::string>& names, bool sort) {
  ILayoutHandler* layout = GetLayoutHandler();
  return layout && layout->EnumChildren(name, names, sort);
}

bool CDataMgr::EnumLayout(const std::string& name, std::list<std::string>& names, bool documentOrder) {
  ILayoutHandler* layout = GetLayoutHandler();
  return layout && layout->EnumLayout(name, names, documentOrder);
}

bool CDataMgr::GetResource(const std::string& name, const std::string& attribute, std::u16string& library,
                           UINT& id) {
  ILayoutHandler* layout = GetLayoutHandler();
  return layout && layout->GetResource(name, attribute, library, id);
}

bool CDataMgr::GetFeature(const std::string& name, std::string& feature) {
  ILayoutHandler* layout = GetLayoutHandler();
  return layout && layout->GetFeature(name, feature);
}

bool CDataMgr::EnumLayoutFeatures(const std::string& name, std::vector<std::string>& features) {
  ILayoutHandler* layout = GetLayoutHandler();
  // This asks the layout handler which features belong to the named layout entry. EnumFeatures
  // above asks the model manager instead, so the two lists come from different sources.
  return layout && layout->EnumFeatures(name, features);
}

int CDataMgr::GetLayoutTypeID(const std::string& name) {
  ILayoutHandler* layout = GetLayoutHandler();
  return layout ? layout->GetLayoutTypeID(name) : 0;
}

std::string CDataMgr::GetLayoutAttrID(const std::string& keyword, const std::string& name) {
  ILayoutHandler* layout = GetLayoutHandler();
  // An empty string is the fallback here, as the return type leaves no separate error value.
  return layout ? layout->GetLayoutAttrID(keyword, name) : std::string();
}

int CDataMgr::GetLayoutLevel(const std::string& name) {
  ILayoutHandler* layout = GetLayoutHandler();
  return layout ? layout->GetLayoutLevel(name) : 0;
}

// ---- The constraint handler ----

bool CDataMgr::GetFeaturesInfo(CCstFeaturesInfo& info) {
  ICstHandler* handler = GetCstHandler();
  // The two leading zeros are fixed here and in the four queries that follow, so callers of this
  // class cannot vary them. A change to one should be weighed against the others.
  return handler && handler->GetFeaturesInfo(0, 0, info);
}

bool CDataMgr::GetOptionsInfo(const std::string& feature, CCstOptionsInfo& info) {
  ICstHandler* handler = GetCstHandler();
  return handler && handler->GetOptionsInfo(0, 0, feature, info);
}

HRESULT CDataMgr::WhyConstrained(const std::string& feature, const std::string& option, CWhyCstInfo& info) {
  ICstHandler* handler = GetCstHandler();
  // The handler's bool is turned into an HRESULT: S_OK for true, E_FAIL for false or for no
  // handler. Any finer cause is not passed on.
  return handler && handler->WhyConstrained(0, 0, feature, option, info) ? S_OK : E_FAIL;
}

bool CDataMgr::CheckChangeWithSwitchMap(const std::string& feature, const std::string& option, CWhyCstInfo& why) {
  ICstHandler* handler = GetCstHandler();
  // Unlike WhyConstrained, this one keeps the handler's bool, so true is the success value here.
  return handler && handler->CheckChangeWithSwitchMap(0, 0, feature, option, why);
}

HRESULT CDataMgr::ResolveAndCheckLocks(const std::string& feature, const std::string& option,
                                       CFinalSolutionsInfo& info) {
  ICstHandler* handler = GetCstHandler();
  return handler && handler->ResolveAndCheckLocks(0, 0, feature, option, info) ? S_OK : E_FAIL;
}

void CDataMgr::RefreshFeaturesInfo() {
  if (ICstHandler* handler = GetCstHandler()) handler->RefreshFeaturesInfo();
}

int CDataMgr::GetFeatureState(const std::string& feature) {
  ICstHandler* handler = GetCstHandler();
  return handler ? handler->GetFeatureState(feature) : 0;
}

HRESULT CDataMgr::EvaluateMacro(const std::string& macro, const std::string& feature,
                                std::vector<std::string>& options) {
  ICstHandler* handler = GetCstHandler();
  // The bool is mapped as in WhyConstrained. S_OK says only that the evaluation succeeded, so a
  // caller that needs an option should still check that the list is not empty, as ResolveResource
  // does.
  return handler && handler->EvaluateMacro(macro, feature, options) ? S_OK : E_FAIL;
}

// ---- The resource handler ----

HMODULE CDataMgr::LoadResourceDll(const std::u16string& libraries, UINT id, LPCWSTR type) {
  IResourceHandler* resources = GetResourceHandler();
  // Null is returned when there is no resource handler, so the module must be checked before it is
  // used.
  return resources ? resources->GetModule(libraries, id, type) : nullptr;
}

void CDataMgr::SetResourceFolder(const std::u16string& folder) {
  // The folder is kept by the resource handler, not here; a call made while there is no handler
  // has no effect later.
  if (IResourceHandler* resources = GetResourceHandler()) resources->SetFolder(folder);
}

bool CDataMgr::GetResourceString(UINT id, std::u16string& text) {
  IResourceHandler* resources = GetResourceHandler();
  CDeviceModelMgr* manager = GetModelMgr();
  // Both handlers are required, because the description that the string is looked up with comes
  // from the model manager.
  return resources && manager && resources->LoadString(manager->GetDescription(), id, text);
}

bool CDataMgr::LoadString(CDeviceDescription_PlugIn* description, UINT id, std::u16string& text) {
  IResourceHandler* resources = GetResourceHandler();
  // The caller brings the description, so this variant works without a model manager.
  return resources && resources->LoadString(description, id, text);
}

bool CDataMgr::LoadStringFromDlls(const std::u16string& libraries, UINT id, std::u16string& text) {
  IResourceHandler* resources = GetResourceHandler();
  return resources && resources->LoadStringFromDlls(libraries, id, text);
}

// ---- Bitmaps, icons and the printer memory ----

namespace {

// A resource that begins with '@' names a constraint macro: its first option is the resource.
// False when the macro cannot be evaluated or gives no option.
bool ResolveResource(ICstHandler* handler, std::string& resource) {
  // An ordinary resource, or an empty one, passes unchanged and needs no constraint handler; the
  // empty test also guards the access to the first character.
  if (resource.empty() || resource[0] != '@') return true;
  std::vector<std::string> options;
  // The macro is evaluated with its '@' still in front and with an empty feature name. The options
  // land in a local list, so resource keeps its old text on failure.
  if (!handler || !handler->EvaluateMacro(resource, "", options) || options.empty()) return false;
  // The result is taken as it is: for "@Pic" evaluating to "120" and "121", resource becomes
  // "120". An option that itself begins with '@' is not evaluated again.
  resource = options.front();
  return true;
}

}  // namespace

HRESULT CDataMgr::GetFeatureBitmap(const std::string& feature, std::vector<std::string>& values) {
  CDeviceModelMgr* manager = GetModelMgr();
  if (!manager) return E_FAIL;
  std::vector<std::string> found;
  // The manager is asked directly; going through GetFeatureKeyword with this keyword would lead
  // straight back here.
  const HRESULT hr = manager->GetFeatureAttributeValues(feature, kBitmapKeyword, found);
  if (FAILED(hr)) return hr;
  // The first value is the name and the second the resource, so fewer than two cannot be used.
  // Values after the second are ignored.
  if (found.size() < 2) return E_FAIL;
  std::string name = found[0];
  std::string resource = found[1];
  if (!ResolveResource(GetCstHandler(), resource)) return E_FAIL;
  // The strings are appended only after every check has passed, so a failure leaves values as it
  // was. Existing entries are kept: a caller reusing its vector finds the new pair at the end.
  values.push_back(std::move(name));
  values.push_back(std::move(resource));
  return S_OK;
}

HRESULT CDataMgr::GetOptionBitmap(const std::string& feature, const std::string& option, const std::string& keyword,
                                  std::vector<std::string>& values) {
  CDeviceModelMgr* manager = GetModelMgr();
  if (!manager) return E_FAIL;
  std::vector<std::string> found;
  const HRESULT hr = manager->GetOptionAttributeValues(feature, option, keyword, found);
  if (FAILED(hr)) return hr;
  // An option carries both parts in one entry, unlike a feature with its two values, so exactly
  // one entry is required; none or several give E_FAIL.
  if (found.size() != 1) return E_FAIL;
  const std::string& entry = found.front();
  const std::size_t equals = entry.find('=');
  // The split is at the first '=': "pics.dll=120" gives "pics.dll" and "120", and "a=b=c" gives
  // "a" and "b=c". Without an '=' the whole entry serves as both name and resource.
  std::string name = equals == std::string::npos ? entry : entry.substr(0, equals);
  std::string resource = equals == std::string::npos ? entry : entry.substr(equals + 1);
  // Only the part after the '=' can be a macro when the entry is split. An entry without '=' that
  // begins with '@' keeps the macro text as its name, while its resource becomes the evaluated
  // option.
  if (!ResolveResource(GetCstHandler(), resource)) return E_FAIL;
  values.push_back(std::move(name));
  values.push_back(std::move(resource));
  return S_OK;
}

HRESULT CDataMgr::SetPSMemory(LPCSTR value, DWORD* result) {
  // The list "%PSMemory", value, "" in a 64-byte buffer: a longer value would leave no room for its
  // terminator and the closing empty string, and an empty one would end the list early.
  if (!value) return E_INVALIDARG;
  const std::size_t length = std::strlen(value);
  // With 10 bytes for the key and 2 for the closing zeros, a 64-byte buffer has room for 52
  // characters of value.
  if (length == 0 || length > kMaxPSMemoryValueLength) return E_INVALIDARG;
  // The value is checked first, so a bad one gives E_INVALIDARG even when there is no core UI to
  // send it to.
  if (!coreUI_) return E_FAIL;
  // The zero fill supplies the value's terminator and the empty string that closes the list; the
  // copies below rely on it and write neither.
  char buffer[kPSMemoryBufferSize] = {};
  static constexpr char kKey[] = "%PSMemory";
  // Nine characters and the terminator make 10. The offset of the value follows sizeof, but the 12
  // in the size passed below is a literal, and this check ties the two together.
  static_assert(sizeof(kKey) == 10);
  std::memcpy(buffer, kKey, sizeof(kKey));
  std::memcpy(buffer + sizeof(kKey), value, length);
  // The model's setters take a null result word; the core is always given a place to write its own.
  DWORD dropped = 0;
  // The size counts the key with its terminator, the value and two closing zeros: "8192" gives 4 +
  // 12 = 16 bytes. The flag tells the core to keep a conflicting setting instead of resolving it.
  return coreUI_->SetOptions(uiObject_, SETOPTIONS_FLAG_KEEP_CONFLICT, buffer, static_cast<DWORD>(length + 12),
                             result ? result : &dropped);
}

std::u16string StringResourceLibrary(IDataMgr* dataMgr) {
  std::u16string name;
  // A failed lookup clears the name, so text left by a partial answer cannot be taken for a
  // library. The ChangeOption overloads that take a window pass the result, possibly empty, to
  // their message creator.
  if (!dataMgr || dataMgr->GetResourceDllName(u"String", name) != S_OK) name.clear();
  return name;
}

}  // namespace Qvpf
