/*
 * Runs the two paper adapters against a model held in memory and checks the number each one
 * reports. Each table row fills the model's options and "*DdmMap:" values, builds an adapter on it
 * and calls GetValue. A row that expects failure compares the result code alone, since the value
 * then has no meaning.
 */
#include "ui/docevents/jobdata/krw_adapters.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "framework/description/model/device_model_mgr.h"

namespace Qvpf {
namespace {

// The settings the two adapters read, and the paper lists and "*DdmMap:" values behind them.
class PaperModel : public CDeviceModelMgr {
 public:
  std::map<std::string, std::string> options;
  std::map<std::string, std::vector<std::string>> ddmMap;  // "PaperSize" option -> its values
  // The returned pointer refers to the string inside the map, so it holds only while that entry is
  // unchanged and the model lives.
  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, LPCSTR feature, LPCSTR* option) override {
    auto it = options.find(feature);
    if (it == options.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    // A paper without an entry fails here, which is how the tests express a paper that has no map.
    auto it = ddmMap.find(option);
    if (feature != "PaperSize" || attribute != "*DdmMap:" || it == ddmMap.end()) return E_FAIL;
    values = it->second;
    return S_OK;
  }
  // One standard paper, "A4", and one user-defined, "Custom1", numbered from 20000 on.
  HRESULT GetOptionNames(const std::string& feature, std::vector<std::string>& names, int flags) override {
    if (feature != "PaperSize") return E_FAIL;
    // Flags other than the two below succeed with an empty list.
    names.clear();
    if (flags == 0x01) names = {"A4"};
    if (flags == 0x14) names = {"Custom1"};
    return S_OK;
  }
};

TEST(KrwAdaptersTest, PaperSizeIsTheDdmMapNumberOr256) {
  // The first map value decides, so {"9", "12"} gives 9, and 0x1A is read as 1 * 16 + 10 = 26. A
  // missing paper or map still succeeds with 256, whereas a map that is present but not numeric is
  // an error.
  const struct {
    const char* name;
    std::optional<std::string> paper;
    std::vector<std::string> ddmMap;
    HRESULT hr;
    LONG value;
  } cases[] = {
      {"mapped paper", "A4", {"9", "12"}, S_OK, 9},
      {"hexadecimal map", "A4", {"0x1A"}, S_OK, 26},
      {"a specified size", "SpecifySize", {"9"}, S_OK, 256},
      {"paper without a map", "A4", {}, S_OK, 256},
      {"paper that cannot be read", std::nullopt, {"9"}, S_OK, 256},
      {"a map that is no number", "A4", {"A4paper"}, E_FAIL, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaperModel model;
    if (c.paper) model.options["PaperSize"] = *c.paper;
    // The map is filed under the row's own paper, so "SpecifySize" does have a 9 to find and must
    // still give 256. Without a paper it goes under "A4", and the unreadable option alone leads to
    // 256.
    if (!c.ddmMap.empty()) model.ddmMap[c.paper.value_or("A4")] = c.ddmMap;
    CDdmAdpt_PaperSizeForKRW adapter(&model);
    LONG value = 0;
    EXPECT_EQ(adapter.GetValue(nullptr, 0, kKrwPaperSizeId, &value), c.hr);
    if (c.hr == S_OK) {
      EXPECT_EQ(value, c.value);
    }
  }
}

TEST(KrwAdaptersTest, OutputPaperSizeFollowsThePaperOrNamesItsNumber) {
  // 267 stands for an output paper that follows the paper. PCL with fitting off gives it even
  // though "A4" is set, while QNT with the same settings gives the mapped 9. "Custom1" has a
  // number above 9999 and is reported as 262.
  const struct {
    const char* name;
    const char* pdl;
    const char* fit;
    std::optional<std::string> output;
    HRESULT hr;
    LONG value;
  } cases[] = {
      {"same as the paper", "QNT", "On", "SameAsPaperSize", S_OK, 267},
      {"no fitting outside QNT", "PCL", "Off", "A4", S_OK, 267},
      {"fitting on QNT is not asked", "QNT", "Off", "A4", S_OK, 9},
      {"a standard paper", "PCL", "On", "A4", S_OK, 9},
      {"a user-defined paper beyond 9999", "QNT", "On", "Custom1", S_OK, 262},
      {"no output paper", "QNT", "On", std::nullopt, E_FAIL, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PaperModel model;
    model.options["PDLKind"] = c.pdl;
    model.options["FitToNewPage"] = c.fit;
    if (c.output) model.options["OutputPaperSize"] = *c.output;
    // Only "A4" gets a map, so "Custom1" has to be numbered through the model's option names.
    model.ddmMap["A4"] = {"9"};
    CDdmAdpt_OutputPaperSizeForKRW adapter(&model);
    LONG value = 0;
    EXPECT_EQ(adapter.GetValue(nullptr, 0, kKrwOutputPaperSizeId, &value), c.hr);
    if (c.hr == S_OK) {
      EXPECT_EQ(value, c.value);
    }
  }
}

}  // namespace
}  // namespace Qvpf
