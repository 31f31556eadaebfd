#include "platform/spooler/spooler_faults.h"

#include <algorithm>
#include <array>

#include "platform/machine/machine.h"

namespace qv::spooler {

namespace {

constexpr std::array<std::string_view, 3> kCalls = {"OpenPrinterW", "StartDocPrinterW", "StartPagePrinter"};
constexpr std::string_view kGetPrinter = "GetPrinterW:";

bool IsKnownCall(std::string_view call) {
  if (std::find(kCalls.begin(), kCalls.end(), call) != kCalls.end()) return true;
  if (call.substr(0, kGetPrinter.size()) != kGetPrinter) return false;
  const std::string_view level = call.substr(kGetPrinter.size());
  return level.size() == 1 && level[0] >= '1' && level[0] <= '9';
}

}  // namespace

std::optional<std::vector<std::string>> ParseSpoolerFaults(std::string_view text) {
  std::vector<std::string> calls;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view call = text.substr(0, comma);
    if (!IsKnownCall(call)) return std::nullopt;
    calls.emplace_back(call);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
    if (text.empty()) return std::nullopt;
  }
  return calls;
}

bool SpoolerCallFails(std::string_view call) {
  if (!Machine::IsOpen()) return false;
  const std::optional<std::string> text = Machine::Current().Knob(kFaultSpoolerKnob);
  if (!text) return false;
  const std::optional<std::vector<std::string>> calls = ParseSpoolerFaults(*text);
  return calls && std::find(calls->begin(), calls->end(), call) != calls->end();
}

}  // namespace qv::spooler
