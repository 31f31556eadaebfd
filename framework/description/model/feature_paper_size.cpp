/*
 * Decides which paper sizes a printer offers, what each one measures and can print on, and how the
 * chosen one is written to a DEVMODE and recognised again. Two lists of FormRecord carry this: one
 * made from the description's options matched with the spooler's forms, the other from the form
 * database and rebuilt when stale. Questions find a record by option name, selected form or
 * DEVMODE values, while the Unidrv and PScript5 subclasses supply dimensions, form names and
 * areas. Records count thousandths of a millimetre, DEVMODE and custom-size options tenths, hence
 * the factor 100. A separate class holds custom width and length to their limits.
 */
#include "framework/description/model/feature_paper_size.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/description/dxd/dd_attribute.h"
#include "framework/description/model/device_model_mgr_interface.h"
#include "framework/description/model/master_units.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "platform/base/byte_order.h"
#include "platform/kernel/locale_info.h"
#include "platform/user/debug_output.h"

namespace Qvpf {
namespace {

// A null text matches nothing, so keywords can be tested before anything has checked them.
bool Is(LPCSTR a, const char* b) { return a && std::strcmp(a, b) == 0; }

const char* kSpecifySize = "SpecifySize";

// A decimal number of an attribute's text through the manager.
bool OptionNumber(IDeviceModelMgr* manager, const char* feature, const char* option, const char* keyword, DWORD& out) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (manager->GetOptionAttribute(feature, option, keyword, &type, &data, &size) != S_OK || !data || size == 0)
    return false;
  // The answer's byte count bounds the search for a terminator, because the data may fill its
  // buffer without one.
  std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  // Text that does not begin with a number is a failure and leaves the output untouched; text
  // after the digits is ignored.
  if (end == text.c_str()) return false;
  out = static_cast<DWORD>(value);
  return true;
}

// Unlike OptionNumber, an answer of zero bytes counts as success here and gives an empty text.
bool OptionText(IDeviceModelMgr* manager, const char* feature, const char* option, const char* keyword,
                std::string& out) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (manager->GetOptionAttribute(feature, option, keyword, &type, &data, &size) != S_OK || !data) return false;
  out.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  return true;
}

bool ReadLong(const char* text, LONG& out) {
  if (!text) return false;
  char* end = nullptr;
  // strtol sets errno on overflow but does not reset it on success, so an old ERANGE would
  // otherwise reject a good number. The comparison with the 32-bit limits matters where long has
  // 64 bits.
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<LONG>(value);
  return true;
}

// A custom size in the description's unit as thousandths of a millimetre (times 100), worked out
// where it cannot overflow: false for a value whose product does not fit.
bool ScaleCustomSize(LONG value, LONG& out) {
  // A value of 2100 becomes 210000. The largest input that fits is 21474836. The input is a copy,
  // so callers may pass the same variable for both parameters, and on failure that variable keeps
  // its unscaled value.
  const std::int64_t scaled = std::int64_t{value} * 100;
  if (scaled < INT32_MIN || scaled > INT32_MAX) return false;
  out = static_cast<LONG>(scaled);
  return true;
}

// Packs the values as consecutive little-endian 32-bit numbers, the layout in which sizes (8
// bytes) and rectangles (16 bytes) are handed out.
std::vector<BYTE> LongBytes(std::initializer_list<std::int32_t> values) {
  std::vector<BYTE> bytes(values.size() * 4);
  std::size_t at = 0;
  for (std::int32_t v : values) {
    qv::StoreLE<LONG>(bytes.data() + at, v);
    at += 4;
  }
  return bytes;
}

}  // namespace

// --- free helpers ---

bool GetCustomSizeLimits(IDeviceModelMgr* manager, CustomSizeLimits& limits) {
  // All four limits must be present, numeric and small enough to scale. On false some fields may
  // already be filled, so the caller must not use the structure.
  if (!manager) return false;
  const struct {
    const char* feature;
    const char* keyword;
    LONG* out;
  } reads[] = {{"CustomPageLength", "*MaxValue:", &limits.maxLength},
               {"CustomPageLength", "*MinValue:", &limits.minLength},
               {"CustomPageWidth", "*MaxValue:", &limits.maxWidth},
               {"CustomPageWidth", "*MinValue:", &limits.minWidth}};
  for (const auto& read : reads) {
    std::vector<std::string> values;
    LONG value = 0;
    // The first value of the attribute is the one that counts; it is in tenths of a millimetre and
    // is stored times 100, ready to be compared with a record's width and length.
    if (manager->GetFeatureAttributeValues(read.feature, read.keyword, values) != S_OK || values.empty() ||
        !ReadLong(values.front().c_str(), value) || !ScaleCustomSize(value, *read.out))
      return false;
  }
  return true;
}

const char* LocaleDefaultPaperForCountry(bool known, DWORD country) {
  // An unknown country gets A4. The ranges have deliberate gaps: 1 and 54 give Letter, while 55
  // and 593 fall between ranges and give A4.
  if (!known) return "A4";
  const bool letter = (country >= 1 && country <= 2) || (country >= 50 && country <= 54) ||
                      (country >= 56 && country <= 59) || (country >= 500 && country <= 592) ||
                      (country >= 594 && country <= 599);
  return letter ? "Letter" : "A4";
}

// The number pair of a description text as 32-bit values.
static bool ReadNumberPair(const std::string& text, LONG& first, LONG& second) {
  // The outputs change only when both numbers were parsed, so callers keep their defaults on
  // failure.
  long a = 0, b = 0;
  if (!ParseNumberPair(text, &a, &b)) return false;
  first = static_cast<LONG>(a);
  second = static_cast<LONG>(b);
  return true;
}

// Divides the value down to tenths of a millimetre, then converts at 720 tenths of a point to 254
// tenths of a millimetre. With value 210000 and divisor 1000: 2100, then 5952 tenths of a point,
// plus 5 and divided by 10 gives 595. The sign is taken off first, so that negative values round
// in the same way as positive ones.
LONG TenthsMmToPoints(LONG value, LONG divisor, bool rounding) {
  if (divisor == 0) return 0;
  const long long x = static_cast<long long>(value) * 10 / divisor;
  const long long magnitude = x < 0 ? -x : x;
  const long long points = (magnitude * 720 / 254 + (rounding ? 5 : 0)) / 10;
  return static_cast<LONG>(x < 0 ? -points : points);
}

// The opposite conversion, with the result scaled by a tenth of the multiplier. 595 points give
// 20990, rounded to 2099 tenths of a millimetre, and a multiplier of 1000 makes that 209900. A
// trip through whole points therefore does not return exactly to 210000.
LONG PointsToTenthsMm(LONG value, LONG multiplier, bool rounding) {
  const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
  const long long t = (magnitude * 2540 / 72 + (rounding ? 5 : 0)) / 10;
  const long long result = static_cast<long long>(multiplier) * t / 10;
  return static_cast<LONG>(value < 0 ? -result : result);
}

// Width and length come in thousandths of a millimetre and leave in whole points: 210000 by 297000
// gives "595 842 0 0 ShortEdge".
std::string CustomPageSizeText(LONG width, LONG length) {
  return std::to_string(TenthsMmToPoints(width, 1000, true)) + " " + std::to_string(TenthsMmToPoints(length, 1000, true)) +
         " 0 0 ShortEdge";
}

// --- the family's base ---

CFeature_PaperSize_Common::CFeature_PaperSize_Common(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                                     const char* name, const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, TRUE) {}

const char* CFeature_PaperSize_Common::GetLocaleDefaultOption() {
  DWORD country = 0;
  // With LOCALE_RETURN_NUMBER the call writes a binary DWORD instead of text, yet still wants the
  // buffer size in characters, hence the division by sizeof(WCHAR). A return of 0 means failure
  // and leads to A4.
  const int read = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_ICOUNTRY | LOCALE_RETURN_NUMBER,
                                   reinterpret_cast<LPWSTR>(&country), sizeof(country) / sizeof(WCHAR));
  return LocaleDefaultPaperForCountry(read != 0, country);
}

HRESULT CFeature_PaperSize_Common::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  // The default paper follows the user's locale and not the description. The pointer handed out is
  // to a string literal, so it needs no storage, and the size includes the terminator: 3 for "A4",
  // 7 for "Letter".
  if (Is(keyword, "DefaultOption")) {
    if (!type || !data || !size) return E_FAIL;
    const char* option = GetLocaleDefaultOption();
    *type = kADT_ASCII;
    *data = reinterpret_cast<BYTE*>(const_cast<char*>(option));
    *size = static_cast<DWORD>(std::strlen(option) + 1);
    return S_OK;
  }
  return CFeature_PlugIn::GetFeatureAttribute(keyword, type, data, size);
}

// --- "PaperSize" ---

CFeature_PaperSize::CFeature_PaperSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                                       const DxdNodeHandle& entry)
    : CFeature_PaperSize_Common(manager, container, name, entry) {}

// Hands out a pointer to bytes this object owns, one buffer for each key. Answering the same key
// again replaces the buffer, so a caller must be done with the earlier pointer by then.
HRESULT CFeature_PaperSize::Keep(const std::string& key, std::vector<BYTE> bytes, DWORD kind, DWORD* type, BYTE** data,
                                 DWORD* size) {
  if (!type || !data || !size) return E_FAIL;
  std::vector<BYTE>& kept = answers_[key];
  kept = std::move(bytes);
  if (kept.empty()) kept.push_back(0);  // a valid pointer also for an empty answer
  *type = kind;
  *data = kept.data();
  *size = static_cast<DWORD>(kept.size());
  return S_OK;
}

// The records hold the top edge as the larger number, with y counted from the bottom, whereas a
// spooler form's top is the smaller one. A full sheet {0, 0, 210000, 297000} becomes {0, 297000,
// 210000, 0}.
void CFeature_PaperSize::ExchangeTopBottom(std::array<std::int32_t, 4>& rectangle) {
  std::swap(rectangle[1], rectangle[3]);
}

// Returns 0 for an option without the number, which FindSpoolerForm takes as a sign to search by
// name.
DWORD CFeature_PaperSize::GetOptionDmPaperSize(LPCSTR option) {
  DWORD value = 0;
  return OptionNumber(manager_, name_, option, "*dmPaperSize:", value) ? value : 0;
}

// Returns an index into the forms, or count when there is no match. The caller must compare the
// result with count, since an index taken from the paper number is not checked here.
DWORD CFeature_PaperSize::FindSpoolerForm(LPCSTR option, const std::vector<SpoolerForm>& forms, DWORD count) {
  // Paper numbers start at 1 and indexes at 0: number 9 means index 8, which
  // EnsureDescriptionForms turns back into FormID 9.
  if (const DWORD id = GetOptionDmPaperSize(option)) return id - 1;
  std::u16string name;
  if (!GetOptionFormName(option, name)) return count;
  const DWORD total = static_cast<DWORD>(std::min<std::size_t>(count, forms.size()));
  constexpr DWORD kPredefined = 118;
  // Forms after the first 118 are searched first, so that an added form wins over a predefined one
  // of the same name. Names are compared without regard to ASCII case.
  for (DWORD i = kPredefined; i < total; ++i)
    if (CompareNoCaseAsciiW(forms[i].name, name) == 0) return i;
  for (DWORD i = 0; i < std::min(kPredefined, total); ++i)
    if (CompareNoCaseAsciiW(forms[i].name, name) == 0) return i;
  return count;
}

// Builds the description's list on first use. A failure leaves the list empty, so the next call
// tries again; once filled, it is not rebuilt here, and pointers to its records stay good.
void CFeature_PaperSize::EnsureDescriptionForms() {
  if (!DescriptionFormList.empty()) return;
  LPCSTR* names = nullptr;
  DWORD count = 0;
  if (FAILED(ReadOptionNames(&names, &count)) || (count && !names)) return;
  std::vector<std::string> options(names, names + count);
  CFormDBAccess access(manager_->GetPrinterHandle());
  std::vector<SpoolerForm> forms;
  if (!ReadSpoolerForms(access, forms)) return;
  const DWORD formCount = static_cast<DWORD>(forms.size());
  for (const std::string& option : options) {
    // An option that matches no spooler form and is not SpecifySize gets no record, and so it does
    // not appear in any list built from these records.
    const DWORD index = FindSpoolerForm(option.c_str(), forms, formCount);
    if (index < formCount) {
      FormRecord record;
      record.FormID = static_cast<std::int32_t>(index + 1);
      record.FormName = forms[index].name;
      record.FormType = kFormTypeFixed;
      record.OptionName = option;
      LONG width = 0, length = 0;
      // The description's own dimensions come before those of the spooler's form, which serve when
      // the description gives none.
      if (GetOptionPaperDimension(option.c_str(), width, length) == S_OK) {
        record.Width = width;
        record.Length = length;
      } else {
        record.Width = forms[index].size.cx;
        record.Length = forms[index].size.cy;
      }
      const RECTL& a = forms[index].area;
      // This area is a starting value: ApplyRecordAreaRules works on a copy of the record whenever
      // the area is asked for, and what it cannot compute stays as the spooler gave it.
      record.ImageableArea = {a.left, a.top, a.right, a.bottom};
      ExchangeTopBottom(record.ImageableArea);
      DescriptionFormList.push_back(std::move(record));
    } else if (option == kSpecifySize) {
      // The custom record carries no size or area, because these depend on the settings at the
      // time of the question. Its form name may stay empty, a case that WriteOptionInDevmode
      // handles.
      FormRecord record;
      record.FormID = GetCustomPaperId();
      record.FormType = kFormTypeCustom;
      record.OptionName = kSpecifySize;
      GetOptionFormName(kSpecifySize, record.FormName);
      DescriptionFormList.push_back(std::move(record));
    }
  }
}

bool CFeature_PaperSize::IsDevmodeEmulationOn() { return manager_ && manager_->IsDevmodeEmulationOn(); }

const std::vector<FormRecord>& CFeature_PaperSize::DescriptionForms() {
  EnsureDescriptionForms();
  return DescriptionFormList;
}

// Clearing the list ends the life of every pointer into it, including those from
// FindRecordByOption. Code that goes on to call other methods should work on a copy of the record.
void CFeature_PaperSize::BuildDatabaseForms() {
  databaseFormsStale_ = false;
  DatabaseFormList.clear();
  CForm* forms = CForm::GetInstance(manager_);
  forms->EnumForms(DatabaseFormList, kEnumCommonForms | kEnumLocalForms, false);
  if (!IsDevmodeEmulationOn()) return;
  // Under DEVMODE emulation the registered forms are merged in by form name. One that is already
  // present lends just its display text; the others are appended as records of their own.
  std::vector<FormRecord> registered;
  forms->EnumForms(registered, kEnumCommonForms, true);
  for (FormRecord& form : registered) {
    bool merged = false;
    for (FormRecord& record : DatabaseFormList)
      if (record.FormName == form.FormName) {
        record.DisplayText = form.DisplayText;
        merged = true;
        break;
      }
    if (!merged) DatabaseFormList.push_back(std::move(form));
  }
}

void CFeature_PaperSize::EnsureDatabaseForms() {
  // An empty list is read again at each look-up, since emptiness and "not yet built" are not told
  // apart.
  if (DatabaseFormList.empty() || databaseFormsStale_) BuildDatabaseForms();
}

// Oversized paper counts as shown unless the option can be read and is exactly "Off".
bool CFeature_PaperSize::IsOversizedPaperHidden() {
  std::string value;
  return manager_->GetCurrentOption("DisplayOversizedPaper", value) == S_OK && value == "Off";
}

// Appends the option names of one form type. The pointers go into the strings of the list passed
// in, so that list must not change until the names have been copied. The registered argument
// counts only when withinLimits is set.
void CFeature_PaperSize::AddRecordsOfType(const std::vector<FormRecord>& list, std::int32_t type, bool withinLimits,
                                          bool registered, std::vector<LPCSTR>& out) {
  if (!withinLimits) {
    for (const FormRecord& record : list)
      if (record.FormType == type) out.push_back(record.OptionName.c_str());
    return;
  }
  CustomSizeLimits limits;
  // Without readable limits no size can be shown to fit, so nothing is added.
  if (!GetCustomSizeLimits(manager_, limits)) return;
  std::vector<FormRecord> registeredForms;
  // With emulation off this set stays empty, so every record counts as unregistered: asking for
  // registered ones then gives nothing, and asking for the others gives all that fit.
  if (IsDevmodeEmulationOn()) CForm::GetInstance(manager_)->EnumForms(registeredForms, kEnumCommonForms, true);
  for (const FormRecord& record : list) {
    if (record.FormType != type) continue;
    bool isRegistered = false;
    for (const FormRecord& form : registeredForms)
      if (form == record) isRegistered = true;
    if (isRegistered == registered && limits.Contains(record.Width, record.Length))
      out.push_back(record.OptionName.c_str());
  }
}

// Collects names group by group in a fixed order: fixed, common, local, custom, registered. The
// pointers in the result belong to this object and last until the next call.
HRESULT CFeature_PaperSize::GetOptionList(LPCSTR** names, DWORD* count, int flags) {
  if (!names || !count) return E_INVALIDARG;
  // No flags means the default selection.
  if (flags == 0) flags = 0x1F;
  EnsureDescriptionForms();
  // Every list reads the forms afresh (a form added since shows), but a list of description sizes
  // only has no use for them: it leaves the rebuild to the next look-up.
  if (flags & (kListCommon | kListLocal | kListRegistered)) BuildDatabaseForms();
  else databaseFormsStale_ = true;
  std::vector<LPCSTR> list;
  if (flags & kListFixed) {
    // With oversized paper hidden, the fixed sizes are listed minus those named by the device
    // macro; if the macro query fails, no fixed size is listed.
    if (IsOversizedPaperHidden()) {
      std::vector<std::string> cannotOutput;
      if (manager_->QueryDeviceMacro("@CM_PaperSize_Fixed_CannotOutput", name_, cannotOutput)) {
        for (const FormRecord& record : DescriptionFormList)
          if (record.FormType == kFormTypeFixed &&
              std::find(cannotOutput.begin(), cannotOutput.end(), record.OptionName) == cannotOutput.end())
            list.push_back(record.OptionName.c_str());
      }
    } else {
      AddRecordsOfType(DescriptionFormList, kFormTypeFixed, false, false, list);
    }
    // The filter runs while the list holds fixed sizes alone, so it cannot remove a user's form
    // that is added further down.
    if (!(flags & kListNoMacroFilter)) RemoveMacroOptions(name_, list);
  }
  std::string displayUserSize;
  // This setting governs common and registered forms. Local forms are listed without asking for
  // it.
  const bool userSizes = manager_->GetCurrentOption("pfsst_DisplayUserSize", displayUserSize) == S_OK &&
                         displayUserSize == "On";
  if ((flags & kListCommon) && userSizes) AddRecordsOfType(DatabaseFormList, kFormTypeCommon, true, false, list);
  if (flags & kListLocal) AddRecordsOfType(DatabaseFormList, kFormTypeLocal, true, false, list);
  if (flags & kListCustom) AddRecordsOfType(DescriptionFormList, kFormTypeCustom, false, false, list);
  if ((flags & kListRegistered) && IsDevmodeEmulationOn() && userSizes)
    AddRecordsOfType(DatabaseFormList, kFormTypeCommon, true, true, list);
  // The names are copied, so that they outlive the next rebuild of the database list.
  listStore_.assign(list.begin(), list.end());
  // The pointers are taken in a second pass, after the store is complete, because a store that was
  // still growing could move its strings.
  listNames_.clear();
  for (const std::string& name : listStore_) listNames_.push_back(name.c_str());
  *names = listNames_.data();
  *count = static_cast<DWORD>(listNames_.size());
  return S_OK;
}

// The description's options win over a database form with the same option name. The match is
// case-sensitive. The pointer leads into one of the two lists and, for a database form, lasts
// until the next rebuild.
const FormRecord* CFeature_PaperSize::FindRecordByOption(LPCSTR option) {
  if (!option) return nullptr;
  EnsureDescriptionForms();
  for (const FormRecord& record : DescriptionFormList)
    if (record.OptionName == option) return &record;
  EnsureDatabaseForms();
  for (const FormRecord& record : DatabaseFormList)
    if (record.OptionName == option) return &record;
  return nullptr;
}

// The order decides which rule wins: first the paper's own area, then the full sheet if margins
// are switched off, and last the margins given by the user, which replace whatever came before.
// The results of the computing steps are ignored, so a failed one leaves the area as it was.
void CFeature_PaperSize::ApplyRecordAreaRules(FormRecord& record) {
  if (record.FormType == kFormTypeFixed) ComputeFixedRecordArea(record);
  else ComputeCustomRecordArea(record);
  ApplyNoMargins(record);
  ApplySpecifiedMargins(record);
}

HRESULT CFeature_PaperSize::GetOptionAttribute(LPCSTR option, LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  // These keywords are answered from the form record; all others go on to the base class with the
  // arguments unchanged.
  const bool ours = Is(keyword, "DisplayName") || Is(keyword, "DisplayNameBase") || Is(keyword, "PaperDimension") ||
                    Is(keyword, "ImageableArea") || Is(keyword, "FormID") || Is(keyword, "FormType") ||
                    Is(keyword, "FormName");
  if (!ours) return CFeature_PlugIn::GetOptionAttribute(option, keyword, type, data, size);
  const FormRecord* found = FindRecordByOption(option);
  if (!found || !type || !data || !size) return E_FAIL;
  // Worked on as a copy, because the area rules change the record and the list must keep its
  // starting values.
  FormRecord record = *found;
  // The line break keeps option and keyword apart, so that each pair has a buffer of its own and
  // one answer does not overwrite another.
  const std::string key = record.OptionName + '\n' + keyword;
  auto wide = [&](const std::u16string& text) {
    std::vector<BYTE> bytes((text.size() + 1) * 2, 0);
    for (std::size_t i = 0; i < text.size(); ++i) qv::StoreLE<WORD>(bytes.data() + 2 * i, text[i]);
    // The buffer ends with a terminator but the reported size leaves it out: "A4" is kept in 6
    // bytes and reported as 4. The size must therefore be set after Keep, which reports the whole
    // buffer.
    HRESULT hr = Keep(key, std::move(bytes), kADT_UNICODE, type, data, size);
    *size = static_cast<DWORD>(text.size() * 2);
    return hr;
  };
  auto displayNameBase = [&]() -> HRESULT {
    // Database forms bring their own display text. The description's options have theirs in the
    // description, and it is fetched as "DisplayName" even when the question was
    // "DisplayNameBase".
    if (record.FormType == kFormTypeCommon || record.FormType == kFormTypeLocal) return wide(record.DisplayText);
    return CFeature_PlugIn::GetOptionAttribute(option, "DisplayName", type, data, size);
  };
  if (Is(keyword, "DisplayName")) {
    // Under emulation, fixed and common forms show the form's name; "DisplayNameBase" still gives
    // the ordinary text.
    if (IsDevmodeEmulationOn() && (record.FormType == kFormTypeFixed || record.FormType == kFormTypeCommon))
      return wide(record.FormName);
    return displayNameBase();
  }
  if (Is(keyword, "DisplayNameBase")) return displayNameBase();
  if (Is(keyword, "FormName")) return wide(record.FormName);
  if (Is(keyword, "FormID")) return Keep(key, LongBytes({record.FormID}), kADT_DWORD, type, data, size);
  if (Is(keyword, "FormType")) return Keep(key, LongBytes({record.FormType}), kADT_INT, type, data, size);
  const bool custom = record.OptionName == kSpecifySize;
  if (Is(keyword, "PaperDimension")) {
    if (custom) {
      // The custom size is read anew for each question and fails as a whole if either the size or
      // its printable area is unavailable.
      if (!HasCustomArea()) return E_FAIL;
      return Keep(key, LongBytes({customWidth_, customLength_}), kADT_SIZE, type, data, size);
    }
    return Keep(key, LongBytes({record.Width, record.Length}), kADT_SIZE, type, data, size);
  }
  // "ImageableArea"
  if (custom) {
    if (!HasCustomArea()) return E_FAIL;
    return Keep(key, LongBytes({customArea_[0], customArea_[1], customArea_[2], customArea_[3]}), kADT_RECT, type, data,
                size);
  }
  ApplyRecordAreaRules(record);
  const auto& a = record.ImageableArea;
  return Keep(key, LongBytes({a[0], a[1], a[2], a[3]}), kADT_RECT, type, data, size);
}

// Returns 0 both for a failed read and for text that is not a number.
LONG CFeature_PaperSize::ReadDmPaperSize(const DEVMODEW* devmode, DWORD size) {
  CDeviceModel* model = container_ ? container_->GetModel(kPublicModelId) : nullptr;
  LPCSTR text = nullptr;
  LONG value = 0;
  if (!model || model->GetOptionFromDevmode(devmode, size, "dmPaperSize", &text) != S_OK || !ReadLong(text, value))
    return 0;
  return value;
}

// Gives tenths of a millimetre. Unlike ReadDmPaperSize, failure is reported separately, because
// RecordMatchesDevmode treats an unreadable size differently from a differing one.
HRESULT CFeature_PaperSize::ReadDmPaperLength(const DEVMODEW* devmode, DWORD size, LONG& out) {
  CDeviceModel* model = container_ ? container_->GetModel(kPublicModelId) : nullptr;
  LPCSTR text = nullptr;
  if (!model || model->GetOptionFromDevmode(devmode, size, "PaperLength", &text) != S_OK || !ReadLong(text, out))
    return E_FAIL;
  return S_OK;
}

HRESULT CFeature_PaperSize::ReadDmPaperWidth(const DEVMODEW* devmode, DWORD size, LONG& out) {
  CDeviceModel* model = container_ ? container_->GetModel(kPublicModelId) : nullptr;
  LPCSTR text = nullptr;
  if (!model || model->GetOptionFromDevmode(devmode, size, "PaperWidth", &text) != S_OK || !ReadLong(text, out))
    return E_FAIL;
  return S_OK;
}

std::u16string CFeature_PaperSize::ReadDmFormName() {
  CDeviceModel* model = container_ ? container_->GetModel(kPublicModelId) : nullptr;
  LPCSTR text = nullptr;
  if (!model || model->GetOptionFromDevmode(nullptr, 0, "dmFormName", &text) != S_OK || !text) return u"";
  // The length is bounded before the conversion, in case the text has no terminator, and the
  // converted name is held to 256 characters.
  std::u16string wide = AnsiToWide(std::string(text, strnlen(text, 256)));
  if (wide.size() > 256) wide.resize(256);
  return wide;
}

void CFeature_PaperSize::ChangeDmFields(DEVMODEW* devmode, DWORD size, DWORD set, DWORD clear) {
  CDeviceModel* model = container_ ? container_->GetModel(kPublicModelId) : nullptr;
  LPCSTR text = nullptr;
  LONG fields = 0;
  if (!model || model->GetOptionFromDevmode(devmode, size, "DMFields", &text) != S_OK || !ReadLong(text, fields))
    return;
  // Clearing comes after setting, so a bit named in both masks ends up clear. With fields 0x10002,
  // setting 0xE gives 0x1000E, and clearing DM_FORMNAME (0x10000) then leaves 0xE. If the present
  // fields cannot be read, nothing is written.
  const DWORD changed = (static_cast<DWORD>(fields) | set) & ~clear;
  // Written as a signed number, because ReadLong accepts just the signed 32-bit range when the
  // fields are read again.
  const std::string value = std::to_string(static_cast<LONG>(changed));
  const PRINT_FEATURE_OPTION pair = {"DMFields", value.c_str()};
  if (devmode) model->SetOptionInDevmode(devmode, size, &pair, nullptr);
  else model->SetOption(&pair, nullptr);
}

// Stores a size as explicit measures under the user-defined paper number 256. Thousandths become
// tenths by whole division: 210000 is written as 2100.
HRESULT CFeature_PaperSize::WriteUserSizeInDevmode(DEVMODEW* devmode, DWORD size, LONG width, LONG length) {
  CDeviceModel* model = container_ ? container_->GetModel(kPublicModelId) : nullptr;
  if (model) {
    const std::string lengthText = std::to_string(length / 100);
    const std::string widthText = std::to_string(width / 100);
    const PRINT_FEATURE_OPTION pairs[] = {
        {"dmPaperSize", "256"}, {"PaperLength", lengthText.c_str()}, {"PaperWidth", widthText.c_str()}};
    for (const auto& pair : pairs) {
      if (devmode) model->SetOptionInDevmode(devmode, size, &pair, nullptr);
      else model->SetOption(&pair, nullptr);
    }
    ChangeDmFields(devmode, size, DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH, 0);
    // The form name bit is cleared, so that a name left from an earlier choice does not compete
    // with the explicit size.
    ChangeDmFields(devmode, size, 0, DM_FORMNAME);
  }
  return S_OK;
}

// The first pair alone decides the form. The form's type then decides the way of storing it:
// through the base class, as a paper number, as an explicit user size, or as the custom size read
// from the settings.
HRESULT CFeature_PaperSize::WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                                 const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                                 DWORD* result) {
  if (!pairs || pairCount == 0) return E_FAIL;
  const FormRecord* found = FindRecordByOption(pairs[0].pszOption);
  if (!found) return E_FAIL;
  const FormRecord record = *found;
  // The selected form, kept for reading the option back; its outcome does not stop the write. An
  // option without a form name clears it: the name of the form chosen before would otherwise name
  // the current option from then on. It is the description's own bookkeeping: without the feature
  // nothing is set (the manager would hand an unknown feature on to the core driver).
  const bool keepsForm = manager_->FindFeature("SelectedFormName") != nullptr;
  const HRESULT named = !keepsForm               ? E_FAIL
                        : record.FormName.empty() ? manager_->SetCurrentOption("SelectedFormName", "")
                                                  : manager_->SetCurrentOptionW("SelectedFormName", record.FormName);
  if (named == S_OK) {
    // The order of the texts must follow the values of the form types, which serve as the index.
    // IsSelectedFormLocal later compares with "Local".
    static const char* const kTypes[] = {"Fixed", "Common", "Local", "Custom"};
    if (record.FormType >= 0 && record.FormType <= 3)
      manager_->SetCurrentOption("SelectedFormType", kTypes[record.FormType]);
  }
  HRESULT hr = E_FAIL;
  switch (record.FormType) {
    case kFormTypeFixed:
      hr = CFeature_PlugIn::WriteOptionInDevmode(devmode, size, resolveConflicts, pairs, pairCount, written, result);
      break;
    case kFormTypeCommon: {
      CDeviceModel* model = container_ ? container_->GetModel(kPublicModelId) : nullptr;
      if (!model) break;
      const std::string id = std::to_string(record.FormID);
      const PRINT_FEATURE_OPTION pair = {"dmPaperSize", id.c_str()};
      hr = devmode ? model->SetOptionInDevmode(devmode, size, &pair, nullptr) : model->SetOption(&pair, nullptr);
      // The paper number alone identifies a common form, so the bits for length, width and name
      // are cleared; otherwise leftovers of an earlier custom size would still count as set.
      if (hr == S_OK) ChangeDmFields(devmode, size, 0, DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME);
      break;
    }
    // A local form is stored by its measures; RecordMatchesDevmode can find it again by comparing
    // width and length.
    case kFormTypeLocal: hr = WriteUserSizeInDevmode(devmode, size, record.Width, record.Length); break;
    case kFormTypeCustom: {
      LPCSTR widthText = nullptr;
      LPCSTR lengthText = nullptr;
      LONG width = 0, length = 0;
      // Width and length must already be in the same DEVMODE when SpecifySize is chosen, as they
      // are read from there and not from the pairs. A missing, non-numeric or overflowing value
      // ends the write with E_FAIL, after the selected form has already been recorded.
      if (manager_->GetOptionFromDevmode(devmode, size, "CustomPageWidth", &widthText) != S_OK ||
          !ReadLong(widthText, width))
        return E_FAIL;
      if (manager_->GetOptionFromDevmode(devmode, size, "CustomPageLength", &lengthText) != S_OK ||
          !ReadLong(lengthText, length))
        return E_FAIL;
      if (!ScaleCustomSize(width, width) || !ScaleCustomSize(length, length)) return E_FAIL;
      hr = WriteCustomSizeInDevmode(devmode, size, width, length, result);
      break;
    }
    default: return E_FAIL;
  }
  // From now on ReadOptionFromDevmode may rely on the recorded form name for the store kinds where
  // it otherwise does not.
  if (hr == S_OK) written_ = true;
  return hr;
}

// The null DEVMODE directs the write to the current settings instead of a caller's structure.
HRESULT CFeature_PaperSize::WriteCurrentOption(LPCSTR option, DWORD* result) {
  const PRINT_FEATURE_OPTION pair = {name_, option};
  DWORD written = 0;
  return WriteOptionInDevmode(nullptr, 0, TRUE, &pair, 1, &written, result);
}

HRESULT CFeature_PaperSize::ReadCurrentOption(LPCSTR* option) { return ReadOptionFromDevmode(nullptr, 0, option); }

std::u16string CFeature_PaperSize::GetSelectedFormName(const DEVMODEW* devmode, DWORD size) {
  LPCSTR text = nullptr;
  if (manager_->GetOptionFromDevmode(devmode, size, "SelectedFormName", &text) != S_OK || !text) return u"";
  return qv::Utf8ToUtf16(text);
}

bool CFeature_PaperSize::IsSelectedFormLocal() {
  std::string type;
  return manager_->GetCurrentOption("SelectedFormType", type) == S_OK && type == "Local";
}

// Looks up the form recorded by WriteOptionInDevmode. The name alone can be ambiguous, since a
// local form may be called the same as one of the description's, so the recorded type decides
// where to look.
const FormRecord* CFeature_PaperSize::FindRecordBySelectedForm(const DEVMODEW* devmode, DWORD size) {
  const std::u16string name = GetSelectedFormName(devmode, size);
  if (name.empty()) return nullptr;
  const bool local = IsSelectedFormLocal();
  EnsureDescriptionForms();
  if (!local)
    for (const FormRecord& record : DescriptionFormList)
      if (record.FormName == name) return &record;
  EnsureDatabaseForms();
  // The comparison works both ways: for a local selection the record must have the user paper
  // number, for any other it must not.
  for (const FormRecord& record : DatabaseFormList)
    if (record.FormName == name && ((record.FormID == GetUserPaperId()) == local)) return &record;
  return nullptr;
}

// Most forms are settled by the paper number. Under the custom number or 256 several forms can
// share one number, so there the measures decide.
bool CFeature_PaperSize::RecordMatchesDevmode(const FormRecord& record, const DEVMODEW* devmode, DWORD size) {
  if (!TestDmFields(devmode, size, DM_PAPERSIZE)) return false;
  const LONG paperSize = ReadDmPaperSize(devmode, size);
  if (paperSize != record.FormID) return false;
  if (paperSize != GetCustomPaperId() && paperSize != 256) return true;
  // The custom form has no fixed measures to compare, so its number is enough. That is why
  // FindRecordForDevmode tries it last.
  if (record.FormType == kFormTypeCustom) return true;
  LONG length = 0, width = 0;
  if (ReadDmPaperLength(devmode, size, length) != S_OK || ReadDmPaperWidth(devmode, size, width) != S_OK) return true;
  // Compared in the DEVMODE's tenths of a millimetre: a record width of 215900 matches a stored
  // 2159, and so does 215950, because the division drops the rest.
  return length == record.Length / 100 && width == record.Width / 100;
}

const FormRecord* CFeature_PaperSize::FindRecordForDevmode(const DEVMODEW* devmode, DWORD size) {
  EnsureDescriptionForms();
  const FormRecord* custom = nullptr;
  for (const FormRecord& record : DescriptionFormList) {
    if (record.FormType == kFormTypeCustom) {
      // The custom record would match any size stored under its number, so it is set aside until
      // the fixed and database forms have been tried. A DEVMODE with the measures of a local form
      // is thus read as that form, not as SpecifySize. The pointer survives the database rebuild,
      // which touches the other list.
      if (!custom) custom = &record;
      continue;
    }
    if (RecordMatchesDevmode(record, devmode, size)) return &record;
  }
  EnsureDatabaseForms();
  for (const FormRecord& record : DatabaseFormList)
    if (RecordMatchesDevmode(record, devmode, size)) return &record;
  if (custom && RecordMatchesDevmode(*custom, devmode, size)) return custom;
  return nullptr;
}

// A separate step, so that the Unidrv class can adjust the plain answer without repeating the
// search through the records.
HRESULT CFeature_PaperSize::ReadOptionFromDevmodeBase(const DEVMODEW* devmode, DWORD size, LPCSTR* option) {
  return CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option);
}

HRESULT CFeature_PaperSize::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) {
  if (!option) return E_FAIL;
  const int storeKind = manager_->GetStoreKind();
  // These store kinds go straight to the plain reading, without consulting the forms.
  if (storeKind == 0 || storeKind == 9) return ReadOptionFromDevmodeBase(devmode, size, option);
  const FormRecord* record = nullptr;
  // The recorded form name is used for the current settings, not for a caller's DEVMODE. For store
  // kinds 3 and 4 it counts only after this object has written an option; until then the paper
  // fields decide.
  if (!devmode && (written_ || (storeKind != 3 && storeKind != 4))) record = FindRecordBySelectedForm(devmode, size);
  if (!record) record = FindRecordForDevmode(devmode, size);
  if (!record) return ReadOptionFromDevmodeBase(devmode, size, option);
  // The name is copied, so that the answer outlasts a rebuild of the lists; it lasts until the
  // next read.
  readOption_ = record->OptionName;
  *option = readOption_.c_str();
  return S_OK;
}

// The two options hold tenths of a millimetre and are scaled to thousandths. The width may already
// be set when the length fails, so a caller must look at the result first.
bool CFeature_PaperSize::ReadCustomSizeFromFeatures(LONG& width, LONG& length) {
  LONG w = 0, l = 0;
  if (manager_->GetCurrentOptionValue("CustomPageWidth", &w) != S_OK) return false;
  if (manager_->GetCurrentOptionValue("CustomPageLength", &l) != S_OK) return false;
  return ScaleCustomSize(w, width) && ScaleCustomSize(l, length);
}

bool CFeature_PaperSize::ReadCustomSizeFromDevmode(LONG& width, LONG& length) {
  LONG l = 0, w = 0, scaledWidth = 0, scaledLength = 0;
  if (ReadDmPaperLength(nullptr, 0, l) != S_OK || ReadDmPaperWidth(nullptr, 0, w) != S_OK) return false;
  if (!ScaleCustomSize(l, scaledLength) || !ScaleCustomSize(w, scaledWidth)) return false;
  // An application's DEVMODE may carry any size: one the description does not allow is not taken.
  CustomSizeLimits limits;
  // When the limits cannot be read the size is taken as it stands. The outputs are set after this
  // check, so a rejected size leaves them alone.
  if (GetCustomSizeLimits(manager_, limits) && !limits.Contains(scaledWidth, scaledLength)) {
    const std::u16string line = u"qv: the DEVMODE's custom size " + qv::Utf8ToUtf16(std::to_string(w)) + u" x " +
                                qv::Utf8ToUtf16(std::to_string(l)) +
                                u" (tenths of a millimetre) is outside the description's limits and is not used";
    OutputDebugStringW(line.c_str());
    return false;
  }
  width = scaledWidth;
  length = scaledLength;
  return true;
}

bool CFeature_PaperSize::LoadCustomSize() {
  LONG width = 0, length = 0;
  // Init mode 0 takes the size from the DEVMODE's paper fields, other modes from the custom-size
  // features. The members change only after a complete read, so a failure keeps the former pair
  // together.
  const bool read = manager_->GetInitMode() != 0 ? ReadCustomSizeFromFeatures(width, length)
                                                 : ReadCustomSizeFromDevmode(width, length);
  if (!read) return false;
  customWidth_ = width;
  customLength_ = length;
  return true;
}

// The order matters: ComputeCustomArea works from the width and length that LoadCustomSize has
// just stored.
bool CFeature_PaperSize::HasCustomArea() { return LoadCustomSize() && ComputeCustomArea(); }

// --- Unidrv ---

CFeature_PaperSize_Uni::CFeature_PaperSize_Uni(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                               const char* name, const DxdNodeHandle& entry)
    : CFeature_PaperSize(manager, container, name, entry) {}

DWORD CFeature_PaperSize_Uni::GetMasterUnits() {
  // Read on first use and then kept; 0 stands for "not read yet".
  if (masterUnits_ == 0) masterUnits_ = ReadMasterUnits(manager_);
  return masterUnits_;
}

HRESULT CFeature_PaperSize_Uni::WriteCustomSizeInDevmode(DEVMODEW* devmode, DWORD size, LONG width, LONG length,
                                                         DWORD*) {
  return WriteUserSizeInDevmode(devmode, size, width, length);
}

HRESULT CFeature_PaperSize_Uni::GetOptionPaperDimension(LPCSTR option, LONG& width, LONG& length) {
  std::string text;
  LONG w = 0, l = 0;
  // The dimensions are a pair in the description's master units. At 1200 units to the inch, a
  // width of 10200 is 8.5 inches or 215900 micrometres, the unit of the records.
  if (!OptionText(manager_, name_, option, "*PageDimensions:", text) || !ReadNumberPair(text, w, l)) return E_FAIL;
  const DWORD units = GetMasterUnits();
  width = static_cast<LONG>(MasterUnitsToMicrometres(static_cast<DWORD>(w), units));
  length = static_cast<LONG>(MasterUnitsToMicrometres(static_cast<DWORD>(l), units));
  return S_OK;
}

bool CFeature_PaperSize_Uni::GetOptionFormName(LPCSTR option, std::u16string& name) {
  // The plug-in model answers "unknown" for an option without a register name; that is no form's
  // name, and taken as one it would match a user's form called so.
  CDeviceModel* model = PlugInModel();
  // The entry itself is not used; finding it proves that the option really has a register name.
  CDDAttribute entry;
  if (!model || model->GetOptionEntryKeywordBlock(entry_, option, "*rcRegisterNameID:", &entry) != S_OK) return false;
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (manager_->GetOptionAttribute(name_, option, "*rcRegisterNameID:", &type, &data, &size) != S_OK || !data)
    return false;
  if (type == kADT_UNICODE) {
    name.clear();
    // The bound on i + 1 keeps an odd byte count from reading past the data, and a zero character
    // ends the name early.
    for (DWORD i = 0; i + 1 < size; i += 2) {
      const WCHAR c = static_cast<WCHAR>(qv::LoadLE<WORD>(data + i));
      if (c == 0) break;
      name.push_back(c);
    }
  } else {
    name = qv::Utf8ToUtf16(std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size)));
  }
  // An empty name is reported as none, so that it cannot match a form.
  return !name.empty();
}

HRESULT CFeature_PaperSize_Uni::ReadOptionFromDevmodeBase(const DEVMODEW* devmode, DWORD size, LPCSTR* option) {
  HRESULT hr = CFeature_PaperSize::ReadOptionFromDevmodeBase(devmode, size, option);
  // Paper number 256 means that the size is given by its measures, whatever option the plain
  // reading came up with, so it is reported as SpecifySize.
  if (hr == S_OK && ReadDmPaperSize(devmode, size) == 256) *option = kSpecifySize;
  return hr;
}

// Tells a missing value from a 0, which ComputeCustomArea needs; GetSpecifySizeValue turns a
// missing one into 0.
bool CFeature_PaperSize_Uni::ReadSpecifySizeValue(const char* keyword, DWORD& micrometres) {
  DWORD value = 0;
  if (!OptionNumber(manager_, name_, kSpecifySize, keyword, value)) return false;
  micrometres = MasterUnitsToMicrometres(value, GetMasterUnits());
  return true;
}

LONG CFeature_PaperSize_Uni::GetSpecifySizeValue(const char* keyword) {
  DWORD value = 0;
  return ReadSpecifySizeValue(keyword, value) ? static_cast<LONG>(value) : 0;
}
LONG CFeature_PaperSize_Uni::GetCustomOriginX() { return GetSpecifySizeValue("*CustPrintableOriginX:"); }
LONG CFeature_PaperSize_Uni::GetCustomOriginY() { return GetSpecifySizeValue("*CustPrintableOriginY:"); }
LONG CFeature_PaperSize_Uni::GetMaxPrintableWidth() { return GetSpecifySizeValue("*MaxPrintableWidth:"); }

// Centres the printable strip when the head cannot cover the page between its side margins. With
// width 210000, ox 5000 and mw 190000, the 200000 between the margins is too wide, so the margin
// becomes (210000 - 190000) / 2 = 10000 and the strip runs from 10000 to 200000. With mw 203200
// the margin stays 5000. For length 297000 and oy 4000 the top edge is 293000 and the bottom 4000.
void CFeature_PaperSize_Uni::CustomAreaOf(LONG width, LONG length, DWORD ox, DWORD oy, DWORD mw,
                                          std::array<std::int32_t, 4>& area) {
  const DWORD w = static_cast<DWORD>(width);
  DWORD margin = ox;
  if (mw < w - 2 * ox) margin = (w - mw) / 2;
  area = {static_cast<std::int32_t>(margin), static_cast<std::int32_t>(length - static_cast<LONG>(oy)),
          static_cast<std::int32_t>(w - margin), static_cast<std::int32_t>(oy)};
}

bool CFeature_PaperSize_Uni::ComputeCustomArea() {
  DWORD ox = 0, oy = 0, mw = 0;
  // All three values are required; if one is missing there is no custom area, and HasCustomArea
  // fails with it.
  if (!ReadSpecifySizeValue("*CustPrintableOriginX:", ox) || !ReadSpecifySizeValue("*CustPrintableOriginY:", oy) ||
      !ReadSpecifySizeValue("*MaxPrintableWidth:", mw))
    return false;
  CustomAreaOf(customWidth_, customLength_, ox, oy, mw, customArea_);
  return true;
}

bool CFeature_PaperSize_Uni::ComputeCustomRecordArea(FormRecord& record) {
  CustomAreaOf(record.Width, record.Length, static_cast<DWORD>(GetCustomOriginX()),
               static_cast<DWORD>(GetCustomOriginY()), static_cast<DWORD>(GetMaxPrintableWidth()),
               record.ImageableArea);
  return true;
}

bool CFeature_PaperSize_Uni::ComputeFixedRecordArea(FormRecord& record) {
  std::string originText, areaText;
  LONG ox = 0, oy = 0, aw = 0, ah = 0;
  // If either text is missing or malformed the record keeps the area it came with.
  if (!OptionText(manager_, name_, record.OptionName.c_str(), "*PrintableOrigin:", originText) ||
      !OptionText(manager_, name_, record.OptionName.c_str(), "*PrintableArea:", areaText) ||
      !ReadNumberPair(originText, ox, oy) || !ReadNumberPair(areaText, aw, ah))
    return false;
  const DWORD units = GetMasterUnits();
  auto um = [&](LONG v) { return static_cast<std::int32_t>(MasterUnitsToMicrometres(static_cast<DWORD>(v), units)); };
  // Origin and extent are turned into edges, with the larger y first. In micrometres, origin
  // (5000, 4000) and extent 200000 by 289000 give {5000, 293000, 205000, 4000}.
  record.ImageableArea = {um(ox), um(oy) + um(ah), um(ox) + um(aw), um(oy)};
  return true;
}

bool CFeature_PaperSize_Uni::ApplyNoMargins(FormRecord& record) {
  std::string margins;
  if (manager_->GetCurrentOption("Margins", margins) != S_OK || margins != "None") return true;
  // The whole sheet, in the records' order of left, top, right, bottom with y counted from the
  // bottom.
  record.ImageableArea = {0, record.Length, record.Width, 0};
  return true;
}

// Chooses whose margins apply: those of the entry set up for this paper size, or else the general
// ones. The result is the start of the option names that ApplySpecifiedMargins reads.
std::string CFeature_PaperSize_Uni::GetMarginsPrefix(const FormRecord& record) {
  std::string on;
  if (manager_->GetCurrentOption("SpecifyMarginsPaperSize", on) == S_OK && on == "On") {
    for (int n = 1; n <= 99; ++n) {
      const std::string entry = "MarginsEntry" + std::to_string(n);
      std::string value;
      // The first entry that cannot be read ends the search, so entries must be numbered from 1
      // without gaps; 99 is merely a ceiling.
      if (manager_->GetCurrentOption(entry + "_PaperSize", value) != S_OK) break;
      if (value == record.OptionName) return entry;
    }
  }
  return "Margins";
}

bool CFeature_PaperSize_Uni::ApplySpecifiedMargins(FormRecord& record) {
  std::string on;
  if (manager_->GetCurrentOption("SpecifyMargins", on) != S_OK || on != "On") return true;
  const std::string prefix = GetMarginsPrefix(record);
  auto read = [&](const char* side) {
    LONG value = 0;
    // A margin that cannot be read counts as 0, so the area reaches the edge on that side.
    return manager_->GetCurrentOptionValue(prefix + side, &value) == S_OK ? value : 0;
  };
  const LONG left = read("_Left"), right = read("_Right"), top = read("_Top"), bottom = read("_Bottom");
  // Margins are in tenths of a millimetre. On a 210000 by 297000 sheet, left 50, right 50, top 30
  // and bottom 40 give {5000, 294000, 205000, 4000}.
  record.ImageableArea = {left * 100, record.Length - top * 100, record.Width - right * 100, bottom * 100};
  return true;
}

// --- PScript5 ---

CFeature_PaperSize_PS::CFeature_PaperSize_PS(IDeviceModelMgr* manager, CDeviceModelContainer* container,
                                             const char* name, const DxdNodeHandle& entry)
    : CFeature_PaperSize(manager, container, name, entry) {}

HRESULT CFeature_PaperSize_PS::WriteCustomSizeInDevmode(DEVMODEW* devmode, DWORD size, LONG width, LONG length,
                                                        DWORD* result) {
  CDeviceModel* core = CoreModel();
  if (!core) return E_FAIL;
  const std::string text = CustomPageSizeText(width, length);
  // The size parameters go in the same call as the option that needs them. They are in points,
  // unlike the tenths of a millimetre that the Unidrv class stores.
  const PRINT_FEATURE_OPTION pairs[] = {{"PageSize", "CustomPageSize"}, {"%CustomPageSize", text.c_str()}};
  DWORD written = 0;
  return core->SetOptions(devmode, size, TRUE, pairs, 2, &written, result);
}

HRESULT CFeature_PaperSize_PS::GetOptionPaperDimension(LPCSTR option, LONG& width, LONG& length) {
  CDeviceModel* core = CoreModel();
  if (!core || !option) return E_FAIL;
  std::string coreOption;
  // The core driver knows the option by its own name, so the name is mapped first. The feature's
  // name falls back to this object's when no core name is given.
  MapToCoreOption(option, coreOption);
  const std::string& feature = GetCoreFeatureName();
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (core->GetOptionAttribute(feature.empty() ? name_ : feature.c_str(), coreOption.c_str(), "PaperDimension", &type,
                               &data, &size) != S_OK ||
      !data || size < 8)
    return E_FAIL;
  width = qv::LoadLE<LONG>(data);
  length = qv::LoadLE<LONG>(data + 4);
  return S_OK;
}

bool CFeature_PaperSize_PS::GetOptionFormName(LPCSTR option, std::u16string& name) {
  CDeviceModel* core = CoreModel();
  if (!core || !option) return false;
  std::string coreOption;
  MapToCoreOption(option, coreOption);
  const std::string& feature = GetCoreFeatureName();
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  // On this core, the option's display name serves as the form name to look for in the spooler's
  // list.
  if (core->GetOptionAttribute(feature.empty() ? name_ : feature.c_str(), coreOption.c_str(), "DisplayName", &type,
                               &data, &size) != S_OK ||
      !data)
    return false;
  name.clear();
  for (DWORD i = 0; i + 1 < size; i += 2) {
    const WCHAR c = static_cast<WCHAR>(qv::LoadLE<WORD>(data + i));
    if (c == 0) break;
    name.push_back(c);
  }
  return !name.empty();
}

// There is no short cut by paper number here, and the forms are searched in plain order, so the
// first form with the name wins.
DWORD CFeature_PaperSize_PS::FindSpoolerForm(LPCSTR option, const std::vector<SpoolerForm>& forms, DWORD count) {
  std::u16string name;
  if (!GetOptionFormName(option, name) || forms.empty()) return count;
  const DWORD total = static_cast<DWORD>(std::min<std::size_t>(count, forms.size()));
  for (DWORD i = 0; i < total; ++i)
    if (CompareNoCaseAsciiW(forms[i].name, name) == 0) return i;
  return count;
}

bool CFeature_PaperSize_PS::ReadHWMargins(std::array<LONG, 4>& margins) {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  // The feature's own answer: the description's value, else the PPD's through the keyword map. Only
  // a rectangle is taken; a description's text is no rectangle.
  if (CFeature_PlugIn::GetOptionAttribute(kSpecifySize, "HWMargins", &type, &data, &size) != S_OK || !data ||
      type != kADT_RECT || size < 16)
    return false;
  // The size test above guarantees the 16 bytes read here.
  for (int i = 0; i < 4; ++i) margins[i] = qv::LoadLE<LONG>(data + 4 * i);
  return true;
}

bool CFeature_PaperSize_PS::ComputeCustomArea() {
  std::array<LONG, 4> h{};
  // Without margins there is no custom area. ComputeCustomRecordArea, by contrast, then leaves the
  // record's area as it is and still succeeds.
  if (!ReadHWMargins(h)) return false;
  customArea_ = {h[0], customLength_ - h[3], customWidth_ - h[0], h[3]};
  return true;
}

bool CFeature_PaperSize_PS::ComputeCustomRecordArea(FormRecord& record) {
  std::array<LONG, 4> h{};
  if (!ReadHWMargins(h)) return true;
  record.ImageableArea = {h[0], record.Length - h[3], record.Width - h[0], h[3]};
  return true;
}

bool CFeature_PaperSize_PS::ComputeFixedRecordArea(FormRecord& record) {
  CDeviceModel* core = CoreModel();
  if (!core) return false;
  std::string coreOption;
  MapToCoreOption(record.OptionName.c_str(), coreOption);
  const std::string& feature = GetCoreFeatureName();
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  // The core's rectangle is taken over edge by edge, without reordering. On failure the record
  // keeps the spooler's area.
  if (core->GetOptionAttribute(feature.empty() ? name_ : feature.c_str(), coreOption.c_str(), "ImageableArea", &type,
                               &data, &size) != S_OK ||
      !data || size < 16)
    return false;
  for (int i = 0; i < 4; ++i) record.ImageableArea[i] = qv::LoadLE<LONG>(data + 4 * i);
  return true;
}

// --- custom-size limits ---

CFeature_CustomSize::CFeature_CustomSize(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* name,
                                         const DxdNodeHandle& entry)
    : CFeature_PlugIn(manager, container, name, entry, FALSE) {}

HRESULT CFeature_CustomSize::LoadLimitsFromDescription() {
  auto fill = [&](const char* keyword, std::string& text) {
    // A limit already known is not read again, so the texts stay the same once filled, and
    // pointers handed out to them stay good.
    if (!text.empty()) return;
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    if (CFeature_PlugIn::GetFeatureAttribute(keyword, &type, &data, &size) == S_OK && data)
      text.assign(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  };
  fill("*MaxValue:", maxText_);
  fill("*MinValue:", minText_);
  // Both limits are needed. One that was found is kept even when the other is missing.
  if (minText_.empty()) return E_FAIL;
  if (maxText_.empty()) return E_FAIL;
  return S_OK;
}

HRESULT CFeature_CustomSize::LoadLimitsFromPpd() {
  CDeviceModel* core = CoreModel();
  if (!core) return E_FAIL;
  std::size_t minAt = 0, maxAt = 0;
  // Each record has three 32-bit numbers, 12 bytes. Width is the first record, with its minimum at
  // 4 and maximum at 8; height is the second, starting at 12, with them at 16 and 20. Five records
  // make the 60 bytes required below.
  if (Is(name_, "CustomPageWidth")) {
    minAt = 4;
    maxAt = 8;
  } else if (Is(name_, "CustomPageLength")) {
    minAt = 16;
    maxAt = 20;
  } else {
    return E_FAIL;
  }
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  // Five records of (order, minimum, maximum): width, height, the two offsets, orientation.
  if (core->GetOptionAttribute("PageSize", "CustomPageSize", "ParamCustomPageSize", &type, &data, &size) != S_OK ||
      !data || size < 60)
    return E_FAIL;
  // Divided by 100 to reach the description's unit: 76200 becomes "762".
  if (minText_.empty()) minText_ = std::to_string(qv::LoadLE<LONG>(data + minAt) / 100);
  if (maxText_.empty()) maxText_ = std::to_string(qv::LoadLE<LONG>(data + maxAt) / 100);
  return S_OK;
}

HRESULT CFeature_CustomSize::LoadLimits() {
  if (container_ && container_->IsGpd()) return LoadLimitsFromDescription();
  std::string version;
  // Versions from 1.2 on state the limits themselves. The small tolerance allows for 1.2 having no
  // exact binary form. "1.2" and "1.3" read the description, "1.1" leaves 0.1 and goes to the PPD,
  // as does text that is no number, which counts as 0.
  if (manager_->GetDeviceAttributeText("*DXDSpecVersion:", version) == S_OK &&
      1.2 - std::strtod(version.c_str(), nullptr) < 0.0005)
    return LoadLimitsFromDescription();
  return LoadLimitsFromPpd();
}

bool CFeature_CustomSize::Limits(LONG& minimum, LONG& maximum) {
  if (LoadLimits() != S_OK) return false;
  // A minimum above the maximum is treated as having no limits, because no value could satisfy it.
  return ReadLong(minText_.c_str(), minimum) && ReadLong(maxText_.c_str(), maximum) && minimum <= maximum;
}

bool CFeature_CustomSize::IsInRange(LPCSTR option) {
  LONG value = 0, minimum = 0, maximum = 0;
  // Text that does not start with a number is out of range, as is a null option.
  if (!ReadLong(option, value)) return false;
  // A description without limits holds the size to what its scaled value can carry.
  if (!Limits(minimum, maximum)) return ScaleCustomSize(value, value);
  return value >= minimum && value <= maximum;
}

HRESULT CFeature_CustomSize::WriteCurrentOption(LPCSTR option, DWORD* result) {
  // Writing refuses a value outside the range, while reading moves it to the nearest limit, as
  // HeldToRange shows.
  if (!IsInRange(option)) return E_INVALIDARG;
  return CFeature_PlugIn::WriteCurrentOption(option, result);
}

HRESULT CFeature_CustomSize::WriteOptionInDevmode(DEVMODEW* devmode, DWORD size, BOOL resolveConflicts,
                                                  const PRINT_FEATURE_OPTION* pairs, DWORD pairCount, DWORD* written,
                                                  DWORD* result) {
  // All pairs are checked before anything is passed on, so one bad value stops the whole write.
  // Pairs for other features are not judged here.
  for (DWORD i = 0; pairs && i < pairCount; ++i)
    if (pairs[i].pszFeature && Is(pairs[i].pszFeature, name_) && !IsInRange(pairs[i].pszOption))
      return E_INVALIDARG;
  return CFeature_PlugIn::WriteOptionInDevmode(devmode, size, resolveConflicts, pairs, pairCount, written, result);
}

// Passes the base class's answer through unless it is a number outside known limits. With limits
// 762 to 2159, a stored 3000 reads as "2159" and 100 as "762". The stored value itself is not
// changed, and the replacement text belongs to this object until the next such read.
HRESULT CFeature_CustomSize::HeldToRange(HRESULT hr, LPCSTR* option) {
  LONG value = 0, minimum = 0, maximum = 0;
  if (hr != S_OK || !option || !*option || !ReadLong(*option, value) || !Limits(minimum, maximum)) return hr;
  if (value >= minimum && value <= maximum) return hr;
  // A damaged DEVMODE's size is read as the nearest size the description allows, and said so.
  heldText_ = std::to_string(value < minimum ? minimum : maximum);
  const std::u16string line = u"qv: the stored " + qv::Utf8ToUtf16(name_) + u" " +
                              qv::Utf8ToUtf16(std::to_string(value)) + u" is outside " +
                              qv::Utf8ToUtf16(minText_) + u".." + qv::Utf8ToUtf16(maxText_) + u"; " +
                              qv::Utf8ToUtf16(heldText_) + u" is used";
  OutputDebugStringW(line.c_str());
  *option = heldText_.c_str();
  return hr;
}

HRESULT CFeature_CustomSize::ReadCurrentOption(LPCSTR* option) {
  return HeldToRange(CFeature_PlugIn::ReadCurrentOption(option), option);
}

HRESULT CFeature_CustomSize::ReadOptionFromDevmode(const DEVMODEW* devmode, DWORD size, LPCSTR* option) {
  return HeldToRange(CFeature_PlugIn::ReadOptionFromDevmode(devmode, size, option), option);
}

HRESULT CFeature_CustomSize::GetFeatureAttribute(LPCSTR keyword, DWORD* type, BYTE** data, DWORD* size) {
  const bool max = Is(keyword, "*MaxValue:");
  // The limits are answered from the loaded texts, so a caller gets them under the same keywords
  // whether they came from the description or the PPD.
  if (!max && !Is(keyword, "*MinValue:")) return CFeature_PlugIn::GetFeatureAttribute(keyword, type, data, size);
  if (!data || !size) return E_FAIL;
  // Loading comes first, because the texts are empty until then; its failure is passed on as the
  // answer.
  if (HRESULT hr = LoadLimits(); hr != S_OK) return hr;
  const std::string& text = max ? maxText_ : minText_;
  *data = reinterpret_cast<BYTE*>(const_cast<char*>(text.c_str()));
  *size = static_cast<DWORD>(text.size());
  return S_OK;
}

}  // namespace Qvpf
