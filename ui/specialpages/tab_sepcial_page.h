// CTabSepcialPage: the Special Pages tab. Each time it becomes active it refreshes the process's
// special-pages constraint manager on its data manager and loads the sheet's list (list 0) from the
// settings before the base refreshes its controls; each time the user leaves it, a fresh checker
// writes the special-pages flags from the list before the base validates and applies the page, so
// the description's rules on the other tabs see the special pages as they now are.
#pragma once

#include "ui/core/pages/dsp_base.h"

namespace Qvpf {

class CTabSepcialPage : public CDspTab {
 public:
  using CDspTab::CDspTab;
  LRESULT OnSetActive(CMsgInfo* message) override;
  LRESULT OnKillActive(CMsgInfo* message) override;
};

// Hands the lists (special_pages_list_info.h) to the core's reset commands
// (ui/core/data/special_pages_list_access.h) and this tab to the display factory
// (ui/core/pages/dsp_makers.h). Called by the plug-in's entry, qvhost and fixtures.
void RegisterSpecialPagesClasses();

}  // namespace Qvpf
