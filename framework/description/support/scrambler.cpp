#include "framework/description/support/scrambler.h"

#include <vector>

using Qvpf::IsBase64Blank;

namespace {

// The keys are part of every stored scrambled value: changing them makes old values unreadable.
constexpr BYTE kTextKey[4] = {'q', 'v', 'k', 'w'};
constexpr BYTE kByteKey = 0xA7;

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a Base64 character; characters outside the alphabet (including '=') count as 0.
BYTE Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<BYTE>(c - 'A');
  if (c >= 'a' && c <= 'z') return static_cast<BYTE>(c - 'a' + 26);
  if (c >= '0' && c <= '9') return static_cast<BYTE>(c - '0' + 52);
  if (c == '+') return 62;
  if (c == '/') return 63;
  return 0;
}

// Reads the Base64 text character by character, skipping blanks; the end of the text is its
// length or its first NUL, whichever comes first.
class Base64Reader {
 public:
  Base64Reader(const char* text, int length) : text_(text), length_(length) {}
  // The next non-blank character, or false at the end of the text.
  bool Next(char& c) {
    while (pos_ < length_ && IsBase64Blank(text_[pos_])) ++pos_;
    if (pos_ >= length_ || text_[pos_] == '\0') return false;
    c = text_[pos_++];
    return true;
  }

 private:
  const char* text_;
  int length_;
  int pos_ = 0;
};

}  // namespace

int Qvpf::XorScramble(const BYTE* input, int length, BYTE* output, int* outLength, int capacity) {
  if (!input || !output || !outLength) return kScrambleNullPointer;
  *outLength = 0;
  if (length <= 0 || capacity <= 0) return kScrambleBadLength;
  int i = 0;
  while (i < length) {
    const int group = length - i >= 4 ? 4 : length - i;
    if (i + group > capacity) return kScrambleNoRoom;
    for (int k = 0; k < group; ++k) output[i + k] = input[i + k] ^ kTextKey[(i + k) % 4];
    i += group;
    *outLength = i;
  }
  return kScrambleOk;
}

int Qvpf::Base64Encode(const BYTE* input, int length, char* output, int* outLength, int capacity) {
  if (!input || !output || !outLength) return kScrambleNullPointer;
  *outLength = 0;
  if (length <= 0 || capacity <= 0) return kScrambleBadLength;
  const long long n = length;
  const long long encoded = 4 * ((n + 2) / 3);
  if (capacity < n * 4 / 3 + 1 || capacity < encoded) return kScrambleNoRoom;
  int out = 0;
  for (int i = 0; i < length; i += 3) {
    const int remaining = length - i;
    const unsigned b0 = input[i];
    const unsigned b1 = remaining > 1 ? input[i + 1] : 0;
    const unsigned b2 = remaining > 2 ? input[i + 2] : 0;
    const unsigned triple = (b0 << 16) | (b1 << 8) | b2;
    output[out++] = kAlphabet[(triple >> 18) & 0x3F];
    output[out++] = kAlphabet[(triple >> 12) & 0x3F];
    output[out++] = remaining > 1 ? kAlphabet[(triple >> 6) & 0x3F] : '=';
    output[out++] = remaining > 2 ? kAlphabet[triple & 0x3F] : '=';
  }
  *outLength = out;
  return kScrambleOk;
}

int Qvpf::Base64Decode(const char* text, int length, BYTE* output, int* outLength, int capacity) {
  if (!text || !output || !outLength) return kScrambleNullPointer;
  *outLength = 0;
  if (length <= 0 || capacity <= 0) return kScrambleBadLength;
  if (capacity < 3 * ((static_cast<long long>(length) + 3) / 4)) return kScrambleNoRoom;

  // Every byte written comes from at least one text character, so the capacity checked above
  // (three bytes per four text bytes) always holds the result; the check below is a guard only.
  Base64Reader reader(text, length);
  int out = 0;
  auto put = [&](BYTE b) {
    if (out < capacity) output[out++] = b;
  };
  for (;;) {
    char c[4];
    if (!reader.Next(c[0]) || !reader.Next(c[1]) || !reader.Next(c[2])) break;
    const BYTE v0 = Base64Value(c[0]);
    const BYTE v1 = Base64Value(c[1]);
    put(static_cast<BYTE>((v0 << 2) | (v1 >> 4)));
    if (c[2] == '=') break;
    const BYTE v2 = Base64Value(c[2]);
    if (!reader.Next(c[3])) break;
    put(static_cast<BYTE>(((v1 & 0x0F) << 4) | (v2 >> 2)));
    if (c[3] == '=') break;
    put(static_cast<BYTE>(((v2 & 0x03) << 6) | Base64Value(c[3])));
  }
  *outLength = out;
  return kScrambleOk;
}

bool Qvpf::IsBase64Blank(char c) { return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' '; }

std::string Qvpf::ScrambleSettingValue(const std::string& value) {
  if (value.empty() || value.size() > static_cast<size_t>(INT32_MAX / 2)) return {};
  const int length = static_cast<int>(value.size());
  std::vector<BYTE> xored(value.size());
  int xoredLength = 0;
  if (XorScramble(reinterpret_cast<const BYTE*>(value.data()), length, xored.data(), &xoredLength, length) !=
      kScrambleOk) {
    return {};
  }
  const int capacity = 4 * ((xoredLength + 2) / 3) + 1;
  std::string text(static_cast<size_t>(capacity), '\0');
  int textLength = 0;
  if (Base64Encode(xored.data(), xoredLength, text.data(), &textLength, capacity) != kScrambleOk) return {};
  text.resize(static_cast<size_t>(textLength));
  return text;
}

std::string Qvpf::UnscrambleSettingValue(const std::string& scrambled) {
  if (scrambled.empty() || scrambled.size() > static_cast<size_t>(INT32_MAX / 2)) return {};
  const int length = static_cast<int>(scrambled.size());
  const int capacity = 3 * ((length + 3) / 4);
  std::vector<BYTE> decoded(static_cast<size_t>(capacity));
  int decodedLength = 0;
  if (Base64Decode(scrambled.data(), length, decoded.data(), &decodedLength, capacity) != kScrambleOk) return {};
  std::vector<BYTE> plain(static_cast<size_t>(capacity));
  int plainLength = 0;
  if (XorScramble(decoded.data(), decodedLength, plain.data(), &plainLength, capacity) != kScrambleOk) return {};
  std::string result;
  for (int i = 0; i < plainLength && plain[i] != 0; ++i) result.push_back(static_cast<char>(plain[i]));
  return result;
}

bool Qvpf::XorByteScramble(const BYTE* input, int length, BYTE* output, int* outLength) {
  if (length <= 0 || !outLength) return false;
  UINT written = 0;
  if (!XorByteScrambleU(input, static_cast<UINT>(length), output, &written)) return false;
  *outLength = static_cast<int>(written);
  return true;
}

bool Qvpf::XorByteScrambleU(const BYTE* input, UINT length, BYTE* output, UINT* outLength) {
  if (length == 0 || !input || !output || !outLength) return false;
  for (UINT i = 0; i < length; ++i) output[i] = input[i] ^ kByteKey;
  *outLength = length;
  return true;
}
