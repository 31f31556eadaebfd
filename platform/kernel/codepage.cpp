#include "platform/kernel/codepage.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/byte_order.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/kernel/best_fit.h"
#include "platform/machine/knobs.h"
#include "platform/machine/machine.h"

namespace {

constexpr UINT kDefaultAcp = 1252;

// One iconv conversion descriptor; not shareable between threads.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Iconv() {
    if (ok()) iconv_close(cd_);
  }
  Iconv(const Iconv&) = delete;
  Iconv& operator=(const Iconv&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  void Reset() { iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

  // Converts from `in` as far as it can, appending to `out`. Answers 0 when all input was
  // converted, else the errno that stopped it (EILSEQ, EINVAL) with `in`/`left` at that point.
  int Convert(const char*& in, std::size_t& left, std::string& out) {
    char chunk[1024];
    for (;;) {
      char* src = const_cast<char*>(in);
      char* dst = chunk;
      std::size_t room = sizeof chunk;
      std::size_t r = iconv(cd_, &src, &left, &dst, &room);
      int error = r == static_cast<std::size_t>(-1) ? errno : 0;
      in = src;
      out.append(chunk, dst - chunk);
      if (error != E2BIG) return error;
    }
  }

 private:
  iconv_t cd_;
};

std::string IconvName(UINT cp) { return "CP" + std::to_string(cp); }

// Per-thread descriptors: key is the code page and the direction (true = to UTF-16).
Iconv* Converter(UINT cp, bool toWide) {
  thread_local std::map<std::pair<UINT, bool>, std::unique_ptr<Iconv>> cache;
  auto& slot = cache[{cp, toWide}];
  if (!slot) {
    std::string name = IconvName(cp);
    slot =
        toWide ? std::make_unique<Iconv>("UTF-16LE", name.c_str()) : std::make_unique<Iconv>(name.c_str(), "UTF-16LE");
  }
  if (!slot->ok()) return nullptr;
  slot->Reset();
  return slot.get();
}

struct CodePageInfo {
  bool valid = false;
  std::array<bool, 256> lead{};
  char16_t unicodeDefault = u'?';
};

// What iconv knows about a code page: whether it exists and which bytes start a two-byte character.
const CodePageInfo& Info(UINT cp) {
  static std::mutex mutex;
  static std::map<UINT, CodePageInfo> infos;
  std::lock_guard lock(mutex);
  auto it = infos.find(cp);
  if (it != infos.end()) return it->second;
  CodePageInfo info;
  if (cp != CP_UTF8 && cp > CP_THREAD_ACP) {
    Iconv probe("UTF-16LE", IconvName(cp).c_str());
    Iconv back(IconvName(cp).c_str(), "UTF-16LE");
    info.valid = probe.ok() && back.ok();
    for (int b = 0x80; info.valid && b <= 0xFF; ++b) {
      char byte = static_cast<char>(b);
      const char* in = &byte;
      std::size_t left = 1;
      std::string out;
      probe.Reset();
      info.lead[b] = probe.Convert(in, left, out) == EINVAL;
    }
    if (cp == 932) info.unicodeDefault = u'\u30FB';
  }
  return infos.emplace(cp, info).first->second;
}

// The code page a caller's number stands for; nullopt when it is not supported.
std::optional<UINT> Resolve(UINT cp) {
  if (cp == CP_ACP || cp == CP_THREAD_ACP) cp = GetACP();
  if (cp == CP_UTF8 || cp == CP_SYMBOL) return cp;
  if (cp <= CP_THREAD_ACP || !Info(cp).valid) return std::nullopt;
  return cp;
}

// The symbol code page: the controls as they are, bytes 0x20-0xFF as the private-use characters
// U+F020-U+F0FF that symbol fonts hold their glyphs under.
char16_t SymbolCharOf(unsigned char b) { return b < 0x20 ? b : static_cast<char16_t>(0xF000 + b); }
std::optional<unsigned char> SymbolByteOf(char16_t c) {
  if (c < 0x20) return static_cast<unsigned char>(c);
  if (c >= 0xF020 && c <= 0xF0FF) return static_cast<unsigned char>(c - 0xF000);
  return std::nullopt;
}

bool Is1252Hole(unsigned char b) { return b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D; }

// Single bytes of 932 that the published table maps and iconv does not: 0x80 to U+0080, and 0xA0,
// 0xFD, 0xFE, 0xFF to the private-use characters U+F8F0-U+F8F3 (and back).
std::optional<char16_t> Cp932SingleByte(unsigned char b) {
  switch (b) {
    case 0x80: return u'\u0080';
    case 0xA0: return u'\uF8F0';
    case 0xFD: return u'\uF8F1';
    case 0xFE: return u'\uF8F2';
    case 0xFF: return u'\uF8F3';
    default: return std::nullopt;
  }
}

std::optional<unsigned char> Cp932ByteOf(char16_t c) {
  for (unsigned char b : {0x80, 0xA0, 0xFD, 0xFE, 0xFF})
    if (Cp932SingleByte(b) == c) return b;
  return std::nullopt;
}

void AppendUtf16Le(std::u16string& out, const std::string& bytes) {
  out += qv::LoadUtf16LEUnits(bytes.data(), bytes.size());
}

// Decodes; nullopt only when `strict` and the input holds an invalid sequence.
std::optional<std::u16string> Decode(UINT cp, std::string_view text, bool strict) {
  if (cp == CP_SYMBOL) {
    std::u16string out;
    for (const char c : text) out.push_back(SymbolCharOf(static_cast<unsigned char>(c)));
    return out;
  }
  if (cp == CP_UTF8) {
    if (!strict) return qv::Utf8ToUtf16(text);
    std::u16string out;
    if (!qv::TryUtf8ToUtf16(text, out)) return std::nullopt;
    return out;
  }
  const CodePageInfo& info = Info(cp);
  Iconv* conv = Converter(cp, true);
  if (!conv) return std::nullopt;
  std::u16string result;
  const char* in = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    std::string bytes;
    int error = conv->Convert(in, left, bytes);
    AppendUtf16Le(result, bytes);
    if (error == 0) break;
    auto b = static_cast<unsigned char>(*in);
    std::size_t skip = 1;
    if (cp == 1252 && Is1252Hole(b)) {
      result.push_back(b);
    } else if (auto extra = cp == 932 ? Cp932SingleByte(b) : std::nullopt) {
      result.push_back(*extra);
    } else if (strict) {
      return std::nullopt;
    } else {
      result.push_back(info.unicodeDefault);
      // An undefined pair made of a lead byte and a possible trail byte is one character.
      if (info.lead[b] && left >= 2 && static_cast<unsigned char>(in[1]) >= 0x40) skip = 2;
    }
    in += skip;
    left -= skip;
    conv->Reset();
  }
  return result;
}

// The exact bytes of one character (or surrogate pair) in `cp`: those that decode back to it. iconv
// alone is not enough: for 932 it also writes look-alikes that Windows counts as best fit (U+00A5
// as 0x5C, U+2014 as 0x815C), which must not appear where the caller refused best fit.
std::optional<std::string> ExactBytes(UINT cp, std::u16string_view unit) {
  if (cp == 1252 && unit.size() == 1 && unit[0] < 0x100 && Is1252Hole(static_cast<unsigned char>(unit[0])))
    return std::string(1, static_cast<char>(unit[0]));
  if (cp == 932 && unit.size() == 1)
    if (auto b = Cp932ByteOf(unit[0])) return std::string(1, static_cast<char>(*b));
  thread_local std::map<std::pair<UINT, std::u16string>, std::optional<std::string>> cache;
  auto key = std::make_pair(cp, std::u16string(unit));
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  std::optional<std::string> exact;
  if (Iconv* conv = Converter(cp, false)) {
    std::string le;
    qv::AppendUtf16LE(le, unit);
    const char* in = le.data();
    std::size_t left = le.size();
    std::string bytes;
    if (conv->Convert(in, left, bytes) == 0 && !bytes.empty()) {
      auto back = Decode(cp, bytes, true);
      if (back && *back == unit) exact = std::move(bytes);
    }
  }
  if (cache.size() < 4096) cache.emplace(std::move(key), exact);
  return exact;
}

// Whether the code page keeps 0x00-0x7F as ASCII, so that those characters need no lookup. The
// Windows ANSI code pages do; others (the EBCDIC ones, for a start) are asked once of iconv.
bool KeepsAscii(UINT cp) {
  switch (cp) {
    case 874:
    case 932:
    case 936:
    case 949:
    case 950:
    case 1250:
    case 1251:
    case 1252:
    case 1253:
    case 1254:
    case 1255:
    case 1256:
    case 1257:
    case 1258: return true;
    default: break;
  }
  static std::mutex mutex;
  static std::map<UINT, bool> probed;
  std::lock_guard lock(mutex);
  if (auto it = probed.find(cp); it != probed.end()) return it->second;
  std::string ascii;
  for (int c = 0; c < 0x80; ++c) ascii.push_back(static_cast<char>(c));
  auto wide = Decode(cp, ascii, true);
  bool keeps = wide && wide->size() == ascii.size();
  for (std::size_t i = 0; keeps && i < ascii.size(); ++i) keeps = (*wide)[i] == static_cast<char16_t>(i);
  if (probed.size() < 256) probed.emplace(cp, keeps);
  return keeps;
}

// Encodes character by character: the exact bytes, else (unless `noBestFit`) the published best-fit
// bytes, else the default character. nullopt only when `strict` and the text holds an unpaired
// surrogate (UTF-8 only).
std::optional<std::string> Encode(UINT cp, std::u16string_view text, std::string_view defaultChar, bool& usedDefault,
                                  bool strict, bool noBestFit) {
  usedDefault = false;
  if (cp == CP_SYMBOL) {
    std::string out;
    for (const char16_t c : text) {
      if (const auto b = SymbolByteOf(c)) {
        out.push_back(static_cast<char>(*b));
      } else {
        out.append(defaultChar);
        usedDefault = true;
      }
    }
    return out;
  }
  if (cp == CP_UTF8) {
    if (!strict) return qv::Utf16ToUtf8(text);
    std::string out;
    if (!qv::TryUtf16ToUtf8(text, out)) return std::nullopt;
    return out;
  }
  if (!Converter(cp, false)) return std::nullopt;
  std::string result;
  const bool keepsAscii = KeepsAscii(cp);
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t units = 1;
    if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      units = 2;
    std::u16string_view unit = text.substr(i, units);
    i += units;
    if (keepsAscii && unit[0] < 0x80) {
      result.push_back(static_cast<char>(unit[0]));
      continue;
    }
    if (auto exact = ExactBytes(cp, unit)) {
      result += *exact;
      continue;
    }
    if (!noBestFit && units == 1) {
      if (auto fit = qv::BestFitBytes(cp, unit[0])) {
        result += *fit;
        continue;
      }
    }
    result.append(defaultChar);
    usedDefault = true;
  }
  return result;
}

// The default character a caller asked for: its first character in the code page, "?" otherwise.
std::string DefaultCharFor(UINT cp, LPCSTR requested) {
  if (!requested || !requested[0]) return "?";
  auto first = static_cast<unsigned char>(requested[0]);
  if (cp != CP_UTF8 && Info(cp).lead[first] && requested[1]) return std::string(requested, 2);
  return std::string(1, requested[0]);
}

bool Overlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes) {
  auto x = reinterpret_cast<std::uintptr_t>(a);
  auto y = reinterpret_cast<std::uintptr_t>(b);
  return x < y + bBytes && y < x + aBytes;
}

int Fail(DWORD error) {
  SetLastError(error);
  return 0;
}

}  // namespace

UINT GetACP() {
  if (!qv::Machine::IsOpen()) return kDefaultAcp;
  std::optional<std::string> knob;
  try {
    knob = qv::Machine::Current().Knob(qv::knob::kAnsiCodePage);
  } catch (const std::exception&) {
    return kDefaultAcp;
  }
  if (!knob || knob->empty() || knob->size() > 5) return kDefaultAcp;
  UINT cp = 0;
  for (char c : *knob) {
    if (c < '0' || c > '9') return kDefaultAcp;
    cp = cp * 10 + static_cast<UINT>(c - '0');
  }
  return cp > CP_THREAD_ACP ? cp : kDefaultAcp;
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR in, int cbIn, LPWSTR out, int cchOut) {
  if (!in || cbIn == 0 || cbIn < -1 || cchOut < 0 || (cchOut > 0 && !out)) return Fail(ERROR_INVALID_PARAMETER);
  std::size_t inBytes = cbIn == -1 ? std::strlen(in) + 1 : static_cast<std::size_t>(cbIn);
  if (cchOut > 0 && Overlap(in, inBytes, out, static_cast<std::size_t>(cchOut) * 2))
    return Fail(ERROR_INVALID_PARAMETER);
  auto cp = Resolve(codePage);
  if (!cp) return Fail(ERROR_INVALID_PARAMETER);
  // As Windows documents it, the symbol page takes no flags at all.
  DWORD allowed = *cp == CP_UTF8     ? MB_ERR_INVALID_CHARS
                  : *cp == CP_SYMBOL ? 0
                                     : (MB_PRECOMPOSED | MB_ERR_INVALID_CHARS);
  if (flags & ~allowed) return Fail(ERROR_INVALID_FLAGS);
  auto text = Decode(*cp, std::string_view(in, inBytes), flags & MB_ERR_INVALID_CHARS);
  if (!text) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  if (text->size() > INT_MAX) return Fail(ERROR_INVALID_PARAMETER);
  int needed = static_cast<int>(text->size());
  if (cchOut == 0) return needed;
  if (needed > cchOut) return Fail(ERROR_INSUFFICIENT_BUFFER);
  text->copy(out, text->size());
  return needed;
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR in, int cchIn, LPSTR out, int cbOut, LPCSTR defaultChar,
                        LPBOOL usedDefaultChar) {
  if (!in || cchIn == 0 || cchIn < -1 || cbOut < 0 || (cbOut > 0 && !out)) return Fail(ERROR_INVALID_PARAMETER);
  std::size_t inChars = cchIn == -1 ? std::char_traits<char16_t>::length(in) + 1 : static_cast<std::size_t>(cchIn);
  if (cbOut > 0 && Overlap(in, inChars * 2, out, static_cast<std::size_t>(cbOut))) return Fail(ERROR_INVALID_PARAMETER);
  auto cp = Resolve(codePage);
  if (!cp) return Fail(ERROR_INVALID_PARAMETER);
  if (*cp == CP_UTF8 && (defaultChar || usedDefaultChar)) return Fail(ERROR_INVALID_PARAMETER);
  DWORD allowed = *cp == CP_UTF8 ? WC_ERR_INVALID_CHARS : *cp == CP_SYMBOL ? 0 : WC_NO_BEST_FIT_CHARS;
  if (flags & ~allowed) return Fail(ERROR_INVALID_FLAGS);
  bool used = false;
  auto text = Encode(*cp, std::u16string_view(in, inChars), DefaultCharFor(*cp, defaultChar), used,
                     flags & WC_ERR_INVALID_CHARS, flags & WC_NO_BEST_FIT_CHARS);
  if (!text) return Fail(ERROR_NO_UNICODE_TRANSLATION);
  if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  if (text->size() > INT_MAX) return Fail(ERROR_INVALID_PARAMETER);
  int needed = static_cast<int>(text->size());
  if (cbOut == 0) return needed;
  if (needed > cbOut) return Fail(ERROR_INSUFFICIENT_BUFFER);
  text->copy(out, text->size());
  return needed;
}

BOOL GetCPInfo(UINT codePage, LPCPINFO info) {
  auto cp = Resolve(codePage);
  if (!info || !cp) return Fail(ERROR_INVALID_PARAMETER);
  *info = CPINFO{};
  info->DefaultChar[0] = '?';
  if (*cp == CP_UTF8) {
    info->MaxCharSize = 4;
    return TRUE;
  }
  const CodePageInfo& data = Info(*cp);
  info->MaxCharSize = 1;
  int slot = 0;
  for (int b = 0; b < 256; ++b) {
    if (!data.lead[b]) continue;
    info->MaxCharSize = 2;
    int end = b;
    while (end + 1 < 256 && data.lead[end + 1]) ++end;
    // Room for five ranges and the closing pair of zeros.
    if (slot + 2 < MAX_LEADBYTES) {
      info->LeadByte[slot++] = static_cast<BYTE>(b);
      info->LeadByte[slot++] = static_cast<BYTE>(end);
    }
    b = end;
  }
  return TRUE;
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE c) {
  auto cp = Resolve(codePage);
  if (!cp) return Fail(ERROR_INVALID_PARAMETER);
  return *cp != CP_UTF8 && Info(*cp).lead[c] ? TRUE : FALSE;
}

BOOL IsDBCSLeadByte(BYTE c) { return IsDBCSLeadByteEx(CP_ACP, c); }

namespace qv {

std::optional<std::u16string> MultiByteToWide(UINT codePage, std::string_view text) {
  auto cp = Resolve(codePage);
  if (!cp) return std::nullopt;
  return Decode(*cp, text, false);
}

std::optional<std::string> WideToMultiByte(UINT codePage, std::u16string_view text, bool* usedDefaultChar) {
  auto cp = Resolve(codePage);
  if (!cp) return std::nullopt;
  bool used = false;
  auto result = Encode(*cp, text, "?", used, false, false);
  if (usedDefaultChar) *usedDefaultChar = used;
  return result;
}

}  // namespace qv
