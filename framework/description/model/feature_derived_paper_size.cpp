/*
 * Lets three features offer paper sizes that belong to "PaperSize". A list request fetches names
 * by group flags, filters them by device macro, custom-size limits or both, and parks the result
 * in list_, so the pointers handed out last until the next list request on that feature. Writes
 * check the option before anything is stored, and the margins feature also turns it into a number.
 * Reads go the other way, from stored text to an option name, which the output and margins
 * features keep in readOption_. The output feature saves a form checksum after each successful
 * write and compares it on later reads, so both sides must compute it alike.
 */
#include "framework/description/model/feature_derived_paper_size.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/resource_handler.h"
#include "framework/description/model/device_model_mgr_interface.h"
#include "framework/description/support/locale_text_helpers.h"
#include "platform/base/byte_order.h"

namespace Qvpf {
namespace {

const char kPaperSize[] = "PaperSize";
const char kSameAsPaperSize[] = "SameAsPaperSize";
const char kNotDefined[] = "NotDefined";
const char kSpecifySize[] = "SpecifySize";
// Stored numbers from here on are form ids; below it, "*DdmMap:" numbers of fixed sizes.
constexpr DWORD kFirstFormId = 20000;

// A null first argument compares unequal to everything, so options and keywords can be tested
// before any null check. The second argument must not be null.
bool Is(LPCSTR a, const char* b) { return a && std::strcmp(a, b) == 0; }

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The "PaperSize" options of the flags, copied.
bool PaperSizeOptions(IDeviceModelMgr* manager, int flags, std::vector<std::string>& names) {
  names.clear();
  return manager->GetOptionNames(kPaperSize, names, flags) == S_OK;
}

// The options whose "PaperDimension" (asked of "PaperSize") lies within the custom-size limits.
void KeepWithinLimits(IDeviceModelMgr* manager, const CustomSizeLimits& limits, std::vector<std::string>& names) {
  // True means drop: an option whose dimension cannot be read, or is shorter than two 32-bit
  // numbers, leaves the list together with those outside the limits.
  std::erase_if(names, [&](const std::string& option) {
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    if (manager->GetOptionAttribute(kPaperSize, option.c_str(), "PaperDimension", &type, &data, &size) != S_OK ||
        !data || size < 8)
      return true;
    // Bytes 0 to 3 hold the width and bytes 4 to 7 the length, both little-endian, the same layout
    // UpdateFormBookkeeping reads.
    return !limits.Contains(qv::LoadLE<LONG>(data), qv::LoadLE<LONG>(data + 4));
  });
}

// Keeps only the names that the feature's device macro lists (when it can be evaluated).
void KeepMacroNames(CFeature& feature, const std::string& suffix, std::vector<std::string>& names) {
  // The macro filter works on a vector of pointers, so one is built over the strings in names.
  // Names must stay unchanged until the survivors have been copied.
  std::vector<LPCSTR> pointers;
  for (const std::string& name : names) pointers.push_back(name.c_str());
  feature.RemoveMacroOptions(suffix, pointers);
  // The surviving pointers still point into names. Copying them to a second vector first keeps the
  // strings alive, whereas assigning to names directly would destroy them while they are being
  // read.
  std::vector<std::string> kept(pointers.begin(), pointers.end());
  names = std::move(kept);
}

// A string of the description's resource library.
bool LoadResourceString(IDeviceModelMgr* manager, UINT id, std::u16string& text) {
  CDeviceDescription_PlugIn* description = manager ? manager->GetDescription() : nullptr;
  if (!description) return false;
  CResourceHandler resources(description->GetFolder());
  // An empty string counts as a failed load, so true means there is text to show.
  return resources.LoadString(description, id, text) && !text.empty();
}

// Hands out the buffer of text itself, not a copy, so text has to be a member or a static that
// outlives the call. The size is in bytes and leaves out the terminator: a single backslash gives
// 2.
HRESULT AnswerWide(const std::u16string& text, DWORD* type, BYTE** data, DWORD* size) {
  if (!type || !data || !size) return E_FAIL;
  *type = kADT_UNICODE;
  *data = reinterpret_cast<BYTE*>(const_cast<char16_t*>(text.c_str()));
  *size = static_cast<DWORD>(text.size() * sizeof(char16_t));
  return S_OK;
}

// Unlike the wide answer, the size here includes the terminating NUL: "NotDefined" has 10
// characters and gives 11.
HRESULT AnswerAscii(const char* text, DWORD* type, BYTE** data, DWORD* size) {
  if (!type || !data || !size) return E_FAIL;
  *type = kADT_ASCII;
  *data = reinterpret_cast<BYTE*>(const_cast<char*>(text));
  *size = static_cast<DWORD>(std::strlen(text) + 1);
  return S_OK;
}

// Asks "PaperSize" about the same option, "DisplayName" as "DisplayNameBase".
HRESULT AskPaperSize(IDeviceModelMgr* manager, LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  if (Is(keyword, "DisplayName")) keyword = "DisplayNameBase";
  return manager->GetOptionAttribute(kPaperSize, option, keyword, type, data, size);
}

// Whether "PaperSize" knows the option (of any group): its "FormType" answers.
bool IsPaperSizeOption(IDeviceModelMgr* manager, LPCSTR option) {
  // Null and empty names are refused before the manager is asked, so the write checks built on
  // this function accept neither.
  if (!option || !*option) return false;
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  return manager->GetOptionAttribute(kPaperSize, option, "FormType", &type, &data, &size) == S_OK && data;
}

// A checksum over UTF-16 text as little-endian bytes, optionally with its terminator.
WORD WideChecksum(const std::u16string& text, bool terminator) {
  // The buffer starts zero-filled, so the two extra bytes already form the terminator. "A4" with a
  // terminator becomes 41 00 34 00 00 00, six bytes.
  std::vector<BYTE> bytes(text.size() * 2 + (terminator ? 2 : 0), 0);
  // Storing each unit as little-endian makes the checksum independent of the byte order of the
  // machine.
  for (std::size_t i = 0; i < text.size(); ++i) qv::StoreLE<WORD>(bytes.data() + 2 * i, text[i]);
  return FormNameChecksum(bytes.data(), bytes.size());
}

}  // namespace

// The pointers are taken from the member copy and not from the argument, so callers may pass a
// local vector. The copy has to come first, because replacing names_ invalidates pointers taken
// earlier.
void OptionNameList::Set(const std::vector<std::string>& names) {
  names_ = names;
  pointers_.clear();
  for (const std::string& name : names_) pointers_.push_back(name.c_str());
}

// --- "OutputPaperSize" ---

CFeature_OutputPaperSize::CFeature_OutputPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                   const char* name, const DxdNodeHandle& entry)
    : CFeature_PaperSize_Common(manager, container, name, entry) {}

// The order is "SameAsPaperSize", fixed sizes, then forms. The member list is replaced only at the
// end, so a failure on the way leaves the previously returned pointers usable.
HRESULT CFeature_OutputPaperSize::GetOptionList(LPCSTR** names, DWORD* count, int) {
  if (!names || !count) return E_INVALIDARG;
  std::vector<std::string> list{kSameAsPaperSize};
  std::vector<std::string> fixed;
  if (!PaperSizeOptions(manager_, CFeature_PaperSize::kListFixed | CFeature_PaperSize::kListNoMacroFilter, fixed))
    return E_FAIL;
  std::vector<std::string> cannotOutput;
  // The result is not checked: as long as cannotOutput is empty, no fixed size is excluded.
  manager_->QueryDeviceMacro("@CM_PaperSize_Fixed_CannotOutput", kPaperSize, cannotOutput);
  for (const std::string& option : fixed)
    if (!Contains(cannotOutput, option)) list.push_back(option);
  // This runs before the forms are appended, so the macro decides about "SameAsPaperSize" and the
  // fixed sizes but not about forms, which are held to the custom-size limits instead.
  KeepMacroNames(*this, name_, list);
  std::vector<std::string> forms;
  CustomSizeLimits limits;
  if (!PaperSizeOptions(manager_, CFeature_PaperSize::kListCommon | CFeature_PaperSize::kListLocal, forms) ||
      !GetCustomSizeLimits(manager_, limits))
    return E_FAIL;
  KeepWithinLimits(manager_, limits, forms);
  list.insert(list.end(), forms.begin(), forms.end());
  list_.Set(list);
  *names = list_.Data();
  *count = list_.Count();
  return S_OK;
}

bool CFeature_OutputPaperSize::IsLocalFormOption(const std::string& option) {
  // Searching backwards from position 0 can match only at the start, so this is a prefix test:
  // "QVL_Card" matches and "My_QVL_Card" does not.
  return manager_->GetInitMode() == 0 && option.rfind("QVL_", 0) == 0;
}

// "SameAsPaperSize" has a display name and form name of its own and otherwise answers as the
// current paper size. "SpecifySize" reports the saved size while a local form is stored.
// Everything else is passed to "PaperSize".
HRESULT CFeature_OutputPaperSize::GetOptionAttribute(LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data,
                                                     DWORD* size) {
  if (!option || !keyword) return E_FAIL;
  if (Is(option, kSameAsPaperSize)) {
    if (Is(keyword, "DisplayName")) {
      if (!sameAsDisplayNameRead_) {
        // The flag is set before the load, so a failed load is not repeated and each later
        // question for this display name returns E_FAIL.
        sameAsDisplayNameRead_ = true;
        LoadResourceString(manager_, 23052, sameAsDisplayName_);
      }
      if (sameAsDisplayName_.empty()) return E_FAIL;
      return AnswerWide(sameAsDisplayName_, type, data, size);
    }
    if (Is(keyword, "FormName")) {
      // Static, because the caller receives a pointer into this string that has to stay valid
      // after the return.
      static const std::u16string kBackslash = u"\\";
      return AnswerWide(kBackslash, type, data, size);
    }
    // The current paper size is looked up for each question, so the answer follows a change of
    // "PaperSize" without any update here.
    std::string current;
    if (manager_->GetCurrentOption(kPaperSize, current) != S_OK) return E_FAIL;
    return manager_->GetOptionAttribute(kPaperSize, current.c_str(), keyword, type, data, size);
  }
  if (Is(keyword, "PaperDimension") && Is(option, kSpecifySize)) {
    LPCSTR stored = nullptr;
    // The plug-in reader is named explicitly because this class's own ReadCurrentOption returns
    // "SpecifySize" for a local form, which would hide the stored name tested here. The direct
    // call also avoids the writes that reader can make.
    if (CFeature_PlugIn::ReadCurrentOption(&stored) == S_OK && stored && IsLocalFormOption(stored)) {
      if (!type || !data || !size) return E_FAIL;
      LONG width = 0, length = 0;
      // A saved width that cannot be read is reported as 0, and the length likewise. The question
      // itself still succeeds.
      if (manager_->GetCurrentOptionValue("SelectedLocalFormWidth", &width) != S_OK) width = 0;
      if (manager_->GetCurrentOptionValue("SelectedLocalFormLength", &length) != S_OK) length = 0;
      // The bytes go into a member because the caller gets a pointer to them. They use the
      // little-endian layout expected of a "PaperDimension" answer: a width of 210000 is stored as
      // 50 34 03 00.
      qv::StoreLE<LONG>(reinterpret_cast<BYTE*>(&localFormSize_[0]), width);
      qv::StoreLE<LONG>(reinterpret_cast<BYTE*>(&localFormSize_[1]), length);
      *type = kADT_SIZE;
      *data = reinterpret_cast<BYTE*>(localFormSize_);
      *size = 8;
      return S_OK;
    }
  }
  return AskPaperSize(manager_, option, keyword, type, data, size);
}

HRESULT CFeature_OutputPaperSize::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  // The default is "SameAsPaperSize" only when the device macro can be evaluated and names it.
  // Otherwise the default option for the locale is used.
  if (Is(keyword, "DefaultOption")) {
    std::vector<std::string> named;
    if (manager_->QueryDeviceMacro("@CM_OutputPaperSize", "", named) && Contains(named, kSameAsPaperSize))
      return AnswerAscii(kSameAsPaperSize, type, data, size);
    return AnswerAscii(GetLocaleDefaultOption(), type, data, size);
  }
  return CFeature_PaperSize_Common::GetFeatureAttribute(keyword, type, data, size);
}

// ReadCurrentOption runs this first, so reading the feature can change settings. If the source
// holds "A4", this feature is set to "A4" and the source to "INITIAL", and the next read then
// finds nothing to move.
void CFeature_OutputPaperSize::InheritFromSource() {
  // The writes below may read this feature again (rules, bookkeeping): one step at a time.
  if (inheriting_) return;
  // The destructor clears the flag on every way out, including the early returns below. A flag
  // left set would switch inheritance off for the life of the object.
  struct Guard {
    bool& flag;
    explicit Guard(bool& f) : flag(f) { flag = true; }
    ~Guard() { flag = false; }
  } guard(inheriting_);
  std::vector<std::string> source;
  // A source that names this feature itself is ignored, since the last step would otherwise
  // overwrite the feature's own value with "INITIAL".
  if (manager_->GetFeatureAttributeValues(name_, "*InheritFrom:", source) != S_OK || source.empty() ||
      source.front().empty() || source.front() == name_)
    return;
  std::string value;
  if (manager_->GetCurrentOption(source.front(), value) != S_OK || value == "INITIAL") return;
  manager_->SetCurrentOption(name_, value);
  manager_->SetCurrentOption(source.front(), "INITIAL");
}

WORD CFeature_OutputPaperSize::OptionFormChecksum(LPCSTR option) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (GetOptionAttribute(option, "FormName", &type, &data, &size) != S_OK || !data) return 0;
  return FormNameChecksum(data, size);
}

// Works in three steps: take over an inherited value, read the stored option, then either show a
// local form as "SpecifySize" or check that the form name still has the recorded checksum.
HRESULT CFeature_OutputPaperSize::ReadCurrentOption(LPCSTR* option) {
  if (!option) return E_FAIL;
  // This must come before the read below, which would otherwise return the value from before the
  // move.
  InheritFromSource();
  LPCSTR stored = nullptr;
  HRESULT hr = CFeature_PaperSize_Common::ReadCurrentOption(&stored);
  if (hr != S_OK) return hr;
  if (!stored) return E_FAIL;
  // Copied into a member because the returned pointer refers to it and because the calls below may
  // read or write options again.
  readOption_ = stored;
  // Local forms return before the checksum test, so a changed checksum never resets them here.
  if (IsLocalFormOption(readOption_)) {
    *option = kSpecifySize;
    return S_OK;
  }
  const WORD checksum = OptionFormChecksum(readOption_.c_str());
  LONG selected = 0;
  // Zero stands for no recorded checksum, and an unreadable value is treated the same way: the
  // stored option is then accepted without comparison.
  if (manager_->GetCurrentOptionValue("SelectedOutputFormCRC", &selected) != S_OK) selected = 0;
  // The checksum is saved as a signed 16-bit number, so the mask removes the sign extension:
  // 0xC350 is saved as -15536, which is 0xFFFFC350 as a DWORD and 0xC350 again after masking.
  if (selected != 0 && (static_cast<DWORD>(selected) & 0xFFFF) != checksum) {
    // The form behind the stored option has changed: back to the factory default.
    std::vector<std::string> factory;
    if (manager_->GetFeatureAttributeValues(name_, "*FactoryDefault:", factory) == S_OK && !factory.empty())
      manager_->SetCurrentOption(name_, factory.front());
    // Read again so that the result is what is really stored now, even if no factory default was
    // found. The new value is not compared again, so there is at most one reset per read.
    hr = CFeature_PaperSize_Common::ReadCurrentOption(&stored);
    if (hr != S_OK) return hr;
    if (!stored) return E_FAIL;
    readOption_ = stored;
  }
  *option = readOption_.c_str();
  return S_OK;
}

// Questions go through this class's GetOptionAttribute, so "SameAsPaperSize" yields the checksum
// of its constant backslash. That checksum stays the same when the current paper size changes.
void CFeature_OutputPaperSize::UpdateFormBookkeeping(const std::string& option) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  // The cast to a signed 16-bit number fixes the saved form that the mask in ReadCurrentOption
  // undoes. If the name cannot be read, the earlier checksum stays.
  if (GetOptionAttribute(option.c_str(), "FormName", &type, &data, &size) == S_OK && data)
    manager_->SetCurrentOptionInt("SelectedOutputFormCRC", static_cast<std::int16_t>(FormNameChecksum(data, size)));
  // Cleared so that the pointer from the previous question cannot pass for an answer to the next
  // one.
  data = nullptr;
  // Only local forms have their size saved. For other options the earlier width and length stay as
  // they are.
  if (GetOptionAttribute(option.c_str(), "FormType", &type, &data, &size) != S_OK || !data || size < 4 ||
      qv::LoadLE<LONG>(data) != kFormTypeLocal)
    return;
  data = nullptr;
  if (GetOptionAttribute(option.c_str(), "PaperDimension", &type, &data, &size) != S_OK || !data || size < 8) return;
  // Both numbers are copied out before the first write, because data points to storage that
  // another manager call may reuse.
  const LONG width = qv::LoadLE<LONG>(data), length = qv::LoadLE<LONG>(data + 4);
  manager_->SetCurrentOptionInt("SelectedLocalFormWidth", width);
  manager_->SetCurrentOptionInt("SelectedLocalFormLength", length);
}

bool CFeature_OutputPaperSize::IsPaperOption(LPCSTR option) {
  return Is(option, kSameAsPaperSize) || IsPaperSizeOption(manager_, option);
}

HRESULT CFeature_OutputPaperSize::WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                                       const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                                       DWORD* written, DWORD* result) {
  if (!pairs || pairCount == 0 || !IsPaperOption(pairs[0].pszOption)) return E_FAIL;
  HRESULT hr = CFeature_PaperSize_Common::WriteOptionInDevmode(devmode, size, resolveConflicts, pairs, pairCount,
                                                               written, result);
  // Done only after S_OK, so a failed write leaves the recorded checksum belonging to the option
  // that is still stored. Only the first pair is looked at.
  if (hr == S_OK && pairs && pairCount > 0 && pairs[0].pszOption) UpdateFormBookkeeping(pairs[0].pszOption);
  return hr;
}

HRESULT CFeature_OutputPaperSize::WriteCurrentOption(LPCSTR option, DWORD* result) {
  // This check also turns away a null option, which the string built on the next line could not
  // take.
  if (!IsPaperOption(option)) return E_FAIL;
  // Copied before the write because option may point into storage, such as readOption_, that a
  // read during the write replaces.
  const std::string written = option;
  HRESULT hr = CFeature_PaperSize_Common::WriteCurrentOption(option, result);
  if (hr == S_OK) UpdateFormBookkeeping(written);
  return hr;
}

// --- "MarginsEntry<n>_PaperSize" ---

CFeature_MarginsPaperSize::CFeature_MarginsPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                     const char* name, const DxdNodeHandle& entry)
    : CFeature_PaperSize_Common(manager, container, name, entry) {}

// GetOptionList and OptionToNumber both use this function and ReadCommonForms, so an option that
// is offered is looked up in the same sources when it is written.
bool CFeature_MarginsPaperSize::ReadFixedOptions(std::vector<std::string>& fixed) {
  if (!PaperSizeOptions(manager_, CFeature_PaperSize::kListFixed | CFeature_PaperSize::kListNoMacroFilter, fixed))
    return false;
  KeepMacroNames(*this, name_, fixed);
  return true;
}

bool CFeature_MarginsPaperSize::ReadCommonForms(std::vector<std::string>& forms) {
  CustomSizeLimits limits;
  // Local forms are not requested here, unlike in the output paper size, so they can be neither
  // listed nor stored for a margins entry.
  if (!PaperSizeOptions(manager_, CFeature_PaperSize::kListCommon, forms) || !GetCustomSizeLimits(manager_, limits))
    return false;
  KeepWithinLimits(manager_, limits, forms);
  return true;
}

HRESULT CFeature_MarginsPaperSize::GetOptionList(LPCSTR** names, DWORD* count, int) {
  if (!names || !count) return E_INVALIDARG;
  std::vector<std::string> fixed, forms;
  if (!ReadFixedOptions(fixed) || !ReadCommonForms(forms)) return E_FAIL;
  // Added after the macro filter has run on the fixed sizes, so the macro cannot remove
  // "NotDefined".
  std::vector<std::string> list{kNotDefined};
  list.insert(list.end(), fixed.begin(), fixed.end());
  list.insert(list.end(), forms.begin(), forms.end());
  list_.Set(list);
  *names = list_.Data();
  *count = list_.Count();
  return S_OK;
}

HRESULT CFeature_MarginsPaperSize::GetOptionAttribute(LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data,
                                                      DWORD* size) {
  if (!option || !keyword) return E_FAIL;
  if (Is(option, kNotDefined) && Is(keyword, "DisplayName")) {
    if (!notDefinedDisplayNameRead_) {
      // Set before the load, so the resource is tried once per object and a failure is remembered.
      notDefinedDisplayNameRead_ = true;
      LoadResourceString(manager_, 35409, notDefinedDisplayName_);
    }
    if (notDefinedDisplayName_.empty()) return E_FAIL;
    return AnswerWide(notDefinedDisplayName_, type, data, size);
  }
  return AskPaperSize(manager_, option, keyword, type, data, size);
}

HRESULT CFeature_MarginsPaperSize::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  // Each entry but the first starts out as "NotDefined". The first takes its default from the base
  // class.
  if (Is(keyword, "DefaultOption") && !Is(name_, "MarginsEntry1_PaperSize"))
    return AnswerAscii(kNotDefined, type, data, size);
  return CFeature_PaperSize_Common::GetFeatureAttribute(keyword, type, data, size);
}

DWORD CFeature_MarginsPaperSize::ParseDdmMap(const std::string& text) {
  // The prefix counts only when something follows it. "0x1F" gives 31 and "31" gives 31, while a
  // bare "0x" is read as decimal and stops after the zero.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const char* digits = text.c_str() + (hex ? 2 : 0);
  char* end = nullptr;
  const unsigned long long value = std::strtoull(digits, &end, hex ? 16 : 10);
  // Text without leading digits and values above 32 bits both give 0, which callers take as no
  // number. Text after the digits is ignored, so "9 mm" gives 9.
  if (end == digits || value > 0xFFFFFFFFULL) return 0;
  return static_cast<DWORD>(value);
}

DWORD CFeature_MarginsPaperSize::FormIdFromDisplayName(const std::u16string& displayName) {
  // The last parenthesis is used, so a name may contain others: "Card (Big) (10 x 20)" is cut to
  // "Card (Big) ", with its trailing space in the checksum.
  const std::size_t open = displayName.rfind(u'(');
  if (open == std::u16string::npos || open == 0) return 0;
  const DWORD checksum = WideChecksum(displayName.substr(0, open), true);
  // A 16-bit checksum below 20000 is moved up, so 5000 becomes 25000, while 30000 stays. Ids
  // therefore never fall into the range that ReadCurrentOption treats as "*DdmMap:" numbers.
  return checksum >= kFirstFormId ? checksum : checksum + kFirstFormId;
}

DWORD CFeature_MarginsPaperSize::FirstDdmMap(const std::string& option) {
  std::vector<std::string> values;
  // Only the first value counts when an option has several. A missing value gives 0, the same as
  // an unreadable one.
  if (manager_->GetOptionAttributeValues(kPaperSize, option, "*DdmMap:", values) != S_OK || values.empty()) return 0;
  return ParseDdmMap(values.front());
}

DWORD CFeature_MarginsPaperSize::FormIdOf(const std::string& option) {
  std::u16string displayName;
  if (!manager_->GetOptionDisplayName(kPaperSize, option, displayName)) return 0;
  return FormIdFromDisplayName(displayName);
}

// Inverse of the lookup in ReadCurrentOption. Fixed sizes are tried before forms, and number is
// meaningful only when the result is true.
bool CFeature_MarginsPaperSize::OptionToNumber(LPCSTR option, std::string& number) {
  if (!option) return false;
  if (Is(option, kNotDefined)) {
    number = "0";
    return true;
  }
  std::vector<std::string> fixed;
  if (ReadFixedOptions(fixed) && Contains(fixed, option)) {
    // A fixed size without a "*DdmMap:" number would be stored as "NotDefined", and one of 20000 or
    // more would be read back as a form id: both refused.
    const DWORD ddm = FirstDdmMap(option);
    if (ddm == 0 || ddm >= kFirstFormId) return false;
    number = std::to_string(ddm);
    return true;
  }
  std::vector<std::string> forms;
  if (!ReadCommonForms(forms) || !Contains(forms, option)) return false;
  // An id of 0 would read back as "NotDefined", so a form without a usable display name is
  // refused.
  const DWORD id = FormIdOf(option);
  if (id == 0) return false;
  number = std::to_string(id);
  return true;
}

HRESULT CFeature_MarginsPaperSize::WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                                        const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                                        DWORD* written, DWORD* result) {
  if (!pairs || pairCount == 0) return E_FAIL;
  std::string number;
  if (!OptionToNumber(pairs[0].pszOption, number)) return E_FAIL;
  CDeviceModel* model = PlugInModel();
  if (!model) return E_FAIL;
  // The caller's pairs are const, so the number goes into a copy. Only the first pair is
  // converted, and the others pass through unchanged.
  std::vector<PRINT_FEATURE_OPTION> converted(pairs, pairs + pairCount);
  converted[0].pszFeature = name_;
  // Points into number, which has to live until SetOptions returns. A fixed size with the number 9
  // is thus passed on as "9", not by its name.
  converted[0].pszOption = number.c_str();
  return model->SetOptions(devmode, size, resolveConflicts, converted.data(), pairCount, written, result);
}

HRESULT CFeature_MarginsPaperSize::WriteCurrentOption(LPCSTR option, DWORD* result) {
  std::string number;
  if (!OptionToNumber(option, number)) return E_FAIL;
  return CFeature_PaperSize_Common::WriteCurrentOption(number.c_str(), result);
}

// Looks for the option whose number equals the stored one and takes the first match in list order.
// A number that nothing matches reads as "NotDefined" with S_OK.
HRESULT CFeature_MarginsPaperSize::ReadCurrentOption(LPCSTR* option) {
  if (!option) return E_FAIL;
  // Set before the stored value is read, so the caller has a valid name even when that read fails.
  // The pointer is taken again at the end because assigning to readOption_ can move its buffer.
  readOption_ = kNotDefined;
  *option = readOption_.c_str();
  LPCSTR stored = nullptr;
  HRESULT hr = CFeature_PaperSize_Common::ReadCurrentOption(&stored);
  if (hr != S_OK) return hr;
  const std::string text = stored ? stored : "";
  DWORD n = 0;
  // Nine digits are at most 999999999, which fits in 32 bits, so the conversion cannot overflow.
  // Empty, longer or non-numeric text leaves n at 0.
  const bool digits = !text.empty() && text.size() <= 9 &&
                      std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (digits) n = static_cast<DWORD>(std::strtoul(text.c_str(), nullptr, 10));
  if (n >= 1 && n < kFirstFormId) {
    std::vector<std::string> fixed;
    // Searches the fixed sizes without this feature's macro filter, so a stored size still reads
    // back by name after the macro stops listing it.
    if (PaperSizeOptions(manager_, CFeature_PaperSize::kListFixed | CFeature_PaperSize::kListNoMacroFilter, fixed)) {
      for (const std::string& candidate : fixed)
        if (FirstDdmMap(candidate) == n) {
          readOption_ = candidate;
          break;
        }
    }
  } else if (n >= kFirstFormId) {
    // Forms are searched within the custom-size limits, so a stored form that now lies outside
    // them reads as "NotDefined".
    std::vector<std::string> forms;
    if (ReadCommonForms(forms))
      for (const std::string& candidate : forms)
        if (FormIdOf(candidate) == n) {
          readOption_ = candidate;
          break;
        }
  }
  *option = readOption_.c_str();
  return S_OK;
}

// --- "wmPreviewPaperSize" ---

CFeature_wmPreviewPaperSize::CFeature_wmPreviewPaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                         const char* name, const DxdNodeHandle& entry)
    : CFeature_PaperSize_Common(manager, container, name, entry) {}

HRESULT CFeature_wmPreviewPaperSize::GetOptionList(LPCSTR** names, DWORD* count, int) {
  if (!names || !count) return E_INVALIDARG;
  std::vector<std::string> list;
  if (!PaperSizeOptions(manager_, 0x0F, list)) return E_FAIL;
  std::vector<std::string> longX;
  // When the macro cannot be evaluated, nothing is removed for it and the list is still returned.
  if (manager_->QueryDeviceMacro("@CM_PaperSize_LONGX", "", longX))
    std::erase_if(list, [&](const std::string& option) { return Contains(longX, option); });
  std::erase(list, std::string(kSpecifySize));
  list_.Set(list);
  *names = list_.Data();
  *count = list_.Count();
  return S_OK;
}

HRESULT CFeature_wmPreviewPaperSize::GetOptionAttribute(LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data,
                                                        DWORD* size) {
  if (!option || !keyword) return E_FAIL;
  return AskPaperSize(manager_, option, keyword, type, data, size);
}

bool CFeature_wmPreviewPaperSize::IsPreviewPaper(LPCSTR option) {
  // Asks "PaperSize" rather than this feature's list, so a name left out of the list because of
  // the macro is still accepted by a write. A null name is refused by the second test.
  return !Is(option, kSpecifySize) && IsPaperSizeOption(manager_, option);
}

HRESULT CFeature_wmPreviewPaperSize::WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                                          const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                                          DWORD* written, DWORD* result) {
  // Only the first pair is checked. The others go to the base class as they came.
  if (!pairs || pairCount == 0 || !IsPreviewPaper(pairs[0].pszOption)) return E_FAIL;
  return CFeature_PaperSize_Common::WriteOptionInDevmode(devmode, size, resolveConflicts, pairs, pairCount, written,
                                                         result);
}

HRESULT CFeature_wmPreviewPaperSize::WriteCurrentOption(LPCSTR option, DWORD* result) {
  if (!IsPreviewPaper(option)) return E_FAIL;
  return CFeature_PaperSize_Common::WriteCurrentOption(option, result);
}

}  // namespace Qvpf
