/*
 * Keeps the ids, existence answers and values that registry reads found, including the answer that
 * something is missing. A caller runs Follow first in each transaction, then asks a getter, and on
 * a miss queries the database and stores the result with the matching Put method. Stale or excess
 * entries are not picked out one by one: the whole cache is emptied.
 */
#include "platform/registry/read_cache.h"

#include <cstring>

#include "platform/machine/machine.h"

namespace qv::registry {

namespace {
// A parent or key id followed by a folded name.
std::string EntryKey(std::int64_t id, const std::string& fold) {
  // The id takes a fixed number of bytes, so two different pairs of id and name cannot build the
  // same key.
  std::string key(sizeof id, '\0');
  std::memcpy(key.data(), &id, sizeof id);
  return key + fold;
}

std::size_t KeptBytes(const std::optional<StoredValue>& value) {
  // A value known to be missing costs no bytes here but still counts as an entry.
  return value ? value->data.size() + value->name.size() * sizeof(char16_t) : 0;
}
}  // namespace

void ReadCache::Follow(MachineDb& db, unsigned machineGeneration) {
  const std::uint64_t stamp = db.ChangeStamp();
  // All three must be unchanged; any one that moved means an entry may be older than the database.
  if (machineGeneration == generation_ && stamp == changeStamp_ && writes_ == writesSeen_) return;
  generation_ = machineGeneration;
  changeStamp_ = stamp;
  writesSeen_ = writes_;
  Clear();
}

void ReadCache::Clear() {
  children_.clear();
  exists_.clear();
  values_.clear();
  keptBytes_ = 0;
}

void ReadCache::MakeRoom(std::size_t bytes) {
  if (children_.size() + exists_.size() + values_.size() < kMaxEntries && keptBytes_ + bytes <= kMaxKeptBytes)
    return;
  Clear();
}

std::optional<std::optional<std::int64_t>> ReadCache::Child(std::int64_t parent, const std::string& fold) const {
  auto it = children_.find(EntryKey(parent, fold));
  if (it == children_.end()) return std::nullopt;
  return it->second;
}

void ReadCache::PutChild(std::int64_t parent, const std::string& fold, std::optional<std::int64_t> id) {
  MakeRoom();
  children_[EntryKey(parent, fold)] = id;
}

std::optional<bool> ReadCache::Exists(std::int64_t id) const {
  auto it = exists_.find(id);
  if (it == exists_.end()) return std::nullopt;
  return it->second;
}

void ReadCache::PutExists(std::int64_t id, bool exists) {
  MakeRoom();
  exists_[id] = exists;
}

std::optional<std::optional<StoredValue>> ReadCache::Value(std::int64_t key, const std::string& fold) const {
  auto it = values_.find(EntryKey(key, fold));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

void ReadCache::PutValue(std::int64_t key, const std::string& fold, const std::optional<StoredValue>& value) {
  const std::string entry = EntryKey(key, fold);
  const std::size_t bytes = KeptBytes(value);
  if (bytes > kMaxValueBytes) {
    // Not kept; an older answer for the same name must not stay either.
    if (auto it = values_.find(entry); it != values_.end()) {
      keptBytes_ -= KeptBytes(it->second);
      values_.erase(it);
    }
    return;
  }
  // Room is made before the slot is taken, because Clear would leave a reference into values_
  // dangling.
  MakeRoom(bytes);
  auto& slot = values_[entry];
  // A new slot is empty and takes off 0; replacing 100 bytes with 40 takes off 100 and then adds
  // 40.
  keptBytes_ -= KeptBytes(slot);
  slot = value;
  keptBytes_ += bytes;
}

}  // namespace qv::registry
