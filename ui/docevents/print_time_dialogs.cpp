#include "ui/docevents/print_time_dialogs.h"

#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/support/os_helpers.h"
#include "framework/description/support/text_format.h"
#include "platform/base/utf.h"
#include "platform/base/win_errors.h"
#include "platform/user/shell_execute.h"
#include "ui/controls/dfax_handler_proxy.h"
#include "ui/core/data/system_ui_info.h"

namespace Qvpf {
namespace {

// ShellExecuteW's results up to this are errors.
constexpr INT_PTR kShellLastError = 32;
// Field 3's buffer: 129 bytes of ANSI text as UTF-16.
constexpr std::size_t kUserNameBufferBytes = 2 * 129;

template <int N>
int ShowPlain(IDataMgr* dataMgr, HWND owner) {
  return CCstPlainMessage<N>(dataMgr, StringResourceLibrary(dataMgr), owner).Show();
}

// Takes the text up to the first line feed out of `text`; the line without it.
std::string TakeLine(std::string& text) {
  const std::size_t end = text.find('\n');
  std::string line = text.substr(0, end);
  text.erase(0, end == std::string::npos ? text.size() : end + 1);
  return line;
}

// The job's user as the accounting page knows it.
std::u16string AccountUser(const CJobInfo& jobInfo) {
  const AccountBlock block = jobInfo.GetAccountBlock();
  if (block.flags & kAccountFlagPopup) return block.sets[1][AccountBlock::kOwner];
  if (block.flags & (kAccountFlagFromTool | kAccountFlagEnterName)) return block.sets[0][AccountBlock::kOwner];
  // The system's user name is ANSI text: a name outside ASCII is converted, not taken as UTF-8.
  std::u16string name;
  if (!jobInfo.GetStringW(kJobInfoUserName, name, kUserNameBufferBytes)) return {};
  return name;
}

}  // namespace

CPrintTimeDataMgr::CPrintTimeDataMgr(CDeviceModelMgr& model, HANDLE printer, bool withConstraints) {
  data_.SetModelMgr(&model);
  data_.SetPrinterHandle(printer);
  if (CDeviceDescription_PlugIn* description = model.GetDescription()) {
    resources_ = std::make_unique<CResourceHandler>(description->GetFolder());
    data_.SetResourceHandler(resources_.get());
    layout_.Initialize(description, &model);
    data_.SetLayoutHandler(&layout_);
    if (withConstraints) {
      constraints_.reset(CreateCstHandler(description, &model));
      data_.SetCstHandler(constraints_.get());
    }
  }
}

int CPrintTimeMessageBoxes::Show(int number) {
  switch (number) {
    case 44: return ShowPlain<44>(dataMgr_, owner_);
    case 75: return ShowPlain<75>(dataMgr_, owner_);
    case 76: return ShowPlain<76>(dataMgr_, owner_);
    case 78: return ShowPlain<78>(dataMgr_, owner_);
    case 79: return ShowPlain<79>(dataMgr_, owner_);
    case 104: return ShowPlain<104>(dataMgr_, owner_);
    case 107: return ShowPlain<107>(dataMgr_, owner_);
    case 108: return ShowPlain<108>(dataMgr_, owner_);
    case 109: return ShowPlain<109>(dataMgr_, owner_);
    case 110: return ShowPlain<110>(dataMgr_, owner_);
    default: return 0;
  }
}

int CPrintTimeMessageBoxes::ShowTooShort(const std::string& feature, long minimum) {
  return CCstMessage_55(dataMgr_, StringResourceLibrary(dataMgr_), owner_).ShowWithArgs(feature, minimum);
}

void StoreFaxAnswer(CJobInfo& jobInfo, std::string text, bool tallyLines) {
  if (tallyLines) {
    // A line its field cannot hold stays with the others rather than being lost.
    for (int item : {kJobInfoFaxAnswer1, kJobInfoFaxAnswer2}) {
      std::string rest = text;
      if (!jobInfo.SetString(item, TakeLine(rest))) break;
      text = std::move(rest);
    }
  }
  jobInfo.SetString(kJobInfoFaxLines, text);
}

INT RunFaxDialog(CDeviceModelMgr& model, HANDLE printer, HWND owner, CJobInfo& jobInfo,
                 std::shared_ptr<CFaxSendInfo>& sendInfo, bool& cancelled) {
  cancelled = false;
  CPrintTimeDataMgr step(model, printer, false);
  CPrintingUIInfo context(printer);
  CDFaxHandlerProxy fax(&context, &step.Data());
  std::string text;
  INT answer = 0;
  if (IsCapabilitySupported(model, "CapSupport_ENABLE_FAX_COVER_SHEET")) {
    auto info = std::make_shared<CFaxSendInfo>();
    answer = fax.StartDocFaxEx(owner, text, *info, cancelled);
    if (answer == 1) sendInfo = std::move(info);
  } else {
    answer = fax.StartDocFax(owner, text, cancelled);
  }
  if (answer != 1) return -1;
  StoreFaxAnswer(jobInfo, std::move(text), IsCapabilitySupported(model, "CapSupport_TALLYG"));
  return 1;
}

std::u16string AccountingPageAddress(CDeviceModelMgr& model, const CJobInfo& jobInfo) {
  std::string system, selection;
  std::u16string address;
  if (model.GetCurrentOption("AccountingSystem", system) != S_OK || system == "None" ||
      model.GetCurrentOption("AccountIDSelection", selection) != S_OK || selection == "BillingID" ||
      model.GetCurrentOptionW("SpecifyURL", address) != S_OK)
    return {};
  // Blanks around the address are typing slips; blanks or control characters inside would make the
  // shell take another address than the one set.
  const std::size_t first = address.find_first_not_of(u' ');
  if (first == std::u16string::npos) return {};
  address = address.substr(first, address.find_last_not_of(u' ') - first + 1);
  for (char16_t unit : address)
    if (unit <= u' ' || unit == 0x7F) return {};
  const std::u16string user = AccountUser(jobInfo);
  if (user.empty() || user == u"UnknownUser") return {};
  return address + u"?qvid=" + qv::Utf8ToUtf16(UrlEncodeA(qv::Utf16ToUtf8(user)));
}

bool OpenAccountingPage(CDeviceModelMgr& model, const CJobInfo& jobInfo) {
  const std::u16string address = AccountingPageAddress(model, jobInfo);
  if (address.empty()) return false;
  const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, u"open", address.c_str(), u"", u"", SW_SHOW));
  return result > kShellLastError;
}

}  // namespace Qvpf
