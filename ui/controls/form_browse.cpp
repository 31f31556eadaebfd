/*
 * Lets the user pick a form file and keeps its folder and its name as two separate settings, while
 * the edit boxes take a name as typed text. A click goes through OnCommand to BrowseForm, which
 * trims the dialog's result with the form_files helpers and has CheckFormNames test it before
 * anything is written. The button's layout name decides which feature takes the file name, so one
 * class serves both dialogs. The button keeps no copy of the choice: it lives in the data manager,
 * and the posted update makes it show.
 */
#include "ui/controls/form_browse.h"

#include <cstdlib>
#include <vector>

#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/support/text_format.h"
#include "framework/jobheader/check_string_code.h"
#include "platform/kernel/sysinfo.h"
#include "platform/user/common_dialogs.h"
#include "platform/user/controls.h"
#include "platform/user/window.h"
#include "ui/controls/file_dialogs.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr UINT kFormsFilterText = 20413;
constexpr char kFormFolder[] = "FormFolder";

std::u16string DisplayName(IDataMgr_UI* dataMgr, const char* feature) {
  std::u16string name;
  if (!dataMgr->GetFeatureDisplayName(feature, name)) name.clear();
  return name;
}

// The first "*MaxLength:" value of the feature as a limit; 0 (none) when missing, unreadable, not a
// number or 0.
std::size_t MaxLength(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::vector<std::string> values;
  if (dataMgr->GetFeatureKeyword(feature, "*MaxLength:", values) != S_OK || values.empty()) return 0;
  char* end = nullptr;
  const unsigned long long limit = std::strtoull(values.front().c_str(), &end, 10);
  // strtoull accepts a minus sign and wraps the number round to a huge one, so a leading '-' is
  // refused by hand. "32" gives 32; "32 mm" stops at the space and gives 0, no limit.
  if (end == values.front().c_str() || *end != '\0' || values.front()[0] == '-') return 0;
  return static_cast<std::size_t>(limit);
}

bool WithinLimit(const std::u16string& text, std::size_t limit) { return limit == 0 || text.size() <= limit; }

bool BeforeVista() {
  OSVERSIONINFOW version{};
  // GetVersionExW fails unless the structure's size is filled in first; a failure counts as Vista
  // or later.
  version.dwOSVersionInfoSize = sizeof(version);
  return GetVersionExW(&version) && version.dwMajorVersion < 6;
}

}  // namespace

namespace form_files {

// A plain search rather than printf-style formatting, so a stray "%" in either text is never read
// as a conversion. A format without "%s" comes back unchanged.
std::u16string InsertFirst(const std::u16string& format, const std::u16string& text) {
  std::u16string result = format;
  if (const std::size_t at = result.find(u"%s"); at != std::u16string::npos) result.replace(at, 2, text);
  return result;
}

std::u16string WithoutExtension(const std::u16string& name) {
  // "a.b.frm" gives "a.b", and ".frm" gives an empty name, which BrowseForm refuses. Pass a bare
  // file name: in a path, a dot in a folder's name could be the one found.
  const std::size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos ? name : name.substr(0, dot);
}

std::u16string WithoutLastBackslash(const std::u16string& folder) {
  if (folder.empty() || folder.back() != u'\\') return folder;
  if (folder.size() == 3 && folder[1] == u':') return folder;
  return folder.substr(0, folder.size() - 1);
}

}  // namespace form_files

std::string CButton_BrowseForm::TargetFeature() const {
  if (GetLayoutName() == "BTN_D047_Browse") return "FormName";
  if (GetLayoutName() == "BTN_D053_Browse") return "FormOverlayName";
  return {};
}

LRESULT CButton_BrowseForm::OnCommand(CMsgInfo* message) {
  // A null message counts as a click; of the button's notifications, only BN_CLICKED opens the
  // dialog.
  if (message && HIWORD(message->WParam()) != BN_CLICKED) return 0;
  BrowseForm();
  if (message) message->PostUpdate();
  if (HWND button = GetButtonWindow()) SetFocus(button);
  return 1;
}

void CButton_BrowseForm::BrowseForm() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return;
  HWND owner = GetButtonWindow();
  CCommOpenFileDlg dialog(owner, dataMgr, 1);
  const std::u16string pattern = DisplayName(dataMgr, "FormBrowseFilter");
  std::u16string format;
  if (!dataMgr->GetResourceString(kFormsFilterText, format)) format.clear();
  dialog.AddFilter(form_files::InsertFirst(format, pattern), pattern);
  std::u16string start;
  if (dataMgr->GetCurrentOptionW(kFormFolder, start) != S_OK) start.clear();
  dialog.SetInitialFolder(start);
  dialog.SetTitle(DisplayName(dataMgr, "FormBrowseTitle"));
  // The background form's button also takes a file name that does not exist; any other layout
  // needs an existing file.
  DWORD flags = GetLayoutName() == "BTN_D047_Browse" ? OFN_PATHMUSTEXIST : OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (BeforeVista()) flags |= OFN_HIDEREADONLY;
  dialog.SetFlags(flags);

  std::u16string folder, name;
  for (;;) {
    std::u16string chosenFolder, file;
    if (!dialog.RunDialog(chosenFolder, file)) return;  // a cancel changes nothing
    folder = form_files::WithoutLastBackslash(chosenFolder);
    name = form_files::WithoutExtension(file);
    // A file with nothing before its extension names no form: storing it would clear the name.
    if (!name.empty() && CheckFormNames(folder, name)) break;
    CCstMessage_48(dataMgr, StringResourceLibrary(dataMgr), owner).Show();
  }
  const std::string target = TargetFeature();
  dataMgr->SetCurrentOptionW(kFormFolder, folder);
  // For a button of any other layout there is no name feature, and only the folder is stored.
  if (!target.empty()) dataMgr->SetCurrentOptionW(target, name);
}

bool CButton_BrowseForm::CheckFormNames(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty() && name.empty()) return true;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  const std::string target = TargetFeature();
  // Each text against its own feature's limit: a limit one feature lacks is no limit for its text,
  // never the other feature's.
  if (!WithinLimit(folder, MaxLength(dataMgr, kFormFolder))) return false;
  // Without a name feature there is no limit or character rule to look up, so the folder alone
  // decides.
  if (target.empty()) return true;
  if (!WithinLimit(name, MaxLength(dataMgr, target))) return false;
  return CCheckStringCode(dataMgr->GetModelMgr(), target).CheckString(name, true);
}

bool CEditBox_FormName::IsValidText(const std::u16string& text) {
  return text.empty() || CEditBoxSBCS::IsValidText(text);
}

void CEditBox_FormName::ShowInputError() {
  CCstMessage_41(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow(), GetFeatureName()).Show();
}

LRESULT CEditBox_FormOverlayName::OnEditKillFocus(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  HWND window = GetCtrlWindow();
  if (!info || !window) return 1;
  std::u16string text;
  GetEditText(text);
  if (IsInvalidNumber(text)) return 1;
  // StoreValue takes no text, so the display info must be given the typed text first.
  info->SetText(text);
  if (info->StoreValue() && message) message->PostUpdate();
  return 1;
}

void CEditBox_FormOverlayName::ShowInputError() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  CCstMessage_05(dataMgr, StringResourceLibrary(dataMgr), GetDlgWindow(), GetFeatureName())
      .ShowWithArgs(StripAccelerator(FormatText(GetFeatureDisplayName())));
}

LRESULT CEditBox_FormOverlayName::OnSubclassMessage(CMsgInfo* message) {
  WNDPROC previous = GetPreviousWindowProc();
  if (!previous || !message) return E_FAIL;
  // CallWindowProcW rather than a direct call: the value Windows hands back for a replaced
  // procedure can be a handle that only this function resolves.
  return CallWindowProcW(previous, GetCtrlWindow(), message->Message(), message->WParam(), message->LParam());
}

}  // namespace Qvpf
