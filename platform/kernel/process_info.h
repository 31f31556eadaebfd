// The process's command line and its splitting into arguments. The command line is the machine's
// knob "process.commandline"; without it the process is the print spooler service, as for a driver
// loaded by the spooler.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/win_types.h"

inline constexpr const char16_t* kDefaultProcessCommandLine = u"C:\\Windows\\System32\\spoolsv.exe";

// The command line as the process was started with it. The text stays valid for the whole process,
// also after the knob changes (a changed knob gives a new text, the old one is kept).
LPWSTR GetCommandLineW();
// Splits a command line into arguments with the rules of the C runtime: the first argument (the
// program) runs to the next quote when it begins with one, else to the first space or tab; in the
// others, space and tab separate outside quotes, 2n backslashes before a quote give n backslashes
// and the quote opens or closes quoting, 2n+1 give n backslashes and a literal quote, "" inside
// quotes gives a literal quote, and other backslashes stay as written. An empty line gives the
// program of the process's own command line. The answer is one LocalAlloc block (the pointers,
// a null after the last one, then the texts) that the caller frees with LocalFree; null with
// ERROR_INVALID_PARAMETER when pNumArgs is null, ERROR_NOT_ENOUGH_MEMORY when it cannot be made.
LPWSTR* CommandLineToArgvW(LPCWSTR lpCmdLine, int* pNumArgs);

namespace qv {

// The arguments of a command line by the rules above, as texts.
std::vector<std::u16string> SplitCommandLine(std::u16string_view line);

}  // namespace qv
