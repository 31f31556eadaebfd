// Reversible scramblers for setting values that must not be stored or sent as plain text.
//
// Text values: a four-byte repeating XOR followed by standard Base64. Binary packages: a one-byte
// XOR. The keys are fixed constants shared by both plug-ins, so a value scrambled by one plug-in
// unscrambles in the other and in every later run.
//
// The low-level routines answer 0 on success, -1 when a required pointer is null, -2 when the
// input length or the output capacity is 0 or negative, -3 when the output capacity is too small.
// None writes a terminating NUL.
#pragma once

#include <string>

#include "platform/base/win_types.h"

inline constexpr int kScrambleOk = 0;
inline constexpr int kScrambleNullPointer = -1;
inline constexpr int kScrambleBadLength = -2;
inline constexpr int kScrambleNoRoom = -3;

namespace Qvpf {

// Output byte i = input byte i XOR text-key byte (i mod 4). Works in groups of four bytes and then
// the last one to three; on -3 `outLength` holds the bytes written before the group that did not fit.
int XorScramble(const BYTE* input, int length, BYTE* output, int* outLength, int capacity);

// Standard Base64 (RFC 4648 alphabet, '=' padding). Needs a capacity of at least
// length * 4 / 3 + 1 and at least 4 * ceil(length / 3).
int Base64Encode(const BYTE* input, int length, char* output, int* outLength, int capacity);

// Decodes Base64 text of `length` bytes; blanks before and between characters are skipped and
// decoding stops at the first group that gives fewer than three bytes, at a NUL or at the end of
// the text. Needs a capacity of at least 3 * ceil(length / 4).
int Base64Decode(const char* text, int length, BYTE* output, int* outLength, int capacity);

// Tab, LF, VT, FF, CR and space.
bool IsBase64Blank(char c);

// XOR with the text key, then Base64. Empty in, or any failure, gives an empty string.
std::string ScrambleSettingValue(const std::string& value);
// Base64 decode, then XOR with the text key; the bytes up to the first NUL. Any failure gives "".
std::string UnscrambleSettingValue(const std::string& scrambled);

// Output byte i = input byte i XOR the byte key; `outLength` = `length`. False for length 0 or a
// null pointer. The same call unscrambles.
bool XorByteScramble(const BYTE* input, int length, BYTE* output, int* outLength);
bool XorByteScrambleU(const BYTE* input, UINT length, BYTE* output, UINT* outLength);

}  // namespace Qvpf
