// libFuzzer target: the QPIF job ticket written from a packed "SpecialPagesSummary" value of any
// bytes and any size, read straight and from the job's setting as the rendering plug-in reads it,
// in a booklet job and in a plain one. Its seeds are the settings plug-in's summary seeds
// (ui/specialpages/fuzz/corpus/sp_summary_fuzz), so both plug-ins read the same bytes.
//
// A value the reader refuses gives no ticket; a ticket is the XML declaration and elements that
// all close, with no text but the description's own and the numbers of the value.
//
// Input: the value itself. The codes are those of a small
// description: paper types 1 and 3, colours 1 and 2, sides 1 and 2, cover types 0 and 1, paper
// size 9 and the custom size 256, inserter 0 and 1, insert places 1 and 2.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "framework/description/support/text_format.h"
#include "render/plugin/support/qpif_maker.h"

namespace {

using Keywords = std::vector<std::pair<std::string, std::string>>;

// The ticket's code tables and the job's setting.
class CTicketCodesModel : public Qvpf::test::CScriptedModelMgr {
 public:
  CTicketCodesModel() {
    Option("PaperType", "Plain", {{"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "stationery"}});
    Option("PaperType", "Thick", {{"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "cardstock"}});
    Option("SPPaperType", "Plain", {{"*Value:", "1"}});
    Option("SPPaperType", "Thick", {{"*Value:", "3"}});
    Option("PaperColor", "White", {{"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "white"}});
    Option("PaperColor", "Blue", {{"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "blue"}});
    Option("SPPaperColor", "White", {{"*Value:", "1"}});
    Option("SPPaperColor", "Blue", {{"*Value:", "2"}});
    Option("Duplex", "None", {{"*Value:", "1"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "one-sided"}});
    Option("Duplex", "DuplexLongEdge",
           {{"*Value:", "2"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "two-sided-long-edge"}});
    Option("CoverPrintingOptions", "NoPrint",
           {{"*Value:", "0"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "print-none"}});
    Option("CoverPrintingOptions", "PrintFront",
           {{"*Value:", "1"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "print-front"}});
    Option("SPPaperSize", "A4", {{"*Value:", "9"}, {"*QPIFSyntax:", "integer"}, {"*QPIFValue:", "(21000,29700)"}});
    Option("SPPaperSize", "SpecifySize", {{"*Value:", "256"}});
    Option("SPTray8Inserter", "Off", {{"*Value:", "0"}});
    Option("SPTray8Inserter", "On", {{"*Value:", "1"}});
    Option("InsertOptions", "Before", {{"*Value:", "1"}});
    Option("InsertOptions", "After", {{"*Value:", "2"}});
  }
  void SetSummary(const std::uint8_t* bytes, std::size_t size) {
    summary.assign(bytes, bytes + size);
    current["SpecialPagesSummary"] = Qvpf::BytesToHexA(bytes, static_cast<DWORD>(size));
  }
  HRESULT GetFeatureData(const std::string& feature, void* buffer, DWORD size) override {
    if (feature != "SpecialPagesSummary" || size < summary.size()) return E_FAIL;
    if (!summary.empty()) std::memcpy(buffer, summary.data(), summary.size());
    return S_OK;
  }

 private:
  void Option(const std::string& feature, const std::string& option, const Keywords& keywords) {
    optionLists[{feature, 0}].push_back(option);
    for (const auto& [keyword, value] : keywords) optionAttributes[{feature, option, keyword}] = value;
  }
  std::vector<std::uint8_t> summary;
};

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
    CTicketCodesModel model;
    Qvpf::CQPIFTicket ticket(&model, booklet);
    std::string text;
    const bool parsed = ticket.Parse(bytes, length);
    if (ticket.Generate(text) && !text.empty() && (!parsed || !IsWholeTicket(text))) __builtin_trap();

    // The same bytes as the job's setting: the header carries that ticket or nothing.
    model.SetSummary(bytes, length);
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
