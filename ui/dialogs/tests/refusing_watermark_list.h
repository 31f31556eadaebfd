// A watermark list over the sample's real stores whose user store refuses the first `refusals`
// saves, as a full or read-only registry would; every later save goes through.
#pragma once

#include <string>

#include "ui/dialogs/watermark_list.h"
#include "ui/docevents/watermarks/watermark_defs.h"

namespace Qvpf::test {

class CRefusingWaterMarkList : public CWaterMarkList {
 public:
  CRefusingWaterMarkList(IDataMgr_UI* dataMgr, int refusals)
      : CWaterMarkList(GetWaterMarkPreDef(dataMgr), GetWaterMarkUserDef(dataMgr)), refusals_(refusals) {}
  HRESULT Save(IDataMgr_UI* settings, const std::u16string& name) override {
    if (refusals_ > 0) {
      --refusals_;
      return E_FAIL;
    }
    return CWaterMarkList::Save(settings, name);
  }

 private:
  int refusals_;
};

}  // namespace Qvpf::test
