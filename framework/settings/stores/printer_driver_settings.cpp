#include "framework/settings/stores/printer_driver_settings.h"

#include <new>
#include <span>
#include <string>

#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/text_format.h"
#include "framework/settings/stores/devmode_handler.h"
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

// The stores are not built yet: every slot stays empty, so each feature is in no store until they
// are made here, in their slots by index.
CPrinterDriverSettings::CPrinterDriverSettings(CDeviceDescription_PlugIn*, HANDLE, BYTE* privatePart) {
  AttachPrivatePart(privatePart);
}

CPrinterDriverSettings::~CPrinterDriverSettings() {
  for (auto& store : stores_) {
    if (store) store->Release();
    store.reset();
  }
  for (auto& buffer : buffers_) buffer.Release();
}

ISettingStore* CPrinterDriverSettings::Store(int index) const {
  return index >= 0 && index < kStoreCount ? stores_[static_cast<std::size_t>(index)].get() : nullptr;
}

void CPrinterDriverSettings::AttachPrivatePart(BYTE* privatePart) {
  if (!privatePart) return;
  ISettingStore* store = Store(kDevmodeStore);
  if (!store) return;
  // The part's own size field bounds what the DEVMODE store may touch.
  const DWORD partSize = qv::LoadLE<DWORD>(privatePart);
  const DWORD dataSize = store->GetDataSize();
  if (partSize < kFeatureBytesOffset || partSize - kFeatureBytesOffset < dataSize) return;
  BYTE* data = buffers_[kDevmodeStore].Attach(privatePart + kFeatureBytesOffset, dataSize);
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

bool CPrinterDriverSettings::SaveSettings(HANDLE, int) { return true; }

bool CPrinterDriverSettings::LoadSettings(HANDLE, int) { return true; }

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
