#include "framework/settings/stores/preservation_printer_data_ps.h"

#include <algorithm>
#include <vector>

#include "framework/description/support/printer_driver_data.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/stores/feature_data_cache.h"
#include "platform/spooler/printers.h"

namespace Qvpf {

namespace {

constexpr char16_t kPackageName[] = u"PackageData_DriverSettings_Ex";
constexpr char16_t kOlderPackageName[] = u"PackageData_DriverSettings";
constexpr char16_t kKeywordCacheName[] = u"DriverSettingsFeatureKeywordCache_Ex";
constexpr char16_t kOlderKeywordCacheName[] = u"DriverSettingsFeatureKeywordCache";

}  // namespace

CPreservation_PrinterData_PS::CPreservation_PrinterData_PS() : portal_(std::make_unique<CDevicePortal>()) {}

CPreservation_PrinterData_PS::~CPreservation_PrinterData_PS() = default;

bool CPreservation_PrinterData_PS::Init(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oemDataType,
                                        const char* featureType, const char* featureProperty, bool writeCache) {
  SetPrinter(printer);
  if (description && !IsFeatureDataCacheId(printer, description->GetCacheKey())) {
    const bool converted = OldLayoutsConvertible(printer) &&
                           MigratePackage(description, printer, oemDataType, featureType, featureProperty) &&
                           !pending_.empty();
    if (HANDLE full = OpenPrinterByNameWithAllAccess(printer)) {
      DeleteObsoleteValues(full, oemDataType, featureType, featureProperty);
      ClosePrinter(full);
    }
    const bool ok = CPreservation::Init(description, printer, oemDataType, featureType, featureProperty, writeCache);
    if (!converted) DropUnconvertedPackage();
    return ok;
  }
  return CPreservation::Init(description, printer, oemDataType, featureType, featureProperty, writeCache);
}

void CPreservation_PrinterData_PS::DropUnconvertedPackage() {
  std::vector<BYTE> stored;
  if (!GetPrinterDataBytes(GetPrinter(), kDriverSettingsSection, kPackageName, &stored)) return;
  // A package of an older layout that has the new layout's size would be read as the new one once
  // the identity names the new layout: its bytes would land in other features' slots, so it goes.
  // One of another size is never read as the new layout: it stays, unused.
  if (stored.size() != GetDataSize()) {
    NoteProblem("the package of an older layout could not be converted; it is left as it is and not used");
    return;
  }
  bool deleted = false;
  if (HANDLE full = OpenPrinterByNameWithAllAccess(GetPrinter())) {
    deleted = DeletePrinterDataValue(full, kDriverSettingsSection, kPackageName);
    ClosePrinter(full);
  }
  NoteProblem(deleted ? "the package of an older layout could not be converted; its values are dropped"
                      : "the package of an older layout could not be converted, nor deleted; it is not used");
}

bool CPreservation_PrinterData_PS::ReadCurrentPackage(DWORD& size, BYTE* buffer) {
  if (GetDescription() && !IsFeatureDataCacheId(GetPrinter(), GetDescription()->GetCacheKey())) {
    // The printer data names another layout: its package is not this store's.
    if (converted_.size() == size) {
      std::copy(converted_.begin(), converted_.end(), buffer);
      return true;
    }
    std::vector<BYTE> stored;
    if (GetPrinterDataBytes(GetPrinter(), kDriverSettingsSection, kPackageName, &stored))
      NoteProblem("the printer's layout identity names another description; the package is not used");
    return false;
  }
  return ReadPackage(kDriverSettingsSection, kPackageName, size, buffer);
}

bool CPreservation_PrinterData_PS::MigratePackage(CDeviceDescription_PlugIn* description, HANDLE printer,
                                                  const char* oemDataType, const char* featureType,
                                                  const char* featureProperty) {
  std::vector<std::u16string> names;
  std::vector<BYTE> layout;
  std::u16string package = kPackageName;
  std::optional<std::u16string> layoutName;
  if (GetPrinterDataMultiSz(printer, u"", kKeywordCacheName, &names)) {
    layoutName = GetCacheValueNameEx(oemDataType, featureType, featureProperty);
  } else if (GetPrinterDataMultiSz(printer, u"", kOlderKeywordCacheName, &names)) {
    layoutName = GetCacheValueName(oemDataType, featureType, featureProperty);
    package = kOlderPackageName;
  } else {
    return false;
  }
  if (!layoutName || !GetPrinterDataBytes(printer, u"", *layoutName, &layout)) return false;
  // A store that held no features left nothing to convert.
  if (names.empty()) return false;
  if (!LoadPackageFeatures(description, names, layout.data(), static_cast<DWORD>(layout.size()))) {
    NoteProblem("the keyword cache does not name the records of " + WideToUtf8(*layoutName) +
                "; the values of the older layout are not converted");
    return false;
  }
  std::vector<BYTE> old(GetPackageDataSize());
  DWORD size = static_cast<DWORD>(old.size());
  const bool read = !old.empty() && ReadPackage(kDriverSettingsSection, package, size, old.data());
  if (read) CollectPackageTexts(old, pending_);
  ReleasePackageFeatures();
  return read;
}

void CPreservation_PrinterData_PS::WriteKeywordCache(HANDLE printer, const std::vector<FeatureStoreEntry>& entries) {
  SetPrinterDataMultiSz(printer, u"", kKeywordCacheName, ScrambledFeatureNames(entries));
}

void CPreservation_PrinterData_PS::ReadPackageOnce() {
  if (package_ != PackageState::kNotTried || GetMedium() != kMediumPrinterData) return;
  const std::span<BYTE> block = OwnBlock();
  const DWORD size = GetDataSize();
  if (size == 0 || block.size() < size) return;
  DWORD stored = size;
  if (ReadCurrentPackage(stored, block.data())) {
    package_ = PackageState::kRead;
    SetStates(kFeatureStateRead);
    return;
  }
  // The owner asks every store for every feature: a package that could not be read is not read
  // again (nor noted again) until the next load or save.
  package_ = PackageState::kUnreadable;
  if (stored != size)
    NoteProblem("package DriverSettings\\PackageData_DriverSettings_Ex holds " + std::to_string(stored) +
                " bytes, the layout needs " + std::to_string(size) + "; its values are not used");
}

HRESULT CPreservation_PrinterData_PS::GetOptionText(const BYTE* data, LPCSTR feature, LPCSTR* text) {
  // A feature of another store is answered without touching the package.
  if (feature && FindFeatureValue(feature)) ReadPackageOnce();
  return CPreservation::GetOptionText(data, feature, text);
}

HRESULT CPreservation_PrinterData_PS::SetOptionText(BYTE* data, LPCSTR feature, LPCSTR text) {
  if (feature && FindFeatureValue(feature)) ReadPackageOnce();
  return CPreservation::SetOptionText(data, feature, text);
}

void CPreservation_PrinterData_PS::SaveAll(HANDLE printer, int medium) {
  SetPrinter(printer);
  if (medium == kMediumPrinterData && GetMedium() != kMediumPrinterData && GetDataSize() != 0) {
    // Values the current medium does not give keep what the package they are saved to holds;
    // account settings keep what the portal holds (outside tools keep theirs there).
    portal_->LoadPortalValues(printer);
    ReadAllValues();
    std::vector<BYTE> stored(GetDataSize());
    DWORD size = GetDataSize();
    if (ReadCurrentPackage(size, stored.data())) {
      AdoptUnreadValues(stored);
      if (!AccountSettingsInPackage())
        for (const auto& [name, value] : FeatureValues())
          if (value->GetState() == kFeatureStateRead && CDevicePortal::IsPortalSetting(qv::Utf8ToUtf16(name)))
            value->SetState(kFeatureStateUnread);
    }
  }
  CPreservation::SaveAll(printer, medium);
  if (medium != kMediumPrinterData || GetDataSize() == 0) return;
  const std::span<BYTE> block = OwnBlock();
  if (block.size() < GetDataSize()) return;
  NoteWrite(WritePackage(kDriverSettingsSection, kPackageName, block.data(), GetDataSize()),
            "package DriverSettings\\PackageData_DriverSettings_Ex");
  if (package_ == PackageState::kUnreadable) package_ = PackageState::kNotTried;
  if (!converted_.empty()) converted_.assign(block.begin(), block.begin() + GetDataSize());
  // Only a store that holds account settings speaks for them: saving the portal's empty map
  // would overwrite what outside tools keep there.
  bool holdsPortalSettings = false;
  for (const auto& [name, value] : FeatureValues())
    if (CDevicePortal::IsPortalSetting(qv::Utf8ToUtf16(name))) holdsPortalSettings = true;
  if (holdsPortalSettings) NoteWrite(portal_->SavePortalValues(printer), "the account settings of the device portal");
}

void CPreservation_PrinterData_PS::PrepareLoad(HANDLE printer, int medium, int storeKind) {
  // A package that could not be read may have been written since.
  if (package_ == PackageState::kUnreadable) package_ = PackageState::kNotTried;
  if (medium == kMediumPrinterData) portal_->LoadPortalValues(printer);
  CPreservation::PrepareLoad(printer, medium, storeKind);
}

void CPreservation_PrinterData_PS::FlushPending(bool identityWritten) {
  if (pending_.empty()) return;
  const std::span<BYTE> block = OwnBlock();
  if (block.size() < GetDataSize() || GetDataSize() == 0) return;
  ApplyPendingValues(pending_);
  if (identityWritten) {
    NoteWrite(WritePackage(kDriverSettingsSection, kPackageName, block.data(), GetDataSize()),
              "the converted package DriverSettings\\PackageData_DriverSettings_Ex");
    if (package_ == PackageState::kUnreadable) package_ = PackageState::kNotTried;
    return;
  }
  // Written under the old identity, the package would be read as the old layout: it is kept in
  // memory as this process's package instead, and the old one is converted again next time.
  converted_.assign(block.begin(), block.begin() + GetDataSize());
  NoteProblem("could not write the printer's layout identity; the converted values are kept for this process only");
}

bool CPreservation_PrinterData_PS::AccountSettingsInPackage() {
  CFeatureOnDevmode* kind = FindFeatureValue("PDLKind");
  return kind && kind->GetDefaultOptionName() == "PS";
}

void CPreservation_PrinterData_PS::ResetStates() {
  CPreservation::ResetStates();
  package_ = PackageState::kNotTried;
}

void CPreservation_PrinterData_PS::SetStates(DWORD state) {
  if (AccountSettingsInPackage()) {
    CPreservation::SetStates(state);
    return;
  }
  for (const auto& [name, value] : FeatureValues())
    value->SetState(CDevicePortal::IsPortalSetting(qv::Utf8ToUtf16(name)) ? kFeatureStateUnread : state);
}

bool CPreservation_PrinterData_PS::StoreValue(int medium, const std::string& feature, const std::string& text) {
  if (medium != kMediumPrinterData) return false;
  return portal_->SetPortalValue(qv::Utf8ToUtf16(feature), qv::Utf8ToUtf16(text));
}

bool CPreservation_PrinterData_PS::FetchValue(int medium, const std::string& feature, std::string& text) {
  const std::u16string name = qv::Utf8ToUtf16(feature);
  std::u16string value;
  bool found = false;
  switch (medium) {
    case kMediumPrinterData:
      found = portal_->GetPortalValue(name, value) || ReadPrinterDataValue(kDriverSettingsSection, name, value);
      break;
    case kMediumDefault: found = portal_->GetPortalValue(name, value) || ReadDefaultValue(name, value); break;
    default: return false;
  }
  if (found) text = WideToUtf8(value);
  return found;
}

bool CPreservation_PrinterData_PS::DeleteObsoleteValues(HANDLE printer, const char* oemDataType,
                                                        const char* featureType, const char* featureProperty) {
  DeletePrinterDataValue(printer, kDriverSettingsSection, kOlderPackageName);
  if (const auto older = GetCacheValueName(oemDataType, featureType, featureProperty))
    DeletePrinterDataValue(printer, u"", *older);
  DeletePrinterDataValue(printer, u"", kOlderKeywordCacheName);
  return true;
}

}  // namespace Qvpf
