// What several command groups share: turning an argument into wide text, failing with a Win32
// error's text, and an open printer handle that closes itself.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

// A name or text as one field of a record: control characters escaped as string data is (see
// qv::registry::OneLineText), so that no name can end a field or a line of the output.
inline std::string Field(std::u16string_view text) { return qv::registry::OneLineText(text); }
// The same for 8-bit text (description names, core names, setting values).
inline std::string Field(std::string_view text) { return qv::registry::OneLineText(text); }
inline std::string Field(const std::string& text) { return Field(std::string_view(text)); }
inline std::string Field(const char* text) { return Field(std::string_view(text ? text : "")); }
// A text between double quotes, with \ and " escaped before the control characters are.
inline std::string QuotedField(std::u16string_view text) {
  std::u16string escaped;
  for (char16_t c : text) {
    if (c == u'\\' || c == u'"') escaped += u'\\';
    escaped += c;
  }
  return "\"" + Field(escaped) + "\"";
}

// `text` as the wide name of something qvhost creates (a printer, a form, a key or value): names
// with control characters are refused, as they could not be shown on one line as they are.
inline std::u16string NewName(const std::string& what, const std::string& text) {
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F)
      throw CommandError{what + " \"" + Field(text) + "\" holds a control character; names may not"};
  }
  return Wide(text);
}

// Prints "steps:" and each recorded dialog step of this process ("STEP done|failed", "(script
// spent)" for the Cancel pressed when the script ran out, ": WHY" behind a failure whose reason was
// recorded), then the planned steps never run ("not run (WHAT had ended)", or "(a step before it
// failed)"). True when a step failed.
bool PrintDialogSteps(const char* what);

// The user's steps of one window (--do, --dialog): a script the dialog scripts take, without '|'.
// Throws CommandError naming `option` otherwise.
void CheckStepsOfOneWindow(const std::string& steps, const char* option);

// The folder of the --png pictures, made when missing, as an absolute path (the plug-in writes
// there). Throws CommandError when it cannot be made.
std::string PictureFolder(const std::string& folder);

// Prints "controls:" and each control record of this process, "PAGE LAYOUT CLASS FEATURE #ID:
// WINDOW" ("none" without any).
void PrintControlRecords();

// Prints "pictures:" and each picture written (or why not) by its file name ("none" without any).
void PrintPictures();

// Why the steps failed: the first failed step and its reason as recorded.
std::string FailedStepReason();

// The printer's default DEVMODE as the spooler keeps it; empty when it has none or it is not whole.
std::vector<BYTE> StoredDevmode(HANDLE printer);
// The user's own default DEVMODE (level 9); empty when the user has none.
std::vector<BYTE> StoredUserDevmode(HANDLE printer);

[[noreturn]] inline void FailWithError(const std::string& what, DWORD error) {
  throw CommandError{what + ": " + qv::registry::ErrorText(error)};
}

// An open printer, closed when it goes out of scope.
class Printer {
 public:
  Printer(const std::string& name, DWORD access) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, access};
    if (!OpenPrinterW(Wide(name).c_str(), &handle_, &defaults))
      FailWithError("printer \"" + Field(name) + "\"", GetLastError());
  }
  ~Printer() { ClosePrinter(handle_); }
  Printer(const Printer&) = delete;
  Printer& operator=(const Printer&) = delete;
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace qvhost
