// The two tabs that show the watermark choice. Each activation first reconciles the watermark of the
// settings with the stores (ReconcileCurrentWatermark), then sets the editor's preview defaults,
// then activates as any tab.
#pragma once

#include <string>

#include "ui/core/pages/dsp_base.h"

namespace Qvpf {

class CTabLayoutWatermark : public CDspTab {
 public:
  using CDspTab::CDspTab;
  LRESULT OnSetActive(CMsgInfo* message) override;
};

class CTabWatermarkForm : public CDspTab {
 public:
  using CDspTab::CDspTab;
  LRESULT OnSetActive(CMsgInfo* message) override;
};

// Fills the display maker table with the two tabs. Called by RegisterDialogClasses.
void RegisterWatermarkTabs();

}  // namespace Qvpf
