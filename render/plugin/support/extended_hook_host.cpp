/*
 * Tells whether the running program is on a short list of hosts by encoding its name the way the
 * list is stored and comparing the encoded texts. The stored texts are not turned back into names
 * here, so EncodeHostName has to keep yielding exactly the form in which they are stored.
 */
#include "render/plugin/support/extended_hook_host.h"

#include <cstring>

#include "framework/description/support/device_codes.h"
#include "framework/description/support/scrambler.h"
#include "platform/base/wtext.h"

namespace {

constexpr std::size_t kNameChars = 8;
constexpr std::size_t kBufferChars = kNameChars + 1;
constexpr int kBufferBytes = static_cast<int>(kBufferChars * sizeof(char16_t));
constexpr int kEncodedChars = 24;

// The two host applications (a page-layout program and a drawing program), stored only in their
// encoded form.
constexpr const char* kExtendedHosts[] = {
    "IHY9dyF2Knc2di53PHYqd3F2",
    "IHY9dzV2OXcwdjx3X3Yud3F2",
};

}  // namespace

std::string EncodeHostName(const std::u16string& exeName) {
  char16_t buffer[kBufferChars] = {};
  const std::size_t count = std::min(exeName.size(), kNameChars);
  for (std::size_t i = 0; i < count; ++i) buffer[i] = qv::ToUpper(exeName[i]);
  BYTE bytes[kBufferBytes] = {};
  // All nine units go in, low byte first, including the zeros after a short name; 18 bytes give 18
  // / 3 * 4 = 24 Base64 characters without padding.
  for (std::size_t i = 0; i < kBufferChars; ++i) {
    bytes[2 * i] = static_cast<BYTE>(buffer[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<BYTE>(buffer[i] >> 8);
  }
  BYTE scrambled[kBufferBytes] = {};
  int scrambledLength = 0;
  if (Qvpf::XorScramble(bytes, kBufferBytes, scrambled, &scrambledLength, kBufferBytes) != kScrambleOk) return {};
  char encoded[kEncodedChars + 1] = {};
  int encodedLength = 0;
  if (Qvpf::Base64Encode(scrambled, scrambledLength, encoded, &encodedLength, kEncodedChars + 1) != kScrambleOk)
    return {};
  return std::string(encoded, static_cast<std::size_t>(encodedLength));
}

BOOL IsExtendedHookHost() {
  std::u16string name;
  if (!Qvpf::GetProcessExeName(name) || name.empty()) return FALSE;
  const std::string encoded = EncodeHostName(name);
  // A failed encoding arrives as an empty string and ends here.
  if (encoded.size() != kEncodedChars) return FALSE;
  for (const char* stored : kExtendedHosts)
    if (encoded == stored) return TRUE;
  return FALSE;
}
