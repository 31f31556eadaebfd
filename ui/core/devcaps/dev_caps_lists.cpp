/*
 * Answers the list queries by loading the model's options into a vector on first use and packing
 * that vector into the caller's buffer. Compute runs LoadList, then fills the buffer if one is
 * given, and reports the entry count; the extent class reports one packed value instead. The
 * ComputeAndStore overrides follow the same path and then, when there is a cache, write the
 * sibling queries from the same list, so that numbers, sizes and names agree in order and count.
 * MaxCount takes its bound from the description without building the list. The fill methods check
 * no buffer size: the caller must provide what GetDataSize gives for the full count.
 */
#include "ui/core/devcaps/dev_caps_lists.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "framework/constraints/cst_handler.h"
#include "framework/constraints/cst_info.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/number_parse.h"
#include "framework/description/support/os_helpers.h"
#include "framework/description/support/printer_identity.h"
#include "framework/settings/devmode/dme_table.h"
#include "framework/settings/devmode/form.h"
#include "platform/base/byte_order.h"
#include "platform/spooler/forms.h"
#include "ui/core/devcaps/dev_caps_cache.h"

namespace Qvpf {

namespace {

constexpr char kPaperSize[] = "PaperSize";
constexpr char kInputBin[] = "InputBin";
constexpr WORD kDmBinFormSource = 15;
constexpr DWORD kDmPaperUser = 256;
// Constraint level at which RemoveHiddenBins takes a bin out of the list; options at other levels
// stay.
constexpr int kHideLevel = 9;
// The emulation table's input-bin map.
constexpr int kDmeInputBinMap = 3;

// Copied with memcpy because the output is a bare byte pointer with no promise of alignment for a
// WORD or LONG.
void StoreWord(BYTE* at, WORD value) { std::memcpy(at, &value, sizeof value); }
void StoreLong(BYTE* at, LONG value) { std::memcpy(at, &value, sizeof value); }

// The text cut to `chars` - 1 characters and zero-filled to `chars`, so an entry never spills into
// the next one.
void StoreName(BYTE* at, const std::u16string& name, std::size_t chars) {
  // With `chars` 24, a name of 30 characters keeps 23 and gains one zero, while a name of 5 is
  // followed by 19 zeros, so no leftover buffer bytes reach the application.
  std::u16string field = name.substr(0, std::min(name.size(), chars - 1));
  field.resize(chars, u'\0');
  std::memcpy(at, field.data(), chars * sizeof(char16_t));
}

// A wide text attribute: UTF-16 bytes up to the first terminator or the end of the data.
std::u16string WideAttribute(const BYTE* data, DWORD size) { return qv::LoadUtf16LE(data, size); }

// An attribute that exists but has no values counts as a failure too; `value` is written on
// success only.
bool FirstValue(CDeviceModelMgr* model, const char* feature, const std::string& option, const char* keyword,
                std::string& value) {
  std::vector<std::string> values;
  if (model->GetOptionAttributeValues(feature, option, keyword, values) != S_OK || values.empty()) return false;
  value = values.front();
  return true;
}

}  // namespace

// ---- papers ----

std::uint64_t CDevCap_PaperCaps::GetDataSize(WORD index, DWORD count) const {
  // The products are 64-bit, so even the largest DWORD count cannot wrap. The 128 bytes of a name
  // are 64 characters of 2 bytes.
  switch (index) {
    case kDcPapers: return std::uint64_t{2} * count;
    case kDcPaperSize: return std::uint64_t{8} * count;
    case kDcPaperNames: return std::uint64_t{128} * count;
    default: return 0;
  }
}

// An upper bound, not the real count. With 40 options and 120 forms it gives 2 * 160 + 1 = 321. If
// the description cannot tell its option count the general ceiling is used, and without a forms
// database the forms count as zero.
std::uint64_t CDevCap_PaperCaps::MaxCount(WORD) const {
  const std::optional<std::uint64_t> options = DescriptionOptionCount(kPaperSize);
  if (!options) return kMaxListEntries;
  std::uint64_t forms = 0;
  if (CForm* database = CForm::GetInstance(model_)) {
    // The forms of the database and the common object's registered ones, as the paper feature lists them.
    std::vector<FormRecord> records;
    database->EnumForms(records, kEnumCommonForms | kEnumLocalForms, false);
    database->EnumForms(records, kEnumCommonForms, true);
    forms = records.size();
  }
  return std::min(2 * (*options + forms) + 1, kMaxListEntries);
}

namespace {

// A size in tenths of a millimetre. The model's sizes come from the description's master units
// (A4: 209994 x 296989 micrometres), so they are taken to the nearest tenth; a half goes down, which
// keeps the whole tenths the forms database gives its own sizes (Executive: 184150, 1841).
LONG NearestTenthOfMillimetre(std::int32_t micrometres) {
  // A4's 209994 becomes 210043 / 100 = 2100 and Executive's 184150 becomes 184199 / 100 = 1841.
  // The sum is made in 64 bits so that a size near the 32-bit limit does not overflow.
  return static_cast<LONG>((static_cast<std::int64_t>(micrometres) + 49) / 100);
}

}  // namespace

// The attribute must be exactly 8 bytes, two little-endian 32-bit values with the width first. On
// failure `width` and `length` keep what they held.
bool CDevCap_PaperCaps::GetPaperDimension(const std::string& option, LONG& width, LONG& length) const {
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (model_->GetOptionAttribute(kPaperSize, option.c_str(), "PaperDimension", &type, &data, &size) != S_OK ||
      !data || size != 8)
    return false;
  width = NearestTenthOfMillimetre(qv::LoadLE<std::int32_t>(data));
  length = NearestTenthOfMillimetre(qv::LoadLE<std::int32_t>(data + 4));
  return true;
}

// A filled list counts as loaded and is not read again, whereas an empty one is asked for anew on
// the next call. An option that AddEntry turns down is skipped without failing the list. AddEntry
// is virtual, which lets the PScript5 class append two entries for one option.
bool CDevCap_PaperCaps::LoadList() {
  if (!entries_.empty()) return true;
  std::vector<std::string> names;
  if (model_->GetOptionNames(kPaperSize, names, 23) != S_OK) return false;
  for (const std::string& name : names) AddEntry(name);
  return true;
}

// The entry is pushed only after all its attributes were read, so a rejected option leaves nothing
// half-filled in the list. FormID supplies the paper number and has to parse as an unsigned
// decimal.
bool CDevCap_PaperCaps::AddEntry(const std::string& option) {
  DevCapsPaperEntry entry;
  std::string formId;
  unsigned number = 0;
  if (!FirstValue(model_, kPaperSize, option, "FormID", formId) || !ParseUnsignedDecimalA(formId.c_str(), &number))
    return false;
  if (!model_->GetOptionDisplayName(kPaperSize, option, entry.displayName)) return false;
  // A name with variants for the sheet's controls: an application sees its plain text.
  entry.displayName = SelectTextVariant("", entry.displayName);
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (model_->GetOptionAttribute(kPaperSize, option.c_str(), "FormName", &type, &data, &size) != S_OK || !data)
    return false;
  entry.formName = WideAttribute(data, size);
  if (!GetPaperDimension(option, entry.width, entry.length)) return false;
  // Cleared because it still points at the form name's bytes, which would otherwise satisfy the
  // null test below if the next call left it alone.
  data = nullptr;
  if (model_->GetOptionAttribute(kPaperSize, option.c_str(), "FormType", &type, &data, &size) != S_OK || !data ||
      size != 4)
    return false;
  // Zero here is what makes CDevCap_PaperCaps_PS::AddEntry look for a second entry.
  entry.formType = qv::LoadLE<std::uint32_t>(data);
  entry.number = number;
  entry.option = option;
  entries_.push_back(std::move(entry));
  return true;
}

// Writes all entries back to back, so `output` must hold GetDataSize for the whole list. An index
// that is neither the numbers nor the names is written as sizes, width before length.
void CDevCap_PaperCaps::FillOutput(WORD index, void* output) const {
  auto* at = static_cast<BYTE*>(output);
  for (const DevCapsPaperEntry& entry : entries_) {
    if (index == kDcPapers) {
      StoreWord(at, static_cast<WORD>(entry.number));
      at += 2;
    } else if (index == kDcPaperNames) {
      // The derived class picks the name: the display name for one, the spooler form name for the
      // other.
      StoreName(at, GetOutputName(entry), kPaperNameChars);
      at += 2 * kPaperNameChars;
    } else {
      StoreLong(at, entry.width);
      StoreLong(at + 4, entry.length);
      at += 8;
    }
  }
}

// A null `output` asks for the count alone, which lets a caller size its buffer before the second
// call.
bool CDevCap_PaperCaps::Compute(WORD index, void* output, DWORD, DWORD* result) {
  if (!LoadList()) return false;
  if (output) FillOutput(index, output);
  *result = static_cast<DWORD>(entries_.size());
  return true;
}

// Writes all three paper queries whichever one was asked, stopping at the first write that fails.
// `count` must be the size of the list, since it sizes the buffers that FillOutput then fills with
// every entry.
bool CDevCap_PaperCaps::StoreAll(DWORD count, int mode) {
  if (count == 0) return false;
  for (WORD index : {kDcPapers, kDcPaperSize, kDcPaperNames}) {
    std::vector<BYTE> buffer(GetDataSize(index, count));
    FillOutput(index, buffer.data());
    if (!WriteLongEntry(index, buffer.data(), count, mode)) return false;
  }
  return true;
}

// The forms are reloaded ahead of Compute so that a list built now sees the current ones; a list
// already loaded is reused. The caller's answer does not depend on the cache: the result of
// StoreAll is not looked at.
bool CDevCap_PaperCaps::ComputeAndStore(WORD index, void* output, DWORD oldValue, DWORD* result, int mode) {
  if (IsOsWin7OrLater())
    if (CForm* forms = CForm::GetInstance(model_)) forms->ReloadAll();
  if (!Compute(index, output, oldValue, result)) return false;
  if (cache_) {
    StoreAll(*result, mode);
    // The time is saved after the lists, per mode: printer forms for 1, user forms for 2.
    // IsChanged checks the printer one.
    if (mode == 1) cache_->SavePrinterFormsTime();
    if (mode == 2) cache_->SaveUserFormsTime();
  }
  return true;
}

bool CDevCap_PaperCaps::ReadLongEntry(WORD index, void* output, DWORD oldValue, DWORD* result, int phase) {
  // A printer connection's forms are the server's: its entries cannot be checked against them.
  if (!cache_ || !cache_->IsLocalPrinter() || cache_->IsFormsTimeSuspect()) return false;
  return CDevCaps::ReadLongEntry(index, output, oldValue, result, phase);
}

// In mode 1 an outdated printer forms time is enough to report a change; otherwise the
// "CapsPapersChanged" feature decides.
bool CDevCap_PaperCaps::IsChanged(WORD, int mode) {
  if (mode == 1 && cache_ && !cache_->IsPrinterFormsTimeValid()) return true;
  return FeatureIsOn("CapsPapersChanged");
}

CDevCap_PaperCaps_PS::CDevCap_PaperCaps_PS(CDeviceModelMgr* model, CDevCapsCache* cache, HANDLE printer)
    : CDevCap_PaperCaps(model, cache) {
  DWORD needed = 0, count = 0;
  // The first call passes no buffer and is expected to fail while reporting the bytes needed.
  // Success or a need of zero means there are no forms to copy. Each early return leaves `forms_`
  // empty, and AddEntry then adds no second entries.
  if (EnumFormsW(printer, 1, nullptr, 0, &needed, &count) || needed == 0) return;
  std::vector<BYTE> buffer(needed);
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) return;
  // Makes sure the reported number of structures fits in the buffer before they are read.
  if (static_cast<std::size_t>(count) * sizeof(FORM_INFO_1W) > buffer.size()) return;
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  // Names are copied because the spooler's pointers lead into `buffer`, which ends with the
  // constructor. The order is kept: AddEntry finds form number n at position n - 1.
  for (DWORD i = 0; i < count; ++i)
    forms_.push_back({forms[i].pName ? std::u16string(forms[i].pName) : std::u16string(), forms[i].Size.cx,
                      forms[i].Size.cy});
}

// The base entry comes first and stays whatever follows, hence the true returns. An option with
// FormID 120, form type 0 and a "*dmPaperSize:" of 9 yields entries 120 and 9, the second with the
// name and size of `forms_[8]`.
bool CDevCap_PaperCaps_PS::AddEntry(const std::string& option) {
  if (!CDevCap_PaperCaps::AddEntry(option)) return false;
  const DevCapsPaperEntry added = entries_.back();
  if (added.formType != 0) return true;
  DWORD type = 0, size = 0;
  BYTE* data = nullptr;
  if (model_->GetOptionAttribute(kPaperSize, option.c_str(), "*dmPaperSize:", &type, &data, &size) != S_OK || !data)
    return true;
  // The length is bounded by `size`, as the attribute's text may come without a terminator.
  const std::string text(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
  unsigned n = 0;
  // No second entry for a number equal to the first, for zero, or for one past the spooler's
  // forms; this also keeps the index below in range.
  if (!ParseUnsignedDecimalA(text.c_str(), &n) || n == added.number || n == 0 || n > forms_.size()) return true;
  const SpoolerForm& form = forms_[n - 1];
  DevCapsPaperEntry second = added;
  second.number = n;
  // Spooler sizes are in thousandths of a millimetre and are cut, not rounded, to tenths: 215900
  // gives 2159.
  second.width = form.width / 100;
  second.length = form.length / 100;
  second.formName = form.name;
  entries_.push_back(std::move(second));
  return true;
}

// Appends the custom size after the options, with the dimensions of the default paper, as it has
// none of its own to read here.
bool CDevCap_PaperCaps_PS::LoadList() {
  if (!entries_.empty()) return true;
  if (!CDevCap_PaperCaps::LoadList()) return false;
  std::vector<std::string> defaults;
  DevCapsPaperEntry custom;
  if (model_->GetFeatureAttributeValues(kPaperSize, "DefaultOption", defaults) != S_OK || defaults.empty() ||
      !GetPaperDimension(defaults.front(), custom.width, custom.length) ||
      !model_->GetOptionDisplayName(kPaperSize, "SpecifySize", custom.displayName)) {
    // The list is emptied because a filled one counts as loaded: the next call would return it as
    // complete without the custom size.
    entries_.clear();
    return false;
  }
  custom.displayName = SelectTextVariant("", custom.displayName);
  custom.number = kDmPaperUser;
  // This class outputs form names, so the custom entry carries its display text there.
  custom.formName = custom.displayName;
  custom.option = "SpecifySize";
  entries_.push_back(std::move(custom));
  return true;
}

// ---- extents ----

bool CDevCap_xxxExtentCaps::LoadList() {
  if (!extents_.empty()) return true;
  std::vector<std::string> names;
  if (model_->GetOptionNames(kPaperSize, names, 1) != S_OK) return false;
  // An option without a valid 8-byte dimension is passed over and has no part in the extents.
  for (const std::string& option : names) {
    DWORD type = 0, size = 0;
    BYTE* data = nullptr;
    if (model_->GetOptionAttribute(kPaperSize, option.c_str(), "PaperDimension", &type, &data, &size) != S_OK ||
        !data || size != 8)
      continue;
    extents_.emplace_back(NearestTenthOfMillimetre(qv::LoadLE<std::int32_t>(data)),
                          NearestTenthOfMillimetre(qv::LoadLE<std::int32_t>(data + 4)));
  }
  return true;
}

// Width and length are maximised separately and may come from different papers: 2970 x 4200 and
// 3300 x 2100 give width 3300 and length 4200. The length goes in the high word and the width in
// the low one. An empty list gives 0.
DWORD CDevCap_xxxExtentCaps::GetMaxExtent() const {
  WORD width = 0, length = 0;
  for (const auto& [w, l] : extents_) {
    if (w > static_cast<LONG>(width)) width = static_cast<WORD>(w);
    if (l > static_cast<LONG>(length)) length = static_cast<WORD>(l);
  }
  return (static_cast<DWORD>(length) << 16) | width;
}

// The same packing with separate minimums. Both start at the largest WORD so that any smaller size
// replaces them.
DWORD CDevCap_xxxExtentCaps::GetMinExtent() const {
  WORD width = 0xFFFF, length = 0xFFFF;
  for (const auto& [w, l] : extents_) {
    if (w < static_cast<LONG>(width)) width = static_cast<WORD>(w);
    if (l < static_cast<LONG>(length)) length = static_cast<WORD>(l);
  }
  return (static_cast<DWORD>(length) << 16) | width;
}

// The answer is the packed value in `*result`; the output buffer is not used.
bool CDevCap_xxxExtentCaps::Compute(WORD index, void*, DWORD, DWORD* result) {
  if (!LoadList()) return false;
  *result = index == kDcMaxExtent ? GetMaxExtent() : GetMinExtent();
  return true;
}

bool CDevCap_xxxExtentCaps::ComputeAndStore(WORD index, void* output, DWORD oldValue, DWORD* result, int mode) {
  if (!Compute(index, output, oldValue, result)) return false;
  // Both extents are stored whichever was asked, the minimum only once the maximum was written.
  // The packed value goes where the list classes pass their count.
  if (cache_ && WriteLongEntry(kDcMaxExtent, output, GetMaxExtent(), mode))
    WriteLongEntry(kDcMinExtent, output, GetMinExtent(), mode);
  return true;
}

// ---- bins ----

std::uint64_t CDevCap_InputBinCaps::GetDataSize(WORD index, DWORD count) const {
  if (index == kDcBins) return std::uint64_t{2} * count;
  if (index == kDcBinNames) return std::uint64_t{2} * kBinNameChars * count;
  return 0;
}

// The order of the list is form source, bins whose number the emulation does not claim, then the
// emulated bins in map order. An empty result is not kept as final: the next call loads again.
bool CDevCap_InputBinCaps::LoadList() {
  if (loaded_ && !bins_.empty()) return true;
  std::vector<std::string> names;
  if (model_->GetOptionNames(kInputBin, names, 0) != S_OK) return false;
  bins_.clear();
  const auto cut = [](std::u16string name) {
    if (name.size() > kBinNameChars - 1) name.resize(kBinNameChars - 1);
    return name;
  };
  std::string method;
  // The form source bin is listed first, and only if the selection method can be read and is not
  // left to the application.
  if (ReadOption("PaperTraySelectionMethod", method) && method != "Application") {
    std::u16string name;
    model_->GetOptionDisplayName("DefaultSource", "FormSource", name);
    bins_.push_back({kDmBinFormSource, cut(name)});
  }
  // The emulation table's input-bin map: {source bin, the number applications see}.
  std::vector<DmeValuePair> map;
  const bool mapRead = ReadBinMap(map);
  struct OptionBin {
    WORD number;
    std::u16string name;
  };
  std::vector<OptionBin> optionBins;
  // Options lacking a "*DdmMap:" number or a display name are left out. They are gathered apart
  // from the final list because the map needs to search all of them.
  for (const std::string& option : names) {
    std::string value;
    std::u16string name;
    if (!FirstValue(model_, kInputBin, option, "*DdmMap:", value) ||
        !model_->GetOptionDisplayName(kInputBin, option, name))
      continue;
    optionBins.push_back({static_cast<WORD>(StringToNumberA(value)), cut(name)});
  }
  if (mapRead) {
    // Take bins 1, 2 and 260 and a map pair from 260 to Windows number 2. Bin 2 is dropped here
    // since the map claims its number, 1 and 260 are kept, and the next loop adds 2 under the name
    // of 260.
    for (const OptionBin& bin : optionBins) {
      const bool emulated = std::any_of(map.begin(), map.end(), [&](const DmeValuePair& pair) {
        return static_cast<WORD>(pair.windowsValue) == bin.number;
      });
      if (!emulated) bins_.push_back({bin.number, bin.name});
    }
    // A pair whose source bin is not among the options adds nothing, and the break limits a pair
    // to one entry even if several options share the number.
    for (const DmeValuePair& pair : map) {
      for (const OptionBin& bin : optionBins) {
        if (bin.number == static_cast<WORD>(pair.value)) {
          bins_.push_back({static_cast<WORD>(pair.windowsValue), bin.name});
          break;
        }
      }
    }
  } else {
    for (const OptionBin& bin : optionBins) bins_.push_back({bin.number, bin.name});
  }
  // Done last, so hidden numbers are compared with the numbers applications see, emulated ones
  // included.
  RemoveHiddenBins();
  loaded_ = true;
  return true;
}

bool CDevCap_InputBinCaps::ReadBinMap(std::vector<DmeValuePair>& map) const {
  map.clear();
  // Keeps a table opened from the ".cfg" file alive while `table` points to it; the model's own
  // table is not owned here.
  std::unique_ptr<CDmeTable> own;
  CDmeTable* table = model_->GetDmeTable();
  if (!table && printer_) {
    const std::u16string cfg = FindDriverFileByExtension(printer_, u".cfg");
    if (!cfg.empty()) {
      own = std::make_unique<CDmeTable>(cfg, 1);
      table = own.get();
    }
  }
  std::string emulation;
  if (!table || !table->IsLoaded() || model_->GetCurrentOption("DevmodeEmulation", emulation) != S_OK ||
      emulation != "On")
    return false;
  WORD count = 0;
  if (table->GetWindowsValues(kDmeInputBinMap, &count, &map) == 1 && count != 0 && !map.empty()) return true;
  // MaxCount ignores the return value and adds `map.size()`, so a failed read has to leave the map
  // empty.
  map.clear();
  return false;
}

// With 6 options and 4 map pairs the bound is 6 + 1 + 4 = 11; the 1 is the form source.
std::uint64_t CDevCap_InputBinCaps::MaxCount(WORD) const {
  const std::optional<std::uint64_t> options = DescriptionOptionCount(kInputBin);
  if (!options) return kMaxListEntries;
  std::vector<DmeValuePair> map;
  ReadBinMap(map);
  return std::min(*options + 1 + map.size(), kMaxListEntries);
}

// Without a constraint handler or option states the list stays as it is. States name options while
// the list holds numbers, so the option's "*DdmMap:" value links the two.
void CDevCap_InputBinCaps::RemoveHiddenBins() {
  std::unique_ptr<CCstHandler> cst(CreateCstHandler(model_->GetDescription(), model_));
  if (!cst) return;
  CCstOptionsInfo info;
  if (!cst->GetOptionsInfo(0, 0, kInputBin, info)) return;
  for (const CstOptionState& state : info.GetEntries()) {
    if (state.level != kHideLevel) continue;
    std::string value;
    if (!FirstValue(model_, kInputBin, state.option, "*DdmMap:", value)) continue;
    const WORD hidden = static_cast<WORD>(StringToNumberA(value));
    // Removes all bins with that number, not just the first.
    std::erase_if(bins_, [&](const DevCapsBinEntry& bin) { return bin.number == hidden; });
  }
}

// Expects room for every bin: 2 bytes each for numbers, 48 for names.
void CDevCap_InputBinCaps::FillOutput(WORD index, void* output) const {
  auto* at = static_cast<BYTE*>(output);
  for (const DevCapsBinEntry& bin : bins_) {
    if (index == kDcBins) {
      StoreWord(at, bin.number);
      at += 2;
    } else {
      StoreName(at, bin.name, kBinNameChars);
      at += 2 * kBinNameChars;
    }
  }
}

bool CDevCap_InputBinCaps::Compute(WORD index, void* output, DWORD, DWORD* result) {
  if (!LoadList()) return false;
  if (output) FillOutput(index, output);
  *result = static_cast<DWORD>(bins_.size());
  return true;
}

// Numbers and names are stored as a pair from one list. The names are written only after the
// numbers succeeded, and a failed write does not alter the caller's answer.
bool CDevCap_InputBinCaps::ComputeAndStore(WORD index, void* output, DWORD oldValue, DWORD* result, int mode) {
  if (!Compute(index, output, oldValue, result)) return false;
  if (cache_) {
    const DWORD count = *result;
    std::vector<BYTE> numbers(GetDataSize(kDcBins, count));
    FillOutput(kDcBins, numbers.data());
    if (WriteLongEntry(kDcBins, numbers.data(), count, mode)) {
      std::vector<BYTE> names(GetDataSize(kDcBinNames, count));
      FillOutput(kDcBinNames, names.data());
      WriteLongEntry(kDcBinNames, names.data(), count, mode);
    }
  }
  return true;
}

// ---- resolutions ----

std::uint64_t CDevCap_EnumResolutions::MaxCount(WORD) const {
  return std::min(DescriptionOptionCount("Resolution").value_or(kMaxListEntries), kMaxListEntries);
}

// Only exact matches of the four known names count, each giving the same value for x and y:
// "DPI600" becomes 600 x 600.
bool CDevCap_EnumResolutions::LoadList() {
  if (!resolutions_.empty()) return true;
  std::vector<std::string> names;
  if (model_->GetOptionNames("Resolution", names, 0) != S_OK) return false;
  static constexpr std::pair<const char*, LONG> kKnown[] = {
      {"DPI600", 600}, {"DPI1200", 1200}, {"DPI300", 300}, {"DPI200", 200}};
  for (const std::string& name : names) {
    // An option of another name has no resolution to give: it is left out, and the count with it.
    for (const auto& [known, dpi] : kKnown) {
      if (name == known) {
        resolutions_.emplace_back(dpi, dpi);
        break;
      }
    }
  }
  return true;
}

void CDevCap_EnumResolutions::FillOutput(void* output) const {
  auto* at = static_cast<BYTE*>(output);
  for (const auto& [x, y] : resolutions_) {
    StoreLong(at, x);
    StoreLong(at + 4, y);
    at += 8;
  }
}

bool CDevCap_EnumResolutions::Compute(WORD, void* output, DWORD, DWORD* result) {
  if (!LoadList()) return false;
  if (output) FillOutput(output);
  *result = static_cast<DWORD>(resolutions_.size());
  return true;
}

// Reads the printer entry under the same "_LONGTIME" name that Refresh writes; the two must change
// together. The callback gives the cache the byte size that belongs to a stored count.
bool CDevCap_EnumResolutions::ReadLongEntry(WORD index, void* output, DWORD, DWORD* result, int phase) {
  if (!UsesShortEntries(phase)) return false;
  DWORD size = 0;
  return cache_->ReadPrinterEntry(
      DevCapsEntryName(index) + u"_LONGTIME", static_cast<BYTE*>(output),
      [&](DWORD count) { return StoredDataSize(index, count); }, size, *result);
}

// Compute runs without a buffer first, to load the list and learn the count that sizes the buffer.
// The mode and the changed-only flag play no part, so with a cache the entry is rewritten on each
// successful call.
bool CDevCap_EnumResolutions::Refresh(WORD index, int, bool) {
  DWORD count = 0;
  if (!Compute(index, nullptr, 0, &count)) return false;
  if (cache_) {
    std::vector<BYTE> buffer(GetDataSize(index, count));
    FillOutput(buffer.data());
    // An empty list is written as a null pointer with size and count 0.
    cache_->WritePrinterEntry(DevCapsEntryName(index) + u"_LONGTIME", buffer.empty() ? nullptr : buffer.data(),
                              static_cast<DWORD>(buffer.size()), count);
  }
  return true;
}

}  // namespace Qvpf
