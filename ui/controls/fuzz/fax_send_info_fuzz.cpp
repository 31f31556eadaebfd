// libFuzzer target: the fax library's send record as a faulty library could return it, copied as
// the driver copies it before the library frees its strings: the number and flags of any value,
// each of the eight pointer fields null, a token that resolves to nothing, or a token of one of the
// library's text buffers holding any UTF-16 units, terminated or not.
//
// The copy is made only when every token resolves and every string ends within its buffer; it then
// holds exactly the texts up to their terminators (the list up to its empty text) and answers the
// size the record, the list and the texts add up to; else there is no copy and the size is 0.
//
// Input: bytes 0-7 the number and flags; byte 8: the fields (bit n field n) with a text buffer;
// byte 9: of the others, the fields with a token that resolves to nothing; byte 10: the unit that
// fills each buffer after its text (low byte; 0 terminates); then, for each field with a buffer in
// turn, a length byte and that many UTF-16LE units (fewer when the input ends).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/byte_order.h"
#include "platform/kernel/handles.h"
#include "ui/controls/outside/fax_send_info.h"

namespace {

constexpr std::size_t kFields = 1 + qv::outside::kFaxSendInfoTextCount;

// What the copy must hold for a buffer: the text to its first NUL, or (the list) the texts up to
// the first empty one, and the units taken with the terminators; units 0 when none ends in it.
struct Expected {
  std::vector<std::u16string> texts;
  std::size_t units = 0;
};

Expected Measure(const std::u16string& buffer, bool list) {
  Expected expected;
  std::size_t start = 0;
  for (std::size_t at = 0; at < buffer.size(); ++at) {
    if (buffer[at] != u'\0') continue;
    if (!list) {
      expected.texts.push_back(buffer.substr(0, at));
      expected.units = at + 1;
      return expected;
    }
    if (at == start) {
      expected.units = at + 1;
      return expected;
    }
    expected.texts.push_back(buffer.substr(start, at - start));
    start = at + 1;
  }
  expected.texts.clear();
  return expected;
}

}  // namespace

int FuzzFaxSendInfo(const std::uint8_t* bytes, std::size_t size) {
  if (size < 11 || size > 8192) return 0;
  std::array<std::uint8_t, qv::outside::kFaxSendInfoSize> record{};
  std::memcpy(record.data(), bytes, 8);
  const std::uint8_t withBuffer = bytes[8], dangling = bytes[9];
  const char16_t fill = bytes[10];
  std::size_t at = 11;
  // Each buffer is as long as the library's text buffers.
  std::array<std::u16string, kFields> buffers;
  std::array<std::uint32_t, kFields> tokens{};
  bool copyable = true;
  std::size_t expectedSize = qv::outside::kFaxSendInfoSize;
  std::array<Expected, kFields> expected;
  for (std::size_t field = 0; field < kFields; ++field) {
    std::uint32_t token = 0;
    if (withBuffer & (1u << field)) {
      std::u16string& buffer = buffers[field];
      buffer.assign(Qvpf::kFaxSendInfoMaxUnits, fill);
      const std::size_t length = at < size ? bytes[at++] : 0;
      const std::size_t units = std::min<std::size_t>(length, (size - at) / 2);
      for (std::size_t i = 0; i < units; ++i, at += 2)
        buffer[i] = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
      token = tokens[field] = qv::TokenOf(buffer.data());
      expected[field] = Measure(buffer, field == 0);
      if (expected[field].units == 0) copyable = false;
      expectedSize += expected[field].units * 2;
    } else if (dangling & (1u << field)) {
      // A token once given and released never resolves again.
      token = qv::TokenOf(&record);
      qv::ReleaseToken(token);
      copyable = false;
    }
    qv::StoreLE(record.data() + qv::outside::kFaxSendInfoList + 4 * field, token);
  }

  Qvpf::CFaxSendInfo copy;
  const DWORD copied = copy.Copy(record.data());
  for (std::uint32_t token : tokens)
    if (token) qv::ReleaseToken(token);
  if (!copyable) {
    if (copied != 0 || copy.GetSize() != 0) __builtin_trap();
    INT number = 0;
    if (copy.GetNumber(number)) __builtin_trap();
    return 0;
  }
  if (copied != expectedSize || copy.GetSize() != expectedSize) __builtin_trap();
  INT number = 0;
  BYTE flag = 0;
  if (!copy.GetNumber(number) || std::memcmp(&number, bytes, 4) != 0) __builtin_trap();
  if (!copy.GetFlag3(flag) || flag != bytes[6]) __builtin_trap();
  std::vector<std::u16string> names;
  if (!copy.GetList(names) || names != expected[0].texts) __builtin_trap();
  bool (Qvpf::CFaxSendInfo::*const getters[])(std::u16string&)
      const = {&Qvpf::CFaxSendInfo::GetText1, &Qvpf::CFaxSendInfo::GetText2, &Qvpf::CFaxSendInfo::GetText3,
               &Qvpf::CFaxSendInfo::GetText4, &Qvpf::CFaxSendInfo::GetText5, &Qvpf::CFaxSendInfo::GetText6,
               &Qvpf::CFaxSendInfo::GetText7};
  for (std::size_t field = 1; field < kFields; ++field) {
    std::u16string text = u"unread";
    if (!(copy.*getters[field - 1])(text)) __builtin_trap();
    const std::u16string want = expected[field].texts.empty() ? std::u16string() : expected[field].texts.front();
    if (text != want) __builtin_trap();
  }
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzFaxSendInfo(data, size);
}
#endif
