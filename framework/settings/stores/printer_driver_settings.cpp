#include "framework/settings/stores/printer_driver_settings.h"

#include <algorithm>
#include <new>
#include <span>
#include <string>

#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/qv_file.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/doc_prop_file.h"
#include "framework/settings/stores/feature_data_cache.h"
#include "framework/settings/stores/preservation.h"
#include "framework/settings/stores/preservation_devmode.h"
#include "framework/settings/stores/preservation_non_dev.h"
#include "framework/settings/stores/preservation_printer_data_ps.h"
#include "framework/settings/stores/preservation_temp.h"
#include "framework/settings/stores/preservation_user_driver_settings.h"
#include "framework/settings/stores/preservation_user_info.h"
#include "framework/settings/stores/private_devmode_part.h"
#include "platform/base/byte_order.h"

namespace Qvpf {

CPreservingMemory::~CPreservingMemory() { CPreservingMemory::Release(); }

void CPreservingMemory::Release() {
  if (owned_) delete[] data_;
  data_ = nullptr;
  owned_ = false;
}

BYTE* CPreservingMemory::Allocate(DWORD size) {
  Release();
  data_ = new (std::nothrow) BYTE[size ? size : 1]();
  owned_ = data_ != nullptr;
  size_ = data_ ? size : 0;
  return data_;
}

BYTE* CPreservingMemory::Attach(BYTE* data, DWORD size) {
  Release();
  data_ = data;
  size_ = size;
  return data_;
}

namespace {

// Medium codes by store kind (rows 0 to 10) and store index (columns 0 to 6, then 7 for both
// device-option stores).
constexpr int kSaveMedia[CPrinterDriverSettings::kStoreKindCount][8] = {
    {7, 0, 7, 1, 7, 7, 7, 6},  // 0
    {7, 7, 0, 7, 7, 0, 7, 6},  // 1
    {7, 7, 1, 7, 7, 1, 7, 6},  // 2
    {7, 7, 1, 7, 7, 4, 7, 6},  // 3
    {7, 7, 7, 7, 1, 7, 7, 6},  // 4
    {2, 7, 7, 7, 7, 2, 7, 7},  // 5
    {7, 7, 7, 7, 7, 4, 7, 7},  // 6
    {7, 0, 0, 0, 0, 0, 7, 0},  // 7
    {7, 0, 0, 0, 0, 0, 7, 0},  // 8
    {7, 7, 7, 7, 7, 7, 7, 7},  // 9
    {7, 7, 7, 7, 7, 7, 7, 6},  // 10
};
constexpr int kLoadMedia[CPrinterDriverSettings::kStoreKindCount][8] = {
    {7, 0, 1, 1, 1, 7, 7, 6},  // 0
    {7, 0, 0, 1, 1, 0, 7, 6},  // 1
    {7, 0, 1, 1, 1, 1, 7, 6},  // 2
    {7, 0, 1, 1, 1, 4, 7, 6},  // 3
    {7, 0, 1, 1, 1, 4, 7, 6},  // 4
    {2, 7, 7, 7, 7, 2, 7, 7},  // 5
    {9, 9, 9, 9, 9, 4, 9, 9},  // 6
    {7, 8, 8, 8, 8, 8, 7, 8},  // 7
    {7, 0, 0, 0, 0, 0, 7, 0},  // 8
    {7, 7, 7, 7, 7, 7, 7, 7},  // 9
    {7, 7, 7, 7, 7, 7, 7, 7},  // 10
};

// Before a save that keeps the OEMDM store's values in the doc-property file: without a usable
// file name a fresh file of the temporary folder is made and named in the DEVMODE, as the document
// sheet does, so that the values are kept and travel with the DEVMODE. True when one was named.
bool NameFreshDocPropFile(CPreservation& devmode, CPreservation& oemdm, HANDLE printer) {
  // Without the setting no DEVMODE could name a file; without values none is needed.
  if (oemdm.FeatureValues().empty() || !devmode.FindFeatureValue("DocPropFileName")) return false;
  std::u16string path;
  if (oemdm.GetContextValue(u"DocPropFileName", path) && !path.empty()) return false;
  CDocPropFile(printer).CreateTempFile(path, nullptr);
  if (path.empty()) return false;
  const std::string name = qv::Utf16ToUtf8(path);
  LPCSTR kept = nullptr;
  if (devmode.SetOptionText(nullptr, "DocPropFileName", name.c_str()) != S_OK ||
      devmode.GetOptionText(nullptr, "DocPropFileName", &kept) != S_OK || !kept || name != kept) {
    // A name the setting cannot hold whole would leave the file unnamed: it goes at once (and so
    // leaves the list of temporary files), and the setting names none.
    devmode.SetOptionText(nullptr, "DocPropFileName", "");
    DeleteFilePath(path);
    return false;
  }
  return true;
}

int MediumOf(const int (&table)[CPrinterDriverSettings::kStoreKindCount][8], int storeKind, int storeIndex) {
  if (storeKind < 0 || storeKind >= CPrinterDriverSettings::kStoreKindCount || storeIndex < 0 ||
      storeIndex >= CPrinterDriverSettings::kStoreCount)
    return kMediumNone;
  return table[storeKind][storeIndex < 7 ? storeIndex : 7];
}

std::unique_ptr<CPreservation> MakeStore(int index) {
  switch (index) {
    case 0: return std::make_unique<CPreservation_Devmode>();
    case 1: return std::make_unique<CPreservation_PrinterData_PS>();
    case 2: return std::make_unique<CPreservation_UserInfo_DocProp>();
    case 3:
    case 4: return std::make_unique<CPreservation_UserInfo_UserOnly>();
    case 5: return std::make_unique<CPreservation_NonDev>();
    case 6: return std::make_unique<CPreservation_Temp>();
    case 7: return std::make_unique<CPreservation_UserDriverSettings>(kDeviceOptionsStore);
    default: return std::make_unique<CPreservation_UserDriverSettings>(kDeviceCommunicationStore);
  }
}

}  // namespace

const std::array<StoreTableRow, CPrinterDriverSettings::kStoreCount>& CPrinterDriverSettings::StoreTable() {
  static const std::array<StoreTableRow, kStoreCount> table = {{
      {0, "OEMDM_MUST", nullptr, nullptr},
      {1, "PRINTERDATA", nullptr, nullptr},
      {2, "EXTERNAL", "DOC_PROPERTY", nullptr},
      {3, "EXTERNAL", "PRINTER_PROPERTY", nullptr},
      {4, "EXTERNAL", "POPUP", nullptr},
      {5, "OEMDM", nullptr, nullptr},
      {6, "TEMPORARY", nullptr, nullptr},
      {7, "EXTERNAL_PRINTERDATA", nullptr, "DEVICE_OPTIONS"},
      {8, "EXTERNAL_PRINTERDATA", nullptr, "DEVICE_COMMUNICATION"},
  }};
  return table;
}

int CPrinterDriverSettings::SaveMedium(int storeKind, int storeIndex) {
  return MediumOf(kSaveMedia, storeKind, storeIndex);
}

int CPrinterDriverSettings::LoadMedium(int storeKind, int storeIndex) {
  return MediumOf(kLoadMedia, storeKind, storeIndex);
}

CPrinterDriverSettings::CPrinterDriverSettings(CDeviceDescription_PlugIn* description, HANDLE printer,
                                               std::span<BYTE> privatePart) {
  // The stores are made in the order the TEMPORARY store first, then the DEVMODE, OEMDM,
  // PRINTERDATA and user-information stores, then the two device-option stores.
  // Without a description there is nothing a store could hold: the slots stay empty.
  if (!description) return;
  for (int index : {6, 0, 5, 1, 2, 3, 4, 7, 8}) stores_[static_cast<std::size_t>(index)] = MakeStore(index);
  InitStores(description, printer);
  AttachPrivatePart(privatePart);
}

void CPrinterDriverSettings::InitStores(CDeviceDescription_PlugIn* description, HANDLE printer) {
  // Whether older layouts may be converted is the printer's state before any store rewrites a
  // layout cache (a rewrite marks the identity pair as changing).
  const bool convertible = IsFeatureDataCacheValid(printer);
  for (int i = 0; i < kStoreCount; ++i) {
    CPreservation& store = *stores_[static_cast<std::size_t>(i)];
    const StoreTableRow& row = StoreTable()[static_cast<std::size_t>(i)];
    store.SetOldLayoutsConvertible(convertible);
    store.Init(description, printer, row.oemDataType, row.featureType, row.featureProperty, true);
    if (i == kDevmodeStore) continue;
    const DWORD size = store.GetDataSize();
    if (BYTE* data = buffers_[static_cast<std::size_t>(i)].Allocate(size)) store.AttachData(data, size);
  }
  // Converted values are written only under the identity of the layout they were converted to;
  // without it they stay in memory (a later process converts the old package again).
  const bool identityWritten = SetFeatureDataCacheId(printer, description->GetCacheKey());
  for (int i : {kPrinterDataStore, kDeviceOptionsStore, kDeviceCommunicationStore})
    stores_[static_cast<std::size_t>(i)]->FlushPending(identityWritten);
}

CPrinterDriverSettings::~CPrinterDriverSettings() {
  for (auto& store : stores_) {
    if (store) store->Release();
    store.reset();
  }
  for (auto& buffer : buffers_) buffer.Release();
}

CPreservation* CPrinterDriverSettings::GetStore(int index) const {
  return index >= 0 && index < kStoreCount ? stores_[static_cast<std::size_t>(index)].get() : nullptr;
}

int CPrinterDriverSettings::FindStoreOf(LPCSTR feature) const {
  if (!feature) return -1;
  for (int i = 0; i < kStoreCount; ++i)
    if (const CPreservation* store = GetStore(i); store && store->FindFeatureValue(feature)) return i;
  return -1;
}

std::unordered_map<std::string_view, int> CPrinterDriverSettings::StoresOfFeatures() const {
  std::unordered_map<std::string_view, int> stores;
  // From the last store to the first, so that the first store holding a name has the last word.
  for (int i = kStoreCount - 1; i >= 0; --i)
    if (const CPreservation* store = GetStore(i))
      for (const auto& [name, value] : store->FeatureValues()) stores[name] = i;
  return stores;
}

std::set<std::string> CPrinterDriverSettings::SettingsOfMissingFeatures() const {
  std::set<std::string> names;
  for (int i = 0; i < kStoreCount; ++i)
    if (const CPreservation* store = GetStore(i)) {
      names.insert(store->SettingsOfMissingFeatures().begin(), store->SettingsOfMissingFeatures().end());
      names.insert(store->HeldSettings().begin(), store->HeldSettings().end());
    }
  return names;
}

bool CPrinterDriverSettings::IsSettingHeld(const std::string& feature) const {
  for (int i = 0; i < kStoreCount; ++i)
    if (const CPreservation* store = GetStore(i); store && store->HeldSettings().count(feature)) return true;
  return false;
}

std::string CPrinterDriverSettings::UnusedSettingText(const std::string& feature, bool held) {
  return "the saved setting of \"" + feature +
         "\" is not used: the printer's description no longer has that feature (it was renamed or removed after "
         "the printer was installed); " +
         (held ? std::string("it stays stored, saved settings keep it, and it is used again when the description has "
                             "that feature again, unless the printer's driver is upgraded first")
               : std::string("it stays stored until the printer's settings are next rewritten (saved, or their "
                             "preferences opened by someone who may change them)"));
}

ISettingStore* CPrinterDriverSettings::Store(int index) const {
  return index >= 0 && index < kStoreCount ? stores_[static_cast<std::size_t>(index)].get() : nullptr;
}

void CPrinterDriverSettings::AttachPrivatePart(std::span<BYTE> privatePart) {
  ISettingStore* store = Store(kDevmodeStore);
  if (!store) return;
  // The part's own size word bounds it only within the bytes the caller has: a word that claims
  // more than are there is not believed.
  const DWORD dataSize = store->GetDataSize();
  const std::size_t held = privatePart.size() < sizeof(DWORD)
                               ? 0
                               : std::min<std::size_t>(qv::LoadLE<DWORD>(privatePart.data()), privatePart.size());
  if (held < kFeatureBytesOffset || held - kFeatureBytesOffset < dataSize) {
    // No part, or one too small: the store holds none rather than the part it had before.
    buffers_[kDevmodeStore].Release();
    store->AttachData(nullptr, 0);
    return;
  }
  BYTE* data = buffers_[kDevmodeStore].Attach(privatePart.data() + kFeatureBytesOffset, dataSize);
  store->AttachData(data, dataSize);
}

HRESULT CPrinterDriverSettings::GetFeatureData(LPCSTR feature, void* buffer, DWORD* size) {
  if (!feature || !size) return E_FAIL;
  for (int i = 0; i < kStoreCount; ++i) {
    ISettingStore* store = Store(i);
    LPCSTR text = nullptr;
    if (!store || store->GetOptionText(nullptr, feature, &text) != S_OK || !text) continue;
    return HexToBytesA(text, static_cast<BYTE*>(buffer), size);
  }
  return E_FAIL;
}

HRESULT CPrinterDriverSettings::GetOption(const DEVMODEW* devmode, DWORD devmodeSize, LPCSTR feature, LPCSTR* option) {
  if (!feature || !option) return E_FAIL;
  for (int i = 0; i < kStoreCount; ++i) {
    ISettingStore* store = Store(i);
    const BYTE* data = nullptr;
    if (!store || !SelectStoreData(devmode, devmodeSize, i, &data)) continue;
    const HRESULT result = store->GetOptionText(data, feature, option);
    if (result >= 0) return result;
  }
  return E_FAIL;
}

HRESULT CPrinterDriverSettings::SetFeatureData(LPCSTR feature, const void* data, DWORD size) {
  if (!feature || (!data && size != 0)) return E_FAIL;
  const std::string text = BytesToHexA(data, size);
  for (int i = 0; i < kStoreCount; ++i) {
    ISettingStore* store = Store(i);
    if (store && store->SetOptionText(nullptr, feature, text.c_str()) == S_OK) return S_OK;
  }
  return E_FAIL;
}

HRESULT CPrinterDriverSettings::SetOption(DEVMODEW* devmode, DWORD devmodeSize, LPCSTR feature, LPCSTR option) {
  if (!feature || !option) return E_FAIL;
  for (int i = 0; i < kStoreCount; ++i) {
    ISettingStore* store = Store(i);
    const BYTE* data = nullptr;
    if (!store || !SelectStoreData(devmode, devmodeSize, i, &data)) continue;
    // The block lies inside the caller's writable DEVMODE.
    const HRESULT result = store->SetOptionText(const_cast<BYTE*>(data), feature, option);
    if (result >= 0) return result;
  }
  return E_FAIL;
}

void CPrinterDriverSettings::PassContextValues(bool forLoad) {
  if (!stores_[kDevmodeStore]) return;
  CPreservation& devmode = *stores_[kDevmodeStore];
  CPreservation& oemdm = *stores_[kOemdmStore];
  LPCSTR text = nullptr;
  if (stores_[kTemporaryStore]->GetOptionText(nullptr, "SettingName", &text) == S_OK && text) {
    devmode.SetContextValue(u"SettingName", qv::Utf8ToUtf16(text));
    oemdm.SetContextValue(u"SettingName", qv::Utf8ToUtf16(text));
  }
  text = nullptr;
  if (devmode.GetOptionText(nullptr, "DocPropFileName", &text) == S_OK && text)
    oemdm.SetContextValue(u"DocPropFileName", qv::Utf8ToUtf16(text));
  text = nullptr;
  if (forLoad && devmode.GetOptionText(nullptr, "PrinterPreference", &text) == S_OK && text)
    oemdm.SetContextValue(u"PrinterPreference", qv::Utf8ToUtf16(text));
}

// What each store could or could not write is its own report (Problems); the owner answers true.
bool CPrinterDriverSettings::SaveSettings(HANDLE printer, int storeKind) {
  if (!stores_[kDevmodeStore]) return true;
  PassContextValues(false);
  if (SaveMedium(storeKind, kOemdmStore) == kMediumDocProp &&
      NameFreshDocPropFile(*stores_[kDevmodeStore], *stores_[kOemdmStore], printer))
    PassContextValues(false);
  for (int i = 0; i < kDeviceOptionsStore; ++i) {
    const int medium = i == kTemporaryStore ? kMediumNone : SaveMedium(storeKind, i);
    stores_[static_cast<std::size_t>(i)]->SaveAll(printer, medium);
  }
  for (int i : {kDeviceOptionsStore, kDeviceCommunicationStore}) {
    CPreservation& store = *stores_[static_cast<std::size_t>(i)];
    store.SetStoreKind(storeKind);
    store.SaveAll(printer, SaveMedium(storeKind, i));
  }
  return true;
}

// Nothing is read here: each store learns where its values come from and reads each on first use.
bool CPrinterDriverSettings::LoadSettings(HANDLE printer, int storeKind) {
  if (!stores_[kDevmodeStore]) return true;
  PassContextValues(true);
  for (int i = 0; i < kDeviceOptionsStore; ++i)
    stores_[static_cast<std::size_t>(i)]->PrepareLoad(printer, LoadMedium(storeKind, i), storeKind);
  for (int i : {kDeviceOptionsStore, kDeviceCommunicationStore}) {
    CPreservation& store = *stores_[static_cast<std::size_t>(i)];
    store.SetStoreKind(storeKind);
    store.PrepareLoad(printer, LoadMedium(storeKind, i), storeKind);
  }
  return true;
}

int CPrinterDriverSettings::GetFeatureState(int storeIndex, LPCSTR feature) {
  ISettingStore* store = Store(storeIndex);
  return store && feature ? store->GetFeatureState(feature) : 3;
}

bool CPrinterDriverSettings::SelectStoreData(const DEVMODEW* devmode, DWORD devmodeSize, int storeIndex,
                                             const BYTE** data) {
  if (!devmode || storeIndex != kDevmodeStore) return true;
  if (!data) return false;
  ISettingStore* store = Store(kDevmodeStore);
  const DWORD dataSize = store ? store->GetDataSize() : 0;
  if (devmodeSize <= dataSize + kFeatureBytesOffset) return false;
  const std::span<const BYTE> bytes(reinterpret_cast<const BYTE*>(devmode), devmodeSize);
  const std::span<const BYTE> part = GetPrivateDevmodeBlock(bytes, GetCoreDriverKindFlag());
  if (part.size() < kFeatureBytesOffset || part.size() - kFeatureBytesOffset < dataSize) return false;
  *data = part.data() + kFeatureBytesOffset;
  return true;
}

}  // namespace Qvpf
