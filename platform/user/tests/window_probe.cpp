// A second process on a test's machine: "probe ROOT is HANDLE" prints IsWindow and
// GetWindowLongW(GWL_HINSTANCE) of a handle; "probe ROOT make [COUNT]" makes COUNT windows (1 when
// absent), prints each handle on a line and ends without destroying them.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/machine/machine.h"
#include "platform/user/window.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  try {
    qv::Machine::Open(argv[1]);
    if (std::strcmp(argv[2], "is") == 0 && argc == 4) {
      auto value = static_cast<std::uintptr_t>(std::strtoul(argv[3], nullptr, 0));
      HWND hwnd = reinterpret_cast<HWND>(value);
      std::printf("%d %ld\n", IsWindow(hwnd), static_cast<long>(GetWindowLongW(hwnd, GWL_HINSTANCE)));
      return 0;
    }
    if (std::strcmp(argv[2], "make") == 0) {
      long count = argc >= 4 ? std::strtol(argv[3], nullptr, 10) : 1;
      bool made = true;
      for (long i = 0; i < count; ++i) {
        HWND hwnd = CreateWindowExW(0, u"#32770", u"Probe", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                    reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x00420000)), nullptr);
        std::printf("%lu\n", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(hwnd)));
        made = made && hwnd;
      }
      return made ? 0 : 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
  }
  return 2;
}
