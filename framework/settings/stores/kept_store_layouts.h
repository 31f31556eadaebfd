// CKeptStoreLayouts: the store layouts this process read from its printers' layout caches, kept for
// the process. Every model set-up initialises a printer's nine stores, and each read its layout value
// from printer data, took it apart and checked every record against the description again: a
// DeviceCapabilities question sets a model up each time it is not answered from a stored entry.
//
// - A layout is kept under the printer's name, the cache value's name and the description (its
//   instance and cache key), and only once it was read whole and found to fit that description.
// - The caller takes a kept layout only where it would read the cache at all: the printer's cache
//   identity names the description's key. The caches under one identity are only ever written with
//   the layout of the description it names, so a layout read under it is what a later read finds; a
//   value changed past the driver (damaged, or the layout of another description) reaches no kept
//   layout, while a new identity stops the caller before it asks.
// - At most kMaxKept layouts; the oldest goes first. Safe under concurrent use.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/settings/stores/feature_data_cache.h"
#include "platform/base/win_types.h"

namespace Qvpf {

struct StoreLayoutKey {
  std::u16string printer;
  std::u16string cacheName;
  std::uint64_t description = 0;  // the description's instance
  DWORD descriptionKey = 0;

  bool operator==(const StoreLayoutKey&) const = default;
};

class CKeptStoreLayouts {
 public:
  static constexpr std::size_t kMaxKept = 64;

  static CKeptStoreLayouts& Instance();

  // Copies the layout kept under `key` into `entries`; false when none is kept.
  bool Find(const StoreLayoutKey& key, std::vector<FeatureStoreEntry>& entries);
  void Keep(const StoreLayoutKey& key, const std::vector<FeatureStoreEntry>& entries);
  void Forget();

 private:
  struct Kept {
    StoreLayoutKey key;
    std::vector<FeatureStoreEntry> entries;
  };
  std::mutex mutex_;
  std::vector<Kept> kept_;  // oldest first
};

}  // namespace Qvpf
