#include "platform/base/format_message.h"

#include <algorithm>

#include "platform/base/memory.h"
#include "platform/base/wformat.h"
#include "platform/base/win_errors.h"

namespace qv {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

}  // namespace

std::optional<std::u16string> FormatMessageText(std::u16string_view text, std::span<const DWORD_PTR> inserts,
                                                DWORD flags) {
  DWORD width = flags & FORMAT_MESSAGE_MAX_WIDTH_MASK;
  if (width != 0 && width != FORMAT_MESSAGE_MAX_WIDTH_MASK) return std::nullopt;
  bool joinLines = width == FORMAT_MESSAGE_MAX_WIDTH_MASK;
  bool ignoreInserts = flags & FORMAT_MESSAGE_IGNORE_INSERTS;
  std::u16string out;
  for (std::size_t i = 0; i < text.size();) {
    char16_t c = text[i];
    if (c != u'%') {
      if (joinLines && (c == u'\r' || c == u'\n')) {
        // One space for each line break, CR LF counting as one.
        out.push_back(u' ');
        i += (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ? 2 : 1;
        continue;
      }
      out.push_back(c);
      ++i;
      continue;
    }
    if (i + 1 >= text.size()) {
      out.push_back(u'%');
      break;
    }
    char16_t next = text[i + 1];
    if (next == u'0') break;
    if (!IsDigit(next)) {
      if (next == u'n') out += u"\r\n";
      else if (next == u'r') out.push_back(u'\r');
      else if (next == u't') out.push_back(u'\t');
      else out.push_back(next);
      i += 2;
      continue;
    }
    // An insert: %N or %NN, optionally followed by !printf-conversion!.
    std::size_t start = i;
    std::size_t j = i + 1;
    unsigned number = 0;
    for (int digits = 0; digits < 2 && j < text.size() && IsDigit(text[j]); ++digits, ++j)
      number = number * 10 + (text[j] - u'0');
    std::u16string conversion = u"s";
    if (j < text.size() && text[j] == u'!') {
      std::size_t close = text.find(u'!', j + 1);
      if (close != std::u16string_view::npos) {
        conversion = std::u16string(text.substr(j + 1, close - j - 1));
        j = close + 1;
      }
    }
    std::u16string_view asWritten = text.substr(start, j - start);
    i = j;
    if (ignoreInserts || number > inserts.size()) {
      out += asWritten;
      continue;
    }
    ArrayArgs args(inserts, number - 1);
    auto formatted = FormatWide(u"%" + conversion, args);
    out += formatted ? *formatted : std::u16string(asWritten);
  }
  return out;
}

}  // namespace qv

DWORD FormatMessageW(DWORD flags, LPCVOID source, DWORD, DWORD, LPWSTR buffer, DWORD size, qv::MessageInserts inserts) {
  if (!(flags & FORMAT_MESSAGE_FROM_STRING) || !source || !buffer) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto text = qv::FormatMessageText(static_cast<LPCWSTR>(source), inserts.Values(), flags);
  if (!text) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (text->size() >= 0x7FFFFFFF) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  DWORD length = static_cast<DWORD>(text->size());
  if (flags & FORMAT_MESSAGE_ALLOCATE_BUFFER) {
    auto* out = reinterpret_cast<LPWSTR*>(buffer);
    *out = nullptr;
    if (length == 0) {
      SetLastError(NO_ERROR);
      return 0;
    }
    std::size_t chars = std::max<std::size_t>(std::size_t{length} + 1, size);
    auto* block = static_cast<LPWSTR>(LocalAlloc(LMEM_FIXED, chars * sizeof(char16_t)));
    if (!block) return 0;  // LocalAlloc set the error
    text->copy(block, length);
    block[length] = u'\0';
    *out = block;
    return length;
  }
  if (std::size_t{length} + 1 > size) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  text->copy(buffer, length);
  buffer[length] = u'\0';
  if (length == 0) SetLastError(NO_ERROR);
  return length;
}
