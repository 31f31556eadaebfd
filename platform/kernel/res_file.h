// Reader of compiled Win32 resource files (.res): the sequence of resource headers and data that
// a resource compiler writes. The whole file is checked when it is parsed, so that a bad size or
// offset is refused up front and every later lookup stays inside the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/kernel/res_id.h"

namespace qv {

struct ResEntry {
  ResId type;
  ResId name;
  DWORD dataVersion = 0;
  WORD memoryFlags = 0;
  WORD language = 0;
  DWORD version = 0;
  DWORD characteristics = 0;
  std::size_t dataOffset = 0;  // from the start of the file
  std::size_t dataSize = 0;
};

// The 32-byte empty entry every .res file opens with.
inline constexpr std::size_t kResSignatureSize = 32;

class ResFile {
 public:
  // True when `bytes` opens with the empty first entry (the way to tell a .res from other files).
  static bool HasSignature(std::span<const std::uint8_t> bytes);

  // Parses the whole file. nullopt with *error set (ERROR_BAD_FORMAT) when the signature is missing
  // or any header, size or offset lies outside the file.
  static std::optional<ResFile> Parse(std::vector<std::uint8_t> bytes, DWORD* error);

  // Reads a file from the host whole, at the size it has when opened: ERROR_FILE_NOT_FOUND
  // (cannot be opened), ERROR_NOT_ENOUGH_MEMORY (over 1 GiB, not read), ERROR_READ_FAULT (not a
  // regular file, or ending before that size), ERROR_BAD_FORMAT (as Parse).
  static std::optional<ResFile> Load(const std::string& hostPath, DWORD* error);

  // Every entry but the empty first one, in file order.
  const std::vector<ResEntry>& Entries() const { return entries_; }
  std::span<const std::uint8_t> Data(const ResEntry& entry) const {
    return std::span<const std::uint8_t>(bytes_).subspan(entry.dataOffset, entry.dataSize);
  }

  bool HasType(const ResId& type) const;
  // The entry of this type and name in `language`, or, when `language` is nullopt, the first one
  // in the usual preference: neutral, then `preferred` (the user's interface language), then US
  // English, then whichever comes first.
  const ResEntry* Find(const ResId& type, const ResId& name, std::optional<WORD> language,
                       WORD preferred = 0x0409) const;
  // The same, asking `preferred` for the interface language only where the name has entries in
  // more than one language: asking reads the machine's settings, and most names have one entry.
  const ResEntry* Find(const ResId& type, const ResId& name, std::optional<WORD> language,
                       WORD (*preferred)()) const;

 private:
  // The key an id is looked up by: an ordinal as 0xFFFF and its number (no name starts with 0xFFFF:
  // the file marks an ordinal that way), a name in upper case, as the lookup ignores ASCII case.
  static std::u16string Key(const ResId& id);
  // The entry among `indexes` (one type and name) that Find answers.
  const ResEntry* Choose(const std::vector<std::size_t>& indexes, std::optional<WORD> language,
                         WORD preferred) const;
  void Index();

  std::vector<std::uint8_t> bytes_;
  std::vector<ResEntry> entries_;
  // A dialog's creation looks up its template, strings and pictures by the hundred: the entries of
  // each type and name (in file order) and the types are indexed once, when the file is parsed.
  std::unordered_map<std::u16string, std::vector<std::size_t>> byTypeAndName_;
  std::unordered_set<std::u16string> types_;
};

}  // namespace qv
