#include "platform/kernel/proc_faults.h"

#include "platform/base/utf.h"
#include "platform/machine/knob_list.h"
#include "platform/machine/machine.h"

namespace qv {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return text;
}

}  // namespace

bool IsEntryName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

std::optional<std::vector<ProcFault>> ParseProcFaults(std::string_view text) {
  std::vector<ProcFault> faults;
  for (std::string_view item : SplitKnobList(text)) {
    std::size_t colon = item.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    std::string_view library = Trim(item.substr(0, colon)), entry = Trim(item.substr(colon + 1));
    if (library.empty() || !IsEntryName(entry)) return std::nullopt;
    faults.push_back({std::string(library), std::string(entry)});
  }
  return faults;
}

bool IsProcFaulted(std::u16string_view moduleFileName, std::string_view entry) {
  if (!Machine::IsOpen()) return false;
  auto text = Machine::Current().Knob(kFaultGetProcAddressKnob);
  auto faults = text ? ParseProcFaults(*text) : std::nullopt;
  if (!faults) return false;
  std::string name = Lower(Utf16ToUtf8(moduleFileName));
  for (const auto& fault : *faults)
    if (Lower(fault.library) == name && fault.entry == entry) return true;
  return false;
}

}  // namespace qv
