// Feature-data caches: per printer and per setting store, the layout of the store's data block (its
// FeatureStoreEntry records) kept in printer data at the root of "PrinterDriverData", so that a store
// of an unchanged description is built without walking the description. One identity, the cache
// key of the description the caches were written for, serves every store of the printer; it is
// kept twice ("FeatureDataCache_ID_Check" written first, "FeatureDataCache_ID" second) so that a
// rewrite that stops half-way can be told: old packages are converted only while the two agree.
//
// Current form of a cache value: {0 (4 bytes), version 1 (2 bytes), header size 8, 0} and then the
// 12-byte entries. The older form has no header: 32-byte records, of which a few fields are read.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/settings/stores/feature_on_devmode.h"
#include "platform/base/win_types.h"

namespace Qvpf {

inline constexpr char16_t kFeatureDataCacheIdName[] = u"FeatureDataCache_ID";
inline constexpr char16_t kFeatureDataCacheIdCheckName[] = u"FeatureDataCache_ID_Check";

inline constexpr WORD kFeatureDataCacheVersion = 1;
inline constexpr BYTE kFeatureDataCacheHeaderSize = 8;

// One record of the older cache form. Only the fields named here are read.
struct LegacyFeatureStoreEntry {
  BYTE unused[12];
  DWORD type;         // low byte: the data type code
  DWORD elementSize;  // low byte used
  DWORD count;        // low 16 bits used
  DWORD offset;       // low 16 bits used
  BYTE pickOne;       // non-zero for a "PickOne" feature
  BYTE encrypt;       // non-zero for an "Encrypt" feature
  BYTE unusedTail[2];
};
static_assert(sizeof(LegacyFeatureStoreEntry) == 32);
static_assert(offsetof(LegacyFeatureStoreEntry, type) == 12);
static_assert(offsetof(LegacyFeatureStoreEntry, elementSize) == 16);
static_assert(offsetof(LegacyFeatureStoreEntry, count) == 20);
static_assert(offsetof(LegacyFeatureStoreEntry, offset) == 24);
static_assert(offsetof(LegacyFeatureStoreEntry, pickOne) == 28);
static_assert(offsetof(LegacyFeatureStoreEntry, encrypt) == 29);

// The cache value name of a store's row ("*OEMDataType:" and its second keyword, "*Featuretype:" or
// "*FeatureProperty:"; null for none), compared exactly. None for any other combination.
std::optional<std::u16string> GetCacheValueName(const char* oemDataType, const char* featureType,
                                                const char* featureProperty);
// The name a store initialises from: the same, with "_Ex" for the PRINTERDATA and device-option
// stores (their names without it are the older form, read only for a conversion).
std::optional<std::u16string> GetCacheValueNameEx(const char* oemDataType, const char* featureType,
                                                  const char* featureProperty);

// "FeatureDataCache_ID" equals the key; a missing identity matches only the key 0.
bool IsFeatureDataCacheId(HANDLE printer, DWORD key);
// The identity (0 when missing) equals its check value; a missing check value is valid only with an
// identity of 0.
bool IsFeatureDataCacheValid(HANDLE printer);
// True at once when the identity already is the key; otherwise the check value, then the identity.
// The result is that of the second write. The identity is written once, after every store of the
// printer has written its cache value: a store initialised before that for a new description leaves
// the old identity and its check value agreeing, so that the old packages can still be converted.
bool SetFeatureDataCacheId(HANDLE printer, DWORD key);

// The whole cache value, only when the printer's identity is the key.
bool ReadFeatureDataCacheValue(HANDLE printer, std::u16string_view name, DWORD key, std::vector<BYTE>& value);
// The version of a current-form value (its header size in `headerSize`); 0 for no value, one too
// short for the header, or one in the older form (first dword not 0).
WORD ParseFeatureDataCacheHeader(const BYTE* value, std::size_t size, BYTE* headerSize);
// The header and the entries as a cache value holds them.
std::vector<BYTE> FeatureDataCacheValueBytes(const FeatureStoreEntry* entries, std::size_t count);
// Writes the header and the entries as REG_BINARY; false when the write fails.
bool WriteFeatureDataCacheValue(HANDLE printer, std::u16string_view name, const FeatureStoreEntry* entries,
                                std::size_t count);

// The records of a cache value in either form, turned into entries (node index 0 and no positions
// for the older form, which does not keep them). False when the value is neither form: a version
// other than 1, a header size that does not fit, or bytes after the header that are not whole
// records. An older-form value is read as its whole 32-byte records.
bool ParseFeatureDataCacheEntries(const BYTE* value, std::size_t size, std::vector<FeatureStoreEntry>& entries,
                                  bool* legacy);

// Whether entries read from a cache value describe features of this description: each names a
// distinct "*Feature:" node by index (the node of its own name), and each element size is that of
// its type code. The stores and the light accessor both refuse a cache that fails this, so that
// neither lays out a data block the other does not.
bool FeatureDataCacheFitsDescription(CDeviceDescription_PlugIn* description,
                                     const std::vector<FeatureStoreEntry>& entries);

// The entries as the little-endian bytes of the cache (12 per entry, no header).
std::vector<BYTE> FeatureStoreEntryBytes(const FeatureStoreEntry* entries, std::size_t count);

}  // namespace Qvpf
