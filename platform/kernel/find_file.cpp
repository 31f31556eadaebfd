#include "platform/kernel/find_file.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/base/wtext.h"
#include "platform/kernel/wildcard.h"
#include "platform/kernel/win_path.h"

namespace qv {
namespace {

struct Found {
  std::u16string name;
  HostFileInfo info;
};

// The matches of one search, handed out one by one.
class FindObject : public KernelObject {
 public:
  explicit FindObject(std::vector<Found> found) : found_(std::move(found)) {}
  // The next match, or false after the last.
  bool Next(WIN32_FIND_DATAW& data) {
    std::lock_guard guard(mutex_);
    if (next_ >= found_.size()) return false;
    Fill(found_[next_++], data);
    return true;
  }

 private:
  static void Fill(const Found& f, WIN32_FIND_DATAW& data) {
    std::memset(&data, 0, sizeof(data));
    data.dwFileAttributes = f.info.attributes;
    data.ftCreationTime = f.info.creation;
    data.ftLastAccessTime = f.info.lastAccess;
    data.ftLastWriteTime = f.info.lastWrite;
    data.nFileSizeHigh = static_cast<DWORD>(f.info.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(f.info.size & 0xFFFFFFFF);
    std::copy(f.name.begin(), f.name.end(), data.cFileName);  // names are checked to fit on the way in
  }

  std::mutex mutex_;
  std::vector<Found> found_;
  std::size_t next_ = 0;
};

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

bool FitsFindData(const std::u16string& name) {
  return !name.empty() && name.size() < std::size(WIN32_FIND_DATAW{}.cFileName);
}

}  // namespace

}  // namespace qv

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData) {
  if (!lpFileName || !lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  std::u16string_view path(lpFileName, qv::WLen(lpFileName));
  if (path.size() >= qv::kMaxPath) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return INVALID_HANDLE_VALUE;
  }
  std::size_t cut = path.find_last_of(u"\\/");
  std::u16string_view pattern = cut == std::u16string_view::npos ? path : path.substr(cut + 1);
  if (pattern.size() >= 2 && pattern[1] == u':') pattern.remove_prefix(2);  // "C:name"
  if (pattern.empty() || pattern == u"." || pattern == u"..") {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }

  std::vector<qv::Found> found;
  if (pattern.find_first_of(u"*?") == std::u16string_view::npos) {
    auto host = qv::HostPathFromWindows(path);
    if (!host) return INVALID_HANDLE_VALUE;
    auto info = qv::StatHostFile(*host);
    if (!info) return INVALID_HANDLE_VALUE;
    std::u16string name;
    if (!qv::TryUtf8ToUtf16(host->filename().string(), name) || !qv::FitsFindData(name)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    found.push_back({name, *info});
  } else {
    std::u16string folder(path.substr(0, path.size() - pattern.size()));
    bool atRoot = true;
    for (char16_t c : folder.size() >= 2 && folder[1] == u':' ? folder.substr(2) : folder)
      if (!qv::IsSeparator(c)) atRoot = false;
    auto host = qv::HostPathFromWindows(folder.empty() ? u"C:\\" : folder + u"\\");
    if (!host) return INVALID_HANDLE_VALUE;
    std::error_code ec;
    if (!std::filesystem::is_directory(*host, ec)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
    if (!atRoot) {
      for (const char16_t* dot : {u".", u".."}) {
        if (!qv::MatchesWildcard(pattern, dot)) continue;
        if (auto info = qv::StatHostFile(*dot == u'.' && dot[1] == 0 ? *host : host->parent_path()))
          found.push_back({dot, *info});
      }
    }
    std::vector<qv::Found> entries;
    for (std::filesystem::directory_iterator it(*host, ec), end; !ec && it != end; it.increment(ec)) {
      std::u16string name;
      if (!qv::TryUtf8ToUtf16(it->path().filename().string(), name) || !qv::FitsFindData(name)) continue;
      if (!qv::MatchesWildcard(pattern, name)) continue;
      if (auto info = qv::StatHostFile(it->path())) entries.push_back({name, *info});
    }
    std::sort(entries.begin(), entries.end(),
              [](const qv::Found& a, const qv::Found& b) { return qv::CompareNoCase(a.name, b.name) < 0; });
    found.insert(found.end(), entries.begin(), entries.end());
    if (found.empty()) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return INVALID_HANDLE_VALUE;
    }
  }
  auto search = std::make_shared<qv::FindObject>(std::move(found));
  search->Next(*lpFindFileData);
  HANDLE handle = qv::RegisterHandle(search);
  if (!handle) return INVALID_HANDLE_VALUE;
  SetLastError(ERROR_SUCCESS);
  return handle;
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData) {
  auto search = qv::LookupHandleAs<qv::FindObject>(hFindFile);
  if (!search) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (!lpFindFileData) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!search->Next(*lpFindFileData)) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  return TRUE;
}

BOOL FindClose(HANDLE hFindFile) {
  if (!qv::LookupHandleAs<qv::FindObject>(hFindFile)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(hFindFile);
}
