#include "framework/settings/stores/preservation_user_driver_settings.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>

#include "framework/description/support/device_codes.h"
#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/scrambler.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/stores/feature_data_cache.h"
#include "framework/settings/stores/per_user_printer_keys.h"
#include "framework/settings/stores/preservation_printer_data_ps.h"
#include "platform/base/byte_order.h"
#include "platform/kernel/clock.h"
#include "platform/spooler/printers.h"

namespace Qvpf {

namespace {

constexpr char16_t kUpdateTime[] = u"UpdateTime";
constexpr const char* kTrayPrefixes[] = {"PaperColor_Tray", "PaperDirection_Tray", "PaperLength_Tray",
                                         "PaperSize_Tray",  "PaperType_Tray",      "PaperWidth_Tray"};

std::vector<BYTE> TimeBytes(const SYSTEMTIME& time) {
  const WORD fields[] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                         time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
  std::vector<BYTE> bytes(sizeof(SYSTEMTIME));
  for (std::size_t i = 0; i < 8; ++i) qv::StoreLE<WORD>(bytes.data() + 2 * i, fields[i]);
  return bytes;
}

// A stored time of other than 16 bytes, or one that is no valid time, counts as none (all zero).
SYSTEMTIME TimeOf(const std::vector<BYTE>& bytes) {
  SYSTEMTIME time{};
  if (bytes.size() != sizeof(SYSTEMTIME)) return time;
  WORD fields[8];
  for (std::size_t i = 0; i < 8; ++i) fields[i] = qv::LoadLE<WORD>(bytes.data() + 2 * i);
  time = SYSTEMTIME{fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]};
  FILETIME check{};
  if (!SystemTimeToFileTime(&time, &check)) time = SYSTEMTIME{};
  return time;
}

bool IsZero(const SYSTEMTIME& time) {
  for (BYTE b : TimeBytes(time))
    if (b) return false;
  return true;
}

bool IsLater(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  FILETIME fa{}, fb{};
  SystemTimeToFileTime(&a, &fa);
  SystemTimeToFileTime(&b, &fb);
  return CompareFileTime(&fa, &fb) > 0;
}

}  // namespace

CPreservation_UserDriverSettings::CPreservation_UserDriverSettings(int kind) : kind_(kind) {
  if (kind_ == kDeviceOptionsStore) {
    section_ = u"DriverSettings\\DeviceOptions";
    names_ = {u"PackageData_DeviceOptions_Ex", u"PackageData_DeviceOptions", u"DeviceOptionsFeatureKeywordCache_Ex",
              u"DeviceOptionsFeatureKeywordCache"};
    layoutName_ = GetCacheValueNameEx("EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS");
    olderLayoutName_ = GetCacheValueName("EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS");
  } else {
    section_ = u"DriverSettings\\DeviceCommunication";
    names_ = {u"PackageData_DeviceCommunication_Ex", u"PackageData_DeviceCommunication",
              u"DeviceCommunicationFeatureKeywordCache_Ex", u"DeviceCommunicationFeatureKeywordCache"};
    layoutName_ = GetCacheValueNameEx("EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION");
    olderLayoutName_ = GetCacheValueName("EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION");
  }
}

CPreservation_UserDriverSettings::~CPreservation_UserDriverSettings() = default;

bool CPreservation_UserDriverSettings::Init(CDeviceDescription_PlugIn* description, HANDLE printer,
                                            const char* oemDataType, const char* featureType,
                                            const char* featureProperty, bool writeCache) {
  SetPrinter(printer);
  if (description) {
    const DWORD key = description->GetCacheKey();
    bool printerConverted = true;
    if (!IsFeatureDataCacheId(printer, key)) {
      printerConverted =
          OldLayoutsConvertible(printer) &&
          MigratePackage(description, printer, oemDataType, featureType, featureProperty, kMediumPrinterData) &&
          !pendingPrinter_.empty();
      if (HANDLE full = OpenPrinterByNameWithAllAccess(printer)) {
        DeleteObsoleteValuesOf(full, kMediumPrinterData);
        ClosePrinter(full);
      }
    }
    if (IsUserCacheIdStale(key)) {
      const bool converted =
          MigratePackage(description, printer, oemDataType, featureType, featureProperty, kMediumUser) &&
          !pendingUser_.empty();
      // A per-user copy that cannot be converted is the user's only copy of those values: it stays
      // as it is, under its own layout identity, and is not read as the new layout.
      std::vector<BYTE> stored;
      if (converted) DeleteObsoleteValuesOf(printer, kMediumUser);
      else if (ReadPerUserBinaryList(printer, section_, names_.package, stored))
        NoteProblem("the per-user package " + WideToUtf8(section_) + "\\" + WideToUtf8(names_.package) +
                    " of an older layout could not be converted; it is left as it is and not used");
    }
    const bool ok = CPreservation::Init(description, printer, oemDataType, featureType, featureProperty, writeCache);
    if (!printerConverted) DropUnconvertedPackage();
    for (int medium : {kMediumPrinterData, kMediumUser}) NoteHeldSettings(description, medium);
    return ok;
  }
  return CPreservation::Init(description, printer, oemDataType, featureType, featureProperty, writeCache);
}

void CPreservation_UserDriverSettings::DropUnconvertedPackage() {
  std::vector<BYTE> stored;
  if (!GetPrinterDataBytes(GetPrinter(), section_, names_.package, &stored)) return;
  const std::string package = "the package " + WideToUtf8(section_) + "\\" + WideToUtf8(names_.package) +
                              " of an older layout could not be converted";
  if (stored.size() != GetDataSize()) {
    NoteProblem(package + "; it is left as it is and not used");
    return;
  }
  bool deleted = false;
  if (HANDLE full = OpenPrinterByNameWithAllAccess(GetPrinter())) {
    deleted = DeletePrinterDataValue(full, section_, names_.package);
    ClosePrinter(full);
  }
  NoteProblem(package + (deleted ? "; its values are dropped" : ", nor deleted; it is not used"));
}

bool CPreservation_UserDriverSettings::ReadPrinterPackage(DWORD size, BYTE* buffer) {
  if (GetDescription() && !IsFeatureDataCacheId(GetPrinter(), GetDescription()->GetCacheKey())) {
    if (converted_.size() == size) {
      std::copy(converted_.begin(), converted_.end(), buffer);
      return true;
    }
    std::vector<BYTE> stored;
    if (GetPrinterDataBytes(GetPrinter(), section_, names_.package, &stored))
      NoteProblem("the printer's layout identity names another description; the package " + WideToUtf8(section_) +
                  "\\" + WideToUtf8(names_.package) + " is not used");
    return false;
  }
  return ReadPackageFrom(kMediumPrinterData, names_.package, size, buffer);
}

bool CPreservation_UserDriverSettings::ReadUserPackage(DWORD size, BYTE* buffer) {
  if (GetDescription() && IsUserCacheIdStale(GetDescription()->GetCacheKey())) {
    if (convertedUser_.size() != size) return false;
    std::copy(convertedUser_.begin(), convertedUser_.end(), buffer);
    return true;
  }
  return ReadPackageFrom(kMediumUser, names_.package, size, buffer);
}

bool CPreservation_UserDriverSettings::IsUserCacheIdStale(DWORD key) {
  std::vector<BYTE> id;
  if (!ReadPerUserBinaryList(GetPrinter(), section_, kFeatureDataCacheIdName, id)) return false;
  return id.size() != sizeof(DWORD) || qv::LoadLE<DWORD>(id.data()) != key;
}

bool CPreservation_UserDriverSettings::ReadOldLayout(HANDLE printer, int medium, std::vector<std::u16string>& names,
                                                     std::vector<BYTE>& layout, std::u16string& package) {
  const auto readNames = [&](const char16_t* name) {
    return medium == kMediumUser ? ReadPerUserMultiString(printer, section_, name, names)
                                 : GetPrinterDataMultiSz(printer, u"", name, &names);
  };
  const auto readLayout = [&](const std::optional<std::u16string>& name) {
    if (!name) return false;
    return medium == kMediumUser ? ReadPerUserBinaryList(printer, section_, *name, layout)
                                 : GetPrinterDataBytes(printer, u"", *name, &layout);
  };
  if (readNames(names_.keywordCache)) {
    package = names_.package;
    return readLayout(layoutName_);
  }
  if (readNames(names_.olderKeywordCache)) {
    package = names_.olderPackage;
    return readLayout(olderLayoutName_);
  }
  return false;
}

bool CPreservation_UserDriverSettings::ReadPackageFrom(int medium, const std::u16string& name, DWORD size,
                                                       BYTE* buffer) {
  if (medium != kMediumUser) return ReadPackage(section_, name, size, buffer);
  std::vector<BYTE> stored;
  if (!buffer || !ReadPerUserBinaryList(GetPrinter(), section_, name, stored) || stored.size() != size ||
      size > static_cast<DWORD>(INT_MAX))
    return false;
  int written = 0;
  return XorByteScramble(stored.data(), static_cast<int>(size), buffer, &written);
}

bool CPreservation_UserDriverSettings::MigratePackage(CDeviceDescription_PlugIn* description, HANDLE printer,
                                                      const char*, const char*, const char*, int medium) {
  std::vector<std::u16string> names;
  std::vector<BYTE> layout;
  std::u16string package;
  if (!ReadOldLayout(printer, medium, names, layout, package)) return false;
  // A store that held no features left nothing to convert.
  if (names.empty()) return false;
  const std::string where = medium == kMediumUser ? "per-user " : "printer-data ";
  if (!LoadPackageFeatures(description, names, layout.data(), static_cast<DWORD>(layout.size()))) {
    NoteProblem("the " + where + "keyword cache of " + WideToUtf8(section_) +
                " does not name the records of its layout cache; the values of the older layout are not converted");
    return false;
  }
  std::vector<BYTE> old(GetPackageDataSize());
  const bool read = !old.empty() && ReadPackageFrom(medium, package, static_cast<DWORD>(old.size()), old.data());
  if (read) CollectPackageTexts(old, medium == kMediumUser ? pendingUser_ : pendingPrinter_);
  ReleasePackageFeatures();
  // The settings of features the description lacks are held, with those held before, until the
  // driver's upgrade (store kind 8) drops them: a changed layout alone does not tell an edit of the
  // installed description from a new driver.
  std::vector<HeldSetting> held = ReadHeldSettings(medium);
  if (read) HoldMissingSettings(description, names, layout, old, held);
  for (const std::string& dropped : BoundHeldSettings(held))
    NoteProblem("the held setting of \"" + dropped + "\" is dropped: " + WideToUtf8(section_) +
                " holds too many settings of features the description no longer has");
  (medium == kMediumUser ? heldUser_ : heldPrinter_) = std::move(held);
  return read;
}

std::vector<HeldSetting> CPreservation_UserDriverSettings::ReadHeldSettings(int medium) {
  std::vector<BYTE> bytes;
  const bool stored = medium == kMediumUser ? ReadPerUserBinaryList(GetPrinter(), section_, kHeldSettingsName, bytes)
                                            : GetPrinterDataBytes(GetPrinter(), section_, kHeldSettingsName, &bytes);
  std::vector<HeldSetting> held;
  if (stored && !ParseHeldSettings(bytes, held))
    NoteProblem("the held settings " + WideToUtf8(section_) + "\\PackageData_Held are damaged and not used");
  return held;
}

bool CPreservation_UserDriverSettings::WriteHeldSettings(int medium, const std::vector<HeldSetting>& held) {
  std::vector<BYTE> stored;
  const bool present = medium == kMediumUser ? ReadPerUserBinaryList(GetPrinter(), section_, kHeldSettingsName, stored)
                                             : GetPrinterDataBytes(GetPrinter(), section_, kHeldSettingsName, &stored);
  const std::vector<BYTE> bytes = HeldSettingsBytes(held);
  if (present ? stored == bytes : held.empty()) return true;
  const std::string what = (medium == kMediumUser ? "per-user " : "") + WideToUtf8(section_) + "\\PackageData_Held";
  if (held.empty())
    return NoteWrite(medium == kMediumUser ? DeletePerUserValue(GetPrinter(), section_, kHeldSettingsName)
                                           : DeletePrinterDataValue(GetPrinter(), section_, kHeldSettingsName),
                     "(delete) " + what);
  return NoteWrite(medium == kMediumUser
                       ? WritePerUserBinary(GetPrinter(), section_, kHeldSettingsName, bytes)
                       : SetPrinterDataBinary(GetPrinter(), section_, kHeldSettingsName, bytes.data(), bytes.size()),
                   what);
}

void CPreservation_UserDriverSettings::HoldMissingSettings(CDeviceDescription_PlugIn* description,
                                                           const std::vector<std::u16string>& names,
                                                           const std::vector<BYTE>& layout,
                                                           const std::vector<BYTE>& oldBlock,
                                                           std::vector<HeldSetting>& held) {
  std::vector<FeatureStoreEntry> records;
  bool legacy = false;
  if (!ParseFeatureDataCacheEntries(layout.data(), layout.size(), records, &legacy) || records.size() != names.size())
    return;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string name = UnscrambleSettingValue(WideToUtf8(names[i]));
    DxdNodeHandle node;
    if (name.empty() || name.size() > 0xFFFF ||
        description->FindNodeByValue(nullptr, &node, "*Feature:", name.c_str()) == S_OK)
      continue;
    const FeatureStoreEntry& record = records[i];
    const std::size_t size = std::size_t{record.count} * record.elementSize;
    if (record.offset + size > oldBlock.size()) continue;
    HeldSetting setting{name, record.type, record.elementSize, record.count, {}};
    const auto first = oldBlock.begin() + record.offset;
    setting.value.assign(first, first + static_cast<std::ptrdiff_t>(size));
    // The package's value is newer than one held before under the same name.
    std::erase_if(held, [&](const HeldSetting& h) { return h.feature == name; });
    held.push_back(std::move(setting));
  }
}

void CPreservation_UserDriverSettings::PutBackHeldSettings(std::vector<HeldSetting>& held) {
  const std::span<BYTE> block = OwnBlock();
  CDeviceDescription_PlugIn* description = GetDescription();
  if (!description) return;
  std::erase_if(held, [&](const HeldSetting& setting) {
    DxdNodeHandle node;
    if (description->FindNodeByValue(nullptr, &node, "*Feature:", setting.feature.c_str()) != S_OK) return false;
    // The description has the feature again: its value goes into its slot when the form fits,
    // and is no longer held either way (a slot of another form cannot take it).
    for (const FeatureStoreEntry& entry : Entries()) {
      if (entry.nodeIndex != node.index) continue;
      if (entry.type != setting.type || entry.elementSize != setting.elementSize || entry.count != setting.count ||
          entry.offset + setting.value.size() > block.size())
        continue;
      const auto slot = block.begin() + entry.offset;
      const std::vector<BYTE> before(slot, slot + static_cast<std::ptrdiff_t>(setting.value.size()));
      std::copy(setting.value.begin(), setting.value.end(), slot);
      // A choice is held as its option number: one the feature's options no longer have is no
      // choice of the user's, so the default stays. The feature reads its number at its own
      // offset, so it is asked about the block that now holds the value.
      const auto value = FeatureValues().find(setting.feature);
      const char* option = nullptr;
      if ((entry.type & kFeaturePickOneBit) && value != FeatureValues().end() &&
          !value->second->GetValue(block, &option)) {
        std::copy(before.begin(), before.end(), slot);
        NoteProblem("the held setting of \"" + setting.feature +
                    "\" could not be used: the feature has no such option now; its default is kept");
      }
    }
    return true;
  });
}

void CPreservation_UserDriverSettings::NoteHeldSettings(CDeviceDescription_PlugIn* description, int medium) {
  const std::optional<std::vector<HeldSetting>>& converted = medium == kMediumUser ? heldUser_ : heldPrinter_;
  const std::vector<HeldSetting> held = converted ? *converted : ReadHeldSettings(medium);
  for (const HeldSetting& setting : held) {
    DxdNodeHandle node;
    if (description->FindNodeByValue(nullptr, &node, "*Feature:", setting.feature.c_str()) != S_OK)
      NoteHeldSetting(setting.feature);
  }
}

void CPreservation_UserDriverSettings::DeleteObsoleteValuesOf(HANDLE printer, int medium) {
  if (medium == kMediumUser) {
    DeletePerUserValue(printer, section_, names_.olderPackage);
    DeletePerUserValue(printer, section_, names_.olderKeywordCache);
    if (olderLayoutName_) DeletePerUserValue(printer, section_, *olderLayoutName_);
    // The per-user identity stays until the converted copy replaces it: a copy that could not be
    // written is still known as the older layout next time.
    return;
  }
  DeletePrinterDataValue(printer, section_, names_.olderPackage);
  if (olderLayoutName_) DeletePrinterDataValue(printer, u"", *olderLayoutName_);
  DeletePrinterDataValue(printer, u"", names_.olderKeywordCache);
}

bool CPreservation_UserDriverSettings::DeleteObsoleteValues(HANDLE printer, const char*, const char*, const char*) {
  DeleteObsoleteValuesOf(printer, kMediumPrinterData);
  return true;
}

void CPreservation_UserDriverSettings::WriteKeywordCache(HANDLE printer,
                                                         const std::vector<FeatureStoreEntry>& entries) {
  SetPrinterDataMultiSz(printer, u"", names_.keywordCache, ScrambledFeatureNames(entries));
}

void CPreservation_UserDriverSettings::ReadPackageOnce() {
  if (package_ != PackageState::kNotTried) return;
  const int medium = GetMedium();
  if (medium != kMediumPrinterData && medium != kMediumNewerOfPrinterAndUser) return;
  const std::span<BYTE> block = OwnBlock();
  const DWORD size = GetDataSize();
  if (size == 0 || block.size() < size) return;
  bool read = medium == kMediumNewerOfPrinterAndUser && perUserNewer_ && ReadUserPackage(size, block.data());
  if (!read) read = ReadPrinterPackage(size, block.data());
  if (read) {
    package_ = PackageState::kRead;
    SetStates(kFeatureStateRead);
    return;
  }
  // The owner asks every store for every feature: a package that could not be read is not read
  // again (nor noted again) until the next load or save.
  package_ = PackageState::kUnreadable;
  std::vector<BYTE> stored;
  if (GetPrinterDataBytes(GetPrinter(), section_, names_.package, &stored) && stored.size() != size)
    NoteProblem("package " + WideToUtf8(section_) + "\\" + WideToUtf8(names_.package) + " holds " +
                std::to_string(stored.size()) + " bytes, the layout needs " + std::to_string(size) +
                "; its values are not used");
}

HRESULT CPreservation_UserDriverSettings::GetOptionText(const BYTE* data, LPCSTR feature, LPCSTR* text) {
  // A feature of another store is answered without touching the packages.
  if (feature && FindFeatureValue(feature)) ReadPackageOnce();
  return CPreservation::GetOptionText(data, feature, text);
}

HRESULT CPreservation_UserDriverSettings::SetOptionText(BYTE* data, LPCSTR feature, LPCSTR text) {
  if (feature && FindFeatureValue(feature)) ReadPackageOnce();
  const HRESULT result = CPreservation::SetOptionText(data, feature, text);
  if (result == S_OK) GetSystemTime(&timeStamp_);
  return result;
}

bool CPreservation_UserDriverSettings::WriteUserPackage() {
  const std::span<BYTE> block = OwnBlock();
  const DWORD size = GetDataSize();
  if (size == 0 || block.size() < size) return false;
  std::vector<BYTE> scrambled(size);
  int written = 0;
  const bool ok = XorByteScramble(block.data(), static_cast<int>(size), scrambled.data(), &written) &&
                  WritePerUserBinaryBuffer(GetPrinter(), section_, names_.package, scrambled.data(), size);
  NoteWrite(ok, "per-user package " + WideToUtf8(section_) + "\\" + WideToUtf8(names_.package));
  if (!convertedUser_.empty()) convertedUser_.assign(block.begin(), block.begin() + size);
  if (!ok || !GetDescription()) return ok;
  // The per-user copy names its own layout (the printer data may still hold an older one that could
  // not be rewritten), so that it can be converted after the description changes. The identity
  // goes last: a copy whose layout records did not all arrive stays under its older identity.
  std::vector<BYTE> id;
  const DWORD key = GetDescription()->GetCacheKey();
  if (ReadPerUserBinaryList(GetPrinter(), section_, kFeatureDataCacheIdName, id) && id.size() == sizeof(DWORD) &&
      qv::LoadLE<DWORD>(id.data()) == key)
    return ok;
  const std::vector<FeatureStoreEntry>& entries = Entries();
  bool layoutWritten =
      WritePerUserMultiString(GetPrinter(), section_, names_.keywordCache, ScrambledFeatureNames(entries));
  if (layoutName_)
    layoutWritten = WritePerUserBinary(GetPrinter(), section_, *layoutName_,
                                       FeatureDataCacheValueBytes(entries.data(), entries.size())) &&
                    layoutWritten;
  std::vector<BYTE> ownKey(sizeof(DWORD));
  qv::StoreLE<DWORD>(ownKey.data(), key);
  NoteWrite(layoutWritten && WritePerUserBinary(GetPrinter(), section_, kFeatureDataCacheIdName, ownKey),
            "the per-user layout of " + WideToUtf8(section_));
  return ok;
}

bool CPreservation_UserDriverSettings::WriteTimeStamp(bool perUser) {
  const std::vector<BYTE> bytes = TimeBytes(timeStamp_);
  if (perUser)
    return NoteWrite(WritePerUserBinary(GetPrinter(), section_, kUpdateTime, bytes),
                     "per-user " + WideToUtf8(section_) + "\\UpdateTime");
  return NoteWrite(SetPrinterDataBinary(GetPrinter(), section_, kUpdateTime, bytes.data(), bytes.size()),
                   "printer data " + WideToUtf8(section_) + "\\UpdateTime");
}

void CPreservation_UserDriverSettings::SaveAll(HANDLE printer, int medium) {
  if (printer != GetPrinter()) mayWritePrinterData_ = true;
  SetPrinter(printer);
  const int current = GetMedium();
  const bool packageMedium =
      medium == kMediumPrinterData || medium == kMediumUser || medium == kMediumNewerOfPrinterAndUser;
  if (packageMedium && current != medium && GetDataSize() != 0) {
    // Values the current medium does not give keep what the package they are saved to holds.
    ReadAllValues();
    if (!timesCompared_) {
      // A change made before the times were compared stays the newest.
      const SYSTEMTIME changed = timeStamp_;
      CompareUpdateTimes();
      if (!IsZero(changed) && IsLater(changed, timeStamp_)) timeStamp_ = changed;
    }
    std::vector<BYTE> stored(GetDataSize());
    const DWORD size = GetDataSize();
    bool read = (medium == kMediumUser || (medium == kMediumNewerOfPrinterAndUser && perUserNewer_)) &&
                ReadUserPackage(size, stored.data());
    if (!read && medium != kMediumUser) read = ReadPrinterPackage(size, stored.data());
    if (read) AdoptUnreadValues(stored);
  }
  CPreservation::SaveAll(printer, medium);
  // The driver's upgrade (its settings loaded and saved as store kind 8) drops the held settings of
  // features the new description lacks; a load alone, such as a display, writes nothing.
  if (GetStoreKind() == 8)
    for (int held : {kMediumPrinterData, kMediumUser}) DropHeldSettings(held);
  if (package_ == PackageState::kUnreadable) package_ = PackageState::kNotTried;
  const std::span<BYTE> block = OwnBlock();
  const DWORD size = GetDataSize();
  if (FeatureValues().empty() || size == 0 || block.size() < size) return;
  bool printerWritten = false;
  const std::string package = WideToUtf8(section_) + "\\" + WideToUtf8(names_.package);
  switch (medium) {
    case kMediumPrinterData:
      printerWritten = NoteWrite(WritePackage(section_, names_.package, block.data(), size), "package " + package);
      if (!converted_.empty()) converted_.assign(block.begin(), block.begin() + size);
      break;
    case kMediumUser: WriteUserPackage(); break;
    case kMediumNewerOfPrinterAndUser: {
      const int kind = GetStoreKind();
      if (mayWritePrinterData_ && (kind == 0 || kind == 7 || kind == 8 || kind == 10)) {
        printerWritten = WritePackage(section_, names_.package, block.data(), size);
        if (!printerWritten) {
          mayWritePrinterData_ = false;
          NoteProblem("could not write package " + package + "; the values are kept per user");
        }
      }
      WriteUserPackage();
      break;
    }
    default: return;
  }
  // The printer-data time names the printer-data package: it moves only with that package, or a
  // per-user copy written alone would count as older than the printer data it did not reach.
  if (printerWritten) WriteTimeStamp(false);
  if (medium == kMediumNewerOfPrinterAndUser) WriteTimeStamp(true);
}

void CPreservation_UserDriverSettings::CompareUpdateTimes() {
  std::vector<BYTE> bytes;
  GetPrinterDataBytes(GetPrinter(), section_, kUpdateTime, &bytes);
  const SYSTEMTIME printerTime = TimeOf(bytes);
  bytes.clear();
  ReadPerUserBinaryList(GetPrinter(), section_, kUpdateTime, bytes);
  const SYSTEMTIME userTime = TimeOf(bytes);
  perUserNewer_ = !IsZero(userTime) && (IsZero(printerTime) || IsLater(userTime, printerTime));
  timesCompared_ = true;
  timeStamp_ = perUserNewer_ ? userTime : printerTime;
}

void CPreservation_UserDriverSettings::PrepareLoad(HANDLE printer, int medium, int storeKind) {
  // A package that could not be read may have been written since.
  if (package_ == PackageState::kUnreadable) package_ = PackageState::kNotTried;
  CPreservation::PrepareLoad(printer, medium, storeKind);
  CompareUpdateTimes();
}

void CPreservation_UserDriverSettings::DropHeldSettings(int medium) {
  CDeviceDescription_PlugIn* description = GetDescription();
  if (!description) return;
  std::vector<HeldSetting> held = ReadHeldSettings(medium);
  std::vector<std::string> dropped;
  std::erase_if(held, [&](const HeldSetting& setting) {
    DxdNodeHandle node;
    if (description->FindNodeByValue(nullptr, &node, "*Feature:", setting.feature.c_str()) == S_OK) return false;
    dropped.push_back(setting.feature);
    return true;
  });
  // Until the shorter list is written the settings are still stored, and still named as held.
  if (!WriteHeldSettings(medium, held)) return;
  for (const std::string& feature : dropped) ForgetUnusedSetting(feature);
  (medium == kMediumUser ? heldUser_ : heldPrinter_) = std::move(held);
}

void CPreservation_UserDriverSettings::FlushPending(bool identityWritten) {
  const std::span<BYTE> block = OwnBlock();
  const DWORD size = GetDataSize();
  if (size == 0 || block.size() < size) return;
  if (!pendingPrinter_.empty()) {
    if (package_ == PackageState::kUnreadable) package_ = PackageState::kNotTried;
    ApplyPendingValues(pendingPrinter_);
    if (heldPrinter_) PutBackHeldSettings(*heldPrinter_);
    if (identityWritten) {
      if (NoteWrite(WritePackage(section_, names_.package, block.data(), size),
                    "the converted package " + WideToUtf8(section_) + "\\" + WideToUtf8(names_.package)) &&
          heldPrinter_)
        WriteHeldSettings(kMediumPrinterData, *heldPrinter_);
    } else {
      // Written under the old identity, the package would be read as the old layout: it is kept in
      // memory as this process's package instead, and the old one is converted again next time.
      converted_.assign(block.begin(), block.begin() + size);
      NoteProblem("could not write the printer's layout identity; the converted values of " + WideToUtf8(section_) +
                  " are kept for this process only");
    }
  }
  if (!pendingUser_.empty()) {
    ApplyPendingValues(pendingUser_);
    if (heldUser_) PutBackHeldSettings(*heldUser_);
    // The per-user copy follows the printer's layout: while the printer still names the older
    // description (one who may only read it opened it after the description changed), rewriting
    // the copy would drop the settings the older layout holds and leave it under a layout the
    // printer does not have. It is converted again, from the same stored copy, on the next load.
    if (identityWritten) {
      if (WriteUserPackage() && heldUser_) WriteHeldSettings(kMediumUser, *heldUser_);
    } else {
      convertedUser_.assign(block.begin(), block.begin() + size);
    }
  }
}

void CPreservation_UserDriverSettings::ResetStates() {
  CPreservation::ResetStates();
  package_ = PackageState::kNotTried;
}

bool CPreservation_UserDriverSettings::StoreValue(int, const std::string&, const std::string&) { return true; }

std::u16string CPreservation_UserDriverSettings::DriverSettingsNameOf(const std::string& feature) {
  const std::u16string plain = qv::Utf8ToUtf16(feature);
  bool trayFeature = false;
  for (const char* prefix : kTrayPrefixes)
    if (feature.rfind(prefix, 0) == 0) trayFeature = true;
  if (!trayFeature) return plain;
  const WORD code = static_cast<WORD>(GetDescriptionModelId(GetDescription()));
  if (!IsDeviceCodeGroup1(code) && !IsDeviceCodeGroup2(code)) return plain;
  const std::size_t first = feature.find_first_of("0123456789");
  if (first == std::string::npos) return plain;
  std::size_t end = first;
  while (end < feature.size() && std::isdigit(static_cast<unsigned char>(feature[end]))) ++end;
  // A tray number is small; a run of digits too long for one is no tray number.
  if (end - first > 4) return plain;
  const int tray = std::stoi(feature.substr(first, end - first));
  CFeatureOnDevmode* composition = FindFeatureValue("TrayComposition");
  const std::span<BYTE> block = OwnBlock();
  if (!composition || !block.data()) return plain;
  // An unread composition is looked up for this name only: the store's block and the value's state
  // stay as they are, for the medium the store reads from.
  std::string text;
  if (composition->GetState() != kFeatureStateUnread) {
    const char* held = nullptr;
    if (!composition->GetValue(block, &held) || !held) return plain;
    text = held;
  } else {
    // The newer copy's text, as a load of medium 6 would find it, else the description's default.
    std::u16string user, printer;
    const bool userFound = ReadPerUserString(GetPrinter(), section_, u"TrayComposition", user);
    if (userFound && perUserNewer_) text = WideToUtf8(user);
    else if (ReadPrinterDataOption("TrayComposition", printer, false)) text = WideToUtf8(printer);
    else if (userFound) text = WideToUtf8(user);
    else text = composition->GetDefaultOptionName();
  }
  const bool fourTrayHighCapacity = text == "4TrayHC";
  return qv::Utf8ToUtf16(feature.substr(0, first) + std::to_string(MapTrayNumber(fourTrayHighCapacity, tray)));
}

bool CPreservation_UserDriverSettings::ReadPrinterDataOption(const std::string& feature, std::u16string& text,
                                                             bool withDefault) {
  const std::u16string name = qv::Utf8ToUtf16(feature);
  std::u16string value;
  if (GetPrinterDataString(GetPrinter(), section_, name, &value) && !value.empty()) {
    text = value;
    return true;
  }
  value.clear();
  if (GetPrinterDataString(GetPrinter(), kDriverSettingsSection, DriverSettingsNameOf(feature), &value) &&
      !value.empty()) {
    text = value;
    return true;
  }
  return withDefault && ReadDefaultValue(name, text);
}

bool CPreservation_UserDriverSettings::FetchValue(int medium, const std::string& feature, std::string& text) {
  const std::u16string name = qv::Utf8ToUtf16(feature);
  std::u16string value;
  bool found = false;
  switch (medium) {
    case kMediumPrinterData: found = ReadPrinterDataOption(feature, value, true); break;
    case kMediumNewerOfPrinterAndUser: {
      // The per-user value wins when that copy is newer, or when printer data has nothing at all.
      std::u16string user;
      const bool userFound = ReadPerUserString(GetPrinter(), section_, name, user);
      if (userFound && perUserNewer_) {
        value = user;
        found = true;
      } else {
        found = ReadPrinterDataOption(feature, value, true);
        if (!found && userFound) {
          value = user;
          found = true;
        }
      }
      break;
    }
    case kMediumDefault: found = ReadDefaultValue(name, value); break;
    default: return false;
  }
  if (found) text = WideToUtf8(value);
  return found;
}

}  // namespace Qvpf
