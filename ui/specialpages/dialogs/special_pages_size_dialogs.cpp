#include "ui/specialpages/dialogs/special_pages_size_dialogs.h"

#include "framework/constraints/cst_message_numbered.h"
#include "platform/user/dialog.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

// The size as portrait: a width above the length brings message 87 and the two change places.
// False when either cannot be read (nothing is changed then).
bool MakePortrait(IDataMgr_UI* dataMgr, HWND owner, const char* widthFeature, const char* lengthFeature,
                  LONG& width, LONG& length) {
  if (!dataMgr || dataMgr->GetCurrentOptionValue(widthFeature, &width) != S_OK ||
      dataMgr->GetCurrentOptionValue(lengthFeature, &length) != S_OK)
    return false;
  if (length < width) {
    CCstMessage_87(dataMgr, StringResourceLibrary(dataMgr), owner).Show();
    std::swap(width, length);
    dataMgr->SetCurrentOptionInt(widthFeature, static_cast<int>(width));
    dataMgr->SetCurrentOptionInt(lengthFeature, static_cast<int>(length));
  }
  return true;
}

}  // namespace

// The spin boxes write their values when they validate, so the size is read after them.
LRESULT CDlgSpecifyPaperSize::OnOK(CMsgInfo*) {
  if (!Validate()) return 0;
  LONG width = 0, length = 0;
  MakePortrait(dataMgr_, window_, "CustomPageWidth", "CustomPageLength", width, length);
  if (dataMgr_) dataMgr_->SetValue("PaperSize", "SpecifySize");
  EndDialog(window_, IDOK);
  return 0;
}

LRESULT CDlgSPSpecifyPaperSize::OnOK(CMsgInfo*) {
  if (!Validate()) return 0;
  LONG width = 0, length = 0;
  if (MakePortrait(dataMgr_, window_, Width(), Length(), width, length)) {
    std::string covers;
    if (dataMgr_->GetValue("CoverOptions", covers) == S_OK && covers == "Both") {
      dataMgr_->SetCurrentOptionInt(OtherWidth(), static_cast<int>(width));
      dataMgr_->SetCurrentOptionInt(OtherLength(), static_cast<int>(length));
    }
  }
  EndDialog(window_, IDOK);
  return 0;
}

}  // namespace Qvpf
