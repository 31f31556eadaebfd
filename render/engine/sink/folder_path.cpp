/*
 * Creates a folder together with its missing parents. The path is split into ever longer prefixes,
 * which are made in order because a folder can only be created inside an existing one. The first
 * failure ends the loop and puts the question to the user, whose answer becomes the result.
 */
#include "render/engine/sink/folder_path.h"

#include "platform/kernel/files.h"
#include "platform/user/message_box.h"
#include "render/engine/sink/retry_box.h"

namespace {

constexpr std::size_t kMaxPath = 260;

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\' || c == u'\u00A5'; }

bool MakeLevel(const std::u16string& level) {
  if (level.size() >= kMaxPath) return false;
  if (CreateDirectoryW(level.c_str(), nullptr)) return true;
  // A plain file of the same name gives this error too, so the attributes decide whether the level
  // counts as made.
  if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
  const DWORD attributes = GetFileAttributesW(level.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// "C:/a/b" gives "C:\a" and "C:\a\b".
std::vector<std::u16string> FolderLevels(std::u16string_view path) {
  std::u16string normal(path);
  for (char16_t& c : normal)
    if (IsSeparator(c)) c = u'\\';
  std::size_t at = 0;
  if (normal.size() >= 2 && normal[0] == u'\\' && normal[1] == u'\\') {
    // \\server\share: neither can be made here.
    at = 2;
    // Each pass skips one name and its separator: for "\\srv\share\x" the start moves from 2 to 6,
    // then to 12.
    for (int part = 0; part < 2 && at < normal.size(); ++part) {
      const std::size_t next = normal.find(u'\\', at);
      at = next == std::u16string::npos ? normal.size() : next + 1;
    }
  } else if (normal.size() >= 2 && normal[1] == u':') {
    at = 2;
  }
  std::vector<std::u16string> levels;
  while (at < normal.size()) {
    const std::size_t next = normal.find(u'\\', at);
    if (next == std::u16string::npos) {
      levels.push_back(normal);
      break;
    }
    // Nothing lies between two adjacent separators, so no level is added there.
    if (next > at) levels.push_back(normal.substr(0, next));
    at = next + 1;
  }
  return levels;
}

int32_t CreateFolderPath(HMODULE module, const char16_t* path) {
  if (!path) return -1;
  const std::u16string_view text(path);
  bool made = text.size() < kMaxPath;
  if (made) {
    for (const std::u16string& level : FolderLevels(text)) {
      if (!MakeLevel(level)) {
        made = false;
        break;
      }
    }
  }
  if (made) return 0;
  return ShowFolderBox(module) == IDOK ? kFolderBoxAnsweredOk : kFolderBoxAnsweredCancel;
}
