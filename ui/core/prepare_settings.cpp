// The settings work of the first page of a sheet to open.
#include <string>

#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/text_convert.h"
#include "framework/settings/devmode/form.h"
#include "framework/settings/stores/krw_info.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/locale_info.h"
#include "ui/core/data_mgr.h"
#include "ui/core/doc_prop_file.h"
#include "ui/core/dsp_base.h"
#include "ui/core/system_ui_info.h"

namespace Qvpf {

namespace {

// The user's decimal separator, when it is one character whose ANSI form does not begin a
// double-byte sequence: a setting holds it as one character.
bool ReadDecimalSeparator(std::u16string& separator) {
  const int needed = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, nullptr, 0);
  if (needed <= 0) return false;
  std::u16string buffer(static_cast<std::size_t>(needed), u'\0');
  const int written = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buffer.data(), needed);
  if (written <= 0) return false;
  buffer.resize(static_cast<std::size_t>(written));
  while (!buffer.empty() && buffer.back() == u'\0') buffer.pop_back();
  if (buffer.size() != 1) return false;
  const std::string utf8 = WideToUtf8(buffer);
  if (utf8.empty() || IsDBCSLeadByte(static_cast<BYTE>(utf8[0]))) return false;
  separator = buffer;
  return true;
}

}  // namespace

void CDspBase::PrepareSettings(bool checkLoaded, HWND window) {
  if (!dataMgr_ || !context_) return;
  if (checkLoaded && dataMgr_->IsSettingsLoaded()) return;
  context_->SetWindow(window);
  const int hostKind = context_->GetHostKind(window, nullptr);
  HANDLE printer = context_->Printer();
  CDocPropFile(printer).RemoveStaleFiles();
  dataMgr_->LoadSettings(printer, hostKind, true, false);
  CDeviceModelMgr* manager = dataMgr_->GetModelMgr();
  if (manager)
    if (CKrwInfo* krw = manager->GetKrwInfo()) krw->Load(printer, hostKind);

  std::u16string separator;
  if (ReadDecimalSeparator(separator)) {
    dataMgr_->SetCurrentOptionW("DecimalComma", separator);
    if (manager)
      if (CForm* forms = CForm::GetInstance(manager)) forms->ReloadAll();
  }
}

}  // namespace Qvpf
