// The named static texts with something of their own. The other names are rows of the maker table
// (named_controls.cpp), each making its family with the suffix string the row gives.
#pragma once

#include <string>

#include "ui/core/ctrlbase/static_text.h"

namespace Qvpf {

class CForm;

// Beside the process-wide forms object (shared, never deleted here).
class CStaticText_FormSizeInfo : public CStaticText {
 public:
  CStaticText_FormSizeInfo(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                           std::string targetLayout);

  CForm* GetForms() const { return forms_; }

 private:
  CForm* forms_;
};

}  // namespace Qvpf
