// The edit-box family, suffix string 3: text boxes, single-byte text boxes, number boxes with the
// factor between the shown and the stored number, and spin boxes with the up-down control that is
// the layout item's "SubResource". Editing itself comes with the controls.
#pragma once

#include <string>

#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CEditBox : public CCtrlBase {
 public:
  CEditBox(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}
  // The caption and state as the page opens; the refreshes after changes keep them.
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
};

// Text limited to single-byte characters.
class CEditBoxSBCS : public CEditBox {
 public:
  using CEditBox::CEditBox;
};

// A number shown as the stored number divided by the scale factor (1 here).
class CEditBox_Value : public CEditBox {
 public:
  CEditBox_Value(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CEditBox(context, dataMgr, parent, std::move(layoutName)) {}

  int GetScaleFactor() const { return scaleFactor_; }

 protected:
  CEditBox_Value(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName, int scaleFactor)
      : CEditBox(context, dataMgr, parent, std::move(layoutName)), scaleFactor_(scaleFactor) {}

 private:
  int scaleFactor_ = 1;
};

// A number with digits after the separator: `decimalPlaces` shown, the stored integer `scaleFactor`
// times the shown number, and with `unitConversion` the value follows the "Units" setting.
class CEditBox_Decimal : public CEditBox_Value {
 public:
  CEditBox_Decimal(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                   int decimalPlaces, int scaleFactor, bool unitConversion)
      : CEditBox_Value(context, dataMgr, parent, std::move(layoutName), scaleFactor),
        decimalPlaces_(decimalPlaces),
        unitConversion_(unitConversion) {}

  int GetDecimalPlaces() const { return decimalPlaces_; }
  bool ConvertsUnits() const { return unitConversion_; }

 private:
  int decimalPlaces_;
  bool unitConversion_;
};

// The id of the layout item's "SubResource" (the buddy up-down control); 0 when it has none.
inline UINT SpinBuddyID(IDataMgr_UI* dataMgr, const std::string& layoutName) {
  return LayoutResourceID(dataMgr, layoutName, "SubResource");
}

class CSpinEditBox : public CEditBox_Value {
 public:
  CSpinEditBox(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CEditBox_Value(context, dataMgr, parent, layoutName), buddyId_(SpinBuddyID(dataMgr, layoutName)) {}

  UINT GetBuddyID() const { return buddyId_; }

 private:
  UINT buddyId_;
};

class CSpinEditBox_Decimal : public CEditBox_Decimal {
 public:
  CSpinEditBox_Decimal(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                       int decimalPlaces, int scaleFactor, bool unitConversion)
      : CEditBox_Decimal(context, dataMgr, parent, layoutName, decimalPlaces, scaleFactor, unitConversion),
        buddyId_(SpinBuddyID(dataMgr, layoutName)) {}

  UINT GetBuddyID() const { return buddyId_; }

 private:
  UINT buddyId_;
};

}  // namespace Qvpf
