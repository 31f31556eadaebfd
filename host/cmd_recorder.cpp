// calls list | clear: what the recording stand-ins (message boxes, shell execute, debugger output)
// were asked on this machine. `calls list` prints one call a line, tab-separated:
//   FUNCTION FLAGS RESULT SHOWN TEXT...
// SHOWN is 1, or 0 for a box the user asked not to see again. Line ends, tabs and backslashes in
// texts are written as \n, \t and \\. Scripts for the answers are knobs: see `qvhost machine show`.
#include <iostream>
#include <string>

#include "host/command_registry.h"
#include "platform/base/utf.h"
#include "platform/user/recorder.h"

namespace {

std::string Escape(const std::u16string& text) {
  std::string out;
  for (char c : qv::Utf16ToUtf8(text)) {
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* calls = app.add_subcommand("calls", "calls recorded by the message-box, shell and debug stand-ins")
                    ->require_subcommand(1);
  calls->add_subcommand("list", "every recorded call, oldest first")->callback([] {
    for (const auto& call : qv::user::Recorder::MachineCalls()) {
      std::cout << call.function << '\t' << call.flags << '\t' << call.result << '\t' << (call.shown ? 1 : 0);
      for (const auto& text : call.texts) std::cout << '\t' << Escape(text);
      std::cout << '\n';
    }
  });
  calls->add_subcommand("clear", "forget the recorded calls")->callback([] { qv::user::Recorder::Clear(); });
});

}  // namespace
