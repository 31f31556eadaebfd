// CPreservation_PrinterData_PS: the store of the "PRINTERDATA" features, the settings of the printer
// that every user shares. Its whole data block is kept as one scrambled package, REG_BINARY
// "PackageData_DriverSettings_Ex" in printer data "DriverSettings"; a value the package does not
// supply comes from the REG_SZ value of its name there, else from the description default. The
// account settings are mirrored through the device portal. When the description changed since the
// package was written, the package is converted to the new layout by feature name, with the old
// layout cache and the keyword cache "DriverSettingsFeatureKeywordCache_Ex" that names its records.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "framework/settings/stores/device_portal.h"
#include "framework/settings/stores/preservation.h"

namespace Qvpf {

inline constexpr char16_t kDriverSettingsSection[] = u"DriverSettings";

class CPreservation_PrinterData_PS : public CPreservation {
 public:
  CPreservation_PrinterData_PS();
  ~CPreservation_PrinterData_PS() override;

  // Converts a package of an older layout (when the printer's identity is not the description's
  // key and the old layouts are sound), removes the older forms, then the base.
  bool Init(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oemDataType, const char* featureType,
            const char* featureProperty, bool writeCache) override;
  void WriteKeywordCache(HANDLE printer, const std::vector<FeatureStoreEntry>& entries) override;
  HRESULT GetOptionText(const BYTE* data, LPCSTR feature, LPCSTR* text) override;
  HRESULT SetOptionText(BYTE* data, LPCSTR feature, LPCSTR text) override;
  // The base, then with medium 0 the package and the portal values.
  void SaveAll(HANDLE printer, int medium) override;
  // With medium 0 the portal loads first.
  void PrepareLoad(HANDLE printer, int medium, int storeKind) override;
  // Writes the converted package; without the identity, keeps it as this process's package.
  void FlushPending(bool identityWritten) override;
  void ResetStates() override;
  // Portal settings stay unread (so that the portal answers them) unless the description's
  // "PDLKind" default is "PS".
  void SetStates(DWORD state) override;
  bool StoreValue(int medium, const std::string& feature, const std::string& text) override;
  bool FetchValue(int medium, const std::string& feature, std::string& text) override;
  bool DeleteObsoleteValues(HANDLE printer, const char* oemDataType, const char* featureType,
                            const char* featureProperty) override;
  // The old package converted into the pending values; missing pieces end it quietly.
  virtual bool MigratePackage(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oemDataType,
                              const char* featureType, const char* featureProperty);

  CDevicePortal& Portal() { return *portal_; }
  const std::map<std::u16string, std::u16string>& PendingValues() const { return pending_; }

 private:
  // Reads the package into the store's own block once per medium; every value then counts as read.
  // A failed read is tried again only after a load, a save or a change of medium.
  void ReadPackageOnce();
  // The package of the current layout: the stored one while the printer's identity is the
  // description's key, else the one converted in memory; false (and noted) otherwise. A stored
  // package of another size leaves its size in `size`.
  bool ReadCurrentPackage(DWORD& size, BYTE* buffer);
  // After a conversion that failed: a package of the new layout's size is deleted, another kept.
  void DropUnconvertedPackage();
  // Whether account settings are read from the package (the "PDLKind" default is "PS").
  bool AccountSettingsInPackage();

  std::unique_ptr<CDevicePortal> portal_;
  enum class PackageState { kNotTried, kRead, kUnreadable };
  PackageState package_ = PackageState::kNotTried;
  std::map<std::u16string, std::u16string> pending_;
  std::vector<BYTE> converted_;
};

}  // namespace Qvpf
