// CPreservation_UserDriverSettings: the two stores of the "EXTERNAL_PRINTERDATA" features, device
// options (kind 1, "*FeatureProperty:" "DEVICE_OPTIONS" or none) and device communication (kind
// 0, "DEVICE_COMMUNICATION"). Each keeps its whole data block as one scrambled package in printer
// data, section "DriverSettings\DeviceOptions" or "DriverSettings\DeviceCommunication", and as a
// per-user copy in the same section of the printer's per-user key; "UpdateTime" (a SYSTEMTIME,
// 16 bytes) in both says which copy is newer, and with medium 6 the newer copy wins. A user who
// cannot write printer data keeps the values in the per-user copy only, and they win next time.
// Packages of an older layout are converted by feature name, in printer data and per user; the
// settings of features the description no longer has are held beside the converted package (the
// description may have been edited where it is installed) and put back when it has them again,
// until the driver's upgrade (store kind 8) drops them.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/settings/stores/held_settings.h"
#include "framework/settings/stores/preservation.h"

namespace Qvpf {

inline constexpr int kDeviceCommunicationStore = 0;
inline constexpr int kDeviceOptionsStore = 1;

class CPreservation_UserDriverSettings : public CPreservation {
 public:
  // `kind`: 1 device options, 0 device communication.
  explicit CPreservation_UserDriverSettings(int kind);
  ~CPreservation_UserDriverSettings() override;

  bool Init(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oemDataType, const char* featureType,
            const char* featureProperty, bool writeCache) override;
  void WriteKeywordCache(HANDLE printer, const std::vector<FeatureStoreEntry>& entries) override;
  HRESULT GetOptionText(const BYTE* data, LPCSTR feature, LPCSTR* text) override;
  // A set that succeeds stamps the current time.
  HRESULT SetOptionText(BYTE* data, LPCSTR feature, LPCSTR text) override;
  // The base, then the package by medium (0 printer data, 1 per user, 6 both where allowed), then
  // the time stamps.
  void SaveAll(HANDLE printer, int medium) override;
  // The base, then which copy is newer.
  void PrepareLoad(HANDLE printer, int medium, int storeKind) override;
  // The converted printer-data values are written only with the identity (else kept for this
  // process); the converted per-user values likewise only once the printer names the new layout.
  void FlushPending(bool identityWritten) override;
  void ResetStates() override;
  // Values reach their media only as packages: true, nothing written.
  bool StoreValue(int medium, const std::string& feature, const std::string& text) override;
  bool FetchValue(int medium, const std::string& feature, std::string& text) override;
  // The older printer-data forms.
  bool DeleteObsoleteValues(HANDLE printer, const char* oemDataType, const char* featureType,
                            const char* featureProperty) override;

  // The old package of `medium` (0 printer data, 1 per user) converted into that medium's
  // pending values; missing pieces end it quietly.
  virtual bool MigratePackage(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oemDataType,
                              const char* featureType, const char* featureProperty, int medium);
  // The per-user "FeatureDataCache_ID" of the section exists and is not `key`.
  virtual bool IsUserCacheIdStale(DWORD key);

  int Kind() const { return kind_; }
  const std::u16string& Section() const { return section_; }
  bool IsPerUserNewer() const { return perUserNewer_; }
  const SYSTEMTIME& TimeStamp() const { return timeStamp_; }

 private:
  struct Names {
    const char16_t* package;
    const char16_t* olderPackage;
    const char16_t* keywordCache;
    const char16_t* olderKeywordCache;
  };
  // The keyword cache, the layout cache and the package name of `medium`'s old layout.
  bool ReadOldLayout(HANDLE printer, int medium, std::vector<std::u16string>& names, std::vector<BYTE>& layout,
                     std::u16string& package);
  bool ReadPackageFrom(int medium, const std::u16string& name, DWORD size, BYTE* buffer);
  void DeleteObsoleteValuesOf(HANDLE printer, int medium);
  void CompareUpdateTimes();
  void ReadPackageOnce();
  // The printer-data package of the current layout: the stored one while the printer's identity is
  // the description's key, else the one converted in memory; false (and noted) otherwise.
  bool ReadPrinterPackage(DWORD size, BYTE* buffer);
  // The per-user package, unless its layout identity names another description.
  bool ReadUserPackage(DWORD size, BYTE* buffer);
  // After a conversion that failed: a printer-data package of the new layout's size is deleted
  // (it would be read as the new layout), another kept unused.
  void DropUnconvertedPackage();
  // The block, scrambled, as the per-user package; then, unless the per-user layout identity is
  // already the description's key, the store's own keyword cache, layout records and that key.
  bool WriteUserPackage();
  std::vector<HeldSetting> ReadHeldSettings(int medium);
  // An empty list deletes the value.
  bool WriteHeldSettings(int medium, const std::vector<HeldSetting>& held);
  // The driver was upgraded: the held settings of `medium` whose features the description lacks go.
  void DropHeldSettings(int medium);
  // Adds to `held` the settings the older package keeps of features `description` lacks.
  void HoldMissingSettings(CDeviceDescription_PlugIn* description, const std::vector<std::u16string>& names,
                           const std::vector<BYTE>& layout, const std::vector<BYTE>& oldBlock,
                           std::vector<HeldSetting>& held);
  // Held values of features the store has now go into the block (when their form fits the
  // feature's slot) and leave the list.
  void PutBackHeldSettings(std::vector<HeldSetting>& held);
  // The held settings of the copy the store goes by (`medium`'s converted list, else what is stored)
  // that the description still lacks are named as held.
  void NoteHeldSettings(CDeviceDescription_PlugIn* description, int medium);
  bool WriteTimeStamp(bool perUser);
  // The printer-data text of the feature: its section, then "DriverSettings" (a tray feature under
  // its translated name on devices of device-code group 1 or 2), then, with `withDefault`, the default.
  bool ReadPrinterDataOption(const std::string& feature, std::u16string& text, bool withDefault);
  std::u16string DriverSettingsNameOf(const std::string& feature);

  int kind_;
  SYSTEMTIME timeStamp_{};
  bool perUserNewer_ = false;
  bool timesCompared_ = false;
  bool mayWritePrinterData_ = true;
  std::u16string section_;
  Names names_;
  std::optional<std::u16string> layoutName_;
  std::optional<std::u16string> olderLayoutName_;
  enum class PackageState { kNotTried, kRead, kUnreadable };
  PackageState package_ = PackageState::kNotTried;
  std::map<std::u16string, std::u16string> pendingPrinter_;
  std::map<std::u16string, std::u16string> pendingUser_;
  std::vector<BYTE> converted_;
  // The per-user copy converted to the new layout while the printer could not take it: this
  // process's per-user values (the stored copy stays in its older layout).
  std::vector<BYTE> convertedUser_;
  // The held settings that go with the converted package of printer data (per user); none when no
  // package was converted in this process.
  std::optional<std::vector<HeldSetting>> heldPrinter_;
  std::optional<std::vector<HeldSetting>> heldUser_;
};

}  // namespace Qvpf
