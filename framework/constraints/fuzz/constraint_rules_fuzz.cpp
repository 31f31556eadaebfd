// libFuzzer target: any bytes as the rule blocks of a device description ("*ConstraintsArray:",
// "*ForcedConstraintsArray:", "*ConstraintMacro:", "*Macro:" with their members, switches, cases and
// returns), and the first line also as one target text. Loading, checking, resolving, display
// states and macro evaluation must end without a crash, a hang or unbounded recursion, however the
// rules nest or refer to themselves.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/constraints/cst_handler.h"
#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/dxd/dxd_image.h"
#include "framework/description/dxd/dxd_tree.h"
#include "framework/description/model/tests/scripted_model_mgr.h"
#include "platform/machine/machine.h"

namespace {

// A model with a few features, options, paper sizes and global keywords the rules may name,
// including a keyword whose value is a macro.
void Fill(Qvpf::test::CScriptedModelMgr& manager) {
  manager.current = {
      {"A", "On"},     {"B", "Off"},          {"PaperSize", "A4"},      {"OutputPaperSize", "SameAsPaperSize"},
      {"Copies", "3"}, {"JobName", "Report"}, {"Finisher", "Installed"}};
  manager.optionLists[{"A", 0}] = {"On", "Off"};
  manager.optionLists[{"B", 0}] = {"On", "Off", "Auto"};
  manager.optionLists[{"PaperSize", 0}] = {"A4", "A5", "Letter"};
  manager.optionLists[{"PaperSize", 28}] = {"User1"};
  manager.optionLists[{"InstallableOptionList", 0}] = {"Finisher"};
  manager.featureAttributes[{"A", "*FactoryDefault:"}] = "Off";
  manager.featureAttributes[{"PaperSize", "*FactoryDefault:"}] = "A4";
  manager.featureAttributes[{"PaperSize", "DefaultOption"}] = "A4";
  manager.optionAttributes[{"PaperSize", "A4", "PaperDimension"}] = "210";
  manager.deviceAttributes["*DimoutNotAllowPolicy:"] = "NOTALLOW";
  manager.deviceAttributes["*Region:"] = "EU";
  manager.deviceAttributes["*Loop:"] = "@Loop";
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto root = std::filesystem::temp_directory_path() / "qv_constraint_rules_fuzz";
  std::filesystem::create_directories(root);
  qv::Machine::Open(root);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CDxdTree tree;
  try {
    tree.LoadText(text, u"C:\\fuzz\\rules.dxd");
  } catch (const std::invalid_argument&) {
    return 0;
  }
  CDeviceDescription_PlugIn_bin description(Qvpf::PackDxdTree(tree.GetRoot()));
  Qvpf::test::CScriptedModelMgr manager;
  Fill(manager);
  manager.SetDescription(&description);

  std::unique_ptr<Qvpf::CCstHandler> handler(Qvpf::CreateCstHandler(&description, &manager));
  if (!handler) return 0;
  handler->RefreshFeaturesInfo();
  std::vector<std::string> features;
  for (const auto* arrays : {&handler->GetArrays(), &handler->GetForcedArrays()})
    for (const auto& array : *arrays)
      for (const auto& member : array->GetMembers())
        if (features.size() < 8) features.push_back(member->GetFeature());
  for (const std::string& feature : features) {
    handler->GetFeatureState(feature);
    Qvpf::CCstOptionsInfo options;
    handler->GetOptionsInfo(0, 0, feature, options);
    for (const char* option : {"On", "Off", "A4", "3"}) {
      Qvpf::CWhyCstInfo why;
      handler->CheckChangeWithSwitchMap(0, 0, feature, option, why);
      Qvpf::CFinalSolutionsInfo solutions;
      handler->ResolveAndCheckLocks(0, 0, feature, option, solutions);
    }
  }
  std::vector<std::string> macros;
  description.EnumValues(nullptr, macros, "*ConstraintMacro:", false);
  description.EnumValues(nullptr, macros, "*Macro:", false);
  for (std::size_t i = 0; i < macros.size() && i < 8; ++i) {
    std::vector<std::string> options;
    handler->EvaluateMacro("@" + macros[i], "A", options);
    std::string value = "@" + macros[i];
    manager.ResolveMacroOption(value);
  }

  // The first line as a target text over a feature the model knows.
  const std::string line = text.substr(0, text.find('\n'));
  CDXDAccess access(&description);
  std::unique_ptr<Qvpf::CTarget> target(Qvpf::CreateCstTarget("PaperSize", line, &access, handler->GetCstDMM()));
  if (target) {
    target->MatchesOption("A4");
    target->MatchesValue(u"Report");
    Qvpf::CstOptionSet set;
    target->ApplyToSet(set);
  }
  return 0;
}
