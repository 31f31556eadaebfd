// The static texts bound to a feature ("*StaticText:", "*StaticTextTitle:",
// "*StaticTextDescription:", "*StaticTextWithGroup:", "*StaticControl:").
//
// CStaticText: its caption item is the text itself, never made bold; a refresh whose state flags
// are non-zero writes the display text into it, then the display state shows or hides it. It
// keeps a fixed text given by its maker: the layout of the page that lists it (its target layout).
// CStaticTextDescription: the first "*Description:" value of the feature's current option (empty
// when missing), written only when it differs from the text last written.
// CStaticText_Units: the unit name of "Units" from the string library: "Millimeter" 13093,
// "Inches" 13094, "Point" 35235; empty for any other value or when "Units" cannot be read.
// CStaticControl: follows the display state only; its text is never changed and it has no context
// menu.
#pragma once

#include <string>

#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CStaticText : public CCtrlBase {
 public:
  CStaticText(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
              std::string targetLayout, int textId)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), textId), targetLayout_(std::move(targetLayout)) {}

  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
  // The display text when the state flags are non-zero, then the display state; 1.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  UINT GetTitleID() const override { return GetCtrlID(); }
  void SetBoldCaption() override {}

  HWND GetTextWindow() const { return GetCtrlWindow(); }
  const std::string& GetTargetLayout() const { return targetLayout_; }

 private:
  std::string targetLayout_;
};

class CStaticTextWithGroup : public CStaticText {
 public:
  using CStaticText::CStaticText;
};

class CStaticTextTitle : public CStaticText {
 public:
  using CStaticText::CStaticText;
};

// No suffix string.
class CStaticTextDescription : public CStaticText {
 public:
  CStaticTextDescription(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                         std::string targetLayout)
      : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}

  // The base flags, with kCtrlBindingChanged added when the description differs from the held one.
  UINT GetStateFlags() override;
  // The held description as it is.
  std::u16string GetDisplayText() override { return description_; }

 private:
  // Apart from the cached text, which the tooltip overwrites.
  std::u16string description_;
};

class CStaticText_Units : public CStaticText {
 public:
  using CStaticText::CStaticText;

  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
};

class CStaticControl : public CCtrlBase {
 public:
  CStaticControl(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), 3) {}

  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }
  // The state flags and the feature's display state, then the display state shown; 1.
  LRESULT UpdateFromDspInfo(CMsgInfo* message) override;
  LRESULT OnContextMenu(CMsgInfo*) override { return 0; }
};

}  // namespace Qvpf
