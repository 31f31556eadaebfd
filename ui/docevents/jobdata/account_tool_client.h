// The exchange with the maker's accounting tool, an in-process COM component: it is told the
// printer's number, the rules of the three fields it asks for, and then asks the user. Its dialog
// runs on a worker thread with a COM apartment of its own while the printing thread waits for it
// without a time limit (the user may take as long as needed).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/win_types.h"
#include "platform/outside/qvacct/account_tool.h"
#include "ui/docevents/jobdata/coremain.h"
#include "ui/docevents/jobdata/job_info_sources.h"

namespace Qvpf {

// The event's answer: user id in units 0-32, password in 33-49, account id in 50-82, each
// NUL-terminated in its slot.
using AccountToolAnswerBuffer = std::array<char16_t, 83>;
inline constexpr std::size_t kToolUserIdAt = 0;
inline constexpr std::size_t kToolPasswordAt = 33;
inline constexpr std::size_t kToolAccountIdAt = 50;
inline constexpr UINT kPrinterNumberString = 8308;

// Rule flags of a field: the code range (tested in this order) and whether it may stay empty.
inline constexpr DWORD kRuleDoubleByte = 0x1;
inline constexpr DWORD kRuleAscii = 0x2;
inline constexpr DWORD kRuleUpperHalf = 0x4;
inline constexpr DWORD kRuleDigits = 0x8;
inline constexpr DWORD kRuleRequired = 0x20;

// The rule list of a field: NUL-terminated texts closed by an empty one.
std::string FieldRules(DWORD flags, int minimum, int maximum);

// The three texts of an answer buffer.
AccountToolAnswer AccountToolAnswerOf(const AccountToolAnswerBuffer& buffer);

class CAccountToolClient {
 public:
  // `answer` is the event's; it changes only when the tool answers.
  CAccountToolClient(AccountToolAnswerBuffer& answer, bool encodePassword)
      : answer_(answer), encodePassword_(encodePassword) {}
  // The printer library whose number the tool is told; without it the process's current one.
  void UsePrinterLibrary(const CoreMainSettings& library) { library_ = library; }

  // Asks `tool` (on the caller's thread): true when the user answered; `cancelled` when the user
  // cancelled.
  bool AskToolForAccount(qv::outside::IAccountTool* tool, HWND owner, bool& cancelled);
  // Puts the tool's "KEY=VALUE" texts into the answer: the 8-bit texts within `reply`, a last one
  // without its NUL dropped, a text without "=" skipped, a value longer than its slot left out.
  void StoreReply(std::string_view reply);

 private:
  AccountToolAnswerBuffer& answer_;
  bool encodePassword_;
  std::optional<CoreMainSettings> library_;
};

// Runs the tool on a worker thread and waits for it: true when it answered.
bool RunAccountTool(CAccountToolClient& client, HWND owner, bool& cancelled);

}  // namespace Qvpf
