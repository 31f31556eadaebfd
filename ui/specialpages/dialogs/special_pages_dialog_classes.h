// The special pages' dialogs and controls in the core's maker tables, where they replace the core's
// least forms.
#pragma once

namespace Qvpf {

// Registers the dialog classes (RegisterDialogClasses) and the special-pages tab
// (RegisterSpecialPagesClasses) first, then this library's classes; later calls register the same
// makers again. Called wherever the special-pages tab is registered.
void RegisterSpecialPagesDialogClasses();

}  // namespace Qvpf
