#include "platform/kernel/profile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/base/wtext.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/open_files.h"
#include "platform/kernel/win_path.h"

namespace {

// Larger files are refused rather than read into memory.
constexpr std::uintmax_t kMaxIniBytes = 64u << 20;

enum class Encoding { kAnsi, kUtf16, kUtf8 };

// An INI file as its lines, without line ends.
struct IniFile {
  Encoding encoding = Encoding::kAnsi;
  std::u16string newline = u"\r\n";
  std::vector<std::u16string> lines;
};

std::u16string_view Trim(std::u16string_view text) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::u16string_view View(LPCWSTR text) {
  return text ? std::u16string_view(text, qv::WLen(text)) : std::u16string_view();
}

// ---- Reading and writing the bytes of a file -------------------------------------------------------

std::u16string Decode(const std::string& bytes, Encoding& encoding) {
  std::u16string text;
  if (bytes.size() >= 2 && static_cast<BYTE>(bytes[0]) == 0xFF && static_cast<BYTE>(bytes[1]) == 0xFE) {
    encoding = Encoding::kUtf16;
    text = qv::LoadUtf16LEUnits(bytes.data() + 2, bytes.size() - 2);  // an odd last byte is not a character
  } else if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    encoding = Encoding::kUtf8;
    text = qv::Utf8ToUtf16(std::string_view(bytes).substr(3));
  } else {
    encoding = Encoding::kAnsi;
    if (auto converted = qv::MultiByteToWide(CP_ACP, bytes)) {
      text = std::move(*converted);
    } else {
      text = qv::MultiByteToWide(1252, bytes).value_or(std::u16string());
    }
  }
  // A NUL cannot be part of a name or value handed back in a terminated list.
  text.erase(std::remove(text.begin(), text.end(), u'\0'), text.end());
  return text;
}

std::string Encode(const std::u16string& text, Encoding encoding) {
  std::string bytes;
  switch (encoding) {
    case Encoding::kUtf16:
      bytes.reserve(2 + text.size() * 2);
      bytes += "\xFF\xFE";
      qv::AppendUtf16LE(bytes, text);
      break;
    case Encoding::kUtf8: bytes = "\xEF\xBB\xBF" + qv::Utf16ToUtf8(text); break;
    case Encoding::kAnsi:
      if (auto converted = qv::WideToMultiByte(CP_ACP, text)) {
        bytes = std::move(*converted);
      } else {
        bytes = qv::WideToMultiByte(1252, text).value_or(std::string());
      }
      break;
  }
  return bytes;
}

IniFile Parse(const std::string& bytes) {
  IniFile file;
  std::u16string text = Decode(bytes, file.encoding);
  std::size_t crlf = text.find(u"\r\n"), lf = text.find(u'\n');
  if (lf != std::u16string::npos && (crlf == std::u16string::npos || lf < crlf)) file.newline = u"\n";
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) {
      file.lines.emplace_back(text.substr(start));
      break;
    }
    file.lines.emplace_back(text.substr(start, end - start));
    start = end + ((text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ? 2 : 1);
  }
  return file;
}

// Where a profile file lies on the host: a bare name in the Windows folder.
std::optional<std::filesystem::path> HostPathOf(LPCWSTR fileName) {
  if (!fileName || !*fileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return std::nullopt;
  }
  std::u16string_view name = View(fileName);
  if (name.find_first_of(u"\\/:") == std::u16string_view::npos) {
    std::u16string inWindows = u"C:\\Windows\\" + std::u16string(name);
    return qv::HostPathFromWindows(inWindows);
  }
  return qv::HostPathFromWindows(name);
}

enum class LoadStatus { kLoaded, kMissing, kFailed };

// Closes a descriptor when it goes; declared before a gate on it, so the gate is let go first.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads the file while no open handle refuses others read access.
LoadStatus Load(const std::filesystem::path& host, IniFile& out) {
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    SetLastError(error == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return error == ENOENT ? LoadStatus::kMissing : LoadStatus::kFailed;
  }
  Descriptor file{fd};
  qv::open_files::Gate gate(fd);
  if (DWORD conflict = qv::open_files::Conflicts(fd, GENERIC_READ, kShareAll); conflict != ERROR_SUCCESS) {
    SetLastError(conflict);
    return LoadStatus::kFailed;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > kMaxIniBytes) {
    SetLastError(S_ISDIR(st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_NOT_ENOUGH_MEMORY);
    return LoadStatus::kFailed;
  }
  std::string bytes;
  char chunk[65536];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof(chunk));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      SetLastError(ERROR_READ_FAULT);
      return LoadStatus::kFailed;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<std::size_t>(n) > kMaxIniBytes) {  // grew past the limit while read
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return LoadStatus::kFailed;
    }
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  out = Parse(bytes);
  return LoadStatus::kLoaded;
}

// Replaces the file with its new text through a sibling file renamed over it.
bool Store(const std::filesystem::path& host, const IniFile& file) {
  std::u16string text;
  for (const auto& line : file.lines) {
    text += line;
    text += file.newline;
  }
  std::string bytes = Encode(text, file.encoding);

  struct stat st {};
  bool exists = ::stat(host.c_str(), &st) == 0;
  if (exists && (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))) {  // a folder or a read-only file
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  // The old file stays open under its gate until the new one has replaced it.
  int oldFd = exists ? ::open(host.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  Descriptor old{oldFd};
  std::optional<qv::open_files::Gate> gate;
  if (oldFd >= 0) {
    gate.emplace(oldFd);
    if (DWORD conflict = qv::open_files::Conflicts(oldFd, GENERIC_WRITE, kShareAll); conflict != ERROR_SUCCESS) {
      SetLastError(conflict);
      return false;
    }
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(host.parent_path(), ec)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::random_device random;
  char suffix[32];
  std::snprintf(suffix, sizeof(suffix), ".%08x.qvnew", random());
  std::filesystem::path temp = host;
  temp += suffix;
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, exists ? (st.st_mode & 07777) : 0666);
  if (fd < 0) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  bool ok = written == bytes.size() && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), host.c_str()) != 0) {
    ::unlink(temp.c_str());
    SetLastError(ERROR_WRITE_FAULT);
    return false;
  }
  return true;
}

// ---- The lines' meaning --------------------------------------------------------------------------

enum class LineKind { kOther, kSection, kBrokenSection, kEntry };

struct LineInfo {
  LineKind kind = LineKind::kOther;
  std::u16string_view name;   // section name or key
  std::u16string_view value;  // entry value, blanks trimmed
};

LineInfo Classify(std::u16string_view line) {
  LineInfo info;
  std::u16string_view text = Trim(line);
  if (text.empty() || text.front() == u';') return info;
  if (text.front() == u'[') {
    std::size_t close = text.find(u']');
    if (close == std::u16string_view::npos) {
      info.kind = LineKind::kBrokenSection;
      return info;
    }
    info.kind = LineKind::kSection;
    info.name = Trim(text.substr(1, close - 1));
    return info;
  }
  std::size_t eq = text.find(u'=');
  if (eq == std::u16string_view::npos) return info;
  std::u16string_view key = Trim(text.substr(0, eq));
  if (key.empty()) return info;
  info.kind = LineKind::kEntry;
  info.name = key;
  info.value = Trim(text.substr(eq + 1));
  return info;
}

// A well-formed section: its header line and the line after its last line.
struct Span {
  std::size_t header;
  std::size_t end;
  std::u16string_view name;
};

// Every well-formed section in file order. A broken header ends the section above it; the lines below
// it belong to no section until the next good header.
std::vector<Span> Sections(const IniFile& file) {
  std::vector<Span> spans;
  bool open = false;
  for (std::size_t i = 0; i < file.lines.size(); ++i) {
    LineInfo info = Classify(file.lines[i]);
    if (info.kind != LineKind::kSection && info.kind != LineKind::kBrokenSection) continue;
    if (open) spans.back().end = i;
    open = info.kind == LineKind::kSection;
    if (open) spans.push_back({i, file.lines.size(), info.name});
  }
  return spans;
}

std::optional<Span> FindSection(const IniFile& file, std::u16string_view name) {
  name = Trim(name);
  for (const Span& span : Sections(file))
    if (qv::EqualsNoCase(span.name, name)) return span;
  return std::nullopt;
}

// The first entry line of a key in a section.
std::optional<std::size_t> FindKey(const IniFile& file, const Span& span, std::u16string_view key) {
  key = Trim(key);
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    LineInfo info = Classify(file.lines[i]);
    if (info.kind == LineKind::kEntry && qv::EqualsNoCase(info.name, key)) return i;
  }
  return std::nullopt;
}

// ---- Answers into callers' buffers ---------------------------------------------------------------

// A terminated text of at most size - 1 characters; the characters copied.
DWORD CopyText(std::u16string_view text, LPWSTR buffer, DWORD size) {
  if (size == 0) return 0;
  std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::copy_n(text.begin(), n, buffer);
  buffer[n] = 0;
  if (n < text.size()) SetLastError(ERROR_MORE_DATA);
  return static_cast<DWORD>(n);
}

// Terminated texts followed by one more terminator. A list that does not fit is cut at size - 2
// characters and ends with two terminators; the answer is then size - 2.
DWORD CopyList(const std::vector<std::u16string>& items, LPWSTR buffer, DWORD size) {
  if (size == 0) return 0;
  if (size == 1) {
    buffer[0] = 0;
    return 0;
  }
  std::size_t pos = 0;
  for (const auto& item : items) {
    if (pos + item.size() + 1 > size - 1) {
      std::size_t room = size - 2 > pos ? size - 2 - pos : 0;
      std::copy_n(item.begin(), std::min(room, item.size()), buffer + pos);
      buffer[size - 2] = 0;
      buffer[size - 1] = 0;
      SetLastError(ERROR_MORE_DATA);
      return size - 2;
    }
    std::copy(item.begin(), item.end(), buffer + pos);
    pos += item.size();
    buffer[pos++] = 0;
  }
  buffer[pos] = 0;
  if (pos == 0) buffer[1] = 0;
  return static_cast<DWORD>(pos);
}

std::vector<std::u16string> SectionNames(const IniFile& file) {
  std::vector<std::u16string> names;
  for (const Span& span : Sections(file)) {
    bool seen = std::any_of(names.begin(), names.end(), [&](const auto& n) { return qv::EqualsNoCase(n, span.name); });
    if (!seen) names.emplace_back(span.name);
  }
  return names;
}

std::vector<std::u16string> KeyNames(const IniFile& file, const Span& span) {
  std::vector<std::u16string> keys;
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    LineInfo info = Classify(file.lines[i]);
    if (info.kind != LineKind::kEntry) continue;
    bool seen = std::any_of(keys.begin(), keys.end(), [&](const auto& k) { return qv::EqualsNoCase(k, info.name); });
    if (!seen) keys.emplace_back(info.name);
  }
  return keys;
}

std::u16string_view Unquote(std::u16string_view value) {
  if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

// Another process (the settings and the printing process share files) may change the same file: a
// change holds the folder's lock from reading the file to replacing it, so no update is lost. Readers
// need no lock, as the replacement is atomic.
class FolderLock {
 public:
  explicit FolderLock(const std::filesystem::path& folder)
      : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

// One reader and writer at a time inside the process, so that read-modify-write cycles do not interleave.
std::mutex& ProfileMutex() {
  static std::mutex mutex;
  return mutex;
}

// The value of a key; nullopt when the file, the section or the key is missing.
std::optional<std::u16string> ReadValue(LPCWSTR section, LPCWSTR key, LPCWSTR fileName) {
  auto host = HostPathOf(fileName);
  if (!host) return std::nullopt;
  IniFile file;
  std::lock_guard guard(ProfileMutex());
  if (Load(*host, file) != LoadStatus::kLoaded) return std::nullopt;
  auto span = FindSection(file, View(section));
  std::optional<std::size_t> line = span ? FindKey(file, *span, View(key)) : std::nullopt;
  if (!line) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return std::nullopt;
  }
  return std::u16string(Classify(file.lines[*line]).value);
}

bool BreaksLines(std::u16string_view text) { return text.find_first_of(u"\r\n") != std::u16string_view::npos; }

// Whether a name or value can be written without changing how the file reads.
bool Writable(std::u16string_view section, LPCWSTR key, LPCWSTR value) {
  if (BreaksLines(section) || section.find(u']') != std::u16string_view::npos) return false;
  if (key) {
    std::u16string_view k = Trim(View(key));
    if (k.empty() || BreaksLines(k) || k.find(u'=') != std::u16string_view::npos || k.front() == u';' ||
        k.front() == u'[')
      return false;
  }
  return !(value && BreaksLines(View(value)));
}

BOOL Write(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  if (!section) {
    if (!key && !value) return TRUE;  // the flush request: nothing is held back here
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::u16string_view sectionName = Trim(View(section));
  if (!Writable(sectionName, key, value)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto host = HostPathOf(fileName);
  if (!host) return FALSE;

  std::lock_guard guard(ProfileMutex());
  FolderLock folderLock(host->parent_path());
  IniFile file;
  LoadStatus status = Load(*host, file);
  if (status == LoadStatus::kFailed) return FALSE;
  const bool deleting = !key || !value;
  if (status == LoadStatus::kMissing && deleting) return TRUE;

  auto span = FindSection(file, sectionName);
  if (!key) {
    if (!span) return TRUE;
    // Every section of that name goes, header and lines.
    std::vector<bool> doomed(file.lines.size(), false);
    for (const Span& s : Sections(file))
      if (qv::EqualsNoCase(s.name, sectionName))
        std::fill(doomed.begin() + static_cast<std::ptrdiff_t>(s.header),
                  doomed.begin() + static_cast<std::ptrdiff_t>(s.end), true);
    std::vector<std::u16string> kept;
    for (std::size_t i = 0; i < file.lines.size(); ++i)
      if (!doomed[i]) kept.push_back(std::move(file.lines[i]));
    file.lines = std::move(kept);
    return Store(*host, file);
  }

  std::u16string_view keyName = Trim(View(key));
  if (!value) {
    if (!span) return TRUE;
    std::vector<std::size_t> doomed;
    for (std::size_t i = span->header + 1; i < span->end; ++i) {
      LineInfo info = Classify(file.lines[i]);
      if (info.kind == LineKind::kEntry && qv::EqualsNoCase(info.name, keyName)) doomed.push_back(i);
    }
    if (doomed.empty()) return TRUE;
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
      file.lines.erase(file.lines.begin() + static_cast<std::ptrdiff_t>(*it));
    return Store(*host, file);
  }

  if (!span) {
    file.lines.push_back(u"[" + std::u16string(sectionName) + u"]");
    file.lines.push_back(std::u16string(keyName) + u"=" + std::u16string(View(value)));
    return Store(*host, file);
  }
  if (auto line = FindKey(file, *span, keyName)) {
    // The stored spelling of the key stays.
    std::u16string stored(Classify(file.lines[*line]).name);
    file.lines[*line] = stored + u"=" + std::u16string(View(value));
    return Store(*host, file);
  }
  std::size_t insertAt = span->header + 1;
  for (std::size_t i = span->header + 1; i < span->end; ++i)
    if (!Trim(file.lines[i]).empty()) insertAt = i + 1;
  file.lines.insert(file.lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                    std::u16string(keyName) + u"=" + std::u16string(View(value)));
  return Store(*host, file);
}

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpDefault, LPWSTR lpReturnedString,
                               DWORD nSize, LPCWSTR lpFileName) {
  if (!lpReturnedString && nSize > 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!lpReturnedString) return 0;
  if (!lpAppName || !lpKeyName) {
    std::vector<std::u16string> items;
    if (auto host = HostPathOf(lpFileName)) {
      std::lock_guard guard(ProfileMutex());
      IniFile file;
      if (Load(*host, file) == LoadStatus::kLoaded) {
        if (!lpAppName) {
          items = SectionNames(file);
        } else if (auto span = FindSection(file, View(lpAppName))) {
          items = KeyNames(file, *span);
        }
      }
    }
    return CopyList(items, lpReturnedString, nSize);
  }
  if (auto value = ReadValue(lpAppName, lpKeyName, lpFileName))
    return CopyText(Unquote(*value), lpReturnedString, nSize);
  std::u16string_view fallback = View(lpDefault);
  while (!fallback.empty() && (fallback.back() == u' ' || fallback.back() == u'\t')) fallback.remove_suffix(1);
  return CopyText(fallback, lpReturnedString, nSize);
}

UINT GetPrivateProfileIntW(LPCWSTR lpAppName, LPCWSTR lpKeyName, INT nDefault, LPCWSTR lpFileName) {
  if (!lpAppName || !lpKeyName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<UINT>(nDefault);
  }
  auto value = ReadValue(lpAppName, lpKeyName, lpFileName);
  if (!value) return static_cast<UINT>(nDefault);
  std::u16string_view text = Unquote(*value);
  bool negative = false;
  if (!text.empty() && (text.front() == u'-' || text.front() == u'+')) {
    negative = text.front() == u'-';
    text.remove_prefix(1);
  }
  UINT base = 10;
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X') && HexDigit(text[2]) >= 0) {
    base = 16;
    text.remove_prefix(2);
  }
  UINT result = 0;  // wraps as the 32-bit arithmetic of the original does
  for (char16_t c : text) {
    int digit = HexDigit(c);
    if (digit < 0 || static_cast<UINT>(digit) >= base) break;
    result = result * base + static_cast<UINT>(digit);
  }
  return negative ? 0u - result : result;
}

DWORD GetPrivateProfileSectionW(LPCWSTR lpAppName, LPWSTR lpReturnedString, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpAppName || (!lpReturnedString && nSize > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::vector<std::u16string> items;
  if (auto host = HostPathOf(lpFileName)) {
    std::lock_guard guard(ProfileMutex());
    IniFile file;
    if (Load(*host, file) == LoadStatus::kLoaded) {
      if (auto span = FindSection(file, View(lpAppName))) {
        for (std::size_t i = span->header + 1; i < span->end; ++i) {
          LineInfo info = Classify(file.lines[i]);
          if (info.kind == LineKind::kEntry)
            items.push_back(std::u16string(info.name) + u"=" + std::u16string(info.value));
        }
      }
    }
  }
  return lpReturnedString ? CopyList(items, lpReturnedString, nSize) : 0;
}

DWORD GetPrivateProfileSectionNamesW(LPWSTR lpszReturnBuffer, DWORD nSize, LPCWSTR lpFileName) {
  if (!lpszReturnBuffer) {
    if (nSize > 0) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return GetPrivateProfileStringW(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

BOOL WritePrivateProfileStringW(LPCWSTR lpAppName, LPCWSTR lpKeyName, LPCWSTR lpString, LPCWSTR lpFileName) {
  return Write(lpAppName, lpKeyName, lpString, lpFileName);
}

BOOL GetPrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPVOID lpStruct, UINT uSizeStruct, LPCWSTR szFile) {
  if (!lpszSection || !lpszKey || (!lpStruct && uSizeStruct > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  auto value = ReadValue(lpszSection, lpszKey, szFile);
  if (!value) return FALSE;
  // Two digits per byte and two for the checksum.
  if (value->size() != (static_cast<std::size_t>(uSizeStruct) + 1) * 2) {
    SetLastError(ERROR_BAD_LENGTH);
    return FALSE;
  }
  std::vector<BYTE> bytes(uSizeStruct + 1);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    int high = HexDigit((*value)[2 * i]), low = HexDigit((*value)[2 * i + 1]);
    if (high < 0 || low < 0) {
      SetLastError(ERROR_INVALID_DATA);
      return FALSE;
    }
    bytes[i] = static_cast<BYTE>(high * 16 + low);
  }
  BYTE sum = 0;
  for (UINT i = 0; i < uSizeStruct; ++i) sum = static_cast<BYTE>(sum + bytes[i]);
  if (sum != bytes[uSizeStruct]) {
    SetLastError(ERROR_INVALID_DATA);
    return FALSE;
  }
  std::copy_n(bytes.begin(), uSizeStruct, static_cast<BYTE*>(lpStruct));
  return TRUE;
}

BOOL WritePrivateProfileStructW(LPCWSTR lpszSection, LPCWSTR lpszKey, LPVOID lpStruct, UINT uSizeStruct,
                                LPCWSTR szFile) {
  if (!lpszSection || !lpszKey) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!lpStruct) return Write(lpszSection, lpszKey, nullptr, szFile);
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  const BYTE* bytes = static_cast<const BYTE*>(lpStruct);
  std::u16string text;
  text.reserve((static_cast<std::size_t>(uSizeStruct) + 1) * 2 + 1);
  BYTE sum = 0;
  auto put = [&](BYTE b) {
    text.push_back(kDigits[b >> 4]);
    text.push_back(kDigits[b & 15]);
  };
  for (UINT i = 0; i < uSizeStruct; ++i) {
    put(bytes[i]);
    sum = static_cast<BYTE>(sum + bytes[i]);
  }
  put(sum);
  return Write(lpszSection, lpszKey, text.c_str(), szFile);
}

namespace qv {

std::optional<std::vector<std::pair<std::u16string, std::u16string>>> ReadHostProfileSection(
    const std::filesystem::path& host, std::u16string_view section) {
  IniFile file;
  {
    std::lock_guard guard(ProfileMutex());
    if (Load(host, file) != LoadStatus::kLoaded) return std::nullopt;
  }
  const std::optional<Span> span = FindSection(file, section);
  if (!span) return std::nullopt;
  std::vector<std::pair<std::u16string, std::u16string>> entries;
  for (std::size_t i = span->header + 1; i < span->end; ++i) {
    const LineInfo info = Classify(file.lines[i]);
    if (info.kind == LineKind::kEntry) entries.emplace_back(info.name, Unquote(info.value));
  }
  return entries;
}

}  // namespace qv
