// The classes of ui/controls that the core's control factory makes: registered in its maker table
// (ui/core/ctrlbase/ctrl_makers.h) under their class names.
#pragma once

namespace Qvpf {

// Fills the maker table with the control families of this library and the named rows made of them;
// once per process, later calls do nothing. Called by the plug-in's entry and by test fixtures before
// any page makes its controls.
void RegisterControlClasses();

}  // namespace Qvpf
