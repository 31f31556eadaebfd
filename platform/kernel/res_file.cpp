#include "platform/kernel/res_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "platform/base/win_errors.h"
#include "platform/kernel/res_reader.h"

namespace qv {
namespace {

std::size_t AlignDword(std::size_t v) { return (v + 3) & ~std::size_t{3}; }

}  // namespace

bool ResFile::HasSignature(std::span<const std::uint8_t> bytes) {
  // DataSize 0, HeaderSize 32, TYPE 0xFFFF:0, NAME 0xFFFF:0, then sixteen zero bytes.
  static constexpr std::uint8_t kSignature[kResSignatureSize] = {
      0, 0, 0, 0, 0x20, 0, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  if (bytes.size() < kResSignatureSize) return false;
  for (std::size_t i = 0; i < kResSignatureSize; ++i)
    if (bytes[i] != kSignature[i]) return false;
  return true;
}

std::optional<ResFile> ResFile::Parse(std::vector<std::uint8_t> bytes, DWORD* error) {
  auto fail = [&]() -> std::optional<ResFile> {
    if (error) *error = ERROR_BAD_FORMAT;
    return std::nullopt;
  };
  if (!HasSignature(bytes)) return fail();
  ResFile file;
  ResReader in(bytes);
  std::size_t pos = kResSignatureSize;
  while (pos < bytes.size()) {
    if (!in.Seek(pos)) return fail();
    DWORD dataSize = 0, headerSize = 0;
    if (!in.Dword(dataSize) || !in.Dword(headerSize)) return fail();
    // A header holds at least the two sizes, two ordinal ids and the 16 fixed bytes.
    if (headerSize < 32 || headerSize % 4 != 0 || headerSize > bytes.size() - pos) return fail();
    if (dataSize > bytes.size() - pos - headerSize) return fail();
    ResEntry entry;
    if (!in.Id(entry.type) || !in.Id(entry.name)) return fail();
    if (!in.Seek(AlignDword(in.Pos()))) return fail();
    if (!in.Dword(entry.dataVersion) || !in.Word(entry.memoryFlags) || !in.Word(entry.language) ||
        !in.Dword(entry.version) || !in.Dword(entry.characteristics))
      return fail();
    // The fields must end exactly where the header says the data begins.
    if (in.Pos() != pos + headerSize) return fail();
    entry.dataOffset = pos + headerSize;
    entry.dataSize = dataSize;
    pos = AlignDword(entry.dataOffset + dataSize);
    // A second empty entry (type 0) is padding some compilers repeat; it carries nothing.
    if (entry.type.isOrdinal && entry.type.ordinal == 0 && dataSize == 0) continue;
    file.entries_.push_back(std::move(entry));
  }
  file.bytes_ = std::move(bytes);
  file.BuildIndex();
  return file;
}

std::optional<ResFile> ResFile::Load(const std::string& hostPath, DWORD* error) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    if (error) *error = ERROR_FILE_NOT_FOUND;
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    if (error) *error = ERROR_READ_FAULT;
    return std::nullopt;
  }
  return Parse(std::move(bytes), error);
}

ResFile::Key ResFile::Key::Of(const ResId& id) {
  Key key;
  key.isText = !id.isOrdinal;
  if (id.isOrdinal) {
    key.ordinal = id.ordinal;
    return key;
  }
  key.upper = id.UpperName();
  return key;
}

void ResFile::BuildIndex() {
  keys_.reserve(entries_.size());
  for (const ResEntry& entry : entries_) keys_.emplace_back(Key::Of(entry.type), Key::Of(entry.name));
  index_.resize(entries_.size());
  for (std::uint32_t i = 0; i < index_.size(); ++i) index_[i] = i;
  std::stable_sort(index_.begin(), index_.end(), [&](std::uint32_t a, std::uint32_t b) { return keys_[a] < keys_[b]; });
}

std::span<const std::uint32_t> ResFile::Candidates(const Key& type, const Key* name) const {
  const auto before = [&](std::uint32_t entry, int) {
    const auto& [entryType, entryName] = keys_[entry];
    if (entryType != type) return entryType < type;
    return name && entryName < *name;
  };
  const auto after = [&](int, std::uint32_t entry) {
    const auto& [entryType, entryName] = keys_[entry];
    if (entryType != type) return type < entryType;
    return name && *name < entryName;
  };
  const auto first = std::lower_bound(index_.begin(), index_.end(), 0, before);
  const auto last = std::upper_bound(first, index_.end(), 0, after);
  return {first, last};
}

bool ResFile::HasType(const ResId& type) const { return !Candidates(Key::Of(type), nullptr).empty(); }

const ResEntry* ResFile::Find(const ResId& type, const ResId& name, std::optional<WORD> language,
                              WORD preferred) const {
  const ResEntry* first = nullptr;
  const ResEntry* ofPreferred = nullptr;
  const ResEntry* usEnglish = nullptr;
  const Key nameKey = Key::Of(name);
  for (std::uint32_t i : Candidates(Key::Of(type), &nameKey)) {
    const ResEntry& e = entries_[i];
    if (language) {
      if (e.language == *language) return &e;
      continue;
    }
    if (e.language == 0) return &e;
    if (e.language == preferred && !ofPreferred) ofPreferred = &e;
    if (e.language == 0x0409 && !usEnglish) usEnglish = &e;
    if (!first) first = &e;
  }
  return ofPreferred ? ofPreferred : usEnglish ? usEnglish : first;
}

}  // namespace qv
