// ISettingStore: what the settings owner asks of each of its setting stores. It sits below both the
// owner and the stores, so that the stores need not include their owner.
#pragma once

#include "platform/base/win_types.h"

namespace Qvpf {

// What the settings owner asks of a setting store.
class ISettingStore {
 public:
  virtual ~ISettingStore() = default;
  // The bytes the store's features occupy in its data block.
  virtual DWORD GetDataSize() = 0;
  // Points the store at a data block of `length` bytes; false when it cannot hold the features.
  virtual bool AttachData(BYTE* data, DWORD length) = 0;
  // The feature's value text, from `data` when given, else from the store's own block.
  virtual HRESULT GetOptionText(const BYTE* data, LPCSTR feature, LPCSTR* text) = 0;
  virtual HRESULT SetOptionText(BYTE* data, LPCSTR feature, LPCSTR text) = 0;
  // 3 when the store does not hold the feature.
  virtual int GetFeatureState(LPCSTR feature) = 0;
  // Drops the feature values before the store is deleted.
  virtual bool Release() = 0;
};

}  // namespace Qvpf
