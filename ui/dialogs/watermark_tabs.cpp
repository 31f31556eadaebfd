/*
 * Both tabs prepare the watermark settings before the base activation, so the page comes up on
 * values that are already settled.
 */
#include "ui/dialogs/watermark_tabs.h"

#include "ui/core/pages/dsp_makers.h"
#include "ui/dialogs/watermark_controls.h"

namespace Qvpf {

LRESULT CTabLayoutWatermark::OnSetActive(CMsgInfo* message) {
  ReconcileCurrentWatermark(GetDataMgr(), GetWindow());
  // Follows the reconciliation so that the preview defaults are set against the choice it leaves.
  SetWatermarkPreviewDefaults(GetDataMgr());
  return CDspTab::OnSetActive(message);
}

LRESULT CTabWatermarkForm::OnSetActive(CMsgInfo* message) {
  ReconcileCurrentWatermark(GetDataMgr(), GetWindow());
  SetWatermarkPreviewDefaults(GetDataMgr());
  return CDspTab::OnSetActive(message);
}

void RegisterWatermarkTabs() {
  RegisterTabMaker("TAB_T006_LayoutWatermark", &MakeDisplay<CDspBase, CTabLayoutWatermark>);
  RegisterTabMaker("TAB_T014_WatermarkForm", &MakeDisplay<CDspBase, CTabWatermarkForm>);
}

}  // namespace Qvpf
