/*
 * Answers driver settings whose default or current option is worked out when asked: from other
 * settings, the user's locale, the pre-configuration, the registry, the description's resources or
 * a COM probe. The classes derive from CFeature_PlugIn, directly or through another class here,
 * override a few of its questions and leave the others to it. Calls to the base are written with
 * its class name, so that an override can use the plain read or write without entering itself or
 * its sibling overrides. Answers are pointers to literals or to members of the feature, which is
 * why computed texts are kept in the object. Some reads also write: the warning and input bin
 * features bring two stores into line while answering.
 */
#include "framework/description/model/feature_computed.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/pre_config_info.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/answer_text.h"
#include "framework/description/model/device_model_mgr_interface.h"
#include "framework/description/support/printer_identity.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/devmode/paper_info.h"
#include "framework/settings/stores/current_user_reg_access.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "platform/base/devmode.h"
#include "platform/com/com.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/locale_info.h"
#include "platform/kernel/sync.h"

namespace Qvpf {

// The class and the interface that ProbeThread asks COM for. The tool counts as present when an
// object of this class can be created and hands out this interface.
const CLSID kAccountToolClsid = {0xF2A5AEC9, 0x686E, 0x4C95, {0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7}};
const IID kAccountToolIid = {0xF8CEAD2F, 0xBF3E, 0x4DA0, {0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C}};

namespace {

// The keyword most overrides below intercept. It has no star or colon, unlike "*DataType:", and Is
// compares exactly, so any other spelling goes to the base class.
const char kDefaultOption[] = "DefaultOption";

// A null first text equals nothing, which lets callers pass keywords and options on unchecked. The
// second text must not be null.
bool Is(LPCSTR a, const char* b) { return a && std::strcmp(a, b) == 0; }

// Hands out the caller's text without copying it, so the text must be a literal or a member that
// outlives the answer. The size counts the terminating zero: "Off" gives 4. Type and size may be
// null, data may not.
HRESULT AnswerAscii(const char* text, DWORD* type, BYTE** data, DWORD* size) {
  if (!data) return E_INVALIDARG;
  *data = reinterpret_cast<BYTE*>(const_cast<char*>(text));
  if (type) *type = kADT_ASCII;
  if (size) *size = static_cast<DWORD>(std::strlen(text) + 1);
  return S_OK;
}

// Like AnswerAscii for raw bytes: the answer points at the caller's memory, and count is passed on
// as given, with nothing added for a terminator.
HRESULT AnswerBinary(const void* bytes, DWORD count, DWORD* type, BYTE** data, DWORD* size) {
  if (!data) return E_INVALIDARG;
  *data = static_cast<BYTE*>(const_cast<void*>(bytes));
  if (type) *type = kADT_BINARY;
  if (size) *size = count;
  return S_OK;
}

// Only S_OK counts as read. A missing manager and any other result both give false, and the
// callers treat that as "unknown" and not as a value.
bool CurrentOption(IDeviceModelMgr* manager, const char* feature, std::string& option) {
  return manager && manager->GetCurrentOption(feature, option) == S_OK;
}

// A number of the user's default locale; false when it cannot be read.
bool LocaleNumber(LCTYPE type, DWORD& value) {
  // With LOCALE_RETURN_NUMBER the system writes a DWORD into the text buffer, whose length is
  // still given in characters: 4 bytes / 2 = 2. The caller's value is set only after success.
  DWORD number = 0;
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&number),
                     sizeof(number) / sizeof(WCHAR)) == 0)
    return false;
  value = number;
  return true;
}

// The "default" pre-configuration of a feature, else its "enforced" one.
bool PreConfiguredDefault(IDeviceModelMgr* manager, const std::string& feature, std::string& option) {
  // An empty text counts as not configured, so an empty "default" entry still lets the "enforced"
  // one answer.
  CPreConfigInfo info(manager ? manager->GetPrinterHandle() : nullptr);
  return (info.GetDefaultValue(feature, option) && !option.empty()) ||
         (info.GetEnforcedValue(feature, option) && !option.empty());
}

// A PRINT_FEATURE_OPTION pair's option for `name`, else the first pair's; null when none.
LPCSTR PairOption(const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, const char* name) {
  if (!pairs || pairCount == 0) return nullptr;
  // The first pair with the name decides, even if its option is null. For the pairs A=1, B=2 the
  // name B gives 2, while a name C that is not listed gives 1, the first pair's option.
  for (DWORD i = 0; i < pairCount; ++i)
    if (Is(pairs[i].pszFeature, name)) return pairs[i].pszOption;
  return pairs[0].pszOption;
}

// --- the accounting tool probe ---

// Shared by the caller and the worker until both are done with it.
struct ProbeState {
  // Stays false on every failing path of the worker, so the caller needs no separate error code.
  // It is atomic because the worker may still set it after the caller has stopped waiting.
  std::atomic<bool> found{false};
};

// The parameter is a heap copy of the shared pointer that belongs to this thread once it runs. Its
// content is moved to the stack and the heap copy deleted first, so the state lives until the
// thread ends, however long COM takes.
DWORD ProbeThread(LPVOID parameter) {
  std::shared_ptr<ProbeState> state = std::move(*static_cast<std::shared_ptr<ProbeState>*>(parameter));
  delete static_cast<std::shared_ptr<ProbeState>*>(parameter);
  // COM is set up on this thread alone, which leaves the caller's apartment untouched. An S_FALSE
  // result also succeeds and needs its CoUninitialize; after a failure there must be none.
  const HRESULT init = CoInitialize(nullptr);
  if (SUCCEEDED(init)) {
    IUnknown* object = nullptr;
    if (SUCCEEDED(CoCreateInstance(kAccountToolClsid, nullptr, CLSCTX_INPROC_SERVER, kAccountToolIid,
                                   reinterpret_cast<void**>(&object))) &&
        object) {
      state->found = true;
      // The object has to be released before CoUninitialize closes COM for this thread.
      object->Release();
    }
    CoUninitialize();
  }
  return 0;
}

}  // namespace

// Runs the probe on a thread of its own so that a slow COM server holds the caller for at most
// waitMs. With a wait of 500 ms and a creation that takes 800 ms the answer is false, although the
// worker still sets its flag later.
bool IsAccountToolAvailable(DWORD waitMs) {
  auto state = std::make_shared<ProbeState>();
  auto* parameter = new std::shared_ptr<ProbeState>(state);
  HANDLE thread = CreateThread(nullptr, 0, ProbeThread, parameter, 0, nullptr);
  if (!thread) {
    // The worker never started, so nobody else will delete the parameter.
    delete parameter;
    return false;
  }
  const bool finished = WaitForSingleObject(thread, waitMs) == WAIT_OBJECT_0;
  CloseHandle(thread);
  // The flag counts only when the thread ended in time. Closing the handle above does not stop a
  // running worker; its own reference keeps the state valid.
  return finished && state->found;
}

// --- "AccountingSystem" ---

CFeature_AccountingSystem::CFeature_AccountingSystem(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                     const char* name, const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {}

// The probe can block for up to probeWaitMs_, so it runs once per object and its result is kept, a
// negative or timed-out one included. A tool installed later is not noticed by this object.
bool CFeature_AccountingSystem::ToolAvailable() {
  if (!probed_) {
    probed_ = true;
    ++probeCount_;
    toolAvailable_ = IsAccountToolAvailable(probeWaitMs_);
  }
  return toolAvailable_;
}

// The description is asked first, and its default for "DefaultOption" is then replaced by
// standard_ unless the feature set is "QV" and the tool is there. When the feature set cannot be
// read, the description's answer stands.
HRESULT CFeature_AccountingSystem::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  const HRESULT hr = CFeature_PlugIn::GetFeatureAttribute(keyword, type, data, size);
  if (!Is(keyword, kDefaultOption) || !data) return hr;
  std::string featureSet;
  if (!CurrentOption(manager_, "pfsst_FeatureSet", featureSet)) return hr;
  // The order of the two tests matters: for any other feature set the possibly blocking probe is
  // never started.
  if (featureSet == "QV" && ToolAvailable()) return hr;
  *data = reinterpret_cast<BYTE*>(standard_);
  if (size) *size = sizeof(standard_);
  return hr;
}

// --- "WarningDisplaying" ---

CFeature_WarningDisplaying::CFeature_WarningDisplaying(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                       const char* name, const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {}

// The registry under kShellKey mirrors the choice per printer identity. A value named after the
// identity means "NotShow" and its absence means "Show"; since absence is also the state before
// any write, a second value with "IsInitialized" appended tells whether the mirror may be
// believed.
HRESULT CFeature_WarningDisplaying::ReadCurrentOption(LPCSTR* option) {
  if (!option) return E_INVALIDARG;
  std::u16string identity;
  if (!manager_ || !GetPrinterIdentity(manager_->GetPrinterHandle(), &identity) || identity.empty()) return E_FAIL;
  CCurrentUserRegAccess shell(kShellKey);
  std::u16string text;
  if (!shell.QueryStringValue(identity + u"IsInitialized", text)) {
    // Nothing mirrored yet: what the stores hold (a write made before the printer's per-user key
    // existed is kept there), else the default.
    if (CFeature_PlugIn::ReadCurrentOption(option) == S_OK && *option) return S_OK;
    // Asks GetAttribute and not GetFeatureAttribute, so that a customised default, which feature.h
    // documents for GetAttribute, is taken into account.
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    const HRESULT hr = GetAttribute(kDefaultOption, &type, &data, &size);
    if (hr != S_OK) return hr;
    if (!data) return E_FAIL;
    *option = reinterpret_cast<LPCSTR>(data);
    return S_OK;
  }
  static const char kNotShow[] = "NotShow";
  static const char kShow[] = "Show";
  // Only the presence of the value counts here; its content is read into text and not looked at.
  const char* mirrored = shell.QueryStringValue(identity, text) ? kNotShow : kShow;
  DWORD result = 0;
  // Copies the mirror's choice into the plain stores. The base write is named explicitly, as this
  // class's own write would change the registry again. Its result is not needed, because the
  // answer comes from the mirror.
  CFeature_PlugIn::WriteCurrentOption(mirrored, &result);
  *option = mirrored;
  return S_OK;
}

// The choice belongs to the user and printer and not to a document, so the DEVMODE is ignored and
// the current option answers.
HRESULT CFeature_WarningDisplaying::ReadOptionFromDevmode(const DEVMODEW*, DWORD, LPCSTR* option) {
  return ReadCurrentOption(option);
}

// Leaves the DEVMODE alone and stores the option as the current one. A caller that passes no
// result still gets the write, with a local variable in its place.
HRESULT CFeature_WarningDisplaying::WriteOptionInDevmode(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION* pairs,
                                                         DWORD pairCount, DWORD*, DWORD* result) {
  LPCSTR option = PairOption(pairs, pairCount, name_);
  if (!option) return E_INVALIDARG;
  DWORD ignored = 0;
  return WriteCurrentOption(option, result ? result : &ignored);
}

// Updates the mirror if the printer's per-user key exists, and the plain stores in either case.
// Without that key the mirror stays untouched, and the next read can find the choice in the
// stores.
HRESULT CFeature_WarningDisplaying::WriteCurrentOption(LPCSTR option, DWORD* result) {
  if (!option) return E_INVALIDARG;
  std::u16string identity;
  if (!manager_ || !GetPrinterIdentity(manager_->GetPrinterHandle(), &identity) || identity.empty()) return E_FAIL;
  std::u16string printerKey;
  if (GetPerUserPrinterKeyPath(manager_->GetPrinterHandle(), printerKey) &&
      CCurrentUserRegAccess(printerKey).KeyExists()) {
    CCurrentUserRegAccess shell(kShellKey);
    if (Is(option, "Show"))
      shell.DeleteValue(identity);
    else
      shell.SetStringValue(identity, u"no");
    // The flag is set after the choice it vouches for, and rewritten only when it is missing or
    // differs from "On".
    std::u16string initialized;
    if (!shell.QueryStringValue(identity + u"IsInitialized", initialized) || initialized != u"On")
      shell.SetStringValue(identity + u"IsInitialized", u"On");
  }
  return CFeature_PlugIn::WriteCurrentOption(option, result);
}

// --- "FunctionSettings" ---

CFeature_FunctionSettings::CFeature_FunctionSettings(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                     const char* name, const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {}

bool CFeature_FunctionSettings::CurrentIs(const char* feature, const char* text) {
  std::string option;
  return CurrentOption(manager_, feature, option) && option == text;
}

// This is not the opposite of CurrentIs: for a setting that cannot be read both answer false. A
// model without a "Stacker" setting is therefore not taken for one whose stacker is in use.
bool CFeature_FunctionSettings::CurrentIsNot(const char* feature, const char* text) {
  std::string option;
  return CurrentOption(manager_, feature, option) && option != text;
}

// Condenses the finishing settings into one summary option, computed anew at each call. The first
// match wins, so the order of the tests is the order of precedence: with stapling on and a front
// cover from the interposer the answer is "FS_Staple".
HRESULT CFeature_FunctionSettings::ReadCurrentOption(LPCSTR* option) {
  if (!option) return E_INVALIDARG;
  // Reads "FoldingType" afresh for each group of names; when it cannot be read no group matches
  // and the search goes on to the interposer tests.
  auto folding = [&](std::initializer_list<const char*> names) {
    std::string current;
    if (!CurrentOption(manager_, "FoldingType", current)) return false;
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return current == n; });
  };
  // Stays the answer when no test matches. The answers are literals, so the pointer given out
  // needs no storage in the object.
  const char* answer = "FS_Default";
  if (CurrentIsNot("Stacker", "False"))
    answer = "FS_HCStacker";
  else if (CurrentIsNot("OffsetStacking", "None"))
    answer = CurrentIsNot("PunchHoleInMenu", "None") ? "FS_Punch_Offset" : "FS_Offset";
  else if (CurrentIsNot("PunchHoleInMenu", "None"))
    answer = "FS_Punch";
  else if (CurrentIsNot("StapleInMenu", "Off"))
    answer = "FS_Staple";
  else if (folding({"BiFoldAndStapleMultiple"}))
    answer = "FS_SaddleStaple";
  else if (folding({"BiFoldSingleInside", "BiFoldSingleOutside", "BiFoldMutiple"}))
    answer = "FS_BiFold";
  else if (folding({"CTriFoldSingleInside", "CTriFoldSingleOutside"}))
    answer = "FS_CFold";
  else if (folding({"ZTriFoldSingleInside", "ZTriFoldSingleOutside"}))
    answer = "FS_ZFold";
  else if ((CurrentIs("AddFrontCover", "On") && CurrentIs("FrontCoverTray", "Interposer")) ||
           (CurrentIs("AddBackCover", "On") && CurrentIs("BackCoverTray", "Interposer")) ||
           (CurrentIs("InsertSeparators", "True") && CurrentIs("SeparatorTray", "Interposer")))
    answer = "FS_Interposer";
  *option = answer;
  return S_OK;
}

// --- "TrueTypeFont" / "TTOption" ---

CFeature_TrueTypeFont::CFeature_TrueTypeFont(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                             const char* name, const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {}

// Picks the default by the country number of the user's locale, in the option names of the feature
// at hand. Country 30 gives "Bitmap" for "TTOption" and "UseTrueTypeFont" otherwise; country 49,
// or one that cannot be read, gives "SubDev" and "UseTrueTypeFontReplacePrinterFont".
const char* CFeature_TrueTypeFont::GetLocaleDefaultOption() {
  DWORD country = 0;
  const bool asTrueType = LocaleNumber(LOCALE_ICOUNTRY, country) && (country == 7 || country == 30 || country == 359);
  if (Is(name_, "TTOption")) return asTrueType ? "Bitmap" : "SubDev";
  return asTrueType ? "UseTrueTypeFont" : "UseTrueTypeFontReplacePrinterFont";
}

HRESULT CFeature_TrueTypeFont::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  // The computed default holds for the PCL language only. The language is tested at each call, so
  // the description answers again as soon as "PDLKind" is something else.
  if (!Is(keyword, kDefaultOption) || !IsCurrentOption("PDLKind", "PCL"))
    return CFeature_PlugIn::GetFeatureAttribute(keyword, type, data, size);
  // Built at the first question under PCL and then kept: the answer points into default_, and a
  // later change of locale or pre-configuration does not reach this object.
  if (!defaultBuilt_) {
    defaultBuilt_ = true;
    // The administrator pre-configures "TrueTypeFont" only; "TTOption" takes that choice in its own
    // option names, as the DEVMODE's TrueType option follows "TrueTypeFont": "Bitmap" for
    // "UseTrueTypeFont", "SubDev" for the others.
    std::string preConfigured;
    if (PreConfiguredDefault(manager_, "TrueTypeFont", preConfigured))
      default_ = !Is(name_, "TTOption") ? preConfigured : preConfigured == "UseTrueTypeFont" ? "Bitmap" : "SubDev";
    else
      default_ = GetLocaleDefaultOption();
  }
  return AnswerAscii(default_.c_str(), type, data, size);
}

// --- "SpecifyZoomValue" ---

CFeature_SpecifyZoomValue::CFeature_SpecifyZoomValue(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                     const char* name, const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {}

// Works out the zoom from the two paper sizes while "ApplicationZoom" is "Off". S_FALSE means that
// the zoom is not derived and the caller has to read the stored value; both callers must catch it,
// since it would pass a SUCCEEDED test without having set an option.
HRESULT CFeature_SpecifyZoomValue::DerivedZoom(LPCSTR* option) {
  if (!IsCurrentOption("ApplicationZoom", "Off")) return S_FALSE;
  if (!option) return E_INVALIDARG;
  std::string paper, output;
  if (!CurrentOption(manager_, "PaperSize", paper) || !CurrentOption(manager_, "OutputPaperSize", output))
    return E_FAIL;
  // Four digits at most: a zoom beyond 9999 % is shown as 9999.
  const int zoom = std::clamp(CalcFitPaperZoomPercent(manager_, paper, output), 0, 9999);
  // The text lives in the object, so the next derived zoom overwrites what an earlier answer
  // points to. A computed 12000 is written as "9999", a negative result as "0".
  std::snprintf(zoom_, sizeof(zoom_), "%d", zoom);
  *option = zoom_;
  return S_OK;
}

HRESULT CFeature_SpecifyZoomValue::ReadCurrentOption(LPCSTR* option) {
  const HRESULT hr = DerivedZoom(option);
  return hr == S_FALSE ? CFeature_PlugIn::ReadCurrentOption(option) : hr;
}

// The zoom is derived from the manager's current settings here too; the given DEVMODE is consulted
// only when "ApplicationZoom" is not "Off".
HRESULT CFeature_SpecifyZoomValue::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) {
  const HRESULT hr = DerivedZoom(option);
  return hr == S_FALSE ? CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option) : hr;
}

// --- "IndependentScaling" ---

CFeature_IndependentScaling::CFeature_IndependentScaling(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                         const char* name, const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {}

// Keeps the pre-configuration's answer together with the printer handle it was read for, and reads
// it again when the manager reports another handle.
bool CFeature_IndependentScaling::IsShown() {
  HANDLE printer = manager_ ? manager_->GetPrinterHandle() : nullptr;
  if (!shown_ || shownFor_ != printer) {
    shown_ = CPreConfigInfo(printer).IsDisplayShown(name_);
    shownFor_ = printer;
  }
  return *shown_;
}

// A setting that is hidden from the user answers "Off" whatever is stored, so a value left from a
// time when it was shown has no effect on readers. ReadOptionFromDevmode keeps the same rule.
HRESULT CFeature_IndependentScaling::ReadCurrentOption(LPCSTR* option) {
  if (!option) return E_INVALIDARG;
  if (IsShown()) return CFeature_PlugIn::ReadCurrentOption(option);
  *option = "Off";
  return S_OK;
}

HRESULT CFeature_IndependentScaling::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) {
  if (!option) return E_INVALIDARG;
  if (IsShown()) return CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
  *option = "Off";
  return S_OK;
}

// --- "wmPreviewInColor" ---

CFeature_PreviewInColor::CFeature_PreviewInColor(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                 const char* name, const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {}

HRESULT CFeature_PreviewInColor::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  if (!Is(keyword, kDefaultOption)) return CFeature_PlugIn::GetFeatureAttribute(keyword, type, data, size);
  // Recomputed at each call, since it depends on settings that may change between two questions.
  // One of the two monochrome settings is enough for "Off"; when neither can be confirmed the
  // answer is "On".
  const bool gray = IsCurrentOption("ColorSwitch", "Mono") || IsCurrentOption("OutputColor", "Gray");
  return AnswerAscii(gray ? "Off" : "On", type, data, size);
}

// --- "Units" ---

CFeature_Units::CFeature_Units(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                               const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {}

HRESULT CFeature_Units::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  if (!Is(keyword, kDefaultOption)) return CFeature_PlugIn::GetFeatureAttribute(keyword, type, data, size);
  // LOCALE_IMEASURE is the text "0" for metric and "1" for U.S. measure. A failed read ends in
  // "Inches". The result is kept in a member because the answer points into it.
  if (default_.empty()) {
    WCHAR measure[4] = {};
    const bool metric = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IMEASURE, measure, 4) > 0 &&
                        std::u16string(measure) == u"0";
    default_ = metric ? "Millimeter" : "Inches";
  }
  return AnswerAscii(default_.c_str(), type, data, size);
}

// --- "RegionalPaperSetting" / "SwitchPaperSize" ---

CFeature_RegionalPaperSetting::CFeature_RegionalPaperSetting(IDeviceModelMgr* manager,
                                                             CDeviceModelContainer* container, const char* name,
                                                             const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {}

std::string CFeature_RegionalPaperSetting::RegionalValue() { return GetRegionalPaperSetting(); }

HRESULT CFeature_RegionalPaperSetting::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  if (!Is(keyword, kDefaultOption)) return CFeature_PlugIn::GetFeatureAttribute(keyword, type, data, size);
  // The pre-configuration comes before the region. The lookup is repeated only while default_ is
  // empty, so the first text found stays for the life of the object.
  if (default_.empty() && !PreConfiguredDefault(manager_, name_, default_)) default_ = RegionalValue();
  return AnswerAscii(default_.c_str(), type, data, size);
}

CFeature_SwitchPaperSize::CFeature_SwitchPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                   const char* name, const DxdNodeHandle& entry)
    : CFeature_RegionalPaperSetting(manager, container, name, entry) {}

// Replaces only the regional source; the precedence of the pre-configuration and the keeping of
// the result come from CFeature_RegionalPaperSetting.
std::string CFeature_SwitchPaperSize::RegionalValue() { return GetRegionalKaiType(); }

// --- "MarginShiftPosition" ---

CFeature_MarginShiftPosition::CFeature_MarginShiftPosition(IDeviceModelMgr* manager,
                                                           CDeviceModelContainer* container, const char* name,
                                                           const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {}

// Goes straight to the read step, so the customised lock that feature.h describes for the base
// version plays no part here. SetCurrentOption below does the same for writes.
HRESULT CFeature_MarginShiftPosition::GetCurrentOption(LPCSTR* option) { return ReadCurrentOption(option); }

HRESULT CFeature_MarginShiftPosition::SetCurrentOption(LPCSTR option, DWORD* result) {
  return WriteCurrentOption(option, result);
}

// --- "InputBin" ---

CFeature_InputBin::CFeature_InputBin(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                                     const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {
  // The option map is needed to follow "InputSlot" even when the feature itself is not mapped.
  if (coreFeature_.empty()) LoadKeywordMap(container_);
}

// "InputBin" and "InputSlot" are kept in step only on this core. A GPD core, or no container,
// leaves the plain behaviour of the base class.
bool CFeature_InputBin::OnPScript() const { return container_ && !container_->IsGpd(); }

// False for a null option and for one the map does not name; the callers then leave "InputSlot" as
// it is.
bool CFeature_InputBin::SlotOf(LPCSTR option, std::string& slot) const {
  if (!option) return false;
  auto it = optionMap_.find(option);
  if (it == optionMap_.end()) return false;
  slot = it->second;
  return true;
}

// Finds the option that stands for a slot by searching the map backwards, in ascending order of
// option names. If BinA and BinB both map to the slot and the macro lists BinA, the answer is
// BinB. The manager is used unchecked, so callers must have tested it.
bool CFeature_InputBin::OptionForSlot(const std::string& slot, std::string& option) {
  std::vector<std::string> excluded;
  manager_->QueryDeviceMacro("@CM_InputBin_CannotSelectWhen_HCFTray", name_, excluded);
  for (const auto& [bin, binSlot] : optionMap_) {
    if (binSlot != slot) continue;
    if (std::find(excluded.begin(), excluded.end(), bin) != excluded.end()) continue;
    option = bin;
    return true;
  }
  return false;
}

// Compares the slot of the option read with the current "InputSlot". If they differ, the input bin
// follows the slot when an allowed option exists for it; otherwise the slot is set back to that of
// the option read. Either way the two agree afterwards.
HRESULT CFeature_InputBin::ReadCurrentOption(LPCSTR* option) {
  const HRESULT hr = CFeature_PlugIn::ReadCurrentOption(option);
  if (hr != S_OK || !OnPScript() || !option || !*option || !manager_) return hr;
  std::string currentSlot, readSlot;
  if (!CurrentOption(manager_, "InputSlot", currentSlot) || !SlotOf(*option, readSlot) || readSlot == currentSlot)
    return hr;
  std::string follower;
  if (OptionForSlot(currentSlot, follower)) {
    DWORD result = 0;
    // Kept in a member because the caller receives a pointer to it. The base write is used, as the
    // override would go on to write "InputSlot" as well.
    readOption_ = follower;
    CFeature_PlugIn::WriteCurrentOption(readOption_.c_str(), &result);
    *option = readOption_.c_str();
  } else {
    manager_->SetCurrentOption("InputSlot", readSlot);
  }
  return hr;
}

// Does the same comparison inside one DEVMODE, against the "InputSlot" stored there. Unlike
// ReadCurrentOption it answers with the option it read, even when the DEVMODE is then changed to
// another one.
HRESULT CFeature_InputBin::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) {
  const HRESULT hr = CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
  if (hr != S_OK || !OnPScript() || !option || !*option || !manager_ || !devmode) return hr;
  LPCSTR slot = nullptr;
  std::string readSlot;
  if (manager_->GetOptionFromDevmode(devmode, size, "InputSlot", &slot) != S_OK || !slot ||
      !SlotOf(*option, readSlot) || readSlot == slot)
    return hr;
  // The DEVMODE is corrected in place; the answer stays the option read. It is kept here first, as
  // the correction may rewrite the text the read answered.
  readOption_ = *option;
  *option = readOption_.c_str();
  DEVMODEW* target = const_cast<DEVMODEW*>(devmode);
  std::string follower;
  if (OptionForSlot(slot, follower)) {
    // The pair only borrows the feature name and the local text, which both outlast the call
    // below.
    const PRINT_FEATURE_OPTION pair = {name_, follower.c_str()};
    DWORD written = 0, result = 0;
    CFeature_PlugIn::WriteOptionInDevmode(target, size, FALSE, &pair, 1, &written, &result);
  } else {
    manager_->SetOptionInDevmode(target, size, "InputSlot", readSlot.c_str());
  }
  return hr;
}

// Once the base has stored the bin, the slot mapped to it is written to the same DEVMODE, so that
// a later read finds the two in agreement. After a failed write the slot is left alone.
HRESULT CFeature_InputBin::WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                                const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                                DWORD* result) {
  const HRESULT hr =
      CFeature_PlugIn::WriteOptionInDevmode(devmode, size, resolveConflicts, pairs, pairCount, written, result);
  if (hr != S_OK || !OnPScript() || !manager_) return hr;
  std::string slot;
  if (SlotOf(PairOption(pairs, pairCount, name_), slot))
    manager_->SetOptionInDevmode(devmode, size, "InputSlot", slot.c_str());
  return hr;
}

// The counterpart for the current settings: the bin is stored first, and "InputSlot" follows only
// after S_OK.
HRESULT CFeature_InputBin::WriteCurrentOption(LPCSTR option, DWORD* result) {
  const HRESULT hr = CFeature_PlugIn::WriteCurrentOption(option, result);
  if (hr != S_OK || !OnPScript() || !manager_) return hr;
  std::string slot;
  if (SlotOf(option, slot)) manager_->SetCurrentOption("InputSlot", slot);
  return hr;
}

// --- "FormFolder" ---

CFeature_FormFolder::CFeature_FormFolder(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                         const char* name, const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {}

HRESULT CFeature_FormFolder::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  if (!Is(keyword, kDefaultOption)) return CFeature_PlugIn::GetFeatureAttribute(keyword, type, data, size);
  if (!built_) {
    // Set before the attempt, so the folder is looked up once. If there was no description at that
    // time, later calls give the same text without trying again.
    built_ = true;
    CDeviceDescription_PlugIn* description = manager_ ? manager_->GetDescription() : nullptr;
    if (description) {
      CResourceHandler resources(description->GetFolder());
      default_ = WideToUtf8(BuildSharedDocumentsFolderPath(resources, description, 26105));
    }
  }
  return AnswerAscii(default_.c_str(), type, data, size);
}

// --- "wmLogfont" ---

CFeature_LogFont::CFeature_LogFont(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                                   const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {}

// Builds the font once, with its text form, and returns the member itself. Answers point into
// both, so they must not change after the first call.
const LOGFONTW& CFeature_LogFont::DefaultFont() {
  if (!built_) {
    built_ = true;
    // Clearing the whole structure matters beyond the fields set here: the character set stays 0
    // when no usable text is found, and the face name is terminated by the zeros behind it.
    font_ = LOGFONTW{};
    font_.lfHeight = 72;
    font_.lfWeight = FW_NORMAL;
    font_.lfQuality = 2;
    CDeviceDescription_PlugIn* description = manager_ ? manager_->GetDescription() : nullptr;
    if (description) {
      CResourceHandler resources(description->GetFolder());
      std::u16string text;
      if (resources.LoadString(description, 21090, text)) {
        // A character set is one byte; a text that is not a number in that range gives 0.
        unsigned value = 0;
        // Three characters at most: "204" runs through 2, 20 and 204 and is taken, while "300"
        // passes the digit test but fails the limit of 255. Longer texts are ruled out here, so an
        // overflow of value in the loop cannot matter.
        bool number = !text.empty() && text.size() <= 3;
        for (char16_t c : text) {
          if (c < u'0' || c > u'9') number = false;
          else value = value * 10 + (c - u'0');
        }
        if (number && value <= 255) font_.lfCharSet = static_cast<BYTE>(value);
      }
      text.clear();
      if (resources.LoadString(description, 50109, text)) {
        // LF_FACESIZE is 32, so at most 31 characters are copied and the last place keeps its
        // zero.
        const std::size_t count = std::min<std::size_t>(text.size(), LF_FACESIZE - 1);
        std::copy_n(text.begin(), count, font_.lfFaceName);
      }
    }
    // Must come after the last change to font_, since the text and the structure have to describe
    // the same font.
    fontText_ = BytesToHexA(&font_, sizeof(font_));
  }
  return font_;
}

// The call is made for its effect: it fills fontText_ if that has not happened yet.
const std::string& CFeature_LogFont::DefaultFontText() {
  DefaultFont();
  return fontText_;
}

// Recognises the text form of an unset font: "0000" is one, "00A0" is not. A text without
// characters also counts as zero, a null pointer does not.
bool CFeature_LogFont::IsZeroText(LPCSTR text) {
  if (!text) return false;
  for (; *text; ++text)
    if (*text != '0') return false;
  return true;
}

HRESULT CFeature_LogFont::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  if (!Is(keyword, kDefaultOption)) return CFeature_PlugIn::GetFeatureAttribute(keyword, type, data, size);
  return AnswerBinary(&DefaultFont(), valueSize_, type, data, size);
}

// Reads into a local buffer, so the caller's buffer is written only on success. A value made up of
// zero bytes means that no font was stored, and the default font is given in its place.
HRESULT CFeature_LogFont::ReadFeatureData(void* buffer, DWORD size) {
  if (!buffer || size != kValueSize) return E_INVALIDARG;
  BYTE value[kValueSize] = {};
  const HRESULT hr = CFeature_PlugIn::ReadFeatureData(value, kValueSize);
  if (hr != S_OK) return hr;
  if (std::all_of(value, value + kValueSize, [](BYTE b) { return b == 0; }))
    std::memcpy(value, &DefaultFont(), kValueSize);
  std::memcpy(buffer, value, kValueSize);
  return S_OK;
}

HRESULT CFeature_LogFont::WriteFeatureData(const void* data, DWORD size) {
  if (!data || size != kValueSize) return E_INVALIDARG;
  const BYTE* bytes = static_cast<const BYTE*>(data);
  // Zero bytes are never stored as such: the default font is written for them, which matches what
  // ReadFeatureData would have shown.
  if (std::all_of(bytes, bytes + kValueSize, [](BYTE b) { return b == 0; }))
    return CFeature_PlugIn::WriteFeatureData(&DefaultFont(), kValueSize);
  return CFeature_PlugIn::WriteFeatureData(data, size);
}

// The same substitution for the text form: a successful read of nothing but zeros is answered with
// the default font's text. The stored value itself is not changed.
HRESULT CFeature_LogFont::ReadCurrentOption(LPCSTR* option) {
  const HRESULT hr = CFeature_PlugIn::ReadCurrentOption(option);
  if (hr == S_OK && option && IsZeroText(*option)) *option = DefaultFontText().c_str();
  return hr;
}

HRESULT CFeature_LogFont::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) {
  const HRESULT hr = CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
  if (hr == S_OK && option && IsZeroText(*option)) *option = DefaultFontText().c_str();
  return hr;
}

HRESULT CFeature_LogFont::WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                               const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                               DWORD* result) {
  if (!pairs || pairCount == 0)
    return CFeature_PlugIn::WriteOptionInDevmode(devmode, size, resolveConflicts, pairs, pairCount, written, result);
  // The caller's pairs are const, so replacements are made in a copy. Only pairs that name this
  // feature are touched; the others go on unchanged in their places, and the new text is a member
  // that outlasts the call.
  std::vector<PRINT_FEATURE_OPTION> copy(pairs, pairs + pairCount);
  for (PRINT_FEATURE_OPTION& pair : copy)
    if (Is(pair.pszFeature, name_) && IsZeroText(pair.pszOption)) pair.pszOption = DefaultFontText().c_str();
  return CFeature_PlugIn::WriteOptionInDevmode(devmode, size, resolveConflicts, copy.data(), pairCount, written,
                                               result);
}

HRESULT CFeature_LogFont::WriteCurrentOption(LPCSTR option, DWORD* result) {
  if (IsZeroText(option)) return CFeature_PlugIn::WriteCurrentOption(DefaultFontText().c_str(), result);
  return CFeature_PlugIn::WriteCurrentOption(option, result);
}

// --- "SpecialPagesSummary" ---

CFeature_SpecialPageSummary::CFeature_SpecialPageSummary(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                         const char* name, const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {
  // The size of the value is the second item of the description's "*DataType:" list. It is read
  // through the base class while constructing, so that the buffer has its final size before anyone
  // can ask for it.
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  CDeviceDescription_PlugIn* description = manager_ ? manager_->GetDescription() : nullptr;
  if (description && CFeature_PlugIn::GetFeatureAttribute("*DataType:", &type, &data, &size) == S_OK && data) {
    const std::string text = AnswerText(data, size);
    std::vector<std::string> items;
    if (description->SplitList(text.c_str(), items) && items.size() > 1) {
      const std::string& item = items[1];
      DWORD value = 0;
      // Nine digits at most, as 999999999 still fits a DWORD. An item "1024" runs through 1, 10,
      // 102 and 1024. An item with another character, a zero or a value above kMaxBlobSize leaves
      // blobSize_ at its initial value.
      bool number = !item.empty() && item.size() <= 9;
      for (char c : item) {
        if (c < '0' || c > '9') number = false;
        else value = value * 10 + static_cast<DWORD>(c - '0');
      }
      if (number && value != 0 && value <= kMaxBlobSize) blobSize_ = value;
    }
  }
  // make_unique clears the array, so the default is a block of zeros. It is allocated after
  // blobSize_ is settled, because GetFeatureAttribute hands out the two together.
  blob_ = std::make_unique<BYTE[]>(blobSize_);
}

HRESULT CFeature_SpecialPageSummary::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  if (!Is(keyword, kDefaultOption)) return CFeature_PlugIn::GetFeatureAttribute(keyword, type, data, size);
  return AnswerBinary(blob_.get(), blobSize_, type, data, size);
}

// --- "DefaultSource" ---

CFeature_DefaultSource::CFeature_DefaultSource(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                               const char* name, const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {}

namespace {

// True when the DEVMODE reaches dmDefaultSource and it is DMBIN_FORMSOURCE.
bool IsFormSource(const DEVMODEW* devmode, DWORD size) {
  // The end of the field is at byte 90 (offset 88 plus 2). The given size is tested before dmSize
  // is read, and dmSize must reach 90 too, so a shorter DEVMODE is simply not a form source.
  constexpr DWORD kEnd = offsetof(DEVMODEW, dmDefaultSource) + sizeof(SHORT);
  return devmode && size >= kEnd && devmode->dmSize >= kEnd && devmode->dmDefaultSource == DMBIN_FORMSOURCE;
}

}  // namespace

// A public DEVMODE that asks for the form's source outranks the stored option. In any other case,
// also without a manager or DEVMODE, the base class reads as usual.
HRESULT CFeature_DefaultSource::ReadCurrentOption(LPCSTR* option) {
  const DEVMODEW* devmode = manager_ ? manager_->GetPublicDevmode() : nullptr;
  if (option && devmode && IsFormSource(devmode, devmode->dmSize)) {
    *option = formSource_;
    return S_OK;
  }
  return CFeature_PlugIn::ReadCurrentOption(option);
}

// Applies the same precedence to the DEVMODE passed in, with the caller's size as the limit. A
// null option goes on to the base class.
HRESULT CFeature_DefaultSource::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) {
  if (option && IsFormSource(devmode, size)) {
    *option = formSource_;
    return S_OK;
  }
  return CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
}

}  // namespace Qvpf
