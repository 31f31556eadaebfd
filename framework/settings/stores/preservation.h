// CPreservation: the base of the setting stores. A store holds the features of the description that
// its row selects ("*OEMDataType:" and, for two rows, "*Featuretype:" or "*FeatureProperty:"), lays
// out one typed slot per feature in its data block, and keeps one value object per feature that reads
// and writes the feature's bytes there. Values are read from the store's medium only when first asked
// for; SaveAll writes every value to a medium. Values of features marked "Encrypt" are scrambled on
// the way to every medium and unscrambled on the way back.
//
// The subclasses decide, per medium code, which primitive a value goes through (StoreValue and
// FetchValue); the base supplies the primitives: printer data, the per-user registry, saved settings,
// the doc-property INI file and the description default. What a store needs of the rest of the driver
// it learns through context values ("SettingName", "DocPropFileName", "PrinterPreference"); a store
// never calls the device model.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/settings/stores/feature_on_devmode.h"
#include "framework/settings/stores/setting_store.h"
#include "platform/base/win_types.h"

namespace Qvpf {

// Medium codes a store understands (what each subclass does with each is its own).
inline constexpr int kMediumPrinterData = 0;
inline constexpr int kMediumUser = 1;
inline constexpr int kMediumFavorite = 2;
inline constexpr int kMediumDocProp = 4;
inline constexpr int kMediumNewerOfPrinterAndUser = 6;
inline constexpr int kMediumNone = 7;
inline constexpr int kMediumDefault = 8;
inline constexpr int kMediumKeep = 9;

// Load status of a store.
inline constexpr DWORD kLoadStatusDefault = 0;  // at least one value fell back to the description default
inline constexpr DWORD kLoadStatusMedium = 1;   // every value so far came from the medium
inline constexpr DWORD kLoadStatusNone = 3;     // nothing read since the last reset

// The text a doc-property INI read answers for a key it does not hold.
inline constexpr char16_t kIniNoData[] = u"NoData";


// The layout the DEVMODE store collects from the description: its "OEMDM_MUST" features, ordered by
// their "*DMOrder:" texts, with offsets from 0. The light accessor lays out the private DEVMODE part
// by it when the printer has no layout cache.
bool CollectDevmodeStoreLayout(CDeviceDescription_PlugIn* description, std::vector<FeatureStoreEntry>& entries);

// The printer of `printer` opened again by its name with full access, for the removal of values an
// older driver left; null when its name cannot be read or it cannot be opened so. The caller closes it.
HANDLE OpenPrinterByNameWithAllAccess(HANDLE printer);

class CPreservation : public ISettingStore {
 public:
  // Looked up by any text form of a name, so that a look-up makes no string of its own.
  using FeatureValueMap = std::map<std::string, std::unique_ptr<CFeatureOnDevmode>, std::less<>>;

  CPreservation();
  CPreservation(const CPreservation&) = delete;
  CPreservation& operator=(const CPreservation&) = delete;
  ~CPreservation() override;

  virtual void SetPrinter(HANDLE printer);
  // Binds the store to the description (the first one given) and builds its features: from the
  // printer's layout cache when its identity is the description's cache key and the cache is sound,
  // else from the description, writing the cache when `writeCache` is set.
  virtual bool Init(CDeviceDescription_PlugIn* description, HANDLE printer, const char* oemDataType,
                    const char* featureType, const char* featureProperty, bool writeCache);
  // One value object per entry; a second feature of a name does not replace the first.
  virtual void CreateFeatureValues(const std::vector<FeatureStoreEntry>& entries);
  virtual void WriteKeywordCache(HANDLE printer, const std::vector<FeatureStoreEntry>& entries);
  // Value objects for an older layout (`names` in record order, scrambled as the keyword cache keeps
  // them; `cache` a layout-cache value in either form), in the package map under the plain wide
  // names. False without names or cache, or when their counts differ.
  virtual bool LoadPackageFeatures(CDeviceDescription_PlugIn* description, const std::vector<std::u16string>& names,
                                   const BYTE* cache, DWORD size);
  // The top-level "*Feature:" nodes the row selects, in description order.
  virtual bool SelectFeatures(CDeviceDescription_PlugIn* description, const char* oemDataType, const char* featureType,
                              const char* featureProperty, std::vector<DxdNodeHandle>& nodes);
  virtual bool MakeEntry(const DxdNodeHandle& node, FeatureStoreEntry& entry);
  virtual bool ReadDataType(const DxdNodeHandle& node, FeatureStoreEntry& entry);
  virtual bool ReadInputType(const DxdNodeHandle& node, FeatureStoreEntry& entry);
  virtual bool ReadSecurity(const DxdNodeHandle& node, FeatureStoreEntry& entry);
  virtual bool ReadDefaultOption(const DxdNodeHandle& node, FeatureStoreEntry& entry);
  virtual bool ReadDmOrder(const DxdNodeHandle& node, FeatureStoreEntry& entry);
  virtual bool CollectEntries(CDeviceDescription_PlugIn* description, const char* oemDataType, const char* featureType,
                              const char* featureProperty, std::vector<FeatureStoreEntry>& entries);
  // 9 changes nothing; another code resets every value's state when it differs from the current
  // one, and always for 2 (saved settings), so that values are read again from the new medium.
  virtual void SetMedium(int medium);
  bool Release() override;
  virtual bool ReleasePackageFeatures();
  DWORD GetDataSize() override { return dataSize_; }
  virtual DWORD GetPackageDataSize() { return packageDataSize_; }
  // False, and no block kept (not even the one attached before), for no block or one smaller than
  // the data size.
  bool AttachData(BYTE* data, DWORD length) override;
  HRESULT SetOptionText(BYTE* data, LPCSTR feature, LPCSTR text) override;
  HRESULT GetOptionText(const BYTE* data, LPCSTR feature, LPCSTR* text) override;
  // Every value in feature-name order, read first from the current medium when not read yet, and
  // when that medium gives nothing, from the saving medium (a value found nowhere is not written as
  // a value of its own; a store that keeps a package writes its whole block after this).
  virtual void SaveAll(HANDLE printer, int medium);
  virtual void PrepareLoad(HANDLE printer, int medium, int storeKind);
  virtual void SetStoreKind(int storeKind) { storeKind_ = storeKind; }
  virtual int GetStoreKind() { return storeKind_; }
  int GetFeatureState(LPCSTR feature) override;
  virtual DWORD GetLoadStatus() { return loadStatus_; }
  // After the printer's identity was set (or could not be): the values converted from a package of
  // an older layout go into the block, and are written only when `identityWritten`.
  virtual void FlushPending(bool identityWritten) { (void)identityWritten; }
  // "DWORD" and 1 unless the feature has "*DataType:"; a second list item is the count.
  virtual bool ReadDataTypeName(const DxdNodeHandle& node, std::string& typeName, unsigned& count);
  // The first value of the keyword under the node, through the process-wide attribute cache.
  virtual const char* GetAttribute(const DxdNodeHandle& node, const char* keyword);
  virtual HRESULT ApplyText(BYTE* data, CFeatureOnDevmode* value, const char* text);
  virtual void ResetStates();
  virtual void SetStates(DWORD state);
  // What a subclass does with a medium code; the base has no medium.
  virtual bool StoreValue(int medium, const std::string& feature, const std::string& text);
  virtual bool FetchValue(int medium, const std::string& feature, std::string& text);
  // An entry for `node` of the current description with the slot fields of `stored`.
  virtual bool FillEntry(const DxdNodeHandle& node, const FeatureStoreEntry& stored, FeatureStoreEntry& entry);

  // Media primitives; a section is relative to "PrinterDriverData" or to the printer's per-user key.
  virtual bool ReadIniValueAgain(const std::u16string& section, const std::u16string& name, std::u16string& text);
  virtual bool ReadIniValue(const std::u16string& section, const std::u16string& name, std::u16string& text);
  // The per-user value, else printer data, else the description default.
  virtual bool ReadUserValue(const std::u16string& section, const std::u16string& name, std::u16string& text);
  // The per-user value (a saved-settings entry), else the description default.
  virtual bool ReadFavoriteValue(const std::u16string& section, const std::u16string& name, std::u16string& text);
  // Printer data, else the description default.
  virtual bool ReadPrinterDataValue(const std::u16string& section, const std::u16string& name, std::u16string& text);
  // The feature's default text; the load status becomes 0. False for a feature the store lacks.
  virtual bool ReadDefaultValue(const std::u16string& name, std::u16string& text);
  // The same for a narrow name and text, without the wide round trip where both are plain ASCII.
  bool ReadDefaultText(const std::string& feature, std::string& text);
  virtual bool WriteIniValue(const std::u16string& section, const std::u16string& name, const std::u16string& text);
  virtual bool WriteUserValue(const std::u16string& section, const std::u16string& name, const std::u16string& text);
  // The bytes XOR-ed with the scrambler's byte key, as REG_BINARY printer data; false for no bytes.
  virtual bool WritePackage(const std::u16string& section, const std::u16string& name, const BYTE* bytes, DWORD size);
  // Reads a package of exactly `size` bytes and unscrambles it into `buffer`; a stored package of
  // another size leaves its size in `size`.
  virtual bool ReadPackage(const std::u16string& section, const std::u16string& name, DWORD& size, BYTE* buffer);
  virtual bool WritePrinterDataValue(const std::u16string& section, const std::u16string& name,
                                     const std::u16string& text);

  // The base keeps the description's order.
  virtual void SortEntries(std::vector<FeatureStoreEntry>& entries);
  // Offsets from `runningSize` on; the final running size becomes the data size.
  virtual void AssignOffsets(DWORD runningSize, std::vector<FeatureStoreEntry>& entries);
  virtual bool LoadFeatureValue(int medium, const std::string& feature, CFeatureOnDevmode* value);
  // Applies the texts of the map (the description default for a feature the map lacks) to the
  // store's own block and empties the map.
  virtual void ApplyPendingValues(std::map<std::u16string, std::u16string>& values);
  virtual bool DeleteObsoleteValues(HANDLE printer, const char* oemDataType, const char* featureType,
                                    const char* featureProperty);

  void SetContextValue(const std::u16string& name, const std::u16string& value);
  bool GetContextValue(const std::u16string& name, std::u16string& value) const;

  // Whether the stored packages of an older layout may be converted when the store is initialised
  // for a description whose key is not the printer's cache identity: the identity and its check
  // value agreed before this model began rewriting the caches. The settings owner takes that
  // answer once, before the first store writes anything; a store used on its own asks the printer.
  void SetOldLayoutsConvertible(bool convertible) { oldLayoutsConvertible_ = convertible; }

  // What the store could not do since the problems were last cleared: a value or package it
  // could not write, a stored package or layout it did not take. The settings owner reports
  // success whatever its stores did; these lines say what happened.
  const std::vector<std::string>& Problems() const { return problems_; }
  // The features whose values a package of an older layout holds but the description no longer
  // has (renamed or removed since the package was written), in name order. Their values cannot be
  // carried into the new layout; the caller tells the user which settings go unused.
  const std::set<std::string>& SettingsOfMissingFeatures() const { return settingsOfMissingFeatures_; }
  // Of those, the ones kept stored beside the package (the installed description was edited in
  // place): they come back when the description has the feature again.
  const std::set<std::string>& HeldSettings() const { return heldSettings_; }
  // Whether a block is attached (the DEVMODE store has none without a private part).
  bool HasBlock() const { return data_ != nullptr; }
  void ClearProblems() { problems_.clear(); }
  // How many problems the store has met in its life, repeats and those beyond the kept lines
  // included: a caller compares it before and after an operation.
  std::size_t ProblemCount() const { return problemCount_; }

  int GetMedium() const { return medium_; }
  CDeviceDescription_PlugIn* GetDescription() const { return description_; }
  HANDLE GetPrinter() const { return printer_; }
  // The value object of a feature the store holds, or null.
  CFeatureOnDevmode* FindFeatureValue(std::string_view feature) const;
  const FeatureValueMap& FeatureValues() const { return featureValues_; }
  const std::map<std::u16string, std::unique_ptr<CFeatureOnDevmode>>& PackageFeatures() const {
    return packageFeatures_;
  }

 protected:
  // Takes the description when the store has none yet (its data size then starts at 0).
  void BindDescription(CDeviceDescription_PlugIn* description);
  // Orders entries by the text of each feature's "*DMOrder:" entry, byte by byte as unsigned
  // characters, a prefix first, no entry as the empty text; equal texts keep their order. The
  // DEVMODE store lays out its features so, as the light accessor expects.
  void SortEntriesByDmOrder(std::vector<FeatureStoreEntry>& entries);
  // Whether the feature's text goes into INI files unencoded (a byte array, already hexadecimal).
  bool IsUnencodedIniText(const std::u16string& name) const;
  void SetLoadStatus(DWORD status) { loadStatus_ = status; }
  // The store's own block as a span, or an empty one.
  std::span<BYTE> OwnBlock() const;
  void NoteProblem(std::string text);
  // The store keeps `feature`'s setting although the description lacks the feature (see HeldSettings).
  void NoteHeldSetting(const std::string& feature) { heldSettings_.insert(feature); }
  // The setting of `feature` is no longer stored: it goes from SettingsOfMissingFeatures and HeldSettings.
  void ForgetUnusedSetting(const std::string& feature) {
    heldSettings_.erase(feature);
    settingsOfMissingFeatures_.erase(feature);
  }
  // Whether the block itself is where the values live (the DEVMODE store's private part), so that
  // an unread value is still a value.
  virtual bool BlockHoldsValues() const { return false; }
  // The slots of the values not read yet are taken from `package` (a stored block of this layout);
  // they then count as read. Set values keep theirs.
  void AdoptUnreadValues(std::span<const BYTE> package);
  // Every value not read yet, read from the current medium.
  void ReadAllValues();
  // Notes "could not write <what>" when `written` is false; answers `written`.
  bool NoteWrite(bool written, const std::string& what);
  bool OldLayoutsConvertible(HANDLE printer) const;
  // The texts of the package features (an older layout) read from `oldBlock`, scrambled for
  // features marked "Encrypt", under their wide names.
  void CollectPackageTexts(std::span<const BYTE> oldBlock, std::map<std::u16string, std::u16string>& texts);
  // The names of the features of `entries`, in entry order, scrambled as a keyword cache keeps them.
  std::vector<std::u16string> ScrambledFeatureNames(const std::vector<FeatureStoreEntry>& entries) const;
  // The layout entries of the store's features, as Init read or built them.
  const std::vector<FeatureStoreEntry>& Entries() const { return entries_; }

 private:
  // The layout of the printer's cache value `cacheName`, when its identity names the description and
  // the value fits it: kept from an earlier read of this process, or read and then kept.
  bool ReadCachedLayout(HANDLE printer, const std::u16string& cacheName, std::vector<FeatureStoreEntry>& entries);

  int medium_ = kMediumNone;
  FeatureValueMap featureValues_;
  std::map<std::u16string, std::unique_ptr<CFeatureOnDevmode>> packageFeatures_;
  HANDLE printer_ = nullptr;
  CDeviceDescription_PlugIn* description_ = nullptr;
  DWORD loadStatus_ = kLoadStatusNone;
  DWORD dataLength_ = 0;
  BYTE* data_ = nullptr;
  DWORD packageDataSize_ = 0x10000;
  DWORD dataSize_ = 0x10000;
  std::map<std::u16string, std::u16string> contextValues_;
  int storeKind_ = 9;
  // Set when the last fetch fell back to the description default (plain text, never scrambled).
  bool fetchedDefault_ = false;
  std::optional<bool> oldLayoutsConvertible_;
  std::vector<std::string> problems_;
  std::size_t problemCount_ = 0;
  std::set<std::string> settingsOfMissingFeatures_;
  std::set<std::string> heldSettings_;
  std::vector<FeatureStoreEntry> entries_;
};

}  // namespace Qvpf
