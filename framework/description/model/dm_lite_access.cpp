/*
 * Finds, reads and changes printer feature options, whichever place holds them. A value is looked
 * for in order among the fixed values of a customized driver, the private part, the printer data,
 * the public DEVMODE and the core driver's helper. CollectCacheFeatures must run first, because it
 * fills the lists that locate private and printer-data features; with empty lists only the other
 * sources answer. Names, keywords and options come from the nodes of the description, and
 * CDeviceModel_public handles the public fields. Writes go straight to the DEVMODE memory given to
 * the constructor.
 */
#include "framework/description/model/dm_lite_access.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/description/model/device_model_public.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/number_parse.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/stores/feature_data_cache.h"
#include "framework/settings/stores/preservation.h"
#include "platform/base/byte_order.h"

namespace Qvpf {
namespace {

constexpr std::uint64_t kMaxDword = 0xFFFFFFFFu;

bool IsOneOf(const std::string& text, std::initializer_list<const char*> names) {
  return std::any_of(names.begin(), names.end(), [&](const char* name) { return text == name; });
}

}  // namespace

// Turns a type text into a byte count: "WORD(8)" gives 16, "STR(16)" gives 32, "DWORD" alone gives
// 4. An unknown type gives 0, and ValueAt then refuses the feature.
DWORD GetDataTypeSize(const std::string& dataType) {
  const std::string text = dataType.substr(0, 63);
  std::uint64_t count = 1;
  std::size_t open = text.find('(');
  if (open != std::string::npos) {
    count = 0;
    // Digits stop at the first other character, and "(" without digits leaves a count of 0.
    // Capping at each step keeps the 64-bit product far from overflow however many digits follow.
    for (std::size_t i = open + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      count = std::min<std::uint64_t>(count * 10 + static_cast<unsigned>(text[i] - '0'), kMaxDword);
  }
  struct Unit {
    const char* prefix;
    unsigned bytes;
  };
  static constexpr Unit kUnits[] = {{"BOOL", 1},  {"BYTE", 1}, {"WORD", 2},  {"DWORD", 4},  {"CHAR", 1},
                                    {"SHORT", 2}, {"LONG", 4}, {"FLOAT", 4}, {"DOUBLE", 8}, {"STR", 2}};
  for (const auto& unit : kUnits)
    if (text.starts_with(unit.prefix)) return static_cast<DWORD>(std::min(count * unit.bytes, kMaxDword));
  return 0;
}

CDMLiteAccess::CDMLiteAccess(HANDLE printer, CDeviceDescription_PlugIn* description, DEVMODEW* publicDevmode,
                             BYTE* privatePart, IPrintCoreHelper* helper)
    : description_(description),
      printer_(printer),
      publicDevmode_(publicDevmode),
      privatePart_(privatePart),
      helper_(helper) {}

CDMLiteAccess::~CDMLiteAccess() = default;

// Fills both lists or neither. CollectCacheFeatures relies on this: after false it appends its own
// entries, which leftovers from a half-read cache would shadow, as Find takes the first match.
bool CDMLiteAccess::ReadCachedFeatures() {
  const DWORD key = description_->GetCacheKey();
  auto readList = [&](const char16_t* name, std::vector<FeatureEntry>& list) {
    std::vector<BYTE> value;
    std::vector<FeatureStoreEntry> entries;
    bool legacy = false;
    // The older cache form keeps no node indices: only the current form names the features. A cache
    // the stores would refuse (a record that names no feature of this description, names one twice
    // or has the wrong element size) is refused here too, so that both lay the data out alike.
    if (!ReadFeatureDataCacheValue(printer_, name, key, value) ||
        !ParseFeatureDataCacheEntries(value.data(), value.size(), entries, &legacy) || legacy ||
        !FeatureDataCacheFitsDescription(description_, entries)) {
      return false;
    }
    for (const FeatureStoreEntry& stored : entries) {
      FeatureEntry entry;
      entry.node = DxdNodeHandle{0, stored.nodeIndex};
      const char* featureName = description_->GetValueOf(&entry.node);
      // One index without a name makes the whole cache unusable; entries already added are cleared
      // at the end of the method.
      if (!featureName || !*featureName) return false;
      entry.name = featureName;
      entry.size = DWORD{stored.count} * stored.elementSize;
      entry.offset = stored.offset;
      list.push_back(std::move(entry));
    }
    return true;
  };
  if (readList(u"FeatureDataCache_Devmode", privateFeatures_) &&
      readList(u"FeatureDataCache_PrinterData_Ex", printerDataFeatures_)) {
    return true;
  }
  privateFeatures_.clear();
  printerDataFeatures_.clear();
  return false;
}

// Builds the private, printer-data and public lists and returns true on each path, also without a
// description, when the lists stay empty. Calling it again starts afresh, and earlier FeatureEntry
// pointers then become invalid.
bool CDMLiteAccess::CollectCacheFeatures() {
  privateFeatures_.clear();
  printerDataFeatures_.clear();
  publicFeatures_.clear();
  if (!description_) return true;
  // The stores' layout caches first: they hold the layout of the private part as the DEVMODE store
  // made it for this description.
  const bool cached = ReadCachedFeatures();
  std::vector<DxdNodeHandle> nodes;
  description_->EnumNodes(nullptr, "*Feature:", nodes);
  for (const DxdNodeHandle& node : nodes) {
    const char* name = description_->GetValueOf(&node);
    std::string kind;
    if (!name || FAILED(KeywordValue(&node, "*OEMDataType:", kind))) continue;
    FeatureEntry entry;
    entry.name = name;
    entry.node = node;
    // KeywordValue leaves its output alone on failure, so a feature without "*DataType:" keeps
    // DWORD and counts as 4 bytes.
    std::string dataType = "DWORD";
    KeywordValue(&node, "*DataType:", dataType);
    entry.size = GetDataTypeSize(dataType);
    KeywordValue(&node, "*DMOrder:", entry.dmOrder);
    // With the caches read, the printer-data list is already filled, and adding to it here would
    // double its features.
    if (!cached && kind == "PRINTERDATA") printerDataFeatures_.push_back(entry);
    else if (kind == "PUBDM") publicFeatures_.push_back(entry);
  }
  if (cached) return true;
  // Without the caches the private part is laid out exactly as the DEVMODE store lays it out: the
  // same features (a feature the store leaves out, such as one mapped to the core driver or of an
  // unknown type, has no bytes there), ordered by "*DMOrder:" text.
  std::vector<FeatureStoreEntry> layout;
  CollectDevmodeStoreLayout(description_, layout);
  for (const FeatureStoreEntry& stored : layout) {
    FeatureEntry entry;
    entry.node = DxdNodeHandle{0, stored.nodeIndex};
    const char* featureName = description_->GetValueOf(&entry.node);
    // A nameless entry can be dropped without shifting the others, as each offset comes from the
    // layout and is not summed up here.
    if (!featureName) continue;
    entry.name = featureName;
    entry.size = DWORD{stored.count} * stored.elementSize;
    entry.offset = stored.offset;
    KeywordValue(&entry.node, "*DMOrder:", entry.dmOrder);
    privateFeatures_.push_back(std::move(entry));
  }
  return true;
}

// The result points into the list and is valid only until the list is refilled. Names are compared
// exactly, and the first match wins.
const CDMLiteAccess::FeatureEntry* CDMLiteAccess::Find(const std::vector<FeatureEntry>& list,
                                                       const std::string& feature) {
  auto it = std::find_if(list.begin(), list.end(), [&](const FeatureEntry& e) { return e.name == feature; });
  return it == list.end() ? nullptr : &*it;
}

// True also guarantees that description_ is set, which GetOptionKeywordValues depends on when it
// dereferences it right afterwards.
bool CDMLiteAccess::FeatureNode(const std::string& feature, DxdNodeHandle* node) {
  return description_ && description_->FindNodeByValue(nullptr, node, "*Feature:", feature.c_str()) == S_OK;
}

// Reads the value of a child node; a null node means the root, as GetRootKeywordValue uses it. The
// output changes only on success, so callers can preset a default.
HRESULT CDMLiteAccess::KeywordValue(const DxdNodeHandle* node, const char* keyword, std::string& value) {
  if (!keyword) return E_FAIL;
  if (!*keyword) return E_INVALIDARG;
  if (!description_) return E_FAIL;
  DxdNodeHandle child;
  if (description_->FindNode(node, &child, keyword, 0) != S_OK) return E_FAIL;
  const char* text = description_->GetValueOf(&child);
  if (!text) return E_FAIL;
  value = text;
  return S_OK;
}

// Finds the bytes of a feature, or returns null if they are not wholly inside the private part.
// The part's first DWORD is taken as its length, and entry offsets count from
// kPrivateFeatureBytesOffset.
BYTE* CDMLiteAccess::ValueAt(const FeatureEntry& entry) {
  if (!privatePart_) return nullptr;
  std::uint64_t limit = qv::LoadLE<DWORD>(privatePart_);
  // A part inside the public DEVMODE also ends where the DEVMODE does.
  if (publicDevmode_) {
    const BYTE* start = reinterpret_cast<const BYTE*>(publicDevmode_);
    const BYTE* end = start + FullDevmodeSize();
    // If the part starts 220 bytes into a DEVMODE of 320 and states a length of 200, the limit
    // becomes 100. A part held in a separate buffer keeps its own length.
    if (privatePart_ >= start && privatePart_ < end)
      limit = std::min<std::uint64_t>(limit, static_cast<std::uint64_t>(end - privatePart_));
  }
  // Summed in 64 bits, so a huge offset or size cannot wrap round to a small end and pass the
  // test.
  const std::uint64_t last = std::uint64_t{kPrivateFeatureBytesOffset} + entry.offset + entry.size;
  if (entry.size == 0 || last > limit) return nullptr;
  return privatePart_ + kPrivateFeatureBytesOffset + entry.offset;
}

const char* CDMLiteAccess::KeywordMapName() const {
  return GetCoreDriverKindFlag() != kCoreDriverKindUnidrv ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
}

bool CDMLiteAccess::CoreFeatureName(const std::string& feature, std::string& coreName) {
  DxdNodeHandle node;
  return FeatureNode(feature, &node) && KeywordValue(&node, KeywordMapName(), coreName) == S_OK;
}

DWORD CDMLiteAccess::FullDevmodeSize() const {
  if (!publicDevmode_) return 0;
  return static_cast<DWORD>(qv::DeclaredDevmodeLength(publicDevmode_));
}

bool CDMLiteAccess::IsFixedFeature(const std::string& feature) {
  return IsCustomizedDriver() && CCustomizeInfo(nullptr, this).IsNotChangeFeature(feature);
}

bool CDMLiteAccess::ReadFixedValue(const std::string& feature, std::string& value) {
  return CCustomizeInfo(nullptr, this).GetDefaultOption(feature, value);
}

// A fixed feature accepts only its fixed option. If the fixed value cannot be read, the change is
// allowed.
bool CDMLiteAccess::IsChangeAllowed(const std::string& feature, const std::string& option) {
  std::string fixed;
  if (!IsFixedFeature(feature) || !ReadFixedValue(feature, fixed)) return true;
  if (feature == "InputBin") {
    // Trays are written by number: compare in the numbering of the tray's "*DdmMap:".
    std::vector<std::string> map;
    // For example, a fixed tray whose map says 257 is compared as "257", the text
    // SetOptionByNumber builds. Without a map the tray name itself is compared.
    if (GetOptionKeywordValues(feature, fixed, "*DdmMap:", map) == S_OK)
      fixed = std::to_string(StringToNumberA(map.front()));
  }
  return fixed == option;
}

HRESULT CDMLiteAccess::GetCurrentOption(const std::string& feature, std::string& option) {
  if (IsFixedFeature(feature)) return ReadFixedValue(feature, option) ? S_OK : E_FAIL;
  // Once the private list holds the feature and there is a private part, this branch gives the
  // final answer; a failure does not go on to the public DEVMODE.
  if (const FeatureEntry* entry = Find(privateFeatures_, feature); entry && privatePart_) {
    const BYTE* at = ValueAt(*entry);
    if (!at) return E_FAIL;
    // Both sides as 32-bit numbers: "*Value: -1" is the stored FF FF FF FF.
    const DWORD value = entry->size == 1   ? at[0]
                        : entry->size == 2 ? qv::LoadLE<WORD>(at)
                        : entry->size == 4 ? qv::LoadLE<DWORD>(at)
                                           : 0;
    std::vector<DxdNodeHandle> options;
    description_->EnumNodes(&entry->node, "*Option:", options);
    for (const DxdNodeHandle& node : options) {
      std::string text;
      // The stored number is translated back to a name through the options: bytes 03 00 match the
      // option with "*Value: 3". Options without "*Value:" are passed over.
      if (KeywordValue(&node, "*Value:", text) == S_OK && static_cast<DWORD>(AsciiToLongA(text.c_str())) == value) {
        const char* name = description_->GetValueOf(&node);
        if (!name) break;
        option = name;
        return S_OK;
      }
    }
    return E_FAIL;
  }
  if (const FeatureEntry* entry = Find(printerDataFeatures_, feature)) {
    std::u16string value;
    if (GetPrinterDataString(printer_, u"DriverSettings", qv::Utf8ToUtf16(feature), &value)) {
      option = WideToUtf8(value);
      return S_OK;
    }
    return KeywordValue(&entry->node, "*DefaultOption:", option) == S_OK ? S_OK : E_FAIL;
  }
  CDeviceModel_public publicModel(publicDevmode_);
  LPCSTR text = nullptr;
  if (publicModel.GetOption(feature.c_str(), &text) == S_OK && text) {
    option = text;
    return S_OK;
  }
  if (!helper_ || !publicDevmode_) return E_FAIL;
  std::string coreName;
  if (!CoreFeatureName(feature, coreName)) return E_FAIL;
  LPCSTR coreOption = nullptr;
  HRESULT hr = qv::GuardCoreCall(
      [&] { return helper_->GetOption(publicDevmode_, FullDevmodeSize(), coreName.c_str(), &coreOption); });
  if (hr != S_OK || !coreOption) return FAILED(hr) ? hr : E_FAIL;
  std::vector<std::string> names;
  if (SUCCEEDED(GetOptionNames(feature, names))) {
    // The helper answers with the core driver's option name. The loop looks for the feature's own
    // option whose keyword map holds that name.
    for (const auto& name : names) {
      std::vector<std::string> mapped;
      if (GetOptionKeywordValues(feature, name, KeywordMapName(), mapped) == S_OK && mapped.front() == coreOption) {
        option = name;
        break;
      }
    }
  }
  return S_OK;
}

// Takes the number from the fixed value or the public DEVMODE. The private and printer-data lists
// are not consulted, so a feature found only there answers E_FAIL.
HRESULT CDMLiteAccess::GetCurrentOptionValue(const std::string& feature, LONG* value) {
  if (!value) return E_FAIL;
  if (IsFixedFeature(feature)) {
    std::string fixed;
    if (!ReadFixedValue(feature, fixed)) return E_FAIL;
    *value = AsciiToLongA(fixed.c_str());
    return S_OK;
  }
  CDeviceModel_public publicModel(publicDevmode_);
  LPCSTR text = nullptr;
  if (publicModel.GetOption(feature.c_str(), &text) != S_OK || !text) return E_FAIL;
  *value = AsciiToLongA(text);
  return S_OK;
}

// Tries the public DEVMODE, then the helper. A refused change returns 1, which is S_FALSE:
// SUCCEEDED accepts it, so callers that need to know must compare with S_OK.
HRESULT CDMLiteAccess::SetCurrentOption(const std::string& feature, const std::string& option) {
  if (!IsChangeAllowed(feature, option)) return 1;
  CDeviceModel_public publicModel(publicDevmode_);
  PRINT_FEATURE_OPTION pair = {feature.c_str(), option.c_str()};
  DWORD result = 0;
  HRESULT hr = publicModel.SetOption(&pair, &result);
  if (SUCCEEDED(hr)) return hr;
  if (!helper_ || !publicDevmode_) return E_FAIL;
  std::string coreName;
  std::vector<std::string> coreOption;
  if (!CoreFeatureName(feature, coreName) ||
      GetOptionKeywordValues(feature, option, KeywordMapName(), coreOption) != S_OK)
    return E_FAIL;
  PRINT_FEATURE_OPTION corePair = {coreName.c_str(), coreOption.front().c_str()};
  DWORD written = 0;
  return qv::GuardCoreCall(
      [&] { return helper_->SetOptions(publicDevmode_, FullDevmodeSize(), FALSE, &corePair, 1, &written, &result); });
}

HRESULT CDMLiteAccess::SetOptionByNumber(const std::string& feature, int value) {
  const std::string text = std::to_string(value);
  // Tested here although SetCurrentOption tests it too: its 1 is not S_OK, so a refused value
  // would otherwise go on to the private bytes below.
  if (!IsChangeAllowed(feature, text)) return 1;
  HRESULT hr = SetCurrentOption(feature, text);
  if (hr == S_OK) return S_OK;
  const FeatureEntry* entry = Find(privateFeatures_, feature);
  if (!entry) return hr;
  BYTE* at = ValueAt(*entry);
  if (!at) return E_FAIL;
  switch (entry->size) {
    case 1: at[0] = static_cast<BYTE>(value); break;
    case 2: qv::StoreLE<WORD>(at, static_cast<WORD>(value)); break;
    case 4: qv::StoreLE<DWORD>(at, static_cast<DWORD>(value)); break;
    default: break;  // other sizes are the device model's to write
  }
  return S_OK;
}

HRESULT CDMLiteAccess::GetOptionNames(const std::string& feature, std::vector<std::string>& names) {
  std::vector<std::string> found;
  DxdNodeHandle node;
  bool haveNode = false;
  // PaperSize is found through its "*GPDKeywordMap:" value, so the feature may have another name
  // in the description. If no feature maps to it, the call fails without trying the public
  // DEVMODE.
  if (feature == "PaperSize") {
    std::vector<DxdNodeHandle> features;
    if (description_) description_->EnumNodes(nullptr, "*Feature:", features);
    for (const DxdNodeHandle& candidate : features) {
      std::string map;
      if (KeywordValue(&candidate, "*GPDKeywordMap:", map) == S_OK && map == "PaperSize") {
        node = candidate;
        haveNode = true;
        break;
      }
    }
    if (!haveNode) return E_FAIL;
  } else {
    for (const auto* list : {&privateFeatures_, &printerDataFeatures_, &publicFeatures_}) {
      if (const FeatureEntry* entry = Find(*list, feature)) {
        node = entry->node;
        haveNode = true;
        break;
      }
    }
    // A feature of the description that no list holds (one the stores leave out, such as a feature
    // kept by the core driver) still has its options in the description.
    if (!haveNode) haveNode = FeatureNode(feature, &node);
  }
  // A node comes from the description by each path above, so description_ is not null here. The
  // caller's list is replaced, even if no option is found.
  if (haveNode) {
    std::vector<std::string> values;
    description_->EnumValues(&node, values, "*Option:", false);
    names = std::move(values);
    return S_OK;
  }
  CDeviceModel_public publicModel(publicDevmode_);
  LPCSTR* list = nullptr;
  DWORD count = 0;
  if (publicModel.EnumOptions(feature.c_str(), &list, &count) != S_OK) return E_FAIL;
  names.assign(list, list + count);
  return S_OK;
}

HRESULT CDMLiteAccess::GetFeatureKeywordValues(const std::string& feature, const std::string& keyword,
                                               std::vector<std::string>& values) {
  if (keyword == "*CustomizeFlag:" && !IsCustomizedDriver()) {
    values.push_back("None");
    return S_OK;
  }
  if (!IsOneOf(keyword,
               {"*DefaultOption:", "*CustomizeFlag:", "*GPDKeywordMap:", "*PPDKeywordMap:", "*CustomizedDefault:"}))
    return E_FAIL;
  DxdNodeHandle node;
  const bool found = FeatureNode(feature, &node);
  std::string value;
  if (found && KeywordValue(&node, keyword.c_str(), value) == S_OK) {
    values.push_back(value);
    return S_OK;
  }
  if (keyword == "*DefaultOption:" && found && KeywordValue(&node, "*Option:", value) == S_OK) {
    values.push_back(value);
    return S_OK;
  }
  // Reached when the flag or the feature itself is absent, which means "None" here and not an
  // error.
  if (keyword == "*CustomizeFlag:") {
    values.push_back("None");
    return S_OK;
  }
  return E_FAIL;
}

// For a customized driver "*CustomizedDefault:" goes before the ordinary default. A failed first
// attempt adds nothing to the list, so the second call does not produce two entries.
HRESULT CDMLiteAccess::GetFeatureAttributeValues(const std::string& feature, const std::string& keyword,
                                                 std::vector<std::string>& values) {
  if (IsCustomizedDriver() && keyword == "*DefaultOption:" &&
      GetFeatureKeywordValues(feature, "*CustomizedDefault:", values) == S_OK)
    return S_OK;
  return GetFeatureKeywordValues(feature, keyword, values);
}

// Success means the list has at least one entry, which callers rely on when they take front() of a
// fresh vector.
HRESULT CDMLiteAccess::GetOptionKeywordValues(const std::string& feature, const std::string& option,
                                              const std::string& keyword, std::vector<std::string>& values) {
  if (!IsOneOf(keyword, {"*GPDKeywordMap:", "*DdmMap:", "*PPDKeywordMap:"})) return E_FAIL;
  DxdNodeHandle featureNode, optionNode;
  std::string value;
  if (!FeatureNode(feature, &featureNode) ||
      description_->FindNodeByValue(&featureNode, &optionNode, "*Option:", option.c_str()) != S_OK ||
      KeywordValue(&optionNode, keyword.c_str(), value) != S_OK)
    return E_FAIL;
  values.push_back(value);
  return S_OK;
}

HRESULT CDMLiteAccess::GetRootKeywordValue(const std::string& keyword, std::string& value) {
  return KeywordValue(nullptr, keyword.c_str(), value);
}

DEVMODEW* CDMLiteAccess::GetPublicDevmode() { return publicDevmode_; }

bool CDMLiteAccess::IsCustomizedDriver() {
  // The flag is set only after IsCustomized has returned. A call from there back into this method
  // would therefore start the decision again.
  if (!customizedKnown_) {
    // Decided from this accessor's description and then kept. An accessor without a description
    // has no root keyword to read: the printer data, written when the printer was set up, tells.
    CDriverCustomizeInfo info(nullptr, printer_, description_ ? this : nullptr);
    customizedDriver_ = info.IsCustomized();
    customizedKnown_ = true;
  }
  return customizedDriver_;
}

}  // namespace Qvpf
