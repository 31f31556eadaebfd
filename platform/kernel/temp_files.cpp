#include "platform/kernel/temp_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "platform/base/win_errors.h"
#include "platform/base/wtext.h"
#include "platform/kernel/sysinfo.h"
#include "platform/kernel/win_path.h"

namespace {

std::u16string Hex(UINT value) {
  char text[8];
  std::snprintf(text, sizeof(text), "%X", value);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

// Where the search for a free number starts; random so that two processes rarely collide.
UINT StartNumber() {
  static std::atomic<UINT> next = [] {
    std::random_device device;
    return static_cast<UINT>(device() & 0xFFFF);
  }();
  return next.fetch_add(1) & 0xFFFF;
}

}  // namespace

UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName) {
  if (!lpPathName || !lpTempFileName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::u16string base(lpPathName, qv::WLen(lpPathName, qv::kMaxPath));
  if (base.size() >= qv::kMaxPath) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  if (!base.empty() && base.back() != u'\\' && base.back() != u'/') base += u'\\';
  if (lpPrefixString) base += std::u16string_view(lpPrefixString, qv::WLen(lpPrefixString, 3));

  std::u16string_view path(lpPathName, qv::WLen(lpPathName));
  auto folder = qv::HostPathFromWindows(path.empty() ? std::u16string_view(u"C:\\") : path);
  std::error_code ec;
  if (!folder || !std::filesystem::is_directory(*folder, ec)) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }

  auto finish = [&](const std::u16string& name, UINT number) -> UINT {
    std::copy(name.begin(), name.end(), lpTempFileName);
    lpTempFileName[name.size()] = 0;
    return number;
  };
  auto makeName = [&](UINT number) { return base + Hex(number) + u".tmp"; };

  if (uUnique != 0) {
    uUnique &= 0xFFFF;
    std::u16string name = makeName(uUnique);
    if (name.size() >= qv::kMaxPath) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    return finish(name, uUnique);
  }

  UINT start = StartNumber();
  for (UINT i = 0; i < 0x10000; ++i) {
    UINT number = (start + i) & 0xFFFF;
    if (number == 0) continue;
    std::u16string name = makeName(number);
    if (name.size() >= qv::kMaxPath) {
      SetLastError(ERROR_BUFFER_OVERFLOW);
      return 0;
    }
    auto host = qv::HostPathFromWindows(name);  // finds an existing file in any case
    if (!host) return 0;
    int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return finish(name, number);
    }
    if (errno != EEXIST) {
      SetLastError(errno == EACCES ? ERROR_ACCESS_DENIED : ERROR_DIRECTORY);
      return 0;
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}
