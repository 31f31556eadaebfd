// Stand-ins for the four components of the data manager that write each call they receive into one
// shared log as "TAG.Operation", and answer with a mark of their own (HRESULT and int answers are
// the mark, bool answers true for a mark above 10), so that a test sees which component answered.
// The constraint handler's GetAction makes an action that logs what it was given.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/constraints/cst_action.h"
#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_message.h"
#include "framework/constraints/cst_message_creator.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr.h"
#include "ui/core/data/layout_handler.h"

namespace Qvpf::test {

using CallLog = std::vector<std::string>;

// Shared base of the four recorders below: each mixes it in beside the interface it implements and
// inherits its constructor, so a recorder is built from tag, mark and log. It has no virtual
// functions of its own, so objects are to be owned through the interface or the concrete type, not
// through CTagged.
class CTagged {
 public:
  // The log is kept by reference, not copied. It must outlive the component, and entries from
  // components given the same log stand in the order of the calls.
  CTagged(std::string tag, int mark, CallLog& log) : tag_(std::move(tag)), mark_(mark), log_(log) {}
  const std::string& Tag() const { return tag_; }

 protected:
  // Writes the entry first and then turns the mark into the answer. A mark of zero or more passes
  // SUCCEEDED, a negative one reads as failure. With tag "A" and mark 12, Hr("GetFeatureList")
  // appends "A.GetFeatureList" and returns 12.
  HRESULT Hr(const std::string& call) {
    log_.push_back(tag_ + "." + call);
    return static_cast<HRESULT>(mark_);
  }
  // Goes through Hr, so one call still leaves exactly one entry.
  int Int(const std::string& call) { return static_cast<int>(Hr(call)); }
  // The limit is exclusive: mark 10 answers false, mark 11 answers true. Two components with marks
  // on either side of it can therefore be told apart even by a bool.
  bool Bool(const std::string& call) {
    Hr(call);
    return mark_ > 10;
  }
  // For calls that return nothing or whose answer does not come from Hr, Int or Bool; it leaves
  // the same kind of entry without producing a value.
  void Log(const std::string& line) { log_.push_back(tag_ + "." + line); }

  std::string tag_;
  int mark_;
  // Protected rather than private because the constraint handler hands this same log on to the
  // actions it makes.
  CallLog& log_;
};

// Most methods log and answer without touching their output parameters, so a test should check the
// return value and the log, not the strings, lists or pointers it passed in. Where overloads share
// a name, a suffix such as "(vector)" or "(narrow)" shows which one was reached.
class CRecordingModelMgr : public CDeviceModelMgr, public CTagged {
 public:
  using CTagged::CTagged;
  // Zero-initialised storage behind GetPublicDevmode. It belongs to this object, so a pointer
  // obtained from there is valid only as long as the recorder lives.
  DEVMODEW devmode{};

  void SetPpdHelper(IPrintCoreHelperPS*) override { Log("SetPpdHelper"); }
  void SetGpdHelper(IPrintCoreHelperUni*) override { Log("SetGpdHelper"); }
  void SetDescription(CDeviceDescription_PlugIn*) override { Log("SetDescription"); }
  void SetPublicDevmode(DEVMODEW*) override { Log("SetPublicDevmode"); }
  void SetPrivateDevmode(std::span<BYTE>) override { Log("SetPrivateDevmode"); }
  HRESULT GetFeatureData(const std::string&, void*, DWORD) override { return Hr("GetFeatureData"); }
  HRESULT GetCurrentOptionW(const std::string&, std::u16string&) override { return Hr("GetCurrentOptionW"); }
  HRESULT GetCurrentOptionValue(const std::string&, LONG*) override { return Hr("GetCurrentOptionValue"); }
  HRESULT GetCurrentOption(const std::string&, std::string&) override { return Hr("GetCurrentOption"); }
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, LPCSTR, LPCSTR*) override {
    return Hr("GetOptionFromDevmode");
  }
  HRESULT SetOptionsInDevmode(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION* pairs, DWORD, DWORD*,
                              DWORD*) override {
    // Only the first pair's feature name is logged, and the counts are not consulted, so a
    // non-null array needs at least one entry with a non-null name. A null array is logged as "-".
    return Hr(std::string("SetOptionsInDevmode ") + (pairs ? pairs[0].pszFeature : "-"));
  }
  HRESULT SetFeatureData(const std::string&, const void*, DWORD) override { return Hr("SetFeatureData"); }
  HRESULT SetCurrentOptionW(const std::string&, const std::u16string&) override { return Hr("SetCurrentOptionW"); }
  HRESULT SetCurrentOptionInt(const std::string&, int) override { return Hr("SetCurrentOptionInt"); }
  HRESULT SetCurrentOption(const std::string& feature, const std::string&) override {
    // The feature becomes part of the entry but the option does not: setting "Duplex" to any value
    // leaves "TAG.SetCurrentOption Duplex".
    return Hr("SetCurrentOption " + feature);
  }
  HRESULT SetCurrentOptionPair(const PRINT_FEATURE_OPTION* pair, DWORD*) override {
    return Hr(std::string("SetCurrentOptionPair ") + (pair ? pair->pszFeature : "-"));
  }
  HRESULT SetCurrentOptionA(LPCSTR feature, LPCSTR, DWORD*) override {
    // Building a std::string from a null pointer is undefined, hence the "-" in place of a null
    // feature name.
    return Hr(std::string("SetCurrentOptionA ") + (feature ? feature : "-"));
  }
  HRESULT GetFeatureNames(std::vector<std::string>&) override { return Hr("GetFeatureNames(vector)"); }
  HRESULT GetFeatureNames(std::list<std::string>&) override { return Hr("GetFeatureNames(list)"); }
  HRESULT GetFeatureList(const char***, DWORD*) override { return Hr("GetFeatureList"); }
  HRESULT GetOptionNames(const std::string&, std::vector<std::string>&, int flag) override {
    // The flag is part of the entry, so a test can check that it was passed on unchanged: flag 1
    // gives "TAG.GetOptionNames(vector) 1".
    return Hr("GetOptionNames(vector) " + std::to_string(flag));
  }
  HRESULT GetOptionNames(const std::string&, std::list<std::string>&, int flag) override {
    return Hr("GetOptionNames(list) " + std::to_string(flag));
  }
  HRESULT GetDeviceAttributeText(const std::string&, std::string&) override { return Hr("GetDeviceAttributeText"); }
  HRESULT GetDeviceBaseAttribute(LPCSTR, DWORD*, BYTE**, DWORD*) override { return Hr("GetDeviceBaseAttribute"); }
  HRESULT GetRootKeywordBlock(LPCSTR, CDDAttribute*) override { return Hr("GetRootKeywordBlock"); }
  HRESULT GetFeatureAttributeValues(const std::string&, const std::string& attribute,
                                    std::vector<std::string>&) override {
    // Only the attribute is logged; calls for different features with the same attribute leave
    // identical entries.
    return Hr("GetFeatureAttributeValues " + attribute);
  }
  HRESULT GetFeatureAttribute(LPCSTR, LPCSTR, DWORD*, BYTE**, DWORD*) override { return Hr("GetFeatureAttribute"); }
  HRESULT GetOptionAttributeValues(const std::string&, const std::string&, const std::string& attribute,
                                   std::vector<std::string>&) override {
    return Hr("GetOptionAttributeValues " + attribute);
  }
  HRESULT GetOptionAttribute(LPCSTR, LPCSTR, LPCSTR, DWORD*, BYTE**, DWORD*) override {
    return Hr("GetOptionAttribute");
  }
  int GetFeatureScope(const std::string&) override { return Int("GetFeatureScope(string)"); }
  int GetFeatureScope(LPCSTR) override { return Int("GetFeatureScope(narrow)"); }
  int GetFeatureInputType(const std::string&) override { return Int("GetFeatureInputType(string)"); }
  int GetFeatureInputType(LPCSTR) override { return Int("GetFeatureInputType(narrow)"); }
  int GetOptionIndex(const std::string&, const std::string&) override { return Int("GetOptionIndex(string)"); }
  int GetOptionIndex(LPCSTR, LPCSTR) override { return Int("GetOptionIndex(narrow)"); }
  // This overload answers a bool and the narrow one an HRESULT, so the same mark can mean
  // different things: with mark 5 this one returns false, while the narrow one returns 5, which
  // counts as success.
  bool GetFeatureDisplayName(const std::string&, std::u16string&) override { return Bool("GetFeatureDisplayName"); }
  HRESULT GetFeatureDisplayName(LPCSTR, LPCWSTR*) override { return Hr("GetFeatureDisplayName(narrow)"); }
  bool GetOptionDisplayName(const std::string&, const std::string&, std::u16string&) override {
    return Bool("GetOptionDisplayName");
  }
  HRESULT GetOptionDisplayName(LPCSTR, LPCSTR, LPCWSTR*) override { return Hr("GetOptionDisplayName(narrow)"); }
  std::map<std::string, std::string>* CaptureCurrentOptions() override {
    Log("CaptureCurrentOptions");
    // Allocates a new map on each call and keeps no pointer to it, so the caller has to delete it.
    // The single entry, "by" to the tag, lets a test see which manager made the snapshot;
    // RestoreOptions neither reads nor frees the map it is given.
    return new std::map<std::string, std::string>{{"by", tag_}};
  }
  void RestoreOptions(const std::map<std::string, std::string>&) override { Log("RestoreOptions"); }
  HRESULT SaveSettings(HANDLE, int storeKind) override { return Hr("SaveSettings " + std::to_string(storeKind)); }
  // The store kind is logged but the two bools are not, so a test cannot tell from the log how
  // they were set.
  int LoadSettings(HANDLE, int storeKind, bool, bool) override { return Int("LoadSettings " + std::to_string(storeKind)); }
  void SetPrinterHandle(HANDLE) override { Log("SetPrinterHandle"); }
  HANDLE GetPrinterHandle() override {
    Log("GetPrinterHandle");
    // The mark is dressed up as a handle: mark 12 gives a handle of value 12, mark 0 a null one.
    // It refers to no real printer and is fit only for comparing, not for passing to the system.
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(mark_));
  }
  CDeviceDescription_PlugIn* GetDescription() override {
    Log("GetDescription");
    return nullptr;
  }
  bool IsSettingsLoaded() override { return Bool("IsSettingsLoaded"); }
  HRESULT GetFontSubstitution(LPCWSTR, LPCWSTR*) override { return Hr("GetFontSubstitution"); }
  HRESULT SetFontSubstitution(LPCWSTR, LPCWSTR) override { return Hr("SetFontSubstitution"); }
  DEVMODEW* GetPublicDevmode() override {
    Log("GetPublicDevmode");
    return &devmode;
  }
  HRESULT GetDeviceFontNames(std::vector<std::string>&) override { return Hr("GetDeviceFontNames"); }
  HRESULT GetSubstituteFontNames(const std::string&, std::vector<std::u16string>&) override {
    return Hr("GetSubstituteFontNames");
  }
  HRESULT GetDeviceFontAttributeText(const std::string&, const std::string&, std::vector<std::string>&) override {
    return Hr("GetDeviceFontAttributeText");
  }
  HRESULT GetDeviceFontAttribute(LPCSTR, LPCSTR, DWORD*, BYTE**, DWORD*) override {
    return Hr("GetDeviceFontAttribute");
  }
};

// Answers follow the mark except in GetDefaultResourceDll, which depends on stringLibrary, and
// GetLayoutAttrID, which returns the tag. The list and string outputs of the mark-based methods
// stay as the caller left them.
class CRecordingLayoutHandler : public ILayoutHandler, public CTagged {
 public:
  using CTagged::CTagged;
  // What GetDefaultResourceDll answers for "String"; empty answers false.
  std::u16string stringLibrary;

  bool Initialize(CDeviceDescription_PlugIn*, CDeviceModelMgr*) override { return Bool("Initialize"); }
  bool EnumResourceDlls(std::list<std::string>&) override { return Bool("EnumResourceDlls"); }
  bool GetDefaultResourceDll(const std::u16string& kind, std::u16string& libraries) override {
    // Copies the kind character by character into a narrow string, which is faithful for ASCII
    // names only. The entry is written before the checks, so refused requests show up in the log
    // too.
    Log("GetDefaultResourceDll " + std::string(kind.begin(), kind.end()));
    // The mark plays no part here. On false, `libraries` keeps its former content; on true it is
    // overwritten, not appended to.
    if (kind != u"String" || stringLibrary.empty()) return false;
    libraries = stringLibrary;
    return true;
  }
  bool EnumTopLevels(const std::string&, std::list<std::string>&) override { return Bool("EnumTopLevels"); }
  bool EnumTabs(const std::string&, std::list<std::string>&) override { return Bool("EnumTabs"); }
  bool EnumChildren(const std::string&, std::list<std::string>&, bool) override { return Bool("EnumChildren"); }
  bool EnumLayout(const std::string&, std::list<std::string>&, bool) override { return Bool("EnumLayout"); }
  bool GetResource(const std::string&, const std::string&, std::u16string&, UINT&) override {
    return Bool("GetResource");
  }
  bool GetFeature(const std::string&, std::string&) override { return Bool("GetFeature"); }
  bool EnumFeatures(const std::string&, std::vector<std::string>&) override { return Bool("EnumFeatures"); }
  int GetLayoutTypeID(const std::string&) override { return Int("GetLayoutTypeID"); }
  std::string GetLayoutAttrID(const std::string&, const std::string&) override {
    Log("GetLayoutAttrID");
    return tag_;
  }
  int GetLayoutLevel(const std::string&) override { return Int("GetLayoutLevel"); }
  void EnumDescendants(const std::string&, std::list<std::string>&) override { Log("EnumDescendants"); }
};

class CRecordingResourceHandler : public IResourceHandler, public CTagged {
 public:
  using CTagged::CTagged;
  HMODULE GetModule(const std::u16string&, UINT, LPCWSTR) override {
    Log("GetModule");
    // As with the printer handle, the mark only poses as a module: mark 0 reads as no module, and
    // any other value must not be used to load resources.
    return reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(mark_));
  }
  void SetFolder(const std::u16string&) override { Log("SetFolder"); }
  bool LoadString(CDeviceDescription_PlugIn*, UINT, std::u16string&) override { return Bool("LoadString"); }
  bool LoadStringFromDlls(const std::u16string&, UINT, std::u16string&) override {
    return Bool("LoadStringFromDlls");
  }
};

// The tag of a component given to an action, "null" for none, "other" for an untagged one.
template <typename T>
std::string TagOf(T* component) {
  // Must come before the cast: dynamic_cast of a null pointer also yields null, so a missing
  // component would otherwise be reported as "other".
  if (!component) return "null";
  // A sideways cast from the interface to the CTagged base of the same object. It needs T to be
  // polymorphic and the recorder to derive publicly from CTagged.
  auto* tagged = dynamic_cast<CTagged*>(component);
  return tagged ? tagged->Tag() : "other";
}

// Logs Execute with what it was given (the creator through a plain message it makes) and answers
// `result`; ResolveAndApply likewise.
class CLoggingAction : public CConstraintAction {
 public:
  CLoggingAction(CallLog& log, bool result) : CConstraintAction(0), log_(log), result_(result) {}
  bool Execute(const std::string& feature, const std::string& option, CDeviceModelMgr* manager, CWhyCstInfo* why,
               ICstHandler* handler, CCstMessageCreator* creator) override {
    // Builds one entry piece by piece. With feature "Duplex", option "None", manager "M", handler
    // "H", a non-null `why` and no creator, it reads "Execute Duplex=None model=M handler=H why
    // no-creator".
    std::string line = "Execute " + feature + "=" + option + " model=" + TagOf(manager) +
                       " handler=" + TagOf(handler) + (why ? " why" : " no-why");
    if (creator) {
      // What the creator holds is read back from a message it makes, so the creator must return a
      // non-null message here. The message is freed at the end of this block, after its values
      // have been copied into the line.
      std::unique_ptr<CCstMessage> message = creator->CreateByType(0, "");
      const std::u16string& library = message->GetResourceName();
      line += " library=" + std::string(library.begin(), library.end()) +
              " owner=" + std::to_string(reinterpret_cast<std::uintptr_t>(message->GetOwnerWindow())) +
              " data=" + std::to_string(reinterpret_cast<std::uintptr_t>(message->GetDataMgr()));
    } else {
      line += " no-creator";
    }
    log_.push_back(line);
    return result_;
  }
  bool ResolveAndApply(const std::string& feature, const std::string& option, CDeviceModelMgr* manager,
                       ICstHandler* handler) override {
    log_.push_back("ResolveAndApply " + feature + "=" + option + " model=" + TagOf(manager) +
                   " handler=" + TagOf(handler));
    return result_;
  }

 private:
  CallLog& log_;
  bool result_;
};

// The checks and queries answer from the mark, while EvaluateMacro and GetAction are steered by
// the public fields, which a test sets before the call.
class CRecordingCstHandler : public ICstHandler, public CTagged {
 public:
  using CTagged::CTagged;
  // What the action of GetAction answers; no action at all when `noAction`.
  bool actionResult = true;
  bool noAction = false;
  // Options by macro name; a macro not listed cannot be evaluated.
  std::map<std::string, std::vector<std::string>> macros;

  bool GetFeaturesInfo(int, int, CCstFeaturesInfo&) override { return Bool("GetFeaturesInfo"); }
  bool GetOptionsInfo(int, int, const std::string&, CCstOptionsInfo&) override { return Bool("GetOptionsInfo"); }
  bool CheckChange(int, int, const std::string&, const std::string&, CWhyCstInfo&, bool) override {
    return Bool("CheckChange");
  }
  bool CheckChangeWithSwitchMap(int, int, const std::string&, const std::string&, CWhyCstInfo&) override {
    return Bool("CheckChangeWithSwitchMap");
  }
  bool WhyConstrained(int, int, const std::string&, const std::string&, CWhyCstInfo&) override {
    return Bool("WhyConstrained");
  }
  bool ResolveChange(int, int, const std::string&, const std::string&, CFinalSolutionsInfo&) override {
    return Bool("ResolveChange");
  }
  void RefreshFeaturesInfo() override { Log("RefreshFeaturesInfo"); }
  int GetFeatureState(const std::string&) override { return Int("GetFeatureState"); }
  bool EvaluateMacro(const std::string& macro, const std::string&, std::vector<std::string>& options) override {
    Log("EvaluateMacro " + macro);
    // Uses find rather than the index operator, so asking for an unknown macro does not add it to
    // the map and make the next request succeed.
    auto it = macros.find(macro);
    if (it == macros.end()) return false;
    // Appends, so options already in the caller's vector stay in front. A macro listed with no
    // options still answers true and adds nothing.
    options.insert(options.end(), it->second.begin(), it->second.end());
    return true;
  }
  std::unique_ptr<CConstraintAction> GetAction(const std::string& feature, const std::string& option,
                                               CWhyCstInfo&) override {
    // Logged before noAction is looked at, so the request is visible even when no action comes
    // back.
    Log("GetAction " + feature + "=" + option);
    if (noAction) return nullptr;
    // The action gets the log itself and a copy of actionResult. It may outlive this handler but
    // not the log, and changing actionResult later does not affect actions already made.
    return std::make_unique<CLoggingAction>(log_, actionResult);
  }
  // This and IsChangeAllowed give fixed answers and write no entry, so the log does not show
  // whether they were called.
  CCstDMM* GetCstDMM() override { return nullptr; }
  bool IsChangeAllowed(int) override { return true; }
};

}  // namespace Qvpf::test
