// Stand-in of the outside job-owner library: the owner from the user's typed name or from the
// machine's user and computer names ("USER@HOST"), and the host address from the network knob.
#include "platform/outside/qvdh/qvdh.h"

#include <cstring>
#include <type_traits>

#include "platform/outside/support/standin.h"

namespace {

using namespace qv::outside;

const qvout::Library kLibrary{"qvdh.dll", "qvdh"};

bool IsValidOwner(LPCWSTR owner) {
  if (!owner) return false;
  int length = 0;
  for (LPCWSTR p = owner; *p; ++p, ++length)
    if (*p < 0x20 || (*p >= 0x7F && *p < 0xA0) || length >= kJobOwnerMaxLength) return false;
  return length >= 1;
}

// Hands `text` out through the caller's buffer; the second output, when given, gets its length.
BOOL Give(qvout::Call& call, const std::optional<std::string>& text, LPSTR out, DWORD* size, DWORD* length) {
  if (!text || !size) return call.Return(FALSE);
  auto needed = static_cast<DWORD>(text->size() + 1);
  if (!out || *size < needed) {
    call.Arg("needed", needed);
    *size = needed;
    return call.Return(FALSE);
  }
  std::memcpy(out, text->c_str(), needed);
  *size = needed - 1;
  if (length) *length = needed - 1;
  call.Arg("text", text->c_str());
  return call.Return(TRUE);
}

}  // namespace

QV_STANDIN_ATTACH

QV_STANDIN_EXPORT BOOL DHIsValidJobOwnerStringCodeAndLengthW(DWORD stringCode, LPCWSTR owner) {
  qvout::Call call(kLibrary, "DHIsValidJobOwnerStringCodeAndLengthW", FALSE);
  call.Arg("code", stringCode).Arg("owner", owner);
  if (call.Failed()) return call.Fail<BOOL>();
  return call.Return(IsValidOwner(owner) ? TRUE : FALSE);
}

QV_STANDIN_EXPORT BOOL DHGetQJCLStringOfJobOwnerFromInputW(DWORD stringCode, LPCWSTR owner, DWORD one, DWORD zero,
                                                           LPSTR out, DWORD* size, DWORD* length) {
  qvout::Call call(kLibrary, "DHGetQJCLStringOfJobOwnerFromInputW", FALSE);
  call.Arg("code", stringCode).Arg("owner", owner).Arg("one", one).Arg("zero", zero);
  if (call.Failed()) return call.Fail<BOOL>();
  if (!IsValidOwner(owner)) return call.Return(FALSE);
  return Give(call, qvout::ToAnsi(owner), out, size, length);
}

QV_STANDIN_EXPORT BOOL DHGetQJCLStringOfJobOwnerStringFromUserHostName(DWORD stringCode, DWORD one, DWORD zero,
                                                                       LPSTR out, DWORD* size, DWORD* length) {
  qvout::Call call(kLibrary, "DHGetQJCLStringOfJobOwnerStringFromUserHostName", FALSE);
  call.Arg("code", stringCode).Arg("one", one).Arg("zero", zero);
  if (call.Failed()) return call.Fail<BOOL>();
  auto user = qvout::SystemText("user"), host = qvout::SystemText("computer");
  std::optional<std::string> owner;
  if (user && host) owner = *user + "@" + *host;
  return Give(call, owner, out, size, length);
}

QV_STANDIN_EXPORT BOOL DHGetQJCLStringOfHostAddress(LPSTR out, DWORD* size, DWORD* length) {
  qvout::Call call(kLibrary, "DHGetQJCLStringOfHostAddress", FALSE);
  if (call.Failed()) return call.Fail<BOOL>();
  return Give(call, qvout::SystemText("address"), out, size, length);
}

QV_STANDIN_EXPORT BOOL DHGetQJCLStringOfNup(DWORD pagesPerSheet, LPSTR out, DWORD* size) {
  qvout::Call call(kLibrary, "DHGetQJCLStringOfNup", FALSE);
  call.Arg("pages", pagesPerSheet);
  if (call.Failed()) return call.Fail<BOOL>();
  for (DWORD n : {1u, 2u, 4u, 6u, 8u, 9u, 16u})
    if (n == pagesPerSheet) return Give(call, std::to_string(n), out, size, nullptr);
  return call.Return(FALSE);
}

static_assert(std::is_same_v<decltype(&DHIsValidJobOwnerStringCodeAndLengthW), DHIsValidJobOwnerStringCodeAndLengthWProc>);
static_assert(std::is_same_v<decltype(&DHGetQJCLStringOfJobOwnerFromInputW), DHGetQJCLStringOfJobOwnerFromInputWProc>);
static_assert(std::is_same_v<decltype(&DHGetQJCLStringOfJobOwnerStringFromUserHostName),
                             DHGetQJCLStringOfJobOwnerStringFromUserHostNameProc>);
static_assert(std::is_same_v<decltype(&DHGetQJCLStringOfHostAddress), DHGetQJCLStringOfHostAddressProc>);
static_assert(std::is_same_v<decltype(&DHGetQJCLStringOfNup), DHGetQJCLStringOfNupProc>);
