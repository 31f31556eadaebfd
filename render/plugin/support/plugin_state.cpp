/*
 * Holds the plug-in's single PluginState, built on first use, and can reset it to its defaults.
 */
#include "render/plugin/support/plugin_state.h"

#include "platform/kernel/modules.h"

namespace qvrender {

PluginState& State() {
  static PluginState state;
  return state;
}

}  // namespace qvrender

void ResetRenderPluginForTest() {
  qvrender::PluginState& state = qvrender::State();
  // Must come before the assignment, which overwrites the handle.
  if (state.stringLibrary) FreeLibrary(state.stringLibrary);
  state = qvrender::PluginState{};
}
