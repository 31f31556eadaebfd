/*
 * Resets settings to the defaults named in the device description, for one page or a whole sheet,
 * and can capture and restore them. Both resets build a list of feature names, narrow it with
 * keyword filters and hand it to ResetFeatures, which treats the special-pages list, texts and
 * plain options differently. The page reset gathers its names by walking layouts and looks a
 * second time for features that still differ. The sheet-wide reset starts from the enumerated
 * features, sets them once and then applies the opening solutions. Tab lists are cached for the
 * whole process under a mutex.
 */
#include "ui/core/ctrlbase/ui_command.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "framework/constraints/cst_info.h"
#include "framework/description/dxd/device_description_plug_in.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/text_convert.h"
#include "framework/description/support/text_format.h"
#include "platform/user/message_box.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/ctrlbase/dsp_info.h"
#include "ui/core/data/special_pages_list_access.h"

namespace Qvpf {

namespace {

// The layout types that hold further children; CollectLayoutFeatures descends into these three.
constexpr int kLayoutTypeMenu = 24;
constexpr int kLayoutTypeTree = 27;
constexpr int kLayoutTypeNode = 28;
// The last action of the special-pages list after a reset: all elements deleted.
constexpr int kSpecialPagesDeletedAll = 6;

struct LayoutFeature {
  const char* layout;
  const char* feature;
};

// Features a page resets although none of its controls binds them.
constexpr LayoutFeature kLayoutFeatureTable[] = {
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation01"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation02"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation03"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation04"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation05"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation06"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation07"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation08"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation09"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation10"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation11"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation12"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation13"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation14"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation15"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation16"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation17"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation18"},
    {"DLG_D008_SeparatorsCovers", "SeparatorLocation19"}, {"DLG_D008_SeparatorsCovers", "SeparatorLocation20"},
    {"DLG_D026_EditWatermark", "wmLogfont"},          {"DLG_D026_EditWatermark", "wmColor"},
    {"TAB_T014_WatermarkForm", "wmName"},
};
// 20 separator rows, 2 for the watermark editor and 1 for the watermark form make 23. Adding or
// removing a row means changing this number too.
static_assert(std::size(kLayoutFeatureTable) == 23);

// Kept out of every reset while "IsEnableChangeHF" reads "True".
constexpr const char* kHeaderFooterFeatures[] = {
    "HFUserNameToPrint",  "HFUserIDToPrint",  "HFDocNameToPrint", "HFPageNumberToPrint", "HFDateToPrint",
    "HFTimeToPrint",      "HFUserNamePosition", "HFUserIDPosition", "HFDocNamePosition", "HFPageNumberPosition",
    "HFDatePosition",     "HFTimePosition",   "HFFont",           "HFFontSize",          "HFFontBold",
    "HFFontItalic",       "HFFontColor",
};
static_assert(std::size(kHeaderFooterFeatures) == 17);

// The bookkeeping features the sheet-wide reset puts back first, through the constraint road.
const FeatureList kBookkeepingFeatures = {"PaperTraySelectionMethod", "MetafileSpool", "DisplayOversizedPaper"};

// State the sheet-wide reset never touches.
constexpr const char* kNeverResetAll[] = {
    "DecimalComma",     "IsEnableChangeHF",  "IsIEProtectedProcess", "CapsPapersChanged",
    "CapsInputBinsChanged", "CapsExtentChanged", "CapsOtherChanged",  "CapsbilitiesNotDefault",
};

void Trace(const char16_t* line) { FormatTraceText(line); }

bool Contains(const FeatureList& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

void AppendAbsent(FeatureList& list, const std::string& name) {
  // Keeps the order of first appearance, so a feature bound by two controls is listed, and reset,
  // once.
  if (!Contains(list, name)) list.push_back(name);
}

bool ReadsTrue(IDataMgr_UI* dataMgr, const char* feature) {
  std::string value;
  // A failed read counts as not true, in which case DropHeaderFooter leaves the list alone.
  return dataMgr->GetValue(feature, value) == S_OK && value == "True";
}

// The tab lists of "DOCPROP" and "DEVPROP" of each description the process has served. Without a
// description (no model) the lists are read each time.
std::mutex g_tabListsLock;
// Callers must hold g_tabListsLock while they use the returned map.
std::map<std::uint64_t, FeatureList>& TabLists() {
  static std::map<std::uint64_t, FeatureList> lists;
  return lists;
}

FeatureList ReadTabs(IDataMgr_UI* dataMgr) {
  FeatureList tabs;
  FeatureList part;
  if (dataMgr->EnumTabs("DOCPROP", part)) tabs.splice(tabs.end(), part);
  // splice empties the list only when EnumTabs succeeded; clearing keeps names left by a failed
  // call from passing as "DEVPROP" tabs.
  part.clear();
  if (dataMgr->EnumTabs("DEVPROP", part)) tabs.splice(tabs.end(), part);
  return tabs;
}

FeatureList TabsOfDescription(IDataMgr_UI* dataMgr) {
  CDeviceModelMgr* manager = dataMgr->GetModelMgr();
  CDeviceDescription_PlugIn* description = manager ? manager->GetDescription() : nullptr;
  if (!description) return ReadTabs(dataMgr);
  // Held while the tabs are read too, so two threads do not both fill the same entry. The mutex is
  // not recursive: nothing called from ReadTabs may come back here. The result is a copy, which
  // the caller can use after the lock is released.
  std::lock_guard<std::mutex> guard(g_tabListsLock);
  auto found = TabLists().find(description->InstanceId());
  if (found != TabLists().end()) return found->second;
  FeatureList tabs = ReadTabs(dataMgr);
  TabLists().emplace(description->InstanceId(), tabs);
  return tabs;
}

}  // namespace

CUICommand::~CUICommand() = default;

// ---- the backup

int CUICmd_SettingsBackup::Execute() {
  Trace(u"UICommand:CUICmd_SettingsBackup::Execute entry.");
  // Takes ownership of the captured map and frees an earlier one, so a second Execute replaces the
  // first capture. Without a data manager nothing is held and Restore changes nothing.
  captured_.reset(dataMgr_ ? dataMgr_->CaptureCurrentOptions() : nullptr);
  return 1;
}

int CUICmd_SettingsBackup::Restore() {
  // The capture is kept after restoring, so Restore can run again until Discard drops it.
  if (dataMgr_ && captured_) dataMgr_->RestoreOptions(*captured_);
  return 1;
}

// ---- the reset primitives

bool CUICmd_DefaultBase::FirstKeyword(const std::string& feature, const char* keyword, std::string& value) {
  // No data manager, a failed lookup and an empty value list all give false, and value then stays
  // as the caller passed it. Of several values only the first counts.
  std::vector<std::string> values;
  if (!dataMgr_ || dataMgr_->GetFeatureKeyword(feature, keyword, values) != S_OK || values.empty()) return false;
  value = values.front();
  return true;
}

void CUICmd_DefaultBase::DropInvocationFeatures(FeatureList& list) {
  list.remove_if([this](const std::string& feature) { return IsInvocationFeature(feature); });
}

void CUICmd_DefaultBase::KeepStoredFeatures(FeatureList& list) {
  list.remove_if([this](const std::string& feature) { return !HasStoredData(feature); });
}

void CUICmd_DefaultBase::KeepPersistentFeatures(FeatureList& list) {
  list.remove_if([this](const std::string& feature) { return !IsPersistentFeature(feature); });
}

bool CUICmd_DefaultBase::IsPersistentFeature(const std::string& feature) {
  std::string value;
  if (FirstKeyword(feature, "*GPDKeywordMap:", value) || FirstKeyword(feature, "*PPDKeywordMap:", value)) return true;
  return FirstKeyword(feature, "*OEMDataType:", value) && value != "TEMPORARY";
}

// Differs from IsPersistentFeature in the one kind it excludes: without a keyword map, "TEMPORARY"
// counts as stored here but is not persistent. A feature with neither a keyword map nor
// "*OEMDataType:" is not stored, so both resets leave it out.
bool CUICmd_DefaultBase::HasStoredData(const std::string& feature) {
  std::string value;
  if (FirstKeyword(feature, "*GPDKeywordMap:", value) || FirstKeyword(feature, "*PPDKeywordMap:", value)) return true;
  return FirstKeyword(feature, "*OEMDataType:", value) && value != "NODATA";
}

bool CUICmd_DefaultBase::IsInvocationFeature(const std::string& feature) {
  std::string value;
  return FirstKeyword(feature, "*InvocationFeature:", value) && value == "True";
}

bool CUICmd_DefaultBase::IsDataType(const std::string& feature, const char* base) {
  std::string text;
  if (!FirstKeyword(feature, "*DataType:", text)) return false;
  // dataMgr_ needs no test of its own, because FirstKeyword has already failed for a null one.
  CDeviceModelMgr* manager = dataMgr_->GetModelMgr();
  CDeviceDescription_PlugIn* description = manager ? manager->GetDescription() : nullptr;
  std::vector<std::string> parts;
  if (!description || !description->SplitList(text.c_str(), parts)) return false;
  // A type without its count ("STR" alone) is no text of a known size.
  return parts.size() > 1 && parts.front() == base;
}

bool CUICmd_DefaultBase::IsStringFeature(const std::string& feature) { return IsDataType(feature, "STR"); }

bool CUICmd_DefaultBase::IsByteFeature(const std::string& feature) { return IsDataType(feature, "BYTE"); }

void CUICmd_DefaultBase::ResetFeatures(const FeatureList& list, bool silent) {
  if (!dataMgr_) return;
  for (const auto& feature : list) {
    if (feature == "SpecialPagesSummary") {
      // The sheet's list empties itself; an empty list has nothing to reset.
      ISPList* pages = GetSPList(0);
      if (!pages || !pages->DeleteAll(dataMgr_)) continue;
      pages->SetLastAction(&kSpecialPagesDeletedAll);
      DWORD size = 0;
      const BYTE* value = pages->Serialize(&size);
      // With nothing serialized, the stored value is left untouched.
      if (value && size > 0) dataMgr_->SetFeatureData(feature, value, size);
    } else if (IsStringFeature(feature)) {
      ResetText(feature);
    } else {
      ResetOption(feature, silent);
    }
  }
}

void CUICmd_DefaultBase::ResetText(const std::string& feature) {
  std::string value;
  // Unlike ResetOption, a text without a default is still written, as an empty string, and the
  // current value is not compared first.
  if (!FirstKeyword(feature, "DefaultOption", value)) value.clear();
  SetTextValue(dataMgr_, feature, qv::Utf8ToUtf16(value));
}

void CUICmd_DefaultBase::ResetOption(const std::string& feature, bool silent) {
  std::string defaultOption;
  // Without a default there is no value to go back to, so the option stays as it is.
  if (!FirstKeyword(feature, "DefaultOption", defaultOption)) return;
  std::string current;
  // A setting that cannot be read is left as it is.
  if (dataMgr_->GetValue(feature, current) != S_OK || current == defaultOption) return;
  if (silent) dataMgr_->ChangeOptionSilently(feature, defaultOption, dataMgr_->GetCstHandler());
  else dataMgr_->SetValue(feature, defaultOption);
}

void CUICmd_DefaultBase::DropHeaderFooter(FeatureList& list) {
  if (!dataMgr_ || !ReadsTrue(dataMgr_, "IsEnableChangeHF")) return;
  for (const char* feature : kHeaderFooterFeatures) list.remove(feature);
}

void CUICmd_DefaultBase::FilterByFeatureType(FeatureList& list) {
  const bool documentSheet = sheetKind_ == 1;
  list.remove_if([this, documentSheet](const std::string& feature) {
    std::string type;
    const bool printerProperty = FirstKeyword(feature, "*Featuretype:", type) && type == "PRINTER_PROPERTY";
    // A feature without "*Featuretype:" counts as no printer property: the document sheet (kind 1)
    // keeps it and any other kind drops it.
    return documentSheet ? printerProperty : !printerProperty;
  });
}

void CUICmd_DefaultBase::FilterExternal(FeatureList& list) {
  list.remove_if([this](const std::string& feature) {
    std::string type;
    // A feature without "*OEMDataType:" stays in the list.
    return FirstKeyword(feature, "*OEMDataType:", type) && type == "EXTERNAL";
  });
}

// ---- the page reset

int CUICmd_Default::Execute() {
  FeatureList features;
  CollectFeatures(features);
  // Say A differs from its default and B does not. Pass one resets only A, and if the solution for
  // A moves B, pass two finds B changed and resets it. The limit of two keeps defaults that push
  // each other away from looping forever. Without a data manager the feature list is empty and the
  // loop ends at once.
  for (int pass = 0; pass < 2; ++pass) {
    FeatureList changed;
    if (CollectChanged(features, changed) == 0) break;
    ResetFeatures(changed, true);
  }
  return 1;
}

std::size_t CUICmd_Default::CollectChanged(const FeatureList& features, FeatureList& changed) {
  for (const auto& feature : features) {
    std::string defaultOption;
    // A text feature without a default is skipped here, so the page reset does not empty it,
    // whereas the sheet-wide reset, which does not call this method, does.
    if (!FirstKeyword(feature, "DefaultOption", defaultOption)) continue;
    std::string current;
    if (dataMgr_->GetValue(feature, current) != S_OK) continue;
    if (current != defaultOption) changed.push_back(feature);
  }
  return changed.size();
}

void CUICmd_Default::CollectFeatures(FeatureList& list) {
  if (!dataMgr_) return;
  FeatureList layouts;
  CollectLayouts(layoutName_, layouts);
  for (const auto& layout : layouts) {
    // A layout the description lacks (the fixed extra layouts of some dialogs) has no features to
    // reset; the others are still reset.
    try {
      // Names are added as the walk goes, so those found before the exception stay in the list.
      // Exceptions of other types are not caught here.
      CollectLayoutFeatures(layout, list);
    } catch (const std::invalid_argument&) {
    }
  }
  FilterByFeatureType(list);
  KeepStoredFeatures(list);
  DropHeaderFooter(list);
}

void CUICmd_Default::CollectLayouts(const std::string& layout, FeatureList& layouts) {
  layouts.push_back(layout);
  std::string pdl;
  // For this kind only the layout itself is reset, without children and without the extra layout
  // below.
  if (dataMgr_->GetValue("PDLKind", pdl) == S_OK && pdl == "QNT") return;
  // Only a tab brings its child layouts along; a dialog that is not in the tab lists stands for
  // itself.
  if (Contains(TabsOfDescription(dataMgr_), layout)) {
    FeatureList children;
    if (dataMgr_->EnumChildren(layout, children, false)) layouts.splice(layouts.end(), children);
  }
  if (layout == "DLG_D036_AddInserts" || layout == "DLG_D037_AddExceptions")
    layouts.push_back("DLG_D039_SPAdvancedPaperSelection");
}

void CUICmd_Default::CollectLayoutFeatures(const std::string& layout, FeatureList& list) {
  FeatureList children;
  dataMgr_->EnumLayout(layout, children, true);
  for (const auto& child : children) {
    const int type = dataMgr_->GetLayoutTypeID(child);
    // The nested call fills the same list and checks the fixed table for the nested layout as
    // well. The child's own bound features are still read afterwards.
    if (type == kLayoutTypeMenu || type == kLayoutTypeTree || type == kLayoutTypeNode) CollectLayoutFeatures(child, list);
    std::vector<std::string> bound;
    dataMgr_->EnumLayoutFeatures(child, bound);
    for (const auto& feature : bound) AppendAbsent(list, feature);
  }
  for (const auto& row : kLayoutFeatureTable)
    if (layout == row.layout) AppendAbsent(list, row.feature);
}

void CUICmd_Default_FuncID1646::CollectFeatures(FeatureList& list) {
  CUICmd_Default::CollectFeatures(list);
  FilterExternal(list);
}

void CUICmd_Default_PrintPosition::CollectFeatures(FeatureList& list) {
  CUICmd_Default::CollectFeatures(list);
  // The name is a pseudo feature to IsUserSettingFeature as well. Removing a name that is not
  // listed does nothing.
  list.remove("PrintPositionBitmap");
}

// ---- the sheet-wide reset

int CUICmd_DefaultAll::Execute() {
  // These names can turn up again in the list collected below, but ResetOption passes over an
  // option that still holds its default.
  ResetFeatures(kBookkeepingFeatures, true);
  FeatureList features;
  CollectFeatures(features);
  ResetFeatures(features, false);
  // Has to come last: run any earlier, its settings could be overwritten by the reset.
  ApplyOpenSolutions();
  return 1;
}

void CUICmd_DefaultAll::CollectFeatures(FeatureList& list) {
  if (!dataMgr_) return;
  dataMgr_->EnumFeatures(list);
  DropInvocationFeatures(list);
  KeepStoredFeatures(list);
  FilterByFeatureType(list);
  FilterExternal(list);
  // "IsEnableChangeHF" is among these names, so the reset does not set the very flag that
  // DropHeaderFooter reads.
  for (const char* feature : kNeverResetAll) list.remove(feature);
  DropHeaderFooter(list);
}

void CUICmd_DefaultAll::ApplyOpenSolutions() {
  if (sheetKind_ != 1 || !dataMgr_) return;
  CFinalSolutionsInfo solutions;
  // If resolving fails, the defaults just set remain and no solution is applied.
  if (dataMgr_->ResolveAndCheckLocks("DocProp", "OPEN", solutions) != S_OK) return;
  for (const auto* entry : solutions.GetEntries()) dataMgr_->SetValue(entry->feature, entry->option);
}

bool IsUserSettingFeature(const std::string& feature) {
  static constexpr const char* kPseudoFeatures[] = {"DocProp", "PrintPositionBitmap", "PJLOutputBin",
                                                    "OpenAdvancedPaperSelection", "PageLayout_Poster"};
  // Names are compared exactly, including case, and an unknown name counts as a user setting:
  // "DocProp" gives false, "docprop" true.
  return std::none_of(std::begin(kPseudoFeatures), std::end(kPseudoFeatures),
                      [&](const char* pseudo) { return feature == pseudo; });
}

}  // namespace Qvpf
