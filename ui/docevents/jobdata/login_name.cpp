/*
 * Converts the user name to ANSI bytes, trims those and converts them back, so the limit counts
 * bytes, not characters.
 */
#include "ui/docevents/jobdata/login_name.h"

#include "platform/kernel/codepage.h"
#include "platform/kernel/sysinfo.h"

namespace Qvpf {

std::optional<std::u16string> DeviceLoginName(unsigned maxBytes) {
  WCHAR buffer[UNLEN + 1] = {};
  DWORD size = UNLEN + 1;
  if (!GetUserNameW(buffer, &size)) return std::nullopt;
  const UINT codePage = GetACP();
  bool replaced = false;
  std::optional<std::string> ansi = qv::WideToMultiByte(codePage, buffer, &replaced);
  if (!ansi || replaced) return std::nullopt;
  if (maxBytes != 0 && ansi->size() > maxBytes) {
    std::size_t kept = 0;
    // Steps from the start, since a trail byte is only recognisable after its lead byte; three
    // double-byte characters with maxBytes 5 keep 4 bytes.
    while (kept < ansi->size()) {
      const std::size_t step = IsDBCSLeadByteEx(codePage, static_cast<BYTE>((*ansi)[kept])) ? 2 : 1;
      if (kept + step > maxBytes) break;
      kept += step;
    }
    ansi->resize(kept);
  }
  return qv::MultiByteToWide(codePage, *ansi);
}

}  // namespace Qvpf
