#include "platform/kernel/res_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/base/win_errors.h"
#include "platform/kernel/res_reader.h"

namespace qv {
namespace {

std::size_t AlignDword(std::size_t v) { return (v + 3) & ~std::size_t{3}; }

// A file's bytes in one read of its size (a resource module holds megabytes, and reading it a
// character at a time cost more than parsing it); ERROR_FILE_NOT_FOUND or ERROR_READ_FAULT.
std::optional<std::vector<std::uint8_t>> ReadWhole(const std::string& hostPath, DWORD* error) {
  auto fail = [error](DWORD why) -> std::optional<std::vector<std::uint8_t>> {
    if (error) *error = why;
    return std::nullopt;
  };
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(ERROR_FILE_NOT_FOUND);
  struct stat st {};
  std::vector<std::uint8_t> out;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // A 32-bit module never holds more; a larger file is not a resource library worth reading.
  constexpr off_t kMostBytes = off_t{1} << 30;
  if (ok && st.st_size > kMostBytes) {
    ::close(fd);
    return fail(ERROR_NOT_ENOUGH_MEMORY);
  }
  if (ok) {
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    while (ok && got < out.size()) {
      const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) ok = false;  // cut short while being read, or unreadable
      else got += static_cast<std::size_t>(n);
    }
  }
  ::close(fd);
  if (!ok) return fail(ERROR_READ_FAULT);
  return out;
}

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
  auto read = ReadWhole(hostPath, error);
  if (!read) return std::nullopt;
  return Parse(std::move(*read), error);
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
  const auto found = byTypeAndName_.find(Key(type) + u'\0' + Key(name));
  return found == byTypeAndName_.end() ? nullptr : Choose(found->second, language, preferred);
}

const ResEntry* ResFile::Find(const ResId& type, const ResId& name, std::optional<WORD> language,
                              WORD (*preferred)()) const {
  const auto found = byTypeAndName_.find(Key(type) + u'\0' + Key(name));
  if (found == byTypeAndName_.end()) return nullptr;
  // A single entry is the answer whatever language is preferred.
  const bool choice = !language && found->second.size() > 1;
  return Choose(found->second, language, choice ? preferred() : WORD{0x0409});
}

const ResEntry* ResFile::Choose(const std::vector<std::size_t>& indexes, std::optional<WORD> language,
                                WORD preferred) const {
  const ResEntry* first = nullptr;
  const ResEntry* ofPreferred = nullptr;
  const ResEntry* usEnglish = nullptr;
  for (const std::size_t index : indexes) {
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
