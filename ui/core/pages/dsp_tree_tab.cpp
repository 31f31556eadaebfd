/*
 * Turns a layout's tree node into a common property sheet tree page and keeps its items in step
 * with the data manager's features. LoadCaptions finds the tree, loads the settings and builds the
 * items; Create then hands the sheet raw pointers into this object, so it has to run after
 * LoadCaptions, and the item list must not grow afterwards. While an item is made, its record,
 * type and parameters gather in pending_, and AddItem moves them into stores_, which owns what the
 * OPTITEM points to. The sheet reports back through TreeTabCallback to OnCallback, whose handlers
 * write a choice to the data manager and then call RefreshItems to read values and constraint
 * states back into the items.
 */
#include "ui/core/pages/dsp_tree_tab.h"

#include <algorithm>
#include <cstdlib>
#include <list>
#include <optional>
#include <set>
#include <stdexcept>
#include <unordered_set>

#include "framework/constraints/cst_handler.h"
#include "framework/description/model/customize_info.h"
#include "framework/description/model/device_job_helpers.h"
#include "framework/description/model/device_model_mgr.h"
#include "framework/description/support/locale_text_helpers.h"
#include "framework/description/support/os_helpers.h"
#include "framework/description/support/text_format.h"
#include "platform/base/utf.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_objects.h"
#include "platform/gdi/text_model.h"
#include "platform/kernel/resources.h"
#include "platform/user/dialog.h"
#include "platform/user/messages.h"
#include "platform/user/window.h"
#include "platform/user/window_paint.h"
#include "ui/core/data/data_mgr.h"
#include "ui/core/data/dialog_opener.h"
#include "ui/core/pages/dsp_dlg.h"
#include "ui/core/ctrlbase/html_help_async.h"
#include "ui/core/ctrlbase/menu_creator.h"
#include "ui/core/data/system_ui_info.h"
#include "ui/core/data/ui_support.h"

namespace Qvpf {

namespace {

// FindTree looks for the tree type, BuildItem takes nodes of the node type unless forced, and
// MakeItemRecord reads a sub-node as the extra control of its parent's item.
constexpr int kLayoutTypeTree = 27;
constexpr int kLayoutTypeNode = 28;
constexpr int kLayoutTypeSubNode = 29;
// Compared with the low byte of GetInputType; MakeOptType gives other input types no control.
constexpr int kInputTypeSpin = 2;
constexpr int kInputTypeCombo = 6;
constexpr int kInputTypePushButton = 8;
constexpr UINT kFocusedButtonSuffixId = 4;
constexpr const char* kDetailNode = "ND_T007_Detail";
constexpr const char* kTreeContextMenuLayout = "MN_AdvancedContextMenu";
constexpr const char16_t* kTreeViewClass = u"SysTreeView32";

// The match is exact and case-sensitive, so a value such as "on" is neither on nor off.
bool IsOn(const std::string& value) { return value == "On" || value == "True"; }
bool IsOff(const std::string& value) { return value == "Off" || value == "False"; }

// Sets or clears `flag` in `flags`; true when that changed them.
bool SetFlag(DWORD& flags, DWORD flag, bool on) {
  const DWORD before = flags;
  flags = on ? (flags | flag) : (flags & ~flag);
  return flags != before;
}

// Gives an empty text when the layout has no "Name" resource, so callers can show the result
// without a check.
std::u16string LayoutText(IDataMgr_UI* dataMgr, const std::string& layout) {
  std::u16string library;
  UINT id = 0;
  std::u16string text;
  if (dataMgr->GetResource(layout, "Name", library, id)) dataMgr->LoadStringFromDlls(library, id, text);
  return text;
}

// The first value of a keyword, as a number; 0 when absent or not a number.
LONG FirstNumber(IDataMgr_UI* dataMgr, const std::string& feature, const std::string& keyword) {
  std::vector<std::string> values;
  if (dataMgr->GetFeatureKeyword(feature, keyword, values) != S_OK || values.empty()) return 0;
  // strtol stops at the first character that is not part of the number: "12pt" gives 12 and "pt"
  // gives 0.
  return static_cast<LONG>(std::strtol(values.front().c_str(), nullptr, 10));
}

}  // namespace

// ---- the subclasses

LRESULT CButtonSubClass::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETTEXT:
      // While a caption is held it replaces the text of each WM_SETTEXT, whoever sent it, so the
      // sheet cannot write its own button text over it.
      if (!caption_.empty()) lParam = reinterpret_cast<LPARAM>(caption_.c_str());
      break;
    case WM_WINDOWPOSCHANGING: {
      auto* position = reinterpret_cast<WINDOWPOS*>(lParam);
      // The button is widened only at the moment it is shown, and only for a caption set here.
      if (!position || !(position->flags & SWP_SHOWWINDOW) || caption_.empty()) break;
      RECT current{};
      GetWindowRect(window, &current);
      RECT measured{};
      if (HDC dc = GetDC(window)) {
        HGDIOBJ previous =
            SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
        // DT_CALCRECT draws nothing and only fills the rectangle. The button's own font has to be
        // selected first, or the width would be that of the device context's default font.
        DrawTextW(dc, caption_.c_str(), static_cast<int>(caption_.size()), &measured, DT_CALCRECT);
        SelectObject(dc, previous);
        ReleaseDC(window, dc);
      }
      const LONG width = measured.right - measured.left;
      // The button grows but never shrinks: a caption 120 pixels wide turns an 80 pixel button
      // into 120, while one of 60 leaves it alone. If no device context was available the measured
      // width is 0 and nothing changes.
      if (width > current.right - current.left) {
        POINT origin{current.left, current.top};
        // GetWindowRect answers in screen coordinates, but a child's WINDOWPOS is relative to its
        // parent's client area.
        if (HWND parent = GetParent(window)) ScreenToClient(parent, &origin);
        position->x = origin.x;
        position->y = origin.y;
        position->cx = width;
        position->cy = current.bottom - current.top;
        // With SWP_NOSIZE still set the new cx and cy would be ignored.
        position->flags = (position->flags & ~SWP_NOSIZE) | SWP_FRAMECHANGED;
      }
      break;
    }
    case WM_DESTROY: caption_.clear(); break;
    default: break;
  }
  return CallPrevWndProc(window, message, wParam, lParam);
}

CTreeViewSubClass::~CTreeViewSubClass() = default;

// Takes over the menu and frees the one held before. A null menu or an empty path switches off the
// matching message in WindowProc.
void CTreeViewSubClass::SetMenu(std::unique_ptr<CMenu> menu, std::u16string helpPath) {
  menu_ = std::move(menu);
  helpPath_ = std::move(helpPath);
}

LRESULT CTreeViewSubClass::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CONTEXTMENU:
      if (menu_) {
        const auto packed = static_cast<DWORD>(lParam);
        // The casts through SHORT keep the sign, since points on a monitor left of or above the
        // primary one are negative: a low word of 0xFFF6 is -10, not 65526.
        menu_->TrackPopup(POINT{static_cast<SHORT>(LOWORD(packed)), static_cast<SHORT>(HIWORD(packed))});
      }
      return 0;
    case WM_HELP:
      if (!helpPath_.empty()) ShowHtmlHelpAsync(GetDesktopWindow(), helpPath_, 0, 0);
      return 1;
    case WM_RBUTTONUP: return 0;
    case WM_DESTROY: menu_.reset(); return 0;
    default: return CallPrevWndProc(window, message, wParam, lParam);
  }
}

namespace {

// Puts a subclass's window back when the object is still the window's.
void DetachIfAttached(CSubClassBase& subclass) {
  // The window may be gone already, or may have been subclassed by another object since. Only when
  // the window property still names this object is it right to put the previous procedure back.
  HWND window = subclass.GetWindow();
  if (window && IsWindow(window) && GetPropW(window, kSubClassProperty) == &subclass) subclass.Detach();
}

}  // namespace

// ---- the tab

CDspTreeTab::CDspTreeTab(CSystemUIInfo* context, IDataMgr_UI* dataMgr, std::string layoutName, bool mayModify)
    : CDspBase(context, dataMgr, std::move(layoutName), mayModify),
      cstHandler_(dataMgr ? dataMgr->GetCstHandler() : nullptr) {}

// The windows can outlive the tab, so their procedures are restored before the subclass members
// are destroyed; otherwise the next message would reach a dead object.
CDspTreeTab::~CDspTreeTab() {
  if (tabSubclass_) DetachIfAttached(*tabSubclass_);
  DetachIfAttached(treeViewSubclass_);
  DetachIfAttached(buttonSubclass_);
}

// Stores the finished item and moves what pending_ owns into stores_, at the same index as the
// item. The record, type and parameter array live on the heap and the move passes on only their
// ownership, so pointers already written into the item stay valid.
void CDspTreeTab::AddItem(const OPTITEM& item) {
  auto store = std::make_unique<ItemStore>(std::move(pending_));
  pending_ = ItemStore{};
  items_.push_back(item);
  stores_.push_back(std::move(store));
}

// A name without a feature becomes a group record that carries just the layout's text; otherwise
// the record also takes the feature's options. The returned pointer belongs to pending_ and stays
// good after AddItem, because the object itself does not move.
TreeItemRecord* CDspTreeTab::MakeItemRecord(const std::string& name) {
  auto record = std::make_unique<TreeItemRecord>();
  std::string feature;
  if (!dataMgr_->GetFeature(name, feature)) {
    record->displayName = LayoutText(dataMgr_, name);
  } else {
    record->feature = feature;
    std::u16string display;
    dataMgr_->GetFeatureDisplayName(feature, display);
    record->displayName = SelectTextVariant(name, StripAccelerator(display));
    dataMgr_->EnumOptions(feature, record->options, 0);
    std::list<std::string> children;
    dataMgr_->EnumLayout(name, children, false);
    // Only the first child is examined: a sub-node there supplies the feature behind the item's
    // check box or extra button.
    if (!children.empty() && dataMgr_->GetLayoutTypeID(children.front()) == kLayoutTypeSubNode) {
      std::string sub;
      if (dataMgr_->GetFeature(children.front(), sub)) {
        record->subFeature = sub;
        dataMgr_->GetFeatureDisplayName(sub, record->subDisplayName);
      }
    }
  }
  pending_.record = std::move(record);
  return pending_.record.get();
}

// Makes the part common to group and feature nodes. The caller has to check the level first, since
// the cast to BYTE would turn 256 into 0.
OPTITEM CDspTreeTab::MakeNodeItem(const std::string& name, int level) {
  OPTITEM item{};
  item.cbSize = OPTITEM_TAG;
  item.Level = static_cast<BYTE>(level);
  item.Flags = OPTIF_CALLBACK;
  TreeItemRecord* record = MakeItemRecord(name);
  item.UserData = reinterpret_cast<ULONG_PTR>(record);
  // The item borrows the record's string, so displayName must not be changed while the sheet holds
  // the item. The cast is there because the structure's field is not const.
  item.pName = const_cast<LPWSTR>(record->displayName.c_str());
  return item;
}

// Takes the parameter array as it is at this moment, so pending_.params has to be set before the
// call, with at least count entries.
OPTTYPE* CDspTreeTab::PendingType(BYTE type, WORD count) {
  pending_.type = std::make_unique<OPTTYPE>();
  pending_.type->cbSize = OPTTYPE_TAG;
  pending_.type->Type = type;
  pending_.type->Count = count;
  pending_.type->pOptParam = pending_.params.get();
  return pending_.type.get();
}

// Only the low byte selects the control, so an input type of 0x0106 still gives a combo. A null
// result leaves the item without a control, and RefreshSelection and OnSelChanged then pass it
// over.
OPTTYPE* CDspTreeTab::MakeOptType(const std::string& feature) {
  switch (dataMgr_->GetInputType(feature) & 0xFF) {
    case kInputTypeSpin: return MakeSpinType(feature);
    case kInputTypeCombo: return MakeComboType(feature);
    case kInputTypePushButton: return MakePushButtonType(feature);
    default: return nullptr;
  }
}

OPTTYPE* CDspTreeTab::MakeSpinType(const std::string& feature) {
  pending_.params = std::make_unique<OPTPARAM[]>(2);
  for (int i = 0; i < 2; ++i) pending_.params[i].cbSize = OPTPARAM_TAG;
  // For an up-down control the sheet reads the range from the second parameter: the low bound in
  // IconID and the high bound in lParam. A missing keyword counts as 0.
  pending_.params[1].IconID = static_cast<ULONG_PTR>(FirstNumber(dataMgr_, feature, "*MinValue:"));
  pending_.params[1].lParam = FirstNumber(dataMgr_, feature, "*MaxValue:");
  return PendingType(TVOT_UDARROW, 2);
}

OPTTYPE* CDspTreeTab::MakeComboType(const std::string& feature) {
  // The record of the item being made lists the feature's options already; the combo is built
  // from that same list, which RefreshSelection later indexes.
  std::vector<std::string> enumerated;
  // The record's list is used when it is for the same feature, so that parameter n and options[n]
  // are the same option; UpdateComboParams and OnSelChanged rely on that.
  const bool recorded = pending_.record && pending_.record->feature == feature;
  if (!recorded) dataMgr_->EnumOptions(feature, enumerated, 0);
  const std::vector<std::string>& options = recorded ? pending_.record->options : enumerated;
  // The count is passed as a WORD, so 65536 options would wrap round to 0. Such a list, like an
  // empty one, gets no combo.
  if (options.empty() || options.size() > 0xFFFF) return nullptr;
  pending_.texts.clear();
  for (const auto& option : options) {
    std::u16string display;
    // An option without a display name is shown by its own keyword rather than as a blank line.
    if (!dataMgr_->GetOptionDisplayName(feature, option, display) || display.empty()) display = qv::Utf8ToUtf16(option);
    pending_.texts.push_back(std::move(display));
  }
  pending_.params = std::make_unique<OPTPARAM[]>(options.size());
  for (std::size_t i = 0; i < options.size(); ++i) {
    pending_.params[i].cbSize = OPTPARAM_TAG;
    // The pointers are taken only now that all the texts are in place, because adding another
    // could move the earlier strings.
    pending_.params[i].pData = pending_.texts[i].data();
  }
  return PendingType(TVOT_COMBOBOX, static_cast<WORD>(options.size()));
}

// The button style says that pData holds a function, so a press comes back through TreeTabCallback
// and ends in OnPushButton.
OPTTYPE* CDspTreeTab::MakePushButtonType(const std::string&) {
  pending_.params = std::make_unique<OPTPARAM[]>(1);
  pending_.params[0].cbSize = OPTPARAM_TAG;
  pending_.params[0].Style = PUSHBUTTON_TYPE_CALLBACK;
  pending_.params[0].pData = reinterpret_cast<LPWSTR>(&TreeTabCallback);
  return PendingType(TVOT_PUSHBUTTON, 1);
}

// The titles point into the record, which therefore has to be the one kept in pending_ and not a
// temporary copy.
EXTCHKBOX* CDspTreeTab::MakeExtCheckBox(const TreeItemRecord& record) {
  pending_.checkBox = std::make_unique<EXTCHKBOX>();
  pending_.checkBox->cbSize = EXTCHKBOX_TAG;
  pending_.checkBox->pTitle = const_cast<LPWSTR>(record.subDisplayName.c_str());
  pending_.checkBox->pCheckedName = const_cast<LPWSTR>(record.subDisplayName.c_str());
  // The separator field takes a string resource identifier in place of a text pointer.
  pending_.checkBox->pSeparator = MAKEINTRESOURCEW(kExtSeparatorTextId);
  return pending_.checkBox.get();
}

EXTPUSH* CDspTreeTab::MakeExtPush(const TreeItemRecord& record) {
  pending_.push = std::make_unique<EXTPUSH>();
  pending_.push->cbSize = EXTPUSH_TAG;
  pending_.push->pTitle = const_cast<LPWSTR>(record.subDisplayName.c_str());
  return pending_.push.get();
}

// A null option asks for the action of the feature itself, otherwise for that of the one option.
// The values "OpenDialog" and "Foo" give that verb with the target "Foo"; a lone verb gives an
// empty target. When false is returned, verb and target are left as they were.
bool CDspTreeTab::ReadAction(const std::string& feature, const std::string* option, std::string& verb,
                             std::string& target) {
  std::vector<std::string> values;
  const HRESULT hr = option ? dataMgr_->GetOptionKeyword(feature, *option, "*Action:", values)
                            : dataMgr_->GetFeatureKeyword(feature, "*Action:", values);
  if (hr != S_OK || values.empty()) return false;
  verb = values[0];
  target = values.size() > 1 ? values[1] : std::string();
  return true;
}

// The order matters: FindTree sets treeName_, which the captions and BuildItems need, and the
// settings are loaded before BuildItems because it ends by reading the current values into the
// items.
void CDspTreeTab::LoadCaptions() {
  FindTree();
  tabName_ = LayoutText(dataMgr_, layoutName_);
  callerName_.clear();
  itemTreeName_ = treeName_.empty() ? std::u16string() : LayoutText(dataMgr_, treeName_);
  dataMgr_->LoadSettings(dataMgr_->GetPrinterHandle(), 0, false, true);
  BuildItems();
}

// Looks at the layout's direct children and takes the first tree among them. Without one,
// treeName_ keeps its value and false is returned.
bool CDspTreeTab::FindTree() {
  std::list<std::string> items;
  dataMgr_->EnumLayout(layoutName_, items, false);
  for (const auto& item : items) {
    if (dataMgr_->GetLayoutTypeID(item) == kLayoutTypeTree) {
      treeName_ = item;
      return true;
    }
  }
  return false;
}

void CDspTreeTab::BuildItems() {
  if (!treeName_.empty()) {
    // The model's features stay the same while the items are built: listed once for every node.
    std::vector<std::string> features;
    dataMgr_->EnumFeatures(features);
    modelFeatures_.emplace(features.begin(), features.end());
    // Drops the cached list even when a layout name throws during the build, so that a later
    // IsModelFeature asks the data manager again instead of using an old list.
    struct ForgetOnExit {
      std::optional<std::unordered_set<std::string>>& features;
      ~ForgetOnExit() { features.reset(); }
    } forget{modelFeatures_};
    std::list<std::string> nodes;
    dataMgr_->EnumLayout(treeName_, nodes, true);
    for (const auto& node : nodes) BuildItem(node, false);
  }
  RefreshItems();
}

// Uses the set BuildItems has prepared, if there is one; outside a build it lists the features
// anew on each call.
bool CDspTreeTab::IsModelFeature(const std::string& feature) {
  if (modelFeatures_) return modelFeatures_->count(feature) != 0;
  std::vector<std::string> features;
  dataMgr_->EnumFeatures(features);
  return std::find(features.begin(), features.end(), feature) != features.end();
}

// Adds the item for one layout node and then, recursively, those of its children. With force the
// node's type is not checked. False means the name was not taken as a node; true can also mean
// that it was recognised but dropped.
bool CDspTreeTab::BuildItem(const std::string& name, bool force) {
  if (!force && dataMgr_->GetLayoutTypeID(name) != kLayoutTypeNode) return false;
  // Layout level 2 is the tree's level 0, so a layout level of 4 gives 2, while 1 gives -1 and is
  // refused below.
  const int level = dataMgr_->GetLayoutLevel(name) - 2;
  // A node above the tree's first level or deeper than a Level byte holds is no item of the tree.
  if (level < 0 || level > kMaxTreeLevel || buildDepth_ > kMaxTreeLevel) return false;
  pending_ = ItemStore{};
  OPTITEM item = MakeNodeItem(name, level);
  TreeItemRecord* record = RecordOf(item);
  bool forceChildren = force;
  if (!record->feature.empty()) {
    // A node whose feature the model lacks is left out together with everything below it, as its
    // children are not visited.
    if (!IsModelFeature(record->feature)) {
      pending_ = ItemStore{};
      return true;
    }
    item.pOptType = MakeOptType(record->feature);
    if (!record->subFeature.empty()) {
      std::string verb, target;
      if (!ReadAction(record->subFeature, nullptr, verb, target)) {
        item.pExtChkBox = MakeExtCheckBox(*record);
      } else {
        CDeviceModelMgr* manager = dataMgr_->GetModelMgr();
        if (manager && CCustomizeInfo(manager).IsNotChangeFeature(record->feature)) {
          // The item gets no extra button here. Forcing the children makes the sub-node, which the
          // type check would otherwise refuse, appear as an item of its own, and the force carries
          // on down that branch.
          forceChildren = true;
        } else {
          // The check box and the extra button share one pointer in OPTITEM; this flag tells the
          // sheet which of the two it holds.
          item.Flags = OPTIF_EXT_IS_EXTPUSH | OPTIF_CALLBACK;
          item.pExtPush = MakeExtPush(*record);
        }
      }
    }
  } else {
    item.Sel = kGroupNodeSel;
  }
  // The sheet shapes the tree from the order of the items and their levels, so a parent has to be
  // added before its children.
  AddItem(item);
  std::list<std::string> children;
  dataMgr_->EnumLayout(name, children, true);
  // The depth is counted apart from the level, which comes from the layout itself: a node that is
  // reached again through its own children still ends the recursion.
  ++buildDepth_;
  for (const auto& child : children) BuildItem(child, forceChildren);
  --buildDepth_;
  return true;
}

// Walks everything reachable from the layout with a stack of its own and appends the features
// found. The same feature can be appended more than once, so callers should treat the result as a
// set.
void CDspTreeTab::CollectPlacedFeatures(const std::string& layout, std::vector<std::string>& features) {
  // Layouts may name each other (a dialog opening another); each is walked once.
  std::set<std::string> seen;
  std::vector<std::string> pending{layout};
  while (!pending.empty()) {
    const std::string current = std::move(pending.back());
    pending.pop_back();
    if (!seen.insert(current).second) continue;
    std::list<std::string> children;
    dataMgr_->EnumLayout(current, children, false);
    // Pushed in reverse so that the first child is popped, and thus walked, first.
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
    for (const auto& child : children) {
      std::string feature;
      if (!seen.count(child) && dataMgr_->GetFeature(child, feature)) features.push_back(feature);
    }
  }
}

// Replaces the list with the model's features that no top level of this sheet reaches, limited to
// those whose type matches the sheet kind, in sorted order. Without a context the document sheet
// is assumed.
void CDspTreeTab::CollectUnplacedFeatures(std::vector<std::string>& features) {
  const int sheetKind = context_ ? context_->SheetKind() : kDocumentSheet;
  const std::string sheet = sheetKind == kDocumentSheet ? "DOCPROP" : "DEVPROP";
  std::vector<std::string> placed;
  std::list<std::string> tops;
  dataMgr_->EnumTopLevels(sheet, tops);
  for (const auto& top : tops) {
    try {
      CollectPlacedFeatures(top, placed);
    } catch (const std::invalid_argument&) {
      // A top-level name the layout index does not hold places nothing.
    }
  }
  const std::unordered_set<std::string> placedSet(placed.begin(), placed.end());
  std::vector<std::string> all;
  dataMgr_->EnumFeatures(all);
  features.clear();
  for (const auto& feature : all) {
    if (placedSet.count(feature)) continue;
    if (dataMgr_->GetFeatureType(feature) != sheetKind) continue;
    features.push_back(feature);
  }
  std::sort(features.begin(), features.end());
}

// Appends one item per feature, without looking at the layout for them. BuildItem subtracts 2 from
// a layout level and this subtracts 1, so with the detail node at layout level 2, itself on tree
// level 0, the new items are on level 1.
void CDspTreeTab::AddDetailItems(const std::vector<std::string>& features) {
  const int level = dataMgr_->GetLayoutLevel(kDetailNode) - 1;
  if (level < 0 || level > kMaxTreeLevel) return;
  for (const auto& feature : features) {
    pending_ = ItemStore{};
    pending_.record = std::make_unique<TreeItemRecord>();
    TreeItemRecord* record = pending_.record.get();
    record->feature = feature;
    dataMgr_->GetFeatureDisplayName(feature, record->displayName);
    dataMgr_->EnumOptions(feature, record->options, 0);
    OPTITEM item{};
    item.cbSize = OPTITEM_TAG;
    item.Level = static_cast<BYTE>(level);
    item.Flags = OPTIF_CALLBACK;
    // The record has to be in pending_ and its options listed before this call, since
    // MakeComboType builds from them.
    item.pOptType = MakeOptType(feature);
    item.UserData = reinterpret_cast<ULONG_PTR>(record);
    item.pName = const_cast<LPWSTR>(record->displayName.c_str());
    AddItem(item);
  }
}

// Copies the model's current value into the item and tells whether the selection moved. A spin
// control takes the number itself, a combo the position in its list: with the options A, B, C and
// the value B, Sel becomes 1. A value not in the list gives -1.
bool CDspTreeTab::RefreshSelection(OPTITEM& item) {
  const TreeItemRecord* record = RecordOf(item);
  if (!item.pOptType || !record || record->feature.empty()) return false;
  LONG sel = item.Sel;
  if (item.pOptType->Type == TVOT_UDARROW) {
    LONG value = 0;
    if (dataMgr_->GetCurrentOptionValue(record->feature, &value) != S_OK) return false;
    sel = value;
  } else if (item.pOptType->Type == TVOT_COMBOBOX) {
    std::string value;
    if (dataMgr_->GetValue(record->feature, value) != S_OK) return false;
    // The item's own list is what its OPTPARAMs were built from; the model's live list may have
    // grown since (forms added), and its index would then point past the combo.
    const auto at = std::find(record->options.begin(), record->options.end(), value);
    sel = at == record->options.end() ? -1 : static_cast<LONG>(at - record->options.begin());
  } else {
    return false;
  }
  // An equal selection leaves the changed flag alone, so the sheet is not told to redraw the item
  // for nothing.
  if (sel == item.Sel) return false;
  item.Sel = sel;
  item.Flags |= OPTIF_CHANGED;
  return true;
}

// Brings all items up to date with the model and tells whether the sheet should redraw. The
// constraint information is refreshed first, as the item states below are read from it. A tab with
// a filled combo reports a change each time, because UpdateComboParams does.
bool CDspTreeTab::RefreshItems() {
  if (cstHandler_) cstHandler_->RefreshFeaturesInfo();
  else dataMgr_->RefreshFeaturesInfo();
  // One reading of the warning switch serves every combo of this refresh.
  refreshWarnings_ = IsWarningDisplayingShow(dataMgr_->GetModelMgr());
  // Emptied on every way out, exceptions included, so that the next refresh reads the switch
  // again.
  struct ClearOnExit {
    std::optional<bool>& value;
    ~ClearOnExit() { value.reset(); }
  } clear{refreshWarnings_};
  bool changed = false;
  for (auto& item : items_) {
    // The |= form is needed because it still makes the call when changed is already true, which ||
    // would not.
    changed |= UpdateItemState(item);
    changed |= RefreshSelection(item);
    const TreeItemRecord* record = RecordOf(item);
    if ((item.pExtChkBox || item.pExtPush) && record && !record->subFeature.empty()) {
      std::string value;
      dataMgr_->GetValue(record->subFeature, value);
      const bool checked = (item.Flags & OPTIF_ECB_CHECKED) != 0;
      if (IsOn(value) != checked) {
        SetFlag(item.Flags, OPTIF_ECB_CHECKED, !checked);
        item.Flags |= OPTIF_CHANGED;
        changed = true;
      }
      changed |= UpdateExtState(item);
    }
  }
  return changed;
}

// Carries the feature's constraint state into the item's flags: dimmed, hidden, or both cleared at
// state 0. Any other state leaves these two flags alone. Group nodes have no feature and are
// skipped.
bool CDspTreeTab::UpdateItemState(OPTITEM& item) {
  const TreeItemRecord* record = RecordOf(item);
  if (!record || record->feature.empty()) return false;
  const int state = FeatureState(record->feature);
  // A change is judged on the flags the item ends with: a read-only sheet disables the item again
  // after state 0 cleared it, which is no change.
  const DWORD before = item.Flags & (OPTIF_DISABLED | OPTIF_HIDE);
  if (state == kCstLevelDimout) SetFlag(item.Flags, OPTIF_DISABLED, true);
  else if (state == kCstLevelHide) SetFlag(item.Flags, OPTIF_HIDE, true);
  else if (state == 0) SetFlag(item.Flags, OPTIF_DISABLED | OPTIF_HIDE, false);
  if (context_ && !context_->Permission() && item.pOptType)
    item.Flags |= ReadOnlyFlags(record->feature, state, item.pOptType->Type);
  bool changed = (item.Flags & (OPTIF_DISABLED | OPTIF_HIDE)) != before;
  if (item.pOptType && item.pOptType->Type == TVOT_COMBOBOX) changed |= UpdateComboParams(item);
  if (changed) item.Flags |= OPTIF_CHANGED;
  return changed;
}

// Has to ask the same source that RefreshItems refreshed: the constraint handler when there is
// one, otherwise the data manager.
int CDspTreeTab::FeatureState(const std::string& feature) {
  return cstHandler_ ? cstHandler_->GetFeatureState(feature) : dataMgr_->GetFeatureState(feature);
}

// Gives the flags to add on a sheet without permission. Controls are disabled, but the Help button
// and buttons that open a dialog stay usable, so that settings can still be looked at.
DWORD CDspTreeTab::ReadOnlyFlags(const std::string& feature, int state, BYTE type) {
  if (state >= 7) return 0;
  if (feature.empty() || type != TVOT_PUSHBUTTON) return OPTIF_DISABLED;
  if (feature == "Help") return 0;
  std::string verb, target;
  if (ReadAction(feature, nullptr, verb, target) && verb == "OpenDialog") return 0;
  return OPTIF_DISABLED;
}

// Does for the extra control what UpdateItemState does for the item. It reports a change whenever
// the state is one of the three, even if the flags were already right.
bool CDspTreeTab::UpdateExtState(OPTITEM& item) {
  const TreeItemRecord* record = RecordOf(item);
  if (!record || record->subFeature.empty()) return false;
  const int state = FeatureState(record->subFeature);
  if (state == kCstLevelDimout) item.Flags |= OPTIF_EXT_DISABLED;
  else if (state == kCstLevelHide) item.Flags |= OPTIF_EXT_HIDE;
  else if (state == 0) item.Flags &= ~(OPTIF_EXT_DISABLED | OPTIF_EXT_HIDE);
  else return false;
  item.Flags |= OPTIF_CHANGED;
  return true;
}

// Sets the icon and flags of each combo entry from the constraint level of the option at the same
// position, and reports a change whenever the combo has entries.
bool CDspTreeTab::UpdateComboParams(OPTITEM& item) {
  const TreeItemRecord* record = RecordOf(item);
  if (!record || !item.pOptType || !item.pOptType->pOptParam) return false;
  CCstOptionsInfo states;
  dataMgr_->GetOptionsInfo(record->feature, states);
  // The cached switch exists only during RefreshItems; any other caller gets a fresh reading.
  const bool warnings = refreshWarnings_ ? *refreshWarnings_ : IsWarningDisplayingShow(dataMgr_->GetModelMgr());
  const WORD count = item.pOptType->Count;
  for (WORD n = 0; n < count; ++n) {
    OPTPARAM& param = item.pOptType->pOptParam[n];
    param.IconID = kOptionIconId;
    bool applied = false;
    if (n < record->options.size()) {
      // The loop does not stop at a match, so a later entry for the same option writes over the
      // flags set by an earlier one.
      for (const auto& entry : states.GetEntries()) {
        if (entry.option != record->options[n]) continue;
        switch (entry.level) {
          case 2:
          case 3:
            // This leaves only the switch: with warnings turned off, applied stays false and the
            // option ends up with its state bits cleared, like an unrestricted one.
            if (!warnings) break;
            [[fallthrough]];
          case 4:
            // Cleared before SetWarningIcon, which only adds its own bit and would otherwise keep
            // an old hidden or disabled state.
            param.Flags = 0;
            SetWarningIcon(param);
            applied = true;
            break;
          case kCstLevelNotAllow:
            param.Flags = 0;
            param.IconID = kNotAllowedIconId;
            applied = true;
            break;
          case kCstLevelDimout:
            param.Flags = OPTPF_DISABLED;
            applied = true;
            break;
          case kCstLevelHide:
            param.Flags = OPTPF_HIDE;
            applied = true;
            break;
          default: break;
        }
      }
    }
    // The low four bits are the state this refresh decides (hidden, disabled, icon kind); the
    // others belong to the parameter.
    if (!applied) param.Flags &= 0xF0;
  }
  return count > 0;
}

void CDspTreeTab::SetWarningIcon(OPTPARAM& param) {
  const UINT group = IsOsVistaOrLater() ? kWarningIconVista : kWarningIconLegacy;
  std::u16string library;
  HMODULE module = nullptr;
  if (SUCCEEDED(dataMgr_->GetResourceDllName(u"Layout", library)))
    module = dataMgr_->LoadResourceDll(library, group, MAKEINTRESOURCEW(14));
  // A shared icon is owned by the system and must not be destroyed here, so loading it again at
  // each refresh piles up no handles.
  HANDLE icon = module ? LoadImageW(module, MAKEINTRESOURCEW(group), IMAGE_ICON, 0, 0, LR_SHARED) : nullptr;
  // Makes the sheet read IconID as an icon handle; without the flag it would be taken for a
  // resource identifier.
  param.Flags |= OPTPF_ICONID_AS_HICON;
  param.IconID = reinterpret_cast<ULONG_PTR>(icon);
}

// Fills the sheet description and adds it to the context's property sheet. The description points
// to tabName_, itemTreeName_, page_ and the items, all members, so the tab has to stay alive and
// unmoved as long as the page exists. Without a context the handle is 0.
LONG_PTR CDspTreeTab::Create() {
  page_ = DLGPAGE{};
  page_.cbSize = DLGPAGE_TAG;
  page_.pTabName = const_cast<LPWSTR>(tabName_.c_str());
  page_.DlgTemplateID = DP_STD_TREEVIEWPAGE;
  sheet_ = COMPROPSHEETUI{};
  sheet_.cbSize = COMPROPSHEETUI_TAG;
  sheet_.Flags = CPSUIF_UPDATE_PERMISSION | CPSUIF_ABOUT_CALLBACK;
  sheet_.hInstCaller = GetUiPluginModule();
  sheet_.pCallerName = const_cast<LPWSTR>(callerName_.c_str());
  // TreeTabCallback gets the tab back from this value.
  sheet_.UserData = reinterpret_cast<ULONG_PTR>(this);
  sheet_.pfnCallBack = &TreeTabCallback;
  sheet_.pOptItem = items_.empty() ? nullptr : items_.data();
  // The count field is a WORD: of 70000 items the first 65535 would be shown, instead of the 4464
  // that a plain cast would leave.
  sheet_.cOptItem = static_cast<WORD>(std::min<std::size_t>(items_.size(), 0xFFFF));
  sheet_.pDlgPage = &page_;
  sheet_.cDlgPage = 1;
  sheet_.IconID = kTreeTabIconId;
  sheet_.pOptItemName = const_cast<LPWSTR>(itemTreeName_.c_str());
  sheet_.CallerVersion = 0x100;
  sheet_.OptItemVersion = 0x100;
  pageHandle_ = context_ ? context_->AddComPropSheetUI(reinterpret_cast<LPARAM>(&sheet_), 0) : 0;
  return pageHandle_;
}

// Accepts an item only if it lies inside items_. Other items may carry a UserData that is no
// TreeItemRecord, so the handlers go through here before they use the record.
OPTITEM* CDspTreeTab::ItemOf(CPSUICBPARAM* param) {
  if (!param || !param->pCurItem || items_.empty()) return nullptr;
  if (param->pCurItem < items_.data() || param->pCurItem >= items_.data() + items_.size()) return nullptr;
  return param->pCurItem;
}

LONG CDspTreeTab::OnCallback(CPSUICBPARAM* param) {
  switch (param->Reason) {
    case CPSUICB_REASON_SEL_CHANGED: return OnSelChanged(param);
    case CPSUICB_REASON_PUSHBUTTON: return OnPushButton(param);
    case CPSUICB_REASON_ECB_CHANGED: return OnEcbChanged(param);
    case CPSUICB_REASON_EXTPUSH: return OnExtPush(param);
    case CPSUICB_REASON_APPLYNOW: return OnApplyNow(param);
    case CPSUICB_REASON_OPTITEM_SETFOCUS: return OnItemSetFocus(param);
    case CPSUICB_REASON_SETACTIVE: {
      // Without a page there is no tree view to look for (a null parent would search the desktop).
      HWND tree = param->hDlg ? FindWindowExW(param->hDlg, nullptr, kTreeViewClass, nullptr) : nullptr;
      PrepareSettings(true, tree);
      const LONG answer = OnPageSetActive(param);
      // The page window is the common sheet's, which never reports its end to the plug-in: a host
      // that asks for pictures gets this page as it is shown.
      if (param->hDlg) qv::user::WriteWantedWindowPng(param->hDlg, layoutName_);
      return answer;
    }
    default: return CPSUICB_ACTION_NONE;
  }
}

// Turns the new selection into a value, a number's text for a spin control (7 becomes "7") or the
// option at that index for a combo, and offers it to the model. An index outside the list gives no
// value, and no change is tried.
LONG CDspTreeTab::OnSelChanged(CPSUICBPARAM* param) {
  OPTITEM* item = ItemOf(param);
  TreeItemRecord* record = item ? RecordOf(*item) : nullptr;
  if (!record || record->feature.empty() || !item->pOptType) return CPSUICB_ACTION_NONE;
  std::string value;
  if (item->pOptType->Type == TVOT_UDARROW) {
    value = std::to_string(item->Sel);
  } else if (item->Sel >= 0 && static_cast<std::size_t>(item->Sel) < record->options.size()) {
    value = record->options[static_cast<std::size_t>(item->Sel)];
  }
  LONG result = CPSUICB_ACTION_NONE;
  if (!value.empty() && dataMgr_->ChangeOption(record->feature, value, cstHandler_, param->hDlg)) {
    std::string verb, target;
    // The option's action runs only after the model has accepted it, and before the refresh, so
    // that whatever the dialog changes is shown as well.
    if (ReadAction(record->feature, &value, verb, target) && verb == "OpenDialog") OpenDialog(target, param->hDlg);
    AfterChange(*record, value, param);
    RefreshItems();
    result = CPSUICB_ACTION_OPTIF_CHANGED;
  }
  // Also runs when the change was refused: if the user picked index 2 and the model stays at 0,
  // Sel goes back to 0 and the sheet is told to redraw.
  if (RefreshSelection(*item)) result = CPSUICB_ACTION_OPTIF_CHANGED;
  return result;
}

// The sheet has already switched the check flag, so the flag is the user's new choice. It is
// translated into the sub-feature's own on or off option; if several options match, the last one
// wins.
LONG CDspTreeTab::OnEcbChanged(CPSUICBPARAM* param) {
  OPTITEM* item = ItemOf(param);
  TreeItemRecord* record = item ? RecordOf(*item) : nullptr;
  if (!record || record->subFeature.empty()) return CPSUICB_ACTION_NONE;
  const bool checked = (item->Flags & OPTIF_ECB_CHECKED) != 0;
  std::vector<std::string> options;
  dataMgr_->EnumOptions(record->subFeature, options, 0);
  std::string chosen;
  for (const auto& option : options)
    if (checked ? IsOn(option) : IsOff(option)) chosen = option;
  if (chosen.empty() || dataMgr_->SetValue(record->subFeature, chosen) != S_OK) return CPSUICB_ACTION_NONE;
  RefreshItems();
  return CPSUICB_ACTION_OPTIF_CHANGED;
}

// Opens the sub-feature's dialog. When that is confirmed, PSM_CHANGED tells the property sheet
// that the page has unsaved changes, which enables its Apply button.
LONG CDspTreeTab::OnExtPush(CPSUICBPARAM* param) {
  OPTITEM* item = ItemOf(param);
  TreeItemRecord* record = item ? RecordOf(*item) : nullptr;
  if (!record || record->subFeature.empty()) return CPSUICB_ACTION_NONE;
  std::string verb, target;
  if (ReadAction(record->subFeature, nullptr, verb, target) && verb == "OpenDialog" &&
      OpenDialog(target, param->hDlg) == IDOK)
    SendMessageW(GetParent(param->hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(param->hDlg), 0);
  return CPSUICB_ACTION_NONE;
}

void CDspTreeTab::OpenHelp() {
  const std::string topic = dataMgr_->GetLayoutAttrID("*HelpTopic:", layoutName_);
  if (topic.empty() || !context_) return;
  std::u16string file;
  context_->GetHelpFile(file);
  // HTML Help addresses a topic as file::topic, so "a.chm" and "/b.htm" become "a.chm::/b.htm".
  ShowHtmlHelpAsync(GetDesktopWindow(), file + u"::" + qv::Utf8ToUtf16(topic), 0, 0);
}

LONG CDspTreeTab::OnPushButton(CPSUICBPARAM* param) {
  OPTITEM* item = ItemOf(param);
  TreeItemRecord* record = item ? RecordOf(*item) : nullptr;
  if (!record) return CPSUICB_ACTION_NONE;
  // Help and Defaults are recognised by feature name before any action keyword is read, so an
  // action on them would have no effect here.
  if (record->feature == "Help") {
    OpenHelp();
    return CPSUICB_ACTION_NONE;
  }
  if (record->feature == "Defaults") return ResetToDefaults() ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
  std::string verb, target;
  if (ReadAction(record->feature, nullptr, verb, target) && verb == "OpenDialog" &&
      OpenDialog(target, param->hDlg) == IDOK) {
    SendMessageW(GetParent(param->hDlg), PSM_CHANGED, reinterpret_cast<WPARAM>(param->hDlg), 0);
    // The dialog may have changed features that this tree shows, so the items are read again once
    // it is confirmed.
    return RefreshItems() ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
  }
  return CPSUICB_ACTION_NONE;
}

// Sets each feature in the tree, and the sub-feature of items with an extra control, to its first
// default option; those without one keep their value. The items are refreshed once at the end, so
// they show the result after all defaults are set.
bool CDspTreeTab::ResetToDefaults() {
  for (const auto& item : items_) {
    const TreeItemRecord* record = RecordOf(item);
    if (!record || record->feature.empty()) continue;
    std::vector<std::string> defaults;
    if (dataMgr_->GetFeatureKeyword(record->feature, "DefaultOption", defaults) == S_OK && !defaults.empty())
      dataMgr_->SetValue(record->feature, defaults.front());
    if ((item.pExtChkBox || item.pExtPush) && !record->subFeature.empty()) {
      defaults.clear();
      if (dataMgr_->GetFeatureKeyword(record->subFeature, "DefaultOption", defaults) == S_OK && !defaults.empty())
        dataMgr_->SetValue(record->subFeature, defaults.front());
    }
  }
  return RefreshItems();
}

// When a push button item gets the focus, the button subclass is given the item's name plus a
// suffix from the resources. CButtonSubClass then uses that caption in place of the text the sheet
// sets.
LONG CDspTreeTab::OnItemSetFocus(CPSUICBPARAM* param) {
  OPTITEM* item = ItemOf(param);
  TreeItemRecord* record = item ? RecordOf(*item) : nullptr;
  if (!record || !item->pOptType || item->pOptType->Type != TVOT_PUSHBUTTON) return CPSUICB_ACTION_NONE;
  if (record->feature == "OpenVersions" || record->feature == "Defaults") return CPSUICB_ACTION_NONE;
  std::u16string suffix;
  if (dataMgr_->GetResourceString(kFocusedButtonSuffixId, suffix)) buttonSubclass_.SetCaption(record->displayName + suffix);
  return CPSUICB_ACTION_NONE;
}

LONG CDspTreeTab::OnApplyNow(CPSUICBPARAM*) {
  if (!context_ || !context_->Permission()) return CPSUICB_ACTION_NONE;
  // A result of -1 means that the settings were not taken; the answer then keeps the sheet open
  // instead of letting it close.
  if (context_->SetResult(pageHandle_) == -1) return CPSUICB_ACTION_NO_APPLY_EXIT;
  RefreshItems();
  return CPSUICB_ACTION_ITEMS_APPLIED;
}

// Runs each time the page is shown. The tab subclass is created once and then kept, while the tree
// view is fitted and the items are refreshed every time.
LONG CDspTreeTab::OnPageSetActive(CPSUICBPARAM* param) {
  HWND page = param->hDlg;
  if (!page) return RefreshItems() ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
  if (!tabSubclass_) SetTabSubclass(CreateTabSubclass(page));
  FitTreeView(page, 0);
  return RefreshItems() ? CPSUICB_ACTION_OPTIF_CHANGED : CPSUICB_ACTION_NONE;
}

// Stretches the tree view over the page and leaves a band of bandHeight dialog units free below
// it. The tree's present offset serves as the margin on both sides: a 400 by 300 client area with
// an offset of 7 and no band gives 386 by 286. The position is kept, so repeated calls give the
// same result.
void CDspTreeTab::FitTreeView(HWND page, int bandHeight) {
  HWND tree = FindWindowExW(page, nullptr, kTreeViewClass, nullptr);
  if (!tree) return;
  SubclassTreeView(tree);
  RECT treeRect{}, pageRect{}, client{};
  GetWindowRect(tree, &treeRect);
  GetWindowRect(page, &pageRect);
  GetClientRect(page, &client);
  const LONG x = treeRect.left - pageRect.left;
  const LONG y = treeRect.top - pageRect.top;
  RECT band{0, 0, 0, bandHeight};
  // Converts the height from dialog units to pixels, which depend on the dialog's font.
  if (bandHeight) MapDialogRect(page, &band);
  MoveWindow(tree, x, y, client.right - 2 * x, client.bottom - 2 * y - band.bottom, TRUE);
}

// Prepares the context menu and the help path for this layout, then attaches the subclass. They
// are handed over before Attach, so the first message already finds them.
void CDspTreeTab::SubclassTreeView(HWND treeView) {
  std::u16string helpPath;
  const std::string topic = dataMgr_->GetLayoutAttrID("*HelpTopic:", layoutName_);
  if (context_) context_->GetHelpFile(helpPath);
  if (!topic.empty()) helpPath += u"::" + qv::Utf8ToUtf16(topic);
  std::unique_ptr<CMenu> menu;
  try {
    menu = CMenuCreator(context_, dataMgr_).CreateContextMenu(treeView, kTreeContextMenuLayout, topic);
  } catch (const std::invalid_argument&) {
    menu.reset();  // a description without the context menu's layout offers none
  }
  treeViewSubclass_.SetMenu(std::move(menu), std::move(helpPath));
  treeViewSubclass_.Attach(treeView);
}

// The old subclass is taken off its window before the assignment destroys it, or the window would
// go on calling a freed object.
void CDspTreeTab::SetTabSubclass(std::unique_ptr<CTreeTabSubClass> subclass) {
  if (tabSubclass_) DetachIfAttached(*tabSubclass_);
  tabSubclass_ = std::move(subclass);
}

// Gives the dialog's result. The 0 for an unknown dialog differs from IDOK, so callers treat it as
// not confirmed.
int CDspTreeTab::OpenDialog(const std::string& dialog, HWND owner) {
  try {
    return PagesDialogOpener().OpenActionDialog(context_, dataMgr_, {dialog, owner, nullptr, {}, {}});
  } catch (const std::invalid_argument&) {
    return 0;  // a dialog the layout does not have opens nothing
  }
}

// The entry point for both the sheet and the push buttons. Standard exceptions stop here, because
// the calling property sheet code is not prepared for a C++ exception passing through it.
LONG TreeTabCallback(CPSUICBPARAM* param) {
  if (!param || !param->UserData) return CPSUICB_ACTION_NONE;
  auto* tab = reinterpret_cast<CDspTreeTab*>(param->UserData);
  try {
    return tab->OnCallback(param);
  } catch (const std::exception&) {
    // A layout name or a factory failing inside the callback: nothing changes.
    return CPSUICB_ACTION_NONE;
  }
}

}  // namespace Qvpf
