#include "platform/kernel/res_file.h"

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
  file.Index();
  return file;
}

std::optional<ResFile> ResFile::Load(const std::string& hostPath, DWORD* error) {
  std::ifstream in(hostPath, std::ios::binary);
  if (!in) {
    if (error) *error = ERROR_FILE_NOT_FOUND;
    return std::nullopt;
  }
  // Read in one piece: a resource library of megabytes read character by character cost more than
  // everything else its first string took.
  std::vector<std::uint8_t> bytes;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  if (size > 0) {
    bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    bytes.resize(static_cast<std::size_t>(in.gcount()));
  }
  if (in.bad() || size < 0) {
    if (error) *error = ERROR_READ_FAULT;
    return std::nullopt;
  }
  return Parse(std::move(bytes), error);
}

std::u16string ResFile::Key(const ResId& id) {
  if (id.isOrdinal) return std::u16string{u'\xFFFF', static_cast<char16_t>(id.ordinal)};
  std::u16string key = id.name;
  for (char16_t& c : key)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
  return key;
}

void ResFile::Index() {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::u16string type = Key(entries_[i].type);
    // A type's key has a fixed length for an ordinal, and a name holds no zero (it ends at one), so
    // no two (type, name) pairs join into the same key.
    byTypeAndName_[type + u'\0' + Key(entries_[i].name)].push_back(i);
    types_.insert(std::move(type));
  }
}

bool ResFile::HasType(const ResId& type) const { return types_.contains(Key(type)); }

const ResEntry* ResFile::Find(const ResId& type, const ResId& name, std::optional<WORD> language,
                              WORD preferred) const {
  const ResEntry* first = nullptr;
  const ResEntry* ofPreferred = nullptr;
  const ResEntry* usEnglish = nullptr;
  const auto found = byTypeAndName_.find(Key(type) + u'\0' + Key(name));
  if (found == byTypeAndName_.end()) return nullptr;
  for (const std::size_t index : found->second) {
    const ResEntry& e = entries_[index];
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
