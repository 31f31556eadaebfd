// CPrinterDriverSettings: the owner of the setting stores of one plug-in device model. Every
// current-value get and set of a plug-in feature goes to the stores in index order and the first
// store that holds the feature answers; a feature that no store holds answers E_FAIL.
#pragma once

#include <array>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/settings/stores/setting_store.h"
#include "platform/base/devmode.h"
#include "platform/base/win_types.h"

namespace Qvpf {

// A byte block a store reads and writes its feature bytes in: owned, or borrowed from the caller.
class CPreservingMemory {
 public:
  CPreservingMemory() = default;
  CPreservingMemory(const CPreservingMemory&) = delete;
  CPreservingMemory& operator=(const CPreservingMemory&) = delete;
  virtual ~CPreservingMemory();
  // Frees the block when owned; the size is left as it was.
  virtual void Release();

  // A fresh zero-filled block of `size` bytes, owned; null when it cannot be allocated.
  BYTE* Allocate(DWORD size);
  // Borrows the caller's memory.
  BYTE* Attach(BYTE* data, DWORD size);
  BYTE* Data() const { return data_; }
  DWORD Size() const { return size_; }

 private:
  BYTE* data_ = nullptr;
  DWORD size_ = 0;
  bool owned_ = false;
};

class CPreservation;

// One row of the store table: which features a store holds ("*OEMDataType:" and, for three rows,
// the "*Featuretype:" or "*FeatureProperty:" value; null for none).
struct StoreTableRow {
  int index;
  const char* oemDataType;
  const char* featureType;
  const char* featureProperty;
};

class CPrinterDriverSettings {
 public:
  static constexpr int kStoreCount = 9;
  static constexpr int kDevmodeStore = 0;
  static constexpr int kPrinterDataStore = 1;
  static constexpr int kOemdmStore = 5;
  static constexpr int kTemporaryStore = 6;
  static constexpr int kDeviceOptionsStore = 7;
  static constexpr int kDeviceCommunicationStore = 8;
  // Store kinds outside 0 to 10 save and load nothing.
  static constexpr int kStoreKindCount = 11;
  // The feature bytes of a private part start after its header, state bytes and reserved word.
  static constexpr DWORD kFeatureBytesOffset = 28;

  // `privatePart` (every byte of the part the caller has) may be empty.
  CPrinterDriverSettings(CDeviceDescription_PlugIn* description, HANDLE printer, std::span<BYTE> privatePart);
  CPrinterDriverSettings(const CPrinterDriverSettings&) = delete;
  CPrinterDriverSettings& operator=(const CPrinterDriverSettings&) = delete;
  virtual ~CPrinterDriverSettings();

  // Points the DEVMODE store at the feature bytes of the part, when the part's size word and the
  // bytes the span holds both cover them; otherwise the store holds no part at all.
  virtual void AttachPrivatePart(std::span<BYTE> privatePart);
  // The feature's value text decoded from hexadecimal into `buffer`; E_OUTOFMEMORY with the needed
  // size in `size` when the buffer is too small.
  virtual HRESULT GetFeatureData(LPCSTR feature, void* buffer, DWORD* size);
  // The first answer that is not negative, in store order; E_FAIL when no store answers.
  virtual HRESULT GetOption(const DEVMODEW* devmode, DWORD devmodeSize, LPCSTR feature, LPCSTR* option);
  // The bytes as lower-case hexadecimal text, in the first store that takes them.
  virtual HRESULT SetFeatureData(LPCSTR feature, const void* data, DWORD size);
  virtual HRESULT SetOption(DEVMODEW* devmode, DWORD devmodeSize, LPCSTR feature, LPCSTR option);
  // Both report success whatever the stores could do with their media.
  virtual bool SaveSettings(HANDLE printer, int storeKind);
  virtual bool LoadSettings(HANDLE printer, int storeKind);
  // The feature's value state in the store; 3 for an index outside the stores or a feature the
  // store does not hold.
  virtual int GetFeatureState(int storeIndex, LPCSTR feature);
  // The data block a store works on for a call with `devmode`: only the DEVMODE store ever reads a
  // given DEVMODE (its private part's feature bytes); every other store, and every call without a
  // DEVMODE, leaves `data` null and uses the store's own block. False when the DEVMODE holds no
  // private part that can carry the DEVMODE store's features.
  virtual bool SelectStoreData(const DEVMODEW* devmode, DWORD devmodeSize, int storeIndex, const BYTE** data);

  // The process-wide store table, in store index order.
  static const std::array<StoreTableRow, kStoreCount>& StoreTable();
  // The medium code each store saves to, or loads from, for a store kind (7 for a kind outside
  // 0 to 10 on save, and on load also for 9 and 10).
  static int SaveMedium(int storeKind, int storeIndex);
  static int LoadMedium(int storeKind, int storeIndex);

  // The store of an index (null outside 0 to 8), so that a caller can see what it holds, where
  // its values come from and what it could not do.
  CPreservation* GetStore(int index) const;
  // The index of the first store that holds the feature; -1 when none does.
  int FindStoreOf(LPCSTR feature) const;
  // FindStoreOf's answer for every feature some store holds, for a caller that asks of them all.
  std::unordered_map<std::string_view, int> StoresOfFeatures() const;
  // The saved settings of every store whose feature the description no longer has.
  std::set<std::string> SettingsOfMissingFeatures() const;
  // Whether a store keeps the feature's setting stored for the description to have it again.
  bool IsSettingHeld(const std::string& feature) const;
  // What the user is told of one of them, the same words wherever the settings are loaded; `held`
  // as IsSettingHeld says.
  static std::string UnusedSettingText(const std::string& feature, bool held);

 private:
  void InitStores(CDeviceDescription_PlugIn* description, HANDLE printer);
  // "SettingName" from the TEMPORARY store to the DEVMODE and OEMDM stores; the DEVMODE store's
  // "DocPropFileName" (and, for a load, "PrinterPreference") to the OEMDM store.
  void PassContextValues(bool forLoad);
  ISettingStore* Store(int index) const;

  std::array<std::unique_ptr<CPreservation>, kStoreCount> stores_;
  std::array<CPreservingMemory, kStoreCount> buffers_;
};

}  // namespace Qvpf
