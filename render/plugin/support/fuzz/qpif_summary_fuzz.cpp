// libFuzzer target: the QPIF job ticket written from a packed "SpecialPagesSummary" value of any
// bytes and any size, read straight and from the job's setting as the rendering plug-in reads it,
// in a booklet job and in a plain one. Its seeds are the settings plug-in's summary seeds
// (ui/specialpages/fuzz/corpus/special_pages_summary_fuzz), so both plug-ins read the same bytes.
//
// A value the reader refuses gives no ticket; a ticket is the XML declaration and elements that
// all close in order, and the job's header carries that ticket or none.
//
// Input: the value itself. The codes are those of the ticket tests' small description
// (tests/qpif_ticket_model.h).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "render/plugin/support/qpif_maker.h"
#include "render/plugin/support/tests/qpif_ticket_model.h"

namespace {

// The declaration, then elements that each close, in order.
bool IsWholeTicket(const std::string& text) {
  static const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  if (text.rfind(kDeclaration, 0) != 0) return false;
  std::vector<std::string> open;
  for (std::size_t at = text.find('<', kDeclaration.size()); at != std::string::npos; at = text.find('<', at + 1)) {
    const std::size_t end = text.find('>', at);
    if (end == std::string::npos) return false;
    const std::string tag = text.substr(at + 1, end - at - 1);
    if (tag.empty()) return false;
    if (tag.back() == '/') continue;
    const std::string name = tag.substr(tag[0] == '/' ? 1 : 0, tag.find(' ') - (tag[0] == '/' ? 1 : 0));
    if (tag[0] != '/') open.push_back(name);
    else if (open.empty() || open.back() != name) return false;
    else open.pop_back();
  }
  return open.empty();
}

}  // namespace

int FuzzQpifSummary(const std::uint8_t* bytes, std::size_t size) {
  if (size > 2 * Qvpf::kSpecialPagesSummarySize) return 0;
  const DWORD length = static_cast<DWORD>(size);
  for (const bool booklet : {false, true}) {
    Qvpf::test::TicketModel model;
    Qvpf::CQPIFTicket ticket(&model, booklet);
    std::string text;
    const bool parsed = ticket.Parse(bytes, length);
    if (ticket.Generate(text) && !text.empty() && (!parsed || !IsWholeTicket(text))) __builtin_trap();

    // The same bytes as the job's setting: the header carries that ticket or nothing.
    model.SetSummary(std::vector<std::uint8_t>(bytes, bytes + size));
    if (booklet) model.current["BookletLayout"] = "On";
    std::string header;
    if (!Qvpf::CQPIFMaker(&model, nullptr).MakeHeader(header)) __builtin_trap();
    if (!header.empty() && header != text) __builtin_trap();
  }
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { return FuzzQpifSummary(data, size); }
#endif
