// libFuzzer target: the accounting tool's reply buffer as a faulty or hostile tool could fill it:
// any bytes, texts without "=", texts with no NUL before the buffer's end, keys repeated, values of
// any length and of bytes the ANSI code page lacks, taken into the job's three answer slots.
//
// Each slot ends up holding either what it held before or the last value of its key that converts
// and fits the slot with its NUL (the password scrambled first when the event asks for it); every
// slot keeps a NUL inside it, and nothing past the reply's 1024 bytes is read.
//
// Input: byte 0: bit 0 the password is scrambled; the rest the reply (at most 1024 bytes, the
// buffer's size).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "framework/description/support/scrambler.h"
#include "platform/kernel/codepage.h"
#include "platform/outside/qvacct/account_tool.h"
#include "platform/testing/fuzz_machine.h"
#include "ui/docevents/jobdata/account_tool_client.h"

namespace {

struct Slot {
  const char* key;
  std::size_t at;
  std::size_t units;
  std::u16string before;
};

// The reply's texts in order: each ends at a NUL inside the reply, and an empty one ends the list.
std::vector<std::string_view> TextsOf(std::string_view reply) {
  std::vector<std::string_view> texts;
  for (std::size_t start = 0, nul; (nul = reply.find('\0', start)) != std::string_view::npos && nul > start;
       start = nul + 1)
    texts.push_back(reply.substr(start, nul - start));
  return texts;
}

// The value the slot must hold after the reply, worked out apart from the client: the last value
// of its key that converts and fits, else what it held.
std::u16string ExpectedSlot(const Slot& slot, std::string_view reply, bool scramble) {
  const std::string prefix = std::string(slot.key) + "=";
  const bool password = std::string_view(slot.key) == "Password";
  std::u16string held = slot.before;
  for (const std::string_view text : TextsOf(reply)) {
    if (text.substr(0, prefix.size()) != prefix) continue;
    const std::string value(text.substr(prefix.size()));
    if (value.empty()) {
      held.clear();
      continue;
    }
    std::optional<std::u16string> wide = qv::MultiByteToWide(CP_ACP, value);
    if (!wide) continue;  // a value the code page cannot read is no value
    if (scramble && password) {
      const std::string scrambled = Qvpf::ScrambleSettingValue(value);
      if (scrambled.empty()) continue;
      wide = std::u16string(scrambled.begin(), scrambled.end());
    }
    if (wide->size() < slot.units) held = *wide;
  }
  return held;
}

}  // namespace

int FuzzAccountReply(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool scramble = data[0] & 1;
  const std::string_view reply(reinterpret_cast<const char*>(data + 1),
                               std::min(size - 1, qv::outside::kAccountAnswerBytes));
  Slot slots[] = {
      {"UserID", Qvpf::kToolUserIdAt, Qvpf::kToolPasswordAt - Qvpf::kToolUserIdAt, u"before-user"},
      {"Password", Qvpf::kToolPasswordAt, Qvpf::kToolAccountIdAt - Qvpf::kToolPasswordAt, u"pw"},
      {"AccountID", Qvpf::kToolAccountIdAt, std::tuple_size_v<Qvpf::AccountToolAnswerBuffer> - Qvpf::kToolAccountIdAt,
       u""},
  };
  Qvpf::AccountToolAnswerBuffer answer{};
  for (const Slot& slot : slots) std::copy(slot.before.begin(), slot.before.end(), answer.begin() + slot.at);
  Qvpf::CAccountToolClient client(answer, scramble);
  client.StoreReply(reply);

  for (const Slot& slot : slots) {
    const auto begin = answer.begin() + slot.at, end = begin + slot.units;
    const auto nul = std::find(begin, end, u'\0');
    if (nul == end) __builtin_trap();
    if (std::u16string(begin, nul) != ExpectedSlot(slot, reply, scramble)) __builtin_trap();
    // A stored value leaves nothing of the one before behind it.
    if (std::any_of(nul, end, [](char16_t unit) { return unit != u'\0'; })) __builtin_trap();
  }
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Qvpf::test::OpenScratchMachine("qv_account_reply_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzAccountReply(data, size);
}
#endif
