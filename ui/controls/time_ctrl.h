// The two number controls of the pages, suffix string 3, each bound to a number feature (a value
// with its minimum and maximum).
//
// CSliderCtrl: a trackbar ("*Slider:") over the feature's range.
// - Its tick and page step is the feature's "*Frequency:" (a positive decimal number), read at each
//   caption update; 1 until one is read, and a missing, zero, negative or unreadable one keeps the
//   step it had.
// - A page step moves the value one step, clamped to the range, and writes it plainly (no rules);
//   the page's refresh (WM_APP+1) is posted only when that changed the model. The thumb (track,
//   position, end of track) changes the value through the rules with conflict messages, refreshing
//   when it changed; a position outside the range counts as the nearest end. Line steps, top and
//   bottom change nothing by themselves: the end of track that follows them does.
// CSliderCtrl_AppZoomValue: its scale labels (items 10533 to 10537) are shown with it.
//
// CTimeCtrl: a time picker ("*DateTime:") whose feature holds a time of day as hour x 256 + minute
// (13:05 is 3333). The picker shows " HH : mm"; a shown value keeps the picker's date and seconds.
// A stored time outside 0:00 to 23:59 leaves the picker as it is. A change by the user is written
// plainly and refreshes nothing; seconds and date are not stored, and a change to no time (GDT_NONE)
// writes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/win_types.h"
#include "platform/user/window_types.h"
#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CSliderCtrl : public CCtrlBase {
 public:
  CSliderCtrl(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}

  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
  // By the scroll code in the low word of wParam; 0 for the codes it ignores.
  LRESULT OnHScroll(CMsgInfo* message) override;
  // The caption, the frequency, then the range, page size and tick frequency.
  void UpdateText() override;
  // The thumb at the value, then ShowByCurrentState.
  void UpdateState() override;

  virtual LRESULT OnTrack(CMsgInfo* message);
  virtual int PositionToValue(int position) { return position; }
  virtual int ValueToPosition(int value) { return value; }
  virtual LRESULT OnPageDown(CMsgInfo* message);
  virtual LRESULT OnPageUp(CMsgInfo* message);
  virtual void ReadFrequency();
  virtual std::int32_t GetFrequency() const { return frequency_; }

 private:
  LRESULT PageStep(CMsgInfo* message, bool up);

  std::int32_t frequency_ = 1;
};

class CSliderCtrl_AppZoomValue : public CSliderCtrl {
 public:
  using CSliderCtrl::CSliderCtrl;

  BOOL ShowByCurrentState() override;
};

class CTimeCtrl : public CCtrlBase {
 public:
  CTimeCtrl(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}

  // The picker or its child control.
  bool IsCtrlWindow(HWND window) const override;
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
  // DTN_DATETIMECHANGE; 1.
  LRESULT OnDateTimeChange(CMsgInfo* message) override;
  // The caption, then the picker's format.
  void UpdateText() override;
  // The stored time into the picker, its child control found, then ShowByCurrentState.
  void UpdateState() override;

  HWND GetChildWindow() const { return childWindow_; }

 private:
  HWND childWindow_ = nullptr;
};

}  // namespace Qvpf
