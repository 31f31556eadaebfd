#include "framework/description/support/text_convert.h"

#include <climits>
#include <new>

#include "platform/kernel/codepage.h"

std::u16string Qvpf::MultiByteToWideString(std::string_view text, UINT codePage) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int length = static_cast<int>(text.size());
  const int needed = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
  if (needed <= 0) return {};
  std::u16string wide(static_cast<std::size_t>(needed), u'\0');
  const int written = MultiByteToWideChar(codePage, 0, text.data(), length, wide.data(), needed);
  if (written <= 0) return {};
  wide.resize(static_cast<std::size_t>(written));
  return wide;
}

std::string Qvpf::WideToMultiByteString(std::u16string_view text, UINT codePage) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int length = static_cast<int>(text.size());
  const int needed = WideCharToMultiByte(codePage, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (needed <= 0) return {};
  std::string narrow(static_cast<std::size_t>(needed), '\0');
  const int written = WideCharToMultiByte(codePage, 0, text.data(), length, narrow.data(), needed, nullptr, nullptr);
  if (written <= 0) return {};
  narrow.resize(static_cast<std::size_t>(written));
  return narrow;
}

std::string Qvpf::WideToUtf8(std::u16string_view text) { return WideToMultiByteString(text, CP_UTF8); }

std::u16string Qvpf::AnsiToWide(std::string_view text) { return MultiByteToWideString(text, CP_ACP); }

std::string Qvpf::WideToAnsi(std::u16string_view text) { return WideToMultiByteString(text, CP_ACP); }

std::string Qvpf::AnsiToUtf8(std::string_view text) { return WideToUtf8(AnsiToWide(text)); }

int Qvpf::MultiByteToWideAlloc(const char* text, UINT codePage, WCHAR** out) {
  if (!out) return 0;
  *out = nullptr;
  if (!text) return 0;
  const int needed = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
  if (needed <= 0) return 0;
  auto* wide = new (std::nothrow) WCHAR[static_cast<std::size_t>(needed)];
  if (!wide) return 0;
  if (MultiByteToWideChar(codePage, 0, text, -1, wide, needed) != needed) {
    delete[] wide;
    return 0;
  }
  *out = wide;
  return needed - 1;
}
