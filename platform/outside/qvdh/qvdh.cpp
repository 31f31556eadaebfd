// Stand-in of the outside job-owner library: the owner from the user's typed name or from the
// machine's user and computer names ("USER@HOST"), and the host address from the network knob.
#include "platform/outside/qvdh/qvdh.h"

#include <cstring>
#include <type_traits>

#include "platform/outside/support/standin.h"

namespace {

using namespace qv::outside;

const qvout::Library kLibrary{"qvdh.dll", "qvdh"};

// 1 to 32 printable characters: no control character, no lone surrogate, no noncharacter.
bool IsValidOwner(const char16_t* owner) {
  // A null owner is invalid, so the exports need no null check of their own before converting the
  // text.
  if (!owner) return false;
  int characters = 0;
  for (const char16_t* p = owner; *p; ++p, ++characters) {
    char32_t c = *p;
    // Looking at p[1] is within the text, since *p is not the NUL; a terminator there is no low
    // surrogate and drops to the lone surrogate case.
    if (c >= 0xD800 && c < 0xDC00 && p[1] >= 0xDC00 && p[1] < 0xE000) {
      // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra step makes the pair count as
      // one character.
      c = 0x10000 + ((c - 0xD800) << 10) + (p[1] - 0xDC00);
      ++p;
    } else if (c >= 0xD800 && c < 0xE000) {
      return false;
    }
    bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    // The mask catches the last two code points of every plane, such as FFFE, FFFF and 1FFFE.
    bool nonCharacter = (c >= 0xFDD0 && c < 0xFDF0) || (c & 0xFFFE) == 0xFFFE;
    // `characters` does not yet include the current one, so the limit is hit by the first
    // character too many.
    if (control || nonCharacter || characters >= kJobOwnerMaxLength) return false;
  }
  return characters >= 1;
}

// Hands `text` out through the caller's buffer; the second output, when given, gets its length.
BOOL Give(qvout::Call& call, const std::optional<std::string>& text, LPSTR out, DWORD* size, DWORD* length) {
  // With no text or no size pointer nothing is written, so `*size` keeps the caller's value and
  // does not suggest a retry.
  if (!text || !size) return call.Return(FALSE);
  auto needed = static_cast<DWORD>(text->size() + 1);
  // A null `out` asks for the size. "joe@pc" needs 7 bytes with its NUL, so `*size` becomes 7 and
  // the result is FALSE; a second call with 7 bytes succeeds and sets `*size` to 6. The size thus
  // includes the NUL on failure and excludes it on success, and `length` is written on success
  // only.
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
  // Checked before conversion, on UTF-16, so the limit counts characters and not the bytes of the
  // system code page.
  if (!IsValidOwner(owner)) return call.Return(FALSE);
  auto ansi = qvout::ToAnsi(owner);
  if (!ansi) call.Note("problem", "the owner has no form in the system code page");
  // An empty `ansi` makes Give answer FALSE, so the failed conversion needs no return of its own.
  return Give(call, ansi, out, size, length);
}

QV_STANDIN_EXPORT BOOL DHGetQJCLStringOfJobOwnerStringFromUserHostName(DWORD stringCode, DWORD one, DWORD zero,
                                                                       LPSTR out, DWORD* size, DWORD* length) {
  qvout::Call call(kLibrary, "DHGetQJCLStringOfJobOwnerStringFromUserHostName", FALSE);
  call.Arg("code", stringCode).Arg("one", one).Arg("zero", zero);
  if (call.Failed()) return call.Fail<BOOL>();
  // Both names are needed; if either is missing there is no owner, not a half one such as "USER@".
  auto user = qvout::SystemText("user"), host = qvout::SystemText("computer");
  if (!user || !host) return call.Return(FALSE);
  // The same rule as a typed owner, and no text the system code page would turn into '?'.
  std::u16string owner = qvout::Utf8ToUtf16(*user + "@" + *host);
  call.Arg("owner", owner.c_str());
  // The limit covers the joined text, '@' included: a user name of 20 and a host name of 12
  // characters make 33 and are refused.
  if (!IsValidOwner(owner.c_str())) {
    call.Note("problem", "the owner is not 1 to 32 printable characters");
    return call.Return(FALSE);
  }
  auto ansi = qvout::ToAnsi(owner.c_str());
  if (!ansi) call.Note("problem", "the owner has no form in the system code page");
  return Give(call, ansi, out, size, length);
}

QV_STANDIN_EXPORT BOOL DHGetQJCLStringOfHostAddress(LPSTR out, DWORD* size, DWORD* length) {
  qvout::Call call(kLibrary, "DHGetQJCLStringOfHostAddress", FALSE);
  if (call.Failed()) return call.Fail<BOOL>();
  auto address = qvout::SystemText("address");
  std::optional<std::string> ansi;
  // Without an address `ansi` stays empty and Give answers FALSE. The owner rule is not applied to
  // addresses.
  if (address) ansi = qvout::ToAnsi(qvout::Utf8ToUtf16(*address).c_str());
  return Give(call, ansi, out, size, length);
}

QV_STANDIN_EXPORT BOOL DHGetQJCLStringOfNup(DWORD pagesPerSheet, LPSTR out, DWORD* size) {
  qvout::Call call(kLibrary, "DHGetQJCLStringOfNup", FALSE);
  call.Arg("pages", pagesPerSheet);
  if (call.Failed()) return call.Fail<BOOL>();
  // The sheet layouts that have a text: 4 gives "4", while 0 or 3 answer FALSE with `*size`
  // untouched. This export has no length output, hence the nullptr.
  for (DWORD n : {1u, 2u, 4u, 6u, 8u, 9u, 16u})
    if (n == pagesPerSheet) return Give(call, std::to_string(n), out, size, nullptr);
  return call.Return(FALSE);
}

// Ties each export to the pointer type its callers use; a changed parameter stops the build here
// instead of failing at a call.
static_assert(
    std::is_same_v<decltype(&DHIsValidJobOwnerStringCodeAndLengthW), DHIsValidJobOwnerStringCodeAndLengthWProc>);
static_assert(std::is_same_v<decltype(&DHGetQJCLStringOfJobOwnerFromInputW), DHGetQJCLStringOfJobOwnerFromInputWProc>);
static_assert(std::is_same_v<decltype(&DHGetQJCLStringOfJobOwnerStringFromUserHostName),
                             DHGetQJCLStringOfJobOwnerStringFromUserHostNameProc>);
static_assert(std::is_same_v<decltype(&DHGetQJCLStringOfHostAddress), DHGetQJCLStringOfHostAddressProc>);
static_assert(std::is_same_v<decltype(&DHGetQJCLStringOfNup), DHGetQJCLStringOfNupProc>);
