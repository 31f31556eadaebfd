// libFuzzer target: a packed "SpecialPagesSummary" value of any bytes and any size, as a damaged or
// hostile stored setting holds it, through the summary reader and the settings plug-in's list.
//
// The reader takes a value wholly or not at all: nothing of a refused one is kept, and an accepted
// one has records of the four kinds, then the end mark. The list builds no more elements than the reader read;
// what it builds always fits the value again, and the value it writes is one it reads back to the
// same elements and writes again byte for byte. The rendering plug-in's ticket writer reads the
// same seeds (render/plugin/support/fuzz/qpif_summary_fuzz.cpp).
//
// Input: the value itself; its size is the input's (the reader's bound). The option codes are
// those of a small description (codes 1 to 3 of each setting, paper size 9 and the custom size 256).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "ui/core/data/data_mgr.h"
#include "ui/specialpages/special_pages_list_info.h"
#include "ui/specialpages/summary/special_pages_stream_reader.h"

namespace {

// The special pages' settings, each with options of "*Value:" codes.
class CSummaryCodesModel : public Qvpf::test::CScriptedModelMgr {
 public:
  CSummaryCodesModel() {
    for (const char* feature : {"CoverOptions", "SPPaperColor", "SPPaperColor2nd", "SPPaperType", "SPPaperType2nd",
                                "CoverPrintingOptions", "BackCoverPrintingOptions", "InsertOptions",
                                "ExceptionDuplex", "SPTray8Inserter", "SPTray8Inserter2nd", "Units"})
      for (int code = 1; code <= 3; ++code) Code(feature, std::string(feature) + std::to_string(code), code);
    for (const char* feature : {"SPPaperSize", "SPPaperSize2nd"}) {
      Code(feature, "A4", 9);
      Code(feature, "SpecifySize", 256);
    }
  }

 private:
  void Code(const std::string& feature, const std::string& option, int code) {
    optionLists[{feature, 0}].push_back(option);
    optionAttributes[{feature, option, "*Value:"}] = std::to_string(code);
  }
};

std::vector<std::uint8_t> Serialised(Qvpf::CSP_ListViewDisplayInfo& list) {
  DWORD size = 0;
  const BYTE* value = list.Serialize(&size);
  return value ? std::vector<std::uint8_t>(value, value + size) : std::vector<std::uint8_t>();
}

}  // namespace

int FuzzSpecialPagesSummary(const std::uint8_t* bytes, std::size_t size) {
  if (size > 2 * Qvpf::kSpecialPagesSummarySize) return 0;
  const DWORD length = static_cast<DWORD>(size);
  Qvpf::CSPStreamReader reader;
  // Element records, then the end mark's; a refused value keeps nothing, an empty one the end mark.
  const DWORD read = reader.Parse(bytes, length);
  const auto& records = reader.Records();
  if (read != 0 && read != length) __builtin_trap();
  if ((read != 0) != (reader.RecordCount() != 0)) __builtin_trap();
  if (!records.empty() && (records.size() != reader.RecordCount() + 1 || records.back().Kind() != 0)) __builtin_trap();
  for (std::size_t i = 0; i + 1 < records.size(); ++i)
    if (records[i].Kind() < Qvpf::kSpecialPageFrontCover || records[i].Kind() > Qvpf::kSpecialPageException)
      __builtin_trap();

  CSummaryCodesModel model;
  Qvpf::CDataMgr data;
  data.SetModelMgr(&model);
  Qvpf::CSP_ListViewDisplayInfo list;
  list.LoadFromBuffer(&data, bytes, length);
  // The list reads only the value's first 8283 bytes.
  Qvpf::CSPStreamReader within;
  within.Parse(bytes, static_cast<DWORD>(std::min<std::size_t>(size, Qvpf::kSpecialPagesSummarySize)));
  if (list.Elements().size() > within.RecordCount()) __builtin_trap();
  const std::vector<std::uint8_t> first = Serialised(list);
  if (first.size() != Qvpf::kSpecialPagesSummarySize) __builtin_trap();

  Qvpf::CSP_ListViewDisplayInfo again;
  again.LoadFromBuffer(&data, first.data(), static_cast<DWORD>(first.size()));
  if (again.Elements().size() != list.Elements().size()) __builtin_trap();
  if (Serialised(again) != first) __builtin_trap();
  return 0;
}

#ifndef QV_FUZZ_IN_TESTS
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  return FuzzSpecialPagesSummary(data, size);
}
#endif
