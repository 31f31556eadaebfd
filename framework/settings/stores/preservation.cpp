#include "framework/settings/stores/preservation.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>

#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/number_parse.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/qv_file.h"
#include "framework/description/support/scrambler.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/attribute_cache_singleton.h"
#include "framework/settings/stores/doc_prop_path.h"
#include "framework/settings/stores/feature_data_cache.h"
#include "framework/settings/stores/kept_store_layouts.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "framework/settings/stores/printer_read_scope.h"
#include "platform/base/utf.h"
#include "platform/kernel/profile.h"
#include "platform/spooler/printers.h"
#include "platform/user/debug_output.h"

namespace Qvpf {

namespace {

// A slot offset is 16 bits wide.
constexpr std::uint64_t kMaxSlotOffset = 0xFFFF;

// INI reads take a buffer of as many characters as the file has bytes, up to this bound: no value
// of a doc-property file is longer, and a huge file does not make a huge buffer.
constexpr DWORD kMaxIniReadChars = 1u << 20;

constexpr char16_t kDocPropFileName[] = u"DocPropFileName";
constexpr char kDocPropFileNameA[] = "DocPropFileName";

// An empty name names no file and is kept; any other must be a file of the temporary folder (text
// that is no UTF-8 is none).
bool IsUsableDocPropFileName(const char* text) {
  if (!*text) return true;
  std::u16string path;
  return qv::TryUtf8ToUtf16(text, path) && !CheckedDocPropFilePath(path, "the settings").empty();
}

}  // namespace

HANDLE OpenPrinterByNameWithAllAccess(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 4, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_4W)) return nullptr;
  std::vector<BYTE> buffer(needed);
  if (!GetPrinterW(printer, 4, buffer.data(), needed, &needed)) return nullptr;
  const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
  if (!info->pPrinterName) return nullptr;
  PRINTER_DEFAULTSW defaults = {};
  defaults.DesiredAccess = PRINTER_ALL_ACCESS;
  HANDLE opened = nullptr;
  if (!OpenPrinterW(info->pPrinterName, &opened, &defaults)) return nullptr;
  return opened;
}

CPreservation::CPreservation() = default;

CPreservation::~CPreservation() = default;

void CPreservation::SetPrinter(HANDLE printer) { printer_ = printer; }

void CPreservation::BindDescription(CDeviceDescription_PlugIn* description) {
  if (description_) return;
  description_ = description;
  dataSize_ = 0;
}

bool CollectDevmodeStoreLayout(CDeviceDescription_PlugIn* description, std::vector<FeatureStoreEntry>& entries) {
  class CDevmodeLayout : public CPreservation {
   public:
    bool Collect(CDeviceDescription_PlugIn* description, std::vector<FeatureStoreEntry>& entries) {
      BindDescription(description);
      return CollectEntries(description, "OEMDM_MUST", nullptr, nullptr, entries);
    }
    void SortEntries(std::vector<FeatureStoreEntry>& entries) override { SortEntriesByDmOrder(entries); }
  };
  entries.clear();
  if (!description) return false;
  CDevmodeLayout layout;
  return layout.Collect(description, entries);
}

bool CPreservation::Init(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oemDataType,
                         const char* featureType, const char* featureProperty, bool writeCache) {
  BindDescription(description);
  SetPrinter(printer);
  if (!description_) return false;
  const std::optional<std::u16string> cacheName = GetCacheValueNameEx(oemDataType, featureType, featureProperty);

  if (cacheName) {
    std::vector<FeatureStoreEntry> entries;
    if (ReadCachedLayout(printer, *cacheName, entries)) {
      CreateFeatureValues(entries);
      entries_ = entries;
      for (const FeatureStoreEntry& entry : entries) {
        const DWORD end = entry.offset + DWORD{entry.count} * entry.elementSize;
        dataSize_ = std::max(dataSize_, end);
      }
      return true;
    }
  }

  std::vector<FeatureStoreEntry> entries;
  if (!CollectEntries(description_, oemDataType, featureType, featureProperty, entries)) return false;
  if (writeCache && cacheName) {
    WriteFeatureDataCacheValue(printer, *cacheName, entries.data(), entries.size());
  }
  CreateFeatureValues(entries);
  entries_ = entries;
  WriteKeywordCache(printer, entries);
  return true;
}

bool CPreservation::ReadCachedLayout(HANDLE printer, const std::u16string& cacheName,
                                     std::vector<FeatureStoreEntry>& entries) {
  const DWORD key = description_->GetCacheKey();
  if (!IsFeatureDataCacheId(printer, key)) return false;
  // A printer whose name cannot be read keeps nothing: its layouts could not be told from another's.
  const StoreLayoutKey kept{CPrinterReadScope::PrinterName(printer), cacheName, description_->InstanceId(), key};
  if (!kept.printer.empty() && CKeptStoreLayouts::Instance().Find(kept, entries)) return true;
  std::vector<BYTE> value;
  bool legacy = false;
  // A cache in the older form, with records that do not divide the value, or with entries that do
  // not name this description's features is not used: the layout is built anew.
  if (!GetPrinterDataBytes(printer, u"", cacheName, &value) ||
      !ParseFeatureDataCacheEntries(value.data(), value.size(), entries, &legacy) || legacy ||
      !FeatureDataCacheFitsDescription(description_, entries))
    return false;
  if (!kept.printer.empty()) CKeptStoreLayouts::Instance().Keep(kept, entries);
  return true;
}

void CPreservation::CreateFeatureValues(const std::vector<FeatureStoreEntry>& entries) {
  if (!description_) return;
  for (const FeatureStoreEntry& entry : entries) {
    const DxdNodeHandle handle{0, entry.nodeIndex};
    const char* name = description_->GetValueOf(&handle);
    if (!name || featureValues_.contains(std::string_view(name))) continue;
    std::unique_ptr<CFeatureOnDevmode> value;
    if (entry.type & kFeaturePickOneBit) value = std::make_unique<CFeatureOnDevmode_pickOne>(description_, entry);
    else value = std::make_unique<CFeatureOnDevmode_any>(description_, entry);
    featureValues_.emplace(name, std::move(value));
  }
}

void CPreservation::WriteKeywordCache(HANDLE, const std::vector<FeatureStoreEntry>&) {}

bool CPreservation::LoadPackageFeatures(CDeviceDescription_PlugIn* description,
                                        const std::vector<std::u16string>& names, const BYTE* cache, DWORD size) {
  if (!description || names.empty() || !cache) return false;
  std::vector<FeatureStoreEntry> records;
  bool legacy = false;
  if (!ParseFeatureDataCacheEntries(cache, size, records, &legacy)) return false;
  if (!records.empty()) {
    const FeatureStoreEntry& last = records.back();
    packageDataSize_ = last.offset + DWORD{last.count} * last.elementSize;
  }
  if (records.size() != names.size()) return false;

  ReleasePackageFeatures();
  settingsOfMissingFeatures_.clear();  // each load names what its own package holds
  CDeviceDescription_PlugIn* const own = description_;
  description_ = description;  // the default and order positions come from this description
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string name = UnscrambleSettingValue(WideToUtf8(names[i]));
    DxdNodeHandle node;
    if (name.empty()) continue;
    if (description->FindNodeByValue(nullptr, &node, "*Feature:", name.c_str()) != S_OK) {
      settingsOfMissingFeatures_.insert(name);
      continue;
    }
    // An old record whose element size does not match its type would read past its slot.
    if (FeatureDataTypeElementSize(records[i].type & kFeatureTypeMask) != records[i].elementSize) continue;
    FeatureStoreEntry entry;
    if (!FillEntry(node, records[i], entry)) continue;
    std::unique_ptr<CFeatureOnDevmode> value;
    if (entry.type & kFeaturePickOneBit) value = std::make_unique<CFeatureOnDevmode_pickOne>(description, entry);
    else value = std::make_unique<CFeatureOnDevmode_any>(description, entry);
    packageFeatures_.try_emplace(qv::Utf8ToUtf16(name), std::move(value));
  }
  description_ = own;
  return true;
}

bool CPreservation::SelectFeatures(CDeviceDescription_PlugIn* description, const char* oemDataType,
                                   const char* featureType, const char* featureProperty,
                                   std::vector<DxdNodeHandle>& nodes) {
  nodes.clear();
  if (!description || !oemDataType) return false;
  std::vector<DxdNodeHandle> all;
  if (FAILED(description->EnumNodes(nullptr, "*Feature:", all))) return false;
  const bool temporary = std::strcmp(oemDataType, "TEMPORARY") == 0;
  const char* keywordMap = GetCoreDriverKindFlag() != kCoreDriverKindUnidrv ? "*PPDKeywordMap:" : "*GPDKeywordMap:";
  for (const DxdNodeHandle& node : all) {
    const char* kind = GetAttribute(node, "*OEMDataType:");
    if (!kind || std::strcmp(kind, oemDataType) != 0) continue;
    if (featureType) {
      const char* type = GetAttribute(node, "*Featuretype:");
      if (std::strcmp(type ? type : "DOC_PROPERTY", featureType) != 0) continue;
    }
    if (featureProperty) {
      const char* property = GetAttribute(node, "*FeatureProperty:");
      if (std::strcmp(property ? property : "DEVICE_OPTIONS", featureProperty) != 0) continue;
    }
    // A feature that stands for a core driver's own feature keeps its value in the core driver.
    if (!temporary && GetAttribute(node, keywordMap)) continue;
    nodes.push_back(node);
  }
  return true;
}

bool CPreservation::MakeEntry(const DxdNodeHandle& node, FeatureStoreEntry& entry) {
  entry.nodeIndex = node.index;
  return ReadDataType(node, entry) && ReadInputType(node, entry) && ReadSecurity(node, entry) &&
         ReadDefaultOption(node, entry) && ReadDmOrder(node, entry);
}

bool CPreservation::ReadDataTypeName(const DxdNodeHandle& node, std::string& typeName, unsigned& count) {
  typeName = "DWORD";
  count = 1;
  const char* text = GetAttribute(node, "*DataType:");
  if (!text || !description_) return true;
  std::vector<std::string> items;
  description_->SplitList(text, items);
  typeName = items.empty() ? std::string() : items[0];
  unsigned parsed = 0;
  if (items.size() > 1 && ParseUnsignedDecimalA(items[1].c_str(), &parsed)) count = parsed;
  return true;
}

bool CPreservation::ReadDataType(const DxdNodeHandle& node, FeatureStoreEntry& entry) {
  std::string typeName;
  unsigned count = 1;
  ReadDataTypeName(node, typeName, count);
  const FeatureDataTypeInfo* type = FindFeatureDataType(typeName.c_str());
  // The count field is 16 bits wide: a larger count cannot be laid out.
  if (!type || count > 0xFFFF) return false;
  entry.type = type->code;
  entry.elementSize = type->elementSize;
  entry.count = static_cast<WORD>(count);
  return true;
}

bool CPreservation::ReadInputType(const DxdNodeHandle& node, FeatureStoreEntry& entry) {
  const char* text = GetAttribute(node, "*InputType:");
  if (text && std::strcmp(text, "PickOne") == 0) entry.type |= kFeaturePickOneBit;
  return true;
}

bool CPreservation::ReadSecurity(const DxdNodeHandle& node, FeatureStoreEntry& entry) {
  const char* text = GetAttribute(node, "*Security:");
  if (text && std::strcmp(text, "Encrypt") == 0) entry.type |= kFeatureEncryptBit;
  return true;
}

bool CPreservation::ReadDefaultOption(const DxdNodeHandle& node, FeatureStoreEntry& entry) {
  if (!description_) return false;
  DxdNodeHandle found;
  if (description_->FindNode(&node, &found, "*DefaultOption:", 0) != S_OK &&
      description_->FindNode(&node, &found, "*Option:", 0) != S_OK) {
    return false;
  }
  const DWORD first = description_->GetFirstChildIndex(&node);
  // The position is kept in 8 bits; one that does not fit would name another node.
  if (found.index < first || found.index - first > 0xFF) return false;
  entry.defaultPosition = static_cast<BYTE>(found.index - first);
  return true;
}

bool CPreservation::ReadDmOrder(const DxdNodeHandle& node, FeatureStoreEntry& entry) {
  entry.dmOrderPosition = 0;
  if (!description_) return true;
  DxdNodeHandle found;
  if (description_->FindNode(&node, &found, "*DMOrder:", 0) != S_OK) return true;
  const DWORD first = description_->GetFirstChildIndex(&node);
  // The position is kept in 8 bits; one that does not fit would name another node.
  if (found.index < first || found.index - first > 0xFF) return false;
  entry.dmOrderPosition = static_cast<BYTE>(found.index - first);
  return true;
}

bool CPreservation::CollectEntries(CDeviceDescription_PlugIn* description, const char* oemDataType,
                                   const char* featureType, const char* featureProperty,
                                   std::vector<FeatureStoreEntry>& entries) {
  entries.clear();
  std::vector<DxdNodeHandle> nodes;
  if (!SelectFeatures(description, oemDataType, featureType, featureProperty, nodes)) return false;
  for (const DxdNodeHandle& node : nodes) {
    FeatureStoreEntry entry;
    if (MakeEntry(node, entry)) entries.push_back(entry);
  }
  SortEntries(entries);
  AssignOffsets(dataSize_, entries);
  return true;
}

void CPreservation::SetMedium(int medium) {
  if (medium == kMediumKeep) return;
  if (medium != medium_ || medium == kMediumFavorite) ResetStates();
  medium_ = medium;
}

bool CPreservation::Release() {
  featureValues_.clear();
  entries_.clear();
  const bool held = description_ != nullptr;
  description_ = nullptr;
  ReleasePackageFeatures();
  return held;
}

bool CPreservation::ReleasePackageFeatures() {
  packageFeatures_.clear();
  return true;
}

bool CPreservation::AttachData(BYTE* data, DWORD length) {
  if (!data || length < dataSize_) {
    // The block attached before is the caller's old one: it is not read again.
    data_ = nullptr;
    dataLength_ = 0;
    return false;
  }
  data_ = data;
  dataLength_ = length;
  return true;
}

std::span<BYTE> CPreservation::OwnBlock() const {
  return data_ ? std::span<BYTE>(data_, dataLength_) : std::span<BYTE>();
}

CFeatureOnDevmode* CPreservation::FindFeatureValue(std::string_view feature) const {
  auto it = featureValues_.find(feature);
  return it == featureValues_.end() ? nullptr : it->second.get();
}

HRESULT CPreservation::ApplyText(BYTE* data, CFeatureOnDevmode* value, const char* text) {
  if (!value || !text) return E_FAIL;
  const std::span<BYTE> block = data ? std::span<BYTE>(data, dataSize_) : OwnBlock();
  if (!block.data()) return E_FAIL;
  return value->SetValue(block, text) ? S_OK : E_FAIL;
}

HRESULT CPreservation::SetOptionText(BYTE* data, LPCSTR feature, LPCSTR text) {
  if (!feature) return E_FAIL;
  CFeatureOnDevmode* value = FindFeatureValue(feature);
  if (!value || ApplyText(data, value, text) != S_OK) return E_FAIL;
  value->SetState(kFeatureStateChanged);
  return S_OK;
}

HRESULT CPreservation::GetOptionText(const BYTE* data, LPCSTR feature, LPCSTR* text) {
  if (!feature || !text || (!data && !data_)) return E_FAIL;
  CFeatureOnDevmode* value = FindFeatureValue(feature);
  if (!value) return E_FAIL;
  if (value->GetState() == kFeatureStateUnread) LoadFeatureValue(medium_, feature, value);
  const std::span<const BYTE> block =
      data ? std::span<const BYTE>(data, dataSize_) : std::span<const BYTE>(data_, dataLength_);
  const char* answer = nullptr;
  if (!value->GetValue(block, &answer) || !answer) return E_FAIL;
  // The doc-property file name is used as a path by whoever reads it: it is answered only when it
  // names a file of the temporary folder, so that no reader can get another.
  if (std::strcmp(feature, kDocPropFileNameA) == 0 && !IsUsableDocPropFileName(answer)) answer = "";
  *text = answer;
  return S_OK;
}

void CPreservation::SaveAll(HANDLE printer, int medium) {
  SetPrinter(printer);
  for (const auto& [name, value] : featureValues_) {
    LPCSTR text = nullptr;
    if (GetOptionText(nullptr, name.c_str(), &text) != S_OK || !text) continue;
    if (value->GetState() == kFeatureStateUnread && !BlockHoldsValues()) {
      // The current medium gave nothing (a store saved before any load): what the saving medium
      // holds is kept, rather than replaced by the untouched bytes of the block.
      LoadFeatureValue(medium, name, value.get());
      if (value->GetState() == kFeatureStateUnread) continue;
      if (GetOptionText(nullptr, name.c_str(), &text) != S_OK || !text) continue;
    }
    const std::string stored = value->IsEncrypted() ? ScrambleSettingValue(text) : std::string(text);
    StoreValue(medium, name, stored);
  }
}

void CPreservation::PrepareLoad(HANDLE printer, int medium, int storeKind) {
  if (storeKind == 8) {
    ResetStates();
    loadStatus_ = kLoadStatusNone;
  }
  SetPrinter(printer);
  SetMedium(medium);
}

int CPreservation::GetFeatureState(LPCSTR feature) {
  if (!feature) return static_cast<int>(kFeatureStateUnread);
  CFeatureOnDevmode* value = FindFeatureValue(feature);
  return static_cast<int>(value ? value->GetState() : kFeatureStateUnread);
}

const char* CPreservation::GetAttribute(const DxdNodeHandle& node, const char* keyword) {
  if (!description_ || !keyword) return nullptr;
  CAttributeCache_Singleton& cache = CAttributeCache_Singleton::GetInstance();
  if (const char* hit = cache.Get(description_, node, keyword)) return hit;
  DxdNodeHandle found;
  if (description_->FindNode(&node, &found, keyword, 0) != S_OK) return nullptr;
  const char* text = description_->GetValueOf(&found);
  if (!text) return nullptr;
  cache.Put(description_, node, keyword, text);
  return text;
}

void CPreservation::ResetStates() {
  for (auto& [name, value] : featureValues_) value->ResetState();
}

void CPreservation::SetStates(DWORD state) {
  for (auto& [name, value] : featureValues_) value->SetState(state);
}

bool CPreservation::StoreValue(int, const std::string&, const std::string&) { return false; }

bool CPreservation::FetchValue(int, const std::string&, std::string&) { return false; }

bool CPreservation::FillEntry(const DxdNodeHandle& node, const FeatureStoreEntry& stored, FeatureStoreEntry& entry) {
  entry = FeatureStoreEntry{};
  entry.nodeIndex = node.index;
  if (!ReadDefaultOption(node, entry) || !ReadDmOrder(node, entry)) return false;
  entry.count = stored.count;
  entry.offset = stored.offset;
  entry.elementSize = stored.elementSize;
  entry.type = stored.type;
  return true;
}

void CPreservation::SetContextValue(const std::u16string& name, const std::u16string& value) {
  contextValues_[name] = value;
}

bool CPreservation::GetContextValue(const std::u16string& name, std::u16string& value) const {
  auto it = contextValues_.find(name);
  if (it == contextValues_.end()) return false;
  value = it->second;
  return true;
}

bool CPreservation::IsUnencodedIniText(const std::u16string& name) const {
  const CFeatureOnDevmode* value = FindFeatureValue(WideToUtf8(name));
  return value && value->IsByteArray();
}

bool CPreservation::ReadIniValueAgain(const std::u16string& section, const std::u16string& name, std::u16string& text) {
  return ReadIniValue(section, name, text);
}

bool CPreservation::ReadIniValue(const std::u16string& section, const std::u16string& name, std::u16string& text) {
  std::u16string file;
  if (GetContextValue(kDocPropFileName, file) && !file.empty()) {
    const DWORD fileSize = GetFileSizeByName(file);
    if (fileSize != 0) {
      const DWORD chars = std::min(fileSize, kMaxIniReadChars) + 1;
      std::u16string buffer(chars, u'\0');
      const std::u16string key = EncodeHexW(name);
      const DWORD got =
          GetPrivateProfileStringW(section.c_str(), key.c_str(), kIniNoData, buffer.data(), chars, file.c_str());
      buffer.resize(std::min(got, chars - 1));
      if (buffer != kIniNoData) {
        text = IsUnencodedIniText(name) ? buffer : DecodeHexW(buffer);
        return true;
      }
    }
  }
  return ReadUserValue(section, name, text);
}

bool CPreservation::ReadUserValue(const std::u16string& section, const std::u16string& name, std::u16string& text) {
  if (ReadPerUserString(printer_, section, name, text)) return true;
  return ReadPrinterDataValue(section, name, text);
}

bool CPreservation::ReadFavoriteValue(const std::u16string& section, const std::u16string& name, std::u16string& text) {
  if (ReadPerUserString(printer_, section, name, text)) return true;
  return ReadDefaultValue(name, text);
}

bool CPreservation::ReadPrinterDataValue(const std::u16string& section, const std::u16string& name,
                                         std::u16string& text) {
  if (GetPrinterDataString(printer_, section, name, &text)) return true;
  return ReadDefaultValue(name, text);
}

bool CPreservation::ReadDefaultValue(const std::u16string& name, std::u16string& text) {
  CFeatureOnDevmode* value = FindFeatureValue(WideToUtf8(name));
  if (!value) return false;
  text = qv::Utf8ToUtf16(value->GetDefaultOptionName());
  loadStatus_ = kLoadStatusDefault;
  fetchedDefault_ = true;
  return true;
}

bool CPreservation::ReadDefaultText(const std::string& feature, std::string& text) {
  const auto ascii = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  // Other text goes the wide way, which answers replacement characters for what is not UTF-8.
  CFeatureOnDevmode* value = ascii(feature) ? FindFeatureValue(feature) : nullptr;
  if (!value || !ascii(value->GetDefaultOptionName())) {
    std::u16string wide;
    if (!ReadDefaultValue(qv::Utf8ToUtf16(feature), wide)) return false;
    text = WideToUtf8(wide);
    return true;
  }
  text = value->GetDefaultOptionName();
  loadStatus_ = kLoadStatusDefault;
  fetchedDefault_ = true;
  return true;
}

bool CPreservation::WriteIniValue(const std::u16string& section, const std::u16string& name,
                                  const std::u16string& text) {
  std::u16string file;
  if (!GetContextValue(kDocPropFileName, file) || file.empty()) return false;
  const std::u16string key = EncodeHexW(name);
  const std::u16string value = IsUnencodedIniText(name) ? text : EncodeHexW(text);
  return WritePrivateProfileStringW(section.c_str(), key.c_str(), value.c_str(), file.c_str()) != FALSE;
}

bool CPreservation::WriteUserValue(const std::u16string& section, const std::u16string& name,
                                   const std::u16string& text) {
  return WritePerUserString(printer_, section, name, text);
}

bool CPreservation::WritePackage(const std::u16string& section, const std::u16string& name, const BYTE* bytes,
                                 DWORD size) {
  if (!bytes || size == 0 || size > static_cast<DWORD>(INT_MAX)) return false;
  std::vector<BYTE> scrambled(size);
  int written = 0;
  if (!XorByteScramble(bytes, static_cast<int>(size), scrambled.data(), &written)) return false;
  return SetPrinterDataBinary(printer_, section, name, scrambled.data(), size);
}

bool CPreservation::ReadPackage(const std::u16string& section, const std::u16string& name, DWORD& size, BYTE* buffer) {
  std::vector<BYTE> stored;
  if (!buffer || !GetPrinterDataBytes(printer_, section, name, &stored)) return false;
  if (stored.size() != size) {
    size = static_cast<DWORD>(std::min<std::size_t>(stored.size(), std::numeric_limits<DWORD>::max()));
    return false;
  }
  if (size > static_cast<DWORD>(INT_MAX)) return false;
  int written = 0;
  return XorByteScramble(stored.data(), static_cast<int>(size), buffer, &written);
}

bool CPreservation::WritePrinterDataValue(const std::u16string& section, const std::u16string& name,
                                          const std::u16string& text) {
  return SetPrinterDataString(printer_, section, name, text);
}

void CPreservation::SortEntries(std::vector<FeatureStoreEntry>&) {}

void CPreservation::SortEntriesByDmOrder(std::vector<FeatureStoreEntry>& entries) {
  if (!description_) return;
  std::vector<std::pair<std::string, FeatureStoreEntry>> keyed;
  keyed.reserve(entries.size());
  for (const FeatureStoreEntry& entry : entries) {
    // The text is looked up rather than taken at the entry's position: the image keeps no
    // placeholder before a block's first child, so position 0 is both "none" and the first child.
    std::string order;
    const DxdNodeHandle feature{0, entry.nodeIndex};
    DxdNodeHandle found;
    if (description_->FindNode(&feature, &found, "*DMOrder:", 0) == S_OK)
      if (const char* text = description_->GetValueOf(&found)) order = text;
    keyed.emplace_back(std::move(order), entry);
  }
  // std::string compares its bytes as unsigned characters, a prefix first.
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < entries.size(); ++i) entries[i] = keyed[i].second;
}

void CPreservation::AssignOffsets(DWORD runningSize, std::vector<FeatureStoreEntry>& entries) {
  std::uint64_t running = runningSize;
  std::vector<FeatureStoreEntry> placed;
  placed.reserve(entries.size());
  for (FeatureStoreEntry entry : entries) {
    // An offset is 16 bits wide: a feature that would start beyond it is left out of the store
    // rather than laid over the features at the start of the block.
    if (running > kMaxSlotOffset) continue;
    entry.offset = static_cast<WORD>(running);
    running += std::uint64_t{entry.count} * entry.elementSize;
    placed.push_back(entry);
  }
  entries = std::move(placed);
  dataSize_ = static_cast<DWORD>(std::min<std::uint64_t>(running, 0xFFFFFFFFu));
}

bool CPreservation::LoadFeatureValue(int medium, const std::string& feature, CFeatureOnDevmode* value) {
  if (!value) return false;
  std::string text;
  fetchedDefault_ = false;
  if (!FetchValue(medium, feature, text)) return false;
  if (loadStatus_ != kLoadStatusDefault) loadStatus_ = kLoadStatusMedium;
  // A default from the description is plain text; only a stored value is scrambled.
  if (value->IsEncrypted() && !fetchedDefault_) text = UnscrambleSettingValue(text);
  if (ApplyText(nullptr, value, text.c_str()) == S_OK) {
    value->SetState(loadStatus_);
  } else if (!fetchedDefault_) {
    // A damaged stored value is not kept silently: it is logged, and the default takes its place. It
    // is no problem of a save, which may be the one that repairs it.
    const std::u16string line =
        u"qv: the stored value of " + qv::Utf8ToUtf16(feature) + u" is damaged; its default is used";
    OutputDebugStringW(line.c_str());
    std::u16string fallback;
    if (ReadDefaultValue(qv::Utf8ToUtf16(feature), fallback) &&
        ApplyText(nullptr, value, WideToUtf8(fallback).c_str()) == S_OK)
      value->SetState(loadStatus_);
  }
  return true;
}

void CPreservation::ApplyPendingValues(std::map<std::u16string, std::u16string>& values) {
  for (const auto& [name, value] : featureValues_) {
    const std::u16string wideName = qv::Utf8ToUtf16(name);
    std::u16string text;
    bool fromDefault = false;
    auto it = values.find(wideName);
    if (it != values.end()) {
      text = it->second;
    } else {
      ReadDefaultValue(wideName, text);
      fromDefault = true;
    }
    std::string narrow = WideToUtf8(text);
    if (value->IsEncrypted() && !fromDefault) narrow = UnscrambleSettingValue(narrow);
    ApplyText(nullptr, value.get(), narrow.c_str());
  }
  values.clear();
}

bool CPreservation::DeleteObsoleteValues(HANDLE, const char*, const char*, const char*) { return false; }

bool CPreservation::NoteWrite(bool written, const std::string& what) {
  if (!written) NoteProblem("could not write " + what);
  return written;
}

void CPreservation::NoteProblem(std::string text) {
  ++problemCount_;
  // A model that lives long keeps at most this many: the first ones say what went wrong.
  constexpr std::size_t kMaxProblems = 64;
  if (problems_.size() >= kMaxProblems || std::find(problems_.begin(), problems_.end(), text) != problems_.end())
    return;
  problems_.push_back(std::move(text));
}

void CPreservation::ReadAllValues() {
  for (const auto& [name, value] : featureValues_) {
    LPCSTR text = nullptr;
    if (value->GetState() == kFeatureStateUnread) GetOptionText(nullptr, name.c_str(), &text);
  }
}

void CPreservation::AdoptUnreadValues(std::span<const BYTE> package) {
  const std::span<BYTE> block = OwnBlock();
  for (const auto& [name, value] : featureValues_) {
    if (value->GetState() != kFeatureStateUnread) continue;
    const std::size_t begin = value->GetOffset();
    const std::size_t end = begin + value->GetByteSize();
    if (end > package.size() || end > block.size()) continue;
    std::copy(package.begin() + static_cast<std::ptrdiff_t>(begin), package.begin() + static_cast<std::ptrdiff_t>(end),
              block.begin() + static_cast<std::ptrdiff_t>(begin));
    value->SetState(kFeatureStateRead);
  }
}

bool CPreservation::OldLayoutsConvertible(HANDLE printer) const {
  return oldLayoutsConvertible_ ? *oldLayoutsConvertible_ : IsFeatureDataCacheValid(printer);
}

void CPreservation::CollectPackageTexts(std::span<const BYTE> oldBlock,
                                        std::map<std::u16string, std::u16string>& texts) {
  for (const auto& [name, value] : packageFeatures_) {
    const char* text = nullptr;
    if (!value->GetValue(oldBlock, &text) || !text) continue;
    const std::string kept = value->IsEncrypted() ? ScrambleSettingValue(text) : std::string(text);
    texts[name] = qv::Utf8ToUtf16(kept);
  }
}

std::vector<std::u16string> CPreservation::ScrambledFeatureNames(const std::vector<FeatureStoreEntry>& entries) const {
  std::vector<std::u16string> names;
  if (!description_) return names;
  names.reserve(entries.size());
  for (const FeatureStoreEntry& entry : entries) {
    const DxdNodeHandle handle{0, entry.nodeIndex};
    const char* name = description_->GetValueOf(&handle);
    names.push_back(qv::Utf8ToUtf16(ScrambleSettingValue(name ? name : "")));
  }
  return names;
}

}  // namespace Qvpf
