// What several command groups share: turning an argument into wide text, failing with a Win32
// error's text, and an open printer handle that closes itself.
#pragma once

#include <string>

#include "host/command_registry.h"
#include "platform/base/utf.h"
#include "platform/registry/reg_text.h"
#include "platform/spooler/printers.h"

namespace qvhost {

inline std::u16string Wide(const std::string& text) {
  std::u16string out;
  if (!qv::TryUtf8ToUtf16(text, out)) throw CommandError{"not valid UTF-8: " + text};
  return out;
}

[[noreturn]] inline void FailWithError(const std::string& what, DWORD error) {
  throw CommandError{what + ": " + qv::registry::ErrorText(error)};
}

// An open printer, closed when it goes out of scope.
class Printer {
 public:
  Printer(const std::string& name, DWORD access) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    if (!OpenPrinterW(Wide(name).c_str(), &handle_, &defaults))
      FailWithError("printer \"" + name + "\"", GetLastError());
  }
  ~Printer() { ClosePrinter(handle_); }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace qvhost
