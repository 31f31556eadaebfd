/*
 * Answers questions about a device's features, options, fonts and attributes from a description
 * tree, and passes current values on to a settings owner. A lookup by name first finds the
 * "*Feature:", "*Option:" or "*DeviceFont:" node, then a shared text reader fetches a keyword
 * under it and replaces a string-resource reference with the loaded text. Answers go out as a
 * type, a pointer and a byte size, and the caller gets no buffer of its own. The pointer leads
 * into the description, a static constant, or the model's cache, name maps or text pool. Text that
 * has to be built or converted is therefore stored in the model before its address is handed out.
 */
#include "framework/description/model/device_model_plug_in.h"

#include <array>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string_view>

#include "framework/description/dxd/dd_attribute.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/stores/preservation.h"
#include "platform/base/byte_order.h"

namespace Qvpf {
namespace {

// Searched for anywhere in a value, not just at its start; a value that contains it is treated as
// a reference to load, any other value as literal text.
constexpr const char* kStringReference = "RESDLL.StringRes.";
constexpr const char* kFeatureKeyword = "*Feature:";
constexpr const char* kOptionKeyword = "*Option:";
constexpr const char* kDeviceFontKeyword = "*DeviceFont:";

// An array rather than a pointer, so that sizeof counts the whole text: seven characters and the
// NUL make 16 bytes.
constexpr char16_t kUnknown[] = u"unknown";
// These two have static storage because GetBoolValue hands out their addresses.
constexpr DWORD kFalse = 0;
constexpr DWORD kTrue = 1;

// Custom paper and media limits of "PageSize", in micrometres.
constexpr LONG kCustomWidth = 210000;
constexpr LONG kCustomHeight = 297000;
constexpr DWORD kMaxMediaHeight = 1116000;
constexpr DWORD kMaxMediaWidth = 840000;

// Exact, case-sensitive comparison that accepts a null text as "no match"; the wanted text must
// not be null.
bool Is(const char* text, const char* wanted) { return text && std::strcmp(text, wanted) == 0; }

// The answer interface uses BYTE pointers without const, so const is cast away here. Receivers
// must treat the bytes as read-only, since some of them are constants shared by all answers.
BYTE* AnswerBytes(const void* bytes) { return static_cast<BYTE*>(const_cast<void*>(bytes)); }

// Success with a placeholder text, for names that could not be read. It writes through all three
// pointers unchecked, so callers test them first.
HRESULT AnswerUnknown(DWORD* type, BYTE** data, DWORD* size) {
  *type = kADT_UNICODE;
  *data = AnswerBytes(kUnknown);
  *size = sizeof(kUnknown);
  return S_OK;
}

// A rectangle {left, top, right, bottom} as stored LONGs.
std::array<BYTE, 16> RectBytes(LONG left, LONG top, LONG right, LONG bottom) {
  // Each LONG takes four bytes, so the fields sit at offsets 0, 4, 8 and 12 in little-endian
  // order.
  std::array<BYTE, 16> bytes{};
  qv::StoreLE<LONG>(bytes.data(), left);
  qv::StoreLE<LONG>(bytes.data() + 4, top);
  qv::StoreLE<LONG>(bytes.data() + 8, right);
  qv::StoreLE<LONG>(bytes.data() + 12, bottom);
  return bytes;
}

std::array<BYTE, 4> DwordBytes(DWORD value) {
  std::array<BYTE, 4> bytes{};
  qv::StoreLE<DWORD>(bytes.data(), value);
  return bytes;
}

}  // namespace

// The description is kept as a plain pointer and used by nearly every later call, so it has to
// outlive the model.
CDeviceModel_PlugIn::CDeviceModel_PlugIn(CDeviceDescription_PlugIn* description, std::span<BYTE> privatePart,
                                         HANDLE printer)
    : description_(description) {
  // Checked before the two helpers are made, because the resource handler needs the description's
  // folder. A constructor has no return code, so the refusal is an exception, which
  // MakePlugInDeviceModel turns into null.
  if (!description_) throw std::invalid_argument("CDeviceModel_PlugIn");
  settings_ = std::make_unique<CPrinterDriverSettings>(description_, printer, privatePart);
  resources_ = std::make_unique<CResourceHandler>(description_->GetFolder());
}

CDeviceModel_PlugIn::~CDeviceModel_PlugIn() = default;

// Creates the model for callers that expect null instead of an exception. Only a null description
// (or another invalid argument) and lack of memory are translated; any other exception passes
// through. The caller receives a bare pointer from new.
CDeviceModel* MakePlugInDeviceModel(CDeviceDescription_PlugIn* description, std::span<BYTE> privatePart,
                                    HANDLE printer) {
  try {
    return new CDeviceModel_PlugIn(description, privatePart, printer);
  } catch (const std::invalid_argument&) {
    return nullptr;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// --- lookups and the cache ---

HRESULT CDeviceModel_PlugIn::FindFeature(LPCSTR feature, DxdNodeHandle* node) {
  // Null has to be refused here because the name is compared with node values. The null parent in
  // the search below means the root of the description.
  if (!feature) return E_FAIL;
  return description_->FindNodeByValue(nullptr, node, kFeatureKeyword, feature);
}

// Searches only under the given feature entry, so the same option name under two features gives
// two different nodes.
HRESULT CDeviceModel_PlugIn::FindOption(const DxdNodeHandle& feature, LPCSTR option, DxdNodeHandle* node) {
  if (!option) return E_FAIL;
  return description_->FindNodeByValue(&feature, node, kOptionKeyword, option);
}

// Reads into locals first, so a miss leaves the caller's variables untouched. The type pointer may
// be null, but data and size must be valid.
bool CDeviceModel_PlugIn::FromCache(const std::string& key, DWORD* type, BYTE** data, DWORD* size) {
  const BYTE* bytes = nullptr;
  DWORD kind = 0;
  DWORD length = 0;
  if (!cache_.Get(key, &kind, &bytes, &length)) return false;
  if (type) *type = kind;
  *data = AnswerBytes(bytes);
  *size = length;
  return true;
}

void CDeviceModel_PlugIn::StoreAndAnswer(const std::string& key, DWORD kind, const void* bytes, DWORD length,
                                         DWORD* type, BYTE** data, DWORD* size) {
  // The value is stored and then read back, so the caller receives the pointer the cache reports
  // and not the one passed in. That matters because callers pass the bytes of local strings and
  // arrays that are gone once they return.
  cache_.Set(key, kind, bytes, length);
  FromCache(key, type, data, size);
}

void CDeviceModel_PlugIn::StoreWideAndAnswer(const std::string& key, const std::u16string& text, DWORD* type,
                                             BYTE** data, DWORD* size) {
  // The size is in bytes and includes the NUL: a text of 4 characters gives (4 + 1) * 2 = 10.
  StoreAndAnswer(key, kADT_UNICODE, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(char16_t)), type, data,
                 size);
}

// Common path of the display and register names: cache first, then the given reader, then the
// placeholder. It returns S_OK in every case, so a missing name cannot be told from a found one by
// the result code.
HRESULT CDeviceModel_PlugIn::CachedNameOrUnknown(const std::string& key,
                                                 const std::function<HRESULT(std::u16string&)>& read, DWORD* type,
                                                 BYTE** data, DWORD* size) {
  if (FromCache(key, type, data, size)) return S_OK;
  std::u16string text;
  // The placeholder is not put in the cache, so the next request runs the reader again.
  if (read(text) != S_OK) return AnswerUnknown(type, data, size);
  StoreWideAndAnswer(key, text, type, data, size);
  return S_OK;
}

// Turns a plain name into the description's keyword form: "DefaultOption" becomes
// "*DefaultOption:". A null name gives an empty text, which the keyword lookups refuse with
// E_INVALIDARG.
std::string CDeviceModel_PlugIn::MakeKeyword(LPCSTR name) {
  if (!name) return {};
  return std::string("*") + name + ":";
}

// Joins the three parts with a separator after each one, present or not, so that a missing option
// keeps its place. "PageSize", null and "DisplayName" give "*%*PageSize*%**%*DisplayName*%*",
// which differs from the key of any named option.
std::string CDeviceModel_PlugIn::MakeCacheKey(LPCSTR feature, LPCSTR option, LPCSTR attribute) {
  std::string key = "*%*";
  for (LPCSTR part : {feature, option, attribute}) {
    if (part) key += part;
    key += "*%*";
  }
  return key;
}

bool CDeviceModel_PlugIn::ParseResourceRef(LPCSTR text, std::u16string& library, UINT& id) {
  // The namespace qualifier is needed: without it the name would find this member function and
  // hide the free function that does the parsing. A null text counts as no reference.
  return text && Qvpf::ParseResourceRef(description_, text, library, id);
}

LPCWSTR CDeviceModel_PlugIn::InternWideText(LPCSTR text) {
  if (!text) return nullptr;
  // Inserting a text that is already pooled returns the existing entry, so equal texts share one
  // string. The pointer leads into that entry, which must stay in the pool as long as a caller may
  // use the answer.
  return widePool_.insert(qv::Utf8ToUtf16(text)).first->c_str();
}

// --- feature and option lists ---

HRESULT CDeviceModel_PlugIn::GetFeatureEntries(std::vector<DxdNodeHandle>& entries) {
  return description_->EnumNodes(nullptr, kFeatureKeyword, entries);
}

// Hands on the array the description gives, without copying it. Null pointers yield E_INVALIDARG
// here, and every failure of the description is reduced to E_FAIL.
HRESULT CDeviceModel_PlugIn::EnumFeatures(LPCSTR** names, DWORD* count) {
  if (!names || !count) return E_INVALIDARG;
  const char* const* values = nullptr;
  if (description_->GetValueArray(nullptr, &values, count, kFeatureKeyword, false) != S_OK) return E_FAIL;
  *names = const_cast<LPCSTR*>(values);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetOptionEntries(const DxdNodeHandle& feature, LPCSTR** names, DWORD* count) {
  if (!names || !count) return E_FAIL;
  const char* const* values = nullptr;
  // The description's own result code is returned, unlike in EnumFeatures, and the names pointer
  // is written only on S_OK.
  const HRESULT result = description_->GetValueArray(&feature, &values, count, kOptionKeyword, false);
  if (result == S_OK) *names = const_cast<LPCSTR*>(values);
  return result;
}

HRESULT CDeviceModel_PlugIn::EnumOptions(LPCSTR feature, LPCSTR** names, DWORD* count) {
  DxdNodeHandle node;
  // An unknown feature is reported as E_FAIL whatever code the search gave; the option list itself
  // keeps the description's code.
  if (FindFeature(feature, &node) != S_OK) return E_FAIL;
  return GetOptionEntries(node, names, count);
}

// --- current values, through the settings owner ---

HRESULT CDeviceModel_PlugIn::GetFeatureData(LPCSTR feature, void* buffer, DWORD size) {
  // The settings owner takes the size by address. A local copy serves for that, so any size
  // written back is dropped and the caller learns only the result code.
  DWORD inOut = size;
  return settings_->GetFeatureData(feature, buffer, &inOut);
}

HRESULT CDeviceModel_PlugIn::GetOption(LPCSTR feature, LPCSTR* option) {
  // No DEVMODE is named here; GetOptionFromDevmode is the same request with one given by the
  // caller.
  return settings_->GetOption(nullptr, 0, feature, option);
}

HRESULT CDeviceModel_PlugIn::GetOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR feature, LPCSTR* option) {
  return settings_->GetOption(devmode, size, feature, option);
}

HRESULT CDeviceModel_PlugIn::SetFeatureData(LPCSTR feature, const void* data, DWORD size) {
  return settings_->SetFeatureData(feature, data, size);
}

HRESULT CDeviceModel_PlugIn::SetOption(const PRINT_FEATURE_OPTION* pair, DWORD* result) {
  return SetOptionInDevmode(nullptr, 0, pair, result);
}

// The one place where options are written; SetOption and SetOptions both end here. A null pair is
// refused before its fields are read.
HRESULT CDeviceModel_PlugIn::SetOptionInDevmode(DEVMODEW* devmode, DWORD size, const PRINT_FEATURE_OPTION* pair,
                                                DWORD* result) {
  if (!pair) return E_FAIL;
  const HRESULT written = settings_->SetOption(devmode, size, pair->pszFeature, pair->pszOption);
  // The conflict result is written only when the settings owner reports success, and success
  // includes codes other than S_OK, such as S_FALSE. On failure the caller's variable keeps its
  // old value.
  if (SUCCEEDED(written) && result) *result = SETOPTIONS_RESULT_NO_CONFLICT;
  return written;
}

HRESULT CDeviceModel_PlugIn::SetOptions(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                        const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                        DWORD* result) {
  // Resolving conflicts is accepted for a single pair only. A call sets the first pair, and the
  // written count tells the caller whether it went in.
  if (resolveConflicts && pairCount != 1) return E_FAIL;
  if (!pairs || pairCount == 0) return E_FAIL;
  const HRESULT outcome = SetOptionInDevmode(devmode, size, &pairs[0], result);
  // Only a pair that went in counts as written.
  if (SUCCEEDED(outcome) && written) *written = 1;
  return outcome;
}

// Success takes two things: the settings owner reports the save as done, and no store has recorded
// a new problem meanwhile. The second test catches a value that could not be written although the
// save as a whole returned true.
HRESULT CDeviceModel_PlugIn::SaveSettings(HANDLE printer, int storeKind) {
  // Sums the problem counts of all stores; an index without a store is skipped. It is a lambda
  // because the same sum is needed before and after the save.
  auto problems = [this] {
    std::size_t count = 0;
    for (int i = 0; i < CPrinterDriverSettings::kStoreCount; ++i)
      if (const CPreservation* store = settings_->GetStore(i)) count += store->ProblemCount();
    return count;
  };
  const std::size_t before = problems();
  const bool saved = settings_->SaveSettings(printer, storeKind);
  // Comparing with the earlier sum keeps old problems from failing this save: 2 before and 2 after
  // is S_OK, 2 before and 3 after is E_FAIL.
  return saved && problems() == before ? S_OK : E_FAIL;
}

void CDeviceModel_PlugIn::LoadSettings(HANDLE printer, int storeKind) { settings_->LoadSettings(printer, storeKind); }

// Gives the settings owner the new private part; the constructor passed it the first one. The span
// refers to the caller's memory, which must stay valid while it is attached.
void CDeviceModel_PlugIn::SetPrivateDevmode(std::span<BYTE> privatePart) { settings_->AttachPrivatePart(privatePart); }

int CDeviceModel_PlugIn::GetFeatureStoreState(int storeIndex, const std::string& feature) {
  return settings_->GetFeatureState(storeIndex, feature.c_str());
}

// --- texts ---

HRESULT CDeviceModel_PlugIn::FindKeywordValue(const DxdNodeHandle* entry, LPCSTR keyword, const char** value) {
  if (!keyword) return E_FAIL;
  if (!*keyword) return E_INVALIDARG;
  DxdNodeHandle node;
  HRESULT result = description_->FindNode(entry, &node, keyword, 0);
  if (result != S_OK) return result;
  // Required by the call but not used afterwards: the readers treat the value as NUL-terminated
  // text.
  DWORD length = 0;
  result = description_->GetValue(&node, value, &length);
  if (result != S_OK) return result;
  return *value ? S_OK : E_FAIL;
}

bool CDeviceModel_PlugIn::LoadReferencedString(LPCSTR reference, std::u16string& text) {
  std::u16string library;
  UINT id = 0;
  // Parsing must succeed first, since it fills in the library and id that the loader needs. False
  // can therefore mean either a malformed reference or a string that could not be loaded.
  return ParseResourceRef(reference, library, id) && resources_->LoadStringFromDlls(library, id, text);
}

// The 8-bit reader behind most attribute answers. A literal is returned as a pointer to the
// description's own text, uncached; a reference is loaded, converted to UTF-8 and answered from
// the cache. The size includes the NUL, so "A4" gives 3. The type may be null for callers that set
// their own.
HRESULT CDeviceModel_PlugIn::GetTextA(const DxdNodeHandle* entry, LPCSTR keyword, DWORD* type, BYTE** data,
                                      DWORD* size) {
  if (!data || !size) return E_FAIL;
  const char* value = nullptr;
  if (HRESULT result = FindKeywordValue(entry, keyword, &value); result != S_OK) return result;
  if (!std::strstr(value, kStringReference)) {
    if (type) *type = kADT_ASCII;
    *data = AnswerBytes(value);
    *size = static_cast<DWORD>(std::strlen(value)) + 1;
    return S_OK;
  }
  // The reference text itself is the key, so every entry that names the same string shares one
  // load.
  if (FromCache(value, type, data, size)) return S_OK;
  std::u16string wide;
  // A failed load is not remembered, so the next request tries again.
  if (!LoadReferencedString(value, wide)) return E_FAIL;
  const std::string text = WideToUtf8(wide);
  StoreAndAnswer(value, kADT_ASCII, text.c_str(), static_cast<DWORD>(text.size()) + 1, type, data, size);
  return S_OK;
}

// The wide counterpart of GetTextA. It copies the text into the caller's string and does not use
// the cache; methods that must hand out a pointer store the result themselves.
HRESULT CDeviceModel_PlugIn::GetTextW(const DxdNodeHandle* entry, LPCSTR keyword, DWORD* type, std::u16string& text) {
  const char* value = nullptr;
  if (HRESULT result = FindKeywordValue(entry, keyword, &value); result != S_OK) return result;
  if (!std::strstr(value, kStringReference)) {
    text = qv::Utf8ToUtf16(value);
  } else {
    // Loaded into a separate string so that a failure leaves the caller's text as it was. The name
    // readers rely on this when they try a second keyword.
    std::u16string loaded;
    if (!LoadReferencedString(value, loaded)) return E_FAIL;
    text = std::move(loaded);
  }
  if (type) *type = kADT_UNICODE;
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetRootTextA(LPCSTR keyword, BYTE** data, DWORD* size) {
  return GetTextA(nullptr, keyword, nullptr, data, size);
}

HRESULT CDeviceModel_PlugIn::GetEntryTextW(const DxdNodeHandle& entry, LPCSTR keyword, std::u16string& text) {
  return GetTextW(&entry, keyword, nullptr, text);
}

HRESULT CDeviceModel_PlugIn::GetEntryTextA(const DxdNodeHandle& entry, LPCSTR keyword, BYTE** data, DWORD* size) {
  return GetTextA(&entry, keyword, nullptr, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOptionEntryTextW(const DxdNodeHandle& feature, LPCSTR option, LPCSTR keyword,
                                                 std::u16string& text) {
  DxdNodeHandle node;
  const HRESULT found = FindOption(feature, option, &node);
  if (found != S_OK) return found;
  return GetTextW(&node, keyword, nullptr, text);
}

HRESULT CDeviceModel_PlugIn::GetOptionEntryTextA(const DxdNodeHandle& feature, LPCSTR option, LPCSTR keyword,
                                                 BYTE** data, DWORD* size) {
  DxdNodeHandle node;
  const HRESULT found = FindOption(feature, option, &node);
  if (found != S_OK) return found;
  return GetTextA(&node, keyword, nullptr, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOptionTextA(LPCSTR feature, LPCSTR option, LPCSTR keyword, BYTE** data, DWORD* size) {
  DxdNodeHandle entry;
  const HRESULT found = FindFeature(feature, &entry);
  if (found != S_OK) return found;
  return GetOptionEntryTextA(entry, option, keyword, data, size);
}

// Reads a keyword as text and answers one of the two static constants. Just the spellings "FALSE"
// and "False" count as false; any other text gives true. A missing keyword is an error and not
// false.
HRESULT CDeviceModel_PlugIn::GetBoolValue(const DxdNodeHandle* entry, LPCSTR keyword, DWORD* type, BYTE** data,
                                          DWORD* size) {
  if (!type || !data || !size) return E_FAIL;
  BYTE* text = nullptr;
  DWORD length = 0;
  const HRESULT result = GetTextA(entry, keyword, nullptr, &text, &length);
  if (result != S_OK) return result;
  // The constants are DWORDs but the reported size is 1. On a little-endian machine the first byte
  // holds the 0 or 1, so reading one byte is enough.
  const char* value = reinterpret_cast<const char*>(text);
  *type = kADT_BOOL;
  *data = AnswerBytes(Is(value, "FALSE") || Is(value, "False") ? &kFalse : &kTrue);
  *size = 1;
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetBinaryValue(const DxdNodeHandle* entry, LPCSTR keyword, DWORD* type, BYTE** data,
                                            DWORD* size) {
  if (!type || !data || !size) return E_FAIL;
  // The type is passed as null because GetTextA would report ASCII. For a stored "ABC" it gives
  // size 4, and the caller of this method gets 3.
  const HRESULT result = GetTextA(entry, keyword, nullptr, data, size);
  if (result != S_OK) return result;
  *type = kADT_BINARY;
  if (*size > 0) --*size;  // the NUL is not part of the value
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetFeatureNameText(const DxdNodeHandle& feature, DWORD* type, std::u16string& text) {
  // The resource-backed name comes first and the plain "*Name:" is the fallback. The fallback also
  // applies when "*rcNameID:" exists but its string cannot be loaded.
  if (GetEntryTextW(feature, "*rcNameID:", text) != S_OK && GetEntryTextW(feature, "*Name:", text) != S_OK)
    return E_FAIL;
  if (type) *type = kADT_UNICODE;
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetOptionNameText(const DxdNodeHandle& feature, LPCSTR option, DWORD* type,
                                               std::u16string& text) {
  DxdNodeHandle node;
  // The option is looked up once and both keywords are read from the same node, in the same order
  // of preference as for a feature.
  if (FindOption(feature, option, &node) != S_OK) return E_FAIL;
  if (GetTextW(&node, "*rcNameID:", nullptr, text) != S_OK && GetTextW(&node, "*Name:", nullptr, text) != S_OK)
    return E_FAIL;
  if (type) *type = kADT_UNICODE;
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetOptionRegisterNameText(const DxdNodeHandle& feature, LPCSTR option, DWORD* type,
                                                       std::u16string& text) {
  // There is no fallback to "*Name:" here: an option without a register name keeps the failure
  // code, which GetOptionEntryRegisterName turns into the placeholder.
  const HRESULT result = GetOptionEntryTextW(feature, option, "*rcRegisterNameID:", text);
  if (result == S_OK && type) *type = kADT_UNICODE;
  return result;
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontTextW(LPCSTR font, LPCSTR keyword, std::u16string& text) {
  if (!font || !keyword) return E_FAIL;
  DxdNodeHandle node;
  // Device fonts stand at the root beside the features, so no feature entry is involved.
  const HRESULT found = description_->FindNodeByValue(nullptr, &node, kDeviceFontKeyword, font);
  if (found != S_OK) return found;
  return GetTextW(&node, keyword, nullptr, text);
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontNameText(LPCSTR font, DWORD* type, std::u16string& text) {
  // Each attempt finds the font node anew; an unknown font fails both and ends as E_FAIL.
  if (GetDeviceFontTextW(font, "*rcNameID:", text) != S_OK && GetDeviceFontTextW(font, "*Name:", text) != S_OK)
    return E_FAIL;
  if (type) *type = kADT_UNICODE;
  return S_OK;
}

// --- display names and defaults ---

HRESULT CDeviceModel_PlugIn::GetFeatureEntryDisplayName(const DxdNodeHandle& feature, DWORD* type, BYTE** data,
                                                        DWORD* size) {
  if (!type || !data || !size) return E_FAIL;
  // The entry's own value is the feature's name and serves as the first part of the cache key.
  const char* name = description_->GetValueOf(&feature);
  if (!name) return E_FAIL;
  return CachedNameOrUnknown(
      MakeCacheKey(name, nullptr, "DisplayName"),
      [&](std::u16string& text) { return GetFeatureNameText(feature, nullptr, text); }, type, data, size);
}

// Tries three sources in turn: the option's name from the description, the option text itself for
// an integer feature, and the "unknown" placeholder. An option the description doesn't list
// therefore still gets S_OK.
HRESULT CDeviceModel_PlugIn::GetOptionEntryDisplayName(const DxdNodeHandle& feature, LPCSTR option, DWORD* type,
                                                       BYTE** data, DWORD* size) {
  if (!option || !type || !data || !size) return E_FAIL;
  if (!description_->GetValueOf(&feature)) return E_FAIL;
  // Option names have a map per feature, chosen by the entry's index, instead of the general
  // cache. The answers point into the strings of this map, so its entries must not be changed or
  // removed while callers may hold them.
  auto& names = optionDisplayNames_[feature.index];
  auto found = names.find(option);
  if (found == names.end()) {
    std::u16string text;
    // Only a name that was read successfully is added, so a failed option is looked up again the
    // next time.
    if (GetOptionNameText(feature, option, nullptr, text) == S_OK) found = names.emplace(option, std::move(text)).first;
  }
  if (found != names.end()) {
    *type = kADT_UNICODE;
    *data = AnswerBytes(found->second.c_str());
    *size = static_cast<DWORD>((found->second.size() + 1) * sizeof(char16_t));
    return S_OK;
  }
  // A numeric option displays its own value.
  BYTE* inputType = nullptr;
  DWORD inputSize = 0;
  // For a feature whose "*InputType:" is "Integer", an option such as "25" need not have an entry
  // of its own. Its text is widened and pooled, and the size is (2 + 1) * 2 = 6 bytes.
  if (GetTextA(&feature, "*InputType:", nullptr, &inputType, &inputSize) == S_OK &&
      Is(reinterpret_cast<const char*>(inputType), "Integer")) {
    LPCWSTR pooled = InternWideText(option);
    *type = kADT_UNICODE;
    *data = AnswerBytes(pooled);
    *size = static_cast<DWORD>((std::char_traits<char16_t>::length(pooled) + 1) * sizeof(char16_t));
    return S_OK;
  }
  return AnswerUnknown(type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOptionEntryRegisterName(const DxdNodeHandle& feature, LPCSTR option, DWORD* type,
                                                        BYTE** data, DWORD* size) {
  if (!option || !type || !data || !size) return E_FAIL;
  const char* name = description_->GetValueOf(&feature);
  if (!name) return E_FAIL;
  return CachedNameOrUnknown(
      MakeCacheKey(name, option, "*rcRegisterNameID:"),
      [&](std::u16string& text) { return GetOptionRegisterNameText(feature, option, nullptr, text); }, type, data,
      size);
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontDisplayName(LPCSTR font, DWORD* type, BYTE** data, DWORD* size) {
  if (!font || !type || !data || !size) return E_FAIL;
  // Keyed apart from features: a device font may share its name with a feature.
  return CachedNameOrUnknown(
      MakeCacheKey(font, nullptr, "DeviceFontDisplayName"),
      [&](std::u16string& text) { return GetDeviceFontNameText(font, nullptr, text); }, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetEntryDefaultOption(const DxdNodeHandle& feature, DWORD* type, BYTE** data,
                                                   DWORD* size) {
  if (!type || !data || !size) return E_FAIL;
  // An explicit "*DefaultOption:" wins; when it can't be read, the value of the "*Option:" node
  // that the description finds for this feature is used.
  const std::string keyword = MakeKeyword("DefaultOption");
  if (GetTextA(&feature, keyword.c_str(), type, data, size) == S_OK) return S_OK;
  return GetTextA(&feature, kOptionKeyword, type, data, size);
}

// --- paper geometry of "PageSize" ---

HRESULT CDeviceModel_PlugIn::FixedAnswer(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD kind, const BYTE* bytes,
                                         DWORD length, DWORD* type, BYTE** data, DWORD* size) {
  if (!type || !data || !size) return E_FAIL;
  const std::string key = MakeCacheKey(feature, option, attribute);
  if (!FromCache(key, type, data, size)) StoreAndAnswer(key, kind, bytes, length, type, data, size);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetCustomImageableArea(LPCSTR feature, LPCSTR option, DWORD* type, BYTE** data,
                                                    DWORD* size) {
  // The whole sheet counts as imageable: left and top are 0, right is 210000 and bottom is 297000,
  // which is 210 by 297 mm.
  const auto rect = RectBytes(0, 0, kCustomWidth, kCustomHeight);
  return FixedAnswer(feature, option, "ImageableArea", kADT_RECT, rect.data(), rect.size(), type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetCustomPaperDimension(LPCSTR feature, LPCSTR option, DWORD* type, BYTE** data,
                                                     DWORD* size) {
  // A size is two LONGs, width first and height at offset 4, eight bytes in all.
  std::array<BYTE, 8> paper{};
  qv::StoreLE<LONG>(paper.data(), kCustomWidth);
  qv::StoreLE<LONG>(paper.data() + 4, kCustomHeight);
  return FixedAnswer(feature, option, "PaperDimension", kADT_SIZE, paper.data(), paper.size(), type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetHWMargins(LPCSTR feature, LPCSTR option, DWORD* type, BYTE** data, DWORD* size) {
  // The same rectangle for each option; the option only makes the cache key distinct. The next two
  // methods work the same way with a single DWORD.
  const auto rect = RectBytes(0, 0, kCustomWidth, kCustomHeight);
  return FixedAnswer(feature, option, "HWMargins", kADT_RECT, rect.data(), rect.size(), type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetMaxMediaHeight(LPCSTR feature, LPCSTR option, DWORD* type, BYTE** data, DWORD* size) {
  // 1116000 micrometres are 1116 mm.
  const auto value = DwordBytes(kMaxMediaHeight);
  return FixedAnswer(feature, option, "MaxMediaHeight", kADT_DWORD, value.data(), value.size(), type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetMaxMediaWidth(LPCSTR feature, LPCSTR option, DWORD* type, BYTE** data, DWORD* size) {
  // 840000 micrometres are 840 mm.
  const auto value = DwordBytes(kMaxMediaWidth);
  return FixedAnswer(feature, option, "MaxMediaWidth", kADT_DWORD, value.data(), value.size(), type, data, size);
}

// --- bitmaps ---

HRESULT CDeviceModel_PlugIn::ResolveBitmapText(const char* reference, DWORD* type, std::string& answer) {
  const std::string_view text(reference);
  const std::size_t first = text.find('.');
  const std::size_t second = first == std::string_view::npos ? first : text.find('.', first + 1);
  if (second == std::string_view::npos) return E_FAIL;
  const std::string feature(text.substr(0, first));
  const std::string option(text.substr(first + 1, second - first - 1));
  BYTE* name = nullptr;
  DWORD size = 0;
  // The library name comes from the description itself, so a reference to a feature or option that
  // isn't listed there fails.
  if (GetOptionTextA(feature.c_str(), option.c_str(), "*Name:", &name, &size) != S_OK || !name) return E_FAIL;
  answer = std::string(reinterpret_cast<const char*>(name)) + "=" + std::string(text.substr(second + 1));
  if (type) *type = kADT_ASCII;
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::ResolveFeatureBitmap(const DxdNodeHandle& feature, DWORD* type, std::string& answer) {
  BYTE* text = nullptr;
  DWORD size = 0;
  const HRESULT result = GetEntryTextA(feature, "*Bitmap:", &text, &size);
  if (result != S_OK) return result;
  return ResolveBitmapText(reinterpret_cast<const char*>(text), type, answer);
}

// The keyword is a parameter because "*Bitmap:" and "*Icon:" hold the same kind of reference.
HRESULT CDeviceModel_PlugIn::ResolveOptionBitmap(const DxdNodeHandle& feature, LPCSTR option, LPCSTR keyword,
                                                 DWORD* type, std::string& answer) {
  BYTE* text = nullptr;
  DWORD size = 0;
  const HRESULT result = GetOptionEntryTextA(feature, option, keyword, &text, &size);
  if (result != S_OK) return result;
  return ResolveBitmapText(reinterpret_cast<const char*>(text), type, answer);
}

HRESULT CDeviceModel_PlugIn::GetFeatureEntryBitmap(const DxdNodeHandle& feature, DWORD* type, BYTE** data,
                                                   DWORD* size) {
  if (!type || !data || !size) return E_FAIL;
  const char* name = description_->GetValueOf(&feature);
  if (!name) return E_FAIL;
  // The answer is assembled text that exists nowhere in the description, so it must be cached
  // before a pointer to it can be returned. A failure stores nothing and returns its own code.
  const std::string key = MakeCacheKey(name, nullptr, "*Bitmap:");
  if (FromCache(key, type, data, size)) return S_OK;
  std::string answer;
  const HRESULT result = ResolveFeatureBitmap(feature, nullptr, answer);
  if (result != S_OK) return result;
  StoreAndAnswer(key, kADT_ASCII, answer.c_str(), static_cast<DWORD>(answer.size()) + 1, type, data, size);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetOptionEntryBitmap(const DxdNodeHandle& feature, LPCSTR option, LPCSTR keyword,
                                                  DWORD* type, BYTE** data, DWORD* size) {
  if (!option || !keyword || !type || !data || !size) return E_FAIL;
  const char* name = description_->GetValueOf(&feature);
  if (!name) return E_FAIL;
  // The keyword is part of the key, which keeps the bitmap and the icon of one option apart.
  const std::string key = MakeCacheKey(name, option, keyword);
  if (FromCache(key, type, data, size)) return S_OK;
  std::string answer;
  const HRESULT result = ResolveOptionBitmap(feature, option, keyword, nullptr, answer);
  if (result != S_OK) return result;
  StoreAndAnswer(key, kADT_ASCII, answer.c_str(), static_cast<DWORD>(answer.size()) + 1, type, data, size);
  return S_OK;
}

// --- attributes ---

HRESULT CDeviceModel_PlugIn::GetFeatureEntryAttribute(const DxdNodeHandle& feature, LPCSTR attribute, DWORD* type,
                                                      BYTE** data, DWORD* size) {
  if (!attribute || !type || !data || !size) return E_FAIL;
  if (Is(attribute, "DisplayName")) return GetFeatureEntryDisplayName(feature, type, data, size);
  if (Is(attribute, "DefaultOption")) return GetEntryDefaultOption(feature, type, data, size);
  if (Is(attribute, "*Bitmap:")) return GetFeatureEntryBitmap(feature, type, data, size);
  return GetTextA(&feature, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetFeatureAttribute(LPCSTR feature, LPCSTR attribute, DWORD* type, BYTE** data,
                                                 DWORD* size) {
  DxdNodeHandle entry;
  // Search failures become E_FAIL here, whereas errors from reading the attribute keep their own
  // code.
  if (FindFeature(feature, &entry) != S_OK) return E_FAIL;
  return GetFeatureEntryAttribute(entry, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetBaseAttribute(LPCSTR attribute, DWORD* type, BYTE** data, DWORD* size) {
  if (!attribute || !type || !data || !size) return E_FAIL;
  // The plain names "ColorDevice" and "Product" select a typed answer. The same entry asked for by
  // its keyword, such as "*Product:", falls through to the text reader and comes back as ASCII
  // with the NUL counted.
  if (Is(attribute, "ColorDevice")) return GetBoolValue(nullptr, "*ColorDevice:", type, data, size);
  if (Is(attribute, "Product")) return GetBinaryValue(nullptr, "*Product:", type, data, size);
  return GetTextA(nullptr, attribute, type, data, size);
}

// Chooses the answer by feature name first and attribute second. The order matters: the watermark
// list is sent off before anything else, so none of the special attributes below applies to it,
// and "DisplayName" is handled before the paper rules.
HRESULT CDeviceModel_PlugIn::GetOptionEntryAttribute(const DxdNodeHandle& feature, LPCSTR option, LPCSTR attribute,
                                                     DWORD* type, BYTE** data, DWORD* size) {
  if (!option || !attribute || !type || !data || !size) return E_FAIL;
  const char* name = description_->GetValueOf(&feature);
  if (!name) return E_FAIL;
  if (Is(name, "WaterMarkDefaultList"))
    return GetWatermarkOptionAttribute(feature, option, attribute, type, data, size);
  if (Is(attribute, "DisplayName")) return GetOptionEntryDisplayName(feature, option, type, data, size);
  if (Is(name, "PageSize")) {
    // These two answers are fixed and need no option node, so they work even when the description
    // has no "CustomPageSize" entry. Other attributes of the custom size go on to the general
    // lookup at the end.
    if (Is(option, "CustomPageSize")) {
      if (Is(attribute, "ImageableArea")) return GetCustomImageableArea(name, option, type, data, size);
      if (Is(attribute, "PaperDimension")) return GetCustomPaperDimension(name, option, type, data, size);
    } else {
      // The description writes a paper's size as "*PaperDimension:"; the plain attribute name
      // answers that entry.
      if (Is(attribute, "PaperDimension")) {
        DxdNodeHandle node;
        const HRESULT found = FindOption(feature, option, &node);
        if (found != S_OK) return found;
        return GetTextA(&node, "*PaperDimension:", type, data, size);
      }
      if (Is(attribute, "HWMargins")) return GetHWMargins(name, option, type, data, size);
      if (Is(attribute, "MaxMediaHeight")) return GetMaxMediaHeight(name, option, type, data, size);
      if (Is(attribute, "MaxMediaWidth")) return GetMaxMediaWidth(name, option, type, data, size);
    }
  } else {
    // Outside "PageSize", picture references are resolved to library and id. For a paper the same
    // keywords reach the general lookup and give the text as the description has it.
    if (Is(attribute, "*Bitmap:") || Is(attribute, "*Icon:"))
      return GetOptionEntryBitmap(feature, option, attribute, type, data, size);
    if (Is(attribute, "*rcRegisterNameID:")) return GetOptionEntryRegisterName(feature, option, type, data, size);
  }
  // Everything not answered above is read as a literal keyword of the option's node, and here an
  // unknown option is an error with the description's code.
  DxdNodeHandle node;
  const HRESULT found = FindOption(feature, option, &node);
  if (found != S_OK) return found;
  return GetTextA(&node, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetOptionAttribute(LPCSTR feature, LPCSTR option, LPCSTR attribute, DWORD* type,
                                                BYTE** data, DWORD* size) {
  DxdNodeHandle entry;
  if (FindFeature(feature, &entry) != S_OK) return E_FAIL;
  return GetOptionEntryAttribute(entry, option, attribute, type, data, size);
}

// Watermark options answer four of their keywords as wide text and the others as 8-bit text, so
// callers must look at the returned type. "*Bitmap:" is given as its text here, not resolved to a
// library and id.
HRESULT CDeviceModel_PlugIn::GetWatermarkOptionAttribute(const DxdNodeHandle& feature, LPCSTR option, LPCSTR attribute,
                                                         DWORD* type, BYTE** data, DWORD* size) {
  if (!option || !attribute || !type || !data || !size) return E_FAIL;
  DxdNodeHandle node;
  const HRESULT found = FindOption(feature, option, &node);
  if (found != S_OK) return found;
  if (!Is(attribute, "*Name:") && !Is(attribute, "*Text:") && !Is(attribute, "*Bitmap:") &&
      !Is(attribute, "*FontFaceName:"))
    return GetTextA(&node, attribute, type, data, size);
  // GetTextW returns a copy, so the wide text is cached to have something lasting to point at. The
  // attribute in the key separates the four texts of one option.
  const std::string key = MakeCacheKey(description_->GetValueOf(&feature), option, attribute);
  if (FromCache(key, type, data, size)) return S_OK;
  std::u16string text;
  const HRESULT result = GetTextW(&node, attribute, nullptr, text);
  if (result != S_OK) return result;
  StoreWideAndAnswer(key, text, type, data, size);
  return S_OK;
}

// --- keyword blocks ---

HRESULT CDeviceModel_PlugIn::BindKeywordBlock(const DxdNodeHandle* entry, LPCSTR keyword, CDDAttribute* block) {
  // A null keyword and an empty one give different codes, the same distinction FindKeywordValue
  // makes.
  if (!keyword) return E_FAIL;
  if (!*keyword) return E_INVALIDARG;
  if (!block) return E_FAIL;
  DxdNodeHandle node;
  const HRESULT found = description_->FindNode(entry, &node, keyword, 0);
  if (found == S_OK) block->Attach(description_, node);
  return found;
}

HRESULT CDeviceModel_PlugIn::GetRootKeywordBlock(LPCSTR keyword, CDDAttribute* block) {
  return BindKeywordBlock(nullptr, keyword, block);
}

HRESULT CDeviceModel_PlugIn::GetEntryKeywordBlock(const DxdNodeHandle& entry, LPCSTR keyword, CDDAttribute* block) {
  return BindKeywordBlock(&entry, keyword, block);
}

HRESULT CDeviceModel_PlugIn::GetFeatureKeywordBlock(LPCSTR feature, LPCSTR keyword, CDDAttribute* block) {
  DxdNodeHandle entry;
  const HRESULT found = FindFeature(feature, &entry);
  if (found != S_OK) return found;
  return BindKeywordBlock(&entry, keyword, block);
}

HRESULT CDeviceModel_PlugIn::GetOptionEntryKeywordBlock(const DxdNodeHandle& feature, LPCSTR option, LPCSTR keyword,
                                                        CDDAttribute* block) {
  DxdNodeHandle node;
  // The option is found first because the keyword is searched under the option's node, not under
  // the feature's.
  const HRESULT found = FindOption(feature, option, &node);
  if (found != S_OK) return found;
  return BindKeywordBlock(&node, keyword, block);
}

HRESULT CDeviceModel_PlugIn::GetOptionKeywordBlock(LPCSTR feature, LPCSTR option, LPCSTR keyword, CDDAttribute* block) {
  // Both lookups return the description's code unchanged, unlike GetOptionAttribute, which reports
  // an unknown feature as E_FAIL.
  DxdNodeHandle entry;
  const HRESULT found = FindFeature(feature, &entry);
  if (found != S_OK) return found;
  return GetOptionEntryKeywordBlock(entry, option, keyword, block);
}

// --- device fonts ---

HRESULT CDeviceModel_PlugIn::EnumDeviceFonts(LPCSTR** names, DWORD* count) {
  if (!names || !count) return E_INVALIDARG;
  const char* const* values = nullptr;
  // Follows the same rules as EnumFeatures: the description's array is passed on uncopied and any
  // failure becomes E_FAIL.
  if (description_->GetValueArray(nullptr, &values, count, kDeviceFontKeyword, false) != S_OK) return E_FAIL;
  *names = const_cast<LPCSTR*>(values);
  return S_OK;
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontAttribute(LPCSTR font, LPCSTR attribute, DWORD* type, BYTE** data,
                                                    DWORD* size) {
  if (!font || !attribute || !type || !data || !size) return E_FAIL;
  // Answered before the font is looked up, so an unknown font gets S_OK and "unknown" for its
  // display name, while any other attribute of it returns the search's failure code.
  if (Is(attribute, "DisplayName")) return GetDeviceFontDisplayName(font, type, data, size);
  DxdNodeHandle node;
  const HRESULT found = description_->FindNodeByValue(nullptr, &node, kDeviceFontKeyword, font);
  if (found != S_OK) return found;
  return GetTextA(&node, attribute, type, data, size);
}

HRESULT CDeviceModel_PlugIn::GetDeviceFontKeywordBlock(LPCSTR font, LPCSTR keyword, CDDAttribute* block) {
  // Only the font is tested here; BindKeywordBlock checks the keyword and the block, after the
  // font has been found.
  if (!font) return E_FAIL;
  DxdNodeHandle node;
  const HRESULT found = description_->FindNodeByValue(nullptr, &node, kDeviceFontKeyword, font);
  if (found != S_OK) return found;
  return BindKeywordBlock(&node, keyword, block);
}

}  // namespace Qvpf
