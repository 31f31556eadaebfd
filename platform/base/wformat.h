// printf-style formatting with the conventions of Windows' C run-time, for 16-bit wide text and
// for narrow text, implemented once for both.
//
// Conversions: d i u o x X c C s S p f F e E g G a A and %%; flags - + space # 0; width and
// precision as digits or '*'; sizes h hh l ll L I I32 I64 w z j t. Integers have 32-bit
// semantics: "%d", "%ld", "%lu", "%x" take a 32-bit value; "%lld" / "%I64d" take 64 bits, "%I" /
// "%z" a pointer-sized value. In a wide format "%s" / "%c" are wide and "%S" / "%C" narrow; in a
// narrow format the other way round; "%hs" is always narrow, "%ls" / "%ws" always wide. A null
// string prints "(null)". Text crossing widths is mapped byte for character (the run-time's "C"
// locale): narrow bytes become U+0000..U+00FF, and a wide character above U+00FF printed into
// narrow text becomes "?". "%n" and unknown conversions are format errors.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"

namespace qv {

// Where the formatter takes its arguments from. Each Next* answers false when none is left or
// the source cannot supply that kind.
class FormatArgs {
 public:
  virtual ~FormatArgs() = default;
  // An integer argument of `bytes` bytes (4 or 8), raw bits in the low part.
  virtual bool NextInteger(std::size_t bytes, unsigned long long& value) = 0;
  virtual bool NextDouble(double& value) = 0;
  virtual bool NextPointer(const void*& value) = 0;
};

// Arguments of a C variable argument list; it never runs out, as with the C library.
class VaListArgs : public FormatArgs {
 public:
  explicit VaListArgs(va_list args) { va_copy(args_, args); }
  ~VaListArgs() override { va_end(args_); }
  VaListArgs(const VaListArgs&) = delete;
  VaListArgs& operator=(const VaListArgs&) = delete;
  bool NextInteger(std::size_t bytes, unsigned long long& value) override;
  bool NextDouble(double& value) override;
  bool NextPointer(const void*& value) override;

 private:
  va_list args_;
};

// Arguments held in an array of pointer-sized values (message inserts): one value per argument,
// strings as pointers. Floating-point arguments are not supported.
class ArrayArgs : public FormatArgs {
 public:
  explicit ArrayArgs(std::span<const DWORD_PTR> values, std::size_t first = 0) : values_(values), next_(first) {}
  bool NextInteger(std::size_t bytes, unsigned long long& value) override;
  bool NextDouble(double& value) override;
  bool NextPointer(const void*& value) override;

 private:
  std::span<const DWORD_PTR> values_;
  std::size_t next_;
};

// The whole formatted text; nullopt for a format error or when the arguments run out.
std::optional<std::u16string> FormatWide(std::u16string_view format, FormatArgs& args);
std::optional<std::string> FormatNarrow(std::string_view format, FormatArgs& args);

}  // namespace qv

// Bounded formatting into a caller's buffer of `count` characters. Every form leaves the buffer
// terminated (when it has room for anything) and never writes past `count`.
// swprintf_s / sprintf_s: the length written; -1 when the text does not fit (the buffer is then
// empty), for a format error, or for a null buffer or format or a size of 0.
int swprintf_s(char16_t* buffer, std::size_t sizeOfBuffer, const char16_t* format, ...);
int vswprintf_s(char16_t* buffer, std::size_t sizeOfBuffer, const char16_t* format, va_list args);
int sprintf_s(char* buffer, std::size_t sizeOfBuffer, const char* format, ...);
int vsprintf_s(char* buffer, std::size_t sizeOfBuffer, const char* format, va_list args);
// _snwprintf / _snprintf: the length written when it fits with its terminator; otherwise the
// first count - 1 characters and a terminator, and -1.
int _snwprintf(char16_t* buffer, std::size_t count, const char16_t* format, ...);
int _vsnwprintf(char16_t* buffer, std::size_t count, const char16_t* format, va_list args);
int _snprintf(char* buffer, std::size_t count, const char* format, ...);
int _vsnprintf(char* buffer, std::size_t count, const char* format, va_list args);
// StringCchPrintf: S_OK; STRSAFE_E_INSUFFICIENT_BUFFER with the text cut to fit;
// STRSAFE_E_INVALID_PARAMETER for a null buffer or format, a size of 0 or above STRSAFE_MAX_CCH,
// or a format error (the buffer is then empty).
HRESULT StringCchPrintfW(LPWSTR pszDest, std::size_t cchDest, LPCWSTR pszFormat, ...);
HRESULT StringCchVPrintfW(LPWSTR pszDest, std::size_t cchDest, LPCWSTR pszFormat, va_list args);
HRESULT StringCchPrintfA(LPSTR pszDest, std::size_t cchDest, LPCSTR pszFormat, ...);
HRESULT StringCchVPrintfA(LPSTR pszDest, std::size_t cchDest, LPCSTR pszFormat, va_list args);
