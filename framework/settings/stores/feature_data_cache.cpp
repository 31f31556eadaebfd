#include "framework/settings/stores/feature_data_cache.h"

#include <cstring>
#include <set>

#include "framework/description/support/printer_driver_data.h"
#include "framework/settings/stores/printer_read_scope.h"
#include "platform/base/byte_order.h"

namespace Qvpf {

namespace {

struct CacheNameRow {
  const char* oemDataType;
  const char* secondValue;  // "*Featuretype:" or "*FeatureProperty:" value; null for none
  const char16_t* name;
  const char16_t* nameEx;
};

constexpr CacheNameRow kCacheNames[] = {
    {"OEMDM_MUST", nullptr, u"FeatureDataCache_Devmode", u"FeatureDataCache_Devmode"},
    {"PRINTERDATA", nullptr, u"FeatureDataCache_PrinterData", u"FeatureDataCache_PrinterData_Ex"},
    {"OEMDM", nullptr, u"FeatureDataCache_NonDev", u"FeatureDataCache_NonDev"},
    {"TEMPORARY", nullptr, u"FeatureDataCache_Temp", u"FeatureDataCache_Temp"},
    {"EXTERNAL", "DOC_PROPERTY", u"FeatureDataCache_UserInfoDocProp", u"FeatureDataCache_UserInfoDocProp"},
    {"EXTERNAL", "PRINTER_PROPERTY", u"FeatureDataCache_UserInfoPrnProp", u"FeatureDataCache_UserInfoPrnProp"},
    {"EXTERNAL", "POPUP", u"FeatureDataCache_UserInfoPopUp", u"FeatureDataCache_UserInfoPopUp"},
    {"EXTERNAL_PRINTERDATA", "DEVICE_OPTIONS", u"FeatureDataCache_UserDeviceOptions",
     u"FeatureDataCache_UserDeviceOptions_Ex"},
    {"EXTERNAL_PRINTERDATA", "DEVICE_COMMUNICATION", u"FeatureDataCache_UserDeviceCommunication",
     u"FeatureDataCache_UserDeviceCommunication_Ex"},
};

const CacheNameRow* FindCacheRow(const char* oemDataType, const char* featureType, const char* featureProperty) {
  if (!oemDataType) return nullptr;
  // The second keyword is the "*Featuretype:" value for "EXTERNAL" and the "*FeatureProperty:"
  // value for "EXTERNAL_PRINTERDATA"; the other rows take neither.
  for (const CacheNameRow& row : kCacheNames) {
    if (std::strcmp(row.oemDataType, oemDataType) != 0) continue;
    const char* second = nullptr;
    if (std::strcmp(oemDataType, "EXTERNAL") == 0) second = featureType;
    else if (std::strcmp(oemDataType, "EXTERNAL_PRINTERDATA") == 0) second = featureProperty;
    if (!row.secondValue) return &row;
    if (second && std::strcmp(row.secondValue, second) == 0) return &row;
  }
  return nullptr;
}

std::optional<DWORD> ReadIdentityValueFromPrinter(HANDLE printer, std::u16string_view name) {
  std::vector<BYTE> bytes;
  if (!GetPrinterDataBytes(printer, u"", name, &bytes) || bytes.size() != sizeof(DWORD)) return std::nullopt;
  return qv::LoadLE<DWORD>(bytes.data());
}

bool ReadIdentityValue(HANDLE printer, std::u16string_view name, DWORD* value) {
  CPrinterReadScope* scope = CPrinterReadScope::For(printer);
  const std::optional<DWORD>* known = scope ? scope->IdentityValue(name) : nullptr;
  const std::optional<DWORD> read = known ? *known : ReadIdentityValueFromPrinter(printer, name);
  if (scope && !known) scope->RememberIdentityValue(name, read);
  if (!read) return false;
  *value = *read;
  return true;
}

bool WriteIdentityValue(HANDLE printer, std::u16string_view name, DWORD value) {
  BYTE bytes[sizeof(DWORD)];
  qv::StoreLE<DWORD>(bytes, value);
  const bool written = SetDriverDataBinary(printer, name, bytes, sizeof bytes);
  // A write that failed may still have changed the value: the scope takes what the printer now holds.
  if (CPrinterReadScope* scope = CPrinterReadScope::For(printer))
    scope->RememberIdentityValue(name,
                                 written ? std::optional<DWORD>(value) : ReadIdentityValueFromPrinter(printer, name));
  return written;
}

FeatureStoreEntry LoadEntry(const BYTE* p) {
  FeatureStoreEntry entry;
  entry.nodeIndex = qv::LoadLE<DWORD>(p);
  entry.count = qv::LoadLE<WORD>(p + 4);
  entry.offset = qv::LoadLE<WORD>(p + 6);
  entry.defaultPosition = p[8];
  entry.dmOrderPosition = p[9];
  entry.elementSize = p[10];
  entry.type = p[11];
  return entry;
}

FeatureStoreEntry LoadLegacyEntry(const BYTE* p) {
  FeatureStoreEntry entry;
  // A code outside the type table becomes one that no check accepts, rather than a flag bit.
  const BYTE code = static_cast<BYTE>(qv::LoadLE<DWORD>(p + offsetof(LegacyFeatureStoreEntry, type)));
  entry.type = code <= kFeatureTypeStr ? code : kFeatureTypeMask;
  entry.elementSize = static_cast<BYTE>(qv::LoadLE<DWORD>(p + offsetof(LegacyFeatureStoreEntry, elementSize)));
  entry.count = static_cast<WORD>(qv::LoadLE<DWORD>(p + offsetof(LegacyFeatureStoreEntry, count)));
  entry.offset = static_cast<WORD>(qv::LoadLE<DWORD>(p + offsetof(LegacyFeatureStoreEntry, offset)));
  if (p[offsetof(LegacyFeatureStoreEntry, pickOne)]) entry.type |= kFeaturePickOneBit;
  if (p[offsetof(LegacyFeatureStoreEntry, encrypt)]) entry.type |= kFeatureEncryptBit;
  return entry;
}

}  // namespace

std::optional<std::u16string> GetCacheValueName(const char* oemDataType, const char* featureType,
                                                const char* featureProperty) {
  const CacheNameRow* row = FindCacheRow(oemDataType, featureType, featureProperty);
  if (!row) return std::nullopt;
  return std::u16string(row->name);
}

std::optional<std::u16string> GetCacheValueNameEx(const char* oemDataType, const char* featureType,
                                                  const char* featureProperty) {
  const CacheNameRow* row = FindCacheRow(oemDataType, featureType, featureProperty);
  if (!row) return std::nullopt;
  return std::u16string(row->nameEx);
}

bool IsFeatureDataCacheId(HANDLE printer, DWORD key) {
  DWORD identity = 0;
  if (!ReadIdentityValue(printer, kFeatureDataCacheIdName, &identity)) return key == 0;
  return identity == key;
}

bool IsFeatureDataCacheValid(HANDLE printer) {
  DWORD identity = 0;
  ReadIdentityValue(printer, kFeatureDataCacheIdName, &identity);
  DWORD check = 0;
  if (!ReadIdentityValue(printer, kFeatureDataCacheIdCheckName, &check)) return identity == 0;
  return identity == check;
}

bool SetFeatureDataCacheId(HANDLE printer, DWORD key) {
  if (IsFeatureDataCacheId(printer, key)) return true;
  WriteIdentityValue(printer, kFeatureDataCacheIdCheckName, key);
  return WriteIdentityValue(printer, kFeatureDataCacheIdName, key);
}

bool ReadFeatureDataCacheValue(HANDLE printer, std::u16string_view name, DWORD key, std::vector<BYTE>& value) {
  if (!IsFeatureDataCacheId(printer, key)) return false;
  return GetPrinterDataBytes(printer, u"", name, &value);
}

WORD ParseFeatureDataCacheHeader(const BYTE* value, std::size_t size, BYTE* headerSize) {
  if (!value || size < kFeatureDataCacheHeaderSize || qv::LoadLE<DWORD>(value) != 0) return 0;
  if (headerSize) *headerSize = value[6];
  return qv::LoadLE<WORD>(value + 4);
}

std::vector<BYTE> FeatureStoreEntryBytes(const FeatureStoreEntry* entries, std::size_t count) {
  std::vector<BYTE> bytes(count * sizeof(FeatureStoreEntry));
  for (std::size_t i = 0; i < count; ++i) {
    BYTE* p = bytes.data() + i * sizeof(FeatureStoreEntry);
    const FeatureStoreEntry& entry = entries[i];
    qv::StoreLE<DWORD>(p, entry.nodeIndex);
    qv::StoreLE<WORD>(p + 4, entry.count);
    qv::StoreLE<WORD>(p + 6, entry.offset);
    p[8] = entry.defaultPosition;
    p[9] = entry.dmOrderPosition;
    p[10] = entry.elementSize;
    p[11] = entry.type;
  }
  return bytes;
}

std::vector<BYTE> FeatureDataCacheValueBytes(const FeatureStoreEntry* entries, std::size_t count) {
  std::vector<BYTE> value(kFeatureDataCacheHeaderSize, 0);
  qv::StoreLE<WORD>(value.data() + 4, kFeatureDataCacheVersion);
  value[6] = kFeatureDataCacheHeaderSize;
  const std::vector<BYTE> records = FeatureStoreEntryBytes(entries, count);
  value.insert(value.end(), records.begin(), records.end());
  return value;
}

bool WriteFeatureDataCacheValue(HANDLE printer, std::u16string_view name, const FeatureStoreEntry* entries,
                                std::size_t count) {
  if (count && !entries) return false;
  const std::vector<BYTE> value = FeatureDataCacheValueBytes(entries, count);
  return SetDriverDataBinary(printer, name, value.data(), static_cast<DWORD>(value.size()));
}

bool ParseFeatureDataCacheEntries(const BYTE* value, std::size_t size, std::vector<FeatureStoreEntry>& entries,
                                  bool* legacy) {
  entries.clear();
  if (!value || size < sizeof(DWORD)) return false;
  if (qv::LoadLE<DWORD>(value) != 0) {
    if (legacy) *legacy = true;
    const std::size_t count = size / sizeof(LegacyFeatureStoreEntry);
    for (std::size_t i = 0; i < count; ++i)
      entries.push_back(LoadLegacyEntry(value + i * sizeof(LegacyFeatureStoreEntry)));
    return true;
  }
  if (legacy) *legacy = false;
  BYTE headerSize = 0;
  if (ParseFeatureDataCacheHeader(value, size, &headerSize) != kFeatureDataCacheVersion) return false;
  if (headerSize < kFeatureDataCacheHeaderSize || headerSize > size) return false;
  const std::size_t recordBytes = size - headerSize;
  if (recordBytes % sizeof(FeatureStoreEntry) != 0) return false;
  for (std::size_t at = headerSize; at < size; at += sizeof(FeatureStoreEntry))
    entries.push_back(LoadEntry(value + at));
  return true;
}

bool FeatureDataCacheFitsDescription(CDeviceDescription_PlugIn* description,
                                     const std::vector<FeatureStoreEntry>& entries) {
  if (!description) return false;
  std::set<DWORD> nodes;
  for (const FeatureStoreEntry& entry : entries) {
    if (FeatureDataTypeElementSize(entry.type & kFeatureTypeMask) != entry.elementSize ||
        !nodes.insert(entry.nodeIndex).second) {
      return false;
    }
    const DxdNodeHandle handle{0, entry.nodeIndex};
    const char* name = description->GetValueOf(&handle);
    DxdNodeHandle found;
    if (!name || !*name || description->FindNodeByValue(nullptr, &found, "*Feature:", name) != S_OK ||
        found.index != entry.nodeIndex) {
      return false;
    }
  }
  return true;
}

}  // namespace Qvpf
