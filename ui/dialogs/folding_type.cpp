/*
 * Decides which fold option change the booklet limit applies to, works out when a title is dimmed,
 * and registers the two controls. A title's level comes from the option states of "FoldingType" as
 * the inner handler gives them at that call; nothing is stored here. Names outside the title table
 * go on to the base class.
 */
#include "ui/dialogs/folding_type.h"

#include <string_view>
#include <utility>

#include "framework/constraints/cst_info.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/data/data_mgr.h"

namespace Qvpf {

namespace {

struct FoldTitle {
  const char* title;
  const char* members[2];
};

constexpr FoldTitle kFoldTitles[] = {
    {"BiFoldSingleTitle", {"BiFoldSingleInside", "BiFoldSingleOutside"}},
    {"BiFoldMultipleTitle", {"BiFoldMutiple", "BiFoldAndStapleMultiple"}},
    {"CTriFoldSingleTitle", {"CTriFoldSingleInside", "CTriFoldSingleOutside"}},
    {"ZTriFoldSingleTitle", {"ZTriFoldSingleInside", "ZTriFoldSingleOutside"}},
};

// An option that the list does not hold counts as level 0, so it keeps its title undimmed.
int OptionLevel(const CCstOptionsInfo& info, const char* option) {
  for (const CstOptionState& state : info.GetEntries())
    if (state.option == option) return state.level;
  return 0;
}

}  // namespace

bool CCstHandler_FoldingType::IsCaught(const std::string& feature, const std::string& option) {
  std::string pdl;
  // The names are compared first, so other changes never query the data manager; a failed
  // "PDLKind" read means not caught.
  return feature == "FoldingType" && option == "BiFoldAndStapleMultiple" && dataMgr_ &&
         dataMgr_->GetValue("PDLKind", pdl) == S_OK && pdl == "PS" && IsDividedBookletOverMaximum(dataMgr_);
}

int CCstHandler_FoldingType::GetFeatureState(const std::string& feature) {
  for (const FoldTitle& title : kFoldTitles) {
    if (feature != title.title) continue;
    CCstOptionsInfo options;
    ICstHandler* inner = GetInner();
    if (!inner || !inner->GetOptionsInfo(0, 0, "FoldingType", options)) return 0;
    // Levels 8 and 8 give 8; 8 and 0 give 0.
    for (const char* member : title.members)
      if (OptionLevel(options, member) != kFoldTitleDimmed) return 0;
    return kFoldTitleDimmed;
  }
  return CCstHandler_BookletLimit::GetFeatureState(feature);
}

void RegisterFoldingClasses() {
  const std::pair<std::string_view, ControlMaker> makers[] = {
      {"CRadioButtons_FoldingType", &MakePlain<CRadioButtons_FoldingType, 3>},
      {"CStaticTextTitle_FoldingType", &MakeWithPageLayout<CStaticTextTitle_FoldingType, 3>},
  };
  for (const auto& [name, maker] : makers) RegisterControlMaker(name, maker);
}

}  // namespace Qvpf
