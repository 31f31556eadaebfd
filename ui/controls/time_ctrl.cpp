#include "ui/controls/time_ctrl.h"

#include <algorithm>
#include <vector>

#include "framework/constraints/cst_message_creator.h"
#include "framework/description/support/number_parse.h"
#include "platform/kernel/clock.h"
#include "platform/user/date_time_picker.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/trackbar.h"
#include "platform/user/window.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

constexpr UINT kFirstZoomLabel = 10533;
constexpr UINT kLastZoomLabel = 10537;
constexpr char16_t kTimeFormat[] = u"' 'HH' : 'mm";

BOOL KeepLastChild(HWND child, LPARAM last) {
  *reinterpret_cast<HWND*>(last) = child;
  return TRUE;
}

}  // namespace

// ---- the slider

void CSliderCtrl::ReadFrequency() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::vector<std::string> values;
  int frequency = 0;
  if (!dataMgr || dataMgr->GetFeatureKeyword(GetFeatureName(), "*Frequency:", values) != S_OK || values.empty())
    return;
  // Zero or less would stop the page steps or turn them round.
  if (ParseSignedDecimalA(values.front().c_str(), &frequency) && frequency > 0)
    frequency_ = frequency;
}

void CSliderCtrl::UpdateText() {
  SetText();
  ReadFrequency();
  HWND slider = GetCtrlWindow();
  CDspInfo* info = GetDspInfo();
  if (!slider || !info) return;
  SendMessageW(slider, TBM_SETRANGEMAX, TRUE, ValueToPosition(info->GetMaxValue()));
  SendMessageW(slider, TBM_SETRANGEMIN, TRUE, ValueToPosition(info->GetMinValue()));
  SendMessageW(slider, TBM_SETPAGESIZE, 0, frequency_);
  SendMessageW(slider, TBM_SETTICFREQ, static_cast<WPARAM>(frequency_), 0);
}

void CSliderCtrl::UpdateState() {
  HWND slider = GetCtrlWindow();
  if (slider && GetDspInfo()) SendMessageW(slider, TBM_SETPOS, TRUE, ValueToPosition(GetDspInfo()->GetNumber()));
  ShowByCurrentState();
}

LRESULT CSliderCtrl::OnHScroll(CMsgInfo* message) {
  if (!message) return 0;
  switch (LOWORD(static_cast<DWORD>(message->WParam()))) {
    case TB_PAGEUP: return OnPageUp(message);
    case TB_PAGEDOWN: return OnPageDown(message);
    case TB_THUMBPOSITION:
    case TB_THUMBTRACK:
    case TB_ENDTRACK: return OnTrack(message);
    default: return 0;
  }
}

LRESULT CSliderCtrl::OnPageUp(CMsgInfo* message) { return PageStep(message, true); }
LRESULT CSliderCtrl::OnPageDown(CMsgInfo* message) { return PageStep(message, false); }

LRESULT CSliderCtrl::PageStep(CMsgInfo* message, bool up) {
  CDspInfo* info = GetDspInfo();
  if (!info) return 0;
  const long long stepped = static_cast<long long>(info->GetNumber()) + (up ? -frequency_ : frequency_);
  const int value = static_cast<int>(up ? std::max<long long>(stepped, info->GetMinValue())
                                        : std::min<long long>(stepped, info->GetMaxValue()));
  info->SetNumber(value);
  HWND slider = GetCtrlWindow();
  if (slider && SendMessageW(slider, TBM_GETPOS, 0, 0) != ValueToPosition(value))
    SendMessageW(slider, TBM_SETPOS, TRUE, ValueToPosition(value));
  if (!info->StoreValue()) return 0;
  if (message) message->PostUpdate();
  return 1;
}

LRESULT CSliderCtrl::OnTrack(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  HWND slider = GetCtrlWindow();
  if (!info || !slider) return 0;
  const int position = static_cast<int>(SendMessageW(slider, TBM_GETPOS, 0, 0));
  const int value = std::clamp(PositionToValue(position), std::min(info->GetMinValue(), info->GetMaxValue()),
                               info->GetMaxValue());
  CCstMessageCreator creator(GetDataMgr(), StringResourceLibrary(GetDataMgr()), GetDlgWindow());
  if (!info->ChangeValue(&creator, value)) return 0;
  if (message) message->PostUpdate();
  return 1;
}

BOOL CSliderCtrl_AppZoomValue::ShowByCurrentState() {
  const int state = GetDisplayState();
  for (UINT id = kFirstZoomLabel; id <= kLastZoomLabel; ++id)
    if (HWND label = GetDlgItem(GetDlgWindow(), static_cast<int>(id))) ShowByState(state, label);
  return CSliderCtrl::ShowByCurrentState();
}

// ---- the time picker

bool CTimeCtrl::IsCtrlWindow(HWND window) const {
  return window && (window == GetCtrlWindow() || window == childWindow_);
}

void CTimeCtrl::UpdateText() {
  SetText();
  if (HWND picker = GetCtrlWindow()) SendMessageW(picker, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(kTimeFormat));
}

void CTimeCtrl::UpdateState() {
  HWND picker = GetCtrlWindow();
  CDspInfo* info = GetDspInfo();
  if (picker && info) {
    const int number = info->GetNumber();
    const int hour = (number >> 8) & 0xFF;
    const int minute = number & 0xFF;
    // Hour 24 or minute 60 is no time of day: the picker would refuse it, so it keeps its own. Bits
    // above the hour are no time either; showing the rest would let the next change overwrite it.
    if (number >= 0 && number <= 0xFFFF && hour <= 23 && minute <= 59) {
      SYSTEMTIME time{};
      // A picker without a time (DTS_SHOWNONE) lends no date: today's is used.
      if (SendMessageW(picker, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time)) != GDT_VALID)
        GetLocalTime(&time);
      time.wHour = static_cast<WORD>(hour);
      time.wMinute = static_cast<WORD>(minute);
      SendMessageW(picker, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    }
    HWND last = nullptr;
    EnumChildWindows(picker, KeepLastChild, reinterpret_cast<LPARAM>(&last));
    childWindow_ = last;
  }
  ShowByCurrentState();
}

LRESULT CTimeCtrl::OnDateTimeChange(CMsgInfo* message) {
  const auto* change = message ? reinterpret_cast<const NMDATETIMECHANGE*>(message->LParam()) : nullptr;
  CDspInfo* info = GetDspInfo();
  if (!change || !info || change->dwFlags != GDT_VALID) return 1;
  if (change->st.wHour > 23 || change->st.wMinute > 59) return 1;
  info->SetNumber((change->st.wHour & 0xFF) * 256 + (change->st.wMinute & 0xFF));
  info->StoreValue();
  return 1;
}

}  // namespace Qvpf
