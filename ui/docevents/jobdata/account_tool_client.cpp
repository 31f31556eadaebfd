/*
 * Asks the user for account data through an in-process COM tool and keeps the reply in a fixed
 * buffer of three slots. RunAccountTool starts a worker thread and blocks until it ends; the
 * worker creates the tool and passes it to AskToolForAccount, which sends the printer number and
 * field rules before it asks. StoreReply then splits the reply into the slots, and
 * AccountToolAnswerOf reads them back as texts. The worker's state and the client are borrowed
 * from the waiting caller, so the wait must not be given a time limit.
 */
#include "ui/docevents/jobdata/account_tool_client.h"

#include <cstring>
#include <vector>

#include "framework/description/support/scrambler.h"
#include "platform/com/com.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/handles.h"
#include "platform/kernel/resources.h"
#include "platform/kernel/sync.h"
#include "platform/user/window.h"
#include "ui/docevents/jobdata/coremain.h"

namespace Qvpf {
namespace {

using qv::outside::IAccountTool;

// This is a success code to COM, so SUCCEEDED would take a cancelled dialog for an answer; results
// are compared exactly instead.
constexpr HRESULT kToolCancelled = 1;

struct FieldRule {
  const char* name;
  DWORD flags;
  int minimum;
  int maximum;
};
// UserID and AccountID may have 32 characters, which with the NUL fill their 33-unit slots.
// Raising a maximum means widening its slot too, or PutInSlot refuses the longer value.
constexpr FieldRule kFields[] = {
    {"UserID", 0x31, 1, 32},
    {"Password", 0x2, 4, 12},
    {"AccountID", 0x12, 0, 32},
};

// The printer's number from string 8308 of the printer library: its leading digits, 0 without.
LONG PrinterNumber(const CoreMainSettings& library) {
  std::u16string text;
  if (!ReadPrinterLibraryString(library, kPrinterNumberString, text)) return 0;
  LONG number = 0;
  // The bound is tested before each digit, so the number ends at 999999999 at most and cannot
  // overflow a LONG. "4520A" gives 4520, and "A4520" gives 0.
  for (auto p = text.begin(); p != text.end() && *p >= u'0' && *p <= u'9' && number < 100000000; ++p)
    number = number * 10 + (*p - u'0');
  return number;
}

// Writes `text` into its slot of `units` units with its NUL; false, nothing written, when it does
// not fit.
bool PutInSlot(AccountToolAnswerBuffer& answer, std::size_t at, std::size_t units, const std::u16string& text) {
  if (text.size() + 1 > units) return false;
  // The whole slot is cleared first, which supplies the NUL and leaves no tail of a longer earlier
  // answer.
  std::fill(answer.begin() + at, answer.begin() + at + units, u'\0');
  std::copy(text.begin(), text.end(), answer.begin() + at);
  return true;
}

// The slot's end stops the copy as well as a NUL, so a slot without a terminator does not run into
// its neighbour.
std::u16string SlotText(const AccountToolAnswerBuffer& buffer, std::size_t at, std::size_t units) {
  std::u16string text;
  for (std::size_t i = at; i < at + units && buffer[i] != u'\0'; ++i) text.push_back(buffer[i]);
  return text;
}

// Lives on the stack of RunAccountTool. It needs no lock, since the starter reads the results only
// after the worker has ended.
struct WorkerState {
  CAccountToolClient* client;
  HWND owner;
  bool cancelled = false;
  bool answered = false;
};

DWORD AccountToolThread(LPVOID parameter) {
  auto* state = static_cast<WorkerState*>(parameter);
  CoInitialize(nullptr);
  IAccountTool* tool = nullptr;
  if (SUCCEEDED(CoCreateInstance(qv::outside::kAccountToolClass, nullptr, CLSCTX_INPROC_SERVER,
                                 qv::outside::kAccountToolInterface, reinterpret_cast<void**>(&tool))) &&
      tool) {
    state->answered = state->client->AskToolForAccount(tool, state->owner, state->cancelled);
    // The tool must be released before CoUninitialize closes the apartment it was created in.
    tool->Release();
  }
  CoUninitialize();
  return 0;
}

}  // namespace

std::string FieldRules(DWORD flags, int minimum, int maximum) {
  // The first matching flag wins. Flags 0x2 with lengths 4 to 12 give "CodeRange=0x20-0x7e",
  // "ValidLength=4-12" and "NullValid=True", each with its NUL, then the closing NUL.
  const char* range = (flags & kRuleDoubleByte) ? "CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc"
                      : (flags & kRuleUpperHalf) ? "CodeRange=0xa0-0xff"
                      : (flags & kRuleAscii)     ? "CodeRange=0x20-0x7e"
                      : (flags & kRuleDigits)    ? "CodeRange=0x30-0x39"
                                                 : "";
  std::string rules;
  // An empty text would close the list before its other rules.
  if (*range) rules.append(range).push_back('\0');
  rules += "ValidLength=" + std::to_string(minimum) + "-" + std::to_string(maximum);
  rules.push_back('\0');
  rules += (flags & kRuleRequired) ? "NullValid=False" : "NullValid=True";
  rules.push_back('\0');
  rules.push_back('\0');
  return rules;
}

AccountToolAnswer AccountToolAnswerOf(const AccountToolAnswerBuffer& buffer) {
  // Each width is the distance to the next slot: 33, 33 and 17 units. The result takes the account
  // ID before the password, while the buffer has the password in the middle.
  return {SlotText(buffer, kToolUserIdAt, kToolPasswordAt - kToolUserIdAt),
          SlotText(buffer, kToolAccountIdAt, buffer.size() - kToolAccountIdAt),
          SlotText(buffer, kToolPasswordAt, kToolAccountIdAt - kToolPasswordAt)};
}

bool CAccountToolClient::AskToolForAccount(IAccountTool* tool, HWND owner, bool& cancelled) {
  cancelled = false;
  // The number and all rules must be accepted before the question is put; one refusal ends the
  // exchange with the answer untouched.
  if (!tool || FAILED(tool->SetPrinterNumber(PrinterNumber(library_ ? *library_ : GetCoreMainSettings()))))
    return false;
  for (const FieldRule& field : kFields) {
    const std::string rules = FieldRules(field.flags, field.minimum, field.maximum);
    if (FAILED(tool->SetFieldRules(field.name, rules.c_str()))) return false;
  }
  std::vector<char> reply(qv::outside::kAccountAnswerBytes, '\0');
  const HRESULT asked = tool->Ask(owner, "UserID", reply.data());
  if (asked == kToolCancelled) {
    cancelled = true;
    return false;
  }
  if (asked != S_OK) return false;
  // The full buffer is passed, not a C string, because the first NUL only ends the first of
  // several texts.
  StoreReply(std::string_view(reply.data(), reply.size()));
  return true;
}

void CAccountToolClient::StoreReply(std::string_view reply) {
  std::size_t at = 0;
  while (at < reply.size()) {
    const std::size_t end = reply.find('\0', at);
    // An empty text closes the list, as in "UserID=ann", "AccountID=7", then a lone NUL; the
    // zeroed rest of the buffer is not parsed.
    if (end == std::string_view::npos || end == at) break;
    const std::string_view text = reply.substr(at, end - at);
    at = end + 1;
    // The first "=" divides the text, so a value may itself contain one: "Password=a=b" stores
    // "a=b".
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = text.substr(0, equals);
    const std::string_view value = text.substr(equals + 1);
    // An empty value is kept apart because the Win32 conversion fails on zero length. It clears
    // the slot, whereas a failed conversion leaves the slot as it was.
    const auto wide = value.empty() ? std::optional<std::u16string>(u"") : qv::MultiByteToWide(CP_ACP, value);
    if (!wide) continue;
    if (key == "UserID") {
      PutInSlot(answer_, kToolUserIdAt, kToolPasswordAt - kToolUserIdAt, *wide);
    } else if (key == "AccountID") {
      PutInSlot(answer_, kToolAccountIdAt, answer_.size() - kToolAccountIdAt, *wide);
    } else if (key == "Password") {
      std::u16string stored = *wide;
      // The password travels scrambled, as the driver's stored passwords do.
      if (encodePassword_ && !value.empty()) {
        const std::string scrambled = ScrambleSettingValue(std::string(value));
        // When scrambling fails the slot keeps its old content; the plain password is not stored
        // in its place.
        if (scrambled.empty()) continue;
        stored.assign(scrambled.begin(), scrambled.end());
      }
      PutInSlot(answer_, kToolPasswordAt, kToolAccountIdAt - kToolPasswordAt, stored);
    }
  }
}

// The tool's dialog belongs to the desktop: the application's window lives on another thread.
bool RunAccountTool(CAccountToolClient& client, HWND, bool& cancelled) {
  WorkerState state{&client, GetDesktopWindow()};
  HANDLE thread = CreateThread(nullptr, 0, AccountToolThread, &state, 0, nullptr);
  if (!thread) return false;
  // The worker uses `state` and `client` by pointer, so returning earlier would leave it with dead
  // objects.
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  cancelled = state.cancelled;
  return state.answered;
}

}  // namespace Qvpf
