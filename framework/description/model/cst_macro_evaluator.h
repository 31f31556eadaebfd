// ICstMacroEvaluator: how the device model reaches the constraint engine's evaluation of a
// constraint macro ("@CM_" + a name) without owning the engine. The device model manager holds one
// (set by whoever owns the engine, not owned by the manager); its `QueryDeviceMacro` asks it, and
// the feature objects filter their option lists by what it answers.
#pragma once

#include <string>
#include <vector>

namespace Qvpf {

class ICstMacroEvaluator {
 public:
  virtual ~ICstMacroEvaluator() = default;
  // Evaluates the macro (with its leading '@') for `feature` (may be empty) into the option names
  // it gives, appended to `options`. False when the macro cannot be evaluated (the description has
  // no such macro); `options` is then left as it was.
  virtual bool EvaluateMacro(const std::string& macro, const std::string& feature,
                             std::vector<std::string>& options) = 0;
};

}  // namespace Qvpf
