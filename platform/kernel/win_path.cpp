#include "platform/kernel/win_path.h"

#include <vector>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/base/wtext.h"
#include "platform/machine/machine.h"

namespace qv {
namespace {

char16_t AsciiLower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

// The entry of `dir` named `name`: the exact name when it exists, else the first entry that
// matches without regard to case, else `name` itself (a file about to be created).
std::filesystem::path ResolveComponent(const std::filesystem::path& dir, const std::u16string& name) {
  std::filesystem::path exact = dir / Utf16ToUtf8(name);
  std::error_code ec;
  if (std::filesystem::exists(std::filesystem::symlink_status(exact, ec))) return exact;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (EqualsNoCase(Utf8ToUtf16(it->path().filename().string()), name)) return it->path();
  }
  return exact;
}

// The names of a Windows path from the drive root, "." and ".." taken out; nullopt (with the last
// error set) for a path that names no file of the machine.
std::optional<std::vector<std::u16string>> PathNames(std::u16string_view path) {
  if (path.empty() || !Machine::IsOpen()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  if (path.size() >= kMaxPath) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return std::nullopt;
  }
  auto isSep = [](char16_t c) { return c == u'\\' || c == u'/'; };
  if (path.size() >= 2 && isSep(path[0]) && isSep(path[1])) {  // UNC: no network shares here
    SetLastError(ERROR_BAD_PATHNAME);
    return std::nullopt;
  }
  if (path.size() >= 2 && path[1] == u':') {
    if (AsciiLower(path[0]) != u'c') {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return std::nullopt;
    }
    path.remove_prefix(2);
  }
  std::vector<std::u16string> parts;
  std::u16string current;
  auto flush = [&]() -> bool {
    if (current.empty() || current == u".") {
    } else if (current == u"..") {
      if (parts.empty()) return false;
      parts.pop_back();
    } else {
      parts.push_back(current);
    }
    current.clear();
    return true;
  };
  for (char16_t c : path) {
    // Characters no Windows file name may hold (wildcards are split off by the find functions first).
    if (c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*') {
      SetLastError(ERROR_INVALID_NAME);
      return std::nullopt;
    }
    if (isSep(c)) {
      if (!flush()) break;
    } else {
      current.push_back(c);
    }
  }
  if (!flush()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return std::nullopt;
  }
  return parts;
}

std::filesystem::path Spelled(const std::vector<std::u16string>& parts) {
  std::filesystem::path exact = Machine::Current().DriveC();
  for (const auto& part : parts) exact /= Utf16ToUtf8(part);
  return exact;
}

}  // namespace

std::optional<std::filesystem::path> HostPathAsSpelled(std::u16string_view path) {
  const auto parts = PathNames(path);
  if (!parts) return std::nullopt;
  return Spelled(*parts);
}

std::optional<std::filesystem::path> HostPathFromWindows(std::u16string_view path) {
  const auto names = PathNames(path);
  if (!names) return std::nullopt;
  const std::vector<std::u16string>& parts = *names;
  // A path whose every name is spelled as stored (nearly every path the driver opens) is found with
  // one look at the whole path: when it exists, each folder on the way exists under that exact name,
  // which is what the name by name walk would have taken. Otherwise the walk matches each name
  // without regard to case.
  const std::filesystem::path exact = Spelled(parts);
  std::error_code ec;
  if (parts.empty() || std::filesystem::exists(std::filesystem::symlink_status(exact, ec))) return exact;
  std::filesystem::path host = Machine::Current().DriveC();
  for (const auto& part : parts) host = ResolveComponent(host, part);
  return host;
}

std::optional<std::u16string> WindowsPathFromHost(const std::filesystem::path& hostPath) {
  std::filesystem::path drive = Machine::Current().DriveC();
  std::filesystem::path rel = hostPath.lexically_normal().lexically_relative(drive);
  if (rel.empty() || *rel.begin() == "..") return std::nullopt;
  std::u16string result = u"C:";
  if (rel == ".") return result + u"\\";
  for (const auto& part : rel) {
    result += u"\\";
    result += Utf8ToUtf16(part.string());
  }
  return result;
}

}  // namespace qv
