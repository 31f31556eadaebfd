// The classes of ui/dialogs that the core's factories make: the named controls of the tabs and
// dialogs, registered in the control maker table (ui/core/ctrlbase/ctrl_makers.h), and the tab and
// dialog classes, registered in the display maker table (ui/core/pages/dsp_makers.h).
#pragma once

namespace Qvpf {

// Registers the control families of ui/controls (RegisterControlClasses), then the classes of this
// library; once per process, later calls do nothing. Called by the plug-in's entry and by test
// fixtures before any page makes its controls.
void RegisterDialogClasses();

}  // namespace Qvpf
