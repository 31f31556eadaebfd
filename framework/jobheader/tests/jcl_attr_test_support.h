// Cases of the option makers' tables: the settings a test chooses and the lines a maker sends.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/description/model/tests/scripted_model_mgr.h"
#include "framework/jobheader/jcl_maker.h"
#include "framework/jobheader/job_info.h"

namespace Qvpf::test {

// The scripted model, with "PaperDimension" answered as two numbers as the description model does.
class CJclScriptedModelMgr : public CScriptedModelMgr {
 public:
  std::map<std::string, std::vector<std::string>> paperDimensions;
  HRESULT GetOptionAttributeValues(const std::string& feature, const std::string& option, const std::string& attribute,
                                   std::vector<std::string>& values) override {
    if (feature == "PaperSize" && attribute == "PaperDimension") {
      auto it = paperDimensions.find(option);
      if (it == paperDimensions.end()) return E_FAIL;
      values.insert(values.end(), it->second.begin(), it->second.end());
      return S_OK;
    }
    return CScriptedModelMgr::GetOptionAttributeValues(feature, option, attribute, values);
  }
};

struct JclCase {
  const char* what;
  std::map<std::string, std::string> settings;
  std::string lines;  // with "\n" line ends (PCL and QNT)
  std::int32_t kind = kPdlQnt;
  const char* jobType = "NormalPrint";
};

template <class Maker>
std::string RunJclMaker(CScriptedModelMgr& manager, CJobInfo& record, std::int32_t kind,
                        std::int32_t* booklet = nullptr) {
  Maker maker(&manager, &record);
  return booklet ? maker.Run(kJclOutputPjl, kind, booklet) : maker.Run(kJclOutputPjl, kind);
}

// Runs each case on a fresh model holding only its settings.
template <class Maker>
void ExpectJclCases(const std::vector<JclCase>& cases) {
  for (const JclCase& c : cases) {
    CJclScriptedModelMgr manager;
    manager.current.insert(c.settings.begin(), c.settings.end());
    CJobInfo record;
    ASSERT_TRUE(record.SetString(kJobInfoJobType, c.jobType));
    EXPECT_EQ(RunJclMaker<Maker>(manager, record, c.kind), c.lines) << c.what;
  }
}

inline std::string JclAttr(const std::string& code, const std::string& value, const char* end = "\n") {
  return "@PJL SET JOBATTR=\"@" + code + "=" + value + "\"" + end;
}
inline std::string JclSet(const std::string& name, const std::string& value, const char* end = "\n") {
  return "@PJL SET " + name + "=" + value + end;
}

}  // namespace Qvpf::test
