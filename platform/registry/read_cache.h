// What the registry's reads found, kept for the next read of the same key or value: the driver
// asks the same printer-data values over and over while a sheet opens, and each answer from
// machine.db costs a transaction and several queries.
//
// The cache never answers from a state older than the database's: it is emptied whenever the
// machine changes, another connection commits (another process's write), a transaction is rolled
// back (what was read inside it may be undone), or this process writes the registry. It is only
// used with the machine database's connection lock held.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/win_types.h"

namespace qv {
class MachineDb;
}

namespace qv::registry {

struct StoredValue {
  std::int64_t seq = 0;
  std::u16string name;
  DWORD type = 0;
  std::vector<std::uint8_t> data;
};

class ReadCache {
 public:
  // Empties the cache when the database may have changed since its entries were read.
  void Follow(MachineDb& db, unsigned machineGeneration);
  // A registry write of this process: called after the write, so that nothing read before it is
  // kept.
  void NoteWrite() { ++writes_; }

  // A sub-key's id by its parent and folded name; nullopt when not cached, an empty optional
  // inside when the key is known to be missing.
  std::optional<std::optional<std::int64_t>> Child(std::int64_t parent, const std::string& fold) const;
  void PutChild(std::int64_t parent, const std::string& fold, std::optional<std::int64_t> id);
  std::optional<bool> Exists(std::int64_t id) const;
  void PutExists(std::int64_t id, bool exists);
  std::optional<std::optional<StoredValue>> Value(std::int64_t key, const std::string& fold) const;
  void PutValue(std::int64_t key, const std::string& fold, const std::optional<StoredValue>& value);

 private:
  // A process that walks a huge registry keeps a bounded cache: past this many entries it starts
  // over.
  static constexpr std::size_t kMaxEntries = 4096;
  // Values are bounded in bytes too: a large value is read afresh each time rather than held, and
  // the data kept altogether stays under a few megabytes.
  static constexpr std::size_t kMaxValueBytes = 64 * 1024;
  static constexpr std::size_t kMaxKeptBytes = 4 * 1024 * 1024;
  void MakeRoom(std::size_t bytes = 0);
  void Clear();

  unsigned generation_ = 0;
  std::uint64_t changeStamp_ = 0;
  std::uint64_t writes_ = 0, writesSeen_ = 0;
  std::unordered_map<std::string, std::optional<std::int64_t>> children_;
  std::unordered_map<std::int64_t, bool> exists_;
  std::unordered_map<std::string, std::optional<StoredValue>> values_;
  std::size_t keptBytes_ = 0;
};

}  // namespace qv::registry
