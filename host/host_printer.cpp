// The shared host helpers that are more than a line or two.
#include "host/host_printer.h"

#include <iostream>
#include <optional>
#include <span>

#include "platform/base/devmode.h"
#include "platform/base/utf.h"
#include "platform/coredriver/core_sheets.h"
#include "platform/user/dialog_script.h"
#include "platform/user/recorder.h"

namespace qvhost {

std::vector<BYTE> StoredDevmode(HANDLE printer) { return qv::coredriver::StoredDevmodeOfLevel(printer, 8); }
std::vector<BYTE> StoredUserDevmode(HANDLE printer) { return qv::coredriver::StoredDevmodeOfLevel(printer, 9); }

bool PrintDialogSteps(const char* what) {
  std::cout << "steps:\n";
  std::size_t run = 0;
  bool failed = false;
  // Steps are left when the script stopped at a failed step, or when the dialog ended before them.
  bool stoppedAtFailure = false;
  std::optional<std::vector<qv::user::DialogStep>> planned;
  for (const auto& call : qv::user::Recorder::Calls()) {
    if (call.function == "DialogLoop" && call.texts.size() > 1 && !planned)
      planned = qv::user::ParseDialogScript(qv::Utf16ToUtf8(call.texts[1]));
    if (call.function != "DialogStep" || call.texts.empty()) continue;
    if (!call.flags) {
      ++run;
      stoppedAtFailure = !call.result;
    }
    failed = failed || !call.result;
    std::cout << "  " << qv::Utf16ToUtf8(call.texts[0]) << (call.result ? " done" : " failed")
              << (call.flags ? " (script spent)" : "")
              << (call.texts.size() > 1 ? ": " + qvhost::Field(call.texts[1]) : std::string()) << "\n";
  }
  for (std::size_t i = run; planned && i < planned->size(); ++i)
    std::cout << "  " << (*planned)[i].text << " not run ("
              << (stoppedAtFailure ? std::string("a step before it failed") : std::string(what) + " had ended") << ")\n";
  return failed;
}

}  // namespace qvhost
