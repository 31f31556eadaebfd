/*
 * Decides which node class, if any, stands for a layout record in the saved-settings tree.
 * CreateNode first turns away records that must not appear, then asks CreateSpecialNode, and falls
 * back to CreateGenericNode when that returns null. The new node is handed back uninitialised, and
 * the caller runs Initialize and drops the node if that fails. Decisions rest on the record, the
 * entry's values and the feature keywords reached through env_, which must be non-null and outlive
 * the nodes made with it.
 */
#include "ui/dialogs/favorite_node_creator.h"

#include <exception>
#include <string>
#include <vector>

#include "framework/description/support/os_helpers.h"
#include "ui/core/data/data_mgr.h"
#include "ui/docevents/jobdata/dorrik_loader.h"

namespace Qvpf {

namespace {

// Fits the classes whose constructor takes these four arguments; sub-item 0 stands for the setting
// itself and higher numbers for its parts.
template <class Node>
std::unique_ptr<CNodeItem_Favorite> Make(FavNodeEnv* env, const FavLayoutRecord& record,
                                         const CNodeItem_Favorite* parent, int subItem = 0) {
  return std::make_unique<Node>(env, record, parent, subItem);
}

bool IsMarginsEntryPaperSize(const std::string& feature) {
  // 12 characters, one digit and 10 more make 23, so "MarginsEntry3_PaperSize" matches while
  // "MarginsEntry7_PaperSize" and "MarginsEntry3_Left" do not.
  return feature.size() == 23 && feature.compare(0, 12, "MarginsEntry") == 0 && feature[12] >= '1' &&
         feature[12] <= '6' && feature.compare(13, 10, "_PaperSize") == 0;
}

}  // namespace

bool CFavNodeCreator::NoWatermarkChosen() {
  std::u16string name;
  bool usedDefault = true;
  // An entry without values or a failed read counts as no watermark, which hides the watermark
  // items.
  return !env_->values || !env_->values->GetCurrentValue("wmName", name, usedDefault) || name.empty();
}

std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateNode(const FavLayoutRecord& record,
                                                                const CNodeItem_Favorite* parent, int subItem) {
  // The saved-settings dialogs would show the tree inside itself.
  for (const char* dialog : {"DLG_D018_SaveSetting", "DLG_D019_LoadSetting", "DLG_D048_EditSetting",
                             "DLG_D058_SaveSetting"})
    if (record.target == dialog) return nullptr;
  if (record.item == "CMB_T003_SelectFavoriteName" || record.item == "TXT_T016_OutputBin") return nullptr;
  if ((record.target == "MN_SelectWatermark" || record.item == "ND_T014_OpenEditWatermark") && NoWatermarkChosen())
    return nullptr;
  if (record.item == "ND_T007_UseTallyglass_Favorite" && record.feature == "UseTallyglass" && !IsDorrikAvailable())
    return nullptr;
  if (record.item == "ND_T007_CheckBufferSize_Favorite" && record.feature == "CheckBufferSize" && IsOsVistaOrLater())
    return nullptr;
  // The special classes are asked first because the generic step turns a record with a target into
  // a plain branch and drops its feature.
  auto node = CreateSpecialNode(record, parent, subItem);
  return node ? std::move(node) : CreateGenericNode(record, parent);
}

std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateSpecialNode(const FavLayoutRecord& record,
                                                                       const CNodeItem_Favorite* parent, int subItem) {
  // The order of the tests matters where a record has both a feature and a target: a record for
  // "wmColor" that also opens a dialog becomes a colour node. Special pages are the case known by
  // target instead of by feature.
  const std::string& feature = record.feature;
  if (feature == "wmColor") return Make<CNodeItem_Favorite_Color>(env_, record, parent, subItem);
  if (feature == "wmLogfont") return Make<CNodeItem_Favorite_Font>(env_, record, parent, subItem);
  if (feature == "DelayedPrintTime") return Make<CNodeItem_Favorite_DelayedPrintTime>(env_, record, parent);
  if (feature == "SeparatorLocations") return Make<CNodeItem_Favorite_SeparatorLocations>(env_, record, parent);
  // Made a pick-one leaf whatever its "*InputType:" says, and even when the record has a target.
  if (feature == "OutputPaperSize") return Make<CNodeItem_Favorite_PickOne>(env_, record, parent);
  if (record.target == "TAB_T010_SpecialPages" || record.target == "DLG_D045_SpecialPages")
    return std::make_unique<CNodeItem_Favorite_SpecialPages>(env_, record, parent, subItem);
  if (feature == "MixPageSize") return Make<CNodeItem_Favorite_MixPageSize>(env_, record, parent);
  if (IsMarginsEntryPaperSize(feature)) return Make<CNodeItem_Favorite_MarginsEntry>(env_, record, parent);
  if (record.item == "ND_D071_Margins_PaperSize")
    return Make<CNodeItem_Favorite_MarginsEntryOtherSize>(env_, record, parent);
  if (feature == "ProfileInputImage" || feature == "ProfileMonitor")
    return Make<CNodeItem_Favorite_ProfileName>(env_, record, parent);
  if (feature == "ImageOrder") return Make<CNodeItem_Favorite_ImageOrder>(env_, record, parent);
  if (feature == "HFFont") return Make<CNodeItem_Favorite_HFFont>(env_, record, parent);
  return nullptr;
}

std::unique_ptr<CNodeItem_Favorite> CFavNodeCreator::CreateGenericNode(const FavLayoutRecord& record,
                                                                       const CNodeItem_Favorite* parent) {
  if (!record.target.empty()) {
    std::string named;
    try {
      if (env_->dataMgr) named = env_->dataMgr->GetLayoutAttrID("*FavoriteID:", record.target);
    } catch (const std::exception&) {
      named.clear();  // a target the layout does not define: its node finds no children
    }
    // A copy, since the caller's record is const. Its target stays and becomes the node's layout
    // name; an empty `named` makes the caption come from that same layout.
    FavLayoutRecord branch = record;
    branch.feature.clear();  // the branch stands for the target, not for the control that opens it
    return std::make_unique<CNodeItem_Favorite>(env_, std::move(branch), parent, 0, named);
  }
  if (record.feature.empty()) return Make<CNodeItem_Favorite>(env_, record, parent);
  std::vector<std::string> input;
  const bool typed = env_->dataMgr && env_->dataMgr->GetFeatureKeyword(record.feature, "*InputType:", input) == S_OK &&
                     !input.empty();
  if (typed && input.front() == "Integer") return Make<CNodeItem_Favorite_Number>(env_, record, parent);
  if (typed && input.front() == "PickOne") return Make<CNodeItem_Favorite_PickOne>(env_, record, parent);
  // The fallback for other input types, and also for a feature whose type cannot be read, so the
  // setting still shows its raw value.
  return Make<CNodeItem_Favorite_Text>(env_, record, parent);
}

}  // namespace Qvpf
