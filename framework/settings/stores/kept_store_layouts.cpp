/*
 * Keeps a process-wide list of layouts, searched linearly under one mutex; callers receive copies,
 * so no reference into the list outlives the lock.
 */
#include "framework/settings/stores/kept_store_layouts.h"

#include <algorithm>

namespace Qvpf {

CKeptStoreLayouts& CKeptStoreLayouts::Instance() {
  static CKeptStoreLayouts layouts;
  return layouts;
}

bool CKeptStoreLayouts::Find(const StoreLayoutKey& key, std::vector<FeatureStoreEntry>& entries) {
  const std::lock_guard lock(mutex_);
  const auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) { return kept.key == key; });
  if (found == kept_.end()) return false;
  entries = found->entries;
  return true;
}

void CKeptStoreLayouts::Keep(const StoreLayoutKey& key, const std::vector<FeatureStoreEntry>& entries) {
  const std::lock_guard lock(mutex_);
  // Removing the same key first keeps keys unique, makes the layout the newest again, and spares
  // the oldest one when a full list is merely refreshed.
  std::erase_if(kept_, [&](const Kept& kept) { return kept.key == key; });
  if (kept_.size() >= kMaxKept) kept_.erase(kept_.begin());
  kept_.push_back({key, entries});
}

void CKeptStoreLayouts::Forget() {
  const std::lock_guard lock(mutex_);
  kept_.clear();
}

}  // namespace Qvpf
