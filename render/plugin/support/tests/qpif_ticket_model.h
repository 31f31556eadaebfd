// The QPIF ticket's code tables of a small description, and a job's "SpecialPagesSummary" setting,
// for the ticket's tests and its fuzz target.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "framework/description/support/text_format.h"

namespace Qvpf::test {

// A model with the ticket's tables and a summary: each option is listed with its keywords.
class TicketModel : public CScriptedModelMgr {
 public:
  // The order of these calls is the order of each feature's option list. The ticket features and
  // their "SP" partners share option names, so a number and a ticket word meet through the name:
  // "Thick" has the value 3 under SPPaperType and the word "cardstock" under PaperType.
  TicketModel() {
    Option("PaperType", "Plain", {{"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "stationery"}});
    Option("PaperType", "Thick", {{"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "cardstock"}});
    Option("PaperType", "Labels", {{"*QPIFSyntax:", "name"}});  // no value: not in the table
    Option("SPPaperType", "Plain", {{"*Value:", "1"}});
    Option("SPPaperType", "Thick", {{"*Value:", "3"}});
    Option("SPPaperType", "Labels", {{"*Value:", "4"}});
    Option("PaperColor", "White", {{"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "white"}});
    Option("PaperColor", "Blue", {{"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "blue"}});
    Option("PaperColor", "Odd", {{"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "odd"}});
    Option("SPPaperColor", "White", {{"*Value:", "1"}});
    // The number stands behind a blank here, so a reader of this table meets one that does not
    // start at the first character.
    Option("SPPaperColor", "Blue", {{"*Value:", " 2"}});
    Option("SPPaperColor", "Odd", {{"*Value:", "x5"}});  // no number: not in the table
    Option("Duplex", "None", {{"*Value:", "1"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "one-sided"}});
    Option("Duplex", "DuplexLongEdge",
           {{"*Value:", "2"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "two-sided-long-edge"}});
    Option("CoverPrintingOptions", "NoPrint",
           {{"*Value:", "0"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "print-none"}});
    Option("CoverPrintingOptions", "PrintFront",
           {{"*Value:", "1"}, {"*QPIFSyntax:", "keyword"}, {"*QPIFValue:", "print-front"}});
    Option("SPPaperSize", "A4", {{"*Value:", "9"}, {"*QPIFSyntax:", "integer"}, {"*QPIFValue:", "(21000,29700)"}});
    // Holds a number pair like that of A4 but without the round brackets, so only the form of the
    // text is at fault.
    Option("SPPaperSize", "Broken", {{"*Value:", "7"}, {"*QPIFSyntax:", "integer"}, {"*QPIFValue:", "21000,29700"}});
    Option("SPPaperSize", "SpecifySize", {{"*Value:", "256"}});
    Option("SPTray8Inserter", "Off", {{"*Value:", "0"}});
    Option("SPTray8Inserter", "On", {{"*Value:", "1"}});
    Option("InsertOptions", "Before", {{"*Value:", "1"}});
    Option("InsertOptions", "After", {{"*Value:", "2"}});
  }

  // Appends without looking for duplicates: a second call for the same feature and option lists
  // the option twice, while a keyword given again replaces its earlier value.
  void Option(const std::string& feature, const std::string& option,
              const std::vector<std::pair<std::string, std::string>>& keywords) {
    optionLists[{feature, 0}].push_back(option);
    for (const auto& [keyword, value] : keywords) optionAttributes[{feature, option, keyword}] = value;
  }
  // Keeps the bytes raw and as hex text, so both ways of reading the setting agree. An empty
  // vector still makes the setting present, and GetFeatureData then succeeds without copying
  // anything.
  void SetSummary(const std::vector<std::uint8_t>& bytes) {
    summary = bytes;
    current["SpecialPagesSummary"] = BytesToHexA(bytes.data(), static_cast<DWORD>(bytes.size()));
  }
  // Fails for other features and until SetSummary has run. A buffer smaller than the summary gets
  // nothing, not a part: 8 bytes for a 10-byte summary give E_OUTOFMEMORY. In a larger buffer the
  // bytes past the summary stay as they were.
  HRESULT GetFeatureData(const std::string& feature, void* buffer, DWORD size) override {
    if (feature != "SpecialPagesSummary" || !current.count(feature)) return E_FAIL;
    if (size < summary.size()) return E_OUTOFMEMORY;
    std::memcpy(buffer, summary.data(), summary.size());
    return S_OK;
  }

  // Change it through SetSummary, or the hex text in `current` no longer matches.
  std::vector<std::uint8_t> summary;
};

}  // namespace Qvpf::test
