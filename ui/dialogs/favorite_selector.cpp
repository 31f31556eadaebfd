/*
 * Lists the stored favorites in a combo box, loads the picked one into the data manager and shows
 * when the current settings have moved away from it. A pick runs from ApplySelection through
 * LoadFavorite to ApplyFavorite, which writes the values and resolves the constraints;
 * LoadFavorite then reports the outcome and may update the entry. A refresh runs DetectChange,
 * which leaves its result in "IsFavoriteChanged", where ItemText finds it while drawing.
 * Initialize must come first, since it makes the store that the list, the comparison and the
 * loading share. The free functions also serve callers outside the selector, such as the save
 * dialog.
 */
#include "ui/dialogs/favorite_selector.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

#include "framework/constraints/cst_message_numbered.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/support/core_driver_kind.h"
#include "framework/description/support/locale_text_helpers.h"
#include "platform/base/utf.h"
#include "platform/gdi/dc_attributes.h"
#include "platform/gdi/icons.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/codepage.h"
#include "platform/kernel/resources.h"
#include "platform/user/combo_box.h"
#include "platform/user/menu.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/core/ctrlbase/ctrl_makers.h"
#include "ui/core/ctrlbase/msg_info.h"
#include "ui/core/ctrlbase/tool_tip.h"
#include "ui/core/ctrlbase/ui_command.h"
#include "ui/core/data/data_mgr.h"
#include "ui/dialogs/paper_output_controls.h"
#include "ui/dialogs/ui_cmd_favorite.h"

namespace Qvpf {

namespace {

constexpr char kSelectedName[] = "FavoriteCurrentSelName";
constexpr char kChangedFlag[] = "IsFavoriteChanged";
constexpr char kDefaultList[] = "FavoriteDefaultList";

// This list has two uses: a difference in one of these features does not mark the favorite as
// changed, and loading leaves such a feature alone when the entry holds no value for it. Adding a
// name alters both.
constexpr std::string_view kIgnoredFeatures[] = {
    "FavoriteCurrentSelName",
    "OutputBin",
    "PJLOutputBin",
    "DocPropFileName",
    "SelectedOutputFormCRC",
    "SelectedFormName",
    "SelectedFormType",
    "ICMMethod",
    "PrinterPreference",
    "MixPageSize_RM",
    "ResConversionThreshold",
    "FontThreshold",
    "DefaultSource",
    "SelectedLocalFormWidth",
    "SelectedLocalFormLength",
    "Resolution",
    "TTOption",
    "ColorMode",
};
// The build stops when a name is added or dropped until this number is changed too.
static_assert(std::size(kIgnoredFeatures) == 18);

std::string ReadValue(IDataMgr_UI* dataMgr, const char* feature) {
  std::string value;
  // Only S_OK counts as success, so a value that cannot be read looks the same to callers as an
  // empty one.
  if (!dataMgr || dataMgr->GetValue(feature, value) != S_OK) value.clear();
  return value;
}

// The decimal id at the end of a resource reference ("20643", "ICO.20643", "name=20643").
bool ParseResourceId(const std::string& text, UINT& id) {
  const std::size_t cut = text.find_last_of(".=");
  const std::string digits = cut == std::string::npos ? text : text.substr(cut + 1);
  // At most five digits reach std::stoul, so it can neither throw nor overflow. "ICO." leaves no
  // digits and is refused here; "70000" passes this test but fails the 0xFFFF bound below. In that
  // case id has already been written, so callers must go by the return value.
  if (digits.empty() || digits.size() > 5 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  id = static_cast<UINT>(std::stoul(digits));
  return id != 0 && id <= 0xFFFF;
}

}  // namespace

std::u16string ReadWideSetting(IDataMgr_UI* dataMgr, const std::string& feature) {
  std::u16string value;
  if (!dataMgr || dataMgr->GetCurrentOptionW(feature, value) != S_OK) value.clear();
  return value;
}

std::u16string DefaultFavoriteName(IDataMgr_UI* dataMgr) {
  std::vector<std::string> defaults;
  std::u16string display;
  // The keyword yields an option, which is turned into its display name because the selected
  // setting and the list are compared by display name. A failure at any step gives an empty name.
  if (!dataMgr || dataMgr->GetFeatureKeyword(kDefaultList, "DefaultOption", defaults) != S_OK || defaults.empty() ||
      !dataMgr->GetOptionDisplayName(kDefaultList, defaults.front(), display))
    return {};
  return display;
}

bool IsIgnoredByFavoriteComparison(const std::string& feature) {
  return std::find(std::begin(kIgnoredFeatures), std::end(kIgnoredFeatures), feature) != std::end(kIgnoredFeatures);
}

bool SavePreviousSettings(IDataMgr_UI* dataMgr) {
  if (!dataMgr || ReadValue(dataMgr, "PDLKind") == "PS" || ReadValue(dataMgr, "IsIEProtectedProcess") == "True")
    return false;
  CUICmd_Favorite store(dataMgr);
  const std::u16string previous = store.GetPreviousName();
  // The snapshot entry is only refilled, never created: without an existing entry of that name
  // nothing is saved.
  if (previous.empty() || !store.Exists(previous)) return false;
  // Emptied first, so that a feature the store does not take this time keeps no value from the
  // earlier snapshot.
  store.ClearEntryValues(previous);
  WriteCurrentSettings(dataMgr, store, previous);
  return true;
}

// Returns the first differing feature in the store's order. An empty result means no difference
// was found, but also a missing data manager or an entry that could not be read, so it is no proof
// that the two are equal.
std::string FirstFeatureUnlikeEntry(IDataMgr_UI* dataMgr, CUICmd_Favorite& store, const std::u16string& name) {
  if (!dataMgr) return {};
  const bool pcl = ReadValue(dataMgr, "PDLKind") == "PCL";
  std::vector<std::string> compared;
  for (const std::string& feature : store.GetSavedFeatures())
    if (!IsIgnoredByFavoriteComparison(feature) && !(pcl && feature == "WarningDisplaying"))
      compared.push_back(feature);
  std::vector<FavoriteValue> stored;
  // The values come back in the order of the requested features, so the same index serves both
  // vectors below.
  if (!store.GetEntryValues(name, compared, stored)) return {};
  std::u16string defaultFont;
  bool fontRead = false;
  for (std::size_t i = 0; i < compared.size(); ++i) {
    const std::string& feature = compared[i];
    const std::u16string current = ReadWideSetting(dataMgr, feature);
    if (current == stored[i].value) continue;
    // An empty stored header and footer font stands for the default font. If the current font is
    // that default, the two count as equal; any other font is reported. The resource string is
    // read at most once, and only when this case arises.
    if (feature == "HFFont" && stored[i].value.empty()) {
      if (!fontRead && !dataMgr->GetResourceString(kDefaultHeaderFooterFontString, defaultFont)) defaultFont.clear();
      fontRead = true;
      if (!defaultFont.empty() && current == defaultFont) continue;
    }
    return feature;
  }
  return {};
}

void WriteCurrentSettings(IDataMgr_UI* dataMgr, CUICmd_Favorite& store, const std::u16string& name) {
  // A saved feature this model lacks has no value to keep; the store refuses it.
  for (const std::string& feature : store.GetSavedFeatures())
    store.SetEntryValue(name, feature, ReadWideSetting(dataMgr, feature));
}

// ---- the display info

bool CDspInfo_SelectFavoriteName::BindFeature(const std::string& feature) {
  const bool changed = CDspInfo::BindFeature(feature);
  // The store changes behind the model's back (the save and edit dialogs): compared every time.
  const bool rebuilt = RebuildOptions();
  return changed || rebuilt;
}

bool CDspInfo_SelectFavoriteName::RebuildOptions() {
  std::vector<std::u16string> names;
  if (store_) store_->EnumEntries(names);
  // Names are compared in order, so {A, B} against {B, A} counts as a change and rebuilds the
  // list. Without a store the names are empty, which clears a list that had entries.
  const bool same =
      names.size() == options_.size() &&
      std::equal(names.begin(), names.end(), options_.begin(),
                 [](const std::u16string& name, const DspOptionEntry& entry) { return name == entry.displayName; });
  if (same) return false;
  ClearOptions();
  // Inserted at the front from the last, so the list keeps the store's order.
  for (auto name = names.rbegin(); name != names.rend(); ++name) AddOption(qv::Utf16ToUtf8(*name), *name, 0);
  return true;
}

std::u16string CDspInfo_SelectFavoriteName::ChosenName() {
  // From the store itself: a refresh compares before it rebuilds the list.
  std::vector<std::u16string> names;
  if (store_) store_->EnumEntries(names);
  if (names.empty()) return {};
  std::u16string name = ReadWideSetting(dataMgr_, kSelectedName);
  if (name.empty()) name = DefaultFavoriteName(dataMgr_);
  // Falls back in steps: the selected name, the default when none is selected, then the first
  // entry. With {Standard, Draft} stored and "Gone" selected, the result is "Standard". It is
  // empty only when the store lists nothing, which FindChangedFeature relies on, and unlike
  // LoadValue it writes nothing to the model.
  return std::find(names.begin(), names.end(), name) != names.end() ? name : names.front();
}

bool CDspInfo_SelectFavoriteName::LoadValue() {
  std::u16string name = ReadWideSetting(dataMgr_, kSelectedName);
  if (name.empty()) {
    name = DefaultFavoriteName(dataMgr_);
    // The default is written back as the selected name, so that later readers of the setting, such
    // as the tip text, find the entry the box shows.
    if (dataMgr_ && !name.empty()) dataMgr_->SetCurrentOptionW(kSelectedName, name);
  }
  // The first entry of that name; the first entry when none has it.
  const unsigned index = IndexOfDisplayName(name);
  if (index == current_) return false;
  current_ = index;
  return true;
}

// ---- the selector

CComboBox_SelectFavoriteName::CComboBox_SelectFavoriteName(CSystemUIInfo* context, IDataMgr_UI* dataMgr, HWND parent,
                                                           std::string layoutName)
    : CComboBox(context, dataMgr, parent, std::move(layoutName)) {}

CComboBox_SelectFavoriteName::~CComboBox_SelectFavoriteName() = default;

bool CComboBox_SelectFavoriteName::Initialize(CToolTip* toolTip) {
  if (HasDspInfo()) return true;
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (dataMgr) store_ = std::make_unique<CUICmd_Favorite>(dataMgr);
  // The display info holds a plain pointer to the store, which is null without a data manager; its
  // methods test for that and then show an empty list.
  SetDspInfo(std::make_unique<CDspInfo_SelectFavoriteName>(dataMgr, nullptr, store_.get()));
  int lines = 0;
  if (GetCoilPunchShift(dataMgr, lines)) {
    MoveByDialogUnits(0, lines, GetCtrlWindow());
    // The title moves by the same distance as the box, so the two stay aligned.
    if (GetTitleWindow()) MoveByDialogUnits(0, lines, GetTitleWindow());
  }
  // On the PostScript core the saved settings are the save and load dialogs' own, which this store
  // neither lists nor loads: the selector would stand empty, so it is hidden as an unavailable one.
  if (!IsFeatureAvailable() || GetCoreDriverKindFlag() == kCoreDriverKindPScript) {
    ShowByState(7, nullptr);
    return false;
  }
  SetToolTip(toolTip);
  return true;
}

bool CComboBox_SelectFavoriteName::DetectChange() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  if (!dataMgr) return false;
  // Reset before the comparison, so the flag cannot keep an old "True" when nothing differs or
  // nothing can be compared.
  dataMgr->SetValue(kChangedFlag, "False");
  if (FindChangedFeature().empty()) return false;
  dataMgr->SetValue(kChangedFlag, "True");
  return true;
}

std::string CComboBox_SelectFavoriteName::FindChangedFeature() {
  auto* info = dynamic_cast<CDspInfo_SelectFavoriteName*>(GetDspInfo());
  if (!store_ || !info || info->ChosenName().empty()) return {};
  return FirstFeatureUnlikeEntry(GetDataMgr(), *store_, info->ChosenName());
}

LRESULT CComboBox_SelectFavoriteName::UpdateFromDspInfo(CMsgInfo* message) {
  // The comparison has to come before the repaint, because ItemText reads the flag while drawing.
  // The whole window is invalidated since the text can change while the selected entry stays the
  // same.
  DetectChange();
  if (HWND window = GetCtrlWindow()) RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_NOFRAME);
  CComboBox::UpdateFromDspInfo(message);
  return 1;
}

FavoriteLoadResult CComboBox_SelectFavoriteName::ApplyFavorite(const std::u16string& name) {
  FavoriteLoadResult result;
  IDataMgr_UI* dataMgr = GetDataMgr();
  // Returning here leaves loaded false, which tells LoadFavorite that no setting was touched and
  // no message is due.
  if (!dataMgr || !store_ || !store_->Exists(name)) return result;
  result.loaded = true;
  // The store keeps only what differs from the default, so every saved feature takes the entry's
  // value: one it does not hold goes back to its default.
  const std::vector<std::string> features = store_->GetSavedFeatures();
  std::vector<FavoriteValue> values;
  store_->GetEntryValues(name, features, values);
  for (std::size_t i = 0; i < values.size(); ++i) {
    const std::string& feature = features[i];
    const std::u16string& value = values[i].value;
    // What follows the device or the application keeps its value unless the entry names one.
    if (values[i].usedDefault && IsIgnoredByFavoriteComparison(feature)) continue;
    // The old value is kept for two reasons: an equal value needs no checks or writing, and a
    // write that took effect only in part can be undone.
    const std::u16string before = ReadWideSetting(dataMgr, feature);
    if (before == value) continue;
    // Registry values are outside input: one the customisation or the model refuses is not loaded,
    // nor one the model would keep only in part (a text cut to the feature's length names another
    // user or form).
    if (!IsOptionAllowedByCustomization(dataMgr, feature, qv::Utf16ToUtf8(value)) ||
        !SetSavedValue(dataMgr, feature, value)) {
      // A customisation refusal skips SetSavedValue, so the value usually still equals the old one
      // and needs no restoring. A refusal does not end the loop: the remaining features are still
      // loaded.
      if (ReadWideSetting(dataMgr, feature) != before) SetTextValue(dataMgr, feature, before);
      result.refused = true;
      result.refusedFeatures.push_back(feature);
    }
  }
  // Runs once the entry's values are in place, so that the constraints see the loaded combination
  // and not a half loaded one; the check for "DocProp" then works on the result.
  RecheckResolution();
  CFinalSolutionsInfo solutions;
  // A failure here still reports the favorite as loaded, with its refusals, but without solutions
  // or changes.
  if (dataMgr->ResolveAndCheckLocks("DocProp", "OPEN", solutions) != S_OK) return result;
  // A solution for a feature this model lacks is none of the user's settings: it is left out.
  CFinalSolutionsInfo known;
  for (const CstSettingRecord* solution : solutions.GetEntries()) {
    std::string current;
    // "DocProp" is let through without a value in the model, since it is the feature the check was
    // asked about.
    if (!solution || (solution->feature != "DocProp" && dataMgr->GetValue(solution->feature, current) != S_OK))
      continue;
    known.SetSolution(solution->feature, solution->option);
    result.solutions.push_back(*solution);
    dataMgr->SetValue(solution->feature, solution->option);
  }
  // Only the solutions kept above are compared, so a feature this model lacks cannot make the
  // entry look adjusted.
  store_->CompareSolutions(name, known, result.overridden, result.adjusted);
  CollectChanges(name, result);
  return result;
}

// Picks the solutions that differ from what the entry holds, leaving out "DocProp" and features
// the store does not save. If the entry holds "A4" and the rules chose "Letter", that record is
// listed; a solution equal to the stored value is not.
void CComboBox_SelectFavoriteName::CollectChanges(const std::u16string& name, FavoriteLoadResult& result) {
  const std::vector<std::string> saved = store_->GetSavedFeatures();
  std::vector<std::string> features;
  std::vector<const CstSettingRecord*> candidates;
  for (const CstSettingRecord& solution : result.solutions) {
    if (solution.feature == "DocProp" || std::find(saved.begin(), saved.end(), solution.feature) == saved.end())
      continue;
    features.push_back(solution.feature);
    // These pointers reach into result.solutions, which must not grow while they are in use; the
    // differences go into result.changes instead. Both vectors are filled together, so one index
    // fits features, candidates and stored values.
    candidates.push_back(&solution);
  }
  std::vector<FavoriteValue> stored;
  if (!store_->GetEntryValues(name, features, stored)) return;
  for (std::size_t i = 0; i < candidates.size(); ++i)
    if (stored[i].value != qv::Utf8ToUtf16(candidates[i]->option)) result.changes.push_back(*candidates[i]);
}

FavoriteLoadResult CComboBox_SelectFavoriteName::LoadFavorite(const std::u16string& name) {
  FavoriteLoadResult result = ApplyFavorite(name);
  if (!result.loaded) return result;
  IDataMgr_UI* dataMgr = GetDataMgr();
  const std::u16string library = StringResourceLibrary(dataMgr);
  // A refusal outranks an adjustment: its message is the only one shown, and the entry is not
  // offered for rewriting.
  if (result.refused) {
    CCstMessage_112(dataMgr, library, GetDlgWindow()).Show();
    return result;
  }
  if (!result.adjusted) return result;
  // What OK would write; when nothing differs from the entry, the user settings the rules set.
  std::vector<CstSettingRecord> listed = result.changes;
  if (listed.empty())
    std::copy_if(result.solutions.begin(), result.solutions.end(), std::back_inserter(listed),
                 [](const CstSettingRecord& s) { return IsUserSettingFeature(s.feature); });
  // The pointers are taken in a loop of their own once the list is complete, since a growing
  // vector would move the records they point to.
  std::vector<CstSettingRecord*> pointers;
  for (CstSettingRecord& record : listed) pointers.push_back(&record);
  // A predefined entry is only reported on. A user entry is rewritten when the message returns
  // true, and then from result.changes alone: if the fallback list was shown, there is nothing to
  // write.
  if (store_->IsPredefined(name)) {
    CCstMessage_60(dataMgr, library, GetDlgWindow(), kSelectedName, name).ShowWithList(pointers);
  } else if (CCstMessage_59(dataMgr, library, GetDlgWindow(), kSelectedName, name).ShowWithList(pointers)) {
    RewriteEntry(name, result);
  }
  return result;
}

void CComboBox_SelectFavoriteName::RewriteEntry(const std::u16string& name, const FavoriteLoadResult& result) {
  // Each overridden value is among the changes and is written over: nothing needs removing first.
  for (const CstSettingRecord& change : result.changes) {
    const std::u16string value = qv::Utf8ToUtf16(change.option);
    if (change.feature == "PaperSize") store_->SetPaperSizeValue(name, change.feature, value);
    store_->SetEntryValue(name, change.feature, value);
  }
}

LRESULT CComboBox_SelectFavoriteName::ApplySelection(CMsgInfo* message) {
  CDspInfo* info = GetDspInfo();
  IDataMgr_UI* dataMgr = GetDataMgr();
  const LRESULT position = GetCtrlWindow() ? SendMessageW(GetCtrlWindow(), CB_GETCURSEL, 0, 0) : CB_ERR;
  // The position counts visible entries only and is converted to an option index. With options 0,
  // 1 and 2 and option 1 hidden, position 1 means option 2.
  if (info && dataMgr && position >= 0 && static_cast<unsigned>(position) < info->CountVisible()) {
    const std::u16string name = info->GetOptionDisplayName(info->VisibleToIndex(static_cast<unsigned>(position)));
    LoadFavorite(name);
    // Set after loading, so the picked name stands whatever the load wrote. It is set even when
    // parts of the entry were refused.
    dataMgr->SetCurrentOptionW(kSelectedName, name);
  }
  if (message) message->PostUpdate();
  UpdateToolTip();
  return 1;
}

// ---- drawing

std::u16string CComboBox_SelectFavoriteName::ItemText(unsigned index, bool inEditField) {
  CDspInfo* info = GetDspInfo();
  if (!info || index >= info->GetCount()) return {};
  std::u16string text = FormatText(info->GetOptionDisplayName(index));
  // The prefix belongs to the edit field of the box alone; rows in the open list show the plain
  // name.
  if (!inEditField || ReadValue(GetDataMgr(), kChangedFlag) != "True") return text;
  std::u16string prefix;
  if (!GetDataMgr()->GetResourceString(kChangedFavoritePrefixString, prefix)) prefix.clear();
  text = prefix + text;
  // Without a readable limit the text stays whole: the box scrolls it.
  std::vector<std::string> limit;
  unsigned bytes = 0;
  if (GetDataMgr()->GetFeatureKeyword(kSelectedName, "*MaxLength:", limit) == S_OK && !limit.empty()) {
    const std::string& digits = limit.front();
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bytes);
    // The limit counts only if the whole string is a positive number: "32" cuts to 32 bytes, while
    // "32x", "0" or an empty string cuts nothing. The prefix is already in the text, so it takes
    // its share of the bytes.
    if (error == std::errc() && end == digits.data() + digits.size() && bytes > 0)
      TruncateToByteLength(text, GetACP(), bytes);
  }
  return text;
}

UINT FavoriteIconId(IDataMgr_UI* dataMgr, CUICmd_Favorite& store, const std::u16string& name, bool predefined) {
  if (!predefined) return kUserFavoriteIcon;
  std::string option;
  std::vector<std::string> values;
  UINT id = 0;
  // Goes from the name to its option, then to the option's "*Bitmap:" keyword, whose last value
  // holds the id. A break anywhere gives 0, which DrawFavoriteIcon takes as nothing to draw.
  if (!dataMgr || !store.GetPredefinedOption(name, option) ||
      dataMgr->GetOptionKeyword(kDefaultList, option, "*Bitmap:", values) != S_OK || values.empty() ||
      !ParseResourceId(values.back(), id))
    return 0;
  return id;
}

bool DrawFavoriteIcon(IDataMgr_UI* dataMgr, UINT id, HDC dc, int left, int top, bool smallSize) {
  std::u16string library;
  if (!dataMgr || id == 0 || FAILED(dataMgr->GetResourceDllName(u"Layout", library))) return false;
  HMODULE module = dataMgr->LoadResourceDll(library, kFavoriteIconGroup, RT_GROUP_ICON);
  if (!module) return false;
  const int width = GetSystemMetrics(smallSize ? SM_CXSMICON : SM_CXICON);
  const int height = GetSystemMetrics(smallSize ? SM_CYSMICON : SM_CYICON);
  auto icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(id), IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
  if (!icon) return false;
  DrawIconEx(dc, left, top, icon, width, height, 0, nullptr, DI_NORMAL);
  // The icon was loaded without LR_SHARED, so it belongs to this function; without this call each
  // repaint would leak one.
  DestroyIcon(icon);
  return true;
}

UINT CComboBox_SelectFavoriteName::ItemIconId(unsigned index) {
  CDspInfo* info = GetDspInfo();
  if (!info || !GetDataMgr() || !store_ || index >= info->GetCount()) return 0;
  const std::u16string& name = info->GetOptionDisplayName(index);
  return FavoriteIconId(GetDataMgr(), *store_, name, store_->IsPredefined(name));
}

void CComboBox_SelectFavoriteName::DrawItemIcons(DRAWITEMSTRUCT& item) {
  unsigned index = 0;
  if (!GetDataMgr() || !OptionIndexOfItem(item, index)) return;
  DrawFavoriteIcon(GetDataMgr(), ItemIconId(index), item.hDC, item.rcItem.left - 1, item.rcItem.top - 1);
}

void CComboBox_SelectFavoriteName::DrawItemText(DRAWITEMSTRUCT& item) {
  unsigned index = 0;
  if (!OptionIndexOfItem(item, index)) return;
  const std::u16string text = ItemText(index, (item.itemState & ODS_COMBOBOXEDIT) != 0);
  const int oldMode = SetBkMode(item.hDC, TRANSPARENT);
  RECT rect = item.rcItem;
  // SetTextLeft moves a copy, so the caller's rectangle stays as it was. With icons 32 pixels
  // wide, the text begins 34 pixels from the left edge of the item.
  DRAWITEMSTRUCT placed = item;
  SetTextLeft(placed);
  rect.left = placed.rcItem.left;
  DrawTextW(item.hDC, text.c_str(), static_cast<int>(text.size()), &rect, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  // The device context is the caller's, so its background mode is put back.
  SetBkMode(item.hDC, oldMode);
}

int CComboBox_SelectFavoriteName::GetItemHeight(HDC dc) {
  // The row fits the taller of font and icon: a 16 pixel font with a 32 pixel icon gives 32.
  return std::max(GetFontItemHeight(dc), GetSystemMetrics(SM_CYICON));
}

void CComboBox_SelectFavoriteName::SetTextLeft(DRAWITEMSTRUCT& item) {
  item.rcItem.left += GetSystemMetrics(SM_CXICON) + 2;
}

// ---- the tip and the resolution

void CComboBox_SelectFavoriteName::ReadTipText() {
  // Cleared first, so that leaving early gives an empty tip and not the comment of the entry
  // selected before.
  tipText_.clear();
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::u16string name;
  if (!dataMgr || dataMgr->GetCurrentOptionW(kSelectedName, name) != S_OK) return;
  if (store_) {
    if (!store_->GetComment(name, tipText_)) tipText_.clear();
    return;
  }
  // A selector the page never initialised (its store is made there) asks the store of its own.
  CUICmd_Favorite store(dataMgr);
  if (!store.GetComment(name, tipText_)) tipText_.clear();
}

void CComboBox_SelectFavoriteName::SetToolTip(CToolTip* toolTip) {
  // The base class gets no tool tip, because this class registers its own text, the comment of the
  // selected entry, and refreshes it after each pick.
  CComboBox::SetToolTip(nullptr);
  tip_ = toolTip;
  if (!tip_) return;
  ReadTipText();
  tip_->AddToolText(GetCtrlWindow(), tipText_);
}

void CComboBox_SelectFavoriteName::UpdateToolTip() {
  if (!tip_) return;
  ReadTipText();
  tip_->UpdateToolResource(GetCtrlWindow(), tipText_);
}

bool CComboBox_SelectFavoriteName::RecheckResolution() {
  IDataMgr_UI* dataMgr = GetDataMgr();
  std::string resolution;
  if (!dataMgr || dataMgr->GetValue("DriverResolution", resolution) != S_OK) return false;
  CFinalSolutionsInfo solutions;
  // The current resolution is checked against itself: its value is not the question, but the
  // settings that depend on it are brought into line by writing the solutions back. Without a
  // readable "DriverResolution" nothing is changed.
  if (dataMgr->ResolveAndCheckLocks("DriverResolution", resolution, solutions) != S_OK) return false;
  for (const CstSettingRecord* entry : solutions.GetEntries())
    if (entry) dataMgr->SetValue(entry->feature, entry->option);
  return true;
}

void RegisterFavoriteSelectorClasses() {
  RegisterControlMaker("CComboBox_SelectFavoriteName", &MakePlain<CComboBox_SelectFavoriteName>);
}

}  // namespace Qvpf
