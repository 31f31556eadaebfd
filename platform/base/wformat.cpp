#include "platform/base/wformat.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <type_traits>

#include "platform/base/wtext.h"

namespace qv {

bool VaListArgs::NextInteger(std::size_t bytes, unsigned long long& value) {
  // Integers narrower than int arrive promoted to int.
  value = bytes <= sizeof(int) ? static_cast<unsigned int>(va_arg(args_, int))
                               : static_cast<unsigned long long>(va_arg(args_, long long));
  return true;
}

bool VaListArgs::NextDouble(double& value) {
  value = va_arg(args_, double);
  return true;
}

bool VaListArgs::NextPointer(const void*& value) {
  value = va_arg(args_, const void*);
  return true;
}

bool ArrayArgs::NextInteger(std::size_t, unsigned long long& value) {
  if (next_ >= values_.size()) return false;
  value = values_[next_++];
  return true;
}

bool ArrayArgs::NextDouble(double&) { return false; }

bool ArrayArgs::NextPointer(const void*& value) {
  if (next_ >= values_.size()) return false;
  value = reinterpret_cast<const void*>(values_[next_++]);
  return true;
}

namespace {

// Output that keeps at most `limit` characters and remembers whether more were produced.
template <class Char>
struct Sink {
  std::basic_string<Char>& out;
  std::size_t limit;
  bool truncated = false;

  void Put(std::size_t n, Char c) {
    std::size_t room = limit - out.size();
    if (n > room) {
      truncated = true;
      n = room;
    }
    out.append(n, c);
  }
  template <class Text>
  void PutText(const Text& text) {
    for (auto c : text) {
      if (out.size() == limit) {
        truncated = true;
        return;
      }
      out.push_back(static_cast<Char>(c));
    }
  }
};

struct Conversion {
  bool left = false, plus = false, space = false, alt = false, zero = false;
  std::size_t width = 0;
  std::optional<std::size_t> precision;
  enum class Size { Default, Char, Short, Long, LongLong, Ptr, Narrow, Wide } size = Size::Default;
  char conversion = 0;
};

// Wide text as narrow bytes in the "C" locale: characters above U+00FF become '?'.
char NarrowChar(char16_t c) { return c <= 0xFF ? static_cast<char>(c) : '?'; }

template <class Char>
class Formatter {
 public:
  Formatter(std::basic_string_view<Char> format, FormatArgs& args, Sink<Char>& sink)
      : format_(format), args_(args), sink_(sink) {}

  bool Run() {
    for (std::size_t i = 0; i < format_.size();) {
      Char c = format_[i];
      if (c != '%') {
        std::size_t next = format_.find(Char('%'), i);
        if (next == std::basic_string_view<Char>::npos) next = format_.size();
        sink_.PutText(format_.substr(i, next - i));
        i = next;
        continue;
      }
      ++i;
      if (i < format_.size() && format_[i] == '%') {
        sink_.Put(1, Char('%'));
        ++i;
        continue;
      }
      Conversion conv;
      if (!Parse(i, conv) || !Emit(conv)) return false;
    }
    return true;
  }

 private:
  static constexpr std::size_t kMaxField = 1u << 24;  // widths and precisions beyond this are errors

  bool At(std::size_t i, char c) const { return i < format_.size() && format_[i] == static_cast<Char>(c); }

  bool Number(std::size_t& i, std::size_t& value) {
    value = 0;
    while (i < format_.size() && format_[i] >= '0' && format_[i] <= '9') {
      value = value * 10 + static_cast<std::size_t>(format_[i] - '0');
      if (value > kMaxField) return false;
      ++i;
    }
    return true;
  }

  bool StarValue(long long& value) {
    unsigned long long raw;
    if (!args_.NextInteger(sizeof(int), raw)) return false;
    value = static_cast<int>(static_cast<unsigned int>(raw));
    return true;
  }

  bool Parse(std::size_t& i, Conversion& conv) {
    for (;; ++i) {
      if (At(i, '-')) conv.left = true;
      else if (At(i, '+')) conv.plus = true;
      else if (At(i, ' ')) conv.space = true;
      else if (At(i, '#')) conv.alt = true;
      else if (At(i, '0')) conv.zero = true;
      else break;
    }
    if (At(i, '*')) {
      ++i;
      long long w;
      if (!StarValue(w)) return false;
      if (w < 0) {
        conv.left = true;
        w = -w;
      }
      if (static_cast<unsigned long long>(w) > kMaxField) return false;
      conv.width = static_cast<std::size_t>(w);
    } else if (!Number(i, conv.width)) {
      return false;
    }
    if (At(i, '.')) {
      ++i;
      if (At(i, '*')) {
        ++i;
        long long p;
        if (!StarValue(p)) return false;
        if (p > static_cast<long long>(kMaxField)) return false;
        if (p >= 0) conv.precision = static_cast<std::size_t>(p);
      } else {
        std::size_t p;
        if (!Number(i, p)) return false;
        conv.precision = p;
      }
    }
    using Size = Conversion::Size;
    if (At(i, 'h')) {
      ++i;
      conv.size = Size::Short;
      if (At(i, 'h')) {
        ++i;
        conv.size = Size::Char;
      }
    } else if (At(i, 'l')) {
      ++i;
      conv.size = Size::Long;
      if (At(i, 'l')) {
        ++i;
        conv.size = Size::LongLong;
      }
    } else if (At(i, 'L')) {
      ++i;
      conv.size = Size::LongLong;
    } else if (At(i, 'w')) {
      ++i;
      conv.size = Size::Wide;
    } else if (At(i, 'z') || At(i, 'j') || At(i, 't')) {
      ++i;
      conv.size = Size::Ptr;
    } else if (At(i, 'I')) {
      ++i;
      if (At(i, '3') && At(i + 1, '2')) {
        i += 2;
        conv.size = Size::Long;
      } else if (At(i, '6') && At(i + 1, '4')) {
        i += 2;
        conv.size = Size::LongLong;
      } else {
        conv.size = Size::Ptr;
      }
    }
    if (i >= format_.size() || format_[i] > 0x7F) return false;
    conv.conversion = static_cast<char>(format_[i++]);
    return true;
  }

  // Pads `body` (already carrying any sign or prefix in `prefix`) to the width.
  template <class Text>
  void Field(const Conversion& conv, std::string_view prefix, const Text& body, std::size_t bodyLength, bool zeroPad) {
    std::size_t length = prefix.size() + bodyLength;
    std::size_t pad = conv.width > length ? conv.width - length : 0;
    if (!conv.left && !zeroPad) sink_.Put(pad, Char(' '));
    sink_.PutText(prefix);
    if (!conv.left && zeroPad) sink_.Put(pad, Char('0'));
    sink_.PutText(body);
    if (conv.left) sink_.Put(pad, Char(' '));
  }

  std::size_t IntegerBytes(const Conversion& conv) const {
    switch (conv.size) {
      case Conversion::Size::LongLong: return 8;
      case Conversion::Size::Ptr: return sizeof(void*);
      default: return 4;
    }
  }

  bool EmitInteger(const Conversion& conv) {
    unsigned long long raw;
    std::size_t bytes = IntegerBytes(conv);
    if (!args_.NextInteger(bytes, raw)) return false;
    bool isSigned = conv.conversion == 'd' || conv.conversion == 'i';
    bool negative = false;
    unsigned long long magnitude;
    switch (conv.size) {
      case Conversion::Size::Char:
        raw =
            isSigned ? static_cast<unsigned long long>(static_cast<signed char>(raw)) : static_cast<unsigned char>(raw);
        break;
      case Conversion::Size::Short:
        raw = isSigned ? static_cast<unsigned long long>(static_cast<short>(raw)) : static_cast<unsigned short>(raw);
        break;
      default:
        if (bytes == 4)
          raw = isSigned ? static_cast<unsigned long long>(static_cast<int>(static_cast<unsigned>(raw)))
                         : static_cast<unsigned>(raw);
        break;
    }
    if (isSigned && static_cast<long long>(raw) < 0) {
      negative = true;
      magnitude = 0 - raw;
    } else {
      magnitude = raw;
    }
    int base = conv.conversion == 'o' ? 8 : (conv.conversion == 'x' || conv.conversion == 'X') ? 16 : 10;
    char digits[32];
    std::size_t n = 0;
    if (!(conv.precision && *conv.precision == 0 && magnitude == 0)) {
      auto r = std::to_chars(digits, digits + sizeof digits, magnitude, base);
      n = static_cast<std::size_t>(r.ptr - digits);
      if (conv.conversion == 'X')
        for (std::size_t k = 0; k < n; ++k)
          if (digits[k] >= 'a') digits[k] = static_cast<char>(digits[k] - 'a' + 'A');
    }
    std::string prefix;
    if (negative) prefix = "-";
    else if (isSigned && conv.plus) prefix = "+";
    else if (isSigned && conv.space) prefix = " ";
    if (conv.alt && magnitude != 0) {
      if (base == 16) prefix += conv.conversion == 'X' ? "0X" : "0x";
      else if (base == 8) prefix += "0";
    }
    std::string body;
    if (conv.precision && *conv.precision > n) body.assign(*conv.precision - n, '0');
    body.append(digits, n);
    Field(conv, prefix, body, body.size(), conv.zero && !conv.precision);
    return true;
  }

  bool EmitPointer(const Conversion& conv) {
    const void* p;
    if (!args_.NextPointer(p)) return false;
    char digits[2 * sizeof(void*) + 1];
    std::snprintf(digits, sizeof digits, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(p)));
    Field(conv, "", std::string_view(digits), 2 * sizeof(void*), false);
    return true;
  }

  bool EmitDouble(const Conversion& conv) {
    double value;
    if (!args_.NextDouble(value)) return false;
    std::string f = "%";
    if (conv.left) f += '-';
    if (conv.plus) f += '+';
    if (conv.space) f += ' ';
    if (conv.alt) f += '#';
    if (conv.zero) f += '0';
    f += std::to_string(conv.width);
    if (conv.precision) f += "." + std::to_string(*conv.precision);
    f += conv.conversion;
    int n = std::snprintf(nullptr, 0, f.c_str(), value);
    if (n < 0) return false;
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), f.c_str(), value);
    text.resize(static_cast<std::size_t>(n));
    sink_.PutText(text);
    return true;
  }

  // Whether a %c / %s argument is wide text, by the format's own width and the size prefix.
  bool WideArgument(const Conversion& conv) const {
    bool upper = conv.conversion == 'S' || conv.conversion == 'C';
    if (conv.size == Conversion::Size::Short) return false;
    if (conv.size == Conversion::Size::Long || conv.size == Conversion::Size::Wide) return true;
    bool wideFormat = std::is_same_v<Char, char16_t>;
    return upper ? !wideFormat : wideFormat;
  }

  Char Convert(char16_t c) const {
    if constexpr (std::is_same_v<Char, char16_t>) return c;
    else return NarrowChar(c);
  }
  Char Convert(char c) const { return static_cast<Char>(static_cast<unsigned char>(c)); }

  bool EmitChar(const Conversion& conv) {
    unsigned long long raw;
    if (!args_.NextInteger(sizeof(int), raw)) return false;
    Char c = WideArgument(conv) ? Convert(static_cast<char16_t>(raw)) : Convert(static_cast<char>(raw));
    std::basic_string<Char> body(1, c);
    Field(conv, "", body, 1, conv.zero);
    return true;
  }

  bool EmitString(const Conversion& conv) {
    const void* p;
    if (!args_.NextPointer(p)) return false;
    std::size_t max = conv.precision.value_or(std::numeric_limits<std::size_t>::max());
    std::basic_string<Char> body;
    if (!p) {
      std::string_view null = "(null)";
      body.assign(null.begin(), null.begin() + std::min(max, null.size()));
    } else if (WideArgument(conv)) {
      const auto* s = static_cast<const char16_t*>(p);
      for (std::size_t k = 0; k < max && s[k]; ++k) body.push_back(Convert(s[k]));
    } else {
      const auto* s = static_cast<const char*>(p);
      for (std::size_t k = 0; k < max && s[k]; ++k) body.push_back(Convert(s[k]));
    }
    Field(conv, "", body, body.size(), conv.zero);
    return true;
  }

  bool Emit(const Conversion& conv) {
    switch (conv.conversion) {
      case 'd':
      case 'i':
      case 'u':
      case 'o':
      case 'x':
      case 'X': return EmitInteger(conv);
      case 'p': return EmitPointer(conv);
      case 'f':
      case 'F':
      case 'e':
      case 'E':
      case 'g':
      case 'G':
      case 'a':
      case 'A': return EmitDouble(conv);
      case 'c':
      case 'C': return EmitChar(conv);
      case 's':
      case 'S': return EmitString(conv);
      default: return false;  // %n and anything unknown
    }
  }

  std::basic_string_view<Char> format_;
  FormatArgs& args_;
  Sink<Char>& sink_;
};

template <class Char>
bool FormatLimited(std::basic_string<Char>& out, std::size_t limit, std::basic_string_view<Char> format,
                   FormatArgs& args, bool& truncated) {
  Sink<Char> sink{out, limit};
  bool ok = Formatter<Char>(format, args, sink).Run();
  truncated = sink.truncated;
  return ok;
}

enum class Outcome { Fits, Truncated, Error };

// Formats into buffer[0..count) and always terminates; reports how it went.
template <class Char>
Outcome FormatToBuffer(Char* buffer, std::size_t count, const Char* format, va_list args,
                       std::size_t* written = nullptr) {
  if (!buffer || count == 0) return Outcome::Error;
  if (!format) {
    buffer[0] = 0;
    return Outcome::Error;
  }
  std::basic_string<Char> out;
  bool truncated = false;
  VaListArgs source(args);
  if (!FormatLimited<Char>(out, count - 1, format, source, truncated)) {
    buffer[0] = 0;
    return Outcome::Error;
  }
  out.copy(buffer, out.size());
  buffer[out.size()] = 0;
  if (written) *written = out.size();
  return truncated ? Outcome::Truncated : Outcome::Fits;
}

template <class Char>
int PrintfS(Char* buffer, std::size_t size, const Char* format, va_list args) {
  if (size > STRSAFE_MAX_CCH) size = STRSAFE_MAX_CCH;
  std::size_t written = 0;
  Outcome r = FormatToBuffer(buffer, size, format, args, &written);
  if (r == Outcome::Fits) return static_cast<int>(written);
  if (buffer && size) buffer[0] = 0;
  return -1;
}

template <class Char>
int SnPrintf(Char* buffer, std::size_t count, const Char* format, va_list args) {
  if (count > STRSAFE_MAX_CCH) count = STRSAFE_MAX_CCH;
  std::size_t written = 0;
  Outcome r = FormatToBuffer(buffer, count, format, args, &written);
  return r == Outcome::Fits ? static_cast<int>(written) : -1;
}

template <class Char>
HRESULT CchPrintf(Char* buffer, std::size_t count, const Char* format, va_list args) {
  if (!buffer || count == 0 || count > STRSAFE_MAX_CCH) return STRSAFE_E_INVALID_PARAMETER;
  switch (FormatToBuffer(buffer, count, format, args)) {
    case Outcome::Fits: return S_OK;
    case Outcome::Truncated: return STRSAFE_E_INSUFFICIENT_BUFFER;
    default: return STRSAFE_E_INVALID_PARAMETER;
  }
}

}  // namespace

std::optional<std::u16string> FormatWide(std::u16string_view format, FormatArgs& args) {
  std::u16string out;
  bool truncated;
  if (!FormatLimited<char16_t>(out, out.max_size(), format, args, truncated)) return std::nullopt;
  return out;
}

std::optional<std::string> FormatNarrow(std::string_view format, FormatArgs& args) {
  std::string out;
  bool truncated;
  if (!FormatLimited<char>(out, out.max_size(), format, args, truncated)) return std::nullopt;
  return out;
}

}  // namespace qv

#define QV_WITH_ARGS(last, call) \
  va_list args;                  \
  va_start(args, last);          \
  auto result = call;            \
  va_end(args);                  \
  return result

int swprintf_s(char16_t* b, std::size_t n, const char16_t* f, ...) { QV_WITH_ARGS(f, qv::PrintfS(b, n, f, args)); }
int vswprintf_s(char16_t* b, std::size_t n, const char16_t* f, va_list a) { return qv::PrintfS(b, n, f, a); }
int sprintf_s(char* b, std::size_t n, const char* f, ...) { QV_WITH_ARGS(f, qv::PrintfS(b, n, f, args)); }
int vsprintf_s(char* b, std::size_t n, const char* f, va_list a) { return qv::PrintfS(b, n, f, a); }
int _snwprintf(char16_t* b, std::size_t n, const char16_t* f, ...) { QV_WITH_ARGS(f, qv::SnPrintf(b, n, f, args)); }
int _vsnwprintf(char16_t* b, std::size_t n, const char16_t* f, va_list a) { return qv::SnPrintf(b, n, f, a); }
int _snprintf(char* b, std::size_t n, const char* f, ...) { QV_WITH_ARGS(f, qv::SnPrintf(b, n, f, args)); }
int _vsnprintf(char* b, std::size_t n, const char* f, va_list a) { return qv::SnPrintf(b, n, f, a); }
HRESULT StringCchPrintfW(LPWSTR b, std::size_t n, LPCWSTR f, ...) { QV_WITH_ARGS(f, qv::CchPrintf(b, n, f, args)); }
HRESULT StringCchVPrintfW(LPWSTR b, std::size_t n, LPCWSTR f, va_list a) { return qv::CchPrintf(b, n, f, a); }
HRESULT StringCchPrintfA(LPSTR b, std::size_t n, LPCSTR f, ...) { QV_WITH_ARGS(f, qv::CchPrintf(b, n, f, args)); }
HRESULT StringCchVPrintfA(LPSTR b, std::size_t n, LPCSTR f, va_list a) { return qv::CchPrintf(b, n, f, a); }
