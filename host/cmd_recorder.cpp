// calls list | clear: what the recording stand-ins (message boxes, shell execute, debugger output)
// were asked on this machine. `calls list` prints a header line, then one call a line, tab-separated:
//   FUNCTION FLAGS RESULT SHOWN TEXT...
// SHOWN is 1, or 0 for a box the user asked not to see again. Control characters in texts are
// escaped as in every other record (\n, \t, \xNN). `calls clear` says how many it forgot. Scripts
// for the answers are knobs: see `qvhost machine show`.
#include <iostream>
#include <string>

#include "host/command_registry.h"
#include "host/host_printer.h"
#include "platform/base/utf.h"
#include "platform/user/recorder.h"

namespace {

const bool registered = qvhost::Register([](CLI::App& app) {
  auto* calls = app.add_subcommand("calls", "calls recorded by the message-box, shell and debug stand-ins")
                    ->require_subcommand(1);
  calls->add_subcommand("list", "every recorded call, oldest first")->callback([] {
    std::cout << "FUNCTION\tFLAGS\tRESULT\tSHOWN\tTEXTS\n";
    for (const auto& call : qv::user::Recorder::MachineCalls()) {
      std::cout << call.function << '\t' << call.flags << '\t' << call.result << '\t' << (call.shown ? 1 : 0);
      for (const auto& text : call.texts) std::cout << '\t' << qvhost::Field(text);
      std::cout << '\n';
    }
  });
  calls->add_subcommand("clear", "forget the recorded calls")->callback([] {
    const std::size_t count = qv::user::Recorder::MachineCalls().size();
    qv::user::Recorder::Clear();
    std::cout << "cleared " << count << (count == 1 ? " recorded call\n" : " recorded calls\n");
  });
});

}  // namespace
