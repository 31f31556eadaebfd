// The static-text family: captions and descriptions bound to a feature. CStaticText keeps the layout
// of the page that lists it (its target layout); the variants differ by their suffix string.
// What a static text shows beyond the base's caption comes with the controls themselves.
#pragma once

#include <string>

#include "ui/core/ctrlbase/ctrl_base.h"

namespace Qvpf {

class CStaticText : public CCtrlBase {
 public:
  CStaticText(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
              std::string targetLayout, int textId)
      : CCtrlBase(context, dataMgr, parent, std::move(layoutName), textId), targetLayout_(std::move(targetLayout)) {}
  // The caption and state as the page opens; the refreshes after changes keep them.
  LRESULT OnPageActivate(CMsgInfo* message) override { return UpdateFromDspInfo(message); }

  const std::string& GetTargetLayout() const { return targetLayout_; }

 private:
  std::string targetLayout_;
};

class CStaticTextWithGroup : public CStaticText {
 public:
  CStaticTextWithGroup(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                       std::string targetLayout, int textId)
      : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), textId) {}
};

class CStaticTextTitle : public CStaticText {
 public:
  CStaticTextTitle(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                   std::string targetLayout, int textId)
      : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), textId) {}
};

// No suffix string.
class CStaticTextDescription : public CStaticText {
 public:
  CStaticTextDescription(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent, std::string layoutName,
                         std::string targetLayout)
      : CStaticText(context, dataMgr, parent, std::move(layoutName), std::move(targetLayout), 0) {}
};

}  // namespace Qvpf
