#include "framework/settings/stores/doc_prop_path.h"

#include <array>

#include "framework/description/support/text_convert.h"
#include "platform/kernel/system_folders.h"
#include "platform/user/debug_output.h"

namespace Qvpf {

namespace {

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

bool EqualNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::u16string TempFolder() {
  constexpr DWORD kBuffer = 261;
  WCHAR folder[kBuffer] = {};
  const DWORD length = GetTempPathW(kBuffer, folder);
  if (length == 0 || length >= kBuffer) return {};
  std::u16string text(folder, length);
  if (text.back() != u'\\') text += u'\\';
  return text;
}

// The system also takes the superscript digits as port numbers ("COM¹", "LPT³").
bool IsPortDigit(char16_t c) { return (c >= u'0' && c <= u'9') || c == u'\u00B9' || c == u'\u00B2' || c == u'\u00B3'; }

// The system drops the spaces before the extension, so "CON .txt" opens the console as "CON.txt" does.
bool IsDeviceName(std::u16string_view name) {
  std::u16string_view stem = name.substr(0, name.find(u'.'));
  while (!stem.empty() && stem.back() == u' ') stem.remove_suffix(1);
  for (const char16_t* device : {u"con", u"prn", u"aux", u"nul", u"conin$", u"conout$", u"clock$"})
    if (EqualNoCase(stem, device)) return true;
  return stem.size() == 4 && (EqualNoCase(stem.substr(0, 3), u"com") || EqualNoCase(stem.substr(0, 3), u"lpt")) &&
         IsPortDigit(stem[3]);
}

bool IsPlainName(std::u16string_view name) {
  if (name.empty() || name.size() > kMaxDocPropNameLength) return false;
  if (name == u"." || name == u".." || name.back() == u'.' || name.back() == u' ') return false;
  for (char16_t c : name) {
    if (c < 0x20 || c == 0x7F) return false;
    for (char16_t bad : std::u16string_view(u"\\/:*?\"<>|"))
      if (c == bad) return false;
  }
  return !IsDeviceName(name);
}

// The name after the temporary folder, or nullopt-like empty view when `path` is not inside it.
bool SplitInTempFolder(std::u16string_view path, std::u16string_view& name) {
  const std::u16string folder = TempFolder();
  if (folder.empty() || path.size() <= folder.size() || !EqualNoCase(path.substr(0, folder.size()), folder))
    return false;
  name = path.substr(folder.size());
  return IsPlainName(name);
}

bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (Lower(c) >= u'a' && Lower(c) <= u'f'); }

}  // namespace

bool IsDocPropFilePath(std::u16string_view path) {
  std::u16string_view name;
  return SplitInTempFolder(path, name);
}

bool IsOwnTempFileName(std::u16string_view name, std::u16string_view prefix) {
  constexpr std::u16string_view kExtension = u".tmp";
  if (name.size() < prefix.size() + 1 + kExtension.size() || !EqualNoCase(name.substr(0, prefix.size()), prefix) ||
      !EqualNoCase(name.substr(name.size() - kExtension.size()), kExtension))
    return false;
  const std::u16string_view digits =
      name.substr(prefix.size(), name.size() - prefix.size() - kExtension.size());
  if (digits.empty() || digits.size() > 4) return false;
  for (char16_t c : digits)
    if (!IsHexDigit(c)) return false;
  return true;
}

bool IsOwnTempFilePath(std::u16string_view path, std::u16string_view prefix) {
  std::u16string_view name;
  return SplitInTempFolder(path, name) && IsOwnTempFileName(name, prefix);
}

std::u16string CheckedDocPropFilePath(std::u16string_view path, const char* from) {
  if (path.empty() || IsDocPropFilePath(path)) return std::u16string(path);
  const std::u16string line = u"qv: the doc-property file name from " + qv::Utf8ToUtf16(from ? from : "?") +
                              u" is not a file of the temporary folder and is ignored: " +
                              std::u16string(path.substr(0, 260));
  OutputDebugStringW(line.c_str());
  return {};
}

}  // namespace Qvpf
