#include "framework/description/support/device_codes.h"

#include <algorithm>
#include <string>

#include "framework/description/dxd/dxd_access.h"
#include "framework/description/support/number_parse.h"
#include "platform/base/memory.h"
#include "platform/kernel/process_info.h"

namespace Qvpf {
namespace {

bool EqualsIgnoringAsciiCase(const std::u16string& a, std::u16string_view b) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) { return lower(x) == lower(y); });
}

}  // namespace

bool GetProcessExeName(std::u16string& name) {
  LPWSTR line = GetCommandLineW();
  if (!line) return false;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line, &count);
  if (!argv) return false;
  const std::u16string program = count > 0 && argv[0] ? argv[0] : u"";
  LocalFree(argv);
  const std::size_t slash = program.rfind(u'\\');
  name = slash == std::u16string::npos ? program : program.substr(slash + 1);
  return true;
}

bool IsSplwow64Host() {
  std::u16string name;
  return GetProcessExeName(name) &&
         (EqualsIgnoringAsciiCase(name, u"splwow64") || EqualsIgnoringAsciiCase(name, u"splwow64.exe"));
}

bool IsDeviceCodeGroup1(WORD code) { return code == 0x7B0 || code == 0x7C0 || code == 0x7D0 || code == 0x860; }
bool IsDeviceCodeGroup2(WORD code) { return code == 0x800 || code == 0x810 || code == 0x820 || code == 0x830; }
bool IsDeviceCodeGroup3(WORD code) { return code == 0x840 || code == 0x850; }
bool IsDeviceCodeInGroups(WORD code) {
  return IsDeviceCodeGroup1(code) || IsDeviceCodeGroup2(code) || IsDeviceCodeGroup3(code);
}

DWORD GetDescriptionModelId(CDeviceDescription_PlugIn* description) {
  if (!description) return 0;
  CDXDAccess access(description);
  std::string text;
  unsigned id = 0;
  if (!access.FindValue(nullptr, "*ModelID:", 0, text) || !TryParseUnsignedNumberA(text.c_str(), &id)) return 0;
  return id & 0xFFF0;
}

int MapTrayNumber(bool fourTrayHighCapacity, int tray) {
  if (fourTrayHighCapacity) {
    switch (tray) {
      case 0:
      case 1: return 1;
      case 2: return 2;
      case 3: return 5;
      case 4: return 6;
      default: return tray + 1;
    }
  }
  if (tray >= 1 && tray <= 4) return tray;
  if (tray == 6) return 7;
  return tray + 1;
}

}  // namespace Qvpf
